#pragma once
// The read models of the catalogue's lookups: stock statuses (the current
// language's rows only), tax classes and options (named per language from
// option_description). No widgets. Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataStockStatus : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnStockStatus(); }
    QString GetIdFieldName() const override { return ci().fnStockStatus_StockStatusId(); }
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;
};

class TModelGetDataTaxClass : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnTaxClass(); }
    QString GetIdFieldName() const override { return ci().fnTaxClass_TaxClassId(); }
};

// The shop's options; names per language from option_description ("od").
class TModelGetDataOption : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnOption(); }
    QString GetIdFieldName() const override { return ci().fnOption_OptionId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

}  // namespace tb
