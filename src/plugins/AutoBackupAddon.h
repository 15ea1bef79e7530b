#pragma once
// The built-in add-on "Automated Backup & Script Execution": the automated
// backup and script execution tasks of automation/AutoBackupTasks.h in the
// add-on contract, handed to the add-on host at start by both programs.
// Main thread.

namespace tb {

// Adds the add-on to the process's host unless it holds it already.
void RegisterAutoBackupAddon();

}  // namespace tb
