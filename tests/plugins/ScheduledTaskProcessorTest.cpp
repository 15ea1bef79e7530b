// The scheduled-task processor of the windowed program in this process, on a
// shop of the test server, with the test add-on loaded: the poll's intervals
// and its wait for an idle user interface, the countdown's three
// choices (start, cancel, postpone with the next poll 30 minutes later), the
// task log in a message window after "Run Task Immediately" (also for a failed
// task), a task the user's missing add-on right keeps from running, a run
// refused while an add-on item runs, the queue's refusals and
// its long lines kept whole across a new processor, and the active-tasks
// window that deletes the selected rows; the saved queue without the row
// whose task runs.
#include "automation/ui/ScheduledTaskProcessor.h"
#include "TestAddonSupport.h"
#include "app/MsgDlgBtnEx.h"
#include "app/WaitForSheduledTaskForm.h"
#include "automation/ui/ActiveSheduledTaskForm.h"
#include "foundation/Exception.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "support/AllowAllUserAccess.h"
#include "ui/ModalAnswers.h"
#include "ui/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// The program's services as the processor uses them: the profiles of the
// settings, a reconnect of the core, and a message box that does what the
// test asks (a scheduled task, the queue's poll) while the add-on's command
// runs.
class ProcessorServices : public RecordingServices {
public:
    ProcessorServices(const QString& ADataDir, TOCCore& ACore)
        : RecordingServices(ADataDir), Core(ACore)
    {
    }
    QString GetActiveConnectionName() override { return ManagerSettings().CurrentConfigName(); }
    bool IsConnectionExists(const QString& AName) override
    {
        return ManagerSettings().ConfigNameExists(AName);
    }
    bool ChangeConnectionTo(const QString& AName) override
    {
        ManagerSettings().SetCurrentConfigName(AName);
        return Core.ReconnectMainConnection(AName);
    }
    void ShowStdMessage_1(const QString& AText, quint32) override
    {
        if (AText == u"run the task" && WhileRunning)
            WhileRunning();
    }
    TOCCore& Core;
    std::function<void()> WhileRunning;
};

// The processor of the program, which throws after a run when asked to (as
// a window that shows the run's end might).
class ThrowingProcessor final : public TScheduledTaskProcessor {
public:
    using TScheduledTaskProcessor::TScheduledTaskProcessor;
    TRunTaskResult RunTask(const QString& ATaskParams, bool ARunImmediately) override
    {
        const TRunTaskResult result =
            TScheduledTaskProcessor::RunTask(ATaskParams, ARunImmediately);
        if (ThrowAfterRun)
            throw tb::Exception(QStringLiteral("after the run"));
        return result;
    }
    bool ThrowAfterRun = false;
};

// The queue's rows as the settings keep them.
QStringList StoredQueue()
{
    const QByteArray form = QByteArray::fromBase64(
        ManagerSettings().GetSettings(QString::fromLatin1(kActiveTasksSetting)).toLatin1());
    QStringList rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(form).array())
        rows << row.toString();
    return rows;
}

class ScheduledTaskProcessorTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        ASSERT_TRUE(Plugins.isValid());
        test::RegisterAllowAllUserAccess();
        Processing = std::make_shared<ProcessorServices>(DataDir(), *Core);
        SetCommonUtilsMethods(Processing);
        Out = Plugins.path() + QStringLiteral("/out.txt");
        Script = Plugins.path() + QStringLiteral("/script.txt");
        qputenv("TB_TESTADDON_OUT", Out.toUtf8());
        qputenv("TB_TESTADDON_SCRIPT", Script.toUtf8());
        LoadTestAddon(Ui, Plugins.path(), DataDir());
        if (HasFatalFailure())
            return;
        auto processor = std::make_unique<ThrowingProcessor>(&Main);
        Throwing = processor.get();
        Processor = std::move(processor);
    }
    void TearDown() override
    {
        Processor.reset();
        PluginManager().UnloadPlugins();
        PluginManager().SetCacheFolder({});
        SetUserAccessService(nullptr);
        for (const char* name : {"TB_TESTADDON_OUT", "TB_TESTADDON_SCRIPT"})
            qunsetenv(name);
        ShopTest::TearDown();
    }
    QString Line(const QString& AConfig) const
    {
        return QStringLiteral("/opt/tillbay/tillbay /auto_task=\"testaddon.task\" /config=\"%1\" "
                              "/connect=\"%2\"")
            .arg(AConfig, Profile->Name());
    }
    QStringList Output() const
    {
        QFile file(Out);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList Logged() const
    {
        return Processing->TextsOf(QStringLiteral("TScheduledTaskProcessor.RunTask()"));
    }

    QTemporaryDir Plugins;
    QString Out;
    QString Script;
    QMainWindow Main;
    std::shared_ptr<ProcessorServices> Processing;
    std::unique_ptr<TScheduledTaskProcessor> Processor;
    ThrowingProcessor* Throwing = nullptr;
};

