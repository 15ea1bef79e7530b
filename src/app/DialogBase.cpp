/*
 * Builds the common frame of a dialog and runs it modally in one of two ways. A button, shortcut
 * or window close ends up in done(), which asks CanClose, stores the result and then either closes
 * the dialog or, in a run that keeps it on screen, only ends the waiting loop. The first show
 * restores grids and placement and hooks the hint line, and each show then goes through FormShow.
 * ExecuteModWithoutClose disables the other windows and leaves them so until CloseMod, which the
 * destructor also calls if that run is still open.
 */
#include "app/DialogBase.h"

#include "app/AnalyticTracker.h"
#include "app/BalloonHint.h"
#include "app/ComponentUtils.h"
#include "app/ConnectionSplash.h"
#include "app/FormPlacement.h"
#include "app/HighlightControl.h"
#include "app/UserActionLog.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/widgets/GradientPanel.h"
#include "platform/widgets/SystemColors.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

using namespace tb::colors;

namespace {
// Each text has two places, the user and then the dialog; the calls here pass only the window
// title.
const QString kDialogCreate = QStringLiteral("User \"%s\" try to create \"%s\" dialog form");
const QString kDialogShow = QStringLiteral("User \"%s\" showing \"%s\" dialog form");
const QString kDialogClose = QStringLiteral("User \"%s\" closing \"%s\" dialog form");
const QString kDialogDestroy = QStringLiteral("User \"%s\" destroying \"%s\" dialog form");

// The fixed height leaves spare vertical room to the content panel. The header fades from the
// window colour into the content panel's colour and the footer fades back, so callers pass the two
// colours in opposite order.
TJDGradientPanel* NewBand(QWidget* AParent, const QString& AName, const QColor& ABegin,
    const QColor& AEnd, int ABeginSolid, int AEndSolid)
{
    auto* panel = new TJDGradientPanel(AParent);
    panel->setObjectName(AName);
    panel->setFixedHeight(41);
    panel->BkGround().SetBeginColor(ABegin);
    panel->BkGround().SetEndColor(AEnd);
    panel->BkGround().SetFillStyle(TJDSideBarFillStyle::bfsVert);
    panel->BkGround().SetBeginColorSolidPart(ABeginSolid);
    panel->BkGround().SetEndColorSolidPart(AEndSolid);
    return panel;
}
}  // namespace

