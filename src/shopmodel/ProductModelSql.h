#pragma once
// Small SQL pieces the product models share.
// Thread: any.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace tb {

class TOCConnectionInfo;
class TSQLJoinConditionBuilder;

// Ascending comma-separated ids, "Null" for none (an IN over it matches
// nothing).
QString IdListSql(QList<int> AIds);

// alias.<field> = the edited id: the parameter ":<field>" while only the
// statement's text is built, else the id's literal.
void AddEditedIdCondition(
    TSQLJoinConditionBuilder& AJoin, const QString& AField, bool AWithParam, const QVariant& AId);

// The product tables of the connected schema ("product" and every
// "product_..." table) that have the product id column, named without the
// table prefix, by name, leaving out those of AExcept. Tables of other
// entities that name a product (orders, returns, carts, wish lists,
// reviews) are none of them: a product delete keeps their rows.
QStringList ProductTablesOfSchema(const TOCConnectionInfo& AShop, const QStringList& AExcept = {});

}  // namespace tb
