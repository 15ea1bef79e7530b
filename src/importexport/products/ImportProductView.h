#pragma once
// The import wizard of products: TImportProductView with the product
// options and after-import frames (the rows of their bases), and
// the registration of the product import model and view by the class
// names the product controller answers. GUI thread.

#include "importexport/ui/FrameImportOptions.h"
#include "importexport/ui/ImportView.h"

namespace tb {

class TFrameProductImportOptions : public TFrameImportOptions {
    Q_OBJECT

public:
    using TFrameImportOptions::TFrameImportOptions;
};

class TFrameAfterProductImportOperations : public TFrameAfterImportOperations {
    Q_OBJECT

public:
    using TFrameAfterImportOperations::TFrameAfterImportOperations;
};

class TImportProductView : public TImportView {
    Q_OBJECT

public:
    using TImportView::TImportView;

protected:
    TFrameImportOptions* CreateOptionsFrame(QWidget* AParent) override;
    TFrameAfterImportOperations* CreateAfterImportFrame(QWidget* AParent) override;
};

// "TModelImportDataProduct" and "TImportProductView" for the import dialog.
void RegisterProductImportDialog();
// Its pictures in the screenshot tour.
void RegisterImportProductTour();

}  // namespace tb
