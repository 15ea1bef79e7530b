#pragma once
// The users and roles of the shop database: `tb_admin_users`,
// `tb_admin_roles` and our table of remembered logins,
// `tb_admin_user_tokens`. The table test, creating, upgrading and dropping
// them, reading a user with its role, writing a user and a role. Every value
// goes into the statements as a parameter.
//
// Main thread (the connection's).

#include "access/UserPermissions.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tb {

class TTbConnection;

inline constexpr char16_t kUsersTable[] = u"tb_admin_users";
inline constexpr char16_t kRolesTable[] = u"tb_admin_roles";
inline constexpr char16_t kTokensTable[] = u"tb_admin_user_tokens";

// A row of the join of a user and its role.
struct TUserRow {
    QString UserName;
    QString UserPassword;
    int UserStatus = 0;
    int IsLogout = 0;
    int LogoutTime = 5;
    QString RoleName;
    QString UserPermissions;
    QString EnabledPluginsList;
};

// The user record of a row: the permission text decoded, is_logout true
// only for 1, the log-out minutes as stored.
TUserPermissions UserFromRow(const TUserRow& ARow);

// What the users-table test found.
struct TUsersTableTest {
    bool Answered = false;  // false: the test failed (Reason says why)
    bool On = false;  // the table holds users
    QString Reason;
};

class TUserAccessTables {
public:
    explicit TUserAccessTables(TTbConnection& AConnection);

    // "SHOW TABLES LIKE", then the count; an empty users table is dropped and
    // a table with users upgraded. Any failure (no session, an error, a
    // missing grant) is an unanswered test, never "off".
    TUsersTableTest Test();
    // The columns of older tables: is_logout and logout_time added, the
    // password column widened to hold a hash, our token table created.
    // Throws TMySqlError.
    void CreateNewFieldsIfNeed();
    // The three tables (IF NOT EXISTS). Throws.
    void CreateTables();
    // Drops the users, roles and token tables. Throws.
    void DropTables();
    // Inserts the role or updates its permissions and add-on list; returns
    // its role_id (-1 when it cannot be read back). Throws.
    int WriteRole(const QString& ARoleName, const QString& APermissionsText,
        const QString& AEnabledPluginsList);
    // Inserts the user or updates its password, role and status; an
    // existing user keeps its log-out settings. Throws.
    void WriteUser(const QString& AUserName, const QString& APasswordHash, int ARoleId, int AStatus,
        bool AIsLogout, int ALogoutTime);
    // The user whose name, trimmed and lower-cased, is ALogin trimmed and
    // lower-cased. Throws.
    std::optional<TUserRow> FindUser(const QString& ALogin);
    // Every user with its role, in the table's order. Throws.
    std::vector<TUserRow> AllUsers();
    // Replaces a user's stored password. Throws.
    void UpdatePassword(const QString& AUserName, const QString& APasswordHash);

    // Remembered logins: a selector (public) and the salted hash of the
    // token's secret part. Throw.
    void AddToken(const QString& AUserName, const QString& ASelector, const QString& ASalt,
        const QString& AHash);
    struct TTokenRow {
        QString UserName;
        QString Salt;
        QString Hash;
    };
    std::optional<TTokenRow> FindToken(const QString& ASelector);
    void RemoveToken(const QString& ASelector);
    void RemoveUserTokens(const QString& AUserName);

private:
    TTbConnection& connection_;
};

}  // namespace tb
