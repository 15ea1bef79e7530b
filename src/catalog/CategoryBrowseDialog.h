#pragma once
// The category browse dialog: picks categories and products to link with a
// filter value. Like a file browser: the category tree on the left, the
// sub-categories and products of the open category on the right, back,
// forward and up, a drop-down of the last 10 categories visited, a name
// filter over all levels, and the "suggested" lists of categories and
// products whose product attributes are named like the filter group and
// carry the filter's name. Items linked already carry a check mark. The
// caller receives the picked ids through OnSelectBrowseItems.
// Thread: main thread.

#include "shopmodel/OcCategoryBrowseDataSet.h"
#include "ui/ConnectionInfoDialog.h"

#include <QtCore/QPair>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TModelGetDataCategory;
class TSharedHelperThumbPreviewBase;

class TCategoryBrowseDialog : public TOCDialog {
    Q_OBJECT

public:
    static constexpr int kHistorySize = 10;
    using TSelectBrowseItems = std::function<void(TCategoryBrowseDialog* ASender,
        const QList<int>& ACategories, const QList<int>& AProducts)>;

    explicit TCategoryBrowseDialog(QWidget* AOwner = nullptr);
    ~TCategoryBrowseDialog() override;
    QString GetSettingsName() const override { return QStringLiteral("TCategoryBrowseDialog"); }

    QString FilterGroupName() const { return FGridDS->Filter().AttributeName; }
    void SetFilterGroupName(const QString& A) { FGridDS->Filter().AttributeName = A; }
    QString FilterName() const { return FGridDS->Filter().AttributeValue; }
    void SetFilterName(const QString& A) { FGridDS->Filter().AttributeValue = A; }
    // The items linked already (checked in the list).
    QList<int>& SelectedCategories() { return FSelectedCategories; }
    QList<int>& SelectedProducts() { return FSelectedProducts; }
    TSelectBrowseItems OnSelectBrowseItems;

    // Opens a category (0: the store's top level); with AAddToHistory it
    // becomes the newest history entry unless it is the current one.
    void OpenCategory(int AId, bool AAddToHistory);
    void Back();
    void Forward();
    void Up();
    // Hands the selected list rows to OnSelectBrowseItems (Add & Stay).
    void PickSelected();

    const QList<QPair<int, QString>>& BrowseHistory() const { return FBrowseHistory; }
    int HistoryIndex() const { return FHistoryIndex; }
    QMenu* HistoryMenu() const { return FHistoryMenu; }
    QTreeWidget* TreeList() const { return FTreeList; }
    QTreeWidget* Grid() const { return FGrid; }
    QLineEdit* FilterByNameEdit() const { return FFilterByName; }
    QAction* SuggestedCategoriesButton() const { return FSuggestedCategories; }
    QAction* SuggestedProductsButton() const { return FSuggestedProducts; }
    QAction* BackAction() const { return FBack; }
    QAction* NextAction() const { return FNext; }
    QAction* UpAction() const { return FUp; }
    QToolButton* DropDownButton() const { return FDropDown; }
    QPushButton* AddAndStayButton() const { return FAddAndStay; }
    QTimer& FilterTimer() { return FTimerFilterByName; }
    TOcCategoryBrowseDataSet& GridDS() const { return *FGridDS; }
    // The category the tree shows as current (0 for the store).
    int CurrentCategory() const;
    // Reads the list again for the current category (the suggestion buttons do).
    void Reload();

protected:
    bool CanClose(int AResult) override;

private:
    void LoadTree();
    void RebuildHistoryMenu();
    void UpdateActions();
    void FillGrid();
    void SelectTreeItem(int AId);
    QIcon ItemIcon(bool ACategory, bool AHasChild, bool AChecked, const QImage& APicture) const;
    void RefreshProductPictures();

    QList<QPair<int, QString>> FBrowseHistory;
    int FHistoryIndex = 0;
    QList<int> FSelectedCategories;
    QList<int> FSelectedProducts;
    std::unique_ptr<TModelGetDataCategory> FTreeListDS;
    std::unique_ptr<TOcCategoryBrowseDataSet> FGridDS;
    TSharedHelperThumbPreviewBase* FThumbPreview = nullptr;
    int FOpenCategoryState = 0;
    QHash<int, QTreeWidgetItem*> FTreeItems;
    QTreeWidget* FTreeList = nullptr;
    QTreeWidget* FGrid = nullptr;
    QAction* FBack = nullptr;
    QAction* FNext = nullptr;
    QAction* FUp = nullptr;
    QAction* FSearch = nullptr;
    QToolButton* FDropDown = nullptr;
    QMenu* FHistoryMenu = nullptr;
    QLineEdit* FFilterByName = nullptr;
    QAction* FSuggestedCategories = nullptr;
    QAction* FSuggestedProducts = nullptr;
    QPushButton* FAddAndStay = nullptr;
    QTimer FTimerFilterByName;
};

}  // namespace tb
