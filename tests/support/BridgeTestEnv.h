#pragma once
// The bridge services scripts/test starts: the bridge file on PHP's web
// server (bridge and cloud mode), its TLS front with a test CA, and an HTTP
// proxy with Basic authentication. bridgeEnv() throws with a clear message
// when they are not running, so a test that needs them fails.
//
// LoopbackPeer: a one-connection-at-a-time TCP peer on 127.0.0.1 for what the
// real servers cannot be made to do on demand (reset a connection, stay
// silent, reveal the request line it received).

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace tb::test {

struct BridgeEnv {
    QString url;  // bridge mode, plain HTTP
    QString cloudUrl;  // cloud connector mode
    QString httpsUrl;  // through the TLS front, host name "localhost"
    int httpsPort = 0;
    QString login;
    QString password;
    QString database;  // the shop database of the bridge's config.php
    QString caFile;
    QString proxyHost;
    int proxyPort = 0;
    QString proxyUser;
    QString proxyPassword;
    QString serverRoot() const;  // "http://127.0.0.1:PORT/"
};

BridgeEnv bridgeEnv();

class LoopbackPeer {
public:
    enum class Mode { Reply, Reset, Silent };
    explicit LoopbackPeer(Mode mode, QByteArray reply = {});
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int port() const { return port_; }
    QString url(const QString& path = QStringLiteral("/")) const;
    // The request head of the last connection (request line and headers).
    QByteArray lastRequestHead() const;

private:
    void serve();
    Mode mode_;
    QByteArray reply_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    QByteArray head_;
    std::thread thread_;
};

}  // namespace tb::test
