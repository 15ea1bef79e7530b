/*
 * Runs one import or export through a wizard window made by a registered factory. The runner fills
 * a set of callbacks, hands them to the factory and executes the window; the callbacks drive the
 * controller in the order the user moves through the pages. A session object sits between them: it
 * puts the configuration, relation and source frames on the wizard's panels and lets the settings
 * agent read and write the wizard's controls without knowing the widgets. An adapter over the
 * source frame lets a converted file take the place of the fetched one. The session must have its
 * wizard before the window executes, and it is detached from controller and agent before the
 * window is destroyed.
 */
#include "importexport/ui/ImpExpWizard.h"

#include "app/MessageDialogs.h"
#include "app/ProgressDual.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringList.h"
#include "importexport/ConverterToCSV.h"
#include "importexport/ModelBaseExport.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/PreImportModel.h"
#include "importexport/ui/BaseImportExportWizard.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/FrameExportFields.h"
#include "importexport/ui/FrameRegionalSettings.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "importexport/ui/ImportFrameFactory.h"

#include <QtCore/QPointer>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>
#include <optional>

namespace tb {

namespace {

// The static is built at the first call, so a factory can be registered from another unit's static
// initialisation. The setter and the lookup share this one object.
TImpExpWizardFactory& WizardFactorySlot()
{
    static TImpExpWizardFactory factory;
    return factory;
}

TImpExpRelationsFrameFactory& WizardRelationsFactorySlot()
{
    static TImpExpRelationsFrameFactory factory;
    return factory;
}

TImpExpExportFieldsFrameFactory& WizardExportFieldsFactorySlot()
{
    static TImpExpExportFieldsFrameFactory factory;
    return factory;
}

QString WizardLineValue(const QStringList& ALines, const QString& AKey)
{
    return TStringList(ALines).Values(AKey);
}

// The wizard's import source frame as the converter and the pre-import
// model read it.
class TWizardSourceFileFrame : public IConverterFileFrame {
public:
    TWizardSourceFileFrame(IImportSourceFrame& AFrame, TPreImportModel& AModel)
        : FFrame(AFrame), FModel(AModel)
    {
    }
    bool DownloadFileIfNeed() override
    {
        // A new download: the converted file of the earlier one is no
        // longer what is read.
        FConverted.clear();
        // The charset goes with the path: left set, it would be reported for the new file by
        // FileCharset(). Both are dropped even when the download below fails, so the frame's own
        // values are then reported.
        FConvertedCharset.reset();
        if (!FFrame.DownloadFileIfNeed())
            return false;
        // The model hears of the file only after a successful fetch, and the paths are read after
        // it because the cached path may be set by the fetch itself. A failure leaves the model
        // with its earlier source.
        FModel.SetSourceFile(FFrame.FilePath(), FFrame.CachedFilePath(), FFrame.FileCharset());
        return true;
    }
    // An empty FConverted means "not converted" and falls back to the frame's file, so setting an
    // empty path undoes an override.
    QString CachedFilePath() const override
    {
        return FConverted.isEmpty() ? FFrame.CachedFilePath() : FConverted;
    }
    void SetCachedFilePath(const QString& AValue) override { FConverted = AValue; }
    TFileCharset FileCharset() const override
    {
        return FConvertedCharset ? *FConvertedCharset : FFrame.FileCharset();
    }
    void SetFileCharset(TFileCharset AValue) override { FConvertedCharset = AValue; }
    QString LastMessage() const override { return FFrame.LastMessage(); }
    // Taken from the frame's own file and not from FConverted, so the answer stays the same after
    // a conversion. The dot is kept: "data.tar.gz" gives ".gz", and a path with no dot gives an
    // empty string.
    QString FileExtension() const override
    {
        const QString path = FFrame.CachedFilePath();
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : path.mid(dot);
    }
    // Keeps the name and type together. Until a name is remembered, SavedFileName() answers with
    // the frame's path and the type is stCSV; the session passes the type on to the wizard in
    // ImportFile().
    void RememberCurrentFile(const QString& AFile, TSourceType AType) override
    {
        FSaved = AFile;
        FType = AType;
    }
    QString SavedFileName() const override { return FSaved.isEmpty() ? FFrame.FilePath() : FSaved; }
    TSourceType SavedSourceType() const override { return FType; }

private:
    // Held by reference: the frame and the model must outlive this adapter, or at least any call
    // to it.
    IImportSourceFrame& FFrame;
    TPreImportModel& FModel;
    QString FConverted;
    // Optional, so that no charset value has to stand for "not overridden".
    std::optional<TFileCharset> FConvertedCharset;
    QString FSaved;
    TSourceType FType = stCSV;
};

// Passes the engine's progress to a dialog with one or two bars. The dialog is held through a
// QPointer, so if it is destroyed elsewhere the updates turn into no-ops instead of reaching a
// dead widget.
class TWizardProgress : public IImpExpProgress {
public:
    explicit TWizardProgress(int ABars)
        : FForm(ABars > 1 ? TfmProgressDual::CreateForm_2Progress(QString(), QString())
                          : TfmProgressDual::CreateForm_1Progress(QString()))
    {
    }
    // Deleting through the QPointer is harmless when the form is already gone, as the pointer is
    // then null.
    ~TWizardProgress() override { delete FForm.data(); }
    void StartFirst(qint64 AMax, const QString& ATemplate) override
    {
        if (FForm)
            FForm->StartFirstProcess(AMax, 0, ATemplate);
    }
    void ChangeFirst(qint64 APosition) override
    {
        if (FForm)
            FForm->ChangeProgressFirst(APosition);
    }
    void StartSecond(qint64 AMax, const QString& ATemplate) override
    {
        if (FForm)
            FForm->StartSecondProcess(AMax, 0, ATemplate);
    }
    void ChangeSecond(qint64 APosition) override
    {
        if (FForm)
            FForm->ChangeProgressSecond(APosition);
    }
    // A form that no longer exists counts as not cancelled, so the run goes on without it.
    bool Cancelled() const override { return FForm && FForm->CancelButtonPressed(); }

private:
    QPointer<TfmProgressDual> FForm;
};

// One run of the wizard: the frames the controller's side made and the
// agent's view of the wizard's controls.
class TWizardSession : public IImpExpAgentView {
public:
    // All three references come from the caller and must outlive the session. The options are the
    // object the wizard factory gets too, so IDList() reads the caller's current value.
    TWizardSession(TControllerImportExportBase& AController, TWizardOptions& AOptions)
        : FController(AController), FOptions(AOptions), FAgent(AController.Settings())
    {
    }

