// A supplier add-on's product insert/update and a marketplace add-on's
// product feed, called by the test add-on's commands on a shop of the test
// server (both schemas); the mariadb client reads back what was written and
// gives the rows the feed is compared with. The feed's selection is the
// products window's.
#include "TestAddonSupport.h"
#include "app/DataRelatedMethods.h"
#include "app/ServiceContainers.h"
#include "catalog/Categories.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/TreeListModel.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPluginManager.h"
#include "products/Products.h"
#include "support/AllowAllUserAccess.h"
#include "support/ListSelection.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// A data packet as the add-on reads it: its field names and its rows.
struct TPacket {
    // A list, not a set, because the feed test checks columns by position, such as the first
    // three, index 23 and the last. The order is that of the FIELD elements in the packet.
    QStringList Fields;
    // Each row is keyed by attribute name. QHash::value gives an empty string for a missing key,
    // so a column left out of a ROW and one written empty look the same to the tests.
    QList<QHash<QString, QString>> Rows;
};

// Streams through the XML and picks FIELD and ROW elements by name alone, wherever they are
// nested. A file that can't be opened records a test failure and gives an empty packet; the caller
// carries on, so a check for no rows may pass while the test still fails.
TPacket ReadPacket(const QString& AFile)
{
    QFile file(AFile);
    TPacket packet;
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no packet in " << AFile.toStdString();
        return packet;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // FIELD and ROW carry their data in attributes, so text, end tags and the surrounding
        // DATAPACKET, METADATA and ROWDATA elements need no handling.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"FIELD")
            packet.Fields << xml.attributes().value(QStringLiteral("attrname")).toString();
        else if (xml.name() == u"ROW") {
            QHash<QString, QString> row;
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                row.insert(attribute.name().toString(), attribute.value().toString());
            packet.Rows << row;
        }
    }
    // atEnd() is also true after a parse error, so a cut-off packet leaves the loop just like a
    // short one. This check tells them apart.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return packet;
}

class ProductUpdateAndFeedTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // A fatal failure here leaves SetUp and skips the test body, but googletest still calls
        // TearDown, so TearDown may run with the add-on not loaded.
        ASSERT_TRUE(Plugins.isValid());
        test::RegisterAllowAllUserAccess();
        Profile->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("http://shop.example/"));
        Profile->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
        TMainConnectionAccess access;
        // The connection is looked up at each call, not stored, and is null when there is no main
        // connection or it is of another type. The lambda captures the fixture, so it must not be
        // called after the fixture is gone.
        access.Connection = [this]() -> TTbConnection* {
            auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
            return main ? &main->Connection() : nullptr;
        };
        // The container is registered before the add-on is loaded and withdrawn after it is
        // unloaded, so it stays registered for as long as the add-on is loaded.
        Data = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(Data);
        Out = Plugins.path() + QStringLiteral("/out.txt");
        Script = Plugins.path() + QStringLiteral("/script.txt");
        // Both paths go into the environment before LoadTestAddon. Run later passes the same two
        // paths to RunTestAddonCommand, so the names here and the members must stay in step.
        qputenv("TB_TESTADDON_OUT", Out.toUtf8());
        qputenv("TB_TESTADDON_SCRIPT", Script.toUtf8());
        LoadTestAddon(Ui, Plugins.path(), DataDir());
    }
    void TearDown() override
    {
        // Unloading comes first, while the data methods, the user access service and the shop of
        // the base class still exist. The steps after it then take those away in turn.
        PluginManager().UnloadPlugins();
        PluginManager().SetCacheFolder({});
        SetDataRelatedMethods(nullptr);
        SetUserAccessService(nullptr);
        // Environment variables belong to the whole process, so left set they would carry paths of
        // a deleted folder into later tests.
        for (const char* name : {"TB_TESTADDON_OUT", "TB_TESTADDON_SCRIPT"})
            qunsetenv(name);
        ShopTest::TearDown();
    }
    // Runs the lines through the add-on's command; what it wrote back.
    QStringList Run(const QStringList& ALines)
    {
        // All lines go through one command, so records passed together share one run. Lines that
        // are exactly "command" are then dropped, which leaves only the answers, in the order of
        // the script.
        QStringList lines = RunTestAddonCommand(Script, Out, ALines);
        lines.removeAll(QStringLiteral("command"));
        return lines;
    }
    // The rows of a query by the mariadb client, columns joined by "|".
    QStringList Client(const QString& ASQL)
    {
        // Reading back through a separate program keeps the expected values independent of the
        // connection and code under test. The program is looked up in PATH.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
        if (program.isEmpty()) {
            // Fatal googletest assertions need a void function, so this one records a failure and
            // returns no rows instead.
            ADD_FAILURE() << "the mariadb client is missing";
            return {};
        }
        const test::ServerAddress server = test::testServer();
        // Without column names the output holds only data, and raw mode leaves special characters
        // unescaped, so texts compare as stored. The database name is a positional argument and
        // stays last.
        QStringList args{QStringLiteral("--socket=") + server.socket,
            QStringLiteral("--user=") + server.user, QStringLiteral("--batch"),
            QStringLiteral("--raw"), QStringLiteral("--skip-column-names"),
            QStringLiteral("--execute=") + ASQL, Shop.name()};
        // Index 2 puts the password after socket and user, ahead of the other options. With an
        // empty password the option is left out altogether.
        if (!server.password.isEmpty())
            args.insert(2, QStringLiteral("--password=") + server.password);
        QProcess client;
        client.start(program, args);
        // waitForFinished is false when the program could not start as well as after 60 seconds,
        // so both are reported along with a failed query. The message holds the SQL and the
        // client's error text.
        if (!client.waitForFinished(60000) || client.exitCode() != 0) {
            ADD_FAILURE() << ASQL.toStdString() << ": "
                          << client.readAllStandardError().toStdString();
            return {};
        }
        QStringList rows;
        for (const QString& line :
            QString::fromUtf8(client.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            rows << QString(line).replace(u'\t', u'|');
        return rows;
    }
    QString One(const QString& ASQL)
    {
        const QStringList rows = Client(ASQL);
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.join(u'\n');
    }
    // An insert/update line of the record's fields.
    static QString Record(const QStringList& AFields)
    {
        // Fields are parted by tabs because values such as "Phones & PDAs" hold spaces. A value
        // must therefore contain neither a tab nor a line break, since each record is one script
        // line.
        return QStringLiteral("update-product ") + AFields.join(u'\t');
    }

    // Holds the script, the output and the packets of the feed test; the folder is removed when
    // the fixture is destroyed, after TearDown.
    QTemporaryDir Plugins;
    QString Out;
    QString Script;
    std::shared_ptr<TDataRelatedMethodsContainer> Data;
};

// The cases run in order on one database and build on each other: NEW-1 takes the first free id,
// so the later NEW-2 is expected one higher. Moving, adding or removing a case that inserts a
// product changes the expected ids.
TEST_P(ProductUpdateAndFeedTest, ProductsAreInsertedAndUpdatedByCodeAsTheShopStoresThem)
{
    // Taken before anything is inserted. If the highest id were 49, NEW-1 would be expected as 50
    // and NEW-2 as 51, the refused NEW-DUP in between using up no id.
    const QString next = One(QStringLiteral("SELECT MAX(product_id) + 1 FROM oc_product"));
    const QString products = One(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    // This and the next query keep values from before the updates, for the cases that must leave
    // them alone. Sorting inside GROUP_CONCAT makes the text comparable with the later one.
    const QString categoriesOf30 = One(QStringLiteral(
        "SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM oc_product_to_category "
        "WHERE product_id = 30"));
    const QString description28 =
        One(QStringLiteral("SELECT description FROM oc_product_description WHERE product_id = 28 "
                           "AND language_id = 1"));
    // A supplier's reference the shop keeps unique (a column and key of its own).
    Shop.exec(QStringLiteral("ALTER TABLE oc_product ADD tb_supplier_ref VARCHAR(20) NULL, "
                             "ADD UNIQUE KEY tb_unique_ref (tb_supplier_ref)"));
    // The new column is NULL in every row, which a unique key allows any number of times. Giving
    // product 42 this value makes the NEW-DUP record, which carries it too, collide.
    Shop.exec(
        QStringLiteral("UPDATE oc_product SET tb_supplier_ref = 'REF-42' WHERE product_id = 42"));
    // Fields with p_ are checked in the product table and the pd_ one in its description. The
    // parser turns "&amp;" into a plain "&", so finding "Nikon &amp; more" in the shop shows that
    // the text was escaped on writing. The packet has no tab or line break, so it fits in a
    // record.
    const QString xml = QStringLiteral(
        "xml=<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
        "<FIELDS><FIELD attrname=\"p_upc\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"pd_meta_title\" fieldtype=\"string\" WIDTH=\"40\"/>"
        "<FIELD attrname=\"p_nonexistent\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"p_product_id\" fieldtype=\"i4\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW p_upc=\"UPC-31\" pd_meta_title=\"Nikon &amp; more\" p_nonexistent=\"x\" "
        "p_product_id=\"99\"/></ROWDATA></DATAPACKET>");

    const struct {
        const char* name;
        QList<QStringList> records;  // run by one script: one object of each class for all
        // Each line gives the product id, or 0 for none, then the outcome and the code. In these
        // cases 0 is inserted, 1 updated, 2 nothing written because of UpdateType, and 3 refused
        // by the database.
        QStringList results;  // the command's lines
        QList<QPair<QString, QString>> checks;  // query -> the client's answer
    } cases[] = {
        {"an unknown code with modify only writes nothing",
            {{QStringLiteral("ProductCode=NOPE-1"), QStringLiteral("ProductName=Nope"),
                QStringLiteral("Price=5"), QStringLiteral("UpdateType=2")}},
            {QStringLiteral("product 0 2 NOPE-1")},
            {{QStringLiteral("SELECT COUNT(*) FROM oc_product"), products},
                {QStringLiteral("SELECT COUNT(*) FROM oc_product_description WHERE name = 'Nope'"),
                    QStringLiteral("0")}}},
        {"a known code with create only gives that product and writes nothing",
            {{QStringLiteral("ProductCode=Product 15"), QStringLiteral("Price=1"),
                QStringLiteral("UpdateType=1")}},
            {QStringLiteral("product 42 2 Product 15")},
            {{QStringLiteral("SELECT price FROM oc_product WHERE product_id = 42"),
                QStringLiteral("100.0000")}}},
        {"a new product takes its code as name, its category, manufacturer and store",
            {{QStringLiteral("ProductCode=NEW-1"), QStringLiteral("Active=1"),
                QStringLiteral("Price=12.5"), QStringLiteral("Quantity=3"),
                QStringLiteral("Category=Phones & PDAs"),
                QStringLiteral("Manufacturer=Hewlett-Packard"),
                QStringLiteral("Description=<p>A & \"B\"</p>"),
                QStringLiteral("UpdateEmptyFields=1")}},
            {QStringLiteral("product %1 0 NEW-1").arg(next)},
            {{QStringLiteral("SELECT CONCAT_WS('|', model, status, price, quantity, "
                             "manufacturer_id) FROM oc_product WHERE product_id = %1")
                     .arg(next),
                 QStringLiteral("NEW-1|1|12.5000|3|7")},
                {QStringLiteral("SELECT CONCAT_WS('|', name, meta_title, description) FROM "
                                "oc_product_description WHERE product_id = %1 AND language_id = 1")
                        .arg(next),
                    QStringLiteral("NEW-1|NEW-1|&lt;p&gt;A &amp; &quot;B&quot;&lt;/p&gt;")},
                {QStringLiteral("SELECT GROUP_CONCAT(category_id) FROM oc_product_to_category "
                                "WHERE product_id = %1")
                        .arg(next),
                    QStringLiteral("24")},
                {QStringLiteral("SELECT GROUP_CONCAT(store_id) FROM oc_product_to_store WHERE "
                                "product_id = %1")
                        .arg(next),
                    QStringLiteral("0")},
                {QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = %1 AND "
                                "date_added > NOW() - INTERVAL 1 HOUR AND date_available = "
                                "CURDATE()")
                        .arg(next),
                    QStringLiteral("1")}}},
        {"price and quantity -1, an unknown manufacturer and a category leave an existing "
         "product's as they are",
            {{QStringLiteral("ProductCode=Product 3"), QStringLiteral("ProductName=EOS 5D"),
                QStringLiteral("Active=0"), QStringLiteral("Price=-1"),
                QStringLiteral("Quantity=-1"), QStringLiteral("Manufacturer=Nobody"),
                QStringLiteral("Category=Desktops")}},
            {QStringLiteral("product 30 1 Product 3")},
            {{QStringLiteral("SELECT CONCAT_WS('|', status, price, quantity, manufacturer_id) "
                             "FROM oc_product WHERE product_id = 30"),
                 QStringLiteral("0|100.0000|7|9")},
                {QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 30 "
                                "AND language_id = 1"),
                    QStringLiteral("EOS 5D")},
                {QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                "oc_product_to_category WHERE product_id = 30"),
                    categoriesOf30}}},
        {"an empty description stays unless empty fields are updated",
            {{QStringLiteral("ProductCode=Product 1"), QStringLiteral("Active=1")}},
            {QStringLiteral("product 28 1 Product 1")},
            {{QStringLiteral("SELECT description FROM oc_product_description WHERE product_id "
                             "= 28 AND language_id = 1"),
                description28}}},
        {"an empty description with empty fields updated clears it",
            {{QStringLiteral("ProductCode=Product 2"), QStringLiteral("Active=1"),
                QStringLiteral("UpdateEmptyFields=1")}},
            {QStringLiteral("product 29 1 Product 2")},
            {{QStringLiteral("SELECT CONCAT('[', description, ']') FROM oc_product_description "
                             "WHERE product_id = 29 AND language_id = 1"),
                QStringLiteral("[]")}}},
        {"further fields of the product and its description; others and the id left out",
            {{QStringLiteral("ProductCode=Product 4"), QStringLiteral("Active=1"), xml}},
            {QStringLiteral("product 31 1 Product 4")},
            {{QStringLiteral("SELECT upc FROM oc_product WHERE product_id = 31"),
                 QStringLiteral("UPC-31")},
                {QStringLiteral("SELECT meta_title FROM oc_product_description WHERE "
                                "product_id = 31 AND language_id = 1"),
                    QStringLiteral("Nikon &amp; more")},
                {QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = 99"),
                    QStringLiteral("0")}}},
        {"a duplicate key refuses a new product and writes nothing under its id",
            {{QStringLiteral("ProductCode=NEW-DUP"), QStringLiteral("ProductName=Duplicate"),
                 QStringLiteral("Category=Desktops"), QStringLiteral("Active=1"),
                 QString(xml)
                     .replace(QStringLiteral("p_upc"), QStringLiteral("p_tb_supplier_ref"))
                     .replace(QStringLiteral("UPC-31"), QStringLiteral("REF-42"))},
                // The next new record gets the id the refused one would have had,
                // and none of its values.
                {QStringLiteral("ProductCode=NEW-2"), QStringLiteral("ProductName=Second"),
                    QStringLiteral("UpdateType=1")}},
            {QStringLiteral("product 0 3 NEW-DUP"),
                QStringLiteral("product %1 0 NEW-2").arg(next.toInt() + 1)},
            {{QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'NEW-DUP'"),
                 QStringLiteral("0")},
                {QStringLiteral("SELECT CONCAT_WS('|', status, IFNULL(tb_supplier_ref, 'none')) "
                                "FROM oc_product WHERE model = 'NEW-2'"),
                    QStringLiteral("0|none")},
                {QStringLiteral("SELECT CONCAT_WS('|', name, meta_title) FROM "
                                "oc_product_description WHERE product_id = %1")
                        .arg(next.toInt() + 1),
                    QStringLiteral("Second|Second")},
                {QStringLiteral("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM "
                                "oc_product_to_category WHERE product_id = %1), (SELECT COUNT(*) "
                                "FROM oc_product_to_store WHERE product_id = %1))")
                        .arg(next.toInt() + 1),
                    QStringLiteral("0|1")}}},
    };
    // The checks are non-fatal, so the remaining cases still run after a failure. As they share
    // the database, a failed insert can make later ones fail too; look at the first failure first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (const QStringList& record : c.records)
            lines << Record(record);
        EXPECT_EQ(Run(lines), c.results);
        for (const auto& [query, expected] : c.checks)
            EXPECT_EQ(One(query), expected) << query.toStdString();
    }
    // The refused product's error is logged under the method.
    Logs.reset();
    const QString log = MainLog();
    // Logs is filled again before the assertion below, which may leave the test early, so TearDown
    // finds it set either way.
    Logs.emplace();
    const qsizetype at = log.indexOf(QStringLiteral("TTillbayDataUpdate.InsertUpdateProduct2"));
    // indexOf gives -1 when the method is not in the log, and the text cut out below would then be
    // meaningless.
    ASSERT_GE(at, 0);
    // The server's duplicate key message quotes the refused value. Only the 2000 characters from
    // the first mention of the method count, so the value appearing elsewhere in the log doesn't
    // satisfy the check.
    EXPECT_TRUE(log.mid(at, 2000).contains(QStringLiteral("REF-42")))
        << log.mid(at, 2000).toStdString();
}

