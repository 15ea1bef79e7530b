#pragma once
// This shop's answers of the file-transfer task manager (TFTPTaskManager,
// declared with its base in FTPTaskManager.h) and their registrations: the
// connection wizard's IShopFileTransferOps, which it needs before any task
// manager runs, and the core's IFTPTaskManagerHook.
//
// Threads: register in the main thread at start.

#include "transfer/FTPTaskManager.h"

namespace tb {

// Registers this shop's answers as the process's IShopFileTransferOps.
void RegisterShopFileTransferOps();

}  // namespace tb
