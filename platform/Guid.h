#pragma once
#include <QString>
#include <QUuid>

namespace platform {
// A new random GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString NewGuidText();
// The 16 bytes of a new random GUID.
QByteArray NewGuidBytes();
} // namespace platform
