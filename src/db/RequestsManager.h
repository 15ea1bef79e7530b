#pragma once
// Small GET requests to the bridge in the background: a request thread
// fetches each queued URL and reads its "1|"/"0|" reply, an action thread
// then runs the action that came with the request (never the main thread).
// TBridgeGetProgressRetriever polls the progress of a dump the bridge is
// generating and keeps the table name and percentage for the display.
//
// Threads: a manager belongs to the thread that made it; actions run on its
// action thread under the manager's lock. The retriever's values are read
// between Lock() and UnLock().

#include "db/BridgeTypes.h"
#include "foundation/KqThread.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QQueue>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tb {

using TProcedureStrOfObject = std::function<void(const QString&)>;

struct TSingleAction {
    TProcedureStrOfObject Action;
    QString Value;
    static TSingleAction Create(TProcedureStrOfObject action, const QString& value)
    {
        return {std::move(action), value};
    }
    void Execute() const
    {
        if (Action)
            Action(Value);
    }
};

class TBaseThread : public TAdvThread {
    Q_OBJECT

public:
    explicit TBaseThread(std::recursive_mutex& sharedLock) : FCriticalSection(sharedLock) { }
    ~TBaseThread() override;
    void AddItem(const TSingleAction& item);
    void AddItem(const QString& value, TProcedureStrOfObject action);
    int Count() const;
    int Interval() const { return FInterval; }
    void SetInterval(int ms) { FInterval = ms; }

protected:
    void run() override;
    // Works the queue off; an item whose work throws ends the round.
    virtual void ProcessQueue();
    virtual void ProcessItem(TSingleAction& item) = 0;
    virtual QString ItemContext() const = 0;
    bool ExtractFirst(TSingleAction& item);

    std::atomic<int> FInterval{500};
    std::recursive_mutex& FCriticalSection;

private:
    mutable std::mutex FItemsLock;
    QQueue<TSingleAction> FItems;
};

class TActionThread : public TBaseThread {
    Q_OBJECT

public:
    using TBaseThread::TBaseThread;
    ~TActionThread() override { TerminateAndWait(); }

protected:
    void ProcessItem(TSingleAction& item) override;
    QString ItemContext() const override { return QStringLiteral("TActionThread.OnExecute"); }
};

class TRequestThread : public TBaseThread {
    Q_OBJECT

public:
    TRequestThread(
        std::recursive_mutex& sharedLock, TActionThread& actions, const TKqHttpSetup& setup);
    ~TRequestThread() override;
    TKqHTTP& Http() { return *FHTTP; }
    bool IsJSONResponse() const { return FIsJSONResponse; }
    void SetIsJSONResponse(bool value) { FIsJSONResponse = value; }
    // Ends a request in flight too.
    void Stop();

protected:
    void ProcessItem(TSingleAction& item) override;
    QString ItemContext() const override { return QStringLiteral("TRequestThread.OnExecute"); }

private:
    std::atomic<bool> FIsJSONResponse{false};
    std::unique_ptr<TKqHTTP> FHTTP;
    TActionThread& FActionThread;
};

class TRequestsManagerBase {
public:
    // Both threads started.
    explicit TRequestsManagerBase(bool isJSONResponse, const TKqHttpSetup& setup = {});
    virtual ~TRequestsManagerBase();
    TRequestsManagerBase(const TRequestsManagerBase&) = delete;
    TRequestsManagerBase& operator=(const TRequestsManagerBase&) = delete;
    // Threads made, none started.
    static std::unique_ptr<TRequestsManagerBase> CreateIdle(
        bool isJSONResponse, const TKqHttpSetup& setup = {});

    void AddRequest(const QString& url, TProcedureStrOfObject action);
    // How long each of the two threads rests between two rounds of its
    // queue (500 ms); tests shorten it.
    void SetPollInterval(int ms);
    // One request on the calling thread; true for a "1|" reply.
    static bool RequestIsSuccessed(const QString& url, TBridgeResponse& response,
        bool isJSONResponse = false, const TKqHttpSetup& setup = {});
    static bool RequestIsSuccessed(const QString& url, bool isJSONResponse = false);

protected:
    TRequestsManagerBase(bool isJSONResponse, const TKqHttpSetup& setup, bool start);
    int QueuedCount() const;
    std::recursive_mutex& SharedLock() { return FCriticalSection; }
    // Ends both threads, waiting for an action in flight. A class whose
    // actions reach its own members calls it first in its destructor, while
    // those members still live.
    void StopThreads();

private:
    bool FIsJSONResponse;
    std::recursive_mutex FCriticalSection;
    std::unique_ptr<TActionThread> FActionThread;
    std::unique_ptr<TRequestThread> FRequestThread;
};

class TBridgeGetProgressRetriever : public TRequestsManagerBase {
public:
    TBridgeGetProgressRetriever(
        const QString& progressLink, int delayMs, const TKqHttpSetup& setup = {});
    ~TBridgeGetProgressRetriever() override;

    // Queues a poll unless one is waiting or the delay has not passed.
    void CallRequest();
    bool IsAccesible() const;
    void Lock() { ++FIsLocked; }
    void UnLock();
    QString CurrentTable() const;
    int CurrentProgress() const { return FCurrentProgress.load(); }

    // The reader of one reply (the action of each poll).
    void OnProgressResponse(const QString& value);

private:
    QString FRetrieveProgressLink;
    mutable std::mutex FValuesLock;
    QString FCurrentTable;
    std::atomic<qint8> FCurrentProgress{0};
    std::atomic<int> FIsLocked{0};
    quint32 FLastCall = 0;
    bool FCalled = false;
    int FDelay;
};

}  // namespace tb
