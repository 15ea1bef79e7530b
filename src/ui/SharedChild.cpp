/*
 * Runs the content of an entity window: controllers made and freed, layout saved and restored,
 * unposted edits resolved. ReinitChildForm starts it once, joining the reconnect lists and then
 * running ReleaseContent and LoadContent, the same pair a reconnect calls later. ReleaseContent
 * saves the layout while the controllers exist and frees them last; LoadContent creates them
 * before it restores. A deferred delete stops the content in event, and the destructor repeats the
 * release for a window deleted directly. The functions at the end place child windows in the main
 * window's MDI area.
 */
#include "ui/SharedChild.h"

#include "app/ComponentUtils.h"
#include "app/CoreDialogs.h"

#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/TbCore.h"
#include "app/UiServices.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/EntityEditor.h"
#include "ui/FrameBaseModelEditor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {
// The splash of the loading page stays at least this long unless the
// working page comes back; the user cannot click it away.
constexpr int kLoadingSplashSeconds = 60;

// A QPointer turns null when its list is destroyed, so a list that has gone sends the lookups
// below back to the core's lists.
QPointer<TObservable> GBeforeReconnect;
QPointer<TObservable> GAfterReconnect;

TObservable* BeforeReconnectList()
{
    if (GBeforeReconnect)
        return GBeforeReconnect.data();
    return TbCore() ? TbCore()->BeforeReconnectActions() : nullptr;
}

TObservable* AfterReconnectList()
{
    if (GAfterReconnect)
        return GAfterReconnect.data();
    return TbCore() ? TbCore()->AfterReconnectActions() : nullptr;
}

void LeaveReconnectLists(TfmSharedChild* AWindow)
{
    UnregisterUnpostedEdits(AWindow);
    if (TObservable* before = BeforeReconnectList())
        before->RemoveOwnedEvents(AWindow);
    if (TObservable* after = AfterReconnectList())
        after->RemoveOwnedEvents(AWindow);
}

// One entity controller of a window with edits not posted yet, of either generation.
struct TUnpostedController {
    TControllerBaseEntity* Controller = nullptr;
    TControllerBaseEntityOld* Old = nullptr;
};

// The window's controllers whose editors hold edits not posted yet; what
// is being typed in an open cell or an HTML editor is taken in first.
QList<TUnpostedController> UnpostedControllers(QObject& AWindow)
{
    QList<TUnpostedController> found;
    for (QObject* child : AWindow.findChildren<QObject*>()) {
        if (auto* controller = dynamic_cast<TControllerBaseEntity*>(child)) {
            IEntityEditor* editor = controller->Editor();
            if (!editor)
                continue;
            // The commit must come before Modified: text still in an open cell might otherwise not
            // count as a change, and the editor would be passed over.
            editor->CommitOpenEdit();
            if (editor->Modified())
                found.append({controller, nullptr});
        } else if (auto* old = dynamic_cast<TControllerBaseEntityOld*>(child)) {
            if (old->HasUnsavedEdits())
                found.append({nullptr, old});
        }
    }
    return found;
}
}  // namespace

void TfmSharedChild::SetReconnectLists(TObservable* ABefore, TObservable* AAfter)
{
    GBeforeReconnect = ABefore;
    GAfterReconnect = AAfter;
}

TConnectionInfoMdiChild::TConnectionInfoMdiChild(QWidget* AOwner, const QString& ACaption)
    : TfmChildBase(AOwner, ACaption), Fci(GetConnectionInfo(AOwner))
{
}

TDockSite::TDockSite(QWidget* AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("dksMain"));
    // A QMainWindow is a top-level window by default; Qt::Widget lets it sit inside the working
    // page's layout.
    setWindowFlags(Qt::Widget);
    setDockNestingEnabled(true);
}

void TDockSite::SaveFormStorage(TFormStorage& AStorage)
{
    AStorage.WriteValue(
        QStringLiteral("dksMain.State"), QString::fromLatin1(saveState().toBase64()));
}

void TDockSite::RestoreFormStorage(TFormStorage& AStorage)
{
    // With nothing stored the docks stay as they were built. restoreState finds docks by object
    // name, so the panels must exist before this runs.
    const QByteArray state = AStorage.ReadBytes(QStringLiteral("dksMain.State"));
    if (!state.isEmpty())
        restoreState(state);
}

// Builds only the empty skeleton: CreateControllers is pure virtual and cannot be reached from
// here, so the content waits for ReinitChildForm.
TfmSharedChild::TfmSharedChild(QWidget* AOwner, const QString& ACaption)
    : TConnectionInfoMdiChild(AOwner, ACaption)
{
    setObjectName(QStringLiteral("fmSharedChild"));
    FMain = new QStackedWidget(this);
    FMain->setObjectName(QStringLiteral("pcMain"));
    FWork = new QWidget(FMain);
    FWork->setObjectName(QStringLiteral("tsWork"));
    auto* workLayout = new QVBoxLayout(FWork);
    workLayout->setContentsMargins(0, 0, 0, 0);
    FDockSite = new TDockSite(FWork);
    workLayout->addWidget(FDockSite);
    FLoad = new QWidget(FMain);
    FLoad->setObjectName(QStringLiteral("tsLoad"));
    FMain->addWidget(FWork);
    FMain->addWidget(FLoad);
    FMain->setCurrentWidget(FWork);
    setCentralWidget(FMain);

    FHintTimer.setInterval(1000);
    connect(&FHintTimer, &QTimer::timeout, this, [this] { HintTimerTick(); });
    FHintTimer.start();
    OnShowHint = nullptr;
}

