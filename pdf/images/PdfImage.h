#pragma once
// TPdfImage: an image XObject whose data (JPEG bytes, deflated pixels or fax code) is made when
// the image is added and kept by the document's stream store until the file is written.
#include "pdf/images/PdfImageTypes.h"
#include "pdf/objects/PdfObjects.h"

#include <QImage>
#include <QString>
#include <memory>

namespace pdf {

class TPdfObjectTable;

// What an image is made from: a bitmap, or a JPEG file whose bytes are passed through.
struct TPdfGraphic {
    QImage Bitmap;
    QString JpegFile;

    static TPdfGraphic FromBitmap(QImage bitmap) { return {std::move(bitmap), {}}; }
    static TPdfGraphic FromJpegFile(QString path) { return {{}, std::move(path)}; }
    bool IsJpegFile() const { return !JpegFile.isEmpty(); }
};

class TPdfImage : public TPdfStreamObject {
public:
    // Encodes the graphic as the kind asked (an image mask is always T.6), stores the data with
    // the table's stream store (pdf/objects/PdfStreamStore.h) and sets up the dictionary. Throws,
    // leaving nothing behind, when the graphic cannot be stored that way.
    TPdfImage(const TPdfGraphic &graphic, TPdfImageKind kind, bool imageMask, const TPdfObjectNumber *mask,
              const QByteArray &name, int jpegQuality, TPdfObjectTable &table);

    bool IsImageMask() const { return m_description.imageMask; }
    int Width() const { return m_description.width; }
    int Height() const { return m_description.height; }
    const TPdfImageDescription &Description() const { return m_description; }

    // The image dictionary's entries, in their order.
    void SetupImageDictionary(const TPdfObjectNumber *mask, const QByteArray &name);
    // [/Indexed /DeviceRGB 255 <lookup>]
    static std::unique_ptr<TPdfArrayObject> CreateIndexedColorArray(TPdfObject *parent,
                                                                    const QByteArray &lookupHex);

private:
    TPdfImageDescription m_description;
};

} // namespace pdf