// Every right but the add-on right.
class ProcessorNoAddonRight final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != kTaskSchedulerRight; }
    bool LoggedIn() override { return true; }
};

// Clicks the countdown's button once the countdown is up.
void ChooseInCountdown(const QString& AObjectName, QString* ACaption)
{
    WhenModal([AObjectName, ACaption](QWidget* AModal) {
        auto* countdown = qobject_cast<TfmWaitForSheduledTaskForm*>(AModal);
        if (!countdown) {
            AModal->close();
            return;
        }
        *ACaption = countdown->InfoLabel()->text();
        for (QPushButton* button : countdown->findChildren<QPushButton*>()) {
            if (button->objectName() == AObjectName) {
                button->click();
                return;
            }
        }
        countdown->close();
    });
}

}  // namespace

// The saved queue goes without the row whose task runs (a crash of the
// add-on then does not run it again at every start) and gets it back only
// when the run was postponed; an exception after the run deletes the row as
// the run's end would.
TEST_P(ScheduledTaskProcessorTest, TheCountdownStartsCancelsOrPostponesTheQueuedTask)
{
    struct Case {
        const char* button;
        bool throws;
        bool ran;
        bool kept;
        int nextPollMs;
        QString logged;
    } cases[] = {
        {"bbOk", false, true, false, 10000,
            QStringLiteral("Task \"Test Task\" execution result:\r\n\r\nran First config")},
        {"BitBtn2", false, false, false, 10000,
            QStringLiteral("Task execution aborted. User canceled the task.")},
        {"BitBtn1", false, false, true, 1800000,
            QStringLiteral("Task execution aborted. User postponed task execution for 30 min.")},
        {"bbOk", true, true, false, 10000,
            QStringLiteral("Task \"Test Task\" execution result:\r\n\r\nran First config")},
        {"BitBtn1", true, false, true, 1800000,
            QStringLiteral("Task execution aborted. User postponed task execution for 30 min.")},
    };
    const QString waiting = Line(QStringLiteral("Second config"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.throws ? " throwing" : ""));
        QFile::remove(Out);
        QList<int> left;  // a postponed row of the case before
        for (const auto& row : Processor->ActiveTasks())
            left << row.RecId;
        Processor->DeleteTasks(left);
        Throwing->ThrowAfterRun = c.throws;
        // Started for the task: a user's choice keeps the program open all the same.
        ASSERT_TRUE(Processor->AddSheduleTask(Line(QStringLiteral("First config")), true));
        ASSERT_TRUE(Processor->AddSheduleTask(waiting, false));
        ASSERT_TRUE(Processor->NeedCloseApplication());
        QStringList storedAtTheEnd;
        const QMetaObject::Connection stored = QObject::connect(Processor.get(),
            &TScheduledTaskProcessor::TaskRunFinished, [&] { storedAtTheEnd = StoredQueue(); });
        QString caption;
        ChooseInCountdown(QString::fromLatin1(c.button), &caption);
        Processor->CheckTimerTimer();
        QObject::disconnect(stored);
        Processor->DeleteTasks({Processor->ActiveTasks().last().RecId});
        EXPECT_EQ(caption, QStringLiteral("\"Test Task\" process will start in 30 second(s)."));
        EXPECT_EQ(Output().contains(QStringLiteral("task First config")), c.ran);
        EXPECT_EQ(storedAtTheEnd.size(), c.ran ? 1 : 2) << storedAtTheEnd.join(u'\n').toStdString();
        EXPECT_EQ(storedAtTheEnd.last(), waiting);
        EXPECT_EQ(Processor->ActiveTasks().size(), c.kept ? 1 : 0);
        EXPECT_EQ(StoredQueue().size(), c.kept ? 1 : 0);
        EXPECT_EQ(Processor->CheckTimer().interval(), c.nextPollMs);
        EXPECT_TRUE(Processor->CheckTimer().isActive());
        EXPECT_FALSE(Processor->NeedCloseApplication());
        EXPECT_TRUE(Processor->LastTaskLog().contains(c.logged))
            << Processor->LastTaskLog().toStdString();
        const QStringList logged = Logged();
        ASSERT_GE(logged.size(), 4);
        EXPECT_EQ(logged.at(logged.size() - 4),
            QStringLiteral("Begin automated task execution \"testaddon.task\""));
        EXPECT_EQ(logged.at(logged.size() - 3), c.logged);
        EXPECT_EQ(logged.at(logged.size() - 2),
            QStringLiteral("End automated task execution \"testaddon.task\""));
        EXPECT_EQ(logged.last(), QStringLiteral("FNeedCloseApplication - False"));
    }
}

