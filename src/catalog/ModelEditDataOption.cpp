/*
 * Edits shop options and their values on top of the attribute models' base, which handles the
 * names per language. What is added here is the option id that a value's name rows carry besides
 * the value's own row: when a value moves to another option or a name is written, both have to
 * name the same option. Deletes reach into the product tables as well, and ProductCount tells how
 * many products use the given options or values.
 */
#include "catalog/ModelEditDataOption.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/IdList.h"
#include "model/OptionTypes.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

namespace {

const QString kOptionImagePrefix = QStringLiteral("options/");

TIdList ToIdList(const QList<int>& AIds)
{
    TIdList ids;
    for (int id : AIds)
        ids.Add(id);
    return ids;
}

// The number of distinct products of the rows of ATable whose AField is one of AIds.
int CountProducts(const TOCConnectionInfo& AShop, const QString& ATable,
    const QString& AProductField, const QString& AField, const QList<int>& AIds)
{
    // An empty selection is answered without a query, since an IN list needs at least one id.
    if (AIds.isEmpty())
        return 0;
    TSelectSQLBuilder query(ATable, AShop.Prefix(), QStringLiteral("t"));
    // DISTINCT counts a product once however many of the ids it uses: if product 8 has options 3
    // and 5 and product 9 has option 3, three rows match but the result is 2.
    query.AddSelectFieldExp(QStringLiteral("COUNT(DISTINCT ")
        + TSelectSQLBuilder::tf(QStringLiteral("t"), AProductField) + QLatin1Char(')'));
    query.AddWhereConditionIn(QStringLiteral("t"), AField, ToIdList(AIds).Ids());
    const auto rows = AShop.smc()->Query(query.ToString());
    return rows->rowCount() > 0 ? rows->value(0, 0).toInt() : 0;
}

}  // namespace

// --- Options -----------------------------------------------------------------------------

int TModelEditDataOption::ProductCount(const QList<int>& AIds) const
{
    return CountProducts(ci(), ci().tnProductOption(), ci().fnProductOption_ProductId(),
        ci().fnProductOption_OptionId(), AIds);
}

void TModelEditDataOption::InitNewRecord()
{
    TModelEditDataAttributeBase::InitNewRecord();
    // Set after the base has prepared the record, so a new option starts with the select type.
    SetFieldValue(ci().fnOption_Type(), OptionTypeToString(otSelect));
}

