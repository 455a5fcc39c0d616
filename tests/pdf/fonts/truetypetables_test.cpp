/*
 * Exercises the TrueType face reader and the two font programs written from it. The glyph-id
 * program (LongEnsemble) keeps every glyph id and leaves unused glyphs empty. The simple-font
 * program (Ensemble) renumbers glyphs by byte code. Most tests read the tables of a real font,
 * replace or remove one table, and reload them through Load; they then check lookups or read back
 * the written program's directory with ReadDirectory. Outline checks write the program under the
 * test directory and compare it glyph by glyph with the source font through CompareOutlines, while
 * later tests cover refusals, randomly damaged tables, the document face cache and the code page
 * helpers.
 */
#include "FontTables.h"
#include "TestSupport.h"
#include "tests/platform/fonts/TestFonts.h"

#include "pdf/fonts/FontFaceCache.h"
#include "pdf/fonts/SfntBytes.h"
#include "pdf/fonts/TrueTypeTables.h"
#include "platform/Exception.h"
#include "platform/fonts/FontService.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fonttest;
using pdf::TTrueTypeFace;
using pdf::TTrueTypeTables;
using platform::TableTag;

namespace {

// Copies each UTF-16 code unit, so a character outside the Basic Multilingual Plane arrives as two
// surrogate codes.
std::vector<uint16_t> Utf16(const QString &s) {
    std::vector<uint16_t> v;
    for (QChar c : s)
        v.push_back(c.unicode());
    return v;
}

// Keeps the program as a file under the test directory, because CompareOutlines works on paths;
// callers pass the returned path on.
QString WriteProgram(const QByteArray &program, const QString &name) {
    const QString path = testsupport::TestDir() + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(program);
    f.close();
    testsupport::KeepArtifact(path);
    return path;
}

// Parses an in-memory table set, so tests can edit single tables before loading.
std::shared_ptr<const TTrueTypeFace> Load(const Tables &t) {
    return TTrueTypeFace::Load(SourceOf(t));
}

// Non-ASCII lower and upper case letters, shared by the outline and damage tests.
const QString kPolish = QString::fromUtf8("Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ");

} // namespace

// --- cmap -------------------------------------------------------------------------------------------

TEST(TrueTypeCmap, GlyphIdArrayEndsWhereTheSubtableEnds) {
    Tables t = ReadTables(kLiberationSans);
    // 'A'..'D' through the glyph id array (idRangeOffset 6 points at its first entry), idDelta 10; the
    // array holds three entries, so 'D' lies past its end. The word after the subtable must not be read.
    const std::vector<CmapSegment> segs = {
        {0x41, 0x44, 10, 6}, {0x61, 0x62, static_cast<uint16_t>(3 - 0x61), 0}, {0xFFFF, 0xFFFF, 1, 0}};
    // The word after the glyph id array is 0x0042; read as the entry for 'D' it would give 0x42 +
    // 10 = 76, not 0.
    QByteArray trailing;
    pdf::sfnt::AppendU16(trailing, 0x0042);
    t[TableTag("cmap")] = Format4Cmap(segs, {5, 0, 7}, trailing);
    auto face = Load(t);
    // With three segments the idRangeOffset array is 6 bytes long, so offset 6 from segment 0's
    // entry lands on glyph id entry 0: 'A' takes 5, plus idDelta 10 gives 15.
    EXPECT_EQ(face->GlyphOfChar('A'), 15);
    EXPECT_EQ(face->GlyphOfChar('B'), 0) << "an entry of 0 is the missing glyph, idDelta does not apply";
    // 'C' is entry 2, so 7 + 10 = 17.
    EXPECT_EQ(face->GlyphOfChar('C'), 17);
    EXPECT_EQ(face->GlyphOfChar('D'), 0) << "read past the glyph id array";
    // Delta-only segment: 0x61 + (3 - 0x61) wraps modulo 65536 to 3, and 'b' likewise to 4.
    EXPECT_EQ(face->GlyphOfChar('a'), 3);
    EXPECT_EQ(face->GlyphOfChar('b'), 4);
    EXPECT_FALSE(face->Covers('E'));
    // The description is indexed by character code; an uncovered code and a covered code on glyph
    // 0 share glyph id 0 but not their width.
    const auto &d = face->Description();
    EXPECT_EQ(d['E'].GlyphId, 0);
    EXPECT_EQ(d['E'].Width, 0) << "an uncovered code has no width";
    EXPECT_EQ(d['B'].GlyphId, 0);
    EXPECT_EQ(d['B'].Width, face->WidthOfGlyph(0)) << "a covered code on glyph 0 has .notdef's width";
}

