// The main window and the connection wizard it runs through the runner hook
// (a test runner stands in for the wizard): the command waits for a wizard,
// hands it the current profile, and after Finish makes the wizard's profile
// current, saves it and reconnects, a bridge profile with "Retrieve data"
// downloaded first into its local copy; the first run opens the wizard for a
// new profile, a later start on the sample shop alone offers help; the
// backup-and-restore command runs the registered class and reconnects only
// after a restore; the quick wizard of the model edits the current profile.
#include "AppTestSupport.h"
#include "ShopProfile.h"

#include "app/BackupRestoreHook.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "automation/LocalCopyScriptRestorer.h"
#include "automation/SampleDatabaseRestorer.h"
#include "db/TbConnection.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/FileTransferService.h"
#include "support/AllowAllUserAccess.h"
#include "support/PrivateBridge.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

namespace tb {

using namespace tb::test;

namespace {

class WizardTestCore : public TOCCore {
public:
    WizardTestCore() { CreateShopObjects(); }
    using TOCCore::PrepareLocalServer;
    using TOCCore::RestoreSampleDataIfNeeded;
};

// The shop's file transfers as far as the wizard asks them.
class WizardTestShopOps : public IShopFileTransferOps {
public:
    QString GetFTPDirectoryForTest() override { return QStringLiteral("system"); }
    bool GetForceSendBridge() override { return true; }
    bool CheckIsStoreRootDir(IFTPClient&) override { return true; }
};

// The wizard's stand-in: records each request and answers what the test set.
struct WizardTestRunner {
    QList<TConnectionWizardRequest> Requests;
    std::function<TConnectionWizardResult(const TConnectionWizardRequest&)> Answer;

    // Finish on a new bridge profile of that name (made by the "wizard") with
    // "Retrieve data" ticked.
    void FinishOnBridgeProfile(
        const QString& AName, const QString& ALocalCopy, const QString& ABridgeUrl)
    {
        Answer = [=](const TConnectionWizardRequest&) {
            TConfigItem* item = ManagerSettings().AddConfigItem(AName);
            PointAtTestBridge(item, ALocalCopy, bridgeEnv(), ABridgeUrl);
            TConnectionWizardResult result;
            result.Finished = true;
            result.ConfigName = AName;
            result.IsNewConfiguration = true;
            result.IsBridgeConnection = true;
            result.RetrieveData = true;
            return result;
        };
        Register();
    }

    void Register()
    {
        SetConnectionWizardRunner([this](const TConnectionWizardRequest& ARequest) {
            Requests << ARequest;
            return Answer ? Answer(ARequest) : TConnectionWizardResult{};
        });
    }
};

class TestBackupRestoreWizard : public IBackupRestoreWizard {
public:
    TestBackupRestoreWizard(bool AOk, bool ARestored) : FOk(AOk), FRestored(ARestored) { }
    bool Execute(QWidget*) override { return FOk; }
    bool RestorePerformed() const override { return FRestored; }

private:
    bool FOk;
    bool FRestored;
};

class MainWindowWizardTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        test::RegisterAllowAllUserAccess();
        SetShopFileTransferOps(std::make_shared<WizardTestShopOps>());
    }
    void TearDown() override
    {
        SetConnectionWizardRunner({});
        RegisterBackupRestoreClass({});
        SetShopFileTransferOps(nullptr);
        SetUserAccessService(nullptr);
        SetSampleDatabaseRestorer(nullptr);
        TReconnectHandlers::Clear();
        qunsetenv("TILLBAY_AUTOCLOSE_MS");
        AppTest::TearDown();
    }
    void Restart()
    {
        ManagerSettings().SaveToRegistry();
        Settings.emplace();
    }
    WizardTestRunner Runner;
};

