/*
 * Keeps the page, page size and row total of a list, and shows them in a bar of controls. Clicks
 * and typed numbers end in SetCurrentPage, a new size in RowsPerPageChanged; both redraw through
 * showState and then call Changed(). Values set by the displayer, such as the total or a silent
 * page, are redrawn without that call. FUpdating separates changes made by the code from those
 * made by the user.
 */
#include "ui/DisplayerPagination.h"

#include "platform/grid/SpinEditInteger.h"
#include "ui/PageButtons.h"

#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <climits>

namespace tb {

TDisplayerPagination::TDisplayerPagination(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerControlBase(AOwner, ABar, ABarManager)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(new QLabel(QStringLiteral("View"), this));
    FView = new QComboBox(this);
    // Each item carries its size as data, and ALL carries 0. RowsPerPage reads that data, not the
    // caption.
    for (const int rows : {20, 50, 100, 300})
        FView->addItem(QString::number(rows), rows);
    FView->addItem(QStringLiteral("ALL"), 0);
    FView->setCurrentIndex(FView->count() - 1);
    row->addWidget(FView);
    FPageControls = new QWidget(this);
    auto* pages = new QHBoxLayout(FPageControls);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(new QLabel(QStringLiteral("per page"), FPageControls));
    pages->addSpacing(8);
    FFirst = CreatePageButton(FPageControls, QStringLiteral("si_pagination_goto_first_page_16_png"),
        QStringLiteral("go-first"), false, true, QStringLiteral("First page"));
    FPrev = CreatePageButton(FPageControls, QStringLiteral("si_pagination_goto_prev_page_16_png"),
        QStringLiteral("go-previous"), false, false, QStringLiteral("Previous page"));
    pages->addWidget(FFirst);
    pages->addWidget(FPrev);
    pages->addWidget(new QLabel(QStringLiteral("Page"), FPageControls));
    FPage = new TTbSpinEditInteger(FPageControls);
    FPage->setObjectName(QStringLiteral("PageNumber"));
    FPage->SetMinValue(1);
    FPage->setMinimumWidth(35);
    FPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Without tracking, the box reports a number once it is complete, so typing 12 does not load
    // page 1 on the way.
    FPage->setKeyboardTracking(false);
    pages->addWidget(FPage);
    FPages = new QLabel(FPageControls);
    pages->addWidget(FPages);
    FNext = CreatePageButton(FPageControls, QStringLiteral("si_pagination_goto_next_page_16_png"),
        QStringLiteral("go-next"), true, false, QStringLiteral("Next page"));
    FLast = CreatePageButton(FPageControls, QStringLiteral("si_pagination_goto_last_page_16_png"),
        QStringLiteral("go-last"), true, true, QStringLiteral("Last page"));
    pages->addWidget(FNext);
    pages->addWidget(FLast);
    row->addWidget(FPageControls);
    FTotalLabel = new QLabel(this);
    row->addWidget(FTotalLabel);
    row->addStretch(1);

    // Connected after the choices are filled and ALL is selected, so building the bar reports no
    // change.
    connect(FView, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            RowsPerPageChanged();
    });
    connect(FFirst, &QToolButton::clicked, this, [this] { SetCurrentPage(1); });
    connect(FPrev, &QToolButton::clicked, this, [this] { SetCurrentPage(FCurrentPage - 1); });
    connect(FNext, &QToolButton::clicked, this, [this] { SetCurrentPage(FCurrentPage + 1); });
    connect(FLast, &QToolButton::clicked, this, [this] { SetCurrentPage(PageCount()); });
    connect(FPage, &QSpinBox::valueChanged, this, [this](int page) {
        if (!FUpdating)
            PageNumberTyped(page);
    });
    showState();
}

int TDisplayerPagination::RowsPerPage() const
{
    return FView->currentData().toInt();
}

