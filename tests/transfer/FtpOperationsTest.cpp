// One table of operations, run for each protocol row against the test
// servers: plain FTP and FTPES on one vsftpd, FTPS (implicit TLS) on the
// other, SFTP on the OpenSSH server. Each row works in a folder of its own
// below the login folder of the row's chrooted account ("/"), whose folder
// on disk the test reads and writes directly.

#include "FtpTestEnv.h"

#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace tb::transfertest {

namespace {

// Runs the same three tests of TFTPClient once for each protocol row, which a test reads through
// GetParam(). SetUp makes a fresh folder inside the chroot, so a remote path and jail_ + that path
// name the same file, and TearDown removes it. The tests act through the client and check the
// result on disk, or put files on disk and check what the client reports. Connect() from the test
// environment must come before remote calls, since it sets the CA file and known-hosts folder and
// then logs in.
struct TProtocolRow {
    const char* name;
    TFileProtocol protocol;
};

// The row's name, not its bytes (with a pointer in them), in the test list.
void PrintTo(const TProtocolRow& row, std::ostream* out)
{
    *out << row.name;
}

class FtpOperations : public ::testing::TestWithParam<TProtocolRow> {
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests may take the folder
    // and local_ as given.
    void SetUp() override
    {
        jail_ = Env(IsSftp() ? "TB_TEST_SFTP_CHROOT_DIR" : "TB_TEST_FTP_CHROOT_DIR");
        // For a parameterised test gtest's name() already ends in "/" and the row's name, so this
        // gives two levels, such as "/ops-FTP-MovesFilesAndFoldersWithTheirPermissions/FTP". That
        // is why mkpath is needed rather than mkdir.
        folder_ = QStringLiteral("/ops-") + QLatin1String(GetParam().name) + QLatin1Char('-')
            + QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown. Its files would upset the exact listings
        // and the checks on newly made folders.
        QDir(jail_ + folder_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(jail_ + folder_));
        ASSERT_TRUE(local_.isValid());
    }
    void TearDown() override { QDir(jail_ + folder_).removeRecursively(); }

