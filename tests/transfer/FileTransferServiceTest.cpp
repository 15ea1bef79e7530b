// The file-transfer service as the lower subsystems reach it: without a
// registration a clear error, with one a working client.

#include "FtpTestEnv.h"

#include "settings/FileTransferService.h"
#include "transfer/RemoteFileSession.h"

#include "support/QStringPrinter.h"

namespace tb::transfertest {

namespace {

TEST(FileTransferService, GivesAClearErrorUntilRegisteredAndAClientAfter)
{
    SetFileTransferService(nullptr);
    SetFileTransferBrowser({});
    const TFTPClientSettings s = FtpSettings(TFileProtocol::fpFTP, Env("TB_TEST_FTP_CHROOT_USER"));
    EXPECT_THROW(CreateFTPClient(s), EFileTransferUnavailable);
    QString path, error;
    EXPECT_FALSE(BrowseRemoteFile({}, path, error));
    EXPECT_FALSE(error.isEmpty());

    RegisterFileTransferService();
    std::unique_ptr<IFTPClient> client = CreateFTPClient(s);
    ASSERT_TRUE(client);
    client->Connect();
    EXPECT_EQ(client->LoginDir(), QStringLiteral("/"));
    EXPECT_TRUE(client->FTPDirectoryExists(QStringLiteral("/")));

    // SFTP without its branch registered: a clear error, no crash; with it
    // the SSH layer answers (here: nothing listens on the port; an FTP
    // server's port would keep it waiting for an SSH greeting until three
    // time-outs had passed).
    TFTPClientSettings sftp = s;
    sftp.FileProtocol = TFileProtocol::fpSFTP;
    sftp.Port = 1;
    SetSftpSessionFactory({});
    for (const bool registered : {false, true}) {
        if (registered)
            RegisterSftpSessionFactory();
        std::unique_ptr<IFTPClient> sftpClient = CreateFTPClient(sftp);
        try {
            sftpClient->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EFTPClientError& e) {
            EXPECT_TRUE(e.message().contains(registered
                    ? QLatin1String("connection refused")
                    : QLatin1String("SFTP connections are not available")))
                << e.message().toStdString();
            EXPECT_FALSE(sftpClient->LastErrorMessage().isEmpty());
        }
    }
    SetFileTransferService(nullptr);
}

}  // namespace

}  // namespace tb::transfertest
