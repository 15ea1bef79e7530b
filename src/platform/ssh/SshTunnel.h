#pragma once
// An SSH session (TSshSession: login and host-key rules) that carries one
// database connection: it forwards a local port on 127.0.0.1 to the
// database server as seen from the SSH host. The port is 3307 when that is
// free, else any free one. Only connections from the user who runs the
// program are forwarded. Every error of connect() is a TSshError whose text
// starts with "SSH connection error: ".
//
// Thread: connect() and disconnect() on the owner's thread; the forwarding
// runs on a thread of its own, which alone uses the SSH session after connect.

#include "platform/ssh/SshSession.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <thread>

namespace tb {

class TSshForwarder;

struct TSshTunnelOptions : TSshSessionOptions {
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
    const QString& authMethod() const { return session_.authMethod(); }
    QString knownHostsFile() const { return session_.knownHostsFile(); }
    // Why the tunnel last dropped a local connection before it reached the
    // database server; empty while it dropped none.
    QString lastForwardError() const;
    static QString errorPrefix() { return TSshSession::errorPrefix(); }

private:
    void listen();
    void closeSession();
    [[noreturn]] void fail(const QString& message);

    TSshTunnelOptions options_;
    TSshSession session_;
    int listenFd_ = -1;
    int localPort_ = 0;
    std::unique_ptr<TSshForwarder> forwarder_;
    std::atomic<bool> forwarding_{false};
};

}  // namespace tb
