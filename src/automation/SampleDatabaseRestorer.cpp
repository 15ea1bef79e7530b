#include "automation/SampleDatabaseRestorer.h"

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"

namespace tb {

bool TSampleDatabaseRestorer::RestoreSample(TMySqlConnection& connection, QStringList& errors)
{
    TPlatformBackupConnection backupConnection(connection, true);
    TCustomBackupRestorer engine(&backupConnection);
    engine.SetIgnoreSQLMonitor(true);
    const bool ok = engine.RestoreScriptWithSampleData();
    errors = engine.ErrorList();
    return ok;
}

void RegisterSampleDatabaseRestorer()
{
    SetSampleDatabaseRestorer(std::make_shared<TSampleDatabaseRestorer>());
}

}  // namespace tb
