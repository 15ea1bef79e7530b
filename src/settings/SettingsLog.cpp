/*
 * Writes "[context]: message" lines to Qt's log without added quotes, exceptions as warnings and
 * other messages as information.
 */
#include "settings/SettingsLog.h"

#include <QtCore/QDebug>

void SettingsLog(const QString& AContext, const QString& AMessage)
{
    qInfo().noquote() << QStringLiteral("[%1]: %2").arg(AContext, AMessage);
}

void SettingsLogException(const QString& AContext, const QString& AMessage)
{
    qWarning().noquote() << QStringLiteral("[%1]: %2").arg(AContext, AMessage);
}
