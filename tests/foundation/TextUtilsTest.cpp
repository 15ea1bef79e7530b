/*
 * Checks text helpers for trimming, character positions, HTML entities, shortening, digit
 * grouping, identifiers, lists, e-mail addresses and configuration names. Most tests run a local
 * table of inputs through one function, and the input is printed when a row fails, so a rule can
 * be extended by adding a row. Positions follow the convention of counting from 1, with 0 for not
 * found. AddToHistoryList and TakeStringRef change their argument, so the order of the calls
 * matters in the test that uses them.
 */
#include "foundation/TextUtils.h"
#include "QtPrinters.h"
#include "foundation/StringList.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QObject>

#include <gtest/gtest.h>

namespace tb {

TEST(TextUtils, BlankAndEmpty)
{
    EXPECT_TRUE(IsEmptyStr(QString()));
    EXPECT_FALSE(IsEmptyStr(QStringLiteral(" ")));
    EXPECT_TRUE(IsBlankStr(QStringLiteral(" \t\r\n")));
    EXPECT_FALSE(IsBlankStr(QStringLiteral(" x ")));
    EXPECT_EQ(TrimUpper(QStringLiteral(" abc ")), QStringLiteral("ABC"));
    EXPECT_EQ(TrimLower(QStringLiteral(" ÄBC ")), QStringLiteral("äbc"));
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 3), QStringLiteral("---"));
    // A negative count gives an empty string, just as a count of zero would be expected to.
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), -1), QString());
}

