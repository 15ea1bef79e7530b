/*
 * Drives the import wizard from the choice of a source to the results. The frames edit settings
 * held by the importer: Load brings them to the screen and Post takes them back, and FDisablePost
 * holds back posting while frames are being loaded. Moving forward passes through GoToPage, where
 * PrepareSource, PrepareCsvData and CheckRelations act as gates in that order; a gate that fails
 * moves to the page to be corrected and returns false. UpdateNavigation sets up the page that
 * became active. TImportDialog hosts the view and confirms an early close.
 */
#include "importexport/ui/ImportView.h"

#include "importexport/ConverterToCSV.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/SheetReaderFactory.h"
#include "importexport/ui/FrameImportOptions.h"
#include "importexport/ui/FrameImportPreview.h"
#include "importexport/ui/FrameImportSelectSource.h"
#include "importexport/ui/FrameSharedImportRelations.h"
#include "importexport/ui/GSheetOptionsFrame.h"
#include "importexport/ui/ImportWizardQuestions.h"

#include "app/ConnectionSplash.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/ProgressDual.h"
#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "platform/widgets/GradientPanel.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace si = sharedimport;

namespace {

bool importViewIsSpreadsheet(si::TImportFileKind AKind)
{
    return AKind == si::ifkOds || AKind == si::ifkXls || AKind == si::ifkXlsx
        || AKind == si::ifkXlsm;
}

QString importViewText(const char* AName, const char* ADefault)
{
    return SharedCV(QLatin1String(AName), QLatin1String(ADefault));
}

}  // namespace

TImportView::TImportView(
    QObject* AOwner, TSharedImporterBase* AImporter, TOnExit AOnExit, QWidget* AParent)
    : TSharedImportExportViewBase(AOwner, std::move(AOnExit), AParent), FImporter(AImporter)
{
    // The hooks capture this view, so the destructor has to take them out of the importer again.
    // LoadFrames needs the frames made by CreatePages.
    FImporter->SetOnLoadConfig([this] { LoadFrames(); });
    FImporter->SetOnBeforeSaveConfig([this] { BeforeSaveConfig(); });
    // The sheet page's frame never keeps a reader the job has dropped.
    FImporter->SetOnGSheetReaderReset([this] {
        if (FGSheetOptions != nullptr)
            FGSheetOptions->SetSheetReader(nullptr);
    });
}

TImportView::~TImportView()
{
    FImporter->SetOnLoadConfig({});
    FImporter->SetOnBeforeSaveConfig({});
    FImporter->SetOnGSheetReaderReset({});
}

QString TImportView::GetViewCaption() const
{
    return QStringLiteral("Import of ") + FImporter->ModelImportData()->EntityName()
        + QStringLiteral(" Entity");
}

TTbTabSheetBase* TImportView::Page(TPage APage) const
{
    // FPages is indexed by TPage; an index outside the list gives null.
    return FPages.value(APage);
}

int TImportView::PageIndex(TTbTabSheetBase* ASheet) const
{
    // Gives -1 for a sheet that is not one of the wizard's pages.
    return int(FPages.indexOf(ASheet));
}

TWizardTile* TImportView::FormatTile(TPage APage) const
{
    // The format pages have tiles made separately and kept in members, while the other tiles are
    // looked up by their sheet.
    switch (APage) {
    case pgXml:
        return FXmlToCsvTile;
    case pgSpreadSheet:
        return FSpreadSheetToCsvTile;
    case pgGSheet:
        return FGSheetOptionsTile;
    case pgDelimiter:
        return FCsvDelimiterTile;
    default:
        return TileOf(Page(APage));
    }
}

bool TImportView::PreviewShown() const
{
    return FOptionsPageControl && FOptionsPageControl->ActivePage() == FOptionsPreviewTab;
}

TFrameSharedImportRelations* TImportView::CreateRelationsFrame(QWidget* AParent)
{
    return new TFrameSharedImportRelations(AParent, FImporter);
}

