// Golden texts of the INSERT, multi-row INSERT and UPDATE builders, and the
// same statements run on a scratch OpenCart database.
#include "DbTestSupport.h"

#include "db/EditSQLBuilder.h"
#include "db/SqlText.h"
#include "support/TestServer.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace tb {

namespace {

// Checks the edit builders first by their exact text, then by what their statements do on a
// server. A table of named cases feeds one parameterized test, and plain tests cover date
// literals, Clear and refused conditions. The fixture tests load a shop into a scratch database,
// run the built text and read the rows back. The builders all share this renderer, which turns
// values into SQL literals.
const ISqlLiteralRenderer& renderer()
{
    return TStandardLiteralRenderer::Instance();
}

// One golden case. The builder calls sit in a function, so they run inside the test and not while
// the static table is set up. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct EditCase {
    const char* name;
    std::function<QString()> build;
    const char* text;
};

// GoogleTest finds this through the argument's namespace and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditGolden : public ::testing::TestWithParam<EditCase> { };

TEST_P(EditGolden, WritesTheStatement)
{
    EXPECT_EQ(GetParam().build(), QString::fromUtf8(GetParam().text));
}

TIntList ids(std::initializer_list<qint32> v)
{
    TIntList l;
    l.Add(v);
    return l;
}

