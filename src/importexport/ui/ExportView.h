#pragma once
// TExportView: the export wizard of the per-entity engine, on the wizard
// view base. It drives one export job through five pages: 0 the target file
// (with the saved configurations), 1 the CSV dialect, 2 the fields, 3 the
// options (Next there exports), 4 the results (no tile). Every move checks
// on the way: the target (silently once past the first page), from page 2
// on the dialect, from page 3 on the field list; a failure shows that page.
// In configuration-creation mode nothing is exported and the last page
// saves the configuration under a name.
//
// TExportDialog hosts the view; Run is the entry an entity's export flow
// takes. The page frames are here too: TFrameExportSelectTarget,
// TFrameExportOptions, TFrameExportPreview and the result of an online-sheet
// export, TFrameExportGSheetsDetails. GUI thread.

#include "importexport/SharedExportTypes.h"
#include "importexport/ui/SharedImportExportViewBase.h"

#include "app/CustomBaseFrame.h"
#include "ui/ConnectionInfoDialog.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tb {

class IImportDelimiterFrame;
class IImportSourceFrame;
class TFrameLoadConfig;
class TFrameRegionalSettings;
class TFrameSaveConfig;
class TFrameSharedExportFields;
class TSharedExporterBase;
class TfmProgressDual;

// The class name the stored settings use for the job's export model
// ("TModelExportDataCategory").
QString ExportModelClassName(const TSharedExporterBase& AExporter);

// Where the file goes: the file-source frame in its save mode (a local file
// with the upload option), the load-configuration frame under it.
class TFrameExportSelectTarget : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameExportSelectTarget(QWidget* AParent, TSharedExporterBase* AExporter);
    void LoadFromExporter();
    void Post();
    // Whether the target can be used; the file-source frame says why unless ASilent.
    bool Check(bool ASilent);
    QString FilePath() const;
    void SetFilePath(const QString& APath);
    IImportSourceFrame* FileSourceFrame() const { return FFrameSelectFileSource; }
    TFrameLoadConfig* LoadConfigFrame() const { return FLoadConfigFrame; }

private:
    TSharedExporterBase* FExporter;
    IImportSourceFrame* FFrameSelectFileSource = nullptr;
    QLineEdit* FPathEdit = nullptr;  // without the import sources' frames
    TFrameLoadConfig* FLoadConfigFrame = nullptr;
};

// The record choice, the separators of several values and records in one
// cell, and the regional formats.
class TFrameExportOptions : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameExportOptions(QWidget* AParent, TSharedExporterBase* AExporter);
    virtual void Load();
    virtual void Post();
    virtual QString GetExportTypeOptionText() const;

    QGroupBox* ExportMethodGroup() const { return FMethodGroup; }
    // The record choice's items: value 1 all, value 0 the selected ones.
    QRadioButton* AllItem() const { return FAll; }
    QRadioButton* SelectedItem() const { return FSelected; }
    QLineEdit* MultipleValuesSeparator() const { return FValuesSeparator; }
    QLineEdit* MultipleRecordsSeparator() const { return FRecordsSeparator; }
    TFrameRegionalSettings* RegionalFrame() const { return FRegional; }

protected:
    TSharedExporterBase* FExporter;

private:
    QGroupBox* FMethodGroup = nullptr;
    QRadioButton* FAll = nullptr;
    QRadioButton* FSelected = nullptr;
    QLineEdit* FValuesSeparator = nullptr;
    QLineEdit* FRecordsSeparator = nullptr;
    TFrameRegionalSettings* FRegional = nullptr;
};

// The result of an export to an online spreadsheet.
class TFrameExportGSheetsDetails : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameExportGSheetsDetails(QWidget* AParent = nullptr);
    void SetFilename(const QString& AValue);
    void SetEditUrl(const QString& AValue) { FFileURL = AValue; }
    void SetSheetTitle(const QString& AValue);
    void SetStartTime(const QString& AValue);
    void SetExportedRows(int AValue);
    void SetExecutionTime(const QString& AValue);
    void CopyUrlToClipboard();
    void ViewExportFile();

    QLabel* FilenameLabel() const { return FFilenameLabel; }
    QLabel* SheetTitleLabel() const { return FSheetTitle; }
    QLabel* StartTimeLabel() const { return FStartTime; }
    QLabel* ExportedRowsLabel() const { return FExportedRows; }
    QLabel* ExecutionTimeLabel() const { return FExecutionTime; }
    QPushButton* CopyUrlButton() const { return FCopyUrl; }
    QPushButton* ViewFileButton() const { return FViewFile; }

private:
    QString FFileName;
    QString FFileURL;
    QLabel* FFilenameLabel = nullptr;
    QLabel* FSheetTitle = nullptr;
    QLabel* FStartTime = nullptr;
    QLabel* FExportedRows = nullptr;
    QLabel* FExecutionTime = nullptr;
    QPushButton* FCopyUrl = nullptr;
    QPushButton* FViewFile = nullptr;
};

// The results page: the written file (or the failure), the engine's
// warnings, what happens on Finish, and the save-configuration frame.
class TFrameExportPreview : public TConnectionInfoFrame {
    Q_OBJECT

public:
    // Opens a file or folder URL; false when nothing opened it (tests
    // replace it, the program uses the desktop's file manager).
    using TUrlOpener = std::function<bool(const QUrl& AUrl, bool ASelectInFolder)>;
    static void SetUrlOpener(TUrlOpener AOpener);

