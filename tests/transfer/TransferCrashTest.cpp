// Queued uploads survive a killed program: a driver process (the real
// transfer library, crash/TransferCrashDriver.cpp) queues 200 uploads to
// vsftpd with the task database of its local server and is killed with
// SIGKILL at a chosen moment; a second run resumes the stored tasks. Then
// every file the killed run had taken up is on the server, byte-equal to its
// source, and vsftpd's log holds exactly one complete upload of each (cut
// transfers of the killed run aside). The local server is found running at
// the restart, or started again after it ended with the driver or was
// killed too.
//
// Tasks queued in the last moments before the kill, before any worker took
// one and before their batch reached the disk, may be lost (the queuing
// caller never waits for the disk); what landed is then the first files in
// queue order, each exactly once.
//
// The bridge queue is killed the same way with 100 uploads to the real
// bridge file in cloud mode; the router of the test PHP server records each
// upload the bridge answered, with the file it stored. There nothing is
// lost: every upload whose add returned lands, and none is stored twice,
// not even one the bridge stored while the killed run waited for its reply.

#include "FtpTestEnv.h"

#include "platform/localserver/LocalServer.h"
#include "support/QStringPrinter.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <csignal>
#include <optional>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

constexpr int kCrashFiles = 200;
constexpr int kBridgeCrashFiles = 100;
constexpr qint64 kBridgeLargeSize = 8 << 20;
constexpr qint64 kCrashLargeSize = 32 << 20;

// Where the local server stands when the killed run is started again.
enum class TCrashServer {
    FoundRunning,  // kept by the test: the restart takes it over
    EndedWithDriver,  // the driver's own, gone with it
    KilledToo,  // the test's, killed with SIGKILL together with the driver
};

const char* crashServerName(TCrashServer AServer)
{
    switch (AServer) {
    case TCrashServer::FoundRunning:
        return "server found running";
    case TCrashServer::EndedWithDriver:
        return "server ended with the driver";
    case TCrashServer::KilledToo:
        return "server killed too";
    }
    return "";
}

