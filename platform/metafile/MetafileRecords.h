#pragma once
// The records of a recorded drawing, one struct per record shape, with the fields and numbering of
// Windows enhanced-metafile records so that drawing recorded here plays back the way GDI's would.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Record types, numbered as EMR_* values.
enum class Emr : int {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolyLineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    Eof = 14,
    SetPixelV = 15,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetStretchBltMode = 21,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    MoveToEx = 27,
    IntersectClipRect = 30,
    SaveDC = 33,
    RestoreDC = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    SelectClipPath = 67,
    AbortPath = 68,
    FillRgn = 71,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    SetDIBitsToDevice = 80,
    StretchDIBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolyLineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    PolyDraw16 = 92,
    ExtCreatePen = 95,
    SmallTextOut = 108,
    AlphaBlend = 114,
};

// GDI constants the records carry.
namespace gdi {
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int ALTERNATE = 1, WINDING = 2;
constexpr int AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                   PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF;
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1;
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 16, ETO_NO_RECT = 0x100,
                   ETO_SMALL_CHARS = 0x200;
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
constexpr uint32_t STOCK_OBJECT = 0x80000000u;
enum StockObject : uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH,
    GRAY_BRUSH,
    DKGRAY_BRUSH,
    BLACK_BRUSH,
    NULL_BRUSH,
    WHITE_PEN,
    BLACK_PEN,
    NULL_PEN,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT,
    ANSI_VAR_FONT,
    SYSTEM_FONT
};
constexpr uint32_t BLACKNESS = 0x00000042, NOTSRCERASE = 0x001100A6, NOTSRCCOPY = 0x00330008,
                   SRCERASE = 0x00440328, DSTINVERT = 0x00550009, PATINVERT = 0x005A0049,
                   SRCINVERT = 0x00660046, SRCAND = 0x008800C6, MERGEPAINT = 0x00BB0226,
                   MERGECOPY = 0x00C000CA, SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, PATCOPY = 0x00F00021,
                   PATPAINT = 0x00FB0A09, WHITENESS = 0x00FF0062;
constexpr uint8_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2;
constexpr uint32_t PALETTEINDEX_FLAG = 0x01000000;
} // namespace gdi

struct PointL {
    int32_t x = 0;
    int32_t y = 0;
};
struct RectL {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
struct XForm {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    friend bool operator==(const XForm &, const XForm &) = default;
};
// The transform `a` followed by `b` (the matrix product a x b, points as row vectors).
inline XForm Product(const XForm &a, const XForm &b) {
    XForm m;
    m.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    m.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    m.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    m.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    m.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    m.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    return m;
}
struct LogPen {
    uint32_t Style = gdi::PS_SOLID;
    PointL Width; // only x counts
    uint32_t Color = 0;
};
struct LogBrush {
    uint32_t Style = gdi::BS_SOLID;
    uint32_t Color = 0;
    uint32_t Hatch = 0;
};
struct LogFontW {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Escapement = 0; // tenths of a degree
    int32_t Orientation = 0;
    int32_t Weight = 400;
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = gdi::DEFAULT_CHARSET;
    uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    std::array<char16_t, 32> FaceName{};

    QString Face() const;
    void SetFace(const QString &face); // cut to 31 characters, the rest of the field zero
};

// Record bodies. One body shape serves every record that carries the same fields.
struct EmrNone {};      // Header, Eof, SaveDC, BeginPath, EndPath, CloseFigure, FillPath, StrokePath...
struct EmrValue {       // SetMapMode, SetBkMode, SetPolyFillMode, SetStretchBltMode, SetTextAlign,
    uint32_t Value = 0; // SetTextColor, SetBkColor, SetArcDirection, SelectObject, DeleteObject,
};                      // SelectClipPath (mode), RestoreDC (as a signed number)
struct EmrPoint {       // SetWindowExtEx/OrgEx, SetViewportExtEx/OrgEx, MoveToEx, LineTo
    PointL Point;
};
struct EmrPoly { // the poly records; Types only for PolyDraw
    RectL Bounds;
    std::vector<PointL> Points;
    std::vector<uint8_t> Types;
};
struct EmrPolyPoly {
    RectL Bounds;
    std::vector<uint32_t> Counts;
    std::vector<PointL> Points;
};
struct EmrBox { // Rectangle, Ellipse, IntersectClipRect
    RectL Box;
};
struct EmrRoundRect {
    RectL Box;
    PointL Corner;
};
struct EmrArc { // Arc, Chord, Pie, ArcTo
    RectL Box;
    PointL Start;
    PointL End;
};
struct EmrAngleArc {
    PointL Center;
    uint32_t Radius = 0;
    float StartAngle = 0;
    float SweepAngle = 0;
};
struct EmrSetPixel {
    PointL Point;
    uint32_t Color = 0;
};
struct EmrXForm { // SetWorldTransform, ModifyWorldTransform
    XForm Transform;
    uint32_t Mode = 0;
};
struct EmrCreatePen { // CreatePen, ExtCreatePen (brush, caps, joins and custom dashes dropped)
    uint32_t Slot = 0;
    LogPen Pen;
};
struct EmrCreateBrush {
    uint32_t Slot = 0;
    LogBrush Brush;
};
struct EmrCreateFont {
    uint32_t Slot = 0;
    LogFontW Font;
};
struct EmrRegion { // ExtSelectClipRgn, FillRgn; rectangles in device units
    RectL Bounds;
    uint32_t Mode = 5; // RGN_COPY
    uint32_t BrushSlot = 0;
    bool HasData = false;
    std::vector<RectL> Rects;
};
struct EmrText { // ExtTextOutA, ExtTextOutW, SmallTextOut
    RectL Bounds;
    uint32_t GraphicsMode = 1;
    PointL Reference;
    uint32_t Options = 0;
    RectL Rect{0, 0, -1, -1};
    QByteArray Ansi;     // ExtTextOutA, SmallTextOut with ETO_SMALL_CHARS
    std::u16string Wide; // ExtTextOutW, SmallTextOut without it
    std::vector<int32_t> Dx;
};
struct EmrBitmap { // BitBlt, StretchBlt, SetDIBitsToDevice, StretchDIBits, AlphaBlend
    RectL Bounds;
    int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
    uint32_t Rop = gdi::SRCCOPY;
    int32_t xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    uint32_t StartScan = 0, Scans = 0;
    uint32_t Blend = 0x00FF0000; // BLENDFUNCTION: AC_SRC_OVER, constant alpha 255
    QImage Source;               // the DIB; null when the record has none
    int BitCount = 0;            // the DIB's bits per pixel
};

using EmrBody = std::variant<EmrNone, EmrValue, EmrPoint, EmrPoly, EmrPolyPoly, EmrBox, EmrRoundRect, EmrArc,
                             EmrAngleArc, EmrSetPixel, EmrXForm, EmrCreatePen, EmrCreateBrush, EmrCreateFont,
                             EmrRegion, EmrText, EmrBitmap>;

} // namespace platform
