/*
 * Holds the one registered file-transfer hook in a function-local static, created on first use,
 * and answers the counting questions through it, or neutrally without one.
 */
#include "app/FTPTaskManagerHook.h"

namespace tb {

namespace {

std::shared_ptr<IFTPTaskManagerHook>& RegisteredFTPTaskManagerHook()
{
    static std::shared_ptr<IFTPTaskManagerHook> hook;
    return hook;
}

}  // namespace

void RegisterFTPTaskManagerHook(std::shared_ptr<IFTPTaskManagerHook> AHook)
{
    RegisteredFTPTaskManagerHook() = std::move(AHook);
}

IFTPTaskManagerHook* FTPTaskManagerHook()
{
    return RegisteredFTPTaskManagerHook().get();
}

int WaitingUploadItemsCount()
{
    IFTPTaskManagerHook* hook = FTPTaskManagerHook();
    return hook ? hook->WaitingUploadItemsCount() : 0;
}

// The limited count is enough here, since only zero matters.
bool IsAllFtpTasksDone()
{
    IFTPTaskManagerHook* hook = FTPTaskManagerHook();
    return !hook || hook->WaitingItemsCount(true) == 0;
}

}  // namespace tb
