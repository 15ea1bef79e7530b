#pragma once
// What a backup writes and how a restore runs. Plain values; any thread.

#include "automation/BackupTypes.h"

namespace tb {

class TBackupSettings {
public:
    TRelatedTableType RelatedTableType = rttNone;
    bool BackupAllTables = true;
    bool GenerateHeader = true;
    bool GenerateCreateStatements = true;
    bool GenerateDropStatement = true;
    bool CreateOnlyDDL = false;
    bool DisableProgressCancel = false;  // carried for callers; the writer ignores it
    bool GenerateTruncateStatement = false;
    bool ForceChangeEngineToMyIsam = false;
};

class TRestoreSettings {
public:
    bool ClearDatabase = true;
    bool DisableProgressCancel = false;  // carried for callers
    TFileCharset FileCharset = fcsUtf8;
    bool ForceChangeEngineToMyIsam = false;
    // A script must end with the end marker of a finished dump (ours or
    // mariadb-dump's); one without is reported as possibly incomplete. Off
    // for scripts whose completeness is proven otherwise (the local copy's
    // download parts, the compressed sample script).
    bool CheckEndMarker = true;
};

}  // namespace tb
