/*
 * Connects user access with the windowed program: it ties window classes to rights, checks a child
 * window before it is made, and keeps the user-access interface alive while the event loop runs.
 * When a screenshot folder is set, it also adds the steps of the screenshot tour. Those steps
 * build on each other: the first protects the shop and opens the users dialog that later ones
 * reuse, and the clerk and locked steps change rights and locking that the menu step's undo puts
 * back. Their order of registration must therefore be kept.
 */
#include "access/ui/AccessWindows.h"

#include "access/AccessFormClasses.h"
#include "access/ProgramUserAccess.h"
#include "access/UserAccessData.h"
#include "access/UserAccessManager.h"
#include "access/ui/LoginForm.h"
#include "access/ui/UserAccessConsole.h"
#include "access/ui/UserAccessForm.h"
#include "access/ui/UserAccessUi.h"
#include "access/ui/UserEditForms.h"
#include "app/ChildBase.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "foundation/UserRights.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <memory>

namespace tb {

namespace {

// Whether the tour locked the window over the default administrator's rights.
bool TourLockedAnAdmin = false;

// The program's windows that a right guards, beside the ones the manager
// knows from the start: the newer windows of the same entities.
struct TAccessWindowClass {
    // Must match the class name handed to the create check, or the window opens without a check of
    // its right.
    const char* ClassName;
    int Right;
};
// Several classes may share one right: TfmCustomers and TfmCustomersTb both need
// kCustomerViewRight, so neither is a way round the other.
constexpr TAccessWindowClass kAccessWindowClasses[] = {
    {"TfmProducts", kProductViewRight},
    {"TfmCategories", kProductViewRight},
    {"TfmCustomers", kCustomerViewRight},
    {"TfmCustomersTb", kCustomerViewRight},
    {"TfmViewBatchData", kPendingDataViewRight},
    {"TfmManufacturers", kManufacturerViewRight},
    {"TfmManufacturersOld", kManufacturerViewRight},
    {"TfmOptionTb", kOptionViewRight},
    {"TfmOptions", kOptionViewRight},
    {"TfmAttributes", kAttributeViewRight},
    {"TfmFilters", kFilterGroupViewRight},
    {"TfmCMS", kInformationViewRight},
};

// The windows' side of the program's manager for the run of the event
// loop: it ends when the loop does, before the main window and the core go
// (the manager itself ends with the application object).
class TAccessWindowsHolder : public QObject {
public:
    // The application object is the parent and frees the holder, so it has to exist before this
    // runs.
    explicit TAccessWindowsHolder(TUiServices& AUi) : QObject(QCoreApplication::instance())
    {
        // Without a manager there is no interface object, and TUserAccessUi::Instance() has to be
        // checked by its users.
        if (TCustomUserAccessManager* manager = RegisterProgramUserAccess()) {
            FUi = std::make_unique<TUserAccessUi>(AUi, *manager);
            // The interface works on a reference to the manager and so must not outlast it.
            connect(manager, &QObject::destroyed, this, [this] { End(); });
        }
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { End(); });
    }
    ~TAccessWindowsHolder() override { End(); }

private:
    // May run up to three times: when the loop quits, when the manager goes and from the
    // destructor. Resetting an empty pointer does nothing. Exceptions stop here because the
    // destructor calls it too.
    void End()
    {
        try {
            FUi.reset();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TAccessWindowsHolder.End"));
        }
    }

