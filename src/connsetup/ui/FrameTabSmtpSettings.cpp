/*
 * Edits mail server settings in two ways: a simple group with address and password, and an
 * advanced group with every field. Only the advanced controls are bound to settings keys, so the
 * simple values are copied from them after a fill and applied to them before a save. A remembered
 * address and password tell whether the simple fields were edited, which keeps an untouched simple
 * form from replacing a manual setup. Test mails are built from the advanced controls too, so
 * simple input has to be applied before it can take effect. The group that is not hidden is the
 * current mode, and no other flag records it.
 */
#include "connsetup/ui/FrameTabSmtpSettings.h"

#include "app/KqHintPanel.h"
#include "app/MessageDialogs.h"
#include "app/PreferencesPages.h"
#include "app/ScreenshotTour.h"
#include "connsetup/EmailSender.h"
#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TextUtils.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

constexpr int kSmtpCaptionWidth = 190;

const QString kSmtpHint = QStringLiteral(
    "If you want to send messages to your customers directly in the program, configure the "
    "settings of the mail server.");
const QString kRequiredData = QStringLiteral("Required data");
const QString kSendingTestEmail = QStringLiteral("Sending test e-mail...");
const QString kTestSent =
    QStringLiteral("Test e-mail message was sent successfully. Check mailbox");
const QString kSpecifyRequired = QStringLiteral("Please specify required settings");
const QString kSwitchToAdvanced = QStringLiteral("Switch to Advanced Settings");
const QString kSpecifyValidEmail = QStringLiteral("Specify valid e-mail address, please");
const QString kUnableToDetect = QStringLiteral(
    "Unable to automatically detect e-mail settings: \nSwitch to advanced settings and configure "
    "manually, please.");

// The security choice: what the list shows and what the settings keep.
struct TSecurityItem {
    const char* Shown;
    TSMTPConnectionType Type;
};
// The list is filled in this order, so index 0 is None, 1 is STARTTLS and 2 is SSL/TLS. Code that
// reads the choice uses the item data, but the screenshot step at the end selects by index and
// depends on the order.
constexpr TSecurityItem kSecurityItems[] = {{"None", TSMTPConnectionType::sctRegular},
    {"STARTTLS", TSMTPConnectionType::sctStartTls}, {"SSL/TLS", TSMTPConnectionType::sctTls}};

// The range is set first because QSpinBox forces a value into the range it has at that moment.
QSpinBox* newSpin(QWidget* AParent, const QString& AName, int AMin, int AMax, int AValue)
{
    auto* spin = new QSpinBox(AParent);
    spin->setObjectName(AName);
    spin->setRange(AMin, AMax);
    spin->setValue(AValue);
    spin->setMaximumWidth(90);
    return spin;
}

QLineEdit* newEdit(QWidget* AParent, const QString& AName, const QString& APlaceholder = {})
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setPlaceholderText(APlaceholder);
    return edit;
}

// Lets CheckRequiredSettings treat line edits and combo boxes alike. Any other widget yields an
// empty text and would be reported as not filled in.
QString fieldText(QWidget* AField)
{
    if (auto* edit = qobject_cast<QLineEdit*>(AField))
        return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(AField))
        return ComboText(box);
    return {};
}

}  // namespace

