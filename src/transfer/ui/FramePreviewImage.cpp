/*
 * Shows one picture over a checkerboard, with zooming, panning, saving and dropping of new
 * pictures. The frame holds the picture and the zoom factor, while the scroll box draws them and
 * turns mouse, wheel and drag events into calls on the frame. A zoom of 0 means fitted to the
 * view, and other values are the scale itself. Changes to the picture or zoom must be followed by
 * new scroll ranges and a repaint, because the drawing position is read from the bars. Dropped
 * data ends as a list of file paths for the drop handler, which decides what happens to them.
 */
#include "transfer/ui/FramePreviewImage.h"

#include "app/UiServices.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "shopmodel/ImageTransfer.h"
#include "transfer/ImageConverter.h"
#include "transfer/ui/ImagePreview.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <exception>

namespace tb {

namespace {

// Bounds applied by SetZoom. The value 0 lies outside them on purpose, since it selects the fitted
// view.
constexpr float kPreviewMaxZoom = 128.0f;
constexpr float kPreviewMinZoom = 1.0f / 128.0f;
constexpr int kPreviewButtonSize = 24;
// A scaled copy of the picture is kept up to this many pixels; larger
// zooms draw the visible part from the picture itself.
constexpr qint64 kPreviewCachedPixels = qint64(4096) * 4096;

const QString kPreviewLabelCaption = QStringLiteral("Image Size: %1 X %2");
const QString kPreviewZoomCaption = QStringLiteral("Zoom: %1 %");

// Nearest integer, halves to the even neighbour.
int RoundEven(double AValue)
{
    // Follows the current floating-point rounding mode, which by default turns 2.5 into 2 and 3.5
    // into 4. Drawing, scroll ranges and zoom anchoring share this function so that their picture
    // sizes agree to the pixel.
    return int(std::nearbyint(AValue));
}

QByteArray PreviewKindOfFormat(const QByteArray& AFormat)
{
    // The result doubles as a file extension, so both JPEG spellings become one. Formats outside
    // this list give an empty kind, although their pictures can still be shown.
    const QByteArray format = AFormat.toLower();
    if (format == "jpeg" || format == "jpg")
        return "jpg";
    if (format == "png" || format == "gif" || format == "bmp" || format == "ico")
        return format;
    return {};
}

// The kind of image data by its first two bytes ("jpg", "png", ...); empty
// for none known.
QByteArray PreviewKindBySignature(const QByteArray& AData)
{
    // The extension's first character, its dot, is cut off. An empty extension stays empty, which
    // callers take as "not a known picture".
    return ImageFormatExtension(GetImageFormatBySignature(AData)).mid(1).toLatin1();
}

// The 8 x 8 cells of the checkerboard, as a brush.
QBrush CheckerBrush(const QColor& AEven, const QColor& AOdd)
{
    // One 16 x 16 tile holds two cells of the odd colour on a diagonal, and the brush repeats it
    // without a seam.
    QPixmap cells(16, 16);
    cells.fill(AEven);
    QPainter painter(&cells);
    painter.fillRect(8, 0, 8, 8, AOdd);
    painter.fillRect(0, 8, 8, 8, AOdd);
    return QBrush(cells);
}

// A picture from the theme, or a text where the theme has none.
QToolButton* PreviewButton(QWidget* AParent, const QString& AName, QAction* AAction = nullptr)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setFixedSize(kPreviewButtonSize, kPreviewButtonSize);
    button->setAutoRaise(false);
    // A click leaves the keyboard focus where it was, so the zoom shortcuts keep working on the
    // picture that had it.
    button->setFocusPolicy(Qt::NoFocus);
    // With an action the button takes its icon, text, tooltip and checked state from it and
    // triggers it on a click. Without one the caller sets the look and connects the click.
    if (AAction)
        button->setDefaultAction(AAction);
    return button;
}

QIcon PreviewIcon(const char* ATheme)
{
    return QIcon::fromTheme(QString::fromLatin1(ATheme));
}

}  // namespace

void LogPictureFrameError(const std::exception& AError, const QString& AMethod)
{
    // The common service gets the error first. The plain log is the fallback when no service is
    // available.
    if (const auto services = CommonUtilsMethods())
        services->ExceptionLog(AError, AMethod);
    else
        LogException(AError, AMethod);
}

TPreviewPicture ReadPreviewPicture(const QString& AFileName)
{
    QImageReader reader(AFileName);
    reader.setAutoTransform(true);  // upright by the camera's orientation
    // The extension is not relied on: a PNG stored as photo.jpg is read as a PNG and gets the kind
    // "png".
    reader.setDecideFormatFromContent(true);
    TPreviewPicture picture;
    const QByteArray format = reader.format();
    picture.image = reader.read();
    // A file that cannot be decoded leaves both members empty, so callers need to test just the
    // image.
    if (!picture.image.isNull())
        picture.kind = PreviewKindOfFormat(format);
    return picture;
}

