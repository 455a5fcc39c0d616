// Figures and paths of the metafile converter.
#include "pdf/metafile/PdfWmf.h"

#include "pdf/page/PdfPage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pdf {

using namespace platform;
using namespace platform::gdi;

namespace {
float f(int32_t v) {
    return static_cast<float>(v);
}
} // namespace

// A null pen paints nothing, so the figure's path is only ended, which keeps it from joining the
// next figure.
void TPdfWmf::strokeOrPath() {
    if (m_penStyle == PS_NULL)
        m_page.NewPath();
    else
        m_page.Stroke();
}

// A hollow brush turns a closed figure into an outline only; otherwise the ALTERNATE fill mode
// selects the even-odd fill and WINDING selects the nonzero fill.
void TPdfWmf::fsOrPath() {
    if (m_hollowBrush)
        strokeOrPath();
    else if (m_penStyle == PS_NULL)
        m_alternateFill ? m_page.EoFill() : m_page.Fill();
    else
        m_alternateFill ? m_page.EoFillAndStroke() : m_page.FillAndStroke();
}

// Inside a BeginPath bracket the shape only adds to the path, and FillPath or StrokePath paints it
// later. Here a zero pen width also means no outline, so a hollow brush with no outline discards
// the shape.
void TPdfWmf::closedShapePaint() {
    if (m_pathBracket)
        return;
    if (m_penWidth != 0 && m_penStyle != PS_NULL)
        m_hollowBrush ? m_page.Stroke() : m_page.FillAndStroke();
    else
        m_hollowBrush ? m_page.NewPath() : m_page.Fill();
}

void TPdfWmf::moveToMapped(const PointL &p) {
    m_page.MoveTo(ScaleX(f(p.x), true), ScaleY(f(p.y), true));
}

void TPdfWmf::lineToMapped(const PointL &p) {
    m_page.LineTo(ScaleX(f(p.x), true), ScaleY(f(p.y), true));
}

// Outside a bracket each record is its own stroked path from the current position; inside a
// bracket the path is already at the previous point, so only the line is added.
void TPdfWmf::lineToRecord(const EmrPoint &r) {
    if (!m_pathBracket)
        moveToMapped(m_current);
    lineToMapped(r.Point);
    m_current = r.Point;
    if (!m_pathBracket)
        strokeOrPath();
}

// Polyline neither reads nor moves the current position; it draws from its own first point.
void TPdfWmf::polyline(const EmrPoly &r) {
    if (r.Points.empty())
        return;
    m_page.NewPath();
    moveToMapped(r.Points[0]);
    for (size_t i = 1; i < r.Points.size(); ++i)
        lineToMapped(r.Points[i]);
    if (!m_pathBracket)
        strokeOrPath();
}

// Drawing starts at the current position, and the current position ends on the last point.
void TPdfWmf::polylineTo(const EmrPoly &r) {
    if (r.Points.empty())
        return;
    if (!m_pathBracket) {
        m_page.NewPath();
        moveToMapped(m_current);
    }
    for (const PointL &p : r.Points)
        lineToMapped(p);
    if (!m_pathBracket)
        strokeOrPath();
    m_current = r.Points.back();
}

// Counts splits the flat point list into separate lines, each starting with a moveto. For example,
// Counts {2, 3} over five points gives points 0–1 and points 2–4. The loop stops when the points
// run out, and a zero count uses none.
void TPdfWmf::polyPolyline(const EmrPolyPoly &r) {
    m_page.NewPath();
    size_t at = 0;
    for (uint32_t count : r.Counts) {
        for (uint32_t k = 0; k < count && at < r.Points.size(); ++k, ++at)
            k == 0 ? moveToMapped(r.Points[at]) : lineToMapped(r.Points[at]);
    }
    if (!m_pathBracket)
        strokeOrPath();
}

void TPdfWmf::polygon(const EmrPoly &r) {
    if (r.Points.empty())
        return;
    m_page.NewPath();
    moveToMapped(r.Points[0]);
    for (size_t i = 1; i < r.Points.size(); ++i)
        lineToMapped(r.Points[i]);
    if (!m_pathBracket) {
        m_page.ClosePath();
        fsOrPath();
    }
}

// Each group is closed by a line back to its own first point. A group whose start lies past the
// end of the points stops the loop.
void TPdfWmf::polyPolygon(const EmrPolyPoly &r) {
    m_page.NewPath();
    size_t at = 0;
    for (uint32_t count : r.Counts) {
        if (at >= r.Points.size())
            break;
        const PointL first = r.Points[at];
        for (uint32_t k = 0; k < count && at < r.Points.size(); ++k, ++at)
            k == 0 ? moveToMapped(r.Points[at]) : lineToMapped(r.Points[at]);
        if (count > 0)
            lineToMapped(first);
    }
    if (!m_pathBracket)
        fsOrPath();
}

