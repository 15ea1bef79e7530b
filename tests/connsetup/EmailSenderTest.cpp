// Mail through the run's test mail server (tests/support/smtp_peer.py): the
// message as Python's own MIME parser reads it on arrival, one connection
// for sends with equal settings, what each failure tells the user, the
// password never sent over a plain connection, the providers' lookup, and
// the plain-text rendering of HTML bodies.
#include "connsetup/EmailSender.h"

#include "app/AppSettings.h"
#include "connsetup/HtmlToPlainText.h"
#include "settings/CustomManagerSettings.h"
#include "support/PrivateSettingsHome.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

namespace {

// No ok flag is passed, so an unset or non-numeric variable gives port 0.
int envPort(const char* AName)
{
    return qEnvironmentVariableIntValue(AName);
}

// Reads the whole log afresh on each call. Tests note its size before they act and cut there with
// mid() afterwards, so they look only at lines added since. A log that cannot be opened reads as
// empty.
QString smtpLog()
{
    QFile file(qEnvironmentVariable("TB_TEST_SMTP_LOG"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Lists the stored messages as full paths, sorted by name. The paths stay the same from call to
// call, so a list taken before a send can be subtracted from one taken after it.
QStringList messageFiles()
{
    QDir dir(qEnvironmentVariable("TB_TEST_SMTP_MESSAGES"));
    QStringList files = dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    // entryList gives bare file names, while the Python script needs a path it can open from its
    // own working directory.
    for (QString& file : files)
        file = dir.filePath(file);
    return files;
}

// The arrived message as Python's e-mail package reads it.
QJsonObject parsedMessage(const QString& AFile)
{
    // The script walks the MIME tree with two blanks of indent per level, then prints one JSON
    // object. Line ends become \n and trailing ones are cut, so the body comparisons do not depend
    // on how the transport ended its lines. A missing body becomes JSON null, which toString()
    // later turns into an empty string.
    static const char* script = R"PY(
import email, email.policy, json, sys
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
    'subject': str(m['subject']),
    'from_name': m['from'].addresses[0].display_name,
    'from_addr': m['from'].addresses[0].addr_spec,
    'sender': str(m['sender']), 'reply_to': str(m['reply-to']),
    'to': str(m['to']),
    'plain': plain.get_content().replace('\r\n', '\n').rstrip('\n') if plain else None,
    'html': html.get_content().replace('\r\n', '\n').rstrip('\n') if html else None,
}))
)PY";
    QProcess python;
    // With -c, sys.argv[0] is "-c" itself, so the message path arrives as sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QString::fromUtf8(script), AFile});
    // waitForFinished is also false when Python could not be started. The failure is recorded
    // without ending the test, and the empty object returned matches no recipient.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Shared ground for the tests that talk to the server: SetUp points the settings at a private home
// and the run's certificate authority, and the two static helpers build settings and messages that
// differ only where a test asks for it.
class EmailSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once and the test body is not run, but TearDown still is.
        if (qEnvironmentVariableIsEmpty("TB_TEST_SMTP_LOG"))
            GTEST_SKIP() << "the test mail server is not running";
        SetManagerSettingsClass(AppManagerSettingsFactory());
        home.restartSettings();
        // The authority the encrypted connections are checked against. The failure test sets this
        // value again for each of its cases.
        ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
    }
    // An empty factory takes the place of the one from SetUp, so later tests in the same program
    // do not inherit it.
    void TearDown() override { SetManagerSettingsClass({}); }

    // Two calls with the same arguments give equal settings, which the reuse of a connection
    // depends on. The password defaults to the one from the environment; another one is passed to
    // provoke a refused login.
    static TSMTPSettings settings(int APort, TSMTPConnectionType AType, bool AAuth,
        const QString& APassword = qEnvironmentVariable("TB_TEST_SMTP_PASSWORD"))
    {
        TSMTPSettings s;
        s.Server = qEnvironmentVariable("TB_TEST_SMTP_HOST");
        s.Port = APort;
        s.ConnectionType = AType;
        s.ConnectionTimeout = 10;
        s.NeedAuthentication = AAuth;
        s.Username = qEnvironmentVariable("TB_TEST_SMTP_USER");
        s.Password = APassword;
        return s;
    }

    // Subject and sender name hold characters outside ASCII, so both headers must be encoded to
    // arrive intact. Only HTML is given: the plain part expected on arrival has to be derived from
    // it. The empty last argument names no charset, and utf-8 is expected then.
    static TEmailMessage message(const QString& ATo = QStringLiteral("owner@example.test"))
    {
        TEmailMessage m;
        m.Subject = QStringLiteral("Заказ №42 готов — order ready");
        PrepareEmailMessageBySetting(QStringLiteral("Магазин Тест <shop@example.test>"), ATo, m,
            QStringLiteral("<p>Hello <b>Anna</b>,</p><p>your order is ready.<br>Thank you!</p>"),
            QString());
        return m;
    }

    // googletest builds a new fixture object for each test, so each has its own settings home,
    // made before SetUp and removed after TearDown.
    test::PrivateSettingsHome home;
};