TFrameTabSmtpSettings::TFrameTabSmtpSettings(QWidget* AParent)
    : TCustomBaseFrame(AParent), FItems(std::make_unique<TSettingsFrameItems>())
{
    setObjectName(QStringLiteral("FrameTabSmtpSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    FHint = new TKqHintPanel(this);
    FHint->setObjectName(QStringLiteral("hpSmtp"));
    FHint->SetLabelText(kSmtpHint);
    FHint->setMinimumHeight(48);
    layout->addWidget(FHint);

    // The simple way: the address and its password.
    FlcgSimple = new QGroupBox(QStringLiteral("E-Mail Settings"), this);
    FlcgSimple->setObjectName(QStringLiteral("lcgSimple"));
    auto* simple = new QVBoxLayout(FlcgSimple);
    FteSimpleEmail =
        newEdit(FlcgSimple, QStringLiteral("teSimpleEmail"), QStringLiteral("shop@example.com"));
    AddFrameRow(simple, QStringLiteral("liSimpleEmail"), QStringLiteral("E-Mail address"),
        FteSimpleEmail, kSmtpCaptionWidth);
    FteSimplePassword = NewPasswordEdit(FlcgSimple, QStringLiteral("teSimplePassword"));
    new TPasswordRevealGesture(FteSimplePassword);
    AddFrameRow(simple, QStringLiteral("liSimplePassword"), QStringLiteral("Password"),
        FteSimplePassword, kSmtpCaptionWidth);
    auto* simpleButtons = new QHBoxLayout;
    auto* toAdvanced = new QPushButton(kSwitchToAdvanced, FlcgSimple);
    toAdvanced->setObjectName(QStringLiteral("btnSwitchToAdvanced"));
    auto* testSimple =
        new QPushButton(QStringLiteral("Check Settings and Send Test E-Mail"), FlcgSimple);
    testSimple->setObjectName(QStringLiteral("btnSendTestSimple"));
    simpleButtons->addWidget(toAdvanced);
    simpleButtons->addStretch(1);
    simpleButtons->addWidget(testSimple);
    simple->addLayout(simpleButtons);
    layout->addWidget(FlcgSimple);

    // Every field of the server.
    FlcgAdvanced = new QGroupBox(QStringLiteral("Advanced SMTP Settings"), this);
    FlcgAdvanced->setObjectName(QStringLiteral("lcgAdvanced"));
    auto* advanced = new QVBoxLayout(FlcgAdvanced);
    FcbSMTPServerName = NewHistoryCombo(FlcgAdvanced, QStringLiteral("cbSMTPServerName"));
    AddFrameRow(advanced, QStringLiteral("liSMTPServerName"), QStringLiteral("SMTP Server name"),
        FcbSMTPServerName, kSmtpCaptionWidth);
    FcbSMTPConnectionSecurity = new QComboBox(FlcgAdvanced);
    FcbSMTPConnectionSecurity->setObjectName(QStringLiteral("cbSMTPConnectionSecurity"));
    for (const TSecurityItem& item : kSecurityItems)
        FcbSMTPConnectionSecurity->addItem(QString::fromLatin1(item.Shown), int(item.Type));
    AddFrameRow(advanced, QStringLiteral("liSMTPConnectionSecurity"),
        QStringLiteral("SMTP Connection security"), FcbSMTPConnectionSecurity, kSmtpCaptionWidth);
    auto* portRow = new QWidget(FlcgAdvanced);
    auto* portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    FcbSMTPPort = NewHistoryCombo(portRow, QStringLiteral("cbSMTPPort"));
    FcbSMTPPort->setMaximumWidth(110);
    FcbSMTPPort->addItems({QStringLiteral("25"), QStringLiteral("587"), QStringLiteral("465")});
    // 587 fits the initial choice of no encryption, so the SecurityChanged call at the end of the
    // constructor leaves it alone.
    SetComboText(FcbSMTPPort, QStringLiteral("587"));
    auto* defaultCaption = new QLabel(QStringLiteral("Default:"), portRow);
    FlDefalutPort = new QLabel(portRow);
    FlDefalutPort->setObjectName(QStringLiteral("lDefalutPort"));
    portLayout->addWidget(FcbSMTPPort);
    portLayout->addWidget(defaultCaption);
    portLayout->addWidget(FlDefalutPort);
    portLayout->addStretch(1);
    AddFrameRow(advanced, QStringLiteral("liSMTPPort"), QStringLiteral("SMTP Server port"), portRow,
        kSmtpCaptionWidth);
    FConnectionTimeoutEdt =
        newSpin(FlcgAdvanced, QStringLiteral("ConnectionTimeoutEdt"), 1, 600, 10);
    AddFrameRow(advanced, QStringLiteral("liConnectionTimeout"),
        QStringLiteral("Connection timeout (seconds)"), FConnectionTimeoutEdt, kSmtpCaptionWidth);
    FMailSendDelayTimeOutEdt =
        newSpin(FlcgAdvanced, QStringLiteral("MailSendDelayTimeOutEdt"), 0, 1440, 5);
    FMailSendDelayTimeOutEdt->setToolTip(QStringLiteral(
        "When e-mail task added wait for specified number of minutes before sending"));
    AddFrameRow(advanced, QStringLiteral("liMailSendDelay"),
        QStringLiteral("Mail send delay (minutes)"), FMailSendDelayTimeOutEdt, kSmtpCaptionWidth);
    FMailSendTryCountSE = newSpin(FlcgAdvanced, QStringLiteral("MailSendTryCountSE"), 1, 100, 1);
    FMailSendTryCountSE->setToolTip(QStringLiteral("Number of attempts to send a message"));
    AddFrameRow(advanced, QStringLiteral("liMailSendTryCount"),
        QStringLiteral("Number of attempts to send"), FMailSendTryCountSE, kSmtpCaptionWidth);
    FKeepMailDaysSE = newSpin(FlcgAdvanced, QStringLiteral("KeepMailDaysSE"), 0, 3650, 30);
    FKeepMailDaysSE->setToolTip(QStringLiteral("0 - Don't delete old e-mails from E-Mail Queue"));
    AddFrameRow(advanced, QStringLiteral("liKeepMailDays"), QStringLiteral("Keep mail (days)"),
        FKeepMailDaysSE, kSmtpCaptionWidth);

    FcbUseSMTPAuthentication =
        new QCheckBox(QStringLiteral("Use SMTP Authentication"), FlcgAdvanced);
    FcbUseSMTPAuthentication->setObjectName(QStringLiteral("cbUseSMTPAuthentication"));
    advanced->addWidget(FcbUseSMTPAuthentication);
    FlcgAuthentication = new QGroupBox(FlcgAdvanced);
    FlcgAuthentication->setObjectName(QStringLiteral("lcgAuthentication"));
    auto* auth = new QVBoxLayout(FlcgAuthentication);
    // Rows in this nested group start further to the right, so their captions are 12 pixels
    // narrower, 178 instead of 190, to bring the editors closer to the column outside.
    FcbSMTPUser = NewHistoryCombo(FlcgAuthentication, QStringLiteral("cbSMTPUser"));
    AddFrameRow(auth, QStringLiteral("liSMTPUser"), QStringLiteral("SMTP User"), FcbSMTPUser,
        kSmtpCaptionWidth - 12);
    FteSMTPPassword = NewPasswordEdit(FlcgAuthentication, QStringLiteral("teSMTPPassword"));
    new TPasswordRevealGesture(FteSMTPPassword);
    AddFrameRow(auth, QStringLiteral("liSMTPPassword"), QStringLiteral("SMTP Password"),
        FteSMTPPassword, kSmtpCaptionWidth - 12);
    FcbRequireSecureAuthentication =
        new QCheckBox(QStringLiteral("Require secure authentication"), FlcgAuthentication);
    FcbRequireSecureAuthentication->setObjectName(QStringLiteral("cbRequireSecureAuthentication"));
    auth->addWidget(FcbRequireSecureAuthentication);
    advanced->addWidget(FlcgAuthentication);

    FteSendEmailFrom = newEdit(FlcgAdvanced, QStringLiteral("teSendEmailFrom"),
        QStringLiteral("My Shop <shop@example.com>"));
    AddFrameRow(advanced, QStringLiteral("liSendEmailFrom"),
        QStringLiteral("Send E-Mail from (default)"), FteSendEmailFrom, kSmtpCaptionWidth);
    FteSendEmailTo =
        newEdit(FlcgAdvanced, QStringLiteral("teSendEmailTo"), QStringLiteral("me@example.com"));
    AddFrameRow(advanced, QStringLiteral("liSendEmailTo"), QStringLiteral("Send test e-mail to "),
        FteSendEmailTo, kSmtpCaptionWidth);
    auto* advancedButtons = new QHBoxLayout;
    auto* toSimple = new QPushButton(QStringLiteral("Switch to Simple Settings"), FlcgAdvanced);
    toSimple->setObjectName(QStringLiteral("btnSwitchToSimple"));
    auto* testAdvanced =
        new QPushButton(QStringLiteral("Check Settings and Send Test E-Mail"), FlcgAdvanced);
    testAdvanced->setObjectName(QStringLiteral("btnSendTestAdvanced"));
    advancedButtons->addWidget(toSimple);
    advancedButtons->addStretch(1);
    advancedButtons->addWidget(testAdvanced);
    advanced->addLayout(advancedButtons);
    layout->addWidget(FlcgAdvanced);
    layout->addStretch(1);

    // Connected only after the list has been filled, because adding the first entry already
    // changes the index, at a time when the port controls did not exist yet.
    connect(FcbSMTPConnectionSecurity, &QComboBox::currentIndexChanged, this,
        [this] { SecurityChanged(); });
    connect(
        FcbUseSMTPAuthentication, &QCheckBox::toggled, this, [this] { AuthenticationChanged(); });
    connect(toAdvanced, &QPushButton::clicked, this, [this] {
        // Only edited simple fields are applied. Otherwise a mere look at the advanced group would
        // run detection and overwrite a server entered by hand. The result is ignored, since the
        // user goes to the advanced fields in either case.
        if (SimpleSettingsChanged())
            ApplySimpleSettings();
        ShowAdvancedSettings();
    });
    connect(toSimple, &QPushButton::clicked, this, [this] {
        // The simple fields are refilled from the advanced ones, so edits made there are carried
        // over and the comparison starts afresh.
        LoadSimpleSettings();
        ShowSimpleSettings();
    });
    connect(testSimple, &QPushButton::clicked, this, [this] { CheckSettingsAndSendTest(); });
    connect(testAdvanced, &QPushButton::clicked, this, [this] { CheckSettingsAndSendTest(); });

    // Index 0 is already current, so this emits no signal. The default port label is filled by the
    // direct SecurityChanged call below.
    FcbSMTPConnectionSecurity->setCurrentIndex(0);
    AuthenticationChanged();
    SecurityChanged();
    ShowSimpleSettings();

    // The settings keys of the page.
    TSettingsFrameItems& items = *FItems;
    items.AddHistory(QStringLiteral("SMTPServerAddressList"), FcbSMTPServerName);
    items.AddCombo(QStringLiteral("SMTPServerAddress"), FcbSMTPServerName);
    // Registered ahead of the port: the setter can trigger SecurityChanged, which may replace the
    // port, so a stored port applied afterwards is the one that stands. The setting keeps a text
    // form of the type, and a type not in the list falls back to index 0, None.
    items.AddText(
        QStringLiteral("SMTPConnectionType"),
        [this] {
            return SmtpConnectionTypeValue(
                TSMTPConnectionType(FcbSMTPConnectionSecurity->currentData().toInt()));
        },
        [this](const QString& AValue) {
            const int index =
                FcbSMTPConnectionSecurity->findData(int(SmtpConnectionTypeOfValue(AValue)));
            FcbSMTPConnectionSecurity->setCurrentIndex(qMax(0, index));
        });
    items.AddHistory(QStringLiteral("SMTPPort_List"), FcbSMTPPort);
    items.AddCombo(QStringLiteral("SMTPPort"), FcbSMTPPort);
    items.AddCheckBox(QStringLiteral("SMTPNeedAuthentication"), FcbUseSMTPAuthentication);
    items.AddHistory(QStringLiteral("SMTPUser_List"), FcbSMTPUser);
    items.AddCombo(QStringLiteral("SMTPUser"), FcbSMTPUser);
    items.AddLineEdit(QStringLiteral("SMTPPassword"), FteSMTPPassword, true);
    // The key must keep exactly this spelling, because it is the name the value is stored under.
    items.AddCheckBox(
        QStringLiteral("SMTPRequireSecureAuthentiacation"), FcbRequireSecureAuthentication);
    items.AddLineEdit(QStringLiteral("SMTPFromAddress"), FteSendEmailFrom);
    items.AddLineEdit(QStringLiteral("SMTPTesttoAddress"), FteSendEmailTo);
}

TFrameTabSmtpSettings::~TFrameTabSmtpSettings()
{
    // Both subscriptions capture this page, so they have to be removed before it goes away. The
    // settings object must still be alive at this point. A page that was never bound has nothing
    // to remove.
    if (FBoundSettings) {
        FBoundSettings->AfterFillControlsFromSettingsNotification().Unsubscribe(
            FAfterFillSubscription);
        FBoundSettings->BeforeFillSettingsFromControlsNotification().Unsubscribe(
            FBeforeSaveSubscription);
    }
}

TFrameTabSmtpSettings* TFrameTabSmtpSettings::CreateFrame(QWidget* AParent)
{
    TFrameTabSmtpSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameTabSmtpSettings>(AParent);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameTabSmtpSettings.CreateFrame"));
    }
    return frame;
}

void TFrameTabSmtpSettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    FItems->AddControlsToConfigList(AManagerSettings);
    AManagerSettings.AddControlsPair(
        FConnectionTimeoutEdt, QStringLiteral("SMTPConnectionTimeout"));
    AManagerSettings.AddControlsPair(
        FMailSendDelayTimeOutEdt, QStringLiteral("Mail_Send_Delay_TimeOut"));
    AManagerSettings.AddControlsPair(FMailSendTryCountSE, QStringLiteral("Mail_Attempts_To_Send"));
    AManagerSettings.AddControlsPair(FKeepMailDaysSE, QStringLiteral("Mail_Keep_Days"));
    // Call this once per page. There is room for one settings object and one pair of
    // subscriptions, and the destructor can remove only those.
    FBoundSettings = &AManagerSettings;
    // After the bound controls have received their values, the simple fields are copied from them
    // and the comparison values are reset.
    FAfterFillSubscription = AManagerSettings.AfterFillControlsFromSettingsNotification().Subscribe(
        [this](TConfigItem*) { LoadSimpleSettings(); });
    // Runs before the settings read the controls. This is the last chance to move simple input
    // into the bound fields, without which it would not be saved.
    FBeforeSaveSubscription =
        AManagerSettings.BeforeFillSettingsFromControlsNotification().Subscribe(
            [this](TConfigItem*) { BeforeSaveSettings(); });
}

