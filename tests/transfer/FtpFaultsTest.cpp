// Bad input and bad servers: each failure says in words what went wrong,
// keeps the server's reply code, and loses nothing (an earlier local file,
// the password); old TLS choices connect with current TLS. The scripted
// server (tests/support/ftp_fault_server.py) makes the faults a real server
// will not make on demand.

#include "FtpTestEnv.h"

#include "support/QStringPrinter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <future>
#include <thread>

namespace tb::transfertest {

namespace {

// One row of the connect table. change edits a ready set of valid settings and the CA file path,
// so each row states only what it breaks; messagePart is searched without regard to case.
struct TConnectCase {
    const char* what;
    std::function<void(TFTPClientSettings&, QString& caFile)> change;
    const char* messagePart;
    // The rows that expect -1 are failures that carry no server reply, such as a refused port or a
    // rejected certificate.
    int replyCode;  // 0: any
};

// Runs every row through a fresh client and checks four things: the wording, the reply code, that
// the client does not count as connected, and that the password is in neither the message nor the
// log.
TEST(FtpFaults, AFailedConnectSaysWhyInWordsAndNeverShowsThePassword)
{
    const QString password = Env("TB_TEST_FTP_PASSWORD");
    const std::vector<TConnectCase> cases = {
        {"wrong password",
            [](TFTPClientSettings& s, QString&) { s.Password = QStringLiteral("wrong"); },
            "user name or password is wrong", 530},
        {"closed port", [](TFTPClientSettings& s, QString&) { s.Port = 1; }, "Connection refused",
            -1},
        {"unknown host",
            [](TFTPClientSettings& s, QString&) {
                // The top-level domain .invalid is reserved and never resolves, so this row does
                // not depend on the network the test runs in.
                s.Server = QStringLiteral("no-such-host.invalid");
            },
            "Unknown host name", -1},
        {"unknown CA",
            [](TFTPClientSettings& s, QString& ca) {
                s.FileProtocol = TFileProtocol::fpFTPES;
                // The host name stays one that should match the certificate, so that the cleared
                // CA file is the only reason left for the refusal.
                s.Server = QStringLiteral("localhost");
                ca.clear();
            },
            "certificate", -1},
        {"other host name",
            [](TFTPClientSettings& s, QString&) {
                s.FileProtocol = TFileProtocol::fpFTPES;
                // The reverse of the row above: the CA file stays set and only the name used to
                // reach the server changes, so the failure has to come from the host name check.
                s.Server = QStringLiteral("127.0.0.1");
            },
            "certificate", -1},
        {"implicit TLS, unknown CA",
            [](TFTPClientSettings& s, QString& ca) {
                s.FileProtocol = TFileProtocol::fpFTPS;
                s.Server = QStringLiteral("localhost");
                s.Port = Env("TB_TEST_FTPS_PORT").toInt();
                ca.clear();
            },
            "certificate", -1},
        {"550 naming SSL",
            [](TFTPClientSettings& s, QString&) { s = FaultSettings(QStringLiteral("tbssl")); },
            "SSL", 550},
    };
    for (const TConnectCase& c : cases) {
        TFTPClientSettings s = FtpSettings(TFileProtocol::fpFTP, Env("TB_TEST_FTP_USER"));
        QString caFile = Env("TB_TEST_CA_FILE");
        // The change has to come after the valid defaults and before SetCaFile and
        // InitializeClient, which take over the edited values. The last row replaces the settings
        // altogether.
        c.change(s, caFile);
        QStringList log;
        TFTPClient client;
        client.SetCaFile(caFile);
        client.SetLog([&](const QString& line) { log.append(line); });
        client.InitializeClient(s);
        try {
            client.Connect();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EFTPClientError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart), Qt::CaseInsensitive))
                << c.what << ": " << e.message().toStdString();
            // The row whose 550 reply mentions SSL relies on this check: the word in the text must
            // not turn a server's refusal into a TLS failure with -1.
            if (c.replyCode != 0) {
                EXPECT_EQ(e.ReplyCode(), c.replyCode) << c.what;
            }
            EXPECT_FALSE(e.message().contains(password)) << c.what;
        }
        EXPECT_FALSE(client.Connected()) << c.what;
        // The log is set before InitializeClient, so it covers the whole attempt, including the
        // lines written while logging in.
        EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(password)) << c.what;
    }
}

