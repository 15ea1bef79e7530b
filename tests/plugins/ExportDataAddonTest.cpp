// The export-data, custom-identifier, language, category and data-container
// objects on both
// shop fixtures, called by the test add-on's commands (the library opened
// with dlopen, the objects created through the host object): every data type
// gives the packet of its template with the template's aliases (read with
// xmllint) and the rows the client reads for the same statement; the
// selections of the products and customers windows; identifier lists and
// field lists, with names that are no column refused; the user's edited
// template; the custom identifier columns; the category tree in the language
// asked for; the data-container controller's full address, and the
// controller checks run by the second test add-on, which links the container
// library, giving the same answers as on the controller itself.
#include "ExportDataAddonSupport.h"
#include "addon/ControllerChecks.h"

#include "ControllerCheckLines.h"
#include "TestAddonSupport.h"

#include "catalog/Categories.h"
#include "catalog/CustomersTb.h"
#include "platform/dataset/DataPacketXml.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/TreeListModel.h"
#include "plugins/OCDataContainerController.h"
#include "plugins/served/ExportDataObjects.h"
#include "plugins/served/PluginSqlTemplates.h"
#include "products/Products.h"
#include "support/ListSelection.h"
#include "support/OrderSeeds.h"
#include "support/ShopLanguages.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <cstdlib>
#include <new>

namespace tb::uitest {
namespace {

// A cell for comparison: numbers by value, date-times in the client's form.
QString Cell(const QString& AText)
{
    // Cells that parse as numbers are rewritten with 15 significant digits, so "100.0000" from the
    // server and "100" from a packet both become "100". Text that merely looks numeric is folded
    // too, "007" to "7", which does no harm to the comparison as long as both sides pass through
    // here.
    bool ok = false;
    const double number = AText.toDouble(&ok);
    if (ok && !AText.trimmed().isEmpty())
        return QString::number(number, 'g', 15);
    return AText;
}

// What `mariadb --xml` gives for the statement: one list of cells per row
// (NULL as "<NULL>").
QList<QStringList> ClientXmlRows(const QString& ADatabase, const QString& ASql)
{
    // The statement goes through the stock command-line client and not through the program's own
    // connection, so the expected rows don't depend on the code under test. The client takes
    // --no-defaults only as its first option; behind another one it would be rejected.
    const test::ServerAddress a = test::testServer();
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + a.socket,
        QStringLiteral("--user=") + a.user};
    if (!a.password.isEmpty())
        args << QStringLiteral("--password=") + a.password;
    args << ADatabase << QStringLiteral("--xml") << QStringLiteral("-e") << ASql;
    QProcess client;
    client.start(QStringLiteral("mariadb"), args);
    // The EXPECTs record a failure but don't leave the function. A client that can't run or exits
    // with an error gives whatever rows could be parsed, usually none, and the caller then reports
    // a second mismatch.
    EXPECT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().constData();
    QList<QStringList> rows;
    // The client writes a carriage return as it is, which an XML reader
    // would fold into the line feed after it.
    QXmlStreamReader xml(client.readAllStandardOutput().replace('\r', "&#13;"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            // The row element opens before its fields, so the empty list appended here is the one
            // that rows.last() fills below. A field outside a row would find no list to append to.
            rows.append(QStringList());
        } else if (xml.name() == u"field") {
            // The nil attribute has to be read before readElementText, which moves the reader on
            // to the end tag, where the attributes are gone. The NULL marker keeps a missing value
            // apart from an empty string.
            const bool null = xml.attributes().value(QStringLiteral("xsi:nil")) == u"true";
            const QString text = xml.readElementText();
            rows.last() << (null ? QStringLiteral("<NULL>") : Cell(text));
        }
    }
    return rows;
}

// The rows of a packet in the same form.
QList<QStringList> PacketRows(const QString& APacket)
{
    // The packet is loaded into a dataset and read back as typed values, so what is compared is
    // what a reader of the packet gets, not its XML text.
    TMemDataSet data;
    LoadClientDataSetFromXml(data, APacket);
    QList<QStringList> rows;
    for (qsizetype r = 0; r < data.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < data.fieldCount(); ++c) {
            // Three cases mirror the client's output: NULL becomes the same marker, a date-time is
            // written as in "2024-01-31 09:05:00" with no time zone or fraction, and the rest goes
            // through Cell so that numbers compare by value.
            const QVariant value = data.valueAt(r, c);
            if (value.isNull())
                row << QStringLiteral("<NULL>");
            else if (value.typeId() == QMetaType::QDateTime)
                row << value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else
                row << Cell(value.toString());
        }
        rows << row;
    }
    return rows;
}

// The field names of a packet file, as xmllint reads them.
QStringList PacketFieldNames(const QString& AFile)
{
    // A second XML reader, separate from the program's loader, looks at the packet, so a file that
    // the loader alone would accept still fails here. An XPath that finds nothing also makes
    // xmllint exit with an error, so a packet without fields fails the exit check.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
        {QStringLiteral("--xpath"), QStringLiteral("//METADATA/FIELDS/FIELD/@attrname"), AFile});
    EXPECT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().constData();
    QStringList names;
    // xmllint prints the attributes whole, as in attrname="ProductID", and the capture takes the
    // text between the quotes. The names come in document order, so comparing the list also checks
    // the order of the columns.
    const QRegularExpression attribute(QStringLiteral("attrname=\"([^\"]*)\""));
    auto it = attribute.globalMatch(QString::fromUtf8(xmllint.readAllStandardOutput()));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// The rows equal, or the first cell that differs.
