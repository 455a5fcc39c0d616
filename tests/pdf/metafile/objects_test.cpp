// Converter objects, colours, clipping and saved states.
#include "MetafileFixture.h"

using namespace metafiletest;

TEST_F(MetafileFixture, StockPensAndBrushesChooseThePaintingOperator) {
    stock(GRAY_BRUSH);
    stock(NULL_PEN);
    add(Emr::Rectangle, EmrBox{{0, 0, 96, 96}});
    stock(BLACK_PEN);
    add(Emr::Rectangle, EmrBox{{0, 0, 96, 96}});
    stock(NULL_BRUSH);
    add(Emr::Rectangle, EmrBox{{0, 0, 96, 96}});
    // The gray brush with the null pen fills with "f"; the black pen adds dash, colour and 0.75 w
    // and paints with "B"; the null brush writes a white fill colour and strokes only. Each box
    // 0..96 is 0 770 72 72 re.
    EXPECT_EQ(play(), L({"0.5 0.5 0.5 rg", "0 770 72 72 re", "f", "[] 0 d", "0 0 0 RG", "0.75 w",
                         "0 770 72 72 re", "B", "1 1 1 rg", "0 770 72 72 re", "S"}));
    finish("stock.pdf");
}

TEST_F(MetafileFixture, PenWidthDashAndColourAreWrittenOnlyWhenTheyChange) {
    // A zero width still writes 0.75 w, which at 0.75 points per pixel is one pixel; no colour
    // line appears for black here.
    pen(1, PS_SOLID, 0, 0);
    pen(2, PS_DASH, 0, 0);
    pen(3, PS_SOLID, 2, 0);
    // Selecting pen 3 again, with nothing changed, writes no line at all.
    add(Emr::SelectObject, EmrValue{3});
    pen(4, PS_DOT, 2, PALETTEINDEX_FLAG | 1);
    pen(5, PS_DOT, 2, 0xFFFFFF + 21);
    EXPECT_EQ(play(),
              L({"0.75 w", "[8 8 ] 0 d", "[] 0 d", "1.5 w", "0.5 0 0 RG", "[2 2 ] 0 d", "0.08 0 0 RG"}));
}

TEST_F(MetafileFixture, ClipRectanglesReplaceEachOther) {
    pen(1, PS_DASH, 1, 0x0000FF);
    brush(2, BS_SOLID, 0x00FF00);
    // Each IntersectClipRect opens its own "q" with its box as the clip path; the second box, 96
    // to 192, becomes 72 770 72 72 re once the first is closed by "Q".
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 96, 96}});
    add(Emr::IntersectClipRect, EmrBox{{96, 0, 192, 96}});
    const QList<QByteArray> lines = play();
    // The pen and brush were chosen before the first "q": its "Q" takes nothing of them back.
    EXPECT_EQ(lines.mid(4),
              L({"q", "n", "0 770 72 72 re", "W", "n", "Q", "q", "n", "72 770 72 72 re", "W", "n", "Q"}));
    // The clip level still open at the end is closed: the content keeps its "q" and "Q" paired.
    EXPECT_EQ(lines.last(), "Q");
    // Every "q" written has its "Q", so the page's graphics-state depth is back at zero.
    EXPECT_EQ(page().GStateDepth(), 0);
    finish("clip.pdf");
}

TEST_F(MetafileFixture, RegionWithoutDataOnlyRemovesTheClip) {
    pen(1, PS_SOLID, 1, 0);
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 96, 96}});
    // A region record without data writes only "Q" for the open clip.
    add(Emr::ExtSelectClipRgn, EmrRegion{});
    EmrRegion region;
    region.HasData = true;
    region.Rects = {{0, 0, 96, 96}};
    add(Emr::ExtSelectClipRgn, region);
    const QList<QByteArray> lines = play();
    // mid(6) skips the pen's width line and the five lines of the first clip. The region's
    // rectangle is written as 1 770 71 71 re, not as the box's 0 770 72 72.
    EXPECT_EQ(lines.mid(6), L({"Q", "q", "n", "1 770 71 71 re", "W", "n", "Q"}));
    finish("region.pdf");
}

