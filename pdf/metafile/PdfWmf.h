#pragma once
// Plays a recorded drawing (platform::Metafile) record by record into the content of one page as
// PDF operators. A model of the GDI device context (mapping, world transform, selected objects,
// text state) shadows the drawing state; the page keeps what its content has in effect (given back
// by every "Q"), so that the converter writes an operator only when the state in effect differs.
#include "platform/metafile/Metafile.h"

#include <QString>

#include <vector>

namespace pdf {

class TPdfPage;

// The reference context: the drawing state a GDI device context would keep for the records.
struct TWmfDcState {
    int MapMode = platform::gdi::MM_TEXT;
    int BkMode = platform::gdi::OPAQUE;
    uint32_t BkColor = 0xFFFFFF;
    uint32_t TextColor = 0;
    int PolyFillMode = platform::gdi::ALTERNATE;
    int StretchBltMode = 1;
    uint32_t TextAlign = 0;
    platform::PointL WindowOrg, ViewportOrg;
    platform::PointL WindowExt{1, 1}, ViewportExt{1, 1};
    platform::XForm World;
    platform::LogPen Pen;     // BLACK_PEN
    platform::LogBrush Brush; // WHITE_BRUSH
    platform::LogFontW Font;
    TWmfDcState();
};

class TPdfWmf {
public:
    explicit TPdfWmf(TPdfPage &page);
    TPdfWmf(const TPdfWmf &) = delete;
    TPdfWmf &operator=(const TPdfWmf &) = delete;

    void Analyse(const platform::Metafile &metafile);
    void ExecuteRecord(const platform::MetafileRecord &record);

    float ProjectX(float x) const;
    float ProjectY(float y) const;
    float ScaleX(float x, bool project) const;
    float ScaleY(float y, bool project) const;
    float ZoomX() const;
    float ZoomY() const;

    float DeviceScaleX() const { return m_devX; }
    float DeviceScaleY() const { return m_devY; }
    const TWmfDcState &ReferenceContext() const { return m_dc; }
    bool HollowBrush() const { return m_hollowBrush; }
    bool ClipActive() const { return m_clipActive; }
    float WorldScaleX() const { return m_worldScaleX; }
    float WorldScaleY() const { return m_worldScaleY; }

private:
    struct GdiObject {
        enum Kind { None, PenKind, BrushKind, FontKind } Type = None;
        platform::LogPen Pen;
        platform::LogBrush Brush;
        platform::LogFontW Font;
    };

    // State records (records, state and geometry).
    void setMapMode(const platform::MetafileRecord &r);
    void setWorldTransform(const platform::XForm &t);
    void modifyWorldTransform(const platform::EmrXForm &r);
    void worldFromTransform(const platform::XForm &t);
    void setTextAlign(uint32_t align);
    void setPathContinue(bool on);
    void setTextContinue(bool on);

    // Objects, colours, clipping and saved states.
    void createPen(const platform::EmrCreatePen &r, bool ext);
    void createBrush(const platform::EmrCreateBrush &r);
    void createFont(const platform::EmrCreateFont &r);
    void deleteObject(uint32_t slot);
    void selectObject(uint32_t handle);
    void applyPen(const platform::LogPen &pen);
    void applyBrush(const platform::LogBrush &brush);
    void applyFont(const platform::LogFontW &font);
    void writeDash(uint32_t style);
    void setPenColor();
    void setBrushColor(bool onlyIfChanged);
    void setFontColor();
    void mfSetBKColor();
    void closeClip();
    void usePenAndBrush();
    void intersectClipRect(const platform::EmrBox &r);
    void extSelectClipRgn(const platform::EmrRegion &r);
    void selectClipPath();
    void saveDC();
    void restoreDC(int n);

