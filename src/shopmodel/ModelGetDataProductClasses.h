#pragma once
// The read models of the shop's layouts, length classes and weight classes.
// Length and weight classes read their title in the store languages.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataLayout : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnLayout(); }
    QString GetIdFieldName() const override { return ci().fnLayout_LayoutId(); }
};

class TModelGetDataLengthClass : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnLengthClass(); }
    QString GetIdFieldName() const override { return ci().fnLengthClass_LengthClassId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

class TModelGetDataWeightClass : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnWeightClass(); }
    QString GetIdFieldName() const override { return ci().fnWeightClass_WeightClassId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

}  // namespace tb
