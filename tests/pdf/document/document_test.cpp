// TPdfDocument: lifecycle, Catalog, Info, page tree, outlines, failures and the written file.
#include "pdf/document/PdfDoc.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

const QDateTime kWhen(QDate(2026, 5, 4), QTime(13, 14, 15, 678));

QByteArray readFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString pdfinfo(const QString &path, const QStringList &extra = {}) {
    return QString::fromUtf8(testsupport::RunTool("pdfinfo", QStringList(extra) << path).out);
}

// The text of indirect object n (from "n 0 obj" to its "endobj").
QByteArray objectText(const QByteArray &pdf, int n) {
    const QByteArray head = "\n" + QByteArray::number(n) + " 0 obj";
    const qsizetype at = pdf.indexOf(head);
    if (at < 0)
        return {};
    return pdf.mid(at + 1, pdf.indexOf("endobj", at) - at - 1);
}

struct DocFixture : ::testing::Test {
    platform::PinnedClock clock{kWhen};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
};

} // namespace

using PdfDocument = DocFixture;

TEST_F(PdfDocument, EmptyDocumentHasOneA4PageAndTheFixedObjects) {
    TPdfDocument doc;
    doc.FileName = dir + "empty.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.EndDoc();
    const QByteArray pdf = readFile(doc.FileName);
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(objectText(pdf, 1),
              "1 0 obj\n<< \n/Type /Catalog \n/Pages 3 0 R \n/PageLayout /OneColumn \n/PageMode /UseNone \n/AA << >> \n>> \n");
    EXPECT_EQ(objectText(pdf, 2), "2 0 obj\n<< \n/CreationDate (D:20260504131415)\n/Creator (Vellumo PDF)\n"
                                  "/Author (Vellumo PDF)\n/Title (Vellumo PDF Document)\n/Keywords (Vellumo PDF album)\n"
                                  "/Subject ()\n/ModDate (D:20260504131415)\n>> \n");
    EXPECT_EQ(objectText(pdf, 3), "3 0 obj\n<< \n/Type /Pages \n/Kids [ 4 0 R ] \n/Count 1 \n>> \n");
    EXPECT_TRUE(objectText(pdf, 4).startsWith("4 0 obj\n<< \n/Type /Page \n/Parent 3 0 R \n/MediaBox [ 0 0 595 842 ] \n"
                                              "/Resources << /ProcSet [ /PDF /Text /ImageC ] /XObject << >> /Font << >> >> \n"
                                              "/Contents 5 0 R \n>> \n"));
    EXPECT_TRUE(objectText(pdf, 5).startsWith("5 0 obj\n<< /Length "));
    EXPECT_TRUE(objectText(pdf, 6).isEmpty());
    const QString info = pdfinfo(doc.FileName);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Vellumo PDF\n")));
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)")));
    EXPECT_TRUE(ui->ShellOpened().isEmpty());
}
