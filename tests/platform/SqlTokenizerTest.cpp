// The SQL tokenizer: token kinds and the values of strings.

#include "platform/sql/SqlTokenizer.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

QString describe(QStringView sql)
{
    static const char* names[] = {
        "ws", "line", "block", "cond", "str", "qid", "word", "num", "sym"};
    QStringList parts;
    for (const TSqlToken& t : TSqlTokenizer::tokenize(sql, false))
        parts.append(QString::fromLatin1(names[int(t.kind)]) + QLatin1Char(':') + t.text.toString()
            + (t.closed ? QString() : QStringLiteral("!")));
    return parts.join(QLatin1Char('|'));
}

}  // namespace

TEST(SqlTokenizer, TokenKinds)
{
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"SELECT a,b", "word:SELECT|ws: |word:a|sym:,|word:b"},
        {u"'x''y' \"q\\\"\"", "str:'x''y'|ws: |str:\"q\\\"\""},
        {u"`t``n`.`c`", "qid:`t``n`|sym:.|qid:`c`"},
        {u"1.5e3 .5 0x1F 12abc 7",
            "num:1.5e3|ws: |num:.5|ws: |num:0x1F|ws: |word:12abc|ws: |num:7"},
        {u"a--b", "word:a|sym:-|sym:-|word:b"},
        {u"a -- c\nb", "word:a|ws: |line:-- c|ws:\n|word:b"},
        {u"# c", "line:# c"},
        {u"/*PREFIX*/product", "block:/*PREFIX*/|word:product"},
        {u"/*!40101 SET x */", "cond:/*!40101 SET x */"},
        {u"/* open", "block:/* open!"},
        {u"'open", "str:'open!"},
        {u"@@session.sql_mode", "sym:@|sym:@|word:session|sym:.|word:sql_mode"},
        {u"Größe_1", "word:Größe_1"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(describe(sql), QString::fromUtf8(expected))
            << QString::fromUtf16(sql).toStdString();
}

TEST(SqlTokenizer, StringValuesResolveEscapesAndDoubledQuotes)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"'it''s'", u"it's"},
        {u"'a\\nb\\tc\\\\d\\'e'", u"a\nb\tc\\d'e"},
        {u"'50\\%'", u"50\\%"},  // LIKE escapes keep their backslash
        {u"`a``b`", u"a`b"},
        {u"\"say \"\"hi\"\"\"", u"say \"hi\""},
    };
    for (const auto& [sql, value] : cases) {
        const QList<TSqlToken> tokens = TSqlTokenizer::tokenize(sql, true);
        ASSERT_EQ(tokens.size(), 1);
        EXPECT_EQ(tokens[0].unquoted(), QString::fromUtf16(value));
    }
}

TEST(SqlTokenizer, SignificantTokensSkipBlanksAndComments)
{
    const QList<TSqlToken> tokens =
        TSqlTokenizer::tokenize(u"/* lead */ select -- c\n * from `t`; # end", true);
    ASSERT_EQ(tokens.size(), 5);
    EXPECT_TRUE(tokens[0].isWord(QLatin1String("SELECT")));
    EXPECT_TRUE(tokens[1].isSymbol('*'));
    EXPECT_TRUE(tokens[2].isWord(QLatin1String("from")));
    EXPECT_EQ(tokens[3].kind, TSqlTokenKind::QuotedIdentifier);
    EXPECT_TRUE(tokens[4].isSymbol(';'));
}

}  // namespace tb
