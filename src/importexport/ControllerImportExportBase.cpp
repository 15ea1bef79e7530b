/*
 * Drives an import or export from stored options: it builds the models, copies the options into
 * them, runs them and gathers an operation log. An unattended import passes through ExecuteImport,
 * which applies the configuration, fetches the source, prepares and converts it, and runs
 * ExecuteImportProcess, each step only if the one before succeeded. In wizard mode a registered
 * runner gets the controller instead, and the models are built on selection. The pre-import model
 * reads the source and the import model writes the records, portion by portion. The settings agent
 * holds the options both sides share, and progress callbacks return true to ask for a stop.
 */
#include "importexport/ControllerImportExportBase.h"

#include "db/DataOperator.h"
#include "foundation/KeyValueDictionary.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "foundation/StringList.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "foundation/VariantConv.h"
#include "importexport/ConverterToCSV.h"
#include "importexport/ImportPortionRun.h"
#include "importexport/ModelBaseExport.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/PreImportModel.h"
#include "importexport/SourceFetchService.h"

#include <QtCore/QFileInfo>

namespace tb {

namespace {

// The slots are function-local statics, built on first use, so a registration made during another
// file's static initialisation still finds a constructed slot.
std::shared_ptr<IImpExpWizardRunner>& ControllerWizardRunnerSlot()
{
    static std::shared_ptr<IImpExpWizardRunner> runner;
    return runner;
}

TControllerImportExportBase::TControllerMaker& ControllerMakerSlot()
{
    static TControllerImportExportBase::TControllerMaker maker;
    return maker;
}

TImpExpProgressFactory& ControllerDefaultProgressSlot()
{
    static TImpExpProgressFactory factory;
    return factory;
}

// Set as the portion size of both the pre-import model and the export model.
constexpr int kControllerPortionSize = 5000;

}  // namespace

void SetImpExpWizardRunner(std::shared_ptr<IImpExpWizardRunner> ARunner)
{
    ControllerWizardRunnerSlot() = std::move(ARunner);
}

// The pointer does not own the runner; it stays valid only while that registration stands, so
// don't keep it across a new SetImpExpWizardRunner.
IImpExpWizardRunner* ImpExpWizardRunner()
{
    return ControllerWizardRunnerSlot().get();
}

TImportRowRange ImportRowRangeOf(int AFirstLine, int ALastLine, int ALimit)
{
    // Each bound is made 0-based on its own: a lone bound stays a bound.
    TImportRowRange range;
    range.StartRow = AFirstLine > 0 ? AFirstLine - 1 : -1;
    range.EndRow = ALastLine > 0 ? ALastLine - 1 : -1;
    if (range.StartRow >= 0 && range.EndRow >= 0 && range.EndRow < range.StartRow)
        range.EndRow = range.StartRow - 1;  // nothing asked for
    if (ALimit > 0) {
        // The limit counts from row 0 when the start is open: a limit of 100 without bounds gives
        // rows 0 to 99.
        const int first = range.StartRow >= 0 ? range.StartRow : 0;
        // The range holds last - first + 1 rows: a limit equal to that
        // count leaves it as it is.
        if (range.EndRow < 0 || ALimit < range.EndRow - first + 1) {
            range.StartRow = first;
            range.EndRow = first + ALimit - 1;
        }
    }
    return range;
}

// The stored source of an unattended import as the converter's file frame:
// fetched once as a local file through the import sources' fetching.
class TControllerImportExportBase::THeadlessSource : public IConverterFileFrame {
public:
    int Source = 0;
    QString FtpSettings;
    QString FileName;
    TFileCharset Charset = fcsAuto;

