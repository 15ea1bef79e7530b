// Generated statements run on a scratch OpenCart database of the test server.
#include "DbTestSupport.h"

#include "db/DeleteSQLTableBuilder.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <mysql.h>

namespace tb {

using tb::test::OpenCart;
using tb::test::ScratchDatabase;

namespace {

// Texts where a renderer's escaping could go wrong.
const QString kTrickyTexts[] = {
    QStringLiteral("plain"),
    QStringLiteral("it's"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("line\nbreak\r\n"),
    QString::fromUtf16(u"nul\0inside", 10),
    QString::fromUtf16(u"ctrl-z \x1a end"),
    QStringLiteral("'; DROP TABLE oc_product; -- "),
    QString::fromUtf16(u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600"),
    QStringLiteral("%_ wild"),
};

// The reference the renderer is measured against: the client library's own escaping. It needs a
// live connection, since the result depends on that connection's character set.
QString connectionEscape(st_mysql* mysql, const QString& text)
{
    const QByteArray in = text.toUtf8();
    // In the worst case each byte is doubled, and the library adds a closing nul. For "it's" that
    // means 4 * 2 + 1 = 9 bytes; 5 are used, and the resize below cuts the rest off.
    QByteArray out(in.size() * 2 + 1, '\0');
    const unsigned long n = mysql_real_escape_string(mysql, out.data(), in.constData(), in.size());
    out.resize(static_cast<qsizetype>(n));
    return QString::fromUtf8(out);
}

TEST(SqlOnServer, StandardRendererEscapesAsTheConnectionDoes)
{
    tb::test::RawConnection conn;
    const auto& renderer = TStandardLiteralRenderer::Instance();
    for (const QString& text : kTrickyTexts) {
        // Compares the escaped text itself, so a form that the server would read the same way but
        // that is written differently fails too.
        EXPECT_EQ(renderer.EscapeString(text), connectionEscape(conn.handle(), text));
        // The literal reads back as the same text.
        const QVariant back =
            conn.scalar(QStringLiteral("SELECT HEX(%1)").arg(renderer.QuotedString(text)));
        // Compared as hex so that nul bytes and control characters show up plainly: "it's" is
        // 69742773. The server writes hex in upper case and Qt in lower case, hence toLower().
        EXPECT_EQ(back.toString().toLower(), QString::fromLatin1(text.toUtf8().toHex()));
    }
}

TEST(SqlOnServer, LiteralsReadBackAsTheirValues)
{
    tb::test::RawConnection conn;
    const auto& r = TStandardLiteralRenderer::Instance();
    struct Case {
        QVariant value;
        const char* expression;  // %1 is the literal
        const char* expected;
    };
    // The values sit at the edges. An empty text must not turn into NULL. -9007199254740993 lies
    // just beyond what a double holds exactly, so a detour through one would change its last
    // digit. 60 milliseconds must come out as .060, not .60.
    const Case cases[] = {
        {QVariant(), "(%1) IS NULL", "1"},
        {QVariant(QString()), "(%1) IS NULL", "0"},
        {QVariant(true), "CAST(%1 AS CHAR)", "1"},
        {QVariant(qint64(-9007199254740993)), "CAST(%1 AS CHAR)", "-9007199254740993"},
        {QVariant(0.1), "CAST(%1 AS CHAR)", "0.1"},
        {QVariant(1e-7), "CAST(%1 AS CHAR)", "0.0000001"},
        {QVariant(QDate(2024, 2, 29)), "CAST(%1 AS CHAR)", "2024-02-29"},
        {QVariant(QTime(7, 5, 3)), "CAST(%1 AS CHAR)", "07:05:03"},
        {QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 60))), "CAST(%1 AS CHAR)",
            "2024-01-02 03:04:05.060"},
        {QVariant(QByteArray("\x00\xff'", 3)), "HEX(%1)", "00FF27"},
    };
    for (const Case& c : cases) {
        const QString literal = r.Literal(c.value);
        const QVariant back =
            conn.scalar(QStringLiteral("SELECT ") + QString::fromLatin1(c.expression).arg(literal));
        EXPECT_EQ(back.toString(), QString::fromLatin1(c.expected)) << literal.toStdString();
    }
    // Checked as text only, because a server in strict mode may refuse a zero date.
    EXPECT_EQ(r.Literal(QVariant(QDate())), QStringLiteral("'0000-00-00 00:00:00'"));
}

// gtest builds a new fixture object for each test, so each one starts with a freshly loaded shop
// and may delete from it freely.
class SqlOnFixture : public ::testing::Test {
protected:
    void SetUp() override { db.loadOpenCart(OpenCart::V3038); }
    ScratchDatabase db{QStringLiteral("sqlb")};
};

TEST_F(SqlOnFixture, SelectAndRecordCountRun)
{
    TSelectSQLBuilder b(QStringLiteral("product"), QStringLiteral("oc_"), QStringLiteral("p"));
    b.AddSelectField(QString(), QStringLiteral("product_id"))
        .AddSelectField(
            QStringLiteral("pd"), QStringLiteral("name"), QStringLiteral("product_name"));
    // Taken by reference, so the conditions go into b's own join; a copy would leave b without it.
    auto& j = b.JoinBuilder();
    j.NewLeftJoin(QStringLiteral("product_description"), QStringLiteral("pd"))
        .AddEqualityCondition(QStringLiteral("product_id"), QStringLiteral("product_id"))
        .AddAnd()
        .AddJoinTableCondition(QStringLiteral("language_id"), QVariant(1));
    j.CommitJoin();
    // Pasted in without escaping, this name would close the quotes and add OR '1'='1', which is
    // true for each row, and the query would return products.
    b.AddWhereCondition(
         QStringLiteral("p"), QStringLiteral("status"), 1, TRelationalOperator::roEqualTo)
        .AddWhereCondition(
            QStringLiteral("pd"), QStringLiteral("name"), QVariant(QStringLiteral("x' OR '1'='1")))
        .AddOrderCondition(QStringLiteral("p"), QStringLiteral("product_id"), true);
    b.SetLimit(5, 3);
    // The injected text is data: it names no product.
    EXPECT_TRUE(db.connection().rows(b.ToString()).isEmpty());
    // The count query has to carry the same join and conditions as the select, or it would count
    // products here.
    EXPECT_EQ(db.scalar(b.ToRecordCountString()).toInt(), 0);

    TSelectSQLBuilder all(QStringLiteral("product"), QStringLiteral("oc_"), QStringLiteral("p"));
    all.AddSelectField(QString(), QStringLiteral("product_id"))
        .AddOrderCondition(QStringLiteral("p"), QStringLiteral("product_id"), false);
    // The offset comes first, then the number of rows: (2, 3) must match LIMIT 3 OFFSET 2 below.
    all.SetLimit(2, 3);
    const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    // With more than 5 products the page of rows 3 to 5 is full, and the total cannot be mistaken
    // for the page size of 3. The record count must ignore the limit.
    ASSERT_GT(total, 5);
    EXPECT_EQ(db.scalar(all.ToRecordCountString()).toInt(), total);
    const auto page = db.connection().rows(all.ToString());
    const auto expected = db.connection().rows(
        QStringLiteral("SELECT product_id FROM oc_product ORDER BY product_id LIMIT 3 OFFSET 2"));
    EXPECT_EQ(page, expected);
}

TEST_F(SqlOnFixture, DeleteWithNestedJoinsRemovesTheRecordAndItsRows)
{
    const QString optionCount =
        QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value WHERE product_id = %1");
    // Picks a product that has option values, so that the nested level of the joins has rows to
    // remove. With a product without them the zero counts at the end would prove nothing.
    const QVariant productId = db.scalar(QStringLiteral(
        "SELECT po.product_id FROM oc_product_option po JOIN oc_product_option_value pov "
        "ON pov.product_option_id = po.product_option_id LIMIT 1"));
    ASSERT_TRUE(productId.isValid());
    const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    ASSERT_GT(db.scalar(optionCount.arg(productId.toInt())).toInt(), 0);

    TDeleteSQLTableBuilder root(QStringLiteral("product"), QStringLiteral("product_id"));
    addProductDeleteJoins(root);
    // The condition uses the alias p for the product table, so the builder has to give its root
    // table that same alias.
    root.SetWhereCondition(QStringLiteral("p.product_id = %1").arg(productId.toInt()));
    db.exec(root.ToString());

    // Exactly one product fewer shows that the condition held the delete to the chosen record.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), before - 1);
    // Covers rows hanging directly on the product as well as the option values below its options.
    for (const char* table :
        {"oc_product_option", "oc_product_option_value", "oc_product_description"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE product_id = %2")
                                .arg(QLatin1String(table))
                                .arg(productId.toInt()))
                      .toInt(),
            0)
            << table;
}

}  // namespace

}  // namespace tb
