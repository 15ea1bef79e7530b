/*
 * Builds the statements that read products' options and option values with their names, and gives
 * typed access to the current option row. Fields outside the main tables are resolved in
 * GetFieldExpression, which adds the join it needs and returns the column under that join's alias.
 * DoBeforeBuildSQL adds the sort order taken from the shop's option and option value tables. Both
 * steps write to the same builder, so they share the fixed aliases below.
 */
#include "shopmodel/ModelGetDataProductOption.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/ScopeGuard.h"
#include "shopmodel/OldModelSupport.h"

namespace tb {

namespace {

// The join and each expression that reads from it must use the same alias, so the aliases are
// named once here.
const QString kProductOptionTypeAlias = QStringLiteral("o");
const QString kProductOptionNameAlias = QStringLiteral("od");
const QString kProductOptionValueAlias = QStringLiteral("ov");

}  // namespace

// --- product_option ------------------------------------------------------------------------

TModelGetDataProductOption::TModelGetDataProductOption(QObject* AOwner)
    : TOCModelGetDataBase(AOwner)
{
    DataFields().Add(ci().fnProductOption_ProductId());
}

QString TModelGetDataProductOption::GetMainTableName() const
{
    return ci().tnProductOption();
}

QString TModelGetDataProductOption::GetIdFieldName() const
{
    return ci().fnProductOption_ProductOptionId();
}

QString TModelGetDataProductOption::GetExternalIdFieldName() const
{
    return ci().fnProductOption_ProductId();
}

TModelGetDataProductOptionFull::TModelGetDataProductOptionFull(QObject* AOwner)
    : TModelGetDataProductOption(AOwner)
{
    // The type and the name are not columns of product_option; listing them here makes
    // GetFieldExpression add their joins.
    for (const QString& field :
        {ci().fnProductOption_ProductOptionId(), ci().fnProductOption_ProductId(),
            ci().fnProductOption_OptionId(), ci().fnOptionDescription_Name(), ci().fnOption_Type(),
            OptionValueField(), ci().fnProductOption_Required()})
        DataFields().Add(field);
}

QString TModelGetDataProductOptionFull::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const QString optionId = ABuilder.mtf(ci().fnProductOption_OptionId());
    if (AField == ci().fnOption_Type()) {
        JoinOption(ABuilder);
        return TSelectSQLBuilder::tf(kProductOptionTypeAlias, AField);
    }
    // The language belongs to the join condition and not to a filter on the rows, so an option
    // without a name in the current language still appears, with a NULL name. The first arg call
    // fills %1 to %3 together and the second fills %4: for language 2 the condition ends in "=
    // 2)".
    if (AField == ci().fnOptionDescription_Name()) {
        ABuilder.AddLeftJoin(ci().tnOptionDescription(), kProductOptionNameAlias,
            QStringLiteral("(%1 = %2) AND (%3 = %4)")
                .arg(TSelectSQLBuilder::tf(
                         kProductOptionNameAlias, ci().fnOptionDescription_OptionId()),
                    optionId,
                    TSelectSQLBuilder::tf(
                        kProductOptionNameAlias, ci().fnOptionDescription_LanguageId()))
                .arg(OldCurrentLanguage(ci())));
        return TSelectSQLBuilder::tf(kProductOptionNameAlias, AField);
    }
    return TModelGetDataProductOption::GetFieldExpression(ABuilder, AField);
}

// Called for the type field and again for the default order, each time with the same table, alias
// and condition.
void TModelGetDataProductOptionFull::JoinOption(TSelectSQLBuilder& ABuilder)
{
    ABuilder.AddLeftJoin(ci().tnOption(), kProductOptionTypeAlias,
        QStringLiteral("(%1 = %2)")
            .arg(TSelectSQLBuilder::tf(kProductOptionTypeAlias, ci().fnOption_OptionId()),
                ABuilder.mtf(ci().fnProductOption_OptionId())));
}

