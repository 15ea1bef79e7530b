/*
 * Carries an MDI child window through its shared life: a plain constructor, a creation step on the
 * finished object, first show, activation, close and destruction. DoCreate does the
 * class-dependent setup; showEvent calls it for a window that has not been through it, and
 * FCreated keeps it to one run. It raises the refresh counter and ends in ReinitChildForm, which
 * lowers it, so FormActivate cannot reload data in between. Activation comes from the subwindow's
 * state signal inside an MDI area and from WindowActivate outside one.
 */
#include "app/ChildBase.h"

#include "app/AnalyticTracker.h"
#include "app/PopupTrackState.h"
#include "app/ReconnectHandlers.h"
#include "app/StartPageManager.h"
#include "app/TbDockingManager.h"
#include "app/UiServices.h"
#include "app/UserActionLog.h"
#include "foundation/Exception.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/widgets/GradientPanel.h"
#include "platform/widgets/SystemColors.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {
const QString kChildCreate =
    QStringLiteral("User \"%s\" is trying to create \"%s\" MDI Child form");
const QString kChildShow = QStringLiteral("User \"%s\" showing \"%s\" MDI Child form");
const QString kChildClose = QStringLiteral("User \"%s\" closing \"%s\" MDI Child form");
const QString kChildDestroy = QStringLiteral("User \"%s\" destroying \"%s\" MDI Child form");
}  // namespace

namespace {

// The local static is built on the first call, so a check can be set or asked for at any point of
// program start.
TfmChildBase::TCreateCheck& ChildBaseCreateCheck()
{
    static TfmChildBase::TCreateCheck check;
    return check;
}

}  // namespace

void TfmChildBase::SetCreateCheck(TCreateCheck ACheck)
{
    ChildBaseCreateCheck() = std::move(ACheck);
}

// Runs before the new in Create, so a check that throws leaves no half-made window behind.
void TfmChildBase::CheckCreate(const QMetaObject& AClass)
{
    if (const TCreateCheck& check = ChildBaseCreateCheck())
        check(MetaClassName(AClass));
}

TfmChildBase::TfmChildBase(QWidget* AOwner, const QString& ACaption) : QMainWindow(AOwner)
{
    setObjectName(QStringLiteral("fmChildBase"));
    setWindowTitle(ACaption);
    // An accepted close also deletes the window, so a pointer kept elsewhere must be a QPointer or
    // be dropped.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(830, 488);
    FBand = new TJDGradientPanel(this);
    FBand->setObjectName(QStringLiteral("GradientPanel1"));
    FBand->setFixedHeight(36);
    FBand->BkGround().SetBeginColor(tb::colors::clGradientInactiveCaption);
    FBand->BkGround().SetEndColor(tb::colors::clGradientInactiveCaption);
    FBand->BkGround().SetForceFill(true);
    FCaption = new QLabel(QStringLiteral("Caption"), FBand);
    FCaption->setObjectName(QStringLiteral("lbCaption"));
    FCaption->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    f.setPixelSize(19);
    FCaption->setFont(f);
    FCaption->setGeometry(8, 0, 600, 36);
    FHelpButton = new QToolButton(FBand);
    FHelpButton->setObjectName(QStringLiteral("HelpDefBtn"));
    FHelpButton->setToolTip(QStringLiteral("Online Help"));
    FHelpButton->setCursor(Qt::PointingHandCursor);
    FHelpButton->setAutoRaise(true);
    FHelpButton->resize(34, 33);
    FHelpButton->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    // HelpTopic is asked at the click, so a HelpStringName set long after construction still
    // counts.
    connect(FHelpButton, &QToolButton::clicked, this, [this] { OpenHelpTopic(HelpTopic()); });
    FBand->hide();
}

void TfmChildBase::DoCreate()
{
    if (FCreated)
        return;
    // Set before the work, so a show caused by one of the steps below cannot start creation a
    // second time.
    FCreated = true;
    if (FUi)
        FUi->WindowOpened(this);
    // Made to the end now, so the class name is the window's own.
    FStatisticsName = MetaClassName(this);
    if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
        tracker->SendEvent(TActionTypes::atOpen, FStatisticsName);
    // FormCreate
    FRestoredGridState = false;
    // Takes the counter from 0 to 1; ReinitChildForm at the end brings it back to 0. An override
    // of ReinitChildForm must therefore call the base one, or activation never refreshes the
    // window.
    DisableFormDataRefresh();
    // This and the next line wipe what a derived constructor put there; set such values in
    // ReinitChildForm or later.
    HelpStringName.clear();
    NeedRefreshOnActivate = false;
    if (const auto services = CommonUtilsMethods()) {
        services->RunOnCreateDestroyObjectNotifyProc(this, true);
        if (UseSharedLookAndFeel())
            services->ChangePriceEditMasks(this, {});
    }
    FHelpButton->move(FBand->width() - FHelpButton->width() - 4, 2);
    LogUserAction(kChildCreate, windowTitle());
    if (TTbDockingManager* docking = TTbDockingManager::Instance())
        docking->LoadDockingLayout(this);
    // Undoes a show made in a derived constructor; a window that wants the band shows it from
    // ReinitChildForm on.
    FBand->hide();
    SaveFormState();
    // Then: reconnects re-initialise the window too.
    RegisterReconnectHandler(this, &TfmChildBase::ReinitChildForm);
    ReinitChildForm();
}

