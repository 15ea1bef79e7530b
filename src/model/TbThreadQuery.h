#pragma once
// TTbThreadQuery: a worker thread that opens one query (or executes the
// statements of one change script) on a private session of its own, opened
// like the store connection's: the same server, socket, account, database,
// character set, timeouts and TLS settings, and for an SSH profile the same
// tunnel (the store connection's forwarder carries any number of sessions
// of this user).
// The statements are reported for the store connection, so a bridge or
// cloud profile captures them as its own.
//
// A store connection whose session cannot be reproduced (not connected,
// an HTTP tunnel) gets no worker: CanCloneConnection says so and why, and
// callers run on the store connection instead.
//
// Thread: created, started and freed on the store connection's thread; the
// worker alone uses the private session and the query while it runs.

#include "db/MyQuery.h"
#include "foundation/Exception.h"
#include "foundation/KqThread.h"
#include "model/ChangeScriptRunner.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>
#include <exception>
#include <memory>

namespace tb {

class IStoreConnection;

enum TQueryAction { qaOpen = 0, qaExecute = 1 };

class TTbThreadQuery : public TAdvThread {
public:
    // Throws ETbThreadQueryError when the session cannot be reproduced.
    explicit TTbThreadQuery(IStoreConnection& AConnection);
    ~TTbThreadQuery() override;

    // Whether a worker can open a session like AConnection's; AReason (when
    // given) receives why not.
    static bool CanCloneConnection(IStoreConnection& AConnection, QString* AReason = nullptr);

    IStoreConnection& Connection() const { return FConnection; }
    TSeparateThreadQuery& Query() { return *FQ; }
    TMySqlConnection& PrivateConnection() { return *FC; }

    int Interval() const { return FInterval; }
    void SetInterval(int AMilliseconds) { FInterval = AMilliseconds; }
    bool PostponedStart() const { return FPostponedStart; }
    void SetPostponedStart(bool A) { FPostponedStart = A; }
    bool RunOnce() const { return FRunOnce; }
    void SetRunOnce(bool A) { FRunOnce = A; }
    TQueryAction QueryAction() const { return FQueryAction; }
    void SetQueryAction(TQueryAction A) { FQueryAction = A; }
    // What qaExecute runs (qaOpen opens the query's SQL). Set before start.
    void SetStatements(const TChangeStatements& AStatements) { FStatements = AStatements; }
    // The statements of a script run by qaExecute are captured for a bridge
    // or cloud shop (see TChangeScriptOptions).
    void SetStatementsCaptured(bool A) { FStatementsCaptured = A; }

    // The message of the error that ended the thread; empty while none.
    QString Error() const;
    // That error itself (an ESqlScriptError keeps which statement failed and
    // whether the script was rolled back); null while none.
    std::exception_ptr ErrorObject() const;
    // The rows the last executed script affected.
    qint64 RowsAffected() const { return FRowsAffected.load(); }

protected:
    void run() override;
    virtual void RunQueryAction();

private:
    void SetError(const QString& AError, std::exception_ptr AObject);

    IStoreConnection& FConnection;
    std::unique_ptr<TMySqlConnection> FC;
    std::unique_ptr<TSeparateThreadQuery> FQ;
    TMySqlConnectOptions FOptions;
    bool FFixSqlMode = true;
    int FInterval = 100;
    bool FPostponedStart = false;
    bool FRunOnce = false;
    TQueryAction FQueryAction = qaOpen;
    TChangeStatements FStatements;
    bool FStatementsCaptured = false;
    // Of the private session, for the scripts a kept worker runs on it.
    TChangeScriptSessionFacts FFacts;
    mutable QMutex FErrorLock;
    QString FError;
    std::exception_ptr FErrorObject;
    std::atomic<qint64> FRowsAffected{0};
};

class ETbThreadQueryError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace tb
