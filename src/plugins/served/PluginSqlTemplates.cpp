/*
 * Looks up an SQL text by name, first as a file on disk, then as a Qt resource.
 * GetPluginSqlTemplate ties the steps together: it builds the path, reads the file or the
 * resource, and hands a resource text to SaveSqlResToFile. Nothing is cached, so an edited file
 * counts from the next call.
 */
#include "plugins/served/PluginSqlTemplates.h"

#include "foundation/DataFolder.h"
#include "foundation/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace tb {

namespace {

void SaveSqlResToFile(const QString& AFileName, const QString& AText)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves no half-written
    // template for later calls to read.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(AText.toUtf8()) < 0 || !file.commit())
        WriteLog(QStringLiteral("Cannot write \"%1\": %2").arg(AFileName, file.errorString()),
            QStringLiteral("SaveSqlResToFile"));
}

}  // namespace

QString PluginsWorkFilesDir()
{
    const QString dir = GetUserDataDir(true) + QStringLiteral("PluginsWorkFiles/");
    QDir().mkpath(dir);
    return dir;
}

QString GetPluginSqlResource(const QString& AName)
{
    QFile resource(QStringLiteral(":/pluginsql/") + AName + QStringLiteral(".sql"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(resource.readAll());
}

QString GetPluginSqlTemplate(const QString& AName)
{
    const QString fileName = PluginsWorkFilesDir() + AName + QStringLiteral(".sql");
    // Tested apart from opening, so that a file which exists but cannot be read is logged and
    // never overwritten.
    if (QFile::exists(fileName)) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
        WriteLog(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()),
            QStringLiteral("GetSQLTextFromFileOrRes()"));
        return GetPluginSqlResource(AName);
    }
    const QString text = GetPluginSqlResource(AName);
    if (text.isEmpty()) {
        WriteLog(QStringLiteral("No SQL template \"%1\"").arg(AName),
            QStringLiteral("GetSQLTextFromFileOrRes()"));
        return {};
    }
    // A failed save is only logged; the caller still gets the text.
    SaveSqlResToFile(fileName, text);
    return text;
}

}  // namespace tb
