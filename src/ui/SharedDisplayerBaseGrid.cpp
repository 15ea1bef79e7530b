/*
 * Builds a list window's frame and, at each refresh, turns what the user set on screen into
 * settings of the read model. The bars, the filter row and header clicks run no query themselves:
 * they note whether to go back to page one and ask for a refresh, which lands in DoRefreshData.
 * That method applies filters, then count, then page, then sort order, and after the model has
 * loaded tells the row source how many rows to offer the grid. FRefreshDataWithResetPage carries
 * the page decision between the two sides. CreateFrame must have run before the other operations,
 * as it makes the grid they use.
 */
#include "ui/SharedDisplayerBaseGrid.h"

#include "foundation/Exception.h"
#include "model/FilterByTextOnField.h"
#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "ui/ColumnList.h"
#include "ui/DisplayerFilter.h"
#include "ui/DisplayerPagination.h"
#include "ui/GridThumbPreview.h"
#include "ui/ListRowCounter.h"
#include "ui/SearchDialog.h"
#include "ui/TbBarManager.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace tb {

// Options given by the caller are joined with those of the current options scope, so a scope can
// add a restriction but not lift one. The grid and the bars don't exist until CreateFrame.
TSharedDisplayerBaseGrid::TSharedDisplayerBaseGrid(
    QObject* AOwner, QWidget* AParent, const QString& AName, TDisplayerOptions AOptions)
    : TSharedDisplayerBase(AOwner, AParent, AName),
      FDisplayerOptions(AOptions | TDisplayerOptionsScope::Current())
{
}

TSharedDisplayerBaseGrid::~TSharedDisplayerBaseGrid()
{
    // An exception that left a destructor would end the program, so a failed save stops here.
    // FPagination is null when the page bar is hidden or CreateFrame didn't get that far.
    try {
        // ClassName() would answer this class's name here, not the entity displayer's.
        if (FPagination)
            SetCustomSetting(
                FClassName + QStringLiteral("Pagination"), FPagination->SaveSettingsToString());
        StoreFilterSettings();
    } catch (const std::exception&) {
        // Closing the window goes on without the stored settings.
    }
}

TSharedHelperGridThumbPreview* TSharedDisplayerBaseGrid::ThumbPreview() const
{
    return FThumbPreview;
}

// The key is the entity class name plus a suffix, such as TSharedDisplayerBaseGridFilter, and
// CreateFrame reads the same key back. Without a filter bar nothing is written, so an earlier
// stored value stays.
void TSharedDisplayerBaseGrid::StoreFilterSettings()
{
    if (FFilter)
        SetCustomSetting(FClassName + QStringLiteral("Filter"), FFilter->SaveSettingsToString());
}

