// Families without TrueType outlines and characters a face lacks, on the fonts made for these tests.
#include "TestFonts.h"

#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontService.h"

#include <gtest/gtest.h>

using platform::FontFace;
using platform::FontKind;
using platform::FontService;

namespace {

// The kind as the face's own data gives it: fixed pitch, or its PANOSE serif style.
FontKind kindOfFile(const FontFace &face) {
    if (face.IsFixedPitch())
        return FontKind::Mono;
    const int serifStyle = face.Panose()[1];
    return serifStyle >= 2 && serifStyle <= 10 ? FontKind::Serif : FontKind::Sans;
}

const char *kindName(FontKind k) {
    return k == FontKind::Serif ? "serif" : k == FontKind::Mono ? "mono" : "sans";
}

} // namespace

TEST(FontStandIn, FamiliesWithoutTrueTypeOutlinesKeepKindWeightAndSlant) {
    testfonts::Folder();
    struct Case {
        const char *family;
        bool bold, italic;
        FontKind kind;
    };
    const Case cases[] = {
        {"Vellumo Cff Serif", false, false, FontKind::Serif}, // OpenType with CFF outlines
        {"Vellumo Cff Serif", true, true, FontKind::Serif},
        {"Vellumo Cff Sans", false, false, FontKind::Sans},
        {"Vellumo Cff Mono", false, false, FontKind::Mono},
        {"Vellumo Cff Mono", true, false, FontKind::Mono},
        {"Vellumo Cjk Serif", false, false, FontKind::Serif}, // a collection of CFF faces
        {"Vellumo Cjk Sans", false, true, FontKind::Sans},
        {"Vellumo Type One Mono", false, false, FontKind::Mono}, // Type 1
        {"Nimbus Roman No9 L", false, false, FontKind::Serif},
        {"Serif", false, false, FontKind::Serif}, // generic families
        {"Serif", true, false, FontKind::Serif},
        {"Sans Serif", false, false, FontKind::Sans},
        {"Sans Serif", false, true, FontKind::Sans},
        {"Monospace", false, false, FontKind::Mono},
        {"Monospace", true, false, FontKind::Mono},
    };
    FontService &s = FontService::Get();
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.family << " bold " << c.bold << " italic " << c.italic);
        EXPECT_EQ(s.KindOf(c.family, c.bold, c.italic), c.kind);
        EXPECT_FALSE(s.HasTrueTypeFamily(c.family));
        const platform::FontLocation loc = s.Locate(c.family, c.bold, c.italic);
        EXPECT_TRUE(loc.Aliased);
        EXPECT_NE(loc.Family.toLower(), QString(c.family).toLower());
        auto face = FontFace::OpenFile(loc.FilePath, loc.FaceIndex);
        EXPECT_TRUE(face->HasGlyfOutlines());
        EXPECT_STREQ(kindName(kindOfFile(*face)), kindName(c.kind)) << loc.FilePath.toStdString();
        EXPECT_EQ(face->IsBold(), c.bold) << loc.FilePath.toStdString();
        EXPECT_EQ(face->IsItalic(), c.italic) << loc.FilePath.toStdString();
        // Measuring and embedding resolve the stand-in by its own name to the same face.
        EXPECT_EQ(s.Resolve(loc.Family, c.bold, c.italic)->FilePath(), loc.FilePath);
    }
    // A family that is not installed at all still takes the default family.
    EXPECT_EQ(s.Locate("No Such Family 123", false, false).Family, FontService::DefaultFamily());
}

TEST(FontFallback, TheFirstFamilyInFontconfigsOrderThatHasTheCharacter) {
    testfonts::Folder();
    FontService &s = FontService::Get();
    for (char32_t ch : {U'ą', U'ł', U'Ż', U'\U0001F600', U'\U00010348'}) {
        SCOPED_TRACE(static_cast<unsigned>(ch));
        const QString family = s.FallbackFamily("Vellumo Latin", false, false, ch);
        ASSERT_FALSE(family.isEmpty());
        EXPECT_NE(family, QString("Vellumo Latin"));
        EXPECT_NE(s.Resolve(family, false, false)->GlyphIndex(ch), 0u) << family.toStdString();
        // The face used for the style must have it too.
        EXPECT_NE(s.Resolve(s.FallbackFamily("Vellumo Latin", true, true, ch), true, true)->GlyphIndex(ch), 0u);
    }
    EXPECT_TRUE(s.FallbackFamily("Vellumo Latin", false, false, U'\U0010FFFD').isEmpty())
        << "no face has a private-use character of plane 16";
}
