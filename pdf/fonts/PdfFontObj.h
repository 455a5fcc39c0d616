#pragma once
// One font of a page: the page's current font or an entry of its font list. It names the face, keeps
// the metrics it was measured with (at an em of 1000 units) and the characters drawn in it.
#include "pdf/fonts/TrueTypeFace.h"
#include "pdf/page/PdfPageTypes.h"
#include "platform/fonts/FontMetrics.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class FontFace;
}

namespace pdf {

class TFontFaceCache;

// A character drawn in a Unicode font and the glyph id written for it.
struct TUsedChar {
    bool Used = false;
    uint16_t GlyphId = 0;
};

class TPdfFontObj {
public:
    // Names the font among the page's fonts, and in the PDF when no face is embedded.
    QByteArray BaseFontName;
    QString FaceName; // the requested face that is measured and embedded
    float Size = 10;
    TFontStyles Styles;
    uint8_t Charset = 0;
    bool Vertical = false;
    bool Unicode = false;
    bool Standard = false; // mapped to one of the standard PDF font names
    QByteArray ResourceName;

    // Metrics at an em of 1000 units.
    int Ascent = 0;
    int EmHeight = 0;
    bool FixedPitch = false;
    int PitchWidth = 0; // a fixed-pitch face's advance, truncated as the Unicode widths are
    platform::OutlineTextMetrics Otm;
    std::array<platform::AbcWidth, 256> Abc{};

    // Byte codes 32..255 drawn as 8-bit text.
    std::array<bool, 256> ByteUsed{};
    // Characters drawn as Unicode text, by code point.
    std::map<char32_t, TUsedChar> UsedTable;
    bool Described = false;

    // Page bookkeeping.
    bool Used = false;
    bool Stored = false;
    int ListIndex = -1;

    // The face this font measures and embeds, shared through the document's face cache.
    std::shared_ptr<platform::FontFace> PlatformFace;
    std::shared_ptr<const TTrueTypeFace> Face; // loaded by Describe

    // Base font name and standard flag from the requested face and the bold and italic styles.
    void ParseFontName();
    // Text metrics, ABC widths and outline metrics of the face.
    void GetFontFeatures(TFontFaceCache &faces);
    // List index -1; byte codes 32 and 33 marked used, the others not.
    void ClearTables();
    // Loads the face's tables and character description (the TrueType reader's errors pass out).
    void Describe(TFontFaceCache &faces);
    // The face's glyph of a character; 0 when the face lacks it.
    uint16_t GlyphOf(char32_t ch) const;
    // Width in thousandths of an em that a Unicode character is written and measured with (a character
    // the face lacks: the missing glyph's).
    int32_t CharWidth(char32_t ch) const;
    // A + B + C of the character a byte code shows in this font's code page (for 8-bit widths).
    int ByteWidth(uint8_t code) const;
    // Marks a character used and returns its glyph id as at least four upper-case hexadecimal digits.
    QByteArray ProcChar(char32_t ch);
    // The byte codes drawn in this 8-bit font, in ascending order.
    std::vector<uint16_t> UsedCodes() const;
    // The characters drawn in this Unicode font, in ascending order.
    std::vector<char32_t> UsedChars() const;
    // Copies metrics, byte usage and (Unicode) the used-character table of another entry.
    void CopyFontFetures(const TPdfFontObj &other);
};

} // namespace pdf
