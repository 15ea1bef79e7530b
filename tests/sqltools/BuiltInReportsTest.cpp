// The built-in reports against both shop fixtures with one order in them:
// every report's queries run on the shop's tables and its template finds
// every field it names; the invoice keeps its four queries and three links,
// the receipts their paper widths. And showing a report: the preview's
// caption and file name, one preview at a time, the object freed after its
// preview closed when asked to.

#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ReportParamTable.h"

#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace tb {

using test::OpenCart;

namespace {

// Gives each test a scratch shop with one known customer and order, and the built-in reports
// unpacked into a temporary folder. The numbers and names inserted in SetUp are what the tests
// later look for in the printed pages, so a change there has to be matched below.
class BuiltInReportsTest : public StoreConnectionTest,
                           public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        db_ = std::make_unique<test::ScratchDatabase>(QStringLiteral("reports"));
        db_->loadOpenCart(GetParam());
        // The inserts below name only some of the columns. In strict mode MariaDB refuses a row
        // that leaves out a NOT NULL column without a default. The setting belongs to this
        // session; the reports' own connection is not touched by it.
        db_->exec(QStringLiteral("SET SESSION sql_mode = ''"));
        // Customer 7 is the one the order refers to, and both carry the same e-mail address, the
        // value expected from the customer and order reports.
        db_->exec(QStringLiteral(
            "INSERT INTO oc_customer SET customer_id = 7, customer_group_id = 1, firstname = "
            "'Ada', "
            "lastname = 'Lovelace', email = 'ada@example.com', telephone = '555-0100', status = 1, "
            "date_added = '2026-01-15 10:00:00'"));
        // The payment city and the shipping city differ, so Zürich on the invoice can only come
        // from the payment address. Its umlaut also checks that non-ASCII text gets from the table
        // to the page.
        db_->exec(QStringLiteral(
            "INSERT INTO oc_order SET order_id = 41, store_name = 'Corner Shop', customer_id = 7, "
            "firstname = 'Ada', lastname = 'Lovelace', email = 'ada@example.com', "
            "payment_firstname = 'Ada', payment_lastname = 'Lovelace', payment_city = 'Zürich', "
            "shipping_firstname = 'Ada', shipping_lastname = 'Lovelace', shipping_city = 'London', "
            "payment_method = 'Cash On Delivery', shipping_method = 'Flat Shipping Rate', "
            "total = 47.5, order_status_id = 2, currency_code = 'USD', currency_value = 1, "
            "language_id = 1, date_added = '2026-02-03 12:30:00'"));
        // The amounts agree with one another: 2 x 15 = 30 and 3 x 2.5 = 7.5 make the sub-total
        // 37.5, and 10 for shipping gives the order's total of 47.5.
        db_->exec(QStringLiteral("INSERT INTO oc_order_product (order_id, product_id, name, model, "
                                 "quantity, price, total, "
                                 "tax) VALUES (41, 45, 'Blue Teapot', 'TP-1', 2, 15, 30, 0), "
                                 "(41, 40, 'Green Cup', 'CUP-2', 3, 2.5, 7.5, 0)"));
        db_->exec(QStringLiteral(
            "INSERT INTO oc_order_total (order_id, code, title, value, sort_order) VALUES "
            "(41, 'sub_total', 'Sub-Total', 37.5, 1), (41, 'shipping', 'Flat Shipping Rate', 10, "
            "3), "
            "(41, 'total', 'Total', 47.5, 9)"));
        TConfigItem* item = profile(QStringLiteral("shop"), db_->name());
        // The reports' queries write table names with a prefix macro; this setting makes them meet
        // the fixture's oc_ tables.
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        connection_ = connectionFor(QStringLiteral("shop"));
        connection_->Connect();
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // reports.
        ASSERT_TRUE(reports_.isValid());
        // The archive brings its own Custom_Reports folder, which is why root_ points one level
        // below the place of extraction.
        ASSERT_TRUE(ExtractCustomReports(reports_.path(), BuiltInCustomReportsArchive()));
        root_ = reports_.path() + QStringLiteral("/Custom_Reports/");
        // The timeline report asks for its dates: a wide range.
        SetReportParamsAsk([](TReportParamTable& ATable) {
            // Answers by name instead of position: a parameter beginning with "Start", in any
            // letter case, gets the early date and any other the late one. The order of 2026-02-03
            // lies well inside the range.
            for (int i = 0; i < ATable.Count(); ++i)
                ATable.SetValue(i,
                    ATable.Row(i).ParamName.startsWith(QLatin1String("Start"), Qt::CaseInsensitive)
                        ? QStringLiteral("2000-01-01")
                        : QStringLiteral("2100-12-31"));
            return true;
        });
    }
    void TearDown() override
    {
        // Both are process-wide. The preview host was a local of a test body and no longer exists
        // by now, so the pointer must not reach the next test.
        SetReportParamsAsk({});
        SetReportPreviewHost(nullptr);
        // The connection closes before the database it uses is given up.
        connection_.reset();
        db_.reset();
        StoreConnectionTest::TearDown();
    }

    // The folder has to be set before LoadReport, which looks the name up below it. The report
    // gets a plain pointer to the connection, so it must be gone before TearDown; the tests keep
    // it as a local.
    std::unique_ptr<TCustomReport> load(const QString& AName)
    {
        auto report = std::make_unique<TCustomReport>();
        report->SetReportsDir(root_);
        report->SetConnection(connection_.get());
        report->LoadReport(AName);
        // What the program's settings give as the current language (a test
        // has no program services).
        report->AddValueToMap(QStringLiteral("/*CURRENT_LANGUAGE_ID*/"), QStringLiteral("1"));
        return report;
    }
    // Joins the texts with line breaks, so a search finds a value within one text but not one
    // split over two.
    static QString allText(const TPreparedReport& AReport)
    {
        QStringList texts;
        for (int i = 0; i < AReport.pageCount(); ++i)
            texts << AReport.pageTexts(i);
        return texts.join(QLatin1Char('\n'));
    }

    std::unique_ptr<test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> connection_;
    QTemporaryDir reports_;
    QString root_;
};

