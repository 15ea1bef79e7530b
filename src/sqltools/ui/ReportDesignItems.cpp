/*
 * Shows a report template as bands and objects on a graphics scene and lets the user edit it
 * there, in an inspector panel and in two dialogs. Template values are in millimetres and become
 * scene pixels through kDesignPxPerMm. Mouse gestures change just the scene items; on release a
 * queued call asks the designer to take the result over. Arrow keys, dropped fields and inspector
 * edits call the designer at once. ShowSelection carries values the other way, from template to
 * inspector, with FShowing set so that filling a widget does not count as an edit. The dialogs
 * keep their values in widgets until Result or ApplyTo reads them.
 */
#include "sqltools/ui/ReportDesignItems.h"

#include "app/MessageDialogs.h"
#include "foundation/ScopeGuard.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/PreparedReport.h"
#include "sqltools/ui/ReportDesigner.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFontComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyleOptionGraphicsItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace tb {

namespace {

// boundingRect, shape, paint and OnHandle of the object item all use this size. The square is
// centred on the bottom right corner, so it reaches 3.5 px beyond it.
constexpr double kDesignHandle = 7;  // px of the resize handle

// Kinds that belong together share a colour: title with summary, page header with page footer,
// group header with group footer, master with detail.
QColor BandColorOfDesignItems(TReportBandKind AKind)
{
    switch (AKind) {
    case TReportBandKind::ReportTitle:
    case TReportBandKind::ReportSummary:
        return QColor(0xd8, 0xe6, 0xf5);
    case TReportBandKind::PageHeader:
    case TReportBandKind::PageFooter:
        return QColor(0xe3, 0xe3, 0xe3);
    case TReportBandKind::GroupHeader:
    case TReportBandKind::GroupFooter:
        return QColor(0xf5, 0xe6, 0xc8);
    case TReportBandKind::MasterData:
    case TReportBandKind::DetailData:
        return QColor(0xd6, 0xef, 0xd6);
    }
    // Reached by a value outside the cases above. As the switch has no default label, a compiler
    // can warn when a new kind is not handled.
    return Qt::lightGray;
}

// The object as the report draws it, at the item's origin: for the shapes
// and barcodes the designer shows what prints.
void PaintAsPrintedOfDesignItems(QPainter& APainter, const TReportObject& AObject)
{
    TPreparedItem item;
    item.kind = AObject.kind;
    item.name = AObject.name;
    item.rect = QRectF(QPointF(0, 0), AObject.rect.size());
    // The text is copied as stored; expressions in it are not evaluated here.
    item.text = AObject.text;
    item.font = AObject.font;
    // A missing frame stays missing for text and gradients. The other kinds fall back to 0.2 mm,
    // because a line or rectangle of width 0 would leave nothing to see in the designer.
    item.frameWidth = AObject.frameWidth > 0 || AObject.kind == TReportObjectKind::Text
        ? AObject.frameWidth
        : (AObject.kind == TReportObjectKind::Gradient ? 0 : 0.2);
    item.frameColor = AObject.frameColor.isValid() ? AObject.frameColor : QColor(Qt::black);
    item.fillColor = AObject.fillColor;
    item.gradientStart = AObject.gradientStart;
    item.gradientEnd = AObject.gradientEnd;
    item.barcodeType = AObject.barcodeType;
    item.showBarcodeText = AObject.showBarcodeText;
    // The object becomes the sole item of a page of exactly its own size. Painting that page at
    // kDesignPxPerMm makes its millimetres match the item's pixel coordinates.
    TPreparedPage page;
    page.size = AObject.rect.size();
    page.items << item;
    PaintReportPage(page, APainter, kDesignPxPerMm);
}

// Turns the frame's millimetres into a pen in item pixels. ADefaultWidth counts when the object
// has no width of its own, and an invalid colour becomes black.
QPen FramePenOfDesignItems(const TReportObject& AObject, double ADefaultWidth)
{
    const double width = AObject.frameWidth > 0 ? AObject.frameWidth : ADefaultWidth;
    QPen pen(AObject.frameColor.isValid() ? AObject.frameColor : QColor(Qt::black));
    // At least 1 px, so a very thin frame can still be seen on the screen.
    pen.setWidthF(std::max(1.0, width * kDesignPxPerMm));
    return pen;
}

// Makes the millimetre box shared by the inspector and the page dialog. One decimal means that a
// stored 12.34 shows as 12.3, so merely showing a value must not write it back. The arrows step by
// 0.5, the same as the grid.
QDoubleSpinBox* MmBoxOfDesignItems(QWidget* AParent, double AMin, double AMax)
{
    auto* box = new QDoubleSpinBox(AParent);
    box->setRange(AMin, AMax);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    // Without keyboard tracking valueChanged waits until typing is finished. Otherwise entering
    // 125 would make three changes: 1, 12 and 125.
    box->setKeyboardTracking(false);
    return box;
}

// The expression box stores its text when the user leaves it.
class TReportExpressionEdit : public QPlainTextEdit {
public:
    // Keeps a reference to the inspector, which must outlive the box; the box lives on one of the
    // inspector's pages.
    TReportExpressionEdit(TReportDesignInspector& AInspector, QWidget* AParent)
        : QPlainTextEdit(AParent), FInspector(AInspector)
    {
    }

protected:
    void focusOutEvent(QFocusEvent* AEvent) override
    {
        QPlainTextEdit::focusOutEvent(AEvent);
        // Typing commits through textChanged as well, so this often hands over a text that is
        // already stored. CommitExpression itself decides whether the call counts.
        FInspector.CommitExpression();
    }

private:
    TReportDesignInspector& FInspector;
};

}  // namespace

// Gives the caption used in the band's title bar and as the heading of the inspector's band page.
// A value outside the known kinds gives an empty string.
QString ReportBandKindCaption(TReportBandKind AKind)
{
    switch (AKind) {
    case TReportBandKind::ReportTitle:
        return QStringLiteral("Report Title");
    case TReportBandKind::PageHeader:
        return QStringLiteral("Page Header");
    case TReportBandKind::GroupHeader:
        return QStringLiteral("Group Header");
    case TReportBandKind::MasterData:
        return QStringLiteral("Master Data");
    case TReportBandKind::DetailData:
        return QStringLiteral("Detail Data");
    case TReportBandKind::GroupFooter:
        return QStringLiteral("Group Footer");
    case TReportBandKind::ReportSummary:
        return QStringLiteral("Report Summary");
    case TReportBandKind::PageFooter:
        return QStringLiteral("Page Footer");
    }
    return {};
}

// Rounds to the nearest half millimetre: 12.3 doubles to 24.6, rounds to 25 and gives 12.5, while
// 12.2 gives 12.0. Exact middles go away from zero, so 0.25 becomes 0.5 and -0.25 becomes -0.5.
double SnapToReportGrid(double AMm)
{
    return std::round(AMm * 2.0) / 2.0;
}

// --- TReportDesignBandItem ---------------------------------------------------

TReportDesignBandItem::TReportDesignBandItem(
    TfmReportDesigner& ADesigner, const TReportBand& ABand, double ABodyWidth)
    : QGraphicsRectItem(0, 0, ABodyWidth, ABand.height * kDesignPxPerMm), FDesigner(ADesigner),
      FName(ABand.name), FColor(BandColorOfDesignItems(ABand.kind))
{
    // Builds a title such as "Master Data: Band1  (default_DS)". The data set and the condition in
    // square brackets are added when they are not empty.
    FTitle = ReportBandKindCaption(ABand.kind) + QStringLiteral(": ") + ABand.name;
    if (!ABand.dataSet.isEmpty())
        FTitle += QStringLiteral("  (") + ABand.dataSet + QLatin1Char(')');
    if (!ABand.condition.isEmpty())
        FTitle += QStringLiteral("  [") + ABand.condition + QLatin1Char(']');
    // Selectable but not movable: with the mouse a band can change its height, not its place.
    setFlag(ItemIsSelectable);
    // Without hover events hoverMoveEvent would not be called and the resize cursor would not
    // appear.
    setAcceptHoverEvents(true);
    setToolTip(FTitle);
}

