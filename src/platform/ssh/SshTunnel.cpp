#include "platform/ssh/SshTunnel.h"

#include "platform/ssh/SshForwarder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb {

TSshTunnel::TSshTunnel(TSshTunnelOptions options) : options_(std::move(options)), session_(options_)
{
}

TSshTunnel::~TSshTunnel()
{
    disconnect();
}

void TSshTunnel::fail(const QString& message)
{
    closeSession();
    throw TSshError(errorPrefix() + message);
}

void TSshTunnel::connect()
{
    disconnect();
    session_.connect();
    listen();
    forwarder_ = std::make_unique<TSshForwarder>(session_.handle(), listenFd_,
        options_.remoteHost.toUtf8(), options_.remotePort, forwarding_);
}

void TSshTunnel::listen()
{
    // One listening socket on loopback. SO_REUSEADDR only for the preferred
    // port (so that it can be taken again right after an earlier tunnel's
    // TIME_WAIT): a socket that lets the kernel choose with SO_REUSEADDR on
    // may be given a port that an outgoing connection holds, and listen()
    // then fails with "Address already in use".
    auto open = [this](int port, bool reuse, int& error) -> int {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            fail(QStringLiteral("cannot create the local socket: ")
                + QString::fromLocal8Bit(strerror(errno)));
        if (reuse) {
            const int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        return fd;
    };
    int error = 0;
    int fd = -1;
    if (options_.preferredLocalPort > 0)
        fd = open(options_.preferredLocalPort, true, error);
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        fd = open(0, false, error);
        if (fd < 0 && error != EADDRINUSE)
            break;
    }
    if (fd < 0)
        fail(QStringLiteral("cannot listen on a local port: ")
            + QString::fromLocal8Bit(strerror(error)));
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    listenFd_ = fd;
    localPort_ = ntohs(bound.sin_port);
}

QString TSshTunnel::lastForwardError() const
{
    return forwarder_ ? forwarder_->lastError() : QString();
}

void TSshTunnel::disconnect()
{
    forwarder_.reset();
    closeSession();
}

void TSshTunnel::closeSession()
{
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    session_.disconnect();
    forwarding_ = false;
}

}  // namespace tb
