/*
 * Holds one process-wide maker of product import models.
 */
#include "importexport/products/engine/ProductImportModelSlot.h"

namespace tb {

namespace {

// The static inside is made on first use, so registering during static initialisation works too.
TProductImportModelMaker& ProductImportModelMakerSlot()
{
    static TProductImportModelMaker maker;
    return maker;
}

}  // namespace

void SetProductImportModelMaker(TProductImportModelMaker AMaker)
{
    ProductImportModelMakerSlot() = std::move(AMaker);
}

const TProductImportModelMaker& ProductImportModelMaker()
{
    return ProductImportModelMakerSlot();
}

}  // namespace tb
