/*
 * Draws the tables and joins of a query as movable boxes and lines, and turns mouse, key and drop
 * input into signals. SetContent takes the state in; the boxes pass clicks and drags to the
 * canvas, which emits them as requests and changes neither ticks nor links itself, so a change
 * shows only when SetContent is called again. FLinks and FLinkItems run in parallel, and the
 * position in them is the link number sent with a removal request. The mime functions at the top
 * pack and unpack the object that a drag brings to the canvas.
 */
#include "sqltools/ui/VisualQueryBuilderCanvas.h"

#include "foundation/LogFacade.h"

#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsPathItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStyleOptionGraphicsItem>

#include <algorithm>

namespace tb {

namespace {

// In item units. SetTable measures with the same padding and tick size that paint draws with, so
// the column texts keep fitting when a value changes.
constexpr qreal kQueryBoxPadding = 6;
constexpr qreal kQueryBoxTickSize = 13;
constexpr qreal kQueryBoxGap = 40;
constexpr qreal kQueryLinkStub = 14;

// Measuring and drawing the title both take the font from here; a different font in one of them
// would make the width or title height wrong for the text.
QFont QueryBoxTitleFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

}  // namespace

// The caller owns the returned object. The reader wants exactly three lines, so a name holding a
// line break would not be read back. An empty database still leaves its own empty first line.
QMimeData* MakeSqlObjectMimeData(const TSqlObjectDrag& AObject)
{
    auto* data = new QMimeData;
    data->setData(kSqlObjectMimeType,
        QStringList{AObject.database, AObject.name, QString::number(int(AObject.picture))}
            .join(QLatin1Char('\n'))
            .toUtf8());
    // Lets targets that take plain text receive the object's name.
    data->setText(AObject.name);
    return data;
}

std::optional<TSqlObjectDrag> SqlObjectFromMimeData(const QMimeData* AData)
{
    if (!AData || !AData->hasFormat(kSqlObjectMimeType))
        return std::nullopt;
    const QStringList lines =
        QString::fromUtf8(AData->data(kSqlObjectMimeType)).split(QLatin1Char('\n'));
    bool ok = false;
    // With other than three lines toInt is not called and ok stays false. The test below checks ok
    // first, so lines.at(1) is reached only when that line exists.
    const int picture = lines.size() == 3 ? lines.at(2).toInt(&ok) : -1;
    if (!ok || picture < 0 || picture > int(TSqlTreePicture::Schema) || lines.at(1).isEmpty())
        return std::nullopt;
    return TSqlObjectDrag{lines.at(0), lines.at(1), TSqlTreePicture(picture)};
}

// --- The box ---------------------------------------------------------------------------------

TQueryTableBox::TQueryTableBox(TVisualQueryBuilderCanvas& ACanvas, TQueryCanvasTable ATable)
    : FCanvas(ACanvas)
{
    // ItemSendsGeometryChanges is what makes Qt report position changes to itemChange; without it
    // the lines would not follow a dragged box.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptedMouseButtons(Qt::LeftButton);
    SetTable(std::move(ATable));
}

void TQueryTableBox::SetTable(TQueryCanvasTable ATable)
{
    // Must come before FTable and FWidth change, because boundingRect is computed from both and
    // the scene has to know the old area first.
    prepareGeometryChange();
    FTable = std::move(ATable);
    const QFontMetricsF title(QueryBoxTitleFont());
    const QFontMetricsF rows(QApplication::font());
    qreal width = title.horizontalAdvance(Title()) + 2 * kQueryBoxPadding;
    // Three paddings: before the tick, between tick and text, and after the text. A column text
    // 130 wide needs 130 + 13 + 18 = 161; a box whose texts are all short still gets 120.
    for (const QString& column : FTable.columns)
        width = std::max(
            width, rows.horizontalAdvance(column) + kQueryBoxTickSize + 3 * kQueryBoxPadding);
    FWidth = std::max<qreal>(120, width);
    setToolTip(FTable.name);
    update();
}

QString TQueryTableBox::Title() const
{
    if (FTable.alias.isEmpty() || FTable.alias == FTable.name)
        return FTable.name;
    return FTable.name + QStringLiteral(" AS ") + FTable.alias;
}

qreal TQueryTableBox::TitleHeight() const
{
    return QFontMetricsF(QueryBoxTitleFont()).height() + 8;
}

qreal TQueryTableBox::RowHeight() const
{
    return std::max(QFontMetricsF(QApplication::font()).height(), kQueryBoxTickSize) + 5;
}

QRectF TQueryTableBox::boundingRect() const
{
    // The 4 extra units are the 2 above the first row, which ColumnRect and ColumnAt also count,
    // and 2 below the last.
    return {0, 0, FWidth, TitleHeight() + RowHeight() * FTable.columns.size() + 4};
}

QRectF TQueryTableBox::ColumnRect(const QString& AColumn) const
{
    const qsizetype row = FTable.columns.indexOf(AColumn);
    if (row < 0)
        return {};
    return {0, TitleHeight() + 2 + row * RowHeight(), FWidth, RowHeight()};
}

// The inverse of ColumnRect. With a title height of 25 and rows of 20, y = 70 gives 70 - 25 - 2 =
// 43, and 43 / 20 cuts down to row 2, the third column. Negative y is refused before the division,
// since -0.5 would otherwise be cut to row 0. A point below the last row gives an empty string
// too.
QString TQueryTableBox::ColumnAt(const QPointF& APoint) const
{
    const qreal y = APoint.y() - TitleHeight() - 2;
    if (y < 0 || APoint.x() < 0 || APoint.x() > FWidth)
        return {};
    const auto row = qsizetype(y / RowHeight());
    return row < FTable.columns.size() ? FTable.columns.at(row) : QString();
}

void TQueryTableBox::paint(
    QPainter* APainter, const QStyleOptionGraphicsItem* AOption, QWidget* AWidget)
{
    const QPalette palette = AWidget ? AWidget->palette() : QApplication::palette();
    // Half a unit inwards keeps the one-unit outline of an unselected box inside the bounding
    // rectangle.
    const QRectF box = boundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
    APainter->setRenderHint(QPainter::Antialiasing);
    APainter->setPen(
        QPen(isSelected() ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid),
            isSelected() ? 2 : 1));
    APainter->setBrush(palette.color(QPalette::Base));
    APainter->drawRoundedRect(box, 4, 4);

