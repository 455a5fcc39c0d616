/*
 * Keeps the text side of a page: TPdfPageText holds the current font (m_current) and the page's
 * font list (m_fonts), writes text operators through the page and measures text. SetFont picks a
 * face and builds a new m_current only when the request changes the font. OutText and
 * UnicodeTextOut first call ProcessFont, which gives the font a resource name and writes its "Tf".
 * They then split the text into runs, so that characters the face lacks are drawn by fallback
 * fonts added to m_fonts. After each output StoreCurrentFont copies the current font into the
 * list, and at page release StoreFonts hands every entry to StoreFont. Text-state setters compare
 * against the page's TPdfPageState, and TPdfPage's text calls at the end forward to a TPdfPageText
 * that is installed on first use.
 */
#include "pdf/page/PdfPageText.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/fonts/FontFaceCache.h"
#include "pdf/fonts/PdfFontStore.h"
#include "pdf/fonts/TrueTypeTables.h"
#include "pdf/page/PdfPage.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontService.h"

#include <cmath>
#include <numbers>

namespace pdf {
namespace {

float single(long double v) {
    return static_cast<float>(v);
}

// The same font object serves: the same name and styles, or Unicode text in the same face (a style the
// family lacks draws the face of another style, and embeds it once).
bool sameFont(const TPdfFontObj &a, const TPdfFontObj &b) {
    // Unicode fonts of the same direction match by PlatformFace pointer whatever their names or
    // styles; a null PlatformFace never matches here and falls through to the name comparison.
    if (a.Unicode && b.Unicode && a.Vertical == b.Vertical && a.PlatformFace && a.PlatformFace == b.PlatformFace)
        return true;
    return a.BaseFontName == b.BaseFontName && a.Styles == b.Styles && a.Charset == b.Charset &&
           a.Vertical == b.Vertical && a.Unicode == b.Unicode;
}

// The character starting at chars[i] and the UTF-16 units it takes; a lone surrogate stands for itself.
char32_t codePointAt(const char16_t *chars, int length, int i, int &units) {
    const char16_t c = chars[i];
    // Example: the units 0xD83D 0xDE00 give U+1F600 with units 2, while a high surrogate that is
    // last, or is not followed by a low one, gives itself with units 1.
    if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(chars[i + 1])) {
        units = 2;
        return QChar::surrogateToUcs4(c, chars[i + 1]);
    }
    units = 1;
    return c;
}

// Adds codes to the last run when the same font draws them (or the last run is still empty), else
// starts a run of their own.
void appendToRun(std::vector<std::pair<int, QByteArray>> &runs, int font, const QByteArray &codes) {
    // Callers seed runs with {-1, ""}, so back() always exists. Example: from [(-1,"ab")], font 2
    // with "c" gives [(-1,"ab"),(2,"c")], whereas an empty last run is relabelled and reused.
    if (runs.back().first != font && !runs.back().second.isEmpty())
        runs.emplace_back(font, QByteArray());
    runs.back().first = font;
    runs.back().second += codes;
}

} // namespace

// Holds only a reference, so the page must outlive this object.
TPdfPageText::TPdfPageText(TPdfPage &page) : m_page(page) {}

TFontFaceCache &TPdfPageText::Faces() {
    TPdfDocument &doc = *m_page.Document();
    // The cache is made lazily on the document, so every page of that document shares the same
    // faces.
    if (!doc.FontFaces)
        doc.FontFaces = std::make_shared<TFontFaceCache>();
    return *doc.FontFaces;
}

// --- font selection -------------------------------------------------------------------------------

