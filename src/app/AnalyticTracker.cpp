/*
 * Turns program events into collection URLs and posts them from one background thread. A Send call
 * checks consent, fills a THitBuilder from the tracker's options and moves it to TSendThread,
 * whose loop builds the URL, posts it, and retries or gives up. The queue, the hit in hand and two
 * generation numbers are shared under one mutex; comparing the generations lets Drop cancel a hit
 * the worker already holds. Creating, replacing and freeing the process-wide tracker go through
 * TrackerSlot, and freeing it waits for the worker to end.
 */
#include "app/AnalyticTracker.h"

#include "app/AppSettings.h"
#include "app/Constants.h"
#include "foundation/KqThread.h"
#include "foundation/LogFacade.h"
#include "foundation/TbEnvironment.h"
#include "foundation/TextUtils.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tb {

namespace {

const QString kLogMethod = QStringLiteral("uGoogleAnalytics");
const QString kStatisticEnabled = QStringLiteral("Statistic_Enabled");
// Set once the user has answered (the question or the dialog).
const QString kStatisticAsked = QStringLiteral("Statistic_Asked");
// The user's answers and what they drop, apart from the worker's lines.
const QString kConsentMethod = QStringLiteral("Usage statistics");

// Holds null until a tracker is created, and again after Finallize. The slot has no lock of its
// own, so its users must stay on one thread.
std::unique_ptr<TGoogleAnalyticTracker>& TrackerSlot()
{
    static std::unique_ptr<TGoogleAnalyticTracker> tracker;
    return tracker;
}

TDisplaySizesFunc& DisplaySizes()
{
    static TDisplaySizesFunc func;
    return func;
}

QString Encoded(const QString& AValue)
{
    return UrlEncodeValue(AValue);
}

}  // namespace

// There is no default case, so a compiler can warn when a new enumerator is not handled; a value
// outside the enumeration ends as "event".
QString HitTypeText(THitType AType)
{
    switch (AType) {
    case THitType::htPageview:
        return QStringLiteral("pageview");
    case THitType::htScreenView:
        return QStringLiteral("screenview");
    case THitType::htTransaction:
        return QStringLiteral("transaction");
    case THitType::htItem:
        return QStringLiteral("item");
    case THitType::htSocial:
        return QStringLiteral("social");
    case THitType::htException:
        return QStringLiteral("exception");
    case THitType::htTiming:
        return QStringLiteral("timing");
    case THitType::htEvent:
        break;
    }
    return QStringLiteral("event");
}

QString ActionTypeName(TActionTypes AAction)
{
    // Indexed by the enumerator's position, so both lists must keep the same order: atCount has
    // index 9 and finds "atCount". An index past the end gives a null string instead of reading
    // beyond the table.
    static const char* const names[] = {"atOpen", "atClose", "atStartApp", "atCloseApp",
        "atDBVersion", "atDBConnection", "atAppState", "atException", "atModule", "atCount",
        "atMiniInstaller", "atAverage", "atDeviceInfo", "atExecute", "atClick"};
    const auto index = static_cast<std::size_t>(AAction);
    return index < std::size(names) ? QString::fromLatin1(names[index]) : QString();
}

// ---------------------------------------------------------------- hit

THitBuilder::THitBuilder(
    const QString& ATrackID, const QString& AClientID, const QString& ALangCode)
    : FTrackID(ATrackID), FClientID(AClientID), FLangCode(ALangCode)
{
}

// The value is copied into the field, so a builder can move to the worker and outlive the strings
// its caller passed.
#define TB_SETTER(name, type, field)                                                               \
    THitBuilder& THitBuilder::name(type AValue)                                                    \
    {                                                                                              \
        field = AValue;                                                                            \
        return *this;                                                                              \
    }
