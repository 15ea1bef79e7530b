#pragma once
// TListRowCounter: counts the rows of a list on a session of its own (a
// worker like the store connection's, opened once and kept), so that the
// list's page and its count are read at the same time and neither waits for
// the other. One count runs at a time: a count asked for while another runs
// is started when that one ends, and only the newest ask is answered, so a
// user clicking through filters never piles counts up on the server.
// Thread: main thread; the answer comes through the event loop.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class IStoreConnection;
class TTbThreadQuery;

class TListRowCounter : public QObject {
public:
    // AOnCounted receives the statement and its count (-1 when it failed).
    using TCountedEvent = std::function<void(const QString& ASql, int ACount)>;

    TListRowCounter(IStoreConnection& AStore, TCountedEvent AOnCounted, QObject* AOwner = nullptr);
    // Waits for a count that still runs (its answer is dropped).
    ~TListRowCounter() override;

    // Starts counting with the statement ASql (a single-row, single-column
    // SELECT). False when the store connection's session cannot be
    // reproduced (an HTTP tunnel, a closed connection): the caller counts.
    bool Count(const QString& ASql);
    // The count asked for last is not answered.
    void Cancel();
    // A count asked for is not answered yet.
    bool Pending() const { return FWanted; }

private:
    bool EnsureThread();
    void Start();
    void Finished();

    IStoreConnection& FStore;
    TCountedEvent FOnCounted;
    std::unique_ptr<TTbThreadQuery> FThread;
    QString FRunningSql;
    QString FNextSql;  // the newest ask, while one runs
    bool FRunning = false;
    bool FWanted = false;
};

}  // namespace tb
