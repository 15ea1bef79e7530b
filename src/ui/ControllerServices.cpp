/*
 * Keeps one pointer per service interface for the whole program and hands it out through a getter
 * and setter pair. Both functions of a pair name the same interface and so reach the same slot: a
 * getter returns what its setter stored last, or null before the first registration. No lock
 * guards the slots and nothing here deletes a service, so whoever registers one must set null
 * again before destroying it.
 */
#include "ui/ControllerServices.h"

namespace tb {

namespace {

template <class I> I*& ControllerServiceSlot()
{
    // Each interface type instantiates the template anew and so gets its own static, null at the
    // start. Returning a reference lets the setters assign straight into the slot.
    static I* service = nullptr;
    return service;
}

}  // namespace

ICopyPasteService* CopyPasteService()
{
    return ControllerServiceSlot<ICopyPasteService>();
}

void SetCopyPasteService(ICopyPasteService* AService)
{
    ControllerServiceSlot<ICopyPasteService>() = AService;
}

IExportDialogService* ExportDialogService()
{
    return ControllerServiceSlot<IExportDialogService>();
}

void SetExportDialogService(IExportDialogService* AService)
{
    ControllerServiceSlot<IExportDialogService>() = AService;
}

IImportDialogService* ImportDialogService()
{
    return ControllerServiceSlot<IImportDialogService>();
}

void SetImportDialogService(IImportDialogService* AService)
{
    ControllerServiceSlot<IImportDialogService>() = AService;
}

IMassChangerDialogService* MassChangerDialogService()
{
    return ControllerServiceSlot<IMassChangerDialogService>();
}

void SetMassChangerDialogService(IMassChangerDialogService* AService)
{
    ControllerServiceSlot<IMassChangerDialogService>() = AService;
}

IPostProgressListService* PostProgressListService()
{
    return ControllerServiceSlot<IPostProgressListService>();
}

void SetPostProgressListService(IPostProgressListService* AService)
{
    ControllerServiceSlot<IPostProgressListService>() = AService;
}

IReportService* ReportService()
{
    return ControllerServiceSlot<IReportService>();
}

void SetReportService(IReportService* AService)
{
    ControllerServiceSlot<IReportService>() = AService;
}

ICustomSqlToolbarService* CustomSqlToolbarService()
{
    return ControllerServiceSlot<ICustomSqlToolbarService>();
}

void SetCustomSqlToolbarService(ICustomSqlToolbarService* AService)
{
    ControllerServiceSlot<ICustomSqlToolbarService>() = AService;
}

IPluginToolbarService* PluginToolbarService()
{
    return ControllerServiceSlot<IPluginToolbarService>();
}

void SetPluginToolbarService(IPluginToolbarService* AService)
{
    ControllerServiceSlot<IPluginToolbarService>() = AService;
}

}  // namespace tb
