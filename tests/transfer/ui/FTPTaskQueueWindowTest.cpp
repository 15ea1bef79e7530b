// The transfer queue window over the real FTP task manager on vsftpd (its
// dispatchers held while a test looks, let go where a task must really fail)
// and the real bridge task manager on the scripted bridge: what is listed and how it follows the
// queues with and without "Auto Refresh", the row limit and the filters, the timer, the selection
// across a refresh, Delete and Restart reaching the manager of the configuration, a second Delete
// while one runs, and the saved choices.

#include "transfer/ui/FTPTaskQueueWindow.h"

#include "transfer/FTPTaskManager.h"
#include "transfer/HttpTaskManager.h"
#include "transfer/TransferQueueSource.h"

#include "app/UiServices.h"
#include "foundation/FakeServices.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/UserAccess.h"
#include "platform/grid/GridView.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include "support/AllowAllUserAccess.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FtpTestEnv.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

#include <gmock/gmock.h>

#include <map>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A script of the scripted bridge of the test services: the n-th request
// to its address gets the n-th reply (the last one repeats).
QString PeerUrl(const QJsonArray& AReplies)
{
    static int scripts = 0;
    const QString name =
        u"queue-window-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++scripts);
    QFile file(qEnvironmentVariable("TB_TEST_PEER_DIR") + u"/"_s + name + u".replies"_s);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(AReplies).toJson());
    return qEnvironmentVariable("TB_TEST_PEER_URL") + u"/"_s + name + u"?task=custom"_s;
}

QJsonObject Reply(const QString& ABody, int ADelayMs = 0)
{
    return {{u"body"_s, ABody}, {u"delay_ms"_s, ADelayMs}};
}

class FTPTaskQueueWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        test::RegisterAllowAllUserAccess();
        // The window's choices go to the ini storage of the data folder.
        Services = std::make_shared<FakeCommonUtils>(home_.path());
        SetCommonUtilsMethods(Services);
        RegisterSftpSessionFactory();
        Shop = std::make_unique<test::TestShop>(u"tb_unused"_s);
        TConfigItem* profile = ManagerSettings().AddConfigItem(u"shop"_s);
        profile->SetFTPClientSettings(test::TestShop::ftpSettings());
        profile->SetSettings(u"FTPStoreDir"_s, Shop->ftpStoreDir());
        ManagerSettings().SetCurrentConfigName(profile->Name());
        Manager = std::make_unique<TFTPTaskManager>(false);
        // Nothing runs while the window is looked at.
        Manager->SetForceStopFTPManager(true);
        RegisterTransferQueueSource(&FtpSource);
    }
    void TearDown() override
    {
        delete Ui.OpenWindow<TfmFTPTaskQueue>();
        Bridge.reset();
        UnregisterTransferQueueSource(&FtpSource);
        Manager.reset();
        Shop.reset();
        SetUserAccessService(nullptr);
        SetCommonUtilsMethods(nullptr);
    }

    TFTPConfig& Config() { return *Manager->CurrentConfig(); }
    // Deletions of remote files that wait (nothing runs while held).
    QList<qint32> Queue(
        TFTPConfig& AConfig, int ACount, TTaskPriority APriority = TTaskPriority::ttpNormal)
    {
        QList<qint32> ids;
        for (int i = 0; i < ACount; ++i)
            ids << AConfig.AddDeleteTask(
                Shop->ftpStoreDir() + u"image/catalog/old-%1.jpg"_s.arg(ids.size()), 0, APriority,
                {}, false);
        return ids;
    }
    // A download of a file the server does not have, run for real until
    // it is parked after its one try.
    qint32 FailedDownload()
    {
        const qint32 id = Config().AddSaveFileTask(Shop->ftpStoreDir() + u"image/missing.jpg"_s,
            local_.filePath(u"missing.jpg"_s), TTaskPriority::ttpHigher, {}, false, {});
        Config().FindTask(id)->fCountTryBeforeDelete = 1;
        Manager->SetForceStopFTPManager(false);
        const bool parked = test::SpinUntil(
            [&] {
                const TFTPTaskItemPtr task = Config().FindTask(id);
                return task && task->IsStopped();
            },
            30000);
        Manager->SetForceStopFTPManager(true);
        EXPECT_TRUE(parked) << "the download of a missing file did not fail";
        // Its worker would take the tasks queued next.
        EXPECT_TRUE(test::SpinUntil([&] { return Config().ThreadCount() == 0; }, 30000));
        return id;
    }
    // The real bridge queue, listed from its creation on; its tasks are
    // queued for the profile named in BridgeProfile.
    void StartBridge()
    {
        Bridge = std::make_unique<TBaseHttpTaskManager>(local_.filePath(u"http_tasks.dat"_s));
        Bridge->SetCurrentConfigNameSource([this] { return BridgeProfile; });
    }
    QList<THttpTaskSnapshot> BridgeTasks(const QString& AProfile) const
    {
        for (const THttpConfigSnapshot& config : Bridge->Snapshot())
            if (config.ConfigName == AProfile)
                return config.Tasks;
        return {};
    }
    const THttpTaskSnapshot* BridgeTask(qint32 AID)
    {
        for (const THttpConfigSnapshot& config : Bridge->Snapshot())
            for (const THttpTaskSnapshot& task : config.Tasks)
                if (task.TaskID == AID) {
                    seenTask_ = task;
                    return &seenTask_;
                }
        return nullptr;
    }
    // A task of the bridge's own calls to the script's address; its number.
    qint32 AddBridgeTask(const QJsonArray& AReplies)
    {
        const qint32 before = Bridge->GetNextTaskID();
        EXPECT_TRUE(Bridge->AddCustomTask(PeerUrl(AReplies), TTaskPriority::ttpNormal, {}, false)
                        .Successful);
        return before + 1;
    }
    TfmFTPTaskQueue* Open()
    {
        TfmFTPTaskQueue* window = ShowFTPTaskQueue(Ui);
        window->resize(1100, 600);
        return window;
    }
    // The window made the active one, as the timer asks.
    static void Activate(TfmFTPTaskQueue* AWindow)
    {
        AWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(AWindow));
    }
    static QStringList ConfigTypes(TfmFTPTaskQueue* AWindow)
    {
        QStringList types;
        for (const TQueueConfigInfo& c : AWindow->Model().Configs())
            types << (c.ConfigType == TTaskQueueTypeEnum::tqtHttp ? u"HTTP"_s : u"FTP"_s);
        return types;
    }
    static QString Cell(TfmFTPTaskQueue* AWindow, int ARow, const QString& AField)
    {
        return AWindow->TaskView()->gridModel().value(ARow, AField).toString();
    }
    static void FocusConfig(TfmFTPTaskQueue* AWindow, int ARow)
    {
        AWindow->ConfigView()->SetFocusedRow(ARow);
    }

    test::PrivateSettingsHome home_;
    std::shared_ptr<FakeCommonUtils> Services;
    QTemporaryDir local_;
    std::unique_ptr<test::TestShop> Shop;
    std::unique_ptr<TFTPTaskManager> Manager;
    TFTPQueueSource FtpSource;
    std::unique_ptr<TBaseHttpTaskManager> Bridge;
    QString BridgeProfile = u"bridge-shop"_s;
    THttpTaskSnapshot seenTask_;
    // The window's context; it goes after the window.
    TUiServices Ui;
};

