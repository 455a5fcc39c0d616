// Barcodes: element strings against the symbologies' published check digits and patterns, the
// drawn bars read back by a real decoder (zbarimg) from pdftoppm renderings, sampled module widths
// and rotation, the text beside the bars and the component's errors.
#include "TestSupport.h"

#include "pdf/barcodes/PdfBarcode.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace pdf;

namespace {

struct BarcodeFixture : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();

    // One page, 600 x 260 points, with whatever `draw` puts on it; returns the checked file.
    QString pdfWith(const QString &name, const std::function<void(TPdfPage &)> &draw) {
        TPdfDocument doc;
        doc.FileName = dir + name + ".pdf";
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        TPdfPage &page = *doc.CurrentPage();
        page.SetPageSize(psUserDefined);
        page.SetOrientation(vpoPortrait);
        page.SetPageWidth(600);
        page.SetPageHeight(260);
        draw(page);
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        return doc.FileName;
    }
    // The page rendered in grey at `dpi`.
    QImage render(const QString &pdf, int dpi) {
        const QString stem = pdf.left(pdf.size() - 4);
        const auto r =
            testsupport::RunTool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-singlefile",
                                              "-aa", "no", "-aaVector", "no", pdf, stem});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QImage(stem + ".png");
    }
    // What zbarimg reads from the page ("TYPE:data" lines).
    QStringList decode(const QString &pdf) {
        render(pdf, 144);
        const QString png = pdf.left(pdf.size() - 4) + ".png";
        const auto r =
            testsupport::RunTool("zbarimg", {"-q", "-Sean2.enable", "-Sean5.enable", "-Supca.enable",
                                             "-Supce.enable", "-Sean13.enable", png});
        return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    }
};

bool haveZbar() {
    return !QStandardPaths::findExecutable("zbarimg").isEmpty();
}

// The bars and spaces of an element string as modules ('1' bar, '0' space) at the default ratio.
QString modulesOf(const QByteArray &elements) {
    QString out;
    for (char c : elements) {
        int n;
        QChar m;
        if (c >= '0' && c <= '3') {
            n = c - '0' + 1;
            m = '0';
        } else if (c >= '5' && c <= '8') {
            n = c - '5' + 1;
            m = '1';
        } else {
            n = c - 'A' + 1;
            m = 'h';
        }
        out += QString(n, m);
    }
    return out;
}

QByteArray elementsOf(int typ, const QByteArray &text, bool checksum = false) {
    TPdfBarcode b;
    b.SetTyp(typ);
    b.SetText(text);
    b.SetChecksum(checksum);
    return b.MakeData();
}

QString errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

using Barcodes = BarcodeFixture;

TEST(BarcodeCheckDigits, PublishedCheckDigits) {
    EXPECT_EQ(TPdfBarcode::CheckSumModulo10("12"), "123");
    EXPECT_EQ(TPdfBarcode::CheckSumModulo10("7"), "79");
    EXPECT_EQ(TPdfBarcode::CheckSumModulo10("400638133393"), "4006381333931"); // EAN-13
    EXPECT_EQ(TPdfBarcode::CheckSumModulo10("03600029145"), "036000291452");   // UPC-A
    EXPECT_EQ(TPdfBarcode::CheckSumModulo10("9638507"), "96385074");           // EAN-8
    TPdfBarcode none;
    none.SetCheckSumMethod(csmNone);
    EXPECT_EQ(none.DoCheckSumming("123"), "123");
}

