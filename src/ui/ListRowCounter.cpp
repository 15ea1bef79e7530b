#include "ui/ListRowCounter.h"

#include "db/DBUtils.h"
#include "foundation/LogFacade.h"
#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "model/TbThreadQuery.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ConfigItem.h"

#include <QtCore/QTimer>

namespace tb {

TListRowCounter::TListRowCounter(IStoreConnection& AStore, TSharedModelGetDataBase* AModel,
    TCountedEvent AOnCounted, QObject* AOwner)
    : QObject(AOwner), FStore(AStore), FModel(AModel), FOnCounted(std::move(AOnCounted))
{
}

TListRowCounter::~TListRowCounter()
{
    // Until the worker ends: a kill sent before the statement reached the
    // server would leave it to run out, and the worker's end waits for it.
    while (FThread && FRunning && FRunningRead && KillRunningRead() && !FThread->wait(100)) { }
}

bool TListRowCounter::EnsureThread()
{
    if (FThread)
        return true;
    if (!TTbThreadQuery::CanCloneConnection(FStore))
        return false;
    try {
        FThread = std::make_unique<TTbThreadQuery>(FStore);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TListRowCounter.EnsureThread"));
        return false;
    }
    FThread->SetRunOnce(true);
    FThread->SetQueryAction(qaOpen);
    connect(
        FThread.get(), &QThread::finished, this, [this] { Finished(); }, Qt::QueuedConnection);
    return true;
}

bool TListRowCounter::Count(const QString& ASql)
{
    if (!EnsureThread())
        return false;
    ++FAsks;
    FWanted = true;
    FReading = false;
    FReads.clear();
    if (FRunning) {
        StopRunningRead();
        FNextSql = ASql;
        return true;
    }
    Start(ASql, false);
    return true;
}

void TListRowCounter::Cancel()
{
    ++FAsks;
    FWanted = false;
    FNextSql.clear();
    FReading = false;
    FReads.clear();
}

void TListRowCounter::Start(const QString& ASql, bool ARead)
{
    FRunningSql = ASql;
    FRunningRead = ARead;
    FThread->Query().SetSQL(ASql);
    FRunning = true;
    FThread->start();
}

void TListRowCounter::Done(bool AFailed)
{
    if (!AFailed) {
        FThread->Query().Close();
        return;
    }
    disconnect(FThread.get(), nullptr, this, nullptr);
    FThread.reset();
}

void TListRowCounter::StopRunningRead()
{
    if (!KillRunningRead())
        return;
    // The worker may not have sent the statement yet when the kill came (a
    // busy machine starts the thread late): the kill is sent again until the
    // worker ends. The new count is started only from Finished(), on this
    // thread, after the timer is stopped, so no kill can reach it.
    if (!FKillTimer) {
        FKillTimer = new QTimer(this);
        FKillTimer->setInterval(100);
        connect(FKillTimer, &QTimer::timeout, this, [this] {
            if (!KillRunningRead())
                FKillTimer->stop();
        });
    }
    FKillTimer->start();
}

bool TListRowCounter::KillRunningRead()
{
    if (!FRunning || !FRunningRead || FSessionId == 0)
        return false;
    // A bridge or cloud shop would capture the statement as one of its own.
    const TConfigItem* profile = FStore.Profile();
    if (profile && (profile->IsBridge() || profile->IsCloud()))
        return false;
    try {
        KillQueryOf(FStore.Connection(), FSessionId);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TListRowCounter.StopRunningRead"));
        return false;
    }
    return true;
}

void TListRowCounter::StartNextRead()
{
    if (!FReading)
        return;
    if (FReads.isEmpty() || !EnsureThread()) {
        FReading = false;
        FReads.clear();
        return;
    }
    Start(FReads.takeFirst(), true);
}

void TListRowCounter::Finished()
{
    if (!FThread)
        return;
    // The signal comes just before the thread's end: it may be started again only after.
    FThread->wait();
    if (FKillTimer)
        FKillTimer->stop();
    FRunning = false;
    bool read = std::exchange(FRunningRead, false);
    bool failed = !FThread->Error().isEmpty();
    FSessionId = !failed && FThread->PrivateConnection().isConnected()
        ? FThread->PrivateConnection().threadId()
        : 0;
    if (!FNextSql.isEmpty()) {
        // A newer ask came meanwhile: this answer is stale.
        Done(failed);
        const QString next = std::exchange(FNextSql, QString());
        if (EnsureThread()) {
            Start(next, false);
            return;
        }
        FRunningSql = next;
        read = false;
        failed = true;
    }
    if (read) {
        if (FReading && FModel) {
            try {
                FModel->RowsReadAfterCount(
                    FCountSql, FRunningSql, failed ? nullptr : &FThread->Query().DataSet());
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TListRowCounter.Finished"));
            }
        }
        if (FThread)
            Done(failed);
        StartNextRead();
        return;
    }
    int count = -1;
    if (!failed) {
        try {
            const TDataSet& rows = FThread->Query().DataSet();
            bool ok = false;
            if (rows.recordCount() > 0 && rows.fieldCount() > 0)
                count = rows.field(0).asString().toInt(&ok);
            if (!ok)
                count = -1;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TListRowCounter.Finished"));
        }
    }
    if (FThread)
        Done(failed);
    if (!FWanted)
        return;
    FWanted = false;
    const QString sql = FRunningSql;
    if (count >= 0 && FModel)
        FModel->RecordCountRead(sql, count);
    const int asks = FAsks;
    FOnCounted(sql, count);
    // The handler may have asked for another count, or for none.
    if (asks != FAsks || count < 0 || FModel == nullptr)
        return;
    try {
        FReads = FModel->ReadsAfterCount(sql, count);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TListRowCounter.Finished"));
        FReads.clear();
    }
    FCountSql = sql;
    FReading = !FReads.isEmpty();
    StartNextRead();
}

}  // namespace tb
