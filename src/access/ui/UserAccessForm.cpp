/*
 * Lets an administrator edit the users and roles kept in the shop database; anybody else sees the
 * same pages with their editors disabled. Each show reads both lists through Data() into FUsers
 * and FRoles, and row N of a grid stands for element N of its list. Changes to users are written
 * at once, but the ticks of a role wait in the permissions grid, with FRoleModified set and
 * FLastRoleId naming the role, until PostPendingRole() writes them. That must happen before
 * another role is shown or the lists are read again, since both replace the ticks. While
 * SkipSwitchToEditMode is above zero, changes come from code and do not count as edits.
 */
#include "access/ui/UserAccessForm.h"

#include "access/AccessRows.h"
#include "access/UserAccessManager.h"
#include "access/ui/UserEditForms.h"
#include "app/KqHintPanel.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/widgets/GradientPanel.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <set>

namespace tb {

namespace {

const QString kAdminRightsCaption = QStringLiteral("Administrator rights");
constexpr int kPermissionCaptionColumn = 0;

QAction* UserAccessFormAction(
    QWidget* AOwner, const QString& AName, const QString& ACaption, const QString& AHint)
{
    auto* action = new QAction(ACaption, AOwner);
    action->setObjectName(AName);
    action->setToolTip(AHint);
    action->setStatusTip(AHint);
    return action;
}

QTableWidget* UserAccessFormGrid(
    QWidget* AParent, const QString& AName, const QStringList& AColumns)
{
    auto* grid = new QTableWidget(0, int(AColumns.size()), AParent);
    grid->setObjectName(AName);
    grid->setHorizontalHeaderLabels(AColumns);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    // The right-click menu is made from the actions added to the grid itself, which is why the
    // page builders add each action to the toolbar and to the grid.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

// The filter row's pattern: "%" any run, "_" one character, letter case
// ignored; it matches the start of a caption.
bool UserAccessFormLike(const QString& AText, const QString& APattern)
{
    QString expression;
    // Each character is translated by itself, and all but the two wildcards are escaped, so a
    // typed "(" or "." is looked for as it stands. The pattern "a_c%" becomes "a.c.*" and matches
    // "ABC list".
    for (const QChar c : APattern) {
        if (c == u'%')
            expression += QStringLiteral(".*");
        else if (c == u'_')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the expression cover the whole caption, and the added ".*" takes whatever
    // follows the pattern. So "ord" finds "Orders" but not "Edit orders", while "%ord" finds both.
    return QRegularExpression(
        QRegularExpression::anchoredPattern(expression + QStringLiteral(".*")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption)
        .match(AText)
        .hasMatch();
}

}  // namespace

// Builds the pages without reading users or roles; that waits for showEvent().
// FillPermissionRows() has to follow BuildRolesPage(), which makes the grid it fills. The tab
// signal is connected last, so adding the tabs does not reach PostPendingRole().
TfmUserAccess::TfmUserAccess(
    TCustomUserAccessManager& AManager, IUiQuestions& AQuestions, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Users and Permissions")), FManager(AManager),
      FQuestions(AQuestions)
{
    setObjectName(QStringLiteral("fmUserAccess"));
    SetFormDescription(QStringLiteral("Manage users and permissions"));
    HelpDefBtn()->hide();
    resize(860, 600);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(8, 6, 8, 6);
    FPages = new QTabWidget(ContentPanel());
    FPages->setObjectName(QStringLiteral("pcUserAccess"));
    layout->addWidget(FPages);
    auto* users = new QWidget(FPages);
    users->setObjectName(QStringLiteral("tsUsers"));
    auto* roles = new QWidget(FPages);
    roles->setObjectName(QStringLiteral("tsRoles"));
    FPages->addTab(users, QStringLiteral("Users"));
    FPages->addTab(roles, QStringLiteral("Roles"));
    BuildUsersPage(users);
    BuildRolesPage(roles);
    FillPermissionRows();
    connect(FPages, &QTabWidget::currentChanged, this, [this] { PostPendingRole(); });
}

TfmUserAccess::~TfmUserAccess() = default;

// Makes the data object at first use and again when the manager's main connection is another one,
// so that no work goes to a connection left behind. It throws without a connection, so callers
// here keep it inside a try block.
TUserAccessData& TfmUserAccess::Data()
{
    TTbConnection* connection = FManager.MainConnection();
    if (!connection)
        throw Exception(QStringLiteral("There is no connection to the shop database."));
    if (!FData || connection != FDataConnection) {
        FData = std::make_unique<TUserAccessData>(*connection, FManager);
        FDataConnection = connection;
    }
    return *FData;
}

void TfmUserAccess::BuildUsersPage(QWidget* APage)
{
    auto* layout = new QVBoxLayout(APage);
    auto* bar = new QToolBar(APage);
    bar->setObjectName(QStringLiteral("tbUsers"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FAddUser = UserAccessFormAction(
        this, QStringLiteral("acAddUser"), QStringLiteral("Add"), QStringLiteral("Add New User"));
    FEditUser = UserAccessFormAction(this, QStringLiteral("acEditUser"), QStringLiteral("Edit"),
        QStringLiteral("Edit Selected User"));
    FDelUser = UserAccessFormAction(this, QStringLiteral("acDelUser"), QStringLiteral("Delete"),
        QStringLiteral("Delete Selected Users"));
    connect(FAddUser, &QAction::triggered, this, &TfmUserAccess::AddUser);
    connect(FEditUser, &QAction::triggered, this, &TfmUserAccess::EditUser);
    connect(FDelUser, &QAction::triggered, this, &TfmUserAccess::DeleteUsers);
    // The users list never shows a password.
    FUsersGrid = UserAccessFormGrid(APage, QStringLiteral("UsersGrid"),
        {QStringLiteral("User name"), QStringLiteral("Role"), QStringLiteral("Status")});
    FUsersGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FUsersGrid->setColumnWidth(0, 220);
    FUsersGrid->setColumnWidth(1, 220);
    for (QAction* action : {FAddUser, FEditUser, FDelUser}) {
        bar->addAction(action);
        FUsersGrid->addAction(action);
    }
    FUsersGrid->installEventFilter(this);
    connect(FUsersGrid, &QTableWidget::itemDoubleClicked, this, [this] { EditUser(); });
    connect(FUsersGrid, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
    layout->addWidget(bar);
    layout->addWidget(FUsersGrid, 1);
    FUsersHint = new TKqHintPanel(APage);
    FUsersHint->setObjectName(QStringLiteral("hpUsers"));
    FUsersHint->SetLabelText(QStringLiteral(
        "The first administrator logs in as <b>admin</b> with the password chosen when "
        "protection was switched on; give that account a name and a password of your own. "
        "These users are kept in a separate table of the current database: they are not the "
        "login of the database itself."));
    FUsersHint->setFixedHeight(64);
    layout->addWidget(FUsersHint);
}

void TfmUserAccess::BuildRolesPage(QWidget* APage)
{
    auto* layout = new QHBoxLayout(APage);
    auto* left = new QVBoxLayout;
    auto* bar = new QToolBar(APage);
    bar->setObjectName(QStringLiteral("tbRoles"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FAddRole = UserAccessFormAction(
        this, QStringLiteral("acAddRole"), QStringLiteral("Add"), QStringLiteral("Add Role"));
    FEditRole = UserAccessFormAction(this, QStringLiteral("acEditRole"), QStringLiteral("Edit"),
        QStringLiteral("Edit Focused Role"));
    FDelRole = UserAccessFormAction(this, QStringLiteral("acDelRole"), QStringLiteral("Delete"),
        QStringLiteral("Delete Selected Role"));
    connect(FAddRole, &QAction::triggered, this, &TfmUserAccess::AddRole);
    connect(FEditRole, &QAction::triggered, this, &TfmUserAccess::EditRole);
    connect(FDelRole, &QAction::triggered, this, &TfmUserAccess::DeleteRole);
    FRolesGrid =
        UserAccessFormGrid(APage, QStringLiteral("RolesGrid"), {QStringLiteral("Role Name")});
    FRolesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (QAction* action : {FAddRole, FEditRole, FDelRole}) {
        bar->addAction(action);
        FRolesGrid->addAction(action);
    }
    FRolesGrid->installEventFilter(this);
    connect(FRolesGrid, &QTableWidget::itemDoubleClicked, this, [this] { EditRole(); });
    // By now the current row is the new one, but FLastRoleId and the ticks still belong to the
    // role being left. PostPendingRole() depends on that; if ShowFocusedRole() ran first, it would
    // reload the ticks and drop the unsaved ones.
    connect(FRolesGrid, &QTableWidget::currentCellChanged, this, [this] {
        // The ticks of the role left go first.
        PostPendingRole();
        ShowFocusedRole();
        UpdateActions();
    });
    left->addWidget(bar);
    left->addWidget(FRolesGrid, 1);
    layout->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    FAdminRights = new QCheckBox(kAdminRightsCaption, APage);
    FAdminRights->setObjectName(QStringLiteral("cbAdminRights"));
    connect(FAdminRights, &QCheckBox::toggled, this, &TfmUserAccess::AdminRightsChanged);
    right->addWidget(FAdminRights);
    // Kept as a template, because the title is built from it anew for each role shown; arg()
    // returns a new string and leaves the "%1" in place.
    fPermissionGroupCaption = QStringLiteral("Permissions for \"%1\"");
    FPermissionsGroup = new QGroupBox(fPermissionGroupCaption.arg(QString()), APage);
    FPermissionsGroup->setObjectName(QStringLiteral("gbPermissions"));
    auto* group = new QVBoxLayout(FPermissionsGroup);
    auto* rightsBar = new QToolBar(FPermissionsGroup);
    rightsBar->setObjectName(QStringLiteral("tbRights"));
    rightsBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FCheckAll = UserAccessFormAction(this, QStringLiteral("acCheckAll"),
        QStringLiteral("Check All"), QStringLiteral("Check all rights"));
    FUncheckAll = UserAccessFormAction(this, QStringLiteral("acUncheckAll"),
        QStringLiteral("Uncheck All"), QStringLiteral("Uncheck all rights"));
    FInvert = UserAccessFormAction(this, QStringLiteral("acInvertSelection"),
        QStringLiteral("Invert Selection"), QStringLiteral("Invert selection"));
    connect(FCheckAll, &QAction::triggered, this, [this] { SetAllPermissions(1); });
    connect(FUncheckAll, &QAction::triggered, this, [this] { SetAllPermissions(0); });
    connect(FInvert, &QAction::triggered, this, [this] { SetAllPermissions(-1); });
    group->addWidget(rightsBar);
    FFilter = new QLineEdit(FPermissionsGroup);
    FFilter->setObjectName(QStringLiteral("edPermissionsFilter"));
    FFilter->setPlaceholderText(QStringLiteral("Filter the options"));
    FFilter->setClearButtonEnabled(true);
    // Typing "o" into the empty filter gives "%o". If the user then deletes the "%", the remaining
    // "o" stays as it is, since fNeedAddPrefix is already false, and the filter matches the start
    // of captions only. The setText() below does not send textEdited, so this handler is not
    // entered again.
    connect(FFilter, &QLineEdit::textEdited, this, [this](const QString& AText) {
        // The first character typed into an empty filter matches anywhere.
        if (fNeedAddPrefix && AText.size() == 1 && AText != QStringLiteral("%")) {
            FFilter->setText(u'%' + AText);
            FFilter->setCursorPosition(int(FFilter->text().size()));
        }
        fNeedAddPrefix = FFilter->text().isEmpty();
        ApplyFilter();
    });
    // textEdited is not sent when code changes the text. An emptied filter is therefore caught
    // here too, so that all rows come back and the next first character gets its prefix again.
    connect(FFilter, &QLineEdit::textChanged, this, [this](const QString& AText) {
        if (AText.isEmpty()) {
            fNeedAddPrefix = true;
            ApplyFilter();
        }
    });
    group->addWidget(FFilter);
    FPermissionsGrid = UserAccessFormGrid(FPermissionsGroup, QStringLiteral("PermissionsGrid"),
        {QStringLiteral("Options"), QString(), QString()});
    // This grid departs from what UserAccessFormGrid() sets: single cells are selected instead of
    // rows, and the spare width goes to the caption column instead of the last one.
    FPermissionsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FPermissionsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FPermissionsGrid->horizontalHeader()->setSectionResizeMode(
        kPermissionCaptionColumn, QHeaderView::Stretch);
    FPermissionsGrid->horizontalHeader()->setStretchLastSection(false);
    for (QAction* action : {FCheckAll, FUncheckAll, FInvert}) {
        rightsBar->addAction(action);
        FPermissionsGrid->addAction(action);
    }
    connect(
        FPermissionsGrid, &QTableWidget::itemChanged, this, &TfmUserAccess::PermissionCheckChanged);
    group->addWidget(FPermissionsGrid, 1);
    right->addWidget(FPermissionsGroup, 1);
    FAdminHint =
        new QLabel(QStringLiteral("To setup other permissions please uncheck \"%1\" checkbox")
                       .arg(kAdminRightsCaption),
            APage);
    FAdminHint->setObjectName(QStringLiteral("lbAdminHint"));
    FAdminHint->setWordWrap(true);
    FAdminHint->setAlignment(Qt::AlignCenter);
    FAdminHint->hide();
    right->addWidget(FAdminHint, 1);
    FRolesHint = new TKqHintPanel(APage);
    FRolesHint->setObjectName(QStringLiteral("hpRoles"));
    FRolesHint->SetLabelText(QStringLiteral(
        "Checking an item grants that permission to the selected role. Anybody with direct "
        "access to the database can override these restrictions."));
    FRolesHint->setFixedHeight(62);
    right->addWidget(FRolesHint);
    layout->addLayout(right, 3);
}

void TfmUserAccess::FillPermissionRows()
{
    // The grid's itemChanged signal is already connected, and placing the cells would send it for
    // each of them as if the user had ticked something.
    const QSignalBlocker quiet(FPermissionsGrid);
    TAccessRowList& rows = FManager.Rows();
    FPermissionsGrid->setRowCount(rows.Count());
    // FRowRights runs parallel to the grid rows and holds the rights of columns 1 and 2, with null
    // for a cell without a right. The pointers come from the manager's row list and are only
    // borrowed here.
    FRowRights.assign(size_t(rows.Count()), {nullptr, nullptr});
    for (int i = 0; i < rows.Count(); ++i) {
        TAccessRow* row = rows.Items(i);
        auto* caption = new QTableWidgetItem(row->Caption().left(64));
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        caption->setData(Qt::UserRole, i);
        FPermissionsGrid->setItem(i, kPermissionCaptionColumn, caption);
        // Cell 0 of the access row goes to grid column 1 and cell 1 to column 2, as column 0 holds
        // the caption.
        for (int cell = 0; cell < 2; ++cell) {
            TAccessRight* right = row->Items(cell);
            auto* item = new QTableWidgetItem;
            if (right) {
                item->setText(right->Caption());
                // ItemIsUserCheckable is more than looks: ApplyRightRelations() and
                // SetAllPermissions() test this flag to pass over cells that hold no right.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                item->setCheckState(Qt::Unchecked);
                (cell == 0 ? FRowRights[size_t(i)].first : FRowRights[size_t(i)].second) = right;
            } else {
                // The second cell of an "Enable" row holds nothing.
                item->setFlags(Qt::NoItemFlags);
            }
            FPermissionsGrid->setItem(i, cell + 1, item);
        }
    }
    FPermissionsGrid->resizeColumnToContents(1);
    FPermissionsGrid->resizeColumnToContents(2);
}

// Finds a row by its exact caption, letter case included, and returns -1 if there is none. Rows
// hidden by the filter are found too. Captions are cut to 64 characters when the grid is filled,
// so a longer text never matches.
int TfmUserAccess::PermissionRow(const QString& ACaption) const
{
    for (int row = 0; row < FPermissionsGrid->rowCount(); ++row) {
        if (FPermissionsGrid->item(row, kPermissionCaptionColumn)->text() == ACaption)
            return row;
    }
    return -1;
}

void TfmUserAccess::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // Spontaneous shows come from the window system, for example after the window was minimised.
    // Reloading then would move the focus and the open page under the user's hands.
    if (AEvent->spontaneous())
        return;
    // Set before the calls below, because UpdateActions() and RefreshData() both decide by
    // FIsAdmin what may be edited.
    FIsAdmin = FManager.LoggedIn() && FManager.UserPermissions().IsAdmin();
    UpdateAdminRight();
    FPages->setCurrentIndex(0);
    ApplyAdminMode(FIsAdmin);
    RefreshData();
}

bool TfmUserAccess::CanClose(int AResult)
{
    // The base class is asked first: if it refuses to close, nothing is written and the ticks stay
    // pending.
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    // Whichever way it closes, the ticks of the shown role are kept.
    PostPendingRole();
    return true;
}

void TfmUserAccess::ApplyAdminMode(bool AAdmin)
{
    // Anybody else reads the pages: the lists and the ticks stay as they are.
    for (QWidget* editor : {static_cast<QWidget*>(FUsersGrid), static_cast<QWidget*>(FRolesGrid),
             static_cast<QWidget*>(FPermissionsGrid), static_cast<QWidget*>(FFilter),
             static_cast<QWidget*>(FAdminRights)})
        editor->setEnabled(AAdmin);
    BitBtn2()->setEnabled(AAdmin);
    // OK stays usable for everybody, so a user who may only read can still close the dialog with
    // it.
    bbOk()->setEnabled(true);
    UpdateActions();
    if (AAdmin)
        FUsersGrid->setFocus();
}

// Must run after each change of the focus, the lists or FIsAdmin, since the actions do not follow
// these by themselves. With an empty roles list, for instance, only adding a role remains enabled
// for an administrator.
void TfmUserAccess::UpdateActions()
{
    const bool userFocused = FocusedUser() != nullptr;
    const bool roleFocused = FocusedRole() != nullptr;
    FAddUser->setEnabled(FIsAdmin);
    FEditUser->setEnabled(FIsAdmin && userFocused);
    FDelUser->setEnabled(FIsAdmin && userFocused);
    FAddRole->setEnabled(FIsAdmin);
    FEditRole->setEnabled(FIsAdmin && roleFocused);
    FDelRole->setEnabled(FIsAdmin && roleFocused);
    for (QAction* action : {FCheckAll, FUncheckAll, FInvert})
        action->setEnabled(FIsAdmin && roleFocused);
}

void TfmUserAccess::Tell(const QString& AText)
{
    FQuestions.TellUserAccessWarning(AText);
}

void TfmUserAccess::RefreshData()
{
    // The ticks are still those of FLastRoleId here. They are written before the lists are
    // replaced, so the read below already brings them back.
    PostPendingRole();
    // A failed read is told and the grids are then filled from what the lists hold. If Roles()
    // throws after Users() succeeded, the users are new and the roles are those of the previous
    // read.
    try {
        FUsers = Data().Users();
        FRoles = Data().Roles();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmUserAccess.RefreshData()"));
        Tell(ExceptionText(E));
    }
    // Makes ShowFocusedRole() below load the ticks even if the same role gets the focus again,
    // because its permissions may have changed in the database.
    FLastRoleId = -1;
    {
        // Changing the row count can move the current cell. With signals on, the handlers would
        // run against half-filled grids and show a role in the middle of the refill.
        const QSignalBlocker quietUsers(FUsersGrid);
        const QSignalBlocker quietRoles(FRolesGrid);
        FUsersGrid->setRowCount(int(FUsers.size()));
        for (int row = 0; row < int(FUsers.size()); ++row) {
            const TUserAccessUser& user = FUsers[size_t(row)];
            // Stays empty when no role has the user's role id, so the cell is blank instead of
            // naming a wrong role.
            QString role;
            for (const TUserAccessRole& r : FRoles) {
                if (r.RoleId == user.RoleId)
                    role = r.RoleName;
            }
            FUsersGrid->setItem(row, 0, new QTableWidgetItem(user.UserName));
            FUsersGrid->setItem(row, 1, new QTableWidgetItem(role));
            FUsersGrid->setItem(row, 2,
                new QTableWidgetItem(user.UserStatus == 1 ? cvActive
                        : user.UserStatus == 0            ? cvInactive
                                                          : QString()));
            // The role and the status are chosen in the list itself, but
            // not in the current user's own row.
            FUsersGrid->removeCellWidget(row, 1);
            FUsersGrid->removeCellWidget(row, 2);
            // Rows without boxes keep their plain texts. The boxes of the previous fill were
            // removed above, since this row may have belonged to another user then.
            if (FIsAdmin && !FManager.IsCurrentUser(user.UserName)) {
                auto* roleBox = new QComboBox(FUsersGrid);
                roleBox->setObjectName(QStringLiteral("cbRole_%1").arg(user.UserId));
                for (const TUserAccessRole& r : FRoles)
                    roleBox->addItem(r.RoleName, r.RoleId);
                // findData() gives -1 for a role id that is not in the list, which leaves the box
                // without a choice.
                roleBox->setCurrentIndex(roleBox->findData(user.RoleId));
                auto* statusBox = new QComboBox(FUsersGrid);
                statusBox->setObjectName(QStringLiteral("cbStatus_%1").arg(user.UserId));
                statusBox->addItem(cvActive, 1);
                statusBox->addItem(cvInactive, 0);
                statusBox->setCurrentIndex(statusBox->findData(user.UserStatus));
                const int id = user.UserId;
                // The activated signal is sent for a choice by the user, not for
                // setCurrentIndex(), so ChangeUserCell() can set the box back without being called
                // again. The user's id is captured, not the row, and ChangeUserCell() looks the
                // row up itself.
                connect(roleBox, &QComboBox::activated, this, [this, id, roleBox] {
                    ChangeUserCell(id, roleBox->currentData().toInt(), -1);
                });
                connect(statusBox, &QComboBox::activated, this, [this, id, statusBox] {
                    ChangeUserCell(id, -1, statusBox->currentData().toInt());
                });
                FUsersGrid->setCellWidget(row, 1, roleBox);
                FUsersGrid->setCellWidget(row, 2, statusBox);
            }
        }
        FRolesGrid->setRowCount(int(FRoles.size()));
        for (int row = 0; row < int(FRoles.size()); ++row)
            FRolesGrid->setItem(row, 0, new QTableWidgetItem(FRoles[size_t(row)].RoleName));
    }
    // The current user and its role come first into view.
    for (const TUserAccessUser& user : FUsers) {
        if (FManager.IsCurrentUser(user.UserName))
            FocusUser(user.UserId);
    }
    // The user's own role wins, else the first one. With the roles 4 and 9, role 9 is focused if
    // it is the user's own, role 4 if neither is; with no roles the id is -1 and FocusRole() finds
    // nothing.
    int ownRole = FRoles.empty() ? -1 : FRoles.front().RoleId;
    for (const TUserAccessRole& role : FRoles) {
        if (FManager.IsCurrentUserRole(role.RoleName))
            ownRole = role.RoleId;
    }
    FocusRole(ownRole);
    // Called directly because currentCellChanged is not sent when the focused cell was already the
    // current one, as after a refresh that leaves the focus in the same row.
    ShowFocusedRole();
    UpdateActions();
}

// Writes one cell of the users list. An argument of -1 means "not changed": (7, 3, -1) gives user
// 7 the role 3 and leaves the status alone. Only this row is updated afterwards; a full
// RefreshData() would take away the box whose signal is being handled.
void TfmUserAccess::ChangeUserCell(int AUserId, int ARoleId, int AStatus)
{
    for (int row = 0; row < int(FUsers.size()); ++row) {
        TUserAccessUser& stored = FUsers[size_t(row)];
        if (stored.UserId != AUserId)
            continue;
        TUserAccessUser user = stored;
        if (ARoleId >= 0)
            user.RoleId = ARoleId;
        if (AStatus >= 0)
            user.UserStatus = AStatus;
        QString failed;
        try {
            // A changed cell is written at once; the password stays.
            failed = Data().PostUser(user, {});
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmUserAccess.UsersGridCellChanged()"));
            failed = ExceptionText(E).trimmed();
        }
        if (!failed.isEmpty()) {
            Tell(failed);
            // After a refusal the old values go through the same lines as new ones, which puts the
            // box back to what is stored.
            user = stored;
        }
        stored = user;
        const QSignalBlocker quiet(FUsersGrid);
        for (const TUserAccessRole& role : FRoles) {
            if (role.RoleId == user.RoleId)
                FUsersGrid->item(row, 1)->setText(role.RoleName);
        }
        FUsersGrid->item(row, 2)->setText(user.UserStatus == 1 ? cvActive : cvInactive);
        if (auto* box = qobject_cast<QComboBox*>(FUsersGrid->cellWidget(row, 1)))
            box->setCurrentIndex(box->findData(user.RoleId));
        if (auto* box = qobject_cast<QComboBox*>(FUsersGrid->cellWidget(row, 2)))
            box->setCurrentIndex(box->findData(user.UserStatus));
        return;
    }
}

// Does nothing for an id that is not in the list, so callers may pass -1 for "no user".
void TfmUserAccess::FocusUser(int AUserId)
{
    for (int row = 0; row < int(FUsers.size()); ++row) {
        if (FUsers[size_t(row)].UserId == AUserId) {
            FUsersGrid->setCurrentCell(row, 0);
            return;
        }
    }
}

void TfmUserAccess::FocusRole(int ARoleId)
{
    for (int row = 0; row < int(FRoles.size()); ++row) {
        if (FRoles[size_t(row)].RoleId == ARoleId) {
            FRolesGrid->setCurrentCell(row, 0);
            return;
        }
    }
}

// The pointer leads into FUsers and is void once RefreshData() has replaced the list; callers that
// need the user after that copy it or its id first. The range check covers a current row that has
// no element in the list.
const TUserAccessUser* TfmUserAccess::FocusedUser() const
{
    const int row = FUsersGrid->currentRow();
    return row >= 0 && row < int(FUsers.size()) ? &FUsers[size_t(row)] : nullptr;
}

const TUserAccessRole* TfmUserAccess::FocusedRole() const
{
    const int row = FRolesGrid->currentRow();
    return row >= 0 && row < int(FRoles.size()) ? &FRoles[size_t(row)] : nullptr;
}

bool TfmUserAccess::IsOwnRoleFocused() const
{
    const TUserAccessRole* role = FocusedRole();
    return role && FManager.IsCurrentUserRole(role->RoleName);
}

void TfmUserAccess::ShowFocusedRole()
{
    const TUserAccessRole* role = FocusedRole();
    const int id = role ? role->RoleId : -1;
    // Showing the same role again would overwrite ticks not yet written. Past this point they are
    // dropped without being written, so callers post them beforehand.
    if (id == FLastRoleId)
        return;
    FLastRoleId = id;
    FRoleModified = false;
    FPermissionsGroup->setTitle(fPermissionGroupCaption.arg(role ? role->RoleName : QString()));
    PermissionsToGrid(role ? role->Permissions : TPermissions());
}

void TfmUserAccess::PermissionsToGrid(const TPermissions& APermissions)
{
    // Both setChecked() and setCheckState() send signals that end in MarkRoleModified(); without
    // the counter, merely showing a role would mark it as edited. The guard lowers it on each way
    // out.
    ++SkipSwitchToEditMode;
    const TScopeExit leave([this] { --SkipSwitchToEditMode; });
    FAdminRights->setChecked(APermissions.IsAdmin());
    // Needed besides setChecked(), which sends no signal when the box already has that state.
    UpdateAdminRight();
    for (int row = 0; row < FPermissionsGrid->rowCount(); ++row) {
        const auto& [first, second] = FRowRights[size_t(row)];
        if (first)
            FPermissionsGrid->item(row, 1)->setCheckState(
                APermissions.Has(first->ID()) ? Qt::Checked : Qt::Unchecked);
        if (second)
            FPermissionsGrid->item(row, 2)->setCheckState(
                APermissions.Has(second->ID()) ? Qt::Checked : Qt::Unchecked);
    }
}

// The reverse of PermissionsToGrid(). The cells are read even while the administrator box hides
// them, so the ticks made before it was set are handed on together with it.
TPermissions TfmUserAccess::PermissionsFromGrid() const
{
    TPermissions permissions;
    permissions.Set(kAdministratorRight, FAdminRights->isChecked());
    for (int row = 0; row < FPermissionsGrid->rowCount(); ++row) {
        const auto& [first, second] = FRowRights[size_t(row)];
        if (first)
            permissions.Set(
                first->ID(), FPermissionsGrid->item(row, 1)->checkState() == Qt::Checked);
        if (second)
            permissions.Set(
                second->ID(), FPermissionsGrid->item(row, 2)->checkState() == Qt::Checked);
    }
    return permissions;
}

void TfmUserAccess::MarkRoleModified()
{
    if (SkipSwitchToEditMode > 0 || FLastRoleId < 0)
        return;
    FRoleModified = true;
}

// Writes the ticks of role FLastRoleId if the user changed them. It returns false only when the
// write was refused or threw, and true also when there was nothing to write.
bool TfmUserAccess::PostPendingRole()
{
    if (!FRoleModified || FLastRoleId < 0)
        return true;
    // Cleared before the write, so that a call arriving while the warning is open does not post
    // the same ticks a second time.
    FRoleModified = false;
    for (TUserAccessRole& stored : FRoles) {
        if (stored.RoleId != FLastRoleId)
            continue;
        TUserAccessRole role = stored;
        role.Permissions = PermissionsFromGrid();
        QString failed;
        try {
            failed = Data().PostRole(role);
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmUserAccess.RoleBeforePost()"));
            failed = ExceptionText(E);
        }
        if (!failed.isEmpty()) {
            Tell(failed);
            return false;
        }
        // The copy in FRoles takes the new permissions only after a successful write, so showing
        // the role again later brings back what was stored.
        stored = role;
        return true;
    }
    return true;
}

// itemChanged is sent for each changed cell, also for those changed by code. The counter is raised
// around ApplyRightRelations(), because the cells it ticks would otherwise come back here one
// after another.
void TfmUserAccess::PermissionCheckChanged(QTableWidgetItem* AItem)
{
    if (SkipSwitchToEditMode > 0 || !AItem || AItem->column() == kPermissionCaptionColumn)
        return;
    {
        ++SkipSwitchToEditMode;
        const TScopeExit leave([this] { --SkipSwitchToEditMode; });
        ApplyRightRelations(AItem);
    }
    MarkRoleModified();
}

// Keeps the two ticks of a row consistent. Suppose the second right is a sub right of the first:
// unticking the first clears both, and ticking the second sets both. Ticking the first or
// unticking the second changes nothing else.
void TfmUserAccess::ApplyRightRelations(QTableWidgetItem* AItem)
{
    const int row = AItem->row();
    if (row < 0 || row >= int(FRowRights.size()))
        return;
    const auto& [first, second] = FRowRights[size_t(row)];
    TAccessRight* right = AItem->column() == 1 ? first : second;
    if (!right)
        return;
    const bool checked = AItem->checkState() == Qt::Checked;
    const auto setRow = [&](bool AChecked) {
        for (int column : {1, 2}) {
            if (QTableWidgetItem* cell = FPermissionsGrid->item(row, column);
                cell && (cell->flags() & Qt::ItemIsUserCheckable))
                cell->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
        }
    };
    // Relations are supported within one row only, because setRow() reaches no other. The check
    // runs before it, so no cell of the row has been adjusted when this throws.
    const auto sameRow = [right](const std::map<int, TAccessRight*>& AList) {
        for (const auto& [id, other] : AList) {
            if (other->AccessRow() != right->AccessRow())
                throw Exception(
                    QStringLiteral("Not supported handling relation right from different rows"));
        }
    };
    if (right->HasSubRights() && !checked) {
        sameRow(right->SubList());
        setRow(false);
    } else if (right->HasParentRights() && checked) {
        sameRow(right->ParentList());
        setRow(true);
    }
}

// AHow is 1 to tick all, 0 to untick all and -1 to invert. Rows hidden by the filter are changed
// as well. The checks at the start repeat what UpdateActions() enforces, for calls that do not
// come from the actions.
void TfmUserAccess::SetAllPermissions(int AHow)
{
    if (!FIsAdmin || FLastRoleId < 0)
        return;
    {
        ++SkipSwitchToEditMode;
        const TScopeExit leave([this] { --SkipSwitchToEditMode; });
        for (int row = 0; row < FPermissionsGrid->rowCount(); ++row) {
            for (int column : {1, 2}) {
                QTableWidgetItem* cell = FPermissionsGrid->item(row, column);
                if (!cell || !(cell->flags() & Qt::ItemIsUserCheckable))
                    continue;
                const bool on = AHow < 0 ? cell->checkState() != Qt::Checked : AHow > 0;
                cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
            // Inverting can break the relation inside a row. If the first right was on and its sub
            // right off, they become off and on; applying the relations of the first cell then
            // clears both.
            if (QTableWidgetItem* first = FPermissionsGrid->item(row, 1);
                first && (first->flags() & Qt::ItemIsUserCheckable))
                ApplyRightRelations(first);
        }
    }
    MarkRoleModified();
}

// Exactly one of the two is set visible: the ticks, or the hint that says why they are not there.
void TfmUserAccess::UpdateAdminRight()
{
    const bool admin = FAdminRights->isChecked();
    FPermissionsGroup->setVisible(!admin);
    FAdminHint->setVisible(admin);
}

// Nobody can change the administrator box of their own role: the click is answered with a warning
// and undone, and the role is not marked as modified.
void TfmUserAccess::AdminRightsChanged()
{
    if (SkipSwitchToEditMode > 0) {
        UpdateAdminRight();
        return;
    }
    if (IsOwnRoleFocused()) {
        Tell(cvCannotOwnPermissions);
        // Setting the box back sends toggled again. That inner call sees the raised counter and
        // only updates what is visible, instead of warning a second time.
        ++SkipSwitchToEditMode;
        const TScopeExit leave([this] { --SkipSwitchToEditMode; });
        FAdminRights->setChecked(!FAdminRights->isChecked());
        UpdateAdminRight();
        return;
    }
    UpdateAdminRight();
    MarkRoleModified();
}

// Hides rows and removes none, so row numbers keep matching FRowRights and the ticks in hidden
// rows are still written with the role.
void TfmUserAccess::ApplyFilter()
{
    const QString pattern = FFilter->text();
    for (int row = 0; row < FPermissionsGrid->rowCount(); ++row) {
        const QString caption = FPermissionsGrid->item(row, kPermissionCaptionColumn)->text();
        FPermissionsGrid->setRowHidden(
            row, !pattern.isEmpty() && !UserAccessFormLike(caption, pattern));
    }
}

QList<std::pair<int, QString>> TfmUserAccess::RoleChoices() const
{
    QList<std::pair<int, QString>> choices;
    for (const TUserAccessRole& role : FRoles)
        choices.append({role.RoleId, role.RoleName});
    return choices;
}

// Handles the keys of both lists. A handled key is consumed even if the method called does
// nothing, for instance because no row is focused; other keys go on to the base class.
bool TfmUserAccess::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::KeyPress && (AWatched == FUsersGrid || AWatched == FRolesGrid)) {
        const bool users = AWatched == FUsersGrid;
        switch (static_cast<QKeyEvent*>(AEvent)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            users ? EditUser() : EditRole();
            return true;
        case Qt::Key_Insert:
            users ? AddUser() : AddRole();
            return true;
        case Qt::Key_Delete:
            users ? DeleteUsers() : DeleteRole();
            return true;
        default:
            break;
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

void TfmUserAccess::AddUser()
{
    if (!FIsAdmin)
        return;
    const TUserAccessUser* focused = FocusedUser();
    // Kept as an id because RefreshData() replaces the list and moves the focus to the current
    // user; after a cancelled form the focus returns to this one.
    const int previous = focused ? focused->UserId : -1;
    TUserAccessUser user;
    // The first role is only a preset for the form. If it cannot be read, that is logged and the
    // form opens with the default role id.
    try {
        const int role = Data().FirstRoleId();
        if (role >= 0)
            user.RoleId = role;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmUserAccess.acAddUserExecute()"));
    }
    QStringList names;
    for (const TUserAccessUser& other : FUsers)
        names << other.UserName;
    // The form calls this function to write the user, and an exception is turned into a text for
    // it, just as PostUser() returns a refusal as text. An empty text means the user was written.
    TfmUserEdit form(
        FQuestions, user, RoleChoices(), names, false,
        [this](TUserAccessUser& AUser, const QString& APassword) -> QString {
            try {
                return Data().PostUser(AUser, APassword);
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TfmUserAccess.acAddUserExecute()"));
                return ExceptionText(E).trimmed();
            }
        },
        this);
    FQuestions.RunDialog(form);
    const bool added = form.ModalResult() == mrOk;
    RefreshData();
    FocusUser(added ? form.User().UserId : previous);
}

void TfmUserAccess::EditUser()
{
    const TUserAccessUser* focused = FocusedUser();
    if (!FIsAdmin || !focused)
        return;
    // A copy, because the pointer leads into FUsers, which RefreshData() below replaces while the
    // id is still needed.
    const TUserAccessUser user = *focused;
    QStringList names;
    // The user being edited is left out by id, so the list holds just the names of the others.
    for (const TUserAccessUser& other : FUsers) {
        if (other.UserId != user.UserId)
            names << other.UserName;
    }
    TfmUserEdit form(
        FQuestions, user, RoleChoices(), names, FManager.IsCurrentUser(user.UserName),
        [this](TUserAccessUser& AUser, const QString& APassword) -> QString {
            try {
                return Data().PostUser(AUser, APassword);
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TfmUserAccess.acEditUserExecute()"));
                return ExceptionText(E).trimmed();
            }
        },
        this);
    FQuestions.RunDialog(form);
    RefreshData();
    FocusUser(user.UserId);
}

void TfmUserAccess::DeleteUsers()
{
    if (!FIsAdmin || !FocusedUser())
        return;
    // The set joins the focused row with the selected ones and drops duplicates: focus on row 2
    // with rows 2 and 4 selected gives 2 and 4, each deleted once.
    std::set<int> rows{FUsersGrid->currentRow()};
    for (const QModelIndex& index : FUsersGrid->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (!FQuestions.ConfirmDeleteSelectedUsers())
        return;
    int deleted = 0;
    // FUsers is not changed inside the loop, so the row numbers stay valid until the single
    // refresh at the end. A user that cannot be deleted is told, and the loop goes on with the
    // next.
    for (int row : rows) {
        if (row < 0 || row >= int(FUsers.size()))
            continue;
        const TUserAccessUser& user = FUsers[size_t(row)];
        if (FManager.IsCurrentUser(user.UserName)) {
            Tell(cvCannotDeleterOwnAccount);
            continue;
        }
        try {
            Data().DeleteUser(user.UserId);
            ++deleted;
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmUserAccess.acDelUserExecute()"));
            Tell(ExceptionText(E).trimmed());
        }
    }
    if (deleted > 0)
        RefreshData();
}

void TfmUserAccess::AddRole()
{
    if (!FIsAdmin)
        return;
    // Ticks made on the focused role are written before the form opens, so they do not depend on
    // what happens to the new role.
    PostPendingRole();
    const TUserAccessRole* focused = FocusedRole();
    const int previous = focused ? focused->RoleId : -1;
    QStringList names;
    for (const TUserAccessRole& role : FRoles)
        names << role.RoleName;
    // Set by the function below only after a successful write. It stays -1 if the form is
    // cancelled, and the focus then goes back to the previous role.
    int added = -1;
    TfmRoleEdit form(
        FQuestions, QString(), names,
        [this, &added](const QString& AName) -> QString {
            TUserAccessRole role;
            role.RoleName = AName;
            try {
                const QString failed = Data().PostRole(role);
                if (failed.isEmpty())
                    added = role.RoleId;
                return failed;
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TfmUserAccess.acAddRoleExecute()"));
                return ExceptionText(E).trimmed();
            }
        },
        this);
    FQuestions.RunDialog(form);
    RefreshData();
    FocusRole(added >= 0 ? added : previous);
}

void TfmUserAccess::EditRole()
{
    if (!FIsAdmin || !FocusedRole())
        return;
    // Must come before the copy is taken: PostPendingRole() puts the new ticks into FRoles, and
    // the copy is written back whole with the new name. An earlier copy would carry the old
    // permissions.
    PostPendingRole();
    const TUserAccessRole* focused = FocusedRole();
    if (!focused)
        return;
    const TUserAccessRole stored = *focused;
    TfmRoleEdit form(
        FQuestions, stored.RoleName, {},
        [this, stored](const QString& AName) -> QString {
            TUserAccessRole role = stored;
            role.RoleName = AName;
            try {
                return Data().PostRole(role);
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TfmUserAccess.acEditRoleExecute()"));
                return ExceptionText(E).trimmed();
            }
        },
        this);
    FQuestions.RunDialog(form);
    RefreshData();
    FocusRole(stored.RoleId);
}

void TfmUserAccess::DeleteRole()
{
    const TUserAccessRole* focused = FocusedRole();
    if (!FIsAdmin || !focused)
        return;
    const int id = focused->RoleId;
    if (!FQuestions.ConfirmDeleteSelectedRole())
        return;
    try {
        // A false result means the role was not deleted. The method then ends without a refresh,
        // so ticks still pending for that role are kept.
        if (!Data().DeleteRole(id)) {
            Tell(cvRolesCannotDeleted);
            return;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmUserAccess.acDelRoleExecute()"));
        Tell(ExceptionText(E).trimmed());
        return;
    }
    // The pending ticks belong to the role just deleted. Without this, RefreshData() would begin
    // by posting them for a role that is gone.
    FRoleModified = false;
    RefreshData();
}

}  // namespace tb