TfmSharedChild::~TfmSharedChild()
{
    // Out of the lists before anything is freed, so that a reconnect cannot call into a
    // half-destroyed window.
    LeaveReconnectLists(this);
    // Deleted directly: the panels the controllers fill are still there.
    try {
        ReleaseControllers();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmSharedChild.Destroy"));
    }
}

void TfmSharedChild::ReleaseControllers()
{
    // With a master added first and its detail second, the detail is popped and freed at the end
    // of the first pass, the master in the second. The list is tested afresh on each pass, so a
    // part added meanwhile is freed too.
    while (!FControllers.empty()) {
        // Out of the list first: what its destructor does sees the rest only.
        std::unique_ptr<TOwnedPart> last = std::move(FControllers.back());
        FControllers.pop_back();
    }
}

void TfmSharedChild::ReinitChildForm()
{
    // The first run is the end of the window's creation, when the subclass
    // exists: the window joins the reconnect lists and builds its content.
    if (!FContentStarted) {
        // Set before the start, so that a repeated call cannot join the lists twice, even when
        // StartContent throws.
        FContentStarted = true;
        StartContent();
    }
    TConnectionInfoMdiChild::ReinitChildForm();
}

void TfmSharedChild::StartContent()
{
    RegisterUnpostedEdits(this);
    if (TObservable* before = BeforeReconnectList())
        before->AddEvent(
            TNotifyEvent(this, &TfmSharedChild::ReleaseContent), TPriorityOfEvent::pNormal);
    if (TObservable* after = AfterReconnectList())
        after->AddEvent(
            TNotifyEvent(this, &TfmSharedChild::LoadContent), TPriorityOfEvent::pNormal);
    ReleaseContent(this);
    LoadContent(this);
}

void TfmSharedChild::StopContent()
{
    // The destructor does not test this flag: it runs the same two steps again, by then normally
    // with no controllers left.
    if (FContentStopped)
        return;
    FContentStopped = true;
    LeaveReconnectLists(this);
    try {
        ReleaseControllers();
    } catch (...) {
        LogException(
            std::current_exception(), MetaClassName(this) + QStringLiteral(".ReleaseControllers"));
    }
}