TEST_F(MetafileFixture, RestoreDCBringsBackTransformAndBrush) {
    add(Emr::SaveDC);
    add(Emr::SetWorldTransform, EmrXForm{{3, 0, 0, 3, 0, 0}, 0});
    // RestoreDC with -1 goes back to the most recent SaveDC, so the 3x world scale is dropped.
    add(Emr::RestoreDC, EmrValue{static_cast<uint32_t>(-1)});
    pdf::TPdfWmf converter(page());
    converter.Analyse(mf);
    EXPECT_FLOAT_EQ(converter.WorldScaleX(), 1.0f);

    struct Case {
        bool firstHollow;
        bool hollowAfter;
    };
    // In each case the brush chosen after SaveDC differs from the one before it, and the restore
    // must bring back the earlier brush's hollow state.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        reset();
        if (c.firstHollow)
            stock(NULL_BRUSH);
        else
            brush(1, BS_SOLID, 0x123456);
        add(Emr::SaveDC);
        if (c.firstHollow)
            brush(2, BS_SOLID, 0x123456);
        else
            stock(NULL_BRUSH);
        add(Emr::RestoreDC, EmrValue{static_cast<uint32_t>(-1)});
        pdf::TPdfWmf again(page());
        again.Analyse(mf);
        EXPECT_EQ(again.HollowBrush(), c.hollowAfter);
    }
}

TEST_F(MetafileFixture, RestoreDCClosesTheClipAndWritesTheStateAgain) {
    pen(1, PS_SOLID, 1, 0x0000FF);
    add(Emr::SaveDC);
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 96, 96}});
    pen(2, PS_DOT, 3, 0x00FF00);
    add(Emr::RestoreDC, EmrValue{1});
    pen(3, PS_DOT, 3, 0x00FF00);
    add(Emr::SelectObject, EmrValue{1});
    add(Emr::LineTo, EmrPoint{{96, 0}});
    pdf::TPdfWmf converter(page());
    const qsizetype before = page().ContentLines().size();
    converter.Analyse(mf);
    const QList<QByteArray> lines = page().ContentLines().mid(before);
    // RestoreDC to level 1 closes the clip that was opened after SaveDC.
    EXPECT_FALSE(converter.ClipActive());
    const qsizetype q = lines.indexOf("Q");
    ASSERT_GT(q, 0);
    // After "Q" the saved red pen and white brush are selected again; the green pen, which "Q" took
    // back with the clip, is written anew when it is chosen once more.
    EXPECT_EQ(lines.mid(q + 1), L({"1 0 0 RG", "[] 0 d", "0.75 w", "1 1 1 rg", "0 1 0 RG", "[2 2 ] 0 d",
                                   "2.25 w", "1 0 0 RG", "[] 0 d", "0.75 w", "0 842 m", "72 842 l", "S"}));
}

TEST_F(MetafileFixture, ClipPathClipsWithThePathBuiltSoFar) {
    add(Emr::BeginPath);
    add(Emr::Rectangle, EmrBox{{0, 0, 96, 96}});
    add(Emr::EndPath);
    add(Emr::SelectClipPath, EmrValue{5});
    add(Emr::LineTo, EmrPoint{{96, 0}});
    pdf::TPdfWmf converter(page());
    const qsizetype before = page().ContentLines().size();
    converter.Analyse(mf);
    // The rectangle is built as a path; SelectClipPath writes "q", "W" and "n" with it, the LineTo
    // is stroked inside that clip, and the final "Q" closes it.
    EXPECT_EQ(page().ContentLines().mid(before), L({"0 842 m", "n", "0 842 m", "0 770 72 72 re", "q", "W",
                                                    "n", "0 842 m", "72 842 l", "S", "Q"}));
    EXPECT_FALSE(converter.ClipActive());
    finish("clippath.pdf");
}
