/*
 * Registers the manufacturer list's columns at construction, so a new model already knows its
 * fields, including the inherited keyword field.
 */
#include "shopmodel/ModelGetDataManufacturer.h"

namespace tb {

TModelGetDataManufacturer::TModelGetDataManufacturer(QObject* AOwner)
    : TModelGetDataWithUrlAlias(AOwner)
{
    DataFields().Add(ci().fnManufacturer_ManufacturerId());
    DataFields().Add(ci().fnDFThumbImagePreview());
    DataFields().Add(ci().fnManufacturer_Name());
    DataFields().Add(KeywordField());
    DataFields().Add(ci().fnManufacturer_SortOrder());
}

}  // namespace tb
