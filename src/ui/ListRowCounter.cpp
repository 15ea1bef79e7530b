#include "ui/ListRowCounter.h"

#include "foundation/LogFacade.h"
#include "model/StoreConnection.h"
#include "model/TbThreadQuery.h"
#include "platform/dataset/DataSet.h"

namespace tb {

TListRowCounter::TListRowCounter(
    IStoreConnection& AStore, TCountedEvent AOnCounted, QObject* AOwner)
    : QObject(AOwner), FStore(AStore), FOnCounted(std::move(AOnCounted))
{
}

TListRowCounter::~TListRowCounter() = default;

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
    FWanted = true;
    if (FRunning) {
        FNextSql = ASql;
        return true;
    }
    FRunningSql = ASql;
    Start();
    return true;
}

void TListRowCounter::Cancel()
{
    FWanted = false;
    FNextSql.clear();
}

void TListRowCounter::Start()
{
    FThread->Query().SetSQL(FRunningSql);
    FRunning = true;
    FThread->start();
}

void TListRowCounter::Finished()
{
    if (!FThread)
        return;
    // The signal comes just before the thread's end: it may be started again only after.
    FThread->wait();
    FRunning = false;
    int count = -1;
    if (FThread->Error().isEmpty()) {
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
        FThread->Query().Close();
    } else {
        // The worker's session may be gone with the error: the next count opens a new one.
        disconnect(FThread.get(), nullptr, this, nullptr);
        FThread.reset();
    }
    if (!FNextSql.isEmpty()) {
        // A newer ask came meanwhile: this answer is stale.
        FRunningSql = std::exchange(FNextSql, QString());
        if (EnsureThread()) {
            Start();
            return;
        }
        count = -1;
    }
    if (!FWanted)
        return;
    FWanted = false;
    FOnCounted(FRunningSql, count);
}

}  // namespace tb
