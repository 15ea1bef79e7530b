// The sample shop as the program restores it: every row as the shop's own
// admin would leave it. Each check is a query that counts the rows that
// break one rule; a sample shop a new user opens must break none.
#include "automation/SampleDatabaseRestorer.h"

#include "db/LocalCopySupport.h"
#include "support/TestServer.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb {

namespace {

// The shop is restored once for the whole suite and kept in static members, since GoogleTest
// builds a new fixture object for each test. The tests only read from the database, so they can
// run in whatever order. A test that changed rows here would alter what the others see.
class SampleShopConsistency : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The outcome is stored instead of asserted
    // here, and SetUp turns it into a failure with the restorer's message.
    static void SetUpTestSuite()
    {
        RegisterSampleDatabaseRestorer();
        // Owned by the suite and freed in TearDownTestSuite. It has to exist before the restore,
        // which takes the database name from it, and has to outlive the last test, because the
        // queries run through it.
        fDb = new tb::test::ScratchDatabase(QStringLiteral("samplecheck"));
        // Used for the restore alone and gone when this function returns; the tests query through
        // fDb.
        TMySqlConnection c;
        QString error;
        fRestored = RestoreSampleData(c, tb::test::localCopyOptions(fDb->name()), error);
        // Copied to the static member because the local string is gone by the time SetUp prints
        // the message.
        fError = error;
    }
    // Runs once after the last test. The pointer is reset so that no stale address stays behind; a
    // repeated run in the same process gets a new object from SetUpTestSuite.
    static void TearDownTestSuite()
    {
        delete fDb;
        fDb = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body. If the restore fails, each
    // test reports that one cause instead of a long list of wrong counts from a half-filled or
    // empty database.
    void SetUp() override { ASSERT_TRUE(fRestored) << fError.toStdString(); }

    // Expects a query that yields a single number in a single row, as COUNT(*) or MAX(...) + 1
    // does. The query runs on the scratch database, so table names need no database in front.
    static int count(const QString& sql) { return fDb->scalar(sql).toInt(); }

    static tb::test::ScratchDatabase* fDb;
    // Starts as false, so a set-up that never reaches the end of the restore still fails in SetUp.
    static bool fRestored;
    static QString fError;
};

tb::test::ScratchDatabase* SampleShopConsistency::fDb = nullptr;
bool SampleShopConsistency::fRestored = false;
QString SampleShopConsistency::fError;

// Every ancestor-or-self of a category with the ancestor's depth, from the
// parents alone: what category_path must hold.
const char* const kExpectedPaths = R"(
WITH RECURSIVE depth (category_id, level) AS (
  SELECT category_id, 0 FROM oc_category WHERE parent_id = 0
  UNION ALL SELECT c.category_id, d.level + 1 FROM oc_category c JOIN depth d ON c.parent_id = d.category_id),
ancestor (category_id, path_id) AS (
  SELECT category_id, category_id FROM oc_category
  UNION ALL SELECT a.category_id, c.parent_id FROM ancestor a
    JOIN oc_category c ON c.category_id = a.path_id WHERE c.parent_id <> 0),
expected AS (SELECT a.category_id, a.path_id, d.level FROM ancestor a JOIN depth d ON d.category_id = a.path_id)
)";

// One check: a query and the sentence that names it. The query must give exactly 0 when the rule
// holds, and it may read from the table expression named expected, which the test loop puts in
// front when the text mentions it.
struct TRule {
    // Printed when the check fails, so it is worded as what should be true of the shop, not as
    // what went wrong.
    const char* rule;
    const char* sql;  // counts the rows that break it
};

