/*
 * Turns a row total, a page size and a page number into LIMIT, OFFSET and ORDER BY text, and tells
 * the owner when to load again. Page buttons, the page box and header clicks all end in
 * SetPageCurrent, which stores the page and calls ReportChange; a new page size goes through
 * ViewChanged instead. FSkipUpdate is a nesting counter shared by these paths: while it is above
 * zero nothing is reported, so recalculating pages, or an owner setting a new total from inside
 * its own handler, does not start another load.
 */
#include "ui/FrameLimitQuery.h"

#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "platform/grid/SpinEditInteger.h"
#include "ui/PageButtons.h"

#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

const QString kLimitQueryTotalPages = QStringLiteral("of %d pages");
const QString kLimitQueryTotalRecord = QStringLiteral("Total %d records are found");
// The last entry must stay the "ALL" choice, because SelectedAllItem recognises it by position.
// The others must parse as numbers for RowsPerPage.
const QStringList kLimitQueryViewItems = {QStringLiteral("20"), QStringLiteral("50"),
    QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("ALL")};

// Plain text replacement, not printf formatting: 45 turns "of %d pages" into "of 45 pages".
QString LimitQueryCaption(QString AText, int AValue)
{
    return AText.replace(QStringLiteral("%d"), QString::number(AValue));
}

}  // namespace

TFrameLimitQuery::TFrameLimitQuery(QWidget* AOwner) : TCustomBaseFrame(AOwner)
{
    setObjectName(QStringLiteral("FrameLimitQuery"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("View"), this));
    FEditView = new QComboBox(this);
    FEditView->setObjectName(QStringLiteral("editView"));
    FEditView->addItems(kLimitQueryViewItems);
    FEditView->setCurrentIndex(0);
    row->addWidget(FEditView);
    row->addWidget(new QLabel(QStringLiteral("per page"), this));
    row->addSpacing(8);

    FPageGroup = new QWidget(this);
    FPageGroup->setObjectName(QStringLiteral("lcPageGroup"));
    auto* pages = new QHBoxLayout(FPageGroup);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(2);
    FFirst = CreatePageButton(FPageGroup, QStringLiteral("btFirstPage"), QStringLiteral("go-first"),
        false, true, QStringLiteral("First page"));
    FPrev = CreatePageButton(FPageGroup, QStringLiteral("btPrevPage"),
        QStringLiteral("go-previous"), false, false, QStringLiteral("Previous page"));
    pages->addWidget(FFirst);
    pages->addWidget(FPrev);
    pages->addWidget(new QLabel(QStringLiteral("Page"), FPageGroup));
    FEditCurrentPages = new TTbSpinEditInteger(FPageGroup);
    FEditCurrentPages->setObjectName(QStringLiteral("editCurrentPages"));
    FEditCurrentPages->setMinimumWidth(45);
    FEditCurrentPages->setMaximumWidth(70);
    FEditCurrentPages->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // With tracking on, valueChanged comes at each keystroke, so PageBoxChanged can correct the
    // number during typing. The page itself changes only at editingFinished.
    FEditCurrentPages->setKeyboardTracking(true);
    pages->addWidget(FEditCurrentPages);
    FTotalPages = new QLabel(FPageGroup);
    FTotalPages->setObjectName(QStringLiteral("lcTotalPages"));
    pages->addWidget(FTotalPages);
    FNext = CreatePageButton(FPageGroup, QStringLiteral("btNextPage"), QStringLiteral("go-next"),
        true, false, QStringLiteral("Next page"));
    FLast = CreatePageButton(FPageGroup, QStringLiteral("btLastPage"), QStringLiteral("go-last"),
        true, true, QStringLiteral("Last page"));
    pages->addWidget(FNext);
    pages->addWidget(FLast);
    row->addWidget(FPageGroup);
    row->addSpacing(8);
    FTotalRecord = new QLabel(this);
    FTotalRecord->setObjectName(QStringLiteral("lcTotalRecord"));
    row->addWidget(FTotalRecord);
    row->addStretch(1);

    // Connected after all widgets exist, since ViewChanged touches the page group and both labels;
    // filling the combo box above therefore triggers nothing.
    connect(FEditView, &QComboBox::currentIndexChanged, this, [this] { ViewChanged(); });
    connect(
        FFirst, &QToolButton::clicked, this, [this] { SetPageCurrent(FPageTotal > 0 ? 1 : 0); });
    connect(FPrev, &QToolButton::clicked, this, [this] { SetPageCurrent(FPageCurrent - 1); });
    connect(FNext, &QToolButton::clicked, this, [this] { SetPageCurrent(FPageCurrent + 1); });
    connect(FLast, &QToolButton::clicked, this, [this] { SetPageCurrent(FPageTotal); });
    connect(FEditCurrentPages, &QSpinBox::valueChanged, this,
        [this](int AValue) { PageBoxChanged(AValue); });
    connect(FEditCurrentPages, &QSpinBox::editingFinished, this, [this] { PageBoxDone(); });
    InternalCreate();
}