class TransferCrash : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folders = new QTemporaryDir;
        const QDir base(folders->path());
        for (const char* sub : {"small", "large", "data", "home", "bsmall", "blarge"})
            base.mkpath(QString::fromLatin1(sub));
        // 200 small files; the large set has a 32 MB file first in place of
        // the last small one.
        QRandomGenerator random(75);
        for (int i = 1; i <= kCrashFiles; ++i) {
            QByteArray data(int(500 + random.bounded(24000)), Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
            const QString name = QStringLiteral("f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            WriteAll(base.filePath(QStringLiteral("small/") + name), data);
            if (i < kCrashFiles)
                WriteAll(base.filePath(QStringLiteral("large/") + name), data);
            if (i <= kBridgeCrashFiles)
                WriteAll(base.filePath(QStringLiteral("bsmall/") + name), data);
            if (i < kBridgeCrashFiles)
                WriteAll(base.filePath(QStringLiteral("blarge/") + name), data);
        }
        QByteArray large(kCrashLargeSize, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
        WriteAll(base.filePath(QStringLiteral("large/f000-large.bin")), large);
        WriteAll(
            base.filePath(QStringLiteral("blarge/f000-large.bin")), large.left(kBridgeLargeSize));
    }
    static void TearDownTestSuite()
    {
        delete folders;
        folders = nullptr;
    }

    static QString path(const char* ASub)
    {
        return QDir(folders->path()).filePath(QString::fromLatin1(ASub));
    }

    QProcessEnvironment driverEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = path("home");
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        return env;
    }

    // Runs the driver to its end; its exit status, its output in AOutput.
    QProcess::ExitStatus runDriver(const QStringList& AArgs, int& AExitCode, QString& AOutput)
    {
        QProcess driver;
        driver.setProcessEnvironment(driverEnvironment());
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QStringLiteral(TB_TRANSFER_CRASH_DRIVER), AArgs);
        EXPECT_TRUE(driver.waitForStarted(30000));
        if (!driver.waitForFinished(180000)) {
            driver.kill();
            driver.waitForFinished(5000);
            ADD_FAILURE() << "the driver did not end: " << AArgs.join(u' ').toStdString();
        }
        AOutput = QString::fromLocal8Bit(driver.readAll());
        AExitCode = driver.exitCode();
        return driver.exitStatus();
    }

    static qint64 serverPid(const TLocalServer& AServer)
    {
        return QString::fromLatin1(ReadAll(AServer.pidFile())).trimmed().toLongLong();
    }
    // A process that ended but is not reaped yet counts as gone.
    static bool processGone(qint64 APid)
    {
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(APid));
        const qsizetype close = stat.lastIndexOf(')');
        return stat.isEmpty() || close < 0 || stat.mid(close + 2, 1) == "Z";
    }
    static void waitGone(qint64 APid)
    {
        QElapsedTimer waited;
        waited.start();
        while (APid > 0 && !processGone(APid) && waited.elapsed() < 60000)
            QThread::msleep(20);
    }

    // One killed run and its restart; checks what is on the server.
    void crashAndResume(const QString& AMoment, bool ALarge, bool AAllStored, TCrashServer AServer)
    {
        const QString remote =
            QStringLiteral("/crash-%1-%2").arg(QCoreApplication::applicationPid()).arg(++cycle);
        const QString onDisk = Env("TB_TEST_FTP_CHROOT_DIR") + remote;
        const QString sources = path(ALarge ? "large" : "small");
        const qsizetype logBefore = ReadAll(Env("TB_TEST_FTP_LOG")).size();
        TLocalServerOptions options;
        options.baseFolder = path("data");
        std::optional<TLocalServer> server;
        server.emplace(options);
        if (AServer != TCrashServer::EndedWithDriver)
            server->start();
        else
            waitGone(serverPid(*server));

        QStringList args{QStringLiteral("queue"), path("data"), sources, remote, AMoment};
        if (ALarge)
            args << onDisk + QStringLiteral("/f000-large.bin") << QString::number(kCrashLargeSize);
        int code = 0;
        QString output;
        const QProcess::ExitStatus status = runDriver(args, code, output);
        ASSERT_EQ(status, QProcess::CrashExit)
            << "the moment was never reached (exit " << code << "): " << output.toStdString();
        if (AServer == TCrashServer::KilledToo) {
            const qint64 pid = serverPid(*server);
            ASSERT_GT(pid, 0);
            ::kill(pid_t(pid), SIGKILL);
            waitGone(pid);
        } else if (AServer == TCrashServer::EndedWithDriver) {
            waitGone(serverPid(*server));
        }

        ASSERT_EQ(runDriver({QStringLiteral("resume"), path("data")}, code, output),
            QProcess::NormalExit);
        ASSERT_EQ(code, 0) << output.toStdString();
        server.reset();  // the restart took it over and stopped it

        const QStringList all = QDir(sources).entryList(QDir::Files, QDir::Name);
        const QStringList landed = QDir(onDisk).entryList(QDir::Files, QDir::Name);
        SCOPED_TRACE(output.toStdString());
        if (AAllStored)
            EXPECT_EQ(landed, all);
        else
            EXPECT_EQ(landed, all.mid(0, landed.size())) << "not the first files queued";
        const QString log = QString::fromUtf8(ReadAll(Env("TB_TEST_FTP_LOG")).mid(logBefore));
        // Whatever a worker took up lands.
        const QRegularExpression started(
            QStringLiteral("UPLOAD: Client \"[^\"]*\", \"%1/([^\"]+)\"")
                .arg(QRegularExpression::escape(remote)));
        for (auto it = started.globalMatch(log); it.hasNext();)
            EXPECT_TRUE(landed.contains(it.next().captured(1))) << "lost after it was sent";
        for (const QString& name : all) {
            const QByteArray source = ReadAll(QDir(sources).filePath(name));
            // A complete upload names the file's whole size; a cut one less.
            const QString complete =
                QStringLiteral("OK UPLOAD: Client \"127.0.0.1\", \"%1/%2\", %3 bytes,")
                    .arg(remote, name)
                    .arg(source.size());
            const int uploads = int(log.count(complete));
            if (landed.contains(name)) {
                EXPECT_EQ(ReadAll(QDir(onDisk).filePath(name)), source) << name.toStdString();
                EXPECT_EQ(uploads, 1) << name.toStdString();
            } else {
                EXPECT_EQ(uploads, 0) << name.toStdString();
            }
        }
        QDir(onDisk).removeRecursively();
    }

    // Waits until the file has kept its size for AQuietMs (at most 10 s).
    static void waitUntilUnchanged(const QString& AFile, int AQuietMs)
    {
        QElapsedTimer total, quiet;
        total.start();
        quiet.start();
        qint64 size = QFileInfo(AFile).size();
        while (quiet.elapsed() < AQuietMs && total.elapsed() < 10000) {
            QThread::msleep(50);
            const qint64 now = QFileInfo(AFile).size();
            if (now != size) {
                size = now;
                quiet.restart();
            }
        }
    }

    // One killed run of the bridge queue and its restart; checks the shop's
    // image folder and the uploads the bridge answered (the router of the
    // test PHP server records each): every file whose add returned in the
    // killed run (the driver lists them) is there, byte-equal, stored once.
    void bridgeCrashAndResume(const QString& AMoment, bool ALarge, bool AAllQueued)
    {
        const QString remote =
            u"catalog/crash-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++cycle);
        const QString onDisk = Env("TB_TEST_BRIDGE_IMAGE_DIR") + u'/' + remote;
        const QString sources = path(ALarge ? "blarge" : "bsmall");
        const QString data = path("data") + u"/bridge-%1"_s.arg(cycle);
        const QString uploadLog = Env("TB_TEST_BRIDGE_UPLOAD_LOG");
        const qsizetype logBefore = ReadAll(uploadLog).size();

        int code = 0;
        QString output;
        ASSERT_EQ(runDriver({u"bridge-queue"_s, data, sources, remote, AMoment}, code, output),
            QProcess::CrashExit)
            << "the moment was never reached (exit " << code << "): " << output.toStdString();
        // An upload the killed program had sent whole may still wait in a busy
        // web server's queue; it lands after the restart has asked for the file
        // and the file is stored a second time (the same bytes). What is
        // checked here is the program: the restart begins once the server has
        // answered everything the killed run sent.
        waitUntilUnchanged(uploadLog, 600);
        ASSERT_EQ(runDriver({u"bridge-resume"_s, data}, code, output), QProcess::NormalExit);
        ASSERT_EQ(code, 0) << output.toStdString();
        SCOPED_TRACE(output.toStdString());

        const QStringList all = QDir(sources).entryList(QDir::Files, QDir::Name);
        // Dot files are the bridge's cut temporaries.
        const QStringList landed = QDir(onDisk).entryList(QDir::Files, QDir::Name);
        const QStringList returned =
            QString::fromUtf8(ReadAll(data + u"/returned.txt"_s)).split(u'\n', Qt::SkipEmptyParts);
        if (AAllQueued)
            EXPECT_EQ(returned, all);
        EXPECT_FALSE(returned.isEmpty());
        EXPECT_EQ(landed, returned) << "a task whose add had returned was lost";
        QHash<QString, int> completed;
        for (const QByteArray& line : ReadAll(uploadLog).mid(logBefore).split('\n')) {
            const QJsonObject upload = QJsonDocument::fromJson(line).object();
            const QString name = upload[u"path"_s].toString().section(u'/', -1);
            if (upload[u"path"_s].toString() != remote + u'/' + name)
                continue;
            const QByteArray source = ReadAll(QDir(sources).filePath(name));
            EXPECT_EQ(upload[u"reply"_s].toString().left(2), u"20"_s) << line.toStdString();
            EXPECT_EQ(upload[u"sha256"_s].toString(),
                QString::fromLatin1(
                    QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex()))
                << name.toStdString();
            ++completed[name];
        }
        for (const QString& name : all) {
            if (landed.contains(name)) {
                EXPECT_EQ(
                    ReadAll(QDir(onDisk).filePath(name)), ReadAll(QDir(sources).filePath(name)))
                    << name.toStdString();
                EXPECT_EQ(completed.value(name), 1) << name.toStdString();
            } else {
                EXPECT_EQ(completed.value(name), 0) << name.toStdString();
            }
        }
        QDir(onDisk).removeRecursively();
    }

    static inline QTemporaryDir* folders = nullptr;
    int cycle = 0;
};

}  // namespace

