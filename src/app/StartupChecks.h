#pragma once
// What the start-up tells the user when the first connection fails: the
// cause in its own words (the server's error text, the connection kind that
// was refused, a data folder that cannot be written, a full disk), and for
// bridge and cloud profiles the hint to download the local copy again.
// Any thread; DataFolderState touches the file system.

#include <QtCore/QString>

namespace tb {

struct TDataFolderState {
    QString Path;
    bool Writable = true;
    qint64 FreeBytes = -1;  // -1: unknown
};

// Whether a file can be made in the folder (made first when missing), and
// the free space of its disk.
TDataFolderState DataFolderState(const QString& APath);

// Below this much free space the disk counts as full.
inline constexpr qint64 kFullDiskBytes = 1024 * 1024;

// The cause of a failed connect in one or two lines: the folder's state
// when that explains it, else the error text itself.
QString ConnectFailureCause(const QString& AError, const TDataFolderState& AFolder);

// The text of the question after a failed first connect.
QString ConnectFailureText(
    const QString& AError, bool ABridgeProfile, const TDataFolderState& AFolder);

}  // namespace tb
