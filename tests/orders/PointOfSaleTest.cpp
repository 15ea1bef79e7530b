// The point of sale offscreen on the test server's shops, with the sale
// model, the test bridge's delivery and payment titles and the program's
// report service: barcode notices (found, not found, on the finish page)
// with the real scanner's suspension counter, a second create pressed while
// the first one writes, the receipt printed by name to a raw queue of the
// test CUPS scheduler and the invoice saved as PDF (both read back with
// pdftotext), a missing invoice report, a write the shop refuses half way,
// the settings file, and the ribbon's "Point of Sale" with the notice that
// orders changed.
#include "orders/PointOfSale.h"
#include "orders/OrderWindows.h"
#include "ui/UiTestSupport.h"

#include "catalog/CatalogWindowTestSupport.h"
#include "catalog/EditorCustomer.h"
#include "orders/PosCustomerEditor.h"

#include "app/BalloonHint.h"
#include "app/EntityActionRuns.h"
#include "app/JvDesktopAlertEx.h"
#include "app/MainWindow.h"
#include "app/MsgDlgBtnEx.h"
#include "connsetup/HIDdevices.h"
#include "connsetup/ui/BarcodeScannerSetup.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "settings/IniFile.h"
#include "settings/ManagerSettings.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ui/ReportService.h"
#include "support/AllowAllUserAccess.h"
#include "support/CurrentBridgeProfile.h"
#include "support/OrderSeeds.h"
#include "support/PipeInputDevices.h"
#include "support/WaitUntil.h"
#include "ui/BarcodeScanner.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

// The tests drive a real point of sale window with key clicks and posted events, then check its
// model and the shop's tables against each other. The fixture seeds the shop, Open builds the
// window into the shared Window member, and ChooseAnn and AddTyped bring the sale to where a
// create key can write it. Helpers such as SelectPicker read that member, so Open comes first, and
// tests that show or print reports call RegisterReports before it. A watch for a modal box must be
// armed before the key that raises it, because the key click returns only after the box has
// closed.
constexpr int kPointOfSaleAnn = 11;
const QString kPointOfSaleEan = u"4006381333931"_s;  // product 40's, seeded

