// The import job's downloads from the run's servers: web addresses with and
// without a known extension, zip archives and their first file, failures
// that end at once, the growing read time-out, the retry count and Cancel
// during the wait, credentials sent at once only over https and never
// logged; the newest file of an SFTP and an FTPES folder mask, four FTP
// attempts in a row; zip entries that are too large or named with folders.

#include "SharedImportTestSupport.h"

#include "support/QStringPrinter.h"

#include "platform/libzip/ZipArchive.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>

namespace tb::sharedimporttest {

namespace {

const QByteArray kOrdersCsv = "order_id;total\r\n1;10.00\r\n2;20.00\r\n";

QString HttpsUrl(const QString& APathAndQuery)
{
    return Env("TB_TEST_SOURCES_HTTPS_URL") + APathAndQuery;
}

TEST(ImportSourceDownload, WebSourcesByCase)
{
    struct Case {
        const char* name;
        QString path;  // below the HTTPS peer, a query of its own added
        bool ok;
        QString localPattern;  // the local file's name in the temporary folder
        QByteArray content;  // of the local file; empty: not compared
        int requests;
        QString messagePart;
    };
    const Case cases[] = {
        {"zip without extension", QStringLiteral("orderszip"), true,
            QStringLiteral("^orders_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\d\\.csv$"),
            kOrdersCsv, 1, {}},
        {"csv body without extension", QStringLiteral("price.php"), true,
            QStringLiteral("^downloaded_import_file\\.csv$"), {}, 1, {}},
        {"xml body", QStringLiteral("xmlbody"), true,
            QStringLiteral("^downloaded_import_file\\.xml$"), {}, 1, {}},
        {"zip of folders only", QStringLiteral("folderszip"), false, {}, {}, 1,
            QStringLiteral("Cannot find file in archive")},
        {"a reset ends at once", QStringLiteral("reset"), false, {}, {}, 1,
            QStringLiteral("Socket Error # 10054")},
        {"503 four times", QStringLiteral("unavailable"), false, {}, {}, 4, QStringLiteral("503")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportFixture f;
        TImportSourceDownload download(f.DataDir());
        const QString target = QLatin1Char('/') + c.path + QStringLiteral("?t=") + UniqueTag();
        download.SourceFileName = HttpsUrl(target.mid(1));
        EXPECT_EQ(download.DownloadFromHttp(), c.ok) << (download.LastMessage()).toStdString();
        EXPECT_EQ(PeerCount(target), c.requests);
        if (c.ok) {
            const QFileInfo local(download.SourceLocalFileName());
            EXPECT_EQ(local.absolutePath() + u'/', f.DataDir());
            EXPECT_TRUE(QRegularExpression(c.localPattern).match(local.fileName()).hasMatch())
                << (local.fileName()).toStdString();
            if (!c.content.isEmpty())
                EXPECT_EQ(ReadAll(local.filePath()), c.content);
            EXPECT_TRUE(download.LastMessage().isEmpty()) << (download.LastMessage()).toStdString();
        } else {
            EXPECT_TRUE(download.SourceLocalFileName().isEmpty());
            EXPECT_TRUE(download.LastMessage().contains(c.messagePart))
                << (download.LastMessage()).toStdString();
        }
        if (c.requests == 4) {
            EXPECT_TRUE(f.progress->Texts().contains(QStringLiteral("Attempt 3 of 4")))
                << (f.progress->Texts().join(u'|')).toStdString();
            EXPECT_FALSE(f.progress->Texts().contains(QStringLiteral("Attempt 4 of 4")));
            EXPECT_TRUE(download.LastMessage().startsWith(
                QStringLiteral("Cannot download file \"%1\"").arg(HttpsUrl(target.mid(1)))));
        }
        EXPECT_EQ(f.progress->closed, 1);
    }
    // The zip itself stays as it was saved, with its detected extension.
    TImportFixture f;
    TImportSourceDownload download(f.DataDir());
    download.SourceFileName = HttpsUrl(QStringLiteral("orderszip?t=") + UniqueTag());
    ASSERT_TRUE(download.DownloadFromHttp()) << (download.LastMessage()).toStdString();
    EXPECT_TRUE(
        ReadAll(f.DataDir() + QStringLiteral("downloaded_import_file.zip")).startsWith("PK"));
}

TEST(ImportSourceDownload, HostNotFoundEndsAtOnceAndTheReadTimeOutDoublesPastItsLimit)
{
    {
        TImportFixture f;
        TImportSourceDownload download(f.DataDir());
        download.SourceFileName = QStringLiteral("https://no-such-host.invalid/prices.csv");
        EXPECT_FALSE(download.DownloadFromHttp());
        EXPECT_EQ(download.AttemptCount(), 0);
        EXPECT_TRUE(download.LastMessage().contains(QStringLiteral("11004")))
            << (download.LastMessage()).toStdString();
    }
    TImportFixture f;
    // The read time-out is the connect time-out too: it leaves room for a
    // handshake on a busy machine.
    TImportDownloadTimings::Defaults().ReadTimeoutMs = 1500;
    TImportDownloadTimings::Defaults().ReadTimeoutLimitMs = 6000;
    TImportSourceDownload download(f.DataDir());
    const QString target = QStringLiteral("/stall?t=") + UniqueTag();
    download.SourceFileName = HttpsUrl(target.mid(1));
    EXPECT_FALSE(download.DownloadFromHttp());
    // 1500, 3000 and 6000 ms are tried; 12000 would pass the limit.
    EXPECT_EQ(PeerCount(target), 3);
    EXPECT_EQ(download.AttemptCount(), 2);
    EXPECT_EQ(f.log->Lines.filter(QStringLiteral("DownloadFromHttp_EIdReadTimeout")).size(), 3);
}

TEST(ImportSourceDownload, CancelDuringTheWaitEndsAsFailure)
{
    TImportFixture f;
    TImportDownloadTimings::Defaults().RetryWaitSec = 30;
    f.progress->cancelWhen = [](const TImportDownloadProgressState& AState) {
        return !AState.Countdown.isEmpty();
    };
    TImportSourceDownload download(f.DataDir());
    const QString target = QStringLiteral("/unavailable?t=") + UniqueTag();
    download.SourceFileName = HttpsUrl(target.mid(1));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(download.DownloadFromHttp());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(PeerCount(target), 1);
    EXPECT_TRUE(f.progress->Texts().contains(QStringLiteral("Restart after 30 sec")))
        << (f.progress->Texts().join(u'|')).toStdString();
    EXPECT_TRUE(download.LastMessage().startsWith(QStringLiteral("Cannot download file")));
    EXPECT_EQ(f.progress->closed, 1);
}

TEST(ImportSourceDownload, CancelWhileTheServerSendsNothingEndsTheWait)
{
    TImportFixture f;
    // Left alone, the silent server would be waited for a minute and more.
    TImportDownloadTimings::Defaults().ReadTimeoutMs = 600000;
    TImportDownloadTimings::Defaults().ReadTimeoutLimitMs = 1800000;
    // Cancel is pressed once the headers have come, a few idle ticks on.
    int asked = 0;
    f.progress->cancelWhen = [&asked](const TImportDownloadProgressState& AState) {
        return AState.Text.contains(QStringLiteral(" out of ")) && ++asked > 3;
    };
    TImportSourceDownload download(f.DataDir());
    const QString target = QStringLiteral("/stall?t=") + UniqueTag();
    download.SourceFileName = HttpsUrl(target.mid(1));
    EXPECT_FALSE(download.DownloadFromHttp());
    EXPECT_EQ(PeerCount(target), 1);
    EXPECT_EQ(download.AttemptCount(), 0);
    EXPECT_TRUE(download.LastMessage().startsWith(QStringLiteral("Cannot download file")))
        << (download.LastMessage()).toStdString();
    EXPECT_TRUE(download.SourceLocalFileName().isEmpty());
    EXPECT_EQ(f.progress->closed, 1);
}

TEST(ImportSourceDownload, TheFourthAttemptIsTheServerNameTrialAndItsSuccessIsKept)
{
    TImportFixture f;
    TImportSourceDownload download(f.DataDir());
    const QString target = QStringLiteral("/fail-thrice?t=") + UniqueTag();
    download.SourceFileName = HttpsUrl(target.mid(1));
    ASSERT_FALSE(download.HttpsUseSni);
    ASSERT_TRUE(download.DownloadFromHttp()) << download.LastMessage().toStdString();
    EXPECT_EQ(PeerCount(target), 4);
    EXPECT_EQ(download.AttemptCount(), 3);
    EXPECT_TRUE(download.HttpsUseSni);
    EXPECT_TRUE(f.progress->Texts().contains(QStringLiteral("Attempt 3 of 4")));

    // Already on: the trial changes nothing.
    TImportSourceDownload again(f.DataDir());
    again.SourceFileName = HttpsUrl(QStringLiteral("price.php?t=") + UniqueTag());
    again.HttpsUseSni = true;
    ASSERT_TRUE(again.DownloadFromHttp()) << again.LastMessage().toStdString();
    EXPECT_TRUE(again.HttpsUseSni);
}

TEST(ImportSourceDownload, CredentialsGoAtOnceOnlyOverHttpsAndNeverIntoTheLog)
{
    struct Case {
        const char* name;
        QString base;
        int requests;  // over plain http the server asks first
    };
    const Case cases[] = {
        {"https", Env("TB_TEST_SOURCES_HTTPS_URL"), 1},
        {"http", Env("TB_TEST_SOURCES_HTTP_URL"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportFixture f;
        TImportSourceDownload download(f.DataDir());
        const QString target = QStringLiteral("/auth?t=") + UniqueTag();
        QUrl url(c.base + target.mid(1));
        url.setUserName(QStringLiteral("user"));
        url.setPassword(QStringLiteral("secret"));
        download.SourceFileName = url.toString();
        EXPECT_TRUE(download.DownloadFromHttp()) << (download.LastMessage()).toStdString();
        EXPECT_EQ(PeerCount(target), c.requests);
        EXPECT_FALSE(f.log->Text().contains(QStringLiteral("secret")));
        EXPECT_FALSE(f.log->Text().contains(QStringLiteral("user@")));
        EXPECT_EQ(
            TImportSourceDownload::UrlForLog(download.SourceFileName), c.base + target.mid(1));
    }
    // A failure names the address without its user part either.
    TImportFixture f;
    TImportSourceDownload download(f.DataDir());
    download.SourceFileName = QStringLiteral("https://user:secret@no-such-host.invalid/x.csv");
    EXPECT_FALSE(download.DownloadFromHttp());
    EXPECT_FALSE(download.LastMessage().contains(QStringLiteral("secret")))
        << (download.LastMessage()).toStdString();
    EXPECT_FALSE(download.LastMessage().contains(QStringLiteral("user")))
        << (download.LastMessage()).toStdString();
    EXPECT_FALSE(f.log->Text().contains(QStringLiteral("secret")));
}

// The FTP settings of a server of the run.
TFTPClientSettings FtpSettingsOf(TFileProtocol AProtocol)
{
    RegisterFileTransferService();
    RegisterSftpSessionFactory();
    TFTPClientSettings s;
    s.FileProtocol = AProtocol;
    s.ConnectTimeout = 10;
    if (AProtocol == TFileProtocol::fpSFTP) {
        s.Server = Env("TB_TEST_SSH_HOST");
        s.Port = Env("TB_TEST_SSH_PORT").toInt();
        s.Username = Env("TB_TEST_SFTP_CHROOT_USER");
        s.Password = Env("TB_TEST_SSH_PASSWORD");
    } else {
        // The certificate names localhost.
        s.Server = QStringLiteral("localhost");
        s.Port = Env("TB_TEST_FTP_PORT").toInt();
        s.Username = Env("TB_TEST_FTP_CHROOT_USER");
        s.Password = Env("TB_TEST_FTP_PASSWORD");
    }
    return s;
}

TEST(ImportSourceDownload, NewestFileOfAMaskOverSftpAndFtpes)
{
    struct Case {
        const char* name;
        TFileProtocol protocol;
        const char* rootVariable;
    };
    const Case cases[] = {
        {"SFTP", TFileProtocol::fpSFTP, "TB_TEST_SFTP_CHROOT_DIR"},
        {"FTPES", TFileProtocol::fpFTPES, "TB_TEST_FTP_CHROOT_DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportFixture f;
        const QString tag = UniqueTag();
        const QString folder = Env(c.rootVariable) + QStringLiteral("/imp-") + tag;
        const QDateTime base = QDateTime::currentDateTime().addDays(-10);
        WriteAll(folder + QStringLiteral("/prices_1.csv"), "old");
        WriteAll(folder + QStringLiteral("/prices_3.csv"), "newest");
        WriteAll(folder + QStringLiteral("/prices_2.csv"), "middle");
        WriteAll(folder + QStringLiteral("/other.csv"), "not a match");
        SetModifiedTime(folder + QStringLiteral("/prices_1.csv"), base);
        SetModifiedTime(folder + QStringLiteral("/prices_3.csv"), base.addDays(3));
        SetModifiedTime(folder + QStringLiteral("/prices_2.csv"), base.addDays(1));
        SetModifiedTime(folder + QStringLiteral("/other.csv"), base.addDays(5));
        TImportSourceDownload download(f.DataDir());
        download.FtpSettings = FtpSettingsOf(c.protocol);
        download.SourceFileName = QStringLiteral("/imp-") + tag + QStringLiteral("/prices_*.csv");
        ASSERT_TRUE(download.DownloadFromFTP()) << (download.LastMessage()).toStdString();
        EXPECT_EQ(download.SourceLocalFileName(),
            f.DataDir() + QStringLiteral("downloaded_import_file.csv"));
        EXPECT_EQ(ReadAll(download.SourceLocalFileName()), "newest");
        EXPECT_EQ(download.FtpAttempts(), 1);
        QDir(folder).removeRecursively();
    }
}

TEST(ImportSourceDownload, FourFtpAttemptsInARowThenCannotDownload)
{
    TImportFixture f;
    TImportDownloadTimings::Defaults().RetryWaitSec = 60;  // FTP attempts never wait
    TImportSourceDownload download(f.DataDir());
    download.FtpSettings = FtpSettingsOf(TFileProtocol::fpFTP);
    download.FtpSettings.Server = Env("TB_TEST_FTP_HOST");
    download.SourceFileName = QStringLiteral("/no-such-") + UniqueTag() + QStringLiteral(".csv");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(download.DownloadFromFTP());
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(download.FtpAttempts(), 4);
    EXPECT_EQ(download.LastMessage(),
        QStringLiteral("Cannot download file \"%1\"").arg(download.SourceFileName));
    const QStringList attempts =
        f.log->Lines.filter(QStringLiteral("Could not download file. Attempt: "));
    ASSERT_EQ(attempts.size(), 4);
    EXPECT_TRUE(attempts.at(3).contains(QStringLiteral("Attempt: 3")));
    EXPECT_FALSE(f.log->Text().contains(Env("TB_TEST_FTP_PASSWORD")));
}

TEST(ImportSourceDownload, ZipEntriesOverTheLimitOrNamedWithFoldersStayInTheTemporaryFolder)
{
    TImportFixture f;
    const QString zipFile = f.dir.path() + QStringLiteral("/in.zip");
    {
        TZipWriter zip(zipFile);
        zip.AddData(QStringLiteral("..\\..\\evil.csv"), QByteArray(3000, 'x'));
        zip.Close();
    }
    TImportSourceDownload download(f.DataDir());
    download.Timings().MaxZipEntryBytes = 2000;
    EXPECT_TRUE(download.ExtractZipFile(zipFile).isEmpty());
    EXPECT_TRUE(download.LastMessage().contains(QStringLiteral("larger")))
        << (download.LastMessage()).toStdString();
    EXPECT_TRUE(QDir(f.DataDir()).entryList(QDir::Files).isEmpty());

    download.Timings().MaxZipEntryBytes = 4000;
    const QString extracted = download.ExtractZipFile(zipFile);
    ASSERT_FALSE(extracted.isEmpty()) << (download.LastMessage()).toStdString();
    EXPECT_EQ(QFileInfo(extracted).absolutePath() + u'/', f.DataDir());
    EXPECT_TRUE(QFileInfo(extracted).fileName().startsWith(QStringLiteral("evil_")));
    EXPECT_EQ(ReadAll(extracted), QByteArray(3000, 'x'));
    EXPECT_FALSE(QFile::exists(f.dir.path() + QStringLiteral("/evil.csv")));
}

TEST(ImportSourceDownload, AZipEntryThatUnderstatesItsSizeStopsAtTheLimit)
{
    TImportFixture f;
    const QString zipFile = f.dir.path() + QStringLiteral("/liar.zip");
    {
        TZipWriter zip(zipFile);
        zip.AddData(QStringLiteral("liar.csv"), QByteArray(300000, 'x'));
        zip.Close();
    }
    // Both headers state 100 bytes.
    QByteArray bytes = ReadAll(zipFile);
    const auto understate = [&bytes](const QByteArray& ASignature, int ASizeOffset) {
        const qsizetype at = bytes.indexOf(ASignature);
        ASSERT_GE(at, 0);
        const char stated[4] = {100, 0, 0, 0};
        bytes.replace(at + ASizeOffset, 4, stated, 4);
    };
    understate(QByteArray("PK\x03\x04", 4), 22);
    understate(QByteArray("PK\x01\x02", 4), 24);
    WriteAll(zipFile, bytes);

    TImportSourceDownload download(f.DataDir());
    download.Timings().MaxZipEntryBytes = 100000;
    {
        const TZipReader zip(zipFile);
        ASSERT_EQ(zip.Entries().size(), 1);
        ASSERT_EQ(zip.Entries().first().size, 100);
    }
    EXPECT_TRUE(download.ExtractZipFile(zipFile).isEmpty());
    EXPECT_TRUE(download.LastMessage().contains(QStringLiteral("larger")))
        << (download.LastMessage()).toStdString();
    EXPECT_TRUE(QDir(f.DataDir()).entryList(QDir::Files).isEmpty())
        << QDir(f.DataDir()).entryList(QDir::Files).join(u',').toStdString();
}

}  // namespace

}  // namespace tb::sharedimporttest
