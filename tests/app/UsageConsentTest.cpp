// Nothing about the user leaves before they agree: against the recording
// sink of the test web server, no usage hit is sent (or even queued) before
// a yes, the first-start question defaults to no, saying no drops what
// waits at once and holds across a restart, and a scheduled run never asks
// and never sends. The real program is run for the start-up question.
#include "AppTestSupport.h"
#include "ProgramHome.h"
#include "SinkPeer.h"

#include "app/AnalyticTracker.h"
#include "app/FrameFeedback.h"
#include "app/MessageDialogEx.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace tb {

namespace {

using test::TSinkPeer;

class UsageConsentTest : public AppTest {
protected:
    void TearDown() override
    {
        TGoogleAnalyticTracker::Finallize();
        AppTest::TearDown();
    }

    static TAnalyticTrackerOptions Options(const TSinkPeer& ASink)
    {
        TAnalyticTrackerOptions options;
        options.TrackID = QStringLiteral("UA-TEST-8");
        options.Endpoint = ASink.Url();
        options.ClientID = QStringLiteral("c0ffee");
        options.RetryDelayMs = 20;
        return options;
    }
    // One of each kind of hit the program sends.
    static void SendOneOfEach(TGoogleAnalyticTracker& ATracker, const QString& ALabel)
    {
        ATracker.SendEvent(TActionTypes::atStartApp, ALabel);
        ATracker.SendEvent(TActionTypes::atOpen, ALabel);
        ATracker.SendCountEvent(ALabel, 3);
        ATracker.SendScreen(ALabel);
        ATracker.SendCrash(ALabel);
        ATracker.SendEvent(TActionTypes::atAppState, ALabel);
    }
    static QStringList Labels(const TSinkPeer& ASink)
    {
        QStringList labels;
        for (const QJsonObject& hit : ASink.Requests()) {
            const QString label = TSinkPeer::Get(hit, QStringLiteral("el"));
            labels << (label.isEmpty() ? TSinkPeer::Get(hit, QStringLiteral("cd")) : label);
        }
        return labels;
    }
};

// The registry file of a program home, as the program keeps it.
void SetProgramSettings(const ProgramHome& AHome, const QList<QPair<QString, QString>>& AValues)
{
    QSettings ini(AHome.configDir() + QStringLiteral("/Vantrope Tillbay for OpenCart/registry.ini"),
        QSettings::IniFormat);
    for (const auto& [name, value] : AValues)
        ini.setValue(QStringLiteral("Settings/") + name, value);
}

QString ProgramSetting(const ProgramHome& AHome, const QString& AName)
{
    const QSettings ini(
        AHome.configDir() + QStringLiteral("/Vantrope Tillbay for OpenCart/registry.ini"),
        QSettings::IniFormat);
    return ini.value(QStringLiteral("Settings/") + AName).toString();
}

}  // namespace

TEST_F(UsageConsentTest, NothingIsSentOrQueuedBeforeAYesAndTheQuestionDefaultsToNo)
{
    TSinkPeer sink(QStringLiteral("consent"));
    // As older settings files hold it: the switch on, no answer given.
    ManagerSettings().SetBooleanSettings(QStringLiteral("Statistic_Enabled"), true);
    TGoogleAnalyticTracker& tracker = CreateAnalyticTracker(Options(sink));
    SendOneOfEach(tracker, QStringLiteral("before"));
    EXPECT_EQ(tracker.WaitingCount(), 0);
    EXPECT_FALSE(tracker.SendingAllowed(TActionTypes::atAppState));

    QWidget window;
    window.resize(600, 400);
    window.show();
    // Return takes the default: No.
    TKqMessageDialog* box = AskUsageStatisticsConsent(&window);
    ASSERT_NE(box, nullptr);
    QPointer<TKqMessageDialog> question(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->Button(TMsgDlgBtn::mbNo)->isDefault());
    EXPECT_TRUE(
        box->Message()->text().contains(QStringLiteral("Nothing is sent unless you agree")));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(test::SpinUntil([&] { return question.isNull(); }));
    EXPECT_TRUE(UsageStatisticsAsked());
    EXPECT_FALSE(UsageStatisticsConsent());
    SendOneOfEach(tracker, QStringLiteral("after no"));
    EXPECT_EQ(tracker.WaitingCount(), 0);
    // Answered: not asked again.
    EXPECT_EQ(AskUsageStatisticsConsent(&window), nullptr);

    // A yes in the Help menu's dialog: from now on, and only from now on
    // (the queue keeps its order: a hit queued before would go first).
    WhenModal([](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmUsageStatistics*>(AModal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->Frame()->cbS3Service()->isChecked()) << "what is in force";
        dialog->Frame()->cbS3Service()->setChecked(true);
        dialog->bbOk()->click();
    });
    EXPECT_TRUE(TfmDialogBase::Execute<TfmUsageStatistics>());
    EXPECT_TRUE(UsageStatisticsConsent());
    tracker.SendEvent(TActionTypes::atAppState, QStringLiteral("marker"));
    ASSERT_TRUE(test::SpinUntil([&] { return Labels(sink).contains(QStringLiteral("marker")); }));
    const QStringList labels = Labels(sink);
    EXPECT_FALSE(labels.contains(QStringLiteral("before"))) << labels.join(u',').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("after no"))) << labels.join(u',').toStdString();
}

