// The report service end to end on the test shops: the built-in reports
// unpacked into the test's data folder, generated from the shop's rows and
// checked in the PDF they write (pdftotext, pdfinfo) or in the preview
// they open; the parameter dialog and its values file; a failing query and
// a refused macro value shown as errors with no report; printing by
// printer name to a private CUPS PDF printer; and the customers window's
// "Reports" sub-menu.
#include "sqltools/ui/ReportService.h"
#include "app/TbMainConnection.h"
#include "catalog/CatalogWindowTestSupport.h"
#include "catalog/CustomersTb.h"
#include "foundation/ScopeGuard.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ReportParamTable.h"
#include "sqltools/ui/ParamsFillForm.h"
#include "sqltools/ui/ParamsFormTyping.h"
#include "sqltools/ui/ReportPreview.h"
#include "support/WaitUntil.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace tb::uitest {

namespace {

// Runs shop reports through the registered report service and judges them by what comes out: PDF
// text and page width read with command line tools, or the texts held by an open preview. The
// fixture unpacks the built-in reports, registers the service and adds two orders, 7001 of Hanna
// and 7002 of Oskar, that share no product or name, so a row of the wrong order shows up in the
// text. Showing a report may block in a modal dialog, so tests register a handler with WhenModal
// before they make the call.
QString RunToolOfReportServiceTest(const QString& ATool, const QStringList& AArguments)
{
    QProcess tool;
    tool.start(ATool, AArguments);
    // A tool that does not start, takes over 30 seconds or ends with an error gives an empty text,
    // so callers see missing text.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString PdfTextOfReportServiceTest(const QString& APath)
{
    // The "-" sends the text to standard output, and -layout keeps columns side by side, which
    // LineHoldsOfReportServiceTest needs to find a quantity beside its product.
    return RunToolOfReportServiceTest(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APath, QStringLiteral("-")});
}

// The first page's width in mm, from pdfinfo's "Page size: w x h pts".
double PdfPageWidthOfReportServiceTest(const QString& APath)
{
    const QString info = RunToolOfReportServiceTest(QStringLiteral("pdfinfo"), {APath});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    // A point is 1/72 inch, so 164.4 pts * 25.4 / 72 gives 58 mm. An unreadable file yields -1,
    // which the printing test uses to tell that a PDF is not finished yet.
    return size.hasMatch() ? size.captured(1).toDouble() * 25.4 / 72.0 : -1;
}

// The product's line, or the line after it (a receipt's narrow paper), holds
// AQuantity as a word of its own ("3" or "3x").
bool LineHoldsOfReportServiceTest(const QString& AText, const QString& AName, int AQuantity)
{
    // The quantity must stand between blanks or line ends: 3 matches "3" and "3x" but neither "13"
    // nor "3.00".
    const QRegularExpression quantity(QStringLiteral("(^|\\s)%1x?(\\s|$)").arg(AQuantity));
    const QStringList lines = AText.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(AName))
            continue;
        // The name is cut out first so that digits in it cannot pass for the quantity. On the last
        // line there is no next one, and an empty text takes its place.
        const QString rest = QString(lines.at(i)).remove(AName) + u' '
            + (i + 1 < lines.size() ? lines.at(i + 1) : QString());
        if (quantity.match(rest).hasMatch())
            return true;
    }
    return false;
}

QList<TfmReportPreview*> PreviewsOfReportServiceTest()
{
    // Takes in every preview that still exists, shown or hidden, in no set order. That is why
    // tests assert a count of one before they use first().
    QList<TfmReportPreview*> previews;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* preview = qobject_cast<TfmReportPreview*>(widget))
            previews << preview;
    }
    return previews;
}

QString ReportTextOfReportServiceTest(const TfmReportPreview& APreview)
{
    // Reads the prepared report itself, so no PDF has to be written and the page layout plays no
    // part.
    QStringList texts;
    for (int page = 0; page < APreview.Report().pageCount(); ++page)
        texts << APreview.Report().pageTexts(page);
    return texts.join(u'\n');
}

