// Converter text and bitmaps, and whole pages drawn on the canvas.
#include "MetafileFixture.h"

#include "pdf/page/PdfPageText.h"
#include "platform/metafile/MetafileCanvas.h"

#include <QImage>
#include <QRegularExpression>

using namespace metafiletest;

namespace {

// Fills a font record with the face, the height in logical units (negative, as in every call here,
// for the character height), the charset and the escapement in tenths of a degree; every other
// field keeps its default.
LogFontW font(const char *face, int height, uint8_t charset = DEFAULT_CHARSET, int escapement = 0) {
    LogFontW f;
    f.Height = height;
    f.CharSet = charset;
    f.Escapement = escapement;
    f.SetFace(face);
    return f;
}

// Makes a text record that draws the UTF-16 string at the reference point, with every other field
// left at the record's defaults.
EmrText word(const char16_t *text, PointL at) {
    EmrText t;
    t.Reference = at;
    t.Wide = text;
    return t;
}

} // namespace

TEST_F(MetafileFixture, TextSetsFontColourAndPosition) {
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, font("Arial", -16)});
    add(Emr::SelectObject, EmrValue{1});
    add(Emr::ExtTextOutW, word(u"Hello", {10, 20}));
    const QList<QByteArray> lines = play();
    EXPECT_EQ(page().FontRequest().Name, "Arial");
    // A height of -16 pixels becomes a 12-point font request, 16 * 0.75.
    EXPECT_FLOAT_EQ(page().FontRequest().Size, 12.0f);
    ASSERT_FALSE(lines.isEmpty());
    // The text colour, black here, is the first line written.
    EXPECT_EQ(lines.first(), "0 0 0 rg");
    // At x 7.5, with the baseline one ascent below the top of the text at y 15.
    bool placed = false;
    // The text matrix's last two numbers are its x and y. x must be 10 * 0.75 = 7.5, and the
    // baseline must lie below the text top at 842 - 15 but within 16 points of it; the last Tm
    // line decides.
    for (const QByteArray &l : lines)
        if (l.endsWith(" Tm")) {
            const QList<QByteArray> n = l.split(' ');
            placed = n.at(4) == "7.5" && n.at(5).toFloat() < 842 - 15 && n.at(5).toFloat() > 842 - 15 - 16;
        }
    EXPECT_TRUE(placed) << lines.join('|').constData();
    const QString path = finish("hello.pdf");
    EXPECT_TRUE(testsupport::PdfText(path).contains("Hello"));
}

TEST_F(MetafileFixture, OpaqueAndClippedBackgrounds) {
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, font("Arial", -16)});
    add(Emr::SelectObject, EmrValue{1});
    EmrText t = word(u"Hello", {10, 20});
    t.Rect = {8, 16, 48, 28};
    add(Emr::ExtTextOutW, t); // the background is opaque at start
    QList<QByteArray> lines = play();
    // The white background is filled first over the text box: left 8 and bottom 28 give 6 and 842
    // - 21 = 821, and its 40 by 12 pixels give 30 by 9 points. Only then is the text colour set.
    EXPECT_EQ(lines.mid(0, 5), L({"1 1 1 rg", "n", "6 821 30 9 re", "f", "0 0 0 rg"}));

    reset();
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 96, 96}});
    t.Options = ETO_CLIPPED;
    add(Emr::ExtTextOutW, t);
    lines = play();
    // The first "Q" closes the IntersectClipRect clip, so that the text's own clip box can open in
    // its place.
    const qsizetype first = lines.indexOf("Q");
    ASSERT_GT(first, 0);
    EXPECT_EQ(lines.mid(first, 6), L({"Q", "q", "n", "6 821 30 9 re", "W", "n"}));
    // The text's clip is closed again after the text.
    EXPECT_TRUE(lines.mid(first + 6).contains("Q"));
    EXPECT_TRUE(lines.contains("0 770 72 72 re")); // the clip rectangle is written again after the text

    reset();
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    EmrText empty = t;
    empty.Wide.clear();
    add(Emr::ExtTextOutW, empty);
    // An empty string writes no lines at all.
    EXPECT_TRUE(play().isEmpty());
    finish("backgrounds.pdf");
}

