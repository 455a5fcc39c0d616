/*
 * Records drawing calls as records appended to a target Metafile instead of painting them. The
 * canvas remembers the pen, brush and font it last selected, so create, select and delete records
 * are only emitted when the public Pen, Brush or Font actually differ from them. Object slots are
 * handed out first-fit from slot 1 upward, and the metafile's Handles count grows to cover every
 * slot used. The canvas also mirrors the mapping state, the world transform and the background and
 * text colours, so it can compute device bounds. SaveDC and RestoreDC keep that mirror in step and
 * clear the remembered tools.
 */
#include "platform/metafile/MetafileCanvas.h"

#include "platform/fonts/FontService.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

PointL pt(const QPoint &p) {
    return {p.x(), p.y()};
}

// Inclusive bounding box of the points; e.g. (3,5) and (1,8) give left 1, top 5, right 3, bottom
// 8.
RectL boundsOf(const std::vector<PointL> &points) {
    if (points.empty())
        return {0, 0, -1, -1};
    RectL r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const PointL &p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

} // namespace

int CanvasFont::LogicalHeight() const {
    // Points to logical units, rounded and negated; e.g. Size 12 at 96 pixels per inch gives
    // 12*96/72 = 16, so -16, the LOGFONT convention for a character height.
    return -static_cast<int>(std::lround(Size * PixelsPerInch / 72.0));
}

void MetafileCanvas::add(Emr type, EmrBody body) {
    m_target->Add(type, std::move(body));
}

uint32_t MetafileCanvas::allocateSlot() {
    // Searches first-fit from 1, because slot 0 is the metafile itself; e.g. used flags [-, true,
    // false] yield slot 2, and a full table grows by one entry.
    uint32_t slot = 1;
    while (slot < m_slotsUsed.size() && m_slotsUsed[slot])
        ++slot;
    if (slot >= m_slotsUsed.size())
        m_slotsUsed.resize(slot + 1, false);
    m_slotsUsed[slot] = true;
    // Handles only ever rises here, so the header counts the highest slot ever used even after
    // that slot is freed.
    m_target->Handles = std::max(m_target->Handles, static_cast<int>(slot) + 1);
    return slot;
}

void MetafileCanvas::releaseSlot(uint32_t slot) {
    // allocateSlot never returns 0, so 0 marks a tool that was never created and has nothing to
    // delete.
    if (slot == 0)
        return;
    add(Emr::DeleteObject, EmrValue{slot});
    m_slotsUsed[slot] = false;
}

void MetafileCanvas::requirePen() {
    // An unchanged pen costs no records.
    if (m_pen && *m_pen == Pen)
        return;
    const uint32_t old = m_penSlot;
    // The new slot is taken before the old one is freed, so the old pen is deleted only after its
    // replacement is selected and never while it is still selected.
    m_penSlot = allocateSlot();
    LogPen pen;
    pen.Style = static_cast<uint32_t>(Pen.Style);
    // Only the x part of the width point carries the pen width.
    pen.Width = {Pen.Width, 0};
    pen.Color = Pen.Color;
    add(Emr::CreatePen, EmrCreatePen{m_penSlot, pen});
    add(Emr::SelectObject, EmrValue{m_penSlot});
    releaseSlot(old);
    m_pen = Pen;
}

void MetafileCanvas::requireBrush() {
    // Same create, select, then delete-old order as requirePen.
    if (!m_brush || !(*m_brush == Brush)) {
        const uint32_t old = m_brushSlot;
        m_brushSlot = allocateSlot();
        LogBrush brush;
        brush.Style = static_cast<uint32_t>(Brush.Style);
        brush.Color = Brush.Color;
        add(Emr::CreateBrushIndirect, EmrCreateBrush{m_brushSlot, brush});
        add(Emr::SelectObject, EmrValue{m_brushSlot});
        releaseSlot(old);
        m_brush = Brush;
    }
    // A canvas paints text backgrounds in its brush colour, and none with a clear brush.
    SetBkColor(Brush.Color);
    // Both setters skip records when the value is unchanged, so calling this on every fill stays
    // cheap.
    SetBkMode(Brush.Style == BrushStyle::Clear ? gdi::TRANSPARENT : gdi::OPAQUE);
}

LogFontW MetafileCanvas::logFont() const {
    LogFontW f;
    f.Height = Font.LogicalHeight();
    f.Escapement = Font.Orientation;
    f.Orientation = Font.Orientation;
    // Bold maps to weight 700 and regular to 400; escapement and orientation both take
    // Font.Orientation.
    f.Weight = Font.Bold ? 700 : 400;
    f.Italic = Font.Italic;
    f.Underline = Font.Underline;
    f.StrikeOut = Font.StrikeOut;
    f.CharSet = static_cast<uint8_t>(Font.Charset);
    f.SetFace(Font.Name);
    return f;
}

