#include "automation/CustomSqlFileRunner.h"

#include "automation/OCBackupRestorer.h"

namespace tb {

bool TCustomSqlFileRunner::RunScriptFile(
    TTbConnection& AConnection, const QString& AFileName, QStringList& AErrors)
{
    TOCBackupRestorer engine(AConnection);
    // The script adds to the shop: its other tables stay as they are.
    engine.RestoreSettings().ClearDatabase = false;
    // A script of the user's own, not a dump: it carries no end marker.
    engine.RestoreSettings().CheckEndMarker = false;
    const bool ok = engine.RestoreScript(AFileName);
    AErrors = engine.ErrorList();
    return ok;
}

void RegisterCustomSqlFileRunner()
{
    SetCustomSqlScriptRunner(std::make_shared<TCustomSqlFileRunner>());
}

}  // namespace tb