    // Null until RunWizard has the window. The methods use it unchecked, so none that needs it may
    // run while the factory is still building the window.
    IImpExpWizard* Wizard = nullptr;

    void CreateExportConfigFrames()
    {
        // The frames are made once; a repeated call returns here and keeps the first pair with the
        // user's choice in it.
        if (FUseExp)
            return;
        FUseExp =
            TFrameUseConfigShared::CreateFrame(Wizard->Panel(TImpExpWizardPanel::ExportConfigUse),
                FAgent.Info().ExportRegistryKeyValue);
        // The save frame is made with the use frame as its argument, so the use frame has to exist
        // first. DestroyFrames() deletes them the other way round.
        FSaveExp = TFrameSaveConfigShared::CreateFrame(
            Wizard->Panel(TImpExpWizardPanel::ExportConfigSave), FUseExp);
        // Text properties are registered on the use frame only. They are the settings that belong
        // to no single control, each with its own getter and setter.
        for (const TSaveStringProperties& p : FAgent.ExportTextProperties())
            FUseExp->AddStringPropertyToList(p.PropertyName, p.SetProperty, p.GetProperty);
        FUseExp->InitConfig();
    }

    // Needs DoImportSelection() to have run: the pre-import model and the import engine are used
    // here without a null check.
    void CreateImportFrames()
    {
        TPreImportModel* model = FController.PreImportModel();
        model->Options().XMLFrameParent = Wizard->Panel(TImpExpWizardPanel::ImportXML);
        model->Options().ExcelFrameParent = Wizard->Panel(TImpExpWizardPanel::ImportExcel);
        // The relations frame is optional. With no registered factory, or one that returns null,
        // the wizard gets none, and for that reason the other methods ask for RelationsFrame() and
        // test it each time.
        if (IImpExpRelationsFrame* relations = WizardRelationsFactorySlot()
                ? WizardRelationsFactorySlot()(Wizard->Panel(TImpExpWizardPanel::ImportRelations))
                : nullptr) {
            Wizard->SetRelationsFrame(relations);
            relations->FillFieldsList(model->GetFieldListForRelationsFrame());
            TStringList fields;
            // The engine gives the main table's fields as one comma-separated text, which the
            // string list splits into the names the frame takes.
            fields.SetCommaText(FController.ImportModel()->GetMainTableFields());
            relations->SetMainTableFields(fields.ToStringList());
        }
        if (ImportFrameFactory()) {
            FSource = ImportFrameFactory()->CreateSourceFrame(
                Wizard->Panel(TImpExpWizardPanel::ImportSource), false,
                TImportFrameFileKinds::ImportPage);
            if (FSource) {
                Wizard->SetImportSourceFrame(FSource);
                // The session owns the adapter and the controller gets a plain pointer to it,
                // which DestroyFrames() withdraws before the adapter is freed.
                FSourceFile = std::make_unique<TWizardSourceFileFrame>(*FSource, *model);
                FController.SetImportFileFrame(FSourceFile.get());
            }
        }
        // The configuration frames and their text properties are set up the first time only; a
        // second registration would add each property to the same frame again.
        if (!FUseImp) {
            FUseImp = TFrameUseConfigShared::CreateFrame(
                Wizard->Panel(TImpExpWizardPanel::ImportConfigUse),
                FAgent.Info().ImportRegistryKeyValue);
            FSaveImp = TFrameSaveConfigShared::CreateFrame(
                Wizard->Panel(TImpExpWizardPanel::ImportConfigSave), FUseImp);
            for (const TSaveStringProperties& p : FAgent.ImportTextProperties())
                FUseImp->AddStringPropertyToList(p.PropertyName, p.SetProperty, p.GetProperty);
        }
        // Runs on each call, not just the first, so configurations stored in the meantime show up
        // in the list.
        FUseImp->InitConfig();
        const QString name = FAgent.ImportOptions().ConfigName;
        // A stored name is applied only after InitConfig(), since SelectImportConfig() can find a
        // name only in the list read there. A name of blanks alone counts as no configuration.
        if (!name.trimmed().isEmpty())
            FAgent.ApplyImportConfig(name);
    }

