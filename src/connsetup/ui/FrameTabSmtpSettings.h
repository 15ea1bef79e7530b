#pragma once
// The e-mail page of the preferences: the outgoing mail server of the
// profile, typed in full ("Advanced SMTP Settings") or found from the
// address alone ("E-Mail Settings": the public database of mail providers
// is asked for the address's domain), and a test message that says in
// words what is wrong. The password goes to the secret store like every
// password of the settings. GUI thread.

#include "app/CustomBaseFrame.h"
#include "settings/SettingsTypes.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tb {

class TCustomManagerSettings;
class TSettingsFrameItems;
class TKqHintPanel;

class TFrameTabSmtpSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameTabSmtpSettings(QWidget* AParent = nullptr);
    ~TFrameTabSmtpSettings() override;
    static TFrameTabSmtpSettings* CreateFrame(QWidget* AParent);

    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);
    // Sends the test message with the advanced fields; ARecord gets the text
    // to show.
    bool SendTestSmtpEmail(QString& AResultText);
    // Fills the advanced fields from the provider of the simple address;
    // false when it is not known (the address and password are copied
    // either way).
    bool ApplySimpleSettings();
    bool CheckRequiredSettings(bool ASimple);

    bool SimpleMode() const;
    void ShowSimpleSettings();
    void ShowAdvancedSettings();
    // "Check Settings and Send Test E-Mail" of the mode shown.
    void CheckSettingsAndSendTest();

    // What the page asks and tells; tests answer them. AskSwitchToAdvanced
    // gets the question's text and answers true for "Switch to Advanced
    // Settings"; ShowResult gets the result text and whether it is an error.
    std::function<bool(const QString&)> AskSwitchToAdvanced;
    std::function<void(const QString&, bool)> ShowResult;

    QLineEdit* teSimpleEmail() const { return FteSimpleEmail; }
    QLineEdit* teSimplePassword() const { return FteSimplePassword; }
    QComboBox* cbSMTPServerName() const { return FcbSMTPServerName; }
    QComboBox* cbSMTPConnectionSecurity() const { return FcbSMTPConnectionSecurity; }
    QComboBox* cbSMTPPort() const { return FcbSMTPPort; }
    QLabel* lDefalutPort() const { return FlDefalutPort; }
    QSpinBox* ConnectionTimeoutEdt() const { return FConnectionTimeoutEdt; }
    QCheckBox* cbUseSMTPAuthentication() const { return FcbUseSMTPAuthentication; }
    QComboBox* cbSMTPUser() const { return FcbSMTPUser; }
    QLineEdit* teSMTPPassword() const { return FteSMTPPassword; }
    QCheckBox* cbRequireSecureAuthentication() const { return FcbRequireSecureAuthentication; }
    QLineEdit* teSendEmailFrom() const { return FteSendEmailFrom; }
    QLineEdit* teSendEmailTo() const { return FteSendEmailTo; }
    QGroupBox* SimpleGroup() const { return FlcgSimple; }
    QGroupBox* AdvancedGroup() const { return FlcgAdvanced; }
    QGroupBox* AuthenticationGroup() const { return FlcgAuthentication; }

private:
    void SecurityChanged();
    void AuthenticationChanged();
    void LoadSimpleSettings();
    void RememberLoadedSettings();
    bool SimpleSettingsChanged() const;
    void BeforeSaveSettings();
    TSMTPSettings SettingsFromControls() const;
    void WarnRequired(const QList<QWidget*>& AEmpty);
    void Tell(const QString& AText, bool AError);

    QGroupBox* FlcgSimple = nullptr;
    QGroupBox* FlcgAdvanced = nullptr;
    QGroupBox* FlcgAuthentication = nullptr;
    TKqHintPanel* FHint = nullptr;
    QLineEdit* FteSimpleEmail = nullptr;
    QLineEdit* FteSimplePassword = nullptr;
    QComboBox* FcbSMTPServerName = nullptr;
    QComboBox* FcbSMTPConnectionSecurity = nullptr;
    QComboBox* FcbSMTPPort = nullptr;
    QLabel* FlDefalutPort = nullptr;
    QSpinBox* FConnectionTimeoutEdt = nullptr;
    QSpinBox* FMailSendDelayTimeOutEdt = nullptr;
    QSpinBox* FMailSendTryCountSE = nullptr;
    QSpinBox* FKeepMailDaysSE = nullptr;
    QCheckBox* FcbUseSMTPAuthentication = nullptr;
    QComboBox* FcbSMTPUser = nullptr;
    QLineEdit* FteSMTPPassword = nullptr;
    QCheckBox* FcbRequireSecureAuthentication = nullptr;
    QLineEdit* FteSendEmailFrom = nullptr;
    QLineEdit* FteSendEmailTo = nullptr;
    QString FLastLoadedEmail;
    QString FLastLoadedPassword;
    std::unique_ptr<TSettingsFrameItems> FItems;
    TCustomManagerSettings* FBoundSettings = nullptr;
    int FAfterFillSubscription = 0;
    int FBeforeSaveSubscription = 0;
};

// Registers the page class of the e-mail page and its screenshot-tour step.
void RegisterSmtpSettingsPage();

}  // namespace tb
