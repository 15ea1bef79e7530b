#pragma once
// The commands of the older entity windows (options and values, customer
// groups and customers, manufacturers: the main window's Window menu,
// "Older Windows") and their screenshot-tour steps.
// Thread: main thread.

namespace tb {

class TUiServices;

void RegisterOlderWindows(TUiServices& AUi);

}  // namespace tb
