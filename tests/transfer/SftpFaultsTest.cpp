// The SFTP branch of the client where things go wrong: refused logins, a
// host key that changed since the first contact, parents of a chrooted
// login folder that may not be listed, remote names that would cut a path,
// a transfer broken off; and how its settings reach the SSH session.
// Against the run's OpenSSH server, which serves this machine's folders as
// the user of the tests (and two accounts shut into folders of their own).

#include "FtpTestEnv.h"

#include "foundation/ScopeGuard.h"

#include "support/QStringPrinter.h"
#include "support/SshTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb::transfertest {

namespace {

TEST(SftpFaults, TheSettingsReachTheSshSession)
{
    struct TCase {
        int timeout;
        TSftpCiphers cipher;
        int seconds;
        const char* ciphers;
        bool noted;
    };
    const TCase cases[] = {
        {0, TSftpCiphers::scAuto, 5, "", false},
        {3, TSftpCiphers::scAES128_ctr, 5, "aes128-ctr", false},
        {90, TSftpCiphers::scAES192_ctr, 60, "aes192-ctr", false},
        {30, TSftpCiphers::scAES256_ctr, 30, "aes256-ctr", false},
        {10, TSftpCiphers::scBlowfish_cbc, 10, "", true},
        {10, TSftpCiphers::scAES256_cbc, 10, "", true},
        {10, TSftpCiphers::scTripleDES_ctr, 10, "", true},
    };
    for (const TCase& c : cases) {
        TFTPClientSettings s = SftpSettings();
        s.ConnectTimeout = c.timeout;
        s.FSftpCiphers = c.cipher;
        QStringList notes;
        const TSshSessionOptions o = SftpSessionOptions(s, QStringLiteral("/known"), &notes);
        const int choice = static_cast<int>(c.cipher);
        EXPECT_EQ(o.timeoutSeconds, c.seconds) << choice;
        EXPECT_EQ(o.ciphers, QLatin1String(c.ciphers)) << choice;
        EXPECT_EQ(!notes.isEmpty(), c.noted) << choice;
        EXPECT_EQ(o.knownHostsFolder, QStringLiteral("/known"));
        EXPECT_EQ(o.authType, TSshAuthType::Password);
        EXPECT_EQ(o.password, s.Password);
    }
    TFTPClientSettings keyed = SftpSettings();
    keyed.AuthType = TAuthType::atByKeyFile;
    keyed.PrivateKey = QStringLiteral("key text");
    const TSshSessionOptions k = SftpSessionOptions(keyed, {}, nullptr);
    EXPECT_EQ(k.authType, TSshAuthType::PublicKey);
    EXPECT_EQ(k.privateKey, QStringLiteral("key text"));
    EXPECT_TRUE(k.password.isEmpty());

    // SFTP connects directly, whatever proxy is set, and says so.
    TFTPClientSettings proxied = SftpSettings();
    proxied.Proxy.Using = true;
    proxied.Proxy.Server = QStringLiteral("proxy.invalid");
    QStringList proxyNotes;
    const TSshSessionOptions p = SftpSessionOptions(proxied, {}, &proxyNotes);
    EXPECT_EQ(p.host, proxied.Server);
    EXPECT_TRUE(proxyNotes.join(QLatin1Char(' ')).contains(QLatin1String("proxy is not used")));

    // A choice the library no longer offers connects as Auto, and says so;
    // the stored choice stays as it was.
    TFTPClientSettings old = SftpSettings();
    old.FSftpCiphers = TSftpCiphers::scCast128_cbc;
    QStringList log;
    TFTPClient client;
    client.SetLog([&log](const QString& line) { log.append(line); });
    Connect(client, old);
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QLatin1String("automatic choice")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(old.Password));
}

