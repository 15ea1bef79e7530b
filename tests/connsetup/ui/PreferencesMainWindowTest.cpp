// The Preferences dialog in the running program: the shop core and its main
// window on a shop of the test MariaDB server. "&Preferences" opens it from
// the Settings tab, the application menu and F12; OK with a value that is
// no database value keeps the main connection, a changed database host
// reconnects it; a profile pointing at a closed port leads from the failed
// connect to the dialog and to "Open Preferences", and once the user has
// corrected the port and pressed OK the main window is connected; "Open
// Preferences" after a lost connection saves and reconnects a moment later.
#include "PreferencesTestSupport.h"

#include "app/ConnectionLoss.h"
#include "app/MainWindow.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "app/TbMainConnection.h"
#include "connsetup/ui/FrameAdvancedSettings.h"
#include "db/TbConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using namespace tb::test;
using namespace tb::preferencestest;

class PrefMainTestCore : public TOCCore {
public:
    PrefMainTestCore() { CreateShopObjects(); }
    // The server's id of the main connection's session.
    unsigned long Session()
    {
        return static_cast<TTbMainConnection&>(*GetMainConnection())
            .Connection()
            .Connection()
            .threadId();
    }
};

class PreferencesMainWindowTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        Shop.loadOpenCart(OpenCart::V3038);
        AddDirectShopProfile(u"Shop"_s, Shop.name());
        ManagerSettings().SaveToRegistry();
    }
    void TearDown() override
    {
        TReconnectHandlers::Clear();
        PreferencesTest::TearDown();
    }

    ScratchDatabase Shop{QStringLiteral("prefmain")};
};

// A port of the loopback address that nothing listens on (a privileged
// one: no test service can have it).
constexpr int kPrefMainClosedPort = 1;

// Whether the deferred start work of the window has run (it gives
// "&Preferences" its F12).
bool PrefMainStartWorkDone(TfmMain& AMain)
{
    return AMain.Action(u"acShowPreferences"_s)->shortcut() == QKeySequence(Qt::Key_F12);
}

}  // namespace

TEST_F(PreferencesMainWindowTest, PreferencesOpensFromEveryEntryAndReconnectsOnlyForDatabaseValues)
{
    const ServerAddress server = testServer();
    PrefMainTestCore core;
    TfmMain main(Ui, &core);
    main.show();
    core.ReconnectMainConnection({});
    ASSERT_TRUE(core.GetMainConnection()->Connected());
    int reconnects = 0;
    core.AfterReconnectActions()->AddEvent(
        TNotifyEvent::FromFunction(nullptr, [&reconnects](QObject*) { ++reconnects; }));

    QAction* action = main.Action(u"acShowPreferences"_s);
    ASSERT_TRUE(action->isEnabled());
    TRibbonItem* button = main.Ribbon()->FindItem(u"BarButton_acShowPreferences"_s);
    ASSERT_NE(button, nullptr);
    main.Ribbon()->SetCurrentTab(main.Ribbon()->TabByName(u"tabSettings"_s));
    ASSERT_TRUE(SpinUntil([&] { return button->isVisible(); }));
    QToolButton* entry = nullptr;
    for (QToolButton* item : main.Ribbon()->ApplicationMenu()->Items()) {
        if (item->defaultAction() == action)
            entry = item;
    }
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return PrefMainStartWorkDone(main); }));

    struct Case {
        const char* Name;
        std::function<void()> Open;
        std::function<void(TfmPreferencesBase*)> Edit;
        bool Ok;
        int Reconnects;
    };
    const QList<Case> cases = {
        {"ribbon button, tips and tricks", [&] { static_cast<QToolButton*>(button)->click(); },
            [](TfmPreferencesBase* ADialog) {
                ADialog->SelectTab(TPrefTabType::pttAdvanced);
                ADialog->findChild<TFrameAdvancedSettings*>()->cbShowTipsAndTricks()->click();
            },
            true, 0},
        {"F12, cancelled",
            [&] {
                // Window shortcuts work in the active window, as a user's key press does.
                QApplication::setActiveWindow(&main);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
                QTest::keyClick(&main, Qt::Key_F12);
            },
            [](TfmPreferencesBase*) {}, false, 0},
        // The same server through its socket.
        {"application menu, database host", [&] { entry->click(); },
            [&](TfmPreferencesBase* ADialog) {
                PrefDialogType(ADialog->PrefTab(TPrefTabType::pttDatabaseMain)
                                   ->findChild<QWidget*>(u"cbHost"_s),
                    server.socket);
            },
            true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        reconnects = 0;
        const unsigned long session = core.Session();
        bool seen = false;
        WhenModalIs(IsPreferencesDialog, [&](QWidget* AModal) {
            seen = true;
            TfmPreferencesBase* dialog = AsPreferences(AModal);
            c.Edit(dialog);
            QTest::mouseClick(c.Ok ? dialog->bbOk() : dialog->BitBtn2(), Qt::LeftButton);
        });
        c.Open();
        ASSERT_TRUE(SpinUntil([&] { return seen && !PreferencesDialogOpen(); }));
        EXPECT_EQ(reconnects, c.Reconnects);
        ASSERT_TRUE(core.GetMainConnection()->Connected());
        if (c.Reconnects == 0) {
            EXPECT_EQ(core.Session(), session);
        }
    }
    EXPECT_EQ(ManagerSettings().CurrentConfigItem()->GetSettings(u"DatabaseUrl"_s), server.socket);
}

