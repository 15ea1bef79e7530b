#pragma once
// The records the connection wizard works on (what its pages show, what the
// last successful test of each step used, the snapshots of the new and edit
// paths), and their way into and out of a connection profile.
//
// Plain values: any thread may use its own copy. The profile functions belong
// to the thread that owns the profile (the main thread).

#include "settings/ConnectionConversions.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>

namespace tb {

class TConfigItem;

// The file-transfer record plus the shop's root folder on the server.
struct TFTPSettingsWiz {
    TFTPClientSettings FTPClientSettings;
    QString FDirectory;

    void Assign(const TFTPSettingsWiz& AValue) { *this = AValue; }
    // Stores the folder normalised.
    void SetDirectory(const QString& ADirectory);
    // Trimmed, "\" becomes "/", a trailing "/" added; empty stays empty.
    static QString NormalizeDirectory(const QString& ADirectory);
    void SetDefaultValue();
    // Folders compared normalised, then the file-transfer records.
    bool Equals(const TFTPSettingsWiz& AValue) const;
};

// A direct MySQL connection (with its SSH and HTTP-tunnel sub-records). The
// comparisons nest, so that a changed host forces login and database tests
// again. Texts compare case-sensitively.
struct TDirectSettingsWiz {
    QString ConfigName;
    QString MySQLVersion = QStringLiteral("direct");
    QString StoreURL;
    TMySQLSettings MySQLSettings;

    void Assign(const TDirectSettingsWiz& AValue) { *this = AValue; }
    void SetDefaultValue();
    // SSH sub-records equal, then same server and port.
    bool EqualsHostSettings(const TDirectSettingsWiz& AValue) const;
    // Host equal, then same user name and password.
    bool EqualsLoginSettings(const TDirectSettingsWiz& AValue) const;
    // Login equal, then same database and table prefix.
    bool EqualsDatabaseSettings(const TDirectSettingsWiz& AValue) const;
    bool Equals(const TDirectSettingsWiz& AValue) const { return EqualsDatabaseSettings(AValue); }
    // Server empty, port 3306.
    void ClearHostSettings();
    void ClearLoginSettings();
    void ClearDatabaseSettings();
};

struct TBridgeSettingsWiz {
    QString ConfigName;
    TBridgeSettings BridgeSettings;

    void Assign(const TBridgeSettingsWiz& AValue) { *this = AValue; }
    void SetDefaultValue();
    bool Equals(const TBridgeSettingsWiz& AValue) const;
    // Same bridge URL, login, password and proxy.
    bool EqualsForConnect(const TBridgeSettingsWiz& AValue) const;
};

// What the user had typed on one path (new or edit) when going back to the
// first page.
struct TSettingsWizState {
    TFTPSettingsWiz FTP;
    TDirectSettingsWiz Direct;
    TBridgeSettingsWiz Bridge;

    TSettingsWizState();
    bool EqualsSettings(const TFTPSettingsWiz& AValue) const { return FTP.Equals(AValue); }
    bool EqualsSettings(const TDirectSettingsWiz& AValue) const { return Direct.Equals(AValue); }
    bool EqualsSettings(const TBridgeSettingsWiz& AValue) const { return Bridge.Equals(AValue); }
    // All three records equal freshly defaulted ones.
    bool IsEmpty() const;
};

// The kind is TDatabaseConnectionType: the wizard offers dctDirect and
// dctBridge.

// The store address page's HTTPS options ("HTTPSslVersion" as its stored
// integer, "HttpServerNameIndication").
struct TWizardHttpsOptions {
    int SslVersion = 0;
    bool ServerNameIndication = false;
};

// What a network step of the wizard gives back (the FTP and HTTP steps share
// it). Message is the text the wizard shows when the step failed.
struct TWizardStepResult {
    bool Ok = false;
    QString Message;
    int ReplyCode = -1;
    bool TmpNotWritable = false;
};

// Fills the records from a profile: name, "StoreURL", MySQL, FTP with
// "FTPStoreDir", bridge, "HTTPSslVersion" and "HttpServerNameIndication".
void LoadWizardFromConfigItem(const TConfigItem& AItem, TDirectSettingsWiz& ADirect,
    TFTPSettingsWiz& AFTP, TBridgeSettingsWiz& ABridge, TWizardHttpsOptions& AHttps);
// Writes what Finish saves into the profile: the records of the chosen kind,
// the FTP record with "FTPStoreDir", "DatabaseConnectionType", the HTTPS
// options, and the sandbox flag off. A direct profile keeps the bridge's
// address, login and password (the file the configuration request used).
void SaveWizardToConfigItem(TConfigItem& AItem, TDatabaseConnectionType AKind,
    const TDirectSettingsWiz& ADirect, const TFTPSettingsWiz& AFTP,
    const TBridgeSettingsWiz& ABridge, const TWizardHttpsOptions& AHttps);

}  // namespace tb
