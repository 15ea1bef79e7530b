#pragma once
// The program's log files in the "Logs" folder of the data folder: the main
// log (<exe>_yyyy-mm-dd.log), the SQL log (<exe>_yyyy-mm-dd.sql) and the FTP
// log (<exe>_FTP_yyyy-mm-dd.log). Each TLog opens a new file every calendar
// day, deletes its kind of log file older than 14 days when it opens one,
// stamps every entry with the local time and writes it to disk before Write
// returns (a crash loses at most the entry being written).
//
// Line format: "dd.mm.yyyy hh:nn:ss:zzz - text" CR LF; an empty text is a
// bare CR LF. A multi-line text is written as it is, one time stamp.
//
// Any thread may write; each TLog serialises its writers, and a block written
// between BeginUpdate and EndUpdate is never interleaved with other lines.

#include "foundation/KqObject.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace tb {

// The clock of the log time stamps and of the daily file change. Tests set
// their own; a null clock restores the system's local time.
using TLogClock = std::function<QDateTime()>;
void SetLogClock(TLogClock AClock);
QDateTime LogNow();

// The bytes of one entry (see the line format above).
QByteArray FormatLogLine(const QDateTime& AWhen, const QString& AText);

// The full path of a log file: ALogsDir + AExeBaseName + ("_" + suffix when
// not blank) + "_" + yyyy-mm-dd + extension.
QString BuildLogFileName(const QString& ALogsDir, const QString& AExeBaseName,
    const QString& ASuffix, const QDate& ADate, const QString& AExtension);

// The asterisk line that opens and closes a log's section.
QString LogAsteriskLine();

class TLog : public TKqObject {
public:
    // The log of kind AExtension (".log" or ".sql") and ASuffix ("FTP" or
    // empty) in GetLogsDir(), or in ALogsDir when given.
    TLog(const QString& ALogFileExt, const QString& ALogFileSuf, const QString& ALogsDir = {});
    // Writes "<program> finalizing..." and the asterisk line.
    ~TLog() override;
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    void BeginUpdate();
    void EndUpdate();

    void Write(const QString& AString);
    // "[" + method + "]: " + text, or the text alone for an empty method.
    void Write(const QString& AString, const QString& AMethodName);
    // Several entries as one block.
    void WriteLines(const QStringList& ALines);

    // Closes the file; the next write opens it again.
    void CloseLogFile();

    QString LogFileName() const;
    QString LogFileExt() const { return FLogFileExt; }
    QString LogFileSuf() const { return FLogFileSuf; }

private:
    void OpenLogFile();
    QString LogsDir() const;

    int FLogStream = -1;  // file descriptor; -1 while closed
    mutable std::recursive_mutex FCriticalSection;
    int FUpdateCount = 0;
    QDate FLogDate;
    QString FLogFileExt;
    QString FLogFileSuf;
    QString FLogFileName;
    QString FLogsDir;  // empty: GetLogsDir() at each open
};

// The three process-wide logs of one owner, each made on first use (the main
// log writes its start-up header, the FTP log a short opening block) and
// finalised when the owner ends, FTP, SQL, main (each writes its closing
// lines once no other thread holds it any more). The process services own
// one; a test that starts afresh makes its own. GetMainLog() and the others
// reach the logs of the latest owner still alive; a process that made none
// (a test program) gets one on first use, ended with the application object.
class TProcessLogs {
public:
    TProcessLogs();
    ~TProcessLogs();
    TProcessLogs(const TProcessLogs&) = delete;
    TProcessLogs& operator=(const TProcessLogs&) = delete;

private:
    friend class TProcessLogsAccess;
    std::shared_ptr<TLog> logs_[3];  // main, SQL, FTP
};

// The logs of the current owner (null only for a call made while that same
// log is being created on the calling thread).
std::shared_ptr<TLog> GetMainLog();
std::shared_ptr<TLog> GetSqlLog();
std::shared_ptr<TLog> GetFtpLog();

// The main log's Write(AString, AMethodName) when AString is not empty.
void WriteLog(const QString& AString, const QString& AMethodName = {});
// WriteLog while the diagnostic log is enabled.
void LogDebug(const QString& AString, const QString& AMethodName = {});
// The SQL log's Write when AString is not empty; never raises.
void WriteSqlLog(const QString& AString, const QString& AMethodName = {});

// Closes the file of each existing log; each reopens at its next write.
void CloseLogStreams();
// Close the streams, then open the main (SQL) log file in the desktop's
// viewer for it. False when there is no such file.
bool OpenMainLogFile();
bool OpenSqlLogFile();
// Ends the logs made for a process without an owner (the foundation's
// shut-down when the application object goes).
void EndUnownedLogs();

// The start-up header of the main log, entry by entry.
QStringList MainLogHeaderLines();

// The diagnostic log is on when an argument (the program path included)
// contains the switch word, in any letter case.
bool ReadDiagnosticSwitch(const QStringList& AArguments, const QString& ASwitchWord);
// The switch read from this process's command line, once.
bool DiagnosticLogEnabled();

}  // namespace tb
