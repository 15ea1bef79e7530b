/*
 * Shows product images as cards drawn over the rows of a hidden grid, and turns mouse, drop and
 * bar actions into changes of the image model. The card view shares the grid's model and selection
 * model, so sorting and selecting on the grid show up in the cards. The delegate asks the tab for
 * thumbnails while painting; the tab answers from a cache and, for shop images, fills it later
 * through a callback that repaints the view. CreateColumns must run before CreateToolbar, since it
 * makes the card view the bar's menu is attached to. Additions call StartEditing first and
 * SortCards last.
 */
#include "products/FrameEditorProductImages.h"

#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "ui/ImageViewerService.h"
#include "ui/TbBarManager.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

const QString kImageRemoveCaption = QStringLiteral("Remove");

// A card: the thumbnail, and the Remove strip below it.
class TCardDelegate : public QStyledItemDelegate {
public:
    // The view is also the QObject parent, which frees the delegate: setItemDelegate does not take
    // ownership.
    TCardDelegate(TTbGridDBCardView& AView) : QStyledItemDelegate(&AView), FView(AView) { }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Includes five pixels of margin on each side, which paint and mouseReleaseEvent take off
        // again: 110 by 130 leaves a card of 100 by 120, with 100 of the height for the picture
        // and 20 for the strip.
        return {TTbGridDBCardView::kCardWidth + 10,
            TTbGridDBCardView::kCardWidth + TTbGridDBCardView::kRemoveHeight + 10};
    }
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
        const QModelIndex& AIndex) const override
    {
        const QRect card = AOption.rect.adjusted(5, 5, -5, -5);
        const bool selected = AOption.state & QStyle::State_Selected;
        APainter->save();
        APainter->fillRect(card, selected ? AOption.palette.highlight() : AOption.palette.base());
        APainter->setPen(AOption.palette.mid().color());
        APainter->drawRect(card.adjusted(0, 0, -1, -1));
        const QRect picture(card.left(), card.top(), card.width(), TTbGridDBCardView::kCardWidth);
        const QPixmap thumb =
            FView.Thumbnail ? FView.Thumbnail(AIndex.data(Qt::EditRole).toString()) : QPixmap();
        // A null pixmap means there is no picture to show, or none yet, and the file name is drawn
        // in its place.
        if (!thumb.isNull()) {
            // Fits the thumbnail in with three pixels to spare on each side: in a picture area of
            // 100 by 100, a thumbnail of 100 by 50 becomes 94 by 47.
            const QPixmap scaled = thumb.scaled(
                picture.size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            APainter->drawPixmap(picture.center() - scaled.rect().center(), scaled);
        } else {
            APainter->drawText(picture, Qt::AlignCenter | Qt::TextWordWrap,
                QFileInfo(AIndex.data(Qt::DisplayRole).toString()).fileName());
        }
        // QRect::bottom() is top + height - 1, so the strip starts one below it, at card top +
        // 100; mouseReleaseEvent tests against the same offset.
        const QRect remove(
            card.left(), picture.bottom() + 1, card.width(), TTbGridDBCardView::kRemoveHeight);
        APainter->fillRect(remove, AOption.palette.button());
        APainter->setPen(AOption.palette.buttonText().color());
        APainter->drawText(remove, Qt::AlignCenter, kImageRemoveCaption);
        APainter->restore();
    }

private:
    TTbGridDBCardView& FView;
};

}  // namespace

// --- Card view ---------------------------------------------------------------------------------