TB_SETTER(SetHitType, THitType, FHitType)
TB_SETTER(SetApplicationID, const QString&, FApplicationID)
TB_SETTER(SetApplicationName, const QString&, FApplicationName)
TB_SETTER(SetApplicationVersion, const QString&, FApplicationVersion)
TB_SETTER(SetScreenName, const QString&, FScreenName)
TB_SETTER(SetEventCategory, const QString&, FEventCategory)
TB_SETTER(SetEventAction, TActionTypes, FEventAction)
TB_SETTER(SetEventLabel, const QString&, FEventLabel)
TB_SETTER(SetEventValue, qint64, FEventValue)
TB_SETTER(SetExceptionDescription, const QString&, FExceptionDescription)
TB_SETTER(SetIsExceptionFatal, int, FIsExceptionFatal)
#undef TB_SETTER

THitBuilder& THitBuilder::SetDisplaySizes(const QSize& AScreen, const QSize& AViewport)
{
    FScreenSize = AScreen;
    FViewportSize = AViewport;
    return *this;
}

// Writes the parameters common to all hits, then those of the hit type, then those tied to the
// action. An empty field still goes out, as in "&el=", but an empty language is left out.
QString THitBuilder::BuildUrl(const QString& AEndpoint) const
{
    QString endpoint = AEndpoint.trimmed();
    while (endpoint.endsWith(u'/'))
        endpoint.chop(1);
    QString url = endpoint + QStringLiteral("/collect?v=1");
    // Only the value is encoded; a name passed here must already be plain query text.
    const auto add = [&url](const char* AName, const QString& AValue) {
        url += u'&' + QLatin1String(AName) + u'=' + Encoded(AValue);
    };
    add("tid", FTrackID);
    add("cid", FClientID);
    add("t", HitTypeText(FHitType));
    add("uid", FClientID);
    add("ds", FClientID);
    add("aid", FApplicationID);
    add("an", FApplicationName);
    add("av", FApplicationVersion);
    switch (FHitType) {
    case THitType::htEvent:
        add("ec", FEventCategory);
        add("ea", ActionTypeName(FEventAction));
        add("el", FEventLabel);
        add("ev", QString::number(FEventValue));
        break;
    case THitType::htScreenView:
        add("cd", FScreenName);
        break;
    case THitType::htException:
        add("exd", FExceptionDescription);
        add("exf", QString::number(FIsExceptionFatal != 0 ? 1 : 0));
        break;
    default:
        break;
    }
    // A QSize never set is -1 by -1 and therefore invalid. One invalid size leaves out both
    // parameters.
    const auto sizes = [&] {
        if (FScreenSize.isValid() && FViewportSize.isValid()) {
            add("sr", QStringLiteral("%1x%2").arg(FScreenSize.width()).arg(FScreenSize.height()));
            add("vp",
                QStringLiteral("%1x%2").arg(FViewportSize.width()).arg(FViewportSize.height()));
        }
    };
    // This tests the action, not the hit type. A screen view keeps the builder's default action,
    // atOpen, and so gets neither a session mark nor sizes.
    if (FEventAction == TActionTypes::atStartApp) {
        add("sc", QStringLiteral("start"));
        sizes();
    } else if (FEventAction == TActionTypes::atCloseApp) {
        add("sc", QStringLiteral("end"));
    } else if (FEventAction == TActionTypes::atDeviceInfo) {
        sizes();
    }
    if (!FLangCode.isEmpty())
        add("ul", FLangCode);
    return url;
}

// ---------------------------------------------------------------- options

QString TAnalyticTrackerOptions::ProgramClientID()
{
    // The same two parts always give the same 32 hex digits. Changing their order or the text
    // encoding could give an existing installation a new id.
    const QByteArray source = (GetSystemVolumeSerial() + GetAnonymousClientId()).toLocal8Bit();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Md5).toHex());
}

