/*
 * Supplies the manufacturer lookup's read model and the field name of the option caption.
 */
#include "catalog/CatalogLookups.h"

#include "model/ModelInterfaces.h"
#include "shopmodel/ModelGetDataManufacturer.h"

namespace tb {

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropManufacturer::CreateSource()
{
    auto model = std::make_unique<TModelGetDataManufacturer>(this);
    model->DataFields().clear();
    return model;
}

QString THelperEditPropOption::ListFieldName() const
{
    // With current language 2, the name ends in the separator and "2".
    return ci().fnOptionDescription_Name() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId(0));
}

}  // namespace tb