// Every text a modal box shows.
QString ShownTextOfReportServiceTest(QWidget* AModal)
{
    QStringList texts;
    for (QLabel* label : AModal->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

}  // namespace

// The program's answer for the language macro: the shop's first language.
class LanguageServicesOfReportServiceTest : public RecordingServices {
public:
    using RecordingServices::RecordingServices;
    QString GetCustomReportsMacroValue(const QString& AMacroName) override
    {
        // The match is exact, spelling and case included. Any other macro gets " <> -1 ", a
        // comparison that holds for every real id, so a report run without a caller's value takes
        // all rows.
        return AMacroName == QLatin1String("/*CURRENT_LANGUAGE_ID*/") ? QStringLiteral("1")
                                                                      : QStringLiteral(" <> -1 ");
    }
};

// Fixture for the tests that run on both shop versions. It builds on the customers window test,
// which supplies the shop database, the core and the data folder.
class ReportServiceTest : public CatalogWindowTest<TfmCustomersTb> {
protected:
    void SetUp() override
    {
        // Has to come first: the data folder, the shop connection and Core used below belong to
        // the base fixture.
        CatalogWindowTest::SetUp();
        // Replaces the services so that macros get the answers above, and hands the same object to
        // the shared utilities; both have to point to it.
        AppTest::Services = std::make_shared<LanguageServicesOfReportServiceTest>(DataDir());
        SetCommonUtilsMethods(AppTest::Services);
        // The reports must be on disk before the service is registered with their folder. When
        // this fails, gtest does not run the test body.
        ASSERT_TRUE(ExtractCustomReports(DataDir(), BuiltInCustomReportsArchive()));
        ReportsDir = DataDir() + QStringLiteral("/Custom_Reports/");
        Registered.emplace(
            Ui,
            [this] {
                // The connection is looked up when the service asks for it, not kept from SetUp. A
                // main connection of another type gives null.
                auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
                return main ? &main->Connection() : nullptr;
            },
            ReportsDir);
        // The rows below name only the columns the reports read.
        Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        // With sql_mode empty, MySQL fills columns left out here with implicit defaults instead of
        // rejecting the rows. Ids 5 and 6 link to the orders below, and 6 is the customer selected
        // in the window test.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, "
            "email, telephone, status, date_added) VALUES "
            "(5, 1, 'Hanna', 'Quist', 'hanna@example.com', '111', 1, '2026-10-01 09:00:00'), "
            "(6, 1, 'Oskar', 'Brandt', 'oskar@example.com', '222', 1, '2026-10-02 09:00:00')"));
        // Both orders fall in November 2026, inside the dates typed in the parameter dialog test.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_order (order_id, invoice_prefix, store_id, store_name, customer_id, "
            "customer_group_id, firstname, lastname, email, telephone, payment_firstname, "
            "payment_lastname, payment_address_1, payment_city, payment_method, "
            "shipping_firstname, shipping_lastname, shipping_address_1, shipping_city, "
            "shipping_method, total, order_status_id, language_id, currency_id, currency_code, "
            "currency_value, date_added, date_modified) VALUES "
            "(7001, 'INV-', 0, 'Tour Shop', 5, 1, 'Hanna', 'Quist', 'hanna@example.com', '111', "
            "'Hanna', 'Quist', 'Harbour Road 4', 'Lund', 'Cash On Delivery', 'Hanna', 'Quist', "
            "'Harbour Road 4', 'Lund', 'Flat Shipping Rate', 105, 1, 1, 1, 'USD', 1, "
            "'2026-11-02 10:00:00', '2026-11-02 10:00:00'), "
            "(7002, 'INV-', 0, 'Tour Shop', 6, 1, 'Oskar', 'Brandt', 'oskar@example.com', '222', "
            "'Oskar', 'Brandt', 'Mill Lane 9', 'Ystad', 'Cash On Delivery', 'Oskar', 'Brandt', "
            "'Mill Lane 9', 'Ystad', 'Flat Shipping Rate', 77, 1, 1, 1, 'USD', 1, "
            "'2026-11-03 10:00:00', '2026-11-03 10:00:00')"));
        // The amounts add up: 3 * 25 = 75 and 2 * 12.5 = 25 make the sub-total of 100 for order
        // 7001, and 5 for shipping makes 105. Order 7002 has the single amount 77, which must not
        // appear on the other's papers.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_order_product (order_id, product_id, name, model, quantity, price, "
            "total, tax, reward) VALUES (7001, 40, 'Walnut Desk Lamp', 'WDL-1', 3, 25, 75, 0, 0), "
            "(7001, 41, 'Linen Napkin Set', 'LNS-2', 2, 12.5, 25, 0, 0), "
            "(7002, 42, 'Copper Kettle', 'CK-3', 1, 77, 77, 0, 0)"));
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_order_total (order_id, code, title, value, sort_order) VALUES "
            "(7001, 'sub_total', 'Sub-Total', 100, 1), (7001, 'shipping', 'Flat Shipping Rate', "
            "5, 3), (7001, 'total', 'Total', 105, 9), (7002, 'sub_total', 'Sub-Total', 77, 1), "
            "(7002, 'total', 'Total', 77, 9)"));
    }
    void TearDown() override
    {
        // The list is a copy, so deleting the windows while looping over it does no harm to the
        // loop.
        for (TfmReportPreview* preview : PreviewsOfReportServiceTest())
            delete preview;
        // Ends the registration before the base fixture goes, since the connection lookup reads
        // Core.
        Registered.reset();
        CatalogWindowTest::TearDown();
    }
    // Dereferences the registered service, so it can be used only between SetUp and TearDown.
    IReportService& Reports() { return *ReportService(); }
    TfmCustomersTb* OpenCustomers()
    {
        // The window counts as open once both its customer groups and its customers parts exist;
        // the tests reach into them directly.
        return OpenWindow(
            [](TfmCustomersTb& AWindow) {
                return AWindow.CustomerGroups() != nullptr && AWindow.Customers() != nullptr;
            },
            {1200, 800});
    }
    QString OutFile(const QString& AName) const { return Dir.filePath(AName); }
    // The report of the order as a PDF file; its text.
    QString OrderPdf(const QString& AReport, int AOrder)
    {
        std::unique_ptr<ICustomReport> report = Reports().LoadReport(AReport);
        // The value is the whole comparison and not just the id: for 7001 it is " IN (7001) ",
        // which the report's SQL puts right after a column name.
        report->AddValueToMap(
            QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral(" IN (%1) ").arg(AOrder));
        // Named after the report, so a test can open the same file again, as the width check does
        // with Receipt_58.pdf.
        const QString file = OutFile(AReport + QStringLiteral(".pdf"));
        report->ExportPDF(file);
        return PdfTextOfReportServiceTest(file);
    }
    // Shows the report and answers the error box it shows; its text.
    QString ErrorOf(const QString& AReport, const QString& AValueName, const QString& AValue)
    {
        QString shown;
        // Registered before the call because ShowCustomReport blocks while the box is open.
        // Closing the box lets the call return, and by then the text has been stored.
        WhenModal([&shown](QWidget* AModal) {
            shown = ShownTextOfReportServiceTest(AModal);
            AModal->close();
        });
        Reports().ShowCustomReport(AReport, AValueName, AValue);
        return shown;
    }

    // Ends with a slash, so report folders and params.prm are appended to it directly.
    QString ReportsDir;
    // Optional because it can be built only when the data folder is known, and because TearDown
    // must end it at a set moment.
    std::optional<TReportServices> Registered;
};

