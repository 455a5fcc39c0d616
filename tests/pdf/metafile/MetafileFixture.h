#pragma once
// A started document on a buffer with its first page current, and a record list to play on it.
#include "pdf/document/PdfDoc.h"
#include "pdf/metafile/PdfWmf.h"
#include "pdf/page/PdfPage.h"

#include "TestSupport.h"
#include "platform/Ui.h"
#include "platform/metafile/Metafile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace metafiletest {

using namespace platform;
using namespace platform::gdi;

struct MetafileFixture : ::testing::Test {
    platform::ScopedScriptedUi ui;
    pdf::TPdfDocument doc;
    QBuffer out;
    Metafile mf;

    MetafileFixture() {
        out.open(QIODevice::ReadWrite);
        doc.SetOutputStream(&out);
        doc.SetCompressionMethod(pdf::cmNone);
        doc.BeginDoc();
        mf.Handles = 8;
    }
    pdf::TPdfPage &page() { return *doc.CurrentPage(); }

    // Starts a new record list (the slot count stays).
    void reset() {
        mf.Clear();
        mf.Handles = 8;
    }
    MetafileFixture &add(Emr type, EmrBody body = EmrNone{}) {
        mf.Add(type, std::move(body));
        return *this;
    }
    MetafileFixture &stock(uint32_t index) { return add(Emr::SelectObject, EmrValue{STOCK_OBJECT | index}); }
    MetafileFixture &pen(uint32_t slot, uint32_t style, int width, uint32_t color) {
        add(Emr::CreatePen, EmrCreatePen{slot, LogPen{style, {width, 0}, color}});
        return add(Emr::SelectObject, EmrValue{slot});
    }
    MetafileFixture &brush(uint32_t slot, uint32_t style, uint32_t color) {
        add(Emr::CreateBrushIndirect, EmrCreateBrush{slot, LogBrush{style, color, 0}});
        return add(Emr::SelectObject, EmrValue{slot});
    }

    // Plays the records on the page and returns the content lines they added.
    QList<QByteArray> play() {
        const qsizetype before = page().ContentLines().size();
        pdf::TPdfWmf converter(page());
        converter.Analyse(mf);
        return page().ContentLines().mid(before);
    }
    // Ends the document, writes it to a file and checks it with qpdf.
    QString finish(const QString &name) {
        doc.EndDoc();
        const QString path = testsupport::TestDir() + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(out.data());
        f.close();
        EXPECT_TRUE(testsupport::QpdfClean(path));
        return path;
    }
};

// A written page rendered in grey by pdftoppm without smoothing, so that every pixel is ink or not.
inline QImage RenderGrey(const QString &pdf, int dpi) {
    const QString stem = pdf.left(pdf.size() - 4) + "-" + QString::number(dpi);
    const auto r =
        testsupport::RunTool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-singlefile", "-aa",
                                          "no", "-aaVector", "no", pdf, stem});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QImage(stem + ".png").convertToFormat(QImage::Format_Grayscale8);
}

// Leftmost and rightmost dark column within rows y0..y1 (-1 when none).
inline std::pair<int, int> inkSpan(const QImage &img, int y0, int y1) {
    int left = -1, right = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

inline QList<QByteArray> L(std::initializer_list<const char *> l) {
    QList<QByteArray> out;
    for (const char *s : l)
        out.append(QByteArray(s));
    return out;
}

inline std::vector<PointL> P(std::initializer_list<PointL> l) {
    return std::vector<PointL>(l);
}

} // namespace metafiletest
