// TPdfPage: geometry, sizes and orientation, the operators' content lines and the content stream.
#include "pdf/document/PdfDoc.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

using namespace pdf;

namespace {

// Decodes a zlib stream into a buffer sized at twenty times the input plus 1024 bytes. Content
// larger than that makes uncompress fail, and the expectation then fails the test; the buffer is
// not grown.
QByteArray inflate(const QByteArray &in) {
    QByteArray out(static_cast<qsizetype>(in.size()) * 20 + 1024, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(in.constData()), static_cast<uLong>(in.size())),
              Z_OK);
    // uncompress sets size to the number of bytes it actually wrote, so the resize trims off the
    // zero padding.
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// A started document on a buffer, with its first page current.
struct PageFixture : ::testing::Test {
    platform::ScopedScriptedUi ui;
    TPdfDocument doc;
    QBuffer out;
    PageFixture() {
        // The document writes into this in-memory buffer with compression off. contentOf and the
        // raw-output checks therefore see plain text, unless a test turns compression back on.
        out.open(QIODevice::ReadWrite);
        doc.SetOutputStream(&out);
        doc.SetCompressionMethod(cmNone);
        doc.BeginDoc();
    }
    // CurrentPage is dereferenced without a check, so this is only valid while the document has a
    // current page.
    TPdfPage &page() { return *doc.CurrentPage(); }
    // The lines the drawing calls added after the page's own first lines.
    QList<QByteArray> drawn(const std::function<void(TPdfPage &)> &draw) {
        // The count is taken before drawing so that the page's own opening lines are left out. The
        // result is only what draw appended; for example, one Rectangle call gives a single "re"
        // line.
        const qsizetype before = page().ContentLines().size();
        draw(page());
        return page().ContentLines().mid(before);
    }
    // Ends the document and returns the decoded content of page index i.
    QByteArray contentOf(int i) {
        TPdfStreamObject *contents = nullptr;
        TPdfDictionaryObject *dict = doc.PageList.at(static_cast<std::size_t>(i)).Page;
        // The stream is resolved from the page dictionary first. EndDoc then runs only if the
        // document is still open with a page, so contentOf also works after a test has ended the
        // document itself.
        contents = static_cast<TPdfStreamObject *>(doc.Resolve(dict->ValueByKey("Contents")));
        if (doc.DocumentStarted() && doc.CurrentPage())
            doc.EndDoc();
        QByteArray data = contents->ReadAll();
        // The bytes are inflated only when the stream dictionary has a Filter entry. With cmNone
        // set in the constructor, the raw text comes back unchanged.
        return contents->Dictionary()->FindValue("Filter") >= 0 ? inflate(data) : data;
    }
    // Copies everything written to the buffer into a file in the test folder, so that qpdf and
    // pdfinfo can check it. It is called after the document has ended.
    QString save(const QString &name) {
        const QString path = testsupport::TestDir() + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(out.data());
        return path;
    }
};

// Turns C strings into the QByteArray list that drawn returns, so expected lines can be written
// inline.
QList<QByteArray> lines(std::initializer_list<const char *> l) {
    QList<QByteArray> out;
    for (const char *s : l)
        out << QByteArray(s);
    return out;
}

// A user-defined portrait page 612.4 x 400 points, as the album makes them.
void albumPage(TPdfPage &p) {
    // The size is made user-defined before the orientation and dimensions are set. The MediaBox
    // later keeps 612.4 at float precision (612.4000244), while GetPageWidth reports 612.
    p.SetPageSize(psUserDefined);
    p.SetOrientation(vpoPortrait);
    p.SetPageWidth(612.4f);
    p.SetPageHeight(400);
}

} // namespace

using PdfPage = PageFixture;