// rect() is the band's body alone. The title bar lies above it at negative y and the gap below it,
// so both must be added here to be repainted and to receive the mouse.
QRectF TReportDesignBandItem::boundingRect() const
{
    return rect().adjusted(-1, -kDesignBandTitle - 1, 1, kDesignBandGap - 1);
}

// The base class would offer just the body as the clickable area; the title bar and the gap under
// the band would then not react.
QPainterPath TReportDesignBandItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void TReportDesignBandItem::paint(QPainter* APainter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF body = rect();
    // The title bar ends where the body begins, so y = 0 of the item is the top of the band's
    // printable area.
    const QRectF title(body.left(), body.top() - kDesignBandTitle, body.width(), kDesignBandTitle);
    APainter->setPen(Qt::NoPen);
    APainter->setBrush(isSelected() ? FColor.darker(125) : FColor);
    APainter->drawRect(title);
    APainter->setPen(QColor(0x40, 0x40, 0x40));
    QFont font = APainter->font();
    font.setPixelSize(11);
    font.setBold(isSelected());
    APainter->setFont(font);
    APainter->drawText(title.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, FTitle);
    // The body: paper with a faint millimetre grid every 5 mm.
    APainter->setBrush(Qt::white);
    APainter->setPen(Qt::NoPen);
    APainter->drawRect(body);
    // A pen of width 0 is cosmetic: it stays one pixel wide at each zoom.
    APainter->setPen(QPen(QColor(0xee, 0xee, 0xee), 0));
    // Starts at 5 mm and stops before the far edge, so a body 20 mm wide gets lines at 5, 10 and
    // 15.
    for (double x = 5 * kDesignPxPerMm; x < body.width(); x += 5 * kDesignPxPerMm)
        APainter->drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));
    for (double y = 5 * kDesignPxPerMm; y < body.height(); y += 5 * kDesignPxPerMm)
        APainter->drawLine(QPointF(body.left(), y), QPointF(body.right(), y));
    // The edge comes last, otherwise the white body and the grid would cover parts of it.
    QPen edge(FColor.darker(140), 1, Qt::DashLine);
    APainter->setPen(edge);
    APainter->setBrush(Qt::NoBrush);
    APainter->drawRect(body);
}

// Checks y alone, because hover and press events already come from inside shape(). The lower limit
// equals the bottom of boundingRect.
bool TReportDesignBandItem::OnBottomEdge(QPointF APos) const
{
    // The edge and the gap under it, where no object of the band lies.
    const double below = APos.y() - rect().bottom();
    return below >= -2 && below <= kDesignBandGap - 1;
}

void TReportDesignBandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* AEvent)
{
    setCursor(OnBottomEdge(AEvent->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    QGraphicsRectItem::hoverMoveEvent(AEvent);
}

void TReportDesignBandItem::mousePressEvent(QGraphicsSceneMouseEvent* AEvent)
{
    // The base class is skipped for a grab of the edge, so resizing a band does not change the
    // selection.
    if (AEvent->button() == Qt::LeftButton && OnBottomEdge(AEvent->pos())) {
        FResizing = true;
        // Remembers how far from the edge the press was, so the edge does not jump to the pointer.
        // With the bottom at 80 and a press at 83 the offset is 3; moving to 93 gives a height of
        // 90.
        FGrabOffset = AEvent->pos().y() - rect().bottom();
        AEvent->accept();
        return;
    }
    QGraphicsRectItem::mousePressEvent(AEvent);
}

void TReportDesignBandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* AEvent)
{
    if (FResizing) {
        // Qt wants to be told before the bounding rectangle changes, so that the area covered
        // until now is repainted too.
        prepareGeometryChange();
        QRectF body = rect();
        // Dragging above the band's top stops at height 0, as a negative height would turn the
        // rectangle over. Just this item changes here; the template learns of it on release.
        body.setHeight(std::max(0.0, AEvent->pos().y() - FGrabOffset));
        setRect(body);
        return;
    }
    QGraphicsRectItem::mouseMoveEvent(AEvent);
}

// Ends a resize by handing the new height to the designer. A press on the edge without any
// movement comes here too and hands over the unchanged height.
void TReportDesignBandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* AEvent)
{
    if (FResizing) {
        FResizing = false;
        // This is rect()'s height in item pixels, not in millimetres as in TReportBand.
        const double height = rect().height();
        // Name, height and designer are copied into locals so that the lambda does not capture
        // this item, which may be gone when the call runs. With the designer as context, Qt drops
        // the call if the designer is destroyed first.
        const QString name = FName;
        TfmReportDesigner* designer = &FDesigner;
        // Queued: the change rebuilds the scene, this item with it.
        QMetaObject::invokeMethod(
            designer, [designer, name, height] { designer->CommitBandHeight(name, height); },
            Qt::QueuedConnection);
        return;
    }
    QGraphicsRectItem::mouseReleaseEvent(AEvent);
}

// --- TReportDesignObjectItem -------------------------------------------------

TReportDesignObjectItem::TReportDesignObjectItem(
    TfmReportDesigner& ADesigner, const TReportObject& AObject)
    : QGraphicsRectItem(
        0, 0, AObject.rect.width() * kDesignPxPerMm, AObject.rect.height() * kDesignPxPerMm),
      FDesigner(ADesigner), FObject(AObject)
{
    // The place is held by pos() and the size by rect(), which starts at 0,0. RectInBandMm relies
    // on this split when it turns both back into millimetres.
    setPos(AObject.rect.topLeft() * kDesignPxPerMm);
    // ItemIsMovable lets the base class do the dragging; resizing by the handle is done in the
    // mouse handlers below.
    setFlags(ItemIsSelectable | ItemIsMovable);
    setAcceptHoverEvents(true);
    setToolTip(AObject.description.isEmpty()
            ? AObject.name
            : AObject.name + QStringLiteral(": ") + AObject.description);
}

// Judges each of the four numbers separately. An object at left 12.3 and top 7.8 that is dragged
// straight right to 17.4 comes back with left 17.5 and top still 7.8.
QRectF TReportDesignObjectItem::RectInBandMm() const
{
    // What the mouse did not change keeps its exact value; what it changed
    // lands on the grid.
    const auto value = [](double APx, double AMm) {
        // Converting to pixels and back can leave tiny differences, so less than 0.01 px counts as
        // unchanged. Without this test an untouched 12.3 mm would become 12.5.
        return std::abs(APx - AMm * kDesignPxPerMm) < 0.01 ? AMm
                                                           : SnapToReportGrid(APx / kDesignPxPerMm);
    };
    const QRectF& was = FObject.rect;
    return QRectF(value(pos().x(), was.x()), value(pos().y(), was.y()),
        value(rect().width(), was.width()), value(rect().height(), was.height()));
}

// Leaves room for what is drawn or hit outside the rectangle: 3.5 px of the handle and half of the
// 8 px stroke around a line. normalized() keeps the area valid when the width or height is
// negative.
QRectF TReportDesignObjectItem::boundingRect() const
{
    return rect().normalized().adjusted(-4, -4, kDesignHandle, kDesignHandle);
}

// Decides where the mouse hits the object: a line along its stroke, any other kind in its box with
// 2 px added around it.
QPainterPath TReportDesignObjectItem::shape() const
{
    QPainterPath path;
    // A line gets a strip 8 px wide along its diagonal. It can be hit without aiming exactly, and
    // clicks elsewhere in its box reach what lies beneath.
    if (FObject.kind == TReportObjectKind::Line) {
        path.moveTo(rect().topLeft());
        path.lineTo(rect().bottomRight());
        QPainterPathStroker stroker;
        stroker.setWidth(8);
        path = stroker.createStroke(path);
    } else {
        path.addRect(rect().normalized().adjusted(-2, -2, 2, 2));
    }
    // The handle sticks out over the corner. Its outer part has to belong to the shape, or presses
    // there would not reach this item.
    if (isSelected())
        path.addRect(QRectF(rect().bottomRight() - QPointF(kDesignHandle / 2, kDesignHandle / 2),
            QSizeF(kDesignHandle, kDesignHandle)));
    return path;
}

