/*
 * Tests the project file functions without a controller: ProjectXml against a golden file, write
 * and read round trips, reading without a declaration and in declared encodings, and the
 * LoadResult of each kind of bad file. It also covers defaults for missing attributes, the
 * info-only reader, DropXmlIllegalChars and a failed write. Failing reads start from an AlbumData
 * holding a marker name, to show that a failed read leaves its target untouched.
 */
#include "workspace/album/ProjectFile.h"

#include "platform/CommonHelpers.h"

#include "tests/workspace/album/AlbumTestHelpers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace album;
using namespace albumtest;

namespace {

// Must match two_photos_golden.album byte for byte: the fixed GUIDs and sizes keep the output
// stable, and any change here needs the golden file changed with it.
AlbumData goldenAlbum() {
    AlbumData a;
    a.Name = "Wakacje & morze";
    a.Description = QString::fromUtf8("Dzień 1\r\nDzień 2");
    a.Photos.push_back(Photo("/zdjecia/a.jpg", QString::fromUtf8("Tytuł \"A\""), "",
                             "{00000000-0000-0000-0000-000000000001}", "1"));
    a.Photos.back().SubItems[SubSize] = "1,50";
    a.Photos.push_back(Photo("/zdjecia/b.png", "", "opis <b>", "{00000000-0000-0000-0000-000000000002}", ""));
    a.Photos.back().SubItems[SubSize] = "0,02";
    Renumber(a);
    return a;
}

} // namespace

TEST(ProjectFile, WritesTheGoldenLayout) {
    // Element and attribute order, escaping of CR LF, quotes, "<" and "&", no indentation.
    EXPECT_EQ(ProjectXml(goldenAlbum()), ReadFile(VELLUMO_TEST_DATA "/two_photos_golden.album"));
}

TEST(ProjectFile, GoldenFileReadsBackToTheSameAlbum) {
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(VELLUMO_TEST_DATA "/two_photos_golden.album", read), LoadResult::Ok);
    EXPECT_EQ(read, goldenAlbum());
}

TEST(ProjectFile, RoundTripKeepsHardTexts) {
    // Covers each line-ending kind, a tab, both quotes, markup characters, the CDATA end marker,
    // Polish letters, and double and trailing spaces. A bare CR or tab inside an attribute only
    // survives an XML parser when written as a character reference.
    const QString hard = QString::fromUtf8("a\r\nb\nc\rd\t\"cudzysłów\" 'apostrof' <tag> &amp; & ]]> "
                                           "Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ  dwie spacje ");
    AlbumData a;
    a.Name = hard;
    a.Description = hard + "\r\n";
    a.CommonTitle = "\t" + hard;
    for (int i = 0; i < 3; ++i) {
        // The title page values "", "1" and "0" cover an empty field and both digits.
        a.Photos.push_back(Photo(QString::fromUtf8("/ścieżka/z <&> znakami/foto%1.jpg").arg(i),
                                 hard + QString::number(i), "opis\r\n" + hard, NewGuidString(),
                                 i == 1 ? "1" : (i == 2 ? "0" : "")));
    }
    Renumber(a);
    const QString path = testsupport::TestDir() + "hard.album";
    QString error;
    ASSERT_TRUE(WriteProjectFile(path, a, &error)) << error.toStdString();
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(path, read), LoadResult::Ok);
    EXPECT_EQ(read, a);
}

TEST(ProjectFile, EmptyAlbumHasRootOnly) {
    AlbumData a;
    const QString path = testsupport::TestDir() + "empty.album";
    ASSERT_TRUE(WriteProjectFile(path, a, nullptr));
    // An empty album writes only the root element, with its three attributes empty.
    EXPECT_TRUE(ReadFile(path).contains("<Album AlbumName=\"\" AlbumOpis=\"\" AlbumWspolnyTytul=\"\"/>"));
    AlbumData read;
    read.Name = "x";
    ASSERT_EQ(ReadProjectFile(path, read), LoadResult::Ok);
    // Reading replaces every field, so the marker name set before is gone.
    EXPECT_EQ(read, AlbumData{});
}

