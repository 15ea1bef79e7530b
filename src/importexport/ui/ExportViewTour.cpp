// The screenshot tour's pictures of the export wizard over the sample
// shop's categories: the Fields to export page, the results page after an
// export of the whole tree with a header row, and the target page with an
// upload to an FTP server.

#include "importexport/SharedExporterBase.h"
#include "importexport/WriterToCSV.h"
#include "importexport/ui/ExportDialogService.h"
#include "importexport/ui/FrameSharedExportFields.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QAction>

#include <utility>

namespace tb {

namespace {

// The wizard over the main connection, its target in the tour's folder; the
// job goes with the dialog (after its view).
TExportDialog* exportTourDialog(TfmMain& AMain)
{
    auto* job = new TSharedExporterBase(
        &AMain, ExportModelClass(QStringLiteral("TModelExportDataCategory")), false, QString());
    job->WriterToCSV().SetFileName(
        QDir(ScreenshotTourFolder()).filePath(QStringLiteral("export-categories.csv")));
    job->WriterToCSV().SetDelimeterSetting(
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\"")));
    auto* dialog = new TExportDialog(&AMain, ExportViewClass(QStringLiteral("TExportView")), job);
    job->setParent(dialog);
    FreeAfterScreenshot(dialog);
    dialog->View()->LoadFrames();
    dialog->View()->FieldsFrame()->NamesInFirstRowButton()->setChecked(true);
    dialog->View()->OnPostTimer();
    dialog->show();
    dialog->resize(dialog->minimumSize());
    dialog->move(AMain.geometry().topLeft());
    QCoreApplication::processEvents();
    return dialog;
}

}  // namespace

void RegisterExportTour()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    AddScreenshotStep(QStringLiteral("categories-export-fields"), [](TfmMain& AMain) -> QWidget* {
        TExportDialog* dialog = exportTourDialog(AMain);
        dialog->View()->ClickTile(TExportView::pgFields);
        QCoreApplication::processEvents();
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("categories-export-results"), [](TfmMain& AMain) -> QWidget* {
        TExportDialog* dialog = exportTourDialog(AMain);
        dialog->View()->ClickTile(TExportView::pgOptions);
        dialog->View()->NextClick();
        QCoreApplication::processEvents();
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("categories-export-upload"), [](TfmMain& AMain) -> QWidget* {
        TExportDialog* dialog = exportTourDialog(AMain);
        TSharedExporterBase* job = dialog->View()->Exporter();
        job->SetUploadToFtp(true);
        job->FtpSettings().Server = QStringLiteral("ftp.example.com");
        job->FtpSettings().Username = QStringLiteral("shop");
        job->SetFtpPath(QStringLiteral("/exports"));
        dialog->View()->LoadFrames();
        // The upload is pictured, not kept in the stored settings.
        QObject::connect(dialog, &QObject::destroyed, job, [job] { job->SetUploadToFtp(false); });
        QCoreApplication::processEvents();
        return dialog;
    });
}

}  // namespace tb
