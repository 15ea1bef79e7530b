#pragma once
// Where the running program and the user's standard folders are. Any thread.

#include "foundation/DataFolder.h"

#include <QtCore/QString>

namespace tb {

// The program's own path, found once by the data folder's rules.
inline QString GetAppPath()
{
    return tb::GetAppExePath();
}
// Its file name alone.
inline QString GetAppFileName()
{
    return tb::GetAppExeName();
}
// The folders below end with "/".
inline QString GetAppDir()
{
    return tb::GetAppExeDir();
}
QString GetTempDir();
QString GetDocumentsDir();

}  // namespace tb