// Each moment three times, the local server in each of its three states
// once. AllStored: the kill came once everything was queued and a worker had
// taken a task, so every queued task was on the disk.
TEST_F(TransferCrash, KilledRunsResumeWithEveryStoredFileOnTheServerOnce)
{
#ifndef TB_TEST_HOOKS
    FAIL() << "the driver stops at journal writes only in a build with -DTB_TEST_HOOKS=ON "
              "(scripts/test sets it)";
#endif
    struct TMoment {
        const char* what;
        QStringList moments;  // one per server state
        bool large;
        bool allStored;
    };
    const TMoment moments[] = {
        {"while queuing", {u"queuing:60"_s, u"queuing:130"_s, u"queuing:199"_s}, false, false},
        {"right after queuing", {u"queued"_s, u"queued"_s, u"queued"_s}, false, false},
        {"during the first uploads", {u"sending:1"_s, u"sending:2"_s, u"sending:5"_s}, false, true},
        {"in the middle of a large file", {u"large"_s, u"large"_s, u"large"_s}, true, true},
        {"after a confirmation, before the journal has it",
            {u"confirmed:1"_s, u"confirmed:40"_s, u"confirmed:150"_s}, false, true},
        {"right after a confirmation is journalled",
            {u"journalled:1"_s, u"journalled:70"_s, u"journalled:190"_s}, false, true},
        {"during the SQL queue's writes", {u"sqlwrite:1"_s, u"sqlwrite:2"_s, u"sqlwrite:3"_s},
            false, false},
    };
    const TCrashServer servers[] = {
        TCrashServer::FoundRunning, TCrashServer::EndedWithDriver, TCrashServer::KilledToo};
    for (const TMoment& m : moments) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(m.what) + ", " + m.moments[i].toStdString() + ", "
                + crashServerName(servers[i]));
            crashAndResume(m.moments[i], m.large, m.allStored, servers[i]);
            if (HasFatalFailure())
                return;
        }
    }
}

