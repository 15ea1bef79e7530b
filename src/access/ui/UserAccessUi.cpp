/*
 * Links the user access manager to the program's widgets: it makes the user access actions, puts
 * them in the main window's menu, shows the login and users dialogs, and locks the window behind a
 * panel while nobody may work. The manager calls back through the pointer given to SetUi, and its
 * signals lead to UpdateActions, which sets the enabled state of the actions from the manager's
 * current state. The main window is found lazily, so paths that need it call EnsureMainWindow
 * first and still cope with having none. An application-wide event filter reports keyboard and
 * mouse use to the manager. Other code registers its components by right through the free
 * functions at the end, which reach the one current instance.
 */
#include "access/ui/UserAccessUi.h"

#include "access/UserAccessData.h"
#include "access/ui/LoginForm.h"
#include "access/ui/UserAccessConsole.h"
#include "access/ui/UserAccessForm.h"
#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/TbCore.h"
#include "app/UiServices.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Set at the end of construction and reset in the destructor, but only while it still points at
// the object being destroyed, so a newer instance is not unhooked by an older one.
TUserAccessUi* gUserAccessUi = nullptr;

const QString kUserAccessUiNobody =
    QStringLiteral("Nobody is logged in. Log in to work with this store.");

}  // namespace

// The actions are children of this object, not of the menu, so they exist and can be triggered
// before any main window is attached. The manager gets this object through SetUi only after the
// actions and the timer are ready, because a callback may use them at once.
TUserAccessUi::TUserAccessUi(TUiServices& AUi, TCustomUserAccessManager& AManager)
    : FUi(AUi), FManager(AManager), FManagerAlive(&AManager)
{
    setObjectName(QStringLiteral("dmUserAccessData"));
    FSetUserRigth = new QAction(QStringLiteral("&Users and Permissions..."), this);
    FSetUserRigth->setObjectName(QStringLiteral("acSetUserRigth1"));
    FSetUserRigth->setToolTip(QStringLiteral("Manage users and permissions"));
    FSetUserRigth->setStatusTip(FSetUserRigth->toolTip());
    FShowLog = new QAction(QStringLiteral("User Access Log"), this);
    FShowLog->setObjectName(QStringLiteral("acShowUserAccessLogConsole1"));
    connect(FSetUserRigth, &QAction::triggered, this, &TUserAccessUi::SetUserRigthExecute);
    connect(FShowLog, &QAction::triggered, this, &TUserAccessUi::ShowLogExecute);
    FLogin = new QAction(QStringLiteral("Lo&gin"), this);
    FLogin->setObjectName(QStringLiteral("acLogin1"));
    FLogout = new QAction(QStringLiteral("L&ogout"), this);
    FLogout->setObjectName(QStringLiteral("acLogout1"));
    FDropAccessTable = new QAction(QStringLiteral("Remove Protection"), this);
    FDropAccessTable->setObjectName(QStringLiteral("acDropAccessTable1"));
    FDropAccessTable->setToolTip(QStringLiteral(
        "Remove access_rights table from database and disable user access management"));
    connect(FLogin, &QAction::triggered, this, &TUserAccessUi::LoginExecute);
    connect(FLogout, &QAction::triggered, this, &TUserAccessUi::LogoutExecute);
    connect(FDropAccessTable, &QAction::triggered, this, &TUserAccessUi::DropAccessTableExecute);

    // After an interactive logout the next user gets the dialog at once.
    FTimerShowLogin.setSingleShot(true);
    FTimerShowLogin.setInterval(500);
    // The enabled state is checked when the timer fires, not when it starts: if somebody has
    // signed in during the half second, FLogin is disabled and no dialog appears.
    connect(&FTimerShowLogin, &QTimer::timeout, this, [this] {
        if (FLogin->isEnabled())
            FLogin->trigger();
    });
    connect(&FManager, &TCustomUserAccessManager::LoggedOut, this, [this](bool AInteractive) {
        if (AInteractive)
            FTimerShowLogin.start();
        UpdateActions();
    });
    connect(&FManager, &TCustomUserAccessManager::PermissionsChanged, this,
        &TUserAccessUi::UpdateActions);
    connect(
        &FManager, &TCustomUserAccessManager::LoggedInChanged, this, &TUserAccessUi::UpdateActions);

    // Later registrations take the rights of the user signed in then.
    TCustomUserAccessManager* manager = &FManager;
    // The lambda asks the manager at each call instead of holding a copy of the rights, so the
    // answer follows whoever is signed in at that moment.
    FComponents.SetComponentPermissions(
        [manager](int ARight) { return manager->AccessGranted(ARight); });
    FManager.SetUi(this);
    gUserAccessUi = this;
    qApp->installEventFilter(this);
    UpdateActions();
}

