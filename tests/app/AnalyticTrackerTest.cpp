// Usage statistics against the recording sink of the test web server: the
// hits carry the protocol's parameters in order, values that hold "&" or "="
// stay whole, nothing leaves while the user has not said yes, a failing
// endpoint gets seven posts and then a log line, and a full queue loses its
// oldest hits instead of holding up the caller.
#include "AppTestSupport.h"
#include "SinkPeer.h"

#include "app/AnalyticTracker.h"
#include "app/FrameFeedback.h"

#include <QtWidgets/QPushButton>

namespace tb {

namespace {

using test::TSinkPeer;

// Each test starts its own sink server and a tracker that points to it. Hits are posted in the
// background, so a test waits until the expected number has arrived before it looks at them. To
// prove that something was not sent, it sends a marker afterwards or allows extra time, and then
// counts.
class AnalyticTrackerTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Without consent nothing is queued, so it is given here and the tests that need a refusal
        // withdraw it themselves.
        SetUsageStatisticsConsent(true);
    }
    void TearDown() override
    {
        // The tracker and the function for display sizes are shared by the whole program. Both are
        // cleared here, so that no test works with those of the one before, and the tracker ends
        // while the base fixture still stands.
        TGoogleAnalyticTracker::Finallize();
        SetAnalyticsDisplaySizes({});
        AppTest::TearDown();
    }

    // Every field has a value of its own, so a parameter filled from the wrong field is noticed.
    // The short and the full manager name differ for that reason: the first is expected in "an",
    // the second in "ec". The retry delay of 20 ms lets a series of failed posts finish quickly.
    static TAnalyticTrackerOptions Options(const QString& AEndpoint)
    {
        TAnalyticTrackerOptions options;
        options.TrackID = QStringLiteral("UA-TEST-7");
        options.Endpoint = AEndpoint;
        options.ClientID = QStringLiteral("c0ffee");
        options.AppID = QStringLiteral("opencart_tillbay");
        options.ShortManagerName = QStringLiteral("Tillbay for OpenCart");
        options.FullManagerName = QStringLiteral("Vantrope Tillbay for OpenCart");
        options.AppVersion = QStringLiteral("1.2.3.4");
        options.LocaleCode = QStringLiteral("en-gb");
        options.RetryDelayMs = 20;
        return options;
    }
};

}  // namespace

