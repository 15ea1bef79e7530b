/*
 * Runs a query or a change script on a worker thread with its own session, built from the options
 * of the open store connection. The constructor copies those options, and run connects with them,
 * then performs the action once or at intervals. An exception ends the thread and is kept under a
 * lock for other threads to fetch.
 */
#include "model/TbThreadQuery.h"

#include "db/ConnectionSetup.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/StoreConnection.h"
#include "settings/ConfigItem.h"

namespace tb {

bool TTbThreadQuery::CanCloneConnection(IStoreConnection& AConnection, QString* AReason)
{
    auto refuse = [AReason](const QString& AText) {
        if (AReason)
            *AReason = AText;
        return false;
    };
    const TConfigItem* profile = AConnection.Profile();
    if (profile && profile->IsTunnel())
        return refuse(QStringLiteral("the profile uses an HTTP tunnel"));
    // The options of a closed session may be stale, and for an SSH profile
    // the tunnel's local port is only carried while the session is open.
    if (!AConnection.Connection().isConnected())
        return refuse(QStringLiteral("the store connection is not open"));
    return true;
}

TTbThreadQuery::TTbThreadQuery(IStoreConnection& AConnection)
    : FConnection(AConnection), FC(std::make_unique<TMySqlConnection>())
{
    QString reason;
    if (!CanCloneConnection(AConnection, &reason))
        throw ETbThreadQueryError(
            QStringLiteral("A worker session cannot be opened: %1.").arg(reason));
    // Every option of the open session, TLS included; through an SSH tunnel
    // they already point at the tunnel's local end.
    FOptions = AConnection.Connection().options();
    const TConfigItem* profile = AConnection.Profile();
    // Without a profile the connection counts as a direct one, so the SQL mode step stays enabled.
    FFixSqlMode = !profile || !(profile->IsBridge() || profile->IsCloud());
    FQ = std::make_unique<TSeparateThreadQuery>(FC.get(), &AConnection.Connection());
}

TTbThreadQuery::~TTbThreadQuery()
{
    // The worker uses both the query and the session, so it must have ended before either goes.
    // The query was given a pointer to the session and is therefore freed first.
    TerminateAndWait();
    FQ.reset();
    FC->close();
}

QString TTbThreadQuery::Error() const
{
    QMutexLocker lock(&FErrorLock);
    return FError;
}

std::exception_ptr TTbThreadQuery::ErrorObject() const
{
    QMutexLocker lock(&FErrorLock);
    return FErrorObject;
}

void TTbThreadQuery::SetError(const QString& AError, std::exception_ptr AObject)
{
    QMutexLocker lock(&FErrorLock);
    FError = AError;
    FErrorObject = std::move(AObject);
}

void TTbThreadQuery::run()
{
    try {
        if (!FC->isConnected()) {
            // The facts belong to one session, so a new connection starts with empty ones; a
            // session still open keeps them.
            FFacts = {};
            FC->connect(FOptions);
            FixSQLModeIfNeed(*FC, FFixSqlMode);
        }
        if (FPostponedStart && !HSleep(FInterval))
            return;
        for (;;) {
            // No action starts while the store connection is being re-established; the state is
            // polled every FInterval milliseconds, and termination also ends the wait.
            while (!Terminated() && FConnection.IsReconnecting())
                HSleep(FInterval);
            if (Terminated())
                return;
            RunQueryAction();
            // With FRunOnce the thread ends after one action; otherwise it repeats after each
            // pause, 100 ms by default, until the sleep returns false.
            if (FRunOnce || !HSleep(FInterval))
                return;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbThreadQuery.Execute"));
        SetError(ExceptionText(e), std::current_exception());
    }
}

void TTbThreadQuery::RunQueryAction()
{
    FQ->Close();
    if (FQueryAction == qaOpen) {
        FQ->Open();
        return;
    }
    TChangeScriptOptions options;
    options.captured = FStatementsCaptured;
    options.sender = FQ.get();
    options.facts = &FFacts;
    FRowsAffected = RunChangeScript(*FC, FStatements, options);
}

}  // namespace tb
