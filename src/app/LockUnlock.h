#pragma once
// Nested locks for long operations: repainting of the main window's MDI
// area, the controls of the open datasets of the main connection, the MDI
// child windows, and the update of actions. Each disable has a matching
// enable; only the outermost pair takes effect. Main thread only.

#include <QtCore/QList>
#include <QtCore/QPointer>

#include <functional>

class QMdiSubWindow;
class QObject;
class QWidget;

namespace tb {

// A dataset as the lock sees it.
class ILockableDataSet {
public:
    virtual ~ILockableDataSet() = default;
    virtual bool IsActive() const = 0;
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual bool IsDestroying() const { return false; }
    // The window or component that owns it (for RemoveFormFromLockList).
    virtual QObject* Owner() const { return nullptr; }
};

class TLockUnlock {
public:
    // The datasets of the main connection, in creation order; unset while
    // there is no main connection.
    void SetDatasetSource(std::function<QList<ILockableDataSet*>()> ASource);

    void DisableActiveDatasets();
    void EnableActiveDatasets();
    void DisableChildForms();
    void EnableChildForms();
    void DisableFormDatasetUpdate();
    void EnableFormDatasetUpdate();
    void LockApplicationRedraw();
    void UnLockApplicationRedraw();
    void DisableActionUpdate() { ++FLockActionCount; }
    void EnableActionUpdate();
    // Calls the child windows' own slot of that name, last child first.
    void DisableFormDataRefresh();
    void EnableFormDataRefresh();

    bool GetIsFormDisabled(const QWidget* AForm) const;
    void RemoveDataSetFromLockList(ILockableDataSet* ADataSet);
    void RemoveDataSetFromLockList(const QObject* AOwner);
    void RemoveFormFromLockList(QWidget* AForm);

    bool IsAppRedrawLocked() const;
    bool IsActionEnabled() const { return FLockActionCount == 0; }
    int DisableDSCount() const { return FDisableDSCount; }

private:
    std::function<QList<ILockableDataSet*>()> FDatasetSource;
    QList<ILockableDataSet*> FSaveDatasets;
    QList<QPointer<QWidget>> FSaveForms;
    int FDisableDSCount = 0;
    int FDisableFormsCount = 0;
    int FLockRedrawCount = 0;
    int FLockActionCount = 0;
};

TLockUnlock& LockUnlock();

}  // namespace tb