TEST_F(PdfPage, NewPageContentIsFramedLineForLine) {
    // A fresh page holds only its frame: black stroke and fill, text rendering mode 0, and an
    // empty q/Q pair between CRLF blank lines.
    EXPECT_EQ(contentOf(0), "\r\n\r\n0 0 0 RG\r\n0 0 0 rg\r\n0 Tr\r\nq\r\nQ\r\n\r\n\r\n");
    EXPECT_TRUE(testsupport::QpdfClean(save("new-page.pdf")));
}

TEST_F(PdfPage, CompressedContentDeflatesTheSameText) {
    // Compression is switched on after the page was started, yet the written stream still comes
    // out deflated. The setting therefore applies to this already open page.
    doc.SetCompressionMethod(cmFlateDecode);
    // Y is measured down from the top. On A4, with height 842, (0,0) is written as "0 842 m" and
    // (10,10) as "10 832 l".
    page().MoveTo(0, 0);
    page().LineTo(10, 10);
    page().Stroke();
    // The stream pointer is taken before EndDoc so that its stored size and bytes can be inspected
    // afterwards.
    TPdfStreamObject *contents = page().ContentsStream();
    doc.EndDoc();
    // The written /Length must equal the compressed DataSize, not the length of the plain text.
    EXPECT_TRUE(out.data().contains("<< /Length " + QByteArray::number(contents->DataSize()) +
                                    " /Filter [ /FlateDecode ] >> \nstream\n"));
    EXPECT_EQ(inflate(contents->ReadAll()),
              "\r\n\r\n0 0 0 RG\r\n0 0 0 rg\r\n0 Tr\r\n0 842 m\r\n10 832 l\r\nS\r\nq\r\nQ\r\n\r\n\r\n");
    EXPECT_TRUE(testsupport::QpdfClean(save("compressed.pdf")));
}

TEST_F(PdfPage, AlbumPageSizeAndRectangle) {
    albumPage(page());
    EXPECT_EQ(page().PageSize(), psUserDefined);
    // The getter reports 612.4 as whole points, while the MediaBox checked below keeps the
    // fractional width.
    EXPECT_EQ(page().GetPageWidth(), 612.0f);
    EXPECT_EQ(page().GetPageHeight(), 400.0f);
    // Y is flipped against the 400-point height: 400 - 20 - 50 = 330 is the lower-left corner
    // written for the re operator.
    EXPECT_EQ(drawn([](TPdfPage &p) { p.Rectangle(10, 20, 100, 50); }), lines({"10 330 100 50 re"}));
    doc.EndDoc();
    EXPECT_TRUE(out.data().contains("/MediaBox [ 0 0 612.4000244 400 ] "));
    const QString path = save("album-page.pdf");
    EXPECT_TRUE(testsupport::QpdfClean(path));
    EXPECT_TRUE(QString::fromUtf8(testsupport::RunTool("pdfinfo", {path}).out)
                    .contains(QRegularExpression("Page size: +612.4 x 400 pts")));
}