TEST(TrueTypeCmap, SubtableChoice) {
    Tables t = ReadTables(kLiberationSans);
    const std::vector<CmapSegment> segs = {{0xF041, 0xF041, static_cast<uint16_t>(36 - 0xF041), 0},
                                           {0xFFFF, 0xFFFF, 1, 0}};
    // Platform 3 encoding 0 is the Windows symbol subtable; 0xF041 plus idDelta 36 - 0xF041 gives
    // glyph 36.
    t[TableTag("cmap")] = Format4Cmap(segs, {}, {}, 3, 0);
    EXPECT_EQ(Load(t)->GlyphOfChar(0xF041), 36) << "a symbol subtable serves when there is no Unicode one";

    // Platform 1 is Macintosh, so the same segments under it leave no usable subtable and Load
    // throws.
    t[TableTag("cmap")] = Format4Cmap(segs, {}, {}, 1, 0);
    try {
        Load(t);
        FAIL() << "a cmap without a Windows subtable was accepted";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), QString("Cannot load font CMAP table"));
    }
}

TEST(TrueTypeCmap, DescriptionAgreesWithFreeType) {
    // Each code below 0xFFFF is checked against the platform face: the same glyph index and, for
    // mapped codes, the advance scaled to 1000 units per em with integer division.
    for (const char *path : {kLiberationSans, kDejaVuSans}) {
        auto ft = platform::FontFace::OpenFile(path);
        auto face = TTrueTypeFace::Load(*ft);
        const auto &d = face->Description();
        ASSERT_EQ(d.size(), size_t(pdf::kCharDescriptionSize));
        int mapped = 0;
        for (uint32_t c = 0; c < 0xFFFF; ++c) {
            ASSERT_EQ(d[c].GlyphId, ft->GlyphIndex(c)) << path << " U+" << std::hex << c;
            if (d[c].GlyphId) {
                ++mapped;
                ASSERT_EQ(d[c].Width, ft->AdvanceWidth(c) * 1000 / ft->UnitsPerEm()) << std::hex << c;
            }
        }
        // The count guards against a description that agrees only because both sides map almost
        // nothing.
        EXPECT_GT(mapped, 2000) << path;
    }
    auto face = TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    // 1366 * 1000 / 2048 = 666.99, and the integer division cuts it to 666.
    EXPECT_EQ(face->Description()['A'].Width, 666) << "1366 / 2048 truncated";
}

TEST(TrueTypeCmap, FixedPitchFaceHasOneWidth) {
    // In a fixed-pitch face each covered code, checked up to 0xFFFE, must have width 600 in
    // 1000-unit space.
    auto face = TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationMono));
    ASSERT_TRUE(face->IsFixedPitch());
    const auto &d = face->Description();
    for (uint32_t c = 0; c < 0xFFFF; ++c)
        if (face->Covers(c))
            ASSERT_EQ(d[c].Width, 600) << std::hex << c;
}

// --- glyph-id program -------------------------------------------------------------------------------

TEST(TrueTypeLongEnsemble, OutlinesEqualTheSourceFont) {
    const QString extra = QString::fromUtf8("DŽǕ"); // DejaVu builds these from composites of composites
    for (const char *path : {kLiberationSans, kDejaVuSans}) {
        auto ft = platform::FontFace::OpenFile(path);
        auto face = TTrueTypeFace::Load(*ft);
        const QString text = kPolish + extra;
        const QByteArray program = TTrueTypeTables::LongEnsemble(*face, Utf16(text));
        const QString file = WriteProgram(program, QFileInfo(path).baseName() + "-long.ttf");
        // The glyph-id program keeps glyph ids, so each pair maps a source glyph to the same id in
        // the written file.
        std::vector<std::pair<int, int>> pairs;
        for (QChar c : text)
            pairs.emplace_back(face->GlyphOfChar(c.unicode()), face->GlyphOfChar(c.unicode()));
        EXPECT_EQ(CompareOutlines(path, file, pairs), QString("OK")) << path;

        // Glyphs that no character uses carry no data; the count of glyphs stays.
        Directory dir = ReadDirectory(program);
        QByteArray loca = dir.Table(program, "loca");
        const uint16_t x = face->GlyphOfChar('X');
        // Long loca entries are 4 bytes each, so glyph x has data only if entry x + 1 is larger
        // than entry x.
        EXPECT_EQ(U32(loca, 4 * (x + 1)), U32(loca, 4 * x)) << "unused glyph X has data";
        // numGlyphs sits at byte 4 of maxp and must equal the source count, since glyph ids are
        // not renumbered.
        EXPECT_EQ(U16(dir.Table(program, "maxp"), 4), face->NumGlyphs());
        // The size bound holds only when few glyphs carry data.
        EXPECT_LT(dir.Table(program, "glyf").size(), 20000);
    }
}

