/*
 * Holds the single registered set of services in a function-local static, built empty on first use
 * and replaced whole by each registration.
 */
#include "products/ProductCatalogServices.h"

#include "model/OCModelGetDataBase.h"

namespace tb {

namespace {

TProductCatalogServices& Services()
{
    static TProductCatalogServices services;
    return services;
}

}  // namespace

void SetProductCatalogServices(TProductCatalogServices AServices)
{
    Services() = std::move(AServices);
}

const TProductCatalogServices& ProductCatalogServices()
{
    return Services();
}

}  // namespace tb
