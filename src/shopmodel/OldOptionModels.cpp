/*
 * Lists the shop's options and the values of the one selected option, and turns edits of both into
 * SQL. Names live in description tables with one row per language: the lists show the current
 * language through a subselect, and the further languages have data operators of their own.
 * FillObjectInfo brings both ways of editing a name back to the description table and its
 * language, and GetTableSQL of the edit models builds the statements by table name. The value list
 * depends on the callback that supplies the selected option id, both for its filter and for new
 * records.
 */
#include "shopmodel/OldOptionModels.h"

#include "db/DataOperator.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "model/OCStoreLanguages.h"
#include "shopmodel/ModelCaptions.h"
#include "shopmodel/OldModelSupport.h"

namespace tb {

// --- option list model ---------------------------------------------------------------------

void TModelOptionEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        // The known columns have to be set before GetAdditionalFieldsList, which receives them to
        // work out the further ones.
        FEtalonFields = {
            QStringLiteral("option_id"), QStringLiteral("type"), QStringLiteral("sort_order")};
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        // The option table has no name column, so the name is an extra field whose SQL comes from
        // GetExtraFieldExpression.
        FExtraFields = {QStringLiteral("name=")};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOptionEntity.FillFieldLists"));
    }
}

QString TModelOptionEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    if (AField != QStringLiteral("name"))
        return {};
    // A subselect keeps one list row per option, where a join could repeat or drop options. LIMIT
    // 1 is needed because a scalar subselect with two rows is an error. An option without a
    // description in this language shows NULL.
    return QStringLiteral("(SELECT od.`name` FROM %1 AS od WHERE ((%2 = od.option_id) AND "
                          "(od.language_id = %3)) LIMIT 1)")
        .arg(OldShopTable(ci(), QStringLiteral("option_description")),
            ABuilder.mtf(GetIDFieldName()))
        .arg(OldCurrentLanguage(ci()));
}

void TModelOptionEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    // Each default is set only if the dataset has the column, as findField gives null for a
    // missing one.
    if (TDataField* name = ds.findField(u"name"))
        name->setValue(ModelCaption(QStringLiteral("cvNewOption"), QStringLiteral("New Option")));
    if (TDataField* type = ds.findField(u"type"))
        type->setValue(QStringLiteral("text"));
    if (TDataField* sort = ds.findField(u"sort_order"))
        sort->setValue(0);
    // The name in every further language too.
    OldSetLanguageRows(*this, QStringLiteral("name"),
        ModelCaption(QStringLiteral("cvNewOption"), QStringLiteral("New Option")));
}

void TModelOptionEntity::LoadDependentData()
{
    OldRefreshLanguageRows(*this);
}

void TModelOptionEntity::RefreshAdditionalLanguageData(QObject* AOperator)
{
    // The cast is unchecked: AOperator must be one of the model's data operators. The select
    // leaves %1 and %2 open for OldLoadLanguageRow, which fills in the id and the operator's
    // language.
    OldLoadLanguageRow(*static_cast<TDataOperator*>(AOperator),
        QStringLiteral("SELECT name FROM /*PREFIX*/option_description WHERE ((option_id = %1) "
                       "AND\t(language_id = %2))"),
        CurrentID());
}

void TModelOptionEntity::AfterRecordChanged()
{
    // The base handling comes first, so listeners are called only after it has finished with the
    // new record.
    TBaseModel::AfterRecordChanged();
    OldPublishNow(ChangesInspector(), {kEntityChangeOldOptionRecord});
}

TChangesInspector::TThing TModelOptionEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    int language = -1;
    // Fields of the further languages are dealt with first, since they lie outside the main
    // dataset and would be dropped by the check below. Of these only the name is recorded.
    if (GetFieldLanguageId(AField, language))
        return language > 0 && AField.fieldName() == QStringLiteral("name")
            ? FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_description"))
            : nullptr;
    if (!IsMainDataSetField(AField))
        return nullptr;
    // The name in the list is the subselect's value, not a column of the option table. With
    // current language 2, an edit here is recorded for option_description with language 2, just
    // like an edit in a language row.
    if (AField.fieldName() == QStringLiteral("name")) {
        const TChangesInspector::TThing thing =
            FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_description"));
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
}

// --- option edit model ---------------------------------------------------------------------

