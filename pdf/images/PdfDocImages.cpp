// The image calls of TPdfDocument: adding pictures from files, bitmaps and TIFF files.
#include "pdf/document/PdfDoc.h"

#include "pdf/images/PdfImage.h"
#include "pdf/images/TiffReader.h"
#include "platform/Exception.h"

#include <QImageReader>
#include <optional>

namespace pdf {
namespace {

// The extension from the file name's last ".", compared as written.
QString Extension(const QString &fileName) {
    // For "a.b/photo.jpg" the last dot (9) comes after the last slash (3), giving ".jpg". For
    // "a.b/photo" the dot lies before the slash, and a name with neither gives -1 for both, so
    // each of these gives an empty string. Case is kept, so ".JPG" matches none of the tests
    // below.
    const qsizetype dot = fileName.lastIndexOf('.');
    const qsizetype slash = fileName.lastIndexOf('/');
    return dot > slash ? fileName.mid(dot) : QString();
}

// A null format lets QImageReader choose the decoder itself. Instead of returning a null picture,
// this throws with the reader's error message.
QImage LoadBitmap(const QString &fileName, const char *format = nullptr) {
    QImageReader reader(fileName, format);
    // Pixels are taken as stored, without turning them by the file's orientation tag.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        throw platform::Exception(
            QString("Cannot read the picture %1: %2").arg(fileName, reader.errorString()));
    return image;
}

bool IsCcitt(TPdfImageCompressionType type) {
    return type == icCCITT31 || type == icCCITT32 || type == icCCITT42;
}

} // namespace

int TPdfDocument::AddImageFromFile(const QString &fileName, TPdfImageCompressionType compression, bool isMask,
                                   int maskNumber) {
    const QString ext = Extension(fileName);
    TPdfGraphic graphic;
    // With icJpeg, a ".bmp" is decoded and re-encoded, while any other name is passed on as a JPEG
    // file whose bytes go into the PDF unchanged. With icFlate, a ".jpg" is read with the JPEG
    // decoder, and every other case uses the format QImageReader detects.
    if (compression == icJpeg)
        graphic = ext == ".bmp" ? TPdfGraphic::FromBitmap(LoadBitmap(fileName, "bmp"))
                                : TPdfGraphic::FromJpegFile(fileName);
    else if (compression == icFlate && ext == ".jpg")
        graphic = TPdfGraphic::FromBitmap(LoadBitmap(fileName, "jpeg"));
    else
        graphic = TPdfGraphic::FromBitmap(LoadBitmap(fileName));
    return MapImage(graphic, compression, isMask, maskNumber);
}

int TPdfDocument::AddImage(const QImage &bitmap, TPdfImageCompressionType compression, bool isMask,
                           int maskNumber) {
    return MapImage(TPdfGraphic::FromBitmap(bitmap), compression, isMask, maskNumber);
}

int TPdfDocument::AddImageFromTIFF(const QImage &bitmap, TPdfImageCompressionType compression) {
    // A mask number of -1 means the image gets no /Mask.
    return AddImage(bitmap, compression, false, -1);
}

int TPdfDocument::MapImage(const TPdfGraphic &graphic, TPdfImageCompressionType compression, bool isMask,
                           int maskNumber) {
    // The mask stays empty when maskNumber is negative or when no table entry carries that number;
    // in both cases the image is added without /Mask.
    std::optional<TPdfObjectNumber> mask;
    if (maskNumber >= 0) {
        // A number above the counter cannot belong to any image added so far.
        if (maskNumber > ImageCounter)
            throw platform::Exception("Incorrect mask index.");
        for (const TPdfImageObject &entry : ImageTable)
            if (entry.ImageNumber == maskNumber) {
                // /Mask may only name an image mask
                if (!entry.Image->IsImageMask())
                    throw platform::Exception("Incorrect mask index.");
                mask = entry.Image->ID;
                break;
            }
    }
    // A graphic with neither a JPEG path nor pixels has nothing to encode.
    if (!graphic.IsJpegFile() && graphic.Bitmap.isNull())
        throw platform::Exception("Unsupported image format.");

    // Im0, Im1, ...: the first free name from the counter on. The counter stays on the name taken,
    // so the next call finds it taken and moves on.
    auto taken = [this](const QByteArray &name) {
        // With a current page, a non-negative CompareResName from that page counts the name as
        // taken. With no page, the names already in ImageTable decide, ignoring case.
        if (CurrentPage())
            return CurrentPage()->CompareResName(0, name) >= 0;
        for (const TPdfImageObject &entry : ImageTable)
            if (entry.Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Example: with the counter at 2 and Im2 in use, Im3 is tried next, and the counter stays at 3
    // if Im3 is free.
    QByteArray name = "Im" + QByteArray::number(ImageCounter);
    while (taken(name))
        name = "Im" + QByteArray::number(++ImageCounter);

    auto image = std::make_unique<TPdfImage>(graphic, KindForCompression(compression), isMask,
                                             mask ? &*mask : nullptr, name, JpegQuality, *this);
    TPdfImage *added = AddIndirect(std::move(image));
    // ImageNumber records the counter behind the name, which is what a later maskNumber is matched
    // against; the value returned is instead the entry's position in ImageTable.
    ImageTable.push_back({ImageCounter, name, added, added->Width(), added->Height()});
    return static_cast<int>(ImageTable.size()) - 1;
}

void TPdfDocument::AddTiffFromFile(const QString &fileName, TPdfImageCompressionType compression,
                                   TTIFFPaintType paintType) {
    bool first = true;
    // The first TIFF page goes onto the current page, and each later one gets a new page first.
    ReadTiffPages(fileName, [&](const QImage &picture) {
        if (!first)
            AddPage();
        first = false;
        TPdfPage *page = CurrentPage();
        if (!page)
            throw platform::Exception("Invalid page number.");
        if (paintType == tptResizePage) {
            page->SetPageWidth(float(picture.width()));
            page->SetPageHeight(float(picture.height()));
        }
        // The CCITT kinds need one bit per pixel, so the picture is cut to black and white by
        // threshold. Other kinds get 24-bit RGB, which drops any alpha.
        const QImage bitmap = IsCcitt(compression)
                                  ? picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                                  : picture.convertToFormat(QImage::Format_RGB888);
        const int index = AddImageFromTIFF(bitmap, compression);
        // The picture covers the whole page. With tptResizePage the page was just set to the
        // picture's pixel size; otherwise the picture is stretched to the page's existing size.
        page->ShowImage(index, 0, 0, page->GetPageWidth(), page->GetPageHeight(), 0);
    });
}

} // namespace pdf
