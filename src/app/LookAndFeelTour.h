#pragma once
// The screenshot tour's pictures of the program's look: the store-language
// dialog, the SQL editor with
// a formatted query, the main window and the editor under a dark skin, the
// main window under a blue one. Main thread, before the tour starts.

namespace tb {

void RegisterLookAndFeelScreenshotSteps();

}  // namespace tb