TEST_F(UsageConsentTest, SayingNoDropsWhatWaitsAtOnceAndHoldsAfterARestart)
{
    TSinkPeer sink(QStringLiteral("consent"));
    SetUsageStatisticsConsent(true);
    sink.SetStatus(503);
    TAnalyticTrackerOptions options = Options(sink);
    options.RetryDelayMs = 60000;  // the worker sits on its first hit
    TGoogleAnalyticTracker& tracker = CreateAnalyticTracker(options);
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("held"));
    ASSERT_TRUE(sink.WaitForRequests(1));
    for (int i = 0; i < 5; ++i)
        tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("queued %1").arg(i));
    EXPECT_EQ(tracker.WaitingCount(), 5);

    // Unticked in the Help menu's dialog.
    WhenModal([](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmUsageStatistics*>(AModal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->Frame()->cbS3Service()->isChecked());
        dialog->Frame()->cbS3Service()->setChecked(false);
        dialog->bbOk()->click();
    });
    EXPECT_TRUE(TfmDialogBase::Execute<TfmUsageStatistics>());
    EXPECT_EQ(tracker.WaitingCount(), 0);
    // The held hit, the five and what the dialog itself reported.
    const QStringList lines = Services->TextsOf(QStringLiteral("Usage statistics"));
    const QRegularExpression dropped(
        QStringLiteral("^Off: (\\d+) report\\(s\\) not sent are dropped$"));
    const auto line = std::find_if(lines.cbegin(), lines.cend(),
        [&](const QString& AText) { return dropped.match(AText).hasMatch(); });
    ASSERT_NE(line, lines.cend()) << lines.join(u'\n').toStdString();
    EXPECT_GE(dropped.match(*line).captured(1).toInt(), 6);

    // The endpoint answers again: the held hit is not tried again and the
    // dropped ones never go. A yes and a marker show what still went.
    sink.ClearStatus();
    SetUsageStatisticsConsent(true);
    tracker.SendEvent(TActionTypes::atAppState, QStringLiteral("marker"));
    ASSERT_TRUE(test::SpinUntil([&] { return Labels(sink).contains(QStringLiteral("marker")); }));
    EXPECT_EQ(Labels(sink), (QStringList{QStringLiteral("held"), QStringLiteral("marker")}));

    // No, then a restart: the answer is read back and nothing is queued.
    SetUsageStatisticsConsent(false);
    Settings.emplace();
    ManagerSettings();  // read back, as the next start reads it
    TGoogleAnalyticTracker& next = CreateAnalyticTracker(Options(sink));
    EXPECT_TRUE(UsageStatisticsAsked());
    EXPECT_FALSE(UsageStatisticsConsent());
    SendOneOfEach(next, QStringLiteral("after restart"));
    EXPECT_EQ(next.WaitingCount(), 0);
}

// The real program, its statistics sent to the sink: a scheduled run never
// asks; an interactive start asks and, unanswered, its default no keeps
// everything at home; only a stored yes lets the start hit go.
TEST(UsageConsentProgram, AScheduledRunNeverAsksAnInteractiveStartAsksAndOnlyAYesSends)
{
    TSinkPeer sink(QStringLiteral("consentapp"));
    ProgramHome home;
    const QString asked = QStringLiteral("Asking whether to send anonymous usage statistics");
    auto scheduled = home.start({QStringLiteral("/auto_task=\"1\"")}, 1500);
    ASSERT_EQ(finish(*scheduled, 120000), 0) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(asked), 0) << home.log().toStdString();
    EXPECT_EQ(ProgramSetting(home, QStringLiteral("statistic_asked")), QStringLiteral("False"));

    // From here on the program's statistics go to the sink.
    SetProgramSettings(home,
        {{QStringLiteral("serviceanalyticsendpoint"), sink.Url()},
            {QStringLiteral("servicegoogleanalyticstrackid"), QStringLiteral("UA-TEST-9")}});

    // The question answers itself with its default, no.
    auto interactive = home.start({}, 3000);
    ASSERT_EQ(finish(*interactive, 120000), 0) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(asked), 1) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(QStringLiteral("The user said no to anonymous usage statistics")), 1);
    EXPECT_EQ(ProgramSetting(home, QStringLiteral("statistic_asked")), QStringLiteral("True"));
    EXPECT_EQ(ProgramSetting(home, QStringLiteral("statistic_enabled")), QStringLiteral("False"));
    EXPECT_TRUE(sink.Requests().isEmpty());

    // Answered: the next start does not ask; with a stored yes the start
    // hit leaves (the sink does record what the program sends).
    SetProgramSettings(home, {{QStringLiteral("statistic_enabled"), QStringLiteral("True")}});
    auto agreed = home.start({}, 1500);
    ASSERT_EQ(finish(*agreed, 120000), 0) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(asked), 1);
    ASSERT_TRUE(sink.WaitForRequests(1));
    EXPECT_EQ(TSinkPeer::Get(sink.Requests().first(), QStringLiteral("ea")),
        QStringLiteral("atStartApp"));
}

}  // namespace tb
