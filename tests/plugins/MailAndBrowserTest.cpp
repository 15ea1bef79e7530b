// The e-mail manager and the web browser as the test add-on, loaded into
// this process, calls them: mail through the run's test mail server with
// STARTTLS and a login, read back on arrival by Python's e-mail package
// (plain text, HTML with its plain alternative, attachments, line breaks in
// the subject and the recipients); what each failure tells the add-on and
// that no password crosses an unverified or plain connection; the settings
// check naming what is missing; the sign-in window on a page of PHP's test
// server that redirects twice; the HTML editor; and a run without windows.
#include "TestAddonSupport.h"
#include "app/AppSettings.h"
#include "app/AppTestSupport.h"
#include "app/CoreCommonUtils.h"
#include "app/PreferencesHook.h"
#include "connsetup/ui/PreferencesDialog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPluginManager.h"
#include "settings/ConfigItem.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"
#include "ui/SettingControlList.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/TbCefApplication.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// Before the test program's QApplication, as the program's main does it.
const bool kBrowserAppForAddons = [] {
    // Runs while the program's globals are initialised, ahead of main. The constant is there to
    // trigger the call; SetUp only asserts that it is true.
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// Reads the whole log anew each time, and gives an empty text if it cannot be opened. Tests note
// the size before they act and look at what follows it; both are counted in decoded characters, so
// the positions match.
QString SmtpLog()
{
    QFile file(qEnvironmentVariable("TB_TEST_SMTP_LOG"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The message file the server kept for the envelope recipients ATo (other
// tests send to the same server at the same time: each case has its own).
QString MessageFileTo(const QString& ATo)
{
    const QRegularExpression line(QStringLiteral("^\\w+ \\d+ DATA (\\d+\\.eml) from \\S* to ")
            + QRegularExpression::escape(ATo) + u'$',
        QRegularExpression::MultilineOption);
    // Without a match the capture is empty, and the caller gets an empty path to assert on.
    const QString name = line.match(SmtpLog()).captured(1);
    return name.isEmpty() ? QString()
                          : QDir(qEnvironmentVariable("TB_TEST_SMTP_MESSAGES")).filePath(name);
}

// The arrived message as Python's e-mail package reads it.
QJsonObject ParsedMessage(const QString& AFile)
{
    // Prints one JSON object. The tree has a line per part, indented two blanks per level, which
    // is the form the cases write down. Bodies get LF line ends and lose trailing ones, so they
    // compare with the text handed in; a body that is not there becomes JSON null. Attachments
    // travel as base64, because JSON text cannot carry arbitrary bytes.
    static const char* script = R"PY(
import base64, email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
tree = []
def walk(part, depth):
    tree.append('  ' * depth + part.get_content_type()
                + ('; charset=' + part.get_content_charset() if part.get_content_charset() else ''))
    if part.is_multipart():
        for sub in part.iter_parts():
            walk(sub, depth + 1)
walk(m, 0)
plain = m.get_body(('plain',))
html = m.get_body(('html',))
print(json.dumps({
    'tree': '\n'.join(tree),
    'headers': sorted(set(k.lower() for k in m.keys())),
    'subject': str(m['subject']),
    'to': [a.addr_spec for a in m['to'].addresses],
    'plain': plain.get_content().replace('\r\n', '\n').rstrip('\n') if plain else None,
    'html': html.get_content().replace('\r\n', '\n').rstrip('\n') if html else None,
    'attachments': [[a.get_filename(), base64.b64encode(a.get_payload(decode=True)).decode()]
                    for a in m.iter_attachments()],
}))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QString::fromUtf8(script), AFile});
    // The wait also fails if Python could not be started. The failure is recorded and an empty
    // object returned, so the caller's comparisons run on and fail by themselves.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A field of a script line: the add-on reads "\r", "\n", "\t" and "\\".
QString Escaped(QString AText)
{
    // Backslashes have to be doubled first: done last, this would also double those that the other
    // replacements bring in, and \n would be read back as a backslash and an n. Tabs are escaped
    // because they separate the fields of a line.
    return AText.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\t', QStringLiteral("\\t"));
}

// Builds one script line: the command, then 1 for plain text or 0 for HTML, recipients, subject,
// body and any files, separated by tabs. Each field that comes from a test goes through Escaped,
// so a line break in a subject cannot split the script line.
QString SendLine(bool APlain, const QString& ATo, const QString& ASubject, const QString& ABody,
    const QStringList& AFiles = {})
{
    QStringList fields{APlain ? QStringLiteral("1") : QStringLiteral("0"), Escaped(ATo),
        Escaped(ASubject), Escaped(ABody)};
    for (const QString& file : AFiles)
        fields << Escaped(file);
    return QStringLiteral("mail-send ") + fields.join(u'\t');
}

QString UniqueAddress(const QString& AName)
{
    // Twelve hex digits of a fresh UUID keep the address apart from those of tests running at the
    // same time, so log lines can be matched by address alone.
    return AName + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12)
        + QStringLiteral("@example.test");
}

// The failure test expects the same shape with 1 as the first number and the failure's text at the
// end.
const QString kSent = QStringLiteral("mail-sent 0 0 Email was sent successfully.");

// Each test writes script lines to a file, lets the add-on run them in this process and compares
// what it wrote to the output file. The mail settings live in a profile made current in SetUp, so
// a test changes them through Profile between two runs.
class MailAndBrowserTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(kBrowserAppForAddons);
        ASSERT_TRUE(Plugins.isValid());
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        test::RegisterAllowAllUserAccess();
        Out = Plugins.path() + QStringLiteral("/out.txt");
        Script = Plugins.path() + QStringLiteral("/script.txt");
        // The three variables are set before the add-on is loaded at the end of SetUp, and
        // TearDown removes them again so that they do not leak into other tests of this process.
        qputenv("TB_TESTADDON_COUNTER", (Plugins.path() + QStringLiteral("/counter.txt")).toUtf8());
        qputenv("TB_TESTADDON_OUT", Out.toUtf8());
        qputenv("TB_TESTADDON_SCRIPT", Script.toUtf8());
        Profile = ManagerSettings().AddConfigItem(QStringLiteral("mail"));
        // The name is set first and the current item is then initialised from it. The assertion
        // makes sure that later writes through Profile reach the settings in use.
        ManagerSettings().SetCurrentConfigName(Profile->Name());
        ManagerSettings().InitCurrentConfigItem();
        ASSERT_EQ(ManagerSettings().CurrentConfigItem(), Profile);
        UseSmtp(qEnvironmentVariableIntValue("TB_TEST_SMTP_STARTTLS_PORT"),
            QStringLiteral("Secure to regular port (STARTTLS)"), true);
        // Unique per test, because the failure test looks for this sender in a log that other
        // tests write to as well.
        Sender = UniqueAddress(QStringLiteral("shop"));
        Profile->SetSettings(
            QStringLiteral("SMTPFromAddress"), QStringLiteral("Shop Ltd <%1>").arg(Sender));
        ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
        LoadTestAddon(Ui, Plugins.path(), DataDir());
    }
    void TearDown() override
    {
        // Unloading comes first, so the add-on is gone before the user access service and its
        // variables are taken away.
        PluginManager().UnloadPlugins();
        PluginManager().SetCacheFolder({});
        SetUserAccessService(nullptr);
        for (const char* name : {"TB_TESTADDON_COUNTER", "TB_TESTADDON_OUT", "TB_TESTADDON_SCRIPT"})
            qunsetenv(name);
        AppTest::TearDown();
    }
    // Sets every SMTP value the tests vary, including the server name and a timeout of 10. A case
    // that wants another value for one of them has to write it after this call. The default
    // password is read from the environment at each call.
    void UseSmtp(int APort, const QString& AType, bool AAuth,
        const QString& APassword = qEnvironmentVariable("TB_TEST_SMTP_PASSWORD"))
    {
        Profile->SetSettings(
            QStringLiteral("SMTPServerAddress"), qEnvironmentVariable("TB_TEST_SMTP_HOST"));
        Profile->SetSettings(QStringLiteral("SMTPPort"), QString::number(APort));
        Profile->SetSettings(QStringLiteral("SMTPConnectionType"), AType);
        Profile->SetIntegerSettings(QStringLiteral("SMTPConnectionTimeout"), 10);
        Profile->SetBooleanSettings(QStringLiteral("SMTPNeedAuthentication"), AAuth);
        Profile->SetSettings(QStringLiteral("SMTPUser"), qEnvironmentVariable("TB_TEST_SMTP_USER"));
        Profile->SetSettings(QStringLiteral("SMTPPassword"), APassword);
    }
    // Runs the lines through the add-on's command; what it wrote.
    QStringList Run(const QStringList& ALines)
    {
        // A leading "command" line is dropped if present, so that tests compare only the answers
        // to their own lines.
        QStringList lines = RunTestAddonCommand(Script, Out, ALines);
        if (!lines.isEmpty() && lines.first() == u"command")
            lines.removeFirst();
        return lines;
    }
    bool HaveSmtp() { return !qEnvironmentVariableIsEmpty("TB_TEST_SMTP_LOG"); }

    // Holds the script, the output and the files to attach. The folder is deleted when the fixture
    // is destroyed, which is after TearDown has unloaded the add-on.
    QTemporaryDir Plugins;
    QString Out;
    QString Script;
    TConfigItem* Profile = nullptr;
    QString Sender;  // the address the mail of this test comes from
};

TEST_F(MailAndBrowserTest, MailArrivesAsTheAddonWroteItAndNothingItHandsInStartsAHeader)
{
    if (!HaveSmtp())
        GTEST_SKIP() << "the test mail server is not running";
    // The explicit length carries the bytes behind the embedded zero; without it the array would
    // end there, after 22 bytes.
    const QByteArray binary("name;price\r\nTee;9.90\r\n\x00\xff\xfe end", 27);
    const QString binFile = Plugins.path() + QStringLiteral("/report.bin");
    // Umlaut, blank and quotes in the name have to survive the encoding of the attachment's
    // header.
    const QString textFile = Plugins.path() + QStringLiteral("/Übersicht \"Q1\".txt");
    for (const auto& [path, bytes] :
        {std::pair{binFile, binary}, std::pair{textFile, QByteArray("Umsatz: 1.234,00 €")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The two recipient fields differ where the add-on hands in more than a bare address: a
    // display name in the HTML case, further lines in the last one.
    struct Case {
        const char* name;
        bool plain;
        QString to;  // the envelope's recipients
        QString toField;  // what the add-on hands in
        QString subject;
        QString body;
        QStringList files;
        QString tree;
        QString arrivedSubject;
    };
    const QString plainTo = UniqueAddress(QStringLiteral("plain"));
    const QString htmlTo = UniqueAddress(QStringLiteral("html"));
    const QString filesTo = UniqueAddress(QStringLiteral("files"));
    const QString subjectTo = UniqueAddress(QStringLiteral("subject"));
    const QString recipientTo = UniqueAddress(QStringLiteral("recipient"));
    // Even a message of plain text alone is expected inside a multipart/related part, so the text
    // sits one level down.
    const QString textTree = QStringLiteral("multipart/related\n  text/plain; charset=utf-8");
    // In the subject case each run of line breaks is expected to become one blank, whether it is
    // one CR LF or two: "Report", CR LF, "Bcc: ..." arrives as "Report Bcc: ...". The words stay
    // in the subject and start no header of their own.
    const Case cases[] = {
        {"plain text", true, plainTo, plainTo, QStringLiteral("Bericht für März"),
            QStringLiteral("Zeile 1\nÄpfel: 3 <b>not markup</b>"), {}, textTree,
            QStringLiteral("Bericht für März")},
        {"HTML", false, htmlTo, QStringLiteral("Anna <%1>").arg(htmlTo),
            QStringLiteral("Your order"), QStringLiteral("<p>Hello <b>Anna</b>,</p><p>thanks!</p>"),
            {},
            QStringLiteral("multipart/related\n  multipart/alternative\n    text/plain; "
                           "charset=utf-8\n    text/html; charset=utf-8"),
            QStringLiteral("Your order")},
        {"attachments", true, filesTo, filesTo, QStringLiteral("Files"),
            QStringLiteral("See the files."), {binFile, textFile},
            QStringLiteral("multipart/mixed\n  multipart/related\n    text/plain; charset=utf-8\n"
                           "  application/octet-stream\n  text/plain"),
            QStringLiteral("Files")},
        {"line break in the subject", true, subjectTo, subjectTo,
            QStringLiteral("Report\r\nBcc: spy@example.test\r\n\r\nX-Injected: 1"),
            QStringLiteral("Body"), {}, textTree,
            QStringLiteral("Report Bcc: spy@example.test X-Injected: 1")},
        {"line break in the recipients", true, recipientTo,
            recipientTo + QStringLiteral("\r\nBcc: spy@example.test\r\nDATA"),
            QStringLiteral("Recipients"), QStringLiteral("Body"), {}, textTree,
            QStringLiteral("Recipients")},
    };
    QStringList lines;
    for (const Case& c : cases)
        lines << SendLine(c.plain, c.toField, c.subject, c.body, c.files);
    const qsizetype logStart = SmtpLog().size();
    // All cases go out in a single run, and each must report success, also the two with line
    // breaks in their fields.
    EXPECT_EQ(Run(lines), QStringList(std::size(cases), kSent));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = MessageFileTo(c.to);
        // Fatal, because the parser needs a file to read.
        ASSERT_FALSE(file.isEmpty()) << SmtpLog().mid(logStart).toStdString();
        const QJsonObject m = ParsedMessage(file);
        EXPECT_EQ(m.value(u"tree").toString(), c.tree);
        EXPECT_EQ(m.value(u"subject").toString(), c.arrivedSubject);
        // The script keeps only the bare address, so "Anna <address>" compares equal to the
        // address. An array of one also rules out a second recipient in the header.
        EXPECT_EQ(m.value(u"to").toArray(), QJsonArray{c.to});
        // The script puts header names in lower case, so Bcc would be found in any spelling.
        const QJsonArray headers = m.value(u"headers").toArray();
        EXPECT_FALSE(headers.contains(QStringLiteral("bcc")))
            << QJsonDocument(headers).toJson().toStdString();
        EXPECT_FALSE(headers.contains(QStringLiteral("x-injected")));
        EXPECT_TRUE(headers.contains(QStringLiteral("from")));
        if (c.plain) {
            // The body's <b> has to arrive as typed, which shows that plain text is not treated as
            // markup.
            EXPECT_EQ(m.value(u"plain").toString(), c.body);
            EXPECT_TRUE(m.value(u"html").isNull());
        } else {
            EXPECT_EQ(m.value(u"html").toString(), c.body);
            // The add-on handed in only HTML, so this text was derived from it: "Hello
            // <b>Anna</b>" must read "Hello Anna", with no tag left.
            const QString alternative = m.value(u"plain").toString();
            EXPECT_TRUE(alternative.contains(u"Hello Anna")) << alternative.toStdString();
            EXPECT_FALSE(alternative.contains(u'<'));
        }
        // Built as pairs of name and base64 like the script's, so one comparison covers number,
        // order, names without their folder, and content.
        QJsonArray attachments;
        for (const QString& path : c.files) {
            QFile read(path);
            EXPECT_TRUE(read.open(QIODevice::ReadOnly));
            attachments.append(QJsonArray{
                QFileInfo(path).fileName(), QString::fromLatin1(read.readAll().toBase64())});
        }
        EXPECT_EQ(m.value(u"attachments").toArray(), attachments);
    }
    // Only the add-on's recipients were given to the server.
    const QString log = SmtpLog().mid(logStart);
    EXPECT_FALSE(log.contains(u"spy")) << log.toStdString();
    EXPECT_EQ(Services->TextsOf(QStringLiteral("TTb_EmailManager.SendEmail")).size(), 2)
        << "the two entries after the line breaks, skipped";
}

TEST_F(MailAndBrowserTest, EachFailureGivesItsTextAndTheCallStillSucceeds)
{
    if (!HaveSmtp())
        GTEST_SKIP() << "the test mail server is not running";
    const QString password = qEnvironmentVariable("TB_TEST_SMTP_PASSWORD");
    const QString starttls = QStringLiteral("Secure to regular port (STARTTLS)");
    const QString regular = QStringLiteral("Regular");
    const int starttlsPort = qEnvironmentVariableIntValue("TB_TEST_SMTP_STARTTLS_PORT");
    // Each case gives one full set of settings and the exact text the add-on must get; caFile
    // picks the authorities a server certificate is checked against.
    struct Case {
        const char* name;
        QString server;
        int port;
        QString type;
        QString password;
        QString caFile;
        int timeout;
        QString attachment;
        QString text;
    };
    const QString host = qEnvironmentVariable("TB_TEST_SMTP_HOST");
    const QString testCa = qEnvironmentVariable("TB_TEST_CA_FILE");
    const QString missingFile = Plugins.path() + QStringLiteral("/gone.pdf");
    // The first case trusts the system's authorities instead of the test one. The server name of
    // two blanks has to count as missing. The silent server gets a timeout of 1 instead of 10, so
    // that the case ends quickly.
    const Case cases[] = {
        {"certificate the test authority did not sign", host, starttlsPort, starttls, password,
            QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), 10, {},
            QStringLiteral("Unable to connect. Please check your SMTP security settings.")},
        {"login where the server offers no encryption", host,
            qEnvironmentVariableIntValue("TB_TEST_SMTP_PLAIN_PORT"), regular, password, testCa, 10,
            {}, QStringLiteral("Unable to connect. Please check your SMTP security settings.")},
        {"wrong password", host, starttlsPort, starttls, QStringLiteral("not-the-password"), testCa,
            10, {},
            QStringLiteral(
                "Incorrect authentication data. Please check your SMTP user and password.")},
        {"no server name", QStringLiteral("  "), starttlsPort, starttls, password, testCa, 10, {},
            QStringLiteral("SMTP Server name is missing. Please re-check your E-mail settings.")},
        {"silent server", host, qEnvironmentVariableIntValue("TB_TEST_SMTP_SILENT_PORT"), regular,
            password, testCa, 1, {},
            QStringLiteral("Unable to connect. Please increase connection timeout.")},
        {"attachment that is not there", host, starttlsPort, starttls, password, testCa, 10,
            missingFile,
            QStringLiteral("Cannot open the file \"%1\" to attach it").arg(missingFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseSmtp(c.port, c.type, true, c.password);
        // Server name and timeout follow UseSmtp because it has just set both to its own values.
        Profile->SetSettings(QStringLiteral("SMTPServerAddress"), c.server);
        Profile->SetIntegerSettings(QStringLiteral("SMTPConnectionTimeout"), c.timeout);
        ManagerSettings().SetSettings(ServiceKeys::CaFile, c.caFile);
        // A new recipient for each case, so that mail of an earlier case cannot be taken for this
        // one's.
        const QString to = UniqueAddress(QStringLiteral("failure"));
        const qsizetype logStart = SmtpLog().size();
        EXPECT_EQ(Run({SendLine(true, to, QStringLiteral("S"), QStringLiteral("B"),
                      c.attachment.isEmpty() ? QStringList() : QStringList{c.attachment})}),
            QStringList{QStringLiteral("mail-sent 1 0 ") + c.text});
        // Other tests use the same server meanwhile: this test's mail is
        // told by its sender and recipient.
        const QString log = SmtpLog().mid(logStart);
        EXPECT_FALSE(log.contains(QStringLiteral(" to ") + to)) << log.toStdString();
        // No login over the plain port, whoever tried; over a connection
        // whose certificate failed, no session of ours got as far as the
        // login (with the right password it would have gone on to MAIL).
        EXPECT_FALSE(log.contains(QRegularExpression(
            QStringLiteral("^plain \\d+ AUTH"), QRegularExpression::MultilineOption)))
            << log.toStdString();
        if (c.caFile != testCa)
            EXPECT_FALSE(log.contains(QStringLiteral(" MAIL ") + Sender)) << log.toStdString();
    }
    // The password is in no log line.
    for (const TLoggedLine& line : std::as_const(Services->Lines))
        EXPECT_FALSE(line.Text.contains(password)) << line.Text.toStdString();
    // The log object is taken down before the main log is read, and a new one is put in its place
    // afterwards for the rest of the fixture.
    Logs.reset();
    EXPECT_FALSE(MainLog().contains(password));
    Logs.emplace();
}

TEST_F(MailAndBrowserTest, TheSettingsCheckNamesWhatIsMissing)
{
    const QString noServer =
        QStringLiteral("SMTP Server name is missing. Please re-check your E-mail settings.");
    const QString noUser =
        QStringLiteral("SMTP user name is missing. Please re-check your E-mail settings.");
    const QString noFrom = QStringLiteral(
        "The sender address (\"Send E-Mail from\") is missing. Please re-check your E-mail "
        "settings.");
    struct Case {
        const char* name;
        QString server;
        QString user;
        QString from;
        QString answer;
    };
    // A user name of one blank counts as missing. Several gaps are reported together, server
    // before sender, joined by a blank. The complete case keeps the blank after the 1, because an
    // empty message follows it.
    const Case cases[] = {
        {"complete", QStringLiteral("smtp.example.test"), QStringLiteral("shop"),
            QStringLiteral("shop@example.test"), QStringLiteral("mail-check 1 ")},
        {"no server", QString(), QStringLiteral("shop"), QStringLiteral("shop@example.test"),
            QStringLiteral("mail-check 0 ") + noServer},
        {"login without a user", QStringLiteral("smtp.example.test"), QStringLiteral(" "),
            QStringLiteral("shop@example.test"), QStringLiteral("mail-check 0 ") + noUser},
        {"neither server nor sender", QString(), QStringLiteral("shop"), QString(),
            QStringLiteral("mail-check 0 ") + noServer + u' ' + noFrom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no skip for a missing mail server in this test: the server name is made up and
        // still passes as complete, so the answer rests on the settings alone.
        UseSmtp(587, QStringLiteral("Secure to regular port (STARTTLS)"), true,
            QStringLiteral("secret"));
        Profile->SetSettings(QStringLiteral("SMTPServerAddress"), c.server);
        Profile->SetSettings(QStringLiteral("SMTPUser"), c.user);
        Profile->SetSettings(QStringLiteral("SMTPFromAddress"), c.from);
        EXPECT_EQ(Run({QStringLiteral("mail-check")}), QStringList{c.answer});
    }
    // No record of sent mail; each class makes its own object.
    EXPECT_EQ(Run({QStringLiteral("mail-status 0"), QStringLiteral("mail-status 7"),
                  QStringLiteral("create CEFDE339-CA6B-4A96-8C19-AC2ABB931B7B"),
                  QStringLiteral("create 01D822B9-585D-4DA0-959B-E78E5850F278")}),
        (QStringList{QStringLiteral("mail-status nil"), QStringLiteral("mail-status nil"),
            QStringLiteral("create 00000000"), QStringLiteral("create 00000000")}));
}

TEST_F(MailAndBrowserTest, WithoutWindowsTheWindowCallsLogALineAndReturnAtOnce)
{
    // As in the scheduled-task program: no window side.
    SetAddonWindowSide({});
    // Each call still answers as if its window had been closed unchanged: the editor line gives 0
    // and the text that was handed in.
    EXPECT_EQ(Run({QStringLiteral("mail-settings"),
                  QStringLiteral("mail-oauth Sign in\thttp://127.0.0.1:9/never?key=secret-key"),
                  QStringLiteral("mail-html <p>kept</p>\t[name]")}),
        (QStringList{QStringLiteral("mail-settings shown"), QStringLiteral("mail-oauth done"),
            QStringLiteral("mail-html 0 <p>kept</p>")}));
    EXPECT_EQ(Services->TextsOf(QStringLiteral("TTb_EmailManager.ShowSettings")),
        QStringList{QStringLiteral(
            "No window can be shown in this run: the e-mail settings were not opened")});
    // The entry names the window's caption but not the address, whose query can carry a key; the
    // loop below checks that for all logged lines.
    EXPECT_EQ(Services->TextsOf(QStringLiteral("TTb_WebBrowser.ShowOAuthLogin")),
        QStringList{QStringLiteral(
            "No window can be shown in this run: the sign-in window \"Sign in\" was not opened")});
    EXPECT_EQ(Services->TextsOf(QStringLiteral("TTb_WebBrowser.RunHtmlEditor")),
        QStringList{
            QStringLiteral("No window can be shown in this run: the HTML editor was not opened")});
    for (const TLoggedLine& line : std::as_const(Services->Lines))
        EXPECT_FALSE(line.Text.contains(u"secret-key")) << line.Text.toStdString();
}

// Every right but the Preferences dialog's.
class NoPreferencesRight final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != kPreferencesRight; }
    bool LoggedIn() override { return false; }
};

TEST_F(MailAndBrowserTest, TheSettingsOpenThePreferencesOnTheEmailPageForAUserWithTheRight)
{
    // The program's own services and dialog, as it registers them at start.
    const auto services = std::make_shared<TCoreCommonUtilsMethods>();
    // Takes the place of the services object the fixture installed, which the guard below puts
    // back.
    SetCommonUtilsMethods(services);
    RegisterSettingControlList();
    RegisterPreferencesDialog();
    // Undoes the registrations however the test ends, also when a fatal assertion leaves it early,
    // so that later tests in this process do not meet this dialog.
    const TScopeExit noDialog([this] {
        SetPreferencesDialogHooks({});
        SetPreferencesDialogClass({});
        ManagerSettings().ControlsMapFree();
        SetCommonUtilsMethods(Services);
    });
    bool opened = false;
    // Has to be set up before Run, which does not come back while the dialog is open. A window of
    // another kind is closed here, or the run would hang on it.
    WhenModal([&opened](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmPreferencesBase*>(AModal);
        if (!dialog) {
            ADD_FAILURE() << "the modal window is " << AModal->metaObject()->className();
            AModal->close();
            return;
        }
        opened = true;
        // Filtered to the e-mail page (the shop's dialog leaves that page
        // out, as it does the image and notification pages).
        EXPECT_EQ(dialog->VisibleTabs(), TPrefTabTypes{TPrefTabType::pttSmtp});
        dialog->reject();
    });
    EXPECT_EQ(
        Run({QStringLiteral("mail-settings")}), QStringList{QStringLiteral("mail-settings shown")});
    // The answer line alone does not prove a window, since the run without windows gives the same
    // one.
    EXPECT_TRUE(opened);

    // Without the right the call fails with the denial, and nothing opens.
    const auto denied = std::make_shared<NoPreferencesRight>();
    SetUserAccessService(denied);
    // The expected text is taken from the exception class itself, so a change of its wording does
    // not break this test.
    EXPECT_EQ(Run({QStringLiteral("mail-settings")}),
        QStringList{QStringLiteral("error ") + ExceptionText(EUserAccessDenied()).trimmed()});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Puts full access back in place of the denying service.
    test::RegisterAllowAllUserAccess();
}

TEST_F(MailAndBrowserTest, TheSignInWindowClosesAfterTheRedirectTheAddonTakes)
{
    const QString sink = qEnvironmentVariable("TB_TEST_SINK_URL");
    ASSERT_FALSE(sink.isEmpty()) << "run the tests through scripts/test";
    // The name is unique and part of the target address, so the file looked for at the end can
    // only come from this test's own request.
    const QString name = QStringLiteral("oauthfinal") + QUuid::createUuid().toString(QUuid::Id128);
    const QString target = sink + u'/' + name + QStringLiteral("/done");
    // Resolving replaces the last part of the sink's path, so the redirect page is the one next to
    // the sink on the same server.
    const QString redirect = QUrl(sink).resolved(QUrl(QStringLiteral("redirect.php"))).toString();
    // The address is percent-encoded so that it travels as one query value. Used twice, it nests:
    // start leads to second, second leads to target, and the target is encoded twice inside start.
    auto via = [&redirect](const QString& ATo) {
        return redirect + QStringLiteral("?to=")
            + QString::fromLatin1(QUrl::toPercentEncoding(ATo));
    };
    const QString second = via(target);
    const QString start = via(second);
    QString caption;
    // Becomes null by itself if the window is deleted, so it can be checked after Run whichever
    // way the window went.
    QPointer<QWidget> window;
    WhenModal([&](QWidget* AModal) {
        caption = AModal->windowTitle();
        window = AModal;
        // A page that never comes ends the test, not the run.
        QTimer::singleShot(60000, AModal, [AModal] {
            if (auto* dialog = qobject_cast<QDialog*>(AModal))
                dialog->reject();
        });
    });
    const QStringList out = Run({QStringLiteral("mail-oauth Sign in to the market\t") + start});
    EXPECT_EQ(caption, u"Sign in to the market");
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.last(), u"mail-oauth done");
    // The start first (as often as the window reports it), then the first
    // redirect, where the add-on closed the window: the second is never made.
    QStringList seen;
    for (const QString& line : out.mid(0, out.size() - 1)) {
        ASSERT_TRUE(line.startsWith(u"mail-redirect ")) << line.toStdString();
        // "mail-redirect " is 14 characters long; the rest of the line is the address.
        const QString address = line.mid(14);
        // Only repeats in a row are dropped: start, start, second becomes start, second, while a
        // return to an earlier address would still show.
        if (seen.isEmpty() || seen.last() != address)
            seen << address;
    }
    ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
    // Decoding once takes off the one layer of encoding left in the second address, which must
    // give the plain target.
    EXPECT_EQ(QUrlQuery(QUrl(seen.at(1))).queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded),
        target);
    EXPECT_TRUE(window.isNull() || window->isHidden());
    // Gives a request that is already under way time to reach the server; without the wait the
    // file could be missing merely because it was checked too early.
    test::SpinFor(300);
    EXPECT_FALSE(QFile::exists(
        qEnvironmentVariable("TB_TEST_SINK_DIR") + u'/' + name + QStringLiteral(".jsonl")));
}

TEST_F(MailAndBrowserTest, TheHtmlEditorGivesTheTextBackOnlyWhenSaved)
{
    const QString text = QStringLiteral("<p>Rucksack „Alpin“ &amp; more</p>");
    struct Case {
        const char* name;
        QStringList macros;  // the add-on's list
        QStringList offered;  // what the editor's menu offers
        bool save;
        QString answer;
    };
    // What the user leaves in the editor before closing it.
    const QString edited = QStringLiteral("<p>Neu: „Alpin“ &amp; mehr</p>");
    const QStringList macros{QStringLiteral("[product_name]"), QStringLiteral("[price]")};
    // In the last case the list is cut at the entry that cannot be read: of three entries only the
    // first is offered, although the third is good. The editor opens all the same.
    const Case cases[] = {
        {"no macro list, Cancel", {}, {}, false, QStringLiteral("mail-html 0 ") + text},
        {"two macros, OK", macros, macros, true, QStringLiteral("mail-html 1 ") + edited},
        {"a macro that cannot be read", {macros[0], QStringLiteral("<unreadable>"), macros[1]},
            {macros[0]}, false, QStringLiteral("mail-html 0 ") + text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a text no case expects. With an empty list, the first case would pass even
        // if the editor never opened.
        QStringList offered{QStringLiteral("not opened")};
        bool ready = false;
        WhenModal([&](QWidget* AModal) {
            auto* dialog = qobject_cast<TfmBaseHtmlEditor*>(AModal);
            ASSERT_NE(dialog, nullptr);
            // Waits until the editor page has loaded, since the text is put in and the buttons are
            // pressed right after this. If the 60 seconds run out, the dialog is still closed and
            // the check of ready fails after the run.
            ready = test::SpinUntil(
                [dialog] {
                    return dialog->EditorsInitialized() && !dialog->RawHtmlMode()
                        && dialog->TinyMceHtmlEditor()
                        && dialog->TinyMceHtmlEditor()->IsTinyMceLoaded();
                },
                60000);
            offered = dialog->MacroList();
            if (!c.save) {
                // The cancelling way out: the answer must start with 0 and carry the original
                // text.
                dialog->BitBtn2()->click();
                return;
            }
            // Stands for the user's typing. Only this path changes the text, and the answer then
            // has to hold the new one after a 1.
            dialog->SetHtmlString(edited);
            dialog->bbOk()->click();
        });
        QString line = QStringLiteral("mail-html ") + Escaped(text);
        for (const QString& macro : c.macros)
            line += u'\t' + Escaped(macro);
        EXPECT_EQ(Run({line}), QStringList{c.answer});
        EXPECT_TRUE(ready);
        EXPECT_EQ(offered, c.offered);
    }
    // Checked once for all three cases: the single entry belongs to the unreadable macro, so the
    // other two lists were read without one.
    EXPECT_EQ(Services->TextsOf(QStringLiteral("TTb_WebBrowser.Tb_ListToStringList")),
        QStringList{QStringLiteral("This value cannot be read")});
}

}  // namespace
}  // namespace tb::uitest
