#pragma once
// TImpExpAgentOfSetting: what sits between the older import/export wizard,
// the saved configurations and the older engines for one controller. It
// keeps the two option sets the engines are driven by, the one-row option
// tables the wizard's preview grids show (the same options as texts), the
// text properties a saved configuration is made of, the operation log and
// the row limit of an unattended import.
//
// Without a wizard (an unattended import) a stored configuration is applied
// straight to the option sets; with one, the wizard's side hands the agent
// an IImpExpAgentView through which the setters also set the wizard's
// controls and the collecting reads them. Main thread.

#include "foundation/CSVWriter.h"
#include "foundation/SaveStringProperties.h"
#include "foundation/StringList.h"
#include "importexport/ImpExpOptions.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tb {

class TStringListCollection;

// What the entity tells the agent: the additional options of its options
// frames (name and default; their order is the stored order) and the
// look-ups of its engines.
struct TAgentOfSettingsInfo {
    TImpExpOptionList ExportOptionsInfo;
    TImpExpOptionList ImportOptionsInfo;
    std::function<QString(const QString& ALabel)> OnGetImportDBFieldName;
    std::function<QString(const QString& ALabel)> OnGetExportDBFieldName;
    std::function<QString()> OnGetConverterSettings;
    std::function<void(const QString& AText)> OnSetConverterSettings;
    bool IsWizardMode = false;
    QString ImportRegistryKeyValue;
    QString ExportRegistryKeyValue;
};

// A one-row table of option texts, by field name in the order declared.
class TImpExpOptionsTable {
public:
    struct TField {
        QString Name;
        int Size = 20;  // bounds the displayed text only
    };
    explicit TImpExpOptionsTable(std::vector<TField> AFields);
    bool HasField(const QString& AName) const;
    // A field of size 200 for an additional option (once per name).
    void AddField(const QString& AName, int ASize = 200);
    // The display text, cut to the field's size; nothing for an unknown field.
    void SetText(const QString& AName, const QString& AText);
    QString Text(const QString& AName) const;
    QStringList FieldNames() const;
    void Clear();

private:
    const TField* Find(const QString& AName) const;
    std::vector<TField> FFields;
    QHash<QString, QString> FTexts;
};

// A row of the wizard's pop-up lists.
struct TImpExpFieldListRow {
    QString Label;
    QString DBName;
    int CSVColumn = -1;
    QString Expression;
};

// The wizard's controls as the agent reads and sets them (implemented by
// the wizard's side over its frames). Every method may throw; the agent
// logs where its operations say so.
class IImpExpAgentView {
public:
    virtual ~IImpExpAgentView() = default;

    // Selected entity ids of the window the wizard was opened from.
    virtual QString IDList() const = 0;
    // The caption the delimiter frames show for a tab.
    virtual QString TabCaption() const = 0;

    // Import file source frame.
    virtual int ImportFileSource() const = 0;
    virtual QString ImportFtpSettings() const = 0;
    virtual QString ImportFileName() const = 0;
    virtual int ImportFileCharset() const = 0;
    virtual void SetImportFile(
        int ASource, const QString& AFtpSettings, const QString& AFileName, int ACharset) = 0;
    // Relations frame.
    virtual void ShowImportRelations(const TImportRelations& ARelations) = 0;
    virtual QStringList RelationsIdentificationFields() const = 0;
    virtual QString IdentificationComboText() const = 0;
    virtual void SetIdentificationFields(const QStringList& AFields) = 0;
    // Delimiter frames (AExport: the export page's).
    virtual QString Delimiter(bool AExport) const = 0;
    virtual void SetDelimiter(bool AExport, const QString& AValue) = 0;
    virtual QString QuoteCharacter(bool AExport) const = 0;
    virtual void SetQuoteCharacter(bool AExport, const QString& AValue) = 0;
    virtual bool UseQuoteCharacter(bool AExport) const = 0;
    virtual void SetUseQuoteCharacter(bool AExport, bool AValue) = 0;
    // Import: the delimiter frame's first-row check box; export: the
    // export fields frame's header check box.
    virtual bool FirstRowIsNames(bool AExport) const = 0;
    virtual void SetFirstRowIsNames(bool AExport, bool AValue) = 0;
    // Options frames: the method radio group, the separator edit.
    virtual int MethodIndex(bool AExport) const = 0;
    virtual QString MethodCaption(bool AExport) const = 0;
    // Selects the item; the caption of the item now selected.
    virtual QString SetMethodIndex(bool AExport, int AIndex) = 0;
    virtual QString MultiValueSeparator(bool AExport) const = 0;
    virtual void SetMultiValueSeparator(bool AExport, const QString& AValue) = 0;
    virtual TImpExpOptionList AdditionalOptions(bool AExport) const = 0;
    virtual void SetAdditionalOption(bool AExport, const QString& AName, const QString& AValue) = 0;
    virtual bool NeedSnapShot() const = 0;
    virtual void SetNeedSnapShot(bool AValue) = 0;
    // Preview frame's range: check box "Start import from row" and the
    // two spin edits (-1 when empty).
    virtual bool RangeChecked() const = 0;
    virtual qint64 RangeFirst() const = 0;
    virtual qint64 RangeLast() const = 0;
    virtual void SetRange(bool AChecked, qint64 AFirst, qint64 ALast) = 0;
    // Regional frames.
    virtual TFormatSettings FormatSettings(bool AExport) const = 0;
    virtual void SetFormatSettings(bool AExport, const TFormatSettings& AValue) = 0;
    // Export target frame and export fields frame.
    virtual QString ExportFileName() const = 0;
    virtual void SetExportFileName(const QString& AValue) = 0;
    virtual QString ExportFieldsText() const = 0;  // one label per line
    virtual QString ExportFieldLabelsText() const = 0;
    virtual QString ExportFieldsAsString() const = 0;
    // Chooses every offered field whose name is in the list (any case).
    virtual void SetExportFields(const QStringList& AFields) = 0;
    virtual void SetExportFieldsAsString(const QString& AText) = 0;
    // The pop-up lists of the options preview.
    virtual void SetExportFieldListRows(const std::vector<TImpExpFieldListRow>& ARows) = 0;
    virtual void SetImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows) = 0;
    // Configuration frames.
    virtual QString SaveFrameConfigName(bool AExport) const = 0;
    virtual QString UseFrameConfigName(bool AExport) const = 0;
    virtual void ShowConfigNameHint(const QString& AText) = 0;
    virtual bool SaveConfigurationSilent() = 0;
    // Selects (and so applies) the import configuration of that name;
    // false when the use frame holds none of it.
    virtual bool SelectImportConfig(const QString& AName) = 0;
    virtual void LoadConfigsToSaveFrame(bool AExport) = 0;
};

