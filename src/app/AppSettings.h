#pragma once
// The application's settings class: the product's keys plus the deployment
// values of the outside services (site and service hosts, service keys,
// the statistics property id). Those used to be built into the program;
// as settings they can be changed per installation, with the shipped values
// as defaults.
//
// Main thread (registration at start); reads follow the settings' rules.

#include "settings/ManagerSettings.h"

namespace tb {

class TAppManagerSettings : public TManagerSettings {
public:
    void DeclareValues() override;

protected:
    friend class TCustomManagerSettings;
    TAppManagerSettings() = default;
};

// What makes TAppManagerSettings (the process services' settings slot).
TManagerSettingsFactory AppManagerSettingsFactory();
// Makes a settings slot without a class of its own create TAppManagerSettings
// (a process without the process services). Call before its first use.
void RegisterAppManagerSettings();

// A deployment value: the setting when the settings object exists and knows
// the key, else the shipped default.
QString ServiceSetting(const QString& AName);

namespace ServiceKeys {
inline const QString ManagerSiteHost = QStringLiteral("ServiceManagerSiteHost");
inline const QString ServiceHost = QStringLiteral("ServiceHost");
inline const QString CompanyUrl = QStringLiteral("ServiceCompanyUrl");
inline const QString BetaEasyApiKey = QStringLiteral("ServiceBetaEasyApiKey");
inline const QString CrowdinProjectApiKey = QStringLiteral("ServiceCrowdinProjectApiKey");
inline const QString CrowdinProjectName = QStringLiteral("ServiceCrowdinProjectName");
inline const QString GoogleAnalyticsTrackID = QStringLiteral("ServiceGoogleAnalyticsTrackID");
// Scheme and host of the usage statistics' collection endpoint ("/collect" follows).
inline const QString AnalyticsEndpoint = QStringLiteral("ServiceAnalyticsEndpoint");
// A CA file trusted in place of the system's roots by the outbound services
// (statistics, update check, error reports), the shop's FTP client and the
// connection wizard's requests to the shop.
inline const QString CaFile = QStringLiteral("ServiceCaFile");
// Scheme and host of the public database of mail providers' outgoing
// servers the e-mail page asks ("/v1.1/<domain>" follows).
inline const QString MailAutoconfigUrl = QStringLiteral("ServiceMailAutoconfigUrl");
// The Google sign-in of the cloud accounts: the program's client id and
// secret as Google issued them to the deployment (empty: sign-in is not
// offered), scheme and host of the authorization endpoint
// ("/o/oauth2/v2/auth" follows), of the token and revocation endpoints
// ("/token", "/revoke"), of the Sheets and Drive API, and the text the
// identity token's issuer must contain.
inline const QString GoogleClientId = QStringLiteral("ServiceGoogleClientId");
inline const QString GoogleClientSecret = QStringLiteral("ServiceGoogleClientSecret");
inline const QString GoogleAuthUrl = QStringLiteral("ServiceGoogleAuthUrl");
inline const QString GoogleTokenUrl = QStringLiteral("ServiceGoogleTokenUrl");
inline const QString GoogleApiUrl = QStringLiteral("ServiceGoogleApiUrl");
inline const QString GoogleIssuer = QStringLiteral("ServiceGoogleIssuer");
// Scheme and host of the Sheets API ("/v4/spreadsheets" follows) and of the
// spreadsheet editor ("/spreadsheets/d/<id>/edit" follows).
inline const QString GoogleSheetsUrl = QStringLiteral("ServiceGoogleSheetsUrl");
inline const QString GoogleSheetsEditorUrl = QStringLiteral("ServiceGoogleSheetsEditorUrl");
}  // namespace ServiceKeys

}  // namespace tb
