#pragma once
// The program's one way to send mail: the sender is configured from a
// profile's SMTP settings and keeps its connection between sends while those
// settings stay equal. The e-mail page's test, the scheduled tasks' reports
// and the add-ons' mails all go through it. Qt Core only.

#include "connsetup/EmailMessage.h"
#include "platform/curl/KqSMTP.h"
#include "settings/SettingsTypes.h"

namespace tb {

class TEmailSender {
public:
    TEmailSender();
    ~TEmailSender();
    TEmailSender(const TEmailSender&) = delete;
    TEmailSender& operator=(const TEmailSender&) = delete;

    // Applies the settings; equal settings keep an open connection, others
    // close it.
    void Initialize(const TSMTPSettings& ASmtpSettings);
    bool IsSettingsValid() const { return !FCurrentSmtpSettings.Server.trimmed().isEmpty(); }
    // Connects when needed and sends; throws EKqSmtpError.
    void Send(const TEmailMessage& AMessage);
    // Closes the connection; errors are ignored.
    void Disconnect();

    const TSMTPSettings& CurrentSettings() const { return FCurrentSmtpSettings; }
    int ConnectionsOpened() const { return FSmtp.ConnectionsOpened(); }

    // The client setup a settings record gives (the CA file is the
    // installation's "ServiceCaFile").
    static TKqSmtpSetup SetupOf(const TSMTPSettings& ASettings);

private:
    TKqSMTP FSmtp;
    TSMTPSettings FCurrentSmtpSettings;
};

// The outgoing server a mail provider publishes for its addresses, looked up
// in the public database of providers ("ServiceMailAutoconfigUrl").
struct TThunderbirdSmtpSettings {
    QString Server;
    int Port = 0;
    // One of the stored security values: "Regular", "Secure to regular port
    // (STARTTLS)", "Secure to dedicated port (TLS)".
    QString ConnectionType;
    bool UseAuth = false;
    QString Username;

    // False when the address is empty, the lookup fails or the document does
    // not describe a usable outgoing server (logged).
    bool InitByEmail(const QString& AEmail);
    // The same from a document already read (for tests and callers that
    // fetched it themselves).
    bool InitFromDocument(const QByteArray& ADocument, const QString& AEmail);
};

// What to tell the user of a failed send: the time-out, login and security
// texts, the server's own words for its other error replies, else the
// error's text. AKind, when given, gets the failure's name for the log.
QString SmtpFailureText(const std::exception& AError, QString* AKind = nullptr);

// The stored value texts of the security choice and their settings kind.
QString SmtpConnectionTypeValue(TSMTPConnectionType AType);
TSMTPConnectionType SmtpConnectionTypeOfValue(const QString& AValue);

}  // namespace tb
