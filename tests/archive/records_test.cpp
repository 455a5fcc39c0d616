/*
 * Tests for archive record helpers: display names for persons, categories, objects and files; name
 * lookups by ID with fallback text; JoinNonEmpty and ID generation; and the modified mark of ID
 * lists. It also covers copying and deleting in file lists, building full file paths from the
 * archive folder, attaching files under GUID names, and the delimited-text tokenizer.
 */
#include "ArchiveTestSupport.h"
#include "TestSupport.h"
#include "archive/DA_Records.h"
#include "archive/DA_Text.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(ArchiveRecords, PersonDisplayName) {
    // Firma 1 shows the untrimmed company name; any other value joins the trimmed surname and
    // first name with one space, leaving out empty parts.
    struct Case {
        int firma;
        const char *company, *surname, *firstName, *expected;
    } cases[] = {
        {1, "ACME", "Kowalski", "Jan", "ACME"},
        {1, "", "Kowalski", "Jan", ""},      // a company without its name shows nothing
        {1, "  ACME  ", "", "", "  ACME  "}, // the company name is not trimmed
        {2, "ACME", "Kowalski", "Jan", "Kowalski Jan"},
        {0, "", "Kowalski", "", "Kowalski"},
        {0, "", "", "Jan", "Jan"},
        {0, "", "", "", ""},
        {0, "", "\t Nowak", "Anna\n", "Nowak Anna"},
    };
    for (const Case &c : cases) {
        const _DA_Osoba o = Person("{1}", c.surname, c.firstName, c.firma, c.company);
        EXPECT_EQ(DisplayName(o), QString(c.expected)) << c.firma << c.surname << c.firstName;
    }
    EXPECT_EQ(DisplayName(Category("{k}", "Rachunki")), "Rachunki");
    EXPECT_EQ(DisplayName(Thing("{o}", "Dom")), "Dom");
    P_DocFile f;
    f.Name = "name";
    // A file entry has no display name even when its Name is set.
    EXPECT_EQ(DisplayName(f), "");
}

TEST(ArchiveRecords, NameLookups) {
    _DA_Osoby persons;
    persons.Add(Person("{A}", "Nowak", "Anna"));
    persons.Add(Person("{B}", "Kowalski", "Jan"));
    persons.Add(Person("{A}", "Second", "Same ID"));
    _DA_Obiekty objects;
    objects.Add(Thing("{O}", "Dom"));
    _DA_Kategorie categories;
    categories.Add(Category("{K}", "Rachunki"));

    // Lookups take the first match and compare IDs case-sensitively. An unknown ID gives the
    // default text when it is non-empty, and "~wpis usuniety~" otherwise.
    EXPECT_EQ(OsobaNameByID(persons, "{A}", ""), "Nowak Anna"); // the first of two with one ID
    EXPECT_EQ(OsobaNameByID(persons, "{B}", "x"), "Kowalski Jan");
    EXPECT_EQ(OsobaNameByID(persons, "{a}", ""), "~wpis usuniety~"); // IDs compare case-sensitively
    EXPECT_EQ(OsobaNameByID(persons, "", ""), "~wpis usuniety~");
    EXPECT_EQ(OsobaNameByID(persons, "{Z}", " "), " ");
    EXPECT_EQ(ObiektNameByID(objects, "{O}", ""), "Dom");
    EXPECT_EQ(ObiektNameByID(objects, "", "none"), "none");
    EXPECT_EQ(ObiektNameByID(objects, "{Z}", ""), "~wpis usuniety~");
    EXPECT_EQ(KategoriaNameByID(categories, "{K}", ""), "Rachunki");
    // Unlike the person and object lookups, an empty category ID gives empty text and ignores the
    // default.
    EXPECT_EQ(KategoriaNameByID(categories, "", "default"), "");
    EXPECT_EQ(KategoriaNameByID(categories, "{Z}", ""), "~wpis usuniety~");
    EXPECT_EQ(KategoriaNameByID(categories, "{Z}", " "), " ");
}

TEST(ArchiveRecords, JoinNonEmptyAndIds) {
    EXPECT_EQ(JoinNonEmpty("", "x", " | "), "x");
    // Only an empty first part is dropped; an empty second part still gets the separator, giving
    // "a | ".
    EXPECT_EQ(JoinNonEmpty("a", "", " | "), "a | ");
    EXPECT_EQ(JoinNonEmpty("a", "b", ", "), "a, b");
    EXPECT_EQ(JoinNonEmpty("", "", " | "), "");

    P_Object o;
    EXPECT_EQ(SetObjectID(o, "{keep}"), "{keep}");
    EXPECT_EQ(GetID(o), "{keep}");
    // An empty ID makes a new braced GUID and stores it, and each such call makes a different one
    // (412).
    const QString made = SetObjectID(o, "");
    EXPECT_TRUE(IsBracedGuid(made)) << made.toStdString();
    EXPECT_EQ(o.ID, made);
    EXPECT_NE(SetObjectID(o, ""), made);

    P_ListaID ids;
    EXPECT_FALSE(ids.Modified);
    ids.Add("{1}");
    ids.Add("{2}");
    EXPECT_TRUE(ids.Modified);
    EXPECT_EQ(ids.Count(), 2);
    EXPECT_EQ(ids.Get(1), "{2}");
    ids.Clear();
    EXPECT_EQ(ids.Count(), 0);
    // Once set, Modified stays true after Clear.
    EXPECT_TRUE(ids.Modified); // clearing leaves the mark
}