// Replaces the port only when it is empty or a usual port of the other kind of connection. With
// SSL/TLS, 587 becomes 465; switching back gives 587, even if it was 25 earlier. A custom port
// such as 2525 is kept in both directions, and only the label with the default changes.
void TFrameTabSmtpSettings::SecurityChanged()
{
    const auto type = TSMTPConnectionType(FcbSMTPConnectionSecurity->currentData().toInt());
    const QString port = ComboText(FcbSMTPPort).trimmed();
    if (type == TSMTPConnectionType::sctTls) {
        FlDefalutPort->setText(QStringLiteral("465"));
        if (port.isEmpty() || port == QLatin1String("25") || port == QLatin1String("587"))
            SetComboText(FcbSMTPPort, QStringLiteral("465"));
    } else {
        FlDefalutPort->setText(QStringLiteral("25 or 587"));
        if (port.isEmpty() || port == QLatin1String("465"))
            SetComboText(FcbSMTPPort, QStringLiteral("587"));
    }
}

void TFrameTabSmtpSettings::AuthenticationChanged()
{
    // The fields are disabled but not cleared, so user and password are still there when
    // authentication is switched on again.
    FlcgAuthentication->setEnabled(FcbUseSMTPAuthentication->isChecked());
}

bool TFrameTabSmtpSettings::SimpleMode() const
{
    // Uses the group's own flag, as isVisible would say false while the page is not displayed, and
    // a save at that moment would skip the simple input.
    return !FlcgSimple->isHidden();
}

