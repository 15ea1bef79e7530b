// The fast locate over an in-memory table: keys of one and of two fields,
// texts with and without case and blanks, Null, equal keys, and the cursor
// and map around a rebuild on a closed, an empty and a filled table.
#include "catalog/FastLocate.h"

#include "platform/dataset/MemDataSet.h"

#include <QtCore/QDate>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Links of filters to categories, as the filter-group editor holds them.
struct Links {
    // The values given to appendRecord follow this order of fields.
    TMemDataSet Data{{fieldDef(QStringLiteral("category_id"), ftInteger),
        fieldDef(QStringLiteral("filter_id"), ftInteger),
        fieldDef(QStringLiteral("name"), ftWideString), fieldDef(QStringLiteral("added"), ftDate)}};
    // Six records with record numbers from 1: records 3 and 4 share the key 28 and 1, and record 5
    // has Null as its category. The cursor ends on record 1, where the tests expect it.
    Links()
    {
        Data.appendRecord({20, 1, QStringLiteral("Desktops"), QDate(2024, 1, 2)});
        Data.appendRecord({20, 2, QStringLiteral("  Laptops "), QDate(2024, 1, 3)});
        Data.appendRecord({28, 1, QStringLiteral("Monitors"), QVariant()});
        Data.appendRecord({28, 1, QStringLiteral("Monitors again"), QVariant()});
        Data.appendRecord({QVariant(), 3, QStringLiteral("a_b"), QVariant()});
        Data.appendRecord({7, 9, QStringLiteral("a"), QVariant()});
        Data.first();
    }
    // Reads the record under the cursor, so it shows where a Locate has moved to.
    QString Name() const { return Data.fieldByName(u"name").asString(); }
};

TEST(FastLocate, FindsRecordsByTheirKeysAndMovesOnlyWhenAsked)
{
    Links links;
    TFastLocate pairs(
        links.Data, QStringList{QStringLiteral("category_id"), QStringLiteral("filter_id")}, false);
    // Fields given as a list come back as one text joined with semicolons, the form the other
    // tests pass to the constructor.
    EXPECT_EQ(pairs.FieldName(), QStringLiteral("category_id;filter_id"));
    // Before a rebuild the map is empty: nothing is found, nothing moves.
    EXPECT_FALSE(pairs.Locate({20, 2}, true));
    EXPECT_EQ(links.Data.recNo(), 1);
    pairs.RebuildFastLocateMap();
    // A rebuild has to read all the records, yet it leaves the cursor where it was.
    EXPECT_EQ(links.Data.recNo(), 1);
    // Two records of one key: the first in the table's order.
    EXPECT_EQ(pairs.MapCount(), 5);
    // Keys compare as text, so "28" finds the number 28, and %NULL% finds the same record as a
    // Null. A key with one value for two fields matches nothing.
    const struct {
        QVariantList key;
        bool found;
        QString name;
    } cases[] = {
        {{20, 2}, true, QStringLiteral("  Laptops ")},
        {{28, 1}, true, QStringLiteral("Monitors")},
        {{QStringLiteral("28"), QStringLiteral("1")}, true, QStringLiteral("Monitors")},
        {{QVariant(), 3}, true, QStringLiteral("a_b")},
        {{QStringLiteral("%NULL%"), 3}, true, QStringLiteral("a_b")},
        {{20, 3}, false, {}},
        {{28}, false, {}},
    };
    for (const auto& c : cases) {
        // Back to record 1 each time, because the previous case may have moved the cursor; the
        // check on recNo depends on it.
        links.Data.first();
        EXPECT_EQ(pairs.Locate(QVariant(c.key), false), c.found) << c.name.toStdString();
        EXPECT_EQ(links.Data.recNo(), 1);
        if (c.found) {
            ASSERT_TRUE(pairs.Locate(QVariant(c.key), true));
            EXPECT_EQ(links.Name(), c.name);
        }
    }
}

