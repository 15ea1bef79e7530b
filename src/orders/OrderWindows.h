#pragma once
// What the orders library registers at start: the offer the order models
// make when the bridge cannot be reached (the no-bridge dialog, whose "Yes"
// runs the quick connection wizard) and its picture in the screenshot tour.
// main() calls it; a run without windows never registers it, so a scheduled
// task never waits on the question. Main thread.

namespace tb {

class TUiServices;

// The no-bridge offer alone (RegisterOrderWindows makes it too).
void RegisterOrderDialogs();
void RegisterOrderWindows(TUiServices& AUi);

}  // namespace tb
