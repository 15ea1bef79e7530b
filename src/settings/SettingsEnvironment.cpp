#include "settings/SettingsEnvironment.h"

#include "foundation/FileNames.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {

QMutex gLock;
QString gDataFolder;

}  // namespace

void SetSettingsDataFolder(const QString& AFolder)
{
    QMutexLocker lock(&gLock);
    gDataFolder = AFolder;
}

QString SettingsDataFolder()
{
    QString folder;
    {
        QMutexLocker lock(&gLock);
        folder = gDataFolder;
    }
    if (folder.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        const QString base = !xdg.isEmpty() && QDir::isAbsolutePath(xdg)
            ? xdg
            : QDir::homePath() + QStringLiteral("/.local/share");
        folder = base + QLatin1Char('/') + InternalProjectName();
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ProfileFolderName(const QString& AConfigItemName)
{
    const QString name = tb::MakeValidFileName(AConfigItemName);
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return {};
    return name;
}
