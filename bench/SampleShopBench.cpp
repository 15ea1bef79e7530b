// The sample shop a new user's first start restores, against the standard
// tools doing the same work in the same run, in alternated turns (the better
// of each pair of turns is kept, so neither side gains from the machine's
// load or the server's caches):
//  - BM_SampleRestore: our restore of the built-in sample script into a new
//    database of the test server, against the mariadb client running the
//    same script into a new database;
//  - BM_FirstStart: the program started on a fresh home (offscreen) until
//    its log says it is connected to the sample shop (making the private
//    server's data folder, starting it, restoring the sample shop with its
//    pictures, connecting), against mariadb-install-db, mariadbd started on
//    a socket and the mariadb client restoring the same script. The phases
//    of the program's start come from its log's time stamps.
// The ratios are ours / peer: below 1 means faster than the peer.
#include "ServerClients.h"
#include "ShopBenchMain.h"

#include "automation/SampleDatabaseRestorer.h"
#include "db/SampleDatabase.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <stdexcept>
#include <zlib.h>

#include <unistd.h>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;
const int kTurns = 3;  // pairs of alternated runs

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The sample script as the program carries it (zlib), written out plain.
QString sampleScriptFile(const QTemporaryDir& dir)
{
    QFile resource(QStringLiteral(":/DEFAULTDBSCRIPT"));
    if (!resource.open(QIODevice::ReadOnly))
        throw std::runtime_error("the sample script is missing from the program");
    const QByteArray packed = resource.readAll();
    QByteArray script;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("zlib");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        char chunk[65536];
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        script.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("the sample script does not inflate");
    const QString path = dir.filePath(QStringLiteral("sample.sql"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size())
        throw std::runtime_error("cannot write the sample script");
    return path;
}

// Runs a program to its end; its time in seconds. Throws when it fails.
double run(const QString& program, const QStringList& args, const QString& in = {},
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        throw std::runtime_error(program.toStdString() + " is missing");
    QProcess p;
    p.setProcessEnvironment(env);
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(path, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            program.toStdString() + " failed: " + p.readAll().right(2000).toStdString());
    return seconds(timer);
}

double ourRestore()
{
    ScratchDatabase target;
    tb::TMySqlConnection connection;
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!tb::RestoreSampleData(connection, serverOptions(target.name()), error))
        throw std::runtime_error(error.left(2000).toStdString());
    return seconds(timer);
}

double clientRestore(const QString& script)
{
    ScratchDatabase target;
    QStringList args = clientServerArgs();
    args << QString::fromUtf8(target.name());
    return run(QStringLiteral("mariadb"), args, script);
}

