#pragma once
// SEO keywords and store assignment of catalogue entities, presented to the
// editor as if they were fields of the entity. Shops before 3.0 keep one
// keyword per entity in url_alias (query "manufacturer_id=12"); from 3.0
// on seo_url holds one per store and language. The store assignment is the
// entity's store table (manufacturer_to_store), one row per assigned store;
// the default store has id 0 and no row in `store`.
//
// Keywords reach SQL only as escaped literals. Each keyword write carries a
// server-side guard in the same script (dcfUniqueGuard): when another entity
// took the keyword meanwhile, the script fails before it writes anything,
// so two windows cannot both take one keyword.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"
#include "shopmodel/OCModelEditDataBase.h"

#include <QtCore/QHash>

namespace tb {

// The texts of the keyword checks.
QString ThatSEOKeywordAlreadyExistsText();
QString SEOKeywordIsEmptyText();
QString SEOKeywordIsOkText();

// The keyword rows of the shop's version: url_alias (id url_alias_id)
// before 3.0, seo_url (id seo_url_id, with store and language) from 3.0 on.
class TModelGetDataUrlAlias : public TOCModelGetDataBase {
public:
    explicit TModelGetDataUrlAlias(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override { return ci().UrlAliasTable(); }
    QString GetIdFieldName() const override;
};

// The stores of the shop with the default store first (id 0, named after
// the shop's config_name and " (Default)").
class TModelGetDataStore : public TOCModelGetDataBase {
public:
    explicit TModelGetDataStore(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override { return ci().tnStore(); }
    QString GetIdFieldName() const override { return ci().fnStore_StoreId(); }
    void AfterQueryOpened() override;
};

// The connection's cache of every keyword row: uniqueness checks and the
// next row id. Refreshed when made and on kEntityChangeUrlAliasA and -B,
// brought up to date by the edit models after each post.
class TUrlAliasManager : public TOCComponent {
public:
    struct TRow {
        int Id = 0;
        int StoreId = 0;
        QString Query;
        QString Keyword;
    };

    explicit TUrlAliasManager(QObject* AOwner = nullptr);
    ~TUrlAliasManager() override;
    static TUrlAliasManager& GetInstance(const QObject* AOwner);

    void RefreshUrlAlias();
    // The next free row id (counted on locally, never below the server's).
    int UseIncrementId();
    void RefreshIncrementId();
    // True when another entity (a row whose query is not AOwnQuery) holds
    // the keyword in that store (case folded, as the server compares).
    bool UrlAliasExists(
        const QString& AKeyword, int AStoreId = 0, const QString& AOwnQuery = {}) const;
    bool CheckUrlAlias(const QString& AKeyword, QString& AMessage, int AStoreId = 0,
        const QString& AOwnQuery = {}) const;
    // The cached row of that entity query (and store); null when none.
    const TRow* FindByQuery(const QString& AQuery, int AStoreId = 0) const;
    // Keeps the cache in step with a written item of the keyword table.
    void ChangePosted(const TDataChangeItem& AItem);
    int RowCount() const { return int(FRows.size()); }

private:
    void Index();
    void OnEntityChanged(TEntityChanges&) { RefreshUrlAlias(); }
    std::unique_ptr<TModelGetDataUrlAlias> FModelGetData;
    QList<TRow> FRows;
    QHash<QString, qsizetype> FByQuery;  // store|query -> row
    QMultiHash<QString, qsizetype> FByKeyword;  // store|folded keyword -> rows
    int FIncrementId = 1;
};

class TModelEditDataEntitySEO;

// An entity edit model whose rows carry the keyword as the field "keyword"
// (before 3.0) and which owns the seo_url child (3.0 on).
class TModelEditDataWithUrlAlias : public TOCModelEditDataBase {
public:
    static QString KeywordField() { return QStringLiteral("keyword"); }

    TUrlAliasManager& UrlAliasManager() const;
    TModelEditDataEntitySEO* ModelSEO() const { return FModelSEO; }
    // True when the keyword may be used; AMessage says why not (or that it is
    // empty or OK). AKeyToIgnore: the pending change of the row being checked.
    bool CheckUrlAlias(const QString& AKeyword, QString& AMessage, const QString& AKeyToIgnore);
    // The text of url_alias.query / seo_url.query for a record.
    QString QueryText(const QVariant& AId) const;
    // The keyword field too: url_alias keeps its keyword in the shop's form.
    bool IsShopTextField(const QString& AFieldName) const override;

protected:
    using TOCModelEditDataBase::TOCModelEditDataBase;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void CreateChildModels() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool AddDeleteChanges(const QList<int>& AIds) override;
    void ChangesPosted(const QList<TDataChangeItem>& AChanges) override;
    void BeforeCollectChanges() override;
    bool HasKeywordField() const;

private:
    mutable TUrlAliasManager* FUrlAliasManager = nullptr;
    TModelEditDataEntitySEO* FModelSEO = nullptr;
};

// The guard item of a keyword write (see the header comment).
void CommitKeywordGuard(TChangesManager& AChanges, const QString& ATable, const QString& AKeyword,
    const QString& AOwnQuery, const QVariant& AStoreId);

// The seo_url rows of the edited entity, one per store and language: rows
// missing on the server are made locally with negative ids and written as
// inserts once they get a keyword.
class TModelEditDataEntitySEO : public TModelEditDataBaseSecondaryOpenCart {
public:
    TModelEditDataEntitySEO(QObject* AOwner, const QVariant& ALanguage);
    ~TModelEditDataEntitySEO() override;
    TModelGetDataStore& Stores() const { return *FStoreDS; }
    QString EntityIdFieldName() const;

protected:
    QString GetIdFieldName() const override { return ci().fnSeoUrl_SeoUrlId(); }
    QString GetMainTableName() const override { return ci().tnSeoUrl(); }
    void CreateChildModels() override;
    void ResetEditState() override;
    void BeforeCollectChanges() override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void PrepareEditRecord() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool AddDeleteChanges(const QList<int>&) override { return true; }

private:
    std::unique_ptr<TModelGetDataStore> FStoreDS;
    int FIdForInsert = 0;
};

// The store assignment of the edited entity: one row per store (the default
// store first) with the flag "DF_assigned" (1 assigned, 0 not, Null
// undecided while several records are edited).
class TModelEditDataEntityStoreBase : public TModelEditDataBaseSecondaryOpenCart {
public:
    static QString AssignedField() { return QStringLiteral("DF_assigned"); }
    // Ticks the default store (for a new record).
    void SetAssignedDefaultStore();

protected:
    using TModelEditDataBaseSecondaryOpenCart::TModelEditDataBaseSecondaryOpenCart;
    virtual QString GetStoreIdFieldName() const { return QStringLiteral("store_id"); }
    virtual QString GetEntityIdFieldName() const = 0;
    QString GetIdFieldName() const override { return ci().fnStore_StoreId(); }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void PrepareEditRecord() override;
    void LoadIdle() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
};

}  // namespace tb
