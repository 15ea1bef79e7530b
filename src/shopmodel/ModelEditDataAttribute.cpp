/*
 * Loads and posts attribute groups and attributes together with their names in the store
 * languages. BuildSelectSQL joins a description row per language into the one record, and
 * PrepareChangeForPost takes changed names out again and sends them to those rows. The shared base
 * does both through the table and column names its subclasses supply. Deleting runs from the
 * dependent rows to the base class's own step.
 */
#include "shopmodel/ModelEditDataAttribute.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/IdList.h"
#include "model/ModelInterfaces.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

// The select and the caption both build the column name here, so the two cannot drift apart.
QString AttributeNameField(const QString& ANameField, const QVariant& ALanguage)
{
    return ANameField + LanguageFieldSeparator() + ALanguage.toString();
}

// --- Shared --------------------------------------------------------------------------

void TModelEditDataAttributeBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    // The language is tested in the join and not in a WHERE condition, so a record without a name
    // in some language still loads, with NULL in that column. For groups, language 2 is joined
    // under the alias "AGD_2".
    for (int language : StoreLanguageIds(ci().sl())) {
        const QString alias = DescriptionAliasPrefix() + QString::number(language);
        ABuilder.AddLeftJoin(DescriptionTable(), alias,
            QLatin1Char('(') + ABuilder.mtf(GetIdFieldName()) + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(alias, DescriptionIdField()) + QStringLiteral(") AND (")
                + TSelectSQLBuilder::tf(alias, DescriptionLanguageField()) + QStringLiteral(" = ")
                + QString::number(language) + QLatin1Char(')'));
        ABuilder.AddSelectField(
            alias, DescriptionNameField(), AttributeNameField(DescriptionNameField(), language));
    }
}

QString TModelEditDataAttributeBase::GetCaptionFieldName() const
{
    // Without a language list the caption falls back to language 1.
    const IStoreLanguages* languages = ci().sl();
    return AttributeNameField(
        DescriptionNameField(), languages ? languages->GetCurrentLanguage() : QVariant(1));
}

void TModelEditDataAttributeBase::InitNewRecord()
{
    TOCModelEditDataBase::InitNewRecord();
    // The column has no default: a new row must name it.
    SetFieldValue(SortOrderField(), 0);
}

void TModelEditDataAttributeBase::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    // Each changed name goes to its language's description row, with the
    // further columns the kind of entity writes there; the rest stays with
    // the main row.
    if (AChange.TableIs(MainTableName()) && !AChange.KindIs(TUpdateKind::ukDelete)) {
        // A scratch change that only collects the further columns of AddDescriptionChanges; its
        // entries are handed to the split below. The base step comes last and so works on the main
        // row's remaining changes.
        TDataChangeOperator extra;
        extra.New(this);
        AddDescriptionChanges(extra, AChange, AId);
        SplitLanguageChanges(AChange, ci().sl(), this, DescriptionTable(), DescriptionIdField(),
            AId, DescriptionLanguageField(), DescriptionNameField(), extra.Item.Changes);
    }
    TOCModelEditDataBase::PrepareChangeForPost(AChange, AId, AHandled);
}

// --- Groups ------------------------------------------------------------------------------

bool TModelEditDataAttributeGroup::AddDeleteChanges(const QList<int>& AIds)
{
    const TOCConnectionInfo& c = ci();
    TIdList groups;
    for (int id : AIds)
        groups.Add(id);
    DeleteByField(c.tnAttributeGroupDescription(), c.fnAttributeGroupDescription_AttributeGroupId(),
        groups.ToString());
    // The groups' attributes go with them, with their names and product values.
    TSelectSQLBuilder query(c.tnAttribute(), c.Prefix(), QStringLiteral("t"));
    // Names and product values are keyed by attribute, not by group, so the attribute ids of these
    // groups are read first and used for the three deletes below.
    query.AddSelectField(QStringLiteral("t"), c.fnAttribute_AttributeId());
    query.AddWhereConditionIn(QStringLiteral("t"), c.fnAttribute_AttributeGroupId(), groups.Ids());
    TIdList attributes;
    const auto rows = c.smc()->Query(query.ToString());
    for (int row = 0; row < rows->rowCount(); ++row)
        attributes.Add(rows->value(row, 0));
    const QString attributeIds = attributes.ToString();
    DeleteByField(c.tnAttribute(), c.fnAttribute_AttributeId(), attributeIds);
    DeleteByField(c.tnAttributeDescription(), c.fnAttributeDescription_AttributeId(), attributeIds);
    DeleteByField(c.tnProductAttribute(), c.fnProductAttribute_AttributeId(), attributeIds);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

// --- Attributes ----------------------------------------------------------------------------

void TModelEditDataAttribute::InitNewRecord()
{
    // The base runs first and sets the sort order; only the group is added here. The linked list
    // is read at this moment, so a later selection counts for the next new attribute. The list
    // must outlive its use here, as the model does not own it.
    TModelEditDataAttributeBase::InitNewRecord();
    // A new attribute joins the first selected group; without a selection it
    // has none yet (the column takes no NULL).
    const bool linked = FLinkedIdList && FLinkedIdList->Count() > 0;
    SetFieldValue(ci().fnAttribute_AttributeGroupId(), linked ? FLinkedIdList->Ids().at(0) : 0);
}

bool TModelEditDataAttribute::AddDeleteChanges(const QList<int>& AIds)
{
    // Both dependent tables are keyed by the attribute id, so one id list serves them and no
    // lookup is needed as for groups.
    const TOCConnectionInfo& c = ci();
    TIdList attributes;
    for (int id : AIds)
        attributes.Add(id);
    const QString ids = attributes.ToString();
    DeleteByField(c.tnAttributeDescription(), c.fnAttributeDescription_AttributeId(), ids);
    DeleteByField(c.tnProductAttribute(), c.fnProductAttribute_AttributeId(), ids);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

}  // namespace tb