    bool IsSftp() const { return GetParam().protocol == TFileProtocol::fpSFTP; }
    // The account whose login folder is its home, and the chrooted one.
    TFTPClientSettings HomeSettings() const
    {
        return IsSftp() ? SftpSettings()
                        : FtpSettings(GetParam().protocol, Env("TB_TEST_FTP_USER"));
    }
    TFTPClientSettings JailedSettings() const
    {
        return IsSftp() ? SftpJailedSettings("TB_TEST_SFTP_CHROOT_USER")
                        : FtpSettings(GetParam().protocol, Env("TB_TEST_FTP_CHROOT_USER"));
    }
    // Where the login folder should be on disk. For SFTP it is the home of the user running the
    // tests, so the SSH account has to be that same user.
    QString HomeFolder() const
    {
        if (!IsSftp())
            return Env("TB_TEST_FTP_HOME");
        const passwd* account = ::getpwuid(::getuid());
        return account ? QFile::decodeName(account->pw_dir) : QString();
    }
    QString OnDisk(const QString& remote) const { return jail_ + remote; }
    // Keeps the permission bits with setuid, setgid and sticky. A path that can't be read gives
    // -1, which equals no mode, so a missing file fails a comparison instead of looking like mode
    // 0.
    static int ModeOf(const QString& path)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // Joined directly with remote paths, which bring their own leading slash.
    QString jail_;
    QString folder_;
    // The client's side of a transfer, kept apart from the server's tree so that a download can't
    // find its file already in place.
    QTemporaryDir local_;
};

TEST_P(FtpOperations, ConnectsWithClampedTimeoutAndKeepsLoginAndCurrentFolder)
{
    struct TCase {
        int timeout;
        int clamped;
    };
    // The limits are 5 and 60 seconds: 0 and 3 are raised to 5, 90 is cut to 60 and 30 passes
    // unchanged. InitializeClient is enough to apply them, so no connection is made here.
    for (const TCase& c : {TCase{0, 5}, TCase{3, 5}, TCase{90, 60}, TCase{30, 30}}) {
        TFTPClientSettings s = HomeSettings();
        s.ConnectTimeout = c.timeout;
        TFTPClient client;
        client.InitializeClient(s);
        EXPECT_EQ(client.ConnectTimeout(), c.clamped) << c.timeout;
    }

    TFTPClient home;
    Connect(home, HomeSettings());
    EXPECT_EQ(home.LoginDir(), HomeFolder());
    EXPECT_THROW(home.Connect(), EFTPClientError);  // "Already connected."

    TFTPClient jailed;
    Connect(jailed, JailedSettings());
    EXPECT_EQ(jailed.LoginDir(), QStringLiteral("/"));
    EXPECT_EQ(jailed.CurrentDir(), QStringLiteral("/"));
    ASSERT_TRUE(QDir().mkpath(OnDisk(folder_ + QStringLiteral("/images/small"))));
    // With true the path is taken from the root. The calls below leave it out and go on from the
    // current folder.
    jailed.ChangeDir(folder_, true);
    EXPECT_EQ(jailed.CurrentDir(), folder_);
    jailed.ChangeDir(QStringLiteral("images"));
    EXPECT_EQ(jailed.CurrentDir(), folder_ + QStringLiteral("/images"));
    jailed.ChangeDir(QStringLiteral("small"));
    jailed.ChangeDirUp();
    EXPECT_EQ(jailed.CurrentDir(), folder_ + QStringLiteral("/images"));
    // A refused change has to leave CurrentDir where it was, or later relative names would resolve
    // against a folder that doesn't exist.
    EXPECT_THROW(jailed.ChangeDir(QStringLiteral("missing")), EFTPClientError);
    EXPECT_EQ(jailed.CurrentDir(), folder_ + QStringLiteral("/images"));
    jailed.Disconnect();
    EXPECT_FALSE(jailed.Connected());
}

TEST_P(FtpOperations, MovesFilesAndFoldersWithTheirPermissions)
{
    TFTPClient client;
    TFTPClientSettings s = JailedSettings();
    // Differs from the 644 handed to the first upload, so the modes on disk show which of the two
    // was applied.
    s.FilePermissions = QStringLiteral("600");
    Connect(client, s);

    // 307203 bytes, with a tail unlike the filler, so a transfer that loses or repeats its last
    // piece can't compare equal.
    const QByteArray data = QByteArray(300 * 1024, 'p') + "end";
    const QString local = local_.filePath(QStringLiteral("c.jpg"));
    WriteAll(local, data);

    // Missing folders are made with the folder permission (755 when blank);
    // the file gets the permission given (else the settings' one).
    const QString remote = folder_ + QStringLiteral("/a/b/c.jpg");
    client.UploadFile(local, remote, QStringLiteral("644"));
    EXPECT_EQ(ReadAll(OnDisk(remote)), data);
    EXPECT_EQ(ModeOf(OnDisk(folder_ + QStringLiteral("/a"))), 0755);
    EXPECT_EQ(ModeOf(OnDisk(folder_ + QStringLiteral("/a/b"))), 0755);
    EXPECT_EQ(ModeOf(OnDisk(remote)), 0644);
    // No permission argument here, so the 600 of the settings applies.
    client.UploadFile(local, folder_ + QStringLiteral("/d.jpg"));
    EXPECT_EQ(ModeOf(OnDisk(folder_ + QStringLiteral("/d.jpg"))), 0600);
    client.ChangeDir(folder_, true);
    client.MakeDir(QStringLiteral("made"), QStringLiteral("711"));  // under the current folder
    EXPECT_EQ(ModeOf(OnDisk(folder_ + QStringLiteral("/made"))), 0711);
    {
        // The folder permission of the settings, when one is set.
        TFTPClient other;
        TFTPClientSettings withFolders = JailedSettings();
        withFolders.FolderPermissions = QStringLiteral("750");
        Connect(other, withFolders);
        other.UploadFile(local, folder_ + QStringLiteral("/e/f.jpg"));
        EXPECT_EQ(ModeOf(OnDisk(folder_ + QStringLiteral("/e"))), 0750);
    }

    EXPECT_EQ(client.Size(remote), data.size());
    EXPECT_TRUE(client.FTPFileExists(remote));
    // A missing path is an ordinary answer here: the call returns false without throwing and
    // leaves the reason in LastErrorMessage.
    EXPECT_FALSE(client.FTPFileExists(folder_ + QStringLiteral("/a/b/none.jpg")));
    EXPECT_FALSE(client.LastErrorMessage().isEmpty());
    EXPECT_TRUE(client.FTPDirectoryExists(folder_ + QStringLiteral("/a/b")));
    EXPECT_FALSE(client.FTPDirectoryExists(folder_ + QStringLiteral("/a/x")));
    EXPECT_FALSE(client.LastErrorMessage().isEmpty());

    // Starts at -1 so that a begin handler that isn't called shows up. The progress count is a
    // running total, not a step, so it must not fall and must end at the full size.
    qint64 begin = -1, last = 0;
    bool rising = true;
    client.OnFTPFileDownloadBegin = [&](TFTPClient*, qint64 total) { begin = total; };
    client.OnFTPFileDownload = [&](TFTPClient*, qint64 count) {
        rising = rising && count >= last;
        last = count;
    };
    const QString back = local_.filePath(QStringLiteral("back.jpg"));
    client.DownloadFile(remote, back);
    EXPECT_EQ(begin, data.size());
    EXPECT_EQ(last, data.size());
    EXPECT_TRUE(rising);
    EXPECT_EQ(ReadAll(back), data);

    // Nothing has made "/copy" yet, so the copy has to create its target's folder as an upload
    // does.
    client.CopyRemoteFile(remote, folder_ + QStringLiteral("/copy/c2.jpg"));
    EXPECT_EQ(ReadAll(OnDisk(folder_ + QStringLiteral("/copy/c2.jpg"))), data);
    client.MoveFile(
        folder_ + QStringLiteral("/copy/c2.jpg"), folder_ + QStringLiteral("/moved.jpg"));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(folder_ + QStringLiteral("/copy/c2.jpg"))));
    EXPECT_EQ(ReadAll(OnDisk(folder_ + QStringLiteral("/moved.jpg"))), data);
    client.RenameFile(
        folder_ + QStringLiteral("/moved.jpg"), folder_ + QStringLiteral("/renamed.jpg"));
    EXPECT_TRUE(QFileInfo::exists(OnDisk(folder_ + QStringLiteral("/renamed.jpg"))));
    client.RemoveFile(folder_ + QStringLiteral("/renamed.jpg"));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(folder_ + QStringLiteral("/renamed.jpg"))));
    // The move above took the one file out, so the folder is empty by now.
    client.RemoveDirectory(folder_ + QStringLiteral("/copy"));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(folder_ + QStringLiteral("/copy"))));
    EXPECT_THROW(client.RemoveFile(folder_ + QStringLiteral("/renamed.jpg")), EFTPClientError);
}

