/*
 * Implements comparison and resetting for the connection records, and the conversions between
 * their enumerations and stored texts or numbers. Resetting assigns a freshly built object in most
 * records and then sets the ports, passing the proxy port down to the nested proxy record.
 * Comparison goes field by field and hands nested proxies to their own Equals. The conversions
 * that read stored data fall back to a fixed value for unknown input.
 */
#include "settings/SettingsTypes.h"

#include "settings/SettingsText.h"

#include <QtCore/QSysInfo>

namespace tb {

// Texts are compared exactly, so a server name in another letter case counts as a change. The
// proxy's fields count even while Using is false.
bool TProxySettings::Equals(const TProxySettings& AValue) const
{
    return Using == AValue.Using && Server == AValue.Server && Username == AValue.Username
        && Password == AValue.Password && Port == AValue.Port && ProxyType == AValue.ProxyType;
}

// The whole record is reset first, which puts the HTTP proxy port in place; the caller's port must
// therefore be set afterwards.
void TProxySettings::SetDefaultValue(TPortNumber APort)
{
    *this = TProxySettings();
    Port = APort;
}

void THTTPTunnelSettings::SetDefaultValue()
{
    Using = false;
    URL.clear();
    Proxy.SetDefaultValue(HTTPProxyDefaultPort);
}

bool TSSHClientSettings::IsEqual(const TSSHClientSettings& AValue) const
{
    const bool same = Using == AValue.Using && Host == AValue.Host && Port == AValue.Port
        && HostSameAsDBHost == AValue.HostSameAsDBHost && Username == AValue.Username
        && LocalPort == AValue.LocalPort && RemovePort == AValue.RemovePort
        && WaitTime == AValue.WaitTime && AuthType == AValue.AuthType;
    if (!same)
        return false;
    // Both sides have the same AuthType by now, so either may decide. With password
    // authentication, two records that differ only in PrivateKey are equal.
    if (AuthType == TAuthType::atByPassword)
        return Password == AValue.Password;
    return PrivateKey == AValue.PrivateKey;
}

void TSSHClientSettings::SetDefaultValue()
{
    *this = TSSHClientSettings();
}

// The first assignment already restores the nested records through their member defaults; the two
// calls then apply each record's own reset rule, so a rule that goes beyond those defaults would
// hold here too.
void TMySQLSettings::SetDefaultValue()
{
    *this = TMySQLSettings();
    SSHSettings.SetDefaultValue();
    HTTPTunnelSettings.SetDefaultValue();
}

// Every field takes part, so a field added to the record must be added here as well.
bool TBridgeSettings::Equals(const TBridgeSettings& AValue) const
{
    return BridgeURL == AValue.BridgeURL && AuthHash == AValue.AuthHash && Login == AValue.Login
        && Password == AValue.Password && BlockSize == AValue.BlockSize
        && PackageSize == AValue.PackageSize && IsOptimizeSpeed == AValue.IsOptimizeSpeed
        && Database == AValue.Database && Prefix == AValue.Prefix
        && DatabaseCharset == AValue.DatabaseCharset && Proxy.Equals(AValue.Proxy);
}

void TBridgeSettings::SetDefaultValue()
{
    *this = TBridgeSettings();
    Proxy.SetDefaultValue(HTTPProxyDefaultPort);
}

bool TCloudSettings::Equals(const TCloudSettings& AValue) const
{
    return FCloudURL == AValue.FCloudURL && FAuthHash == AValue.FAuthHash && FLogin == AValue.FLogin
        && FPassword == AValue.FPassword && FMaxGetDumpBlockSize == AValue.FMaxGetDumpBlockSize
        && FBlockSize == AValue.FBlockSize && FIsOptimizeSpeed == AValue.FIsOptimizeSpeed
        && FCloudUsingFTP == AValue.FCloudUsingFTP && Database == AValue.Database
        && FSessionKey == AValue.FSessionKey && FPrefix == AValue.FPrefix
        && FProxy.Equals(AValue.FProxy);
}

void TCloudSettings::SetDefaultValue()
{
    *this = TCloudSettings();
    FProxy.SetDefaultValue(HTTPProxyDefaultPort);
}

// Unlike the SSH record, both Password and PrivateKey count whichever AuthType is chosen. " 775"
// and "775" are the same permissions, since these two texts are trimmed first.
bool TFTPClientSettings::Equals(const TFTPClientSettings& AValue) const
{
    return FileProtocol == AValue.FileProtocol && FSslVersion == AValue.FSslVersion
        && FSftpCiphers == AValue.FSftpCiphers && Server == AValue.Server && Port == AValue.Port
        && Username == AValue.Username && AuthType == AValue.AuthType && Password == AValue.Password
        && PrivateKey == AValue.PrivateKey && PassiveMode == AValue.PassiveMode
        && ConnectTimeout == AValue.ConnectTimeout
        && TrimText(FolderPermissions) == TrimText(AValue.FolderPermissions)
        && TrimText(FilePermissions) == TrimText(AValue.FilePermissions)
        && Proxy.Equals(AValue.Proxy);
}

void TFTPClientSettings::SetDefaultValue()
{
    *this = TFTPClientSettings();
    Port = FTPDefaultPort;
    Proxy.SetDefaultValue(HTTPProxyDefaultPort);
    // Has to come after the reset above, which leaves 8080 in the proxy; the result is 8021, as in
    // a newly built record.
    Proxy.Port = FTPProxyDefaultPort;
}

bool TSMTPSettings::Equals(const TSMTPSettings& AValue) const
{
    return ConnectionType == AValue.ConnectionType && Server == AValue.Server && Port == AValue.Port
        && ConnectionTimeout == AValue.ConnectionTimeout
        && NeedAuthentication == AValue.NeedAuthentication && Username == AValue.Username
        && Password == AValue.Password && SecurePasswordAuth == AValue.SecurePasswordAuth;
}

void TSMTPSettings::SetDefaultValue()
{
    *this = TSMTPSettings();
    Port = SMTPDefaultPort;
}

// Copies field by field, so a new field needs its own line here.
void THTTPClientSettings::Assign(const THTTPClientSettings* Source)
{
    if (Source == nullptr) {
        *this = THTTPClientSettings();
        return;
    }
    Proxy = Source->Proxy;
    SSLVersion = Source->SSLVersion;
    UseSNI = Source->UseSNI;
}

QString ProxyTypeToStr(TProxyType AValue)
{
    switch (AValue) {
    case TProxyType::ptHttp:
        return QStringLiteral("HTTP");
    case TProxyType::ptFtp:
        return QStringLiteral("FTP");
    }
    // Reached only by a number cast to the type without a matching name, as both named values
    // return above.
    throw EInvalidArgument(QStringLiteral("Proxy Type Not Supported"));
}

// Letter case does not matter, but the rest must match exactly: "sha256" gives SHA256, while an
// empty text or " SHA256" gives MD5.
TTbAuthHash StrToAuthHash(const QString& AValue)
{
    return AValue.compare(QLatin1String("SHA256"), Qt::CaseInsensitive) == 0 ? TTbAuthHash::SHA256
                                                                             : TTbAuthHash::MD5;
}

QString AuthHashToStr(TTbAuthHash AValue)
{
    return AValue == TTbAuthHash::SHA256 ? QStringLiteral("SHA256") : QStringLiteral("MD5");
}

// Numbers outside 0 to 5 become Auto, so -1 and 6 are accepted without an error while 5 gives
// TLSv1_2. The upper bound is the last enumerator and has to move if a later version is added.
TSSLVersion IntToSSLVersion(int AValue)
{
    if (AValue < 0 || AValue > static_cast<int>(TSSLVersion::TLSv1_2))
        return TSSLVersion::Auto;
    return static_cast<TSSLVersion>(AValue);
}

int SSLVersionToInt(TSSLVersion AValue)
{
    return static_cast<int>(AValue);
}

// The returned reference stays valid until the program ends, so callers need not copy the text.
const QString& ProgramUserAgent()
{
    // Built on first use (a function-local static is initialised once, even
    // when threads race for it).
    static const QString agent = QStringLiteral("Mozilla/5.0 (X11; Linux ")
        + QSysInfo::currentCpuArchitecture()
        + QStringLiteral(")  AppleWebKit/537.36 (KHTML, like Gecko)")
        + QStringLiteral(" Chrome/51.0.2704.103 Safari/537.36");
    return agent;
}

}  // namespace tb
