// The typed connection records of a profile and the web addresses derived
// from its keys.
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/SettingsText.h"

namespace {

QString K(const char* name)
{
    return QString::fromLatin1(name);
}

// Using, host, port, login, password.
const char* const kHttpProxyKeys[] = {"UseWWWProxyServer", "UseWWWProxyServerName",
    "UseWWWProxyServerPort", "UseWWWProxyUserName", "UseWWWProxyUserPassword"};
const char* const kFtpProxyKeys[] = {"UseFTPProxyServer", "UseFTPProxyServerName",
    "UseFTPProxyServerPort", "UseFTPProxyUserName", "UseFTPProxyUserPassword"};

// Removes one trailing "/" and puts "http://" in front of a bare host.
QString finishUrl(const QString& AUrl)
{
    if (AUrl.isEmpty())
        return AUrl;
    QString url = AUrl;
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    const QString trimmed = TrimText(url);
    if (!trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        url = QStringLiteral("http://") + url;
    return url;
}

QString cutBeforeLastSlash(const QString& AUrl)
{
    const qsizetype slash = AUrl.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : TrimText(AUrl.left(slash));
}

}  // namespace

TProxySettings TConfigItem::ReadProxy(const char* const* AKeys, TPortNumber APort) const
{
    TProxySettings proxy;
    proxy.SetDefaultValue(APort);
    proxy.Using = GetBooleanSettings(K(AKeys[0]));
    if (proxy.Using) {
        proxy.Server = TrimText(GetSettings(K(AKeys[1])));
        proxy.Using = !proxy.Server.isEmpty();
        if (proxy.Using) {
            proxy.Port = GetIntegerSettings(K(AKeys[2]));
            proxy.Username = GetSettings(K(AKeys[3]));
            proxy.Password = GetSettings(K(AKeys[4]));
        }
    }
    return proxy;
}

void TConfigItem::WriteProxy(const char* const* AKeys, const TProxySettings& A)
{
    const QString server = TrimText(A.Server);
    SetBooleanSettings(K(AKeys[0]), A.Using && !server.isEmpty());
    SetSettings(K(AKeys[1]), server);
    SetIntegerSettings(K(AKeys[2]), A.Port);
    SetSettings(K(AKeys[3]), A.Username);
    SetSettings(K(AKeys[4]), A.Password);
}

TProxySettings TConfigItem::HTTPProxySettings() const
{
    return ReadProxy(kHttpProxyKeys, HTTPProxyDefaultPort);
}

void TConfigItem::SetHTTPProxySettings(const TProxySettings& A)
{
    WriteProxy(kHttpProxyKeys, A);
}

TProxySettings TConfigItem::FTPProxySettings() const
{
    TProxySettings proxy = ReadProxy(kFtpProxyKeys, FTPProxyDefaultPort);
    if (GetBooleanSettings(K(kFtpProxyKeys[0])))
        proxy.ProxyType = StrToProxyType(GetSettings(QStringLiteral("UseFTPProxyType")));
    return proxy;
}

void TConfigItem::SetFTPProxySettings(const TProxySettings& A)
{
    WriteProxy(kFtpProxyKeys, A);
    SetSettings(QStringLiteral("UseFTPProxyType"), ProxyTypeToStr(A.ProxyType));
}

TSSHClientSettings TConfigItem::SSHSettings() const
{
    TSSHClientSettings ssh;
    ssh.SetDefaultValue();
    ssh.Using = UsingSSH();
    if (!ssh.Using)
        return ssh;
    ssh.Host = GetSettings(QStringLiteral("SSHHost"));
    ssh.Port = GetIntegerSettings(QStringLiteral("SSHPort"));
    ssh.Username = GetSettings(QStringLiteral("SSHUser"));
    ssh.AuthType = StrToAuthType(GetSettings(QStringLiteral("SSHAuthType")));
    ssh.Password = GetSettings(QStringLiteral("SSHPassword"));
    ssh.PrivateKey = GetSettings(QStringLiteral("SSHPrivateKey"));
    ssh.HostSameAsDBHost = GetBooleanSettings(QStringLiteral("SSHHostSameAsDBHost"));
    ssh.LocalPort = GetIntegerSettings(QStringLiteral("LocalTunnelPort"));
    ssh.RemovePort = GetIntegerSettings(QStringLiteral("RemoteTunnelPort"));
    ssh.WaitTime = GetIntegerSettings(QStringLiteral("SSHTimeOut"));
    return ssh;
}

void TConfigItem::SetSSHSettings(const TSSHClientSettings& A)
{
    SetBooleanSettings(QStringLiteral("UseSSH"), A.Using);
    SetSettings(QStringLiteral("SSHHost"), A.Host);
    SetIntegerSettings(QStringLiteral("SSHPort"), A.Port);
    SetSettings(QStringLiteral("SSHUser"), A.Username);
    SetSettings(QStringLiteral("SSHAuthType"), AuthTypeToStr(A.AuthType));
    SetSettings(QStringLiteral("SSHPassword"), A.Password);
    SetSettings(QStringLiteral("SSHPrivateKey"), A.PrivateKey);
    SetBooleanSettings(QStringLiteral("SSHHostSameAsDBHost"), A.HostSameAsDBHost);
    SetIntegerSettings(QStringLiteral("LocalTunnelPort"), A.LocalPort);
    SetIntegerSettings(QStringLiteral("RemoteTunnelPort"), A.RemovePort);
    SetIntegerSettings(QStringLiteral("SSHTimeOut"), A.WaitTime);
}

THTTPTunnelSettings TConfigItem::HTTPTunnelSettings() const
{
    THTTPTunnelSettings tunnel;
    tunnel.Using = GetBooleanSettings(QStringLiteral("Use_HTTP_Tunnel"));
    tunnel.URL = GetSettings(QStringLiteral("HTTP_Tunnel_URL"));
    tunnel.Proxy = HTTPProxySettings();
    return tunnel;
}

void TConfigItem::SetHTTPTunnelSettings(const THTTPTunnelSettings& A)
{
    SetBooleanSettings(QStringLiteral("Use_HTTP_Tunnel"), A.Using);
    SetSettings(QStringLiteral("HTTP_Tunnel_URL"), A.URL);
    SetHTTPProxySettings(A.Proxy);
}

TMySQLSettings TConfigItem::MySQLSettings() const
{
    TMySQLSettings mysql;
    mysql.Server = TrimText(GetSettings(QStringLiteral("DatabaseUrl")));
    mysql.Port = GetIntegerSettings(QStringLiteral("DatabasePort"));
    mysql.Username = TrimText(GetSettings(QStringLiteral("DatabaseUserName")));
    mysql.Password = GetSettings(QStringLiteral("DatabasePassword"));
    mysql.Database = TrimText(GetSettings(QStringLiteral("DatabaseName")));
    mysql.Prefix = TrimText(GetSettings(QStringLiteral("CommonTablePrefix")));
    mysql.IsEmbedded = GetBooleanSettings(QStringLiteral("UseEmbeddedServer"));
    mysql.Compress = GetBooleanSettings(QStringLiteral("DatabaseCompressed"));
    mysql.ConnectionTimeout = GetIntegerSettings(QStringLiteral("ConnectionTimeout"));
    mysql.DatabaseCharset = GetSettings(QStringLiteral("DatabaseCharset"));
    mysql.SSHSettings = SSHSettings();
    mysql.HTTPTunnelSettings = HTTPTunnelSettings();
    return mysql;
}

void TConfigItem::SetMySQLSettings(const TMySQLSettings& A)
{
    SetSettings(QStringLiteral("DatabaseUrl"), A.Server);
    SetIntegerSettings(QStringLiteral("DatabasePort"), A.Port);
    SetSettings(QStringLiteral("DatabaseUserName"), A.Username);
    SetSettings(QStringLiteral("DatabasePassword"), A.Password);
    SetSettings(QStringLiteral("DatabaseName"), A.Database);
    SetSettings(QStringLiteral("CommonTablePrefix"), A.Prefix);
    SetBooleanSettings(QStringLiteral("UseEmbeddedServer"), A.IsEmbedded);
    SetBooleanSettings(QStringLiteral("DatabaseCompressed"), A.Compress);
    SetIntegerSettings(QStringLiteral("ConnectionTimeout"), A.ConnectionTimeout);
    SetSettings(QStringLiteral("DatabaseCharset"), A.DatabaseCharset);
    SetSSHSettings(A.SSHSettings);
    SetHTTPTunnelSettings(A.HTTPTunnelSettings);
}

TFTPClientSettings TConfigItem::FTPClientSettings() const
{
    TFTPClientSettings ftp;
    ftp.FileProtocol = StrToFileProtocol(GetSettings(QStringLiteral("FTPProtocol")));
    ftp.FSslVersion = SSLVersionFromInteger(GetIntegerSettings(QStringLiteral("FTPSslVersion")));
    ftp.FSftpCiphers = IntToSftpCiphers(GetIntegerSettings(QStringLiteral("SftpCiphers")));
    ftp.Server = GetSettings(QStringLiteral("FTPAddress"));
    ftp.Port = GetIntegerSettings(QStringLiteral("FTPPort"));
    ftp.Username = GetSettings(QStringLiteral("FTPUserName"));
    ftp.AuthType = StrToAuthType(GetSettings(QStringLiteral("FTPAuthType")));
    ftp.Password = GetSettings(QStringLiteral("FTPUserPassword"));
    ftp.PrivateKey = GetSettings(QStringLiteral("FTPUserPrivateKey"));
    ftp.PassiveMode = GetBooleanSettings(QStringLiteral("FTPPassiveMode"));
    ftp.ConnectTimeout = GetIntegerSettings(QStringLiteral("FTPConnectTimeOut"));
    ftp.FolderPermissions = GetSettings(QStringLiteral("FTPFolderPermissions"));
    ftp.FilePermissions = GetSettings(QStringLiteral("FTPFilePermissions"));
    ftp.Proxy = FTPProxySettings();
    return ftp;
}

void TConfigItem::SetFTPClientSettings(const TFTPClientSettings& A)
{
    SetSettings(QStringLiteral("FTPProtocol"), FileProtocolToStr(A.FileProtocol));
    SetIntegerSettings(QStringLiteral("FTPSslVersion"), SSLVersionToInt(A.FSslVersion));
    SetIntegerSettings(QStringLiteral("SftpCiphers"), SftpCiphersToInt(A.FSftpCiphers));
    SetSettings(QStringLiteral("FTPAddress"), A.Server);
    SetIntegerSettings(QStringLiteral("FTPPort"), A.Port);
    SetSettings(QStringLiteral("FTPUserName"), A.Username);
    SetSettings(QStringLiteral("FTPAuthType"), AuthTypeToStr(A.AuthType));
    SetSettings(QStringLiteral("FTPUserPassword"), A.Password);
    SetSettings(QStringLiteral("FTPUserPrivateKey"), A.PrivateKey);
    SetBooleanSettings(QStringLiteral("FTPPassiveMode"), A.PassiveMode);
    SetIntegerSettings(QStringLiteral("FTPConnectTimeOut"), A.ConnectTimeout);
    SetSettings(QStringLiteral("FTPFolderPermissions"), A.FolderPermissions);
    SetSettings(QStringLiteral("FTPFilePermissions"), A.FilePermissions);
    SetFTPProxySettings(A.Proxy);
}

TBridgeSettings TConfigItem::BridgeSettings() const
{
    TBridgeSettings bridge;
    bridge.BridgeURL = TrimText(GetSettings(QStringLiteral("BridgeAddress")));
    bridge.AuthHash = StrToAuthHash(TrimText(GetSettings(QStringLiteral("CloudAuthHash"))));
    bridge.Login = TrimText(GetSettings(QStringLiteral("BridgeLogin")));
    bridge.Password = GetSettings(QStringLiteral("BridgePassword"));
    bridge.BlockSize = GetIntegerSettings(QStringLiteral("MaxSendBridgeBlockSize"));
    bridge.PackageSize = GetIntegerSettings(QStringLiteral("PackageSize"));
    bridge.IsOptimizeSpeed = IsOptimizeSpeed();
    bridge.Database = TrimText(GetSettings(QStringLiteral("BridgeDatabaseName")));
    bridge.Prefix = TrimText(GetSettings(QStringLiteral("CommonTablePrefix")));
    bridge.DatabaseCharset = GetSettings(QStringLiteral("DatabaseCharset"));
    bridge.Proxy = HTTPProxySettings();
    return bridge;
}

void TConfigItem::SetBridgeSettings(const TBridgeSettings& A)
{
    SetSettings(QStringLiteral("BridgeAddress"), TrimText(A.BridgeURL));
    SetSettings(QStringLiteral("CloudAuthHash"), AuthHashToStr(A.AuthHash));
    SetSettings(QStringLiteral("BridgeLogin"), TrimText(A.Login));
    SetSettings(QStringLiteral("BridgePassword"), A.Password);
    SetIntegerSettings(QStringLiteral("MaxSendBridgeBlockSize"), A.BlockSize);
    SetIntegerSettings(QStringLiteral("PackageSize"), A.PackageSize);
    SetBooleanSettings(QStringLiteral("BridgeOptimizeSpeed"), A.IsOptimizeSpeed);
    SetSettings(QStringLiteral("BridgeDatabaseName"), A.Database);
    SetSettings(QStringLiteral("CommonTablePrefix"), A.Prefix);
    SetSettings(QStringLiteral("DatabaseCharset"), A.DatabaseCharset);
    SetHTTPProxySettings(A.Proxy);
}

TCloudSettings TConfigItem::CloudSettings() const
{
    TCloudSettings cloud;
    cloud.FCloudURL = TrimText(GetSettings(QStringLiteral("CloudHost")));
    cloud.FAuthHash = StrToAuthHash(TrimText(GetSettings(QStringLiteral("CloudAuthHash"))));
    cloud.FLogin = TrimText(GetSettings(QStringLiteral("CloudUser")));
    cloud.FPassword = GetSettings(QStringLiteral("CloudPassword"));
    cloud.FBlockSize = GetIntegerSettings(QStringLiteral("MaxSendCloudBlockSize"));
    if (cloud.FBlockSize == 0)
        cloud.FBlockSize = 8192;
    cloud.FIsOptimizeSpeed = IsOptimizeSpeed();
    cloud.FCloudUsingFTP =
        IsCloud() ? BoolIfHeld(QStringLiteral("CloudUsingFTP")).value_or(true) : true;
    // The setter stores the dump block size, so it comes back here as well.
    cloud.FMaxGetDumpBlockSize = GetIntegerSettings(QStringLiteral("CloudMaxGetDumpBlockSize"));
    if (cloud.FMaxGetDumpBlockSize == 0)
        cloud.FMaxGetDumpBlockSize = 300;
    cloud.Database = TrimText(GetSettings(QStringLiteral("CloudDatabaseName")));
    cloud.FPrefix = TrimText(GetSettings(QStringLiteral("CommonTablePrefix")));
    cloud.FSessionKey = TrimText(GetSettings(QStringLiteral("CloudSessionKey")));
    cloud.FProxy = HTTPProxySettings();
    return cloud;
}

void TConfigItem::SetCloudSettings(const TCloudSettings& A)
{
    SetSettings(QStringLiteral("CloudHost"), TrimText(A.FCloudURL));
    SetSettings(QStringLiteral("CloudAuthHash"), AuthHashToStr(A.FAuthHash));
    SetSettings(QStringLiteral("CloudUser"), TrimText(A.FLogin));
    SetSettings(QStringLiteral("CloudPassword"), A.FPassword);
    SetIntegerSettings(
        QStringLiteral("MaxSendCloudBlockSize"), A.FBlockSize == 0 ? 8192 : A.FBlockSize);
    SetBooleanSettings(QStringLiteral("CloudOptimizeSpeed"), A.FIsOptimizeSpeed);
    SetBooleanSettings(QStringLiteral("CloudUsingFTP"), A.FCloudUsingFTP);
    SetSettings(QStringLiteral("CloudDatabaseName"), A.Database);
    SetSettings(QStringLiteral("CommonTablePrefix"), A.FPrefix);
    SetSettings(QStringLiteral("CloudSessionKey"), A.FSessionKey);
    SetHTTPProxySettings(A.FProxy);
    SetIntegerSettings(QStringLiteral("CloudMaxGetDumpBlockSize"),
        A.FMaxGetDumpBlockSize == 0 ? 300 : A.FMaxGetDumpBlockSize);
}

TSMTPSettings TConfigItem::SMTPSettings() const
{
    TSMTPSettings smtp;
    const QString kind = GetSettings(QStringLiteral("SMTPConnectionType"));
    if (kind == QLatin1String("Secure to regular port (STARTTLS)"))
        smtp.ConnectionType = TSMTPConnectionType::sctStartTls;
    else if (kind == QLatin1String("Secure to dedicated port (TLS)"))
        smtp.ConnectionType = TSMTPConnectionType::sctTls;
    smtp.Server = GetSettings(QStringLiteral("SMTPServerAddress"));
    smtp.Port = TextToIntDef(GetSettings(QStringLiteral("SMTPPort")), SMTPDefaultPort);
    smtp.ConnectionTimeout = GetIntegerSettings(QStringLiteral("SMTPConnectionTimeout"));
    smtp.NeedAuthentication = GetBooleanSettings(QStringLiteral("SMTPNeedAuthentication"));
    smtp.Username = GetSettings(QStringLiteral("SMTPUser"));
    smtp.Password = GetSettings(QStringLiteral("SMTPPassword"));
    smtp.SecurePasswordAuth =
        GetBooleanSettings(QStringLiteral("SMTPRequireSecureAuthentiacation"));
    return smtp;
}

QString TConfigItem::StoreUrl() const
{
    const QString storeUrl = GetSettings(QStringLiteral("StoreURL"));
    if (!GetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"))
        && !TrimText(storeUrl).isEmpty())
        return finishUrl(storeUrl);
    QString url;
    switch (FDatabaseConnectionType) {
    case TDatabaseConnectionType::dctDirect:
        url = GetSettings(QStringLiteral("DatabaseUrl"));
        break;
    case TDatabaseConnectionType::dctCloud:
        url = TrimText(GetSettings(QStringLiteral("CloudHost")));
        if (!url.isEmpty() && !url.contains(QLatin1String("://")))
            url = QStringLiteral("http://") + url;
        break;
    case TDatabaseConnectionType::dctBridge:
        url = cutBeforeLastSlash(GetSettings(QStringLiteral("BridgeAddress")));
        break;
    case TDatabaseConnectionType::dctTunnel:
        url = cutBeforeLastSlash(GetSettings(QStringLiteral("HTTP_Tunnel_URL")));
        break;
    case TDatabaseConnectionType::dctSsh:
        url = GetSettings(QStringLiteral("SSHHost"));
        break;
    }
    return finishUrl(url);
}

QString TConfigItem::AdminUrl() const
{
    const QString adminUrl = GetSettings(QStringLiteral("AdminURL"));
    if (!GetBooleanSettings(QStringLiteral("AdminUrlSameAsDBHost"))
        && !TrimText(adminUrl).isEmpty())
        return finishUrl(adminUrl);
    const QString page = FManagerSettings != nullptr ? FManagerSettings->GetDefaultAdminPageName()
                                                     : QStringLiteral("admin");
    return finishUrl(StoreUrl() + QLatin1Char('/') + page);
}