TEST_P(ScheduledTaskProcessorTest, ThePollWaitsForAnIdleUserInterfaceAndAnEmptyQueueWaitsLonger)
{
    // An empty queue: the next look is in 30 seconds.
    Processor->CheckTimerTimer();
    EXPECT_EQ(Processor->CheckTimer().interval(), 30000);
    EXPECT_TRUE(Processor->CheckTimer().isActive());

    // A dialog of the user's is open: nothing runs, the next look is in 10 seconds.
    ASSERT_TRUE(Processor->AddSheduleTask(Line(QStringLiteral("First config")), false));
    bool idle = true;
    WhenModal([&](QWidget* AModal) {
        idle = Processor->IsUiIdle();
        Processor->CheckTimerTimer();
        AModal->close();
    });
    QDialog busy(&Main);
    busy.exec();
    EXPECT_FALSE(idle);
    EXPECT_EQ(Processor->CheckTimer().interval(), 10000);
    EXPECT_EQ(Processor->ActiveTasks().size(), 1);
    EXPECT_FALSE(Output().contains(QStringLiteral("task First config")));
}

TEST_P(ScheduledTaskProcessorTest, RunTaskImmediatelyShowsTheTaskLogAlsoForAFailedTask)
{
    struct Case {
        QString config;
        QString shown;
    } cases[] = {
        {QStringLiteral("Second config"),
            QStringLiteral("Task \"Test Task\" execution result:\r\n\r\nran Second config")},
        {QStringLiteral("Failing config"),
            QStringLiteral("Error while executing task \"Test Task\":\r\nfailed Failing config")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        QString title;
        QString text;
        bool countdown = false;
        WhenModal([&](QWidget* AModal) {
            countdown = qobject_cast<TfmWaitForSheduledTaskForm*>(AModal) != nullptr;
            title = AModal->windowTitle();
            if (auto* memo = AModal->findChild<QPlainTextEdit*>())
                text = memo->toPlainText();
            AModal->close();
        });
        EXPECT_EQ(Processor->RunTask(Line(c.config), true), TRunTaskResult::rtrExecuted);
        EXPECT_FALSE(countdown);
        EXPECT_EQ(title, QStringLiteral("Result of task execution- \"Test Task\""));
        QString shown = c.shown;
        EXPECT_TRUE(text.contains(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
            << text.toStdString();
    }
}

TEST_P(ScheduledTaskProcessorTest, WithoutTheAddonRightTheTaskDoesNotRun)
{
    SetUserAccessService(std::make_shared<ProcessorNoAddonRight>());
    WhenModal([](QWidget* AModal) { AModal->close(); });
    Processor->RunTask(Line(QStringLiteral("First config")), true);
    EXPECT_TRUE(Processor->LastTaskLog().contains(QStringLiteral(
        "Error while executing task \"Test Task\":\r\nCannot run testaddon.task: Access denied")))
        << Processor->LastTaskLog().toStdString();
    EXPECT_FALSE(Output().contains(QStringLiteral("task First config")));
}

// While an add-on's command runs a task started at once is refused, and the
// queue's poll waits: its row stays for a later poll.
TEST_P(ScheduledTaskProcessorTest, ATaskWhileAnAddonItemRunsIsRefusedWithoutAReport)
{
    QFile script(Script);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("message run the task\n");
    script.close();
    Processing->WhileRunning = [this] {
        Processor->RunTask(Line(QStringLiteral("First config")), true);
    };
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    EXPECT_TRUE(Processor->LastTaskLog().contains(QStringLiteral(
        "Task execution aborted. An automatic task cannot be executed because the addon is already "
        "running. \"testaddon.task\"")))
        << Processor->LastTaskLog().toStdString();

    ASSERT_TRUE(Processor->AddSheduleTask(Line(QStringLiteral("Second config")), false));
    bool idle = true;
    Processing->WhileRunning = [&] {
        idle = Processor->IsUiIdle();
        Processor->CheckTimerTimer();
    };
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    EXPECT_FALSE(idle);
    EXPECT_EQ(Processor->CheckTimer().interval(), 10000);
    EXPECT_EQ(Processor->ActiveTasks().size(), 1);
    EXPECT_EQ(StoredQueue().size(), 1);
    EXPECT_FALSE(Output().contains(QStringLiteral("task First config")));
    EXPECT_FALSE(Output().contains(QStringLiteral("task Second config")));
}

TEST_P(ScheduledTaskProcessorTest, TheQueueTakesOnlyTaskLinesAndKeepsLongOnesWholeAcrossARestart)
{
    EXPECT_FALSE(
        Processor->AddSheduleTask(QStringLiteral("/opt/tillbay/tillbay /config=\"x\""), false));
    EXPECT_FALSE(
        Processor->AddSheduleTask(QStringLiteral("/opt/tillbay/tillbay /auto_task=\"\""), false));
    EXPECT_FALSE(
        Processor->AddSheduleTask(QStringLiteral("/opt/tillbay/tillbay x/auto_taskY"), false));
    EXPECT_TRUE(Processor->ActiveTasks().isEmpty());
    EXPECT_FALSE(Processor->NeedCloseApplication());

    const QString longLine = Line(QStringLiteral("First config"))
        + QStringLiteral(" /send_email=\"") + QString(3000, u'a')
        + QStringLiteral("@example.test\"");
    ASSERT_TRUE(Processor->AddSheduleTask(longLine, false));
    ASSERT_TRUE(Processor->AddSheduleTask(Line(QStringLiteral("Second config")), false));
    Processor.reset();
    Processor = std::make_unique<TScheduledTaskProcessor>(&Main);
    ASSERT_EQ(Processor->ActiveTasks().size(), 2);
    EXPECT_EQ(Processor->ActiveTasks().at(0).TaskParams, longLine);
    EXPECT_EQ(Processor->ActiveTasks().at(1).TaskParams, Line(QStringLiteral("Second config")));
    // A second processor is a programming error.
    EXPECT_THROW(std::make_unique<TScheduledTaskProcessor>(&Main), EProgrammingError);
}

TEST_P(ScheduledTaskProcessorTest, TheActiveTasksWindowDeletesTheSelectedRows)
{
    for (const char* config : {"First config", "Second config", "Failing config"})
        ASSERT_TRUE(Processor->AddSheduleTask(Line(QString::fromLatin1(config)), false));
    TActiveSheduledTaskForm* window = ShowActiveSheduledTasks(Ui);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->lbCaption()->text(), QStringLiteral("Active Scheduled Tasks"));
    QTableWidget* grid = window->Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Task Parameters"));
    EXPECT_EQ(grid->item(2, 1)->text(), Line(QStringLiteral("Failing config")));
    QAction* remove = window->DeleteSelectedTaskAC();
    EXPECT_EQ(remove->text(), QStringLiteral("&Delete Task"));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete selected task(s)"));
    EXPECT_FALSE(remove->isEnabled());
    grid->selectRow(0);
    grid->setSelectionMode(QAbstractItemView::MultiSelection);
    grid->selectRow(2);
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    ASSERT_EQ(Processor->ActiveTasks().size(), 1);
    EXPECT_EQ(Processor->ActiveTasks().at(0).TaskParams, Line(QStringLiteral("Second config")));
    EXPECT_EQ(grid->rowCount(), 1);
    // Saved: a new processor reads the one row back.
    window->close();
    Processor.reset();
    Processor = std::make_unique<TScheduledTaskProcessor>(&Main);
    EXPECT_EQ(Processor->ActiveTasks().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    BothSchemas, ScheduledTaskProcessorTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace tb::uitest