TAnalyticTrackerOptions TAnalyticTrackerOptions::FromProgram()
{
    // RetryDelayMs and QueueLimit keep the struct's defaults. A property id made of blanks becomes
    // empty, which is enough for SendingAllowed to refuse.
    TAnalyticTrackerOptions options;
    const TConstantsBase& constants = Constants();
    options.TrackID = constants.GetGoogleAnalyticsTrackID().trimmed();
    options.Endpoint = ServiceSetting(ServiceKeys::AnalyticsEndpoint);
    options.CaFile = ServiceSetting(ServiceKeys::CaFile);
    options.ClientID = ProgramClientID();
    options.AppID = constants.GetProductCode().trimmed();
    options.ShortManagerName = constants.GetShortManagerName().trimmed();
    options.FullManagerName = constants.GetDisplayProjectName().trimmed();
    options.AppVersion = GetModuleVersionStr({}, false);
    options.LocaleCode = GetUserLocaleName().toLower();
    return options;
}

// Replaces any function registered earlier; an empty one unregisters it, because Queue tests the
// function before calling it.
void SetAnalyticsDisplaySizes(TDisplaySizesFunc AFunc)
{
    DisplaySizes() = std::move(AFunc);
}

// ---------------------------------------------------------------- worker

class TGoogleAnalyticTracker::TSendThread : public TKqThread {
public:
    // Only prepares the HTTP client. The tracker starts the thread afterwards, so the CA file is
    // set before the first post.
    explicit TSendThread(const TAnalyticTrackerOptions& AOptions) : FOptions(AOptions)
    {
        TKqHttpSetup setup;
        setup.CaFile = AOptions.CaFile;
        Fhttp.Setup(&setup);
    }
    // The thread has to end before the members it uses are destroyed. If the tracker has already
    // called Stop, this call returns at once.
    ~TSendThread() override { Stop(); }

    // Nothing once the worker is stopped; a full queue loses its oldest hit.
    void Push(THitBuilder AHit)
    {
        {
            std::lock_guard lock(FLock);
            if (FShutDown)
                return;
            // With a limit of 1000 and 1000 hits waiting, one goes and the new one makes 1000
            // again. qMax keeps a limit of 0 from popping an empty queue.
            while (int(FQueue.size()) >= qMax(1, FOptions.QueueLimit)) {
                FQueue.pop_front();
                ++FDropped;
            }
            FQueue.push_back(std::move(AHit));
        }
        FWake.notify_one();
    }

    // Leaves out the hit the worker has in hand; Idle counts that one too.
    int Waiting() const
    {
        std::lock_guard lock(FLock);
        return int(FQueue.size());
    }

    bool Idle() const
    {
        std::lock_guard lock(FLock);
        return FQueue.empty() && !FReportToSend;
    }

    // The queue and the hit under way go; a post under way fails at once and
    // a retry wait ends. The count of hits dropped.
    int Drop()
    {
        int dropped = 0;
        {
            std::lock_guard lock(FLock);
            // The hit under way counts once, though the worker lets go of it
            // only when it wakes.
            const bool current = FReportToSend && FReportGeneration == FGeneration;
            // With 3 hits queued and 1 in hand this gives 4. A second Drop before the worker wakes
            // gives 0, because the generations already differ.
            dropped = int(FQueue.size()) + (current ? 1 : 0);
            FQueue.clear();
            ++FGeneration;
            if (current)
                Fhttp.Abort();  // under the lock: never the abort of a later hit
        }
        // Ends a retry wait, whose condition compares generations. A worker waiting for work finds
        // the queue empty and sleeps on.
        FWake.notify_all();
        return dropped;
    }