// The same fixture under a second suite name, so that the tests in it can be instantiated with a
// single shop version.
class ReportServiceOneFixtureTest : public ReportServiceTest { };

TEST_P(ReportServiceTest, InvoiceAndReceiptHoldTheOrdersOwnLinesOnly)
{
    const QString invoice = OrderPdf(QStringLiteral("Invoice"), 7001);
    // Stops here on an empty text, since the checks below for the absence of the other order would
    // all pass on it.
    ASSERT_FALSE(invoice.isEmpty()) << "pdftotext read nothing";
    EXPECT_TRUE(invoice.contains(QStringLiteral("7001"))) << invoice.toStdString();
    EXPECT_TRUE(LineHoldsOfReportServiceTest(invoice, QStringLiteral("Walnut Desk Lamp"), 3))
        << invoice.toStdString();
    EXPECT_TRUE(LineHoldsOfReportServiceTest(invoice, QStringLiteral("Linen Napkin Set"), 2))
        << invoice.toStdString();
    for (const char* total : {"Sub-Total", "Flat Shipping Rate", "100.00", "105.00"})
        EXPECT_TRUE(invoice.contains(QLatin1String(total))) << total << "\n"
                                                            << invoice.toStdString();
    // Marks of order 7002: its number, product, customer and amount. One of them on this invoice
    // would mean the order macro did not limit a query.
    for (const char* other : {"7002", "Copper Kettle", "Oskar", "77.00"})
        EXPECT_FALSE(invoice.contains(QLatin1String(other))) << other;

    const QString receipt = OrderPdf(QStringLiteral("Receipt_58"), 7001);
    EXPECT_TRUE(LineHoldsOfReportServiceTest(receipt, QStringLiteral("Walnut Desk Lamp"), 3))
        << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("105.00"))) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(QStringLiteral("Copper Kettle")));
    // The report's name gives the paper width; 1 mm is left for rounding to points.
    EXPECT_NEAR(PdfPageWidthOfReportServiceTest(OutFile(QStringLiteral("Receipt_58.pdf"))), 58, 1);

    // Without a value the order macro takes every order.
    Reports().ShowCustomReport(QStringLiteral("Orders Report (Sample Report)"), {}, {});
    ASSERT_EQ(PreviewsOfReportServiceTest().size(), 1);
    TfmReportPreview* preview = PreviewsOfReportServiceTest().first();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Report - \"Orders Report (Sample Report)\""));
    // The name must be the report's title and a date such as "(December 20 2026)". Only the form
    // of the date is checked, as it changes with the day of the run; \A and \z allow nothing
    // around it.
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("\\AOrders Report \\(Sample Report\\) \\(\\w+ \\d\\d \\d{4}\\)\\z"))
                    .match(preview->DefaultFileName())
                    .hasMatch())
        << preview->DefaultFileName().toStdString();
    const QString listed = ReportTextOfReportServiceTest(*preview);
    EXPECT_TRUE(listed.contains(QStringLiteral("7001")) && listed.contains(QStringLiteral("7002")))
        << listed.toStdString();
}

