/*
 * Connects the backup and import windows to their commands and stages them for a screenshot tour.
 * The step functions open a window, drive it through its public methods as a user would, and hand
 * back the widget to be pictured, or null when they have none to hand over. Sample configurations
 * and log records are added only where none of that kind exist yet, so entries already there are
 * kept. The steps share one temporary folder for their files, and some show data that a step
 * registered earlier has put in place.
 */
#include "automation/ui/BackupWindows.h"

#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ProgressDual.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "automation/AutoBackupData.h"
#include "automation/AutoBackupTasks.h"
#include "automation/OCBackupRestorer.h"
#include "automation/ui/AutoBackupRestore.h"
#include "automation/ui/BackupProgressWindow.h"
#include "automation/ui/BackupRestoreWizard.h"
#include "automation/ui/FilterList.h"
#include "automation/ui/FrameSelectPath.h"
#include "automation/ui/GuardedTourStep.h"
#include "automation/ui/MainAutoImportForm.h"
#include "automation/ui/StoreFilesProgress.h"
#include "foundation/LogFacade.h"
#include "foundation/StringListCollection.h"
#include "importexport/SavedConfigurations.h"
#include "sources/ui/FrameSelectFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include <algorithm>

namespace tb {

namespace {

// A wizard over the main connection's shop, shown without blocking for a
// picture; its engine goes with it.
TfmBackupRestoreWizard* ShowTourWizard(TfmMain& AMain)
{
    // Without a main connection there is no shop to build the engine on; the calling steps pass
    // the null on.
    TTbConnection* main = AutoBackupMainConnection();
    if (!main)
        return nullptr;
    auto* engine = new TOCBackupRestorer(*main);
    auto* wizard = new TfmBackupRestoreWizard(engine, &AMain, &AMain.Ui());
    // The wizard does not own its engine. The destroyed signal comes from the QObject base
    // destructor, after the wizard's own destructor has run, so the engine is still alive while
    // the wizard cleans up.
    QObject::connect(wizard, &QObject::destroyed, [engine] { delete engine; });
    // These answers replace the message boxes, which would otherwise hold up the tour waiting for
    // a click. Answering yes to the rewrite question lets a later tour write over the backup file
    // an earlier one left in the folder.
    wizard->Confirm = [](const QString&) { return true; };
    wizard->Warn = [](const QString&) {};
    wizard->AskRewrite = [](const QString&) { return mrYes; };
    wizard->SetWizardType(wtNone);
    wizard->Prepare();
    // Qt applies a change of modality only to a hidden window, so this has to come before show().
    wizard->setWindowModality(Qt::NonModal);
    wizard->show();
    // Centres the wizard on the main window: with a main window of 1000x800 at 0,0 and a wizard of
    // 600x400, 499,399 minus 299,199 puts its corner at 200,200.
    wizard->move(AMain.geometry().center() - wizard->rect().center());
    // Lets the pending layout and paint events run, so that the picture does not catch an
    // unpainted window.
    QApplication::processEvents();
    FreeAfterScreenshot(wizard);
    return wizard;
}

// The folder has a fixed name, so all steps and later tours find the same files; mkpath accepts a
// folder that already exists.
QString TourFolder()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tillbay-backup-tour"));
    QDir().mkpath(folder);
    return folder;
}

// Each call starts a new wizard and walks it from the welcome page to the page wanted, so no step
// depends on the wizard of another. AStep is the index into the names in RegisterBackupWindows; 3
// is left out there because the preview has its own function.
QWidget* BackupPageStep(TfmMain& AMain, int AStep)
{
    TfmBackupRestoreWizard* wizard = ShowTourWizard(AMain);
    if (!wizard)
        return nullptr;
    if (AStep == 0)
        return wizard;
    // The stores page belongs to a different job of the welcome page, so it branches off before
    // the single backup is chosen.
    if (AStep == 5) {
        wizard->btnBackupMultiple()->click();
        // Checks two stores at most; the count in the condition covers a list with one store or
        // none.
        for (int i = 0; i < wizard->clbStores()->count() && i < 2; ++i)
            wizard->clbStores()->item(i)->setCheckState(Qt::Checked);
        wizard->FrameSelectPath()->SetPath(TourFolder());
        return wizard;
    }
    wizard->btnBackupCurrent()->click();
    wizard->FrameSelectBackupFile()->SetFileName(
        QDir(TourFolder()).filePath(QStringLiteral("shop_backup.sql")));
    if (AStep == 1)
        return wizard;
    wizard->acNextExecute();  // the tables page
    if (AStep == 2) {
        // With no saved presets the page is pictured just as it opens.
        if (wizard->FilterList().Count() > 0) {
            wizard->FilterList().SetItemIndex(0);
            wizard->UsePreset();
        }
        return wizard;
    }
    wizard->acNextExecute();  // the options page
    if (AStep == 4)
        return wizard;
    wizard->acNextExecute();  // the backup runs; the finish page
    return wizard;
}

// The progress of a large shop's backup, a third through its tables.
QWidget* BackupProgressStep(TfmMain& AMain)
{
    auto* window = new TBackupProgressWindow();
    TfmProgressDual* form = window->form();
    // Freeing the form after the screenshot also frees the object that drives it.
    QObject::connect(form, &QObject::destroyed, [window] { delete window; });
    window->start(QStringLiteral("Generating backup script statements"), 74);
    // The figures agree with the text below: 31 of 74 tables are finished and the 32nd is being
    // written, with 412,000 of its 1,000,000 rows done.
    window->setPosition(31);
    window->setText(
        QStringLiteral("Generating backup script. Table: oc_product_description (32 of 74)"));
    window->setRows(412000, 1000000);
    form->setWindowModality(Qt::NonModal);
    form->move(AMain.geometry().center() - form->rect().center());
    // The window holds the others back while it lives; the tour's next step
    // opens its window from the ribbon before this one is gone.
    AMain.setEnabled(true);
    QApplication::processEvents();
    FreeAfterScreenshot(form);
    return form;
}

// Writes a small sample script and takes it through the restore job as far as the preview.
QWidget* PreviewPageStep(TfmMain& AMain)
{
    TfmBackupRestoreWizard* wizard = ShowTourWizard(AMain);
    if (!wizard)
        return nullptr;
    const QString script = QDir(TourFolder()).filePath(QStringLiteral("price_update.sql"));
    QFile file(script);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("-- Summer prices\r\nUPDATE `oc_product` SET `price` = `price` * 0.9 WHERE "
                   "`quantity` > 100;\r\n"
                   "UPDATE `oc_product` SET `status` = 0 WHERE `quantity` = 0;\r\n");
    // Closing flushes the text to disk, which must happen before the wizard is sent on to read the
    // file.
    file.close();
    wizard->btnRestoreCurrent()->click();
    wizard->FrameSelectRestoreFile()->SetFileName(script);
    wizard->acNextExecute();
    return wizard;
}

// The log and the configurations of a shop owner who backs up every night.
QWidget* AutoBackupWindowStep(TfmMain& AMain)
{
    for (const TOperationType type : {otBackup, otRestore}) {
        TStringListCollection collection;
        LoadConfigurationFromRegistry(collection, BackupConfigListName(type));
        // One saved configuration of this type is enough to leave the whole list alone. The two
        // types are checked separately, so the backup sample can be added while the restore list
        // stays as it is.
        if (collection.GetCount() > 0)
            continue;
        TStringList& list = collection.GetListByName(
            type == otBackup ? QStringLiteral("nightly") : QStringLiteral("price updates"));
        // Both structures are filled on each pass, but only the one matching the type is turned
        // into lines below.
        TBackupConfiguration backup;
        backup.FileName = QDir(TourFolder()).filePath(QStringLiteral("shop_2024-05-01.sql"));
        backup.BackupTables = kAllTablesValue;
        TRestoreConfiguration script;
        script.FileName = QDir(TourFolder()).filePath(QStringLiteral("price_update.sql"));
        script.Charset = QStringLiteral("Auto detect");
        for (const QString& line :
            type == otBackup ? BackupConfigurationLines(backup) : RestoreConfigurationLines(script))
            list.Add(line);
        SaveConfigurationToRegistry(collection, BackupConfigListName(type), nullptr);
    }
    TdmAutoBackupData& data = AutoBackupData();
    // Records are posted only when the log of this type is empty, so repeating the tour does not
    // pile up more nightly backups.
    if (data.Records(otBackup).isEmpty()) {
        for (const char* day : {"2024_05_04", "2024_05_05", "2024_05_06"})
            data.PostOperationData(QStringLiteral("nightly"),
                QDir(TourFolder())
                    .filePath(QStringLiteral("shop_2024-05-01_automated_backup_%1_02_30_00.sql")
                                  .arg(QLatin1String(day))),
                true, otBackup, QStringLiteral("Backup was successfully created"));
    }
    // One failed and one successful run, so that the log shows both outcomes.
    if (data.Records(otRestore).isEmpty()) {
        data.PostOperationData(QStringLiteral("price updates"),
            QDir(TourFolder()).filePath(QStringLiteral("price_update.sql")), false, otRestore,
            QStringLiteral("There were some errors during script execution\n\nUnknown column "
                           "'prise' in 'field list'"));
        data.PostOperationData(QStringLiteral("price updates"),
            QDir(TourFolder()).filePath(QStringLiteral("price_update.sql")), true, otRestore,
            QStringLiteral("No errors occurred during script execution"));
    }
    // The window is opened and refreshed after the samples are stored, because it is to show them.
    if (TfmAutoBackupRestore* window = AMain.Ui().OpenWindow<TfmAutoBackupRestore>()) {
        window->FillConfigList(otBackup, QStringLiteral("nightly"));
        window->FillConfigList(otRestore, QStringLiteral("price updates"));
        window->Refresh(otBackup);
        window->Refresh(otRestore);
        window->Pages()->setCurrentIndex(0);
    }
    // Null is returned even when the window has opened, so it does not mean a failure here.
    return nullptr;
}

// Shows the second page of the same window, the one for scripts. It adds no samples itself and
// shows those of AutoBackupWindowStep, which is registered before it.
QWidget* AutoScriptPageStep(TfmMain& AMain)
{
    TfmAutoBackupRestore* window = ShowAutoBackupRestore(AMain.Ui());
    if (window) {
        window->Refresh(otRestore);
        window->Pages()->setCurrentIndex(1);
    }
    return nullptr;
}

// The copy of the shop's files of a backup run by hand, half-way.
QWidget* StoreFilesProgressStep(TfmMain& AMain)
{
    TfmAutoBackupRestore* window = ShowAutoBackupRestore(AMain.Ui());
    if (!window)
        return nullptr;
    window->Pages()->setCurrentIndex(0);
    // The maker returns an owning pointer; release() gives that up, and FreeAfterScreenshot below
    // takes over the freeing.
    QProgressDialog* dialog = MakeStoreFilesProgressDialog(window).release();
    const TStoreFilesProgress progress =
        StoreFilesProgressOf(37, 112, QStringLiteral("opencart-logo.png"));
    ShowStoreFilesProgress(*dialog, progress);
    dialog->show();
    dialog->move(AMain.geometry().center() - dialog->rect().center());
    QApplication::processEvents();
    FreeAfterScreenshot(dialog);
    return dialog;
}

}  // namespace

