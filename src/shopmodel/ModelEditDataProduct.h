#pragma once
// The product edit model: the product (or the several products edited at
// once) behind the product editor, as a tree of edit models: the root over
// `product` and one child per product table (descriptions per language,
// options and their values, specials, images, discounts, categories,
// rewards, layouts, attributes, filters, stores, downloads, related
// products). All of them share the root's change manager, id list and
// applier; a post turns the edits of every tab into one SQL script, a
// delete removes the products with the rows of every table that refers to
// them.
//
// Table and field names come from the shop connection information, never
// literals, so the same models serve the 1.5, 2.x and 3.x schemas.
//
// Thread: main thread.

#include "shopmodel/ModelEditDataEntityLayout.h"
#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "shopmodel/OCModelEditDataBase.h"

#include "foundation/IntList.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QList>
#include <QtCore/QPointer>

#include <functional>

namespace tb {

class TModelEditDataProductLang;
class TModelEditDataProductOption;
class TModelEditDataProductOptionValue;
class TModelEditDataProductSpecial;
class TModelEditDataProductImage;
class TModelEditDataProductDiscount;
class TModelEditDataProductCategory;
class TModelEditDataProductReward;
class TModelEditDataProductLayout;
class TModelEditDataProductAttribute;
class TModelEditDataProductFilter;
class TModelEditDataProductStore;
class TModelEditDataProductDownload;
class TModelEditDataProductRelated;

// The root carries the SEO keyword: the "keyword" field before 3.0, the
// seo_url child (ModelSEO) from 3.0 on.
class TModelEditDataProduct : public TModelEditDataWithUrlAlias {
public:
    TModelEditDataProduct(QObject* AOwner, const QVariant& ALanguage);

    // The description child of that language.
    bool GetLanguageModel(int ALanguageId, TModelEditDataProductLang*& AModel) const;
    // The categories a new product is put into (not owned; may be null).
    void Link(const TIntList* AIdList) { FLinkedIdList = AIdList; }
    // A new product; outside batch mode it is assigned to the default store.
    void Insert(int AId) override;
    // The product's name in the current language (kept by the language
    // child, not by the product row): the editor's caption.
    QString ProductCaption() const;
    QString GetRecordCaption() const override;

    TModelEditDataProductOption* Options() const { return FOptions; }
    TModelEditDataProductOptionValue* Values() const { return FValues; }
    TModelEditDataProductSpecial* Special() const { return FSpecial; }
    TModelEditDataProductImage* Image() const { return FImage; }
    TModelEditDataProductDiscount* Discount() const { return FDiscount; }
    TModelEditDataProductCategory* Category() const { return FCategory; }
    TModelEditDataProductReward* Reward() const { return FReward; }
    TModelEditDataProductLayout* Layout() const { return FLayout; }
    TModelEditDataProductAttribute* Attribute() const { return FAttribute; }
    TModelEditDataProductFilter* Filter() const { return FFilter; }
    TModelEditDataProductStore* Stores() const { return FStore; }
    TModelEditDataProductDownload* Download() const { return FDownload; }
    TModelEditDataProductRelated* Related() const { return FRelated; }

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    QString GetCaptionFieldName() const override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    void CreateChildModels() override;
    bool AddDeleteChanges(const QList<int>& AIds) override;

private:
    // Stock status, weight and length class and availability date of a new
    // product as the shop's own product form fills them in. In batch mode
    // (imports) they are read from the shop once a second.
    void SetShopDefaults();
    // The id the shop's form selects in a list of its own when the store
    // names none: the first by AOrderField in the current language.
    QVariant FirstListedId(const QString& ATable, const QString& AIdField,
        const QString& ALanguageField, const QString& AOrderField) const;

