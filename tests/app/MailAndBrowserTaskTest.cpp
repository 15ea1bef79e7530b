// The e-mail manager and the web browser in the scheduled-task program with
// no display: the test add-on's task calls them; the window calls log a line
// each and return at once (the run ends), and the mail reaches the test mail
// server.
#include "ProgramHome.h"

#include "app/AppSettings.h"
#include "automation/SampleDatabaseRestorer.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::test;

namespace {

// Builds one switch in the form /config="First config". Quotes inside the value are not escaped,
// so it must not contain any.
QString TaskArg(const char* AName, const QString& AValue)
{
    return u'/' + QLatin1String(AName) + QStringLiteral("=\"") + AValue + u'"';
}

// The restorer is registered for the length of a test and taken out again in TearDown, as it is
// set for the whole process and not held by the fixture.
class MailAndBrowserTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSampleDatabaseRestorer();
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH));
    }
    void TearDown() override { SetSampleDatabaseRestorer(nullptr); }

    // Home has to stay above Scope: members are built in this order, and Scope is constructed from
    // Home. They are destroyed the other way round, so the scope ends while its home still exists.
    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

}  // namespace

TEST_F(MailAndBrowserTaskTest, WithoutADisplayTheWindowCallsLogAndReturnAndTheMailGoes)
{
    // Without the mail server's log the last check has nothing to read, so the test is skipped
    // before it creates a database.
    if (qEnvironmentVariableIsEmpty("TB_TEST_SMTP_LOG"))
        GTEST_SKIP() << "the test mail server is not running";
    ScratchDatabase shop(QStringLiteral("taskmailaddon"));
    ASSERT_TRUE(RestoreSampleShopOnTestServer(shop.name()));
    ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
    TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("Mailing shop"));
    PointAtTestServer(profile, shop.name());
    profile->SetSettings(
        QStringLiteral("SMTPServerAddress"), qEnvironmentVariable("TB_TEST_SMTP_HOST"));
    profile->SetSettings(
        QStringLiteral("SMTPPort"), qEnvironmentVariable("TB_TEST_SMTP_STARTTLS_PORT"));
    profile->SetSettings(
        QStringLiteral("SMTPConnectionType"), QStringLiteral("Secure to regular port (STARTTLS)"));
    profile->SetBooleanSettings(QStringLiteral("SMTPNeedAuthentication"), true);
    profile->SetSettings(QStringLiteral("SMTPUser"), qEnvironmentVariable("TB_TEST_SMTP_USER"));
    profile->SetSettings(
        QStringLiteral("SMTPPassword"), qEnvironmentVariable("TB_TEST_SMTP_PASSWORD"));
    profile->SetSettings(QStringLiteral("SMTPFromAddress"), QStringLiteral("shop@example.test"));
    // The task runs as a process of its own and can't see settings held in this one's memory. The
    // profile has to be saved before startTask, or "Mailing shop" would be unknown there.
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    // The last eight characters of the scratch database's name go into the address, which ties the
    // line looked for in the server's log to this run.
    const QString recipient = QStringLiteral("task-%1@example.test").arg(shop.name().right(8));
    const QString script = Home.configDir() + QStringLiteral("/mail-script.txt");
    {
        // The block closes the file, and so flushes it, before the task is started and reads it.
        // Each line is a command, a space and then arguments parted by tabs.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringList{QStringLiteral("mail-settings"),
                        QStringLiteral("mail-oauth Sign in\thttp://127.0.0.1:9/never"),
                        QStringLiteral("mail-html <p>kept</p>\t[name]"),
                        QStringLiteral("mail-send 1\t") + recipient
                            + QStringLiteral("\tNightly report\tAll done.")}
                        .join(u'\n')
            + u'\n')
                       .toUtf8());
    }
    Home.setVariable(QStringLiteral("TB_TESTADDON_SCRIPT"), script);
    Home.setVariable(QStringLiteral("TB_TESTADDON_TASK_RUNS_SCRIPT"), QStringLiteral("1"));
    // "config" comes back in the add-on's first output line as "task First config"; "connect"
    // names the profile saved above.
    auto task = Home.startTask({TaskArg("auto_task", QStringLiteral("testaddon.task")),
        TaskArg("config", QStringLiteral("First config")),
        TaskArg("connect", QStringLiteral("Mailing shop"))});
    // The task gets up to 180000 ms, three minutes. If it ends in another way, its error output is
    // added to the failure message.
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal)
        << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();

    const QStringList out = Home.addonOutput().split(u'\n', Qt::SkipEmptyParts);
    // The lines follow the order of the script, which shows that each window call returned and let
    // the next command run. With no editor to change it, the HTML comes back as it was passed in,
    // "<p>kept</p>".
    EXPECT_EQ(out,
        (QStringList{QStringLiteral("task First config"), QStringLiteral("mail-settings shown"),
            QStringLiteral("mail-oauth done"), QStringLiteral("mail-html 0 <p>kept</p>"),
            QStringLiteral("mail-sent 0 0 Email was sent successfully.")}));
    const QString log = Home.log();
    // A count of exactly 1 catches a missing message as well as a repeated one.
    for (const QString& line :
        {QStringLiteral("No window can be shown in this run: the e-mail settings were not opened"),
            QStringLiteral("No window can be shown in this run: the sign-in window \"Sign in\" was "
                           "not opened"),
            QStringLiteral("No window can be shown in this run: the HTML editor was not opened")})
        EXPECT_EQ(log.count(line), 1) << line.toStdString() << "\n" << log.toStdString();
    QFile smtpLog(qEnvironmentVariable("TB_TEST_SMTP_LOG"));
    ASSERT_TRUE(smtpLog.open(QIODevice::ReadOnly));
    // With MultilineOption "^" and "$" match at each line of the log, so the sender and this
    // recipient must stand in one entry. The address is escaped because its dots would match any
    // character. The leading "starttls" also proves that the connection type set in the profile
    // was used.
    EXPECT_TRUE(QString::fromUtf8(smtpLog.readAll())
                    .contains(QRegularExpression(QStringLiteral("^starttls \\d+ DATA \\S+ from "
                                                                "shop@example.test to ")
                            + QRegularExpression::escape(recipient) + u'$',
                        QRegularExpression::MultilineOption)));
}

}  // namespace tb