// One start point is followed by three points per curve. For example, 7 points give (7 − 1) / 3 =
// 2 curves, and points left over after the last full triple are ignored.
void TPdfWmf::polyBezier(const EmrPoly &r) {
    const size_t n = r.Points.size();
    if (n < 4)
        return;
    moveToMapped(r.Points[0]);
    for (size_t g = 0; g < (n - 1) / 3; ++g) {
        const PointL &a = r.Points[1 + g * 3], &b = r.Points[2 + g * 3], &c = r.Points[3 + g * 3];
        m_page.CurveToC(ScaleX(f(a.x), true), ScaleY(f(a.y), true), ScaleX(f(b.x), true),
                        ScaleY(f(b.y), true), ScaleX(f(c.x), true), ScaleY(f(c.y), true));
    }
    if (!m_pathBracket)
        strokeOrPath();
}

// All points come in triples after the current position. For example, 5 points give one curve and
// the last two are ignored. The current position follows each curve's end point.
void TPdfWmf::polyBezierTo(const EmrPoly &r) {
    const size_t n = r.Points.size();
    if (n < 3)
        return;
    if (!m_pathBracket)
        moveToMapped(m_current);
    for (size_t g = 0; g < n / 3; ++g) {
        const PointL &a = r.Points[g * 3], &b = r.Points[g * 3 + 1], &c = r.Points[g * 3 + 2];
        m_page.CurveToC(ScaleX(f(a.x), true), ScaleY(f(a.y), true), ScaleX(f(b.x), true),
                        ScaleY(f(b.y), true), ScaleX(f(c.x), true), ScaleY(f(c.y), true));
        m_current = c;
    }
    if (!m_pathBracket)
        strokeOrPath();
}

// Each type byte says how its point is used. A close flag draws a line back to the last moveto
// point.
void TPdfWmf::polyDraw(const EmrPoly &r) {
    if (!m_pathBracket)
        m_page.NewPath();
    moveToMapped(m_current);
    PointL start = m_current;
    const size_t n = std::min(r.Points.size(), r.Types.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t type = r.Types[i];
        const PointL &p = r.Points[i];
        // PT_MOVETO has the bits of both PT_LINETO and PT_BEZIERTO, so it has to be tested first,
        // with the close flag masked off.
        if ((type & ~PT_CLOSEFIGURE) == PT_MOVETO) {
            moveToMapped(p);
            start = m_current = p;
        } else if (type & PT_LINETO) {
            lineToMapped(p);
            m_current = p;
            if (type & PT_CLOSEFIGURE) {
                lineToMapped(start);
                m_current = start;
            }
        } else if (type & PT_BEZIERTO) {
            // The curve uses points i, i+1 and i+2. If fewer remain, the rest of the record is
            // dropped.
            if (i + 2 >= n)
                break; // a curve needs three points
            const PointL &b = r.Points[i + 1], &c = r.Points[i + 2];
            m_page.CurveToC(ScaleX(f(p.x), true), ScaleY(f(p.y), true), ScaleX(f(b.x), true),
                            ScaleY(f(b.y), true), ScaleX(f(c.x), true), ScaleY(f(c.y), true));
            m_current = c;
            // Only the third point's type byte can close a curve.
            if (r.Types[i + 2] & PT_CLOSEFIGURE) {
                lineToMapped(start);
                m_current = start;
            }
            i += 2;
        }
    }
    if (!m_pathBracket)
        strokeOrPath();
}

void TPdfWmf::rectangle(const EmrBox &r) {
    // An empty box draws nothing, and it still ends any pending path.
    if (r.Box.left == r.Box.right || r.Box.top == r.Box.bottom) {
        m_page.NewPath();
        return;
    }
    m_page.MFRectangle(ScaleX(f(r.Box.left), true), ScaleY(f(r.Box.top), true), ScaleX(f(r.Box.right), true),
                       ScaleY(f(r.Box.bottom), true));
    closedShapePaint();
}

void TPdfWmf::ellipse(const EmrBox &r) {
    m_page.FMEllipse(ScaleX(f(r.Box.left), true), ScaleY(f(r.Box.top), true), ScaleX(f(r.Box.right), true),
                     ScaleY(f(r.Box.bottom), true));
    closedShapePaint();
}

void TPdfWmf::roundRect(const EmrRoundRect &r) {
    // RoundRect takes whole page units, so each mapped value is rounded to the nearest integer.
    auto rx = [&](int32_t v) { return static_cast<int>(std::lround(ScaleX(f(v), true))); };
    auto ry = [&](int32_t v) { return static_cast<int>(std::lround(ScaleY(f(v), true))); };
    m_page.RoundRect(rx(r.Box.left), ry(r.Box.top), rx(r.Box.right), ry(r.Box.bottom), rx(r.Corner.x),
                     ry(r.Corner.y));
    closedShapePaint();
}