void TPdfPageText::SetFont(const TPdfFontRequest &request) {
    QString name = request.Name;
    int charset = request.Charset;
    // Only a case-insensitive "tahoma" with italic is redirected, to the family named "Tahoma
    // Italic".
    if (name.toLower() == QLatin1String("tahoma") && request.Styles.Has(fsItalic))
        name = QStringLiteral("Tahoma Italic");
    // Any name without a TrueType family, except ZapfDingbats, is replaced by the family that the
    // font service locates for the bold and italic flags, and charset 1 is forced.
    if (name != QLatin1String("ZapfDingbats") && !platform::FontService::Get().HasTrueTypeFamily(name)) {
        // Named after the TrueType face that stands in for it.
        name = platform::FontService::Get()
                   .Locate(name, request.Styles.Has(fsBold), request.Styles.Has(fsItalic))
                   .Family;
        charset = 1;
    }
    // The charset is truncated to 8 bits before it is compared and stored.
    const uint8_t cs = static_cast<uint8_t>(charset);
    // A change of size alone keeps the font object and its used-glyph tables; only the size below
    // is updated.
    if (m_current.FaceName != name || m_current.Styles != request.Styles || m_current.Charset != cs ||
        m_current.Vertical != request.Vertical) {
        // The old font enters the list only when text was drawn in it, so fonts that were selected
        // but never used are never written.
        if (m_current.Used)
            StoreCurrentFont();
        TPdfFontObj fresh;
        fresh.FaceName = name;
        fresh.Styles = request.Styles;
        fresh.Charset = cs;
        fresh.Vertical = request.Vertical;
        fresh.ClearTables();
        fresh.ParseFontName();
        fresh.GetFontFeatures(Faces());
        m_current = std::move(fresh);
    }
    // Example on a sized page: a request of 10 with ResolutionScale 2 and PageScale 1.5 gives 10 /
    // 2 * 1.5 = 7.5. A scale of 0 counts as 1.
    if (m_page.PageSize() == psUserDefined) {
        m_current.Size = request.Size;
    } else {
        double d = m_page.Document()->ResolutionScale();
        if (d == 0)
            d = 1.0;
        m_current.Size = single(static_cast<long double>(request.Size) / d * m_page.PageScale());
    }
}

// Called once per page close, so the font of the last output reaches the list even without a later
// SetFont.
void TPdfPageText::ClosePageFonts() {
    if (m_current.Used)
        StoreCurrentFont();
}

void TPdfPageText::StoreFonts() {
    // Moving out first leaves m_fonts empty afterwards, even when StoreFont throws partway through
    // the loop.
    std::vector<TPdfFontObj> fonts = std::move(m_fonts);
    m_fonts.clear();
    for (TPdfFontObj &font : fonts)
        StoreFont(*m_page.Document(), m_page.FontResources(), font, Faces());
}

int TPdfPageText::CompareCurrentFont() const {
    // Returns the first matching entry, or -1 when none matches.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (sameFont(m_fonts[i], m_current))
            return static_cast<int>(i);
    return -1;
}

void TPdfPageText::StoreCurrentFont() {
    const int k = m_current.ListIndex;
    // When the current font already has a valid list entry, that entry takes its features (and,
    // for Unicode, its face and described state) instead of being added a second time.
    if (m_current.Stored && k >= 0 && k < static_cast<int>(m_fonts.size())) {
        m_fonts[size_t(k)].CopyFontFetures(m_current);
        if (m_current.Unicode) {
            m_fonts[size_t(k)].Face = m_current.Face;
            m_fonts[size_t(k)].Described = m_current.Described;
        }
        return;
    }
    TPdfFontObj entry = m_current;
    // Stored marks the current font as having an entry; the copy in the list is not marked.
    entry.Stored = false;
    m_fonts.push_back(std::move(entry));
    m_current.Stored = true;
    m_current.ListIndex = static_cast<int>(m_fonts.size()) - 1;
    m_fonts.back().ListIndex = m_current.ListIndex;
}