    std::unique_ptr<TUserAccessUi> FUi;
};

// The tour's clerk: the customers, orders and pages, not the catalogue.
bool AccessWindowsTourClerkRight(int ARight)
{
    for (int denied : {kProductViewRight, kProductRight, kManufacturerViewRight, kOptionViewRight,
             kAttributeViewRight, kFilterGroupViewRight, kRawTableViewRight, kCustomSqlViewRight,
             kPreferencesViewRight, kTaskSchedulerRight}) {
        if (ARight == denied)
            return false;
    }
    // Right 0 must be refused: the component list asks for it first, and a yes would open
    // everything to the clerk. 256 and above are refused as well.
    return ARight > 0 && ARight < 256;
}

// The tour's protected shop: its administrator, a role of ticks and a clerk.
void AccessWindowsTourProtect(TCustomUserAccessManager& AManager)
{
    // Runs only on a shop whose access control is plainly off, so an existing protection is not
    // touched and a second call changes nothing.
    if (AManager.UserRightTableExists() != TAccessControlState::Off)
        return;
    TTbConnection* connection = AManager.MainConnection();
    // If the protection cannot be created, no role or user is written.
    if (!connection || !AManager.CreateUserAccessDB(QStringLiteral("Tour-admin-1")))
        return;
    TUserAccessData data(*connection, AManager);
    TUserAccessRole clerks;
    clerks.RoleName = QStringLiteral("Clerks");
    for (int right : {kCustomerViewRight, 12, kOrderViewRight, 14, 22})
        clerks.Permissions.Set(right);
    // Posted before the users, because both take their RoleId from this record afterwards.
    data.PostRole(clerks);
    TUserAccessUser clerk;
    clerk.UserName = QStringLiteral("clerk");
    clerk.RoleId = clerks.RoleId;
    // Gives the picture a user with the idle log-out switched on, after 15 minutes.
    clerk.IsLogout = true;
    clerk.LogoutTime = 15;
    data.PostUser(clerk, QStringLiteral("Tour-clerk-1"));
    TUserAccessUser night;
    night.UserName = QStringLiteral("night shift");
    night.RoleId = clerks.RoleId;
    // 0 is usInactive in TUserStatus, so the users list shows an inactive user beside the active
    // clerk.
    night.UserStatus = 0;
    data.PostUser(night, QStringLiteral("Tour-clerk-2"));
    // A refused login for the log.
    AManager.LoginUser(QStringLiteral("Clark"), QStringLiteral("wrong"));
}

QAction* AccessWindowsTourCommand(TfmMain& AMain, const QString& AName)
{
    // Looks at the menu's own entries, not into submenus. The result is null when no entry has the
    // name, and the callers check for that.
    for (QAction* action : AMain.UserAccessMenu()->actions()) {
        if (action->objectName() == AName)
            return action;
    }
    return nullptr;
}

void RegisterAccessScreenshotSteps()
{
    // The users dialog from the "User Access" menu of a shop the tour protects.
    AddScreenshotStep(QStringLiteral("user-access-users"), [](TfmMain& AMain) -> QWidget* {
        TCustomUserAccessManager* manager = UserAccessManager();
        TUserAccessUi* ui = TUserAccessUi::Instance();
        if (!manager || !ui)
            return nullptr;
        // The main window is attached before its menu command is looked up and triggered.
        ui->AttachMainWindow(&AMain);
        AccessWindowsTourProtect(*manager);
        // Modeless just for the trigger: a modal dialog would hold trigger() until somebody closed
        // it, and the step could not return it for the picture.
        ui->SetUsersDialogModeless(true);
        if (QAction* command = AccessWindowsTourCommand(AMain, QStringLiteral("acSetUserRigth1")))
            command->trigger();
        ui->SetUsersDialogModeless(false);
        return ui->UsersDialog();
    });
    AddScreenshotStep(QStringLiteral("user-access-roles"), [](TfmMain&) -> QWidget* {
        TUserAccessUi* ui = TUserAccessUi::Instance();
        // Reuses the dialog the users step opened; without it there is nothing to show, and the
        // step returns null.
        TfmUserAccess* dialog = ui ? ui->UsersDialog() : nullptr;
        if (!dialog)
            return nullptr;
        dialog->show();
        dialog->pcUserAccess()->setCurrentIndex(1);
        // The row is searched by name because the position of the tour's role in the grid is not
        // fixed.
        for (int row = 0; row < dialog->RolesGrid()->rowCount(); ++row) {
            if (dialog->RolesGrid()->item(row, 0)->text() == QStringLiteral("Clerks"))
                dialog->RolesGrid()->setCurrentCell(row, 0);
        }
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("user-access-user-edit"), [](TfmMain& AMain) -> QWidget* {
        TUserAccessUi* ui = TUserAccessUi::Instance();
        TfmUserAccess* dialog = ui ? ui->UsersDialog() : nullptr;
        TCustomUserAccessManager* manager = UserAccessManager();
        // The connection is tested too, because the step reads the roles and users from the
        // database itself.
        if (!dialog || !manager || !manager->MainConnection())
            return nullptr;
        dialog->show();
        dialog->pcUserAccess()->setCurrentIndex(0);
        TUserAccessData data(*manager->MainConnection(), *manager);
        QList<std::pair<int, QString>> roles;
        for (const TUserAccessRole& role : data.Roles())
            roles.append({role.RoleId, role.RoleName});
        // If no user "clerk" is found, the form simply opens with an empty record.
        TUserAccessUser clerk;
        for (const TUserAccessUser& user : data.Users()) {
            if (user.UserName == QStringLiteral("clerk"))
                clerk = user;
        }
        auto* form = new TfmUserEdit(AMain.Ui().Questions(), clerk, roles, {}, false, {}, dialog);
        // The form is shown without waiting for an answer, so no caller would free it; the tour is
        // told to do so.
        FreeAfterScreenshot(form);
        form->show();
        return form;
    });
    AddScreenshotStep(QStringLiteral("user-access-role-edit"), [](TfmMain& AMain) -> QWidget* {
        TUserAccessUi* ui = TUserAccessUi::Instance();
        TfmUserAccess* dialog = ui ? ui->UsersDialog() : nullptr;
        if (!dialog)
            return nullptr;
        dialog->show();
        dialog->pcUserAccess()->setCurrentIndex(1);
        // The role name is given to the form directly, and the step saves no such role.
        auto* form =
            new TfmRoleEdit(AMain.Ui().Questions(), QStringLiteral("Night shift"), {}, {}, dialog);
        FreeAfterScreenshot(form);
        form->show();
        return form;
    });
    // The log window from the menu: the tour's own events.
    AddScreenshotStep(QStringLiteral("user-access-log"), [](TfmMain& AMain) -> QWidget* {
        if (TUserAccessUi* ui = TUserAccessUi::Instance()) {
            // Hidden, not closed, so that it does not cover the log window.
            if (TfmUserAccess* dialog = ui->UsersDialog())
                dialog->hide();
        }
        if (QAction* command =
                AccessWindowsTourCommand(AMain, QStringLiteral("acShowUserAccessLogConsole1")))
            command->trigger();
        if (auto* console = AMain.Ui().OpenWindow<TfmUserAccessConsole>())
            console->ApplyBestFit();
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("user-access-login"), [](TfmMain& AMain) -> QWidget* {
        TCustomUserAccessManager* manager = UserAccessManager();
        if (!manager)
            return nullptr;
        TLoginDialogRequest request;
        request.ProfileName = ManagerSettings().CurrentConfigName();
        // A login name together with Remember and AllowAutoLogin makes TLoginForm start its
        // countdown when shown, so the picture includes the automatic login line.
        request.Login = QStringLiteral("clerk");
        request.Remember = true;
        request.AllowAutoLogin = true;
        auto* form = new TLoginForm(*manager, AMain.Ui().Questions(), request, &AMain);
        FreeAfterScreenshot(form);
        form->show();
        return form;
    });
    AddScreenshotStep(QStringLiteral("user-access-clerk"), [](TfmMain& AMain) -> QWidget* {
        // A clerk's ribbon: the commands of the catalogue stay disabled.
        if (TUserAccessUi* ui = TUserAccessUi::Instance()) {
            ui->AttachMainWindow(&AMain);
            // Only the components see the clerk's rights; the manager's current user stays as it
            // was. The function is also kept for components registered later, until other rights
            // are applied.
            ui->Components().SetComponentPermissions(&AccessWindowsTourClerkRight);
        }
        // Windows may set their commands again here. The denied ones stay disabled, because the
        // component list holds them off.
        AMain.UpdateCommandStates();
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("user-access-locked"), [](TfmMain& AMain) -> QWidget* {
        // Nobody logged in, as after a check that could not be made (the
        // tour's shop has no users). The menu's step below puts it back.
        if (TCustomUserAccessManager* manager = UserAccessManager()) {
            // Has to be read before the rights are cleared, since afterwards the manager no longer
            // knows who was logged in.
            TourLockedAnAdmin = manager->LoggedIn() && manager->UserPermissions().IsAdmin();
            manager->ClearUserRightData();
        }
        if (TUserAccessUi* ui = TUserAccessUi::Instance()) {
            // Takes the rights away from the components, now that the manager has no user; the
            // lock and its message follow.
            ui->ApplyControlPermissions();
            ui->SetMainFormLocked(true,
                QStringLiteral("The users of this shop cannot be checked: Lost connection to "
                               "server during query. Log in again once the shop database "
                               "answers, or with the credentials of your last login."));
        }
        Q_UNUSED(AMain);
        return nullptr;
    });
    // The "User Access" menu of the locked window: "Lo&gin" the only way on.
    AddScreenshotStep(QStringLiteral("user-access-menu"), [](TfmMain& AMain) -> QWidget* {
        // The later pictures show the program unlocked, with the rights it
        // had before the clerk's and the locked pictures.
        UndoAfterScreenshot([] {
            // The manager's rights come back first, because ApplyControlPermissions below works
            // from them. They are restored only if the locked step took them from an
            // administrator.
            if (TCustomUserAccessManager* manager = UserAccessManager();
                manager && TourLockedAnAdmin)
                manager->SetDefaultAdminRightData();
            if (TUserAccessUi* ui = TUserAccessUi::Instance()) {
                ui->SetMainFormLocked(false, {});
                ui->ApplyControlPermissions();
            }
        });
        if (TUserAccessUi* ui = TUserAccessUi::Instance())
            ui->UpdateActions();
        for (QToolButton* button : AMain.findChildren<QToolButton*>()) {
            // The menu's button is recognised by its default action; a tool button may have none,
            // hence the null test.
            if (button->defaultAction()
                && button->defaultAction()->objectName() == QStringLiteral("bsiUserAccess")) {
                // Opens at the button's lower left corner. popup() returns at once, where exec()
                // would wait for a choice.
                AMain.UserAccessMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
                return AMain.UserAccessMenu();
            }
        }
        return nullptr;
    });
}

}  // namespace

void RegisterAccessWindowClasses()
{
    for (const TAccessWindowClass& entry : kAccessWindowClasses)
        RegisterAccessFormClass(QString::fromLatin1(entry.ClassName), entry.Right);
    // Every window a right guards is refused before it is made, whichever
    // way it is opened.
    TfmChildBase::SetCreateCheck([](const QString& AClassName) {
        // Looked up at each check and not captured, so the check also holds up when there is no
        // manager; the window is then made freely.
        if (TCustomUserAccessManager* manager = UserAccessManager()) {
            // A class with no right on record passes unchecked.
            if (const std::optional<int> right = manager->FormRight(AClassName))
                manager->CheckAccessGranted(*right);
        }
    });
}

void RegisterAccessWindows(TUiServices& AUi)
{
    // Done before the manager is made; the window classes and the create check do not depend on
    // it.
    RegisterAccessWindowClasses();
    // Not a leak: the holder makes itself a child of the application object.
    new TAccessWindowsHolder(AUi);
    if (!ScreenshotTourFolder().isEmpty())
        RegisterAccessScreenshotSteps();
}

}  // namespace tb
