/*
 * Fills the class list by calling each group's own add function in turn.
 */
#include "plugins/served/ServedClasses.h"

namespace tb {

void AddServedClasses(TServedClassList& AList)
{
    AddExportDataClasses(AList);
    AddCatalogBridgeClasses(AList);
    AddProductUpdateClasses(AList);
    AddMailAndBrowserClasses(AList);
}

}  // namespace tb
