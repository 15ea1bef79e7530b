/*
 * Edits the shop's options and their values, and carries each delete or move over to the tables
 * that refer to them. Deleting adds delete items for the name rows and the products' rows before
 * the base class does its part. When a value changes its option, PrepareChangeForPost commits an
 * item for its name rows, and MoveProductRows then puts the products' rows under the new option.
 * The queries read what is stored, so the moves already made in the same post are remembered in
 * FMovedToProductOption, FMovedValues and FNextProductOptionId. BeforeCollectChanges has to clear
 * these three before each post.
 */
#include "shopmodel/ModelEditDataOption.h"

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
    // No ids means no products, answered without a query, as a condition over an empty list could
    // not select anything.
    if (AIds.isEmpty())
        return 0;
    TSelectSQLBuilder query(ATable, AShop.Prefix(), QStringLiteral("t"));
    // A product can have several matching rows but counts once: rows of products 5, 5 and 8 give
    // 2.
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
    // Set after the base class's defaults, so that this type is the one the new row keeps.
    SetFieldValue(ci().fnOption_Type(), OptionTypeToString(otSelect));
}

// Collects everything that hangs on the options: their names, their values with names, and the
// products' rows. The value ids have to be read from the server first, because the name rows of
// the values are found by them and not by the option.
bool TModelEditDataOption::AddDeleteChanges(const QList<int>& AIds)
{
    const TOCConnectionInfo& c = ci();
    TIdList options = ToIdList(AIds);
    const QString optionIds = options.ToString();
    // The values' names go by the values' ids: a name row may still carry an
    // option the value has left.
    TSelectSQLBuilder query(c.tnOptionValue(), c.Prefix(), QStringLiteral("t"));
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
    // The products' rows are matched a second time by value: a row that names another option than
    // its value belongs to would be missed by the delete above.
    DeleteByField(c.tnProductOptionValue(), c.fnProductOptionValue_OptionValueId(), valueIds);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

// --- Values ------------------------------------------------------------------------------

int TModelEditDataOptionValue::ProductCount(const QList<int>& AIds) const
{
    return CountProducts(ci(), ci().tnProductOptionValue(), ci().fnProductOptionValue_ProductId(),
        ci().fnProductOptionValue_OptionValueId(), AIds);
}

void TModelEditDataOptionValue::InitNewRecord()
{
    TModelEditDataAttributeBase::InitNewRecord();
    // Without a selected option the value has none yet (the column takes no NULL).
    const bool linked = FLinkedIdList && FLinkedIdList->Count() > 0;
    // With several options selected the new value goes to the first of them.
    SetFieldValue(ci().fnOptionValue_OptionId(), linked ? FLinkedIdList->Ids().at(0) : 0);
    // The column has no default either.
    SetFieldValue(ci().fnOptionValue_Image(), QString());
}

// Finds the option a value will have once the post is done. A value moved from option 3 to 7 gives
// 7, from the item's own change; one that was only renamed has no such change and gives 3, from
// its loaded row. The result is null when neither source knows the value, and the caller then
// leaves the column out.
QVariant TModelEditDataOptionValue::OptionIdAfter(const TDataChangeOperator& AMain, int AId)
{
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
    // Rows are read by index and not by moving to them, so the current record stays where it is.
    for (qsizetype row = 0; row < data.recordCount(); ++row)
        if (data.value(row, id->index()).toInt() == AId)
            return data.value(row, field->index());
    return {};
}

// What is remembered here holds for one post only. Kept longer, it could name product options that
// a failed post never stored, or hand out numbers that another writer has used since.
void TModelEditDataOptionValue::BeforeCollectChanges()
{
    TModelEditDataAttributeBase::BeforeCollectChanges();
    FMovedToProductOption.clear();
    FMovedValues.clear();
    FNextProductOptionId = 0;
}

void TModelEditDataOptionValue::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    const TOCConnectionInfo& c = ci();
    // A deleted value needs neither a picture upload nor a move; its dependent rows are dealt with
    // in AddDeleteChanges.
    if (AChange.TableIs(c.tnOptionValue()) && !AChange.KindIs(TUpdateKind::ukDelete)) {
        UploadChangedImage(AChange, c.fnOptionValue_Image(), kOptionImagePrefix);
        // A value moved to another option takes all its name rows along,
        // also those of the languages whose names did not change.
        if (AChange.KindIs(TUpdateKind::ukModify) && AChange.FindChange(c.fnOptionValue_OptionId())
            && AChange.CurrentValueChanged() && AChange.ChangesManager()) {
            const TFieldChange moved = *AChange.CurrentChange();
            TDataChangeOperator rows;
            rows.New(this);
            rows.SetKind(TUpdateKind::ukModify);
            rows.SetTable(c.tnOptionValueDescription());
            // Keyed by the value's id alone, without a language, so this one item covers the name
            // rows of every language.
            rows.AddID(c.fnOptionValueDescription_OptionValueId(), AId, OneIdCondition());
            rows.AddChange(c.fnOptionValueDescription_OptionId(), moved.OldValue, moved.NewValue);
            AChange.ChangesManager()->Commit(rows.Item);
            bool ok = false;
            const int option = moved.NewValue.toString().toInt(&ok);
            // When the new option is zero or not a number there is nothing to move the products'
            // rows to, and they stay as they are.
            if (ok && option > 0)
                MoveProductRows(*AChange.ChangesManager(), AId, option);
        }
    }
    TModelEditDataAttributeBase::PrepareChangeForPost(AChange, AId, AHandled);
}

