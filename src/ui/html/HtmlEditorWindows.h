#pragma once
// The HTML editor's part of the program's start: the main window's surface
// for web views, and its screenshot-tour steps (the dialog on a formatted
// description, visual and source). The dialog
// itself opens from the "Edit HTML" button of every HTML editor frame.
// Main thread.

namespace tb {

void RegisterHtmlEditorWindows();

}  // namespace tb
