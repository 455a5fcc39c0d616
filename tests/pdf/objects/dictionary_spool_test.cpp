// A dictionary parked in the spool file: written exactly as before, left parked by writing, and
// whole again (values, flags, parents) on its next use.
#include "pdf/objects/PdfObjectTable.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

// Catalog, Pages, a page, a deleted dictionary (so that later objects are renumbered) and a
// dictionary holding every kind of value the writer makes, with a link past the deleted one.
struct Doc {
    // Owns every object the tests create through CreateIndirectDictionary, and serializes them in
    // the order they were created.
    TPdfObjectTable table;
    // Pointers into the table's objects, kept so that the tests can spool them and inspect them
    // directly.
    TPdfDictionaryObject *page, *varied;

    Doc() {
        // A threshold of 0 lets any non-empty dictionary be parked; the last test shows that a
        // threshold of 64 turns away a one-entry dictionary.
        table.DictionarySpoolThreshold = 0;
        auto *catalog = table.CreateIndirectDictionary();
        // The index is the position in the table's object list, so the first dictionary created is
        // the catalog.
        table.CatalogIndex = 0;
        catalog->AddNameValue("Type", "Catalog");
        auto *pages = table.CreateIndirectDictionary();
        table.PagesIndex = 1;
        catalog->AddValue("Pages", pages);
        pages->AddNameValue("Type", "Pages");
        page = table.CreateIndirectDictionary();
        page->AddNameValue("Type", "Page");
        page->AddValue("Parent", pages);
        // Direct arrays take their holder as parent, which the restore must re-point after a round
        // trip through the spool.
        auto *box = page->AddValue("MediaBox", std::make_unique<TPdfArrayObject>(page));
        for (float v : {0.0f, 0.0f, 612.4f, 400.0f})
            box->AddNumericValue(v);
        pages->AddValue("Kids", std::make_unique<TPdfArrayObject>(pages))->AddObject(page);
        pages->AddIntegerValue("Count", 1);
        // Created as object 4 but skipped when written, so varied and target are written as 4 and
        // 5 instead of 5 and 6.
        table.CreateIndirectDictionary()->IsDeleted = true;
        varied = table.CreateIndirectDictionary();
        // Created after varied, so the link to it crosses the deleted slot and must be renumbered
        // in the spooled copy too.
        auto *target = table.CreateIndirectDictionary();
        target->AddNameValue("Type", "Target");

        varied->AddBooleanValue("Yes", true);
        varied->AddBooleanValue("No", false);
        varied->AddIntegerValue("Int", -212);
        // 2^40 does not fit in 32 bits, so it checks that a spooled integer keeps its full width.
        varied->AddIntegerValue("Big", std::int64_t(1) << 40);
        varied->AddNumericValue("Real", 12.3f);
        varied->AddNumericValue("Neg", -0.5f);
        // The explicit length of 10 keeps the embedded NUL and the 0xff byte, together with the
        // characters that the writer escapes.
        varied->AddStringValue("Str", QByteArray("a(b)\\c\r\n\0\xff", 10));
        varied->AddValue("Hex", std::make_unique<TPdfStringObject>(varied, "0A1B", true));
        varied->AddNameValue("Name", "Arial Bold");
        varied->AddValue("Null", std::make_unique<TPdfNullObject>());
        varied->AddValue("Target", target);
        varied->AddValue("EmptyArray", std::make_unique<TPdfArrayObject>(varied));
        varied->AddValue("EmptyDict", std::make_unique<TPdfDictionaryObject>(varied));
        // A deleted entry must come back still flagged as deleted, not dropped or revived.
        varied->AddIntegerValue("Gone", 1)->IsDeleted = true;
        auto *widths = varied->AddValue("W", std::make_unique<TPdfArrayObject>(varied));
        // Each of the 40 rounds adds an integer and a one-element array, giving 80 items; the
        // deleted 9 makes 81.
        for (int g = 0; g < 40; ++g) {
            widths->AddIntegerValue(g + 3);
            widths->AddObject(std::make_unique<TPdfArrayObject>(widths))->AddIntegerValue(500 + g);
        }
        widths->AddIntegerValue(9)->IsDeleted = true;
        auto *nested = varied->AddValue("Nested", std::make_unique<TPdfDictionaryObject>(varied));
        // A link inside a nested direct dictionary, which must still name the page's object number
        // after restore.
        nested->AddValue("Page", page);
        nested->AddStringValue("Registry", "Adobe");
    }

    // Serializes the whole table into memory, so that two documents can be compared byte for byte.
    QByteArray Save() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        table.SaveToStream(buffer);
        return buffer.data();
    }
};

} // namespace

