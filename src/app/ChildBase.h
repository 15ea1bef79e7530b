#pragma once
// The base of every window that opens in the main window's MDI area: a
// caption band with an online-help button, one life cycle with user-action
// logging, a counter that holds back data refreshes while the window is
// being built, a re-initialisation step that also runs after every
// reconnect, the window's dock layout and its saved window state.
//
// Create children with TfmChildBase::Create<T>(ui, ...): the window keeps
// the program's UI context it is given, and the creation step (FormCreate,
// the reconnect handler, ReinitChildForm) needs the finished object, so it
// runs right after the constructor. GUI thread.

#include "app/DialogBase.h"
#include "app/UiServices.h"

#include <QtWidgets/QMainWindow>

#include <functional>

class QLabel;
class QMdiSubWindow;
class QToolButton;
namespace tb {

class TJDGradientPanel;

class ITbChildBase {
public:
    virtual ~ITbChildBase() = default;
    virtual void SaveFormState() = 0;
    virtual void ReinitChildForm() = 0;
    virtual void DisableFormDataRefresh() = 0;
    virtual void EnableFormDataRefresh() = 0;
    virtual bool CanFormDataRefresh() const = 0;
};

class IChildObserver {
public:
    virtual ~IChildObserver() = default;
    virtual void ObservedChange() = 0;
    virtual void RefreshWhenActive() = 0;
};

class TfmChildBase : public QMainWindow,
                     public ITbBaseForm,
                     public ITbChildBase,
                     public IChildObserver,
                     public IUiServicesHolder {
    Q_OBJECT

public:
    explicit TfmChildBase(
        QWidget* AOwner = nullptr, const QString& ACaption = QStringLiteral("Child"));
    ~TfmChildBase() override;

    template <class T, class... Args> static T* Create(TUiServices& AUi, Args&&... AArgs)
    {
        CheckCreate(T::staticMetaObject);
        auto* child = new T(std::forward<Args>(AArgs)...);
        static_cast<TfmChildBase*>(child)->FUi = &AUi;
        child->DoCreate();
        return child;
    }
    // The check a window class passes before a window of it is made: the
    // users and rights subsystem refuses (throws EUserAccessDenied) a class
    // whose right the signed-in user lacks. Without one every class passes.
    using TCreateCheck = std::function<void(const QString& AClassName)>;
    static void SetCreateCheck(TCreateCheck ACheck);
    // Throws what the check throws.
    static void CheckCreate(const QMetaObject& AClass);
    // The context the window was made with; throws EProgrammingError for a
    // window made without one.
    TUiServices& Ui() const;
    TUiServices* HeldUiServices() const override { return FUi; }
    // FormCreate, then the reconnect handler and one ReinitChildForm.
    void DoCreate();

    void ReinitChildForm() override;
    virtual bool KeepDataOnActivate() { return true; }
    void ObservedChange() override { }
    void RefreshWhenActive() override;
    virtual void RefreshFormData() { }
    virtual bool UseSharedLookAndFeel() { return true; }

    void DisableFormDataRefresh() override { ++FCanFormDataRefresh; }
    void EnableFormDataRefresh() override
    {
        if (--FCanFormDataRefresh < 0)
            FCanFormDataRefresh = 0;
    }
    bool CanFormDataRefresh() const override { return FCanFormDataRefresh == 0; }
    void SaveFormState() override;
    void RestoreFormState();
    bool RestorePending() const { return FNeedRestoreChildFormState; }
    Qt::WindowStates SavedWindowState() const { return FSavedWindowsState; }

    // The activation step: refresh when held data are to be renewed.
    void FormActivate();
    bool IsActiveChild() const;
    QMdiSubWindow* SubWindow() const;

    QString HelpStringName;
    bool SkipSaveGridStates = false;
    bool NeedRefreshOnActivate = false;
    QString HelpTopic() const;

    TJDGradientPanel* GradientPanel1() const { return FBand; }
    QLabel* lbCaption() const { return FCaption; }
    QToolButton* HelpDefBtn() const { return FHelpButton; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    QWidget* StateWindow() const;

private:
    void HookSubWindow();
    TUiServices* FUi = nullptr;
    int FCanFormDataRefresh = 0;
    bool FNeedRestoreChildFormState = false;
    Qt::WindowStates FSavedWindowsState = Qt::WindowNoState;
    bool FCreated = false;
    QString FStatisticsName;  // the class name the usage statistics know it by
    bool FRestoredGridState = false;
    bool FShownOnce = false;
    QPointer<QMdiSubWindow> FHookedSubWindow;
    TJDGradientPanel* FBand;
    QLabel* FCaption;
    QToolButton* FHelpButton;
};

}  // namespace tb