void TFrameTabSmtpSettings::ShowSimpleSettings()
{
    // The old group is hidden before the new one appears, so the layout never has to fit both.
    FlcgAdvanced->setVisible(false);
    FlcgSimple->setVisible(true);
}

void TFrameTabSmtpSettings::ShowAdvancedSettings()
{
    FlcgSimple->setVisible(false);
    FlcgAdvanced->setVisible(true);
}

// Copies the sender address and password from the advanced fields. Remembering them right away
// makes SimpleSettingsChanged return false until the user edits something.
void TFrameTabSmtpSettings::LoadSimpleSettings()
{
    FteSimpleEmail->setText(FteSendEmailFrom->text());
    FteSimplePassword->setText(FteSMTPPassword->text());
    RememberLoadedSettings();
}

void TFrameTabSmtpSettings::RememberLoadedSettings()
{
    // Read from the advanced fields, which at both places of call hold the same texts as the
    // simple ones.
    FLastLoadedEmail = FteSendEmailFrom->text();
    FLastLoadedPassword = FteSMTPPassword->text();
}

bool TFrameTabSmtpSettings::SimpleSettingsChanged() const
{
    // An exact comparison: a change of letter case or an added blank counts as an edit.
    return FteSimpleEmail->text() != FLastLoadedEmail
        || FteSimplePassword->text() != FLastLoadedPassword;
}