TEST(DictionarySpool, ParkedDictionariesAreWrittenAsBeforeAndStayParked) {
    // A fresh Doc that is never spooled gives the reference bytes for the same content.
    const QByteArray expected = Doc().Save();
    ASSERT_TRUE(expected.contains("/Target 5 0 R")); // renumbered past the deleted object
    ASSERT_TRUE(expected.contains("/Real 12.3000002"));

    Doc doc;
    // SpoolItems returns true only when the entries were actually moved to the spool file.
    ASSERT_TRUE(doc.varied->SpoolItems(doc.table));
    ASSERT_TRUE(doc.page->SpoolItems(doc.table));
    EXPECT_TRUE(doc.varied->ItemsSpooled());
    // Writing must read the parked entries without changing a single byte of the output.
    EXPECT_EQ(doc.Save(), expected);
    // Saving must not pull the entries back into memory; only a use through the dictionary's own
    // accessors does that.
    EXPECT_TRUE(doc.varied->ItemsSpooled());
    EXPECT_TRUE(doc.page->ItemsSpooled());
}

TEST(DictionarySpool, FirstUseBringsTheEntriesBackWhole) {
    Doc doc;
    // The count is taken before spooling, so that it can be compared with the count the restore
    // produces.
    const int count = doc.varied->ItemCount();
    ASSERT_TRUE(doc.varied->SpoolItems(doc.table));

    // This ItemCount call is the first use, and it restores the entries, as the next check shows.
    ASSERT_EQ(doc.varied->ItemCount(), count);
    EXPECT_FALSE(doc.varied->ItemsSpooled());
    // Every restored value must have varied as its parent again; on failure the message shows the
    // key.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(doc.varied->GetIndexedItem(i)->Parent, doc.varied)
            << doc.varied->GetIndexedKey(i).constData();
    auto *real = static_cast<TPdfNumericObject *>(doc.varied->ValueByKey("Real"));
    EXPECT_FALSE(real->IsInteger());
    // The stored value is the float 12.3f widened to double, not the double 12.3.
    EXPECT_EQ(real->Value(), double(12.3f));
    EXPECT_EQ(static_cast<TPdfNumericObject *>(doc.varied->ValueByKey("Big"))->IntegerValue(), std::int64_t(1)
                                                                                                   << 40);
    EXPECT_EQ(static_cast<TPdfStringObject *>(doc.varied->ValueByKey("Str"))->Value,
              QByteArray("a(b)\\c\r\n\0\xff", 10));
    EXPECT_TRUE(static_cast<TPdfStringObject *>(doc.varied->ValueByKey("Hex"))->IsHex);
    EXPECT_TRUE(doc.varied->ValueByKey("Gone")->IsDeleted);
    auto *widths = static_cast<TPdfArrayObject *>(doc.varied->ValueByKey("W"));
    ASSERT_EQ(widths->ItemCount(), 81);
    // Index 1 is the first inner array, whose parent must be the restored widths array.
    EXPECT_EQ(widths->GetIndexedItem(1)->Parent, widths);
    EXPECT_TRUE(widths->GetIndexedItem(80)->IsDeleted);
    auto *link = static_cast<TPdfLink *>(
        static_cast<TPdfDictionaryObject *>(doc.varied->ValueByKey("Nested"))->ValueByKey("Page"));
    EXPECT_EQ(link->Target.ObjectNumber, doc.page->ID.ObjectNumber);

    // a change after the first use is what gets written
    doc.varied->AddNameValue("Name", "Changed");
    EXPECT_TRUE(doc.Save().contains("/Name /Changed"));
}

TEST(DictionarySpool, WhatCannotOrNeedNotBeParkedStaysInMemory) {
    Doc doc;
    auto *small = doc.table.CreateIndirectDictionary();
    small->AddNameValue("Type", "X");
    doc.table.DictionarySpoolThreshold = 64;
    // Refused, so ItemsSpooled stays false and the entries stay in memory.
    EXPECT_FALSE(small->SpoolItems(doc.table));                                // shorter than the threshold
    EXPECT_FALSE(doc.table.CreateIndirectDictionary()->SpoolItems(doc.table)); // empty

    doc.table.DictionarySpoolThreshold = 0;
    auto *holder = doc.table.CreateIndirectDictionary();
    holder->AddNameValue("Type", "Holder");
    // A direct stream inside the dictionary blocks parking even at threshold 0, and both entries
    // stay in place.
    holder->AddValue("Direct", std::make_unique<TPdfStreamObject>(holder));
    EXPECT_FALSE(holder->SpoolItems(doc.table));
    EXPECT_FALSE(holder->ItemsSpooled());
    EXPECT_EQ(holder->ItemCount(), 2);
}
