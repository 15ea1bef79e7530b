// The log files: names, the byte format of entries, the daily file change,
// the 14-day clean-up, the main log's header and concurrent writers.

#include "FakeServices.h"

#include "foundation/DataFolder.h"
#include "foundation/DeleteOldFiles.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/LogSecrets.h"
#include "foundation/TbEnvironment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tb {

namespace {

QByteArray ReadAll(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString ExeBase()
{
    return QFileInfo(GetAppExeName()).completeBaseName();
}

// A clock the test moves by hand.
class ManualClock {
public:
    explicit ManualClock(const QDateTime& AStart) : FNow(AStart)
    {
        SetLogClock([this] { return Now(); });
    }
    ~ManualClock() { SetLogClock(nullptr); }
    QDateTime Now() const
    {
        std::lock_guard guard(FLock);
        return FNow;
    }
    void Set(const QDateTime& ANow)
    {
        std::lock_guard guard(FLock);
        FNow = ANow;
    }

private:
    mutable std::mutex FLock;
    QDateTime FNow;
};

const QRegularExpression kStamped(
    QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} - "));

}  // namespace

TEST(LogFormat, EntryBytes)
{
    const QDateTime when(QDate(2022, 1, 31), QTime(9, 5, 3, 7));
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("plain"), "31.01.2022 09:05:03:007 - plain\r\n"},
        {QString(), "\r\n"},
        {QStringLiteral("   "), "31.01.2022 09:05:03:007 -    \r\n"},
        {QStringLiteral("one\r\ntwo"), "31.01.2022 09:05:03:007 - one\r\ntwo\r\n"},
        {QString::fromUtf8("caf\xC3\xA9"), "31.01.2022 09:05:03:007 - caf\xC3\xA9\r\n"},
        // A lone surrogate cannot be encoded: it is replaced, the rest stays.
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
            "31.01.2022 09:05:03:007 - a\xEF\xBF\xBD"
            "b\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLogLine(when, c.text), c.bytes) << c.text.toStdString();
    // 24-hour clock in the afternoon.
    EXPECT_EQ(
        FormatLogLine(QDateTime(QDate(2022, 1, 31), QTime(23, 59, 59, 999)), QStringLiteral("x")),
        QByteArray("31.01.2022 23:59:59:999 - x\r\n"));
}

TEST(LogFormat, FileNames)
{
    const QDate date(2022, 1, 31);
    const struct {
        QString suffix, ext, name;
    } cases[] = {
        {QString(), QStringLiteral(".log"), QStringLiteral("/l/app_2022-01-31.log")},
        {QString(), QStringLiteral(".sql"), QStringLiteral("/l/app_2022-01-31.sql")},
        {QStringLiteral("FTP"), QStringLiteral(".log"),
            QStringLiteral("/l/app_FTP_2022-01-31.log")},
        {QStringLiteral("   "), QStringLiteral(".log"), QStringLiteral("/l/app_2022-01-31.log")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            BuildLogFileName(QStringLiteral("/l/"), QStringLiteral("app"), c.suffix, date, c.ext),
            c.name);
    EXPECT_EQ(LogAsteriskLine(), QString(49, QLatin1Char('*')));
}

TEST(Log, WritesEntriesAndFinalizingLinesByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logs = dir.path() + QStringLiteral("/Logs/");
    ManualClock clock(QDateTime(QDate(2022, 1, 31), QTime(10, 0, 0, 5)));
    QString fileName;
    {
        TLog log(QStringLiteral(".log"), QString(), logs);
        fileName = log.LogFileName();
        log.Write(QStringLiteral("first"));
        log.Write(QString());
        log.Write(QStringLiteral("text"), QStringLiteral("TClass.Method"));
        log.Write(QStringLiteral("alone"), QString());
        log.Write(QString(), QStringLiteral("M"));
    }
    EXPECT_EQ(fileName, logs + ExeBase() + QStringLiteral("_2022-01-31.log"));
    const QByteArray stamp = "31.01.2022 10:00:00:005 - ";
    const QByteArray expected = stamp + "first\r\n" + "\r\n" + stamp + "[TClass.Method]: text\r\n"
        + stamp + "alone\r\n" + stamp + "[M]: \r\n" + stamp + GetAppExeName().toUtf8()
        + " finalizing...\r\n" + stamp + QByteArray(49, '*') + "\r\n";
    EXPECT_EQ(ReadAll(fileName), expected);
}

TEST(Log, AppendsToTheDaysExistingFile)
{
    QTemporaryDir dir;
    const QString logs = dir.path() + QStringLiteral("/");
    ManualClock clock(QDateTime(QDate(2022, 1, 31), QTime(10, 0)));
    const QString name =
        BuildLogFileName(logs, ExeBase(), {}, QDate(2022, 1, 31), QStringLiteral(".sql"));
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier\r\n");
    }
    {
        TLog log(QStringLiteral(".sql"), QString(), logs);
        log.Write(QStringLiteral("later"));
    }
    EXPECT_TRUE(ReadAll(name).startsWith("earlier\r\n31.01.2022 10:00:00:000 - later\r\n"));
}

