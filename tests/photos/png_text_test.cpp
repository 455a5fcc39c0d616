// A PNG's text chunks never reach the decoder: a small file can hold gigabytes of compressed text
// that Qt's PNG reader would inflate, though the program never uses a photo's texts.
#include "photos/PhotoFileDevice.h"
#include "photos/PhotoImageIO.h"

#include "PhotoTestHelpers.h"

#include <QBuffer>
#include <QtEndian>

#include <zlib.h>

using phototest::PhotoFixture;

namespace {

QByteArray Chunk(const QByteArray &type, const QByteArray &data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = type + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + crc;
}

// A zTXt chunk whose text inflates to `size` bytes.
QByteArray CompressedText(qsizetype size) {
    // qCompress puts the length in front of the zlib stream.
    return Chunk("zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(size, 'a'), 9).mid(4));
}

QByteArray PngBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// The chunks of `png` with `before` put in front of its first IDAT and `after` in front of IEND.
QByteArray WithChunks(const QByteArray &png, const QByteArray &before, const QByteArray &after) {
    QByteArray d = png;
    d.insert(d.indexOf("IEND") - 4, after);
    d.insert(d.indexOf("IDAT") - 4, before);
    return d;
}

QImage Picture() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    return image;
}

} // namespace

TEST_F(PhotoFixture, PngTextChunksNeverReachTheDecoder) {
    const QByteArray plain = PngBytes(Picture());
    const QByteArray texts = Chunk("tEXt", QByteArray("Title\0Wakacje", 13)) + CompressedText(4 << 20) +
                             Chunk("iTXt", QByteArray("Opis\0\0\0pl\0Opis\0Zażółć", 24));
    const QString path = dir + "texts.png";
    phototest::WriteAll(path, WithChunks(plain, texts, CompressedText(4 << 20) + CompressedText(4 << 20)));

    // The decoder is handed the file without them, byte for byte the plain PNG.
    photos::PhotoFileDevice device(path);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(device.DroppedChunks(), 5);
    EXPECT_TRUE(device.readAll() == plain);
    ASSERT_TRUE(device.seek(20));
    EXPECT_TRUE(device.read(100) == plain.mid(20, 100));

    const QImage full = photos::LoadPhotoFull(path);
    ASSERT_FALSE(full.isNull());
    EXPECT_TRUE(full.textKeys().isEmpty()) << "texts were read";
    EXPECT_EQ(full.convertToFormat(QImage::Format_RGB32), Picture());
    EXPECT_EQ(photos::ReadPhotoSize(path), QSize(64, 48));
    EXPECT_EQ(photos::LoadPhotoScaled(path, QSize(32, 24)).size(), QSize(32, 24));
}

TEST_F(PhotoFixture, PhotoFilesOtherwiseReachTheDecoderAsTheyAre) {
    const QByteArray plain = PngBytes(Picture());
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray runsPastTheEnd = WithChunks(plain, Chunk("zTXt", QByteArray(40, 'x')), {});
    qToBigEndian<quint32>(0x00FFFFFF, runsPastTheEnd.data() + plain.indexOf("IDAT") - 4);
    const Case cases[] = {
        {"JPEG",
         [] {
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             Picture().save(&buffer, "jpeg");
             return bytes;
         }()},
        {"PNG without texts", plain},
        {"PNG cut in a chunk", plain.left(plain.size() - 20)},
        {"text chunk running past the end", runsPastTheEnd},
        {"bytes after the end", plain + QByteArray("tEXt\0\0\0\0", 8)},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "photo.bin";
        phototest::WriteAll(path, c.bytes);
        photos::PhotoFileDevice device(path);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_EQ(device.DroppedChunks(), 0);
        EXPECT_EQ(device.size(), c.bytes.size());
        EXPECT_TRUE(device.readAll() == c.bytes);
    }
}
