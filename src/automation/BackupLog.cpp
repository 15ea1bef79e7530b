/*
 * Forwards the backup engine's messages to LogStr, errors and warnings through the same call.
 */
#include "automation/BackupLog.h"

#include "foundation/LogFacade.h"

namespace tb {

void backupLogError(const QString& message, const QString& tag)
{
    LogStr(message, tag);
}

void backupLogWarning(const QString& message, const QString& tag)
{
    // Only this prefix sets a warning apart; errors pass unchanged.
    LogStr(QStringLiteral("Warning: ") + message, tag);
}

}  // namespace tb