TTbGridDBCardView::TTbGridDBCardView(TTbGridDBTableView& AGridView, QWidget* AParent)
    : QListView(AParent), FGridView(AGridView)
{
    setObjectName(QStringLiteral("CardView"));
    setModel(&AGridView.gridModel());
    // Must follow setModel, which installs a selection model of its own; the grid's one has to
    // belong to the same model as the view.
    setSelectionModel(AGridView.selectionModel());
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TCardDelegate(*this));
    setUniformItemSizes(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void TTbGridDBCardView::EnableSortOrderDragAndDrop(
    const QString& AIdFieldName, const QString& APosFieldName)
{
    FGridView.EnableSortOrderDragAndDrop(AIdFieldName, APosFieldName);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TTbGridDBCardView::DisableSortOrderDragAndDrop()
{
    FGridView.DisableSortOrderDragAndDrop();
    setDragEnabled(false);
}

void TTbGridDBCardView::StartCardDrag()
{
    FGridView.StartRowDrag();
}

bool TTbGridDBCardView::DropCardsAt(int ATarget)
{
    return FGridView.DropRowsAt(ATarget);
}

void TTbGridDBCardView::startDrag(Qt::DropActions ASupportedActions)
{
    if (!FGridView.SortOrderDragAndDrop())
        return;
    // Has to come before QListView::startDrag, which stays in the drag loop until the drop:
    // dropEvent, and with it DropCardsAt, runs inside that call and relies on the drag having been
    // started on the grid view.
    StartCardDrag();
    QListView::startDrag(ASupportedActions);
}

void TTbGridDBCardView::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AEvent->source() == this || AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TTbGridDBCardView::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (AEvent->source() == this || AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TTbGridDBCardView::dropEvent(QDropEvent* AEvent)
{
    if (AEvent->source() == this) {
        // A drop below the last card hits no index, so the target is then -1.
        const int target = indexAt(AEvent->position().toPoint()).row();
        // QAbstractItemView::startDrag removes the dragged rows when the drag ends as a move.
        // Reporting IgnoreAction prevents that, as the grid view reorders the rows itself.
        AEvent->setDropAction(Qt::IgnoreAction);
        AEvent->accept();
        DropCardsAt(target);
        return;
    }
    QStringList files;
    for (const QUrl& url : AEvent->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    AEvent->acceptProposedAction();
    if (OnFilesDropped && !files.isEmpty())
        OnFilesDropped(files);
}

void TTbGridDBCardView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    if (index.isValid() && AEvent->button() == Qt::LeftButton && OnRemoveClick) {
        // Rebuilds the card rectangle as paint does. With a card top of 5, a release at y = 112
        // lies beyond 105 and removes the row; one at y = 60 goes on to the list view.
        const QRect card = visualRect(index).adjusted(5, 5, -5, -5);
        if (AEvent->position().y() > card.top() + kCardWidth) {
            OnRemoveClick(index.row());
            return;
        }
    }
    QListView::mouseReleaseEvent(AEvent);
}

// --- The tab -------------------------------------------------------------------------------------

TFrameEditorProductImages::TFrameEditorProductImages(
    TModelEditDataProductImage& AModel, QWidget* AParent, TImageLoadEvent AOnImageLoad)
    : TOCFrameEditorGridBase(AModel, AParent), FOnImageLoad(std::move(AOnImageLoad))
{
    setObjectName(QStringLiteral("FrameEditorProductImages"));
    setAcceptDrops(true);
}

TModelEditDataProductImage& TFrameEditorProductImages::ImageModel() const
{
    return static_cast<TModelEditDataProductImage&>(Model());
}

void TFrameEditorProductImages::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& c = ci();
    const QString table = c.tnProductImage();
    // The cards show the image column; the grid holds the rows behind them.
    FTbGrid->CreateColumn(nullptr, c.fnProductImage_Image(), table, true);
    FTbGrid->CreateColumn(nullptr, c.fnProductImage_ProductImageId(), table, true);
    FTbGrid->CreateColumn(nullptr, c.fnProductImage_SortOrder(), table, true);
    FTbGrid->hide();
    FCardView = new TTbGridDBCardView(*FTbGrid->GridView(), this);
    // The delegate takes the value of this column for the image name, so the image column has to
    // stay the first one in the grid.
    FCardView->setModelColumn(0);
    FCardView->setMinimumWidth(TTbGridDBCardView::kCardWidth + 30);
    FCardView->Thumbnail = [this](const QString& AImage) { return Thumbnail(AImage); };
    FCardView->OnRemoveClick = [this](int ARow) {
        TTbGridDBTableView* view = FTbGrid->GridView();
        // Clearing the selection keeps other selected cards out of the deletion; the clicked one
        // is handed over as the focused row.
        view->clearSelection();
        view->SetFocusedRow(ARow);
        DeleteSelected();
    };
    FCardView->OnFilesDropped = [this](const QStringList& AFiles) { DropFiles(AFiles); };
    FGridLayout->addWidget(FCardView, 1);
    connect(FCardView, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& AIndex) { Preview(AIndex.row()); });
    FCardView->EnableSortOrderDragAndDrop(
        c.fnProductImage_ProductImageId(), c.fnProductImage_SortOrder());
    // The grid is hidden and gets no keys, so the frame watches the events of the card view
    // instead.
    FCardView->installEventFilter(this);
    connect(FTbGrid->GridView(), &TTbGridDBTableView::focusedRowChanged, this, [this](int ARow) {
        if (ARow >= 0)
            FCardView->setCurrentIndex(FTbGrid->GridView()->gridModel().index(ARow, 0));
    });
}

void TFrameEditorProductImages::CreateToolbar()
{
    FBarManager = new TTbBarManager(this, this, FrameClassName() + QStringLiteral("_TbBarManager"));
    FGridLayout->insertWidget(0, FBarManager->Bar());
    FBarManager->LockBar(FBarManager->Bar());
    FBarManager->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
        QStringLiteral("si_add_32_png"), -1, false, true, QStringLiteral("AddImageFromLocalDrive"),
        QStringLiteral("Add images to selected products from local computer"),
        QStringLiteral("Add from local drive"), [this] { AddFromLocalDrive(); });
    FBarManager->AddButtonToMainBar(QStringLiteral("si_ftp_16_png"),
        QStringLiteral("si_ftp_32_png"), -1, false, true, QStringLiteral("AddImageFromFTP"),
        QStringLiteral("Add image to selected products from FTP server"),
        QStringLiteral("Add from FTP"), [this] { AddFromShop(); });
    FRemoveBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_delete_16_png"),
        QStringLiteral("si_delete_32_png"), -1, true, true, QStringLiteral("DeleteImageButton"),
        QString(), kImageRemoveCaption, [this] { DeleteRecords(); });
    FCardView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FCardView, &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
        FBarManager->PopUpMenu()->popup(FCardView->viewport()->mapToGlobal(AAt));
    });
}

