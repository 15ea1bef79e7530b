/*
 * Builds an entity's field catalogue for one direction: the static entry points create the
 * entity's list, let its FillFields call AddField, then move the filled dictionary to the caller
 * and return the labels joined by line feeds. An empty class function throws before the caller's
 * dictionary is cleared.
 */
#include "importexport/FieldsListBase.h"

#include "foundation/Exception.h"

namespace tb {

TFieldsListBase::TFieldsListBase(bool AForExport) : FIsExport(AForExport) { }

TFieldsListBase::~TFieldsListBase() = default;

void TFieldsListBase::AddField(
    const QString& AFieldName, const QString& ATable, const QString& ALabel, int ALanguageID)
{
    const QString label = ALabel.trimmed().isEmpty() ? AFieldName : ALabel;
    if (FIsExport) {
        TExportCustomContainer* container = FContainers.value(ATable, nullptr);
        // A table the entity reads through no container has nothing to export.
        if (container == nullptr)
            return;
        FFieldsExp.Insert(label, TExportFieldInfo{label, AFieldName, ALanguageID, container});
    } else {
        FFieldsImp.Insert(label, TImportFieldInfo{label, AFieldName, ATable, ALanguageID});
    }
    FFieldsList.append(label);
}

QString TFieldsListBase::GetExportFields(
    const TFieldsListClass& AClass, TExportFields& AFields, const TContainerByTable& AContainers)
{
    if (!AClass)
        throw EProgrammingError(QStringLiteral("The entity names no field list class."));
    AFields.Clear();
    std::unique_ptr<TFieldsListBase> list = AClass(true);
    list->FIsExport = true;
    // Must come before FillFields: AddField looks the table up here, and with an empty map it
    // would drop the fields.
    list->FContainers = AContainers;
    list->FillFields();
    // Moves out just the dictionary; FFieldsList stays in the list and is still needed for the
    // returned text.
    AFields = std::move(list->FFieldsExp);
    return list->FFieldsList.join(QLatin1Char('\n'));
}

QString TFieldsListBase::GetImportFields(const TFieldsListClass& AClass, TImportFields& AFields)
{
    if (!AClass)
        throw EProgrammingError(QStringLiteral("The entity names no field list class."));
    AFields.Clear();
    std::unique_ptr<TFieldsListBase> list = AClass(false);
    list->FIsExport = false;
    list->FillFields();
    AFields = std::move(list->FFieldsImp);
    return list->FFieldsList.join(QLatin1Char('\n'));
}

}  // namespace tb
