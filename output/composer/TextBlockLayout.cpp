/*
 * Breaks a text into the lines of a box. SplitTextTokens cuts the text into words and line-feed
 * tokens. LayoutTextLines adds the tokens one by one to a growing line and measures it with the
 * caller's width function. OffsetFor turns each finished line's width into its offset for the
 * alignment. TrimControl is applied only to the final line.
 */
#include "output/composer/TextBlockLayout.h"

namespace composer {

QString TrimControl(const QString &text) {
    qsizetype begin = 0, end = text.size();
    // Every code unit at or below 0x20 is dropped from each end, so tabs and other control
    // characters go as well as blanks; a text of nothing but these gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QStringList SplitTextTokens(const QString &text) {
    QStringList tokens;
    QString word;
    for (const QChar ch : text) {
        if (ch == QLatin1Char(' ')) {
            tokens.append(word);
            word.clear();
        } else if (ch == QLatin1Char('\n')) {
            tokens.append(word);
            tokens.append(QStringLiteral("\n"));
            word.clear();
        } else if (ch != QLatin1Char('\r')) {
            word.append(ch);
        }
    }
    // A text ending in a blank or a line feed adds no empty final word, but each empty word before
    // a blank is kept.
    if (!word.isEmpty())
        tokens.append(word);
    return tokens;
}

namespace {

int OffsetFor(int alignment, int boxWidth, int lineWidth) {
    // Integer division truncates toward zero, as the layout always did, also for a line wider
    // than the box.
    if (alignment == AlignCentre)
        return (boxWidth - lineWidth) / 2;
    if (alignment == AlignRight)
        return boxWidth - lineWidth;
    return 0;
}

} // namespace

std::vector<LaidOutLine> LayoutTextLines(const QString &text, int boxWidth, int alignment,
                                         const LineWidthFn &width) {
    std::vector<LaidOutLine> lines;
    const QString lineFeed = QStringLiteral("\n");
    QString line, prev;
    for (const QString &token : SplitTextTokens(text)) {
        const bool isLineFeed = token == lineFeed;
        if (!isLineFeed)
            line = line + token + QLatin1Char(' ');
        const int lw = width(line);
        // Example: in a box 100 wide, "alpha beta " measures 104, so "alpha " (held in prev) goes
        // out and "beta " starts the next line. If the first word alone is too wide, an empty line
        // goes out before it.
        if (lw >= boxWidth || isLineFeed) {
            // The line so far goes out with its trailing blank; the token starts the next one.
            lines.push_back({prev, OffsetFor(alignment, boxWidth, width(prev))});
            prev = isLineFeed ? QString() : token + QLatin1Char(' ');
            line = prev;
        } else {
            prev = line;
        }
    }
    // line is empty when the text had no tokens or ended on a line feed; then no last line is
    // added.
    if (!line.isEmpty()) {
        const QString last = TrimControl(prev);
        lines.push_back({last, OffsetFor(alignment, boxWidth, width(last))});
    }
    return lines;
}

} // namespace composer
