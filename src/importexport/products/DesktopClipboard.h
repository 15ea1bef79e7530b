#pragma once
// The desktop's clipboard for the copy and paste engine, and the product
// clipboard commands of the product window (copy, paste into the chosen
// categories) with the screenshot tour's picture of the copy options,
// registered at start.
// Thread: main thread.

namespace tb {

void RegisterDesktopClipboard();
void RegisterProductClipboardCommands();
// Both, as the program registers them at start.
void RegisterImportExportProductCommands();

}  // namespace tb
