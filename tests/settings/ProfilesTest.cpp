// Connection profiles and their values: typed reads and writes, stored
// texts, records, the profile list and the profile folders.
#include "SettingsTestSupport.h"

#include "platform/botan/Ciphers.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/SettingsError.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <utility>
#include <vector>

namespace tb {

namespace {

// Declares a key at profile level without a manager, so a single value can be tested alone. The
// name matters when the load treats a key specially, as it does for UseEmbeddedServer; otherwise
// "Key" will do.
TRegValueInfo declaration(TCongifValueDataType type, const QVariant& def, const char* name = "Key")
{
    return TRegValueInfo(QString::fromLatin1(name), def, type, TConfigValueType::cvtConfigList);
}

}  // namespace

TEST(SettingValue, BooleansReadFromStoredTexts)
{
    struct Case {
        const char* stored;
        // The default is the opposite of the expected result wherever the text can be read, so
        // falling back to it would fail the case. Just the two "maybe" cases expect the default
        // itself.
        bool def;
        bool expected;
    } cases[] = {{"-1", false, true}, {"1", false, true}, {"True", false, true},
        {"true", false, true}, {"0", true, false}, {"false", true, false}, {"maybe", true, true},
        {"maybe", false, false}, {"2.5", false, true}};
    for (const Case& c : cases) {
        TSettingValue value(declaration(TCongifValueDataType::cvdtBoolean, c.def));
        TTbIniFile ini;
        ini.WriteString(QStringLiteral("P"), QStringLiteral("Key"), QString::fromLatin1(c.stored));
        value.LoadFromIniFile(ini, QStringLiteral("P"));
        EXPECT_EQ(value.AsBoolean(), c.expected) << c.stored;
        // Whatever spelling was read, the value is stored in one form: "True", "1" and "2.5" all
        // become "-1".
        EXPECT_EQ(value.StoredText(), c.expected ? QStringLiteral("-1") : QStringLiteral("0"));
    }
    TSettingValue b(declaration(TCongifValueDataType::cvdtBoolean, false));
    b.SetAsBoolean(true);
    EXPECT_EQ(b.AsString(), QStringLiteral("True"));
    // The low byte of 256 is zero, so a conversion that kept eight bits would give false here.
    b.SetValue(256);
    EXPECT_TRUE(b.AsBoolean());
    b.SetValue(1.5);  // a number with a fraction is no integer: the default
    EXPECT_FALSE(b.AsBoolean());
    // The same amount as text is judged differently: it is read as a number that is not zero and
    // gives true, while the number 1.5 above gave the default.
    b.SetValue(QStringLiteral("1.5"));
    EXPECT_TRUE(b.AsBoolean());
}

TEST(SettingValue, IntegersFallBackToTheirDefault)
{
    TSettingValue value(declaration(TCongifValueDataType::cvdtInteger, 42));
    TTbIniFile ini;
    // A text that is a number just at its start is refused as a whole: "12a" gives the default 42,
    // not 12.
    ini.WriteString(QStringLiteral("P"), QStringLiteral("Key"), QStringLiteral("12a"));
    value.LoadFromIniFile(ini, QStringLiteral("P"));
    EXPECT_EQ(value.AsInteger(), 42);
    ini.WriteString(QStringLiteral("P"), QStringLiteral("Key"), QStringLiteral("-7"));
    value.LoadFromIniFile(ini, QStringLiteral("P"));
    EXPECT_EQ(value.AsInteger(), -7);
    // The section is missing here, and the load resets the value to 42 instead of leaving the -7
    // of the previous load.
    value.LoadFromIniFile(TTbIniFile(), QStringLiteral("P"));
    EXPECT_EQ(value.AsInteger(), 42);
    // An unreadable text is not equal to the value, even though loading that same text would give
    // 42. A comparison that used the fallback would call the two equal.
    EXPECT_FALSE(value.ValueEquals(QStringLiteral("forty-two")));
    EXPECT_TRUE(value.ValueEquals(QStringLiteral("42")));
}

TEST(SettingValue, CodeStringsAreHeldEncipheredAndReadInTheirEarlierForm)
{
    TSettingValue value(declaration(TCongifValueDataType::cvdtCodeString, QString()));
    // The mark #13#10 becomes a real line break on writing, before the text is enciphered.
    value.SetAsString(QStringLiteral("top#13#10secret"));
    EXPECT_EQ(value.AsString(), QStringLiteral("top\r\nsecret"));
    // StoredVariant is what the object holds in memory; the plain text must not show up there.
    EXPECT_FALSE(value.StoredVariant().toString().contains(QStringLiteral("secret")));
    // Only the secret store gives a stored form; a value of no manager has none.
    EXPECT_THROW(value.StoredText(), EProgrammingError);

    TTbIniFile ini;
    // The earlier form enciphers the text itself, with /r/n for line breaks, and needs no secret
    // store to be read.
    ini.WriteString(
        QStringLiteral("P"), QStringLiteral("Key"), EncryptStr(QStringLiteral("top/r/nsecret")));
    // The newer form holds a reference in place of the text, recognised by how it begins.
    ini.WriteString(QStringLiteral("R"), QStringLiteral("Key"),
        QStringLiteral("secret:file:0123456789abcdef0123456789abcdef"));
    TSettingValue loaded(declaration(TCongifValueDataType::cvdtCodeString, QString()));
    loaded.LoadFromIniFile(ini, QStringLiteral("P"));
    EXPECT_EQ(loaded.AsString(), QStringLiteral("top\r\nsecret"));
    // A reference is fetched when read: without a store that fails in words.
    loaded.LoadFromIniFile(ini, QStringLiteral("R"));
    // Loading merely notes the reference, so a profile can be loaded and saved while its secret
    // cannot be reached. StoredText hands back the same reference, and the failure comes with
    // AsString.
    EXPECT_TRUE(loaded.SecretPending());
    EXPECT_EQ(loaded.StoredText(), QStringLiteral("secret:file:0123456789abcdef0123456789abcdef"));
    EXPECT_THROW(loaded.AsString(), ESecretError);
}

TEST(SettingValue, StreamsStoreTheirBytesAsUtf16Base64)
{
    TSettingValue value(declaration(TCongifValueDataType::cvdtStream, QString()));
    value.Stream() = QByteArray("\x01\x02\x03", 3);
    // AQID stands for the bytes 01 02 03 and AAAA for three zero bytes: six bytes in all, which
    // are three whole 16-bit units. Loading must give back three bytes, without the added zeros.
    EXPECT_EQ(value.StoredText(), QStringLiteral("AQIDAAAA"));
    TTbIniFile ini;
    ini.WriteString(QStringLiteral("P"), QStringLiteral("Key"), value.StoredText());
    TSettingValue loaded(declaration(TCongifValueDataType::cvdtStream, QString()));
    loaded.LoadFromIniFile(ini, QStringLiteral("P"));
    EXPECT_EQ(loaded.Stream(), QByteArray("\x01\x02\x03", 3));
    // Seven characters are not a multiple of four, so this is no complete Base64 text. The stream
    // ends up empty instead of keeping the bytes that could be decoded or those of the previous
    // load.
    ini.WriteString(QStringLiteral("P"), QStringLiteral("Key"), QStringLiteral("AQIDAAA"));
    loaded.LoadFromIniFile(ini, QStringLiteral("P"));
    EXPECT_TRUE(loaded.Stream().isEmpty());
}

TEST(SettingValue, EmbeddedServerFollowsTheOlderDatabaseVersionEntry)
{
    struct Case {
        // An empty entry and a missing one give different results, so the table needs null beside
        // "": the empty text gives true, the missing entry leaves the default false.
        const char* version;  // null: no entry
        bool expected;
    } cases[] = {{"MySQL Embedded 5.1", true}, {"", true}, {"MySQL 8", false}, {nullptr, false}};
    for (const Case& c : cases) {
        // The real key name is needed here, because the look at DatabaseVersion belongs to this
        // key.
        TSettingValue value(
            declaration(TCongifValueDataType::cvdtBoolean, false, "UseEmbeddedServer"));
        TTbIniFile ini;
        // An unrelated entry makes the section exist in each case, so the null case tests a
        // missing entry and not a missing section.
        ini.WriteString(QStringLiteral("P"), QStringLiteral("Other"), QStringLiteral("x"));
        if (c.version != nullptr)
            ini.WriteString(QStringLiteral("P"), QStringLiteral("DatabaseVersion"),
                QString::fromLatin1(c.version));
        value.LoadFromIniFile(ini, QStringLiteral("P"));
        EXPECT_EQ(value.AsBoolean(), c.expected) << (c.version ? c.version : "(none)");
    }
}

TEST_F(SettingsStoreTest, ConnectionKindOfAStoredSection)
{
    // For EnablePHPPostGet "-1" and "1" count as set but "True" does not, unlike in the Boolean
    // values above. With none of the deciding entries the kind is direct, and the newer entry is
    // read trimmed and in any letter case.
    struct Case {
        const char* entries;
        TDatabaseConnectionType type;
    } cases[] = {{"EnablePHPPostGet=-1", TDatabaseConnectionType::dctBridge},
        {"EnablePHPPostGet=1", TDatabaseConnectionType::dctBridge},
        {"EnablePHPPostGet=True", TDatabaseConnectionType::dctDirect},
        {"UseHTTPTunel=1", TDatabaseConnectionType::dctTunnel},
        {"DatabaseUrl=x", TDatabaseConnectionType::dctDirect},
        {"DatabaseConnectionType= Cloud ", TDatabaseConnectionType::dctCloud}};
    auto manager = newManager();
    for (const Case& c : cases) {
        TTbIniFile ini;
        ini.SetText(QStringLiteral("[P]\r\n") + QString::fromLatin1(c.entries));
        // The profile is built directly and does not join the manager's list, so the cases cannot
        // affect one another.
        TConfigItem item(QStringLiteral("P"), manager.get());
        item.LoadFromIniFile(ini, true);
        EXPECT_EQ(item.DatabaseConnectionType(), c.type) << c.entries;
    }
}

TEST_F(SettingsStoreTest, ProfileKeysByName)
{
    auto manager = newManager();
    TConfigItem item(QStringLiteral("P"), manager.get());
    item.SetSettings(QStringLiteral(" databaseconnectiontype "), QStringLiteral("Bridge"));
    EXPECT_TRUE(item.IsBridge());  // the key is found trimmed and in any letter case
    // The exact spelling must reach the same value as the padded lower-case one above.
    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("Bridge"));
    EXPECT_TRUE(item.IsBridge());
    EXPECT_TRUE(item.IsEmbedded());
    // A try block instead of EXPECT_THROW, because the message is checked too; it must name the
    // key that was not found.
    try {
        item.SetSettings(QStringLiteral("NoSuchKey"), QStringLiteral("x"));
        FAIL() << "an undeclared key was written";
    } catch (const ESettingsError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not found registered constants \"NoSuchKey\""));
    }
    // Reading an undeclared key is harmless and gives an empty text or false, while writing one
    // throws.
    EXPECT_EQ(item.GetSettings(QStringLiteral("NoSuchKey")), QString());
    EXPECT_FALSE(item.GetBooleanSettings(QStringLiteral("NoSuchKey")));

    // Custom settings take names that were not declared, which SetSettings on a profile refuses.
    // Names match in any letter case, so the last write below reaches the same entry and empties
    // it.
    item.SetCustomSetting(QStringLiteral("GridWidth"), QStringLiteral("120"));
    EXPECT_EQ(item.GetCustomSetting(QStringLiteral("gridwidth")), QStringLiteral("120"));
    item.SetCustomSetting(QStringLiteral("GRIDWIDTH"), QString());
    EXPECT_EQ(item.GetCustomSetting(QStringLiteral("GridWidth")), QString());
}

