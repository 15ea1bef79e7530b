// The catalogue generator on both OpenCart releases: every product table gets
// rows that refer to existing rows, keywords and e-mails stay unique, order
// totals add up, a second run continues the ids, a seed repeats its rows,
// and bad input is refused before anything is written.
#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "SqlLink.h"
#include "support/TestServer.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::test;
using tb::bench::CatalogGenerator;
using tb::bench::CatalogOptions;
using tb::bench::CatalogStats;

namespace {

// Runs the catalogue generator against real scratch databases and checks the result with SQL. A
// Fixture loads one shop, widens it to two languages and two stores, and its generate() fills that
// same database over a connection of its own. Queries are written with {p} for the table prefix,
// which q() fills in; expectConsistent runs those of kChecks, where a result of 0 means the rule
// holds, and then the keyword checks, whose table depends on seoUrl. The remaining tests cover
// refused input, prefix detection, the scratch shop and the tb-catgen command.
struct Shop {
    OpenCart version;
    const char* prefix;
    bool seoUrl;  // 3.x keeps keywords per store and language in seo_url
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failure would show the bytes of the struct.
void PrintTo(const Shop& s, std::ostream* os)
{
    *os << (s.version == OpenCart::V2302 ? "2.3.0.2/" : "3.0.3.8/") << s.prefix;
}

// A loaded fixture with a second language and a second store, so that rows
// per language and per store show.
class Fixture {
public:
    // The steps build on each other: the tables are loaded first, then language 2 is added, then
    // each text of language 1 is copied to it. Without the copy the fixture's own products would
    // fail the check for a description in every language, since that check is not limited to
    // generated rows.
    explicit Fixture(const Shop& shop) : shop_(shop), db_(QStringLiteral("catgen"))
    {
        db_.loadOpenCart(shop.version, QString::fromLatin1(shop.prefix));
        db_.exec(q(
            "INSERT INTO `{p}language` (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
        // As the shop does when a language is added: the texts are copied.
        db_.exec(q("INSERT INTO `{p}product_description` SELECT product_id, 2, name, description, "
                   "tag, meta_title, meta_description, meta_keyword FROM `{p}product_description` "
                   "WHERE language_id = 1"));
        // Store 1 is the second one; the default store has id 0 and no row in this table, which is
        // why the checks treat 0 separately.
        db_.exec(q("INSERT INTO `{p}store` (store_id, name, url, `ssl`) "
                   "VALUES (1, 'Second', 'http://second.example/', '')"));
    }

    QString q(const char* sql) const
    {
        // Replaces every {p}, so with the prefix "shop_" the text `{p}order` becomes `shop_order`.
        return QString::fromLatin1(sql).replace(QLatin1String("{p}"), QLatin1String(shop_.prefix));
    }
    qint64 count(const char* sql) { return db_.scalar(q(sql)).toLongLong(); }
    qint64 rows(const QByteArray& table)
    {
        // The prefix opens the backtick quote, and it is closed only after the table name has been
        // appended.
        return db_.scalar(q("SELECT COUNT(*) FROM `{p}") + QString::fromLatin1(table) + u'`')
            .toLongLong();
    }

    // Opens a new link on each call, so a second run knows of the first only through what the
    // tables hold. Exceptions from the generator pass through to the caller; the test of refused
    // input relies on that.
    CatalogStats generate(CatalogOptions options)
    {
        tb::bench::ServerLogin login = tb::bench::ServerLogin::fromTestEnvironment();
        // Points the login at this fixture's scratch database, so the generator writes where
        // count() and rows() read.
        login.database = db_.name();
        tb::bench::SqlLink link(login);
        return CatalogGenerator(link, options).run();
    }

    ScratchDatabase& db() { return db_; }
    const QByteArray seoTable() const { return shop_.seoUrl ? "seo_url" : "url_alias"; }

private:
    Shop shop_;
    ScratchDatabase db_;
};

// The number of orders follows from customers times ratio: 50 customers at 2.0 give 100 orders.
// The prefix is left at its default, also for shops with "shop_" tables, so the generator has to
// find it by itself.
CatalogOptions small(qint64 products, qint64 customers, double ratio, quint64 seed)
{
    CatalogOptions o;
    o.products = products;
    o.customers = customers;
    o.ordersPerCustomer = ratio;
    o.seed = seed;
    return o;
}

// The tables a run must add rows to, under their names without prefix, which are also the keys of
// CatalogStats::rows. The order matters in one place: SameSeedGivesTheSameRows takes index 1 to be
// product_description.
QList<QByteArray> filledTables(const Fixture& f)
{
    return {"product", "product_description", "product_to_category", "product_to_store",
        "product_option", "product_option_value", "product_attribute", "product_special",
        "product_discount", "product_image", "product_reward", "product_related", f.seoTable(),
        "customer", "address", "order", "order_product", "order_total", "order_history"};
}

struct Check {
    // Printed when the check fails, so it names the offending rows, not the rule.
    const char* what;
    const char* sql;  // counts offending rows
};

// Holds on any state the generator leaves, including after several runs.
const Check kChecks[] = {
    {"descriptions of missing products",
        "SELECT COUNT(*) FROM `{p}product_description` d LEFT JOIN `{p}product` p "
        "ON p.product_id = d.product_id WHERE p.product_id IS NULL"},
    {"products without a description in some language",
        "SELECT COUNT(*) FROM `{p}product` p JOIN `{p}language` l LEFT JOIN "
        "`{p}product_description` d ON d.product_id = p.product_id AND d.language_id = "
        "l.language_id WHERE d.product_id IS NULL"},
    {"category links to missing categories or products",
        "SELECT COUNT(*) FROM `{p}product_to_category` pc LEFT JOIN `{p}category` c "
        "ON c.category_id = pc.category_id LEFT JOIN `{p}product` p ON p.product_id = "
        "pc.product_id WHERE c.category_id IS NULL OR p.product_id IS NULL"},
    {"products in no store or a missing store",
        "SELECT (SELECT COUNT(*) FROM `{p}product` p WHERE NOT EXISTS (SELECT 1 FROM "
        "`{p}product_to_store` s WHERE s.product_id = p.product_id AND s.store_id = 0)) + "
        "(SELECT COUNT(*) FROM `{p}product_to_store` s WHERE s.store_id <> 0 AND NOT EXISTS "
        "(SELECT 1 FROM `{p}store` t WHERE t.store_id = s.store_id))"},
    {"product options of missing products or options",
        "SELECT COUNT(*) FROM `{p}product_option` po LEFT JOIN `{p}product` p ON p.product_id = "
        "po.product_id LEFT JOIN `{p}option` o ON o.option_id = po.option_id "
        "WHERE p.product_id IS NULL OR o.option_id IS NULL"},
    {"option values outside their product option",
        "SELECT COUNT(*) FROM `{p}product_option_value` v LEFT JOIN `{p}product_option` po ON "
        "po.product_option_id = v.product_option_id WHERE po.product_option_id IS NULL OR "
        "po.product_id <> v.product_id OR po.option_id <> v.option_id"},
    {"option values of another option",
        "SELECT COUNT(*) FROM `{p}product_option_value` v LEFT JOIN `{p}option_value` ov ON "
        "ov.option_value_id = v.option_value_id WHERE ov.option_value_id IS NULL OR "
        "ov.option_id <> v.option_id"},
    {"attributes of missing products, attributes or languages",
        "SELECT COUNT(*) FROM `{p}product_attribute` pa LEFT JOIN `{p}product` p ON p.product_id "
        "= pa.product_id LEFT JOIN `{p}attribute` a ON a.attribute_id = pa.attribute_id LEFT "
        "JOIN `{p}language` l ON l.language_id = pa.language_id WHERE p.product_id IS NULL OR "
        "a.attribute_id IS NULL OR l.language_id IS NULL"},
    {"specials, discounts and rewards of missing products or customer groups",
        "SELECT COUNT(*) FROM (SELECT product_id, customer_group_id FROM `{p}product_special` "
        "UNION ALL SELECT product_id, customer_group_id FROM `{p}product_discount` UNION ALL "
        "SELECT product_id, customer_group_id FROM `{p}product_reward`) x LEFT JOIN "
        "`{p}product` p ON p.product_id = x.product_id LEFT JOIN `{p}customer_group` g ON "
        "g.customer_group_id = x.customer_group_id WHERE p.product_id IS NULL OR "
        "g.customer_group_id IS NULL"},
    {"specials that end before they start or cost more than the product",
        "SELECT COUNT(*) FROM `{p}product_special` s JOIN `{p}product` p ON p.product_id = "
        "s.product_id WHERE s.price >= p.price OR (s.date_end <> '0000-00-00' AND s.date_end < "
        "s.date_start)"},
    {"images and related products of missing products",
        "SELECT (SELECT COUNT(*) FROM `{p}product_image` i LEFT JOIN `{p}product` p ON "
        "p.product_id = i.product_id WHERE p.product_id IS NULL) + (SELECT COUNT(*) FROM "
        "`{p}product_related` r LEFT JOIN `{p}product` p ON p.product_id = r.related_id "
        "WHERE p.product_id IS NULL)"},
    {"addresses of missing customers",
        "SELECT COUNT(*) FROM `{p}address` a LEFT JOIN `{p}customer` c ON c.customer_id = "
        "a.customer_id WHERE c.customer_id IS NULL"},
    {"customers whose default address is not theirs",
        "SELECT COUNT(*) FROM `{p}customer` c LEFT JOIN `{p}address` a ON a.address_id = "
        "c.address_id AND a.customer_id = c.customer_id WHERE a.address_id IS NULL"},
    {"duplicate customer e-mails", "SELECT COUNT(*) - COUNT(DISTINCT email) FROM `{p}customer`"},
    {"orders of missing customers, statuses or currencies",
        "SELECT COUNT(*) FROM `{p}order` o LEFT JOIN `{p}customer` c ON c.customer_id = "
        "o.customer_id LEFT JOIN `{p}currency` cu ON cu.currency_id = o.currency_id AND cu.code "
        "= o.currency_code WHERE (o.customer_id <> 0 AND c.customer_id IS NULL) OR "
        "cu.currency_id IS NULL OR o.order_status_id NOT IN (SELECT order_status_id FROM "
        "`{p}order_status`)"},
    {"orders without products, or order lines of missing products",
        "SELECT (SELECT COUNT(*) FROM `{p}order` o WHERE NOT EXISTS (SELECT 1 FROM "
        "`{p}order_product` op WHERE op.order_id = o.order_id)) + (SELECT COUNT(*) FROM "
        "`{p}order_product` op LEFT JOIN `{p}product` p ON p.product_id = op.product_id LEFT "
        "JOIN `{p}order` o ON o.order_id = op.order_id WHERE p.product_id IS NULL OR o.order_id "
        "IS NULL OR op.total <> op.price * op.quantity)"},
    {"orders whose totals do not add up",
        "SELECT COUNT(*) FROM `{p}order` o JOIN (SELECT order_id, SUM(IF(code = 'sub_total', "
        "value, 0)) sub, SUM(IF(code = 'tax', value, 0)) tax, SUM(IF(code = 'total', value, 0)) "
        "total, SUM(IF(code <> 'total', value, 0)) parts, SUM(code = 'total') totals FROM "
        "`{p}order_total` GROUP BY order_id) t ON t.order_id = o.order_id JOIN (SELECT "
        "order_id, SUM(total) line_sum, SUM(tax * quantity) tax FROM `{p}order_product` GROUP BY "
        "order_id) l ON l.order_id = o.order_id WHERE t.totals <> 1 OR t.sub <> l.line_sum OR "
        "t.tax <> l.tax OR t.total <> t.parts OR o.total <> t.total"},
    {"orders without totals",
        "SELECT COUNT(*) FROM `{p}order` o WHERE NOT EXISTS (SELECT 1 FROM `{p}order_total` t "
        "WHERE t.order_id = o.order_id AND t.code = 'total')"},
    {"orders whose latest history is not their status",
        "SELECT COUNT(*) FROM `{p}order` o LEFT JOIN `{p}order_history` h ON h.order_id = "
        "o.order_id AND h.order_history_id = (SELECT MAX(order_history_id) FROM "
        "`{p}order_history` x WHERE x.order_id = o.order_id) WHERE h.order_status_id IS NULL OR "
        "h.order_status_id <> o.order_status_id OR h.date_added < o.date_added"},
};

// Keywords of the generated products (the fixture's own end at id 49).
void expectConsistent(Fixture& f, const Shop& shop)
{
    // Non-fatal, so one broken rule does not hide the others.
    for (const Check& c : kChecks)
        EXPECT_EQ(f.count(c.sql), 0) << c.what;
    // The difference is the number of surplus rows: three rows with two different keywords give 1.
    // On 3.x a keyword must be unique across all stores and languages together, not just within
    // one of them.
    EXPECT_EQ(
        f.count(shop.seoUrl ? "SELECT COUNT(*) - COUNT(DISTINCT keyword) FROM `{p}seo_url`"
                            : "SELECT COUNT(*) - COUNT(DISTINCT keyword) FROM `{p}url_alias`"),
        0)
        << "duplicate SEO keywords";
    // The joins without a condition pair every product with every language and every store, and
    // each combination needs its own row. The UNION adds store 0, which the store table lacks. On
    // 2.x a keyword belongs to the product alone, so one row per product is enough.
    if (shop.seoUrl)
        EXPECT_EQ(f.count("SELECT COUNT(*) FROM `{p}product` p JOIN `{p}language` l JOIN (SELECT 0 "
                          "store_id UNION SELECT store_id FROM `{p}store`) s WHERE NOT EXISTS "
                          "(SELECT 1 FROM `{p}seo_url` u WHERE u.query = CONCAT('product_id=', "
                          "p.product_id) AND u.language_id = l.language_id AND u.store_id = "
                          "s.store_id) AND p.product_id > 49"),
            0)
            << "generated products without a keyword per store and language";
    else
        EXPECT_EQ(f.count("SELECT COUNT(*) FROM `{p}product` p WHERE p.product_id > 49 AND NOT "
                          "EXISTS (SELECT 1 FROM `{p}url_alias` u WHERE u.query = "
                          "CONCAT('product_id=', p.product_id))"),
            0)
            << "generated products without a keyword";
}

class CatalogGeneration : public ::testing::TestWithParam<Shop> { };

TEST_P(CatalogGeneration, FillsEveryTableConsistently)
{
    const Shop shop = GetParam();
    Fixture f(shop);
    // Some tables already hold rows of the fixture, so only the growth can be compared with what
    // the generator reports.
    QMap<QByteArray, qint64> before;
    for (const QByteArray& t : filledTables(f))
        before[t] = f.rows(t);

    const CatalogStats stats = f.generate(small(200, 50, 2.0, 11));

    for (const QByteArray& t : filledTables(f)) {
        // value() gives 0 for a table the generator did not report, so a table left out fails here
        // too.
        EXPECT_GT(stats.rows.value(t), 0) << t.constData();
        // The reported count has to match what really arrived in the table.
        EXPECT_EQ(f.rows(t) - before[t], stats.rows.value(t)) << t.constData();
    }
    // Language 1 of the fixture and the added language 2; the stores are the default 0 and the
    // added 1.
    const qint64 languages = 2;
    const qint64 stores = 2;
    EXPECT_EQ(stats.rows.value("product"), 200);
    EXPECT_EQ(stats.rows.value("product_description"), 200 * languages);
    EXPECT_EQ(stats.rows.value("product_to_store"), 200 * stores);
    // On 3.x 200 * 2 * 2 = 800 keywords, on 2.x one per product.
    EXPECT_EQ(stats.rows.value(f.seoTable()), shop.seoUrl ? 200 * stores * languages : 200);
    // How many attributes a product gets is not fixed here, but each must come in both languages,
    // so the total has to be even.
    EXPECT_EQ(stats.rows.value("product_attribute") % languages, 0);
    EXPECT_EQ(stats.rows.value("customer"), 50);
    EXPECT_EQ(stats.rows.value("order"), 100);
    // The fixture's 19 products end at id 49; new ids follow on.
    EXPECT_EQ(stats.firstProductId, 50);
    // 200 ids from 50 on end at 50 + 200 - 1 = 249.
    EXPECT_EQ(stats.lastProductId, 249);
    expectConsistent(f, shop);
}

TEST_P(CatalogGeneration, SecondRunContinuesTheIds)
{
    const Shop shop = GetParam();
    Fixture f(shop);
    // The same seed twice: the ids alone must keep the rows apart.
    const CatalogStats first = f.generate(small(60, 20, 1.5, 3));
    // Runs in the same database as the first call, so equal rows from the equal seed would collide
    // in keywords and e-mails if these did not depend on the ids.
    const CatalogStats second = f.generate(small(60, 20, 1.5, 3));

    EXPECT_EQ(second.firstProductId, first.lastProductId + 1);
    EXPECT_EQ(second.firstCustomerId, first.lastCustomerId + 1);
    EXPECT_EQ(second.firstOrderId, first.lastOrderId + 1);
    // The fixture's 19 products and two runs of 60.
    EXPECT_EQ(f.rows("product"), 19 + 120);
    EXPECT_EQ(f.rows("customer"), 40);
    // Each run makes 20 * 1.5 = 30 orders. This total and that of the customers leave no room for
    // rows from the fixture, which has none in either table.
    EXPECT_EQ(f.rows("order"), 60);
    EXPECT_EQ(
        f.count("SELECT COUNT(*) - COUNT(DISTINCT product_option_id) FROM `{p}product_option`"), 0);
    expectConsistent(f, shop);
}

TEST_P(CatalogGeneration, SameSeedGivesTheSameRows)
{
    const Shop shop = GetParam();
    // Builds a new database for every call, so the ids start at the same point and the seed is the
    // only thing that differs. CHECKSUM TABLE covers the whole content of a table, so a value that
    // changed from run to run would show as well. Its answer is one row of table name and
    // checksum; only the second column is kept, as the name includes the database.
    const auto checksums = [&](quint64 seed) {
        Fixture f(shop);
        f.generate(small(40, 10, 2.0, seed));
        QStringList sums;
        for (const QByteArray& t : filledTables(f))
            sums << f.db()
                        .connection()
                        .rows(f.q("CHECKSUM TABLE `{p}") + QString::fromLatin1(t) + u'`')
                        .value(0)
                        .value(1);
        return sums;
    };
    const QStringList a = checksums(5);
    EXPECT_EQ(checksums(5), a);
    // Only the descriptions are compared, because some tables need not differ: product_to_store,
    // for one, links the same products to the same stores whatever the seed.
    EXPECT_NE(checksums(6).value(1), a.value(1)) << "another seed, other descriptions";
}

// The two releases also use different prefixes, so a prefix fixed in the generator would fail one
// of them.
INSTANTIATE_TEST_SUITE_P(OpenCart, CatalogGeneration,
    ::testing::Values(Shop{OpenCart::V2302, "oc_", false}, Shop{OpenCart::V3038, "shop_", true}),
    [](const auto& info) {
        return std::string(info.param.version == OpenCart::V2302 ? "v2302" : "v3038");
    });

TEST(CatalogGeneratorInput, RefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* prefix;
        qint64 products;
        const char* error;
    };
    // Three kinds of refusal: a prefix with characters that are not allowed, a well-formed prefix
    // no table has, and a negative count with a good prefix. Each is recognised by a part of its
    // message, so that a refusal for another reason does not pass.
    const Case cases[] = {
        {"oc_`; DROP TABLE oc_product; -- ", 5, "Invalid table prefix"},
        {"nope_", 5, "nope_product is missing"},
        {"oc_", -1, "must not be negative"},
    };
    // One database serves all cases, since none of them may change it.
    Fixture f(Shop{OpenCart::V3038, "oc_", true});
    for (const Case& c : cases) {
        CatalogOptions o = small(c.products, 0, 0, 1);
        o.prefix = c.prefix;
        try {
            f.generate(o);
            ADD_FAILURE() << "accepted prefix " << c.prefix;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // Still the fixture's 19 products: the table exists and no row was added before the
        // refusal.
        EXPECT_EQ(f.rows("product"), 19) << c.prefix;
    }
}

TEST(CatalogGeneratorInput, DetectsTheOnePrefixOrRefuses)
{
    ScratchDatabase empty(QStringLiteral("catgen_empty"));
    tb::bench::ServerLogin login = tb::bench::ServerLogin::fromTestEnvironment();
    login.database = empty.name();
    // The link is made by hand because a Fixture would load a shop, and this database has to stay
    // without tables.
    tb::bench::SqlLink link(login);
    // No prefix is given and there are no tables to find one from, so even a run for one product
    // must throw.
    EXPECT_THROW(CatalogGenerator(link, small(1, 0, 0, 1)).run(), std::runtime_error);

    Fixture f(Shop{OpenCart::V2302, "shop_", false});
    // The prefix "shop_" is not passed on either, yet the three products arrive: 19 + 3 = 22 on
    // the next line.
    EXPECT_EQ(f.generate(small(3, 0, 0, 1)).rows.value("product"), 3);
    EXPECT_EQ(f.rows("product"), 22);
}

// The starting point of every benchmark: loaded, filled, and gone afterwards.
TEST(ScratchShop, LoadsFillsAndDropsItsDatabase)
{
    QByteArray name;
    {
        // Lives in an inner block so that its destructor runs before the check below; the name is
        // copied out because it is needed after that.
        tb::bench::ScratchShop shop(QStringLiteral("2302"), "shop_");
        name = shop.name();
        const CatalogStats stats = shop.generate(small(5, 2, 1.0, 1));
        EXPECT_EQ(stats.rows.value("product"), 5);
        EXPECT_EQ(shop.link().scalarInt("SELECT COUNT(*) FROM shop_product"), 19 + 5);
    }
    // A connection of its own, as the shop's link has gone with the shop. A database that no
    // longer exists gives no row, and so an invalid value.
    RawConnection admin;
    EXPECT_FALSE(admin
                     .scalar(QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA "
                                            "WHERE SCHEMA_NAME = '%1'")
                                 .arg(QString::fromUtf8(name)))
                     .isValid());
    // A release without a fixture is refused with an exception.
    EXPECT_THROW(tb::bench::openCartFixture(QStringLiteral("1999")), std::runtime_error);
}

// tb-catgen creates and loads a database, fills it, and never loads into a
// database that already exists.
TEST(CatalogGeneratorCommand, LoadsAFixtureAndFillsIt)
{
    ScratchDatabase holder(QStringLiteral("catgen_cli"));  // named and dropped for us
    const QString name = holder.name();
    // The command has to create the database itself, so the one just made is removed and only its
    // unique name is kept. The holder stays alive to the end of the test and cleans up what the
    // command creates under that name.
    holder.exec(QStringLiteral("DROP DATABASE `%1`").arg(name));

    // Runs the built program and returns its exit code with its error output, so that the callers
    // can test for success as well as for refusal.
    const auto catgen = [&](const QStringList& extra) {
        QProcess p;
        p.start(QStringLiteral(TB_CATGEN_PATH),
            QStringList{QStringLiteral("--database"), name} + extra);
        // Allows two minutes in place of Qt's default of 30 seconds, as loading a fixture and
        // filling it can take a while. The exit code and the error text are complete only once the
        // process has ended.
        EXPECT_TRUE(p.waitForFinished(120000)) << "tb-catgen did not finish";
        return std::pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    const QStringList load{QStringLiteral("--load-fixture"), QStringLiteral("2302"),
        QStringLiteral("--prefix"), QStringLiteral("shop_"), QStringLiteral("--products"),
        QStringLiteral("25"), QStringLiteral("--customers"), QStringLiteral("6"),
        QStringLiteral("--orders-per-customer"), QStringLiteral("0.5")};
    const auto [status, errors] = catgen(load);
    // Fatal, because the queries below need the database this run should have created.
    ASSERT_EQ(status, 0) << errors.toStdString();

    // Connected only now: before the first run there was no database of this name to open.
    RawConnection check(name);
    const auto rows = [&](const char* table) {
        return check
            .scalar(QStringLiteral("SELECT COUNT(*) FROM `shop_%1`").arg(QLatin1String(table)))
            .toInt();
    };
    EXPECT_EQ(rows("product"), 19 + 25);
    EXPECT_EQ(rows("customer"), 6);
    // 6 customers at 0.5 orders each give 3.
    EXPECT_EQ(rows("order"), 3);

    // The very same arguments again; only the database that now exists makes the difference.
    const auto [again, againErrors] = catgen(load);
    EXPECT_NE(again, 0);
    EXPECT_TRUE(againErrors.contains(QLatin1String("exists"))) << againErrors.toStdString();
    // Another 25 products would give 69, and a reloaded fixture 19, so 44 shows that the second
    // run changed nothing here.
    EXPECT_EQ(rows("product"), 19 + 25) << "the existing database was touched";
}

}  // namespace

}  // namespace tb
