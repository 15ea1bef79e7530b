/*
 * Gives callers the addresses, keys and names of the outside services, per installation where one
 * is set and from a built-in table otherwise. The table in ServiceDefaults feeds both sides:
 * DeclareValues registers its entries as string settings, and ServiceSetting looks up the same key
 * for its fallback. A key added to the table is therefore declared and gets a default in one step.
 */
#include "app/AppSettings.h"

#include <QtCore/QHash>

namespace tb {

namespace {

const QHash<QString, QString>& ServiceDefaults()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later callers.
    static const QHash<QString, QString> defaults{
        {ServiceKeys::ManagerSiteHost, QStringLiteral("www.vantrope.com")},
        {ServiceKeys::ServiceHost, QStringLiteral("service.vantrope.com")},
        {ServiceKeys::CompanyUrl, QStringLiteral("https://www.vantrope.com")},
        {ServiceKeys::BetaEasyApiKey, QStringLiteral("5eb1e21996e50dbd6ea8f3c202f779f7")},
        {ServiceKeys::CrowdinProjectApiKey, QStringLiteral("a1f21ceeaab95adb242958711c60b9f0")},
        {ServiceKeys::CrowdinProjectName, QStringLiteral("opencart-Tillbay")},
        {ServiceKeys::GoogleAnalyticsTrackID, QStringLiteral("UA-00000000-1")},
        {ServiceKeys::AnalyticsEndpoint, QStringLiteral("https://www.google-analytics.com")},
        {ServiceKeys::MailAutoconfigUrl, QStringLiteral("https://autoconfig.thunderbird.net")},
        {ServiceKeys::GoogleClientId, QString()},
        {ServiceKeys::GoogleClientSecret, QString()},
        {ServiceKeys::GoogleAuthUrl, QStringLiteral("https://accounts.google.com")},
        {ServiceKeys::GoogleTokenUrl, QStringLiteral("https://oauth2.googleapis.com")},
        {ServiceKeys::GoogleApiUrl, QStringLiteral("https://www.googleapis.com")},
        {ServiceKeys::GoogleIssuer, QStringLiteral("accounts.google.com")},
        {ServiceKeys::GoogleSheetsUrl, QStringLiteral("https://sheets.googleapis.com")},
        {ServiceKeys::GoogleSheetsEditorUrl, QStringLiteral("https://docs.google.com")},
        // Empty: the system's trusted roots.
        {ServiceKeys::CaFile, QString()},
    };
    return defaults;
}

}  // namespace

void TAppManagerSettings::DeclareValues()
{
    TManagerSettings::DeclareValues();
    const QHash<QString, QString>& defaults = ServiceDefaults();
    // QHash iterates in no fixed order, so nothing may depend on the order in which the keys are
    // registered.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        RegValueString(it.key(), TConfigValueType::cvtRegistry, it.value());
}

TManagerSettingsFactory AppManagerSettingsFactory()
{
    return [] { return TCustomManagerSettings::Create<TAppManagerSettings>(); };
}

void RegisterAppManagerSettings()
{
    SetManagerSettingsClass(AppManagerSettingsFactory());
}

QString ServiceSetting(const QString& AName)
{
    // A key that is not in the table gives an empty fallback.
    const QString fallback = ServiceDefaults().value(AName);
    if (!ManagerSettingsAssigned())
        return fallback;
    const QString value = ManagerSettings().StringSettingsDef(AName, fallback).trimmed();
    // A blank setting counts as unset: a host stored as two spaces is trimmed to nothing and the
    // shipped host is returned. A non-empty default therefore cannot be switched off by clearing
    // its setting.
    return value.isEmpty() ? fallback : value;
}

}  // namespace tb
