/*
 * Connects the database layer's sample shop interface to the backup engine and the picture
 * unpacking. Restore and backup each build a short-lived engine over the caller's connection, run
 * one operation and copy out its error list; the pictures need no connection.
 */
#include "automation/SampleDatabaseRestorer.h"

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"
#include "automation/SampleDatabaseFiles.h"

namespace tb {

bool TSampleDatabaseRestorer::RestoreSample(TMySqlConnection& connection, QStringList& errors)
{
    // Declared before the engine, which keeps a pointer to it, so that it is destroyed after the
    // engine.
    TPlatformBackupConnection backupConnection(connection, true);
    TCustomBackupRestorer engine(&backupConnection);
    engine.SetIgnoreSQLMonitor(true);
    const bool ok = engine.RestoreScriptWithSampleData();
    // Replaces what the caller had in errors, also after success, while RestoreSampleFiles adds to
    // the list.
    errors = engine.ErrorList();
    return ok;
}

bool TSampleDatabaseRestorer::RestoreSampleFiles(const QString& configName, QStringList& errors)
{
    QString error;
    if (RestoreSampleDatabaseFiles(configName, &error))
        return true;
    errors << error;
    return false;
}

bool TSampleDatabaseRestorer::BackupDatabase(
    TMySqlConnection& connection, const QString& fileName, QStringList& errors)
{
    TPlatformBackupConnection backupConnection(connection, true);
    TCustomBackupRestorer engine(&backupConnection);
    engine.SetIgnoreSQLMonitor(true);
    const bool ok = engine.CreateBackup(fileName);
    errors = engine.ErrorList();
    return ok;
}

void RegisterSampleDatabaseRestorer()
{
    SetSampleDatabaseRestorer(std::make_shared<TSampleDatabaseRestorer>());
    RegisterSampleImageFiles();
}

}  // namespace tb
