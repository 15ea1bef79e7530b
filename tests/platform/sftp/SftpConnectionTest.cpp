// The SFTP layer against the private OpenSSH server of the test run. The
// server runs on this machine as the user of the tests, so the remote paths
// are folders of a local temporary folder and the tests look at the files on
// disk themselves.

#include "platform/sftp/SftpConnection.h"
#include "support/SshTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tb {

namespace {

// The common starting point for every client here: a password login to the test server with a
// time-out of five seconds. Tests change single fields afterwards. Clients given the same folder
// share the host keys stored in it, so the first one to connect decides what the later ones are
// compared with.
TSshSessionOptions sftpOptions(const QString& knownHostsFolder)
{
    const tb::test::SshServer s = tb::test::sshServer();
    TSshSessionOptions o;
    o.host = s.host;
    o.port = s.port;
    o.user = s.user;
    o.password = s.password;
    o.knownHostsFolder = knownHostsFolder;
    o.timeoutSeconds = 5;
    return o;
}

// A file that cannot be opened gives a marker and not an empty array, so a comparison with empty
// content cannot pass by mistake for a file that is not there.
QByteArray readLocal(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Replaces whatever the file held. The function has to return void because ASSERT_TRUE returns
// from it; a failure ends only this helper, and the calling test runs on with the failure
// recorded.
void writeLocal(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Uses lstat, so a link would give its own mode and not that of its target. The mask drops the
// file type and keeps the permission bits with setuid, setgid and sticky. A path that cannot be
// read gives 0.
unsigned modeOnDisk(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777u;
}

// Repeatable bytes in which moved or swapped blocks show up. The term i * 7 alone would repeat
// every 256 bytes; i / 251 shifts it as the file goes on, so byte 0 is 0 but byte 256 is 1. The
// product is an int, which the sizes used here stay far below overflowing.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// The test server's client key, protected by passphrase, in a file of folder.
QString protectedKeyFile(const QTemporaryDir& folder, const QString& passphrase)
{
    const tb::test::SshServer s = tb::test::sshServer();
    const QString path = folder.filePath(QStringLiteral("protected_key"));
    const TSshKey key = TSshKey::loadFromFile(s.keyFile);
    // The two null arguments are the passphrase callback and its data, which are not needed as the
    // passphrase is passed directly. The file lives in the caller's temporary folder and vanishes
    // with it, so that folder must outlast each use of the path.
    if (ssh_pki_export_privkey_file(key.handle(), passphrase.toUtf8().constData(), nullptr, nullptr,
            QFile::encodeName(path).constData())
        != SSH_OK)
        throw std::runtime_error("The protected key file cannot be written");
    return path;
}

// The processes of the test server that serve the client's connection: the
// holders of the server's end of the socket (found by its inode).
QList<int> serverProcessesOf(const TSftpConnection& client)
{
    // The client's own port, as the system assigned it, is what tells this connection from others
    // to the same server.
    sockaddr_in ours{};
    socklen_t length = sizeof ours;
    ::getsockname(
        ssh_get_fd(client.session().handle()), reinterpret_cast<sockaddr*>(&ours), &length);
    // The kernel's table writes ports as four upper case hex digits, so port 2222 becomes ":08AE
    // ". The closing blank is matched by the one added to each field below.
    const QString local =
        QStringLiteral(":%1 ").arg(tb::test::sshServer().port, 4, 16, QLatin1Char('0')).toUpper();
    const QString remote =
        QStringLiteral(":%1 ").arg(ntohs(ours.sin_port), 4, 16, QLatin1Char('0')).toUpper();
    QString inode;
    for (const QByteArray& line : readLocal(QStringLiteral("/proc/net/tcp")).split('\n')) {
        // After blanks are collapsed, field 1 is the local address, field 2 the remote one and
        // field 9 the inode. Local must be the server's port and remote the client's, which picks
        // the server's end; the client's own row has the two the other way round.
        const QStringList f = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (f.size() > 9 && (f[1] + QLatin1Char(' ')).endsWith(local)
            && (f[2] + QLatin1Char(' ')).endsWith(remote))
            inode = f[9];
    }
    QList<int> pids;
    // Without an inode there is nothing to search for. The caller has to treat the empty list as a
    // failure to find the server.
    if (inode.isEmpty())
        return pids;
    const QString wanted = QStringLiteral("socket:[%1]").arg(inode);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Names that are not numbers convert to 0 and are passed over, as they are not processes.
        // The test process is left out too, since the caller stops every process in the result.
        if (pid.toInt() <= 0 || pid.toInt() == ::getpid())
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // The System filter is needed because a socket's link points to no real file, and such
        // entries are otherwise left out. A process whose folder may not be read simply lists
        // nothing.
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            // The link reads "socket:[inode]"; Qt gives it as a path.
            if (QFile::symLinkTarget(fds.filePath(fd)).endsWith(wanted)) {
                pids.append(pid.toInt());
                // One match is enough, and stopping here keeps a process with several handles on
                // the socket from being listed twice.
                break;
            }
        }
    }
    return pids;
}

// A connected client and a fresh folder on the server's disk for one test.
class SftpOnDisk : public ::testing::Test {
protected:
    // Runs before each test with new folders, so no host key is stored yet when the client
    // connects. If one of the assertions fails, the test body is not run.
    void SetUp() override
    {
        ASSERT_TRUE(known_.isValid());
        ASSERT_TRUE(files_.isValid());
        client_ = std::make_unique<TSftpConnection>(sftpOptions(known_.path()));
        ASSERT_NO_THROW(client_->connect());
    }
    // Both helpers give the same path. Two names are kept so that each line of a test shows
    // whether it looks at the disk directly or goes through the server.
    QString local(const QString& name) const { return files_.filePath(name); }
    QString remote(const QString& name) const { return files_.filePath(name); }

