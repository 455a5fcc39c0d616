#pragma once
// Text as the program's edits let it be typed: a tab becomes a space, other control characters
// go, and each line break (CR, LF, CR LF, line or paragraph separator) becomes lineBreak.
#include <QString>
#include <QStringView>

namespace platform {

QString TypedText(const QString &text, QStringView lineBreak);

} // namespace platform