TFrameImportOptions* TImportView::CreateOptionsFrame(QWidget* AParent)
{
    return new TFrameImportOptions(AParent, FImporter);
}

TFrameAfterImportOperations* TImportView::CreateAfterImportFrame(QWidget* AParent)
{
    return new TFrameAfterImportOperations(AParent, FImporter);
}

// Runs each time a format page becomes active, so placing a frame must be repeatable: a frame
// already in the layout is not added twice. The frame may come from the importer with another
// parent, or not at all.
void TImportView::PlaceFormatFrame(TPage APage, TTbTabSheetBase* ASheet)
{
    // The sheet's layout first: a frame factory puts its frame into it.
    QVBoxLayout* layout = ASheet->LayoutControl();
    QWidget* frame = nullptr;
    switch (APage) {
    case pgXml:
        if (IXMLtoCSVConverter* xml = FImporter->PlaceXmlToCsvFrame(ASheet))
            frame = xml->FrameWidget();
        break;
    case pgSpreadSheet:
        // The importer returns an interface, and the cast finds the widget behind it; null if the
        // object is not a widget.
        frame = dynamic_cast<QWidget*>(FImporter->PlaceSpeadSheetToCsvFrame(ASheet));
        break;
    case pgGSheet:
        PlaceGSheetOptionsFrame(ASheet);
        return;
    default:
        return;
    }
    if (frame != nullptr && layout->indexOf(frame) < 0) {
        frame->setParent(ASheet);
        layout->addWidget(frame, 1);
    }
    if (frame != nullptr)
        frame->show();
    // If the source cannot be prepared, this moves the wizard back to the source page and shows
    // the reason.
    PrepareSource();
}

// Makes the frame on the first call and afterwards only refreshes its settings and reader. The
// page is filled again on each visit because the importer may hold another reader by then.
void TImportView::PlaceGSheetOptionsFrame(TTbTabSheetBase* ASheet)
{
    // The frame comes with the import sources' frames; without them the
    // page has nothing to show.
    if (FGSheetOptions == nullptr && GSheetOptionsFrameFactory()) {
        FGSheetOptions = GSheetOptionsFrameFactory()(ASheet);
        if (FGSheetOptions != nullptr) {
            QWidget* frame = FGSheetOptions->FrameWidget();
            ASheet->LayoutControl()->addWidget(frame, 1);
            // The widget belongs to the sheet, so the pointer is cleared when Qt destroys it; the
            // null tests elsewhere rely on this.
            QObject::connect(
                frame, &QObject::destroyed, this, [this] { FGSheetOptions = nullptr; });
            FGSheetOptions->SetOnChange([this] { GSheetOptionsChanged(); });
        }
    }
    if (FGSheetOptions == nullptr)
        return;
    FGSheetOptions->FrameWidget()->show();
    FGSheetOptions->SetFirstRowIsColumnNames(FImporter->GSheetNamesInFirstRow());
    // Opened by PrepareSource before the page is shown.
    IReader* reader = FImporter->GSheetReader();
    FGSheetOptions->SetSheetReader(reader);
    if (reader == nullptr)
        ShowHintError(FGSheetOptions->FrameWidget(), importViewText("cvError", "Error"),
            FImporter->LastMessage());
}

void TImportView::GSheetOptionsChanged()
{
    if (FGSheetOptions == nullptr)
        return;
    // The current settings are passed in and come back with the chosen sheet, so the importer is
    // updated in one step.
    FImporter->SetGSheetChoice(
        FGSheetOptions->SheetSettingsWithChoice(FImporter->LastGSheetSettings()),
        FGSheetOptions->FirstRowIsColumnNames());
    // The source page shows the sheet chosen here.
    ++FDisablePost;
    const TScopeExit post([this] { --FDisablePost; });
    FFrameImportSelectSource->Load();
}

