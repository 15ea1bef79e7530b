#pragma once
// The add-on host's tasks as what scheduled tasks run: registered at start by
// the windowed program (whose start-up loads the plugins folder) and by the
// scheduled-task program (which loads it on the first use of a task).
//
// Main thread.

namespace tb {

// ALoadAddons: the plugins folder is loaded once, on the first call that
// needs the host's tasks.
void RegisterAddonTaskExecution(bool ALoadAddons);

}  // namespace tb
