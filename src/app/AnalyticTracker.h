#pragma once
// Anonymous usage statistics: events (start and end, windows opened and
// closed, screens, counts, crashes) as Measurement Protocol version 1 hits.
// Callers hand an event to the one process-wide tracker, which builds a hit
// and queues it to a low-priority worker that posts it to the collection
// endpoint. Nothing is sent until the user has agreed (the first-start
// question or the Help menu's dialog: "Statistic_Asked" and
// "Statistic_Enabled" both on) and a property id is set. Saying no drops
// what waits at once. Failures become main-log lines and never reach the
// caller; without a network a hit is given up at once, with one log line
// per run.
//
// The queue is bounded: when it is full the oldest waiting hit is dropped,
// so a caller never waits on the network.
//
// Threads: the Send* operations, creation and freeing belong to the main
// thread (they read the settings); the worker owns its HTTP client.

#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

enum class THitType {
    htPageview,
    htScreenView,
    htEvent,
    htTransaction,
    htItem,
    htSocial,
    htException,
    htTiming
};

enum class TActionTypes {
    atOpen,
    atClose,
    atStartApp,
    atCloseApp,
    atDBVersion,
    atDBConnection,
    atAppState,
    atException,
    atModule,
    atCount,
    atMiniInstaller,
    atAverage,
    atDeviceInfo,
    atExecute,
    atClick
};

// "pageview", "screenview", "event", ... ("event" for any other kind).
QString HitTypeText(THitType AType);
// The enumerator's own name ("atOpen"), as the protocol sends it.
QString ActionTypeName(TActionTypes AAction);

// One hit. Setters return the builder, so calls chain.
class THitBuilder {
public:
    THitBuilder(const QString& ATrackID, const QString& AClientID, const QString& ALangCode);

    THitBuilder& SetHitType(THitType AValue);
    THitBuilder& SetApplicationID(const QString& AValue);
    THitBuilder& SetApplicationName(const QString& AValue);
    THitBuilder& SetApplicationVersion(const QString& AValue);
    THitBuilder& SetScreenName(const QString& AValue);
    THitBuilder& SetEventCategory(const QString& AValue);
    THitBuilder& SetEventAction(TActionTypes AValue);
    THitBuilder& SetEventLabel(const QString& AValue);
    THitBuilder& SetEventValue(qint64 AValue);
    THitBuilder& SetExceptionDescription(const QString& AValue);
    THitBuilder& SetIsExceptionFatal(int AValue);
    // Monitor and window sizes for the start and device-info hits; invalid
    // sizes (no main window) leave "&sr=" and "&vp=" out.
    THitBuilder& SetDisplaySizes(const QSize& AScreen, const QSize& AViewport);

    THitType HitType() const { return FHitType; }
    TActionTypes EventAction() const { return FEventAction; }

    // AEndpoint + "/collect?v=1&tid=..." with every value percent-encoded
    // on its own (a value holding "&" or "=" stays one value).
    QString BuildUrl(const QString& AEndpoint) const;

private:
    QString FTrackID;
    QString FClientID;
    THitType FHitType = THitType::htEvent;
    QString FLangCode;
    QString FApplicationID;
    QString FApplicationName;
    QString FApplicationVersion;
    QString FScreenName;
    QString FEventCategory;
    TActionTypes FEventAction = TActionTypes::atOpen;
    QString FEventLabel;
    qint64 FEventValue = 1;
    QString FExceptionDescription;
    int FIsExceptionFatal = 0;
    QSize FScreenSize;
    QSize FViewportSize;
};

// What a tracker is made with. FromProgram() takes the constants and the
// service settings; tests point Endpoint at their own server.
struct TAnalyticTrackerOptions {
    QString TrackID;
    QString Endpoint;  // scheme and host, e.g. "https://www.google-analytics.com"
    QString ClientID;
    QString AppID;
    QString ShortManagerName;
    QString FullManagerName;
    QString AppVersion;
    QString LocaleCode;
    QString CaFile;  // empty: the system's roots
    int RetryDelayMs = 5000;  // after each failed post
    int QueueLimit = 1000;  // waiting hits; the oldest goes when full

    static TAnalyticTrackerOptions FromProgram();
    // MD5 (lower-case hex) of the volume serial and the anonymous id.
    static QString ProgramClientID();
};

// Monitor and window size of the main window, false when there is none
// (the main window registers it; main thread).
using TDisplaySizesFunc = std::function<bool(QSize& AScreen, QSize& AViewport)>;
void SetAnalyticsDisplaySizes(TDisplaySizesFunc AFunc);

class TGoogleAnalyticTracker {
public:
    explicit TGoogleAnalyticTracker(TAnalyticTrackerOptions AOptions);
    // Stops the worker (a post under way is aborted) and logs how many hits
    // were not sent.
    ~TGoogleAnalyticTracker();
    TGoogleAnalyticTracker(const TGoogleAnalyticTracker&) = delete;
    TGoogleAnalyticTracker& operator=(const TGoogleAnalyticTracker&) = delete;

    void SendEvent(TActionTypes AAction, const QString& ALabel);
    void SendEvent(TActionTypes AAction, const QString& ACategory, const QString& ALabel);
    void SendEvent(
        TActionTypes AAction, const QString& ACategory, const QString& ALabel, qint64 AValue);
    void SendCountEvent(const QString& ACountName, qint64 AValue);
    void SendCountRangeEvent(const QString& ACountName, qint64 AValue);
    void SendAverageEvent(const QString& AValueName, qint64 AValue);
    void SendModuleInfo(const QString& AModuleName, const QString& ALabel);
    void SendExecute(const QString& AEventName, const QString& ALabel);
    void SendClick(const QString& AFormName, const QString& AButtonName);
    void SendScreen(const QString& AScreenName);
    void SendCrash(const QString& AMessage);
    void SendException(const QString& AMessage);

    // "0-100", "100-500", ... "100000-And_More".
    static QString CountRange(qint64 AValue);
    // The property id is set and the user has agreed (for every action).
    bool SendingAllowed(TActionTypes AAction) const;
    // Forgets every hit not sent yet, the one being posted included; the
    // worker posts nothing more of them.
    void DropQueue();

    const TAnalyticTrackerOptions& Options() const { return FOptions; }
    // Hits queued and not yet taken by the worker (tests).
    int WaitingCount() const;
    // Waits at most AMaxMs until every queued hit has been posted or given up.
    void Flush(int AMaxMs);

    // Frees the process-wide tracker (program end).
    static void Finallize();

private:
    // SendingAllowed; a refusal also drops what still waits.
    bool Allowed(TActionTypes AAction);
    THitBuilder NewHit() const;
    void SendExceptionHit(const QString& AMessage, int AFatal);
    void Queue(THitBuilder AHit);

    class TSendThread;
    TAnalyticTrackerOptions FOptions;
    std::unique_ptr<TSendThread> FSendThread;
};

// The process-wide tracker, created on first use from the program's options.
TGoogleAnalyticTracker& AnalyticTracker();
// The process-wide tracker when it exists (window hooks: a window made
// before start-up or in a test without one sends nothing).
TGoogleAnalyticTracker* AnalyticTrackerIfCreated();
// Replaces the process-wide tracker (the old one is freed first).
TGoogleAnalyticTracker& CreateAnalyticTracker(TAnalyticTrackerOptions AOptions);

// The user's answer on the usage statistics: asked at all, and agreed.
bool UsageStatisticsAsked();
bool UsageStatisticsConsent();
// Stores the user's answer (and saves the settings); a no drops what the
// tracker still holds.
void SetUsageStatisticsConsent(bool AAgreed);

}  // namespace tb
