/*
 * Runs bridge requests on one thread and their follow-up actions on another. A queued item starts
 * with a URL as its value; the request thread swaps that for the reply's message and passes the
 * same item to the action thread, which calls the action with it. The request thread holds a
 * reference to the action thread, so it is made after it and ended before it. The progress poller
 * sits on top: it queues a poll when none is waiting and reads the reply into members guarded by a
 * lock count and a mutex.
 */
#include "db/RequestsManager.h"

#include "db/BridgeLog.h"
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tb {

namespace {

// Milliseconds since the first call. The value wraps after 2^32 ms, about 49 days, so times may
// only be compared by unsigned subtraction.
quint32 tickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

}  // namespace

// ------------------------------------------------------------- worker base

TBaseThread::~TBaseThread() = default;

void TBaseThread::AddItem(const TSingleAction& item)
{
    std::lock_guard lock(FItemsLock);
    FItems.enqueue(item);
}

void TBaseThread::AddItem(const QString& value, TProcedureStrOfObject action)
{
    AddItem(TSingleAction::Create(std::move(action), value));
}

int TBaseThread::Count() const
{
    std::lock_guard lock(FItemsLock);
    return int(FItems.size());
}

// The test and the removal happen under one lock, so an item cannot vanish between them. The
// argument is left untouched when the queue is empty.
bool TBaseThread::ExtractFirst(TSingleAction& item)
{
    std::lock_guard lock(FItemsLock);
    if (FItems.isEmpty())
        return false;
    item = FItems.dequeue();
    return true;
}

void TBaseThread::run()
{
    while (!Terminated()) {
        try {
            // An exception must not leave run(), as that would end the program. ProcessQueue()
            // handles std::exception itself, so only other types get here, and they end the
            // thread.
            ProcessQueue();
        } catch (...) {
            return;
        }
        if (Terminated() || !HSleep(FInterval))
            return;
    }
}

void TBaseThread::ProcessQueue()
{
    TSingleAction item;
    while (!Terminated()) {
        if (!ExtractFirst(item)) {
            // This pause comes on top of the interval in run(): with the default of 500 ms an idle
            // round takes about 600 ms.
            HSleep(100);
            return;
        }
        try {
            ProcessItem(item);
        } catch (const std::exception& e) {
            // The item is lost: a poll is repeated anyway.
            BridgeLogException(ItemContext(), QString::fromUtf8(e.what()));
            // Items behind the failed one stay queued for the next round.
            return;
        }
    }
}

void TActionThread::ProcessItem(TSingleAction& item)
{
    // Held for the whole action. The mutex is recursive, so an action may take it again on this
    // thread, but a thread that calls StopThreads() must not hold it, or both would wait forever.
    std::lock_guard lock(FCriticalSection);
    item.Execute();
}

TRequestThread::TRequestThread(
    std::recursive_mutex& sharedLock, TActionThread& actions, const TKqHttpSetup& setup)
    : TBaseThread(sharedLock), FHTTP(std::make_unique<TKqHTTP>()), FActionThread(actions)
{
    // The defaults go in first, so that the caller's setup is applied on top of them.
    TKqHTTP::SetDefaultParams(*FHTTP);
    FHTTP->Setup(&setup);
}

TRequestThread::~TRequestThread()
{
    // The thread must have ended before the HTTP client is destroyed, because run() still uses it.
    Stop();
}

void TRequestThread::Stop()
{
    // The order matters: the flag keeps the loop from taking another item, the abort then breaks
    // off a running transfer, and only after that is the wait short.
    Terminate();
    FHTTP->Abort();
    TerminateAndWait();
}

void TRequestThread::ProcessItem(TSingleAction& item)
{
    // Sent without the shared lock, so a slow transfer does not hold up actions. If it throws, the
    // item is dropped and its action never runs.
    const QString reply = QString::fromUtf8(BridgeSend(*FHTTP, item.Value));
    TBridgeResponse response;
    // A reply that cannot be parsed still reaches the action, as an empty string.
    item.Value = response.Parse(reply) ? response.FResponseMessage : QString();
    std::lock_guard lock(FCriticalSection);
    FActionThread.AddItem(item);
}

// ----------------------------------------------------------------- manager

TRequestsManagerBase::TRequestsManagerBase(bool isJSONResponse, const TKqHttpSetup& setup)
    : TRequestsManagerBase(isJSONResponse, setup, true)
{
}

TRequestsManagerBase::TRequestsManagerBase(
    bool isJSONResponse, const TKqHttpSetup& setup, bool start)
    : FIsJSONResponse(isJSONResponse),
      FActionThread(std::make_unique<TActionThread>(FCriticalSection)),
      FRequestThread(std::make_unique<TRequestThread>(FCriticalSection, *FActionThread, setup))
{
    if (start) {
        FActionThread->start();
        FRequestThread->start();
    }
}

TRequestsManagerBase::~TRequestsManagerBase()
{
    StopThreads();
}

void TRequestsManagerBase::StopThreads()
{
    // The request thread feeds the action thread and has to go first. Both pointers are null
    // afterwards, so a second call does nothing, but requests, intervals and counts may no longer
    // be used.
    FRequestThread.reset();
    FActionThread.reset();
}

std::unique_ptr<TRequestsManagerBase> TRequestsManagerBase::CreateIdle(
    bool isJSONResponse, const TKqHttpSetup& setup)
{
    // The constructor is protected, which std::make_unique could not reach.
    return std::unique_ptr<TRequestsManagerBase>(
        new TRequestsManagerBase(isJSONResponse, setup, false));
}

void TRequestsManagerBase::AddRequest(const QString& url, TProcedureStrOfObject action)
{
    FRequestThread->SetIsJSONResponse(FIsJSONResponse);
    FRequestThread->AddItem(url, std::move(action));
}

void TRequestsManagerBase::SetPollInterval(int ms)
{
    FActionThread->SetInterval(ms);
    FRequestThread->SetInterval(ms);
}

int TRequestsManagerBase::QueuedCount() const
{
    // Items already taken out and being worked on are not counted, so 0 does not mean that both
    // threads are idle.
    return FRequestThread->Count() + FActionThread->Count();
}

bool TRequestsManagerBase::RequestIsSuccessed(
    const QString& url, TBridgeResponse& response, bool isJSONResponse, const TKqHttpSetup& setup)
{
    // Set before sending, so a request that throws leaves the code NotRead and not an old result.
    response = TBridgeResponse::Create(BridgeCode::NotRead, {});
    try {
        // The manager is made only for its configured HTTP client; the request runs on the calling
        // thread.
        const auto idle = CreateIdle(isJSONResponse, setup);
        const QString reply = QString::fromUtf8(BridgeSend(idle->FRequestThread->Http(), url));
        response.Parse(reply);
        return response.FResponseCode == BridgeCode::Success;
    } catch (...) {
        return false;
    }
}

bool TRequestsManagerBase::RequestIsSuccessed(const QString& url, bool isJSONResponse)
{
    TBridgeResponse response;
    return RequestIsSuccessed(url, response, isJSONResponse);
}

// ---------------------------------------------------------- progress poller

TBridgeGetProgressRetriever::TBridgeGetProgressRetriever(
    const QString& progressLink, int delayMs, const TKqHttpSetup& setup)
    : TRequestsManagerBase(false, setup), FRetrieveProgressLink(progressLink), FDelay(delayMs)
{
}

// The poll replies are read into this object's members: no reply may be
// read once they are gone.
TBridgeGetProgressRetriever::~TBridgeGetProgressRetriever()
{
    StopThreads();
}

void TBridgeGetProgressRetriever::CallRequest()
{
    if (QueuedCount() > 0)
        return;
    const quint32 now = tickCount();
    // Unsigned subtraction stays right across the wrap: from 4294967290 to 10 is 16 ms. FCalled
    // lets the first poll through, when there is no earlier time to compare with.
    if (FCalled && quint32(now - FLastCall) < quint32(FDelay))
        return;
    // The random tail makes each poll's URL different, so a cache does not answer with an earlier
    // reply.
    AddRequest(FRetrieveProgressLink + TBridgeUrlBase::RandomLetters(16),
        [this](const QString& value) { OnProgressResponse(value); });
    FLastCall = now;
    FCalled = true;
}

void TBridgeGetProgressRetriever::OnProgressResponse(const QString& value)
{
    // A reply that arrives while a reader holds the values is dropped; a later poll brings newer
    // ones.
    if (FIsLocked.load() > 0)
        return;
    Lock();
    const QString text = value.trimmed();
    if (!text.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        const QJsonObject object = doc.object();
        if (doc.isObject() && object.size() > 1) {
            // Members by position: the order the bridge wrote them in (the
            // object itself keeps them sorted by name).
            QStringList keys = object.keys();
            // For {"table":"orders","percent":42} keys() gives percent, table. Sorting by position
            // in the text restores table, percent, so "orders" is read as the table and 42 as the
            // progress.
            std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
                return text.indexOf(QLatin1Char('"') + a + QLatin1Char('"'))
                    < text.indexOf(QLatin1Char('"') + b + QLatin1Char('"'));
            });
            const QJsonValue table = object.value(keys.at(0));
            const QJsonValue percent = object.value(keys.at(1));
            {
                std::lock_guard lock(FValuesLock);
                FCurrentTable = table.isString() ? table.toString() : table.toVariant().toString();
            }
            bool ok = false;
            const int p = percent.toVariant().toInt(&ok);
            // A value that is no number is stored as -1, which IsAccesible() refuses.
            FCurrentProgress.store(qint8(ok ? p : -1));
        }
    }
    UnLock();
}

bool TBridgeGetProgressRetriever::IsAccesible() const
{
    const int p = FCurrentProgress.load();
    // False before the first usable reply too: the progress starts at 0, but the table name is
    // still empty.
    return FIsLocked.load() == 0 && p >= 0 && p <= 100 && !CurrentTable().trimmed().isEmpty();
}

void TBridgeGetProgressRetriever::UnLock()
{
    int v = FIsLocked.load();
    // A failed exchange reloads v and tries again. The count never drops below zero, so a surplus
    // UnLock() cannot upset the test for 0 in IsAccesible().
    while (v > 0 && !FIsLocked.compare_exchange_weak(v, v - 1)) { }
}

QString TBridgeGetProgressRetriever::CurrentTable() const
{
    std::lock_guard lock(FValuesLock);
    return FCurrentTable;
}

}  // namespace tb