TEST_F(AnalyticTrackerTest, HitsCarryTheProtocolParametersInOrder)
{
    TSinkPeer sink(QStringLiteral("ga"));
    // Returning true says that the two sizes are valid; they are then expected as "sr" 1920x1080
    // and "vp" 1180x760.
    SetAnalyticsDisplaySizes([](QSize& AScreen, QSize& AViewport) {
        AScreen = QSize(1920, 1080);
        AViewport = QSize(1180, 760);
        return true;
    });
    TGoogleAnalyticTracker& tracker = CreateAnalyticTracker(Options(sink.Url()));
    // Seven calls make seven hits, and the table of expected values below relies on their order.
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("TfmSendErrorReport"));
    tracker.SendCountEvent(QStringLiteral("Connections"), 3);
    tracker.SendScreen(QStringLiteral("TfmMain"));
    tracker.SendCrash(QStringLiteral("EListError"));
    // The label holds characters with a meaning in a query string: an unescaped "&" would cut the
    // value short, and an unescaped "+" could be read back as a space.
    tracker.SendEvent(TActionTypes::atStartApp, QStringLiteral("a&b=c d+e"));
    tracker.SendEvent(TActionTypes::atCloseApp, QStringLiteral("Vantrope"));
    tracker.SendAverageEvent(QStringLiteral("Rows"), 42);
    ASSERT_TRUE(sink.WaitForRequests(7));
    const QList<QJsonObject> hits = sink.Requests();
    ASSERT_EQ(hits.size(), 7);

    for (const QJsonObject& hit : hits) {
        EXPECT_EQ(hit.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        EXPECT_EQ(hit.value(QStringLiteral("path")).toString(),
            u'/' + sink.Name() + QStringLiteral("/collect"));
        const QStringList names = TSinkPeer::QueryNames(hit);
        const QStringList common{QStringLiteral("v"), QStringLiteral("tid"), QStringLiteral("cid"),
            QStringLiteral("t"), QStringLiteral("uid"), QStringLiteral("ds"), QStringLiteral("aid"),
            QStringLiteral("an"), QStringLiteral("av")};
        // The first nine names are the same for every kind of hit and come in this order. The
        // language closes the hit, so whatever belongs to one kind stands between them.
        EXPECT_EQ(names.mid(0, common.size()), common);
        EXPECT_EQ(names.last(), QStringLiteral("ul"));
        EXPECT_EQ(TSinkPeer::Get(hit, QStringLiteral("v")), QStringLiteral("1"));
        EXPECT_EQ(TSinkPeer::Get(hit, QStringLiteral("tid")), QStringLiteral("UA-TEST-7"));
        // One client ID fills all three parameters.
        for (const char* id : {"cid", "uid", "ds"})
            EXPECT_EQ(TSinkPeer::Get(hit, QString::fromLatin1(id)), QStringLiteral("c0ffee"));
        EXPECT_EQ(TSinkPeer::Get(hit, QStringLiteral("aid")), QStringLiteral("opencart_tillbay"));
        EXPECT_EQ(
            TSinkPeer::Get(hit, QStringLiteral("an")), QStringLiteral("Tillbay for OpenCart"));
        EXPECT_EQ(TSinkPeer::Get(hit, QStringLiteral("av")), QStringLiteral("1.2.3.4"));
        EXPECT_EQ(TSinkPeer::Get(hit, QStringLiteral("ul")), QStringLiteral("en-gb"));
    }
    struct TExpected {
        const char* name;
        const char* value;
    };
    // One list per hit, in the order of sending, naming only the parameters that matter for that
    // hit. The first shows that an event without a value is sent with "ev" 1; the fifth shows the
    // label from above arriving whole.
    const QList<QList<TExpected>> expected = {
        {{"t", "event"}, {"ec", "Vantrope Tillbay for OpenCart"}, {"ea", "atOpen"},
            {"el", "TfmSendErrorReport"}, {"ev", "1"}},
        {{"t", "event"}, {"ec", "Connections"}, {"ea", "atCount"}, {"el", "3"}},
        {{"t", "screenview"}, {"cd", "TfmMain"}},
        {{"t", "exception"}, {"exd", "EListError"}, {"exf", "1"}},
        {{"ea", "atStartApp"}, {"el", "a&b=c d+e"}, {"sc", "start"}, {"sr", "1920x1080"},
            {"vp", "1180x760"}},
        {{"ea", "atCloseApp"}, {"sc", "end"}},
        {{"ea", "atAverage"}, {"el", "Rows"}, {"ev", "42"}},
    };
    for (int i = 0; i < expected.size(); ++i) {
        for (const TExpected& e : expected[i])
            EXPECT_EQ(
                TSinkPeer::Get(hits[i], QString::fromLatin1(e.name)), QString::fromUtf8(e.value))
                << "hit " << i << " " << e.name;
    }
    // Index 9 is the first place after the nine common names, so the screen name follows them
    // directly.
    EXPECT_EQ(TSinkPeer::QueryNames(hits[2]).mid(9, 1), QStringList{QStringLiteral("cd")});
    // The close event has no display sizes; a screen view no event fields.
    EXPECT_FALSE(TSinkPeer::QueryNames(hits[5]).contains(QStringLiteral("sr")));
    EXPECT_FALSE(TSinkPeer::QueryNames(hits[2]).contains(QStringLiteral("ec")));
}

TEST_F(AnalyticTrackerTest, AStartWithoutMainWindowHasNoDisplaySizes)
{
    TSinkPeer sink(QStringLiteral("ga"));
    // Returning false means that there are no sizes to report. The start event still goes out with
    // its session parameter and merely lacks "sr" and "vp".
    SetAnalyticsDisplaySizes([](QSize&, QSize&) { return false; });
    CreateAnalyticTracker(Options(sink.Url())).SendEvent(TActionTypes::atStartApp, QString());
    ASSERT_TRUE(sink.WaitForRequests(1));
    const QStringList names = TSinkPeer::QueryNames(sink.Requests().first());
    EXPECT_TRUE(names.contains(QStringLiteral("sc")));
    EXPECT_FALSE(names.contains(QStringLiteral("sr")));
    EXPECT_FALSE(names.contains(QStringLiteral("vp")));
}

TEST_F(AnalyticTrackerTest, CountRanges)
{
    // The values sit on both sides of the limits. The lower limit belongs to a range and the upper
    // one does not: 99 gives "0-100", while 100 already gives "100-500". From 100000 on, the last
    // range is open.
    const struct {
        qint64 value;
        const char* range;
    } cases[] = {{0, "0-100"}, {99, "0-100"}, {100, "100-500"}, {499, "100-500"}, {500, "500-1000"},
        {1999, "1000-2000"}, {4999, "2000-5000"}, {9999, "5000-10000"}, {24999, "10000-25000"},
        {49999, "25000-50000"}, {99999, "50000-100000"}, {100000, "100000-And_More"},
        {5000000, "100000-And_More"}};
    for (const auto& c : cases)
        EXPECT_EQ(TGoogleAnalyticTracker::CountRange(c.value), QString::fromLatin1(c.range))
            << c.value;
}