void TFrameTabSmtpSettings::BeforeSaveSettings()
{
    // In advanced mode the bound fields are already what the user sees, and applying the simple
    // ones would overwrite them.
    if (SimpleMode() && SimpleSettingsChanged())
        ApplySimpleSettings();
}

// Turns an address and password into full server settings by looking up the mail provider. Returns
// false when no provider is found; by then address, recipient and password have been copied, but
// server, port and user keep their old values.
bool TFrameTabSmtpSettings::ApplySimpleSettings()
{
    const QString email = FteSimpleEmail->text();
    FteSendEmailFrom->setText(email);
    FteSendEmailTo->setText(email);
    FteSMTPPassword->setText(FteSimplePassword->text());
    TThunderbirdSmtpSettings provider;
    if (!provider.InitByEmail(ExtractEmailAddress(email)))
        return false;
    SetComboText(FcbSMTPServerName, provider.Server);
    const int index = FcbSMTPConnectionSecurity->findData(
        int(SmtpConnectionTypeOfValue(provider.ConnectionType)));
    // The security type goes before the port, because changing it runs SecurityChanged. In the
    // opposite order, a provider port of 587 with SSL/TLS would be turned into 465. If the
    // provider gives no port, the one left by SecurityChanged stays.
    FcbSMTPConnectionSecurity->setCurrentIndex(qMax(0, index));
    if (provider.Port > 0)
        SetComboText(FcbSMTPPort, QString::number(provider.Port));
    FcbUseSMTPAuthentication->setChecked(provider.UseAuth);
    SetComboText(FcbSMTPUser, provider.Username);
    FcbRequireSecureAuthentication->setChecked(false);
    // The simple input now matches the advanced fields, so a later save or test does not run the
    // lookup again. After a failed lookup this is not reached, and edited input still counts as
    // changed.
    RememberLoadedSettings();
    return true;
}

