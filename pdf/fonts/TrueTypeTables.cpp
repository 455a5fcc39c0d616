/*
 * Builds embeddable TrueType programs from a TTrueTypeFace in two forms. LongEnsemble keeps every
 * glyph id and empties the glyphs not needed; Ensemble renumbers the needed glyphs into a small
 * font with a fixed .notdef, a space and a cmap keyed by byte code. Both mark the directly used
 * glyphs, add their composite components, blank cyclic composites, then hand a table list to
 * AssembleFont, which writes the sfnt header, directory and padded data. Faces come from a
 * TFontFaceCache that is passed in or owned, and byte codes are turned into characters through the
 * code page of Charset.
 */
#include "pdf/fonts/TrueTypeTables.h"

#include "pdf/fonts/FontFaceCache.h"
#include "pdf/fonts/SfntBytes.h"
#include "platform/CodePage.h"
#include "platform/fonts/FontFace.h"

#include <algorithm>
#include <array>
#include <deque>

namespace pdf {
namespace {

using platform::TableTag;
using namespace pdf::sfnt;

struct FontTable {
    uint32_t Tag = 0;
    QByteArray Data;
};

// Used and component-only marks per source glyph, and the used glyphs written without an outline.
struct GlyphMarks {
    // used: the glyph's data goes into the program; componentOnly: it was reached only as a
    // component, so Ensemble appends it after the coded glyphs; leftOut: a cyclic composite
    // written with no data.
    std::vector<bool> used;
    std::vector<bool> componentOnly;
    std::vector<bool> leftOut;
    explicit GlyphMarks(uint16_t numGlyphs)
        : used(numGlyphs, false), componentOnly(numGlyphs, true), leftOut(numGlyphs, false) {}
    void MarkDirect(uint16_t glyph) {
        // Ids past numGlyphs are ignored, so an out-of-range glyph id never indexes past the
        // marks.
        if (glyph < used.size()) {
            used[glyph] = true;
            componentOnly[glyph] = false;
        }
    }
};

// Marks every component of the used composite glyphs, components of components included. Breadth first,
// each glyph walked once: a cycle of composites ends, and nesting stops at kMaxComponentDepth.
void MergeCompositeLinks(const TTrueTypeFace &face, GlyphMarks &marks) {
    const uint16_t n = face.NumGlyphs();
    std::vector<bool> walked(n, false);
    std::deque<std::pair<uint16_t, int>> queue;
    // Only composites used at the start are seeded; composite components are queued as they are
    // found.
    for (uint16_t g = 0; g < n; ++g)
        if (marks.used[g] && face.IsComposite(g)) {
            walked[g] = true;
            queue.emplace_back(g, 0);
        }
    while (!queue.empty()) {
        auto [glyph, depth] = queue.front();
        queue.pop_front();
        // A glyph at the depth limit stays used, but its components are not followed.
        if (depth >= kMaxComponentDepth)
            continue;
        for (const TGlyphComponent &c : face.Components(glyph)) {
            if (c.Glyph >= n)
                continue;
            // Simple components are marked but never queued, since they have no components of
            // their own.
            marks.used[c.Glyph] = true;
            if (!walked[c.Glyph] && face.IsComposite(c.Glyph)) {
                walked[c.Glyph] = true;
                queue.emplace_back(c.Glyph, depth + 1);
            }
        }
    }
}

// A used composite glyph that is among its own components, directly or through others, could never be
// drawn and makes readers refuse the font: it is written as an empty glyph.
void LeaveOutCyclicComposites(const TTrueTypeFace &face, GlyphMarks &marks) {
    const uint16_t n = face.NumGlyphs();
    for (uint16_t g = 0; g < n; ++g) {
        if (!marks.used[g] || !face.IsComposite(g))
            continue;
        // Each used composite runs its own depth-first search with its own seen set, so g is
        // marked only for a cycle that passes through g.
        std::vector<bool> seen(n, false);
        std::vector<std::pair<uint16_t, int>> stack{{g, 0}};
        while (!stack.empty() && !marks.leftOut[g]) {
            auto [glyph, depth] = stack.back();
            stack.pop_back();
            if (depth >= kMaxComponentDepth)
                continue;
            for (const TGlyphComponent &c : face.Components(glyph)) {
                // Reaching g again proves the cycle, and the search for g stops.
                if (c.Glyph == g) {
                    marks.leftOut[g] = true;
                    break;
                }
                if (c.Glyph < n && !seen[c.Glyph] && face.IsComposite(c.Glyph)) {
                    seen[c.Glyph] = true;
                    stack.emplace_back(c.Glyph, depth + 1);
                }
            }
        }
    }
}

void BinarySearchFields(uint16_t count, uint16_t unit, uint16_t &searchRange, uint16_t &entrySelector,
                        uint16_t &rangeShift) {
    uint16_t power = 1, log = 0;
    // power ends as the largest power of two not above count. Example: 9 tables, unit 16: power 8,
    // log 3, searchRange 128, entrySelector 3, rangeShift 144 - 128 = 16.
    while (static_cast<uint32_t>(power) * 2 <= count) {
        power *= 2;
        ++log;
    }
    searchRange = static_cast<uint16_t>(power * unit);
    entrySelector = log;
    rangeShift = static_cast<uint16_t>(count * unit - searchRange);
}

// Writes the offset table, the directory (in `directoryOrder`, by tag) and the table data in the given
// order; every table starts on a 4-byte boundary and is padded with zero bytes.
QByteArray AssembleFont(const std::vector<FontTable> &tables, bool sortDirectory) {
    const uint16_t numTables = static_cast<uint16_t>(tables.size());
    std::vector<uint32_t> offsets(tables.size());
    // Data starts after the 12-byte offset table and a 16-byte record per table; each table's slot
    // is its size rounded up to a multiple of 4.
    uint32_t offset = 12 + 16u * numTables;
    for (size_t i = 0; i < tables.size(); ++i) {
        offsets[i] = offset;
        offset += static_cast<uint32_t>((tables[i].Data.size() + 3) / 4 * 4);
    }
    std::vector<size_t> order(tables.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only the directory is reordered; offsets were fixed in the given order, which the data
    // written below keeps.
    if (sortDirectory)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return tables[a].Tag < tables[b].Tag; });

