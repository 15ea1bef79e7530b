/*
 * Checks small text helpers by comparing their results with fixed strings: shortcut hints, joining
 * of SQL statements, splitting and joining of lists, caption rules and the conversion of variants
 * to text. Rules with many variants run through a local table of cases, the others are checked
 * call by call. AppendSQLStatement and PrependWithSeparator change the string passed to them, so
 * their tests look at that variable after the call. The tests share no state and can run in any
 * order.
 */
#include "foundation/TextHelpers.h"
#include "QtPrinters.h"
#include "foundation/StringList.h"

#include <QtCore/QObject>

#include <gtest/gtest.h>

namespace tb {

TEST(TextHelpers, ShortCutHints)
{
    struct Case {
        int key;
        int shift;
        const char* expected;
    };
    // Modifiers come out in the order Ctrl, Alt, Shift, whatever the order of the flags, and a
    // letter is shown in upper case. A key without a text leaves its place empty, as the digit 5
    // does in "(Ctrl+)", while the brackets remain.
    const Case cases[] = {{'K', ssCtrl, "(Ctrl+K)"}, {'k', ssCtrl | ssShift, "(Ctrl+Shift+K)"},
        {'5', ssCtrl, "(Ctrl+)"}, {VK_DELETE, ssAlt, "(Alt+Delete)"},
        {'A', ssShift | ssAlt | ssCtrl, "(Ctrl+Alt+Shift+A)"}, {0x1E9E, 0, "()"}, {'Z', 0, "(Z)"}};
    for (const Case& c : cases)
        EXPECT_EQ(ShortCutToHintText(c.key, c.shift), QString::fromLatin1(c.expected));
    EXPECT_EQ(
        AddShortCutHint(QStringLiteral("Save"), 'S', ssCtrl), QStringLiteral("Save (Ctrl+S)"));
}

TEST(TextHelpers, AppendSQLStatement)
{
    struct Case {
        const char* script;
        const char* statement;
        const char* expected;
    };
    // White space after the script is dropped, and a semicolon is added only where none ends it.
    // Leading space of the statement is kept, which gives "SELECT 1; SELECT 2". A blank script is
    // replaced by the statement, and a blank statement leaves the script as it was.
    const Case cases[] = {{"SELECT 1;", "SELECT 2", "SELECT 1;SELECT 2"},
        {"SELECT 1", "SELECT 2", "SELECT 1;SELECT 2"},
        {"SELECT 1;  \r\n", " SELECT 2", "SELECT 1; SELECT 2"}, {"", "SELECT 2", "SELECT 2"},
        {"  \n", "SELECT 2", "SELECT 2"}, {"SELECT 1", "  ", "SELECT 1"}};
    for (const Case& c : cases) {
        QString script = QString::fromLatin1(c.script);
        AppendSQLStatement(script, QString::fromLatin1(c.statement));
        EXPECT_EQ(script, QString::fromLatin1(c.expected)) << c.script;
    }
}

TEST(TextHelpers, SplittingAndJoining)
{
    // An empty text gives an empty list, not a list with one empty string. An empty separator
    // leaves the text in one piece.
    EXPECT_EQ(SplitToStringDynArray(QString(), QStringLiteral(",")), QStringList());
    EXPECT_EQ(SplitToStringDynArray(QStringLiteral("a,b"), QString()),
        QStringList{QStringLiteral("a,b")});
    // Empty parts are kept, even after the last separator: two letters and three commas give four
    // entries.
    EXPECT_EQ(SplitToStringArray(QStringLiteral("a,,b,"), QStringLiteral(",")),
        (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    EXPECT_EQ(SplitToStringDynArray(QStringLiteral("a::b"), QStringLiteral("::")),
        (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(JoinStringArray({}, QStringLiteral(",")), QString());
    EXPECT_EQ(JoinStringDynArray({QStringLiteral("a"), QString()}, QStringLiteral(",")),
        QStringLiteral("a,"));
    EXPECT_EQ(CommaTextToArray(QStringLiteral("a,\"b c\",d")),
        (QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d")}));
    TStringList list(QStringList{QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(StringsToArray(list), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(TextHelpers, SmallRules)
{
    // The text is trimmed, and the letters after the first are put in lower case. An accented
    // first letter stays as it is.
    EXPECT_EQ(
        CapitalizeFirstLetter(QStringLiteral("  hELLO world ")), QStringLiteral("Hello world"));
    EXPECT_EQ(CapitalizeFirstLetter(QStringLiteral("élan")), QStringLiteral("élan"));
    EXPECT_EQ(HumanizeIdentifier(QStringLiteral("product_name")), QStringLiteral("Product name"));
    // The leading underscore turns into a space, which then is the first character, so the t is
    // not capitalized.
    EXPECT_EQ(HumanizeIdentifier(QStringLiteral("_tmp")), QStringLiteral(" tmp"));
    EXPECT_EQ(HumanizeIdentifier(QString()), QString());
    QString text = QStringLiteral("  ");
    // Blank text counts as empty: the new part replaces it and no separator is added.
    PrependWithSeparator(text, QStringLiteral("head"), QStringLiteral(", "));
    EXPECT_EQ(text, QStringLiteral("head"));
    PrependWithSeparator(text, QStringLiteral("new"), QStringLiteral(", "));
    EXPECT_EQ(text, QStringLiteral("new, head"));
    // The hyphen and the space are replaced, but the en dash U+2013 stays although the set
    // contains it.
    EXPECT_EQ(ReplaceCharsInSet(QStringLiteral("a-b c") + QChar(0x2013),
                  QStringLiteral("- ") + QChar(0x2013), QLatin1Char('_')),
        QStringLiteral("a_b_c") + QChar(0x2013));
    EXPECT_EQ(FirstCharOf(QString()), QChar());
    EXPECT_EQ(FirstCharOf(QStringLiteral("xy")), QLatin1Char('x'));
    EXPECT_TRUE(MatchesAnyString({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b")));
    EXPECT_FALSE(MatchesAnyString({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("B")));
}

TEST(TextHelpers, VarRecToString)
{
    QObject object;
    EXPECT_EQ(VarRecToString(42), QStringLiteral("42"));
    EXPECT_EQ(VarRecToString(qint64(1) << 40), QStringLiteral("1099511627776"));
    EXPECT_EQ(VarRecToString(true), QStringLiteral("1"));
    EXPECT_EQ(VarRecToString(false), QStringLiteral("0"));
    EXPECT_EQ(VarRecToString(QChar(u'x')), QStringLiteral("x"));
    EXPECT_EQ(VarRecToString(QStringLiteral("text")), QStringLiteral("text"));
    // An object is shown by its class name, while a null pointer and an invalid variant give an
    // empty string.
    EXPECT_EQ(VarRecToString(QVariant::fromValue(&object)), QStringLiteral("QObject"));
    EXPECT_EQ(VarRecToString(QVariant::fromValue(nullptr)), QString());
    EXPECT_EQ(VarRecToString(QVariant()), QString());
    // Only the presence of a text is checked, so the number format stays open.
    EXPECT_FALSE(VarRecToString(2.5).isEmpty());
}

}  // namespace tb
