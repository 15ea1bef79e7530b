/*
 * Converts between the enums of the connection records and the texts or numbers stored in
 * settings, and maps some enums on to what the network code needs: URL schemes, TLS protocol sets
 * and SSH cipher names. The functions keep no state. Text that is not recognised does not raise an
 * error but falls back to a fixed choice, such as direct, password or plain FTP. Where a chosen
 * SSL version or cipher is not available, a substitute is returned and a line is logged.
 */
#include "settings/ConnectionConversions.h"

#include "foundation/LogFacade.h"
#include "settings/SettingsText.h"

namespace tb {

TDatabaseConnectionType StrToDatabaseConnectionType(const QString& AValue)
{
    // Blanks and letter case are dropped before comparing, so " SSH " is read as "ssh".
    const QString text = TrimText(AValue).toLower();
    if (text == QLatin1String("tunnel"))
        return TDatabaseConnectionType::dctTunnel;
    if (text == QLatin1String("bridge"))
        return TDatabaseConnectionType::dctBridge;
    if (text == QLatin1String("ssh"))
        return TDatabaseConnectionType::dctSsh;
    if (text == QLatin1String("cloud"))
        return TDatabaseConnectionType::dctCloud;
    // Empty and unknown texts end here together with "direct" itself.
    return TDatabaseConnectionType::dctDirect;
}

QString DatabaseConnectionTypeToStr(TDatabaseConnectionType AValue)
{
    switch (AValue) {
    case TDatabaseConnectionType::dctTunnel:
        return QStringLiteral("tunnel");
    case TDatabaseConnectionType::dctBridge:
        return QStringLiteral("bridge");
    case TDatabaseConnectionType::dctSsh:
        return QStringLiteral("ssh");
    case TDatabaseConnectionType::dctCloud:
        return QStringLiteral("cloud");
    case TDatabaseConnectionType::dctDirect:
        break;
    }
    // Reached for dctDirect, and also for a number cast to the enum that matches no case.
    return QStringLiteral("direct");
}

QString AuthTypeToStr(TAuthType AValue)
{
    return AValue == TAuthType::atByKeyFile ? QStringLiteral("ByKeyFile")
                                            : QStringLiteral("ByPassword");
}

// Ignores letter case but does not trim, unlike the protocol and connection type readers:
// "bykeyfile" matches, " ByKeyFile" does not and gives atByPassword.
TAuthType StrToAuthType(const QString& AValue)
{
    return AValue.compare(QLatin1String("ByKeyFile"), Qt::CaseInsensitive) == 0
        ? TAuthType::atByKeyFile
        : TAuthType::atByPassword;
}

TFileProtocol StrToFileProtocol(const QString& AValue)
{
    const QString text = TrimText(AValue).toUpper();
    if (text == QLatin1String("SFTP"))
        return TFileProtocol::fpSFTP;
    if (text == QLatin1String("FTPS"))
        return TFileProtocol::fpFTPS;
    if (text == QLatin1String("FTPES"))
        return TFileProtocol::fpFTPES;
    // Unknown text means plain, unencrypted FTP, the same result as "FTP".
    return TFileProtocol::fpFTP;
}

QString FileProtocolToStr(TFileProtocol AValue)
{
    switch (AValue) {
    case TFileProtocol::fpSFTP:
        return QStringLiteral("SFTP");
    case TFileProtocol::fpFTPS:
        return QStringLiteral("FTPS");
    case TFileProtocol::fpFTPES:
        return QStringLiteral("FTPES");
    case TFileProtocol::fpFTP:
        break;
    }
    return QStringLiteral("FTP");
}

QString FileProtocolToUrlScheme(TFileProtocol AValue)
{
    switch (AValue) {
    case TFileProtocol::fpFTP:
        return QStringLiteral("ftp://");
    case TFileProtocol::fpSFTP:
        return QStringLiteral("sftp://");
    case TFileProtocol::fpFTPS:
        return QStringLiteral("ftps://");
    case TFileProtocol::fpFTPES:
        return QStringLiteral("ftpes://");
    }
    // Only a value outside the enum gets here, since the four cases above return.
    return {};
}

TSSLVersion StrToSSLVersion(const QString& AValue)
{
    // Text that is not a number is treated as 0 before the conversion.
    return IntToSSLVersion(TextToIntDef(AValue, 0));
}

TSSLVersion SSLVersionFromInteger(int AValue)
{
    return IntToSSLVersion(AValue);
}

int SSLVersionToInteger(TSSLVersion AValue)
{
    return SSLVersionToInt(AValue);
}

// A fixed TLS version gives a set with that one protocol, so no other version can be negotiated.
// Only Auto gives a range.
TTlsProtocols SSLVersionToTlsProtocols(TSSLVersion AValue)
{
    switch (AValue) {
    case TSSLVersion::SSLv2:
    case TSSLVersion::SSLv3:
        // Logged because the connection will use another version than the profile asks for.
        LogStr(QStringLiteral("SSL 2.0 and 3.0 are not available; TLS 1.2 is used instead"),
            QStringLiteral("SSLVersionToTlsProtocols"));
        return TTlsProtocol::Tls1_2;
    case TSSLVersion::TLSv1:
        return TTlsProtocol::Tls1_0;
    case TSSLVersion::TLSv1_1:
        return TTlsProtocol::Tls1_1;
    case TSSLVersion::TLSv1_2:
        return TTlsProtocol::Tls1_2;
    case TSSLVersion::Auto:
        break;
    }
    // Auto allows TLS 1.2 and 1.3 and leaves out 1.0 and 1.1, which have to be chosen explicitly.
    return TTlsProtocols(TTlsProtocol::Tls1_2) | TTlsProtocol::Tls1_3;
}

// The check relies on scAES256_cbc being the last enumerator; one added after it would be turned
// into scAuto until the bound is moved. The enum's numbers are what profiles store, so reordering
// it would change the meaning of saved settings.
TSftpCiphers IntToSftpCiphers(int AValue)
{
    if (AValue < 0 || AValue > static_cast<int>(TSftpCiphers::scAES256_cbc))
        return TSftpCiphers::scAuto;
    return static_cast<TSftpCiphers>(AValue);
}

TSftpCiphers StrToSftpCiphers(const QString& AValue)
{
    return IntToSftpCiphers(TextToIntDef(AValue, 0));
}

int SftpCiphersToInt(TSftpCiphers AValue)
{
    return static_cast<int>(AValue);
}

// Returns the cipher name as the SSH protocol spells it. The result is never empty: whatever has
// no name of its own here gets "aes128-ctr".
QString SftpCiphersToSshCipher(TSftpCiphers AValue)
{
    switch (AValue) {
    case TSftpCiphers::scAES128_cbc:
        return QStringLiteral("aes128-cbc");
    case TSftpCiphers::scTripleDES_cbc:
        return QStringLiteral("3des-cbc");
    case TSftpCiphers::scAES192_ctr:
        return QStringLiteral("aes192-ctr");
    case TSftpCiphers::scAES192_cbc:
        return QStringLiteral("aes192-cbc");
    case TSftpCiphers::scAES256_ctr:
        return QStringLiteral("aes256-ctr");
    case TSftpCiphers::scAES256_cbc:
        return QStringLiteral("aes256-cbc");
    // These can still be stored in a profile, so they are accepted and logged by number, then
    // replaced by the automatic cipher.
    case TSftpCiphers::scBlowfish_ctr:
    case TSftpCiphers::scBlowfish_cbc:
    case TSftpCiphers::scCast128_ctr:
    case TSftpCiphers::scCast128_cbc:
    case TSftpCiphers::scTripleDES_ctr:
        LogStr(QStringLiteral("SFTP cipher %1 is not available; the automatic cipher is used")
                   .arg(SftpCiphersToInt(AValue)),
            QStringLiteral("SftpCiphersToSshCipher"));
        break;
    case TSftpCiphers::scAES128_ctr:
    case TSftpCiphers::scAuto:
        break;
    }
    // Shared by scAuto, scAES128_ctr and the unavailable ciphers; the first two arrive without a
    // log line because nothing is being replaced.
    return QStringLiteral("aes128-ctr");
}

TProxyType StrToProxyType(const QString& AValue)
{
    // Anything but "FTP", including an empty setting, means an HTTP proxy.
    return TrimText(AValue).toUpper() == QLatin1String("FTP") ? TProxyType::ptFtp
                                                              : TProxyType::ptHttp;
}

}  // namespace tb