    bool DownloadFileIfNeed() override
    {
        // Set only after a success, so a failed fetch is tried again on the next call, while a
        // fetched file is not fetched twice.
        if (FFetched)
            return true;
        TKeyValueDic values;
        values.SetValueAsInteger(QStringLiteral("fs_import_source"), Source);
        values.SetValueAsString(QStringLiteral("fs_file_path"), FileName);
        values.SetValueAsString(QStringLiteral("fs_ftp_settings"), FtpSettings);
        TSourceFetchRequest request;
        // The request only points at the local dictionary, which must therefore live until
        // FetchStoredSource has returned.
        request.KeyValues = &values;
        try {
            const TSourceFetchResult result = FetchStoredSource(request);
            FMessage = result.Message;
            if (!result.Ok)
                return false;
            FCached = result.LocalFile;
            FExtension = result.Extension;
            FFetched = true;
            return true;
        } catch (const std::exception& e) {
            // An exception becomes an ordinary failure whose text the caller finds in LastMessage.
            FMessage = ExceptionText(e);
            return false;
        }
    }
    QString CachedFilePath() const override { return FCached; }
    void SetCachedFilePath(const QString& AValue) override { FCached = AValue; }
    TFileCharset FileCharset() const override { return Charset; }
    void SetFileCharset(TFileCharset AValue) override { Charset = AValue; }
    QString LastMessage() const override { return FMessage; }
    QString FileExtension() const override
    {
        // Falls back to the local file's own suffix with the dot put back, so data.csv gives .csv.
        return FExtension.isEmpty() ? QStringLiteral(".") + QFileInfo(FCached).suffix()
                                    : FExtension;
    }
    void RememberCurrentFile(const QString& AFile, TSourceType AType) override
    {
        FSaved = AFile;
        FSavedType = AType;
    }
    // Until a file has been remembered, the name from the configuration stands in for it.
    QString SavedFileName() const override { return FSaved.isEmpty() ? FileName : FSaved; }
    TSourceType SavedSourceType() const override { return FSavedType; }

private:
    bool FFetched = false;
    QString FCached;
    QString FExtension;
    QString FMessage;
    QString FSaved;
    TSourceType FSavedType = stCSV;
};

// A missing option and one stored as empty text give the same result here, so callers cannot tell
// them apart.
QString TControllerImportExportBase::OptionText(
    const TOutPutOptions& AOptions, const QString& AName)
{
    return AOptions.ContainsOption(AName) ? AOptions.GetOption(AName).AsString() : QString();
}

// ADefault is also handed to the conversion, not only returned when the option is absent.
int TControllerImportExportBase::OptionInteger(
    const TOutPutOptions& AOptions, const QString& AName, int ADefault)
{
    return AOptions.ContainsOption(AName) ? VarToIntDef(AOptions.GetOption(AName).Value, ADefault)
                                          : ADefault;
}

bool TControllerImportExportBase::OptionBoolean(
    const TOutPutOptions& AOptions, const QString& AName, bool ADefault)
{
    return AOptions.ContainsOption(AName) ? VarToBoolDef(AOptions.GetOption(AName).Value, ADefault)
                                          : ADefault;
}

void TControllerImportExportBase::SetDefaultProgressFactory(TImpExpProgressFactory AFactory)
{
    ControllerDefaultProgressSlot() = std::move(AFactory);
}

void TControllerImportExportBase::SetControllerClass(TControllerMaker AMaker)
{
    ControllerMakerSlot() = std::move(AMaker);
}

// Callers should get controllers here rather than from the maker: without Initialize there is no
// settings agent, and the other methods use it unchecked.
std::unique_ptr<TControllerImportExportBase> TControllerImportExportBase::CreateController(
    bool AWizardMode)
{
    if (!ControllerMakerSlot())
        throw EProgrammingError(QStringLiteral("No import/export controller is registered"));
    auto controller = ControllerMakerSlot()(AWizardMode);
    // Kept out of the constructor, since a virtual method called from a base constructor does not
    // reach the derived class's override.
    controller->Initialize();
    return controller;
}

TControllerImportExportBase::TControllerImportExportBase(bool AWizardMode)
    : FWizardMode(AWizardMode)
{
}

TControllerImportExportBase::~TControllerImportExportBase()
{
    // An exception that left a destructor would end the program, so it is logged instead. The
    // converter is dropped here while the members, the headless file frame among them, still
    // exist.
    try {
        DoDestroyActions();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerImportExportBase.Destroy"));
    }
}

void TControllerImportExportBase::Initialize()
{
    TAgentOfSettingsInfo info;
    FillAgentInfo(info);
    // Set after FillAgentInfo so that the controller's own mode is what counts.
    info.IsWizardMode = FWizardMode;
    FSettings = std::make_unique<TImpExpAgentOfSetting>(std::move(info));
    if (!FWizardMode) {
        // Needs FSettings, because the models share their relations with its import options. In
        // wizard mode this waits for DoImportSelection.
        CreateImportModels();
        FHeadlessSource = std::make_unique<THeadlessSource>();
        SetImportFileFrame(FHeadlessSource.get());
        FSettings->CreateImpUseSaveSettingsFrames();
        // An unattended run never shows a preview: a converter's changed
        // settings must not clear the relations its configuration gave.
        FPreImportModel->Options().IsWizardMode = false;
        FPreImportModel->Options().ForPreviewMode = false;
    }
}

// The callbacks look the models up when called, not now: at this point none exists yet, and a
// later selection replaces them. Without a model they return empty text or do nothing.
void TControllerImportExportBase::FillAgentInfo(TAgentOfSettingsInfo& AInfo)
{
    AInfo.OnGetImportDBFieldName = [this](const QString& ALabel) {
        return FImportModel ? FImportModel->GetDBFieldName(ALabel) : QString();
    };
    AInfo.OnGetExportDBFieldName = [this](const QString& ALabel) {
        return FExportModel ? FExportModel->GetDBFieldName(ALabel) : QString();
    };
    AInfo.OnGetConverterSettings = [this] {
        return FPreImportModel ? FPreImportModel->GetConverterSettings() : QString();
    };
    AInfo.OnSetConverterSettings = [this](const QString& AText) {
        if (FPreImportModel)
            FPreImportModel->SetConverterSettings(AText);
    };
}

// Builds the import model and the pre-import model as a pair. They must be replaced together,
// because the second one's options point into the first and its callbacks ask the current import
// model.
void TControllerImportExportBase::CreateImportModels()
{
    FImportModel = CreateImportModel();
    FPreImportModel = std::make_unique<TPreImportModel>();
    TPreImportOptions& o = FPreImportModel->Options();
    o.PortionSize = kControllerPortionSize;
    o.PortionNumber = 0;
    // Preview is the starting state, which also sends progress to the preview bar; Initialize
    // turns it off for unattended runs.
    o.ForPreviewMode = true;
    o.FieldsList = FImportModel->GetFieldList();
    // The model gives its id fields as comma text and the options want a list.
    // PrepareImportOptions later puts the configured identification fields in their place.
    TStringList ids;
    ids.SetCommaText(FImportModel->GetIDFieldList());
    o.IDFields = ids.ToStringList();
    // A pointer into the import model, not a copy, so it is valid only as long as that model.
    o.FieldsForImport = &FImportModel->Fields();
    o.OnProgressStart = [this](int AMax) { return DoProgressStart(AMax); };
    o.OnProgressInProc = [this](int APosition) { return DoProgressInProc(APosition); };
    o.OnGetFieldType = [this](const QString& ALabel) {
        return FImportModel->GetFieldTypeByLabel(ALabel);
    };
    o.OnGetFieldValuesSQL = [this](const QString& ATable, const QString& AFields, int ALangId) {
        return FImportModel->GetFieldValuesSQL(ATable, AFields, ALangId);
    };
    o.EntityIDField = FImportModel->MainIDField();
    // One dictionary: relations a configuration loads are the model's.
    FSettings->ImportOptions().ImportRelations = &o.FieldsRelations;
    // A frame set before the models existed reaches the new one here; SetImportFileFrame covers
    // the opposite order.
    if (FImportFileFrame)
        FPreImportModel->SetConverterFileFrame(FImportFileFrame);
}

// The frame is not owned and is remembered, so that models created later get it too.
void TControllerImportExportBase::SetImportFileFrame(IConverterFileFrame* AFrame)
{
    FImportFileFrame = AFrame;
    if (FPreImportModel)
        FPreImportModel->SetConverterFileFrame(AFrame);
}

// Runs one configuration from start to end without a window. AConnection serves as the data
// connection for the duration, and ALog gets the operation log of a failed run as well as of a
// successful one.
bool TControllerImportExportBase::ExecuteImport(
    const QString& AConfigName, QString& ALog, TTbConnection* AConnection, int ALimit)
{
    bool ok = false;
    ALog.clear();
    TDataOperator::ChangeConnection(AConnection);
    // The connection goes back on every way out, an exception's too.
    const TScopeExit reset([] { TDataOperator::ResetConnection(); });
    // Declared outside the try so that its log can still be read after an exception, and after the
    // scope guard so that it is destroyed while AConnection is still in use.
    std::unique_ptr<TControllerImportExportBase> controller;
    try {
        controller = CreateController(false);
        controller->FSettings->SetOperationLimit(ALimit);
        // The configuration is applied afresh with the limit in place.
        controller->FSettings->ImportOptions().ConfigName.clear();
        ok = controller->FSettings->ApplyImportConfig(AConfigName);
        if (!ok)
            LogStr(QStringLiteral("Import configuration \"%1\" was not found.").arg(AConfigName),
                QStringLiteral("TControllerImportExportBase.ExecuteImport"));
        // ExecuteImportProcess checks the same right, but by then the source would already have
        // been downloaded and converted.
        if (ok && !AccessGranted(kProductRight)) {
            // Checked before anything is fetched or written.
            controller->OperationLog().append(
                QStringLiteral("Import refused: the right to modify products and categories "
                               "is not granted."));
            LogStr(controller->OperationLog().last(),
                QStringLiteral("TControllerImportExportBase.ExecuteImport"));
            ok = false;
        }
        if (ok)
            ok = controller->FetchHeadlessSource();
        // This step empties the operation log. A failed fetch never gets here, so its message is
        // kept.
        if (ok)
            ok = controller->DoPrepareConverting();
        if (ok)
            ok = controller->DoConvertFile();
        if (ok)
            ok = controller->ExecuteImportProcess();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerImportExportBase.ExecuteImport"));
        if (controller)
            controller->OperationLog().append(ExceptionText(e));
        ok = false;
    }
    // There is no controller if its creation threw; ALog then stays empty and the reason is in the
    // main log.
    if (controller)
        ALog = controller->OperationLog().join(QLatin1String("\r\n"));
    return ok;
}

// Copies the stored source options into the headless frame and fetches the file, so the
// configuration has to be applied before.
bool TControllerImportExportBase::FetchHeadlessSource()
{
    TImportOutPutOptions& o = FSettings->ImportOptions();
    FHeadlessSource->Source = OptionInteger(o, QStringLiteral("FileSource"), 0);
    FHeadlessSource->FtpSettings = OptionText(o, QStringLiteral("NV_FTPSettings"));
    FHeadlessSource->FileName = OptionText(o, QStringLiteral("FileForImport"));
    FHeadlessSource->Charset =
        TFileCharset(OptionInteger(o, QStringLiteral("FileCharSet"), fcsAuto));
    if (!FHeadlessSource->DownloadFileIfNeed()) {
        // The caller gets a reason even when the fetch gave none.
        OperationLog().append(FHeadlessSource->LastMessage().isEmpty()
                ? QStringLiteral("The import file could not be fetched.")
                : FHeadlessSource->LastMessage());
        return false;
    }
    // The configured name goes along with the local copy: the first names the source, the second
    // is the file to read.
    FPreImportModel->SetSourceFile(
        FHeadlessSource->FileName, FHeadlessSource->CachedFilePath(), FHeadlessSource->Charset);
    return true;
}

// Applies the configuration to a throwaway unattended controller just to read one option; nothing
// is fetched or imported. An unknown configuration or an error answers false.
bool TControllerImportExportBase::NeedImportSnapShot(const QString& AConfigName)
{
    try {
        auto controller = CreateController(false);
        if (!controller->FSettings->ApplyImportConfig(AConfigName))
            return false;
        return OptionBoolean(controller->FSettings->ImportOptions(),
            QStringLiteral("NeedAutoImportSnapShot"), false);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerImportExportBase.NeedImportSnapShot"));
        return false;
    }
}

// The controller lives only for this call, so the runner must not keep a reference to it.
bool TControllerImportExportBase::RunWizard(const QString& AIDList)
{
    IImpExpWizardRunner* runner = ImpExpWizardRunner();
    if (!runner)
        return false;
    auto controller = CreateController(true);
    return runner->RunWizard(*controller, wmSimple, AIDList);
}

// AConfigName goes in as the configuration to open and comes back as the one the wizard left. The
// result tells whether a name stands at the end, not what the wizard returned; without a runner
// the name stays as passed.
bool TControllerImportExportBase::AddOrModifyConfiguration(QString& AConfigName)
{
    IImpExpWizardRunner* runner = ImpExpWizardRunner();
    if (runner) {
        auto controller = CreateController(true);
        TImportOutPutOptions& o = controller->FSettings->ImportOptions();
        o.ConfigName = AConfigName;
        runner->RunWizard(*controller, wmAutoImport, QString());
        AConfigName = o.ConfigName;
    }
    return !AConfigName.trimmed().isEmpty();
}

void TControllerImportExportBase::DoExportSelection()
{
    FSettings->AddAdditionalExportOptionsToPreview();
    FExportModel = CreateExportModel();
    FExportModel->BaseOptions().PortionSize = kControllerPortionSize;
}

// The right is checked before a model is made or a file touched. The options are copied into the
// model last, just before the run, so changes made since the selection count.
bool TControllerImportExportBase::DoExecuteExport()
{
    OperationLog().clear();
    if (!AccessGranted(kProductViewRight)) {
        OperationLog().append(
            QStringLiteral("Export refused: the right to view products is not granted."));
        LogStr(
            OperationLog().last(), QStringLiteral("TControllerImportExportBase.DoExecuteExport"));
        return false;
    }
    // An export started without a selection step gets its model here.
    if (!FExportModel)
        DoExportSelection();
    // There may be no view, as when no wizard page is attached.
    if (FSettings->View())
        FSettings->View()->LoadConfigsToSaveFrame(true);
    ApplyExportOptions(FSettings->ExportOptions());
    const TExportResult result = FExportModel->ExecuteExport();
    if (result.Success)
        OperationLog().append(QStringLiteral("%1 records were exported.").arg(result.RowsWritten));
    else if (result.Cancelled)
        OperationLog().append(
            QStringLiteral("The export was cancelled; the earlier file was kept."));
    else
        OperationLog().append(
            QStringLiteral("The export failed; the earlier file was kept: %1").arg(result.Error));
    // Warnings are added whatever the outcome and do not change the result.
    const QStringList warnings = FExportModel->ExportWarnings();
    for (const QString& warning : warnings)
        OperationLog().append(QStringLiteral("Warning: ") + warning);
    return result.Success;
}

void TControllerImportExportBase::DoImportSelection()
{
    CreateImportModels();
    FSettings->AddAdditionalImportOptionsToPreview();
}

bool TControllerImportExportBase::DoPrepareConverting()
{
    const bool result = FPreImportModel->PrepareConverting();
    // Emptied after preparing, so the log holds this step's errors and nothing from earlier
    // attempts.
    OperationLog().clear();
    OperationLog().append(FPreImportModel->GetPreparationErrors());
    return result;
}

bool TControllerImportExportBase::DoConvertFile()
{
    TConvertionInfo info;
    const bool result = FPreImportModel->ConvertFileIfNeeded(info);
    if (!result) {
        if (!info.LastError.isEmpty())
            OperationLog().append(info.LastError);
        return false;
    }
    // A CSV source is read as it is. For other types the delimiters and the temporary file come
    // from the conversion and replace what was set for the original.
    if (info.SourceType != stCSV) {
        FSettings->SetImpDelimiterSettings(info.DelimiterSettings);
        // The source keeps its original name and only the file to read changes. The charset is
        // taken from the frame after the conversion, so a value set there meanwhile is used.
        if (!info.TempFile.isEmpty() && FImportFileFrame)
            FPreImportModel->SetSourceFile(
                FImportFileFrame->SavedFileName(), info.TempFile, FImportFileFrame->FileCharset());
    }
    return true;
}

void TControllerImportExportBase::DoDestroyActions()
{
    if (FPreImportModel)
        FPreImportModel->DestroyConverter();
}

void TControllerImportExportBase::PrepareImportOptions()
{
    TImportOutPutOptions& o = FSettings->ImportOptions();
    // An absent line option counts as -1, an open bound. The operation limit is applied here, so
    // the pre-import model sees only the final range.
    const TImportRowRange range =
        ImportRowRangeOf(OptionInteger(o, QStringLiteral("NV_FirstImportLine"), -1),
            OptionInteger(o, QStringLiteral("NV_LastImportLine"), -1), FSettings->OperationLimit());
    TPreImportOptions& p = FPreImportModel->Options();
    p.StartRow = range.StartRow;
    p.EndRow = range.EndRow;
    p.FormatSettings = o.FormatSettings();
    p.DelimeterSetting.Delimiter = OptionText(o, QStringLiteral("Delimiter"));
    p.DelimeterSetting.QuoteCharacter = OptionText(o, QStringLiteral("QuoteCharacter"));
    // Quoting and a names row are assumed when the configuration says nothing about them.
    p.DelimeterSetting.UseQuoteCharacter =
        OptionBoolean(o, QStringLiteral("UseQuoteCharacter"), true);
    p.FirstRowIsNames = OptionBoolean(o, QStringLiteral("FirstRowIsNames"), true);
    TStringList ids;
    ids.SetCommaText(OptionText(o, QStringLiteral("IdentificationFields")));
    p.IDFields = ids.ToStringList();
    // Comes last, so that the process is initialised with the options just copied.
    FPreImportModel->InitImportProcess();
}

// Gives the import model its options and callbacks before initialising it. The identification
// fields come from the same option PrepareImportOptions reads, so both models work with the same
// ones.
void TControllerImportExportBase::ApplyImportOptions(TOutPutOptions& AOptions)
{
    TImportBaseOptions& b = FImportModel->BaseOptions();
    b.ImportMethod = OptionInteger(AOptions, QStringLiteral("ImportMethod"), 0);
    b.MultiValueSeparator = OptionText(AOptions, QStringLiteral("MVSeparator"));
    b.IDFields = OptionText(AOptions, QStringLiteral("IdentificationFields"));
    b.OnImportStart = [this](int AMax) { return DoImportStart(AMax); };
    b.OnImportProcess = [this](int APosition) { return DoImportProcess(APosition); };
    FImportModel->InitializeImportProcess();
}

void TControllerImportExportBase::ApplyExportOptions(TOutPutOptions& AOptions)
{
    TExportBaseOptions& b = FExportModel->BaseOptions();
    b.FileName = OptionText(AOptions, QStringLiteral("FileForExport"));
    QString fields = OptionText(AOptions, QStringLiteral("Fields"));
    QString labels = OptionText(AOptions, QStringLiteral("FieldLabels"));
    // Splits text with either line ending and drops the one empty entry a final line break leaves:
    // A CRLF B CRLF gives A and B, and empty text gives an empty list. Blank lines further up
    // stay, so later entries keep their positions.
    const auto lines = [](QString AText) {
        AText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QStringList list = AText.split(QLatin1Char('\n'));
        if (!list.isEmpty() && list.last().isEmpty())
            list.removeLast();
        return list;
    };
    b.FieldList = lines(fields);
    b.FieldLabelList = lines(labels);
    b.ExportMethod = OptionInteger(AOptions, QStringLiteral("ExportMethod"), 0);
    b.MultiValueSeparator = OptionText(AOptions, QStringLiteral("MVSeparator"));
    b.NamesInFirstRow = OptionBoolean(AOptions, QStringLiteral("FirstRowIsNames"), true);
    b.IDList = OptionText(AOptions, QStringLiteral("IDList"));
    b.RegionalSettigs = AOptions.FormatSettings();
    b.DelimiterSettings.Delimiter = OptionText(AOptions, QStringLiteral("Delimiter"));
    b.DelimiterSettings.QuoteCharacter = OptionText(AOptions, QStringLiteral("QuoteCharacter"));
    b.DelimiterSettings.UseQuoteCharacter =
        OptionBoolean(AOptions, QStringLiteral("UseQuoteCharacter"), true);
}

// Empties the log, sets up the pre-import model, then the import model, and only then collects the
// preparation errors, so errors from the initialisation are included.
void TControllerImportExportBase::PrepareImportProcess()
{
    OperationLog().clear();
    PrepareImportOptions();
    ApplyImportOptions(FSettings->ImportOptions());
    OperationLog().append(FPreImportModel->GetPreparationErrors());
}

// A portion without errors adds nothing, and FinalizeImportProcess relies on that to recognise a
// run without errors.
void TControllerImportExportBase::AddPortionLog(const TImportPortionOutcome& AOutcome)
{
    // Numbered from 1.
    const int number = AOutcome.Portion + 1;
    const QString crlf = QStringLiteral("\r\n");
    if (!AOutcome.PreImportErrors.isEmpty())
        OperationLog().append(crlf
            + QStringLiteral(" --- Portion %1 : Data Preparing --- ").arg(number) + crlf
            + AOutcome.PreImportErrors.join(crlf));
    if (!AOutcome.ImportErrors.isEmpty())
        OperationLog().append(crlf
            + QStringLiteral(" --- Portion %1 : Data Processing ---").arg(number) + crlf
            + AOutcome.ImportErrors.join(crlf));
}

void TControllerImportExportBase::FinalizeImportProcess()
{
    // Has to come before the summary is prepended, since the log would not be blank afterwards.
    // The text is trimmed because entries may be empty.
    if (OperationLog().join(QLatin1String("\r\n")).trimmed().isEmpty())
        OperationLog().append(QStringLiteral(" No errors occured during import."));
    OperationLog().prepend(FImportModel->GetBeforeAfterInfo(FPreImportModel->GetFileInfo()));
    const QString text = OperationLog().join(QLatin1String("\r\n"));
    // The handler is optional; the main log gets the same text either way.
    if (OnShowResults)
        OnShowResults(text);
    LogStr(text, QStringLiteral("TControllerImportExportBase.FinalizeImportProcess"),
        QStringLiteral(".log"), -1);
}

// Runs the prepared import portion by portion. The result is false when access is refused, the
// user cancels or an exception stops it; errors noted within portions go to the log and do not
// make it false.
bool TControllerImportExportBase::ExecuteImportProcess()
{
    if (!AccessGranted(kProductRight)) {
        OperationLog().append(QStringLiteral(
            "Import refused: the right to modify products and categories is not granted."));
        LogStr(OperationLog().last(),
            QStringLiteral("TControllerImportExportBase.ExecuteImportProcess"));
        return false;
    }
    bool result = false;
    bool started = false;
    try {
        PrepareImportProcess();
        FCurrProgress = 0;
        const qint64 rowCount = FPreImportModel->GetFileInfo().RowCount;
        // The controller's own factory wins over the default one. With neither, the import runs
        // without progress and cannot be cancelled from it.
        const TImpExpProgressFactory& factory =
            FProgressFactory ? FProgressFactory : ControllerDefaultProgressSlot();
        FProgressProcess = factory ? factory(2) : nullptr;
        // Set once preparation has succeeded. If that threw, FinalizeImportProcess is skipped and
        // the log holds the exception's text without a summary.
        started = true;
        const QString labels = FPreImportModel->GetListOfAssignedFields();
        TPreImportOptions& p = FPreImportModel->Options();
        if (FProgressProcess) {
            // With both bounds known the total is their inclusive count, so rows 2 to 5 make 4.
            // Otherwise it is the file's row count less the names row: 101 rows with names make
            // 100.
            if (p.StartRow >= 0 && p.EndRow >= 0)
                FProgressProcess->StartFirst(p.EndRow - p.StartRow + 1, QString());
            else
                FProgressProcess->StartFirst(p.FirstRowIsNames ? rowCount - 1 : rowCount,
                    SharedCV(QStringLiteral("cvRecordsOfTotalWereProcessed")));
        }
        // The next portion is filled while one is written; each portion's
        // log lines go in when it has ended.
        TImportPortionHooks hooks;
        hooks.OnPortionDone = [this](const TImportPortionOutcome& AOutcome) {
            // Grows by whole portions only; DoImportProcess adds the position within the current
            // portion to it.
            FCurrProgress += AOutcome.Records;
            if (FProgressProcess)
                FProgressProcess->ChangeFirst(FCurrProgress);
            AddPortionLog(AOutcome);
        };
        const bool cancelled =
            RunImportPortions(*FImportModel, *FPreImportModel, labels, rowCount, hooks);
        // RunImportPortions returns true for a cancelled run, hence the negation.
        result = !cancelled;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerImportExportBase.ExecuteImportProcess"));
        OperationLog().append(ExceptionText(e));
        result = false;
    }
    // The log is completed whatever stopped the loop.
    if (started)
        try {
            // In a try of its own, so that trouble with the log neither leaves this method nor
            // changes the import's result.
            FinalizeImportProcess();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TControllerImportExportBase.FinalizeImportProcess"));
        }
    // Released after the log is finished; the progress callbacks test for null and then report no
    // cancellation.
    FProgressProcess.reset();
    return result;
}

// Chooses the bar by what the pre-import model is doing: scanning and previews use a separate one,
// while a running import uses the second bar of its own progress. Without progress it returns
// false, so the work goes on.
bool TControllerImportExportBase::DoProgressStart(int AMax)
{
    const TPreImportOptions& p = FPreImportModel->Options();
    if (p.ScanningCSV || p.ForPreviewMode) {
        // Counting the file's rows and reading the preview show a bar of
        // their own.
        if (!FProgressPreview) {
            const TImpExpProgressFactory& factory =
                FProgressFactory ? FProgressFactory : ControllerDefaultProgressSlot();
            // Asked for with 1 because only the first bar is used here; ExecuteImportProcess asks
            // with 2 and drives both.
            FProgressPreview = factory ? factory(1) : nullptr;
        }
        if (!FProgressPreview)
            return false;
        FProgressPreview->StartFirst(AMax,
            SharedCV(p.ScanningCSV ? QStringLiteral("cvImportPartsWereScanned")
                                   : QStringLiteral("cvRecordsArePrepeared")));
        return FProgressPreview->Cancelled();
    }
    if (!FProgressProcess)
        return false;
    FProgressProcess->StartSecond(AMax, SharedCV(QStringLiteral("cvRecordsArePrepeared")));
    return FProgressProcess->Cancelled();
}

bool TControllerImportExportBase::DoProgressInProc(int APosition)
{
    const TPreImportOptions& p = FPreImportModel->Options();
    if (p.ScanningCSV || p.ForPreviewMode) {
        if (!FProgressPreview)
            return false;
        // Read before the object may be released below, because the last call still has to return
        // the answer.
        const bool cancelled = FProgressPreview->Cancelled();
        // A negative position marks the end of the scan or preview, and the next start creates a
        // new bar.
        if (APosition < 0)
            FProgressPreview.reset();
        else
            FProgressPreview->ChangeFirst(APosition);
        return cancelled;
    }
    if (!FProgressProcess)
        return false;
    // A negative position is ignored here, as this progress belongs to the whole import and
    // outlasts a single portion.
    if (APosition >= 0)
        FProgressProcess->ChangeSecond(APosition);
    return FProgressProcess->Cancelled();
}

// Restarts the second bar, which also shows the preparing of records, for the writing of a
// portion.
bool TControllerImportExportBase::DoImportStart(int AMax)
{
    if (!FProgressProcess)
        return false;
    FProgressProcess->StartSecond(AMax, SharedCV(QStringLiteral("cvRecordsAreProcessed")));
    return FProgressProcess->Cancelled();
}

bool TControllerImportExportBase::DoImportProcess(int APosition)
{
    if (!FProgressProcess)
        return false;
    // Counts the records before the current one: with 5000 done in earlier portions, position 200
    // shows 5199. The lower bound of 0 covers position 0 in the first portion, which would give
    // -1.
    FProgressProcess->ChangeFirst(qMax<qint64>(0, FCurrProgress + APosition - 1));
    FProgressProcess->ChangeSecond(APosition);
    return FProgressProcess->Cancelled();
}

}  // namespace tb