TEST_F(PdfPage, OperatorLines) {
    albumPage(page());
    struct Case {
        std::function<void(TPdfPage &)> draw;
        QList<QByteArray> expected;
    };
    // Colours are 0xBBGGRR values. In 0xFF0080, red is 0x80 (128/255 = 0.502, written as 0.5) and
    // blue is 0xFF. A colour of -1 is written as black.
    const Case cases[] = {
        {[](TPdfPage &p) { p.SetRGBFillColor(0xFF0080); }, lines({"0.5 0 1 rg"})},
        {[](TPdfPage &p) { p.SetRGBStrokeColor(0xFFFFFF); }, lines({"1 1 1 RG"})},
        {[](TPdfPage &p) { p.SetRGBColor(-1); }, lines({"0 0 0 RG", "0 0 0 rg"})},
        {[](TPdfPage &p) { p.SetGrayColor(0.25); }, lines({"0.25 G", "0.25 g"})},
        {[](TPdfPage &p) {
             // Each dash array item is written followed by a space, which gives "[3 2 ]".
             p.SetDash({3, 2}, 0);
         },
         lines({"[3 2 ] 0 d"})},
        {[](TPdfPage &p) {
             // A pattern containing a zero length is written as an empty array (a solid line), but
             // the phase 1 is kept.
             p.SetDash({0, 2}, 1);
         },
         lines({"[] 1 d"})},
        {[](TPdfPage &p) { p.NoDash(); }, lines({"[] 0 d"})},
        {[](TPdfPage &p) { p.SetLineWidth(1.5f); }, lines({"1.5 w"})},
        {[](TPdfPage &p) {
             // Round end cap is written as 1 J and bevel join as 2 j.
             p.SetLineCap(lcRoundEnd);
             p.SetLineJoin(ljBevelJoin);
         },
         lines({"1 J", "2 j"})},
        {[](TPdfPage &p) {
             // SetMiterLimit writes M and SetFlat writes the flatness operator i.
             p.SetMiterLimit(10);
             p.SetFlat(3);
         },
         lines({"10 M", "3 i"})},
        {[](TPdfPage &p) { p.Concat(1, 0, 0, 1, 10.005f, -3.333f); }, lines({"1 0 0 1 10.01 -3.33 cm"})},
        {[](TPdfPage &p) {
             // Y is flipped against 400 and values are rounded to two decimals: 3.125 becomes
             // 3.13, and y 2 becomes 398.
             p.MoveTo(1, 2);
             p.LineTo(3.125f, 4);
         },
         lines({"1 398 m", "3.13 396 l"})},
        {[](TPdfPage &p) { p.CurveToC(1, 2, 3, 4, 5, 6); }, lines({"1 398 3 396 5 394 c"})},
        {[](TPdfPage &p) {
             // CurveToV leaves out the first control point and CurveToY the second; both flip
             // every y against 400.
             p.CurveToV(3, 4, 5, 6);
             p.CurveToY(1, 2, 5, 6);
         },
         lines({"3 396 5 394 v", "1 398 5 394 y"})},
        {[](TPdfPage &p) { p.RMoveTo(7, 8); }, lines({"7 8 m"})},
        {[](TPdfPage &p) { p.MFRectangle(10, 20, 110, 70); }, lines({"10 330 100 50 re"})},
        // 380 - 0.005 is 379.995000000112: rounded up, not cut to single precision first.
        {[](TPdfPage &p) { p.Rectangle(10, 20, 100, 0.005f); }, lines({"10 380 100 0 re"})},
        {[](TPdfPage &p) {
             // Each path-painting or clipping call writes exactly its one operator, in call order.
             p.NewPath();
             p.ClosePath();
             p.Stroke();
             p.ClosePathStroke();
             p.Fill();
             p.EoFill();
             p.FillAndStroke();
             p.EoFillAndStroke();
             p.ClosePathFillAndStroke();
             p.ClosePathEoFillAndStroke();
             p.Clip();
             p.EoClip();
         },
         lines({"n", "h", "S", "s", "f", "f*", "B", "B*", "b", "b*", "W", "W*"})},
        {[](TPdfPage &p) { p.SetTextRenderingMode(trClipping); }, lines({"7 Tr"})},
        {[](TPdfPage &p) { p.RectangleRotate(10, 20, 100, 50, 0); },
         lines({"10 380 m", "110 380 l", "110 330 l", "10 330 l"})},
        {[](TPdfPage &p) { p.RectangleRotate(10, 20, 100, 50, 90); },
         lines({"10 380 m", "10 280 l", "-40 280 l", "-40 380 l"})},
        {[](TPdfPage &p) { p.Ellipse(0, 0, 100, 50); },
         lines({"0 375 m", "0 388.75 22.5 400 50 400 c", "77.5 400 100 388.75 100 375 c",
                "100 361.25 77.5 350 50 350 c", "22.5 350 0 361.25 0 375 c"})},
        {[](TPdfPage &p) { p.Circle(50, 50, 10); }, lines({"40 350 m", "40 355.5 c", "", "", ""})},
    };
    // All cases run in order on the same page. RMoveTo writes its offsets unflipped. MFRectangle
    // takes two corners and writes width 110-10 and height 70-20. Concat rounds 10.005 to 10.01.
    // RectangleRotate by 90 turns the edges about the first corner, (10,380).
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QList<QByteArray> got = drawn(cases[i].draw);
        // The circle's control points depend on an arc constant, so only its move and the start of
        // its first curve are pinned down. The empty strings in its expected list only mark this
        // case.
        if (cases[i].expected.size() == 5 && cases[i].expected[2].isEmpty()) { // the circle: shape only
            ASSERT_EQ(got.size(), 5);
            EXPECT_EQ(got[0], "40 350 m");
            EXPECT_TRUE(got[1].startsWith("40 355.5 ") && got[1].endsWith(" c")) << got[1].constData();
            continue;
        }
        EXPECT_EQ(got, cases[i].expected) << "case " << i;
    }
    // SetGrayColor(0.25) was the last colour call: 0.25 * 255 = 63.75 rounds to 64, which is 0x40
    // in each channel.
    EXPECT_EQ(page().FillColor(), 0x404040);
    EXPECT_EQ(page().StrokeColor(), 0x404040);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(save("operators.pdf")));
}

