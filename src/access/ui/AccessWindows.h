#pragma once
// The users and rights in the windowed program: main() calls
// RegisterAccessWindows once, before the core starts. It makes the
// user-access manager (unless one is there), its windows' side, the rights
// of the program's own window classes, the check every child window passes
// before it is made, and the screenshot tour's pictures of the login.
// GUI thread.

namespace tb {

class TUiServices;

void RegisterAccessWindows(TUiServices& AUi);
// Its part without the manager: the rights of the program's window classes
// and the check a child window passes before it is made.
void RegisterAccessWindowClasses();

}  // namespace tb
