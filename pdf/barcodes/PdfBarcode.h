#pragma once
// TPdfBarcode: turns a text into the bars of one of 23 symbologies and draws them, optionally
// rotated, with the text or the symbology's name, on a barcode canvas.
#include "pdf/barcodes/PdfBarcodeTypes.h"
#include "pdf/objects/PdfTypes.h"
#include "pdf/page/PdfPageFonts.h"
#include "platform/metafile/MetafileCanvas.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>

namespace pdf {

// What the barcode draws on, in canvas units (origin top left, y down). Pens are one unit wide.
class TPdfBarcodeCanvas {
public:
    virtual ~TPdfBarcodeCanvas() = default;
    // Keeps and gives back the surface's font, pen and brush around one barcode.
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // A filled polygon outlined with the pen.
    virtual void Polygon(const std::array<QPoint, 4> &points, TColor pen, TColor brush) = 0;
    // A filled rectangle outlined with the pen; right and bottom are outside it, as on a canvas.
    virtual void Rectangle(int left, int top, int right, int bottom, TColor pen, TColor brush) = 0;
    virtual void SetFont(const platform::CanvasFont &font) = 0;
    // Text whose top-left corner is (x, y), turned counter-clockwise by angle degrees about it.
    virtual void TextOut(int x, int y, const QByteArray &text, TColor color, double angle) = 0;
    virtual int TextWidth(const QByteArray &text) = 0;
    virtual int TextHeight(const QByteArray &text) = 0;
    // The selected font's Height property (negative: minus the em size in canvas units).
    virtual int FontHeight() = 0;
};

class TPdfBarcode {
public:
    TPdfBarcode();

