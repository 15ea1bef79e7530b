// The bridge queue without a network: the order tasks come out in, tries
// and parking, restart and delete, and the queue file against golden files
// of both versions.

#include "transfer/HttpTaskQueue.h"

#include "foundation/DataFolder.h"
#include "transfer/HttpTaskManager.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

// Ids from 1, and a current profile the test sets.
struct FakeOwner : IHttpTaskManager {
    // Ids are handed out in call order, so the bare numbers the tests compare against, such as {3,
    // 1, 2}, are the order in which queuedTask was called.
    qint32 GetNextConfigID() override { return configID++; }
    qint32 GetNextTaskID() override { return taskID++; }
    QString GetCurrentConfigName() override { return current; }
    qint32 configID = 1;
    qint32 taskID = 1;
    // Tests reassign this partway through to act out a profile switch. A task is filed under the
    // name that is current when it is added, so the assignment has to come before the additions it
    // should affect.
    QString current = u"Shop A"_s;
};

// Builds an upload task with the next id from the owner. Callers that need another type or other
// fields override them on the returned task before handing it to a queue, which takes ownership
// through the unique_ptr.
std::unique_ptr<THttpTaskItem> queuedTask(FakeOwner& AOwner, TTaskPriority APriority,
    const QString& APath = u"https://shop.example/cloud.php?task=file_upload&path=a.png"_s)
{
    auto t = std::make_unique<THttpTaskItem>();
    t->SetTaskID(AOwner.GetNextTaskID())
        .SetTaskType(TTaskType::ttUpLoad)
        .SetTaskPriority(APriority)
        .SetHTTPPath(APath);
    return t;
}