TEST_F(FTPTaskQueueWindowTest, ListsBothQueuesAndABridgeConfigurationLeavesOnceItsTasksEnded)
{
    const qint32 failed = FailedDownload();
    const QList<qint32> waiting = Queue(Config(), 3);
    StartBridge();
    // A profile whose one bridge task finished: not listed.
    BridgeProfile = u"bridge-idle"_s;
    ASSERT_TRUE(
        Bridge->AddCustomTask(PeerUrl({Reply(u"20"_s)}), TTaskPriority::ttpImmediate, {}, false)
            .Successful);
    BridgeProfile = u"bridge-shop"_s;
    // Refused for good at its first try, taken at its second.
    const qint32 parked = AddBridgeTask({Reply(u"19|refused<BR>for good"_s), Reply(u"20"_s)});
    ASSERT_TRUE(test::SpinUntil([&] { return Bridge->TasksWithErrorCount() == 1; }, 30000));
    const qint32 running = AddBridgeTask({Reply(u"20"_s, 3000)});
    ASSERT_TRUE(test::SpinUntil([&] { return Bridge->TasksExecutingCount() == 1; }, 30000));

    TfmFTPTaskQueue* window = Open();
    EXPECT_EQ(window->windowTitle(), u"FTP/HTTP Tasks Queue"_s);
    EXPECT_THAT(ConfigTypes(window), ElementsAre(u"FTP"_s, u"HTTP"_s));
    EXPECT_EQ(window->ConfigView()->gridModel().value(1, u"ConfigType"_s).toString(), u"HTTP"_s);
    EXPECT_EQ(window->ConfigFooter()->text(), u"2, hosts"_s);
    EXPECT_EQ(window->Model().Configs().at(0).ConfigName, Config().ConfigName());
    EXPECT_EQ(window->Model().Configs().at(0).TaskListCount, 4);
    const TQueueConfigInfo bridgeRow = window->Model().Configs().at(1);
    EXPECT_EQ(bridgeRow.ConfigName, u"bridge-shop"_s);
    EXPECT_EQ(bridgeRow.TaskListCount, 2) << "the failed task counts";
    EXPECT_EQ(bridgeRow.ThreadListCount, 1);
    EXPECT_EQ(bridgeRow.MaxFTPThreads, 3);
    EXPECT_TRUE(bridgeRow.CachedFtpImages);
    // The first configuration's tasks, the failed one with its error.
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(failed, waiting[0], waiting[1], waiting[2]));
    EXPECT_EQ(window->TaskFooter()->text(), u"4, items"_s);
    EXPECT_EQ(Cell(window, 0, u"TaskState"_s), u"Stopped"_s);
    EXPECT_EQ(Cell(window, 0, u"TaskType"_s), u"Download"_s);
    EXPECT_EQ(Cell(window, 0, u"CountTry"_s), u"1"_s);
    EXPECT_FALSE(Cell(window, 0, u"LastError"_s).isEmpty());
    EXPECT_EQ(Cell(window, 1, u"TaskState"_s), u"Waiting"_s);
    EXPECT_EQ(Cell(window, 1, u"TaskType"_s), u"Delete"_s);
    // The FTP queue keeps its tasks in memory only: the window says so.
    EXPECT_FALSE(window->NotPersistentNotice()->isHidden());

    // The bridge configuration's tasks once it is focused: the running one
    // first; the bridge's path is the source; "<BR>" breaks the line.
    FocusConfig(window, 1);
    window->RefillDataSet(true, false);
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(running, parked));
    EXPECT_EQ(window->Model().Focused()->Type, TTaskQueueTypeEnum::tqtHttp);
    EXPECT_EQ(Cell(window, 0, u"TaskState"_s), u"Executing"_s);
    EXPECT_EQ(Cell(window, 1, u"TaskState"_s), u"Stopped"_s);
    EXPECT_TRUE(Cell(window, 1, u"Source"_s).startsWith(qEnvironmentVariable("TB_TEST_PEER_URL")));
    EXPECT_EQ(Cell(window, 1, u"CountTry"_s), QString::number(BridgeTask(parked)->CurrTry));
    EXPECT_TRUE(Cell(window, 1, u"LastError"_s).contains(u"refused\nfor good"_s))
        << Cell(window, 1, u"LastError"_s).toStdString();
    window->StateFilter()->setCurrentText(u"Stopped"_s);
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(parked));
    window->StateFilter()->setCurrentText(u"All"_s);

    // Restarted, the parked task is taken; with the other one done, the
    // configuration leaves the list.
    window->SelectTasks({parked});
    window->Action(u"acRestartTask"_s)->trigger();
    ASSERT_TRUE(test::SpinUntil([&] { return BridgeTasks(u"bridge-shop"_s).isEmpty(); }, 30000));
    window->RefillDataSet(true, false);
    EXPECT_THAT(ConfigTypes(window), ElementsAre(u"FTP"_s));
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(failed, waiting[0], waiting[1], waiting[2]));
}

