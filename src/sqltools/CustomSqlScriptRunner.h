#pragma once
// Runs an SQL script file on a store connection without loading it into an
// editor: the SQL editor's "Do not load but run" for files too big to edit.
// The backup engine (automation) registers the runner at start; without one
// nothing runs. Header only, so that the engine's library registers it
// without linking this one.
// Thread: main thread (the connection's).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TTbConnection;

class ICustomSqlScriptRunner {
public:
    virtual ~ICustomSqlScriptRunner() = default;
    // Runs every statement of AFileName on AConnection, leaving the other
    // tables of the database as they are. False when the file cannot be
    // read or a statement failed; AErrors then says why.
    virtual bool RunScriptFile(
        TTbConnection& AConnection, const QString& AFileName, QStringList& AErrors) = 0;
};

inline std::shared_ptr<ICustomSqlScriptRunner>& CustomSqlScriptRunnerSlot()
{
    static std::shared_ptr<ICustomSqlScriptRunner> runner;
    return runner;
}

inline void SetCustomSqlScriptRunner(std::shared_ptr<ICustomSqlScriptRunner> ARunner)
{
    CustomSqlScriptRunnerSlot() = std::move(ARunner);
}

// The registered runner; null when none is.
inline std::shared_ptr<ICustomSqlScriptRunner> CustomSqlScriptRunner()
{
    return CustomSqlScriptRunnerSlot();
}

}  // namespace tb
