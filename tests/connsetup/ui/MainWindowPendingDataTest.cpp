// The main window on a bridge profile against the real test bridge, with
// the window of pending changes registered as the running program has it:
// "Pending (&Bridge) Data" is enabled, opens the one window on the main
// connection's bridge controller, and the window lists the change the user
// just made through the main connection, and nothing once the main window
// has posted it.
#include "app/AppTestSupport.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ShopCore.h"
#include "automation/SampleDatabaseRestorer.h"
#include "connsetup/ui/ViewBatchData.h"
#include "foundation/UserAccess.h"
#include "platform/grid/GridView.h"
#include "platform/ribbon/Ribbon.h"
#include "support/AllowAllUserAccess.h"
#include "support/PrivateBridge.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/WaitUntil.h"
#include "ui/FrameLimitQuery.h"
#include "ui/ModalAnswers.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>

namespace tb {

using namespace tb::test;

namespace {

using namespace Qt::StringLiterals;

class PendingDataTestCore : public TOCCore {
public:
    PendingDataTestCore() { CreateShopObjects(); }
    using TOCCore::PrepareLocalServer;
    using TOCCore::RestoreSampleDataIfNeeded;
};

class MainWindowPendingDataTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterSampleDatabaseRestorer();
        test::RegisterAllowAllUserAccess();
        RegisterViewBatchData(Ui);
    }
    void TearDown() override
    {
        SetUserAccessService(nullptr);
        SetSampleDatabaseRestorer(nullptr);
        AppTest::TearDown();
    }
};

}  // namespace

TEST_F(MainWindowPendingDataTest, TheToolsCommandOpensOneWindowOnTheMainConnectionsChanges)
{
    const BridgeEnv env = bridgeEnv();
    ScratchDatabase shop(u"winpending"_s);
    ASSERT_TRUE(RestoreSampleShopOnTestServer(shop.name()));
    const PrivateBridge bridge(shop.name());
    TConfigItem* item = ManagerSettings().AddConfigItem(u"Shop bridge"_s);
    PointAtTestBridge(item, shop.name(), env, bridge.url());
    ManagerSettings().SetCurrentConfigName(item->Name());

    PendingDataTestCore core;
    core.PrepareLocalServer();
    core.RestoreSampleDataIfNeeded(true);
    TfmMain main(Ui, &core);
    core.ReconnectMainConnection({});
    main.show();
    QAction* pending = main.Action(u"acShowPendingData"_s);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->text(), u"Pending (&Bridge) Data"_s);
    ASSERT_TRUE(pending->isEnabled()) << pending->toolTip().toStdString();

    const int id = shop.scalar(u"SELECT MIN(product_id) FROM oc_product"_s).toInt();
    core.GetMainConnection()->Execute(
        u"UPDATE /*PREFIX*/product SET quantity = 703 WHERE product_id = %1"_s.arg(id));
    // As a user would: the button on the ribbon's Tools tab.
    TRibbonItem* button = main.Ribbon()->FindItem(u"BarButton_acShowPendingData"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    TfmViewBatchData* window = TfmViewBatchData::Instance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BridgeController(), MainConnectionBridgeController());
    ASSERT_EQ(window->GridView()->gridModel().rowCount(), 1);
    EXPECT_TRUE(window->GridView()
                    ->gridModel()
                    .value(0, u"batch_data_sql"_s)
                    .toString()
                    .contains(u"quantity = 703"_s));
    EXPECT_EQ(window->FrameLimitQuery()->RecordTotal(), 1);

    // Again: the same window, brought forward.
    button->click();
    EXPECT_EQ(TfmViewBatchData::Instance(), window);
    int windows = 0;
    for (QWidget* widget : QApplication::allWidgets())
        windows += qobject_cast<TfmViewBatchData*>(widget) ? 1 : 0;
    EXPECT_EQ(windows, 1);

    // Posted from the main window while the window is open: once the
    // window is active again it shows what remains, nothing.
    {
        uitest::ScopedModalAnswers answers({u"Yes"_s, u"OK"_s});
        main.Action(u"acPostChangesToWeb"_s)->trigger();
    }
    EXPECT_EQ(
        shop.scalar(u"SELECT quantity FROM oc_product WHERE product_id = %1"_s.arg(id)).toInt(),
        703);
    EXPECT_EQ(window->GridView()->gridModel().rowCount(), 1) << "not read again while inactive";
    window->FormActivate();
    EXPECT_EQ(window->GridView()->gridModel().rowCount(), 0);
    EXPECT_EQ(window->FrameLimitQuery()->RecordTotal(), 0);
}

}  // namespace tb
