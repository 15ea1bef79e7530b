#pragma once
// The "Categories" tab of the product editor: the categories the edited
// products are in (with each one's path), and a quick-add panel, hidden
// until asked for, with a filter box and the shop's category tree from
// which categories are added. Adding and removing only set the assigned
// flag of the category rows of the product's category model; the editor's
// post writes the links.
// Thread: main thread.

#include "foundation/IdList.h"
#include "platform/grid/FilteredRowSource.h"
#include "ui/EditorGridFrames.h"

#include <QtCore/QTimer>

#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace tb {

class TModelEditDataProductCategory;
class TQuickAddKeyHook;
class TDataSetTreeSource;
class TModelGetDataCategory;
class TTbBarManager;
class TConnectionInfoTbTreeList;

class TFrameEditorProductCategory : public TOCFrameEditor {
    Q_OBJECT

public:
    static constexpr int kFilterDelayMs = 500;

    TFrameEditorProductCategory(TModelEditDataProductCategory& AModel, QWidget* AParent);
    ~TFrameEditorProductCategory() override;

    void AddSelectedCategories();
    void RemoveSelectedCategories();
    void RefreshAssignedList();
    void ApplyFilter();
    void OpenQuickAdd();
    void CloseQuickAdd();
    void RepaintTree();
    bool QuickAddOpen() const;

    TConnectionInfoTbGrid* Grid() const { return FGrid.get(); }
    TConnectionInfoTbTreeList* TreeList() const { return FTreeList.get(); }
    QLineEdit* FilterEdit() const { return FFilterTE; }
    QAction* QuickAddButton() const { return FQuickAddBtn; }
    QAction* RemoveButton() const { return FRemoveBtn; }
    QPushButton* AddButton() const { return FAddBtn; }
    const TIdList& AssignedIdList() const { return FAssignedIdList; }
    bool FilterPending() const { return FFilterTimer.isActive(); }
    // The category's path of names ("Parent/Child"); empty when unknown.
    QString CategoryPath(int ACategoryId) const;

    void SaveControlStates() override;
    void RestoreControlStates() override;

protected:
    void BeforeEdit(const QList<int>& AIdList) override;
    void DoEdit(const QList<int>& AIdList) override;
    void AfterEdit(const QList<int>& AIdList) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void DeleteViews();
    void CreateToolbar();
    void CreateQuickAdd();
    void CreateGrid();
    void UpdateAddAction();
    void UpdateRemoveButton();
    void SetAssigned(const QList<int>& AIds, int AValue);
    bool KeyInTree(int AKey, Qt::KeyboardModifiers AModifiers);
    bool KeyInGrid(int AKey);
    bool KeyInFilter(int AKey);

    TIdList FAssignedIdList;
    std::unique_ptr<TModelGetDataCategory> FAvailCatDS;
    std::unique_ptr<TDataSetTreeSource> FTreeSource;  // the hierarchy
    std::unique_ptr<TDataSetTreeSource> FFlatSource;  // filtered: a flat list
    std::unique_ptr<TFilteredDataSetRowSource> FRows;
    QString FFilterText;
    QTimer FFilterTimer;
    TTbBarManager* FBarManager = nullptr;
    QAction* FQuickAddBtn = nullptr;
    TQuickAddKeyHook* FKeyHook = nullptr;
    QAction* FRemoveBtn = nullptr;
    QSplitter* FSpliter = nullptr;
    QWidget* FQuickAddContainer = nullptr;
    QLineEdit* FFilterTE = nullptr;
    std::unique_ptr<TConnectionInfoTbTreeList> FTreeList;
    QPushButton* FAddBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
    std::unique_ptr<TConnectionInfoTbGrid> FGrid;
    TTbGridColumn* FGridCategoryIdCol = nullptr;
    qsizetype FSavedRecNo = 0;
};

}  // namespace tb