void BM_SampleRestore(benchmark::State& state)
{
    try {
        tb::RegisterSampleDatabaseRestorer();
        QTemporaryDir dir;
        const QString script = sampleScriptFile(dir);
        for (auto _ : state) {
            double ours = 1e9;
            double peer = 1e9;
            for (int turn = 0; turn < kTurns; ++turn) {
                peer = std::min(peer, clientRestore(script));
                ours = std::min(ours, ourRestore());
            }
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["mariadb_client_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
            state.counters["script_KB"] = double(QFileInfo(script).size()) / 1024.0;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

// --- first start ---------------------------------------------------------

// A fresh home for one start of the program, as a new user's.
struct Home {
    Home()
    {
        for (const char* sub : {"home", "config", "data", "cache", "runtime"})
            QDir().mkpath(dir.filePath(QString::fromLatin1(sub)));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("TILLBAY_AUTOCLOSE_MS"));
        return env;
    }
    QString log() const
    {
        QString text;
        QDirIterator it(dir.filePath(QStringLiteral("data")), {QStringLiteral("*.log")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    QTemporaryDir dir;
};

// The time stamp of the first log line that holds AText.
QDateTime stampOf(const QString& ALog, const QString& AText)
{
    for (const QString& line : ALog.split(u'\n')) {
        if (!line.contains(AText))
            continue;
        return QDateTime::fromString(line.left(23), QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz"));
    }
    return {};
}

struct ProgramStart {
    double total = 0;  // process start to "Connected to"
    double localServer = 0;  // the server's data folder made and the server answering
    double restore = 0;  // the sample shop with its pictures
    double connect = 0;  // restored to connected
};

ProgramStart programStart()
{
    Home home;
    QProcess program;
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral(TB_APP_PATH), {});
    if (!program.waitForStarted(30000))
        throw std::runtime_error("the program does not start");
    const QString connected = QStringLiteral("Connected to \"");
    ProgramStart result;
    while (true) {
        const QString log = home.log();
        if (log.contains(connected)) {
            result.total = seconds(timer);
            const QDateTime restoring = stampOf(log, QStringLiteral("Restoring the sample shop"));
            const QDateTime serverUp = stampOf(log, QStringLiteral("Local server started"));
            const QDateTime restored = stampOf(log, QStringLiteral("Sample shop restored"));
            const QDateTime done = stampOf(log, connected);
            if (!serverUp.isValid() || !restored.isValid())
                throw std::runtime_error(
                    "the log does not show the first start's steps:\n" + log.toStdString());
            result.localServer = double(restoring.msecsTo(serverUp)) / 1000.0;
            result.restore = double(serverUp.msecsTo(restored)) / 1000.0;
            result.connect = double(restored.msecsTo(done)) / 1000.0;
            break;
        }
        if (program.state() == QProcess::NotRunning)
            throw std::runtime_error(
                "the program ended before it connected:\n" + log.toStdString());
        if (timer.elapsed() > 300000)
            throw std::runtime_error("no connection within 300 s:\n" + log.toStdString());
        QThread::msleep(20);
    }
    // A desktop session's end: closes without questions, stops its server.
    program.terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    return result;
}

QStringList userArgument()
{
    if (::geteuid() == 0)
        return {QStringLiteral("--user=root")};
    return {};
}

struct BareStart {
    double total = 0;
    double install = 0;  // mariadb-install-db
    double start = 0;  // mariadbd until it answers
    double restore = 0;  // the client on the sample script
};

// The same first start with the bare tools: a data folder, a server on a
// socket, and the client restoring the sample script.
BareStart bareStart(const QString& script)
{
    BareStart result;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tb-bench-XXXXXX"));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString socket = dir.filePath(QStringLiteral("s.sock"));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    QElapsedTimer timer;
    timer.start();
    run(QStringLiteral("mariadb-install-db"),
        QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
            QStringLiteral("--tmpdir=") + dir.filePath(QStringLiteral("tmp")),
            QStringLiteral("--auth-root-authentication-method=socket"),
            QStringLiteral("--skip-test-db"), QStringLiteral("--skip-name-resolve")}
            + userArgument());
    result.install = seconds(timer);
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(dir.filePath(QStringLiteral("server.log")));
    server.start(QStandardPaths::findExecutable(QStringLiteral("mariadbd")),
        QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
            QStringLiteral("--socket=") + socket, QStringLiteral("--skip-networking"),
            QStringLiteral("--pid-file=") + dir.filePath(QStringLiteral("s.pid")),
            QStringLiteral("--tmpdir=") + dir.filePath(QStringLiteral("tmp")),
            QStringLiteral("--skip-log-bin"), QStringLiteral("--character-set-server=utf8mb4")}
            + userArgument());
    if (!server.waitForStarted(30000))
        throw std::runtime_error("mariadbd does not start");
    const QStringList client{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket,
        QStringLiteral("--user=root")};
    while (true) {
        QProcess ping;
        ping.start(QStandardPaths::findExecutable(QStringLiteral("mariadb-admin")),
            client + QStringList{QStringLiteral("ping")});
        ping.waitForFinished(10000);
        if (ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0)
            break;
        if (server.state() == QProcess::NotRunning || timer.elapsed() > 120000)
            throw std::runtime_error("mariadbd does not answer");
        QThread::msleep(20);
    }
    result.start = seconds(timer) - result.install;
    run(QStringLiteral("mariadb"),
        client
            + QStringList{QStringLiteral("-e"),
                QStringLiteral("CREATE DATABASE sample CHARACTER SET utf8mb4")});
    run(QStringLiteral("mariadb"), client + QStringList{QStringLiteral("sample")}, script);
    result.total = seconds(timer);
    result.restore = result.total - result.install - result.start;
    server.terminate();
    if (!server.waitForFinished(60000))
        server.kill();
    server.waitForFinished(10000);
    return result;
}

void BM_FirstStart(benchmark::State& state)
{
    try {
        QTemporaryDir dir;
        const QString script = sampleScriptFile(dir);
        for (auto _ : state) {
            ProgramStart ours;
            ours.total = 1e9;
            BareStart peer;
            peer.total = 1e9;
            for (int turn = 0; turn < kTurns; ++turn) {
                const BareStart bare = bareStart(script);
                if (bare.total < peer.total)
                    peer = bare;
                const ProgramStart start = programStart();
                if (start.total < ours.total)
                    ours = start;
            }
            state.SetIterationTime(ours.total);
            state.counters["ours_s"] = ours.total;
            state.counters["local_server_s"] = ours.localServer;
            state.counters["restore_s"] = ours.restore;
            state.counters["connect_s"] = ours.connect;
            state.counters["bare_tools_s"] = peer.total;
            state.counters["bare_install_s"] = peer.install;
            state.counters["bare_start_s"] = peer.start;
            state.counters["bare_restore_s"] = peer.restore;
            state.counters["ours_vs_peer"] = ours.total / peer.total;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_SampleRestore)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstStart)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    return RunShopBenchmarks("bench_sample", argc, argv, failed);
}
