/*
 * Reads and writes the rows of `tb_admin_users` and `tb_admin_roles` for the dialogs. A write
 * passes the administrator check first, then the field checks; a negative id chooses an insert,
 * another id an update of that row. After the row come its side effects: remembered logins removed
 * through TUserAccessTables, an event in the access log and, after posting or after deleting a
 * user, a fresh offline copy through the manager. The posting methods hand the stored form of the
 * values back in the caller's record, so the same record can be posted again.
 */
#include "access/UserAccessData.h"

#include "access/UserAccessManager.h"
#include "access/UserAccessTables.h"
#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/UserAccess.h"
#include "platform/dataset/DataField.h"

#include <QtCore/QStringList>

namespace tb {

namespace {

const QString kUserAccessDataTag = QStringLiteral("TdmUserAccessData.");

// The program's own bookkeeping: not captured for the bridge.
std::unique_ptr<TMyQuery> UserAccessDataQuery(TTbConnection& AConnection, const QString& ASql)
{
    return AConnection.CreateNewQuery(ASql, true);
}

// Returns the first field of the first row as a number, so it serves for MIN and MAX as well as
// COUNT; a result without rows counts as 0. Parameter names are given without the colon that marks
// them in the SQL text.
qlonglong UserAccessDataCount(TTbConnection& AConnection, const QString& ASql,
    const QList<std::pair<QString, QVariant>>& AParams)
{
    auto query = UserAccessDataQuery(AConnection, ASql);
    for (const auto& [name, value] : AParams)
        query->SetParamByName(name, value);
    query->Open();
    return query->DataSet().isEmpty() ? 0 : query->DataSet().field(0).asInteger();
}

// Everything but 1 reads as inactive. PostUser calls it only after CheckUser has let through
// nothing but 0 and 1.
QString UserStatusText(int AStatus)
{
    return AStatus == 1 ? cvActive : cvInactive;
}

}  // namespace

// Both references are kept, not copied: the connection and the manager must live longer than this
// object.
TUserAccessData::TUserAccessData(TTbConnection& AConnection, TCustomUserAccessManager& AManager)
    : connection_(AConnection), manager_(AManager)
{
}

// Must come before the first statement of a write, since it stops the method by throwing. In a
// shop without protection the manager's default user is an administrator and logged in, so the
// check passes there too.
void TUserAccessData::CheckAdministrator() const
{
    if (!manager_.LoggedIn() || !manager_.UserPermissions().IsAdmin())
        throw EUserAccessDenied();
}

// ORDER BY 1 sorts by the first selected column, the user number, so a column put in front of it
// would change the order of the list. The fallback -1 is the value that the record uses for "not
// stored" and "none".
std::vector<TUserAccessUser> TUserAccessData::Users()
{
    auto query = UserAccessDataQuery(connection_,
        QStringLiteral("SELECT user_id, user_name, role_id, user_status, is_logout, logout_time "
                       "FROM `tb_admin_users` ORDER BY 1"));
    query->Open();
    std::vector<TUserAccessUser> users;
    for (TDataSet& data = query->DataSet(); !data.eof(); data.next()) {
        TUserAccessUser user;
        user.UserId = int(data.fieldByName(u"user_id").asInteger(-1));
        user.UserName = data.fieldByName(u"user_name").asString();
        user.RoleId = int(data.fieldByName(u"role_id").asInteger(-1));
        user.UserStatus = int(data.fieldByName(u"user_status").asInteger(-1));
        // Only the exact value 1 switches the idle log-out on; PostUser writes 1 or 0 and compares
        // the old row in the same way.
        user.IsLogout = data.fieldByName(u"is_logout").asInteger() == 1;
        user.LogoutTime = int(data.fieldByName(u"logout_time").asInteger(kMinLogoutMinutes));
        users.push_back(std::move(user));
    }
    return users;
}

// The permissions are kept as one text column; TextToPermissions turns it into the set that the
// dialogs edit, and PostRole goes the other way with PermissionsToText.
std::vector<TUserAccessRole> TUserAccessData::Roles()
{
    auto query = UserAccessDataQuery(connection_,
        QStringLiteral(
            "SELECT role_id, role_name, user_permissions FROM `tb_admin_roles` ORDER BY 1"));
    query->Open();
    std::vector<TUserAccessRole> roles;
    for (TDataSet& data = query->DataSet(); !data.eof(); data.next()) {
        TUserAccessRole role;
        role.RoleId = int(data.fieldByName(u"role_id").asInteger(-1));
        role.RoleName = data.fieldByName(u"role_name").asString();
        role.Permissions = TextToPermissions(data.fieldByName(u"user_permissions").asString());
        roles.push_back(std::move(role));
    }
    return roles;
}

// MIN over an empty table gives NULL, which IFNULL turns into -1. CheckUser refuses a user with
// that number, so without roles no user can be added.
int TUserAccessData::FirstRoleId()
{
    return int(UserAccessDataCount(
        connection_, QStringLiteral("SELECT IFNULL(MIN(role_id), -1) FROM `tb_admin_roles`"), {}));
}

// The name's form is checked before the database is asked, and the answer is the first message
// that applies. A record with an empty name and no role therefore reports the name alone.
QString TUserAccessData::CheckUser(const TUserAccessUser& AUser, const QString& APassword)
{
    const QString name = AUser.UserName.trimmed();
    if (name.isEmpty())
        return cvUserNameRequired;
    // The length is that of the trimmed name, the form PostUser stores: 32 characters pass, 33 are
    // refused, and blanks around the name do not count.
    if (name.size() > kUserNameMaxLength)
        return QStringLiteral("A user name has at most %1 characters.").arg(kUserNameMaxLength);
    // Both sides are compared trimmed and in lower case, and the user's own row is left out, or no
    // edit could keep its name. With user 4 stored as "anna", posting " ANNA " for number 4 finds
    // 0 rows and passes; posting it for a new user, number -1, finds 1 row and is refused.
    if (UserAccessDataCount(connection_,
            QStringLiteral("SELECT COUNT(*) FROM `tb_admin_users` WHERE LOWER(TRIM(user_name)) = "
                           ":user_name AND user_id <> :user_id"),
            {{QStringLiteral("user_name"), name.toLower()},
                {QStringLiteral("user_id"), AUser.UserId}})
        > 0)
        return cvUserExists;
    // Only a new user must bring a password. For a stored one an empty password is the normal case
    // and means no change.
    if (AUser.UserId < 0 && APassword.trimmed().isEmpty())
        return cvPasswordRequired;
    if (AUser.RoleId < 0)
        return cvRoleRequired;
    if (AUser.UserStatus != 0 && AUser.UserStatus != 1)
        return cvStatusRequired;
    return {};
}

// Everything that can be refused with a message is decided before the first write. An exception
// after that point leaves the statements that have already run in place, as the method opens no
// transaction of its own.
QString TUserAccessData::PostUser(TUserAccessUser& AUser, const QString& APassword)
{
    CheckAdministrator();
    if (QString failed = CheckUser(AUser, APassword); !failed.isEmpty())
        return failed;
    // Names are stored trimmed and in lower case: " Anna " becomes "anna". The same form goes to
    // the token removal, the log and the caller's record.
    const QString name = AUser.UserName.trimmed().toLower();
    // Brought into range silently, not refused: 3 becomes 5, 500 becomes 120 and 30 stays. It is
    // done before the comparison with the old row, so the log reports a change of the value really
    // stored.
    const int logoutTime = std::clamp(AUser.LogoutTime, kMinLogoutMinutes, kMaxLogoutMinutes);
    TUserAccessTables tables(connection_);
    if (AUser.UserId < 0) {
        auto insert = UserAccessDataQuery(connection_,
            QStringLiteral("INSERT INTO `tb_admin_users` (user_name, user_password, role_id, "
                           "user_status, is_logout, logout_time) VALUES (:user_name, "
                           ":user_password, :role_id, :user_status, :is_logout, :logout_time)"));
        insert->SetParamByName(QStringLiteral("user_name"), name);
        // The hash is made here from the typed password; the clear text never becomes a parameter
        // of the statement.
        insert->SetParamByName(
            QStringLiteral("user_password"), manager_.NewPasswordHash(APassword));
        insert->SetParamByName(QStringLiteral("role_id"), AUser.RoleId);
        insert->SetParamByName(QStringLiteral("user_status"), AUser.UserStatus);
        insert->SetParamByName(QStringLiteral("is_logout"), AUser.IsLogout ? 1 : 0);
        insert->SetParamByName(QStringLiteral("logout_time"), logoutTime);
        insert->ExecSQL();
        // The number the server gave the row. Without it in the caller's record, a second post of
        // the same record would take the insert branch again.
        AUser.UserId = int(insert->InsertId());
        // A token left by an earlier account of that name is not this one's.
        tables.RemoveUserTokens(name);
        manager_.LogAccessEvent(
            QStringLiteral("User \"%1\" added (%2)").arg(name, UserStatusText(AUser.UserStatus)),
            kUserAccessDataTag + QStringLiteral("PostUser"));
    } else {
        // The row is read before the update because its old name is needed afterwards to find the
        // user's tokens, and its old values to say what changed. It also tells when the account
        // has been deleted meanwhile: an UPDATE alone would match no row and pass for a success.
        auto old = UserAccessDataQuery(connection_,
            QStringLiteral("SELECT user_name, role_id, user_status, is_logout, logout_time FROM "
                           "`tb_admin_users` WHERE user_id = :user_id"));
        old->SetParamByName(QStringLiteral("user_id"), AUser.UserId);
        old->Open();
        if (old->DataSet().isEmpty())
            throw Exception(QStringLiteral("The user \"%1\" is no longer in the shop database.")
                                .arg(AUser.UserName));
        TDataSet& was = old->DataSet();
        was.first();
        const QString oldName = was.fieldByName(u"user_name").asString();
        // Collects what differs, for the log line only; the update below writes all the columns
        // whatever this list holds. The password is named as changed, never shown.
        QStringList changed;
        // The stored name is compared with the lower-cased one, so a row that still holds "Anna"
        // counts as renamed to "anna" at its next post, and its remembered logins end.
        if (oldName != name)
            changed << QStringLiteral("user name (was \"%1\")").arg(oldName);
        if (was.fieldByName(u"role_id").asInteger() != AUser.RoleId)
            changed << QStringLiteral("role");
        if (was.fieldByName(u"user_status").asInteger() != AUser.UserStatus)
            changed << QStringLiteral("status (%1)").arg(UserStatusText(AUser.UserStatus));
        if ((was.fieldByName(u"is_logout").asInteger() == 1) != AUser.IsLogout
            || was.fieldByName(u"logout_time").asInteger() != logoutTime)
            changed << QStringLiteral("idle logout");
        const bool newPassword = !APassword.isEmpty();
        if (newPassword)
            changed << QStringLiteral("password");
        // The password column joins the statement only when there is a new password; otherwise the
        // stored hash is not touched at all. The parameter further down must be set under the same
        // condition, since the text names it only then.
        QString sql = QStringLiteral(
            "UPDATE `tb_admin_users` SET user_name = :user_name, role_id = :role_id, "
            "user_status = :user_status, is_logout = :is_logout, logout_time = :logout_time");
        if (newPassword)
            sql += QStringLiteral(", user_password = :user_password");
        auto update =
            UserAccessDataQuery(connection_, sql + QStringLiteral(" WHERE user_id = :user_id"));
        update->SetParamByName(QStringLiteral("user_name"), name);
        update->SetParamByName(QStringLiteral("role_id"), AUser.RoleId);
        update->SetParamByName(QStringLiteral("user_status"), AUser.UserStatus);
        update->SetParamByName(QStringLiteral("is_logout"), AUser.IsLogout ? 1 : 0);
        update->SetParamByName(QStringLiteral("logout_time"), logoutTime);
        if (newPassword)
            update->SetParamByName(
                QStringLiteral("user_password"), manager_.NewPasswordHash(APassword));
        update->SetParamByName(QStringLiteral("user_id"), AUser.UserId);
        update->ExecSQL();
        // A remembered login ends with the password it was made under, with
        // an inactive account, and with the name it names.
        if (newPassword || AUser.UserStatus != 1 || oldName != name) {
            // Tokens are kept by user name. The old name covers the logins of this account, the
            // new one those that an earlier account of that name may have left. Without a rename
            // both calls remove the same name.
            tables.RemoveUserTokens(oldName);
            tables.RemoveUserTokens(name);
        }
        // When the administrator edits the own account, the manager's user in memory has to
        // follow. It still bears the old name, so that one is passed for the comparison; for
        // another account the call changes nothing.
        manager_.UpdateCurrentUserAccount(oldName, name, AUser.IsLogout, logoutTime);
        // A post that changes nothing still writes the row and the offline copy, but leaves no
        // line in the log.
        if (!changed.isEmpty())
            manager_.LogAccessEvent(QStringLiteral("User \"%1\" changed: %2")
                                        .arg(name, changed.join(QStringLiteral(", "))),
                kUserAccessDataTag + QStringLiteral("PostUser"));
    }
    AUser.UserName = name;
    AUser.LogoutTime = logoutTime;
    // Comes after all the writes, so that a login without the shop database is checked against the
    // new account data.
    manager_.StoreOfflineCopy();
    return {};
}

// A user that is already gone is no error: the method returns quietly, without a log line.
void TUserAccessData::DeleteUser(int AUserId)
{
    CheckAdministrator();
    auto old = UserAccessDataQuery(connection_,
        QStringLiteral("SELECT user_name FROM `tb_admin_users` WHERE user_id = :user_id"));
    old->SetParamByName(QStringLiteral("user_id"), AUserId);
    old->Open();
    if (old->DataSet().isEmpty())
        return;
    old->DataSet().first();
    const QString name = old->DataSet().field(0).asString();
    // Compared by name, because that is what the manager knows of its current user. It has to
    // stand before the DELETE, so that the administrator at work cannot lose the account in use.
    if (manager_.IsCurrentUser(name))
        throw Exception(cvCannotDeleterOwnAccount);
    auto remove = UserAccessDataQuery(
        connection_, QStringLiteral("DELETE FROM `tb_admin_users` WHERE user_id = :user_id"));
    remove->SetParamByName(QStringLiteral("user_id"), AUserId);
    remove->ExecSQL();
    // A later account of the same name must not inherit its logins.
    TUserAccessTables(connection_).RemoveUserTokens(name);
    manager_.LogAccessEvent(QStringLiteral("User \"%1\" deleted").arg(name),
        kUserAccessDataTag + QStringLiteral("DeleteUser"));
    manager_.StoreOfflineCopy();
}

// Goes the way of CheckUser: form first, then uniqueness. An empty role name gets the same message
// as a user without a role.
QString TUserAccessData::CheckRole(const TUserAccessRole& ARole)
{
    const QString name = ARole.RoleName.trimmed();
    if (name.isEmpty())
        return cvRoleRequired;
    if (name.size() > kRoleNameMaxLength)
        return QStringLiteral("A role name has at most %1 characters.").arg(kRoleNameMaxLength);
    // Upper and lower case make no difference here, though PostRole keeps the name's capitals:
    // beside "Sales" no "sales" can be added, while role "Sales" itself may become "SALES", as its
    // own number is left out of the count.
    if (UserAccessDataCount(connection_,
            QStringLiteral("SELECT COUNT(*) FROM `tb_admin_roles` WHERE LOWER(TRIM(role_name)) = "
                           ":role_name AND role_id <> :role_id"),
            {{QStringLiteral("role_name"), name.toLower()},
                {QStringLiteral("role_id"), ARole.RoleId}})
        > 0)
        return cvRoleExists;
    return {};
}

// A new role is written at once; a stored one is first compared with its row, which can end in a
// refusal, in nothing to do or in an update.
QString TUserAccessData::PostRole(TUserAccessRole& ARole)
{
    CheckAdministrator();
    if (QString failed = CheckRole(ARole); !failed.isEmpty())
        return failed;
    const QString name = ARole.RoleName.trimmed();
    const QString text = PermissionsToText(ARole.Permissions);
    if (ARole.RoleId < 0) {
        // The number is chosen here, since the insert names role_id itself. An empty table gives 0
        // + 1 = 1, a highest number of 7 gives 8.
        const int id = int(UserAccessDataCount(connection_,
            QStringLiteral("SELECT IFNULL(MAX(role_id), 0)+1 FROM `tb_admin_roles`"), {}));
        auto insert = UserAccessDataQuery(connection_,
            QStringLiteral("INSERT INTO `tb_admin_roles` (role_id, role_name, user_permissions, "
                           "enable_plugins_list) VALUES (:role_id, :role_name, "
                           ":user_permissions, '')"));
        insert->SetParamByName(QStringLiteral("role_id"), id);
        insert->SetParamByName(QStringLiteral("role_name"), name);
        insert->SetParamByName(QStringLiteral("user_permissions"), text);
        insert->ExecSQL();
        ARole.RoleId = id;
        manager_.LogAccessEvent(QStringLiteral("Role \"%1\" added").arg(name),
            kUserAccessDataTag + QStringLiteral("PostRole"));
    } else {
        // Read first for three reasons: a role deleted meanwhile must end in an exception, the
        // rule on the own role needs the stored rights, and the log names the old role name.
        auto old = UserAccessDataQuery(connection_,
            QStringLiteral("SELECT role_name, user_permissions FROM `tb_admin_roles` WHERE "
                           "role_id = :role_id"));
        old->SetParamByName(QStringLiteral("role_id"), ARole.RoleId);
        old->Open();
        if (old->DataSet().isEmpty())
            throw Exception(
                QStringLiteral("The role \"%1\" is no longer in the shop database.").arg(name));
        old->DataSet().first();
        // The check below needs the old name: the manager knows the current user's role by the
        // stored name, so a rename in the same post must not hide that it is the own role.
        const QString oldName = old->DataSet().field(0).asString();
        // Parsed, so that the comparisons below work on the permissions themselves and not on
        // their text.
        const TPermissions oldPermissions = TextToPermissions(old->DataSet().field(1).asString());
        // The own role's administrator right stays as it is.
        if (manager_.IsCurrentUserRole(oldName)
            && oldPermissions.IsAdmin() != ARole.Permissions.IsAdmin())
            return cvCannotOwnPermissions;
        QStringList changed;
        if (oldName != name)
            changed << QStringLiteral("name (was \"%1\")").arg(oldName);
        if (!(oldPermissions == ARole.Permissions))
            changed << QStringLiteral("permissions");
        // Unlike PostUser, this ends before the update when nothing differs: no write, no log line
        // and no new offline copy.
        if (changed.isEmpty())
            return {};
        // The update does not name enable_plugins_list, so whatever a stored role holds there
        // survives an edit.
        auto update = UserAccessDataQuery(connection_,
            QStringLiteral("UPDATE `tb_admin_roles` SET role_name = :role_name, user_permissions "
                           "= :user_permissions WHERE role_id = :role_id"));
        update->SetParamByName(QStringLiteral("role_name"), name);
        update->SetParamByName(QStringLiteral("user_permissions"), text);
        update->SetParamByName(QStringLiteral("role_id"), ARole.RoleId);
        update->ExecSQL();
        manager_.LogAccessEvent(
            QStringLiteral("Role \"%1\" changed: %2").arg(name, changed.join(QStringLiteral(", "))),
            kUserAccessDataTag + QStringLiteral("PostRole"));
    }
    ARole.RoleName = name;
    manager_.StoreOfflineCopy();
    return {};
}

// Inactive users count as well, since their rows still point to the role.
bool TUserAccessData::RoleInUse(int ARoleId)
{
    return UserAccessDataCount(connection_,
               QStringLiteral("SELECT COUNT(*) FROM `tb_admin_users` WHERE role_id = :role_id"),
               {{QStringLiteral("role_id"), ARoleId}})
        > 0;
}

// The use is checked before the delete, so that no user is left with the number of a missing role.
// False stands for two cases, a role in use and a role that is not there; neither writes anything.
bool TUserAccessData::DeleteRole(int ARoleId)
{
    CheckAdministrator();
    if (RoleInUse(ARoleId))
        return false;
    auto old = UserAccessDataQuery(connection_,
        QStringLiteral("SELECT role_name FROM `tb_admin_roles` WHERE role_id = :role_id"));
    old->SetParamByName(QStringLiteral("role_id"), ARoleId);
    old->Open();
    if (old->DataSet().isEmpty())
        return false;
    old->DataSet().first();
    // Taken before the DELETE, because the log line names the role and the row is gone by then.
    const QString name = old->DataSet().field(0).asString();
    auto remove = UserAccessDataQuery(
        connection_, QStringLiteral("DELETE FROM `tb_admin_roles` WHERE role_id = :role_id"));
    remove->SetParamByName(QStringLiteral("role_id"), ARoleId);
    remove->ExecSQL();
    manager_.LogAccessEvent(QStringLiteral("Role \"%1\" deleted").arg(name),
        kUserAccessDataTag + QStringLiteral("DeleteRole"));
    return true;
}

}  // namespace tb
