#pragma once
// Right numbers and permission sets of the users and roles: 256 rights, right
// 0 the administrator's, which implies every other. The stored text form
// (the roles' `user_permissions`, the offline copy) packs the set into 32
// bytes, least significant bit first, adds 32 zero bytes and writes the 64
// bytes in Base64: always 88 characters.
// Any thread: plain values.

#include <QtCore/QString>

#include <bitset>

namespace tb {

using TPermissionID = int;

inline constexpr TPermissionID kAdministratorRight = 0;
inline constexpr int kPermissionCount = 256;

class TPermissions {
public:
    // A cleared set: no right, not administrator.
    TPermissions() = default;
    static TPermissions Administrator();

    // False for a number outside 0 to 255.
    bool Has(TPermissionID ARight) const;
    // Ignores a number outside 0 to 255.
    void Set(TPermissionID ARight, bool AValue = true);
    bool IsAdmin() const { return bits_.test(kAdministratorRight); }
    // Element 0 true, all others false.
    void InitAdminPermissions();
    void Clear() { bits_.reset(); }
    bool operator==(const TPermissions& AOther) const { return bits_ == AOther.bits_; }

private:
    std::bitset<kPermissionCount> bits_;
};

QString PermissionsToText(const TPermissions& APermissions);
// The cleared set for an empty text and for one that is no Base64 (a length
// that is no multiple of four); rights whose byte is missing stay false.
TPermissions TextToPermissions(const QString& AText);

}  // namespace tb
