#pragma once
// The end marker of a finished dump: the comment our backups end with, and
// the one mariadb-dump (and mysqldump) write. A script without one may have
// been cut short: when it was written, copied or uploaded. Any thread.

#include "automation/BackupTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QIODevice>

namespace tb {

// "# Backup completed on 2026-12-17 08:00:00", without line end.
QByteArray backupEndMarker(const QDateTime& when);

// The last line that is not blank is an end marker. Reads the device's
// last bytes (in the script's encoding: the byte-order mark, else charset)
// and leaves the device at its start.
bool scriptHasEndMarker(QIODevice* device, TFileCharset charset);

// The text is an end marker line.
bool isEndMarkerLine(QStringView line);

}  // namespace tb