TEST_F(MetafileFixture, FontFaceSizeAndEscapement) {
    struct Case {
        LogFontW font;
        const char *face;
        float size;
    };
    // A Helvetica request with charset 238 is answered with Arial, while the all-capitals
    // HELVETICA with the ANSI charset keeps its name as given. Heights of -16 and -32 pixels
    // become 12 and 24 points.
    const Case cases[] = {
        {font("Helvetica", -16, 238), "Arial", 12},
        {font("HELVETICA", -16, ANSI_CHARSET), "HELVETICA", 12},
        {font("Courier New", -32), "Courier New", 24},
    };
    for (const Case &c : cases) {
        reset();
        add(Emr::SetBkMode, EmrValue{TRANSPARENT});
        add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, c.font});
        add(Emr::SelectObject, EmrValue{1});
        add(Emr::ExtTextOutW, word(u"Ab", {0, 0}));
        play();
        EXPECT_EQ(page().FontRequest().Name, c.face);
        EXPECT_FLOAT_EQ(page().FontRequest().Size, c.size);
    }
    reset();
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    // An escapement of 900, which is 90 degrees, turns the text matrix to 0 1 -1 0.
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, font("Arial", -16, DEFAULT_CHARSET, 900)});
    add(Emr::SelectObject, EmrValue{1});
    add(Emr::ExtTextOutW, word(u"Up", {96, 96}));
    const QList<QByteArray> lines = play();
    bool turned = false;
    for (const QByteArray &l : lines)
        turned = turned || (l.startsWith("0 1 -1 0 ") && l.endsWith(" Tm"));
    EXPECT_TRUE(turned) << lines.join('|').constData();
    finish("fonts.pdf");
}

// Fonts that differ only in their width are different fonts: text at the natural width after
// narrowed text is drawn at its natural width, and narrowed text after it narrowed again.
TEST_F(MetafileFixture, FontWidthAloneMakesAnotherFont) {
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    LogFontW narrow = font("Arial", -40);
    narrow.Width = 9; // about half the face's average width
    LogFontW normal = narrow;
    normal.Width = 0;
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, narrow});
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{2, normal});
    const uint32_t fonts[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        add(Emr::SelectObject, EmrValue{fonts[i]});
        add(Emr::ExtTextOutW, word(u"WWWWWW", {40, 40 + 100 * i}));
    }
    QList<QByteArray> scalings;
    for (const QByteArray &l : play())
        if (l.endsWith(" Tz"))
            scalings << l;
    // The conversion sets 100 again at its end.
    ASSERT_EQ(scalings.size(), 4) << scalings.join('|').constData();
    // The natural-width text switches the horizontal scaling back to 100.
    EXPECT_EQ(scalings[1], "100 Tz");
    // The second narrowed run writes the same scaling as the first, so a change of width alone is
    // not skipped as the same font.
    EXPECT_EQ(scalings[2], scalings[0]);

    const QImage img = RenderGrey(finish("font-width.pdf"), 72);
    ASSERT_FALSE(img.isNull());
    int width[3];
    for (int i = 0; i < 3; ++i) {
        const int top = 30 + 75 * i; // 100 pixels apart are 75 points
        const auto span = inkSpan(img, top, top + 30);
        ASSERT_GT(span.second, span.first) << "text " << i;
        width[i] = span.second - span.first;
    }
    // The natural text must be over 1.5 times as wide as the narrowed one, and the narrowed text
    // drawn again must match the first within one pixel.
    EXPECT_GT(width[1], width[0] * 3 / 2) << "natural after narrowed";
    EXPECT_NEAR(width[2], width[0], 1) << "narrowed again";
}

