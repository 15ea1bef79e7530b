#pragma once
// The cipher of stored passwords and keys (code strings) as the settings
// store uses it: always under the program's code-string passphrase setting.
// Any thread.

#include <QtCore/QString>

namespace tb {

QString EncryptCodeString(const QString& AText);
QString DecryptCodeString(const QString& ACode);

// A secret as it may appear in a log line or an error text.
QString MaskSecret(const QString& ASecret);

}  // namespace tb