// Draws text and pictures in a form meant for designing, with field names and outlines that mark
// the object's place. The other kinds go through the report's own page painter.
void TReportDesignObjectItem::PaintContent(QPainter& APainter) const
{
    const QRectF box = rect().normalized();
    switch (FObject.kind) {
    case TReportObjectKind::Text: {
        // An invalid fill colour means no fill, and the band shows through.
        if (FObject.fillColor.isValid())
            APainter.fillRect(box, FObject.fillColor);
        APainter.setPen(FObject.font.color);
        APainter.setFont(ReportQFont(FObject.font, kDesignPxPerMm, APainter.device()));
        // A bound object has no value to show here, so it shows its source in the notation of
        // expressions, such as [default_DS."name"].
        const QString text = FObject.boundToField()
            ? QStringLiteral("[%1.\"%2\"]").arg(FObject.dataSet, FObject.dataField)
            : FObject.text;
        // The clip keeps long text out of neighbouring objects. It must be undone before the frame
        // is drawn, because the frame's pen reaches over the box.
        APainter.save();
        APainter.setClipRect(box.adjusted(-1, -1, 1, 1));
        APainter.drawText(box.adjusted(1, 0, -1, 0),
            ReportTextFlags(FObject.hAlign, FObject.vAlign, FObject.wordWrap), text);
        APainter.restore();
        if (FObject.frameWidth > 0) {
            APainter.setPen(FramePenOfDesignItems(FObject, 0));
            APainter.setBrush(Qt::NoBrush);
            APainter.drawRect(box);
        } else {
            // An unframed text still shows where it lies.
            APainter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
            APainter.setBrush(Qt::NoBrush);
            APainter.drawRect(box);
        }
        break;
    }
    case TReportObjectKind::Picture: {
        if (!FObject.picture.isNull()) {
            // With the aspect ratio kept, a picture of 200 x 100 in a box of 100 x 100 is drawn as
            // 100 x 50 at the top left of the box; otherwise it is stretched to fill the box.
            QSizeF size = FObject.picture.size();
            if (FObject.keepAspectRatio)
                size.scale(box.size(), Qt::KeepAspectRatio);
            else
                size = box.size();
            APainter.drawImage(QRectF(box.topLeft(), size), FObject.picture);
        } else {
            // Without an embedded picture a grey box names the source. A bound field takes
            // precedence over a file name.
            APainter.fillRect(box, QColor(0xf2, 0xf2, 0xf2));
            APainter.setPen(QColor(0x70, 0x70, 0x70));
            QString label = QStringLiteral("Picture");
            if (FObject.boundToField())
                label += QStringLiteral("\n[%1.\"%2\"]").arg(FObject.dataSet, FObject.dataField);
            else if (!FObject.fileName.isEmpty())
                label += QLatin1Char('\n') + FObject.fileName;
            QFont font = APainter.font();
            font.setPixelSize(10);
            APainter.setFont(font);
            APainter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, label);
        }
        // As for text, a dotted line marks the place of an object without a frame.
        APainter.setPen(FObject.frameWidth > 0 ? FramePenOfDesignItems(FObject, 0)
                                               : QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRect(box);
        break;
    }
    case TReportObjectKind::Line:
    case TReportObjectKind::Rectangle:
    case TReportObjectKind::Gradient:
    case TReportObjectKind::Barcode:
        PaintAsPrintedOfDesignItems(APainter, FObject);
        break;
    }
}

void TReportDesignObjectItem::paint(QPainter* APainter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // PaintContent changes pen, brush and font. Restoring the painter keeps this out of the
    // selection marks drawn next.
    APainter->save();
    PaintContent(*APainter);
    APainter->restore();
    // The marks come after the content, so the object's own fill cannot hide them.
    if (isSelected()) {
        APainter->setPen(QPen(QColor(0x1a, 0x5f, 0xb4), 0, Qt::DashLine));
        APainter->setBrush(Qt::NoBrush);
        APainter->drawRect(rect().normalized().adjusted(-1, -1, 1, 1));
        APainter->setPen(QColor(0x1a, 0x5f, 0xb4));
        APainter->setBrush(Qt::white);
        APainter->drawRect(
            QRectF(rect().bottomRight() - QPointF(kDesignHandle / 2, kDesignHandle / 2),
                QSizeF(kDesignHandle, kDesignHandle)));
    }
}

// The handle reacts on a selected object alone, so the first press on the corner of an unselected
// one selects or moves it. The reach is 7 / 2 + 1 = 4.5 px around the corner, one pixel more than
// the square drawn.
bool TReportDesignObjectItem::OnHandle(QPointF APos) const
{
    const QPointF corner = rect().bottomRight();
    return isSelected() && std::abs(APos.x() - corner.x()) <= kDesignHandle / 2 + 1
        && std::abs(APos.y() - corner.y()) <= kDesignHandle / 2 + 1;
}

void TReportDesignObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* AEvent)
{
    setCursor(OnHandle(AEvent->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    QGraphicsRectItem::hoverMoveEvent(AEvent);
}

void TReportDesignObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* AEvent)
{
    // Each press starts a new gesture; a flag left from an earlier one would make a plain click
    // count as a change.
    FMoved = false;
    // The base class is not called for the handle, so the selection stays and no move begins.
    // Elsewhere it selects the object and starts the drag.
    if (AEvent->button() == Qt::LeftButton && OnHandle(AEvent->pos())) {
        FResizing = true;
        AEvent->accept();
        return;
    }
    QGraphicsRectItem::mousePressEvent(AEvent);
}

void TReportDesignObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* AEvent)
{
    if (FResizing) {
        prepareGeometryChange();
        // A line may shrink to 0 in either direction, which is how it becomes exactly level or
        // upright. Other kinds keep at least 2 px so that they can still be grabbed.
        const double minimum = FObject.kind == TReportObjectKind::Line ? 0 : 2;
        // The top left corner stays in place, so the pointer's position in the item is at once the
        // new width and height.
        setRect(0, 0, std::max(minimum, AEvent->pos().x()), std::max(minimum, AEvent->pos().y()));
        return;
    }
    FMoved = true;
    QGraphicsRectItem::mouseMoveEvent(AEvent);
}

void TReportDesignObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* AEvent)
{
    // Read before the flags are cleared. A click without movement changes nothing and must not
    // start a rebuild of the scene.
    const bool changed = FResizing || FMoved;
    FResizing = false;
    FMoved = false;
    if (!changed) {
        QGraphicsRectItem::mouseReleaseEvent(AEvent);
        return;
    }
    // The base class ends its drag first, while the item still exists.
    QGraphicsRectItem::mouseReleaseEvent(AEvent);
    // The call names no object, because Qt's drag moves every selected movable item along, not
    // just this one.
    TfmReportDesigner* designer = &FDesigner;
    // Queued: the change rebuilds the scene, this item with it.
    QMetaObject::invokeMethod(
        designer, [designer] { designer->CommitSceneGeometry(); }, Qt::QueuedConnection);
}

void TReportDesignObjectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* AEvent)
{
    QGraphicsRectItem::mouseDoubleClickEvent(AEvent);
    // The box is enabled for text and barcodes, as ShowSelection sets it. For other kinds a double
    // click does no more than the base class does.
    if (QPlainTextEdit* edit = FDesigner.Inspector()->ExpressionEdit(); edit && edit->isEnabled())
        edit->setFocus();
}

// --- TReportDesignView -------------------------------------------------------

TReportDesignView::TReportDesignView(TfmReportDesigner& ADesigner, QWidget* AParent)
    : QGraphicsView(AParent), FDesigner(ADesigner)
{
    setObjectName(QStringLiteral("ReportPageView"));
    setAcceptDrops(true);
    // A drag that starts where no item takes the press draws a selection frame.
    setDragMode(QGraphicsView::RubberBandDrag);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::TextAntialiasing, true);
    setBackgroundBrush(QColor(0x9a, 0xa3, 0xad));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The view takes the focus by click and by Tab; without the focus the arrow keys would not
    // arrive in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void TReportDesignView::showEvent(QShowEvent* AEvent)
{
    QGraphicsView::showEvent(AEvent);
    // Fits once, so a zoom chosen later survives hiding and showing. Without a scene the flag
    // stays unset and the next show tries again.
    if (FFitted || !scene())
        return;
    // The paper's width fits the view when it first shows (never above 100 %).
    FFitted = true;
    const double width = scene()->sceneRect().width();
    // Leaves 8 px spare. A viewport of 808 px and paper of 1000 px give 0.8; a viewport of 408 px
    // would give 0.4 and is raised to 0.5. A viewport of 100 px or less keeps the current zoom.
    if (width > 0 && viewport()->width() > 100)
        SetZoom(std::clamp((viewport()->width() - 8) / width, 0.5, 1.0));
}

