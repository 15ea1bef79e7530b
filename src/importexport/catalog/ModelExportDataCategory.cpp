/*
 * Builds the column list of the category export and names the read model that delivers its rows.
 * The base's columns come first, followed by up to four description columns for each store
 * language. Without a language list or a description table, the base's columns are the whole
 * export. The class is registered with a factory under its class name, so callers need only that
 * name.
 */
#include "importexport/catalog/ModelExportDataCategory.h"

#include "foundation/SharedTexts.h"
#include "model/ModelInterfaces.h"
#include "shopmodel/ModelGetDataCategory.h"

namespace tb {

TModelExportDataCategory::TModelExportDataCategory(QObject* AOwner) : TOCModelExportDataBase(AOwner)
{
}

TSharedModelExportDataBase::TModelGetDataClass
TModelExportDataCategory::GetModelGetDataClass() const
{
    return [](QObject* AOwner) -> TSharedModelGetDataBase* {
        return new TModelGetDataCategory(AOwner);
    };
}

QString TModelExportDataCategory::GetEntityCaption() const
{
    return SharedCV(QStringLiteral("cvExportOfCategories"), QStringLiteral("Export of Categories"));
}

void TModelExportDataCategory::FillExportFields(sharedexport::TExportFields& AFields)
{
    TOCModelExportDataBase::FillExportFields(AFields);
    IStoreLanguages* languages = ci().sl();
    if (languages == nullptr)
        return;
    const QString table = ci().tnCategoryDescription();
    if (table.isEmpty())
        return;
    const QString names[] = {ci().fnCategoryDescription_Name(),
        ci().fnCategoryDescription_Description(), ci().fnCategoryDescription_MetaDescription(),
        ci().fnCategoryDescription_MetaKeyword()};
    // The language list has a single cursor that this loop moves to its end, so nothing inside the
    // loop may move it.
    for (languages->First(); !languages->GetEof(); languages->Next()) {
        const QVariant language = languages->GetId();
        // A field caption of "Name" and the language "English" make the column caption "Name
        // (English)".
        const QString suffix = QStringLiteral("(") + languages->GetLanguageName() + u')';
        for (const QString& name : names) {
            // An empty field name means there is no such column to export, for any language.
            if (name.isEmpty())
                continue;
            const QString field = languages->CreateFieldName(name, language);
            // The meta keyword's caption has one blank more before its language.
            const QString gap = name == ci().fnCategoryDescription_MetaKeyword()
                ? QStringLiteral("  ")
                : QStringLiteral(" ");
            AFields.AddField(
                field, sharedexport::eftMainTable, ci().FieldCaption(name, table) + gap + suffix);
            // The same generated field name goes into both lists; a change to one of them has to
            // be made to the other.
            FieldsForExport().append(field);
        }
    }
    // Leaves the list on its first language instead of past the end.
    languages->First();
}

void RegisterCatalogExportModels()
{
    RegisterExportModelClass(
        TModelExportDataCategory::ClassName(), [](QObject* AOwner) -> TSharedModelExportDataBase* {
            return TModelExportDataCategory::Create(AOwner);
        });
}

}  // namespace tb
