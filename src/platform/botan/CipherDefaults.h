#pragma once
// The passphrase and keys the text ciphers fall back on when a caller passes
// none. They start as the values every earlier build used (so stored code
// strings and the makers' services keep working) and the settings layer may
// replace them at start. Any thread may read or change them.

#include <QtCore/QString>

namespace tb {

namespace CipherDefaults {

// Built-in values: what a fresh process starts with.
QString builtInCodeStringPassphrase();
QString builtInAesKey();
QString builtInAesIv();

// Current values. An empty text given to a setter restores the built-in value,
// because an empty passphrase or key means "the default" to every caller.
QString codeStringPassphrase();
void setCodeStringPassphrase(const QString& passphrase);
QString aesKey();
void setAesKey(const QString& key);
QString aesIv();
void setAesIv(const QString& iv);

// All three back to the built-in values.
void reset();

}  // namespace CipherDefaults

}  // namespace tb
