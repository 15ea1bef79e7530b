/*
 * Fills the import/export wizard's options for products and can install this controller as the one
 * the base constructs. The options carry factories for the two option frames, not the frames
 * themselves, so a frame is built only when a factory is called with its parent.
 */
#include "importexport/products/ControllerImpExpProducts.h"

#include "foundation/Exception.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/products/FrameProductsImpExpOptions.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/products/engine/ProductImportModelSlot.h"

namespace tb {

TControllerImpExpProducts::TControllerImpExpProducts(bool AWizardMode)
    : TControllerImpExpProductsBase(AWizardMode)
{
}

TControllerImpExpProducts::~TControllerImpExpProducts() = default;

void TControllerImpExpProducts::SetControllerClass()
{
    // The base's name is needed in the call: this class's own SetControllerClass, without
    // parameters, hides the one that takes a factory.
    TControllerImportExportBase::SetControllerClass(
        [](bool AWizardMode) { return std::make_unique<TControllerImpExpProducts>(AWizardMode); });
}

void TControllerImpExpProducts::FillWizardOptions(TWizardOptions& AOptions)
{
    AOptions.WizardCaption = QStringLiteral("cvImportExportProducts");
    AOptions.WelComeInfo = QStringLiteral("cvWelcomeProductInfo");
    AOptions.ExportButtonCaption = QStringLiteral("cvExportProducts");
    AOptions.ImportButtonCaption = QStringLiteral("cvImportProducts");
    // Export asks for the view right alone, while import asks for a different right and a filled
    // model slot, so a user may be offered one branch without the other.
    AOptions.ExportButtonEnabled = AccessGranted(kProductViewRight);
    // The import branch waits for the product import engine.
    AOptions.ImportButtonEnabled = AccessGranted(kProductRight) && ProductImportModelAvailable();
    AOptions.FrameExportOptionsClass = [](QWidget* AParent) -> IImpExpOptionsFrame* {
        return TFrameProductsExportOptions::CreateExportOptionsFrame(AParent);
    };
    AOptions.FrameImportOptionsClass = [](QWidget* AParent) -> IImpExpOptionsFrame* {
        return TFrameProductsImportOptions::CreateImportOptionsFrame(AParent);
    };
}

}  // namespace tb
