// The shop connection information on the OpenCart fixtures: store version,
// schema dictionary, compatibility log lines, captions and the next-id cache.

#include "ProductEditTestModels.h"
#include "ProductTestModel.h"
#include "model/EntityChangeKinds.h"
#include "support/ModelTestSupport.h"

#include "db/ConnectionController.h"
#include "db/TbConnection.h"
#include "foundation/ConstantStorage.h"
#include "model/OCModelGetDataBase.h"
#include "model/OCStoreLanguages.h"
#include "platform/mysql/MySqlMonitor.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

const QString kCheck = QStringLiteral("Store Compatibility Check");

// The Shop constructor has already initialised once and logged its own lines. The capture is
// therefore opened after the shop exists and before the second initialisation, so the result holds
// the lines of that one run.
QStringList CompatibilityLines(Shop& shop)
{
    tb::modeltest::LogCapture capture;
    shop.Reinitialize();
    return capture.Lines(kCheck);
}

}  // namespace

// The names the compatibility lines list: tables, and "table.column".
QStringList MissingNames(const QStringList& ALines)
{
    // Captures what follows a count, up to the next semicolon. From "1 table(s): oc_a; 2
    // column(s): oc_b.x, oc_b.y" the two matches give "oc_a" and "oc_b.x, oc_b.y", and the split
    // turns them into three names. A count with an empty list behind it adds one empty name, which
    // does not disturb the contains() and filter() checks made on the result.
    static const QRegularExpression part(QStringLiteral("\\d+ (?:table|column)\\(s\\): ([^;]*)"));
    QStringList names;
    for (const QString& line : ALines) {
        QRegularExpressionMatchIterator it = part.globalMatch(line);
        while (it.hasNext())
            names << it.next().captured(1).split(QStringLiteral(", "));
    }
    return names;
}

// What the fixtures lack of the known schema (older and newer versions'
// tables and columns), in the order of the check; a column after its
// table's name. The 3.0 fixture lacks them all, the 2.3 one those marked.
struct MissingItem {
    const char* table;
    const char* column;  // null: the whole table
    bool in2302;
};

// Names stand here without the table prefix, which ExpectedLines puts in front. The tests compare
// the finished log line as one text, so an entry in the wrong place fails just like a lacking one.
// Tables and columns are collected separately, so what counts is the order within each of the two
// kinds.
const MissingItem kMissing[] = {
    {"address", "company_id", true},
    {"address", "tax_id", true},
    {"affiliate", nullptr, false},
    {"affiliate_transaction", nullptr, false},
    {"banner_image_description", nullptr, true},
    {"custom_field", "required", true},
    {"custom_field", "position", true},
    {"custom_field_to_customer_group", nullptr, true},
    {"customer", "approved", false},
    {"customer_activity", "activity_id", true},
    {"customer_ban_ip", nullptr, true},
    {"customer_field", nullptr, true},
    {"customer_group", "company_id_display", true},
    {"customer_group", "company_id_required", true},
    {"customer_group", "tax_id_display", true},
    {"customer_group", "tax_id_required", true},
    {"download", "remaining", true},
    {"language", "filename", true},
    {"order", "payment_company_id", true},
    {"order", "payment_tax_id", true},
    {"order_download", nullptr, true},
    {"order_field", nullptr, true},
    {"order_custom_field", nullptr, false},
    {"order_fraud", nullptr, true},
    {"order_recurring", "created", true},
    {"order_recurring", "profile_id", true},
    {"order_recurring", "profile_name", true},
    {"order_recurring", "profile_description", true},
    {"order_recurring", "profile_reference", true},
    {"order_recurring_transaction", "created", true},
    {"order_total", "text", true},
    {"product_profile", nullptr, true},
    {"product_recurring", "store_id", true},
    {"profile", nullptr, true},
    {"profile_description", nullptr, true},
};