    // The defaults read in batch mode, in the order they are set (it gives
    // the order of the INSERT's columns), and until when they hold.
    QList<std::pair<QString, QVariant>> FBatchDefaults;
    QDeadlineTimer FBatchDefaultsFresh;
    // The time a product's row is stamped with; in batch mode taken once a
    // second (the local clock's zone is looked up on every reading).
    QDateTime StampTime();
    QDateTime FBatchStamp;
    QDeadlineTimer FBatchStampFresh;
    const TIntList* FLinkedIdList = nullptr;
    TModelEditDataProductOption* FOptions = nullptr;
    TModelEditDataProductOptionValue* FValues = nullptr;
    TModelEditDataProductSpecial* FSpecial = nullptr;
    TModelEditDataProductImage* FImage = nullptr;
    TModelEditDataProductDiscount* FDiscount = nullptr;
    TModelEditDataProductCategory* FCategory = nullptr;
    TModelEditDataProductReward* FReward = nullptr;
    TModelEditDataProductLayout* FLayout = nullptr;
    TModelEditDataProductAttribute* FAttribute = nullptr;
    TModelEditDataProductFilter* FFilter = nullptr;
    TModelEditDataProductStore* FStore = nullptr;
    TModelEditDataProductDownload* FDownload = nullptr;
    TModelEditDataProductRelated* FRelated = nullptr;
};

// The description row of one language; every change is written as an
// insert-or-update of (product_id, language_id), also where the row is
// missing.
class TModelEditDataProductLang : public TOCModelEditDataBase {
public:
    TModelEditDataProductLang(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void InitNewRecord() override;
    void BeforeCollectChanges() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    // The list shows this language's texts: a text typed there is this model's.
    bool CanBindWithQuery() const override { return true; }

public:
    // A new product's meta title still as it was given ("New Product")
    // takes the name typed; called before the post, and by an editor before
    // it fills other languages from this one.
    void TakeNameAsNewMetaTitle();

private:
    // The meta title a new product was given with its name ("New Product"):
    // while it is still that, it follows the name the user typed.
    QString FNewMetaTitle;
};

class TModelEditDataProductOption : public TOCModelEditDataMultiRecordBase {
public:
    TModelEditDataProductOption(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
};

// The values of all the product's options. Deleting an option deletes its
// values first.
class TModelEditDataProductOptionValue : public TOCModelEditDataMultiRecordBase {
public:
    TModelEditDataProductOptionValue(
        QObject* AOwner, const QVariant& ALanguage, TModelEditDataProductOption* AOptions);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void InitNewRecord() override;

private:
    void DeleteValuesOfCurrentOption();

    TModelEditDataProductOption* FModelEditDataProductOption;
};

// Specials and discounts keep an end date no earlier than the start date.
class TModelEditDataProductDated : public TOCModelEditDataMultiRecordBase {
protected:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;
    bool InitDataChange(TDataChangeOperator& AChange) override;
};

class TModelEditDataProductSpecial : public TModelEditDataProductDated {
public:
    TModelEditDataProductSpecial(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
};

class TModelEditDataProductDiscount : public TModelEditDataProductDated {
public:
    TModelEditDataProductDiscount(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
};

class TModelEditDataProductImage : public TOCModelEditDataMultiRecordBase {
public:
    TModelEditDataProductImage(QObject* AOwner, const QVariant& ALanguage);

    // A row for a local image file (uploaded at the post); ASortOrder < 0
    // takes the next sort order. False for a file that is no shop image.
    bool UploadFile(const QString& AFileName, int ASortOrder);
    void UploadFiles(const QStringList& AFileList);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool InitDataChange(TDataChangeOperator& AChange) override;

private:
    int NextSortOrder();
};

// Reference rows (categories, downloads, stores) with an assigned flag:
// ticking one links it to the product, unticking removes the link. The
// subclass names the reference table, its optional description in the
// current language and the link table.
class TModelEditDataProductLinkBase : public TModelEditDataBaseSecondaryOpenCart {
protected:
    struct TLinkNames {
        QString RefTable, RefId;
        QStringList RefFields;
        QString DescTable, DescAlias, DescId, DescLanguage, DescName;
        QString LinkTable, LinkAlias, LinkRef, LinkEntity;
    };
    using TModelEditDataBaseSecondaryOpenCart::TModelEditDataBaseSecondaryOpenCart;
    virtual TLinkNames Names() const = 0;

