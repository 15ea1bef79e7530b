#pragma once
// TDisplayerPagination: the page bar under a list: a "View" choice of 20,
// 50, 100, 300 or ALL rows "per page", first / previous / next / last page
// buttons, the page number, "of %d pages" and "Total %d records are
// found". It runs no query: the displayer gives it the row count and reads
// the page from it; it reports a change of page or page size. Its stored
// setting is the line "RowsPerPage" (0 = all rows).
// Thread: main thread.

#include "ui/DisplayerControlBase.h"

class QComboBox;
class QLabel;

class QToolButton;

namespace tb {

class TTbSpinEditInteger;

class TDisplayerPagination : public TDisplayerControlBase {
public:
    TDisplayerPagination(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);

    int RowsPerPage() const;  // 0: all rows
    // Chooses a page size, adding an unlisted one to the choices in order.
    void SetRowsPerPage(int ARows);
    int CurrentPage() const { return FCurrentPage; }
    // Ignored unless it differs, is above 0 and is not beyond the page count.
    void SetCurrentPage(int APage);
    // The page number typed into the page box: beyond the last page gives
    // the last, 0 or less the first.
    void PageNumberTyped(int APage);
    // Shows the page without reporting a change (the displayer's own reset).
    void SetCurrentPageSilently(int APage);
    // 1 when all rows are shown; the total divided by the page size, rounded up.
    int PageCount() const;
    int TotalRowCount() const { return FTotal; }
    void SetTotalRowCount(int ATotal);
    // After the page size changed: page 1, captions, change event.
    void RowsPerPageChanged();

    QString PagesText() const;
    QString TotalText() const;

protected:
    void LoadSettings(const QStringList& ALines) override;
    QStringList SaveSettings() const override;

private:
    void showState();

    QComboBox* FView;
    QToolButton* FFirst;
    QToolButton* FPrev;
    QToolButton* FNext;
    QToolButton* FLast;
    TTbSpinEditInteger* FPage;
    QLabel* FPages;
    QLabel* FTotalLabel;
    QWidget* FPageControls;
    int FCurrentPage = 1;
    int FTotal = 0;
    bool FUpdating = false;
};

}  // namespace tb
