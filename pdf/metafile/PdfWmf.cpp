/*
 * Plays a list of Windows enhanced-metafile records onto a PDF page. Analyse resets the
 * converter's copy of the device context and the page's text settings. It then feeds every record
 * to ExecuteRecord, and at the end closes any open path or clip and resets the text settings
 * again. ExecuteRecord first settles the text-run and path state around the record, then
 * dispatches by record type to a member that either draws or updates m_dc. Points pass through
 * ProjectX/ProjectY, which apply the map mode's window-to-viewport mapping, and then
 * ScaleX/ScaleY, which add the world scale and offset and the device factor m_devX/m_devY.
 */
#include "pdf/metafile/PdfWmf.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "pdf/page/PdfPageText.h"
#include "platform/fonts/FontService.h"

#include <cmath>
#include <numbers>

namespace pdf {

using namespace platform;
using namespace platform::gdi;

namespace {

LogFontW defaultFont() {
    LogFontW f;
    // In GDI's LOGFONT a negative height gives the character height rather than the cell height,
    // and 400 is normal weight.
    f.Height = -16;
    f.Weight = 400;
    f.SetFace(QStringLiteral("Arial"));
    return f;
}

bool isTextRecord(Emr t) {
    return t == Emr::ExtTextOutA || t == Emr::ExtTextOutW || t == Emr::SmallTextOut;
}

// Records that start a figure of their own with the selected pen and brush.
bool startsFigure(Emr t) {
    // BeginPath is in this list, so the pen and brush are applied once when a path starts, and
    // records inside the path do not apply them again.
    switch (t) {
    case Emr::PolyBezier:
    case Emr::PolyBezier16:
    case Emr::Polygon:
    case Emr::Polygon16:
    case Emr::Polyline:
    case Emr::Polyline16:
    case Emr::PolyBezierTo:
    case Emr::PolyBezierTo16:
    case Emr::PolyLineTo:
    case Emr::PolyLineTo16:
    case Emr::PolyPolyline:
    case Emr::PolyPolyline16:
    case Emr::PolyPolygon:
    case Emr::PolyPolygon16:
    case Emr::PolyDraw:
    case Emr::PolyDraw16:
    case Emr::LineTo:
    case Emr::AngleArc:
    case Emr::Ellipse:
    case Emr::Rectangle:
    case Emr::RoundRect:
    case Emr::Arc:
    case Emr::Chord:
    case Emr::Pie:
    case Emr::ArcTo:
    case Emr::BeginPath:
    case Emr::FillRgn:
    case Emr::SetPixelV:
        return true;
    default:
        return false;
    }
}

// These records may come between text records without ending the current text run, so state
// changes between two pieces of text keep one run open.
bool keepsTextRun(Emr t) {
    switch (t) {
    case Emr::SetBkMode:
    case Emr::SetTextAlign:
    case Emr::SetTextColor:
    case Emr::SetBkColor:
    case Emr::MoveToEx:
    case Emr::SaveDC:
    case Emr::RestoreDC:
    case Emr::SelectObject:
    case Emr::CreatePen:
    case Emr::CreateBrushIndirect:
    case Emr::DeleteObject:
    case Emr::BitBlt:
    case Emr::ExtCreateFontIndirectW:
        return true;
    default:
        return isTextRecord(t);
    }
}

} // namespace

TWmfDcState::TWmfDcState() {
    // The default brush is white, and the font is the default font above.
    Brush.Color = 0xFFFFFF;
    Font = defaultFont();
}

TPdfWmf::TPdfWmf(TPdfPage &page) : m_page(page) {
    // Device units are scaled by the document's resolution over Metafile::ScreenLogPixels, with
    // the same factor on both axes; a page with no document uses 72.
    const int resolution = page.Document() ? page.Document()->Resolution() : 72;
    m_devX = static_cast<float>(static_cast<long double>(resolution) / Metafile::ScreenLogPixels);
    m_devY = m_devX;
}

// Conversion

void TPdfWmf::Analyse(const Metafile &metafile) {
    // There is at least one handle slot, even when the metafile declares no handles.
    m_objects.assign(static_cast<size_t>(std::max(metafile.Handles, 1)), GdiObject{});
    m_dc = TWmfDcState();
    m_dcStack.clear();
    m_font = m_dc.Font;
    m_worldScaleX = m_worldScaleY = 1;
    m_worldOffsetX = m_worldOffsetY = 0;

    m_page.SetHorizontalScaling(100);
    m_page.SetCharacterSpacing(0);
    m_page.SetWordSpacing(0);

    m_bkOpaque = true;
    m_alternateFill = true;
    m_horizJust = m_vertJust = 0;
    m_updateCP = false;
    m_clipActive = false;
    m_clipRectSaved = false;
    m_fontChanged = true;
    m_hollowBrush = false;
    m_pathBracket = false;
    m_textRun = false;
    m_arcCounterClockwise = true;
    m_textScaling = 100;
    // What the page already uses: drawing in the default black must not inherit a caller's colour.
    m_penColor = static_cast<uint32_t>(m_page.StrokeColor() & 0xFFFFFF);
    m_brushColor = static_cast<uint32_t>(m_page.FillColor() & 0xFFFFFF);
    m_current = {0, 0};
    m_bkColor = m_dc.BkColor;
    m_textColor = 0;

    // Records are played strictly in file order, because each one can depend on state that earlier
    // records set in m_dc.
    for (const MetafileRecord &record : metafile.Records())
        ExecuteRecord(record);
    // PDF wants every path painted and every "q" closed within the content stream: a drawing
    // that ends inside a path or a clip leaves the path unpainted and the clip closed.
    if (m_pathBracket) {
        m_page.NewPath();
        m_pathBracket = false;
    }
    if (m_clipActive) {
        m_page.GStateRestore();
        m_clipActive = false;
    }

    // Handle objects and saved states live for one playback only; the page's text settings go back
    // to plain values for whatever is drawn next.
    m_objects.clear();
    m_dcStack.clear();
    m_page.Text().Baseline = true;
    m_page.SetHorizontalScaling(100);
    m_page.SetCharacterSpacing(0);
    m_page.SetWordSpacing(0);
}

void TPdfWmf::ExecuteRecord(const MetafileRecord &record) {
    const Emr type = record.Kind();
    // Text inside a path bracket is dropped before any other step, so it neither ends nor starts a
    // text run.
    if (m_pathBracket && isTextRecord(type))
        return;
    // Any record outside keepsTextRun ends the run, and ending a run puts the brush colour back
    // through setTextContinue(false).
    if (m_textRun && !keepsTextRun(type))
        setTextContinue(false);
    if (isTextRecord(type) && !m_textRun)
        setTextContinue(true);
    // The selected pen and brush reach the page just before a figure is drawn, not when they are
    // selected; inside a path bracket BeginPath has already done this.
    if (!m_pathBracket && startsFigure(type))
        usePenAndBrush();

    // Each pointer is null unless the record has that shape, and each case below acts only when
    // the pointer it needs is non-null, so a record of the wrong shape is skipped.
    const auto *value = record.As<EmrValue>();
    const auto *point = record.As<EmrPoint>();
    const auto *poly = record.As<EmrPoly>();
    const auto *polyPoly = record.As<EmrPolyPoly>();
    const auto *box = record.As<EmrBox>();
    const auto *arcBody = record.As<EmrArc>();
    const auto *bitmap = record.As<EmrBitmap>();
    const auto *text = record.As<EmrText>();
    const auto *region = record.As<EmrRegion>();
    const auto *xform = record.As<EmrXForm>();

    switch (type) {
    case Emr::PolyBezier:
    case Emr::PolyBezier16:
        if (poly)
            polyBezier(*poly);
        break;
    case Emr::Polygon:
    case Emr::Polygon16:
        if (poly)
            polygon(*poly);
        break;
    case Emr::Polyline:
    case Emr::Polyline16:
        if (poly)
            polyline(*poly);
        break;
    case Emr::PolyBezierTo:
    case Emr::PolyBezierTo16:
        if (poly)
            polyBezierTo(*poly);
        break;
    case Emr::PolyLineTo:
    case Emr::PolyLineTo16:
        if (poly)
            polylineTo(*poly);
        break;
    case Emr::PolyPolyline:
    case Emr::PolyPolyline16:
        if (polyPoly)
            polyPolyline(*polyPoly);
        break;
    case Emr::PolyPolygon:
    case Emr::PolyPolygon16:
        if (polyPoly)
            polyPolygon(*polyPoly);
        break;
    case Emr::PolyDraw:
    case Emr::PolyDraw16:
        if (poly)
            polyDraw(*poly);
        break;
    case Emr::SetWindowExtEx:
        if (point)
            m_dc.WindowExt = point->Point;
        break;
    case Emr::SetWindowOrgEx:
        if (point)
            m_dc.WindowOrg = point->Point;
        break;
    case Emr::SetViewportExtEx:
        if (point)
            m_dc.ViewportExt = point->Point;
        break;
    case Emr::SetViewportOrgEx:
        if (point)
            m_dc.ViewportOrg = point->Point;
        break;
    case Emr::SetPixelV:
        if (auto *p = record.As<EmrSetPixel>())
            setPixel(*p);
        break;
    case Emr::SetMapMode:
        setMapMode(record);
        break;
    case Emr::SetBkMode:
        if (value) {
            m_dc.BkMode = static_cast<int>(value->Value);
            // Any background mode other than TRANSPARENT counts as opaque.
            m_bkOpaque = value->Value != static_cast<uint32_t>(TRANSPARENT);
        }
        break;
    case Emr::SetPolyFillMode:
        if (value) {
            m_dc.PolyFillMode = static_cast<int>(value->Value);
            // Only ALTERNATE sets m_alternateFill; every other fill mode clears it.
            m_alternateFill = value->Value == static_cast<uint32_t>(ALTERNATE);
        }
        break;
    case Emr::SetStretchBltMode:
        if (value)
            m_dc.StretchBltMode = static_cast<int>(value->Value);
        break;
    case Emr::SetTextAlign:
        if (value) {
            m_dc.TextAlign = value->Value;
            setTextAlign(value->Value);
        }
        break;
    case Emr::SetTextColor:
        if (value) {
            m_dc.TextColor = value->Value;
            m_textColor = value->Value;
            // During a text run the new colour is applied at once; otherwise it is only stored for
            // the next run.
            if (m_textRun)
                setFontColor();
        }
        break;
    case Emr::SetBkColor:
        if (value) {
            m_dc.BkColor = value->Value;
            m_bkColor = value->Value;
        }
        break;
    case Emr::MoveToEx:
        if (point) {
            m_current = point->Point;
            // Outside a path bracket only the current point moves; inside one, a move is also
            // added to the path.
            if (m_pathBracket)
                moveToMapped(m_current);
        }
        break;
    case Emr::LineTo:
        if (point)
            lineToRecord(*point);
        break;
    case Emr::IntersectClipRect:
        if (box)
            intersectClipRect(*box);
        break;
    case Emr::ExtSelectClipRgn:
        if (region)
            extSelectClipRgn(*region);
        break;
    case Emr::SelectClipPath:
        selectClipPath();
        break;
    case Emr::SaveDC:
        saveDC();
        break;
    case Emr::RestoreDC:
        if (value)
            restoreDC(static_cast<int32_t>(value->Value));
        break;
    case Emr::SetWorldTransform:
        if (xform)
            setWorldTransform(xform->Transform);
        break;
    case Emr::ModifyWorldTransform:
        if (xform)
            modifyWorldTransform(*xform);
        break;
    case Emr::SelectObject:
        if (value)
            selectObject(value->Value);
        break;
    case Emr::CreatePen:
    case Emr::ExtCreatePen:
        if (auto *p = record.As<EmrCreatePen>())
            createPen(*p, type == Emr::ExtCreatePen);
        break;
    case Emr::CreateBrushIndirect:
        if (auto *b = record.As<EmrCreateBrush>())
            createBrush(*b);
        break;
    case Emr::DeleteObject:
        if (value)
            deleteObject(value->Value);
        break;
    case Emr::ExtCreateFontIndirectW:
        if (auto *f = record.As<EmrCreateFont>())
            createFont(*f);
        break;
    case Emr::AngleArc:
        if (auto *a = record.As<EmrAngleArc>())
            angleArc(*a);
        break;
    case Emr::Ellipse:
        if (box)
            ellipse(*box);
        break;
    case Emr::Rectangle:
        if (box)
            rectangle(*box);
        break;
    case Emr::RoundRect:
        if (auto *rr = record.As<EmrRoundRect>())
            roundRect(*rr);
        break;
    case Emr::Arc:
        if (arcBody)
            arc(*arcBody);
        break;
    case Emr::Chord:
        if (arcBody)
            chord(*arcBody);
        break;
    case Emr::Pie:
        if (arcBody)
            pie(*arcBody);
        break;
    case Emr::ArcTo:
        if (arcBody)
            arcTo(*arcBody);
        break;
    case Emr::SetArcDirection:
        if (value)
            m_arcCounterClockwise = value->Value == static_cast<uint32_t>(AD_COUNTERCLOCKWISE);
        break;
    case Emr::BeginPath:
    case Emr::EndPath:
    case Emr::CloseFigure:
    case Emr::FillPath:
    case Emr::StrokeAndFillPath:
    case Emr::StrokePath:
    case Emr::AbortPath:
        pathRecord(type);
        break;
    case Emr::FillRgn:
        if (region)
            fillRgn(*region);
        break;
    case Emr::BitBlt:
        if (bitmap)
            bitBlt(*bitmap);
        break;
    case Emr::StretchBlt:
        if (bitmap)
            stretchBlt(*bitmap);
        break;
    case Emr::SetDIBitsToDevice:
        if (bitmap)
            setDIBitsToDevice(*bitmap);
        break;
    case Emr::StretchDIBits:
        if (bitmap)
            stretchDIBits(*bitmap);
        break;
    case Emr::AlphaBlend:
        if (bitmap)
            alphaBlend(*bitmap);
        break;
    case Emr::ExtTextOutA:
    case Emr::ExtTextOutW:
        if (text)
            extTextOut(*text, type == Emr::ExtTextOutW);
        break;
    case Emr::SmallTextOut:
        if (text)
            smallTextOut(*text);
        break;
    default:
        break;
    }
}

// Coordinate mapping

float TPdfWmf::ProjectX(float x) const {
    // Example: with window origin 0, window extent 1000, viewport extent 500 and viewport origin
    // 10, x = 200 maps to 200 * 500 / 1000 + 10 = 110. Other map modes, and a zero window extent,
    // only shift by the viewport origin.
    if ((m_dc.MapMode == MM_ISOTROPIC || m_dc.MapMode == MM_ANISOTROPIC) && m_dc.WindowExt.x != 0)
        return static_cast<float>((static_cast<long double>(x) - m_dc.WindowOrg.x) * m_dc.ViewportExt.x /
                                      m_dc.WindowExt.x +
                                  m_dc.ViewportOrg.x);
    return static_cast<float>(static_cast<long double>(x) + m_dc.ViewportOrg.x);
}

float TPdfWmf::ProjectY(float y) const {
    if ((m_dc.MapMode == MM_ISOTROPIC || m_dc.MapMode == MM_ANISOTROPIC) && m_dc.WindowExt.y != 0)
        return static_cast<float>((static_cast<long double>(y) - m_dc.WindowOrg.y) * m_dc.ViewportExt.y /
                                      m_dc.WindowExt.y +
                                  m_dc.ViewportOrg.y);
    return static_cast<float>(static_cast<long double>(y) + m_dc.ViewportOrg.y);
}

float TPdfWmf::ScaleX(float x, bool project) const {
    // Without projection only the device factor applies, which suits lengths such as pen widths;
    // origins and world offset are left out.
    if (!project)
        return static_cast<float>(static_cast<long double>(x) * m_devX);
    // Example: a projected x of 110, world scale 2, m_devX 0.75 and world offset 5 give 110 * 2 *
    // 0.75 + 5 = 170.
    return static_cast<float>(static_cast<long double>(ProjectX(x)) * m_worldScaleX * m_devX +
                              m_worldOffsetX);
}

float TPdfWmf::ScaleY(float y, bool project) const {
    if (!project)
        return static_cast<float>(static_cast<long double>(y) * m_devY);
    return static_cast<float>(static_cast<long double>(ProjectY(y)) * m_worldScaleY * m_devY +
                              m_worldOffsetY);
}

float TPdfWmf::ZoomX() const {
    // The zoom is the absolute ratio of viewport extent to window extent, so a flipped axis still
    // gives a positive size. Example: viewport extent -500 over window extent 1000 gives 0.5.
    if (m_dc.MapMode == MM_TEXT || m_dc.WindowExt.x == 0)
        return 1;
    return static_cast<float>(std::fabs(static_cast<double>(m_dc.ViewportExt.x) / m_dc.WindowExt.x));
}

float TPdfWmf::ZoomY() const {
    if (m_dc.MapMode == MM_TEXT || m_dc.WindowExt.y == 0)
        return 1;
    return static_cast<float>(std::fabs(static_cast<double>(m_dc.ViewportExt.y) / m_dc.WindowExt.y));
}

// State records

void TPdfWmf::setMapMode(const MetafileRecord &r) {
    if (const auto *v = r.As<EmrValue>()) {
        m_dc.MapMode = static_cast<int>(v->Value);
        // The font is marked for setup again, because its size depends on the mapping.
        m_fontChanged = true;
    }
}

void TPdfWmf::worldFromTransform(const XForm &t) {
    // Only the diagonal scale and the offsets are taken from the transform. The offsets are scaled
    // by the device factor alone, not by the world scale.
    m_worldScaleX = t.eM11;
    m_worldScaleY = t.eM22;
    m_worldOffsetX = static_cast<float>(static_cast<long double>(t.eDx) * m_devX);
    m_worldOffsetY = static_cast<float>(static_cast<long double>(t.eDy) * m_devY);
}

void TPdfWmf::setWorldTransform(const XForm &t) {
    m_dc.World = t;
    worldFromTransform(t);
}

void TPdfWmf::modifyWorldTransform(const EmrXForm &r) {
    switch (r.Mode) {
    case MWT_IDENTITY:
        m_dc.World = XForm{};
        break;
    case MWT_LEFTMULTIPLY:
        // Left-multiply uses Product(new, current) and right-multiply uses Product(current, new);
        // an unknown mode returns before the world values are touched.
        m_dc.World = Product(r.Transform, m_dc.World);
        break;
    case MWT_RIGHTMULTIPLY:
        m_dc.World = Product(m_dc.World, r.Transform);
        break;
    case MWT_SET:
        m_dc.World = r.Transform;
        break;
    default:
        return;
    }
    worldFromTransform(m_dc.World);
}

void TPdfWmf::setTextAlign(uint32_t align) {
    // In GDI, TA_CENTER contains TA_RIGHT's bit and TA_BASELINE contains TA_BOTTOM's bit, so the
    // full values are tested first. The resulting justification is 0 for left or top, 1 for centre
    // or baseline, and 2 for right or bottom.
    if ((align & TA_CENTER) == TA_CENTER)
        m_horizJust = 1;
    else if (align & TA_RIGHT)
        m_horizJust = 2;
    else
        m_horizJust = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        m_vertJust = 1;
    else if (align & TA_BOTTOM)
        m_vertJust = 2;
    else
        m_vertJust = 0;
    // With TA_UPDATECP, text is placed from the current point instead of from the record's
    // reference point.
    m_updateCP = (align & TA_UPDATECP) != 0;
}

void TPdfWmf::setPathContinue(bool on) {
    m_pathBracket = on;
    // Opening a path starts it at the current point, so the first line or curve has a start.
    if (on)
        moveToMapped(m_current);
}

void TPdfWmf::setTextContinue(bool on) {
    m_textRun = on;
    // Leaving a text run calls setBrushColor(true), since text output may have changed the fill
    // colour.
    if (!on)
        setBrushColor(true);
}

// Entry points

void ShowMetafile(TPdfPage &page, const Metafile &metafile) {
    // Played at its own size: fitting it to the screen first would shrink the drawing on the page.
    TPdfWmf converter(page);
    converter.Analyse(metafile);
}

void ShowMetafileEx(TPdfPage &page, const Metafile &metafile) {
    // The page's resolution is set to 72 for the playback and restored afterwards, all inside a
    // saved graphics state, so the caller's graphics state is the same after the drawing.
    page.GStateSave();
    const int resolution = page.Resolution();
    page.SetResolution(72);
    ShowMetafile(page, metafile);
    page.SetResolution(resolution);
    page.GStateRestore();
}

void ConvertPageCanvas(TPdfPage &page, const Metafile &metafile) {
    // This plays the metafile the same way ShowMetafile does, at the page's current resolution.
    TPdfWmf converter(page);
    converter.Analyse(metafile);
}

} // namespace pdf
