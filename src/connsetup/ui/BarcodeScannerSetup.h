#pragma once
// Registers the barcode scanner at start: the "Barcode Settings" page in the
// preferences' page registry, the scanner behind the windows' scanner
// interface (ui/BarcodeScanner.h), the notice that posts each scan to the
// active window (a modal one, or the main window's active child; none while
// the main window itself or another window is active), the scanner taken
// again from the profile after each connection of the main window, and the
// page in the screenshot tour. Main thread.

namespace tb {

void RegisterBarcodeScanner();

}  // namespace tb