TEST_F(AnalyticTrackerTest, NothingLeavesWhileTheUserSaidNoOrWithoutPropertyId)
{
    TSinkPeer sink(QStringLiteral("ga"));
    TGoogleAnalyticTracker& tracker = CreateAnalyticTracker(Options(sink.Url()));
    // Empty names queue nothing, whatever the setting says.
    tracker.SendScreen({});
    tracker.SendExecute(QStringLiteral("Reports"), {});
    tracker.SendExecute({}, QStringLiteral("label"));
    tracker.SendClick({}, QStringLiteral("btnOk"));

    SetUsageStatisticsConsent(false);
    // Goes through the different sending methods, since each of them has to respect the refusal,
    // crashes and the start of the program included.
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("x"));
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("c"), QStringLiteral("x"));
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("c"), QStringLiteral("x"), 5);
    tracker.SendCountEvent(QStringLiteral("Products Imported"), 10);
    tracker.SendCountRangeEvent(QStringLiteral("Products"), 10);
    tracker.SendAverageEvent(QStringLiteral("Rows"), 10);
    tracker.SendModuleInfo(QStringLiteral("Module"), QStringLiteral("x"));
    tracker.SendExecute(QStringLiteral("Reports"), QStringLiteral("Sales"));
    tracker.SendClick(QStringLiteral("TfmMain"), QStringLiteral("btnOk"));
    tracker.SendScreen(QStringLiteral("TfmMain"));
    tracker.SendCrash(QStringLiteral("EListError"));
    tracker.SendException(QStringLiteral("backup failed"));
    tracker.SendEvent(TActionTypes::atStartApp, QStringLiteral("x"));
    tracker.SendEvent(TActionTypes::atAppState, QStringLiteral("x"));
    // The refused hits were never put in the queue. They are not just held back, so a later yes
    // does not release them.
    EXPECT_EQ(tracker.WaitingCount(), 0);
    // A yes, then a marker that everything before it has been through the queue.
    SetUsageStatisticsConsent(true);
    EXPECT_TRUE(tracker.SendingAllowed(TActionTypes::atOpen));
    tracker.SendEvent(TActionTypes::atAppState, QStringLiteral("marker"));
    ASSERT_TRUE(sink.WaitForRequests(1));
    // Another 200 ms for a hit that might still be on its way; without the wait, the count could
    // be taken too early.
    test::SpinFor(200);
    const QList<QJsonObject> hits = sink.Requests();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(TSinkPeer::Get(hits[0], QStringLiteral("el")), QStringLiteral("marker"));

    TAnalyticTrackerOptions noId = Options(sink.Url());
    // An ID made of spaces only counts as missing, and then no action may be sent, even with the
    // user's consent.
    noId.TrackID = QStringLiteral("  ");
    TGoogleAnalyticTracker& silent = CreateAnalyticTracker(noId);
    for (TActionTypes action : {TActionTypes::atOpen, TActionTypes::atAppState,
             TActionTypes::atException, TActionTypes::atCount})
        EXPECT_FALSE(silent.SendingAllowed(action));
}

TEST_F(AnalyticTrackerTest, AFailingEndpointGetsSevenPostsThenALogLineAndTheNextHitGoes)
{
    TSinkPeer sink(QStringLiteral("ga"));
    sink.SetStatus(500);
    TGoogleAnalyticTracker& tracker = CreateAnalyticTracker(Options(sink.Url()));
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("first"));
    const QString method = QStringLiteral("uGoogleAnalytics");
    // The "Cant send report" line marks the point where the tracker gives up on the hit. Waiting
    // for it ensures that the endpoint recovers only after all the attempts have failed.
    ASSERT_TRUE(test::SpinUntil([&] {
        for (const QString& text : Services->TextsOf(method)) {
            if (text.startsWith(QStringLiteral("Cant send report: ")))
                return true;
        }
        return false;
    }));
    // The sink answers normally again, so the second hit needs a single post: seven for the first
    // and one for this make eight.
    sink.ClearStatus();
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("second"));
    ASSERT_TRUE(sink.WaitForRequests(8));
    const QList<QJsonObject> hits = sink.Requests();
    ASSERT_EQ(hits.size(), 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TSinkPeer::Get(hits[i], QStringLiteral("el")), QStringLiteral("first"));
    EXPECT_EQ(TSinkPeer::Get(hits[7], QStringLiteral("el")), QStringLiteral("second"));

    // One line for the last failure, then the dropped hit's address.
    const QStringList lines = Services->TextsOf(method);
    // Seven posts failed, yet there are only two lines, so the log does not grow with each
    // attempt.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Err: HTTP/1.1 500"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Cant send report: ") + sink.Url()
        + QStringLiteral("/collect?v=1&tid=UA-TEST-7")))
        << lines[1].toStdString();
}

