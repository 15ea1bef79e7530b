/*
 * Draws thumbnails in one column of a tree through a delegate that asks CellImage for each value,
 * and answers tooltip events on the tree's viewport. For such an event, eventFilter shows the hint
 * text if there is one, otherwise ShowHintImage places a label with the larger picture beside the
 * cell. A timer then compares the mouse position with that cell's rectangle and hides the label.
 * The tree is held by a guarded pointer, which the methods test because the tree may be destroyed
 * before the helper.
 */
#include "ui/TreeThumbPreview.h"

#include "foundation/LogFacade.h"
#include "platform/grid/TbTreeList.h"

#include <QtGui/QCursor>
#include <QtGui/QHelpEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolTip>

#include <exception>

namespace tb {

namespace {

const QString kTreeNoImage = QStringLiteral("thumb_preview_no_image_png");

}  // namespace

TSharedHelperTreeThumbPreview::TSharedHelperTreeThumbPreview(
    QObject* AOwner, int APreviewHeight, TTbGridColumn* APreviewColumn1, TTbTreeList* ATree)
    : TSharedHelperThumbPreviewBase(AOwner, APreviewHeight), FTree(ATree),
      FPreviewColumn1(APreviewColumn1)
{
    if (!ATree || !APreviewColumn1)
        throw Exception(QStringLiteral("The tree thumbnails need a tree and an image column"));
    FHintImageHideTimer.setInterval(100);
    // Polls ten times a second while the picture is up. Only the cell counts as inside: moving the
    // mouse onto the picture itself hides it.
    connect(&FHintImageHideTimer, &QTimer::timeout, this, [this] {
        if (!FTree || !FHintImage)
            return;
        const QPoint at = FTree->TreeList()->viewport()->mapFromGlobal(QCursor::pos());
        if (!FHintImageBounds.contains(at)) {
            FHintImageHideTimer.stop();
            FHintImage->hide();
        }
    });
    APreviewColumn1->setReadOnly(true);
    QTreeView* view = ATree->TreeList();
    const int column = ATree->TreeModel().columnIndex(APreviewColumn1);
    view->setItemDelegateForColumn(column,
        CreateThumbPreviewDelegate(this, this, APreviewHeight,
            [this](const QString& AValue) { return CellImage(AValue); }));
    // Room for a 16:9 picture, but at least 30 pixels: height 90 gives 160, height 10 gives 17 and
    // so 30.
    view->setColumnWidth(column, std::max(30, APreviewHeight * 16 / 9));
    // Item views receive their tooltip events on the viewport, so the filter has to sit there and
    // not on the view.
    view->viewport()->installEventFilter(this);
}

TSharedHelperTreeThumbPreview::~TSharedHelperTreeThumbPreview()
{
    FHintImageHideTimer.stop();
    if (FTree) {
        FTree->TreeList()->viewport()->removeEventFilter(this);
        // The view keeps no delegate of a helper that is gone.
        const int column = FTree->TreeModel().columnIndex(FPreviewColumn1);
        // The delegate's callback captures this helper, so the view must let go of it here; a
        // negative index means the column is no longer in the model.
        if (column >= 0)
            FTree->TreeList()->setItemDelegateForColumn(column, nullptr);
    }
    FHintImage.reset();
}

QImage TSharedHelperTreeThumbPreview::CellImage(const QString& AValue)
{
    // A category without a picture says so, as the grid's cells do.
    if (AValue.trimmed().isEmpty())
        return resource(kTreeNoImage);
    return PreviewImage(AValue);
}

void TSharedHelperTreeThumbPreview::Invalidate()
{
    if (FTree)
        FTree->TreeList()->viewport()->update();
}

QString TSharedHelperTreeThumbPreview::GetFullFilePath(const QString& ACellValue) const
{
    // The callback replaces only the lookup of the path; its result still goes through
    // ConfinedFullImagePath.
    if (FOnGetFullFtpFilePathCallback)
        return ConfinedFullImagePath(FOnGetFullFtpFilePathCallback(ACellValue));
    return TSharedHelperThumbPreviewBase::GetFullFilePath(ACellValue);
}

bool TSharedHelperTreeThumbPreview::IsPreviewCell(const QModelIndex& ACell) const
{
    return FTree && ACell.isValid() && FTree->TreeModel().column(ACell.column()) == FPreviewColumn1;
}

QString TSharedHelperTreeThumbPreview::CellHintText(const QModelIndex& ACell) const
{
    if (!IsPreviewCell(ACell))
        return {};
    return CellHint(ACell.data(Qt::EditRole).toString());
}

bool TSharedHelperTreeThumbPreview::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::ToolTip || !FTree || AWatched != FTree->TreeList()->viewport())
        return false;
    try {
        const auto* help = static_cast<QHelpEvent*>(AEvent);
        const QModelIndex cell = FTree->TreeList()->indexAt(help->pos());
        // Returning false leaves the tooltips of other columns and of the empty area to the view
        // itself.
        if (!IsPreviewCell(cell))
            return false;
        const QString hint = CellHintText(cell);
        if (!hint.isEmpty())
            QToolTip::showText(help->globalPos(), hint, FTree->TreeList());
        else if (HintImage())
            ShowHintImage(cell);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedHelperTreeThumbPreview.CellHint"));
    }
    // The event counts as handled even when nothing was shown or the hint failed, so the view adds
    // no tooltip of its own.
    return true;
}

