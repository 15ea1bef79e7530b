// The hand-over socket of the running instance takes command lines from
// processes of the same user only: its file is the user's alone, and a peer
// of another user that gets through anyway (here: one whose file-system
// identity is still root's) is dropped before anything it sent is read; a
// frame that is too long or not a frame at all never reaches the receiver.
// The peers are forked children that speak the socket's frame directly.
#include "app/SingleInstance.h"

#include "support/WaitUntil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace tb {

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

enum class Peer { SameUser, OtherUser, OtherUserWithRootFiles };

enum PeerResult { Accepted = 0, Dropped = 1, ConnectRefused = 2, NoSocket = 3, NoIdentity = 4 };

// A second instance's frame: "TBHO", the length (32 bits, big-endian), the
// arguments as a JSON array.
QByteArray frameOf(const QStringList& AArguments)
{
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(AArguments)).toJson(QJsonDocument::Compact);
    QByteArray frame("TBHO");
    const quint32 n = quint32(json.size());
    frame += char(n >> 24);
    frame += char(n >> 16);
    frame += char(n >> 8);
    frame += char(n);
    return frame + json;
}

// Runs in the forked child: system calls only.
[[noreturn]] void runPeer(Peer APeer, const char* APath, const QByteArray& AFrame)
{
    if (APeer != Peer::SameUser) {
        // Real and saved ids stay root's, so the file-system id may go back.
        if (setresgid(0, kOtherUser, 0) != 0 || setresuid(0, kOtherUser, 0) != 0)
            _exit(NoIdentity);
        if (APeer == Peer::OtherUserWithRootFiles) {
            setfsuid(0);
            if (setfsuid(uid_t(-1)) != 0)
                _exit(NoIdentity);
        }
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        _exit(NoSocket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, APath, sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        _exit(ConnectRefused);
    const char* data = AFrame.constData();
    for (qsizetype left = AFrame.size(); left > 0;) {
        // A dropped peer must not die of SIGPIPE.
        const ssize_t n = send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n <= 0)
            _exit(Dropped);
        data += n;
        left -= n;
    }
    char answer = 0;
    _exit(read(fd, &answer, 1) == 1 && answer == '1' ? Accepted : Dropped);
}

}  // namespace

TEST(SingleInstanceHandOver, OnlyWellFormedCommandLinesOfTheSameUserAreTaken)
{
    ASSERT_EQ(geteuid(), 0u) << "the other user's peer needs root to take another identity";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder lets everybody in, so that only the socket's own mode guards it.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    TSingleInstance first(QStringLiteral("handover"), dir.path());
    ASSERT_TRUE(first.TryAcquire());
    ASSERT_TRUE(first.Listen());
    struct stat info { };
    ASSERT_EQ(stat(QFile::encodeName(first.SocketName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u) << std::oct << info.st_mode;

    QList<QStringList> received;
    first.SetReceiver([&received](const QStringList& AArguments) {
        received << AArguments;
        return true;
    });

    // A frame that can never be right is refused without reaching the
    // receiver, as is any peer of another user.
    QByteArray oversized("TBHO");
    oversized += QByteArray::fromHex("00100000");  // 1 MiB announced
    oversized += QByteArray(4096, '[');
    struct Case {
        const char* name;
        Peer peer;
        PeerResult result;
        QByteArray raw;  // empty: a well-formed frame
    } cases[] = {
        {"same user", Peer::SameUser, Accepted, {}},
        {"another user", Peer::OtherUser, ConnectRefused, {}},
        {"another user past the file mode", Peer::OtherUserWithRootFiles, Dropped, {}},
        {"same user, oversized frame", Peer::SameUser, Dropped, oversized},
        {"same user, not a frame", Peer::SameUser, Dropped, QByteArray("rm -rf ~; echo done\n")},
    };
    const QByteArray path = QFile::encodeName(first.SocketName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        const QStringList arguments{
            QStringLiteral("/auto_task=\"7\""), QString::fromLatin1(c.name)};
        const QByteArray frame = c.raw.isEmpty() ? frameOf(arguments) : c.raw;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            runPeer(c.peer, path.constData(), frame);
        // The listener answers from this process's event loop.
        int status = 0;
        pid_t done = 0;
        test::SpinUntil([&] { return (done = waitpid(child, &status, WNOHANG)) != 0; });
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the peer did not finish";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.result);
        QCoreApplication::processEvents();
        if (c.result == Accepted)
            EXPECT_EQ(received, QList<QStringList>{arguments});
        else
            EXPECT_TRUE(received.isEmpty());
    }
}

}  // namespace tb
