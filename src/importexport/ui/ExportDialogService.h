#pragma once
// The export dialog as the entity windows' controllers reach it: their
// Export Data button names the job, model and view classes, and this
// service makes the job over the model with the selected ids and runs
// TExportDialog. Models are registered by class name at start (the catalog
// registers the category's); views likewise, "TExportView" by
// RegisterExportDialog, which also registers the service. The job stores
// its settings as the "Default" configuration when it ends. GUI thread.

#include "importexport/ui/ExportView.h"

#include <QtCore/QString>

namespace tb {

void RegisterExportViewClass(const QString& AClassName, TExportDialog::TViewClass AClass);
// Empty when the name is not registered.
TExportDialog::TViewClass ExportViewClass(const QString& AClassName);

void RegisterExportDialog();
// The tour's pictures of the wizard (RegisterExportDialog registers them).
void RegisterExportTour();

}  // namespace tb