void TFrameTabSmtpSettings::WarnRequired(const QList<QWidget*>& AEmpty)
{
    // AEmpty must hold at least one field, as first() has no answer for an empty list.
    // CheckRequiredSettings calls this only when something is missing.
    ShowHintWarning(AEmpty.first(), kRequiredData, kSpecifyRequired);
    // The other empty fields blink three times in red.
    for (QWidget* field : AEmpty) {
        const QString sheet = field->styleSheet();
        for (int i = 0; i < 6; ++i) {
            // Six timers run at 0, 100, 200, 300, 400 and 500 ms. Even steps paint the field red
            // and odd ones restore its own style, so the last step leaves it as it was. The field
            // is the timer's context object, so a destroyed field gets no further calls.
            QTimer::singleShot(100 * i, field, [field, sheet, on = i % 2 == 0] {
                field->setStyleSheet(on ? QStringLiteral("background-color: #ff0000;") : sheet);
            });
        }
    }
}

// Collects all blank fields before complaining, so they can be marked together. The form of the
// address is checked only when nothing is blank, and at most one warning is shown per call.
bool TFrameTabSmtpSettings::CheckRequiredSettings(bool ASimple)
{
    QList<QWidget*> fields;
    if (ASimple) {
        fields = {FteSimpleEmail, FteSimplePassword};
    } else {
        fields = {FcbSMTPServerName, FcbSMTPPort, FteSendEmailFrom};
        // User and password are required only with authentication on, since their group is
        // disabled otherwise. The list follows the order of the page, so the warning appears at
        // the topmost blank field.
        if (FcbUseSMTPAuthentication->isChecked())
            fields << FcbSMTPUser << FteSMTPPassword;
        fields << FteSendEmailTo;
    }
    QList<QWidget*> empty;
    for (QWidget* field : fields)
        if (fieldText(field).trimmed().isEmpty())
            empty << field;
    if (!empty.isEmpty()) {
        WarnRequired(empty);
        return false;
    }
    QLineEdit* address = ASimple ? FteSimpleEmail : FteSendEmailFrom;
    // One address is checked for its form in each mode. In advanced mode that is the sender, while
    // the recipient of the test only has to be filled in.
    if (!IsValidEmail(address->text().trimmed())) {
        ShowHintWarning(address, kRequiredData, kSpecifyValidEmail);
        return false;
    }
    return true;
}

