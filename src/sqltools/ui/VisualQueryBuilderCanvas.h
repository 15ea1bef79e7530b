#pragma once
// The canvas of the visual query builder: one movable box per table or view
// of the query (its name and alias in the title, a row with a tick box per
// column) and a line between the two columns of each join. It shows what
// it is given and tells what the user does (a tick, a column dragged onto a
// column of another box, an object dropped from the object tree, a box or
// link removed from its menu); the window turns that into the query.
// Boxes keep their places by alias when the content is given again.
// Thread: main thread.

#include "sqltools/SqlObjectMetadata.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSet>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsView>

#include <optional>

class QGraphicsScene;
class QGraphicsPathItem;
class QMimeData;

namespace tb {

// The mime type of an object dragged from the object tree: its database,
// name and tree picture, one per line.
inline const QString kSqlObjectMimeType = QStringLiteral("application/x-tillbay-sql-object");
struct TSqlObjectDrag {
    QString database;  // empty: the connection's database
    QString name;
    TSqlTreePicture picture = TSqlTreePicture::Table;
};
QMimeData* MakeSqlObjectMimeData(const TSqlObjectDrag& AObject);
// The dragged object; none for other data.
std::optional<TSqlObjectDrag> SqlObjectFromMimeData(const QMimeData* AData);

struct TQueryCanvasTable {
    QString alias;  // the box's key: unique in the query
    QString name;  // the table as the query names it
    QStringList columns;
    QSet<QString> ticked;
};

struct TQueryCanvasLink {
    QString leftAlias;
    QString leftColumn;
    QString rightAlias;
    QString rightColumn;
    QString caption;  // the join's kind ("INNER JOIN"), the line's tooltip
};

class TVisualQueryBuilderCanvas;

// One table's box: the title, then a row per column with its tick box. A
// click on a row ticks or unticks it; a row dragged onto a row of another
// box asks for a join of the two columns; the title drags the box.
class TQueryTableBox : public QGraphicsItem {
public:
    TQueryTableBox(TVisualQueryBuilderCanvas& ACanvas, TQueryCanvasTable ATable);

    void SetTable(TQueryCanvasTable ATable);
    const TQueryCanvasTable& Table() const { return FTable; }
    // "oc_product" or, with an alias of its own, "oc_product AS p".
    QString Title() const;
    // The column's row in item coordinates; empty for an unknown column.
    QRectF ColumnRect(const QString& AColumn) const;
    // The column under a point in item coordinates; empty in the title.
    QString ColumnAt(const QPointF& APoint) const;

    QRectF boundingRect() const override;
    void paint(
        QPainter* APainter, const QStyleOptionGraphicsItem* AOption, QWidget* AWidget) override;

protected:
    QVariant itemChange(GraphicsItemChange AChange, const QVariant& AValue) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* AEvent) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* AEvent) override;

private:
    qreal RowHeight() const;
    qreal TitleHeight() const;

    TVisualQueryBuilderCanvas& FCanvas;
    TQueryCanvasTable FTable;
    qreal FWidth = 160;
    QString FPressedColumn;  // the row a press began on, while the button is down
    QGraphicsPathItem* FDragLine = nullptr;
};

class TVisualQueryBuilderCanvas : public QGraphicsView {
    Q_OBJECT

public:
    explicit TVisualQueryBuilderCanvas(QWidget* AParent = nullptr);
    ~TVisualQueryBuilderCanvas() override;

    // The boxes and lines; a box whose alias was there keeps its place, a
    // new one goes to the point given by PlaceNextAt, else right of the others.
    void SetContent(const QList<TQueryCanvasTable>& ATables, const QList<TQueryCanvasLink>& ALinks);
    void PlaceNextAt(const QPointF& AScenePoint) { FNextPlace = AScenePoint; }

    QStringList Aliases() const;
    TQueryTableBox* Box(const QString& AAlias) const;
    const QList<TQueryCanvasLink>& Links() const { return FLinks; }
    QList<QGraphicsPathItem*> LinkItems() const { return FLinkItems; }
    // Where the row of that column of that box is, in viewport coordinates
    // (for tests and drags); none when there is no such row.
    std::optional<QPoint> ColumnPoint(const QString& AAlias, const QString& AColumn) const;

    // The lines follow a box that moved.
    void BoxMoved();
    // What a box tells (from its mouse handling).
    void BoxColumnClicked(const QString& AAlias, const QString& AColumn, bool ATicked);
    void BoxColumnDragged(const QString& AAlias, const QString& AColumn, const QPointF& AScenePos);
    // Asks to remove the selected boxes and links (Delete, or the menu).
    void RemoveSelected();

Q_SIGNALS:
    void ColumnToggled(const QString& AAlias, const QString& AColumn, bool ATicked);
    void LinkRequested(const QString& ALeftAlias, const QString& ALeftColumn,
        const QString& ARightAlias, const QString& ARightColumn);
    void RemoveTableRequested(const QString& AAlias);
    void RemoveLinkRequested(int ALink);
    // A table or view dropped at that scene point.
    void ObjectDropped(const TSqlObjectDrag& AObject, const QPointF& AAt);

protected:
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    // Tables and views are taken; procedures and anything else refused.
    static bool AcceptsDrag(const QMimeData* AData);
    void DrawLinks();
    QPointF FreePlace() const;

    QGraphicsScene* FScene;
    QHash<QString, TQueryTableBox*> FBoxes;
    QList<TQueryCanvasLink> FLinks;
    QList<QGraphicsPathItem*> FLinkItems;
    std::optional<QPointF> FNextPlace;
};

}  // namespace tb
