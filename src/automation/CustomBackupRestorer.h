#pragma once
// The backup engine: writes a database, or chosen tables of it, as a SQL
// script, and executes such scripts again. Created by each caller over a
// MySQL connection (not owned) and freed by that caller.
//
// Script format: UTF-8 with byte-order mark, CRLF line ends; header, the
// connection set-up, then per table (ascending name order) its drop
// statement, CREATE statement and multi-row INSERT statements, views last.
//
// The engine and its connection belong to one thread. Threads of its own:
// a backup reads its tables on several connections at once (BackupReaders);
// a restore reads and splits the script one block ahead on a worker, and a
// restore into the scratch database runs the script's independent tables
// on several connections at once (RestoreLanes).

#include "automation/BackupConnection.h"
#include "automation/BackupProgress.h"
#include "automation/BackupReaders.h"
#include "automation/BackupSettings.h"
#include "automation/RestoreConfirmation.h"
#include "automation/TableEngineHandler.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QIODevice>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <optional>

namespace tb {

struct TScriptSections;
class TProgressTicker;
class TRestoreLanes;
class TRestoreScratch;
class TRestoreSplitter;

// Cache of the related-table sets by type.
class TRelatedTablesListCollection {
public:
    QStringList& GetItem(TRelatedTableType type) { return lists_[type]; }
    bool ListExists(TRelatedTableType type) const { return lists_.count(type) != 0; }

private:
    std::map<TRelatedTableType, QStringList> lists_;
};

class TCustomBackupRestorer {
public:
    explicit TCustomBackupRestorer(TBackupConnection* connection);
    virtual ~TCustomBackupRestorer();
    TCustomBackupRestorer(const TCustomBackupRestorer&) = delete;
    TCustomBackupRestorer& operator=(const TCustomBackupRestorer&) = delete;

    // --- state
    TBackupRestoreResult BackupRestoreResult() const { return result_; }
    TBackupRestoreOperation BackupRestoreOperation() const { return operation_; }
    // A complete run without errors: a restore with failed statements is not successful.
    bool IsSuccessful() const { return result_ == broSuccessful && statementErrors_ == 0; }
    bool IsCancelled() const { return result_ == broCancelled; }
    bool IsWasError() const { return result_ == broWasError; }
    bool IsBackupPerformed() const { return operation_ == wzrdBackupPerformed; }
    bool IsRestorePerformed() const { return operation_ == wzrdRestorePerformed; }
    // Statements of the last restore that failed.
    int StatementErrorCount() const { return statementErrors_; }
    // The last restore ran a script without end marker (see TRestoreSettings).
    bool IsPossiblyIncomplete() const { return possiblyIncomplete_; }
    // One line for the user: "Restore completed with 3 errors", ...
    QString ResultText() const;

    TBackupSettings& BackupSettings() { return backupSettings_; }
    TRestoreSettings& RestoreSettings() { return restoreSettings_; }
    const QStringList& ExecuteLog() const { return executeLog_; }
    bool IsExecuteLogEmpty() const { return executeLog_.isEmpty(); }
    const QStringList& ErrorList() const { return errorList_; }
    bool IsErrorLogEmpty() const { return errorList_.isEmpty(); }
    const QStringList& BackupTableList() const { return backupTableList_; }
    void SetBackupTableList(const QStringList* tables);
    bool IgnoreSQLMonitor() const { return ignoreSqlMonitor_; }
    void SetIgnoreSQLMonitor(bool ignore) { ignoreSqlMonitor_ = ignore; }
    TBackupConnection* Connection() const { return connection_; }
    QString LastOperationFileName() const { return lastOperationFileName_; }
    // What a run names when it had no file of its own (a mask without match).
    void SetLastOperationFileName(const QString& fileName) { lastOperationFileName_ = fileName; }
    TBackupProgress* ProgressForm() const { return progress_; }
    void SetProgressForm(TBackupProgress* progress) { progress_ = progress; }
    bool DisableProgressCancelBtn() const { return disableCancel_; }
    void SetDisableProgressCancelBtn(bool disable) { disableCancel_ = disable; }
    // Who answers when a restore would go on at its own risk; without one
    // (a scheduled run) it never does. Not owned.
    void SetRestoreConfirmation(TRestoreConfirmation* confirmation)
    {
        confirmation_ = confirmation;
    }
    virtual QString GetBackupFtpIgnoreDir() const { return QStringLiteral("/tmp"); }
    // The local server's engine memory (a connection to the local server);
    // used when the engine's connection is the local server.
    void SetEngineMemoryConnection(TBackupConnection* memory) { engineMemory_ = memory; }
    // Tables of at least twice this many rows are read in key ranges on
    // several connections at once (on a MyISAM shop of 1M products every
    // large table cut made the backup slower, the writer waiting for the
    // ranges); 0 reads every table whole. The default,
    // TBackupReaders::AutomaticSplit, reads in two ranges only a table that
    // alone is more than a reader's share of the work and holds at least
    // SetAutomaticCutRows rows (TBackupReaders::DefaultCutRows).
    void SetSplitRows(qint64 rows) { splitRows_ = rows; }
    void SetAutomaticCutRows(qint64 rows) { cutRows_ = rows; }

