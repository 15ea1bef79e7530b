#pragma once
// Removal of old files by creation time (the log clean-up uses it).
// Any thread may call these.

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tb {

// When the file was created: its birth time where the filesystem records it,
// else its last modification time. Invalid for a missing file.
QDateTime FileCreationTime(const QString& APath);

// Deletes the plain files (no folders, no symbolic links) of AFolder whose
// names match AMask ("*", "?" wildcards) and whose creation time, in local
// time to the second, is not later than ABefore; with ASearchSubfolders the
// subfolders are searched the same way. Returns how many files were deleted.
int DeleteOldFiles(
    const QString& AMask, const QString& AFolder, bool ASearchSubfolders, const QDateTime& ABefore);

}  // namespace tb