// The one line of a connect: the missing tables, then the missing columns.
QStringList ExpectedLines(OpenCart AFixture, const QString& APrefix)
{
    QStringList tables;
    QStringList columns;
    for (const MissingItem& m : kMissing) {
        // Four entries are marked false: three tables and the column customer.approved. The 3.0
        // fixture thus expects 13 tables and 22 columns, the 2.3 one 10 tables and 21 columns.
        if (AFixture == OpenCart::V2302 && !m.in2302)
            continue;
        const QString table = APrefix + QString::fromLatin1(m.table);
        if (m.column)
            columns << table + u'.' + QString::fromLatin1(m.column);
        else
            tables << table;
    }
    // The arg() calls fill the text one after another, so a list that itself held something like
    // "%3" would be taken for a place marker by the next call. None of the prefixes used here
    // contains a percent sign.
    return {QStringLiteral("Not in this database: %1 table(s): %2; %3 column(s): %4")
                .arg(tables.size())
                .arg(tables.join(QStringLiteral(", ")))
                .arg(columns.size())
                .arg(columns.join(QStringLiteral(", ")))};
}

TEST(OCConnectionInfo, CompatibilityLinesListWhatEachFixtureLacks)
{
    struct Case {
        OpenCart fixture;
        QString prefix;
    };
    // The last prefix holds a dollar sign and a digit, so the table lookup and the log text are
    // also checked with a prefix that is not just letters and an underscore.
    const Case cases[] = {
        {OpenCart::V2302, QStringLiteral("oc_")},
        {OpenCart::V3038, QStringLiteral("oc_")},
        {OpenCart::V3038, QStringLiteral("tb$2_")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        // A shop is built per case, with its own database, so the three runs share no tables.
        Shop shop(c.fixture, c.prefix);
        EXPECT_EQ(CompatibilityLines(shop), ExpectedLines(c.fixture, c.prefix));
    }
}

TEST(OCConnectionInfo, StoreVersionAndUrlAliasTableFollowTheSchema)
{
    struct Case {
        OpenCart fixture;
        QString prefix;
        int version;
        QString urlAlias;
        QString seoUrl;
    };
    // The number stands for a schema generation and not for the exact release: the 2.3 fixture
    // gives 20110 and the 3.0 one 30000, whatever the prefix. Exactly one of the two table names
    // is filled in a case, because a name whose table the schema lacks comes back empty.
    const Case cases[] = {
        {OpenCart::V2302, QStringLiteral("oc_"), 20110, QStringLiteral("url_alias"), QString()},
        {OpenCart::V3038, QStringLiteral("oc_"), 30000, QString(), QStringLiteral("seo_url")},
        {OpenCart::V3038, QStringLiteral("shop7_"), 30000, QString(), QStringLiteral("seo_url")},
        {OpenCart::V2302, QStringLiteral("x_"), 20110, QStringLiteral("url_alias"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString() + std::to_string(c.version));
        Shop shop(c.fixture, c.prefix);
        const TOCConnectionInfo& ci = shop.ci;
        EXPECT_EQ(ci.StoreVersion(), c.version);
        EXPECT_EQ(ci.GetStoreVersionAsString(), QString::number(c.version));
        EXPECT_EQ(ci.Prefix(), c.prefix);
        EXPECT_EQ(ci.tnUrlAlias(), c.urlAlias);
        EXPECT_EQ(ci.tnSeoUrl(), c.seoUrl);
        // UrlAliasTable() spares callers the choice: it gives "seo_url" at 30000 and "url_alias"
        // at 20110, without the prefix.
        EXPECT_EQ(ci.UrlAliasTable(), c.version >= 30000 ? c.seoUrl : c.urlAlias);
        EXPECT_EQ(ci.fnProductOption_OptionValue(), QStringLiteral("value"));
        EXPECT_EQ(ci.fnCustomer_Safe(), QStringLiteral("safe"));
        EXPECT_EQ(ci.tnProductToCategory(), QStringLiteral("product_to_category"));
        EXPECT_EQ(ci.fnCountry_IsoCode2(), QStringLiteral("iso_code_2"));
        EXPECT_EQ(ci.fnDFExistsInDb(), QStringLiteral("DF_ExistsInDb"));
        EXPECT_EQ(ci.tnProfile(), QString());  // a 1.5 table
        EXPECT_EQ(ci.fnProfile_ProfileId(), QString());
    }
}

// The probes in their order, on a 2.3 schema taken back step by step.
TEST(OCConnectionInfo, VersionProbesRunInOrderAndOlderSchemasGetTheirColumnRules)
{
    Shop shop(OpenCart::V2302);
    struct Step {
        const char* change;
        int version;
    };
    // The changes add up, and each removes what the version before it was recognised by. With
    // oc_affiliate_login gone, oc_api still gives 20000; without that, oc_category_filter gives
    // 15500, then the isbn column 15400, then oc_customer_group_description 15300. When that is
    // dropped too, 15131 is what remains. Reordering the steps would change the expected numbers,
    // since a probe that still succeeds hides the later ones.
    const Step steps[] = {
        {"CREATE TABLE oc_seo_url (seo_url_id INT)", 30000},
        {"DROP TABLE oc_seo_url", 20110},  // api and affiliate_login: the earlier probe wins
        {"DROP TABLE oc_affiliate_login", 20000},
        {"DROP TABLE oc_api", 15500},
        {"DROP TABLE oc_category_filter", 15400},
        {"ALTER TABLE oc_product DROP COLUMN isbn", 15300},
        {"DROP TABLE oc_customer_group_description", 15131},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        shop.db.exec(QString::fromUtf8(s.change));
        // The version is worked out during initialisation, so a schema change shows after this
        // call and not before.
        shop.Reinitialize();
        EXPECT_EQ(shop.ci.StoreVersion(), s.version);
    }
    // Below 2.0: the option value column has its old name, and the columns
    // that came with 2.0 are not looked up even though this schema has them.
    shop.db.exec(QStringLiteral("ALTER TABLE oc_product_option CHANGE `value` option_value TEXT"));
    // Opened after the seven steps, each of which logged its own lines; the names checked below
    // come from the one initialisation that follows.
    tb::modeltest::LogCapture capture;
    shop.Reinitialize();
    // This finds a name because the column was renamed just above. The version is still 15131 from
    // the last step, and it decides which of the two spellings is looked up.
    EXPECT_EQ(shop.ci.fnProductOption_OptionValue(), QStringLiteral("option_value"));
    EXPECT_EQ(shop.ci.fnCustomer_CustomField(), QString());
    EXPECT_EQ(shop.ci.fnCustomer_Safe(), QString());
    EXPECT_EQ(shop.ci.fnInformationDescription_MetaTitle(), QString());
    EXPECT_EQ(shop.ci.fnInformationDescription_MetaDescription(), QString());
    EXPECT_EQ(shop.ci.fnInformationDescription_MetaKeyword(), QString());
    // The title column is found in the same table, so the empty meta names above come from the
    // version rule and not from a table that was not read.
    EXPECT_EQ(shop.ci.fnInformationDescription_Title(), QStringLiteral("title"));
    const QStringList names = MissingNames(capture.Lines(kCheck));
    // The renamed column must not be reported, while the table and the column dropped in the steps
    // must be. Reported names carry the prefix, unlike those returned by the tn and fn methods.
    EXPECT_FALSE(names.contains(QStringLiteral("oc_product_option.option_value")));
    EXPECT_TRUE(names.contains(QStringLiteral("oc_customer_group_description")));
    EXPECT_TRUE(names.contains(QStringLiteral("oc_product.isbn")));
}

TEST(OCConnectionInfo, MissingTableIsOneLineAndItsColumnsStayEmpty)
{
    Shop shop(OpenCart::V3038);
    shop.db.exec(QStringLiteral("DROP TABLE oc_product_to_download"));
    tb::modeltest::LogCapture capture;
    shop.Reinitialize();
    const QStringList lines = capture.Lines(kCheck);
    ASSERT_EQ(lines.size(), 1);
    // filter() matches parts of names, so "oc_product_to_download.product_id" would be kept as
    // well. A result of exactly one entry therefore shows that the columns of a missing table are
    // not listed one by one.
    EXPECT_EQ(MissingNames(lines).filter(QStringLiteral("product_to_download")),
        QStringList{QStringLiteral("oc_product_to_download")});
    EXPECT_EQ(shop.ci.tnProductToDownload(), QString());
    EXPECT_EQ(shop.ci.fnProductToDownload_ProductId(), QString());
    EXPECT_EQ(shop.ci.fnProductToDownload_DownloadId(), QString());
}

TEST(OCConnectionInfo, CaptionsComeFromTheTablesKeyThenTheLastBareKeyThenTheName)
{
    Shop shop(OpenCart::V3038);
    TConstantStorage captions;
    // A key is "cv|table|column", or "cv|column" for a column of no particular table, and the
    // caption follows the equals sign. A caption found for a table's column also becomes the bare
    // caption of that column name, and a later table of the scan replaces an earlier one. So
    // "name" alone ends as "Zone name" although the product description has a caption too.
    captions.SetConstantList({QStringLiteral("cv|product_description|name=Product name"),
        QStringLiteral("cv|zone|name=Zone name"), QStringLiteral("cv|DF_assigned=Assigned")});
    shop.ci.SetFieldCaptions(&captions);
    EXPECT_EQ(shop.ci.FieldCaption(QStringLiteral("name"), QStringLiteral("product_description")),
        QStringLiteral("Product name"));
    // zone is the last table of the scan with a column "name".
    EXPECT_EQ(shop.ci.FieldCaption(QStringLiteral("name")), QStringLiteral("Zone name"));
    // A table that has no caption for the column falls back to the bare one, here the caption left
    // by zone.
    EXPECT_EQ(shop.ci.FieldCaption(QStringLiteral("name"), QStringLiteral("no_such_table")),
        QStringLiteral("Zone name"));
    EXPECT_EQ(shop.ci.FieldCaption(QStringLiteral("DF_assigned")), QStringLiteral("Assigned"));
    // A column without any caption gets one made from its name: underscores become spaces and the
    // first letter a capital, the rest staying as it is. "DF_ExistsInDb" gives "DF ExistsInDb" and
    // "my_own_column" gives "My own column".
    EXPECT_EQ(
        shop.ci.FieldCaption(QStringLiteral("DF_ExistsInDb")), QStringLiteral("DF ExistsInDb"));
    EXPECT_EQ(
        shop.ci.FieldCaption(QStringLiteral("my_own_column")), QStringLiteral("My own column"));
    // The column exists in the schema but the list has no caption for it. The result then names
    // the constant that was looked for, so a forgotten caption shows up on screen instead of
    // passing as a readable name.
    EXPECT_EQ(shop.ci.FieldCaption(QStringLiteral("model"), QStringLiteral("product")),
        QStringLiteral("Not found constant \"cv|product|model\""));
    // Found columns are the basic fields of their table.
    EXPECT_TRUE(
        shop.dbi.GetTableWP(QStringLiteral("product"))->FieldIsBasic(QStringLiteral("model")));
}

TEST(OCConnectionInfo, NextIdsCountUpLocallyAndAreForgottenForAnotherDatabase)
{
    Shop shop(OpenCart::V3038);
    // With an empty mode MySQL fills in columns that are NOT NULL without a default; in strict
    // mode the short insert below would be refused. The setting holds for this session alone.
    shop.db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    shop.db.exec(QStringLiteral("INSERT INTO oc_order (order_id, date_added, date_modified) "
                                "VALUES (41, NOW(), NOW())"));
    int statements = 0;
    // The hook refers to a local counter, so it has to be taken out again before the test returns.
    setMySqlMonitorHook([&](const TMySqlStatement&) { ++statements; });
    const QString order = QStringLiteral("order");
    const QString orderId = QStringLiteral("order_id");
    // The highest id is 41. The first call asks the server and gives 42, the second counts on
    // locally to 43 without a statement. The forced call asks again and gets 42, because neither
    // of the ids handed out was ever inserted.
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 42);
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 43);
    EXPECT_EQ(statements, 1);
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId, true), 42);  // forced: asked again
    EXPECT_EQ(statements, 2);
    setMySqlMonitorHook({});

    // A reconnect to the same database keeps the ids handed out.
    shop.connection.reconnect();
    shop.Reinitialize();
    // The forced call left the count at 42, so 43 shows that it survived the reconnect. A
    // forgotten count would ask the server and give 42 once more.
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 43);

    // Another database: its own ids, not the first one's.
    tb::test::ScratchDatabase other;
    other.loadOpenCart(OpenCart::V3038);
    other.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    other.exec(QStringLiteral("INSERT INTO oc_order (order_id, date_added, date_modified) "
                              "VALUES (7, NOW(), NOW())"));
    // SwitchTo closes the session and opens one on the other database before it initialises again.
    // The highest order there is 7, which makes the next id 8 and not 44.
    shop.SwitchTo(other, QStringLiteral("oc_"));
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 8);

    // Another profile on the same database starts afresh too.
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 9);
    // The count stands at 9 now, so an 8 afterwards means that the server was asked again.
    // Reinitialize also writes the prefix into the profile the store now holds, which the second
    // profile needs before tables can be found under it.
    shop.store.SetProfile(tb::modeltest::TestProfile(QStringLiteral("Second shop")));
    shop.Reinitialize();
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 8);

    // Without this reset the last call of the test would count on from 8 to 9.
    shop.ci.ResetMaxIdCache(order, orderId);
    // The session is on the other database while the expected number is read from the first one.
    // They agree because both were loaded from the same fixture and no products were added to
    // either. Asking for products in between also shows that ids are counted per table.
    EXPECT_EQ(shop.ci.GetMaxIdForTable(QStringLiteral("product"), QStringLiteral("product_id")),
        shop.db.scalar(QStringLiteral("SELECT MAX(product_id) + 1 FROM oc_product")).toInt());
    EXPECT_EQ(shop.ci.GetMaxIdForTable(order, orderId), 8);
}