// Pages are appended to FPages in the order of TPage, which Page and PageIndex depend on and which
// GoToPage uses for its range tests. A new page therefore needs the same place in both.
void TImportView::CreatePages()
{
    TTbTabSheetBase* source = AddPage(importViewText("cvSourceSelection", "Source Selection"),
        QStringLiteral("si_Select_Import_Source_32_png"), true);
    FFrameImportSelectSource = new TFrameImportSelectSource(source, FImporter);
    source->LayoutControl()->addWidget(FFrameImportSelectSource);
    FPages.append(source);

    // Makes a page whose tile depends on the kind of source, and stores the tile in the member
    // passed by reference so that UpdateTiles can show or hide it.
    const auto formatPage = [this](const char* AName, const char* ACaption, const char* AImage,
                                TWizardTile*& ATile) {
        TTbTabSheetBase* sheet = AddPage(importViewText(AName, ACaption), {}, false);
        ATile = AddTile(sheet, QLatin1String(AImage));
        FPages.append(sheet);
        return sheet;
    };
    formatPage("cvXmlOptions", "XML Options", "si_XML_options_32_png", FXmlToCsvTile);
    formatPage("cvSpreadsheetOptions", "SpreadSheet Options", "si_SpreadSheet_options_32_png",
        FSpreadSheetToCsvTile);
    formatPage(
        "cvGSheetOptions", "Select Sheet", "si_SpreadSheet_options_32_png", FGSheetOptionsTile);
    TTbTabSheetBase* delimiter =
        formatPage("cvDelimiter", "Delimiter", "si_csv_text_32_png", FCsvDelimiterTile);
    FFrameDelimiter = new TFrameSharedImportDelimiter(delimiter, FImporter);
    delimiter->LayoutControl()->addWidget(FFrameDelimiter);

    TTbTabSheetBase* relations = AddPage(
        importViewText("cvFieldLinks", "Field Links"), QStringLiteral("si_link_32_png"), true);
    FFrameRelations = CreateRelationsFrame(relations);
    relations->LayoutControl()->addWidget(FFrameRelations);
    FPages.append(relations);

    TTbTabSheetBase* options = AddPage(
        importViewText("cvOptions", "Options"), QStringLiteral("si_options_2_32_png"), true);
    FOptionsPageControl = new TTbPageControlBase(options);
    options->LayoutControl()->addWidget(FOptionsPageControl);
    FOptionsMainTab = FOptionsPageControl->AddTab(false, QStringLiteral("OptionsMainTab"));
    FOptionsPreviewTab = FOptionsPageControl->AddTab(false, QStringLiteral("OptionsPreviewTab"));
    FFrameOptions = CreateOptionsFrame(FOptionsMainTab);
    FOptionsMainTab->LayoutControl()->addWidget(FFrameOptions);
    FFrameOptions->OnPreviewClick = [this] { ShowDataPreview(); };
    FPages.append(options);

    TTbTabSheetBase* results = AddPage(QStringLiteral("Results"), {}, false);
    FFrameAfterImportOperations = CreateAfterImportFrame(results);
    results->LayoutControl()->addWidget(FFrameAfterImportOperations);
    FPages.append(results);

    if (auto* form = qobject_cast<QWidget*>(FParent.data()))
        form->window()->setWindowTitle(GetViewCaption());
    // Comes last because it loads each of the frames made above.
    LoadFrames();
}

void TImportView::LoadFrames()
{
    // Loading fills the controls, and a post in the middle would write half-loaded values back to
    // the importer.
    ++FDisablePost;
    const TScopeExit post([this] { --FDisablePost; });
    FFrameImportSelectSource->Load();
    FFrameDelimiter->Load();
    FFrameOptions->Load();
    FFrameAfterImportOperations->Load();
    FFrameRelations->Load();
    // After the source frame's Load, since the tiles follow the file type it shows.
    UpdateTiles();
}

void TImportView::BeforeSaveConfig()
{
    // Brings what is still only on the screen into the importer before the configuration is
    // written.
    FFrameAfterImportOperations->Post();
    FFrameRelations->SynchronizeModelImportData();
}