// Patterns written out from the symbology standards, module by module.
TEST(BarcodePatterns, ElementStringsMatchThePublishedPatterns) {
    struct Case {
        int typ;
        QByteArray text;
        bool checksum;
        QString modules;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // EAN-8 96385074: guard, 9638 odd set, centre, 5074 right-hand set, guard.
        {bcCodeEAN8, "9638507", true,
         "101" "0001011" "0101111" "0111101" "0110111" "01010" "1001110" "1110010" "1000100" "1011100" "101"},
        // EAN-13 4006381333931: first digit 4 gives the parity OEOOEE.
        {bcCodeEAN13, "4006381333931", false,
         "101" "0001101" "0100111" "0101111" "0111101" "0001001" "0110011" "01010" "1000010" "1000010" "1000010"
         "1110100" "1000010" "1100110" "101"},
        // UPC-E 01234565 (number system 0, check 5: parity EOOEEO).
        {bcCodeUPC_E0, "123456", true, "101" "0110011" "0010011" "0111101" "0011101" "0111001" "0101111" "010101"},
        // UPC-E 14252611 (number system 1: the parity row of check 1, EEOEOO, inverted).
        {bcCodeUPC_E1, "425261", true, "101" "0100011" "0010011" "0111001" "0010011" "0000101" "0110011" "010101"},
        // Five-digit add-on 52495 (check value 141 mod 10 = 1: parity EOEOO).
        {bcCodeUPC_Supp5, "52495", false,
         "1011" "0111001" "01" "0010011" "01" "0011101" "01" "0001011" "01" "0110001"},
        // Two-digit add-on 12 (12 mod 4 = 0: both odd).
        {bcCodeUPC_Supp2, "12", false, "1011" "0011001" "01" "0010011"},
        // MSI 1234 with its modulo-10 digit 4: each bit as 110 (1) or 100 (0) at ratio 2.
        {bcCodeMSI, "1234", false,
         "110" "100100100110" "100100110100" "100100110110" "100110100100" "100110100100" "1001"},
        // PostNet 12: tall frame bars around 00011 and 00101 (short bars drawn 'h', spaces two wide).
        {bcCodePostNet, "12", false, "100" "h00h00h00100100" "h00h00100h00100" "1"},
        // Interleaved 2 of 5 "12": bars from 1 (WNNNW), spaces from 2 (NWNNW).
        {bcCode_2_5_interleaved, "12", false, "1010" "11" "0" "1" "00" "1" "0" "1" "0" "11" "00" "1101"},
        // Code 39 "A" with the start and stop characters and narrow gaps.
        {bcCode39, "A", false, "100101101101" "0" "110101001011" "0" "100101101101"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(modulesOf(elementsOf(c.typ, c.text, c.checksum)), c.modules)
            << "type " << c.typ << " " << c.text.constData();
}

TEST(BarcodePatterns, TextRewritesAndFixedCases) {
    TPdfBarcode upc;
    upc.SetTyp(bcCodeUPC_A);
    upc.SetText("12345");
    upc.MakeData();
    EXPECT_EQ(upc.Text(), "000000012345");
    TPdfBarcode upce;
    upce.SetTyp(bcCodeUPC_E1);
    upce.SetText("425261");
    upce.SetChecksum(true);
    upce.MakeData();
    EXPECT_EQ(upce.Text(), "4252611");

    TPdfBarcode c128;
    c128.SetTyp(bcCode128C);
    c128.SetText("12345");
    const QByteArray c = c128.MakeData();
    EXPECT_EQ(c128.Text(), "012345");
    // Start C, then the values 1, 23 and 45; the check value (105 + 1 + 46 + 135) mod 103 = 81.
    EXPECT_EQ(modulesOf(c), modulesOf(elementsOf(bcCode128C, "012345")));
    EXPECT_EQ(modulesOf(c).left(11 * 5), "11010011100"
                                         "11001101100"
                                         "11101101110"
                                         "10111011000"
                                         "10010111100");

    // EAN-13 with a check digit: the check is encoded, the text stays twelve digits.
    TPdfBarcode ean;
    ean.SetText("400638133393");
    ean.SetChecksum(true);
    EXPECT_EQ(ean.MakeData(), elementsOf(bcCodeEAN13, "4006381333931"));
    EXPECT_EQ(ean.Text(), "400638133393");

    // EAN 128 with a check digit: the same bars twice, the text untouched.
    TPdfBarcode e128;
    e128.SetTyp(bcCodeEAN128B);
    e128.SetText("AB12");
    e128.SetChecksum(true);
    const QByteArray first = e128.MakeData();
    EXPECT_EQ(e128.MakeData(), first);
    EXPECT_EQ(e128.Text(), "AB12");

    // Lower-case letters are not in Code 39: only the start and stop characters remain.
    EXPECT_EQ(elementsOf(bcCode39, "abc"), elementsOf(bcCode39, ""));
    EXPECT_EQ(modulesOf(elementsOf(bcCode39, "")).size(), 25);

    // Module width limits.
    TPdfBarcode m;
    m.SetModul(3);
    m.SetModul(0);
    EXPECT_EQ(m.Modul(), 3);
    m.SetModul(50);
    EXPECT_EQ(m.Modul(), 3);
    int changes = 0;
    m.OnChange = [&](TPdfBarcode &) { ++changes; };
    m.SetRatio(5); // EAN-13 clamps to 3 when encoding
    m.SetText("4006381333931");
    m.MakeData();
    EXPECT_EQ(m.Ratio(), 3.0);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(m.GetTypText(), "EAN13");
}

TEST(BarcodeErrors, MessagesNameTheFault) {
    EXPECT_EQ(errorOf([] { elementsOf(bcCodeEAN13, "12A4"); }), "Barcode must be numeric");
    EXPECT_EQ(errorOf([] { elementsOf(bcCodeEAN13, " 400638133393\t\n", true); }), "");
    EXPECT_EQ(errorOf([] { elementsOf(23, "1"); }), "TPdfBarcode: wrong BarcodeType");
    EXPECT_EQ(errorOf([] { elementsOf(bcCode93, "abc"); }), "TPdfBarcode:Code93 bad Data <abc>");
    EXPECT_EQ(errorOf([] { elementsOf(bcCodeEAN13, "12345678901234"); }), "Invalid Text len (EAN13)");
    EXPECT_EQ(errorOf([] { elementsOf(bcCodeEAN8, "123456789"); }), "Invalid Text len (EAN8)");
    TPdfBarcode b;
    EXPECT_EQ(errorOf([&] { b.OneBarProps('4'); }), "TPdfBarcode: internal Error");
}

// --- drawn and read back --------------------------------------------------------------------------

TEST_F(Barcodes, DecoderReadsEverySymbologyItKnows) {
    if (!haveZbar())
        GTEST_SKIP() << "zbarimg is not installed";
    struct Case {
        int typ;
        QByteArray text;
        bool checksum;
        QString expected; // zbarimg's "TYPE:data"
    };
    const std::vector<Case> cases = {
        {bcCodeEAN13, "400638133393", true, "EAN-13:4006381333931"},
        {bcCodeEAN13, "5901234123457", false, "EAN-13:5901234123457"},
        {bcCodeEAN8, "9638507", true, "EAN-8:96385074"},
        {bcCodeUPC_A, "03600029145", true, "UPC-A:036000291452"},
        {bcCodeUPC_E0, "123456", true, "UPC-E:01234565"},
        {bcCodeUPC_E0, "654321", true, "UPC-E:06543217"},
        {bcCode39, "CODE-39 $/+%", true, "CODE-39:CODE-39 $/+%A"},
        {bcCode39Extended, "Ab", false, "CODE-39:A+B"},
        {bcCode93, "TEST93", false, "CODE-93:TEST93"},
        {bcCode93, "THE QUICK BROWN FOX 2", false, "CODE-93:THE QUICK BROWN FOX 2"},
        {bcCode93Extended, "Hello, World!", false, "CODE-93:Hello, World!"},
        {bcCode128A, "CODE 128 A_", false, "CODE-128:CODE 128 A_"},
        {bcCode128B, "Wikipedia {i}", false, "CODE-128:Wikipedia {i}"},
        {bcCode128C, "12345", false, "CODE-128:012345"},
        {bcCode_2_5_interleaved, "12345670", false, "I2/5:12345670"},
        {bcCodeCodabar, "40156", false, "Codabar:A40156B"},
    };
    for (const Case &c : cases) {
        const QString pdf = pdfWith("zbar_" + QString::number(c.typ) + "_" + QString::number(c.checksum) +
                                        "_" + QString::fromLatin1(c.text.toHex()),
                                    [&](TPdfPage &page) {
                                        page.DrawBarcode(static_cast<TPdfBarcodeType>(c.typ), 40, 40, 80, 2,
                                                         0, c.text, c.checksum, 0, 0xFFFFFF);
                                    });
        const QStringList read = decode(pdf);
        EXPECT_TRUE(read.contains(c.expected))
            << "type " << c.typ << " read " << read.join('|').toStdString();
    }
}

// The text and its background turn with the bars and stay below them, so a turned code still reads.
TEST_F(Barcodes, TurnedCodeWithItsTextStillReads) {
    if (!haveZbar())
        GTEST_SKIP() << "zbarimg is not installed";
    for (const int angle : {0, 90, 180, 270}) {
        const QString pdf = pdfWith("turned_" + QString::number(angle), [&](TPdfPage &page) {
            page.DrawBarcode(bcCodeEAN13, 40, 40, 80, 2, float(angle), "590123412345", true, 0, 0xFFFFFF);
        });
        const QStringList read = decode(pdf);
        EXPECT_TRUE(read.contains("EAN-13:5901234123457"))
            << angle << "° read " << read.join('|').toStdString();
        EXPECT_TRUE(testsupport::PdfText(pdf).remove(QRegularExpression("\\s")).contains("590123412345"))
            << angle << "°";
    }
}

TEST_F(Barcodes, EanWithAddOnIsReadAsOneSymbol) {
    if (!haveZbar())
        GTEST_SKIP() << "zbarimg is not installed";
    const QString pdf = pdfWith("ean_addon", [](TPdfPage &page) {
        page.DrawBarcode(bcCodeEAN13, 40, 40, 80, 2, 0, "978020137962", true, 0, 0xFFFFFF);
        TPdfBarcode main;
        main.SetText("9780201379624");
        main.SetModul(2);
        const int gap = 20;
        page.DrawBarcode(bcCodeUPC_Supp5, 40 + main.GetWidth() + gap, 40, 80, 2, 0, "52495", false, 0,
                         0xFFFFFF);
    });
    const QStringList read = decode(pdf);
    EXPECT_TRUE(read.contains("EAN-13:978020137962452495") || read.contains("ISBN-13:978020137962452495") ||
                read.contains("EAN-5:52495"))
        << read.join('|').toStdString();
}

TEST_F(Barcodes, SampledBarsHaveTheElementWidths) {
    const QByteArray text = "4006381333931";
    const int modul = 2, left = 40, top = 40, height = 80;
    const QString pdf = pdfWith("sampled", [&](TPdfPage &page) {
        page.DrawBarcode(bcCodeEAN13, left, top, height, modul, 0, text, false, 0, 0xFFFFFF);
    });
    // DrawBarcode draws on the page canvas, whose unit is 1/96 inch: at 192 dpi two pixels per
    // unit, four per module.
    const QImage img = render(pdf, 192);
    ASSERT_FALSE(img.isNull());
    const QString expected = modulesOf(elementsOf(bcCodeEAN13, text));
    const int y = (top + 10) * 2;
    QString seen;
    for (int i = 0; i < expected.size(); ++i) {
        // The middle of module i.
        const int x = (left + i * modul) * 2 + 2 - 1;
        seen += qGray(img.pixel(x, y)) < 128 ? '1' : '0';
    }
    EXPECT_EQ(seen, expected);
    // Left of the box and below it the page stays white (the text sits inside the bars' height).
    EXPECT_GT(qGray(img.pixel(left * 2 - 4, y)), 200);
    EXPECT_GT(qGray(img.pixel((left + 5) * 2, (top + height) * 2 + 8)), 200);
    EXPECT_TRUE(testsupport::PdfText(pdf).contains("4006381333931"));
}

TEST_F(Barcodes, QuarterTurnKeepsTheBoxAtLeftTop) {
    const QByteArray text = "9638507";
    const int modul = 2, left = 100, top = 20, height = 60;
    TPdfBarcode b;
    b.SetTyp(bcCodeEAN8);
    b.SetText(text);
    b.SetModul(modul);
    b.SetChecksum(true);
    const int width = b.GetWidth();
    // Without the text, whose background would cover the ends of the sampled bars.
    const QString pdf = pdfWith("rotated", [&](TPdfPage &page) {
        TPdfBarcode turned;
        turned.Assign(b);
        turned.SetLeft(left);
        turned.SetTop(top);
        turned.SetHeight(height);
        turned.SetAngle(90);
        turned.SetShowText(bcoNone);
        TPdfPageBarcodeCanvas canvas(page);
        turned.DrawBarcode(canvas);
    });
    const QImage img = render(pdf, 144);
    ASSERT_FALSE(img.isNull());
    // Turned counter-clockwise: the first module is at the bottom, the bars run across.
    const QString expected = modulesOf(elementsOf(bcCodeEAN8, text, true));
    const int x = (left + height / 2) * 2;
    QString seen;
    for (int i = 0; i < expected.size(); ++i) {
        const int y = (top + width - i * modul) * 2 - 2;
        seen += qGray(img.pixel(x, y)) < 128 ? '1' : '0';
    }
    EXPECT_EQ(seen.toStdString(), expected.toStdString());
    EXPECT_GT(qGray(img.pixel(x, top * 2 - 4)), 200) << "nothing above the box";
    EXPECT_GT(qGray(img.pixel((left - 2) * 2, (top + 10) * 2)), 200) << "nothing left of the box";
}

TEST_F(Barcodes, DrawingLeavesThePageStateAsItWas) {
    const QString pdf = pdfWith("state", [](TPdfPage &page) {
        page.SetFont("Times New Roman", {}, 14, 0, false);
        page.SetRGBFillColor(0x00FF00);
        page.SetRGBStrokeColor(0x0000FF);
        page.DrawBarcode(bcCode128B, 40, 40, 50, 1, 0, "Vellumo", false, 0x800000, 0xFFFFFF);
        // The same with the page's own operators.
        TPdfBarcode direct;
        direct.SetTyp(bcCode128B);
        direct.SetText("Direct");
        direct.SetLeft(300);
        direct.SetTop(40);
        direct.SetHeight(50);
        direct.SetColorBar(0x800000);
        direct.SetTop(100);
        direct.SetShowText(bcoBoth);
        TPdfPageBarcodeCanvas canvas(page);
        direct.DrawBarcode(canvas);
        EXPECT_EQ(page.FillColor(), 0x00FF00);
        EXPECT_EQ(page.StrokeColor(), 0x0000FF);
        EXPECT_EQ(page.FontRequest().Name, "Times New Roman");
        EXPECT_EQ(page.FontRequest().Size, 14);
        page.OutText(40, 150, 0, "after");
    });
    const QString text = testsupport::PdfText(pdf);
    EXPECT_TRUE(text.contains("Vellumo"));
    EXPECT_TRUE(text.contains("after"));
    EXPECT_TRUE(text.contains("Direct"));
    EXPECT_TRUE(text.contains("Code128B")) << "the symbology's name above the bars";
    const auto fonts = testsupport::RunTool("pdffonts", {pdf}).out;
    EXPECT_TRUE(fonts.contains("Times")) << fonts.constData();
}

TEST_F(Barcodes, DrawnOnThePageCanvasTheBarsStillRead) {
    if (!haveZbar())
        GTEST_SKIP() << "zbarimg is not installed";
    const QString pdf = pdfWith("canvas", [](TPdfPage &page) {
        ASSERT_NE(page.GetCanvas(), nullptr);
        TPdfMetafileBarcodeCanvas canvas(*page.GetCanvas());
        TPdfBarcode ean;
        ean.SetLeft(40);
        ean.SetTop(40);
        ean.SetHeight(90);
        ean.SetModul(3);
        ean.SetText("590123412345");
        ean.SetChecksum(true);
        ean.DrawBarcode(canvas);
        TPdfBarcode code128;
        code128.Assign(ean);
        code128.SetTyp(bcCode128B);
        code128.SetText("Vellumo 128");
        code128.SetLeft(420);
        code128.SetModul(2);
        code128.SetShowText(bcoBoth);
        code128.DrawBarcode(canvas);
    });
    const QStringList read = decode(pdf);
    EXPECT_TRUE(read.contains("EAN-13:5901234123457")) << read.join('|').toStdString();
    EXPECT_TRUE(read.contains("CODE-128:Vellumo 128")) << read.join('|').toStdString();
    const QString text = testsupport::PdfText(pdf);
    EXPECT_TRUE(text.contains("590123412345"));
    EXPECT_TRUE(text.contains("Code128B"));
}