// Gives an empty string when the tool does not start, takes over 30 seconds or ends with an error,
// so a caller's search for a text fails instead of reading half a result. The lone "-" argument
// sends the text to standard output, so no second file is left behind.
QString PdfTextOfPointOfSaleTest(const QString& APath)
{
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-layout"_s, APath, u"-"_s});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The first page's width in mm, from pdfinfo's "Page size: w x h pts".
double PdfPageWidthOfPointOfSaleTest(const QString& APath)
{
    QProcess tool;
    tool.start(u"pdfinfo"_s, {APath});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch size =
        QRegularExpression(u"Page size:\\s+([0-9.]+) x"_s)
            .match(QString::fromUtf8(tool.readAllStandardOutput()));
    // A point is 1/72 inch and an inch is 25.4 mm: a width of 226.77 pts gives 226.77 * 25.4 / 72,
    // about 80 mm. The -1 for a failed run or unreadable output lies far outside the range a
    // caller accepts.
    return size.hasMatch() ? size.captured(1).toDouble() * 25.4 / 72.0 : -1;
}

QStringList OpenBalloonTexts()
{
    QStringList texts;
    for (TBalloonHint* hint : THintController::Instance().OpenHints())
        texts << hint->Text();
    return texts;
}

// Every text a modal box shows.
QString ShownTextOfPointOfSaleTest(QWidget* AModal)
{
    // The search goes through all levels of child widgets but takes labels only, so a text held by
    // another kind of widget is missing from the result. One label per line keeps neighbouring
    // texts from running together into a false match.
    QStringList texts;
    for (QLabel* label : AModal->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

// The next modal box over the window (the window is modal itself), until
// the returned flag is cleared.
std::shared_ptr<bool> WhenBoxOverPointOfSale(
    QWidget* AWindow, std::function<void(QWidget*)> AAction, int ATries = 500)
{
    // The flag is shared by the caller and the waiting timer, so it stays valid whichever of them
    // goes first. With the default of 500 tries at 10 ms the watch gives up after about five
    // seconds.
    auto watching = std::make_shared<bool>(true);
    struct TPoll {
        static void Next(QWidget* AWindow, std::function<void(QWidget*)> AAction, int ATries,
            std::shared_ptr<bool> AWatching)
        {
            // The timer keeps firing inside a box's own event loop, which is how the action can
            // run while the caller's key click is still blocked. All values are captured by copy,
            // as the frame that started the timer is gone by then. AWindow is only compared here,
            // so the watch itself does not depend on the window still existing.
            QTimer::singleShot(10, [=] {
                if (!*AWatching)
                    return;
                QWidget* modal = QApplication::activeModalWidget();
                // Once a box is found no further timer is started, so a watch handles one box at
                // most. A test that expects another box has to arm a new watch.
                if (modal && modal != AWindow) {
                    *AWatching = false;
                    AAction(modal);
                    return;
                }
                if (ATries > 0)
                    Next(AWindow, AAction, ATries - 1, AWatching);
            });
        }
    };
    TPoll::Next(AWindow, std::move(AAction), ATries, watching);
    return watching;
}

// The program's answer for the reports' language macro: the shop's first
// language.
class LanguageServicesOfPointOfSaleTest : public RecordingServices {
public:
    using RecordingServices::RecordingServices;
    QString GetCustomReportsMacroValue(const QString& AMacroName) override
    {
        // Each macro other than the language one is answered with a comparison, which after a
        // column name lets through everything but -1.
        return AMacroName == QLatin1String("/*CURRENT_LANGUAGE_ID*/") ? QStringLiteral("1")
                                                                      : QStringLiteral(" <> -1 ");
    }
};

// Holds what every sale needs: the seeded shop, the bridge profile, the optional report services
// and the window under test. The values seeded in SetUp are the ones the tests count with, so
// changing a stock or an address there changes their expected results.
class PointOfSaleTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        test::RegisterAllowAllUserAccess();
        // With an empty mode MySQL is not strict: an insert that leaves out a required column gets
        // that type's implicit default instead of an error. It is set ahead of the seeding so that
        // the inserts below run under it.
        Shop.exec(u"SET SESSION sql_mode = ''"_s);
        test::SeedPickerCustomers(Shop.connection());
        test::SeedSearchProducts(Shop.connection());
        if (GetParam() == test::OpenCart::V2302)
            Shop.exec(u"UPDATE oc_customer SET approved = 1 WHERE customer_id IN (11, 12)"_s);
        // Address 51 becomes Ann's default through the update that follows. The settings test
        // later expects exactly this id to be chosen again in the delivery address picker.
        Shop.exec(
            u"INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, "
            "address_1, address_2, city, postcode, country_id, zone_id, custom_field) VALUES "
            "(51, 11, 'Ann', 'Active', '', '1 High Street', '', 'Leeds', 'LS1 1AA', 222, 3563, '')"_s);
        Shop.exec(u"UPDATE oc_customer SET address_id = 51 WHERE customer_id = 11"_s);
        // The stock of 10 is the base for later checks: selling one piece of product 40 must leave
        // 9, and a refused write must leave 10.
        Shop.exec(
            u"UPDATE oc_product SET quantity = 10, status = 1 WHERE product_id IN (40, 41)"_s);
    }
    void TearDown() override
    {
        // The window is destroyed ahead of the report services and of the base class's teardown,
        // so that nothing it was built on disappears while it still exists.
        Window.reset();
        Reports.reset();
        // The notices of added products close by themselves only later.
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            delete alert;
        THintController::Instance().CloseAll();
        ShopTest::TearDown();
    }

    // The window as CreateNewOrder makes it, shown without its modal run,
    // once the bridge's titles filled the delivery and payment pickers.
    TfmPointOfSale& Open()
    {
        // Without this reset the assignment below would build the new window while the old one is
        // still alive, because the right side is evaluated first. A second Open in one test would
        // then have two windows at once for a moment.
        Window.reset();
        TPosSaleModelOptions options;
        // The short poll interval, like the 5 ms option timer below, keeps the wait for the
        // bridge's titles from slowing down each test.
        options.ShippingPayment.PollIntervalMs = 10;
        Window = TfmPointOfSale::Make(Ui, nullptr, options);
        Window->tmrOptions.setInterval(5);
        Window->show();
        Activate(*Window);
        // Both pickers must have entries, since ChooseAnn selects from both straight afterwards.
        // EXPECT is used because ASSERT needs a function that returns nothing, and this one
        // returns the window.
        EXPECT_TRUE(test::SpinUntil([&] {
            return Window->ShippingMethodLCB()->count() > 0
                && Window->PaymentMethodLCB()->count() > 0;
        }));
        return *Window;
    }
    // The offscreen platform gives a window back its activation only when asked.
    static void Activate(QWidget& AWindow)
    {
        // Window shortcuts fire only in the active window. A test that presses a function key
        // after another window or box was in front therefore calls this first, or the key would go
        // unanswered.
        AWindow.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&AWindow));
    }
    // The program's report service with the built-in reports in the test's folder.
    void RegisterReports()
    {
        // The services are put in place before the reports are extracted and before any report
        // runs, so the language macro gets its answer from the class above.
        AppTest::Services = std::make_shared<LanguageServicesOfPointOfSaleTest>(DataDir());
        SetCommonUtilsMethods(AppTest::Services);
        ASSERT_TRUE(ExtractCustomReports(DataDir(), BuiltInCustomReportsArchive()));
        ReportsDir = DataDir() + u"/Custom_Reports/"_s;
        Reports.emplace(
            Ui,
            [this] {
                // The connection is looked up anew on each call, not kept from the time of setup.
                // A main connection of another kind yields null.
                auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
                return main ? &main->Connection() : nullptr;
            },
            ReportsDir);
    }
    // Ann chosen through the customer box, the flat rate, cash on delivery,
    // the first status.
    void ChooseAnn(TfmPointOfSale& AWindow)
    {
        // The first Return runs the search and opens the result list, the second takes the row
        // that is current there. Picking the customer also fills the address picker, which is why
        // its text is checked before the methods are chosen.
        QTest::keyClicks(AWindow.CustomerPE(), u"Ann"_s);
        QTest::keyClick(AWindow.CustomerPE(), Qt::Key_Return);
        ASSERT_TRUE(AWindow.CustomerResults()->isVisible());
        ASSERT_GE(AWindow.CustomerResults()->count(), 1);
        QTest::keyClick(AWindow.CustomerResults(), Qt::Key_Return);
        ASSERT_EQ(AWindow.UserID(), kPointOfSaleAnn);
        ASSERT_FALSE(AWindow.ShipAddressExtLCB()->currentText().isEmpty());
        SelectPicker(AWindow.ShippingMethodLCB(), u"flat"_s);
        SelectPicker(AWindow.PaymentMethodLCB(), u"cod"_s);
        AWindow.OrderStatusLCB()->setCurrentIndex(0);
        // The model is asked, not the pickers: an index of 0 or more shows that the choice arrived
        // there. A code missing from the bridge's methods ends here with a failure instead of
        // later as an order that cannot be written.
        ASSERT_GE(AWindow.Model().ShippingMethod(), 0);
        ASSERT_GE(AWindow.Model().PaymentMethod(), 0);
    }
    // The method of that code in its picker.
    void SelectPicker(QComboBox* APicker, const QString& ACode)
    {
        // The code is first turned into the method's Index in the model, then into the picker row
        // carrying that index as its data, since row and index need not be equal. An unknown code
        // leaves -1, which matches no method and clears the choice. Any picker other than the
        // shipping one is treated as the payment picker.
        const QList<TPosShippingMethod> shipping = Window->Model().ShippingMethods();
        const QList<TPosPaymentMethod> payment = Window->Model().PaymentMethods();
        int index = -1;
        if (APicker == Window->ShippingMethodLCB()) {
            for (const TPosShippingMethod& method : shipping)
                if (method.Code == ACode)
                    index = method.Index;
        } else {
            for (const TPosPaymentMethod& method : payment)
                if (method.Code == ACode)
                    index = method.Index;
        }
        APicker->setCurrentIndex(APicker->findData(index));
    }
    // A product typed into the search box and taken from the results.
    void AddTyped(TfmPointOfSale& AWindow, const QString& AText)
    {
        // The box is emptied first because typed keys are added to what it holds: "41" typed after
        // a leftover "40" would search for "4041". As with the customer, the first Return searches
        // and the second takes the current row.
        AWindow.SearchPE()->setFocus();
        AWindow.SearchPE()->clear();
        QTest::keyClicks(AWindow.SearchPE(), AText);
        QTest::keyClick(AWindow.SearchPE(), Qt::Key_Return);
        ASSERT_TRUE(AWindow.SearchResults()->isVisible());
        QTest::keyClick(AWindow.SearchResults(), Qt::Key_Return);
    }
    void TickField(TfmPointOfSale& AWindow, const QString& ACaption, bool AChecked)
    {
        // Exactly one match is demanded, so a renamed or doubled caption fails here with its name
        // and does not tick the wrong field.
        const QList<QListWidgetItem*> items =
            AWindow.FieldsListCCB()->findItems(ACaption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << ACaption.toStdString();
        items.first()->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    }
    int Int(const QString& ASql) { return Shop.scalar(ASql).toInt(); }
    int Orders() { return Int(u"SELECT COUNT(*) FROM oc_order"_s); }
    int QuantityOf(TfmPointOfSale& AWindow, int AProduct)
    {
        // A product that is not in the sale has a negative line number and counts as quantity 0,
        // so callers can compare quantities without asking first whether the line exists.
        const int line = AWindow.Model().LineOfProduct(AProduct);
        return line < 0 ? 0 : AWindow.Model().Lines().at(line).Quantity;
    }

    // Members are built in this order, and Bridge reads Env while it is built, so Env has to stay
    // above it. Window comes last and is therefore the first to be destroyed should TearDown not
    // have emptied it.
    test::BridgeEnv Env = test::bridgeEnv();
    test::CurrentBridgeProfile Bridge{Env, Env.url};
    // Stays empty unless a test calls RegisterReports. The write tests rely on that: without
    // report services a create that prints would raise a box, and the watch would notice it.
    std::optional<TReportServices> Reports;
    QString ReportsDir;
    std::unique_ptr<TfmPointOfSale> Window;
};