TEST_F(FTPTaskQueueWindowTest, DeleteAndRestartReachTheManagerOfTheFocusedConfiguration)
{
    const qint32 failed = FailedDownload();
    const QList<qint32> waiting = Queue(Config(), 3);
    StartBridge();
    const qint32 parked = AddBridgeTask({Reply(u"19|no such file"_s)});
    ASSERT_TRUE(test::SpinUntil([&] { return Bridge->TasksWithErrorCount() == 1; }, 30000));
    // Every worker busy with another profile's slow calls: the shop's tasks wait.
    BridgeProfile = u"bridge-busy"_s;
    for (int i = 0; i < 3; ++i)
        AddBridgeTask({Reply(u"20"_s, 8000)});
    ASSERT_TRUE(test::SpinUntil([&] { return Bridge->TasksExecutingCount() == 3; }, 30000));
    BridgeProfile = u"bridge-shop"_s;
    const qint32 second = AddBridgeTask({Reply(u"20"_s)});
    const qint32 third = AddBridgeTask({Reply(u"20"_s)});
    TfmFTPTaskQueue* window = Open();
    QAction* deleteItem = window->Action(u"acDeleteItem"_s);
    QAction* restart = window->Action(u"acRestartTask"_s);
    window->SelectTasks({});
    EXPECT_FALSE(deleteItem->isEnabled()) << "nothing selected";
    EXPECT_FALSE(restart->isEnabled());

    // FTP: the failed download waits again with no try counted.
    window->SelectTasks({failed});
    ASSERT_TRUE(restart->isEnabled());
    restart->trigger();
    EXPECT_EQ(Config().FindTask(failed)->TaskState(), TTaskState::tsWaiting);
    EXPECT_EQ(Config().FindTask(failed)->fCountTry, 0);
    EXPECT_EQ(Cell(window, 0, u"TaskState"_s), u"Waiting"_s);

    // "No" keeps the tasks; "Yes" deletes the selected ones from the queue.
    window->SelectTasks({waiting[0], failed});
    {
        uitest::ScopedModalAnswers no({u"No"_s});
        deleteItem->trigger();
        EXPECT_TRUE(no.Texts.value(0).contains(u"Delete selected task(s)?"_s));
    }
    EXPECT_EQ(Config().TaskCount(), 4);
    {
        uitest::ScopedModalAnswers yes({u"Yes"_s});
        QTest::keyClick(window->TaskView(), Qt::Key_Delete);
    }
    EXPECT_EQ(Config().TaskCount(), 2);
    EXPECT_FALSE(Config().FindTask(waiting[0]));
    EXPECT_FALSE(Config().FindTask(failed));
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(waiting[1], waiting[2]));
    EXPECT_EQ(BridgeTasks(u"bridge-shop"_s).size(), 3);

    // The bridge configuration's tasks go to the bridge queue, by its name.
    ASSERT_EQ(window->Model().Configs().at(1).ConfigName, u"bridge-shop"_s);
    FocusConfig(window, 1);
    window->RefillDataSet(true, false);
    ASSERT_THAT(window->ListedTaskIDs(), ElementsAre(second, third, parked));
    window->SelectTasks({parked, third});
    restart->trigger();
    ASSERT_TRUE(BridgeTask(parked));
    EXPECT_EQ(BridgeTask(parked)->TaskState, TTaskState::tsWaiting);
    EXPECT_EQ(BridgeTask(third)->TaskState, TTaskState::tsWaiting);
    {
        uitest::ScopedModalAnswers yes({u"Yes"_s});
        deleteItem->trigger();
    }
    EXPECT_FALSE(BridgeTask(parked));
    EXPECT_FALSE(BridgeTask(third));
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(second));
    EXPECT_EQ(Config().TaskCount(), 2) << "the FTP queue is untouched";
    EXPECT_EQ(BridgeTasks(u"bridge-busy"_s).size(), 3) << "nor the other profile's";

    // Delete All empties the focused configuration only.
    window->SelectTasks({second});
    {
        uitest::ScopedModalAnswers yes({u"Yes"_s});
        window->Action(u"acClearAll"_s)->trigger();
        EXPECT_TRUE(yes.Texts.value(0).contains(u"Delete all FTP tasks?"_s));
    }
    EXPECT_TRUE(BridgeTasks(u"bridge-shop"_s).isEmpty());
    EXPECT_EQ(BridgeTasks(u"bridge-busy"_s).size(), 3);
    EXPECT_THAT(ConfigTypes(window), ElementsAre(u"FTP"_s, u"HTTP"_s));
    EXPECT_EQ(window->Model().Configs().at(1).ConfigName, u"bridge-busy"_s);
    FocusConfig(window, 0);
    window->RefillDataSet(true, false);
    window->SelectTasks({waiting[1]});
    {
        uitest::ScopedModalAnswers yes({u"Yes"_s});
        window->Action(u"acClearAll"_s)->trigger();
    }
    EXPECT_TRUE(test::SpinUntil([&] { return !Manager->FindConfigOfTask(waiting[2]); }));
    EXPECT_TRUE(window->ListedTaskIDs().isEmpty());
}

