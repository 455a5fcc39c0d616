// Graphic objects, colours, clipping and saved states of the metafile converter.
#include "pdf/metafile/PdfWmf.h"

#include "pdf/page/PdfPage.h"

#include <optional>
#include <vector>

namespace pdf {

using namespace platform;
using namespace platform::gdi;

namespace {

// The 20 static colours of the default palette, as PALETTEINDEX 0 to 19 select them.
constexpr uint32_t kDefaultPalette[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A COLORREF as the page's colour: PALETTEINDEX 0 to 19 become the default palette's colour, every
// other value keeps its red, green and blue.
TColor asTColor(uint32_t color) {
    // PALETTEINDEX values 0x01000000 to 0x01000013 pass this test. For example, 0x01000013 gives
    // 0x01000013 − 0xFFFFFF = 20, which selects palette entry 19. Anything higher, such as
    // 0x01000014, keeps only its low 24 bits.
    if (color > 0xFFFFFF && color - 0xFFFFFF <= 20)
        color = kDefaultPalette[color & 0xFF];
    return static_cast<TColor>(color & 0xFFFFFF);
}

// The dash a pen style draws with; none for PS_NULL and styles without a pattern of their own.
std::optional<std::vector<uint8_t>> dashOf(uint32_t style) {
    // An empty pattern means a solid line and clears any dash. A missing pattern leaves the dash
    // in effect unchanged.
    switch (style) {
    case PS_SOLID:
    case PS_INSIDEFRAME:
        return std::vector<uint8_t>{};
    case PS_DASH:
        return std::vector<uint8_t>{8, 8};
    case PS_DOT:
        return std::vector<uint8_t>{2, 2};
    case PS_DASHDOT:
        return std::vector<uint8_t>{8, 2, 2, 2};
    case PS_DASHDOTDOT:
        return std::vector<uint8_t>{8, 2, 2, 2, 2, 2};
    default:
        return std::nullopt;
    }
}

// The width counts: a narrowed font and the same font at its natural width draw differently.
bool sameFontIgnoringAngles(const LogFontW &a, const LogFontW &b) {
    // Escapement and orientation are left out, so a rotation change alone does not count as a new
    // font.
    return a.FaceName == b.FaceName && a.Weight == b.Weight && a.Italic == b.Italic &&
           a.Underline == b.Underline && a.StrikeOut == b.StrikeOut && a.CharSet == b.CharSet &&
           a.Height == b.Height && a.Width == b.Width;
}

} // namespace

// Objects

void TPdfWmf::createPen(const EmrCreatePen &r, bool ext) {
    // A slot beyond the object table is dropped. An extended pen keeps only its line-style bits,
    // without the end-cap, join and type flags.
    if (r.Slot >= m_objects.size())
        return;
    GdiObject o;
    o.Type = GdiObject::PenKind;
    o.Pen = r.Pen;
    if (ext)
        o.Pen.Style &= PS_STYLE_MASK;
    m_objects[r.Slot] = o;
}

void TPdfWmf::createBrush(const EmrCreateBrush &r) {
    if (r.Slot >= m_objects.size())
        return;
    GdiObject o;
    o.Type = GdiObject::BrushKind;
    o.Brush = r.Brush;
    m_objects[r.Slot] = o;
}

void TPdfWmf::createFont(const EmrCreateFont &r) {
    if (r.Slot >= m_objects.size())
        return;
    GdiObject o;
    o.Type = GdiObject::FontKind;
    o.Font = r.Font;
    m_objects[r.Slot] = o;
}

void TPdfWmf::deleteObject(uint32_t slot) {
    // An emptied slot makes a later SelectObject of that handle do nothing.
    if (slot < m_objects.size())
        m_objects[slot] = GdiObject{};
}

void TPdfWmf::selectObject(uint32_t handle) {
    // Stock objects carry the STOCK_OBJECT bit. Their index is taken from the remaining bits.
    if (handle & STOCK_OBJECT) {
        const uint32_t index = handle & ~STOCK_OBJECT;
        auto stockBrush = [&](uint32_t color, bool hollow) {
            m_dc.Brush = LogBrush{hollow ? BS_NULL : BS_SOLID, color, 0};
            m_hollowBrush = hollow;
            m_brushColor = color;
            // During a text run the fill colour belongs to the text, so the brush colour is only
            // recorded and applied later.
            if (!m_textRun)
                setBrushColor(true);
        };
        auto stockPen = [&](uint32_t color) {
            m_dc.Pen = LogPen{PS_SOLID, {0, 0}, color};
            if (m_penStyle != PS_SOLID) {
                m_penStyle = PS_SOLID;
                m_page.NoDash();
            }
            m_penColor = color;
            setPenColor();
            // A stock pen is one unit wide, the same width a zero-width pen gets in applyPen.
            m_penWidth = static_cast<double>(ZoomX()) * m_worldScaleX;
            m_page.SetLineWidth(static_cast<float>(m_penWidth * m_devX));
        };
        switch (index) {
        case WHITE_BRUSH:
            stockBrush(0xFFFFFF, false);
            break;
        case LTGRAY_BRUSH:
            stockBrush(0xAAAAAA, false);
            break;
        case GRAY_BRUSH:
            stockBrush(0x808080, false);
            break;
        case DKGRAY_BRUSH:
            stockBrush(0x666666, false);
            break;
        case BLACK_BRUSH:
            stockBrush(0, false);
            break;
        case NULL_BRUSH:
            stockBrush(0xFFFFFF, true);
            break;
        case WHITE_PEN:
            stockPen(0xFFFFFF);
            break;
        case BLACK_PEN:
            stockPen(0);
            break;
        case NULL_PEN:
            m_dc.Pen = LogPen{PS_NULL, {0, 0}, 0};
            m_penStyle = PS_NULL;
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
            // Every stock font keeps the current font's other fields and only changes its face to
            // Arial.
            m_font.SetFace(QStringLiteral("Arial"));
            m_dc.Font = m_font;
            m_fontChanged = true;
            break;
        default:
            break;
        }
        return;
    }
    // A handle outside the table or an empty slot leaves the selection unchanged.
    if (handle >= m_objects.size())
        return;
    const GdiObject &o = m_objects[handle];
    switch (o.Type) {
    case GdiObject::PenKind:
        m_dc.Pen = o.Pen;
        applyPen(o.Pen);
        break;
    case GdiObject::BrushKind:
        m_dc.Brush = o.Brush;
        applyBrush(o.Brush);
        break;
    case GdiObject::FontKind:
        m_dc.Font = o.Font;
        applyFont(o.Font);
        break;
    case GdiObject::None:
        break;
    }
}

void TPdfWmf::writeDash(uint32_t style) {
    const auto dash = dashOf(style);
    if (!dash)
        return;
    if (dash->empty())
        m_page.NoDash();
    else
        m_page.SetDash(*dash, 0);
}

// Before a figure: what the selected pen and brush need and the content does not have in effect
// (a "Q" may have taken it back since they were selected).
void TPdfWmf::usePenAndBrush() {
    // These values are compared with what the page has in effect, because a "Q" from closeClip can
    // take back values written since the pen was selected.
    if (m_penStyle != PS_NULL) {
        if (asTColor(m_penColor) != m_page.StrokeColor())
            setPenColor();
        const auto dash = dashOf(m_penStyle);
        const TPdfPageState &state = m_page.State();
        if (dash && (*dash != state.Dash || state.DashPhase != 0))
            writeDash(m_penStyle);
        const auto width = static_cast<float>(m_penWidth * m_devX);
        // A zero width writes no width.
        if (m_penWidth != 0 && width != m_page.LineWidth())
            m_page.SetLineWidth(width);
    }
    if (!m_hollowBrush && !m_textRun)
        setBrushColor(true);
}

void TPdfWmf::applyPen(const LogPen &pen) {
    // Only what differs from the pen in effect is written to the page.
    if (pen.Color != m_penColor) {
        m_penColor = pen.Color;
        setPenColor();
    }
    if (pen.Style != m_penStyle) {
        m_penStyle = pen.Style;
        writeDash(pen.Style);
    }
    // The width scales by ZoomX and the world transform. For example, ZoomX 0.5 with width 4 and
    // world scale 1 gives 2, which becomes 2 × 0.75 = 1.5 on the page.
    double w = static_cast<double>(ZoomX()) * pen.Width.x * m_worldScaleX;
    if (w == 0) // a zero width draws the thinnest line: one unit
        w = static_cast<double>(ZoomX()) * m_worldScaleX;
    if (w != m_penWidth) {
        m_penWidth = w;
        m_page.SetLineWidth(static_cast<float>(m_penWidth * m_devX));
    }
}

void TPdfWmf::applyBrush(const LogBrush &brush) {
    // The colour is tracked even for a BS_NULL brush, so a later solid brush of the same colour
    // writes nothing.
    m_hollowBrush = false;
    if (brush.Color != m_brushColor) {
        m_brushColor = brush.Color;
        if (!m_textRun)
            setBrushColor(true);
    }
    if (brush.Style == BS_NULL)
        m_hollowBrush = true;
}

void TPdfWmf::applyFont(const LogFontW &font) {
    // A change of angles alone is stored without setting m_fontChanged, so the font is not
    // selected again on the page.
    if (sameFontIgnoringAngles(font, m_font)) {
        if (font.Escapement != m_font.Escapement || font.Orientation != m_font.Orientation)
            m_font = font;
        return;
    }
    m_font = font;
    m_fontChanged = true;
}

// Colours

void TPdfWmf::setPenColor() {
    m_page.SetRGBStrokeColor(asTColor(m_penColor));
}

void TPdfWmf::setBrushColor(bool onlyIfChanged) {
    const auto c = asTColor(m_brushColor);
    // With onlyIfChanged false the colour is always written.
    if (!onlyIfChanged || c != m_page.FillColor())
        m_page.SetRGBFillColor(c);
}

void TPdfWmf::setFontColor() {
    const auto c = asTColor(m_textColor);
    // A changed font rewrites the text colour even when the fill colour already matches.
    if (c != m_page.FillColor() || m_fontChanged)
        m_page.SetRGBFillColor(c);
}

void TPdfWmf::mfSetBKColor() {
    const auto c = asTColor(m_bkColor);
    // The background colour uses the same fill colour as the brush and the text, so afterwards the
    // fill colour in effect is the background colour.
    if (c != m_page.FillColor())
        m_page.SetRGBFillColor(c);
}

// Clipping

// What "Q" takes back the page forgets with it; the next figure or text writes what it needs.
void TPdfWmf::closeClip() {
    // Restoring also takes back any colours, width and dash set since the "q", so the page's own
    // state is relied on afterwards.
    m_page.GStateRestore();
    m_clipActive = false;
}

void TPdfWmf::intersectClipRect(const EmrBox &r) {
    // Any active clip is closed first, so this rectangle becomes the only clip in effect.
    if (m_clipActive)
        closeClip();
    m_page.GStateSave();
    m_clipActive = true;
    m_page.NewPath();
    const float l = ScaleX(static_cast<float>(r.Box.left), true);
    const float t = ScaleY(static_cast<float>(r.Box.top), true);
    const float rr = ScaleX(static_cast<float>(r.Box.right), true);
    const float b = ScaleY(static_cast<float>(r.Box.bottom), true);
    m_page.MFRectangle(l, t, rr, b);
    // The clip rectangle is kept in page units. A region or path clip clears m_clipRectSaved.
    m_savedClip[0] = l;
    m_savedClip[1] = t;
    m_savedClip[2] = rr;
    m_savedClip[3] = b;
    m_clipRectSaved = true;
    m_page.Clip();
    m_page.NewPath();
}

void TPdfWmf::extSelectClipRgn(const EmrRegion &r) {
    if (m_clipActive)
        closeClip();
    // A region without data only removes the clip.
    if (!r.HasData)
        return;
    m_page.GStateSave();
    m_page.NewPath();
    m_clipActive = true;
    m_clipRectSaved = false;
    for (const RectL &rect : r.Rects)
        m_page.MFRectangle(
            ScaleX(static_cast<float>(rect.left), false) + 1, ScaleY(static_cast<float>(rect.top), false) + 1,
            ScaleX(static_cast<float>(rect.right), false), ScaleY(static_cast<float>(rect.bottom), false));
    m_page.Clip();
    m_page.NewPath();
}

void TPdfWmf::selectClipPath() {
    // The path built inside the bracket becomes the clip, and the bracket ends.
    if (m_clipActive)
        m_page.GStateRestore();
    m_page.GStateSave();
    m_clipActive = true;
    m_page.Clip();
    m_clipRectSaved = false;
    m_page.NewPath();
    m_pathBracket = false;
}

// Saved states

void TPdfWmf::saveDC() {
    // Only the reference context is pushed; the page's content state is left as it is.
    m_dcStack.push_back(m_dc);
}

void TPdfWmf::restoreDC(int n) {
    const int count = static_cast<int>(m_dcStack.size());
    // A negative n counts back from the newest save, so −1 gives count − 1. A positive n is
    // absolute, so 1 gives index 0. The stack is cut at that index, which drops the restored entry
    // and every later one.
    const int index = n < 0 ? count + n : n - 1;
    if (n != 0 && index >= 0 && index < count) {
        m_dc = m_dcStack[static_cast<size_t>(index)];
        m_dcStack.resize(static_cast<size_t>(index));
    }
    // Even when n is zero or out of range, the context in effect is applied to the converter and
    // the page again.
    worldFromTransform(m_dc.World);
    m_bkOpaque = m_dc.BkMode != TRANSPARENT;
    m_textColor = m_dc.TextColor;
    // The text colour is written at once only inside a text run.
    if (m_textRun)
        setFontColor();
    m_bkColor = m_dc.BkColor;
    m_alternateFill = m_dc.PolyFillMode == ALTERNATE;
    if (m_clipActive)
        closeClip();
    applyPen(m_dc.Pen);
    if (m_dc.Pen.Style == PS_NULL)
        m_penStyle = PS_NULL;
    applyBrush(m_dc.Brush);
    applyFont(m_dc.Font);
    setTextAlign(m_dc.TextAlign);
}

} // namespace pdf
