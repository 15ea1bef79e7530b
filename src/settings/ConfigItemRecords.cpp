// The typed connection records of a profile and the web addresses derived
// from its keys.
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/SettingsText.h"

#include <cstddef>
#include <variant>

namespace tb {

namespace {

// The tables keep plain char pointers so that they can be constexpr; the QString needed for a
// lookup is made here on each use.
QString K(const char* name)
{
    return QString::fromLatin1(name);
}

// Using, host, port, login, password.
const char* const kHttpProxyKeys[] = {"UseWWWProxyServer", "UseWWWProxyServerName",
    "UseWWWProxyServerPort", "UseWWWProxyUserName", "UseWWWProxyUserPassword"};
// Same order as the HTTP list, because ReadProxy and WriteProxy pick the keys by position. The FTP
// proxy type has a key of its own, handled by the FTP getter and setter.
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

// AKeys must point to five keys in the order switch, host, port, login, password. When the switch
// is off or the host is blank, the remaining keys are not read and the result keeps its defaults
// with Using false.
TProxySettings TConfigItem::ReadProxy(const char* const* AKeys, TPortNumber APort) const
{
    TProxySettings proxy;
    // Must come before the reads, since both ways of ending up without a proxy return these
    // defaults.
    proxy.SetDefaultValue(APort);
    proxy.Using = GetBooleanSettings(K(AKeys[0]));
    if (proxy.Using) {
        proxy.Server = TrimText(GetSettings(K(AKeys[1])));
        // A host of blanks counts as no proxy, so a result with Using true has a non-empty server.
        proxy.Using = !proxy.Server.isEmpty();
        if (proxy.Using) {
            proxy.Port = GetIntegerSettings(K(AKeys[2]));
            proxy.Username = GetSettings(K(AKeys[3]));
            proxy.Password = GetSettings(K(AKeys[4]));
        }
    }
    return proxy;
}

// Writes the five keys even for a proxy that is switched off, so its host and login stay stored. A
// key the profile does not hold makes the setter throw, and the keys before it are then already
// changed.
void TConfigItem::WriteProxy(const char* const* AKeys, const TProxySettings& A)
{
    const QString server = TrimText(A.Server);
    // Applies the same rule as ReadProxy: without a host the switch is stored as off, whatever
    // A.Using says.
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
    // Looks at the stored switch and not at proxy.Using, so the type is read even when a blank
    // host has turned the proxy off in the record.
    if (GetBooleanSettings(K(kFtpProxyKeys[0])))
        proxy.ProxyType = StrToProxyType(GetSettings(QStringLiteral("UseFTPProxyType")));
    return proxy;
}

void TConfigItem::SetFTPProxySettings(const TProxySettings& A)
{
    WriteProxy(kFtpProxyKeys, A);
    SetSettings(QStringLiteral("UseFTPProxyType"), ProxyTypeToStr(A.ProxyType));
}

namespace {

// Trimming of a text field on its way from / to its key.
enum TrimRule : unsigned { kAsIs = 0, kTrimRead = 1, kTrimWrite = 2, kTrimBoth = 3 };

// Ties one settings key to one member of record R. The member's type selects the getter or setter,
// so a row can hold only QString, int or bool members; enums and nested records need code beside
// the tables. Trim matters for text alone.
template <class R> struct KeyField {
    const char* Key;
    std::variant<QString R::*, int R::*, bool R::*> Field;
    unsigned Trim = kAsIs;
};

// Fills the record row by row and overwrites whatever the members held: a key missing from the
// profile leaves "", 0 or false, not the record's default. A default that must survive has to be
// applied after this call, as CloudSettings does.
template <class R, std::size_t N>
void ReadFields(const TConfigItem& AItem, R& ARecord, const KeyField<R> (&AFields)[N])
{
    for (const KeyField<R>& f : AFields) {
        const QString key = K(f.Key);
        if (auto text = std::get_if<QString R::*>(&f.Field)) {
            const QString value = AItem.GetSettings(key);
            // The rules are bits: kTrimBoth is 3, so it passes both the read test (3 & 1) and the
            // write test (3 & 2), while kAsIs passes neither.
            ARecord.*(*text) = (f.Trim & kTrimRead) ? TrimText(value) : value;
        } else if (auto number = std::get_if<int R::*>(&f.Field)) {
            ARecord.*(*number) = AItem.GetIntegerSettings(key);
        } else {
            // The variant has three alternatives and two are ruled out above, so this get finds
            // the bool member.
            ARecord.*std::get<bool R::*>(f.Field) = AItem.GetBooleanSettings(key);
        }
    }
}

// The reverse of ReadFields over the same table, which keeps reading and writing on the same keys.
// It throws at the first key the profile does not hold, leaving the earlier rows written.
template <class R, std::size_t N>
void WriteFields(TConfigItem& AItem, const R& ARecord, const KeyField<R> (&AFields)[N])
{
    for (const KeyField<R>& f : AFields) {
        const QString key = K(f.Key);
        if (auto text = std::get_if<QString R::*>(&f.Field)) {
            const QString& value = ARecord.*(*text);
            // A field marked kTrimRead alone is stored with its outer blanks, and they are cut off
            // only when the record is read back.
            AItem.SetSettings(key, (f.Trim & kTrimWrite) ? TrimText(value) : value);
        } else if (auto number = std::get_if<int R::*>(&f.Field)) {
            AItem.SetIntegerSettings(key, ARecord.*(*number));
        } else {
            AItem.SetBooleanSettings(key, ARecord.*std::get<bool R::*>(f.Field));
        }
    }
}

// The plain fields of each record and the keys they live in; fields that
// need a conversion or a default of their own are handled beside the tables.
constexpr KeyField<TSSHClientSettings> kSshFields[] = {
    {"SSHHost", &TSSHClientSettings::Host},
    {"SSHPort", &TSSHClientSettings::Port},
    {"SSHUser", &TSSHClientSettings::Username},
    {"SSHPassword", &TSSHClientSettings::Password},
    {"SSHPrivateKey", &TSSHClientSettings::PrivateKey},
    {"SSHHostSameAsDBHost", &TSSHClientSettings::HostSameAsDBHost},
    {"LocalTunnelPort", &TSSHClientSettings::LocalPort},
    {"RemoteTunnelPort", &TSSHClientSettings::RemovePort},
    {"SSHTimeOut", &TSSHClientSettings::WaitTime},
};

// The proxy is a nested record, so HTTPTunnelSettings and its setter carry it separately.
constexpr KeyField<THTTPTunnelSettings> kTunnelFields[] = {
    {"Use_HTTP_Tunnel", &THTTPTunnelSettings::Using},
    {"HTTP_Tunnel_URL", &THTTPTunnelSettings::URL},
};

// The password has no trim rule because blanks at its ends may belong to it. The SSH and tunnel
// parts are nested records with their own getters.
constexpr KeyField<TMySQLSettings> kMySqlFields[] = {
    {"DatabaseUrl", &TMySQLSettings::Server, kTrimRead},
    {"DatabasePort", &TMySQLSettings::Port},
    {"DatabaseUserName", &TMySQLSettings::Username, kTrimRead},
    {"DatabasePassword", &TMySQLSettings::Password},
    {"DatabaseName", &TMySQLSettings::Database, kTrimRead},
    {"CommonTablePrefix", &TMySQLSettings::Prefix, kTrimRead},
    {"UseEmbeddedServer", &TMySQLSettings::IsEmbedded},
    {"DatabaseCompressed", &TMySQLSettings::Compress},
    {"ConnectionTimeout", &TMySQLSettings::ConnectionTimeout},
    {"DatabaseCharset", &TMySQLSettings::DatabaseCharset},
};

// Protocol, SSL version, ciphers, authentication type and proxy are absent because they pass
// through conversions or a nested record in FTPClientSettings. A new plain field needs only a row
// here.
constexpr KeyField<TFTPClientSettings> kFtpFields[] = {
    {"FTPAddress", &TFTPClientSettings::Server},
    {"FTPPort", &TFTPClientSettings::Port},
    {"FTPUserName", &TFTPClientSettings::Username},
    {"FTPUserPassword", &TFTPClientSettings::Password},
    {"FTPUserPrivateKey", &TFTPClientSettings::PrivateKey},
    {"FTPPassiveMode", &TFTPClientSettings::PassiveMode},
    {"FTPConnectTimeOut", &TFTPClientSettings::ConnectTimeout},
    {"FTPFolderPermissions", &TFTPClientSettings::FolderPermissions},
    {"FTPFilePermissions", &TFTPClientSettings::FilePermissions},
};

// CommonTablePrefix and DatabaseCharset are also keys of the MySQL table, so storing a bridge
// record changes what MySQLSettings returns as well.
constexpr KeyField<TBridgeSettings> kBridgeFields[] = {
    {"BridgeAddress", &TBridgeSettings::BridgeURL, kTrimBoth},
    {"BridgeLogin", &TBridgeSettings::Login, kTrimBoth},
    {"BridgePassword", &TBridgeSettings::Password},
    {"MaxSendBridgeBlockSize", &TBridgeSettings::BlockSize},
    {"PackageSize", &TBridgeSettings::PackageSize},
    {"BridgeDatabaseName", &TBridgeSettings::Database, kTrimRead},
    {"CommonTablePrefix", &TBridgeSettings::Prefix, kTrimRead},
    {"DatabaseCharset", &TBridgeSettings::DatabaseCharset},
};

// CommonTablePrefix is shared with the MySQL and bridge tables; the three records see one prefix
// per profile. Host and login are trimmed both ways, the session key only on reading.
constexpr KeyField<TCloudSettings> kCloudFields[] = {
    {"CloudHost", &TCloudSettings::FCloudURL, kTrimBoth},
    {"CloudUser", &TCloudSettings::FLogin, kTrimBoth},
    {"CloudPassword", &TCloudSettings::FPassword},
    {"CloudDatabaseName", &TCloudSettings::Database, kTrimRead},
    {"CommonTablePrefix", &TCloudSettings::FPrefix, kTrimRead},
    {"CloudSessionKey", &TCloudSettings::FSessionKey, kTrimRead},
};

}  // namespace

TSSHClientSettings TConfigItem::SSHSettings() const
{
    TSSHClientSettings ssh;
    ssh.SetDefaultValue();
    // With SSH off the stored details are not read, and the record goes back holding just its
    // defaults.
    ssh.Using = UsingSSH();
    if (!ssh.Using)
        return ssh;
    ReadFields(*this, ssh, kSshFields);
    ssh.AuthType = StrToAuthType(GetSettings(QStringLiteral("SSHAuthType")));
    return ssh;
}

void TConfigItem::SetSSHSettings(const TSSHClientSettings& A)
{
    // The fields below are written whether or not Using is set, so a switched-off record still
    // replaces the stored host, ports and keys.
    SetBooleanSettings(QStringLiteral("UseSSH"), A.Using);
    WriteFields(*this, A, kSshFields);
    SetSettings(QStringLiteral("SSHAuthType"), AuthTypeToStr(A.AuthType));
}

THTTPTunnelSettings TConfigItem::HTTPTunnelSettings() const
{
    THTTPTunnelSettings tunnel;
    ReadFields(*this, tunnel, kTunnelFields);
    // The HTTP proxy keys are common to the tunnel, bridge and cloud records, so setting the proxy
    // through one of them changes it for the others.
    tunnel.Proxy = HTTPProxySettings();
    return tunnel;
}

void TConfigItem::SetHTTPTunnelSettings(const THTTPTunnelSettings& A)
{
    WriteFields(*this, A, kTunnelFields);
    SetHTTPProxySettings(A.Proxy);
}

TMySQLSettings TConfigItem::MySQLSettings() const
{
    TMySQLSettings mysql;
    ReadFields(*this, mysql, kMySqlFields);
    // Both nested records are filled whatever the connection type is; each carries its own Using
    // flag to say whether it applies.
    mysql.SSHSettings = SSHSettings();
    mysql.HTTPTunnelSettings = HTTPTunnelSettings();
    return mysql;
}

void TConfigItem::SetMySQLSettings(const TMySQLSettings& A)
{
    // Three groups of keys are written one after another. An exception in a later group does not
    // undo the earlier ones.
    WriteFields(*this, A, kMySqlFields);
    SetSSHSettings(A.SSHSettings);
    SetHTTPTunnelSettings(A.HTTPTunnelSettings);
}

TFTPClientSettings TConfigItem::FTPClientSettings() const
{
    TFTPClientSettings ftp;
    ReadFields(*this, ftp, kFtpFields);
    ftp.FileProtocol = StrToFileProtocol(GetSettings(QStringLiteral("FTPProtocol")));
    ftp.FSslVersion = SSLVersionFromInteger(GetIntegerSettings(QStringLiteral("FTPSslVersion")));
    // A number outside the known ciphers becomes scAuto, so a damaged setting still gives a usable
    // record.
    ftp.FSftpCiphers = IntToSftpCiphers(GetIntegerSettings(QStringLiteral("SftpCiphers")));
    ftp.AuthType = StrToAuthType(GetSettings(QStringLiteral("FTPAuthType")));
    ftp.Proxy = FTPProxySettings();
    return ftp;
}

void TConfigItem::SetFTPClientSettings(const TFTPClientSettings& A)
{
    WriteFields(*this, A, kFtpFields);
    // Stores the fixed spelling of the enum, so "sftp" typed in lower case comes back as "SFTP"
    // after one read and write.
    SetSettings(QStringLiteral("FTPProtocol"), FileProtocolToStr(A.FileProtocol));
    SetIntegerSettings(QStringLiteral("FTPSslVersion"), SSLVersionToInt(A.FSslVersion));
    SetIntegerSettings(QStringLiteral("SftpCiphers"), SftpCiphersToInt(A.FSftpCiphers));
    SetSettings(QStringLiteral("FTPAuthType"), AuthTypeToStr(A.AuthType));
    SetFTPProxySettings(A.Proxy);
}

TBridgeSettings TConfigItem::BridgeSettings() const
{
    TBridgeSettings bridge;
    ReadFields(*this, bridge, kBridgeFields);
    // The kind the bridge client signs this profile's requests with.
    bridge.AuthHash = StrToAuthHash(TrimText(GetSettings(QStringLiteral("BridgeAuthHash"))));
    // The bridge and cloud getters both ask IsOptimizeSpeed(), whereas their setters write
    // separate keys, BridgeOptimizeSpeed and CloudOptimizeSpeed.
    bridge.IsOptimizeSpeed = IsOptimizeSpeed();
    bridge.Proxy = HTTPProxySettings();
    return bridge;
}

void TConfigItem::SetBridgeSettings(const TBridgeSettings& A)
{
    WriteFields(*this, A, kBridgeFields);
    SetSettings(QStringLiteral("BridgeAuthHash"), AuthHashToStr(A.AuthHash));
    SetBooleanSettings(QStringLiteral("BridgeOptimizeSpeed"), A.IsOptimizeSpeed);
    SetHTTPProxySettings(A.Proxy);
}

TCloudSettings TConfigItem::CloudSettings() const
{
    TCloudSettings cloud;
    ReadFields(*this, cloud, kCloudFields);
    cloud.FAuthHash = StrToAuthHash(TrimText(GetSettings(QStringLiteral("CloudAuthHash"))));
    cloud.FBlockSize = GetIntegerSettings(QStringLiteral("MaxSendCloudBlockSize"));
    // A missing key also reads as 0, so this covers both an absent and a zero size. A negative
    // number is passed on unchanged.
    if (cloud.FBlockSize == 0)
        cloud.FBlockSize = 8192;
    cloud.FIsOptimizeSpeed = IsOptimizeSpeed();
    // The key counts only for a cloud profile. BoolIfHeld is used because GetBooleanSettings would
    // give false for a key the profile lacks, where the default has to be true.
    cloud.FCloudUsingFTP =
        IsCloud() ? BoolIfHeld(QStringLiteral("CloudUsingFTP")).value_or(true) : true;
    // The setter stores the dump block size, so it comes back here as well.
    cloud.FMaxGetDumpBlockSize = GetIntegerSettings(QStringLiteral("CloudMaxGetDumpBlockSize"));
    if (cloud.FMaxGetDumpBlockSize == 0)
        cloud.FMaxGetDumpBlockSize = 300;
    cloud.FProxy = HTTPProxySettings();
    return cloud;
}

void TConfigItem::SetCloudSettings(const TCloudSettings& A)
{
    WriteFields(*this, A, kCloudFields);
    SetSettings(QStringLiteral("CloudAuthHash"), AuthHashToStr(A.FAuthHash));
    // The same replacement as in the getter, so this setter does not store 0: a record with block
    // size 0 is saved as 8192.
    SetIntegerSettings(
        QStringLiteral("MaxSendCloudBlockSize"), A.FBlockSize == 0 ? 8192 : A.FBlockSize);
    SetBooleanSettings(QStringLiteral("CloudOptimizeSpeed"), A.FIsOptimizeSpeed);
    SetBooleanSettings(QStringLiteral("CloudUsingFTP"), A.FCloudUsingFTP);
    SetHTTPProxySettings(A.FProxy);
    SetIntegerSettings(QStringLiteral("CloudMaxGetDumpBlockSize"),
        A.FMaxGetDumpBlockSize == 0 ? 300 : A.FMaxGetDumpBlockSize);
}

TSMTPSettings TConfigItem::SMTPSettings() const
{
    TSMTPSettings smtp;
    const QString kind = GetSettings(QStringLiteral("SMTPConnectionType"));
    // The stored text is compared exactly, including letter case. Any other text leaves
    // ConnectionType as TSMTPSettings initialises it.
    if (kind == QLatin1String("Secure to regular port (STARTTLS)"))
        smtp.ConnectionType = TSMTPConnectionType::sctStartTls;
    else if (kind == QLatin1String("Secure to dedicated port (TLS)"))
        smtp.ConnectionType = TSMTPConnectionType::sctTls;
    smtp.Server = GetSettings(QStringLiteral("SMTPServerAddress"));
    // Read as text so that an empty or unreadable port falls back to SMTPDefaultPort; the integer
    // getter would give 0 for a key that is not held.
    smtp.Port = TextToIntDef(GetSettings(QStringLiteral("SMTPPort")), SMTPDefaultPort);
    smtp.ConnectionTimeout = GetIntegerSettings(QStringLiteral("SMTPConnectionTimeout"));
    smtp.NeedAuthentication = GetBooleanSettings(QStringLiteral("SMTPNeedAuthentication"));
    smtp.Username = GetSettings(QStringLiteral("SMTPUser"));
    smtp.Password = GetSettings(QStringLiteral("SMTPPassword"));
    // The key is looked up by exactly this spelling. Changing it here alone would make the lookup
    // miss and the flag read as false.
    smtp.SecurePasswordAuth =
        GetBooleanSettings(QStringLiteral("SMTPRequireSecureAuthentiacation"));
    return smtp;
}

// The profile's own StoreURL wins unless it is blank or StoreUrlSameAsDBHost is set. Otherwise the
// address is derived from the host of the current connection type, so it changes with that type.
QString TConfigItem::StoreUrl() const
{
    const QString storeUrl = GetSettings(QStringLiteral("StoreURL"));
    if (!GetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"))
        && !TrimText(storeUrl).isEmpty())
        return finishUrl(storeUrl);
    QString url;
    // There is no default branch, so a compiler can warn when a new connection type lacks a case;
    // such a type would leave url empty.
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

// Follows the same order as StoreUrl: the profile's own address first, then one derived from the
// store. The derived form changes whenever StoreUrl does.
QString TConfigItem::AdminUrl() const
{
    const QString adminUrl = GetSettings(QStringLiteral("AdminURL"));
    if (!GetBooleanSettings(QStringLiteral("AdminUrlSameAsDBHost"))
        && !TrimText(adminUrl).isEmpty())
        return finishUrl(adminUrl);
    // A profile without a manager still gets a page name.
    const QString page = FManagerSettings != nullptr ? FManagerSettings->GetDefaultAdminPageName()
                                                     : QStringLiteral("admin");
    return finishUrl(StoreUrl() + QLatin1Char('/') + page);
}

}  // namespace tb
