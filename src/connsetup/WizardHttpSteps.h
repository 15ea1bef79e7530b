#pragma once
// The connection wizard's steps over HTTP: the store URL test, the store
// configuration request (get_config) and the bridge test (get_version).
// The wizard runs them on a worker thread while its splash paints; one object
// is used by one thread at a time. They return their outcome (an ordinary
// failure is a result, not an exception) and show nothing.

#include "connsetup/WizardSettings.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tb {

class TKqHTTP;

// The shop's configuration as the bridge reports it: name=value lines after a
// first line "0". A name the reply lacks leaves its field empty.
struct TStoreConfig {
    QString database_host, database_name, database_table_prefix, database_username,
        database_password, store_url, php_version, mysql_server_version, gzip, temp_dir_writable;
    // The configuration of a reply; empty with AError (the bridge's own text,
    // or a note that the reply is malformed) when the first line is not "0".
    static std::optional<TStoreConfig> FromReply(const QByteArray& AReply, QString& AError);
};

// Whether the configuration request to this store URL would travel
// unencrypted (its reply carries the shop's database password).
bool StoreConfigTravelsInClear(const QString& AStoreUrl);

class TWizardHttpSteps {
public:
    // The proxy of the HTTP proxy frame (its SSL version and SNI are not
    // used: Https holds those of the HTTPS frame).
    THTTPClientSettings HttpSettings;
    TWizardHttpsOptions Https;
    // The CA certificates TLS trusts; empty: the system's roots.
    QString CaFile;

    // The URL test (HEAD, then GET where HEAD is refused or not 2xx); an
    // empty field fails without a message (the wizard says it is not
    // specified). ANewFieldText: the field after an http->https redirect
    // (else empty); ASniSwitchedOn: a TLS failure without SNI made it try
    // again with SNI (Https then has it on).
    TWizardStepResult TestStoreUrl(
        const QString& AField, QString& ANewFieldText, bool& ASniSwitchedOn);
    // get_config through the bridge file ABridgeFileName beside the store
    // URL, signed, the credentials never in the URL; empty with AError (the
    // lines the wizard shows) on failure.
    std::optional<TStoreConfig> RequestStoreConfig(const QString& AStoreUrl,
        const QString& ABridgeFileName, const QString& ALogin, const QString& APassword,
        QString& AError);
    // get_version on the bridge URL: it passes on a reply of exactly two
    // lines, the first "0". Message: the text to show (the server's words as
    // plain text, "<br>" made line breaks). AVersion: the version it reports;
    // AShowWhenSilent: whether a silent caller should still show the failure.
    TWizardStepResult TestBridge(const QString& ABridgeUrl, const QString& ALogin,
        const QString& APassword, QString& AVersion, bool& AShowWhenSilent);

private:
    // A client with the program's defaults, the proxy and the HTTPS options.
    std::unique_ptr<TKqHTTP> NewClient() const;
};

}  // namespace tb