QStringList TModelEditOption::GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    // The names tested here must match those FillObjectInfo sets; a change recorded for another
    // table produces no SQL.
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable == QStringLiteral("option_description"))
        return GetLanguageRowsSQL(AChanges);
    return {};
}

QStringList TModelEditOption::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    QStringList result;
    // All six tables are matched by option_id, so the option's values and its use in products go
    // along with it. The ids must not be empty, since "IN ()" is no valid SQL.
    for (const char* table : {"option", "option_description", "option_value",
             "option_value_description", "product_option", "product_option_value"})
        result.append(QStringLiteral("DELETE FROM %1 WHERE option_id IN (%2)")
                          .arg(FullTable(QString::fromLatin1(table)), ids));
    return result;
}

int TModelEditOption::ProductCount(const QList<int>& AIds)
{
    // No ids means no products, and it also avoids an invalid "IN ()".
    if (AIds.isEmpty())
        return 0;
    // A product is counted once however many of the options it has: options 3 and 4 both on
    // product 10 give 1. The fallback is -1, so callers can tell a missing answer from a count of
    // 0.
    return SQLProcessor().GetSQLResultAsInteger(
        QStringLiteral(
            "SELECT COUNT(DISTINCT po.product_id) FROM %1 AS po WHERE po.option_id IN (%2)")
            .arg(FullTable(QStringLiteral("product_option")), OldIdList(AIds)),
        -1);
}

void TModelEditOption::AfterPostChanges(bool)
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptions});
}

// --- value list model ----------------------------------------------------------------------

int TModelValueEntity::OptionId() const
{
    // Exactly one id is accepted: " 12 " gives 12, while an empty text, a list such as "1,2" or a
    // missing callback gives -1.
    bool ok = false;
    const int id = FOnGetOptionsID ? FOnGetOptionsID().trimmed().toInt(&ok) : -1;
    return ok ? id : -1;
}

void TModelValueEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        FEtalonFields = {QStringLiteral("option_value_id"), QStringLiteral("option_id"),
            QStringLiteral("image"), QStringLiteral("sort_order")};
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        // Both extra fields are read from the value's description row by GetExtraFieldExpression.
        FExtraFields = {QStringLiteral("name="), QStringLiteral("Description_Option_ID_Field=")};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelValueEntity.FillFieldLists"));
    }
}

QString TModelValueEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    // Description_Option_ID_Field is the option_id of the description row. It needs a name of its
    // own because the main table has an option_id too, and both are kept.
    QString column;
    if (AField == QStringLiteral("name"))
        column = QStringLiteral("ovd.`name`");
    else if (AField == QStringLiteral("Description_Option_ID_Field"))
        column = QStringLiteral("ovd.option_id");
    else
        return {};
    // The first arg call fills %1 to %3 together, the second puts the language into %4.
    return QStringLiteral("(SELECT %1 FROM %2 AS ovd WHERE ((%3 = ovd.option_value_id) AND "
                          "(ovd.language_id = %4)) LIMIT 1)")
        .arg(column, OldShopTable(ci(), QStringLiteral("option_value_description")),
            ABuilder.mtf(GetIDFieldName()))
        .arg(OldCurrentLanguage(ci()));
}

void TModelValueEntity::AddFilterConditions(TSelectSQLBuilder& ABuilder) const
{
    // Without a single selected option the condition reads "option_id = -1", so the list stays
    // empty instead of showing the values of all options.
    ABuilder.AddWhereCondition(ABuilder.mtf(QStringLiteral("option_id")) + QStringLiteral(" = ")
        + QString::number(OptionId()));
}

void TModelValueEntity::LoadDependentData()
{
    OldRefreshLanguageRows(*this);
}

void TModelValueEntity::RefreshAdditionalLanguageData(QObject* AOperator)
{
    // option_id is selected although only the name is shown: InitNewRecord sets it in these rows,
    // and OldSetLanguageRows skips a column that the rows lack.
    OldLoadLanguageRow(*static_cast<TDataOperator*>(AOperator),
        QStringLiteral("SELECT name, option_id FROM /*PREFIX*/option_value_description WHERE "
                       "((option_value_id = %1) AND\t(language_id = %2))"),
        CurrentID());
}