TEST_F(SettingsStoreTest, RecordsOfAProfile)
{
    auto manager = newManager();
    TConfigItem item(QStringLiteral("P"), manager.get());
    // A fresh profile gives records filled from the defaults of their keys.
    EXPECT_FALSE(item.SSHSettings().Using);
    EXPECT_EQ(item.SSHSettings().Port, 22);
    EXPECT_EQ(item.SSHSettings().LocalPort, 3307);
    item.SetBooleanSettings(QStringLiteral("UseSSH"), true);
    item.SetSettings(QStringLiteral("SSHHost"), QStringLiteral("ssh.example.com"));
    item.SetIntegerSettings(QStringLiteral("SSHPort"), 2222);
    EXPECT_TRUE(item.UsingSSH());
    EXPECT_TRUE(item.SSHSettings().Using);
    EXPECT_EQ(item.SSHSettings().Host, QStringLiteral("ssh.example.com"));
    // The MySQL record contains an SSH record, which is filled from the same keys as SSHSettings.
    EXPECT_EQ(item.MySQLSettings().SSHSettings.Port, 2222);

    item.SetBooleanSettings(QStringLiteral("UseWWWProxyServer"), true);
    // The switch by itself does not make the proxy record active; the test has written no proxy
    // server name.
    EXPECT_FALSE(item.HTTPProxySettings().Using);
    EXPECT_EQ(item.HTTPProxySettings().Port, 8080);

    // A text that is no number gives the default port when the record is read.
    item.SetSettings(QStringLiteral("SMTPPort"), QStringLiteral("abc"));
    EXPECT_EQ(item.SMTPSettings().Port, 587);

    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("cloud"));
    // Zero is refused as a block size: the record reads 8192 instead. For CloudMaxGetDumpBlockSize
    // below the replacement shows in the key itself, which holds 300 after the record is written.
    item.SetIntegerSettings(QStringLiteral("MaxSendCloudBlockSize"), 0);
    EXPECT_EQ(item.CloudSettings().FBlockSize, 8192);
    // The record is a copy, so changes to it reach the profile through SetCloudSettings and not
    // before.
    TCloudSettings cloud = item.CloudSettings();
    cloud.FMaxGetDumpBlockSize = 0;
    cloud.FSessionKey = QStringLiteral("session");
    item.SetCloudSettings(cloud);
    EXPECT_EQ(item.GetIntegerSettings(QStringLiteral("CloudMaxGetDumpBlockSize")), 300);
    EXPECT_EQ(item.CloudSettings().FSessionKey, QStringLiteral("session"));
    // The session key is left out of the text form of the profile, so it cannot leak from there.
    EXPECT_FALSE(item.ConfigItemToString().contains(QStringLiteral("session")));

    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("bridge"));
    // The bridge record's hash kind is the one the bridge requests are
    // signed with (BridgeAuthHash), never the cloud profile's kind.
    item.SetSettings(QStringLiteral("CloudAuthHash"), QStringLiteral("SHA256"));
    // The two hash keys are set to different kinds on purpose, and later swapped, so reading the
    // wrong one gives a wrong result in both rounds.
    item.SetSettings(QStringLiteral("BridgeAuthHash"), QStringLiteral("MD5"));
    EXPECT_EQ(item.BridgeSettings().AuthHash, TTbAuthHash::MD5);
    item.SetSettings(QStringLiteral("CloudAuthHash"), QStringLiteral("MD5"));
    item.SetSettings(QStringLiteral("BridgeAuthHash"), QStringLiteral(" sha256 "));
    EXPECT_EQ(item.BridgeSettings().AuthHash, TTbAuthHash::SHA256);
    TBridgeSettings bridge = item.BridgeSettings();
    bridge.BridgeURL = QStringLiteral(" https://shop.example.com/tb/bridge.php ");
    item.SetBridgeSettings(bridge);
    // Writing the record brings the text to its normal spelling, from " sha256 " to "SHA256", and
    // leaves the key of the cloud profile alone.
    EXPECT_EQ(item.GetSettings(QStringLiteral("BridgeAuthHash")), QStringLiteral("SHA256"));
    EXPECT_EQ(item.GetSettings(QStringLiteral("CloudAuthHash")), QStringLiteral("MD5"));
    bridge.AuthHash = TTbAuthHash::MD5;
    item.SetBridgeSettings(bridge);
    EXPECT_EQ(item.GetSettings(QStringLiteral("BridgeAuthHash")), QStringLiteral("MD5"));
    EXPECT_EQ(item.CloudSettings().FAuthHash, TTbAuthHash::MD5);
    EXPECT_EQ(item.StoreUrl(), QStringLiteral("https://shop.example.com/tb"));
    EXPECT_EQ(item.AdminUrl(), QStringLiteral("https://shop.example.com/tb/admin"));

    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("direct"));
    item.SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("db.example.com"));
    EXPECT_EQ(item.StoreUrl(), QStringLiteral("http://db.example.com"));
    item.SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
    // The slash at the end must not be doubled when /admin is added.
    item.SetSettings(QStringLiteral("StoreURL"), QStringLiteral("http://shop.example.com/"));
    EXPECT_EQ(item.AdminUrl(), QStringLiteral("http://shop.example.com/admin"));

    TFTPClientSettings ftp;
    ftp.FileProtocol = TFileProtocol::fpSFTP;
    ftp.Proxy.Using = true;
    ftp.Proxy.Server = QStringLiteral("proxy");
    ftp.Proxy.ProxyType = TProxyType::ptFtp;
    item.SetFTPClientSettings(ftp);
    // Fields not set above take part with their initial values, so the record has to survive the
    // trip with untouched fields as well.
    EXPECT_TRUE(item.FTPClientSettings().Equals(ftp));
}

