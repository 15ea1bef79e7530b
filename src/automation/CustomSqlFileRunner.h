#pragma once
// The backup engine's restore as the SQL editor's runner of script files
// too big to load ("Do not load but run"): the file runs on the store
// connection as it stands, nothing cleared first. Registered at start.
// Thread: the connection's.

#include "sqltools/CustomSqlScriptRunner.h"

namespace tb {

class TCustomSqlFileRunner : public ICustomSqlScriptRunner {
public:
    bool RunScriptFile(
        TTbConnection& AConnection, const QString& AFileName, QStringList& AErrors) override;
};

// Registers TCustomSqlFileRunner (the application core at start).
void RegisterCustomSqlFileRunner();

}  // namespace tb