TEST(SftpFaults, LoginsByEachMethodAndRefusalsInWords)
{
    const QString secret = QStringLiteral("Wrong-Secret-41");
    const int kbdPort = Env("TB_TEST_SSH_KBDINT_PORT").toInt();
    struct TCase {
        const char* name;
        int port;  // 0: the password port
        bool wrongPassword;
        bool key;
        const char* words;  // empty: connects
        const char* host;  // null: the test server
    };
    const TCase cases[] = {
        {"password", 0, false, false, "", nullptr},
        {"keyboard-interactive with the same password", kbdPort, false, false, "", nullptr},
        {"key", 0, false, true, "", nullptr},
        {"wrong password", 0, true, false, "the user name or password is wrong", nullptr},
        {"wrong password, keyboard-interactive", kbdPort, true, false,
            "the user name or password is wrong", nullptr},
        {"closed port", 1, false, false, "connection refused", nullptr},
        {"unknown host", 0, false, false, "unknown host", "no-such-host.invalid"},
        // The server's own host key: a good key, but not one it lets in.
        {"key not accepted", 0, false, true, "does not accept this key", nullptr},
    };
    for (const TCase& c : cases) {
        TFTPClientSettings s = SftpSettings();
        if (c.port != 0)
            s.Port = c.port;
        if (c.host)
            s.Server = QLatin1String(c.host);
        if (c.wrongPassword)
            s.Password = secret;
        if (c.key) {
            s.AuthType = TAuthType::atByKeyFile;
            const QString file = QLatin1String(c.words).isEmpty()
                ? Env("TB_TEST_SSH_KEY")
                : Env("TB_TEST_SSH_HOST_KEY").chopped(4);  // without ".pub"
            s.PrivateKey = QString::fromUtf8(ReadAll(file));
        }
        TFTPClient client;
        if (QLatin1String(c.words).isEmpty()) {
            EXPECT_NO_THROW(Connect(client, s)) << c.name;
            EXPECT_TRUE(client.Connected()) << c.name;
            EXPECT_TRUE(client.FTPDirectoryExists(client.LoginDir())) << c.name;
            continue;
        }
        EXPECT_THROW(Connect(client, s), EFTPClientError) << c.name;
        EXPECT_FALSE(client.Connected()) << c.name;
        EXPECT_TRUE(client.LastErrorMessage().contains(QLatin1String(c.words)))
            << c.name << ": " << client.LastErrorMessage().toStdString();
        EXPECT_FALSE(client.LastErrorMessage().contains(secret)) << c.name;
        if (c.key) {
            EXPECT_FALSE(client.LastErrorMessage().contains(s.PrivateKey.mid(40, 20))) << c.name;
        }
        EXPECT_TRUE(client.LastHostKeyChange().Host.isEmpty()) << c.name;
    }
}

// A port that takes the connection and then says nothing (a listening
// socket nobody serves): the login gives up after its three attempts of the
// clamped time-out each, in words.
TEST(SftpFaults, AServerThatNeverAnswersIsGivenUpAfterThreeClampedTimeOuts)
{
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    const TScopeExit closed([silent] { ::close(silent); });
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    TFTPClientSettings s = SftpSettings();
    s.Port = ntohs(address.sin_port);
    s.ConnectTimeout = 0;  // 5 s
    TFTPClient client;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(Connect(client, s), EFTPClientError);
    // Time itself is what this test is about: the wait is the time-out.
    EXPECT_GE(timer.elapsed(), 3 * 4500);
    EXPECT_LT(timer.elapsed(), 25000);
    EXPECT_TRUE(client.LastErrorMessage().contains(QLatin1String("5 seconds")))
        << client.LastErrorMessage().toStdString();
    EXPECT_FALSE(client.Connected());
}