// Presses, in the next modal box, the button captioned AButton, ticking the
// box's check box first when ATick.
void AnswerWizardQuestion(const QString& AButton, bool ATick = false, QString* AText = nullptr)
{
    WhenModal([=](QWidget* ABox) {
        if (AText) {
            SaveScreenshot(ABox, QStringLiteral("connection-help-offer"));
            for (QLabel* label : ABox->findChildren<QLabel*>())
                *AText += label->text();
        }
        if (ATick) {
            for (QCheckBox* box : ABox->findChildren<QCheckBox*>())
                box->setChecked(true);
        }
        for (QAbstractButton* button : ABox->findChildren<QAbstractButton*>()) {
            if (button->text().remove(u'&') == AButton) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << AButton.toStdString();
        ABox->close();
    });
}

// The current profile as the settings on disk name it.
QString SavedCurrentProfile()
{
    const auto fromDisk = TCustomManagerSettings::Create<TManagerSettings>();
    fromDisk->LoadFromRegistry();
    return fromDisk->CurrentConfigName();
}

// Whether the deferred start work of the window has run (it gives
// "&Preferences" its F12).
bool StartWorkDone(TfmMain& AMain)
{
    return AMain.Action(QStringLiteral("acShowPreferences"))->shortcut()
        == QKeySequence(Qt::Key_F12);
}

}  // namespace

TEST_F(MainWindowWizardTest, TheCommandsWaitForTheirClassAndTheWizardGetsTheCurrentProfile)
{
    TfmMain main(Ui);
    QAction* wizard = main.Action(QStringLiteral("acShowConnectionWizard"));
    QAction* backup = main.Action(QStringLiteral("acRunBackupRestoreWizard"));
    for (QAction* action : {wizard, backup}) {
        EXPECT_FALSE(action->isEnabled());
        EXPECT_EQ(action->toolTip(), QStringLiteral("Not available yet"));
    }
    Runner.Register();
    RegisterBackupRestoreClass(
        [](TTbConnection&) { return std::make_unique<TestBackupRestoreWizard>(false, false); });
    main.RefreshConnectionStatus();
    EXPECT_TRUE(wizard->isEnabled());
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_EQ(backup->toolTip(), QStringLiteral("Database Backup and Restore"));

    const QString current = ManagerSettings().CurrentConfigName();
    ASSERT_FALSE(current.isEmpty());
    wizard->trigger();
    ASSERT_EQ(Runner.Requests.size(), 1);
    const TConnectionWizardRequest& request = Runner.Requests.first();
    EXPECT_EQ(request.Mode, TConnectionWizardMode::Normal);
    EXPECT_EQ(request.EditedConfigName, current);
    EXPECT_TRUE(request.ForceRetrieveBridgeData);
    EXPECT_EQ(request.FTPDirectoriesForTest, QStringList{QStringLiteral("system")});
    // Cancelled: the current profile stays.
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), current);

    // The quick wizard of the model: the current profile in quick mode; its
    // Finish makes the wizard's profile current and saves it.
    ManagerSettings().AddConfigItem(QStringLiteral("Quick shop"));
    EXPECT_FALSE(RunQuickConnectionWizard());
    Runner.Answer = [](const TConnectionWizardRequest&) {
        TConnectionWizardResult result;
        result.Finished = true;
        result.ConfigName = QStringLiteral("Quick shop");
        return result;
    };
    EXPECT_TRUE(RunQuickConnectionWizard());
    ASSERT_EQ(Runner.Requests.size(), 3);
    EXPECT_EQ(Runner.Requests.at(2).Mode, TConnectionWizardMode::Quick);
    EXPECT_EQ(Runner.Requests.at(2).EditedConfigName, current);
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), QStringLiteral("Quick shop"));
    EXPECT_EQ(SavedCurrentProfile(), QStringLiteral("Quick shop"));

    // Without a wizard the quick one does nothing.
    SetConnectionWizardRunner({});
    EXPECT_FALSE(RunQuickConnectionWizard());
}

