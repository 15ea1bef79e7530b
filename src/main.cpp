// The program's entry: everything it does lives in the application core.
// Higher subsystems that lower ones call through an interface register
// their implementations here, before the core starts.
#include "app/MainCommands.h"
#include "app/TbCore.h"
#include "automation/LocalCopyScriptRestorer.h"
#include "automation/SampleDatabaseRestorer.h"
#include "catalog/CatalogPickers.h"
#include "catalog/CatalogWindows.h"
#include "foundation/CallStack.h"
#include "platform/libdw/CallStackSymbols.h"
#include "ui/SettingControlList.h"
#include "ui/TbBarManager.h"

int main(int argc, char* argv[])
{
    tb::setCallStackSymbolizer(&tb::symbolizeCallStack);
    tb::RegisterSampleDatabaseRestorer();
    tb::RegisterLocalCopyRestorer();
    tb::RegisterCatalogWindows();
    tb::RegisterCatalogPickers();
    tb::RegisterSettingControlList();
    tb::RegisterDefaultLayoutReset([] { tb::TTbBarManagerSupervisor::Instance().ResetAll(); });
    return tb::TbAppMain(argc, argv);
}