// Records the previews asked for; each one a plain object the report may free.
class RecordingPreviewHost : public IReportPreviewHost {
public:
    QObject* OpenPreview(TPreparedReport AReport, const QString& ACaption,
        const QString& ADefaultFileName, std::function<void()> AOnClosed) override
    {
        // Only the page count is kept of the prepared report; the pages themselves go away with
        // the parameter.
        pages = AReport.pageCount();
        caption = ACaption;
        fileName = ADefaultFileName;
        // Kept and not called here: the test plays the closing itself and so decides when the
        // report hears of it.
        onClosed = std::move(AOnClosed);
        opened << new QObject;  // freed by the report, or by the test
        return opened.last();
    }
    int pages = 0;
    QString caption;
    QString fileName;
    std::function<void()> onClosed;
    // A QPointer turns null when its object is deleted, which lets the test see that the report
    // has freed a preview.
    QList<QPointer<QObject>> opened;
};

}  // namespace

TEST_P(BuiltInReportsTest, EveryBuiltInReportIsGeneratedFromTheShopsTables)
{
    // One value for each report that must turn up in its output. A page that merely comes out,
    // with its queries returning no rows, would not pass.
    const struct {
        const char* report;
        const char* shows;  // a value of the shop or of the order that must be printed
    } reports[] = {
        {"Barcode Labels (Sample Report)", "MacBook Pro"},
        {"Best Customers - Timeline (Sample Report)", "ada@example.com"},
        {"Best Sellers by Manufacturer (Sample Report)", "Blue Teapot"},
        {"Best Viewed Products", "MacBook Pro"},
        {"Customers Report (Sample Report)", "ada@example.com"},
        {"Invoice", "Zürich"},
        {"Orders - Detailed (Sample Report)", "Green Cup"},
        {"Orders - Products (Sample Report)", "Green Cup"},
        {"Orders Report (Sample Report)", "ada@example.com"},
        {"Product List (Sample Report)", "MacBook Pro"},
        {"Product List by Manufacturers (Sample Report)", "Apple"},
        {"Receipt_58", "Blue Teapot"},
        {"Receipt_80", "Green Cup"},
    };
    // Ties the table to the archive: a report added there without a line here fails the test.
    EXPECT_EQ(GetCustomReportsList(root_).size(), std::size(reports));
    for (const auto& r : reports) {
        SCOPED_TRACE(r.report);
        const auto report = load(QString::fromUtf8(r.report));
        // Both checks are fatal, so the first report that throws or cannot be prepared ends the
        // test, with its name in the trace.
        ASSERT_NO_THROW(ASSERT_TRUE(report->PrepareReport()));
        EXPECT_GE(report->frReport().prepared().pageCount(), 1);
        EXPECT_TRUE(allText(report->frReport().prepared()).contains(QString::fromUtf8(r.shows)));
        // The first page of each, for a person to look at.
        const QString out = qEnvironmentVariable("TB_TEST_OUTPUT_DIR");
        // Pictures are written only when the variable names a folder, and for one fixture only,
        // since both would use the same file names.
        if (!out.isEmpty() && GetParam() == OpenCart::V3038 && QDir().mkpath(out))
            report->frReport().prepared().renderPage(0, 110).save(
                out + QStringLiteral("/builtin-%1.png").arg(QString::fromUtf8(r.report)));
    }

    const auto invoice = load(QStringLiteral("Invoice"));
    QStringList links;
    // Puts each query in one line, "detail <- master (detail field = master field)". A query
    // without a master is just its name.
    for (TCustomReportSql* sql : invoice->CustomReportSqlList())
        links << sql->Name()
                + (sql->MasterSource() ? QStringLiteral(" <- %1 (%2 = %3)")
                                             .arg(sql->MasterSource()->Name(), sql->DetailFields(),
                                                 sql->MasterFields())
                                       : QString());
    // All three detail queries hang on default by order_id, so the lines and totals printed belong
    // to the order in hand.
    EXPECT_EQ(links,
        (QStringList{QStringLiteral("default"),
            QStringLiteral("order_product <- default (order_id = order_id)"),
            QStringLiteral("order_total <- default (order_id = order_id)"),
            QStringLiteral("order_total_tot <- default (order_id = order_id)")}));

    for (const int paper : {58, 80}) {
        const auto receipt = load(QStringLiteral("Receipt_%1").arg(paper));
        // The value replaces the macro together with its operator, narrowing the receipt to order
        // 41. A whole-shop run could print further orders and more than one page.
        receipt->AddValueToMap(QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral(" IN (41) "));
        ASSERT_TRUE(receipt->PrepareReport());
        ASSERT_EQ(receipt->frReport().prepared().pageCount(), 1);
        // The name of the report carries its paper width, 58 or 80, and the page must have exactly
        // that. The fatal check above makes sure there is a first page.
        EXPECT_DOUBLE_EQ(receipt->frReport().prepared().pages[0].size.width(), paper);
    }
}

