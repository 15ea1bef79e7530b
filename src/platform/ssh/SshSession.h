#pragma once
// One logged-in SSH session: the connection with its retries, the host-key
// check against our own known-hosts file, and the login (password, falling
// back to keyboard-interactive with the same password, or a private key).
// The tunnel and the SFTP connection are built on it.
//
// Host keys: the first contact with a host stores its key in the known-hosts
// file (mode 0600); a key that differs from the stored one is refused with a
// TSshHostKeyChanged that names the host and both SHA-256 fingerprints, and
// the stored key stays. Only replaceHostKey, called after the user has seen
// both fingerprints, puts another key in its place.
//
// Every error of connect() is a TSshError whose text starts with
// "SSH connection error: " and says in words what went wrong; no password,
// key text or passphrase is ever part of it.
// Thread: one thread at a time.

#include "platform/ssh/SshKey.h"

#include <QtCore/QString>

struct ssh_session_struct;

namespace tb {

enum class TSshAuthType { Password, PublicKey };

struct TSshSessionOptions {
    QString host;
    int port = 22;
    QString user;
    TSshAuthType authType = TSshAuthType::Password;
    QString password;
    // The key: a key text (the stored form of TSshKey::storedText, or an
    // exported key, possibly protected by the passphrase), else the file.
    QString privateKey;
    QString privateKeyFile;
    QString passphrase;
    // Seconds without an answer before a wait is given up.
    int timeoutSeconds = 10;
    QString knownHostsFolder;  // holds the known-hosts file
    // Ciphers in libssh's names, comma-separated ("aes256-ctr,aes192-ctr");
    // empty: the library's defaults.
    QString ciphers;
};

// A host key that differs from the one stored for the host.
class TSshHostKeyChanged : public TSshError {
public:
    TSshHostKeyChanged(const QString& message, QString host, QString storedFingerprint,
        QString offeredFingerprint);
    const QString& host() const { return host_; }
    // "SHA256:" and the base64 digest, as ssh-keygen -l shows them.
    const QString& storedFingerprint() const { return stored_; }
    const QString& offeredFingerprint() const { return offered_; }

private:
    QString host_;
    QString stored_;
    QString offered_;
};

class TSshSession {
public:
    // The AES-CTR ciphers, strongest first, for callers that must not use
    // any other.
    static QString aesCtrCiphers() { return QStringLiteral("aes256-ctr,aes192-ctr,aes128-ctr"); }

    explicit TSshSession(TSshSessionOptions options);
    ~TSshSession();
    TSshSession(const TSshSession&) = delete;
    TSshSession& operator=(const TSshSession&) = delete;

    void connect();
    void disconnect();
    bool isConnected() const;
    ssh_session_struct* handle() const { return session_; }
    const TSshSessionOptions& options() const { return options_; }
    // "password", "keyboard-interactive" or "publickey" after a login.
    const QString& authMethod() const { return authMethod_; }
    QString knownHostsFile() const { return knownHostsFile(options_.knownHostsFolder); }
    static QString knownHostsFile(const QString& folder);
    static QString errorPrefix() { return QStringLiteral("SSH connection error: "); }

    // The user's answer to a TSshHostKeyChanged: contacts the server, and
    // when it still offers the key with acceptedFingerprint, stores that key
    // for the host in place of the old one. Throws TSshError (nothing
    // changed) when the server offers another key or cannot be reached.
    static void replaceHostKey(
        const TSshSessionOptions& options, const QString& acceptedFingerprint);

private:
    void open();
    void connectOnce();
    void verifyHostKey();
    void authenticate();
    bool loginKeyboardInteractive();
    TSshKey loadKey();
    QString hostPort() const;
    QString offeredFingerprint();
    QString storedFingerprint();
    void closeSession();
    [[noreturn]] void fail(const QString& message);

    TSshSessionOptions options_;
    ssh_session_struct* session_ = nullptr;
    QString authMethod_;
};

}  // namespace tb
