/*
 * Maps registry-style key paths onto a QSettings ini file, one file per program name, with the
 * rest of the path as the group. The constructor resolves the path and enters the group, so every
 * later read, write or delete uses names relative to it. Changes are held by QSettings until
 * Flush, which also sets the file's permissions and reports the outcome. Reads are strict about
 * type: a value of another type looks the same as a missing one.
 */
#include "settings/SettingsRegistry.h"

#include "foundation/DataFolder.h"
#include "foundation/Exception.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

namespace tb {

QString InternalProjectName()
{
    return QStringLiteral("Vantrope Tillbay for OpenCart");
}

QString RegistryRootKey()
{
    return QStringLiteral("\\Software\\") + InternalProjectName();
}

QString ConfigHomeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

namespace {

constexpr QFileDevice::Permissions kFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

// "\Software\Demo\Plugins\Mail" splits into four parts: "Demo" names the folder, and
// "Plugins/Mail" becomes the group. Fewer than three parts are refused, as there would be no group
// and the values would land at the top of the file.
TSettingsRegistry::TSettingsRegistry(const QString& AKey)
{
    // "\Software\<program>\<sub>\<sub>" -> file of <program>, group "<sub>/<sub>".
    QStringList parts = AKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 3
        || parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        throw EInvalidArgument(QStringLiteral("Not a key of the program: ") + AKey);
    const QString program = parts.at(1);
    // This part is used as a single folder name, so anything that would change the path is
    // refused. The sub keys need no such check because they only form the group.
    if (program == QLatin1String(".") || program == QLatin1String("..")
        || program.contains(QLatin1Char('/')))
        throw EInvalidArgument(QStringLiteral("Not a key of the program: ") + AKey);
    FGroup = parts.mid(2).join(QLatin1Char('/'));

    const QString folder = ConfigHomeFolder() + QLatin1Char('/') + program;
    // Permissions are set only on a folder created here; one that already exists keeps its own.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, kFolderPermissions);
    }
    FFileName = folder + QStringLiteral("/registry.ini");
    FSettings = std::make_unique<QSettings>(FFileName, QSettings::IniFormat);
    // Makes sync fail, rather than write over the file in place, when it cannot replace the file
    // atomically.
    FSettings->setAtomicSyncRequired(true);
    FSettings->beginGroup(FGroup);
}

TSettingsRegistry::~TSettingsRegistry() = default;

bool TSettingsRegistry::KeyExists() const
{
    return !FSettings->childKeys().isEmpty() || !FSettings->childGroups().isEmpty();
}

QStringList TSettingsRegistry::ValueNames() const
{
    return FSettings->childKeys();
}

bool TSettingsRegistry::ValueExists(const QString& AName) const
{
    // Looks for the exact spelling, letter case included, among the values directly in the group;
    // a name with a slash is not found.
    return FSettings->childKeys().contains(AName);
}

std::optional<QString> TSettingsRegistry::ReadString(const QString& AName) const
{
    if (!ValueExists(AName))
        return std::nullopt;
    const QVariant v = FSettings->value(AName);
    // Checks the type QSettings restored from the file instead of converting, so binary data or a
    // list is not passed off as text.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> TSettingsRegistry::ReadBinary(const QString& AName) const
{
    if (!ValueExists(AName))
        return std::nullopt;
    const QVariant v = FSettings->value(AName);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void TSettingsRegistry::WriteString(const QString& AName, const QString& AValue)
{
    FSettings->setValue(AName, AValue);
}

void TSettingsRegistry::WriteBinary(const QString& AName, const QByteArray& AValue)
{
    FSettings->setValue(AName, AValue);
}

QVariant TSettingsRegistry::ReadValue(const QString& AName) const
{
    return FSettings->value(AName);
}

void TSettingsRegistry::WriteValue(const QString& AName, const QVariant& AValue)
{
    FSettings->setValue(AName, AValue);
}

void TSettingsRegistry::DeleteValue(const QString& AName)
{
    // QSettings also removes values below this name, and an empty name clears the whole group.
    FSettings->remove(AName);
}

bool TSettingsRegistry::Flush()
{
    // Created private first, so the file is never readable by others; the
    // atomic replacement keeps the permissions of the file it replaces.
    if (!QFileInfo::exists(FFileName)) {
        // A failure to create the file is not handled here; the sync below runs into the same
        // obstacle and its status gives the result.
        QFile file(FFileName);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(FFileName, kFilePermissions);
    FSettings->sync();
    QFile::setPermissions(FFileName, kFilePermissions);
    // QSettings keeps the first error it met, so after one failed flush this object goes on
    // returning false.
    return FSettings->status() == QSettings::NoError;
}

}  // namespace tb
