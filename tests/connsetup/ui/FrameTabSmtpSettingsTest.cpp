// The e-mail page offscreen, made through the page registry and bound to the
// settings store of a private home: the port that follows the security
// choice, the simple mode that asks the providers' documents of the test web
// server, the checks of required fields and addresses, the test message
// through the run's test mail server, and a save that leaves no password in
// any settings file.

#include "ConnSetupFrameTestSupport.h"

#include "app/AppSettings.h"
#include "app/BalloonHint.h"
#include "app/PreferencesPages.h"
#include "connsetup/ui/FrameTabSmtpSettings.h"
#include "connsetup/ui/SettingsFrameItems.h"
#include "support/SecretScan.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;

class SmtpSettingsPage : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        SetManagerSettingsClass(AppManagerSettingsFactory());
        ConnSetupFrameTest::SetUp();
        RegisterSmtpSettingsPage();
        THintController::Instance().CloseAll();
        ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
        ManagerSettings().SetSettings(
            ServiceKeys::MailAutoconfigUrl, qEnvironmentVariable("TB_TEST_MAIL_AUTOCONFIG_URL"));
        const TPreferencesPageClass* pageClass = PreferencesPageClass(TPrefTabType::pttSmtp);
        ASSERT_NE(pageClass, nullptr);
        TPreferencesPageArgs args;
        args.Parent = Panel();
        args.Settings = &ManagerSettings();
        Frame = qobject_cast<TFrameTabSmtpSettings*>(pageClass->Create(args));
        ASSERT_NE(Frame, nullptr);
        ManagerSettings().FillControlsFromSettings(u"Shop"_s);
        Frame->AskSwitchToAdvanced = [this](const QString& AText) {
            Asked << AText;
            return true;
        };
        Frame->ShowResult = [this](const QString& AText, bool AError) {
            Results << (AError ? u"error: "_s : u"info: "_s) + AText;
        };
        Show();
    }
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        ConnSetupFrameTest::TearDown();
        SetManagerSettingsClass({});
    }

    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClicks(AEdit, AText);
    }
    static void Type(QComboBox* ABox, const QString& AText)
    {
        ABox->setFocus();
        ABox->lineEdit()->selectAll();
        QTest::keyClicks(ABox->lineEdit(), AText);
    }
    QPushButton* Button(const char* AName) const
    {
        return Frame->findChild<QPushButton*>(QString::fromLatin1(AName));
    }
    static QStringList HintTexts()
    {
        QStringList texts;
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            texts << hint->Text();
        return texts;
    }
    void FillAdvanced(int APort, int ASecurity, const QString& APassword)
    {
        Frame->ShowAdvancedSettings();
        Type(Frame->cbSMTPServerName(), qEnvironmentVariable("TB_TEST_SMTP_HOST"));
        Frame->cbSMTPConnectionSecurity()->setCurrentIndex(ASecurity);
        Type(Frame->cbSMTPPort(), QString::number(APort));
        if (!Frame->cbUseSMTPAuthentication()->isChecked())
            ClickBox(Frame->cbUseSMTPAuthentication());
        Type(Frame->cbSMTPUser(), qEnvironmentVariable("TB_TEST_SMTP_USER"));
        Type(Frame->teSMTPPassword(), APassword);
        Type(Frame->teSendEmailFrom(), u"Shop <shop@example.test>"_s);
        Type(Frame->teSendEmailTo(), u"owner@example.test"_s);
    }

    TFrameTabSmtpSettings* Frame = nullptr;
    QStringList Asked;
    QStringList Results;
};

