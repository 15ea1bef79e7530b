#pragma once
// The category edit model: the category (or the several categories edited at
// once) behind the category editor, as a tree of edit models: the root over
// `category`, one description child per store language, the layout per
// store, the stores, the linked filters and, from 3.0 on, the SEO keywords
// per store and language. A post writes all of them as one script.
//
// A post that gives a category another parent puts it on a list; on the
// next category change notice (115, which the editor publishes after every
// post, or 116) the category paths of the listed categories and all their
// descendants are rebuilt and the list is emptied. A category deleted
// meanwhile leaves the list with its delete.
// Thread: main thread.

#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "shopmodel/ModelEditDataEntityLayout.h"
#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"

namespace tb {

class TModelEditDataCategoryLang : public TOCModelEditDataBase {
public:
    TModelEditDataCategoryLang(QObject* AOwner, const QVariant& ALanguage)
        : TOCModelEditDataBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override { return ci().fnCategoryDescription_CategoryId(); }
    QString GetMainTableName() const override { return ci().tnCategoryDescription(); }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    // The list shows this language's texts: a text typed there is this model's.
    bool CanBindWithQuery() const override { return true; }
};

class TModelEditDataCategoryLayout : public TModelEditDataEntityLayoutBase {
public:
    TModelEditDataCategoryLayout(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataEntityLayoutBase(AOwner, ALanguage)
    {
    }
    QString LayoutIdFieldName() const override { return ci().fnCategoryToLayout_LayoutId(); }

protected:
    QString GetMainTableName() const override { return ci().tnCategoryToLayout(); }
    QString GetEntityIdFieldName() const override { return ci().fnCategoryToLayout_CategoryId(); }
    QString GetStoreIdFieldName() const override { return ci().fnCategoryToLayout_StoreId(); }
};

class TModelEditDataCategoryStore : public TModelEditDataEntityStoreBase {
public:
    TModelEditDataCategoryStore(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataEntityStoreBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetMainTableName() const override { return ci().tnCategoryToStore(); }
    QString GetStoreIdFieldName() const override { return ci().fnCategoryToStore_StoreId(); }
    QString GetEntityIdFieldName() const override { return ci().fnCategoryToStore_CategoryId(); }
};

// The filter group editor has a filter child of the same name (the filters
// of a group); each keeps its module as a namespace.
namespace ModelEditDataCategoryFilter {

// The filters linked to the category (category_filter), with each filter's
// name and its group's name in the current language. A row is identified by
// its filter id; new rows take the id of the filter they link.
class TModelEditDataCategoryFilter : public TOCModelEditDataFilterLinkBase {
public:
    TModelEditDataCategoryFilter(QObject* AOwner, const QVariant& ALanguage)
        : TOCModelEditDataFilterLinkBase(AOwner, ALanguage)
    {
    }
    // The filter ids of the loaded rows.
    QList<int> FilterIds();

protected:
    QString GetIdFieldName() const override { return ci().fnCategoryFilter_FilterId(); }
    QString GetMainTableName() const override { return ci().tnCategoryFilter(); }
    QString GetOwnerFieldName() const override { return ci().fnCategoryFilter_CategoryId(); }
};

}  // namespace ModelEditDataCategoryFilter

using ModelEditDataCategoryFilter::TModelEditDataCategoryFilter;

class TModelEditDataCategory : public TModelEditDataWithUrlAlias {
public:
    TModelEditDataCategory(QObject* AOwner, const QVariant& ALanguage);
    ~TModelEditDataCategory() override;

    // A new category starts in the default store.
    void Insert(int AId) override;
    TModelEditDataCategoryLang* Lang(const QVariant& ALanguage) const
    {
        return GetChildByLanguage<TModelEditDataCategoryLang>(ALanguage);
    }
    TModelEditDataCategoryLayout* Layout() const { return FLayout; }
    TModelEditDataCategoryStore* Store() const { return FStore; }
    TModelEditDataCategoryFilter* Filter() const { return FFilter; }
    // Categories whose paths wait for the next category change notice.
    const TIdList& ToRebuildIdList() const { return FToRebuildIdList; }
    // The name in the current language.
    QString GetRecordCaption() const override;

protected:
    QString GetIdFieldName() const override { return ci().fnCategory_CategoryId(); }
    QString GetMainTableName() const override { return ci().tnCategory(); }
    QString GetCaptionFieldName() const override;
    void CreateChildModels() override;
    void BeforeFreeChildren() override;
    void InitNewRecord() override;
    bool AddDeleteChanges(const QList<int>& AIds) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;

private:
    void OnCategoriesChanged(TEntityChanges& AChanges);

    TModelEditDataCategoryLayout* FLayout = nullptr;
    TModelEditDataCategoryStore* FStore = nullptr;
    TModelEditDataCategoryFilter* FFilter = nullptr;
    TIdList FToRebuildIdList;
    QList<int> FDeleting;
};

}  // namespace tb
