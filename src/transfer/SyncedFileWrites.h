#pragma once
// Small helpers of the files the transfer queues keep synced on the disk
// (the SQL queue's file, the transfer journal): a whole buffer written to a
// descriptor, and a folder's entries synced after a file was made or renamed
// in it. Any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

// Writes all of ABytes at AOffset (appended at the descriptor's position
// when AOffset is below 0); false when the system refused some of it.
bool WriteWholeBuffer(int AFile, const QByteArray& ABytes, qint64 AOffset = -1);
// A new or renamed name in the folder reaches the disk with its entry.
void SyncFolderEntries(const QString& AFolder);

}  // namespace tb