    const QRectF title(box.left(), box.top(), box.width(), TitleHeight());
    QPainterPath titlePath;
    titlePath.addRoundedRect(title, 4, 4);
    APainter->fillPath(titlePath, palette.color(QPalette::AlternateBase).darker(110));
    APainter->setFont(QueryBoxTitleFont());
    APainter->setPen(palette.color(QPalette::Text));
    APainter->drawText(title.adjusted(kQueryBoxPadding, 0, -kQueryBoxPadding, 0),
        Qt::AlignVCenter | Qt::AlignLeft, Title());

    APainter->setFont(QApplication::font());
    QStyle* style = AWidget ? AWidget->style() : QApplication::style();
    for (const QString& column : FTable.columns) {
        const QRectF row = ColumnRect(column);
        QStyleOptionButton tick;
        tick.rect = QRectF(row.left() + kQueryBoxPadding, row.center().y() - kQueryBoxTickSize / 2,
            kQueryBoxTickSize, kQueryBoxTickSize)
                        .toRect();
        tick.state = QStyle::State_Enabled
            | (FTable.ticked.contains(column) ? QStyle::State_On : QStyle::State_Off);
        tick.palette = palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, APainter, AWidget);
        APainter->setPen(palette.color(QPalette::Text));
        APainter->drawText(row.adjusted(kQueryBoxTickSize + 2 * kQueryBoxPadding, 0, 0, 0),
            Qt::AlignVCenter | Qt::AlignLeft, column);
    }
    Q_UNUSED(AOption)
}

QVariant TQueryTableBox::itemChange(GraphicsItemChange AChange, const QVariant& AValue)
{
    // Sent after the position has changed, so the lines are drawn to the new place.
    if (AChange == ItemPositionHasChanged)
        FCanvas.BoxMoved();
    return QGraphicsItem::itemChange(AChange, AValue);
}

