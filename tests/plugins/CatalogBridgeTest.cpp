// The catalogue bridge and the scheduler support as the test add-on reaches
// them through the host object, on a shop of the test server (both schemas):
// the products to enrich with the extra columns the add-on asks for (made
// once, and only of the allowed types), the 30,000-product limit, the
// write-back of one packet through the product edit model with its pictures
// queued to the FTP server, Cancel in its progress window, the features and
// the add-task dialog whose units systemd accepts.
#include "plugins/served/CatalogBridge.h"
#include "TestAddonSupport.h"
#include "app/DataRelatedMethods.h"
#include "app/FTPTaskManagerHook.h"
#include "app/ProgressDual.h"
#include "app/ServiceContainers.h"
#include "automation/SystemdAnalyzeRuns.h"
#include "automation/TaskSchedulerBackends.h"
#include "automation/WindowsTaskDataModule.h"
#include "automation/ui/AddSchedulerTask.h"
#include "catalog/CatalogWindows.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "model/ShopText.h"
#include "platform/dataset/DataPacketXml.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "products/Products.h"
#include "support/AllowAllUserAccess.h"
#include "support/ListSelection.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FTPTaskManager.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/UiTestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

// Overrides the two message calls without going on to the base class, so a text the bridge tells
// the user ends up in a list instead. The tests compare whole lists, so an extra message fails
// them just as a missing one does, and an empty list shows that nothing was told.
class CatalogServices : public RecordingServices {
public:
    using RecordingServices::RecordingServices;
    void ShowStdMessage_1(const QString& AText, quint32) override { Messages << AText; }
    void ShowAlertMessage(const QString& AText, quint16) override { Alerts << AText; }
    QStringList Messages;
    QStringList Alerts;
};

// Encodes a 6 by 6 picture of one colour in memory. The same format and colour give the same bytes
// within a run, so a test can call it again to get the expected content instead of keeping a copy.
QByteArray PictureBytes(const char* AFormat, QRgb AColour)
{
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(AColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // With a device there is no file suffix to take the format from, so it has to be named here.
    image.save(&buffer, AFormat);
    return bytes;
}

// Makes the folders on the way and replaces an older file of that name. The file is flushed and
// closed when the function returns, so the add-on can read it right after. A failed ASSERT leaves
// just this function, which has to return void for it; the calling test runs on.
void WriteFile(const QString& AName, const QByteArray& ABytes)
{
    QDir().mkpath(QFileInfo(AName).path());
    QFile file(AName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << AName.toStdString();
    file.write(ABytes);
}

// The write-back packet's fields: the marked ones required, the others
// product columns.
const char* const kPacketFields[] = {"ProductId", "UpdateManufacturer", "Manufacturer",
    "UpdateProduct", "Product", "UpdateLongDescr", "LongDescr", "UpdateShortDescr", "ShortDescr",
    "UpdateThumbPic", "ThumbPic", "UpdateGalleryPic", "GalleryPic"};

// Builds the packet as text: first the field list, then one ROW element for each record, with the
// values as attributes. A record may leave fields out, even required ones: a record with the
// single entry ProductId = 28 becomes <ROW ProductId="28"/>. AColumns are declared as optional
// fields of width 64. A key that a record uses should be declared in one of the two lists, as
// nothing here checks it.
QString Packet(const QList<QMap<QString, QString>>& ARecords, const QStringList& AColumns)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET "
                                 "Version=\"2.0\"><METADATA><FIELDS>");
    for (const char* field : kPacketFields)
        xml += QStringLiteral(
            "<FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"2000\" required=\"true\"/>")
                   .arg(QString::fromLatin1(field));
    for (const QString& column : AColumns)
        xml += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"64\"/>")
                   .arg(column);
    xml += QStringLiteral("</FIELDS><PARAMS/></METADATA><ROWDATA>");
    for (const auto& record : ARecords) {
        xml += QStringLiteral("<ROW");
        // Both texts go into one arg() call, which replaces the markers in a single pass; with two
        // chained calls a "%2" inside a value would be taken for a marker. toHtmlEscaped() covers
        // the quote, the ampersand and the angle brackets, which is what a double-quoted XML
        // attribute needs.
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            xml += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value().toHtmlEscaped());
        xml += QStringLiteral("/>");
    }
    return xml + QStringLiteral("</ROWDATA></DATAPACKET>");
}

