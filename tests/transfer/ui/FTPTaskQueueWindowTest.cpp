// The transfer queue window over the real FTP task manager on vsftpd (its
// dispatchers held while a test looks, let go where a task must really fail)
// and a scripted bridge queue: what is listed and how it follows the queues
// with and without "Auto Refresh", the row limit and the filters, the timer,
// the selection across a refresh, Delete and Restart reaching the manager of
// the configuration, a second Delete while one runs, and the saved choices.

#include "transfer/ui/FTPTaskQueueWindow.h"

#include "transfer/FTPTaskManager.h"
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

// A stand-in for the bridge queue, which another library brings: its
// configurations and tasks are what the test puts in, and it records what
// the window asks of it.
class ScriptedBridgeQueue final : public ITransferQueueSource {
public:
    struct Config {
        qint32 id = 0;
        QList<TQueueTaskInfo> tasks;
    };
    TTaskQueueTypeEnum QueueType() const override { return TTaskQueueTypeEnum::tqtHttp; }
    bool Available() const override { return true; }
    QList<TQueueConfigInfo> Configs() override
    {
        QList<TQueueConfigInfo> list;
        for (const auto& [name, config] : configs) {
            TQueueConfigInfo info;
            info.ID = config.id;
            info.ConfigName = name;
            info.MaxFTPThreads = 3;
            info.CachedFtpImages = true;
            info.TaskListCount = static_cast<int>(config.tasks.size());
            list << info;
        }
        return list;
    }
    void ForEachTask(const TQueueConfigInfo& AConfig,
        const std::function<bool(const TQueueTaskInfo&)>& AVisit) override
    {
        for (const TQueueTaskInfo& task : configs[AConfig.ConfigName].tasks)
            if (!AVisit(task))
                return;
    }
    void DeleteTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) override
    {
        deleted << std::make_pair(AConfig.ConfigName, ATaskIDs);
        configs[AConfig.ConfigName].tasks.removeIf(
            [&](const TQueueTaskInfo& t) { return ATaskIDs.contains(t.ID); });
    }
    void DeleteAllTasks(const TQueueConfigInfo& AConfig) override
    {
        deletedAll << AConfig.ConfigName;
        configs[AConfig.ConfigName].tasks.clear();
    }
    void RestartTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) override
    {
        restarted << std::make_pair(AConfig.ConfigName, ATaskIDs);
    }
    bool TasksPersistent() const override { return true; }

    void Add(const QString& AConfig, qint32 AConfigID, qint32 ATaskID, TTaskState AState,
        const QString& AError = {})
    {
        Config& config = configs[AConfig];
        config.id = AConfigID;
        TQueueTaskInfo task;
        task.ID = ATaskID;
        task.ParentID = AConfigID;
        task.Source = u"http://shop.test/bridge.php?file=catalog/%1.jpg"_s.arg(ATaskID);
        task.Target = u"/tmp/%1.jpg"_s.arg(ATaskID);
        task.TaskType = TTaskType::ttDownLoad;
        task.TaskState = AState;
        task.LastError = AError;
        config.tasks << task;
    }

    std::map<QString, Config> configs;
    QList<std::pair<QString, QList<qint32>>> deleted;
    QStringList deletedAll;
    QList<std::pair<QString, QList<qint32>>> restarted;
};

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
        UnregisterTransferQueueSource(&Bridge);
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
    ScriptedBridgeQueue Bridge;
    // The window's context; it goes after the window.
    TUiServices Ui;
};

