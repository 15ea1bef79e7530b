// The password hashes of the users table: Argon2id PHC strings at the
// default cost with a fresh salt each time, checked in constant time, and
// told apart from the code strings of older tables.

#include "platform/botan/PasswordHash.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

TEST(PasswordHash, HashesArePhcStringsWithAFreshSaltAndCheckOnlyTheirPassword)
{
    const QString password = QStringLiteral("Kassa 7 – ünïcode");
    const QString hash = HashPassword(password);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")))
        << hash.toStdString();
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_NE(HashPassword(password), hash);
    EXPECT_TRUE(CheckPasswordHash(password, hash));
    EXPECT_FALSE(CheckPasswordHash(password.toUpper(), hash));
    EXPECT_FALSE(CheckPasswordHash(QString(), hash));

    // What is no Argon2id PHC string is a legacy record, never a match.
    for (const QString& stored : {QString(), QStringLiteral("c2VjcmV0"),
             QStringLiteral("$argon2i$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2g"),
             hash.left(hash.size() - 4) + QStringLiteral("!!!!")}) {
        EXPECT_FALSE(IsPasswordHash(stored)) << stored.toStdString();
        EXPECT_FALSE(CheckPasswordHash(password, stored)) << stored.toStdString();
    }

    const TArgon2Params read = Argon2ParamsFromText(QStringLiteral(" m=4096, t=3 ,x=9,p=abc"));
    EXPECT_EQ(read.memoryKiB, 4096);
    EXPECT_EQ(read.passes, 3);
    EXPECT_EQ(read.lanes, TArgon2Params().lanes);
    EXPECT_THROW(HashPassword(password, {4, 1, 1}), EInvalidArgument);
}

}  // namespace tb