    // Copies the links from the frame to the model. Without a frame the model keeps the links it
    // had. The model itself must exist, so this is valid only after a successful import selection.
    void SaveRelations()
    {
        if (IImpExpRelationsFrame* relations = Wizard->RelationsFrame())
            FController.PreImportModel()->Options().FieldsRelations = relations->Relations();
    }

    void FillImportRelations()
    {
        TPreImportOptions& o = FController.PreImportModel()->Options();
        // The delimiter page comes first because the preview below splits the file with these two
        // options. Without that frame they keep the values already in the model.
        if (IImportDelimiterFrame* delimiter = Wizard->DelimiterFrame(false)) {
            o.DelimeterSetting = delimiter->DelimeterSetting();
            o.FirstRowIsNames = delimiter->IsFirstRowAsColumnNames();
        }
        if (IImpExpRelationsFrame* relations = Wizard->RelationsFrame()) {
            // Goes through ImportFile() so that a converted file is previewed, with its own
            // charset, instead of the one first fetched.
            const TWizardImportFile file = ImportFile();
            relations->FillCSVPreviewData(
                file.CachedFile, file.Charset, o.FirstRowIsNames, o.DelimeterSetting);
            // Hands back the links kept by SaveRelations(), after the preview has its columns, so
            // what the user linked earlier is not lost on return to the page.
            relations->ShowRelationsOrAutoLink(o.FieldsRelations);
        }
    }

    // Collects what the adapter knows now: the converted path and charset if there are any, else
    // the frame's. Without a source frame the result is a default-constructed one.
    TWizardImportFile ImportFile() const
    {
        TWizardImportFile file;
        if (FSourceFile) {
            file.CachedFile = FSourceFile->CachedFilePath();
            file.Charset = FSourceFile->FileCharset();
            file.SourceType = FSourceFile->SavedSourceType();
        }
        return file;
    }

    // Builds the preview data in a fixed order: links to the model, data set from the assigned
    // fields, remaining options, filling, and then the preview frame. The steps share the model's
    // options, so an option set after the filling would not affect it.
    void FillImportDataSet()
    {
        TPreImportModel* model = FController.PreImportModel();
        TModelBaseImport* engine = FController.ImportModel();
        // The user may have changed links since they were last stored, and the model is asked for
        // its assigned fields a few lines below.
        SaveRelations();
        TPreImportOptions& o = model->Options();
        o.ForPreviewMode = true;
        TImportDataSet* dataset = engine->GetImportDataSet(model->GetListOfAssignedFields());
        // The regional formats and identification fields are taken from the pages just before the
        // filling. Where a page has no frame, the model's present values stay in force.
        if (TFrameRegionalSettings* regional = Wizard->RegionalFrame(false))
            o.FormatSettings = regional->FormatSettings();
        if (IImpExpRelationsFrame* relations = Wizard->RelationsFrame())
            o.IDFields = relations->IdentificationFields();
        // No data set means nothing to fill, yet the preview is still refreshed below, so the
        // errors and row count shown are the model's present ones.
        if (dataset)
            model->FillImportDataSet(*dataset, engine->PreparedIDMap());
        if (IImportPreviewFrame* preview = Wizard->PreviewFrame()) {
            preview->SetErrorLines(model->PreImportErrors());
            preview->ClearImportGrid();
            preview->ShowTotalRowCount(int(model->GetFileInfo().RowCount));
        }
    }

    // Each save frame goes before the use frame it was made with. The pointers are QPointers, so a
    // frame already destroyed with its panel reads as null and its delete does nothing. Deleting a
    // child widget also removes it from its parent, so the wizard does not delete it again.
    void DestroyFrames()
    {
        for (QWidget* frame :
            {static_cast<QWidget*>(FSaveExp.data()), static_cast<QWidget*>(FUseExp.data()),
                static_cast<QWidget*>(FSaveImp.data()), static_cast<QWidget*>(FUseImp.data())})
            delete frame;
        // The controller lets go of the adapter before it is freed; the other order would leave it
        // with a dangling pointer.
        FController.SetImportFileFrame(nullptr);
        FSourceFile.reset();
    }

