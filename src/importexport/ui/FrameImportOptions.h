#pragma once
// The Options and Results pages of the import wizard.
//
// TFrameImportOptions: the import method (four choices), and behind "Show
// advanced options" the regional formats, the separators of several values
// in one cell and of several records, and the first and last source row to
// import; in configuration-creation mode the database-snapshot choice. A
// separator edit left empty keeps the model's separator. "Preview import
// data" posts the options and asks the wizard for its preview.
//
// TFrameAfterImportOperations: the run's log, the stored SQL queries of the
// model's after-import kind with a check box each (the checked ones run
// after the import, in list order) and, where the SQL tools registered
// their editor, Add, Edit and Customize Parameters; the entity's own action rows and the
// save-configuration frame.
//
// Entities derive both to add their own rows (the product import's frames).
// GUI thread.

#include "ui/SharedEditorBase.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace tb {

class TFrameRegionalSettings;
class TFrameSaveConfig;
class TSharedImporterBase;

class TFrameImportOptions : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameImportOptions(QWidget* AParent, TSharedImporterBase* AImporter);

    // The model's options into the controls.
    virtual void Load();
    // The controls into the model and the job.
    virtual void Post();
    // Pressed Preview (after the frame posted).
    std::function<void()> OnPreviewClick;

    // The method choices, their ids the import types.
    QButtonGroup* ImportTypeButtons() const { return FImportType; }
    QPushButton* PreviewButton() const { return FPreviewButton; }
    QPushButton* AdvancedButton() const { return FAdvancedButton; }
    QWidget* AdvancedArea() const { return FAdvanced; }
    QLineEdit* MultiValueSeparatorEdit() const { return FMultiValueSeparator; }
    QLineEdit* MultiRecordSeparatorEdit() const { return FMultiRecordSeparator; }
    QSpinBox* FirstRecordEdit() const { return FFirstRecord; }
    QSpinBox* LastRecordEdit() const { return FLastRecord; }
    // Null outside configuration-creation mode.
    QCheckBox* SnapshotBox() const { return FSnapshots; }
    TFrameRegionalSettings* RegionalFrame() const { return FRegional; }

protected:
    // Where subclasses put their rows: the main and the advanced form.
    QFormLayout* OptionRows() const { return FRows; }
    QFormLayout* AdvancedOptionRows() const { return FAdvancedRows; }
    TSharedImporterBase* FImporter;

private:
    void ToggleAdvanced();

    QButtonGroup* FImportType = nullptr;
    QPushButton* FPreviewButton = nullptr;
    QPushButton* FAdvancedButton = nullptr;
    QWidget* FAdvanced = nullptr;
    QFormLayout* FRows = nullptr;
    QFormLayout* FAdvancedRows = nullptr;
    QLineEdit* FMultiValueSeparator = nullptr;
    QLineEdit* FMultiRecordSeparator = nullptr;
    QSpinBox* FFirstRecord = nullptr;
    QSpinBox* FLastRecord = nullptr;
    QCheckBox* FSnapshots = nullptr;
    TFrameRegionalSettings* FRegional = nullptr;
};

class TFrameAfterImportOperations : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameAfterImportOperations(QWidget* AParent, TSharedImporterBase* AImporter);

    // The stored queries of the model's after-import kind, checked when
    // chosen; then LoadActionValues.
    virtual void Load();
    // PostActionValues; then the checked queries become the model's chosen
    // ones (left alone when the model has no after-import kind).
    virtual void Post();
    // On entering the page: the log of the run.
    virtual void PrepareFrame();
    // Saves under the typed name (configuration-creation mode).
    bool TrySaveConfig();

    // Null in configuration-creation mode.
    QPlainTextEdit* LogView() const { return FLog; }
    TFrameSaveConfig* SaveConfigFrame() const { return FSaveConfig; }
    // Null when the model has no after-import kind.
    QTableWidget* CustomSqlList() const { return FSqls; }
    // Add new SQL: a new query of the model's after-import kind, checked.
    void AddNewSql();
    // Edit: the current row's query.
    void EditSql();
    // Customize Parameters: the current row's own parameters (not the id
    // lists the import hands it), saved with the chosen queries.
    void CustomizeSqlParameters();
    QPushButton* AddSqlButton() const { return FAddSql; }
    QPushButton* CustomizeParametersButton() const { return FCustomizeParameters; }
    QPushButton* EditSqlButton() const { return FEditSql; }

protected:
    virtual void LoadActionValues() { }
    virtual void PostActionValues() { }
    // Where subclasses put their action rows (the group shows once it holds one).
    QFormLayout* ActionRows() const { return FActionRows; }
    void ShowActions();
    TSharedImporterBase* FImporter;

private:
    QPlainTextEdit* FLog = nullptr;
    QTableWidget* FSqls = nullptr;
    QPushButton* FAddSql = nullptr;
    QPushButton* FEditSql = nullptr;
    QPushButton* FCustomizeParameters = nullptr;
    QGroupBox* FActions = nullptr;
    QFormLayout* FActionRows = nullptr;
    TFrameSaveConfig* FSaveConfig = nullptr;
};

}  // namespace tb
