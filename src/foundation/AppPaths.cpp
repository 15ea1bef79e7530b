#include "foundation/AppPaths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace tb {

namespace {
QString withSlash(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
}  // namespace

QString GetAppPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetAppFileName()
{
    return QFileInfo(GetAppPath()).fileName();
}

QString GetAppDir()
{
    return withSlash(QFileInfo(GetAppPath()).absolutePath());
}

QString GetTempDir()
{
    return withSlash(QDir::tempPath());
}

QString GetDocumentsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return withSlash(dir);
}

}  // namespace tb
