/*
 * Appends time-stamped entries to daily files through log objects made on first request. A request
 * goes through Instance, which finds the current owner under the instances' lock and creates the
 * log if its slot is empty. The entry then reaches WriteLines, which holds that log's own lock,
 * opens the file when it is closed or the date has changed, and syncs after each entry. Closing a
 * stream is therefore temporary. An ending owner takes its logs out of the slots under the
 * instances' lock and lets go of them after releasing it.
 */
#include "foundation/Log.h"

#include "foundation/DataFolder.h"
#include "foundation/DebugTrace.h"
#include "foundation/DeleteOldFiles.h"
#include "foundation/DesktopOpen.h"
#include "foundation/FoundationShutdown.h"
#include "foundation/LogSecrets.h"
#include "foundation/OwnerList.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TbEnvironment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#ifndef TB_DIAGNOSTIC_SWITCH
// A build may define another word, but it must be a string literal because it is placed inside
// QStringLiteral.
#define TB_DIAGNOSTIC_SWITCH "bluekestrel"
#endif

namespace tb {

namespace {

constexpr int kKeepDays = 14;

// The clock and the instances are never destroyed: a log may still be
// written while static objects are torn down at exit.
std::mutex& ClockLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

TLogClock& ClockSlot()
{
    static auto* clock = new TLogClock;
    return *clock;
}

// A single write may take only part of the bytes: if 60 of 100 are written, data moves on by 60
// and the loop goes round for the other 40. A signal that interrupts the call is no failure and
// leads to a retry. On false, errno still holds the cause for the caller's trace, and part of the
// entry may already be in the file.
bool WriteAll(int AFd, const QByteArray& ABytes)
{
    const char* data = ABytes.constData();
    qsizetype left = ABytes.size();
    while (left > 0) {
        const ssize_t written = ::write(AFd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

QString ExeBaseName()
{
    return QFileInfo(GetAppExeName()).completeBaseName();
}

}  // namespace

void SetLogClock(TLogClock AClock)
{
    std::lock_guard guard(ClockLock());
    ClockSlot() = std::move(AClock);
}

QDateTime LogNow()
{
    // The clock is copied and called after the lock is released. The mutex is not recursive, so a
    // clock that itself called LogNow or SetLogClock under the lock would block on it.
    TLogClock clock;
    {
        std::lock_guard guard(ClockLock());
        clock = ClockSlot();
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QByteArray FormatLogLine(const QDateTime& AWhen, const QString& AText)
{
    if (AText.isEmpty())
        return QByteArrayLiteral("\r\n");
    // A text "x" logged at 9:07 and 2.045 seconds on 5 March 2024 becomes "05.03.2024 09:07:02:045
    // - x".
    const QString line =
        AWhen.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz")) + QStringLiteral(" - ") + AText;
    return line.toLocal8Bit() + QByteArrayLiteral("\r\n");
}

QString BuildLogFileName(const QString& ALogsDir, const QString& AExeBaseName,
    const QString& ASuffix, const QDate& ADate, const QString& AExtension)
{
    // No separator is added here, so ALogsDir must already end in one. With "/d/Logs/", "app",
    // "FTP", 5 March 2024 and ".log" the result is "/d/Logs/app_FTP_2024-03-05.log".
    QString name = ALogsDir + AExeBaseName;
    // Trimming serves only the blank test; a suffix that is not blank is added with its spaces.
    if (!ASuffix.trimmed().isEmpty())
        name += QLatin1Char('_') + ASuffix;
    return name + QLatin1Char('_') + ADate.toString(QStringLiteral("yyyy-MM-dd")) + AExtension;
}

QString LogAsteriskLine()
{
    return QString(49, QLatin1Char('*'));
}

// ---------------------------------------------------------------- TLog

TLog::TLog(const QString& ALogFileExt, const QString& ALogFileSuf, const QString& ALogsDir)
    : FLogFileExt(ALogFileExt), FLogFileSuf(ALogFileSuf), FLogsDir(ALogsDir)
{
    if (!FLogsDir.isEmpty() && !FLogsDir.endsWith(QLatin1Char('/')))
        FLogsDir += QLatin1Char('/');
    // OpenLogFile relies on its caller to hold this lock, as WriteLines does through BeginUpdate.
    std::lock_guard guard(FCriticalSection);
    OpenLogFile();
}

TLog::~TLog()
{
    // This goes through WriteLines, so a stream closed earlier is opened again for the final
    // lines, and the close has to come after it.
    WriteLines({GetAppExeName() + QStringLiteral(" finalizing..."), LogAsteriskLine()});
    CloseLogFile();
}

// The lock stays held after this returns, so each call needs an EndUpdate on the same thread. The
// mutex is recursive, which lets the holder call Write or WriteLines inside its block while other
// threads wait.
void TLog::BeginUpdate()
{
    FCriticalSection.lock();
    ++FUpdateCount;
}

void TLog::EndUpdate()
{
    --FUpdateCount;
    FCriticalSection.unlock();
}

QString TLog::LogsDir() const
{
    return FLogsDir.isEmpty() ? GetLogsDir() : FLogsDir;
}

QString TLog::LogFileName() const
{
    std::lock_guard guard(FCriticalSection);
    return FLogFileName;
}

void TLog::OpenLogFile()
{
    CloseLogFile();
    const QDate today = LogNow().date();
    // The date is noted before anything can fail. After a failure the stream stays at -1, and that
    // alone makes the next entry try again.
    FLogDate = today;
    try {
        const QString dir = LogsDir();
        // The pattern goes by extension only, so the main and FTP logs, both ".log", clear out
        // each other's old files too. Opening on 15 March puts the limit at midnight on 1 March.
        DeleteOldFiles(QStringLiteral("*") + FLogFileExt, dir, true,
            QDateTime(today.addDays(-kKeepDays), QTime(0, 0)));
        if (!QDir().mkpath(dir)) {
            DebugTrace(QStringLiteral("TLog: cannot create the folder ") + dir);
            return;
        }
        const QString name = BuildLogFileName(dir, ExeBaseName(), FLogFileSuf, today, FLogFileExt);
        const QByteArray path = QFile::encodeName(name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) {
            DebugTrace(QStringLiteral("TLog: cannot open ") + name + QStringLiteral(": ")
                + QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        FLogStream = fd;
        // The name is set only after a successful open and CloseLogFile leaves it in place, so
        // OpenInViewer can still tell which file to show when the stream is closed.
        FLogFileName = name;
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("TLog.OpenLogFile: ") + QString::fromLocal8Bit(error.what()));
    }
}

void TLog::CloseLogFile()
{
    std::lock_guard guard(FCriticalSection);
    if (FLogStream >= 0)
        ::close(FLogStream);
    FLogStream = -1;
}

void TLog::Write(const QString& AString)
{
    WriteLines({AString});
}

void TLog::Write(const QString& AString, const QString& AMethodName)
{
    if (AMethodName.isEmpty())
        Write(AString);
    else
        Write(QLatin1Char('[') + AMethodName + QStringLiteral("]: ") + AString);
}

void TLog::WriteLines(const QStringList& ALines)
{
    BeginUpdate();
    try {
        for (const QString& text : ALines) {
            // The time is taken anew for each entry, so a block that runs past midnight is split
            // between the old day's file and the new one.
            const QDateTime now = LogNow();
            if (FLogStream < 0 || FLogDate != now.date())
                OpenLogFile();  // the first write of a new day starts a new file
            // Without a file the entry is dropped, and the next one tries to open again.
            if (FLogStream < 0)
                continue;
            // O_APPEND puts every entry at the current end of the file, also
            // when another process writes to it meanwhile.
            if (!WriteAll(FLogStream, FormatLogLine(now, MaskLogSecrets(text)))
                || ::fdatasync(FLogStream) != 0)
                DebugTrace(
                    QStringLiteral("TLog.Write: ") + QString::fromLocal8Bit(strerror(errno)));
        }
    } catch (const std::exception& error) {
        // The exception ends here so that EndUpdate is still reached; otherwise the log would stay
        // locked for all other threads.
        DebugTrace(QStringLiteral("TLog.Write: ") + QString::fromLocal8Bit(error.what()));
    }
    EndUpdate();
}

// ---------------------------------------------------------------- instances

namespace {

// The values index TProcessLogs::logs_, so their order must match that array, and KindCount must
// equal its size.
enum LogKind { MainKind, SqlKind, FtpKind, KindCount };

// The lock must be recursive: Instance holds it while it constructs a TProcessLogs, whose
// constructor locks again, and while a new log's header is gathered, which may ask for a log.
struct Instances {
    std::recursive_mutex lock;
    TOwnerList<TProcessLogs> owners;
    std::unique_ptr<TProcessLogs> unowned;  // made when a log is asked for without an owner
};

Instances& TheInstances()
{
    static auto* instances = [] {
        // The logs are finalised while the application object is destroyed,
        // before static objects go.
        EnsureFoundationShutdown();
        return new Instances;
    }();
    return *instances;
}

std::shared_ptr<TLog> CreateLog(LogKind AKind)
{
    switch (AKind) {
    case MainKind: {
        auto log = std::make_shared<TLog>(QStringLiteral(".log"), QString());
        log->WriteLines(MainLogHeaderLines());
        return log;
    }
    case SqlKind:
        return std::make_shared<TLog>(QStringLiteral(".sql"), QString());
    default: {
        auto log = std::make_shared<TLog>(QStringLiteral(".log"), QStringLiteral("FTP"));
        log->WriteLines({QString(), LogAsteriskLine(),
            GetAppExeName() + QStringLiteral(" initializing..."), QString()});
        return log;
    }
    }
}

}  // namespace

// Stands outside the unnamed namespace because the friend declaration in TProcessLogs names
// tb::TProcessLogsAccess; a class of that name inside it would be a different one without access.
class TProcessLogsAccess {
public:
    // Under the instances' lock.
    static std::shared_ptr<TLog>& Slot(TProcessLogs& AOwner, LogKind AKind)
    {
        return AOwner.logs_[AKind];
    }
};

namespace {

std::shared_ptr<TLog> Instance(LogKind AKind)
{
    // One flag per thread is enough, as other threads wait at the instances' lock; only the
    // creating thread can come back in here.
    thread_local bool creating[KindCount] = {};
    Instances& instances = TheInstances();
    std::lock_guard guard(instances.lock);
    TProcessLogs* owner = instances.owners.current();
    if (!owner) {
        // The constructor registers the new object as an owner, so later calls find it through
        // current().
        instances.unowned = std::make_unique<TProcessLogs>();
        owner = instances.unowned.get();
    }
    std::shared_ptr<TLog>& log = TProcessLogsAccess::Slot(*owner, AKind);
    if (log)
        return log;
    if (creating[AKind])
        return nullptr;  // asked for again while being built (the header's sources)
    creating[AKind] = true;
    // Clears the flag also when CreateLog throws; the slot is then still empty and a later call
    // tries again.
    const TScopeExit created([&] { creating[AKind] = false; });
    log = CreateLog(AKind);
    return log;
}

// Unlike Instance, this never creates a log, so closing or viewing does not start a new file with
// its header.
std::shared_ptr<TLog> Existing(LogKind AKind)
{
    Instances& instances = TheInstances();
    std::lock_guard guard(instances.lock);
    TProcessLogs* owner = instances.owners.current();
    return owner ? TProcessLogsAccess::Slot(*owner, AKind) : nullptr;
}

bool OpenInViewer(LogKind AKind)
{
    const auto log = Existing(AKind);
    if (!log || log->LogFileName().isEmpty())
        return false;
    const QString file = log->LogFileName();
    CloseLogStreams();
    return OpenWithDesktop(file);
}

}  // namespace

std::shared_ptr<TLog> GetMainLog()
{
    return Instance(MainKind);
}

std::shared_ptr<TLog> GetSqlLog()
{
    return Instance(SqlKind);
}

std::shared_ptr<TLog> GetFtpLog()
{
    return Instance(FtpKind);
}

void WriteLog(const QString& AString, const QString& AMethodName)
{
    if (AString.isEmpty())
        return;
    // The log is null when gathering the main log's header leads back here; such an entry is
    // dropped.
    if (const auto log = GetMainLog())
        log->Write(AString, AMethodName);
}

void LogDebug(const QString& AString, const QString& AMethodName)
{
    if (DiagnosticLogEnabled())
        WriteLog(AString, AMethodName);
}

void WriteSqlLog(const QString& AString, const QString& AMethodName)
{
    if (AString.isEmpty())
        return;
    try {
        if (const auto log = GetSqlLog())
            log->Write(AString, AMethodName);
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("WriteSqlLog: ") + QString::fromLocal8Bit(error.what()));
    }
}

void CloseLogStreams()
{
    for (const LogKind kind : {MainKind, SqlKind, FtpKind}) {
        // The instances' lock is already released here. CloseLogFile waits for the log's own lock,
        // so a block being written is finished first.
        if (const auto log = Existing(kind))
            log->CloseLogFile();
    }
}

bool OpenMainLogFile()
{
    return OpenInViewer(MainKind);
}

bool OpenSqlLogFile()
{
    return OpenInViewer(SqlKind);
}

TProcessLogs::TProcessLogs()
{
    Instances& instances = TheInstances();
    std::lock_guard guard(instances.lock);
    instances.owners.add(this);
}

// The logs are moved out under the lock and released after it, since their last lines go to disk
// and other threads should not wait for that at the instances' lock. Once the owner is removed,
// new requests no longer reach it.
TProcessLogs::~TProcessLogs()
{
    std::shared_ptr<TLog> taken[KindCount];
    {
        Instances& instances = TheInstances();
        std::lock_guard guard(instances.lock);
        instances.owners.remove(this);
        for (int kind = 0; kind < KindCount; ++kind)
            taken[kind] = std::move(logs_[kind]);
    }
    // In this order each log writes its finalizing lines (or the last thread
    // still writing to it does, when it lets go).
    taken[FtpKind].reset();
    taken[SqlKind].reset();
    taken[MainKind].reset();
}

void EndUnownedLogs()
{
    // Declared outside the inner block so that the object is destroyed after this function's lock
    // is released; its destructor then takes the lock itself to unregister.
    std::unique_ptr<TProcessLogs> unowned;
    {
        Instances& instances = TheInstances();
        std::lock_guard guard(instances.lock);
        unowned = std::move(instances.unowned);
    }
}

QStringList MainLogHeaderLines()
{
    const QString exe = GetAppExePath();
    TMemoryStatus memory;
    GetMemoryStatus(memory);
    // Each element becomes an entry of its own. The leading blank one sets this start apart from
    // an earlier one on the same day, because the file is appended to.
    return {
        QString(),
        LogAsteriskLine(),
        QStringLiteral("STARTING [%1] ").arg(exe),
        QStringLiteral("OS: ") + GetOSDescription(),
        QStringLiteral("CPU frequency: %1 Mhz").arg(GetCpuSpeedMHz()),
        MemoryHeaderLine(memory.ullTotalPhys, memory.ullAvailPhys),
        GetUptimeText(),
        QStringLiteral("User: ") + GetWindowsUserName(),
        QStringLiteral("Is administrator: ")
            + (IsAdministrator() ? QStringLiteral("Yes") : QStringLiteral("No")),
        QStringLiteral("Module ver.: [") + GetModuleVersionStr(exe, true) + QLatin1Char(']'),
        QStringLiteral("Module info: [") + ProgramFileMd5Hex() + QLatin1Char(']'),
        GetAppExeName() + QStringLiteral(" initializing..."),
        QString(),
    };
}

bool ReadDiagnosticSwitch(const QStringList& AArguments, const QString& ASwitchWord)
{
    // Every text contains the empty string, so an empty word would otherwise match any argument.
    if (ASwitchWord.isEmpty())
        return false;
    for (const QString& argument : AArguments) {
        if (argument.toLower().contains(ASwitchWord.toLower()))
            return true;
    }
    return false;
}

bool DiagnosticLogEnabled()
{
    static const bool enabled = [] {
        QFile file(QStringLiteral("/proc/self/cmdline"));
        QStringList arguments;
        if (file.open(QIODevice::ReadOnly)) {
            // The kernel separates the arguments with zero bytes. If the file cannot be opened the
            // list stays empty and the answer is false.
            for (const QByteArray& argument : file.readAll().split('\0'))
                arguments << QString::fromLocal8Bit(argument);
        }
        return ReadDiagnosticSwitch(arguments, QStringLiteral(TB_DIAGNOSTIC_SWITCH));
    }();
    return enabled;
}

}  // namespace tb
