#pragma once
// TControllerImpExpProducts: the older import/export controller of the
// products with the wizard: the product frames of the wizard's options pages
// over what TControllerImpExpProductsBase does without a window (the stores
// of saved product configurations, the engines and the hand-over of the
// product options). While the product import's slot is empty, the wizard's
// import branch is disabled and no import runs. Main thread.

#include "importexport/products/engine/ControllerImpExpProductsBase.h"
#include "importexport/ui/ImpExpWizard.h"

namespace tb {

class TControllerImpExpProducts : public TControllerImpExpProductsBase,
                                  public IImpExpWizardOptionsSource {
public:
    explicit TControllerImpExpProducts(bool AWizardMode);
    ~TControllerImpExpProducts() override;

    // Makes the base controller's class methods (RunWizard,
    // AddOrModifyConfiguration, ExecuteImport) construct this controller.
    static void SetControllerClass();

    void FillWizardOptions(TWizardOptions& AOptions) override;
};

}  // namespace tb
