// Converter figures and paths.
#include "MetafileFixture.h"

using namespace metafiletest;

namespace {
// Counts the lines that are the bare operator or end with it after a space, so a curve line "x1 y1
// x2 y2 x3 y3 c" counts for "c", but a word that only ends in c does not.
int countOf(const QList<QByteArray> &lines, const char *op) {
    int n = 0;
    for (const QByteArray &l : lines)
        if (l == op || l.endsWith(QByteArray(" ") + op))
            ++n;
    return n;
}
} // namespace

TEST_F(MetafileFixture, PolygonFillModeAndNullPen) {
    stock(GRAY_BRUSH);
    stock(BLACK_PEN);
    // Corners 96 pixels apart become 72 points, and y runs down from the page top at 842, so the
    // corner (0, 96) is written as 0 770.
    const auto triangle = EmrPoly{{}, P({{0, 0}, {96, 0}, {0, 96}}), {}};
    add(Emr::Polygon, triangle);
    add(Emr::SetPolyFillMode, EmrValue{WINDING});
    add(Emr::Polygon16, triangle);
    const QList<QByteArray> lines = play();
    // The default fill mode paints the first polygon with the even-odd "B*"; after WINDING the
    // same points close with "B".
    EXPECT_EQ(lines.mid(3), L({"n", "0 842 m", "72 842 l", "0 770 l", "h", "B*", "n", "0 842 m", "72 842 l",
                               "0 770 l", "h", "B"}));
    reset();
    stock(NULL_PEN);
    add(Emr::Rectangle, EmrBox{{5, 0, 5, 10}});
    add(Emr::LineTo, EmrPoint{{96, 0}});
    // With the null pen the LineTo path is built but ended by "n" instead of stroked; the
    // zero-width rectangle writes no "re" of its own.
    EXPECT_EQ(play(), L({"n", "0 842 m", "72 842 l", "n"}));
    finish("polygons.pdf");
}

TEST_F(MetafileFixture, EllipsePaintsByPenAndBrush) {
    stock(NULL_BRUSH);
    stock(NULL_PEN);
    add(Emr::Ellipse, EmrBox{{0, 0, 96, 48}});
    QList<QByteArray> lines = play();
    // The ellipse is four Bezier quarters; with both the null pen and the null brush its path is
    // ended by "n" without painting.
    EXPECT_EQ(countOf(lines, "c"), 4);
    EXPECT_EQ(lines.last(), "n");
    reset();
    stock(NULL_BRUSH);
    stock(BLACK_PEN);
    add(Emr::Ellipse, EmrBox{{0, 0, 96, 48}});
    lines = play();
    EXPECT_EQ(lines.last(), "S");
    finish("ellipse.pdf");
}

TEST_F(MetafileFixture, BeziersPolyDrawAndPaths) {
    stock(BLACK_PEN);
    add(Emr::PolyBezier, EmrPoly{{}, P({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}), {}});
    QList<QByteArray> lines = play();
    // Seven points are one start point plus two groups of three, hence one move-to and two curves.
    EXPECT_EQ(countOf(lines, "m"), 1);
    EXPECT_EQ(countOf(lines, "c"), 2);

    reset();
    stock(BLACK_PEN);
    add(Emr::PolyDraw,
        EmrPoly{{}, P({{0, 0}, {96, 0}, {96, 96}}), {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}});
    add(Emr::LineTo, EmrPoint{{0, 96}});
    lines = play();
    // Two lines and the closing line; the current position goes back to the move-to point.
    EXPECT_EQ(lines.mid(lines.size() - 10), L({"n", "0 842 m", "0 842 m", "72 842 l", "72 770 l", "0 842 l",
                                               "S", "0 842 m", "0 770 l", "S"}));

    // The second polygon's "n" ends the first: only it is filled.
    reset();
    stock(GRAY_BRUSH);
    add(Emr::BeginPath);
    add(Emr::Polygon, EmrPoly{{}, P({{0, 0}, {10, 0}, {0, 10}}), {}});
    add(Emr::Polygon, EmrPoly{{}, P({{20, 0}, {30, 0}, {20, 10}}), {}});
    add(Emr::EndPath);
    add(Emr::FillPath);
    lines = play();
    // Only the second triangle is filled: 20, 30 and 10 pixels give 15, 22.5 and 842 - 7.5 =
    // 834.5, painted by "f" with the gray brush before the path ends with "n".
    EXPECT_EQ(lines.mid(lines.size() - 6), L({"n", "15 842 m", "22.5 842 l", "15 834.5 l", "f", "n"}));
    finish("paths.pdf");
}

TEST_F(MetafileFixture, ArcDirectionChoosesTheQuarters) {
    stock(BLACK_PEN);
    add(Emr::Arc, EmrArc{{0, 0, 100, 100}, {100, 50}, {50, 0}});
    QList<QByteArray> lines = play();
    // In the default counter-clockwise direction, the arc from the right-hand point to the top
    // point spans one quarter, so one curve.
    EXPECT_EQ(countOf(lines, "c"), 1);
    reset();
    add(Emr::SetArcDirection, EmrValue{AD_CLOCKWISE});
    add(Emr::Arc, EmrArc{{0, 0, 100, 100}, {100, 50}, {50, 0}});
    lines = play();
    // Clockwise between the same two points the arc goes the long way round: three quarters, three
    // curves.
    EXPECT_EQ(countOf(lines, "c"), 3);
    reset();
    add(Emr::Pie, EmrArc{{0, 0, 100, 100}, {100, 50}, {50, 0}});
    add(Emr::Chord, EmrArc{{0, 0, 100, 100}, {100, 50}, {50, 0}});
    add(Emr::AngleArc, EmrAngleArc{{50, 50}, 50, 0, 180});
    lines = play();
    // Pie, chord and the half-circle angle arc write four curves between them.
    EXPECT_EQ(countOf(lines, "c"), 4);
    finish("arcs.pdf");
}

TEST_F(MetafileFixture, SetPixelStrokesATinyLineAndRestoresThePen) {
    pen(1, PS_SOLID, 4, 0);
    add(Emr::SetPixelV, EmrSetPixel{{96, 96}, 0x0000FF});
    const QList<QByteArray> lines = play();
    EXPECT_EQ(lines.mid(1),
              L({"n", "1 0 0 RG", "1 w", "72 770 m", "72.01 769.99 l", "S", "3 w", "0 0 0 RG"}));
    finish("pixel.pdf");
}
