#pragma once
// The edit dialogs of the users dialog: "User" ("Account Information": the
// name, a password typed twice, the role, the status and the idle log-out)
// and "Role" (its name). OK runs the checks in their order, then the post
// the caller hands in; a failure tells its message, marks its field and
// keeps the dialog open. The password boxes start empty whatever is stored:
// empty means the stored password stays.
// GUI thread.

#include "access/UserAccessData.h"
#include "app/DialogBase.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tb {

class IUiQuestions;

class TfmUserEdit : public TfmDialogBase {
    Q_OBJECT

public:
    // Writes the record with the typed password (empty: unchanged); the
    // message of a failed check, empty once written.
    using TPost = std::function<QString(TUserAccessUser& AUser, const QString& APassword)>;
    // ARoles: (role_id, role_name); AExistsUserList: the names the name may
    // not take; AIsAdminEdited: the record is the current user's, whose role
    // and status stay.
    TfmUserEdit(IUiQuestions& AQuestions, const TUserAccessUser& AUser,
        const QList<std::pair<int, QString>>& ARoles, QStringList AExistsUserList,
        bool AIsAdminEdited, TPost APost, QWidget* AOwner = nullptr);

    const TUserAccessUser& User() const { return FUser; }
    QLineEdit* UserNameEdt() const { return FUserName; }
    QLineEdit* PasswordEdt() const { return FPassword; }
    QLineEdit* ConfirmPasswordEdt() const { return FConfirm; }
    QComboBox* RoleCB() const { return FRole; }
    QComboBox* StatusCB() const { return FStatus; }
    QCheckBox* LogoutCB() const { return FLogout; }
    QSpinBox* LogoutTimeSE() const { return FLogoutTime; }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    bool Refuse(const QString& AText, QWidget* AField);

    IUiQuestions& FQuestions;
    TUserAccessUser FUser;
    QStringList FExistsUserList;
    bool FIsAdminEdited;
    TPost FPost;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QLineEdit* FConfirm;
    QComboBox* FRole;
    QComboBox* FStatus;
    QCheckBox* FLogout;
    QSpinBox* FLogoutTime;
};

class TfmRoleEdit : public TfmDialogBase {
    Q_OBJECT

public:
    using TPost = std::function<QString(const QString& ARoleName)>;
    TfmRoleEdit(IUiQuestions& AQuestions, const QString& ARoleName, QStringList AExistsRoleList,
        TPost APost, QWidget* AOwner = nullptr);

    QLineEdit* RoleNameEdt() const { return FRoleName; }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    IUiQuestions& FQuestions;
    QStringList FExistsRoleList;
    TPost FPost;
    QLineEdit* FRoleName;
};

}  // namespace tb
