#pragma once
// The tables of one TrueType face, read once and checked: the Unicode cmap (format 4), the metrics, the
// glyph data split by loca. Font files are untrusted: every read is bounds-checked, and the reader refuses
// a face it cannot embed with the reader's fixed messages.
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
class FontFace;
}

namespace pdf {

// Glyph id and width (thousandths of an em) of one character code.
struct TCDescript {
    uint16_t GlyphId = 0;
    int32_t Width = 0;
};
// One entry per character code 0..65534.
constexpr int kCharDescriptionSize = 65535;
using TCDescriptArray = std::vector<TCDescript>;

// Reads one table of a face by tag; nullopt when the face has none (the role of GetFontData).
using TFontTableSource = std::function<std::optional<QByteArray>(uint32_t tag)>;

struct TCmapSegment {
    uint16_t StartCode = 0;
    uint16_t EndCode = 0;
    uint16_t IdDelta = 0;
    uint16_t IdRangeOffset = 0;
};

// A component reference inside a composite glyph.
struct TGlyphComponent {
    int IndexOffset = 0; // byte position of the 16-bit glyph index inside the glyph's data
    uint16_t Glyph = 0;
};

class TTrueTypeFace {
public:
    // Reads and checks the tables. Throws platform::Exception: "Cannot load font CMAP table",
    // "Cannot load POST table", "Cannot load required table" or "Cannot load GLYPH table".
    static std::shared_ptr<const TTrueTypeFace> Load(const TFontTableSource &source);
    static std::shared_ptr<const TTrueTypeFace> Load(const platform::FontFace &face);

    uint16_t NumGlyphs() const { return m_numGlyphs; }
    int UnitsPerEm() const { return m_unitsPerEm; }
    bool IsFixedPitch() const { return m_fixedPitch; }
    bool ShortLoca() const { return m_shortLoca; }
    uint16_t NumberOfHMetrics() const { return m_numberOfHMetrics; }

    const std::vector<TCmapSegment> &Segments() const { return m_segments; }
    // Whether a cmap segment covers the code, and the glyph it maps to (0 when none does). Characters
    // past the BMP come from the face's format 12 subtable.
    bool Covers(uint32_t code) const;
    uint16_t GlyphOfChar(uint32_t code) const;

    // Advance width and left side bearing in design units (hmtx rules for glyphs past numberOfHMetrics).
    int AdvanceOf(uint32_t glyph) const;
    int LsbOf(uint32_t glyph) const;
    // The advance of every glyph of a fixed-pitch face: the space's, else the missing glyph's, else the
    // widest (hhea).
    int PitchAdvance() const { return m_pitchAdvance; }
    // Width of a character's glyph in thousandths of an em, truncated (a fixed-pitch face: its pitch).
    int32_t WidthOfGlyph(uint32_t glyph) const;

    // The glyf data of one glyph; empty for glyphs without outline and for ids out of range.
    QByteArray GlyphData(uint32_t glyph) const;
    uint32_t GlyphSize(uint32_t glyph) const;
    bool IsComposite(uint32_t glyph) const;
    std::vector<TGlyphComponent> Components(uint32_t glyph) const;

    // Glyph id and width for every character code, made once per face.
    const TCDescriptArray &Description() const;

    const std::optional<QByteArray> &Cvt() const { return m_cvt; }
    const std::optional<QByteArray> &Fpgm() const { return m_fpgm; }
    const std::optional<QByteArray> &Prep() const { return m_prep; }
    const std::optional<QByteArray> &Hmtx() const { return m_hmtx; }
    // head, hhea and maxp in their standard record sizes (54, 36 and 32 bytes).
    const QByteArray &Head() const { return m_head; }
    const QByteArray &Hhea() const { return m_hhea; }
    const QByteArray &Maxp() const { return m_maxp; }

private:
    TTrueTypeFace() = default;
    void loadCmap(const QByteArray &cmap);
    void buildCharMap();
    void loadGlyphs(const QByteArray &glyf, const std::optional<QByteArray> &loca);
    uint16_t glyphInSegment(size_t segment, uint32_t code) const;

    struct TCmapGroup {
        uint32_t StartCode, EndCode, StartGlyph;
    };
    void loadCmapGroups(const QByteArray &cmap, uint32_t offset);

    std::vector<TCmapSegment> m_segments;
    std::vector<TCmapGroup> m_groups; // format 12, sorted by StartCode
    std::vector<uint16_t> m_glyphIdArray;
    // Per character code: 0 = not covered, else 1 + index of the first segment covering it.
    std::vector<uint16_t> m_segmentOfCode;
    bool m_fixedPitch = false;
    int m_pitchAdvance = 0;
    std::optional<QByteArray> m_cvt, m_fpgm, m_prep, m_hmtx, m_loca;
    QByteArray m_head, m_hhea, m_maxp, m_glyf;
    uint16_t m_numGlyphs = 0;
    uint16_t m_numberOfHMetrics = 0;
    int m_unitsPerEm = 1000;
    bool m_shortLoca = false;
    std::vector<uint32_t> m_glyphOffset; // numGlyphs entries into m_glyf
    std::vector<uint32_t> m_glyphSize;
    mutable std::once_flag m_descriptionOnce;
    mutable TCDescriptArray m_description;
};

} // namespace pdf