    // IImpExpAgentView
    QString IDList() const override { return FOptions.IDList; }
    QString TabCaption() const override { return QStringLiteral("<Tab>"); }

    int ImportFileSource() const override { return FSource ? FSource->FileSourceOrdinal() : 0; }
    // The source frame has no getter for this, so all its settings are written out as "name=value"
    // lines and one is picked. Each key starts with the frame widget's object name, as in
    // SetImportFile().
    QString ImportFtpSettings() const override
    {
        if (!FSource)
            return {};
        QStringList lines;
        FSource->AddFrameSettingsToStringList(lines);
        return WizardLineValue(
            lines, FSource->FrameWidget()->objectName() + QStringLiteral("_FtpSettings"));
    }
    QString ImportFileName() const override { return FSource ? FSource->FilePath() : QString(); }
    int ImportFileCharset() const override { return FSource ? int(FSource->FileCharset()) : 0; }
    // Sets the page through the frame's own restore format instead of single setters. With the
    // object name "src", source 2, file "a.csv" and charset 4, the lines include
    // "src_FileSource=2", "src_FilePath=a.csv" and "src_CharsetAsString=UTF-8". Without a source
    // frame the call does nothing.
    void SetImportFile(
        int ASource, const QString& AFtpSettings, const QString& AFileName, int ACharset) override
    {
        if (!FSource)
            return;
        const QString f = FSource->FrameWidget()->objectName() + QLatin1Char('_');
        // Indexed by the charset number, so the order matters and 2 and 3 give the same caption. A
        // new entry needs the bound in the check below raised too.
        static const char* const captions[] = {
            "Auto detect", "ANSI", "UTF-16", "UTF-16", "UTF-8", "UTF-7"};
        QStringList lines{f + QStringLiteral("FileSource=") + QString::number(ASource),
            f + QStringLiteral("FilePath=") + AFileName,
            f + QStringLiteral("FtpSettings=") + AFtpSettings};
        // A number outside 0 to 5 would read past the table; for such a value no charset line is
        // sent at all.
        if (ACharset >= 0 && ACharset < 6)
            lines << f + QStringLiteral("CharsetAsString=") + QLatin1String(captions[ACharset]);
        FSource->RestoreFrameSettingsFromStringList(lines);
    }
    void ShowImportRelations(const TImportRelations& ARelations) override
    {
        if (IImpExpRelationsFrame* relations = Wizard->RelationsFrame())
            relations->SetRelations(ARelations);
    }
    QStringList RelationsIdentificationFields() const override
    {
        IImpExpRelationsFrame* relations = Wizard->RelationsFrame();
        return relations ? relations->IdentificationFields() : QStringList();
    }
    QString IdentificationComboText() const override
    {
        IImpExpRelationsFrame* relations = Wizard->RelationsFrame();
        return relations ? relations->IdentificationText() : QString();
    }
    void SetIdentificationFields(const QStringList& AFields) override
    {
        if (IImpExpRelationsFrame* relations = Wizard->RelationsFrame())
            relations->SetIdentificationFields(AFields);
    }
    // The null character is passed as the fallback, so a setting without a delimiter comes back as
    // an empty string and not as a made-up separator. A missing frame gives the same answer.
    QString Delimiter(bool AExport) const override
    {
        IImportDelimiterFrame* frame = Wizard->DelimiterFrame(AExport);
        if (!frame)
            return {};
        const QChar c = frame->DelimeterSetting().GetDelimiterChar(QChar());
        return c.isNull() ? QString() : QString(c);
    }
    // The frame takes only a whole setting, so the current one is read, one field changed and all
    // of it written back. Building a fresh setting here would reset the quote fields.
    void SetDelimiter(bool AExport, const QString& AValue) override
    {
        if (IImportDelimiterFrame* frame = Wizard->DelimiterFrame(AExport)) {
            TDelimeterSetting s = frame->DelimeterSetting();
            s.Delimiter = AValue;
            frame->SetDelimeterSetting(s);
        }
    }
    QString QuoteCharacter(bool AExport) const override
    {
        IImportDelimiterFrame* frame = Wizard->DelimiterFrame(AExport);
        return frame ? frame->DelimeterSetting().QuoteCharacter : QString();
    }
    // Same read, change and write back as in SetDelimiter(), which keeps the delimiter the user
    // chose.
    void SetQuoteCharacter(bool AExport, const QString& AValue) override
    {
        if (IImportDelimiterFrame* frame = Wizard->DelimiterFrame(AExport)) {
            TDelimeterSetting s = frame->DelimeterSetting();
            s.QuoteCharacter = AValue;
            frame->SetDelimeterSetting(s);
        }
    }
    bool UseQuoteCharacter(bool AExport) const override
    {
        IImportDelimiterFrame* frame = Wizard->DelimiterFrame(AExport);
        return frame && frame->DelimeterSetting().UseQuoteCharacter;
    }
    void SetUseQuoteCharacter(bool AExport, bool AValue) override
    {
        if (IImportDelimiterFrame* frame = Wizard->DelimiterFrame(AExport)) {
            TDelimeterSetting s = frame->DelimeterSetting();
            s.UseQuoteCharacter = AValue;
            frame->SetDelimeterSetting(s);
        }
    }
    // The two directions keep this flag on different pages: export as the header row of the fields
    // frame, import on the delimiter frame. Without the frame the answer is false.
    // SetFirstRowIsNames() makes the same split.
    bool FirstRowIsNames(bool AExport) const override
    {
        if (AExport) {
            IImpExpExportFieldsFrame* fields = Wizard->ExportFieldsFrame();
            return fields && fields->HeaderRow();
        }
        IImportDelimiterFrame* frame = Wizard->DelimiterFrame(false);
        return frame && frame->IsFirstRowAsColumnNames();
    }
    void SetFirstRowIsNames(bool AExport, bool AValue) override
    {
        if (AExport) {
            if (IImpExpExportFieldsFrame* fields = Wizard->ExportFieldsFrame())
                fields->SetHeaderRow(AValue);
        } else if (IImportDelimiterFrame* frame = Wizard->DelimiterFrame(false))
            frame->SetIsFirstRowAsColumnNames(AValue);
    }
    // Without an options frame the answer is 0, which a caller cannot tell from a method whose
    // value is 0.
    int MethodIndex(bool AExport) const override
    {
        IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport);
        return frame ? frame->MethodValue() : 0;
    }
    QString MethodCaption(bool AExport) const override
    {
        IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport);
        return frame ? frame->MethodDisplayValue() : QString();
    }
    // Returns the caption of the method now selected, read back from the frame. Without a frame
    // nothing is set and the number itself is the text: 3 gives "3".
    QString SetMethodIndex(bool AExport, int AIndex) override
    {
        IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport);
        if (!frame)
            return QString::number(AIndex);
        frame->SetMethodValue(AIndex);
        return frame->MethodDisplayValue();
    }
    QString MultiValueSeparator(bool AExport) const override
    {
        IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport);
        return frame ? frame->MultiValueSeparator() : QString();
    }
    void SetMultiValueSeparator(bool AExport, const QString& AValue) override
    {
        if (IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport))
            frame->SetMultiValueSeparator(AValue);
    }
    TImpExpOptionList AdditionalOptions(bool AExport) const override
    {
        IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport);
        return frame ? frame->GetOptions() : TImpExpOptionList();
    }
    void SetAdditionalOption(bool AExport, const QString& AName, const QString& AValue) override
    {
        if (IImpExpOptionsFrame* frame = Wizard->OptionsFrame(AExport))
            frame->SetOption(AName, AValue);
    }
    // Snapshots belong to imports, so this pair has no AExport argument and uses the import
    // options frame.
    bool NeedSnapShot() const override
    {
        IImpExpOptionsFrame* frame = Wizard->OptionsFrame(false);
        return frame && frame->NeedSnapShot();
    }
    void SetNeedSnapShot(bool AValue) override
    {
        if (IImpExpOptionsFrame* frame = Wizard->OptionsFrame(false))
            frame->SetNeedSnapShot(AValue);
    }
    // The range controls are not part of the preview frame's interface; they are looked up by
    // object name. Renaming one in the frame makes the lookup return null, and the range then
    // reads as unchecked without any error.
    bool RangeChecked() const override
    {
        QCheckBox* box = PreviewChild<QCheckBox>("cbStartImportFromRow");
        return box && box->isChecked();
    }
    // -1 stands for "no limit given": the spin box is missing or its text is empty.
    qint64 RangeFirst() const override { return SpinValue("seFirstImportLineNumber"); }
    qint64 RangeLast() const override { return SpinValue("seLastImportLineNumber"); }
    void SetRange(bool AChecked, qint64 AFirst, qint64 ALast) override
    {
        // The numbers are written only for a checked range; switching it off leaves the old ones
        // in the boxes. The check box is set last, so a handler on it already sees the new
        // numbers.
        if (AChecked) {
            if (QSpinBox* first = PreviewChild<QSpinBox>("seFirstImportLineNumber"))
                first->setValue(int(AFirst));
            if (QSpinBox* last = PreviewChild<QSpinBox>("seLastImportLineNumber"))
                last->setValue(int(ALast));
        }
        if (QCheckBox* box = PreviewChild<QCheckBox>("cbStartImportFromRow"))
            box->setChecked(AChecked);
    }
    // Without a regional page the user's own format settings are used, so callers get a usable set
    // in either case.
    TFormatSettings FormatSettings(bool AExport) const override
    {
        TFrameRegionalSettings* frame = Wizard->RegionalFrame(AExport);
        return frame ? frame->FormatSettings() : GetUserFormatSettings();
    }
    void SetFormatSettings(bool AExport, const TFormatSettings& AValue) override
    {
        if (TFrameRegionalSettings* frame = Wizard->RegionalFrame(AExport))
            frame->SetFormatSettings(AValue);
    }
    // The export target page uses the same frame interface as the import source, hence the type.
    QString ExportFileName() const override
    {
        IImportSourceFrame* frame = Wizard->ExportTargetFrame();
        return frame ? frame->FilePath() : QString();
    }
    void SetExportFileName(const QString& AValue) override
    {
        if (IImportSourceFrame* frame = Wizard->ExportTargetFrame())
            frame->SetFilePath(AValue);
    }
    QString ExportFieldsText() const override { return LinesOf(&IImpExpExportFieldsFrame::Fields); }
    QString ExportFieldLabelsText() const override
    {
        return LinesOf(&IImpExpExportFieldsFrame::FieldLabels);
    }
    QString ExportFieldsAsString() const override
    {
        IImpExpExportFieldsFrame* fields = Wizard->ExportFieldsFrame();
        return fields ? fields->FieldsAsString() : QString();
    }
    void SetExportFields(const QStringList& AFields) override
    {
        if (IImpExpExportFieldsFrame* fields = Wizard->ExportFieldsFrame())
            fields->SelectFields(AFields);
    }
    void SetExportFieldsAsString(const QString& AText) override
    {
        if (IImpExpExportFieldsFrame* fields = Wizard->ExportFieldsFrame())
            fields->SetFieldsAsString(AText);
    }
    void SetExportFieldListRows(const std::vector<TImpExpFieldListRow>& ARows) override
    {
        Wizard->ShowExportFieldListRows(ARows);
    }
    void SetImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows) override
    {
        Wizard->ShowImportRelationRows(ARows);
    }
    // The frame pointers are null until the selection step has made the frames, and the name is
    // then empty. UseFrameConfigName() follows the same rule.
    QString SaveFrameConfigName(bool AExport) const override
    {
        TFrameSaveConfigShared* frame = AExport ? FSaveExp.data() : FSaveImp.data();
        return frame ? frame->GetConfigName() : QString();
    }
    QString UseFrameConfigName(bool AExport) const override
    {
        TFrameUseConfigShared* frame = AExport ? FUseExp.data() : FUseImp.data();
        return frame ? frame->GetConfigName() : QString();
    }
    void ShowConfigNameHint(const QString& AText) override
    {
        if (FSaveImp)
            ShowHintInformation(FSaveImp->editListConfigSave(), AText, QString());
    }
    // False both when there is no save frame yet and when the frame reports that saving failed.
    bool SaveConfigurationSilent() override
    {
        return FSaveImp && FSaveImp->SaveConfigurationListSilent();
    }
    bool SelectImportConfig(const QString& AName) override
    {
        if (!FUseImp)
            return false;
        // SetConfigName() ignores letter case and gives -1 for an unknown name. In that case
        // nothing is applied and the caller learns that the configuration is not in the list.
        if (FUseImp->SetConfigName(AName) < 0)
            return false;
        FUseImp->ApplySelectedConfiguration();
        return true;
    }
    // Offers the configuration picked on the first page as the name to save under. Both frames of
    // the direction are needed; otherwise nothing happens.
    void LoadConfigsToSaveFrame(bool AExport) override
    {
        TFrameUseConfigShared* use = AExport ? FUseExp.data() : FUseImp.data();
        TFrameSaveConfigShared* save = AExport ? FSaveExp.data() : FSaveImp.data();
        if (use && save)
            save->GetSettingList(use->GetConfigName());
    }

