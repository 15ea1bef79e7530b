/*
 * Covers the string list and its variant that refuses repeated lines: order, duplicates,
 * name=value pairs, text forms, change notifications and attached objects. Each test builds its
 * own lists, changes them step by step and compares the lines as a QStringList, so the steps
 * within a test depend on those before them. The settings for sorting, case and duplicates belong
 * to a list and steer its later calls, which is why several tests switch them halfway.
 */
#include "foundation/StringList.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace tb {

namespace {
QStringList lines(const TStringList& l)
{
    return l.ToStringList();
}
}  // namespace

TEST(StringListUnique, RefusesLinesItHolds)
{
    TStringListUnique list;
    EXPECT_EQ(list.Add(QStringLiteral("a")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("b")), 1);
    // For a line already held, Add returns the index of the existing one, so the result is usable
    // in both cases.
    EXPECT_EQ(list.Add(QStringLiteral("a")), 0);
    EXPECT_EQ(list.Count(), 2);
    // Case-insensitive by default, as the list's own search is.
    EXPECT_EQ(list.Add(QStringLiteral("A")), 0);
    EXPECT_EQ(list.Count(), 2);
    // Insert has no result to report, and a refused line leaves the list unchanged without an
    // error.
    list.Insert(0, QStringLiteral("B"));
    EXPECT_EQ(list.Count(), 2);

    // The setting steers later calls: "A" now differs from "a" and goes in at index 2, and "B" is
    // accepted as well.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.Add(QStringLiteral("A")), 2);
    list.Insert(0, QStringLiteral("B"));
    EXPECT_EQ(lines(list),
        (QStringList{
            QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("A")}));

    TStringListUnique sorted;
    sorted.SetSorted(true);
    sorted.SetDuplicates(TDuplicates::dupAccept);  // the unique rule still holds
    // Five adds leave three lines, because "C" matches "c" and the second "m" matches the first.
    for (const char* s : {"m", "c", "x", "C", "m"})
        sorted.Add(QString::fromLatin1(s));
    EXPECT_EQ(lines(sorted),
        (QStringList{QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("x")}));
    EXPECT_EQ(sorted.Add(QStringLiteral("X")), 2);
}

TEST(StringList, SortedListsAndDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    // Without a duplicates setting, a sorted list silently drops the second "apple".
    for (const char* s : {"pear", "apple", "fig", "apple"})
        list.Add(QString::fromLatin1(s));
    EXPECT_EQ(lines(list),
        (QStringList{QStringLiteral("apple"), QStringLiteral("fig"), QStringLiteral("pear")}));
    int index = -1;
    // On a miss, the index is the place where the line would go: "banana" falls between "apple" at
    // 0 and "fig" at 1, so it is 1.
    EXPECT_FALSE(list.Find(QStringLiteral("banana"), index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("PEAR")), 2);
    // A caller-chosen position could break the order that Find relies on, so a sorted list refuses
    // Insert.
    EXPECT_THROW(list.Insert(0, QStringLiteral("z")), EStringListError);

    // The setting can change on a filled list. With dupError a repeated line throws, and with
    // dupAccept it is stored, which makes four lines and puts index 4 just past the end.
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add(QStringLiteral("fig")), EStringListError);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add(QStringLiteral("fig"));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_THROW(list.Strings(4), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
}