TEST(FastLocate, TextsCountWithoutCaseAndBlanksOnlyWhenAskedAndOtherValuesNever)
{
    Links links;
    // The last argument switches the loose comparison of texts on. It applies to the stored text
    // and to the one searched for: "  Laptops " and "\tLAPTOPS\n" both come down to the same key.
    TFastLocate loose(links.Data, QStringLiteral("name"), true);
    TFastLocate strict(links.Data, QStringLiteral("name"), false);
    // The loose flag is set here too, but a date has to be found as the same date and not as a
    // neighbouring one.
    TFastLocate dates(links.Data, QStringLiteral("added"), true);
    loose.RebuildFastLocateMap();
    strict.RebuildFastLocateMap();
    dates.RebuildFastLocateMap();
    // Only blanks at the ends are ignored. The one inside "Desk tops" counts, so it misses
    // "Desktops" even in the loose map.
    const struct {
        QVariant value;
        bool loose;
        bool strict;
    } cases[] = {
        {QStringLiteral("laptops"), true, false},
        {QStringLiteral("\tLAPTOPS\n"), true, false},
        {QStringLiteral("  Laptops "), true, true},
        {QStringLiteral("Desktops"), true, true},
        {QStringLiteral("Desk tops"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loose.Locate(c.value, false), c.loose) << c.value.toString().toStdString();
        EXPECT_EQ(strict.Locate(c.value, false), c.strict) << c.value.toString().toStdString();
    }
    EXPECT_TRUE(dates.Locate(QDate(2024, 1, 3), true));
    EXPECT_EQ(links.Name(), QStringLiteral("  Laptops "));
    EXPECT_FALSE(dates.Locate(QDate(2024, 1, 4), false));
}

TEST(FastLocate, KeysWithTheSeparatorMeetAndTheFirstRecordWins)
{
    TMemDataSet data{{fieldDef(QStringLiteral("a"), ftWideString),
        fieldDef(QStringLiteral("b"), ftWideString), fieldDef(QStringLiteral("n"), ftInteger)}};
    // The values of a key are joined with an underscore: x_y with z and x with y_z both become
    // x_y_z.
    data.appendRecord({QStringLiteral("x_y"), QStringLiteral("z"), 1});
    data.appendRecord({QStringLiteral("x"), QStringLiteral("y_z"), 2});
    TFastLocate both(data, QStringLiteral("a;b"), false);
    both.RebuildFastLocateMap();
    EXPECT_EQ(both.MapCount(), 1);
    // The search uses the values of the second record but lands on the first, since a rebuild
    // keeps the first record of a key.
    ASSERT_TRUE(both.Locate({QStringLiteral("x"), QStringLiteral("y_z")}, true));
    EXPECT_EQ(data.fieldByName(u"n").asInteger(), 1);
}

TEST(FastLocate, TheMapFollowsAddsAndRemovesAndARebuildOfAnEmptyOrClosedTable)
{
    Links links;
    TFastLocate pairs(links.Data, QStringLiteral("category_id;filter_id"), false);
    pairs.RebuildFastLocateMap();
    // RemoveValueFromMap takes the key from the current record, so the cursor has to stand on 20
    // and 2 first. The record itself stays in the table.
    links.Data.setRecNo(2);
    pairs.RemoveValueFromMap();
    EXPECT_FALSE(pairs.Locate({20, 2}, false));
    links.Data.append();
    links.Data.fieldByName(u"category_id").setValue(33);
    links.Data.fieldByName(u"filter_id").setValue(4);
    links.Data.post();
    // Posting a record does not update the map; the new key is unknown until AddValueToMap is
    // called.
    EXPECT_FALSE(pairs.Locate({33, 4}, false));
    // Works on the current record, which after the post is the new one.
    pairs.AddValueToMap();
    links.Data.first();
    ASSERT_TRUE(pairs.Locate({33, 4}, true));
    EXPECT_EQ(links.Data.recNo(), links.Data.recordCount());
    // An equal key added later takes the place of the earlier record.
    links.Data.setRecNo(4);
    // Record 4 has the same key as record 3. The rebuild kept record 3, while adding overwrites
    // the entry, so Locate now goes to record 4.
    pairs.AddValueToMap();
    links.Data.first();
    ASSERT_TRUE(pairs.Locate({28, 1}, true));
    EXPECT_EQ(links.Name(), QStringLiteral("Monitors again"));

    TMemDataSet empty{{fieldDef(QStringLiteral("category_id"), ftInteger),
        fieldDef(QStringLiteral("filter_id"), ftInteger)}};
    TFastLocate none(empty, QStringLiteral("category_id;filter_id"), false);
    // With no records there is nothing to map, and a Locate that asks for a move still just
    // returns false.
    none.RebuildFastLocateMap();
    EXPECT_EQ(none.MapCount(), 0);
    EXPECT_FALSE(none.Locate({1, 1}, true));
    empty.close();
    // A rebuild on a closed table must leave an empty map and not fail.
    none.RebuildFastLocateMap();
    EXPECT_EQ(none.MapCount(), 0);
}

}  // namespace
}  // namespace tb
