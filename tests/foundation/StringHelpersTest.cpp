/*
 * Pins down the text helpers: replacing, trimming, quoting, splitting, escaping, formatting by
 * pattern and parsing ISO 8601 dates. Broad rules are tables of rows, each run through one
 * function and compared with its expected value, while small helpers get one or two direct checks.
 * Where two functions share a job, both see the same input: FormatText must throw on the patterns
 * that FormatSafe hands back unchanged, and each valid date is parsed once as UTC and once as
 * local time.
 */
#include "foundation/StringHelpers.h"
#include "QtPrinters.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/TextFormat.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

TEST(StringHelpers, FastStringReplace)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        // With 0, the first match alone is replaced and case matters.
        int flags;
        const char* expected;
    };
    // Matches are taken left to right without overlap: "aaaa" holds "aa" at 0 and 2, which gives
    // "aa". An empty pattern matches nothing and returns the text as it was. Ignoring case does
    // not expand letters, so "straße" does not match "STRASSE".
    const Case cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"Abc abc ABC", "abc", "x", rfReplaceAll, "Abc x ABC"},
        {"Abc abc ABC", "abc", "x", rfReplaceAll | rfIgnoreCase, "x x x"},
        {"Abc abc", "ABC", "x", rfIgnoreCase, "x abc"},
        // Replaced text is not searched again.
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
        {"aaaa", "aa", "a", rfReplaceAll, "aa"},
        {"", "a", "b", rfReplaceAll, ""},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"abc", "abc", "", rfReplaceAll, ""},
        {"STRASSE straße", "straße", "x", rfReplaceAll | rfIgnoreCase, "STRASSE x"},
    };
    // The table holds UTF-8 bytes, so the conversion must be fromUtf8 for the "ß" row to compare
    // correctly.
    for (const Case& c : cases) {
        EXPECT_EQ(FastStringReplace(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern),
                      QString::fromUtf8(c.replacement), c.flags),
            QString::fromUtf8(c.expected))
            << c.text << " / " << c.pattern;
    }
    // Many occurrences (past the first block of positions).
    const QString many = QString(1000, QLatin1Char('x'));
    // The replacement is longer than the pattern, so the result grows to 2000 characters and each
    // write position drifts further from its read position.
    EXPECT_EQ(FastStringReplace(many, QStringLiteral("x"), QStringLiteral("yz"), rfReplaceAll),
        QStringLiteral("yz").repeated(1000));
}

TEST(StringHelpers, ReplaceRepeatedCollapsesAndRefusesEndlessCalls)
{
    using StrEx::ReplaceRepeated;
    // Passes repeat until the old text is gone: "a____b" becomes "a__b", then "a_b". One
    // replace-all pass would stop at "a__b".
    EXPECT_EQ(ReplaceRepeated(QStringLiteral("a____b"), QStringLiteral("__"), QStringLiteral("_")),
        QStringLiteral("a_b"));
    EXPECT_EQ(
        ReplaceRepeated(QStringLiteral("x//y///z"), QStringLiteral("//"), QStringLiteral("/")),
        QStringLiteral("x/y/z"));
    // A new text holding the old one would never end: the string comes back unchanged.
    EXPECT_EQ(ReplaceRepeated(QStringLiteral("a_b"), QStringLiteral("_"), QStringLiteral("__")),
        QStringLiteral("a_b"));
    // Replacing a text with itself changes nothing and would not end either, so it is refused like
    // the case above.
    EXPECT_EQ(ReplaceRepeated(QStringLiteral("a_b"), QStringLiteral("_"), QStringLiteral("_")),
        QStringLiteral("a_b"));
    // An empty old text is refused too.
    EXPECT_EQ(ReplaceRepeated(QStringLiteral("abc"), QString(), QStringLiteral("x")),
        QStringLiteral("abc"));
    // A swap ends once everything is in order.
    EXPECT_EQ(ReplaceRepeated(QStringLiteral("aabab"), QStringLiteral("ab"), QStringLiteral("ba")),
        QStringLiteral("bbaaa"));
    // A growing replacement stops after a bounded number of rounds.
    const QString grown =
        ReplaceRepeated(QStringLiteral("aaaab"), QStringLiteral("ab"), QStringLiteral("bba"));
    // Each replacement makes the text one character longer, as in "aaaab" to "aaabba". A loose
    // upper limit is checked, so the number of rounds may change without breaking the test.
    EXPECT_LT(grown.size(), 1000);

    // Runs of the space character shrink to one and the ends are trimmed, but a tab inside the
    // text is kept and separates two runs.
    EXPECT_EQ(StrEx::CollapseSpaces(QStringLiteral("  a   b \t c  ")), QStringLiteral("a b \t c"));
}