void TDisplayerPagination::SetRowsPerPage(int ARows)
{
    ARows = std::max(0, ARows);
    int at = FView->findData(ARows);
    if (at < 0) {
        // An unlisted size joins the choices in order (ALL stays last).
        at = 0;
        // The bound leaves out ALL, whose 0 would otherwise count as smaller. With 20, 50, 100,
        // 300, ALL, a size of 75 passes 20 and 50 and goes in at index 2; 500 stops at index 4,
        // just before ALL.
        while (at < FView->count() - 1 && FView->itemData(at).toInt() < ARows)
            ++at;
        FView->insertItem(at, QString::number(ARows), ARows);
    }
    FUpdating = true;
    FView->setCurrentIndex(at);
    FUpdating = false;
    showState();
}

int TDisplayerPagination::PageCount() const
{
    const int rows = RowsPerPage();
    // ALL is one page even when there are no records, while a real page size with no records gives
    // 0 pages.
    if (rows <= 0)
        return 1;
    if (FTotal <= 0)
        return 0;
    // Whole pages plus one for a remainder: 101 rows at 50 give 2 + 1 = 3 pages, 100 rows give 2.
    return FTotal / rows + (FTotal % rows > 0 ? 1 : 0);
}

void TDisplayerPagination::SetCurrentPage(int APage)
{
    if (APage == FCurrentPage || APage <= 0 || APage > PageCount()) {
        // A refused page still redraws, so the page box returns to the page in force.
        showState();
        return;
    }
    FCurrentPage = APage;
    showState();
    Changed();
}

void TDisplayerPagination::PageNumberTyped(int APage)
{
    // Beyond the last page shows the last, 0 or less the first.
    const int pages = PageCount();
    // The upper limit comes first: with 0 pages, a typed 4 drops to 0 and the next test lifts it
    // to 1.
    if (APage > pages)
        APage = pages;
    if (APage <= 0)
        APage = 1;
    SetCurrentPage(APage);
}

void TDisplayerPagination::SetCurrentPageSilently(int APage)
{
    // Only the lower limit is applied, so the page may be set before the total that allows it is
    // known.
    FCurrentPage = std::max(1, APage);
    showState();
}

void TDisplayerPagination::SetTotalRowCount(int ATotal)
{
    FTotal = ATotal;
    showState();
}

void TDisplayerPagination::RowsPerPageChanged()
{
    // The old page number would point at other rows under the new size: page 3 starts at row 101
    // with 50 rows per page, but at row 201 with 100.
    FCurrentPage = 1;
    showState();
    Changed();
}

QString TDisplayerPagination::PagesText() const
{
    return QStringLiteral("of %1 pages").arg(PageCount());
}

QString TDisplayerPagination::TotalText() const
{
    return QStringLiteral("Total %1 records are found").arg(FTotal);
}

void TDisplayerPagination::showState()
{
    // Setting the maximum or the value can make the spin box emit valueChanged; the flag keeps
    // that out of PageNumberTyped.
    FUpdating = true;
    const int pages = PageCount();
    // The maximum goes first because a spin box limits each new value to its range: page 7 set
    // while the maximum is still 3 would show as 3. The maximum is at least 1, to match the
    // minimum, even with 0 pages.
    FPage->SetMaxValue(std::max(1, pages));
    FPage->setValue(std::max(1, FCurrentPage));
    FUpdating = false;
    FPages->setText(PagesText());
    FTotalLabel->setText(TotalText());
    FFirst->setEnabled(FCurrentPage > 1);
    FPrev->setEnabled(FCurrentPage > 1);
    // With 0 pages the current page 1 is not below the count, so next and last are disabled as
    // well.
    FNext->setEnabled(FCurrentPage < pages);
    FLast->setEnabled(FCurrentPage < pages);
    FPage->setEnabled(pages > 1);
    // With every row shown there is nothing to page: the choice and the total stay.
    FPageControls->setVisible(RowsPerPage() > 0);
}

void TDisplayerPagination::LoadSettings(const QStringList& ALines)
{
    // A missing value or one that is no number shows all rows.
    bool ok = false;
    const int rows = SettingsLineValue(ALines, QStringLiteral("RowsPerPage")).toInt(&ok);
    // A negative stored number also ends as ALL, since SetRowsPerPage raises it to 0; a stored 75
    // is added to the choices.
    SetRowsPerPage(ok ? rows : 0);
}

QStringList TDisplayerPagination::SaveSettings() const
{
    return {QStringLiteral("RowsPerPage=") + QString::number(RowsPerPage())};
}

}  // namespace tb
