#pragma once
// The main window's "connected" notice: observers that higher libraries add
// at start (the barcode scanner takes the profile's scanner again), run by
// the main window after each connection, with its status-bar update, in the
// order they were added. Main thread.

#include <functional>

namespace tb {

// Returns the observer's number, for RemoveMainWindowConnectedObserver.
int AddMainWindowConnectedObserver(std::function<void()> AObserver);
void RemoveMainWindowConnectedObserver(int AObserver);
// Runs every observer; one that throws is logged and the next one runs.
void RunMainWindowConnectedObservers();

}  // namespace tb