// Checks the refusal from both ends: the client must report TLS as the reason, and the server's
// own record must show that neither the user name nor the password arrived.
TEST(FtpFaults, ExplicitTlsNeverFallsBackToPlainText)
{
    TFTPClientSettings s = FaultSettings(QStringLiteral("tbuser"));
    s.FileProtocol = TFileProtocol::fpFTPES;
    // The size of the log before connecting marks where this test begins; FaultSessionsSince is
    // given it to leave out earlier sessions.
    const qsizetype before = FaultLog().size();
    TFTPClient client;
    client.InitializeClient(s);
    try {
        client.Connect();
        ADD_FAILURE() << "connected without TLS";
    } catch (const EFTPClientError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("TLS"))) << e.message().toStdString();
    }
    // No other test asks the scripted server for TLS: the sessions that did
    // are this client's.
    int tlsSessions = 0;
    for (const QStringList& sent : FaultSessionsSince(before)) {
        if (!sent.contains(QStringLiteral("AUTH TLS")))
            continue;
        ++tlsSessions;
        const std::string shown = sent.join(QLatin1Char('\n')).toStdString();
        for (const QString& line : sent) {
            EXPECT_FALSE(line.startsWith(QLatin1String("USER"))) << shown;
            EXPECT_FALSE(line.startsWith(QLatin1String("PASS"))) << shown;
        }
    }
    // Exactly one: with zero the loop above would have checked nothing and still passed, and two
    // would mean that the client tried again after the refusal.
    EXPECT_EQ(tlsSessions, 1);
}

// The lines of the vsftpd session (by its process) that logged ANeedle.
QStringList vsftpdSessionOf(const QString& ALog, const QString& ANeedle)
{
    const QStringList lines = QString::fromUtf8(ReadAll(ALog)).split(QLatin1Char('\n'));
    QString pid;
    // Two passes are needed because the lines wanted, such as the PROT reply, come before the file
    // name is first logged. A line holding "[pid 4711] " yields "4711": the text after "[pid ",
    // cut at the next bracket. If several lines match, the last one decides.
    for (const QString& line : lines)
        if (line.contains(ANeedle))
            pid = line.section(QStringLiteral("[pid "), 1).section(QLatin1Char(']'), 0, 0);
    // The closing bracket is part of the search, so process 47 does not pick up the lines of 4711.
    // Without a matching line the result is empty, which the caller notices because its positions
    // stay at -1.
    QStringList session;
    for (const QString& line : lines)
        if (!pid.isEmpty() && line.contains(QStringLiteral("[pid ") + pid + QLatin1Char(']')))
            session.append(line);
    return session;
}

