// The shop core's main connection on the test MariaDB server (both OpenCart
// fixtures, a direct profile): the order of one reconnect, the reference
// lists it loads, a database without shop tables, and a connection killed
// on the server: five silent retries, then the three-button question (a
// scheduled-task run ends instead).
#include "AppTestSupport.h"
#include "ShopProfile.h"

#include "app/ConnectionSplash.h"
#include "app/CoreDialogs.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "app/SubCore.h"
#include "app/TbMainConnection.h"
#include "db/DataOperator.h"
#include "db/SimpleSQLProcessor.h"
#include "db/TbConnection.h"
#include "model/OCConnectionInfo.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "support/TestServer.h"

#include <QtWidgets/QAbstractButton>

namespace tb {

using namespace tb::test;

namespace {

// A core whose shop objects exist as soon as it is constructed, so a test only has to reconnect
// it. It also hands out the main connection as its concrete type.
class ConnectionTestCore : public TOCCore {
public:
    ConnectionTestCore() { CreateShopObjects(); }
    // The cast is unchecked: it holds as long as the core's main connection really is a
    // TTbMainConnection and has already been created.
    TTbMainConnection& Main() { return static_cast<TTbMainConnection&>(*GetMainConnection()); }
};

// Each test body runs once per OpenCart fixture. Every run has its own scratch database, filled in
// SetUp, and a direct profile pointing at it; a test that needs another database changes the
// profile before it reconnects.
class MainConnectionTest : public AppTest, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Shop.loadOpenCart(GetParam());
        TConfigItem* item = AddDirectShopProfile(QStringLiteral("shop"), Shop.name());
        Profile = item;
    }
    void TearDown() override
    {
        // The handlers are registered for the whole program, and those of the first test hold
        // references to its local variables. Left in place, a later reconnect would call them
        // after those variables are gone.
        TReconnectHandlers::Clear();
        // The scheduled-task test switches questions off for the whole process; the next test must
        // find them on again.
        SetCanAskUser(true);
        AppTest::TearDown();
    }

    // Ends the main connection's session on the server side.
    void KillMainSession(ConnectionTestCore& ACore)
    {
        // The KILL goes out over a second session. The thread id is read at each call, so after a
        // reconnect it is the new session that ends, not the one already dead.
        RawConnection root;
        root.exec(QStringLiteral("KILL %1").arg(ACore.Main().Connection().Connection().threadId()));
    }
    // Reads through RunRead, the path on which the loss tests expect a dead session to be
    // replaced. The lambda assigns and does not add up, so running it twice gives the same count,
    // and a result of -1 means that no value was read.
    int ProductCount(ConnectionTestCore& ACore)
    {
        int count = -1;
        ACore.RunRead([&] {
            count = ACore.GetMainConnection()
                        ->Query(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product"))
                        ->value(0, 0)
                        .toInt();
        });
        return count;
    }

    ScratchDatabase Shop{QStringLiteral("main")};
    // Set in SetUp and not owned here; tests use it to change the profile's settings.
    TConfigItem* Profile = nullptr;
};

}  // namespace

TEST_P(MainConnectionTest, AReconnectRunsItsStepsInOrderAndLoadsTheReferenceLists)
{
    ConnectionTestCore core;
    QStringList order;
    // Builds an observer that notes its name and whether the link was up at the moment it ran. The
    // name is captured by value because the observer outlives this call; the list and the core are
    // captured by reference and must outlive the observer.
    auto step = [&](const QString& AName) {
        return TNotifyEvent::FromFunction(nullptr, [&order, &core, AName](QObject*) {
            order << AName
                    + (core.GetMainConnection()->Connected() ? QStringLiteral(":connected")
                                                             : QStringLiteral(":closed"));
        });
    };
    core.BeforeReconnectActions()->AddEvent(step(QStringLiteral("before")));
    core.AfterReconnectActions()->AddEvent(step(QStringLiteral("after")));
    SubCore()->OnReconnectActions()->AddEvent(step(QStringLiteral("sub-core")));
    TReconnectHandlers::RegisterEvent(step(QStringLiteral("handler")));

    core.ReconnectMainConnection({});
    // The sub-core's observer was added after the "after" one and still runs before it: the order
    // comes from the reconnect, not from the registration. Only the "before" step sees a closed
    // link, since nothing was connected yet.
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("before:closed"), QStringLiteral("sub-core:connected"),
            QStringLiteral("after:connected"), QStringLiteral("handler:connected")}));
    EXPECT_EQ(core.Main().Connection().Prefix(), QStringLiteral("oc_"));
    EXPECT_EQ(
        tb::GetOCConnectionInfo()->StoreVersion(), GetParam() == OpenCart::V2302 ? 20110 : 30000);

    TSubCore& lists = *SubCore();
    // A failure prints the list's statement, which tells which of the lists stayed empty.
    for (TReferenceList* list :
        {&lists.WeightClass(), &lists.LengthClass(), &lists.TaxClass(), &lists.OutOfStockStatus(),
            &lists.Country(), &lists.Languages(), &lists.CustomerGroups(), &lists.AttributeGroups(),
            &lists.LayOuts(), &lists.Currencies()})
        EXPECT_GT(list->RecordCount(), 0) << list->Statement().toStdString();
    EXPECT_EQ(lists.Languages().Locate(1), 0);
    // Rows count from 0, so RecordCount() - 1 is the last one. It carries the id -1.
    EXPECT_EQ(lists.LayOuts()
                  .Value(lists.LayOuts().RecordCount() - 1, QStringLiteral("layout_id"))
                  .toInt(),
        -1);

    // Data operators without a connection of their own read the main one.
    EXPECT_EQ(tb::TDataOperator::GetConnection(), &core.Main().Connection());
    // The processor is given no connection, so a count equal to the loaded language list shows
    // that it read the same shop.
    tb::TSimpleSQLProcessor processor;
    EXPECT_EQ(processor.GetSQLResultAsInteger(
                  QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/language"), -1),
        lists.Languages().RecordCount());

    // A second reconnect closes the session only after the before-observers.
    order.clear();
    core.ReconnectMainConnection({});
    EXPECT_EQ(order.value(0), QStringLiteral("before:connected"));
    // One load for each of the two reconnects: the lists are read anew, not kept from the first
    // session.
    EXPECT_EQ(lists.Languages().LoadCount(), 2);
    EXPECT_FALSE(core.Main().IsReconnecting());
}

