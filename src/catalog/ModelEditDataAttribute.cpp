/*
 * Reads and writes records whose names stand in a separate description table, one row per
 * language; attributes and attribute groups share this through a common base. On load, each store
 * language adds a join and a name column tagged with that language, so one record carries all its
 * names side by side. On post, the tagged columns are taken out of the main change and become
 * insert-or-update rows of the description table. Both directions rely on the naming in
 * AttributeNameField. Deletes cover the dependent rows before the base gets the ids.
 */
#include "catalog/ModelEditDataAttribute.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/IdList.h"
#include "model/ModelInterfaces.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

namespace {

// The store languages in list order, as ids; languages whose id is no
// number have no description row to join and are left out.
QList<int> StoreLanguageIds(IStoreLanguages* ALanguages)
{
    QList<int> ids;
    if (ALanguages == nullptr)
        return ids;
    for (ALanguages->First(); !ALanguages->GetEof(); ALanguages->Next()) {
        bool ok = false;
        const int id = ALanguages->GetId().toInt(&ok);
        // Negative ids are dropped as well: a list of "1", "x" and "3" gives 1 and 3.
        if (ok && id >= 0)
            ids.append(id);
    }
    // The loop moves the language list's own cursor to the end, so it is put back on the first
    // language. The position it had before the call is not restored.
    ALanguages->First();
    return ids;
}

}  // namespace

QString AttributeNameField(const QString& ANameField, const QVariant& ALanguage)
{
    // PrepareChangeForPost takes such names apart again with ExtractFieldName, so the separator
    // must be the one the language list expects. Language 2 gives the field name, the separator
    // and "2".
    return ANameField + LanguageFieldSeparator() + ALanguage.toString();
}

// --- Shared --------------------------------------------------------------------------

void TModelEditDataAttributeBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    for (int language : StoreLanguageIds(ci().sl())) {
        // The language id makes the alias unique, so the same table can be joined once per
        // language.
        const QString alias = DescriptionAliasPrefix() + QString::number(language);
        // A left join keeps the record when a language has no name row; its name column is then
        // null. The language test belongs in the join condition, since in the WHERE part it would
        // drop such records.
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
    // Without a language list the caption falls back to the name of language 1.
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
    const IStoreLanguages* languages = ci().sl();
    if (AChange.TableIs(MainTableName()) && !AChange.KindIs(TUpdateKind::ukDelete) && languages) {
        // Each changed name goes to its language's description row; the rest
        // stays with the main row.
        QList<TFieldChange> kept;
        // AChange keeps its full change list until the loop is done, because AddDescriptionChanges
        // receives it and may look up other changed fields in it.
        for (const TFieldChange& change : std::as_const(AChange.Item.Changes)) {
            QString field = change.Field;
            QVariant language;
            // ExtractFieldName works on the copy and fills in the language. When it fails, a null
            // language means an ordinary column, which stays with the main row.
            if (!languages->ExtractFieldName(field, language)) {
                if (language.isNull())
                    kept.append(change);
                continue;  // a damaged language column is written nowhere
            }
            // Language columns other than the name are left out of both the description row and
            // the main row.
            if (field != DescriptionNameField())
                continue;
            TDataChangeOperator row;
            row.New(this);
            // Insert together with the duplicate-key flag covers both cases: a first name in a
            // language adds a row, a changed one updates the row with the same record and language
            // id.
            row.SetKind(TUpdateKind::ukInsert);
            row.SetTable(DescriptionTable());
            row.AddFlag(dcfOnKeyDublicateUpdate);
            row.AddID(DescriptionIdField(), AId, OneIdCondition());
            row.AddID(DescriptionLanguageField(), language, OneIdCondition());
            row.AddChange(DescriptionNameField(), change.OldValue, change.NewValue);
            AddDescriptionChanges(row, AChange, AId);
            if (AChange.ChangesManager())
                AChange.ChangesManager()->Commit(row.Item);
        }
        // If sort order and the name in language 2 changed, only the sort order is left here for
        // the base to post. The tagged names are no columns of the main table.
        AChange.Item.Changes = kept;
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
    // The attribute ids are read before the deletes are added, as the group's link to them is in
    // the attribute rows themselves. Deleting group 4 with attributes 11 and 12 thus also covers
    // the names and product values of 11 and 12.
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
    TModelEditDataAttributeBase::InitNewRecord();
    // A new attribute joins the first selected group; without a selection it
    // has none yet (the column takes no NULL).
    const bool linked = FLinkedIdList && FLinkedIdList->Count() > 0;
    // at(0) needs a list that is not empty, which the count test ensures. With groups 7 and 9
    // selected, the attribute goes to 7.
    SetFieldValue(ci().fnAttribute_AttributeGroupId(), linked ? FLinkedIdList->Ids().at(0) : 0);
}

bool TModelEditDataAttribute::AddDeleteChanges(const QList<int>& AIds)
{
    const TOCConnectionInfo& c = ci();
    TIdList attributes;
    for (int id : AIds)
        attributes.Add(id);
    // Names and product values both refer to the attribute by its id, so one id list serves both
    // deletes.
    const QString ids = attributes.ToString();
    DeleteByField(c.tnAttributeDescription(), c.fnAttributeDescription_AttributeId(), ids);
    DeleteByField(c.tnProductAttribute(), c.fnProductAttribute_AttributeId(), ids);
    return TModelEditDataAttributeBase::AddDeleteChanges(AIds);
}

}  // namespace tb
