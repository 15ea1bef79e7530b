#pragma once
// The desktop's clipboard for the copy and paste engine, and the products'
// copy and paste model classes with the entity windows' copy and paste
// service (importexport/products/CopyPasteService.h) and the screenshot
// tour's picture of the copy options, registered at start.
// Thread: main thread.

namespace tb {

void RegisterDesktopClipboard();
void RegisterProductClipboardCommands();
// Both, as the program registers them at start.
void RegisterImportExportProductCommands();

}  // namespace tb