namespace {

// The plain fields of a record: the key each lives in, what is written to
// it, the text the key then holds and what reading the record gives.
template <typename R> struct TextField {
    // A pointer to member lets one table name fields of whichever record type R is; RoundTrip
    // applies it to the record it is given.
    QString R::*member;
    const char* key;
    const char* written;
    // Differs from written when the record trims on writing: " bl " is stored as "bl". When it
    // trims on reading, the spaces are still here and are gone in read: " shop " is stored
    // unchanged and read as "shop".
    const char* stored;
    const char* read;
};
// Numbers and flags have no spaces to trim, so one value serves for what is written, stored and
// read.
template <typename R> struct NumberField {
    int R::*member;
    const char* key;
    int value;
};
template <typename R> struct FlagField {
    bool R::*member;
    const char* key;
    bool value;
};
template <typename R> struct RecordFields {
    std::vector<TextField<R>> texts;
    std::vector<NumberField<R>> numbers;
    std::vector<FlagField<R>> flags;
};

// Writes the fields into the record and the record into the profile,
// checks every key and the record read back; returns that for the fields
// the table leaves out.
template <typename R>
R RoundTrip(TConfigItem& AItem, R& ARecord, const RecordFields<R>& AFields,
    void (TConfigItem::*AWrite)(const R&), R (TConfigItem::*ARead)() const)
{
    // ARecord is the caller's own object and keeps these values, which lets the caller compare it
    // with the returned record afterwards. Fields outside the table must be set before the call.
    for (const auto& f : AFields.texts)
        ARecord.*f.member = QString::fromLatin1(f.written);
    for (const auto& f : AFields.numbers)
        ARecord.*f.member = f.value;
    for (const auto& f : AFields.flags)
        ARecord.*f.member = f.value;
    (AItem.*AWrite)(ARecord);
    // Read back through the profile's own method, so the result comes from the keys and not from
    // ARecord.
    const R read = (AItem.*ARead)();
    for (const auto& f : AFields.texts) {
        // The key is checked before the field, so a failure tells whether writing or reading went
        // wrong; the message names the key.
        EXPECT_EQ(AItem.GetSettings(QLatin1String(f.key)), QLatin1String(f.stored)) << f.key;
        EXPECT_EQ(read.*f.member, QLatin1String(f.read)) << f.key;
    }
    for (const auto& f : AFields.numbers) {
        // GetSettings gives an integer key as text, hence the conversion: 3310 is compared as
        // "3310".
        EXPECT_EQ(AItem.GetSettings(QLatin1String(f.key)), QString::number(f.value)) << f.key;
        EXPECT_EQ(read.*f.member, f.value) << f.key;
    }
    for (const auto& f : AFields.flags) {
        EXPECT_EQ(AItem.GetBooleanSettings(QLatin1String(f.key)), f.value) << f.key;
        EXPECT_EQ(read.*f.member, f.value) << f.key;
    }
    return read;
}

}  // namespace

