/*
 * Binds the information tables to the shared list and edit bases, mostly by answering which table
 * and which columns each model works on. The page model is the root: it creates the language,
 * layout and store children, and hands them out through its accessors. The children share the
 * page's id as their entity key, and the language or store column tells their rows apart.
 */
#pragma once
// The information pages' read model (the list) and edit models: the page,
// its texts per language, its stores and its layout per store.
// Thread: main thread.

#include "shopmodel/ModelEditDataEntityLayout.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "shopmodel/ModelGetDataWithUrlAlias.h"

namespace tb {

// Adds the language columns of the description table to the list and leaves the keyword to its
// base class.
class TModelGetDataCMS : public TModelGetDataWithUrlAlias {
public:
    using TModelGetDataWithUrlAlias::TModelGetDataWithUrlAlias;

protected:
    QString GetMainTableName() const override { return ci().tnInformation(); }
    QString GetIdFieldName() const override { return ci().fnInformation_InformationId(); }
    // The empty name switches off the default "image" column, so the thumbnail field gets an empty
    // expression.
    QString GetImageFieldName() const override { return {}; }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

// The description row of one language, written as insert-or-update.
class TModelEditDataCMSLang : public TOCModelEditDataBase {
public:
    TModelEditDataCMSLang(QObject* AOwner, const QVariant& ALanguage)
        : TOCModelEditDataBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override
    {
        // This is the page's id, not a key of the description row by itself; BuildSelectSQL and
        // InitDataChange add the language to it.
        return ci().fnInformationDescription_InformationId();
    }
    QString GetMainTableName() const override { return ci().tnInformationDescription(); }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    // The list shows this language's texts: a text typed there is this model's.
    bool CanBindWithQuery() const override { return true; }
};

// Links a page to stores. The behaviour lies in the base class, which gets the link table and its
// two key columns from here.
class TModelEditDataCMSStore : public TModelEditDataEntityStoreBase {
public:
    TModelEditDataCMSStore(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataEntityStoreBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetMainTableName() const override { return ci().tnInformationToStore(); }
    QString GetStoreIdFieldName() const override { return ci().fnInformationToStore_StoreId(); }
    QString GetEntityIdFieldName() const override
    {
        return ci().fnInformationToStore_InformationId();
    }
};

// Holds the page's layout for each store. A row is told apart by page and store, and the layout id
// is the value it carries.
class TModelEditDataCMSLayout : public TModelEditDataEntityLayoutBase {
public:
    TModelEditDataCMSLayout(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataEntityLayoutBase(AOwner, ALanguage)
    {
    }
    QString LayoutIdFieldName() const override { return ci().fnInformationToLayout_LayoutId(); }

protected:
    QString GetMainTableName() const override { return ci().tnInformationToLayout(); }
    QString GetEntityIdFieldName() const override
    {
        return ci().fnInformationToLayout_InformationId();
    }
    QString GetStoreIdFieldName() const override { return ci().fnInformationToLayout_StoreId(); }
    // Marks loaded rows as not yet in the database, without recording that as a change.
    void LoadIdle() override;
};

// Root of the edit models for one page; its own table holds the columns that do not depend on
// language or store.
class TModelEditDataCMS : public TModelEditDataWithUrlAlias {
public:
    TModelEditDataCMS(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataWithUrlAlias(AOwner, ALanguage)
    {
    }
    // A new page starts in the default store.
    void Insert(int AId) override;
    // The result can be null when no child exists for the language, so test it as GetRecordCaption
    // does.
    TModelEditDataCMSLang* Lang(const QVariant& ALanguage) const
    {
        return GetChildByLanguage<TModelEditDataCMSLang>(ALanguage);
    }
    TModelEditDataCMSLayout* Layout() const { return FLayout; }
    TModelEditDataCMSStore* Store() const { return FStore; }
    // The title in the current language.
    QString GetRecordCaption() const override;

protected:
    QString GetIdFieldName() const override { return ci().fnInformation_InformationId(); }
    QString GetMainTableName() const override { return ci().tnInformation(); }
    void CreateChildModels() override;
    void InitNewRecord() override;

private:
    // Both pointers stay null until CreateChildModels runs, and Insert uses FStore without a test.
    // The models are created with this page as their owner.
    TModelEditDataCMSLayout* FLayout = nullptr;
    TModelEditDataCMSStore* FStore = nullptr;
};

}  // namespace tb