TEST_P(FtpOperations, ListsAndFindsTheNewestFileAndKeepsOddNames)
{
    TFTPClient client;
    Connect(client, JailedSettings());
    const QString exportDir = folder_ + QStringLiteral("/export");
    // A folder that matches the *.csv mask and, being just made, is newer than the files. The
    // search for the newest file has to pass over it.
    ASSERT_TRUE(QDir().mkpath(OnDisk(exportDir + QStringLiteral("/sub.csv"))));
    struct TFile {
        const char* name;
        int daysAgo;
    };
    // newer.txt is the youngest file but fails the mask, so the answer must be newest.csv. The
    // ages lie days apart, so the order holds even where a listing gives coarse times.
    for (const TFile& f : {TFile{"old.csv", 30}, TFile{"newest.csv", 2}, TFile{"middle.csv", 10},
             TFile{"newer.txt", 1}}) {
        const QString path = OnDisk(exportDir + QLatin1Char('/') + QLatin1String(f.name));
        // The size equals the age in days, which is where the 10 bytes expected of middle.csv come
        // from. The time is set after writing, because writing would move it to now.
        WriteAll(path, QByteArray(f.daysAgo, 'x'));
        utimbuf times = {};
        times.actime = times.modtime = time(nullptr) - f.daysAgo * 86400;
        ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
    }
    EXPECT_EQ(client.GetLastModifiedFileName(exportDir + QStringLiteral("/*.csv")),
        exportDir + QStringLiteral("/newest.csv"));
    EXPECT_EQ(client.GetLastModifiedFileName(exportDir + QStringLiteral("/*.xml")), QString());

    const TFTPClientListItems all = client.GetFileList(exportDir);
    EXPECT_FALSE(client.LastListFailed());
    QStringList names;
    for (const TFTPClientListItem& item : all) {
        names.append(item.FileName);
        if (item.FileName == QLatin1String("middle.csv")) {
            EXPECT_EQ(item.Size, 10);
            EXPECT_EQ(item.ItemType, TFTPItemType::ditFile);
        }
        if (item.FileName == QLatin1String("sub.csv")) {
            EXPECT_TRUE(item.IsDirectory());
        }
    }
    // Servers may list in any order, so the names are sorted before the comparison.
    names.sort();
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("middle.csv"), QStringLiteral("newer.txt"),
            QStringLiteral("newest.csv"), QStringLiteral("old.csv"), QStringLiteral("sub.csv")}));
    QStringList masked;
    client.ChangeDir(exportDir, true);
    // The upper-case mask has to find newer.txt, so matching ignores case. List works on the
    // current folder, hence the ChangeDir before it.
    client.List(masked, QStringLiteral("*.TXT"), false);
    EXPECT_EQ(masked, QStringList{QStringLiteral("newer.txt")});
    QStringList details;
    // An empty mask lets everything through: four files and the folder give five lines.
    client.List(details, {}, true);
    ASSERT_EQ(details.size(), 5);
    EXPECT_TRUE(details.join(QLatin1Char('\n')).contains(QLatin1String("middle.csv")));

    // Names that are URL syntax or outside ASCII stay names, byte for byte.
    const QString odd = QString::fromUtf8("/name #1 50% ?x 'q' Картинка.jpg");
    const QString local = local_.filePath(QStringLiteral("odd.jpg"));
    WriteAll(local, "odd bytes");
    client.UploadFile(local, folder_ + odd);
    EXPECT_EQ(ReadAll(OnDisk(folder_ + odd)), QByteArray("odd bytes"));
    bool listed = false;
    // FileName comes without a path, while odd starts with its slash, so the slash is put back
    // before comparing.
    for (const TFTPClientListItem& item : client.GetFileList(folder_))
        listed = listed || QLatin1Char('/') + item.FileName == odd;
    EXPECT_TRUE(listed);
    const QString back = local_.filePath(QStringLiteral("odd-back.jpg"));
    client.DownloadFile(folder_ + odd, back);
    EXPECT_EQ(ReadAll(back), QByteArray("odd bytes"));
    EXPECT_EQ(client.Size(folder_ + odd), 9);
    client.RemoveFile(folder_ + odd);
    EXPECT_FALSE(QFileInfo::exists(OnDisk(folder_ + odd)));
}

// The last argument names the rows in the test list. gtest takes only letters, digits and
// underscores there, and the same name goes into the folder on the server, so a new row's name
// must be unique and keep to those characters.
INSTANTIATE_TEST_SUITE_P(Protocols, FtpOperations,
    ::testing::Values(TProtocolRow{"FTP", TFileProtocol::fpFTP},
        TProtocolRow{"FTPES", TFileProtocol::fpFTPES}, TProtocolRow{"FTPS", TFileProtocol::fpFTPS},
        TProtocolRow{"SFTP", TFileProtocol::fpSFTP}),
    [](const ::testing::TestParamInfo<TProtocolRow>& info) {
        return std::string(info.param.name);
    });

}  // namespace

}  // namespace tb::transfertest
