/*
 * Builds small pieces of SQL text and table lists for the product models. The id list and the id
 * condition work on their arguments alone, while the table list is read from the connected schema.
 */
#include "shopmodel/ProductModelSql.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "model/OCConnectionInfo.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace tb {

QString IdListSql(QList<int> AIds)
{
    if (AIds.isEmpty())
        return QStringLiteral("Null");
    // Sorting makes the text independent of the caller's order; duplicates stay, so 7, 3, 3 gives
    // "3,3,7".
    std::sort(AIds.begin(), AIds.end());
    QStringList parts;
    parts.reserve(AIds.size());
    for (int id : AIds)
        parts.append(QString::number(id));
    return parts.join(u',');
}

void AddEditedIdCondition(
    TSQLJoinConditionBuilder& AJoin, const QString& AField, bool AWithParam, const QVariant& AId)
{
    if (AWithParam)
        AJoin.AddJoinTableParamCondition(AField);
    else
        AJoin.AddJoinTableCondition(AField, AId);
}

QStringList ProductTablesOfSchema(const TOCConnectionInfo& AShop, const QStringList& AExcept)
{
    const TDatabaseInfo* schema = AShop.dbi();
    const QString product = AShop.tnProduct();
    const QString column = AShop.fnProduct_ProductId();
    if (schema == nullptr || product.isEmpty() || column.isEmpty())
        return {};
    const QString prefix = AShop.Prefix();
    QStringList names;
    schema->ListTables(names);
    QStringList tables;
    for (const QString& name : std::as_const(names)) {
        if (!name.startsWith(prefix))
            continue;
        const QString table = name.mid(prefix.size());
        // The underscore matters: with "product" as the base name, "product_image" passes but
        // "products" does not.
        if (table != product && !table.startsWith(product + QLatin1Char('_')))
            continue;
        // The schema is asked by the full name, whereas AExcept and the result go without the
        // prefix.
        const TTableInfos* info = schema->GetTable(name);
        if (info != nullptr && info->FieldExist(column) && !AExcept.contains(table))
            tables.append(table);
    }
    tables.sort();
    return tables;
}

}  // namespace tb
