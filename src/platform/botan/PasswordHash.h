#pragma once
// Password hashes of the users table: Argon2id in the PHC string form
// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>" with a fresh
// random salt, checked in constant time.
// Re-entrant, no state: any thread.

#include <QtCore/QString>

namespace tb {

struct TArgon2Params {
    int memoryKiB = 19456;
    int passes = 2;
    int lanes = 1;
};

// Throws EInvalidArgument for parameters Argon2 refuses.
QString HashPassword(const QString& password, const TArgon2Params& params = {});
// False for a wrong password and for a text that is no Argon2id PHC string.
bool CheckPasswordHash(const QString& password, const QString& hash);
// Whether the stored text is a PHC Argon2id string (else a legacy record).
bool IsPasswordHash(const QString& stored);
// Equality of two byte strings in a time that does not depend on where they
// differ (a token's hash, an HMAC).
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
// Argon2 parameters from their text "m=19456,t=2,p=1"; the defaults for
// parts that are missing or no number.
TArgon2Params Argon2ParamsFromText(const QString& text);

}  // namespace tb
