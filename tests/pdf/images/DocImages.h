#pragma once
// A one-page document that shows one image at one point per pixel, for reading the image back
// with pdfimages and mutool; and TIFF files written for the TIFF reader and import.
#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

namespace testimages {

// Adds the image through `add` (returns its index), shows it over a page of width x height
// points and writes the file. The document goes through qpdf --check.
inline QString WriteImageDocument(const QString &path, int width, int height,
                                  const std::function<int(pdf::TPdfDocument &)> &add) {
    pdf::TPdfDocument doc;
    doc.FileName = path;
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    pdf::TPdfPage *page = doc.CurrentPage();
    page->SetPageSize(pdf::psUserDefined);
    page->SetPageWidth(float(width));
    page->SetPageHeight(float(height));
    const int index = add(doc);
    page->ShowImage(index, 0, 0, width, height, 0);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(path));
    return path;
}

// The fields of the first image line of `pdfimages -list`.
inline QStringList ListedImage(const QString &pdfPath, int line = 0) {
    auto r = testsupport::RunTool("pdfimages", {"-list", pdfPath});
    const QList<QByteArray> lines = r.out.split('\n');
    if (lines.size() < 3 + line)
        return {};
    return QString::fromUtf8(lines[2 + line]).split(' ', Qt::SkipEmptyParts);
}

// The first image of the file through `pdfimages -png`.
inline QImage ExtractPng(const QString &pdfPath) {
    const QString prefix = pdfPath + "-img";
    EXPECT_EQ(testsupport::RunTool("pdfimages", {"-png", pdfPath, prefix}).exitCode, 0);
    return QImage(prefix + "-000.png");
}

// The first page through `mutool draw` at 72 dpi without anti-aliasing.
inline QImage RenderWithMutool(const QString &pdfPath, const char *colour = "gray") {
    const QString png = pdfPath + "-page.png";
    auto r = testsupport::RunTool(
        "mutool", {"draw", "-q", "-r", "72", "-A", "0", "-c", colour, "-o", png, pdfPath, "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QImage(png);
}

// Writes an RGB TIFF with one directory per picture.
inline void WriteRgbTiff(const QString &path, const std::vector<QImage> &pages) {
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    for (const QImage &page : pages) {
        const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
        for (int y = 0; y < rgb.height(); ++y)
            TIFFWriteScanline(tiff, const_cast<uchar *>(rgb.constScanLine(y)), uint32_t(y), 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

} // namespace testimages
