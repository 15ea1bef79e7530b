/*
 * Connects controllers that know only class names to the export dialog. Run looks the model and
 * view up by name, builds the job over the selected ids and runs the dialog modally.
 * RegisterExportDialog has to run first, or the standard view cannot be found.
 */
#include "importexport/ui/ExportDialogService.h"

#include "importexport/SharedExporterBase.h"

#include "foundation/LogFacade.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/ControllerServices.h"

#include <QtCore/QHash>
#include <QtWidgets/QApplication>

namespace tb {

namespace {

QHash<QString, TExportDialog::TViewClass>& exportViewClasses()
{
    static QHash<QString, TExportDialog::TViewClass> classes;
    return classes;
}

// Climbs from the controller to its nearest widget ancestor; a controller outside any widget gets
// the active window.
QWidget* exportDialogOwner(const QObject* AObject)
{
    for (const QObject* o = AObject; o != nullptr; o = o->parent())
        if (auto* widget = qobject_cast<const QWidget*>(o))
            return const_cast<QWidget*>(widget);
    return QApplication::activeWindow();
}

class TExportDialogService : public IExportDialogService {
public:
    void Run(TControllerBaseEntity& AController, const TExportDialogRun& ARun) override
    {
        const TExportModelClass model = ExportModelClass(ARun.ModelClass);
        const TExportDialog::TViewClass view = ExportViewClass(ARun.ViewClass);
        // An unregistered name yields an empty function, so it is caught here before anything is
        // called.
        if (!model || !view || ARun.ExporterClass != QLatin1String("TSharedExporterBase")) {
            LogStr(QStringLiteral("The export classes %1, %2, %3 are not registered")
                       .arg(ARun.ExporterClass, ARun.ModelClass, ARun.ViewClass));
            return;
        }
        // The job lives on the stack and outlives the dialog, whose view still uses it while being
        // destroyed.
        TSharedExporterBase job(&AController, model, false, QString(), ARun.IdList);
        TExportDialog::Run(exportDialogOwner(&AController), &job, view);
    }
};

}  // namespace

void RegisterExportViewClass(const QString& AClassName, TExportDialog::TViewClass AClass)
{
    exportViewClasses().insert(AClassName, std::move(AClass));
}

TExportDialog::TViewClass ExportViewClass(const QString& AClassName)
{
    return exportViewClasses().value(AClassName);
}

void RegisterExportDialog()
{
    RegisterExportViewClass(QStringLiteral("TExportView"),
        [](QObject* AOwner, TSharedExporterBase* AExporter,
            TSharedImportExportViewBase::TOnExit AOnExit, QWidget* AParent) -> TExportView* {
            return TExportView::CreateExportView<TExportView>(
                AOwner, AExporter, std::move(AOnExit), AParent);
        });
    // The service is registered by address, so it must be static to stay valid after this function
    // returns.
    static TExportDialogService service;
    SetExportDialogService(&service);
    RegisterExportTour();
}

}  // namespace tb