const EditCase kEditCases[] = {
    {"insert_values_and_params",
        [] {
            TInsertSQLBuilder b(QStringLiteral("product"), QStringLiteral("oc_"), renderer());
            b.AddFieldAsValue(QStringLiteral("model"), QStringLiteral("O'Neil \"x\""));
            // The third argument, when given, is the column name and wins over the first: the text
            // has quantity, not q.
            b.AddFieldAsValue(QStringLiteral("q"), 5, QStringLiteral("quantity"));
            b.AddFieldAsValue(QStringLiteral("price"), 12.5);
            // The last argument true writes NULL in place of the value, while the column stays in
            // the list.
            b.AddFieldAsValue(QStringLiteral("sku"), QStringLiteral("ignored"), QString(), true);
            // The second argument is the column here. It comes already in backticks and is not
            // quoted a second time.
            b.AddFieldAsParam(QStringLiteral("ean"), QStringLiteral("`ean`"));
            return b.ToString();
        },
        "INSERT INTO `oc_product` (`model`,`quantity`,`price`,`sku`,`ean`) VALUES "
        "('O\\'Neil \\\"x\\\"',5,12.5,NULL,:`ean`);"},
    {"insert_on_duplicate_key_update",
        [] {
            TInsertSQLBuilder b(QStringLiteral("setting"), QString(), renderer());
            b.SetAddOnDuplicateKeySection(true);
            b.SetInsertIgnore(true);  // the single-row form has no IGNORE
            // The comma belongs to the value and must not split the column list, which is written
            // again in the UPDATE part.
            b.AddFieldAsValue(QStringLiteral("key"), QStringLiteral("a,b"));
            b.AddFieldAsValue(QStringLiteral("va`lue"), QDate(2024, 5, 6));
            return b.ToString();
        },
        "INSERT INTO `setting` (`key`,`va``lue`) VALUES ('a,b','2024-05-06') ON DUPLICATE KEY "
        "UPDATE `key`=VALUES(`key`),`va``lue`=VALUES(`va``lue`);"},
    {"mass_insert_rows_share_columns",
        [] {
            TMassInsertSQLBuilder b(
                QStringLiteral("product_to_store"), QStringLiteral("oc_"), renderer());
            // Fields collect into a current row until CommitRow closes it. The column list is
            // written once, so the rows add the same columns in the same order.
            for (int id : {7, 8}) {
                b.AddFieldAsValue(QStringLiteral("product_id"), id);
                b.AddFieldAsValue(QStringLiteral("store_id"), 0);
                b.CommitRow();
            }
            b.AddFieldAsParam(QStringLiteral("product_id"));
            // An invalid QVariant becomes NULL, and a parameter may stand in a row beside plain
            // values.
            b.AddFieldAsValue(QStringLiteral("store_id"), QVariant());
            b.CommitRow();
            return QString::number(b.RowCount()) + u' ' + b.ToString();
        },
        "3 INSERT INTO `oc_product_to_store` (`product_id`,`store_id`) VALUES "
        "(7,0),(8,0),(:`product_id`,NULL);"},
    {"mass_insert_ignore_and_duplicate_key",
        [] {
            TMassInsertSQLBuilder b(QStringLiteral("t"), QString(), renderer());
            b.SetInsertIgnore(true);
            b.SetAddOnDuplicateKeySection(true);
            b.AddFieldAsValue(QStringLiteral("a"), true);
            b.CommitRow();
            return b.ToString();
        },
        "INSERT IGNORE INTO `t` (`a`) VALUES (1) ON DUPLICATE KEY UPDATE `a`=VALUES(`a`);"},
    {"mass_insert_without_rows_is_empty",
        [] {
            TMassInsertSQLBuilder b(QStringLiteral("t"), QString(), renderer());
            // Without CommitRow the field belongs to no row yet, so the text is empty rather than
            // an INSERT with no values.
            b.AddFieldAsValue(QStringLiteral("a"), 1);
            return b.ToString();
        },
        ""},
    {"update_one_condition",
        [] {
            TUpdateSQLBuilder b(QStringLiteral("product"), QStringLiteral("oc_"), renderer());
            b.AddFieldAsValue(QStringLiteral("model"), QStringLiteral("x\\y"));
            // The first name is the parameter and the second the column, giving quantity=:q with
            // both names in backticks.
            b.AddFieldAsParam(QStringLiteral("q"), QStringLiteral("quantity"));
            b.AddWhereValue(QStringLiteral("product_id"), QVariant(42));
            return b.ToString();
        },
        "UPDATE `oc_product` SET `model`='x\\\\y',`quantity`=:`q` WHERE (`product_id` = 42);"},
    {"update_ignore_many_conditions",
        [] {
            TUpdateSQLBuilder b(QStringLiteral("product"), QString(), renderer());
            b.SetAddIgnoreKeyword(true);
            b.AddFieldAsValue(QStringLiteral("status"), 0);
            // Several conditions are put in parentheses one by one, joined with AND and wrapped in
            // an outer pair. The ids 30 and 28 come out as IN(28,30).
            b.AddWhereValue(QStringLiteral("product_id"), ids({30, 28}));
            // A null value must become IS NULL, since = NULL is not true for any row in SQL.
            b.AddWhereValue(QStringLiteral("sku"), QVariant());
            b.AddWhereValue(QStringLiteral("model"), QVariant(QStringLiteral("a'b")));
            b.AddWhereValue(QStringLiteral("quantity > 0"));
            // An empty condition text adds nothing, not even an empty pair of parentheses.
            b.AddWhereValue(QString());
            return b.ToString();
        },
        "UPDATE IGNORE `product` SET `status`=0 WHERE ( (`product_id` IN(28,30)) AND (`sku` IS "
        "NULL) AND (`model` = 'a\\'b') AND (quantity > 0) );"},
    {"update_empty_id_list_matches_nothing",
        [] {
            TUpdateSQLBuilder b(QStringLiteral("product"), QString(), renderer());
            b.AddFieldAsValue(QStringLiteral("status"), 0);
            // IN(Null) keeps the statement valid, and no row satisfies it, so an empty id list
            // changes nothing instead of dropping the condition.
            b.AddWhereValue(QStringLiteral("product_id"), ids({}));
            return b.ToString();
        },
        "UPDATE `product` SET `status`=0 WHERE (`product_id` IN(Null));"},
    {"update_without_condition_has_empty_where",
        [] {
            TUpdateSQLBuilder b(QStringLiteral("product"), QString(), renderer());
            b.AddFieldAsValue(QStringLiteral("status"), 0);
            return b.ToString();
        },
        "UPDATE `product` SET `status`=0 WHERE ();"},
};