TEST(SftpFaults, AChangedHostKeyIsRefusedUntilTheUserAcceptsTheNewOne)
{
    RegisterSftpSessionFactory();
    QTemporaryDir known;
    const TFTPClientSettings s = SftpSettings();
    auto connected = [&](TFTPClient& client) {
        client.SetKnownHostsFolder(known.path());
        client.InitializeClient(s);
        client.Connect();
    };
    {
        TFTPClient first;
        connected(first);  // the first contact stores the key
    }
    const QString file = TSshSession::knownHostsFile(known.path());
    const QByteArray forged = tb::test::withForeignHostKey(ReadAll(file));
    WriteAll(file, forged);
    const QString stored = tb::test::sshFingerprintOfBase64(
        forged.simplified().split(' ').value(2), SSH_KEYTYPE_ED25519);
    const QString offered =
        tb::test::sshFingerprintOfBase64(tb::test::sshServerHostKey(), SSH_KEYTYPE_ED25519);

    TFTPClient client;
    EXPECT_THROW(connected(client), EFTPHostKeyChanged);
    EXPECT_FALSE(client.Connected());
    for (const QString& part : {s.Server, stored, offered})
        EXPECT_TRUE(client.LastErrorMessage().contains(part))
            << client.LastErrorMessage().toStdString();
    const TFTPHostKeyChange change = client.LastHostKeyChange();
    EXPECT_EQ(change.Host, s.Server);
    EXPECT_EQ(change.StoredFingerprint, stored);
    EXPECT_EQ(change.OfferedFingerprint, offered);
    EXPECT_EQ(ReadAll(file), forged);
    // A run that asks nobody is refused again, and the file stays.
    EXPECT_THROW(client.Connect(), EFTPHostKeyChanged);
    EXPECT_EQ(ReadAll(file), forged);

    // The user's yes counts for the key they were shown only.
    EXPECT_THROW(client.AcceptHostKey(stored), EFTPClientError);
    EXPECT_EQ(ReadAll(file), forged);
    client.AcceptHostKey(change.OfferedFingerprint);
    EXPECT_NO_THROW(client.Connect());
    EXPECT_TRUE(client.LastHostKeyChange().Host.isEmpty());
    EXPECT_TRUE(ReadAll(file).contains(tb::test::sshServerHostKey()));
}