    QByteArray out;
    out.reserve(static_cast<qsizetype>(offset));
    uint16_t searchRange, entrySelector, rangeShift;
    BinarySearchFields(numTables, 16, searchRange, entrySelector, rangeShift);
    // 0x00010000 is the sfnt version of a font with TrueType outlines.
    AppendU32(out, 0x00010000);
    AppendU16(out, numTables);
    AppendU16(out, searchRange);
    AppendU16(out, entrySelector);
    AppendU16(out, rangeShift);
    for (size_t i : order) {
        AppendU32(out, tables[i].Tag);
        // The length recorded is the unpadded size; Checksum zero-fills the last word, so the sum
        // equals that of the padded data.
        AppendU32(out, TTrueTypeTables::Checksum(tables[i].Data));
        AppendU32(out, offsets[i]);
        AppendU32(out, static_cast<uint32_t>(tables[i].Data.size()));
    }
    for (const FontTable &t : tables) {
        out.append(t.Data);
        PadTo4(out);
    }
    return out;
}

// The fixed .notdef of the simple-font program: a box from 256 to 1280 with an inner box.
const unsigned char kNotdefGlyph[42] = {0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x05, 0x00, 0x00,
                                        0x03, 0x00, 0x07, 0x00, 0x00, 0x21, 0x11, 0x21, 0x11, 0x25, 0x21,
                                        0x11, 0x21, 0x01, 0x00, 0x04, 0x00, 0xFC, 0x20, 0x03, 0xC0, 0xFC,
                                        0x40, 0x05, 0x00, 0xFB, 0x00, 0x20, 0x04, 0xC0, 0x00};

struct Segment {
    uint16_t start, end, delta;
};

QByteArray SimpleCmap(const std::array<uint16_t, 256> &glyphOfByte) {
    // Symbol cmap: 0xF000 + byte code, one segment per run of consecutive codes.
    std::vector<Segment> segments{{0xF000, 0xF000, 0x1000}};
    // The first segment maps 0xF000 to (0xF000 + 0x1000) mod 65536 = glyph 0; the running segment
    // starts at the space, 0xF020, whose delta gives glyph 1.
    Segment current{0xF020, 0xF020, static_cast<uint16_t>(1 - 0xF020)};
    for (int code = 33; code < 256; ++code) {
        const uint16_t glyph = glyphOfByte[code];
        if (glyph == 0)
            continue;
        const uint16_t ch = static_cast<uint16_t>(0xF000 + code);
        // A code extends the run when it follows the run's last code and keeps its delta. Example:
        // byte 33 on new glyph 2 gives 0xF021 + 1 - 0xF020 = 2, so it joins the space's segment.
        if (ch == current.end + 1 && static_cast<uint16_t>(ch + current.delta) == glyph) {
            current.end = ch;
            continue;
        }
        segments.push_back(current);
        current = {ch, ch, static_cast<uint16_t>(glyph - ch)};
    }
    segments.push_back(current);
    // Format 4 requires a last segment ending at 0xFFFF; this delta maps it to glyph 0.
    segments.push_back({0xFFFF, 0xFFFF, 1});

    const uint16_t segCount = static_cast<uint16_t>(segments.size());
    QByteArray cmap;
    AppendU16(cmap, 0); // version
    AppendU16(cmap, 2); // two subtables
    AppendU16(cmap, 1);
    AppendU16(cmap, 0);
    // Two 8-byte encoding records follow the 4-byte header, so the first subtable starts at 20;
    // the format 0 subtable is 262 bytes, so the format 4 one starts right after it.
    AppendU32(cmap, 20);
    AppendU16(cmap, 3);
    AppendU16(cmap, 0);
    AppendU32(cmap, 20 + 262);
    AppendU16(cmap, 0);   // format 0
    AppendU16(cmap, 262); // length
    AppendU16(cmap, 0);   // language
    for (int code = 0; code < 256; ++code)
        cmap.append(static_cast<char>(code < 32 ? 0 : (code == 32 ? 1 : glyphOfByte[code])));
    uint16_t searchRange, entrySelector, rangeShift;
    BinarySearchFields(segCount, 2, searchRange, entrySelector, rangeShift);
    AppendU16(cmap, 4);
    // The length counts the 14-byte header, the pad and four arrays of segCount words.
    AppendU16(cmap, static_cast<uint16_t>(16 + 8 * segCount));
    AppendU16(cmap, 0);
    AppendU16(cmap, static_cast<uint16_t>(segCount * 2));
    AppendU16(cmap, searchRange);
    AppendU16(cmap, entrySelector);
    AppendU16(cmap, rangeShift);
    for (const Segment &s : segments)
        AppendU16(cmap, s.end);
    AppendU16(cmap, 0); // reservedPad
    for (const Segment &s : segments)
        AppendU16(cmap, s.start);
    for (const Segment &s : segments)
        AppendU16(cmap, s.delta);
    for (size_t i = 0; i < segments.size(); ++i)
        AppendU16(cmap, 0); // idRangeOffset
    AppendU16(cmap, 0);
    return cmap;
}

} // namespace