TEST_F(MetafileFixture, BitmapsBecomeImages) {
    EmrBitmap colour;
    colour.Source = testsupport::MakeTestImage(8, 6, QImage::Format_RGB32);
    colour.BitCount = 24;
    colour.cxSrc = 8;
    colour.cySrc = 6;
    colour.Bounds = {0, 0, 96, 72};
    // Each StretchDIBits record keeps its own source: a 24-bit one and, next, a 1-bit one.
    add(Emr::StretchDIBits, colour);
    EmrBitmap mono = colour;
    mono.Source = QImage(16, 4, QImage::Format_Mono);
    mono.Source.fill(1);
    mono.BitCount = 1;
    add(Emr::StretchDIBits, mono);
    add(Emr::StretchDIBits, colour); // every record adds its own image
    brush(1, BS_SOLID, 0xFF0000);
    EmrBitmap fill;
    fill.Rop = PATCOPY;
    fill.xDest = 0;
    fill.yDest = 96;
    fill.cxDest = 96;
    fill.cyDest = 96;
    add(Emr::BitBlt, fill);
    const QList<QByteArray> lines = play();
    // The PATCOPY fill uses the brush: COLORREF 0xFF0000 is blue, written 0 0 1 rg, and a box 96
    // pixels square at y 96 is 72 points square with its bottom at 842 - 144 = 698.
    EXPECT_EQ(lines.mid(lines.size() - 3), L({"0 0 1 rg", "0 698 72 72 re", "f"}));
    // Only the three bitmap records add images; the brush fill adds none.
    EXPECT_EQ(doc.ImageTable.size(), 3u);
    const QString path = finish("bitmaps.pdf");
    const QString list = QString::fromUtf8(testsupport::RunTool("pdfimages", {"-list", path}).out);
    int flate = 0, ccitt = 0;
    // pdfimages -list prints two header rows; column 8 of each row after them names the image
    // encoding.
    for (const QString &row : list.split('\n').mid(2)) {
        const QStringList cols = row.simplified().split(' ');
        if (cols.size() > 8) {
            flate += cols.at(8) == "image"; // pdfimages' name for Flate data
            ccitt += cols.at(8) == "ccitt";
        }
    }
    // The two colour bitmaps are stored with Flate and the 1-bit one as CCITT.
    EXPECT_EQ(flate, 2) << list.toStdString();
    EXPECT_EQ(ccitt, 1) << list.toStdString();
}

// A drawing made on the page canvas reaches the file through the document's default hook.
TEST_F(MetafileFixture, CanvasDrawingIsRenderedOnThePage) {
    platform::MetafileCanvas *canvas = doc.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->Pen.Style = platform::PenStyle::Clear;
    canvas->Brush.Color = 0x0000FF; // red
    // Canvas pixels are 0.75 points and the page is rendered at 72 dpi, so this square from 96 to
    // 192 lands at 72 to 144 in the picture.
    canvas->Rectangle(96, 96, 192, 192);
    canvas->Pen.Style = platform::PenStyle::Solid;
    canvas->Pen.Color = 0xFF0000; // blue
    canvas->Pen.Width = 8;
    canvas->MoveTo(0, 288);
    // The 8-pixel blue line at y 288 is 6 points thick around y 216.
    canvas->LineTo(384, 288);
    canvas->Brush.Style = platform::BrushStyle::Clear;
    canvas->Pen.Color = 0x00AA00;
    // With the clear brush the ellipse from 288 to 384 by 96 to 192 is only an outline, 216 to 288
    // by 72 to 144 in the picture.
    canvas->Ellipse(288, 96, 384, 192);
    canvas->Font.Name = "Arial";
    canvas->Font.Size = 20;
    canvas->Font.PixelsPerInch = 96;
    canvas->TextOut(96, 400, "Canvas");
    const QString path = finish("canvas.pdf");
    EXPECT_TRUE(testsupport::PdfText(path).contains("Canvas"));

    const QString prefix = testsupport::TestDir() + "canvas";
    // pdftoppm renders the page at 72 dpi into a single PNG named from the prefix.
    ASSERT_EQ(testsupport::RunTool("pdftoppm", {"-r", "72", "-png", "-singlefile", path, prefix}).exitCode,
              0);
    const QImage image(prefix + ".png");
    ASSERT_FALSE(image.isNull());
    struct Probe {
        int x, y;
        QRgb expected;
    };
    // The probes fall inside the red square, in white space above and left of it, on the blue
    // line, in the ellipse's hollow centre and on its top edge at y 72; each channel may be off by
    // 40 for anti-aliasing.
    for (const Probe &p : {Probe{108, 108, qRgb(255, 0, 0)}, Probe{60, 60, qRgb(255, 255, 255)},
                           Probe{150, 216, qRgb(0, 0, 255)}, Probe{252, 108, qRgb(255, 255, 255)},
                           Probe{216 + 36, 72, qRgb(0, 170, 0)}}) {
        const QRgb got = image.pixel(p.x, p.y);
        EXPECT_NEAR(qRed(got), qRed(p.expected), 40) << p.x << "," << p.y;
        EXPECT_NEAR(qGreen(got), qGreen(p.expected), 40) << p.x << "," << p.y;
        EXPECT_NEAR(qBlue(got), qBlue(p.expected), 40) << p.x << "," << p.y;
    }
}

