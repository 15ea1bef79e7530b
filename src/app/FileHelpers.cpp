/*
 * Lists, copies and deletes files and folders through Qt's file classes. The file searches run
 * through CollectFiles, which walks a folder and hands each match to a callback; the age search
 * and the plain listing differ only in that callback. Copying and clearing carry on after a failed
 * entry and report the failure at the end, so false can mean that part of the work was done.
 */
#include "app/FileHelpers.h"

#include "foundation/DeleteOldFiles.h"
#include "foundation/WildcardMask.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb {

namespace KqFiles {

namespace {

// The result ends in a slash, so callers can append a name directly: "/data" becomes "/data/", and
// "/data/" stays as it is.
QString FolderOf(const QString& AFolder)
{
    const QString folder = AFolder.trimmed().isEmpty() ? QDir::currentPath() : AFolder;
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Hidden entries are included and the order is by name, ignoring case.
QFileInfoList Entries(const QString& AFolder, QDir::Filters AFilter)
{
    return QDir(AFolder).entryInfoList(
        AFilter | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

// Links are left out, so a link that points back to a parent folder can't make the recursion
// endless.
QStringList SubFolders(const QString& AFolder)
{
    QStringList result;
    for (const QFileInfo& info : Entries(AFolder, QDir::Dirs | QDir::NoSymLinks))
        if (!info.fileName().startsWith(u'.'))
            result << info.fileName();
    return result;
}

// "*.*" is taken as everything, so it also matches a name without a dot, such as "README".
bool MatchesMask(const QString& AMask, const QString& AName)
{
    return AMask.isEmpty() || AMask == QLatin1String("*.*") || tb::IsWildcardMatch(AMask, AName);
}

// Visits a folder's own files before its sub-folders. The mask applies to file names only;
// sub-folders are entered whatever they are called. AFolder must end in a slash.
void CollectFiles(const QString& AMask, const QString& AFolder, bool ARecursive,
    const std::function<void(const QFileInfo&)>& AVisit)
{
    for (const QFileInfo& info : Entries(AFolder, QDir::Files))
        if (MatchesMask(AMask, info.fileName()))
            AVisit(info);
    if (ARecursive)
        for (const QString& sub : SubFolders(AFolder))
            CollectFiles(AMask, AFolder + sub + u'/', true, AVisit);
}

bool CopyTree(const QString& ASource, const QString& ATarget)
{
    if (!QDir().mkpath(ATarget))
        return false;
    bool ok = true;
    for (const QFileInfo& info : Entries(ASource, QDir::AllEntries | QDir::System)) {
        const QString target = ATarget + u'/' + info.fileName();
        // The copy stands before "&& ok" so that it runs even after an earlier failure; the other
        // way round, the first failure would skip the rest. QFile::copy does not overwrite, so a
        // file already at the target counts as a failure.
        if (info.isDir() && !info.isSymLink())
            ok = CopyTree(info.absoluteFilePath(), target) && ok;
        else
            ok = QFile::copy(info.absoluteFilePath(), target) && ok;
    }
    return ok;
}

}  // namespace

QStringList FindFilesCreatedBefore(
    const QString& AMask, const QString& AFolder, bool ARecursive, const QDateTime& ADate)
{
    QStringList result;
    // Compared in whole seconds: a file created at 10:00:00.900 still counts for a limit of
    // 10:00:00.100. A file without a valid creation time is left out, and so is never deleted by
    // DeleteOldFiles.
    const qint64 limit = ADate.toSecsSinceEpoch();
    CollectFiles(AMask, FolderOf(AFolder), ARecursive, [&](const QFileInfo& AInfo) {
        const QDateTime created = FileCreationTime(AInfo.absoluteFilePath());
        if (created.isValid() && created.toSecsSinceEpoch() <= limit)
            result << AInfo.absoluteFilePath();
    });
    return result;
}

int DeleteOldFiles(
    const QString& AMask, const QString& AFolder, bool ARecursive, const QDateTime& ADate)
{
    int deleted = 0;
    // The list is complete before the first removal, so deleting does not disturb the search.
    for (const QString& path : FindFilesCreatedBefore(AMask, AFolder, ARecursive, ADate))
        if (QFile::remove(path))
            ++deleted;
    return deleted;
}

QStringList ListFiles(
    const QString& AMask, const QString& AFolder, bool ARecursive, bool AFullPaths)
{
    QStringList result;
    CollectFiles(AMask, FolderOf(AFolder), ARecursive, [&](const QFileInfo& AInfo) {
        result << (AFullPaths ? AInfo.absoluteFilePath() : AInfo.fileName());
    });
    return result;
}

QStringList ListFolders(const QString& AFolder, bool AFullPaths, bool ARecursive)
{
    QStringList result;
    const QString folder = FolderOf(AFolder);
    for (const QString& sub : SubFolders(folder)) {
        // Without full paths a nested folder appears by its bare name: "a" containing "b" gives
        // "a", "b".
        result << (AFullPaths ? folder + sub : sub);
        if (ARecursive)
            result << ListFolders(folder + sub, AFullPaths, true);
    }
    return result;
}

bool ShellCopyFiles(const QString& ASource, const QString& ATarget)
{
    const QFileInfo source(ASource);
    const QString name = source.fileName();
    if (name.contains(u'*') || name.contains(u'?')) {
        const QStringList files = ListFiles(name, source.absolutePath(), false, true);
        // A mask that matches nothing is a failure, and the target folder is not created for it.
        if (files.isEmpty() || !QDir().mkpath(ATarget))
            return false;
        bool ok = true;
        for (const QString& file : files)
            ok = QFile::copy(file, ATarget + u'/' + QFileInfo(file).fileName()) && ok;
        return ok;
    }
    if (!source.exists())
        return false;
    // An existing folder receives the source under its own name: "a.txt" to the folder "/out"
    // becomes "/out/a.txt". If "/out" is no folder, it is taken as the new name itself.
    const QFileInfo target(ATarget);
    const QString destination =
        target.isDir() ? target.absoluteFilePath() + u'/' + name : target.absoluteFilePath();
    if (source.isDir())
        return CopyTree(source.absoluteFilePath(), destination);
    return QFile::copy(source.absoluteFilePath(), destination);
}

bool ShellDeleteFolder(const QString& AFolder)
{
    QDir dir(AFolder);
    return dir.exists() && dir.removeRecursively();
}

bool ShellClearFolder(const QString& AFolder, bool AToRecycleBin)
{
    // A blank name is refused here, not read as the current directory as FolderOf does, because
    // the contents would be deleted.
    if (AFolder.trimmed().isEmpty() || !QFileInfo(AFolder).isDir())
        return false;
    bool ok = true;
    for (const QFileInfo& info : Entries(AFolder, QDir::AllEntries | QDir::System)) {
        const QString path = info.absoluteFilePath();
        if (AToRecycleBin)
            ok = QFile::moveToTrash(path) && ok;
        else if (info.isDir() && !info.isSymLink())
            ok = QDir(path).removeRecursively() && ok;
        else
            ok = QFile::remove(path) && ok;
    }
    return ok;
}

}  // namespace KqFiles

}  // namespace tb
