// Downloads of an import source from the scripted HTTPS and HTTP peer:
// working copies and their extensions, retries and how each failure ends,
// the progress texts, and credentials kept out of every text.

#include "SourcesTestSupport.h"

#include "support/QStringPrinter.h"
#include "support/SecretScan.h"

#include "sources/FileSourceTexts.h"

#include <QtCore/QSettings>

namespace tb::sourcestest {

namespace {

// The peer's address ends in a slash, so path must not begin with one; callers holding a target
// with a leading slash pass target.mid(1).
QString HttpsUrl(const QString& path)
{
    return Env("TB_TEST_SOURCES_HTTPS_URL") + path;
}

// Each case downloads one path with a fresh fixture, then compares the result, the number of
// requests the peer saw and the failure kind. Successes are checked by their working copy,
// failures by their message and hint.
TEST(FileSourceHttp, WorkingCopiesRetriesAndFailuresByCase)
{
    struct Case {
        const char* name;
        QString path;  // below the HTTPS peer, or a whole address
        bool ok;
        QString workingCopy;  // file name in the data folder
        int requests;  // at the peer
        QString messagePart;  // in LastMessage
        THttpFailureKind failure;
    };
    // The address does not settle the extension: price.php becomes a .csv and sheet.php an .xlsx.
    // The last three cases differ in their retries: a cut body is asked for again and takes 2
    // requests, a reset connection ends after 1, and a 503 is repeated until 20 requests are used
    // up. 10054 is the Winsock number for a connection reset by the peer.
    const Case cases[] = {
        {"php page", QStringLiteral("price.php"), true, QStringLiteral("last_downloaded_file.csv"),
            1, {}, THttpFailureKind::None},
        {"content disposition", QStringLiteral("sheet.php"), true,
            QStringLiteral("last_downloaded_file.xlsx"), 1, {}, THttpFailureKind::None},
        {"zip signature", QStringLiteral("zipbody"), true,
            QStringLiteral("last_downloaded_file.xlsx"), 1, {}, THttpFailureKind::None},
        {"mark and <", QStringLiteral("xmlbody"), true, QStringLiteral("last_downloaded_file.xml"),
            1, {}, THttpFailureKind::None},
        {"redirect", QStringLiteral("redirect"), true, QStringLiteral("last_downloaded_file.csv"),
            1, {}, THttpFailureKind::None},
        {"chunked", QStringLiteral("chunked"), true, QStringLiteral("last_downloaded_file.csv"), 1,
            {}, THttpFailureKind::None},
        {"cut once", QStringLiteral("cut-once"), true, QStringLiteral("last_downloaded_file.csv"),
            2, {}, THttpFailureKind::None},
        {"reset", QStringLiteral("reset"), false, {}, 1, QStringLiteral("Socket Error # 10054"),
            THttpFailureKind::Socket},
        {"503", QStringLiteral("unavailable"), false, {}, 20, QStringLiteral("503"),
            THttpFailureKind::Protocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSourceFixture f;
        // The unique query keeps the peer's count for this target apart from other cases and runs.
        // PeerCount takes the target with its leading slash, the address is built without it.
        const QString target = QLatin1Char('/') + c.path + QStringLiteral("?t=") + UniqueTag();
        f.settings.Source = fsHttp;
        f.settings.HttpUrl = HttpsUrl(target.mid(1));
        const bool ok = f.logic.DownloadFileIfNeed();
        EXPECT_EQ(ok, c.ok) << f.logic.LastMessage().toStdString();
        EXPECT_EQ(PeerCount(target), c.requests);
        EXPECT_EQ(f.logic.LastHttpFailure(), c.failure);
        if (c.ok) {
            EXPECT_EQ(f.logic.CachedFilePath(), f.DataDir() + c.workingCopy);
            EXPECT_TRUE(QFileInfo(f.logic.CachedFilePath()).isFile());
            // This holds for the cut body too: a failure that a retry makes good gives no hint.
            EXPECT_TRUE(f.hints.isEmpty()) << f.hints.join(u'|').toStdString();
        } else {
            const QString shown = HttpsUrl(target.mid(1));
            EXPECT_TRUE(f.logic.LastMessage().startsWith(
                QStringLiteral("Cannot retrieve file \"%1\"\n").arg(shown)))
                << f.logic.LastMessage().toStdString();
            EXPECT_TRUE(f.logic.LastMessage().contains(c.messagePart))
                << f.logic.LastMessage().toStdString();
            // Even after 20 failed requests the user gets one hint, not one per attempt.
            EXPECT_EQ(f.hints, QStringList{f.logic.LastMessage()});
        }
    }
    // The working copy of the cut body is the whole body of the second request.
    TSourceFixture f;
    f.settings.Source = fsHttp;
    f.settings.HttpUrl = HttpsUrl(QStringLiteral("cut-once?t=") + UniqueTag());
    ASSERT_TRUE(f.logic.DownloadFileIfNeed());
    EXPECT_TRUE(ReadAll(f.logic.CachedFilePath()).startsWith("sku;name;price\r\n"));
    // The header line and 40 more line ends make 41. A remainder of the first, cut body kept in
    // front of the second would raise the count, and a body still cut would lower it.
    EXPECT_EQ(ReadAll(f.logic.CachedFilePath()).count('\n'), 41);
    EXPECT_TRUE(f.ShownTexts().contains(QStringLiteral("Attempt 1 of 20")));
    EXPECT_EQ(f.logic.AttemptCount(), 1);
}

// None of these addresses can succeed later, so each has to end with no attempt counted.
TEST(FileSourceHttp, AddressesThatEndAtOnce)
{
    struct Case {
        const char* name;
        QString url;
        QString messagePart;
    };
    // The .invalid domain is reserved and never resolves, so the first case needs no particular
    // network. The last address is two spaces rather than empty, which shows that blanks alone
    // count as no name.
    const Case cases[] = {
        {"unresolvable host", QStringLiteral("https://no-such-host.invalid/price.php"),
            QStringLiteral("11004")},
        {"file scheme", QStringLiteral("file:///etc/passwd"),
            QStringLiteral("Only http:// and https:// addresses can be downloaded")},
        {"ftp scheme", QStringLiteral("ftp://127.0.0.1/price.csv"),
            QStringLiteral("Only http:// and https:// addresses can be downloaded")},
        {"blank", QStringLiteral("  "), QStringLiteral("File name is not specified")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSourceFixture f;
        f.settings.Source = fsHttp;
        f.settings.HttpUrl = c.url;
        EXPECT_FALSE(f.logic.DownloadFileIfNeed());
        EXPECT_TRUE(f.logic.LastMessage().contains(c.messagePart))
            << f.logic.LastMessage().toStdString();
        EXPECT_EQ(f.logic.AttemptCount(), 0);
        // A file address must not be copied from the local disk under its own name either.
        EXPECT_FALSE(QFile::exists(f.DataDir() + QStringLiteral("passwd")));
    }
}

TEST(FileSourceHttp, AWorkingCopyThatCannotBeWrittenEndsWithoutARequest)
{
    TSourceFixture f;
    // A second logic shares the fixture's settings but has its own data folder. Nothing can be
    // created below /proc, not even by root, so the working copy cannot be opened whatever rights
    // the run has.
    TFileSourceLogic logic(&f.settings, QStringLiteral("/proc/tillbay-no-folder/"));
    logic.Timings().RetryWaitSec = 60;  // a retry would wait: it must not come to that
    logic.SetHttpSettings({});
    const QString target = QStringLiteral("/price.php?t=") + UniqueTag();
    f.settings.Source = fsHttp;
    f.settings.HttpUrl = Env("TB_TEST_SOURCES_HTTP_URL") + target.mid(1);
    EXPECT_FALSE(logic.DownloadFileIfNeed());
    // The failure comes before the peer is contacted: no request arrives, and no attempt is
    // counted that could lead to a retry.
    EXPECT_EQ(PeerCount(target), 0);
    EXPECT_EQ(logic.AttemptCount(), 0);
    EXPECT_TRUE(logic.LastMessage().contains(QLatin1String("Cannot write")))
        << logic.LastMessage().toStdString();
}

TEST(FileSourceHttp, StallEndsAfterFiveTimeOutsAndCancelInTheCountdownEndsAtOnce)
{
    {
        TSourceFixture f;
        // 100 ms doubling to 3,200: the fifth time-out makes it 6,400, above
        // the limit of 30 times the base, as 1,920,000 is to 60,000.
        f.logic.Timings().ReadTimeoutMs = 100;
        // It is this limit that ends the retries: the peer sees 5 requests, far fewer than the 20
        // that the 503 case uses up.
        f.logic.Timings().ReadTimeoutLimitMs = 3000;
        const QString target = QStringLiteral("/stall?t=") + UniqueTag();
        f.settings.Source = fsHttp;
        f.settings.HttpUrl = HttpsUrl(target.mid(1));
        EXPECT_FALSE(f.logic.DownloadFileIfNeed());
        EXPECT_EQ(PeerCount(target), 5);
        EXPECT_EQ(f.logic.LastHttpFailure(), THttpFailureKind::ReadTimeout);
        EXPECT_TRUE(f.logic.LastMessage().contains(QLatin1String("Read timed out.")))
            << f.logic.LastMessage().toStdString();
    }
    {
        TSourceFixture f;
        // With a wait of a whole minute, a cancel that was only noticed after the countdown would
        // hold the test up for that long.
        f.logic.Timings().RetryWaitSec = 60;
        // The cancel comes with the first state that has a countdown text, so after the first
        // request has failed and before a second is sent.
        f.progress->cancelWhen = [](const TFileSourceProgressState& s) {
            return !s.Countdown.isEmpty();
        };
        const QString target = QStringLiteral("/unavailable?t=") + UniqueTag();
        f.settings.Source = fsHttp;
        f.settings.HttpUrl = HttpsUrl(target.mid(1));
        EXPECT_FALSE(f.logic.DownloadFileIfNeed());
        EXPECT_EQ(PeerCount(target), 1);
        // The two results tell different things: the failure kind says how the download ended, by
        // cancelling, while LastMessage keeps the 503 of the attempt before it.
        EXPECT_EQ(f.logic.LastHttpFailure(), THttpFailureKind::Cancelled);
        EXPECT_TRUE(f.logic.LastMessage().contains(QLatin1String("503")))
            << f.logic.LastMessage().toStdString();
        EXPECT_TRUE(f.ShownTexts().contains(QStringLiteral("Restart after 60 sec")));
        EXPECT_TRUE(f.ShownTexts().contains(QStringLiteral("Attempt 1 of 20")));
    }
}

// The same download runs with a known length and with a chunked body that announces none.
TEST(FileSourceHttp, ProgressTextsWithAndWithoutALength)
{
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength);
        TSourceFixture f;
        f.settings.Source = fsHttp;
        f.settings.HttpUrl = Env("TB_TEST_SOURCES_HTTP_URL")
            + (withLength ? QStringLiteral("big?bytes=300000") : QStringLiteral("chunked"));
        ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
        // This has to be an ASSERT, since first() and last() must not be called on an empty list.
        ASSERT_FALSE(f.progress->states.isEmpty());
        EXPECT_EQ(
            f.progress->states.first().Title, QStringLiteral("Downloading file. Please wait..."));
        const TFileSourceProgressState last = f.progress->states.last();
        if (withLength) {
            // 300,000 bytes are 292.97 KB; the text shows 292, so the size is cut down to whole KB
            // and not rounded.
            EXPECT_EQ(last.Text, QStringLiteral("Downloading file (292 out of 292 KB)"));
            EXPECT_EQ(last.MaxKB, 292);
        } else {
            EXPECT_EQ(last.Text, QStringLiteral("Downloading file (0 KB downloaded)"));
            // A maximum of 0 stands for an unknown length.
            EXPECT_EQ(last.MaxKB, 0);
        }
        // The progress display is closed exactly once, whether or not the length was known.
        EXPECT_EQ(f.progress->closed, 1);
    }
}

// Two fixtures are used: f downloads with valid credentials and is then stored and restored, g
// fails with a wrong password. After that the files, messages, hints and progress texts of both
// are searched for the passwords.
TEST(FileSourceHttp, CredentialsGoAsBasicAuthenticationAndStayOutOfEveryText)
{
    TSourceFixture f;
    const QString target = QStringLiteral("/auth?t=") + UniqueTag();
    const QString base = Env("TB_TEST_SOURCES_HTTPS_URL");
    const QString withCredentials =
        base.left(8) + QStringLiteral("user:secret@") + base.mid(8) + target.mid(1);
    f.settings.Source = fsHttp;
    f.settings.HttpUrl = withCredentials;
    ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
    // One request is enough, so the credentials go along with the first and do not wait for a
    // refusal.
    EXPECT_EQ(PeerCount(target), 1);

    // A refused one: its failure texts show the address without them.
    TSourceFixture g;
    g.settings.Source = fsHttp;
    g.settings.HttpUrl = base.left(8) + QStringLiteral("user:wrongsecret@") + base.mid(8)
        + QStringLiteral("unavailable?t=") + UniqueTag();
    // Two attempts also bring up the texts shown between attempts, which are searched further
    // down.
    g.logic.Timings().MaxAttempts = 2;
    EXPECT_FALSE(g.logic.DownloadFileIfNeed());
    // This proves the credentials are gone: with them left in, "user:" would stand between the
    // scheme and the host, and base would not be found as one piece.
    EXPECT_TRUE(g.logic.LastMessage().contains(base)) << g.logic.LastMessage().toStdString();

    // Stored: the address keeps the user, the password goes to the store.
    f.settings.AddCurrentTextsToHistories();
    // The address was put into the histories first, so the three forms of storing that follow have
    // to keep the password out of the history as well.
    QStringList lines;
    f.settings.SaveToStrings(lines);
    QSettings ini(f.dir.path() + QStringLiteral("/data/source.ini"), QSettings::IniFormat);
    f.settings.SaveToIni(ini);
    // QSettings may hold its writes back, and the scan below reads the file while ini still
    // exists.
    ini.sync();
    // A plain hash stands in for the form storage; the two callbacks read from it, with the given
    // default for a missing name, and write to it.
    QHash<QString, QVariant> storage;
    f.settings.SaveToFormStorage(
        {[&](const QString& n, const QVariant& d) { return storage.value(n, d); },
            [&](const QString& n, const QVariant& v) { storage.insert(n, v); }});
    // The lines and the hash exist only in memory, so they are written out for the scan to find
    // them beside the logs.
    WriteAll(f.dir.path() + QStringLiteral("/data/lines.txt"), lines.join(u'\n').toUtf8());
    QStringList stored;
    for (auto it = storage.cbegin(); it != storage.cend(); ++it)
        stored << it.key() + QLatin1Char('=') + it.value().toString();
    WriteAll(f.dir.path() + QStringLiteral("/data/storage.txt"), stored.join(u'\n').toUtf8());
    // The logs are ended before the scan, which reads them from disk.
    f.services.EndLogs();
    g.services.EndLogs();

    for (TSourceFixture* each : {&f, &g}) {
        // The password's own forms: the logs also hold the secret store's
        // notice that it keeps a "secret file".
        EXPECT_EQ(test::FilesHoldingSecrets(each->DataDir(),
                      {QStringLiteral(":secret@"), QStringLiteral(":wrongsecret@"),
                          QStringLiteral("=secret"), QStringLiteral("wrongsecret")}),
            QStringList{});
        // The one word covers both fixtures, since "wrongsecret" contains "secret".
        EXPECT_FALSE(each->logic.LastMessage().contains(QLatin1String("secret")));
        for (const QString& text : each->hints + each->ShownTexts())
            EXPECT_FALSE(text.contains(QLatin1String("secret"))) << text.toStdString();
    }

    // Restored, the address has its password back.
    TFileSourceSettings restored(QStringLiteral("FrameSelectFileSource"), &f.secrets);
    // The lines hold no password, as the scan has shown; it comes back from f.secrets, the store
    // shared by both objects.
    restored.LoadFromStrings(lines);
    EXPECT_EQ(restored.HttpUrl, f.settings.HttpUrl);
    // Without this check the comparison above would also pass if both addresses had lost the
    // password. It shows too that saving leaves the address in use unchanged.
    EXPECT_TRUE(f.settings.HttpUrl.contains(QLatin1String("user:secret@")));
    TFileSourceSettings fromStorage(QStringLiteral("FrameSelectFileSource"), &f.secrets);
    // Restoring only needs to read, so the write callback does nothing and the hash stays as it
    // was saved.
    fromStorage.RestoreFromFormStorage(
        {[&](const QString& n, const QVariant& d) { return storage.value(n, d); },
            [&](const QString&, const QVariant&) {}});
    EXPECT_EQ(fromStorage.HttpUrl, f.settings.HttpUrl);
    // The history entry gets its password back in the same way as the current address.
    EXPECT_EQ(fromStorage.HttpHistory, QStringList{f.settings.HttpUrl});
}

TEST(FileSourceHttp, DownloadsThroughTheProfilesProxy)
{
    TSourceFixture f;
    THTTPClientSettings http;
    http.Proxy.Using = true;
    http.Proxy.Server = Env("TB_TEST_PROXY_HOST");
    http.Proxy.Port = Env("TB_TEST_PROXY_PORT").toInt();
    http.Proxy.Username = Env("TB_TEST_PROXY_USER");
    http.Proxy.Password = Env("TB_TEST_PROXY_PASSWORD");
    // The proxy settings have to be handed over before the download starts.
    f.logic.SetHttpSettings(http);
    const QString target = QStringLiteral("/price.php?t=") + UniqueTag();
    f.settings.Source = fsHttp;
    f.settings.HttpUrl = Env("TB_TEST_SOURCES_HTTP_URL") + target.mid(1);
    ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
    // The peer is reached once, so going through a proxy that asks for a login costs it no
    // repeated request.
    EXPECT_EQ(PeerCount(target), 1);
    EXPECT_TRUE(ReadAll(f.logic.CachedFilePath()).startsWith("sku;name;price"));
}

}  // namespace

}  // namespace tb::sourcestest