    // --- backup
    bool CreateBackup(QIODevice* stream);
    // Writes "<file>.partial" and renames it to the name only when the
    // backup succeeded; an earlier file of that name stays until then. A
    // cancelled backup removes its partial file.
    bool CreateBackup(const QString& fileName);
    bool CreateBackup(QStringList* lines);
    QString GetDatabaseScriptToFile(const QStringList* tables);
    QString GetDatabaseScriptToFile(TRelatedTableType type);
    QString GetProductRelatedScript() { return GetDatabaseScriptToFile(rttProduct); }
    QString GetCustomerRelatedScript() { return GetDatabaseScriptToFile(rttCustomer); }
    QString GetOrderRelatedScript() { return GetDatabaseScriptToFile(rttOrder); }

    std::optional<QStringList> GetRelatedTablesList(TRelatedTableType type);
    bool HasRalatesTables(TRelatedTableType type) const;
    static void ExcludeServiceTables(QStringList& tables);
    void AddErrorMsg(const QString& message);
    virtual QString GetConnectionSetupSQL() const;
    virtual QString GetRelatedTablesText(TRelatedTableType) const { return {}; }
    virtual void AddStoreInfo(QStringList&) { }

    // --- restore
    // With ClearDatabase the script runs into a scratch database beside the
    // target, which gets the restored tables only when every statement ran
    // (the first failure ends the restore, the target as it was). Where the
    // account may not create a database, the whole script is checked first
    // and the restore goes on only when confirmed.
    void RestoreBegin();
    void RestoreEnd();
    // False when the run did not complete or a statement failed.
    bool RestoreScript(QIODevice* stream);
    virtual bool RestoreScript(const QString& fileName);
    bool RestoreScript(const QStringList& script);
    void DeleteAllDatabaseTables();
    // The built-in sample shop: the resource ":/DEFAULTDBSCRIPT", a
    // zlib-compressed script. True when every statement succeeded.
    bool RestoreScriptWithSampleData();
    bool RestoreCompressedScript(const QByteArray& zlibData);

protected:
    virtual bool FixKeyTooLong(QString&) { return false; }
    virtual void DoRestoreBegin();
    virtual bool DoRestoreScript(QIODevice* stream);
    virtual void DoRestoreEnd();

private:
    struct TTableEntry {
        QString name;
        bool view = false;
        bool transactional = false;
        qint64 bytes = 0;  // size of its rows as the server estimates it
        qint64 rows = 0;  // likewise
        int columns = 0;
        bool utf8Text = false;  // every text column of it holds UTF-8 (or bytes)
    };

    // backup
    void writeBackup(class TScriptOutput& out, bool& cancelled);
    QList<TTableEntry> selectTables();
    void writeTable(TScriptOutput& out, const TTableEntry& table, int index, int count,
        QByteArray& views, bool& cancelled, TBackupReaders* readers, qsizetype readIndex);
    bool readRows(
        TScriptOutput& out, TBackupReaders& readers, qsizetype index, const QString& progressText);
    bool writeRows(TScriptOutput& out, const TTableEntry& table, const QString& progressText);
    qint64 countRows(TScriptOutput& out, const QByteArray& quoted);
    void writeNotCompletedMarker(TScriptOutput& out);
    void setCancelled();

