#pragma once
// The read models of one product's options and option values, as an order
// line's option choice reads them (and the product copy and the option-value
// container of the add-ons): product_option with the option's type and name,
// product_option_value with the value's name, in the values' sort order.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"
#include "model/OptionTypes.h"

namespace tb {

// product_option rows; filtered by external ids they are the options of
// those products.
class TModelGetDataProductOption : public TOCModelGetDataBase {
public:
    explicit TModelGetDataProductOption(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    QString GetExternalIdFieldName() const override;
};

// The options with their type ("o") and their name in the current shop
// language ("od"), in the options' sort order as the storefront lists them,
// and the properties of the current row.
class TModelGetDataProductOptionFull : public TModelGetDataProductOption {
public:
    explicit TModelGetDataProductOptionFull(QObject* AOwner = nullptr);

    int OptionId() const;
    QString OptionName() const;
    // The type text as the enumeration; otNone for a text it does not know.
    TOptionType OptionType() const;
    int ProductId() const;
    // True only when the column holds 1.
    bool OptionRequired() const;
    QString OptionValue() const;
    // The name of the product_option value column in this shop's release
    // ("option_value" before 2.0, "value" after): the edit buffer of a
    // choice.
    QString OptionValueField() const;

protected:
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;

private:
    void JoinOption(TSelectSQLBuilder& ABuilder);
};

// product_option_value rows of the products filtered by external id, in the
// order of their option value's sort_order ("ov"); a field that is no
// column of product_option_value but one of option_value_description comes
// from that table in the field's language ("ovd").
class TModelGetDataProductOptionValue : public TOCModelGetDataBase {
public:
    explicit TModelGetDataProductOptionValue(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override { return FIdFieldName; }
    QString GetExternalIdFieldName() const override;
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;

private:
    // Switched to option_value_id while the description join is built.
    QString FIdFieldName;
};

}  // namespace tb
