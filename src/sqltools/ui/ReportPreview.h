#pragma once
// TfmReportPreview: the preview of a prepared report, an MDI child that does
// not block: the pages drawn at 100 % (zoom in, out and back to 100 %),
// page navigation, find, print (the print dialog), save and export (a file
// of the kind its name ends with; the default name is the report's).
// GUI thread.

#include "app/ChildBase.h"
#include "sqltools/PreparedReport.h"
#include "sqltools/ReportExport.h"

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace tb {

class TReportPageView;

class TfmReportPreview : public TfmChildBase {
    Q_OBJECT

public:
    TfmReportPreview();

    // Shows the report from its first page at 100 %.
    void SetReport(TPreparedReport AReport);
    const TPreparedReport& Report() const { return FReport; }
    // The file name save and export offer, without a suffix.
    void SetDefaultFileName(const QString& AName) { FDefaultFileName = AName; }
    QString DefaultFileName() const { return FDefaultFileName; }
    // Runs once when the window closes (a report object that frees itself then).
    void SetOnClosed(std::function<void()> AHandler) { FOnClosed = std::move(AHandler); }

    int PageCount() const { return FReport.pageCount(); }
    int CurrentPage() const { return FCurrentPage; }  // 0-based
    void GotoPage(int APage);  // clamped
    double Zoom() const { return FZoom; }  // 1 is 100 %
    void SetZoom(double AZoom);
    // Finds the text from the page after the current one (from the current
    // one when AFromCurrent), wrapping; false when no page holds it.
    bool FindNext(const QString& AText, bool AFromCurrent = false);

    // The toolbar's commands. Print asks with the print dialog; SaveAs and
    // Export ask for a file name (Export lists every kind, SaveAs only PDF).
    void Print();
    void SaveAs();
    void Export();
    // Writes the report into the file, of the kind its suffix names; a
    // failure is shown to the user and answered false.
    bool ExportTo(const QString& AFileName);

    QAction* acPrint() const { return FPrint; }
    QAction* acSave() const { return FSave; }
    QAction* acExport() const { return FExport; }
    QAction* acZoom100() const { return FZoom100; }
    QAction* acFind() const { return FFind; }
    QAction* acFirst() const { return FFirst; }
    QAction* acPrior() const { return FPrior; }
    QAction* acNext() const { return FNext; }
    QAction* acLast() const { return FLast; }
    QLineEdit* FindEdit() const { return FFindEdit; }
    QSpinBox* PageEdit() const { return FPageEdit; }
    TReportPageView* PageView() const { return FView; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void ShowPage();
    void UpdateActions();

    TPreparedReport FReport;
    QString FDefaultFileName;
    std::function<void()> FOnClosed;
    int FCurrentPage = 0;
    double FZoom = 1.0;
    QScrollArea* FScroll = nullptr;
    TReportPageView* FView = nullptr;
    QSpinBox* FPageEdit = nullptr;
    QLabel* FPageCountLabel = nullptr;
    QLineEdit* FFindEdit = nullptr;
    QAction* FPrint = nullptr;
    QAction* FSave = nullptr;
    QAction* FExport = nullptr;
    QAction* FZoom100 = nullptr;
    QAction* FZoomIn = nullptr;
    QAction* FZoomOut = nullptr;
    QAction* FFind = nullptr;
    QAction* FFirst = nullptr;
    QAction* FPrior = nullptr;
    QAction* FNext = nullptr;
    QAction* FLast = nullptr;
};

// A new preview of the report in the context's main window (maximized), with
// that caption and default file name. Several previews may be open at once.
TfmReportPreview* ShowReportPreview(TUiServices& AUi, TPreparedReport AReport,
    const QString& ACaption, const QString& ADefaultFileName);

}  // namespace tb
