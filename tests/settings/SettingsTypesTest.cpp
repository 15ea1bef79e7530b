// The typed connection records and the conversions of stored choices.
#include "settings/SettingsTypes.h"
#include "settings/ConnectionConversions.h"
#include "settings/SharedConstants.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tb {

TEST(SettingsTypes, TextConversionsFallBackToTheZeroValue)
{
    EXPECT_EQ(StrToAuthHash(QStringLiteral("sha256")), TTbAuthHash::SHA256);
    EXPECT_EQ(StrToAuthHash(QStringLiteral("SHA-256")), TTbAuthHash::MD5);
    EXPECT_EQ(StrToAuthHash(QString()), TTbAuthHash::MD5);
    EXPECT_EQ(AuthHashToStr(TTbAuthHash::SHA256), QStringLiteral("SHA256"));
    EXPECT_EQ(IntToSSLVersion(6), TSSLVersion::Auto);
    EXPECT_EQ(IntToSSLVersion(-1), TSSLVersion::Auto);
    EXPECT_EQ(IntToSSLVersion(5), TSSLVersion::TLSv1_2);
    EXPECT_EQ(ProxyTypeToStr(TProxyType::ptFtp), QStringLiteral("FTP"));
    EXPECT_THROW(ProxyTypeToStr(static_cast<TProxyType>(7)), EInvalidArgument);
}

TEST(SettingsTypes, SshRecordsCompareOnlyTheSecretOfTheirAuthentication)
{
    TSSHClientSettings a;
    a.Password = QStringLiteral("pw");
    a.PrivateKey = QStringLiteral("key-1");
    TSSHClientSettings b = a;
    b.PrivateKey = QStringLiteral("key-2");
    EXPECT_TRUE(a.IsEqual(b));
    a.AuthType = b.AuthType = TAuthType::atByKeyFile;
    EXPECT_FALSE(a.IsEqual(b));
    b.PrivateKey = a.PrivateKey;
    b.Password = QStringLiteral("other");
    EXPECT_TRUE(a.IsEqual(b));
}

TEST(SettingsTypes, FileTransferPermissionsCompareTrimmed)
{
    TFTPClientSettings a;
    TFTPClientSettings b;
    b.FolderPermissions = QStringLiteral(" 775 ");
    EXPECT_TRUE(a.Equals(b));
    b.FilePermissions = QStringLiteral("755");
    EXPECT_FALSE(a.Equals(b));
}

TEST(SettingsTypes, DefaultsOfTheRecords)
{
    TFTPClientSettings ftp;
    ftp.Port = 99;
    ftp.Proxy.Using = true;
    ftp.SetDefaultValue();
    EXPECT_EQ(ftp.Port, 21);
    EXPECT_EQ(ftp.Proxy.Port, 8021);
    EXPECT_EQ(ftp.Proxy.ProxyType, TProxyType::ptHttp);
    EXPECT_FALSE(ftp.Proxy.Using);

    TMySQLSettings mysql;
    mysql.SSHSettings.Port = 1;
    mysql.SetDefaultValue();
    EXPECT_EQ(mysql.Port, 3306);
    EXPECT_EQ(mysql.SSHSettings.LocalPort, 3307);
    EXPECT_EQ(mysql.SSHSettings.Port, 22);
    EXPECT_EQ(mysql.HTTPTunnelSettings.Proxy.Port, 8080);
    EXPECT_EQ(mysql.DatabaseCharset, QStringLiteral("utf8"));

    TSMTPSettings smtp;
    EXPECT_EQ(smtp.Port, 587);
    TBridgeSettings bridge;
    EXPECT_EQ(bridge.Proxy.Port, 8080);
    EXPECT_EQ(bridge.BlockSize, 512);
}

TEST(SettingsTypes, CloudAssignCopiesEveryFieldTheBlockSizeIncluded)
{
    TCloudSettings source;
    source.FBlockSize = 8192;
    source.FSessionKey = QStringLiteral("k");
    source.FMaxGetDumpBlockSize = 77;
    TCloudSettings copy;
    copy.Assign(source);
    EXPECT_EQ(copy.FBlockSize, 8192);
    EXPECT_TRUE(copy.Equals(source));
}

TEST(SettingsTypes, HttpClientSettingsAssignFromNullResets)
{
    THTTPClientSettings s;
    s.Proxy.Port = 1;
    s.SSLVersion = TSSLVersion::TLSv1;
    s.UseSNI = true;
    THTTPClientSettings other;
    other.Assign(&s);
    EXPECT_EQ(other.SSLVersion, TSSLVersion::TLSv1);
    EXPECT_TRUE(other.UseSNI);
    other.Assign(nullptr);
    EXPECT_EQ(other.Proxy.Port, 8080);
    EXPECT_EQ(other.SSLVersion, TSSLVersion::Auto);
    EXPECT_FALSE(other.UseSNI);
}

TEST(SettingsTypes, UserAgentNamesLinux)
{
    const QString agent = ProgramUserAgent();
    EXPECT_TRUE(agent.startsWith(QStringLiteral("Mozilla/5.0 (X11; Linux ")))
        << agent.toStdString();
    EXPECT_TRUE(agent.endsWith(QStringLiteral(
        ")  AppleWebKit/537.36 (KHTML, like Gecko) Chrome/51.0.2704.103 Safari/537.36")));
}