// --- Drawing area ------------------------------------------------------------------------------

TTbScrollBox::TTbScrollBox(TFramePreviewImage* AFrame, QWidget* AParent)
    : QAbstractScrollArea(AParent), FFrame(AFrame)
{
    setObjectName(QStringLiteral("sbPicture"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(false);
    // Qt then skips clearing the viewport before a paint, which obliges paintEvent to fill the
    // whole area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// Gives the picture's place in viewport coordinates, possibly far larger than the viewport and
// with a negative corner when scrolled.
QRect TTbScrollBox::PictureRect() const
{
    const QImage& image = FFrame->Picture().image;
    if (image.isNull())
        return {};
    const QSize client = viewport()->size();
    // The products below are formed in 64 bits, as a large picture side times a view side could
    // overflow an int.
    const qint64 w0 = image.width();
    const qint64 h0 = image.height();
    // Cross products compare the proportions without division. A 400 x 300 picture in a 200 x 200
    // view gives 80000 > 60000, so the width fills the view, the height is 300 * 200 / 400 = 150,
    // and the rectangle starts at (0, 25). Small pictures are enlarged by the same rule.
    if (FFrame->Zoom() == 0) {
        // The largest rectangle of the picture's proportions, sides truncated.
        qint64 w = client.width();
        qint64 h = client.height();
        if (w0 * client.height() > h0 * client.width())
            h = h0 * client.width() / w0;
        else
            w = w0 * client.height() / h0;
        return QRect(int((client.width() - w) / 2), int((client.height() - h) / 2), int(w), int(h));
    }
    const int w = RoundEven(double(w0) * FFrame->Zoom());
    const int h = RoundEven(double(h0) * FFrame->Zoom());
    // A picture narrower than the view is centred, a wider one is shifted left by the scroll
    // position. The two axes are decided separately.
    const int x = w < client.width() ? (client.width() - w) / 2 : -horizontalScrollBar()->value();
    const int y = h < client.height() ? (client.height() - h) / 2 : -verticalScrollBar()->value();
    return QRect(x, y, w, h);
}

void TTbScrollBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // Painted before the test for a picture, so that an empty frame shows the checkerboard and
    // transparent parts let it through.
    painter.fillRect(viewport()->rect(), CheckerBrush(FFrame->EvenColor(), FFrame->OddColor()));
    const QImage& image = FFrame->Picture().image;
    if (image.isNull())
        return;
    const QRect target = PictureRect();
    const QRect visible = target.intersected(viewport()->rect());
    if (visible.isEmpty())
        return;
    // The product is taken in 64 bits because high zooms can exceed an int. Up to the limit,
    // scrolling merely copies a piece of the stored scaled image.
    if (qint64(target.width()) * target.height() <= kPreviewCachedPixels) {
        // The copy is renewed when the picture's cache key or the target size changes. Scrolling
        // changes neither, so it costs no new scaling.
        if (FScaledKey != image.cacheKey() || FScaled.size() != target.size()) {
            FScaledKey = image.cacheKey();
            FScaled = image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        painter.drawImage(visible.topLeft(), FScaled, visible.translated(-target.topLeft()));
        return;
    }
    // Very large zooms: only the visible part of the picture is scaled.
    const double sx = double(image.width()) / target.width();
    const double sy = double(image.height()) / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
        visible.width() * sx, visible.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(visible), image, source);
}

void TTbScrollBox::resizeEvent(QResizeEvent* AEvent)
{
    QAbstractScrollArea::resizeEvent(AEvent);
    FFrame->ZoomChanged();
    FFrame->ArrangeButtons();
}

void TTbScrollBox::scrollContentsBy(int, int)
{
    // The whole viewport is redrawn, since the checkerboard stays in place while the picture
    // moves. The label has a transparent background and lies above the viewport, so it is redrawn
    // too.
    viewport()->update();
    FFrame->FlbImageSize->update();
}

void TTbScrollBox::wheelEvent(QWheelEvent* AEvent)
{
    try {
        // A purely horizontal wheel movement has a vertical delta of 0 and changes nothing. The
        // event is still accepted, which keeps it from scrolling a parent. The factors 1.25 and
        // 0.8 are reciprocals, so one step in and one step out cancel apart from rounding and the
        // zoom limits.
        const int delta = AEvent->angleDelta().y();
        if (delta != 0)
            FFrame->ZoomAtPoint(AEvent->position().toPoint(), delta > 0 ? 1.25f : 0.8f);
        AEvent->accept();
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.MouseWheel"));
    }
}

void TTbScrollBox::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        // Press and move both pass global positions, so their difference is the mouse's path on
        // the screen.
        FFrame->StartPanning(AEvent->globalPosition().toPoint());
    } else if (AEvent->button() == Qt::RightButton && FFrame->PopupMenuImage()) {
        FFrame->PopupMenuImage()->popup(AEvent->globalPosition().toPoint());
    }
    AEvent->accept();
}