// Moves the products' rows of one value to its new option. Say value 40 goes from option 3 to 7,
// and product 5 offers it under product option 90. If the product has no product option for 7, one
// is inserted, say 120; the row then changes its option from 3 to 7 and its product option from 90
// to 120. Product option 90 is deleted if no other value is left under it and its type is one that
// has values.
void TModelEditDataOptionValue::MoveProductRows(
    TChangesManager& AChanges, int AValueId, int AOptionId)
{
    const TOCConnectionInfo& c = ci();
    // Noted before any early return, so that later calls in this post count the value as moved
    // even if it had no rows to change.
    if (!FMovedValues.contains(AValueId))
        FMovedValues.append(AValueId);
    // The value's rows with the product option each stands under.
    TSelectSQLBuilder rows(c.tnProductOptionValue(), c.Prefix(), QStringLiteral("pov"));
    rows.AddSelectField(QStringLiteral("pov"), c.fnProductOptionValue_ProductOptionValueId());
    rows.AddSelectField(QStringLiteral("pov"), c.fnProductOptionValue_ProductId());
    rows.AddSelectField(QStringLiteral("pov"), c.fnProductOptionValue_ProductOptionId());
    rows.AddSelectField(QStringLiteral("pov"), c.fnProductOptionValue_OptionId());
    // A left join keeps rows whose product option no longer exists. Their joined columns are NULL,
    // so ProductOptionOption becomes 0 and Required stays null.
    rows.JoinBuilder()
        .NewLeftJoin(c.tnProductOption(), QStringLiteral("po"))
        .AddEqualityCondition(
            c.fnProductOptionValue_ProductOptionId(), c.fnProductOption_ProductOptionId())
        .CommitJoin();
    rows.AddSelectField(QStringLiteral("po"), c.fnProductOption_OptionId());
    rows.AddSelectField(QStringLiteral("po"), c.fnProductOption_Required());
    rows.JoinBuilder()
        .NewLeftJoin(c.tnOption(), QStringLiteral("o"))
        .AddJoinTableCondition(
            c.fnOption_OptionId(), QStringLiteral("po"), c.fnProductOption_OptionId())
        .CommitJoin();
    rows.AddSelectField(QStringLiteral("o"), c.fnOption_Type());
    rows.AddWhereCondition(
        QStringLiteral("pov"), c.fnProductOptionValue_OptionValueId(), QVariant(AValueId));
    struct TRow {
        // Option is what the value's row names itself, ProductOptionOption what its product option
        // names. The two can differ, and a row is left alone only if both already name the new
        // option.
        int Id, Product, ProductOption, Option, ProductOptionOption;
        QVariant Required;
        QString OldType;
    };
    QList<TRow> moving;
    TIdList products;
    {
        const auto result = c.smc()->Query(rows.ToString());
        for (int row = 0; row < result->rowCount(); ++row) {
            TRow r{result->value(row, 0).toInt(), result->value(row, 1).toInt(),
                result->value(row, 2).toInt(), result->value(row, 3).toInt(),
                result->value(row, 4).toInt(), result->value(row, 5),
                result->value(row, 6).toString()};
            // A row that stands under the new option already stays.
            if (r.Option == AOptionId && r.ProductOptionOption == AOptionId)
                continue;
            moving.append(r);
            products.Add(r.Product);
        }
    }
    if (moving.isEmpty())
        return;

    // The product options of the new option the products have (the first of each).
    {
        TSelectSQLBuilder existing(c.tnProductOption(), c.Prefix(), QStringLiteral("po"));
        existing.AddSelectField(QStringLiteral("po"), c.fnProductOption_ProductId());
        // A product may have the same option more than once; the lowest id is taken, so that there
        // is one target for each product.
        existing.AddSelectFieldExp(QStringLiteral("MIN(")
            + TSelectSQLBuilder::tf(QStringLiteral("po"), c.fnProductOption_ProductOptionId())
            + u')');
        existing.AddWhereCondition(
            QStringLiteral("po"), c.fnProductOption_OptionId(), QVariant(AOptionId));
        existing.AddWhereConditionIn(
            QStringLiteral("po"), c.fnProductOption_ProductId(), products.Ids());
        existing.AddGroupCondition(QStringLiteral("po"), c.fnProductOption_ProductId());
        const auto result = c.smc()->Query(existing.ToString());
        for (int row = 0; row < result->rowCount(); ++row) {
            const QPair<int, int> key{result->value(row, 0).toInt(), AOptionId};
            // An entry made earlier in this post wins, so all values moved to this option of the
            // product end up under the same product option.
            if (!FMovedToProductOption.contains(key))
                FMovedToProductOption.insert(key, result->value(row, 1).toInt());
        }
    }

    TIdList left;
    QHash<int, QString> leftType;
    for (const TRow& r : std::as_const(moving)) {
        const QPair<int, int> key{r.Product, AOptionId};
        int target = FMovedToProductOption.value(key, 0);
        if (target == 0) {
            // The product offers the new option from now on, as its admin
            // form stores an option with values.
            if (FNextProductOptionId == 0)
                FNextProductOptionId = NextIdFromServer(Store().Connection(),
                    c.Prefix() + c.tnProductOption(), c.fnProductOption_ProductOptionId());
            target = FNextProductOptionId++;
            // Remembered for the next value: if value 41 of product 5 also moves to option 7, it
            // joins product option 120 instead of adding a second one.
            FMovedToProductOption.insert(key, target);
            TDataChangeOperator option;
            option.New(this);
            option.SetKind(TUpdateKind::ukInsert);
            option.SetTable(c.tnProductOption());
            option.AddID(c.fnProductOption_ProductOptionId(), target, OneIdCondition());
            option.AddChange(c.fnProductOption_ProductId(), QVariant(), r.Product);
            option.AddChange(c.fnProductOption_OptionId(), QVariant(), AOptionId);
            option.AddChange(c.fnProductOption_OptionValue(), QVariant(), QString());
            // The new product option is as required as the one the value leaves; without an old
            // one to copy from, it is required.
            option.AddChange(c.fnProductOption_Required(), QVariant(),
                r.Required.isNull() ? QVariant(1) : r.Required);
            // Committed ahead of the value's item below, which refers to this new row by its id.
            AChanges.Commit(option.Item);
        }
        TDataChangeOperator value;
        value.New(this);
        value.SetKind(TUpdateKind::ukModify);
        value.SetTable(c.tnProductOptionValue());
        value.AddID(c.fnProductOptionValue_ProductOptionValueId(), r.Id, OneIdCondition());
        value.AddChange(c.fnProductOptionValue_OptionId(), r.Option, AOptionId);
        value.AddChange(c.fnProductOptionValue_ProductOptionId(), r.ProductOption, target);
        AChanges.Commit(value.Item);
        // Only a product option of another option can be left empty by the move. One that already
        // belongs to the new option is not a candidate for deletion.
        if (r.ProductOption > 0 && r.ProductOptionOption != AOptionId) {
            left.Add(r.ProductOption);
            leftType.insert(r.ProductOption, r.OldType);
        }
    }

    // The old product options that keep no value once the moved ones are
    // gone: those of a choice kind go.
    if (left.Count() == 0)
        return;
    TSelectSQLBuilder staying(c.tnProductOptionValue(), c.Prefix(), QStringLiteral("pov"));
    staying.AddSelectField(QStringLiteral("pov"), c.fnProductOptionValue_ProductOptionId());
    staying.AddWhereConditionIn(
        QStringLiteral("pov"), c.fnProductOptionValue_ProductOptionId(), left.Ids());
    TIdList moved;
    for (int id : std::as_const(FMovedValues))
        moved.Add(id);
    // Leaves out every value moved so far in this post, not just the current one, as their stored
    // rows still stand under the old product option. If values 40 and 41 both leave product option
    // 90, the call for 40 still finds 41 there and keeps it; the call for 41 finds neither, and 90
    // goes.
    staying.AddWhereConditionNotIn(
        QStringLiteral("pov"), c.fnProductOptionValue_OptionValueId(), moved.Ids());
    staying.AddGroupCondition(QStringLiteral("pov"), c.fnProductOptionValue_ProductOptionId());
    QList<int> kept;
    {
        const auto result = c.smc()->Query(staying.ToString());
        for (int row = 0; row < result->rowCount(); ++row)
            kept.append(result->value(row, 0).toInt());
    }
    // A product option whose type has no values stays, because having no value rows does not make
    // it empty.
    for (const qint64 id : left.Ids()) {
        if (kept.contains(int(id))
            || !OptionTypeHasValues(StringToOptionType(leftType.value(int(id)))))
            continue;
        TDataChangeOperator gone;
        gone.New(this);
        gone.SetKind(TUpdateKind::ukDelete);
        gone.SetTable(c.tnProductOption());
        gone.AddID(c.fnProductOption_ProductOptionId(), int(id), OneIdCondition());
        AChanges.Commit(gone.Item);
    }
}

void TModelEditDataOptionValue::AddDescriptionChanges(
    TDataChangeOperator& ARow, const TDataChangeOperator& AMain, int AId)
{
    // A name row written (a new language's row too) names the value's option.
    const QVariant option = OptionIdAfter(AMain, AId);
    // An unknown option adds no change, so the name row is written without this column and not
    // with a null in it.
    if (!option.isNull())
        ARow.AddChange(ci().fnOptionValueDescription_OptionId(), QVariant(), option);
}

// The names and the products' rows are found by the value's id, whichever option they carry.
bool TModelEditDataOptionValue::AddDeleteChanges(const QList<int>& AIds)
{
    const TOCConnectionInfo& c = ci();
    const QString ids = ToIdList(AIds).ToString();
    DeleteByField(c.tnOptionValueDescription(), c.fnOptionValueDescription_OptionValueId(), ids);
    DeleteByField(c.tnProductOptionValue(), c.fnProductOptionValue_OptionValueId(), ids);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

}  // namespace tb