// With no cache passed, the object owns one, so m_faces is never null afterwards.
TTrueTypeTables::TTrueTypeTables(TFontFaceCache *faces) : m_faces(faces) {
    if (!m_faces) {
        m_ownFaces = std::make_unique<TFontFaceCache>();
        m_faces = m_ownFaces.get();
    }
}

TTrueTypeTables::~TTrueTypeTables() = default;

std::shared_ptr<const TTrueTypeFace> TTrueTypeTables::face(const QString &faceName, TFontStyles styles) {
    return m_faces->Face(faceName, styles);
}

void TTrueTypeTables::CharacterDescription(TCDescriptArray &description, const QString &faceName,
                                           TFontStyles styles) {
    // Copies the face's lazily built description into the caller's array.
    description = face(faceName, styles)->Description();
}

void TTrueTypeTables::GetFontLongEnsemble(const QString &faceName, TFontStyles styles, QByteArray &out,
                                          const uint16_t *codes, int count) {
    auto f = face(faceName, styles);
    // A negative count reads no codes; even with no codes a full program is appended, with every
    // glyph empty.
    out.append(LongEnsemble(*f, std::vector<uint16_t>(codes, codes + std::max(count, 0))));
}

void TTrueTypeTables::GetFontEnsemble(const QString &faceName, TFontStyles styles, QByteArray &out,
                                      const uint16_t *codes, int count) {
    // Unlike the long form, a call with no codes appends nothing.
    if (count <= 0)
        return;
    auto f = face(faceName, styles);
    out.append(Ensemble(*f, std::vector<uint16_t>(codes, codes + count)));
}