INSTANTIATE_TEST_SUITE_P(Builder, EditGolden, ::testing::ValuesIn(kEditCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditSQLBuilder, DateTimeLiteralsKeepEveryDigit)
{
    // Milliseconds appear when they are not zero, padded to three digits: 5 ms gives .005. The
    // year 987 is padded to four digits, and an invalid date and time gives the zero date.
    const std::pair<QDateTime, QString> cases[] = {
        {QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)), QStringLiteral("'2025-03-04 05:06:07'")},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 5)),
            QStringLiteral("'2025-12-31 23:59:59.005'")},
        {QDateTime(QDate(987, 1, 2), QTime(0, 0)), QStringLiteral("'0987-01-02 00:00:00'")},
        {QDateTime(), QStringLiteral("'0000-00-00 00:00:00'")},
    };
    for (const auto& [value, literal] : cases)
        EXPECT_EQ(renderer().Literal(value), literal) << literal.toStdString();
}

TEST(EditSQLBuilder, CanGetSQLAndClear)
{
    TInsertSQLBuilder insert(QString(), QString(), renderer());
    insert.AddFieldAsValue(QStringLiteral("a"), 1);
    EXPECT_FALSE(insert.CanGetSQL());  // no table

    TUpdateSQLBuilder update(QStringLiteral("t"), QString(), renderer());
    // A table alone is not enough; the answer turns true after a field has been added.
    EXPECT_FALSE(update.CanGetSQL());
    update.AddFieldAsValue(QStringLiteral("a"), 1);
    update.AddWhereValue(QStringLiteral("id"), QVariant(1));
    update.Clear();
    EXPECT_TRUE(update.CanGetSQL());  // Clear keeps it
    update.AddFieldAsValue(QStringLiteral("b"), 2);
    // Neither the field a nor the id condition survived Clear, but the table name did.
    EXPECT_EQ(update.ToString(), QStringLiteral("UPDATE `t` SET `b`=2 WHERE ();"));

    TMassInsertSQLBuilder mass(QStringLiteral("t"), QString(), renderer());
    mass.AddFieldAsValue(QStringLiteral("a"), 1);
    mass.CommitRow();
    EXPECT_TRUE(mass.CanGetSQL());
    mass.Clear();
    // Unlike the UPDATE builder above, this one answers false after Clear, because its committed
    // rows are gone.
    EXPECT_FALSE(mass.CanGetSQL());
    EXPECT_EQ(mass.RowCount(), 0);
    EXPECT_EQ(mass.ToString(), QString());
}

TEST(EditSQLBuilder, UnsafeWhereTextIsRefused)
{
    TUpdateSQLBuilder b(QStringLiteral("t"), QString(), renderer());
    // Conditions are wrapped in parentheses, so an unbalanced one would close that pair early and
    // change the grouping. It is refused when added, before any text is built.
    EXPECT_THROW(b.AddWhereValue(QStringLiteral("1) OR (1")), ESqlBuilderError);
    EXPECT_THROW(b.AddWhereValue(QStringLiteral("1=1; DROP TABLE t")), ESqlBuilderError);
}

// Every generated edit statement runs; a SELECT shows what it changed.
class EditOnFixture : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so rows changed by one test do not
    // reach the next.
    void SetUp() override { db.loadOpenCart(tb::test::OpenCart::V3038); }
    QString text(const QString& sql) { return db.scalar(sql).toString(); }
    tb::test::ScratchDatabase db{QStringLiteral("sqle")};
};