// A file that can't be opened gives an empty array, just as an empty file does. Callers that need
// to tell the two apart must check that separately.
QByteArray readQueueBytes(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds the golden file below the source directory named by TB_SOURCE_DIR. If the variable is
// unset or the file is missing, the result is empty, which is why tests assert that it isn't
// before comparing contents.
QByteArray queueGolden(const char* AName)
{
    return readQueueBytes(qEnvironmentVariable("TB_SOURCE_DIR") + u"/tests/transfer/golden/"_s
        + QLatin1String(AName));
}

TEST(HttpTaskQueue, HigherPrioritiesFirstThenFirstInFirstOut)
{
    FakeOwner owner;
    THttpConfigList queues(&owner);
    queues.AddTaskToConfig(queuedTask(owner, TTaskPriority::ttpNormal));  // 1
    queues.AddTaskToConfig(queuedTask(owner, TTaskPriority::ttpNormal));  // 2
    queues.AddTaskToConfig(queuedTask(owner, TTaskPriority::ttpHigher));  // 3
    QList<qint32> order;
    // No result is reported for the tasks taken here, so they stay in the executing state and are
    // not handed out twice. The loop ends when nothing is waiting, and all three still count as
    // executing afterwards.
    while (THttpTaskItem* t = queues.GetTaskItemToExecute()) {
        order << t->TaskID();
        EXPECT_EQ(t->CurrTry(), 1);
        EXPECT_EQ(t->TaskState(), TTaskState::tsExecuting);
    }
    EXPECT_EQ(order, QList<qint32>({3, 1, 2}));
    EXPECT_EQ(queues.GetTasksExecutingCount(), 3);

    // Immediate tasks have one try, unless a limit is set afterwards.
    THttpTaskItem item;
    item.SetTaskPriority(TTaskPriority::ttpImmediate);
    EXPECT_EQ(item.MaxTry(), 1);
    item.SetMaxTry(5);
    EXPECT_EQ(item.MaxTry(), 5);
    // The default limit of 3 is what the next test relies on when its task is parked after the
    // third failure.
    EXPECT_EQ(THttpTaskItem().MaxTry(), 3);
}

TEST(HttpTaskQueue, FailuresRetryInTheirOwnProfileUntilParked)
{
    FakeOwner owner;
    THttpConfigList queues(&owner);
    queues.AddTaskToConfig(queuedTask(owner, TTaskPriority::ttpNormal));  // Shop A
    // The user switches shops: the task still belongs to Shop A.
    owner.current = u"Shop B"_s;
    // Runs one failing round: takes the next task, reports the error and returns the number of the
    // try that failed. A missing task is checked with EXPECT_NE and an explicit return, because
    // the ASSERT macros can't be used in a function that returns a value.
    const auto fail = [&](const QString& AError) {
        THttpTaskItem* t = queues.GetTaskItemToExecute();
        EXPECT_NE(t, nullptr);
        if (t == nullptr)
            return 0;
        // Read before the failure is reported, so the value is that of the try just made, whatever
        // the report changes.
        const qint32 tries = t->CurrTry();
        // The profile name comes from the task and not from the owner, whose current name is Shop
        // B by now while the task sits in Shop A's queue.
        queues.SetStatusForExecutedTask(t->ConfigName(), t->TaskID(), false, AError);
        return tries;
    };
    EXPECT_EQ(fail(u"one"_s), 1);
    // Takes a new snapshot on every call, since an earlier one would not show later changes.
    // value(0) yields a default entry when a list is empty, so a failed size check does not turn
    // into an out-of-range access.
    auto state = [&] {
        const auto snapshot = queues.Snapshot();
        EXPECT_EQ(snapshot.size(), 1);
        EXPECT_EQ(snapshot.value(0).ConfigName, u"Shop A"_s);
        return snapshot.value(0).Tasks.value(0);
    };
    EXPECT_EQ(state().TaskState, TTaskState::tsWaiting);
    EXPECT_EQ(state().LastError, u"one"_s);
    EXPECT_EQ(fail(u"two"_s), 2);
    EXPECT_EQ(fail(u"three"_s), 3);
    EXPECT_EQ(state().TaskState, TTaskState::tsStopped);
    EXPECT_EQ(queues.GetTaskItemToExecute(), nullptr);

    // A restart keeps the count, so the next failure parks it again.
    EXPECT_EQ(queues.RestartTasks(nullptr), 1);
    EXPECT_EQ(state().TaskState, TTaskState::tsWaiting);
    EXPECT_EQ(state().CurrTry, 3);
    EXPECT_EQ(fail(u"four"_s), 4);
    EXPECT_EQ(state().TaskState, TTaskState::tsStopped);
    EXPECT_EQ(queues.Snapshot().size(), 1) << "no queue was made for Shop B";
}

TEST(HttpTaskQueue, DeletingLeavesRunningTasksAndTheOthersInOrder)
{
    FakeOwner owner;
    THttpConfigList queues(&owner);
    for (int i = 0; i < 4; ++i)
        queues.AddTaskToConfig(queuedTask(owner, TTaskPriority::ttpNormal));
    THttpTaskItem* running = queues.GetTaskItemToExecute();  // 1
    ASSERT_NE(running, nullptr);
    const QList<qint32> two = {2};
    // The return value is the number of tasks removed: 1 while task 2 is waiting, then 0 for the
    // same list because it is gone.
    EXPECT_EQ(queues.DeleteTasks(u"Shop A"_s, &two), 1);
    EXPECT_EQ(queues.DeleteTasks(u"Shop A"_s, &two), 0);
    EXPECT_EQ(queues.GetTaskItemToExecute()->TaskID(), 3);
    // A null list means every task of the profile that isn't running. Tasks 1 and 3 are executing
    // and 2 is already deleted, so only 4 goes.
    EXPECT_EQ(queues.DeleteTasks(u"Shop A"_s, nullptr), 1);  // 4
    EXPECT_EQ(queues.GetTasksExecutingCount(), 2);
    // Nothing is waiting any more, yet the count is 2: it includes the tasks that are executing.
    EXPECT_EQ(queues.GetTasksToExecuteCount(), 2);
    EXPECT_EQ(queues.DeleteTasks(u"No such shop"_s, nullptr), 0);
}

// Two profiles, two tasks each (one running, one failed among them), and a
// file-information task, which is never stored.
void fillTwoProfiles(FakeOwner& AOwner, THttpConfigList& AQueues)
{
    auto upload = queuedTask(AOwner, TTaskPriority::ttpHigher,
        u"https://shop-a.example/cloud.php?task=file_upload&path=catalog/chair.png"_s);
    // The blanks and the tab around the name are deliberate: the reload test expects the path back
    // without them.
    upload->SetLocalFileName(u"  /home/owner/Pictures/chair.png\t"_s).SetDeleteAfterUpload(true);
    auto rule = std::make_unique<TResizeRule>();
    rule->SetNewWidth(300);
    rule->SetNewHeight(200);
    upload->SetResizeRule(std::move(rule));
    AQueues.AddTaskToConfig(std::move(upload));
    auto download = queuedTask(AOwner, TTaskPriority::ttpNormal,
        u"https://shop-a.example/cloud.php?task=file_download&path=catalog/Stühle.jpg"_s);
    download->SetTaskType(TTaskType::ttDownLoad)
        .SetSaveOperation(THttpFileSaveOperation::hfsoSave)
        .SetIsImageTask(false)
        .SetLocalFileName(u"/tmp/Stühle.jpg"_s)
        .SetMaxTry(5);
    AQueues.AddTaskToConfig(std::move(download));
    // This task uses up id 3, so Shop B's tasks get 4 and 5. Five tasks are added in all, but only
    // four are expected back from the file.
    auto size = queuedTask(AOwner, TTaskPriority::ttpNormal);
    size->SetTaskType(TTaskType::ttSize).SetJsonRequest(u"{}"_s);
    AQueues.AddTaskToConfig(std::move(size));

    AOwner.current = u"Shop B"_s;
    auto remove = queuedTask(AOwner, TTaskPriority::ttpLowest,
        u"https://shop-b.example/cloud.php?task=file_delete&path=catalog/old.gif"_s);
    remove->SetTaskType(TTaskType::ttDelete).SetIsImageTask(false).SetInclSessionKey(false);
    AQueues.AddTaskToConfig(std::move(remove));
    auto custom = queuedTask(
        AOwner, TTaskPriority::ttpNormal, u"https://shop-b.example/cloud.php?task=custom"_s);
    custom->SetTaskType(TTaskType::ttCustom).SetMaxTry(1);
    AQueues.AddTaskToConfig(std::move(custom));
    // Shop B's custom task runs and fails for good; its delete runs.
    THttpTaskItem* first = AQueues.GetTaskItemToExecute();
    ASSERT_EQ(first->TaskType(), TTaskType::ttCustom);
    // With a limit of one try, this single failure parks the task, which gives the saved queue one
    // failed entry beside the running one.
    AQueues.SetStatusForExecutedTask(u"Shop B"_s, first->TaskID(), false, u"refused"_s);
    ASSERT_EQ(AQueues.GetTaskItemToExecute()->TaskType(), TTaskType::ttDelete);
}

TEST(HttpTaskQueueFile, EveryProfilesTasksAreWrittenAsTheGoldenVersionTwoFile)
{
    FakeOwner owner;
    THttpConfigList queues(&owner);
    fillTwoProfiles(owner, queues);
    const QByteArray written = queues.SaveToBytes();
    const QByteArray expected = queueGolden("http_tasks_v2.dat");
    ASSERT_FALSE(expected.isEmpty());
    // Compared as hex text so that a mismatch prints readably instead of as raw binary.
    EXPECT_EQ(QString::fromLatin1(written.toHex()), QString::fromLatin1(expected.toHex()));

    // Read back: four tasks, each in its own profile, all waiting afresh,
    // the resize rule with them.
    FakeOwner next;
    // A name found in neither stored profile, so the names in the snapshot can only have come from
    // the file.
    next.current = u"Shop C"_s;
    THttpConfigList reloaded(&next);
    EXPECT_EQ(reloaded.LoadFromBytes(written), 4);
    const auto snapshot = reloaded.Snapshot();
    ASSERT_EQ(snapshot.size(), 2);
    EXPECT_EQ(snapshot[0].ConfigName, u"Shop A"_s);
    EXPECT_EQ(snapshot[1].ConfigName, u"Shop B"_s);
    EXPECT_EQ(snapshot[0].TasksCount, 2);
    EXPECT_EQ(snapshot[1].TasksCount, 2);
    // The failed state of the custom task is not carried over: after loading it waits like the
    // others.
    EXPECT_EQ(reloaded.GetTasksWithErrorCount(), 0);
    EXPECT_EQ(reloaded.SaveToBytes().size(), expected.size())
        << "a reloaded queue writes the same records (waiting ones by priority)";
    THttpTaskItem* upload = reloaded.GetTaskItemToExecute();
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->ConfigName(), u"Shop A"_s);
    ASSERT_NE(upload->ResizeRule(), nullptr);
    EXPECT_EQ(upload->ResizeRule()->NewWidth(), 300);
    EXPECT_EQ(upload->ResizeRule()->NewHeight(), 200);
    EXPECT_EQ(upload->LocalFileName(), u"/home/owner/Pictures/chair.png"_s);
    EXPECT_TRUE(upload->DeleteAfterUpload());
    // The count starts from zero after loading, and taking the task makes it 1.
    EXPECT_EQ(upload->CurrTry(), 1);
}