// Limits the zoom to between 25 % and 400 %. The transform is replaced, not multiplied, so
// repeated calls do not add up.
void TReportDesignView::SetZoom(double AZoom)
{
    FZoom = std::clamp(AZoom, 0.25, 4.0);
    setTransform(QTransform::fromScale(FZoom, FZoom));
}

// Entering the view just needs the right kind of data. Whether there is a band under the pointer
// is checked on each move, since that changes along the way.
void TReportDesignView::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AEvent->mimeData()->hasFormat(kReportFieldMimeType))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// Refusing the drag outside the bands lets the cursor show where a drop will work.
void TReportDesignView::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (AEvent->mimeData()->hasFormat(kReportFieldMimeType)
        && FDesigner.BandAt(mapToScene(AEvent->position().toPoint())))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TReportDesignView::dropEvent(QDropEvent* AEvent)
{
    try {
        // The data is UTF-8 text of exactly two parts with a line break between them, handed on in
        // that order. If the format is absent, splitting the empty text gives a single part and
        // the drop is ignored.
        const QStringList parts =
            QString::fromUtf8(AEvent->mimeData()->data(kReportFieldMimeType)).split(u'\n');
        QPointF inBand;
        // BandAt returns the band and fills inBand with the position in it; the new field is
        // placed there.
        TReportBand* band = FDesigner.BandAt(mapToScene(AEvent->position().toPoint()), &inBand);
        if (parts.size() != 2 || !band) {
            AEvent->ignore();
            return;
        }
        FDesigner.AddDataField(band->name, parts.at(0), parts.at(1), inBand);
        AEvent->acceptProposedAction();
        // Takes the focus from the widget the drag came from, so the arrow keys work here right
        // after the drop.
        setFocus();
    } catch (const std::exception&) {
        // An exception must not pass through Qt's event delivery. The drop is refused without a
        // message.
        AEvent->ignore();
    }
}

// The arrow keys move the selected objects, or resize them with Shift. Other keys go to the base
// class.
void TReportDesignView::keyPressEvent(QKeyEvent* AEvent)
{
    double dx = 0;
    double dy = 0;
    switch (AEvent->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        QGraphicsView::keyPressEvent(AEvent);
        return;
    }
    // With no object selected the arrows keep their usual meaning and scroll the view.
    if (FDesigner.SelectedObjects().isEmpty()) {
        QGraphicsView::keyPressEvent(AEvent);
        return;
    }
    // The grid's step; with Ctrl ten of them.
    const double step = AEvent->modifiers().testFlag(Qt::ControlModifier) ? 5.0 : 0.5;
    // Right moves by 0.5 mm and Ctrl+Right by 5 mm; Shift+Right widens by 0.5 mm and
    // Ctrl+Shift+Down makes the object 5 mm taller.
    if (AEvent->modifiers().testFlag(Qt::ShiftModifier))
        FDesigner.ResizeSelection(dx * step, dy * step);
    else
        FDesigner.MoveSelection(dx * step, dy * step);
    AEvent->accept();
}

// --- TReportDesignInspector --------------------------------------------------

TReportDesignInspector::TReportDesignInspector(TfmReportDesigner& ADesigner, QWidget* AParent)
    : QWidget(AParent), FDesigner(ADesigner)
{
    setObjectName(QStringLiteral("ObjectInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Object Inspector"), this);
    caption->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    layout->addWidget(caption);
    FStack = new QStackedWidget(this);
    layout->addWidget(FStack, 1);
    FNothing = new QLabel(this);
    FNothing->setWordWrap(true);
    FNothing->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    FNothing->setMargin(6);
    // The order of the pages is fixed: 0 for nothing selected, 1 for an object, 2 for a band.
    // ShowSelection and CommitExpression use these numbers, so the three must be added in this
    // order.
    FStack->addWidget(FNothing);
    BuildObjectPage();
    BuildBandPage();
}