void TPdfPageText::assignResourceName() {
    TPdfDocument &doc = *m_page.Document();
    const int k = CompareCurrentFont();
    // Reusing the entry's name, used bytes and used table makes glyph use accumulate across
    // outputs in the same font.
    if (k >= 0) {
        const TPdfFontObj &entry = m_fonts[size_t(k)];
        m_current.ResourceName = entry.ResourceName;
        m_current.ListIndex = k;
        m_current.ByteUsed = entry.ByteUsed;
        m_current.UsedTable = entry.UsedTable;
        m_current.Stored = true;
    } else {
        m_current.Stored = false;
        m_current.ResourceName = unusedResourceName();
    }
    // The name is appended in both branches, so a reused name appears in the document's list
    // again.
    doc.FontResourceNames.append(m_current.ResourceName);
}

QByteArray TPdfPageText::unusedResourceName() {
    TPdfDocument &doc = *m_page.Document();
    QByteArray name = "F" + IntToText(doc.FontCounter);
    // Example: with FontCounter 3 and F3 already a resource of the page, the loop returns F4 and
    // leaves the counter at 4, not beyond.
    while (m_page.CompareResName(1, name) >= 0) {
        ++doc.FontCounter;
        name = "F" + IntToText(doc.FontCounter);
    }
    return name;
}

TFontStyles TPdfPageText::drawnStyles() const {
    TFontStyles styles = m_current.Styles;
    // Without a platform face the requested styles are used unchanged; underline and strike-out
    // always pass through.
    if (!m_current.PlatformFace)
        return styles;
    // A family without a bold or italic face draws its regular one: the letters of other faces match it.
    for (const auto &[style, drawn] : {std::pair{fsBold, m_current.PlatformFace->IsBold()},
                                       std::pair{fsItalic, m_current.PlatformFace->IsItalic()}})
        drawn ? styles.Include(style) : styles.Exclude(style);
    return styles;
}

QString TPdfPageText::fallbackFace(char32_t ch) const {
    // Control characters, and fonts without a platform face, get no fallback family.
    if (ch < 0x20 || !m_current.PlatformFace)
        return {};
    const TFontStyles styles = drawnStyles();
    return platform::FontService::Get().FallbackFamily(m_current.PlatformFace->FamilyName(), styles.Has(fsBold),
                                                       styles.Has(fsItalic), ch);
}

// Returns the m_fonts index of a font that draws ch, or -1 when neither an existing entry nor a
// new fallback font has the glyph.
int TPdfPageText::fallbackFont(char32_t ch) {
    const QString face = fallbackFace(ch);
    if (face.isEmpty())
        return -1;
    TPdfFontObj font;
    font.FaceName = face;
    font.Styles = drawnStyles();
    font.Charset = m_current.Charset;
    font.Vertical = m_current.Vertical;
    font.Unicode = true;
    font.ParseFontName();
    // One font object per face: a Unicode font of the page that embeds the same face serves too.
    font.PlatformFace = Faces().PlatformFace(font.FaceName, font.Styles);
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        TPdfFontObj &entry = m_fonts[i];
        if (!sameFont(entry, font))
            continue;
        if (!entry.Face)
            entry.Describe(Faces());
        // The first matching entry decides: when it lacks the glyph the result is -1, and no new
        // font is built.
        return entry.GlyphOf(ch) != 0 ? static_cast<int>(i) : -1;
    }
    font.ClearTables();
    font.GetFontFeatures(Faces());
    font.Describe(Faces());
    // A face that lacks the glyph as well is dropped before it gets a resource name.
    if (font.GlyphOf(ch) == 0)
        return -1;
    font.ResourceName = unusedResourceName();
    m_page.Document()->FontResourceNames.append(font.ResourceName);
    // Marked used and stored at once, so StoreFonts writes it and StoreCurrentFont never adds it
    // again.
    font.Used = true;
    font.Stored = true;
    font.ListIndex = static_cast<int>(m_fonts.size());
    m_fonts.push_back(std::move(font));
    return m_fonts.back().ListIndex;
}