// The TLS versions the system's TLS library refuses: the connection uses
// TLS 1.2 or newer and the FTP log says so; the files travel over a
// protected data channel (PROT P), which the servers would not insist on.
TEST(FtpFaults, AnOldTlsChoiceConnectsWithCurrentTlsAndTheDataChannelIsProtected)
{
    // The logs of both servers lie in the folder of TB_TEST_FTP_LOG; each case names the file of
    // the server it talks to.
    const QString logFolder = QFileInfo(Env("TB_TEST_FTP_LOG")).path();
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("tls.txt"));
    WriteAll(file, "over TLS");
    struct TCase {
        TFileProtocol protocol;
        TSSLVersion version;
        const char* serverLog;
    };
    for (const TCase& c : {TCase{TFileProtocol::fpFTPES, TSSLVersion::TLSv1, "vsftpd.log"},
             TCase{TFileProtocol::fpFTPS, TSSLVersion::SSLv3, "vsftpd-tls.log"}}) {
        TFTPClientSettings s = FtpSettings(c.protocol, Env("TB_TEST_FTP_CHROOT_USER"));
        s.FSslVersion = c.version;
        QStringList log;
        TFTPClient client;
        client.SetLog([&](const QString& line) { log.append(line); });
        Connect(client, s);
        // Protocol and process id make the name unique between the two cases and between test
        // processes running at once, so that it can identify the session in a shared server log.
        const QString name = QStringLiteral("tls-check-%1-%2.txt")
                                 .arg(static_cast<int>(c.protocol))
                                 .arg(QCoreApplication::applicationPid());
        client.UploadFile(file, u'/' + name);
        client.DownloadFile(u'/' + name, local.filePath(QStringLiteral("back.txt")));
        client.RemoveFile(u'/' + name);
        client.Disconnect();
        EXPECT_EQ(ReadAll(local.filePath(QStringLiteral("back.txt"))), QByteArray("over TLS"));
        EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QLatin1String("TLS 1.2 or newer")))
            << name.toStdString();

        const QStringList session =
            vsftpdSessionOf(logFolder + u'/' + QLatin1String(c.serverLog), name);
        const std::string shown = session.join(QLatin1Char('\n')).toStdString();
        qsizetype prot = -1, stor = -1, retr = -1;
        // Keeps the first position of each kind. A transfer started before PROT would therefore
        // show as a smaller number, even if later ones were protected.
        for (qsizetype i = 0; i < session.size(); ++i) {
            if (session[i].contains(QLatin1String("\"200 PROT now Private.\"")) && prot < 0)
                prot = i;
            if (session[i].contains(QLatin1String("\"STOR ")) && stor < 0)
                stor = i;
            if (session[i].contains(QLatin1String("\"RETR ")) && retr < 0)
                retr = i;
        }
        // This check has to stand beside the next two: if PROT were never logged, prot would be -1
        // and a STOR at position 5 would still count as later. A missing STOR or RETR stays at -1
        // and fails by itself.
        EXPECT_GE(prot, 0) << shown;
        EXPECT_GT(stor, prot) << shown;
        EXPECT_GT(retr, prot) << shown;
    }
}

// Three ways to fail, with one rule for all: the connection is cut, the file is refused, or no
// data comes. The local target must keep its old content each time.
TEST(FtpFaults, ADownloadThatFailsLeavesTheEarlierFileAsItWas)
{
    QTemporaryDir local;
    TFTPClientSettings s = FaultSettings(QStringLiteral("tbuser"));
    s.ConnectTimeout = 0;  // 5 s
    struct TCase {
        const char* remote;
        const char* messagePart;
    };
    for (const TCase& c : {TCase{"/cut.bin", "closed"}, TCase{"/missing.bin", "550"},
             TCase{"/hang.bin", "did not answer within 5 seconds"}}) {
        const QString target = local.filePath(QStringLiteral("kept.bin"));
        WriteAll(target, "the earlier file");
        TFTPClient client;
        Connect(client, s);
        // Starts at -1 to tell a callback that never ran from one that reported a total of 0. It
        // is expected to run even for the missing file.
        qint64 begin = -1;
        client.OnFTPFileDownloadBegin = [&](TFTPClient*, qint64 total) { begin = total; };
        QElapsedTimer timer;
        timer.start();
        try {
            client.DownloadFile(QLatin1String(c.remote), target);
            ADD_FAILURE() << c.remote << ": no error";
        } catch (const EFTPClientError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart)))
                << c.remote << ": " << e.message().toStdString();
        }
        EXPECT_EQ(begin, 0) << c.remote;  // the server refuses SIZE
        // Three times the 5 second time-out, in milliseconds: room for a slow machine, yet short
        // enough to notice a download that hangs on.
        EXPECT_LT(timer.elapsed(), 15000) << c.remote;
        EXPECT_EQ(ReadAll(target), QByteArray("the earlier file")) << c.remote;
        // With kept.bin as the only file, a partly written or temporary file left behind by the
        // failed download would show up here.
        EXPECT_EQ(
            QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.bin")});
    }
}

