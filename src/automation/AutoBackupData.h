#pragma once
// The operation log of the automated backups and script executions: one
// database per store profile on the program's local server,
// "auto_backup_db_<name>", with the one table `operation_info`. Every run of
// the automated add-on writes a record; the "Automated Backup" window reads
// and deletes them. Main thread.

#include "automation/BackupConfigurations.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

// APrefix and the profile's database name with every character outside
// [A-Za-z0-9_] made "_" (so "-" too), the whole cut to 64: the name of a
// database of the local server that keeps a history of the shop's.
QString LocalHistoryDatabaseName(const QString& APrefix, const QString& AProfileDatabase);
// The shop's database name a history is named after: that of the main
// connection's profile (the current one without a main connection), its
// "BridgeDatabaseName" for a bridge profile, else its "DatabaseName".
QString HistoryProfileDatabase();

// A session of the local server on the history database AName (AOptions
// without a database otherwise); the database is made when the server has
// none of that name, and AMade then says so. Any other failure throws.
std::unique_ptr<TMySqlConnection> ConnectHistoryDatabase(
    TMySqlConnectOptions AOptions, const QString& AName, bool& AMade);

// "auto_backup_db_" and the profile's database name (LocalHistoryDatabaseName).
QString AutoBackupDatabaseName(const QString& AProfileDatabase);
// The log database's name for HistoryProfileDatabase.
QString CurrentAutoBackupDatabaseName();

struct TOperationRecord {
    qint64 Id = -1;
    TOperationType Type = otBackup;
    QString ConfigName;
    QString FileName;
    QDate Date;
    int Result = 0;  // 0 success, 1 failure
    QString ResultText;
};

// "Successfully" for 0, "Error" for 1.
QString OperationResultText(int AResult);

class TdmAutoBackupData {
public:
    // The session on the local server (no database set); the database name
    // of the current profile's log.
    using TOptionsSource = std::function<TMySqlConnectOptions()>;
    using TNameSource = std::function<QString()>;
    // Empty sources: the program's local server and the current profile.
    explicit TdmAutoBackupData(TOptionsSource AOptions = {}, TNameSource AName = {});
    ~TdmAutoBackupData();
    TdmAutoBackupData(const TdmAutoBackupData&) = delete;
    TdmAutoBackupData& operator=(const TdmAutoBackupData&) = delete;

    // The log database now open (empty before the first use).
    QString DatabaseName() const { return FDatabaseName; }
    // Closes, and opens the log of the current profile. Failures are logged.
    void Reinit();
    // Writes one record (today's date). Failures are logged, never raised.
    void PostOperationData(const QString& AConfigName, const QString& AFileName, bool ASuccess,
        TOperationType AOperation, const QString& AResultText);
    // Deletes the records with one statement. Throws on failure.
    void DeleteOperation(const QList<qint64>& AIds);
    // The records of one kind in record order; a missing table is made anew
    // (empty). Throws when the log cannot be opened.
    QList<TOperationRecord> Records(TOperationType AOperation);

private:
    // Opens the database, creating it (and its table) when it is missing.
    TMySqlConnection& Open();
    // Creates `operation_info` when it is missing; an existing one is kept.
    void EnsureTable();

    TOptionsSource FOptions;
    TNameSource FName;
    QString FDatabaseName;
    std::unique_ptr<TMySqlConnection> FConnection;
};

// The program's one log, made on first use and kept until the end.
TdmAutoBackupData& AutoBackupData();
// Tests: a log over other sources (null: back to the program's own).
void SetAutoBackupData(std::unique_ptr<TdmAutoBackupData> AData);

}  // namespace tb