// Drives the bridge from outside: a test writes commands to the script file, the add-on carries
// them out and answers in the out file, and the test then looks at the answer, the shop's tables,
// the log and the recorded messages. The files that pass between test and add-on lie in the
// temporary folder Plugins.
class CatalogBridgeTest : public ShopTest {
protected:
    // Loading the add-on comes last, so that the services, the data methods, the connection and
    // the two environment variables are in place from its first moment on.
    void SetUp() override
    {
        ShopTest::SetUp();
        ASSERT_TRUE(Plugins.isValid());
        test::RegisterAllowAllUserAccess();
        Catalog = std::make_shared<CatalogServices>(DataDir());
        SetCommonUtilsMethods(Catalog);
        TMainConnectionAccess access;
        // Looks the connection up at the time of the call instead of keeping a pointer, so a main
        // connection that is replaced later is found too. The result is null if there is no main
        // connection or it is of another class.
        access.Connection = [this]() -> TTbConnection* {
            auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
            return main ? &main->Connection() : nullptr;
        };
        Data = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(Data);
        Out = Plugins.path() + QStringLiteral("/out.txt");
        Script = Plugins.path() + QStringLiteral("/script.txt");
        qputenv("TB_TESTADDON_OUT", Out.toUtf8());
        qputenv("TB_TESTADDON_SCRIPT", Script.toUtf8());
        LoadTestAddon(Ui, Plugins.path(), DataDir());
    }
    // Undoes SetUp in an order that matters. Unloading the add-ons writes a write-back that is
    // still waiting, so it must come first, while the data methods, the transfer manager and the
    // shop's connection are still there.
    void TearDown() override
    {
        PluginManager().UnloadPlugins();
        PluginManager().SetCacheFolder({});
        // The hook may be null, since UseShopFtp, which registers it, is called by two of the
        // tests. The task manager is freed before the hook is unregistered, because it is reached
        // through the hook.
        if (IFTPTaskManagerHook* transfers = FTPTaskManagerHook())
            transfers->FreeTaskManager();
        RegisterFTPTaskManagerHook(nullptr);
        SetDataRelatedMethods(nullptr);
        SetUserAccessService(nullptr);
        // Environment variables belong to the process, not to the fixture, so they would still
        // name this test's deleted folder in the next one.
        for (const char* name : {"TB_TESTADDON_OUT", "TB_TESTADDON_SCRIPT"})
            qunsetenv(name);
        ShopTest::TearDown();
    }
    // Runs the add-on's command with the script's lines; what it wrote back.
    QStringList Run(const QStringList& ALines) { return RunTestAddonCommand(Script, Out, ALines); }
    // GetStoreProducts through the add-on: the packet read back.
    std::unique_ptr<TMemDataSet> Products(const QString& AFields, bool ASelected = false)
    {
        // The file name is the same for each call, so the old packet is removed first; otherwise a
        // call that writes nothing would pass with the rows of the call before.
        const QString file = Plugins.filePath(QStringLiteral("products.xml"));
        QFile::remove(file);
        // A copy, because replace() changes the string in place. The script holds one command on a
        // line, so the line breaks between the column definitions travel as a backslash and an n:
        // "a=" and "b=INT" on two lines are sent as "a=\nb=INT" on one.
        QString fields = AFields;
        const QStringList out = Run({QStringLiteral("catalog-products %1 %2 %3")
                                         .arg(ASelected ? 1 : 0)
                                         .arg(file, fields.replace(u'\n', QStringLiteral("\\n")))});
        EXPECT_EQ(
            out, (QStringList{QStringLiteral("command"), QStringLiteral("catalog-products")}));
        // Never null: if the add-on wrote no file, the data set stays empty, and the callers'
        // checks on the row count or on a found row fail instead of crashing.
        auto packet = std::make_unique<TMemDataSet>();
        QFile xml(file);
        if (xml.open(QIODevice::ReadOnly))
            LoadClientDataSetFromXml(*packet, QString::fromUtf8(xml.readAll()));
        return packet;
    }
    // Gives the field's values in packet order, so an index found in one column is the same
    // product's row in another. An unknown field gives an empty list, on which at() must not be
    // used.
    static QStringList Column(TMemDataSet& APacket, const QString& AField)
    {
        QStringList values;
        const int index = int(APacket.fieldNames().indexOf(AField));
        for (qsizetype row = 0; index >= 0 && row < APacket.recordCount(); ++row)
            values << APacket.valueAt(row, index).toString();
        return values;
    }
    // Puts type, nullability and default into one text to compare, such as "varchar(64) NO ''".
    // The default comes as the server writes it, with quotes around a text and the word NULL for a
    // null default; "-" stands for no default. A column that does not exist gives an empty string,
    // which is how a refused column is checked.
    QString ColumnType(const QString& AColumn)
    {
        return Shop
            .scalar(QStringLiteral("SELECT CONCAT(COLUMN_TYPE, ' ', IS_NULLABLE, ' ', "
                                   "IFNULL(COLUMN_DEFAULT, '-')) FROM information_schema.COLUMNS "
                                   "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'oc_product' "
                                   "AND COLUMN_NAME = '%1'")
                        .arg(AColumn))
            .toString();
    }
    QString Text(const QString& ASql) { return Shop.scalar(ASql).toString(); }
    // The shop's files on the test FTP server; uploads go through its queue.
    void UseShopFtp(const test::TestShop& AFiles)
    {
        // The server's settings and the store folder go into the profile before the task manager
        // is created. The ASSERT at the end leaves just this function if there is no manager.
        Profile->SetFTPClientSettings(test::TestShop::ftpSettings());
        Profile->SetSettings(QStringLiteral("FTPStoreDir"), AFiles.ftpStoreDir());
        RegisterFTPTaskManager();
        FTPTaskManagerHook()->CreateTaskManager(false);
        ASSERT_NE(GetFTPTaskManager(), nullptr);
    }
    // The main log's lines of the method ("[method]: text" each).
    QStringList Logged(const QString& AMethod)
    {
        // The log object is let go while the file is read and made anew afterwards, so that later
        // steps of the test are logged again. The lines are kept in a local list in between.
        Logs.reset();
        const QStringList lines = MainLog().split(u'\n');
        Logs.emplace();
        QStringList texts;
        // The tag may stand anywhere in the line, so whatever the logger puts before it is
        // dropped: from "... [X]: text" the result is "text". Lines from earlier steps of the same
        // test are returned as well, so a count covers the test so far.
        const QString tag = u'[' + AMethod + QStringLiteral("]: ");
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(tag);
            if (at >= 0)
                texts << line.mid(at + tag.size()).trimmed();
        }
        return texts;
    }
    // Hands the packet in and waits for its turn (about a second later).
    void WriteBack(const QString& APacket)
    {
        // Checks both halves of the contract: the call returns while the packet is still queued,
        // and the queue empties within 30 seconds. These are EXPECT checks, so the caller goes on
        // after a failure and can still clean up, as the test with the trigger does.
        const QString file = Plugins.filePath(QStringLiteral("packet.xml"));
        WriteFile(file, APacket.toUtf8());
        EXPECT_EQ(Run({QStringLiteral("catalog-write ") + file}),
            (QStringList{QStringLiteral("command"), QStringLiteral("catalog-write")}));
        EXPECT_EQ(PendingCatalogWriteBackCount(), 1);  // not yet: after the call returned
        EXPECT_TRUE(test::SpinUntil([] { return PendingCatalogWriteBackCount() == 0; }, 30000));
    }

    // Holds the add-on's folder and the exchanged files. It is deleted with the fixture, which is
    // after TearDown has unloaded the add-ons from it.
    QTemporaryDir Plugins;
    QString Out;
    QString Script;
    // The same object that is registered as the common services; it is kept here so that the tests
    // can read its lists.
    std::shared_ptr<CatalogServices> Catalog;
    std::shared_ptr<TDataRelatedMethodsContainer> Data;
};