TEST_F(SmtpSettingsPage, ThePortFollowsTheSecurityChoiceUnlessItIsAnOwnOne)
{
    Frame->ShowAdvancedSettings();
    struct Step {
        const char* port;  // typed before the choice; empty: left as it is
        int security;
        const char* expectedPort;
        const char* label;
    };
    const Step steps[] = {
        {"587", 2, "465", "465"},
        {"", 1, "587", "25 or 587"},
        {"25", 2, "465", "465"},
        {"2525", 0, "2525", "25 or 587"},
        {"", 2, "2525", "465"},
        {"", 1, "2525", "25 or 587"},
    };
    for (const Step& step : steps) {
        if (*step.port)
            Type(Frame->cbSMTPPort(), QString::fromLatin1(step.port));
        Frame->cbSMTPConnectionSecurity()->setCurrentIndex(step.security);
        EXPECT_EQ(ComboText(Frame->cbSMTPPort()), QString::fromLatin1(step.expectedPort))
            << step.port << " " << step.security;
        EXPECT_EQ(Frame->lDefalutPort()->text(), QString::fromLatin1(step.label));
    }
}

TEST_F(SmtpSettingsPage, TheSimpleModeTakesTheServerFromTheProvidersDocument)
{
    if (qEnvironmentVariableIsEmpty("TB_TEST_MAIL_AUTOCONFIG_URL"))
        GTEST_SKIP() << "the providers' documents are not served";
    ASSERT_TRUE(Frame->SimpleGroup()->isVisible());
    Type(Frame->teSimpleEmail(), u"shop@example.test"_s);
    Type(Frame->teSimplePassword(), u"typed-secret"_s);
    QTest::mouseClick(Button("btnSwitchToAdvanced"), Qt::LeftButton);
    ASSERT_TRUE(Frame->AdvancedGroup()->isVisible());
    EXPECT_EQ(ComboText(Frame->cbSMTPServerName()), u"localhost"_s);
    EXPECT_EQ(ComboText(Frame->cbSMTPPort()), qEnvironmentVariable("TB_TEST_SMTP_STARTTLS_PORT"));
    EXPECT_EQ(Frame->cbSMTPConnectionSecurity()->currentText(), u"STARTTLS"_s);
    EXPECT_TRUE(Frame->cbUseSMTPAuthentication()->isChecked());
    EXPECT_EQ(ComboText(Frame->cbSMTPUser()), u"shop"_s);
    EXPECT_EQ(Frame->teSMTPPassword()->text(), u"typed-secret"_s);
    EXPECT_EQ(Frame->teSendEmailTo()->text(), u"shop@example.test"_s);

    QTest::mouseClick(Button("btnSwitchToSimple"), Qt::LeftButton);
    Type(Frame->teSimpleEmail(), u"anna@ipauth.test"_s);
    QTest::mouseClick(Button("btnSwitchToAdvanced"), Qt::LeftButton);
    EXPECT_FALSE(Frame->cbUseSMTPAuthentication()->isChecked());
    EXPECT_FALSE(Frame->AuthenticationGroup()->isEnabled());
    EXPECT_TRUE(ComboText(Frame->cbSMTPUser()).isEmpty());

    QTest::mouseClick(Button("btnSwitchToSimple"), Qt::LeftButton);
    Type(Frame->teSimpleEmail(), u"anna@plain.test"_s);
    QTest::mouseClick(Button("btnSwitchToAdvanced"), Qt::LeftButton);
    EXPECT_EQ(Frame->cbSMTPConnectionSecurity()->currentText(), u"None"_s);
    EXPECT_TRUE(Frame->cbUseSMTPAuthentication()->isChecked());

    // A domain nobody knows: the question, and the typed values are kept.
    QTest::mouseClick(Button("btnSwitchToSimple"), Qt::LeftButton);
    Type(Frame->teSimpleEmail(), u"anna@unknown.test"_s);
    Type(Frame->teSimplePassword(), u"other-secret"_s);
    QTest::mouseClick(Button("btnSendTestSimple"), Qt::LeftButton);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(),
        u"Unable to automatically detect e-mail settings: \nSwitch to advanced settings and "
        "configure manually, please."_s);
    EXPECT_TRUE(Frame->AdvancedGroup()->isVisible());
    EXPECT_EQ(Frame->teSendEmailFrom()->text(), u"anna@unknown.test"_s);
    EXPECT_EQ(Frame->teSendEmailTo()->text(), u"anna@unknown.test"_s);
    EXPECT_EQ(Frame->teSMTPPassword()->text(), u"other-secret"_s);
    EXPECT_TRUE(Results.isEmpty());
}

