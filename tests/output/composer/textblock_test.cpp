// Line breaking of the album's text blocks and the author text.
#include "output/composer/PageComposer.h"
#include "output/composer/TextBlockLayout.h"

#include <gtest/gtest.h>

using namespace composer;

namespace {

// Every character, the blank included, 10 points wide.
int TenEach(const QString &line) {
    // Ten points per character makes every expected width easy to work out: "aaa " is 40 points,
    // and a twelve-letter word is 120.
    return static_cast<int>(line.size()) * 10;
}

// lines holds each expected line's text with its x offset within the box.
struct LayoutCase {
    const char *name;
    QString text;
    int box;
    int align;
    std::vector<std::pair<QString, int>> lines; // text and x
};

} // namespace

// Centred in an 80-point box, "aaa " (40 wide) sits at (80 - 40) / 2 = 20, while the trimmed "ccc"
// (30 wide) sits at 25. Right-aligned, the same lines sit at 40 and 50. A 120-point word centred
// in a 60-point box gets (60 - 120) / 2 = -30.
TEST(TextBlockLayout, BreaksLinesAsTheAlbumAlwaysDid) {
    const std::vector<LayoutCase> cases = {
        {"one line, last one trimmed", "ab cd", 100, AlignLeft, {{"ab cd", 0}}},
        {"two line feeds give a lone blank line",
         "ab\n\ncd",
         100,
         AlignLeft,
         {{"ab ", 0}, {" ", 0}, {"cd", 0}}},
        {"a word wider than the box: empty line first",
         "abcdefghijkl",
         100,
         AlignLeft,
         {{"", 0}, {"abcdefghijkl", 0}}},
        {"the trailing blank counts toward the width",
         "aaa bbb ccc",
         80,
         AlignLeft,
         {{"aaa ", 0}, {"bbb ", 0}, {"ccc", 0}}},
        {"centred by width with the blank, last trimmed",
         "aaa bbb ccc",
         80,
         AlignCentre,
         {{"aaa ", 20}, {"bbb ", 20}, {"ccc", 25}}},
        {"right-aligned likewise", "aaa bbb ccc", 80, AlignRight, {{"aaa ", 40}, {"bbb ", 40}, {"ccc", 50}}},
        {"runs of blanks stay inside a line", "a  b", 100, AlignLeft, {{"a  b", 0}}},
        {"carriage returns are dropped", "a\r\nb", 100, AlignLeft, {{"a ", 0}, {"b", 0}}},
        {"alignment 1 and unknown values are left", "ab", 100, 7, {{"ab", 0}}},
        {"a wide centred line goes left of the box",
         "abcdefghijkl",
         60,
         AlignCentre,
         {{"", 30}, {"abcdefghijkl", -30}}},
        {"empty text has no line", "", 100, AlignLeft, {}},
    };
    // The line count is asserted first so that a missing or extra line ends the test before the
    // lines are indexed one by one.
    for (const LayoutCase &c : cases) {
        const auto lines = LayoutTextLines(c.text, c.box, c.align, TenEach);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].first) << c.name << " line " << i;
            EXPECT_EQ(lines[i].x, c.lines[i].second) << c.name << " line " << i;
        }
    }
}

TEST(AuthorText, GoesIntoTheDescriptionOrOnThePhoto) {
    struct Case {
        int mode;
        QString description, author, expectDescription, expectStamp;
    };
    const QString a = QStringLiteral("Autor: Jan");
    // With AuthorDescriptionOrPhoto, the author joins a non-empty description and goes onto the
    // photo when the description is empty. When joined, it follows the description after a blank
    // line made of CRLF pairs.
    const std::vector<Case> cases = {
        {AuthorNone, "Opis", a, "Opis", ""},
        {AuthorInDescription, "Opis", a, "Opis\r\n\r\nAutor: Jan", ""},
        {AuthorInDescription, "", "  Autor: Jan \n", "Autor: Jan", ""},
        {AuthorInDescription, " Opis ", "", "Opis", ""}, // an empty author leaves it trimmed
        {AuthorOnPhoto, "Opis", a, "Opis", a},
        {AuthorDescriptionOrPhoto, "", a, "", a},
        {AuthorDescriptionOrPhoto, "Opis", a, "Opis\r\n\r\nAutor: Jan", ""},
        {9, "Opis", a, "Opis", ""},
        // The settings' placeholder is never published; an edited text is, whatever it starts with.
        {AuthorOnPhoto, "Opis", AuthorPlaceholder(), "Opis", ""},
        {AuthorInDescription, "Opis", AuthorPlaceholder(), "Opis", ""},
        {AuthorDescriptionOrPhoto, "", " " + AuthorPlaceholder() + " ", "", ""},
        {AuthorOnPhoto, "", QString::fromUtf8("Autor zdjęć: Jan"), "", QString::fromUtf8("Autor zdjęć: Jan")},
    };
    // ApplyAuthorMode rewrites the description in place and returns the photo stamp, so each case
    // works on its own copy.
    for (const Case &c : cases) {
        QString description = c.description;
        const QString stamp = ApplyAuthorMode(c.mode, c.author, description);
        EXPECT_EQ(description, c.expectDescription) << "mode " << c.mode;
        EXPECT_EQ(stamp, c.expectStamp) << "mode " << c.mode;
    }
}
