/*
 * Keeps a list of objects, each with a refresh event and a done mark, and runs the events that are
 * still due or forced. RefreshIfNeeded and ForceRefresh look up one entry and hand it to Refresh,
 * while RefreshAll walks the list itself under a single pause. The mark is set after the event
 * returns, so an unmarked entry whose event throws stays due for the next call.
 */
#include "model/DORefreshInfoOperator.h"

#include <algorithm>

namespace tb {

namespace {

// Pauses the monitoring for a scope, also when an event throws.
class TPauseMonitoring {
public:
    // A null inspector is allowed and makes both the pause and the resume do nothing.
    explicit TPauseMonitoring(IChangeMonitoring* AInspector) : FInspector(AInspector)
    {
        if (FInspector)
            FInspector->PauseMonitoring();
    }
    ~TPauseMonitoring()
    {
        if (FInspector)
            FInspector->ResumeMonitoring();
    }
    TPauseMonitoring(const TPauseMonitoring&) = delete;
    TPauseMonitoring& operator=(const TPauseMonitoring&) = delete;

private:
    IChangeMonitoring* FInspector;
};

}  // namespace

void TDORefreshInfoOperator::Add(QObject* ADO, TRefreshEvent ARefreshEvent)
{
    FDORefreshInfoArray.push_back({ADO, std::move(ARefreshEvent), false});
}

void TDORefreshInfoOperator::ResetAll()
{
    for (TDORefreshInfo& info : FDORefreshInfoArray)
        info.IsRefreshed = false;
}

void TDORefreshInfoOperator::Refresh(TDORefreshInfo& AInfo, bool AForce)
{
    if (!AInfo.RefreshEvent || (AInfo.IsRefreshed && !AForce))
        return;
    {
        TPauseMonitoring pause(FChangesInspector);
        AInfo.RefreshEvent(AInfo.DataOperator);
    }
    AInfo.IsRefreshed = true;
}

TDORefreshInfoOperator::TDORefreshInfo* TDORefreshInfoOperator::Find(QObject* ADO)
{
    // An object added twice is reached here through its first entry, whereas RefreshAll runs both.
    // The returned pointer leads into the vector, so an Add can invalidate it.
    const auto it = std::find_if(FDORefreshInfoArray.begin(), FDORefreshInfoArray.end(),
        [ADO](const TDORefreshInfo& info) { return info.DataOperator == ADO; });
    return it == FDORefreshInfoArray.end() ? nullptr : &*it;
}

void TDORefreshInfoOperator::RefreshIfNeeded(QObject* ADO)
{
    if (TDORefreshInfo* info = Find(ADO))
        Refresh(*info, false);
}

void TDORefreshInfoOperator::ForceRefresh(QObject* ADO)
{
    if (TDORefreshInfo* info = Find(ADO))
        Refresh(*info, true);
}

void TDORefreshInfoOperator::RefreshAll()
{
    TPauseMonitoring pause(FChangesInspector);
    for (TDORefreshInfo& info : FDORefreshInfoArray) {
        if (info.RefreshEvent && !info.IsRefreshed) {
            info.RefreshEvent(info.DataOperator);
            info.IsRefreshed = true;
        }
    }
}

}  // namespace tb
