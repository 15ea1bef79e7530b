#pragma once
// The user-access manager of a run of the program: made once, registered as
// the user-access service and as a reconnect handler, and ended with the
// application object. main() of the windowed program calls
// RegisterProgramUserAccess; main() of the task program RegisterTaskUserAccess,
// whose check lets a scheduled run of a protected shop go on only with the
// remembered login of the profile's last interactive login.
// Main thread.

namespace tb {

class TCustomUserAccessManager;

// Nothing when it was made already. Returns the manager.
TCustomUserAccessManager* RegisterProgramUserAccess();
void RegisterTaskUserAccess();

}  // namespace tb
