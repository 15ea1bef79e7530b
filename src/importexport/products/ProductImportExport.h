#pragma once
// The product import/export as the program reaches it: the service the
// product window calls (ProductImportExportService.h), over the product
// controller, and the run of the ribbon's "Import/Export Products". Main
// thread.

#include "products/ProductImportExportService.h"

namespace tb {

class TProductImportExportService : public IProductImportExportService {
public:
    bool RunWizard(const QString& AIDList) override;
    bool AddOrModifyConfiguration(QString& AConfigName) override;
    // Refused (and said in ALog) while the product import is not available.
    bool ExecuteImport(const QString& AConfigName, QString& ALog, int ALimit) override;
    QStringList ImportConfigurationNames() override;
    bool ImportAvailable() const override;
};

// Registers the service, the ribbon command's run and the tour's pictures
// of the product wizard (call once at start).
void RegisterProductImportExport();
void RegisterProductImpExpTour();

}  // namespace tb
