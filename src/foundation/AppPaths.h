#pragma once
// Where the running program and the user's standard folders are. Any thread.

#include "foundation/DataFolder.h"

#include <QtCore/QString>

namespace tb {

// The program's own path, found once by the data folder's rules.
inline QString GetAppPath()
{
    return ::GetAppExePath();
}
// Its file name alone.
inline QString GetAppFileName()
{
    return ::GetAppExeName();
}
// The folders below end with "/".
inline QString GetAppDir()
{
    return ::GetAppExeDir();
}
QString GetTempDir();
QString GetDocumentsDir();

}  // namespace tb