TEST_F(EditOnFixture, InsertThenUpdateOnDuplicateKey)
{
    // Quotes, a backslash, non-ASCII letters, a newline, the 0x1A character and a comment mark
    // must all come back unchanged from the server.
    const QString tricky = QString::fromUtf16(u"Tea 'n' \"Biscuits\" \\ \u00e9\u65e5\n\x1a;--");
    TInsertSQLBuilder insert(QStringLiteral("manufacturer"), QStringLiteral("oc_"), renderer());
    insert.SetAddOnDuplicateKeySection(true);
    insert.AddFieldAsValue(QStringLiteral("manufacturer_id"), 900);
    insert.AddFieldAsValue(QStringLiteral("name"), tricky);
    insert.AddFieldAsValue(QStringLiteral("image"), QVariant(), QString(), true);
    insert.AddFieldAsValue(QStringLiteral("sort_order"), 3);
    db.exec(insert.ToString());
    EXPECT_EQ(text(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = 900")),
        tricky);
    // The server is asked about NULL directly, since toString() in text() would turn a null
    // QVariant into an empty string.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT image IS NULL FROM oc_manufacturer WHERE "
                                         "manufacturer_id = 900"))
                    .toBool());

    // The id 900 is taken now, so the server follows the UPDATE part and the row ends as
    // Renamed/4.
    TInsertSQLBuilder again(QStringLiteral("manufacturer"), QStringLiteral("oc_"), renderer());
    again.SetAddOnDuplicateKeySection(true);
    again.AddFieldAsValue(QStringLiteral("manufacturer_id"), 900);
    again.AddFieldAsValue(QStringLiteral("name"), QStringLiteral("Renamed"));
    again.AddFieldAsValue(QStringLiteral("sort_order"), 4);
    db.exec(again.ToString());
    EXPECT_EQ(text(QStringLiteral("SELECT CONCAT(name, '/', sort_order) FROM oc_manufacturer "
                                  "WHERE manufacturer_id = 900")),
        QStringLiteral("Renamed/4"));
}

TEST_F(EditOnFixture, MassInsertWritesEveryRow)
{
    TMassInsertSQLBuilder b(QStringLiteral("product_to_store"), QStringLiteral("oc_"), renderer());
    b.SetInsertIgnore(true);
    for (int id : {910, 911, 912}) {
        b.AddFieldAsValue(QStringLiteral("product_id"), id);
        // Store 5 keeps these rows apart from the loaded ones: the check below expects just the
        // three new ids there.
        b.AddFieldAsValue(QStringLiteral("store_id"), 5);
        b.CommitRow();
    }
    db.exec(b.ToString());
    db.exec(b.ToString());  // IGNORE: the same rows again change nothing
    EXPECT_EQ(text(QStringLiteral("SELECT GROUP_CONCAT(product_id ORDER BY product_id) FROM "
                                  "oc_product_to_store WHERE store_id = 5")),
        QStringLiteral("910,911,912"));
}

TEST_F(EditOnFixture, UpdateChangesOnlyTheChosenRows)
{
    const QString count = QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE status = 0");
    // Counted before the update, so the check does not depend on how many products the loaded shop
    // has disabled.
    const int before = db.scalar(count).toInt();
    const QVariant first = db.scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product"));
    const QVariant last = db.scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product"));

    TUpdateSQLBuilder b(QStringLiteral("product"), QStringLiteral("oc_"), renderer());
    b.AddFieldAsValue(QStringLiteral("status"), false);
    b.AddFieldAsValue(
        QStringLiteral("date_modified"), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    b.AddWhereValue(QStringLiteral("product_id"), ids({last.toInt(), first.toInt()}));
    // Both conditions must hold. The expected growth by 2 needs the first and last product to be
    // different rows that start with status 1.
    b.AddWhereValue(QStringLiteral("status"), QVariant(1));
    db.exec(b.ToString());
    EXPECT_EQ(db.scalar(count).toInt(), before + 2);
    EXPECT_EQ(text(QStringLiteral("SELECT date_modified FROM oc_product WHERE product_id = %1")
                       .arg(last.toInt())),
        QStringLiteral("2025-03-04 05:06:07"));
}

TEST_F(EditOnFixture, UpdateWithoutConditionIsRejectedAndChangesNothing)
{
    const QString count = QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE status = 0");
    const int before = db.scalar(count).toInt();
    TUpdateSQLBuilder b(QStringLiteral("product"), QStringLiteral("oc_"), renderer());
    b.AddFieldAsValue(QStringLiteral("status"), 0);
    // The empty WHERE () is a syntax error for the server. A forgotten condition therefore fails
    // as a whole instead of disabling every product.
    EXPECT_THROW(db.exec(b.ToString()), std::exception);
    EXPECT_EQ(db.scalar(count).toInt(), before);
}

}  // namespace

}  // namespace tb
