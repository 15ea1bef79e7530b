/*
 * Gathers the addresses and logins of the bridge services from environment variables, and runs a
 * small scripted TCP peer on loopback. The peer's constructor binds and listens before it starts a
 * thread, which accepts one connection at a time, reads the request and then replies, resets or
 * stays silent according to the mode. The test's thread and the serving thread share the stored
 * request head under a mutex, and an atomic stop flag ends the loops.
 */
#include "BridgeTestEnv.h"

#include "WaitUntil.h"

#include <QtCore/QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>
#include <stdexcept>

namespace tb::test {

namespace {

QString required(const char* name)
{
    // A variable set to an empty string counts as missing, just like an unset one.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name)
            + " is not set: the bridge test services are not running "
              "(run the tests with scripts/test, or eval \"$(scripts/dev-services start)\")");
    return value;
}

}  // namespace

QString BridgeEnv::serverRoot() const
{
    const QUrl u(url);
    return QStringLiteral("http://%1:%2/").arg(u.host()).arg(u.port());
}

BridgeEnv bridgeEnv()
{
    BridgeEnv e;
    e.url = required("TB_TEST_BRIDGE_URL");
    e.cloudUrl = required("TB_TEST_BRIDGE_CLOUD_URL");
    e.httpsUrl = required("TB_TEST_BRIDGE_HTTPS_URL");
    e.httpsPort = required("TB_TEST_BRIDGE_HTTPS_PORT").toInt();
    e.login = required("TB_TEST_BRIDGE_LOGIN");
    e.password = required("TB_TEST_BRIDGE_PASSWORD");
    e.database = required("TB_TEST_BRIDGE_DATABASE");
    e.caFile = required("TB_TEST_CA_FILE");
    e.proxyHost = required("TB_TEST_PROXY_HOST");
    e.proxyPort = required("TB_TEST_PROXY_PORT").toInt();
    e.proxyUser = required("TB_TEST_PROXY_USER");
    e.proxyPassword = required("TB_TEST_PROXY_PASSWORD");
    return e;
}

LoopbackPeer::LoopbackPeer(Mode mode, QByteArray reply) : mode_(mode), reply_(std::move(reply))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    addr.sin_port = 0;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(listenFd_, 8) != 0)
        throw std::runtime_error("LoopbackPeer: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, since serve() uses the listening socket at once.
    thread_ = std::thread([this] { serve(); });
}

LoopbackPeer::~LoopbackPeer()
{
    // The flag must be set before the join, or serve() would never return; the socket is closed
    // only once the thread no longer polls it.
    stop_.store(true);
    thread_.join();
    ::close(listenFd_);
}

QString LoopbackPeer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QByteArray LoopbackPeer::lastRequestHead() const
{
    std::lock_guard<std::mutex> g(lock_);
    return head_;
}

void LoopbackPeer::serve()
{
    while (!stop_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms timeout bounds how long an idle peer takes to notice the stop flag.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Read the head, then as much of the body as Content-Length names.
        QByteArray data;
        char buf[4096];
        // Total request size in bytes, -1 until the blank line after the head has arrived.
        qsizetype need = -1;
        while (!stop_.load()) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0) {
                if (need >= 0 && data.size() >= need)
                    break;
                continue;
            }
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // End of stream or a read error ends the reading only; the mode's action still
            // follows.
            if (n <= 0)
                break;
            data.append(buf, n);
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end >= 0 && need < 0) {
                {
                    std::lock_guard<std::mutex> g(lock_);
                    head_ = data.left(end);
                }
                qsizetype length = 0;
                for (const QByteArray& line : data.left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank-line separator: a head of 100 bytes with Content-Length 20
                // needs 124. Without that header the length stays 0 and the request ends with its
                // head.
                need = end + 4 + length;
            }
            if (need >= 0 && data.size() >= need)
                break;
        }
        if (mode_ == Mode::Reply) {
            if (::write(fd, reply_.constData(), size_t(reply_.size())) < 0) {
                // the client went away: nothing to do
            }
        } else if (mode_ == Mode::Reset) {
            linger l{1, 0};  // close with RST
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else {
            // Holds the connection open without a word until the peer goes.
            WaitUntil([this] { return stop_.load(); }, std::numeric_limits<int>::max());
        }
        ::close(fd);
    }
}

}  // namespace tb::test
