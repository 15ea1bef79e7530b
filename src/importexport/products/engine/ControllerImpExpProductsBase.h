#pragma once
// TControllerImpExpProductsBase: what the older import/export controller of
// the products needs without a window: the stores of saved product
// configurations ("Products_Import_Config_List",
// "Products_Export_Config_List"), the names of the product options they
// keep, the product export engine and the product import engine, and the
// hand-over of a saved configuration's product options to those engines.
// The scheduled-task program runs saved product imports through it; the
// wizard's controller (importexport/products/ControllerImpExpProducts.h)
// adds the option frames. The import engine comes from the product import's
// slot (ProductImportModelSlot.h). Main thread.

#include "importexport/ControllerImportExportBase.h"

#include <QtCore/QStringList>

namespace tb {

class TModelProductsExport;

class TControllerImpExpProductsBase : public TControllerImportExportBase {
public:
    explicit TControllerImpExpProductsBase(bool AWizardMode);
    ~TControllerImpExpProductsBase() override;

    // Makes the base controller's class methods (ExecuteImport,
    // NeedImportSnapShot) construct this controller.
    static void SetControllerClass();

    // The product export option and the product import options in the order
    // a configuration stores them.
    static const QString& ExportImageMethodKey();
    static const QStringList& ImportOptionKeys();
    static TImpExpOptionList ExportOptionsInfo();
    static TImpExpOptionList ImportOptionsInfo();

    TModelProductsExport* ProductsExportModel() const;

    void ApplyImportOptions(TOutPutOptions& AOptions) override;
    void ApplyExportOptions(TOutPutOptions& AOptions) override;

protected:
    void FillAgentInfo(TAgentOfSettingsInfo& AInfo) override;
    std::unique_ptr<TModelBaseImport> CreateImportModel() override;
    std::unique_ptr<TModelBaseExport> CreateExportModel() override;
};

}  // namespace tb
