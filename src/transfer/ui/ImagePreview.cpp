/*
 * Shows one picture in a dialog with save, full-screen and close actions, plus previous and next
 * while a navigation handler is set. ShowImagePreview builds the dialog, installs the handler,
 * runs it modally and stores its placement afterwards; the service in the unnamed namespace reads
 * the picture file first and turns the caller's file-based navigation into one that acts on the
 * dialog. Picture and image name live in the preview frame, and the dialog derives its title and
 * the save action's state from them. The full-screen flag decides what closing means: while it is
 * set, a close request only restores the normal window.
 */
#include "transfer/ui/ImagePreview.h"

#include "app/FormPlacement.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "foundation/Log.h"
#include "shopmodel/ImageTransfer.h"
#include "ui/ImageViewerService.h"

#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

// The button takes its text, enabled state and click from the action, so code elsewhere switches
// the actions and leaves the buttons alone. Without a focus policy a click cannot move the
// keyboard focus away from the picture.
QToolButton* ViewerButton(QWidget* AParent, QAction* AAction)
{
    auto* button = new QToolButton(AParent);
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The viewer of the windows below: the file's picture in the viewer
// window, with the owner's neighbours behind Prev and Next.
class TImageViewerWindowService final : public IImageViewerService {
public:
    // Returns false without opening a window when the file yields no picture; otherwise returns
    // true, after the modal viewer has ended.
    bool ShowImageFile(QWidget* AParent, const QString& APictureFile, const QString& AImageFileName,
        TImageViewerNavigate ANavigate) override
    {
        const TPreviewPicture picture = ReadPreviewPicture(APictureFile);
        if (picture.isNull())
            return false;
        // Stays empty when the caller gave no navigation, which is how SetOnNavigate knows to hide
        // Prev and Next.
        TfmImagePreview::TOnNavigate onNavigate;
        if (ANavigate)
            onNavigate = [navigate = std::move(ANavigate)](TfmImagePreview* AViewer, bool ANext) {
                QString file;
                QString name;
                // The owner answers false when there is no neighbour that way; the viewer then
                // stays as it is.
                if (!navigate(ANext, file, name))
                    return;
                const TPreviewPicture next = ReadPreviewPicture(file);
                // A neighbour that cannot be read leaves the picture in view.
                if (next.isNull())
                    return;
                // The picture goes in before the name, because SetImageFileName reads the new
                // picture to set the save action's state.
                AViewer->SetPicture(next);
                AViewer->SetImageFileName(name);
            };
        ShowImagePreview(AParent, picture, AImageFileName, std::move(onNavigate));
        return true;
    }
};

}  // namespace

