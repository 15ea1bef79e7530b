// The picture upload queue against the command-line tools doing the same
// work in the same run, on vsftpd of the test services (plain FTP, the
// chrooted account): 1,000 JPEGs of about 200 KB uploaded by the queue with
// three workers and the rule "don't resize, no watermark", against a shell
// loop of curl -T per file and lftp's mirror -R --parallel=3 of the folder.
// BM_QueueUpload/1 does the same with the rule 800 x 800 (every picture
// converted before its upload) against the same peers.
//
// BM_TaskDatabase/0 runs the 1,000 uploads with the task database of the
// program's own local server (every task inserted and deleted through its
// SQL queue and queue file, every upload noted in the transfer journal
// before the server holds all of it and after the server confirmed it)
// against the same run with the in-memory list;
// BM_TaskDatabase/1 times queuing 10,000 uploads (no worker runs) the same
// two ways, three times as many turns a side. The ratios are database /
// memory.
//
// BM_BridgeQueueing times queuing 10,000 uploads into the bridge queue of
// the task manager (each task in the add log beside the queue file before
// the add returns, the dispatcher syncing the log on its ticks) against the
// same tasks added to the bare in-memory queues. The bridge address is a
// closed loopback port: the workers fail at once and take no time of the
// caller's. bridge_vs_memory.
//
// Each side runs TB_BENCH_QUEUE_RUNS times (3 by default), the sides taking
// turns going first, and the best time of each counts. The ratios are ours /
// peer: below 1 means faster than the peer. TB_BENCH_QUEUE_FILES changes the
// number of pictures.
#include "TransferBenchTools.h"

#include "platform/curl/KqHTTP.h"
#include "platform/localserver/LocalServer.h"
#include "settings/SettingsTypes.h"
#include "transfer/DatabaseFTPTaskList.h"
#include "transfer/FTPTaskList.h"
#include "transfer/FTPTaskQueue.h"
#include "transfer/HttpTaskManager.h"
#include "transfer/ImageConverter.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <stdexcept>
#include <unistd.h>

namespace tb {

using namespace tb::bench;

namespace {

int runs()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_QUEUE_RUNS");
    return n > 0 ? n : 3;
}

int fileCount()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_QUEUE_FILES");
    return n > 0 ? n : 1000;
}

// The manager side of the queue: no database, no log, no questions.
class TBenchOwner : public IFTPQueueOwner {
public:
    bool IsDestroying() const override { return false; }
    bool BulkMode() const override { return false; }
    bool ForceStopFTPManager() const override { return false; }
    bool WaitingResult() const override { return false; }
    QString CurrentHostName() const override { return QStringLiteral("bench"); }
    TFTPTaskList* FtpTaskList() override { return list ? list : &db; }
    bool AddToFTPLog(const QString&, const QString&) override { return true; }
    void SetHTTPDefaultParams(TKqHTTP& AHTTP) override { TKqHTTP::SetDefaultParams(AHTTP); }
    QString GetTempFileName1(const QString& AFilePrefix) override
    {
        return QDir::tempPath() + QLatin1Char('/') + AFilePrefix;
    }
    QString NormalizeHTTPLink(const QString& ASourceLink) override { return ASourceLink; }
    bool TryRetriveOverwriteStored(bool& ANeedOverwriteFile) override
    {
        ANeedOverwriteFile = true;
        return true;
    }
    bool NeedOverwriteConfirmation(const QString&) override { return true; }
    void NotifyUploadsFinished(TFTPConfig*) override { }
    void ConfigIdle(TFTPConfig*) override { }
    // The ids go on from run to run, as the manager's do in a session: the
    // journal of the task database may still hold the finished notes of an
    // earlier run's tasks (until their rows' deletion is on the disk).
    qint32 AllocateTaskID(qint32 ARequested) override
    {
        return ARequested > 0 ? ARequested : ++maxId;
    }

    TMemoryFTPTaskList db;
    TFTPTaskList* list = nullptr;  // in place of db when set
    static inline qint32 maxId = 0;
};