TEST(Log, FirstWritePastMidnightStartsANewFile)
{
    QTemporaryDir dir;
    const QString logs = dir.path() + QStringLiteral("/");
    ManualClock clock(QDateTime(QDate(2022, 1, 31), QTime(23, 59, 59, 900)));
    TLog log(QStringLiteral(".log"), QStringLiteral("FTP"), logs);
    log.Write(QStringLiteral("before midnight"));
    const QString yesterday = log.LogFileName();
    clock.Set(QDateTime(QDate(2022, 2, 1), QTime(0, 0, 0, 100)));
    log.Write(QStringLiteral("after midnight"));
    const QString today = log.LogFileName();

    EXPECT_EQ(yesterday, logs + ExeBase() + QStringLiteral("_FTP_2022-01-31.log"));
    EXPECT_EQ(today, logs + ExeBase() + QStringLiteral("_FTP_2022-02-01.log"));
    EXPECT_EQ(ReadAll(yesterday), QByteArray("31.01.2022 23:59:59:900 - before midnight\r\n"));
    EXPECT_EQ(ReadAll(today), QByteArray("01.02.2022 00:00:00:100 - after midnight\r\n"));
}

TEST(Log, ClosedStreamReopensAtNextWrite)
{
    QTemporaryDir dir;
    ManualClock clock(QDateTime(QDate(2022, 1, 31), QTime(8, 0)));
    TLog log(QStringLiteral(".log"), QString(), dir.path());
    log.Write(QStringLiteral("one"));
    log.CloseLogFile();
    log.Write(QStringLiteral("two"));
    EXPECT_EQ(ReadAll(log.LogFileName()),
        QByteArray("31.01.2022 08:00:00:000 - one\r\n31.01.2022 08:00:00:000 - two\r\n"));
}

TEST(Log, UnwritableFolderLeavesLogClosedAndRetries)
{
    QTemporaryDir dir;
    // A plain file where the Logs folder should be: the folder cannot be made.
    const QString blocker = dir.path() + QStringLiteral("/Logs");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ManualClock clock(QDateTime(QDate(2022, 1, 31), QTime(8, 0)));
    TLog log(QStringLiteral(".log"), QString(), blocker + QStringLiteral("/"));
    log.Write(QStringLiteral("lost, but no exception"));
    EXPECT_TRUE(log.LogFileName().isEmpty());
    ASSERT_TRUE(QFile::remove(blocker));
    log.Write(QStringLiteral("kept"));
    EXPECT_EQ(ReadAll(log.LogFileName()), QByteArray("31.01.2022 08:00:00:000 - kept\r\n"));
}

TEST(LogCleanup, OpeningALogDeletesItsKindOlderThanFourteenDays)
{
    QTemporaryDir dir;
    const QString logs = dir.path() + QStringLiteral("/");
    QDir().mkpath(logs + QStringLiteral("sub"));
    const QStringList files = {QStringLiteral("old_a.log"), QStringLiteral("sub/old_b.log"),
        QStringLiteral("old_c.sql"), QStringLiteral("keep.txt")};
    for (const QString& f : files) {
        QFile file(logs + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QDate today = QDate::currentDate();
    {
        // Fourteen days on, today's files are not old enough yet.
        ManualClock clock(QDateTime(today.addDays(14), QTime(12, 0)));
        TLog log(QStringLiteral(".log"), QString(), logs);
    }
    for (const QString& f : files)
        EXPECT_TRUE(QFileInfo::exists(logs + f)) << f.toStdString();
    {
        ManualClock clock(QDateTime(today.addDays(15), QTime(0, 0, 1)));
        TLog log(QStringLiteral(".log"), QString(), logs);
    }
    EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral("old_a.log")));
    EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral("sub/old_b.log")));
    EXPECT_TRUE(
        QFileInfo::exists(logs + QStringLiteral("old_c.sql")));  // only the SQL log cleans these
    EXPECT_TRUE(QFileInfo::exists(logs + QStringLiteral("keep.txt")));
    {
        ManualClock clock(QDateTime(today.addDays(15), QTime(0, 0, 1)));
        TLog log(QStringLiteral(".sql"), QString(), logs);
    }
    EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral("old_c.sql")));
}

