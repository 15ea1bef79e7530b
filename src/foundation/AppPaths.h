#pragma once
// Where the running program and the user's standard folders are. Any thread.

#include <QtCore/QString>

namespace tb {

// The full path of the running executable.
QString GetAppPath();
// Its file name alone.
QString GetAppFileName();
// The folders below end with "/".
QString GetAppDir();
QString GetTempDir();
QString GetDocumentsDir();

}  // namespace tb