void MetafileCanvas::requireFont() {
    if (!m_font || !(*m_font == Font)) {
        CanvasFont withoutColor = Font;
        // When the fonts differ in colour alone, no new font object is needed; e.g. switching red
        // to blue on the same face emits only SetTextColor.
        const bool same = m_font && [&] {
            CanvasFont a = *m_font;
            a.Color = withoutColor.Color;
            return a == withoutColor;
        }();
        if (!same) {
            const uint32_t old = m_fontSlot;
            m_fontSlot = allocateSlot();
            add(Emr::ExtCreateFontIndirectW, EmrCreateFont{m_fontSlot, logFont()});
            add(Emr::SelectObject, EmrValue{m_fontSlot});
            releaseSlot(old);
        }
        m_font = Font;
    }
    // The text colour is tracked apart from m_font because SaveDC and RestoreDC save and restore
    // it.
    if (m_textColor != Font.Color) {
        m_textColor = Font.Color;
        add(Emr::SetTextColor, EmrValue{Font.Color});
    }
}

PointL MetafileCanvas::toDevice(int x, int y) const {
    // Applies the world transform first, then window-to-viewport mapping; other map modes only
    // shift origins.
    const double wx = x * m_world.eM11 + y * m_world.eM21 + m_world.eDx;
    const double wy = x * m_world.eM12 + y * m_world.eM22 + m_world.eDy;
    double dx = wx - m_windowOrg.x, dy = wy - m_windowOrg.y;
    // A zero window extent skips scaling rather than dividing by zero. Example: x 10, window ext
    // 100, viewport ext 200, viewport org 5 gives 10*200/100+5 = 25.
    if ((m_mapMode == gdi::MM_ISOTROPIC || m_mapMode == gdi::MM_ANISOTROPIC) && m_windowExt.x &&
        m_windowExt.y) {
        dx = dx * m_viewportExt.x / m_windowExt.x;
        dy = dy * m_viewportExt.y / m_windowExt.y;
    }
    return {static_cast<int32_t>(std::lround(dx + m_viewportOrg.x)),
            static_cast<int32_t>(std::lround(dy + m_viewportOrg.y))};
}

RectL MetafileCanvas::deviceBounds(int x1, int y1, int x2, int y2) const {
    // Passing both corners through boundsOf keeps left ≤ right even when the mapping flips an
    // axis.
    return boundsOf({toDevice(x1, y1), toDevice(x2, y2)});
}

// Figures

void MetafileCanvas::MoveTo(int x, int y) {
    // Only moves the current position, so no pen is selected.
    add(Emr::MoveToEx, EmrPoint{{x, y}});
}

void MetafileCanvas::LineTo(int x, int y) {
    requirePen();
    add(Emr::LineTo, EmrPoint{{x, y}});
}

void MetafileCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    requirePen();
    requireBrush();
    add(Emr::Rectangle, EmrBox{{x1, y1, x2, y2}});
}

void MetafileCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    requirePen();
    requireBrush();
    add(Emr::Ellipse, EmrBox{{x1, y1, x2, y2}});
}

void MetafileCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
    requirePen();
    requireBrush();
    add(Emr::RoundRect, EmrRoundRect{{x1, y1, x2, y2}, {cornerWidth, cornerHeight}});
}

// Pen and brush are selected only when the figure strokes or fills. Unlike FillRect and text,
// these bounds come from the logical points unchanged, not through toDevice.
void MetafileCanvas::poly(Emr type, const std::vector<QPoint> &points, bool pen, bool brush) {
    if (pen)
        requirePen();
    if (brush)
        requireBrush();
    EmrPoly body;
    for (const QPoint &p : points)
        body.Points.push_back(pt(p));
    body.Bounds = boundsOf(body.Points);
    add(type, std::move(body));
}

void MetafileCanvas::Polygon(const std::vector<QPoint> &points) {
    poly(Emr::Polygon, points, true, true);
}

void MetafileCanvas::Polyline(const std::vector<QPoint> &points) {
    poly(Emr::Polyline, points, true, false);
}

void MetafileCanvas::PolyBezier(const std::vector<QPoint> &points) {
    poly(Emr::PolyBezier, points, true, false);
}

void MetafileCanvas::PolyBezierTo(const std::vector<QPoint> &points) {
    poly(Emr::PolyBezierTo, points, true, false);
}

