#pragma once
// Small SQL pieces the product models share.
// Thread: any.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

class TSQLJoinConditionBuilder;

// Ascending comma-separated ids, "Null" for none (an IN over it matches
// nothing).
QString IdListSql(QList<int> AIds);

// alias.<field> = the edited id: the parameter ":<field>" while only the
// statement's text is built, else the id's literal.
void AddEditedIdCondition(
    TSQLJoinConditionBuilder& AJoin, const QString& AField, bool AWithParam, const QVariant& AId);

}  // namespace tb
