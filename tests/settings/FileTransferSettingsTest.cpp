// File-transfer settings: remote paths, permission bits and the portable
// text form of the record.
#include "SettingsTestSupport.h"

#include "foundation/Base64.h"
#include "settings/FileTransferSettings.h"

namespace tb {

// Checks the conversions around the file-transfer settings: remote paths, octal permission texts,
// SFTP entries turned into listing items, and the record itself. The record travels through
// FTPClientSettingsToString into Base64 text and back through FTPClientSettingsFromString, and the
// test spells out what is lost or changed on the way. The last test fills the same record from
// single values held by a settings manager.
TEST(FileTransferPaths, RemotePathsUseSlashes)
{
    // Outer blanks go, backslashes become slashes, the doubled one shrinks to one, and a closing
    // slash is added.
    EXPECT_EQ(NormalizeFtpDir(QStringLiteral(" images\\catalog\\\\x ")),
        QStringLiteral("images/catalog/x/"));
    EXPECT_EQ(NormalizeFtpDir(QString()), QStringLiteral("./"));
    // Exactly one slash joins the parts, although both bring their own.
    EXPECT_EQ(BuildFtpPath({QStringLiteral("/shop/"), QStringLiteral("/image")}),
        QStringLiteral("/shop/image"));
    EXPECT_EQ(BuildFtpPath({}), QStringLiteral("."));
    // A lone root slash gives an empty path, unlike an empty list, which gives ".".
    EXPECT_EQ(BuildFtpPath({QStringLiteral("/")}), QString());
    // The directory keeps its closing slash, so directory plus file name give the full path again.
    EXPECT_EQ(ExtractFtpDir(QStringLiteral("/a/b/c.jpg")), QStringLiteral("/a/b/"));
    EXPECT_EQ(ExtractFtpDir(QStringLiteral("c.jpg")), QString());
    EXPECT_EQ(ExtractFtpFileName(QStringLiteral("/a/b/c.jpg")), QStringLiteral("c.jpg"));
}

TEST(FileTransferPaths, OctalPermissionTexts)
{
    // Short texts are aligned to the right: "75" has no owner digit and gives 075. A character
    // that is no digit counts as 0, so "7x7" gives 0707, and "07777" comes out as its first four
    // digits, 0777.
    struct Case {
        const char* text;
        unsigned mode;
    } cases[] = {{"775", 0775}, {"4775", 04775}, {"75", 075}, {"644", 0644}, {"7x7", 0707},
        {"07777", 0777}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(
            SftpPermissionsToMode(PermissionsToSftpAttributes(QString::fromLatin1(c.text))), c.mode)
            << c.text;
    // The last digit 5 is 4 + 1, read and execute without write; with three digits there is no
    // set-user-ID bit.
    const TSftpPermissions p = PermissionsToSftpAttributes(QStringLiteral("775"));
    EXPECT_TRUE(p.testFlag(TSftpPermission::OthersExecute));
    EXPECT_FALSE(p.testFlag(TSftpPermission::OthersWrite));
    EXPECT_FALSE(p.testFlag(TSftpPermission::SetUserId));
    // The number is decimal 755, its digits taken as octal ones; it is not the literal 0755.
    EXPECT_EQ(
        IntPermissionsToSftpAttributes(755), PermissionsToSftpAttributes(QStringLiteral("755")));
}

TEST(FileTransferPaths, SftpEntriesAsListingItems)
{
    TFTPClientListItem item;
    // The kind and the permissions come from the listing line: a leading "l" makes a link count as
    // a directory, and the first ten characters are displayed.
    item.AssignFromSFTPFileInfo({QStringLiteral("www"),
        QStringLiteral("lrwxrwxrwx 1 u g 3 Jan 1 www -> /var/www"), 3, {}, {}, {}});
    EXPECT_TRUE(item.IsDirectory());
    EXPECT_EQ(item.PermissionDisplay, QStringLiteral("lrwxrwxrwx"));
    item.AssignFromSFTPFileInfo(
        {QStringLiteral(".."), QStringLiteral("drwxr-xr-x 2 u g 0 Jan 1 .."), 0, {}, {}, {}});
    // The parent entry is not reported as a directory, even though its line starts with "d".
    EXPECT_FALSE(item.IsDirectory());
    // The item is reused, so an entry without a listing line must also clear the permissions left
    // by the one before.
    item.AssignFromSFTPFileInfo({QStringLiteral("a.jpg"), QString(), 10, {}, {}, {}});
    EXPECT_EQ(item.ItemType, TFTPItemType::ditFile);
    EXPECT_EQ(item.PermissionDisplay, QString());
}

TEST(FileTransferSettingsText, RoundTripsEveryFieldItKeeps)
{
    TFTPClientSettings s;
    s.FileProtocol = TFileProtocol::fpFTPES;
    s.FSslVersion = TSSLVersion::TLSv1_2;
    s.FSftpCiphers = TSftpCiphers::scAES256_ctr;
    s.Server = QStringLiteral("ftp.example.com");
    s.Port = 2121;
    s.Username = QStringLiteral("uploader");
    s.AuthType = TAuthType::atByKeyFile;
    s.Password = QStringLiteral("pässword");
    s.PrivateKey = QStringLiteral("-----BEGIN KEY-----\r\nabc\r\n-----END KEY-----");
    s.PassiveMode = false;
    s.ConnectTimeout = 33;
    s.FolderPermissions = QStringLiteral("755");
    s.FilePermissions = QStringLiteral("644");
    s.Proxy.Using = true;
    s.Proxy.Server = QStringLiteral(" proxy.example.com ");
    s.Proxy.Port = 3128;
    s.Proxy.Username = QStringLiteral("pu");
    s.Proxy.Password = QStringLiteral("pp");
    s.Proxy.ProxyType = TProxyType::ptFtp;

    const QString text = FTPClientSettingsToString(s);
    const QString lines = Base64ToUnicode(text);
    // The protocol is written by name but the TLS version as a number, 5 for TLSv1_2.
    EXPECT_TRUE(lines.startsWith(
        QStringLiteral("FTPProtocol=FTPES\r\nFTPSslVersion=5\r\nFTPAddress=ftp.example.com\r\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\r\nFTPPassiveMode=0\r\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\r\nUseFTPProxyServerName=proxy.example.com\r\n")));
    // Taking off the outer Base64 must not reveal the password.
    EXPECT_FALSE(lines.contains(QStringLiteral("pässword")));
    EXPECT_FALSE(lines.contains(QStringLiteral("SftpCiphers")));
    EXPECT_TRUE(lines.endsWith(QStringLiteral("\r\n")));

    TFTPClientSettings back;
    FTPClientSettingsFromString(text, back);
    // The text does not carry the cipher choice or the proxy type, so these come back as scAuto
    // and ptHttp, and the proxy host loses its outer blanks.
    TFTPClientSettings expected = s;
    expected.FSftpCiphers = TSftpCiphers::scAuto;
    expected.Proxy.ProxyType = TProxyType::ptHttp;
    expected.Proxy.Server = QStringLiteral("proxy.example.com");
    EXPECT_TRUE(back.Equals(expected));
    // The key holds CRLF itself and must survive a format that is made of lines.
    EXPECT_EQ(back.PrivateKey, s.PrivateKey);

    // A proxy switched on without a host reads back as not used.
    s.Proxy.Server = QStringLiteral("  ");
    FTPClientSettingsFromString(FTPClientSettingsToString(s), back);
    EXPECT_FALSE(back.Proxy.Using);
    // Three characters are no whole Base64 group; the error reaches the caller instead of passing
    // for empty settings.
    EXPECT_THROW(FTPClientSettingsFromString(QStringLiteral("abc"), back), EBase64Error);
}

TEST_F(SettingsStoreTest, FileTransferSettingsReadFromTheManager)
{
    auto manager = loadedManager();
    manager->SetSettings(QStringLiteral("FTPProtocol"), QStringLiteral("sftp"));
    manager->SetSettings(QStringLiteral("FTPPort"), QStringLiteral("not a port"));
    manager->SetSettings(QStringLiteral("FTPUserPassword"), QStringLiteral("pw"));
    manager->SetBooleanSettings(QStringLiteral("UseFTPProxyServer"), true);
    manager->SetSettings(QStringLiteral("UseFTPProxyServerName"), QStringLiteral("proxy"));
    TFTPClientSettings s;
    ReadFTPClientSettings(s, manager.get());
    EXPECT_EQ(s.FileProtocol, TFileProtocol::fpSFTP);
    // Text that is no number falls back to 22, the standard SSH port; the proxy port, never set
    // here, reads as 8021.
    EXPECT_EQ(s.Port, 22);
    EXPECT_EQ(s.Password, QStringLiteral("pw"));
    EXPECT_TRUE(s.Proxy.Using);
    EXPECT_EQ(s.Proxy.Port, 8021);
}

}  // namespace tb