    // The client is declared last and is therefore destroyed first, before the folders it worked
    // with are removed. files_ is the server's side, here_ holds the client's local files, and
    // known_ holds the stored host keys.
    QTemporaryDir known_;
    QTemporaryDir files_;
    QTemporaryDir here_;
    std::unique_ptr<TSftpConnection> client_;
};

}  // namespace

TEST_F(SftpOnDisk, NamesRoundTripByteForByte)
{
    EXPECT_EQ(client_->loginDir(), client_->realPath(QStringLiteral(".")));
    EXPECT_TRUE(client_->loginDir().startsWith(QLatin1Char('/')));
    EXPECT_TRUE(client_->isFolder(client_->loginDir()));

    // Each name holds something that quoting or URL handling could change: a blank, a hash, a
    // question mark, an apostrophe, letters outside ASCII. The text "%25" must stay as it is;
    // decoded once, it would become a bare percent sign.
    const QString names[] = {QStringLiteral("a blank.txt"), QStringLiteral("hash#1.txt"),
        QStringLiteral("100%25 sure.txt"), QStringLiteral("why?.txt"), QStringLiteral("it's.txt"),
        QStringLiteral("Фото товара.jpg")};
    QStringList expected;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray content = name.toUtf8() + " content";
        // The local file has the same plain name each time, so the name on the server can come
        // only from the remote path passed to upload.
        const QString source = here_.filePath(QStringLiteral("source"));
        writeLocal(source, content);
        ASSERT_NO_THROW(client_->upload(source, remote(name), 0644));
        // The name on the server's disk is the UTF-8 of the name, unescaped.
        EXPECT_EQ(readLocal(local(name)), content);
        const QString back = here_.filePath(name);
        ASSERT_NO_THROW(client_->download(remote(name), back));
        EXPECT_EQ(readLocal(back), content);
        EXPECT_TRUE(client_->isFile(remote(name)));
        expected.append(name);
    }
    QStringList listed;
    for (const TSftpEntry& e : client_->list(files_.path()))
        listed.append(e.name);
    // A server may list a folder in any order, so both lists are sorted. Their equality also shows
    // that list gives no "." or ".." entries.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST_F(SftpOnDisk, ListingGivesSizesTimesPermissionsAndLinks)
{
    writeLocal(local(QStringLiteral("data.csv")), patternBytes(1000));
    ::chmod(QFile::encodeName(local(QStringLiteral("data.csv"))).constData(), 0640);
    ASSERT_TRUE(QDir(files_.path()).mkdir(QStringLiteral("images")));
    ASSERT_TRUE(QFile::link(local(QStringLiteral("images")), local(QStringLiteral("to images"))));
    ASSERT_TRUE(
        QFile::link(local(QStringLiteral("data.csv")), local(QStringLiteral("to data.csv"))));
    // A whole number of seconds in UTC, so the time read back can be compared exactly. It is set
    // after the content is written, since writing would change it again.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    ASSERT_NO_THROW(client_->setModified(remote(QStringLiteral("data.csv")), when));

    QMap<QString, TSftpEntry> byName;
    for (const TSftpEntry& e : client_->list(files_.path()))
        byName.insert(e.name, e);
    // One file, one folder and the two links; list leaves out the folder's own dot entries.
    ASSERT_EQ(byName.size(), 4);

    const TSftpEntry file = byName.value(QStringLiteral("data.csv"));
    EXPECT_EQ(file.type, TSftpEntryType::File);
    EXPECT_EQ(file.size, 1000);
    EXPECT_EQ(file.modified, when);
    EXPECT_EQ(file.permissions, 0640u);
    EXPECT_EQ(file.permissionText, QStringLiteral("-rw-r-----"));
    EXPECT_TRUE(file.longName.contains(QLatin1String("data.csv"))) << file.longName.toStdString();

    const TSftpEntry folder = byName.value(QStringLiteral("images"));
    EXPECT_EQ(folder.type, TSftpEntryType::Folder);
    EXPECT_TRUE(folder.permissionText.startsWith(QLatin1Char('d')));

    // A listed link keeps the type Link and is not shown as what it points to. The target's path
    // and whether it is a folder are reported apart, so one link to each kind is checked. The
    // targets are absolute because the links were made with absolute paths.
    struct LinkCase {
        const char* name;
        QString target;
        bool toFolder;
    };
    const LinkCase links[] = {{"to images", local(QStringLiteral("images")), true},
        {"to data.csv", local(QStringLiteral("data.csv")), false}};
    for (const LinkCase& k : links) {
        const TSftpEntry link = byName.value(QString::fromUtf8(k.name));
        EXPECT_EQ(link.type, TSftpEntryType::Link) << k.name;
        EXPECT_EQ(link.linkTarget, k.target) << k.name;
        EXPECT_EQ(link.linkToFolder, k.toFolder) << k.name;
        EXPECT_TRUE(link.permissionText.startsWith(QLatin1Char('l'))) << k.name;
    }
    // stat follows the link.
    EXPECT_EQ(client_->stat(remote(QStringLiteral("to data.csv"))).size, 1000);
}