class TImpExpAgentOfSetting {
public:
    explicit TImpExpAgentOfSetting(TAgentOfSettingsInfo AInfo);
    virtual ~TImpExpAgentOfSetting();
    TImpExpAgentOfSetting(const TImpExpAgentOfSetting&) = delete;
    TImpExpAgentOfSetting& operator=(const TImpExpAgentOfSetting&) = delete;

    bool IsWizardMode() const { return FInfo.IsWizardMode; }
    const TAgentOfSettingsInfo& Info() const { return FInfo; }
    // The wizard's side, while a wizard runs (not owned); null without one.
    IImpExpAgentView* View() const { return FView; }
    void SetView(IImpExpAgentView* AView) { FView = AView; }

    TOutPutOptions& ExportOptions() { return FExportOutPutOptions; }
    TImportOutPutOptions& ImportOptions() { return FImportOutPutOptions; }
    TImpExpOptionsTable& ExportTable() { return FExportTable; }
    TImpExpOptionsTable& ImportTable() { return FImportTable; }
    QStringList& LastOperationLog() { return FLastOperationLog; }
    int OperationLimit() const { return FOperationLimit; }
    void SetOperationLimit(int AValue) { FOperationLimit = AValue; }

    // The text properties of a saved configuration, in stored order.
    const std::vector<TSaveStringProperties>& ImportTextProperties() const
    {
        return FImportProperties;
    }
    const std::vector<TSaveStringProperties>& ExportTextProperties() const
    {
        return FExportProperties;
    }

    // Without a wizard: reads the saved import configurations (the
    // registry value of the info) and, when ConfigName is set, applies it.
    void CreateImpUseSaveSettingsFrames();
    // The names of the saved import configurations (without a wizard).
    QStringList ImportConfigNames() const;
    // False when no configuration of that name (letter case ignored) is
    // saved; else applies it and returns true.
    bool ApplyImportConfig(const QString& AName);
    // Runs every import setter on the lines of one configuration (its
    // key=value texts, an absent key as the empty text), in stored order.
    // An exception of a setter stops the application (logged).
    void ApplyImportConfigLines(const QStringList& ALines, const QString& AName);
    void ApplyExportConfigLines(const QStringList& ALines);
    // The key=value lines the getters give (what a save stores).
    QStringList ImportConfigLines() const;
    QStringList ExportConfigLines() const;

    // Writes the display text into the table and the value (the display
    // text when the value is null) into the option set of that table.
    void FillSingleExportOption(TImpExpOptionsTable& ATable, const QString& AField,
        const QString& ADisplay, const QVariant& AValue);
    void FillSingleOptionText(
        TImpExpOptionsTable& ATable, const QString& AField, const QString& AText)
    {
        FillSingleExportOption(ATable, AField, AText, QVariant());
    }

    // Wizard events.
    bool CheckConfig();
    void FillExportOptions();
    void FillImportOptions();
    // The additional options get table fields of their own.
    void AddAdditionalExportOptionsToPreview();
    void AddAdditionalImportOptionsToPreview();

    TDelimeterSetting GetImpDelimiterSettings() const;
    void SetImpDelimiterSettings(const TDelimeterSetting& ASetting);

private:
    void RegisterImportProperties();
    void RegisterExportProperties();
    QString OptionText(const TOutPutOptions& AOptions, const QString& AName) const;
    void SetBooleanProperty(TImpExpOptionsTable& ATable, const QString& AName, const QString& AText,
        bool ADefault, bool AHeadlessDisplaysText, const std::function<void(bool)>& AWizardSet);
    void SetDelimiterProperty(bool AExport, const QString& AText);
    void SetMethodProperty(bool AExport, const QString& AText);
    void SetRange(const QString& AText);
    void SetFieldList(const QString& AText);
    void FillDelimiterOptions(bool AExport);
    void FillFormatDisplays(TImpExpOptionsTable& ATable, const TFormatSettings& AFormats);

    TAgentOfSettingsInfo FInfo;
    IImpExpAgentView* FView = nullptr;
    int FOperationLimit = -1;
    TOutPutOptions FExportOutPutOptions;
    TImportOutPutOptions FImportOutPutOptions;
    TImpExpOptionsTable FExportTable;
    TImpExpOptionsTable FImportTable;
    QStringList FLastOperationLog;
    std::vector<TSaveStringProperties> FImportProperties;
    std::vector<TSaveStringProperties> FExportProperties;
    std::unique_ptr<TStringListCollection> FImportConfigs;
    QString FApplyingConfigName;
};

}  // namespace tb
