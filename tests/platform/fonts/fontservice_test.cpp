/*
 * Tests how FontService maps family names, with bold and italic, to font files of the test's
 * private set. It also checks that aliases fall back to Liberation or DejaVu faces, that the newer
 * of two releases answers, and which families enumeration reports. One opened face is shared per
 * file. FontFace is checked on raw table access and on GDI-style text, ABC and outline metrics at
 * a chosen em size. tableFromFile reads a table straight from the file's directory, independently
 * of FontFace, so the two can be compared byte for byte.
 */
#include "TestSupport.h"
#include "platform/Exception.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using platform::FontFace;
using platform::FontService;
using platform::TableTag;

namespace {

// Tests that open a file directly use this path rather than going through the service.
const char *const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A table's bytes as they sit in the font file, found through the file's own table directory.
QByteArray tableFromFile(const QString &path, const char (&tag)[5]) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    // Big-endian reads, as the font file stores its numbers.
    auto u16 = [&](int o) { return (uint8_t(d[o]) << 8) | uint8_t(d[o + 1]); };
    auto u32 = [&](int o) { return (uint32_t(u16(o)) << 16) | u16(o + 2); };
    // The table count sits at offset 4. Sixteen-byte records start at offset 12, with the table's
    // offset at +8 and its length at +12.
    for (int i = 0; i < u16(4); ++i) {
        const int rec = 12 + 16 * i;
        if (u32(rec) == TableTag(tag))
            return d.mid(u32(rec + 8), u32(rec + 12));
    }
    // An unreadable file or an absent tag gives an empty array.
    return {};
}

} // namespace

TEST(FontService, ResolvesFamiliesAndAliases) {
    struct Case {
        const char *family;
        bool bold, italic;
        const char *file;
        bool aliased;
    };
    // Aliased is true whenever the answer belongs to another family than the one asked for. An
    // unknown family falls back to DejaVu Sans with the requested weight.
    const Case cases[] = {
        {"Liberation Sans", false, false, "LiberationSans-Regular.ttf", false},
        {"liberation serif", true, true, "LiberationSerif-BoldItalic.ttf", false},
        {"Arial", false, false, "LiberationSans-Regular.ttf", true},
        {"Arial", true, false, "LiberationSans-Bold.ttf", true},
        {"Helvetica", false, true, "LiberationSans-Italic.ttf", true},
        {"Times New Roman", true, true, "LiberationSerif-BoldItalic.ttf", true},
        {"Courier New", false, false, "LiberationMono-Regular.ttf", true},
        {"Tahoma", false, false, "DejaVuSans.ttf", true},
        {"Verdana", true, false, "DejaVuSans-Bold.ttf", true},
        // The family's normal-width, regular-weight face, not its condensed or light members.
        {"DejaVu Sans", false, false, "DejaVuSans.ttf", false},
        {"DejaVu Sans", false, true, "DejaVuSans-Oblique.ttf", false},
        {"Arial Unicode MS", false, false, "DejaVuSans.ttf", true},
        {"No Such Family 123", true, false, "DejaVuSans-Bold.ttf", true},
    };
    for (const Case &c : cases) {
        // Locate only names the file, while Resolve opens a face.
        platform::FontLocation loc = FontService::Get().Locate(c.family, c.bold, c.italic);
        EXPECT_EQ(QFileInfo(loc.FilePath).fileName(), QString(c.file)) << c.family << c.bold << c.italic;
        EXPECT_EQ(loc.Aliased, c.aliased) << c.family;
    }
}

