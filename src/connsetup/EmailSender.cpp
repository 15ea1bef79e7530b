/*
 * Hands stored SMTP settings to a mail client, sends messages through it, and finds a provider's
 * outgoing server from an e-mail address. Initialize has to come before Send, as it gives the
 * client its host, security and login. The lookup fetches an XML document, reads it into a small
 * tree and picks the server's fields from there. Its security choice comes out as one of the three
 * value texts that SmtpConnectionTypeOfValue turns into the settings' enum.
 */
#include "connsetup/EmailSender.h"

#include "app/AppSettings.h"
#include "app/DataRelatedMethods.h"
#include "foundation/LogFacade.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

namespace tb {

namespace {

// The three texts are stored data and are compared whole and case-sensitively. With one reworded,
// settings saved under the old text would read as sctRegular.
const QString kRegularValue = QStringLiteral("Regular");
const QString kStartTlsValue = QStringLiteral("Secure to regular port (STARTTLS)");
const QString kTlsValue = QStringLiteral("Secure to dedicated port (TLS)");

// The element's direct children by name, read from a parsed tree of the
// document's few elements.
struct TXmlNode {
    QString Name;
    QString Text;
    QList<TXmlNode> Children;

    const TXmlNode* Child(const QString& AName) const
    {
        for (const TXmlNode& child : Children)
            if (child.Name == AName)
                return &child;
        return nullptr;
    }
    QString ChildText(const QString& AName) const
    {
        const TXmlNode* child = Child(AName);
        return child ? child->Text.trimmed() : QString();
    }
};

// Builds the tree from start, text and end events. False when the document is malformed, cut short
// or has no element; ARoot may be partly filled by then.
bool readXmlTree(const QByteArray& ADocument, TXmlNode& ARoot)
{
    QXmlStreamReader reader(ADocument);
    // The chain of open elements, the innermost last. The pointers into the Children lists stay
    // valid because a node is appended just to the innermost element's list, and none of that
    // list's earlier items is still open.
    QList<TXmlNode*> path;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (path.isEmpty()) {
                if (haveRoot)
                    return false;
                haveRoot = true;
                ARoot.Name = reader.name().toString();
                path << &ARoot;
            } else {
                path.last()->Children.append(TXmlNode{reader.name().toString(), {}, {}});
                path << &path.last()->Children.last();
            }
        } else if (reader.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
        } else if (reader.isCharacters() && !path.isEmpty()) {
            // Text can arrive in several pieces, so it is appended. White space between child
            // elements lands here too, which is why ChildText trims.
            path.last()->Text += reader.text();
        }
    }
    return haveRoot && !reader.hasError();
}

}  // namespace

// Starts from the error's own text and replaces it for time-out, login and TLS failures alone. An
// exception of another class keeps its what() text and the kind "Exception". AKind may be null.
QString SmtpFailureText(const std::exception& AError, QString* AKind)
{
    QString kind = QStringLiteral("Exception");
    QString text = QString::fromUtf8(AError.what());
    if (const auto* smtp = dynamic_cast<const EKqSmtpError*>(&AError)) {
        using K = EKqSmtpError::Kind;
        switch (smtp->ErrorKind()) {
        case K::Timeout:
            kind = QStringLiteral("EIdReadTimeout");
            text = QStringLiteral("Unable to connect.\nPlease increase connection timeout.");
            break;
        case K::Authentication:
            kind = QStringLiteral("EIdSMTPReplyError");
            text = QStringLiteral(
                "Incorrect authentication data.\nPlease check your SMTP user and password.");
            break;
        case K::Tls:
            kind = QStringLiteral("EIdOSSLUnderlyingCryptoError");
            text = QStringLiteral("Unable to connect.\nPlease check your SMTP security settings.");
            break;
        case K::Reply:
            // Not a login problem: the server's own words say what is.
            kind = QStringLiteral("EIdSMTPReplyError");
            break;
        case K::NoEncryption:
        case K::Connection:
        case K::Other:
            break;
        }
    }
    if (AKind)
        *AKind = kind;
    return text;
}

QString SmtpConnectionTypeValue(TSMTPConnectionType AType)
{
    switch (AType) {
    case TSMTPConnectionType::sctStartTls:
        return kStartTlsValue;
    case TSMTPConnectionType::sctTls:
        return kTlsValue;
    case TSMTPConnectionType::sctRegular:
        break;
    }
    return kRegularValue;
}

// The inverse of SmtpConnectionTypeValue. A text that is neither of the two secure ones, an empty
// one included, gives sctRegular, which SetupOf maps to no encryption.
TSMTPConnectionType SmtpConnectionTypeOfValue(const QString& AValue)
{
    if (AValue == kStartTlsValue)
        return TSMTPConnectionType::sctStartTls;
    if (AValue == kTlsValue)
        return TSMTPConnectionType::sctTls;
    return TSMTPConnectionType::sctRegular;
}

TEmailSender::TEmailSender() = default;

TEmailSender::~TEmailSender()
{
    Disconnect();
}

