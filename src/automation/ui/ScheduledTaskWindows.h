#pragma once
// The scheduled tasks in the windowed program: the processor, made when the
// main window is first shown and fed with the program's own command line and
// with the lines later starts hand over; the "Show Active Scheduled Tasks"
// command; the tour's pictures of the queue and of the countdown.
//
// Main thread.

namespace tb {

class TUiServices;

void RegisterScheduledTaskWindows(TUiServices& AUi);

}  // namespace tb
