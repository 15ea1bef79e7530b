#include "importexport/ImportPortionRun.h"

#include "importexport/ModelBaseImport.h"
#include "importexport/PreImportModel.h"

#include "foundation/Exception.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace tb {

namespace {

// The portions filled on a thread of its own, one thread for the whole
// run: what a portion's reading allocates stays in that thread's heap,
// which the next portions reuse (a thread a portion would leave the free
// space of each in another heap).
class TImportFillAhead {
public:
    ~TImportFillAhead()
    {
        try {
            Wait();
        } catch (...) {
            // a fill not used: its failure goes with it
        }
        if (FThread.joinable()) {
            {
                const std::lock_guard lock(FLock);
                FStop = true;
            }
            FWake.notify_all();
            FThread.join();
        }
    }

    bool Running() const { return FRunning; }

    // Fills a dataset of the engine's fields with the pre-import model's
    // current portion; from here on the thread has the model to itself
    // until Finish or Wait.
    void Start(TModelBaseImport& AEngine, TPreImportModel& APre)
    {
        if (FDataSet == nullptr)
            FDataSet = AEngine.NewImportDataSet();
        if (FDataSet == nullptr)
            return;
        if (!FThread.joinable())
            FThread = std::thread([this] { Loop(); });
        {
            const std::lock_guard lock(FLock);
            FPre = &APre;
            FHasJob = true;
            FDone = false;
        }
        FRunning = true;
        FWake.notify_all();
    }

    // Waits for the fill; the filled dataset and its id map become the
    // engine's (the engine's own come back for the next fill).
    bool Finish(TModelBaseImport& AEngine)
    {
        if (!FRunning)
            return false;
        const bool filled = Wait();
        AEngine.SwapImportDataSet(FDataSet, FIDs);
        return filled;
    }

    // Waits for the fill (a fill not to be used: its rows stay here).
    bool Wait()
    {
        if (!FRunning)
            return false;
        std::unique_lock lock(FLock);
        FWake.wait(lock, [this] { return FDone; });
        FRunning = false;
        if (FError) {
            std::exception_ptr error = FError;
            FError = nullptr;
            std::rethrow_exception(error);
        }
        return FFilled;
    }

private:
    void Loop()
    {
        std::unique_lock lock(FLock);
        for (;;) {
            FWake.wait(lock, [this] { return FHasJob || FStop; });
            if (!FHasJob)
                return;
            FHasJob = false;
            TPreImportModel* pre = FPre;
            lock.unlock();
            bool filled = false;
            std::exception_ptr error;
            try {
                filled = pre->FillImportDataSet(*FDataSet, FIDs, false);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            FFilled = filled;
            FError = error;
            FDone = true;
            FWake.notify_all();
        }
    }

    std::unique_ptr<TImportDataSet> FDataSet;
    QHash<int, qint64> FIDs;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake;
    TPreImportModel* FPre = nullptr;
    bool FHasJob = false;
    bool FDone = false;
    bool FStop = false;
    bool FFilled = false;
    std::exception_ptr FError;
    bool FRunning = false;  // the owner's view: started and not yet waited for
};

}  // namespace

bool RunImportPortions(TModelBaseImport& AEngine, TPreImportModel& APre, const QString& ALabels,
    qint64 ARowCount, const TImportPortionHooks& AHooks)
{
    TPreImportOptions& o = APre.Options();
    const int names = o.FirstRowIsNames ? 1 : 0;
    bool cancelled = false;
    const auto more = [&] {
        if (cancelled || APre.EofFile())
            return false;
        const qint64 start = qint64(o.PortionNumber) * o.PortionSize;
        if (o.EndRow >= 0)
            return start < o.EndRow + names;
        return start <= ARowCount;
    };
    TImportFillAhead ahead;
    // A portion filled ahead was in the range and is taken before anything
    // else of the pre-import model is read.
    while (ahead.Running() || more()) {
        bool filled = false;
        if (ahead.Running()) {
            filled = ahead.Finish(AEngine);
        } else if (!APre.GetNeedExecuteCurrentBlock()) {
            APre.ParseNextPortion();
            ++o.PortionNumber;
            continue;
        } else {
            TImportDataSet* dataset = AEngine.GetImportDataSet(ALabels);
            if (dataset == nullptr)
                throw EInvalidArgument(
                    QStringLiteral("No field of the import is linked to a column"));
            if (APre.CanFillAside()) {
                // On the fill's thread as well, so that every portion's
                // reading allocates in one heap.
                ahead.Start(AEngine, APre);
                AEngine.ReadIdentificationAhead();
                filled = ahead.Finish(AEngine);
            } else {
                filled = APre.FillImportDataSet(*dataset, AEngine.PreparedIDMap());
            }
        }
        TImportPortionOutcome outcome;
        outcome.Portion = o.PortionNumber;
        outcome.ParsedRows = APre.GetLastRowIndex() + 1;
        outcome.Records = AEngine.ImportDataSet()->RecordCount();
        outcome.PreImportErrors = APre.PreImportErrors();
        cancelled = !filled;
        ++o.PortionNumber;
        if (!cancelled) {
            // The next portion is read while this one is written; from here
            // on the fill has the pre-import model to itself until it is
            // taken.
            if (more() && APre.GetNeedExecuteCurrentBlock() && APre.CanFillAside())
                ahead.Start(AEngine, APre);
            if (AHooks.OnPortionStart)
                AHooks.OnPortionStart(outcome.Portion);
            cancelled = AEngine.ExecuteImport();
            outcome.ImportErrors = AEngine.ImportErrors();
            if (cancelled)
                ahead.Wait();
        }
        if (AHooks.OnPortionDone)
            AHooks.OnPortionDone(outcome);
    }
    return cancelled;
}

}  // namespace tb
