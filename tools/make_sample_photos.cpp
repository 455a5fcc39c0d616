// Paints the photos of the sample album (resources/sample/): four small landscapes drawn from
// shapes and gradients, so the program ships pictures that are its own. Run once; the JPEGs are
// kept in the repository.
//
//   make_sample_photos <folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

// Every picture is 640 by 427 pixels, and every helper below draws across the full width W.
constexpr int W = 640, H = 427;

// Fills only the band from the top down to horizonY, blending from `top` to `horizon`; Mountains
// passes H so the sky covers the whole image.
void Sky(QPainter &p, QColor top, QColor horizon, int horizonY) {
    QLinearGradient g(0, 0, 0, horizonY);
    g.setColorAt(0, top);
    g.setColorAt(1, horizon);
    p.fillRect(0, 0, W, horizonY, g);
}

// Draws a halo of radius 3r that fades from full colour through alpha 120 at 30% to transparent,
// then a solid disc of radius r over it.
void Sun(QPainter &p, QPointF at, qreal r, QColor c) {
    QRadialGradient g(at, r * 3);
    g.setColorAt(0, c);
    g.setColorAt(0.3, QColor(c.red(), c.green(), c.blue(), 120));
    g.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(at, r * 3, r * 3);
    p.setBrush(c);
    p.drawEllipse(at, r, r);
}

// Draws a jagged skyline from x=0 to x=640 in steps of 16 (41 points), then closes the path
// through the bottom corners to fill everything below it.
void Ridge(QPainter &p, int baseY, int amplitude, int seed, QColor c) {
    QPainterPath path(QPointF(0, H));
    // The seed only spreads the start state; each call with the same seed yields the same skyline.
    quint32 s = 2654435761u * quint32(seed);
    int y = baseY;
    for (int x = 0; x <= W; x += 16) {
        s = s * 1664525u + 1013904223u;
        // s>>27 is 0..31, so each step moves y by -16..+15, clamped to [baseY-amplitude,
        // baseY+amplitude/3]; for Lake (250, 40) that is 210..263.
        y = qBound(baseY - amplitude, y + int(s >> 27) - 16, baseY + amplitude / 3);
        path.lineTo(x, y);
    }
    path.lineTo(W, H);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// Blends from `far` at fromY to `near` at the bottom, then adds faint white ripple lines.
void Water(QPainter &p, int fromY, QColor near, QColor far) {
    QLinearGradient g(0, fromY, 0, H);
    g.setColorAt(0, far);
    g.setColorAt(1, near);
    p.fillRect(0, fromY, W, H - fromY, g);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Rows run every 7 px from fromY+6; for fromY 262 the first is y=268, spanning x 156 to 404.
    for (int y = fromY + 6; y < H; y += 7)
        p.drawLine(40 + (y * 37) % 200, y, 300 + (y * 53) % 300, y);
}

// Fine grain, so the pictures look photographed rather than drawn.
void Grain(QImage &img, int seed) {
    // A fixed seed per picture keeps the grain the same on every run.
    quint32 s = 2246822519u * quint32(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            s = s * 1664525u + 1013904223u;
            // s>>29 is 0..7, so n is -4..+3, added to all three channels and clamped to 0..255.
            const int n = int(s >> 29) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
}

// A picture drawn with antialiasing by `draw`, then grained.
QImage Painted(int grainSeed, const std::function<void(QPainter &)> &draw) {
    // Format_RGB32 stores each pixel as a QRgb, which is what Grain's scanline cast relies on.
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting is ended before Grain touches the pixels directly through scanLine.
    p.end();
    Grain(img, grainSeed);
    return img;
}

QImage Lake() {
    return Painted(1, [](QPainter &p) {
        Sky(p, QColor(70, 110, 170), QColor(250, 200, 150), 260);
        Sun(p, {440, 230}, 18, QColor(255, 236, 180));
        Ridge(p, 250, 40, 3, QColor(60, 80, 90));
        Water(p, 262, QColor(30, 60, 90), QColor(200, 160, 140));
    });
}

QImage Mountains() {
    return Painted(2, [](QPainter &p) {
        Sky(p, QColor(120, 160, 210), QColor(225, 235, 245), H);
        Ridge(p, 170, 110, 7, QColor(150, 160, 185));
        Ridge(p, 250, 90, 11, QColor(90, 105, 120));
        Ridge(p, 330, 60, 13, QColor(50, 80, 60));
        // The pen is still Qt::NoPen from the last Ridge call, so the clouds have no outline; they
        // sit at x 80..560 with y alternating 90 and 120.
        p.setBrush(QColor(255, 255, 255, 150));
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(80 + i * 120, 90 + (i % 2) * 30), 70, 18);
    });
}

QImage Meadow() {
    return Painted(3, [](QPainter &p) {
        Sky(p, QColor(90, 150, 220), QColor(200, 225, 240), 230);
        Sun(p, {120, 80}, 22, QColor(255, 250, 220));
        QLinearGradient grass(0, 220, 0, H);
        grass.setColorAt(0, QColor(120, 170, 70));
        grass.setColorAt(1, QColor(50, 110, 40));
        p.fillRect(0, 220, W, H - 220, grass);
        // A fixed seed places the same 260 flowers every run.
        quint32 s = 97;
        for (int i = 0; i < 260; ++i) {
            s = s * 1664525u + 1013904223u;
            // y falls in 240..426, below the grass edge at 220.
            const int x = int(s % W), y = 240 + int((s >> 10) % (H - 240));
            const QColor c = (i % 3 == 0) ? QColor(230, 60, 60)
                                          : (i % 3 == 1 ? QColor(250, 230, 80) : QColor(250, 250, 250));
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Flowers grow with depth: radius 1.5 at y=240 and about 4.6 at y=426.
            const qreal r = 1.5 + (y - 240) / 60.0;
            p.drawEllipse(QPointF(x, y), r, r);
        }
    });
}

QImage Sunset() {
    return Painted(4, [](QPainter &p) {
        Sky(p, QColor(60, 40, 110), QColor(250, 140, 60), 280);
        Sun(p, {320, 275}, 30, QColor(255, 200, 90));
        Water(p, 280, QColor(20, 30, 60), QColor(200, 100, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 25, 35));
        // The body spans x 20..34 and y 250..295; the triangle above it is the roof, peaking at y
        // 238.
        p.drawRect(20, 250, 14, 45); // a lighthouse on the shore
        p.drawPolygon(QPolygonF({QPointF(16, 252), QPointF(38, 252), QPointF(27, 238)}));
    });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sample_photos <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // These four file names are the ones make_sample_album reads from its photo folder.
    const struct {
        const char *name;
        QImage image;
    } photos[] = {
        {"jezioro.jpg", Lake()}, {"gory.jpg", Mountains()}, {"laka.jpg", Meadow()}, {"zachod.jpg", Sunset()}};
    // Saved as JPEG at quality 82; the first failed save returns 1 and leaves later photos
    // unwritten, which also covers a folder that mkpath could not create.
    for (const auto &photo : photos)
        if (!photo.image.save(folder + "/" + photo.name, "jpeg", 82))
            return 1;
    return 0;
}
