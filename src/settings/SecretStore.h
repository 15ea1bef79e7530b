#pragma once
// Where the passwords and keys of the settings live (every code-string key):
// the settings files keep only a reference ("secret:keyring:<id>" or
// "secret:file:<id>", an id of 32 random hexadecimal digits). New secrets go
// into the system keyring when a session bus and a keyring answer (probed
// once per store), else into the secret file: AES-256-GCM under a random
// key of this installation, key file and secret file 0600 in the settings
// folder, each replaced whole through a temporary file. A reference names
// its backend, so a secret is read back from where it was put, or the read
// fails with the reason; it never gives an empty text in its place.
// Any thread: the store holds a lock of its own.

#include "settings/SettingsError.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <optional>

namespace tb {

// A secret cannot be stored or read: the reason in words.
class ESecretError : public ESettingsError {
public:
    using ESettingsError::ESettingsError;
};

struct TSecretStoreOptions {
    QString folder;  // of the key and secret files
    QString service;  // the keyring's service name of our entries
    int keyringTimeoutMs = 10000;
};

class TSecretStore {
public:
    explicit TSecretStore(TSecretStoreOptions options);
    TSecretStore(const TSecretStore&) = delete;
    TSecretStore& operator=(const TSecretStore&) = delete;

    // Whether the text is a reference of this store (and so no earlier code
    // string, which is Base64 and holds no ":").
    static bool isReference(const QString& text);
    // Whether the reference names the system keyring.
    static bool isKeyringReference(const QString& reference);

    // Stores a non-empty secret under the reference when its backend is the
    // one new secrets go to, else under a new reference; gives the reference.
    // Throws ESecretError.
    QString store(const QString& reference, const QString& secret);
    // Throws ESecretError when the backend does not answer, the secret file
    // is damaged or its key missing, or the entry is gone.
    QString fetch(const QString& reference);
    // Removes the entry; false (and logged) when that fails. A reference of
    // a keyring that does not answer is left alone.
    bool forget(const QString& reference);

    // The backend new secrets go to: true for the keyring.
    bool usesKeyring();
    // Why the keyring is not used (empty while it is).
    QString keyringAbsence();
    QString keyFileName() const;
    QString secretFileName() const;

private:
    QHash<QString, QString> readSecretFile() const;
    void writeSecretFile(const QHash<QString, QString>& secrets);
    // The installation's key; empty when neither it nor the secret file
    // exists yet and mayBeNew. Throws ESecretError.
    QByteArray readKey(bool mayBeNew) const;
    QByteArray newKey();
    void probeKeyring();

    TSecretStoreOptions options_;
    QMutex lock_;
    std::optional<bool> keyring_;
    QString keyringAbsence_;
};

}  // namespace tb