void TSharedDisplayerBaseGrid::CreateFrame()
{
    // The base goes first because the model, the bar manager and the frame's layout are used
    // below.
    TSharedDisplayerBase::CreateFrame();
    FClassName = ClassName();
    // The row source here and the background counter later both dereference this connection, so a
    // missing one stops the construction early.
    if (!Fci || !Fci->smc())
        throw EProgrammingError(QStringLiteral("a grid displayer needs a store connection"));
    // The grid is handed a plain pointer to this object, so it has to exist before the grid and
    // outlive it.
    FRowSource = std::make_unique<TModelGetDataRowSource>(*FModelGetData, *Fci->smc());
    // The grid puts itself into the frame's layout, under the toolbar.
    FTbGrid.reset(new TConnectionInfoTbGrid(
        this, this, FRowSource.get(), ClassName() + QStringLiteral("TbGrid")));
    TTbGridDBTableView* view = FTbGrid->GridView();
    view->gridModel().setKeyFieldName(FModelGetData->IdFieldName());
    // HeaderClick answers true when the server will do the sorting and false when the grid should
    // sort its loaded rows.
    view->SetOnHeaderClick([this](TTbGridColumn* column) { return HeaderClick(column); });
    view->SetEditable(!(FDisplayerOptions & doReadOnly));
    // A cell opens for typing with a double click or F2; a key typed in the
    // list searches it (a typed key must not overwrite the cell it is on).
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Other filter texts give another set of rows, in which the current page number means nothing,
    // hence the reset. If refresh is disabled just now, the flag stays set for the next one that
    // runs.
    connect(FTbGrid->FilterRow(), &TTbGridFilterRow::filterChanged, this, [this] {
        FRefreshDataWithResetPage = true;
        RefreshData();
    });

    auto* bottom = new QWidget(this);
    auto* bars = new QHBoxLayout(bottom);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    // An empty factory, as the base class returns, means no filter bar; FFilter then stays null
    // and later code has to test for it.
    const TFilterFactory filterClass = DisplayerFilterClass();
    if (filterClass && !(FDisplayerOptions & doHideFilter)) {
        QToolBar* bar = FBarManager->AddBar(QStringLiteral("Filter"));
        bars->addWidget(bar);
        FFilter = filterClass(this, bar, FBarManager);
        if (auto* searchable = dynamic_cast<TDisplayerWithSearchFilter*>(FFilter)) {
            // The filter bar's new filter is made in the search dialog.
            searchable->SetOnCreateNewFilter([this](TFilter& filter) {
                ISearchDialogController* controller = SearchDialogController();
                if (!controller)
                    return false;
                controller->CreateDialog(sdmCreateFilter);
                // The guard frees the dialog on each way out, exceptions included. The search
                // filter comes from the controller, so what is needed from it is copied before the
                // guard runs.
                struct Free {
                    ISearchDialogController* c;
                    ~Free() { c->FreeDialog(); }
                } free{controller};
                if (!controller->ShowDialog() || !controller->GetNeedCreateFilter())
                    return false;
                TFilterBySearch* search = controller->GetCurrentFilter();
                if (!search)
                    return false;
                filter.FilterType = ftBySearch;
                filter.FilterName = search->Name();
                controller->CurrentFilterCaption(filter.FilterCaption);
                filter.FilterOptions = search->SaveToString();
                return true;
            });
        }
        // The reset is noted even while the refresh is held back, so a filter change made during
        // loading still sends the next refresh to page one.
        FFilter->SetOnChange([this](QObject*) {
            FRefreshDataWithResetPage = true;
            if (!FIsAvoidRefreshData)
                RefreshData();
        });
    }
    if (!(FDisplayerOptions & doHidePagination)) {
        QToolBar* bar = FBarManager->AddBar(QStringLiteral("Pagination"));
        bars->addWidget(bar);
        FPagination = new TDisplayerPagination(this, bar, FBarManager);
        // Here the user chose a page, so a pending reset is dropped; otherwise the refresh would
        // jump back to page one.
        FPagination->SetOnChange([this](QObject*) {
            FRefreshDataWithResetPage = false;
            RefreshData();
        });
    }
    bars->addStretch(1);
    layout()->addWidget(bottom);

    // Columns need the grid, and they must all be added before FinalizeCreation is told that
    // creation is over.
    InitializeColumns();
    FTbGrid->FinalizeCreation(true);
    if (FPagination) {
        FPagination->LoadSettingsFromString(
            GetCustomSetting(ClassName() + QStringLiteral("Pagination")));
    }
    if (FFilter) {
        // Restoring the stored filter may report a change, which must not start a refresh while
        // the frame is still being built. The guard clears the flag even if loading throws.
        FIsAvoidRefreshData = true;
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{FIsAvoidRefreshData};
        FFilter->LoadSettingsFromString(GetCustomSetting(ClassName() + QStringLiteral("Filter")));
    }
}