TKqSmtpSetup TEmailSender::SetupOf(const TSMTPSettings& ASettings)
{
    TKqSmtpSetup setup;
    setup.Host = ASettings.Server.trimmed();
    setup.Port = ASettings.Port;
    switch (ASettings.ConnectionType) {
    case TSMTPConnectionType::sctStartTls:
        setup.Security = TKqSmtpSecurity::StartTls;
        break;
    case TSMTPConnectionType::sctTls:
        setup.Security = TKqSmtpSecurity::ImplicitTls;
        break;
    case TSMTPConnectionType::sctRegular:
        setup.Security = TKqSmtpSecurity::None;
        break;
    }
    // Seconds to milliseconds: 30 gives 30000, and a negative setting counts as 0.
    setup.TimeoutMs = qMax(0, ASettings.ConnectionTimeout) * 1000;
    setup.Authenticate = ASettings.NeedAuthentication;
    // Without authentication the login fields keep their defaults, so a change to an unused
    // password leaves the setup as it was.
    if (setup.Authenticate) {
        setup.User = ASettings.Username;
        setup.Password = ASettings.Password;
        setup.LoginMechanism = ASettings.SecurePasswordAuth;
    }
    setup.CaFile = ServiceSetting(ServiceKeys::CaFile);
    return setup;
}

void TEmailSender::Initialize(const TSMTPSettings& ASmtpSettings)
{
    // The client keeps its connection for an equal setup and closes it otherwise.
    FSmtp.Setup(SetupOf(ASmtpSettings));
    FCurrentSmtpSettings = ASmtpSettings;
}

void TEmailSender::Send(const TEmailMessage& AMessage)
{
    // The envelope takes the bare addresses. With no domain argument, the Message-ID uses the
    // domain of the From address.
    FSmtp.Send(AMessage.From.Address, AMessage.RecipientAddresses(), AMessage.ToMime());
}

void TEmailSender::Disconnect()
{
    FSmtp.Disconnect();
}

bool TThunderbirdSmtpSettings::InitByEmail(const QString& AEmail)
{
    try {
        const QString email = AEmail.trimmed();
        if (email.isEmpty() || !email.contains(u'@'))
            return false;
        const QString domain = email.section(u'@', 1).trimmed().toLower();
        // Only a host name may follow the path: nothing that changes the request.
        static const QRegularExpression hostName(QStringLiteral("^[a-z0-9.-]+$"));
        if (domain.isEmpty() || !hostName.match(domain).hasMatch())
            return false;
        QString base = ServiceSetting(ServiceKeys::MailAutoconfigUrl);
        while (base.endsWith(u'/'))
            base.chop(1);
        TKqHTTP http;
        SetHttpProxyParams(http);
        TKqHttpSetup setup;
        setup.SSLVersion = TKqTlsChoice::Auto;
        setup.CaFile = ServiceSetting(ServiceKeys::CaFile);
        setup.Proxy = http.Proxy();
        http.Setup(&setup);
        http.SetReadTimeout(15000);
        const QByteArray document = http.Get(base + QStringLiteral("/v1.1/") + domain);
        return InitFromDocument(document, email);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TThunderbirdSmtpSettings.InitByEmail"));
        return false;
    }
}

// Reads emailProvider/outgoingServer below the root, whose own name is not checked; of several
// such elements the first is used. The fields count only after a true result, since Server and
// Port are written before the socket type is judged. A port that is no number gives 0.
bool TThunderbirdSmtpSettings::InitFromDocument(const QByteArray& ADocument, const QString& AEmail)
{
    const QString email = AEmail.trimmed();
    TXmlNode root;
    if (!readXmlTree(ADocument, root))
        return false;
    const TXmlNode* provider = root.Child(QStringLiteral("emailProvider"));
    const TXmlNode* outgoing =
        provider ? provider->Child(QStringLiteral("outgoingServer")) : nullptr;
    if (!outgoing)
        return false;
    Server = outgoing->ChildText(QStringLiteral("hostname"));
    Port = outgoing->ChildText(QStringLiteral("port")).toInt();
    const QString socketType = outgoing->ChildText(QStringLiteral("socketType"));
    if (socketType.compare(QLatin1String("plain"), Qt::CaseInsensitive) == 0)
        ConnectionType = kRegularValue;
    else if (socketType.compare(QLatin1String("SSL"), Qt::CaseInsensitive) == 0)
        ConnectionType = kTlsValue;
    else if (socketType.compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
        ConnectionType = kStartTlsValue;
    else
        return false;
    // A login is assumed unless the provider recognises clients by IP address, so a missing
    // authentication element also means a login.
    UseAuth = outgoing->ChildText(QStringLiteral("authentication"))
                  .compare(QLatin1String("client-IP-address"), Qt::CaseInsensitive)
        != 0;
    Username.clear();
    if (UseAuth) {
        const QString user = outgoing->ChildText(QStringLiteral("username"));
        if (user == QLatin1String("%EMAILLOCALPART%"))
            Username = email.section(u'@', 0, 0);
        else if (user == QLatin1String("%EMAILADDRESS%"))
            Username = email;
    }
    return true;
}

}  // namespace tb
