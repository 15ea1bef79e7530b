#pragma once
// TfmBaseImportExportWizard: the step-by-step wizard of the older
// import/export. One form holds the pages of both directions: the welcome
// page offers Export and Import, and each leads through its own pages
// (file, delimiters, formats, fields or links, preview, options, the
// options summary, and the export preview or the import results). The
// wizard owns the page flow and the checks that let Next leave a page;
// everything that reads or writes data is done by the callbacks of its
// TWizardOptions. In automatic-import mode it starts on the import file page
// and closes at the options summary once the configuration is accepted.
// GUI thread.

#include "importexport/ui/ImpExpWizard.h"
#include "ui/BaseWizard.h"

#include <QtCore/QPointer>

#include <vector>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TFrameBaseExportOptions;
class TFrameBaseImportOptions;
class TFrameCsvFilePreview;
class TfmImportExportPopUps;
class TKqBigButton;

// The pages by index.
enum TImpExpWizardPage {
    kWpWelcome = 0,
    kWpExpFileSelection,
    kWpExpDelimiters,
    kWpExpBaseFormat,
    kWpExpFields,
    kWpExpOptions,
    kWpExpOptionsPreview,
    kWpExpPreview,
    kWpImpFileSelection,
    kWpImpXML,
    kWpImpExcel,
    kWpImpDelimeters,
    kWpImpBaseFormat,
    kWpImpRelations,
    kWpImpPreview,
    kWpImpOptions,
    kWpImpOptionsPreview,
    kWpFinish,
};

// The tour's pictures of the wizard (once).
void RegisterImpExpWizardTour();

// The text of a name of the wizard's constant store; a name that is not
// there is the text itself.
QString ImportExportWizardText(const QString& AName);

class TfmBaseImportExportWizard : public TfmBaseWizard, public IImpExpWizard {
    Q_OBJECT

public:
    // An exported file up to this size is shown on the export preview.
    static constexpr qint64 kMaxPreviewFileSize = 2097152;

    explicit TfmBaseImportExportWizard(TWizardOptions& AOptions, QWidget* AOwner = nullptr);
    ~TfmBaseImportExportWizard() override;
    // Makes, runs and frees the wizard; true when it closed with OK.
    static bool StartWizard(TWizardOptions& AOptions);

    // IImpExpWizard
    bool Execute() override;
    QWidget* Panel(TImpExpWizardPanel APanel) override;
    IImportDelimiterFrame* DelimiterFrame(bool AExport) override;
    TFrameRegionalSettings* RegionalFrame(bool AExport) override;
    IImportPreviewFrame* PreviewFrame() override { return FFramePreviewImport; }
    IImportSourceFrame* ExportTargetFrame() override { return FFrameSelectFileSourceExp; }
    IImpExpExportFieldsFrame* ExportFieldsFrame() override { return FFrameExportFields; }
    IImpExpOptionsFrame* OptionsFrame(bool AExport) override;
    void SetImportSourceFrame(IImportSourceFrame* AFrame) override;
    void SetRelationsFrame(IImpExpRelationsFrame* AFrame) override;
    IImpExpRelationsFrame* RelationsFrame() override { return FFrameImportSetRelations; }
    void ShowOptions(bool AExport, const TImpExpOptionsTable& ATable) override;
    void ShowExportFieldListRows(const std::vector<TImpExpFieldListRow>& ARows) override;
    void ShowImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows) override;
    void ShowResults(const QString& AText) override;

    // The buttons and actions, as a click runs them.
    void ExecuteExportAction();
    void ExecuteImportAction();
    void WizardNext();
    void WizardBack();
    void GoToTheFirst();
    void GoToTheLast();
    void GoHome();
    bool CanGoToTheLastStep();

    // The chosen export fields (labels), one a line; empty without the frame.
    QString ExportFields() const;
    QString ExportFieldLabels() const;
    QString GetExportFieldsAsString() const;
    TImpExpOptionList GetAdditionalExportOptions() const;
    TImpExpOptionList GetAdditionalImportOptions() const;
    TfmImportExportPopUps* GetPopUpForm();

    int CurrentPageIndex() const;
    QWidget* WizardPage(TImpExpWizardPage APage) const;
    bool IsExport() const { return FIndicators.IsExport; }
    TFrameCsvFilePreview* CsvPreviewFrame() const { return FFrameCsvFilePreview; }
    QTreeWidget* OptionsPreview(bool AExport) const;
    // The "Change" button of the preview row of that option field.
    QToolButton* ChangeButtonOf(bool AExport, const QString& AField) const;
    QPlainTextEdit* ExportPreviewText() const { return FExportPreview; }
    QPlainTextEdit* ImportResultsText() const { return FImportResults; }
    // 0 nothing, 1 open the folder, 2 open the file.
    int AfterExportChoice() const;
    void SetAfterExportChoice(int AValue);
    QAction* acExport() const { return FacExport; }
    QAction* acImport() const { return FacImport; }
    QAction* acGototheFirst() const { return FacGototheFirst; }
    QAction* acGototheLast() const { return FacGototheLast; }
    QPushButton* btnGotoStart() const { return FbtnGotoStart; }
    QProgressBar* pbWizardProgress() const { return FpbWizardProgress; }
    // The file the last export wrote (empty when it did not finish).
    QString ExportedFile() const { return FExportedFile; }
    // Opens a folder or a file on the desktop (set by tests).
    std::function<void(const QString& APath, bool AFolder)> OnOpenPath;