private:
    // findChild() searches all levels below the preview widget and matches type as well as name,
    // so a control of another class under the same name gives null too.
    template <class T> T* PreviewChild(const char* AName) const
    {
        IImportPreviewFrame* preview = Wizard->PreviewFrame();
        return preview ? preview->FrameWidget()->findChild<T*>(QString::fromLatin1(AName))
                       : nullptr;
    }
    qint64 SpinValue(const char* AName) const
    {
        QSpinBox* spin = PreviewChild<QSpinBox>(AName);
        // The text is tested because a spin box whose text was cleared still returns a number from
        // value(); the empty box must read as -1.
        return spin && !spin->cleanText().isEmpty() ? spin->value() : -1;
    }
    // Joins the list that the given getter returns, fields or labels. Every line ends in a line
    // break, the last one too: "a" and "b" give "a\r\nb\r\n", and an empty list gives an empty
    // text.
    QString LinesOf(QStringList (IImpExpExportFieldsFrame::*AGetter)() const) const
    {
        IImpExpExportFieldsFrame* fields = Wizard->ExportFieldsFrame();
        if (!fields)
            return {};
        QString text;
        for (const QString& line : (fields->*AGetter)())
            text += line + QLatin1String("\r\n");
        return text;
    }

    TControllerImportExportBase& FController;
    TWizardOptions& FOptions;
    TImpExpAgentOfSetting& FAgent;
    // QPointers, because these frames sit on the wizard's panels and may be destroyed with them.
    QPointer<TFrameUseConfigShared> FUseExp;
    QPointer<TFrameSaveConfigShared> FSaveExp;
    QPointer<TFrameUseConfigShared> FUseImp;
    QPointer<TFrameSaveConfigShared> FSaveImp;
    // Null when no import frame factory is registered or it made no frame; the import file getters
    // then answer with empty text or 0.
    IImportSourceFrame* FSource = nullptr;
    std::unique_ptr<TWizardSourceFileFrame> FSourceFile;
};