TEST_F(MainWindowWizardTest, TheFirstRunOpensTheWizardForANewProfileALaterStartOffersHelp)
{
    Runner.Register();
    ASSERT_TRUE(ManagerSettings().IsFirstAppRun());
    // The program's own boxes: the offer's text and its remembered No.
    TUiServices dialogs;
    {
        TfmMain main(dialogs);
        main.SetWizardDelays(0, 0);
        main.show();
        ASSERT_TRUE(SpinUntil([&] { return Runner.Requests.size() == 1; }));
        EXPECT_EQ(Runner.Requests.first().Mode, TConnectionWizardMode::OnlyNew);
    }
    Restart();
    ASSERT_FALSE(ManagerSettings().IsFirstAppRun());
    ASSERT_EQ(ManagerSettings().ConfigListCount(), 1);

    // Yes to the offer: the wizard for a new profile.
    {
        QString text;
        AnswerWizardQuestion(QStringLiteral("Yes"), false, &text);
        TfmMain main(dialogs);
        main.SetWizardDelays(0, 0);
        main.show();
        ASSERT_TRUE(SpinUntil([&] { return Runner.Requests.size() == 2; }));
        EXPECT_EQ(Runner.Requests.at(1).Mode, TConnectionWizardMode::OnlyNew);
        EXPECT_TRUE(text.contains(QStringLiteral("It seems you are not connected to your store "
                                                 "yet. Would you like some help configuring store "
                                                 "connection?")))
            << text.toStdString();
    }
    // No with "Don't ask me again": remembered, and asked no more.
    {
        AnswerWizardQuestion(QStringLiteral("No"), true);
        TfmMain main(dialogs);
        main.SetWizardDelays(0, 0);
        main.show();
        ASSERT_TRUE(SpinUntil([] {
            return DialogCheckedStateLines().join(u'\n').contains(QStringLiteral("1005="));
        }));
        bool asked = false;
        WhenModal(
            [&asked](QWidget* ABox) {
                asked = true;
                ABox->close();
            },
            20);
        main.OfferConnectionHelp();
        EXPECT_FALSE(asked);
        EXPECT_EQ(Runner.Requests.size(), 2);
    }
    // An unattended run has nobody to answer: neither the offer nor the wizard.
    qputenv("TILLBAY_AUTOCLOSE_MS", "60000");
    SetDialogCheckedStateLines({});
    {
        TfmMain main(dialogs);
        main.SetWizardDelays(0, 0);
        main.show();
        ASSERT_TRUE(SpinUntil([&] { return StartWorkDone(main); }));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Runner.Requests.size(), 2);
    }
}

TEST_F(MainWindowWizardTest, ClosingWithoutQuestionsCancelsAWizardInItsModalLoopFirst)
{
    TfmMain main(Ui);
    main.show();
    int wizardResult = -1;
    Runner.Answer = [&](const TConnectionWizardRequest&) {
        QDialog wizard(&main);
        // What a desktop session's end or a termination signal does.
        QTimer::singleShot(0, &main, [&main] { main.CloseWithoutQuestions(); });
        // Without the cancel the wizard would wait for ever: the test fails instead.
        QTimer::singleShot(10000, &wizard, [&wizard] { wizard.done(42); });
        wizardResult = wizard.exec();
        return TConnectionWizardResult{};
    };
    Runner.Register();
    main.RefreshConnectionStatus();
    main.Action(QStringLiteral("acShowConnectionWizard"))->trigger();
    EXPECT_EQ(wizardResult, QDialog::Rejected);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.ConnectionWizardRunning());
}