TEST_F(SftpOnDisk, FoldersAndFilesGetTheirModesOnDisk)
{
    // Neither folder exists yet, so the call makes both levels and each of them gets the mode, not
    // just the last.
    ASSERT_NO_THROW(client_->makePath(remote(QStringLiteral("a/b")), 0750));
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("a"))), 0750u);
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("a/b"))), 0750u);
    // Existing folders are left as they are.
    ASSERT_NO_THROW(client_->makePath(remote(QStringLiteral("a/b/c")), 0755));
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("a"))), 0750u);
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("a/b/c"))), 0755u);
    // One folder, with group write the usual umask would take away.
    ASSERT_NO_THROW(client_->makeFolder(remote(QStringLiteral("shared")), 0775));
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("shared"))), 0775u);

    const QString source = here_.filePath(QStringLiteral("c.jpg"));
    writeLocal(source, "picture");
    struct ModeCase {
        int mode;
        unsigned onDisk;
    };
    // The same remote file is written three times, so from the second round on the mode has to be
    // applied to a file that already exists. Going from 0600 to 0664 also shows that a later
    // upload can widen the mode again.
    for (const ModeCase& k :
        {ModeCase{0644, 0644u}, ModeCase{0600, 0600u}, ModeCase{0664, 0664u}}) {
        ASSERT_NO_THROW(client_->upload(source, remote(QStringLiteral("a/b/c.jpg")), k.mode));
        EXPECT_EQ(modeOnDisk(local(QStringLiteral("a/b/c.jpg"))), k.onDisk) << k.mode;
    }
    ASSERT_NO_THROW(client_->setPermissions(remote(QStringLiteral("a/b/c.jpg")), 0604));
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("a/b/c.jpg"))), 0604u);

    // A file in the way of a folder path is named.
    try {
        client_->makePath(remote(QStringLiteral("a/b/c.jpg/d")), 0755);
        FAIL() << "a folder was made below a file";
    } catch (const TSftpError& e) {
        // The path ends in "d", but the message must name the part that blocks it, c.jpg, which is
        // an existing file.
        EXPECT_TRUE(e.message().contains(QLatin1String("c.jpg"))) << e.what();
    }
}