TFrameLimitQuery::~TFrameLimitQuery()
{
    try {
        // The view outlives the frame in most windows: it must not call back.
        FOnChange = nullptr;
        // Also takes the header click handler off the view, as that handler captures this frame.
        ClearColumnOrderBy();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameLimitQuery.Destroy"));
    }
}

TFrameLimitQuery* TFrameLimitQuery::CreateFrame(QWidget* AParent, TChangeEvent AOnChange)
{
    try {
        auto* frame = CreateBaseFrame<TFrameLimitQuery>(AParent);
        frame->CalculateParentSize();
        // Set last, so nothing that happens while the frame is built and sized reaches the owner.
        frame->SetOnChange(std::move(AOnChange));
        return frame;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameLimitQuery.CreateFrame"));
        return nullptr;
    }
}

void TFrameLimitQuery::InternalCreate()
{
    try {
        FLimitColumns.clear();
        UpdatePagingState();
        FPageTotal = 0;
        // -1 first, so that setting 0 fills the captions.
        FRecordTotal = -1;
        SetRecordTotal(0);
        FSkipUpdate = 0;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameLimitQuery.InternalCreate"));
    }
}

QLayout* TFrameLimitQuery::Row() const
{
    return layout();
}

void TFrameLimitQuery::ResizeParent()
{
    CalculateParentSize();
}

// The owner can call this from its OnChange handler: the recalculation jumps to the first page
// silently, and the early return keeps the current page when a reload counts the same number of
// rows.
void TFrameLimitQuery::SetRecordTotal(int AValue)
{
    if (AValue == FRecordTotal)
        return;
    FRecordTotal = AValue;
    FTotalRecord->setText(LimitQueryCaption(kLimitQueryTotalRecord, AValue));
    ResizeParent();
    BeginUpdate();
    const TScopeExit resume([this] { EndUpdate(); });
    UpdatePageTotal();
}

void TFrameLimitQuery::SetPageTotal(int AValue)
{
    FPageTotal = AValue;
    FTotalPages->setText(LimitQueryCaption(kLimitQueryTotalPages, AValue));
    UpdateNavigation();
    ResizeParent();
}

// Reports even when the page is unchanged. HeaderClick relies on this: a new sort order while
// already on page 1 must still make the owner load again.
void TFrameLimitQuery::SetPageCurrent(int AValue)
{
    {
        // Without the blocker, setValue would run PageBoxChanged before FPageCurrent is stored.
        const QSignalBlocker quiet(FEditCurrentPages);
        FEditCurrentPages->setValue(AValue);
    }
    FPageCurrent = AValue;
    UpdateNavigation();
    ReportChange();
    FEditCurrentPages->update();
}

int TFrameLimitQuery::RowsPerPage() const
{
    bool ok = false;
    const int rows = FEditView->currentText().toInt(&ok);
    // "ALL" does not parse and gives 1, which also keeps the result usable as a divisor.
    return ok ? rows : 1;
}

int TFrameLimitQuery::LastViewIndex() const
{
    return FEditView->count() - 1;
}

bool TFrameLimitQuery::SelectedAllItem() const
{
    return FEditView->currentIndex() == LastViewIndex();
}

void TFrameLimitQuery::SetSelectedAllItem(bool AValue)
{
    FEditView->setCurrentIndex(AValue ? LastViewIndex() : 0);
}

bool TFrameLimitQuery::VisibleTotal() const
{
    // Asks for the label's own hidden flag; isVisible would also be false while the window is not
    // shown yet.
    return !FTotalRecord->isHidden();
}

void TFrameLimitQuery::SetVisibleTotal(bool AValue)
{
    FTotalRecord->setVisible(AValue);
    ResizeParent();
}

int TFrameLimitQuery::LimitRows() const
{
    return SelectedAllItem() ? 0 : RowsPerPage();
}