    // Figures and paths.
    void strokeOrPath();
    void fsOrPath();
    void closedShapePaint();
    void moveToMapped(const platform::PointL &p);
    void lineToMapped(const platform::PointL &p);
    void lineToRecord(const platform::EmrPoint &r);
    void polyline(const platform::EmrPoly &r);
    void polylineTo(const platform::EmrPoly &r);
    void polyPolyline(const platform::EmrPolyPoly &r);
    void polygon(const platform::EmrPoly &r);
    void polyPolygon(const platform::EmrPolyPoly &r);
    void polyBezier(const platform::EmrPoly &r);
    void polyBezierTo(const platform::EmrPoly &r);
    void polyDraw(const platform::EmrPoly &r);
    void rectangle(const platform::EmrBox &r);
    void ellipse(const platform::EmrBox &r);
    void roundRect(const platform::EmrRoundRect &r);
    std::pair<float, float> drawArcInOrder(const platform::EmrArc &r);
    void arc(const platform::EmrArc &r);
    void chord(const platform::EmrArc &r);
    void pie(const platform::EmrArc &r);
    void arcTo(const platform::EmrArc &r);
    void angleArc(const platform::EmrAngleArc &r);
    void setPixel(const platform::EmrSetPixel &r);
    void fillRgn(const platform::EmrRegion &r);
    void pathRecord(platform::Emr type);

    // Text and bitmaps.
    void activateCurrentFont();
    void selectCurrentFont();
    void extTextOut(const platform::EmrText &r, bool wide);
    void smallTextOut(const platform::EmrText &r);
    void textWithMarks(float x, float y, long double angle, const std::u16string &text);
    void reopenClipAfterText();
    void bitBlt(const platform::EmrBitmap &r);
    void stretchBlt(const platform::EmrBitmap &r);
    void stretchDIBits(const platform::EmrBitmap &r);
    void setDIBitsToDevice(const platform::EmrBitmap &r);
    void alphaBlend(const platform::EmrBitmap &r);
    void fillDestination(const platform::EmrBitmap &r);
    void showBitmap(const QImage &image, bool oneBit, float x, float y, float w, float h);
    void boundsBox(const platform::RectL &b, float &x, float &y, float &w, float &h) const;
    // Font measures in reference units: ascent and full height of the current font.
    std::pair<double, double> fontAscentHeight() const;

    TPdfPage &m_page;
    float m_devX = 0.75f;
    float m_devY = 0.75f;

    TWmfDcState m_dc;
    std::vector<TWmfDcState> m_dcStack;
    std::vector<GdiObject> m_objects;

    bool m_arcCounterClockwise = true;
    bool m_fontChanged = true;
    platform::PointL m_current;
    bool m_hollowBrush = false;
    bool m_clipRectSaved = false;
    bool m_textRun = false;
    bool m_alternateFill = true;
    bool m_bkOpaque = true;
    uint32_t m_bkColor = 0xFFFFFF;
    uint32_t m_textColor = 0;
    int m_horizJust = 0; // 0 left, 1 centre, 2 right
    int m_vertJust = 0;  // 0 top, 1 baseline, 2 bottom
    bool m_updateCP = false;
    bool m_clipActive = false;
    uint32_t m_penStyle = platform::gdi::PS_SOLID;
    double m_penWidth = 0;
    uint32_t m_penColor = 0;
    uint32_t m_brushColor = 0;
    platform::LogFontW m_font;
    float m_textScaling = 100; // Tz of the current font
    float m_savedClip[4] = {0, 0, 0, 0};
    float m_worldOffsetX = 0, m_worldOffsetY = 0;
    float m_worldScaleX = 1, m_worldScaleY = 1;
    bool m_pathBracket = false;
};

// Converts a caller's drawing on the page. ShowMetafileEx brackets it with "q" / "Q" and converts
// at page resolution 72.
void ShowMetafile(TPdfPage &page, const platform::Metafile &metafile);
void ShowMetafileEx(TPdfPage &page, const platform::Metafile &metafile);

// The default ConvertCanvas hook of new documents.
void ConvertPageCanvas(TPdfPage &page, const platform::Metafile &metafile);

} // namespace pdf
