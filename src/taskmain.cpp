// The entry of scheduled-task runs without windows (cron, systemd timers):
// the core libraries only, no Qt Widgets. The backup engine's restorers,
// what the shop models need and the file-transfer service are registered
// here, as the windowed program does.
#include "access/ProgramUserAccess.h"
#include "app/TaskRun.h"
#include "automation/LocalCopyScriptRestorer.h"
#include "automation/SampleDatabaseRestorer.h"
#include "foundation/CallStack.h"
#include "importexport/DataContainerFormats.h"
#include "importexport/SpreadsheetToCSV.h"
#include "platform/libdw/CallStackSymbols.h"
#include "shopmodel/ShopModel.h"
#include "sources/SourcesCore.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

int main(int argc, char* argv[])
{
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
    return tb::TbTaskMain(argc, argv);
}
