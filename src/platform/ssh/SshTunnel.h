#pragma once
// An SSH session that carries one database connection: it logs in (password,
// falling back to keyboard-interactive with the same password, or a private
// key), checks the server's host key against a known-hosts file, and then
// forwards a local port on 127.0.0.1 to the database server as seen from the
// SSH host. The port is 3307 when that is free, else any free one.
//
// Host keys: the first contact with a host stores its key in the known-hosts
// file; a key that differs from the stored one is refused and the stored key
// stays. Only connections from the user who runs the program are forwarded.
// Every error of connect() is a TSshError whose text starts with
// "SSH connection error: ".
//
// Thread: connect() and disconnect() on the owner's thread; the forwarding
// runs on a thread of its own, which alone uses the SSH session after connect.

#include "platform/ssh/SshKey.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <thread>

struct ssh_session_struct;

namespace tb {

class TSshForwarder;

enum class TSshAuthType { Password, PublicKey };

struct TSshTunnelOptions {
    QString host;
    int port = 22;
    QString user;
    TSshAuthType authType = TSshAuthType::Password;
    QString password;
    QString privateKey;  // stored key text (TSshKey::storedText)
    int timeoutSeconds = 10;
    QString knownHostsFolder;  // holds the known-hosts file
    QString remoteHost = QStringLiteral("127.0.0.1");  // as seen from the SSH host
    int remotePort = 3306;
    int preferredLocalPort = 3307;
};

class TSshTunnel {
public:
    explicit TSshTunnel(TSshTunnelOptions options);
    ~TSshTunnel();
    TSshTunnel(const TSshTunnel&) = delete;
    TSshTunnel& operator=(const TSshTunnel&) = delete;

    void connect();
    void disconnect();
    bool isConnected() const { return forwarding_.load(); }

    QString localHost() const { return QStringLiteral("127.0.0.1"); }
    int localPort() const { return localPort_; }
    // "password", "keyboard-interactive" or "publickey" after a login.
    const QString& authMethod() const { return authMethod_; }
    QString knownHostsFile() const;
    static QString errorPrefix() { return QStringLiteral("SSH connection error: "); }

private:
    void openSession();
    void verifyHostKey();
    void authenticate();
    bool loginKeyboardInteractive();
    void listen();
    void closeSession();
    [[noreturn]] void fail(const QString& message);

    TSshTunnelOptions options_;
    ssh_session_struct* session_ = nullptr;
    int listenFd_ = -1;
    int localPort_ = 0;
    QString authMethod_;
    std::unique_ptr<TSshForwarder> forwarder_;
    std::atomic<bool> forwarding_{false};
};

}  // namespace tb