TEST_F(FTPTaskQueueWindowTest, ASecondDeleteWhileOneRunsDoesNothing)
{
    const QList<qint32> ids = Queue(Config(), 4);
    TfmFTPTaskQueue* window = Open();
    window->SelectTasks({ids[0], ids[1]});
    // While the question is asked, the user presses Delete again and picks
    // "Delete All Tasks"; then answers Yes.
    int questions = 0;
    bool runningMeanwhile = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        ++questions;
        runningMeanwhile = window->DeletionRunning();
        QTest::keyClick(window->TaskView(), Qt::Key_Delete);
        window->Action(u"acClearAll"_s)->trigger();
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text().remove(u'&') == u"Yes"_s && button->isVisible()) {
                button->click();
                return;
            }
        modal->close();
    });
    answer.start();
    window->Action(u"acDeleteItem"_s)->trigger();
    answer.stop();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_FALSE(window->DeletionRunning());
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(ids[2], ids[3]));
    EXPECT_EQ(Config().TaskCount(), 2);
}

TEST_F(FTPTaskQueueWindowTest, ViewCountLimitsTheRowsAndTheFiltersPickTheTasks)
{
    const qint32 failed = FailedDownload();
    const QList<qint32> higher = Queue(Config(), 2, TTaskPriority::ttpHigher);
    Queue(Config(), 1497);
    TfmFTPTaskQueue* window = Open();
    EXPECT_EQ(window->ViewCount()->currentText(), u"1000"_s);
    EXPECT_EQ(window->ListedTaskIDs().size(), 1000);
    EXPECT_FALSE(window->CountTasks()->isHidden());
    EXPECT_EQ(window->CountTasks()->text(), u"of 1500"_s);
    EXPECT_EQ(window->TaskFooter()->text(), u"1000, items"_s);

    window->ViewCount()->setCurrentText(u"All"_s);
    EXPECT_EQ(window->ListedTaskIDs().size(), 1500);
    EXPECT_TRUE(window->CountTasks()->isHidden());
    window->ViewCount()->setCurrentText(u"5000"_s);
    EXPECT_EQ(window->ListedTaskIDs().size(), 1500);
    EXPECT_TRUE(window->CountTasks()->isHidden()) << "the limit is not reached";

    struct Case {
        QComboBox* filter;
        QString choice;
        QList<qint32> listed;  // empty: any number of rows but these
    } cases[] = {
        {window->StateFilter(), u"Stopped"_s, {failed}},
        {window->TypeFilter(), u"Download"_s, {failed}},
        {window->PriorityFilter(), u"Higher"_s, {failed, higher[0], higher[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        ASSERT_GE(c.filter->findText(c.choice), 0);
        c.filter->setCurrentText(c.choice);
        EXPECT_EQ(window->ListedTaskIDs(), c.listed);
        c.filter->setCurrentText(u"All"_s);
        EXPECT_EQ(window->ListedTaskIDs().size(), 1500);
    }
    EXPECT_THAT(TTransferQueueViewModel::StateNames(),
        ElementsAre(u"Waiting"_s, u"Executing"_s, u"Stopped"_s));
}

TEST_F(FTPTaskQueueWindowTest, WithoutAutoRefreshTheListChangesOnlyWhenAskedOrOnceAfterAnotherFocus)
{
    TFTPConfig& other = *Manager->GetConfig(u"other-shop.test"_s);
    const QList<qint32> first = Queue(Config(), 1);
    const QList<qint32> others = Queue(other, 1);
    TfmFTPTaskQueue* window = Open();
    Activate(window);
    window->AutoRefresh()->setChecked(false);
    // The manager's order: by name.
    const bool currentFirst = Config().ConfigName() < other.ConfigName();
    const int currentRow = currentFirst ? 0 : 1;
    FocusConfig(window, currentRow);
    window->RefillDataSet(true, false);
    ASSERT_THAT(window->ListedTaskIDs(), ElementsAre(first[0]));

    const qint32 a = Queue(Config(), 1)[0];
    window->RefreshTimerTimer();
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(first[0])) << "a tick changes nothing";
    window->Action(u"acRefresh"_s)->trigger();
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(first[0], a));

    const qint32 b = Queue(Config(), 1)[0];
    window->RefreshTimerTimer();
    EXPECT_EQ(window->ListedTaskIDs().size(), 2);
    window->TypeFilter()->setCurrentText(u"Delete"_s);
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(first[0], a, b)) << "a filter change reads";

    const qint32 c = Queue(Config(), 1)[0];
    window->RefreshFormData();  // the activation's step
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(first[0], a, b, c));

    // Another configuration focused: its tasks come with the next tick, once.
    FocusConfig(window, 1 - currentRow);
    EXPECT_TRUE(window->OneTimeRefreshPending());
    EXPECT_EQ(window->ListedTaskIDs().size(), 4);
    window->RefreshTimerTimer();
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(others[0]));
    EXPECT_FALSE(window->OneTimeRefreshPending());
    Queue(other, 1);
    window->RefreshTimerTimer();
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(others[0]));
}