int32_t TPdfPageText::fallbackCharWidth(char32_t ch) {
    // -1 tells the callers to use the current font's own width.
    if (m_current.GlyphOf(ch) != 0)
        return -1;
    // Measured in the face that will draw it, without making the page a font of it.
    const QString face = fallbackFace(ch);
    if (!face.isEmpty()) {
        auto fallback = Faces().Face(face, drawnStyles());
        if (const uint16_t glyph = fallback->GlyphOfChar(ch))
            return fallback->WidthOfGlyph(glyph);
    }
    return -1;
}

int32_t TPdfPageText::unicodeCharWidth(char32_t ch) {
    const int32_t fallback = fallbackCharWidth(ch);
    return fallback >= 0 ? fallback : m_current.CharWidth(ch);
}

int32_t TPdfPageText::byteWidth(uint8_t code) {
    // Codes below 32 measure 0, the same as in measure and OutText, where they never fall back.
    if (code < 32)
        return 0;
    const int32_t fallback = fallbackCharWidth(CharsetByteToChar(m_current.Charset, code));
    return fallback >= 0 ? fallback : m_current.ByteWidth(code);
}

bool TPdfPageText::DrawsFromOtherFaces(const char16_t *chars, int length) {
    // Describing first gives the current font the face that GlyphOf consults.
    describe();
    for (int i = 0, units = 1; i < length; i += units)
        if (fallbackCharWidth(codePointAt(chars, length, i, units)) >= 0)
            return true;
    return false;
}

void TPdfPageText::showRuns(const FontRuns &runs, bool currentShowsBytes) {
    for (const auto &[k, codes] : runs) {
        // Run -1 is the current font, other indexes are fallback entries; each run rewrites "Tf"
        // only when the page state differs, always at the current size.
        const QByteArray &name = k < 0 ? m_current.ResourceName : m_fonts[size_t(k)].ResourceName;
        if (m_page.State().FontName != name || m_page.State().FontSize != m_current.Size)
            SetFontAndSize(name, m_current.Size);
        // Only the current font's run in an 8-bit output is written as an escaped byte string;
        // every other run is hex glyph ids.
        if (k < 0 && currentShowsBytes)
            ShowText(codes, false);
        else
            ShowUnicodeText(codes);
    }
}

void TPdfPageText::ProcessFont(bool unicode) {
    // Switching between 8-bit and Unicode use stores the font in the old mode and then renames it
    // for the new mode. For Unicode, Described is cleared so that describe() rebuilds the face.
    if (m_current.Unicode != unicode) {
        if (m_current.Used)
            StoreCurrentFont();
        m_current.Unicode = unicode;
        if (unicode)
            m_current.Described = false;
    } else if (m_current.Used) {
        // A "Q" may have taken the font's "Tf" back.
        const TPdfPageState &state = m_page.State();
        if (state.FontName != m_current.ResourceName || state.FontSize != m_current.Size)
            SetFontAndSize(m_current.ResourceName, m_current.Size);
        return;
    }
    // Reached on first use or after a mode switch: the font gets its name and its "Tf" is always
    // written.
    assignResourceName();
    SetFontAndSize(m_current.ResourceName, m_current.Size);
    m_current.Used = true;
}

void TPdfPageText::describe() {
    // Describes once, and again only when the face is missing.
    if (!m_current.Described || !m_current.Face)
        m_current.Describe(Faces());
}

// --- text state operators ---------------------------------------------------------------------------

void TPdfPageText::BeginText() {
    // The InText flag keeps BT and ET from nesting or repeating.
    if (InText)
        return;
    m_page.SaveToPageStream("BT");
    InText = true;
}

void TPdfPageText::EndText() {
    if (!InText)
        return;
    m_page.SaveToPageStream("ET");
    InText = false;
}

