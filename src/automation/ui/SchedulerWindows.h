#pragma once
// The scheduled tasks' windows in the program: "Show Scheduled Tasks" opens
// the task list, and the tour pictures the list and the add-task dialog.
// main() calls RegisterSchedulerWindows once. GUI thread.

namespace tb {

class TUiServices;

void RegisterSchedulerWindows(TUiServices& AUi);

}  // namespace tb
