/*
 * Keeps one record of old and new value per edited thing, beside an ordered list of the things
 * that differ now. AddControl registers a thing once, ScanForChanges then moves it on or off the
 * list, and GetChanges reads the records in list order. While the stop counter is above 0,
 * registering and scanning do nothing, but removing and clearing still work.
 */
#include "model/ChangesInspector.h"

#include "foundation/LogFacade.h"

namespace tb {

void TChangesInspector::AddControl(TThing AControl, const TObjectInfo& AObjectInfo)
{
    if (!IsStopMonitoring() && !FChangesList.contains(AControl))
        AddControlObjectInfoToList(AControl, AObjectInfo);
}

void TChangesInspector::AddControlObjectInfoToList(TThing AControl, const TObjectInfo& AObjectInfo)
{
    // Unlike AddControl, this replaces an existing record, and it lists the thing as modified
    // without comparing any values.
    if (IsStopMonitoring() || AControl == nullptr)
        return;
    try {
        FChangesList.insert(AControl, AObjectInfo);
        FEditingMode = true;
        if (!FListOfModifiedControls.contains(AControl))
            FListOfModifiedControls.append(AControl);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TChangesInspector.AddControlObjectInfoToList"));
    }
}

void TChangesInspector::AddOrCheck(TThing AControl, const TObjectInfo& AObjectInfo)
{
    // For a thing registered before, the stored old value stays and only the new value passed in
    // counts. The scan takes a freshly added thing off the list again when its old and new values
    // are equal.
    AddControl(AControl, AObjectInfo);
    ScanForChanges(AControl, AObjectInfo.NewValue);
}

void TChangesInspector::ScanForChanges(TThing AControl, const QString& AValue)
{
    if (IsStopMonitoring())
        return;
    if (AControl) {
        const auto it = FChangesList.find(AControl);
        // A thing without a record is compared with an empty old value.
        const QString oldValue = it != FChangesList.end() ? it->OldValue : QString();
        if (AValue != oldValue) {
            if (it != FChangesList.end())
                it->NewValue = AValue;
            if (!FListOfModifiedControls.contains(AControl))
                FListOfModifiedControls.append(AControl);
        } else {
            FListOfModifiedControls.removeOne(AControl);
        }
    }
    Fire();
}

TObjectInfo TChangesInspector::GetObjectInfo(TThing AControl) const
{
    return FChangesList.value(AControl);
}

QList<TObjectInfo> TChangesInspector::GetChanges(QStringList* AChangedTables) const
{
    QList<TObjectInfo> changes;
    for (TThing thing : FListOfModifiedControls) {
        const TObjectInfo info = FChangesList.value(thing);
        changes.append(info);
        if (AChangedTables && !AChangedTables->contains(info.Table))
            AChangedTables->append(info.Table);
    }
    return changes;
}

void TChangesInspector::RemoveControl(TThing AControl, bool AComplete)
{
    FListOfModifiedControls.removeOne(AControl);
    // Without AComplete the record stays, so a later scan still compares with the same old value.
    if (AComplete)
        FChangesList.remove(AControl);
}

void TChangesInspector::ResumeMonitoring(bool AForce)
{
    // From 3 the counter goes to 2 and monitoring stays paused; with AForce it goes straight to 0.
    if (AForce || FStopMonitoring == 1)
        FStopMonitoring = 0;
    else if (FStopMonitoring > 0)
        --FStopMonitoring;
}

void TChangesInspector::Clear()
{
    // With nothing to clear the event is not fired. The stop counter is left as it is in either
    // case.
    if (FChangesList.isEmpty() && FListOfModifiedControls.isEmpty() && !FEditingMode)
        return;
    FChangesList.clear();
    FListOfModifiedControls.clear();
    FEditingMode = false;
    Fire();
}

}  // namespace tb
