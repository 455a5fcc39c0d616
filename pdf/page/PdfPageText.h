#pragma once
// The fonts and text state of one page: the current font, the list of fonts used on the page, the
// text-state values, measuring, and the text operators behind TPdfPage's text calls.
#include "pdf/fonts/PdfFontObj.h"
#include "pdf/page/PdfPageFonts.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace pdf {

class TPdfPage;
class TFontFaceCache;

class TPdfPageText final : public TPdfPageFonts {
public:
    explicit TPdfPageText(TPdfPage &page);

    // TPdfPageFonts: SetFont, ClosePage's store of the current font, the page's font objects.
    void SetFont(const TPdfFontRequest &request) override;
    void ClosePageFonts() override;
    void StoreFonts() override;

    TPdfFontObj &CurrentFont() { return m_current; }
    const std::vector<TPdfFontObj> &FontList() const { return m_fonts; }
    // The document's faces, shared by all its pages.
    TFontFaceCache &Faces();

    // A "BT" is open. The values of Tc, Tw, TL, Tz and Tf in effect are the page's State().
    bool InText = false;
    // 8-bit text takes Y as the baseline of its glyphs and bands instead of the top of the line
    // (Unicode text always takes Y as the top). The metafile conversion leaves it set at its end.
    bool Baseline = false;

    void BeginText();
    void EndText();
    void SetFontAndSize(const QByteArray &name, float size);
    void SetCharacterSpacing(float value);
    void SetWordSpacing(float value);
    void SetLeading(float value);
    void SetHorizontalScaling(float value);
    void MoveTextPoint(float x, float y);
    void SetTextRise(int16_t rise);
    void MoveToNextLine();
    void SetTextMatrix(float a, float b, float c, float d, float e, float f);
    void ShowText(const QByteArray &text, bool hex);
    void ShowUnicodeText(const QByteArray &glyphs);

    // Prepares the current font for drawing and writes its Tf line when needed.
    void ProcessFont(bool unicode);
    void StoreCurrentFont();
    int CompareCurrentFont() const;

    // Width of 8-bit text (system code page) in text space units, with the text state's spacing.
    long double TextWidth(const QByteArray &text);
    // Width of UTF-16 text, measured the same way, without drawing anything.
    long double UnicodeTextWidth(const char16_t *chars, int length);
    // Some character of the text is drawn from another face: the current face lacks it and a face
    // that has it stands in.
    bool DrawsFromOtherFaces(const char16_t *chars, int length);
    // Ascent x size / 1000.
    long double TextHeight() const;
    // Descent x size / 1000: how far the font reaches below its baseline.
    long double TextDescent() const;
    // The current font's glyph of a character (0: the font lacks it) and the file of its face.
    int GlyphOf(char16_t ch);
    QString FontFile() const;

    void OutText(float x, float y, long double angle, const QByteArray &text);
    void UnicodeTextOut(float x, float y, long double angle, const char16_t *chars, int length);
    void InternUnicodeTextOut(float x, float y, long double angle, const char16_t *chars, int length);
    // Width of Unicode text in the current font and size; the characters are marked as used, so
    // that the embedded subset holds them.
    long double QORVIXUnicodeTextWIDTH(const char16_t *chars, int length);

private:
    void describe();
    void assignResourceName();
    // "F<n>" with the first n from the document's counter on that no font of the document has.
    QByteArray unusedResourceName();
    // The face that draws a character the current face lacks (empty when none has it), and its entry
    // in the font list (made on first use; -1 when none has it).
    QString fallbackFace(char32_t ch) const;
    // The current font's styles with the weight and slant its face actually draws.
    TFontStyles drawnStyles() const;
    int fallbackFont(char32_t ch);
    // Width of a character in thousandths of an em, in the face that draws it.
    int32_t unicodeCharWidth(char32_t ch);
    // The same for a byte of 8-bit text: its /Widths entry, or the width in the face that stands in.
    int32_t byteWidth(uint8_t code);
    // Width of a character in the face that stands in for the current one; -1 when the current face
    // has it or no face does.
    int32_t fallbackCharWidth(char32_t ch);
    // Text split by the font that draws it: -1 the current font, else an entry of m_fonts, with the
    // codes to show (bytes or glyph ids for the current font, glyph ids for the others).
    using FontRuns = std::vector<std::pair<int, QByteArray>>;
    // Shows each run in its font at the current size; currentShowsBytes: the current font's runs are
    // 8-bit text.
    void showRuns(const FontRuns &runs, bool currentShowsBytes);
    void underlineAndStrikeOut(float x, float y, long double sinA, long double cosA, long double angle,
                               float h, float t, long double width, float strikeThickness);
    template <class Char> long double measure(const Char *chars, int length, bool bytes);

    TPdfPage &m_page;
    TPdfFontObj m_current;
    std::vector<TPdfFontObj> m_fonts;
};

} // namespace pdf