QByteArray TTrueTypeTables::LongEnsemble(const TTrueTypeFace &face, const std::vector<uint16_t> &codes) {
    std::vector<uint16_t> glyphs;
    for (uint16_t code : codes)
        if (code != 160) // the no-break space takes no glyph of its own
            glyphs.push_back(face.GlyphOfChar(code));
    return LongEnsembleOfGlyphs(face, glyphs);
}

QByteArray TTrueTypeTables::LongEnsembleOfGlyphs(const TTrueTypeFace &face, const std::vector<uint16_t> &glyphs) {
    const uint16_t n = face.NumGlyphs();
    GlyphMarks marks(n);
    for (uint16_t glyph : glyphs)
        marks.MarkDirect(glyph);
    MergeCompositeLinks(face, marks);
    LeaveOutCyclicComposites(face, marks);

    // Glyph ids keep their values: unused glyphs stay in loca with no data.
    QByteArray glyf;
    // n + 1 entries: each glyph's start, and the end of the last one.
    std::vector<uint32_t> loca(size_t(n) + 1, 0);
    for (uint16_t g = 0; g < n; ++g) {
        loca[g] = static_cast<uint32_t>(glyf.size());
        // Every id keeps a loca entry; an unused or left-out glyph gets the same offset as the
        // next, so its length is zero.
        if (marks.used[g] && !marks.leftOut[g])
            glyf.append(face.GlyphData(g));
    }
    loca[n] = static_cast<uint32_t>(glyf.size());
    QByteArray locaTable;
    for (uint32_t offset : loca) {
        if (face.ShortLoca())
            AppendU16(locaTable, static_cast<uint16_t>(offset / 2));
        else
            AppendU32(locaTable, offset);
    }
    // The table holds exactly numGlyphs + 1 entries; the assembler pads after it.

    std::vector<FontTable> tables;
    if (face.Cvt())
        tables.push_back({TableTag("cvt "), *face.Cvt()});
    if (face.Fpgm())
        tables.push_back({TableTag("fpgm"), *face.Fpgm()});
    tables.push_back({TableTag("glyf"), glyf});
    tables.push_back({TableTag("head"), face.Head()});
    tables.push_back({TableTag("hhea"), face.Hhea()});
    if (face.Hmtx())
        tables.push_back({TableTag("hmtx"), *face.Hmtx()});
    tables.push_back({TableTag("loca"), locaTable});
    tables.push_back({TableTag("maxp"), face.Maxp()});
    if (face.Prep())
        tables.push_back({TableTag("prep"), *face.Prep()});
    // The tables are pushed in tag order already, so the directory needs no sort.
    return AssembleFont(tables, false);
}