TEST(ProjectFile, ReadsWithoutDeclarationAndInDeclaredEncodings) {
    const QString dir = testsupport::TestDir();
    // The same name is stored four ways: bare UTF-8 with no declaration, UTF-8 after a byte-order
    // mark, and two declared single-byte encodings. Each must read as the same text.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"no_declaration", QByteArray("<Album AlbumName=\"Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\"/>")},
        {"utf8_bom",
         QByteArray(
             "\xef\xbb\xbf<?xml version=\"1.0\"?><Album AlbumName=\"Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\"/>")},
        {"windows1250",
         QByteArray(
             "<?xml version=\"1.0\" encoding=\"windows-1250\"?><Album AlbumName=\"Za\xbf\xf3\xb3\xe6\"/>")},
        {"iso8859_2",
         QByteArray(
             "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><Album AlbumName=\"Za\xbf\xf3\xb3\xe6\"/>")},
    };
    for (const Case &c : cases) {
        AlbumData read;
        ASSERT_EQ(ReadProjectFile(WriteFile(dir + c.name, c.bytes), read), LoadResult::Ok) << c.name;
        EXPECT_EQ(read.Name, QString::fromUtf8("Zażółć")) << c.name;
    }
    // UTF-16 with its byte-order mark.
    QByteArray utf16("\xff\xfe", 2);
    const QString text =
        QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Album AlbumName=\"Zażółć\"/>");
    // The FF FE mark comes first; utf16() gives the text's 16-bit units, appended as size() * 2
    // bytes.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(WriteFile(dir + "utf16", utf16), read), LoadResult::Ok);
    EXPECT_EQ(read.Name, QString::fromUtf8("Zażółć"));
}

TEST(ProjectFile, BadFilesGiveTheirResult) {
    const QString dir = testsupport::TestDir();
    // Empty, non-XML, truncated and duplicate-attribute files are Unreadable, and so are files
    // that define entities in a DOCTYPE, internal or external. A root other than Album, including
    // one differing only in case, is WrongFormat.
    struct Case {
        const char *name;
        const char *bytes; // nullptr: no file
        LoadResult expected;
    } cases[] = {
        {"missing.album", nullptr, LoadResult::Missing},
        {"empty.album", "", LoadResult::Unreadable},
        {"not_xml.album", "to nie jest XML", LoadResult::Unreadable},
        {"truncated.album", "<Album AlbumName=\"a\"><Picture Name=\"x\"/>", LoadResult::Unreadable},
        {"duplicate_attribute.album", "<Album AlbumName=\"a\" AlbumName=\"b\"/>", LoadResult::Unreadable},
        {"entity_bomb.album",
         "<?xml version=\"1.0\"?><!DOCTYPE Album [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<Album AlbumName=\"&b;\"/>",
         LoadResult::Unreadable},
        {"external_entity.album",
         "<?xml version=\"1.0\"?><!DOCTYPE Album [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Album "
         "AlbumName=\"&x;\"/>",
         LoadResult::Unreadable},
        {"wrong_root.album", "<Albums AlbumName=\"a\"><Picture Name=\"x\"/></Albums>",
         LoadResult::WrongFormat},
        {"lower_case_root.album", "<album AlbumName=\"a\"/>", LoadResult::WrongFormat},
    };
    for (const Case &c : cases) {
        const QString path = dir + c.name;
        if (c.bytes)
            WriteFile(path, c.bytes);
        AlbumData read;
        read.Name = "untouched";
        EXPECT_EQ(ReadProjectFile(path, read), c.expected) << c.name;
        // Whatever the result, the target keeps its marker name.
        EXPECT_EQ(read.Name, "untouched") << c.name;
    }
    AlbumData read;
    // A folder path gives Missing, as a path with no file does.
    EXPECT_EQ(ReadProjectFile(dir, read), LoadResult::Missing) << "a folder is no project file";
}