class TImpExpWizardRunnerImpl : public IImpExpWizardRunner {
public:
    // Returns what the window's Execute() returns, or false when no factory is registered or it
    // makes no window. The callbacks capture this call's locals by reference, so neither the
    // wizard nor the controller may call them after the return.
    bool RunWizard(TControllerImportExportBase& AController, TWizardMode AMode,
        const QString& AIDList) override
    {
        if (!WizardFactorySlot())
            return false;
        TWizardOptions options;
        options.IDList = AIDList;
        options.WizardCaption = QStringLiteral("cvImportExportProducts");
        options.WelComeInfo = QStringLiteral("cvWelcomeProductInfo");
        options.ExportButtonCaption = QStringLiteral("cvExportProducts");
        options.ImportButtonCaption = QStringLiteral("cvImportProducts");
        options.WizardMode = AMode;
        options.EnableFormatSettings = true;
        // The product captions above are only defaults: a controller that implements the options
        // source may replace them here. It runs before the callbacks are assigned, so the ones set
        // below win.
        if (auto* source = dynamic_cast<IImpExpWizardOptionsSource*>(&AController))
            source->FillWizardOptions(options);
        TWizardSession session(AController, options);
        TImpExpAgentOfSetting& agent = AController.Settings();
        // Logs a standard exception and swallows it, so a failing step ends early while the wizard
        // stays open. The callbacks that return a result are not wrapped, and their exceptions
        // reach the wizard.
        const auto guarded = [](const char* ALabel, const std::function<void()>& AAction) {
            try {
                AAction();
            } catch (const std::exception& e) {
                LogException(e, QString::fromLatin1(ALabel));
            }
        };
        // The export engine and its field list come first (the export
        // frames are made with the fields to offer).
        const auto selectExport = [&] {
            // Two callbacks lead here, and the existing engine tells that the selection is already
            // done, so a second call neither repeats it nor replaces the field list.
            if (AController.ExportModel())
                return;
            AController.DoExportSelection();
            // The factory got these options by reference, so the fields can be filled in after the
            // window was made.
            options.FieldList = AController.ExportModel()->GetFieldList();
        };
        options.OnConnectToExportDS = [&] {
            guarded("TControllerImportExportBase.DoExportSelection", selectExport);
        };
        options.OnExportSelection = [&] {
            guarded("TControllerImportExportBase.DoExportSelection", [&] {
                // The engine and fields come before the frames; if the selection throws, no frames
                // are made.
                selectExport();
                session.CreateExportConfigFrames();
            });
        };
        options.OnExecuteExport = [&] { return AController.DoExecuteExport(); };
        options.OnGetOperationLog = [&] {
            return agent.LastOperationLog().join(QLatin1String("\r\n"));
        };
        options.OnGetImportFile = [&] { return session.ImportFile(); };
        options.OnImportSelection = [&] {
            guarded("TControllerImportExportBase.DoImportSelection", [&] {
                // This call must come first, since CreateImportFrames() uses the pre-import model
                // and the engine without checking them.
                AController.DoImportSelection();
                session.CreateImportFrames();
            });
        };
        options.OnPrepareConverting = [&] {
            // The import selection logs its exceptions instead of passing them on, so the wizard
            // can get here without a model. False then reports that there is nothing to convert.
            if (AController.PreImportModel() == nullptr)
                return false;
            return AController.DoPrepareConverting();
        };
        options.OnConvertFile = [&] { return AController.DoConvertFile(); };
        options.OnGoBackFromDelimiters = [&] {
            if (TPreImportModel* model = AController.PreImportModel())
                model->OnBackToConverter();
        };
        options.OnFillImportRelations = [&] {
            guarded("TControllerImportExportBase.DoFillImportRelations",
                [&] { session.FillImportRelations(); });
        };
        options.OnSaveRelations = [&] { session.SaveRelations(); };
        options.OnFillImportDataSet = [&] {
            guarded("TControllerImportExportBase.DoFillImportDataSet",
                [&] { session.FillImportDataSet(); });
        };
        options.OnExecuteImport = [&] {
            // Links changed after the last save would otherwise be missing from the import.
            session.SaveRelations();
            return AController.ExecuteImportProcess();
        };
        options.OnCheckConfig = [&] { return agent.CheckConfig(); };
        options.OnFillExportOptions = [&] {
            // The agent fills its options before its table is read and shown. The import callback
            // below keeps the same order.
            agent.FillExportOptions();
            session.Wizard->ShowOptions(true, agent.ExportTable());
        };
        options.OnFillImportOptions = [&] {
            agent.FillImportOptions();
            session.Wizard->ShowOptions(false, agent.ImportTable());
        };
        options.OnDestroyActions = [&] { AController.DoDestroyActions(); };
        AController.SetProgressFactory(
            [](int ABars) { return std::make_unique<TWizardProgress>(ABars); });
        std::unique_ptr<IImpExpWizard> wizard = WizardFactorySlot()(options);
        if (!wizard)
            return false;
        // From here on the session's methods can be used; the agent gets it as its view only after
        // this.
        session.Wizard = wizard.get();
        AController.OnShowResults = [&](const QString& AText) {
            session.Wizard->ShowResults(AText);
        };
        agent.SetView(&session);
        // Declared after the window, so it runs before the window is destroyed, also when
        // Execute() throws. The agent and the controller outlive this call and would otherwise
        // keep pointers to the local session.
        const TScopeExit done([&] {
            agent.SetView(nullptr);
            AController.OnShowResults = nullptr;
            AController.SetProgressFactory(nullptr);
            session.DestroyFrames();
        });
        const bool accepted = wizard->Execute();
        // Runs while the view and the frames are still attached, as the scope exit comes only at
        // the return. The wizard had the options by reference, so the callback is tested before
        // the call.
        if (options.OnDestroyActions)
            options.OnDestroyActions();
        return accepted;
    }
};

}  // namespace