// Every test of this fixture runs twice, once per shop version. The scanner fixture below derives
// from this one but needs its own instantiation, and it does not repeat the tests defined here.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, PointOfSaleTest, ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

// The scanner of the program over pipes, so that its suspension counter is
// the real one.
class PointOfSaleScannerTest : public PointOfSaleTest {
protected:
    void SetUp() override
    {
        PointOfSaleTest::SetUp();
        // The program's device object is swapped for one over pipes and kept for TearDown. The
        // scanner is registered only after the swap, so that it works with the new object.
        Old = ReplaceHIDdevices(
            std::make_unique<THIDdevices>(std::make_unique<test::TPipeInputDevices>()));
        RegisterBarcodeScanner();
    }
    void TearDown() override
    {
        // The scanner and its notice are cleared while the pipe devices still exist, because
        // putting the old object back destroys the one in use. The base teardown comes last,
        // mirroring SetUp.
        SetBarcodeScanner(nullptr);
        SetDefaultBarcodeNotice({});
        ReplaceHIDdevices(std::move(Old));
        PointOfSaleTest::TearDown();
    }
    // The notice as the scanner posts it, handled.
    void Scan(QWidget* AWindow, const QString& ACode)
    {
        // The event belongs to the queue once posted. Sending the posted events of this one type
        // delivers it before Scan returns, so a test can check the result on the next line while
        // other queued events stay where they are.
        QCoreApplication::postEvent(AWindow, new TBarcodeScannedEvent(ACode));
        QCoreApplication::sendPostedEvents(AWindow, TBarcodeScannedEvent::EventType());
    }
    std::unique_ptr<THIDdevices> Old;
};