TEST_F(MetafileFixture, AlignmentMovesTheText) {
    auto tm = [](const QList<QByteArray> &lines) {
        for (const QByteArray &l : lines)
            if (l.endsWith(" Tm")) {
                const QList<QByteArray> n = l.split(' ');
                // The x and y of the first text matrix written, or -1, -1 if there is none.
                return std::make_pair(n.at(4).toFloat(), n.at(5).toFloat());
            }
        return std::make_pair(-1.0f, -1.0f);
    };
    // Each run rebuilds the metafile with one alignment and the same text, whose four advances of
    // 20 units make it 80 units wide.
    auto run = [&](uint32_t align) {
        reset();
        add(Emr::SetBkMode, EmrValue{TRANSPARENT});
        add(Emr::SetTextAlign, EmrValue{align});
        add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, font("Arial", -16)});
        add(Emr::SelectObject, EmrValue{1});
        EmrText t = word(u"Wide", {200, 200});
        t.Dx = {20, 20, 20, 20};
        add(Emr::ExtTextOutW, t);
        return tm(play());
    };
    const auto top = run(0);
    const bool flagAfterTop = page().Text().Baseline;
    const auto baseline = run(TA_BASELINE);
    const bool flagAfterBaseline = page().Text().Baseline;
    const auto centre = run(TA_CENTER);
    const auto right = run(TA_RIGHT);
    EXPECT_TRUE(flagAfterTop);
    EXPECT_TRUE(flagAfterBaseline); // the conversion sets it again at its end
    // Left-top alignment keeps x at 200 * 0.75 = 150.
    EXPECT_FLOAT_EQ(top.first, 150);
    // Baseline alignment moves the text by the height the page gives for "Xg".
    EXPECT_NEAR(baseline.second - top.second, page().TextHeight("Xg"), 0.01);
    EXPECT_FLOAT_EQ(centre.first, 150 - 30); // r = 80 units, half of it 40, times 0.75
    // Right alignment moves it by the whole 80 units, 60 points.
    EXPECT_FLOAT_EQ(right.first, 150 - 60);
    finish("align.pdf");
}

TEST_F(MetafileFixture, BitBltCopiesItsSourceIntoTheBounds) {
    EmrBitmap blit;
    blit.Source = testsupport::MakeTestImage(20, 10, QImage::Format_RGB32);
    blit.BitCount = 24;
    blit.cxDest = 20;
    blit.cyDest = 10;
    blit.Bounds = {96, 96, 116, 106};
    // The first blit copies its 20 by 10 source into the bounds 96 to 116 by 96 to 106.
    add(Emr::BitBlt, blit);
    blit.Rop = 0x00AA0029; // a destination-only operation: ignored
    add(Emr::BitBlt, blit);
    const QList<QByteArray> lines = play();
    EXPECT_EQ(doc.ImageTable.size(), 1u);
    // One image placed by two cm lines: the bounds' left 96 and bottom 106 give 72 and 842 - 79.5
    // = 762.5, and its 20 by 10 pixels scale to 15 by 7.5 points.
    EXPECT_EQ(lines, L({"q", "1 0 0 1 72 762.5 cm", "15 0 0 7.5 0 0 cm", "/Im0 Do", "Q"}));
    finish("bitblt.pdf");
}

