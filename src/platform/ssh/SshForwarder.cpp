/*
 * Carries local TCP connections over one SSH session. A worker thread, started by the constructor,
 * polls a wake pipe, the listening socket, the session's socket and the client sockets, and copies
 * bytes both ways between each client and its channel. A new connection is accepted only if the
 * kernel, asked over netlink or else through /proc/net/tcp, names this process's user as owner of
 * the socket at the other end; its socket and channel then join links_. The worker uses links_
 * without a lock, so the destructor joins the thread before touching them; only the last error
 * text has a mutex.
 */
#include "platform/ssh/SshForwarder.h"

#include <QtCore/QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb {

namespace {

constexpr int kBufferSize = 64 * 1024;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a vanished client into a
// false result here, where SIGPIPE would by default end the process.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

TSshForwarder::TSshForwarder(ssh_session_struct* session, int listenFd, QByteArray targetHost,
    int targetPort, std::atomic<bool>& running)
    : session_(session), listenFd_(listenFd), targetHost_(std::move(targetHost)),
      targetPort_(targetPort), running_(running)
{
    // Without a pipe both ends stay -1, which poll ignores; the loop then notices a stop at its
    // next timeout, within about 200 ms when idle.
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds_[0] = wakeFds_[1] = -1;
    // Set before the thread starts, since run() tests it first and would otherwise return at once.
    running_ = true;
    // Started in the body, when all members are built: errorMutex_ and lastError_ are declared
    // after thread_.
    thread_ = std::thread([this] { run(); });
}

TSshForwarder::~TSshForwarder()
{
    running_ = false;
    // The byte is never read back, so poll keeps returning at once until the loop sees running_
    // false.
    if (wakeFds_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &byte, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (Link& link : links_)
        closeLink(link);
    // Only the wake pipe is closed here; the listening socket and the session are left to whoever
    // passed them in.
    for (int fd : wakeFds_) {
        if (fd >= 0)
            ::close(fd);
    }
}

namespace {

// The owner of the loopback socket with the given local and remote ends, asked
// of the kernel's socket diagnostics by exact address: -1 when it cannot say.
long long socketOwnerByDiag(const sockaddr_in& socketEnd, const sockaddr_in& remoteEnd)
{
    const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0)
        return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No dump flag: this asks for one exact socket, so a single recv is enough for the answer.
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0U;
    // Ports and addresses are in network byte order on both sides, so they are copied unconverted.
    ask.request.id.idiag_sport = socketEnd.sin_port;
    ask.request.id.idiag_dport = remoteEnd.sin_port;
    ask.request.id.idiag_src[0] = socketEnd.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = remoteEnd.sin_addr.s_addr;
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    long long owner = -1;
    if (::sendto(nl, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel)
        == static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char answer[8192];
        const ssize_t n = ::recv(nl, answer, sizeof answer, 0);
        if (n > 0) {
            const auto* h = reinterpret_cast<const nlmsghdr*>(answer);
            if (NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY
                && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                if (m->id.idiag_sport == socketEnd.sin_port
                    && m->id.idiag_dport == remoteEnd.sin_port)
                    owner = m->idiag_uid;
            } else if (NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == NLMSG_ERROR) {
                owner = -2;  // the kernel knows no such socket
            }
        }
    }
    ::close(nl);
    return owner;
}

// The same from /proc/net/tcp, for kernels without socket diagnostics. The
// table is read in pieces while connections come and go, so a row can be
// missed: the caller reads it again.
long long socketOwnerByTable(unsigned socketPort, unsigned remotePort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    table.readLine();  // header
    while (!table.atEnd()) {
        // simplified() collapses the padding, so the column numbers hold: 1 is the local end, 2
        // the remote end, 7 the uid.
        const QList<QByteArray> cols = table.readLine().simplified().split(' ');
        if (cols.size() < 8)
            continue;
        const QList<QByteArray> localEnd = cols[1].split(':');
        const QList<QByteArray> remoteEnd = cols[2].split(':');
        if (localEnd.size() != 2 || remoteEnd.size() != 2)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        // The table's ports are hexadecimal: "0100007F:1F90" gives 0x1F90, which is 8080.
        if (localEnd[1].toUInt(&ok1, 16) == socketPort
            && remoteEnd[1].toUInt(&ok2, 16) == remotePort && ok1 && ok2) {
            const unsigned uid = cols[7].toUInt(&ok3);
            return ok3 ? static_cast<long long>(uid) : -1;
        }
    }
    return -1;
}

}  // namespace

bool TSshForwarder::peerIsOwnUser(int fd)
{
    sockaddr_in peer{}, local{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0
        || peer.sin_family != AF_INET)
        return false;
    len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return false;
    // The peer's socket is the one whose local end is the peer's address and
    // whose remote end is ours; its owner must be this user.
    long long owner = socketOwnerByDiag(peer, local);
    // Only -1 (no answer) leads to the table, read at most three times; -2 skips it and the
    // connection is refused.
    for (int attempt = 0; owner == -1 && attempt < 3; ++attempt)
        owner = socketOwnerByTable(ntohs(peer.sin_port), ntohs(local.sin_port));
    // An owner that stays unknown is negative and counts as a stranger.
    return owner >= 0 && owner == static_cast<long long>(::getuid());
}

void TSshForwarder::run()
{
    std::vector<pollfd> fds;
    while (running_) {
        fds.clear();
        // Slots 0 to 2 are fixed and links_[i] is polled in slot 3 + i; the tests below rely on
        // this order.
        fds.push_back({wakeFds_[0], POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        fds.push_back({ssh_get_fd(session_), POLLIN, 0});
        int timeout = 200;
        for (const Link& link : links_) {
            fds.push_back({link.fd, POLLIN, 0});
            // Polling the session's socket cannot show data libssh has already read from it, so
            // waiting here would delay those bytes.
            if (ssh_channel_poll(link.channel, 0) > 0)
                timeout = 0;  // the session has already buffered data for it
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        // After EINTR the revents are still the zeros set above, so the pass goes on harmlessly.
        if (ready < 0 && errno != EINTR)
            break;
        if (!running_)
            break;
        if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            running_ = false;  // the SSH connection is gone
            break;
        }
        if (fds[1].revents & POLLIN)
            accept();
        for (size_t i = 0; i < links_.size(); ++i) {
            Link& link = links_[i];
            bool alive = true;
            const size_t pollIndex = 3 + i;
            // A link accepted in this pass has no slot: with two links polled, fds holds 5 entries
            // and the third link's index is 5. Its socket is first read in the next pass.
            if (pollIndex < fds.size() && (fds[pollIndex].revents & (POLLIN | POLLHUP | POLLERR)))
                alive = pumpToChannel(link);
            // Runs whatever poll said of the client, because channel data arrives on the shared
            // session socket.
            if (alive)
                alive = pumpToClient(link);
            if (!alive)
                closeLink(link);
        }
        // Erased only after the loop, so that links and poll slots stay aligned during it.
        std::erase_if(links_, [](const Link& l) { return l.fd < 0; });
        if (!ssh_is_connected(session_)) {
            running_ = false;
            break;
        }
    }
    for (Link& link : links_)
        closeLink(link);
    links_.clear();
}

void TSshForwarder::accept()
{
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Checked before a channel is opened, so a refused connection causes no request to the SSH
    // server.
    if (!peerIsOwnUser(fd)) {
        setLastError(QStringLiteral("a connection from another user of this computer was refused"));
        ::close(fd);
        return;
    }
    ssh_channel channel = ssh_channel_new(session_);
    if (!channel
        || ssh_channel_open_forward(channel, targetHost_.constData(), targetPort_, "127.0.0.1", 0)
            != SSH_OK) {
        setLastError(QStringLiteral("the SSH server could not connect to %1:%2 (%3)")
                         .arg(QString::fromUtf8(targetHost_))
                         .arg(targetPort_)
                         .arg(QString::fromUtf8(ssh_get_error(session_))));
        if (channel)
            ssh_channel_free(channel);
        ::close(fd);  // the client sees the connection drop and reports it
        return;
    }
    // From here closeLink() releases both the socket and the channel.
    links_.push_back({fd, channel});
}

void TSshForwarder::setLastError(const QString& text)
{
    const std::lock_guard lock(errorMutex_);
    lastError_ = text;
}

QString TSshForwarder::lastError() const
{
    const std::lock_guard lock(errorMutex_);
    return lastError_;
}

bool TSshForwarder::pumpToChannel(Link& link)
{
    char buffer[kBufferSize];
    // The accepted socket is a blocking one; MSG_DONTWAIT keeps an empty read from stalling the
    // other links.
    const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    // The client's end of sending ends the whole link, both directions.
    if (n == 0)
        return false;
    qsizetype done = 0;
    // If a write takes 32768 of 65536 bytes, the next starts at buffer + 32768.
    while (done < n) {
        const int w =
            ssh_channel_write(link.channel, buffer + done, static_cast<uint32_t>(n - done));
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

bool TSshForwarder::pumpToClient(Link& link)
{
    char buffer[kBufferSize];
    for (;;) {
        const int n = ssh_channel_read_nonblocking(link.channel, buffer, sizeof buffer, 0);
        // Tested before the n <= 0 below, because SSH_AGAIN is negative too and only means there
        // is nothing to read now.
        if (n == SSH_EOF || n == SSH_ERROR)
            return false;
        if (n <= 0)
            break;
        if (!writeAll(link.fd, buffer, n))
            return false;
    }
    // Asked after the drain, so the target's last bytes reach the client before the link is
    // dropped.
    return !(ssh_channel_is_eof(link.channel) || ssh_channel_is_closed(link.channel));
}

// Can be called twice, since both handles are reset; fd -1 is also the mark by which run() erases
// the link. The session must still exist, as the channel belongs to it.
void TSshForwarder::closeLink(Link& link)
{
    if (link.channel) {
        if (ssh_channel_is_open(link.channel)) {
            ssh_channel_send_eof(link.channel);
            ssh_channel_close(link.channel);
        }
        ssh_channel_free(link.channel);
        link.channel = nullptr;
    }
    if (link.fd >= 0) {
        ::shutdown(link.fd, SHUT_RDWR);
        ::close(link.fd);
        link.fd = -1;
    }
}

}  // namespace tb