void TImportView::DoBeforeClose()
{
    // From here on, a save no longer reads the frames.
    FImporter->SetOnBeforeSaveConfig({});
}

// Shows exactly one of the four format tiles. A sheet source wins over the file kind, and the
// delimiter tile is the choice when neither a sheet, XML nor a spreadsheet applies. Hidden tiles
// take no number, so the visible ones count on without gaps.
void TImportView::UpdateTiles()
{
    const si::TImportFileKind kind = FFrameImportSelectSource->GetFileType();
    const bool sheets = FFrameImportSelectSource->SourceKind() == si::fsGSheets;
    const bool xml = !sheets && kind == si::ifkXml;
    const bool spreadsheet = !sheets && importViewIsSpreadsheet(kind);
    FGSheetOptionsTile->setVisible(sheets);
    FXmlToCsvTile->setVisible(xml);
    FSpreadSheetToCsvTile->setVisible(spreadsheet);
    FCsvDelimiterTile->setVisible(!sheets && !xml && !spreadsheet);
    int number = 0;
    // isHidden tells what setVisible asked for. isVisible would also be false while the dialog
    // itself is not yet shown, and no tile would be numbered.
    for (TWizardTile* tile : Tiles())
        if (!tile->isHidden())
            tile->SetNumber(QString::number(++number));
}

void TImportView::PostSettings()
{
    // Posting is skipped while the importer refuses it or a guard is active.
    if (!FImporter->CanPostSettings() || FDisablePost > 0)
        return;
    if (FTbPageControl->ActivePageIndex() == pgSource)
        FFrameImportSelectSource->Post();
    FFrameOptions->Post();
    // The posted source may be of another kind and need another format tile.
    UpdateTiles();
}

si::TImportFileKind TImportView::LocalFileType() const
{
    return TSharedImporterBase::GetFileType(FImporter->SourceLocalFileName());
}

void TImportView::GoToIndex(int AIndex)
{
    FTbPageControl->SetActivePage(Page(TPage(AIndex)));
}

// Makes the source readable, either by opening the sheet or by fetching the file and preparing its
// conversion. On failure the wizard already stands on the source page with the error shown, so
// callers simply stop.
bool TImportView::PrepareSource()
{
    if (FImporter->ImportSource() == si::fsGSheets) {
        // The sheet page, the links and the run read through the job's sheet
        // reader: the spreadsheet must open (without the sheet sources there
        // is none). The reader is kept, so this asks the service once.
        QString reason = QStringLiteral("Google-sheet sources are not available");
        if (SheetReaderFactory() != nullptr) {
            TfmConnectionSplash::ShowSplash(QStringLiteral("Opening the spreadsheet"));
            // This block ends before the error below is shown, so the splash does not cover the
            // hint.
            const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
            if (FImporter->GSheetReader() != nullptr)
                return true;
            reason = FImporter->LastMessage();
        }
        GoToIndex(pgSource);
        ShowHintError(
            FFrameImportSelectSource->HintTarget(), importViewText("cvError", "Error"), reason);
        return false;
    }
    bool ok = false;
    {
        // The guard ends with this block, before the page change and the error. It covers
        // SetFileName, which alters the source frame while the importer is still working.
        ++FDisablePost;
        const TScopeExit post([this] { --FDisablePost; });
        ok = FImporter->DownloadAndExtractFileIfNeeded();
        if (ok) {
            // Shows the importer's file name, which may have changed during the download or
            // extraction.
            FFrameImportSelectSource->SetFileName(FImporter->SourceFileName());
            ok = FImporter->PrepareConverting();
        }
    }
    if (!ok) {
        GoToIndex(pgSource);
        FFrameImportSelectSource->ShowError();
    }
    return ok;
}

