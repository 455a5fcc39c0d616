// The image placement operators of TPdfPage.
#include "pdf/page/PdfPageImage.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/images/PdfImage.h"
#include "platform/Exception.h"

#include <cmath>

namespace pdf {

// Example: a 100 x 50 picture in a 200 x 200 box gives fw 2 and fh 4, so width becomes 400 (box
// 400 x 200); in a 50 x 40 box fw 0.5 and fh 0.8 set height to 25 (box 50 x 25).
void KeepAspectFit(int pixelWidth, int pixelHeight, long double &width, long double &height) {
    // Zero or negative pixel sizes leave the box unchanged and keep the divisions from dividing by
    // zero.
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    const long double fw = width / pixelWidth;
    const long double fh = height / pixelHeight;
    if (fw >= 1 || fh >= 1) {
        if (fw <= fh)
            width = pixelWidth * fh;
        else
            height = pixelHeight * fw;
    } else {
        if (fh <= fw)
            width = pixelWidth * fh;
        else
            height = pixelHeight * fw;
    }
}

void TPdfPage::ShowImage(int index, long double x, long double y, long double width, long double height,
                         long double angle) {
    const std::vector<TPdfImageObject> &table = m_document->ImageTable;
    // Bad indexes throw before any resource or content is written.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        throw platform::Exception("Invalid image index.");
    const TPdfImageObject &entry = table[static_cast<std::size_t>(index)];
    TPdfDictionaryObject *xobjects = EnsureXObjectResources();
    // the same image shown twice keeps one entry
    xobjects->AddValue(entry.Name, std::make_unique<TPdfLink>(entry.Image->ID));
    if (!m_xobjectNames.contains(entry.Name))
        m_xobjectNames.append(entry.Name);
    if (m_document->KeepImageAspectRatio)
        KeepAspectFit(entry.Width, entry.Height, width, height);
    DrawXObjectEx(float(x), float(y), float(width), float(height), angle, entry.Name);
}

void TPdfPage::DrawXObjectEx(float x, float y, float width, float height, long double angle,
                             const QByteArray &name) {
    const float w = XLength(width);
    const float h = XLength(height);
    GStateSave();
    // The cm operators compose so that the unit square of the image is first scaled to w x h, then
    // turned, then moved to the projected x and to y minus the height.
    Concat(1, 0, 0, 1, XProjection(x), YProjection(y) - h);
    // Angles within 0.001 degrees of zero write no rotation.
    if (std::fabs(angle) > 0.001L) {
        const long double a = angle * 0.017453292519943295L;
        const float c = float(std::cos(a));
        const float s = float(std::sin(a));
        Concat(c, s, -s, c, 0, 0);
    }
    Concat(w, 0, 0, h, 0, 0);
    ExecuteXObject(name);
    // The matching Q removes all three matrices again, so later content is not affected.
    GStateRestore();
}

void TPdfPage::ExecuteXObject(const QByteArray &name) {
    SaveToPageStream(NameToText(name) + " Do");
}

} // namespace pdf