// Checks the filter on its own, without a shop. An accepted definition comes back rebuilt:
// keywords in capitals and the blanks inside brackets gone, while a quoted default keeps its text
// as it was.
TEST(CatalogColumnDefinition, OnlyTheAllowedTypesWithLiteralDefaultsPass)
{
    // The pairs mark the borders. VARCHAR goes from 1 to 255, so 0 and 256 are refused;
    // DECIMAL(4,5) has more decimals than digits. A null rule may stand before or after the
    // default, but not twice. A backslash or a doubled quote inside a default is refused instead
    // of being interpreted. A whole ALTER TABLE line passes if it has %s for the table and names
    // the column asked about, and just its type part is returned.
    const struct {
        const char* definition;
        const char* type;  // empty: refused
    } cases[] = {
        {"VARCHAR(20)", "VARCHAR(20)"},
        {"varchar( 255 ) not null default 'x y'", "VARCHAR(255) NOT NULL DEFAULT 'x y'"},
        {"INT NULL DEFAULT -5", "INT NULL DEFAULT -5"},
        {"BIGINT DEFAULT NULL NULL", "BIGINT DEFAULT NULL NULL"},
        {"DECIMAL(15,4) NOT NULL DEFAULT 0.0000", "DECIMAL(15,4) NOT NULL DEFAULT 0.0000"},
        {"TEXT", "TEXT"},
        {"ALTER TABLE %s ADD `ean_code` VARCHAR(32) NOT NULL DEFAULT ''",
            "VARCHAR(32) NOT NULL DEFAULT ''"},
        {"ALTER TABLE %s ADD COLUMN ean_code INT", "INT"},
        {"VARCHAR(20); DROP TABLE oc_product", ""},
        {"VARCHAR(256)", ""},
        {"VARCHAR(0)", ""},
        {"DECIMAL(4,5)", ""},
        {"INT DEFAULT (SELECT 1)", ""},
        {"INT NOT NULL NOT NULL", ""},
        {"TEXT DEFAULT 'a\\' OR 1'", ""},
        {"VARCHAR(10) DEFAULT 'it''s'", ""},
        {"ENUM('a','b')", ""},
        {"INT AFTER sku", ""},
        {"INT, ADD other INT", ""},
        {"ALTER TABLE %s ADD `other_column` INT", ""},  // another column than the line's
        {"ALTER TABLE oc_customer ADD `ean_code` INT", ""},
    };
    // The expected "" equals a null QString as well, so the check does not depend on which kind of
    // empty string a refusal gives.
    for (const auto& c : cases)
        EXPECT_EQ(
            AllowedCatalogColumnType(QStringLiteral("ean_code"), QString::fromUtf8(c.definition)),
            QString::fromUtf8(c.type))
            << c.definition;
}

