#pragma once
// The read model of the shop's option values, for the options window's value
// list and the product editor's option tab.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

// The shop's option values; names per language from option_value_description ("ovd").
class TModelGetDataOptionValue : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnOptionValue(); }
    QString GetIdFieldName() const override { return ci().fnOptionValue_OptionValueId(); }
    QString GetExternalIdFieldName() const override { return ci().fnOptionValue_OptionId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

}  // namespace tb