TEST(StringList, Helpers)
{
    TStringList list(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"),
        QStringLiteral("A"), QStringLiteral("c")});
    // Removes each line that matches exactly. "A" stays, although IndexOf ignores case by default.
    list.Remove(QStringLiteral("a"));
    EXPECT_EQ(
        lines(list), (QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")}));

    TStringList five(QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5")});
    // The result tells whether lines were cut. Zero, a negative number or the current size leave
    // the list whole, so TrimCount(0) does not clear it.
    EXPECT_FALSE(five.TrimCount(0));
    EXPECT_FALSE(five.TrimCount(-3));
    EXPECT_FALSE(five.TrimCount(5));
    EXPECT_EQ(five.Count(), 5);
    EXPECT_TRUE(five.TrimCount(3));
    EXPECT_EQ(
        lines(five), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    TStringList messy(QStringList{QStringLiteral(" a "), QString(), QStringLiteral("  ")});
    // Lines are trimmed first and then dropped if empty, so a line of blanks goes too.
    messy.NormalizeStrList();
    EXPECT_EQ(lines(messy), QStringList{QStringLiteral("a")});

    TStringList pairs(QStringList{QStringLiteral("host=shop"), QStringLiteral("port=3306"),
        QStringLiteral("empty="), QStringLiteral("=x"), QStringLiteral("alias=shop")});
    // Names are compared without case but values with it, so "PORT" is found while the value
    // "SHOP" is not.
    EXPECT_TRUE(pairs.ContainsName(QStringLiteral("PORT")));
    EXPECT_FALSE(pairs.ContainsName(QStringLiteral("x")));
    EXPECT_EQ(pairs.IndexOfValue(QStringLiteral("shop")), 0);
    EXPECT_EQ(pairs.IndexOfValue(QStringLiteral("SHOP")), -1);
    EXPECT_EQ(pairs.IndexOfValue(QStringLiteral("x")), -1);  // a line without a name
    // A missing name leaves the variable as it was, so it can hold a default. "empty=" counts as
    // found and overwrites it with an empty string.
    QString value = QStringLiteral("untouched");
    EXPECT_FALSE(pairs.TryGetValue(QStringLiteral("user"), value));
    EXPECT_EQ(value, QStringLiteral("untouched"));
    EXPECT_TRUE(pairs.TryGetValue(QStringLiteral("empty"), value));
    EXPECT_EQ(value, QString());
    EXPECT_EQ(pairs.Values(QStringLiteral("port")), QStringLiteral("3306"));
    // A known name is changed in place, an empty value deletes its line, and an unknown name is
    // appended at the end.
    pairs.SetValues(QStringLiteral("port"), QStringLiteral("3307"));
    EXPECT_EQ(pairs.Strings(1), QStringLiteral("port=3307"));
    pairs.SetValues(QStringLiteral("port"), QString());
    EXPECT_FALSE(pairs.ContainsName(QStringLiteral("port")));
    pairs.SetValues(QStringLiteral("user"), QStringLiteral("me"));
    EXPECT_EQ(pairs.Strings(pairs.Count() - 1), QStringLiteral("user=me"));
}

TEST(StringList, TextAndCommaText)
{
    TStringList list;
    // CRLF counts as one break, while LF and CR alone are breaks too. The doubled CRLF after "d"
    // therefore gives exactly one empty line.
    list.SetText(QStringLiteral("a\r\nb\nc\rd\r\n\r\ne"));
    EXPECT_EQ(lines(list),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d"), QString(), QStringLiteral("e")}));
    // Writing uses CRLF after every line, the last included, so mixed line ends do not survive a
    // round trip.
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"));

    struct Case {
        QStringList items;
        const char* comma;
    };
    // A blank, a comma or a quote forces quotes around the item, and inner quotes are doubled. An
    // empty item is written as "", so a list with one empty line differs from a list with none.
    const Case cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d,e"),
             QStringLiteral("say \"hi\"")},
            R"(a,"b c","d,e","say ""hi""")"},
        {{QString()}, R"("")"},
        {{QStringLiteral("x"), QString(), QStringLiteral("y")}, R"(x,"",y)"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TStringList l(c.items);
        EXPECT_EQ(l.CommaText(), QString::fromLatin1(c.comma));
        TStringList back;
        back.SetCommaText(l.CommaText());
        EXPECT_EQ(lines(back), c.items) << c.comma;
    }
    TStringList parsed;
    // In this form blanks separate items as well, so "a b" splits in two, and the final comma adds
    // an empty item.
    parsed.SetCommaText(QStringLiteral(" a b ,c,"));
    EXPECT_EQ(lines(parsed),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}));
    // The last argument makes the delimiter the sole separator, so "a b" stays together.
    parsed.SetDelimitedText(QStringLiteral("a b;c"), QLatin1Char(';'), QLatin1Char('"'), true);
    EXPECT_EQ(lines(parsed), (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
}

TEST(StringList, ChangeNotificationsPerUpdateBracket)
{
    TStringList list;
    int changes = 0;
    list.SetOnChange([&] { ++changes; });
    list.Add(QStringLiteral("a"));
    EXPECT_EQ(changes, 1);
    // Changes made inside the bracket are held back and reported once at EndUpdate: three changed
    // lines raise the count by one.
    list.BeginUpdate();
    list.AddArray({QStringLiteral("b"), QStringLiteral("c")});
    list.Delete(0);
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    // A bracket without a change stays silent.
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
}

TEST(StringList, ObjectsTravelWithTheirLines)
{
    TStringList list;
    list.AddObject(QStringLiteral("z"), 26);
    list.AddObject(QStringLiteral("a"), 1);
    // Sorting moves each object along with its line: "a" goes to index 0 and takes 1 with it.
    list.SetSorted(true);
    EXPECT_EQ(list.Objects(0).toInt(), 1);
    EXPECT_EQ(list.IndexOfObject(26), 1);
    // Sorted mode is switched off first, since the order below follows the objects, not the text.
    list.SetSorted(false);
    list.CustomSort([](const TStringList& l, int a, int b) {
        // A positive result puts b before a, so larger objects come first: 26 and its "z" lead.
        return l.Objects(b).toInt() - l.Objects(a).toInt();
    });
    EXPECT_EQ(list.Strings(0), QStringLiteral("z"));
    TStringList copy;
    copy.Assign(list);
    // Adding a list to itself must stop after the two lines it had at the start. Their objects are
    // copied too, so index 3 holds 1 again.
    copy.AddStrings(copy);
    EXPECT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy.Objects(3).toInt(), 1);
}

}  // namespace tb