TEST_P(CatalogBridgeTest, ExtraColumnsAreMadeOnceOfTheAllowedTypesAndTheRowsAreTheShopsByName)
{
    // Five cases in one request: an empty definition, which gets the standard type; a name in
    // mixed case, which becomes lower case; a definition with a second statement, which is refused
    // as a whole; sku, which the shop already has; and a line without a name, which is passed
    // over.
    const QString fields = QStringLiteral(
        "icecat_id=\nIceCat_Url=VARCHAR(20) NULL\nbad_col=VARCHAR(20); DROP TABLE oc_product\n"
        "sku=\n=VARCHAR(10)");
    auto first = Products(fields);
    EXPECT_EQ(ColumnType(QStringLiteral("icecat_id")), QStringLiteral("varchar(64) NO ''"));
    EXPECT_EQ(ColumnType(QStringLiteral("icecat_url")), QStringLiteral("varchar(20) YES NULL"));
    EXPECT_EQ(ColumnType(QStringLiteral("bad_col")), QString());
    // The table still has rows, so the second statement in the refused definition was not run.
    EXPECT_GT(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), 0);
    // One entry exactly: the refused definition is logged, the line without a name is not.
    EXPECT_EQ(Logged(QStringLiteral("TTillbayPluginsICEcatBridge.GetAdditionalFields")),
        QStringList{QStringLiteral("The definition \"VARCHAR(20); DROP TABLE oc_product\" of the "
                                   "column \"bad_col\" is not allowed")});
    // The extra columns stand between ProductCode and Product, in the order asked for and under
    // their lower-case names. The refused column is left out of the packet as well as out of the
    // table.
    EXPECT_EQ(first->fieldNames(),
        (QStringList{QStringLiteral("ProductID"), QStringLiteral("ProductCode"),
            QStringLiteral("icecat_id"), QStringLiteral("icecat_url"), QStringLiteral("sku"),
            QStringLiteral("Product"), QStringLiteral("LongDescr"), QStringLiteral("ShortDescr"),
            QStringLiteral("Manufacturer")}));
    // The rows are the client's: every product with its name in the current
    // language and its manufacturer, by name.
    auto& client = Shop;
    // Compared with the bare table, so the packet must leave no product out and must not repeat
    // one because of its joined name or manufacturer.
    const int count = client.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    ASSERT_EQ(first->recordCount(), count);
    first->first();
    const QString product28 = QStringLiteral("28");
    const int row = int(Column(*first, QStringLiteral("ProductID")).indexOf(product28));
    ASSERT_GE(row, 0);
    EXPECT_EQ(Column(*first, QStringLiteral("Product")).at(row),
        Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 28 AND "
                            "language_id = 1")));
    EXPECT_EQ(Column(*first, QStringLiteral("Manufacturer")).at(row),
        Text(QStringLiteral("SELECT m.name FROM oc_product p JOIN oc_manufacturer m ON "
                            "m.manufacturer_id = p.manufacturer_id WHERE p.product_id = 28")));
    // Compares the names and not the ids, so products with the same name may stand in either
    // order. Case is ignored in the expected order.
    QStringList names = Column(*first, QStringLiteral("Product"));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);

    // Again: the columns are there, nothing is added twice.
    auto second = Products(QStringLiteral("icecat_id=\nicecat_url=TEXT"));
    // The second request asked for TEXT, yet the type is still varchar(20): an existing column is
    // kept as it is, whatever definition comes with it.
    EXPECT_EQ(ColumnType(QStringLiteral("icecat_url")), QStringLiteral("varchar(20) YES NULL"));
    EXPECT_EQ(second->recordCount(), count);
    // The log covers both requests, so one entry means that the first one's refusal is still there
    // and the second added none.
    EXPECT_EQ(Logged(QStringLiteral("TTillbayPluginsICEcatBridge.GetAdditionalFields")).size(), 1);

    // Only the selection when asked for: none while the products window is
    // closed.
    EXPECT_EQ(Products(QString(), true)->recordCount(), count);
    EXPECT_EQ(Run({QStringLiteral("catalog-languages")}),
        (QStringList{QStringLiteral("command"), QStringLiteral("catalog-languages Default")}));
    // The connection key is the support object's.
    const QStringList keys = Run({QStringLiteral("key"), QStringLiteral("catalog-key")});
    // The two answers are "key ..." and "catalog-key ...", so putting "catalog-" before the first
    // must give the second. A length above 20 with the four characters of "key " means a key of at
    // least 17 characters.
    ASSERT_EQ(keys.size(), 3);
    EXPECT_TRUE(keys.at(1).startsWith(QStringLiteral("key ")));
    EXPECT_GT(keys.at(1).size(), 20);
    EXPECT_EQ(keys.at(2), QStringLiteral("catalog-") + keys.at(1));
    // Below the product limit the user is told nothing.
    EXPECT_TRUE(Catalog->Messages.isEmpty());
}

