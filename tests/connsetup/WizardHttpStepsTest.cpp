// The connection wizard's HTTP steps against the test web server: the store
// URL test (a missing page, a server that refuses HEAD, a shop that moved to
// https), the store configuration request and the bridge test through a
// bridge file of the test's own, and fixed replies for what a real bridge
// would not say.
#include "connsetup/WizardHttpSteps.h"

#include "db/BridgeUrlBase.h"
#include "support/BridgeTestEnv.h"
#include "support/PrivateBridge.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tb {

namespace {

// A folder of PHP pages of one test in the test web server's document root,
// removed with the object.
class WizardHttpStepsPages {
public:
    // The pages go into the "www" folder beside the bridge temp directory, which cdUp() and cd()
    // reach. Both return false when the folder is not there, so a test without the running
    // services stops here, before anything is created on disk.
    WizardHttpStepsPages()
    {
        QDir www(qEnvironmentVariable("TB_TEST_BRIDGE_TEMP_DIR"));
        if (!www.cdUp() || !www.cd(QStringLiteral("www")))
            throw std::runtime_error(
                "TB_TEST_BRIDGE_TEMP_DIR: the bridge services are not running");
        // The random number is padded to eight hex digits, so 0x1a2b gives "wizhttp00001a2b".
        // Tests that run at the same time thus get separate folders, and the name needs no
        // escaping in a URL or in PHP text.
        tag_ = QStringLiteral("wizhttp%1")
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        root_ = www.filePath(tag_);
        // The result is not looked at: if the folder cannot be made, the first add() fails to open
        // its file and throws.
        QDir().mkpath(root_);
    }
    ~WizardHttpStepsPages() { QDir(root_).removeRecursively(); }
    // A copy would name the same folder, and whichever object died first would delete the pages of
    // the other.
    WizardHttpStepsPages(const WizardHttpStepsPages&) = delete;
    WizardHttpStepsPages& operator=(const WizardHttpStepsPages&) = delete;