    // The largest file the memo shows.
    static constexpr qint64 kMaxPreviewBytes = 2 * 1024 * 1024;

    TFrameExportPreview(QWidget* AParent, TSharedExporterBase* AExporter);
    // On entering the page after a run that ended with AResult.
    void PrepareFrame(sharedexport::TExportResult AResult = sharedexport::erSuccess);
    void LoadExportedFile();
    void ExecuteOnFinishAction();
    bool TrySaveConfig();
    QString ActionSettingName() const;

    QPlainTextEdit* Memo() const { return FSynMemo; }
    QLabel* WarningLabel() const { return FWarnings; }
    QButtonGroup* AfterExitRadioGroup() const { return FAfterExitRadioGroup; }
    QGroupBox* OnFinishActionGroup() const { return FOnFinishActionLayout; }
    TFrameExportGSheetsDetails* GSheetDetails() const { return FFrameExportGSheetsDetails; }
    TFrameSaveConfig* SaveConfigFrame() const { return FFrameSaveConfig; }

private:
    void ShowRunMessages(sharedexport::TExportResult AResult);

    TSharedExporterBase* FExporter;
    QPlainTextEdit* FSynMemo = nullptr;
    QLabel* FWarnings = nullptr;
    TFrameExportGSheetsDetails* FFrameExportGSheetsDetails = nullptr;
    QGroupBox* FOnFinishActionLayout = nullptr;
    QButtonGroup* FAfterExitRadioGroup = nullptr;
    TFrameSaveConfig* FFrameSaveConfig = nullptr;
};

class TExportView : public TSharedImportExportViewBase {
    Q_OBJECT

public:
    enum TPage { pgTarget = 0, pgDelimiter = 1, pgFields = 2, pgOptions = 3, pgResults = 4 };

    // Build with CreateExportView (the pages are virtual).
    TExportView(QObject* AOwner, TSharedExporterBase* AExporter, TOnExit AOnExit, QWidget* AParent);
    ~TExportView() override;
    template <class T>
    static T* CreateExportView(
        QObject* AOwner, TSharedExporterBase* AExporter, TOnExit AOnExit, QWidget* AParent)
    {
        auto* view = new T(AOwner, AExporter, std::move(AOnExit), AParent);
        view->Initialize();
        view->LoadFrames();
        return view;
    }

    TSharedExporterBase* Exporter() const { return FExporter; }
    TTbTabSheetBase* Page(TPage APage) const;
    TFrameExportSelectTarget* TargetFrame() const { return FFrameSelectTarget; }
    IImportDelimiterFrame* DelimiterFrame() const { return FFrameDelimiter; }
    TFrameSharedExportFields* FieldsFrame() const { return FFrameFields; }
    TFrameExportOptions* OptionsFrame() const { return FFrameOptions; }
    TFrameExportPreview* PreviewFrame() const { return FFrameExportPreview; }

    void LoadFrames();
    // The tile click of a page.
    void ClickTile(TPage APage);
    // The target must be replaceable (its folder writable, the path no
    // folder); nothing is deleted. "Try Again" repeats, Cancel gives false.
    bool CheckTargetFile();
    bool ExportProgressChange(int APos, int ATotal);
    // The SQL columns a configuration file brought: their captions and
    // texts are shown and the user is asked whether they may run.
    bool ApproveCarriedSql(const QList<sharedexport::TExportFieldInfo>& AFields);

protected:
    void CreatePages() override;
    void PostSettings() override;
    void UpdateNavigation() override;
    void GoNextPage() override;
    void GoPreviousPage() override;
    void GoToPage(TTbTabSheetBase* ASheet) override;
    virtual TFrameExportOptions* CreateOptionsFrame(QWidget* AParent);

private:
    int PageIndex(TTbTabSheetBase* ASheet) const;

    TSharedExporterBase* FExporter;
    QList<TTbTabSheetBase*> FPages;
    TFrameExportSelectTarget* FFrameSelectTarget = nullptr;
    IImportDelimiterFrame* FFrameDelimiter = nullptr;
    TFrameSharedExportFields* FFrameFields = nullptr;
    TFrameExportOptions* FFrameOptions = nullptr;
    TFrameExportPreview* FFrameExportPreview = nullptr;
    std::unique_ptr<TfmProgressDual> FProgress;
};

class TExportDialog : public TConnectionInfoDialog {
    Q_OBJECT

public:
    using TViewClass = std::function<TExportView*(QObject* AOwner, TSharedExporterBase* AExporter,
        TSharedImportExportViewBase::TOnExit AOnExit, QWidget* AParent)>;

    TExportDialog(QWidget* AOwner, const TViewClass& AViewClass, TSharedExporterBase* AExporter);
    ~TExportDialog() override;
    // Shows the dialog modally; true when the wizard ended by its last Next.
    static bool Run(QWidget* AOwner, TSharedExporterBase* AExporter, const TViewClass& AViewClass);

    TExportView* View() const { return FView; }
    QString GetSettingsName() const override;
    // Closing other than by Finish asks first.
    bool CanClose(int AResult) override;

private:
    TSharedExporterBase* FExporter;
    TExportView* FView = nullptr;
};

}  // namespace tb
