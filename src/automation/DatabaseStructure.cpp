/*
 * Writes a script of table definitions without rows by running the backup engine with fixed
 * settings on the caller's connection, then hands back its errors.
 */
#include "automation/DatabaseStructure.h"

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"

namespace tb {

bool WriteDatabaseStructure(
    TMySqlConnection& AConnection, const QString& AFileName, QStringList& AErrors)
{
    // Declared before the engine, which holds a pointer to it and so must be destroyed first.
    TPlatformBackupConnection backupConnection(AConnection);
    TCustomBackupRestorer engine(&backupConnection);
    engine.SetIgnoreSQLMonitor(true);
    TBackupSettings& settings = engine.BackupSettings();
    settings.BackupAllTables = true;
    settings.GenerateHeader = true;
    settings.GenerateCreateStatements = true;
    settings.GenerateDropStatement = true;
    settings.CreateOnlyDDL = true;
    const bool ok = engine.CreateBackup(AFileName);
    AErrors = engine.ErrorList();
    return ok;
}

}  // namespace tb