protected:
    void RefreshProgress(int AIndex, int APages) override;
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    struct TIndicators {
        bool IsExport = false;
        bool ExportWasAlreadySelected = false;
        bool ImportWasAlreadySelected = false;
    };
    struct TPreviewRow {
        QString Field;
        int Page = -1;
        QTreeWidgetItem* Item = nullptr;
        QToolButton* Change = nullptr;
    };

    void BuildPages();
    void AddWelcomeTSButtons();
    void CreateExportFrames();
    void CreateImportFrames();
    void BuildOptionsPreview(bool AExport);
    void AddPreviewRow(bool AExport, QTreeWidgetItem* ACategory, const QString& ACaption,
        const QString& AField, int APage, int APopUp = -1);
    int NextStepImport();
    int NextStepExport();
    int PreviousStepImport();
    int PreviouStepExport();
    void GoToTheLastImport();
    void GoToTheLastExport();
    void AdjustDelimiterOptions();
    void RefreshCsvPreview();
    void LoadExportedFile(bool AExported, const QString& AUploadFailure);
    bool UploadAskedFor() const;
    void AfterExportActions();
    void ShowPage(int AIndex, const QString& ANextCaption = {});
    void CloseWithOk();
    void ApplyButtons();
    void PlaceProgress();
    void LaunchProgress(bool AShow, const QString& AText = {});
    void StepLaunchProgress();
    QString NextCaption() const;
    bool IsAutoImport() const { return FOptions.WizardMode == wmAutoImport; }
    bool IsCsvSource() const;
    void ShowPopUp(QToolButton* AButton, bool AExportFields);

    TWizardOptions& FOptions;
    TIndicators FIndicators;
    QPointer<TfmImportExportPopUps> FPopUpsForm;
    std::vector<QWidget*> FPages;
    QString FNextCaption;
    QString FExportedFile;

    // Welcome page.
    QLabel* FWelcomeInfo = nullptr;
    QAction* FacExport = nullptr;
    QAction* FacImport = nullptr;
    TKqBigButton* FbtnExport = nullptr;
    TKqBigButton* FbtnImport = nullptr;
    QProgressBar* FpbLaunch = nullptr;
    QLabel* FlbLaunch = nullptr;
    // Bottom bar.
    QPushButton* FbtnGotoStart = nullptr;
    QPushButton* FbtnFirst = nullptr;
    QPushButton* FbtnLast = nullptr;
    QAction* FacGototheFirst = nullptr;
    QAction* FacGototheLast = nullptr;
    QProgressBar* FpbWizardProgress = nullptr;
    QLabel* FlbContinue = nullptr;

    // Panels the controller's side fills.
    std::map<TImpExpWizardPanel, QWidget*> FPanels;
    QGroupBox* FgbImpDelimiters = nullptr;
    QWidget* FpnlImpDelimiters = nullptr;

    // Export frames.
    IImportSourceFrame* FFrameSelectFileSourceExp = nullptr;
    IImpExpExportFieldsFrame* FFrameExportFields = nullptr;
    IImportDelimiterFrame* FFrameDelimiterExp = nullptr;
    TFrameRegionalSettings* FFrameRegionalSettingsExp = nullptr;
    IImpExpOptionsFrame* FFrameExportOptions = nullptr;
    // Import frames.
    IImportSourceFrame* FFrameSelectFileSourceImp = nullptr;
    IImpExpRelationsFrame* FFrameImportSetRelations = nullptr;
    IImportDelimiterFrame* FFrameDelimiterImp = nullptr;
    TFrameRegionalSettings* FFrameRegionalSettingsImp = nullptr;
    TFrameCsvFilePreview* FFrameCsvFilePreview = nullptr;
    IImportPreviewFrame* FFramePreviewImport = nullptr;
    IImpExpOptionsFrame* FFrameImportOptions = nullptr;

    QTreeWidget* FvgExportOptions = nullptr;
    QTreeWidget* FvgImportOptions = nullptr;
    std::vector<TPreviewRow> FExportRows;
    std::vector<TPreviewRow> FImportRows;
    QTreeWidgetItem* FImportDelimitersCategory = nullptr;
    QTreeWidgetItem* FImportSnapShotRow = nullptr;
    QTreeWidgetItem* FExportAdditional = nullptr;
    QTreeWidgetItem* FImportAdditional = nullptr;
    QPlainTextEdit* FExportPreview = nullptr;
    QButtonGroup* FAfterExport = nullptr;
    QPlainTextEdit* FImportResults = nullptr;
};

}  // namespace tb
