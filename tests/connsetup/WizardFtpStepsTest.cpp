// The connection wizard's FTP steps against the run's FTP servers and a shop
// folder of each test: the store-root check and its tmp folder, the failures
// in words, the 550 "SSL" protocol loop, and the bridge upload with the
// take-over of a file already there.

#include "connsetup/WizardFtpSteps.h"
#include "connsetup/BridgeFile.h"
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/KqHTTP.h"
#include "settings/FileTransferService.h"
#include "transfer/FTPClient.h"

#include "support/QStringPrinter.h"
#include "support/TestShop.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tb::test {

namespace {

// The permission bits of a file on disk.
unsigned wizardFtpStepsMode(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class WizardFtpSteps : public ::testing::Test {
protected:
    // Without the SFTP branch: an SFTP attempt fails at once instead of
    // waiting out three time-outs for an SSH greeting from an FTP server.
    static void SetUpTestSuite() { RegisterFileTransferService(); }
    static void TearDownTestSuite()
    {
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
    }

    // What the wizard's FTP page holds for the shop: its account, its root.
    static TFTPSettingsWiz shopSettings(const TestShop& shop)
    {
        TFTPSettingsWiz s;
        s.FTPClientSettings = TestShop::ftpSettings();
        s.FDirectory = shop.ftpStoreDir();
        return s;
    }
    static TWizardFtpSteps steps()
    {
        TWizardFtpSteps s;
        s.FTPDirectoryForTest = {ShopFileTransferOps()->GetFTPDirectoryForTest()};
        return s;
    }
    static QString env(const char* name) { return qEnvironmentVariable(name); }
    // How often the FTP server's log names the command with the path.
    static qsizetype ftpLogCount(const QString& command, const QString& path)
    {
        QFile log(env("TB_TEST_FTP_LOG"));
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        return QString::fromUtf8(log.readAll()).count(command + QLatin1Char(' ') + path);
    }

    TestShop shop_{QStringLiteral("tb_unused")};
};

TEST_F(WizardFtpSteps, RootCheckAndTmpFolderThenFailuresInWords)
{
    TWizardFtpSteps ftp = steps();
    TFileProtocol after = TFileProtocol::fpFTPES;

    // The shop's root: passes and makes tmp with the account's folder
    // permission, not one open to every user of the server.
    TWizardStepResult r = ftp.TestFtp(shopSettings(shop_), true, true, after);
    EXPECT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(after, TFileProtocol::fpFTP);
    const QString tmp = shop_.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QFileInfo(tmp).isDir());
    EXPECT_EQ(wizardFtpStepsMode(tmp), 0775);
    // A second run finds it.
    EXPECT_TRUE(ftp.TestFtp(shopSettings(shop_), true, true, after).Ok);
    // Widened only when asked.
    EXPECT_TRUE(ftp.WidenTmpFolder(shopSettings(shop_)).Ok);
    EXPECT_EQ(wizardFtpStepsMode(tmp), 0777);

    struct Case {
        const char* name;
        TFTPSettingsWiz settings;
        bool rootCheck;
        QString expected;  // a part of the warning
        int replyCode;
    };
    TFTPSettingsWiz notRoot = shopSettings(shop_);
    notRoot.FDirectory = shop_.ftpNotRootDir();
    TFTPSettingsWiz wrongPassword = shopSettings(shop_);
    wrongPassword.FTPClientSettings.Password += QStringLiteral("x");
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    TFTPSettingsWiz refused = shopSettings(shop_);
    refused.FTPClientSettings.Port = closed.serverPort();
    closed.close();
    TFTPSettingsWiz missingRoot = shopSettings(shop_);
    missingRoot.FDirectory = shop_.ftpStoreDir() + QStringLiteral("nothing/");
    const Case cases[] = {
        {"not the shop's root", notRoot, true,
            QStringLiteral("Directory \"%1\" is not root directory of your store")
                .arg(shop_.ftpNotRootDir()),
            -1},
        {"wrong password", wrongPassword, true, QStringLiteral("Login incorrect"), 530},
        {"nobody listens", refused, false, QStringLiteral("refused"), -1},
        {"no such folder", missingRoot, true, QStringLiteral("Cannot connect to FTP server"), 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r = ftp.TestFtp(c.settings, c.rootCheck, true, after);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Message.contains(c.expected, Qt::CaseInsensitive)) << r.Message.toStdString();
        EXPECT_EQ(r.ReplyCode, c.replyCode) << r.Message.toStdString();
        EXPECT_EQ(after, TFileProtocol::fpFTP);
    }
    // The wrong root got no tmp folder.
    EXPECT_FALSE(QFileInfo::exists(shop_.notRootPath() + QStringLiteral("/tmp")));
}

TEST_F(WizardFtpSteps, SslRefusalMovesTheProtocolOnlyOnTheNewPath)
{
    TWizardFtpSteps ftp = steps();
    TFTPSettingsWiz s;
    s.FTPClientSettings.Server = env("TB_TEST_FTP_HOST");
    s.FTPClientSettings.Port = env("TB_TEST_FTP_FAULT_PORT").toInt();
    s.FTPClientSettings.Username = QStringLiteral("tbssl");
    s.FTPClientSettings.Password = env("TB_TEST_FTP_PASSWORD");
    s.FTPClientSettings.ConnectTimeout = 5;

    // Edit path (or the advanced group opened): fails at once.
    TFileProtocol after = TFileProtocol::fpFTPES;
    TWizardStepResult r = ftp.TestFtp(s, false, false, after);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ReplyCode, 550);
    EXPECT_TRUE(r.Message.contains(QLatin1String("SSL"))) << r.Message.toStdString();
    EXPECT_EQ(after, TFileProtocol::fpFTP);