// fonts-liberation (1.x) installed beside fonts-liberation2, as a browser package brings it: the
// newer release answers, though the older one's file comes first by its path.
TEST(FontService, TheNewerOfTwoInstalledReleasesAnswers) {
    const QString newer = testsupport::PrivateFontsFolder() + "/LiberationSans-Regular.ttf";
    const QString olderFolder = testsupport::TestHome() + "/a-older-liberation/";
    ASSERT_TRUE(QDir().mkpath(olderFolder));
    const testsupport::ToolResult made = testsupport::RunTool(
        "/usr/bin/python3", {QStringLiteral(VELLUMO_TEST_DATA "/make_older_release.py"), newer,
                             olderFolder + "LiberationSans-Regular.ttf", "1.07"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    FontService::Get().AddFontFolder(olderFolder);
    // The alias Arial must reach the newer release too, not just the direct family name.
    for (const char *family : {"Liberation Sans", "Arial"})
        EXPECT_EQ(FontService::Get().Locate(family, false, false).FilePath.toStdString(), newer.toStdString())
            << family;
}

TEST(FontService, EnumerationKnowsInstalledAndAliasedFamiliesOnly) {
    FontService &s = FontService::Get();
    // Lookup ignores case, as "ARIAL" shows, and counts known aliases as present.
    EXPECT_TRUE(s.HasTrueTypeFamily("Liberation Sans"));
    EXPECT_TRUE(s.HasTrueTypeFamily("ARIAL"));
    EXPECT_TRUE(s.HasTrueTypeFamily("Courier New"));
    EXPECT_TRUE(s.HasTrueTypeFamily("Tahoma"));
    // A style word in the name is not a family.
    EXPECT_FALSE(s.HasTrueTypeFamily("Tahoma Italic"));
    // Locate falls back for this name, but enumeration does not report it, so only real aliases
    // count.
    EXPECT_FALSE(s.HasTrueTypeFamily("Arial Unicode MS"));
    EXPECT_FALSE(s.HasTrueTypeFamily(""));
}

TEST(FontService, SharesOneOpenedFaceWhileHeld) {
    auto a = FontService::Get().Resolve("Arial", false, false);
    auto b = FontService::Get().Resolve("Helvetica", false, false);
    auto c = FontService::Get().Resolve("Liberation Sans", false, false);
    // Three names that resolve to the same file yield the same face object.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(a->FamilyName(), QString("Liberation Sans"));
    EXPECT_TRUE(a->HasGlyfOutlines());
}

TEST(FontFace, TablesAreTheFileBytes) {
    auto face = FontFace::OpenFile(kLiberationSans);
    for (const auto &tag : {"glyf", "cmap", "head", "hmtx", "loca", "cvt "}) {
        // Copying into a terminated five-character array gives TableTag and tableFromFile the
        // array form they take.
        char t[5] = {tag[0], tag[1], tag[2], tag[3], 0};
        auto data = face->GetFontData(TableTag(t));
        ASSERT_TRUE(data.has_value()) << tag;
        EXPECT_EQ(*data, tableFromFile(kLiberationSans, t)) << tag;
    }
    // This face has glyf outlines, so there is no CFF table.
    EXPECT_FALSE(face->GetFontData(TableTag("CFF ")).has_value());
    EXPECT_FALSE(face->HasTable(TableTag("zzzz")));
}

TEST(FontFace, GdiTextMetricsAtEmThousand) {
    // Liberation Sans carries Arial's vertical metrics: usWinAscent 1854, usWinDescent 434 on a 2048 em.
    auto face = FontFace::OpenFile(kLiberationSans);
    platform::TextMetrics tm = face->GetTextMetrics(1000);
    // 1854 x 1000 / 2048 = 905.3 gives 905. 434 x 1000 / 2048 = 211.9 gives 212. The sum is 1117,
    // and 1117 - 1000 = 117 of internal leading.
    EXPECT_EQ(tm.Ascent, 905);
    EXPECT_EQ(tm.Descent, 212);
    EXPECT_EQ(tm.Height, 1117);
    EXPECT_EQ(tm.InternalLeading, 117);
    EXPECT_EQ(tm.Weight, 400);
    EXPECT_FALSE(tm.Italic);
    EXPECT_TRUE(tm.PitchAndFamily & platform::kTmpfFixedPitch) << "GDI sets the bit for variable pitch";
    EXPECT_TRUE(tm.PitchAndFamily & platform::kTmpfTrueType);

    // Courier New resolves to Liberation Mono. Its fixed pitch leaves the bit clear, the reverse
    // of its name.
    auto mono = FontService::Get().Resolve("Courier New", false, false);
    EXPECT_TRUE(mono->IsFixedPitch());
    EXPECT_FALSE(mono->GetTextMetrics(1000).PitchAndFamily & platform::kTmpfFixedPitch);
}

TEST(FontService, CanvasMetricsUseTheEmInPixels) {
    // 10 points at 96 pixels per inch: an em of 13 pixels.
    platform::TextMetrics tm = FontService::Get().CanvasTextMetrics("Arial", false, false, 10, 96);
    EXPECT_EQ(tm.Ascent, 12); // 1854 x 13 / 2048 = 11.8
    EXPECT_EQ(tm.Descent, 3); // 434 x 13 / 2048 = 2.8
    // 12 + 3.
    EXPECT_EQ(tm.Height, 15);
    // With an em of 72 pixels, 1854 x 72 / 2048 = 65.2 and 434 x 72 / 2048 = 15.3, giving a height
    // of 65 + 15.
    EXPECT_EQ(FontService::Get().CanvasTextMetrics("Arial", false, false, 72, 72).Height, 65 + 15);
}

TEST(FontFace, AbcWidthsAddUpToTheScaledAdvance) {
    auto face = FontFace::OpenFile(kLiberationSans);
    const auto abc = face->GetCharAbcWidths(1000);
    for (char32_t ch = 0; ch < 256; ++ch) {
        // The advance in font units is scaled to the em of 1000 and rounded to the nearest unit.
        const long expected = std::lround(face->AdvanceWidth(ch) * 1000.0 / face->UnitsPerEm());
        EXPECT_EQ(abc[ch].Total(), expected) << int(ch);
    }
    EXPECT_EQ(abc['A'].Total(), 667); // 1366 / 2048
    // A has inked width, while the space's black part is zero, so its whole advance is spacing.
    EXPECT_GT(abc['A'].B, 0);
    EXPECT_EQ(abc[' '].B, 0);
    // Characters beyond the first 256 come from the single-character call. Here ż has the same
    // advance as z.
    EXPECT_EQ(face->GetCharAbcWidth(U'ż', 1000).Total(), abc['z'].Total());
}

TEST(FontFace, OutlineMetricsOfAnItalicFace) {
    auto italic = FontService::Get().Resolve("Arial", false, true);
    platform::OutlineTextMetrics otm = italic->GetOutlineTextMetrics(1000);
    EXPECT_EQ(otm.ItalicAngle, -120); // post italicAngle -12 degrees, in tenths
    // The em square stays in font units, 2048, whatever em was asked for.
    EXPECT_EQ(otm.EmSquare, 2048);
    EXPECT_LT(otm.Descent, 0);
    EXPECT_GT(otm.Ascent, 0);
    EXPECT_LT(otm.FontBox.Left, otm.FontBox.Right);
    EXPECT_LT(otm.FontBox.Bottom, 0);
    EXPECT_GT(otm.FontBox.Top, 900);
    EXPECT_TRUE(otm.Text.Italic);
}

TEST(FontFace, DamagedDataIsRefused) {
    EXPECT_THROW(FontFace::OpenData(QByteArray("not a font at all")), platform::Exception);
    EXPECT_THROW(FontFace::OpenFile("/nonexistent/font.ttf"), platform::Exception);
    // A lone head table is not a complete font file, so it is refused like any damaged data.
    QByteArray truncated = tableFromFile(kLiberationSans, "head");
    EXPECT_THROW(FontFace::OpenData(truncated), platform::Exception);
}