TfmDialogBase::TfmDialogBase(
    QWidget* AOwner, const QString& ACaption, const QString& AConnectionSplashCaption)
    : QDialog(AOwner)
{
    // A non-blank caption makes this dialog the splash's owner whatever ShowSplash returns. The
    // owner hides it once: in FormShow, or in the destructor if the dialog was never shown.
    if (!AConnectionSplashCaption.trimmed().isEmpty())
        FOwnsConnectionSplash = TfmConnectionSplash::ShowSplash(AConnectionSplashCaption) || true;
    setObjectName(QStringLiteral("fmDialogBase"));
    setWindowTitle(ACaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(706, 294);
    tmrRedrawHelper.setSingleShot(true);
    tmrRedrawHelper.setInterval(1000);
    // A resize to another height and back makes the layout run again without a lasting change: 294
    // becomes 295, and the second call reads 295 and returns to 294.
    connect(&tmrRedrawHelper, &QTimer::timeout, this, [this] {
        tmrRedrawHelper.stop();
        resize(width(), height() + 1);
        resize(width(), height() - 1);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTop =
        NewBand(this, QStringLiteral("pnlDialogTop"), clWindow, clGradientInactiveCaption, 0, 50);
    auto* top = new QHBoxLayout(FTop);
    top->setContentsMargins(4, 2, 4, 2);
    FImage = new QLabel(FTop);
    FImage->setObjectName(QStringLiteral("Image1"));
    FImage->setFixedWidth(32);
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    FDescription = new QLabel(QStringLiteral("Description text"), FTop);
    FDescription->setObjectName(QStringLiteral("Label2"));
    FDescription->setWordWrap(true);
    FDescription->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FHelpButton = new QToolButton(FTop);
    FHelpButton->setObjectName(QStringLiteral("HelpDefBtn"));
    FHelpButton->setToolTip(QStringLiteral("Online Help"));
    FHelpButton->setCursor(Qt::PointingHandCursor);
    FHelpButton->setAutoRaise(true);
    FHelpButton->setFixedSize(34, 35);
    FHelpButton->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    // The topic is worked out at the click, so a HelpStringName set after construction counts, and
    // the class name is that of the finished subclass.
    connect(FHelpButton, &QToolButton::clicked, this, [this] { OpenHelpTopic(HelpTopic()); });
    top->addWidget(FImage);
    top->addWidget(FDescription, 1);
    top->addWidget(FHelpButton);

    FContent = new TJDGradientPanel(this);
    FContent->setObjectName(QStringLiteral("JDGradientPanel1"));
    FContent->SetColor(clGradientInactiveCaption);

    FBottom = NewBand(
        this, QStringLiteral("pnlDialogBottom"), clGradientInactiveCaption, clWindow, 80, 0);
    auto* bottom = new QHBoxLayout(FBottom);
    bottom->setContentsMargins(4, 4, 8, 4);
    FHintImage = new QLabel(FBottom);
    FHintImage->setObjectName(QStringLiteral("imgHint"));
    FHintImage->setFixedWidth(32);
    FHintImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    FHintImage->hide();
    FHintLabel = new QLabel(FBottom);
    FHintLabel->setObjectName(QStringLiteral("lbHint"));
    FHintLabel->setWordWrap(true);
    // Plain text keeps Qt from reading a tooltip's characters as markup.
    FHintLabel->setTextFormat(Qt::PlainText);
    FHintLabel->hide();
    FOk = new QPushButton(QStringLiteral("&OK"), FBottom);
    FOk->setObjectName(QStringLiteral("bbOk"));
    FOk->setFixedSize(75, 25);
    FCancel = new QPushButton(QStringLiteral("Cancel"), FBottom);
    FCancel->setObjectName(QStringLiteral("BitBtn2"));
    FCancel->setFixedSize(75, 25);
    bottom->addWidget(FHintImage);
    bottom->addWidget(FHintLabel, 1);
    bottom->addWidget(FOk);
    bottom->addWidget(FCancel);

    layout->addWidget(FTop);
    layout->addWidget(FContent, 1);
    layout->addWidget(FBottom);

    FActionCancel = new QAction(QStringLiteral("Cancel"), this);
    FActionCancel->setObjectName(QStringLiteral("acCancel"));
    FActionCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(FActionCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    // A shortcut works only once its action belongs to a widget, hence addAction for both actions.
    addAction(FActionCancel);
    FActionOk = new QAction(QStringLiteral("&OK"), this);
    FActionOk->setObjectName(QStringLiteral("acBaseOk"));
    // Return is the key of the main block and Enter that of the number pad; both are needed for
    // Ctrl+Enter to work on either.
    FActionOk->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(FActionOk, &QAction::triggered, this, [this] { SetModalResult(mrOk); });
    addAction(FActionOk);
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // Cancel goes through its action, so the button, Escape and reject() share one path. The OK
    // button sets its result directly and does not trigger FActionOk.
    connect(FCancel, &QPushButton::clicked, FActionCancel, &QAction::trigger);

    // FormCreate
    FOrigFormCaption = windowTitle();
    if (const auto services = CommonUtilsMethods()) {
        services->RunOnCreateDestroyObjectNotifyProc(this, true);
        services->ChangePriceEditMasks(this, {});
    }
    const bool restore =
        ManagerSettings().BooleanSettingsDef(QStringLiteral("NeedRestoreDialogForm"), true);
    FormStorage()->SetOptions(restore
            ? TFormPlacement::fpState | TFormPlacement::fpSize | TFormPlacement::fpLocation
            : 0);
    LogUserAction(kDialogCreate, windowTitle());
    // The open event names the dialog's own class, known once it is made to
    // the end: it goes when the event loop next runs (the modal run's).
    QTimer::singleShot(0, this, [this] { NoteStatisticsName(); });
}

// Called by the constructor's timer and by showEvent, whichever comes first; the flag is set
// before the skip test, so later calls do nothing. A skipped dialog keeps an empty
// FStatisticsName, which also holds back its screen and close events.
void TfmDialogBase::NoteStatisticsName()
{
    if (FStatisticsNoted)
        return;
    FStatisticsNoted = true;
    if (SkipUsageStatistics())
        return;
    FStatisticsName = MetaClassName(this);
    if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
        tracker->SendEvent(TActionTypes::atOpen, FStatisticsName);
}

TfmDialogBase::~TfmDialogBase()
{
    // An exception that left a destructor would end the program, so whatever is thrown here is
    // logged instead.
    try {
        // Freed while ExecuteModWithoutClose waits: the wait ends (with
        // false) and the windows it disabled come back.
        if (FModalLoop)
            FModalLoop->quit();
        // quit() only marks the loop as finished. ExecuteModWithoutClose resumes after this
        // destructor, finds its guarded pointer null and returns without touching a member.
        if (FAlreadyModal)
            CloseMod();
        if (FOwnsConnectionSplash) {
            FOwnsConnectionSplash = false;
            TfmConnectionSplash::HideSplash();
        }
        if (const auto services = CommonUtilsMethods()) {
            services->RunOnCreateDestroyObjectNotifyProc(this, false);
            services->SaveTableViewProperties(this);
        }
        LogUserAction(kDialogDestroy, windowTitle());
        TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated();
        if (tracker && !FStatisticsName.isEmpty()) {
            tracker->SendEvent(TActionTypes::atClose, FStatisticsName);
            // With this dialog gone, the screen reported as current goes back to another dialog
            // that is still active.
            QWidget* active = GetActiveDialogForm();
            if (active && active != this)
                tracker->SendScreen(MetaClassName(active));
        }
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmDialogBase.Destroy"));
    }
}

TFormPlacement* TfmDialogBase::FormStorage()
{
    if (!FFormStorage)
        FFormStorage = std::make_unique<TFormPlacement>(this, TFormPlacement::DefaultIniFile());
    return FFormStorage.get();
}

// mrNone only clears the stored result and closes nothing; any other value goes through done() and
// can be refused there by CanClose.
void TfmDialogBase::SetModalResult(int AResult)
{
    if (AResult == mrNone) {
        FModalResult = mrNone;
        return;
    }
    done(AResult);
}

bool TfmDialogBase::CanClose(int AResult)
{
    if (AResult != mrOk)
        THighlightControlList::FreeAllHighlightControl();
    return true;
}

// CanClose comes first, so a refusal leaves both the dialog and the earlier FModalResult as they
// were. In an ordinary run the placement is saved before QDialog::done hides the window.
void TfmDialogBase::done(int AResult)
{
    if (!CanClose(AResult))
        return;
    FModalResult = AResult;
    if (FAlreadyModal) {
        // ExecuteModWithoutClose: the dialog stays on screen.
        if (FModalLoop)
            FModalLoop->quit();
        return;
    }
    LogUserAction(kDialogClose, windowTitle());
    if (FFormStorage)
        FFormStorage->Save();
    QDialog::done(AResult);
}

// QDialog calls this for its own Escape handling and for the title bar's close button. Going
// through the action gives them the same mrCancel as the Cancel button.
void TfmDialogBase::reject()
{
    FActionCancel->trigger();
}

// A dialog already on screen is only brought forward and reported as true, without a new modal
// run. ExecuteMod therefore tests visibility itself before it calls this.
bool TfmDialogBase::ShowModalOK()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return true;
    }
    FModalResult = mrNone;
    // The dialog may be freed while exec() runs; the guarded pointer turns that into false.
    QPointer<TfmDialogBase> self(this);
    const int result = exec();
    return self && result == mrOk;
}

bool TfmDialogBase::ExecuteMod()
{
    QPointer<TfmDialogBase> self(this);
    bool ok = Initialize();
    if (ok) {
        if (isVisible()) {
            // Already on screen (a second run): nothing was confirmed now,
            // so Finalize must not act as if the user pressed OK.
            raise();
            activateWindow();
            ok = false;
        } else {
            ok = ShowModalOK();
        }
        // Without the dialog neither Finalize nor AfterCloseDialog may be called, as both are its
        // own virtual methods.
        if (!self)
            return false;
        if (ok)
            ok = Finalize();
    }
    if (self)
        AfterCloseDialog();
    return ok;
}

// Only windows that are visible and enabled now are disabled and listed, so one that was disabled
// before stays disabled after EnableOtherWindows. The list holds guarded pointers because a window
// may be freed during the run.
void TfmDialogBase::DisableOtherWindows()
{
    FWindowList.clear();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this && window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            FWindowList << window;
        }
    }
}

