#pragma once
// The page being drawn: its size and orientation, the conversion of the caller's top-left,
// y-down coordinates into PDF user space, one content line per operator, and the page canvas.
#include "pdf/annotations/PdfAnnotationTypes.h"
#include "pdf/barcodes/PdfBarcodeTypes.h"
#include "pdf/objects/PdfObjects.h"
#include "pdf/page/PdfPageFonts.h"
#include "pdf/page/PdfPageState.h"
#include "pdf/page/PdfPageTypes.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileCanvas.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <vector>

namespace pdf {

class TPdfDocument;
class TPdfPageText; // pdf/page/PdfPageText.h

class TPdfPage {
public:
    // Called by the document; the page then reads its dictionary with ConvertPageObject.
    explicit TPdfPage(TPdfDocument *document);
    ~TPdfPage();
    TPdfPage(const TPdfPage &) = delete;
    TPdfPage &operator=(const TPdfPage &) = delete;

    TPdfDocument *Document() const { return m_document; }
    TPdfDictionaryObject *PageDictionary() const { return m_pageDictionary; }
    TPdfStreamObject *ContentsStream() const { return m_contents; }

    // Page life, driven by the document.
    void ConvertPageObject(TPdfDictionaryObject *pageDictionary); // "Invalid page resources."
    void CloseCanvas();
    void ClosePage(); // canvas, fonts kept, content stream written; once
    // The lines written so far only set the state a page starts with: when nothing follows them,
    // ClosePage leaves stored content as it is, neither decoded nor written anew.
    void MarkNothingDrawn() { m_nothingDrawnLines = m_lines.size(); }
    void StoreFonts(); // the page's fonts become PDF objects (run once, when the page is done)

    // Content lines: every operator appends one; ClosePage joins them with CR LF.
    void SaveToPageStream(const QByteArray &line);
    const QList<QByteArray> &ContentLines() const { return m_lines; }

    // Coordinates: positions get the MediaBox origin, lengths only the scale.
    float XProjection(float x) const;
    float YProjection(float y) const;
    float XLength(float w) const;

    // Size and orientation.
    void SetPageSize(TPdfPageSize size);
    TPdfPageSize PageSize() const { return m_pageSize; }
    void SetOrientation(TPdfPageOrientation orientation);
    TPdfPageOrientation Orientation() const { return m_orientation; }
    void SetPageWidth(float width);
    void SetPageHeight(float height);
    float GetPageWidth() const { return m_pageWidth; }
    float GetPageHeight() const { return m_pageHeight; }
    void SetResolution(int resolution);
    int Resolution() const { return m_resolution; }
    float PageScale() const { return m_pageScale; }
    float MediaLeft() const { return m_mediaLeft; }
    float MediaBottom() const { return m_mediaBottom; }
    float MediaRight() const { return m_mediaRight; }
    float MediaTop() const { return m_mediaTop; }

    // The page canvas (null after CloseCanvas) and the metafile it records into.
    platform::MetafileCanvas *GetCanvas() const { return m_canvas.get(); }
    platform::Metafile *GetMetafile() const { return m_metafile.get(); }

    // Path construction and painting.
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CurveToC(float x1, float y1, float x2, float y2, float x3, float y3);
    void CurveToV(float x2, float y2, float x3, float y3);
    void CurveToY(float x1, float y1, float x3, float y3);
    void RMoveTo(float x, float y);
    void Rectangle(float x, float y, float w, float h);
    void MFRectangle(float x1, float y1, float x2, float y2);
    void NewPath();
    void ClosePath();
    void Stroke();
    void ClosePathStroke();
    void Fill();
    void EoFill();
    void FillAndStroke();
    void EoFillAndStroke();
    void ClosePathFillAndStroke();
    void ClosePathEoFillAndStroke();
    void Clip();
    void EoClip();