// The shop is changed first, then one run writes four packets and answers four further commands;
// everything after that only reads the packets and compares them with the client's rows.
TEST_P(ProductUpdateAndFeedTest, TheFeedGivesTheFilteredProductsWithTextsAsTypedAndPictureAddresses)
{
    // 28 out of stock, 41 disabled, 30 with more further pictures than the
    // feed has columns, and a column of the shop's own.
    Shop.exec(QStringLiteral("UPDATE oc_product SET quantity = 0 WHERE product_id = 28"));
    Shop.exec(QStringLiteral("UPDATE oc_product SET status = 0 WHERE product_id = 41"));
    // Sort orders 101 to 113 put these after the product's own pictures, whose orders are expected
    // below 100. Thirteen exceed the eleven columns left beside the main picture.
    for (int i = 1; i <= 13; ++i)
        Shop.exec(QStringLiteral("INSERT INTO oc_product_image (product_id, image, sort_order) "
                                 "VALUES (30, 'catalog/more/p%1.jpg', %2)")
                      .arg(i)
                      .arg(100 + i));
    Shop.exec(
        QStringLiteral("ALTER TABLE oc_product ADD tb_colour VARCHAR(20) NOT NULL DEFAULT ''"));
    // Only product 42 gets a colour; the others keep the empty default. The column exists only in
    // this test's shop, so finding it in the feed shows that the columns are read from the shop's
    // table.
    Shop.exec(QStringLiteral("UPDATE oc_product SET tb_colour = 'red' WHERE product_id = 42"));
    Shop.exec(
        QStringLiteral("UPDATE oc_product_description SET name = 'Fish &amp; Chips &#39;n&#39; "
                       "more' WHERE product_id = 30"));

    const QString definitions = Plugins.path() + QStringLiteral("/definitions.xml");
    const QString filtered = Plugins.path() + QStringLiteral("/filtered.xml");
    const QString nothing = Plugins.path() + QStringLiteral("/nothing.xml");
    const QString links = Plugins.path() + QStringLiteral("/links.xml");
    // The arguments are the packet's file, three flags and a product list. The first flag asks for
    // field definitions only; the other two, set together for the filtered packet, go with the
    // client's conditions on status and quantity.
    const QStringList results = Run({
        QStringLiteral("update-feed %1 1 0 0 -").arg(definitions),
        QStringLiteral("update-feed %1 0 1 1 28,30,35,41,42").arg(filtered),
        QStringLiteral("update-feed %1 0 0 0 x").arg(nothing),
        QStringLiteral("update-categories %1 20,28").arg(links),
        QStringLiteral("update-idfield"),
        QStringLiteral("update-macros"),
        QStringLiteral("update-connection"),
        QStringLiteral("update-selected"),
    });
    // The "feed" and "categories" lines tell only that the commands ran; their results are in the
    // files. No products window is open here, hence the selection of -1.
    EXPECT_EQ(results,
        QStringList({QStringLiteral("feed"), QStringLiteral("feed"), QStringLiteral("feed"),
            QStringLiteral("categories"), QStringLiteral("idfield product_id"),
            QStringLiteral("macros store_base_url=http://shop.example|images_base_url=http://"
                           "shop.example/image"),
            QStringLiteral("connection shop"), QStringLiteral("selected -1")}));

    // Field definitions only: the template's columns, the shop's further
    // product columns before the manufacturer, no rows.
    const TPacket fields = ReadPacket(definitions);
    EXPECT_TRUE(fields.Rows.isEmpty());
    // Fatal, since the positions below must exist. Indexes 0 to 23 make 24 columns, and at least
    // one further column and the manufacturer bring the least count to 26.
    ASSERT_GE(fields.Fields.size(), 26);
    EXPECT_EQ(fields.Fields.mid(0, 3),
        QStringList({QStringLiteral("product_id"), QStringLiteral("products_name"),
            QStringLiteral("products_stock_status")}));
    EXPECT_EQ(fields.Fields.at(23), QStringLiteral("products_image_url_12"));
    EXPECT_EQ(fields.Fields.last(), QStringLiteral("manufacturer_name"));
    for (const char* further : {"model", "tb_colour", "minimum"})
        EXPECT_TRUE(fields.Fields.contains(QLatin1String(further))) << further;
    for (const char* left : {"stock_status_id", "date_added", "viewed", "tax_class_id"})
        EXPECT_FALSE(fields.Fields.contains(QLatin1String(left))) << left;

    // The rows the same filter gives in the client.
    const TPacket feed = ReadPacket(filtered);
    // The ids are kept in the order of the packet, so comparing them with the client's sorted list
    // also checks that the feed is ordered by product id.
    QStringList ids;
    for (const auto& row : feed.Rows)
        ids << row.value(QStringLiteral("product_id"));
    EXPECT_EQ(ids.join(u'|'),
        Client(QStringLiteral("SELECT product_id FROM oc_product WHERE product_id IN (28, 30, 35, "
                              "41, 42) AND status = 1 AND quantity > 0 ORDER BY product_id"))
            .join(u'|'));
    // Of the five ids asked for, 28 has no stock and 41 is disabled, which leaves 30, 35 and 42.
    // The check also rules out two empty lists comparing equal, and guards the three accesses
    // below.
    ASSERT_EQ(feed.Rows.size(), 3);
    const QHash<QString, QString>& p30 = feed.Rows.at(0);
    const QHash<QString, QString>& p35 = feed.Rows.at(1);
    const QHash<QString, QString>& p42 = feed.Rows.at(2);
    // The shop holds this name with "&amp;" and "&#39;". The XML reader undoes only the packet's
    // own escaping, so plain characters here show that the shop's entities were decoded before the
    // feed was written.
    EXPECT_EQ(p30.value(QStringLiteral("products_name")), QStringLiteral("Fish & Chips 'n' more"));
    EXPECT_EQ(p42.value(QStringLiteral("products_name")), QStringLiteral("Apple Cinema 30\""));
    EXPECT_EQ(p42.value(QStringLiteral("tb_colour")), QStringLiteral("red"));
    EXPECT_EQ(p42.value(QStringLiteral("manufacturer_name")), QStringLiteral("Apple"));
    const QString description = p42.value(QStringLiteral("products_description"));
    EXPECT_TRUE(description.contains(u'<')) << description.toStdString();
    EXPECT_FALSE(description.contains(QStringLiteral("&lt;"))) << description.toStdString();
    // The main picture, then the further ones in their order, empty after them.
    const auto pictures = [](const QHash<QString, QString>& ARow) {
        QStringList urls;
        for (int i = 1; i <= 12; ++i)
            urls << ARow.value(QStringLiteral("products_image_url_%1").arg(i));
        return urls;
    };
    // Builds the twelve addresses from the client's rows: the main picture, up to AFurther others,
    // then empty strings. It puts in a main picture address unconditionally, so product 35, which
    // has no pictures, is compared with twelve empty strings instead.
    const auto expected = [this](int AProduct, int AFurther) {
        QStringList urls{QStringLiteral("http://shop.example/image/")
            + One(QStringLiteral("SELECT image FROM oc_product WHERE product_id = %1")
                      .arg(AProduct))};
        // The id settles the order of pictures with equal sort orders. The callers pass 11, the
        // twelve columns less the main picture.
        for (const QString& image : Client(
                 QStringLiteral("SELECT image FROM oc_product_image WHERE product_id = %1 ORDER BY "
                                "sort_order, product_image_id LIMIT %2")
                     .arg(AProduct)
                     .arg(AFurther)))
            urls << QStringLiteral("http://shop.example/image/") + image;
        while (urls.size() < 12)
            urls << QString();
        return urls;
    };
    EXPECT_EQ(pictures(p42), expected(42, 11));
    // A product without pictures has no addresses.
    EXPECT_EQ(pictures(p35), QStringList(12, QString()));
    // Product 42 has the main picture and five others, so index 5 is the last one filled and index
    // 6 the first empty one. This keeps the comparison above from passing on blanks alone.
    EXPECT_EQ(pictures(p42).at(5).isEmpty(), false);
    EXPECT_EQ(pictures(p42).at(6), QString());
    EXPECT_EQ(pictures(p30), expected(30, 11));
    // The last column depends on how many further pictures the product had already. With four of
    // them, the main picture and those four fill five columns, the added ones take the other
    // seven, and p7 comes last.
    EXPECT_EQ(pictures(p30).last(),
        QStringLiteral("http://shop.example/image/catalog/more/p%1.jpg")
            .arg(11
                - One(QStringLiteral("SELECT COUNT(*) FROM "
                                     "oc_product_image WHERE "
                                     "product_id = 30 AND "
                                     "sort_order < 100"))
                      .toInt()));

    // A list that names no product gives none, not the whole catalogue.
    EXPECT_TRUE(ReadPacket(nothing).Rows.isEmpty());

    // The category links of the client's query.
    QStringList linked;
    for (const auto& row : ReadPacket(links).Rows)
        linked << row.value(QStringLiteral("prod_id"));
    // A product linked to both categories must appear once, as DISTINCT gives it, and in ascending
    // order, since the joined texts are compared.
    EXPECT_EQ(linked.join(u'|'),
        Client(QStringLiteral("SELECT DISTINCT product_id FROM oc_product_to_category WHERE "
                              "category_id IN (20, 28) ORDER BY product_id"))
            .join(u'|'));
}

