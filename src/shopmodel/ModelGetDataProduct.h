#pragma once
// The product list's read models. TModelGetDataProduct reads the `product`
// rows with the names of a language, the special prices now in force, the
// texts of chosen attributes, the class titles, the SEO keyword and, for
// the product window, only the products of the active store.
// TModelGetDataProductToCategory reads the category links of products;
// TModelGetDataProductListCategories every category with its parent, for
// the list's filter by a category and the categories nested in it.
//
// The list pages by keys (model/PagedKeys.h): a page reads its keys first
// and joins only those rows with the descriptions and subqueries, a deep
// page walks from the end or from a page anchor. Two walks are the product
// list's own. Sorted by the name, the keys come from the shop's name index:
// the products of the list without a name in the current language (those
// sort first) are read first, up to 1,000 of them, and kept for the
// filters and the language (the counter reads them beside the count once
// the list is sorted by name; a page that needs them before reads them
// itself, and the counter then does not); the rest is read from the index
// in order. A product that lost its name meanwhile shows by name after a
// count finds another number of rows; one that got a name is found (the
// kept keys a page uses are checked). In id order under a category filter,
// a page near the start probes the links of each product up to a bound.
//
// Thread: main thread.

#include "foundation/IntList.h"
#include "shopmodel/ModelGetDataWithUrlAlias.h"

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

    void RecordCountRead(const QString& ACountSql, int ACount) override;

    // What is read beside the count: an anchor every AnchorStep rows of a
    // list of at least AnchorsFrom rows, and at most UnnamedKept keys of
    // products without a name.
    struct TReadsBesideCount {
        int anchorStep = 1000;
        int anchorsFrom = 5000;
        int unnamedKept = 1000;
    };
    void SetReadsBesideCount(const TReadsBesideCount& A);
    QStringList ReadsAfterCount(const QString& ACountSql, int ACount) override;
    void RowsReadAfterCount(
        const QString& ACountSql, const QString& ASql, const TDataSet* ARows) override;
    // The anchors kept for the current filters and order (0: none).
    int KnownPageAnchors();
    // How many products of the list have no name in the current language,
    // when that was read for the current filters: -1 when not, UnnamedKept
    // + 1 for more than UnnamedKept.
    int KnownUnnamedCount();

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;
    void AddFilterConditions(TSelectSQLBuilder& ABuilder) override;
    QString WalkKeysSql(const TPageWalk& AWalk) override;

private:
    // The list's own statements (TSelectRequest::kind): Members, the key
    // of every row the filters let through, unsorted; NullKeys, the keys
    // of the rows whose sort column is empty (NULL), by the id; ProbeKeys,
    // the page's keys of a category filter, each product probing its
    // links, up to a bound id.
    enum TKind { kWhole = 0, kMembers, kNullKeys, kProbeKeys };
    QString SpecialPriceExpression(TSelectSQLBuilder& ABuilder, bool ADefaultGroup);
    QString KeywordExpression(TSelectSQLBuilder& ABuilder);
    bool NeedsTitle(const QString& AField) const;
    // Sorted by a description column that the shop indexes (the name): the
    // column and its language.
    bool SortedByIndexedDescription(QString& AColumn, int& ALanguage) const;
    bool IsIndexedDescription(const QString& AField, QString& AColumn, int& ALanguage) const;
    // The first UnnamedKept + 1 keys by id of the list's products without a
    // description in the language of AField (the current language's name
    // when empty); empty when that is not an indexed description column.
    QString BuildUnnamedSql(const QString& AField);
    // Keeps the keys read by the statement AUnnamedSql.
    void KeepUnnamed(const QString& AUnnamedSql, QStringList AKeys);
    // The first ALimit keys by id of the rows without a value of the sort
    // column (from the id AFromId on when not negative; the last ones, by
    // the id downwards, when AReversed): kept ones when they tell,
    // otherwise read.
    QStringList NullKeys(qint64 ALimit, qint64 AFromId, bool AReversed);
    // One of the kept keys AKeys has a description now.
    bool NamedMeanwhile(const QStringList& AKeys);
    // The keys of the walk's window found through the name index: the rows
    // without a description sort as NULL (first ascending), the others are
    // read from the index in order, so only the rows up to the window are
    // touched. Empty when the walk reaches past the described rows (the
    // list's key statement answers then).
    QString IndexedDescriptionKeys(const TPageWalk& AWalk);
    // The keys of a page in id order under a category filter, found by
    // walking the products from the page's end of the list and probing the
    // links of each, as far as a bound; empty when the page lies past it.
    QString ProbedCategoryKeys(const TPageWalk& AWalk);
    // The statement of one of the list's own kinds, of the keys alone.
    QString BuildPassSql(TKind AKind, qint64 ALimit, const QString& AField, bool AReversed);
    QStringList KeyColumn(const QString& ASQL);

    bool FFilterByActiveStore = false;
    bool FCategoryFilter = false;
    bool FCategoryPositive = true;
    TIntList FCategoryIds;
    // What the NullKeys statement being built reads: the rows without the
    // column FNullKeysField in the language FNullKeysLanguage, from the id
    // FNullKeysFromId on.
    QString FNullKeysField;
    int FNullKeysLanguage = 1;
    qint64 FNullKeysFromId = -1;
    // The ProbeKeys statement walks up to this id.
    qint64 FProbeBound = 0;
    bool FProbeDescending = false;
    int FUnnamedKept = 1000;
    // The unnamed products read by FUnnamedSql (by id), for the count
    // FUnnamedCount of FUnnamedCountSql (-1: not counted yet).
    QString FUnnamedSql;
    QString FUnnamedCountSql;
    int FUnnamedCount = -1;
    QStringList FUnnamedKeys;
    bool FUnnamedMore = false;  // more than those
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

class TModelGetDataProductListCategories : public TOCModelGetDataBase {
public:
    explicit TModelGetDataProductListCategories(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override { return ci().tnCategory(); }
    QString GetIdFieldName() const override { return ci().fnCategory_CategoryId(); }
};

}  // namespace tb