// When m_arcCounterClockwise is set, the start and end radial points are handed to DrawArc in
// swapped order. The pair that DrawArc returns is passed on to the caller.
std::pair<float, float> TPdfWmf::drawArcInOrder(const EmrArc &r) {
    const float x1 = ScaleX(f(r.Box.left), true), y1 = ScaleY(f(r.Box.top), true);
    const float x2 = ScaleX(f(r.Box.right), true), y2 = ScaleY(f(r.Box.bottom), true);
    const float sx = ScaleX(f(r.Start.x), true), sy = ScaleY(f(r.Start.y), true);
    const float ex = ScaleX(f(r.End.x), true), ey = ScaleY(f(r.End.y), true);
    if (m_arcCounterClockwise)
        return m_page.DrawArc(x1, y1, x2, y2, ex, ey, sx, sy);
    return m_page.DrawArc(x1, y1, x2, y2, sx, sy, ex, ey);
}

void TPdfWmf::arc(const EmrArc &r) {
    drawArcInOrder(r);
    if (!m_pathBracket)
        strokeOrPath();
}

void TPdfWmf::chord(const EmrArc &r) {
    // The chord is closed with a line to the point that DrawArc returned.
    const auto [x, y] = drawArcInOrder(r);
    m_page.LineTo(x, y);
    if (!m_pathBracket)
        fsOrPath();
}

void TPdfWmf::pie(const EmrArc &r) {
    const float x1 = ScaleX(f(r.Box.left), true), y1 = ScaleY(f(r.Box.top), true);
    const float x2 = ScaleX(f(r.Box.right), true), y2 = ScaleY(f(r.Box.bottom), true);
    const float sx = ScaleX(f(r.Start.x), true), sy = ScaleY(f(r.Start.y), true);
    const float ex = ScaleX(f(r.End.x), true), ey = ScaleY(f(r.End.y), true);
    if (m_arcCounterClockwise)
        m_page.DrawPie(x1, y1, x2, y2, ex, ey, sx, sy);
    else
        m_page.DrawPie(x1, y1, x2, y2, sx, sy, ex, ey);
    if (!m_pathBracket)
        fsOrPath();
}

// The radial points are turned into angles on the ellipse itself, with each axis divided by its
// own radius. For example, the box 0,0,100,50 gives centre (50,25) and radii 50 and 25. An End of
// (100,25) gives angle 0, so the current position becomes (100,25).
void TPdfWmf::arcTo(const EmrArc &r) {
    const double cx = (static_cast<double>(r.Box.left) + r.Box.right) / 2;
    const double cy = (static_cast<double>(r.Box.top) + r.Box.bottom) / 2;
    const double rx = std::fabs(static_cast<double>(r.Box.left) - r.Box.right) / 2;
    const double ry = std::fabs(static_cast<double>(r.Box.top) - r.Box.bottom) / 2;
    auto angle = [&](const PointL &p) { return std::atan2((cy - p.y) * rx, (p.x - cx) * ry); };
    const double as = angle(r.Start), ae = angle(r.End);
    // A line runs from the current position to where the arc starts, as ArcTo requires, and then
    // the arc follows.
    moveToMapped(m_current);
    m_page.LineTo(ScaleX(static_cast<float>(cx + rx * std::cos(as)), true),
                  ScaleY(static_cast<float>(cy - ry * std::sin(as)), true));
    drawArcInOrder(r);
    m_current = {static_cast<int32_t>(std::lround(cx + rx * std::cos(ae))),
                 static_cast<int32_t>(std::lround(cy - ry * std::sin(ae)))};
    if (!m_pathBracket)
        strokeOrPath();
}

