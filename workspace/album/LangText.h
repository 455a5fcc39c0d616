#pragma once
// Texts of the album workspace that pass through the language table.
#include <QString>

namespace workspace {

// Translate(group, text) of the language table.
QString Tr(const QString &group, const QString &text);

} // namespace workspace
