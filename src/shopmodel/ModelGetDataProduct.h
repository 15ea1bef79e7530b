#pragma once
// The product list's read models. TModelGetDataProduct reads the `product`
// rows with the names of a language, the special prices now in force, the
// texts of chosen attributes, the class titles, the SEO keyword and, for
// the product window, only the products of the active store.
// TModelGetDataProductToCategory reads the category links of products;
// TModelGetDataProductListCategories every category with its parent, for
// the list's filter by a category and the categories nested in it.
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
// Page anchors: after the list's count, its own session (the list counter)
// reads every 1,000th key of the list in its order, with the sort value
// (MariaDB 10.2 and MySQL 8 number rows; older servers read none). A deep
// page then walks its keys from the nearest anchor before it (its sort value
// and id as a keyset condition, in the list's direction), or from the end
// when that is nearer. The same session finds the products of the list
// without a name in the current language (those sort first by name), so a
// page by name reads the name index alone. Like a page walked from the end,
// which is counted from the count, a page walked from an anchor is counted
// from the anchor's place: a product added or removed before it meanwhile
// shifts it by a row until a refresh reads them again (the rows stay the
// list's rows, none twice; a refresh within a minute that finds the same
// count keeps them), and a product that lost its name meanwhile
// (or was added without one) shows by name after the next refresh; one that
// got a name is found (the kept keys a page uses are checked). Anchors are
// kept for the filters and the order they were read for, the unnamed
// products for the filters and the language.
//
// Thread: main thread.

#include "foundation/IntList.h"
#include "shopmodel/ModelGetDataWithUrlAlias.h"

#include <QtCore/QElapsedTimer>

#include <optional>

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

    // What is read beside the count: an anchor every AnchorStep rows of a
    // list of at least AnchorsFrom rows, and at most UnnamedKept keys of
    // products without a name.
    struct TReadsBesideCount {
        int anchorStep = 1000;
        int anchorsFrom = 5000;
        int unnamedKept = 1000;
    };
    void SetReadsBesideCount(const TReadsBesideCount& A) { FBeside = A; }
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
    void AfterBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;

private:
    // Keys: the page's keys; Members: the key of every row the filters
    // let through, unsorted; NullKeys: the keys of the rows whose sort
    // column is empty (NULL), by the id; ProbeKeys: the page's keys of a
    // category filter, each product probing its links, up to a bound id.
    // Anchors: the key and sort column of every row the filters let
    // through, for numbering in the list's order.
    enum class TPass { Whole, Keys, Plain, Members, NullKeys, ProbeKeys, Anchors };
    struct TPageAnchor {
        qint64 position = 0;  // 0-based, in the list's order
        qint64 id = 0;
        QVariant value;  // the sort column's, as text; null for NULL
    };
    // A statement built in the middle of another one's build puts back what
    // that one builds.
    struct TBuildState {
        explicit TBuildState(TModelGetDataProduct& AModel)
            : model(AModel), buildType(AModel.FBuildType), pass(AModel.FPass),
              reversed(AModel.FReversed), nullKeysFromId(AModel.FNullKeysFromId)
        {
        }
        ~TBuildState()
        {
            model.FBuildType = buildType;
            model.FPass = pass;
            model.FReversed = reversed;
            model.FNullKeysFromId = nullKeysFromId;
        }
        TBuildState(const TBuildState&) = delete;
        TBuildState& operator=(const TBuildState&) = delete;
        TModelGetDataProduct& model;
        TBuildSQLType buildType;
        TPass pass;
        bool reversed;
        qint64 nullKeysFromId;
    };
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
    bool IsIndexedDescription(const QString& AField, QString& AColumn, int& ALanguage) const;
    // The statement numbering the list's rows in its order and keeping every
    // AnchorStep-th; empty when the list has no anchors.
    QString BuildAnchorsSql();
    // The first UnnamedKept + 1 keys by id of the list's products without a
    // description in the language of AField (the current language's name
    // when empty); empty when that is not an indexed description column.
    QString BuildUnnamedSql(const QString& AField);
    bool ServerNumbersRows() const;
    // The nearest kept anchor before the row AOffset, nearer than the first
    // row; none when the anchors are not those of the current list.
    std::optional<TPageAnchor> NearestAnchor(qint64 AOffset);
    // The walk's rows from the anchor on, in the list's order.
    QString AnchorCondition(
        const QString& AValueExpression, const QString& AIdExpression, const TPageAnchor& AAnchor);
    // The first ALimit keys by id of the rows without a value of the sort
    // column (from the id AFromId on when not negative): kept ones when they
    // tell, otherwise read.
    QStringList NullKeys(qint64 ALimit, qint64 AFromId);
    // One of the kept keys AKeys has a description now.
    bool NamedMeanwhile(const QStringList& AKeys);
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
    QString BuildPassSql(TPass APass, qint64 ALimit, const QString& AField);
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
    // Or from an anchor, the window counted from it.
    std::optional<TPageAnchor> FWalkAnchor;
    // The window of a walk from the end or from an anchor.
    qint64 FWalkOffset = 0;
    qint64 FWalkCount = 0;
    qint64 FPassLimit = 0;  // the NullKeys pass reads that many keys
    qint64 FNullKeysFromId = -1;  // from this id on
    bool FAnchorValueFound = false;  // the Anchors pass found the sort column's expression
    QString FNullKeysField;  // of the rows without this column
    int FNullKeysLanguage = 1;  // in this language
    qint64 FProbeBound = 0;  // the ProbeKeys pass walks up to this id
    bool FProbeDescending = false;
    QString FKnownCountSql;
    int FKnownCount = -1;
    TReadsBesideCount FBeside;
    // Read for the count FAnchorsCount of FAnchorsCountSql by FAnchorsSql.
    QString FAnchorsCountSql;
    QString FAnchorsSql;
    int FAnchorsCount = -1;
    QElapsedTimer FAnchorsAge;
    QList<TPageAnchor> FAnchors;
    QString FUnnamedSql;  // read by it; by id
    int FUnnamedCount = -1;
    QElapsedTimer FUnnamedAge;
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