TEST(LogCleanup, CreationTimeBoundaryIsInclusiveToTheSecond)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/x.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QDateTime created = FileCreationTime(path);
    ASSERT_TRUE(created.isValid());
    EXPECT_LE(qAbs(created.secsTo(QDateTime::currentDateTime())), 5);
    const QDateTime second = QDateTime::fromSecsSinceEpoch(created.toSecsSinceEpoch());
    EXPECT_EQ(DeleteOldFiles(QStringLiteral("*.log"), dir.path(), false, second.addSecs(-1)), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(DeleteOldFiles(QStringLiteral("*.log"), dir.path(), false, second), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(LogCleanup, SymbolicLinksAndFoldersAreLeftAlone)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = outside.path() + QStringLiteral("/precious.log");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(target, dir.path() + QStringLiteral("/link.log")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/folder.log")));
    EXPECT_EQ(DeleteOldFiles(QStringLiteral("*.log"), dir.path(), true,
                  QDateTime::currentDateTime().addDays(1)),
        0);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/folder.log")).isDir());
}

TEST(MainLog, HeaderComesFirstInItsOrder)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    WriteLog(QStringLiteral("after the header"), QStringLiteral("Test"));
    WriteLog(QString(), QStringLiteral("Test"));  // nothing
    const QString name = GetMainLog()->LogFileName();
    EXPECT_EQ(name,
        dir.path() + QStringLiteral("/Logs/") + ExeBase() + QLatin1Char('_')
            + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    services.EndLogs();

    const QStringList lines = QString::fromUtf8(ReadAll(name)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 17);
    const auto text = [&](int i) { return QString(lines[i]).remove(kStamped); };
    const QString exe = GetAppExePath();
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(text(1), QString(49, QLatin1Char('*')));
    EXPECT_EQ(text(2), QStringLiteral("STARTING [%1] ").arg(exe));
    EXPECT_TRUE(text(3).startsWith(QStringLiteral("OS: "))) << text(3).toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^CPU frequency: \\d+ Mhz$")).match(text(4)).hasMatch());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^System memory: [1-9]\\d* Mb, Available: \\d+ Mb$"))
            .match(text(5))
            .hasMatch())
        << text(5).toStdString();
    EXPECT_TRUE(text(6).contains(QStringLiteral(" It is been up for "))) << text(6).toStdString();
    EXPECT_EQ(text(7), QStringLiteral("User: ") + GetWindowsUserName());
    EXPECT_EQ(text(8),
        QStringLiteral("Is administrator: ") + QLatin1String(geteuid() == 0 ? "Yes" : "No"));
    EXPECT_EQ(text(9), QStringLiteral("Module ver.: [%1]").arg(GetModuleVersionStr({}, true)));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Module info: \\[[0-9a-f]{32}\\]$"))
                    .match(text(10))
                    .hasMatch());
    EXPECT_EQ(text(11), GetAppExeName() + QStringLiteral(" initializing..."));
    EXPECT_EQ(lines[12], QString());
    EXPECT_EQ(text(13), QStringLiteral("[Test]: after the header"));
    EXPECT_EQ(text(14), GetAppExeName() + QStringLiteral(" finalizing..."));
    EXPECT_EQ(text(15), QString(49, QLatin1Char('*')));
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15})
        EXPECT_TRUE(kStamped.match(lines[i]).hasMatch()) << i;
}

