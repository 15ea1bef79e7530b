/*
 * Resets, compares and normalises the connection wizard's records and carries them between the
 * wizard and a connection profile. Loading fills the FTP, direct and bridge records whatever the
 * profile's kind; saving lets the chosen kind decide which database settings are written. Folders
 * go through one normaliser when they are loaded, compared and saved, so two spellings of the same
 * folder do not count as a change.
 */
#include "connsetup/WizardSettings.h"

#include "settings/ConfigItem.h"
#include "settings/SettingsText.h"

namespace tb {

void TFTPSettingsWiz::SetDirectory(const QString& ADirectory)
{
    FDirectory = NormalizeDirectory(ADirectory);
}

QString TFTPSettingsWiz::NormalizeDirectory(const QString& ADirectory)
{
    QString folder = TrimText(ADirectory);
    // Without this return an empty folder would get the trailing slash below and turn into "/",
    // the server's root, instead of staying "not given".
    if (folder.isEmpty())
        return folder;
    // Has to come before the test for the trailing slash: "www\shop\" becomes "www/shop/", while
    // in the other order it would end as "www/shop//". Doubled slashes already in the text are
    // kept.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TFTPSettingsWiz::SetDefaultValue()
{
    FTPClientSettings.SetDefaultValue();
    FDirectory.clear();
}

bool TFTPSettingsWiz::Equals(const TFTPSettingsWiz& AValue) const
{
    // FDirectory is public and can be set without SetDirectory, so both sides are normalised
    // again: "\shop" and "/shop/" compare equal.
    return NormalizeDirectory(FDirectory) == NormalizeDirectory(AValue.FDirectory)
        && FTPClientSettings.Equals(AValue.FTPClientSettings);
}

void TDirectSettingsWiz::SetDefaultValue()
{
    ConfigName.clear();
    StoreURL.clear();
    // The same value as the member's initialiser in the header; change both together, or a new
    // record and a reset one would differ.
    MySQLVersion = QStringLiteral("direct");
    MySQLSettings.SetDefaultValue();
}

bool TDirectSettingsWiz::EqualsHostSettings(const TDirectSettingsWiz& AValue) const
{
    // The SSH settings belong to the host's identity: a server such as "localhost" reached through
    // another SSH host is another machine, even with the same port.
    return MySQLSettings.SSHSettings.IsEqual(AValue.MySQLSettings.SSHSettings)
        && MySQLSettings.Server == AValue.MySQLSettings.Server
        && MySQLSettings.Port == AValue.MySQLSettings.Port;
}

bool TDirectSettingsWiz::EqualsLoginSettings(const TDirectSettingsWiz& AValue) const
{
    return EqualsHostSettings(AValue) && MySQLSettings.Username == AValue.MySQLSettings.Username
        && MySQLSettings.Password == AValue.MySQLSettings.Password;
}

bool TDirectSettingsWiz::EqualsDatabaseSettings(const TDirectSettingsWiz& AValue) const
{
    return EqualsLoginSettings(AValue) && MySQLSettings.Database == AValue.MySQLSettings.Database
        && MySQLSettings.Prefix == AValue.MySQLSettings.Prefix;
}

// Leaves the SSH settings and the login as they are; only the database server's own address is
// reset.
void TDirectSettingsWiz::ClearHostSettings()
{
    MySQLSettings.Server.clear();
    MySQLSettings.Port = MySQLDefaultPort;
}

void TDirectSettingsWiz::ClearLoginSettings()
{
    MySQLSettings.Username.clear();
    MySQLSettings.Password.clear();
}

void TDirectSettingsWiz::ClearDatabaseSettings()
{
    MySQLSettings.Database.clear();
    MySQLSettings.Prefix.clear();
}

void TBridgeSettingsWiz::SetDefaultValue()
{
    ConfigName.clear();
    BridgeSettings.SetDefaultValue();
}

bool TBridgeSettingsWiz::Equals(const TBridgeSettingsWiz& AValue) const
{
    // The profile name is left out, so the same bridge under two names is equal.
    return BridgeSettings.Equals(AValue.BridgeSettings);
}

bool TBridgeSettingsWiz::EqualsForConnect(const TBridgeSettingsWiz& AValue) const
{
    // Other bridge settings, such as the table prefix, are left out: changing only the prefix
    // keeps two records equal here.
    const TBridgeSettings& mine = BridgeSettings;
    const TBridgeSettings& other = AValue.BridgeSettings;
    return mine.BridgeURL == other.BridgeURL && mine.Login == other.Login
        && mine.Password == other.Password && mine.Proxy.Equals(other.Proxy);
}

TSettingsWizState::TSettingsWizState()
{
    FTP.SetDefaultValue();
    Direct.SetDefaultValue();
    Bridge.SetDefaultValue();
}

bool TSettingsWizState::IsEmpty() const
{
    // The direct and bridge comparisons skip ConfigName, StoreURL and MySQLVersion, so a state in
    // which only these were filled in still counts as empty.
    const TSettingsWizState fresh;
    return FTP.Equals(fresh.FTP) && Direct.Equals(fresh.Direct) && Bridge.Equals(fresh.Bridge);
}

void LoadWizardFromConfigItem(const TConfigItem& AItem, TDirectSettingsWiz& ADirect,
    TFTPSettingsWiz& AFTP, TBridgeSettingsWiz& ABridge, TWizardHttpsOptions& AHttps)
{
    // Needed because MySQLVersion is not read from the profile and would otherwise keep its
    // earlier value. The other records need no reset, as each of their fields is assigned below.
    ADirect.SetDefaultValue();
    ADirect.ConfigName = AItem.Name();
    ADirect.StoreURL = AItem.GetSettings(QStringLiteral("StoreURL"));
    ADirect.MySQLSettings = AItem.MySQLSettings();

    AFTP.FTPClientSettings = AItem.FTPClientSettings();
    AFTP.SetDirectory(AItem.GetSettings(QStringLiteral("FTPStoreDir")));

    ABridge.ConfigName = AItem.Name();
    ABridge.BridgeSettings = AItem.BridgeSettings();

    AHttps.SslVersion = AItem.GetIntegerSettings(QStringLiteral("HTTPSslVersion"));
    AHttps.ServerNameIndication =
        AItem.GetBooleanSettings(QStringLiteral("HttpServerNameIndication"));
}

// The records' ConfigName is not written; the profile keeps the name it has.
void SaveWizardToConfigItem(TConfigItem& AItem, TDatabaseConnectionType AKind,
    const TDirectSettingsWiz& ADirect, const TFTPSettingsWiz& AFTP,
    const TBridgeSettingsWiz& ABridge, const TWizardHttpsOptions& AHttps)
{
    // Every kind other than dctBridge is handled as direct, both in the branch below and in the
    // stored "DatabaseConnectionType".
    const bool bridge = AKind == TDatabaseConnectionType::dctBridge;
    // Both kinds take the store address from the direct record, so it must be filled in for a
    // bridge profile too.
    AItem.SetSettings(QStringLiteral("StoreURL"), TrimText(ADirect.StoreURL));
    if (bridge) {
        AItem.SetBridgeSettings(ABridge.BridgeSettings);
        // Both branches write this one key, each from its own record, so it follows the kind being
        // saved.
        AItem.SetSettings(
            QStringLiteral("CommonTablePrefix"), TrimText(ABridge.BridgeSettings.Prefix));
    } else {
        AItem.SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
        AItem.SetMySQLSettings(ADirect.MySQLSettings);
        // The bridge file uploaded for the configuration request stays known,
        // so that a later run of the wizard finds and takes it over.
        AItem.SetSettings(
            QStringLiteral("BridgeAddress"), TrimText(ABridge.BridgeSettings.BridgeURL));
        AItem.SetSettings(QStringLiteral("BridgeLogin"), TrimText(ABridge.BridgeSettings.Login));
        AItem.SetSettings(
            QStringLiteral("BridgePassword"), TrimText(ABridge.BridgeSettings.Password));
        AItem.SetSettings(
            QStringLiteral("CommonTablePrefix"), TrimText(ADirect.MySQLSettings.Prefix));
    }
    AItem.SetFTPClientSettings(AFTP.FTPClientSettings);
    AItem.SetSettings(
        QStringLiteral("FTPStoreDir"), TFTPSettingsWiz::NormalizeDirectory(AFTP.FDirectory));
    AItem.SetSettings(QStringLiteral("DatabaseConnectionType"),
        DatabaseConnectionTypeToStr(
            bridge ? TDatabaseConnectionType::dctBridge : TDatabaseConnectionType::dctDirect));
    AItem.SetIntegerSettings(QStringLiteral("HTTPSslVersion"), AHttps.SslVersion);
    AItem.SetBooleanSettings(
        QStringLiteral("HttpServerNameIndication"), AHttps.ServerNameIndication);
    AItem.SetIsSandbox(false);
}

}  // namespace tb