TEST(TrueTypeLongEnsemble, TableDirectoryLayout) {
    auto face = TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    const QByteArray program = TTrueTypeTables::LongEnsemble(*face, Utf16("Abc"));
    Directory dir = ReadDirectory(program);
    // Nine tables: searchRange is 16 times the largest power of two not above 9, 16 * 8 = 128;
    // entrySelector is log2(8) = 3; rangeShift is 9 * 16 - 128 = 16.
    EXPECT_EQ(dir.numTables, 9);
    EXPECT_EQ(dir.searchRange, 128);
    EXPECT_EQ(dir.entrySelector, 3);
    EXPECT_EQ(dir.rangeShift, 16);
    // Entries are sorted by tag byte values, which puts the space-padded 'cvt ' first.
    const char *order[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};
    // Data starts after the 12-byte offset table and nine 16-byte entries, at 156, and each table
    // follows the previous one padded up to a 4-byte boundary.
    uint32_t expectedOffset = 12 + 16 * 9;
    for (int i = 0; i < 9; ++i) {
        const DirEntry &e = dir.entries[i];
        // The cast lets a char pointer reach TableTag, whose parameter is a reference to five
        // chars: four tag letters and the terminator.
        EXPECT_EQ(e.tag, TableTag(reinterpret_cast<const char(&)[5]>(*order[i]))) << i;
        EXPECT_EQ(e.offset, expectedOffset) << order[i];
        EXPECT_EQ(e.offset % 4, 0u);
        EXPECT_EQ(e.checksum, TTrueTypeTables::Checksum(program.mid(e.offset, e.length))) << order[i];
        expectedOffset += (e.length + 3) / 4 * 4;
    }
    // The file ends right after the last table's padding.
    EXPECT_EQ(size_t(program.size()), expectedOffset);
    // head, hhea and maxp are written at their fixed version 1 sizes of 54, 36 and 32 bytes.
    EXPECT_EQ(dir.Table(program, "head").size(), 54);
    EXPECT_EQ(dir.Table(program, "hhea").size(), 36);
    EXPECT_EQ(dir.Table(program, "maxp").size(), 32);

    Tables t = ReadTables(kLiberationSans);
    // Without cvt and fpgm seven tables remain: searchRange 16 * 4 = 64, entrySelector 2,
    // rangeShift 112 - 64 = 48, first offset 12 + 7 * 16 = 124.
    t.erase(TableTag("cvt "));
    t.erase(TableTag("fpgm"));
    const QByteArray bare = TTrueTypeTables::LongEnsemble(*Load(t), Utf16("Abc"));
    Directory d7 = ReadDirectory(bare);
    EXPECT_EQ(d7.numTables, 7);
    EXPECT_EQ(d7.searchRange, 64);
    EXPECT_EQ(d7.entrySelector, 2);
    EXPECT_EQ(d7.rangeShift, 48);
    EXPECT_EQ(d7.entries[0].offset, 124u);
}

