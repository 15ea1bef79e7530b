// A small program around the real transfer library for the crash test
// (TransferCrashTest.cpp): a task manager on the task database of a local
// server in the data folder, uploading to the chrooted account of the test
// vsftpd. Killed with SIGKILL by itself at the moment it is told, and run
// again to resume what the killed run left.
//
//   tb-transfer-crash-driver queue  DATA SOURCES REMOTE [MOMENT[:N]] [WATCHFILE SIZE]
//       queues an upload of every file of SOURCES (in name order) to the
//       folder REMOTE, waits until they are done and exits 0; with a moment
//       it kills itself there:
//         queuing:N     after the N-th upload was queued
//         queued        right after the last upload was queued
//         sending:N     right after the N-th note of a file about to be sent
//         confirmed:N   the N-th upload confirmed by the server, before the
//                       journal has it
//         journalled:N  right after the N-th confirmation is in the journal
//         large         while WATCHFILE (the remote file on the disk) has
//                       some but not all of its SIZE bytes
//         sqlwrite:N    at the N-th change of the SQL queue's file
//   tb-transfer-crash-driver resume DATA
//       removes the tasks the journal has as finished, answers "Start" (the
//       stored tasks resumed), waits until they are done and exits 0.
//   tb-transfer-crash-driver bridge-queue DATA SOURCES REMOTE [MOMENT[:N]]
//       the same through the bridge queue (its queue file in DATA) to the
//       bridge path REMOTE of TB_TEST_BRIDGE_CLOUD_URL, each file's name
//       appended to DATA/returned.txt once its add returned; the moments:
//         queuing:N, queued, confirmed:N, journalled:N as above
//         running:N     N ms after the first request started
//         queuefile:N   during the N-th write of the queue file
//   tb-transfer-crash-driver bridge-resume DATA
//       loads the bridge queue file, waits until its tasks are done.
//   Each run takes a session key of the bridge (TB_TEST_BRIDGE_*).
//
// The FTP account comes from the test services' TB_TEST_FTP_* variables.
// Exit codes: 0 done, 2 wrong arguments, 3 tasks left or failed.

#include "platform/localserver/LocalServer.h"
#include "transfer/DatabaseFTPTaskList.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/HttpTaskManager.h"

#include "db/BridgeRequest.h"
#include "db/BridgeSessionKey.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/KqHTTP.h"
#include "support/CurrentBridgeProfile.h"
#include "transfer/TransferJournal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace tb::crashdriver {

