/*
 * Shows a prepared report one page at a time in a child window, with a toolbar for paging,
 * zooming, searching, printing and writing to a file. The window owns the report, and the page
 * view holds only a pointer to it. Changes of page or zoom end in ShowPage, which hands the
 * current state to the view and then lets UpdateActions bring the toolbar into line.
 * ShowReportPreview creates the window, fills it and only then shows it.
 */
#include "sqltools/ui/ReportPreview.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "sqltools/ui/ReportPageView.h"
#include "ui/SharedChild.h"

#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace tb {

namespace {

// Zooming multiplies, so the steps from 1.0 run 1.25, 1.5625 and so on; the seventh would be about
// 4.77 and is cut to 4.0. Zooming out from there gives 3.2, not the step before.
constexpr double kPreviewZoomStep = 1.25;
constexpr double kPreviewZoomMin = 0.25;
constexpr double kPreviewZoomMax = 4.0;

// Builds the file dialog's filter, with entries such as "caption (*.pdf)" joined by ";;" as Qt
// expects. With pdfOnly the other kinds are left out.
QString previewFilter(bool pdfOnly)
{
    QStringList filters;
    for (const auto& f : ReportExportFormats()) {
        if (pdfOnly && f.kind != TReportExportKind::Pdf)
            continue;
        filters.append(QStringLiteral("%1 (*.%2)").arg(f.caption, f.suffix));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

TfmReportPreview::TfmReportPreview() : TfmChildBase(nullptr, QStringLiteral("Report"))
{
    setObjectName(QStringLiteral("fmReportPreview"));
    auto* bar = addToolBar(QStringLiteral("Preview"));
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setMovable(false);
    // Each call appends to the toolbar at once, so the order of the calls below is the order of
    // the buttons.
    auto action = [&](const QString& name, const QString& text, QStyle::StandardPixmap icon,
                      auto slot) {
        QAction* a = bar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    FPrint = action(QStringLiteral("acPrint"), QStringLiteral("Print"), QStyle::SP_FileIcon,
        [this] { Print(); });
    FPrint->setShortcut(QKeySequence::Print);
    FSave = action(QStringLiteral("acSave"), QStringLiteral("Save"), QStyle::SP_DialogSaveButton,
        [this] { SaveAs(); });
    FSave->setShortcut(QKeySequence::Save);
    FExport = action(QStringLiteral("acExport"), QStringLiteral("Export"), QStyle::SP_DirOpenIcon,
        [this] { Export(); });
    bar->addSeparator();
    FZoom100 = action(QStringLiteral("acZoom100"), QStringLiteral("100%"),
        QStyle::SP_FileDialogContentsView, [this] { SetZoom(1.0); });
    FZoomIn = action(QStringLiteral("acZoomIn"), QStringLiteral("Zoom In"), QStyle::SP_ArrowUp,
        [this] { SetZoom(FZoom * kPreviewZoomStep); });
    FZoomIn->setShortcut(QKeySequence::ZoomIn);
    FZoomOut = action(QStringLiteral("acZoomOut"), QStringLiteral("Zoom Out"), QStyle::SP_ArrowDown,
        [this] { SetZoom(FZoom / kPreviewZoomStep); });
    FZoomOut->setShortcut(QKeySequence::ZoomOut);
    bar->addSeparator();
    FFindEdit = new QLineEdit(bar);
    FFindEdit->setObjectName(QStringLiteral("edFind"));
    FFindEdit->setPlaceholderText(QStringLiteral("Find"));
    FFindEdit->setMaximumWidth(180);
    bar->addWidget(FFindEdit);
    FFind = action(QStringLiteral("acFind"), QStringLiteral("Find Next"),
        QStyle::SP_FileDialogContentsView, [this] { FindNext(FFindEdit->text()); });
    FFind->setShortcut(QKeySequence::FindNext);
    connect(FFindEdit, &QLineEdit::returnPressed, this, [this] { FindNext(FFindEdit->text()); });
    bar->addSeparator();
    FFirst = action(QStringLiteral("acFirst"), QStringLiteral("First Page"),
        QStyle::SP_MediaSkipBackward, [this] { GotoPage(0); });
    FPrior = action(QStringLiteral("acPrior"), QStringLiteral("Previous Page"),
        QStyle::SP_MediaSeekBackward, [this] { GotoPage(FCurrentPage - 1); });
    FPrior->setShortcut(QKeySequence::MoveToPreviousPage);
    FPageEdit = new QSpinBox(bar);
    FPageEdit->setObjectName(QStringLiteral("edPage"));
    FPageEdit->setMinimum(1);
    bar->addWidget(FPageEdit);
    FPageCountLabel = new QLabel(bar);
    FPageCountLabel->setObjectName(QStringLiteral("lbPageCount"));
    bar->addWidget(FPageCountLabel);
    // The box counts pages from 1 and GotoPage from 0. UpdateActions blocks this signal when it
    // writes the box itself.
    connect(FPageEdit, &QSpinBox::valueChanged, this, [this](int AValue) { GotoPage(AValue - 1); });
    FNext = action(QStringLiteral("acNext"), QStringLiteral("Next Page"),
        QStyle::SP_MediaSeekForward, [this] { GotoPage(FCurrentPage + 1); });
    FNext->setShortcut(QKeySequence::MoveToNextPage);
    FLast = action(QStringLiteral("acLast"), QStringLiteral("Last Page"),
        QStyle::SP_MediaSkipForward, [this] { GotoPage(PageCount() - 1); });

    // The commands a shop owner looks for first show their names, the
    // zoom steps their signs; the desktop's icons where it has them.
    for (QAction* a : {FPrint, FSave, FExport, FZoom100, FZoomIn, FZoomOut})
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setToolButtonStyle(a == FZoomIn || a == FZoomOut
                    ? Qt::ToolButtonTextOnly
                    : Qt::ToolButtonTextBesideIcon);
    // Only the text on the button changes; the action keeps "Zoom In" as its text, which also
    // serves as its tooltip.
    FZoomIn->setIconText(QStringLiteral("+"));
    FZoomOut->setIconText(QStringLiteral("\u2212"));
    // The standard icon set earlier is the fallback when the desktop theme lacks the name.
    const auto themed = [](QAction* a, const char* name) {
        a->setIcon(QIcon::fromTheme(QLatin1String(name), a->icon()));
    };
    themed(FPrint, "document-print");
    themed(FSave, "document-save");
    themed(FExport, "document-save-as");
    themed(FZoom100, "zoom-original");
    themed(FFind, "edit-find");
    themed(FFirst, "go-first");
    themed(FPrior, "go-previous");
    themed(FNext, "go-next");
    themed(FLast, "go-last");

    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("sbPages"));
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FScroll->setBackgroundRole(QPalette::Dark);
    FView = new TReportPageView(FScroll);
    // The scroll area is not told to resize its widget, so the view keeps the size ShowPage gives
    // it and scroll bars appear when that is too large.
    FScroll->setWidget(FView);
    setCentralWidget(FScroll);
    // Has to come after the whole toolbar is built, as it uses the page box, the label and the
    // actions without null checks.
    UpdateActions();
}

void TfmReportPreview::SetReport(TPreparedReport AReport)
{
    // The view may already point at this member, so the new pages are assigned in place and
    // ShowPage below resizes and repaints it for them.
    FReport = std::move(AReport);
    FCurrentPage = 0;
    FZoom = 1.0;
    ShowPage();
}

void TfmReportPreview::GotoPage(int APage)
{
    // With 5 pages, a request for 9 gives 4 and one for -1 gives 0. The inner max keeps the upper
    // bound at 0 for an empty report, because std::clamp needs its bounds in order.
    const int page = std::clamp(APage, 0, std::max(0, PageCount() - 1));
    // The view answers -1 while it has no report, so the same page number alone is not enough to
    // skip the drawing.
    if (page == FCurrentPage && FView->PageIndex() == page)
        return;
    FCurrentPage = page;
    ShowPage();
}

void TfmReportPreview::SetZoom(double AZoom)
{
    FZoom = std::clamp(AZoom, kPreviewZoomMin, kPreviewZoomMax);
    ShowPage();
}

bool TfmReportPreview::FindNext(const QString& AText, bool AFromCurrent)
{
    if (AText.isEmpty() || PageCount() == 0)
        return false;
    // On the last page this start lies past the end, and the second search from page 0 does the
    // wrapping. That search includes the current page, so a text found only there is found again.
    const int start = AFromCurrent ? FCurrentPage : FCurrentPage + 1;
    int found = FReport.findText(AText, start);
    if (found < 0)
        found = FReport.findText(AText, 0);
    if (found < 0)
        return false;
    FCurrentPage = found;
    FView->SetHighlight(AText);
    ShowPage();
    return true;
}

void TfmReportPreview::ShowPage()
{
    // Without pages the view gets null and shrinks to a single pixel.
    FView->ShowPage(PageCount() > 0 ? &FReport : nullptr, FCurrentPage, FZoom);
    UpdateActions();
}

void TfmReportPreview::UpdateActions()
{
    const int count = PageCount();
    // Both setters below can emit valueChanged, which would call GotoPage in the middle of an
    // update. If the box stood at 7 and a new report has 3 pages, lowering the maximum would
    // report 3 and move the preview off its first page.
    const QSignalBlocker block(FPageEdit);
    // The box's minimum is 1, so its maximum stays at 1 even when the label says " of 0 ".
    FPageEdit->setMaximum(std::max(1, count));
    FPageEdit->setValue(FCurrentPage + 1);
    FPageCountLabel->setText(QStringLiteral(" of %1 ").arg(count));
    FFirst->setEnabled(FCurrentPage > 0);
    FPrior->setEnabled(FCurrentPage > 0);
    // The current page counts from 0: on the last of 5 pages, 4 + 1 < 5 is false and both forward
    // buttons go grey.
    FNext->setEnabled(FCurrentPage + 1 < count);
    FLast->setEnabled(FCurrentPage + 1 < count);
    FPrint->setEnabled(count > 0);
    FSave->setEnabled(count > 0);
    FExport->setEnabled(count > 0);
}

void TfmReportPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(FDefaultFileName);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    if (UiServicesOf(this).Questions().RunDialog(dialog) != QDialog::Accepted)
        return;
    try {
        // Makes the painter's origin the corner of the paper instead of the corner of the
        // printable area.
        printer.setFullPage(true);
        PrintReportOn(FReport, printer);
    } catch (const std::exception& e) {
        ShowMessageError(ExceptionText(e));
    }
}

void TfmReportPreview::SaveAs()
{
    const QString file =
        UiServicesOf(this).Questions().PickSaveFile(this, QStringLiteral("Save Report"),
            FDefaultFileName + QStringLiteral(".pdf"), previewFilter(true));
    // An empty name means the dialog was cancelled. A name without a suffix, such as "Invoice",
    // becomes "Invoice.pdf", since ExportTo picks the kind from the name.
    if (!file.isEmpty())
        ExportTo(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".pdf") : file);
}

void TfmReportPreview::Export()
{
    const QString file =
        UiServicesOf(this).Questions().PickSaveFile(this, QStringLiteral("Export Report"),
            FDefaultFileName + QStringLiteral(".pdf"), previewFilter(false));
    if (!file.isEmpty())
        ExportTo(file);
}

bool TfmReportPreview::ExportTo(const QString& AFileName)
{
    try {
        // The kind is worked out inside the try, so an exception from that step is also shown and
        // answered with false.
        ExportReport(FReport, ReportExportKindOf(AFileName), AFileName, FDefaultFileName);
        return true;
    } catch (const std::exception& e) {
        ShowMessageError(ExceptionText(e));
        return false;
    }
}

void TfmReportPreview::closeEvent(QCloseEvent* AEvent)
{
    // The base class decides first whether the window may close; a refused close keeps the handler
    // for the next attempt.
    TfmChildBase::closeEvent(AEvent);
    if (AEvent->isAccepted() && FOnClosed) {
        // The handler is moved out and the member cleared before the call, so a second close event
        // cannot run it again. Nothing of the window is used after the call, as the handler may
        // release objects tied to it.
        auto handler = std::move(FOnClosed);
        FOnClosed = nullptr;
        handler();
    }
}

TfmReportPreview* ShowReportPreview(TUiServices& AUi, TPreparedReport AReport,
    const QString& ACaption, const QString& ADefaultFileName)
{
    auto* window = TfmChildBase::Create<TfmReportPreview>(AUi);
    window->setWindowTitle(ACaption);
    window->SetDefaultFileName(ADefaultFileName);
    // Moves the pages into the window, so the preview does not depend on the object that prepared
    // them.
    window->SetReport(std::move(AReport));
    ShowChildMaximized(AUi, window);
    return window;
}

}  // namespace tb