// The catch keeps an exception from leaving the destructor, which would end the program.
// FManagerAlive is tested before FManager is touched, since the reference itself cannot tell
// whether the manager still exists.
TUserAccessUi::~TUserAccessUi()
{
    try {
        if (qApp)
            qApp->removeEventFilter(this);
        if (gUserAccessUi == this)
            gUserAccessUi = nullptr;
        if (FManagerAlive && FManager.Ui() == this)
            FManager.SetUi(nullptr);
        // Both widgets have parents in the main window that may have deleted them already;
        // deleting a null pointer does nothing.
        delete FLockPanel.data();
        delete FUsersDialog.data();
        if (FMain)
            FMain->UserAccessMenu()->clear();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TUserAccessUi.Destroy"));
    }
}

TUserAccessUi* TUserAccessUi::Instance()
{
    return gUserAccessUi;
}

TfmMain* TUserAccessUi::MainWindow() const
{
    return FMain.data();
}

void TUserAccessUi::AttachMainWindow(TfmMain* AMain)
{
    if (!AMain || AMain == FMain)
        return;
    // FMain must be set before the steps below: SetMainFormLocked calls EnsureMainWindow, which
    // would otherwise start attaching again. The early return above makes a second call with the
    // same window harmless, so the menu and panel are not built twice.
    FMain = AMain;
    CreateMenu(AMain->UserAccessMenu());
    AMain->ShowUserAccessMenu();
    // The ribbon's commands follow a change of user at once, not only at
    // the window's next status refresh.
    const QHash<QAction*, int> rights = AMain->CommandRights();
    for (auto it = rights.cbegin(); it != rights.cend(); ++it) {
        // Commands with a right of 0 or less are left unregistered and so are not governed by user
        // rights here.
        if (it.value() > 0)
            FComponents.AddComponent(it.value(), it.key());
    }

    auto* panel = new QFrame(AMain->MdiArea());
    FLockPanel = panel;
    panel->setObjectName(QStringLiteral("pnlUserAccessLocked"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 18, 24, 18);
    auto* title = new QLabel(QStringLiteral("This store is protected"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    FLockReason = new QLabel(panel);
    FLockReason->setObjectName(QStringLiteral("lbLockReason"));
    FLockReason->setWordWrap(true);
    FLockReason->setAlignment(Qt::AlignCenter);
    layout->addWidget(FLockReason);
    FLockLogin = new QPushButton(QStringLiteral("Lo&gin"), panel);
    FLockLogin->setObjectName(QStringLiteral("btnLockLogin"));
    connect(FLockLogin, &QPushButton::clicked, FLogin, &QAction::trigger);
    layout->addWidget(FLockLogin, 0, Qt::AlignHCenter);
    panel->hide();
    AMain->MdiArea()->installEventFilter(this);
    // The window may have been locked before this object knew it. The panel must exist by now, as
    // SetMainFormLocked writes the reason into it.
    if (!AMain->GetUserAccessEnabled())
        SetMainFormLocked(true, FManager.CannotVerifyReason());
    UpdateActions();
}

void TUserAccessUi::CreateMenu(QMenu* AMenu)
{
    if (!AMenu)
        return;
    // QMenu::clear deletes only actions the menu itself owns. These belong to this object, so they
    // survive and can be added again.
    AMenu->clear();
    for (QAction* action : {FSetUserRigth, FLogin, FLogout, FDropAccessTable, FShowLog})
        AMenu->addAction(action);
    // The unique connection lets CreateMenu run repeatedly on one menu without UpdateActions being
    // called several times per opening. Qt supports this flag for member functions but not for
    // lambdas.
    connect(AMenu, &QMenu::aboutToShow, this, &TUserAccessUi::UpdateActions, Qt::UniqueConnection);
    UpdateActions();
}

TfmUserAccess* TUserAccessUi::UsersDialog() const
{
    return FUsersDialog.data();
}

// Makes the dialog on first use and then keeps it. Returns null when there is no main connection
// and no dialog was made earlier, so callers must check.
TfmUserAccess* TUserAccessUi::EnsureUsersDialog()
{
    if (!FUsersDialog) {
        if (!FManager.MainConnection())
            return nullptr;
        EnsureMainWindow();
        FUsersDialog = new TfmUserAccess(FManager, FUi.Questions(), FMain.data());
    }
    return FUsersDialog.data();
}

// With protection off, this first asks for consent and a password, creates the access tables and
// applies the permissions; cancelling either question changes nothing.
void TUserAccessUi::SetUserRigthExecute()
{
    try {
        if (FManager.UserRightTableExists() == TAccessControlState::Off) {
            if (!FUi.Questions().ConfirmEnableAccessManagement())
                return;
            // The first administrator's own password: no shop is protected
            // by a password every installation knows.
            const QString password = FUi.Questions().AskAdministratorPassword();
            if (password.isEmpty())
                return;
            FManager.CreateUserAccessDB(password);
            FManager.SetControlPermissions();
        }
        // Asked afresh instead of in an else branch, so that a shop protected just above goes
        // straight on to the users dialog. The modeless path returns before the log-out timer is
        // started below, since show() comes back while the dialog is still open.
        if (FManager.AccessControlState() == TAccessControlState::On) {
            TfmUserAccess* dialog = EnsureUsersDialog();
            if (dialog && FUsersDialogModeless) {
                dialog->show();
                return;
            }
            if (dialog)
                FUi.Questions().RunDialog(*dialog);
            FManager.StartLogoutTimer();
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmUserAccessData.acSetUserRigth1Execute()"));
    }
    UpdateActions();
}

void TUserAccessUi::ShowLogExecute()
{
    try {
        ShowUserAccessConsole(FUi);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmUserAccessData.acShowUserAccessLogConsole1Execute()"));
    }
}

// Login and Logout depend on whether a user name is present, a name of blanks counting as nobody.
// For example, an ordinary user in a protected shop gets Login off, Logout on and Remove
// Protection off; an administrator gets the last one on too.
void TUserAccessUi::UpdateActions()
{
    const TUserPermissions& user = FManager.UserPermissions();
    const bool someone = !user.UserName.trimmed().isEmpty();
    const bool on = FManager.AccessControlState() == TAccessControlState::On;
    FSetUserRigth->setEnabled(FManager.LoggedIn());
    FShowLog->setEnabled(FManager.AccessGranted(33));
    FLogin->setEnabled(!someone);
    FLogout->setEnabled(someone && on);
    FDropAccessTable->setEnabled(on && someone && user.IsAdmin());
}

void TUserAccessUi::LoginExecute()
{
    try {
        // A login started by hand cancels the pending automatic one, which could otherwise open a
        // second dialog.
        FTimerShowLogin.stop();
        if (FManager.LoginOnStart())
            FManager.SetControlPermissions();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmUserAccessData.acLogin1Execute()"));
    }
    UpdateActions();
}

void TUserAccessUi::LogoutExecute()
{
    try {
        if (FUi.Questions().ConfirmLogout())
            FManager.Logout(true);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmUserAccessData.acLogout1Execute()"));
    }
    UpdateActions();
}

void TUserAccessUi::DropAccessTableExecute()
{
    try {
        if (!FUi.Questions().ConfirmRemoveProtection())
            return;
        // The rights are applied again and the window unlocked only when the drop succeeded; after
        // a refusal or an exception the lock stays as it was.
        if (FManager.DropUserAccessDB()) {
            FManager.SetControlPermissions();
            SetMainFormLocked(false, {});
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmUserAccessData.acDropAccessTable1Execute()"));
    }
    UpdateActions();
}

bool TUserAccessUi::ExecLoginDialog(const TLoginDialogRequest& ARequest)
{
    HideSplash();
    EnsureMainWindow();
    TLoginForm form(FManager, FUi.Questions(), ARequest, FMain.data());
    form.SetCountdownStepMs(FCountdownStepMs);
    // Closed after a login only: OK refused leaves the dialog open.
    return FUi.Questions().RunDialog(form) == mrOk && form.ModalResult() == mrOk;
}

void TUserAccessUi::EnsureMainWindow()
{
    // The program's main window, made before its first connect.
    if (!FMain) {
        // If the main form is missing or of another class, the cast gives null and
        // AttachMainWindow ignores it, so FMain stays null and the next call tries again.
        if (TTbCore* core = TbCore())
            AttachMainWindow(qobject_cast<TfmMain*>(core->MainForm()));
    }
}

void TUserAccessUi::SetMainFormLocked(bool ALocked, const QString& AReason)
{
    EnsureMainWindow();
    if (FMain)
        FMain->SetUserAccessEnabled(!ALocked);
    if (FLockPanel) {
        // The text is set before PlaceLockPanel, because the wrapped reason decides the panel's
        // height.
        FLockReason->setText(AReason.isEmpty() ? kUserAccessUiNobody : AReason);
        FLockPanel->setVisible(ALocked);
        if (ALocked) {
            PlaceLockPanel();
            FLockPanel->raise();
        }
    }
    UpdateActions();
}

void TUserAccessUi::ApplyControlPermissions()
{
    EnsureMainWindow();
    TCustomUserAccessManager* manager = &FManager;
    FComponents.SetComponentPermissions(
        [manager](int ARight) { return manager->AccessGranted(ARight); });
    // Gives the ribbon's rules (profile kind, open windows) their say again.
    if (FMain)
        FMain->UpdateCommandStates();
    UpdateActions();
}

void TUserAccessUi::CloseNotAllowedForms()
{
    EnsureMainWindow();
    if (!FMain)
        return;
    try {
        // subWindowList returns a list of its own, so closing windows does not disturb the loop.
        // close() is a request that a window may decline.
        for (QMdiSubWindow* sub : FMain->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            QWidget* window = sub->widget();
            if (window && !FManager.FormAllowed(MetaClassName(window)))
                sub->close();
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomUserAccessManager.CloseNotAllowedForms()"));
    }
}

bool TUserAccessUi::ModalDialogOpen()
{
    // Only an open modal dialog holds the idle log-out back: a main window
    // left in front of an empty desk does not.
    return QApplication::activeModalWidget() != nullptr;
}

void TUserAccessUi::HideSplash()
{
    TfmSplash::HideSplash(false, -1);
}

// Only watches: the base implementation returns false, so each event goes on to its receiver.
bool TUserAccessUi::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (FManagerAlive)
            FManager.NotifyUserActivity();
        break;
    case QEvent::Resize:
        if (FMain && AWatched == FMain->MdiArea())
            PlaceLockPanel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

void TUserAccessUi::PlaceLockPanel()
{
    if (!FLockPanel || !FMain)
        return;
    QWidget* area = FMain->MdiArea();
    // The width is the area less 40, kept between 240 and 460: an area 1000 wide gives 460, 400
    // gives 360 and 200 gives 240. The width is fixed before adjustSize so that the height fits
    // the wrapped text. A third of the spare height goes above the panel: 600 high with a panel of
    // 150 puts it at 150.
    const int width = qMin(460, qMax(240, area->width() - 40));
    FLockPanel->setFixedWidth(width);
    FLockPanel->adjustSize();
    FLockPanel->move(
        (area->width() - FLockPanel->width()) / 2, (area->height() - FLockPanel->height()) / 3);
}

// Without a current instance the call does nothing and the components are not remembered, so they
// have to be registered after the TUserAccessUi is made.
void RegisterAccessComponents(int ARight, std::initializer_list<QObject*> AComponents)
{
    if (TUserAccessUi* ui = TUserAccessUi::Instance()) {
        for (QObject* component : AComponents)
            ui->Components().AddComponent(ARight, component);
    }
}

void UnRegisterAccessComponents(QObject* AOwner)
{
    if (TUserAccessUi* ui = TUserAccessUi::Instance())
        ui->Components().RemoveComponentsForOwner(AOwner);
}

}  // namespace tb