void SetImpExpExportFieldsFrameFactory(TImpExpExportFieldsFrameFactory AFactory)
{
    WizardExportFieldsFactorySlot() = std::move(AFactory);
}

// Returns the slot itself, so a later registration shows through the reference. The function is
// empty until one is set and has to be tested before it is called.
const TImpExpExportFieldsFrameFactory& ImpExpExportFieldsFrameFactory()
{
    return WizardExportFieldsFactorySlot();
}

// RegisterImpExpWizard() does not set this one; until it is registered elsewhere,
// CreateImportFrames() goes on without a relations frame.
void SetImpExpRelationsFrameFactory(TImpExpRelationsFrameFactory AFactory)
{
    WizardRelationsFactorySlot() = std::move(AFactory);
}

const TImpExpRelationsFrameFactory& ImpExpRelationsFrameFactory()
{
    return WizardRelationsFactorySlot();
}

void SetImpExpWizardFactory(TImpExpWizardFactory AFactory)
{
    WizardFactorySlot() = std::move(AFactory);
}

// Tells whether RunWizard() could get past its first check; without a factory it returns false at
// once.
bool ImpExpWizardRegistered()
{
    return bool(WizardFactorySlot());
}

// The runner has no fields, so one shared object serves every run; the state of a run lives in
// RunWizard()'s locals.
void RegisterImpExpWizardRunner()
{
    SetImpExpWizardRunner(std::make_shared<TImpExpWizardRunnerImpl>());
}