TEST(MainLog, SqlAndFtpLogsHaveTheirOwnFiles)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    WriteSqlLog(QStringLiteral("SELECT 1"), QStringLiteral("TTbConnection.Exec"));
    WriteSqlLog(QString());  // nothing
    GetFtpLog()->Write(QStringLiteral("upload"));
    CloseLogStreams();  // the next write opens the file again
    WriteSqlLog(QStringLiteral("SELECT 2"));
    const QString sql = GetSqlLog()->LogFileName();
    const QString ftp = GetFtpLog()->LogFileName();
    services.EndLogs();
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(
        QFileInfo(sql).fileName(), ExeBase() + QLatin1Char('_') + date + QStringLiteral(".sql"));
    EXPECT_EQ(QFileInfo(ftp).fileName(),
        ExeBase() + QStringLiteral("_FTP_") + date + QStringLiteral(".log"));

    const QStringList sqlLines = QString::fromUtf8(ReadAll(sql)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(sqlLines.size(), 5);
    EXPECT_EQ(
        QString(sqlLines[0]).remove(kStamped), QStringLiteral("[TTbConnection.Exec]: SELECT 1"));
    EXPECT_EQ(QString(sqlLines[1]).remove(kStamped), QStringLiteral("SELECT 2"));

    const QStringList ftpLines = QString::fromUtf8(ReadAll(ftp)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(ftpLines.size(), 8);
    EXPECT_EQ(ftpLines[0], QString());
    EXPECT_EQ(QString(ftpLines[1]).remove(kStamped), QString(49, QLatin1Char('*')));
    EXPECT_EQ(QString(ftpLines[2]).remove(kStamped),
        GetAppExeName() + QStringLiteral(" initializing..."));
    EXPECT_EQ(ftpLines[3], QString());
    EXPECT_EQ(QString(ftpLines[4]).remove(kStamped), QStringLiteral("upload"));
    EXPECT_EQ(
        QString(ftpLines[5]).remove(kStamped), GetAppExeName() + QStringLiteral(" finalizing..."));
}

TEST(MainLog, SecretsHeldByAScopeNeverReachTheFile)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    {
        const TLogSecretScope scope(
            {QStringLiteral("9f86d081884c"), QStringLiteral("ab1"), QStringLiteral("Salt0Salt")});
        WriteSqlLog(QStringLiteral("UPDATE c SET password = '9f86d081884c', salt = 'Salt0Salt' "
                                   "WHERE id = 'ab1'"));
    }
    // Once the scope ends, the text is no longer masked.
    WriteSqlLog(QStringLiteral("salt = 'Salt0Salt'"));
    const QString sql = GetSqlLog()->LogFileName();
    services.EndLogs();
    const QStringList lines = QString::fromUtf8(ReadAll(sql)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    // Values shorter than four characters are left alone (they would mask ordinary text).
    EXPECT_EQ(QString(lines[0]).remove(kStamped),
        QStringLiteral("UPDATE c SET password = '*****', salt = '*****' WHERE id = 'ab1'"));
    EXPECT_EQ(QString(lines[1]).remove(kStamped), QStringLiteral("salt = 'Salt0Salt'"));
}

TEST(MainLog, LogStrAndLogExceptionGoThroughTheService)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    EXPECT_TRUE(LogStr(QStringLiteral("hello"), QStringLiteral("TUnit.Run")));
    try {
        throw ETracedError(QStringLiteral("broken"));
    } catch (const std::exception& error) {
        LogException(error, QStringLiteral("TUnit.Fail"));
    }
    try {
        throw 42;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TUnit.Odd"));
    }
    const QString name = GetMainLog()->LogFileName();
    services.EndLogs();
    const QString text = QString::fromUtf8(ReadAll(name));
    EXPECT_TRUE(text.contains(QStringLiteral(" - [TUnit.Run]: hello\r\n")));
    EXPECT_TRUE(text.contains(
        QStringLiteral(" - [TUnit.Fail]: Exception ETracedError message: broken\r\n")));
    // The call stack: header entry, then frames without time stamps, naming
    // the function that raised.
    const qsizetype at = text.indexOf(QStringLiteral(" - [TUnit.Fail]: Call stack:\r\n#0 "));
    ASSERT_GE(at, 0) << text.toStdString();
    const QString frames = text.mid(at).section(QStringLiteral("\r\n\r\n"), 0, 0);
    EXPECT_TRUE(frames.contains(
        QStringLiteral("MainLog_LogStrAndLogExceptionGoThroughTheService_Test::TestBody")))
        << frames.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral(" - [TUnit.Odd]: Exception (unknown) message: non-standard exception\r\n")));
}

