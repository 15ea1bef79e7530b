/*
 * Carries out remote file operations through one FTP client, ftp_, which the methods share. The
 * constructor translates the settings into the client's setup, and Connect is a separate step
 * after it. Short commands go through Run, while transfers and listings call the client directly.
 * Both routes turn the client's EKqFtpError into EFTPClientError, so callers have one exception
 * type to handle for these calls.
 */
#include "transfer/FtpSession.h"

#include "transfer/FTPClient.h"
#include "transfer/FtpListParser.h"

#include <QtCore/QDateTime>

namespace tb {

namespace {

// Keeps the message, reply code and connection-failure flag. Being noreturn, it lets methods with
// a result end in a catch block without a return.
[[noreturn]] void rethrowFtpError(const EKqFtpError& e)
{
    throw EFTPClientError(e.message(), e.ReplyCode(), e.IsConnectionFailure());
}

QByteArray ftpSessionCommand(const char* verb, const QString& path)
{
    return QByteArray(verb) + ' ' + path.toUtf8();
}

}  // namespace

TFtpSession::TFtpSession(
    const TFTPClientSettings& ASettings, const QString& ACaFile, const TRemoteLog& ALog)
{
    TKqFtpSetup setup;
    setup.host = ASettings.Server;
    setup.port = ASettings.Port;
    setup.user = ASettings.Username;
    setup.password = ASettings.Password;
    // Any protocol other than these two ends up without encryption.
    setup.security = ASettings.FileProtocol == TFileProtocol::fpFTPS ? TKqFtpSecurity::Implicit
        : ASettings.FileProtocol == TFileProtocol::fpFTPES           ? TKqFtpSecurity::Explicit
                                                                     : TKqFtpSecurity::None;
    setup.passive = ASettings.PassiveMode;
    setup.timeoutSeconds = ASettings.ConnectTimeout;
    setup.caFile = ACaFile;
    if (ASettings.Proxy.Using) {
        // An FTP proxy gets only host and port; every other proxy type is set up as an HTTP proxy,
        // with its login.
        if (ASettings.Proxy.ProxyType == TProxyType::ptFtp) {
            setup.ftpProxy = true;
            setup.ftpProxyHost = ASettings.Proxy.Server;
            setup.ftpProxyPort = ASettings.Proxy.Port;
        } else {
            setup.httpProxy.Using = true;
            setup.httpProxy.Server = ASettings.Proxy.Server;
            setup.httpProxy.Port = ASettings.Proxy.Port;
            setup.httpProxy.Username = ASettings.Proxy.Username;
            setup.httpProxy.Password = ASettings.Proxy.Password;
        }
    }
    ftp_.Setup(setup);
    if (ALog)
        ftp_.SetTrace(ALog);
}

TKqFtpReply TFtpSession::Run(const QList<QByteArray>& ACommands, bool AAllowFailure)
{
    try {
        return ftp_.Command(ACommands, AAllowFailure);
    } catch (const EKqFtpError& e) {
        rethrowFtpError(e);
    }
}

void TFtpSession::Connect()
{
    try {
        ftp_.Connect();
    } catch (const EKqFtpError& e) {
        rethrowFtpError(e);
    }
}

QString TFtpSession::CheckFolder(const QString& APath)
{
    // The code below needs the reply to PWD, the last command, since it carries the folder name as
    // the server spells it.
    const TKqFtpReply reply = Run({ftpSessionCommand("CWD", APath), "PWD"});
    // 257 "<folder>" ...: a quote inside the name is doubled.
    const QString& text = reply.text;
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (reply.code != 257 || open < 0)
        return APath;
    QString out;
    // Reads up to the closing quote: 257 "/a ""b""" gives /a "b". Without a usable name the
    // caller's path is returned.
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            break;
        }
        out += text[i];
    }
    return out.isEmpty() ? APath : out;
}

void TFtpSession::MakeFolder(const QString& APath, const QString& APermissions)
{
    Run({ftpSessionCommand("MKD", APath)});
    // Sent apart from MKD and allowed to fail, so a server that refuses SITE CHMOD still leaves
    // the new folder in place.
    Run({"SITE CHMOD " + APermissions.toUtf8() + ' ' + APath.toUtf8()}, true);
}

void TFtpSession::SetPermissions(const QString& APath, int APermissions)
{
    // The number is written in decimal digits, which the server reads as octal: pass 755, not
    // 0755, which would be sent as 493.
    Run({"SITE CHMOD " + QByteArray::number(APermissions) + ' ' + APath.toUtf8()}, true);
}

void TFtpSession::RemoveFile(const QString& APath)
{
    Run({ftpSessionCommand("DELE", APath)});
}

void TFtpSession::RemoveFolder(const QString& APath)
{
    Run({ftpSessionCommand("RMD", APath)});
}

void TFtpSession::Rename(const QString& AFrom, const QString& ATo)
{
    // Both commands go in one call because RNTO must directly follow RNFR.
    Run({ftpSessionCommand("RNFR", AFrom), ftpSessionCommand("RNTO", ATo)});
}

qint64 TFtpSession::Size(const QString& APath)
{
    // Sizes are byte counts only in binary mode.
    const TKqFtpReply reply = Run({"TYPE I", ftpSessionCommand("SIZE", APath)}, true);
    // Refusal is allowed above, so an unknown size shows as -1 instead of an exception.
    if (reply.code != 213)
        return -1;
    bool ok = false;
    // The text still starts with the code: "213 1024" loses its first four characters and gives
    // 1024.
    const qint64 size = reply.text.mid(4).trimmed().toLongLong(&ok);
    return ok ? size : -1;
}

void TFtpSession::Download(
    const QString& APath, QIODevice* ATarget, const TRemoteProgress& AProgress)
{
    try {
        ftp_.Download(APath, ATarget, AProgress);
    } catch (const EKqFtpError& e) {
        rethrowFtpError(e);
    }
}

void TFtpSession::Upload(QIODevice* ASource, const QString& APath, const TRemoteProgress& AProgress)
{
    try {
        ftp_.Upload(APath, ASource, AProgress);
    } catch (const EKqFtpError& e) {
        rethrowFtpError(e);
    }
}

TFTPClientListItems TFtpSession::List(const QString& AFolder)
{
    // Servers announce MLSD under the feature name MLST. The same flag picks the command and the
    // parser's format, and the two must agree or the lines would not be recognised.
    const bool mlsd = ftp_.HasFeature(QStringLiteral("MLST"));
    try {
        const QByteArray data = ftp_.List(AFolder, mlsd ? "MLSD" : "LIST");
        return ParseFtpListing(data, mlsd, QDateTime::currentDateTimeUtc());
    } catch (const EKqFtpError& e) {
        rethrowFtpError(e);
    }
}

}  // namespace tb