// The default store has id 0 and no row in oc_store, hence the added 0 and the 1 + COUNT(*) in the
// store checks. The keyword rule subtracts what is there from what is needed: 10 entries, 2
// languages and 1 extra store need 10 * 2 * 2 = 40 keywords, so 38 found gives 2. A comparison
// with NULL counts no row: the sub-total of an order without lines passes its own rule, and the
// rule that asks for lines catches it. The history rule adds NOT EXISTS for the same reason.
const TRule kRules[] = {
    {"every product has a description in every language",
        "SELECT COUNT(*) FROM oc_product p CROSS JOIN oc_language l LEFT JOIN "
        "oc_product_description d "
        "ON d.product_id = p.product_id AND d.language_id = l.language_id WHERE d.product_id IS "
        "NULL"},
    {"every product is in a store",
        "SELECT COUNT(*) FROM oc_product p WHERE NOT EXISTS "
        "(SELECT 1 FROM oc_product_to_store s WHERE s.product_id = p.product_id)"},
    {"every product is in a category",
        "SELECT COUNT(*) FROM oc_product p WHERE NOT EXISTS "
        "(SELECT 1 FROM oc_product_to_category c JOIN oc_category k ON k.category_id = "
        "c.category_id "
        "WHERE c.product_id = p.product_id)"},
    {"every product has a layout row for every store",
        "SELECT COUNT(*) FROM oc_product p CROSS JOIN (SELECT 0 AS store_id UNION SELECT store_id "
        "FROM oc_store) s LEFT JOIN oc_product_to_layout l ON l.product_id = p.product_id AND "
        "l.store_id = s.store_id WHERE l.product_id IS NULL"},
    {"store assignments name existing stores",
        "SELECT (SELECT COUNT(*) FROM oc_product_to_store WHERE store_id <> 0 AND store_id NOT IN "
        "(SELECT store_id FROM oc_store)) + (SELECT COUNT(*) FROM oc_category_to_store WHERE "
        "store_id <> 0 AND store_id NOT IN (SELECT store_id FROM oc_store))"},
    {"every category has a description in every language and a store",
        "SELECT COUNT(*) FROM oc_category c CROSS JOIN oc_language l WHERE NOT EXISTS (SELECT 1 "
        "FROM "
        "oc_category_description d WHERE d.category_id = c.category_id AND d.language_id = "
        "l.language_id) OR NOT EXISTS (SELECT 1 FROM oc_category_to_store s WHERE s.category_id = "
        "c.category_id)"},
    {"every category's parent exists",
        "SELECT COUNT(*) FROM oc_category c WHERE c.parent_id <> 0 AND c.parent_id NOT IN "
        "(SELECT category_id FROM oc_category)"},
    {"category_path holds no row the parents do not give",
        "SELECT COUNT(*) FROM oc_category_path p WHERE (p.category_id, p.path_id, p.level) NOT IN "
        "(SELECT category_id, path_id, level FROM expected)"},
    {"category_path holds every row the parents give",
        "SELECT COUNT(*) FROM expected e WHERE (e.category_id, e.path_id, e.level) NOT IN "
        "(SELECT category_id, path_id, level FROM oc_category_path)"},
    {"a product's option values belong to its options",
        "SELECT COUNT(*) FROM oc_product_option_value v JOIN oc_product_option o ON "
        "o.product_option_id = v.product_option_id JOIN oc_option_value ov ON ov.option_value_id = "
        "v.option_value_id WHERE o.option_id <> v.option_id OR o.product_id <> v.product_id OR "
        "ov.option_id <> v.option_id"},
    {"every product option value has its product option and option value",
        "SELECT COUNT(*) FROM oc_product_option_value v WHERE v.product_option_id NOT IN (SELECT "
        "product_option_id FROM oc_product_option) OR v.option_value_id NOT IN (SELECT "
        "option_value_id FROM oc_option_value)"},
    {"option value descriptions name the value's own option",
        "SELECT COUNT(*) FROM oc_option_value_description d JOIN oc_option_value v ON "
        "v.option_value_id = d.option_value_id WHERE d.option_id <> v.option_id"},
    {"options to choose from have values, typed-in options none",
        "SELECT COUNT(*) FROM oc_product_option o JOIN oc_option t ON t.option_id = o.option_id "
        "WHERE "
        "(t.type IN ('select', 'radio', 'checkbox', 'image')) <> EXISTS (SELECT 1 FROM "
        "oc_product_option_value v WHERE v.product_option_id = o.product_option_id)"},
    {"an order's options belong to the product of their line",
        "SELECT COUNT(*) FROM oc_order_option oo JOIN oc_order_product op ON op.order_product_id = "
        "oo.order_product_id LEFT JOIN oc_product_option po ON po.product_option_id = "
        "oo.product_option_id LEFT JOIN oc_product_option_value pov ON pov.product_option_value_id "
        "= "
        "oo.product_option_value_id WHERE oo.order_id <> op.order_id OR po.product_id IS NULL OR "
        "po.product_id <> op.product_id OR (oo.product_option_value_id <> 0 AND "
        "(pov.product_option_id IS NULL OR pov.product_option_id <> po.product_option_id))"},
    {"every order line's total is its price times its quantity",
        "SELECT COUNT(*) FROM oc_order_product WHERE total <> price * quantity"},
    {"every order has a sub-total, a total and lines",
        "SELECT COUNT(*) FROM oc_order o WHERE (SELECT COUNT(*) FROM oc_order_total t WHERE "
        "t.order_id = o.order_id AND t.code = 'sub_total') <> 1 OR (SELECT COUNT(*) FROM "
        "oc_order_total t WHERE t.order_id = o.order_id AND t.code = 'total') <> 1 OR NOT EXISTS "
        "(SELECT 1 FROM oc_order_product p WHERE p.order_id = o.order_id)"},
    {"every sub-total is the sum of its order's lines",
        "SELECT COUNT(*) FROM oc_order_total t WHERE t.code = 'sub_total' AND t.value <> (SELECT "
        "SUM(p.total) FROM oc_order_product p WHERE p.order_id = t.order_id)"},
    {"every VAT line is the sum of its order's line taxes",
        "SELECT COUNT(*) FROM oc_order_total t WHERE t.code = 'tax' AND t.value <> (SELECT "
        "SUM(p.tax * p.quantity) FROM oc_order_product p WHERE p.order_id = t.order_id)"},
    {"every total is the sum of its order's other total lines",
        "SELECT COUNT(*) FROM oc_order_total t WHERE t.code = 'total' AND t.value <> (SELECT "
        "SUM(o.value) FROM oc_order_total o WHERE o.order_id = t.order_id AND o.code <> 'total')"},
    {"every order's total is its total line",
        "SELECT COUNT(*) FROM oc_order o JOIN oc_order_total t ON t.order_id = o.order_id AND "
        "t.code = 'total' WHERE o.total <> t.value"},
    {"every order's status is its latest history entry's",
        "SELECT COUNT(*) FROM oc_order o WHERE o.order_status_id <> (SELECT h.order_status_id FROM "
        "oc_order_history h WHERE h.order_id = o.order_id ORDER BY h.date_added DESC, "
        "h.order_history_id DESC LIMIT 1) OR NOT EXISTS (SELECT 1 FROM oc_order_history h WHERE "
        "h.order_id = o.order_id)"},
    {"order statuses and customers exist",
        "SELECT COUNT(*) FROM oc_order o WHERE o.order_status_id NOT IN (SELECT order_status_id "
        "FROM "
        "oc_order_status) OR (o.customer_id <> 0 AND o.customer_id NOT IN (SELECT customer_id FROM "
        "oc_customer))"},
    {"every customer's address is one of theirs",
        "SELECT COUNT(*) FROM oc_customer c LEFT JOIN oc_address a ON a.address_id = c.address_id "
        "WHERE a.customer_id IS NULL OR a.customer_id <> c.customer_id"},
    {"a URL keyword leads to one page per store",
        "SELECT COUNT(*) FROM (SELECT store_id, keyword FROM oc_seo_url GROUP BY store_id, keyword "
        "HAVING COUNT(DISTINCT query) > 1) k"},
    {"every product, category, manufacturer and page has a keyword per store and language",
        "SELECT (SELECT COUNT(*) * (SELECT COUNT(*) FROM oc_language) * (1 + (SELECT COUNT(*) FROM "
        "oc_store)) FROM (SELECT product_id FROM oc_product UNION ALL SELECT category_id FROM "
        "oc_category UNION ALL SELECT manufacturer_id FROM oc_manufacturer UNION ALL SELECT "
        "information_id FROM oc_information) e) - (SELECT COUNT(DISTINCT store_id, language_id, "
        "query) "
        "FROM oc_seo_url)"},
    {"every information page has a text per language, a store and a layout per store",
        "SELECT COUNT(*) FROM oc_information i CROSS JOIN oc_language l WHERE NOT EXISTS (SELECT 1 "
        "FROM oc_information_description d WHERE d.information_id = i.information_id AND "
        "d.language_id = l.language_id) OR NOT EXISTS (SELECT 1 FROM oc_information_to_store s "
        "WHERE "
        "s.information_id = i.information_id) OR (SELECT COUNT(*) FROM oc_information_to_layout t "
        "WHERE t.information_id = i.information_id) <> 1 + (SELECT COUNT(*) FROM oc_store)"},
    {"specials, discounts and rewards name existing customer groups",
        "SELECT (SELECT COUNT(*) FROM oc_product_special WHERE customer_group_id NOT IN (SELECT "
        "customer_group_id FROM oc_customer_group)) + (SELECT COUNT(*) FROM oc_product_discount "
        "WHERE "
        "customer_group_id NOT IN (SELECT customer_group_id FROM oc_customer_group)) + (SELECT "
        "COUNT(*) FROM oc_product_reward WHERE customer_group_id NOT IN (SELECT customer_group_id "
        "FROM "
        "oc_customer_group))"},
    {"relations go both ways",
        "SELECT COUNT(*) FROM oc_product_related r WHERE NOT EXISTS (SELECT 1 FROM "
        "oc_product_related "
        "b WHERE b.product_id = r.related_id AND b.related_id = r.product_id)"},
    {"texts kept per language exist in every language",
        "SELECT (SELECT COUNT(*) FROM oc_option o CROSS JOIN oc_language l WHERE NOT EXISTS "
        "(SELECT 1 "
        "FROM oc_option_description d WHERE d.option_id = o.option_id AND d.language_id = "
        "l.language_id)) + (SELECT COUNT(*) FROM oc_attribute a CROSS JOIN oc_language l WHERE NOT "
        "EXISTS (SELECT 1 FROM oc_attribute_description d WHERE d.attribute_id = a.attribute_id "
        "AND "
        "d.language_id = l.language_id)) + (SELECT COUNT(*) FROM oc_filter f CROSS JOIN "
        "oc_language l "
        "WHERE NOT EXISTS (SELECT 1 FROM oc_filter_description d WHERE d.filter_id = f.filter_id "
        "AND "
        "d.language_id = l.language_id)) + (SELECT COUNT(*) FROM (SELECT DISTINCT order_status_id "
        "FROM oc_order_status) s CROSS JOIN oc_language l WHERE NOT EXISTS (SELECT 1 FROM "
        "oc_order_status d WHERE d.order_status_id = s.order_status_id AND d.language_id = "
        "l.language_id))"},
};

}  // namespace