// Reads the advanced controls as they are now, saved or not. A caller in simple mode has to make
// sure they are up to date first. Surrounding blanks, often picked up when pasting, are removed
// from the text values.
TSMTPSettings TFrameTabSmtpSettings::SettingsFromControls() const
{
    TSMTPSettings settings;
    settings.Server = ComboText(FcbSMTPServerName).trimmed();
    settings.ConnectionTimeout = FConnectionTimeoutEdt->value();
    settings.ConnectionType = TSMTPConnectionType(FcbSMTPConnectionSecurity->currentData().toInt());
    // The port is an editable text, so a fallback is passed for input that is not a number.
    settings.Port =
        TSettingsFrameItems::NumberOr(ComboText(FcbSMTPPort).trimmed(), SMTPDefaultPort);
    settings.NeedAuthentication = FcbUseSMTPAuthentication->isChecked();
    settings.SecurePasswordAuth = FcbRequireSecureAuthentication->isChecked();
    settings.Username = ComboText(FcbSMTPUser).trimmed();
    settings.Password = FteSMTPPassword->text().trimmed();
    return settings;
}

// Sends one message with the current control values and returns whether that worked. AResultText
// receives the text for the user in both cases. It shows no dialog itself, which lets the caller
// drop a failed first attempt. The sending runs in the GUI thread, so the window does not respond
// until it ends.
bool TFrameTabSmtpSettings::SendTestSmtpEmail(QString& AResultText)
{
    const TSMTPSettings settings = SettingsFromControls();
    TEmailMessage message;
    message.Subject = QStringLiteral("This is test message sent from Tillbay software");
    PrepareEmailMessageBySetting(FteSendEmailFrom->text(), FteSendEmailTo->text(), message,
        QStringLiteral("This is test message sent from Tillbay software.\r\nIf you can read this "
                       "your SMTP settings are correct!"),
        QString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FHint->SetLabelText(kSendingTestEmail);
    // Set up before the sending starts, so the cursor and the hint are restored on success and on
    // failure alike.
    const TScopeExit restore([this] {
        QApplication::restoreOverrideCursor();
        FHint->SetLabelText(kSmtpHint);
    });
    // Gives the hint a chance to be painted before the blocking call. User input is held back, so
    // a second click cannot start another test from inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        TEmailSender sender;
        sender.Initialize(settings);
        sender.Send(message);
        AResultText =
            kTestSent + QStringLiteral(" \"") + FteSendEmailTo->text().trimmed() + QLatin1Char('"');
        return true;
    } catch (const std::exception& E) {
        // The kind of failure begins the log line and is also appended to the name it is logged
        // under, which keeps different failures apart in the log.
        QString kind;
        AResultText = SmtpFailureText(E, &kind);
        // The server's words only; the password never appears in them.
        LogStr(QStringLiteral("%1: %2").arg(kind, QString::fromUtf8(E.what())),
            QStringLiteral("TFrameTabSmtpSettings.SendTestSmtpEmail_") + kind);
        return false;
    }
}

