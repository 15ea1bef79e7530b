/*
 * Joins the name field, the separator and the current language id into one field name.
 */
#include "catalog/AttributeLookups.h"

#include "model/ModelInterfaces.h"

namespace tb {

QString THelperEditPropAttributeGroup::ListFieldName() const
{
    return ci().fnAttributeGroupDescription_Name() + LanguageFieldSeparator()
        + QString::number(ci().CurrentLanguageId(-1));
}

}  // namespace tb
