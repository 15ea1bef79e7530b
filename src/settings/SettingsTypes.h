/*
 * Defines the value records for proxy, tunnel, database, bridge, cloud, file transfer and mail
 * connections, with the enumerations and default ports they share. Defaults sit in the member
 * initialisers, and SetDefaultValue goes back to them. In the structs, Assign copies the whole
 * object, nested records included, and so picks up new fields by itself. The comparison functions
 * list their fields by hand and must be extended with the record. No record holds pointers, so a
 * copy is independent of its source.
 */
#pragma once
// Typed connection records: one value type per kind of connection, filled
// from a connection profile's keys and written back into them. Plain values:
// any thread may use its own copy.

#include "foundation/Exception.h"

#include <QtCore/QString>

namespace tb {

using TPortNumber = int;

enum class TProxyType { ptHttp = 0, ptFtp = 1 };
// Shared by the SSH and file transfer records; it says whether Password or PrivateKey is the
// secret in use.
enum class TAuthType { atByPassword = 0, atByKeyFile = 1 };
// Numbered without gaps from 0, which IntToSSLVersion relies on when it checks a number's range
// before casting.
enum class TSSLVersion { Auto = 0, SSLv2 = 1, SSLv3 = 2, TLSv1 = 3, TLSv1_1 = 4, TLSv1_2 = 5 };
enum class TTbAuthHash { MD5 = 0, SHA256 = 1 };
enum class TFileProtocol { fpFTP = 0, fpSFTP = 1, fpFTPS = 2, fpFTPES = 3 };
// Only the first value is given and the others count up from it, ending with scAES256_cbc as 12. A
// value inserted in the middle would shift every number after it.
enum class TSftpCiphers {
    scAuto = 0,
    scBlowfish_ctr,
    scBlowfish_cbc,
    scAES128_ctr,
    scAES128_cbc,
    scCast128_ctr,
    scCast128_cbc,
    scTripleDES_ctr,
    scTripleDES_cbc,
    scAES192_ctr,
    scAES192_cbc,
    scAES256_ctr,
    scAES256_cbc
};
enum class TSMTPConnectionType { sctRegular = 0, sctStartTls = 1, sctTls = 2 };

// Shared default ports.
inline constexpr TPortNumber MySQLDefaultPort = 3306;
inline constexpr TPortNumber FTPDefaultPort = 21;
inline constexpr TPortNumber SFTPDefaultPort = 22;
// The file transfer record uses this for its proxy in place of the 8080 the other records have.
inline constexpr TPortNumber FTPProxyDefaultPort = 8021;
inline constexpr TPortNumber HTTPProxyDefaultPort = 8080;
inline constexpr TPortNumber SSHDefaultPort = 22;
// One above MySQLDefaultPort, so the tunnel's local end can be open beside a MySQL server
// listening on 3306.
inline constexpr TPortNumber SSHLocalTunnelDefaultPort = 3307;
inline constexpr TPortNumber SMTPDefaultPort = 587;

// The order of the fields matters: TFTPClientSettings initialises its proxy by position, so a
// field put in between would shift those values. The record must also stay an aggregate, without a
// constructor of its own.
struct TProxySettings {
    bool Using = false;
    QString Server;
    QString Username;
    QString Password;
    TPortNumber Port = HTTPProxyDefaultPort;
    TProxyType ProxyType = TProxyType::ptHttp;

    void Assign(const TProxySettings& AValue) { *this = AValue; }
    bool Equals(const TProxySettings& AValue) const;
    // The port is a parameter because the owning record decides it: 8080 for HTTP use, 8021 for
    // file transfer.
    void SetDefaultValue(TPortNumber APort);
};

// Has no comparison of its own, and neither has the MySQL record that contains it; code that needs
// one must compare the fields.
struct THTTPTunnelSettings {
    bool Using = false;
    QString URL;
    TProxySettings Proxy;

    void Assign(const THTTPTunnelSettings& AValue) { *this = AValue; }
    void SetDefaultValue();
};

struct TSSHClientSettings {
    bool Using = false;
    QString Host;
    TPortNumber Port = SSHDefaultPort;
    QString Username;
    TAuthType AuthType = TAuthType::atByPassword;
    // Password and PrivateKey may both be filled. AuthType picks the one that IsEqual looks at,
    // and the other is still copied by Assign.
    QString Password;
    QString PrivateKey;
    bool HostSameAsDBHost = true;
    // LocalPort is the near end of the tunnel and starts at 3307, while Port and RemovePort both
    // start at 22.
    TPortNumber LocalPort = SSHLocalTunnelDefaultPort;
    TPortNumber RemovePort = SSHDefaultPort;  // the remote end of the tunnel
    int WaitTime = 10000;