int TFrameLimitQuery::LimitOffset() const
{
    // Page 3 with 50 rows per page gives 50 * (3 - 1) = 100. Pages 0 and 1 both start at row 0.
    return SelectedAllItem() || FPageCurrent <= 1 ? 0 : RowsPerPage() * (FPageCurrent - 1);
}

// Page 3 with 50 rows per page gives " LIMIT 50 OFFSET 100". The leading blank lets the text be
// appended directly to a statement or to GetOrderBy.
QString TFrameLimitQuery::GetLimitSQL() const
{
    try {
        if (SelectedAllItem())
            return {};
        QString limit = QStringLiteral(" LIMIT %1").arg(LimitRows());
        if (FPageCurrent > 1)
            limit += QStringLiteral(" OFFSET %1").arg(LimitOffset());
        return limit;
    } catch (...) {
        return {};
    }
}

// Registration order decides when several columns are sorted, as the first match returns.
QString TFrameLimitQuery::GetOrderBy() const
{
    for (const TLimitColumnItem& item : FLimitColumns) {
        const TTbGridColumn* column = item.Column;
        if (!column || !column->visible() || column->sortOrder() == TGridSortOrder::None)
            continue;
        const QString direction = column->sortOrder() == TGridSortOrder::Ascending
            ? QStringLiteral("ASC")
            : QStringLiteral("DESC");
        // Every marker is replaced, so "a %0:s, b %0:s" sorted descending becomes " ORDER BY a
        // DESC, b DESC". Plain "a" becomes " ORDER BY a DESC".
        if (item.OrderByData.contains(QStringLiteral("%0:s"))) {
            QString text = item.OrderByData;
            return QStringLiteral(" ORDER BY ") + text.replace(QStringLiteral("%0:s"), direction);
        }
        return QStringLiteral(" ORDER BY %1 %2").arg(item.OrderByData, direction);
    }
    return {};
}

void TFrameLimitQuery::AddColumnOrderBy(
    TTbGridDBTableView* AView, TTbGridColumn* AColumn, const QString& AOrderByData)
{
    if (!AColumn)
        return;
    // The handler is installed once per run of columns from the same view. With a null view the
    // column is registered but no handler is set.
    if (AView && AView != FOrderView) {
        FOrderView = AView;
        AView->SetOnHeaderClick([this](TTbGridColumn* AClicked) { return HeaderClick(AClicked); });
    }
    FLimitColumns.append({AColumn, AOrderByData});
    connect(AColumn, &QObject::destroyed, this, [this](QObject* AGone) { ColumnDestroyed(AGone); });
}

void TFrameLimitQuery::ClearColumnOrderBy()
{
    for (const TLimitColumnItem& item : std::as_const(FLimitColumns))
        if (item.Column)
            disconnect(item.Column.data(), &QObject::destroyed, this, nullptr);
    FLimitColumns.clear();
    if (FOrderView)
        FOrderView->SetOnHeaderClick({});
    FOrderView = nullptr;
}

// Qt clears QPointers before it emits destroyed, so the entry of the dying column is normally
// found by its null pointer. Walking backwards keeps the remaining indexes valid after removeAt.
void TFrameLimitQuery::ColumnDestroyed(QObject* AColumn)
{
    for (qsizetype i = FLimitColumns.size() - 1; i >= 0; --i)
        if (!FLimitColumns[i].Column || FLimitColumns[i].Column.data() == AColumn)
            FLimitColumns.removeAt(i);
}

// True means the click was dealt with here, false leaves the sorting to the grid.
bool TFrameLimitQuery::HeaderClick(TTbGridColumn* AColumn)
{
    try {
        bool registered = false;
        for (const TLimitColumnItem& item : std::as_const(FLimitColumns))
            registered = registered || item.Column.data() == AColumn;
        // Without pages, or with every row shown, the grid sorts its rows itself.
        if (!registered || FPageTotal == 0 || SelectedAllItem())
            return false;
        // The view has already moved the clicked column on (none, ascending,
        // descending, ascending) and cleared the others.
        for (const TLimitColumnItem& item : std::as_const(FLimitColumns))
            if (item.Column && item.Column.data() != AColumn)
                item.Column->setSortOrder(TGridSortOrder::None);
        // The new order makes the old page position meaningless, so loading restarts at the first
        // page.
        SetPageCurrent(1);
        return true;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameLimitQuery.HeaderClick"));
        return true;
    }
}

