// The placeholder picture "emptyfile.jpg" is drawn by DrawPlaceholderPicture below. Run this test
// with VELLUMO_REGENERATE_PLACEHOLDER=1 to write resources/emptyfile.jpg again.
#include "PhotoTestHelpers.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

// A neutral 4:3 card with a faint picture sign, light enough for black and red text over it.
QImage DrawPlaceholderPicture() {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(QColor(242, 242, 242));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(214, 214, 214), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(10, 10, 300, 220), 8, 8);
    // The picture sign: a frame, two hills and a sun.
    const QColor sign(222, 222, 222);
    p.setPen(QPen(sign, 3));
    p.drawRoundedRect(QRectF(100, 60, 120, 90), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(sign);
    QPainterPath hills;
    hills.moveTo(106, 144);
    hills.lineTo(140, 104);
    hills.lineTo(162, 126);
    hills.lineTo(182, 110);
    hills.lineTo(214, 144);
    hills.closeSubpath();
    p.drawPath(hills);
    p.drawEllipse(QPointF(190, 82), 9, 9);
    p.end();
    return img;
}

} // namespace

TEST(PlaceholderPicture, CommittedFileIsTheGeneratedPicture) {
    const QString path = phototest::SourceResources() + "emptyfile.jpg";
    const QImage generated = DrawPlaceholderPicture();
    if (qEnvironmentVariableIntValue("VELLUMO_REGENERATE_PLACEHOLDER") == 1)
        ASSERT_TRUE(generated.save(path, "jpeg", 90));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage committed = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(committed.size(), generated.size());
    for (int y = 0; y < committed.height(); y += 7)
        for (int x = 0; x < committed.width(); x += 7)
            ASSERT_TRUE(phototest::Near(committed.pixel(x, y), generated.pixel(x, y), 12)) << x << "," << y;
}