// Makes a button with a menu for picking a colour. AName serves both as the object name and as the
// text of the change given to the designer; AApply puts the colour into the right field of an
// object.
QToolButton* TReportDesignInspector::MakeColorButton(const QString& AName, bool AAllowNone,
    const std::function<void(TReportObject&, const QColor&)>& AApply)
{
    auto* button = new QToolButton(this);
    button->setObjectName(AName);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(110);
    auto* menu = new QMenu(button);
    const QString text = AName;
    menu->addAction(QStringLiteral("Choose..."), this, [this, button, text, AApply] {
        // The dialog starts from the colour that ShowColor last stored on the button as a
        // property.
        const QColor color = QColorDialog::getColor(
            button->property("color").value<QColor>(), this, QStringLiteral("Colour"));
        // Cancel returns an invalid colour and changes nothing. As "no colour" is also an invalid
        // QColor, it needs the menu entry of its own below.
        if (color.isValid())
            FDesigner.ChangeSelectedObjects(
                text, [AApply, color](TReportObject& AObject) { AApply(AObject, color); });
    });
    if (AAllowNone)
        menu->addAction(QStringLiteral("None"), this, [this, text, AApply] {
            FDesigner.ChangeSelectedObjects(
                text, [AApply](TReportObject& AObject) { AApply(AObject, QColor()); });
        });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// Shows a colour on its button and stores it there for the next "Choose...". An invalid colour
// appears as an empty swatch with a red diagonal and the word "none".
void TReportDesignInspector::ShowColor(QToolButton* AButton, const QColor& AColor)
{
    QPixmap swatch(14, 14);
    swatch.fill(AColor.isValid() ? AColor : QColor(Qt::transparent));
    if (!AColor.isValid()) {
        QPainter painter(&swatch);
        painter.setPen(Qt::red);
        painter.drawLine(0, 13, 13, 0);
    }
    AButton->setIcon(QIcon(swatch));
    AButton->setText(AColor.isValid() ? AColor.name() : QStringLiteral("none"));
    AButton->setProperty("color", AColor);
}

// Builds a single form for all kinds of objects; ShowSelection later hides the rows that do not
// fit the kind. Each editor turns its new value into a small function on TReportObject and leaves
// applying it to the designer.
void TReportDesignInspector::BuildObjectPage()
{
    auto* scroll = new QScrollArea(FStack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    FObjectForm = new QFormLayout(page);
    FObjectForm->setContentsMargins(6, 0, 6, 6);
    FObjectTitle = new QLabel(page);
    FObjectTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    FObjectForm->addRow(FObjectTitle);

    // Most editors on this page report through this gate. It drops the signals that the widgets
    // send while ShowSelection fills them; without it, looking at an object would change it.
    auto change = [this](const QString& AText, std::function<void(TReportObject&)> AChange) {
        if (!FShowing)
            FDesigner.ChangeSelectedObjects(AText, AChange);
    };

    FName = new QLineEdit(page);
    FName->setObjectName(QStringLiteral("edObjectName"));
    FObjectForm->addRow(QStringLiteral("Name"), FName);
    // A name is taken over for a single object when it is not empty, differs from the present one
    // and is not yet used in the template. In the other cases ShowSelection puts the stored name
    // back into the box.
    connect(FName, &QLineEdit::editingFinished, this, [this] {
        const QString name = FName->text().trimmed();
        if (FShowing || name.isEmpty() || FDesigner.SelectedObjects().size() != 1
            || name == FDesigner.SelectedObjects().first()
            || FDesigner.Template().findObject(name)) {
            ShowSelection();
            return;
        }
        FDesigner.ChangeSelectedObjects(
            QStringLiteral("Name"), [name](TReportObject& AObject) { AObject.name = name; });
    });

    FText = new TReportExpressionEdit(*this, page);
    FText->setObjectName(QStringLiteral("edExpression"));
    FText->setToolTip(
        QStringLiteral("The text; expressions in [ ] such as [default_DS.\"name\"] or [Page]"));
    FText->setMaximumHeight(70);
    // The page shows the text as it is typed; the typing is one undo step.
    connect(FText, &QPlainTextEdit::textChanged, this, [this] { CommitExpression(); });
    FObjectForm->addRow(QStringLiteral("Expression"), FText);

    FDataSet = new QComboBox(page);
    FDataSet->setObjectName(QStringLiteral("cbDataSet"));
    FObjectForm->addRow(QStringLiteral("Data set"), FDataSet);
    FDataField = new QComboBox(page);
    FDataField->setObjectName(QStringLiteral("cbDataField"));
    // Editable, so a field can be entered that the list does not offer.
    FDataField->setEditable(true);
    FObjectForm->addRow(QStringLiteral("Data field"), FDataField);
    // activated comes from the user's choice and not from setCurrentText, which ShowSelection
    // uses.
    connect(FDataSet, &QComboBox::activated, this, [this, change] {
        const QString dataSet = FDataSet->currentText();
        change(QStringLiteral("Data set"), [dataSet](TReportObject& AObject) {
            AObject.dataSet = dataSet;
            // A field means nothing without its data set, so choosing the empty entry clears both.
            if (dataSet.isEmpty())
                AObject.dataField.clear();
        });
    });
    connect(FDataField->lineEdit(), &QLineEdit::editingFinished, this, [this, change] {
        const QString field = FDataField->currentText().trimmed();
        change(QStringLiteral("Data field"), [field](TReportObject& AObject) {
            // For the same reason a field typed while the object has no data set is not stored.
            if (!AObject.dataSet.isEmpty())
                AObject.dataField = field;
        });
    });

    FFileName = new QLineEdit(page);
    FFileName->setObjectName(QStringLiteral("edPictureFile"));
    FObjectForm->addRow(QStringLiteral("Picture file"), FFileName);
    FLoadPicture = new QToolButton(page);
    FLoadPicture->setObjectName(QStringLiteral("btnLoadPicture"));
    FLoadPicture->setText(QStringLiteral("Load from file..."));
    FLoadPicture->setToolTip(QStringLiteral("Embed a picture in the report"));
    FObjectForm->addRow(QStringLiteral("Picture"), FLoadPicture);
    // Loading can fail on the file or its content; the exception is shown here because it must not
    // leave the slot.
    connect(FLoadPicture, &QToolButton::clicked, this, [this] {
        try {
            FDesigner.LoadPicture();
        } catch (const std::exception& e) {
            ShowMessageError(ExceptionText(e));
        }
    });
    connect(FFileName, &QLineEdit::editingFinished, this, [this, change] {
        const QString file = FFileName->text().trimmed();
        change(QStringLiteral("Picture file"),
            [file](TReportObject& AObject) { AObject.fileName = file; });
    });

    // Positions may be negative, so an object can start left of or above its band's corner. Sizes
    // start at 0.
    FLeft = MmBoxOfDesignItems(page, -1000, 2000);
    FTop = MmBoxOfDesignItems(page, -1000, 2000);
    FWidth = MmBoxOfDesignItems(page, 0, 2000);
    FHeight = MmBoxOfDesignItems(page, 0, 2000);
    FObjectForm->addRow(QStringLiteral("Left"), FLeft);
    FObjectForm->addRow(QStringLiteral("Top"), FTop);
    FObjectForm->addRow(QStringLiteral("Width"), FWidth);
    FObjectForm->addRow(QStringLiteral("Height"), FHeight);
    // moveLeft shifts the whole rectangle. setLeft would hold the right edge and change the width
    // instead.
    connect(FLeft, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(QStringLiteral("Left"),
            [AValue](TReportObject& AObject) { AObject.rect.moveLeft(AValue); });
    });
    connect(FTop, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(QStringLiteral("Top"),
            [AValue](TReportObject& AObject) { AObject.rect.moveTop(AValue); });
    });
    connect(FWidth, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(QStringLiteral("Width"),
            [AValue](TReportObject& AObject) { AObject.rect.setWidth(AValue); });
    });
    connect(FHeight, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(QStringLiteral("Height"),
            [AValue](TReportObject& AObject) { AObject.rect.setHeight(AValue); });
    });

    FFontFamily = new QFontComboBox(page);
    FFontFamily->setObjectName(QStringLiteral("cbFontName"));
    FObjectForm->addRow(QStringLiteral("Font"), FFontFamily);
    connect(FFontFamily, &QFontComboBox::currentFontChanged, this, [change](const QFont& AFont) {
        const QString family = AFont.family();
        change(QStringLiteral("Font"),
            [family](TReportObject& AObject) { AObject.font.family = family; });
    });
    FFontSize = new QDoubleSpinBox(page);
    FFontSize->setObjectName(QStringLiteral("edFontSize"));
    FFontSize->setRange(1, 200);
    FFontSize->setDecimals(1);
    FFontSize->setSuffix(QStringLiteral(" pt"));
    FFontSize->setKeyboardTracking(false);
    FObjectForm->addRow(QStringLiteral("Font size"), FFontSize);
    connect(FFontSize, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(QStringLiteral("Font size"),
            [AValue](TReportObject& AObject) { AObject.font.size = AValue; });
    });
    // The three boxes share one row of the form. ShowSelection finds that row again as the parent
    // widget of FBold, so they must stay in a widget of their own.
    auto* styles = new QWidget(page);
    auto* stylesLayout = new QHBoxLayout(styles);
    stylesLayout->setContentsMargins(0, 0, 0, 0);
    FBold = new QCheckBox(QStringLiteral("Bold"), styles);
    FBold->setObjectName(QStringLiteral("cbBold"));
    FItalic = new QCheckBox(QStringLiteral("Italic"), styles);
    FUnderline = new QCheckBox(QStringLiteral("Underline"), styles);
    stylesLayout->addWidget(FBold);
    stylesLayout->addWidget(FItalic);
    stylesLayout->addWidget(FUnderline);
    FObjectForm->addRow(QStringLiteral("Style"), styles);
    connect(FBold, &QCheckBox::toggled, this, [change](bool AOn) {
        change(QStringLiteral("Bold"), [AOn](TReportObject& AObject) { AObject.font.bold = AOn; });
    });
    connect(FItalic, &QCheckBox::toggled, this, [change](bool AOn) {
        change(
            QStringLiteral("Italic"), [AOn](TReportObject& AObject) { AObject.font.italic = AOn; });
    });
    connect(FUnderline, &QCheckBox::toggled, this, [change](bool AOn) {
        change(QStringLiteral("Underline"),
            [AOn](TReportObject& AObject) { AObject.font.underline = AOn; });
    });
    FFontColor = MakeColorButton(QStringLiteral("Font colour"), false,
        [](TReportObject& AObject, const QColor& AColor) { AObject.font.color = AColor; });
    FObjectForm->addRow(QStringLiteral("Font colour"), FFontColor);

    FHAlign = new QComboBox(page);
    FHAlign->setObjectName(QStringLiteral("cbHAlign"));
    FHAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
        QStringLiteral("Justify")});
    FObjectForm->addRow(QStringLiteral("Alignment"), FHAlign);
    // The index is cast straight to TReportHAlign, so the entries must stay in the order of the
    // enum. The same holds for the vertical alignment, the format and the barcode type.
    connect(FHAlign, &QComboBox::currentIndexChanged, this, [change](int AIndex) {
        change(QStringLiteral("Alignment"),
            [AIndex](TReportObject& AObject) { AObject.hAlign = TReportHAlign(AIndex); });
    });
    FVAlign = new QComboBox(page);
    FVAlign->addItems({QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
    FObjectForm->addRow(QStringLiteral("Vertical"), FVAlign);
    connect(FVAlign, &QComboBox::currentIndexChanged, this, [change](int AIndex) {
        change(QStringLiteral("Vertical alignment"),
            [AIndex](TReportObject& AObject) { AObject.vAlign = TReportVAlign(AIndex); });
    });
    FWordWrap = new QCheckBox(QStringLiteral("Word wrap"), page);
    FStretch = new QCheckBox(QStringLiteral("Stretch to fit the text"), page);
    FObjectForm->addRow(QString(), FWordWrap);
    FObjectForm->addRow(QString(), FStretch);
    connect(FWordWrap, &QCheckBox::toggled, this, [change](bool AOn) {
        change(
            QStringLiteral("Word wrap"), [AOn](TReportObject& AObject) { AObject.wordWrap = AOn; });
    });
    connect(FStretch, &QCheckBox::toggled, this, [change](bool AOn) {
        change(QStringLiteral("Stretch"), [AOn](TReportObject& AObject) { AObject.stretch = AOn; });
    });

    FFrameWidth = MmBoxOfDesignItems(page, 0, 20);
    FFrameWidth->setObjectName(QStringLiteral("edFrameWidth"));
    // Frames need finer values than positions: two decimals allow 0.25 mm, which the usual single
    // decimal would round.
    FFrameWidth->setDecimals(2);
    FFrameWidth->setSingleStep(0.1);
    FObjectForm->addRow(QStringLiteral("Frame"), FFrameWidth);
    connect(FFrameWidth, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(QStringLiteral("Frame"),
            [AValue](TReportObject& AObject) { AObject.frameWidth = AValue; });
    });
    FFrameColor = MakeColorButton(QStringLiteral("Frame colour"), false,
        [](TReportObject& AObject, const QColor& AColor) { AObject.frameColor = AColor; });
    FObjectForm->addRow(QStringLiteral("Frame colour"), FFrameColor);
    // Of the three colours the fill alone can be "None", which leaves the object transparent.
    FFillColor = MakeColorButton(QStringLiteral("Fill"), true,
        [](TReportObject& AObject, const QColor& AColor) { AObject.fillColor = AColor; });
    FObjectForm->addRow(QStringLiteral("Fill"), FFillColor);

    FFormat = new QComboBox(page);
    FFormat->setObjectName(QStringLiteral("cbFormat"));
    FFormat->addItems({QStringLiteral("Text as it is"), QStringLiteral("Number"),
        QStringLiteral("Currency"), QStringLiteral("Date"), QStringLiteral("Date and time")});
    FObjectForm->addRow(QStringLiteral("Format"), FFormat);
    connect(FFormat, &QComboBox::currentIndexChanged, this, [change](int AIndex) {
        change(QStringLiteral("Format"), [AIndex](TReportObject& AObject) {
            AObject.displayFormat.kind = TReportFormatKind(AIndex);
        });
    });
    FDecimals = new QSpinBox(page);
    FDecimals->setRange(0, 10);
    FDecimals->setKeyboardTracking(false);
    FObjectForm->addRow(QStringLiteral("Decimals"), FDecimals);
    connect(FDecimals, &QSpinBox::valueChanged, this, [change](int AValue) {
        change(QStringLiteral("Decimals"),
            [AValue](TReportObject& AObject) { AObject.displayFormat.decimals = AValue; });
    });
    FPattern = new QLineEdit(page);
    FPattern->setToolTip(
        QStringLiteral("The currency symbol, or a date pattern such as dd.MM.yyyy"));
    FObjectForm->addRow(QStringLiteral("Pattern"), FPattern);
    // The pattern is not trimmed, unlike the name and the file, so a space before or after a
    // currency symbol is kept.
    connect(FPattern, &QLineEdit::editingFinished, this, [this, change] {
        const QString pattern = FPattern->text();
        change(QStringLiteral("Pattern"),
            [pattern](TReportObject& AObject) { AObject.displayFormat.pattern = pattern; });
    });

    FBarcodeType = new QComboBox(page);
    FBarcodeType->addItems(
        {QStringLiteral("EAN-13"), QStringLiteral("Code 128"), QStringLiteral("QR code")});
    FObjectForm->addRow(QStringLiteral("Barcode"), FBarcodeType);
    connect(FBarcodeType, &QComboBox::currentIndexChanged, this, [change](int AIndex) {
        change(QStringLiteral("Barcode"),
            [AIndex](TReportObject& AObject) { AObject.barcodeType = TReportBarcodeType(AIndex); });
    });
    FShowBarcodeText = new QCheckBox(QStringLiteral("Show the code as text"), page);
    FObjectForm->addRow(QString(), FShowBarcodeText);
    connect(FShowBarcodeText, &QCheckBox::toggled, this, [change](bool AOn) {
        change(QStringLiteral("Barcode text"),
            [AOn](TReportObject& AObject) { AObject.showBarcodeText = AOn; });
    });

    // The page gets its layout before it goes into the scroll area; Qt does not show a widget
    // whose layout is added afterwards.
    scroll->setWidget(page);
    FStack->addWidget(scroll);
}