TEST(OCConnectionInfo, EachInitializeForgetsTheStoreAndTheComponents)
{
    Shop shop(OpenCart::V3038);
    shop.ci.SetActiveStoreId(3);
    EXPECT_EQ(shop.ci.ActiveStoreId(), 3);
    // Setting the active store also announces it, which is visible here as a pending entity
    // change.
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeActiveStore));
    // The owner is a child of the connection information. A component asked for through it is kept
    // by the connection information above, so both lookups give one object and the count below is
    // 1.
    QObject owner(&shop.ci);
    auto& first = TOCModelGetDataBase::GetFromCi<TOCStoreLanguages>(&owner);
    EXPECT_EQ(&TOCModelGetDataBase::GetFromCi<TOCStoreLanguages>(&shop.ci), &first);
    EXPECT_EQ(first.GetLanguagesCount(), 1);  // handed out loaded
    EXPECT_EQ(shop.ci.ComponentCount(), 1);
    shop.ci.SetCartVersionFromXml(QStringLiteral("3.0.3.8"));
    EXPECT_EQ(shop.ci.GetStoreVersionAsString(), QStringLiteral("3.0.3.8"));

    shop.Reinitialize();
    // Initialisation puts the store back to -1 and drops the components, so the reference taken
    // above must not be used from here on.
    EXPECT_EQ(shop.ci.ActiveStoreId(), -1);
    EXPECT_EQ(shop.ci.ComponentCount(), 0);
    // A type can have one component at a time. The block registers two under the same type, and
    // the pair has to end in the error.
    EXPECT_THROW(
        shop.ci.SetComponent(typeid(QObject), std::make_unique<QObject>());
        shop.ci.SetComponent(typeid(QObject), std::make_unique<QObject>()), EProgrammingError);
}