TEST(ProjectFile, MissingAttributesTakeDefaultsAndOtherNodesAreSkipped) {
    // Missing attributes become empty. The comment, the Other element, the unknown attribute and
    // the Picture nested in a Picture are skipped, while the empty Picture still counts, so three
    // photos are read.
    const QString path =
        WriteFile(testsupport::TestDir() + "sparse.album",
                  "<Album AlbumOpis=\"o\">"
                  "<Picture Filename=\"/a.jpg\" ID=\"{A}\"/>"
                  "<!-- a comment -->"
                  "<Other Name=\"skipped\"/>"
                  "<Picture Title=\"t\" Unknown=\"u\"><Picture Name=\"nested, skipped\"/></Picture>"
                  "<Picture/>"
                  "</Album>");
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(path, read), LoadResult::Ok);
    EXPECT_EQ(read.Name, "");
    EXPECT_EQ(read.Description, "o");
    ASSERT_EQ(read.Photos.size(), 3u);
    EXPECT_EQ(read.Photos[0].SubItems[SubId], "{A}");
    EXPECT_EQ(read.Photos[0].Path(), "/a.jpg");
    EXPECT_EQ(read.Photos[1].Item.Title, "t");
    // The Title attribute fills the item, the title column and its copy.
    EXPECT_EQ(read.Photos[1].SubItems[SubTitle], "t");
    EXPECT_EQ(read.Photos[1].SubItems[SubTitleCopy], "t");
    // Ordinals 1 to 3 are given on reading, as the file holds none.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read.Photos[static_cast<size_t>(i)].SubItems[SubOrdinal], QString::number(i + 1));
    // Photos without an ID get distinct new GUIDs.
    static const QRegularExpression guid(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    EXPECT_TRUE(guid.match(read.Photos[1].SubItems[SubId]).hasMatch());
    EXPECT_TRUE(guid.match(read.Photos[2].SubItems[SubId]).hasMatch());
    EXPECT_NE(read.Photos[1].SubItems[SubId], read.Photos[2].SubItems[SubId]);

    // Info mode counts every child node of the root: three pictures, the comment and the other element.
    P_ProjektInfo info;
    info.AlbumName = "kept when the attribute is missing";
    ASSERT_EQ(ReadProjectInfo(path, info), LoadResult::Ok);
    // The nested Picture is a child of a Picture, not of the root, so it is not among the five.
    EXPECT_EQ(info.PictureCount, 5);
    EXPECT_EQ(info.AlbumName, "kept when the attribute is missing");
}

TEST(ProjectFile, DropsCharactersXmlCannotHold) {
    // The literal is split because a hex escape would otherwise swallow the next hex digit:
    // "\x01b" is one escape. Dropped are the two controls, U+FFFE and the lone surrogate, four in
    // all; tab, CR, LF and the emoji's surrogate pair stay.
    QString text = QString::fromUtf8("a\x01"
                                     "b\x1f"
                                     "c\td\r\ne");
    text += QChar(0xFFFE);
    text += QChar(0xD800); // unpaired surrogate
    text += QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(DropXmlIllegalChars(text), 4);
    EXPECT_EQ(text, QString::fromUtf8("abc\td\r\ne") + QString::fromUcs4(U"\U0001F600"));
}

TEST(ProjectFile, FailedWriteKeepsTheOldFile) {
    const QString dir = testsupport::TestDir();
    const QString good = WriteFile(dir + "good.album", "<Album AlbumName=\"good\"/>");
    // A target inside a path whose parent is a file cannot be written.
    QString error;
    // The target's parent is an existing file, so no file can be made there.
    EXPECT_FALSE(WriteProjectFile(good + "/sub.album", AlbumData{}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(good), "<Album AlbumName=\"good\"/>");
    // A successful write replaces the file whole and leaves no temporary file behind.
    AlbumData a;
    a.Name = "new";
    ASSERT_TRUE(WriteProjectFile(good, a, &error));
    // Hidden files are listed too, so a leftover temporary file from the write would show.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"good.album"});
}
