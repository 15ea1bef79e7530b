#pragma once
// The dialog "Customize SQL Links": a custom report's queries as a tree
// chart, the report on top and each query under its master (or under the
// report when it has none). A detail shape's second line pairs its field
// with the master's ("(detail.field = master.field)"); a field the query
// does not return shows as "<not specified>" and turns the shape red. The
// user drags shapes to change masters and picks the two fields in the small
// editor that opens under the selected shape once the selection settled.
// OK with a red shape is refused with the reason; after OK the links become
// the queries' master/detail settings. Cancel changes nothing.
//
// The queries must be open (TCustomReport::PrepareSqlsForDesign) while the
// dialog lives. GUI thread.

#include "app/DialogBase.h"

#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsView>

#include <memory>
#include <vector>

class QComboBox;
class QGraphicsPathItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLabel;

namespace tb {

class TCustomReport;
class TCustomReportSql;

inline const QString cvReport = QStringLiteral("Report");
inline const QString cvNotSpecified = QStringLiteral("not specified");
inline const QString cvQueriesAreNotProperlyMapped = QStringLiteral(
    "One or more detail queries are not properly mapped to master query.\nPlease assign "
    "corresponding SQL fields in shapes highlighted with red color.");

// The data of one query shape: its query and the link texts being edited.
class TLinkInfo {
public:
    TCustomReportSql* Sql = nullptr;  // not owned
    QString MasterFields;
    QString DetailFields;
};

class TfmDialogCustomReportCustomizeSqlLinks;

// One shape of the chart: the report (no link info) or a query.
class TSqlLinkNode {
public:
    std::unique_ptr<TLinkInfo> Info;  // none for the report shape
    TSqlLinkNode* Parent = nullptr;
    std::vector<TSqlLinkNode*> Children;  // in order; owned by the dialog
    QGraphicsPathItem* Shape = nullptr;
    QGraphicsSimpleTextItem* Text = nullptr;
    bool Complete = true;

    QString Caption() const;
    QRectF Rect() const;  // in scene coordinates
};

// The in-place link editor under the selected detail shape.
class TLinkEdit : public QFrame {
    Q_OBJECT

public:
    TLinkEdit(TfmDialogCustomReportCustomizeSqlLinks& ADialog, QWidget* AParent);
    // Shows the editor for a detail shape; hides it for any other or none.
    void Show(TSqlLinkNode* ANode);
    // Under the edited shape, as wide as it.
    void NormalizePos();
    TSqlLinkNode* Node() const { return FNode; }
    QComboBox* LeftEdit() const { return FLeftEdit; }
    QComboBox* RightEdit() const { return FRightEdit; }
    QLabel* LeftEditItem() const { return FLeftEditItem; }
    QLabel* RightEditItem() const { return FRightEditItem; }

private:
    void Changed();

    TfmDialogCustomReportCustomizeSqlLinks& FDialog;
    QComboBox* FLeftEdit;
    QComboBox* FRightEdit;
    QLabel* FLeftEditItem;
    QLabel* FRightEditItem;
    TSqlLinkNode* FNode = nullptr;
    bool FFilling = false;
};

class TfmDialogCustomReportCustomizeSqlLinks : public TfmDialogBase {
    Q_OBJECT

public:
    TfmDialogCustomReportCustomizeSqlLinks(QWidget* AOwner, TCustomReport& AReport);
    ~TfmDialogCustomReportCustomizeSqlLinks() override;

    // Runs the dialog for the report (through the context's questions); true
    // when the user confirmed with OK, and only then are the links applied.
    static bool ShowDialog(TCustomReport& AReport, QWidget* AOwner);

    // Where a shape lands when it is dropped at a point of the scene: beside
    // a shape (its sibling), under a shape without children (its child); on
    // the report shape, empty space, itself or its own details nothing moves.
    // True when the shape moved.
    bool DropNode(TSqlLinkNode* ANode, const QPointF& AScenePos);
    // Whether the drop would be accepted (not over the report shape).
    bool AcceptsDrop(const QPointF& AScenePos) const;

    // Recomputes every shape's text and colour and lays the chart out; true
    // when every link is complete.
    bool RefreshNodes();
    // The links of the chart as the queries' master/detail settings.
    void ApplyLinks();

    TSqlLinkNode* RootNode() const { return FRootReportNode; }
    // The shape of the query of that name; null when none.
    TSqlLinkNode* NodeOf(const QString& ASqlName) const;
    TSqlLinkNode* NodeAt(const QPointF& AScenePos) const;
    TSqlLinkNode* SelectedNode() const { return FSelected; }
    void SelectNode(TSqlLinkNode* ANode);
    QGraphicsView* Chart() const { return ocChart; }
    TLinkEdit* LinkEdit() const { return FLinkEdit; }
    QTimer& ShowEditTimer() { return tShowEdit; }
    // The fields a query returns, in its dataset's order.
    static QStringList SqlFields(const TCustomReportSql* ASql);

protected:
    bool CanClose(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TSqlLinkNode* AddNode(TCustomReportSql* ASql);
    TSqlLinkNode* NewNode(TSqlLinkNode* AParent);
    void Layout();
    void StartDrag();
    void EndDrag(const QPointF& AScenePos);
    QString Side(const QString& AFields, const TCustomReportSql* ASql, bool& AComplete) const;

    TCustomReport& FReport;
    std::vector<std::unique_ptr<TSqlLinkNode>> FNodes;
    TSqlLinkNode* FRootReportNode = nullptr;
    TSqlLinkNode* FSelected = nullptr;
    TSqlLinkNode* FPressed = nullptr;
    QPointF FPressAt;
    bool FDragging = false;
    QGraphicsView* ocChart = nullptr;
    QGraphicsScene* FScene = nullptr;
    TLinkEdit* FLinkEdit = nullptr;
    QTimer tShowEdit;
};

}  // namespace tb