// The connection information bound to a store connection of the database
// layer: the same version, URL-alias table and compatibility lines as on a
// bare session, the prefix and URL from the store connection's own profile,
// and the statements of the information and of a read model built on it go
// out on that connection (its monitor lists them).
TEST(OCConnectionInfo, InitializeOverAStoreConnection)
{
    struct Case {
        OpenCart fixture;
        QString prefix;
        int version;
        QString urlAliasTable;
    };
    const Case cases[] = {
        {OpenCart::V2302, QStringLiteral("oc_"), 20110, QStringLiteral("url_alias")},
        {OpenCart::V3038, QStringLiteral("oc_"), 30000, QStringLiteral("seo_url")},
        {OpenCart::V3038, QStringLiteral("shop9_"), 30000, QStringLiteral("seo_url")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString() + std::to_string(c.version));
        tb::test::ScratchDatabase db(QStringLiteral("ci"));
        db.loadOpenCart(c.fixture, c.prefix);
        // The first two cases have the same prefix and so the same profile, "Store oc_", which
        // TestProfile finds again. The settings written below therefore have to be set anew in
        // each round, above all the database.
        const QString name = QStringLiteral("Store %1").arg(c.prefix);
        TConfigItem* item = tb::modeltest::TestProfile(name);
        tb::test::PointAtTestServer(item, db.name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), c.prefix);
        item->SetSettings(QStringLiteral("StoreUrl"), QStringLiteral("https://shop.example/"));
        auto store =
            ConnectionController().CreateStoreDBConnection(name, &tb::modeltest::TestSettings());
        // Connecting comes before the capture and the initialisation, which needs an open
        // connection to read the schema from.
        store->Connect();

        TOCConnectionInfo ci;
        EXPECT_TRUE(ci.IsReconnecting());  // nothing bound yet
        tb::modeltest::LogCapture capture;
        ci.Initialize(*store);
        EXPECT_EQ(capture.Lines(kCheck), ExpectedLines(c.fixture, c.prefix));
        EXPECT_EQ(ci.StoreVersion(), c.version);
        EXPECT_EQ(ci.UrlAliasTable(), c.urlAliasTable);
        EXPECT_EQ(ci.Prefix(), c.prefix);
        EXPECT_EQ(ci.StoreUrl(), item->StoreUrl());
        // Compares addresses: the information works on the store connection's own table data and
        // holds no second copy that could fall behind.
        EXPECT_EQ(ci.dbi(), &store->DatabaseInfo());
        EXPECT_FALSE(ci.IsReconnecting());
        // The flag mirrors the state of the bound connection, so it turns true between the begin
        // and end calls without another initialisation.
        store->BeginReconnect();
        EXPECT_TRUE(ci.IsReconnecting());
        store->EndReconnect();

        tb::modeltest::ProductTestModel model(&ci);
        // With two rows a page and the order by product_id, the first page starts with the lowest
        // id. This makes the current record comparable with MIN(product_id), while the count over
        // all pages must ignore the page size.
        model.SetRowsPerPage(2);
        model.SetPageNumber(1);
        model.SetOrderByField(QStringLiteral("product_id"));
        model.RefreshQuery();
        ASSERT_EQ(model.RecordCount(), 2);
        model.First();
        EXPECT_EQ(model.GetId().toString(),
            db.scalar(QStringLiteral("SELECT MIN(product_id) FROM %1product").arg(c.prefix))
                .toString());
        EXPECT_EQ(model.AllPagesRecordCount(),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1product").arg(c.prefix)).toInt());
        // Matching rows alone would not tell which connection was used, since another session on
        // the same database returns the same ones. The statement has to appear in this
        // connection's own list.
        const QStringList seen = store->LastSQLs();
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const QString& s) {
            return s.startsWith(QStringLiteral("SELECT t.`product_id`"))
                && s.contains(QStringLiteral("FROM `%1product` AS t").arg(c.prefix));
        })) << seen.join(u'\n').toStdString();

        // A second initialisation (a reconnect) replaces the binding.
        store->Disconnect();
        store->Connect();
        // The same object is initialised twice, without being emptied in between.
        ci.Initialize(*store);
        EXPECT_EQ(ci.StoreVersion(), c.version);
    }
}

