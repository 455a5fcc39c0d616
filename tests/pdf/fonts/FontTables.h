#pragma once
// Fonts as tables the tests can take apart and put together: real faces read through the font service,
// and synthetic variants (own cmap, own glyphs, damaged tables) served to the TrueType reader.
#include "pdf/fonts/TrueTypeFace.h"
#include "platform/fonts/FontFace.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace fonttest {

using Tables = std::map<uint32_t, QByteArray>;

inline const char *const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const char *const kLiberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
inline const char *const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every table of a font file, keyed by tag.
Tables ReadTables(const QString &path);
pdf::TFontTableSource SourceOf(const Tables &tables);

// Replaces the glyphs of a face: glyf, loca (short or long), maxp.numGlyphs and hhea.numberOfHMetrics.
void SetGlyphs(Tables &tables, const std::vector<QByteArray> &glyphs, bool shortLoca);
// A composite glyph made of the given components, each with word x/y offsets of 0.
QByteArray CompositeGlyph(const std::vector<uint16_t> &components);

struct CmapSegment {
    uint16_t start, end, delta, rangeOffset;
};
// A cmap table holding one (3,1) format 4 subtable with these segments and glyph id array; `trailing`
// bytes follow the subtable inside the table.
QByteArray Format4Cmap(const std::vector<CmapSegment> &segments, const std::vector<uint16_t> &glyphIds,
                       const QByteArray &trailing = {}, uint16_t platformId = 3, uint16_t encodingId = 1);

// The table directory of a font program.
struct DirEntry {
    uint32_t tag, checksum, offset, length;
};
struct Directory {
    uint16_t numTables = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
    std::vector<DirEntry> entries;
    QByteArray Table(const QByteArray &program, const char (&tag)[5]) const;
};
Directory ReadDirectory(const QByteArray &program);

uint16_t U16(const QByteArray &b, int offset);
uint32_t U32(const QByteArray &b, int offset);

// Runs compare_outlines.py on a source font and a program written to `programPath`; "OK" when equal.
QString CompareOutlines(const QString &sourcePath, const QString &programPath,
                        const std::vector<std::pair<int, int>> &glyphPairs);

} // namespace fonttest