void TTbScrollBox::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FFrame->MouseState() == TFramePreviewImage::TMouseState::msDragging)
        FFrame->Pan(AEvent->globalPosition().toPoint());
    AEvent->accept();
}

void TTbScrollBox::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        FFrame->EndPanning();
    AEvent->accept();
}

void TTbScrollBox::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    AEvent->accept();
    // The first press of the double click has started a pan. It is ended before the handler runs,
    // as the handler may open a window that takes the release event.
    FFrame->EndPanning();
    try {
        // An assigned handler replaces the built-in preview. Otherwise the preview opens unless
        // its button was explicitly hidden, so hiding that button turns off the double click as
        // well.
        if (FFrame->OnAreaDoubleClick)
            FFrame->OnAreaDoubleClick();
        else if (!FFrame->btPreview()->isHidden())
            FFrame->ShowPreview();
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.sbPictureDblClick"));
    }
}

bool TTbScrollBox::viewportEvent(QEvent* AEvent)
{
    switch (AEvent->type()) {
    // A drag whose release went to another widget would leave the state at dragging, so entering
    // the area resets it. This also sets the open hand cursor.
    case QEvent::Enter:
        FFrame->EndPanning();
        break;
    case QEvent::Leave:
        viewport()->unsetCursor();
        break;
    case QEvent::Resize: {
        // The base class handles the resize first and its answer is kept for the return. Ranges
        // and button places are then computed from the settled size.
        const bool handled = QAbstractScrollArea::viewportEvent(AEvent);
        FFrame->ZoomChanged();
        FFrame->ArrangeButtons();
        return handled;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(AEvent);
}

void TTbScrollBox::dragEnterEvent(QDragEnterEvent* AEvent)
{
    // Without a handler nobody could receive the files, so the drag is refused even when its
    // content would fit.
    if (FFrame->OnAssignDropFile() && FFrame->AcceptsDrop(*AEvent->mimeData()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TTbScrollBox::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (FFrame->OnAssignDropFile() && FFrame->AcceptsDrop(*AEvent->mimeData()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TTbScrollBox::dropEvent(QDropEvent* AEvent)
{
    // The conditions are tested again at the drop, because the handler may have been replaced
    // since the drag entered.
    if (!FFrame->OnAssignDropFile() || !FFrame->AcceptsDrop(*AEvent->mimeData())) {
        AEvent->ignore();
        return;
    }
    AEvent->acceptProposedAction();
    FFrame->DropMimeData(*AEvent->mimeData());
}

// --- Frame -------------------------------------------------------------------------------------

TFramePreviewImage::TFramePreviewImage(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FramePreviewImage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPanelMain = new QFrame(this);
    FPanelMain->setObjectName(QStringLiteral("PanelMain"));
    FPanelMain->setFrameShape(QFrame::StyledPanel);
    FPanelMain->setFrameShadow(QFrame::Sunken);
    layout->addWidget(FPanelMain);
    auto* panelLayout = new QVBoxLayout(FPanelMain);
    panelLayout->setContentsMargins(1, 1, 1, 1);

    FaZoomIn = new QAction(PreviewIcon("zoom-in"), QStringLiteral("Zoom In"), this);
    FaZoomIn->setObjectName(QStringLiteral("aZoomIn"));
    FaZoomIn->setShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    FaZoomOut = new QAction(PreviewIcon("zoom-out"), QStringLiteral("Zoom Out"), this);
    FaZoomOut->setObjectName(QStringLiteral("aZoomOut"));
    FaZoomOut->setShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
    FaZoomOrigin = new QAction(PreviewIcon("zoom-original"), QStringLiteral("Zoom Origin"), this);
    FaZoomOrigin->setObjectName(QStringLiteral("aZoomOrigin"));
    FaZoomOrigin->setCheckable(true);
    FaZoomOrigin->setShortcuts(QList<QKeySequence>{
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0)),
        QKeySequence(QStringLiteral("Ctrl+Ins")), QKeySequence(QStringLiteral("Ctrl+0"))});
    // The shortcuts work while the focus is in this frame or one of its children. Adding the
    // actions to the frame is what gives them that widget, and it lets several frames in one
    // window use the same keys without ambiguity.
    for (QAction* action : {FaZoomIn, FaZoomOut, FaZoomOrigin}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // The theme may have no zoom pictures: the buttons then show short texts.
    if (FaZoomIn->icon().isNull())
        FaZoomIn->setIconText(QStringLiteral("+"));
    if (FaZoomOut->icon().isNull())
        FaZoomOut->setIconText(QStringLiteral("\u2212"));
    if (FaZoomOrigin->icon().isNull())
        FaZoomOrigin->setIconText(QStringLiteral("1:1"));
    connect(FaZoomIn, &QAction::triggered, this, [this] { ZoomByAction(1.25f); });
    connect(FaZoomOut, &QAction::triggered, this, [this] { ZoomByAction(0.8f); });
    connect(FaZoomOrigin, &QAction::triggered, this,
        [this](bool AChecked) { ZoomOriginTriggered(AChecked); });

    FsbPicture = new TTbScrollBox(this, FPanelMain);
    panelLayout->addWidget(FsbPicture);
    // The buttons and the size label are children of the panel but not of its layout. They float
    // over the picture, and ArrangeButtons must place the buttons by hand.
    FbtOriginalSize = PreviewButton(FPanelMain, QStringLiteral("btOriginalSize"), FaZoomOrigin);
    FbZoomIn = PreviewButton(FPanelMain, QStringLiteral("bZoomIn"), FaZoomIn);
    FbZoomOut = PreviewButton(FPanelMain, QStringLiteral("bZoomOut"), FaZoomOut);
    FbtForceRefresh = PreviewButton(FPanelMain, QStringLiteral("btForceRefresh"));
    FbtForceRefresh->setIcon(PreviewIcon("view-refresh"));
    if (FbtForceRefresh->icon().isNull())
        FbtForceRefresh->setText(QStringLiteral("\u21BB"));
    FbtForceRefresh->setToolTip(QStringLiteral("Load/Refresh Image"));
    // Stays hidden until SetOnForceRefreshClick receives a handler.
    FbtForceRefresh->hide();
    FbtPreview = PreviewButton(FPanelMain, QStringLiteral("btPreview"));
    FbtPreview->setIcon(PreviewIcon("view-fullscreen"));
    if (FbtPreview->icon().isNull())
        FbtPreview->setText(QStringLiteral("\u2922"));
    FbtPreview->setToolTip(QStringLiteral("Image Preview"));
    connect(FbtForceRefresh, &QToolButton::clicked, this, [this] {
        try {
            if (FOnForceRefreshClick)
                FOnForceRefreshClick(this);
        } catch (const std::exception& E) {
            LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.btForceRefreshClick()"));
        }
    });
    connect(FbtPreview, &QToolButton::clicked, this, [this] {
        try {
            ShowPreview();
        } catch (const std::exception& E) {
            LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.btPreviewClick()"));
        }
    });

    FlbImageSize = new QLabel(QStringLiteral("Image Size:"), FPanelMain);
    FlbImageSize->setObjectName(QStringLiteral("lbImageSize"));
    FlbImageSize->move(5, 5);
    // Clicks, drags and wheel turns over the label reach the picture beneath it.
    FlbImageSize->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Installed last, because a resize of the panel leads to ArrangeButtons, which uses the
    // buttons, the bars and the label created above.
    FPanelMain->installEventFilter(this);
}

TFramePreviewImage::~TFramePreviewImage()
{
    // From here on SetOnAssignDropFile does nothing, so an owner that clears its handler during
    // destruction does not touch the child widgets.
    FDestroying = true;
}

TFramePreviewImage* TFramePreviewImage::CreateFrame(
    QWidget* AParent, QMenu* APopupMenu, const QImage& ADefaultImage)
{
    try {
        auto* frame = CreateBaseFrame<TFramePreviewImage>(AParent);
        if (AParent && AParent->layout())
            AParent->layout()->addWidget(frame);
        // Runs after the frame has joined the parent's layout, if there is one. An exception up to
        // this point is logged and the caller gets null.
        frame->InitFrame(APopupMenu, ADefaultImage);
        return frame;
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.CreateFrame"));
        return nullptr;
    }
}

void TFramePreviewImage::InitFrame(QMenu* APopupMenu, const QImage& ADefaultImage)
{
    // The menu is merely remembered for right clicks. The default image is stored but not shown,
    // so the owner has to call ShowDefaultImage for that. A null default leaves the stored one
    // unchanged.
    FPopupMenuImage = APopupMenu;
    if (!ADefaultImage.isNull())
        FDefaultImage = {ADefaultImage, "png"};
    Refresh();
    ArrangeButtons();
}

void TFramePreviewImage::Refresh()
{
    // SetZoom returns at once when the view is already fitted, which is why the label and the
    // viewport are refreshed explicitly below.
    SetZoom(0);
    QFont font = FlbImageSize->font();
    font.setBold(true);
    FlbImageSize->setFont(font);
    FlbImageSize->setStyleSheet(
        QStringLiteral("QLabel { color: black; border: none; background: transparent; }"));
    FlbImageSize->setEnabled(true);
    SetLabelImageSize();
    FsbPicture->viewport()->update();
}

void TFramePreviewImage::ShowDefaultImage()
{
    SetPicture(FDefaultImage);
}

void TFramePreviewImage::SetPicture(const TPreviewPicture& APicture)
{
    FPicture = APicture;
    PictureChanged();
}

bool TFramePreviewImage::LoadPictureFile(const QString& AFileName)
{
    TPreviewPicture picture = ReadPreviewPicture(AFileName);
    // An unreadable file leaves the current picture and zoom in place.
    if (picture.isNull())
        return false;
    SetPicture(picture);
    return true;
}

void TFramePreviewImage::ClearPicture()
{
    SetPicture({});
}

void TFramePreviewImage::PictureChanged()
{
    // The zoom is set directly, not through SetZoom, which would return early for an already
    // fitted view and leave the label and drawing of the old picture. A new picture therefore
    // starts fitted.
    FZoom = 0;
    FaZoomOrigin->setChecked(false);
    ZoomChanged();
    SetLabelImageSize();
    FsbPicture->viewport()->update();
}

QString TFramePreviewImage::ImageFileName() const
{
    // A name of blanks counts as none. The fallback is built from the kind, such as "logo.jpg", or
    // is plain "logo" when the kind is unknown.
    if (!FImageFileName.trimmed().isEmpty())
        return FImageFileName;
    if (FPicture.kind.isEmpty())
        return QStringLiteral("logo");
    return QStringLiteral("logo.") + QString::fromLatin1(FPicture.kind);
}

void TFramePreviewImage::SetZoom(float AZoom)
{
    // Callers that need the label or the checked state renewed for an unchanged zoom must do so
    // themselves.
    if (AZoom == FZoom)
        return;
    FZoom = AZoom;
    if (FZoom > kPreviewMaxZoom)
        FZoom = kPreviewMaxZoom;
    else if (FZoom != 0 && FZoom < kPreviewMinZoom)
        FZoom = kPreviewMinZoom;
    // Setting the check from code emits no triggered signal, so this does not run
    // ZoomOriginTriggered again.
    FaZoomOrigin->setChecked(FZoom == 1.0f);
    SetLabelImageSize();
    ZoomChanged();
    FsbPicture->viewport()->update();
}

double TFramePreviewImage::FitScale() const
{
    if (FPicture.isNull())
        return 0;
    const QSize client = FsbPicture->viewport()->size();
    // The smaller ratio lets both sides fit. A 400 x 300 picture in a 200 x 200 view gives
    // min(0.5, 0.667) = 0.5.
    return std::min(double(client.width()) / FPicture.image.width(),
        double(client.height()) / FPicture.image.height());
}

void TFramePreviewImage::ZoomChanged()
{
    QScrollBar* horizontal = FsbPicture->horizontalScrollBar();
    QScrollBar* vertical = FsbPicture->verticalScrollBar();
    // The fitted picture lies wholly inside the view, so there is nothing to scroll. Empty ranges
    // also hide the bars, which are shown as needed.
    if (FZoom == 0 || FPicture.isNull()) {
        horizontal->setRange(0, 0);
        vertical->setRange(0, 0);
        return;
    }
    const QSize client = FsbPicture->viewport()->size();
    const int w = RoundEven(double(FPicture.image.width()) * FZoom);
    const int h = RoundEven(double(FPicture.image.height()) * FZoom);
    // The range is the part that does not fit: a width of 1000 at zoom 2 in a view of 600 gives 0
    // to 1400. A new range can show or hide a bar, which resizes the viewport and brings control
    // back here through its resize event.
    horizontal->setRange(0, std::max(0, w - client.width()));
    horizontal->setPageStep(std::max(1, client.width()));
    horizontal->setSingleStep(std::max(1, client.width() / 20));
    vertical->setRange(0, std::max(0, h - client.height()));
    vertical->setPageStep(std::max(1, client.height()));
    vertical->setSingleStep(std::max(1, client.height() / 20));
}

void TFramePreviewImage::ZoomAtPoint(const QPoint& APoint, float AFactor)
{
    if (FPicture.isNull())
        return;
    QScrollBar* horizontal = FsbPicture->horizontalScrollBar();
    QScrollBar* vertical = FsbPicture->verticalScrollBar();
    double relX = 0;
    double relY = 0;
    // Notes where the mouse lies as a fraction of the scaled picture, before the zoom changes. In
    // the fitted view both fractions stay 0.
    if (FZoom != 0) {
        const double w = RoundEven(double(FPicture.image.width()) * FZoom);
        const double h = RoundEven(double(FPicture.image.height()) * FZoom);
        relX = w > 0 ? (horizontal->value() + APoint.x()) / w : 0;
        relY = h > 0 ? (vertical->value() + APoint.y()) / h : 0;
    }
    // A step from the fitted view starts at the scale seen on the screen, so the first wheel turn
    // does not jump to the picture's own size.
    const double zoom = FZoom == 0 ? AFactor * FitScale() : double(FZoom) * AFactor;
    // Must come before the bars are moved, as it sets their new ranges and may clamp the zoom. The
    // sizes below are therefore computed again from FZoom.
    SetZoom(float(zoom));
    // Reached when the view has an empty side, which makes the fitting scale 0. There is no
    // position to restore then.
    if (FZoom == 0)
        return;
    const double w = RoundEven(double(FPicture.image.width()) * FZoom);
    const double h = RoundEven(double(FPicture.image.height()) * FZoom);
    // The picture point under the mouse stays under it; from the fitted
    // view the bars clamp the positions to the top-left corner.
    horizontal->setValue(RoundEven(w * relX - APoint.x()));
    // For either axis, with size 800, scroll 100 and mouse at 60, the fraction is 160 / 800 = 0.2.
    // A factor of 1.25 makes the size 1000, and the bar goes to 200 - 60 = 140, which keeps the
    // same picture point under the mouse.
    vertical->setValue(RoundEven(h * relY - APoint.y()));
}

QString TFramePreviewImage::LabelText() const
{
    QString text = kPreviewLabelCaption.arg(FPicture.image.width()).arg(FPicture.image.height());
    // The second line is left out in the fitted view. A zoom of 1.25 reads "Zoom: 125.0 %", and a
    // frame without a picture shows 0 X 0.
    if (FZoom != 0)
        text += QLatin1Char('\n') + kPreviewZoomCaption.arg(double(FZoom) * 100, 0, 'f', 1);
    return text;
}

void TFramePreviewImage::SetLabelImageSize()
{
    const QString text = LabelText();
    FlbImageSize->setText(text);
    FlbImageSize->setToolTip(text);
    // No layout manages the label, so its size has to follow the text here.
    FlbImageSize->adjustSize();
    FlbImageSize->raise();
}

TFramePreviewImage* TFramePreviewImage::GetActivePreviewFrame()
{
    const auto frameOf = [](QWidget* AWidget) -> TFramePreviewImage* {
        // Climbs from the widget to the nearest frame and stops at the window, so a frame behind a
        // dialog is not taken for one inside it. The cast comes first, which also finds a frame
        // that is itself a window.
        for (QWidget* w = AWidget; w; w = w->parentWidget()) {
            if (auto* frame = qobject_cast<TFramePreviewImage*>(w))
                return frame;
            if (w->isWindow())
                break;
        }
        return nullptr;
    };
    // The focus decides before the mouse position, and this frame is the last resort, so the
    // result is never null.
    if (TFramePreviewImage* focused = frameOf(QApplication::focusWidget()))
        return focused;
    if (TFramePreviewImage* under = frameOf(QApplication::widgetAt(QCursor::pos())))
        return under;
    return this;
}

void TFramePreviewImage::ZoomByAction(float AFactor)
{
    try {
        TFramePreviewImage* frame = GetActivePreviewFrame();
        // The mouse position is converted to the chosen frame's viewport, which need not belong to
        // this frame. A point outside it does no harm to the scrolling, as the bars limit their
        // values.
        frame->ZoomAtPoint(frame->FsbPicture->viewport()->mapFromGlobal(QCursor::pos()), AFactor);
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.aZoomExecute"));
    }
}

void TFramePreviewImage::ZoomOriginTriggered(bool AChecked)
{
    // The action has flipped its check already: checked shows the picture
    // at its own size, unchecked goes back to the fitted view.
    SetZoom(AChecked ? 1.0f : 0.0f);
    // SetZoom leaves the check alone when the zoom does not change, so it is matched to the real
    // zoom once more.
    FaZoomOrigin->setChecked(FZoom == 1.0f);
}

void TFramePreviewImage::ArrangeButtons()
{
    const QRect client = FPanelMain->contentsRect();
    const QScrollBar* horizontal = FsbPicture->horizontalScrollBar();
    const QScrollBar* vertical = FsbPicture->verticalScrollBar();
    // A button of 24 and a margin of 5 make 29. In a panel 300 high the row starts at 271 and ends
    // at 295, or higher by the height of a visible horizontal bar.
    int top = client.height() - 29;
    if (horizontal->isVisible())
        top -= horizontal->height();
    top = std::max(top, 5);
    FbtOriginalSize->move(5, top);
    FbZoomIn->move(FbtOriginalSize->x() + kPreviewButtonSize + 5, top);
    FbZoomOut->move(FbZoomIn->x() + kPreviewButtonSize + 5, top);
    // Room for two buttons with their margins, 2 * 29 = 58. At a width of 400 the refresh button
    // stands at 342 and the preview button at 371. The lower limit of 34 keeps the pair to the
    // right of the first button.
    int left = client.width() - 58;
    if (vertical->isVisible())
        left -= vertical->width();
    left = std::max(left, 34);
    FbtForceRefresh->move(left, top);
    FbtPreview->move(left + 29, top);
    for (QWidget* w : {static_cast<QWidget*>(FbtOriginalSize), static_cast<QWidget*>(FbZoomIn),
             static_cast<QWidget*>(FbZoomOut), static_cast<QWidget*>(FbtForceRefresh),
             static_cast<QWidget*>(FbtPreview), static_cast<QWidget*>(FlbImageSize)})
        w->raise();
}

void TFramePreviewImage::StartPanning(const QPoint& APos)
{
    FMouseState = TMouseState::msDragging;
    FOldPos = APos;
    // The scroll position at the press is kept together with the mouse position, and Pan works
    // from this pair throughout the drag.
    FOldScroll = {
        FsbPicture->horizontalScrollBar()->value(), FsbPicture->verticalScrollBar()->value()};
    FsbPicture->viewport()->setCursor(Qt::ClosedHandCursor);
}

void TFramePreviewImage::Pan(const QPoint& APos)
{
    // The distance is measured from the press, not from the last move, so rounding or clamping at
    // an edge cannot add up. With scroll 100, a press at 500 and the mouse now at 470, the bar
    // goes to 130 and the picture follows the mouse to the left.
    FsbPicture->horizontalScrollBar()->setValue(FOldScroll.x() + (FOldPos.x() - APos.x()));
    FsbPicture->verticalScrollBar()->setValue(FOldScroll.y() + (FOldPos.y() - APos.y()));
}

void TFramePreviewImage::EndPanning()
{
    FMouseState = TMouseState::msNormal;
    FsbPicture->viewport()->setCursor(Qt::OpenHandCursor);
}

void TFramePreviewImage::SetOnAssignDropFile(TAssignDroppedImages AHandler)
{
    if (FDestroying)
        return;
    FOnAssignDropFile = std::move(AHandler);
    const bool on = bool(FOnAssignDropFile);
    // Drops are enabled on both the box and its viewport, and an empty handler turns them off
    // again.
    FsbPicture->setAcceptDrops(on);
    FsbPicture->viewport()->setAcceptDrops(on);
}

void TFramePreviewImage::SetOnForceRefreshClick(
    std::function<void(TFramePreviewImage* ASender)> AHandler)
{
    FOnForceRefreshClick = std::move(AHandler);
    // The button is visible exactly while there is a handler for it.
    FbtForceRefresh->setVisible(bool(FOnForceRefreshClick));
}

bool TFramePreviewImage::AcceptsDrop(const QMimeData& AData) const
{
    // A quick test for the drag cursor: it looks at the kinds of data offered, not at their
    // content. A local file without a picture extension passes here and is sorted out by
    // FilesListDropped.
    for (const QUrl& url : AData.urls())
        if (url.isLocalFile())
            return true;
    if (AData.hasImage())
        return true;
    for (const QString& format : AData.formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

void TFramePreviewImage::DropMimeData(const QMimeData& AData)
{
    QStringList files;
    QString remoteName;
    for (const QUrl& url : AData.urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
        else if (remoteName.isEmpty())
            remoteName = url.fileName();
    }
    // Local files take precedence over picture data in the same drop. This holds even if none of
    // them turns out to be a picture.
    if (!files.isEmpty()) {
        FilesListDropped(files);
        return;
    }
    for (const QString& format : AData.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray data = AData.data(format);
        // The declared type is not enough: the bytes must start with a known signature. Otherwise
        // the next format is tried, so the source's order decides among usable ones.
        if (!PreviewKindBySignature(data).isEmpty()) {
            VirtualFileDropped(remoteName, data);
            return;
        }
    }
    // Only a decoded picture (another program's copy): it travels as a PNG.
    const QImage image = qvariant_cast<QImage>(AData.imageData());
    if (image.isNull())
        return;
    QByteArray png;
    {
        // The inner block destroys the buffer, and thereby closes it, before the bytes are passed
        // on.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    VirtualFileDropped(remoteName, png);
}

void TFramePreviewImage::FilesListDropped(const QStringList& AFiles)
{
    try {
        QStringList images;
        for (const QString& file : AFiles)
            if (IsImageFileExt(file))
                images.append(file);
        // The handler is not called with an empty list. Files with other extensions are dropped
        // from the list without a message.
        if (!images.isEmpty() && FOnAssignDropFile)
            FOnAssignDropFile(images);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFramePreviewImage.FilesListDropped"));
    }
}

QString TFramePreviewImage::DroppedDataFolder()
{
    // Made on first use, readable by the user only, removed when the run
    // ends.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tillbay-dropped-XXXXXX"));
    // An empty result tells the caller that the folder could not be made.
    return folder.isValid() ? folder.path() : QString();
}

void TFramePreviewImage::VirtualFileDropped(const QString& AName, const QByteArray& AData)
{
    try {
        const QByteArray kind = PreviewKindBySignature(AData);
        // Data of an unknown kind is ignored without a log entry, as is data that arrives when no
        // handler is set.
        if (kind.isEmpty() || !FOnAssignDropFile)
            return;
        // Only a base name: the name comes from another program.
        QString name = QString(AName).replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        name.remove(QChar(0)).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        name = name.trimmed();
        // The sender's extension is replaced by the kind found in the data: "C:\pics\a.b.png"
        // holding JPEG data becomes "a.b.jpg". A leading dot is not taken for the start of an
        // extension.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            name.truncate(dot);
        // The name ".." has been cut to "." by the step above and is caught here. Such names, and
        // empty ones, are replaced by a hash of the current time to the millisecond, which
        // contains just hexadecimal digits.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            name = QString::fromLatin1(
                QCryptographicHash::hash(QDateTime::currentDateTime()
                                             .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))
                                             .toLocal8Bit(),
                    QCryptographicHash::Md5)
                    .toHex());
        const QString folder = DroppedDataFolder();
        if (folder.isEmpty())
            throw EInOutError(QStringLiteral("No temporary folder for dropped pictures"));
        const QString path =
            folder + QLatin1Char('/') + name + QLatin1Char('.') + QString::fromLatin1(kind);
        // The data goes to a temporary file that takes the final name at commit, so a failed write
        // leaves no partial picture under that path. A later drop of the same name and kind
        // replaces the earlier file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size() || !file.commit())
            throw EInOutError(QStringLiteral("Cannot write ") + path);
        // The handler runs inside the try block, so its standard exceptions are logged here and do
        // not reach Qt's event code.
        FOnAssignDropFile({path});
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFramePreviewImage.VirtualFileDropped"));
    }
}

bool TFramePreviewImage::WritePictureFile(const QString& AFileName) const
{
    if (FPicture.isNull())
        return false;
    // The chosen extension names the format; one no writer knows keeps the
    // picture's own kind.
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    static const QStringList known = {QStringLiteral("png"), QStringLiteral("bmp"),
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif")};
    // "photo.bmp" is written as BMP whatever the source was. For "photo.xyz" a picture of kind
    // "jpg" is written as JPEG data under the name the user chose.
    const TImageFormat format = known.contains(suffix)
        ? TImageConverter::GetImageFormatByExt(AFileName)
        : TImageConverter::GetImageFormatByExt(
            QStringLiteral("picture.") + QString::fromLatin1(FPicture.kind));
    // Formats without transparency get white under its transparent parts.
    return TImageConverter::SaveImageToFile(
        FPicture.image.convertToFormat(QImage::Format_ARGB32), AFileName, format, 0xFFFFFF);
}

void TFramePreviewImage::SaveImageToFile()
{
    try {
        if (FPicture.isNull())
            return;
        QString proposed = ImageFileName();
        proposed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The stored name may carry a folder with either kind of slash. Just its last part is
        // proposed in the dialog.
        proposed = proposed.mid(proposed.lastIndexOf(QLatin1Char('/')) + 1);
        QString file = UiServicesOf(this).Questions().PickSaveFile(
            this, QStringLiteral("Save Image As..."), proposed, QStringLiteral("All files (*)"));
        // An empty name means that the user cancelled, which is not an error.
        if (file.isEmpty())
            return;
        // A name typed without an extension gets .jpg, and that also decides the format, so a PNG
        // picture is then written as JPEG on white.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".jpg");
        if (!WritePictureFile(file))
            throw EInOutError(QStringLiteral("The picture could not be written to ") + file);
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TFramePreviewImage.SaveImageToFile"));
    }
}

void TFramePreviewImage::SaveFormStorage(TFormStorage& AStorage)
{
    // The key starts with the object name, so frames sharing one storage need different names to
    // keep separate zooms. A stored 0 stands for the fitted view.
    AStorage.WriteValue(objectName() + QStringLiteral("_Zoom"), double(FZoom));
}

void TFramePreviewImage::RestoreFormStorage(TFormStorage& AStorage)
{
    const QVariant zoom = AStorage.ReadValue(objectName() + QStringLiteral("_Zoom"));
    bool ok = false;
    const double value = zoom.toDouble(&ok);
    // A missing or unreadable value leaves the zoom as it is, and a stored one passes through the
    // usual limits. Setting a picture returns to the fitted view, so the restored zoom lasts only
    // if the picture is set first.
    if (ok)
        SetZoom(float(value));
}

bool TFramePreviewImage::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The floating buttons follow the panel's size here. The event is passed on to the base class,
    // so the panel still handles its own resize.
    if (AWatched == FPanelMain && AEvent->type() == QEvent::Resize)
        ArrangeButtons();
    return TCustomBaseFrame::eventFilter(AWatched, AEvent);
}

void TFramePreviewImage::ShowPreview()
{
    if (FPicture.isNull())
        return;
    // Removes one level of an override cursor, such as a wait cursor, so that it does not stay
    // over the preview. Without an override this has no effect.
    QApplication::restoreOverrideCursor();
    ShowImagePreview(this, FPicture, ImageFileName());
}

}  // namespace tb
