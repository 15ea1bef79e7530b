#pragma once
// TControllerImportExportBase drives the older import/export engines for
// one entity: the import engine, the pre-import model, the export engine
// and the settings agent. Two ways in:
// - unattended (ExecuteImport): a saved import configuration is applied to
//   the option sets, its stored source fetched as one local file, and the
//   file imported portion by portion, with the operation log returned;
// - with the wizard (RunWizard, AddOrModifyConfiguration): the wizard's side
//   (importexport/ui, registered at start through SetImpExpWizardRunner)
//   runs the wizard modally and calls the controller back.
// The entity derives from it (its engines, its registry value names, the
// additional options of its frames) and registers a maker of its controller
// with SetControllerClass. Main thread.

#include "importexport/ImpExpAgentOfSetting.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TModelBaseExport;
class TModelBaseImport;
struct TImportPortionOutcome;
class TPreImportModel;
class TTbConnection;
class IConverterFileFrame;

// The progress an import or export shows: the first bar over the whole
// run, the second over the current portion. Messages are templates with
// "%d" for the position and the maximum.
class IImpExpProgress {
public:
    virtual ~IImpExpProgress() = default;
    virtual void StartFirst(qint64 AMax, const QString& ATemplate) = 0;
    virtual void ChangeFirst(qint64 APosition) = 0;
    virtual void StartSecond(qint64 AMax, const QString& ATemplate) = 0;
    virtual void ChangeSecond(qint64 APosition) = 0;
    // The user pressed Cancel (and confirmed it).
    virtual bool Cancelled() const = 0;
};
// Makes the progress of one run with one or two bars; null: none shown.
using TImpExpProgressFactory = std::function<std::unique_ptr<IImpExpProgress>(int ABars)>;

enum TWizardMode { wmSimple = 0, wmAutoImport = 1 };

class TControllerImportExportBase;

// The wizard's side: runs the wizard modally over the controller (its
// agent's view set while it runs); in wmAutoImport mode over the import
// configuration named by the agent's ConfigName. AIDList: the ids selected
// in the window. True when the wizard closed with OK.
class IImpExpWizardRunner {
public:
    virtual ~IImpExpWizardRunner() = default;
    virtual bool RunWizard(
        TControllerImportExportBase& AController, TWizardMode AMode, const QString& AIDList) = 0;
};
// Registered by the wizard's library at start; null removes it.
void SetImpExpWizardRunner(std::shared_ptr<IImpExpWizardRunner> ARunner);
IImpExpWizardRunner* ImpExpWizardRunner();

// The rows of a range as the pre-import model takes them (0-based data
// rows, -1 open) from the stored 1-based lines (-1 not set) and the row
// limit of an unattended run (-1 or 0: none).
struct TImportRowRange {
    int StartRow = -1;
    int EndRow = -1;
    bool operator==(const TImportRowRange&) const = default;
};
TImportRowRange ImportRowRangeOf(int AFirstLine, int ALastLine, int ALimit);

class TControllerImportExportBase {
public:
    using TControllerMaker =
        std::function<std::unique_ptr<TControllerImportExportBase>(bool AWizardMode)>;

    // The entity's controller, made by every entry point below; a later
    // registration replaces the earlier one.
    static void SetControllerClass(TControllerMaker AMaker);
    static std::unique_ptr<TControllerImportExportBase> CreateController(bool AWizardMode);

    // The unattended import of a saved configuration over AConnection
    // (null: the current store connection), at most ALimit rows (-1: all).
    // False when the configuration is not saved, the user lacks the import
    // right, the source cannot be fetched or converted, the import was
    // cancelled or failed; ALog is the operation log in every case.
    static bool ExecuteImport(
        const QString& AConfigName, QString& ALog, TTbConnection* AConnection, int ALimit);
    // Whether the saved configuration asks for a database snapshot; false
    // for an unknown name or any failure (logged).
    static bool NeedImportSnapShot(const QString& AConfigName);
    // The wizard over the ids selected in the window (comma separated).
    // False when no wizard is registered or it was not closed with OK.
    static bool RunWizard(const QString& AIDList);
    // The wizard in wmAutoImport mode over the configuration of that name;
    // AConfigName becomes the name last applied or saved there (unchanged
    // when neither happened). True when that name is not blank.
    static bool AddOrModifyConfiguration(QString& AConfigName);

