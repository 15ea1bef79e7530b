#include "settings/CodeString.h"

#include "platform/botan/Ciphers.h"

namespace tb {

// An empty passphrase selects the code-string passphrase setting.
QString EncryptCodeString(const QString& AText)
{
    return EncryptStr(AText, QString());
}

QString DecryptCodeString(const QString& ACode)
{
    return DecryptStr(ACode, QString());
}

QString MaskSecret(const QString& ASecret)
{
    return ASecret.isEmpty() ? QString() : QStringLiteral("***");
}

}  // namespace tb