TEST_F(EmailSenderTest, TheMessageArrivesWholeThroughEachKindOfConnection)
{
    struct Case {
        const char* name;
        const char* portVariable;
        TSMTPConnectionType type;
        bool auth;
    };
    // The plain case runs without a login because a password is refused on that port, as the
    // failure test below checks. The two encrypted cases log in.
    const Case cases[] = {
        {"plain", "TB_TEST_SMTP_PLAIN_PORT", TSMTPConnectionType::sctRegular, false},
        {"starttls", "TB_TEST_SMTP_STARTTLS_PORT", TSMTPConnectionType::sctStartTls, true},
        {"tls", "TB_TEST_SMTP_TLS_PORT", TSMTPConnectionType::sctTls, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Other tests of the run send to the same server at the same time,
        // with the same subject: this case's message has a recipient of its own.
        const QString to = QStringLiteral("arrives-%1@example.test").arg(QLatin1String(c.name));
        // Taken before the send, so that messages already stored are neither parsed nor counted.
        const QStringList before = messageFiles();
        // A new sender for each case, so no connection is carried over from the case before.
        TEmailSender sender;
        sender.Initialize(settings(envPort(c.portVariable), c.type, c.auth));
        ASSERT_NO_THROW(sender.Send(message(to)));
        QJsonObject m;
        int arrived = 0;
        for (const QString& file : messageFiles()) {
            if (before.contains(file))
                continue;
            // Each call starts a Python process, which is why older files are passed over first.
            const QJsonObject parsed = parsedMessage(file);
            if (parsed.value(QLatin1String("to")).toString() == to) {
                m = parsed;
                ++arrived;
            }
        }
        // Exactly one: zero means the message was lost, two that it was sent twice. Nothing waits
        // here, so the message must be stored by the time Send returns.
        ASSERT_EQ(arrived, 1);
        // The plain part stands before the HTML one because in multipart/alternative the last part
        // is the preferred one.
        EXPECT_EQ(m.value(QLatin1String("tree")).toString(),
            QStringLiteral("multipart/related\n  multipart/alternative\n"
                           "    text/plain; charset=utf-8\n    text/html; charset=utf-8"));
        EXPECT_EQ(m.value(QLatin1String("subject")).toString(),
            QStringLiteral("Заказ №42 готов — order ready"));
        EXPECT_EQ(m.value(QLatin1String("from_name")).toString(), QStringLiteral("Магазин Тест"));
        EXPECT_EQ(
            m.value(QLatin1String("from_addr")).toString(), QStringLiteral("shop@example.test"));
        // Sender and Reply-To carry the bare address, without the display name that From has.
        EXPECT_EQ(m.value(QLatin1String("sender")).toString(), QStringLiteral("shop@example.test"));
        EXPECT_EQ(
            m.value(QLatin1String("reply_to")).toString(), QStringLiteral("shop@example.test"));
        // The paragraph border becomes an empty line, the <br> a single line break.
        EXPECT_EQ(m.value(QLatin1String("plain")).toString(),
            QStringLiteral("Hello Anna,\n\nyour order is ready.\nThank you!"));
        EXPECT_EQ(m.value(QLatin1String("html")).toString(),
            QStringLiteral("<p>Hello <b>Anna</b>,</p><p>your order is ready.<br>Thank you!</p>"));
        if (c.auth) {
            // Log lines start with the kind of connection and its number, as in "tls 4 AUTH". The
            // multiline option lets ^ match at each line and not just at the start of the log.
            EXPECT_TRUE(smtpLog().contains(
                QRegularExpression(QStringLiteral("^%1 \\d+ AUTH").arg(QLatin1String(c.name)),
                    QRegularExpression::MultilineOption)));
        }
    }
}

TEST_F(EmailSenderTest, EqualSettingsKeepTheConnectionAndAChangedOneOpensANewOne)
{
    TEmailSender sender;
    const TSMTPSettings first =
        settings(envPort("TB_TEST_SMTP_STARTTLS_PORT"), TSMTPConnectionType::sctStartTls, true);
    const qsizetype logStart = smtpLog().size();
    sender.Initialize(first);
    sender.Send(message(QStringLiteral("one@example.test")));
    // Initialize with equal settings must leave the open connection in use, so the second message
    // travels through the first session.
    sender.Initialize(first);
    sender.Send(message(QStringLiteral("two@example.test")));
    TSMTPSettings changed = first;
    // Server, port and login stay the same; the time-out going from 10 to 11 is enough to make the
    // settings unequal.
    changed.ConnectionTimeout = 11;
    sender.Initialize(changed);
    sender.Send(message(QStringLiteral("three@example.test")));
    // One connection for the first two messages, one for the third.
    EXPECT_EQ(sender.ConnectionsOpened(), 2);

    // The connection number of the session each recipient went through.
    const QString log = smtpLog().mid(logStart);
    auto sessionOf = [&log](const QString& ARecipient) {
        const QRegularExpression line(QStringLiteral("^starttls (\\d+) RCPT ")
                + QRegularExpression::escape(ARecipient) + u'$',
            QRegularExpression::MultilineOption);
        return line.match(log).captured(1);
    };
    // Without this check two recipients missing from the log would both give an empty string and
    // pass as the same session.
    ASSERT_FALSE(sessionOf(QStringLiteral("one@example.test")).isEmpty()) << log.toStdString();
    EXPECT_EQ(sessionOf(QStringLiteral("one@example.test")),
        sessionOf(QStringLiteral("two@example.test")));
    EXPECT_NE(sessionOf(QStringLiteral("two@example.test")),
        sessionOf(QStringLiteral("three@example.test")));
}

TEST_F(EmailSenderTest, EachFailureSaysWhatIsWrong)
{
    // The system's own bundle takes the place of the test authority, so the test server's
    // certificate cannot be verified.
    const QString wrongCa = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    struct Case {
        const char* name;
        TSMTPSettings settings;
        QString to;
        QString caFile;
        QString text;
    };
    TSMTPSettings wrongPassword = settings(envPort("TB_TEST_SMTP_STARTTLS_PORT"),
        TSMTPConnectionType::sctStartTls, true, QStringLiteral("not-the-password"));
    TSMTPSettings silent =
        settings(envPort("TB_TEST_SMTP_SILENT_PORT"), TSMTPConnectionType::sctRegular, false);
    // The server on this port never answers as a mail server should, so the case lasts as long as
    // the time-out; 1 instead of 10 keeps it short.
    silent.ConnectionTimeout = 1;
    // The texts are compared whole. For the refused recipient the user sees the reply with its
    // codes, for the other cases a sentence of the program's own. An empty caFile stands for the
    // run's test authority.
    const Case cases[] = {
        {"wrong password", wrongPassword, QStringLiteral("owner@example.test"), {},
            QStringLiteral(
                "Incorrect authentication data.\nPlease check your SMTP user and password.")},
        {"refused recipient",
            settings(envPort("TB_TEST_SMTP_STARTTLS_PORT"), TSMTPConnectionType::sctStartTls, true),
            QStringLiteral("reject@example.test"), {},
            QStringLiteral("550 5.7.1 Relaying denied for this recipient")},
        {"silent server", silent, QStringLiteral("owner@example.test"), {},
            QStringLiteral("Unable to connect.\nPlease increase connection timeout.")},
        {"certificate of another authority",
            settings(envPort("TB_TEST_SMTP_TLS_PORT"), TSMTPConnectionType::sctTls, true),
            QStringLiteral("owner@example.test"), wrongCa,
            QStringLiteral("Unable to connect.\nPlease check your SMTP security settings.")},
        {"login over a plain connection",
            settings(envPort("TB_TEST_SMTP_PLAIN_PORT"), TSMTPConnectionType::sctRegular, true),
            QStringLiteral("owner@example.test"), {},
            QStringLiteral("The server offers no encryption; the password was not sent")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, or the wrong authority of one case would stay in force for the next
        // and hide its real failure.
        ManagerSettings().SetSettings(ServiceKeys::CaFile,
            c.caFile.isEmpty() ? qEnvironmentVariable("TB_TEST_CA_FILE") : c.caFile);
        const qsizetype logStart = smtpLog().size();
        TEmailSender sender;
        sender.Initialize(c.settings);
        // Stays empty if Send does not throw, so the comparison below fails as well.
        QString text;
        try {
            sender.Send(message(c.to));
            ADD_FAILURE() << "sent";
        } catch (const std::exception& E) {
            text = SmtpFailureText(E);
        }
        EXPECT_EQ(text, c.text);
        // Other tests may write to the log meanwhile, so the check below covers their lines too:
        // no test of the run may log in over the plain port.
        const QString log = smtpLog().mid(logStart);
        // Whatever failed, no password went over a connection without TLS.
        EXPECT_FALSE(log.contains(QRegularExpression(
            QStringLiteral("^plain \\d+ AUTH"), QRegularExpression::MultilineOption)))
            << log.toStdString();
    }
}

TEST_F(EmailSenderTest, TheProvidersLookupFillsTheOutgoingServer)
{
    if (qEnvironmentVariableIsEmpty("TB_TEST_MAIL_AUTOCONFIG_URL"))
        GTEST_SKIP() << "the providers' documents are not served";
    ManagerSettings().SetSettings(
        ServiceKeys::MailAutoconfigUrl, qEnvironmentVariable("TB_TEST_MAIL_AUTOCONFIG_URL"));
    TThunderbirdSmtpSettings provider;
    // The blanks around the address must not spoil the lookup.
    ASSERT_TRUE(provider.InitByEmail(QStringLiteral("  shop@example.test ")));
    EXPECT_EQ(provider.Server, QStringLiteral("localhost"));
    EXPECT_EQ(provider.Port, envPort("TB_TEST_SMTP_STARTTLS_PORT"));
    EXPECT_EQ(provider.ConnectionType, QStringLiteral("Secure to regular port (STARTTLS)"));
    EXPECT_TRUE(provider.UseAuth);
    // This provider takes the part before the @ as user name, while plain.test below takes the
    // whole address.
    EXPECT_EQ(provider.Username, QStringLiteral("shop"));

    TThunderbirdSmtpSettings byAddress;
    ASSERT_TRUE(byAddress.InitByEmail(QStringLiteral("anna@ipauth.test")));
    // A provider that asks for no login leaves the user name empty, not filled with the address.
    EXPECT_FALSE(byAddress.UseAuth);
    EXPECT_TRUE(byAddress.Username.isEmpty());
    EXPECT_EQ(byAddress.ConnectionType, QStringLiteral("Regular"));

    TThunderbirdSmtpSettings plain;
    ASSERT_TRUE(plain.InitByEmail(QStringLiteral("anna@plain.test")));
    EXPECT_EQ(plain.ConnectionType, QStringLiteral("Regular"));
    EXPECT_EQ(plain.Username, QStringLiteral("anna@plain.test"));

    // An unknown domain, an empty address, one without @ and one whose domain is made of path
    // steps all have to end in false.
    for (const char* address : {"anna@unknown.test", "", "no-at-sign", "a@../../etc"}) {
        TThunderbirdSmtpSettings none;
        EXPECT_FALSE(none.InitByEmail(QString::fromLatin1(address))) << address;
    }
}

TEST(EmailMessageTest, AddressesAndCharsetsTakeTheirHeaderForm)
{
    TEmailMessage m;
    // The semicolon parts the recipients, while the comma inside the quotes belongs to the name.
    // The blank charset counts as none given, so utf-8 is expected.
    PrepareEmailMessage(QStringLiteral("shop@example.test"),
        QStringLiteral("\"Smith, Anna\" <anna@example.test>; bob@example.test"), true, m,
        QStringLiteral("plain body"), QStringLiteral("  "));
    EXPECT_EQ(m.Charset, QStringLiteral("utf-8"));
    // Without a display name the address serves as the name.
    EXPECT_EQ(m.From.Name, QStringLiteral("shop@example.test"));
    ASSERT_EQ(m.Recipients.size(), 2);
    EXPECT_EQ(m.Recipients[0].Name, QStringLiteral("Smith, Anna"));
    EXPECT_EQ(m.RecipientAddresses(),
        (QStringList{QStringLiteral("anna@example.test"), QStringLiteral("bob@example.test")}));
    // The quotes were dropped when the name was read and must return here, since a bare comma
    // would split the header into two addresses.
    EXPECT_EQ(
        EncodeEmailAddress(m.Recipients[0]), QByteArray("\"Smith, Anna\" <anna@example.test>"));
    // A plain body stands alone: one part, no alternative.
    ASSERT_EQ(m.Parts.size(), 1);
    EXPECT_FALSE(m.Alternative);

    TEmailMessage named;
    // The charset comes as a descriptive label and has to be turned into the name that MIME
    // headers use.
    PrepareEmailMessage(QStringLiteral("x@example.test"), QStringLiteral("y@example.test"), false,
        named, QStringLiteral("<p>x</p>"), QStringLiteral("Unicode (UTF-8)"));
    EXPECT_EQ(named.Charset, QStringLiteral("utf-8"));
    EXPECT_TRUE(named.ToMime().contains("charset=\"utf-8\""));

    // Long subjects outside ASCII: every encoded word within 75 characters.
    const QByteArray subject = EncodeHeaderText(QString(60, QChar(0x0416)));
    for (const QByteArray& word : subject.split(' '))
        EXPECT_LE(word.size(), 75);
}

TEST(HtmlToPlainTextTest, RendersTheTextABrowserShows)
{
    struct Case {
        const char* html;
        const char* text;
    };
    // Paragraphs are parted by an empty line, list items, rows and headings by one line break,
    // cells by a tab. Runs of blanks shrink to one except inside <pre>, and a no-break space is
    // kept beside an ordinary one. An unknown entity, a lone & and a < followed by a blank stay as
    // typed. The <p> inside the script must not start a paragraph, and the blanks on both sides of
    // a removed comment become one.
    const Case cases[] = {
        {"<p>One</p><p>Two</p>", "One\n\nTwo"},
        {"Line<br>next<br/>last", "Line\nnext\nlast"},
        {"  lots   of\n\t blanks  ", "lots of blanks"},
        {"<ul><li>Red</li><li>Green</li></ul>after", "Red\nGreen\nafter"},
        {"<table><tr><th>Item</th><th>Qty</th></tr><tr><td>Shoe</td><td>2</td></tr></table>",
            "Item\tQty\nShoe\t2"},
        {"Tom &amp; Jerry &lt;3 &quot;caf&eacute;&quot; &#8364;5 &#x41; &nbsp;x &bogus; a & b",
            "Tom & Jerry <3 \"café\" €5 A \u00a0x &bogus; a & b"},
        {"<html><head><title>T</title><style>p{color:red}</style></head>"
         "<body><script>alert('x<p>')</script><h1>Title</h1><div>Body <b>bold</b> "
         "text</div></body></html>",
            "Title\nBody bold text"},
        {"<pre>  keep\n    this</pre>", "  keep\n    this"},
        {"a < b and <!-- hidden --> c", "a < b and c"},
    };
    // Both sides are decoded as UTF-8 because the expected texts hold é and €. The HTML is printed
    // on failure to tell which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(HtmlToPlainText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

}  // namespace

}  // namespace tb