// Every key a record reads and writes, with the text it holds after the
// record was written; reading the keys back gives the record again (texts
// trimmed where the record trims them on reading).
TEST_F(SettingsStoreTest, RecordFieldsLiveInTheirKeys)
{
    using Keys = std::vector<std::pair<const char*, const char*>>;
    auto manager = newManager();
    // Checks keys of nested records and of enumerations, which the field tables cannot express.
    auto expectKeys = [](const TConfigItem& item, const Keys& keys) {
        for (const auto& [key, text] : keys)
            EXPECT_EQ(item.GetSettings(QLatin1String(key)), QLatin1String(text)) << key;
    };

    TConfigItem item(QStringLiteral("P"), manager.get());
    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("ssh"));
    TMySQLSettings mysql;
    // The values are given by position, so the order has to follow the members of the SSH record.
    // The port numbers and the timeout all differ, so two swapped keys would be noticed.
    mysql.SSHSettings = {true, QStringLiteral(" ssh.example.com "), 2200, QStringLiteral("sshuser"),
        TAuthType::atByKeyFile, QStringLiteral("sshpw"), QStringLiteral("KEY"), false, 3400, 3500,
        777};
    mysql.HTTPTunnelSettings.Using = true;
    mysql.HTTPTunnelSettings.URL = QStringLiteral("http://shop.example.com/tunnel.php");
    // By position: in use, server, user name, password, port.
    mysql.HTTPTunnelSettings.Proxy = {
        true, QStringLiteral("proxy"), QStringLiteral("pu"), QStringLiteral("pp"), 3128};
    using M = TMySQLSettings;
    // Host, names and prefix are stored with their spaces and trimmed on reading, while the
    // password keeps its spaces all the way, since they may belong to it.
    const TMySQLSettings readMySql = RoundTrip<M>(item, mysql,
        {{{&M::Server, "DatabaseUrl", " db.example.com ", " db.example.com ", "db.example.com"},
             {&M::Username, "DatabaseUserName", " shopuser ", " shopuser ", "shopuser"},
             {&M::Password, "DatabasePassword", " pw ", " pw ", " pw "},
             {&M::Database, "DatabaseName", " shop ", " shop ", "shop"},
             {&M::Prefix, "CommonTablePrefix", " oc_ ", " oc_ ", "oc_"},
             {&M::DatabaseCharset, "DatabaseCharset", "utf8mb4", "utf8mb4", "utf8mb4"}},
            {{&M::Port, "DatabasePort", 3310}, {&M::ConnectionTimeout, "ConnectionTimeout", 33}},
            {{&M::IsEmbedded, "UseEmbeddedServer", true},
                {&M::Compress, "DatabaseCompressed", false}}},
        &TConfigItem::SetMySQLSettings, &TConfigItem::MySQLSettings);
    // These keys come from the nested SSH, tunnel and proxy records, which SetMySQLSettings writes
    // along with its own fields.
    expectKeys(item,
        {{"SSHHost", " ssh.example.com "}, {"SSHPort", "2200"}, {"SSHUser", "sshuser"},
            {"SSHAuthType", "ByKeyFile"}, {"SSHPassword", "sshpw"}, {"SSHPrivateKey", "KEY"},
            {"LocalTunnelPort", "3400"}, {"RemoteTunnelPort", "3500"}, {"SSHTimeOut", "777"},
            {"HTTP_Tunnel_URL", "http://shop.example.com/tunnel.php"},
            {"UseWWWProxyServerName", "proxy"}, {"UseWWWProxyServerPort", "3128"},
            {"UseWWWProxyUserName", "pu"}, {"UseWWWProxyUserPassword", "pp"}});
    EXPECT_FALSE(item.GetBooleanSettings(QStringLiteral("SSHHostSameAsDBHost")));
    // Writing the record does set this key in memory, although loading a profile does not read it.
    EXPECT_TRUE(item.GetBooleanSettings(QStringLiteral("Use_HTTP_Tunnel")));
    EXPECT_TRUE(readMySql.SSHSettings.IsEqual(mysql.SSHSettings));
    // The SSH host keeps its spaces even on reading, unlike the database host, so it equals the
    // text that was written.
    EXPECT_EQ(readMySql.SSHSettings.Host, mysql.SSHSettings.Host);
    EXPECT_EQ(readMySql.SSHSettings.WaitTime, 777);
    EXPECT_EQ(readMySql.HTTPTunnelSettings.URL, mysql.HTTPTunnelSettings.URL);
    EXPECT_TRUE(readMySql.HTTPTunnelSettings.Using);
    EXPECT_TRUE(readMySql.HTTPTunnelSettings.Proxy.Equals(mysql.HTTPTunnelSettings.Proxy));

    // The enumeration fields are set here because the table has no column for them; the final
    // Equals compares the whole records.
    TFTPClientSettings ftp;
    ftp.FileProtocol = TFileProtocol::fpFTPES;
    ftp.FSslVersion = TSSLVersion::TLSv1_2;
    ftp.FSftpCiphers = TSftpCiphers::scAES256_ctr;
    ftp.AuthType = TAuthType::atByKeyFile;
    using F = TFTPClientSettings;
    // The server address comes back with its spaces, so whoever connects with this record gets the
    // text exactly as it was entered.
    const TFTPClientSettings readFtp = RoundTrip<F>(item, ftp,
        {{{&F::Server, "FTPAddress", " ftp.example.com ", " ftp.example.com ", " ftp.example.com "},
             {&F::Username, "FTPUserName", "fu", "fu", "fu"},
             {&F::Password, "FTPUserPassword", "fp", "fp", "fp"},
             {&F::PrivateKey, "FTPUserPrivateKey", "FK", "FK", "FK"},
             {&F::FolderPermissions, "FTPFolderPermissions", "750", "750", "750"},
             {&F::FilePermissions, "FTPFilePermissions", "640", "640", "640"}},
            {{&F::Port, "FTPPort", 2121}, {&F::ConnectTimeout, "FTPConnectTimeOut", 44}},
            {{&F::PassiveMode, "FTPPassiveMode", false}}},
        &TConfigItem::SetFTPClientSettings, &TConfigItem::FTPClientSettings);
    expectKeys(item, {{"FTPAuthType", "ByKeyFile"}});
    EXPECT_TRUE(readFtp.Equals(ftp));

    // The same profile is used again. CommonTablePrefix and DatabaseCharset also belong to the
    // MySQL record, so the bridge table writes different texts to show that the keys really
    // changed.
    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("bridge"));
    TBridgeSettings bridge;
    bridge.AuthHash = TTbAuthHash::SHA256;
    using B = TBridgeSettings;
    // Address and login are trimmed before they are stored, database and prefix when they are
    // read, and the password not at all.
    const TBridgeSettings readBridge = RoundTrip<B>(item, bridge,
        {{{&B::BridgeURL, "BridgeAddress", " https://shop.example.com/bridge.php ",
              "https://shop.example.com/bridge.php", "https://shop.example.com/bridge.php"},
             {&B::Login, "BridgeLogin", " bl ", "bl", "bl"},
             {&B::Password, "BridgePassword", " bp ", " bp ", " bp "},
             {&B::Database, "BridgeDatabaseName", " bdb ", " bdb ", "bdb"},
             {&B::Prefix, "CommonTablePrefix", " bx_ ", " bx_ ", "bx_"},
             {&B::DatabaseCharset, "DatabaseCharset", "latin1", "latin1", "latin1"}},
            {{&B::BlockSize, "MaxSendBridgeBlockSize", 256},
                {&B::PackageSize, "PackageSize", 2048}},
            {{&B::IsOptimizeSpeed, "BridgeOptimizeSpeed", false}}},
        &TConfigItem::SetBridgeSettings, &TConfigItem::BridgeSettings);
    expectKeys(item, {{"BridgeAuthHash", "SHA256"}});
    EXPECT_EQ(readBridge.AuthHash, TTbAuthHash::SHA256);

    item.SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("cloud"));
    TCloudSettings cloud;
    cloud.FAuthHash = TTbAuthHash::SHA256;
    using C = TCloudSettings;
    // CommonTablePrefix is shared here as well. Both sizes are above zero, so they pass through
    // unchanged instead of being replaced by their defaults.
    const TCloudSettings readCloud = RoundTrip<C>(item, cloud,
        {{{&C::FCloudURL, "CloudHost", " cloud.example.com ", "cloud.example.com",
              "cloud.example.com"},
             {&C::FLogin, "CloudUser", " cl ", "cl", "cl"},
             {&C::FPassword, "CloudPassword", " cp ", " cp ", " cp "},
             {&C::Database, "CloudDatabaseName", " cdb ", " cdb ", "cdb"},
             {&C::FSessionKey, "CloudSessionKey", " sk ", " sk ", "sk"},
             {&C::FPrefix, "CommonTablePrefix", " cx_ ", " cx_ ", "cx_"}},
            {{&C::FBlockSize, "MaxSendCloudBlockSize", 4096},
                {&C::FMaxGetDumpBlockSize, "CloudMaxGetDumpBlockSize", 150}},
            {{&C::FIsOptimizeSpeed, "CloudOptimizeSpeed", false},
                {&C::FCloudUsingFTP, "CloudUsingFTP", false}}},
        &TConfigItem::SetCloudSettings, &TConfigItem::CloudSettings);
    expectKeys(item, {{"CloudAuthHash", "SHA256"}});
    EXPECT_EQ(readCloud.FAuthHash, TTbAuthHash::SHA256);
}