INSTANTIATE_TEST_SUITE_P(
    OneFixture, PointOfSaleScannerTest, ::testing::Values(test::OpenCart::V3038));

TEST_P(PointOfSaleScannerTest, AScanAddsItsProductOrStaysInTheSearchBoxAndTheFinishPageIgnoresIt)
{
    TfmPointOfSale& window = Open();
    // A code is looked up in the ticked fields only.
    Scan(&window, kPointOfSaleEan);
    EXPECT_EQ(window.Model().LineCount(), 0);
    EXPECT_EQ(window.SearchPE()->text(), kPointOfSaleEan);
    // A count of 0 after a scan means that each suspension made while handling it was undone
    // again. A count left above 0 would mean a scanner that stays silent.
    EXPECT_EQ(HIDdevices().SuspendCount(), 0);

    TickField(window, u"EAN"_s, true);
    window.SearchPE()->clear();
    Scan(&window, kPointOfSaleEan);
    EXPECT_EQ(QuantityOf(window, 40), 1);
    EXPECT_EQ(window.LineGrid()->rowCount(), 1);
    EXPECT_TRUE(window.LineGrid()
                    ->item(0, TfmCustomPointOfSale::lcProductInfo)
                    ->text()
                    .startsWith(u"ID : 40;"_s));
    // The same code again raises the quantity of the existing line from 1 to 2 and adds no second
    // line.
    Scan(&window, kPointOfSaleEan);
    EXPECT_EQ(QuantityOf(window, 40), 2);
    EXPECT_EQ(HIDdevices().SuspendCount(), 0);

    // Balloons of the scans before are closed, so the text found below can only come from the
    // unknown code.
    THintController::Instance().CloseAll();
    Scan(&window, u"0000000000017"_s);
    EXPECT_EQ(window.SearchPE()->text(), u"0000000000017"_s);
    // The list compares whole strings, so the trailing spaces are part of what is expected.
    EXPECT_TRUE(OpenBalloonTexts().contains(u"Product \"0000000000017\" was not found     "_s))
        << OpenBalloonTexts().join(u" | "_s).toStdString();
    EXPECT_EQ(window.Model().LineCount(), 1);

    // On the finish page a scan changes nothing, and the scanner listens on.
    window.SetCurrPage(window.tsFinish());
    Scan(&window, kPointOfSaleEan);
    EXPECT_EQ(QuantityOf(window, 40), 2);
    EXPECT_EQ(HIDdevices().SuspendCount(), 0);
}