TEST_F(SftpOnDisk, RenameCopyRemoveAndExistence)
{
    writeLocal(local(QStringLiteral("one.txt")), "one");
    writeLocal(local(QStringLiteral("two.txt")), "two");
    ASSERT_TRUE(QDir(files_.path()).mkdir(QStringLiteral("sub")));

    // isFile and isFolder answer false for a wrong kind or a missing path and do not throw; the
    // reason goes into this text, which is reused from call to call and checked after each
    // refusal.
    QString why;
    EXPECT_TRUE(client_->isFile(remote(QStringLiteral("one.txt")), &why));
    EXPECT_TRUE(client_->isFolder(remote(QStringLiteral("sub")), &why));
    EXPECT_FALSE(client_->isFolder(remote(QStringLiteral("one.txt")), &why));
    EXPECT_TRUE(why.contains(QLatin1String("is not a folder"))) << why.toStdString();
    EXPECT_FALSE(client_->isFile(remote(QStringLiteral("sub")), &why));
    EXPECT_TRUE(why.contains(QLatin1String("is not a file"))) << why.toStdString();
    EXPECT_FALSE(client_->isFile(remote(QStringLiteral("none.txt")), &why));
    EXPECT_TRUE(why.contains(QLatin1String("no such file"))) << why.toStdString();
    EXPECT_TRUE(why.contains(remote(QStringLiteral("none.txt")))) << why.toStdString();

    // A rename replaces a file in the way, as a move within the server does.
    ASSERT_NO_THROW(
        client_->rename(remote(QStringLiteral("one.txt")), remote(QStringLiteral("two.txt"))));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("one.txt"))));
    EXPECT_EQ(readLocal(local(QStringLiteral("two.txt"))), "one");
    ASSERT_NO_THROW(client_->rename(
        remote(QStringLiteral("two.txt")), remote(QStringLiteral("sub/moved.txt"))));
    EXPECT_EQ(readLocal(local(QStringLiteral("sub/moved.txt"))), "one");

    // The copy gets the mode passed here and the original stays in place. Both are checked, as the
    // same bytes in the target would also be there after a move.
    ASSERT_NO_THROW(client_->copy(
        remote(QStringLiteral("sub/moved.txt")), remote(QStringLiteral("copy.txt")), 0600));
    EXPECT_EQ(readLocal(local(QStringLiteral("copy.txt"))), "one");
    EXPECT_EQ(readLocal(local(QStringLiteral("sub/moved.txt"))), "one");
    EXPECT_EQ(modeOnDisk(local(QStringLiteral("copy.txt"))), 0600u);

    try {
        client_->removeFolder(remote(QStringLiteral("sub")));
        FAIL() << "a folder with a file in it was removed";
    } catch (const TSftpError& e) {
        // Removal is not recursive: a folder that still holds a file is refused, and it can be
        // removed once the file has been taken out below.
        EXPECT_EQ(e.failure(), TSftpFailure::Refused) << e.what();
        EXPECT_EQ(e.path(), remote(QStringLiteral("sub")));
    }
    ASSERT_NO_THROW(client_->removeFile(remote(QStringLiteral("sub/moved.txt"))));
    ASSERT_NO_THROW(client_->removeFolder(remote(QStringLiteral("sub"))));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("sub"))));

    struct FailureCase {
        const char* name;
        std::function<void()> call;
        TSftpFailure failure;
        QString path;
    };
    const QString missing = remote(QStringLiteral("missing.txt"));
    // The kernel's /sys tree takes no new folders from users, so the refusal comes from the system
    // and needs no prepared permissions.
    const QString denied = QStringLiteral("/sys/tillbay-test-folder");
    const FailureCase failures[] = {
        {"remove a missing file", [&] { client_->removeFile(missing); }, TSftpFailure::NoSuchFile,
            missing},
        {"stat a missing file", [&] { client_->stat(missing); }, TSftpFailure::NoSuchFile, missing},
        {"a folder where the system forbids it", [&] { client_->makeFolder(denied, 0755); },
            TSftpFailure::PermissionDenied, denied},
    };
    // Every error must carry its kind and the path concerned, and name that path in the message.
    // ADD_FAILURE is used because it does not return, so one failing case does not hide the rest.
    for (const FailureCase& k : failures) {
        try {
            k.call();
            ADD_FAILURE() << k.name << ": no error";
        } catch (const TSftpError& e) {
            EXPECT_EQ(e.failure(), k.failure) << k.name << ": " << e.what();
            EXPECT_EQ(e.path(), k.path) << k.name;
            EXPECT_TRUE(e.message().contains(k.path)) << k.name << ": " << e.what();
        }
    }
}

TEST_F(SftpOnDisk, TransfersReportTheSizeThenProgressUpToIt)
{
    const int size = 300000;  // full blocks of either size and a part
    const QByteArray bytes = patternBytes(size);
    const QString source = here_.filePath(QStringLiteral("big.bin"));
    writeLocal(source, bytes);

    struct Seen {
        QList<qint64> begins;
        QList<qint64> steps;
    };
    // Builds callbacks that record what a transfer reports. They keep a reference to the Seen
    // passed in, so it must live until the transfer has ended.
    auto watcher = [](Seen& seen) {
        TSftpProgress p;
        p.begin = [&seen](qint64 total) { seen.begins.append(total); };
        p.progress = [&seen](qint64 soFar) { seen.steps.append(soFar); };
        return p;
    };
    // Downloads move kBlockSize bytes a step, uploads kWriteBlockSize.
    auto steps = [size](qint64 block) {
        QList<qint64> all;
        // Lists the running totals a transfer should report. For a block of 32768, that is nine
        // multiples up to 294912 and then 300000. The loop stops below the size, so a file ending
        // exactly on a block boundary would not have its end listed twice.
        for (qint64 n = block; n < size; n += block)
            all.append(n);
        all.append(size);
        return all;
    };
    Seen up;
    ASSERT_NO_THROW(client_->upload(source, remote(QStringLiteral("big.bin")), 0644, watcher(up)));
    // The total is announced once and is the full size, so a caller can set up its progress bar
    // from it before the first step arrives.
    EXPECT_EQ(up.begins, QList<qint64>({size}));
    EXPECT_EQ(up.steps, steps(TSftpConnection::kWriteBlockSize));
    EXPECT_EQ(readLocal(local(QStringLiteral("big.bin"))), bytes);

    Seen down;
    const QString target = here_.filePath(QStringLiteral("back.bin"));
    ASSERT_NO_THROW(client_->download(remote(QStringLiteral("big.bin")), target, watcher(down)));
    EXPECT_EQ(down.begins, QList<qint64>({size}));
    EXPECT_EQ(down.steps, steps(TSftpConnection::kBlockSize));
    EXPECT_EQ(readLocal(target), bytes);
}