void TfmDialogBase::EnableOtherWindows()
{
    for (const auto& window : std::as_const(FWindowList)) {
        if (window)
            window->setEnabled(true);
    }
    FWindowList.clear();
}

namespace {

// Tells when the application is asked to quit.
class TQuitWatch : public QObject {
public:
    explicit TQuitWatch(std::function<void()> AOnQuit) : FOnQuit(std::move(AOnQuit)) { }

protected:
    // The filter sits on the application and so sees the events of other objects too, hence the
    // test of the receiver. The callback is moved out before the call, so it runs at most once,
    // and false lets the quit event go on.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Quit && AWatched == QCoreApplication::instance() && FOnQuit) {
            auto onQuit = std::move(FOnQuit);
            FOnQuit = nullptr;
            onQuit();
        }
        return false;
    }

private:
    std::function<void()> FOnQuit;
};

}  // namespace

// Returns true after OK and a successful Finalize, with the dialog still visible but disabled
// while the caller works. The caller then calls again for another round or ends with CloseMod.
// Cancel or a failed Finalize also leaves the dialog up and the other windows disabled, so
// CloseMod is needed there too.
bool TfmDialogBase::ExecuteModWithoutClose()
{
    if (!Initialize())
        return false;
    // Done in the first round only: in a later one the active window would be this dialog, and the
    // window and focus to return to would be lost.
    if (!FAlreadyModal) {
        FAlreadyModal = true;
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        FLastActiveWindow = QApplication::activeWindow();
        FSavedFocus = QApplication::focusWidget();
        DisableOtherWindows();
    }
    // show() on a visible window sends no show event, so a repeated round calls FormShow itself.
    if (isVisible())
        FormShow();
    show();
    raise();
    setEnabled(true);
    activateWindow();
    FModalResult = mrNone;

    QPointer<TfmDialogBase> self(this);
    QEventLoop loop;
    FModalLoop = &loop;
    // The application quitting closes its windows first, and would give up
    // when this one (which only hides on CloseMod) stays: so it goes now,
    // and the quit goes on.
    bool quitting = false;
    TQuitWatch watch([this, &quitting, &loop] {
        quitting = true;
        FModalResult = mrCancel;
        CloseMod();
        loop.quit();
    });
    qApp->installEventFilter(&watch);
    loop.exec();
    if (!self)
        return false;  // freed while it waited
    // The loop is a local variable; a pointer left behind would make a later done() or the
    // destructor call into a dead object.
    FModalLoop = nullptr;
    if (quitting)
        return false;
    if (FModalResult == mrNone) {
        // The event loop was told to end: the application is closing.
        FModalResult = mrCancel;
        CloseMod();
        return false;
    }
    // Blocks input while the caller works on the result; the next round or CloseMod enables the
    // dialog again.
    setEnabled(false);
    return FModalResult == mrOk && Finalize();
}

