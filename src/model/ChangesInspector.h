#pragma once
// TChangesInspector: one change record per edited thing (an editor control,
// a grid row, a per-record object) and the list of things whose value
// differs from their old value now, in the order they became modified.
// Registration and scanning pause while the stop counter is above 0, so
// that loading data never counts as editing.
// Thread: main thread.

#include "model/ObjectInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TChangesInspector {
public:
    using TNotifyEvent = std::function<void()>;
    // Any object that stands for an edited thing; not owned, only compared.
    using TThing = const void*;

    explicit TChangesInspector(TNotifyEvent AOnChangesCheckEvent = {})
        : FOnChangesCheckEvent(std::move(AOnChangesCheckEvent))
    {
    }

    void SetOnChangesCheckEvent(TNotifyEvent A) { FOnChangesCheckEvent = std::move(A); }
    bool IsInEditMode() const { return FEditingMode; }
    bool ModificationsDetected() const { return !FListOfModifiedControls.isEmpty(); }
    bool IsStopMonitoring() const { return FStopMonitoring > 0; }
    const QList<TThing>& ListOfModifiedControls() const { return FListOfModifiedControls; }

    // Registers the thing (once; not while stopped).
    void AddControl(TThing AControl, const TObjectInfo& AObjectInfo);
    void AddControlObjectInfoToList(TThing AControl, const TObjectInfo& AObjectInfo);
    // AddControl, then ScanForChanges with the record's new value.
    void AddOrCheck(TThing AControl, const TObjectInfo& AObjectInfo);
    // Compares AValue with the thing's old value (exactly, as text): a
    // difference makes it modified (and its new value AValue), equality
    // takes it off the modified list. Fires the check event every time.
    void ScanForChanges(TThing AControl, const QString& AValue);
    void ScanForChanges(TThing AControl, const QStringList& AValue)
    {
        ScanForChanges(AControl, TObjectInfoOperator::ConvertArrayToValue(AValue));
    }
    void ScanForChanges(TThing AControl, const QVariant& AValue)
    {
        ScanForChanges(AControl, AValue.toString());
    }

    TObjectInfo GetObjectInfo(TThing AControl) const;
    std::unique_ptr<TObjectInfoOperator> GetObjectInfoWithOperator(TThing AControl) const
    {
        return std::make_unique<TObjectInfoOperator>(GetObjectInfo(AControl));
    }
    // The records of the modified things in their order; each table once
    // into AChangedTables (when given), in order of first appearance.
    QList<TObjectInfo> GetChanges(QStringList* AChangedTables = nullptr) const;
    void RemoveControl(TThing AControl, bool AComplete);
    bool ControlWasModified(TThing AControl) const
    {
        return FListOfModifiedControls.contains(AControl);
    }

    void StopMonitoring() { ++FStopMonitoring; }
    // With AForce or at 1 the counter becomes 0, else it goes down by one.
    void ResumeMonitoring(bool AForce = false);
    void Clear();

private:
    void Fire()
    {
        if (FOnChangesCheckEvent)
            FOnChangesCheckEvent();
    }

    QHash<TThing, TObjectInfo> FChangesList;
    QList<TThing> FListOfModifiedControls;
    bool FEditingMode = false;
    int FStopMonitoring = 0;
    TNotifyEvent FOnChangesCheckEvent;
};

}  // namespace tb