TEST_P(PointOfSaleTest, CreateAndExitThenCreateAndPrintWhileTheFirstWritesWriteOneOrder)
{
    TfmPointOfSale& window = Open();
    ChooseAnn(window);
    AddTyped(window, u"40"_s);
    ASSERT_EQ(QuantityOf(window, 40), 1);
    const int before = Orders();

    // F12 waits in the queue; the write lets the queue run before it blocks.
    // A second write would meet no invoice report: its box is caught here.
    QString unexpected;
    // This watch expects to catch nothing: a text in it means that the second create got through
    // and raised a box.
    const std::shared_ptr<bool> watching =
        WhenBoxOverPointOfSale(&window, [&unexpected](QWidget* AModal) {
            unexpected = ShownTextOfPointOfSaleTest(AModal);
            AModal->close();
        });
    // The watch's action writes to a local variable, so it has to be stopped however the test
    // ends, also when an ASSERT leaves it early.
    const TScopeExit stop([watching] { *watching = false; });
    window.SearchPE()->setFocus();
    QCoreApplication::postEvent(
        window.SearchPE(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier));
    QCoreApplication::postEvent(
        window.SearchPE(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier));
    QTest::keyClick(window.SearchPE(), Qt::Key_F11);
    // Whatever is still queued is handled before the orders are counted. An F12 that the write had
    // not met would otherwise act after the checks, unseen.
    QCoreApplication::processEvents();

    EXPECT_EQ(Orders(), before + 1);
    EXPECT_EQ(unexpected, QString());
    // F11 creates the order and leaves, so the window must be closed as accepted. A second create
    // that won would have ended on the finish page.
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    const int id = window.Model().LastOrderId();
    EXPECT_EQ(Int(u"SELECT order_status_id FROM oc_order WHERE order_id = %1"_s.arg(id)),
        window.OrderStatusLCB()->currentData().toInt());
    EXPECT_EQ(
        Int(u"SELECT customer_id FROM oc_order WHERE order_id = %1"_s.arg(id)), kPointOfSaleAnn);
    EXPECT_EQ(Int(u"SELECT SUM(quantity) FROM oc_order_product WHERE order_id = %1"_s.arg(id)), 1);
    // Seeded 10 minus the one piece sold. A doubled write would leave 8.
    EXPECT_EQ(Int(u"SELECT quantity FROM oc_product WHERE product_id = 40"_s), 9);
}

TEST_P(PointOfSaleTest, AWriteRefusedHalfWayKeepsTheSaleOnTheSalePageWithTheReason)
{
    // The trigger lets the other total rows in and refuses only the one with the code 'total', so
    // the write fails after it has begun. SQLSTATE 45000 is MySQL's state for errors raised by a
    // program, and the message text is what the window has to pass on.
    Shop.exec(u"CREATE TRIGGER oc_pos_refuse_total BEFORE INSERT ON oc_order_total FOR EACH ROW "
              "BEGIN IF NEW.code = 'total' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
              "'total refused'; END IF; END"_s);
    TfmPointOfSale& window = Open();
    ChooseAnn(window);
    AddTyped(window, u"40"_s);
    const int before = Orders();
    QString shown;
    WhenBoxOverPointOfSale(&window, [&shown](QWidget* AModal) {
        shown = ShownTextOfPointOfSaleTest(AModal);
        AModal->close();
    });
    QTest::keyClick(window.SearchPE(), Qt::Key_F11);
    EXPECT_TRUE(shown.contains(u"total refused"_s)) << shown.toStdString();
    EXPECT_TRUE(window.LastCreateError().contains(u"total refused"_s));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.IsSalePage());
    // Orders, order lines and stock are all as before: the part already written was taken back
    // with the refused row.
    EXPECT_EQ(Orders(), before);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_order_product"_s), 0);
    EXPECT_EQ(Int(u"SELECT quantity FROM oc_product WHERE product_id = 40"_s), 10);
    // The sale is still there, and goes through once the shop takes it.
    EXPECT_EQ(QuantityOf(window, 40), 1);
    EXPECT_TRUE(window.CanCreateReport());
    Shop.exec(u"DROP TRIGGER oc_pos_refuse_total"_s);
    // The error box had the activation, and F11 needs the sale window to have it again.
    Activate(window);
    QTest::keyClick(window.SearchPE(), Qt::Key_F11);
    EXPECT_EQ(Orders(), before + 1);
}

