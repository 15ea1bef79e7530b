#pragma once
// A product list the way the catalogue's read models are built: the
// product table with the current language's name joined from the
// descriptions, and the date added as its date filter.

#include "db/SelectSQLBuilder.h"
#include "model/OCModelGetDataBase.h"

namespace tb::modeltest {

class ProductTestModel : public tb::TOCModelGetDataBase {
public:
    explicit ProductTestModel(QObject* AOwner) : TOCModelGetDataBase(AOwner)
    {
        DataFields().Add(ci().fnProduct_ProductId());
        DataFields().Add(ci().fnProduct_Model());
        DataFields().Add(ci().fnProductDescription_Name());
    }

protected:
    QString GetMainTableName() const override { return ci().tnProduct(); }
    QString GetIdFieldName() const override { return ci().fnProduct_ProductId(); }
    QString GetDateFilterFieldName() const override { return ci().fnProduct_DateAdded(); }
    QString GetFieldExpression(tb::TSelectSQLBuilder& ABuilder, const QString& AField) override
    {
        QString base = AField;
        QVariant language;
        ci().sl()->ExtractFieldName(base, language);
        if (base == ci().fnProductDescription_Name())
            return AddLanguageFieldJoin(ABuilder, AField, ci().tnProductDescription(),
                QStringLiteral("pd"), ci().fnProductDescription_ProductId(),
                ci().fnProductDescription_LanguageId());
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    }
};

}  // namespace tb::modeltest