::testing::AssertionResult SameRows(
    const QList<QStringList>& AActual, const QList<QStringList>& AExpected)
{
    // The row counts, and then the cell counts of the row, are compared before any cell is read.
    // Without that, at() on the expected side could run past its end.
    if (AActual.size() != AExpected.size())
        return ::testing::AssertionFailure()
            << AActual.size() << " rows, expected " << AExpected.size();
    for (qsizetype r = 0; r < AActual.size(); ++r) {
        if (AActual.at(r).size() != AExpected.at(r).size())
            return ::testing::AssertionFailure() << "row " << r << ": " << AActual.at(r).size()
                                                 << " cells, expected " << AExpected.at(r).size();
        for (qsizetype c = 0; c < AActual.at(r).size(); ++c) {
            const QString& actual = AActual.at(r).at(c);
            const QString& expected = AExpected.at(r).at(c);
            if (actual != expected) {
                // Skips the common start of the two cells so that the message begins at the
                // difference. For "Flat rate" against "Flat Rate" the position is 5 and the texts
                // shown are "rate" and "Rate". At most 40 characters are printed because a product
                // description can be very long, and a code of 0 means that side ended there.
                qsizetype at = 0;
                while (
                    at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
                    ++at;
                return ::testing::AssertionFailure()
                    << "row " << r << " cell " << c << " from character " << at << ": \""
                    << actual.mid(at, 40).toStdString() << "\" (U+"
                    << (at < actual.size() ? actual.at(at).unicode() : 0) << "), expected \""
                    << expected.mid(at, 40).toStdString() << "\" (U+"
                    << (at < expected.size() ? expected.at(at).unicode() : 0) << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The seven columns that both order types begin with. It has to stay above kAliases, which copies
// it while being built: objects in one source file are initialised in the order they are defined.
// The list below is indexed by data type, 0 to 5, and its names stand in packet order.
const QStringList kOrderHead{QStringLiteral("OrderID"), QStringLiteral("Name"),
    QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("FirstName"),
    QStringLiteral("LastName"), QStringLiteral("Company")};

// The output columns each data type promises its add-ons.
const QList<QStringList> kAliases{
    {QStringLiteral("ProductID"), QStringLiteral("ProductCode"), QStringLiteral("Product"),
        QStringLiteral("Price"), QStringLiteral("Active"), QStringLiteral("Description"),
        QStringLiteral("Quantity"), QStringLiteral("Weight")},
    {QStringLiteral("ProductID"), QStringLiteral("ProductCode"), QStringLiteral("Product")},
    {QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Salutation"),
        QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("CustomerName"),
        QStringLiteral("BillToContact"), QStringLiteral("ShipToName"), QStringLiteral("Company"),
        QStringLiteral("BillAddressAddr1"), QStringLiteral("BillAddressAddr2"),
        QStringLiteral("BillAddressCity"), QStringLiteral("BillAddressState"),
        QStringLiteral("BillAddressCountry"), QStringLiteral("BillAddressPostalCode"),
        QStringLiteral("ShipAddressAddr1"), QStringLiteral("ShipAddressAddr2"),
        QStringLiteral("ShipAddressCity"), QStringLiteral("ShipAddressState"),
        QStringLiteral("ShipAddressCountry"), QStringLiteral("ShipAddressPostalCode"),
        QStringLiteral("Phone"), QStringLiteral("Fax"), QStringLiteral("Email"),
        QStringLiteral("WebAddress")},
    {QStringLiteral("customer_id"), QStringLiteral("Name"), QStringLiteral("FirstName"),
        QStringLiteral("LastName"), QStringLiteral("customer")},
    kOrderHead
        + QStringList{QStringLiteral("Phone"), QStringLiteral("URL"), QStringLiteral("Email")},
    kOrderHead
        + QStringList{QStringLiteral("BillToContact"), QStringLiteral("BillAddressAddr1"),
            QStringLiteral("BillAddressAddr2"), QStringLiteral("BillAddressCity"),
            QStringLiteral("BillAddressState"), QStringLiteral("BillAddressCountry"),
            QStringLiteral("BillAddressPostalCode"), QStringLiteral("ShipToName"),
            QStringLiteral("ShipAddressAddr1"), QStringLiteral("ShipAddressAddr2"),
            QStringLiteral("ShipAddressCity"), QStringLiteral("ShipAddressState"),
            QStringLiteral("ShipAddressCountry"), QStringLiteral("ShipAddressPostalCode"),
            QStringLiteral("Phone"), QStringLiteral("Fax"), QStringLiteral("Email"),
            QStringLiteral("WebAddress"), QStringLiteral("PaymentMethod"),
            QStringLiteral("ShippingMethod"), QStringLiteral("ProductID"),
            QStringLiteral("OrderedPrice"), QStringLiteral("Quantity"),
            QStringLiteral("ProductCode"), QStringLiteral("Product"), QStringLiteral("Price"),
            QStringLiteral("Discount"), QStringLiteral("Subtotal"), QStringLiteral("Tax"),
            QStringLiteral("ShippingCost"), QStringLiteral("Total")},
};

// Fixture of the tests that need customers and orders. SetUp seeds the rows, and TemplateSql
// rebuilds the statement the add-on's call should have run, so that a test can give it to the
// command-line client and compare the two answers.
class ExportDataAddonTest : public ExportDataAddonShop {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves only that function, so the fatal state is
        // checked here before any seeding uses the shop connection.
        ExportDataAddonShop::SetUp();
        if (HasFatalFailure())
            return;
        // Customers 11 to 13, one with an address; two orders, one with a
        // coupon and one with a voucher, in the shop's status names.
        test::SetSessionSqlMode(Shop.connection(), test::SqlSession::NonStrict);
        // Customer 11 gets the address and the others stay without one, so the customer export
        // covers both cases. The three customers are also the count the tests below expect.
        test::SeedPickerCustomers(Shop.connection());
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_address (customer_id, firstname, lastname, company, address_1, "
            "address_2, city, postcode, country_id, zone_id, custom_field) VALUES (11, 'Ann', "
            "'Active', 'Ann & Co', '1 High St', '', 'Leeds', 'LS1', 222, 3563, '')"));
        // Builds one order line from the six values in which the seeded lines differ and leaves
        // the other members of SeedOrderLine at their defaults.
        const auto line = [](int AProduct, const QString& AName, const QString& AModel,
                              int AQuantity, double APrice, double ATax) {
            test::SeedOrderLine result;
            result.productId = AProduct;
            result.name = AName;
            result.model = AModel;
            result.quantity = AQuantity;
            result.price = APrice;
            result.tax = ATax;
            return result;
        };
        test::SeedOrder first;
        first.orderId = 7;
        first.lines = {
            line(28, QStringLiteral("HTC Touch HD"), QStringLiteral("Product 1"), 2, 100, 20),
            line(30, QStringLiteral("Canon EOS 5D"), QStringLiteral("Product 3"), 1, 80, 16)};
        // The totals add up from the lines: 2 x 100 + 80 = 280, plus 5 for shipping, less 10 for
        // the coupon, gives 275. The coupon is stored as a negative amount, which is what the
        // Discount check relies on.
        first.totals = {{QStringLiteral("sub_total"), QStringLiteral("Sub-Total"), 280, 1},
            {QStringLiteral("shipping"), QStringLiteral("Flat Shipping Rate"), 5, 3},
            {QStringLiteral("coupon"), QStringLiteral("Coupon"), -10, 4},
            {QStringLiteral("total"), QStringLiteral("Total"), 275, 9}};
        test::SeedOrderRows(Shop, first);
        test::SeedOrder second;
        second.orderId = 8;
        // A status set explicitly, unlike that of the first order, which keeps the default of
        // SeedOrder.
        second.orderStatusId = 5;
        second.lines = {
            line(40, QStringLiteral("iPhone"), QStringLiteral("product 11"), 1, 101, 0)};
        // Here the reduction is a voucher and there is no coupon line: 101 - 1 = 100. This order
        // therefore exercises the fallback of the Discount column.
        second.totals = {{QStringLiteral("sub_total"), QStringLiteral("Sub-Total"), 101, 1},
            {QStringLiteral("voucher"), QStringLiteral("Voucher"), -1, 4},
            {QStringLiteral("total"), QStringLiteral("Total"), 100, 9}};
        test::SeedOrderRows(Shop, second);
    }
    // The template of the type as it runs: filter, language and prefix filled.
    QString TemplateSql(int AType, const QString& AFilter = {})
    {
        // The same template lookup the program offers is used, and the three markers are then
        // filled by hand. With no filter given, the marker is replaced by nothing and the
        // statement covers the whole shop. A filter is inserted before the prefix is filled, so a
        // prefix marker inside it would be replaced too.
        QString sql = GetPluginSqlTemplate(ExportTemplateName(AType));
        sql.replace(QStringLiteral("/*FILTER*/"), AFilter);
        sql.replace(QStringLiteral("%d"), QString::number(GetCurrentLanguageId()));
        sql.replace(QStringLiteral("/*PREFIX*/"), QStringLiteral("oc_"));
        return sql;
    }
    // Gives the scalar as text; callers that need a number convert it themselves, others compare
    // the string directly.
    QString Int(const QString& ASql) { return Shop.scalar(ASql).toString(); }
};

TEST_P(ExportDataAddonTest, EveryDataTypeGivesItsTemplatesColumnsAndTheClientsRows)
{
    QStringList script;
    // Seven calls for six data types: 6 is past the last one and shows what an unknown type gives.
    // Each call writes its own file, all0 to all6, so one script run serves the checks that
    // follow.
    for (int type = 0; type <= 6; ++type)
        script << QStringLiteral("exportdata-all %1 %2")
                      .arg(File(QStringLiteral("all%1").arg(type)))
                      .arg(type);
    RunScript(script);
    QStringList expectedOutput;
    for (int type = 0; type <= 6; ++type)
        expectedOutput << QStringLiteral("exportdata-all ok");
    // The answer for type 6 is "ok" as well, so an unknown type is no error to the add-on; the
    // difference shows in its file, which is empty. The check is fatal because the files mean
    // nothing if a call failed.
    ASSERT_EQ(Output(), expectedOutput);
    // The loop stops at 5 because kAliases has six entries and type 6 has no template columns to
    // compare.
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        const QString file = File(QStringLiteral("all%1").arg(type));
        EXPECT_EQ(PacketFieldNames(file), kAliases.at(type));
        const QList<QStringList> client = ClientXmlRows(Shop.name(), TemplateSql(type));
        // Two empty results would be equal and prove nothing, so the seeded shop has to give at
        // least one row for each type.
        EXPECT_FALSE(client.isEmpty());
        EXPECT_TRUE(SameRows(PacketRows(Read(file)), client));
    }
    // The rows the shop holds: every product once, an order line each.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("all0")))).size(),
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt());
    // Order 7 has two lines and order 8 has one, and the packet carries one row per order line: 2
    // + 1 = 3.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("all5")))).size(), 3);
    // The discount is the coupon's, else the voucher's, without its sign.
    const QList<QStringList> details = PacketRows(Read(File(QStringLiteral("all5"))));
    // The position is looked up by name, here 33, so the check still holds when columns are added
    // to the list in front of it.
    const qsizetype discount = kAliases.at(5).indexOf(QStringLiteral("Discount"));
    // Row 0 is the first line of order 7, whose coupon is -10, and row 2 is the line of order 8,
    // whose voucher is -1. The export shows them as 10 and 1. Reading these rows by position
    // relies on order 7 coming before order 8.
    EXPECT_EQ(details.at(0).at(discount), QStringLiteral("10"));
    EXPECT_EQ(details.at(2).at(discount), QStringLiteral("1"));
    // Another value gives nothing.
    EXPECT_TRUE(Read(File(QStringLiteral("all6"))).isEmpty());
}

TEST_P(ExportDataAddonTest, SelectionsIdListsAndFieldsWithNamesThatAreNoColumnRefused)
{
    // The products window with two products selected; no customers window.
    QPointer<TfmProducts> products;
    // The two products selected in the window are the same two the identifier lists below name, so
    // one filter text serves both ways of choosing rows.
    QList<qint32> chosen{28, 30};
    SelectInProductsWindow(Ui, 20, chosen, products);
    if (HasFatalFailure())
        return;

    // A column name an add-on passes never becomes SQL of its own.
    const QString products2 = Int(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    // The products selection is meant to serve types 0 and 1, while type 2 has no window to take a
    // selection from. The identifier lists mix in "x", which is no number, once between valid ones
    // and once alone. The refused calls share one file name because nothing is read back from it.
    RunScript({
        QStringLiteral("exportdata-selected %1 0").arg(File(QStringLiteral("selected0"))),
        QStringLiteral("exportdata-selected %1 1").arg(File(QStringLiteral("selected1"))),
        QStringLiteral("exportdata-selected %1 2").arg(File(QStringLiteral("selected2"))),
        QStringLiteral("exportdata-ids %1 0 28,x,30").arg(File(QStringLiteral("ids0"))),
        QStringLiteral("exportdata-ids %1 4 x,8").arg(File(QStringLiteral("ids4"))),
        QStringLiteral("exportdata-ids %1 0 x").arg(File(QStringLiteral("idsnone"))),
        QStringLiteral("exportdata-fields %1 0 30,28 p_model,pd_name")
            .arg(File(QStringLiteral("fields0"))),
        QStringLiteral("exportdata-fields %1 2 11,12 email, firstname")
            .arg(File(QStringLiteral("fields2"))),
        QStringLiteral("exportdata-fields %1 0 28 p_model; DROP TABLE oc_product")
            .arg(File(QStringLiteral("refused"))),
        QStringLiteral("exportdata-fields %1 2 11 email FROM oc_customer; DROP TABLE oc_customer")
            .arg(File(QStringLiteral("refused"))),
        QStringLiteral("exportdata-fields %1 0 28 p_nonexistent")
            .arg(File(QStringLiteral("refused"))),
        QStringLiteral("exportdata-idfield 0"),
        QStringLiteral("exportdata-idfield 3"),
        QStringLiteral("exportdata-idfield 5"),
        QStringLiteral("exportdata-idfield 9"),
    });
    // One answer per command in script order. The space in "email, firstname" is tolerated, while
    // a name that is no column comes back whole in the error message, including any SQL behind it.
    // Type 9 has no identifier field and answers with an empty name.
    EXPECT_EQ(Output(),
        (QStringList{QStringLiteral("exportdata-selected ok"),
            QStringLiteral("exportdata-selected ok"), QStringLiteral("exportdata-selected ok"),
            QStringLiteral("exportdata-ids ok"), QStringLiteral("exportdata-ids ok"),
            QStringLiteral("exportdata-ids ok"), QStringLiteral("exportdata-fields ok"),
            QStringLiteral("exportdata-fields ok"),
            QStringLiteral("error Unknown field \"p_model; DROP TABLE oc_product\""),
            QStringLiteral(
                "error Unknown field \"email FROM oc_customer; DROP TABLE oc_customer\""),
            QStringLiteral("error Unknown field \"p_nonexistent\""),
            QStringLiteral("idfield product_id"), QStringLiteral("idfield customer_id"),
            QStringLiteral("idfield order_id"), QStringLiteral("idfield ")}));
    // The product count was taken before the script ran, so an equal count shows that the table is
    // still there and lost no rows to the DROP TABLE text. The customers are checked the same way
    // against the three seeded ones.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer")), QStringLiteral("3"));
    // The empty name for type 9 is also reported in the log; the call itself raises no error to
    // the add-on.
    EXPECT_TRUE(
        Logged(QStringLiteral("[TTillbayExportData.GetIdFieldName()]: Unknown TillbayDataType")));

    // This text is put where the filter marker stands in the template, so the alias has to be the
    // one the template uses: p for products and o for orders. For "28,x,30" the expected list is
    // (28,30), which shows that the bad entry is dropped and the valid ones kept.
    const QString productFilter = QStringLiteral("WHERE (p.product_id in (28,30))");
    for (const auto& [file, type, filter] :
        {std::tuple{QStringLiteral("selected0"), 0, productFilter},
            std::tuple{QStringLiteral("selected1"), 1, productFilter},
            std::tuple{QStringLiteral("selected2"), 2, QString()},  // every customer
            std::tuple{QStringLiteral("ids0"), 0, productFilter},
            std::tuple{QStringLiteral("ids4"), 4, QStringLiteral("WHERE (o.order_id in (8))")}}) {
        SCOPED_TRACE(file.toStdString());
        const QList<QStringList> rows = PacketRows(Read(File(file)));
        EXPECT_TRUE(SameRows(rows, ClientXmlRows(Shop.name(), TemplateSql(type, filter))));
        // The counts are fixed as well, because equal row lists alone would also pass if the
        // filter matched nothing on both sides: three customers, one order and two products.
        EXPECT_EQ(rows.size(), type == 2 ? 3 : type == 4 ? 1 : 2);
    }
    // When no valid identifier is left the packet is empty. Falling back to an empty filter here
    // would export the whole shop instead.
    EXPECT_TRUE(Read(File(QStringLiteral("idsnone"))).isEmpty());

    // The fields asked for, the names in the current language, prefixed.
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("fields0"))),
        (QStringList{QStringLiteral("p_model"), QStringLiteral("pd_name")}));
    // The columns follow the order asked for, while the rows come by product_id: the call named 30
    // before 28 and the expected statement sorts them the other way round.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("fields0")))),
        ClientXmlRows(Shop.name(),
            QStringLiteral("SELECT p.model, d.name FROM oc_product p LEFT JOIN "
                           "oc_product_description d ON d.product_id = p.product_id AND "
                           "d.language_id = %1 WHERE p.product_id IN (28, 30) ORDER BY "
                           "p.product_id")
                .arg(GetCurrentLanguageId())));
    // Customer fields are passed by their bare column names, without the p_ and pd_ prefixes the
    // product fields carry, since they come from a single table.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("fields2")))),
        ClientXmlRows(Shop.name(),
            QStringLiteral("SELECT email, firstname FROM oc_customer WHERE customer_id IN (11, "
                           "12) ORDER BY customer_id")));
    // The window is freed by the test. QPointer turns null if the window has already been
    // destroyed, and deleting null does nothing.
    delete products.data();
}

