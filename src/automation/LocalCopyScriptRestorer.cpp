#include "automation/LocalCopyScriptRestorer.h"

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"

namespace tb {

namespace {

class TSession : public ILocalCopyRestoreSession {
public:
    explicit TSession(TMySqlConnection& connection)
        : connection_(connection, true), engine_(&connection_)
    {
        engine_.SetIgnoreSQLMonitor(true);
        // Only the shop's tables are replaced: the captured changes of the
        // local copy stay until the download has succeeded.
        engine_.RestoreSettings().ClearDatabase = false;
        // The bridge's dump parts carry no end marker; the download knows
        // from its parts whether the dump arrived whole.
        engine_.RestoreSettings().CheckEndMarker = false;
        engine_.RestoreBegin();
    }
    ~TSession() override
    {
        QString ignored;
        End(ignored);
    }

    bool RestoreFile(const QString& fileName, QString& error) override
    {
        const qsizetype before = engine_.ErrorList().size();
        const qsizetype logBefore = engine_.ExecuteLog().size();
        const bool ok = engine_.RestoreScript(fileName);
        if (!ok)
            error = reasons(before, logBefore);
        return ok;
    }

    bool End(QString& error) override
    {
        if (ended_)
            return true;
        ended_ = true;
        const qsizetype before = engine_.ErrorList().size();
        const qsizetype logBefore = engine_.ExecuteLog().size();
        const int failedBefore = engine_.StatementErrorCount();
        engine_.RestoreEnd();
        if (engine_.ErrorList().size() == before && engine_.StatementErrorCount() == failedBefore)
            return true;
        error = reasons(before, logBefore);
        return false;
    }

private:
    // The engine's errors and the failed statements since the given counts.
    QString reasons(qsizetype errorsBefore, qsizetype logBefore) const
    {
        QStringList lines = engine_.ErrorList().mid(errorsBefore);
        lines += engine_.ExecuteLog().mid(logBefore).mid(0, 6);
        if (lines.isEmpty())
            lines << engine_.ResultText();
        return lines.join(QStringLiteral("\r\n"));
    }

public:
private:
    TPlatformBackupConnection connection_;
    TCustomBackupRestorer engine_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<ILocalCopyRestoreSession> TLocalCopyScriptRestorer::Begin(
    TMySqlConnection& connection)
{
    return std::make_unique<TSession>(connection);
}

void RegisterLocalCopyRestorer()
{
    SetLocalCopyRestorer(std::make_shared<TLocalCopyScriptRestorer>());
}

}  // namespace tb
