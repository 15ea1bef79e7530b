/*
 * Deletes the files matching a mask that were created up to a given time, and counts those really
 * removed.
 */
#include "foundation/DeleteOldFiles.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace tb {

QDateTime FileCreationTime(const QString& APath)
{
    struct statx info { };
    const QByteArray path = QFile::encodeName(APath);
    if (statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info)
        != 0)
        return {};
    // Not every file system records a creation time; the returned mask tells whether it is there,
    // and the modification time stands in otherwise.
    const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000);
}

int DeleteOldFiles(
    const QString& AMask, const QString& AFolder, bool ASearchSubfolders, const QDateTime& ABefore)
{
    if (AFolder.isEmpty() || !ABefore.isValid())
        return 0;
    const qint64 limit = ABefore.toSecsSinceEpoch();
    QDirIterator it(AFolder, {AMask}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
        ASearchSubfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    int deleted = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QDateTime created = FileCreationTime(path);
        // Compared in whole seconds: a file made 0.9 s after a limit of 12:00:00 still goes. One
        // whose time cannot be read is kept.
        if (!created.isValid() || created.toSecsSinceEpoch() > limit)
            continue;
        if (QFile::remove(path))
            ++deleted;
    }
    return deleted;
}

}  // namespace tb
