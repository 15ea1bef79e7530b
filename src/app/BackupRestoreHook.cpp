/*
 * Keeps one process-wide factory in a function-local static; registering replaces it, and
 * availability means only that it is not empty.
 */
#include "app/BackupRestoreHook.h"

namespace tb {

namespace {

TBackupRestoreFactory& Factory()
{
    static TBackupRestoreFactory factory;
    return factory;
}

}  // namespace

void RegisterBackupRestoreClass(TBackupRestoreFactory AFactory)
{
    Factory() = std::move(AFactory);
}

bool BackupRestoreAvailable()
{
    return bool(Factory());
}

TBackupRestoreFactory BackupRestoreFactory()
{
    return Factory();
}

}  // namespace tb