TEST(TrueTypeLongEnsemble, ShortLocaKeepsItsFormAndLength) {
    Tables t = ReadTables(kLiberationSans);
    auto src = Load(t);
    // Five and six glyphs give short loca tables of 12 and 14 bytes; 14 is not a multiple of four,
    // so loca must keep its 14 bytes while the next table still starts aligned.
    for (int count : {5, 6}) {
        std::vector<QByteArray> glyphs;
        for (int g = 0; g < count; ++g)
            glyphs.push_back(src->GlyphData(src->GlyphOfChar('A' + g)));
        // idDelta -'A' maps 'A' to glyph 0 and each next letter to the next glyph, so 'B' is glyph
        // 1 and 'D' glyph 3.
        t[TableTag("cmap")] =
            Format4Cmap({{'A', static_cast<uint16_t>('A' + count - 1), static_cast<uint16_t>(-'A'), 0},
                         {0xFFFF, 0xFFFF, 1, 0}},
                        {});
        SetGlyphs(t, glyphs, true);
        auto face = Load(t);
        ASSERT_TRUE(face->ShortLoca());
        const QByteArray program = TTrueTypeTables::LongEnsemble(*face, Utf16("BD"));
        Directory dir = ReadDirectory(program);
        const QByteArray loca = dir.Table(program, "loca");
        // Exactly numGlyphs + 1 entries; the padding lies after the table.
        EXPECT_EQ(loca.size(), (count + 1) * 2) << count;
        for (const DirEntry &e : dir.entries)
            EXPECT_EQ(e.offset % 4, 0u);
        // Offsets are halved: B (glyph 1) and D (glyph 3) are the only glyphs with data.
        const int sizeB = face->GlyphSize(1), sizeD = face->GlyphSize(3);
        // Short entries hold offset / 2, so each value is doubled: glyph 0 (A's outline) is empty
        // because no character of "BD" uses it, B fills bytes 0 to sizeB, and C and the glyphs
        // after D add nothing.
        EXPECT_EQ(U16(loca, 2) * 2, 0);
        EXPECT_EQ(U16(loca, 4) * 2, sizeB);
        EXPECT_EQ(U16(loca, 6) * 2, sizeB);
        EXPECT_EQ(U16(loca, 8) * 2, sizeB + sizeD);
        EXPECT_EQ(U16(loca, 2 * count) * 2, sizeB + sizeD);
        EXPECT_EQ(dir.Table(program, "glyf").size(), sizeB + sizeD);
    }
}

TEST(TrueTypeLongEnsemble, MarkingRules) {
    Tables t = ReadTables(kLiberationSans);
    auto real = Load(t);
    const uint16_t a = real->GlyphOfChar('A');
    // The no-break space shares A's outline here, so marking it would show.
    t[TableTag("cmap")] = Format4Cmap({{'A', 'A', static_cast<uint16_t>(a - 'A'), 0},
                                       {0xA0, 0xA0, static_cast<uint16_t>(a - 0xA0), 0},
                                       {0xFFFF, 0xFFFF, 1, 0}},
                                      {});
    auto face = Load(t);
    // Returns the glyf table of the program written for the given codes.
    auto glyfOf = [&](std::vector<uint16_t> codes) {
        QByteArray p = TTrueTypeTables::LongEnsemble(*face, codes);
        return ReadDirectory(p).Table(p, "glyf");
    };
    EXPECT_TRUE(glyfOf({0xA0}).isEmpty()) << "the no-break space is never marked";
    EXPECT_EQ(glyfOf({0xA0, 'A'}), face->GlyphData(a));
    // 'Q' maps to glyph 0 under the rebuilt cmap, so the program holds only .notdef's outline.
    EXPECT_EQ(glyfOf({'Q'}), face->GlyphData(0)) << "an unmapped character carries .notdef into the subset";
}

// --- composite closure on damaged glyph data -------------------------------------------------------