TEST_F(SmtpSettingsPage, EmptyAndInvalidFieldsAreNamedBeforeAnythingIsSent)
{
    QTest::mouseClick(Button("btnSendTestSimple"), Qt::LeftButton);
    EXPECT_EQ(HintTexts(), QStringList{u"Please specify required settings"_s});
    THintController::Instance().CloseAll();
    Type(Frame->teSimpleEmail(), u"not an address"_s);
    Type(Frame->teSimplePassword(), u"x"_s);
    QTest::mouseClick(Button("btnSendTestSimple"), Qt::LeftButton);
    EXPECT_EQ(HintTexts(), QStringList{u"Specify valid e-mail address, please"_s});
    THintController::Instance().CloseAll();

    Frame->ShowAdvancedSettings();
    Type(Frame->cbSMTPServerName(), u"localhost"_s);
    ClickBox(Frame->cbUseSMTPAuthentication());
    QTest::mouseClick(Button("btnSendTestAdvanced"), Qt::LeftButton);
    EXPECT_EQ(HintTexts(), QStringList{u"Please specify required settings"_s});
    EXPECT_TRUE(Results.isEmpty());
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(SmtpSettingsPage, TheTestMessageSaysWhetherItWasSentOrWhatIsWrong)
{
    if (qEnvironmentVariableIsEmpty("TB_TEST_SMTP_LOG"))
        GTEST_SKIP() << "the test mail server is not running";
    FillAdvanced(qEnvironmentVariableIntValue("TB_TEST_SMTP_STARTTLS_PORT"), 1,
        qEnvironmentVariable("TB_TEST_SMTP_PASSWORD"));
    QTest::mouseClick(Button("btnSendTestAdvanced"), Qt::LeftButton);
    EXPECT_EQ(Results,
        QStringList{u"info: Test e-mail message was sent successfully. Check "
                    "mailbox \"owner@example.test\""_s});
    Results.clear();
    Type(Frame->teSMTPPassword(), u"wrong-password"_s);
    QTest::mouseClick(Button("btnSendTestAdvanced"), Qt::LeftButton);
    EXPECT_EQ(Results,
        QStringList{u"error: Incorrect authentication data.\nPlease check your SMTP "
                    "user and password."_s});
    EXPECT_FALSE(Logged().contains(u"wrong-password"_s));
}

TEST_F(SmtpSettingsPage, ASaveKeepsThePasswordOutOfEverySettingsFile)
{
    const QString password = u"Smtp-Secret-77"_s;
    FillAdvanced(2525, 0, password);
    ManagerSettings().FillSettingsFromControls(u"Shop"_s);
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    EXPECT_EQ(test::FilesHoldingSecrets(Home.path(), {password}), QStringList());

    // The dialog closes before the next start reads the settings.
    delete Frame;
    Frame = nullptr;
    Home.restartSettings();
    TConfigItem* shop = ManagerSettings().FindConfigItemByName(u"Shop"_s);
    ASSERT_NE(shop, nullptr);
    const TSMTPSettings smtp = shop->SMTPSettings();
    EXPECT_EQ(smtp.Password, password);
    EXPECT_EQ(smtp.Port, 2525);
    EXPECT_EQ(smtp.Server, qEnvironmentVariable("TB_TEST_SMTP_HOST"));
    EXPECT_TRUE(smtp.NeedAuthentication);
    EXPECT_EQ(shop->GetSettings(u"SMTPConnectionType"_s), u"Regular"_s);
    EXPECT_EQ(shop->GetSettings(u"SMTPFromAddress"_s), u"Shop <shop@example.test>"_s);
}

}  // namespace

}  // namespace tb::connsetuptest
