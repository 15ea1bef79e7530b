#pragma once
// The report object's way to its preview window: registered at start, it
// opens the preview of a prepared report as a child of the program's main
// window. Also makes the unpacking of the built-in reports a start-up step.
// Main thread.

namespace tb {

class TUiServices;

// AUi outlives every report shown.
void RegisterReportPreviewHost(TUiServices& AUi);

}  // namespace tb