TEST(MainLog, EightThreadsNeverInterleaveLines)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    constexpr int kThreads = 8;
    constexpr int kLines = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 20 == 7) {
                    try {
                        throw ETracedError(QStringLiteral("t%1 e%2").arg(t).arg(i));
                    } catch (const std::exception& error) {
                        LogException(error, QStringLiteral("Worker%1").arg(t));
                    }
                } else {
                    LogStr(QStringLiteral("t%1 line %2 %3")
                               .arg(t)
                               .arg(i)
                               .arg(QString(40, QLatin1Char('x'))),
                        QStringLiteral("Worker%1").arg(t));
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const QString name = GetMainLog()->LogFileName();
    services.EndLogs();

    const QStringList lines = QString::fromUtf8(ReadAll(name)).split(QStringLiteral("\r\n"));
    const QRegularExpression plain(QStringLiteral("^\\[Worker(\\d)\\]: t(\\d) line (\\d+) x{40}$"));
    const QRegularExpression error(
        QStringLiteral("^\\[Worker(\\d)\\]: Exception ETracedError message: t(\\d) e(\\d+)$"));
    const QRegularExpression stackHead(QStringLiteral("^\\[Worker(\\d)\\]: Call stack:$"));
    const QRegularExpression frame(
        QStringLiteral("^#\\d+ \\S+\\+0x[0-9a-f]+ .* \\[0x[0-9a-f]+\\]$"));
    int next[kThreads] = {};
    int stacks = 0;
    bool inStack = false;
    for (const QString& line : lines) {
        if (line.isEmpty() || !kStamped.match(line).hasMatch()) {
            if (line.isEmpty())
                continue;
            ASSERT_TRUE(inStack && frame.match(line).hasMatch()) << line.toStdString();
            continue;
        }
        inStack = false;
        const QString body = QString(line).remove(kStamped);
        if (const auto m = plain.match(body); m.hasMatch()) {
            const int t = m.captured(1).toInt();
            ASSERT_EQ(m.captured(2).toInt(), t);
            ASSERT_EQ(m.captured(3).toInt(), next[t]) << "lines of one thread keep their order";
            ++next[t];
        } else if (const auto m = error.match(body); m.hasMatch()) {
            const int t = m.captured(1).toInt();
            ASSERT_EQ(m.captured(3).toInt(), next[t]);
            ++next[t];
        } else if (stackHead.match(body).hasMatch()) {
            inStack = true;
            ++stacks;
        }
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kLines) << t;
    EXPECT_EQ(stacks, kThreads * 3);
}

TEST(LogFacade, WithoutTheServiceEveryCallIsANoOp)
{
    const TProcessLogs logs;  // none written yet
    SetCommonUtilsMethods(nullptr);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    EXPECT_FALSE(LogStr(QStringLiteral("nowhere")));
    try {
        throw ETracedError(QStringLiteral("nobody listens"));
    } catch (const std::exception& error) {
        LogException(error, QStringLiteral("T.M"));
    }
    LogException(std::exception_ptr(), QStringLiteral("T.M"));
    LogDebug(QStringLiteral("only with the switch"));
    EXPECT_FALSE(OpenMainLogFile());  // no log exists, so nothing to show
    EXPECT_FALSE(OpenSqlLogFile());
    EXPECT_FALSE(QFileInfo::exists(
        dir.path() + QStringLiteral("/") + GetInternalProjectName() + QStringLiteral("/Logs")));
    qunsetenv("XDG_DATA_HOME");
}

TEST(LogFacade, DiagnosticSwitchWord)
{
    const QString word = QStringLiteral("bluekestrel");
    const struct {
        QStringList args;
        bool on;
    } cases[] = {
        {{QStringLiteral("/usr/bin/tillbay")}, false},
        {{QStringLiteral("/usr/bin/tillbay"), QStringLiteral("-BlueKestrel")}, true},
        {{QStringLiteral("/usr/bin/tillbay"), QStringLiteral("/xbluekestrelx")}, true},
        {{QStringLiteral("/opt/bluekestrel/tillbay")}, true},
        {{QStringLiteral("/usr/bin/tillbay"), QStringLiteral("bluekestre")}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDiagnosticSwitch(c.args, word), c.on)
            << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(DiagnosticLogEnabled());  // the test program was not started with it
}

}  // namespace tb
