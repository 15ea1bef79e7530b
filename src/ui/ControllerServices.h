#pragma once
// The services behind the entity controller's shared buttons, which live in
// the libraries above the windows (the import/export dialogs and the
// clipboard copy, the reports and stored SQL, the add-ons): one interface
// each, which those libraries register at start. A controller builds no
// button whose service is not registered, and every flow asks again, so
// none fails when a registration is missing.
//
// Classes are named by their class names ("TModelCopyDataProduct"): a
// controller's class hooks answer names and the service makes the objects
// of them; an empty name is no class.
//
// Registrations are not owned; registering null goes back to none.
// Thread: main thread.

#include "foundation/CustomReportRelation.h"
#include "foundation/CustomSqlRelation.h"
#include "foundation/IntList.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QMenu;
class QObject;
class QToolBar;
class QWidget;

namespace tb {

class TControllerBaseEntity;
class TSharedDisplayerBase;
class TTbBarManager;

// --- Copy and paste through the clipboard ---------------------------------------------------

class ICopyPasteService {
public:
    virtual ~ICopyPasteService() = default;
    // Copies the records to the clipboard through a copy model of the class
    // made on AOwner's connection (asking first which related data go
    // along); false when nothing was copied.
    virtual bool Copy(QWidget* AOwner, const QString& ACopyModelClass, const TIntList& AIdList) = 0;
    // Whether the clipboard holds records in the paste model's format.
    virtual bool IsCanPaste(QObject* AOwner, const QString& APasteModelClass) = 0;
    // Pastes them as new records through a paste model of the class, with
    // its progress and its report of what was not pasted; ADisplayer is the
    // list pasted into (a products list gives the categories chosen beside
    // it). The new records' ids.
    virtual TIntList Paste(
        QWidget* AOwner, const QString& APasteModelClass, TSharedDisplayerBase* ADisplayer) = 0;
};

// --- The export, import and mass-change dialogs ---------------------------------------------

struct TExportDialogRun {
    QString ExporterClass;
    QString ModelClass;
    QString ViewClass;
    TIntList IdList;  // the export model's ids: the selected records
};

class IExportDialogService {
public:
    virtual ~IExportDialogService() = default;
    // An exporter of the class over an export model of the class with the
    // ids, run in the export dialog with the view class.
    virtual void Run(TControllerBaseEntity& AController, const TExportDialogRun& ARun) = 0;
};

struct TImportDialogRun {
    QString ImporterClass;
    QString ModelClass;
    QString ViewClass;
};

class IImportDialogService {
public:
    virtual ~IImportDialogService() = default;
    // An importer of the class over an import model of the class, run in the
    // import dialog with the view class; true when an import ran.
    virtual bool Run(TControllerBaseEntity& AController, const TImportDialogRun& ARun) = 0;
};

struct TMassChangerDialogRun {
    QString FrameClass;
    QString ModelClass;
    TIntList IdList;
};

class IMassChangerDialogService {
public:
    virtual ~IMassChangerDialogService() = default;
    // The mass-change dialog over the ids; true when changes were applied.
    virtual bool Run(TControllerBaseEntity& AController, const TMassChangerDialogRun& ARun) = 0;
};

// --- The progress list of a multi-row post ----------------------------------------------------

// One run of the older windows' multi-row post: a progress window with one
// line per id. Destroying it ends the run; a run with failed ids leaves its
// window open on the list until the user closes it.
class IPostProgressList {
public:
    virtual ~IPostProgressList() = default;
    // The id was posted: the progress advances and ALine becomes a
    // modification line.
    virtual void Modified(const QString& ALine) = 0;
    // The id was not posted: ALine, which gives the reason, becomes an
    // error line.
    virtual void Failed(const QString& ALine) = 0;
    // Whether the user pressed Cancel (and confirmed it).
    virtual bool CancelPressed() = 0;
    // The run is over after APosted ids.
    virtual void Finish(int APosted) = 0;
};

class IPostProgressListService {
public:
    virtual ~IPostProgressListService() = default;
    // A progress window for ACount ids, its first bar captioned by ACaption.
    virtual std::unique_ptr<IPostProgressList> Open(const QString& ACaption, int ACount) = 0;
};

// --- Custom reports --------------------------------------------------------------------------

// One custom report loaded from the reports folder.
class ICustomReport {
public:
    virtual ~ICustomReport() = default;
    // A macro value offered to the report's SQL ("/*ORDERS_ID_LIST*/", " = 12").
    virtual void AddValueToMap(const QString& AValueName, const QString& AValue) = 0;
    // The preview window.
    virtual void ShowReport() = 0;
    // The prepared report as a PDF file at APath (replaced). Throws when it
    // cannot be prepared or written.
    virtual void ExportPDF(const QString& APath) = 0;
    // The prepared report on the named printer (the default one for an
    // empty name), without a dialog. Throws when it cannot be printed.
    virtual void Print(const QString& APrinterName) = 0;
    // A new widget of AParent showing the report prepared now, page under
    // page, for a window that embeds the preview; its "reportText" property
    // holds the pages' texts. Throws when it cannot be prepared.
    virtual QWidget* CreatePreviewWidget(QWidget* AParent) = 0;
};

class IReportService {
public:
    virtual ~IReportService() = default;
    // The names of the custom reports of that relation, sorted.
    virtual QStringList GetCustomReportsByRelation(TCustomReportRelation ARelation) = 0;
    // Shows the named report with one value set (none when either is blank);
    // a failure is shown to the user, not raised.
    virtual void ShowCustomReport(
        const QString& AReportName, const QString& AValueName, const QString& AValue) = 0;
    // The named report loaded on the main connection. Throws when it cannot
    // be loaded.
    virtual std::unique_ptr<ICustomReport> LoadReport(const QString& AReportName) = 0;
};

// --- Stored SQL on the selected rows ---------------------------------------------------------

// A window's toolbar that offers the stored SQLs of its relation on its
// selected rows.
class ICustomSqlToolbar {
public:
    virtual ~ICustomSqlToolbar() = default;
    // The bar manager whose bar holds the menu.
    virtual TTbBarManager* GetBar() const = 0;
    // The menu that lists the stored SQLs (the service fills, shows and hides it).
    virtual QMenu* GetSubItem() const = 0;
    // Whether the menu's entries may run now: rows are selected.
    virtual bool HasSelection() const = 0;
    // After every run from the menu.
    virtual void OnCustomSqlExecuted(
        const QString& ACustomSql, TCustomSqlExecuteResult AResult) = 0;
    // The value of a parameter the window fills (AValue is set empty first);
    // false when it is not the window's.
    virtual bool GetCustomSqlParamValue(const QString& AParamName, QString& AValue) = 0;
};

class ICustomSqlToolbarService {
public:
    virtual ~ICustomSqlToolbarService() = default;
    // The stored SQLs of the relation go into the toolbar's menu, now and
    // whenever they change, until the toolbar is unregistered.
    virtual void RegisterCustomSqlToolbar(
        TCustomSqlRelation ARelation, ICustomSqlToolbar* AToolbar) = 0;
    virtual void UnregisterCustomSqlToolbar(ICustomSqlToolbar* AToolbar) = 0;
    // Whether two full parameter names ("prod.SelProd") name one parameter:
    // the same kind code and the same name.
    virtual bool SameParamName(const QString& A, const QString& B) const = 0;
};

// --- Add-ons ---------------------------------------------------------------------------------

class IPluginToolbarService {
public:
    virtual ~IPluginToolbarService() = default;
    // The add-on commands registered for the window kind AFormId (0 products,
    // 1 customers, 2 orders) as buttons in ASubMenu, or at the end of ABar
    // where a command asks so; the menu shows only when it has one.
    // AHasSelection tells whether rows are selected.
    virtual void RegisterPluginToolbar(
        int AFormId, QToolBar* ABar, std::function<bool()> AHasSelection, QMenu* ASubMenu) = 0;
};

// --- Registrations ---------------------------------------------------------------------------

ICopyPasteService* CopyPasteService();
void SetCopyPasteService(ICopyPasteService* AService);
IExportDialogService* ExportDialogService();
void SetExportDialogService(IExportDialogService* AService);
IImportDialogService* ImportDialogService();
void SetImportDialogService(IImportDialogService* AService);
IMassChangerDialogService* MassChangerDialogService();
void SetMassChangerDialogService(IMassChangerDialogService* AService);
IReportService* ReportService();
void SetReportService(IReportService* AService);
ICustomSqlToolbarService* CustomSqlToolbarService();
void SetCustomSqlToolbarService(ICustomSqlToolbarService* AService);
IPostProgressListService* PostProgressListService();
void SetPostProgressListService(IPostProgressListService* AService);
IPluginToolbarService* PluginToolbarService();
void SetPluginToolbarService(IPluginToolbarService* AService);

}  // namespace tb