TEST_F(SftpOnDisk, AFailedDownloadLeavesTheEarlierLocalFile)
{
    writeLocal(local(QStringLiteral("new.bin")), patternBytes(200000));
    const QString target = here_.filePath(QStringLiteral("kept.bin"));

    struct Case {
        const char* name;
        QString source;
        bool cancelFromAnotherThread;
        TSftpFailure failure;
    };
    const Case cases[] = {
        {"cancelled after the first block", remote(QStringLiteral("new.bin")), true,
            TSftpFailure::Aborted},
        {"no such remote file", remote(QStringLiteral("none.bin")), false,
            TSftpFailure::NoSuchFile},
    };
    for (const Case& k : cases) {
        writeLocal(target, "the earlier file");
        // A cancel stays in force on the connection until it is cleared. Without this, the cancel
        // of the first case would also end the second, which expects a missing file.
        client_->clearAbort();
        std::atomic<bool> started{false};
        std::thread canceller;
        TSftpProgress p;
        p.progress = [&](qint64) {
            // The exchange lets only the first progress report start a cancel. A second one would
            // assign to a thread object again for no gain.
            if (k.cancelFromAnotherThread && !started.exchange(true)) {
                canceller = std::thread([this] { client_->abort(); });
                // Waiting here means the cancel is in force before the callback returns, so the
                // download meets it while blocks are still to come. The outcome does not depend on
                // how the threads are scheduled.
                canceller.join();
            }
        };
        try {
            client_->download(k.source, target, p);
            ADD_FAILURE() << k.name << ": the download succeeded";
        } catch (const TSftpError& e) {
            EXPECT_EQ(e.failure(), k.failure) << k.name << ": " << e.what();
        }
        EXPECT_EQ(readLocal(target), "the earlier file") << k.name;
        // The earlier file must be the only one left: a partly received file under another name
        // would show up in this list.
        EXPECT_EQ(
            QDir(here_.path()).entryList(QDir::Files), QStringList({QStringLiteral("kept.bin")}))
            << k.name;
    }
    // The connection still serves once the cancel is taken back.
    client_->clearAbort();
    ASSERT_NO_THROW(client_->download(remote(QStringLiteral("new.bin")), target));
    EXPECT_EQ(readLocal(target), patternBytes(200000));
}

TEST_F(SftpOnDisk, AServerThatStopsAnsweringEndsTheTransfer)
{
    // More than the sockets' buffers hold, so that the download must wait.
    writeLocal(local(QStringLiteral("large.bin")), QByteArray(16 * 1024 * 1024, 'x'));
    const QString target = here_.filePath(QStringLiteral("large.bin"));
    struct Case {
        const char* name;
        int timeoutSeconds;
        bool cancel;  // from another thread, once the server hangs
        TSftpFailure failure;
        const char* words;
    };
    // The two time-outs keep the causes apart. With one second, silence alone ends the transfer.
    // With sixty, only the cancel can end it within the ten seconds allowed below.
    const Case cases[] = {
        {"idle time-out", 1, false, TSftpFailure::TimedOut, "time-out"},
        {"cancelled while the server hangs", 60, true, TSftpFailure::Aborted, "cancelled"},
    };
    for (const Case& k : cases) {
        // A client of its own for each case, because the time-out differs and the connection is
        // expected to be lost; the fixture's client is not touched.
        TSshSessionOptions o = sftpOptions(known_.path());
        o.timeoutSeconds = k.timeoutSeconds;
        TSftpConnection client(o);
        ASSERT_NO_THROW(client.connect()) << k.name;
        writeLocal(target, "the earlier file");
        QList<int> stopped;
        std::thread canceller;
        TSftpProgress p;
        p.progress = [&](qint64) {
            // Acts on the first report only. Data already in the sockets' buffers can still arrive
            // after the server is stopped, and would call this again.
            if (!stopped.isEmpty())
                return;
            // The processes are stopped and not ended, so the connection stays open but silent.
            // Ending them would close the socket, and the client would see a lost connection at
            // once.
            stopped = serverProcessesOf(client);
            for (int pid : stopped)
                ::kill(pid, SIGSTOP);
            // Not joined here, unlike in the test before: the callback has to return so that the
            // download can go on to wait for the silent server while the cancel arrives.
            if (k.cancel)
                canceller = std::thread([&client] { client.abort(); });
        };
        QElapsedTimer clock;
        clock.start();
        try {
            client.download(remote(QStringLiteral("large.bin")), target, p);
            ADD_FAILURE() << k.name << ": the download ended without error";
        } catch (const TSftpError& e) {
            EXPECT_EQ(e.failure(), k.failure) << k.name << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(k.words))) << k.name << ": " << e.what();
        }
        if (canceller.joinable())
            canceller.join();
        // The server's processes must be woken before the assertion below, because a failing
        // ASSERT returns from the test and would leave them stopped.
        for (int pid : stopped)
            ::kill(pid, SIGCONT);
        ASSERT_FALSE(stopped.isEmpty()) << k.name << ": the server's processes were not found";
        EXPECT_LT(clock.elapsed(), 10000) << k.name;
        // A transfer broken off while the server hangs costs the connection. After that, calls
        // report ConnectionLost until connect is called again on the same object, which works here
        // without clearing the cancel first.
        EXPECT_FALSE(client.isConnected()) << k.name;
        EXPECT_EQ(readLocal(target), "the earlier file") << k.name;
        try {
            client.list(files_.path());
            ADD_FAILURE() << k.name << ": a closed connection listed a folder";
        } catch (const TSftpError& e) {
            EXPECT_EQ(e.failure(), TSftpFailure::ConnectionLost) << k.name << ": " << e.what();
        }
        ASSERT_NO_THROW(client.connect()) << k.name;
        EXPECT_NO_THROW(client.list(files_.path())) << k.name;
    }
}