TEST_P(ExportDataAddonTest, FieldListsAndTheUsersEditedTemplate)
{
    // The first call runs the products template so that the user's copy of it exists for the
    // second half of the test. A field list call without names returns the full list, and names
    // after the type are fields to leave out.
    RunScript({
        QStringLiteral("exportdata-all %1 0").arg(File(QStringLiteral("first"))),
        QStringLiteral("exportdata-fieldlist %1 0").arg(File(QStringLiteral("list0"))),
        QStringLiteral("exportdata-fieldlist %1 0 ProductName,p_sku, ProductCode")
            .arg(File(QStringLiteral("list0ignored"))),
        QStringLiteral("exportdata-fieldlist %1 2").arg(File(QStringLiteral("list2"))),
        QStringLiteral("exportdata-fieldlist %1 4").arg(File(QStringLiteral("list4"))),
    });
    ASSERT_EQ(Output().size(), 5);
    const QStringList all = PacketFieldNames(File(QStringLiteral("list0")));
    for (const QString& name : {QStringLiteral("p_product_id"), QStringLiteral("p_model"),
             QStringLiteral("p_sku"), QStringLiteral("pd_name"), QStringLiteral("pd_description")})
        EXPECT_TRUE(all.contains(name)) << name.toStdString();
    // The language row repeats the product's key and carries the language id, both used only to
    // join it to the product, so neither is offered as a field.
    EXPECT_FALSE(all.contains(QStringLiteral("pd_product_id")));
    EXPECT_FALSE(all.contains(QStringLiteral("pd_language_id")));
    // The ignored names may be aliases or prefixed columns: ProductName removes pd_name, p_sku
    // removes itself and ProductCode removes p_model. The expected list is derived from the full
    // one, so the order of the remaining fields is checked too.
    QStringList withoutIgnored = all;
    for (const QString& name :
        {QStringLiteral("pd_name"), QStringLiteral("p_sku"), QStringLiteral("p_model")})
        withoutIgnored.removeAll(name);
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("list0ignored"))), withoutIgnored);
    // A field list travels as a packet with columns and no rows; the names are in its metadata.
    EXPECT_TRUE(PacketRows(Read(File(QStringLiteral("list0")))).isEmpty());
    // The expected number comes from the server's own catalogue, because the two shop schemas need
    // not have the same customer columns.
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("list2"))).size(),
        Int(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
                           "= DATABASE() AND TABLE_NAME = 'oc_customer'"))
            .toInt());
    EXPECT_TRUE(
        PacketFieldNames(File(QStringLiteral("list4"))).contains(QStringLiteral("order_id")));

    // The user's copy is written on first use; an edit of it is what runs,
    // and without it the program's text comes back.
    const QString copy = PluginsWorkFilesDir() + QStringLiteral("ExportProductsSQL.sql");
    ASSERT_TRUE(QFile::exists(copy));
    {
        // The inner block closes the file before the next script runs, so the edited text has
        // reached the disk by the time the template is read. Truncating matters because the new
        // text may be shorter than the old one, whose tail would otherwise remain.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The edited statement differs from the program's in its columns, order and row limit, so
        // its use can't be mistaken for the built-in one. It keeps the prefix and filter markers,
        // which are still filled in an edited text.
        file.write("SELECT p.product_id AS ProductID, p.sku AS Code FROM /*PREFIX*/product p "
                   "/*FILTER*/ ORDER BY p.product_id DESC LIMIT 2");
    }
    RunScript({QStringLiteral("exportdata-all %1 0").arg(File(QStringLiteral("edited"))),
        QStringLiteral("exportdata-ids %1 0 28").arg(File(QStringLiteral("editedids")))});
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("edited"))),
        (QStringList{QStringLiteral("ProductID"), QStringLiteral("Code")}));
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("edited")))),
        ClientXmlRows(Shop.name(),
            QStringLiteral(
                "SELECT product_id, sku FROM oc_product ORDER BY product_id DESC LIMIT 2")));
    // With the filter for product 28 in place the edited statement finds one row, although its
    // limit would allow two.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("editedids")))).size(), 1);
    // Once the copy is gone, the next export has to write it again. The check on the columns shows
    // that the built-in statement ran, and the check on the file shows that the new copy equals
    // the built-in text.
    ASSERT_TRUE(QFile::remove(copy));
    RunScript({QStringLiteral("exportdata-all %1 0").arg(File(QStringLiteral("restored")))});
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("restored"))), kAliases.at(0));
    QFile restored(copy);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(restored.readAll()),
        GetPluginSqlResource(QStringLiteral("ExportProductsSQL")));
}