bool TSharedDisplayerBaseGrid::AddColumn(const QString& AFieldName,
    TEditPropertiesClass AEditPropertiesClass, const QString& ACaption, int AFlags)
{
    // The qualified name calls the version of TTbGrid itself, passing by any that the derived grid
    // class declares.
    TTbGridColumn* column = FTbGrid->TTbGrid::CreateColumn(
        AEditPropertiesClass, AFieldName, AFlags & cfReadOnly, ACaption);
    if (!column)
        return false;
    // Being in this list is what lets a column sort on the server: HeaderClick and DoRefreshData
    // both look the field up here.
    FModelGetData->DataFields().Add(AFieldName);
    column->setImmediatePost(AFlags & cfImmediatePost);
    // With cfReadOnly | cfVisible, which is 5, the column is shown and read-only but doesn't post
    // at once. A hidden column is also kept out of the grid's customization.
    const bool visible = AFlags & cfVisible;
    FTbGrid->GridView()->SetColumnVisible(column, visible);
    column->setVisibleForCustomization(visible);
    FTbGrid->GridView()->SetColumnWidth(column, 100);
    return TSharedDisplayerBase::AddColumn(AFieldName, AEditPropertiesClass, ACaption, AFlags);
}

bool TSharedDisplayerBaseGrid::AddThumbPreviewColumn(
    const QString& AFieldName, const QString& ACaption, int APreviewHeight)
{
    if (!AddColumn(AFieldName, nullptr, ACaption, cfReadOnly | cfVisible))
        return false;
    TTbGridDBTableView* view = FTbGrid->GridView();
    // AddColumn only answers yes or no, so the new column is looked up by its field name.
    TTbGridColumn* column = view->Column(view->GetColumnIndexByDbFieldName(AFieldName));
    FThumbPreview.reset();  // the old one lets go of the column first
    FThumbPreview.reset(CreateThumbPreview(column, APreviewHeight));
    return true;
}

TSharedHelperGridThumbPreview* TSharedDisplayerBaseGrid::CreateThumbPreview(
    TTbGridColumn* AColumn, int APreviewHeight)
{
    return new TSharedHelperGridThumbPreview(
        this, FTbGrid->GridView(), AColumn, nullptr, APreviewHeight);
}

// Keeps the concrete thumbnail class in this source file, so the shop template in the header can
// ask for it through the base type alone.
TSharedHelperGridThumbPreview* TSharedDisplayerBaseGrid::MakeShopThumbPreview(
    TTbGridColumn* AColumn, int APreviewHeight)
{
    return new TGridThumbPreview(this, FTbGrid->GridView(), AColumn, nullptr, APreviewHeight);
}

void TSharedDisplayerBaseGrid::ApplyColumnVisibility()
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    for (int i = 0; i < view->ColumnCount(); ++i) {
        TTbGridColumn* column = view->Column(i);
        // The chooser's list holds the skipped fields, so a column it doesn't know counts as
        // shown.
        const bool shown = !FColumnList->IsSkipped(column->fieldName());
        view->SetColumnVisible(column, shown);
        column->setVisibleForCustomization(shown);
    }
}

void TSharedDisplayerBaseGrid::OnColumnListSortColumn(int AFromIndex, int AToIndex)
{
    FTbGrid->GridView()->MoveColumn(AFromIndex, AToIndex);
}

TSearchDialogMode TSharedDisplayerBaseGrid::SearchDialogMode() const
{
    // Without a filter bar, or with one whose list can't be changed, a search has nowhere to be
    // kept as a filter, so the dialog only goes to a record.
    return FFilter && FFilter->CanCustomizeFilterList() ? sdmFull : sdmGoToRecord;
}

QString TSharedDisplayerBaseGrid::GetFieldCaptionForSearch(const QString& AFieldName) const
{
    if (FTbGrid->Columns().Contains(AFieldName))
        return FTbGrid->Columns().Value(AFieldName).Caption;
    // A field without a grid column gets a caption made from its name: date_added becomes "date
    // added" and then "Date added".
    QString readable = AFieldName;
    readable.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!readable.isEmpty())
        readable[0] = readable.at(0).toUpper();
    return readable;
}

