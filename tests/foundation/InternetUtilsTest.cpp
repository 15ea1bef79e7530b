#include "platform/curl/InternetUtils.h"

#include "support/BridgeTestEnv.h"

#include <QtCore/QBuffer>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace tb {

TEST(UrlHelpers, NormalizeUrl)
{
    struct Case {
        const char* in;
        TUrlScheme scheme;
        const char* out;
    } cases[] = {
        {"a\\b//c", TUrlScheme::usHttp, "http://a/b/c"},
        {"https://shop.example//admin//x.php", TUrlScheme::usHttp,
            "https://shop.example/admin/x.php"},
        {"HTTPS://Shop.example/x", TUrlScheme::usHttp, "HTTPS://Shop.example/x"},
        {"  shop.example/x ", TUrlScheme::usHttps, "https://shop.example/x"},
        {"ftp://host//dir", TUrlScheme::usHttp, "http://ftp://host/dir"},
        {"http://h/a?x=1//2", TUrlScheme::usHttp, "http://h/a?x=1/2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeUrl(QString::fromUtf8(c.in), c.scheme), QString::fromUtf8(c.out))
            << c.in;
}

TEST(UrlHelpers, SchemesIgnoreCaseAndLeadingBlanks)
{
    EXPECT_TRUE(UrlHasScheme(QStringLiteral("   FTPES://host/dir"), {TUrlScheme::usFtpes}));
    EXPECT_FALSE(UrlHasScheme(QStringLiteral("ftps://host"), {TUrlScheme::usFtpes}));
    EXPECT_FALSE(IsFtpUrl(QStringLiteral("http://host/")));
    EXPECT_TRUE(IsFtpUrl(QStringLiteral("sftp://host/")));
}

TEST(UrlHelpers, EncodingKeepsDelimitersAndEscapesTheRest)
{
    EXPECT_EQ(UrlEncode(QStringLiteral("http://h.example/a b/ä.php?x=1&y=a b")),
        QStringLiteral("http://h.example/a%20b/%C3%A4.php?x=1&y=a%20b"));
    EXPECT_EQ(
        UrlEncodeValue(QStringLiteral("a&b=c/d e+%")), QStringLiteral("a%26b%3Dc%2Fd%20e%2B%25"));
}

TEST(UrlHelpers, SecretsAreMasked)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h/b.php?task=get_version&hash=0123abcd&random=9",
            "http://h/b.php?task=get_version&hash=***&random=9"},
        {"GET http://h/c.php?key=SESSION task failed", "GET http://h/c.php?key=*** task failed"},
        {"ftp://user:secret@host/dir", "ftp://user:***@host/dir"},
        {"HASH=abc; Password=x", "HASH=***; Password=***"},
        {"no secret here", "no secret here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskUrlSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Downloads, ErrorStatusLeavesStreamAndFileUntouched)
{
    const auto env = tb::test::bridgeEnv();
    const QString missing = env.serverRoot() + QStringLiteral("no-such-file.txt");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(DownloadFileToStream(missing, &buffer));
    EXPECT_TRUE(buffer.data().isEmpty());
    EXPECT_FALSE(DownloadFileToStream(env.url, nullptr));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("what was there before");
    }
    EXPECT_FALSE(DownloadUrlToFile(missing, target));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("what was there before"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    EXPECT_FALSE(DownloadUrlToFile(missing, fresh));
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(Downloads, SuccessfulDownloadWritesTheBody)
{
    const auto env = tb::test::bridgeEnv();
    const QString url = env.url + QStringLiteral("?task=self_test");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(DownloadFileToStream(url, &buffer));
    EXPECT_TRUE(buffer.data().startsWith("PHP version: "));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("self_test.txt"));
    ASSERT_TRUE(DownloadUrlToFile(url, target));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), buffer.data());
    // A folder that does not exist cannot take the file.
    EXPECT_THROW(
        DownloadUrlToFile(url, dir.filePath(QStringLiteral("missing/x.txt"))), EInOutError);
}

TEST(Processes, CaptureReturnsEveryLine)
{
    QStringList lines;
    // 10000 bytes: 1000 lines of nine digits and a line break, half on stderr.
    ExecuteAndCaptureOutput(QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("i=0; while [ $i -lt 1000 ]; do "
                           "if [ $((i % 2)) -eq 0 ]; then printf '%09d\\n' $i; "
                           "else printf '%09d\\n' $i >&2; fi; i=$((i+1)); done")},
        lines);
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), QStringLiteral("000000000"));
    EXPECT_EQ(lines.last(), QStringLiteral("000000999"));
    // Arguments reach the program as given, no shell in between.
    ExecuteAndCaptureOutput(
        QStringLiteral("printf"), {QStringLiteral("%s"), QStringLiteral("$(id); `x`")}, lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("$(id); `x`")});
}

TEST(Processes, RunAndWaitGivesTheExitCode)
{
    EXPECT_EQ(RunProcessAndWait(
                  QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}),
        7);
    EXPECT_EQ(RunProcessAndWait(QStringLiteral("/no/such/program"), {}), 0);
}

TEST(Processes, TerminateChildProcessesEndsTheWholeTree)
{
    QProcess parent;
    // A shell whose child shell runs a sleep: two levels below the parent.
    // Each shell says so once its child is forked.
    parent.start(QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("sh -c 'sleep 60 & echo inner; wait' & echo started; wait")});
    QByteArray said;
    QDeadlineTimer deadline(30000);
    while (!said.contains("inner") && !deadline.hasExpired() && parent.waitForReadyRead(1000))
        said += parent.readAllStandardOutput();
    ASSERT_TRUE(said.contains("inner")) << said.toStdString();
    TerminateChildProcesses(parent.processId());
    EXPECT_TRUE(parent.waitForFinished(5000)) << "the shell still waits for its children";
}

TEST(Folders, DeleteDirectoryTree)
{
    QTemporaryDir dir;
    EXPECT_TRUE(DeleteDirectoryTree(dir.filePath(QStringLiteral("does-not-exist"))));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/a/b")));
    QFile f(tree + QStringLiteral("/a/b/file.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(DeleteDirectoryTree(tree + QStringLiteral("/")));
    EXPECT_FALSE(QDir(tree).exists());
}

TEST(Shell, OpenUrlOfEmptyTextOpensNothing)
{
    EXPECT_FALSE(OpenURL(QStringLiteral("   ")));
    EXPECT_THROW(ShellOpen(QString()), EInvalidArgument);
}

}  // namespace tb
