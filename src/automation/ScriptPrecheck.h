#pragma once
// Reads a whole script once without running it, for a restore that cannot
// be protected by a scratch database: the text is valid in its encoding,
// holds no NUL byte, every statement ends (no string or comment left open),
// there is at least one statement, and the script ends with its end marker.
// Memory stays at one block. Thread: the caller's.

#include "automation/BackupTypes.h"

#include <QtCore/QIODevice>
#include <QtCore/QString>

namespace tb {

// The first fault found, in words for the user; empty when the script
// passed. Leaves the device at its start.
QString precheckScript(QIODevice* device, TFileCharset charset, bool checkEndMarker);

}  // namespace tb