TEST_P(BuiltInReportsTest, AShownReportHasOnePreviewAtATimeAndGoesWithItWhenAsked)
{
    auto owned = load(QStringLiteral("Orders Report (Sample Report)"));
    // SetUp registers no host, and showing a report without one is an error, not a silent no-op.
    EXPECT_THROW(owned->ShowReport(), ECustomReportError) << "no preview host registered";

    RecordingPreviewHost host;
    SetReportPreviewHost(&host);
    owned->ShowReport();
    EXPECT_EQ(host.caption, QStringLiteral("Report - \"Orders Report (Sample Report)\""));
    EXPECT_EQ(host.fileName, owned->DefaultFileName(QDate::currentDate()));
    // The part after the bracket depends on the day, so only the beginning is compared with a
    // fixed text.
    EXPECT_TRUE(host.fileName.startsWith(QStringLiteral("Orders Report (Sample Report) (")));
    EXPECT_GE(host.pages, 1);

    // The same report shown again, with the first preview still open.
    owned->ShowReport();
    ASSERT_EQ(host.opened.size(), 2);
    EXPECT_TRUE(host.opened[0].isNull()) << "the first preview is closed before the second opens";
    ASSERT_FALSE(host.opened[1].isNull());

    // Freed after its preview closed, outside the preview's own close handling.
    TCustomReport* report = owned.release();
    // Ownership passes to the report itself: with the flag set it frees itself, so the unique_ptr
    // had to let go before, or it would be deleted twice.
    const QPointer<TCustomReport> watch(report);
    report->SetFreeOnClose(true);
    // Stands for the user closing the window: the preview goes first, then the report is told.
    delete host.opened[1].data();
    host.onClosed();
    // Still alive straight after the callback. The deletion is only posted, so the report does not
    // vanish while its own close handling is on the stack.
    EXPECT_FALSE(watch.isNull());
    // No event loop runs in this test, so the posted deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

// The third argument names the runs, so a failure shows OC2302 or OC3038 in place of an index.
// Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shops, BuiltInReportsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const auto& AInfo) { return AInfo.param == OpenCart::V2302 ? "OC2302" : "OC3038"; });

}  // namespace tb