void MetafileCanvas::PolylineTo(const std::vector<QPoint> &points) {
    poly(Emr::PolyLineTo, points, true, false);
}

void MetafileCanvas::PolyDraw(const std::vector<QPoint> &points, const std::vector<uint8_t> &types) {
    requirePen();
    EmrPoly body;
    for (const QPoint &p : points)
        body.Points.push_back(pt(p));
    body.Types = types;
    // Missing types are padded with 0 and extra ones are dropped, so every point has exactly one
    // type.
    body.Types.resize(body.Points.size(), 0);
    body.Bounds = boundsOf(body.Points);
    add(Emr::PolyDraw, std::move(body));
}

void MetafileCanvas::polyPoly(Emr type, const std::vector<std::vector<QPoint>> &figures, bool brush) {
    requirePen();
    if (brush)
        requireBrush();
    EmrPolyPoly body;
    for (const auto &figure : figures) {
        // Counts holds each figure's size and Points all the figures joined end to end; e.g.
        // figures of 3 and 4 points give Counts {3,4} and 7 points.
        body.Counts.push_back(static_cast<uint32_t>(figure.size()));
        for (const QPoint &p : figure)
            body.Points.push_back(pt(p));
    }
    body.Bounds = boundsOf(body.Points);
    add(type, std::move(body));
}

void MetafileCanvas::PolyPolygon(const std::vector<std::vector<QPoint>> &polygons) {
    polyPoly(Emr::PolyPolygon, polygons, true);
}

void MetafileCanvas::PolyPolyline(const std::vector<std::vector<QPoint>> &polylines) {
    polyPoly(Emr::PolyPolyline, polylines, false);
}

// Only the closed shapes, Chord and Pie, pass brush = true.
void MetafileCanvas::arc(Emr type, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                         bool brush) {
    requirePen();
    if (brush)
        requireBrush();
    add(type, EmrArc{{x1, y1, x2, y2}, {x3, y3}, {x4, y4}});
}

void MetafileCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    arc(Emr::Arc, x1, y1, x2, y2, x3, y3, x4, y4, false);
}

void MetafileCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    arc(Emr::Chord, x1, y1, x2, y2, x3, y3, x4, y4, true);
}

void MetafileCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    arc(Emr::Pie, x1, y1, x2, y2, x3, y3, x4, y4, true);
}

void MetafileCanvas::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    arc(Emr::ArcTo, x1, y1, x2, y2, x3, y3, x4, y4, false);
}

void MetafileCanvas::AngleArc(int x, int y, uint32_t radius, float startAngle, float sweepAngle) {
    requirePen();
    add(Emr::AngleArc, EmrAngleArc{{x, y}, radius, startAngle, sweepAngle});
}

void MetafileCanvas::SetPixel(int x, int y, uint32_t color) {
    // The colour travels in the record, so no tool is selected.
    add(Emr::SetPixelV, EmrSetPixel{{x, y}, color});
}