void TSharedHelperTreeThumbPreview::ShowHintImage(const QModelIndex& ACell)
{
    if (!FTree)
        return;
    const QString path = GetFullFilePath(ACell.data(Qt::EditRole).toString().trimmed());
    // Only a picture already in the cache is shown; resting the mouse does not request one here.
    const QImage image = HasCached(path) ? Cached(path) : QImage();
    // The manager's own resource pictures are not worth enlarging, so a label left from another
    // cell is hidden instead.
    if (image.isNull() || TThumbPreviewsManager::Instance().ResImagesContainsValue(image)) {
        if (FHintImage)
            FHintImage->hide();
        return;
    }
    QWidget* viewport = FTree->TreeList()->viewport();
    if (!FHintImage) {
        // Created once and reused. As a child of the viewport it shares the coordinates of
        // visualRect, which the placing below relies on.
        FHintImage.reset(new QLabel(viewport));
        FHintImage->setObjectName(QStringLiteral("HintImage"));
        FHintImage->setFrameShape(QFrame::Box);
        FHintImage->setAlignment(Qt::AlignCenter);
    }
    // The thumbnail box bounds the picture, its proportions kept.
    QSize size = ThumbHintSize(image.size());
    const QRect cell = FTree->TreeList()->visualRect(ACell);
    const QRect area = viewport->rect();
    FHintImageBounds = cell;
    QPoint at(cell.right() + 1, cell.top());
    // Right of the cell first, then left of it, then shrunk. In an area whose right edge is 299, a
    // picture 160 wide beside a cell from 200 to 279 would end at 440, so it goes to 200 + 2 - 160
    // = 42. With the cell starting at 100 the result is -58, so a 160x90 picture shrinks to 102x57
    // at x 0.
    if (at.x() + size.width() > area.right()) {
        const int left = cell.left() + 2 - size.width();
        if (left >= 0) {
            at.setX(left);
        } else {
            size = size.scaled(std::max(1, cell.left() + 2), size.height(), Qt::KeepAspectRatio);
            at.setX(0);
        }
    }
    // The same vertically, using the height left by the step above: the picture is lined up with
    // the cell's bottom, or shrunk to the space below the cell's top if it would stick out above.
    if (at.y() + size.height() > area.bottom()) {
        const int top = cell.bottom() + 2 - size.height();
        if (top >= 0)
            at.setY(top);
        else
            size = size.scaled(
                size.width(), std::max(1, area.bottom() - cell.top()), Qt::KeepAspectRatio);
    }
    FHintImage->setPixmap(
        QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    FHintImage->setGeometry(QRect(at, QSize(size.width() + 4, size.height() + 4)));
    FHintImage->raise();
    FHintImage->show();
    FHintImageHideTimer.start();
}

}  // namespace tb