// The names go out as the shop's admin shows them, so that a name the add-on
// hands back as it got it is stored escaped once, not twice.
TEST_P(CatalogBridgeTest, NamesGoOutAsTypedAndComeBackStoredOnce)
{
    // Written straight into the table in the escaped form in which the shop stores names, so the
    // test does not rely on the bridge's own writing.
    Shop.exec(QStringLiteral("UPDATE oc_product_description SET name = 'A &amp; B' WHERE "
                             "product_id = 28 AND language_id = 1"));
    // The manufacturer is found through product 28, which therefore needs to have one for the
    // check below to hold.
    Shop.exec(QStringLiteral("UPDATE oc_manufacturer m JOIN oc_product p ON p.manufacturer_id = "
                             "m.manufacturer_id SET m.name = 'M &amp; N' WHERE p.product_id = 28"));
    auto packet = Products(QString());
    const int row = int(Column(*packet, QStringLiteral("ProductID")).indexOf(QStringLiteral("28")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(Column(*packet, QStringLiteral("Product")).at(row), QStringLiteral("A & B"));
    EXPECT_EQ(Column(*packet, QStringLiteral("Manufacturer")).at(row), QStringLiteral("M & N"));
}

// The counterpart to asking for the selection while the window is closed, which the test of the
// extra columns does: there the whole shop comes back, here just the chosen rows.
TEST_P(CatalogBridgeTest, TheProductsSelectedInTheProductsWindowAreTheOnesAskedFor)
{
    RegisterCatalogWindows(Ui);
    RegisterProductWindows(Ui);
    QPointer<TfmProducts> window;
    QList<qint32> chosen;
    // Opens the window, selects 20 rows and hands back their ids and the window. A failed ASSERT
    // in the helper ends the helper alone, so the check that follows stops the test before it uses
    // a window that may be null.
    SelectInProductsWindow(Ui, 20, chosen, window);
    if (HasFatalFailure())
        return;
    auto selected = Products(QString(), true);
    QList<int> ids;
    for (const QString& id : Column(*selected, QStringLiteral("ProductID")))
        ids << id.toInt();
    // The packet is ordered by name and the selection by the grid, so both are sorted by id to
    // compare just which products they hold.
    std::sort(ids.begin(), ids.end());
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(ids, chosen);
    window->close();
}

TEST_P(CatalogBridgeTest, MoreThanThirtyThousandProductsAreToldAndTheFirstByNameReturned)
{
    // 30,001 products more, copies of product 28 named "Gen 000001" on.
    QStringList columns;
    // The column lists are read from the server because the two schemas do not have the same
    // columns. product_id and name are left out, as the copies get their own; the rest,
    // language_id included, is taken over from product 28.
    for (const char* table : {"oc_product", "oc_product_description"}) {
        const QString list =
            Text(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                                "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                                "TABLE_NAME = '%1' AND COLUMN_NAME NOT IN ('product_id', 'name')")
                     .arg(QString::fromLatin1(table)));
        columns << list;
    }
    // seq_1_to_30001 is a virtual table of MariaDB's sequence engine with one row for each number,
    // so the new ids run from 100001 to 130001. Both %1 markers are filled by the one arg() call,
    // which keeps the column list and the selected values in the same order.
    Shop.exec(QStringLiteral("INSERT INTO oc_product (product_id, %1) SELECT 100000 + s.seq, %1 "
                             "FROM seq_1_to_30001 s JOIN oc_product p ON p.product_id = 28")
                  .arg(columns.at(0)));
    // The number is padded to six digits so that the order as text is the order by number: "Gen
    // 000002" comes before "Gen 000010".
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_product_description (product_id, name, %1) SELECT 100000 + s.seq, "
        "CONCAT('Gen ', LPAD(s.seq, 6, '0')), %1 FROM seq_1_to_30001 s JOIN "
        "oc_product_description d ON d.product_id = 28 AND d.language_id = 1")
                  .arg(columns.at(1)));
    auto packet = Products(QString());
    // The message is given once, and the packet is still delivered, cut to the limit.
    EXPECT_EQ(Catalog->Messages, QStringList{SharedCV(QStringLiteral("cvIceCatMaxProdWarning"))});
    EXPECT_TRUE(Catalog->Messages.value(0).startsWith(
        QStringLiteral("Because of performance issues maximum number of products")));
    ASSERT_EQ(packet->recordCount(), 30000);
    QStringList ids = Column(*packet, QStringLiteral("ProductID"));
    // Lets the server pick the first 30,000 by name and then lists their ids. At about seven
    // characters an id the text is some 210,000 characters long, so group_concat_max_len must
    // allow that, as MariaDB's default of 1M does; a smaller limit would cut the list short.
    QStringList expected =
        Text(QStringLiteral("SELECT GROUP_CONCAT(product_id ORDER BY product_id SEPARATOR ',') "
                            "FROM (SELECT p.product_id "
                            "FROM oc_product p LEFT JOIN oc_product_description pd ON "
                            "pd.product_id = p.product_id AND "
                            "pd.language_id = 1 ORDER BY pd.name LIMIT 30000) t"))
            .split(u',');
    // Sorted as numbers, to match the server's order; as text "100001" would come before "28".
    std::sort(ids.begin(), ids.end(),
        [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(ids, expected);
}

// Sends four records in one packet, two that change something and two that must not, and then
// checks the tables, the files on the server, the log and the closing message.
TEST_P(CatalogBridgeTest, OnePacketIsWrittenThroughTheProductModelWithItsPicturesOnTheServer)
{
    const test::TestShop files(Shop.name());
    UseShopFtp(files);

    // Pictures from two folders (the data folder's and the temporary one's),
    // one outside both, and a text named as a picture.
    QTemporaryDir temporary;
    const QString thumb = DataDir() + QStringLiteral("/icecat/a/thumb.png");
    const QString gallery1 = DataDir() + QStringLiteral("/icecat/a/gallery1.png");
    const QString gallery2 = temporary.filePath(QStringLiteral("b/gallery2.jpg"));
    const QString outside = QStringLiteral(TB_TESTADDON_DIR "/../catalog-outside.png");
    const QString fake = DataDir() + QStringLiteral("/icecat/a/notes.jpg");
    WriteFile(thumb, PictureBytes("PNG", qRgb(200, 0, 0)));
    WriteFile(gallery1, PictureBytes("PNG", qRgb(0, 200, 0)));
    WriteFile(gallery2, PictureBytes("JPG", qRgb(0, 0, 200)));
    WriteFile(outside, PictureBytes("PNG", qRgb(9, 9, 9)));
    // The name ends in .jpg, but the content is text, so a check of the suffix alone would let it
    // through.
    WriteFile(fake, "not a picture, a note of the user's");
    // Makes sure the maker is new to the shop; otherwise the count below would not go up by
    // exactly one.
    Shop.exec(QStringLiteral("DELETE FROM oc_manufacturer WHERE name = 'Brand New Maker'"));
    const int before = Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt();

    const QList<QMap<QString, QString>> records = {
        // Skipped: no valid product.
        {{u"ProductId"_s, u"-1"_s}, {u"UpdateProduct"_s, u"1"_s},
            {u"Product"_s, u"Never written"_s}},
        // Long and short description: the long one, u"\n"_s as u"<br>"_s; a new
        // manufacturer; a column trimmed; an unknown column skipped.
        {{u"ProductId"_s, u"28"_s}, {u"UpdateProduct"_s, u"1"_s},
            {u"Product"_s, u"Renamed from the catalogue"_s}, {u"UpdateLongDescr"_s, u"1"_s},
            {u"LongDescr"_s, u"Line one\\nLine two"_s}, {u"UpdateShortDescr"_s, u"1"_s},
            {u"ShortDescr"_s, u"Short"_s}, {u"UpdateManufacturer"_s, u"1"_s},
            {u"Manufacturer"_s, u"Brand New Maker"_s}, {u"upc"_s, u"  UPC-28  "_s},
            {u"nonexistent_col"_s, u"x"_s}},
        // The same manufacturer in other letters: no second one. The short
        // description alone; the thumbnail and a gallery from two folders,
        // the picture outside them and the text skipped.
        {{u"ProductId"_s, u"29"_s}, {u"UpdateManufacturer"_s, u"1"_s},
            {u"Manufacturer"_s, u"brand new MAKER"_s}, {u"UpdateShortDescr"_s, u"1"_s},
            {u"ShortDescr"_s, u"Only short"_s}, {u"UpdateThumbPic"_s, u"1"_s},
            {u"ThumbPic"_s, thumb}, {u"UpdateGalleryPic"_s, u"1"_s},
            {u"GalleryPic"_s, gallery1 + u',' + gallery2 + u',' + outside + u',' + fake}},
        // Nothing asked for: nothing written.
        {{u"ProductId"_s, u"30"_s}, {u"Product"_s, u"Not asked to"_s}},
    };
    // Read before the write-back, to show afterwards that product 30 kept its name although its
    // record carries another one without the update mark.
    const QString name30 = Text(QStringLiteral(
        "SELECT name FROM oc_product_description WHERE product_id = 30 AND language_id = 1"));
    // Both extra columns are declared in the packet, so the unknown one is skipped because the
    // shop's table lacks it, not because the packet is malformed.
    WriteBack(Packet(records, {QStringLiteral("upc"), QStringLiteral("nonexistent_col")}));

    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM oc_product_description WHERE name = "
                                  "'Never written'")),
        QStringLiteral("0"));
    EXPECT_EQ(Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 28 "
                                  "AND language_id = 1")),
        QStringLiteral("Renamed from the catalogue"));
    // The stored text is escaped, hence the decoding. The packet held a backslash and an n as two
    // characters, which arrive as "<br>"; the short description sent along is not used when there
    // is a long one.
    EXPECT_EQ(DecodeShopText(Text(QStringLiteral("SELECT description FROM oc_product_description "
                                                 "WHERE product_id = 28 AND language_id = 1"))),
        QStringLiteral("Line one<br>Line two"));
    // With no long description asked for, the short one goes into the same column.
    EXPECT_EQ(DecodeShopText(Text(QStringLiteral("SELECT description FROM oc_product_description "
                                                 "WHERE product_id = 29 AND language_id = 1"))),
        QStringLiteral("Only short"));
    EXPECT_EQ(Text(QStringLiteral("SELECT upc FROM oc_product WHERE product_id = 28")),
        QStringLiteral("UPC-28"));
    EXPECT_EQ(Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 30 "
                                  "AND language_id = 1")),
        name30);
    // One more maker for two products: the second record found the one that the first had made,
    // although its letters differ in case.
    EXPECT_EQ(
        Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), before + 1);
    EXPECT_EQ(Text(QStringLiteral(
                  "SELECT GROUP_CONCAT(DISTINCT m.name) FROM oc_product p JOIN oc_manufacturer m "
                  "ON m.manufacturer_id = p.manufacturer_id WHERE p.product_id IN (28, 29)")),
        QStringLiteral("Brand New Maker"));
    // The shop's path is "catalog/" and the bare file name; the local folders a and b do not
    // appear in it.
    EXPECT_EQ(Text(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 29")),
        QStringLiteral("catalog/thumb.png"));
    // The gallery keeps the packet's order, counted from 0, with files from both folders in one
    // gallery.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(image, ':', sort_order ORDER BY sort_order) "
                                  "FROM oc_product_image WHERE product_id = 29")),
        QStringLiteral("catalog/gallery1.png:0,catalog/gallery2.jpg:1"));
    // Written the day it ran.
    EXPECT_EQ(Text(QStringLiteral("SELECT DATE(date_modified) = CURDATE() FROM oc_product WHERE "
                                  "product_id = 28")),
        QStringLiteral("1"));

    // The pictures reach the server; the skipped ones never do.
    ASSERT_TRUE(test::SpinUntil([] { return IsAllFtpTasksDone(); }, 60000));
    // Equal byte for byte, so the picture is uploaded as the file was and not encoded again.
    EXPECT_EQ(files.stored(QStringLiteral("image/catalog/thumb.png")),
        PictureBytes("PNG", qRgb(200, 0, 0)));
    EXPECT_FALSE(files.stored(QStringLiteral("image/catalog/gallery1.png")).isEmpty());
    EXPECT_FALSE(files.stored(QStringLiteral("image/catalog/gallery2.jpg")).isEmpty());
    EXPECT_FALSE(files.exists(QStringLiteral("image/catalog/catalog-outside.png")));
    EXPECT_FALSE(files.exists(QStringLiteral("image/catalog/notes.jpg")));

    // Each thing skipped leaves one entry that names it: the unknown column, the picture outside
    // the two folders and the text file.
    const QStringList logged =
        Logged(QStringLiteral("TTillbayPluginsICEcatBridge.OnUpdateProducts()"));
    EXPECT_EQ(logged.filter(QStringLiteral("nonexistent_col")).size(), 1)
        << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("catalog-outside.png")).size(), 1);
    EXPECT_EQ(logged.filter(QStringLiteral("notes.jpg")).size(), 1);
    // Two of the four: 28 and 29. The record with id -1 and the one for product 30, which asked
    // for nothing, are not counted.
    EXPECT_EQ(Catalog->Alerts, QStringList{QStringLiteral("2 product(s) updated from IceCat.")});
}

