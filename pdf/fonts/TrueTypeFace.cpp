/*
 * Reads a TrueType face's tables through a tag-to-bytes source into an immutable TTrueTypeFace and
 * answers character, metric and glyph queries from them. Load fetches cmap first, then post, the
 * metrics tables and glyf with loca, and throws a platform::Exception with one of four fixed
 * messages at the first table it rejects. The per-code segment index is built only after numGlyphs
 * and the glyph split are known. Format 4 segments serve codes up to U+FFFF, and format 12 groups
 * serve codes past it. The per-code description is filled lazily, once, under a once_flag.
 */
#include "pdf/fonts/TrueTypeFace.h"

#include "pdf/fonts/SfntBytes.h"
#include "platform/Exception.h"
#include "platform/fonts/FontFace.h"

#include <algorithm>
#include <numeric>

namespace pdf {
namespace {

using platform::TableTag;
using namespace pdf::sfnt;

// Every rejection leaves Load through this throw, so a half-read face is never returned.
[[noreturn]] void fail(const char *message) {
    throw platform::Exception(QString::fromLatin1(message));
}

const char *const kCmapError = "Cannot load font CMAP table";
const char *const kPostError = "Cannot load POST table";
const char *const kRequiredError = "Cannot load required table";
const char *const kGlyphError = "Cannot load GLYPH table";

// Copies a fixed table into its standard record size, zero-filled when the source is shorter.
QByteArray record(const QByteArray &table, int size) {
    // Example: a 30-byte maxp asked for as 32 gives its 30 bytes and two zeros; a 60-byte head
    // asked for as 54 loses its last 6.
    QByteArray r = table.left(size);
    r.append(QByteArray(size - r.size(), '\0'));
    return r;
}

} // namespace

std::shared_ptr<const TTrueTypeFace> TTrueTypeFace::Load(const platform::FontFace &face) {
    // The lambda holds `face` by reference; it is called only inside the other Load, so it never
    // outlives the call.
    return Load([&face](uint32_t tag) { return face.GetFontData(tag); });
}

std::shared_ptr<const TTrueTypeFace> TTrueTypeFace::Load(const TFontTableSource &source) {
    // Built with new because the constructor is private and make_shared cannot reach it.
    std::shared_ptr<TTrueTypeFace> f(new TTrueTypeFace());

    auto cmap = source(TableTag("cmap"));
    if (!cmap)
        fail(kCmapError);
    // The cmap goes first: a face without a usable Unicode or symbol format 4 subtable is refused
    // before any other table is read.
    f->loadCmap(*cmap);

    auto post = source(TableTag("post"));
    if (!post || !Has(*post, 12, 4))
        fail(kPostError);
    // post's isFixedPitch is the 32-bit value at offset 12; any nonzero value makes every width
    // the pitch advance.
    f->m_fixedPitch = U32(*post, 12) != 0;

    f->m_hmtx = source(TableTag("hmtx"));
    f->m_cvt = source(TableTag("cvt "));
    f->m_fpgm = source(TableTag("fpgm"));
    f->m_loca = source(TableTag("loca"));

    auto head = source(TableTag("head"));
    auto hhea = source(TableTag("hhea"));
    auto maxp = source(TableTag("maxp"));
    // These sizes are the least that hold the fields read here: unitsPerEm (head 18),
    // indexToLocFormat (head 50), numberOfHMetrics (hhea 34) and numGlyphs (maxp 4).
    if (!head || !hhea || !maxp || head->size() < 54 || hhea->size() < 36 || maxp->size() < 6)
        fail(kRequiredError);
    const uint16_t upem = U16(*head, 18);
    const int16_t locFormat = S16(*head, 50);
    // unitsPerEm divides every width; a value outside the format's range means the table is damaged.
    if (upem < 16 || upem > 16384 || (locFormat != 0 && locFormat != 1))
        fail(kRequiredError);
    f->m_head = record(*head, 54);
    f->m_hhea = record(*hhea, 36);
    f->m_maxp = record(*maxp, 32);
    f->m_unitsPerEm = upem;
    f->m_shortLoca = locFormat == 0;
    f->m_numberOfHMetrics = U16(*hhea, 34);
    // numGlyphs must be set before loadGlyphs, which sizes its per-glyph arrays by it, and before
    // GlyphOfChar, which caps format 12 results by it.
    f->m_numGlyphs = U16(*maxp, 4);

    f->m_prep = source(TableTag("prep"));

    auto glyf = source(TableTag("glyf"));
    // Without loca the glyph data cannot be split, so such a face is as unusable as one without glyf.
    if (!glyf || !f->m_loca)
        fail(kGlyphError);
    f->loadGlyphs(*glyf, f->m_loca);
    f->buildCharMap();
    // Example: a space on glyph 3 with advance 600 gives a pitch of 600; an unmapped space yields
    // glyph 0, so the missing glyph's advance is tried next, then advanceWidthMax.
    f->m_pitchAdvance = f->AdvanceOf(f->GlyphOfChar(' '));
    if (f->m_pitchAdvance == 0)
        f->m_pitchAdvance = f->AdvanceOf(0);
    if (f->m_pitchAdvance == 0)
        f->m_pitchAdvance = U16(f->m_hhea, 10); // advanceWidthMax
    return f;
}

void TTrueTypeFace::loadCmap(const QByteArray &cmap) {
    if (!Has(cmap, 0, 4))
        fail(kCmapError);
    // numTables comes from the table, but the loop also stops at the first record that would run
    // past the data.
    const size_t numTables = U16(cmap, 2);
    // The first Unicode BMP subtable (3, 1), else the last symbol subtable (3, 0).
    std::optional<uint32_t> unicode, symbol, full;
    for (size_t i = 0; i < numTables && Has(cmap, 4 + 8 * i, 8); ++i) {
        const size_t rec = 4 + 8 * i;
        const uint16_t platformId = U16(cmap, rec);
        const uint16_t encodingId = U16(cmap, rec + 2);
        const uint32_t offset = U32(cmap, rec + 4);
        if (platformId == 3 && encodingId == 1 && !unicode)
            unicode = offset;
        else if (platformId == 3 && encodingId == 0)
            symbol = offset;
        else if (platformId == 3 && encodingId == 10 && !full)
            full = offset;
    }
    // Format 12 groups are optional: a (3, 10) subtable that is too short or of another format is
    // ignored without error.
    if (full)
        loadCmapGroups(cmap, *full);
    const std::optional<uint32_t> chosen = unicode ? unicode : symbol;
    // Only format 4 is read for the BMP; the subtable's 14-byte header must be present before
    // segCountX2 is read.
    if (!chosen || !Has(cmap, *chosen, 14) || U16(cmap, *chosen) != 4)
        fail(kCmapError);
    const size_t base = *chosen;
    // A subtable that claims more than the table holds is read as far as the table goes.
    size_t length = U16(cmap, base + 2);
    // base lies within the table here because Has(cmap, base, 14) passed, so the subtraction
    // cannot wrap.
    length = std::min(length, static_cast<size_t>(cmap.size()) - base);
    const QByteArray sub = cmap.mid(static_cast<qsizetype>(base), static_cast<qsizetype>(length));
    // The header stores segCountX2; an odd value is rounded down.
    const size_t segCount = U16(sub, 6) / 2;
    // 16 + 8 * segCount covers the header, the pad and the four segment arrays; a shorter subtable
    // is refused.
    if (segCount == 0 || !Has(sub, 0, 16 + 8 * segCount))
        fail(kCmapError);
    const size_t endAt = 14, startAt = 16 + 2 * segCount, deltaAt = 16 + 4 * segCount,
                 rangeAt = 16 + 6 * segCount, glyphIdsAt = 16 + 8 * segCount;
    m_segments.resize(segCount);
    for (size_t i = 0; i < segCount; ++i) {
        m_segments[i].EndCode = U16(sub, endAt + 2 * i);
        m_segments[i].StartCode = U16(sub, startAt + 2 * i);
        // idDelta is kept unsigned; adding it later wraps modulo 65536, which is how the format
        // expresses negative deltas.
        m_segments[i].IdDelta = U16(sub, deltaAt + 2 * i);
        m_segments[i].IdRangeOffset = U16(sub, rangeAt + 2 * i);
    }
    // The header (7 words), four arrays of segCount words and the reserved pad (1 word) precede
    // the glyph id array.
    const long long words = static_cast<long long>(sub.size()) / 2 - 4 * static_cast<long long>(segCount) - 8;
    // Example: a 64-byte subtable with 4 segments gives 32 - 16 - 8 = 8 glyph ids; a subtable with
    // no room left gives none.
    const size_t glyphIds = words > 0 ? static_cast<size_t>(words) : 0;
    m_glyphIdArray.resize(glyphIds);
    for (size_t i = 0; i < glyphIds; ++i)
        m_glyphIdArray[i] = U16(sub, glyphIdsAt + 2 * i);
}

void TTrueTypeFace::loadCmapGroups(const QByteArray &cmap, uint32_t offset) {
    if (!Has(cmap, offset, 16) || U16(cmap, offset) != 12)
        return;
    const uint32_t count = U32(cmap, offset + 12);
    // The count comes from the subtable, but the loop stops at the first group that runs past the
    // table, so a huge count costs no more than the data holds.
    for (uint32_t i = 0; i < count && Has(cmap, offset + 16 + 12 * size_t(i), 12); ++i) {
        const size_t rec = offset + 16 + 12 * size_t(i);
        const TCmapGroup g{U32(cmap, rec), U32(cmap, rec + 4), U32(cmap, rec + 8)};
        // Groups with reversed bounds or codes past U+10FFFF are dropped rather than failing the
        // face.
        if (g.StartCode <= g.EndCode && g.EndCode <= 0x10FFFF)
            m_groups.push_back(g);
    }
    // Sorting lets GlyphOfChar binary search by StartCode; overlapping groups are kept as they
    // are.
    std::sort(m_groups.begin(), m_groups.end(),
              [](const TCmapGroup &a, const TCmapGroup &b) { return a.StartCode < b.StartCode; });
}

void TTrueTypeFace::buildCharMap() {
    // Each code belongs to the first segment that covers it. A "next free code" chain makes every code
    // be assigned once, so overlapping or huge segments of a damaged table cost no more than valid ones.
    m_segmentOfCode.assign(0x10000, 0);
    // One slot more than there are codes, so the link from 0xFFFF reaches 0x10000, which is above
    // every EndCode and ends the walk.
    std::vector<uint32_t> nextFree(0x10001);
    std::iota(nextFree.begin(), nextFree.end(), 0u);
    // Returns the smallest unassigned code at or after c, then points every link it passed
    // straight at that code so later searches skip them.
    auto find = [&nextFree](uint32_t c) {
        uint32_t root = c;
        while (nextFree[root] != root)
            root = nextFree[root];
        while (nextFree[c] != root) {
            uint32_t next = nextFree[c];
            nextFree[c] = root;
            c = next;
        }
        return root;
    };
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const TCmapSegment &s = m_segments[i];
        if (s.StartCode > s.EndCode)
            continue;
        // Example: segment 0 covers 10..20 and segment 1 covers 15..30; segment 1's walk starts at
        // find(15) = 21, so codes 15..20 keep segment 0.
        for (uint32_t c = find(s.StartCode); c <= s.EndCode; c = find(c)) {
            // i + 1 fits in 16 bits because segCount is at most 32767.
            m_segmentOfCode[c] = static_cast<uint16_t>(i + 1);
            nextFree[c] = c + 1;
        }
    }
}