TEST_P(ReportServiceOneFixtureTest, TheParameterDialogAsksForTheDatesAndKeepsTheValuesTypedLast)
{
    const QString report = QStringLiteral("Best Customers - Timeline (Sample Report)");
    QStringList rows;
    // Runs while ShowCustomReport waits in the dialog: it notes the parameter names from column 0,
    // types a value for each row and presses OK.
    WhenModal([&rows](QWidget* AModal) {
        auto* form = qobject_cast<TParamsFillForm*>(AModal);
        ASSERT_NE(form, nullptr);
        QTableWidget* grid = form->Grid();
        for (int row = 0; row < grid->rowCount(); ++row)
            rows << grid->item(row, 0)->text();
        // In the grid's row order, start before finish; the check of the names after the call
        // confirms that order.
        const QStringList values = {QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30")};
        for (int row = 0; row < grid->rowCount() && row < values.size(); ++row) {
            // Enter commits the typed text to the grid before the next row is edited or OK is
            // clicked.
            if (QLineEdit* editor = test::TypeParamValue(*form, row, values.at(row)))
                QTest::keyClick(editor, Qt::Key_Return);
        }
        QTest::mouseClick(form->bbOk(), Qt::LeftButton);
    });
    // " <> -1" lets all customers through, so the customer macro does not narrow the result.
    Reports().ShowCustomReport(
        report, QStringLiteral("/*CUSTOMERS_ID_LIST*/"), QStringLiteral(" <> -1"));
    EXPECT_EQ(rows, QStringLiteral("StartDate|FinishDate").split(u'|'));
    ASSERT_EQ(PreviewsOfReportServiceTest().size(), 1);
    // Hanna ordered within the dates.
    EXPECT_TRUE(ReportTextOfReportServiceTest(*PreviewsOfReportServiceTest().first())
                    .contains(QStringLiteral("Hanna")));
    // Reads the values file back from the reports folder, which shows that the values were stored
    // and not just kept in memory.
    TReportParamTable saved;
    saved.LoadFromFile(ReportsDir + QStringLiteral("params.prm"));
    EXPECT_EQ(saved.ValueOf(QStringLiteral("StartDate")), QStringLiteral("2026-11-01"));
    EXPECT_EQ(saved.ValueOf(QStringLiteral("FinishDate")), QStringLiteral("2026-11-30"));

    // The next run starts with them; Cancel shows no report and no error.
    QStringList offered;
    WhenModal([&offered](QWidget* AModal) {
        auto* form = qobject_cast<TParamsFillForm*>(AModal);
        ASSERT_NE(form, nullptr);
        // Column 1 holds the values. They are read before anything is typed, so they are what the
        // dialog offers by itself.
        for (int row = 0; row < form->Grid()->rowCount(); ++row)
            offered << form->Grid()->item(row, 1)->text();
        QTest::mouseClick(form->BitBtn2(), Qt::LeftButton);
    });
    Reports().ShowCustomReport(report, {}, {});
    EXPECT_EQ(offered, QStringLiteral("2026-11-01|2026-11-30").split(u'|'));
    // The one preview is still that of the first run; Cancel has added none.
    EXPECT_EQ(PreviewsOfReportServiceTest().size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Uses a report folder written by the test, first with a query that works and then with a second
// one that fails, and ends with a macro value the service turns down.
TEST_P(ReportServiceOneFixtureTest, AFailingQueryOrARefusedValueShowsItsErrorAndNoReport)
{
    // A report of its own: a prologue sets a user variable the rows read,
    // the macro written in lower case.
    const QString folder = ReportsDir + QStringLiteral("Order Check");
    // A folder with a default.sql in it is enough to make a report that can be loaded by the
    // folder's name.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile script(folder + QStringLiteral("/default.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark and holds two statements. The macro lets in
    // 7001 and 7002, and @skip takes 7002 out again, so one row is left only if the prologue ran
    // on the same connection before the query.
    script.write("\xEF\xBB\xBFSET @skip := 7002;\nSELECT order_id, firstname FROM /*PREFIX*/order "
                 "WHERE order_id /*orders_id_list*/ AND order_id <> @skip ORDER BY order_id;\n");
    script.close();
    // Works on the report class directly, without the service, because the test needs the rows of
    // the query and not a finished report.
    TCustomReport checked;
    checked.SetConnection(
        &dynamic_cast<TTbMainConnection*>(Core->GetMainConnection())->Connection());
    checked.SetReportsDir(ReportsDir);
    checked.LoadReport(QStringLiteral("Order Check"));
    // The key is in upper case while the script has it in lower case, so the replacement must
    // ignore case.
    checked.AddValueToMap(QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral(" IN (7001,7002) "));
    ASSERT_TRUE(checked.PrepareReport());
    // Index 0 is the query of default.sql, the only script in the folder at this point.
    TCustomReportSql& rows = checked.CustomReportSql(0);
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.fieldByName(u"order_id").asString(), QStringLiteral("7001"));

    // A second query that fails: the error names it, and no preview opens.
    QFile failing(folder + QStringLiteral("/lines.sql"));
    ASSERT_TRUE(failing.open(QIODevice::WriteOnly));
    failing.write("SELECT no_such_column FROM /*PREFIX*/order_product");
    failing.close();
    const QString error = ErrorOf(QStringLiteral("Order Check"), {}, {});
    // The error calls the query by its file name without the suffix, lines for lines.sql, and
    // passes on the server's message with the unknown column.
    EXPECT_TRUE(error.contains(QStringLiteral("SQL \"lines\" caused error")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_column"))) << error.toStdString();
    EXPECT_TRUE(PreviewsOfReportServiceTest().isEmpty());

    // A caller's value that is more than a comparison never reaches the server.
    const QString refused = ErrorOf(QStringLiteral("Orders Report (Sample Report)"),
        QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral("1) OR (1=1"));
    // The message names the macro, so it comes from the check of the value and not from a failed
    // query.
    EXPECT_TRUE(refused.contains(QStringLiteral("/*ORDERS_ID_LIST*/"))) << refused.toStdString();
    EXPECT_TRUE(PreviewsOfReportServiceTest().isEmpty());
}

// Prints one receipt three ways: to a name that does not exist, to a raw queue whose bytes the
// test catches, and to the PDF printer. Without a test server in the environment it is skipped.
TEST_P(ReportServiceOneFixtureTest, AReceiptPrintedByNameGoesToThatPrinterOnly)
{
    const QString server = qEnvironmentVariable("TB_TEST_CUPS_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "no test printer: "
                     << qEnvironmentVariable("TB_TEST_CUPS_UNAVAILABLE",
                            QStringLiteral("TB_TEST_CUPS_SERVER is not set (run through "
                                           "scripts/test)"))
                            .toStdString();
    // Qt's printing asks the test scheduler only.
    const QByteArray oldServer = qgetenv("CUPS_SERVER");
    // Set before a printer is looked up. Child processes inherit it as well, so lpadmin below
    // works on the same test server.
    qputenv("CUPS_SERVER", server.toUtf8());
    // Restored on every way out, including the early return of a failed ASSERT.
    const TScopeExit restore([&] { qputenv("CUPS_SERVER", oldServer); });
    // cups-pdf takes PostScript, whose fonts come back as glyphs pdftotext
    // cannot read: the text is read from a raw queue of the test's own that
    // hands the job, as sent, to a loopback port.
    QTcpServer sink;
    // No port is given, so the system picks a free one, and serverPort() passes it to the queue.
    ASSERT_TRUE(sink.listen(QHostAddress::LocalHost));
    QByteArray job;
    bool jobEnded = false;
    // These handlers run only while events are processed, which happens in SpinUntil below. The
    // job may arrive in many pieces, so they are appended, and the sender's disconnect marks its
    // end.
    QObject::connect(&sink, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = sink.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&job, peer] { job += peer->readAll(); });
        QObject::connect(peer, &QTcpSocket::disconnected, [&jobEnded] { jobEnded = true; });
    });
    // The process id keeps queues apart when several test runs share a server.
    const QString raw = QStringLiteral("TestRaw%1").arg(QCoreApplication::applicationPid());
    QProcess lpadmin;
    // With -E the queue is enabled and accepts jobs at once; the raw model passes the data on
    // unfiltered, so what arrives is what was sent.
    lpadmin.start(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), raw, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("socket://127.0.0.1:%1").arg(sink.serverPort()), QStringLiteral("-m"),
            QStringLiteral("raw")});
    ASSERT_TRUE(lpadmin.waitForFinished(30000));
    ASSERT_EQ(lpadmin.exitCode(), 0) << lpadmin.readAllStandardError().toStdString();
    // Declared after the guard for CUPS_SERVER and so run before it: lpadmin -x still reaches the
    // test server when it removes the queue.
    const TScopeExit removeRaw([&] {
        QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), raw});
    });

    std::unique_ptr<ICustomReport> receipt = Reports().LoadReport(QStringLiteral("Receipt_80"));
    receipt->AddValueToMap(QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral(" IN (7001) "));
    // An unknown name has to raise an error that contains it, and must not fall back to some other
    // printer.
    try {
        receipt->Print(QStringLiteral("No Such Printer 63"));
        ADD_FAILURE() << "an unknown printer was taken";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ExceptionText(e).contains(QStringLiteral("No Such Printer 63"))) << e.what();
    }
    receipt->Print(raw);
    // Print may return before the server has delivered the job, so the test waits for the end of
    // the connection.
    ASSERT_TRUE(test::SpinUntil([&] { return jobEnded; })) << job.size() << " bytes came";
    // The job goes to a file because the PDF tools read from a path.
    QFile sent(OutFile(QStringLiteral("sent.pdf")));
    ASSERT_TRUE(sent.open(QIODevice::WriteOnly));
    sent.write(job);
    sent.close();
    const QString printed = PdfTextOfReportServiceTest(sent.fileName());
    EXPECT_TRUE(LineHoldsOfReportServiceTest(printed, QStringLiteral("Walnut Desk Lamp"), 3))
        << printed.toStdString();
    EXPECT_TRUE(LineHoldsOfReportServiceTest(printed, QStringLiteral("Linen Napkin Set"), 2))
        << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("Copper Kettle")));
    EXPECT_NEAR(PdfPageWidthOfReportServiceTest(sent.fileName()), 80, 1);

    // On the PDF printer the receipt comes out as a PDF file of its width.
    const QDir out(qEnvironmentVariable("TB_TEST_CUPS_OUT"));
    // Taken before printing, so that the new file can be told from those of earlier jobs.
    const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    receipt->Print(qEnvironmentVariable("TB_TEST_CUPS_PRINTER"));
    QString made;
    // cups-pdf makes the file, then ghostscript fills it.
    ASSERT_TRUE(test::SpinUntil([&] {
        for (const QString& file : out.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            // A file still being written has no readable page size and gives -1, so it is passed
            // over until pdfinfo can read it.
            if (!before.contains(file) && PdfPageWidthOfReportServiceTest(out.filePath(file)) > 0)
                made = file;
        }
        return !made.isEmpty();
    }));
    EXPECT_NEAR(PdfPageWidthOfReportServiceTest(out.filePath(made)), 80, 1);
}