TEST(HttpTaskQueueFile, AVersionOneFileLoadsEveryField)
{
    FakeOwner owner;
    owner.current = u"Elsewhere"_s;
    THttpConfigList queues(&owner);
    const QByteArray v1 = queueGolden("http_tasks_v1.dat");
    ASSERT_FALSE(v1.isEmpty());
    ASSERT_EQ(queues.LoadFromBytes(v1), 2);
    const auto snapshot = queues.Snapshot();
    ASSERT_EQ(snapshot.size(), 1);
    // The profile comes from the file, not from the owner's current name, Elsewhere.
    EXPECT_EQ(snapshot[0].ConfigName, u"Old Shop"_s);
    QList<THttpTaskItem*> tasks;
    while (THttpTaskItem* t = queues.GetTaskItemToExecute())
        tasks << t;
    ASSERT_EQ(tasks.size(), 2);
    // Record 1: an upload, Higher, no save, deleted after, key, image, 4 tries.
    EXPECT_EQ(tasks[0]->TaskType(), TTaskType::ttUpLoad);
    EXPECT_EQ(tasks[0]->TaskPriority(), TTaskPriority::ttpHigher);
    EXPECT_EQ(tasks[0]->SaveOperation(), THttpFileSaveOperation::hfsoNone);
    EXPECT_TRUE(tasks[0]->DeleteAfterUpload());
    EXPECT_TRUE(tasks[0]->InclSessionKey());
    EXPECT_TRUE(tasks[0]->IsImageTask());
    EXPECT_EQ(tasks[0]->MaxTry(), 4);
    EXPECT_EQ(
        tasks[0]->StoredHttpPath(), u"http://old.example/cloud.php?task=file_upload&path=a.png"_s);
    EXPECT_EQ(tasks[0]->LocalFileName(), u"/tmp/a.png"_s);
    EXPECT_EQ(tasks[0]->ResizeRule(), nullptr);
    // Record 2: a download into the cache, Normal, no key, no image, 3 tries.
    EXPECT_EQ(tasks[1]->TaskType(), TTaskType::ttDownLoad);
    EXPECT_EQ(tasks[1]->TaskPriority(), TTaskPriority::ttpNormal);
    EXPECT_EQ(tasks[1]->SaveOperation(), THttpFileSaveOperation::hfsoCache);
    EXPECT_FALSE(tasks[1]->DeleteAfterUpload());
    EXPECT_FALSE(tasks[1]->InclSessionKey());
    EXPECT_FALSE(tasks[1]->IsImageTask());
    EXPECT_EQ(tasks[1]->MaxTry(), 3);
    EXPECT_EQ(tasks[1]->LocalFileName(), u"b.jpg"_s);
    // Loaded tasks get consecutive ids in the order of their records.
    EXPECT_EQ(tasks[0]->TaskID() + 1, tasks[1]->TaskID());
}

