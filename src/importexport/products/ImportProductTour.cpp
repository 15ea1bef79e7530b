// The screenshot tour's pictures of the per-entity import wizard for
// products on the sample shop: the Field Links page of a small file, the
// Options page with its advanced options shown, and the Options page with
// the preview of the same file, one row with a price
// that is no number (an error) and one with a model longer than the shop's
// column (a warning).

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "foundation/LogFacade.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/products/ImportProductView.h"
#include "importexport/ui/FrameImportOptions.h"
#include "importexport/ui/FrameImportSelectSource.h"
#include "importexport/ui/ImportDialogService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

QString importProductTourFile()
{
    const QString path =
        QDir(ScreenshotTourFolder()).filePath(QStringLiteral("import-products.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The name column is captioned as the wizard names the field, so it
        // is linked by name as well.
        QByteArray rows = "model;Name (English);price;quantity\r\n";
        rows += "Product 1;HTC Touch HD;99.50;12\r\n";
        rows += "Product 2;Palm Treo Pro;n/a;5\r\n";
        rows += "TOUR-" + QByteArray(70, 'X') + ";Tour Lamp;19.90;40\r\n";
        rows += "TOUR-2;Tour Chair;45.00;8\r\n";
        file.write(rows);
    }
    return path;
}

// The wizard on a small file, over the main connection; the job goes with
// the dialog (after its view).
TImportDialog* importProductTourDialog(TfmMain& AMain)
{
    auto* job = new TSharedImporterBase(
        &AMain, QString(), false, ImportModelClass(QStringLiteral("TModelImportDataProduct")));
    job->ReaderFromCSV().DelimeterSetting =
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    job->ReaderFromCSV().FieldNamesInFirstRow = true;
    for (sharedimport::TImportFieldInfo& info : job->ModelImportData()->Fields().Items()) {
        info.SourceFieldName.clear();
        info.Expression.clear();
    }
    auto* dialog =
        new TImportDialog(&AMain, ImportViewClass(QStringLiteral("TImportProductView")), job);
    job->setParent(dialog);
    FreeAfterScreenshot(dialog);
    dialog->View()->LoadFrames();
    dialog->View()->SourceFrame()->SetFileName(importProductTourFile());
    dialog->View()->OnPostTimer();
    dialog->show();
    // The whole dialog in the picture, title and buttons: its smallest
    // size at the main window's top left.
    dialog->resize(dialog->minimumSize());
    dialog->move(AMain.geometry().topLeft());
    QCoreApplication::processEvents();
    return dialog;
}

}  // namespace

void RegisterImportProductTour()
{
    AddScreenshotStep(
        QStringLiteral("products-import-field-links"), [](TfmMain& AMain) -> QWidget* {
            TImportDialog* dialog = importProductTourDialog(AMain);
            dialog->View()->ClickTile(TImportView::pgRelations);
            QCoreApplication::processEvents();
            return dialog;
        });
    AddScreenshotStep(
        QStringLiteral("products-import-options-advanced"), [](TfmMain& AMain) -> QWidget* {
            TImportDialog* dialog = importProductTourDialog(AMain);
            dialog->View()->ClickTile(TImportView::pgOptions);
            dialog->View()->OptionsFrame()->AdvancedButton()->click();
            QCoreApplication::processEvents();
            return dialog;
        });
    AddScreenshotStep(QStringLiteral("products-import-preview"), [](TfmMain& AMain) -> QWidget* {
        TImportDialog* dialog = importProductTourDialog(AMain);
        dialog->View()->ClickTile(TImportView::pgOptions);
        dialog->View()->OptionsFrame()->PreviewButton()->click();
        QCoreApplication::processEvents();
        return dialog;
    });
}

}  // namespace tb
