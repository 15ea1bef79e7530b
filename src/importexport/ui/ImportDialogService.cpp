/*
 * Turns the class names in a run request into an import dialog. Two tables, filled by the register
 * functions, map model and view names to their makers; the service looks both up, builds the job
 * around the model and hands it with the view to TImportDialog. Registration therefore has to come
 * before the first run. The tables have no lock.
 */
#include "importexport/ui/ImportDialogService.h"

#include "foundation/LogFacade.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/ControllerServices.h"

#include <QtCore/QHash>
#include <QtWidgets/QApplication>

namespace tb {

namespace {

// A local static is built on first use, so a registration made during start-up finds the table
// ready whatever the order of initialisation.
QHash<QString, TSharedImporterBase::TModelClass>& importModelClasses()
{
    static QHash<QString, TSharedImporterBase::TModelClass> classes;
    return classes;
}

QHash<QString, TImportDialog::TViewClass>& importViewClasses()
{
    static QHash<QString, TImportDialog::TViewClass> classes;
    return classes;
}

// Takes the nearest widget, starting with the object itself and going up its parents. With none in
// the chain it falls back to the active window, which is null when the application has no focus.
QWidget* importDialogOwner(const QObject* AObject)
{
    for (const QObject* o = AObject; o != nullptr; o = o->parent())
        if (auto* widget = qobject_cast<const QWidget*>(o))
            return const_cast<QWidget*>(widget);
    return QApplication::activeWindow();
}

class TImportDialogService : public IImportDialogService {
public:
    bool Run(TControllerBaseEntity& AController, const TImportDialogRun& ARun) override
    {
        const TSharedImporterBase::TModelClass model = ImportModelClass(ARun.ModelClass);
        const TImportDialog::TViewClass view = ImportViewClass(ARun.ViewClass);
        // The job class is compared by name because just one is supported; there is no table for
        // it. The log line names all three classes, since the caller gets a bare false.
        if (!model || !view || ARun.ImporterClass != QLatin1String("TSharedImporterBase")) {
            LogStr(QStringLiteral("The import classes %1, %2, %3 are not registered")
                       .arg(ARun.ImporterClass, ARun.ModelClass, ARun.ViewClass));
            return false;
        }
        // Lives on the stack, so the dialog may use the job until TImportDialog::Run returns and
        // not after.
        TSharedImporterBase job(&AController, QString(), false, model);
        return TImportDialog::Run(importDialogOwner(&AController), &job, view);
    }
};

}  // namespace

void RegisterImportModelClass(const QString& AClassName, TSharedImporterBase::TModelClass AClass)
{
    // A later registration under the same name replaces the earlier one.
    importModelClasses().insert(AClassName, std::move(AClass));
}

void RegisterImportViewClass(const QString& AClassName, TImportDialog::TViewClass AClass)
{
    importViewClasses().insert(AClassName, std::move(AClass));
}

TSharedImporterBase::TModelClass ImportModelClass(const QString& AClassName)
{
    // An unknown name yields an empty maker and adds no entry to the table; Run tests for that
    // before using it.
    return importModelClasses().value(AClassName);
}

TImportDialog::TViewClass ImportViewClass(const QString& AClassName)
{
    return importViewClasses().value(AClassName);
}

void RegisterImportDialog()
{
    RegisterImportViewClass(QStringLiteral("TImportView"),
        [](QObject* AOwner, TSharedImporterBase* AImporter,
            TSharedImportExportViewBase::TOnExit AOnExit, QWidget* AParent) -> TImportView* {
            return TImportView::CreateImportView<TImportView>(
                AOwner, AImporter, std::move(AOnExit), AParent);
        });
    // Static because the service is registered by pointer and must outlive this call; calling
    // again registers the same object.
    static TImportDialogService service;
    SetImportDialogService(&service);
}

}  // namespace tb
