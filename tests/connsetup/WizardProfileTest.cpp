// What the connection wizard writes into a profile on Finish and reads back
// when it edits one, through the real settings store and its files; and the
// summary it shows before Finish.
#include "connsetup/WizardRules.h"
#include "connsetup/WizardSettings.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// The four records that SaveWizardToConfigItem takes and LoadWizardFromConfigItem fills, kept
// together so that a test can compare both sides.
struct WizardProfileRecords {
    TDirectSettingsWiz direct;
    TFTPSettingsWiz ftp;
    TBridgeSettingsWiz bridge;
    TWizardHttpsOptions https;
};

// The values are left as a user might type them, with blanks around them and backslashes in the
// directory, so the tests can see what saving tidies up. Whoever needs the tidy form has to set
// it, as the summary test does.
WizardProfileRecords wizardProfileSample()
{
    WizardProfileRecords r;
    // What is not set below keeps its default, and the summary test depends on some of these: a
    // connection timeout of 10, SSH remote port 22 and proxy port 8080.
    r.direct.SetDefaultValue();
    r.direct.StoreURL = QStringLiteral(" http://shop.example.com/ ");
    TMySQLSettings& m = r.direct.MySQLSettings;
    m.Server = QStringLiteral("db.example.com");
    m.Port = 3307;
    m.Username = QStringLiteral("shopuser");
    // The quote and the backslash have to survive being written to the settings files and read
    // back.
    m.Password = QStringLiteral("db'pass\\1");
    m.Database = QStringLiteral("shopdb");
    m.Prefix = QStringLiteral(" oc_ ");
    m.SSHSettings.Using = true;
    m.SSHSettings.Host = QStringLiteral("ssh.example.com");
    m.SSHSettings.Username = QStringLiteral("sshuser");
    m.SSHSettings.Password = QStringLiteral("sshpass");
    // With a host of its own, "ssh.example.com" must come back after loading and not the database
    // server's name.
    m.SSHSettings.HostSameAsDBHost = false;

    r.ftp.SetDefaultValue();
    TFTPClientSettings& f = r.ftp.FTPClientSettings;
    f.FileProtocol = TFileProtocol::fpFTPES;
    f.Server = QStringLiteral("ftp.example.com");
    f.Port = 2121;
    f.Username = QStringLiteral("ftpuser");
    f.Password = QStringLiteral("ftppass");
    f.PassiveMode = false;
    f.FilePermissions = QStringLiteral("644");
    // Assigned directly and not through SetDirectory(), so the backslashes stay and there is no
    // slash at the end until the record is saved.
    r.ftp.FDirectory = QStringLiteral("\\www\\shop");

    r.bridge.SetDefaultValue();
    TBridgeSettings& b = r.bridge.BridgeSettings;
    b.BridgeURL = QStringLiteral(" http://shop.example.com/bridge_Ab12Cd34.php ");
    b.Login = QStringLiteral(" owner ");
    b.Password = QStringLiteral("Xy-_12abCDef");
    // Differs from "shopdb" in the MySQL record, so a mix-up of the two records would show.
    b.Database = QStringLiteral("shop_example_com");
    b.Prefix = QStringLiteral(" oc_ ");
    b.BlockSize = 256;

    // Both values differ from those of a default TWizardHttpsOptions, which the bridge test saves
    // and finds again as 0 and false.
    r.https.SslVersion = 5;
    r.https.ServerNameIndication = true;
    return r;
}

class WizardProfile : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no profile is written unless
    // the private home is in place.
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    // A profile that looks like the sample: the wizard must turn that off.
    TConfigItem& addSampleLike(const QString& name, const char* kind)
    {
        // Tests pass the kind opposite to the one they save, so the connection type has to be
        // overwritten too. The reference belongs to the current settings object and must not be
        // used once reloaded() has dropped that.
        TConfigItem* item = ManagerSettings().AddConfigItem(name);
        item->SetSettings(QStringLiteral("DatabaseConnectionType"), QLatin1String(kind));
        item->SetIsSandbox(true);
        return *item;
    }
    // Writes the settings files, drops the object and reads them again.
    TConfigItem& reloaded(const QString& name)
    {
        // The order matters: without saving first the restart would lose the profile, and without
        // the restart the values would come from memory and say nothing about the files.
        EXPECT_TRUE(ManagerSettings().SaveToRegistry());
        home_.restartSettings();
        TConfigItem* item = ManagerSettings().GetConfigItemByName(name);
        EXPECT_NE(item, nullptr);
        return *item;
    }