TEST_F(PdfPage, RoundRectArcAndPie) {
    albumPage(page());
    // The corners are (10,10) and (110,60), with a corner width of 20 and height of 10. The path
    // starts one corner radius in, at x 20, on the flipped top edge 400 - 10 = 390, and ends with
    // h.
    const QList<QByteArray> rr = drawn([](TPdfPage &p) { p.RoundRect(10, 10, 110, 60, 20, 10); });
    ASSERT_EQ(rr.size(), 10);
    EXPECT_EQ(rr[0], "20 390 m");
    EXPECT_EQ(rr[1], "100 390 l");
    EXPECT_EQ(rr[2], "105.52 390 110 387.76 110 385 c");
    EXPECT_EQ(rr[9], "h");

    std::pair<float, float> start;
    const QList<QByteArray> arc =
        drawn([&](TPdfPage &p) { start = p.DrawArc(0, 0, 101, 101, 50.5f, 0, 101, 50.5f); });
    EXPECT_EQ(arc, lines({"100.5 349.5 m", "100.5 377.11 78.11 399.5 50.5 399.5 c"}));
    EXPECT_FLOAT_EQ(start.first, 100.5f);
    EXPECT_FLOAT_EQ(start.second, 50.5f);
    // A full turn comes in four quarters.
    EXPECT_EQ(drawn([](TPdfPage &p) { p.DrawArc(0, 0, 101, 101, 101, 50.5f, 101, 50.5f); }).size(), 5);
    // After its arc, the pie draws lines to the flipped centre (50.5, 349.5) and moves back to the
    // arc's start.
    const QList<QByteArray> pie = drawn([](TPdfPage &p) { p.DrawPie(0, 0, 101, 101, 50.5, 0, 101, 50.5); });
    ASSERT_EQ(pie.size(), 5);
    EXPECT_EQ(pie.mid(2), lines({"50.5 349.5 l", "100.5 349.5 m", "50.5 349.5 l"}));
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(save("figures.pdf")));
}

TEST_F(PdfPage, GraphicsStateDepth) {
    // A restore with nothing saved returns false and writes no Q, so Q lines cannot outnumber q
    // lines.
    EXPECT_TRUE(drawn([](TPdfPage &p) { EXPECT_FALSE(p.GStateRestore()); }).isEmpty());
    EXPECT_EQ(drawn([](TPdfPage &p) {
                  p.GStateSave();
                  p.GStateSave();
                  EXPECT_TRUE(p.GStateRestore());
                  EXPECT_TRUE(p.GStateRestore());
                  EXPECT_FALSE(p.GStateRestore());
              }),
              lines({"q", "q", "Q", "Q"}));
}