    // Ends the worker; a post under way fails at once. Logs the hits not sent.
    void Stop()
    {
        {
            std::lock_guard lock(FLock);
            if (FStopped)
                return;
            // Both flags are set under the lock, so Push adds nothing from here on and the worker
            // cannot miss the change between testing its condition and going to sleep.
            FStopped = true;
            FShutDown = true;
        }
        FWake.notify_all();
        Terminate();
        Fhttp.Abort();
        // From here on the worker is gone, so the hit in hand can be released without pulling it
        // away from a running SendReport.
        wait();
        int unsent = 0;
        {
            std::lock_guard lock(FLock);
            // Includes the hits lost to a full queue during the whole run: 3 waiting, 1 in hand
            // and 2 lost give 6.
            unsent = int(FQueue.size()) + (FReportToSend ? 1 : 0) + FDropped;
            FQueue.clear();
            FReportToSend.reset();
        }
        if (unsent > 0)
            LogStr(QString::number(unsent) + QStringLiteral(" - reports are not sent"), kLogMethod);
    }

protected:
    // Each pass does one thing: take a new hit and post it, post the held hit again, or give it
    // up. A held FReportToSend at the start of a pass means the last post failed.
    void run() override
    {
        try {
            while (!Terminated()) {
                // Each branch unlocks before SendReport, which locks FLock itself; std::mutex is
                // not recursive, and holding it during a post would block callers in Push.
                std::unique_lock lock(FLock);
                // Stop raises the flag before it terminates the thread: a
                // worker woken from its retry wait in between posts nothing
                // more.
                if (FShutDown)
                    break;
                if (FReportToSend && FReportGeneration != FGeneration)
                    ForgetReport();  // dropped while it was under way
                if (!FReportToSend) {
                    // The condition is tested before sleeping, so a hit pushed while the worker
                    // was busy is found at once.
                    FWake.wait(lock, [this] { return FShutDown || !FQueue.empty(); });
                    if (FShutDown)
                        break;
                    FReportToSend = std::make_unique<THitBuilder>(std::move(FQueue.front()));
                    FQueue.pop_front();
                    // Recorded under the same lock that takes the hit off the queue, so Drop finds
                    // the hit either in the queue or in hand, not in between.
                    FReportGeneration = FGeneration;
                    // Clears an abort left by an earlier Drop, which would otherwise hit this
                    // post. Stop's abort survives: it comes after FShutDown is set, and that flag
                    // was tested under this same lock.
                    Fhttp.ClearAbort();
                    lock.unlock();
                    SendReport();
                } else if (FCountOfFailSend < 6) {
                    // The count rises from 0 to 6 over the retries, so a hit gets at most 7 posts:
                    // the first and 6 more. The pass after the last one logs the URL and forgets
                    // the hit.
                    ++FCountOfFailSend;
                    lock.unlock();
                    SendReport();
                } else {
                    lock.unlock();
                    LogStr(QStringLiteral("Cant send report: ")
                            + FReportToSend->BuildUrl(FOptions.Endpoint),
                        kLogMethod);
                    // Logging runs unlocked, since only the worker replaces the hit while it runs.
                    // Letting go of it needs the lock again, because Idle and Drop read the
                    // pointer.
                    lock.lock();
                    ForgetReport();
                }
            }
        } catch (...) {
            // Ends the loop and with it the worker; the exception is logged here instead of
            // leaving the thread function.
            LogException(std::current_exception(), kLogMethod);
        }
    }

private:
    // Under the lock.
    void ForgetReport()
    {
        FReportToSend.reset();
        FCountOfFailSend = 0;
    }

    // Call without holding FLock. Returning with FReportToSend still set tells run to try again;
    // success and a missing connection both clear it.
    void SendReport()
    {
        const QString url = FReportToSend->BuildUrl(FOptions.Endpoint);
        try {
            // The body is empty because the URL carries the whole hit. A return without an
            // exception counts as sent.
            Fhttp.Post(url, QByteArray(), QString());
            std::lock_guard lock(FLock);
            ForgetReport();
            return;
        } catch (const EKqSocketError& E) {
            // No network (or no way to the endpoint): retrying every few
            // seconds would only fill the log. Said once per run.
            if (!FNoNetworkLogged) {
                FNoNetworkLogged = true;
                LogStr(QStringLiteral("Usage statistics not sent: no connection to %1 (%2)")
                           .arg(QUrl(url).host(), E.Detail()),
                    kLogMethod);
            }
            std::lock_guard lock(FLock);
            // Only this hit is given up. The next one queued gets its own attempt, so sending
            // resumes once a connection is back.
            ForgetReport();
            return;
        } catch (const std::exception& E) {
            FException = QStringLiteral("Err: ") + ExceptionText(E);
        }
        // True only after the seventh post, when the count is 6; the errors of earlier attempts
        // are overwritten without a log line.
        if (FCountOfFailSend > 5)
            LogStr(FException, kLogMethod);
        std::unique_lock lock(FLock);
        // Compares with the generation the hit was taken under, not the current one, so a Drop
        // that came during the post ends this wait at once.
        const int generation = FReportGeneration;
        FWake.wait_for(lock, std::chrono::milliseconds(FOptions.RetryDelayMs),
            [&] { return FShutDown || FGeneration != generation; });
    }

