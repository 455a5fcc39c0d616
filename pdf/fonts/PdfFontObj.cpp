/*
 * Holds one page font's naming, metrics and usage. ParseFontName derives the base name, and
 * GetFontFeatures measures the face at an em of 1000 through the shared face cache. Describe loads
 * the parsed tables that GlyphOf and CharWidth need. ProcChar, UsedCodes and UsedChars record and
 * report what was drawn, for the font writer. GetFontFeatures clears Face, so Describe must run
 * again after it, or glyph lookups return 0.
 */
#include "pdf/fonts/PdfFontObj.h"

#include "pdf/fonts/FontFaceCache.h"
#include "pdf/fonts/TrueTypeTables.h"
#include "platform/fonts/FontFace.h"

namespace pdf {

void TPdfFontObj::ParseFontName() {
    struct StandardFace {
        const char *face;
        const char *boldItalic, *italic, *bold, *plain;
    };
    static const StandardFace table[] = {
        {"arial", "Helvetica-BoldOblique", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica"},
        {"helvetica", "Helvetica-BoldOblique", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica"},
        {"times new roman", "Times-BoldItalic", "Times-Italic", "Times-Bold", "Times-Roman"},
        {"courier new", "Courier-BoldOblique", "Courier-Oblique", "Courier-Bold", "Courier"},
        {"symbol", "Symbol", "Symbol", "Symbol", "Symbol"},
        {"zapfdingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats"},
    };
    const bool bold = Styles.Has(fsBold), italic = Styles.Has(fsItalic);
    const QString lower = FaceName.toLower();
    for (const StandardFace &s : table) {
        // Face names are compared lower-cased, so "Arial" and "ARIAL" both map to the Helvetica
        // family, and bold italic Arial becomes Helvetica-BoldOblique.
        if (lower != QLatin1String(s.face))
            continue;
        BaseFontName = bold && italic ? s.boldItalic : italic ? s.italic : bold ? s.bold : s.plain;
        Standard = true;
        return;
    }
    // Any other face keeps its own name plus a style suffix; a face "Sans" in bold italic becomes
    // "Sans-ItalicBold".
    BaseFontName = FaceName.toUtf8() + (bold && italic ? "-ItalicBold" : italic ? "-Italic" : bold ? "-Bold" : "");
    Standard = false;
}

void TPdfFontObj::GetFontFeatures(TFontFaceCache &faces) {
    PlatformFace = faces.PlatformFace(FaceName, Styles);
    // Dropping the parsed face and the described flag makes the next Describe load the tables of
    // the face just resolved.
    Face.reset();
    Described = false;
    const platform::TextMetrics tm = PlatformFace->GetTextMetrics(1000);
    Ascent = tm.Ascent;
    FixedPitch = !(tm.PitchAndFamily & platform::kTmpfFixedPitch);
    EmHeight = tm.Height - tm.InternalLeading;
    // The advance is scaled from font units to thousandths of an em with 64-bit arithmetic and
    // truncated; an advance of 1229 in a 2048-unit em gives 600.
    PitchWidth = static_cast<int>(static_cast<long long>(PlatformFace->PitchAdvance()) * 1000 /
                                  PlatformFace->UnitsPerEm());
    Abc = PlatformFace->GetCharAbcWidths(1000);
    Otm = PlatformFace->GetOutlineTextMetrics(1000);
}

void TPdfFontObj::ClearTables() {
    ListIndex = -1;
    ByteUsed.fill(false);
    // A freshly cleared table already reports codes 32 and 33 from UsedCodes.
    ByteUsed[32] = ByteUsed[33] = true;
}

void TPdfFontObj::Describe(TFontFaceCache &faces) {
    // A face that is already loaded is kept; only a missing one is fetched from the cache.
    if (!Face)
        Face = faces.Face(FaceName, Styles);
    Described = true;
}

uint16_t TPdfFontObj::GlyphOf(char32_t ch) const {
    if (!Face)
        return 0;
    // Characters below kCharDescriptionSize are looked up in the face's precomputed description
    // table, and all others through GlyphOfChar.
    return ch < kCharDescriptionSize ? Face->Description()[ch].GlyphId : Face->GlyphOfChar(ch);
}

int32_t TPdfFontObj::CharWidth(char32_t ch) const {
    if (!Face)
        return 0;
    return Face->WidthOfGlyph(GlyphOf(ch));
}

int TPdfFontObj::ByteWidth(uint8_t code) const {
    // The same pitch as the Unicode widths; U+0000's glyph often has no advance.
    if (FixedPitch)
        return PitchWidth;
    const char16_t ch = CharsetByteToChar(Charset, code);
    if (ch < 256 || !PlatformFace)
        return Abc[ch & 0xFF].Total();
    return PlatformFace->GetCharAbcWidth(ch, 1000).Total();
}

QByteArray TPdfFontObj::ProcChar(char32_t ch) {
    TUsedChar &u = UsedTable[ch];
    // The glyph is fixed at first use, so later calls return the same id even after the face
    // changes.
    if (!u.Used) {
        u.Used = true;
        u.GlyphId = GlyphOf(ch);
    }
    // Glyph 26, for example, gives "001A".
    return QByteArray::number(u.GlyphId, 16).toUpper().rightJustified(4, '0');
}

std::vector<uint16_t> TPdfFontObj::UsedCodes() const {
    std::vector<uint16_t> codes;
    for (int b = 32; b < 256; ++b)
        if (ByteUsed[b])
            codes.push_back(static_cast<uint16_t>(b));
    return codes;
}

std::vector<char32_t> TPdfFontObj::UsedChars() const {
    std::vector<char32_t> chars;
    // The map is ordered by code point, so the list comes out ascending.
    for (const auto &[ch, used] : UsedTable)
        if (used.Used)
            chars.push_back(ch);
    return chars;
}

void TPdfFontObj::CopyFontFetures(const TPdfFontObj &other) {
    Otm = other.Otm;
    Abc = other.Abc;
    PitchWidth = other.PitchWidth;
    ByteUsed = other.ByteUsed;
    // The used-character table is copied only from a Unicode font; Ascent, EmHeight, FixedPitch
    // and the face pointers are not copied.
    if (other.Unicode)
        UsedTable = other.UsedTable;
}

} // namespace pdf