TEST_P(ExportDataAddonTest, CustomIdentifierColumns)
{
    // One column of each kind on the products, written as an add-on does.
    RunScript({
        QStringLiteral("exportdata-customcreate 0 0 shop_ref"),
        QStringLiteral("exportdata-customcreate 1 0 shop_num"),
        QStringLiteral("exportdata-customcreate 1 4 order_num"),
        QStringLiteral("exportdata-customcreate 0 1 never"),
        QStringLiteral("exportdata-customlist 0 0"),
        QStringLiteral("exportdata-customlist 1 1"),
        QStringLiteral("exportdata-customlist 1 4"),
        QStringLiteral("exportdata-customlist 0 9"),
        QStringLiteral("exportdata-customset 0 28 shop_num int 4711"),
        QStringLiteral("exportdata-customset 0 28 shop_ref text O'Brien `x`"),
        QStringLiteral("exportdata-customset 0 30 shop_ref text second"),
        QStringLiteral("exportdata-customset 0 30 shop_num int 12"),
        QStringLiteral("exportdata-customset 0 30 shop_num null"),
        QStringLiteral("exportdata-customset 0 28 shop_ref double 1.5"),
        QStringLiteral("exportdata-customset 0 0'OR'1'='1 shop_ref text everyone"),
        // A column the shop's forms post is stored in their escaped form.
        QStringLiteral("exportdata-customset 0 30 sku text A & B"),
        QStringLiteral("exportdata-customrelation %1 0 shop_ref")
            .arg(File(QStringLiteral("relation"))),
        QStringLiteral("exportdata-customrelation %1 0 shop_ref` FROM oc_user; --")
            .arg(File(QStringLiteral("badrelation"))),
        QStringLiteral("exportdata-customrelation %1 0 sku").arg(File(QStringLiteral("escaped"))),
    });
    // The script gives 19 lines: 4 creates at 0 to 3, 4 lists at 4 to 7, 8 sets at 8 to 15 and 3
    // relations at 16 to 18. The positions used below depend on this, so a command added to the
    // script shifts them.
    const QStringList output = Output();
    ASSERT_EQ(output.size(), 19);
    // Nothing after the command name means success; an error text would follow it. The three
    // accepted columns are two on the products and one on the orders.
    EXPECT_EQ(output.mid(0, 3),
        (QStringList{QStringLiteral("customcreate "), QStringLiteral("customcreate "),
            QStringLiteral("customcreate ")}));
    EXPECT_TRUE(output.at(3).startsWith(QStringLiteral("customcreate ")));
    EXPECT_GT(output.at(3).size(), QStringLiteral("customcreate ").size());  // the server's error
    // Columns by type; the shop's own columns never listed.
    EXPECT_EQ(output.mid(4, 4),
        (QStringList{QStringLiteral("customlist shop_ref"), QStringLiteral("customlist shop_num"),
            QStringLiteral("customlist order_num"), QStringLiteral("customlist ")}));
    // Five values are accepted, among them one with a quote and backticks and a NULL that clears
    // the 12 written just before. The sixth, a double for a text column, is refused for its type
    // before it can replace the stored value, as the rows read below confirm.
    EXPECT_EQ(output.mid(8, 6),
        (QStringList{QStringLiteral("customset "), QStringLiteral("customset "),
            QStringLiteral("customset "), QStringLiteral("customset "),
            QStringLiteral("customset "),
            QStringLiteral("customset Incorrect custom id value type")}));
    // An identifier is a value: it matches no row (or the server refuses
    // the comparison), it never widens the statement.
    EXPECT_TRUE(output.at(14).startsWith(QStringLiteral("customset ")));
    EXPECT_EQ(output.at(15), QStringLiteral("customset "));
    EXPECT_EQ(
        Shop.scalar(QStringLiteral("SELECT sku FROM oc_product WHERE product_id = 30")).toString(),
        QStringLiteral("A &amp; B"));
    // The relation call answers "ok" even for a column name carrying SQL; the refusal shows only
    // in its empty packet, which is checked further down.
    EXPECT_EQ(output.mid(16),
        (QStringList{QStringLiteral("exportdata-customrelation ok"),
            QStringLiteral("exportdata-customrelation ok"),
            QStringLiteral("exportdata-customrelation ok")}));
    // Reads the columns straight from the shop. Two rows are all that hold a value, so "everyone"
    // reached no product, and shop_num of product 30 is NULL again after the 12. This helper
    // writes NULL as plain "NULL", unlike ClientXmlRows.
    EXPECT_EQ(
        test::MariadbClientRows(Shop.name(),
            QStringLiteral("SELECT product_id, shop_ref, shop_num FROM oc_product WHERE "
                           "shop_ref IS NOT NULL OR shop_num IS NOT NULL ORDER BY product_id")),
        (QList<QStringList>{
            {QStringLiteral("28"), QStringLiteral("O'Brien `x`"), QStringLiteral("4711")},
            {QStringLiteral("30"), QStringLiteral("second"), QStringLiteral("NULL")}}));
    // A relation row holds the custom value first and the product's identifier second. Products
    // without a value in the column are left out, so two rows remain.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("relation")))),
        (QList<QStringList>{{QStringLiteral("O'Brien `x`"), QStringLiteral("28")},
            {QStringLiteral("second"), QStringLiteral("30")}}));
    EXPECT_TRUE(Read(File(QStringLiteral("badrelation"))).isEmpty());
    // What was written escaped is handed back as the add-on wrote it.
    QList<QStringList> product30;
    // Other products can have a sku as well, so the row of product 30 is picked by its identifier
    // in the second cell. value() gives an empty string for a row that is too short, where at()
    // would stop the run.
    for (const QStringList& row : PacketRows(Read(File(QStringLiteral("escaped")))))
        if (row.value(1) == u"30")
            product30 << row;
    EXPECT_EQ(product30, (QList<QStringList>{{QStringLiteral("A & B"), QStringLiteral("30")}}));
    // The list call for type 9 answered with an empty list; the log line is what tells it apart
    // from a type that simply has no custom columns.
    EXPECT_TRUE(Logged(
        QStringLiteral("[TTillbayCustomID.GetCustomIDFieldList()]: Unknown TillbayDataType")));
}