// Forces the insert of the new picture to fail and expects the old gallery to be there still.
TEST_P(CatalogBridgeTest, AGalleryThatCannotBeWrittenLeavesTheProductsPicturesAsTheyWere)
{
    const test::TestShop files(Shop.name());
    UseShopFtp(files);
    // The row ids are part of the text, so old rows that were deleted and inserted again under new
    // ids would show as a change too.
    const QString gallery = QStringLiteral(
        "SELECT GROUP_CONCAT(product_image_id, ':', image ORDER BY product_image_id) FROM "
        "oc_product_image WHERE product_id = 30");
    const QString before = Text(gallery);
    // Product 30 needs a gallery to begin with, or there would be nothing to lose and the test
    // would prove nothing.
    ASSERT_FALSE(before.isEmpty());
    // The shop refuses the new row (a trigger stands for any failed insert).
    Shop.exec(QStringLiteral(
        "CREATE TRIGGER tb_refuse_picture BEFORE INSERT ON oc_product_image FOR EACH ROW BEGIN "
        "IF NEW.image LIKE '%refused%' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
        "'picture refused'; END IF; END"));
    // The file name has to contain "refused", since the trigger turns away just such image paths.
    const QString picture = DataDir() + QStringLiteral("/icecat/refused.png");
    WriteFile(picture, PictureBytes("PNG", qRgb(1, 2, 3)));
    WriteBack(Packet(
        {{{u"ProductId"_s, u"30"_s}, {u"UpdateGalleryPic"_s, u"1"_s}, {u"GalleryPic"_s, picture}}},
        {}));
    // Dropped before the checks, so that a failing one cannot leave the trigger behind in the
    // shop.
    Shop.exec(QStringLiteral("DROP TRIGGER tb_refuse_picture"));
    EXPECT_EQ(Text(gallery), before);
    // The server's own error text reaches the log. With its single product failed the run updated
    // nothing, and so no closing message is shown either.
    EXPECT_EQ(Logged(QStringLiteral("TTillbayPluginsICEcatBridge.OnUpdateProducts()"))
                  .filter(QStringLiteral("picture refused"))
                  .size(),
        1);
    EXPECT_TRUE(Catalog->Alerts.isEmpty());
}