// The bridge queue the same way: 100 uploads to the real bridge file in
// cloud mode, killed at each moment twice. AllQueued: the kill came once
// every add had returned.
TEST_F(TransferCrash, KilledBridgeRunsResumeWithEveryStoredFileInTheImageFolder)
{
#ifndef TB_TEST_HOOKS
    FAIL() << "the driver stops at journal writes only in a build with -DTB_TEST_HOOKS=ON "
              "(scripts/test sets it)";
#endif
    ASSERT_FALSE(Env("TB_TEST_BRIDGE_UPLOAD_LOG").isEmpty());
    struct TMoment {
        const char* what;
        QStringList moments;
        bool large;
        bool allQueued;
    };
    const TMoment moments[] = {
        {"while queuing", {u"queuing:30"_s, u"queuing:99"_s}, false, false},
        {"right after queuing", {u"queued"_s, u"queued"_s}, false, true},
        {"during the first uploads", {u"running:0"_s, u"running:20"_s}, false, true},
        {"in the middle of a large file", {u"running:5"_s, u"running:15"_s}, true, true},
        {"after a confirmation, before the journal has it", {u"confirmed:1"_s, u"confirmed:60"_s},
            false, true},
        {"right after a confirmation is journalled", {u"journalled:1"_s, u"journalled:90"_s}, false,
            true},
        {"during the queue file's writes", {u"queuefile:1"_s, u"queuefile:2"_s}, false, false},
    };
    for (const TMoment& m : moments) {
        for (const QString& moment : m.moments) {
            SCOPED_TRACE(std::string(m.what) + ", " + moment.toStdString());
            bridgeCrashAndResume(moment, m.large, m.allQueued);
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace tb::transfertest