// Builds the page for a selected band, in the same way as the object page. Here ShowSelection
// disables the editors that do not fit the band's kind instead of hiding them.
void TReportDesignInspector::BuildBandPage()
{
    auto* page = new QWidget(FStack);
    auto* form = new QFormLayout(page);
    form->setContentsMargins(6, 0, 6, 6);
    FBandTitle = new QLabel(page);
    FBandTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    form->addRow(FBandTitle);
    // The counterpart of the gate on the object page, for functions that change a TReportBand.
    auto change = [this](const QString& AText, std::function<void(TReportBand&)> AChange) {
        if (!FShowing)
            FDesigner.ChangeSelectedBand(AText, AChange);
    };
    FBandName = new QLineEdit(page);
    form->addRow(QStringLiteral("Name"), FBandName);
    connect(FBandName, &QLineEdit::editingFinished, this, [this, change] {
        const QString name = FBandName->text().trimmed();
        // findBand also finds the band being edited, so leaving the box without a change ends here
        // too, as does a name in use. The box then shows the stored name again.
        if (name.isEmpty() || FDesigner.Template().findBand(name)) {
            ShowSelection();
            return;
        }
        change(QStringLiteral("Band name"), [name](TReportBand& ABand) { ABand.name = name; });
    });
    FBandHeight = MmBoxOfDesignItems(page, 0, 1000);
    FBandHeight->setObjectName(QStringLiteral("edBandHeight"));
    form->addRow(QStringLiteral("Height"), FBandHeight);
    // This height is in millimetres, while a band resized by the mouse hands its height over in
    // pixels.
    connect(FBandHeight, &QDoubleSpinBox::valueChanged, this, [change](double AValue) {
        change(
            QStringLiteral("Band height"), [AValue](TReportBand& ABand) { ABand.height = AValue; });
    });
    FBandDataSet = new QComboBox(page);
    FBandDataSet->setObjectName(QStringLiteral("cbBandDataSet"));
    form->addRow(QStringLiteral("Data set"), FBandDataSet);
    connect(FBandDataSet, &QComboBox::activated, this, [this, change] {
        const QString dataSet = FBandDataSet->currentText();
        change(QStringLiteral("Band data set"),
            [dataSet](TReportBand& ABand) { ABand.dataSet = dataSet; });
    });
    FBandCondition = new QLineEdit(page);
    FBandCondition->setToolTip(QStringLiteral("The value that starts a new group, such as "
                                              "default_DS.\"customer_id\""));
    form->addRow(QStringLiteral("Condition"), FBandCondition);
    connect(FBandCondition, &QLineEdit::editingFinished, this, [this, change] {
        const QString condition = FBandCondition->text().trimmed();
        change(QStringLiteral("Condition"),
            [condition](TReportBand& ABand) { ABand.condition = condition; });
    });
    FStartNewPage = new QCheckBox(QStringLiteral("A new page for every row"), page);
    form->addRow(QString(), FStartNewPage);
    connect(FStartNewPage, &QCheckBox::toggled, this, [change](bool AOn) {
        change(QStringLiteral("New page"), [AOn](TReportBand& ABand) { ABand.startNewPage = AOn; });
    });
    FPrintOnFirstPage = new QCheckBox(QStringLiteral("Print on the first page"), page);
    form->addRow(QString(), FPrintOnFirstPage);
    connect(FPrintOnFirstPage, &QCheckBox::toggled, this, [change](bool AOn) {
        change(QStringLiteral("First page"),
            [AOn](TReportBand& ABand) { ABand.printOnFirstPage = AOn; });
    });
    FStack->addWidget(page);
}