void TfmDialogBase::CloseMod()
{
    if (!FAlreadyModal)
        return;
    try {
        if (FLastActiveWindow == this)
            FLastActiveWindow = nullptr;
        hide();
        // The windows are enabled before focus is given back, because setFocus does nothing on a
        // widget whose window is disabled.
        EnableOtherWindows();
        QWidget* back = FLastActiveWindow;
        if (!back)
            back = parentWidget() ? parentWidget()->window() : nullptr;
        if (back) {
            back->raise();
            back->activateWindow();
        }
        if (FSavedFocus)
            FSavedFocus->setFocus();
        setEnabled(true);
        THintController::Instance().ModalEnded();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmDialogBase.CloseMod()"));
    }
    // Reset outside the try block, so that after an exception the next run still starts as a first
    // round.
    FAlreadyModal = false;
}

// The title is built from the original caption, so repeated calls do not pile up: "Dialog Base"
// with subject Tools gives Dialog Base - "Tools". A blank subject brings the original back. Both
// texts go into one arg call, so a "%1" inside the caption is not filled in.
void TfmDialogBase::SetFormCaption(const QString& ASubject)
{
    const QString subject = ASubject.trimmed();
    if (subject.isEmpty())
        setWindowTitle(FOrigFormCaption);
    else
        setWindowTitle(QStringLiteral("%1 - \"%2\"").arg(FOrigFormCaption, subject));
}