bool TModelEditDataOption::AddDeleteChanges(const QList<int>& AIds)
{
    const TOCConnectionInfo& c = ci();
    TIdList options = ToIdList(AIds);
    const QString optionIds = options.ToString();
    // The values' names go by the values' ids: a name row may still carry an
    // option the value has left.
    TSelectSQLBuilder query(c.tnOptionValue(), c.Prefix(), QStringLiteral("t"));
    // The value ids are collected before the value rows are put up for deletion, because those
    // rows are what links a value to its option.
    query.AddSelectField(QStringLiteral("t"), c.fnOptionValue_OptionValueId());
    query.AddWhereConditionIn(QStringLiteral("t"), c.fnOptionValue_OptionId(), options.Ids());
    TIdList values;
    const auto rows = c.smc()->Query(query.ToString());
    for (int row = 0; row < rows->rowCount(); ++row)
        values.Add(rows->value(row, 0));
    const QString valueIds = values.ToString();
    DeleteByField(c.tnOptionDescription(), c.fnOptionDescription_OptionId(), optionIds);
    DeleteByField(c.tnOptionValue(), c.fnOptionValue_OptionId(), optionIds);
    DeleteByField(
        c.tnOptionValueDescription(), c.fnOptionValueDescription_OptionValueId(), valueIds);
    DeleteByField(c.tnProductOption(), c.fnProductOption_OptionId(), optionIds);
    DeleteByField(c.tnProductOptionValue(), c.fnProductOptionValue_OptionId(), optionIds);
    // Deleting by option alone could miss rows. If value 12 now belongs to option 3 but a product
    // row still names option 2 for it, only the delete by value id finds that row.
    DeleteByField(c.tnProductOptionValue(), c.fnProductOptionValue_OptionValueId(), valueIds);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

// --- Values ------------------------------------------------------------------------------

int TModelEditDataOptionValue::ProductCount(const QList<int>& AIds) const
{
    // Counts through the value rows of the products, so a product that has the option but none of
    // the given values is not included.
    return CountProducts(ci(), ci().tnProductOptionValue(), ci().fnProductOptionValue_ProductId(),
        ci().fnProductOptionValue_OptionValueId(), AIds);
}

void TModelEditDataOptionValue::InitNewRecord()
{
    TModelEditDataAttributeBase::InitNewRecord();
    // Without a selected option the value has none yet (the column takes no NULL).
    const bool linked = FLinkedIdList && FLinkedIdList->Count() > 0;
    // The first selected option wins: with options 5 and 8 selected, the new value belongs to 5.
    SetFieldValue(ci().fnOptionValue_OptionId(), linked ? FLinkedIdList->Ids().at(0) : 0);
    // The column has no default either.
    SetFieldValue(ci().fnOptionValue_Image(), QString());
}

QVariant TModelEditDataOptionValue::OptionIdAfter(const TDataChangeOperator& AMain, int AId)
{
    // A pending change comes before the loaded data: for a value being moved from option 3 to 5
    // the answer must be 5, while the loaded row may still say 3.
    const QString option = ci().fnOptionValue_OptionId();
    for (const TFieldChange& change : AMain.Item.Changes)
        if (change.Field == option)
            return change.NewValue;
    // The loaded row of that value (several are loaded in a bulk edit).
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return {};
    const TDataField* id = data.findField(IdFieldName());
    const TDataField* field = data.findField(option);
    if (id == nullptr || field == nullptr)
        return {};
    // Rows are matched by id and not by the current position, as each value of a bulk edit may
    // belong to a different option.
    for (qsizetype row = 0; row < data.recordCount(); ++row)
        if (data.value(row, id->index()).toInt() == AId)
            return data.value(row, field->index());
    // An invalid result tells AddDescriptionChanges to leave the option column out.
    return {};
}

void TModelEditDataOptionValue::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    const TOCConnectionInfo& c = ci();
    if (AChange.TableIs(c.tnOptionValue()) && !AChange.KindIs(TUpdateKind::ukDelete)) {
        // The image is dealt with before the base prepares the same change, so the base works on
        // what the upload has left in it.
        UploadChangedImage(AChange, c.fnOptionValue_Image(), kOptionImagePrefix);
        // A value moved to another option takes all its name rows along,
        // also those of the languages whose names did not change.
        if (AChange.KindIs(TUpdateKind::ukModify) && AChange.FindChange(c.fnOptionValue_OptionId())
            && AChange.CurrentValueChanged() && AChange.ChangesManager()) {
            // FindChange in the condition above selects the change that CurrentValueChanged and
            // CurrentChange then refer to, so it has to come first.
            const TFieldChange moved = *AChange.CurrentChange();
            TDataChangeOperator rows;
            rows.New(this);
            rows.SetKind(TUpdateKind::ukModify);
            rows.SetTable(c.tnOptionValueDescription());
            // The value id is the only key given, with no language, so one update reaches the name
            // rows of all languages. Moving value 12 from option 3 to 5 changes every name row of
            // 12.
            rows.AddID(c.fnOptionValueDescription_OptionValueId(), AId, OneIdCondition());
            rows.AddChange(c.fnOptionValueDescription_OptionId(), moved.OldValue, moved.NewValue);
            AChange.ChangesManager()->Commit(rows.Item);
        }
    }
    // Runs for other tables and for deletes too. For a changed name the base builds the
    // description row and calls AddDescriptionChanges on it.
    TModelEditDataAttributeBase::PrepareChangeForPost(AChange, AId, AHandled);
}

void TModelEditDataOptionValue::AddDescriptionChanges(
    TDataChangeOperator& ARow, const TDataChangeOperator& AMain, int AId)
{
    // A name row written (a new language's row too) names the value's option.
    const QVariant option = OptionIdAfter(AMain, AId);
    // A null option is not written, so a name row never gets an empty option from here. The old
    // value is left blank because the option the row had before is not looked up.
    if (!option.isNull())
        ARow.AddChange(ci().fnOptionValueDescription_OptionId(), QVariant(), option);
}

bool TModelEditDataOptionValue::AddDeleteChanges(const QList<int>& AIds)
{
    const TOCConnectionInfo& c = ci();
    // Only rows tied to the value ids are covered here; the option itself and its other values
    // stay.
    const QString ids = ToIdList(AIds).ToString();
    DeleteByField(c.tnOptionValueDescription(), c.fnOptionValueDescription_OptionValueId(), ids);
    DeleteByField(c.tnProductOptionValue(), c.fnProductOptionValue_OptionValueId(), ids);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

}  // namespace tb