private:
    // Built anew with the fixture for each test, so a profile of one test is not seen by the next.
    test::PrivateSettingsHome home_;
};

}  // namespace

TEST_F(WizardProfile, DirectProfileSavedAndLoadedBack)
{
    const WizardProfileRecords saved = wizardProfileSample();
    // All four records are passed whatever the connection type is; the type decides which of them
    // are written.
    SaveWizardToConfigItem(addSampleLike(QStringLiteral("Direct shop"), "bridge"),
        TDatabaseConnectionType::dctDirect, saved.direct, saved.ftp, saved.bridge, saved.https);
    const TConfigItem& item = reloaded(QStringLiteral("Direct shop"));

    EXPECT_TRUE(item.IsDirect());
    EXPECT_FALSE(item.IsSandbox());
    EXPECT_EQ(item.GetSettings(QStringLiteral("DatabaseConnectionType")), QStringLiteral("direct"));
    EXPECT_EQ(
        item.GetSettings(QStringLiteral("StoreURL")), QStringLiteral("http://shop.example.com/"));
    EXPECT_FALSE(item.GetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost")));
    EXPECT_EQ(item.GetSettings(QStringLiteral("CommonTablePrefix")), QStringLiteral("oc_"));
    // "\www\shop" is stored with forward slashes and a slash at the end.
    EXPECT_EQ(item.GetSettings(QStringLiteral("FTPStoreDir")), QStringLiteral("/www/shop/"));
    EXPECT_EQ(item.GetIntegerSettings(QStringLiteral("HTTPSslVersion")), 5);
    EXPECT_TRUE(item.GetBooleanSettings(QStringLiteral("HttpServerNameIndication")));
    // The bridge file the configuration request used stays with the profile.
    EXPECT_EQ(item.GetSettings(QStringLiteral("BridgeAddress")),
        QStringLiteral("http://shop.example.com/bridge_Ab12Cd34.php"));
    EXPECT_EQ(item.GetSettings(QStringLiteral("BridgeLogin")), QStringLiteral("owner"));
    EXPECT_EQ(item.GetSettings(QStringLiteral("BridgePassword")), QStringLiteral("Xy-_12abCDef"));

    // Fresh records, so what they hold after loading comes from the profile and not from the
    // sample.
    TDirectSettingsWiz direct;
    TFTPSettingsWiz ftp;
    TBridgeSettingsWiz bridge;
    TWizardHttpsOptions https;
    LoadWizardFromConfigItem(item, direct, ftp, bridge, https);
    // The sample sets no ConfigName: loading takes it from the profile's name and puts it into
    // both records.
    EXPECT_EQ(direct.ConfigName, QStringLiteral("Direct shop"));
    EXPECT_EQ(bridge.ConfigName, QStringLiteral("Direct shop"));
    EXPECT_EQ(direct.StoreURL, QStringLiteral("http://shop.example.com/"));
    // Saving trims the prefix, so the expected record needs that one change. Its StoreURL still
    // has the blanks that the loaded one has lost, so Equals() must not tell those two apart; the
    // address is checked on its own above.
    TDirectSettingsWiz expected = saved.direct;
    expected.MySQLSettings.Prefix = QStringLiteral("oc_");
    EXPECT_TRUE(direct.Equals(expected));
    EXPECT_EQ(direct.MySQLSettings.SSHSettings.Host, QStringLiteral("ssh.example.com"));
    // The saved directory is still "\www\shop" while the loaded one is "/www/shop/". Equals() has
    // to accept this pair, which is why the exact text is checked separately on the next line.
    EXPECT_TRUE(ftp.Equals(saved.ftp));
    EXPECT_EQ(ftp.FDirectory, QStringLiteral("/www/shop/"));
    EXPECT_EQ(ftp.FTPClientSettings.FileProtocol, TFileProtocol::fpFTPES);
    EXPECT_EQ(bridge.BridgeSettings.Login, QStringLiteral("owner"));
    EXPECT_EQ(https.SslVersion, 5);
    EXPECT_TRUE(https.ServerNameIndication);
}

TEST_F(WizardProfile, BridgeProfileSavedAndLoadedBack)
{
    WizardProfileRecords saved = wizardProfileSample();
    // Another protocol than in the direct test, so both values are seen to pass through the
    // settings files.
    saved.ftp.FTPClientSettings.FileProtocol = TFileProtocol::fpSFTP;
    saved.https = TWizardHttpsOptions();
    SaveWizardToConfigItem(addSampleLike(QStringLiteral("Bridge shop"), "direct"),
        TDatabaseConnectionType::dctBridge, saved.direct, saved.ftp, saved.bridge, saved.https);
    const TConfigItem& item = reloaded(QStringLiteral("Bridge shop"));

    EXPECT_TRUE(item.IsBridge());
    EXPECT_FALSE(item.IsSandbox());
    EXPECT_EQ(item.GetSettings(QStringLiteral("DatabaseConnectionType")), QStringLiteral("bridge"));
    EXPECT_EQ(
        item.GetSettings(QStringLiteral("StoreURL")), QStringLiteral("http://shop.example.com/"));
    EXPECT_EQ(item.GetSettings(QStringLiteral("CommonTablePrefix")), QStringLiteral("oc_"));
    EXPECT_EQ(item.GetSettings(QStringLiteral("FTPStoreDir")), QStringLiteral("/www/shop/"));
    EXPECT_EQ(item.GetIntegerSettings(QStringLiteral("HTTPSslVersion")), 0);
    EXPECT_FALSE(item.GetBooleanSettings(QStringLiteral("HttpServerNameIndication")));
    // The MySQL record of a bridge profile is left as it was.
    EXPECT_TRUE(item.GetSettings(QStringLiteral("DatabaseUrl")).isEmpty());

    TDirectSettingsWiz direct;
    TFTPSettingsWiz ftp;
    TBridgeSettingsWiz bridge;
    TWizardHttpsOptions https;
    LoadWizardFromConfigItem(item, direct, ftp, bridge, https);
    const TBridgeSettings& b = bridge.BridgeSettings;
    EXPECT_EQ(b.BridgeURL, QStringLiteral("http://shop.example.com/bridge_Ab12Cd34.php"));
    EXPECT_EQ(b.Login, QStringLiteral("owner"));
    EXPECT_EQ(b.Password, QStringLiteral("Xy-_12abCDef"));
    EXPECT_EQ(b.Database, QStringLiteral("shop_example_com"));
    EXPECT_EQ(b.Prefix, QStringLiteral("oc_"));
    EXPECT_EQ(b.BlockSize, 256);
    // Works on the address after loading, when the blanks are gone. The result is the bare file
    // name, the form the summary shows as "Service File".
    EXPECT_EQ(BridgeFileNameOfUrl(b.BridgeURL), QStringLiteral("bridge_Ab12Cd34.php"));
    EXPECT_TRUE(ftp.Equals(saved.ftp));
    EXPECT_EQ(ftp.FTPClientSettings.FileProtocol, TFileProtocol::fpSFTP);
}

// Needs no settings home, since the summary is built from records in memory.
TEST(WizardSummary, GoldenLinesForBothKinds)
{
    WizardProfileRecords r = wizardProfileSample();
    // Nothing is saved or loaded here, so the trimming is done by hand.
    r.direct.StoreURL = QStringLiteral("http://shop.example.com/");
    r.direct.MySQLSettings.Prefix = QStringLiteral("oc_");
    r.bridge.BridgeSettings.Login = QStringLiteral("owner");
    r.bridge.BridgeSettings.Prefix = QStringLiteral("oc_");
    r.bridge.BridgeSettings.BridgeURL =
        QStringLiteral("http://shop.example.com/bridge_Ab12Cd34.php");
    // Set although no proxy is in use: the proxy lines are listed all the same, and the password
    // must be masked or shown like the others.
    r.bridge.BridgeSettings.Proxy.Password = QStringLiteral("proxypass");
    // Brings the sample's directory into the form with forward slashes and a closing slash that
    // the summary is expected to print.
    r.ftp.SetDirectory(r.ftp.FDirectory);
    // Begins with the empty line that separates it from the block before. The SFTP variant further
    // down relies on the protocol being at index 1 and the passive mode being last.
    const QStringList ftpBlock = {
        QString(),
        QStringLiteral("FTP Protocol      = FTPES"),
        QStringLiteral("FTP Server        = ftp.example.com"),
        QStringLiteral("FTP Port          = 2121"),
        QStringLiteral("FTP User          = ftpuser"),
        QStringLiteral("FTP Password      = **********"),
        QStringLiteral("FTP Directory     = /www/shop/"),
        QStringLiteral("Use Passive Mode  = No"),
    };

    // With default options each password appears as ten asterisks whatever its length: the
    // database password has nine characters, the SSH one seven.
    const QStringList direct = WizardSummary(TDatabaseConnectionType::dctDirect,
        QStringLiteral("shop.example.com_ (Direct)"), r.direct, r.bridge, r.ftp,
        QStringLiteral("bridge_Ab12Cd34.php"), TWizardSummaryOptions());
    // Compares the whole list, so order, empty lines and padding count. Labels are filled up to 18
    // characters before the "="; the longer "Connection Timeout (sec)" gets a single blank.
    EXPECT_EQ(direct,
        QStringList({
            QStringLiteral("[shop.example.com_ (Direct)]"),
            QStringLiteral("Store URL         = http://shop.example.com/"),
            QStringLiteral("Server Address    = db.example.com"),
            QStringLiteral("Server Port       = 3307"),
            QStringLiteral("Username          = shopuser"),
            QStringLiteral("Password          = **********"),
            QStringLiteral("Database          = shopdb"),
            QStringLiteral("Prefix            = oc_"),
            QStringLiteral("Connection Timeout (sec) = 10"),
            QString(),
            QStringLiteral("Service File      = bridge_Ab12Cd34.php"),
            QString(),
            QStringLiteral("Using SSH         = Yes"),
            QStringLiteral("SSH User          = sshuser"),
            QStringLiteral("SSH Password      = **********"),
            QStringLiteral("SSH Local Port    = 3307"),
            QStringLiteral("SSH Remote Port   = 22"),
            QStringLiteral("SSH Timeout       = 10000"),
        }) + ftpBlock);

    // There is no separate switch for SSH here: ShowDbPassword uncovers the SSH password together
    // with the database password.
    TWizardSummaryOptions shown;
    shown.ShowDbPassword = true;
    shown.ShowFtpPassword = true;
    const QStringList directShown = WizardSummary(TDatabaseConnectionType::dctDirect,
        QStringLiteral("n"), r.direct, r.bridge, r.ftp, QString(), shown);
    EXPECT_TRUE(directShown.contains(QStringLiteral("Password          = db'pass\\1")));
    EXPECT_TRUE(directShown.contains(QStringLiteral("SSH Password      = sshpass")));
    EXPECT_TRUE(directShown.contains(QStringLiteral("FTP Password      = ftppass")));

    // SFTP has no passive mode; the bridge box shows the bridge and proxy
    // passwords and nothing else.
    r.ftp.FTPClientSettings.FileProtocol = TFileProtocol::fpSFTP;
    TWizardSummaryOptions bridgeShown;
    bridgeShown.ShowBridgePassword = true;
    const QStringList bridge = WizardSummary(TDatabaseConnectionType::dctBridge,
        QStringLiteral("shop.example.com_ (Bridge)"), r.direct, r.bridge, r.ftp, QString(),
        bridgeShown);
    // The FTP password keeps its asterisks in this copy, because ShowBridgePassword must not
    // uncover it.
    QStringList sftpBlock = ftpBlock;
    sftpBlock[1] = QStringLiteral("FTP Protocol      = SFTP");
    sftpBlock.removeLast();
    // No store URL, MySQL or SSH lines appear for a bridge, though r.direct is passed and filled.
    // An empty value leaves the blank after "=" in place, as in "Proxy Server".
    EXPECT_EQ(bridge,
        QStringList({
            QStringLiteral("[shop.example.com_ (Bridge)]"),
            QStringLiteral("Bridge URL        = http://shop.example.com/bridge_Ab12Cd34.php"),
            QStringLiteral("Login             = owner"),
            QStringLiteral("Password          = Xy-_12abCDef"),
            QStringLiteral("Block Size        = 256"),
            QStringLiteral("Database          = shop_example_com"),
            QStringLiteral("Prefix            = oc_"),
            QString(),
            QStringLiteral("Using Proxy       = No"),
            QStringLiteral("Proxy Server      = "),
            QStringLiteral("Proxy Port        = 8080"),
            QStringLiteral("Proxy User        = "),
            QStringLiteral("Proxy Password    = proxypass"),
        }) + sftpBlock);
}

}  // namespace tb
