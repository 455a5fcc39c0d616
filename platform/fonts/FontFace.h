#pragma once
// One installed TrueType face, opened with FreeType: its tables (the stand-in for GetFontData) and the
// GDI-style metrics the PDF writer and the page layout measure with.
#include "platform/fonts/FontMetrics.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// A table tag from its four characters: TableTag("glyf").
constexpr uint32_t TableTag(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
           (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

class FontFace {
public:
    // Opens face `index` of a font file. Throws platform::Exception when FreeType cannot read it.
    static std::shared_ptr<FontFace> OpenFile(const QString &path, int index = 0);
    // The same for font data held in memory (tests, embedded fonts).
    static std::shared_ptr<FontFace> OpenData(const QByteArray &data, int index = 0);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    const QString &FilePath() const { return m_path; }
    int FaceIndex() const { return m_index; }
    const QString &FamilyName() const { return m_family; }
    const QString &StyleName() const { return m_style; }
    // The face's PostScript name as its name table gives it (empty when it gives none).
    const QByteArray &PostScriptName() const { return m_postScriptName; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    int UnitsPerEm() const { return m_unitsPerEm; }
    bool IsFixedPitch() const { return m_fixedPitch; }
    // The PANOSE classification of OS/2 (all zero when the face has none): [1] serif style,
    // [3] proportion.
    std::array<uint8_t, 10> Panose() const;
    // The class of OS/2's sFamilyClass (its high byte; 0 when the face has none): 1-5 and 7 serif
    // styles, 8 sans serif, 9 ornamentals, 10 scripts, 12 symbolic.
    int FamilyClass() const;
    // The Latin letters "iIlmMW" and the full stop all have one and the same advance, as in a
    // monospaced face whose post table does not say so (faces with double-width ideographs).
    bool LatinLettersShareOneAdvance() const;
    // The letters show serifs: the ink of the capital I at its foot and head and of the small l at its
    // foot is much wider than at their middle (some sans faces give the I serifs, never the l).
    // nullopt when the face lacks one of these letters.
    std::optional<bool> HasSerifs() const;
    // True when the face carries TrueType outlines (a glyf table), the only kind the PDF writer embeds.
    bool HasGlyfOutlines() const { return HasTable(TableTag("glyf")); }

    // The bytes of one table, read once and kept; nullopt when the face has no such table.
    std::optional<QByteArray> GetFontData(uint32_t tag) const;
    bool HasTable(uint32_t tag) const;

    // Glyph of a character (0 when unmapped) and its advance in design units.
    uint32_t GlyphIndex(char32_t ch) const;
    int AdvanceWidth(char32_t ch) const;
    // The advance every character of a fixed-pitch face takes, in design units: the space's, else the
    // missing glyph's, else the widest. What U+0000 maps to says nothing (often a glyph without advance).
    int PitchAdvance() const;

    // Metrics of the face made at an em height of `emHeight` pixels (GDI: lfHeight = -emHeight).
    TextMetrics GetTextMetrics(int emHeight) const;
    AbcWidth GetCharAbcWidth(char32_t ch, int emHeight) const;
    // ABC widths of the code points 0..255 (GetCharABCWidthsW).
    std::array<AbcWidth, 256> GetCharAbcWidths(int emHeight) const;
    OutlineTextMetrics GetOutlineTextMetrics(int emHeight) const;

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    AbcWidth abcOfGlyph(uint32_t glyph, int emHeight) const;
    // Whether the letter's ink at its foot (and head) is much wider than at its middle.
    std::optional<bool> serifsAt(char32_t ch, bool head) const;

    std::unique_ptr<Impl> m_impl;
    QString m_path;
    int m_index = 0;
    QString m_family;
    QString m_style;
    QByteArray m_postScriptName;
    bool m_bold = false;
    bool m_italic = false;
    bool m_fixedPitch = false;
    int m_unitsPerEm = 1000;
    mutable std::mutex m_mutex; // FreeType faces are not safe for concurrent use
    mutable std::map<uint32_t, std::optional<QByteArray>> m_tables;
    mutable std::map<int, std::array<AbcWidth, 256>> m_abcTables; // by em height; every font switch asks
};

} // namespace platform