TEST_F(SftpOnDisk, RemoteNamesWithLineBreaksOrNulAreRefusedUnsent)
{
    const QString source = here_.filePath(QStringLiteral("s.txt"));
    writeLocal(source, "x");
    // A carriage return, a line feed and a NUL in the middle of a name. The NUL is added as a
    // character of its own; in a C string it would cut the name short, and another path would be
    // used.
    const QString bad[] = {remote(QStringLiteral("a\rb")), remote(QStringLiteral("a\nb")),
        remote(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")};
    struct Op {
        const char* name;
        std::function<void(TSftpConnection&, const QString&)> call;
    };
    const QString good = remote(QStringLiteral("good.txt"));
    // Every operation that takes a remote path is tried. The ones with two paths pair the bad one
    // with a valid one, and rename is tried both ways round, so a check of just the first argument
    // would be noticed.
    const Op ops[] = {
        {"list", [](TSftpConnection& c, const QString& p) { c.list(p); }},
        {"stat", [](TSftpConnection& c, const QString& p) { c.stat(p); }},
        {"makeFolder", [](TSftpConnection& c, const QString& p) { c.makeFolder(p, 0755); }},
        {"makePath", [](TSftpConnection& c, const QString& p) { c.makePath(p, 0755); }},
        {"removeFile", [](TSftpConnection& c, const QString& p) { c.removeFile(p); }},
        {"removeFolder", [](TSftpConnection& c, const QString& p) { c.removeFolder(p); }},
        {"rename from", [&](TSftpConnection& c, const QString& p) { c.rename(p, good); }},
        {"rename to", [&](TSftpConnection& c, const QString& p) { c.rename(good, p); }},
        {"setPermissions", [](TSftpConnection& c, const QString& p) { c.setPermissions(p, 0644); }},
        {"upload", [&](TSftpConnection& c, const QString& p) { c.upload(source, p); }},
        {"download", [&](TSftpConnection& c, const QString& p) { c.download(p, source); }},
        {"copy", [&](TSftpConnection& c, const QString& p) { c.copy(good, p); }},
    };
    // A client that is not connected refuses them the same way: the name is
    // looked at before anything else.
    TSftpConnection offline(sftpOptions(known_.path()));
    // The same calls go through a connected client and one that never connected. If the connection
    // were checked first, the second would report a lost connection and not BadPath.
    for (TSftpConnection* c : {client_.get(), &offline}) {
        for (const Op& op : ops) {
            for (const QString& path : bad) {
                try {
                    op.call(*c, path);
                    ADD_FAILURE() << op.name << ": accepted";
                } catch (const TSftpError& e) {
                    EXPECT_EQ(e.failure(), TSftpFailure::BadPath) << op.name << ": " << e.what();
                    EXPECT_TRUE(e.message().contains(QLatin1String("line break or a NUL")))
                        << e.what();
                }
            }
        }
        // isFolder does not throw for a bad name either: it answers false and puts the reason in
        // the text.
        QString why;
        EXPECT_FALSE(c->isFolder(bad[1], &why));
        EXPECT_TRUE(why.contains(QLatin1String("line break"))) << why.toStdString();
    }
    // The folder on the server is still empty, so none of the refused calls made anything in it.
    EXPECT_TRUE(QDir(files_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(SftpConnection, EachLoginKindConnects)
{
    const tb::test::SshServer s = tb::test::sshServer();
    QTemporaryDir folder;
    // The test key, protected by a passphrase, as a file and as a text.
    const QString passphrase = QStringLiteral("pass phrase 42");
    const QString protectedFile = protectedKeyFile(folder, passphrase);
    // A case changes the common options through set and names the login method that must have been
    // used. Comparing the method matters, as a login could otherwise succeed by another way than
    // the one under test.
    struct Case {
        const char* name;
        std::function<void(TSshSessionOptions&)> set;
        const char* method;
    };
    const Case cases[] = {
        {"password", [](TSshSessionOptions&) {}, "password"},
        {"keyboard-interactive where the password method is off",
            [&](TSshSessionOptions& o) { o.port = s.kbdIntPort; }, "keyboard-interactive"},
        {"stored key text",
            [&](TSshSessionOptions& o) {
                o.authType = TSshAuthType::PublicKey;
                // With the password cleared, a login that works can only come from the key.
                o.password.clear();
                o.privateKey = TSshKey::loadFromFile(s.keyFile).storedText(s.keyFile);
            },
            "publickey"},
        {"key file with passphrase",
            [&](TSshSessionOptions& o) {
                o.authType = TSshAuthType::PublicKey;
                o.password.clear();
                o.privateKeyFile = protectedFile;
                o.passphrase = passphrase;
            },
            "publickey"},
        {"key text with passphrase",
            [&](TSshSessionOptions& o) {
                o.authType = TSshAuthType::PublicKey;
                o.password.clear();
                // The text is the content of the encrypted key file, so this goes through the same
                // passphrase as the file case but without a file name in the options.
                o.privateKey = QString::fromUtf8(readLocal(protectedFile));
                o.passphrase = passphrase;
            },
            "publickey"},
        {"AES-CTR only", [](TSshSessionOptions& o) { o.ciphers = TSshSession::aesCtrCiphers(); },
            "password"},
    };
    for (const Case& k : cases) {
        TSshSessionOptions o = sftpOptions(folder.path());
        k.set(o);
        TSftpConnection c(o);
        ASSERT_NO_THROW(c.connect()) << k.name;
        EXPECT_TRUE(c.isConnected()) << k.name;
        EXPECT_EQ(c.session().authMethod(), QLatin1String(k.method)) << k.name;
        EXPECT_FALSE(c.loginDir().isEmpty()) << k.name;
        // Only the case that limits the ciphers sets this list. The cipher agreed for sending must
        // then be one of its comma-separated entries.
        if (!o.ciphers.isEmpty()) {
            const QString cipher = QString::fromUtf8(ssh_get_cipher_out(c.session().handle()));
            EXPECT_TRUE(o.ciphers.split(QLatin1Char(',')).contains(cipher))
                << k.name << ": " << cipher.toStdString();
        }
        EXPECT_NO_THROW(c.list(c.loginDir())) << k.name;
        c.disconnect();
        EXPECT_FALSE(c.isConnected()) << k.name;
    }
}

TEST(SftpConnection, LoginFailuresSayWhatWentWrongAndKeepSecrets)
{
    const tb::test::SshServer s = tb::test::sshServer();
    QTemporaryDir folder;
    // Used as the wrong password and as the wrong passphrase, so a single search of each message
    // shows whether either has leaked into it.
    const QString secret = QStringLiteral("Secret-Never-Shown-7");
    const QString protectedFile = protectedKeyFile(folder, QStringLiteral("the right one"));
    // A port that takes connections and never says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The system completes connections to a listening socket by itself, up to the backlog, even if
    // accept is never called. A client therefore gets through and then waits for a greeting that
    // does not come.
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t length = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &length);
    // Binding to port 0 let the system choose a free port; getsockname has put the chosen one into
    // the address.
    const int silentPort = ntohs(a.sin_port);
    // A port nobody listens on: one the system just gave and took back.
    int closedPort = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in b{};
        b.sin_family = AF_INET;
        b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&b), sizeof b);
        // getsockname reads this as the room available and writes back the length used, so it is
        // set again for the second address.
        length = sizeof b;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&b), &length);
        closedPort = ntohs(b.sin_port);
        ::close(fd);
    }

    struct Case {
        const char* name;
        std::function<void(TSshSessionOptions&)> set;
        const char* words;
    };
    // Each failure must lead to its own wording, so that a user can tell a wrong password from a
    // wrong passphrase, a closed port, an unknown host or a silent server. The host name ends in
    // "invalid", a domain reserved so that it never resolves.
    const Case cases[] = {
        {"wrong password", [&](TSshSessionOptions& o) { o.password = secret; },
            "the user name or password is wrong"},
        {"wrong password on the keyboard-interactive port",
            [&](TSshSessionOptions& o) {
                o.port = s.kbdIntPort;
                o.password = secret;
            },
            "the user name or password is wrong"},
        {"key file with a wrong passphrase",
            [&](TSshSessionOptions& o) {
                o.authType = TSshAuthType::PublicKey;
                o.privateKeyFile = protectedFile;
                o.passphrase = secret;
            },
            "the passphrase does not open the key file"},
        {"closed port", [&](TSshSessionOptions& o) { o.port = closedPort; }, "connection refused"},
        {"unknown host",
            [](TSshSessionOptions& o) { o.host = QStringLiteral("tillbay-test.invalid"); },
            "unknown host"},
        {"a server that never answers",
            [&](TSshSessionOptions& o) {
                o.port = silentPort;
                o.timeoutSeconds = 1;
            },
            "time-out"},
    };
    for (const Case& k : cases) {
        TSshSessionOptions o = sftpOptions(folder.path());
        k.set(o);
        TSftpConnection c(o);
        try {
            c.connect();
            ADD_FAILURE() << k.name << ": connected";
        } catch (const TSshError& e) {
            EXPECT_TRUE(e.message().startsWith(TSshSession::errorPrefix())) << k.name;
            EXPECT_TRUE(e.message().contains(QLatin1String(k.words))) << k.name << ": " << e.what();
            // Neither the wrong secret nor the server's real password may appear in the message.
            // Both are searched in every case, as cases that leave the password alone still carry
            // the real one.
            EXPECT_FALSE(e.message().contains(secret)) << k.name << ": " << e.what();
            EXPECT_FALSE(e.message().contains(s.password)) << k.name << ": " << e.what();
        }
        EXPECT_FALSE(c.isConnected()) << k.name;
    }
    ::close(silent);
}

