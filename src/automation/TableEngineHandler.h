#pragma once
// Memory of table engines for the local server. The local server runs
// without InnoDB, so tables restored there get another engine than their
// script names; this remembers, per local database and table, the engine of
// the script's CREATE TABLE while restoring and puts it back into CREATE
// statements when a backup is written from the local copy.
//
// The memory lives in the database "engine_storage_db" of the local server,
// reached through its own connection. Every failure is logged and the
// handler then remembers and replaces nothing. One thread.

#include "automation/BackupConnection.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace tb {

class TTableEngineHandler {
public:
    static inline const QString MemoryDatabase = QStringLiteral("engine_storage_db");

    // memory: a connection to the local server, not owned.
    TTableEngineHandler(TBackupConnection* memory, const QString& databaseName);
    ~TTableEngineHandler();
    TTableEngineHandler(const TTableEngineHandler&) = delete;
    TTableEngineHandler& operator=(const TTableEngineHandler&) = delete;

    bool isOpen() const { return databaseId_ >= 0; }

    void BeginSaveEngine();  // forgets this database's engines
    void SaveEngineIfNeed(const QString& statement);
    void SaveEngine(const QString& statement);
    void EndSaveEngine() { }

    void BeginReplaceEngine();
    void ReplaceEngineIfNeed(QString& statement) const;
    void ReplaceEngine(QString& statement) const;
    void EndReplaceEngine() { storedEngines_.reset(); }

    static bool IsCreateStatement(const QString& statement);
    // Table name and engine of a CREATE TABLE; the engine is "MyISAM" when
    // the statement names none. Both empty when no table name is found.
    static void ParseStatement(const QString& statement, QString& table, QString& engine);

private:
    bool InitConnection();
    bool InitStoreTable();
    void LookUpDatabaseId();
    void ClearStoreTable();
    QString literal(const QString& text) const;

    TBackupConnection* memory_;
    QString databaseName_;
    qint64 databaseId_ = -1;
    std::optional<QHash<QString, QString>> storedEngines_;
};

}  // namespace tb