void TPdfPageText::SetFontAndSize(const QByteArray &name, float size) {
    m_page.SaveToPageStream("/" + name + " " + _FloatToStrR(size) + " Tf");
    // Recording the name and size lets ProcessFont and showRuns skip a "Tf" that is already in
    // effect.
    m_page.State().FontName = name;
    m_page.State().FontSize = size;
}

namespace {
// Writes a text-state value unless the content has it in effect already.
void setTextStateValue(TPdfPage &page, float &current, float value, const char *op) {
    // Exact float equality: a value differing by any amount is written.
    if (value == current)
        return;
    current = value;
    page.SaveToPageStream(_FloatToStrR(value) + " " + op);
}
} // namespace

void TPdfPageText::SetCharacterSpacing(float value) {
    setTextStateValue(m_page, m_page.State().CharacterSpacing, value, "Tc");
}

void TPdfPageText::SetWordSpacing(float value) {
    setTextStateValue(m_page, m_page.State().WordSpacing, value, "Tw");
}

void TPdfPageText::SetLeading(float value) {
    setTextStateValue(m_page, m_page.State().Leading, value, "TL");
}

void TPdfPageText::SetHorizontalScaling(float value) {
    setTextStateValue(m_page, m_page.State().HorizontalScaling, value, "Tz");
}

void TPdfPageText::MoveTextPoint(float x, float y) {
    // Coordinates go through the page's projection, the same as the other drawing operators.
    m_page.SaveToPageStream(_FloatToStrR(m_page.XProjection(x)) + " " + _FloatToStrR(m_page.YProjection(y)) +
                            " Td");
}

void TPdfPageText::SetTextRise(int16_t rise) {
    m_page.SaveToPageStream(IntToText(rise) + " Ts");
}

void TPdfPageText::MoveToNextLine() {
    m_page.SaveToPageStream("T*");
}

void TPdfPageText::SetTextMatrix(float a, float b, float c, float d, float e, float f) {
    QByteArray line;
    for (float v : {a, b, c, d, e, f})
        line += _CutFloat(v) + " "; // _CutFloat writes -0 as 0
    m_page.SaveToPageStream(line + "Tm");
}

void TPdfPageText::ShowText(const QByteArray &text, bool hex) {
    if (hex)
        m_page.SaveToPageStream("<" + _StrToHex(text) + "> Tj");
    else
        m_page.SaveToPageStream("(" + _EscapeText(text) + ") Tj");
}

void TPdfPageText::ShowUnicodeText(const QByteArray &glyphs) {
    // glyphs must already be hex digits, since they are written between angle brackets unchanged.
    m_page.SaveToPageStream("<" + glyphs + "> Tj");
}

// --- measuring --------------------------------------------------------------------------------------

template <class Char> long double TPdfPageText::measure(const Char *chars, int length, bool bytes) {
    describe();
    const TPdfPageState &state = m_page.State();
    long double sum = 0;
    for (int i = 0, units = 1; i < length; i += units) {
        // A byte is measured as its /Widths entry: the glyph of the font's own code page. Codes below
        // 32 lie outside /Widths and draw with no width. A character the face lacks is measured in
        // the face that draws it, on either road.
        char32_t ch = 0;
        if (bytes)
            ch = static_cast<unsigned char>(chars[i]);
        else
            ch = codePointAt(reinterpret_cast<const char16_t *>(chars), length, i, units);
        const int width = bytes ? byteWidth(uint8_t(ch)) : unicodeCharWidth(ch);
        // Example: width 500 at size 12 gives 6; Tz 50 makes it 3; Tc 1 makes it 4; a space that
        // is not the last character also takes Tw.
        float q = single(static_cast<long double>(width) * m_current.Size / 1000.0L);
        if (state.HorizontalScaling != 100)
            q = single(static_cast<long double>(state.HorizontalScaling) * q / 100.0L);
        // Characters of zero width, such as control bytes, get no character spacing.
        q = q > 0 ? q + state.CharacterSpacing : 0.0f;
        if (ch == U' ' && state.WordSpacing > 0 && i + units < length)
            q += state.WordSpacing;
        sum += q;
    }
    return sum;
}

