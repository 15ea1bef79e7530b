#pragma once
// The import dialog as the entity windows' controllers reach it: their
// Import button names the job, model and view classes, and this service
// makes them and runs TImportDialog. Models and views are registered by
// class name at start (the product import registers its own); the job
// class is TSharedImporterBase. RegisterImportDialog registers the plain
// view "TImportView" and the service. GUI thread.

#include "importexport/SharedImporterBase.h"
#include "importexport/ui/ImportView.h"

#include <QtCore/QString>

namespace tb {

void RegisterImportModelClass(const QString& AClassName, TSharedImporterBase::TModelClass AClass);
void RegisterImportViewClass(const QString& AClassName, TImportDialog::TViewClass AClass);
// Empty when the name is not registered.
TSharedImporterBase::TModelClass ImportModelClass(const QString& AClassName);
TImportDialog::TViewClass ImportViewClass(const QString& AClassName);

void RegisterImportDialog();

}  // namespace tb
