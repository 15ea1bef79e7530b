/*
 * Holds a set of rights as bits and converts it to and from its Base64 text. Both directions use
 * the same bit order, so text written by one is read back unchanged by the other.
 */
#include "access/Permissions.h"

#include "foundation/Base64.h"

#include <QtCore/QByteArray>

namespace tb {

namespace {

constexpr int kPackedBytes = kPermissionCount / 8;
// The stored block: the packed rights and as many zero bytes again.
constexpr int kBlockBytes = 2 * kPackedBytes;

}  // namespace

TPermissions TPermissions::Administrator()
{
    TPermissions set;
    set.InitAdminPermissions();
    return set;
}

// Looks at the one bit only: for an administrator set Has(5) is false, so callers must ask
// IsAdmin() as well.
bool TPermissions::Has(TPermissionID ARight) const
{
    return ARight >= 0 && ARight < kPermissionCount && bits_.test(size_t(ARight));
}

void TPermissions::Set(TPermissionID ARight, bool AValue)
{
    if (ARight >= 0 && ARight < kPermissionCount)
        bits_.set(size_t(ARight), AValue);
}

void TPermissions::InitAdminPermissions()
{
    bits_.reset();
    bits_.set(kAdministratorRight);
}

QString PermissionsToText(const TPermissions& APermissions)
{
    QByteArray block(kBlockBytes, '\0');
    for (int right = 0; right < kPermissionCount; ++right) {
        // Right 10 goes to byte 10 / 8 = 1 and there to bit 10 % 8 = 2.
        if (APermissions.Has(right))
            block[right / 8] = char(quint8(block[right / 8]) | (1u << (right % 8)));
    }
    return QString::fromLatin1(block.toBase64());
}

TPermissions TextToPermissions(const QString& AText)
{
    TPermissions set;
    QByteArray bytes;
    try {
        bytes = DecodeBase64Checked(AText);
    } catch (const EBase64Error&) {
        return set;
    }
    // Only the first half of what was decoded carries rights.
    const int packed = std::min<int>(int(bytes.size()) / 2, kPackedBytes);
    // A full block of 64 bytes gives 32 to read; a short one of 10 gives 5, so rights from 40 up
    // stay false.
    for (int byte = 0; byte < packed; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if (quint8(bytes.at(byte)) & (1u << bit))
                set.Set(byte * 8 + bit);
        }
    }
    return set;
}

}  // namespace tb