TEST_F(MetafileFixture, ShowMetafileExBracketsTheDrawing) {
    add(Emr::LineTo, EmrPoint{{96, 0}});
    const qsizetype before = page().ContentLines().size();
    pdf::ShowMetafileEx(page(), mf);
    // ShowMetafileEx wraps the converted drawing in its own "q" and "Q".
    EXPECT_EQ(page().ContentLines().mid(before), L({"q", "0 842 m", "72 842 l", "S", "Q"}));
    finish("showex.pdf");
}

TEST(MetafileCanvasRecords, ToolsAreMadeOnceAndReplacedWhenChanged) {
    Metafile mf;
    platform::MetafileCanvas canvas(mf);
    canvas.Pen.Color = 0x0000FF;
    canvas.LineTo(10, 10);
    canvas.LineTo(20, 20);
    canvas.Pen.Color = 0x00FF00;
    canvas.LineTo(30, 30);
    std::vector<Emr> kinds;
    for (const MetafileRecord &r : mf.Records())
        kinds.push_back(r.Kind());
    // The pen is created and selected once for both lines; a colour change creates a new pen and
    // selects it, and only then deletes the old one.
    EXPECT_EQ(kinds, (std::vector<Emr>{Emr::CreatePen, Emr::SelectObject, Emr::LineTo, Emr::LineTo,
                                       Emr::CreatePen, Emr::SelectObject, Emr::DeleteObject, Emr::LineTo}));
    // The new pen takes slot 2, and the DeleteObject names slot 1, the first pen.
    EXPECT_EQ(mf.Records()[4].As<EmrCreatePen>()->Slot, 2u);
    EXPECT_EQ(mf.Records()[6].As<EmrValue>()->Value, 1u);
    // Handles reads 3 after pens in slots 1 and 2.
    EXPECT_EQ(mf.Handles, 3);
}

// Clipping, saved states and the world transform, seen in the rendered page.
TEST_F(MetafileFixture, CanvasClipAndTransformAreRendered) {
    platform::MetafileCanvas *canvas = doc.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->Pen.Style = platform::PenStyle::Clear;
    canvas->SaveDC();
    // The clip lives inside the saved state, so RestoreDC(-1) removes it before the next
    // rectangle.
    canvas->IntersectClipRect(0, 0, 96, 96);
    canvas->Brush.Color = 0x0000FF;
    canvas->Rectangle(0, 0, 192, 192); // only its top-left quarter shows
    canvas->RestoreDC(-1);
    canvas->SetWorldTransform({2, 0, 0, 2, 0, 192});
    canvas->Brush.Color = 0x00FF00;
    canvas->Rectangle(0, 0, 48, 48); // 96 x 96 pixels from y 192
    const QString path = finish("canvas-clip.pdf");
    const QString prefix = testsupport::TestDir() + "canvas-clip";
    ASSERT_EQ(testsupport::RunTool("pdftoppm", {"-r", "72", "-png", "-singlefile", path, prefix}).exitCode,
              0);
    const QImage image(prefix + ".png");
    ASSERT_FALSE(image.isNull());
    // At 72 dpi one picture pixel is one point, so the clip box of 0 to 96 pixels ends at 72.
    EXPECT_EQ(image.pixel(36, 36), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(108, 36), qRgb(255, 255, 255)); // clipped away
    EXPECT_EQ(image.pixel(36, 108), qRgb(255, 255, 255));
    // The green square, 96 pixels high from y 192, covers 144 to 216 points: row 200 is inside it
    // and row 230 below it.
    EXPECT_EQ(image.pixel(60, 200), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(60, 230), qRgb(255, 255, 255));
}

