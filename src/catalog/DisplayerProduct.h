#pragma once
// The product list of the product window: the grid of products with its
// columns, the attribute columns the user picks in the column chooser
// (kept per connection profile), and the category filter over the
// categories selected in the window's category tree.
// Thread: main thread.

#include "shopmodel/ModelGetDataProduct.h"
#include "ui/DisplayerFilterProductBase.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QHash>

#include <utility>

namespace tb {

class TTbGridColumn;

class TDisplayerProduct : public TOCDisplayerBaseGrid<TModelGetDataProduct> {
public:
    TDisplayerProduct(QObject* AOwner, QWidget* AParent, const QString& AName);
    ~TDisplayerProduct() override;
    QString ClassName() const override { return QStringLiteral("TDisplayerProduct"); }

    // Selects the product; one hidden by the filter switches it to "All".
    void GoToProduct(int AProductId);

    void ApplyColumnVisibility() override;
    void FillColumnList(QObject* Sender) override;
    void ColumnListAfterHide(QObject* Sender) override;
    // The attribute columns follow the shop's attributes.
    virtual void RefreshAttributeColumnsOnChange();

    // The chosen attribute columns ("attribute_" + id).
    const QStringList& AttributesColumnsSelected() const { return FAttributesColumnsSelected; }
    void SetAttributesColumnsSelected(const QStringList& AKeys);

protected:
    void InitializeColumns() override;
    TFilterFactory DisplayerFilterClass() const override;
    // A million products are counted while the first page shows.
    bool CountInBackground() const override { return true; }
    // A first display of every row of a large list pages instead.
    void RecordCountKnown(int ATotal) override;

private:
    struct TColAttrInfo {
        TTbGridColumn* Column = nullptr;  // owned by the grid; none while not shown
        QString Header;
    };
    void RefreshAttributeList();
    void RemoveAttributeColumn(TColAttrInfo& AInfo);
    void OnAttributesChanged(TEntityChanges& AChanges);
    TTbGridColumn* ColumnOf(const QString& AFieldName) const;
    QString SettingName() const;

    std::unique_ptr<TOCModelGetDataBase> FAttributes;

    QHash<QString, TColAttrInfo> FAttributesColumns;
    QStringList FAttributesColumnsSelected;
    TEntityChanges FAttributeKinds;
    bool FSubscribed = false;
};

class TDisplayerFilterProduct : public TDisplayerFilterProductBase {
public:
    TDisplayerFilterProduct(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    ~TDisplayerFilterProduct() override;
    QString FilterClassName() const override { return QStringLiteral("TDisplayerFilterProduct"); }

    void FillAssignedIds(const TIntList& ALinkedIds, TIntList& AIdList, int AMode) override;
    // True once after the first application of the filter: the list's
    // count of that application then decides the page size.
    bool TakeFirstCount() { return std::exchange(FJudgeFirstCount, false); }
    // The categories and all their descendants, depth first.
    TIntList CategoriesWithDescendants(const TIntList& ACategoryIds);

protected:
    void ApplyCurrentFilter(const TFilter& AFilter, TSharedModelGetDataBase& AModel) override;

private:
    QObject* FOwner;  // the list
    // Made on first use, owned by the list (whose connection they read).
    TModelGetDataProductToCategory* FProdToCat = nullptr;
    TOCModelGetDataBase* FCategories = nullptr;
    bool FFirstApplyFilter = true;
    bool FJudgeFirstCount = false;
};

}  // namespace tb