// Choosing ALL runs ViewChanged synchronously, so the counter raised here suppresses its report
// while the pages are still recalculated.
void TFrameLimitQuery::SetFilterToAll(bool ANeedChange)
{
    if (ANeedChange)
        BeginUpdate();
    const TScopeExit resume([this, ANeedChange] {
        if (ANeedChange)
            EndUpdate();
    });
    SetSelectedAllItem(true);
}

void TFrameLimitQuery::UpdatePagingState()
{
    const bool paging = !SelectedAllItem();
    FPageGroup->setEnabled(paging);
    SetVisibleTotal(paging);
}

// Derives the page count by rounding up: 45 rows at 20 per page give 2 full pages plus 1 for the
// remaining 5, so 3; 40 rows give exactly 2. ALL puts any nonzero total on one page.
void TFrameLimitQuery::UpdatePageTotal()
{
    int pages = 0;
    if (FRecordTotal != 0) {
        if (SelectedAllItem()) {
            pages = 1;
        } else {
            const int rows = RowsPerPage();
            // Truncates toward zero: a total of -1 gives no pages.
            pages = FRecordTotal / rows + (FRecordTotal % rows > 0 ? 1 : 0);
        }
    }
    SetPageTotal(pages);
    // The jump to the first page is part of the recalculation; a caller that wants it known
    // reports afterwards, as ViewChanged does.
    BeginUpdate();
    const TScopeExit resume([this] { EndUpdate(); });
    SetPageCurrent(pages > 0 ? 1 : 0);
}

void TFrameLimitQuery::ReportChange()
{
    if (!FOnChange || FSkipUpdate != 0)
        return;
    // Held during the callback, so page or total changes made by the owner do not call it again.
    BeginUpdate();
    const TScopeExit resume([this] { EndUpdate(); });
    FOnChange(this);
}

void TFrameLimitQuery::ViewChanged()
{
    try {
        setUpdatesEnabled(false);
        const TScopeExit unlock([this] { setUpdatesEnabled(true); });
        UpdatePagingState();
        // Resets the page silently, so the single report below already carries the new page size
        // and page together.
        UpdatePageTotal();
        ReportChange();
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameLimitQuery.editViewPropertiesChange"));
    }
}

void TFrameLimitQuery::UpdateNavigation()
{
    // Follows the number shown in the box, which during typing can differ from FPageCurrent.
    const int value = FEditCurrentPages->value();
    FFirst->setEnabled(value > 1);
    FPrev->setEnabled(value > 1);
    FNext->setEnabled(value < FPageTotal);
    FLast->setEnabled(value < FPageTotal);
}

// Limits typed numbers to the existing pages: with 5 pages, 12 becomes 5 and 0 becomes 1. Only the
// box and buttons change here; FPageCurrent waits for PageBoxDone.
void TFrameLimitQuery::PageBoxChanged(int AValue)
{
    if (FPageTotal > 0 && (AValue < 1 || AValue > FPageTotal)) {
        const QSignalBlocker quiet(FEditCurrentPages);
        FEditCurrentPages->setValue(AValue < 1 ? 1 : FPageTotal);
    }
    UpdateNavigation();
}

void TFrameLimitQuery::PageBoxDone()
{
    const int value = FEditCurrentPages->value();
    // editingFinished also comes when the box merely loses focus; the comparison avoids a reload
    // then.
    if (value != FPageCurrent)
        SetPageCurrent(value);
}

QString TFrameLimitQuery::TotalPagesText() const
{
    return FTotalPages->text();
}

QString TFrameLimitQuery::TotalRecordText() const
{
    return FTotalRecord->text();
}

void TFrameLimitQuery::SaveFormStorage(TFormStorage& AStorage)
{
    try {
        // Stores the position in the list, not the row count, so reordering or inserting choices
        // changes what saved values select.
        AStorage.WriteValue(StorageKey(), FEditView->currentIndex());
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameLimitQuery.SaveFormStorage()"));
    }
}

void TFrameLimitQuery::RestoreFormStorage(TFormStorage& AStorage)
{
    try {
        const int index = AStorage.ReadInteger(StorageKey(), LastViewIndex());
        // Bounded because the stored index may not fit the list: 9 becomes 4 and -1 becomes 0. If
        // the selection changes, ViewChanged runs and reports to the owner unless updates are
        // held.
        FEditView->setCurrentIndex(qBound(0, index, LastViewIndex()));
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameLimitQuery.RestoreFormStorage()"));
    }
}

}  // namespace tb