uint16_t TTrueTypeFace::glyphInSegment(size_t segment, uint32_t code) const {
    const TCmapSegment &s = m_segments[segment];
    if (s.IdRangeOffset == 0)
        return static_cast<uint16_t>(code + s.IdDelta);
    // The format addresses the glyph id from the idRangeOffset word itself; as an index into
    // m_glyphIdArray that is IdRangeOffset / 2 + (code - StartCode) - (segCount - segment).
    // Example: 4 segments, segment 1, offset 8, code 2 past start: 4 + 2 - 3 = 3.
    const long long index = static_cast<long long>(s.IdRangeOffset / 2) + (code - s.StartCode) -
                            (static_cast<long long>(m_segments.size()) - static_cast<long long>(segment));
    // An index outside the array read from the subtable gives the missing glyph instead of a read
    // past it.
    if (index < 0 || index >= static_cast<long long>(m_glyphIdArray.size()))
        return 0;
    const uint16_t glyph = m_glyphIdArray[static_cast<size_t>(index)];
    // An entry of 0 is the missing glyph; idDelta applies only to real entries.
    return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + s.IdDelta);
}

bool TTrueTypeFace::Covers(uint32_t code) const {
    return code < m_segmentOfCode.size() && m_segmentOfCode[code] != 0;
}

