#pragma once
// The backup windows' registration: the backup and restore wizard behind
// "Database Backup/&Restore", the "Automated Backup" window behind its
// ribbon button, the automated import window behind its add-on command, and
// their screenshot-tour steps. Main thread.

namespace tb {

class TUiServices;

void RegisterBackupWindows(TUiServices& AUi);

}  // namespace tb