bool TSharedDisplayerBaseGrid::HeaderClick(TTbGridColumn* AColumn)
{
    // Only a field the model fetches may become its ORDER BY; any other
    // column sorts the loaded rows in the grid.
    if (!FModelGetData->DataFields().contains(AColumn->fieldName()))
        return false;
    const bool paged = FPagination && FPagination->RowsPerPage() > 0;
    // With 250 rows in the list and 100 loaded this is false, and the server has to sort; with 80
    // rows, all loaded, the grid can do it. An inactive model counts as not loaded.
    const bool allInView = FModelGetData->Active()
        && FTbGrid->GridView()->gridModel().logicalRowCount() <= FModelGetData->RecordCount();
    if (!paged && allInView)
        return false;  // every row is loaded: sorting them is the same
    FRefreshDataWithResetPage = true;
    // No column is passed on: DoRefreshData reads the sort order from the columns when the wait is
    // over. Further clicks restart the wait, so several quick ones cost one query.
    RefreshDataWithDelay(100);
    return true;
}

void TSharedDisplayerBaseGrid::ApplyFilterRow()
{
    TFiltersBy& filters = FModelGetData->Filters();
    // Text filters of the previous refresh are removed first, or they would pile up and go on
    // narrowing the list after their text was cleared. Filters of other kinds stay.
    filters.erase(std::remove_if(filters.begin(), filters.end(),
                      [](const std::unique_ptr<TFilterBy>& f) {
                          return dynamic_cast<const TFilterByTextOnField*>(f.get()) != nullptr;
                      }),
        filters.end());
    for (const auto& entry : FTbGrid->FilterRow()->Texts()) {
        auto filter = std::make_unique<TFilterByTextOnField>();
        filter->SetFieldName(entry.first);
        filter->SetText(entry.second);
        filters.push_back(std::move(filter));
    }
}