// The download of hang.bin never gets a byte; CloseSocket from another
// thread ends it at once instead of at the time-out.
TEST(FtpFaults, CloseSocketFromAnotherThreadBreaksAHangingDownload)
{
    TFTPClientSettings s = FaultSettings(QStringLiteral("tbuser"));
    // Far above the 10 seconds allowed below, so that an early end can only come from CloseSocket
    // and not from the time-out.
    s.ConnectTimeout = 60;
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("kept.bin"));
    WriteAll(target, "the earlier file");
    TFTPClient client;
    Connect(client, s);
    std::promise<void> begun;
    std::future<void> begunSeen = begun.get_future();
    // A promise can be fulfilled only once and a second set_value throws, so this handler has to
    // be removed before the client is used for another download.
    client.OnFTPFileDownloadBegin = [&](TFTPClient*, qint64) { begun.set_value(); };
    // Waiting for the begin callback makes sure that CloseSocket hits a download under way. The
    // thread uses local variables by reference and must be joined before they go out of scope.
    std::thread breaker([&] {
        begunSeen.wait();
        client.CloseSocket();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.DownloadFile(QStringLiteral("/hang.bin"), target), EFTPClientError);
    breaker.join();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(ReadAll(target), QByteArray("the earlier file"));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.bin")});

    // The next connection works again.
    client.OnFTPFileDownloadBegin = {};
    // The same client object is used again without a new InitializeClient: after CloseSocket,
    // Disconnect and Connect must be enough to get a working session.
    client.Disconnect();
    client.Connect();
    EXPECT_EQ(client.GetFileList(QStringLiteral("/dos")).size(), 3);
}

TEST(FtpFaults, RemoteNamesWithLineBreaksOrNulAreRefusedBeforeAnythingIsSent)
{
    TFTPClient client;
    Connect(client, FaultSettings(QStringLiteral("tbuser")));
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("f.txt"));
    WriteAll(file, "x");
    // Taken after the login, just before the first bad name is tried.
    const qsizetype before = FaultLog().size();
    // Three forms: a CR LF that would smuggle in a second command, a bare LF, and a NUL in the
    // middle of the name.
    for (const QString& bad : {QStringLiteral("/bad\r\nDELE x"), QStringLiteral("/bad\nb"),
             QString(QStringLiteral("/bad")) + QChar(0) + QStringLiteral("b")}) {
        EXPECT_THROW(client.UploadFile(file, bad + QStringLiteral("/f.txt")), EFTPClientError);
        EXPECT_THROW(client.SetPermissions(bad, 644), EFTPClientError);
        EXPECT_THROW(client.RemoveFile(bad), EFTPClientError);
        // Here only the target is bad. The source has "bad" in its name too, so an RNFR sent
        // before the target was checked would be found in the log below.
        EXPECT_THROW(client.RenameFile(QStringLiteral("/bad-source.txt"), bad), EFTPClientError);
        EXPECT_THROW(client.ChangeDir(bad), EFTPClientError);
        EXPECT_THROW(client.FTPForceDirectories(bad, true), EFTPClientError);
    }
    // Other tests talk to the scripted server meanwhile, never naming "bad"
    // nor sending a line that starts in lower case.
    for (const QStringList& sent : FaultSessionsSince(before))
        for (const QString& line : sent) {
            EXPECT_FALSE(line.contains(QLatin1String("bad"))) << line.toStdString();
            EXPECT_FALSE(line.startsWith(QLatin1String("DELE x"))) << line.toStdString();
            // Finds the tail of a name split at its line break: "/bad\nb" would leave a line "b",
            // which holds no "bad". The empty test comes first because line[0] needs at least one
            // character.
            EXPECT_FALSE(line.isEmpty() || line[0].isLower()) << line.toStdString();
        }
}