// A reconnect over a new store connection object: edit models made before
// write through the new one, and the old one may go.
TEST(OCConnectionInfo, ModelsMadeBeforeAnotherInitializeFollowTheNewConnection)
{
    tb::test::ScratchDatabase db(QStringLiteral("ci"));
    db.loadOpenCart(OpenCart::V3038);
    db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    db.exec(QStringLiteral("INSERT INTO oc_product (product_id, model) VALUES (7, 'before')"));
    const QString name = QStringLiteral("Rebound");
    TConfigItem* item = tb::modeltest::TestProfile(name);
    tb::test::PointAtTestServer(item, db.name());
    item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));

    auto first =
        ConnectionController().CreateStoreDBConnection(name, &tb::modeltest::TestSettings());
    first->Connect();
    TOCConnectionInfo ci;
    ci.Initialize(*first);
    IStoreConnection* adapter = ci.smc();
    // The model is made while the first connection is bound and is not told about the second one.
    // That it follows rests on the adapter: ci keeps one and puts it over the new connection, so
    // what was handed out earlier stays valid. The model is declared after ci and is therefore
    // destroyed before it.
    auto model = std::unique_ptr<tb::modeltest::ProductEditModel>(
        TSharedModelEditDataBase::CreateModel<tb::modeltest::ProductEditModel>(&ci));

    auto second =
        ConnectionController().CreateStoreDBConnection(name, &tb::modeltest::TestSettings());
    second->Connect();
    ci.Initialize(*second);
    EXPECT_EQ(ci.smc(), adapter);  // one adapter, now over the second connection
    EXPECT_EQ(&ci.smc()->Connection(), &second->Connection());
    // From here on the first connection no longer exists, so reading and posting below can succeed
    // only through the second.
    first.reset();

    model->StartEditing(7, false);
    EXPECT_EQ(model->FieldValueAsString(QStringLiteral("model"), {}), QStringLiteral("before"));
    // The apostrophe has to be escaped on its way into the UPDATE; otherwise it would end the
    // string early and the statement would fail.
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("it's after"));
    model->Post();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 7")).toString(),
        QStringLiteral("it's after"));
    // The stored value shows that the write arrived, this list that it went out on the second
    // connection.
    const QStringList seen = second->LastSQLs();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& s) {
        return s.startsWith(QStringLiteral("UPDATE `oc_product`"));
    })) << seen.join(u'\n').toStdString();
}

