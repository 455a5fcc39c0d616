// Drawing state across a clip's "q" / "Q", seen in the rendered page: what "Q" takes back is written
// again before it is used.
#include "MetafileFixture.h"

#include <QImage>

using namespace metafiletest;

namespace {

// Dark pixels of row y between x0 and x1.
int darkInRow(const QImage &img, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += qGray(img.pixel(x, y)) < 128;
    return n;
}

EmrText wide(const char16_t *text, PointL at) {
    EmrText t;
    t.Reference = at;
    t.Wide = text;
    return t;
}

} // namespace

TEST_F(MetafileFixture, SolidPenChosenInsideAClipStaysSolidAfterIt) {
    pen(1, PS_DASH, 4, 0);
    add(Emr::MoveToEx, EmrPoint{{40, 100}});
    add(Emr::LineTo, EmrPoint{{520, 100}}); // dashed, before any clip
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 600, 600}});
    pen(2, PS_SOLID, 4, 0);
    add(Emr::ExtSelectClipRgn, EmrRegion{}); // the clip ends
    add(Emr::MoveToEx, EmrPoint{{40, 200}});
    add(Emr::LineTo, EmrPoint{{520, 200}});
    play();
    const QImage img = RenderGrey(finish("solid-after-clip.pdf"), 72);
    ASSERT_FALSE(img.isNull());
    // 96 pixels are 72 points: the lines run from x 30 to 390 at y 75 and 150.
    EXPECT_LT(darkInRow(img, 75, 35, 385), 300) << "the first line is dashed";
    EXPECT_EQ(darkInRow(img, 150, 35, 385), 351) << "the second line is solid";
}

TEST_F(MetafileFixture, NarrowedTextKeepsItsWidthAfterAClipAndARestore) {
    add(Emr::SetBkMode, EmrValue{TRANSPARENT});
    LogFontW narrow;
    narrow.Height = -40;
    narrow.Width = 9; // about half the face's average width
    narrow.SetFace("Arial");
    LogFontW normal = narrow;
    normal.Width = 0;
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{1, narrow});
    add(Emr::ExtCreateFontIndirectW, EmrCreateFont{2, normal});
    // The narrowing is first written inside a clip, then used after the clip ends.
    add(Emr::SelectObject, EmrValue{1});
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 700, 700}});
    add(Emr::ExtTextOutW, wide(u"WWWWWW", {40, 40}));
    add(Emr::ExtSelectClipRgn, EmrRegion{});
    add(Emr::ExtTextOutW, wide(u"WWWWWW", {40, 140}));
    // Likewise inside a saved state with its own clip, used after the restore.
    add(Emr::SelectObject, EmrValue{2});
    add(Emr::ExtTextOutW, wide(u"W", {40, 240}));
    add(Emr::SelectObject, EmrValue{1});
    add(Emr::SaveDC);
    add(Emr::IntersectClipRect, EmrBox{{0, 0, 700, 700}});
    add(Emr::ExtTextOutW, wide(u"WWWWWW", {40, 340}));
    add(Emr::RestoreDC, EmrValue{static_cast<uint32_t>(-1)});
    add(Emr::ExtTextOutW, wide(u"WWWWWW", {40, 440}));
    play();
    const QImage img = RenderGrey(finish("narrow-after-clip.pdf"), 72);
    ASSERT_FALSE(img.isNull());
    const auto first = inkSpan(img, 30, 60);
    ASSERT_GT(first.second, first.first);
    const int width = first.second - first.first;
    for (int row : {1, 3, 4}) {
        const int top = 30 + row * 75; // 100 pixels apart are 75 points
        const auto span = inkSpan(img, top, top + 30);
        EXPECT_NEAR(span.second - span.first, width, 1) << "text " << row;
    }
}
