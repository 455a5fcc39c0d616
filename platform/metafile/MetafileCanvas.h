#pragma once
// A canvas that records into a Metafile: the drawing calls of a page canvas (pens, brushes, fonts,
// figures, paths, text, bitmaps, clipping, saved states, mapping and world transform), each kept as
// the records GDI would write for it. Pen, brush and font are made and selected lazily, when a call
// needs them, the way a VCL canvas realises its tools.
#include "platform/metafile/Metafile.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace platform {

struct CanvasFont {
    QString Name = QStringLiteral("Tahoma");
    double Size = 8; // points
    int PixelsPerInch = Metafile::ScreenLogPixels;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1;     // DEFAULT_CHARSET
    uint32_t Color = 0;  // COLORREF, red in the low byte
    int Orientation = 0; // escapement, tenths of a degree
    friend bool operator==(const CanvasFont &, const CanvasFont &) = default;

    // GDI's lfHeight for this font: minus the em in pixels.
    int LogicalHeight() const;
};

enum class PenStyle : uint32_t { Solid = 0, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class BrushStyle : uint32_t { Solid = 0, Clear = 1 };

struct CanvasPen {
    uint32_t Color = 0;
    int Width = 1;
    PenStyle Style = PenStyle::Solid;
    friend bool operator==(const CanvasPen &, const CanvasPen &) = default;
};

struct CanvasBrush {
    uint32_t Color = 0xFFFFFF;
    BrushStyle Style = BrushStyle::Solid;
    friend bool operator==(const CanvasBrush &, const CanvasBrush &) = default;
};

class MetafileCanvas {
public:
    explicit MetafileCanvas(Metafile &target) : m_target(&target) {}
    MetafileCanvas(const MetafileCanvas &) = delete;
    MetafileCanvas &operator=(const MetafileCanvas &) = delete;

    Metafile &Target() const { return *m_target; }
    CanvasFont Font;
    CanvasPen Pen;
    CanvasBrush Brush;

    // Figures (logical coordinates; rectangles as left, top, right, bottom).
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void Polygon(const std::vector<QPoint> &points);
    void Polyline(const std::vector<QPoint> &points);
    void PolyPolygon(const std::vector<std::vector<QPoint>> &polygons);
    void PolyPolyline(const std::vector<std::vector<QPoint>> &polylines);
    void PolyBezier(const std::vector<QPoint> &points);
    void PolyBezierTo(const std::vector<QPoint> &points);
    void PolylineTo(const std::vector<QPoint> &points);
    void PolyDraw(const std::vector<QPoint> &points, const std::vector<uint8_t> &types);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void AngleArc(int x, int y, uint32_t radius, float startAngle, float sweepAngle);
    void SetPixel(int x, int y, uint32_t color);
    // Fills with the brush, without an outline (a pattern blit, as GDI records FillRect).
    void FillRect(const QRect &rect);
    void FillRegion(const std::vector<QRect> &deviceRects);

    // Paths.
    void BeginPath();
    void EndPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void AbortPath();
    void SelectClipPath(int mode = 5);

    // Text; the position follows the text alignment.
    void TextOut(int x, int y, const QString &text);
    void TextRect(const QRect &rect, int x, int y, const QString &text);
    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;

    // Bitmaps, stretched into a logical rectangle.
    void Draw(int x, int y, const QImage &image);
    void StretchDraw(const QRect &rect, const QImage &image);

    // Clipping and saved states.
    void IntersectClipRect(int left, int top, int right, int bottom);
    void SelectClipRegion(const std::vector<QRect> &deviceRects); // empty: no clip
    void SaveDC();
    void RestoreDC(int saved);

    // Mapping, transform and modes.
    void SetMapMode(int mode);
    void SetWindowOrg(int x, int y);
    void SetWindowExt(int x, int y);
    void SetViewportOrg(int x, int y);
    void SetViewportExt(int x, int y);
    void SetWorldTransform(const XForm &transform);
    void ModifyWorldTransform(const XForm &transform, uint32_t mode);
    void SetTextAlign(uint32_t align);
    void SetBkMode(int mode);
    void SetBkColor(uint32_t color);
    void SetPolyFillMode(int mode);
    void SetArcDirection(int direction);
    void SetStretchBltMode(int mode);

private:
    void add(Emr type, EmrBody body = EmrNone{});
    void requirePen();
    void requireBrush();
    void requireFont();
    uint32_t allocateSlot();
    void releaseSlot(uint32_t slot);
    void poly(Emr type, const std::vector<QPoint> &points, bool pen, bool brush);
    void polyPoly(Emr type, const std::vector<std::vector<QPoint>> &figures, bool brush);
    void arc(Emr type, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool brush);
    PointL toDevice(int x, int y) const;
    RectL deviceBounds(int x1, int y1, int x2, int y2) const;
    LogFontW logFont() const;
    std::vector<int32_t> advances(const QString &text) const;
    void textOut(int x, int y, uint32_t options, const QRect &rect, const QString &text);
    void stretchDib(int x, int y, int w, int h, const QImage &image);

    Metafile *m_target;
    std::vector<bool> m_slotsUsed{true};
    std::optional<CanvasPen> m_pen;
    std::optional<CanvasBrush> m_brush;
    std::optional<CanvasFont> m_font;
    uint32_t m_penSlot = 0, m_brushSlot = 0, m_fontSlot = 0;
    int m_bkMode = gdi::OPAQUE;
    uint32_t m_bkColor = 0xFFFFFF;
    uint32_t m_textColor = 0;
    // The mapping state, kept to give bitmap records their device bounds.
    int m_mapMode = gdi::MM_TEXT;
    PointL m_windowOrg, m_viewportOrg;
    PointL m_windowExt{1, 1}, m_viewportExt{1, 1};
    XForm m_world;
    struct Saved {
        int MapMode;
        PointL WindowOrg, ViewportOrg, WindowExt, ViewportExt;
        XForm World;
        int BkMode;
        uint32_t BkColor, TextColor;
    };
    std::vector<Saved> m_saved;
};

} // namespace platform