    void Assign(const TSSHClientSettings& AValue) { *this = AValue; }
    // Only the secret of the chosen authentication counts.
    bool IsEqual(const TSSHClientSettings& AValue) const;
    void SetDefaultValue();
};

struct TMySQLSettings {
    bool IsEmbedded = false;
    QString Server;
    QString Username;
    QString Password;
    TPortNumber Port = MySQLDefaultPort;
    QString Database;
    QString Prefix;
    QString DatabaseCharset = QStringLiteral("utf8");
    bool Compress = true;
    int ConnectionTimeout = 10;
    // Both ways of tunnelling are held by value and carry their own Using flag, off by default;
    // nothing in this record keeps both from being switched on.
    TSSHClientSettings SSHSettings;
    THTTPTunnelSettings HTTPTunnelSettings;

    void Assign(const TMySQLSettings& AValue) { *this = AValue; }
    void SetDefaultValue();
};

struct TBridgeSettings {
    QString BridgeURL;
    QString Login;
    QString Password;
    int BlockSize = 512;
    int PackageSize = 1024;
    bool IsOptimizeSpeed = true;
    QString Database;
    QString Prefix;
    QString DatabaseCharset = QStringLiteral("utf8");
    TProxySettings Proxy;
    TTbAuthHash AuthHash = TTbAuthHash::MD5;

    void Assign(const TBridgeSettings& AValue) { *this = AValue; }
    // Covers all fields, the nested proxy included, so a change to the proxy alone makes two
    // records differ.
    bool Equals(const TBridgeSettings& AValue) const;
    void SetDefaultValue();
};

struct TCloudSettings {
    QString FCloudURL;
    QString FLogin;
    QString FPassword;
    int FBlockSize = 512;
    bool FIsOptimizeSpeed = true;
    bool FCloudUsingFTP = false;
    int FMaxGetDumpBlockSize = 300;
    QString Database;
    QString FSessionKey;
    QString FPrefix;
    TProxySettings FProxy;
    TTbAuthHash FAuthHash = TTbAuthHash::MD5;

    // Copies every field, the block size included.
    void Assign(const TCloudSettings& AValue) { *this = AValue; }
    bool Equals(const TCloudSettings& AValue) const;
    // Sets the nested proxy to port 8080 and clears the session key together with the login data.
    void SetDefaultValue();
};

struct TFTPClientSettings {
    TFileProtocol FileProtocol = TFileProtocol::fpFTP;
    TSSLVersion FSslVersion = TSSLVersion::Auto;
    TSftpCiphers FSftpCiphers = TSftpCiphers::scAuto;
    QString Server;
    // Starts at the plain FTP port and is not tied to FileProtocol: choosing fpSFTP leaves it at
    // 21 until SFTPDefaultPort or another port is set.
    int Port = FTPDefaultPort;
    QString Username;
    TAuthType AuthType = TAuthType::atByPassword;
    QString Password;
    QString PrivateKey;
    bool PassiveMode = true;
    int ConnectTimeout = 10;
    // Given by position: not in use, empty server, user name and password, then port 8021 and the
    // HTTP type. Without this the member would start with the proxy record's own 8080.
    TProxySettings Proxy{false, {}, {}, {}, FTPProxyDefaultPort, TProxyType::ptHttp};
    QString FolderPermissions = QStringLiteral("775");
    QString FilePermissions = QStringLiteral("775");

    void Assign(const TFTPClientSettings& AValue) { *this = AValue; }
    // The permission texts compare trimmed.
    bool Equals(const TFTPClientSettings& AValue) const;
    void SetDefaultValue();
};

struct TSMTPSettings {
    TSMTPConnectionType ConnectionType = TSMTPConnectionType::sctRegular;
    QString Server;
    // The same default of 587 applies to every ConnectionType; changing the type does not change
    // the port.
    int Port = SMTPDefaultPort;
    int ConnectionTimeout = 10;
    bool NeedAuthentication = false;
    QString Username;
    QString Password;
    bool SecurePasswordAuth = false;

    void Assign(const TSMTPSettings& AValue) { *this = AValue; }
    bool Equals(const TSMTPSettings& AValue) const;
    void SetDefaultValue();
};

// What an HTTP client is configured with; filled from the settings manager.
class THTTPClientSettings {
public:
    // These three members are exactly what Assign copies, one by one, so another member would have
    // to be added there.
    TProxySettings Proxy;
    TSSLVersion SSLVersion = TSSLVersion::Auto;
    bool UseSNI = false;

    // A null source resets to the defaults of a new object.
    void Assign(const THTTPClientSettings* Source);
};

// Text conversions. ProxyTypeToStr throws EInvalidArgument
// ("Proxy Type Not Supported") for a value outside the enumeration.
QString ProxyTypeToStr(TProxyType AValue);
// Reading never fails: a text other than SHA256 gives MD5. The texts from AuthHashToStr convert
// back to the value they came from.
TTbAuthHash StrToAuthHash(const QString& AValue);
QString AuthHashToStr(TTbAuthHash AValue);
// Accepts any number and gives Auto outside the known range, so the numbers from SSLVersionToInt
// come back unchanged for every named version.
TSSLVersion IntToSSLVersion(int AValue);
int SSLVersionToInt(TSSLVersion AValue);

// The user-agent text the program's HTTP clients send; built once.
const QString& ProgramUserAgent();

}  // namespace tb