void TSharedDisplayerBaseGrid::DoRefreshData()
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    // Taken before any row changes; the guard below puts it back after the reload, also when the
    // query throws.
    FTbGrid->SaveState();
    struct Finally {
        TSharedDisplayerBaseGrid* d;
        ~Finally()
        {
            TTbGridDBTableView* v = d->FTbGrid->GridView();
            v->gridModel().reload();
            d->FTbGrid->RestoreState();
            // The new rows' pictures are read again.
            if (d->FThumbPreview)
                d->FThumbPreview->ClearCache();
            if (v->SelectedRows().isEmpty())
                v->MarkFocusedRowSelected();
        }
    } finally{this};
    if (FFilter)
        FFilter->ApplyFilterToModelGetData(*FModelGetData);
    ApplyFilterRow();
    // A count of this refresh's filters, on a session of its own while the
    // page loads, or here on the store connection before the page.
    if (FRowCounter)
        FRowCounter->Cancel();
    QString countSql;
    bool background = false;
    if (CountInBackground()) {
        // The text is built once the filters are in the model, so count and page describe the same
        // rows. If the counter doesn't take the job, the count is done here instead.
        countSql = FModelGetData->BuildSQL(bstRecordCountSQL);
        if (!FRowCounter)
            FRowCounter = std::make_unique<TListRowCounter>(*Fci->smc(), FModelGetData.get(),
                [this](const QString&, int ACount) { RowCountCounted(ACount); });
        background = FRowCounter->Count(countSql);
    }
    if (!background) {
        SetRowCount({}, FModelGetData->AllPagesRecordCount());
        RecordCountKnown(FTotalRowCount);  // which may choose another page size
    } else {
        // Until the count comes the list has the rows it read; the page bar
        // keeps the last total (a new page of the same rows).
        FTotalRowCount = -1;
    }
    // Read only now because RecordCountKnown above may have changed the page size.
    const bool paged = FPagination && FPagination->RowsPerPage() > 0;
    FShowsAllRows = !paged;
    if (paged) {
        FModelGetData->SetRowsPerPage(FPagination->RowsPerPage());
        // If the bar stands on page 5 and only 3 pages are left, the list goes to page one rather
        // than showing an empty page.
        if (FRefreshDataWithResetPage || FPagination->CurrentPage() > FPagination->PageCount()
            || FPagination->CurrentPage() < 1) {
            FModelGetData->SetPageNumber(1);
            FRefreshDataWithResetPage = false;
            if (FPagination->CurrentPage() != 1)
                FPagination->SetCurrentPageSilently(1);
        } else {
            FModelGetData->SetPageNumber(FPagination->CurrentPage());
        }
    } else {
        // Every row: the model loads the first block, the grid reads the rest as it scrolls.
        FModelGetData->SetRowsPerPage(
            FRowLimit > 0 ? std::min<int>(kBlockRows, FRowLimit) : kBlockRows);
        // Page one is the first block here: a row limit of 30 makes it 30 rows, a limit of 500
        // leaves it at kBlockRows, 100.
        FModelGetData->SetPageNumber(1);
        FRefreshDataWithResetPage = false;
    }
    // Cleared first, so a sort the user has taken off doesn't linger. Then the first sorted column
    // in display order that the model fetches wins; the others don't reach the query.
    FModelGetData->SetOrderByField({});
    FModelGetData->SetOrderByDescending(false);
    for (const TTbGridColumn* column : view->ColumnsInDisplayOrder()) {
        if (column->sortOrder() == TGridSortOrder::None
            || !FModelGetData->DataFields().contains(column->fieldName()))
            continue;
        FModelGetData->SetOrderByField(column->fieldName());
        FModelGetData->SetOrderByDescending(column->sortOrder() == TGridSortOrder::Descending);
        break;
    }
    // The row source offers nothing while the model reloads. If the load throws, it stays at zero
    // and the guard shows an empty list instead of stale rows.
    FRowSource->SetRows(0);
    TSharedDisplayerBase::DoRefreshData();
    const int loaded = FModelGetData->Active() ? FModelGetData->RecordCount() : 0;
    // A first page that came back short holds every row: that is the count.
    const bool whole = background && FModelGetData->Active() && FModelGetData->PageNumber() == 1
        && loaded < FModelGetData->RowsPerPage();
    // With 100 rows a page, 40 loaded rows settle the total at 40 and the running count is
    // dropped. Exactly 100 settle nothing, so the count goes on.
    if (whole) {
        FRowCounter->Cancel();
        SetRowCount(countSql, loaded);
    }
    // The total is -1 while a count runs, so the larger value falls back to the loaded rows. With
    // 1200 counted, 100 loaded and a limit of 500, the list offers 500.
    qsizetype shown = paged ? loaded : std::max(FTotalRowCount, loaded);
    if (!paged && FRowLimit > 0)
        shown = std::min<qsizetype>(shown, FRowLimit);
    FRowSource->SetRows(shown);
    // The cancelled counter won't report any more, so subclasses are told here, once the row
    // source has its final size.
    if (whole)
        RecordCountKnown(loaded);
}

bool TSharedDisplayerBaseGrid::CountPending() const
{
    return FRowCounter && FRowCounter->Pending();
}

bool TSharedDisplayerBaseGrid::ReadsBesideCountPending() const
{
    return FRowCounter && FRowCounter->ReadsPending();
}

void TSharedDisplayerBaseGrid::SetRowCount(const QString& ACountSql, int ATotal)
{
    FTotalRowCount = ATotal;
    if (FPagination)
        FPagination->SetTotalRowCount(ATotal);
    // The model is told only of a real count, zero included, and only with the query it belongs
    // to. Callers pass an empty text when the model knows the total already.
    if (ATotal >= 0 && !ACountSql.isEmpty())
        FModelGetData->RecordCountRead(ACountSql, ATotal);
}

void TSharedDisplayerBaseGrid::RowCountCounted(int ATotal)
{
    // The counter told the model already.
    SetRowCount({}, ATotal);
    if (FShowsAllRows) {
        // The rows past the loaded ones come into the list; those read stay.
        const int loaded = FModelGetData->Active() ? FModelGetData->RecordCount() : 0;
        // A failed count comes as -1, and the larger value then keeps the loaded rows in the list.
        qsizetype shown = std::max(ATotal, loaded);
        if (FRowLimit > 0)
            shown = std::min<qsizetype>(shown, FRowLimit);
        if (shown != FRowSource->gridRowCount()) {
            FRowSource->SetRows(shown);
            FTbGrid->GridView()->gridModel().rowCountChanged();
        }
    }
    RecordCountKnown(ATotal);
}