TEST_P(CatalogBridgeTest, CancelInTheProgressWindowAfterTheFirstProductLeavesTheRest)
{
    // Cancel pressed in the real window while it shows the second product.
    TAddonWindowSide side = AddonWindowSide();
    // Shared, because the callbacks are copied and kept by others while the test reads the count
    // at the end.
    const auto shown = std::make_shared<int>(0);
    // Wraps the real progress function instead of replacing it, so the window is the program's
    // own. The other members of the window side stay as they were, since side began as a copy of
    // the current one.
    side.CatalogWriteBackProgress = [shown](int AMax, const QString& ATemplate) {
        const std::function<bool(int)> real = OpenCatalogWriteBackProgress(AMax, ATemplate);
        return std::function<bool(int)>([real, shown](int APosition) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<TfmProgressDual*>(window);
                if (progress && progress->isVisible()) {
                    ++*shown;
                    // Pressed before real(2) is called, so the real function meets the press at
                    // position 2. By then product 28 is written and 29 is not.
                    if (APosition == 2)
                        progress->SetCancelButtonPressed(true);
                }
            }
            return real(APosition);
        });
    };
    SetAddonWindowSide(side);
    QList<QMap<QString, QString>> records;
    // Names of their own for this run, so the query can find exactly the products it wrote.
    for (const char* id : {"28", "29", "30"})
        records.append({{u"ProductId"_s, QString::fromLatin1(id)}, {u"UpdateProduct"_s, u"1"_s},
            {u"Product"_s, QStringLiteral("Cancelled run %1").arg(QString::fromLatin1(id))}});
    WriteBack(Packet(records, {}));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(product_id) FROM oc_product_description "
                                  "WHERE name LIKE 'Cancelled run %' AND language_id = 1")),
        QStringLiteral("28"));
    // Two reports with the window visible, for positions 1 and 2; a third would mean that the run
    // went on after Cancel.
    EXPECT_EQ(*shown, 2);
    // A cancelled run still closes with its message and counts what was written before the press.
    EXPECT_EQ(Catalog->Alerts, QStringList{QStringLiteral("1 product(s) updated from IceCat.")});
    // The window went with the run.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmProgressDual*>(window) && window->isVisible());
}

// Hands a packet in without waiting for its turn, unlike WriteBack, and unloads the add-ons at
// once.
TEST_P(CatalogBridgeTest, AWriteBackStillWaitingIsWrittenWhenTheAddonsGo)
{
    const QString file = Plugins.filePath(QStringLiteral("packet.xml"));
    WriteFile(file,
        Packet({{{u"ProductId"_s, u"31"_s}, {u"UpdateProduct"_s, u"1"_s},
                   {u"Product"_s, u"Written at the end"_s}}},
            {})
            .toUtf8());
    EXPECT_EQ(Run({QStringLiteral("catalog-write ") + file}),
        (QStringList{QStringLiteral("command"), QStringLiteral("catalog-write")}));
    ASSERT_EQ(PendingCatalogWriteBackCount(), 1);
    // The queue must be empty and the product written by the time this returns, as the test does
    // not wait in between. TearDown unloads again, so a second call has to be harmless.
    PluginManager().UnloadPlugins();  // the task run's end, the program's close
    EXPECT_EQ(PendingCatalogWriteBackCount(), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 31 "
                                  "AND language_id = 1")),
        QStringLiteral("Written at the end"));
}