TEST_F(PreferencesMainWindowTest, AClosedPortLeadsToThePreferencesWhereTheUserCorrectsIt)
{
    const ServerAddress server = testServer();
    ManagerSettings().CurrentConfigItem()->SetIntegerSettings(
        u"DatabasePort"_s, kPrefMainClosedPort);
    ManagerSettings().SaveToRegistry();
    PrefMainTestCore core;
    TfmMain main(Ui, &core);
    main.show();

    QStringList seen;
    // The dialog comes first: the user cancels it, and is asked.
    WhenModalIs(IsPreferencesDialog, [&](QWidget* AModal) {
        seen << u"preferences"_s;
        QTest::mouseClick(AsPreferences(AModal)->BitBtn2(), Qt::LeftButton);
        WhenModalIs([](QWidget* AWindow) { return !IsPreferencesDialog(AWindow); },
            [&](QWidget* ABox) {
                seen << AnswerPrefBox(ABox, u"Open Preferences"_s);
                // Again the dialog: the port corrected, OK.
                WhenModalIs(IsPreferencesDialog, [&](QWidget* AAgain) {
                    seen << u"preferences"_s;
                    TfmPreferencesBase* dialog = AsPreferences(AAgain);
                    PrefDialogType(dialog->PrefTab(TPrefTabType::pttDatabaseMain)
                                       ->findChild<QWidget*>(u"cbPort"_s),
                        QString::number(server.port));
                    QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
                });
            });
    });
    core.ReconnectMainConnection({});

    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen.at(1).contains(u"Unable to connect to database."_s))
        << seen.at(1).toStdString();
    IMainConnection* connection = core.GetMainConnection();
    ASSERT_TRUE(connection && connection->Connected());
    EXPECT_EQ(
        ManagerSettings().CurrentConfigItem()->GetIntegerSettings(u"DatabasePort"_s), server.port);
    main.RefreshConnectionStatus();
    EXPECT_TRUE(main.ConnectionPanel()->text().contains(u"Shop:"_s))
        << main.ConnectionPanel()->text().toStdString();
    const auto count = connection->Query(u"SELECT COUNT(*) FROM /*PREFIX*/product"_s);
    ASSERT_TRUE(count && count->rowCount() == 1);
    EXPECT_GT(count->value(0, 0).toInt(), 0);
}

TEST_F(PreferencesMainWindowTest, OpenPreferencesAfterALostConnectionReconnectsWithWhatWasSaved)
{
    const ServerAddress server = testServer();
    PrefMainTestCore core;
    core.ReconnectMainConnection({});
    int reconnects = 0;
    core.AfterReconnectActions()->AddEvent(
        TNotifyEvent::FromFunction(nullptr, [&reconnects](QObject*) { ++reconnects; }));
    auto read = [&core] {
        core.RunRead([&core] {
            core.GetMainConnection()->Query(u"SELECT COUNT(*) FROM /*PREFIX*/product"_s);
        });
    };
    auto killSession = [&core] {
        RawConnection root;
        root.exec(QStringLiteral("KILL %1").arg(core.Session()));
    };
    // Five losses are retried silently; the sixth asks.
    for (int loss = 1; loss <= 5; ++loss) {
        killSession();
        read();
    }
    QString question;
    WhenModalIs([](QWidget* AWindow) { return !IsPreferencesDialog(AWindow); },
        [&](QWidget* ABox) {
            question = AnswerPrefBox(ABox, u"Open Preferences"_s);
            WhenModalIs(IsPreferencesDialog, [&](QWidget* AModal) {
                TfmPreferencesBase* dialog = AsPreferences(AModal);
                PrefDialogType(dialog->PrefTab(TPrefTabType::pttDatabaseMain)
                                   ->findChild<QWidget*>(u"cbHost"_s),
                    server.socket);
                QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
            });
        });
    killSession();
    // The interrupted read is dropped; the reconnect follows a moment later.
    EXPECT_THROW(read(), ESilentAbort);
    EXPECT_TRUE(question.contains(u"Lost connection to MySQL server"_s)) << question.toStdString();
    EXPECT_EQ(reconnects, 0);
    ASSERT_TRUE(SpinUntil([&] { return reconnects == 1; }));
    ASSERT_TRUE(core.GetMainConnection()->Connected());
    EXPECT_NO_THROW(read());
}

}  // namespace tb