// The dialog belongs to AParent's top-level window, or to none. The actions are made before the
// menu and buttons that show them, and the frame before SetImageFileName, which writes through to
// it.
TfmImagePreview::TfmImagePreview(
    const TPreviewPicture& APicture, const QString& AImageFileName, QWidget* AParent)
    : QDialog(AParent ? AParent->window() : nullptr)
{
    setObjectName(QStringLiteral("fmImagePreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* pnFrameImage = new QWidget(this);
    pnFrameImage->setObjectName(QStringLiteral("pnFrameImage"));
    auto* frameLayout = new QVBoxLayout(pnFrameImage);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnFrameImage, 1);

    FacSaveImage = new QAction(QStringLiteral("Save Image As..."), this);
    FacSaveImage->setObjectName(QStringLiteral("acSaveImage"));
    FacSaveImage->setToolTip(QStringLiteral("Save Image"));
    FacFullScreen = new QAction(QStringLiteral("Full Screen"), this);
    FacFullScreen->setObjectName(QStringLiteral("acFullScreen"));
    // Qt tells the main Return key from the keypad's Enter key, so both are listed.
    FacFullScreen->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    FacClose = new QAction(QStringLiteral("Close"), this);
    FacClose->setObjectName(QStringLiteral("acClose"));
    FacClose->setShortcut(QKeySequence(Qt::Key_Escape));
    FaGoNext = new QAction(QStringLiteral("Next"), this);
    FaGoNext->setObjectName(QStringLiteral("aGoNext"));
    FaGoNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    FaGoPrev = new QAction(QStringLiteral("Prev"), this);
    FaGoPrev->setObjectName(QStringLiteral("aGoPrev"));
    FaGoPrev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    // The actions are added to the dialog itself as well as to the buttons: a window shortcut
    // needs a visible widget that carries the action, and full screen hides ButtonsGroup with its
    // buttons.
    for (QAction* action : {FacSaveImage, FacFullScreen, FacClose, FaGoNext, FaGoPrev}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // There is nowhere to go until SetOnNavigate installs a handler and enables both.
    FaGoNext->setEnabled(false);
    FaGoPrev->setEnabled(false);
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    FPopupMenu->addAction(FacSaveImage);

    FFrameImage = TFramePreviewImage::CreateFrame(pnFrameImage, FPopupMenu);
    // FFrameImage is used without a check from here on, so a plain frame stands in when the
    // factory gives none.
    if (!FFrameImage)
        FFrameImage = new TFramePreviewImage(pnFrameImage);
    FFrameImage->btPreview()->hide();
    FFrameImage->OnAreaDoubleClick = [this] { ReverseScreenMode(); };
    FFrameImage->SetPicture(APicture);

    FButtonsGroup = new QWidget(this);
    FButtonsGroup->setObjectName(QStringLiteral("ButtonsGroup"));
    auto* buttons = new QHBoxLayout(FButtonsGroup);
    buttons->setContentsMargins(6, 4, 6, 4);
    FNavigateGroup = new QWidget(FButtonsGroup);
    FNavigateGroup->setObjectName(QStringLiteral("NavigateGroup"));
    auto* navigate = new QHBoxLayout(FNavigateGroup);
    navigate->setContentsMargins(0, 0, 0, 0);
    navigate->addWidget(ViewerButton(FNavigateGroup, FaGoPrev));
    navigate->addWidget(ViewerButton(FNavigateGroup, FaGoNext));
    FNavigateGroup->hide();
    buttons->addWidget(FNavigateGroup);
    buttons->addStretch();
    buttons->addWidget(ViewerButton(FButtonsGroup, FacSaveImage));
    buttons->addWidget(ViewerButton(FButtonsGroup, FacFullScreen));
    buttons->addWidget(ViewerButton(FButtonsGroup, FacClose));
    layout->addWidget(FButtonsGroup);

    connect(FacSaveImage, &QAction::triggered, this, [this] { FFrameImage->SaveImageToFile(); });
    connect(FacFullScreen, &QAction::triggered, this, [this] { ReverseScreenMode(); });
    connect(FacClose, &QAction::triggered, this, [this] { CloseClick(); });
    // Both directions share this handler. Exceptions end here because they must not pass through
    // Qt's signal delivery.
    const auto go = [this](bool ANext) {
        try {
            if (FOnNavigate)
                FOnNavigate(this, ANext);
        } catch (const std::exception& E) {
            LogPictureFrameError(E, QStringLiteral("TfmImagePreview.aGoExecute"));
        }
    };
    connect(FaGoNext, &QAction::triggered, this, [go] { go(true); });
    connect(FaGoPrev, &QAction::triggered, this, [go] { go(false); });
    // Saving needs a picture.
    const auto enableSave = [this] { FacSaveImage->setEnabled(!Picture().isNull()); };
    // SetPicture does not touch the action, so its state is worked out again each time the menu is
    // about to open.
    connect(FPopupMenu, &QMenu::aboutToShow, this, enableSave);
    enableSave();

    // The default size comes first: a stored placement then replaces it, and centring needs a size
    // to work with.
    resize(800, 600);
    RestorePlacement(AParent);
    SetImageFileName(AImageFileName);
}

TfmImagePreview::~TfmImagePreview() = default;

// The save action's state is read from the picture in the frame at this moment, so a caller
// changing both sets the picture first.
void TfmImagePreview::SetImageFileName(const QString& AName)
{
    FFrameImage->SetImageFileName(AName);
    FacSaveImage->setEnabled(!Picture().isNull());
    UpdateTitle();
}

void TfmImagePreview::SetCaption(const QString& ACaption)
{
    if (ACaption == FCaption)
        return;
    FCaption = ACaption;
    UpdateTitle();
}

void TfmImagePreview::UpdateTitle()
{
    const QString name = FFrameImage->ImageFileName();
    // Caption Image Preview and name a.png give the title Image Preview - "a.png"; an empty name
    // leaves the caption alone.
    setWindowTitle(name.isEmpty() ? FCaption : FCaption + QStringLiteral(" - \"") + name + u'"');
}

void TfmImagePreview::SetOnNavigate(TOnNavigate AHandler)
{
    FOnNavigate = std::move(AHandler);
    // Read from the member, since AHandler has been moved from. An empty handler hides and
    // disables navigation again.
    const bool on = bool(FOnNavigate);
    FNavigateGroup->setVisible(on);
    FaGoNext->setEnabled(on);
    FaGoPrev->setEnabled(on);
}

// Full screen is made by geometry, not by a window state: the rectangle is kept on entry and put
// back on leaving. Asking for the current state returns at once; otherwise a second switch on
// would overwrite FSaveRect with the screen's rectangle and the normal size would be lost.
void TfmImagePreview::SetFullScreen(bool AOn)
{
    try {
        if (AOn == FFullScreen)
            return;
        if (AOn) {
            FSaveRect = geometry();
            const QList<QScreen*> screens = QGuiApplication::screens();
            // With two or more screens the one under the mouse is taken. With a single screen, or
            // a mouse position on none, it is the first in the list, and the window's own screen
            // if the list is empty.
            QScreen* target =
                screens.size() >= 2 ? QGuiApplication::screenAt(QCursor::pos()) : nullptr;
            if (!target)
                target = screens.isEmpty() ? screen() : screens.first();
            FFullScreen = true;
            FButtonsGroup->hide();
            // The client area covers the monitor; the window's frame lies
            // outside it.
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            setGeometry(target->geometry());
        } else {
            FFullScreen = false;
            FButtonsGroup->show();
            setGeometry(FSaveRect);
        }
        // The frame line goes in full screen and returns with the normal window.
        FFrameImage->PanelMain()->setFrameShape(
            FFullScreen ? QFrame::NoFrame : QFrame::StyledPanel);
        FFrameImage->update();
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TfmImagePreview.SetFullScreen()"));
    }
}

void TfmImagePreview::CloseClick()
{
    if (FFullScreen) {
        SetFullScreen(false);
        return;
    }
    // The placement is not saved here; ShowImagePreview does that once the dialog has ended.
    accept();
}

void TfmImagePreview::reject()
{
    // Esc and the window's close leave full screen first.
    if (FFullScreen) {
        SetFullScreen(false);
        return;
    }
    QDialog::reject();
}

// The constructor sets the picture before the window has its final size, so the frame is refreshed
// whenever the window is shown.
void TfmImagePreview::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    FFrameImage->Refresh();
}

// Ignoring the event keeps the window open for the step out of full screen. QDialog's own handler
// ends a visible dialog through reject(), which passes straight to the base class because the flag
// is clear by then. The placement saved here is therefore the normal window's, not the screen's.
void TfmImagePreview::closeEvent(QCloseEvent* AEvent)
{
    if (FFullScreen) {
        AEvent->ignore();
        SetFullScreen(false);
        return;
    }
    SavePlacement();
    QDialog::closeEvent(AEvent);
}

// A stored placement wins. Without one the constructor's size stays and the window is centred on
// the owner: an owner centred at (960, 540) puts the 800 x 600 window's corner near (560, 240).
// With no owner the position is left to the window system.
void TfmImagePreview::RestorePlacement(QWidget* AParent)
{
    TFormPlacement placement(this, TFormPlacement::DefaultIniFile());
    placement.SetOptions(TFormPlacement::fpSize | TFormPlacement::fpLocation);
    if (placement.HasStored()) {
        placement.Restore();
        return;
    }
    // Centred on the main window the first time.
    if (QWidget* owner = AParent ? AParent->window() : nullptr) {
        QRect rect = geometry();
        rect.moveCenter(owner->geometry().center());
        move(rect.topLeft());
    }
}

void TfmImagePreview::SavePlacement()
{
    TFormPlacement placement(this, TFormPlacement::DefaultIniFile());
    // These options match the ones in RestorePlacement, so what is written is what the next viewer
    // reads back.
    placement.SetOptions(TFormPlacement::fpSize | TFormPlacement::fpLocation);
    placement.Save();
}

void ShowImagePreview(QWidget* AParent, const TPreviewPicture& APicture,
    const QString& AImageFileName, TfmImagePreview::TOnNavigate AOnNavigate)
{
    TfmImagePreview viewer(APicture, AImageFileName, AParent);
    // Installed before the dialog runs, so Prev and Next are in place at the first showing.
    viewer.SetOnNavigate(std::move(AOnNavigate));
    IUiQuestions* questions = nullptr;
    try {
        // Looking up the context can throw; the dialog then runs by itself through exec(), as it
        // does without a parent.
        questions = AParent ? &UiServicesOf(AParent).Questions() : nullptr;
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): no context, shown directly
        questions = nullptr;
    }
    if (questions)
        questions->RunDialog(viewer);
    else
        viewer.exec();
    // The Close button ends the dialog through accept(), so the placement is saved here as well as
    // in closeEvent.
    viewer.SavePlacement();
}

void RegisterImageViewer()
{
    SetImageViewerService(std::make_shared<TImageViewerWindowService>());
    // A picture of the sample shop's products in the viewer.
    AddScreenshotStep(QStringLiteral("image-viewer"), [](TfmMain& AMain) -> QWidget* {
        const QString name = QStringLiteral("catalog/sample/products/hl-plt-02.png");
        IImageTransferService* service = ImageTransferService();
        // Without a registered transfer service the picture stays null; the step then logs the gap
        // and still shows a viewer.
        TPreviewPicture picture =
            service ? ReadPreviewPicture(service->GetFullImagePath(name)) : TPreviewPicture();
        if (picture.isNull())
            WriteLog(QStringLiteral("The tour's product picture is missing: ") + name,
                QStringLiteral("RegisterImageViewer"));
        // Made on the heap because the window must outlive this call: the step returns it, and
        // FreeAfterScreenshot takes care of it later.
        auto* viewer = new TfmImagePreview(picture, name, &AMain);
        viewer->resize(900, 640);
        viewer->show();
        FreeAfterScreenshot(viewer);
        return viewer;
    });
}

}  // namespace tb
