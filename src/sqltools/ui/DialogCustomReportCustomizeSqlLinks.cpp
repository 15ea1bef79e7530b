/*
 * Lets the user rearrange a report's queries as a tree of shapes and writes the outcome back as
 * master/detail links. The nodes start from the queries' current settings; drags and field choices
 * change only the nodes, after which RefreshNodes recomputes texts and completeness and has Layout
 * redraw the chart. Mouse events of the chart's viewport are filtered into select, drag and drop,
 * with FPressed and FDragging carrying the state from one event to the next. A short timer opens
 * the field editor for the selected shape. On OK, CanClose demands complete links before
 * ShowDialog lets ApplyLinks touch the queries.
 */
#include "sqltools/ui/DialogCustomReportCustomizeSqlLinks.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsPathItem>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSimpleTextItem>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>

namespace tb {

namespace {

const QColor kSqlLinksReportColour(204, 255, 153);
const QColor kSqlLinksCompleteColour(153, 204, 255);
const QColor kSqlLinksIncompleteColour(255, 102, 102);
constexpr double kSqlLinksPadding = 12;
constexpr double kSqlLinksPicture = 20;  // the picture's row at the top
constexpr double kSqlLinksSiblingGap = 24;
// Besides spacing the rows this sets the drop zones: DropNode takes the full gap below a childless
// shape as "first detail" and the lower half of the gap above a shape as "sibling before it".
constexpr double kSqlLinksLevelGap = 48;
constexpr int kSqlLinksEditHeight = 32;

// Walks up the Parent links starting at ANode itself, so a node counts as within itself. DropNode
// relies on that to refuse a drop that would hang a branch below itself and cut it off from the
// report.
bool IsWithinSqlLinkNode(const TSqlLinkNode* ANode, const TSqlLinkNode* AAncestor)
{
    for (const TSqlLinkNode* node = ANode; node; node = node->Parent) {
        if (node == AAncestor)
            return true;
    }
    return false;
}

}  // namespace

QString TSqlLinkNode::Caption() const
{
    return Text ? Text->text() : QString();
}

// The rectangle of the drawn outline includes the pen, so it is slightly larger than the path
// Layout sets: with the 2.5 pen of a selected shape, by 1.25 on each side.
QRectF TSqlLinkNode::Rect() const
{
    return Shape ? Shape->sceneBoundingRect() : QRectF();
}

// --- TLinkEdit ---------------------------------------------------------------------------------

TLinkEdit::TLinkEdit(TfmDialogCustomReportCustomizeSqlLinks& ADialog, QWidget* AParent)
    : QFrame(AParent), FDialog(ADialog)
{
    setObjectName(QStringLiteral("LinkEdit"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    FLeftEditItem = new QLabel(this);
    FLeftEdit = new QComboBox(this);
    FLeftEdit->setObjectName(QStringLiteral("FLeftEdit"));
    FRightEditItem = new QLabel(this);
    FRightEdit = new QComboBox(this);
    FRightEdit->setObjectName(QStringLiteral("FRightEdit"));
    row->addWidget(FLeftEditItem);
    row->addWidget(FLeftEdit, 1);
    row->addWidget(new QLabel(QStringLiteral("="), this));
    row->addWidget(FRightEditItem);
    row->addWidget(FRightEdit, 1);
    // Both boxes share one handler, which tells them apart by sender().
    connect(FLeftEdit, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(FRightEdit, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    hide();
}

// Only a query placed under another query has a link to edit. For null, the report shape or a
// query directly under the report, FNode is cleared too, so NormalizePos and Changed do nothing
// afterwards.
void TLinkEdit::Show(TSqlLinkNode* ANode)
{
    FNode = ANode;
    if (!ANode || !ANode->Info || !ANode->Parent || !ANode->Parent->Info) {
        FNode = nullptr;
        hide();
        return;
    }
    // Clearing and filling the boxes emits index changes while FNode is already set. Without this
    // flag Changed would overwrite the node's fields with whatever entry is current during
    // filling, before the stored texts are looked up below.
    FFilling = true;
    const TLinkInfo& info = *ANode->Info;
    const TLinkInfo& master = *ANode->Parent->Info;
    FLeftEditItem->setText(info.Sql->Name() + QLatin1Char('.'));
    FRightEditItem->setText(master.Sql->Name() + QLatin1Char('.'));
    FLeftEdit->clear();
    FLeftEdit->addItems(TfmDialogCustomReportCustomizeSqlLinks::SqlFields(info.Sql));
    FRightEdit->clear();
    FRightEdit->addItems(TfmDialogCustomReportCustomizeSqlLinks::SqlFields(master.Sql));
    // findText gives -1 for a text that is not one of the fields, which leaves the box without a
    // selection. The stored text stays in the node until the user picks an entry.
    FLeftEdit->setCurrentIndex(FLeftEdit->findText(info.DetailFields.trimmed()));
    FRightEdit->setCurrentIndex(FRightEdit->findText(info.MasterFields.trimmed()));
    FFilling = false;
    NormalizePos();
    show();
    raise();
}

void TLinkEdit::NormalizePos()
{
    if (!FNode)
        return;
    // The editor is a child of the chart's viewport, so the scene rectangle has to be converted to
    // viewport coordinates. It must be redone whenever the chart scrolls, resizes or is laid out
    // again.
    const QRect shape = FDialog.Chart()->mapFromScene(FNode->Rect()).boundingRect();
    setGeometry(shape.left(), shape.bottom() + 1, std::max(shape.width(), sizeHint().width()),
        kSqlLinksEditHeight);
}

void TLinkEdit::Changed()
{
    if (FFilling || !FNode || !FNode->Info)
        return;
    if (sender() == FLeftEdit)
        FNode->Info->DetailFields = FLeftEdit->currentText();
    else
        FNode->Info->MasterFields = FRightEdit->currentText();
    // A new choice can complete or break the link, which changes the shape's text, size and
    // colour, and with its width the position of its neighbours.
    FDialog.RefreshNodes();
    NormalizePos();
}

// --- The dialog --------------------------------------------------------------------------------

TfmDialogCustomReportCustomizeSqlLinks::TfmDialogCustomReportCustomizeSqlLinks(
    QWidget* AOwner, TCustomReport& AReport)
    : TfmDialogBase(AOwner, QStringLiteral("Customize SQL Links")), FReport(AReport)
{
    setObjectName(QStringLiteral("fmDialogCustomReportCustomizeSqlLinks"));
    setWindowTitle(QStringLiteral("Customize SQL Links"));
    SetFormDescription(QStringLiteral("Drag and drop shapes to link SQL queries"));
    FScene = new QGraphicsScene(this);
    ocChart = new QGraphicsView(FScene, ContentPanel());
    ocChart->setObjectName(QStringLiteral("ocChart"));
    ocChart->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ocChart->setRenderHint(QPainter::Antialiasing);
    ocChart->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ocChart);
    // Must exist before the first RefreshNodes below, because Layout asks the editor for its node.
    FLinkEdit = new TLinkEdit(*this, ocChart->viewport());
    // Each start() restarts the 200 ms, so quick clicks through several shapes open the editor
    // once. The handler reads FSelected when the time is up, not when it was started; a null
    // selection hides the editor.
    tShowEdit.setSingleShot(true);
    tShowEdit.setInterval(200);
    connect(&tShowEdit, &QTimer::timeout, this, [this] { FLinkEdit->Show(FSelected); });
    // The editor follows the shape when the chart scrolls.
    for (QScrollBar* bar : {ocChart->horizontalScrollBar(), ocChart->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, FLinkEdit, &TLinkEdit::NormalizePos);
    resize(760, 520);

    // The report node comes first because AddNode hangs every query without a master under it.
    FRootReportNode = NewNode(nullptr);
    for (TCustomReportSql* sql : FReport.CustomReportSqlList())
        AddNode(sql);
    RefreshNodes();
}

TfmDialogCustomReportCustomizeSqlLinks::~TfmDialogCustomReportCustomizeSqlLinks() = default;

// The links are read from the nodes, so they are applied while the dialog object still lives. Any
// other way out returns before ApplyLinks and leaves the queries as they were.
bool TfmDialogCustomReportCustomizeSqlLinks::ShowDialog(TCustomReport& AReport, QWidget* AOwner)
{
    TfmDialogCustomReportCustomizeSqlLinks dialog(AOwner, AReport);
    const int result = UiServicesOf(AOwner).Questions().RunDialog(dialog);
    // OK goes through CanClose, which keeps the dialog open over a broken link.
    if (result != mrOk || dialog.ModalResult() != mrOk)
        return false;
    dialog.ApplyLinks();
    return true;
}

// Creates the node with its graphics items and appends it to AParent's children. FNodes owns the
// node, the scene owns the shape, and the shape owns the text and the picture, which therefore
// move along with it. The raw pointers in Parent and Children stay valid when FNodes grows, since
// only the unique_ptrs are moved.
TSqlLinkNode* TfmDialogCustomReportCustomizeSqlLinks::NewNode(TSqlLinkNode* AParent)
{
    auto node = std::make_unique<TSqlLinkNode>();
    node->Parent = AParent;
    node->Shape = FScene->addPath(QPainterPath());
    node->Text = new QGraphicsSimpleTextItem(node->Shape);
    auto* picture = new QGraphicsPixmapItem(node->Shape);
    // Layout finds the picture among the shape's child items by this tag, as the node keeps no
    // pointer to it.
    picture->setData(0, QStringLiteral("picture"));
    picture->setPixmap(
        SharedIcon(AParent ? QStringLiteral("si_custom_sql") : QStringLiteral("si_custom_report"))
            .pixmap(16, 16));
    if (AParent)
        AParent->Children.push_back(node.get());
    FNodes.push_back(std::move(node));
    return FNodes.back().get();
}

// Adds the query's master first, so a parent node exists before its detail whatever the order of
// the report's list. With the list Detail, Master, the call for Detail creates both, and the later
// call for Master returns the known node. The recursion needs every chain of masters to end; it
// does not detect a loop.
TSqlLinkNode* TfmDialogCustomReportCustomizeSqlLinks::AddNode(TCustomReportSql* ASql)
{
    // The name finds the candidate, the pointer confirms it: a node of another query with the same
    // name is not taken for this one.
    if (TSqlLinkNode* known = NodeOf(ASql->Name()); known && known->Info->Sql == ASql)
        return known;
    TSqlLinkNode* parent = FRootReportNode;
    if (TCustomReportSql* master = ASql->MasterSource())
        parent = AddNode(master);
    TSqlLinkNode* node = NewNode(parent);
    node->Info = std::make_unique<TLinkInfo>();
    node->Info->Sql = ASql;
    node->Info->MasterFields = ASql->MasterFields();
    node->Info->DetailFields = ASql->DetailFields();
    return node;
}

// Returns the first match in creation order. The report node has no Info and is passed over.
TSqlLinkNode* TfmDialogCustomReportCustomizeSqlLinks::NodeOf(const QString& ASqlName) const
{
    for (const auto& node : FNodes) {
        if (node->Info && node->Info->Sql->Name() == ASqlName)
            return node.get();
    }
    return nullptr;
}

QStringList TfmDialogCustomReportCustomizeSqlLinks::SqlFields(const TCustomReportSql* ASql)
{
    return ASql ? ASql->fieldNames() : QStringList();
}

// Builds one side of the link text. AComplete is only ever cleared here, so the caller can pass
// the same flag for both sides and it stays true only if both fields exist. For example "ID" gives
// "Orders.ID" if the query Orders returns that field, while "ID;CODE" gives "Orders.<not
// specified>".
QString TfmDialogCustomReportCustomizeSqlLinks::Side(
    const QString& AFields, const TCustomReportSql* ASql, bool& AComplete) const
{
    const QString field = AFields.trimmed();
    // A text naming several fields is no field name: it shows as not specified.
    if (!field.isEmpty() && SqlFields(ASql).contains(field))
        return ASql->Name() + QLatin1Char('.') + field;
    AComplete = false;
    return ASql->Name() + QStringLiteral(".<") + cvNotSpecified + QLatin1Char('>');
}

// Checks every link against the fields the two queries return now, so a drag to another master can
// turn a complete link red though its stored texts are unchanged. All nodes are visited even after
// a broken one, since each needs its text.
bool TfmDialogCustomReportCustomizeSqlLinks::RefreshNodes()
{
    bool all = true;
    FRootReportNode->Text->setText(
        QStringLiteral("   %1 \"%2\"   ").arg(cvReport, FReport.ReportName()));
    for (const auto& node : FNodes) {
        if (!node->Info)
            continue;
        QString text = node->Info->Sql->Name();
        bool complete = true;
        // A query directly under the report has no link to check: it shows its name alone and
        // counts as complete, whatever texts its Info still holds from an earlier master.
        if (node->Parent && node->Parent->Info) {
            text += QStringLiteral("\n(")
                + Side(node->Info->DetailFields, node->Info->Sql, complete) + QStringLiteral(" = ")
                + Side(node->Info->MasterFields, node->Parent->Info->Sql, complete)
                + QLatin1Char(')');
        }
        node->Text->setText(text);
        node->Complete = complete;
        all = all && complete;
    }
    // Comes last because the sizes depend on the new texts and the colours on Complete.
    Layout();
    return all;
}

// Works in three recursive passes from the report down: measure takes sizes and row heights, span
// the width each branch needs, place sets the positions. Each pass uses the results of the one
// before, so their order matters. The connecting lines follow, as they need the final rectangles.
void TfmDialogCustomReportCustomizeSqlLinks::Layout()
{
    // Sizes from the texts, then each level in one row, every parent centred
    // over the span of its children.
    std::map<const TSqlLinkNode*, QSizeF> sizes;
    // The tallest shape at each depth sets the height of the whole row, so the next row starts at
    // one common top.
    std::map<int, double> rowHeights;
    const std::function<void(const TSqlLinkNode*, int)> measure = [&](const TSqlLinkNode* ANode,
                                                                      int ADepth) {
        const QRectF text = ANode->Text->boundingRect();
        // A text 60 wide and 30 high gives 60 + 24 = 84, raised to the minimum of 110, and a
        // height of 30 + 20 + 12 = 62.
        const QSizeF size(std::max(text.width() + 2 * kSqlLinksPadding, 110.0),
            text.height() + kSqlLinksPicture + kSqlLinksPadding);
        sizes[ANode] = size;
        rowHeights[ADepth] = std::max(rowHeights[ADepth], size.height());
        for (const TSqlLinkNode* child : ANode->Children)
            measure(child, ADepth + 1);
    };
    measure(FRootReportNode, 0);
    std::map<const TSqlLinkNode*, double> spans;
    // A branch is as wide as its own shape or its children with the gaps between them, whichever
    // is more. Two leaves of 110 need 110 + 24 + 110 = 244, so a parent of 110 gets a span of 244.
    const std::function<double(const TSqlLinkNode*)> span = [&](const TSqlLinkNode* ANode) {
        double children = 0;
        for (const TSqlLinkNode* child : ANode->Children)
            children += span(child) + (children > 0 ? kSqlLinksSiblingGap : 0);
        const double width = std::max(sizes[ANode].width(), children);
        spans[ANode] = width;
        return width;
    };
    span(FRootReportNode);
    const std::function<void(TSqlLinkNode*, double, double, int)> place =
        [&](TSqlLinkNode* ANode, double ALeft, double ATop, int ADepth) {
            const QSizeF size = sizes[ANode];
            // Centres the shape in its span: 110 in a span of 244 starting at 0 begins at (244 -
            // 110) / 2 = 67.
            const double left = ALeft + (spans[ANode] - size.width()) / 2;
            QPainterPath path;
            const QRectF rect(0, 0, size.width(), size.height());
            if (ANode->Info)
                path.addRoundedRect(rect, 10, 10);
            else
                path.addRect(rect);
            ANode->Shape->setPath(path);
            ANode->Shape->setPos(left, ATop);
            const QColor colour = !ANode->Info ? kSqlLinksReportColour
                : ANode->Complete              ? kSqlLinksCompleteColour
                                               : kSqlLinksIncompleteColour;
            ANode->Shape->setBrush(colour);
            ANode->Shape->setPen(
                QPen(ANode == FSelected ? Qt::black : Qt::darkGray, ANode == FSelected ? 2.5 : 1));
            const QRectF text = ANode->Text->boundingRect();
            ANode->Text->setPos((size.width() - text.width()) / 2, kSqlLinksPicture);
            for (QGraphicsItem* item : ANode->Shape->childItems()) {
                if (item->data(0).toString() == QStringLiteral("picture"))
                    item->setPos((size.width() - 16) / 2, 3);
            }
            double childrenWidth = 0;
            for (const TSqlLinkNode* child : ANode->Children)
                childrenWidth += spans[child] + (childrenWidth > 0 ? kSqlLinksSiblingGap : 0);
            // When the shape is wider than its children together, the children are centred under
            // it; otherwise this is just ALeft.
            double x = ALeft + (spans[ANode] - childrenWidth) / 2;
            const double childTop = ATop + rowHeights[ADepth] + kSqlLinksLevelGap;
            for (TSqlLinkNode* child : ANode->Children) {
                place(child, x, childTop, ADepth + 1);
                x += spans[child] + kSqlLinksSiblingGap;
            }
        };
    place(FRootReportNode, 0, 0, 0);
    // The connecting lines, drawn anew.
    for (QGraphicsItem* item : FScene->items()) {
        if (item->data(0).toString() == QStringLiteral("line")) {
            FScene->removeItem(item);
            delete item;
        }
    }
    for (const auto& node : FNodes) {
        if (!node->Parent)
            continue;
        const QRectF from = node->Parent->Rect();
        const QRectF to = node->Rect();
        // The line bends half a level gap below the parent's own bottom: for a bottom at 62 the
        // horizontal part runs at 62 + 24 = 86.
        const double middle = from.bottom() + kSqlLinksLevelGap / 2;
        QPainterPath line(QPointF(from.center().x(), from.bottom()));
        line.lineTo(from.center().x(), middle);
        line.lineTo(to.center().x(), middle);
        line.lineTo(to.center().x(), to.top());
        QGraphicsPathItem* item = FScene->addPath(line, QPen(Qt::darkGray));
        // Keeps the lines behind the shapes, which stay at the default 0.
        item->setZValue(-1);
        item->setData(0, QStringLiteral("line"));
    }
    // The 60 at the bottom leaves room for the editor, 32 high, under a shape of the lowest row.
    FScene->setSceneRect(FScene->itemsBoundingRect().adjusted(-20, -20, 20, 60));
    if (FLinkEdit->Node())
        FLinkEdit->NormalizePos();
}

// Tests the nodes' rectangles only, so a point on a connecting line counts as empty space and
// gives null.
TSqlLinkNode* TfmDialogCustomReportCustomizeSqlLinks::NodeAt(const QPointF& AScenePos) const
{
    for (const auto& node : FNodes) {
        if (node->Rect().contains(AScenePos))
            return node.get();
    }
    return nullptr;
}

// A quick test for the cursor during a drag. Empty space passes as well; DropNode still decides
// whether there is a place for the shape.
bool TfmDialogCustomReportCustomizeSqlLinks::AcceptsDrop(const QPointF& AScenePos) const
{
    return NodeAt(AScenePos) != FRootReportNode;
}

// Finds a target shape and a new parent in three steps: the shape under the point, a childless
// shape just above it, then the nearest shape of the row. Only the tree changes; the caller must
// run RefreshNodes to check the links against the new masters and redraw. The node's own details
// move along, as they hang on it.
bool TfmDialogCustomReportCustomizeSqlLinks::DropNode(TSqlLinkNode* ANode, const QPointF& AScenePos)
{
    if (!ANode || !ANode->Info || !AcceptsDrop(AScenePos))
        return false;
    TSqlLinkNode* target = NodeAt(AScenePos);
    TSqlLinkNode* newParent = nullptr;
    bool after = true;
    if (target) {
        // On a shape: after it, under the same parent.
        newParent = target->Parent;
    } else {
        // Just under a shape without details: its first detail.
        for (const auto& node : FNodes) {
            const QRectF rect = node->Rect();
            if (node->Children.empty() && AScenePos.x() >= rect.left()
                && AScenePos.x() <= rect.right() && AScenePos.y() > rect.bottom()
                && AScenePos.y() <= rect.bottom() + kSqlLinksLevelGap) {
                target = node.get();
                newParent = node.get();
                break;
            }
        }
    }
    // The nearest side edge wins, and its side decides before or after. Between shapes spanning 0
    // to 110 and 134 to 244, a drop at x = 130 is 20 from the first and 4 from the second, so the
    // node goes before the second.
    if (!target) {
        // Beside a shape of the same row (or just above it): its sibling.
        double best = -1;
        for (const auto& node : FNodes) {
            const QRectF rect = node->Rect();
            const bool row = AScenePos.y() >= rect.top() && AScenePos.y() <= rect.bottom();
            const bool above = AScenePos.y() < rect.top()
                && AScenePos.y() >= rect.top() - kSqlLinksLevelGap / 2
                && AScenePos.x() >= rect.left() && AScenePos.x() <= rect.right();
            if (!row && !above)
                continue;
            // Being straight above a shape counts as distance 0, so it beats a shape that is
            // merely beside the point, and the node is inserted before it.
            const double distance = above ? 0
                                          : std::min(std::abs(AScenePos.x() - rect.left()),
                                              std::abs(AScenePos.x() - rect.right()));
            if (best < 0 || distance < best) {
                best = distance;
                target = node.get();
                after = !above && AScenePos.x() > rect.right();
            }
        }
        if (target)
            newParent = target->Parent;
    }
    // Nowhere, beside the report, or into its own branch: nothing moves.
    if (!target || !newParent || IsWithinSqlLinkNode(target, ANode)
        || IsWithinSqlLinkNode(newParent, ANode))
        return false;
    // The node is taken out before the target is looked up, since both may be in the same list and
    // the erase shifts positions. Dragging A onto C in A, B, C leaves B, C, finds C and inserts
    // behind it: B, C, A. A node with Info always has a parent, so Parent is not null here.
    auto& old = ANode->Parent->Children;
    old.erase(std::find(old.begin(), old.end(), ANode));
    auto& children = newParent->Children;
    auto at = children.end();
    // Target and parent are the same only for a drop under a childless shape; its list is empty
    // and the end is the first place.
    if (target != newParent) {
        at = std::find(children.begin(), children.end(), target);
        if (after)
            ++at;
    }
    children.insert(at, ANode);
    ANode->Parent = newParent;
    return true;
}

// Null clears the selection. Layout redraws the outlines, and the timer then opens or hides the
// editor. Selecting the same node again does nothing, so it does not restart the timer.
void TfmDialogCustomReportCustomizeSqlLinks::SelectNode(TSqlLinkNode* ANode)
{
    if (ANode == FSelected)
        return;
    FSelected = ANode;
    Layout();
    tShowEdit.start();
}

void TfmDialogCustomReportCustomizeSqlLinks::StartDrag()
{
    FDragging = true;
    // The press that began this drag may have started the timer through SelectNode; left running,
    // it would open the editor in the middle of the drag.
    tShowEdit.stop();
    FLinkEdit->Show(nullptr);
    ocChart->viewport()->setCursor(Qt::DragMoveCursor);
}

// Refreshes and restarts the timer whether or not the shape moved, because StartDrag hid the
// editor. It reopens for FSelected, which the press had set to the dragged shape.
void TfmDialogCustomReportCustomizeSqlLinks::EndDrag(const QPointF& AScenePos)
{
    FDragging = false;
    ocChart->viewport()->unsetCursor();
    DropNode(FPressed, AScenePos);
    RefreshNodes();
    tShowEdit.start();
}

// Returning true keeps an event from the graphics view. Presses of the left button and releases
// are consumed, moves only during a drag; all else goes on to the base class, also after an
// exception, which is logged here instead of passing into Qt's event loop.
bool TfmDialogCustomReportCustomizeSqlLinks::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != ocChart->viewport())
        return TfmDialogBase::eventFilter(AWatched, AEvent);
    try {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(AEvent);
            if (mouse->button() != Qt::LeftButton)
                break;
            FPressAt = ocChart->mapToScene(mouse->position().toPoint());
            FPressed = NodeAt(FPressAt);
            SelectNode(FPressed);
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(AEvent);
            const QPointF at = ocChart->mapToScene(mouse->position().toPoint());
            // Only query shapes can be dragged, and only after a minimum way, so a slightly shaky
            // click remains a click. With a start distance of 10, moving 6 across and 4 down is
            // enough, as 6 + 4 = 10.
            if (FPressed && FPressed->Info && !FDragging
                && (at - FPressAt).manhattanLength() >= QApplication::startDragDistance())
                StartDrag();
            if (FDragging)
                ocChart->viewport()->setCursor(
                    AcceptsDrop(at) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            return FDragging;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(AEvent);
            if (FDragging)
                EndDrag(ocChart->mapToScene(mouse->position().toPoint()));
            // Cleared after EndDrag, which still needs it as the node to drop. Without this, later
            // moves with no button held would start a drag.
            FPressed = nullptr;
            return true;
        }
        case QEvent::Resize:
            FLinkEdit->NormalizePos();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmDialogCustomReportCustomizeSqlLinks.ocChart"));
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

// RefreshNodes runs only for OK, so Cancel is never held up by a red shape.
bool TfmDialogCustomReportCustomizeSqlLinks::CanClose(int AResult)
{
    if (AResult == mrOk && !RefreshNodes()) {
        ShowMessageError(cvQueriesAreNotProperlyMapped);
        return false;
    }
    return TfmDialogBase::CanClose(AResult);
}

// Clears all links before setting any, so a reversed pair, A under B turned into B under A, never
// has the old and the new link at once. Queries directly under the report simply stay cleared. The
// order of siblings is not written back.
void TfmDialogCustomReportCustomizeSqlLinks::ApplyLinks()
{
    for (TCustomReportSql* sql : FReport.CustomReportSqlList()) {
        sql->SetMasterSource(nullptr);
        sql->SetMasterFields({});
        sql->SetDetailFields({});
    }
    for (const auto& node : FNodes) {
        if (!node->Info || !node->Parent || !node->Parent->Info)
            continue;
        node->Info->Sql->SetMasterSource(node->Parent->Info->Sql);
        node->Info->Sql->SetMasterFields(node->Info->MasterFields.trimmed());
        node->Info->Sql->SetDetailFields(node->Info->DetailFields.trimmed());
    }
    FReport.SetModified(true);
}

}  // namespace tb
