// The program's entry: everything it does lives in the application core.
// Higher subsystems that lower ones call through an interface register
// their implementations here, before the core starts.
#include "access/ProgramUserAccess.h"
#include "access/ui/AccessWindows.h"
#include "app/MainCommands.h"
#include "app/SendErrorReport.h"
#include "app/TbCore.h"
#include "app/UiServices.h"
#include "automation/AutoBackupTasks.h"
#include "automation/AutoImportData.h"
#include "automation/BackupConfigurations.h"
#include "automation/CustomSqlFileRunner.h"
#include "automation/DatabaseStructure.h"
#include "automation/LocalCopyScriptRestorer.h"
#include "automation/SampleDatabaseRestorer.h"
#include "automation/ui/BackupWindows.h"
#include "automation/ui/ScheduledTaskWindows.h"
#include "automation/ui/SchedulerWindows.h"
#include "catalog/CatalogWindows.h"
#include "catalog/OldWindows.h"
#include "connsetup/ui/ConnSetupWindows.h"
#include "foundation/CallStack.h"
#include "foundation/ScopeGuard.h"
#include "importexport/DataContainerFormats.h"
#include "importexport/catalog/ModelExportDataCategory.h"
#include "importexport/products/DesktopClipboard.h"
#include "importexport/products/ImportProductView.h"
#include "importexport/products/ProductImportExport.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "importexport/ui/ExportDialogService.h"
#include "importexport/ui/FrameExcelToCSV.h"
#include "importexport/ui/FrameImportSetRelations.h"
#include "importexport/ui/ImpExpWizard.h"
#include "importexport/ui/ImportDialogService.h"
#include "importexport/ui/ProgressListInfo.h"
#include "importexport/ui/SharedMassChangerDialog.h"
#include "importexport/ui/SharedMassChangerLine.h"
#include "orders/OrderWindows.h"
#include "platform/libdw/CallStackSymbols.h"
#include "plugins/AutoBackupAddon.h"
#include "plugins/AutoImportAddon.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "products/ProductImportExportService.h"
#include "products/Products.h"
#include "sources/SourcesCore.h"
#include "sources/ui/SourcesWindows.h"
#include "sqltools/AfterImportSqlAdapter.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ui/CustomReportsForm.h"
#include "sqltools/ui/CustomSqlToolbars.h"

#include "sqltools/ui/MySqlHelp.h"
#include "sqltools/ui/RawTablesEditForm.h"
#include "sqltools/ui/ReportService.h"
#include "sqltools/ui/SqlEditAids.h"
#include "sqltools/ui/VisualQueryBuilder.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/SftpSession.h"
#include "transfer/ui/FTPBrowserWindows.h"
#include "transfer/ui/FTPManagerDialogs.h"
#include "transfer/ui/FTPTaskQueueWindow.h"
#include "transfer/ui/FrameFtpSettingsBase.h"
#include "transfer/ui/FrameWatermark.h"
#include "transfer/ui/ImagePreview.h"
#include "transfer/ui/ShopImageTransfer.h"
#include "ui/SettingControlList.h"
#include "ui/TableViewLayouts.h"
#include "ui/TbBarManager.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/HtmlEditorWindows.h"
#include "ui/html/TbCefApplication.h"
#include "ui/html/TinyMceHtmlEditor.h"