    int Typ() const { return m_typ; }
    void SetTyp(int value);
    const QByteArray &Text() const { return m_text; }
    void SetText(const QByteArray &value);
    int Left() const { return m_left; }
    void SetLeft(int value);
    int Top() const { return m_top; }
    void SetTop(int value);
    int Height() const { return m_height; }
    void SetHeight(int value);
    int Modul() const { return m_modul; }
    void SetModul(int value); // 1..49, other values are ignored
    double Ratio() const { return m_ratio; }
    void SetRatio(double value);
    bool Checksum() const { return m_checksum; }
    void SetChecksum(bool value);
    TPdfCheckSumMethod CheckSumMethod() const { return m_checkSumMethod; }
    void SetCheckSumMethod(TPdfCheckSumMethod value);
    double Angle() const { return m_angle; }
    void SetAngle(double value);
    TPdfBarcodeOption ShowText() const { return m_showText; }
    void SetShowText(TPdfBarcodeOption value);
    platform::CanvasFont ShowTextFont;
    TPdfShowTextPosition ShowTextPosition() const { return m_showTextPosition; }
    void SetShowTextPosition(TPdfShowTextPosition value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    TColor ColorBar() const { return m_colorBar; }
    void SetColorBar(TColor value);
    std::function<void(TPdfBarcode &)> OnChange;

    // The element string: one code per bar or space, left to right ("0".."3" spaces, "5".."8"
    // bars, "A".."D" short bars, of widths w0..w3). Some symbologies rewrite Text.
    QByteArray MakeData();
    // The sum of all element widths.
    int GetWidth();
    void SetWidth(int value);
    QString GetTypText() const;
    int GetCanvasWidth();
    int GetCanvasHeight();
    QByteArray DoCheckSumming(const QByteArray &text) const;
    static QByteArray CheckSumModulo10(const QByteArray &text);
    void Assign(const TPdfBarcode &source);
    // Width and kind of one element code; "TPdfBarcode: internal Error" for an unknown code.
    std::pair<int, TPdfBarLineType> OneBarProps(char code) const;

    void DrawBarcode(TPdfBarcodeCanvas &canvas);

private:
    void doChange();
    void makeModules();
    // Maps a point of the unturned drawing (origin at the bars' top-left, y down) onto the canvas:
    // turned by Angle, with the turned bars right of and below (Left, Top).
    struct Turn {
        long double s = 0, c = 1;
        QPoint origin;
        QPoint operator()(int x, int y) const;
    };
    Turn turnFor(int width) const;
    void doLines(const QByteArray &data, TPdfBarcodeCanvas &canvas);
    void drawText(TPdfBarcodeCanvas &canvas);
    QByteArray code25Interleaved() const;
    QByteArray code25Industrial() const;
    QByteArray code25Matrix() const;
    QByteArray code39(const QByteArray &text) const;
    QByteArray code39Extended();
    QByteArray code128();
    QByteArray code93(const QByteArray &text) const;
    QByteArray code93Extended();
    QByteArray codeMSI() const;
    QByteArray codePostNet() const;
    QByteArray codeCodabar() const;
    QByteArray codeEAN8();
    QByteArray codeEAN13();
    QByteArray codeUPCA();
    QByteArray codeUPCE(bool inverted);
    QByteArray codeSupp5();
    QByteArray codeSupp2();

    int m_typ = bcCodeEAN13;
    QByteArray m_text;
    int m_left = 0;
    int m_top = 0;
    int m_height = 0;
    int m_modul = 1;
    double m_ratio = 2.0;
    bool m_checksum = false;
    TPdfCheckSumMethod m_checkSumMethod = csmModulo10;
    double m_angle = 0;
    TPdfBarcodeOption m_showText = bcoCode;
    TPdfShowTextPosition m_showTextPosition = stpBottomCenter;
    TColor m_color = 0xFFFFFF;
    TColor m_colorBar = 0;
    std::array<std::uint8_t, 4> m_widths{1, 2, 3, 4};
};

// Draws on a page with the page's path and text operators, in page coordinates.
class TPdfPage;
class TPdfPageBarcodeCanvas final : public TPdfBarcodeCanvas {
public:
    explicit TPdfPageBarcodeCanvas(TPdfPage &page) : m_page(page) {}
    void Save() override;
    void Restore() override;
    void Polygon(const std::array<QPoint, 4> &points, TColor pen, TColor brush) override;
    void Rectangle(int left, int top, int right, int bottom, TColor pen, TColor brush) override;
    void SetFont(const platform::CanvasFont &font) override;
    void TextOut(int x, int y, const QByteArray &text, TColor color, double angle) override;
    int TextWidth(const QByteArray &text) override;
    int TextHeight(const QByteArray &text) override;
    int FontHeight() override;

private:
    void colours(TColor pen, TColor brush);
    TPdfPage &m_page;
    bool m_fontChanged = false;
    TPdfFontRequest m_savedFont;
};

} // namespace pdf

namespace pdf {

// Draws on a recording canvas (the page canvas), whose drawing becomes page content when the page
// closes. Units are the canvas's logical units.
class TPdfMetafileBarcodeCanvas final : public TPdfBarcodeCanvas {
public:
    explicit TPdfMetafileBarcodeCanvas(platform::MetafileCanvas &canvas) : m_canvas(canvas) {}
    void Save() override;
    void Restore() override;
    void Polygon(const std::array<QPoint, 4> &points, TColor pen, TColor brush) override;
    void Rectangle(int left, int top, int right, int bottom, TColor pen, TColor brush) override;
    void SetFont(const platform::CanvasFont &font) override;
    void TextOut(int x, int y, const QByteArray &text, TColor color, double angle) override;
    int TextWidth(const QByteArray &text) override;
    int TextHeight(const QByteArray &text) override;
    int FontHeight() override;

private:
    void tools(TColor pen, TColor brush);
    platform::MetafileCanvas &m_canvas;
    platform::CanvasFont m_font;
    platform::CanvasPen m_pen;
    platform::CanvasBrush m_brush;
};

} // namespace pdf