TEST(HttpTaskQueueFile, BrokenAndEmptyFilesLoadNothingAndStay)
{
    FakeOwner owner;
    THttpConfigList queues(&owner);
    // The explicit lengths are needed because the literals contain zero bytes. Without them
    // QByteArray would stop at the first one, leaving 1 byte here and none in the next line.
    EXPECT_EQ(queues.LoadFromBytes(QByteArray("\x02\0\0\0", 4)), 0);
    EXPECT_EQ(queues.LoadFromBytes(QByteArray("\0\0\0\0\x01\0\0\0", 8)), 0);
    // The whole records before a cut one still load.
    EXPECT_EQ(queues.LoadFromBytes(queueGolden("http_tasks_v1.dat").chopped(3)), 1);

    // A manager that loaded nothing leaves the file as it was.
    test::PrivateSettingsHome home;
    EXPECT_EQ(
        TBaseHttpTaskManager::DefaultQueueFile(), GetUserDataDir(false) + u"http_tasks.dat"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"http_tasks.dat"_s);
    for (const QByteArray& content : {QByteArray(), QByteArray("\x02\0\0\0", 4)}) {
        {
            // The inner scope closes the file, and so flushes it, before the manager opens the
            // same path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        {
            // The manager lives only for this scope, so whatever it does to the file while
            // starting and shutting down is over before the checks below.
            TBaseHttpTaskManager manager(path);
        }
        // Needed beside the content check: for the empty case, a deleted file would also read back
        // as an empty array and pass.
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(readQueueBytes(path), content);
    }
}

