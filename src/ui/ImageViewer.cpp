#include "ui/ImageViewer.h"

#include "app/ReBrandingForm.h"
#include "app/SharedIcons.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "shopmodel/ImageTransfer.h"
#include "ui/GridThumbPreview.h"
#include "ui/ImageViewerService.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb {

TSharedImageViewerBase::TSharedImageViewerBase(QWidget* AParent) : QFrame(AParent)
{
    setObjectName(QStringLiteral("ImageViewer"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    FMainLayout = layout;
    layout->setContentsMargins(4, 4, 4, 4);
    FPicture = new QLabel(this);
    FPicture->setObjectName(QStringLiteral("PreviewImage"));
    FPicture->setAlignment(Qt::AlignCenter);
    FPicture->setMinimumSize(120, 120);
    FPicture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    FPicture->setFrameShape(QFrame::StyledPanel);
    FFileName = new QLabel(this);
    FFileName->setAlignment(Qt::AlignCenter);
    FLocalImageLabel = new QLabel(QStringLiteral("Local Image"), this);
    FLocalImageLabel->setStyleSheet(
        QStringLiteral("QLabel { color: #008000; font-weight: bold; }"));
    FLocalImageLabel->hide();
    FInscription = new QLabel(this);
    FInscription->setStyleSheet(QStringLiteral("QLabel { color: #000080; font-weight: bold; }"));
    FInscription->hide();
    layout->addWidget(FPicture, 1);
    layout->addWidget(FFileName);
    layout->addWidget(FLocalImageLabel);
    layout->addWidget(FInscription);
    FLoadImageDelay.setSingleShot(true);
    FLoadImageDelay.setInterval(1000);
    connect(&FLoadImageDelay, &QTimer::timeout, this, [this] { LoadNow(); });
    // Comes last because it writes to the labels created above.
    ShowDefault();
}

TSharedImageViewerBase::~TSharedImageViewerBase()
{
    // An exception leaving a destructor would end the program, so it is logged here instead.
    try {
        if (IImageTransferService* service = ImageTransferService())
            service->DropPictureRequests(this);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TSharedImageViewerBase.Destroy"));
    }
}

// Called from the derived constructor: during the base constructor a virtual call would still
// reach the base's empty CreateControls.
void TSharedImageViewerBase::Construct()
{
    CreateControls();
}

// Asks whether the label would show if the panel did, so the answer holds even while the panel
// itself is hidden, as on a tab in the background.
bool TSharedImageViewerBase::ShowsLocalImage() const
{
    return FLocalImageLabel->isVisibleTo(this);
}

// Every call restarts the timer. With a delay of 300, calls at 0, 100 and 200 ms lead to one load,
// of the last name, at about 500 ms. A delay of zero or less loads before returning.
void TSharedImageViewerBase::LoadImage(
    const QString& AImageName, const QString& ALabel, bool AForceRefresh, int ALoadDelay)
{
    FInscription->setText(ALabel);
    FImageName = AImageName;
    FForceRefresh = AForceRefresh;
    FLoadImageDelay.stop();
    if (ALoadDelay <= 0) {
        LoadNow();
        return;
    }
    FLoadImageDelay.setInterval(ALoadDelay);
    FLoadImageDelay.start();
}

// Also the first step of ShowError. FLastImageFileName must be cleared before ShowPicture runs,
// since that decides whether the pixmap may be enlarged. Without a logo ShowPicture returns at
// once and the text set here stays visible.
void TSharedImageViewerBase::ShowDefault()
{
    FLastImageFileName.clear();
    FShowsError = false;
    // The program's logo stands for a missing picture.
    const TReBrandingForm* logo = ReBrandingForm();
    FPixmap = logo ? logo->GetDefaultImage()->pixmap() : QPixmap();
    FPicture->setPixmap(QPixmap());
    FPicture->setText(FPixmap.isNull() ? QStringLiteral("No image") : QString());
    FFileName->clear();
    ShowPicture();
}

// Scales from the full-size FPixmap each time, so repeated resizing does not lose quality. With a
// label of 304 x 204 the room is 300 x 200: a picture of 600 x 600 is drawn at 200 x 200, one of
// 50 x 50 grows to 200 x 200, and a logo of 50 x 50 stays as it is.
void TSharedImageViewerBase::ShowPicture()
{
    if (FPixmap.isNull())
        return;
    const QSize room = FPicture->size() - QSize(4, 4);
    // The logo is shown at most at its own size; a picture fills the panel.
    if (ShowsDefaultImage() && FPixmap.width() <= room.width()
        && FPixmap.height() <= room.height()) {
        FPicture->setPixmap(FPixmap);
        return;
    }
    FPicture->setPixmap(FPixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The request number rises before any source is chosen, so an empty name or a local file also
// makes the answer of a running download stale.
void TSharedImageViewerBase::LoadNow()
{
    FLoadImageDelay.stop();
    const QString name = FImageName.trimmed();
    // An answer to an earlier request comes too late to be shown.
    const quint64 request = ++FLoadRequest;
    FLocalImageLabel->hide();
    FInscription->setVisible(!FInscription->text().trimmed().isEmpty());
    if (name.isEmpty()) {
        ShowDefault();
        return;
    }
    if (IsLocalImageFile(name)) {
        ShowLoaded(name, name, true, false);
        return;
    }
    IImageTransferService* service = ImageTransferService();
    if (!service) {
        ShowDefault();
        return;
    }
    // The logo stands in while the picture comes from the shop.
    struct TAnswer {
        bool returned = false;
        bool answered = false;
    };
    // Shared with the callback, which may run inside LoadPicture or long after this method has
    // returned and its locals are gone.
    const auto answer = std::make_shared<TAnswer>();
    // Turns null when the panel is deleted, so a late answer does not touch a dead object.
    const QPointer<TSharedImageViewerBase> self(this);
    service->LoadPicture(name, this, FForceRefresh,
        [self, request, answer](const QString& AName, const QString& AFile) {
            if (!self || self->FLoadRequest != request)
                return;
            answer->answered = true;
            self->ShowLoaded(AName, AFile, false, answer->returned);
        });
    answer->returned = true;
    // An answer given inside LoadPicture is already on screen, and the logo must not replace it.
    if (!answer->answered)
        ShowDefault();
}

// Failure has two outcomes. An empty path answered within LoadPicture gives the logo; the same
// empty path answered later gives the error picture. A file that exists but cannot be decoded
// gives the error picture in either case.
void TSharedImageViewerBase::ShowLoaded(
    const QString& AName, const QString& APath, bool ALocal, bool ALater)
{
    QImageReader reader(APath);
    const QImage image = APath.isEmpty() ? QImage() : reader.read();
    if (image.isNull()) {
        const bool broken = !APath.isEmpty() && QFileInfo::exists(APath);
        if (broken)
            WriteLog(QStringLiteral("The picture \"%1\" could not be read: %2")
                         .arg(APath, reader.errorString()),
                QStringLiteral("TSharedImageViewerBase.LoadImageDelayTimer()"));
        // A download that failed, or a file that is no picture: the error
        // picture; a picture the shop simply does not have: the logo.
        if (broken || ALater)
            ShowError();
        else
            ShowDefault();
        return;
    }
    FShowsError = false;
    FPixmap = QPixmap::fromImage(image);
    // Must be set before ShowPicture, which would otherwise treat a small picture as the logo and
    // not enlarge it.
    FLastImageFileName = APath;
    // Setting a label's text discards its pixmap, so this has to precede ShowPicture.
    FPicture->setText(QString());
    ShowPicture();
    FFileName->setText(QFileInfo(AName).fileName());
    FLocalImageLabel->setVisible(ALocal);
}

// Starts from the default state, so if the error picture is not found the logo remains and
// FShowsError stays false. FLastImageFileName stays empty, which keeps ShowInViewer from opening
// the error picture.
void TSharedImageViewerBase::ShowError()
{
    ShowDefault();
    QImage broken;
    if (TThumbPreviewsManager::Instance().ResImagesGet(
            QStringLiteral("thumb_preview_image_broken_png"), broken)) {
        FShowsError = true;
        FPixmap = QPixmap::fromImage(broken);
        ShowPicture();
    }
    // ShowDefault cleared this label; the name is put back so the user sees which picture failed.
    FFileName->setText(QFileInfo(FImageName.trimmed()).fileName());
}

void TSharedImageViewerBase::resizeEvent(QResizeEvent* AEvent)
{
    QFrame::resizeEvent(AEvent);
    ShowPicture();
}

// Accepts any URLs, web addresses included; dropEvent sorts out the local files.
void TSharedImageViewerBase::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
}

void TSharedImageViewerBase::dropEvent(QDropEvent* AEvent)
{
    QStringList files;
    for (const QUrl& url : AEvent->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    // Calling an empty std::function would throw, so without a handler the drop is not accepted.
    if (!files.isEmpty() && OnFilesDropped) {
        AEvent->acceptProposedAction();
        OnFilesDropped(files);
    }
}

// The viewer gets the file on disk to read and the requested name to go with it.
bool TSharedImageViewerBase::ShowInViewer()
{
    IImageViewerService* viewer = ImageViewerService();
    if (!viewer || ShowsDefaultImage())
        return false;
    return viewer->ShowImageFile(this, FLastImageFileName, FImageName.trimmed());
}

void TSharedImageViewerBase::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // Both the event position and the label's geometry are in the panel's coordinates, so they
    // compare directly.
    if (AEvent->button() != Qt::LeftButton || !FPicture->geometry().contains(AEvent->pos())) {
        QFrame::mouseDoubleClickEvent(AEvent);
        return;
    }
    AEvent->accept();
    try {
        ShowInViewer();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TSharedImageViewerBase.PreviewImageDblClick"));
    }
}

TOcImageViewer::TOcImageViewer(QWidget* AParent) : TSharedImageViewerBase(AParent)
{
    Construct();
}

void TOcImageViewer::CreateControls()
{
    FBar = new QToolBar(this);
    FBar->setObjectName(QStringLiteral("ImageViewerBar"));
    FBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FBar->setIconSize(QSize(16, 16));
    FButtonUpload = FBar->addAction(
        SharedIcon(QStringLiteral("si_folderopened_yellow_16_png")), QStringLiteral("Upload"));
    FButtonUpload->setObjectName(QStringLiteral("UploadBarBtn"));
    FButtonUpload->setToolTip(QStringLiteral("Upload a picture from this computer"));
    FButtonSelect =
        FBar->addAction(SharedIcon(QStringLiteral("si_ftp_16_png")), QStringLiteral("Select"));
    FButtonSelect->setObjectName(QStringLiteral("SelectBarBtn"));
    FButtonSelect->setToolTip(QStringLiteral("Choose a picture of the shop"));
    FButtonRemove =
        FBar->addAction(SharedIcon(QStringLiteral("si_delete_16_png")), QStringLiteral("Remove"));
    FButtonRemove->setObjectName(QStringLiteral("RemoveBarBtn"));
    FButtonRemove->setToolTip(QStringLiteral("Remove the picture"));
    // The cast holds because the base constructor stores a QVBoxLayout here; index 0 puts the bar
    // above the picture.
    static_cast<QVBoxLayout*>(FMainLayout)->insertWidget(0, FBar);
}

}  // namespace tb
