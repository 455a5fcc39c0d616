// Looking objects up by number: the first object with a number wins, and after the table is
// written the new numbers find the objects.
#include "pdf/objects/PdfObjectTable.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace pdf;

TEST(PdfObjectTable, LookUpFindsTheFirstObjectWithTheNumberAndFollowsRenumbering) {
    TPdfObjectTable table;
    TPdfDictionaryObject *catalog = table.CreateIndirectDictionary();
    table.CatalogIndex = 0;
    // Objects as a reader appends them, one number twice (a damaged file): the first one counts.
    auto appended = [&](std::int32_t number, std::int32_t generation) {
        auto d = std::make_unique<TPdfDictionaryObject>(nullptr);
        d->ID = {number, generation};
        return static_cast<TPdfDictionaryObject *>(table.AppendObject(std::move(d)));
    };
    TPdfDictionaryObject *first = appended(7, 0);
    TPdfDictionaryObject *second = appended(7, 0);
    TPdfDictionaryObject *old = appended(7, 3);
    TPdfDictionaryObject *made = table.CreateIndirectDictionary();
    EXPECT_EQ(made->ID.ObjectNumber, 8);
    EXPECT_EQ(table.GetObjectByNumber({7, 0}), first);
    EXPECT_EQ(table.GetObjectByNumber({7, 3}), old);
    EXPECT_EQ(table.GetObjectByNumber({8, 0}), made);
    EXPECT_EQ(table.GetObjectByNumber({7, 1}), nullptr);
    EXPECT_EQ(table.GetObjectByNumber({9, 0}), nullptr);
    const TPdfLink link({7, 3});
    EXPECT_EQ(table.Resolve(const_cast<TPdfLink *>(&link)), old);

    second->IsDeleted = true;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    table.SaveToStream(buffer);
    // Written as 1 catalog, 2 first, 3 old, 4 made.
    EXPECT_EQ(table.GetObjectByNumber({1, 0}), catalog);
    EXPECT_EQ(table.GetObjectByNumber({2, 0}), first);
    EXPECT_EQ(table.GetObjectByNumber({3, 0}), old);
    EXPECT_EQ(table.GetObjectByNumber({4, 0}), made);
    EXPECT_EQ(table.GetObjectByNumber({7, 3}), nullptr);
    TPdfDictionaryObject *later = table.CreateIndirectDictionary();
    EXPECT_EQ(table.GetObjectByNumber(later->ID), later);
}