// Uses EXPECT, so one run goes through the whole table and lists each broken rule, not just the
// first. The rules do not depend on one another, and a new one needs only a new entry in kRules.
TEST_F(SampleShopConsistency, BreaksNoRuleOfTheShopsAdmin)
{
    for (const TRule& r : kRules) {
        QString sql = QString::fromLatin1(r.sql);
        // The WITH clause has to open the statement it serves, so it is joined to the front of the
        // rules that read from expected. For category 2 at the top and category 5 below it,
        // expected holds (2, 2, 0), (5, 2, 0) and (5, 5, 1): category, ancestor, depth of the
        // ancestor. The match is on plain text, so a rule that used this word for something else
        // would get the clause too.
        if (sql.contains(QLatin1String("expected")))
            sql = QString::fromLatin1(kExpectedPaths) + sql;
        // On failure the message shows the number next to the rule, which tells one stray row from
        // a table that is wrong throughout.
        EXPECT_EQ(count(sql), 0) << r.rule;
    }
}

// Complements the rule check: empty tables hold no rows that could break a rule, so an empty shop
// could pass many of those queries. These minimums demand that there is data to look at.
TEST_F(SampleShopConsistency, FillsEveryWindowANewUserOpens)
{
    struct TSize {
        const char* what;
        const char* sql;
        // Inclusive lower bound, so the sample may grow without a change here, while shrinking
        // below it fails.
        int atLeast;
    };
    // Levels count from 0, so MAX(level) + 1 is the number of levels: the minimum of 3 needs a
    // category path row at level 2. The entries with COUNT(DISTINCT ...) measure variety, not
    // volume; twenty specials for one customer group would still count as 1.
    const TSize sizes[] = {
        {"products", "SELECT COUNT(*) FROM oc_product", 100},
        {"categories", "SELECT COUNT(*) FROM oc_category", 25},
        {"category levels", "SELECT MAX(level) + 1 FROM oc_category_path", 3},
        {"manufacturers", "SELECT COUNT(*) FROM oc_manufacturer", 8},
        {"attribute groups", "SELECT COUNT(*) FROM oc_attribute_group", 2},
        {"option kinds", "SELECT COUNT(DISTINCT type) FROM oc_option", 10},
        {"filter groups", "SELECT COUNT(*) FROM oc_filter_group", 2},
        {"customer groups with specials",
            "SELECT COUNT(DISTINCT customer_group_id) FROM oc_product_special", 2},
        {"customer groups with discounts",
            "SELECT COUNT(DISTINCT customer_group_id) FROM oc_product_discount", 2},
        {"rewards", "SELECT COUNT(*) FROM oc_product_reward", 20},
        {"relations", "SELECT COUNT(*) FROM oc_product_related", 20},
        {"information pages", "SELECT COUNT(*) FROM oc_information", 4},
        {"stores besides the default", "SELECT COUNT(*) FROM oc_store", 1},
        {"languages", "SELECT COUNT(*) FROM oc_language", 2},
        {"customers", "SELECT COUNT(*) FROM oc_customer", 30},
        {"orders", "SELECT COUNT(*) FROM oc_order", 60},
        {"reviews", "SELECT COUNT(*) FROM oc_review", 20},
    };
    for (const TSize& s : sizes)
        EXPECT_GE(count(QString::fromLatin1(s.sql)), s.atLeast) << s.what;
    // Every kind the shop knows is offered by some product.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT t.type) FROM oc_product_option o JOIN "
                                   "oc_option t ON t.option_id = o.option_id")),
        10);
}

