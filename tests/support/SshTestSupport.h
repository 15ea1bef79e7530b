#pragma once
// Host-key helpers for tests against the private OpenSSH server: its key as
// stored in a known-hosts file, and a known-hosts text in which another key
// stands for the server (a server whose key "changed"). Header only: the
// test programs that use it link libssh through the platform library.

#include "support/TestServer.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <libssh/libssh.h>

#include <stdexcept>

namespace tb::test {

// The base64 key text of the test server's host key.
inline QByteArray sshServerHostKey()
{
    QFile hostKey(sshServer().hostKeyFile);
    if (!hostKey.open(QIODevice::ReadOnly))
        throw std::runtime_error("The test SSH server's host key file cannot be read");
    return hostKey.readAll().split(' ').value(1);
}

// AStored with the server's key replaced by a freshly generated one.
inline QByteArray withForeignHostKey(const QByteArray& AStored)
{
    ssh_key other = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other) != SSH_OK)
        throw std::runtime_error("ssh_pki_generate failed");
    char* b64 = nullptr;
    const int rc = ssh_pki_export_pubkey_base64(other, &b64);
    ssh_key_free(other);
    if (rc != SSH_OK)
        throw std::runtime_error("ssh_pki_export_pubkey_base64 failed");
    QByteArray forged = AStored;
    forged.replace(sshServerHostKey(), QByteArray(b64));
    ssh_string_free_char(b64);
    return forged;
}

// The SHA-256 fingerprint ("SHA256:...") of a base64 public key text.
inline QString sshFingerprintOfBase64(const QByteArray& base64, ssh_keytypes_e type)
{
    ssh_key key = nullptr;
    if (ssh_pki_import_pubkey_base64(base64.constData(), type, &key) != SSH_OK)
        return {};
    unsigned char* hash = nullptr;
    size_t length = 0;
    ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length);
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    const QString result = QString::fromUtf8(text);
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
    ssh_key_free(key);
    return result;
}

}  // namespace tb::test
