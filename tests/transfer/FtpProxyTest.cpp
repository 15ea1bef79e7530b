// The FTP client through proxies: an HTTP proxy with Basic authentication
// (the run's tinyproxy) tunnels control and data connections, so TLS runs
// end to end inside the tunnel; an FTP proxy is logged into as "user@host".

#include "FtpTestEnv.h"

#include "support/QStringPrinter.h"

#include <QtCore/QTemporaryDir>

namespace tb::transfertest {

namespace {

// Sends FTP sessions through a proxy and then reads what the proxy side logged, since a client
// that went around the proxy would transfer just as well. The first test moves a file up and down
// through tinyproxy for FTP and FTPES and looks at the log lines added meanwhile. The second lets
// the scripted FTP server play the proxy and looks for the combined login name in its command log.
QString proxyLog()
{
    return QString::fromUtf8(
        ReadAll(Env("TB_SERVICES_DIR") + QStringLiteral("/bridge/tinyproxy.log")));
}

TEST(FtpProxy, TransfersThroughAnHttpProxyTunnel)
{
    for (const TFileProtocol protocol : {TFileProtocol::fpFTP, TFileProtocol::fpFTPES}) {
        const QString name =
            protocol == TFileProtocol::fpFTP ? QStringLiteral("ftp") : QStringLiteral("ftpes");
        TFTPClientSettings s = FtpSettings(protocol, Env("TB_TEST_FTP_CHROOT_USER"));
        s.Proxy.Using = true;
        s.Proxy.ProxyType = TProxyType::ptHttp;
        s.Proxy.Server = Env("TB_TEST_PROXY_HOST");
        s.Proxy.Port = Env("TB_TEST_PROXY_PORT").toInt();
        s.Proxy.Username = Env("TB_TEST_PROXY_USER");
        s.Proxy.Password = Env("TB_TEST_PROXY_PASSWORD");
        // Only what is logged after this point counts. The size and the later mid() both work on
        // the decoded text, so the offset fits.
        const qsizetype before = proxyLog().size();
        TFTPClient client;
        Connect(client, s);
        QTemporaryDir local;
        const QByteArray data(70000, 'q');
        WriteAll(local.filePath(QStringLiteral("up.bin")), data);
        // A folder for each protocol, so the second pass can't be satisfied by the first one's
        // file.
        const QString remote = QStringLiteral("/proxy-") + name + QStringLiteral("/up.bin");
        client.UploadFile(local.filePath(QStringLiteral("up.bin")), remote);
        client.DownloadFile(remote, local.filePath(QStringLiteral("down.bin")));
        EXPECT_EQ(ReadAll(local.filePath(QStringLiteral("down.bin"))), data) << name.toStdString();
        // Reading the server's disk shows that the upload arrived there, not merely that both
        // directions agree.
        EXPECT_EQ(ReadAll(Env("TB_TEST_FTP_CHROOT_DIR") + remote), data) << name.toStdString();
        client.Disconnect();

        // The proxy saw tunnels to the server only, nothing of FTP itself.
        const QString seen = proxyLog().mid(before);
        EXPECT_TRUE(seen.contains(
            QStringLiteral("CONNECT ") + s.Server + QLatin1Char(':') + QString::number(s.Port)))
            << seen.toStdString();
        EXPECT_FALSE(seen.contains(QLatin1String("ftp://"))) << seen.toStdString();
        EXPECT_FALSE(seen.contains(QLatin1String("USER "))) << seen.toStdString();
    }
}

TEST(FtpProxy, LogsIntoAnFtpProxyAsUserAtHost)
{
    TFTPClientSettings s = FaultSettings(QStringLiteral("tbuser"));
    // The address the proxy is asked to reach. The client must connect to the proxy's host and
    // port below instead.
    s.Server = QStringLiteral("127.0.0.1");
    s.Port = 21;
    s.Proxy.Using = true;
    s.Proxy.ProxyType = TProxyType::ptFtp;
    s.Proxy.Server = Env("TB_TEST_FTP_HOST");
    s.Proxy.Port = Env("TB_TEST_FTP_FAULT_PORT").toInt();
    TFTPClient client;
    Connect(client, s);
    EXPECT_TRUE(client.Connected());
    // The line break in the pattern shows that the login name ends with the host, with no port
    // after it.
    EXPECT_TRUE(QString::fromUtf8(ReadAll(Env("TB_TEST_FTP_FAULT_LOG")))
                    .contains(QLatin1String("USER tbuser@127.0.0.1\n")));
    EXPECT_TRUE(client.FTPDirectoryExists(QStringLiteral("/")));
}

}  // namespace

}  // namespace tb::transfertest