// The derived part is already gone here, so the class name can no longer be asked for;
// FStatisticsName kept it from DoCreate.
TfmChildBase::~TfmChildBase()
{
    // An exception leaving a destructor would end the program. After a throw the remaining steps
    // are skipped.
    try {
        // Goes first, so that a reconnect cannot call into a window being taken down.
        UnregisterReconnectHandler(this, &TfmChildBase::ReinitChildForm);
        const auto services = CommonUtilsMethods();
        if (services && !SkipSaveGridStates)
            services->SaveTableViewProperties(this);
        TdxPopupTrackState::CleardxPopupsHook(this);
        // Without DoCreate no layout was loaded, and saving one would store the bare constructor
        // state.
        if (TTbDockingManager* docking = TTbDockingManager::Instance(); docking && FCreated)
            docking->SaveDockingLayout(this);
        if (services)
            services->RunOnCreateDestroyObjectNotifyProc(this, false);
        LogUserAction(kChildDestroy, windowTitle());
        if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated();
            tracker && !FStatisticsName.isEmpty())
            tracker->SendEvent(TActionTypes::atClose, FStatisticsName);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmChildBase.Destroy"));
    }
}

// Not usable in a derived constructor: Create sets FUi only after the constructor returns.
TUiServices& TfmChildBase::Ui() const
{
    if (!FUi)
        throw EProgrammingError(
            MetaClassName(this) + QStringLiteral(" was made without the UI context"));
    return *FUi;
}

// Reconnects call this without a matching DisableFormDataRefresh. EnableFormDataRefresh stops at
// zero, so creation goes 1 to 0 and a later reconnect stays at 0.
void TfmChildBase::ReinitChildForm()
{
    EnableFormDataRefresh();
}

QString TfmChildBase::HelpTopic() const
{
    return HelpTopicTag(HelpStringName, MetaClassName(this));
}

QMdiSubWindow* TfmChildBase::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

// Inside an MDI area the subwindow holds the maximised or minimised state, not the form in it, so
// state and size are read from there.
QWidget* TfmChildBase::StateWindow() const
{
    if (QMdiSubWindow* sub = SubWindow())
        return sub;
    return const_cast<TfmChildBase*>(this);
}

bool TfmChildBase::IsActiveChild() const
{
    if (QMdiSubWindow* sub = SubWindow())
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return isActiveWindow();
}

// A window in the background only notes the request; ten changes meanwhile cost one refresh at the
// next activation.
void TfmChildBase::RefreshWhenActive()
{
    if (IsActiveChild())
        RefreshFormData();
    else
        NeedRefreshOnActivate = true;
}

void TfmChildBase::FormActivate()
{
    if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
        tracker->SendScreen(MetaClassName(this));
    StartPageManager().SetCurrentPage(MetaClassName(this));
    // KeepDataOnActivate is true by default, so only a noted request reloads. A class returning
    // false reloads on each activation, and a raised counter blocks both cases.
    if (CanFormDataRefresh() && (NeedRefreshOnActivate || !KeepDataOnActivate()))
        RefreshFormData();
    NeedRefreshOnActivate = false;
}

void TfmChildBase::SaveFormState()
{
    FSavedWindowsState = StateWindow()->windowState();
}

void TfmChildBase::RestoreFormState()
{
    QWidget* window = StateWindow();
    if (FNeedRestoreChildFormState) {
        window->setWindowState(FSavedWindowsState);
        FNeedRestoreChildFormState = false;
    }
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Maximised yet narrower than the free screen area, say 1200 of 1920: passing through the
    // normal state forces a new size, as showMaximized alone changes nothing on a window already
    // maximised.
    if (screen && window->isMaximized() && window->width() < screen->availableGeometry().width()) {
        window->showNormal();
        window->showMaximized();
    }
}

void TfmChildBase::HookSubWindow()
{
    QMdiSubWindow* sub = SubWindow();
    // Shows repeat; connecting again to the same subwindow would run FormActivate twice per
    // activation.
    if (!sub || sub == FHookedSubWindow)
        return;
    FHookedSubWindow = sub;
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
        [this](Qt::WindowStates AOld, Qt::WindowStates ANew) {
            // Only the change from inactive to active counts. Maximising an active window has the
            // flag in both states and must not refresh.
            if ((ANew & Qt::WindowActive) && !(AOld & Qt::WindowActive))
                FormActivate();
        });
}

void TfmChildBase::showEvent(QShowEvent* AEvent)
{
    if (!FCreated)
        DoCreate();
    QMainWindow::showEvent(AEvent);
    // Done at show time because the subwindow becomes the parent only when the form is put into
    // the area, after construction.
    HookSubWindow();
    // First show only: restoring again after a hide would overwrite grid changes the user has made
    // since.
    if (!FShownOnce) {
        FShownOnce = true;
        FRestoredGridState = true;
        if (const auto services = CommonUtilsMethods())
            services->RestoreTableViewProperties(this);
    }
    try {
        LogUserAction(kChildShow, windowTitle());
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmChildBase.FormShow()"));
    }
}

void TfmChildBase::closeEvent(QCloseEvent* AEvent)
{
    QMainWindow::closeEvent(AEvent);
    if (!AEvent->isAccepted())
        return;
    LogUserAction(kChildClose, windowTitle());
    const QWidget* window = StateWindow();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Filling the screen in one direction is enough: 1920 x 600 on a free area of 1920 x 1040
        // sets the flag. RestoreFormState then returns to the state SaveFormState stored, not the
        // one at closing.
        if (window->width() >= area.width() || window->height() >= area.height())
            FNeedRestoreChildFormState = true;
    }
    if (window->isMaximized())
        FNeedRestoreChildFormState = true;
}

bool TfmChildBase::event(QEvent* AEvent)
{
    // Inside a subwindow the hooked signal reports activation; without this test FormActivate
    // could run twice.
    if (AEvent->type() == QEvent::WindowActivate && !SubWindow())
        FormActivate();
    return QMainWindow::event(AEvent);
}

}  // namespace tb