    QString GetIdFieldName() const override { return Names().RefId; }
    QString GetMainTableName() const override { return Names().LinkTable; }
    QString SelectTableName() const override { return Names().RefTable; }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void LoadIdle() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
};

// Every category with an assigned flag.
class TModelEditDataProductCategory : public TModelEditDataProductLinkBase {
public:
    TModelEditDataProductCategory(QObject* AOwner, const QVariant& ALanguage);

    // The listed categories assigned, all others not.
    void SelectIds(const TIntList& AIdList);
    // The listed categories not assigned.
    void UnSelectIds(const TIntList& AIdList);

protected:
    TLinkNames Names() const override;
    void PrepareEditRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;

private:
    void SetAssigned(const TIntList& AIdList, bool AOthersToo);
};

// Every customer group with its reward points.
class TModelEditDataProductReward : public TModelEditDataBaseSecondaryOpenCart {
public:
    TModelEditDataProductReward(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    QString SelectTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void LoadIdle() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
};

// Every download with an assigned flag.
class TModelEditDataProductDownload : public TModelEditDataProductLinkBase {
public:
    TModelEditDataProductDownload(QObject* AOwner, const QVariant& ALanguage);

protected:
    TLinkNames Names() const override;
};

class TModelEditDataProductLayout : public TModelEditDataEntityLayoutBase {
public:
    TModelEditDataProductLayout(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetMainTableName() const override;
    QString LayoutIdFieldName() const override;
    QString GetEntityIdFieldName() const override;
    QString GetStoreIdFieldName() const override;
    void LoadIdle() override;
};

// One row per attribute with one text column per store language.
class TModelEditDataProductAttribute : public TOCModelEditDataMultiRecordBase {
public:
    TModelEditDataProductAttribute(QObject* AOwner, const QVariant& ALanguage);

    // Why the rows as edited cannot be saved; empty when they can. A product
    // has an attribute once, and an attribute taken from one row in this
    // edit goes to another row only after that change is saved (the rows
    // would collide on the key while they are written). AName gives an
    // attribute's name for the text; ARow (may be null) receives the row.
    QString AttributeConflict(const std::function<QString(int)>& AName, int* ARow = nullptr);

protected:
    // Refuses the post with the conflict's text.
    void BeforeApply() override;
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    int GetIdForInsert() override { return -1; }
};

class TModelEditDataProductFilter : public TOCModelEditDataFilterLinkBase {
public:
    TModelEditDataProductFilter(QObject* AOwner, const QVariant& ALanguage);

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    QString GetOwnerFieldName() const override;
};

// Every store plus the default store (id 0) with an assigned flag.
class TModelEditDataProductStore : public TModelEditDataProductLinkBase {
public:
    TModelEditDataProductStore(QObject* AOwner, const QVariant& ALanguage);

    // Store 0 assigned (recorded as a change).
    void SetAssignedDefaultStore();

protected:
    TLinkNames Names() const override;
    void PrepareEditRecord() override;
};

class TModelEditDataProductRelated : public TModelEditDataBaseSecondaryOpenCart {
public:
    TModelEditDataProductRelated(QObject* AOwner, const QVariant& ALanguage);

    // The related-products tab reads the products' names too.
    void SetRetrieveNames(bool AValue);
    bool RetrieveNames() const { return FRetrieveNames; }
    void InsertRecord(int ARelatedId, const QString& AName);
    // Removes the current row.
    void DeleteRecord();

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    bool AddDeleteChanges(const QList<int>& AIds) override;

private:
    bool FRetrieveNames = false;
};

}  // namespace tb