TEST(SftpConnection, AChangedHostKeyIsRefusedWithBothFingerprints)
{
    QTemporaryDir folder;
    const TSshSessionOptions o = sftpOptions(folder.path());
    {
        // The folder starts empty, so this first connection accepts the server's key and stores
        // it. The block ends the connection before the file is altered.
        TSftpConnection first(o);
        ASSERT_NO_THROW(first.connect());
    }
    const QString knownHosts = TSshSession::knownHostsFile(folder.path());
    const QByteArray stored = readLocal(knownHosts);
    const QByteArray serverKey = tb::test::sshServerHostKey();
    EXPECT_TRUE(stored.contains(serverKey)) << stored.constData();
    EXPECT_EQ(modeOnDisk(knownHosts), 0600u);

    const QByteArray forged = tb::test::withForeignHostKey(stored);
    writeLocal(knownHosts, forged);
    // An entry reads host, key type, key in Base64, so the third word is the key. This relies on
    // the file holding a single entry, which is so after one connection to one server.
    const QByteArray forgedKey = forged.simplified().split(' ').value(2);
    const QString storedPrint = tb::test::sshFingerprintOfBase64(forgedKey, SSH_KEYTYPE_ED25519);
    const QString serverPrint = tb::test::sshFingerprintOfBase64(serverKey, SSH_KEYTYPE_ED25519);
    ASSERT_TRUE(storedPrint.startsWith(QLatin1String("SHA256:")));
    // If the two prints were equal, the checks below could not tell the stored key from the
    // offered one.
    ASSERT_NE(storedPrint, serverPrint);

    TSftpConnection changed(o);
    try {
        changed.connect();
        FAIL() << "a changed host key was accepted";
    } catch (const TSshHostKeyChanged& e) {
        EXPECT_EQ(e.host(), o.host);
        EXPECT_EQ(e.storedFingerprint(), storedPrint);
        EXPECT_EQ(e.offeredFingerprint(), serverPrint);
        EXPECT_TRUE(e.message().contains(o.host)) << e.what();
        EXPECT_TRUE(e.message().contains(storedPrint)) << e.what();
        EXPECT_TRUE(e.message().contains(serverPrint)) << e.what();
    }
    EXPECT_FALSE(changed.isConnected());
    // A refused key must leave the stored one untouched; otherwise the next attempt would connect
    // without asking.
    EXPECT_EQ(readLocal(knownHosts), forged);

    // The user's answer counts only for the key they were shown.
    EXPECT_THROW(TSshSession::replaceHostKey(o, storedPrint), TSshError);
    // The print passed was not that of the key the server offers, so the replacement is refused
    // and the file stays the same, byte for byte.
    EXPECT_EQ(readLocal(knownHosts), forged);
    ASSERT_NO_THROW(TSshSession::replaceHostKey(o, serverPrint));
    const QByteArray replaced = readLocal(knownHosts);
    // The old key is replaced and not joined by the new one: the file holds the server's key, no
    // longer the forged one, and its mode is still readable and writable by the owner alone.
    EXPECT_TRUE(replaced.contains(serverKey)) << replaced.constData();
    EXPECT_FALSE(replaced.contains(forgedKey)) << replaced.constData();
    EXPECT_EQ(modeOnDisk(knownHosts), 0600u);
    // The client that was refused can be used again once the stored key matches.
    EXPECT_NO_THROW(changed.connect());
}

}  // namespace tb