namespace {

// Utilities that only record how they were made (the real ones belong to
// the catalogue).
class RecordingDBUtils : public QObject,
                         public IDBUtils,
                         public IDBUtilsCategories,
                         public IDBUtilsProducts {
public:
    // Notes the owner and counts the constructions, the two things the test below asks about.
    explicit RecordingDBUtils(TOCConnectionInfo& AOwner) : owner(&AOwner) { ++made; }
    QString GetDeleteSql(const QString&, const QString&) override { return {}; }
    // The class implements both partial interfaces itself, so the references returned here stay
    // valid as long as the object does.
    IDBUtilsCategories& GetCategories() override { return *this; }
    IDBUtilsProducts& GetProducts() override { return *this; }
    void RemoveParenthood(const TIdList&) override { }
    void Delete(const TIdList&) override { }
    void Rebuild(const TIdList&) override { }
    void DeleteAssigned(const TIdList&) override { }
    TOCConnectionInfo* owner;
    static int made;
};
int RecordingDBUtils::made = 0;

}  // namespace

TEST(OCConnectionInfo, TheShopUtilitiesAreMadeOnceFromTheRegisteredClass)
{
    Shop shop(OpenCart::V3038);
    // Nothing registered: a call says so instead of meeting a null object.
    EXPECT_FALSE(shop.ci.HasDBUtils());
    // Caught by hand because the message is checked as well as the type. It names the action that
    // was asked for, so dbu() must give an object whose calls throw, and HasDBUtils() is the way
    // to tell beforehand.
    try {
        shop.ci.dbu()->GetCategories().Delete(TIdList{});
        ADD_FAILURE() << "no error";
    } catch (const EDBUtilsNotRegistered& E) {
        EXPECT_EQ(E.message(),
            QStringLiteral("The shop's SQL utilities are not part of this program: cannot delete "
                           "categories or products"));
    }
    EXPECT_THROW(shop.ci.dbu()->GetProducts().DeleteAssigned(TIdList{}), EDBUtilsNotRegistered);

    SetDBUtilsClass([](TOCConnectionInfo& AOwner) -> std::unique_ptr<QObject> {
        return std::make_unique<RecordingDBUtils>(AOwner);
    });
    // The counter is shared by all objects of the class, so it starts from zero for this test.
    RecordingDBUtils::made = 0;
    // The registered class is asked for during initialisation. The shop was initialised before the
    // registration, so it has to go through it again.
    shop.Reinitialize();
    ASSERT_TRUE(shop.ci.HasDBUtils());
    EXPECT_EQ(dynamic_cast<RecordingDBUtils*>(shop.ci.dbu())->owner, &shop.ci);
    IDBUtils* first = shop.ci.dbu();
    // The components are dropped by an initialisation, the utilities are not: pointer and counter
    // both stay the same.
    shop.Reinitialize();  // a reconnect keeps them
    EXPECT_EQ(shop.ci.dbu(), first);
    EXPECT_EQ(RecordingDBUtils::made, 1);

    // A class that does not offer the utilities is a programming error.
    SetDBUtilsClass([](TOCConnectionInfo&) { return std::make_unique<QObject>(); });
    // A new object is needed, since shop.ci already has its utilities and would not ask the new
    // class for any.
    TOCConnectionInfo other;
    // The plain QObject is refused during initialisation and not at the first call of a utility.
    EXPECT_THROW(other.Initialize(shop.store), EProgrammingError);
    // The registration outlives the test, so it is emptied for those that run after it.
    SetDBUtilsClass({});
}

}  // namespace tb