void TQueryTableBox::mousePressEvent(QGraphicsSceneMouseEvent* AEvent)
{
    // An empty column means the press was outside the rows, and the base class then selects and
    // moves the box. A press on a row stays away from the base class, so it neither selects nor
    // moves; accepting it keeps the move and release events coming here.
    FPressedColumn = ColumnAt(AEvent->pos());
    if (FPressedColumn.isEmpty()) {
        QGraphicsItem::mousePressEvent(AEvent);
        return;
    }
    AEvent->accept();
}

void TQueryTableBox::mouseMoveEvent(QGraphicsSceneMouseEvent* AEvent)
{
    if (FPressedColumn.isEmpty()) {
        QGraphicsItem::mouseMoveEvent(AEvent);
        return;
    }
    const QPointF from = mapToScene(ColumnRect(FPressedColumn).center());
    // The line is made only once the mouse has gone the platform's drag distance. From then on its
    // existence marks the gesture as a drag, even if the mouse returns to where it started.
    if (!FDragLine) {
        if ((AEvent->screenPos() - AEvent->buttonDownScreenPos(Qt::LeftButton)).manhattanLength()
            < QApplication::startDragDistance())
            return;
        FDragLine = scene()->addPath(QPainterPath(), QPen(Qt::DashLine));
        FDragLine->setZValue(2);
    }
    QPainterPath path(from);
    path.lineTo(AEvent->scenePos());
    FDragLine->setPath(path);
}

void TQueryTableBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* AEvent)
{
    if (FPressedColumn.isEmpty()) {
        QGraphicsItem::mouseReleaseEvent(AEvent);
        return;
    }
    // Cleared before the canvas is told, so the gesture is over by the time a signal handler runs.
    // The canvas calls come last because a handler may give new content, and SetContent deletes
    // boxes whose alias is gone.
    const QString column = std::exchange(FPressedColumn, QString());
    if (FDragLine) {
        delete FDragLine;
        FDragLine = nullptr;
        FCanvas.BoxColumnDragged(FTable.alias, column, AEvent->scenePos());
    } else {
        // Asks for the opposite of the present tick; FTable.ticked itself changes only through
        // SetTable.
        FCanvas.BoxColumnClicked(FTable.alias, column, !FTable.ticked.contains(column));
    }
}

// --- The canvas ------------------------------------------------------------------------------

TVisualQueryBuilderCanvas::TVisualQueryBuilderCanvas(QWidget* AParent)
    : QGraphicsView(AParent), FScene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("QueryBuilderCanvas"));
    setScene(FScene);
    setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::RubberBandDrag);
    setBackgroundBrush(palette().color(QPalette::Window).lighter(104));
}

TVisualQueryBuilderCanvas::~TVisualQueryBuilderCanvas()
{
    // The boxes call back into the canvas while the scene removes them.
    FBoxes.clear();
    FLinkItems.clear();
    FScene->clear();
}

QStringList TVisualQueryBuilderCanvas::Aliases() const
{
    QStringList aliases;
    // Read from the scene because FBoxes is a hash without a dependable order. The boxes share one
    // z value, so ascending order is the order in which they were added.
    for (QGraphicsItem* item : FScene->items(Qt::AscendingOrder)) {
        if (auto* box = dynamic_cast<TQueryTableBox*>(item))
            aliases << box->Table().alias;
    }
    return aliases;
}