int main(int argc, char* argv[])
{
    // A library of the plugins folder described for the add-on host, in a
    // process of its own and without windows.
    if (const int probe = tb::RunAddonProbeIfAsked(argc, argv); probe >= 0)
        return probe;
    // The embedded browser's process-wide setup comes before the QApplication.
    tb::TTbCefApplication::CreateGlobalCEFApp();
    // Freed after the application object, on every way out.
    const tb::TScopeExit destroyCefApp([] { tb::TTbCefApplication::DestroyGlobalCEFApp(); });
    if (!tb::TTbCefApplication::GlobalCEFApp()->StartMainProcess())
        return 0;
    tb::setCallStackSymbolizer(&tb::symbolizeCallStack);
    tb::RegisterDataContainerFormats();
    tb::RegisterSampleDatabaseRestorer();
    tb::RegisterLocalCopyRestorer();
    // "Do not load but run" of the SQL editor: the backup engine runs the file.
    tb::RegisterCustomSqlFileRunner();
    tb::RegisterAfterImportSqlService();
    // The entity export models the windows' export buttons name.
    tb::RegisterCatalogExportModels();
    // Error reports carry the shop database's structure, written by the backup engine.
    tb::SetDatabaseStructureWriter(&tb::WriteDatabaseStructure);
    // The shop engine is the backup engine class; the automated backup add-on
    // is the host's first built-in add-on.
    tb::RegisterShopBackupRestorerClass();
    tb::RegisterBackupStoreFiles();
    tb::RegisterAutoBackupAddon();
    tb::RegisterAutoImportAddon();
    // The windows register into the program's UI context once it is made.
    return tb::TbAppMain(argc, argv, [](tb::TUiServices& AUi) {
        // The users and rights of the shop decide every right from here on.
        tb::RegisterProgramUserAccess();
        // Each folder registers its windows; the order is the screenshot tour's.
        tb::RegisterCatalogWindows(AUi);
        tb::RegisterImportExportProductCommands();
        tb::RegisterProductWindows(AUi);
        tb::RegisterOlderWindows(AUi);
        tb::RegisterSettingControlList();
        tb::RegisterGridLayouts();
        AUi.Commands().RegisterDefaultLayoutReset(
            [] { tb::TTbBarManagerSupervisor::Instance().ResetAll(); });
        tb::RegisterHtmlEditorWindows();
        tb::RegisterFileTransferService();
        // The core creates the one file-transfer task manager through it.
        tb::RegisterFTPTaskManager();
        // Its wait box, warnings and the overwrite question.
        tb::RegisterFTPManagerDialogs();
        tb::RegisterSftpSessionFactory();
        tb::RegisterFTPBrowserWindows();
        // Tools > "FTP Tasks Queue" over the FTP queues (and the status bar's upload button).
        tb::RegisterFTPTaskQueueWindow(AUi);
        // The shop's pictures through the transfer queue: uploads, the image
        // panels, thumbnails and the browser's preview, the FTP warning.
        tb::RegisterShopImageTransfer();
        // The older import's relations page and spreadsheet conversion.
        tb::RegisterFrameImportSetRelations();
        tb::RegisterFrameExcelToCSV();
        tb::RegisterSourcesCore();
        // The one picture viewer the entity windows open.
        tb::RegisterImageViewer();
        tb::RegisterSourcesWindows();
        // The older import/export wizard, which the controllers run.
        tb::RegisterImpExpWizard();
        // The progress list of the older windows' multi-row post.
        tb::RegisterPostProgressList();
        // The product wizard, the saved product imports and the ribbon's
        // "Import/Export Products" over it.
        tb::RegisterProductImportExport();
        // The product import model, which enables the wizard's import branch
        // and the saved product imports.
        tb::TModelProductsImport::Register();
        // The automated import's configurations are made in the product wizard.
        tb::SetAutoImportConfigurationEditor([](QString& AConfigName) {
            tb::IProductImportExportService* service = tb::ProductImportExportService();
            return service && service->AddOrModifyConfiguration(AConfigName);
        });
        // The per-entity import dialog behind the controllers' Import
        // button, with the product import model and view by class name.
        tb::RegisterImportDialog();
        tb::RegisterProductImportDialog();
        // The per-entity export dialog behind the controllers' Export Data
        // button (the category tree window's).
        tb::RegisterExportDialog();
        tb::RegisterMassChangerDialog();
        tb::SetMassChangerHtmlEditor([](QString& AText, QWidget* AOwner) {
            return tb::TfmBaseHtmlEditor::RunForString(AText, false, nullptr, AOwner);
        });
        // The FTP and watermark pages go into the preferences' page registry
        // before the dialog is registered, so the dialog's tour has them.
        tb::RegisterFtpSettingsPage();
        tb::RegisterWatermarkPage();
        tb::RegisterConnSetupWindows(AUi);
        tb::RegisterOrderWindows(AUi);
        // The built-in reports, unpacked at start into a data folder without them.
        tb::RegisterCustomReportsExtraction();
        // The reports behind the windows' "Reports" sub-menus.
        tb::RegisterReportWindows(AUi);
        // The stored SQL queries behind the windows' "Custom SQLs" sub-menus.
        tb::RegisterCustomSqlWindows(AUi);
        // F1 in the SQL editors: the MySQL help.
        tb::RegisterMySqlHelp(AUi);
        // Ctrl+Space, Ctrl+F, Ctrl+H and F3 in the SQL editors: the
        // auto-complete popup and the search dialogs.
        tb::RegisterSqlEditAids(AUi);
        // "Tools" > "Advanced Tools" > "Raw Table Editor" and the table favourites.
        tb::RegisterRawTableEditor(AUi);
        // The visual query builder's tour pictures.
        tb::RegisterVisualQueryBuilder(AUi);
        // "Reports" > "&Custom Reports": the reports window, the report
        // editor and the links dialog.
        tb::RegisterCustomReportsWindow(AUi);
        // The add-ons of the plugins folder: the "Addons" bar and the windows' menus.
        tb::RegisterPluginWindows(AUi);
        // "Addons" > "Scheduled Tasks": the task list and the add-task dialog.
        tb::RegisterSchedulerWindows(AUi);
        // The scheduled tasks' processor, the queue's window and the countdown.
        tb::RegisterScheduledTaskWindows(AUi);
        // "Database Backup/&Restore" and "Automated Backup" of the Backup && Restore group.
        tb::RegisterBackupWindows(AUi);
        // The users and rights: the login, the lock and the windows' rights.
        // Last, since its tour pictures end with the main window locked.
        tb::RegisterAccessWindows(AUi);
    });
}