TEST(TrueTypeComposites, CyclesAndDeepNestingEnd) {
    Tables t = ReadTables(kLiberationSans);
    auto real = Load(t);
    const QByteArray simple = real->GlyphData(real->GlyphOfChar('A'));
    // Glyphs 0 and 1 are the real .notdef and 'A'; glyph 2 names itself, and glyphs 3 and 4 name
    // each other.
    std::vector<QByteArray> glyphs = {real->GlyphData(0), simple, CompositeGlyph({2}), // 2: itself
                                      CompositeGlyph({4, 1}),  // 3: 4, which points back to 3
                                      CompositeGlyph({3, 1})}; // 4
    // Glyphs 5 to 64 form a chain, each naming the next, ending at the simple glyph 65; glyph 66
    // names glyph 1 and a component past the glyph count, which makes n 67.
    const int chainStart = 5, chainLength = 60;
    for (int i = 0; i < chainLength; ++i)
        glyphs.push_back(CompositeGlyph({static_cast<uint16_t>(chainStart + i + 1)}));
    glyphs.push_back(simple);
    glyphs.push_back(CompositeGlyph({1, 9999})); // a component past numGlyphs
    const uint16_t n = static_cast<uint16_t>(glyphs.size());
    SetGlyphs(t, glyphs, false);
    // idDelta -'a' maps 'a' + g to glyph g for every glyph.
    t[TableTag("cmap")] = Format4Cmap(
        {{'a', static_cast<uint16_t>('a' + n - 1), static_cast<uint16_t>(-'a'), 0}, {0xFFFF, 0xFFFF, 1, 0}},
        {});
    auto face = Load(t);
    // Reports for each glyph whether the long loca of the written program gives it data.
    auto used = [&](std::vector<uint16_t> codes) {
        QByteArray p = TTrueTypeTables::LongEnsemble(*face, codes);
        QByteArray loca = ReadDirectory(p).Table(p, "loca");
        std::vector<bool> u;
        for (int g = 0; g < n; ++g)
            u.push_back(U32(loca, 4 * (g + 1)) > U32(loca, 4 * g));
        return u;
    };
    // A glyph among its own components, directly or through another, is written empty; the simple
    // glyphs it names are kept.
    auto u = used({'a' + 2});
    // Glyph 2 names only itself, so nothing has data, not even glyph 1.
    EXPECT_FALSE(u[2]);
    EXPECT_FALSE(u[1]);
    u = used({'a' + 3});
    EXPECT_FALSE(u[3] || u[4]);
    EXPECT_TRUE(u[1]);
    // From glyph 5 the chain is kept for kMaxComponentDepth steps down and the glyph after that is
    // dropped.
    u = used({'a' + chainStart});
    EXPECT_TRUE(u[chainStart + pdf::kMaxComponentDepth]);
    EXPECT_FALSE(u[chainStart + pdf::kMaxComponentDepth + 1])
        << "nesting is followed to the depth limit only";
    // A component id past numGlyphs is skipped without stopping the closure: glyph 1 is still
    // kept.
    u = used({static_cast<uint16_t>('a' + n - 1)});
    EXPECT_TRUE(u[1]);

    TTrueTypeTables tables;
    std::vector<uint16_t> codes;
    for (uint16_t c = 'a'; c < 'a' + 5; ++c)
        codes.push_back(c);
    // The simple-font program must also finish on these cyclic glyphs, with codes 'a' to 'e'
    // reaching glyphs 0 to 4.
    const QByteArray simpleProgram = tables.Ensemble(*face, codes);
    EXPECT_FALSE(simpleProgram.isEmpty());
}

// --- simple-font program -------------------------------------------------------------------------------

