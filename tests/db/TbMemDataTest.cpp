// The in-memory table and the dataset helpers.

#include "db/TbMemData.h"
#include "DbTestSupport.h"
#include "foundation/IntList.h"

#include <gtest/gtest.h>

namespace tb {

// The list of types decides how many fields are made: with two types and three names, the surplus
// name extra gets no field. Reading without a current record gives Null or the caller's default,
// and writing does nothing.
TEST(TbMemData, FieldsAreMadeByTypeAndName)
{
    TTbMemData t({ftInteger, ftWideString},
        {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("extra")});
    EXPECT_EQ(t.fieldNames(), (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_TRUE(t.GetFieldValue(QStringLiteral("id")).isNull());  // no record
    EXPECT_EQ(
        t.FieldValueAsString(QStringLiteral("id"), QStringLiteral("def")), QStringLiteral("def"));
    t.SetFieldValue(QStringLiteral("id"), 5);  // no record: nothing
    EXPECT_EQ(t.recordCount(), 0);

    TTbMemData u;
    EXPECT_TRUE(u.CreateWideStringField(QStringLiteral("a"), 30));
    ASSERT_NE(u.CurrentField(), nullptr);
    EXPECT_EQ(u.CurrentField()->size, 30);
    // Field names are compared without regard to letter case, so A collides with a. A failed
    // creation also clears CurrentField(), so a caller cannot go on to change the field made
    // before it.
    EXPECT_FALSE(u.CreateField(QStringLiteral("A"), ftInteger));  // taken
    EXPECT_EQ(u.CurrentField(), nullptr);
    EXPECT_FALSE(u.CreateField(QStringLiteral("c"), ftCursor));  // no value form
    EXPECT_TRUE(u.CreateField(QStringLiteral("b"), ftInteger));
    u.open();
    EXPECT_EQ(u.fieldCount(), 2);
}

TEST(TbMemData, HelpersWalkFillAndComeBack)
{
    TTbMemData t({ftInteger, ftInteger}, {QStringLiteral("id"), QStringLiteral("v")});
    for (int i = 1; i <= 3; ++i)
        t.appendRecord({i, 0});
    t.setRecNo(2);
    int posts = 0;
    t.setAfterPost([&](TDataSet&) { ++posts; });
    // The helper edits and posts every record, which gives three posts for three records, and then
    // returns to record 2 where it started.
    HSetAll(t.fieldByName(u"v"), 7);
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(t.recNo(), 2);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(t.value(r, 1).toInt(), 7);
    t.SetValueInAllRecords(QStringLiteral("v"), 8);
    EXPECT_EQ(t.value(2, 1).toInt(), 8);
    EXPECT_EQ(t.recNo(), 2);

    int calls = 0;
    // Returning true from the callback ends the walk and becomes the result. The cursor stood on
    // record 2, so two calls mean that the walk began at record 1.
    EXPECT_TRUE(HIterate(
        t,
        [&](TDataSet& d) {
            ++calls;
            return d.fieldByName(u"id").asInteger() == 2;
        },
        true, false));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(t.recNo(), 2);
    TTbMemData closed;
    // A closed dataset gives false without a single call, so the counter stays at 2.
    EXPECT_FALSE(HIterate(
        closed,
        [&](TDataSet&) {
            ++calls;
            return true;
        },
        true, true));
    EXPECT_EQ(calls, 2);

    TBookmark mark = kNoBookmark;
    t.setRecNo(3);
    ASSERT_TRUE(HGetBookmark(t, mark));
    t.deleteRecord();
    t.first();
    // The bookmarked record has been deleted. The jump fails and leaves the cursor on record 1.
    EXPECT_FALSE(HGotoValidBookmark(t, mark));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_FALSE(HTryGotoBookmark(closed, mark));
}

TEST(TbMemData, IdListsFillFromAndEmptyByADataSet)
{
    TTbMemData t({ftInteger}, {QStringLiteral("id")});
    for (const QVariant& v : {QVariant(3), QVariant(), QVariant(5), QVariant(3)})
        t.appendRecord({v});
    t.setRecNo(2);
    TIntList ids;
    // Nulls are skipped and duplicates are kept: 3, Null, 5, 3 gives 3, 5, 3. The cursor is put
    // back afterwards.
    AddFromDataSet(ids, t, QStringLiteral("id"));
    EXPECT_EQ(QList<qint32>(ids), (QList<qint32>{3, 5, 3}));
    EXPECT_EQ(t.recNo(), 2);
    AddFromDataSet(ids, t, QStringLiteral("missing"));
    EXPECT_EQ(ids.Count(), 3);
    ids.Add(9);
    // Each record removes one occurrence of its value. From 3, 5, 3, 9 the first record takes the
    // first 3, then the Null throws and leaves 5, 3, 9. The removal is not undone.
    EXPECT_THROW(
        RemoveFromDataSet(ids, t, QStringLiteral("id")), TDataSetError);  // the Null in record 2
    TTbMemData clean({ftInteger}, {QStringLiteral("id")});
    clean.appendRecord({3});
    clean.appendRecord({9});
    RemoveFromDataSet(ids, clean, QStringLiteral("id"));
    EXPECT_EQ(QList<qint32>(ids), QList<qint32>{5});  // 3 went in the failed walk, 3 and 9 here
    // Unlike the filling helper, this one does not return to the old record but ends past the last
    // one.
    EXPECT_TRUE(clean.eof());

    // By position: the second field; a position outside the fields does nothing.
    TTbMemData two({ftString, ftInteger}, {QStringLiteral("name"), QStringLiteral("id")});
    two.appendRecord({QStringLiteral("a"), 7});
    two.appendRecord({QStringLiteral("b"), QVariant()});
    two.appendRecord({QStringLiteral("c"), 8});
    two.setRecNo(3);
    TIntList byIndex;
    AddFromDataSet(byIndex, two, 1);
    EXPECT_EQ(QList<qint32>(byIndex), (QList<qint32>{7, 8}));
    EXPECT_EQ(two.recNo(), 3);
    // Positions count from zero, so two fields have positions 0 and 1, and these values lie just
    // outside at either end.
    for (const int outside : {2, -1}) {
        AddFromDataSet(byIndex, two, outside);
        RemoveFromDataSet(byIndex, two, outside);
    }
    EXPECT_EQ(byIndex.Count(), 2);
    two.setRecNo(2);
    // The record with the Null has to go first, because removal throws when it meets one.
    two.deleteRecord();
    RemoveFromDataSet(byIndex, two, 1);
    EXPECT_TRUE(byIndex.IsEmpty());
}

}  // namespace tb
