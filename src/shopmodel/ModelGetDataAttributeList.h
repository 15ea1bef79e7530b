#pragma once
// TModelGetDataAttributeList: the shop's attributes with their name and
// their group's name in the current store language, the list the product
// editor's attribute tab adds from.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataAttributeList : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnAttribute(); }
    QString GetIdFieldName() const override { return ci().fnAttribute_AttributeId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

}  // namespace tb