TEST_P(CatalogBridgeTest, FeaturesBecomeAttributesOfKnownNamesOnly)
{
    // Takes an attribute that surely has a name in language 1. The name is decoded because the
    // packet carries plain text, while the table holds it escaped.
    const QString attribute = Text(QStringLiteral(
        "SELECT MIN(attribute_id) FROM oc_attribute_description WHERE language_id = 1"));
    const QString name = DecodeShopText(
        Text(QStringLiteral("SELECT name FROM oc_attribute_description WHERE attribute_id = %1 AND "
                            "language_id = 1")
                 .arg(attribute)));
    // Starts product 33 without attributes, so that what is found later came from this call.
    Shop.exec(QStringLiteral("DELETE FROM oc_product_attribute WHERE product_id = 33"));
    const QString attributes = Text(QStringLiteral("SELECT COUNT(*) FROM oc_attribute"));
    const QString file = Plugins.filePath(QStringLiteral("features.xml"));
    WriteFile(file,
        QStringLiteral("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                       "<FIELD attrname=\"FeatureName\" fieldtype=\"string\" WIDTH=\"100\"/>"
                       "<FIELD attrname=\"FeatureValue\" fieldtype=\"string\" WIDTH=\"100\"/>"
                       "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                       "<ROW FeatureName=\"%1\" FeatureValue=\"3.2 GHz &amp; more\"/>"
                       "<ROW FeatureName=\"No Such Feature\" FeatureValue=\"skipped\"/>"
                       "</ROWDATA></DATAPACKET>")
            .arg(name.toHtmlEscaped())
            .toUtf8());
    // Two calls in one script: product 33 with the packet, and product 34 with "-" in place of a
    // file. Both answer 1, so an unknown feature name in the packet does not count as a failure.
    EXPECT_EQ(Run({QStringLiteral("catalog-features 33 ") + file,
                  QStringLiteral("catalog-features 34 -")}),
        (QStringList{QStringLiteral("command"), QStringLiteral("catalog-features 1 "),
            QStringLiteral("catalog-features 1 ")}));
    // The list would have a second entry if the unknown feature had been stored as well; it holds
    // the one known attribute in language 1.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(attribute_id, ':', language_id) FROM "
                                  "oc_product_attribute WHERE product_id = 33")),
        attribute + QStringLiteral(":1"));
    EXPECT_EQ(DecodeShopText(Text(
                  QStringLiteral("SELECT text FROM oc_product_attribute WHERE product_id = 33"))),
        QStringLiteral("3.2 GHz & more"));
    // The number of attributes is unchanged: an unknown name is passed over and not added to the
    // shop's attributes.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM oc_attribute")), attributes);
}

TEST_P(CatalogBridgeTest, TheAddTaskDialogComesPresetAndItsUnitsPassSystemd)
{
    const QString units = Home() + QStringLiteral("/units");
    // A parent for the dialog that also offers the test's UI services. It lives on the stack and
    // must outlast the script run that opens the dialog.
    struct THolder : QWidget, IUiServicesHolder {
        explicit THolder(TUiServices& AUi) : Ui(AUi) { }
        TUiServices* HeldUiServices() const override { return &Ui; }
        TUiServices& Ui;
    } holder(Ui);
    TAddonWindowSide side = AddonWindowSide();
    // Captures the locals by reference, so it must not be called once the test has ended. The
    // window side is emptied further down, which drops it.
    side.CatalogAddTask = [&](const QString& AMethod, const QString& AConfig) {
        // A module of its own for the call, whose backend writes the units into the test's folder.
        TWindowsTaskDataModule module(
            std::make_unique<TSystemdTaskBackend>(QStringLiteral(TB_TASK_PATH), units, false));
        return AddAddonTaskWithDialog(module, &holder, AMethod, AConfig);
    };
    SetAddonWindowSide(side);
    QString method;
    QString config;
    // Runs while the dialog is open. The two presets are read before anything is edited, so they
    // are what the add-on's call put there; just the task name is filled in.
    Questions().onDialog<TfmAddSchedulerTask>([&](TfmAddSchedulerTask& ADialog) {
        method = ADialog.cbTaskExecuteMethod->currentData().toString();
        config = ADialog.cbTaskMethodSettings->currentText();
        ADialog.teTaskName->setEditText(QStringLiteral("Catalogue refresh"));
        // OK: the dialog's checks build the task.
        EXPECT_TRUE(ADialog.ConfirmInput());
    });
    // The bar parts the method from its settings. The answer 1 means that the task was added.
    EXPECT_EQ(Run({QStringLiteral("catalog-task testaddon.task|Second config")}),
        (QStringList{QStringLiteral("command"), QStringLiteral("catalog-task 1")}));
    EXPECT_EQ(method, QStringLiteral("testaddon.task"));
    EXPECT_EQ(config, QStringLiteral("Second config"));
    const QStringList made = QDir(units).entryList(
        {QStringLiteral("*.service"), QStringLiteral("*.timer")}, QDir::Files);
    // One service and one timer, as the test expects for one task. If the number is wrong, the
    // names found are printed.
    ASSERT_EQ(made.size(), 2) << made.join(u' ').toStdString();
    QStringList arguments{QStringLiteral("verify"), QStringLiteral("--user")};
    for (const QString& unit : made)
        arguments << QDir(units).filePath(unit);
    // started tells a tool that could not be run apart from one that ran and refused the units
    // with an exit code other than 0.
    const TSchedulerToolResult verify = test::RunSystemdAnalyze(Home(), arguments);
    EXPECT_TRUE(verify.started);
    EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString() << verify.err.toStdString();
    // value(0) gives an empty name if there is no service file; the path is then the folder
    // itself, which cannot be opened, so the ASSERT below stops the test.
    QFile service(QDir(units).filePath(made.filter(QStringLiteral(".service")).value(0)));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(service.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("testaddon.task"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Second config"))) << text.toStdString();

    // Without windows nothing opens: a log line and false.
    SetAddonWindowSide({});
    EXPECT_EQ(Run({QStringLiteral("catalog-task testaddon.task|First config")}),
        (QStringList{QStringLiteral("command"), QStringLiteral("catalog-task 0")}));
    // One entry for the whole test: the refused call logged it, and the earlier one with the
    // dialog did not.
    EXPECT_EQ(Logged(QStringLiteral("TTillbaySchedulerSupport.AddTaskToScheduler")).size(), 1);
}

// Runs each TEST_P above once for each of the two schemas; the plain TEST of the column types runs
// once.
INSTANTIATE_TEST_SUITE_P(BothSchemas, CatalogBridgeTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // GoogleTest accepts letters, digits and underscores in these names and wants them unique.
        // A third schema in the list needs a branch here, or it would get the name of the second.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
