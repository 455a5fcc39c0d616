// Converter records, state and geometry: mapping, world transform, text runs and the empty metafile.
#include "MetafileFixture.h"

using namespace metafiletest;

TEST_F(MetafileFixture, EmptyMetafileWritesNothingAndResetsTextSpacing) {
    // With no records, nothing at all is written.
    EXPECT_TRUE(play().isEmpty());
    // A caller's spacing is put back to 100, 0, 0 by the conversion, once before and never after.
    page().SetHorizontalScaling(50);
    page().SetCharacterSpacing(2);
    EXPECT_EQ(play(), L({"100 Tz", "0 Tc"}));
    finish("empty.pdf");
}

TEST_F(MetafileFixture, MappingModesAndWorldTransformPlaceTheLineEnd) {
    struct Case {
        const char *name;
        std::function<void(MetafileFixture &)> setup;
        PointL to;
        QList<QByteArray> expected;
    };
    // Each case adds its own mapping records before one LineTo from the origin; in text mode 96
    // pixels are 72 points and y is measured down from 842.
    const Case cases[] = {
        {"text", [](MetafileFixture &) {}, {96, 96}, L({"0 842 m", "72 770 l", "S"})},
        {"anisotropic",
         [](MetafileFixture &f) {
             // The viewport extent is half the window's, so 1000 units are 500 pixels, or 375
             // points: the end lies at 375, 842 - 375 = 467.
             f.add(Emr::SetMapMode, EmrValue{MM_ANISOTROPIC});
             f.add(Emr::SetWindowExtEx, EmrPoint{{1000, 1000}});
             f.add(Emr::SetViewportExtEx, EmrPoint{{500, 500}});
         },
         {1000, 1000},
         L({"0 842 m", "375 467 l", "S"})},
        // Outside isotropic and anisotropic modes the window origin is not used, the viewport's is.
        {"lometric",
         [](MetafileFixture &f) {
             f.add(Emr::SetMapMode, EmrValue{MM_LOMETRIC});
             f.add(Emr::SetWindowOrgEx, EmrPoint{{500, 500}});
             // The viewport origin of 4 pixels moves the start to 3 points and the end to 3 + 72 =
             // 75.
             f.add(Emr::SetViewportOrgEx, EmrPoint{{4, 0}});
         },
         {96, 0},
         L({"3 842 m", "75 842 l", "S"})},
        // eDx moves every mapped x by 75 at 96 dpi; the shear terms change nothing.
        {"world",
         [](MetafileFixture &f) {
             f.add(Emr::SetWorldTransform, EmrXForm{{1, 0.5f, 0.5f, 1, 100, 0}, 0});
         },
         {96, 0},
         L({"75 842 m", "147 842 l", "S"})},
        {"modify",
         [](MetafileFixture &f) {
             f.add(Emr::SetWorldTransform, EmrXForm{{2, 0, 0, 2, 0, 0}, 0});
             // Left-multiplying puts the translation under the 2x scale: 48 becomes 96 pixels,
             // which is 72 points, and the end 2 * 96 + 96 = 288 pixels is 216 points.
             f.add(Emr::ModifyWorldTransform, EmrXForm{{1, 0, 0, 1, 48, 0}, MWT_LEFTMULTIPLY});
         },
         {96, 0},
         L({"72 842 m", "216 842 l", "S"})},
    };
    for (const Case &c : cases) {
        reset();
        c.setup(*this);
        add(Emr::LineTo, EmrPoint{c.to});
        EXPECT_EQ(play(), c.expected) << c.name;
    }
    finish("mapping.pdf");
}

TEST_F(MetafileFixture, ZoomFollowsTheExtentsOutsideTextMode) {
    add(Emr::SetMapMode, EmrValue{MM_ANISOTROPIC});
    add(Emr::SetWindowExtEx, EmrPoint{{1000, 1000}});
    add(Emr::SetViewportExtEx, EmrPoint{{500, 500}});
    pdf::TPdfWmf converter(page());
    converter.Analyse(mf);
    // ZoomX is the viewport extent over the window extent, 500 / 1000.
    EXPECT_FLOAT_EQ(converter.ZoomX(), 0.5f);
    // With its flag true ScaleX applies that zoom, 1000 * 0.5 * 0.75 = 375; with it false it
    // leaves the zoom out, 1000 * 0.75 = 750.
    EXPECT_FLOAT_EQ(converter.ScaleX(1000, true), 375.0f);
    EXPECT_FLOAT_EQ(converter.ScaleX(1000, false), 750.0f);
}

TEST_F(MetafileFixture, TextRunEndsAtADrawingRecordAndTextInAPathIsSkipped) {
    brush(1, BS_SOLID, 0x0000FF); // red brush, written at once
    add(Emr::SetTextColor, EmrValue{0x00FF00});
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    LogFontW font;
    font.Height = -16;
    font.SetFace("Arial");
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{2, font});
    add(Emr::SelectObject, EmrValue{2});
    EmrText text;
    text.Reference = {10, 20};
    text.Wide = u"Ab";
    add(Emr::ExtTextOutW, text);
    add(Emr::LineTo, EmrPoint{{96, 0}});
    const QList<QByteArray> lines = play();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.first(), "1 0 0 rg");
    // The text is filled in the text colour, green.
    EXPECT_TRUE(lines.contains("0 1 0 rg"));
    // The brush colour comes back before the line is drawn.
    const qsizetype back = lines.lastIndexOf("1 0 0 rg");
    EXPECT_GT(back, 0);
    EXPECT_EQ(lines.mid(back), L({"1 0 0 rg", "0 842 m", "72 842 l", "S"}));

    reset();
    add(Emr::BeginPath);
    add(Emr::ExtTextOutW, text);
    add(Emr::EndPath);
    // Text between BeginPath and EndPath adds no text lines; only the path's own lines remain.
    EXPECT_EQ(play(), L({"0 842 m", "n", "0 842 m"}));
    finish("textrun.pdf");
}

TEST_F(MetafileFixture, DrawingThatEndsInsideAPathOrClipLeavesValidContent) {
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 96, 96}});
    add(Emr::BeginPath);
    add(Emr::LineTo, EmrPoint{{96, 0}});
    const QList<QByteArray> lines = play();
    // Neither the open path nor the open clip is left dangling: the path ends with "n" and the
    // clip's "q" with "Q".
    EXPECT_EQ(lines.mid(lines.size() - 3), L({"72 842 l", "n", "Q"}));
    EXPECT_EQ(page().GStateDepth(), 0);
    finish("unfinished.pdf");
}
