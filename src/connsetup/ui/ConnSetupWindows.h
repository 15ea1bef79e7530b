#pragma once
// Registers what the connection setup's windows add at start: the
// connection wizard (the main window's "Connection Wizard", the first run
// and the help offer), the connection checker the troubleshooter opens, the
// wizard's pages and the checker after a failed run in the screenshot tour,
// the small pages of the preferences in the page registry, the barcode
// scanner (its page, its notice and its hook after each connection), and the
// screenshot-tour steps
// of the settings frames (the SSH, SSH key and proxy frames side by side on a
// page of their own, empty and filled in) until the connection wizard and
// the preferences show them in place, and the Preferences dialog (its
// class, the core's hooks that open it, its pages in the tour). Main thread.

namespace tb {

class TUiServices;

void RegisterConnSetupWindows(TUiServices& AUi);

}  // namespace tb
