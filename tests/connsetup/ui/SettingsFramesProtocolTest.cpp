// The key-value protocol of the SSH, FTP proxy and HTTP proxy frames, as the
// settings pages use it: each frame bound to the real settings store by its
// key list and its text getter and setter; every key filled from the store
// and written back, texts trimmed (passwords as typed), Boolean keys as text,
// history keys one entry per line; the three error texts; and the records
// the frames read and write.

#include "ConnSetupFrameTestSupport.h"

#include "connsetup/ui/FTPClientProxiSettingsFrame.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "connsetup/ui/HTTPProxySettingsFrame.h"
#include "connsetup/ui/SSHSettingsFrame.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <functional>

namespace tb::connsetuptest {

namespace {

// One frame as a settings page sees it.
struct TProtocolFrame {
    // Serves only to tell the frames apart in failure messages; no check depends on it.
    QString name;
    // Copied from GetConstArray when the struct is built. RoundTrip compares it with the table's
    // keys as a whole list, so order and count both matter.
    QStringList keys;
    std::function<QString(const QString&)> get;
    std::function<void(const QString&, const QString&)> set;
    std::function<bool(const QString&)> getBoolean;
    std::function<void(const QString&, bool)> setBoolean;
    std::function<int(const QString&)> getInteger;
    // The frame's own binding to the settings.
    std::function<void(TCustomManagerSettings&)> bind;
};

// Puts one frame behind plain function objects, so that RoundTrip and the error checks are written
// once for three frame classes. A template is enough: a class only has to offer the seven methods
// called here. The lambdas hold the bare pointer, so the frame must outlive the struct and its
// copies.
template <class F> TProtocolFrame ProtocolOf(const QString& AName, F* AFrame)
{
    // The values fill the members in their declared order. Take care when adding one: bool and int
    // convert into each other, so swapping the getBoolean and getInteger lambdas would still
    // compile.
    return {AName, AFrame->GetConstArray(),
        [AFrame](const QString& AKey) { return AFrame->GetItems(AKey); },
        [AFrame](const QString& AKey, const QString& AValue) { AFrame->SetItems(AKey, AValue); },
        [AFrame](const QString& AKey) { return AFrame->GetBooleanItems(AKey); },
        [AFrame](const QString& AKey, bool AValue) { AFrame->SetBooleanItems(AKey, AValue); },
        [AFrame](const QString& AKey) { return AFrame->GetIntegerItems(AKey); },
        [AFrame](
            TCustomManagerSettings& ASettings) { AFrame->AddControlsToConfigList(ASettings); }};
}

// What the store holds before the frame is filled, what the frame gives
// back for it, and what is typed over it (the frame's text when it is read
// back into the store).
struct TKeyCase {
    // The rows of a table stand in the order of the frame's own key list. A key added to a frame
    // needs its row at the same place, or the list comparison in RoundTrip fails.
    const char* key;
    // Put into the store under the key before the frame is bound and filled.
    const char* stored;
    // What the getter returns once all keys are filled. It differs from the stored text where the
    // frame normalises it: "True" comes back as "-1", and " shopowner " without its blanks.
    const char* shown;
    // Handed to the frame's setter as it stands. An empty text means the key is left alone, so a
    // row cannot express clearing a field.
    const char* typed;
    // What the store holds at the end. It can differ from the shown text even where nothing was
    // typed, because typing under another key may change this one.
    const char* written;
};

// Some rows depend on each other. "admin" typed under SSHUser turns up as the last line of
// SSHUserList, and the new host does the same in SSHHostList. RemoteTunnelPort and SSHPort reach
// the same port field, so both rows carry 2222 and then 2200. The "abc" timeout falls back to
// 10000, and an unknown SSHAuthType to "ByPassword".
const TKeyCase kSSHKeys[] = {
    {"SSHUserList", "deploy\r\nshopowner", "deploy\r\nshopowner", "",
        "deploy\r\nshopowner\r\nadmin"},
    {"SSHUser", " shopowner ", "shopowner", "  admin ", "admin"},
    {"SSHPassword", " pa ss ", " pa ss ", " new secret ", " new secret "},
    {"LocalTunnelPort", "3308", "3308", " 3310 ", "3310"},
    {"RemoteTunnelPort", "2222", "2222", "2200", "2200"},
    {"SSHTimeOut", "15000", "15000", "abc", "10000"},
    {"UseSSH", "True", "-1", "0", "0"},
    {"SSHHost", "ssh.shop.example", "ssh.shop.example", " tunnel.example ", "tunnel.example"},
    {"SSHHostList", "ssh.shop.example", "ssh.shop.example", "",
        "ssh.shop.example\r\ntunnel.example"},
    {"SSHHostSameAsDBHost", "False", "0", "true", "-1"},
    {"SSHAuthType", "bykeyfile", "ByKeyFile", "anything", "ByPassword"},
    {"SSHPrivateKey", "key text\r\n#KEYNAME:id_rsa", "key text\r\n#KEYNAME:id_rsa", "",
        "key text\r\n#KEYNAME:id_rsa"},
    {"SSHPort", "2222", "2222", "2200", "2200"},
};

// The history rows show how a current value joins its list. The user list is stored empty, yet
// shows "ftp" because UseFTPProxyUserName holds it, and ends as "ftp" and "proxyuser". A value
// already listed is not repeated: port 3128 leaves "8021, 3128" as it was. The proxy type is
// matched in any letter case and written in capitals, "ftp" as "FTP".
const TKeyCase kFTPProxyKeys[] = {
    {"UseFTPProxyServerName_List", "a.example\r\nproxy.example", "a.example\r\nproxy.example", "",
        "a.example\r\nproxy.example\r\nftp-proxy.example"},
    {"UseFTPProxyServerName", " proxy.example ", "proxy.example", "ftp-proxy.example ",
        "ftp-proxy.example"},
    {"UseFTPProxyServerPort_List", "8021\r\n3128", "8021\r\n3128", "", "8021\r\n3128"},
    {"UseFTPProxyServerPort", "3128", "3128", "", "3128"},
    {"UseFTPProxyUserName_List", "", "ftp", "", "ftp\r\nproxyuser"},
    {"UseFTPProxyUserName", "ftp", "ftp", " proxyuser", "proxyuser"},
    {"UseFTPProxyUserPassword", "secret ", "secret ", " other", " other"},
    {"UseFTPProxyServer", "-1", "-1", "False", "0"},
    {"UseFTPProxyType", "HTTP", "HTTP", "ftp", "FTP"},
};

// Here each value stands before its list, the other way round from the FTP table, and the outcome
// is the same: the port list stored empty still shows 3128. An empty user name adds no entry, so
// that list stays empty until "user" is typed.
const TKeyCase kHTTPProxyKeys[] = {
    {"UseWWWProxyServer", "1", "-1", "0", "0"},
    {"UseWWWProxyServerName", "proxy.example", "proxy.example", " www-proxy.example",
        "www-proxy.example"},
    {"UseWWWProxyServerName_List", "proxy.example", "proxy.example", "",
        "proxy.example\r\nwww-proxy.example"},
    {"UseWWWProxyServerPort", "3128", "3128", "8118", "8118"},
    {"UseWWWProxyServerPort_List", "", "3128", "", "3128\r\n8118"},
    {"UseWWWProxyUserName", "", "", "user ", "user"},
    {"UseWWWProxyUserName_List", "", "", "", "user"},
    {"UseWWWProxyUserPassword", "", "", "p@ss word", "p@ss word"},
};

// Drives the frames through TProtocolFrame alone for the common rules; the tests go to the widgets
// and records of a frame directly where it differs from the others.
class SettingsFramesProtocol : public ConnSetupFrameTest {
protected:
    // Fills AFrame from the store, checks what each key shows, types over
    // every key and writes the frame back into the store.
    void RoundTrip(const TProtocolFrame& AFrame, const TKeyCase* ACases, size_t ACount)
    {
        // This is the shared settings store, not a copy, so the values of one round trip are still
        // there in the next. The three tables use different keys and do not disturb each other.
        TCustomManagerSettings& settings = ManagerSettings();
        QStringList keys;
        for (size_t i = 0; i < ACount; ++i) {
            keys << QLatin1String(ACases[i].key);
            settings.SetSettings(QLatin1String(ACases[i].key), QLatin1String(ACases[i].stored));
        }
        // An EXPECT, so a wrong list is reported and the round trip still runs, showing which keys
        // behave differently.
        EXPECT_EQ(AFrame.keys, keys) << AFrame.name.toStdString() << ": the key list, in order";
        // The map of controls has to be set up before the frame adds its own to it, and the
        // binding has to be there before the store can fill the controls. ControlsMapFree below
        // closes the pair, so that the next call starts its own binding.
        settings.ControlsMapInit();
        AFrame.bind(settings);
        settings.FillControlsFromSettings({});
        // Checked in a loop of its own, after the whole fill, because a list's text also depends
        // on the current value filled under another key.
        for (size_t i = 0; i < ACount; ++i)
            EXPECT_EQ(AFrame.get(QLatin1String(ACases[i].key)), QLatin1String(ACases[i].shown))
                << AFrame.name.toStdString() << " shows " << ACases[i].key;
        // All keys are set before the frame is written back, so the written texts reflect the
        // final state of the frame, including lists that were not typed over.
        for (size_t i = 0; i < ACount; ++i) {
            if (*ACases[i].typed != '\0')
                AFrame.set(QLatin1String(ACases[i].key), QLatin1String(ACases[i].typed));
        }
        settings.FillSettingsFromControls({});
        settings.ControlsMapFree();
        // Reads the store and no longer the frame, so this proves that the values really arrived
        // there.
        for (size_t i = 0; i < ACount; ++i)
            EXPECT_EQ(settings.GetSettings(QLatin1String(ACases[i].key)),
                QLatin1String(ACases[i].written))
                << AFrame.name.toStdString() << " writes " << ACases[i].key;
    }
};

TEST_F(SettingsFramesProtocol, EveryKeyOfEachFrameRoundTripsThroughTheSettingsStore)
{
    auto* ssh = TSSHSettingsFrame::CreateFrame(Panel());
    auto* ftp = TFTPClientProxiSettingsFrame::CreateFrame(Panel());
    auto* http = THTTPProxySettingsFrame::CreateFrame(Panel());
    Show();
    // The private key is not typed over: clearing it asks first.
    RoundTrip(ProtocolOf(QStringLiteral("SSH"), ssh), kSSHKeys, std::size(kSSHKeys));
    RoundTrip(
        ProtocolOf(QStringLiteral("FTP proxy"), ftp), kFTPProxyKeys, std::size(kFTPProxyKeys));
    RoundTrip(
        ProtocolOf(QStringLiteral("HTTP proxy"), http), kHTTPProxyKeys, std::size(kHTTPProxyKeys));

    // What the user sees of the values the store gave.
    EXPECT_TRUE(ssh->rbPassword()->isChecked());
    // The round trip leaves the typed values in the frames: the type was stored as HTTP and then
    // set to "ftp", so the choice now reads "FTP proxy". In the same way "anything" left the SSH
    // frame on password login.
    EXPECT_EQ(ftp->FTPProxyTypeICB()->currentText(), QStringLiteral("FTP proxy"));
    // Passwords were set through the text setter, which must leave the fields masked.
    EXPECT_EQ(http->ProxyPasswordEdt()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ssh->SSHPasswordEdt()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ftp->FTPProxyPasswordEdt()->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsFramesProtocol, UnservedKeysAndBooleanTextsAreAnsweredAsTheProtocolSays)
{
    auto* ssh = TSSHSettingsFrame::CreateFrame(Panel());
    auto* ftp = TFTPClientProxiSettingsFrame::CreateFrame(Panel());
    auto* http = THTTPProxySettingsFrame::CreateFrame(Panel());
    // Each frame gives one key that is a Boolean and one that it serves only as text; the second
    // is needed to reach the errors of the Boolean calls on a known key.
    struct TFrameCase {
        TProtocolFrame frame;
        const char* booleanKey;
        const char* textKey;
    };
    const TFrameCase frames[] = {
        {ProtocolOf(QStringLiteral("SSH"), ssh), "UseSSH", "SSHHost"},
        {ProtocolOf(QStringLiteral("FTP proxy"), ftp), "UseFTPProxyServer",
            "UseFTPProxyServerName"},
        {ProtocolOf(QStringLiteral("HTTP proxy"), http), "UseWWWProxyServer",
            "UseWWWProxyServerName"},
    };
    for (const TFrameCase& c : frames) {
        const TProtocolFrame& f = c.frame;
        const std::string name = f.name.toStdString();
        const QString foo = QStringLiteral("Foo");
        // The text and integer calls share one message for an unknown key. The Boolean calls have
        // their own: reading says "not found boolean item" for an unknown key and for a text key
        // alike, while writing to a text key says "not supported boolean item".
        EXPECT_EQ(ThrownText([&] { f.get(foo); }), QStringLiteral("not found item Foo")) << name;
        EXPECT_EQ(ThrownText([&] { f.set(foo, QStringLiteral("x")); }),
            QStringLiteral("not found item Foo"))
            << name;
        EXPECT_EQ(ThrownText([&] { f.getInteger(foo); }), QStringLiteral("not found item Foo"))
            << name;
        const QString text = QLatin1String(c.textKey);
        EXPECT_EQ(ThrownText([&] { f.getBoolean(text); }),
            QStringLiteral("not found boolean item ") + text)
            << name;
        EXPECT_EQ(ThrownText([&] { f.setBoolean(text, true); }),
            QStringLiteral("not supported boolean item ") + text)
            << name;
        EXPECT_EQ(
            ThrownText([&] { f.getBoolean(foo); }), QStringLiteral("not found boolean item Foo"))
            << name;

        // Keys in any letter case and with blanks around; Booleans as text.
        const QString flag = QLatin1String(c.booleanKey);
        // The values alternate, so each text has to flip the box left by the one before; a setter
        // that ignored a text would be noticed. " 0 " covers blanks around the value.
        const struct {
            const char* text;
            bool value;
        } texts[] = {{"True", true}, {"false", false}, {"-1", true}, {" 0 ", false}, {"1", true}};
        for (const auto& t : texts) {
            // Written as "  usessh ", then read as "UseSSH" and as "USESSH", so three spellings
            // must reach the same box. The text getter answers "-1" or "0" whichever text was set.
            f.set(
                QStringLiteral("  ") + flag.toLower() + QStringLiteral(" "), QLatin1String(t.text));
            EXPECT_EQ(f.getBoolean(flag), t.value) << name << " " << t.text;
            EXPECT_EQ(f.get(flag.toUpper()), t.value ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        // Only the fact that it throws is checked, not the wording.
        EXPECT_FALSE(ThrownText([&] { f.set(flag, QStringLiteral("maybe")); }).isEmpty()) << name;
    }
    // The older key of SSH for file transfer is answered and changes nothing.
    EXPECT_FALSE(ssh->GetConstArray().contains(QStringLiteral("UseSSHForFTP")));
    // Must not throw although the key is not in the list; reading it afterwards still gives false
    // and "0".
    ssh->SetBooleanItems(QStringLiteral("UseSSHForFTP"), true);
    EXPECT_FALSE(ssh->GetBooleanItems(QStringLiteral("UseSSHForFTP")));
    EXPECT_EQ(ssh->GetItems(QStringLiteral("UseSSHForFTP")), QStringLiteral("0"));
}

TEST_F(SettingsFramesProtocol, TheSSHRecordAndItsPorts)
{
    auto* ssh = TSSHSettingsFrame::CreateFrame(Panel());
    Show();
    TSSHClientSettings record;
    record.Using = true;
    record.HostSameAsDBHost = false;
    // The blanks are there to be trimmed, while those in the password below must survive.
    record.Host = QStringLiteral(" ssh.example ");
    record.Username = QStringLiteral("deploy");
    record.AuthType = TAuthType::atByKeyFile;
    record.Password = QStringLiteral(" kept as typed ");
    record.PrivateKey = QStringLiteral("key\r\n#KEYNAME:id_ed25519");
    // Differs from RemovePort on purpose: the frame has one field for both, so only one can come
    // back. The 22 read below shows that RemovePort is applied after Port.
    record.Port = 2222;
    record.RemovePort = 22;
    record.LocalPort = 3399;
    record.WaitTime = 5000;
    ssh->SetSSHClientSettings(record);
    TSSHClientSettings back = ssh->SSHClientSettings();
    EXPECT_EQ(back.Port, 22) << "the remote port written last wins";
    EXPECT_EQ(back.RemovePort, 22);
    EXPECT_TRUE(back.Using);
    EXPECT_FALSE(back.HostSameAsDBHost);
    EXPECT_EQ(back.Host, QStringLiteral("ssh.example"));
    EXPECT_EQ(back.Username, QStringLiteral("deploy"));
    EXPECT_EQ(back.AuthType, TAuthType::atByKeyFile);
    EXPECT_EQ(back.Password, record.Password);
    EXPECT_EQ(back.PrivateKey, record.PrivateKey);
    EXPECT_EQ(back.LocalPort, 3399);
    EXPECT_EQ(back.WaitTime, 5000);
    // The login type decides which of the two rows is visible. The hidden password is still kept,
    // as the comparison of back.Password above shows.
    EXPECT_TRUE(ssh->liPrivateKey()->isVisible());
    EXPECT_FALSE(ssh->liSSHPassword()->isVisible());

    // Texts that are no number read back as the defaults.
    ssh->SetItems(QStringLiteral("RemoteTunnelPort"), QStringLiteral("twenty-two"));
    ssh->SetItems(QStringLiteral("SSHTimeOut"), QString());
    ssh->SetItems(QStringLiteral("LocalTunnelPort"), QStringLiteral("-"));
    back = ssh->SSHClientSettings();
    EXPECT_EQ(back.Port, 22);
    EXPECT_EQ(back.RemovePort, 22);
    EXPECT_EQ(back.WaitTime, 10000);
    EXPECT_EQ(back.LocalPort, 3307);

    // "SSHPort" moves the remote port only away from the usual 22.
    ssh->SetItems(QStringLiteral("RemoteTunnelPort"), QStringLiteral("2022"));
    // A 22 here counts as no wish of its own, so it leaves the 2022 set just before. Without this
    // rule a store with a custom tunnel port and a usual SSHPort would lose the custom one. The
    // 2200 below does replace it, and both keys then read 2200.
    ssh->SetItems(QStringLiteral("SSHPort"), QStringLiteral("22"));
    EXPECT_EQ(ssh->RemoteTunnelPortEdt()->text(), QStringLiteral("2022"));
    ssh->SetIntegerItems(QStringLiteral("SSHPort"), 2200);
    EXPECT_EQ(ssh->GetIntegerItems(QStringLiteral("RemoteTunnelPort")), 2200);
    EXPECT_EQ(ssh->GetItems(QStringLiteral("SSHPort")), QStringLiteral("2200"));
}

TEST_F(SettingsFramesProtocol, TheProxyRecords)
{
    auto* ftp = TFTPClientProxiSettingsFrame::CreateFrame(Panel());
    auto* http = THTTPProxySettingsFrame::CreateFrame(Panel());
    Show();

    // The box ticked but no server: no proxy, of the FTP type; the rest kept.
    ClickBox(ftp->UseFTPProxyCB());
    // An ASSERT, because a disabled widget takes no key presses and the typing below would have no
    // effect.
    ASSERT_TRUE(ftp->lcgFTPProxy()->isEnabled());
    // Index 1 is the HTTP type, as the record shows once a server is typed. Until then the frame
    // reports ptFtp whatever is chosen here.
    ftp->FTPProxyTypeICB()->setCurrentIndex(1);
    QTest::keyClicks(ftp->FTPProxyUserEdt()->lineEdit(), QStringLiteral("proxyuser"));
    TFTPClientSettings record;
    ftp->AssignControlsToSettings(record);
    EXPECT_FALSE(record.Proxy.Using);
    EXPECT_EQ(record.Proxy.ProxyType, TProxyType::ptFtp);
    EXPECT_TRUE(record.Proxy.Server.isEmpty());
    EXPECT_EQ(record.Proxy.Port, 8021);
    EXPECT_EQ(record.Proxy.Username, QStringLiteral("proxyuser"));

    // The server name is the only change between the two readings, and it alone turns Using on and
    // lets the chosen type through.
    QTest::keyClicks(ftp->FTPProxyServerEdt()->lineEdit(), QStringLiteral(" proxy.example "));
    ftp->AssignControlsToSettings(record);
    EXPECT_TRUE(record.Proxy.Using);
    EXPECT_EQ(record.Proxy.ProxyType, TProxyType::ptHttp);
    EXPECT_EQ(record.Proxy.Server, QStringLiteral("proxy.example"));

    TFTPClientSettings other;
    // Filled by position: server, user name and password are all strings, so a wrong order would
    // compile unnoticed.
    other.Proxy = {true, QStringLiteral("ftp-proxy.example"), QStringLiteral("u"),
        QStringLiteral("p"), 2121, TProxyType::ptFtp};
    ftp->AssignSettingsToControls(other);
    EXPECT_EQ(ftp->FTPProxyTypeICB()->currentText(), QStringLiteral("FTP proxy"));
    ftp->AssignControlsToSettings(record);
    EXPECT_TRUE(record.Proxy.Equals(other.Proxy));
    // A port that is no number reads back as the default 8021.
    ftp->FTPProxyPortEdt()->setEditText(QStringLiteral("x"));
    EXPECT_EQ(ftp->GetIntegerItems(QStringLiteral("UseFTPProxyServerPort")), 8021);
    ClickBox(ftp->UseFTPProxyCB());
    EXPECT_FALSE(ftp->lcgFTPProxy()->isEnabled());

    // The HTTP proxy: always of the HTTP type, copied into client settings.
    EXPECT_FALSE(http->lcgProxy()->isEnabled());
    // Given as ptFtp on purpose: the frame has to answer ptHttp all the same, so the expected
    // record is changed to that before the comparison. The blanks in the password must come back
    // too.
    TProxySettings proxy{true, QStringLiteral("www.example"), QStringLiteral("me"),
        QStringLiteral(" pw "), 3128, TProxyType::ptFtp};
    http->SetProxySettings(proxy);
    EXPECT_TRUE(http->lcgProxy()->isEnabled());
    THTTPClientSettings client;
    http->AssignTo(&client);
    proxy.ProxyType = TProxyType::ptHttp;
    EXPECT_TRUE(client.Proxy.Equals(proxy));
    // The HTTP frame has its own default for an unreadable port, 8080 instead of the FTP frame's
    // 8021.
    http->ProxyPortEdt()->setEditText(QStringLiteral("port"));
    EXPECT_EQ(http->ProxySettings().Port, 8080);
}

}  // namespace

}  // namespace tb::connsetuptest