TEST(TrueTypeEnsemble, ByteCodeProgramKeepsOutlinesAndMaps) {
    auto face = TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    TTrueTypeTables tables;
    // Charset 238 selects code page 1250, so byte codes are read as windows-1250.
    tables.Charset = 238;
    std::vector<uint16_t> codes;
    for (uint16_t b = 32; b < 127; ++b)
        codes.push_back(b);
    // ą ę ł ń ó ś ź ż Ą Ł in windows-1250, the no-break space and 0x98 (skipped), and 0x81 (no character).
    for (uint16_t b : {0xB9, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF, 0xA5, 0xA3, 0xA0, 0x98, 0x81})
        codes.push_back(b);
    const QByteArray program = tables.Ensemble(*face, codes);
    const QString file = WriteProgram(program, "simple.ttf");

    Directory dir = ReadDirectory(program);
    // The directory holds eleven tables, each aligned, checksummed and in increasing tag order.
    EXPECT_EQ(dir.numTables, 11);
    for (size_t i = 0; i < dir.entries.size(); ++i) {
        EXPECT_EQ(dir.entries[i].offset % 4, 0u) << i;
        EXPECT_EQ(dir.entries[i].checksum,
                  TTrueTypeTables::Checksum(program.mid(dir.entries[i].offset, dir.entries[i].length)));
        if (i > 0)
            EXPECT_LT(dir.entries[i - 1].tag, dir.entries[i].tag) << "directory sorted by tag";
    }
    const QByteArray cmap = dir.Table(program, "cmap");
    // The 4-byte cmap header and two 8-byte encoding records end at offset 20, where a format 0
    // subtable of 6 + 256 = 262 bytes begins; its glyph id array starts 6 bytes in, one byte per
    // code.
    EXPECT_EQ(U16(cmap, 20), 0);
    EXPECT_EQ(U16(cmap, 22), 262);
    auto glyphOfByte = [&](int b) { return uint8_t(cmap[20 + 6 + b]); };
    // Glyphs are numbered from 1 in byte order: byte 31 is not among the codes and gets 0, space
    // gets 1 and '!' gets 2, while the no-break space and 0x98 stay on 0.
    EXPECT_EQ(glyphOfByte(31), 0);
    EXPECT_EQ(glyphOfByte(32), 1);
    EXPECT_EQ(glyphOfByte(33), 2);
    EXPECT_EQ(glyphOfByte(0xA0), 0);
    EXPECT_EQ(glyphOfByte(0x98), 0);

    // The program reads back through the reader itself, and its symbol cmap agrees with format 0.
    auto back = Load([&] {
        Tables t;
        for (const DirEntry &e : dir.entries)
            t[e.tag] = program.mid(e.offset, e.length);
        return t;
    }());
    // Read back from its own directory, the program's symbol subtable must map 0xF000 + byte to
    // the same glyph as the format 0 subtable.
    for (int b = 32; b < 256; ++b)
        EXPECT_EQ(back->GlyphOfChar(0xF000 + b), glyphOfByte(b)) << b;
    EXPECT_EQ(back->GlyphOfChar(0xF000), 0);
    // Glyph 1 is the space, with an advance but no outline; .notdef keeps both its advance and its
    // 42-byte outline.
    EXPECT_EQ(back->AdvanceOf(1), 569);
    EXPECT_EQ(back->AdvanceOf(0), 1536);
    EXPECT_EQ(back->GlyphSize(1), 0u);
    EXPECT_EQ(back->GlyphSize(0), 42u);
    // The program uses long loca, and post is only the 32-byte header of version 3.0, which
    // carries no glyph names.
    EXPECT_FALSE(back->ShortLoca());
    EXPECT_EQ(dir.Table(program, "post").size(), 32);
    EXPECT_EQ(U32(dir.Table(program, "post"), 0), 0x00030000u);

    // Each byte with a glyph pairs the source glyph of its windows-1250 character with its subset
    // glyph, so CompareOutlines checks the renumbering.
    std::vector<std::pair<int, int>> pairs;
    for (int b = 33; b < 256; ++b)
        if (glyphOfByte(b))
            pairs.emplace_back(face->GlyphOfChar(tables.ConvertToUnicode(uint8_t(b))), glyphOfByte(b));
    EXPECT_GT(pairs.size(), 100u);
    EXPECT_EQ(CompareOutlines(kLiberationSans, file, pairs), QString("OK"));

    QByteArray untouched("x");
    // A count of 0 returns before touching the output array.
    tables.GetFontEnsemble("Arial", {}, untouched, codes.data(), 0);
    EXPECT_EQ(untouched, QByteArray("x")) << "count 0 writes nothing";
}

TEST(TrueTypeEnsemble, ComponentOnlyGlyphsFollowAndAreRenumbered) {
    auto face = TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    TTrueTypeTables tables;
    tables.Charset = 238;
    // ż is 0xBF in windows-1250. Requested glyphs are numbered by byte code after .notdef and
    // space, though 0xBF came first in the list, and the components ż is built from come after
    // them.
    const QByteArray program = tables.Ensemble(*face, {0xBF /* ż */, 'A'});
    Directory dir = ReadDirectory(program);
    EXPECT_EQ(U16(dir.Table(program, "maxp"), 4), 6) << ".notdef, space, A, ż, then z and the dot accent";
    const QString file = WriteProgram(program, "components.ttf");
    EXPECT_EQ(
        CompareOutlines(kLiberationSans, file, {{face->GlyphOfChar('A'), 2}, {face->GlyphOfChar(u'ż'), 3}}),
        QString("OK"));
}

// --- refusals and damaged fonts ----------------------------------------------------------------------