// Connects the concrete widgets to the slots above. It has to run before the first RunWizard(),
// and a repeated call just replaces the factories.
void RegisterImpExpWizard()
{
    RegisterImpExpWizardRunner();
    SetImpExpWizardFactory([](TWizardOptions& AOptions) -> std::unique_ptr<IImpExpWizard> {
        return std::make_unique<TfmBaseImportExportWizard>(AOptions);
    });
    SetImpExpExportFieldsFrameFactory(
        [](QWidget* AParent,
            std::function<TImpExpFieldChoices()> AFill) -> IImpExpExportFieldsFrame* {
            TFrameExportFields* frame = TFrameExportFields::CreateFrame(AParent, true);
            frame->SetShowAdditonalCheckBox(false);
            // The fill function is copied into the handler because the frame calls it after this
            // factory has returned. The old fields are cleared first, so filling again does not
            // list a field twice.
            frame->SetOnFillTLFields([AFill](TFrameExportFields* ASender) {
                ASender->ClearSourceFields();
                for (const auto& [code, label] : AFill())
                    ASender->AddSourceField(code, label);
            });
            return frame;
        });
    // The column previews of the links and the delimiter page.
    SetCsvPreviewFrameFactory([](QWidget* AParent) -> ICsvPreviewFrame* {
        return TFrameCsvFilePreview::CreateFrame(AParent);
    });
    RegisterImpExpWizardTour();
}

}  // namespace tb