// An address given with its authentication value (as older queue files may
// hold it) keeps it no longer: the worker adds the profile's own.
TEST(HttpTaskQueueFile, AnAuthenticationValueInAPathIsNeverStoredNorLoaded)
{
    const QString base = u"https://shop.example/bridge.php?task=file_upload&path=a.png"_s;
    struct Case {
        const char* what;
        QString given;
        QString stored;
        // Serves both as the expected return value of TakeAuthOutOfPath and as the expected flag
        // on the task afterwards: removing a value switches the session key on, and a path without
        // one leaves the flag alone.
        bool inclSessionKey;
    } cases[] = {
        {"a credentials hash", base + u"&hash=0123abcd"_s, base, true},
        {"a session key", base + u"&key=feed"_s, base, true},
        {"a parameter that only ends so", base + u"&ahash=1"_s, base + u"&ahash=1"_s, false},
        {"none", base, base, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THttpTaskItem task;
        // The flag is cleared first, so a true value afterwards can only come from
        // TakeAuthOutOfPath.
        task.SetHTTPPath(c.given).SetInclSessionKey(false);
        EXPECT_EQ(task.TakeAuthOutOfPath(), c.inclSessionKey);
        EXPECT_EQ(task.StoredHttpPath(), c.stored);
        EXPECT_EQ(task.InclSessionKey(), c.inclSessionKey);

        // A file written with the value in it loads without it.
        FakeOwner owner;
        THttpConfigList written(&owner);
        auto stored = queuedTask(owner, TTaskPriority::ttpNormal, c.given);
        stored->SetInclSessionKey(false);
        written.AddTaskToConfig(std::move(stored));
        THttpConfigList reloaded(&owner);
        // The round trip checks only the outcome, so it holds whether the value is removed on
        // saving or on loading.
        ASSERT_EQ(reloaded.LoadFromBytes(written.SaveToBytes()), 1);
        const THttpTaskItem* loaded = reloaded.GetTaskItemToExecute();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->StoredHttpPath(), c.stored);
        EXPECT_EQ(loaded->InclSessionKey(), c.inclSessionKey);
    }
}

}  // namespace

}  // namespace tb::transfertest
