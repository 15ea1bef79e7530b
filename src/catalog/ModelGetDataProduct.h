#pragma once
// The product list's read models. TModelGetDataProduct reads the `product`
// rows with the names of a language, the special prices now in force, the
// texts of chosen attributes, the class titles, the SEO keyword and, for
// the product window, only the products of the active store.
// TModelGetDataProductToCategory reads the category links of products.
//
// A list of a million products stays fast on every page: a page fetches
// its keys first (the same joins, conditions and order, but only the key
// and the sort column, so the server walks the narrowest index and sorts
// only those), and only those rows are joined with the descriptions and
// subqueries. A page in the back half of a list whose count was read walks
// its keys from the end, in the reverse order, so the last page costs what
// the first does. Rows and order are those of the plain statement; ties of
// the sort column are broken by the product id, the same way in both.
//
// Thread: main thread.

#include "foundation/IntList.h"
#include "ui/ModelGetDataWithUrlAlias.h"

namespace tb {

class TModelGetDataProduct : public TModelGetDataWithUrlAlias {
public:
    explicit TModelGetDataProduct(QObject* AOwner = nullptr);

    // Only the active store's products (the product window sets it; the
    // add-on data containers read every product).
    bool FilterByActiveStore() const { return FFilterByActiveStore; }
    void SetFilterByActiveStore(bool A) { FFilterByActiveStore = A; }

    // The products linked to one of the categories (APositive), or those
    // without any category (not APositive, the list ignored), as a condition
    // the server evaluates: no list of product ids travels.
    void SetCategoryFilter(const TIntList& ACategoryIds, bool APositive);
    void ClearCategoryFilter() { FCategoryFilter = false; }
    bool HasCategoryFilter() const { return FCategoryFilter; }

    // The plain statement of the current page, without the key step: what a
    // list would run without it (the benchmarks compare with it).
    QString GetPlainPageSql();

    // Kept while the filters stay those it was read for: a later page in the
    // back half then walks its keys from the end.
    void RecordCountRead(const QString& ACountSql, int ACount) override;
    // The kept count when it was read for the current filters; -1 otherwise.
    int KnownRecordCount();

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;
    void AddFilterConditions(TSelectSQLBuilder& ABuilder) override;
    void AfterBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;

private:
    // Keys: the page's keys; Members: the key of every row the filters
    // let through, unsorted; NullKeys: the keys of the rows whose sort
    // column is empty (NULL), by the id; ProbeKeys: the page's keys of a
    // category filter, each product probing its links, up to a bound id.
    enum class TPass { Whole, Keys, Plain, Members, NullKeys, ProbeKeys };
    QString SpecialPriceExpression(TSelectSQLBuilder& ABuilder, bool ADefaultGroup);
    QString KeywordExpression(TSelectSQLBuilder& ABuilder);
    bool NeedsTitle(const QString& AField) const;
    // The page statement being built joins the keys of its page.
    bool JoinsPageKeys() const;
    // The key step of the current page: forwards, or backwards from the end
    // when the count is known and the page lies in the back half.
    QString BuildKeysSql();
    // Sorted by a description column that the shop indexes (the name): the
    // column and its language.
    bool SortedByIndexedDescription(QString& AColumn, int& ALanguage) const;
    // The keys of the rows AOffset .. AOffset + ACount - 1 of the walk found
    // through that index: the rows without a description sort as NULL (first
    // ascending), the others are read from the index in order, so only the
    // rows up to the window are touched. Empty when the walk reaches past
    // the described rows (the general key step answers then).
    QString IndexedDescriptionKeys(qint64 AOffset, qint64 ACount, bool ADescending);
    // The keys of a page in id order under a category filter, found by
    // walking the products from the page's end of the list and probing the
    // links of each, as far as a bound; empty when the page lies past it.
    QString ProbedCategoryKeys(qint64 AOffset, qint64 ACount);
    QString BuildPassSql(TPass APass, qint64 ALimit);
    QStringList KeyColumn(const QString& ASQL);

    bool FFilterByActiveStore = false;
    bool FCategoryFilter = false;
    bool FCategoryPositive = true;
    TIntList FCategoryIds;
    TPass FPass = TPass::Whole;
    TBuildSQLType FBuildType = bstMainSQL;  // of the statement being built
    // The key step walks from the end: every ORDER BY term reversed, the
    // window counted from the last row.
    bool FReversed = false;
    int FReversedOffset = 0;
    int FReversedCount = 0;
    qint64 FPassLimit = 0;  // the NullKeys pass reads that many keys
    QString FNullKeysField;  // of the rows without this column
    int FNullKeysLanguage = 1;  // in this language
    qint64 FProbeBound = 0;  // the ProbeKeys pass walks up to this id
    bool FProbeDescending = false;
    QString FKnownCountSql;
    int FKnownCount = -1;
};

class TModelGetDataProductToCategory : public TOCModelGetDataBase {
public:
    explicit TModelGetDataProductToCategory(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    QString GetExternalIdFieldName() const override { return FWhereIdFieldName; }
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;

private:
    QString FWhereIdFieldName;
};

}  // namespace tb
