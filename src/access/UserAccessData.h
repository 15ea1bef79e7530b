#pragma once
// The users and roles as the "Users and Permissions" dialog edits them: the
// lists (never a password: the users list has no such column), the checks
// a user or a role passes before it is written, the writes and the deletes,
// each with its line in the access log. A password is typed in clear into
// the dialog only: here it becomes the stored hash, and an empty one keeps
// the stored hash as it is. A changed password, an inactive status, a new
// name or a deleted account ends the user's remembered logins. Every value
// goes into the statements as a parameter.
//
// Main thread (the connection's). Writes only for a logged-in
// administrator (EUserAccessDenied otherwise).

#include "access/Permissions.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace tb {

class TCustomUserAccessManager;
class TTbConnection;

// The texts of the checks and warnings of the users and roles (the
// questions are the dialogs' own, app/UiServices.cpp).
inline const QString cvUserNameRequired = QStringLiteral("User name is a required field");
inline const QString cvPasswordRequired = QStringLiteral("Password is a required field");
inline const QString cvPasswordRequiredConfirm =
    QStringLiteral("Confirm password is a required field");
inline const QString cvPasswordConfirmationNottMatch =
    QStringLiteral("Password confirmation doesn't match password!");
inline const QString cvUserExists =
    QStringLiteral("A user with the same user name already exists.");
inline const QString cvRoleRequired = QStringLiteral("Role is a required field");
inline const QString cvRoleExists =
    QStringLiteral("A role with the same role name already exists.");
inline const QString cvStatusRequired = QStringLiteral("Status is a required field");
inline const QString cvCannotDeleterOwnAccount =
    QStringLiteral("You cannot delete your own account");
inline const QString cvRolesCannotDeleted =
    QStringLiteral("Self-assigned roles cannot be deleted.");
inline const QString cvActive = QStringLiteral("Active");
inline const QString cvInactive = QStringLiteral("Inactive");
inline const QString cvCannotOwnPermissions =
    QStringLiteral("You cannot change your own permissions");
// The columns' widths: a longer name would be cut by the server.
inline constexpr int kUserNameMaxLength = 32;
inline constexpr int kRoleNameMaxLength = 64;
inline constexpr int kMinLogoutMinutes = 5;
inline constexpr int kMaxLogoutMinutes = 120;

struct TUserAccessUser {
    int UserId = -1;  // -1: not stored yet
    QString UserName;
    int RoleId = -1;  // -1: none
    int UserStatus = 1;  // 1 active, 0 inactive, -1 none
    bool IsLogout = false;
    int LogoutTime = kMinLogoutMinutes;
};

struct TUserAccessRole {
    int RoleId = -1;  // -1: not stored yet
    QString RoleName;
    TPermissions Permissions;
};

class TUserAccessData {
public:
    TUserAccessData(TTbConnection& AConnection, TCustomUserAccessManager& AManager);

    // In the order of their numbers. Throw.
    std::vector<TUserAccessUser> Users();
    std::vector<TUserAccessRole> Roles();
    // The role a new user gets: the lowest number, -1 without roles. Throws.
    int FirstRoleId();

    // The checks of a user about to be written, in their order: the
    // message of the first that fails, empty when all pass. APassword is
    // required of a new user only. Throws when the tables cannot be read.
    QString CheckUser(const TUserAccessUser& AUser, const QString& APassword);
    // Checks and writes a user (a new one when UserId is -1, which then
    // gets its number); APassword empty keeps the stored hash. The message
    // of the failed check (nothing written), empty once written. Throws.
    QString PostUser(TUserAccessUser& AUser, const QString& APassword);
    // Deletes the user and its remembered logins. Throws.
    void DeleteUser(int AUserId);

    QString CheckRole(const TUserAccessRole& ARole);
    // Checks and writes a role; a new one gets the number one above the
    // highest. The message of the failed check, empty once written. Throws.
    QString PostRole(TUserAccessRole& ARole);
    // Whether any user has the role. Throws.
    bool RoleInUse(int ARoleId);
    // Deletes a role no user has; false (nothing deleted) otherwise. Throws.
    bool DeleteRole(int ARoleId);

private:
    void CheckAdministrator() const;
    TTbConnection& connection_;
    TCustomUserAccessManager& manager_;
};

}  // namespace tb