uint16_t TTrueTypeFace::GlyphOfChar(uint32_t code) const {
    if (Covers(code))
        return glyphInSegment(m_segmentOfCode[code] - 1u, code);
    // A BMP code that no format 4 segment covers is not looked up in the groups; only codes past
    // U+FFFF use them.
    if (code < 0x10000 || m_groups.empty())
        return 0;
    // upper_bound finds the first group starting after the code; the group before it is the only
    // one that can contain it.
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), code,
                               [](uint32_t c, const TCmapGroup &g) { return c < g.StartCode; });
    if (it == m_groups.begin())
        return 0;
    --it;
    if (code > it->EndCode)
        return 0;
    const uint64_t glyph = uint64_t(it->StartGlyph) + (code - it->StartCode);
    // A group pointing past numGlyphs yields glyph 0, so callers can index per-glyph data with the
    // result.
    return glyph < m_numGlyphs ? static_cast<uint16_t>(glyph) : 0;
}

int TTrueTypeFace::AdvanceOf(uint32_t glyph) const {
    if (!m_hmtx)
        return 0;
    // The usable pairs are the fewer of numberOfHMetrics and what the table holds. Glyphs past
    // them take the last pair's advance: with 3 pairs, glyph 7 reads offset 8.
    const size_t pairs = std::min<size_t>(m_numberOfHMetrics, static_cast<size_t>(m_hmtx->size()) / 4);
    if (pairs == 0)
        return 0;
    return U16(*m_hmtx, 4 * std::min<size_t>(glyph, pairs - 1));
}

