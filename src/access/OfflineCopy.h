#pragma once
// The offline copy of a profile's users: what lets a user log in while the
// users table cannot be read. It holds the password hashes only (a legacy
// record is left out until its login rehashes it), in a file readable by the
// user only, sealed with an HMAC-SHA-256 under a random key of this
// installation (a second 0600 file). A copy whose HMAC does not match is
// refused and logged.
// Main thread.

#include "access/UserAccessTables.h"
#include "access/UserPermissions.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tb {

class TOfflineCopy {
public:
    // AFolder: where the copies and the key live; empty: "UserAccess" in the
    // data folder.
    explicit TOfflineCopy(const QString& AProfileName, QString AFolder = {});

    // Replaces the copy. Throws EInOutError.
    void Write(const std::vector<TUserRow>& AUsers);
    // Removes the copy (nothing when there is none).
    void Clear();
    bool Present() const;
    // The user of the copy whose name is ALogin trimmed and lower-cased,
    // when the password matches and the account is active; nullopt
    // otherwise, and for a copy that is missing, damaged or changed.
    std::optional<TUserPermissions> Login(const QString& ALogin, const QString& APassword) const;
    QString FileName() const { return fileName_; }
    QString KeyFileName() const;

private:
    QByteArray Key(bool ACreate) const;

    QString folder_;
    QString fileName_;
};

}  // namespace tb