// The account shut into TB_TEST_SFTP_DEEP_DIR logs into /www/shop; the
// server lets it enter "/" and /www but not list them, as hosting companies
// hide their other customers' folders.
TEST(SftpFaults, TheRefusedParentsOfAChrootedLoginFolderShowTheWayDownOnly)
{
    const QString deep = Env("TB_TEST_SFTP_DEEP_DIR");
    // Beside the way down: a folder the account may list, and one it may not.
    ASSERT_TRUE(QDir().mkpath(deep + QStringLiteral("/www/open")));
    ASSERT_TRUE(QDir().mkpath(deep + QStringLiteral("/www/private")));
    ASSERT_TRUE(QFile::setPermissions(deep + QStringLiteral("/www/private"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    WriteAll(deep + QStringLiteral("/www/shop/in-shop.txt"), "shop file");
    // The login folder stays, owned by the account.
    const TScopeExit cleaned([&] {
        QDir(deep + QStringLiteral("/www/open")).removeRecursively();
        QDir(deep + QStringLiteral("/www/private")).removeRecursively();
        const QDir shop(deep + QStringLiteral("/www/shop"));
        for (const QFileInfo& entry : shop.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            entry.isDir() ? QDir(entry.filePath()).removeRecursively()
                          : QFile::remove(entry.filePath());
    });

    TFTPClient client;
    Connect(client, SftpJailedSettings("TB_TEST_SFTP_DEEP_USER"));
    EXPECT_EQ(client.LoginDir(), QStringLiteral("/www/shop"));

    struct TCase {
        const char* folder;
        QStringList names;
        bool wayDown;  // a refused parent: one folder, the next step down
        bool refused;
    };
    const TCase cases[] = {
        {"/", {QStringLiteral("www")}, true, false},
        {"/www", {QStringLiteral("shop")}, true, false},
        {"/www/", {QStringLiteral("shop")}, true, false},
        {"/www/shop", {QStringLiteral("in-shop.txt")}, false, false},
        {"/www/open", {}, false, false},
        // No parent of the login folder: the refusal stands.
        {"/www/private", {}, false, true},
    };
    for (const TCase& c : cases) {
        const TFTPClientListItems items = client.GetFileList(QLatin1String(c.folder));
        QStringList names;
        for (const TFTPClientListItem& item : items)
            names.append(item.FileName);
        EXPECT_EQ(names, c.names) << c.folder;
        EXPECT_EQ(client.LastListFailed(), c.refused) << c.folder;
        if (c.refused) {
            EXPECT_TRUE(client.LastErrorMessage().contains(QLatin1String("permission denied")))
                << client.LastErrorMessage().toStdString();
        }
        if (c.wayDown && !items.isEmpty()) {
            EXPECT_TRUE(items.at(0).IsDirectory()) << c.folder;
            EXPECT_EQ(items.at(0).PermissionDisplay, QStringLiteral("dr--r--r--")) << c.folder;
        }
    }

    // The way down from the root, one folder at a time.
    client.ChangeDir(QStringLiteral("/"), true);
    client.ChangeDir(QStringLiteral("www"));
    EXPECT_TRUE(client.FTPDirectoryExists(QStringLiteral("/www")));
    client.ChangeDir(QStringLiteral("shop"));
    EXPECT_EQ(client.CurrentDir(), QStringLiteral("/www/shop"));

    // Uploads below the login folder make their folders there; a folder
    // beside it whose name begins with the login folder's is no folder
    // below it (the server refuses it, and nothing is made).
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("up.txt"));
    WriteAll(file, "uploaded");
    client.UploadFile(file, QStringLiteral("/www/shop/a/b/up.txt"));
    EXPECT_EQ(ReadAll(deep + QStringLiteral("/www/shop/a/b/up.txt")), QByteArray("uploaded"));
    client.DownloadFile(
        QStringLiteral("/www/shop/a/b/up.txt"), local.filePath(QStringLiteral("back.txt")));
    EXPECT_EQ(ReadAll(local.filePath(QStringLiteral("back.txt"))), QByteArray("uploaded"));
    EXPECT_THROW(client.UploadFile(file, QStringLiteral("/www/shopping/up.txt")), EFTPClientError);
    EXPECT_FALSE(QFileInfo::exists(deep + QStringLiteral("/www/shopping")));
    EXPECT_FALSE(QFileInfo::exists(deep + QStringLiteral("/www/shop/ping")));
}

TEST(SftpFaults, RemoteNamesWithLineBreaksOrNulAreRefusedUnsent)
{
    TFTPClient client;
    Connect(client, SftpSettings());
    QTemporaryDir remote;
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("f.txt"));
    WriteAll(file, "x");
    const QString base = remote.path() + QStringLiteral("/bad");
    for (const QString& bad : {base + QStringLiteral("\r\nx"), base + QStringLiteral("\nb"),
             base + QChar(0) + QStringLiteral("b")}) {
        EXPECT_THROW(client.UploadFile(file, bad + QStringLiteral("/f.txt")), EFTPClientError);
        EXPECT_THROW(
            client.DownloadFile(bad, local.filePath(QStringLiteral("back"))), EFTPClientError);
        EXPECT_THROW(client.MakeDirectory(bad), EFTPClientError);
        EXPECT_THROW(client.RenameFile(file, bad), EFTPClientError);
        EXPECT_THROW(client.RemoveDirectory(bad), EFTPClientError);
        EXPECT_THROW(client.ChangeDir(bad), EFTPClientError);
        EXPECT_FALSE(client.FTPFileExists(bad));
    }
    EXPECT_TRUE(QDir(remote.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
}

TEST(SftpFaults, CloseSocketBreaksTheDownloadAndKeepsTheEarlierFile)
{
    TFTPClient client;
    Connect(client, SftpSettings());
    QTemporaryDir remote;
    QTemporaryDir local;
    const QString source = remote.filePath(QStringLiteral("big.bin"));
    WriteAll(source, QByteArray(4 * 1024 * 1024, 'b'));
    const QString target = local.filePath(QStringLiteral("kept.bin"));
    WriteAll(target, "the earlier file");
    qint64 last = 0;
    client.OnFTPFileDownload = [&](TFTPClient* sender, qint64 count) {
        if (last == 0)
            sender->CloseSocket();
        last = count;
    };
    EXPECT_THROW(client.DownloadFile(source, target), EFTPClientError);
    EXPECT_LT(last, 4 * 1024 * 1024);
    EXPECT_EQ(ReadAll(target), QByteArray("the earlier file"));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.bin")});

    // A new connection transfers again.
    client.OnFTPFileDownload = {};
    client.Disconnect();
    client.Connect();
    client.DownloadFile(source, target);
    EXPECT_EQ(ReadAll(target).size(), 4 * 1024 * 1024);
}

}  // namespace

}  // namespace tb::transfertest
