/*
 * Holds the program's one user access manager and installs the login check for task runs. That
 * check creates the manager if needed, then lets the state of the users table decide: without
 * access control the task runs with administrator rights, with it only a remembered login will do,
 * and an unverifiable state refuses the run.
 */
#include "access/ProgramUserAccess.h"

#include "access/UserAccessManager.h"
#include "app/TaskRun.h"
#include "db/TbConnection.h"

#include <QtCore/QCoreApplication>

#include <memory>

namespace tb {

namespace {

std::shared_ptr<TCustomUserAccessManager>& ProgramUserAccess()
{
    static std::shared_ptr<TCustomUserAccessManager> manager;
    return manager;
}

}  // namespace

TCustomUserAccessManager* RegisterProgramUserAccess()
{
    // Later calls return the same manager, so the post routine is added once per manager.
    if (!ProgramUserAccess()) {
        ProgramUserAccess() = RegisterUserAccess();
        // Ended while the application object still lives (its timers, the
        // service registry), not at the end of the process.
        qAddPostRoutine([] { ProgramUserAccess().reset(); });
    }
    return ProgramUserAccess().get();
}

void RegisterTaskUserAccess()
{
    // The manager is fetched when the check runs, not captured, so no pointer to an ended one is
    // kept.
    SetTaskLogin([](TTbConnection&, QString& AWhy) {
        TCustomUserAccessManager* manager = RegisterProgramUserAccess();
        switch (manager->UserRightTableExists()) {
        case TAccessControlState::Off:
            manager->SetDefaultAdminRightData();
            return true;
        case TAccessControlState::CannotVerify:
            AWhy = QStringLiteral("its users cannot be checked (%1).")
                       .arg(manager->CannotVerifyReason());
            // Rights are cleared on refusal, so none from an earlier state remain.
            manager->ClearUserRightData();
            return false;
        case TAccessControlState::On:
            break;
        }
        manager->ClearUserRightData();
        // Both are needed: the profile's setting and a stored token.
        if (!manager->RememberPassword() || !manager->HasRememberedToken()) {
            AWhy = QStringLiteral("no login is remembered for this profile (log in once in the "
                                  "program with \"Log in automatically at application start\").");
            return false;
        }
        if (!manager->LoginWithRememberedToken()) {
            AWhy = QStringLiteral("the remembered login of this profile is no longer valid (a "
                                  "logout, a new password or a removed account ends it; log in "
                                  "again in the program).");
            return false;
        }
        return true;
    });
}

}  // namespace tb