    const TAnalyticTrackerOptions FOptions;
    TKqHTTP Fhttp;
    // Guards the queue, the generations, the flags, FDropped and changes to FReportToSend.
    // FException and FNoNetworkLogged need no lock, as only the worker uses them.
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<THitBuilder> FQueue;
    std::unique_ptr<THitBuilder> FReportToSend;
    int FCountOfFailSend = 0;
    int FDropped = 0;  // lost to a full queue
    // Raised by Drop: a hit taken under an older value is not posted again.
    int FGeneration = 0;
    // Generation in force when FReportToSend was taken; the hit is still wanted while this equals
    // FGeneration.
    int FReportGeneration = 0;
    QString FException;
    bool FNoNetworkLogged = false;
    bool FShutDown = false;
    bool FStopped = false;
};

// ---------------------------------------------------------------- tracker

TGoogleAnalyticTracker::TGoogleAnalyticTracker(TAnalyticTrackerOptions AOptions)
    : FOptions(std::move(AOptions)), FSendThread(std::make_unique<TSendThread>(FOptions))
{
    // Started only once both members are built. FOptions is declared before FSendThread, so the
    // thread copies filled options.
    FSendThread->start(QThread::LowPriority);
}

TGoogleAnalyticTracker::~TGoogleAnalyticTracker()
{
    try {
        // An exception leaving a destructor would end the program, so a failure while stopping is
        // only logged.
        FSendThread->Stop();
    } catch (...) {
        LogException(std::current_exception(), kLogMethod);
    }
}

bool TGoogleAnalyticTracker::SendingAllowed(TActionTypes AAction) const
{
    // Every action alike: nothing about the user leaves without their yes.
    Q_UNUSED(AAction);
    // Read anew for each event, so a changed answer counts from the next call without a new
    // tracker.
    return !FOptions.TrackID.trimmed().isEmpty() && UsageStatisticsConsent();
}

void TGoogleAnalyticTracker::DropQueue()
{
    if (const int dropped = FSendThread->Drop(); dropped > 0)
        LogStr(
            QStringLiteral("Off: %1 report(s) not sent are dropped").arg(dropped), kConsentMethod);
}

int TGoogleAnalyticTracker::WaitingCount() const
{
    return FSendThread->Waiting();
}

// Polls every 10 ms and gives no sign of a timeout. A hit waiting for its retry counts as
// unfinished, so with the default delay of 5000 ms a short Flush can return before it is settled.
void TGoogleAnalyticTracker::Flush(int AMaxMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!FSendThread->Idle() && clock.elapsed() < AMaxMs)
        QThread::msleep(10);
}

bool TGoogleAnalyticTracker::Allowed(TActionTypes AAction)
{
    if (SendingAllowed(AAction))
        return true;
    // A no given where the tracker was not told (a settings page) still
    // stops what waits.
    if (!FSendThread->Idle())
        DropQueue();
    return false;
}

// Sets only what the hits share; the caller adds the type and its fields.
THitBuilder TGoogleAnalyticTracker::NewHit() const
{
    THitBuilder hit(FOptions.TrackID, FOptions.ClientID, FOptions.LocaleCode);
    hit.SetApplicationID(FOptions.AppID)
        .SetApplicationName(FOptions.ShortManagerName)
        .SetApplicationVersion(FOptions.AppVersion);
    return hit;
}

