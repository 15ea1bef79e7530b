#pragma once
// TDORefreshInfoOperator: the dependent data operators of an older-generation
// model with their refresh events and a mark for each that is already
// refreshed, so that every operator loads once until the marks are reset.
// While an event runs, the owning model's change monitoring is paused, so
// that loading does not count as an edit.
// Thread: main thread.

#include <QtCore/QObject>

#include <functional>
#include <vector>

namespace tb {

// What the operator pauses around a refresh: the owning model's change
// inspector.
class IChangeMonitoring {
public:
    virtual ~IChangeMonitoring() = default;
    virtual void PauseMonitoring() = 0;
    virtual void ResumeMonitoring() = 0;
};

class TDORefreshInfoOperator {
public:
    using TRefreshEvent = std::function<void(QObject* ADataOperator)>;

    struct TDORefreshInfo {
        QObject* DataOperator = nullptr;
        TRefreshEvent RefreshEvent;
        bool IsRefreshed = false;
    };

    void SetChangesInspector(IChangeMonitoring* AInspector) { FChangesInspector = AInspector; }

    void Add(QObject* ADO, TRefreshEvent ARefreshEvent);
    void ResetAll();
    // Runs the operator's event unless it has run since the last reset.
    void RefreshIfNeeded(QObject* ADO);
    // Runs it in any case.
    void ForceRefresh(QObject* ADO);
    // Every event not run yet, in the order they were added.
    void RefreshAll();

    const std::vector<TDORefreshInfo>& Items() const { return FDORefreshInfoArray; }

private:
    TDORefreshInfo* Find(QObject* ADO);  // the first entry of the operator
    void Refresh(TDORefreshInfo& AInfo, bool AForce);

    std::vector<TDORefreshInfo> FDORefreshInfoArray;
    IChangeMonitoring* FChangesInspector = nullptr;
};

}  // namespace tb