void TModelValueEntity::InitNewRecord()
{
    TTbQuery& ds = MainDataSet();
    // The option is stored twice, in option_value and in its description row, so both fields get
    // the same id. One option has to be selected at this point, because OptionId() is -1
    // otherwise.
    if (FOnGetOptionsID)
        for (const char* field : {"option_id", "Description_Option_ID_Field"})
            if (TDataField* f = ds.findField(QString::fromLatin1(field)))
                f->setValue(OptionId());
    const QString caption =
        ModelCaption(QStringLiteral("cvNewValue"), QStringLiteral("New Option Value"));
    if (TDataField* name = ds.findField(u"name"))
        name->setValue(caption);
    if (TDataField* sort = ds.findField(u"sort_order"))
        sort->setValue(0);
    OldSetLanguageRows(*this, QStringLiteral("name"), caption);
    // The description rows of the further languages carry the option id as well, so it is set
    // there along with the name.
    if (FOnGetOptionsID)
        OldSetLanguageRows(*this, QStringLiteral("option_id"), OptionId());
}

TChangesInspector::TThing TModelValueEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    int language = -1;
    // Unlike for options, every column of a language row is recorded here, so that its option_id
    // reaches the description table together with the name.
    if (GetFieldLanguageId(AField, language))
        return language > 0
            ? FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_value_description"))
            : nullptr;
    if (!IsMainDataSetField(AField))
        return nullptr;
    const QString name = AField.fieldName();
    if (name == QStringLiteral("name") || name == QStringLiteral("Description_Option_ID_Field")) {
        const TChangesInspector::TThing thing =
            FillFieldObjectInfo(AOperator, AField, QStringLiteral("option_value_description"));
        // The list's field name is no column of the shop, so the change is renamed to the real one
        // before SQL is built from it.
        if (name != QStringLiteral("name"))
            AOperator.SetName(QStringLiteral("option_id"));
        AOperator.SetLanguage(OldCurrentLanguage(ci()));
        return thing;
    }
    return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
}

// --- value edit model ----------------------------------------------------------------------

QStringList TModelEditValue::GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable != QStringLiteral("option_value_description"))
        return {};
    // A name row written for the first time needs its option, in every language.
    QList<TObjectInfo> changes = AChanges;
    // These two lists find the languages that have changes but no option_id among them. With names
    // changed in languages 1 and 2 and option_id only in 1, one change is added, for language 2.
    QList<int> withOption;
    QList<int> languages;
    for (const TObjectInfo& change : AChanges) {
        if (!languages.contains(change.LanguageID))
            languages.append(change.LanguageID);
        if (change.Name == QStringLiteral("option_id"))
            withOption.append(change.LanguageID);
    }
    int option = -1;
    for (int language : languages) {
        if (withOption.contains(language))
            continue;
        // The option is looked up at most once, and only if some language lacks it: -1 means not
        // asked yet, and a lookup without a result leaves 0, which is not asked again. The query
        // reads the stored value row, so CurrentID() must already be in the table.
        if (option < 0)
            option = SQLProcessor().GetSQLResultAsInteger(
                QStringLiteral("SELECT option_id FROM %1 WHERE option_value_id = %2")
                    .arg(FullTable(GetMainTable()))
                    .arg(CurrentID()),
                0);
        changes.append({QStringLiteral("option_id"), QString(), QString::number(option),
            QStringLiteral("option_value_description"), language});
    }
    // The extended copy is passed on, not AChanges, or the added option ids would be lost.
    return GetLanguageRowsSQL(changes);
}

QStringList TModelEditValue::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    QStringList result;
    // Matching by option_value_id removes the values, their names and their use in products; the
    // option itself and its product_option rows remain.
    for (const char* table : {"option_value", "option_value_description", "product_option_value"})
        result.append(QStringLiteral("DELETE FROM %1 WHERE option_value_id IN (%2)")
                          .arg(FullTable(QString::fromLatin1(table)), ids));
    return result;
}

void TModelEditValue::AfterPostChanges(bool)
{
    PubSubEntityChange()->Publish({kEntityChangeOldOptionValues});
}

// Only image changes of option_value are rewritten; changes to the description table pass through
// as they are.
void TModelEditValue::PrepareChanges(QList<TObjectInfo>& AChanges)
{
    // The shop keeps option value pictures in its catalog folder itself.
    OldPrepareImageChanges(AChanges, GetMainTable(), QString());
}

}  // namespace tb