TEST_F(SettingsStoreTest, TheProfileList)
{
    auto manager = loadedManager();
    TConfigItem* a = manager->AddConfigItem(QStringLiteral("A"));
    TConfigItem* b = manager->AddConfigItem(QStringLiteral("B"));
    // The prefix tb_invisible_ hides a profile from the names, and it is compared with letter
    // case: the capital spelling is still listed.
    manager->AddConfigItem(QStringLiteral("tb_invisible_x"));
    manager->AddConfigItem(QStringLiteral("TB_INVISIBLE_y"));
    QStringList names;
    manager->GetConfigNames(names, false);
    EXPECT_FALSE(names.contains(QStringLiteral("tb_invisible_x")));
    EXPECT_TRUE(names.contains(QStringLiteral("TB_INVISIBLE_y")));

    // A taken name is refused and the profile keeps its own.
    EXPECT_THROW(manager->RenameItem(b, QStringLiteral("A")), ESettingsError);
    EXPECT_EQ(b->Name(), QStringLiteral("B"));
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("B")), b);
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("A")), a);
    // Renaming keeps the object, so pointers to the profile stay valid, and the old name is free
    // at once.
    manager->RenameItem(b, QStringLiteral("C"));
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("C")), b);
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("B")), nullptr);

    // Replacing the current profile by name keeps the old object usable until
    // the current profile is made anew.
    manager->SwitchToConfig(QStringLiteral("A"));
    ASSERT_EQ(manager->CurrentConfigItem(), a);
    // Adding a taken name replaces the profile, while RenameItem above refuses one.
    TConfigItem* a2 = manager->AddConfigItem(QStringLiteral("A"));
    EXPECT_EQ(manager->CurrentConfigItem()->Name(), QStringLiteral("A"));
    // Until InitCurrentConfigItem runs, the manager still works with the replaced object, so that
    // object must not be destroyed yet. This write would otherwise reach freed memory.
    manager->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("still usable"));
    // Looks up the current name again and so arrives at the new object; pointers to the old
    // profile should not be used from here on.
    manager->InitCurrentConfigItem();
    EXPECT_EQ(manager->CurrentConfigItem(), a2);

    // Deleting the current profile empties CurrentConfigName; the next
    // InitCurrentConfigItem takes the first profile.
    EXPECT_TRUE(manager->DeleteConfigItem(QStringLiteral("A")));
    EXPECT_EQ(manager->CurrentConfigName(), QString());
    manager->InitCurrentConfigItem();
    EXPECT_EQ(manager->CurrentConfigItem(), manager->Get(0));
    // Deleting a name that is no longer there reports false and does not throw.
    EXPECT_FALSE(manager->DeleteConfigItem(QStringLiteral("A")));
}