TEST_F(FTPTaskQueueWindowTest, TheTimerFollowsTheIntervalAndKeepsTheSelectedRows)
{
    TfmFTPTaskQueue* window = Open();
    struct Case {
        int seconds;
        int interval;
    } cases[] = {{0, 3000}, {1, 1000}, {7, 7000}, {1000, 1000000}, {1001, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        window->RefreshInterval()->setValue(c.seconds);
        EXPECT_EQ(window->RefreshTimer().interval(), c.interval);
    }
    EXPECT_TRUE(window->RefreshTimer().isActive());

    const QList<qint32> ids = Queue(Config(), 6);
    window->RefillDataSet(true, false);
    Activate(window);
    window->SelectTasks({ids[1], ids[2], ids[4]});
    window->TaskView()->SetFocusedRow(4);
    window->RefreshInterval()->setValue(1);
    ASSERT_TRUE(window->AutoRefresh()->isChecked());
    const qint32 added = Queue(Config(), 1)[0];
    // The timer's own refresh lists the new task within its second.
    ASSERT_TRUE(test::SpinUntil([&] { return window->ListedTaskIDs().contains(added); }, 10000));
    EXPECT_THAT(window->SelectedTaskIDs(), UnorderedElementsAre(ids[1], ids[2], ids[4]));
    EXPECT_EQ(window->TaskView()->FocusedRow(), 4);

    // A focused task that went: its row is focused, or the last one.
    Manager->DeleteTaskWithID(Config().ConfigID(), {ids[4], ids[5], added});
    window->RefillDataSet(true, false);
    EXPECT_EQ(window->TaskView()->FocusedRow(), 3);
    EXPECT_THAT(window->SelectedTaskIDs(), UnorderedElementsAre(ids[1], ids[2]));
}

TEST_F(FTPTaskQueueWindowTest, TheChoicesAreKeptForTheNextWindow)
{
    TfmFTPTaskQueue* window = Open();
    window->AutoRefresh()->setChecked(false);
    window->RefreshInterval()->setValue(9);
    window->ViewCount()->setCurrentText(u"10000"_s);
    window->Action(u"acFilterRow"_s)->setChecked(true);
    window->Action(u"acGroupBox"_s)->setChecked(true);
    delete window;
    ASSERT_FALSE(Ui.OpenWindow<TfmFTPTaskQueue>());

    window = Open();
    EXPECT_FALSE(window->AutoRefresh()->isChecked());
    EXPECT_EQ(window->RefreshInterval()->value(), 9);
    EXPECT_EQ(window->RefreshTimer().interval(), 9000);
    EXPECT_EQ(window->ViewCount()->currentText(), u"10000"_s);
    EXPECT_TRUE(window->Action(u"acFilterRow"_s)->isChecked());
    EXPECT_TRUE(window->Action(u"acGroupBox"_s)->isChecked());
    EXPECT_FALSE(window->Action(u"acTaskAutoWidth"_s)->isChecked());
}

}  // namespace

}  // namespace tb::transfertest
