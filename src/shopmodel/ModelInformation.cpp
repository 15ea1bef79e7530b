/*
 * Supplies the queries and post rules for information pages. The list model joins the description
 * table for language columns, while the edit model owns one child per language plus a layout and a
 * store child. Inserting a page relies on those children existing, since it assigns the default
 * store through the store child. The caption is read back from the child of the current language.
 */
#include "shopmodel/ModelInformation.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataSet.h"

namespace tb {

// --- Read model --------------------------------------------------------------------------------

QString TModelGetDataCMS::GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // Main-table columns are settled first, so a name found there never reaches the description
    // join.
    if (IsMainTableField(AField))
        return ABuilder.mtf(AField);
    // An empty expression means the field is no language column, so the keyword and thumbnail
    // rules get their turn.
    const QString expression = AddLanguageFieldJoin(ABuilder, AField,
        ci().tnInformationDescription(), QStringLiteral("infd"),
        ci().fnInformationDescription_InformationId(), ci().fnInformationDescription_LanguageId());
    if (!expression.isEmpty())
        return expression;
    return TModelGetDataWithUrlAlias::GetFieldExpression(ABuilder, AField);
}

// --- Edit models -------------------------------------------------------------------------------

void TModelEditDataCMSLang::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    // A null language is replaced by the id -1, so the query still carries a language condition.
    ABuilder.AddWhereCondition(QStringLiteral("t"), ci().fnInformationDescription_LanguageId(),
        Language().isNull() ? QVariant(-1) : Language());
}

bool TModelEditDataCMSLang::InitDataChange(TDataChangeOperator& AChange)
{
    TOCModelEditDataBase::InitDataChange(AChange);
    // The language joins the key because the page id alone would address the rows of every
    // language.
    AChange.AddID(ci().fnInformationDescription_LanguageId(), Language(), OneIdCondition());
    AChange.AddFlag(dcfOnKeyDublicateUpdate);
    return true;
}

void TModelEditDataCMSLayout::LoadIdle()
{
    // Rows of a batch are new to the shop: none exists there yet.
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return;
    // Monitoring is off while the flag is set, so that this bookkeeping is not taken for a user's
    // edit.
    cm().StopMonitoring();
    // The destructor resumes monitoring on every way out, including an exception.
    struct Resume {
        TChangesManager& changes;
        ~Resume() { changes.ResumeMonitoring(); }
    } resume{cm()};
    SetValueForAllRecords(ci().fnDFExistsInDb(), 0);
}

void TModelEditDataCMS::CreateChildModels()
{
    TModelEditDataWithUrlAlias::CreateChildModels();
    CreateLanguageChildren<TModelEditDataCMSLang>();
    FLayout = CreateModel<TModelEditDataCMSLayout>(this);
    FStore = CreateModel<TModelEditDataCMSStore>(this);
}

void TModelEditDataCMS::Insert(int AId)
{
    TModelEditDataWithUrlAlias::Insert(AId);
    // This follows the base insert, so the store child works on the new page.
    FStore->SetAssignedDefaultStore();
}

void TModelEditDataCMS::InitNewRecord()
{
    TModelEditDataWithUrlAlias::InitNewRecord();
    // The columns have no defaults on every shop version.
    SetFieldValue(ci().fnInformation_Bottom(), 0);
    // A new page starts enabled, with bottom and sort order at 0.
    SetFieldValue(ci().fnInformation_Status(), 1);
    SetFieldValue(ci().fnInformation_SortOrder(), 0);
}

QString TModelEditDataCMS::GetRecordCaption() const
{
    IStoreLanguages* sl = ci().sl();
    // Without a language list, a child for the language or a title field, the base caption is
    // used.
    TModelEditDataCMSLang* lang = sl ? Lang(sl->GetCurrentLanguage()) : nullptr;
    if (lang && lang->GetField(ci().fnInformationDescription_Title()))
        return lang->FieldValueAsString(ci().fnInformationDescription_Title());
    return TModelEditDataWithUrlAlias::GetRecordCaption();
}

}  // namespace tb