QByteArray TTrueTypeTables::Ensemble(const TTrueTypeFace &face, const std::vector<uint16_t> &codes) const {
    if (codes.empty())
        return {};
    const uint16_t n = face.NumGlyphs();
    GlyphMarks marks(n);
    // Byte code -> source glyph, for the codes whose character the cmap covers.
    std::array<int, 256> sourceOfByte;
    sourceOfByte.fill(-1);
    for (uint16_t code : codes) {
        // 160 and 152 are skipped, and codes above 255 are not bytes.
        if (code == 160 || code == 152 || code > 255)
            continue;
        const char16_t ch = ConvertToUnicode(static_cast<uint8_t>(code));
        // Characters up to the space get no glyph of their own: the space has the fixed glyph 1
        // and the others map to .notdef.
        if (ch <= 32 || !face.Covers(ch))
            continue;
        const uint16_t glyph = face.GlyphOfChar(ch);
        if (glyph >= n)
            continue;
        marks.MarkDirect(glyph);
        sourceOfByte[code] = glyph;
    }
    MergeCompositeLinks(face, marks);
    LeaveOutCyclicComposites(face, marks);

    // New order: .notdef, the space, one glyph per used code in code order, then the glyphs needed only
    // as components, in source order.
    std::vector<int> newOfSource(n, -1);
    // New ids 0 and 1 are .notdef and the space, which have no source glyph.
    std::vector<int> sourceOfNew{-1, -1};
    std::array<uint16_t, 256> glyphOfByte{};
    for (int code = 33; code < 256; ++code) {
        const int src = sourceOfByte[code];
        if (src < 0)
            continue;
        // Each used byte gets its own new id even when two bytes share a source glyph; newOfSource
        // keeps the first, which is the id that components are remapped to.
        glyphOfByte[code] = static_cast<uint16_t>(sourceOfNew.size());
        if (newOfSource[src] < 0)
            newOfSource[src] = static_cast<int>(sourceOfNew.size());
        sourceOfNew.push_back(src);
    }
    // Component-only glyphs follow in source order; the count stays below 0xFFFF so it fits
    // numGlyphs.
    for (uint16_t g = 0; g < n && sourceOfNew.size() < 0xFFFF; ++g)
        if (marks.used[g] && marks.componentOnly[g] && newOfSource[g] < 0) {
            newOfSource[g] = static_cast<int>(sourceOfNew.size());
            sourceOfNew.push_back(g);
        }
    const uint16_t count = static_cast<uint16_t>(sourceOfNew.size());

    // The fixed .notdef is the only outline for new id 0; the space adds no bytes, so its two loca
    // entries are equal.
    QByteArray glyf(reinterpret_cast<const char *>(kNotdefGlyph), sizeof kNotdefGlyph);
    QByteArray loca, hmtx;
    AppendU32(loca, 0);
    AppendU32(loca, static_cast<uint32_t>(glyf.size()));
    AppendU32(loca, static_cast<uint32_t>(glyf.size())); // the space has no outline
    // hmtx starts with the two fixed pairs, .notdef then the space; every glyph gets a full pair,
    // which is why numberOfHMetrics is set to count below.
    AppendU16(hmtx, 1536);
    AppendU16(hmtx, 256);
    AppendU16(hmtx, 569);
    AppendU16(hmtx, 0);
    for (size_t i = 2; i < sourceOfNew.size(); ++i) {
        const uint16_t src = static_cast<uint16_t>(sourceOfNew[i]);
        if (!marks.leftOut[src]) {
            QByteArray data = face.GlyphData(src);
            // Component indices are rewritten to new ids; a component that got no new id points at
            // .notdef.
            for (const TGlyphComponent &c : face.Components(src)) {
                const int target = c.Glyph < n ? newOfSource[c.Glyph] : -1;
                SetU16(data, static_cast<size_t>(c.IndexOffset), static_cast<uint16_t>(target < 0 ? 0 : target));
            }
            glyf.append(data);
        }
        // A left-out glyph still gets its loca entry and metrics, with no data.
        AppendU32(loca, static_cast<uint32_t>(glyf.size()));
        AppendU16(hmtx, static_cast<uint16_t>(face.AdvanceOf(src)));
        AppendU16(hmtx, static_cast<uint16_t>(face.LsbOf(src)));
    }

    QByteArray head = face.Head();
    // The new loca is written with 32-bit offsets, so indexToLocFormat becomes 1 whatever the
    // source used.
    SetU16(head, 50, 1); // long loca offsets
    QByteArray hhea = face.Hhea();
    SetU16(hhea, 34, count);
    QByteArray maxp = face.Maxp();
    SetU16(maxp, 4, count);
    QByteArray post;
    // post version 3.0 carries no glyph names; the 28 zero bytes fill the rest of its 32-byte
    // header.
    AppendU32(post, 0x00030000);
    post.append(QByteArray(28, '\0'));

    std::vector<FontTable> tables;
    if (face.Cvt())
        tables.push_back({TableTag("cvt "), *face.Cvt()});
    tables.push_back({TableTag("cmap"), SimpleCmap(glyphOfByte)});
    tables.push_back({TableTag("head"), head});
    tables.push_back({TableTag("glyf"), glyf});
    if (face.Fpgm())
        tables.push_back({TableTag("fpgm"), *face.Fpgm()});
    tables.push_back({TableTag("hhea"), hhea});
    tables.push_back({TableTag("hmtx"), hmtx});
    tables.push_back({TableTag("post"), post});
    tables.push_back({TableTag("maxp"), maxp});
    tables.push_back({TableTag("loca"), loca});
    if (face.Prep())
        tables.push_back({TableTag("prep"), *face.Prep()});
    // Font readers look tables up by tag, so the directory is sorted even though the data is not.
    return AssembleFont(tables, true);
}