TEST_F(PdfPage, StandardSizesAndOrientation) {
    // The default page is A4 portrait; its height of 842 is where y 0 lands.
    EXPECT_EQ(drawn([](TPdfPage &p) { p.MoveTo(0, 0); }), lines({"0 842 m"}));
    page().SetOrientation(vpoPortrait); // already portrait: nothing changes
    EXPECT_EQ(page().PageSize(), psA4);
    // Turning to landscape swaps width and height and marks the size as user-defined, giving 842 x
    // 595.
    page().SetOrientation(vpoLandscape);
    EXPECT_EQ(page().PageSize(), psUserDefined);
    EXPECT_EQ(page().Orientation(), vpoLandscape);
    EXPECT_EQ(page().GetPageWidth(), 842.0f);
    EXPECT_EQ(page().GetPageHeight(), 595.0f);

    struct Case {
        TPdfPageSize size;
        TPdfPageOrientation orientation;
        const char *pdfinfo;
    };
    const Case cases[] = {
        {psLetter, vpoPortrait, "612 x 792 pts (letter)"},
        {psA3, vpoPortrait, "842 x 1190 pts"},
        {psLegal, vpoLandscape, "1008 x 612 pts"},
        {psB5, vpoPortrait, "516 x 728 pts"},
        {psC5, vpoPortrait, "459 x 649 pts"},
        {ps8x11, vpoPortrait, "576 x 792 pts"},
        {psB4, vpoPortrait, "728 x 1031 pts"},
        {psA5, vpoLandscape, "595 x 419 pts"},
        {psFolio, vpoPortrait, "612 x 936 pts"},
        {psExecutive, vpoPortrait, "522 x 756 pts"},
        {psEnvB4, vpoPortrait, "728 x 1031 pts"},
        {psEnvB5, vpoPortrait, "499 x 708 pts"},
        {psEnvC6, vpoLandscape, "459 x 323 pts"},
        {psEnvDL, vpoPortrait, "312 x 623 pts"},
        {psEnvMonarch, vpoPortrait, "279 x 540 pts"},
        {psEnv9, vpoPortrait, "279 x 639 pts"},
        {psEnv10, vpoLandscape, "684 x 297 pts"},
        {psEnv11, vpoPortrait, "324 x 747 pts"},
    };
    // Each case gets a new page, while page 1 stays the landscape A4 from above. pdfinfo therefore
    // reports 19 pages, with case i on page i + 2.
    for (const Case &c : cases) {
        doc.AddPage();
        page().SetPageSize(c.size);
        page().SetOrientation(c.orientation);
    }
    doc.EndDoc();
    const QString path = save("sizes.pdf");
    ASSERT_TRUE(testsupport::QpdfClean(path));
    const QString info =
        QString::fromUtf8(testsupport::RunTool("pdfinfo", {"-f", "1", "-l", "99", path}).out);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+19\n")));
    EXPECT_TRUE(info.contains(QRegularExpression("Page +1 size: +842 x 595 pts")));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +%1 size: +%2")
                                                         .arg(i + 2)
                                                         .arg(QRegularExpression::escape(cases[i].pdfinfo)))))
            << "page " << i + 2 << "\n"
            << info.toStdString();
}