TEST_P(ExportDataAddonTest, LanguagesAndTheCategoryTreeInTheLanguageAskedFor)
{
    // The second language gets names marked with "DE ", because copied names would be the same in
    // both languages and a tree read in the wrong one would go unnoticed.
    test::AddShopLanguage(Shop, 2, QStringLiteral("de-de"), QStringLiteral("Deutsch"));
    Shop.exec(QStringLiteral("UPDATE oc_category_description SET name = CONCAT('DE ', name) "
                             "WHERE language_id = 2"));
    RunScript({
        QStringLiteral("exportdata-languages %1").arg(File(QStringLiteral("languages"))),
        QStringLiteral("exportdata-language"),
        QStringLiteral("exportdata-categories %1 2").arg(File(QStringLiteral("tree2"))),
        QStringLiteral("exportdata-categories %1 1").arg(File(QStringLiteral("tree1"))),
        QStringLiteral("exportdata-categories %1 77").arg(File(QStringLiteral("tree77"))),
    });
    ASSERT_EQ(Output().size(), 5);
    // The language the add-on is told is compared with the program's own current one, which is
    // also the fallback expected for language 77 below.
    EXPECT_EQ(Output().at(1), QStringLiteral("language %1").arg(GetCurrentLanguageId()));
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("languages"))),
        (QStringList{QStringLiteral("lang_id"), QStringLiteral("lang_name")}));
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("languages")))),
        ClientXmlRows(Shop.name(), QStringLiteral("SELECT language_id, name FROM oc_language")));
    // The language stands in the join condition and not in a WHERE clause, so a category without a
    // name in that language stays in the tree with a NULL name. The placeholder is filled once for
    // each tree compared.
    const QString tree = QStringLiteral(
        "SELECT c.category_id, cd.name, c.parent_id FROM oc_category c LEFT JOIN "
        "oc_category_description cd ON c.category_id = cd.category_id AND cd.language_id = %1 "
        "ORDER BY c.sort_order");
    EXPECT_EQ(PacketFieldNames(File(QStringLiteral("tree2"))),
        (QStringList{QStringLiteral("store_cat_id"), QStringLiteral("store_cat_name"),
            QStringLiteral("store_cat_parent_id")}));
    const QList<QStringList> german = PacketRows(Read(File(QStringLiteral("tree2"))));
    EXPECT_EQ(german, ClientXmlRows(Shop.name(), tree.arg(2)));
    // The next check reads the first row, so an empty tree has to end the test here.
    ASSERT_FALSE(german.isEmpty());
    EXPECT_TRUE(german.first().at(1).startsWith(QStringLiteral("DE ")));
    EXPECT_EQ(
        PacketRows(Read(File(QStringLiteral("tree1")))), ClientXmlRows(Shop.name(), tree.arg(1)));
    // A language the shop does not have: the current one.
    EXPECT_EQ(PacketRows(Read(File(QStringLiteral("tree77")))),
        ClientXmlRows(Shop.name(), tree.arg(GetCurrentLanguageId())));
}