void TFrameEditorProductImages::OnSelectionChanged()
{
    TOCFrameEditorGridBase::OnSelectionChanged();
    if (FRemoveBtn)
        FRemoveBtn->setEnabled(true);
}

void TFrameEditorProductImages::Edit(const QList<int>& AIdList)
{
    TOCFrameEditorGridBase::Edit(AIdList);
    SortCards();
}

void TFrameEditorProductImages::SortCards()
{
    FTbGrid->GridView()->gridModel().sortLocally(
        ci().fnProductImage_SortOrder(), TGridSortOrder::Ascending);
}

QStringList TFrameEditorProductImages::PictureFiles(const QStringList& AFiles)
{
    QStringList pictures;
    for (const QString& file : AFiles) {
        if (!IsImageFileExt(file))
            continue;
        // The extension alone does not make a picture: its content must read as one.
        QImageReader reader(file);
        if (reader.canRead())
            pictures.append(file);
    }
    return pictures;
}

void TFrameEditorProductImages::DropFiles(const QStringList& AFiles)
{
    // Reached from a drop event, and exceptions must not travel through Qt's event loop, so errors
    // are logged here.
    try {
        const QStringList pictures = PictureFiles(AFiles);
        // Leaves before StartEditing, so a drop without a picture in it does not put the model
        // into editing.
        if (pictures.isEmpty())
            return;
        ImageModel().StartEditing(false);
        ImageModel().UploadFiles(pictures);
        SortCards();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameEditorProductImages.WMDropFilesMessage"));
    }
}

void TFrameEditorProductImages::AddFromLocalDrive()
{
    const QStringList pictures =
        PictureFiles(UiServicesOf(this).Questions().PickPictureFiles(this));
    if (pictures.isEmpty())
        return;
    ImageModel().StartEditing(false);
    ImageModel().UploadFiles(pictures);
    SortCards();
}

void TFrameEditorProductImages::AddFromShop()
{
    // Only a name inside the shop's image folder: it is stored as it is.
    const QString path = SafeImageName(UiServicesOf(this).Questions().PickShopImage(this));
    if (path.isEmpty())
        return;
    ImageModel().StartEditing(false);
    // Taken before InsertRecord, which would raise the count: with three images numbered 0 to 2,
    // the new one gets 3 and sorts last.
    const int sortOrder = int(Model().DataSet().Data().recordCount());
    ImageModel().InsertRecord();
    ImageModel().SetFieldValue(ci().fnProductImage_Image(), path);
    ImageModel().SetFieldValue(ci().fnProductImage_SortOrder(), sortOrder);
    SortCards();
}