TEST_P(MainConnectionTest, ADatabaseWithoutShopTablesFailsTheAttemptWithTheShopDataText)
{
    // One unrelated table and nothing else: the server accepts the connection, and it is the look
    // at the tables that has to fail.
    ScratchDatabase empty(QStringLiteral("noshop"));
    empty.exec(QStringLiteral("CREATE TABLE notes (id INT)"));
    Profile->SetSettings(QStringLiteral("DatabaseName"), empty.name());
    ConnectionTestCore core;
    QStringList failures;
    // Returning true asks for another attempt. As the handler has just corrected the database
    // name, that attempt succeeds inside the same ReconnectMainConnection call.
    core.SetConnectFailureHandler([&](const QString& AError) {
        failures << AError;
        // The user picks the shop's database in the preferences.
        Profile->SetSettings(QStringLiteral("DatabaseName"), Shop.name());
        return true;
    });
    core.ReconnectMainConnection({});
    // Exactly one failure means that the second attempt went through; the assertion also protects
    // first() from an empty list.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first(),
        QStringLiteral("Database connection established but it does not seem to be valid shopping "
                       "cart data storage.\nMake sure you have specified correct database name\n"));
    EXPECT_TRUE(core.GetMainConnection()->Connected());
    EXPECT_GT(SubCore()->Languages().RecordCount(), 0);
}

TEST_P(MainConnectionTest, AKilledSessionIsRetriedSilentlyFiveTimesThenTheUserIsAsked)
{
    ConnectionTestCore core;
    core.ReconnectMainConnection({});
    const int products = ProductCount(core);
    ASSERT_GT(products, 0);
    // A successful reconnect does not reset the counter: every read here succeeds, yet the try
    // number climbs from 1 to 5 over the loop.
    for (int loss = 1; loss <= 5; ++loss) {
        KillMainSession(core);
        EXPECT_EQ(ProductCount(core), products) << loss;
        EXPECT_EQ(core.ConnectionLoss().SilentReconnectTry(), loss);
        // The caption counted the try and went once the link was back.
        EXPECT_TRUE(MainLog().contains(
            QStringLiteral("Lost connection to MySQL server. Trying to reconnect  (%1)")
                .arg(loss)));
        EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
    }

    QStringList buttons;
    // Has to be in place before the next kill, because ProductCount does not return until the
    // question has been answered.
    WhenModal([&buttons](QWidget* AModal) {
        QAbstractButton* tryAgain = nullptr;
        for (QAbstractButton* b : AModal->findChildren<QAbstractButton*>()) {
            // Cuts the caption at " (", so that a bracketed addition to a button's text does not
            // matter for the comparison.
            buttons << b->text().section(QStringLiteral(" ("), 0, 0);
            if (b->text().startsWith(QStringLiteral("Try Reconnect")))
                tryAgain = b;
        }
        ASSERT_NE(tryAgain, nullptr);
        tryAgain->click();
    });
    // The sixth loss, with the five silent tries used up.
    KillMainSession(core);
    EXPECT_EQ(ProductCount(core), products);
    // Sorted, so the test does not depend on the order in which the buttons are found.
    buttons.sort();
    EXPECT_EQ(buttons,
        (QStringList{QStringLiteral("Close Program"), QStringLiteral("Open Preferences"),
            QStringLiteral("Try Reconnect")}));
    // Back to 0 after the answer, not on to 6.
    EXPECT_EQ(core.ConnectionLoss().SilentReconnectTry(), 0);
}

TEST_P(MainConnectionTest, AScheduledTaskThatLosesItsConnectionSixTimesLogsAndEnds)
{
    ConnectionTestCore core;
    core.ReconnectMainConnection({});
    SetCanAskUser(false);
    // GoogleTest runs this block in a child process, so the exit does not end the test program.
    // Losses 1 to 5 are reconnected silently; on the sixth, ProductCount does not return and the
    // process ends with the expected code.
    EXPECT_EXIT(
        {
            for (int loss = 1; loss <= 6; ++loss) {
                KillMainSession(core);
                ProductCount(core);
            }
        },
        ::testing::ExitedWithCode(TbExit::NeedsUser), "");
    // The child wrote this line, so finding it from the parent shows that it had left the process
    // before the exit.
    EXPECT_TRUE(MainLog().contains(QStringLiteral(
        "Lost connection to MySQL server; a scheduled task cannot ask what to do and ends")));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, MainConnectionTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ within the suite.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace tb