// Changes to f after each AddDocFile leave stored entries untouched, so the list holds copies; the
// defaults are a zero width, a false flag and an all-zero rectangle.
TEST(ArchiveRecords, DocFileListsHoldCopies) {
    P_DocFile f;
    EXPECT_EQ(f.Width, 0);
    EXPECT_FALSE(f.Flag);
    EXPECT_EQ(f.Rect.Left + f.Rect.Top + f.Rect.Right + f.Rect.Bottom, 0);
    P_DocFiles list;
    f.Name = "a";
    AddDocFile(list, f);
    f.Name = "b";
    f.Flag = true;
    f.Rect.Right = 5;
    AddDocFile(list, f);
    f.Name = "changed";
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0).Name, "a");
    EXPECT_EQ(list.Get(1).Name, "b");
    EXPECT_TRUE(list.Get(1).Flag);
    EXPECT_EQ(list.Get(1).Rect.Right, 5);
    // Indexes outside the list are ignored, while deleting index 0 shifts "b" to the front.
    DeleteDocFile(list, 2); // outside the list: nothing happens
    DeleteDocFile(list, -1);
    EXPECT_EQ(list.Count(), 2);
    DeleteDocFile(list, 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0).Name, "b");
}

TEST(ArchiveRecords, DocFilePathsNeedTheRoot) {
    P_DocFile f;
    f.StoredName = "/home/u/scan.pdf";
    {
        ScopedArchiveRoot scope;
        EXPECT_EQ(DocFileFullPath(f), "/home/u/scan.pdf"); // empty archive folder
        scope.root.ArchiveFolder = "/arch/";
        f.StoredName = "{X}.jpg";
        EXPECT_EQ(DocFileFullPath(f), "/arch/{X}.jpg");
        f.StoredName = "/home/u/scan.pdf";
        // The folder and stored name are concatenated with no separator handling, even for an
        // absolute stored name.
        EXPECT_EQ(DocFileFullPath(f), "/arch//home/u/scan.pdf"); // joined as they are
    }
    // With no database root, DocFileFullPath throws; the pointer is restored so later tests still
    // see whatever root was set before.
    _DA_Baza *saved = G().pBaza;
    G().pBaza = nullptr;
    EXPECT_THROW(DocFileFullPath(f), platform::Exception);
    G().pBaza = saved;
}

TEST(ArchiveRecords, AttachDocFile) {
    ScopedArchiveRoot scope;
    const QString dir = testsupport::TestDir();
    scope.root.ArchiveFolder = dir + "/archive/";
    ASSERT_TRUE(QDir().mkpath(scope.root.ArchiveFolder));
    ASSERT_TRUE(QDir().mkpath(dir + "/src.d"));
    const auto write = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("data") == 4;
    };
    ASSERT_TRUE(write(dir + "/photo.JPG"));
    ASSERT_TRUE(write(dir + "/src.d/noext"));

    P_DocFile f;
    // With false, StoredName becomes the source path as given and no file is read.
    EXPECT_TRUE(AttachDocFile(f, "/any/where.txt", false));
    EXPECT_EQ(f.StoredName, "/any/where.txt");

    // With true, a file is placed in the archive folder under a GUID name that keeps the source
    // extension with its case, here ".JPG".
    ASSERT_TRUE(AttachDocFile(f, dir + "/photo.JPG", true));
    EXPECT_TRUE(f.StoredName.endsWith(".JPG"));
    EXPECT_TRUE(IsBracedGuid(f.StoredName.chopped(4))) << f.StoredName.toStdString();
    EXPECT_TRUE(QFile::exists(DocFileFullPath(f)));

    // A dot in a folder name is no extension.
    ASSERT_TRUE(AttachDocFile(f, dir + "/src.d/noext", true));
    EXPECT_TRUE(IsBracedGuid(f.StoredName)) << f.StoredName.toStdString();
    EXPECT_TRUE(QFile::exists(DocFileFullPath(f)));

    const QString before = f.StoredName;
    // A missing source or a missing archive folder returns false and leaves StoredName as it was.
    EXPECT_FALSE(AttachDocFile(f, dir + "/missing.png", true));
    EXPECT_EQ(f.StoredName, before);
    scope.root.ArchiveFolder = dir + "/no-such-folder/";
    EXPECT_FALSE(AttachDocFile(f, dir + "/photo.JPG", true));
    EXPECT_EQ(f.StoredName, before);
}

TEST(ArchiveText, SplitDelimited) {
    // Empty text gives no tokens, and a trailing delimiter gives a final empty token. A leading
    // quote reads up to the closing quote with "" as one quote, and any text after it becomes a
    // separate token. An unclosed quote runs to the end.
    struct Case {
        const char *text;
        QStringList tokens;
    } cases[] = {
        {"", {}},
        {"a$b", {"a", "b"}},
        {"a$$b$", {"a", "", "b", ""}},
        {"$", {"", ""}},
        {"\"x$y\"$z", {"x$y", "z"}},
        {"\"say \"\"hi\"\"\"$z", {"say \"hi\"", "z"}},
        {"\"ab\"cd$e", {"ab", "cd", "e"}},
        {"\"open$to end", {"open$to end"}},
        {"a\"b\"$c", {"a\"b\"", "c"}}, // a quote inside a token is plain text
    };
    for (const Case &c : cases)
        EXPECT_EQ(archive::SplitDelimited(QString::fromUtf8(c.text), '$'), c.tokens) << c.text;
}