int TTrueTypeFace::LsbOf(uint32_t glyph) const {
    if (!m_hmtx)
        return 0;
    const size_t pairs = std::min<size_t>(m_numberOfHMetrics, static_cast<size_t>(m_hmtx->size()) / 4);
    // Glyphs inside the pairs read the second word of their pair; a read of the bearing array past
    // the table's end gives 0.
    if (glyph < pairs)
        return S16(*m_hmtx, 4 * glyph + 2);
    // Past the pairs the table holds left side bearings only.
    return S16(*m_hmtx, 4 * size_t(m_numberOfHMetrics) + 2 * (glyph - size_t(m_numberOfHMetrics)));
}

int32_t TTrueTypeFace::WidthOfGlyph(uint32_t glyph) const {
    const int advance = m_fixedPitch ? m_pitchAdvance : AdvanceOf(glyph);
    // Multiplying in long long before dividing keeps large advances from overflowing, and
    // unitsPerEm is at least 16 here. Example: 1229 units at 2048 per em gives 600.
    return static_cast<int32_t>(static_cast<long long>(advance) * 1000 / m_unitsPerEm);
}

void TTrueTypeFace::loadGlyphs(const QByteArray &glyf, const std::optional<QByteArray> &loca) {
    m_glyf = glyf;
    m_glyphOffset.assign(m_numGlyphs, 0);
    m_glyphSize.assign(m_numGlyphs, 0);
    // Short loca stores the byte offset halved in 16 bits, long loca the byte offset itself: a
    // short entry of 0x0012 means byte 36.
    const size_t entrySize = m_shortLoca ? 2 : 4;
    auto offsetAt = [&](size_t i, uint32_t &out) {
        if (!Has(*loca, i * entrySize, entrySize))
            return false;
        out = m_shortLoca ? uint32_t(U16(*loca, i * 2)) * 2 : U32(*loca, i * 4);
        return true;
    };
    // A glyph whose loca entries are missing, reversed or point past glyf has no data.
    for (size_t i = 0; i < m_numGlyphs; ++i) {
        uint32_t start = 0, end = 0;
        // Glyph i spans loca[i] to loca[i + 1], so numGlyphs + 1 entries are read; a rejected span
        // leaves the glyph at size 0, which reads as empty.
        if (!offsetAt(i, start) || !offsetAt(i + 1, end) || end < start || !Has(m_glyf, start, end - start))
            continue;
        m_glyphOffset[i] = start;
        m_glyphSize[i] = end - start;
    }
}