// The circle's arc from the start angle through the sweep, in Bézier pieces of at most a quarter,
// continuing the path of the line to its start so that it ends where the current position goes.
void TPdfWmf::angleArc(const EmrAngleArc &r) {
    const double cx = r.Center.x, cy = r.Center.y, radius = r.Radius;
    const double s = r.StartAngle * std::numbers::pi / 180;
    double w = r.SweepAngle * std::numbers::pi / 180;
    moveToMapped(m_current);
    m_page.LineTo(ScaleX(static_cast<float>(cx + radius * std::cos(s)), true),
                  ScaleY(static_cast<float>(cy - radius * std::sin(s)), true));
    // A sweep beyond one full turn is cut to a full turn.
    w = std::clamp(w, -2 * std::numbers::pi, 2 * std::numbers::pi);
    // Each piece covers at most a quarter turn. For example, 90° gives ceil(1 − 1e-9) = 1 piece
    // and 100° gives 2. The epsilon stops an exact quarter from becoming 2 pieces, and a zero
    // sweep still yields one piece of zero length.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(w) / (std::numbers::pi / 2) - 1e-9)));
    const double step = w / pieces;
    // This is the control-point distance of a cubic approximating a circular arc. For a quarter
    // turn, k = 4/3 · tan(π/8) ≈ 0.5523 of the radius.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto map = [&](double x, double y, float &px, float &py) {
        px = ScaleX(static_cast<float>(x), true);
        py = ScaleY(static_cast<float>(y), true);
    };
    // A zero or negative radius draws only the line to the centre.
    for (int i = 0; i < pieces && radius > 0; ++i) {
        const double a0 = s + i * step, a1 = a0 + step;
        // y grows downward: a counter-clockwise angle subtracts from y.
        const double x0 = cx + radius * std::cos(a0), y0 = cy - radius * std::sin(a0);
        const double x3 = cx + radius * std::cos(a1), y3 = cy - radius * std::sin(a1);
        // The control points lie along the tangents at both ends, with signs chosen for a y axis
        // that grows downward.
        const double x1 = x0 - k * radius * std::sin(a0), y1 = y0 - k * radius * std::cos(a0);
        const double x2 = x3 + k * radius * std::sin(a1), y2 = y3 + k * radius * std::cos(a1);
        float p[6];
        map(x1, y1, p[0], p[1]);
        map(x2, y2, p[2], p[3]);
        map(x3, y3, p[4], p[5]);
        m_page.CurveToC(p[0], p[1], p[2], p[3], p[4], p[5]);
    }
    // The end point comes from the sweep before it was clamped.
    const double e = (r.StartAngle + r.SweepAngle) * std::numbers::pi / 180;
    m_current = {static_cast<int32_t>(std::lround(cx + radius * std::cos(e))),
                 static_cast<int32_t>(std::lround(cy - radius * std::sin(e)))};
    if (!m_pathBracket)
        strokeOrPath();
}

// A pixel is drawn as a 0.01-long stroke of width 1 in the pixel's colour. The pen's colour and
// width are put back afterwards.
void TPdfWmf::setPixel(const EmrSetPixel &r) {
    m_page.NewPath();
    const bool otherColor = r.Color != m_penColor;
    if (otherColor)
        m_page.SetRGBStrokeColor(static_cast<TColor>(r.Color & 0xFFFFFF));
    if (m_penWidth != 1)
        m_page.SetLineWidth(1);
    const float x = ScaleX(f(r.Point.x), true), y = ScaleY(f(r.Point.y), true);
    m_page.MoveTo(x, y);
    m_page.LineTo(static_cast<float>(x + 0.01), static_cast<float>(y + 0.01));
    strokeOrPath();
    if (m_penWidth != 1)
        m_page.SetLineWidth(static_cast<float>(m_penWidth * m_devX));
    if (otherColor)
        setPenColor();
}

void TPdfWmf::fillRgn(const EmrRegion &r) {
    // Region rectangles are scaled without projection and filled with the fill colour in effect. A
    // hollow brush only discards them.
    if (!r.HasData)
        return;
    m_page.NewPath();
    for (const RectL &rect : r.Rects)
        m_page.MFRectangle(ScaleX(f(rect.left), false), ScaleY(f(rect.top), false),
                           ScaleX(f(rect.right), false), ScaleY(f(rect.bottom), false));
    if (!m_hollowBrush)
        m_page.Fill();
    m_page.NewPath();
}

void TPdfWmf::pathRecord(Emr type) {
    switch (type) {
    case Emr::BeginPath:
        // The path opens at the current position. Records inside the bracket skip their own
        // moveto, so they continue from this point.
        setPathContinue(true);
        m_page.NewPath();
        moveToMapped(m_current);
        break;
    case Emr::EndPath:
        // EndPath keeps the path, so a later FillPath, StrokePath or SelectClipPath can use it.
        m_pathBracket = false;
        break;
    case Emr::CloseFigure:
        m_page.ClosePath();
        break;
    case Emr::FillPath:
        m_pathBracket = false;
        if (!m_hollowBrush)
            m_page.Fill();
        m_page.NewPath();
        break;
    case Emr::StrokePath:
        m_pathBracket = false;
        strokeOrPath();
        m_page.NewPath();
        break;
    case Emr::StrokeAndFillPath:
        m_pathBracket = false;
        fsOrPath();
        m_page.NewPath();
        break;
    case Emr::AbortPath:
        m_page.NewPath();
        m_pathBracket = false;
        break;
    default:
        break;
    }
}

} // namespace pdf
