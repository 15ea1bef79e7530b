#pragma once
// The category popup of editor rows and grid columns (the category
// editor's "Parent" row): the category tree with a "None" entry, the
// chosen row's category_id as the value and its name as the text. The
// categories being edited and all their descendants are refused (shown
// disabled, never taken), so a category can never become its own parent or
// a child of one of its descendants. One shared source per connection
// (GetFromCi); a caller that wants its own creates a THelperEditPropCategory
// and binds it to the properties with SetProperties.
// Thread: main thread.

#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "ui/HelperEditProp.h"

#include <QtCore/QSet>

namespace tb {

class THelperEditPropCategory : public THelperEditPropTreeListBaseOpenCart {
public:
    explicit THelperEditPropCategory(QObject* AOwner = nullptr);
    ~THelperEditPropCategory() override;

    QString ClassName() const override { return QStringLiteral("THelperEditPropCategory"); }
    TModelGetDataCategory& CategoryModel() { return static_cast<TModelGetDataCategory&>(Model()); }

    // The ids being edited (not owned; null: none).
    void SetIdsSelected(const QList<int>* AIds) { FIdsSelected = AIds; }
    const QSet<int>& IdsUnacceptable() const { return FIdsUnacceptable; }
    bool IsAcceptable(const QVariant& AId) const;
    // Products of a category (0 when it has none).
    int ProductsCount(int ACategoryId);

    void GetValue(QVariant& AValue) override;
    void SetValue(const QVariant& AValue) override;
    void GetDisplayText(const QVariant& AValue, QString& AText) override;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override;
    void PrepareSource(TSharedModelGetDataBase& AModel) override;
    void FillSource(TSharedModelGetDataBase& AModel) override;
    TEntityChanges GetEntityChanges() const override
    {
        return {kEntityChangeCategory, kEntityChangeCategoriesBulk};
    }
    QString GetKeyFieldName() const override;
    QString ParentFieldName() const override;
    QVariant RootValue() const override { return 0; }
    void InitializeTreeList(TTbTreeList& ATreeList) override;

private:
    QIcon NodeImage(const QModelIndex& ANode);

    const QList<int>* FIdsSelected = nullptr;
    QSet<int> FIdsUnacceptable;
    QVariant FValueAtOpen;
    // Product counts apart from the tree's rows: their join keeps only
    // categories that have products, the tree must keep every category.
    std::unique_ptr<TModelGetDataCategory> FCounts;
    QHash<int, int> FProductsCount;
    bool FCountsRead = false;
};

// The popup-edit properties of a category id, bound to the connection's
// shared category popup.
class TTbPopupEditPropertiesCategory : public TTbPopupEditProperties {
public:
    TTbPopupEditPropertiesCategory();
};

}  // namespace tb
