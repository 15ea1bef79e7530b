#pragma once
// TListRowCounter: counts the rows of a list on a session of its own (a
// worker like the store connection's, opened once and kept), so that the
// list's page and its count are read at the same time and neither waits for
// the other. One count runs at a time: a count asked for while another runs
// is started when that one ends, and only the newest ask is answered, so a
// user clicking through filters never piles counts up on the server.
//
// After the count is told, the same session runs what the read model asks
// for beside it (ReadsAfterCount: keys that let a deep page start near its
// place) and hands it their rows; a new count asked for meanwhile drops the
// rest of them and stops the one running (KILL QUERY on the store
// connection, again until the worker ends: the statement may reach the
// server just after a kill), so that the new count does not wait for keys
// of a list the user has left.
// Thread: main thread; the answers come through the event loop.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace tb {

class IStoreConnection;
class TSharedModelGetDataBase;
class TTbThreadQuery;

class TListRowCounter : public QObject {
public:
    // AOnCounted receives the statement and its count (-1 when it failed),
    // after AModel (when given) was told a count that was read.
    using TCountedEvent = std::function<void(const QString& ASql, int ACount)>;

    TListRowCounter(IStoreConnection& AStore, TSharedModelGetDataBase* AModel,
        TCountedEvent AOnCounted, QObject* AOwner = nullptr);
    // Stops a read that still runs, waits for the statement (its answer is
    // dropped).
    ~TListRowCounter() override;

    // Starts counting with the statement ASql (a single-row, single-column
    // SELECT). False when the store connection's session cannot be
    // reproduced (an HTTP tunnel, a closed connection): the caller counts.
    bool Count(const QString& ASql);
    // The count asked for last is not answered, nor read beside.
    void Cancel();
    // A count asked for is not answered yet.
    bool Pending() const { return FWanted; }
    // The count was told and the model's reads beside it still run.
    bool ReadsPending() const { return FReading; }

private:
    bool EnsureThread();
    void Start(const QString& ASql, bool ARead);
    void Finished();
    // The worker's session may be gone with an error: the next statement opens a new one.
    void Done(bool AFailed);
    // The next of the model's reads, or none left.
    void StartNextRead();
    // The model's read that runs is of no use any more.
    void StopRunningRead();
    // One KILL QUERY for the running read; false when there is none to kill.
    bool KillRunningRead();

    IStoreConnection& FStore;
    TSharedModelGetDataBase* FModel;
    TCountedEvent FOnCounted;
    std::unique_ptr<TTbThreadQuery> FThread;
    QTimer* FKillTimer = nullptr;  // kills the read again while it runs
    QString FRunningSql;
    unsigned long FSessionId = 0;  // the worker's, on the server (0: not known)
    QString FNextSql;  // the newest ask, while one runs
    bool FRunning = false;
    bool FRunningRead = false;  // the running statement is one of the model's reads
    bool FWanted = false;
    int FAsks = 0;  // counts and cancels asked for: a handler's own asks show
    // The model's reads after the count of FCountSql: the one running is
    // FRunningSql, these follow.
    bool FReading = false;
    QString FCountSql;
    QStringList FReads;
};

}  // namespace tb