void TGoogleAnalyticTracker::Queue(THitBuilder AHit)
{
    try {
        // The sizes are asked for here, on the caller's thread, because the function reads the
        // main window; the worker gets finished values.
        if (AHit.EventAction() == TActionTypes::atStartApp
            || AHit.EventAction() == TActionTypes::atDeviceInfo) {
            QSize screen, viewport;
            // Calling an empty std::function would throw, so it is tested first. When the function
            // returns false, the hit goes out without sizes.
            if (DisplaySizes() && DisplaySizes()(screen, viewport))
                AHit.SetDisplaySizes(screen, viewport);
        }
        FSendThread->Push(std::move(AHit));
    } catch (...) {
        LogException(std::current_exception(), kLogMethod);
    }
}

void TGoogleAnalyticTracker::SendEvent(TActionTypes AAction, const QString& ALabel)
{
    SendEvent(AAction, FOptions.FullManagerName, ALabel);
}

void TGoogleAnalyticTracker::SendEvent(
    TActionTypes AAction, const QString& ACategory, const QString& ALabel)
{
    SendEvent(AAction, ACategory, ALabel, 1);  // the protocol's usual value
}

// The shorter overloads and the count, average, module, execute and click calls all end here, so
// this one check covers every event hit.
void TGoogleAnalyticTracker::SendEvent(
    TActionTypes AAction, const QString& ACategory, const QString& ALabel, qint64 AValue)
{
    if (!Allowed(AAction))
        return;
    THitBuilder hit = NewHit();
    hit.SetHitType(THitType::htEvent)
        .SetEventCategory(ACategory)
        .SetEventAction(AAction)
        .SetEventLabel(ALabel)
        .SetEventValue(AValue);
    Queue(std::move(hit));
}

// The number travels as the label text and the event value stays 1, unlike SendAverageEvent, which
// sends its number as the value.
void TGoogleAnalyticTracker::SendCountEvent(const QString& ACountName, qint64 AValue)
{
    SendEvent(TActionTypes::atCount, ACountName, QString::number(AValue));
}

// Sends a range instead of the exact number: 750 goes out as "500-1000".
void TGoogleAnalyticTracker::SendCountRangeEvent(const QString& ACountName, qint64 AValue)
{
    SendEvent(TActionTypes::atCount, ACountName, CountRange(AValue));
}

void TGoogleAnalyticTracker::SendAverageEvent(const QString& AValueName, qint64 AValue)
{
    SendEvent(TActionTypes::atAverage, FOptions.FullManagerName, AValueName, AValue);
}

void TGoogleAnalyticTracker::SendModuleInfo(const QString& AModuleName, const QString& ALabel)
{
    SendEvent(TActionTypes::atModule, AModuleName, ALabel);
}

void TGoogleAnalyticTracker::SendExecute(const QString& AEventName, const QString& ALabel)
{
    if (AEventName.isEmpty() || ALabel.isEmpty())
        return;
    SendEvent(TActionTypes::atExecute, AEventName, ALabel);
}

void TGoogleAnalyticTracker::SendClick(const QString& AFormName, const QString& AButtonName)
{
    if (AFormName.isEmpty() || AButtonName.isEmpty())
        return;
    SendEvent(TActionTypes::atClick, AFormName, AButtonName);
}

void TGoogleAnalyticTracker::SendScreen(const QString& AScreenName)
{
    // An empty name returns before Allowed is called, so it does not drop waiting hits either.
    // atOpen only fills the parameter.
    if (AScreenName.isEmpty() || !Allowed(TActionTypes::atOpen))
        return;
    THitBuilder hit = NewHit();
    hit.SetHitType(THitType::htScreenView).SetScreenName(AScreenName);
    Queue(std::move(hit));
}

