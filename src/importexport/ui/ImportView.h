#pragma once
// TImportView: the import wizard of the per-entity engine, on the wizard
// view base. It drives one import job through its pages: 0 the source, 1-3
// the XML, spreadsheet and sheet options, 4 the CSV dialect, 5 the field
// links, 6 the options (with the preview on a nested sheet), 7 the results
// (no tile). Of the four format pages only the tile that fits the source
// shows; the visible tiles are numbered without gaps. Every move passes the
// checks before it: the source is downloaded and prepared (a failure goes
// back to page 0 with a balloon), a page from 4 on needs a valid dialect
// (else page 4), a page from 6 on valid links (else page 5). Next on page 6
// runs the import with the two-bar progress window, then page 7 shows its
// log; Next there runs the after-import SQL and ends the wizard. In
// configuration-creation mode nothing is imported: page 7 saves the
// configuration and Back is allowed there.
//
// TImportDialog hosts the view; Run is the entry an entity's import flow
// takes. GUI thread.

#include "importexport/ImportSourceDownload.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/ui/SharedImportExportViewBase.h"

#include "ui/ConnectionInfoDialog.h"

#include <QtCore/QPointer>

#include <functional>

namespace tb {

class IGSheetOptionsFrame;
class TfmProgressDual;
class TFrameAfterImportOperations;
class TFrameImportOptions;
class TFrameImportPreview;
class TFrameImportSelectSource;
class TFrameSharedImportDelimiter;
class TFrameSharedImportRelations;
class TSharedImporterBase;

class TImportView : public TSharedImportExportViewBase {
    Q_OBJECT

public:
    // The page indexes.
    enum TPage {
        pgSource = 0,
        pgXml = 1,
        pgSpreadSheet = 2,
        pgGSheet = 3,
        pgDelimiter = 4,
        pgRelations = 5,
        pgOptions = 6,
        pgResults = 7
    };
    // Build with CreateImportView (the pages are virtual).
    TImportView(QObject* AOwner, TSharedImporterBase* AImporter, TOnExit AOnExit, QWidget* AParent);
    ~TImportView() override;
    template <class T>
    static T* CreateImportView(
        QObject* AOwner, TSharedImporterBase* AImporter, TOnExit AOnExit, QWidget* AParent)
    {
        auto* view = new T(AOwner, AImporter, std::move(AOnExit), AParent);
        view->Initialize();
        return view;
    }

    TSharedImporterBase* Importer() const { return FImporter; }
    TTbTabSheetBase* Page(TPage APage) const;
    TWizardTile* FormatTile(TPage APage) const;
    TFrameImportSelectSource* SourceFrame() const { return FFrameImportSelectSource; }
    TFrameSharedImportDelimiter* DelimiterFrame() const { return FFrameDelimiter; }
    TFrameSharedImportRelations* RelationsFrame() const { return FFrameRelations; }
    TFrameImportOptions* OptionsFrame() const { return FFrameOptions; }
    TFrameImportPreview* PreviewFrame() const { return FImportPreview; }
    // The sheet page's frame (null before the page was first shown, or
    // without the import sources' frames).
    IGSheetOptionsFrame* GSheetOptionsFrame() const { return FGSheetOptions; }
    TFrameAfterImportOperations* AfterImportFrame() const { return FFrameAfterImportOperations; }
    bool PreviewShown() const;

    virtual QString GetViewCaption() const;
    void LoadFrames();
    void UpdateTiles();
    void ShowDataPreview();
    void DoBeforeClose();
    // The tile click of a page (for the keyboard-less callers).
    void ClickTile(TPage APage);

protected:
    void CreatePages() override;
    void PostSettings() override;
    void UpdateNavigation() override;
    void GoNextPage() override;
    void GoPreviousPage() override;
    void GoToPage(TTbTabSheetBase* ASheet) override;

    virtual bool CheckRelations();
    virtual TFrameSharedImportRelations* CreateRelationsFrame(QWidget* AParent);
    virtual TFrameImportOptions* CreateOptionsFrame(QWidget* AParent);
    virtual TFrameAfterImportOperations* CreateAfterImportFrame(QWidget* AParent);
    // The converter frames of pages 1 to 3 (the import sources place theirs).
    virtual void PlaceFormatFrame(TPage APage, TTbTabSheetBase* ASheet);

private:
    int PageIndex(TTbTabSheetBase* ASheet) const;
    void GoToIndex(int AIndex);
    bool PrepareSource();
    bool PrepareCsvData();
    sharedimport::TImportFileKind LocalFileType() const;
    void RunImport();
    bool FinishImport();
    bool ImportProgressChange(TProgressChangeType AType, int APosition);
    void BeforeSaveConfig();
    void PlaceGSheetOptionsFrame(TTbTabSheetBase* ASheet);
    void GSheetOptionsChanged();

    TSharedImporterBase* FImporter;
    QList<TTbTabSheetBase*> FPages;
    TWizardTile* FXmlToCsvTile = nullptr;
    TWizardTile* FSpreadSheetToCsvTile = nullptr;
    TWizardTile* FGSheetOptionsTile = nullptr;
    TWizardTile* FCsvDelimiterTile = nullptr;
    TTbPageControlBase* FOptionsPageControl = nullptr;
    TTbTabSheetBase* FOptionsMainTab = nullptr;
    TTbTabSheetBase* FOptionsPreviewTab = nullptr;
    TFrameImportSelectSource* FFrameImportSelectSource = nullptr;
    TFrameSharedImportDelimiter* FFrameDelimiter = nullptr;
    TFrameSharedImportRelations* FFrameRelations = nullptr;
    TFrameImportOptions* FFrameOptions = nullptr;
    TFrameImportPreview* FImportPreview = nullptr;
    TFrameAfterImportOperations* FFrameAfterImportOperations = nullptr;
    IGSheetOptionsFrame* FGSheetOptions = nullptr;  // owned by its page
    int FDisablePost = 0;
    TfmProgressDual* FProgress = nullptr;
};

class TImportDialog : public TConnectionInfoDialog {
    Q_OBJECT

public:
    using TViewClass = std::function<TImportView*(QObject* AOwner, TSharedImporterBase* AImporter,
        TSharedImportExportViewBase::TOnExit AOnExit, QWidget* AParent)>;

    TImportDialog(QWidget* AOwner, const TViewClass& AViewClass, TSharedImporterBase* AImporter);
    ~TImportDialog() override;
    // Shows the dialog modally; true when the wizard ended by its last Next.
    static bool Run(QWidget* AOwner, TSharedImporterBase* AImporter, const TViewClass& AViewClass);

    TImportView* View() const { return FView; }
    QString GetSettingsName() const override;

protected:
    bool CanClose(int AResult) override;

private:
    TSharedImporterBase* FImporter;
    TImportView* FView = nullptr;
};

}  // namespace tb
