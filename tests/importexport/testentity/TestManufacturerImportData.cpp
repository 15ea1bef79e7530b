/*
 * Sets up an import model for the manufacturer test entity in which a field is fed from the source
 * column of the same name and records are matched by name. Create adjusts the fields that
 * FillFields declares, and the two class getters return functions that build an edit or read model
 * for a given owner.
 */
#include "TestManufacturerImportData.h"

#include "shopmodel/ModelEditDataManufacturer.h"
#include "shopmodel/ModelGetDataManufacturer.h"

namespace tb::test {

using namespace sharedimport;

TTestManufacturerImportData* TTestManufacturerImportData::Create(QObject* AOwner)
{
    auto* model = CreateImportModel<TTestManufacturerImportData>(AOwner);
    for (TImportFieldInfo& info : model->Fields().Items())
        info.SourceFieldName = info.DbFieldName;
    // The ifoCanBeId flag in FillFields marks a candidate, and this one makes the field the
    // identification. The text must equal the name declared there, as Find's result is used at
    // once.
    model->Fields().Find(QStringLiteral("name"))->Options.Include(ifoIsId);
    return model;
}

void TTestManufacturerImportData::FillFields(TImportFields& AFields)
{
    AFields.AddField(QStringLiteral("manufacturer_id"), {ifoCanBeId}, ftInteger);
    AFields.AddField(QStringLiteral("name"), {ifoCanBeId}, ftString);
    AFields.AddField(QStringLiteral("image"), {ifoCanBeId}, ftString);
    AFields.AddField(QStringLiteral("sort_order"), {ifoCanBeId}, ftInteger);
}

TSharedModelImportDataBase::TModelEditDataClass
TTestManufacturerImportData::GetModelEditDataClass() const
{
    return [](QObject* AOwner) -> TSharedModelEditDataBase* {
        return TSharedModelEditDataBase::CreateModel<TModelEditDataManufacturer>(AOwner);
    };
}

TSharedModelImportDataBase::TModelGetDataClass
TTestManufacturerImportData::GetModelGetDataClass() const
{
    return [](QObject* AOwner) -> TSharedModelGetDataBase* {
        return new TModelGetDataManufacturer(AOwner);
    };
}

}  // namespace tb::test
