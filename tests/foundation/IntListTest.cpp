// Integer lists: the SQL conditions, comma texts and the cursor.

#include "foundation/IntList.h"
#include "foundation/IdList.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tb {

namespace {

TIntList range(qint32 from, qint32 to)
{
    TIntList list;
    for (qint32 v = from; v <= to; ++v)
        list.Add(v);
    return list;
}

TIntList of(std::initializer_list<qint32> values)
{
    TIntList list;
    list.Add(values);
    return list;
}

TEST(IntListTest, WhereStringGrouped)
{
    struct Case {
        TIntList ids;
        bool positive;
        const char* expected;
    };
    TIntList oneToTenAndTwenty = range(1, 10);
    oneToTenAndTwenty.Add(20);
    TIntList descending;
    for (qint32 v = 12; v >= 1; --v)
        descending.Add(v);
    TIntList twoRuns = range(1, 10);
    twoRuns.Add(range(100, 115));
    const Case cases[] = {
        {of({5, 1, 2, 3}), true, "(id IN (5,1,2,3))"},
        {range(1, 12), true, "((id BETWEEN 1 AND 12))"},
        {descending, true, "((id BETWEEN 1 AND 12))"},
        {oneToTenAndTwenty, true, "(id IN (20) OR (id BETWEEN 1 AND 10))"},
        {oneToTenAndTwenty, false, "(id NOT IN (20) AND (id NOT BETWEEN 1 AND 10))"},
        {range(1, 9), true, "(id IN (1,2,3,4,5,6,7,8,9))"},
        {range(1, 10), true, "((id BETWEEN 1 AND 10))"},
        {of({3, 1, 2}), true, "(id IN (3,2,1))"},  // 2 joins [3], 1 starts a run: never merged
        {of({}), true, ""},
        {of({7}), false, "(id NOT IN (7))"},
        {twoRuns, false, "((id NOT BETWEEN 1 AND 10) AND (id NOT BETWEEN 100 AND 115))"},
        // A value equal to an inner member of a run starts a new run.
        {of({1, 2, 3, 2}), true, "(id IN (1,2,3,2))"},
        {of({2147483647, -2147483647 - 1}), true, "(id IN (2147483647,-2147483648))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.ids.ToWhereStringGrouped(QStringLiteral(" id "), c.positive),
            QString::fromLatin1(c.expected));
    }
}

TEST(IntListTest, TextForms)
{
    TIntList list = of({3, 1, 2});
    EXPECT_EQ(list.ToStringUnsorded(), QStringLiteral("3,1,2"));
    EXPECT_EQ(list.ToString(), QStringLiteral("1,2,3"));
    EXPECT_EQ(list, of({1, 2, 3}));  // sorted in place
    EXPECT_EQ(TIntList().ToStringUnsorded(), QStringLiteral("Null"));
    EXPECT_EQ(TIntList().ToString(), QStringLiteral("Null"));

    EXPECT_EQ(
        of({1, 2, 3}).DivideByChunks(2), (QStringList{QStringLiteral("1,2"), QStringLiteral("3")}));
    EXPECT_EQ(of({1, 2, 3}).DivideByChunks(0), QStringList{QStringLiteral("1,2,3")});
    EXPECT_EQ(of({1, 2, 3}).DivideByChunks(3), QStringList{QStringLiteral("1,2,3")});
    EXPECT_EQ(TIntList().DivideByChunks(2), QStringList());
}

TEST(IntListTest, AddFromCommaString)
{
    struct Case {
        const char* text;
        TIntList expected;
    };
    const Case cases[] = {
        {"1, 2,x,,3", of({1, 2, 3})},
        {"\"4\" 5 \"6,7\" 8", of({4, 5, 8})},
        {"-3,+4,$10,0x1f, 2147483647,2147483648,1.5,-2147483648",
            of({-3, 4, 2147483647, -2147483647 - 1})},
        {"", of({})},
        {"1,1,1", of({1, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIntList list;
        list.AddFromCommaString(QString::fromLatin1(c.text));
        EXPECT_EQ(list, c.expected);
    }
}

TEST(IntListTest, Comparisons)
{
    TIntList a = of({1, 2, 3});
    EXPECT_TRUE(a.Equals(&a));
    TIntList same = of({1, 2, 3});
    TIntList reordered = of({3, 2, 1});
    EXPECT_TRUE(a.Equals(&same));
    EXPECT_FALSE(a.Equals(&reordered));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(a.SameAs(reordered));
    TIntList left = of({1, 1, 2});
    TIntList right = of({1, 2, 2});
    EXPECT_TRUE(left.SameAs(right));
    TIntList shorter = of({1, 2});
    EXPECT_FALSE(a.SameAs(shorter));
    TIntList other = of({1, 2, 4});
    EXPECT_FALSE(a.SameAs(other));

    a.Exchange(0, 2);
    EXPECT_EQ(a, of({3, 2, 1}));
    a.Exchange(0, 3);
    EXPECT_EQ(a, of({3, 2, 1}));
}

TEST(IntListTest, CursorAndGenericList)
{
    TIntList list = of({10, 20, 30});
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_TRUE(list.GoNext());
    EXPECT_EQ(list.CurrentItem(), 20);  // a new list's first GoNext skips item 0
    list.GoToStart();
    QList<qint32> walked;
    while (list.GoNext())
        walked.append(list.CurrentItem());
    EXPECT_EQ(walked, (QList<qint32>{10, 20, 30}));
    EXPECT_FALSE(list.GotoIndex(99));
    EXPECT_EQ(list.CurrentItem(), 30);
    EXPECT_EQ(list.CurrentIndex(), 2);
    list.GotoIndex(-5);
    EXPECT_EQ(list.CurrentItem(), 10);
    EXPECT_TRUE(list.GotoIndex(2));
    EXPECT_TRUE(list.GoPrev());
    EXPECT_FALSE(list.HasIndex(3));
    TIntList empty;
    EXPECT_THROW(empty.CurrentItem(), EArgumentOutOfRange);

    EXPECT_EQ(list.AddUnique(20), 1);
    EXPECT_EQ(list.AddUnique(40), 3);
    list.Assign({7, 8});
    EXPECT_EQ(list, of({7, 8}));
    list.Assign(static_cast<const QList<qint32>*>(nullptr));
    EXPECT_TRUE(list.IsEmpty());

    const TIntList seven = range(1, 7);
    for (const auto& [size, expected] : std::initializer_list<std::pair<int, QList<QList<qint32>>>>{
             {3, {{1, 2, 3}, {4, 5, 6}, {7}}}, {7, {{1, 2, 3, 4, 5, 6, 7}}},
             {0, {{1}, {2}, {3}, {4}, {5}, {6}, {7}}}}) {
        QList<QList<qint32>> chunks;
        seven.ForEachChunks(size, [&](const QList<qint32>& c) { chunks.append(c); });
        EXPECT_EQ(chunks, expected) << size;
    }
}

TEST(IdListTest, DistinctIdsFromVariants)
{
    TIdList ids;
    EXPECT_EQ(ids.ToString(), QStringLiteral("Null"));
    EXPECT_EQ(ids.Add(5), 0);
    EXPECT_EQ(ids.Add(QStringLiteral(" 3 ")), 1);
    EXPECT_EQ(ids.Add(qint64(5)), 0);
    EXPECT_EQ(ids.Add(9.0), 2);
    for (const QVariant& notAnId : {QVariant(), QVariant(QStringLiteral("x")), QVariant(1.5),
             QVariant(qint64(1) << 40), QVariant(QMetaType::fromType<int>()), QVariant(true)})
        EXPECT_EQ(ids.Add(notAnId), -1) << notAnId.toString().toStdString();
    EXPECT_EQ(ids.Count(), 3);
    EXPECT_EQ(ids.ToString(), QStringLiteral("3,5,9"));
    ids.Delete(0);
    EXPECT_EQ(ids.ToString(), QStringLiteral("5,9"));
    EXPECT_THROW(ids.Delete(5), EArgumentOutOfRange);
    ids.Clear();
    EXPECT_EQ(ids.Count(), 0);
}

}  // namespace

}  // namespace tb
