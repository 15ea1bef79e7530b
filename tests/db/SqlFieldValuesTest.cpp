// Field values made SQL-ready, and the literal renderer of a live connection.
#include "DbTestSupport.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/SqlFieldValues.h"
#include "platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

TEST(SqlFieldValues, VariantToSQLValue)
{
    struct Case {
        const char* name;
        QVariant value;
        TFieldType type;
        QVariant expected;
    };
    const QDate day(2024, 7, 8);
    // Each row pairs a value and a field type with the expected outcome. The type decides the
    // form: 7 becomes 1 as a flag, while 5 stays 5 as a small integer. A date-time at midnight
    // loses its time part, and an invalid one becomes the zero date.
    const Case cases[] = {
        {"null_stays_null", QVariant(), ftInteger, QVariant()},
        {"flag_true_text", QVariant(QStringLiteral("True")), ftBoolean, QVariant(1)},
        {"flag_zero", QVariant(0), ftBoolean, QVariant(0)},
        {"flag_number", QVariant(7), ftBoolean, QVariant(1)},
        {"flag_junk_text", QVariant(QStringLiteral("yes?")), ftBoolean, QVariant(0)},
        // A small integer keeps its value: 5 stays 5, not a flag.
        {"smallint_keeps_number", QVariant(5), ftSmallint, QVariant(qlonglong(5))},
        {"smallint_from_bool", QVariant(true), ftSmallint, QVariant(1)},
        {"float_point", QVariant(1234.5), ftFloat, QVariant(QStringLiteral("1234.5"))},
        {"currency_point", QVariant(0.1), ftCurrency, QVariant(QStringLiteral("0.1"))},
        {"date_time", QVariant(QDateTime(day, QTime(9, 8, 7))), ftDateTime,
            QVariant(QStringLiteral("2024-07-08 09:08:07"))},
        {"midnight_gives_date", QVariant(QDateTime(day, QTime(0, 0))), ftDateTime,
            QVariant(QStringLiteral("2024-07-08"))},
        {"date", QVariant(day), ftDate, QVariant(QStringLiteral("2024-07-08"))},
        // A time of day keeps its time rather than becoming the zero date.
        {"time_of_day", QVariant(QTime(13, 14, 15)), ftTime, QVariant(QStringLiteral("13:14:15"))},
        {"time_from_date_time", QVariant(QDateTime(day, QTime(1, 2, 3))), ftTime,
            QVariant(QStringLiteral("01:02:03"))},
        {"empty_date", QVariant(QDateTime()), ftDateTime,
            QVariant(QStringLiteral("0000-00-00 00:00:00"))},
        {"text_unchanged", QVariant(QStringLiteral("a'b")), ftString,
            QVariant(QStringLiteral("a'b"))},
    };
    for (const Case& c : cases) {
        const QVariant got = VariantToSQLValue(c.value, c.type);
        // Null is compared on its own because a null value and an empty text both give "" in
        // toString(). The text comparison ignores the variant's type, so an int 5 and a qlonglong
        // 5 count as equal.
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.name;
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.name;
    }
}

TEST(SqlFieldValues, ConnectionRendererEscapesThroughTheSession)
{
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions());
    // The renderer works through c, so c is declared first and outlives it.
    const TConnectionLiteralRenderer r(c);
    // Holds quotes, a backslash, line ends, Ctrl-Z and a letter outside ASCII, the characters
    // where escaping or encoding could differ.
    const QString text = QString::fromUtf16(u"O'Neil \"\\\" \n\r\x1a \u00e9");
    EXPECT_EQ(r.EscapeString(text), TStandardLiteralRenderer::Instance().EscapeString(text));
    // The server parses the literal and sends its value back, which shows that the escaping is
    // undone exactly. The row count is asserted first, as value(0, 0) needs a row.
    const auto result = c.query(QStringLiteral("SELECT ") + r.Literal(text));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->rowCount(), 1);
    EXPECT_EQ(result->value(0, 0).toString(), text);
}

}  // namespace

}  // namespace tb
