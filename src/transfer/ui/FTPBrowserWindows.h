#pragma once
// Registers the remote browser at start: as the browser of the
// file-transfer service (settings/FileTransferService.h), so that the
// subsystems below this library open it through BrowseRemoteFile, and its
// screenshot-tour steps. Main thread.

#include "settings/FileTransferService.h"

namespace tb {

// The browser of the file-transfer service: runs the dialog on the
// request; true with the chosen path, false when cancelled or, with the
// reason in AError, when it could not connect. A file is picked in a tree
// that starts at the base folder; a folder in one that starts at the login
// folder, where the base folder bounds the focus when LockHomeDir is set.
bool RunFTPFileBrowser(const TFileTransferBrowseRequest& ARequest, QString& APath, QString& AError);

void RegisterFTPBrowserWindows();

}  // namespace tb
