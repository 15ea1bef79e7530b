/*
 * Asks Qt for two standard folders and closes each path with "/", so a file name can be appended
 * directly.
 */
#include "foundation/AppPaths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace tb {

namespace {
QString withSlash(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
}  // namespace

QString GetTempDir()
{
    return withSlash(QDir::tempPath());
}

QString GetDocumentsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt gives an empty path when it can determine none.
    if (dir.isEmpty())
        dir = QDir::homePath();
    return withSlash(dir);
}

}  // namespace tb