QStringList TfmSharedChild::UnpostedEditors()
{
    QStringList names;
    for (const TUnpostedController& found : UnpostedControllers(*this)) {
        const QString name =
            found.Controller ? found.Controller->EditorName() : found.Old->EditorName();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

bool TfmSharedChild::PostUnposted()
{
    for (const TUnpostedController& found : UnpostedControllers(*this)) {
        // Stops at the first failed post: of three editors where the second fails, the first stays
        // posted and the third is not tried.
        const bool posted = found.Controller ? found.Controller->Editor()->ApplyChanges()
                                             : found.Old->PostUnsavedEdits();
        if (!posted)
            return false;
    }
    return true;
}

void TfmSharedChild::DiscardUnposted()
{
    for (const TUnpostedController& found : UnpostedControllers(*this)) {
        if (found.Controller)
            found.Controller->Editor()->CancelChanges();
        else
            found.Old->DiscardUnsavedEdits();
    }
}

TFormStorage& TfmSharedChild::fsSharedChild()
{
    // Named after the window's own class, known once it is built.
    if (!FFormStorage)
        FFormStorage = std::make_unique<TFormStorage>(MetaClassName(this));
    return *FFormStorage;
}

bool TfmSharedChild::IsLoading() const
{
    return FMain->currentWidget() == FLoad;
}

void TfmSharedChild::SetIsLoading(bool AValue)
{
    // Without this return, a second ReleaseContent in a row would show the splash again and break
    // the pairing of ShowSplash with HideSplash.
    if (AValue == IsLoading())
        return;
    if (AValue) {
        FMain->setCurrentWidget(FLoad);
        TfmSplash::ShowSplash(kLoadingSplashSeconds, false);
    } else {
        FMain->setCurrentWidget(FWork);
        TfmSplash::HideSplash(true, -1);
    }
}

void TfmSharedChild::ReleaseContent(QObject*)
{
    SetIsLoading(true);
    // Saved while the controllers are still there; after ReleaseControllers the panels they own
    // could already be gone.
    BroadcastFormStorage(this, fsSharedChild(), TFormStorageOperation::Save);
    // The close handlers run (subscribers, the child base's log and window
    // state); the window stays open whatever they answer.
    QCloseEvent close;
    // A new QCloseEvent starts accepted. Ignored in advance, it passes by the question in
    // closeEvent and goes straight to the base class's closeEvent.
    close.ignore();
    QCoreApplication::sendEvent(this, &close);
    ReleaseControllers();
}

void TfmSharedChild::LoadContent(QObject*)
{
    // The controllers come first because the restore needs their panels. If one fails to build,
    // the exception leaves the loading page showing.
    CreateControllers();
    BroadcastFormStorage(this, fsSharedChild(), TFormStorageOperation::Restore);
    SetIsLoading(false);
}

QDockWidget* TfmSharedChild::AddDockPanel(
    const QString& AName, const QString& ACaption, Qt::DockWidgetArea AArea)
{
    auto* panel = new QDockWidget(ACaption, FDockSite);
    // saveState and restoreState know a dock by its object name, so AName must be unique in the
    // window and stay the same between runs.
    panel->setObjectName(AName);
    panel->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* content = new QWidget(panel);
    content->setObjectName(AName + QStringLiteral("Content"));
    panel->setWidget(content);
    FDockSite->addDockWidget(AArea, panel);
    return panel;
}

void TfmSharedChild::fsSharedChildSavePlacement()
{
    BroadcastFormStorage(this, fsSharedChild(), TFormStorageOperation::Save);
}

void TfmSharedChild::fsSharedChildRestorePlacement()
{
    BroadcastFormStorage(this, fsSharedChild(), TFormStorageOperation::Restore);
}

void TfmSharedChild::showEvent(QShowEvent* AEvent)
{
    TConnectionInfoMdiChild::showEvent(AEvent);
    // Only the first show restores; a later one, such as after hiding, would otherwise undo what
    // the user has rearranged.
    if (!FPlacementRestored) {
        FPlacementRestored = true;
        fsSharedChildRestorePlacement();
    }
    if (OnShowHint)
        FHintTimer.start();
}

void TfmSharedChild::closeEvent(QCloseEvent* AEvent)
{
    // The close a reconnect sends comes refused: the window stays anyway.
    if (AEvent->isAccepted()) {
        bool mayClose = false;
        try {
            // The user is asked only when CanAskUser allows it, UnattendedCloseMs is 0 and no
            // automated task runs. Otherwise, or without UI services, ResolveUnpostedBeforeClose
            // gets null in place of the questions.
            const bool mayAsk = CanAskUser() && UnattendedCloseMs() == 0
                && !(TbCore() && TbCore()->IsAutomatedTask());
            TUiServices* ui = mayAsk ? HeldUiServices() : nullptr;
            mayClose = ResolveUnpostedBeforeClose(*this, ui ? &ui->Questions() : nullptr);
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TfmSharedChild.FormCloseQuery"));
        }
        if (!mayClose) {
            AEvent->ignore();
            return;
        }
    }
    TConnectionInfoMdiChild::closeEvent(AEvent);
}

bool TfmSharedChild::event(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::DeferredDelete) {
        // Still whole: the controllers go before the subclass does.
        try {
            fsSharedChildSavePlacement();
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TfmSharedChild.Destroy"));
        }
        StopContent();
    }
    // For a deferred delete the base call ends in the destruction of this object, so nothing may
    // touch the window after it.
    return TConnectionInfoMdiChild::event(AEvent);
}

// Waits for the window to become the active child, looking once a second, then calls OnShowHint
// one time. A window outside the main window stops waiting, until showEvent starts the timer again
// if a handler is set.
void TfmSharedChild::HintTimerTick()
{
    const TUiServices* ui = HeldUiServices();
    const TfmMain* main = ui ? ui->OpenWindow<TfmMain>() : nullptr;
    if (!main || !main->isAncestorOf(this)) {
        FHintTimer.stop();
        return;
    }
    if (IsActiveChild()) {
        FHintTimer.stop();
        if (OnShowHint)
            OnShowHint(this);
        return;
    }
    FHintTimer.start();
}

TfmChildBase* ShowSingleChild(
    TUiServices& AUi, TfmChildBase* AOpen, const std::function<TfmChildBase*()>& ACreate)
{
    if (AOpen) {
        if (QMdiSubWindow* sub = AOpen->SubWindow())
            sub->mdiArea()->setActiveSubWindow(sub);
        AOpen->show();
        return AOpen;
    }
    TfmChildBase* window = ACreate();
    ShowChildMaximized(AUi, window);
    return window;
}

void ShowChildMaximized(TUiServices& AUi, TfmChildBase* AWindow)
{
    // The main window the context was handed to.
    TfmMain* main = AUi.OpenWindow<TfmMain>();
    QMdiArea* area = main ? main->MdiArea() : nullptr;
    // The window's own flag serves when it stands alone, the sub-window's when the MDI area holds
    // it: a closed sub-window would otherwise stay hidden in the area.
    AWindow->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(AWindow);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
    } else {
        AWindow->show();
    }
}

}  // namespace tb