void TfmDialogBase::SetFormDescription(const QString& ADescription)
{
    FDescription->setText(ADescription);
}

QString TfmDialogBase::HelpTopic() const
{
    return HelpTopicTag(HelpStringName, MetaClassName(this));
}

void TfmDialogBase::ApplyApplicationHint(const QString& AHint)
{
    if (!ShowBottomHint)
        return;
    const QString hint = AHint.trimmed();
    if (hint.isEmpty() || hint.contains(QLatin1String("<b>"))
        || hint.contains(QLatin1String("</a>"))) {
        FHintImage->hide();
        FHintLabel->hide();
        return;
    }
    QString line = hint;
    // The pair goes first, so a Windows line break becomes one space and not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    FHintLabel->setText(line);
    FHintImage->show();
    FHintLabel->show();
}

// Reads the tooltip when the mouse enters, so a text changed later is shown as it is then. The
// events are passed on, and the tooltip itself still appears.
bool TfmDialogBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Enter) {
        if (auto* widget = qobject_cast<QWidget*>(AWatched))
            ApplyApplicationHint(widget->toolTip());
    } else if (AEvent->type() == QEvent::Leave) {
        ApplyApplicationHint({});
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// Maximized, minimized and full-screen windows are left alone. On a desktop 1920 wide, a dialog
// restored at x 2500 moves to x 0 and keeps its y; one larger than the desktop is cut to its size
// and put at the corner.
void TfmDialogBase::FitToDesktop()
{
    if (windowState() != Qt::WindowNoState)
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desk = screen->availableVirtualGeometry();
    if (width() > desk.width() || height() > desk.height()) {
        resize(desk.width(), desk.height());
        move(0, 0);
        return;
    }
    if (x() > desk.width())
        move(0, y());
    if (y() > desk.height())
        move(x(), 0);
}

void TfmDialogBase::FormShow()
{
    try {
        LogUserAction(kDialogShow, windowTitle());
        if (FOwnsConnectionSplash) {
            FOwnsConnectionSplash = false;
            TfmConnectionSplash::HideSplash();
        }
        FitToDesktop();
        tmrRedrawHelper.start();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmDialogBase.FormShow"));
    }
}

void TfmDialogBase::showEvent(QShowEvent* AEvent)
{
    // Shown before the event loop ran: the open event goes first.
    NoteStatisticsName();
    if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated();
        tracker && !FStatisticsName.isEmpty())
        tracker->SendScreen(FStatisticsName);
    // Once per object, so a dialog shown again keeps the grids and size the user left. Only
    // children that have a tooltip by now feed the hint line.
    if (!FShownOnce) {
        FShownOnce = true;
        FRestoredGridState = true;
        if (const auto services = CommonUtilsMethods())
            services->RestoreTableViewProperties(this);
        FormStorage()->Restore();
        const auto children = findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (!child->toolTip().isEmpty())
                child->installEventFilter(this);
        }
    }
    QDialog::showEvent(AEvent);
    // Comes after the placement is restored, so FitToDesktop checks the final position.
    FormShow();
}

}  // namespace tb
