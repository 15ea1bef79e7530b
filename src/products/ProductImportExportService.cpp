/*
 * Keeps one shared service in a function-local static, created on first use; the getter lends a
 * raw pointer, null until registration and valid until the service is replaced.
 */
#include "products/ProductImportExportService.h"

namespace tb {

namespace {

std::shared_ptr<IProductImportExportService>& RegisteredProductImportExport()
{
    static std::shared_ptr<IProductImportExportService> service;
    return service;
}

}  // namespace

void SetProductImportExportService(std::shared_ptr<IProductImportExportService> AService)
{
    RegisteredProductImportExport() = std::move(AService);
}

IProductImportExportService* ProductImportExportService()
{
    return RegisteredProductImportExport().get();
}

}  // namespace tb
