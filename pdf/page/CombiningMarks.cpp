#include "pdf/page/CombiningMarks.h"

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace pdf {
namespace {

// Shaping at an em of 1000 pixels gives positions in thousandths of an em.
constexpr int kShapingEm = 1000;

// Made for each text that needs it: a raw font must not outlive the application's font database.
QRawFont rawFontOf(const QString &fontFile) {
    QRawFont raw;
    QFile file(fontFile);
    if (!fontFile.isEmpty() && file.open(QIODevice::ReadOnly))
        raw.loadFromData(file.readAll(), kShapingEm, QFont::PreferDefaultHinting);
    return raw;
}

// The glyphs of one cluster (base and marks) as the font's shaping lays them out.
std::vector<std::pair<quint32, QPointF>> shape(const QString &cluster, const QRawFont &raw) {
    std::vector<std::pair<quint32, QPointF>> glyphs;
    QTextLayout layout(cluster);
    layout.setRawFont(raw);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < ids.size() && i < positions.size(); ++i)
            glyphs.emplace_back(ids[i], positions[i]);
    }
    return glyphs;
}

// Places the marks of one cluster relative to its base character. Across the baseline the shaper
// gives each mark's place where it kept the mark's own glyph (else the mark is centred over the
// base's outline); upward or downward a mark clears the outline below or above it by a small gap.
void placeMarks(const QString &cluster, int base, const std::function<int(char16_t)> &glyphOf,
                const QRawFont &raw, TComposedText &out) {
    constexpr qreal kGap = 0.02 * kShapingEm;
    const auto glyphs = shape(cluster, raw);
    const auto baseGlyph = static_cast<quint32>(glyphOf(cluster.at(0).unicode()));
    const QPointF origin =
        !glyphs.empty() && glyphs.front().first == baseGlyph ? glyphs.front().second : QPointF();
    const QRectF baseBox = raw.boundingRect(baseGlyph);
    qreal top = baseBox.top(), bottom = baseBox.bottom(); // y down from the baseline
    for (qsizetype i = 1; i < cluster.size(); ++i) {
        const char16_t mark = cluster.at(i).unicode();
        const auto glyph = static_cast<quint32>(glyphOf(mark));
        const QRectF box = raw.boundingRect(glyph);
        TPlacedMark placed{mark, base, 0, 0, true};
        const bool shaped =
            glyphs.size() == static_cast<size_t>(cluster.size()) && glyphs[size_t(i)].first == glyph;
        placed.Dx = static_cast<float>(shaped ? glyphs[size_t(i)].second.x() - origin.x()
                                              : baseBox.center().x() - box.center().x());
        if (box.bottom() <= 0) { // above the baseline
            const qreal dy = std::min<qreal>(0, top - kGap - box.bottom());
            placed.Dy = static_cast<float>(dy);
            top = std::min(top, box.top() + dy);
        } else if (box.top() >= 0) { // below it
            const qreal dy = std::max<qreal>(0, bottom + kGap - box.top());
            placed.Dy = static_cast<float>(dy);
            bottom = std::max(bottom, box.bottom() + dy);
        }
        out.Marks.push_back(placed);
    }
}

} // namespace

bool IsCombiningMark(char16_t ch) {
    return ch >= 0x0300 && ch <= 0x036F;
}

bool HasCombiningMarks(const char16_t *chars, int length) {
    for (int i = 0; i < length; ++i)
        if (IsCombiningMark(chars[i]))
            return true;
    return false;
}

TComposedText ComposeCombiningMarks(const std::u16string &text, const std::function<int(char16_t)> &glyphOf,
                                    const QString &fontFile) {
    const QString composed = QString::fromStdU16String(text).normalized(QString::NormalizationForm_C);
    TComposedText out;
    std::optional<QRawFont> raw;
    qsizetype i = 0;
    while (i < composed.size()) {
        // One cluster: a character and the marks that follow it.
        qsizetype end = i + 1;
        while (end < composed.size() && IsCombiningMark(composed.at(end).unicode()))
            ++end;
        QString cluster = composed.mid(i, end - i);
        const bool leadingMark = IsCombiningMark(cluster.at(0).unicode());
        // A precomposed letter the font lacks is drawn as its parts.
        if (!leadingMark && glyphOf(cluster.at(0).unicode()) == 0) {
            const QString parts = cluster.normalized(QString::NormalizationForm_D);
            if (parts.size() > 1 && glyphOf(parts.at(0).unicode()) != 0)
                cluster = parts;
        }
        if (cluster.size() == 1 || leadingMark) {
            out.Text += cluster.toStdU16String();
        } else {
            out.Text += cluster.at(0).unicode();
            const int base = static_cast<int>(out.Text.size()) - 1;
            if (!raw)
                raw = rawFontOf(fontFile);
            if (raw->isValid()) {
                placeMarks(cluster, base, glyphOf, *raw, out);
            } else {
                for (qsizetype k = 1; k < cluster.size(); ++k)
                    out.Marks.push_back({cluster.at(k).unicode(), base, 0, 0, false});
            }
        }
        i = end;
    }
    return out;
}

} // namespace pdf