// A noisy picture of 1000 x 1000 as a JPEG of about 200 KB.
QByteArray makeJpeg(quint32 seed)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    quint32 x = seed | 1u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int i = 0; i < image.width(); ++i) {
            if (i % 4 == 0) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
            }
            const int v = int(x & 0x3F) + 96;
            line[i] = qRgb(v, (v + i) & 0xFF, (v + y) & 0xFF);
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 55);
    return data;
}

struct Server {
    Server()
    {
        settings.ClientSettings = chrootFtpSettings();
        settings.ClientSettings.ConnectTimeout = 60;
        settings.ClientSettings.FilePermissions = QStringLiteral("644");
        settings.ClientSettings.FolderPermissions = QStringLiteral("755");
        settings.MaxFTPThreads = 3;
        onDisk = transferEnv("TB_TEST_FTP_CHROOT_DIR");
        remoteBase = QStringLiteral("/bench-queue-%1").arg(::getpid());
    }
    QString disk(const QString& remote) const { return onDisk + remote; }
    int filesIn(const QString& remote) const
    {
        return int(QDir(disk(remote)).entryList(QDir::Files).size());
    }
    void clear(const QString& remote) const { QDir(disk(remote)).removeRecursively(); }
    QString ftpUrl(const QString& remote) const
    {
        const auto& s = settings.ClientSettings;
        return QStringLiteral("ftp://%1:%2@%3:%4%5")
            .arg(s.Username, s.Password, s.Server)
            .arg(s.Port)
            .arg(remote);
    }

    TFTPSettings settings;
    QString onDisk;
    QString remoteBase;
};

