/*
 * Supplies the read models and the title fields of the length-class and weight-class lookups.
 */
#include "products/ProductClassLookups.h"

#include "model/ModelInterfaces.h"

namespace tb {

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropLengthClass::CreateSource()
{
    return std::make_unique<TModelGetDataLengthClass>(this);
}

QString THelperEditPropLengthClass::ListFieldName() const
{
    // The field name carries the language: with current language 2 it is the title field, the
    // separator and then 2. It is put together at each call, so it follows a language change.
    return ci().fnLengthClassDescription_Title() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId());
}

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropWeightClass::CreateSource()
{
    return std::make_unique<TModelGetDataWeightClass>(this);
}

QString THelperEditPropWeightClass::ListFieldName() const
{
    return ci().fnWeightClassDescription_Title() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId());
}

}  // namespace tb
