/*
 * Builds the category SELECT and answers tree questions from the rows it loaded. Field expressions
 * add their joins and grouping to the builder as they are asked for, and the store filter is added
 * before the SQL is built. A refresh marks the lookups stale; the next path or child walk fills
 * the three hashes in one pass over the rows, and the names and the shop URL are then made from
 * the id path. The walks therefore see only the rows that are loaded, and they share one cycle
 * flag, which each walk resets.
 */
#include "shopmodel/ModelGetDataCategory.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/IdList.h"
#include "model/ConnectionInfoBase.h"
#include "model/ModelInterfaces.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataSet.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace tb {

TModelGetDataCategory::TModelGetDataCategory(QObject* AOwner)
    : TModelGetDataWithUrlAlias(AOwner) { }

QString TModelGetDataCategory::GetMainTableName() const
{
    return ci().tnCategory();
}

QString TModelGetDataCategory::GetIdFieldName() const
{
    return ci().fnCategory_CategoryId();
}

QString TModelGetDataCategory::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& shop = ci();
    // A column of the category table itself comes first: category_description
    // has a category_id as well.
    if (IsMainTableField(AField))
        return ABuilder.mtf(AField);
    QString expression =
        AddLanguageFieldJoin(ABuilder, AField, shop.tnCategoryDescription(), QStringLiteral("cd"),
            shop.fnCategoryDescription_CategoryId(), shop.fnCategoryDescription_LanguageId());
    if (!expression.isEmpty())
        return expression;
    const QString id = ABuilder.mtf(shop.fnCategory_CategoryId());
    // The two left joins multiply rows: 2 children and 3 products give 6 joined rows, so the
    // counts add up to 12. That does no harm, because the sum is only compared with 0. A category
    // with neither has NULL on both sides, which COUNT skips, and yields 0.
    if (AField.compare(shop.dfCategory_HasChild(), Qt::CaseInsensitive) == 0) {
        ABuilder.AddLeftJoin(shop.tnCategory(), QStringLiteral("c2"),
            id + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(QStringLiteral("c2"), shop.fnCategory_ParentId()));
        ABuilder.AddLeftJoin(shop.tnProductToCategory(), QStringLiteral("ptc"),
            id + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(
                    QStringLiteral("ptc"), shop.fnProductToCategory_CategoryId()));
        ABuilder.AddGroupCondition(id);
        return QStringLiteral("IF(COUNT(ptc.`%1`) + COUNT(c2.`%2`) > 0, 1, 0)")
            .arg(shop.fnProductToCategory_CategoryId(), shop.fnCategory_CategoryId());
    }
    if (AField.compare(shop.dfCategory_ProductsCount(), Qt::CaseInsensitive) == 0) {
        ABuilder.AddInnerJoin(shop.tnProductToCategory(), QStringLiteral("ptc"),
            id + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(
                    QStringLiteral("ptc"), shop.fnProductToCategory_CategoryId()));
        // Grouping by the category id makes COUNT work per category instead of over the whole
        // result.
        ABuilder.AddGroupCondition(id);
        return QStringLiteral("COUNT(ptc.%1)").arg(shop.fnProductToCategory_CategoryId());
    }
    expression = TModelGetDataWithUrlAlias::GetFieldExpression(ABuilder, AField);
    if (!expression.isEmpty())
        return expression;
    // A constant column: every row starts as not assigned, and no table is read for it.
    if (AField.compare(shop.fnDFAssigned(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("0");
    return {};
}

void TModelGetDataCategory::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    TModelGetDataWithUrlAlias::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
    const TOCConnectionInfo& shop = ci();
    ABuilder.AddOrderCondition(ABuilder.mtf(shop.fnCategory_CategoryId()));
    // Store id 0 is a valid store and is filtered like the others; a negative id adds no join, so
    // the categories of all stores remain.
    if (FFilterByActiveStore && shop.ActiveStoreId() >= 0) {
        ABuilder.AddInnerJoin(shop.tnCategoryToStore(), QStringLiteral("CTS"),
            ABuilder.mtf(shop.fnCategory_CategoryId()) + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(QStringLiteral("CTS"), shop.fnCategoryToStore_CategoryId())
                + QStringLiteral(" AND ")
                + TSelectSQLBuilder::tf(QStringLiteral("CTS"), shop.fnCategoryToStore_StoreId())
                + QStringLiteral(" = ") + QString::number(shop.ActiveStoreId()));
    }
}

void TModelGetDataCategory::AfterRefreshQuery()
{
    TModelGetDataWithUrlAlias::AfterRefreshQuery();
    FLookupsBuilt = false;
}

void TModelGetDataCategory::EnsureLookups() const
{
    if (FLookupsBuilt)
        return;
    // Set before the early returns below, so a closed model or rows without the id or parent
    // column leave empty lookups that are not tried again until a refresh or InvalidateLookups.
    FLookupsBuilt = true;
    FILParentId.clear();
    FILChildCat.clear();
    FILCatName.clear();
    if (!Active())
        return;
    const TDataSet& data = DataSet().Data();
    const TOCConnectionInfo& shop = ci();
    const TDataField* id = data.findField(shop.fnCategory_CategoryId());
    const TDataField* parent = data.findField(shop.fnCategory_ParentId());
    const TDataField* name = data.findField(shop.fnCategoryDescription_Name());
    if (!id || !parent)
        return;
    auto& rows = const_cast<TDataSet&>(data);
    for (qsizetype row = 0; row < data.recordCount(); ++row) {
        bool ok = false;
        const int category = rows.valueAt(row, id->index()).toInt(&ok);
        if (!ok)
            continue;
        // A NULL parent converts to 0 and so counts as top level.
        const int parentId = rows.valueAt(row, parent->index()).toInt();
        // The first row of an id wins. A repeated row would otherwise list the category twice
        // among its parent's children.
        if (!FILParentId.contains(category)) {
            FILParentId.insert(category, parentId);
            FILChildCat[parentId].append(category);
        }
        // The name column is optional: without it the id walks still work, and the names in a path
        // come out empty.
        if (name && !FILCatName.contains(category))
            FILCatName.insert(category, rows.valueAt(row, name->index()).toString());
    }
}

// Climbs from the category to its top parent. With 5 under 3, 3 under 1 and 1 at the top, category
// 5 gives 1, 3, 5, or 5, 3, 1 with AReverce. An id that is not loaded gives a path of just itself.
void TModelGetDataCategory::GetCategoryPathId(int ACatId, QList<int>& AIdList, bool AReverce) const
{
    EnsureLookups();
    FCycleSeen = false;
    AIdList.clear();
    AIdList.append(ACatId);
    QSet<int> seen{ACatId};
    int parent = FILParentId.value(ACatId, 0);
    while (parent > 0) {
        // Without this test a circle would never end. If 7 and 8 are each other's parent, the walk
        // from 7 yields 8, 7, then meets 7 again, sets the flag and stops.
        if (seen.contains(parent)) {
            FCycleSeen = true;
            break;
        }
        seen.insert(parent);
        if (AReverce)
            AIdList.append(parent);
        else
            AIdList.prepend(parent);
        parent = FILParentId.value(parent, 0);
    }
}

QString TModelGetDataCategory::GetCategoryPath(int ACategoryId) const
{
    QList<int> path;
    GetCategoryPathId(ACategoryId, path, false);
    QStringList names;
    // A category without a known name adds an empty part, so the number of slashes still matches
    // the depth.
    for (const int id : path)
        names.append(FILCatName.value(id));
    return names.join(QLatin1Char('/'));
}

bool TModelGetDataCategory::GetChildCategories(
    int ACategoryId, QList<int>* AList, bool ARecursive) const
{
    if (!AList)
        return false;
    AList->clear();
    EnsureLookups();
    FCycleSeen = false;
    // The start id counts as seen, so a category is never listed among its own descendants, even
    // when the parents run in a circle.
    QSet<int> seen{ACategoryId};
    auto addChildrenOf = [&](int parent) {
        for (const int child : FILChildCat.value(parent)) {
            if (seen.contains(child)) {
                FCycleSeen = true;
                continue;
            }
            seen.insert(child);
            AList->append(child);
        }
    };
    addChildrenOf(ACategoryId);
    if (ARecursive) {
        // The list serves as the queue: it grows while the loop runs, so the size is read again at
        // each step and an index is used, as appending may move the elements. With 2 and 3 under
        // 1, and 4 under 2, category 1 gives 2, 3, 4.
        for (qsizetype i = 0; i < AList->size(); ++i)
            addChildrenOf(AList->at(i));
    }
    return !AList->isEmpty();
}

bool TModelGetDataCategory::GetChildCategories(QList<int>* AList, bool ARecursive) const
{
    // An id that does not convert becomes 0, under which the top-level categories are filed.
    return GetChildCategories(GetId().toInt(), AList, ARecursive);
}

QString TModelGetDataCategory::GetCategoryViewURL() const
{
    QList<int> path;
    GetCategoryPathId(GetId().toInt(), path, false);
    QStringList ids;
    for (const int id : path)
        ids.append(QString::number(id));
    // The path 1, 3, 5 becomes "path=1_3_5". Trailing slashes of the store URL are cut so that
    // exactly one stands before "index.php".
    return QStringLiteral("%1/index.php?route=product/category&path=%2")
        .arg(QString(ci().StoreUrl()).remove(QRegularExpression(QStringLiteral("/+$"))),
            ids.join(QLatin1Char('_')));
}

std::unique_ptr<TDataSet> OpenCategoryAssignmentRows(TConnectionInfoBase& AShop, int ALanguageId)
{
    // UNION matches columns by position, so the fixed row must keep the order id, parent, name,
    // top, Assigned. The left join keeps categories that have no description in the language, with
    // a NULL name.
    return AShop.smc()->OpenQuery(
        QStringLiteral("SELECT c.category_id, c.parent_id, cd.name, c.top, 0 AS Assigned FROM "
                       "/*PREFIX*/category AS c LEFT JOIN /*PREFIX*/category_description AS cd "
                       "ON ((c.category_id = cd.category_id) AND (cd.language_id = %1)) "
                       "UNION SELECT -1, 0, 'None (make parent)', 1, 0")
            .arg(ALanguageId));
}

}  // namespace tb
