// The tunnel's check that a connection to its local port comes from this
// user: right while the machine opens and closes many other connections, and
// a connection from another user of the machine is turned away.

#include "platform/ssh/SshForwarder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tb {

namespace {

int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(SshForwarder, OwnConnectionsAreKnownWhileOthersComeAndGo)
{
    // Busy machines open and close thousands of loopback connections a
    // second; reading the kernel's whole table then missed rows now and
    // then, and the tunnel turned its own user away.
    int churnPort = 0;
    const int churnListener = listenOnLoopback(churnPort);
    ASSERT_GE(churnListener, 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    churn.emplace_back([&] {
        while (!stop) {
            const int fd = ::accept4(churnListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    });
    for (int i = 0; i < 3; ++i) {
        churn.emplace_back([&] {
            while (!stop) {
                const int fd = connectTo(churnPort);
                if (fd < 0)
                    continue;
                // reset, not closed: no port of the machine waits out TIME_WAIT
                const linger reset{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(fd);
            }
        });
    }

    int port = 0;
    const int listener = listenOnLoopback(port);
    ASSERT_GE(listener, 0);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        const int client = connectTo(port);
        ASSERT_GE(client, 0);
        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(accepted, 0);
        if (!TSshForwarder::peerIsOwnUser(accepted))
            ++refused;
        ::close(accepted);
        ::close(client);
    }
    stop = true;
    const int wake = connectTo(churnPort);  // the accepting thread may be waiting
    if (wake >= 0)
        ::close(wake);
    for (std::thread& t : churn)
        t.join();
    ::close(listener);
    ::close(churnListener);
    EXPECT_EQ(refused, 0);
}

TEST(SshForwarder, AConnectionFromAnotherUserIsTurnedAway)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's connection needs root to make";
    int port = 0;
    const int listener = listenOnLoopback(port);
    ASSERT_GE(listener, 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nobody's connection, held open until the parent has checked it
        ::close(ready[0]);
        char state = 2;  // could not become another user
        int fd = -1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            fd = connectTo(port);
            state = fd >= 0 ? 1 : 0;
        }
        [[maybe_unused]] const ssize_t w = ::write(ready[1], &state, 1);
        if (fd >= 0) {
            char done = 0;
            [[maybe_unused]] const ssize_t r = ::read(fd, &done, 1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = 0;
    const ssize_t got = ::read(ready[0], &state, 1);
    ::close(ready[0]);
    if (got == 1 && state == 2) {
        ::waitpid(child, nullptr, 0);
        ::close(listener);
        GTEST_SKIP() << "this machine lets no process become another user";
    }
    ASSERT_EQ(got, 1);
    ASSERT_EQ(state, 1);
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(TSshForwarder::peerIsOwnUser(accepted));
    ::close(accepted);  // ends the child's read
    ::waitpid(child, nullptr, 0);
    ::close(listener);
}

}  // namespace tb