int TTrueTypeTables::GetCodepage(uint8_t charset) {
    // Charset 1 is looked up as kSystemDefaultCharset; a charset with no known page falls back to
    // 1252.
    const int page = platform::CodePageOfCharset(charset == 1 ? kSystemDefaultCharset : charset);
    return page != 0 ? page : 1252;
}

namespace {
// The platform holds the two code pages the program writes; any other falls back to windows-1252.
platform::CodePage pageOf(uint8_t charset) {
    return TTrueTypeTables::GetCodepage(charset) == 1250 ? platform::CodePage::Cp1250
                                                         : platform::CodePage::Cp1252;
}
} // namespace

char16_t CharsetByteToChar(uint8_t charset, uint8_t code) {
    return platform::CodePageByteToChar(code, pageOf(charset));
}

char16_t TTrueTypeTables::ConvertToUnicode(uint8_t code) const {
    return CharsetByteToChar(Charset, code);
}

uint8_t TTrueTypeTables::ConvertFromUnicode(char16_t ch) const {
    const int b = platform::CharToCodePageByte(ch, pageOf(Charset));
    // A character the page cannot encode becomes '?'.
    return static_cast<uint8_t>(b < 0 ? '?' : b);
}

uint32_t TTrueTypeTables::Checksum(const QByteArray &data) {
    uint32_t sum = 0;
    const size_t size = static_cast<size_t>(data.size());
    // Sums big-endian 32-bit words with wraparound, the last word zero-filled. Example: bytes 01
    // 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
    for (size_t i = 0; i < size; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word =
                (word << 8) | (i + k < size ? static_cast<uint8_t>(data[static_cast<qsizetype>(i + k)]) : 0);
        sum += word;
    }
    return sum;
}

uint32_t TTrueTypeTables::DoubleSwap(uint32_t value) {
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

} // namespace pdf