TEST(FtpFaults, ListingsOfOtherServersAndListingFailures)
{
    TFTPClient client;
    Connect(client, FaultSettings(QStringLiteral("tbuser")));
    // An expected entry. The size is not compared for folders, and an invalid date means that the
    // date is not compared.
    struct TItem {
        QString name;
        TFTPItemType type;
        qint64 size;
        QDate date;
    };
    auto check = [&](const QString& folder, const std::vector<TItem>& want) {
        const TFTPClientListItems items = client.GetFileList(folder);
        EXPECT_FALSE(client.LastListFailed()) << folder.toStdString();
        // A failed ASSERT leaves only this lambda, not the test, but it keeps the loop below from
        // reading past the end of a short listing. Entries are compared by position, so their
        // order counts.
        ASSERT_EQ(items.size(), qsizetype(want.size())) << folder.toStdString();
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(items[qsizetype(i)].FileName, want[i].name);
            EXPECT_EQ(items[qsizetype(i)].ItemType, want[i].type) << want[i].name.toStdString();
            if (want[i].type != TFTPItemType::ditDirectory) {
                EXPECT_EQ(items[qsizetype(i)].Size, want[i].size) << want[i].name.toStdString();
            }
            if (want[i].date.isValid()) {
                EXPECT_EQ(items[qsizetype(i)].ModifiedDate.date(), want[i].date)
                    << want[i].name.toStdString();
            }
        }
    };
    check(QStringLiteral("/dos"),
        {{QStringLiteral("images"), TFTPItemType::ditDirectory, 0, QDate(2024, 1, 15)},
            {QStringLiteral("price list.csv"), TFTPItemType::ditFile, 1234, QDate(2024, 1, 16)},
            {QStringLiteral("y2k.txt"), TFTPItemType::ditFile, 0, QDate(1999, 12, 31)}});
    // The doubled blanks must survive: a parser that splits the line at blanks and joins the parts
    // with single ones would return another name.
    check(QStringLiteral("/odd"),
        {{QStringLiteral("current"), TFTPItemType::ditSymbolicLink, 11, QDate(2023, 2, 2)},
            {QStringLiteral("name with  two  blanks.txt"), TFTPItemType::ditFile, 123456, {}},
            {QStringLiteral("no-group.csv"), TFTPItemType::ditFile, 777, QDate(2022, 4, 4)}});

    // SIZE refused: -1, and the file still counts as there.
    EXPECT_EQ(client.Size(QStringLiteral("/cut.bin")), -1);
    EXPECT_TRUE(client.FTPFileExists(QStringLiteral("/cut.bin")));

    // A failed listing is empty too, but says so.
    EXPECT_TRUE(client.GetFileList(QStringLiteral("/no such folder")).isEmpty());
    EXPECT_TRUE(client.LastListFailed());
    EXPECT_TRUE(client.LastErrorMessage().contains(QLatin1String("550")))
        << client.LastErrorMessage().toStdString();
    EXPECT_TRUE(client.GetFileList(QStringLiteral("/dos")).size() == 3);
    // A listing that works clears the flag set by the failed one before it, so callers have to ask
    // right after each GetFileList.
    EXPECT_FALSE(client.LastListFailed());

    // MLSD where the server offers it.
    TFTPClient mlsd;
    Connect(mlsd, FaultSettings(QStringLiteral("tbmlsd")));
    QTemporaryDir local;
    WriteAll(local.filePath(QStringLiteral("m.txt")), "12345");
    mlsd.UploadFile(local.filePath(QStringLiteral("m.txt")), QStringLiteral("/sub/m.txt"));
    const TFTPClientListItems items = mlsd.GetFileList(QStringLiteral("/sub"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].FileName, QStringLiteral("m.txt"));
    EXPECT_EQ(items[0].Size, 5);
    // MLSD gives its times in UTC, hence the comparison with today's date in UTC.
    EXPECT_EQ(items[0].ModifiedDate.date(), QDateTime::currentDateTimeUtc().date());
    // The second listing is fetched only if the first had exactly one entry, which keeps the index
    // 0 in range.
    EXPECT_TRUE(mlsd.GetFileList(QStringLiteral("/")).size() == 1
        && mlsd.GetFileList(QStringLiteral("/"))[0].IsDirectory());
}