TEST_F(FTPTaskQueueWindowTest, ListsBothQueuesAndABridgeConfigurationLeavesOnceItsTasksEnded)
{
    const qint32 failed = FailedDownload();
    const QList<qint32> waiting = Queue(Config(), 3);
    Bridge.Add(u"bridge-shop"_s, 1, 501, TTaskState::tsWaiting);
    Bridge.Add(u"bridge-shop"_s, 1, 502, TTaskState::tsStopped, u"19|refused<BR>for good"_s);
    Bridge.configs[u"bridge-idle"_s].id = 2;  // no tasks: not listed
    RegisterTransferQueueSource(&Bridge);

    TfmFTPTaskQueue* window = Open();
    EXPECT_EQ(window->windowTitle(), u"FTP/HTTP Tasks Queue"_s);
    EXPECT_THAT(ConfigTypes(window), ElementsAre(u"FTP"_s, u"HTTP"_s));
    EXPECT_EQ(window->ConfigView()->gridModel().value(1, u"ConfigType"_s).toString(), u"HTTP"_s);
    EXPECT_EQ(window->ConfigFooter()->text(), u"2, hosts"_s);
    EXPECT_EQ(window->Model().Configs().at(0).ConfigName, Config().ConfigName());
    EXPECT_EQ(window->Model().Configs().at(0).TaskListCount, 4);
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

    // The bridge configuration's tasks once it is focused; "<BR>" breaks the line.
    FocusConfig(window, 1);
    window->RefillDataSet(true, false);
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(501, 502));
    EXPECT_EQ(Cell(window, 1, u"LastError"_s), u"19|refused\nfor good"_s);
    EXPECT_EQ(window->Model().Focused()->Type, TTaskQueueTypeEnum::tqtHttp);

    Bridge.configs[u"bridge-shop"_s].tasks.clear();
    window->RefillDataSet(true, false);
    EXPECT_THAT(ConfigTypes(window), ElementsAre(u"FTP"_s));
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(failed, waiting[0], waiting[1], waiting[2]));
}

TEST_F(FTPTaskQueueWindowTest, DeleteAndRestartReachTheManagerOfTheFocusedConfiguration)
{
    const qint32 failed = FailedDownload();
    const QList<qint32> waiting = Queue(Config(), 3);
    Bridge.Add(u"bridge-shop"_s, 7, 601, TTaskState::tsStopped);
    Bridge.Add(u"bridge-shop"_s, 7, 602, TTaskState::tsWaiting);
    Bridge.Add(u"bridge-shop"_s, 7, 603, TTaskState::tsWaiting);
    RegisterTransferQueueSource(&Bridge);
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
    EXPECT_TRUE(Bridge.deleted.isEmpty());

    // The bridge configuration's tasks go to the bridge queue, by its name.
    FocusConfig(window, 1);
    window->RefillDataSet(true, false);
    window->SelectTasks({601, 603});
    restart->trigger();
    ASSERT_EQ(Bridge.restarted.size(), 1);
    EXPECT_EQ(Bridge.restarted[0].first, u"bridge-shop"_s);
    EXPECT_THAT(Bridge.restarted[0].second, UnorderedElementsAre(601, 603));
    {
        uitest::ScopedModalAnswers yes({u"Yes"_s});
        deleteItem->trigger();
    }
    ASSERT_EQ(Bridge.deleted.size(), 1);
    EXPECT_EQ(Bridge.deleted[0].first, u"bridge-shop"_s);
    EXPECT_THAT(Bridge.deleted[0].second, UnorderedElementsAre(601, 603));
    EXPECT_THAT(window->ListedTaskIDs(), ElementsAre(602));
    EXPECT_EQ(Config().TaskCount(), 2) << "the FTP queue is untouched";

    // Delete All empties the focused configuration only.
    window->SelectTasks({602});
    {
        uitest::ScopedModalAnswers yes({u"Yes"_s});
        window->Action(u"acClearAll"_s)->trigger();
        EXPECT_TRUE(yes.Texts.value(0).contains(u"Delete all FTP tasks?"_s));
    }
    EXPECT_THAT(Bridge.deletedAll, ElementsAre(u"bridge-shop"_s));
    EXPECT_THAT(ConfigTypes(window), ElementsAre(u"FTP"_s));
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
