// Integer lists: the SQL conditions, comma texts and the cursor.

#include "foundation/IntList.h"
#include "foundation/IdList.h"

#include <QtCore/QDate>

#include <gtest/gtest.h>

#include <numeric>

namespace tb {

namespace {

// Both ends are included, and from above to gives an empty list. Keep to below the largest qint32,
// since the loop has to step past it to stop.
TIntList range(qint32 from, qint32 to)
{
    TIntList list;
    for (qint32 v = from; v <= to; ++v)
        list.Add(v);
    return list;
}

// Keeps the order and the duplicates of the values, which the cases below depend on.
TIntList of(std::initializer_list<qint32> values)
{
    TIntList list;
    list.Add(values);
    return list;
}

// Neighbouring values gather into runs, whatever direction they come in. A run of ten or more
// becomes a BETWEEN, and shorter runs share one IN list. The negative form turns both into NOT and
// joins them with AND instead of OR, so that it excludes the same ids.
TEST(IntListTest, WhereStringGrouped)
{
    struct Case {
        TIntList ids;
        bool positive;
        const char* expected;
    };
    // The 20 cannot join the run of ten, so it ends up in the IN list, which is written first
    // although 20 was added last.
    TIntList oneToTenAndTwenty = range(1, 10);
    oneToTenAndTwenty.Add(20);
    TIntList descending;
    for (qint32 v = 12; v >= 1; --v)
        descending.Add(v);
    TIntList twoRuns = range(1, 10);
    twoRuns.Add(range(100, 115));
    // Nine values stay an IN list and ten become a BETWEEN, which fixes the limit. An empty list
    // gives empty text, so a caller has to handle having no condition.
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
        // The blanks around the field name are there to show that it is trimmed.
        EXPECT_EQ(c.ids.ToWhereStringGrouped(QStringLiteral(" id "), c.positive),
            QString::fromLatin1(c.expected));
    }
}

TEST(IntListTest, TextForms)
{
    // Not const, because ToString sorts the list it is called on, while ToStringUnsorted leaves
    // the order alone.
    TIntList list = of({3, 1, 2});
    EXPECT_EQ(list.ToStringUnsorded(), QStringLiteral("3,1,2"));
    EXPECT_EQ(list.ToString(), QStringLiteral("1,2,3"));
    EXPECT_EQ(list, of({1, 2, 3}));  // sorted in place
    EXPECT_EQ(TIntList().ToStringUnsorded(), QStringLiteral("Null"));
    EXPECT_EQ(TIntList().ToString(), QStringLiteral("Null"));

    EXPECT_EQ(
        of({1, 2, 3}).DivideByChunks(2), (QStringList{QStringLiteral("1,2"), QStringLiteral("3")}));
    // A chunk size of 0 means no division here, whereas ForEachChunks treats 0 as chunks of one.
    EXPECT_EQ(of({1, 2, 3}).DivideByChunks(0), QStringList{QStringLiteral("1,2,3")});
    EXPECT_EQ(of({1, 2, 3}).DivideByChunks(3), QStringList{QStringLiteral("1,2,3")});
    // An empty list gives no chunk at all, not one holding "Null".
    EXPECT_EQ(TIntList().DivideByChunks(2), QStringList());
}

TEST(IntListTest, AddFromCommaString)
{
    struct Case {
        const char* text;
        TIntList expected;
    };
    // Commas and blanks both separate, and pieces that are not decimal 32-bit integers are skipped
    // without stopping the rest. Quotes hold a piece together: "4" counts as 4, but "6,7" is one
    // piece and no number. Duplicates are kept.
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
    // Equals wants the same values in the same order and answers false for a null pointer. SameAs
    // ignores the order.
    EXPECT_TRUE(a.Equals(&a));
    TIntList same = of({1, 2, 3});
    TIntList reordered = of({3, 2, 1});
    EXPECT_TRUE(a.Equals(&same));
    EXPECT_FALSE(a.Equals(&reordered));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(a.SameAs(reordered));
    TIntList left = of({1, 1, 2});
    TIntList right = of({1, 2, 2});
    // How often a value occurs is not compared: both lists have three items and contain just 1 and
    // 2, which is enough. The number of items does count, as the shorter list shows.
    EXPECT_TRUE(left.SameAs(right));
    TIntList shorter = of({1, 2});
    EXPECT_FALSE(a.SameAs(shorter));
    TIntList other = of({1, 2, 4});
    EXPECT_FALSE(a.SameAs(other));

    a.Exchange(0, 2);
    EXPECT_EQ(a, of({3, 2, 1}));
    // Index 3 is one past the end, so nothing is swapped.
    a.Exchange(0, 3);
    EXPECT_EQ(a, of({3, 2, 1}));
}

TEST(IntListTest, CursorAndGenericList)
{
    TIntList list = of({10, 20, 30});
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_TRUE(list.GoNext());
    EXPECT_EQ(list.CurrentItem(), 20);  // a new list's first GoNext skips item 0
    // Puts the cursor before the first item, so that the loop's first GoNext lands on item 0 and
    // the walk covers the whole list.
    list.GoToStart();
    QList<qint32> walked;
    while (list.GoNext())
        walked.append(list.CurrentItem());
    EXPECT_EQ(walked, (QList<qint32>{10, 20, 30}));
    // An index out of range answers false but still moves the cursor to the nearest end: 99 goes
    // to the last item and -5 to the first.
    EXPECT_FALSE(list.GotoIndex(99));
    EXPECT_EQ(list.CurrentItem(), 30);
    EXPECT_EQ(list.CurrentIndex(), 2);
    list.GotoIndex(-5);
    EXPECT_EQ(list.CurrentItem(), 10);
    EXPECT_TRUE(list.GotoIndex(2));
    EXPECT_TRUE(list.GoPrev());
    EXPECT_FALSE(list.HasIndex(3));
    TIntList empty;
    // With no items there is no end to settle on, so reading the current item raises.
    EXPECT_THROW(empty.CurrentItem(), EArgumentOutOfRange);

    // Answers where the value stands: 20 is already at 1, while 40 is appended at 3.
    EXPECT_EQ(list.AddUnique(20), 1);
    EXPECT_EQ(list.AddUnique(40), 3);
    list.Assign({7, 8});
    EXPECT_EQ(list, of({7, 8}));
    // The cast picks the pointer overload; a null pointer empties the list.
    list.Assign(static_cast<const QList<qint32>*>(nullptr));
    EXPECT_TRUE(list.IsEmpty());

    const TIntList seven = range(1, 7);
    // The last chunk takes what is left, so seven items by three end in a chunk of one.
    for (const auto& [size, expected] : std::initializer_list<std::pair<int, QList<QList<qint32>>>>{
             {3, {{1, 2, 3}, {4, 5, 6}, {7}}}, {7, {{1, 2, 3, 4, 5, 6, 7}}},
             {0, {{1}, {2}, {3}, {4}, {5}, {6}, {7}}}}) {
        QList<QList<qint32>> chunks;
        seven.ForEachChunks(size, [&](const QList<qint32>& c) { chunks.append(c); });
        EXPECT_EQ(chunks, expected) << size;
    }
}

// Every operation of the id list on one table: what each call is handed,
// what it answers and the list's text afterwards.
TEST(IdListTest, OperationsOnVariantsAndIntegers)
{
    enum class Op { Add, AddInt, AddArray, IsExists, Remove, SameAs };
    struct Step {
        // The value is handed to Add as a QVariant for Op::Add but as a qint32 for Op::AddInt. The
        // two overloads answer a duplicate differently: the first gives the index of the existing
        // id, the second -1.
        Op op;
        QVariant value;
        qsizetype answer;  // index, or 1 / 0 for true / false
        const char* text;  // the sorted text afterwards
    };
    const QVariantList fiveThree{5, 3};
    const QVariantList threeFive{3, 5};
    // The steps build on each other, so a row added or moved changes the answers after it. An
    // index is the place before the text sorts the list: " 3 " is appended at 1 and then sorted to
    // 0. AddArray takes just 7 and 8 from its mixed array, and nothing from a plain 11. SameAs
    // minds the order and, unlike Add, accepts 5.0 but not the text "5" for the id 5.
    const Step steps[] = {
        {Op::Add, 5, 0, "5"},
        {Op::Add, QStringLiteral("5"), 0, "5"},
        {Op::Add, QVariant(qint64(5)), 0, "5"},
        {Op::Add, QStringLiteral("x"), -1, "5"},
        // A whole float is no id, nor is a fraction, a date or null.
        {Op::Add, 5.0, -1, "5"},
        {Op::Add, 7.0, -1, "5"},
        {Op::Add, 1.5, -1, "5"},
        {Op::Add, QDate(2024, 1, 2), -1, "5"},
        {Op::Add, QVariant(), -1, "5"},
        {Op::Add, QVariant(QMetaType::fromType<int>()), -1, "5"},
        {Op::Add, QVariant(qint64(1) << 40), -1, "5"},
        {Op::Add, QStringLiteral(" 3 "), 1, "3,5"},
        // A Boolean is an ordinal value: true is the id 1.
        {Op::Add, true, 2, "1,3,5"},
        {Op::AddInt, 9, 3, "1,3,5,9"},
        {Op::AddInt, 9, -1, "1,3,5,9"},
        {Op::IsExists, QStringLiteral("9"), 1, "1,3,5,9"},
        {Op::IsExists, 9.0, 0, "1,3,5,9"},
        {Op::IsExists, 4, 0, "1,3,5,9"},
        {Op::Remove, 4, -1, "1,3,5,9"},
        {Op::Remove, 5.0, -1, "1,3,5,9"},
        {Op::Remove, QStringLiteral("x"), -1, "1,3,5,9"},
        // The text sorted the list: 1 is at 0, 9 at 3.
        {Op::Remove, QStringLiteral("9"), 3, "1,3,5"},
        {Op::Remove, 1, 0, "3,5"},
        {Op::SameAs, threeFive, 1, "3,5"},
        {Op::SameAs, fiveThree, 0, "3,5"},
        {Op::SameAs, QVariantList{3, 5, 7}, 0, "3,5"},
        {Op::SameAs, 3, 0, "3,5"},
        {Op::AddArray, QVariantList{7, QStringLiteral("x"), 5.0, 3, QStringLiteral("8")}, 0,
            "3,5,7,8"},
        {Op::AddArray, 11, 0, "3,5,7,8"},
        {Op::Remove, 3, 0, "5,7,8"},
        {Op::Remove, 7, 1, "5,8"},
        {Op::Remove, 8, 1, "5"},
        {Op::SameAs, 5, 1, "5"},
        {Op::SameAs, 5.0, 1, "5"},
        {Op::SameAs, QStringLiteral("5"), 0, "5"},
        {Op::SameAs, QVariantList{5}, 1, "5"},
        {Op::Remove, 5, 0, "Null"},
        {Op::SameAs, QVariantList{}, 1, "Null"},
    };
    TIdList ids;
    EXPECT_EQ(ids.ToString(), QStringLiteral("Null"));
    int number = 0;
    for (const Step& step : steps) {
        // Stays 0 for AddArray, which is why those rows expect 0.
        qsizetype answer = 0;
        switch (step.op) {
        case Op::Add:
            answer = ids.Add(step.value);
            break;
        case Op::AddInt:
            // The conversion to qint32 selects the integer overload.
            answer = ids.Add(qint32(step.value.toInt()));
            break;
        case Op::AddArray:
            ids.AddFromVarArray(step.value);
            break;
        case Op::IsExists:
            answer = ids.IsExists(step.value) ? 1 : 0;
            break;
        case Op::Remove:
            answer = ids.Remove(step.value);
            break;
        case Op::SameAs:
            answer = ids.SameAs(step.value) ? 1 : 0;
            break;
        }
        EXPECT_EQ(answer, step.answer)
            << "step " << number << ": " << step.value.toString().toStdString();
        // Not just a check: ToString sorts the list, and the next step's indexes count on that
        // order.
        EXPECT_EQ(ids.ToString(), QString::fromLatin1(step.text)) << "step " << number;
        ++number;
    }
}

TEST(IdListTest, TextSortsTheListAndDeleteChecksItsIndex)
{
    TIdList ids;
    for (const qint32 id : {7, 3, 5})
        ids.Add(id);
    // The ids still stand in the order they were added; after the text is made, only the sorted
    // order matches.
    EXPECT_TRUE(ids.SameAs(QVariantList{7, 3, 5}));
    EXPECT_EQ(ids.ToString(), QStringLiteral("3,5,7"));
    EXPECT_TRUE(ids.SameAs(QVariantList{3, 5, 7}));
    // Removes by position, not by id: the 3 has been sorted to place 0.
    ids.Delete(0);
    EXPECT_EQ(ids.ToString(), QStringLiteral("5,7"));
    // Two ids are left, so index 5 raises, whereas Remove answers -1 for an id it does not find.
    EXPECT_THROW(ids.Delete(5), EArgumentOutOfRange);
    ids.Clear();
    EXPECT_EQ(ids.Count(), 0);
}

}  // namespace

}  // namespace tb