    explicit TControllerImportExportBase(bool AWizardMode);
    virtual ~TControllerImportExportBase();
    TControllerImportExportBase(const TControllerImportExportBase&) = delete;
    TControllerImportExportBase& operator=(const TControllerImportExportBase&) = delete;

    // Construction's second step (virtual calls): call once after making.
    void Initialize();

    bool IsWizardMode() const { return FWizardMode; }
    TImpExpAgentOfSetting& Settings() { return *FSettings; }
    TModelBaseImport* ImportModel() const { return FImportModel.get(); }
    TPreImportModel* PreImportModel() const { return FPreImportModel.get(); }
    TModelBaseExport* ExportModel() const { return FExportModel.get(); }
    QStringList& OperationLog() { return FSettings->LastOperationLog(); }
    void SetProgressFactory(TImpExpProgressFactory AFactory)
    {
        FProgressFactory = std::move(AFactory);
    }
    // The progress of runs whose controller has none of its own (the
    // unattended ones): a scheduled task's status, a test's cancel.
    static void SetDefaultProgressFactory(TImpExpProgressFactory AFactory);
    // The text the wizard's results page shows after an import.
    std::function<void(const QString&)> OnShowResults;

    // Makes the import engine and the pre-import model (again) and links
    // their options.
    void CreateImportModels();
    // Where the pre-import model's converter takes the file from (the
    // wizard's source frame; unattended, the fetched source).
    void SetImportFileFrame(IConverterFileFrame* AFrame);

    // The wizard's events.
    void DoExportSelection();
    // Writes the export file: false (and logged in the operation log) when
    // the right is missing or the export failed or was cancelled.
    bool DoExecuteExport();
    void DoImportSelection();
    bool DoPrepareConverting();
    bool DoConvertFile();
    void DoDestroyActions();
    bool ExecuteImportProcess();

    // The option hand-over to the pre-import model and the engines.
    void PrepareImportOptions();
    virtual void ApplyImportOptions(TOutPutOptions& AOptions);
    virtual void ApplyExportOptions(TOutPutOptions& AOptions);

protected:
    // An output option read as text, integer or Boolean; a name never
    // written gives the default (blank for the text).
    static QString OptionText(const TOutPutOptions& AOptions, const QString& AName);
    static int OptionInteger(const TOutPutOptions& AOptions, const QString& AName, int ADefault);
    static bool OptionBoolean(const TOutPutOptions& AOptions, const QString& AName, bool ADefault);

    virtual void FillAgentInfo(TAgentOfSettingsInfo& AInfo);
    virtual std::unique_ptr<TModelBaseImport> CreateImportModel() = 0;
    virtual std::unique_ptr<TModelBaseExport> CreateExportModel() = 0;

private:
    class THeadlessSource;
    bool FetchHeadlessSource();
    void PrepareImportProcess();
    void FinalizeImportProcess();
    void AddPortionLog(const TImportPortionOutcome& AOutcome);
    bool DoProgressStart(int AMax);
    bool DoProgressInProc(int APosition);
    bool DoImportStart(int AMax);
    bool DoImportProcess(int APosition);

    bool FWizardMode;
    std::unique_ptr<TImpExpAgentOfSetting> FSettings;
    std::unique_ptr<TModelBaseImport> FImportModel;
    std::unique_ptr<TPreImportModel> FPreImportModel;
    std::unique_ptr<TModelBaseExport> FExportModel;
    std::unique_ptr<THeadlessSource> FHeadlessSource;
    IConverterFileFrame* FImportFileFrame = nullptr;
    TImpExpProgressFactory FProgressFactory;
    std::unique_ptr<IImpExpProgress> FProgressProcess;
    std::unique_ptr<IImpExpProgress> FProgressPreview;  // scanning, preview
    qint64 FCurrProgress = 0;
};

}  // namespace tb
