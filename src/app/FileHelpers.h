#pragma once
// Listing, ageing out, copying and deleting files and folders of the local
// disk. A blank folder means the current directory. Folders whose names
// begin with a dot are never listed or searched. Any thread; no shared state.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

namespace KqFiles {

// Full paths of the files matching AMask ("*", "?") whose creation time, in
// local time to the second, is not later than ADate.
QStringList FindFilesCreatedBefore(
    const QString& AMask, const QString& AFolder, bool ARecursive, const QDateTime& ADate);
// Deletes what FindFilesCreatedBefore finds; returns how many went.
int DeleteOldFiles(
    const QString& AMask, const QString& AFolder, bool ARecursive, const QDateTime& ADate);
QStringList ListFiles(
    const QString& AMask, const QString& AFolder, bool ARecursive, bool AFullPaths);
// Each folder is followed by its own sub-folders when recursive.
QStringList ListFolders(const QString& AFolder, bool AFullPaths, bool ARecursive);

// Copies a file, a folder (with its contents) or the files a mask in the
// source's file name matches, into ATarget (a folder when it exists or when
// several files are copied). True when everything was copied.
bool ShellCopyFiles(const QString& ASource, const QString& ATarget);
bool ShellDeleteFolder(const QString& AFolder);
// Deletes the folder's contents (to the desktop's trash when asked); false
// when the folder does not exist or something stayed.
bool ShellClearFolder(const QString& AFolder, bool AToRecycleBin);

}  // namespace KqFiles

}  // namespace tb
