#pragma once
// The seam of the backup-and-restore wizard: the backup subsystem registers
// the class the main window's command creates. Main thread.

#include <functional>
#include <memory>

class QWidget;

namespace tb {

class TTbConnection;

class IBackupRestoreWizard {
public:
    virtual ~IBackupRestoreWizard() = default;
    // Runs the wizard modally; true when it ended with OK.
    virtual bool Execute(QWidget* AOwner) = 0;
    // Whether the run restored a backup into the shop.
    virtual bool RestorePerformed() const = 0;
};

using TBackupRestoreFactory =
    std::function<std::unique_ptr<IBackupRestoreWizard>(TTbConnection& AConnection)>;
// An empty factory removes the registered one.
void RegisterBackupRestoreClass(TBackupRestoreFactory AFactory);
bool BackupRestoreAvailable();
// The registered factory; empty when none.
TBackupRestoreFactory BackupRestoreFactory();

}  // namespace tb