bool TImportView::PrepareCsvData()
{
    ++FDisablePost;
    const TScopeExit post([this] { --FDisablePost; });
    // The delimiter settings on the screen are posted before the conversion and loaded again after
    // it, so the check below sees what the importer now holds.
    FFrameDelimiter->Post();
    if (FImporter->ConvertFileIfNeeded()) {
        FFrameDelimiter->Load();
        if (FFrameDelimiter->IsValideSettings(false))
            return true;
        // The first check was silent. The page is opened before the second one, so that the hint
        // appears at a box the user can see.
        GoToIndex(pgDelimiter);
        FFrameDelimiter->IsValideSettings(true);
        return false;
    }
    const si::TImportFileKind kind = LocalFileType();
    // The failure is shown where its settings are: a failed XLSX file leads to the spreadsheet
    // page, a failed CSV file to the source page.
    const int page = kind == si::ifkXml ? pgXml
        : importViewIsSpreadsheet(kind) ? pgSpreadSheet
                                        : pgSource;
    GoToIndex(page);
    if (page == pgSource)
        FFrameImportSelectSource->ShowError();
    else
        ShowHintError(
            Page(TPage(page)), importViewText("cvError", "Error"), FImporter->LastMessage());
    return false;
}

bool TImportView::CheckRelations()
{
    // When coming from an earlier page, the links frame has not been prepared by UpdateNavigation
    // on this pass, so it is done here before the check.
    if (FTbPageControl->ActivePageIndex() < pgRelations)
        FFrameRelations->PrepareFrame();
    // Check comes after this, so that the model holds the links now on the screen.
    FFrameRelations->SynchronizeModelImportData();
    const bool ok = FFrameRelations->Check();
    if (!ok)
        GoToIndex(pgRelations);
    return ok;
}

// Checks what the target page depends on and opens it only when all of it holds. Going from the
// source page straight to the options prepares the source, converts the data to CSV and checks the
// links; a jump to the links page stops short of the link check.
void TImportView::GoToPage(TTbTabSheetBase* ASheet)
{
    const int target = PageIndex(ASheet);
    PostSettings();
    if (!PrepareSource())
        return;
    // Keeps the user off a format page that does not fit. If the XML page is asked for but the
    // posted source is now an XLSX file, the spreadsheet page opens instead.
    if (target >= pgXml && target <= pgDelimiter) {
        const si::TImportFileKind kind = FFrameImportSelectSource->GetFileType();
        // Stays -1 for a kind without a converter page, and then nothing is redirected.
        int needed = -1;
        if (FImporter->ImportSource() == si::fsGSheets)
            needed = pgGSheet;
        else if (kind == si::ifkXml)
            needed = pgXml;
        else if (importViewIsSpreadsheet(kind))
            needed = pgSpreadSheet;
        if (needed >= 0 && needed != target) {
            GoToIndex(needed);
            UpdateTiles();
            return;
        }
    }
    if (target >= pgDelimiter && !PrepareCsvData())
        return;
    if (target >= pgOptions && !CheckRelations())
        return;
    FTbPageControl->SetActivePage(ASheet);
}

void TImportView::ClickTile(TPage APage)
{
    DoTileClick(FormatTile(APage));
}

void TImportView::GoNextPage()
{
    const int index = FTbPageControl->ActivePageIndex();
    switch (index) {
    case pgSource: {
        if (!PrepareSource())
            return;
        UpdateTiles();
        int target = -1;
        // Asked after PrepareSource, because the kind is taken from the local file and not from
        // the name chosen on the page.
        const si::TImportFileKind kind = LocalFileType();
        if (FImporter->ImportSource() == si::fsGSheets)
            target = pgGSheet;
        else if (kind == si::ifkCsv || kind == si::ifkTxt)
            target = pgDelimiter;
        else if (kind == si::ifkXml)
            target = pgXml;
        else if (importViewIsSpreadsheet(kind))
            target = pgSpreadSheet;
        // An unknown kind leaves the wizard on the source page.
        if (target >= 0)
            GoToPage(Page(TPage(target)));
        return;
    }
    case pgXml:
    case pgSpreadSheet:
    case pgGSheet:
    case pgDelimiter:
        // All format pages lead on to the links; GoToPage converts the data on the way.
        GoToPage(Page(pgRelations));
        return;
    case pgRelations:
        GoToPage(Page(pgOptions));
        return;
    case pgOptions:
        // Stopped so that the timer does not post settings during the run.
        FPostTimer->stop();
        // In configuration mode this stores the settings without importing, and the results page
        // follows in both modes.
        RunImport();
        GoToIndex(pgResults);
        // After a real import there is no way back to the options.
        FButtonPrev->setEnabled(FImporter->ConfigCreationMode());
        FFrameAfterImportOperations->PrepareFrame();
        return;
    case pgResults:
        // A configuration that could not be saved keeps the wizard on this page.
        if (FinishImport())
            TSharedImportExportViewBase::GoNextPage();
        return;
    default:
        return;
    }
}