// Checks the way from the window to the report: the menu has to list the linked reports, and the
// chosen one has to get the ids of the selected customers as its filter.
TEST_P(ReportServiceTest, TheCustomersWindowRunsItsLinkedReportsOnTheSelectedCustomers)
{
    OpenCustomers();
    QMenu* menu = Window->Customers()->ReportsMenu();
    ASSERT_NE(menu, nullptr);
    QStringList listed;
    QAction* customersReport = nullptr;
    for (QAction* action : menu->actions()) {
        listed << action->text();
        if (action->text() == QLatin1String("Customers Report (Sample Report)"))
            customersReport = action;
    }
    // Compares the order as well as the names with the list read from the reports folder.
    EXPECT_EQ(listed, GetCustomReportsByRelation(crrCustomersRelation, ReportsDir));
    EXPECT_TRUE(listed.contains(QStringLiteral("Best Customers - Timeline (Sample Report)")));
    ASSERT_NE(customersReport, nullptr);

    TTbGridDBTableView& customers = *Window->Customers()->DisplayerCustomer()->TbGrid()->GridView();
    // Selects customer 6, Oskar, in the grid; the editor's id list tells when the selection has
    // arrived there, which must be before the report is triggered.
    SelectIds(customers, QStringLiteral("customer_id"), {6},
        [&] { return Window->Customers()->EditorCustomer()->IdList(); });
    customersReport->trigger();
    ASSERT_EQ(PreviewsOfReportServiceTest().size(), 1);
    const QString selected = ReportTextOfReportServiceTest(*PreviewsOfReportServiceTest().first());
    EXPECT_TRUE(selected.contains(QStringLiteral("Oskar"))) << selected.toStdString();
    // Hanna is in the same shop, so her name here would mean the report ignored the selection.
    EXPECT_FALSE(selected.contains(QStringLiteral("Hanna"))) << selected.toStdString();
}

// Each test of ReportServiceTest runs twice, once per shop version; those of
// ReportServiceOneFixtureTest run once, on V3038. A new test goes to one or the other by the suite
// named in its TEST_P.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, ReportServiceTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));
INSTANTIATE_TEST_SUITE_P(
    OneFixture, ReportServiceOneFixtureTest, ::testing::Values(OpenCart::V3038));

}  // namespace tb::uitest