TEST_F(MetafileFixture, StretchedDeviceAndBlendedBitmapsTakeTheirBoxes) {
    const QImage source = testsupport::MakeTestImage(4, 4, QImage::Format_RGB32);
    EmrBitmap stretch;
    stretch.Source = source;
    stretch.BitCount = 24;
    stretch.cxDest = 10;
    stretch.cyDest = 5;
    stretch.Bounds = {0, 0, 96, 48};
    add(Emr::StretchBlt, stretch);
    EmrBitmap device;
    device.Source = source;
    device.BitCount = 24;
    device.cxSrc = 4;
    device.cySrc = 4;
    device.Bounds = {96, 96, 100, 100};
    add(Emr::SetDIBitsToDevice, device);
    EmrBitmap blend = device;
    blend.Bounds = {0, 0, 48, 48};
    add(Emr::AlphaBlend, blend);
    EmrBitmap missing; // no source: the destination is filled in the current colour
    missing.cxDest = 96;
    missing.cyDest = 96;
    add(Emr::AlphaBlend, missing);
    const QList<QByteArray> lines = play();
    // StretchBlt's 96 by 48 bounds give 72 by 36 at 842 - 36 = 806; SetDIBitsToDevice's 4 pixels
    // give 3 points at 72, 842 - 75 = 767; AlphaBlend's 48 square gives 36. The AlphaBlend without
    // a source fills its 96-pixel destination.
    EXPECT_EQ(lines, L({"q", "1 0 0 1 0 806 cm", "72 0 0 36 0 0 cm", "/Im0 Do", "Q", //
                        "q", "1 0 0 1 72 767 cm", "3 0 0 3 0 0 cm", "/Im1 Do", "Q",  //
                        "q", "1 0 0 1 0 806 cm", "36 0 0 36 0 0 cm", "/Im2 Do", "Q", //
                        "0 770 72 72 re", "f"}));
    ASSERT_EQ(doc.ImageTable.size(), 3u);
    const QString path = finish("blits.pdf");
    const QString list = QString::fromUtf8(testsupport::RunTool("pdfimages", {"-list", path}).out);
    // The stretched image is stored at its 10 by 5 destination size, not at its 4 by 4 source
    // size.
    EXPECT_TRUE(list.contains(QRegularExpression("image\\s+10\\s+5\\s+rgb"))) << list.toStdString();
}

// Underline and strike-out stand where the letters are, whatever the vertical alignment: the
// underline just below the baseline, the strike-out across the capitals.
TEST_F(MetafileFixture, UnderlineAndStrikeOutFollowTheLettersForEveryAlignment) {
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    LogFontW lined = font("Arial", -40);
    lined.Underline = 1;
    lined.StrikeOut = 1;
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, lined});
    add(Emr::SelectObject, EmrValue{1});
    const uint32_t aligns[] = {0, TA_BASELINE, TA_BOTTOM};
    for (int i = 0; i < 3; ++i) {
        add(Emr::SetTextAlign, EmrValue{aligns[i]});
        add(Emr::ExtTextOutW, word(u"Zażółć gęślą jaźń", {40, 120 + 200 * i}));
    }
    play();
    const QString path = finish("lined.pdf");
    EXPECT_TRUE(testsupport::PdfText(path).contains(QString::fromUtf8("Zażółć gęślą jaźń")));
    const QImage img = RenderGrey(path, 144);
    ASSERT_FALSE(img.isNull());
    const auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    // 96 pixels are 144 here: x 40 is pixel 60, the reference lines lie at 180, 480 and 780.
    for (int i = 0; i < 3; ++i) {
        // At 144 dpi each pixel is 1.5 picture pixels, so the references 120, 320 and 520 become
        // 180, 480 and 780, and each band reaches 120 picture pixels above and below.
        const int ref = (120 + 200 * i) * 3 / 2;
        const int top = ref - 120, bottom = ref + 120;
        // Bars: rows dark over most of the text's run.
        std::vector<int> bars;
        for (int y = top; y < bottom; ++y) {
            int n = 0;
            for (int x = 60; x < 560; ++x)
                n += dark(x, y);
            // A bar row has more than 450 of the 500 pixels from x 60 to 559 dark, which the
            // letters alone never reach.
            if (n > 450)
                bars.push_back(y);
        }
        ASSERT_FALSE(bars.empty()) << "alignment " << i;
        // The capital Z: the first letter's ink outside the bars.
        int zTop = -1, zBottom = -1;
        // Bar rows are skipped so that the Z's top and bottom come from the letter alone.
        for (int y = top; y < bottom; ++y) {
            if (std::find(bars.begin(), bars.end(), y) != bars.end())
                continue;
            for (int x = 58; x < 80; ++x)
                if (dark(x, y)) {
                    zTop = zTop < 0 ? y : zTop;
                    zBottom = y;
                    break;
                }
        }
        ASSERT_GT(zBottom, zTop) << "alignment " << i;
        // The lowest bar is taken as the underline and the highest as the strike-out.
        const int underline = bars.back(), strike = bars.front();
        EXPECT_GT(underline, zBottom) << "underline below the baseline, alignment " << i;
        EXPECT_LT(underline, zBottom + 12) << "alignment " << i;
        EXPECT_GT(strike, zTop) << "strike-out across the letters, alignment " << i;
        EXPECT_LT(strike, zBottom) << "alignment " << i;
        // The letters stand where the alignment puts them against the reference line.
        if (aligns[i] == 0)
            EXPECT_NEAR(zTop, ref + 10, 8) << "top: below the line by the internal leading";
        else if (aligns[i] == TA_BASELINE)
            EXPECT_NEAR(zBottom, ref, 2) << "baseline: Z stands on the line";
        else
            EXPECT_NEAR(zBottom, ref - 13, 4) << "bottom: the descent above the line";
    }
}