TEST_F(SettingsStoreTest, UndeclaredGlobalsAndChangeMonitoring)
{
    auto manager = loadedManager();
    // Writing an unknown name on the manager declares it as a string, while the same call on a
    // profile throws.
    manager->SetSettings(QStringLiteral("PluginState"), QStringLiteral("on"));
    EXPECT_EQ(
        manager->ValueDataType(QStringLiteral("pluginstate")), TCongifValueDataType::cvdtString);
    ASSERT_TRUE(manager->SaveToRegistry());
    EXPECT_EQ(loadedManager()->GetSettings(QStringLiteral("PluginState")), QStringLiteral("on"));
    // Delete removes the value but keeps the declaration, so the next write must cope with a
    // declared key that has no value.
    manager->Delete(QStringLiteral("PluginState"));
    manager->SetSettings(
        QStringLiteral("PluginState"), QStringLiteral("again"));  // declared, value deleted
    EXPECT_EQ(manager->GetSettings(QStringLiteral("PluginState")), QStringLiteral("again"));

    EXPECT_FALSE(manager->ModifiedDatabaseSettings());
    // Takes the current connection values as the basis for comparison; before this call the answer
    // is false.
    manager->ModifyBeginMonitoring();
    EXPECT_FALSE(manager->ModifiedDatabaseSettings());
    const QString old = manager->GetSettings(QStringLiteral("DatabaseUrl"));
    // The shop address does not count as a database setting, so changing it is not reported.
    manager->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("elsewhere"));
    EXPECT_FALSE(manager->ModifiedDatabaseSettings());
    manager->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("new host"));
    EXPECT_TRUE(manager->ModifiedDatabaseSettings());
    // With the old address back the answer is false again, so the check compares values and does
    // not merely remember that something was written.
    manager->SetSettings(QStringLiteral("DatabaseUrl"), old);
    EXPECT_FALSE(manager->ModifiedDatabaseSettings());
    manager->ModifyEndMonitoring();
}

