#pragma once
// The older import/export wizard as the controller and the settings agent
// work on it: the options it is run with (TWizardOptions, whose events the
// controller's side fills), the panels the agent places its frames on, the
// frames the wizard makes (delimiter, preview, regional: the shared ones;
// relations, export fields, options: the wizard's own, through the small
// interfaces below), and the modal run. The wizard's library registers its
// maker at start (SetImpExpWizardFactory); tests register a stand-in.
// GUI thread.

#include "foundation/FileCharset.h"
#include "importexport/ControllerImportExportBase.h"
#include "importexport/ConverterToCSV.h"
#include "importexport/ImpExpOptions.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace tb {

class IImportDelimiterFrame;
class IImportPreviewFrame;
class IImportSourceFrame;
class IImpExpOptionsFrame;
class TFrameRegionalSettings;

// The import file as the wizard previews it: the local file (the converted
// CSV after a conversion), its charset and the kind of the chosen file.
struct TWizardImportFile {
    QString CachedFile;
    TFileCharset Charset = fcsAuto;
    TSourceType SourceType = stCSV;
};

// Makes the options frame of a page in AParent (owned by it).
using TImpExpOptionsFrameMaker = std::function<IImpExpOptionsFrame*(QWidget* AParent)>;

// What the wizard is run with; owned by the caller, kept by the wizard.
struct TWizardOptions {
    QString WizardCaption;
    QString WelComeInfo;
    QString ExportButtonCaption;
    QString ImportButtonCaption;
    bool ExportButtonEnabled = true;
    bool ImportButtonEnabled = true;
    QString IDList;  // the ids selected in the window, comma separated
    QString FieldList;  // export field names, one a line
    bool EnableFormatSettings = true;
    TWizardMode WizardMode = wmSimple;

    std::function<void()> OnDestroyActions;
    std::function<void()> OnImportSelection;
    std::function<void()> OnConnectToImportDS;
    std::function<void()> OnFillImportOptions;
    std::function<void()> OnFillImportRelations;
    std::function<void()> OnFillImportDataSet;
    std::function<void()> OnSaveRelations;
    std::function<void()> OnGoBackFromDelimiters;
    std::function<bool()> OnExecuteImport;
    std::function<bool()> OnCheckConfig;
    std::function<bool()> OnConvertFile;
    std::function<bool()> OnPrepareConverting;
    std::function<TWizardImportFile()> OnGetImportFile;
    // Null: the plain frame of the page.
    TImpExpOptionsFrameMaker FrameImportOptionsClass;
    std::function<void()> OnExportSelection;
    // True when the file was written; false keeps the earlier file, the
    // reason in the operation log (OnGetOperationLog).
    std::function<bool()> OnExecuteExport;
    std::function<QString()> OnGetOperationLog;
    TImpExpOptionsFrameMaker FrameExportOptionsClass;
    std::function<void()> OnConnectToExportDS;
    std::function<void()> OnFillExportOptions;
};

// A controller whose entity adds to the wizard's options (its frames, the
// buttons its rights allow); the runner asks it before the wizard is made.
class IImpExpWizardOptionsSource {
public:
    virtual ~IImpExpWizardOptionsSource() = default;
    virtual void FillWizardOptions(TWizardOptions& AOptions) = 0;
};

// The panels the controller's side places frames on.
enum class TImpExpWizardPanel {
    ExportConfigUse,
    ExportConfigSave,
    ImportConfigUse,
    ImportConfigSave,
    ImportSource,
    ImportRelations,
    ImportXML,
    ImportExcel,
};

// The relations frame: CSV columns and expressions linked to the fields.
class IImpExpRelationsFrame {
public:
    virtual ~IImpExpRelationsFrame() = default;
    virtual void SetMainTableFields(const QStringList& AFields) = 0;
    virtual TImportRelations Relations() const = 0;
    virtual void SetRelations(const TImportRelations& ARelations) = 0;
    // The checked identification fields, and the check-combo's text.
    virtual QStringList IdentificationFields() const = 0;
    virtual QString IdentificationText() const = 0;
    // Clears the check-combo and checks every field in the list.
    virtual void SetIdentificationFields(const QStringList& AFields) = 0;
    // The fields that can be linked, and whether each may identify a record.
    virtual void FillFieldsList(const QList<QPair<QString, bool>>& AFieldsList)
    {
        (void)AFieldsList;
    }
    // The given links when there are any, else the frame's own linking by
    // header name; true when that linked a field.
    virtual bool ShowRelationsOrAutoLink(const TImportRelations& ARelations)
    {
        SetRelations(ARelations);
        return false;
    }
    // The file's first rows beside the fields (the frame's own preview).
    virtual void FillCSVPreviewData(const QString& AFileName, TFileCharset ACharset,
        bool AFirstRowIsNames, const TDelimeterSetting& ASetting)
    {
        (void)AFileName, (void)ACharset, (void)AFirstRowIsNames, (void)ASetting;
    }
    // Checks before the preview is read; with AShowMessage the frame says
    // what is missing.
    virtual bool IDFieldsAreAssigned(bool AShowMessage)
    {
        (void)AShowMessage;
        return !IdentificationFields().isEmpty();
    }
    virtual bool ExpressionsAreValid(bool AShowMessage)
    {
        (void)AShowMessage;
        return true;
    }
    // The result of the last expression check.
    virtual bool ExpressionsAreCorrect() const { return true; }
};

