/*
 * Sends the wizard's three HTTP requests and turns each outcome, thrown errors included, into a
 * result or text that the wizard can show. Each step builds its own client through NewClient,
 * which reads the proxy, HTTPS and CA settings at that moment. The steps therefore share state
 * through those settings: when the store URL test switches SNI on, clients made later by the same
 * object use it too. Bridge replies are split into lines and judged by the number on the first
 * line, where 0 means success. The configuration request and the bridge test send their links with
 * BridgeSend, while the store URL test uses plain HEAD and GET.
 */
#include "connsetup/WizardHttpSteps.h"

#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "db/ConnectionErrorTexts.h"
#include "db/PHPBridge.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

const QString kPleaseCheckStoreUrl = QStringLiteral("Please, check store URL");

// The lines of a reply as a list of lines reads them: CR LF or LF, a final
// line break ending the last line rather than starting an empty one.
QStringList WizardReplyLines(const QString& AText)
{
    // Splitting an empty text would give a list with one empty line, so an empty reply is returned
    // as no lines at all.
    if (AText.isEmpty())
        return {};
    // CR LF stands first in the pattern so that it counts as one break, not two. "0\r\n5\r\n"
    // splits into "0", "5" and an empty rest, which is then dropped. That leaves the two lines
    // TestBridge insists on.
    QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// The first line as a number; text that is not one counts as -1.
int WizardReplyCode(const QStringList& ALines)
{
    if (ALines.isEmpty())
        return -1;
    bool ok = false;
    // Trimming lets a first line such as " 0 " count as 0. An HTML page or an error text does not
    // convert and gives -1, which no caller takes for success.
    const int code = ALines.constFirst().trimmed().toInt(&ok);
    return ok ? code : -1;
}

// Makes a message fit on one line. The outer breaks are trimmed first so that they don't turn into
// spaces, and "a\r\nb" becomes "a b".
QString WithoutLineBreaks(const QString& AText)
{
    QString text = AText.trimmed();
    text.remove(u'\r');
    text.replace(u'\n', u' ');
    return text;
}

// A bridge link normalised, with "/index.php/" (a shop's front controller
// in the store URL) taken out.
QString WizardBridgeLink(const QString& AUrl)
{
    QString url = NormalizeUrl(AUrl);
    // The bridge file lies beside the shop's files, not behind its front controller:
    // "shop/index.php/b.php" becomes "shop/b.php". The match is case-sensitive and needs the slash
    // on both sides.
    url.replace(QStringLiteral("/index.php/"), QStringLiteral("/"));
    return url;
}

// Goes by words in the error message, in any letter case. TestStoreUrl uses the answer to decide
// whether a second try with SNI makes sense.
bool IsTlsFailure(const EKqHttpError& E)
{
    const QString text = E.Message();
    return text.contains(QLatin1String("SSL"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("TLS"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("certificate"), Qt::CaseInsensitive);
}

// The words for a failed request: the status the shop's server answered, a
// socket failure in words, or the client's own message.
QString RequestFailureText(const std::exception& E)
{
    // Only these four statuses have words of their own. Another one, such as 500, leaves the
    // switch and is described by the exception's message below.
    if (const auto* protocol = dynamic_cast<const EKqHttpProtocolError*>(&E)) {
        switch (protocol->ErrorCode()) {
        case 401:
            return QStringLiteral("Authorization is required");
        case 402:
            return QStringLiteral("Payment is required");
        case 403:
            return QStringLiteral("You don't have permission to access this server.");
        case 404:
            return QStringLiteral("Store URL is not valid");
        default:
            break;
        }
    }
    const QString message = ExceptionText(E);
    if (const QString socket = SocketErrorMessageFromText(message); !socket.isEmpty())
        return socket;
    return WithoutLineBreaks(message);
}

}  // namespace

// Parses a get_config reply. A first line other than 0 means failure, and the second line, if
// there is one, becomes the error text; otherwise AError stays empty.
std::optional<TStoreConfig> TStoreConfig::FromReply(const QByteArray& AReply, QString& AError)
{
    AError.clear();
    QString text = QString::fromUtf8(AReply);
    // Removed before the split because a first line "0<br>" would not convert to a number and
    // would make a good reply look like a failure.
    text.remove(QStringLiteral("<br>"), Qt::CaseInsensitive);
    const QStringList lines = WizardReplyLines(text);
    if (lines.isEmpty() || WizardReplyCode(lines) != 0) {
        AError = lines.size() > 1 ? lines.at(1).trimmed() : QString();
        return std::nullopt;
    }
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        // Only the first "=" separates, so "database_password=a=b" keeps the value "a=b". The
        // value is not trimmed, since spaces may belong to a password. Lines without "=" (the
        // leading "0") or with nothing before it are skipped, and a repeated name keeps its last
        // value.
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    TStoreConfig config;
    config.database_host = values.value(QStringLiteral("database_host"));
    config.database_name = values.value(QStringLiteral("database_name"));
    config.database_table_prefix = values.value(QStringLiteral("database_table_prefix"));
    config.database_username = values.value(QStringLiteral("database_username"));
    config.database_password = values.value(QStringLiteral("database_password"));
    config.store_url = values.value(QStringLiteral("store_url"));
    config.php_version = values.value(QStringLiteral("php_version"));
    config.mysql_server_version = values.value(QStringLiteral("mysql_server_version"));
    config.gzip = values.value(QStringLiteral("gzip"));
    config.temp_dir_writable = values.value(QStringLiteral("temp_dir_writable"));
    return config;
}

bool StoreConfigTravelsInClear(const QString& AStoreUrl)
{
    return !NormalizeUrl(AStoreUrl.trimmed())
                .startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The settings are fixed when the client is set up. A change to Https afterwards reaches only the
// next client, so callers need a new one for it to take effect.
std::unique_ptr<TKqHTTP> TWizardHttpSteps::NewClient() const
{
    auto http = std::make_unique<TKqHTTP>();
    http->SetUserAgent(ProgramUserAgent());
    THTTPClientSettings settings;
    // The copy comes first; the two HTTPS values below then replace those of the proxy frame. In
    // the other order Assign would bring the proxy frame's values back.
    settings.Assign(&HttpSettings);
    settings.SSLVersion = IntToSSLVersion(Https.SslVersion);
    settings.UseSNI = Https.ServerNameIndication;
    const TKqHttpSetup setup = HttpSetupOf(settings, CaFile);
    http->Setup(&setup);
    return http;
}

// Tries HEAD first and decides by the kind of failure whether to follow with GET, repeat with SNI
// or give up. ASniSwitchedOn and the changed Https stay set even if the repeated request fails as
// well.
TWizardStepResult TWizardHttpSteps::TestStoreUrl(
    const QString& AField, QString& ANewFieldText, bool& ASniSwitchedOn)
{
    ANewFieldText.clear();
    ASniSwitchedOn = false;
    TWizardStepResult result;
    const QString field = AField.trimmed();
    if (field.isEmpty())
        return result;  // the wizard says the field is not specified
    const QString url = NormalizeUrl(field + u'/');
    std::unique_ptr<TKqHTTP> http = NewClient();
    // Holds the pointer by reference, so after the SNI retry it asks the new client and not the
    // one it replaced.
    auto passed = [&http] { return http->ResponseCode() >= 200 && http->ResponseCode() <= 299; };
    try {
        // The inner block chooses the second attempt. Whatever is thrown inside its handlers, by
        // the GET, the repeated HEAD or the rethrow, skips the sibling handlers and ends in the
        // outer catch, which writes the failure text.
        try {
            http->Head(url);
        } catch (const EKqHttpProtocolError& E) {
            // Some servers refuse HEAD; what counts is the page itself.
            LogException(E, QStringLiteral("TfmConnectionWizard.URLTest_EIdHTTPProtocolException"));
            http->Get(url);
        } catch (const EKqHttpError& E) {
            // Another kind of failure, or an aborted request, is only logged here. Control goes on
            // to the check after the handlers, which sends a GET unless the client reports a 2xx
            // status.
            if (!IsTlsFailure(E) || dynamic_cast<const EKqHttpAborted*>(&E))
                LogException(E, QStringLiteral("TfmConnectionWizard.URLTest_HEAD"));
            else {
                // With SNI already on there is nothing left to change, so the error goes to the
                // outer catch. With SNI off, the option is switched on and HEAD is sent once more.
                LogException(
                    E, QStringLiteral("TfmConnectionWizard.URLTest_EIdOSSLUnderlyingCryptoError"));
                if (Https.ServerNameIndication)
                    throw;
                // A server that needs the host name in the handshake.
                Https.ServerNameIndication = true;
                ASniSwitchedOn = true;
                // The old client was set up without SNI, so it has to be replaced before the
                // request is repeated.
                http = NewClient();
                http->Head(url);
            }
        }
        if (!passed())
            http->Get(url);
        result.Ok = passed();
        if (!result.Ok)
            result.Message =
                QStringLiteral("HTTP %1").arg(http->ResponseCode()) + u'\n' + kPleaseCheckStoreUrl;
    } catch (const std::exception& E) {
        result.Message = RequestFailureText(E) + u'\n' + kPleaseCheckStoreUrl;
        // ReplyCode is filled only from an exception that carries a status. A status outside 2xx
        // that came back without one appears in the message text alone.
        if (const auto* protocol = dynamic_cast<const EKqHttpProtocolError*>(&E))
            result.ReplyCode = protocol->ErrorCode();
    }
    // A shop that moved to https: the field follows it.
    const QString effective = http->EffectiveUrl();
    if (effective.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        && !field.contains(QLatin1String("https://"), Qt::CaseInsensitive)) {
        QString moved = field;
        if (moved.contains(QLatin1String("http://"), Qt::CaseInsensitive))
            moved.replace(
                QStringLiteral("http://"), QStringLiteral("https://"), Qt::CaseInsensitive);
        else
            moved.prepend(QStringLiteral("https://"));
        ANewFieldText = moved;
    }
    return result;
}

std::optional<TStoreConfig> TWizardHttpSteps::RequestStoreConfig(const QString& AStoreUrl,
    const QString& ABridgeFileName, const QString& ALogin, const QString& APassword,
    QString& AError)
{
    AError.clear();
    const QString context = QStringLiteral("TfmConnectionWizard.GetStoreConfig");
    WriteLog(QStringLiteral("Get store configuration: start"), context);
    const QString store = AStoreUrl.trimmed();
    QString base = store;
    // Without the closing slash the file name would run into the last part of the store URL:
    // "shop" and "b.php" must give "shop/b.php".
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString url = WizardBridgeLink(base + ABridgeFileName);
    // The link without its credentials: those never reach a log.
    WriteLog(QStringLiteral("Get store configuration: ") + url, context);
    std::optional<TStoreConfig> config;
    QString reason;
    bool notFound = false;
    try {
        // The hash is made from login and password together; the log line above was written from
        // the URL before it is added.
        const QString hash =
            TBridgeUrlBase::GenerateBridgeHash(ALogin, APassword, TTbAuthHash::MD5);
        const QString link =
            GetBridgeUrlBase()
                .GenerateBridgeUrl(url, false)
                .AddTaskParam(QStringLiteral("get_config"))
                .AddParam(QStringLiteral("hash"), hash)
                .AddParam(QStringLiteral("random"), TBridgeUrlBase::TimeStampDigest())
                .GetUrl();
        std::unique_ptr<TKqHTTP> http = NewClient();
        // Signed, the credentials in the body: the link's hash never goes
        // on the wire.
        const QByteArray reply = BridgeSend(*http, link);
        // A refused reply leaves config empty and puts the bridge's own words in reason, so it
        // takes the same path below as a thrown error.
        config = TStoreConfig::FromReply(reply, reason);
    } catch (const std::exception& E) {
        WriteLog(QStringLiteral("Get store configuration: Error ") + ExceptionText(E), context);
        if (const auto* protocol = dynamic_cast<const EKqHttpProtocolError*>(&E))
            notFound = protocol->ErrorCode() == 404;
        reason = ExceptionText(E);
    }
    if (config) {
        WriteLog(QStringLiteral("Get store configuration: successful"), context);
    } else {
        // A 404 gives two lines, with advice in place of the technical reason. A reply "1"
        // followed by "Wrong hash" gives three: this one, the reason and the request to check the
        // URL. An empty reason adds no line.
        QStringList lines{QStringLiteral("Cannot retrieve config data.")};
        if (notFound) {
            lines << QStringLiteral("Please check with your hosting provider or contact our "
                                    "support to get assistance on it");
        } else {
            QString because = SocketErrorMessageFromText(reason);
            if (because.isEmpty())
                because = WithoutLineBreaks(reason);
            if (!because.isEmpty())
                lines << because;
            lines << kPleaseCheckStoreUrl;
        }
        AError = lines.join(u'\n');
    }
    WriteLog(QStringLiteral("Get store configuration: finished"), context);
    return config;
}

// Passes only on a two-line reply that starts with 0: "0" and "5" set AVersion to "5". An HTTP or
// connection error gives a message but leaves AShowWhenSilent false, so a silent caller stays
// silent.
TWizardStepResult TWizardHttpSteps::TestBridge(const QString& ABridgeUrl, const QString& ALogin,
    const QString& APassword, QString& AVersion, bool& AShowWhenSilent)
{
    AVersion.clear();
    AShowWhenSilent = false;
    const QString context = QStringLiteral("TfmConnectionWizard.TestBridgeConnection");
    WriteLog(QStringLiteral("Test bridge connection: start"), context);
    WriteLog(
        QStringLiteral("Test bridge connection: ") + NormalizeUrl(ABridgeUrl.trimmed()), context);
    TWizardStepResult result;
    try {
        // The link carries the hash, so the log line above uses the plain bridge URL instead.
        const QString link = WizardBridgeLink(TBridgeUrlBase::GetVersionURL(
            ABridgeUrl.trimmed(), ALogin, APassword, false, TTbAuthHash::MD5));
        std::unique_ptr<TKqHTTP> http = NewClient();
        const QStringList lines = WizardReplyLines(QString::fromUtf8(BridgeSend(*http, link)));
        const int code = WizardReplyCode(lines);
        if (lines.size() == 2 && code == 0) {
            result.Ok = true;
            AVersion = lines.at(1).trimmed();
            result.Message =
                QStringLiteral("Bridge test is successful. Current PHP Bridge version: \"%1\"")
                    .arg(AVersion);
        } else {
            // A bridge that answered with its own error says it even to a
            // silent test; anything else is not a bridge.
            AShowWhenSilent = lines.size() == 2 && code != 0;
            // Only the second line is quoted. "<br>" is replaced after the split, so the added
            // breaks cannot change the line count that decided the result.
            QString response = lines.size() > 1 ? lines.at(1) : QString();
            response.replace(QStringLiteral("<br>"), QStringLiteral("\n"), Qt::CaseInsensitive);
            result.Message =
                QStringLiteral("Bridge test failed. Server response:\n%1").arg(response);
        }
    } catch (const std::exception& E) {
        if (const auto* protocol = dynamic_cast<const EKqHttpProtocolError*>(&E))
            result.ReplyCode = protocol->ErrorCode();
        result.Message = QStringLiteral("Bridge test failed. Error:\n%1").arg(ExceptionText(E));
    }
    if (result.Ok)
        WriteLog(QStringLiteral("Test bridge connection: successful"), context);
    else
        WriteLog(QStringLiteral("Test bridge connection: Error ") + result.Message, context);
    WriteLog(QStringLiteral("Test bridge connection: finished"), context);
    return result;
}

}  // namespace tb
