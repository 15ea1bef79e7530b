/*
 * Supplies the product-specific frames of the import wizard and registers factories that build the
 * product import model and view from their class names, so those names must match the ones used to
 * look them up.
 */
#include "importexport/products/ImportProductView.h"

#include "importexport/products/engine/ModelImportDataProduct.h"
#include "importexport/ui/ImportDialogService.h"

namespace tb {

TFrameImportOptions* TImportProductView::CreateOptionsFrame(QWidget* AParent)
{
    return new TFrameProductImportOptions(AParent, Importer());
}

TFrameAfterImportOperations* TImportProductView::CreateAfterImportFrame(QWidget* AParent)
{
    return new TFrameAfterProductImportOperations(AParent, Importer());
}

void RegisterProductImportDialog()
{
    // Keeps a repeated call from adding the tour's steps twice. The two class registrations below
    // are outside this guard and run on every call.
    static bool tourRegistered = false;
    if (!tourRegistered) {
        tourRegistered = true;
        RegisterImportProductTour();
    }
    RegisterImportModelClass(QStringLiteral("TModelImportDataProduct"),
        [](QObject* AOwner) -> TSharedModelImportDataBase* {
            return TSharedModelImportDataBase::CreateImportModel<TModelImportDataProduct>(AOwner);
        });
    RegisterImportViewClass(QStringLiteral("TImportProductView"),
        [](QObject* AOwner, TSharedImporterBase* AImporter,
            TSharedImportExportViewBase::TOnExit AOnExit, QWidget* AParent) -> TImportView* {
            return TImportView::CreateImportView<TImportProductView>(
                AOwner, AImporter, std::move(AOnExit), AParent);
        });
}

}  // namespace tb
