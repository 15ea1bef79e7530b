/*
 * Picks the data folder of the settings and turns a profile name into a single folder name.
 */
#include "settings/SettingsEnvironment.h"

#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"
#include "foundation/ServiceInterfaces.h"

namespace tb {

QString SettingsDataFolder()
{
    QString folder;
    if (const auto services = CommonUtilsMethods())
        folder = services->GetUserAppDataDir();
    // Reached without a service and also when the service names no folder.
    if (folder.isEmpty())
        folder = GetUserDataDir(true);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ProfileFolderName(const QString& AConfigItemName)
{
    const QString name = tb::MakeValidFileName(AConfigItemName);
    // Callers must check for the empty result: appended to a path, it would name the parent folder
    // itself.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return {};
    return name;
}

}  // namespace tb