void TFrameTabSmtpSettings::Tell(const QString& AText, bool AError)
{
    // A ShowResult function, when set, takes the place of the message boxes, so a caller can
    // receive the result without a dialog opening.
    if (ShowResult) {
        ShowResult(AText, AError);
        return;
    }
    if (AError)
        ShowMessageError(AText);
    else
        ShowMessageInformation(AText);
}

// Runs the test for the current mode. Advanced mode checks the fields and sends once. Simple mode
// first tries the existing server settings if its input is unchanged, then detects the provider
// and sends again, and if no provider is found offers the advanced group.
void TFrameTabSmtpSettings::CheckSettingsAndSendTest()
{
    QString result;
    if (!SimpleMode()) {
        if (CheckRequiredSettings(false)) {
            const bool sent = SendTestSmtpEmail(result);
            Tell(result, !sent);
        }
        return;
    }
    if (!CheckRequiredSettings(true))
        return;
    // With unchanged input the advanced fields may hold a setup that works, so it is tried before
    // detection can replace it. A failure here is not shown: the code goes on to detection, and a
    // second attempt overwrites the result text.
    if (!SimpleSettingsChanged() && !ComboText(FcbSMTPServerName).trimmed().isEmpty()
        && !ComboText(FcbSMTPPort).trimmed().isEmpty()
        && !FteSendEmailTo->text().trimmed().isEmpty()) {
        if (SendTestSmtpEmail(result)) {
            Tell(result, false);
            return;
        }
    }
    // After a successful lookup the result of this attempt is final and is shown whether or not it
    // worked.
    if (ApplySimpleSettings()) {
        const bool sent = SendTestSmtpEmail(result);
        Tell(result, !sent);
        return;
    }
    // Reached when the provider is unknown. AskSwitchToAdvanced replaces the dialog when it is
    // set; otherwise the OK button carries the caption for switching, and any other answer leaves
    // the simple group open.
    const bool toAdvanced = AskSwitchToAdvanced
        ? AskSwitchToAdvanced(kUnableToDetect)
        : ShowMessageDlgEx(kUnableToDetect, TMsgDlgType::mtWarning,
              {MsgDlgBtnExCaption(TMsgDlgBtn::mbOK, kSwitchToAdvanced),
                  TMsgDlgBtnEx(TMsgDlgBtn::mbCancel)})
            == mrOk;
    if (toAdvanced)
        ShowAdvancedSettings();
}

void RegisterSmtpSettingsPage()
{
    // The page is created on demand by this function. It is bound at once to the settings passed
    // in, or to the program's own settings when none are given. A null page is returned without
    // binding.
    RegisterPreferencesPageClass(TPrefTabType::pttSmtp,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             auto* page = TFrameTabSmtpSettings::CreateFrame(AArgs.Parent);
             if (page)
                 page->AddControlsToConfigList(
                     AArgs.Settings ? *AArgs.Settings : ManagerSettings());
             return page;
         },
            {}, {}});
    // The page for the screenshot is filled with sample values and never bound to settings, so
    // none of them can be saved.
    AddScreenshotPageStep(QStringLiteral("settings-page-email"), QStringLiteral("Email Settings"),
        [](QWidget& APage) {
            auto* page = TFrameTabSmtpSettings::CreateFrame(&APage);
            if (!page)
                return;
            page->ShowAdvancedSettings();
            SetComboText(page->cbSMTPServerName(), QStringLiteral("smtp.example.com"));
            // Index 1 is STARTTLS. SecurityChanged runs, but the initial port 587 fits this type
            // and stays.
            page->cbSMTPConnectionSecurity()->setCurrentIndex(1);
            page->cbUseSMTPAuthentication()->setChecked(true);
            SetComboText(page->cbSMTPUser(), QStringLiteral("shop@example.com"));
            page->teSMTPPassword()->setText(QStringLiteral("password"));
            page->teSendEmailFrom()->setText(QStringLiteral("My Shop <shop@example.com>"));
            page->teSendEmailTo()->setText(QStringLiteral("owner@example.com"));
        });
}

}  // namespace tb