void TModelGetDataProductOptionFull::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    // The default order applies to the main statement alone, and only when the requested order
    // field cannot be used. The join is repeated here because the sort needs the option table even
    // if the type field is not read.
    if (ABuildSQLType == bstMainSQL && !CanOrderByField(OrderByField())) {
        JoinOption(ABuilder);
        ABuilder.AddOrderCondition(
            TSelectSQLBuilder::tf(kProductOptionTypeAlias, ci().fnOption_SortOrder()));
        // Options of equal sort order follow their id, so their order stays the same between
        // reads.
        ABuilder.AddOrderCondition(ABuilder.mtf(GetIdFieldName()));
    }
    TModelGetDataProductOption::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
}

int TModelGetDataProductOptionFull::OptionId() const
{
    return FieldAsIntDef(ci().fnProductOption_OptionId(), 0);
}

QString TModelGetDataProductOptionFull::OptionName() const
{
    return FieldAsString(ci().fnOptionDescription_Name());
}

TOptionType TModelGetDataProductOptionFull::OptionType() const
{
    // Works on the type text that the join on the option table supplies.
    return StringToOptionType(FieldAsString(ci().fnOption_Type()));
}

int TModelGetDataProductOptionFull::ProductId() const
{
    return FieldAsIntDef(ci().fnProductOption_ProductId(), 0);
}

bool TModelGetDataProductOptionFull::OptionRequired() const
{
    // The default of 0 makes a row without a usable number count as not required.
    return FieldAsIntDef(ci().fnProductOption_Required(), 0) == 1;
}

QString TModelGetDataProductOptionFull::OptionValue() const
{
    return FieldAsString(OptionValueField());
}

QString TModelGetDataProductOptionFull::OptionValueField() const
{
    return ci().fnProductOption_OptionValue();
}

// --- product_option_value ------------------------------------------------------------------

TModelGetDataProductOptionValue::TModelGetDataProductOptionValue(QObject* AOwner)
    : TOCModelGetDataBase(AOwner), FIdFieldName(ci().fnProductOptionValue_ProductOptionValueId())
{
    DataFields().Add(ci().fnProductOptionValue_ProductOptionId());
    DataFields().Add(ci().fnProductOptionValue_ProductId());
}

QString TModelGetDataProductOptionValue::GetMainTableName() const
{
    return ci().tnProductOptionValue();
}

QString TModelGetDataProductOptionValue::GetExternalIdFieldName() const
{
    return ci().fnProductOptionValue_ProductId();
}

QString TModelGetDataProductOptionValue::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // Columns of the table itself are settled first, so the id field is switched for description
    // fields alone.
    if (IsMainTableField(AField))
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    // The description is joined on the value's option_value_id.
    const QString kept = FIdFieldName;
    // The guard is set before the switch and runs after the return value is built, so the id field
    // is put back on every way out, an exception included.
    const TScopeExit restore([&] { FIdFieldName = kept; });
    // AddLanguageFieldJoin takes the model's id field as its side of the join; with
    // product_option_value_id left in place it would compare ids of two different kinds.
    FIdFieldName = ci().fnProductOptionValue_OptionValueId();
    return AddLanguageFieldJoin(ABuilder, AField, ci().tnOptionValueDescription(),
        QStringLiteral("ovd"), ci().fnOptionValueDescription_OptionValueId(),
        ci().fnOptionValueDescription_LanguageId());
}

void TModelGetDataProductOptionValue::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    // The join is added for every kind of statement, while the order below is for the main one.
    ABuilder.AddLeftJoin(ci().tnOptionValue(), kProductOptionValueAlias,
        QStringLiteral("(%1 = %2)")
            .arg(
                TSelectSQLBuilder::tf(kProductOptionValueAlias, ci().fnOptionValue_OptionValueId()),
                ABuilder.mtf(ci().fnProductOptionValue_OptionValueId())));
    // FIdFieldName also breaks ties here, so it has to hold product_option_value_id again by this
    // time.
    if (ABuildSQLType == bstMainSQL) {
        ABuilder.AddOrderCondition(
            TSelectSQLBuilder::tf(kProductOptionValueAlias, ci().fnOptionValue_SortOrder()));
        // Values of equal sort order keep one order from read to read.
        ABuilder.AddOrderCondition(ABuilder.mtf(FIdFieldName));
    }
    TOCModelGetDataBase::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
}

}  // namespace tb
