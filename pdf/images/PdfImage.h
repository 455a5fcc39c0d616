#pragma once
// TPdfImage: an image XObject whose data (JPEG bytes, deflated pixels or fax code) is made when
// the image is added and parked in the document's spool file until the file is written.
#include "pdf/images/ByteSink.h"
#include "pdf/images/PdfImageTypes.h"
#include "pdf/objects/PdfObjects.h"

#include <QImage>
#include <QString>
#include <memory>

namespace pdf {

class TPdfSpoolFile;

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
    // Encodes the graphic as the kind asked (an image mask is always T.6), spools the data and
    // sets up the dictionary. Throws, leaving nothing behind, when the graphic cannot be stored
    // that way.
    TPdfImage(const TPdfGraphic &graphic, TPdfImageKind kind, bool imageMask, const TPdfObjectNumber *mask,
              const QByteArray &name, int jpegQuality, TPdfSpoolFile &spool);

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

// Encoded data that stays in memory while small and moves to the spool file once it grows.
class TPdfSpoolSink final : public ByteSink {
public:
    explicit TPdfSpoolSink(TPdfSpoolFile &spool, qint64 memoryLimit = 64 * 1024)
        : m_spool(spool), m_limit(memoryLimit) {}
    void Write(const char *data, qint64 size) override;
    std::unique_ptr<TPdfStreamSource> TakeSource();

private:
    TPdfSpoolFile &m_spool;
    qint64 m_limit;
    QByteArray m_memory;
    qint64 m_begin = -1; // start of the spooled range once spooling began
};

} // namespace pdf
