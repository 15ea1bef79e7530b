#pragma once
// The forwarding loop of an SSH tunnel: accepts connections on the tunnel's
// listening socket and carries each over a direct-tcpip channel of the SSH
// session to the target host and port. Connections from other users of the
// machine are refused (the peer's owner is asked of the kernel by address).
// Thread: runs on its own thread, which alone uses the session while it runs.

#include <QtCore/QByteArray>

#include <QtCore/QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct ssh_session_struct;
struct ssh_channel_struct;

namespace tb {

class TSshForwarder {
public:
    TSshForwarder(ssh_session_struct* session, int listenFd, QByteArray targetHost, int targetPort,
        std::atomic<bool>& running);
    ~TSshForwarder();  // stops the loop and closes every forwarded connection
    TSshForwarder(const TSshForwarder&) = delete;
    TSshForwarder& operator=(const TSshForwarder&) = delete;

    // True when the socket's peer on loopback belongs to this user.
    static bool peerIsOwnUser(int fd);

    // Why the last connection the loop turned away was dropped before it
    // reached the target (empty while none was): the client only sees the
    // connection close.
    QString lastError() const;

private:
    struct Link {
        int fd = -1;
        ssh_channel_struct* channel = nullptr;
    };

    void run();
    void accept();
    bool pumpToChannel(Link& link);
    bool pumpToClient(Link& link);
    void closeLink(Link& link);
    void setLastError(const QString& text);

    ssh_session_struct* session_;
    int listenFd_;
    QByteArray targetHost_;
    int targetPort_;
    std::atomic<bool>& running_;
    int wakeFds_[2] = {-1, -1};
    std::vector<Link> links_;
    std::thread thread_;
    mutable std::mutex errorMutex_;
    QString lastError_;
};

}  // namespace tb
