/*
 * Test helpers that take a TrueType file apart into a map of tables keyed by tag, and serve that
 * map to the TrueType reader through a lookup closure. They also rebuild parts of it: glyf and
 * loca from a list of glyphs, composite glyphs, and a one-subtable format 4 cmap. ReadTables and
 * ReadDirectory both walk the 16-byte directory records that follow the 12-byte header.
 * CompareOutlines hands a written program to an external Python script.
 */
#include "FontTables.h"

#include "TestSupport.h"
#include "pdf/fonts/SfntBytes.h"

#include <QFile>

namespace fonttest {

using pdf::sfnt::AppendU16;
using pdf::sfnt::AppendU32;
using platform::TableTag;

uint16_t U16(const QByteArray &b, int offset) {
    return pdf::sfnt::U16(b, static_cast<size_t>(offset));
}
uint32_t U32(const QByteArray &b, int offset) {
    return pdf::sfnt::U32(b, static_cast<size_t>(offset));
}

// An unreadable file gives an empty map. Each record holds the tag at +0, the offset at +8 and the
// length at +12; the checksum at +4 is not read.
Tables ReadTables(const QString &path) {
    QFile f(path);
    Tables tables;
    if (!f.open(QIODevice::ReadOnly))
        return tables;
    const QByteArray d = f.readAll();
    for (int i = 0; i < U16(d, 4); ++i) {
        const int rec = 12 + 16 * i;
        tables[U32(d, rec)] = d.mid(U32(d, rec + 8), U32(d, rec + 12));
    }
    return tables;
}

pdf::TFontTableSource SourceOf(const Tables &tables) {
    // The lambda captures the map by value, so edits made to `tables` after this call do not reach
    // the source.
    return [tables](uint32_t tag) -> std::optional<QByteArray> {
        auto it = tables.find(tag);
        if (it == tables.end())
            return std::nullopt;
        return it->second;
    };
}

void SetGlyphs(Tables &tables, const std::vector<QByteArray> &glyphs, bool shortLoca) {
    QByteArray glyf, loca;
    // Appends the current glyf size as the next loca entry. It runs before each glyph and once
    // more after the last, so n glyphs give n+1 entries. Short loca stores half the offset.
    auto addOffset = [&] {
        if (shortLoca)
            AppendU16(loca, static_cast<uint16_t>(glyf.size() / 2));
        else
            AppendU32(loca, static_cast<uint32_t>(glyf.size()));
    };
    for (const QByteArray &g : glyphs) {
        addOffset();
        glyf.append(g);
        // Short offsets are halved, so every glyph must start on an even byte. For example, glyphs
        // of 10 and 7 bytes give entries 0, 5 and 9, with glyf padded to 18.
        if (shortLoca && glyf.size() % 2)
            glyf.append('\0');
    }
    addOffset();
    tables[TableTag("glyf")] = glyf;
    tables[TableTag("loca")] = loca;
    // head+50 is indexToLocFormat and maxp+4 is numGlyphs. hhea+34, numberOfHMetrics, is lowered
    // so it never exceeds the glyph count.
    pdf::sfnt::SetU16(tables[TableTag("head")], 50, shortLoca ? 0 : 1);
    const uint16_t n = static_cast<uint16_t>(glyphs.size());
    pdf::sfnt::SetU16(tables[TableTag("maxp")], 4, n);
    QByteArray &hhea = tables[TableTag("hhea")];
    if (U16(hhea, 34) > n)
        pdf::sfnt::SetU16(hhea, 34, n);
}

QByteArray CompositeGlyph(const std::vector<uint16_t> &components) {
    QByteArray g;
    AppendU16(g, 0xFFFF); // numberOfContours -1
    // A zeroed bounding box: xMin, yMin, xMax, yMax.
    g.append(QByteArray(8, '\0'));
    for (size_t i = 0; i < components.size(); ++i) {
        uint16_t flags = 0x0001 | 0x0002; // word arguments, x/y offsets
        if (i + 1 < components.size())
            flags |= 0x0020; // more components
        AppendU16(g, flags);
        AppendU16(g, components[i]);
        AppendU16(g, 0);
        AppendU16(g, 0);
    }
    return g;
}

QByteArray Format4Cmap(const std::vector<CmapSegment> &segments, const std::vector<uint16_t> &glyphIds,
                       const QByteArray &trailing, uint16_t platformId, uint16_t encodingId) {
    const uint16_t segCount = static_cast<uint16_t>(segments.size());
    QByteArray sub;
    AppendU16(sub, 4);
    // The length counts the 16 fixed bytes, four arrays of segCount words and the glyph ids;
    // `trailing` is not counted. For example, 2 segments and 3 ids give 16 + 16 + 6 = 38.
    AppendU16(sub, static_cast<uint16_t>(16 + 8 * segCount + 2 * glyphIds.size()));
    AppendU16(sub, 0);
    AppendU16(sub, segCount * 2);
    // searchRange, entrySelector and rangeShift are left 0.
    AppendU16(sub, 0);
    AppendU16(sub, 0);
    AppendU16(sub, 0);
    for (const auto &s : segments)
        AppendU16(sub, s.end);
    // reservedPad between the end and start arrays.
    AppendU16(sub, 0);
    for (const auto &s : segments)
        AppendU16(sub, s.start);
    for (const auto &s : segments)
        AppendU16(sub, s.delta);
    for (const auto &s : segments)
        AppendU16(sub, s.rangeOffset);
    for (uint16_t g : glyphIds)
        AppendU16(sub, g);
    QByteArray cmap;
    AppendU16(cmap, 0);
    AppendU16(cmap, 1);
    AppendU16(cmap, platformId);
    AppendU16(cmap, encodingId);
    // The subtable starts after the 4-byte cmap header and the single 8-byte encoding record.
    AppendU32(cmap, 12);
    cmap.append(sub);
    cmap.append(trailing);
    return cmap;
}

// Returns the first entry whose tag matches, or an empty array when none does.
QByteArray Directory::Table(const QByteArray &program, const char (&tag)[5]) const {
    for (const DirEntry &e : entries)
        if (e.tag == TableTag(tag))
            return program.mid(e.offset, e.length);
    return {};
}

Directory ReadDirectory(const QByteArray &program) {
    Directory d;
    d.numTables = U16(program, 4);
    d.searchRange = U16(program, 6);
    d.entrySelector = U16(program, 8);
    d.rangeShift = U16(program, 10);
    for (int i = 0; i < d.numTables; ++i) {
        const int rec = 12 + 16 * i;
        d.entries.push_back(
            {U32(program, rec), U32(program, rec + 4), U32(program, rec + 8), U32(program, rec + 12)});
    }
    return d;
}

QString CompareOutlines(const QString &sourcePath, const QString &programPath,
                        const std::vector<std::pair<int, int>> &glyphPairs) {
    QStringList args{QString(VELLUMO_TEST_DATA) + "/compare_outlines.py", sourcePath, programPath};
    for (auto [src, dst] : glyphPairs)
        args << QString("%1:%2").arg(src).arg(dst);
    // The system interpreter carries python3-fonttools.
    testsupport::ToolResult r = testsupport::RunTool("/usr/bin/python3", args);
    // stdout and stderr are joined and the exit code is not checked, so any failure shows up as
    // text other than "OK".
    return QString::fromUtf8(r.out + r.err).trimmed();
}

} // namespace fonttest