long double TPdfPageText::TextWidth(const QByteArray &text) {
    return measure(text.constData(), static_cast<int>(text.size()), true);
}

long double TPdfPageText::UnicodeTextWidth(const char16_t *chars, int length) {
    return measure(chars, length, false);
}

long double TPdfPageText::TextHeight() const {
    // Ascent is in units per 1000, scaled by the current size; the returned height is one ascent,
    // not ascent plus descent.
    return static_cast<long double>(m_current.Ascent) * m_current.Size / 1000.0L;
}

int TPdfPageText::GlyphOf(char16_t ch) {
    describe();
    // Only characters below kCharDescriptionSize are looked up; others, and fonts without a face,
    // give 0.
    return m_current.Face && ch < kCharDescriptionSize ? m_current.Face->Description()[ch].GlyphId : 0;
}

QString TPdfPageText::FontFile() const {
    return m_current.PlatformFace ? m_current.PlatformFace->FilePath() : QString();
}

long double TPdfPageText::TextDescent() const {
    return static_cast<long double>(m_current.Otm.Text.Descent) * m_current.Size / 1000.0L;
}

long double TPdfPageText::QORVIXUnicodeTextWIDTH(const char16_t *chars, int length) {
    // Unlike UnicodeTextWidth, this selects the font for Unicode and passes every character
    // through ProcChar before measuring, so the characters count as used.
    ProcessFont(true);
    describe();
    for (int i = 0, units = 1; i < length; i += units)
        m_current.ProcChar(codePointAt(chars, length, i, units));
    return UnicodeTextWidth(chars, length);
}

// --- text output ------------------------------------------------------------------------------------

void TPdfPageText::underlineAndStrikeOut(float x, float y, long double sinA, long double cosA,
                                         long double angle, float h, float t, long double width,
                                         float strikeThickness) {
    const float size = m_current.Size;
    // Each band starts at a drop below (x, y) across the text: t to the baseline, then 2 lower for
    // the underline and h/3 higher for the strike-out. The drop turns with the text, so it goes
    // along (sin a, cos a) on the page, whose y runs downwards.
    auto band = [&](long double drop, long double thickness) {
        m_page.RectangleRotate(single(x + drop * sinA), single(y + drop * cosA), single(width),
                               single(thickness), -angle);
        m_page.Fill();
    };
    // Example: at size 10 with h = t = 7, the underline band drops 9 with thickness 0.7, and the
    // strike-out drops 7 - 7/3 ≈ 4.67.
    if (m_current.Styles.Has(fsUnderline))
        band(t + 2.0L, 0.07L * size);
    if (m_current.Styles.Has(fsStrikeOut))
        band(t - h / 3.0L, static_cast<long double>(strikeThickness) * size);
}