    // Writes <folder of the test>/APath with the PHP text.
    void add(const QString& APath, const QByteArray& APhp) const
    {
        // APath may hold subfolders, as "shop/index.php" does. QFile does not create them, so
        // mkpath() has to run before open().
        const QString file = root_ + u'/' + APath;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        // A short write counts as a failure too. On success the file is closed when f goes out of
        // scope, so the page is complete before a request can ask for it.
        if (!f.open(QIODevice::WriteOnly) || f.write(APhp) != APhp.size())
            throw std::runtime_error("cannot write " + file.toStdString());
    }
    // A page that answers AText alone, whatever it is asked.
    void addReply(const QString& APath, const QByteArray& AText) const
    {
        // PHP expands no variables in a single-quoted string, so a reply such as "$Revision: 7.59
        // $" goes out as written, and line breaks in AText stay line breaks.
        add(APath, "<?php echo " + PhpQuoted(AText) + ";");
    }
    // Relies on serverRoot() ending with a slash. With no argument the result is the test's own
    // folder, ending in a slash, which serves as a store URL.
    QString url(const QString& APath = {}) const
    {
        return tb::test::bridgeEnv().serverRoot() + tag_ + u'/' + APath;
    }
    // Takes just the host and port from the environment's https address and puts the test's folder
    // behind them. That address must name its port, since QUrl::port() returns -1 when there is
    // none.
    QString httpsUrl(const QString& APath = {}) const
    {
        const QUrl https(tb::test::bridgeEnv().httpsUrl);
        return QStringLiteral("https://%1:%2/").arg(https.host()).arg(https.port()) + tag_ + u'/'
            + APath;
    }

private:
    static QByteArray PhpQuoted(const QByteArray& AText)
    {
        // Backslashes are doubled before the quotes are escaped. The other way round, the
        // backslash added for a quote would be doubled as well: it's would become it\\'s, and the
        // quote would end the PHP string early.
        QByteArray text = AText;
        text.replace("\\", "\\\\").replace("'", "\\'");
        return '\'' + text + '\'';
    }
    // tag_ names the folder in URLs and root_ is the same folder on disk; both are set once in the
    // constructor.
    QString tag_;
    QString root_;
};

// Hands the steps the CA file of the test environment, which the moved shop needs because its
// redirect ends on the https server. The cases below take a new object each, so nothing carries
// over from one to the next.
TWizardHttpSteps WizardHttpStepsWithTestCa()
{
    TWizardHttpSteps steps;
    steps.CaFile = tb::test::bridgeEnv().caFile;
    return steps;
}

// Gives an empty string when the log cannot be opened. A caller that checks for the absence of a
// text must therefore first find something that has to be there.
QString WizardHttpStepsServerLog()
{
    QFile log(qEnvironmentVariable("TB_TEST_BRIDGE_TEMP_DIR") + QStringLiteral("/../php.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

}  // namespace

TEST(WizardHttpSteps, TheStoreUrlTestPassesAPageAndNamesWhyAnotherFails)
{
    const WizardHttpStepsPages pages;
    pages.add(QStringLiteral("shop/index.php"), "<?php echo 'shop';");
    pages.add(QStringLiteral("nohead/index.php"),
        "<?php if ($_SERVER['REQUEST_METHOD'] === 'HEAD') { http_response_code(405); exit; }\n"
        "echo 'shop';");
    pages.add(QStringLiteral("private/index.php"), "<?php http_response_code(403);");
    // The redirect leads to "shop/" on the https port, yet the field expected below is the typed
    // address with its scheme changed: host, port and the path "moved" stay as they were. The new
    // field is thus not the redirect's target.
    pages.add(QStringLiteral("moved/index.php"),
        "<?php header('Location: " + pages.httpsUrl(QStringLiteral("shop/")).toUtf8()
            + "', true, 302);");
    // The peer lives just as long as the lambda, so what remains is the number of a port that was
    // free a moment ago and that nobody answers on.
    const int closedPort = [] {
        tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reset);
        return peer.port();
    }();

    struct Case {
        QString field;
        bool ok;
        QString message;
        QString newField;
    };
    // Built once because the loop also compares against it to pick out the case whose message is
    // not matched word for word.
    const QString closed = QStringLiteral("127.0.0.1:%1/shop").arg(closedPort);
    // An empty message is compared exactly, with one exception: the closed port, where the loop
    // checks the parts of the text. The blank field therefore has to fail without a message.
    const QList<Case> cases = {
        {pages.url(QStringLiteral("shop")), true, {}, {}},
        // A server that refuses HEAD is asked with GET.
        {pages.url(QStringLiteral("nohead")), true, {}, {}},
        {pages.url(QStringLiteral("gone")), false,
            QStringLiteral("Store URL is not valid\nPlease, check store URL"), {}},
        {pages.url(QStringLiteral("private")), false,
            QStringLiteral("You don't have permission to access this server.\n"
                           "Please, check store URL"),
            {}},
        // No scheme: http is taken; nobody listens there.
        {closed, false, {}, {}},
        // The shop moved to https: the field follows.
        {pages.url(QStringLiteral("moved")), true, {},
            pages.url(QStringLiteral("moved"))
                .replace(QStringLiteral("http://"), QStringLiteral("https://"))},
        {QStringLiteral("   "), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        TWizardHttpSteps steps = WizardHttpStepsWithTestCa();
        // Both outputs start with the opposite of what is expected, so a step that leaves them
        // untouched fails the test.
        QString newField = QStringLiteral("stale");
        bool sni = true;
        const TWizardStepResult result = steps.TestStoreUrl(c.field, newField, sni);
        EXPECT_EQ(result.Ok, c.ok) << result.Message.toStdString();
        if (c.field == closed) {
            // The connection refused, in words, then what to do.
            EXPECT_TRUE(result.Message.endsWith(QStringLiteral("\nPlease, check store URL")))
                << result.Message.toStdString();
            // Longer than the closing line alone means that a reason stands in front of it.
            EXPECT_GT(result.Message.size(), QStringLiteral("\nPlease, check store URL").size());
            EXPECT_FALSE(result.Message.contains(QStringLiteral("Socket Error #")))
                << result.Message.toStdString();
        } else {
            EXPECT_EQ(result.Message, c.message);
        }
        // Empty means that the address typed by the user stays; the moved shop is the one case
        // with a replacement.
        EXPECT_EQ(newField, c.newField);
        EXPECT_FALSE(sni);
    }
}

TEST(WizardHttpSteps, TheConfigurationReplyIsReadByName)
{
    struct Case {
        QByteArray reply;
        bool ok;
        QString error;
    };
    // The first line decides: "0" is success, with or without a line end. After "1" the rest
    // becomes the error. An empty reply or a PHP error page fails with an empty error, leaving the
    // caller to find the words.
    const QList<Case> cases = {
        {"0", true, {}},
        {"0\r\n", true, {}},
        {"1\nThe shop configuration was not found", false,
            QStringLiteral("The shop configuration was not found")},
        {"", false, {}},
        {"Fatal error<br> in line 3", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        QString error = QStringLiteral("stale");
        const std::optional<TStoreConfig> config = TStoreConfig::FromReply(c.reply, error);
        EXPECT_EQ(config.has_value(), c.ok);
        EXPECT_EQ(error, c.error);
        if (config) {
            // A bare "0" is a valid configuration: a name missing from the reply leaves its field
            // empty and is no failure.
            for (const QString* field : {&config->database_host, &config->database_name,
                     &config->database_table_prefix, &config->database_username,
                     &config->database_password, &config->store_url, &config->php_version,
                     &config->mysql_server_version, &config->gzip, &config->temp_dir_writable})
                EXPECT_TRUE(field->isEmpty());
        }
    }
    QString error;
    // Covers the untidy replies: "<br>" at the end of a line is dropped, an unknown name is
    // skipped, the port stays part of database_host, and the last line needs no line end.
    const std::optional<TStoreConfig> config = TStoreConfig::FromReply(
        "0<br>\ndatabase_host=db.example:3307\ndatabase_password=a=b<br>\nunknown=1\n"
        "temp_dir_writable=0",
        error);
    // Fatal on purpose, because the lines below read through the optional.
    ASSERT_TRUE(config);
    EXPECT_EQ(config->database_host, QStringLiteral("db.example:3307"));
    EXPECT_EQ(config->database_password, QStringLiteral("a=b"));  // the first "=" splits
    EXPECT_EQ(config->temp_dir_writable, QStringLiteral("0"));
    EXPECT_TRUE(config->database_name.isEmpty());

    // Its reply carries the database password: the wizard asks first unless
    // it travels over https (an address without a scheme is http).
    EXPECT_TRUE(StoreConfigTravelsInClear(QStringLiteral("www.example.com/shop")));
    // The blank in front must not hide the scheme, and the next line shows that the case of its
    // letters does not matter.
    EXPECT_TRUE(StoreConfigTravelsInClear(QStringLiteral(" http://www.example.com/")));
    EXPECT_FALSE(StoreConfigTravelsInClear(QStringLiteral("HTTPS://www.example.com/")));
}

TEST(WizardHttpSteps, TheConfigurationRequestReadsTheShopsConfigThroughTheBridgeFile)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    const tb::test::PrivateBridge bridge(env.database);
    // RequestStoreConfig takes the store address and the file name apart and joins them itself, so
    // the folder part of the bridge's URL is dropped here.
    const QString fileName = QUrl(bridge.url()).fileName();
    TWizardHttpSteps steps = WizardHttpStepsWithTestCa();
    QString error = QStringLiteral("stale");
    const std::optional<TStoreConfig> config =
        steps.RequestStoreConfig(env.serverRoot(), fileName, env.login, env.password, error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(config->database_host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config->database_name, env.database);
    EXPECT_EQ(config->database_table_prefix, QStringLiteral("oc_"));
    EXPECT_EQ(config->database_username, QStringLiteral("tbbridge"));
    EXPECT_FALSE(config->database_password.isEmpty());
    EXPECT_EQ(config->temp_dir_writable, QStringLiteral("1"));
    // The front controller in the store URL is no part of the bridge's address.
    EXPECT_TRUE(steps.RequestStoreConfig(
        env.serverRoot() + QStringLiteral("index.php/"), fileName, env.login, env.password, error))
        << error.toStdString();

    // Wrong credentials: the bridge refuses, and the wizard says so.
    EXPECT_FALSE(steps.RequestStoreConfig(
        env.serverRoot(), fileName, env.login, env.password + u'x', error));
    // The bridge's own reason stands between the two fixed lines; its wording is not pinned here.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot retrieve config data.\n")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("\nPlease, check store URL"))) << error.toStdString();

    // The credentials and their hash never reach the web server's log.
    const QString hash =
        TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5);
    // Read after the requests above, so that their lines are in it. The file name is looked for
    // first: on an empty log the two checks for absence would pass without proving anything.
    const QString log = WizardHttpStepsServerLog();
    EXPECT_TRUE(log.contains(fileName)) << "the server's log is not where it was expected";
    EXPECT_FALSE(log.contains(hash));
    // The password is searched for in its percent-encoded form, the way it would look inside a
    // logged URL.
    EXPECT_FALSE(log.contains(QString::fromLatin1(QUrl::toPercentEncoding(env.password))));
}

TEST(WizardHttpSteps, AConfigurationRequestThatFailsSaysWhyBetweenTheTwoLines)
{
    const WizardHttpStepsPages pages;
    // These pages ignore what is sent to them, so any login and password will do in the loop
    // below.
    pages.addReply(QStringLiteral("closed.php"), "1\nThe shop is closed for maintenance");
    pages.addReply(QStringLiteral("empty.php"), "0");
    // A temp directory that cannot be written does not make the request fail; the caller has to
    // look at the field.
    pages.addReply(QStringLiteral("cannotwrite.php"), "0\ndatabase_name=shop\ntemp_dir_writable=0");
    const TWizardHttpSteps defaults = WizardHttpStepsWithTestCa();
    struct Case {
        QString file;
        bool ok;
        QString error;
    };
    // No page is written for bridge_missing.php. Its message closes with the advice to ask the
    // hosting provider, while a refusal in the reply closes with the advice to check the store
    // URL.
    const QList<Case> cases = {
        {QStringLiteral("closed.php"), false,
            QStringLiteral("Cannot retrieve config data.\nThe shop is closed for maintenance\n"
                           "Please, check store URL")},
        {QStringLiteral("empty.php"), true, {}},
        {QStringLiteral("cannotwrite.php"), true, {}},
        {QStringLiteral("bridge_missing.php"), false,
            QStringLiteral("Cannot retrieve config data.\nPlease check with your hosting provider "
                           "or contact our support to get assistance on it")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TWizardHttpSteps steps = defaults;
        QString error;
        const std::optional<TStoreConfig> config = steps.RequestStoreConfig(
            pages.url(), c.file, QStringLiteral("login"), QStringLiteral("password"), error);
        EXPECT_EQ(config.has_value(), c.ok);
        EXPECT_EQ(error, c.error);
        // The test for config keeps a failed case from reading an empty optional; the failure
        // itself is already reported above.
        if (c.file == QStringLiteral("empty.php") && config) {
            EXPECT_TRUE(config->database_name.isEmpty());
        }
        if (c.file == QStringLiteral("cannotwrite.php") && config) {
            EXPECT_EQ(config->database_name, QStringLiteral("shop"));
            EXPECT_EQ(config->temp_dir_writable, QStringLiteral("0"));
        }
    }
}

TEST(WizardHttpSteps, TheBridgeTestPassesOnTwoLinesAndShowsWhatAnotherReplySaid)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    // The private bridge is given revision 7.77, so the version in the success message must come
    // from its reply.
    const tb::test::PrivateBridge bridge(env.database, {}, false, QStringLiteral("7.77"));
    const WizardHttpStepsPages pages;
    // Starts with "0" like a success but has a third line, so it fails, and the message quotes
    // just the second line.
    pages.addReply(QStringLiteral("three.php"), "0\n$Revision: 7.59 $\nsomething more");
    // Here "<br>" sits inside the second line and turns into a line break, so both halves are
    // shown. Lines are thus told apart before the tags are replaced.
    pages.addReply(QStringLiteral("refused.php"), "1\nAccess denied<br>from this address");
    // A single line and no "0": with no second line to quote, the message ends after its heading.
    pages.addReply(QStringLiteral("page.php"), "<html><body>Welcome</body></html>");
    struct Case {
        QString url;
        QString password;
        bool ok;
        QString message;
        bool showWhenSilent;
    };
    const QList<Case> cases = {
        {bridge.url(), env.password, true,
            QStringLiteral(
                "Bridge test is successful. Current PHP Bridge version: \"$Revision: 7.77 $\""),
            false},
        {pages.url(QStringLiteral("three.php")), env.password, false,
            QStringLiteral("Bridge test failed. Server response:\n$Revision: 7.59 $"), false},
        // The server's words as plain text, its line breaks kept.
        {pages.url(QStringLiteral("refused.php")), env.password, false,
            QStringLiteral(
                "Bridge test failed. Server response:\nAccess denied\nfrom this address"),
            true},
        {pages.url(QStringLiteral("page.php")), env.password, false,
            QStringLiteral("Bridge test failed. Server response:\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        TWizardHttpSteps steps = WizardHttpStepsWithTestCa();
        QString version = QStringLiteral("stale");
        // Starts as the opposite of the expected value, so the step has to set the flag in either
        // direction.
        bool show = !c.showWhenSilent;
        const TWizardStepResult result =
            steps.TestBridge(c.url, env.login, c.password, version, show);
        EXPECT_EQ(result.Ok, c.ok);
        EXPECT_EQ(result.Message, c.message);
        EXPECT_EQ(show, c.showWhenSilent);
        // The version is handed out on success alone; for three.php it is cleared although the
        // reply contains a revision.
        EXPECT_EQ(version, c.ok ? QStringLiteral("$Revision: 7.77 $") : QString());
    }

    // A wrong password: the bridge's refusal, as an error.
    TWizardHttpSteps steps = WizardHttpStepsWithTestCa();
    QString version;
    // Starts as true to show that the step clears it when the bridge refuses the credentials.
    bool show = true;
    const TWizardStepResult refused =
        steps.TestBridge(bridge.url(), env.login, env.password + u'x', version, show);
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Message.startsWith(QStringLiteral("Bridge test failed. Error:\n")))
        << refused.Message.toStdString();
    EXPECT_GT(refused.Message.size(), QStringLiteral("Bridge test failed. Error:\n").size());
    EXPECT_FALSE(show);
}

}  // namespace tb