TEST(TextUtils, Positions)
{
    struct Case {
        char c;
        const char* text;
        int n;
        int expected;
    };
    // The slashes of "a/b/c" are at 2 and 4. Positive n counts from the left and negative n from
    // the right, so -1 finds 4 and -2 finds 2. Zero acts like 1, and asking for a third slash
    // gives 0.
    const Case cases[] = {{'/', "a/b/c", -1, 4}, {'/', "a/b/c", -2, 2}, {'/', "a/b/c", -3, 0},
        {'/', "a/b/c", 1, 2}, {'/', "a/b/c", 0, 2}, {'/', "a/b/c", 2, 4}, {'/', "a/b/c", 3, 0},
        {'.', "abc", 1, 0}, {'.', "", 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NthCharPos(QLatin1Char(c.c), QString::fromLatin1(c.text), c.n), c.expected)
            << c.text << c.n;
    // The start position itself is searched too, and a start of 0 acts like 1. From 3 the comma at
    // 4 is found; from 5, or from 6 past the end, nothing is.
    EXPECT_EQ(AnsiCharPosFrom("a,b,c", ',', 1), 2);
    EXPECT_EQ(AnsiCharPosFrom("a,b,c", ',', 3), 4);
    EXPECT_EQ(AnsiCharPosFrom("a,b,c", ',', 5), 0);
    EXPECT_EQ(AnsiCharPosFrom("a,b,c", ',', 6), 0);
    EXPECT_EQ(AnsiCharPosFrom("a,b,c", ',', 0), 2);
}

TEST(TextUtils, HtmlEntities)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Decimal references are decoded, even without a closing semicolon, but hexadecimal ones are
    // left alone. 1114112 is one past the last code point and gives a question mark, as does a
    // number too long to fit. "&AMP;lt;" ends as "<" because the result of decoding the ampersand
    // is decoded again. Some names ignore case, but "&Eacute;" and "&eacute;" must stay distinct.
    const Case cases[] = {{"&#65;&#x41;", "A&#x41;"}, {"&#65", "A"}, {"a&#;b", "a&#;b"},
        {"&#8364; &euro;", "€ €"}, {"&#128512;", "\xF0\x9F\x98\x80"}, {"&#99999999999;", "?"},
        {"&#1114112;", "?"}, {"&AMP;lt;", "<"}, {"&Quot;x&quot;", "\"x\""}, {"&rsquo;", "'"},
        {"&NBSP;", "&NBSP;"}, {"&nbsp;", "\xC2\xA0"}, {"&Eacute;t&eacute;", "Été"},
        {"&lt;b&gt;", "<b>"}, {"plain", "plain"}};
    for (const Case& c : cases)
        EXPECT_EQ(DecodeHtmlEntities(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    EXPECT_EQ(StripAngleTags(QStringLiteral("<p>a <b>b</b></p> c")), QStringLiteral("a b c"));
    // A "<" without a later ">" is ordinary text and stays.
    EXPECT_EQ(StripAngleTags(QStringLiteral("a <b>b < c")), QStringLiteral("a b < c"));
    // Each character becomes its decimal code followed by the letter a, plain ASCII included: A is
    // 65 and é is 233.
    EXPECT_EQ(EncodeRtfUnicode(QStringLiteral("Aé")), QStringLiteral("\\u65a\\u233a"));
}

TEST(TextUtils, CompactText)
{
    struct Case {
        const char* text;
        int max;
        const char* expected;
    };
    // A run of white space shrinks to one space, also at the start, where it is not trimmed. The
    // three dots count towards the limit: "abcdef" at 4 keeps one letter. A limit of 2 has no room
    // for the dots, so the text is simply cut.
    const Case cases[] = {{"a   b", 10, "a b"}, {"abcdef", 4, "a..."}, {"  x", 5, " x"},
        {"", 5, ""}, {"abcdef", 6, "abcdef"}, {"abcdef", 2, "ab"}, {"a\r\n\tb", 10, "a b"},
        {"abcdef", 3, "..."}};
    for (const Case& c : cases) {
        const QString result = CompactText(QString::fromLatin1(c.text), c.max);
        EXPECT_EQ(result, QString::fromLatin1(c.expected)) << c.text << " " << c.max;
        EXPECT_LE(result.size(), c.max);
    }
    // CR LF must be replaced as one break; replacing CR and LF separately would give two bars
    // after the a.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("|")),
        QStringLiteral("a|b|c|d"));
}

TEST(TextUtils, Thousands)
{
    struct Case {
        qint64 value;
        const char* expected;
    };
    // The sign does not count as a digit, so -123 gets no separator. The lowest qint64 is included
    // because its positive value does not fit in the type, and simply negating the number would
    // overflow.
    const Case cases[] = {{1234567, "1,234,567"}, {-123, "-123"}, {-1234, "-1,234"}, {0, "0"},
        {999, "999"}, {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"}};
    for (const Case& c : cases)
        EXPECT_EQ(IntToStrThousands(c.value, QStringLiteral(",")), QString::fromLatin1(c.expected));
    EXPECT_EQ(IntToStrThousands(1234567, QString()), QStringLiteral("1234567"));
}

TEST(TextUtils, Identifiers)
{
    // The short words id and ip are written fully in capitals, and other words get one capital
    // letter. Two separators in a row leave two spaces.
    EXPECT_EQ(IdentifierToCaption(QStringLiteral("product_id"), QStringLiteral("_")),
        QStringLiteral("Product ID"));
    EXPECT_EQ(IdentifierToCaption(QStringLiteral("customer_ip"), QStringLiteral("_")),
        QStringLiteral("Customer IP"));
    EXPECT_EQ(IdentifierToCaption(QStringLiteral("DATE__ADDED"), QStringLiteral("_")),
        QStringLiteral("Date  Added"));
    // A name already in backquotes is not quoted a second time.
    EXPECT_EQ(BackQuoteIdentifier(QStringLiteral("`oc_product`")), QStringLiteral("`oc_product`"));
    EXPECT_EQ(BackQuoteIdentifier(QStringLiteral("oc_product")), QStringLiteral("`oc_product`"));
    // A backquote inside cannot end the quoting early.
    EXPECT_EQ(BackQuoteIdentifier(QStringLiteral("a` ; DROP TABLE x; `")),
        QStringLiteral("`a`` ; DROP TABLE x; `"));
    // Only the first pair of marks is used. An empty end mark means the rest of the text, but an
    // end mark that is given and not found yields an empty string, like a missing start mark.
    EXPECT_EQ(ExtractBetween(QStringLiteral("a[b]c[d]"), QStringLiteral("["), QStringLiteral("]")),
        QStringLiteral("b"));
    EXPECT_EQ(
        ExtractBetween(QStringLiteral("a[b"), QStringLiteral("["), QString()), QStringLiteral("b"));
    EXPECT_EQ(
        ExtractBetween(QStringLiteral("a[b"), QStringLiteral("["), QStringLiteral("]")), QString());
    EXPECT_EQ(ExtractBetween(QStringLiteral("ab"), QStringLiteral("["), QString()), QString());
}

TEST(TextUtils, ListsAndHistory)
{
    TStringList list(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(StringListJoin(list, QStringLiteral(", ")), QStringLiteral("a, b"));
    EXPECT_EQ(StringListJoinFmt(list, QStringLiteral("`%s`"), QStringLiteral(",")),
        QStringLiteral("`a`,`b`"));

    TStringList history(
        QStringList{QStringLiteral("one"), QStringLiteral(" "), QStringLiteral("two")});
    // The new entry is trimmed and added at the end, the blank one is dropped, and with a limit of
    // 2 the oldest entry goes: one, two, three becomes two, three.
    EXPECT_TRUE(AddToHistoryList(history, QStringLiteral(" three "), 2));
    EXPECT_EQ(
        history.ToStringList(), (QStringList{QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_TRUE(AddToHistoryList(history, QStringLiteral("TWO"), 5));
    EXPECT_EQ(history.Count(), 2);  // the list's own search ignores case

    QObject owner;
    owner.setObjectName(QStringLiteral("FormMain"));
    // The child belongs to the owner, which deletes it at the end of the test. The path is built
    // from that parent link, from the outermost name to the innermost.
    QObject* child = new QObject(&owner);
    child->setObjectName(QStringLiteral("GridProducts"));
    EXPECT_EQ(ComponentPathLower(child), QStringLiteral("formmain.gridproducts"));
    EXPECT_EQ(ComponentPathLower(&owner), QStringLiteral("formmain"));

    QVariant cell = NewStringRef(QStringLiteral("kept"));
    EXPECT_EQ(TakeStringRef(cell), QStringLiteral("kept"));
    // Taking the string out also clears the cell, so the same reference cannot be taken twice.
    EXPECT_FALSE(cell.isValid());
}

TEST(TextUtils, Email)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // An address may stand alone or in angle brackets after a name, but a single bracket is
    // refused. The domain needs a dot, and its label may not begin with a hyphen. An address in
    // square brackets must be a real IPv4 address, so 300 fails as it exceeds 255.
    const Case cases[] = {{"user@example.com", true}, {"first.last+tag@sub.example.co.uk", true},
        {"John Smith <john@example.com>", true}, {"\"quoted name\"@example.com", true},
        {"user@[192.168.0.1]", true}, {"user@example", false}, {"user@-example.com", false},
        {".user@example.com", false}, {"user@@example.com", false}, {"<john@example.com", false},
        {"john@example.com>", false}, {"", false}, {"user@[300.1.1.1]", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmail(QString::fromLatin1(c.text)), c.valid) << c.text;
    EXPECT_EQ(ExtractEmailAddress(QStringLiteral(" John <john@example.com> ")),
        QStringLiteral("john@example.com"));
    EXPECT_EQ(ExtractEmailAddress(QStringLiteral("john@example.com")),
        QStringLiteral("john@example.com"));
    EXPECT_EQ(ExtractEmailName(QStringLiteral(" John Smith <john@example.com>")),
        QStringLiteral("John Smith"));
    // With no name in front, the address itself serves as the name, with or without brackets.
    EXPECT_EQ(
        ExtractEmailName(QStringLiteral("<john@example.com>")), QStringLiteral("john@example.com"));
    EXPECT_EQ(
        ExtractEmailName(QStringLiteral("john@example.com")), QStringLiteral("john@example.com"));
}

TEST(TextUtils, CloudNamesAndClientId)
{
    // The scheme, outer spaces and the last slash are dropped, and dots and slashes become
    // underscores. The result is limited to 64 characters, prefix included.
    EXPECT_EQ(MakeCloudConfigName(QStringLiteral("https://host/store/")),
        QStringLiteral("cloud_host_store"));
    EXPECT_EQ(MakeCloudConfigName(QStringLiteral(" http://shop.example.com/a/b ")),
        QStringLiteral("cloud_shop_example_com_a_b"));
    EXPECT_EQ(
        MakeCloudConfigName(QStringLiteral("https://") + QString(100, QLatin1Char('x'))).size(),
        64);
    // The expected id is the MD5 of a fixed text in hexadecimal, so 16 bytes give 32 characters.
    EXPECT_EQ(GetAnonymousClientId(),
        QString::fromLatin1(
            QCryptographicHash::hash("unknownunknown", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(GetAnonymousClientId().size(), 32);
}

}  // namespace tb