void MetafileCanvas::FillRect(const QRect &rect) {
    requireBrush();
    EmrBitmap body;
    // Painted as a PATCOPY blit of the selected brush; the right and bottom edges are left+width
    // and top+height, one past QRect's own right() and bottom().
    body.Rop = gdi::PATCOPY;
    body.xDest = rect.left();
    body.yDest = rect.top();
    body.cxDest = rect.width();
    body.cyDest = rect.height();
    body.Bounds =
        deviceBounds(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
    add(Emr::BitBlt, std::move(body));
}

void MetafileCanvas::FillRegion(const std::vector<QRect> &deviceRects) {
    requireBrush();
    EmrRegion body;
    // The record names the brush slot directly; its rectangles are taken as device coordinates,
    // and an empty list sets HasData false.
    body.BrushSlot = m_brushSlot;
    body.HasData = !deviceRects.empty();
    for (const QRect &r : deviceRects)
        body.Rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    add(Emr::FillRgn, std::move(body));
}

// Paths

void MetafileCanvas::BeginPath() {
    add(Emr::BeginPath);
}
void MetafileCanvas::EndPath() {
    add(Emr::EndPath);
}
void MetafileCanvas::CloseFigure() {
    add(Emr::CloseFigure);
}
void MetafileCanvas::FillPath() {
    requireBrush();
    add(Emr::FillPath);
}
void MetafileCanvas::StrokePath() {
    requirePen();
    add(Emr::StrokePath);
}
void MetafileCanvas::StrokeAndFillPath() {
    requirePen();
    requireBrush();
    add(Emr::StrokeAndFillPath);
}
void MetafileCanvas::AbortPath() {
    add(Emr::AbortPath);
}
void MetafileCanvas::SelectClipPath(int mode) {
    add(Emr::SelectClipPath, EmrValue{static_cast<uint32_t>(mode)});
}

// Text

std::vector<int32_t> MetafileCanvas::advances(const QString &text) const {
    std::vector<int32_t> dx;
    // One advance per UTF-16 unit, measured at the em size |logical height|, matching the Wide
    // text of the record.
    try {
        auto face = FontService::Get().Resolve(Font.Name, Font.Bold, Font.Italic);
        const int em = std::abs(Font.LogicalHeight());
        for (QChar c : text)
            dx.push_back(face->GetCharAbcWidth(c.unicode(), em).Total());
    } catch (...) {
        // Any failure to find the face leaves the list empty, so TextWidth returns 0.
        dx.clear(); // no face: the record keeps its rectangle only
    }
    return dx;
}

int MetafileCanvas::TextWidth(const QString &text) const {
    int sum = 0;
    for (int32_t d : advances(text))
        sum += d;
    return sum;
}

int MetafileCanvas::TextHeight(const QString &) const {
    // The text is ignored: the font's full height comes from its metrics, or from |logical height|
    // when the lookup throws.
    try {
        return FontService::Get()
            .Resolve(Font.Name, Font.Bold, Font.Italic)
            ->GetTextMetrics(std::abs(Font.LogicalHeight()))
            .Height;
    } catch (...) {
        return std::abs(Font.LogicalHeight());
    }
}

void MetafileCanvas::textOut(int x, int y, uint32_t options, const QRect &rect, const QString &text) {
    requireFont();
    // requireBrush also sets the background colour and mode that an opaque rectangle uses.
    requireBrush();
    EmrText body;
    body.Reference = {x, y};
    body.Options = options;
    // The rectangle is only stored when an option uses it.
    if (options & (gdi::ETO_CLIPPED | gdi::ETO_OPAQUE))
        body.Rect = {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    body.Wide = text.toStdU16String();
    body.Dx = advances(text);
    int width = 0;
    for (int32_t d : body.Dx)
        width += d;
    // The width is the sum of the advances, so text whose face cannot be found gets zero-width
    // bounds.
    body.Bounds = deviceBounds(x, y, x + width, y + TextHeight(text));
    add(Emr::ExtTextOutW, std::move(body));
}

void MetafileCanvas::TextOut(int x, int y, const QString &text) {
    textOut(x, y, 0, QRect(), text);
    // Leaves the current position at the end of the text through a separate MoveToEx record.
    MoveTo(x + TextWidth(text), y);
}

void MetafileCanvas::TextRect(const QRect &rect, int x, int y, const QString &text) {
    uint32_t options = gdi::ETO_CLIPPED;
    // A clear brush leaves the background unpainted; any other brush fills the rectangle with the
    // colour requireBrush set.
    if (Brush.Style != BrushStyle::Clear)
        options |= gdi::ETO_OPAQUE;
    textOut(x, y, options, rect, text);
}

// Bitmaps

void MetafileCanvas::stretchDib(int x, int y, int w, int h, const QImage &image) {
    // A null image records nothing.
    if (image.isNull())
        return;
    EmrBitmap body;
    body.xDest = x;
    body.yDest = y;
    body.cxDest = w;
    body.cyDest = h;
    body.cxSrc = image.width();
    body.cySrc = image.height();
    body.Rop = gdi::SRCCOPY;
    body.Source = image;
    // Monochrome images keep 1 bit per pixel, images with alpha get 32 and all others 24.
    body.BitCount = image.depth() == 1 ? 1 : (image.hasAlphaChannel() ? 32 : 24);
    body.Bounds = deviceBounds(x, y, x + w, y + h);
    add(Emr::StretchDIBits, std::move(body));
}

void MetafileCanvas::Draw(int x, int y, const QImage &image) {
    stretchDib(x, y, image.width(), image.height(), image);
}

void MetafileCanvas::StretchDraw(const QRect &rect, const QImage &image) {
    stretchDib(rect.left(), rect.top(), rect.width(), rect.height(), image);
}

// Clipping and saved states

void MetafileCanvas::IntersectClipRect(int left, int top, int right, int bottom) {
    add(Emr::IntersectClipRect, EmrBox{{left, top, right, bottom}});
}

void MetafileCanvas::SelectClipRegion(const std::vector<QRect> &deviceRects) {
    EmrRegion body;
    // An empty list records a region without data; no brush is involved.
    body.HasData = !deviceRects.empty();
    for (const QRect &r : deviceRects)
        body.Rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    add(Emr::ExtSelectClipRgn, std::move(body));
}

void MetafileCanvas::SaveDC() {
    // Only the mirrored mapping and colour state is saved; the tool caches are not.
    m_saved.push_back({m_mapMode, m_windowOrg, m_viewportOrg, m_windowExt, m_viewportExt, m_world, m_bkMode,
                       m_bkColor, m_textColor});
    add(Emr::SaveDC);
}

void MetafileCanvas::RestoreDC(int saved) {
    add(Emr::RestoreDC, EmrValue{static_cast<uint32_t>(saved)});
    const int count = static_cast<int>(m_saved.size());
    // A negative value counts back from the newest save (-1 is the latest), and a positive one is
    // 1-based from the oldest. E.g. with 3 saves, -1 gives index 2 and 1 gives index 0. Either way
    // that save and every later one are dropped.
    const int index = saved < 0 ? count + saved : saved - 1;
    // Out of range, the record is still emitted but the mirror keeps its current values.
    if (index >= 0 && index < count) {
        const Saved s = m_saved[static_cast<size_t>(index)];
        m_saved.resize(static_cast<size_t>(index));
        m_mapMode = s.MapMode;
        m_windowOrg = s.WindowOrg;
        m_viewportOrg = s.ViewportOrg;
        m_windowExt = s.WindowExt;
        m_viewportExt = s.ViewportExt;
        m_world = s.World;
        m_bkMode = s.BkMode;
        m_bkColor = s.BkColor;
        m_textColor = s.TextColor;
    }
    // The restored context may hold other tools than the canvas: select them again when needed.
    m_pen.reset();
    m_brush.reset();
    m_font.reset();
}

// Mapping, transform and modes

void MetafileCanvas::SetMapMode(int mode) {
    m_mapMode = mode;
    add(Emr::SetMapMode, EmrValue{static_cast<uint32_t>(mode)});
}
void MetafileCanvas::SetWindowOrg(int x, int y) {
    m_windowOrg = {x, y};
    add(Emr::SetWindowOrgEx, EmrPoint{{x, y}});
}
void MetafileCanvas::SetWindowExt(int x, int y) {
    m_windowExt = {x, y};
    add(Emr::SetWindowExtEx, EmrPoint{{x, y}});
}
void MetafileCanvas::SetViewportOrg(int x, int y) {
    m_viewportOrg = {x, y};
    add(Emr::SetViewportOrgEx, EmrPoint{{x, y}});
}
void MetafileCanvas::SetViewportExt(int x, int y) {
    m_viewportExt = {x, y};
    add(Emr::SetViewportExtEx, EmrPoint{{x, y}});
}
void MetafileCanvas::SetWorldTransform(const XForm &transform) {
    m_world = transform;
    add(Emr::SetWorldTransform, EmrXForm{transform, 0});
}
void MetafileCanvas::ModifyWorldTransform(const XForm &r, uint32_t mode) {
    const XForm t = m_world;
    // The record carries the operand and mode, not the result; an unknown mode leaves the mirror
    // unchanged but is still recorded.
    if (mode == gdi::MWT_IDENTITY)
        m_world = XForm{};
    else if (mode == gdi::MWT_LEFTMULTIPLY)
        m_world = Product(r, t);
    else if (mode == gdi::MWT_RIGHTMULTIPLY)
        m_world = Product(t, r);
    else if (mode == gdi::MWT_SET)
        m_world = r;
    add(Emr::ModifyWorldTransform, EmrXForm{r, mode});
}
void MetafileCanvas::SetTextAlign(uint32_t align) {
    add(Emr::SetTextAlign, EmrValue{align});
}
void MetafileCanvas::SetBkMode(int mode) {
    // Skips duplicate records; requireBrush depends on this.
    if (mode == m_bkMode)
        return;
    m_bkMode = mode;
    add(Emr::SetBkMode, EmrValue{static_cast<uint32_t>(mode)});
}
void MetafileCanvas::SetBkColor(uint32_t color) {
    if (color == m_bkColor)
        return;
    m_bkColor = color;
    add(Emr::SetBkColor, EmrValue{color});
}
void MetafileCanvas::SetPolyFillMode(int mode) {
    // These modes are recorded but not mirrored, so SaveDC and RestoreDC do not track them.
    add(Emr::SetPolyFillMode, EmrValue{static_cast<uint32_t>(mode)});
}
void MetafileCanvas::SetArcDirection(int direction) {
    add(Emr::SetArcDirection, EmrValue{static_cast<uint32_t>(direction)});
}
void MetafileCanvas::SetStretchBltMode(int mode) {
    add(Emr::SetStretchBltMode, EmrValue{static_cast<uint32_t>(mode)});
}

} // namespace platform
