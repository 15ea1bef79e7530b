// The screenshot tour's pictures of the per-entity import wizard for
// products on the sample shop: the Field Links page of a small file, the
// Options page with its advanced options shown, and the Options page with
// the preview of the same file: two products of the sample shop, one of them
// with a price that is no number (an error), and two new ones, one with a
// model longer than the shop's column (a warning).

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
        // is linked by name as well. The first two rows are products of the
        // sample shop the tour runs on (they show the ids they update), the
        // other two new ones.
        QByteArray rows = "model;Name (English);price;quantity\r\n";
        rows += "HL-MUG-01;Sea Green Mug;17.50;12\r\n";
        rows += "HL-MUG-02;Ash Mug;n/a;5\r\n";
        rows += "TOUR-" + QByteArray(70, 'X') + ";Tour Lamp;19.90;40\r\n";
        rows += "TOUR-2;Tour Chair;45.00;8\r\n";
        file.write(rows);
    }
    return path;
}

// A supplier's XML feed of the same products.
QString importProductTourXmlFile()
{
    const QString path =
        QDir(ScreenshotTourFolder()).filePath(QStringLiteral("import-products.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n"
                   "  <item><model>HL-MUG-01</model><name>Sea Green Mug</name>"
                   "<price>17.50</price><quantity>12</quantity></item>\n"
                   "  <item><model>TOUR-2</model><name>Tour Chair</name>"
                   "<price>45.00</price><quantity>8</quantity></item>\n"
                   "</catalog>\n");
    return path;
}

// The wizard on a small file, over the main connection; the job goes with
// the dialog (after its view).
TImportDialog* importProductTourDialog(
    TfmMain& AMain, const QString& AFile = {}, bool AConfigCreation = false)
{
    auto* job = new TSharedImporterBase(&AMain, QString(), AConfigCreation,
        ImportModelClass(QStringLiteral("TModelImportDataProduct")));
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
    dialog->View()->SourceFrame()->SetFileName(AFile.isEmpty() ? importProductTourFile() : AFile);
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
    AddScreenshotStep(
        QStringLiteral("products-import-xml-options"), [](TfmMain& AMain) -> QWidget* {
            TImportDialog* dialog = importProductTourDialog(AMain, importProductTourXmlFile());
            dialog->View()->NextClick();
            QCoreApplication::processEvents();
            return dialog;
        });
    // Creating a configuration: the Results page without an import, with the
    // after-import queries and the name to save under.
    AddScreenshotStep(
        QStringLiteral("products-import-results-configuration"), [](TfmMain& AMain) -> QWidget* {
            TImportDialog* dialog = importProductTourDialog(AMain, {}, true);
            dialog->View()->ClickTile(TImportView::pgOptions);
            dialog->View()->NextClick();
            QCoreApplication::processEvents();
            return dialog;
        });
}

}  // namespace tb