// The action is set but not sent, since BuildUrl writes "ea" for event hits only; the description
// and the fatal mark carry the content.
void TGoogleAnalyticTracker::SendExceptionHit(const QString& AMessage, int AFatal)
{
    if (!Allowed(TActionTypes::atException))
        return;
    THitBuilder hit = NewHit();
    hit.SetHitType(THitType::htException)
        .SetEventAction(TActionTypes::atException)
        .SetExceptionDescription(AMessage)
        .SetIsExceptionFatal(AFatal);
    Queue(std::move(hit));
}

void TGoogleAnalyticTracker::SendCrash(const QString& AMessage)
{
    SendExceptionHit(AMessage, 1);
}

void TGoogleAnalyticTracker::SendException(const QString& AMessage)
{
    SendExceptionHit(AMessage, 0);
}

// The first row whose bound lies above the value wins, so the rows must stay in ascending order.
// Bounds are exclusive: 99 gives "0-100" and 100 gives "100-500". Negative values also fall into
// "0-100".
QString TGoogleAnalyticTracker::CountRange(qint64 AValue)
{
    static const struct {
        qint64 below;
        const char* text;
    } ranges[] = {{100, "0-100"}, {500, "100-500"}, {1000, "500-1000"}, {2000, "1000-2000"},
        {5000, "2000-5000"}, {10000, "5000-10000"}, {25000, "10000-25000"}, {50000, "25000-50000"},
        {100000, "50000-100000"}};
    for (const auto& range : ranges) {
        if (AValue < range.below)
            return QString::fromLatin1(range.text);
    }
    return QStringLiteral("100000-And_More");
}

// Blocks until the worker has ended. A later AnalyticTracker() call would create a new tracker,
// while AnalyticTrackerIfCreated() returns null.
void TGoogleAnalyticTracker::Finallize()
{
    TrackerSlot().reset();
}

// The reference holds until Finallize or CreateAnalyticTracker frees the tracker, so fetch it
// again instead of keeping it.
TGoogleAnalyticTracker& AnalyticTracker()
{
    if (!TrackerSlot())
        TrackerSlot() =
            std::make_unique<TGoogleAnalyticTracker>(TAnalyticTrackerOptions::FromProgram());
    return *TrackerSlot();
}

TGoogleAnalyticTracker* AnalyticTrackerIfCreated()
{
    return TrackerSlot().get();
}

TGoogleAnalyticTracker& CreateAnalyticTracker(TAnalyticTrackerOptions AOptions)
{
    // Without this reset the new tracker would be built and started before the assignment freed
    // the old one, and two workers would run side by side.
    TrackerSlot().reset();
    TrackerSlot() = std::make_unique<TGoogleAnalyticTracker>(std::move(AOptions));
    return *TrackerSlot();
}

bool UsageStatisticsAsked()
{
    // Before the settings exist the answer is no. UsageStatisticsConsent relies on this test
    // coming first, as it reads the settings itself right after.
    return ManagerSettingsAssigned()
        && ManagerSettings().BooleanSettingsDef(kStatisticAsked, false);
}

bool UsageStatisticsConsent()
{
    // "Statistic_Enabled" alone is no answer: older settings files hold it
    // on by default.
    return UsageStatisticsAsked() && ManagerSettings().BooleanSettingsDef(kStatisticEnabled, false);
}

void SetUsageStatisticsConsent(bool AAgreed)
{
    // Call this only once the settings exist; unlike UsageStatisticsAsked, nothing here tests for
    // them.
    TCustomManagerSettings& settings = ManagerSettings();
    settings.SetBooleanSettings(kStatisticAsked, true);
    settings.SetBooleanSettings(kStatisticEnabled, AAgreed);
    settings.SaveToRegistry();
    LogStr(AAgreed ? QStringLiteral("The user agreed to send anonymous usage statistics")
                   : QStringLiteral("The user said no to anonymous usage statistics"),
        kConsentMethod);
    if (!AAgreed) {
        // Looks up the tracker without creating one, so a no does not start a worker just to empty
        // its queue.
        if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
            tracker->DropQueue();
    }
}

}  // namespace tb