// Steps back without the gates of GoToPage, since earlier pages need nothing new. From the links
// page it returns to the format page that fits the source and passes over the others.
void TImportView::GoPreviousPage()
{
    const int index = FTbPageControl->ActivePageIndex();
    switch (index) {
    case pgXml:
    case pgSpreadSheet:
    case pgGSheet:
    case pgDelimiter:
        GoToIndex(pgSource);
        return;
    case pgRelations: {
        const si::TImportFileKind kind = LocalFileType();
        if (FImporter->ImportSource() == si::fsGSheets)
            GoToIndex(pgGSheet);
        else if (kind == si::ifkXml)
            GoToIndex(pgXml);
        else if (importViewIsSpreadsheet(kind))
            GoToIndex(pgSpreadSheet);
        else
            GoToIndex(pgDelimiter);
        return;
    }
    case pgOptions:
        // The preview is a tab inside the options page, so the first step back only leaves the
        // preview.
        if (PreviewShown())
            FOptionsPageControl->SetActivePage(FOptionsMainTab);
        else
            GoToIndex(pgRelations);
        return;
    case pgResults:
        if (FImporter->ConfigCreationMode())
            GoToIndex(pgOptions);
        return;
    default:
        return;
    }
}

// Lets the base class set the buttons first and then adapts them to the active page. The branches
// that return early have their own Next caption; those that break get the usual one at the end.
void TImportView::UpdateNavigation()
{
    TSharedImportExportViewBase::UpdateNavigation();
    const int index = FTbPageControl->ActivePageIndex();
    const bool creation = FImporter->ConfigCreationMode();
    switch (index) {
    case pgOptions:
        // The options page opens on its main tab, even if the preview was showing when it was
        // left.
        FOptionsPageControl->SetActivePage(FOptionsMainTab);
        if (!creation) {
            FButtonNext->SetCaption(importViewText("cvImport", "Import"));
            FButtonNext->setIcon(SharedIcon(QStringLiteral("si_import_32_png")));
            return;
        }
        break;
    case pgResults:
        FButtonNext->SetCaption(
            creation ? importViewText("cvSave", "Save") : importViewText("cvFinish", "Finish"));
        FButtonNext->setIcon(SharedIcon(QStringLiteral("si_exit_32_png")));
        FButtonPrev->setEnabled(creation);
        return;
    case pgRelations:
        // Prepared on each visit, as the source or its columns may have changed since.
        FFrameRelations->PrepareFrame();
        break;
    case pgXml:
    case pgSpreadSheet:
    case pgGSheet:
        PlaceFormatFrame(TPage(index), Page(TPage(index)));
        break;
    case pgDelimiter:
        FFrameDelimiter->RefreshCsvPreview();
        break;
    default:
        break;
    }
    FButtonNext->SetCaption(importViewText("cvNext", "Next"));
    FButtonNext->setIcon(SharedIcon(QStringLiteral("si_pagination_goto_next_page_32_png")));
}

