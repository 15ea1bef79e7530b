// Placeholders of per-record SQL texts: offered in the bound form, and
// never put inside quotes or comments (the cursor marked "|" in each case).

#include "importexport/SqlPlaceholders.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// One case: Sql holds exactly one "|" as the cursor, and Quoted is the answer expected at that
// spot.
struct TQuotedCase {
    const char* Sql;
    bool Quoted;
};

}  // namespace

TEST(SqlPlaceholders, TheCursorInsideQuotesOrCommentsIsRefused)
{
    // The pairs pin where a quoted state ends: a doubled '' or a backslash before the quote keeps
    // the string open, and a "--" comment lasts only to the newline.
    const TQuotedCase cases[] = {
        {"UPDATE t SET a = | WHERE b = 'x'", false},
        {"UPDATE t SET a = '|'", true},
        {"UPDATE t SET a = 'it''s |'", true},
        {"UPDATE t SET a = 'it''|s'", true},
        {"UPDATE t SET a = 'it\\'s |'", true},
        {"UPDATE t SET a = 'x'|", false},
        {"UPDATE t SET a = 'x''y' |", false},
        {"UPDATE t SET a = \"x |\"", true},
        {"UPDATE `tab |` SET a = 1", true},
        {"UPDATE t SET a = 1 -- note |\nWHERE b = 1", true},
        {"UPDATE t SET a = 1 -- note\nWHERE b = |", false},
        {"UPDATE t SET a = 1 # note |", true},
        {"UPDATE t /* a | */ SET a = 1", true},
        {"UPDATE t /* a */ SET a = |", false},
        {"|", false},
    };
    for (const TQuotedCase& c : cases) {
        QString sql = QString::fromUtf8(c.Sql);
        // The index is taken before the marker is removed, so it equals the cursor position in the
        // cleaned text; the lone "|" becomes position 0 of an empty text.
        const qsizetype cursor = sql.indexOf(u'|');
        sql.remove(cursor, 1);
        EXPECT_EQ(SqlPositionIsQuoted(sql, cursor), c.Quoted) << c.Sql;
    }
}

TEST(SqlPlaceholders, TheBoundFormGoesInOutsideQuotesOnly)
{
    // The record id comes first, then the fields in the order given; the apostrophe in o'clock
    // stays unescaped within the backticks.
    EXPECT_EQ(PerRecordSqlPlaceholders({QStringLiteral("price"), QStringLiteral("o'clock")}),
        (QStringList{QStringLiteral(":`[CURRENT_ID]`"), QStringLiteral(":`[SOURCE_FIELD(price)]`"),
            QStringLiteral(":`[SOURCE_FIELD(o'clock)]`")}));

    QString sql = QStringLiteral("UPDATE t SET a =  WHERE id = ");
    // Between the two spaces after "=", so the result keeps one on either side.
    qsizetype position = 17;
    ASSERT_TRUE(InsertSqlPlaceholder(sql, position, QStringLiteral(":`[SOURCE_FIELD(price)]`")));
    EXPECT_EQ(sql, QStringLiteral("UPDATE t SET a = :`[SOURCE_FIELD(price)]` WHERE id = "));
    // The position is updated in place to just past the inserted text, which is 24 characters
    // long.
    EXPECT_EQ(position, 17 + 24);
    // The end of the text is a valid place to insert.
    position = sql.size();
    ASSERT_TRUE(InsertSqlPlaceholder(sql, position, QStringLiteral(":`[CURRENT_ID]`")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("WHERE id = :`[CURRENT_ID]`")));

    QString quoted = QStringLiteral("SET a = 'x'");
    // Between x and the closing quote, so still inside the string; a refusal must leave both text
    // and position unchanged.
    position = 10;
    EXPECT_FALSE(InsertSqlPlaceholder(quoted, position, QStringLiteral(":`[CURRENT_ID]`")));
    EXPECT_EQ(quoted, QStringLiteral("SET a = 'x'"));
    EXPECT_EQ(position, 10);
}

}  // namespace tb