// The export fields frame: the chosen fields in output order.
class IImpExpExportFieldsFrame {
public:
    virtual ~IImpExpExportFieldsFrame() = default;
    virtual QStringList Fields() const = 0;
    virtual QStringList FieldLabels() const = 0;
    virtual QString FieldsAsString() const = 0;
    // Removes the chosen fields, then chooses every offered field whose
    // name is in the list (letter case ignored).
    virtual void SelectFields(const QStringList& AFields) = 0;
    virtual void SetFieldsAsString(const QString& AText) = 0;
    virtual bool HeaderRow() const = 0;
    virtual void SetHeaderRow(bool AValue) = 0;
};

// An options frame of either page (an entity derives its own).
class IImpExpOptionsFrame {
public:
    virtual ~IImpExpOptionsFrame() = default;
    virtual int MethodValue() const = 0;
    virtual QString MethodDisplayValue() const = 0;
    virtual void SetMethodValue(int AIndex) = 0;
    virtual QString MultiValueSeparator() const = 0;
    virtual void SetMultiValueSeparator(const QString& AValue) = 0;
    virtual TImpExpOptionList GetOptions() const = 0;
    virtual void SetOption(const QString& AName, const QString& AValue) = 0;
    // The import page's "Make database snapshot".
    virtual bool NeedSnapShot() const { return false; }
    virtual void SetNeedSnapShot(bool) { }
};

class IImpExpWizard {
public:
    virtual ~IImpExpWizard() = default;
    // Runs modally; true when it closed with OK.
    virtual bool Execute() = 0;
    virtual QWidget* Panel(TImpExpWizardPanel APanel) = 0;

    virtual IImportDelimiterFrame* DelimiterFrame(bool AExport) = 0;
    virtual TFrameRegionalSettings* RegionalFrame(bool AExport) = 0;
    virtual IImportPreviewFrame* PreviewFrame() = 0;
    // The export target (the import source frame is the controller's).
    virtual IImportSourceFrame* ExportTargetFrame() = 0;
    virtual IImpExpExportFieldsFrame* ExportFieldsFrame() = 0;
    virtual IImpExpOptionsFrame* OptionsFrame(bool AExport) = 0;
    // The frames the controller's side made on the panels.
    virtual void SetImportSourceFrame(IImportSourceFrame* AFrame) = 0;
    virtual void SetRelationsFrame(IImpExpRelationsFrame* AFrame) = 0;
    virtual IImpExpRelationsFrame* RelationsFrame() = 0;

    // The options preview: the agent's tables changed.
    virtual void ShowOptions(bool AExport, const TImpExpOptionsTable& ATable) = 0;
    virtual void ShowExportFieldListRows(const std::vector<TImpExpFieldListRow>& ARows) = 0;
    virtual void ShowImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows) = 0;
    virtual void ShowResults(const QString& AText) = 0;
};

// The relations frame the controller's side places on its panel; the
// wizard's library registers the real one, tests a stand-in.
using TImpExpRelationsFrameFactory = std::function<IImpExpRelationsFrame*(QWidget* AParent)>;
void SetImpExpRelationsFrameFactory(TImpExpRelationsFrameFactory AFactory);
const TImpExpRelationsFrameFactory& ImpExpRelationsFrameFactory();

// The export fields frame the wizard places on its fields page; AFill gives
// the fields it offers (code, label) whenever it (re)fills its list.
using TImpExpFieldChoices = QList<QPair<QString, QString>>;
using TImpExpExportFieldsFrameFactory = std::function<IImpExpExportFieldsFrame*(
    QWidget* AParent, std::function<TImpExpFieldChoices()> AFill)>;
void SetImpExpExportFieldsFrameFactory(TImpExpExportFieldsFrameFactory AFactory);
const TImpExpExportFieldsFrameFactory& ImpExpExportFieldsFrameFactory();

using TImpExpWizardFactory =
    std::function<std::unique_ptr<IImpExpWizard>(TWizardOptions& AOptions)>;
// A later registration replaces the earlier one; an empty one removes it.
void SetImpExpWizardFactory(TImpExpWizardFactory AFactory);
bool ImpExpWizardRegistered();

// Registers the wizard-mode runner of the controller (call once at start).
void RegisterImpExpWizardRunner();
// The runner and the wizard (TfmBaseImportExportWizard) with its frames.
void RegisterImpExpWizard();

}  // namespace tb