namespace {

// The automated import window with a preview of a supplier's price list
// chosen: the prices it would change, the product it would delete and the
// one it would add.
QWidget* AutoImportWindowStep(TfmMain& AMain)
{
    TMainAutoImportForm* window = AMain.Ui().OpenWindow<TMainAutoImportForm>();
    if (!window)
        return nullptr;
    const QString config = QStringLiteral("supplier prices");
    TStringListCollection configs;
    LoadConfigurationFromRegistry(configs, QStringLiteral("Products_Import_Config_List"));
    if (configs.GetCount() == 0) {
        configs.GetListByName(config).Add(QStringLiteral("ConfigName=") + config);
        SaveConfigurationToRegistry(
            configs, QStringLiteral("Products_Import_Config_List"), nullptr);
    }
    // Looks for a preview among the runs already recorded. The example is added only when there is
    // none and a main connection exists; otherwise the window shows what it has.
    const QList<TAutoImportRun> runs = window->Data().Runs();
    const bool previewed =
        std::any_of(runs.begin(), runs.end(), [](const auto& ARun) { return ARun.Preview; });
    if (!previewed)
        if (TTbConnection* main = AutoBackupMainConnection())
            window->Data().AddExamplePreviewRun(*main, config);
    window->FillConfigList(config);
    window->RefreshSnapshots(true);
    return nullptr;
}

}  // namespace

