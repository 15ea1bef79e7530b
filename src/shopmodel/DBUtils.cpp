/*
 * Builds the SQL that deletes categories and products or rewrites category paths, and runs it as
 * scripts. GetDeleteSql returns an empty string for a table the shop lacks and ExecuteScript drops
 * empty statements, so the delete methods can name tables of several shop releases without testing
 * for them. Path work first loads the categories into a model and walks the tree there. Order
 * matters in two places: parents are changed before Rebuild reads the tree afresh, and product
 * links are read before the products are deleted.
 */
#include "shopmodel/DBUtils.h"

#include "db/DatabaseInfo.h"
#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/SharedApplierBase.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "shopmodel/ProductModelSql.h"

#include <QtCore/QSet>

namespace tb {

namespace {

// Rows of one INSERT of category_path.
constexpr int kPathRowsPerInsert = 1000;

QString InCondition(const QString& AField, const TIdList& AIds)
{
    TIdList ids = AIds;
    return QStringLiteral("`%1` IN (%2)").arg(AField, ids.ToString());
}

// The keyword rows of the entities: query = '<field>=<id>' for every id.
QString KeywordCondition(
    const QString& AQueryField, const QString& AEntityField, const TIdList& AIds)
{
    QStringList queries;
    for (const qint32 id : AIds.Ids())
        queries.append(QStringLiteral("'%1=%2'").arg(AEntityField).arg(id));
    // For the entity field product_id and the ids 5 and 8 the list reads
    // 'product_id=5','product_id=8'. The quotes are needed because the column is compared with
    // text.
    return QStringLiteral("`%1` IN (%2)").arg(AQueryField, queries.join(QLatin1Char(',')));
}

}  // namespace

// --- Base ------------------------------------------------------------------------------------

bool TOcDbUtilsBase::HasTable(const QString& ATableName) const
{
    // An empty table name or missing database information counts as "no such table", which turns
    // the delete for it into nothing.
    return !ATableName.isEmpty() && ci().dbi() && ci().dbi()->TableExist(ATableName, true);
}

QString TOcDbUtilsBase::GetDeleteSql(const QString& ATableName, const QString& ACondition)
{
    if (!HasTable(ATableName))
        return {};
    return QStringLiteral("DELETE FROM %1%2 WHERE %3").arg(ci().Prefix(), ATableName, ACondition);
}

// When a shop has both tables, the second is not looked at, so keyword rows are deleted from the
// first alone.
QString TOcDbUtilsBase::UrlAliasTable() const
{
    if (HasTable(ci().tnSeoUrl()))
        return ci().tnSeoUrl();
    if (HasTable(ci().tnUrlAlias()))
        return ci().tnUrlAlias();
    return {};
}

void TOcDbUtilsBase::ExecuteScript(const QStringList& AStatements)
{
    QStringList script;
    for (const QString& statement : AStatements)
        if (!statement.trimmed().isEmpty())
            script.append(statement);
    // Without a server connection the script is not run and the caller gets no error.
    if (script.isEmpty() || !ci().smc())
        return;
    TSharedApplierBase applier(*ci().smc(), ci().Prefix());
    applier.ExecuteSQL(script.join(QStringLiteral(";\n")));
}

// --- Categories ------------------------------------------------------------------------------

std::unique_ptr<TModelGetDataCategory> TOcDBUtilsCategories::LoadCategories()
{
    auto categories = std::make_unique<TModelGetDataCategory>(this);
    categories->DataFields().Add(ci().fnCategory_CategoryId());
    categories->DataFields().Add(ci().fnCategory_ParentId());
    // Paging is off because a parent or child on another page would cut paths short.
    categories->SetRowsPerPage(0);
    categories->RefreshQuery();
    return categories;
}

// The position in the path becomes the level. For category 9 below 4 below 1 the rows are (9,1,0),
// (9,4,1) and (9,9,2).
void TOcDBUtilsCategories::AppendPathItems(
    const TModelGetDataCategory& ACategories, int AId, TCategoryPathList& AItems)
{
    QList<int> path;
    ACategories.GetCategoryPathId(AId, path, false);
    for (qsizetype i = 0; i < path.size(); ++i)
        AItems.append({AId, path.at(i), qint32(i)});
}

// One loaded model serves the category and its descendants, so the rows describe the same state of
// the tree. Nothing is written to the shop.
TCategoryPathList TOcDBUtilsCategories::GetCategoryPathList(int AId)
{
    const std::unique_ptr<TModelGetDataCategory> categories = LoadCategories();
    TCategoryPathList items;
    AppendPathItems(*categories, AId, items);
    QList<int> descendants;
    categories->GetChildCategories(AId, &descendants, true);
    for (const int child : std::as_const(descendants))
        AppendPathItems(*categories, child, items);
    return items;
}

void TOcDBUtilsCategories::Rebuild(const TIdList& AIdList)
{
    const QString table = ci().tnCategoryPath();
    if (AIdList.Count() == 0 || !HasTable(table))
        return;
    const std::unique_ptr<TModelGetDataCategory> categories = LoadCategories();
    // The ids that really exist, used to tell them from given ids that have no category any more.
    QSet<int> known;
    for (categories->First(); !categories->Eof(); categories->Next())
        known.insert(categories->FieldAsIntDef(ci().fnCategory_CategoryId(), 0));

    // Each category once, however many of the given ones it descends from.
    TIdList touched;
    TCategoryPathList items;
    QSet<int> done;
    auto add = [&](int AId) {
        // Recorded before the test below, so that an id without a category still has its old path
        // rows deleted.
        touched.Add(AId);
        // With 4 and 9 given and 9 below 4, category 9 comes up twice but its path rows are added
        // once.
        if (done.contains(AId) || !known.contains(AId))
            return;
        done.insert(AId);
        AppendPathItems(*categories, AId, items);
    };
    for (const qint32 id : AIdList.Ids()) {
        add(id);
        QList<int> descendants;
        categories->GetChildCategories(id, &descendants, true);
        for (const int child : std::as_const(descendants))
            add(child);
    }

    // The old rows must go first: if 9 moved away from 4, inserting its new path would not remove
    // the row (9,4). The id list cannot be empty here, because an empty AIdList has already
    // returned.
    QStringList script{GetDeleteSql(table, InCondition(ci().fnCategoryPath_CategoryId(), touched))};
    const QString head = QStringLiteral("INSERT INTO %1%2 (`%3`, `%4`, `%5`) VALUES ")
                             .arg(ci().Prefix(), table, ci().fnCategoryPath_CategoryId(),
                                 ci().fnCategoryPath_PathId(), ci().fnCategoryPath_Level());
    // A row whose key already exists gets the new level instead of failing the script.
    const QString tail = QStringLiteral(" ON DUPLICATE KEY UPDATE `%1` = VALUES(`%1`)")
                             .arg(ci().fnCategoryPath_Level());
    QStringList rows;
    // Splits the rows over several INSERTs: 2500 rows become statements of 1000, 1000 and 500.
    auto flush = [&] {
        if (!rows.isEmpty())
            script.append(head + rows.join(QLatin1Char(',')) + tail);
        rows.clear();
    };
    for (const TCategoryPathItem& item : std::as_const(items)) {
        rows.append(QStringLiteral("(%1,%2,%3)").arg(item.Id).arg(item.PathId).arg(item.Level));
        if (rows.size() >= kPathRowsPerInsert)
            flush();
    }
    // Writes the last, partly filled group; after exactly 2000 rows nothing is left and no
    // statement is added.
    flush();
    ExecuteScript(script);
}

void TOcDBUtilsCategories::RemoveParenthood(const TIdList& AIdList)
{
    if (AIdList.Count() == 0)
        return;
    const TOCConnectionInfo& shop = ci();
    // The children that stay: their paths (and their descendants') start at
    // them once they are top-level categories.
    const QString parentIn = InCondition(shop.fnCategory_ParentId(), AIdList);
    // Read before the UPDATE, which sets the parent to 0 and so removes the only trace of whose
    // children they were. Children that are in AIdList themselves are left out: with 4 and 9
    // given, 9 below 4 and 12 below 9, only 12 is collected.
    TIdList children;
    {
        const std::unique_ptr<TMySqlResult> rows =
            shop.smc()->Query(QStringLiteral("SELECT `%1` FROM /*PREFIX*/%2 WHERE %3 AND NOT %4")
                                  .arg(shop.fnCategory_CategoryId(), shop.tnCategory(), parentIn,
                                      InCondition(shop.fnCategory_CategoryId(), AIdList)));
        for (int row = 0; row < rows->rowCount(); ++row)
            children.Add(rows->value(row, 0));
    }
    ExecuteScript(
        {QStringLiteral("UPDATE %1%2 SET `%3` = 0 WHERE %4")
                .arg(shop.Prefix(), shop.tnCategory(), shop.fnCategory_ParentId(), parentIn)});
    // Has to follow the UPDATE, since it loads the parents from the server again. Without
    // remaining children it returns at once.
    Rebuild(children);
    // Sent after the writes, so listeners that reload find the new tree. It goes out even if no
    // child was found, but not if a script throws.
    PubSubEntityChange()->Publish({kEntityChangeCategoriesBulk});
}

// Subcategories keep their parent id here; detaching them is the work of RemoveParenthood.
void TOcDBUtilsCategories::Delete(const TIdList& AIdList)
{
    const TOCConnectionInfo& shop = ci();
    const QString field = shop.fnCategory_CategoryId();
    const QString condition = InCondition(field, AIdList);
    QStringList script;
    // One condition serves these tables, so a table added here must name its category column as
    // the category table does.
    for (const QString& table :
        {shop.tnCategory(), shop.tnCategoryDescription(), shop.tnCategoryToLayout(),
            shop.tnCategoryToStore(), shop.tnCouponCategory(), shop.tnProductToCategory()})
        script.append(GetDeleteSql(table, condition));
    const QString keywords = UrlAliasTable();
    if (!keywords.isEmpty() && AIdList.Count() > 0)
        script.append(
            GetDeleteSql(keywords, KeywordCondition(QStringLiteral("query"), field, AIdList)));
    if (shop.StoreVersion() > 15499) {
        script.append(GetDeleteSql(shop.tnCategoryFilter(), condition));
        script.append(GetDeleteSql(shop.tnCategoryPath(), condition));
    }
    ExecuteScript(script);
}

// --- Products --------------------------------------------------------------------------------

void TOcDBUtilsProducts::DeleteAssigned(const TIdList& ACategoryIdList)
{
    if (ACategoryIdList.Count() == 0)
        return;
    const TOCConnectionInfo& shop = ci();
    TIdList categories = ACategoryIdList;
    // The grouping returns a product once even if it lies in several of the categories. A product
    // that also belongs to a category outside the list is still collected and deleted.
    const std::unique_ptr<TMySqlResult> rows = shop.smc()->Query(
        QStringLiteral("SELECT `%1` FROM /*PREFIX*/%2 WHERE `%3` IN (%4)  GROUP BY `%1` ")
            .arg(shop.fnProductToCategory_ProductId(), shop.tnProductToCategory(),
                shop.fnProductToCategory_CategoryId(), categories.ToString()));
    TIdList products;
    for (int row = 0; row < rows->rowCount(); ++row)
        products.Add(rows->value(row, 0));
    if (products.Count() > 0)
        Delete(products);
}

void TOcDBUtilsProducts::Delete(const TIdList& AIdList)
{
    if (AIdList.Count() == 0)
        return;
    const TOCConnectionInfo& shop = ci();
    const QString field = shop.fnProduct_ProductId();
    const QString condition = InCondition(field, AIdList);
    QStringList script;
    // These tables share one condition too, so their product column must have the name used in the
    // product table.
    const QStringList known = {shop.tnProduct(), shop.tnProductAttribute(),
        shop.tnProductDescription(), shop.tnProductDiscount(), shop.tnProductFilter(),
        shop.tnProductImage(), shop.tnProductOption(), shop.tnProductOptionValue(),
        shop.tnProductRecurring(), shop.tnProductRelated(), shop.tnProductReward(),
        shop.tnProductSpecial(), shop.tnProductToLayout(), shop.tnProductToStore(),
        shop.tnProductToCategory(), shop.tnProductToDownload(), shop.tnCouponProduct()};
    for (const QString& table : known)
        script.append(GetDeleteSql(table, condition));
    // The product tables of other releases and of extensions (1.5's
    // product_profile) go too.
    for (const QString& table : ProductTablesOfSchema(shop, known))
        script.append(GetDeleteSql(table, condition));
    // Other products must not keep a related product that no longer exists.
    script.append(GetDeleteSql(
        shop.tnProductRelated(), InCondition(shop.fnProductRelated_RelatedId(), AIdList)));
    const QString keywords = UrlAliasTable();
    if (!keywords.isEmpty())
        script.append(
            GetDeleteSql(keywords, KeywordCondition(QStringLiteral("query"), field, AIdList)));
    ExecuteScript(script);
}

// --- The utilities of a connection -------------------------------------------------------------

TOcDbUtils::TOcDbUtils(QObject* AOwner)
    : TOcDbUtilsBase(AOwner), FCategories(new TOcDBUtilsCategories(this)),
      FProducts(new TOcDBUtilsProducts(this))
{
}

TOcDbUtils::~TOcDbUtils()
{
    // Deleted here, while this object is still whole. A QObject that is deleted leaves its
    // parent's list of children, so the parent does not delete it a second time.
    delete FCategories;
    delete FProducts;
}

void RegisterDBUtils()
{
    // Registers a factory, not an object: every call makes new utilities, owned by the returned
    // pointer and tied to the connection information passed in.
    SetDBUtilsClass([](TOCConnectionInfo& AOwner) -> std::unique_ptr<QObject> {
        return std::make_unique<TOcDbUtils>(&AOwner);
    });
}

}  // namespace tb