double ourUpload(const Server& server, const QTemporaryDir& local, const QStringList& names,
    bool resize, const QString& dir, TFTPTaskList* list = nullptr)
{
    TBenchOwner owner;
    owner.list = list;
    return secondsOf([&] {
        TFTPConfig config(&owner, 1, QStringLiteral("bench"), server.settings);
        config.Start();
        for (const QString& name : names) {
            auto rule = std::make_unique<TResizeRule>();
            if (resize) {
                rule->DontResize = false;
                rule->NeedDecrease = true;
                rule->SetNewSize(QSize(800, 800));
            }
            config.AddUploadTask(local.filePath(name), dir + QLatin1Char('/') + name,
                TTaskPriority::ttpLower, {}, {}, std::move(rule), false);
        }
        while (config.CountNotStopped() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        if (config.TaskCount() != 0)
            throw std::runtime_error("our queue stopped uploads");
    });
}

// fileCount() pictures in the folder; their names.
QStringList writePictures(const QTemporaryDir& local)
{
    QStringList names;
    std::vector<QByteArray> pictures;
    for (quint32 i = 0; i < 16; ++i)
        pictures.push_back(makeJpeg(2463534242u + i * 7919u));
    for (int i = 0; i < fileCount(); ++i) {
        names.append(QStringLiteral("picture-%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(local.filePath(names.last()));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the pictures");
        f.write(pictures[size_t(i) % pictures.size()]);
    }
    return names;
}

void BM_QueueUpload(benchmark::State& state)
{
    const bool resize = state.range(0) != 0;
    const Server server;
    QTemporaryDir local;
    const QStringList names = writePictures(local);
    const int expected = int(names.size());
    for (auto _ : state) {
        try {
            auto checked = [&](const QString& dir, const char* who, double s) {
                if (server.filesIn(dir) != expected)
                    throw std::runtime_error(std::string(who) + " lost files");
                server.clear(dir);
                return s;
            };
            const std::vector<double> best = bestOfAlternating(runs(),
                {[&](int run) {
                     const QString dir = server.remoteBase + QStringLiteral("/ours-%1").arg(run);
                     return checked(dir, "our queue", ourUpload(server, local, names, resize, dir));
                 },
                    [&](int run) {
                        const QString dir = server.remoteBase + QStringLiteral("/curl-%1").arg(run);
                        const double s = secondsOf([&] {
                            runPeerTool(QStringLiteral("sh"),
                                {QStringLiteral("-c"),
                                    QStringLiteral("cd \"$1\" && for f in *.jpg; do curl -s -S "
                                                   "--ftp-create-dirs -T \"$f\" \"$2/\" || exit 1; "
                                                   "done"),
                                    QStringLiteral("sh"), local.path(), server.ftpUrl(dir)});
                        });
                        return checked(dir, "curl", s);
                    },
                    [&](int run) {
                        const QString dir = server.remoteBase + QStringLiteral("/lftp-%1").arg(run);
                        const auto& c = server.settings.ClientSettings;
                        const double s = secondsOf([&] {
                            runPeerTool(QStringLiteral("lftp"),
                                {QStringLiteral("-c"),
                                    QStringLiteral("set ftp:ssl-allow no; set net:max-retries 1; "
                                                   "open -u %1,%2 -p %3 %4; mkdir -p %5; "
                                                   "mirror -R --parallel=3 %6 %5")
                                        .arg(c.Username, c.Password)
                                        .arg(c.Port)
                                        .arg(c.Server, dir, local.path())});
                        });
                        return checked(dir, "lftp", s);
                    }});
            const double ours = best[0], curlLoop = best[1], lftp = best[2];
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["curl_loop_s"] = curlLoop;
            state.counters["lftp_s"] = lftp;
            state.counters["ours_vs_curl_loop"] = ours / curlLoop;
            state.counters["ours_vs_lftp"] = ours / lftp;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    server.clear(server.remoteBase);
}

BENCHMARK(BM_QueueUpload)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Queuing ACount uploads into a configuration whose workers never start.
double queueOnly(const QTemporaryDir& local, const QString& name, int ACount, TFTPTaskList* list)
{
    TBenchOwner owner;
    owner.list = list;
    const Server server;
    TFTPConfig config(&owner, 1, QStringLiteral("bench"), server.settings);
    return secondsOf([&] {
        for (int i = 0; i < ACount; ++i)
            config.AddUploadTask(local.filePath(name), QStringLiteral("/queued/%1.jpg").arg(i),
                TTaskPriority::ttpLower, {}, {}, std::make_unique<TResizeRule>(), false);
    });
}

void BM_TaskDatabase(benchmark::State& state)
{
    const bool queueing = state.range(0) != 0;
    const Server server;
    QTemporaryDir local;
    QTemporaryDir home;
    TLocalServerOptions options;
    options.baseFolder = home.path();
    TLocalServer localServer(options);
    for (auto _ : state) {
        try {
            localServer.start();
            auto database = std::make_unique<TDatabaseFTPTaskList>(
                [&] { return localServer.connectOptions(); }, home.path());
            if (!database->Available())
                throw std::runtime_error("the task database cannot be used");
            std::vector<double> best;
            if (queueing) {
                const QStringList names = {QStringLiteral("one.jpg")};
                QFile f(local.filePath(names[0]));
                if (!f.open(QIODevice::WriteOnly))
                    throw std::runtime_error("cannot write the picture");
                f.write(makeJpeg(2463534242u));
                f.close();
                // A run takes a tenth of a second: three times the turns,
                // so that a moment of a busy machine does not decide it.
                best = bestOfAlternating(3 * runs(),
                    {[&](int) {
                         const double s = queueOnly(local, names[0], 10000, database.get());
                         database->CleanTasks();
                         return s;
                     },
                        [&](int) { return queueOnly(local, names[0], 10000, nullptr); }});
            } else {
                const QStringList names = writePictures(local);
                const int expected = int(names.size());
                auto checked = [&](const QString& dir, const char* who, double s) {
                    if (server.filesIn(dir) != expected)
                        throw std::runtime_error(std::string(who) + " lost files");
                    server.clear(dir);
                    return s;
                };
                best = bestOfAlternating(runs(),
                    {[&](int run) {
                         const QString dir = server.remoteBase + QStringLiteral("/db-%1").arg(run);
                         const double s =
                             ourUpload(server, local, names, false, dir, database.get());
                         database->FlushUpdate();
                         if (!database->SqlQueue()->WaitUntilEmpty(60000)
                             || database->GetNotFinishedTasksCount() != 0)
                             throw std::runtime_error("finished tasks stayed in the database");
                         return checked(dir, "with the database", s);
                     },
                        [&](int run) {
                            const QString dir =
                                server.remoteBase + QStringLiteral("/mem-%1").arg(run);
                            return checked(
                                dir, "in memory", ourUpload(server, local, names, false, dir));
                        }});
            }
            database.reset();
            localServer.stop();
            state.SetIterationTime(best[0]);
            state.counters["database_s"] = best[0];
            state.counters["memory_s"] = best[1];
            state.counters["database_vs_memory"] = best[0] / best[1];
            if (queueing) {
                state.counters["database_us_per_task"] = best[0] * 1e6 / 10000;
                state.counters["memory_us_per_task"] = best[1] * 1e6 / 10000;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    server.clear(server.remoteBase);
}

BENCHMARK(BM_TaskDatabase)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The current profile of the bridge queueing bench, and its ids.
struct TBridgeBenchOwner : IHttpTaskManager {
    qint32 GetNextConfigID() override { return configID++; }
    qint32 GetNextTaskID() override { return taskID++; }
    QString GetCurrentConfigName() override { return QStringLiteral("bench"); }
    qint32 configID = 1;
    qint32 taskID = 1;
};

QString bridgeBenchUrl(int AIndex)
{
    // Port 9 (discard) of the loopback takes no connection.
    return QStringLiteral("http://127.0.0.1:9/cloud.php?task=file_upload&path=catalog/q%1.jpg")
        .arg(AIndex);
}

void BM_BridgeQueueing(benchmark::State& state)
{
    constexpr int count = 10000;
    QTemporaryDir local;
    const QString picture = local.filePath(QStringLiteral("one.jpg"));
    {
        QFile f(picture);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the picture");
        f.write(makeJpeg(2463534242u));
    }
    for (auto _ : state) {
        try {
            const std::vector<double> best = bestOfAlternating(runs(),
                {[&](int) {
                     QTemporaryDir data;
                     TBaseHttpTaskManager manager(data.filePath(QStringLiteral("http_tasks.dat")));
                     manager.SetCurrentConfigNameSource([] { return QStringLiteral("bench"); });
                     return secondsOf([&] {
                         for (int i = 0; i < count; ++i)
                             if (!manager
                                      .AddFileToUploadList(picture, bridgeBenchUrl(i), false,
                                          TTaskPriority::ttpLower, nullptr)
                                      .Successful)
                                 throw std::runtime_error("a task was not queued");
                     });
                 },
                    [&](int) {
                        TBridgeBenchOwner owner;
                        THttpConfigList queues(&owner);
                        return secondsOf([&] {
                            for (int i = 0; i < count; ++i) {
                                auto task = std::make_unique<THttpTaskItem>();
                                task->SetTaskID(owner.GetNextTaskID())
                                    .SetTaskType(TTaskType::ttUpLoad)
                                    .SetTaskPriority(TTaskPriority::ttpLower)
                                    .SetHTTPPath(bridgeBenchUrl(i))
                                    .SetLocalFileName(picture);
                                queues.AddTaskToConfig(std::move(task));
                            }
                        });
                    }});
            state.SetIterationTime(best[0]);
            state.counters["bridge_s"] = best[0];
            state.counters["memory_s"] = best[1];
            state.counters["bridge_vs_memory"] = best[0] / best[1];
            state.counters["bridge_us_per_task"] = best[0] * 1e6 / count;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

BENCHMARK(BM_BridgeQueueing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    return tb::bench::runTransferBenchmarks("bench_transfer", argc, argv,
        {"TB_TEST_FTP_HOST", "TB_TEST_FTP_PORT", "TB_TEST_FTP_CHROOT_USER", "TB_TEST_FTP_PASSWORD",
            "TB_TEST_FTP_CHROOT_DIR"});
}