// The openers keep a reference to AUi and run long after this call returns, so AUi must outlive
// the registered commands.
void RegisterBackupWindows(TUiServices& AUi)
{
    RegisterBackupRestoreWizard();
    // The automated import add-on's command opens its window.
    SetAutoImportWindowOpener([&AUi] { ShowMainAutoImportForm(AUi); });
    AUi.Commands().RegisterMainCommand(QStringLiteral("acAutomatedBackup"),
        GuardedWindowOpener(
            QStringLiteral("acAutomatedBackup"), [&AUi] { ShowAutoBackupRestore(AUi); }));
    // Indexed by the step number given to BackupPageStep. The empty name at 3 only keeps the later
    // names in their places, and the loop skips it.
    const char* names[] = {"backup-wizard-welcome", "backup-wizard-file", "backup-wizard-tables",
        "", "backup-wizard-options", "backup-wizard-stores", "backup-wizard-finish"};
    for (const int step : {0, 1, 2, 4, 5, 6}) {
        AddScreenshotStep(QString::fromLatin1(names[step]),
            GuardedAutomationTourStep(
                [step](TfmMain& AMain) { return BackupPageStep(AMain, step); },
                "TfmBackupRestoreWizard.Tour"));
        // Registered inside the loop to put the preview between the tables page and the options
        // page in the tour.
        if (step == 2)
            AddScreenshotStep(QStringLiteral("backup-wizard-preview"),
                GuardedAutomationTourStep(&PreviewPageStep, "TfmBackupRestoreWizard.Tour"));
    }
    AddScreenshotStep(QStringLiteral("backup-progress"),
        GuardedAutomationTourStep(&BackupProgressStep, "TBackupProgressWindow.Tour"));
    // The ribbon's "Automated Backup" button opens the window.
    AddScreenshotCommandStep(QStringLiteral("automated-backup"),
        QStringLiteral("acAutomatedBackup"),
        GuardedAutomationTourStep(&AutoBackupWindowStep, "TfmAutoBackupRestore.Tour"));
    AddScreenshotStep(QStringLiteral("automated-backup-scripts"),
        GuardedAutomationTourStep(&AutoScriptPageStep, "TfmAutoBackupRestore.Tour"));
    AddScreenshotStep(QStringLiteral("automated-backup-files-progress"),
        GuardedAutomationTourStep(&StoreFilesProgressStep, "TfmAutoBackupRestore.Tour"));
    // The add-on's button on the "Addons" bar opens the automated import window.
    AddScreenshotCommandStep(QStringLiteral("automated-import-preview"),
        QStringLiteral("AddonCommand_{E4C0EADD-3CA7-4B92-89CC-4858D8764893}"),
        GuardedAutomationTourStep(&AutoImportWindowStep, "TMainAutoImportForm.Tour"));
}

}  // namespace tb
