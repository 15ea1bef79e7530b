#pragma once
// The one page of the filter-group editor: on the left the group's name in
// every store language and its sort order, below them the group's values
// (a name column per language, the current language first, and the sort
// order) with Add Value, Remove and Link; on the right the categories and
// the products linked to the focused value, as cards or as a list, with
// Remove and Remove All. Link opens the category browse dialog; the links
// picked there are saved at once (only they: the other edits of the group
// wait for the editor's post and its checks). Removed links wait for the post.
// Thread: main thread.

#include "shopmodel/ModelEditDataFilterGroup.h"
#include "ui/EditorGridFrames.h"

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QToolBar;

namespace tb {

class TConnectionInfoTbGrid;
class TFilteredDataSetRowSource;
class TModelGetDataCategory;
class TSharedHelperThumbPreviewBase;
class TTbGridColumn;

class TFrameEditorFilterGroup : public TOCFrameEditor {
    Q_OBJECT

public:
    // Saves the pending link rows; false when they were not saved (the
    // editor said why).
    using TLinkPoster = std::function<bool()>;

    TFrameEditorFilterGroup(TModelEditDataFilterGroup& AModel, QWidget* AParent);
    ~TFrameEditorFilterGroup() override;
    TModelEditDataFilterGroup& GroupModel() const;

    TLinkPoster OnPostLinks;

    // The buttons.
    void AddValue();
    void RemoveSelectedValues();
    void LinkValue();
    void LinkBrowseItems(const QList<int>& ACategories, const QList<int>& AProducts);
    void UnlinkSelectedCategories();
    void UnlinkSelectedProducts();
    void UnlinkAllCategories();
    void UnlinkAllProducts();
    void ShowLinksOfValue();
    void UpdateLinkViews();
    // The filter_id of the focused value; -1 when none is focused.
    int FocusedValueId() const;

    bool FieldsAreFilledCorrectly() override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    void ClearFieldErrorsHighLight() override { FError.clear(); }

    QList<QLineEdit*> NameEdits() const { return FFilterGroupLngNameEdtControls; }
    QSpinBox* SortOrderEdit() const { return FSortOrder; }
    TConnectionInfoTbGrid* FiltersGrid() const { return FFiltersGrid.get(); }
    QAction* FilterAddBtn() const { return FFilterAddBtn; }
    QAction* FilterRemoveBtn() const { return FFilterRemoveBtn; }
    QAction* FilterLinkBtn() const { return FFilterLinkBtn; }
    QListWidget* CategoriesView() const { return FCategoriesView; }
    QListWidget* ProductsView() const { return FProductsView; }
    QAction* CatRemoveBtn() const { return FCatRemoveBtn; }
    QAction* CatRemoveAllBtn() const { return FCatRemoveAllBtn; }
    QAction* ProdRemoveBtn() const { return FProdRemoveBtn; }
    QAction* ProdRemoveAllBtn() const { return FProdRemoveAllBtn; }
    QAction* CatViewGridBtn() const { return FCatViewGridBtn; }
    QAction* CatViewLinesBtn() const { return FCatViewLinesBtn; }
    TTbGridColumn* FilterNameActiveLangCol() const { return FFilterNameActiveLangCol; }

protected:
    void DoEdit(const QList<int>& AIdList) override;

private:
    void CreateLayout();
    QWidget* CreateGroupBlock(QWidget* AParent);
    QWidget* CreateValuesBlock(QWidget* AParent);
    QWidget* CreateLinkBlock(QWidget* AParent, bool ACategories);
    void LoadGroupFields();
    void UpdateValueButtons();
    void FillLinkView(bool ACategories);
    void Unlink(bool ACategories, bool AAll);
    QString GroupNameInCurrentLanguage() const;
    QString ValueNameInCurrentLanguage() const;

    QList<QLineEdit*> FFilterGroupLngNameEdtControls;
    QStringList FNameFields;  // the name column of each edit, in the same order
    QSpinBox* FSortOrder = nullptr;
    std::unique_ptr<TFilteredDataSetRowSource> FFilterRows;
    std::unique_ptr<TConnectionInfoTbGrid> FFiltersGrid;
    TTbGridColumn* FFilterNameActiveLangCol = nullptr;
    QAction* FFilterAddBtn = nullptr;
    QAction* FFilterRemoveBtn = nullptr;
    QAction* FFilterLinkBtn = nullptr;
    std::unique_ptr<TModelGetDataCategory> FAvailCatDS;
    // The pictures of the linked products (the views are filled again when
    // downloads come in).
    TSharedHelperThumbPreviewBase* FGridCardThumbPreview = nullptr;
    QListWidget* FCategoriesView = nullptr;
    QListWidget* FProductsView = nullptr;
    QAction* FCatRemoveBtn = nullptr;
    QAction* FCatRemoveAllBtn = nullptr;
    QAction* FCatViewGridBtn = nullptr;
    QAction* FCatViewLinesBtn = nullptr;
    QAction* FProdRemoveBtn = nullptr;
    QAction* FProdRemoveAllBtn = nullptr;
    QAction* FProdViewGridBtn = nullptr;
    QAction* FProdViewLinesBtn = nullptr;
    QString FError;
    QWidget* FErrorWidget = nullptr;
    bool FLoading = false;
};

}  // namespace tb
