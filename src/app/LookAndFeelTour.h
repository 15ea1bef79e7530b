#pragma once
// The screenshot tour's pictures of the program's look: the store-language
// dialog, the SQL editor with
// a formatted query, the main window and the editor under a dark skin, the
// main window under a blue one. Main thread, before the tour starts.

namespace tb {

class TfmMain;
class TTbSqlEdit;

void RegisterLookAndFeelScreenshotSteps();
// The tour's SQL editor window in the main window (a new one each time)
// with a formatted sample query; its editor.
TTbSqlEdit* ShowSqlEditorTourWindow(TfmMain& AMain);

}  // namespace tb
