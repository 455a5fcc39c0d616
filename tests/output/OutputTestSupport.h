/*
 * Each OutputFixture test gets its own folder from TestDir, and the program's settings, temp and
 * PDF album folders are pointed inside it before the test body runs. The readers run a poppler
 * tool through RunTool and parse its output. PageSizes, ImageList and PdfInfoField parse standard
 * output; Words and RenderPage read back a file the tool wrote into the test folder. When nothing
 * matches, they return an empty vector, an empty string or a null image rather than failing. Near
 * and EXPECT_PIXEL compare a rendered pixel with an expected colour channel by channel, and
 * FromTColor turns the style's integer colours into the QColor they need.
 */
#pragma once
// Shared by the album output tests: program folders of their own, small generated photos and the
// readings of the poppler tools (page sizes, image lists, word boxes, rendered pixels).
#include "platform/ProgramGlobals.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <vector>

namespace outputtest {

class OutputFixture : public ::testing::Test {
protected:
    // mkpath creates each folder along with any missing parents, and it also succeeds when the
    // folder already exists.
    void SetUp() override {
        dir = testsupport::TestDir();
        G().SettingsFolder = dir + "settings/";
        G().TempFolder = dir + "temp/";
        G().PathAlbumyPDF = dir + "albums/";
        QDir().mkpath(G().SettingsFolder);
        QDir().mkpath(G().TempFolder);
        QDir().mkpath(G().PathAlbumyPDF);
    }
    QString dir;
};

// A flat photo of one colour (a flat JPEG compresses to a few hundred bytes).
inline QString FlatJpeg(const QString &path, int w, int h, QColor color) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    img.save(path, "jpeg", 90);
    return path;
}

// Page sizes in points, from pdfinfo.
inline std::vector<QSizeF> PageSizes(const QString &pdf, const QString &password = {}) {
    // Asking for a page range makes pdfinfo print a numbered "Page N size" line for every page,
    // which is what the pattern below requires; without -f and -l it prints one unnumbered size
    // line.
    QStringList args{"-f", "1", "-l", "100000"};
    if (!password.isEmpty())
        args << "-upw" << password;
    args << pdf;
    const auto r = testsupport::RunTool("pdfinfo", args);
    std::vector<QSizeF> sizes;
    // The static pattern is compiled once, and MultilineOption lets ^ match at each line start, so
    // "Page    2 size: 610 x 410 pts" gives QSizeF(610, 410).
    static const QRegularExpression re(QStringLiteral("^Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                       QRegularExpression::MultilineOption);
    auto it = re.globalMatch(QString::fromUtf8(r.out));
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// Returns the text after "Field:" with its blanks trimmed, so "Title:   Album" gives "Album"; a
// field pdfinfo does not print gives an empty string.
inline QString PdfInfoField(const QString &pdf, const QString &field) {
    const auto r = testsupport::RunTool("pdfinfo", {pdf});
    for (const QString &line : QString::fromUtf8(r.out).split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

// pdfimages -list: one row per image (page, width, height, encoding).
struct ImageRow {
    int page = 0;
    int width = 0;
    int height = 0;
    QString enc;
};
inline std::vector<ImageRow> ImageList(const QString &pdf) {
    const auto r = testsupport::RunTool("pdfimages", {"-list", pdf});
    std::vector<ImageRow> rows;
    const QStringList lines = QString::fromUtf8(r.out).split('\n');
    // The first two lines of pdfimages -list are the column header and a dashed rule. After
    // simplified() the columns are page, num, type, width, height, color, comp, bpc and enc. Lines
    // with fewer than nine fields, such as the empty last line, are skipped.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(' ');
        if (f.size() < 9)
            continue;
        rows.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[8]});
    }
    return rows;
}

// Words with their boxes (points, top-left origin) from pdftotext -bbox.
struct WordBox {
    QString word;
    double xMin, yMin, xMax, yMax;
    int page;
};
inline std::vector<WordBox> Words(const QString &pdf) {
    const QString html = testsupport::TestDir() + "words.html";
    testsupport::RunTool("pdftotext", {"-bbox", pdf, html});
    QFile f(html);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    std::vector<WordBox> words;
    // page counts the "<page" tags seen so far, so words carry page numbers from 1. One pattern
    // with both alternatives keeps tags and words in document order.
    int page = 0;
    static const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble(), page});
    }
    return words;
}

// Page `page` (from 1) rendered at 72 dpi: one pixel per point.
inline QImage RenderPage(const QString &pdf, int page) {
    // With -singlefile, pdftoppm writes base.png without a page-number suffix, which is the name
    // read back.
    const QString base = testsupport::TestDir() + "render" + QString::number(page);
    testsupport::RunTool("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", QString::number(page), "-l",
                                      QString::number(page), pdf, base});
    return QImage(base + ".png");
}

// Each of red, green and blue may differ by at most tolerance; alpha is not compared.
inline bool Near(QRgb a, QColor b, int tolerance = 6) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Red sits in the low byte, then green, then blue, so 0x0000C0 gives (0xC0, 0, 0).
inline QColor FromTColor(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace outputtest

// On failure the message gives the coordinates and both colours as #rrggbb. The image and
// coordinates are evaluated again for it, so they should have no side effects.
#define EXPECT_PIXEL(image, x, y, color)                                                                     \
    EXPECT_TRUE(outputtest::Near((image).pixel((x), (y)), (color)))                                          \
        << "pixel (" << (x) << ", " << (y) << ") is "                                                        \
        << QColor((image).pixel((x), (y))).name().toStdString() << ", expected "                             \
        << QColor(color).name().toStdString()