TEST_P(ExportDataAddonTest, TheDataContainerObjectGivesTheControllersFullAddress)
{
    // The add-on prints the address as a signed 64-bit number, and the same conversion is done
    // here. The parameter type turns the controller's pointer into that of the base class, which
    // is the pointer the add-on receives; with several bases the two can differ.
    const auto address = [](TControllerDataContainerBase* AController) {
        return QStringLiteral("container %1").arg(qint64(reinterpret_cast<quintptr>(AController)));
    };
    RunScript({QStringLiteral("exportdata-container")});
    EXPECT_EQ(Output(), QStringList{address(&OCDataContainerController())});

    // A controller placed above 4 GiB comes with all 64 bits.
    const size_t size = 1 << 22;  // mapped, not from the small-object heap
    // The size is 4 MiB, 4194304 bytes, a multiple of the 64-byte alignment as aligned_alloc
    // requires. The controller takes up just the start of the block.
    void* block = std::aligned_alloc(64, size);
    ASSERT_NE(block, nullptr);
    auto* high = new (block) TOCDataContainerController;
    // An object made by placement new has to be destroyed by an explicit destructor call before
    // its memory is freed. The guard does this when an ASSERT below leaves the test early too, and
    // then registers the plugin windows again so that no later use meets the source set here.
    const auto restore = qScopeGuard([&] {
        high->~TOCDataContainerController();
        std::free(block);
        RegisterPluginWindows(Ui);
    });
    // The check is worthless for an address that fits into 32 bits, because a truncated pointer
    // would then look right. The test stops here in that case.
    ASSERT_GT(reinterpret_cast<quintptr>(high), quintptr(0xFFFFFFFFu));
    // The pointer is converted to the base class before it becomes void*, since void* forgets the
    // type and the receiving side can only turn it back into the type it expects. Converting the
    // derived pointer directly could be off by the offset of the base.
    SetDataContainerControllerSource(
        [high] { return static_cast<void*>(static_cast<TControllerDataContainerBase*>(high)); });
    RunScript({QStringLiteral("exportdata-container")});
    EXPECT_EQ(Output(), QStringList{address(high)});
    // Without the program's controller (a windowless run) the call says why.
    SetDataContainerControllerSource({});
    RunScript({QStringLiteral("exportdata-container")});
    // The missing controller reaches the add-on as an error with a text, not as a null address
    // that it might use.
    EXPECT_EQ(Output(),
        QStringList{QStringLiteral("error The data-container controller is not available")});
}

