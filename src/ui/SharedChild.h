#pragma once
// The entity child window: the skeleton of every entity window (products,
// manufacturers, customers, orders ...). It is bound to the shop connection
// information, has a loading page and a working page with a docking site
// for the window's list, editor and image panels, keeps the window's layout
// in its form storage, and tears its controllers down before every
// reconnect of the main connection and builds them again after it, on the
// new connection, with the layout restored; what its editors hold not
// posted yet is offered to the reconnect's question first. A subclass only
// creates its controllers and hands them to the window, which owns them.
// GUI thread.
//
// Create windows with TfmChildBase::Create<T>(ui, ...). A window freed with
// deleteLater (closing it does that) frees its controllers while it is
// whole; one deleted directly frees them once its subclass is gone, while
// the panels they fill are still there.

#include "app/ChildBase.h"
#include "app/StartPageManager.h"
#include "app/UiServices.h"
#include "app/UnpostedEdits.h"
#include "foundation/KqObject.h"
#include "foundation/Observable.h"
#include "model/ConnectionInfoBase.h"
#include "ui/FormStorage.h"

#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QDockWidget;
class QStackedWidget;

namespace tb {

class TConnectionInfoMdiChild : public TfmChildBase, public ICiGetter {
    Q_OBJECT

public:
    explicit TConnectionInfoMdiChild(
        QWidget* AOwner = nullptr, const QString& ACaption = QStringLiteral("Child"));
    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }
    TConnectionInfoBase* ci() const { return Fci; }

private:
    TConnectionInfoBase* Fci;
};

// The docking site of the working page; its arrangement is part of the
// window's layout.
class TDockSite : public QMainWindow, public IFormStorageClient {
    Q_OBJECT

public:
    explicit TDockSite(QWidget* AParent = nullptr);
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;
};

class TfmSharedChild : public TConnectionInfoMdiChild, public IUnpostedEdits {
    Q_OBJECT

public:
    explicit TfmSharedChild(
        QWidget* AOwner = nullptr, const QString& ACaption = QStringLiteral("Shared Child"));
    ~TfmSharedChild() override;

    bool UseSharedLookAndFeel() override { return false; }

    bool IsLoading() const;
    void SetIsLoading(bool AValue);

    // Before every reconnect: loading page, layout saved, close handlers
    // run (the window stays), controllers freed.
    void ReleaseContent(QObject* ASender);
    // After every reconnect: controllers created, layout restored, working page.
    void LoadContent(QObject* ASender);

    // A dock panel of the working page (owned by the docking site).
    QDockWidget* AddDockPanel(const QString& AName, const QString& ACaption,
        Qt::DockWidgetArea AArea = Qt::LeftDockWidgetArea);

    QStackedWidget* pcMain() const { return FMain; }
    QWidget* tsWork() const { return FWork; }
    QWidget* tsLoad() const { return FLoad; }
    TDockSite* dksMain() const { return FDockSite; }
    TFormStorage& fsSharedChild();
    QTimer* tmrHintTimer() { return &FHintTimer; }

    std::function<void(TfmSharedChild* ASender)> OnShowHint;

    void ReinitChildForm() override;

    // The edits of the window's editors (of either controller generation)
    // that are not posted yet, as the reconnect's question sees them.
    QStringList UnpostedEditors() override;
    bool PostUnposted() override;
    void DiscardUnposted() override;

    // The reconnect lists windows join: the running core's, unless others
    // are set (a core that does not run the program, in tests).
    static void SetReconnectLists(TObservable* ABefore, TObservable* AAfter);

protected:
    // Makes the controllers on the current connection, after every reconnect
    // (and the first time), handing each to OwnController.
    virtual void CreateControllers() = 0;
    // The window owns APart (a controller, or a part the controllers need,
    // such as a panel) until the next reconnect or until it goes; the parts
    // are freed the last one first, so a detail goes before its master.
    template <class T> T* OwnController(std::unique_ptr<T> APart)
    {
        T* part = APart.get();
        FControllers.push_back(std::make_unique<TOwnedPartOf<T>>(std::move(APart)));
        return part;
    }

    void showEvent(QShowEvent* AEvent) override;
    // A close asks first about the edits not posted yet: posted (the window
    // stays when their post fails), dropped, or kept with the window.
    void closeEvent(QCloseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    struct TOwnedPart {
        virtual ~TOwnedPart() = default;
    };
    template <class T> struct TOwnedPartOf final : TOwnedPart {
        explicit TOwnedPartOf(std::unique_ptr<T> APart) : Part(std::move(APart)) { }
        std::unique_ptr<T> Part;
    };
    // Frees the owned parts, the last one first.
    void ReleaseControllers();
    void StartContent();
    void StopContent();
    void HintTimerTick();
    void fsSharedChildSavePlacement();
    void fsSharedChildRestorePlacement();

    QStackedWidget* FMain;
    QWidget* FWork;
    QWidget* FLoad;
    TDockSite* FDockSite;
    std::unique_ptr<TFormStorage> FFormStorage;
    QTimer FHintTimer;
    bool FContentStarted = false;
    bool FContentStopped = false;
    bool FPlacementRestored = false;
    std::vector<std::unique_ptr<TOwnedPart>> FControllers;
};

// A child window that is open once: AOpen brought forward when there is
// one, else the window ACreate makes, maximized in the context's main window
// (on its own when the context has none); closing it deletes it.
TfmChildBase* ShowSingleChild(
    TUiServices& AUi, TfmChildBase* AOpen, const std::function<TfmChildBase*()>& ACreate);
// A new child window shown maximized in the context's main window (on its
// own when the context has none); closing it deletes it.
void ShowChildMaximized(TUiServices& AUi, TfmChildBase* AWindow);

// How every entity window opens: the open window of class T in the context
// brought forward, or a new one made with it, as ShowSingleChild shows it.
template <class T> T* ShowEntityWindowOf(TUiServices& AUi)
{
    return static_cast<T*>(
        ShowSingleChild(AUi, AUi.OpenWindow<T>(), [&AUi] { return TfmChildBase::Create<T>(AUi); }));
}

// Offers the window of class T as a start page, opened by the main window's
// command AActionName (at start, beside the command's registration).
template <class T> void RegisterEntityStartPage(const QString& AActionName)
{
    RegisterStartPageCommand(AActionName, MetaClassName(T::staticMetaObject));
}

}  // namespace tb