    // New path: on to SFTP (not built into this test program, see above):
    // a failure other than 550 ends the loop there.
    r = ftp.TestFtp(s, false, true, after);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(after, TFileProtocol::fpSFTP) << r.Message.toStdString();
}

TEST_F(WizardFtpSteps, UploadTakesOverAnExistingFilesLoginAndSendsItAgain)
{
    TWizardFtpSteps ftp = steps();
    const QString name = RandomBridgeFileName();
    const QString remote = shop_.ftpStoreDir() + name;
    const QString password = QStringLiteral("a\\b'c");

    // The FTP step before makes the bridge's tmp folder.
    TFileProtocol after = TFileProtocol::fpFTP;
    ASSERT_TRUE(ftp.TestFtp(shopSettings(shop_), true, true, after).Ok);

    // First run: the prepared file lands in the shop's root as it is.
    TPreparedBridgeFile first(name);
    first.Prepare(QStringLiteral("tbowner"), password);
    QString login = QStringLiteral("tbowner");
    QString typed = password;
    bool done = false;
    TWizardStepResult r = ftp.UploadBridge(shopSettings(shop_), name, first, login, typed, done);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_TRUE(done);
    QFile prepared(first.FilePath());
    ASSERT_TRUE(prepared.open(QIODevice::ReadOnly));
    const QByteArray uploaded = shop_.stored(name);
    EXPECT_EQ(uploaded, prepared.readAll());
    EXPECT_TRUE(uploaded.contains("$password = 'a\\\\b\\'c';")) << uploaded.constData();
    EXPECT_EQ(ftpLogCount(QStringLiteral("STOR"), remote), 1);
    // PHP reads the password back: the signed version request passes.
    TKqHTTP http;
    const QByteArray version = BridgeSend(http,
        TBridgeUrlBase::GetVersionURL(
            shop_.storeUrl() + name, QStringLiteral("tbowner"), password, false, TTbAuthHash::MD5));
    EXPECT_TRUE(version.startsWith("0\n$Revision: ")) << version.constData();
    QFile accessLog(env("TB_TEST_SHOP_ACCESS_LOG"));
    ASSERT_TRUE(accessLog.open(QIODevice::ReadOnly));
    const QByteArray logged = accessLog.readAll();
    EXPECT_TRUE(logged.contains(name.toUtf8()));
    EXPECT_FALSE(logged.contains(password.toUtf8()));
    EXPECT_FALSE(logged.contains(
        TBridgeUrlBase::GenerateBridgeHash(QStringLiteral("tbowner"), password, TTbAuthHash::MD5)
            .toUtf8()));

    // Second run on the profile, another login typed: the file's login and
    // password are taken over, and the shop sends the file again with them.
    TPreparedBridgeFile second(name);
    second.Prepare(QStringLiteral("other"), QStringLiteral("otherpass"));
    login = QStringLiteral("other");
    typed = QStringLiteral("otherpass");
    r = ftp.UploadBridge(shopSettings(shop_), name, second, login, typed, done);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_TRUE(done);
    EXPECT_EQ(login, QStringLiteral("tbowner"));
    EXPECT_EQ(typed, password);
    EXPECT_EQ(shop_.stored(name), uploaded);
    EXPECT_EQ(ftpLogCount(QStringLiteral("DELE"), remote), 1);
    EXPECT_EQ(ftpLogCount(QStringLiteral("STOR"), remote), 2);

    // A file whose password line holds no quoted string is not taken over:
    // deleted and sent again with the wizard's login.
    QFile onServer(shop_.path() + QLatin1Char('/') + name);
    ASSERT_TRUE(onServer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    onServer.write("<?php\n$username = 'tbowner';\n$password = getenv('PW');\n");
    onServer.close();
    TPreparedBridgeFile third(name);
    third.Prepare(QStringLiteral("third"), QStringLiteral("thirdpass"));
    login = QStringLiteral("third");
    typed = QStringLiteral("thirdpass");
    r = ftp.UploadBridge(shopSettings(shop_), name, third, login, typed, done);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(login, QStringLiteral("third"));
    EXPECT_TRUE(shop_.stored(name).contains("$password = 'thirdpass';"));
    EXPECT_EQ(ftpLogCount(QStringLiteral("STOR"), remote), 3);
}

// Counts the task manager's bracket: every opened one is closed, also when
// the step fails.
class WizardFtpStepsBracket : public IShopFileTransferOps {
public:
    int begun = 0;
    int ended = 0;
    QString GetFTPDirectoryForTest() override { return QStringLiteral("system"); }
    bool GetForceSendBridge() override { return true; }
    bool CheckIsStoreRootDir(IFTPClient&) override { return false; }
    bool BeginExternalConnect() override
    {
        ++begun;
        return true;
    }
    void EndExternalConnect() override { ++ended; }
};

TEST_F(WizardFtpSteps, FailuresLeaveNoBracketOpenAndAMissingFileIsNamed)
{
    auto bracket = std::make_shared<WizardFtpStepsBracket>();
    SetShopFileTransferOps(bracket);
    TWizardFtpSteps ftp = steps();
    TFTPSettingsWiz wrongPassword = shopSettings(shop_);
    wrongPassword.FTPClientSettings.Password += QStringLiteral("x");
    TFileProtocol after = TFileProtocol::fpFTP;
    EXPECT_FALSE(ftp.TestFtp(wrongPassword, true, false, after).Ok);
    // The shop's own test says no here: the system folder decides.
    EXPECT_TRUE(ftp.TestFtp(shopSettings(shop_), true, false, after).Ok);

    const QString name = RandomBridgeFileName();
    TPreparedBridgeFile file(name);
    file.Prepare(QStringLiteral("tbowner"), QStringLiteral("pw"));
    QString login = QStringLiteral("tbowner");
    QString password = QStringLiteral("pw");
    bool done = true;
    EXPECT_FALSE(ftp.UploadBridge(wrongPassword, name, file, login, password, done).Ok);
    EXPECT_FALSE(done);
    EXPECT_EQ(bracket->begun, 3);
    EXPECT_EQ(bracket->ended, 3);

    TPreparedBridgeFile missing(name);
    missing.SetTemplatePath(shop_.path() + QStringLiteral("/no-template.php"));
    const TWizardStepResult r =
        ftp.UploadBridge(shopSettings(shop_), name, missing, login, password, done);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(done);
    EXPECT_EQ(r.Message, QStringLiteral("File not exist ") + missing.TemplatePath());
    EXPECT_FALSE(shop_.exists(name));
    RegisterFileTransferService();
}

}  // namespace

}  // namespace tb::test