// Combining marks become the precomposed letter where the font has it, drawn and read back as one
// letter; a mark without one sits over its letter where the font's shaping puts it.
TEST_F(MetafileFixture, CombiningMarksJoinTheirLetters) {
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, font("Arial", -40)});
    add(Emr::SelectObject, EmrValue{1});
    add(Emr::ExtTextOutW, word(u"Ze\u0301z\u0307", {40, 40}));
    add(Emr::ExtTextOutW, word(u"Zéż", {40, 140}));
    // Liberation Sans has no combining marks; DejaVu Sans has them.
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{2, font("DejaVu Sans", -40)});
    add(Emr::SelectObject, EmrValue{2});
    add(Emr::ExtTextOutW, word(u"q\u0301", {40, 240}));
    add(Emr::ExtTextOutW, word(u"q", {40, 340}));
    add(Emr::ExtTextOutW, word(u"Q\u0301", {40, 440}));
    add(Emr::ExtTextOutW, word(u"Q", {40, 540}));
    play();
    const QString path = finish("marks.pdf");
    // The text read back has one line per drawn line; the first two were written with combining
    // marks and with precomposed letters.
    const QStringList lines = testsupport::PdfText(path).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), QString::fromUtf8("Zéż")) << "read back as precomposed letters";
    EXPECT_EQ(lines[1].trimmed(), QString::fromUtf8("Zéż"));

    const QImage img = RenderGrey(path, 72);
    ASSERT_FALSE(img.isNull());
    // 100 pixels between the lines are 75 points; each line's band is 40 points high.
    const auto band = [&](int line) { return img.copy(0, 30 + 75 * line - 5, 300, 45); };
    EXPECT_EQ(band(0), band(1)) << "the composed letters look like the precomposed ones";

    // A letter with an acute that has no precomposed form: the mark's ink is what its band has beyond
    // the bare letter's, and it stands above the letter.
    for (const int line : {2, 4}) {
        const QImage marked = band(line), bare = band(line + 1);
        // Ink in the bare band forms the letter's box; ink found only in the marked band forms the
        // mark's box.
        QRect mark, letter;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x) {
                const bool m = qGray(marked.pixel(x, y)) < 128, b = qGray(bare.pixel(x, y)) < 128;
                if (b)
                    letter |= QRect(x, y, 1, 1);
                if (m && !b)
                    mark |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(mark.isEmpty()) << "line " << line;
        // The mark's lowest row must be above the letter's top but less than 8 rows above it, and
        // no more than 2 pixels beyond the letter on either side.
        EXPECT_LT(mark.bottom(), letter.top()) << "above the letter, line " << line;
        EXPECT_GT(mark.bottom(), letter.top() - 8) << "close above it, line " << line;
        EXPECT_GE(mark.left(), letter.left() - 2) << "over the letter, line " << line;
        EXPECT_LE(mark.right(), letter.right() + 2) << "over the letter, line " << line;
    }
}
