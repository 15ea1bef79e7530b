#pragma once
// The commands of the older entity windows (options and values, customer
// groups and customers, manufacturers: "Older Windows" on the main
// window's Tools tab) and their screenshot-tour steps.
// Thread: main thread.

namespace tb {

void RegisterOlderWindows();

}  // namespace tb
