// TPdfPage's annotation and link calls.
#include "pdf/page/PdfPage.h"

#include "pdf/annotations/PdfAnnotation.h"
#include "pdf/document/PdfDoc.h"

#include <functional>

namespace pdf {

namespace {

// TRect's integer sides go into Rect in the order left, top, right, bottom that TPdfAnnotation
// reads.
std::array<long double, 4> boxOf(TRect r) {
    return {static_cast<long double>(r.Left), static_cast<long double>(r.Top),
            static_cast<long double>(r.Right), static_cast<long double>(r.Bottom)};
}

// Every Add...Annotation call goes through here. The shared fields are set first, fill sets those
// of the subtype, and AddAnnotationObject writes the result. The builder lives only for this call.
void addAnnotation(TPdfPage &page, TPdfAnnotationSubType subType, const QByteArray &contents,
                   std::array<long double, 4> box, TColor color,
                   const std::function<void(TPdfAnnotation &)> &fill = {}) {
    TPdfAnnotation a(page);
    a.SubType = subType;
    a.Contents = contents;
    a.Rect = box;
    a.SetColor(color);
    if (fill)
        fill(a);
    a.AddAnnotationObject();
}

} // namespace

TPdfArrayObject *TPdfPage::AnnotationArray() {
    TPdfDictionaryObject *page = PageDictionary();
    // Resolve follows a reference, so an existing indirect /Annots array is appended to in place
    // rather than copied.
    TPdfObject *value = m_document->Resolve(page->ValueByKey("Annots"));
    if (value && value->ObjectType() == otArray)
        return static_cast<TPdfArrayObject *>(value);
    // Missing, or not an array (a damaged loaded page): a fresh array takes its place.
    auto annots = std::make_unique<TPdfArrayObject>(page);
    TPdfArrayObject *result = annots.get();
    page->ReplaceValue("Annots", annots.release());
    return result;
}

void TPdfPage::AddTextAnnotation(const QByteArray &contents, TRect rect, bool open,
                                 TPdfTextAnnotationType type, TColor color) {
    addAnnotation(*this, asTextNotes, contents, boxOf(rect), color, [&](TPdfAnnotation &a) {
        a.Open = open;
        // An unknown type becomes "Note" through TextAnnotationName.
        a.IconName = TextAnnotationName(type);
    });
}

void TPdfPage::AddFreeTextAnnotation(const QByteArray &contents, TRect rect, TPdfFreeTextAnnotationJust just,
                                     TColor color) {
    // The enum order left, center, right gives /Q 0, 1 and 2.
    addAnnotation(*this, asFreeText, contents, boxOf(rect), color,
                  [&](TPdfAnnotation &a) { a.Justification = static_cast<int>(just); });
}

void TPdfPage::AddLineAnnotation(const QByteArray &contents, TPdfCurrPoint begin, TPdfCurrPoint end,
                                 TColor color) {
    // A line carries its two end points in Rect as x1, y1, x2, y2 instead of a box.
    addAnnotation(*this, asLine, contents, {begin.X, begin.Y, end.X, end.Y}, color);
}

void TPdfPage::AddCircleSquareAnnotation(const QByteArray &contents, TRect rect, TPdfCSAnnotationType type,
                                         TColor color) {
    // Any type other than csCircle gives a square.
    addAnnotation(*this, type == csCircle ? asCircle : asSquare, contents, boxOf(rect), color);
}

void TPdfPage::AddStampAnnotation(const QByteArray &contents, TRect rect, TPdfStampAnnotationType type,
                                  TColor color) {
    addAnnotation(*this, asStamp, contents, boxOf(rect), color,
                  [&](TPdfAnnotation &a) { a.StampName = StampAnnotationName(type); });
}

void TPdfPage::AddFileAttachmentAnnotation(const QByteArray &contents, const QString &filePath, TRect rect,
                                           TColor color) {
    // The file is read only inside AddAnnotationObject. A path that cannot be read throws there,
    // before the annotation is created.
    addAnnotation(*this, asFileAttachment, contents, boxOf(rect), color,
                  [&](TPdfAnnotation &a) { a.FilePath = filePath; });
}

void TPdfPage::AddSoundAnnotation(const QByteArray &contents, const QString &filePath, TRect rect,
                                  TColor color) {
    addAnnotation(*this, asSound, contents, boxOf(rect), color,
                  [&](TPdfAnnotation &a) { a.FilePath = filePath; });
}

void TPdfPage::AddMovieAnnotation(const QByteArray &contents, const QString &filePath, TRect rect,
                                  TColor color) {
    // A movie's file is never opened; only its path is written.
    addAnnotation(*this, asMovie, contents, boxOf(rect), color,
                  [&](TPdfAnnotation &a) { a.FilePath = filePath; });
}

// Unlike the annotation calls, this one applies no projection: the four values are written as
// given. The link's /A refers to a separate indirect URI action.
void TPdfPage::SetURIObject(const QByteArray &uri, long double x1, long double y1, long double x2,
                            long double y2) {
    TPdfArrayObject *annots = AnnotationArray();
    TPdfDictionaryObject *action = m_document->CreateIndirectDictionary();
    action->AddNameValue("S", "URI");
    // A string object: the serializer escapes whatever the URI holds.
    action->AddStringValue("URI", uri);
    TPdfDictionaryObject *link = m_document->CreateIndirectDictionary();
    link->AddNameValue("Type", "Annot");
    link->AddNameValue("Subtype", "Link");
    link->AddValue("Border", std::make_unique<TPdfArrayObject>(link));
    auto rect = std::make_unique<TPdfArrayObject>(link);
    // The long double corners are narrowed to float when they are written.
    for (long double v : {x1, y1, x2, y2})
        rect->AddNumericValue(static_cast<float>(v));
    link->AddValue("Rect", std::move(rect));
    link->AddValue("A", action);
    annots->AddObject(link);
}

void TPdfPage::PrintHyperlink(float x, float y, const QByteArray &text, const QByteArray &uri) {
    const TColor fill = FillColor();
    const TColor stroke = StrokeColor();
    // The text is drawn in HyperlinkColor. The fill and stroke colours saved above are put back
    // afterwards, so the caller's colours are unchanged.
    SetRGBColor(HyperlinkColor);
    OutText(x, y, 0, text);
    const long double w = TextWidth(text);
    const long double h = TextHeight(text);
    // The box runs from (x, y) to (x + w, y + h) in page coordinates and is projected here. For
    // example, x 100 with a text width of 40 gives a right edge of XProjection(140).
    SetURIObject(uri, XProjection(x), YProjection(y), XProjection(static_cast<float>(x + w)),
                 YProjection(static_cast<float>(y + h)));
    SetRGBFillColor(fill);
    SetRGBStrokeColor(stroke);
}

} // namespace pdf