void TImportView::ShowDataPreview()
{
    // The notice depends on the CSV reader's record count, so it is not given for a sheet source.
    // It appears only above the limit: a file with exactly kPreviewMaxLines records gives none.
    if (FImporter->ImportSource() != si::fsGSheets
        && FImporter->ReaderFromCSV().GetRecordCount()
            > TSharedModelImportDataBase::kPreviewMaxLines)
        ImportWizardNoticeOnce(5001, importViewText("cvImportDataPreview", "Import Data Preview"),
            importViewText(
                "cvOnly%dFirstRecordsWillBeDisplayed.", "Only %d first records will be displayed.")
                .replace(QStringLiteral("%d"),
                    QString::number(TSharedModelImportDataBase::kPreviewMaxLines)));
    // Made at the first preview and used again for later ones.
    if (FImportPreview == nullptr) {
        FImportPreview = new TFrameImportPreview(FOptionsPreviewTab, FImporter);
        FOptionsPreviewTab->LayoutControl()->addWidget(FImportPreview);
    }
    // The preview is filled from the model, so the links on the screen have to reach it first.
    FFrameRelations->SynchronizeModelImportData();
    FImportPreview->FillDataPreview();
    FOptionsPageControl->SetActivePage(FOptionsPreviewTab);
}

// Turns the model's progress steps into two bars: the first follows the current block and the
// second the whole source, in rows for a sheet and in KB for a file. The result is true when the
// user has pressed Cancel, and false without a progress form.
bool TImportView::ImportProgressChange(TProgressChangeType AType, int APosition)
{
    if (FProgress == nullptr)
        return false;
    const bool sheets = FImporter->ImportSource() == si::fsGSheets;
    TReaderFromCSV& csv = FImporter->ReaderFromCSV();
    const QString block = importViewText(
        "cvRecordsAreProcessed", "%d records of current block were processed. (Block size : %d).");
    switch (AType) {
    case pctPreparingMain:
        FProgress->StartMarqueeFirstProcess(
            0, importViewText("cvPreparingForImport", "Preparing for import..."));
        break;
    case pctStartMain:
        FProgress->StartFirstProcess(csv.GetPortionSize(), 0,
            importViewText("cvPrepearingData", "Preparing data. Current progress is %d of %d."));
        if (sheets)
            FProgress->StartSecondProcess(
                0, 0, importViewText("cvSheetProcessed", "Rows processed: %d of %d"));
        else
            FProgress->StartSecondProcess(csv.GetFileSizeKB(), 0,
                importViewText("cvFileProcessed", "File processed: %dKB of %dKB"));
        break;
    case pctMain:
        // For a sheet APosition moves the bar itself. For a file the bar follows the parsed KB,
        // and APosition only fills in the row count, which replaces %s here while the %d marks are
        // left for the progress form.
        if (sheets)
            FProgress->ChangeProgressSecond(
                APosition, importViewText("cvSheetProcessed", "Rows processed: %d of %d"), true);
        else
            FProgress->ChangeProgressSecond(csv.GetParsedSizeKB(),
                importViewText(
                    "cvFileProcessedWithRows", "File processed: %dKB of %dKB (Rows processed: %s)")
                    .replace(QStringLiteral("%s"), QString::number(APosition)),
                true);
        // The first bar starts again for the next block.
        FProgress->StartFirstProcess(csv.GetPortionSize(), 0, block);
        break;
    case pctPortionPreparing:
        FProgress->ChangeProgressFirst(APosition, QString(), false);
        break;
    case pctPortionPost:
        FProgress->StartMarqueeFirstProcess(
            0, importViewText("cvPostingData...", "Posting data..."));
        break;
    case pctPreparingAfterImport:
        FProgress->StartMarqueeFirstProcess(0,
            importViewText(
                "cvPreparingForAfterImportOperations", "Preparing for after import operations..."));
        FProgress->StartMarqueeSecondProcess(0, QString());
        break;
    }
    return FProgress->CancelButtonPressed();
}