    // Graphics state. "q" saves the state the page has written (State()), "Q" gives it back.
    void GStateSave();
    bool GStateRestore();
    int GStateDepth() const { return m_gstateDepth; }
    const TPdfPageState &State() const { return m_state; }
    TPdfPageState &State() { return m_state; }
    void Concat(float a, float b, float c, float d, float e, float f);
    void SetLineWidth(float w);
    void SetLineCap(TLineCapStyle style);
    void SetLineJoin(TLineJoinStyle style);
    void SetMiterLimit(std::uint8_t limit);
    void SetFlat(std::uint8_t flatness);
    void SetDash(const std::vector<std::uint8_t> &lengths, std::uint8_t phase);
    void NoDash();
    void SetRGBStrokeColor(TColor color);
    void SetRGBFillColor(TColor color);
    void SetRGBColor(TColor color);
    void SetGrayStrokeColor(long double level);
    void SetGrayFillColor(long double level);
    void SetGrayColor(long double level);
    TColor FillColor() const { return m_state.FillColor; }
    TColor StrokeColor() const { return m_state.StrokeColor; }
    float LineWidth() const { return m_state.LineWidth; }
    TColor HyperlinkColor = 0xFF0000;

    // Composite figures.
    void RectangleRotate(float x, float y, float w, float h, long double angle);
    void Ellipse(float x, float y, float w, float h);
    void FMEllipse(float x1, float y1, float x2, float y2);
    void Circle(float x, float y, float r);
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    // Returns the arc's start point.
    std::pair<float, float> DrawArc(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                    float y4);
    void DrawPie(long double x1, long double y1, long double x2, long double y2, long double x3,
                 long double y3, long double x4, long double y4);
    static void RotateCoordinate(long double x, long double y, long double angle, long double &rx,
                                 long double &ry);

    // Text rendering mode ("Tr"); the other text operators belong to the fonts area.
    void SetTextRenderingMode(TPDFTextRenderingMode mode);

    // Fonts: the page's font state (fonts area) and the last requested font.
    void SetFont(const QString &name, TFontStyles styles, float size, int charset, bool vertical);
    const TPdfFontRequest &FontRequest() const { return m_fontRequest; }
    TPdfPageFonts *PageFonts() const { return m_fonts.get(); }
    // Installs the font state; it receives the last requested font at once, if any.
    void SetPageFonts(std::unique_ptr<TPdfPageFonts> fonts);

    // Text state and text output (pdf/page/PdfPageText.cpp). Text() is the page's font and text
    // state, made on first use when none is installed.
    TPdfPageText &Text();
    void BeginText();
    void EndText();
    void SetFontAndSize(const QByteArray &name, float size);
    void SetCharacterSpacing(float value);
    void SetWordSpacing(float value);
    void SetLeading(float value);
    void SetHorizontalScaling(float value);
    void MoveTextPoint(float x, float y);
    void SetTextRise(std::int16_t rise);
    void MoveToNextLine();
    void SetTextMatrix(float a, float b, float c, float d, float e, float f);
    void ShowText(const QByteArray &text, bool hex);
    void ShowUnicodeText(const QByteArray &glyphs);
    // 8-bit text (system code page) in a simple font; the two are one operation.
    void OutText(float x, float y, long double angle, const QByteArray &text);
    void PrintText(float x, float y, long double angle, const QByteArray &text);
    // Unicode text; Y is the top of the text line.
    void UnicodeTextOutStr(float x, float y, long double angle, const QString &text);
    void UnicodeTextOut(float x, float y, long double angle, const char16_t *text, int length);
    // Width of 8-bit text (system code page) in the current font, in text space units.
    long double TextWidth(const QByteArray &text);
    long double TextHeight(const QByteArray &text);
    long double QORVIXUnicodeTextWIDTH(const char16_t *text, int length);

    // Resources.
    TPdfDictionaryObject *XObjectResources() const { return m_xobjects; }
    // Makes the XObject resource dictionary when missing (added to Resources) and returns it.
    TPdfDictionaryObject *EnsureXObjectResources();
    QList<QByteArray> &XObjectNames() { return m_xobjectNames; }
    TPdfDictionaryObject *FontResources() const { return m_fontResources; }
    TPdfDictionaryObject *Resources() const { return m_resources; }
    // kind != 0: among the document's font resource names; kind 0: the document's image names,
    // then this page's XObject names. ASCII letters compare without case. Index or -1.
    int CompareResName(int kind, const QByteArray &name) const;

