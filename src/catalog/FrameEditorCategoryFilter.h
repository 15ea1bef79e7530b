#pragma once
// The Filters tab of the category editor: the filters linked to the edited
// categories, grouped by filter group, and the quick-add panel beside them:
// every filter of the shop not linked yet, grouped the same way, searchable
// by name. Filters move between the two lists by the buttons, by keys, by a
// double click or by drag and drop; a group row stands for all its filters.
// The links are rows of the category's filter model and are written with
// the category's post.
// Thread: main thread.

#include "foundation/IdList.h"
#include "model/OCModelGetDataBase.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "shopmodel/ModelGetDataFilter.h"
#include "ui/EditorGridFrames.h"

#include <QtCore/QTimer>
#include <QtWidgets/QTreeView>

class QAction;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class QToolBar;

namespace tb {

// A list of the tab: group rows (bold, always open) with their filters.
class TFilterListView : public QTreeView {
    Q_OBJECT

public:
    explicit TFilterListView(QWidget* AParent);
    // Drops from this view onto the other list.
    QTreeView* AcceptsFrom = nullptr;
    std::function<void()> OnDropped;
    std::function<bool(int AKey, Qt::KeyboardModifiers AModifiers)> OnKey;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
};

class TFrameEditorCategoryFilter : public TOCFrameEditor {
    Q_OBJECT

public:
    static constexpr int kSearchDelayMs = 500;

    TFrameEditorCategoryFilter(TModelEditDataCategoryFilter& AModel, QWidget* AParent);
    ~TFrameEditorCategoryFilter() override;

    QAction* QuickAddButton() const { return FQuickAddBtn; }
    QAction* RemoveButton() const { return FRemoveBtn; }
    QPushButton* AddButton() const { return FAddButton; }
    QPushButton* CloseButton() const { return FCloseButton; }
    QLineEdit* FilterEdit() const { return FFilterTE; }
    TFilterListView* GridAvailFilter() const { return FGridAvailFilter; }
    TFilterListView* GridFilter() const { return FGridFilter; }
    QWidget* QuickAddContainer() const { return FQuickAddContainer; }
    bool QuickAddVisible() const;
    TModelGetDataFilter& ModelAvailFilter() const { return *FModelAvailFilter; }

    void ShowQuickAdd(bool AShow);
    // The selected rows of the available list, then of the tab's list.
    void AddSelected();
    void DeleteSelected();
    // Runs the search of the available list now (the edit runs it 500 ms
    // after the last key).
    void ApplySearch();
    // The filter ids a selection stands for (a group row: all its filters).
    QList<int> SelectedFilterIds(QTreeView* AView) const;

protected:
    void DoEdit(const QList<int>& AIdList) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TModelEditDataCategoryFilter& FilterModel() const;
    void LoadAvailable();
    void FillTabList();
    void FillAvailableList();
    void UpdateButtons();
    void AddIds(QList<int> AIds);
    void RemoveIds(const QList<int>& AIds);
    void MoveFocusOn(QTreeView* AView);
    bool AvailKey(int AKey, Qt::KeyboardModifiers AModifiers);
    bool TabKey(int AKey, Qt::KeyboardModifiers AModifiers);
    bool SearchKey(int AKey);
    void OnFiltersChanged(TEntityChanges& AChanges);

    QTimer FFilterTimer;
    TIdList FAssignedIdList;
    TIdList FMovingFilterIdList;
    QAction* FQuickAddBtn = nullptr;
    QAction* FRemoveBtn = nullptr;
    std::unique_ptr<TModelGetDataFilter> FModelAvailFilter;
    QHash<QString, QList<int>> FILAvailFilterByGroupName;
    QHash<int, QString> FILGroupNameById;
    QHash<int, QString> FILFilterNameById;
    QHash<int, int> FGroupIdById;
    QList<int> FAvailOrder;  // filter ids in the model's order
    QWidget* FQuickAddContainer = nullptr;
    QLineEdit* FFilterTE = nullptr;
    TFilterListView* FGridAvailFilter = nullptr;
    QPushButton* FAddButton = nullptr;
    QPushButton* FCloseButton = nullptr;
    QSplitter* FQuickAddSpliter = nullptr;
    TFilterListView* FGridFilter = nullptr;
    QStandardItemModel* FTabItems = nullptr;
    QStandardItemModel* FAvailItems = nullptr;
    QToolBar* FBar = nullptr;
};

}  // namespace tb
