#pragma once
// The screenshot tour's pictures of the Google sheets on the Google server
// the tour is given (TILLBAY_SCREENSHOT_GOOGLE: its address, the program's
// client, an account's tokens and the spreadsheet to show): the Drive
// browser with a folder open, the import wizard's sheet page with its
// preview and its links page, and the sheet controls of an export target. Without that
// variable the tour has no such pictures. Main thread.

namespace tb {

void RegisterGSheetsTour();

}  // namespace tb
