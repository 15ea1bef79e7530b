/*
 * Turns passwords into self-describing Argon2id texts and checks a password against such a text.
 * Checking first tests the text's form, then lets Botan recompute the hash. Parameters read from
 * text can be passed on to hashing, which rejects unusable ones. Nothing is kept between calls
 * except one compiled pattern.
 */
#include "platform/botan/PasswordHash.h"

#include "foundation/Exception.h"

#include <QtCore/QRegularExpression>

#include <botan/argon2.h>
#include <botan/mem_ops.h>
#include <botan/system_rng.h>

#include <string>

namespace tb {

namespace {

// Botan's type code of Argon2id.
constexpr uint8_t kArgon2idType = 2;

}  // namespace

QString HashPassword(const QString& password, const TArgon2Params& params)
{
    // Argon2 needs at least 8 KiB for each lane: 4 lanes require memoryKiB of 32 or more.
    if (params.memoryKiB < 8 * params.lanes || params.passes < 1 || params.lanes < 1)
        throw EInvalidArgument(QStringLiteral("Argon2 parameters m=%1,t=%2,p=%3 are not usable")
                                   .arg(params.memoryKiB)
                                   .arg(params.passes)
                                   .arg(params.lanes));
    const QByteArray bytes = password.toUtf8();
    Botan::System_RNG rng;
    const std::string hash = Botan::argon2_generate_pwhash(bytes.constData(), size_t(bytes.size()),
        rng, size_t(params.lanes), size_t(params.memoryKiB), size_t(params.passes), kArgon2idType);
    return QString::fromStdString(hash);
}

bool CheckPasswordHash(const QString& password, const QString& hash)
{
    if (!IsPasswordHash(hash))
        return false;
    const QByteArray bytes = password.toUtf8();
    try {
        // Salt and cost parameters come from the hash text itself, so hashes made with other
        // parameters still verify.
        return Botan::argon2_check_pwhash(
            bytes.constData(), size_t(bytes.size()), hash.toStdString());
    } catch (const std::exception&) {
        // A damaged hash text is a refused password, not an error.
        return false;
    }
}

bool IsPasswordHash(const QString& stored)
{
    static const QRegularExpression phc(QStringLiteral(
        "^\\$argon2id\\$v=19\\$m=\\d+,t=\\d+,p=\\d+\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"));
    return phc.match(stored).hasMatch();
}

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // The comparison below takes one length for both buffers, so unequal sizes must be settled
    // first.
    if (a.size() != b.size())
        return false;
    return Botan::constant_time_compare(reinterpret_cast<const uint8_t*>(a.constData()),
        reinterpret_cast<const uint8_t*>(b.constData()), size_t(a.size()));
}

TArgon2Params Argon2ParamsFromText(const QString& text)
{
    TArgon2Params params;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        bool ok = false;
        const int value = item.mid(2).toInt(&ok);
        // Text shorter than 3 characters is skipped before at(1) could read past its end. For
        // "t=3", mid(2) gives "3", so value is 3; "t=0" and "t=x" leave the default. When a key is
        // repeated, the last usable value wins.
        if (!ok || value < 1 || item.size() < 3 || item.at(1) != u'=')
            continue;
        switch (item.at(0).unicode()) {
        case u'm':
            params.memoryKiB = value;
            break;
        case u't':
            params.passes = value;
            break;
        case u'p':
            params.lanes = value;
            break;
        default:
            break;
        }
    }
    return params;
}

}  // namespace tb
