/*
 * Gives the product models id lists and join conditions for their SQL.
 */
#include "products/ProductModelSql.h"

#include "db/SelectSQLBuilder.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace tb {

QString IdListSql(QList<int> AIds)
{
    if (AIds.isEmpty())
        return QStringLiteral("Null");
    // AIds is a copy, so the caller's order survives; duplicates stay: 7, 3, 7 gives "3,7,7".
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

}  // namespace tb
