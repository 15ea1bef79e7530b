// FTP and SFTP import sources on the run's servers (vsftpd, the scripted
// pyftpdlib server, OpenSSH), and the upload after an export.

#include "SourcesTestSupport.h"

#include "support/QStringPrinter.h"

#include "settings/FileTransferService.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

#include <QtCore/QDateTime>

namespace tb::sourcestest {

namespace {

// The source's FTP values for a server of the run.
void UseFtp(
    TFileSourceSettings& s, const QString& port, const QString& user, const QString& password = {})
{
    // The loops below call this helper several times in one process, so both registrations have to
    // bear being repeated.
    RegisterFileTransferService();
    RegisterSftpSessionFactory();
    s.FtpProtocol = TFileProtocol::fpFTP;
    s.FtpServer = Env("TB_TEST_FTP_HOST");
    s.FtpPort = port.toInt();
    s.FtpLogin = user;
    // Null and empty both select the run's own password, so a caller can pass a wrong password
    // here but not a blank one.
    s.FtpPassword = password.isEmpty() ? Env("TB_TEST_FTP_PASSWORD") : password;
    s.TimeoutSec = 10;
}

// The newest match is neither first nor last, by name or by order of writing, so only a choice by
// time finds it. later.txt is newer still, at base plus 5 days, and shows that the mask is applied
// before the times are compared.
TEST(FileSourceFtp, MaskDownloadsTheNewestFileByItsTime)
{
    TSourceFixture f;
    const QString tag = UniqueTag();
    const QString folder = Env("TB_TEST_FTP_CHROOT_DIR") + QStringLiteral("/export-") + tag;
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    WriteAll(folder + QStringLiteral("/old.csv"), "old");
    WriteAll(folder + QStringLiteral("/newest.csv"), "newest");
    WriteAll(folder + QStringLiteral("/middle.csv"), "middle");
    WriteAll(folder + QStringLiteral("/later.txt"), "not a match");
    // The times are set after all the writes, since writing a file gives it the current time
    // again.
    SetModifiedTime(folder + QStringLiteral("/old.csv"), base);
    SetModifiedTime(folder + QStringLiteral("/newest.csv"), base.addDays(3));
    SetModifiedTime(folder + QStringLiteral("/middle.csv"), base.addDays(1));
    SetModifiedTime(folder + QStringLiteral("/later.txt"), base.addDays(5));

    UseFtp(f.settings, Env("TB_TEST_FTP_PORT"), Env("TB_TEST_FTP_CHROOT_USER"));
    f.settings.Source = fsFtp;
    // The login sees its folder on disk as the root, so the path starts at /export- and leaves out
    // TB_TEST_FTP_CHROOT_DIR.
    f.settings.FtpFilePath = QStringLiteral("/export-") + tag + QStringLiteral("/*.csv");
    ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
    EXPECT_EQ(f.logic.CachedFilePath(), f.DataDir() + QStringLiteral("last_downloaded_file.csv"));
    EXPECT_EQ(ReadAll(f.logic.CachedFilePath()), "newest");
    // The count is of failed attempts: a download that works the first time leaves it at 0.
    EXPECT_EQ(f.logic.AttemptCount(), 0);
}

TEST(FileSourceFtp, CutDownloadIsRetriedAndFailuresEndWithTheServersWords)
{
    {
        TSourceFixture f;
        const QString name = QStringLiteral("cut-once-") + UniqueTag() + QStringLiteral(".csv");
        // The rows come to 208,890 bytes: 20,000 times 6 fixed characters plus 88,890 digits. Each
        // row has its own number, so a lost or doubled stretch would show in the comparison.
        QByteArray body;
        for (int i = 0; i < 20000; ++i)
            body += "row;" + QByteArray::number(i) + "\r\n";
        WriteAll(Env("TB_TEST_FTP_FAULT_ROOT") + QStringLiteral("/tbuser/") + name, body);
        UseFtp(f.settings, Env("TB_TEST_FTP_FAULT_PORT"), QStringLiteral("tbuser"));
        f.settings.Source = fsFtp;
        f.settings.FtpFilePath = QLatin1Char('/') + name;
        ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
        // One failure is counted and the second attempt brings the whole body, with nothing left
        // over from the cut one.
        EXPECT_EQ(f.logic.AttemptCount(), 1);
        EXPECT_EQ(ReadAll(f.logic.CachedFilePath()), body);
        EXPECT_TRUE(f.ShownTexts().contains(QStringLiteral("Attempt 1 of 20")));
    }
    struct Case {
        const char* name;
        QString password;
        QString path;
        QString words;  // of the server, in LastMessage
    };
    // The empty password of the second case makes UseFtp take the valid one, so the login passes
    // and the 550 is about the file. In the first case the login is refused with 530 before the
    // path matters.
    const Case cases[] = {
        {"wrong password", QStringLiteral("not-the-password"), QStringLiteral("/x.csv"),
            QStringLiteral("530")},
        {"missing file", {}, QStringLiteral("/no-such-file.csv"), QStringLiteral("550")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSourceFixture f;
        // Both failures use up all the attempts, so 3 are allowed here in place of the 20 seen
        // above.
        f.logic.Timings().MaxAttempts = 3;
        // vsftpd: it refuses a login at once (the scripted server waits 3 s).
        UseFtp(f.settings, Env("TB_TEST_FTP_PORT"), Env("TB_TEST_FTP_CHROOT_USER"), c.password);
        f.settings.Source = fsFtp;
        f.settings.FtpFilePath = c.path;
        EXPECT_FALSE(f.logic.DownloadFileIfNeed());
        EXPECT_EQ(f.logic.AttemptCount(), 3);
        // Host and path are joined with nothing between them, as the path brings its own slash.
        // The server's reply comes after the line break.
        EXPECT_TRUE(f.logic.LastMessage().startsWith(
            QStringLiteral("Cannot retrieve file \"%1%2\"\n").arg(Env("TB_TEST_FTP_HOST"), c.path)))
            << f.logic.LastMessage().toStdString();
        EXPECT_TRUE(f.logic.LastMessage().contains(c.words)) << f.logic.LastMessage().toStdString();
        // Three failed attempts give a single hint, with the same text as LastMessage.
        EXPECT_EQ(f.hints, QStringList{f.logic.LastMessage()});
    }
}

// SFTP has no source kind of its own: Source stays fsFtp and FtpProtocol makes the difference.
TEST(FileSourceFtp, SftpSource)
{
    TSourceFixture f;
    RegisterFileTransferService();
    RegisterSftpSessionFactory();
    const QString name = QStringLiteral("sftp-source-") + UniqueTag() + QStringLiteral(".csv");
    // The account shut into a folder of its own: "/" is that folder.
    f.settings.FtpProtocol = TFileProtocol::fpSFTP;
    f.settings.FtpServer = Env("TB_TEST_SSH_HOST");
    f.settings.FtpPort = Env("TB_TEST_SSH_PORT").toInt();
    f.settings.FtpLogin = Env("TB_TEST_SFTP_CHROOT_USER");
    f.settings.FtpPassword = Env("TB_TEST_SSH_PASSWORD");
    f.settings.TimeoutSec = 10;
    const QString onDisk = Env("TB_TEST_SFTP_CHROOT_DIR") + QLatin1Char('/') + name;
    WriteAll(onDisk, "sku;price\r\n1;2\r\n");
    f.settings.Source = fsFtp;
    f.settings.FtpFilePath = QLatin1Char('/') + name;
    ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
    EXPECT_EQ(ReadAll(f.logic.CachedFilePath()), "sku;price\r\n1;2\r\n");
    QFile::remove(onDisk);
}

// The same upload runs with the valid and with a wrong password; the exported file has to stay in
// place both times.
TEST(FileSourceFtp, UploadAfterExportLandsAndAFailureKeepsTheFile)
{
    for (const bool wrongPassword : {false, true}) {
        SCOPED_TRACE(wrongPassword);
        TSourceFixture f;
        const QString tag = UniqueTag();
        UseFtp(f.settings, Env("TB_TEST_FTP_PORT"), Env("TB_TEST_FTP_CHROOT_USER"),
            wrongPassword ? QStringLiteral("not-the-password") : QString());
        // The target folder is made on the server's disk beforehand, so the upload need not create
        // it.
        QDir().mkpath(Env("TB_TEST_FTP_CHROOT_DIR") + QStringLiteral("/up-") + tag);
        f.settings.DialogType = stSave;
        f.settings.UploadToFTP = true;
        // The closing slash marks a folder; the name of the uploaded file comes from LocalPath.
        f.settings.UploadFTPPath = QStringLiteral("/up-") + tag + QLatin1Char('/');
        f.settings.LocalPath =
            f.DataDir() + QStringLiteral("export-") + tag + QStringLiteral(".csv");
        // The order matters: CanSaveFile comes first, then the export is written to
        // CachedFilePath, and the upload sends that file.
        ASSERT_TRUE(f.logic.CanSaveFile()) << f.logic.LastMessage().toStdString();
        WriteAll(f.logic.CachedFilePath(), "exported;rows\r\n");
        const QString landed = Env("TB_TEST_FTP_CHROOT_DIR") + QStringLiteral("/up-") + tag
            + QStringLiteral("/export-") + tag + QStringLiteral(".csv");
        EXPECT_EQ(f.logic.UploadFileViaFTP_ifNeed(), !wrongPassword)
            << f.logic.LastMessage().toStdString();
        EXPECT_TRUE(QFileInfo(f.logic.CachedFilePath()).isFile());
        if (wrongPassword) {
            EXPECT_FALSE(QFile::exists(landed));
            EXPECT_TRUE(f.logic.LastMessage().startsWith(QLatin1String("Error: ")));
            EXPECT_TRUE(f.logic.LastMessage().contains(QLatin1String("530")))
                << f.logic.LastMessage().toStdString();
        } else {
            EXPECT_EQ(ReadAll(landed), "exported;rows\r\n");
        }
    }
    // Without the option nothing is sent.
    TSourceFixture f;
    f.settings.DialogType = stSave;
    f.settings.LocalPath = f.DataDir() + QStringLiteral("x.csv");
    WriteAll(f.settings.LocalPath, "x");
    // False with an empty LastMessage means there was nothing to do, while a failed upload returns
    // false with an "Error: " text. A caller needs both to tell them apart.
    EXPECT_FALSE(f.logic.UploadFileViaFTP_ifNeed());
    EXPECT_TRUE(f.logic.LastMessage().isEmpty());
}

}  // namespace

}  // namespace tb::sourcestest
