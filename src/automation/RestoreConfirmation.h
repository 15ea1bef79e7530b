#pragma once
// Where a restore asks before it goes on at its own risk: a restore whose
// database cannot be protected, a script that may be incomplete. The window
// that starts the restore answers; a run without one (a scheduled task)
// never goes on. Called on the thread that runs the restore.

#include <QtCore/QString>

namespace tb {

class TRestoreConfirmation {
public:
    virtual ~TRestoreConfirmation() = default;
    // True to go on.
    virtual bool confirmRestore(const QString& question) = 0;
};

}  // namespace tb
