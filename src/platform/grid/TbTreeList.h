#pragma once
// TTbTreeList: the tree list control of hierarchical lists (categories).
// Rows are nodes by a key field and a parent field; columns are created by
// field name with an edit-properties class, a caption and a read-only flag
// and entered in the column dictionary, as on the grid. Nodes of a level are
// made when their parent opens. The expanded, selected and focused nodes
// survive a refresh by key (SaveState / RestoreState); the automatic column
// width and the column order are kept as a settings text (SaveSettings /
// LoadSettings). Nodes dragged onto another node are not moved by the
// control: the owner hears of the moved keys and the target and decides.
// Thread: main thread.

#include "platform/grid/MultiColumnDisplayControl.h"
#include "platform/grid/TreeListModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;

namespace tb {

// The expanded, selected and focused nodes of a tree, by key.
class TTreeState {
public:
    QStringList Expanded;
    QStringList Selected;
    QString Focused;
};

class TTbTreeListView : public QTreeView {
    Q_OBJECT
public:
    explicit TTbTreeListView(QWidget* parent = nullptr);
    std::function<void(QDropEvent*)> onDrop;
    std::function<bool(QObject* source)> canDrop;
    // Asked before the focus moves from one node to another; a refusal
    // leaves the focus (and the selection) on the node it was on.
    void SetOnCanFocusNode(std::function<bool(const QModelIndex& AFrom, const QModelIndex& ATo)> A)
    {
        onCanFocusNode_ = std::move(A);
    }

signals:
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::function<bool(const QModelIndex&, const QModelIndex&)> onCanFocusNode_;
    bool refocusing_ = false;
};

class TTbTreeList : public QWidget, public TTbMultiColumnDisplayControl {
    Q_OBJECT
public:
    // Keys of the moved nodes and the key of the node they were dropped on.
    using TNodesMoved = std::function<void(const QList<QVariant>& AKeys, const QVariant& ATarget)>;
    // A drop from another control onto a node (the target key).
    using TExternalDrop = std::function<void(QObject* ASource, const QVariant& ATarget)>;

    // AParent is owner and parent; the control fills it when it has a layout.
    TTbTreeList(QWidget* AParent, TTreeRowSource* ADataSource, const QString& AKeyField,
        const QString& AParentField);
    ~TTbTreeList() override;

    TTbTreeListView* TreeList() const { return FTreeList; }
    TTbTreeListModel& TreeModel() const { return *model_; }
    TTbGridColumn* CurrentColumn() const { return FCurrentColumn; }
    void SetDataSource(TTreeRowSource* ASource) { model_->setSource(ASource); }
    void SetRootValue(const QVariant& AValue) { model_->setRootValue(AValue); }
    void SetEditable(bool AOn);

    // False (and no current column) when the field name is blank.
    bool CreateColumn(TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName,
        bool AReadOnly, const QString& ACaption);
    bool GetColumn(const QString& AFieldName, TTbGridColumn*& AColumn) const;
    void SetColumnVisible(TTbGridColumn* AColumn, bool AVisible);
    // Moves the column to that display position.
    void SetColumnPosition(TTbGridColumn* AColumn, int APosition);
    QList<TTbGridColumn*> ColumnsInDisplayOrder() const;

    // The captions of the tree buttons (the owner sets translated ones).
    struct TButtonTexts {
        QString collapse = QStringLiteral("Collapse");
        QString expand = QStringLiteral("Expand");
        QString autoWidth = QStringLiteral("Auto Width");
    } buttonTexts;
    // The collapse, expand and auto-width buttons on the bar (and in the
    // popup when given).
    void AddDefaultBarButtons(QToolBar* ABar, QMenu* APopup);
    QAction* AutoWidthButton() const { return FAutoWidhButton; }
    bool AutoWidth() const { return autoWidth_; }
    void SetAutoWidth(bool AOn);
    // The auto-width button was pressed or released.
    void AutoWidthToggled();
    void ApplyBestFit();
    int BestFitCount() const { return bestFits_; }

    void FullExpand();
    void FullCollapse();
    // Expands every node and selects all of them.
    void ExpandAndSelectAll();
    QVariant FocusedKey() const;
    QList<QVariant> SelectedKeys() const;
    QModelIndex FocusedNode() const;
    // Finds the node (opening its path) and focuses it; false when the key
    // is not in the tree (the focus stays).
    bool LocateByKey(const QVariant& AKey);
    void MarkFocusedSelected();
    void FocusFirstNode();

    void SaveState();
    void RestoreState();
    bool HasSavedState() const { return FSavedState != nullptr; }
    TTreeState CurrentState() const;
    void ApplyState(const TTreeState& AState);

    // The auto-width flag and the column order as a Base64 comma list.
    QString SaveSettings() const;
    void LoadSettings(const QString& ASettings);

    void SetOnNodesMoved(TNodesMoved AHandler) { onNodesMoved_ = std::move(AHandler); }
    void SetCanDropFrom(std::function<bool(QObject*)> AAccept)
    {
        canDropFrom_ = std::move(AAccept);
    }
    void SetOnExternalDrop(TExternalDrop AHandler) { onExternalDrop_ = std::move(AHandler); }
    // What a drop of these nodes onto that node does (the view's drop calls it).
    void DropNodes(const QList<QVariant>& AKeys, const QModelIndex& ATarget);
    void DropFrom(QObject* ASource, const QModelIndex& ATarget);

    bool ColumnIsVisible(QObject* AColumn) const override;
    void GetColumnsOrder(QStringList& AColumnFields) const override;

signals:
    void focusedNodeChanged();

private:
    void viewDrop(QDropEvent* AEvent);
    // The tree lines go into the first shown column.
    void placeTreeColumn();

    TTbTreeListView* FTreeList = nullptr;
    std::unique_ptr<TTbTreeListModel> model_;
    TTbGridColumn* FCurrentColumn = nullptr;
    std::unique_ptr<TTreeState> FSavedState;
    QPointer<QAction> FAutoWidhButton;
    bool autoWidth_ = true;
    int bestFits_ = 0;
    TNodesMoved onNodesMoved_;
    std::function<bool(QObject*)> canDropFrom_;
    TExternalDrop onExternalDrop_;
};

}  // namespace tb