// The tests above run once on each shop schema. The lambda names the two runs, and GoogleTest
// accepts only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(BothSchemas, ExportDataAddonTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

// The second test add-on runs the controller checks on the controller the
// host hands it.
class ExportDataContainerAddonTest : public ExportDataAddonShop {
protected:
    // Loads a different add-on from the one the other fixture uses and seeds just the attribute
    // rows. The existing attributes of both products are deleted first, so the checks know exactly
    // what they will find. The row in language 2 has the same product and attribute as one in
    // language 1, and tells whether the language is respected.
    void SetUp() override
    {
        SetUpWithAddon(QStringLiteral("libcontaineraddon.so"));
        if (HasFatalFailure())
            return;
        // Product 28 with a SKU and one attribute, 30 with two and a row of
        // another language.
        test::SetSessionSqlMode(Shop.connection(), test::SqlSession::NonStrict);
        Shop.exec(QStringLiteral("UPDATE oc_product SET sku = 'HTC-1' WHERE product_id = 28"));
        Shop.exec(QStringLiteral("DELETE FROM oc_product_attribute WHERE product_id IN (28, 30)"));
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_product_attribute (product_id, attribute_id, language_id, text) VALUES "
            "(28, 3, 1, '100mhz'), (30, 2, 1, 'Four &amp; more'), (30, 4, 1, '8gb'), (30, 4, 2, "
            "'of another language')"));
    }
    QString Text(const QString& ASql) { return Shop.scalar(ASql).toString(); }
};