void TSharedDisplayerBaseGrid::CreateFilterFromSearch(
    const TFilterBySearch& AFilter, const QString& ACaption)
{
    if (!FFilter)
        return;
    // Stored at once, so the new filter doesn't depend on the save made when the window closes.
    FFilter->AddNewFilter({ftBySearch, AFilter.Name(), ACaption, AFilter.SaveToString()});
    StoreFilterSettings();
}

void TSharedDisplayerBaseGrid::DoRefreshRecord()
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    const int focused = view->FocusedRow();
    // Rows past the model's own records were read block by block by the grid, and the model has no
    // record to refresh for them.
    if (focused < 0 || focused >= FModelGetData->RecordCount() || !FModelGetData->Active())
        return;
    const int before = FModelGetData->RecordCount();
    // Grid rows count from 0 and records from 1, so row 0 is record 1.
    FModelGetData->GoToRecNo(focused + 1);
    FModelGetData->RefreshRecord();
    view->gridModel().columnChanged(0);
    for (int i = 1; i < view->ColumnCount(); ++i)
        view->gridModel().columnChanged(i);
    // Fewer records than before means the refreshed one is gone, so the row that now has the focus
    // is selected in its place.
    if (view->gridModel().rowCount() > 0 && FModelGetData->RecordCount() < before)
        view->SelectFocusedRow();
}

// Looks for the record in widening steps: in the list as it is, then without pages, then under the
// filter "All". What a step changed stays changed, even when the record isn't found.
bool TSharedDisplayerBaseGrid::LocateRecordById(const QVariant& AID)
{
    if (AID.isNull())
        return false;
    TTbGridDBTableView* view = FTbGrid->GridView();
    FTbGrid->FilterRow()->Clear();
    TSharedDisplayerBase::LocateRecordById(AID);
    auto locate = [&]() {
        TTbGridModel& model = view->gridModel();
        // Only loaded rows are searched, beginning with a block from the top visible row, so false
        // doesn't prove that the record doesn't exist.
        model.ensureLoaded(view->TopRowIndex(), view->TopRowIndex() + model.blockSize());
        const qsizetype row = model.findLoadedKey(AID);
        if (row >= 0)
            view->SetFocusedRow(static_cast<int>(row));
        return row >= 0;
    };
    bool found = locate();
    if (!found && FPagination && FPagination->RowsPerPage() > 0) {
        FPagination->SetRowsPerPage(0);
        FPagination->RowsPerPageChanged();
        found = locate();
    }
    // The cast gives null both for no filter bar and for a filter of another kind, and the last
    // step is then skipped.
    auto* assignment = dynamic_cast<TDisplayerFilterAssignmentBase*>(FFilter);
    if (!found && assignment
        && assignment->GetCurrentFilter().FilterName != QStringLiteral("All")) {
        assignment->SetCurrentFilter(QStringLiteral("All"));
        found = locate();
    }
    view->SelectFocusedRow(true);
    return found;
}

void TSharedDisplayerBaseGrid::Link(TIdList* AIdList)
{
    // The filter gets the new ids before LinkedDataChanged, whose refresh applies that filter.
    TSharedDisplayerBase::Link(AIdList);
    if (auto* assignment = dynamic_cast<TDisplayerFilterAssignmentBase*>(FFilter))
        assignment->SetLinkedIds(AIdList);
    LinkedDataChanged();
}

void TSharedDisplayerBaseGrid::LinkedDataChanged()
{
    // A refresh is worth its query only when the current filter depends on the linked ids.
    auto* assignment = dynamic_cast<TDisplayerFilterAssignmentBase*>(FFilter);
    if (assignment && assignment->NeedRefreshOnLinkedIDChange())
        RefreshData();
}

}  // namespace tb
