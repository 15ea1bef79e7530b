/*
 * Derives the program's folders from its own location and the environment. User and common data
 * folders share the rule in ResolveDataDir and differ only in the data home passed in. Apart from
 * the program path, everything is worked out anew at each call, so an AppData folder that appears
 * while the program runs takes effect at the next one.
 */
#include "foundation/DataFolder.h"

#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace tb {

namespace {

QString WithSlash(const QString& APath)
{
    // An empty path stays empty; a slash would turn it into the root folder.
    if (APath.isEmpty() || APath.endsWith(QLatin1Char('/')))
        return APath;
    return APath + QLatin1Char('/');
}

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// empty when neither can be found.
QString UserDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return home + QStringLiteral("/.local/share");
}

QString CommonDataHome()
{
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries are passed over: "share:/opt/share:/usr/share" gives "/opt/share".
        if (QDir::isAbsolutePath(dir))
            return dir;
    }
    return QStringLiteral("/usr/local/share");
}

}  // namespace

QString GetInternalProjectName()
{
    return QStringLiteral("Vantrope Tillbay for OpenCart");
}

QString GetAppExePath()
{
    static const QString* path = [] {
        // Linux adds " (deleted)" to this link's target once the running file has been removed or
        // replaced, as an update may do. The suffix is cut so that the folder and file name stay
        // right.
        QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return new QString(target);  // kept to the very end of the process
    }();
    return *path;
}

QString GetAppExeName()
{
    return QFileInfo(GetAppExePath()).fileName();
}

QString GetAppExeDir()
{
    return WithSlash(QFileInfo(GetAppExePath()).absolutePath());
}

bool GetPortableDataDir(QString& APath)
{
    // APath is set even when the result is false.
    APath = GetAppExeDir() + QStringLiteral("AppData/");
    return QFileInfo(APath).isDir();
}

QString ResolveDataDir(const QString& AProgramDir, const QString& ADataHome, bool ACreate)
{
    const QString programDir = WithSlash(AProgramDir);
    const QString portable = programDir + QStringLiteral("AppData/");
    // Checked before the data home, so a portable folder wins even when both exist. It is never
    // created here.
    if (QFileInfo(portable).isDir())
        return portable;
    if (ADataHome.isEmpty())
        return programDir;
    const QString dir = WithSlash(ADataHome) + GetInternalProjectName() + QLatin1Char('/');
    // mkpath also creates missing parent folders. The path is returned whether or not that
    // succeeds.
    if (ACreate)
        QDir().mkpath(dir);
    return dir;
}

QString GetUserDataDir(bool ACreate)
{
    return ResolveDataDir(GetAppExeDir(), UserDataHome(), ACreate);
}

QString GetCommonDataDir(bool ACreate)
{
    return ResolveDataDir(GetAppExeDir(), CommonDataHome(), ACreate);
}

QString GetLogsDir()
{
    if (const auto service = CommonUtilsMethods())
        return WithSlash(service->GetUserAppDataDir()) + QStringLiteral("Logs/");
    return GetUserDataDir(true) + QStringLiteral("Logs/");
}

QString GetLanguagesDir()
{
    const QString dir = GetUserDataDir(true) + QStringLiteral("Languages/");
    // mkpath is tried only when the folder is missing, and the message is logged only when that
    // fails too.
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        LogStr(
            QStringLiteral("Cannot create the folder ") + dir, QStringLiteral("GetLanguagesDir"));
    return dir;
}

QString GetDocumentsWorkDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!dir.isEmpty() && (QFileInfo(dir).isDir() || QDir().mkpath(dir)))
        return WithSlash(dir);
    return GetAppExeDir();
}

}  // namespace tb
