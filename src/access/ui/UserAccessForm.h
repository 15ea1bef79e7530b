#pragma once
// "Users and Permissions": the users of a protected shop on one page, the
// roles with their grid of rights on the other. The administrator adds,
// edits and deletes users and roles and ticks what a role may view, modify
// or use; anybody else sees the same pages read-only. A role's ticks are
// written when another role is focused, the page changes or the dialog
// closes. The users list shows no password.
// GUI thread.

#include "access/UserAccessData.h"
#include "app/DialogBase.h"

#include <QtCore/QList>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace tb {

class IUiQuestions;
class TAccessRight;
class TCustomUserAccessManager;
class TKqHintPanel;
class TTbConnection;

class TfmUserAccess : public TfmDialogBase {
    Q_OBJECT

public:
    // Reads and writes on the manager's main connection of the moment (the
    // dialog is kept between uses, a reconnect makes a new connection).
    TfmUserAccess(
        TCustomUserAccessManager& AManager, IUiQuestions& AQuestions, QWidget* AOwner = nullptr);
    ~TfmUserAccess() override;

    // Reads both lists again and focuses the current user and its role.
    void RefreshData();
    // Writes the shown role's ticks when they changed; false when refused.
    bool PostPendingRole();

    QTabWidget* pcUserAccess() const { return FPages; }
    QTableWidget* UsersGrid() const { return FUsersGrid; }
    QTableWidget* RolesGrid() const { return FRolesGrid; }
    QTableWidget* PermissionsGrid() const { return FPermissionsGrid; }
    QLineEdit* PermissionsFilter() const { return FFilter; }
    QCheckBox* cbAdminRights() const { return FAdminRights; }
    QGroupBox* gbPermissions() const { return FPermissionsGroup; }
    QLabel* lbAdminHint() const { return FAdminHint; }
    TKqHintPanel* UsersHint() const { return FUsersHint; }
    QAction* acAddUser() const { return FAddUser; }
    QAction* acEditUser() const { return FEditUser; }
    QAction* acDelUser() const { return FDelUser; }
    QAction* acAddRole() const { return FAddRole; }
    QAction* acEditRole() const { return FEditRole; }
    QAction* acDelRole() const { return FDelRole; }
    QAction* acCheckAll() const { return FCheckAll; }
    QAction* acUncheckAll() const { return FUncheckAll; }
    QAction* acInvertSelection() const { return FInvert; }
    int LastRoleId() const { return FLastRoleId; }
    // The permission grid's row of a rights row caption (-1: none).
    int PermissionRow(const QString& ACaption) const;

    void AddUser();
    void EditUser();
    void DeleteUsers();
    void AddRole();
    void EditRole();
    void DeleteRole();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool CanClose(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void BuildUsersPage(QWidget* APage);
    void BuildRolesPage(QWidget* APage);
    void FillPermissionRows();
    void ApplyAdminMode(bool AAdmin);
    void UpdateActions();
    const TUserAccessRole* FocusedRole() const;
    const TUserAccessUser* FocusedUser() const;
    void ShowFocusedRole();
    void PermissionsToGrid(const TPermissions& APermissions);
    TPermissions PermissionsFromGrid() const;
    void MarkRoleModified();
    void PermissionCheckChanged(QTableWidgetItem* AItem);
    void ApplyRightRelations(QTableWidgetItem* AItem);
    void SetAllPermissions(int AHow);  // 1 check, 0 uncheck, -1 invert
    void AdminRightsChanged();
    void UpdateAdminRight();
    void ApplyFilter();
    bool IsOwnRoleFocused() const;
    void FocusUser(int AUserId);
    // A role (ARoleId) or a status (AStatus) chosen in the users list; -1
    // for the one not changed.
    void ChangeUserCell(int AUserId, int ARoleId, int AStatus);
    void FocusRole(int ARoleId);
    QList<std::pair<int, QString>> RoleChoices() const;
    void Tell(const QString& AText);
    // The users and roles on the main connection; throws without one.
    TUserAccessData& Data();

    TCustomUserAccessManager& FManager;
    IUiQuestions& FQuestions;
    std::unique_ptr<TUserAccessData> FData;
    TTbConnection* FDataConnection = nullptr;
    std::vector<TUserAccessUser> FUsers;
    std::vector<TUserAccessRole> FRoles;
    // The right of each permission cell: [grid row][0 or 1], null for none.
    std::vector<std::pair<TAccessRight*, TAccessRight*>> FRowRights;
    int SkipSwitchToEditMode = 0;
    int FLastRoleId = -1;
    bool FRoleModified = false;
    bool FIsAdmin = false;
    QString fPermissionGroupCaption;
    bool fNeedAddPrefix = true;

    QTabWidget* FPages;
    QTableWidget* FUsersGrid;
    QTableWidget* FRolesGrid;
    QTableWidget* FPermissionsGrid;
    QLineEdit* FFilter;
    QCheckBox* FAdminRights;
    QGroupBox* FPermissionsGroup;
    QLabel* FAdminHint;
    TKqHintPanel* FUsersHint;
    TKqHintPanel* FRolesHint;
    QAction* FAddUser;
    QAction* FEditUser;
    QAction* FDelUser;
    QAction* FAddRole;
    QAction* FEditRole;
    QAction* FDelRole;
    QAction* FCheckAll;
    QAction* FUncheckAll;
    QAction* FInvert;
};

}  // namespace tb