TEST_P(ExportDataContainerAddonTest, TheControllerAnswersTheSameAcrossTheLibraryBoundary)
{
    // No commands are needed: this add-on writes its report by itself, first two lines of its own
    // and then the results of the checks.
    RunScript({});
    const QStringList lines = Output();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("newer 80040154"));  // not served
    // The second line gives the address the add-on received. It has to be that of the program's
    // own controller, seen as the base class, or the comparison below would be between two
    // different objects.
    EXPECT_EQ(lines.at(1),
        QStringLiteral("address %1")
            .arg(qint64(reinterpret_cast<quintptr>(
                static_cast<TControllerDataContainerBase*>(&OCDataContainerController())))));
    // The same check routine runs here on the controller directly, after the add-on's run. Its
    // lines have to match the add-on's one for one and in the same order, so a difference points
    // to the library boundary: object layout, strings or calls.
    QStringList direct;
    for (const std::string& line :
        containerchecks::RunControllerChecks(OCDataContainerController()))
        direct << QString::fromStdString(line);
    EXPECT_EQ(lines.mid(2), direct);

    // What the answers hold, read from the shop.
    const QString name28 = Text(QStringLiteral(
        "SELECT name FROM oc_product_description WHERE product_id = 28 AND language_id = 1"));
    const QString attribute3 = Text(QStringLiteral(
        "SELECT name FROM oc_attribute_description WHERE attribute_id = 3 AND language_id = 1"));
    // The expected lines are built from values read by SQL, through the callback, so they hold for
    // both shop schemas without fixed names.
    QStringList expected =
        test::ControllerCheckShopLines([&](const QString& ASql) { return Text(ASql); });
    expected
        << QStringLiteral("currencies 0 null") << QStringLiteral("second 2 1")
        << QStringLiteral("held 1 product 28 sku=HTC-1 name=%1 [%2=100mhz]").arg(name28, attribute3)
        << QStringLiteral("xml-set 1 Set Categories is not supported by Tillbay")
        << QStringLiteral("xml-finalize-set 0");
    // Only the presence of each line is checked here, as its position was already covered by the
    // full comparison above.
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ExportDataContainerAddonTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