TEST(TrueTypeFaceLoad, MissingOrBrokenTablesAreRefused) {
    // Each case removes a table (empty replacement) or replaces it, and names the exact message
    // Load must throw.
    struct Case {
        const char *table;
        QByteArray replacement; // empty: table removed
        const char *message;
    };
    // This head copy differs only in unitsPerEm, the 16-bit value at byte 18.
    QByteArray badHead = ReadTables(kLiberationSans)[TableTag("head")];
    pdf::sfnt::SetU16(badHead, 18, 0); // unitsPerEm 0
    // The short replacements are a cmap header claiming five subtables with no records after it,
    // an 8-byte post table, and a maxp holding only its 4-byte version.
    const Case cases[] = {
        {"cmap", {}, "Cannot load font CMAP table"},
        {"cmap", QByteArray("\0\0\0\5", 4), "Cannot load font CMAP table"},
        {"post", {}, "Cannot load POST table"},
        {"post", QByteArray(8, '\0'), "Cannot load POST table"},
        {"head", {}, "Cannot load required table"},
        {"head", badHead, "Cannot load required table"},
        {"hhea", {}, "Cannot load required table"},
        {"maxp", QByteArray(4, '\0'), "Cannot load required table"},
        {"glyf", {}, "Cannot load GLYPH table"},
        {"loca", {}, "Cannot load GLYPH table"},
    };
    for (const Case &c : cases) {
        Tables t = ReadTables(kLiberationSans);
        const uint32_t tag = TableTag(reinterpret_cast<const char(&)[5]>(*c.table));
        if (c.replacement.isEmpty())
            t.erase(tag);
        else
            t[tag] = c.replacement;
        try {
            Load(t);
            ADD_FAILURE() << c.table << " accepted";
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(), QString(c.message)) << c.table;
        }
    }
    // cvt, fpgm, prep and hmtx may be absent: the face still loads, widths drop to 0 and the
    // program keeps the other five of its nine tables.
    Tables optional = ReadTables(kLiberationSans);
    for (const char *tag : {"cvt ", "fpgm", "prep", "hmtx"})
        optional.erase(TableTag(reinterpret_cast<const char(&)[5]>(*tag)));
    auto face = Load(optional);
    EXPECT_EQ(face->Description()['A'].Width, 0) << "no hmtx, no widths";
    EXPECT_EQ(ReadDirectory(TTrueTypeTables::LongEnsemble(*face, {'A'})).numTables, 5);
}

TEST(TrueTypeFaceLoad, OutlinesWithoutGlyfAreRefused) {
    const QString cff = testfonts::Files() + "VellumoCffSans.otf";
    auto ft = platform::FontFace::OpenFile(cff);
    // This face has no glyf outlines, so Load refuses it with the message used for a missing glyf
    // table.
    EXPECT_FALSE(ft->HasGlyfOutlines());
    try {
        TTrueTypeFace::Load(*ft);
        FAIL() << "CFF face accepted";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), QString("Cannot load GLYPH table"));
    }
}

TEST(TrueTypeFaceLoad, DamagedTablesNeverCrash) {
    const Tables original = ReadTables(kLiberationSans);
    const char *targets[] = {"cmap", "loca", "glyf", "hmtx", "head", "hhea", "maxp", "post"};
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run applies the same 400
    // damages.
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    const std::vector<uint16_t> text = Utf16(kPolish + "AXYZ");
    int accepted = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        Tables t = original;
        // Rounds cycle through the eight tables, fifty rounds each.
        const uint32_t tag = TableTag(reinterpret_cast<const char(&)[5]>(*targets[round % 8]));
        QByteArray &d = t[tag];
        // glyf is large; damage its front, where the glyphs of the text live, most of the time.
        const int span =
            tag == TableTag("glyf") && round % 3 ? std::min<int>(d.size(), 40000) : int(d.size());
        switch (rnd() % 4) {
        case 0: // flipped bytes
            for (int k = 0, m = 1 + rnd() % 40; k < m && span > 0; ++k)
                d[rnd() % span] = char(rnd());
            break;
        case 1: // cut short
            // Any length from 0 to the full size, which leaves the table unchanged.
            d.truncate(rnd() % (d.size() + 1));
            break;
        case 2: // extreme 16-bit values
            // span > 1 keeps the 16-bit write inside the table, since the largest position is span
            // - 2.
            for (int k = 0, m = 1 + rnd() % 8; k < m && span > 1; ++k)
                pdf::sfnt::SetU16(d, rnd() % (span - 1), (rnd() & 1) ? 0xFFFF : 0x8000);
            break;
        // Six writes at even offsets below min(size / 2, 30) words, so within the first 60 bytes.
        default: // extreme values in the fixed headers of the chosen table
            for (int k = 0; k < 6 && d.size() > 1; ++k)
                pdf::sfnt::SetU16(d, 2 * (rnd() % std::min<int>(d.size() / 2, 30)), uint16_t(rnd()));
        }
        // Each damaged set must either load and pass through the description and both programs, or
        // end in platform::Exception; any other exception or a crash fails the test.
        try {
            auto face = Load(t);
            (void)face->Description();
            std::vector<uint16_t> codes = text;
            for (int k = 0; k < 30; ++k)
                codes.push_back(uint16_t(rnd()));
            (void)TTrueTypeTables::LongEnsemble(*face, codes);
            TTrueTypeTables tables;
            tables.Charset = 238;
            std::vector<uint16_t> bytes;
            // Byte codes 32 to 255.
            for (int k = 0; k < 40; ++k)
                bytes.push_back(uint16_t(32 + rnd() % 224));
            (void)tables.Ensemble(*face, bytes);
            ++accepted;
        } catch (const platform::Exception &) {
            ++refused;
        }
    }
    EXPECT_EQ(accepted + refused, 400);
    // More than a quarter of the rounds must load, so that damage reaches the writers and not only
    // the loader.
    EXPECT_GT(accepted, 100);
}