// Hands the text of the expression box to the designer, both on each change of the text and when
// the box loses the focus. It does nothing while the panel is being filled, while another page is
// shown, or for a kind whose box is disabled.
void TReportDesignInspector::CommitExpression()
{
    if (FShowing || FStack->currentIndex() != 1 || !FText->isEnabled())
        return;
    const QString text = FText->toPlainText();
    FDesigner.ChangeSelectedObjects(
        QStringLiteral("Expression"), [text](TReportObject& AObject) { AObject.text = text; });
}

// Fills the inspector from the template. Selected objects come first, then the selected band; with
// neither, a summary of the page appears. Callers also use it to undo an input that was refused.
void TReportDesignInspector::ShowSelection()
{
    // Most of the setters below emit the same signals as the user's edits. If these passed, a left
    // edge of 12.34 mm would be written back as 12.3.
    FShowing = true;
    // Clears the flag on each of the returns below and also when an exception is thrown.
    const TScopeExit reset([this] { FShowing = false; });
    const QStringList dataSets = [this] {
        // The list begins with an empty entry, which stands for "no data set" and lets the user
        // remove a binding.
        QStringList names{QString()};
        for (const TCustomReportSql* sql : FDesigner.Report().CustomReportSqlList())
            names << sql->DataSetName();
        return names;
    }();
    const QStringList selected = FDesigner.SelectedObjects();
    const TReportTemplate& report = FDesigner.Template();
    if (!selected.isEmpty()) {
        // The cast is there for the call of findObject; the object is just read here.
        const TReportObject* object =
            const_cast<TReportTemplate&>(report).findObject(selected.first());
        // A selected name that the template does not have shows the first page instead of stale
        // values.
        if (!object) {
            FStack->setCurrentIndex(0);
            return;
        }
        FStack->setCurrentIndex(1);
        // Indexed by the object's kind, so the order must follow TReportObjectKind.
        static const char* const kinds[] = {
            "Text", "Picture", "Line", "Rectangle", "Gradient", "Barcode"};
        QString title = QString::fromLatin1(kinds[int(object->kind)]);
        if (object->kind == TReportObjectKind::Text && object->boundToField())
            title = QStringLiteral("Data field");
        // The panel shows the values of the first selected object. With three selected the title
        // reads "Text (and 2 more)".
        if (selected.size() > 1)
            title += QStringLiteral(" (and %1 more)").arg(selected.size() - 1);
        FObjectTitle->setText(title);
        const bool text = object->kind == TReportObjectKind::Text;
        const bool picture = object->kind == TReportObjectKind::Picture;
        const bool barcode = object->kind == TReportObjectKind::Barcode;
        const bool framed = object->kind != TReportObjectKind::Line;
        FName->setText(object->name);
        // A name belongs to one object, so it cannot be edited for several at once.
        FName->setEnabled(selected.size() == 1);
        // The text being typed stays as it is, cursor and all.
        if (FText->toPlainText() != object->text)
            FText->setPlainText(object->text);
        // CommitExpression and the double click on an object both look at this enabled state, so
        // it matters beyond the look of the box.
        FText->setEnabled(text || barcode);
        FObjectForm->setRowVisible(FText, text || barcode);
        FDataSet->clear();
        FDataSet->addItems(dataSets);
        // This box is not editable, so setCurrentText can select listed entries only. A data set
        // that no query of the report provides is therefore added first.
        if (!dataSets.contains(object->dataSet))
            FDataSet->addItem(object->dataSet);
        FDataSet->setCurrentText(object->dataSet);
        FObjectForm->setRowVisible(FDataSet, text || picture);
        FDataField->clear();
        // The query is looked up without the ending: "default_DS" loses three characters and
        // becomes "default". A name without "_DS" is used whole. If no query is found, the list of
        // fields stays empty.
        if (const TCustomReportSql* sql = FDesigner.Report().FindSQL(
                QString(object->dataSet)
                    .chopped(object->dataSet.endsWith(QStringLiteral("_DS")) ? 3 : 0)))
            FDataField->addItems(sql->fieldNames());
        // As this box is editable, the stored field shows even when the list does not contain it.
        FDataField->setCurrentText(object->dataField);
        FObjectForm->setRowVisible(FDataField, text || picture);
        FFileName->setText(object->fileName);
        FObjectForm->setRowVisible(FFileName, picture);
        FObjectForm->setRowVisible(FLoadPicture, picture);
        FLeft->setValue(object->rect.left());
        FTop->setValue(object->rect.top());
        FWidth->setValue(object->rect.width());
        FHeight->setValue(object->rect.height());
        FFontFamily->setCurrentFont(QFont(object->font.family));
        // The template's name, also where this computer draws another font for it.
        FFontFamily->setEditText(object->font.family);
        FFontSize->setValue(object->font.size);
        FBold->setChecked(object->font.bold);
        FItalic->setChecked(object->font.italic);
        FUnderline->setChecked(object->font.underline);
        ShowColor(FFontColor, object->font.color);
        // setRowVisible needs the widget that was added to the form, which for the styles is the
        // parent of the check boxes.
        for (QWidget* row : {static_cast<QWidget*>(FFontFamily), static_cast<QWidget*>(FFontSize),
                 FBold->parentWidget(), static_cast<QWidget*>(FFontColor)})
            FObjectForm->setRowVisible(row, text || barcode);
        FHAlign->setCurrentIndex(int(object->hAlign));
        FVAlign->setCurrentIndex(int(object->vAlign));
        FWordWrap->setChecked(object->wordWrap);
        FStretch->setChecked(object->stretch);
        for (QWidget* row : {static_cast<QWidget*>(FHAlign), static_cast<QWidget*>(FVAlign),
                 static_cast<QWidget*>(FWordWrap), static_cast<QWidget*>(FStretch)})
            FObjectForm->setRowVisible(row, text);
        FFrameWidth->setValue(object->frameWidth);
        ShowColor(FFrameColor, object->frameColor);
        ShowColor(FFillColor, object->fillColor);
        FObjectForm->setRowVisible(FFrameWidth, true);
        // Leaves the fill for texts, rectangles and gradients.
        FObjectForm->setRowVisible(FFillColor, framed && !picture && !barcode);
        FFormat->setCurrentIndex(int(object->displayFormat.kind));
        FDecimals->setValue(object->displayFormat.decimals);
        FPattern->setText(object->displayFormat.pattern);
        for (QWidget* row : {static_cast<QWidget*>(FFormat), static_cast<QWidget*>(FDecimals),
                 static_cast<QWidget*>(FPattern)})
            FObjectForm->setRowVisible(row, text);
        FBarcodeType->setCurrentIndex(int(object->barcodeType));
        FShowBarcodeText->setChecked(object->showBarcodeText);
        FObjectForm->setRowVisible(FBarcodeType, barcode);
        FObjectForm->setRowVisible(FShowBarcodeText, barcode);
        // Returns here so that a selected object takes precedence over a selected band.
        return;
    }
    if (const TReportBand* band =
            const_cast<TReportTemplate&>(report).findBand(FDesigner.SelectedBand())) {
        FStack->setCurrentIndex(2);
        FBandTitle->setText(ReportBandKindCaption(band->kind));
        FBandName->setText(band->name);
        FBandHeight->setValue(band->height);
        FBandDataSet->clear();
        FBandDataSet->addItems(dataSets);
        FBandDataSet->setCurrentText(band->dataSet);
        // A data set can be chosen for the bands that run over rows: master and detail data.
        const bool data =
            band->kind == TReportBandKind::MasterData || band->kind == TReportBandKind::DetailData;
        FBandDataSet->setEnabled(data);
        FBandCondition->setText(band->condition);
        // A condition can be entered for a group header alone, since it decides when a new group
        // starts.
        FBandCondition->setEnabled(band->kind == TReportBandKind::GroupHeader);
        FStartNewPage->setChecked(band->startNewPage);
        FStartNewPage->setEnabled(band->kind == TReportBandKind::MasterData);
        FPrintOnFirstPage->setChecked(band->printOnFirstPage);
        // Of the eight kinds, page headers and footers alone let the user choose whether they
        // print on the first page.
        FPrintOnFirstPage->setEnabled(
            band->kind == TReportBandKind::PageHeader || band->kind == TReportBandKind::PageFooter);
        return;
    }
    FStack->setCurrentIndex(0);
    // Without a page the label keeps the text it had.
    if (const TReportPage* page = FDesigner.Page()) {
        const QSizeF size = page->orientedSize();
        // The label shows rich text, so the page's name is escaped; a "<" in it would otherwise be
        // read as markup.
        FNothing->setText(
            QStringLiteral("<b>%1</b><br>Paper %2 x %3 mm%4<br>%5 bands<br><br>Select an object or "
                           "a band's title to edit it. Drag a field from the data tree onto a "
                           "band to show its values.")
                .arg(page->name.toHtmlEscaped())
                .arg(size.width())
                .arg(page->isRoll() ? QStringLiteral("(roll)") : QString::number(size.height()))
                .arg(page->orientation == TReportOrientation::Landscape
                        ? QStringLiteral(", landscape")
                        : QString())
                .arg(page->bands.size()));
    }
}