void TPdfPageText::InternUnicodeTextOut(float x, float y, long double angle, const char16_t *chars,
                                        int length) {
    ProcessFont(true);
    describe();
    // Runs of glyphs by the font that draws them: -1 the current font, else the entry of the font list
    // that stands in for characters the current face lacks.
    FontRuns runs{{-1, QByteArray()}};
    // The runs are built before BT, because fallbackFont may add fonts and resource names that
    // showRuns needs.
    for (int i = 0, units = 1; i < length; i += units) {
        const char32_t ch = codePointAt(chars, length, i, units);
        const int k = m_current.GlyphOf(ch) != 0 ? -1 : fallbackFont(ch);
        appendToRun(runs, k, k < 0 ? m_current.ProcChar(ch) : m_fonts[size_t(k)].ProcChar(ch));
    }
    BeginText();
    const float h = single(TextHeight());
    // Degrees to radians. The matrix origin moves one ascent along the turned vertical, so at
    // angle 0 it is (X, Y - h).
    const float a = single(angle * std::numbers::pi_v<long double> / 180.0L);
    const float s = single(std::sin(static_cast<long double>(a)));
    const float c = single(std::cos(static_cast<long double>(a)));
    SetTextMatrix(c, s, -s, c, single(m_page.XProjection(x) + static_cast<long double>(s) * h),
                  single(m_page.YProjection(y) - static_cast<long double>(c) * h));
    showRuns(runs, false);
    EndText();
    // The bands follow the glyphs, whose baseline lies one ascent below Y with or without the
    // baseline flag.
    const float t = h;
    if (m_current.Styles.Has(fsUnderline) || m_current.Styles.Has(fsStrikeOut)) {
        // The bands are as long as the text drawn, measured as Unicode (a code page copy loses letters).
        const long double width = UnicodeTextWidth(chars, length);
        // The strike-out here is 0.02 of the size, against 0.07 in OutText.
        underlineAndStrikeOut(x, y, s, c, angle, h, t, width, 0.02f);
    }
}

void TPdfPageText::UnicodeTextOut(float x, float y, long double angle, const char16_t *chars, int length) {
    // Vertical fonts draw each character on its own line, centred on half the width of "W" and one
    // height lower per character.
    if (!m_current.Vertical) {
        InternUnicodeTextOut(x, y, angle, chars, length);
    } else {
        const float h = single(TextHeight());
        const QByteArray w = "W";
        const float wide = single(TextWidth(w));
        // One character a line; a surrogate pair is one character.
        for (int i = 0, units = 1, k = 0; i < length; i += units, ++k) {
            // Called only for units, so that a surrogate pair moves as one character.
            codePointAt(chars, length, i, units);
            const char16_t bar = u'|';
            // The single unit U+30FC is drawn as a vertical bar in vertical text.
            const bool dash = units == 1 && chars[i] == u'\u30FC';
            InternUnicodeTextOut(single(x + wide / 2.0L), single(y - h + static_cast<long double>(k) * h), 0,
                                 dash ? &bar : chars + i, units);
        }
    }
    // Clearing Used after storing makes the next output go through assignResourceName, which finds
    // this entry again and writes a fresh "Tf".
    StoreCurrentFont();
    m_current.Used = false;
}

void TPdfPageText::OutText(float x, float y, long double angle, const QByteArray &text) {
    ProcessFont(false);
    describe();
    // Replacements go into a copy; both the drawn bytes and the band width use the replaced bytes.
    QByteArray bytes = text;
    // Runs by the font that draws them: -1 this 8-bit font (bytes), else the entry of the font list
    // that stands in for characters the face lacks (glyph ids).
    FontRuns runs{{-1, QByteArray()}};
    for (char &b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Byte 0xAD becomes '-', and 0xA0, 0x98 and 0x7F become spaces, before the charset lookup.
        if (u == 0xAD)
            b = '-';
        else if (u == 0xA0 || u == 0x98 || u == 0x7F)
            b = ' ';
        const auto code = static_cast<unsigned char>(b);
        const char32_t ch = CharsetByteToChar(m_current.Charset, code);
        const int k = code < 32 || m_current.GlyphOf(ch) != 0 ? -1 : fallbackFont(ch);
        // Only bytes that the current font draws are marked in its ByteUsed table.
        if (k < 0)
            m_current.ByteUsed[code] = true;
        appendToRun(runs, k, k < 0 ? QByteArray(1, b) : m_fonts[size_t(k)].ProcChar(ch));
    }
    BeginText();
    const float h = single(TextHeight());
    // With Baseline set, an unturned text starts at Y on the baseline; otherwise it starts one
    // ascent lower.
    const float t = Baseline ? 0.0f : h;
    float s = 0, c = 1;
    if (angle == 0) {
        MoveTextPoint(x, y + t);
    } else {
        const float a = single(std::numbers::pi_v<long double> * angle / 180.0L);
        s = single(std::sin(static_cast<long double>(a)));
        c = single(std::cos(static_cast<long double>(a)));
        SetTextMatrix(c, s, -s, c, single(m_page.XProjection(x) + static_cast<long double>(s) * h),
                      single(m_page.YProjection(y) - static_cast<long double>(c) * h));
    }
    showRuns(runs, true);
    EndText();
    // Turned glyphs stand one ascent below Y whatever the baseline flag says; the bands follow them.
    if (m_current.Styles.Has(fsUnderline) || m_current.Styles.Has(fsStrikeOut))
        underlineAndStrikeOut(x, y, s, c, angle, h, angle == 0 ? t : h, TextWidth(bytes), 0.07f);
    StoreCurrentFont();
    m_current.Used = false;
}

} // namespace pdf