void TFrameEditorProductImages::DeleteRecords()
{
    DeleteSelected();
    FTbGrid->GridView()->clearSelection();
}

void TFrameEditorProductImages::Preview(int ARow)
{
    IImageViewerService* viewer = ImageViewerService();
    if (!viewer)
        return;
    TTbGridModel& rows = FTbGrid->GridView()->gridModel();
    const QString field = ci().fnProductImage_Image();
    // Gives the file to read for a row: a local file's name as it stands, otherwise the path from
    // the transfer service, or an empty text when there is no service.
    const auto fileOf = [&rows, field](int ARowOf) {
        const QString image = rows.value(ARowOf, field).toString();
        if (IsLocalImageFile(image))
            return image;
        IImageTransferService* service = ImageTransferService();
        return service ? service->GetFullImagePath(image) : QString();
    };
    if (ARow < 0 || ARow >= rows.rowCount())
        return;
    // The lambda below holds this local by reference, so the viewer may call it only until
    // ShowImageFile returns.
    int shown = ARow;
    // Prev and Next walk the cards in their order and stop at either end;
    // the rows are read when asked, so the viewer follows the tab's cards.
    const auto navigate = [&rows, &shown, field, fileOf](
                              bool ANext, QString& AFile, QString& AName) {
        const int next = shown + (ANext ? 1 : -1);
        if (next < 0 || next >= rows.rowCount())
            return false;
        // Moved after the range check, so a refused step leaves the position alone: at row 2 of
        // three, Next computes 3 and returns false, and Prev still leads to 1.
        shown = next;
        AFile = fileOf(next);
        AName = rows.value(next, field).toString();
        return true;
    };
    viewer->ShowImageFile(this, fileOf(ARow), rows.value(ARow, field).toString(), navigate);
}

QPixmap TFrameEditorProductImages::Thumbnail(const QString& AImage)
{
    if (AImage.isEmpty())
        return {};
    // A cached null pixmap counts as found too, so a picture that is still on its way or could not
    // be read is not asked for again with each repaint.
    const auto found = FThumbs.constFind(AImage);
    if (found != FThumbs.cend())
        return *found;
    if (IsLocalImageFile(AImage)) {
        FThumbs.insert(AImage, CardThumbnail(AImage));
        return FThumbs.value(AImage);
    }
    IImageTransferService* service = ImageTransferService();
    // Asked once: the card shows its name until the picture is here.
    FThumbs.insert(AImage, QPixmap());
    if (service) {
        // The answer may come after the tab is gone; the QPointer then reads null and the callback
        // does nothing.
        const QPointer<TFrameEditorProductImages> self(this);
        service->LoadPicture(
            AImage, this, false, [self](const QString& AName, const QString& AFile) {
                if (!self || !self->FThumbs.contains(AName))
                    return;
                self->FThumbs.insert(AName, CardThumbnail(AFile));
                // The rows have not changed, so the view would not repaint by itself. The repaint
                // makes the delegate ask again and find the new picture.
                if (self->FCardView)
                    self->FCardView->viewport()->update();
            });
    }
    // Read back from the cache, so a picture is returned at once if the callback has already run
    // inside LoadPicture.
    return FThumbs.value(AImage);
}

QPixmap TFrameEditorProductImages::CardThumbnail(const QString& AFile)
{
    QImageReader reader(AFile);
    if (AFile.isEmpty() || !reader.canRead())
        return {};
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Scaled before caching so that the cache holds no full-size pictures: 400 by 200 becomes 100
    // by 50. A smaller picture is enlarged the same way.
    return QPixmap::fromImage(image.scaled(TTbGridDBCardView::kCardWidth,
        TTbGridDBCardView::kCardWidth, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TFrameEditorProductImages::~TFrameEditorProductImages()
{
    try {
        // Withdraws the requests that Thumbnail made with this tab as their owner. An exception
        // leaving a destructor would end the program, hence the catch.
        if (IImageTransferService* service = ImageTransferService())
            service->DropPictureRequests(this);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameEditorProductImages.Destroy"));
    }
}

}  // namespace tb