TEST_F(SettingsStoreTest, ProfileFoldersStayInsideTheProfileFolder)
{
    auto manager = loadedManager();
    // Names that hold path parts still get a folder, but one inside the profile folder. A name
    // that is nothing but "." or ".." gets none and gives an empty path.
    struct Case {
        const char* name;
        bool hasFolder;
    } cases[] = {
        {"Shop", true}, {"../../escape", true}, {"a/b", true}, {"..", false}, {".", false}};
    for (const Case& c : cases) {
        TConfigItem* item = manager->AddConfigItem(QString::fromLatin1(c.name));
        const QString folder = item->GetFileDirectory();
        EXPECT_EQ(!folder.isEmpty(), c.hasFolder) << c.name;
        // Without a folder there is nothing to write or delete.
        if (folder.isEmpty())
            continue;
        // cleanPath resolves parts such as ".." first, so the comparison sees where the path
        // really leads. The slash at the end keeps a neighbour folder whose name merely begins
        // with ManagerSettings from matching.
        EXPECT_TRUE(QDir::cleanPath(folder).startsWith(
            QDir::cleanPath(SettingsDataFolder() + QStringLiteral("ManagerSettings"))
            + QLatin1Char('/')))
            << c.name;
        // The subfolder grids does not exist yet, so SaveFile has to create it.
        item->SaveFile(
            QStringLiteral("grids/products.txt"), {QStringLiteral("one"), QStringLiteral("two")});
        QStringList read;
        item->LoadFile(QStringLiteral("grids/products.txt"), read);
        EXPECT_EQ(read, (QStringList{QStringLiteral("one"), QStringLiteral("two")})) << c.name;
        QStringList files;
        // Lists by extension and returns bare file names, without the subfolder.
        item->GetFileList(QStringLiteral("grids"), files, QStringLiteral("txt"));
        EXPECT_EQ(files, QStringList{QStringLiteral("products.txt")});
        const QFileInfo info(folder);
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        // Deleting the profile also removes its folder and the files in it. The path was copied
        // into folder earlier, because item must not be used after this call.
        EXPECT_TRUE(manager->DeleteConfigItem(item->Name()));
        EXPECT_FALSE(QFileInfo::exists(folder)) << c.name;
    }
    // The data folder itself survives every deletion.
    EXPECT_TRUE(QFileInfo::exists(SettingsDataFolder()));
}

TEST_F(SettingsStoreTest, ManagerPersistsThroughTheGlobalAccessor)
{
    ManagerSettings().SetSettings(QStringLiteral("FeedbackEmail"), QStringLiteral("a@b.c"));
    EXPECT_TRUE(ManagerSettings().SaveToRegistry());
    // Drops the global manager as the end of the process would, so the value below can come from
    // the store alone.
    home_->restartSettings();
    // Has to be checked before ManagerSettings is called again, because that call creates the
    // manager anew.
    EXPECT_FALSE(ManagerSettingsAssigned());
    EXPECT_EQ(
        ManagerSettings().GetSettings(QStringLiteral("FeedbackEmail")), QStringLiteral("a@b.c"));
}

}  // namespace tb
