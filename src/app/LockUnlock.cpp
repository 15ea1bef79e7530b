/*
 * Counts nested disable and enable calls for datasets, child forms, repainting and actions, and
 * changes real state only when a counter leaves zero or returns to it. The first dataset or form
 * disable records what it touched in FSaveDatasets or FSaveForms, and the last enable walks that
 * record, so a dataset destroyed in between has to be taken off the list first. The refresh calls
 * keep no count here: they are passed on to the child windows by slot name.
 */
#include "app/LockUnlock.h"

#include "app/ComponentUtils.h"
#include "foundation/LogFacade.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace tb {

namespace {

// Stops at zero, so a surplus EnableActionUpdate cannot push the count to -1, where
// IsActionEnabled, which tests for exactly 0, would report a lock.
void Down(int& ACounter)
{
    if (ACounter > 0)
        --ACounter;
}

void InvokeOnChildren(const char* ASlot)
{
    QMdiArea* area = MainMdiArea();
    if (!area)
        return;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    // indexOfMethod wants the full signature, so "EnableFormDataRefresh" is looked up as
    // "EnableFormDataRefresh()"; content without that slot is skipped.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (QWidget* content = (*it)->widget())
            if (content->metaObject()->indexOfMethod(QByteArray(ASlot) + "()") >= 0)
                QMetaObject::invokeMethod(content, ASlot);
}

}  // namespace

void TLockUnlock::SetDatasetSource(std::function<QList<ILockableDataSet*>()> ASource)
{
    FDatasetSource = std::move(ASource);
}

void TLockUnlock::DisableActiveDatasets()
{
    if (!FDatasetSource)
        return;  // no main connection: nothing to lock, and nothing counted
    if (FDisableDSCount == 0) {
        FSaveDatasets.clear();
        try {
            const QList<ILockableDataSet*> datasets = FDatasetSource();
            for (auto it = datasets.crbegin(); it != datasets.crend(); ++it) {
                // Only active datasets are recorded, so the last enable does not touch those that
                // were closed when the lock began.
                if ((*it)->IsActive()) {
                    FSaveDatasets << *it;
                    (*it)->DisableControls();
                }
            }
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TLockUnlock.LockActiveDatasets"));
        }
    }
    ++FDisableDSCount;
}

void TLockUnlock::EnableActiveDatasets()
{
    if (FDisableDSCount == 0)
        return;
    if (--FDisableDSCount > 0)
        return;
    // The member is emptied before the calls, so EnableControls may lead to
    // RemoveDataSetFromLockList without changing the list being walked.
    const QList<ILockableDataSet*> saved = std::exchange(FSaveDatasets, {});
    for (ILockableDataSet* dataset : saved)
        if (!dataset->IsDestroying())
            dataset->EnableControls();
}

void TLockUnlock::DisableChildForms()
{
    QMdiArea* area = MainMdiArea();
    if (!area)
        return;
    if (FDisableFormsCount == 0) {
        FSaveForms.clear();
        try {
            for (QMdiSubWindow* window : area->subWindowList()) {
                FSaveForms << window;
                window->setEnabled(false);
            }
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TLockUnlock.DisableChildForms"));
        }
    }
    ++FDisableFormsCount;
}

void TLockUnlock::EnableChildForms()
{
    if (FDisableFormsCount == 0)
        return;
    if (--FDisableFormsCount > 0)
        return;
    const QList<QPointer<QWidget>> saved = std::exchange(FSaveForms, {});
    // A form destroyed while locked has left a null QPointer, which is skipped.
    for (const QPointer<QWidget>& form : saved)
        if (form)
            form->setEnabled(true);
}

void TLockUnlock::DisableFormDatasetUpdate()
{
    DisableActiveDatasets();
    DisableChildForms();
}

void TLockUnlock::EnableFormDatasetUpdate()
{
    EnableActiveDatasets();
    EnableChildForms();
}

void TLockUnlock::LockApplicationRedraw()
{
    if (FLockRedrawCount == 0)
        if (QMdiArea* area = MainMdiArea())
            area->setUpdatesEnabled(false);
    ++FLockRedrawCount;
}

void TLockUnlock::UnLockApplicationRedraw()
{
    if (FLockRedrawCount == 0)
        return;
    // After two locks the first unlock leaves 1 and returns; the second reaches 0 and repaints
    // what changed meanwhile.
    if (--FLockRedrawCount > 0)
        return;
    if (QMdiArea* area = MainMdiArea()) {
        area->setUpdatesEnabled(true);
        area->update();
    }
}

void TLockUnlock::EnableActionUpdate()
{
    Down(FLockActionCount);
}

void TLockUnlock::DisableFormDataRefresh()
{
    InvokeOnChildren("DisableFormDataRefresh");
}

void TLockUnlock::EnableFormDataRefresh()
{
    InvokeOnChildren("EnableFormDataRefresh");
}

bool TLockUnlock::GetIsFormDisabled(const QWidget* AForm) const
{
    for (const QPointer<QWidget>& form : FSaveForms)
        if (form == AForm)
            return true;
    return false;
}

void TLockUnlock::RemoveDataSetFromLockList(ILockableDataSet* ADataSet)
{
    FSaveDatasets.removeAll(ADataSet);
}

void TLockUnlock::RemoveDataSetFromLockList(const QObject* AOwner)
{
    FSaveDatasets.removeIf(
        [AOwner](ILockableDataSet* ADataSet) { return ADataSet->Owner() == AOwner; });
}

void TLockUnlock::RemoveFormFromLockList(QWidget* AForm)
{
    // The cast picks the overload that compares owners, so the form's datasets leave the list
    // together with the form.
    RemoveDataSetFromLockList(static_cast<const QObject*>(AForm));
    FSaveForms.removeIf([AForm](const QPointer<QWidget>& AEntry) { return AEntry == AForm; });
}

bool TLockUnlock::IsAppRedrawLocked() const
{
    // Also true without an MDI area, even at a count of 0.
    return MainMdiArea() == nullptr || FLockRedrawCount >= 1;
}

TLockUnlock& LockUnlock()
{
    static TLockUnlock instance;
    return instance;
}

}  // namespace tb