// Asks for the selection three times: before the window exists, while it is open with two products
// chosen, and after it has been destroyed. The last shows that no earlier selection is kept.
TEST_P(ProductUpdateAndFeedTest, TheSelectionIsThatOfTheProductsWindowWhileItIsOpen)
{
    EXPECT_EQ(Run({QStringLiteral("update-selected")}), QStringList{QStringLiteral("selected -1")});

    // A QPointer turns null when its object is destroyed, which is how the test later sees that
    // the window is really gone and not just hidden.
    QPointer<TfmProducts> products;
    QList<qint32> chosen{30, 42};
    SelectInProductsWindow(Ui, 20, chosen, products);
    // A fatal assertion inside the helper leaves only the helper. Without this return the test
    // would go on and might use a window that was never opened.
    if (HasFatalFailure())
        return;

    const QStringList selected = Run({QStringLiteral("update-selected")});
    ASSERT_EQ(selected.size(), 1);
    ASSERT_TRUE(selected.first().startsWith(QStringLiteral("selected ")));
    // "selected " is nine characters long, so mid(9) leaves the ids. An answer of "selected 42,30"
    // gives 42 and 30, sorted to 30 and 42 because the order of the selection doesn't matter here.
    QStringList ids = selected.first().mid(9).split(u',');
    ids.sort();
    EXPECT_EQ(ids, QStringList({QStringLiteral("30"), QStringLiteral("42")}));

    products->close();
    // Processing events by hand doesn't normally deliver deferred deletions, so they are sent
    // explicitly. The wait after it makes sure the window is destroyed before the selection is
    // asked for again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(test::SpinUntil([&] { return products.isNull(); }));
    EXPECT_EQ(Run({QStringLiteral("update-selected")}), QStringList{QStringLiteral("selected -1")});
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ProductUpdateAndFeedTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // googletest accepts only letters, digits and underscores in these names, and they must be
        // unique within the suite.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