    // Images (pdf/page/PdfPageImage.cpp): draws the document's image `index` into the box whose
    // top-left corner is (x, y), turned by angle degrees counter-clockwise about its lower-left.
    void ShowImage(int index, long double x, long double y, long double width, long double height,
                   long double angle);
    void DrawXObjectEx(float x, float y, float width, float height, long double angle,
                       const QByteArray &name);
    void ExecuteXObject(const QByteArray &name);

    // Annotations and links (pdf/annotations). Texts are 8-bit (system code page); rectangles and
    // points are page coordinates. Each call adds one annotation to the page's /Annots.
    void AddTextAnnotation(const QByteArray &contents, TRect rect, bool open, TPdfTextAnnotationType type,
                           TColor color);
    void AddFreeTextAnnotation(const QByteArray &contents, TRect rect, TPdfFreeTextAnnotationJust just,
                               TColor color);
    void AddLineAnnotation(const QByteArray &contents, TPdfCurrPoint begin, TPdfCurrPoint end, TColor color);
    void AddCircleSquareAnnotation(const QByteArray &contents, TRect rect, TPdfCSAnnotationType type,
                                   TColor color);
    void AddStampAnnotation(const QByteArray &contents, TRect rect, TPdfStampAnnotationType type,
                            TColor color);
    void AddFileAttachmentAnnotation(const QByteArray &contents, const QString &filePath, TRect rect,
                                     TColor color);
    void AddSoundAnnotation(const QByteArray &contents, const QString &filePath, TRect rect, TColor color);
    void AddMovieAnnotation(const QByteArray &contents, const QString &filePath, TRect rect, TColor color);
    void SetRGBHyperlinkColor(TColor color) { HyperlinkColor = color; }
    void PrintHyperlink(float x, float y, const QByteArray &text, const QByteArray &uri);
    // A link to `uri` over the box x1 y1 x2 y2, given in PDF coordinates.
    void SetURIObject(const QByteArray &uri, long double x1, long double y1, long double x2, long double y2);
    // The page dictionary's /Annots array (resolved), made when missing.
    TPdfArrayObject *AnnotationArray();

    // A barcode drawn on the page canvas (pdf/barcodes), so positions, height and module width are
    // canvas units; the bars turn by angle degrees and their box stays right of and below (left, top).
    void DrawBarcode(TPdfBarcodeType type, int left, int top, int height, int modul, float angle,
                     const QByteArray &text, bool checksum, TColor barColor, TColor spaceColor);

private:
    void recomputeFormat();
    void setMediaRight(float width);
    void setMediaTop(float height);
    void updateMetafileSize();
    void line(const QByteArray &numbers, const char *op);
    static QByteArray num(double v);

    TPdfDocument *m_document;
    TPdfDictionaryObject *m_pageDictionary = nullptr;
    TPdfStreamObject *m_contents = nullptr;
    TPdfArrayObject *m_mediaBox = nullptr;
    TPdfDictionaryObject *m_resources = nullptr;
    TPdfDictionaryObject *m_xobjects = nullptr;
    TPdfDictionaryObject *m_fontResources = nullptr;
    QList<QByteArray> m_xobjectNames;
    QList<QByteArray> m_lines;

    float m_mediaLeft = 0, m_mediaBottom = 0, m_mediaRight = 595, m_mediaTop = 842;
    float m_pageWidth = 595, m_pageHeight = 842;
    float m_formatWidth = 595, m_formatHeight = 842;
    TPdfPageSize m_pageSize = psUserDefined;
    TPdfPageOrientation m_orientation = vpoPortrait;
    int m_resolution = 72;
    float m_pageScale = 1.0f;
    bool m_sizeUpdate = false;
    int m_gstateDepth = 0;
    TPdfPageState m_state;
    std::vector<TPdfPageState> m_savedStates;
    bool m_closed = false;
    qsizetype m_nothingDrawnLines = -1;

    std::unique_ptr<platform::Metafile> m_metafile;
    std::unique_ptr<platform::MetafileCanvas> m_canvas;
    TPdfFontRequest m_fontRequest;
    bool m_fontRequested = false;
    std::unique_ptr<TPdfPageFonts> m_fonts;
};

} // namespace pdf
