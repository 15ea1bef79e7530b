#pragma once
// TControllerImpExpProducts: the older import/export controller of the
// products. It names the product frames of the wizard's options pages, the
// stores of saved product configurations ("Products_Import_Config_List",
// "Products_Export_Config_List"), the product export engine and the
// product import engine, and hands the product options of the wizard (or of
// a saved configuration) to those engines. The import engine comes from the
// product import's slot (ProductImportModelSlot.h); while that slot is
// empty, the wizard's import branch is disabled and no import runs.
// Main thread.

#include "importexport/ControllerImportExportBase.h"
#include "importexport/ui/ImpExpWizard.h"

namespace tb {

class TModelProductsExport;

class TControllerImpExpProducts : public TControllerImportExportBase,
                                  public IImpExpWizardOptionsSource {
public:
    explicit TControllerImpExpProducts(bool AWizardMode);
    ~TControllerImpExpProducts() override;

    // Makes the base controller's class methods (RunWizard,
    // AddOrModifyConfiguration, ExecuteImport) construct this controller.
    static void SetControllerClass();

    TModelProductsExport* ProductsExportModel() const;

    void ApplyImportOptions(TOutPutOptions& AOptions) override;
    void ApplyExportOptions(TOutPutOptions& AOptions) override;
    void FillWizardOptions(TWizardOptions& AOptions) override;

protected:
    void FillAgentInfo(TAgentOfSettingsInfo& AInfo) override;
    std::unique_ptr<TModelBaseImport> CreateImportModel() override;
    std::unique_ptr<TModelBaseExport> CreateExportModel() override;
};

}  // namespace tb