uint32_t TTrueTypeFace::GlyphSize(uint32_t glyph) const {
    return glyph < m_glyphSize.size() ? m_glyphSize[glyph] : 0;
}

QByteArray TTrueTypeFace::GlyphData(uint32_t glyph) const {
    if (GlyphSize(glyph) == 0)
        return {};
    return m_glyf.mid(m_glyphOffset[glyph], m_glyphSize[glyph]);
}

bool TTrueTypeFace::IsComposite(uint32_t glyph) const {
    // numberOfContours below zero marks a composite glyph; the header is 10 bytes.
    return GlyphSize(glyph) >= 10 && S16(m_glyf, m_glyphOffset[glyph]) < 0;
}

std::vector<TGlyphComponent> TTrueTypeFace::Components(uint32_t glyph) const {
    std::vector<TGlyphComponent> out;
    if (!IsComposite(glyph))
        return out;
    const QByteArray data = GlyphData(glyph);
    // Components start after the 10-byte glyph header; each begins with 16-bit flags and a 16-bit
    // glyph index, so IndexOffset is pos + 2 within GlyphData's bytes.
    size_t pos = 10;
    while (Has(data, pos, 4)) {
        const uint16_t flags = U16(data, pos);
        out.push_back({static_cast<int>(pos + 2), U16(data, pos + 2)});
        pos += 4;
        // The flag bits decide each record's length, so every later component's position depends
        // on them; the loop stops when fewer than 4 bytes remain.
        pos += (flags & 0x0001) ? 4 : 2; // word or byte arguments
        if (flags & 0x0080)
            pos += 8; // two by two
        else if (flags & 0x0040)
            pos += 4; // x and y scale
        else if (flags & 0x0008)
            pos += 2; // one scale
        if (!(flags & 0x0020))
            break; // no more components
    }
    return out;
}

const TCDescriptArray &TTrueTypeFace::Description() const {
    // call_once lets concurrent callers share a const face: one fills the table, the others wait,
    // and all get the same array.
    std::call_once(m_descriptionOnce, [this] {
        m_description.assign(kCharDescriptionSize, TCDescript{});
        for (uint32_t c = 0; c < static_cast<uint32_t>(kCharDescriptionSize); ++c) {
            // Codes that no format 4 segment covers keep glyph 0 and width 0.
            if (!Covers(c))
                continue;
            const uint16_t glyph = GlyphOfChar(c);
            m_description[c] = {glyph, WidthOfGlyph(glyph)};
        }
    });
    return m_description;
}

} // namespace pdf