// --- TfmReportPageSettings ---------------------------------------------------

namespace {

// One paper size in millimetres, as it is stored before any orientation is applied. A height of 0
// means a roll that is as long as its content.
struct TPaperOfDesignItems {
    const char* name;
    double width;
    double height;
};
// The position in this table is also the index in the paper box. A new size belongs inside the
// table, which keeps "Custom" behind the last one.
constexpr TPaperOfDesignItems kPapersOfDesignItems[] = {
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"A3", 297, 420},
    {"Letter", 215.9, 279.4},
    {"Legal", 215.9, 355.6},
    {"Receipt roll 58 mm", 58, 0},
    {"Receipt roll 80 mm", 80, 0},
    {"Label 100 x 50 mm", 100, 50},
};

}  // namespace

// Fills the dialog from APage and keeps no link to it; the caller gets the edited values through
// Result.
TfmReportPageSettings::TfmReportPageSettings(const TReportPage& APage, QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmReportPageSettings"));
    setWindowTitle(QStringLiteral("Page Settings"));
    auto* form = new QFormLayout(this);
    FPaper = new QComboBox(this);
    FPaper->setObjectName(QStringLiteral("cbPaper"));
    for (const TPaperOfDesignItems& paper : kPapersOfDesignItems)
        FPaper->addItem(QString::fromLatin1(paper.name));
    FPaper->addItem(QStringLiteral("Custom"));
    form->addRow(QStringLiteral("Paper"), FPaper);
    FWidth = MmBoxOfDesignItems(this, 10, 2000);
    FWidth->setObjectName(QStringLiteral("edPaperWidth"));
    FHeight = MmBoxOfDesignItems(this, 0, 5000);
    FHeight->setObjectName(QStringLiteral("edPaperHeight"));
    // The special text replaces the number at the box's minimum, so it appears for 0, the height
    // of a roll.
    FHeight->setSpecialValueText(QStringLiteral("roll (as long as its content)"));
    form->addRow(QStringLiteral("Width"), FWidth);
    form->addRow(QStringLiteral("Height"), FHeight);
    FOrientation = new QComboBox(this);
    FOrientation->setObjectName(QStringLiteral("cbOrientation"));
    FOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    form->addRow(QStringLiteral("Orientation"), FOrientation);
    // Left, top, right, bottom is the order of FMargins throughout, and also that of QMarginsF's
    // constructor in Result.
    const char* const margins[] = {"Left margin", "Top margin", "Right margin", "Bottom margin"};
    for (int i = 0; i < 4; ++i) {
        FMargins[i] = MmBoxOfDesignItems(this, 0, 200);
        form->addRow(QString::fromLatin1(margins[i]), FMargins[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    FWidth->setValue(APage.paperSize.width());
    // A negative stored height counts as a roll as well and shows as 0. The comparison with the
    // table below does the same.
    FHeight->setValue(std::max(0.0, APage.paperSize.height()));
    FOrientation->setCurrentIndex(APage.orientation == TReportOrientation::Landscape ? 1 : 0);
    FMargins[0]->setValue(APage.margins.left());
    FMargins[1]->setValue(APage.margins.top());
    FMargins[2]->setValue(APage.margins.right());
    FMargins[3]->setValue(APage.margins.bottom());
    // Starts with "Custom", the last entry, and replaces it when a table size matches within 0.05
    // mm. A stored 210 x 297 selects A4, while 297 x 210 stays "Custom", because turned paper is
    // expressed by the orientation.
    int chosen = FPaper->count() - 1;
    for (int i = 0; i < int(std::size(kPapersOfDesignItems)); ++i)
        if (std::abs(kPapersOfDesignItems[i].width - APage.paperSize.width()) < 0.05
            && std::abs(kPapersOfDesignItems[i].height - std::max(0.0, APage.paperSize.height()))
                < 0.05)
            chosen = i;
    FPaper->setCurrentIndex(chosen);
    connect(FPaper, &QComboBox::activated, this, [this](int AIndex) { PaperChosen(AIndex); });
}

// Copies the size of the chosen paper into the boxes. "Custom" has index 8, one past the table's
// eight entries, so it leaves the present size alone.
void TfmReportPageSettings::PaperChosen(int AIndex)
{
    if (AIndex < 0 || AIndex >= int(std::size(kPapersOfDesignItems)))
        return;
    FWidth->setValue(kPapersOfDesignItems[AIndex].width);
    FHeight->setValue(kPapersOfDesignItems[AIndex].height);
}

// Takes the page by value and replaces paper size, orientation and margins, so its name, bands and
// other fields come back unchanged. The page given to the dialog is not touched; the caller has to
// store the result.
TReportPage TfmReportPageSettings::Result(TReportPage APage) const
{
    APage.paperSize = QSizeF(FWidth->value(), FHeight->value());
    APage.orientation = FOrientation->currentIndex() == 1 ? TReportOrientation::Landscape
                                                          : TReportOrientation::Portrait;
    APage.margins = QMarginsF(
        FMargins[0]->value(), FMargins[1]->value(), FMargins[2]->value(), FMargins[3]->value());
    return APage;
}

// --- TfmReportOptions --------------------------------------------------------

TfmReportOptions::TfmReportOptions(const TReportTemplate& ATemplate, QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmReportOptions"));
    setWindowTitle(QStringLiteral("Report Options"));
    auto* form = new QFormLayout(this);
    FName = new QLineEdit(ATemplate.reportName, this);
    FDescription = new QPlainTextEdit(ATemplate.description, this);
    FDescription->setMaximumHeight(80);
    FAuthor = new QLineEdit(ATemplate.author, this);
    form->addRow(QStringLiteral("Name"), FName);
    form->addRow(QStringLiteral("Description"), FDescription);
    form->addRow(QStringLiteral("Author"), FAuthor);
    auto* version = new QWidget(this);
    auto* versionLayout = new QHBoxLayout(version);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    // The order of these four values is the order of the boxes in FVersion, and ApplyTo reads them
    // back by the same indices.
    const int values[] = {ATemplate.versionMajor, ATemplate.versionMinor, ATemplate.versionRelease,
        ATemplate.versionBuild};
    for (int i = 0; i < 4; ++i) {
        FVersion[i] = new QSpinBox(version);
        // A stored number outside 0 to 99999 is brought to the nearer limit when it is shown, and
        // ApplyTo would write that limit.
        FVersion[i]->setRange(0, 99999);
        FVersion[i]->setValue(values[i]);
        versionLayout->addWidget(FVersion[i]);
    }
    form->addRow(QStringLiteral("Version (major, minor, release, build)"), version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Writes all the fields of the dialog, whether or not the user changed them, so it is meant to be
// called after the dialog was accepted. Name and author are trimmed; the description keeps its
// spaces and line breaks.
void TfmReportOptions::ApplyTo(TReportTemplate& ATemplate) const
{
    ATemplate.reportName = FName->text().trimmed();
    ATemplate.description = FDescription->toPlainText();
    ATemplate.author = FAuthor->text().trimmed();
    ATemplate.versionMajor = FVersion[0]->value();
    ATemplate.versionMinor = FVersion[1]->value();
    ATemplate.versionRelease = FVersion[2]->value();
    ATemplate.versionBuild = FVersion[3]->value();
}

}  // namespace tb
