// The entry of scheduled-task runs without windows (cron, systemd timers):
// the core libraries only, no Qt Widgets. The backup engine's restorers,
// what the shop models need, the file-transfer service and the add-on host
// (whose tasks the runs start) are registered here, as the windowed program
// does.
#include "access/ProgramUserAccess.h"
#include "app/TaskRun.h"
#include "automation/AutoBackupTasks.h"
#include "automation/BackupConfigurations.h"
#include "automation/LocalCopyScriptRestorer.h"
#include "automation/SampleDatabaseRestorer.h"
#include "automation/ScheduledTaskArguments.h"
#include "automation/ScheduledTaskRun.h"
#include "foundation/CallStack.h"
#include "importexport/DataContainerFormats.h"
#include "importexport/SpreadsheetToCSV.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "platform/libdw/CallStackSymbols.h"
#include "plugins/AddonTasks.h"
#include "plugins/AutoBackupAddon.h"
#include "plugins/AutoImportAddon.h"
#include "plugins/OCDataContainerController.h"
#include "plugins/TbPluginManager.h"
#include "shopmodel/ShopModel.h"
#include "sources/SourcesCore.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

int main(int argc, char* argv[])
{
    // A library of the plugins folder described for the add-on host, in a
    // process of its own.
    if (const int probe = tb::RunAddonProbeIfAsked(argc, argv); probe >= 0)
        return probe;
    tb::setCallStackSymbolizer(&tb::symbolizeCallStack);
    tb::RegisterDataContainerFormats();
    tb::RegisterSampleDatabaseRestorer();
    tb::RegisterLocalCopyRestorer();
    tb::RegisterFileTransferService();
    tb::RegisterSftpSessionFactory();
    tb::RegisterShopModel();
    // A protected shop: the run logs in with the remembered login or ends.
    tb::RegisterTaskUserAccess();
    tb::RegisterSourcesCore();
    // Spreadsheet sources of unattended imports, without a window.
    tb::RegisterSpreadsheetConverter();
    // The product import model of saved product imports.
    tb::TModelProductsImport::Register();
    // "/scheduled_task=" of a crontab line: the task's switches from its file.
    tb::SetTaskArgumentsResolver(&tb::ResolveScheduledTaskArguments);
    // The add-ons' tasks; the plugins folder loads on the first look at them,
    // and its libraries go once the task is done, before the connection.
    // The automated backup's tasks over the shop engine, as the windowed program.
    tb::RegisterShopBackupRestorerClass();
    tb::RegisterBackupStoreFiles();
    tb::RegisterAutoBackupAddon();
    tb::RegisterAutoImportAddon();
    // Add-ons' tasks reach the one data-container controller, as in the
    // windowed program (made here, before the add-ons load; gone at exit).
    tb::RegisterDataContainerController();
    tb::RegisterAddonTaskExecution(true);
    tb::RegisterScheduledTaskWork([] {
        tb::PluginManager().UnloadPlugins();
        tb::OCDataContainerController().ReleaseRunShop();
    });
    return tb::TbTaskMain(argc, argv);
}
