#pragma once
// The user record: who is logged in, the role and its rights, and the idle
// log-out settings. A plain record is the default administrator ("admin" in
// "Administrators" with the administrator set), the current user while
// access control is off.
// Any thread: a plain value (the manager keeps its own on the main thread).

#include "access/Permissions.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

enum class TUserStatus : unsigned char { usInactive = 0, usActive = 1 };

struct TUserPermissions {
    QString UserName = QStringLiteral("admin");
    // The stored form: a password hash ("$argon2id$..."), or a legacy code
    // string until its first login rehashes it. Never shown or logged.
    QString UserPassword;
    TUserStatus UserStatus = TUserStatus::usActive;
    QString RoleName = QStringLiteral("Administrators");
    TPermissions Permissions = TPermissions::Administrator();
    bool fIsUserLogout = false;
    int fUserLogoutTime = 5;  // idle minutes
    QStringList EnabledPluginList;

    bool IsAdmin() const { return Permissions.IsAdmin(); }
    int StatusDB() const { return int(UserStatus); }
    // One add-on per line.
    QString EnabledPluginListText() const { return EnabledPluginList.join(u'\n'); }
};

}  // namespace tb