TEST(StringHelpers, TrimmingStopsAtTheBlank)
{
    // Trimming removes characters up to and including the blank U+0020, which covers control
    // characters such as \x01. The no-break space lies above that limit and stays, although
    // Unicode counts it as white space.
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(StrEx::Trim(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
    EXPECT_EQ(StrEx::Trim(nbsp + QStringLiteral("a") + nbsp), nbsp + QStringLiteral("a") + nbsp);
    EXPECT_EQ(StrEx::TrimLeft(QStringLiteral("  a  ")), QStringLiteral("a  "));
    EXPECT_EQ(StrEx::TrimRight(QStringLiteral("  a  ")), QStringLiteral("  a"));
    // The second argument is a set of characters, not a word: with "yx", the end of "xyaxy" loses
    // "y", then "x", and trimming stops at "a".
    EXPECT_EQ(StrEx::TrimLeft(QStringLiteral("xxaxx"), QStringLiteral("x")), QStringLiteral("axx"));
    EXPECT_EQ(
        StrEx::TrimRight(QStringLiteral("xyaxy"), QStringLiteral("yx")), QStringLiteral("xya"));
    EXPECT_EQ(TrimChar(QStringLiteral("//a/b//"), QLatin1Char('/')), QStringLiteral("a/b"));
    EXPECT_TRUE(StrEx::IsNullOrWhiteSpace(QStringLiteral(" \t\n")));
    // Follows the limit used by Trim, so a no-break space counts as content.
    EXPECT_FALSE(StrEx::IsNullOrWhiteSpace(nbsp));
}

TEST(StringHelpers, SmallRules)
{
    using namespace StrEx;
    // A quote inside the text is doubled when quoting and halved again when unquoting. Text that
    // is not quoted passes through DeQuotedString unchanged.
    EXPECT_EQ(QuotedString(QStringLiteral("it's"), QLatin1Char('\'')), QStringLiteral("'it''s'"));
    EXPECT_EQ(DeQuotedString(QStringLiteral("'it''s'"), QLatin1Char('\'')), QStringLiteral("it's"));
    EXPECT_EQ(DeQuotedString(QStringLiteral("plain"), QLatin1Char('\'')), QStringLiteral("plain"));
    // The width is a minimum: shorter text is filled up, longer text is not cut.
    EXPECT_EQ(PadLeft(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("007"));
    EXPECT_EQ(PadLeft(QStringLiteral("1234"), 3, QLatin1Char('0')), QStringLiteral("1234"));
    // A string argument lists single-character separators, while a QStringList holds whole
    // separators such as "<>". Empty parts are kept, including the one after a final separator, so
    // "a,b;;c," yields five parts.
    EXPECT_EQ(Split(QStringLiteral("a,b;;c,"), QStringLiteral(",;")),
        (QStringList{
            QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c"), QString()}));
    EXPECT_EQ(Split(QStringLiteral("a<>b<>"), QStringList{QStringLiteral("<>")}),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(Join(QStringLiteral(", "), {}), QString());
    // The separator is written when both sides have text, so joining in a loop that starts from an
    // empty string gives no leading separator.
    EXPECT_EQ(JoinWith(QStringLiteral("a"), QStringLiteral(", "), QStringLiteral("b")),
        QStringLiteral("a, b"));
    EXPECT_EQ(JoinWith(QString(), QStringLiteral(", "), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(JoinWith(QStringLiteral("a"), QStringLiteral(", "), QString()), QStringLiteral("a"));
    // The last argument turns on case-insensitive matching; with false, "OC_" is not found and the
    // text stays whole.
    EXPECT_EQ(RemovePrefix(QStringLiteral("oc_product"), QStringLiteral("OC_"), true),
        QStringLiteral("product"));
    EXPECT_EQ(RemovePrefix(QStringLiteral("oc_product"), QStringLiteral("OC_"), false),
        QStringLiteral("oc_product"));
    EXPECT_EQ(
        EnsureSuffix(QStringLiteral("dir/"), QStringLiteral("/"), false), QStringLiteral("dir/"));
    // A suffix already present in another case is left as it is, so "a.CSV" does not become
    // "a.CSV.csv".
    EXPECT_EQ(EnsureSuffix(QStringLiteral("a.CSV"), QStringLiteral(".csv"), true),
        QStringLiteral("a.CSV"));
    EXPECT_EQ(
        EnsureSuffix(QStringLiteral("a"), QStringLiteral(".csv"), true), QStringLiteral("a.csv"));
    // All leading marks go, here two of them, but one at the end is ordinary text and stays.
    EXPECT_EQ(RemoveBOM(QString(2, QChar(0xFEFF)) + QStringLiteral("x") + QChar(0xFEFF)),
        QStringLiteral("x") + QChar(0xFEFF));
    EXPECT_TRUE(
        IsOneOf(QStringLiteral("Csv"), {QStringLiteral("xml"), QStringLiteral("CSV")}, true));
    EXPECT_FALSE(
        IsOneOf(QStringLiteral("Csv"), {QStringLiteral("xml"), QStringLiteral("CSV")}, false));
    EXPECT_EQ(DefaultIfEmpty(QString(), QStringLiteral("d")), QStringLiteral("d"));
    // The first letter is raised by Unicode rules, not just within A to Z.
    EXPECT_EQ(CapitalizeFirst(QStringLiteral("élan")), QStringLiteral("Élan"));
    EXPECT_TRUE(MatchesStrInArray(QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(
        MatchesStrInArray(QStringLiteral("B"), {QStringLiteral("a"), QStringLiteral("b")}));
    // A QString can hold a null character in its middle. It is replaced in place, and the text
    // after it is kept.
    EXPECT_EQ(
        ReplaceNullChars(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QLatin1Char(' ')),
        QStringLiteral("a b"));
    // The content is random, so the test checks its length and alphabet instead of a value.
    const QString letters = RandomLetters(64);
    EXPECT_EQ(letters.size(), 64);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]+$")).match(letters).hasMatch());
}

TEST(StringHelpers, Escape)
{
    const QString all = QStringLiteral("\a\b\t\n\v\f\r\x1b\\") + QChar(0) + QChar(0x1f)
        + QChar(0x0e) + QStringLiteral("\"q\"") + QChar(0x263A);
    // Control characters with a short form use it, including \e for 0x1B; the others become \x and
    // two upper-case hex digits. Double quotes and characters beyond ASCII pass through by
    // default.
    EXPECT_EQ(StrEx::Escape(all),
        QStringLiteral("\\a\\b\\t\\n\\v\\f\\r\\e\\\\\\x00\\x1F\\x0E\"q\"") + QChar(0x263A));
    // The second argument names further characters to put a backslash before. It works for the
    // quote, but U+263A stays bare although it is listed.
    EXPECT_EQ(StrEx::Escape(QStringLiteral("say \"x\"") + QChar(0x263A),
                  QStringLiteral("\"") + QChar(0x263A)),
        QStringLiteral("say \\\"x\\\"") + QChar(0x263A));
}

TEST(TextFormat, Directives)
{
    struct Case {
        const char* pattern;
        // QVariant keeps the type of each argument, and the directives check it: %d refuses a
        // string instead of converting it.
        QVariantList args;
        const char* expected;
    };
    // An explicit index also moves the running one: after %0:s, a plain %s takes argument 1, so
    // the row ends in "b". The star takes its width from the list, 4 before the value 3. Precision
    // pads integers with zeros but cuts strings. The %m text is split into two literals because a
    // hex escape would swallow the digit 5 that follows. The smallest 64-bit value is written as a
    // subtraction because its positive part does not fit the type.
    const Case cases[] = {
        {"'%s' is not valid", {QStringLiteral("x")}, "'x' is not valid"},
        {"%d items, %s", {42, QStringLiteral("ok")}, "42 items, ok"},
        {"%5d|%-5d|%.3d", {7, 7, 7}, "    7|7    |007"},
        {"%x %.4x", {255, 10}, "FF 000A"},
        {"%.2f %f", {3.14159, 2.0}, "3.14 2.00"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%g", {0.5}, "0.5"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%m", {-5.5},
            "(\xc2\xa4"
            "5.50)"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"%*d", {4, 3}, "   3"},
        {"%.2s", {QStringLiteral("abcdef")}, "ab"},
        {"100%%", {}, "100%"},
        {"%d", {qint64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%u", {-1}, "4294967295"},
    };
    // The patterns are plain ASCII, but the expected money text holds a currency sign as UTF-8
    // bytes, hence the two conversions.
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(QString::fromLatin1(c.pattern), c.args), QString::fromUtf8(c.expected))
            << c.pattern;

    struct Bad {
        const char* pattern;
        QVariantList args;
    };
    // In turn: wrong type, too few arguments, a lone percent sign, an unknown letter, a number
    // given as text, and a width so large that it is refused instead of padded.
    const Bad bad[] = {{"%d", {QStringLiteral("x")}}, {"%s %s", {QStringLiteral("x")}}, {"%", {}},
        {"%q", {1}}, {"%f", {QStringLiteral("1.5")}}, {"%99999999d", {1}}};
    for (const Bad& b : bad) {
        EXPECT_THROW(FormatText(QString::fromLatin1(b.pattern), b.args), EConvertError)
            << b.pattern;
        // FormatSafe does not throw; the caller gets the raw pattern back, so a broken message is
        // still shown.
        EXPECT_EQ(StrEx::FormatSafe(QString::fromLatin1(b.pattern), b.args),
            QString::fromLatin1(b.pattern));
    }
    EXPECT_EQ(
        StrEx::FormatSafe(QStringLiteral("%s!"), {QStringLiteral("hi")}), QStringLiteral("hi!"));
}

TEST(DateTimeUtils, Iso8601)
{
    struct Case {
        const char* text;
        bool ok;
        QDateTime utc;
    };
    // The time defaults to midnight, which keeps the date-only rows short.
    const auto utc = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    // An offset is subtracted to reach UTC: 10:05:07+02:00 is 08:05:07, and -0130 gives 11:35:07.
    // Text without a zone is taken as UTC. Hour 24 and second 60 roll over into the next day.
    // Fractions are rounded to milliseconds, so .9996 carries into the next second. Mixing the
    // basic and extended forms, as in "2022-0131", is refused, and so are a two-digit year and a
    // day that does not exist.
    const Case cases[] = {
        {"2022-01-31T24:00:00Z", true, utc(2022, 2, 1)},
        {"2022-01-31T10:05:07", true, utc(2022, 1, 31, 10, 5, 7)},
        {"20220131T100507", true, utc(2022, 1, 31, 10, 5, 7)},
        {"2022-01-31", true, utc(2022, 1, 31)},
        {"2022-01-31T10:05:07.1234567", true, utc(2022, 1, 31, 10, 5, 7, 123)},
        {"2022-01-31T10:05:07.9996", true, utc(2022, 1, 31, 10, 5, 8)},
        {"2022-01-31T10:05:07+02:00", true, utc(2022, 1, 31, 8, 5, 7)},
        {"2022-01-31T10:05:07-0130", true, utc(2022, 1, 31, 11, 35, 7)},
        {"2022-01-31T10:05:07+05", true, utc(2022, 1, 31, 5, 5, 7)},
        {"2022-12-31T23:59:60Z", true, utc(2023, 1, 1)},
        {"2022-01-31T10:05", true, utc(2022, 1, 31, 10, 5)},
        {"2022-0131", false, {}},
        {"2022-02-30", false, {}},
        {"22-01-31", false, {}},
        {"2022-01-31T25:00:00", false, {}},
        {"2022-01-31T10:61:00", false, {}},
        {"2022-01-31T10:05:0x", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        QDateTime v;
        EXPECT_EQ(TryISO8601ToDateTime(QString::fromLatin1(c.text), v, true), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.utc) << c.text;
            // QDateTime compares moments, not zones, so the equality above would hold for a local
            // value too. The zone needs its own check.
            EXPECT_EQ(v.timeSpec(), Qt::UTC);
            QDateTime local;
            ASSERT_TRUE(TryISO8601ToDateTime(QString::fromLatin1(c.text), local, false));
            EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
            // Converting back to UTC makes the check independent of the time zone of the machine.
            EXPECT_EQ(local.toUTC(), c.utc);
        }
    }
    // An empty period holds a valid date, 1899-12-30 at midnight, not a null QDateTime. Code that
    // tests for emptiness with isValid() would miss it.
    EXPECT_EQ(TDateTimePeriod().Start, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(TDateTimePeriod::Empty().Finish, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

}  // namespace tb