TEST(FtpFaults, AFolderTheUserMayNotMakeFailsTheUploadWithTheServersReply)
{
    TFTPClient client;
    Connect(client, FaultSettings(QStringLiteral("tbnomkd")));
    QTemporaryDir local;
    WriteAll(local.filePath(QStringLiteral("f.txt")), "x");
    try {
        // The folder /new does not exist for this user, so the upload has to make it first; the
        // refusal of that step must reach the caller with its code.
        client.UploadFile(local.filePath(QStringLiteral("f.txt")), QStringLiteral("/new/f.txt"));
        ADD_FAILURE() << "uploaded";
    } catch (const EFTPClientError& e) {
        EXPECT_EQ(e.ReplyCode(), 550) << e.message().toStdString();
    }
    EXPECT_THROW(client.MakeDirectory(QStringLiteral("/new")), EFTPClientError);
}

// A refused command fails with the server's reply, the first refused one of
// a pair (RNFR before RNTO), and the session goes on: one login for all of
// them, so that nothing is set up afresh (the UTF-8 option) or paid again.
TEST(FtpFaults, ARefusedCommandFailsWithItsReplyAndTheSessionGoesOn)
{
    const QString jail = Env("TB_TEST_FTP_CHROOT_DIR");
    const QString folder = QStringLiteral("/refused-commands");
    // Clears what a broken-off run may have left, since an existing "missing" or "new" would
    // change the outcome. The folder is prepared on disk, where the server's root for this user is
    // the jail folder.
    QDir(jail + folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(jail + folder + QStringLiteral("/there")));
    QStringList log;
    TFTPClient client;
    // Set before Connect so that the login is logged; the count of USER lines at the end depends
    // on it.
    client.SetLog([&](const QString& line) { log.append(line); });
    Connect(client, FtpSettings(TFileProtocol::fpFTP, Env("TB_TEST_FTP_CHROOT_USER")));

    struct TCase {
        const char* what;
        std::function<void()> run;
    };
    const QString missing = folder + QStringLiteral("/missing");
    const std::vector<TCase> cases = {
        {"folder", [&] { client.ChangeDir(missing, true); }},
        {"rename", [&] { client.RenameFile(missing, folder + QStringLiteral("/new")); }},
        {"delete", [&] { client.RemoveFile(missing); }},
        {"existing folder", [&] { client.MakeDir(folder + QStringLiteral("/there")); }},
    };
    // All cases share one client on purpose: a refusal that broke the session would show in the
    // next case or in the USER count.
    for (const TCase& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EFTPClientError& e) {
            EXPECT_EQ(e.ReplyCode(), 550) << c.what;
            EXPECT_TRUE(e.message().startsWith(QLatin1String("550 ")))
                << c.what << ": " << e.message().toStdString();
        }
        EXPECT_TRUE(client.Connected()) << c.what;
    }
    // After four refusals the session must still carry out a valid command and report the new
    // folder, not one left over from a refused change.
    client.ChangeDir(folder + QStringLiteral("/there"), true);
    EXPECT_EQ(client.CurrentDir(), folder + QStringLiteral("/there"));
    EXPECT_TRUE(client.FTPDirectoryExists(folder));
    // A missing folder is an answer here, not an error: the result is false and nothing is thrown,
    // unlike ChangeDir on the same path.
    EXPECT_FALSE(client.FTPDirectoryExists(missing));
    // Counts the logged commands that start with "> USER ". A second one would mean that the
    // client had quietly logged in again after a refusal, which the Connected checks alone would
    // not reveal.
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^> USER "))).size(), 1)
        << log.join(QLatin1Char('\n')).toStdString();
    client.Disconnect();
    QDir(jail + folder).removeRecursively();
}

}  // namespace

}  // namespace tb::transfertest
