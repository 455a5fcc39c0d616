/*
 * Builds one image XObject. The constructor encodes the graphic into a spool sink tied to the
 * document's object table, gives the sink's source to the stream, and then writes the dictionary.
 * SetupImageDictionary reads only the description returned by the encoder, plus the mask reference
 * and resource name passed in, so encoding must finish before the dictionary is built.
 */
#include "pdf/images/PdfImage.h"

#include "pdf/images/ImageEncoder.h"
#include "pdf/objects/PdfStreamStore.h"
#include "platform/Exception.h"

#include <QImageReader>

namespace pdf {
namespace {

// This is used whenever a JPEG file has to become pixels: for any kind other than Jpeg, or for an
// image mask.
QImage DecodeJpegFile(const QString &path) {
    QImageReader reader(path, "jpeg");
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        throw platform::Exception(
            QString("Cannot read the JPEG file %1: %2").arg(path, reader.errorString()));
    return image;
}

} // namespace

TPdfImage::TPdfImage(const TPdfGraphic &graphic, TPdfImageKind kind, bool imageMask,
                     const TPdfObjectNumber *mask, const QByteArray &name, int jpegQuality,
                     TPdfObjectTable &table)
    : TPdfStreamObject(nullptr) {
    TPdfSpoolSink sink(table);
    // Only a JPEG file asked for as a plain Jpeg image skips decoding. A JPEG file wanted as
    // Flate, as CCITT or as a mask is decoded first and then encoded like a bitmap.
    if (graphic.IsJpegFile() && kind == TPdfImageKind::Jpeg && !imageMask)
        m_description = EncodeJpegFile(graphic.JpegFile, sink); // the file's bytes, never re-encoded
    else
        m_description = EncodeBitmap(graphic.IsJpegFile() ? DecodeJpegFile(graphic.JpegFile) : graphic.Bitmap,
                                     kind, imageMask, jpegQuality, sink);
    SetSource(sink.TakeSource());
    SetupImageDictionary(mask, name);
}

std::unique_ptr<TPdfArrayObject> TPdfImage::CreateIndexedColorArray(TPdfObject *parent,
                                                                    const QByteArray &lookupHex) {
    // An empty lookup cannot describe an indexed palette.
    if (lookupHex.isEmpty())
        throw platform::Exception("Palette error");
    auto array = std::make_unique<TPdfArrayObject>(parent);
    array->AddNameValue("Indexed");
    array->AddNameValue("DeviceRGB");
    // The highest index is written as 255, whatever the lookup holds.
    array->AddIntegerValue(255);
    array->AddObject(std::make_unique<TPdfStringObject>(array.get(), lookupHex, true));
    return array;
}

void TPdfImage::SetupImageDictionary(const TPdfObjectNumber *mask, const QByteArray &name) {
    const TPdfImageDescription &d = m_description;
    TPdfDictionaryObject *dict = Dictionary();
    dict->AddNameValue("Type", "XObject");
    dict->AddNameValue("Subtype", "Image");
    auto filter = [dict, &d] {
        auto array = std::make_unique<TPdfArrayObject>(dict);
        array->AddNameValue(d.FilterName());
        dict->AddValue("Filter", std::move(array));
    };
    // Jpeg writes ColorSpace before Filter and Flate writes it after. An /Indexed Flate image gets
    // the full Indexed array, and an image mask of the other kinds gets no ColorSpace at all.
    switch (d.kind) {
    case TPdfImageKind::Jpeg:
        dict->AddNameValue("ColorSpace", d.colorSpace);
        filter();
        break;
    case TPdfImageKind::Flate:
        filter();
        if (d.colorSpace == "Indexed")
            dict->AddValue("ColorSpace", CreateIndexedColorArray(dict, d.indexedLookup));
        else
            dict->AddNameValue("ColorSpace", d.colorSpace);
        break;
    default:
        if (!d.imageMask)
            dict->AddNameValue("ColorSpace", d.colorSpace);
        filter();
        break;
    }
    dict->AddIntegerValue("Width", d.width);
    dict->AddIntegerValue("Height", d.height);
    dict->AddIntegerValue("BitsPerComponent", d.bitsPerComponent);
    // /DecodeParms is a one-element array to match the one-element /Filter array. /K tells the
    // decoder which coding the rows use, and /Columns and /Rows give the picture size.
    if (d.IsCcitt()) {
        auto parms = std::make_unique<TPdfArrayObject>(dict);
        auto entry = std::make_unique<TPdfDictionaryObject>(parms.get());
        entry->AddIntegerValue("K", d.ccittK);
        entry->AddIntegerValue("Columns", d.width);
        entry->AddIntegerValue("Rows", d.height);
        parms->AddObject(std::move(entry));
        dict->AddValue("DecodeParms", std::move(parms));
    }
    // Four 1 0 pairs map each of C, M, Y and K from 0..1 to 1..0, reversing the inverted values.
    if (d.invertedCmyk) {
        auto decode = std::make_unique<TPdfArrayObject>(dict);
        for (int i = 0; i < 4; ++i) {
            decode->AddIntegerValue(1);
            decode->AddIntegerValue(0);
        }
        dict->AddValue("Decode", std::move(decode));
    }
    if (d.imageMask)
        dict->AddBooleanValue("ImageMask", true);
    // /Mask refers to the mask image's object by reference.
    if (mask)
        dict->AddValue("Mask", std::make_unique<TPdfLink>(*mask));
    dict->AddNameValue("Name", name);
}

} // namespace pdf