TEST_P(PointOfSaleTest, TheInvoiceOfTheNewOrderIsPreviewedAndSavedAsPdfAndAMissingOneIsTold)
{
    RegisterReports();
    TfmPointOfSale& window = Open();
    ChooseAnn(window);
    AddTyped(window, u"40"_s);
    QString unexpected;
    // The flag is cleared by hand right after the key, because a later step of this test does
    // expect a box. This watch would otherwise compete with the second one for it.
    const std::shared_ptr<bool> watching =
        WhenBoxOverPointOfSale(&window, [&unexpected](QWidget* AModal) {
            unexpected = ShownTextOfPointOfSaleTest(AModal);
            AModal->close();
        });
    QTest::keyClick(window.SearchPE(), Qt::Key_F12);
    *watching = false;
    EXPECT_EQ(unexpected, QString());
    ASSERT_FALSE(window.IsSalePage());
    const int id = window.Model().LastOrderId();
    ASSERT_GT(id, 0);
    // The preview page is found by its object name, and the text of the shown report is read from
    // a property of that widget.
    QWidget* preview = window.frxNewOrderPreview()->findChild<QWidget*>(u"ReportPreviewPages"_s);
    ASSERT_NE(preview, nullptr);
    const QString previewed = preview->property("reportText").toString();
    EXPECT_TRUE(previewed.contains(QString::number(id))) << previewed.toStdString();
    // F7 is Create New Order here, F5 saves the invoice.
    EXPECT_EQ(window.acCreateNewOrder()->shortcut(), QKeySequence(Qt::Key_F7));
    // F7 stands for Create & Stay on the sale page and for Create New Order here. Qt triggers
    // neither of two enabled actions that share a key, so the one not in use has to give its
    // shortcut up.
    EXPECT_TRUE(window.acCreateStay()->shortcut().isEmpty());
    const QString pdf = Home() + u"/invoice.pdf"_s;
    // The answer to the file question is queued before F5 is pressed, since the question comes up
    // while the key is being handled.
    Questions().saveFiles << pdf;
    // The wait splash took the activation.
    Activate(window);
    QTest::keyClick(&window, Qt::Key_F5);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfTextOfPointOfSaleTest(pdf);
    EXPECT_TRUE(text.contains(QString::number(id))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Ann"_s)) << text.toStdString();

    // The next sale; its invoice report has gone from the folder.
    QTest::keyClick(&window, Qt::Key_F7);
    ASSERT_TRUE(window.IsSalePage());
    EXPECT_EQ(window.Model().LineCount(), 0);
    // Only the invoice's folder is removed, and only after the first sale used it. ChooseAnn is
    // not called again, so the second order is written with what the window kept from the first
    // sale.
    ASSERT_TRUE(QDir(ReportsDir + u"Invoice"_s).removeRecursively());
    AddTyped(window, u"41"_s);
    QString shown;
    WhenBoxOverPointOfSale(&window, [&shown](QWidget* AModal) {
        shown = ShownTextOfPointOfSaleTest(AModal);
        AModal->close();
    });
    const int before = Orders();
    QTest::keyClick(window.SearchPE(), Qt::Key_F12);
    // The missing report does not undo the order: it is written, the box names the report, and the
    // finish page comes up. The null preview below shows that the first order's invoice is not
    // left standing there.
    EXPECT_EQ(Orders(), before + 1);
    EXPECT_TRUE(shown.contains(u"Invoice"_s)) << shown.toStdString();
    EXPECT_FALSE(window.IsSalePage());
    EXPECT_EQ(window.frxNewOrderPreview()->findChild<QWidget*>(u"ReportPreviewPages"_s), nullptr);
}

TEST_P(PointOfSaleTest, AReceiptIsPrintedOnTheReceiptPrinterWhenTheOrderIsCreated)
{
    const QString server = qEnvironmentVariable("TB_TEST_CUPS_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "no test printer: "
                     << qEnvironmentVariable(
                            "TB_TEST_CUPS_UNAVAILABLE", u"TB_TEST_CUPS_SERVER is not set"_s)
                            .toStdString();
    const QByteArray oldServer = qgetenv("CUPS_SERVER");
    // The CUPS client library and the lpadmin calls, which inherit this environment, both take
    // their scheduler from this variable. It has to be set before the queue is made.
    qputenv("CUPS_SERVER", server.toUtf8());
    const TScopeExit restore([&] { qputenv("CUPS_SERVER", oldServer); });
    // A raw queue of the test's own hands the job, as sent, to a loopback
    // port: the PDF text is readable there.
    QTcpServer sink;
    // No port is given, so the system picks a free one, and the queue's address below is built
    // from it.
    ASSERT_TRUE(sink.listen(QHostAddress::LocalHost));
    QByteArray job;
    bool jobEnded = false;
    QObject::connect(&sink, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = sink.nextPendingConnection();
        // The job arrives in pieces, which are joined in order. Only the sender closing the
        // connection tells that it is complete, so the test waits for that and not for a number of
        // bytes.
        QObject::connect(peer, &QTcpSocket::readyRead, [&job, peer] { job += peer->readAll(); });
        QObject::connect(peer, &QTcpSocket::disconnected, [&jobEnded] { jobEnded = true; });
    });
    // The process id in the name keeps test runs at the same time from sharing a queue.
    const QString raw = u"TestPos%1"_s.arg(QCoreApplication::applicationPid());
    ASSERT_EQ(QProcess::execute(u"lpadmin"_s,
                  {u"-p"_s, raw, u"-E"_s, u"-v"_s,
                      u"socket://127.0.0.1:%1"_s.arg(sink.serverPort()), u"-m"_s, u"raw"_s}),
        0);
    // Scope guards run in reverse order: the queue is removed first, while CUPS_SERVER still names
    // the test scheduler, and the old value is restored after that.
    const TScopeExit removeRaw([&] { QProcess::execute(u"lpadmin"_s, {u"-x"_s, raw}); });
    ManagerSettings().SetBooleanSettings(u"Print_Receipt"_s, true);
    ManagerSettings().SetSettings(u"Receipt_Printer"_s, raw);
    ManagerSettings().SetIntegerSettings(u"Receipt_Format"_s, 1);

    RegisterReports();
    TfmPointOfSale& window = Open();
    ChooseAnn(window);
    AddTyped(window, u"40"_s);
    AddTyped(window, u"40"_s);
    // On the sale page F7 creates the order and prints its receipt without leaving the page.
    QTest::keyClick(window.SearchPE(), Qt::Key_F7);
    const int id = window.Model().LastOrderId();
    ASSERT_GT(id, 0);
    // Create & Stay: the next sale waits on the same page.
    EXPECT_TRUE(window.IsSalePage());
    EXPECT_EQ(window.Model().LineCount(), 0);
    ASSERT_TRUE(test::SpinUntil([&] { return jobEnded; })) << job.size() << " bytes came";
    // The PDF tools read from a path, so the received bytes are saved to a file first.
    QFile sent(Home() + u"/receipt.pdf"_s);
    ASSERT_TRUE(sent.open(QIODevice::WriteOnly));
    sent.write(job);
    sent.close();
    // "80 mm" chose the wide receipt.
    EXPECT_NEAR(PdfPageWidthOfPointOfSaleTest(sent.fileName()), 80, 1);
    const QString printed = PdfTextOfPointOfSaleTest(sent.fileName());
    EXPECT_TRUE(printed.contains(QString::number(id))) << printed.toStdString();
    const QString name =
        Shop.scalar(u"SELECT name FROM oc_order_product WHERE order_id = %1"_s.arg(id)).toString();
    EXPECT_TRUE(printed.contains(name)) << printed.toStdString();
    // The number is brought to two decimals before the search, as the receipt shows it: a total of
    // 12.5 is looked for as "12.50".
    const double total =
        Shop.scalar(u"SELECT total FROM oc_order WHERE order_id = %1"_s.arg(id)).toDouble();
    EXPECT_TRUE(printed.contains(QString::number(total, 'f', 2))) << printed.toStdString();
}

TEST_P(PointOfSaleTest, TheSettingsFileKeepsTheChoicesAndADeletedCustomerIsNoLongerChosen)
{
    {
        TfmPointOfSale& window = Open();
        ChooseAnn(window);
        window.OrderStatusLCB()->setCurrentIndex(1);
        TickField(window, u"SKU"_s, false);
        TickField(window, u"UPC"_s, true);
        window.acSearchProdShowDisabled()->setChecked(false);
        Window.reset();
    }
    // The file is read only after the window was destroyed, when its choices have been written.
    TTbIniFile ini(TfmCustomPointOfSale::SettingsFileName());
    const QString section = u"fmPointOfSale"_s;
    EXPECT_EQ(ini.ReadString(section, u"CustomerPE"_s, {}), u"11"_s);
    // Five flags and four commas make nine characters. Counted from 0, position 3 is the unticked
    // SKU and position 4 the ticked UPC, the same items that are checked in the reopened window
    // below.
    EXPECT_EQ(ini.ReadString(section, u"FieldsListCCB"_s, {}).left(9), u"1,1,1,0,1"_s);
    EXPECT_EQ(ini.ReadString(section, u"aSearchProdShowDisabled"_s, {}), u"0"_s);
    EXPECT_EQ(ini.ReadString(section, u"btnRightPane"_s, {}), u"1"_s);

    TfmPointOfSale& again = Open();
    EXPECT_EQ(again.UserID(), kPointOfSaleAnn);
    EXPECT_EQ(again.ShipAddressExtLCB()->currentData().toInt(), 51);
    EXPECT_EQ(again.OrderStatusLCB()->currentIndex(), 1);
    EXPECT_FALSE(again.acSearchProdShowDisabled()->isChecked());
    EXPECT_EQ(again.FieldsListCCB()->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again.FieldsListCCB()->item(4)->checkState(), Qt::Checked);
    // The restored choice must have reached the model as well as the picker, because the order is
    // written from the model.
    EXPECT_EQ(again.Model().ShippingMethod(), again.ShippingMethodLCB()->currentData().toInt());
    Window.reset();

    // The settings file still names customer 11, who is now gone from the shop. The window has to
    // start with no customer at all: id -1, no addresses and group -1.
    Shop.exec(u"DELETE FROM oc_customer WHERE customer_id = 11"_s);
    TfmPointOfSale& gone = Open();
    EXPECT_EQ(gone.UserID(), -1);
    EXPECT_EQ(gone.ShipAddressExtLCB()->count(), 0);
    EXPECT_EQ(gone.Model().CustomerGroup(), -1);
}

TEST_P(PointOfSaleTest, ACustomerEnteredAtTheCounterIsChosenAndF7AddsAnAddressToIt)
{
    TfmPointOfSale& window = Open();
    QString editing;
    // The action fills in the editor while Ctrl+F3 is still being handled. A box of another kind
    // is closed, which lets the key click return, and the empty title then fails the test.
    WhenBoxOverPointOfSale(&window, [&editing](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmPosCustomerEditor*>(AModal);
        if (!dialog) {
            AModal->close();
            return;
        }
        editing = dialog->windowTitle();
        TEditorCustomer* editor = dialog->Editor();
        TypeInto(editor->GeneralFrame(), u"firstname"_s, u"Cleo"_s);
        TypeInto(editor->GeneralFrame(), u"lastname"_s, u"Moss"_s);
        TypeInto(editor->GeneralFrame(), u"email"_s, u"cleo@example.com"_s);
        TypeInto(editor->GeneralFrame(), u"telephone"_s, u"333"_s);
        TypeInto(editor->GeneralFrame(), u"password"_s, u"s3cret-pass"_s);
        TFrameEditorAddress& frame = *editor->AddressFrame();
        // The record is inserted first, so the values set below go into a new address and not into
        // one that exists.
        frame.InsertRecord();
        TModelEditDataAddress& address = frame.Address();
        address.SetFieldValue(u"address_1"_s, u"First St 1"_s);
        address.SetFieldValue(u"city"_s, u"York"_s);
        address.SetFieldValue(u"country_id"_s, 222);
        address.SetFieldValue(u"zone_id"_s, 3563);
        dialog->SetModalResult(mrOk);
    });
    QTest::keyClick(window.SearchPE(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(editing, u"New Customer"_s);
    const int id = Int(u"SELECT customer_id FROM oc_customer WHERE email = 'cleo@example.com'"_s);
    ASSERT_GT(id, 0);
    // The new customer is chosen at once, without a search in the customer box.
    EXPECT_EQ(window.UserID(), id);
    // As the counter enters them: enabled, no newsletter, not "safe".
    EXPECT_EQ(Int(u"SELECT status * 100 + newsletter * 10 + safe FROM oc_customer WHERE "
                  "customer_id = %1"_s.arg(id)),
        100);
    ASSERT_EQ(window.ShipAddressExtLCB()->count(), 1);
    EXPECT_TRUE(window.lblShippingAddress()->text().contains(u"First St 1"_s))
        << window.lblShippingAddress()->text().toStdString();

    // F7 in the customer box opens the chosen customer on its addresses.
    Activate(window);
    WhenBoxOverPointOfSale(&window, [&editing](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmPosCustomerEditor*>(AModal);
        if (!dialog) {
            AModal->close();
            return;
        }
        editing = dialog->windowTitle();
        TFrameEditorAddress& frame = *dialog->Editor()->AddressFrame();
        frame.InsertRecord();
        TModelEditDataAddress& address = frame.Address();
        address.SetFieldValue(u"address_1"_s, u"Second St 2"_s);
        address.SetFieldValue(u"city"_s, u"Leeds"_s);
        address.SetFieldValue(u"country_id"_s, 222);
        address.SetFieldValue(u"zone_id"_s, 3563);
        dialog->SetModalResult(mrOk);
    });
    // On the sale page F7 would otherwise create an order, so the count is taken first to show
    // that the customer box kept the key for itself.
    const int orders = Orders();
    window.CustomerPE()->setFocus();
    QTest::keyClick(window.CustomerPE(), Qt::Key_F7);
    EXPECT_EQ(editing, u"Edit Customers"_s);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_address WHERE customer_id = %1"_s.arg(id)), 2);
    // The picker is filled again after the editor closes, so the second address can be chosen
    // without picking the customer anew.
    EXPECT_EQ(window.ShipAddressExtLCB()->count(), 2);
    // Not Create & Stay.
    EXPECT_EQ(Orders(), orders);
}

TEST_P(PointOfSaleTest, TheRibbonsPointOfSaleOpensTheWindowAndItsCloseTellsTheOrderLists)
{
    RegisterOrderWindows(Ui);
    // The registration outlives the test's window, so it is taken back at the end and later tests
    // find no run for this action.
    const TScopeExit unregister([] { RegisterEntityActionRun(u"acPOS"_s, nullptr); });
    TfmMain main(Ui, Core.get());
    main.show();
    Activate(main);
    QAction* pos = main.Action(u"acPOS"_s);
    ASSERT_NE(pos, nullptr);
    ASSERT_TRUE(pos->isEnabled());
    QString opened;
    bool asked = false;
    // The "yes" to the exit question is queued first. Without it Esc would have no answer waiting.
    Questions().exitPointOfSale << true;
    // Here the point of sale is itself the modal window, run from the main one, so the plain modal
    // watch is used and not the one that looks for boxes over it.
    WhenModal([&](QWidget* AModal) {
        opened = QString::fromLatin1(AModal->metaObject()->className());
        auto* window = qobject_cast<TfmPointOfSale*>(AModal);
        if (!window) {
            AModal->close();
            return;
        }
        // Esc in the search box asks before the window goes.
        window->SearchPE()->setFocus();
        QTest::keyClick(window->SearchPE(), Qt::Key_Escape);
        asked = Questions().count(u"ConfirmExitPointOfSale"_s) == 1;
    });
    PubSubEntityChange()->PublishNow({});
    // In the main window F11 opens the point of sale. The click returns only after that window has
    // closed, so the checks below see the finished run.
    QTest::keyClick(&main, Qt::Key_F11);
    EXPECT_EQ(opened, u"tb::TfmPointOfSale"_s);
    EXPECT_TRUE(asked);
    // No order was created in this run: closing the window is enough to mark the orders as
    // changed.
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeOrders));
}

}  // namespace
}  // namespace tb::uitest