TEST_F(PdfPage, ScaledPagesAndShiftedMediaBoxConvertLengthsByScaleOnly) {
    // A page whose MediaBox does not start at the origin.
    TPdfArrayObject *box = static_cast<TPdfArrayObject *>(page().PageDictionary()->ValueByKey("MediaBox"));
    // Moving the MediaBox origin to (100,50) while its upper corner stays put makes the size
    // user-defined. X is shifted by the origin, y still counts down from 842, and lengths stay as
    // given.
    static_cast<TPdfNumericObject *>(box->GetIndexedItem(0))->SetValue(100);
    static_cast<TPdfNumericObject *>(box->GetIndexedItem(1))->SetValue(50);
    // AddPage makes the new page current, so page 0 is selected again before drawing.
    doc.AddPage();
    doc.SetCurrentPageNumber(0);
    EXPECT_EQ(page().PageSize(), psUserDefined);
    EXPECT_EQ(drawn([](TPdfPage &p) {
                  p.Rectangle(10, 20, 30, 40);
                  p.SetLineWidth(2);
                  p.MoveTo(0, 0);
              }),
              lines({"110 782 30 40 re", "2 w", "100 842 m"}));

    // Document resolution 144 on a standard size: every length and position is halved.
    doc.SetResolution(144);
    // At resolution 144 on a standard size, Rectangle(20,40,60,80) becomes x 10, y 842 - 20 - 40 =
    // 782, size 30 x 40, and line width 4 becomes 2.
    doc.AddPage();
    EXPECT_EQ(drawn([](TPdfPage &p) {
                  p.Rectangle(20, 40, 60, 80);
                  p.SetLineWidth(4);
              }),
              lines({"10 782 30 40 re", "2 w"}));
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(save("shifted.pdf")));
}

TEST_F(PdfPage, CanvasLivesUntilThePageCloses) {
    ASSERT_NE(doc.GetCanvas(), nullptr);
    EXPECT_EQ(doc.GetCanvas()->Font.Name, "Arial");
    EXPECT_EQ(doc.GetCanvas()->Font.PixelsPerInch, 72);
    albumPage(page());
    ASSERT_NE(page().GetCanvas(), nullptr);
    EXPECT_EQ(page().GetMetafile()->Width(), 816); // 612 points at 96 pixels per inch
    EXPECT_EQ(page().GetMetafile()->Height(), 533);
    // Closing the page releases both the page canvas and the document canvas.
    page().ClosePage();
    EXPECT_EQ(page().GetCanvas(), nullptr);
    EXPECT_EQ(doc.GetCanvas(), nullptr);
}

TEST_F(PdfPage, PageWithoutResourcesIsRefused) {
    doc.AddPage();
    // Without its Resources entry, the first page cannot be made current again. The switch throws,
    // and no page is current afterwards.
    doc.PageList[0].Page->DeleteValue("Resources");
    try {
        doc.SetCurrentPageNumber(0);
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid page resources.");
    }
    EXPECT_EQ(doc.CurrentPage(), nullptr);
}

TEST_F(PdfPage, ResourceNamesCompareWithoutCase) {
    // The comparison ignores case. For kind 1 it is made against the document's font names; for
    // kind 0 against the image table and the page's XObject names. The results fit the index of
    // the match (F1 at 1, Im0 and Logo at 0) and -1 for no match.
    doc.FontResourceNames = {"F0", "F1"};
    doc.ImageTable.push_back({0, "Im0", nullptr, 1, 1});
    page().XObjectNames() << "Logo";
    EXPECT_EQ(page().CompareResName(1, "f1"), 1);
    EXPECT_EQ(page().CompareResName(1, "F2"), -1);
    EXPECT_EQ(page().CompareResName(0, "IM0"), 0);
    EXPECT_EQ(page().CompareResName(0, "logo"), 0);
    EXPECT_EQ(page().CompareResName(0, "Im1"), -1);
}

TEST_F(PdfPage, OperatorsWritePointsUnderACommaDecimalLocale) {
    // The previous locale is saved so it can be restored before any expectation runs. A
    // comma-decimal locale must not change the dots the operators write.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr);
    albumPage(page());
    const QList<QByteArray> got = drawn([](TPdfPage &p) {
        p.Rectangle(10.25f, 20.5f, 100.75f, 50.125f);
        p.SetGrayFillColor(0.5);
        p.SetLineWidth(0.3f);
    });
    std::setlocale(LC_ALL, previous.c_str());
    // The height 50.125 rounds to 50.13, and y = 400 - 20.5 - 50.125 = 329.375 rounds to 329.38.
    EXPECT_EQ(got, lines({"10.25 329.38 100.75 50.13 re", "0.5 g", "0.3 w"}));
}