TQueryTableBox* TVisualQueryBuilderCanvas::Box(const QString& AAlias) const
{
    // Compares each key because aliases match regardless of case, while the hash keeps them as
    // spelled.
    for (auto it = FBoxes.cbegin(); it != FBoxes.cend(); ++it) {
        if (it.key().compare(AAlias, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return nullptr;
}

QPointF TVisualQueryBuilderCanvas::FreePlace() const
{
    // Every box counts, also those placed earlier in the same SetContent.
    qreal right = -1;
    for (const QGraphicsItem* item : FScene->items()) {
        if (dynamic_cast<const TQueryTableBox*>(item))
            right = std::max(right, item->sceneBoundingRect().right());
    }
    // The first box goes to (20, 20); with a rightmost edge at 180 the next goes to (220, 20).
    return {right < 0 ? 20 : right + kQueryBoxGap, 20};
}

void TVisualQueryBuilderCanvas::SetContent(
    const QList<TQueryCanvasTable>& ATables, const QList<TQueryCanvasLink>& ALinks)
{
    // The old lines go first: placing a new box calls DrawLinks through itemChange, which then
    // finds no line items and does nothing.
    for (QGraphicsPathItem* link : std::as_const(FLinkItems))
        delete link;
    FLinkItems.clear();
    FLinks = ALinks;

    QSet<QString> kept;
    for (const TQueryCanvasTable& table : ATables)
        kept.insert(table.alias.toLower());
    for (auto it = FBoxes.begin(); it != FBoxes.end();) {
        if (kept.contains(it.key().toLower())) {
            ++it;
            continue;
        }
        delete it.value();
        it = FBoxes.erase(it);
    }
    QHash<QString, TQueryTableBox*> boxes;
    for (const TQueryCanvasTable& table : ATables) {
        // Looks only among the boxes kept from the previous content, so aliases in ATables must be
        // unique regardless of case.
        TQueryTableBox* box = Box(table.alias);
        if (box) {
            box->SetTable(table);
        } else {
            // The requested point serves one new box and is then dropped; further new boxes go to
            // the right. If this call creates no box, the point waits for a later one.
            const QPointF place = FNextPlace.value_or(FreePlace());
            FNextPlace.reset();
            box = new TQueryTableBox(*this, table);
            box->setPos(place);
            FScene->addItem(box);
        }
        boxes.insert(table.alias, box);
    }
    // Rebuilt so that the keys take the aliases' current spelling, and needed before DrawLinks,
    // which finds the boxes through FBoxes.
    FBoxes = boxes;

    for (const TQueryCanvasLink& link : std::as_const(FLinks)) {
        auto* item = FScene->addPath(QPainterPath(), QPen(palette().color(QPalette::Text), 1.5));
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        // Below the boxes, which stay at 0; the line of a running drag is at 2, above them.
        item->setZValue(-1);
        item->setToolTip(link.caption);
        FLinkItems << item;
    }
    DrawLinks();
    // Comes after DrawLinks so that the lines count as well. The union keeps the origin inside the
    // scene wherever the boxes are.
    FScene->setSceneRect(
        FScene->itemsBoundingRect().adjusted(-20, -20, 40, 40) | QRectF(0, 0, 1, 1));
}

void TVisualQueryBuilderCanvas::DrawLinks()
{
    for (qsizetype i = 0; i < FLinks.size() && i < FLinkItems.size(); ++i) {
        const TQueryCanvasLink& link = FLinks.at(i);
        TQueryTableBox* left = Box(link.leftAlias);
        TQueryTableBox* right = Box(link.rightAlias);
        QPainterPath path;
        // A link with a missing box or column, or with both ends in one box, gets an empty path.
        // Its item stays, so the later link numbers do not shift.
        if (left && right && left != right) {
            const QRectF leftRow = left->mapRectToScene(left->ColumnRect(link.leftColumn));
            const QRectF rightRow = right->mapRectToScene(right->ColumnRect(link.rightColumn));
            if (!leftRow.isEmpty() && !rightRow.isEmpty()) {
                // Out of the facing sides, with a short level stub at each end.
                const bool leftFirst = leftRow.center().x() <= rightRow.center().x();
                const QPointF from(
                    leftFirst ? leftRow.right() : leftRow.left(), leftRow.center().y());
                const QPointF to(
                    leftFirst ? rightRow.left() : rightRow.right(), rightRow.center().y());
                // With the left row ending at x = 180 and the right one starting at 220, the line
                // runs 180, 194, 206, 220. With the boxes swapped the stub is -14 and the same
                // points are passed in reverse.
                const qreal stub = leftFirst ? kQueryLinkStub : -kQueryLinkStub;
                path.moveTo(from);
                path.lineTo(from + QPointF(stub, 0));
                path.lineTo(to - QPointF(stub, 0));
                path.lineTo(to);
                path.addEllipse(from, 2.5, 2.5);
                path.addEllipse(to, 2.5, 2.5);
            }
        }
        FLinkItems.at(i)->setPath(path);
    }
}

void TVisualQueryBuilderCanvas::BoxMoved()
{
    DrawLinks();
}

std::optional<QPoint> TVisualQueryBuilderCanvas::ColumnPoint(
    const QString& AAlias, const QString& AColumn) const
{
    const TQueryTableBox* box = Box(AAlias);
    if (!box)
        return std::nullopt;
    const QRectF row = box->ColumnRect(AColumn);
    if (row.isEmpty())
        return std::nullopt;
    return mapFromScene(box->mapToScene(row.center()));
}

void TVisualQueryBuilderCanvas::BoxColumnClicked(
    const QString& AAlias, const QString& AColumn, bool ATicked)
{
    emit ColumnToggled(AAlias, AColumn, ATicked);
}

void TVisualQueryBuilderCanvas::BoxColumnDragged(
    const QString& AAlias, const QString& AColumn, const QPointF& AScenePos)
{
    // The topmost item comes first. Lines are skipped, and the first box found decides: its title,
    // or the box the drag began in, gives no link.
    for (QGraphicsItem* item : FScene->items(AScenePos)) {
        auto* box = dynamic_cast<TQueryTableBox*>(item);
        if (!box)
            continue;
        const QString column = box->ColumnAt(box->mapFromScene(AScenePos));
        if (box->Table().alias != AAlias && !column.isEmpty())
            emit LinkRequested(AAlias, AColumn, box->Table().alias, column);
        return;
    }
}

void TVisualQueryBuilderCanvas::RemoveSelected()
{
    // Links first: removing a table takes its links with it.
    QList<int> links;
    QStringList aliases;
    // Everything is collected as numbers and names before the first signal, since a handler may
    // call SetContent and delete the selected items.
    for (QGraphicsItem* item : FScene->selectedItems()) {
        if (auto* box = dynamic_cast<TQueryTableBox*>(item))
            aliases << box->Table().alias;
        else if (auto* path = dynamic_cast<QGraphicsPathItem*>(item);
                 path && FLinkItems.contains(path))
            links << int(FLinkItems.indexOf(path));
    }
    // Highest number first: for links 1 and 3, removing 1 first would turn 3 into 2.
    std::sort(links.begin(), links.end(), std::greater<>());
    for (int link : std::as_const(links))
        emit RemoveLinkRequested(link);
    for (const QString& alias : std::as_const(aliases))
        emit RemoveTableRequested(alias);
}

bool TVisualQueryBuilderCanvas::AcceptsDrag(const QMimeData* AData)
{
    const auto object = SqlObjectFromMimeData(AData);
    return object
        && (object->picture == TSqlTreePicture::Table || object->picture == TSqlTreePicture::View);
}

void TVisualQueryBuilderCanvas::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AcceptsDrag(AEvent->mimeData()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TVisualQueryBuilderCanvas::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (AcceptsDrag(AEvent->mimeData()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TVisualQueryBuilderCanvas::dropEvent(QDropEvent* AEvent)
{
    if (!AcceptsDrag(AEvent->mimeData())) {
        AEvent->ignore();
        return;
    }
    AEvent->acceptProposedAction();
    // AcceptsDrag has already read the same data successfully, so the optional holds a value here.
    emit ObjectDropped(
        *SqlObjectFromMimeData(AEvent->mimeData()), mapToScene(AEvent->position().toPoint()));
}

void TVisualQueryBuilderCanvas::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Delete && !FScene->selectedItems().isEmpty()) {
        RemoveSelected();
        AEvent->accept();
        return;
    }
    QGraphicsView::keyPressEvent(AEvent);
}

void TVisualQueryBuilderCanvas::contextMenuEvent(QContextMenuEvent* AEvent)
{
    QGraphicsItem* item = itemAt(AEvent->pos());
    if (!item)
        return;
    // An item outside the selection becomes the only one selected; one inside it leaves the
    // selection as it is, and the menu entry then removes all of it, whichever kind its caption
    // names.
    if (!item->isSelected()) {
        FScene->clearSelection();
        item->setSelected(true);
    }
    QMenu menu(this);
    const bool isBox = dynamic_cast<TQueryTableBox*>(item) != nullptr;
    menu.addAction(isBox ? QStringLiteral("Remove Table") : QStringLiteral("Remove Link"), this,
        &TVisualQueryBuilderCanvas::RemoveSelected);
    menu.exec(AEvent->globalPos());
}

}  // namespace tb