namespace {

QString env(const char* AName)
{
    return qEnvironmentVariable(AName);
}

[[noreturn]] void killNow()
{
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// The shop side of the manager: one configuration on the test vsftpd,
// every existing remote file overwritten without a question.
class TCrashManager : public TCustomFTPTaskManager {
public:
    TCrashManager() = default;
    ~TCrashManager() override { ShutDownQueues(); }

    QString GetCurrentHostName() override { return env("TB_TEST_FTP_HOST"); }
    TFTPSettings GetCurrentFTPSettings() override
    {
        TFTPSettings s;
        s.ClientSettings.FileProtocol = TFileProtocol::fpFTP;
        s.ClientSettings.Server = env("TB_TEST_FTP_HOST");
        s.ClientSettings.Port = env("TB_TEST_FTP_PORT").toInt();
        s.ClientSettings.Username = env("TB_TEST_FTP_CHROOT_USER");
        s.ClientSettings.Password = env("TB_TEST_FTP_PASSWORD");
        s.ClientSettings.ConnectTimeout = 20;
        s.ClientSettings.FilePermissions = QStringLiteral("644");
        s.ClientSettings.FolderPermissions = QStringLiteral("755");
        s.MaxFTPThreads = 3;
        return s;
    }
    bool TryRetriveOverwriteStored(bool& ANeedOverwriteFile) override
    {
        ANeedOverwriteFile = true;
        return true;
    }
    bool NeedOverwriteConfirmation(const QString&) override { return true; }

    // Tasks in any state over every configuration.
    int TaskCount()
    {
        int n = 0;
        for (const QString& name : ConfigNames())
            if (TFTPConfig* config = GetConfig(name))
                n += config->TaskCount();
        return n;
    }
};

// Waits (the event loop running) until ALeft says no task is left; false
// when AStuck (given what is left) has said for two seconds that the rest
// stopped for good, or nothing moved for a minute, after ADump wrote out what
// is left. A task between its end and leaving the list looks stopped for a
// moment: one look is not enough.
bool waitUntilEmpty(const std::function<int()>& ALeft, const std::function<bool(int)>& AStuck,
    const std::function<void()>& ADump)
{
    QElapsedTimer still, stuck;
    still.start();
    int last = -1;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int left = ALeft();
        if (left == 0)
            return true;
        if (left != last) {
            last = left;
            still.restart();
        }
        if (!AStuck(left))
            stuck.invalidate();
        else if (!stuck.isValid())
            stuck.start();
        if ((stuck.isValid() && stuck.elapsed() > 2000) || still.elapsed() > 60000) {
            std::fprintf(stderr, "%d tasks left\n", left);
            ADump();
            return false;
        }
        QThread::msleep(5);
    }
}

bool waitDone(TCrashManager& AManager)
{
    return waitUntilEmpty([&] { return AManager.TaskCount(); },
        [&](int) { return AManager.WaitingItemsCount(false) == 0; },
        [&] {
            for (const QString& name : AManager.ConfigNames())
                if (TFTPConfig* config = AManager.GetConfig(name))
                    config->ForEachTask([](TFTPTaskItem& ATask) {
                        std::fprintf(stderr, "  %d %s: %s\n", ATask.fItemID,
                            qPrintable(ATask.fTarget), qPrintable(ATask.fLastError));
                        return true;
                    });
        });
}

struct TMoment {
    QString name;
    int count = 1;
};

TMoment parseMoment(const QString& AText)
{
    TMoment m;
    m.name = AText.section(u':', 0, 0);
    if (AText.contains(u':'))
        m.count = AText.section(u':', 1).toInt();
    return m;
}

// Kills the program at the N-th journal write of a kind, before or after it.
void armJournalKill(char AKind, bool ABefore, int ACount)
{
    auto seen = std::make_shared<std::atomic<int>>(0);
    TTransferJournal::SetWriteHook([=](char AWriteKind, qint32, bool AWriteBefore) {
        if (AWriteKind == AKind && AWriteBefore == ABefore && seen->fetch_add(1) + 1 == ACount)
            killNow();
    });
}

// Kills the program from a thread of its own while AWhen holds.
void armWatcher(std::function<bool()> AWhen)
{
    std::thread([when = std::move(AWhen)] {
        for (;;) {
            if (when())
                killNow();
            ::usleep(100);
        }
    }).detach();
}

std::unique_ptr<TDatabaseFTPTaskList> openList(TLocalServer& AServer, const QString& AData)
{
    AServer.start();
    auto list = std::make_unique<TDatabaseFTPTaskList>(
        [&AServer] { return AServer.connectOptions(); }, AData);
    if (!list->Available()) {
        std::fprintf(stderr, "the task database cannot be used\n");
        std::exit(3);
    }
    return list;
}

int runQueue(const QStringList& AArgs)
{
    if (AArgs.size() < 3)
        return 2;
    const QString data = AArgs[0];
    const QDir sources(AArgs[1]);
    const QString remote = AArgs[2];
    const TMoment moment = parseMoment(AArgs.value(3));
    TLocalServerOptions options;
    options.baseFolder = data;
    TLocalServer server(options);
    auto list = openList(server, data);

    if (moment.name == QStringLiteral("sending"))
        armJournalKill('S', false, moment.count);
    else if (moment.name == QStringLiteral("confirmed"))
        armJournalKill('F', true, moment.count);
    else if (moment.name == QStringLiteral("journalled"))
        armJournalKill('F', false, moment.count);
    else if (moment.name == QStringLiteral("large")) {
        const QString file = AArgs.value(4);
        const qint64 size = AArgs.value(5).toLongLong();
        armWatcher([file, size] {
            const qint64 now = QFileInfo(file).size();
            return now > 0 && now < size;
        });
    } else if (moment.name == QStringLiteral("sqlwrite")) {
        const QString file =
            QDir(data).filePath(TDatabaseFTPTaskList::ConnectionName + QStringLiteral(".dat"));
        auto changes = std::make_shared<int>(0);
        auto last = std::make_shared<qint64>(-1);
        const int count = moment.count;
        armWatcher([=] {
            const qint64 now = QFileInfo(file).size();
            if (now != *last) {
                *last = now;
                ++*changes;
            }
            return *changes > count;
        });
    }

    auto manager = std::make_unique<TCrashManager>();
    manager->SetFtpTaskList(std::move(list));
    // Kills during the uploads come after the last one was queued (the
    // dispatchers wait meanwhile); while queuing the workers already run.
    const bool holdWorkers = moment.name != QStringLiteral("queuing")
        && moment.name != QStringLiteral("queued") && moment.name != QStringLiteral("sqlwrite");
    manager->SetForceStopFTPManager(holdWorkers);
    const QStringList names = sources.entryList(QDir::Files, QDir::Name);
    int queued = 0;
    for (const QString& name : names) {
        TFTPTaskResultRec result;
        if (manager->AddFileToUploadList(sources.filePath(name), remote + u'/' + name, result, {},
                TTaskPriority::ttpNormal, {}, nullptr, false)
            <= 0) {
            std::fprintf(stderr, "not queued: %s\n", qPrintable(name));
            return 3;
        }
        ++queued;
        if (moment.name == QStringLiteral("queuing") && queued == moment.count)
            killNow();
    }
    if (moment.name == QStringLiteral("queued"))
        killNow();
    manager->SetForceStopFTPManager(false);
    const bool done = waitDone(*manager);
    manager.reset();
    std::printf("queued %d\n", queued);
    return done ? 0 : 3;
}

int runResume(const QStringList& AArgs)
{
    if (AArgs.isEmpty())
        return 2;
    const QString data = AArgs[0];
    TLocalServerOptions options;
    options.baseFolder = data;
    TLocalServer server(options);
    auto list = openList(server, data);
    const int removed = RemoveJournalledFinishedTasks(*list, data);
    const int count = list->GetNotFinishedTasksCount();

    auto manager = std::make_unique<TCrashManager>();
    TDatabaseFTPTaskList* database = list.get();
    manager->SetFtpTaskList(std::move(list));
    // "Start": new ids above the stored ones, the stored tasks queued again.
    manager->AllocateTaskID(database->GetMaxTaskID());
    manager->SetForceStopFTPManager(true);
    int resumed = 0;
    const auto stored = database->LoadTaskList();
    for (const auto& config : stored->FConfigList) {
        TFTPConfig* queue = manager->GetConfig(config->Fconfiguration_name);
        if (queue == nullptr)
            continue;
        for (const auto& task : config->FTaskList)
            if (queue->AddStoredTask(*task) > 0)
                ++resumed;
    }
    manager->SetForceStopFTPManager(false);
    const bool done = waitDone(*manager);
    const int left = database->GetNotFinishedTasksCount();
    manager.reset();
    std::printf("removed %d stored %d resumed %d left %d\n", removed, count, resumed, left);
    return done && left == 0 ? 0 : 3;
}

// --- the bridge queue

const QString kBridgeProfile = QStringLiteral("Shop");

// The test bridge's login as the current profile, for the whole run.
void useBridgeProfile()
{
    test::BridgeEnv bridge;
    bridge.login = env("TB_TEST_BRIDGE_LOGIN");
    bridge.password = env("TB_TEST_BRIDGE_PASSWORD");
    static test::CurrentBridgeProfile profile(bridge, env("TB_TEST_BRIDGE_CLOUD_URL"));
}

std::unique_ptr<TBaseHttpTaskManager> openBridge(const QString& AData)
{
    useBridgeProfile();
    // A session key of its own, as the program takes one at the start.
    TKqHTTP http;
    const QString key =
        QJsonDocument::fromJson(BridgeSend(http,
                                    TBridgeUrlBase::GetVersionURL(env("TB_TEST_BRIDGE_CLOUD_URL"),
                                        env("TB_TEST_BRIDGE_LOGIN"), env("TB_TEST_BRIDGE_PASSWORD"),
                                        true, TTbAuthHash::SHA256)))
            .object()
            .value(QStringLiteral("session_key"))
            .toString();
    if (key.isEmpty()) {
        std::fprintf(stderr, "no session key from the bridge\n");
        std::exit(3);
    }
    GetBridgeSessionKey().UpdateCachedSessionKey(kBridgeProfile, key);
    auto manager = std::make_unique<TBaseHttpTaskManager>(
        QDir(AData).filePath(QStringLiteral("http_tasks.dat")));
    manager->SetCurrentConfigNameSource([] { return kBridgeProfile; });
    return manager;
}

bool waitBridgeDone(TBaseHttpTaskManager& AManager)
{
    // Failed tasks count as left: they stopped for good.
    return waitUntilEmpty(
        [&] { return AManager.TasksToExecuteCount() + AManager.TasksWithErrorCount(); },
        [&](int) { return AManager.TasksWithErrorCount() > 0; },
        [&] {
            for (const auto& config : AManager.Snapshot())
                for (const auto& task : config.Tasks)
                    std::fprintf(stderr, "  %s: %s\n", qPrintable(task.LocalFileName),
                        qPrintable(task.LastError));
        });
}

int runBridgeQueue(const QStringList& AArgs)
{
    if (AArgs.size() < 3)
        return 2;
    const QString data = AArgs[0];
    const QDir sources(AArgs[1]);
    const QString remote = AArgs[2];
    const TMoment moment = parseMoment(AArgs.value(3));
    auto manager = openBridge(data);
    if (moment.name == QStringLiteral("queuefile")) {
        // While the N-th write's temporary file exists, else right after
        // that write.
        const QDir folder(data);
        auto writes = std::make_shared<int>(0);
        auto last = std::make_shared<QDateTime>();
        const int count = moment.count;
        armWatcher([=] {
            const QFileInfo info(folder.filePath(QStringLiteral("http_tasks.dat")));
            const QDateTime now = info.exists() ? info.lastModified() : QDateTime();
            if (now != *last) {
                *last = now;
                ++*writes;
            }
            return *writes >= count
                || (*writes == count - 1
                    && !folder.entryList({QStringLiteral("http_tasks.dat.*")}, QDir::Files)
                            .isEmpty());
        });
    }
    const QString base = env("TB_TEST_BRIDGE_CLOUD_URL");
    // Written at once, line by line: what a kill leaves is every add that
    // returned.
    QFile returned(QDir(data).filePath(QStringLiteral("returned.txt")));
    if (!returned.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(returned.fileName()));
        return 3;
    }
    int queued = 0;
    for (const QString& name : sources.entryList(QDir::Files, QDir::Name)) {
        const QString url = base + QStringLiteral("?task=file_upload&path=") + remote + u'/' + name;
        if (!manager
                 ->AddFileToUploadList(
                     sources.filePath(name), url, false, TTaskPriority::ttpNormal, nullptr)
                 .Successful) {
            std::fprintf(stderr, "not queued: %s\n", qPrintable(name));
            return 3;
        }
        returned.write((name + u'\n').toUtf8());
        ++queued;
        if (moment.name == QStringLiteral("queuing") && queued == moment.count)
            killNow();
    }
    if (moment.name == QStringLiteral("queued"))
        killNow();
    // The batch on the disk before anything else: the moments below find
    // every task stored.
    manager->SaveQueueFile();
    if (moment.name == QStringLiteral("confirmed"))
        armJournalKill('F', true, moment.count);
    else if (moment.name == QStringLiteral("journalled"))
        armJournalKill('F', false, moment.count);
    else if (moment.name == QStringLiteral("running")) {
        TBaseHttpTaskManager* raw = manager.get();
        const int delayMs = moment.count;
        std::thread([raw, delayMs] {
            while (raw->Dispatcher().RunningWorkers() == 0)
                ::usleep(100);
            ::usleep(useconds_t(delayMs) * 1000);
            killNow();
        }).detach();
    }
    const bool done = waitBridgeDone(*manager);
    manager.reset();
    std::printf("queued %d\n", queued);
    return done ? 0 : 3;
}

int runBridgeResume(const QStringList& AArgs)
{
    if (AArgs.isEmpty())
        return 2;
    auto manager = openBridge(AArgs[0]);
    const int loaded = manager->TasksToExecuteCount();
    const bool done = waitBridgeDone(*manager);
    manager.reset();
    std::printf("loaded %d\n", loaded);
    return done ? 0 : 3;
}

}  // namespace

}  // namespace tb::crashdriver

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList all = app.arguments();
    const QString mode = all.value(1);
    const QStringList args = all.mid(2);
    if (mode == QStringLiteral("queue"))
        return tb::crashdriver::runQueue(args);
    if (mode == QStringLiteral("resume"))
        return tb::crashdriver::runResume(args);
    if (mode == QStringLiteral("bridge-queue"))
        return tb::crashdriver::runBridgeQueue(args);
    if (mode == QStringLiteral("bridge-resume"))
        return tb::crashdriver::runBridgeResume(args);
    std::fprintf(stderr, "usage: tb-transfer-crash-driver queue|resume DATA ...\n");
    return 2;
}