TEST_F(AnalyticTrackerTest, AFullQueueLosesItsOldestHitsAndTheEndCountsWhatWasNotSent)
{
    TSinkPeer sink(QStringLiteral("ga"));
    sink.SetStatus(503);
    TAnalyticTrackerOptions options = Options(sink.Url());
    // A small limit lets ten hits overflow the queue.
    options.QueueLimit = 3;
    options.RetryDelayMs = 60000;  // the worker sits on its first hit
    TGoogleAnalyticTracker& tracker = CreateAnalyticTracker(options);
    tracker.SendEvent(TActionTypes::atOpen, QStringLiteral("held"));
    // Once the first request has arrived, the worker has taken "held" out of the queue. Only then
    // is it certain that the hit is not among those counted as waiting.
    ASSERT_TRUE(sink.WaitForRequests(1));
    for (int i = 0; i < 10; ++i)
        tracker.SendEvent(TActionTypes::atOpen, QString::number(i));
    // Of the labels 0 to 9, the queue keeps the last three, 7, 8 and 9; the seven before them were
    // pushed out.
    EXPECT_EQ(tracker.WaitingCount(), 3);
    TGoogleAnalyticTracker::Finallize();  // ends the retry wait at once
    // The 11 is made up of the held hit, the seven pushed out and the three still waiting, so lost
    // hits are counted too.
    EXPECT_EQ(Services->TextsOf(QStringLiteral("uGoogleAnalytics")),
        QStringList{QStringLiteral("11 - reports are not sent")});
    // Ending the tracker does not try again: the sink has seen only the first post.
    EXPECT_EQ(sink.Requests().size(), 1);
}

TEST_F(AnalyticTrackerTest, DialogsReportOpenShowAndCloseUnlessTheUserSaidNo)
{
    TSinkPeer sink(QStringLiteral("ga"));
    CreateAnalyticTracker(Options(sink.Url()));
    // The click is arranged before Execute(), which blocks until the dialog is closed. The same
    // steps run twice, with and without consent, so that the only difference is the setting.
    const auto run = [] {
        WhenModal([](QWidget* AModal) {
            if (auto* dialog = qobject_cast<TfmDialogBase*>(AModal))
                dialog->BitBtn2()->click();
        });
        TfmDialogBase::Execute<TfmUsageStatistics>();
    };
    run();
    ASSERT_TRUE(sink.WaitForRequests(3));
    test::SpinFor(200);
    const QList<QJsonObject> hits = sink.Requests();
    // One dialog gives exactly three hits, in the order open, screen view, close, each with the
    // class name of the form.
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(TSinkPeer::Get(hits[0], QStringLiteral("ea")), QStringLiteral("atOpen"));
    EXPECT_EQ(TSinkPeer::Get(hits[0], QStringLiteral("el")), QStringLiteral("TfmUsageStatistics"));
    EXPECT_EQ(TSinkPeer::Get(hits[1], QStringLiteral("t")), QStringLiteral("screenview"));
    EXPECT_EQ(TSinkPeer::Get(hits[1], QStringLiteral("cd")), QStringLiteral("TfmUsageStatistics"));
    EXPECT_EQ(TSinkPeer::Get(hits[2], QStringLiteral("ea")), QStringLiteral("atClose"));
    EXPECT_EQ(TSinkPeer::Get(hits[2], QStringLiteral("el")), QStringLiteral("TfmUsageStatistics"));

    SetUsageStatisticsConsent(false);
    run();
    SetUsageStatisticsConsent(true);
    // The second run must add nothing. The marker is the fourth hit, so a total of four shows that
    // the dialog sent none.
    AnalyticTracker().SendEvent(TActionTypes::atAppState, QStringLiteral("marker"));
    ASSERT_TRUE(sink.WaitForRequests(4));
    test::SpinFor(200);
    EXPECT_EQ(sink.Requests().size(), 4);
}

}  // namespace tb
