#pragma once
// Line breaking of the album's text blocks: words are added to a line until the line, its
// trailing blank counted, reaches the box's width; a line feed ends a line. Pure arithmetic over
// a width function, so the same layout serves measuring and drawing.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace composer {

// Alignment values of WriteTextBlock: 2 centre, 3 right, anything else left.
inline constexpr int AlignLeft = 1;
inline constexpr int AlignCentre = 2;
inline constexpr int AlignRight = 3;

// The width of a candidate line in the page's current font, already truncated to whole points.
using LineWidthFn = std::function<int(const QString &line)>;

struct LaidOutLine {
    QString text; // as drawn: inner lines keep their trailing blank, the last one is trimmed
    int x = 0;    // offset from the box's left edge
};

// Words, a lone "\n" for each line feed; carriage returns are dropped. A blank ends a word even
// when the word is empty, so runs of blanks survive inside lines.
QStringList SplitTextTokens(const QString &text);

// The lines of a text in a box `boxWidth` wide (right - left).
std::vector<LaidOutLine> LayoutTextLines(const QString &text, int boxWidth, int alignment,
                                         const LineWidthFn &width);

// Delphi's Trim: characters up to and including the blank go at both ends.
QString TrimControl(const QString &text);

} // namespace composer