// Joins two things that are kept apart: the names in the restored rows and the files built into
// the program as Qt resources. Renaming or dropping a picture on one side alone fails here.
TEST_F(SampleShopConsistency, EveryPictureItNamesTheProgramCarries)
{
    // UNION without ALL removes duplicates, so a picture shared by several rows is checked once.
    // The extra product pictures have no filter for empty names, so an empty one there would be
    // checked like the rest.
    const QList<QStringList> r = fDb->connection().rows(QStringLiteral(
        "SELECT image FROM oc_product WHERE image <> '' UNION SELECT image FROM oc_product_image "
        "UNION SELECT image FROM oc_category WHERE image <> '' UNION SELECT image FROM "
        "oc_manufacturer WHERE image <> '' UNION SELECT image FROM oc_option_value WHERE image <> "
        "''"));
    // Without this a query that returned nothing would let the loop below pass without opening a
    // single file. The bound is strict: at least 101 different names are needed.
    ASSERT_GT(r.size(), 100);
    for (const QStringList& row : r) {
        // The rows hold names relative to the image folder, such as catalog/..., and the resources
        // keep the same layout under this prefix.
        const QString path = QStringLiteral(":/SampleDatabaseFiles/") + row.at(0);
        QFile f(path);
        // Fatal, because the checks below need an open file; the first picture that is missing
        // ends the test and is named in the message.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray head = f.read(8);
        // A PNG file begins with byte 0x89 and the letters PNG. Looking at the content catches a
        // file of another format that merely has the expected name, and an empty file fails as
        // well.
        EXPECT_TRUE(head.startsWith("\x89PNG")) << path.toStdString();
        // Keeps each picture small, as the program carries them all: 16383 bytes pass, 16384 do
        // not.
        EXPECT_LT(f.size(), 16 * 1024) << path.toStdString();
    }
}

}  // namespace tb
