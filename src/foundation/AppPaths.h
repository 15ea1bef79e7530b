#pragma once
// Where the running program and the user's standard folders are. Any thread
// (after the application object exists, for the program's own path).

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