TEST(ConnectionConversions, StoredTextsToEnumerations)
{
    struct Case {
        const char* text;
        TDatabaseConnectionType type;
    } cases[] = {{" Bridge ", TDatabaseConnectionType::dctBridge},
        {"tunnel", TDatabaseConnectionType::dctTunnel}, {"SSH", TDatabaseConnectionType::dctSsh},
        {"cloud", TDatabaseConnectionType::dctCloud},
        {"direct", TDatabaseConnectionType::dctDirect}, {"", TDatabaseConnectionType::dctDirect},
        {"carrier", TDatabaseConnectionType::dctDirect}};
    for (const Case& c : cases)
        EXPECT_EQ(StrToDatabaseConnectionType(QString::fromUtf8(c.text)), c.type) << c.text;

    EXPECT_EQ(StrToFileProtocol(QStringLiteral("sftp")), TFileProtocol::fpSFTP);
    EXPECT_EQ(StrToFileProtocol(QStringLiteral(" ftpes ")), TFileProtocol::fpFTPES);
    EXPECT_EQ(StrToFileProtocol(QStringLiteral("scp")), TFileProtocol::fpFTP);
    EXPECT_EQ(FileProtocolToUrlScheme(TFileProtocol::fpFTPS), QStringLiteral("ftps://"));
    EXPECT_EQ(StrToAuthType(QStringLiteral("bykeyfile")), TAuthType::atByKeyFile);
    EXPECT_EQ(StrToAuthType(QStringLiteral("key")), TAuthType::atByPassword);
    EXPECT_EQ(StrToSftpCiphers(QStringLiteral("13")), TSftpCiphers::scAuto);
    EXPECT_EQ(StrToSftpCiphers(QStringLiteral("x")), TSftpCiphers::scAuto);
    EXPECT_EQ(StrToSftpCiphers(QStringLiteral("12")), TSftpCiphers::scAES256_cbc);
    EXPECT_EQ(StrToSSLVersion(QStringLiteral("4")), TSSLVersion::TLSv1_1);
    EXPECT_EQ(StrToSSLVersion(QStringLiteral("4x")), TSSLVersion::Auto);
    EXPECT_EQ(StrToProxyType(QStringLiteral(" ftp")), TProxyType::ptFtp);
    EXPECT_EQ(StrToProxyType(QStringLiteral("socks")), TProxyType::ptHttp);
}

TEST(ConnectionConversions, TlsVersionsOfferedByOpenSsl)
{
    EXPECT_EQ(SSLVersionToTlsProtocols(TSSLVersion::Auto),
        TTlsProtocols(TTlsProtocol::Tls1_2) | TTlsProtocol::Tls1_3);
    EXPECT_EQ(SSLVersionToTlsProtocols(TSSLVersion::SSLv2), TTlsProtocols(TTlsProtocol::Tls1_2));
    EXPECT_EQ(SSLVersionToTlsProtocols(TSSLVersion::SSLv3), TTlsProtocols(TTlsProtocol::Tls1_2));
    EXPECT_EQ(SSLVersionToTlsProtocols(TSSLVersion::TLSv1), TTlsProtocols(TTlsProtocol::Tls1_0));
    EXPECT_EQ(SSLVersionToTlsProtocols(TSSLVersion::TLSv1_2), TTlsProtocols(TTlsProtocol::Tls1_2));
}

TEST(ConnectionConversions, SshCipherNamesOfLibssh)
{
    EXPECT_EQ(SftpCiphersToSshCipher(TSftpCiphers::scAuto), QStringLiteral("aes128-ctr"));
    EXPECT_EQ(SftpCiphersToSshCipher(TSftpCiphers::scAES128_ctr), QStringLiteral("aes128-ctr"));
    EXPECT_EQ(SftpCiphersToSshCipher(TSftpCiphers::scAES256_cbc), QStringLiteral("aes256-cbc"));
    EXPECT_EQ(SftpCiphersToSshCipher(TSftpCiphers::scTripleDES_cbc), QStringLiteral("3des-cbc"));
    // Ciphers libssh does not have fall back to the automatic choice.
    EXPECT_EQ(SftpCiphersToSshCipher(TSftpCiphers::scBlowfish_cbc), QStringLiteral("aes128-ctr"));
    EXPECT_EQ(SftpCiphersToSshCipher(TSftpCiphers::scCast128_ctr), QStringLiteral("aes128-ctr"));
}

TEST(SharedConstants, TablesAndKeywordLists)
{
    ASSERT_EQ(DatabaseCharsets().size(), 37);
    EXPECT_EQ(DatabaseCharsets().at(1).Value, QStringLiteral("utf8"));
    EXPECT_EQ(
        DatabaseCharsets().last().Name, QStringLiteral("eucjpms (UJIS for Windows Japanese)"));
    ASSERT_EQ(FontCharsetNames().size(), 19);
    EXPECT_EQ(FontCharsetNames().at(0).Value, 1);
    EXPECT_EQ(FontCharsetNames().last().Value, 255);
    EXPECT_EQ(GetSqlFunctionNames().size(), 30);
    EXPECT_TRUE(IsReadOnlySqlCommand(QStringLiteral("describe")));
    EXPECT_FALSE(IsReadOnlySqlCommand(QStringLiteral("update")));
    EXPECT_TRUE(IsSqlFunctionName(QStringLiteral("Concat_Ws")));
    EXPECT_EQ(&GetSqlFunctionNames(), &GetSqlFunctionNames());
}

}  // namespace tb