// --- face cache and helpers --------------------------------------------------------------------------

TEST(TrueTypeTables, DocumentCacheParsesEachFontFileOnce) {
    pdf::TFontFaceCache cache;
    // The three family names resolve to one parsed face, and underline and strike-out do not
    // change it.
    auto a = cache.Face("Arial", {});
    auto b = cache.Face("Helvetica", {pdf::fsUnderline});
    auto c = cache.Face("Liberation Sans", {pdf::fsStrikeOut});
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(cache.ParsedCount(), 1);
    // Bold selects another face, so a second parse happens.
    auto bold = cache.Face("Arial", {pdf::fsBold});
    EXPECT_NE(a.get(), bold.get());
    EXPECT_EQ(cache.ParsedCount(), 2);

    // Built on the cache, the description and the glyph-id program reuse the faces already parsed,
    // so ParsedCount stays 2 and the program equals one written directly from face a.
    TTrueTypeTables tables(&cache);
    pdf::TCDescriptArray d;
    tables.CharacterDescription(d, "Arial", {});
    QByteArray program;
    const std::vector<uint16_t> codes = Utf16("Abc");
    tables.GetFontLongEnsemble("Arial", {}, program, codes.data(), int(codes.size()));
    EXPECT_EQ(cache.ParsedCount(), 2);
    EXPECT_EQ(d['A'].GlyphId, a->GlyphOfChar('A'));
    EXPECT_EQ(program, TTrueTypeTables::LongEnsemble(*a, codes));
}

TEST(TrueTypeTables, CodePagesAndHelpers) {
    // Charset values map to Windows code pages; charset 2 also yields 1252.
    const std::pair<int, int> pages[] = {{0, 1252},  {1, 1250},   {238, 1250}, {204, 1251}, {161, 1253},
                                         {128, 932}, {77, 10000}, {222, 874},  {2, 1252}};
    for (auto [charset, page] : pages)
        EXPECT_EQ(TTrueTypeTables::GetCodepage(uint8_t(charset)), page) << charset;
    TTrueTypeTables t;
    t.Charset = 238;
    // In 1250, 0xB9 is ą, ż is 0xBF and € is 0x80; ж has no byte and becomes '?'.
    EXPECT_EQ(t.ConvertToUnicode(0xB9), u'ą');
    EXPECT_EQ(t.ConvertFromUnicode(u'ż'), 0xBF);
    EXPECT_EQ(t.ConvertFromUnicode(u'€'), 0x80);
    EXPECT_EQ(t.ConvertFromUnicode(u'ж'), '?');
    // Charset 0 gives 1252, where 0xB9 is the superscript one.
    t.Charset = 0;
    EXPECT_EQ(t.ConvertToUnicode(0xB9), u'¹');
    EXPECT_EQ(TTrueTypeTables::DoubleSwap(0x11223344u), 0x44332211u);
    // Checksum adds big-endian 32-bit words and pads the last one with zeros: 00 01 00 02 gives
    // 0x00010002, and the lone 03 gives 0x03000000.
    EXPECT_EQ(TTrueTypeTables::Checksum(QByteArray("\x00\x01\x00\x02\x03", 5)), 0x00010002u + 0x03000000u);
    EXPECT_EQ(TTrueTypeTables::Checksum(QByteArray()), 0u);
}
