#include "automation/BackupLog.h"

#include <QtCore/QDebug>

namespace tb {

void backupLogError(const QString& message, const QString& tag)
{
    qWarning().noquote() << QStringLiteral("[%1]: %2").arg(tag, message);
}

void backupLogWarning(const QString& message, const QString& tag)
{
    qInfo().noquote() << QStringLiteral("[%1]: warning: %2").arg(tag, message);
}

}  // namespace tb