void TImportView::RunImport()
{
    // The frames are posted directly and not through PostSettings, which may decline to post.
    FFrameOptions->Post();
    FFrameRelations->SynchronizeModelImportData();
    // A configuration is only being set up, so nothing is imported.
    if (FImporter->ConfigCreationMode())
        return;
    std::unique_ptr<TfmProgressDual> progress(TfmProgressDual::CreateForm_2Progress(
        importViewText("cvPreparingForImport", "Preparing for import..."), QString()));
    FProgress = progress.get();
    TSharedModelImportDataBase& model = *FImporter->ModelImportData();
    model.SetProgress(FProgress);
    model.SetOnImportProgressChange([this](TProgressChangeType AType, int APosition) {
        return ImportProgressChange(AType, APosition);
    });
    // Runs on a normal end and on an exception alike. The model lets go of the handler and the
    // form before the form is deleted, so it cannot call into a form that is gone. It is declared
    // after progress and therefore runs while that variable still exists.
    const TScopeExit restore([this, &model, &progress] {
        model.SetOnImportProgressChange({});
        model.SetProgress(nullptr);
        FProgress = nullptr;
        progress.reset();
    });
    // Shows a moving bar before the model reports its first step.
    ImportProgressChange(pctPreparingMain, 0);
    FImporter->ExecuteImport();
}

bool TImportView::FinishImport()
{
    // The actions chosen on the results page must be in the importer before they are saved or
    // executed.
    FFrameAfterImportOperations->Post();
    // False when the configuration was not saved, which keeps the wizard open.
    if (FImporter->ConfigCreationMode())
        return FFrameAfterImportOperations->TrySaveConfig();
    TfmConnectionSplash::ShowSplash(QStringLiteral("Executing custom SQLs"));
    const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
    FImporter->ExecuteAfterImportActions();
    return true;
}

// --- The dialog -----------------------------------------------------------------------

TImportDialog::TImportDialog(
    QWidget* AOwner, const TViewClass& AViewClass, TSharedImporterBase* AImporter)
    : TConnectionInfoDialog(AOwner, AImporter->ModelImportData()->EntityCaption()),
      FImporter(AImporter)
{
    setSizeGripEnabled(true);
    if (pnlDialogBottom())
        pnlDialogBottom()->hide();
    setMinimumSize(1100, 700);
    // The view calls the passed function when it has finished, and this closes the dialog with
    // mrOk.
    FView = AViewClass(
        this, AImporter, [this](TSharedImportExportViewBase*) { SetModalResult(mrOk); },
        ContentPanel());
}

// The call belongs in this body, which runs before the base classes delete the child widgets; the
// job's frames can still be taken off the pages at this point.
TImportDialog::~TImportDialog()
{
    // The converter frames are the job's: they leave with the pages.
    FImporter->ResetFramesParent();
}

QString TImportDialog::GetSettingsName() const
{
    // The entity name is part of the key, so each entity has its own dialog settings.
    return QStringLiteral("TImportDialogTSharedImporterBase")
        + FImporter->ModelImportData()->EntityName();
}

bool TImportDialog::CanClose(int AResult)
{
    // A finished wizard closes with mrOk and is not asked about; any other result needs the user's
    // consent.
    if (AResult != mrOk
        && !ImportWizardConfirm(this,
            importViewText(
                "cvDoYouWantToCloseImportWizard?", "Do you want to close import wizard?")))
        return false;
    if (!TConnectionInfoDialog::CanClose(AResult))
        return false;
    // Comes last, when nothing can refuse the close any more: it removes the save hook, which a
    // wizard that stays open still needs.
    if (FView)
        FView->DoBeforeClose();
    return true;
}

bool TImportDialog::Run(
    QWidget* AOwner, TSharedImporterBase* AImporter, const TViewClass& AViewClass)
{
    // The dialog lives on the stack and keeps a plain pointer to the importer, which must outlive
    // it.
    TImportDialog dialog(AOwner, AViewClass, AImporter);
    // Hidden once the pages are built, so that the splash does not stay over the modal dialog.
    TfmConnectionSplash::HideSplash();
    return dialog.ShowModalOK();
}

}  // namespace tb