// --- TPdfPage's text calls ---------------------------------------------------------------------------

namespace pdf {

TPdfPageText &TPdfPage::Text() {
    // A TPdfPageFonts of another kind already installed is replaced by a new TPdfPageText on the
    // first text call.
    if (auto *text = dynamic_cast<TPdfPageText *>(PageFonts()))
        return *text;
    SetPageFonts(std::make_unique<TPdfPageText>(*this));
    return *static_cast<TPdfPageText *>(PageFonts());
}

void TPdfPage::BeginText() {
    Text().BeginText();
}
void TPdfPage::EndText() {
    Text().EndText();
}
void TPdfPage::SetFontAndSize(const QByteArray &name, float size) {
    Text().SetFontAndSize(name, size);
}
void TPdfPage::SetCharacterSpacing(float value) {
    Text().SetCharacterSpacing(value);
}
void TPdfPage::SetWordSpacing(float value) {
    Text().SetWordSpacing(value);
}
void TPdfPage::SetLeading(float value) {
    Text().SetLeading(value);
}
void TPdfPage::SetHorizontalScaling(float value) {
    Text().SetHorizontalScaling(value);
}
void TPdfPage::MoveTextPoint(float x, float y) {
    Text().MoveTextPoint(x, y);
}
void TPdfPage::SetTextRise(std::int16_t rise) {
    Text().SetTextRise(rise);
}
void TPdfPage::MoveToNextLine() {
    Text().MoveToNextLine();
}

void TPdfPage::SetTextMatrix(float a, float b, float c, float d, float e, float f) {
    Text().SetTextMatrix(a, b, c, d, e, f);
}

void TPdfPage::ShowText(const QByteArray &text, bool hex) {
    Text().ShowText(text, hex);
}
void TPdfPage::ShowUnicodeText(const QByteArray &glyphs) {
    Text().ShowUnicodeText(glyphs);
}

void TPdfPage::OutText(float x, float y, long double angle, const QByteArray &text) {
    Text().OutText(x, y, angle, text);
}

void TPdfPage::PrintText(float x, float y, long double angle, const QByteArray &text) {
    // Same path as OutText.
    Text().OutText(x, y, angle, text);
}

void TPdfPage::UnicodeTextOutStr(float x, float y, long double angle, const QString &text) {
    // The length is in UTF-16 units, not characters.
    Text().UnicodeTextOut(x, y, angle, reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<int>(text.size()));
}

void TPdfPage::UnicodeTextOut(float x, float y, long double angle, const char16_t *text, int length) {
    Text().UnicodeTextOut(x, y, angle, text, length);
}

long double TPdfPage::TextWidth(const QByteArray &text) {
    return Text().TextWidth(text);
}

// The argument is ignored; the height is that of the current font.
long double TPdfPage::TextHeight(const QByteArray &) {
    return Text().TextHeight();
}

long double TPdfPage::QORVIXUnicodeTextWIDTH(const char16_t *text, int length) {
    return Text().QORVIXUnicodeTextWIDTH(text, length);
}

} // namespace pdf