    // restore
    void runConnectionSetup();
    bool ensureConnected();
    bool reopenConnection();
    // False when the statement failed (after its repairs); throws when the
    // connection is lost for good.
    // maybeApplied: a lost connection may have stored part of it already.
    bool executeStatement(QString statement, bool maybeApplied = false);
    void logStatementError(const TSqlError& error, const QString& statement);
    bool executeBatch(const QStringList& statements, const QList<qsizetype>& lines, qint64 position,
        qint64 size, int unit);
    bool runStatement(const QString& statement, qsizetype line, bool maybeApplied = false);
    // After a statement failed: false when the restore stops there.
    bool statementFailed(const QString& statement, qsizetype line);
    qsizetype insertRunEnd(const QStringList& statements, qsizetype from) const;
    bool runInsertRun(
        const QStringList& statements, const QList<qsizetype>& lines, qsizetype from, qsizetype to);
    // A file of our own format restored into the scratch database: its
    // tables at once on several connections (SectionRestore.cpp).
    bool restoreInSections(QIODevice* stream, bool* handled);
    // The lanes, once the prelude (session statements only) is known good;
    // none when nothing ran yet (*handled stays false) or the prelude failed.
    std::unique_ptr<TRestoreLanes> startLanes(
        const QString& path, qint64 start, const TScriptSections& sections, bool* handled);
    // Moves the progress by the lanes' work; false on cancel (lanes stopped).
    bool followLanes(TRestoreLanes& lanes, TProgressTicker& ticker, qint64 preludeEnd, qint64 size);
    bool runSections(
        TRestoreLanes& lanes, QFile& file, qint64 size, const TScriptSections& sections);
    bool runText(QByteArrayView bytes, qint64 firstLine);
    void stopAt(qsizetype line, const QString& statement, const QString& why);
    void finishRestore();
    void maintainKeys(const QString& statement);
    void enableKeys();
    bool confirm(const QString& question);
    QString targetText() const;
    void rememberSessionStatement(const QString& statement);

    TBackupConnection* connection_;
    TBackupConnection* engineMemory_ = nullptr;
    TBackupRestoreResult result_ = broNone;
    TBackupRestoreOperation operation_ = wzrdNone;
    TBackupSettings backupSettings_;
    TRestoreSettings restoreSettings_;
    QStringList executeLog_;
    qsizetype executeLogChars_ = 0;
    QStringList backupTableList_;
    bool backupTableListSet_ = false;
    QStringList errorList_;
    TRelatedTablesListCollection relatedTables_;
    bool ignoreSqlMonitor_ = false;
    QString lastOperationFileName_;
    QString spillFolder_;  // of the backup being written
    qint64 splitRows_ = TBackupReaders::DefaultSplitRows;
    qint64 cutRows_ = TBackupReaders::DefaultCutRows;
    std::unique_ptr<TTableEngineHandler> engineHandler_;
    TBackupProgress* progress_ = nullptr;
    bool disableCancel_ = false;
    TRestoreConfirmation* confirmation_ = nullptr;

    // restore working state, from the outermost RestoreBegin to its RestoreEnd
    int restoreLevel_ = 0;
    int statementErrors_ = 0;
    bool setupDone_ = false;
    bool noSaveExecuteLog_ = false;
    bool clearPending_ = false;
    enum class TClearMode { None, Scratch, Unprotected };
    TClearMode clearMode_ = TClearMode::None;
    QString unprotectedReason_;  // why no scratch database could be made
    QString restoreTarget_;
    std::unique_ptr<TRestoreScratch> scratch_;
    qint64 statementsRun_ = 0;
    qint64 statementNumber_ = 0;
    bool lastScriptMarked_ = true;
    bool possiblyIncomplete_ = false;
    QString lastError_;  // the server's error of the last failed statement
    QSet<QString> createdTables_;  // by this restore
    QString keysTable_;  // a table whose rows load with its keys disabled
    QStringList sessionStatements_;  // replayed after a reconnect
    std::unique_ptr<TRestoreSplitter> splitter_;  // carries an unfinished statement across files
};

}  // namespace tb
