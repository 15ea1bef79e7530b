#pragma once
// The file-transfer task manager as the core and the main window see it: the
// core creates the one manager at start and frees it at shut-down, switches
// its sample-database mode after each reconnect and has it check the FTP
// settings once a connection works; the status bar and the close question
// read its count of waiting uploads. The transfer library implements it and
// main() registers it before the core starts; without a registration every
// call does nothing (counts are 0).
//
// Main thread only.

#include <memory>

namespace tb {

class IFTPTaskManagerHook {
public:
    virtual ~IFTPTaskManagerHook() = default;
    // Creates the process's manager (a second call keeps the first one);
    // with ALoadTasks the unfinished tasks of the last run are offered.
    virtual void CreateTaskManager(bool ALoadTasks) = 0;
    // Stops its workers and frees it; nothing when none exists.
    virtual void FreeTaskManager() = 0;
    // Uploads held in any queue, in any state.
    virtual int WaitingUploadItemsCount() = 0;
    // Tasks not stopped, over all queues; with AInclLimit at most 1001.
    virtual int WaitingItemsCount(bool AInclLimit) = 0;
    // The sample profile: no FTP, pictures from the image cache only.
    virtual void SetIsSampleDatabaseMode(bool AValue) = 0;
    // Re-reads the current profile's FTP settings and tests the connection
    // in the background.
    virtual void CheckFTPSettings() = 0;
};

// A later registration replaces the earlier one; null removes it.
void RegisterFTPTaskManagerHook(std::shared_ptr<IFTPTaskManagerHook> AHook);
// Null while none is registered.
IFTPTaskManagerHook* FTPTaskManagerHook();

// The hook's answers, neutral without a registration.
int WaitingUploadItemsCount();
bool IsAllFtpTasksDone();

}  // namespace tb
