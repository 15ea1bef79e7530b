#pragma once
// Host-key helpers for tests against the private OpenSSH server: its key as
// stored in a known-hosts file, and a known-hosts text in which another key
// stands for the server (a server whose key "changed"). Header only: the
// test programs that use it link libssh through the platform library.

#include "support/TestServer.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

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

}  // namespace tb::test