TEST_F(MainWindowWizardTest, FinishOnABridgeProfileFillsItsLocalCopySavesItAndReconnectsToIt)
{
    RegisterSampleDatabaseRestorer();
    RegisterLocalCopyRestorer();
    ScratchDatabase shop(QStringLiteral("wizshop"));
    shop.loadOpenCart(OpenCart::V3038);
    const PrivateBridge bridge(shop.name());
    const int products = shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    ASSERT_GT(products, 0);

    WizardTestCore core;
    core.PrepareLocalServer();
    core.RestoreSampleDataIfNeeded(true);
    TfmMain main(Ui, &core);
    main.SetWizardDelays(0, 0);
    core.ReconnectMainConnection({});
    int refreshes = 0;
    QObject::connect(&main, &TfmMain::connectionStatusRefreshed, [&refreshes] { ++refreshes; });

    const QString name = QStringLiteral("My shop (Bridge)");
    const QString localCopy =
        QStringLiteral("tb_wizcopy_%1").arg(QCoreApplication::applicationPid());
    Runner.FinishOnBridgeProfile(name, localCopy, bridge.url());
    main.RefreshConnectionStatus();
    refreshes = 0;
    main.Action(QStringLiteral("acShowConnectionWizard"))->trigger();

    EXPECT_EQ(ManagerSettings().CurrentConfigName(), name);
    EXPECT_EQ(SavedCurrentProfile(), name);
    // The reconnect follows, to the downloaded copy.
    ASSERT_TRUE(SpinUntil([&] { return refreshes > 0; }, 30000));
    IMainConnection* connection = core.GetMainConnection();
    ASSERT_TRUE(connection && connection->Connected());
    EXPECT_TRUE(main.ConnectionPanel()->text().contains(name + u':'))
        << main.ConnectionPanel()->text().toStdString();
    const auto count = connection->Query(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product"));
    ASSERT_TRUE(count && count->rowCount() == 1);
    EXPECT_EQ(count->value(0, 0).toInt(), products);
}

TEST_F(MainWindowWizardTest, ADownloadThatFailsAfterFinishIsToldAndTheProfileStaysCurrent)
{
    WizardTestCore core;
    core.PrepareLocalServer();
    TfmMain main(Ui, &core);
    // The reconnect is not what this test is about: it does not come in time.
    main.SetWizardDelays(0, 600000);
    const QString name = QStringLiteral("Gone shop (Bridge)");
    Runner.FinishOnBridgeProfile(name, QStringLiteral("tb_wizgone"),
        bridgeEnv().serverRoot() + QStringLiteral("no_such_bridge.php"));
    main.RefreshConnectionStatus();
    QString title;
    WhenModal([&title](QWidget* AMessage) {
        title = AMessage->windowTitle();
        AMessage->close();
    });
    main.Action(QStringLiteral("acShowConnectionWizard"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Error getting data from web"));
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), name);
    EXPECT_EQ(SavedCurrentProfile(), name);
}

TEST_F(MainWindowWizardTest, BackupRestoreRunsTheRegisteredClassAndReconnectsOnlyAfterARestore)
{
    ScratchDatabase shop(QStringLiteral("wizbackup"));
    shop.loadOpenCart(OpenCart::V2302);
    AddDirectShopProfile(QStringLiteral("shop"), shop.name());
    WizardTestCore core;
    TfmMain main(Ui, &core);
    core.ReconnectMainConnection({});
    int refreshes = 0;
    QObject::connect(&main, &TfmMain::connectionStatusRefreshed, [&refreshes] { ++refreshes; });

    struct Case {
        bool ok;
        bool restored;
        int reconnects;
    };
    QString connectionProfile;
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.ok << c.restored);
        RegisterBackupRestoreClass([&](TTbConnection& AConnection) {
            connectionProfile =
                AConnection.ConfigItem() ? AConnection.ConfigItem()->Name() : QString();
            return std::make_unique<TestBackupRestoreWizard>(c.ok, c.restored);
        });
        main.RefreshConnectionStatus();
        refreshes = 0;
        QAction* command = main.Action(QStringLiteral("acRunBackupRestoreWizard"));
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        QApplication::processEvents();
        EXPECT_EQ(refreshes, c.reconnects);
        EXPECT_EQ(connectionProfile, QStringLiteral("shop"));
    }
}

}  // namespace tb
