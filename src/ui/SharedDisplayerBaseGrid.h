#pragma once
// TSharedDisplayerBaseGrid: the displayer of every flat entity list: a grid
// on the frame, an optional filter bar and page bar at the bottom; before
// each refresh the filter, the page and the grid's sorting become settings
// of the read model, and the grid's focus and selection are kept by key.
//
// Rows: a page is the model's own rows; with every row shown ("ALL", or no
// page bar) the model loads the first block and the grid reads the rest
// block by block as it scrolls, so no list is ever loaded whole. A header
// click on a column the model fetches sorts on the server, from the first
// page; the sort column reaches SQL only as a field the model fetches
// (quoted as an identifier by the model). Texts typed into the filter row
// reach SQL only as escaped LIKE literals (the model's text filters).
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "ui/ConnectionInfoTbGrid.h"
#include "ui/ModelGetDataRowSource.h"
#include "ui/SharedDisplayerBase.h"

class QToolBar;

namespace tb {

class TDisplayerFilterBase;
class TDisplayerPagination;
class TListRowCounter;
class TFilterByTextOnField;
class TSharedHelperGridThumbPreview;
class TTbGridColumn;

enum TDisplayerOption { doHidePagination = 1, doHideFilter = 2, doReadOnly = 4 };
using TDisplayerOptions = int;

class TSharedDisplayerBaseGrid : public TSharedDisplayerBase {
public:
    using TFilterFactory = std::function<TDisplayerFilterBase*(
        QObject* AOwner, QToolBar* ABar, TTbBarManager* AManager)>;

    TSharedDisplayerBaseGrid(
        QObject* AOwner, QWidget* AParent, const QString& AName, TDisplayerOptions AOptions = 0);
    ~TSharedDisplayerBaseGrid() override;

    void CreateFrame() override;
    QString ClassName() const override { return QStringLiteral("TSharedDisplayerBaseGrid"); }

    TConnectionInfoTbGrid* TbGrid() const { return FTbGrid; }
    TDisplayerPagination* Pagination() const { return FPagination; }
    TDisplayerFilterBase* Filter() const { return FFilter; }
    TModelGetDataRowSource* RowSource() const { return FRowSource.get(); }
    TTbMultiColumnDisplayControl* MainDisplayControl() const override { return FTbGrid; }
    // The rows of a block read past the model's loaded rows.
    static constexpr int kBlockRows = 100;

    void Link(TIdList* AIdList) override;
    void LinkedDataChanged() override;
    bool IsEditingCell() const override { return FTbGrid && FTbGrid->GridView()->IsEditingCell(); }
    bool LocateRecordById(const QVariant& AID) override;
    bool AddColumn(const QString& AFieldName, TEditPropertiesClass AEditPropertiesClass,
        const QString& ACaption, int AFlags) override;
    void ApplyColumnVisibility() override;
    // A read-only column that shows the pictures of an image field, APreviewHeight
    // pixels high (entity lists pass 30); it replaces an earlier one.
    bool AddThumbPreviewColumn(
        const QString& AFieldName, const QString& ACaption, int APreviewHeight);
    TSharedHelperGridThumbPreview* ThumbPreview() const;
    void OnColumnListSortColumn(int AFromIndex, int AToIndex) override;
    TSearchDialogMode SearchDialogMode() const override;
    virtual QString GetFieldCaptionForSearch(const QString& AFieldName) const;
    void StoreFilterSettings();
    // Without pages: at most this many rows are shown (0: all of them).
    void SetRowLimit(int ARows) { FRowLimit = std::max(0, ARows); }
    int RowLimit() const { return FRowLimit; }
    // The rows of all pages at the last refresh (-1 when not counted).
    int TotalRowCount() const { return FTotalRowCount; }
    // The count of the last refresh is still being read in the background.
    bool CountPending() const;
    // The model's reads beside that count (after it) still run.
    bool ReadsBesideCountPending() const;

protected:
    // The filter bar's class (none in the base).
    virtual TFilterFactory DisplayerFilterClass() const { return {}; }
    // The thumbnail helper of a picture column (owned by the displayer).
    virtual TSharedHelperGridThumbPreview* CreateThumbPreview(
        TTbGridColumn* AColumn, int APreviewHeight);
    // A list of many rows counts them on a session of its own while its page
    // loads (the page shows first, the count beside it when it comes), and
    // that session then runs the model's reads beside the count
    // (ReadsAfterCount); the base counts before it reads the page.
    virtual bool CountInBackground() const { return false; }
    // The rows of all pages are known now (-1: they could not be counted),
    // at the refresh or later when counted in the background.
    virtual void RecordCountKnown(int) { }
    void DoRefreshData() override;
    void DoRefreshRecord() override;
    void CreateFilterFromSearch(const TFilterBySearch& AFilter, const QString& ACaption) override;

    TSharedHelperGridThumbPreview* MakeShopThumbPreview(TTbGridColumn* AColumn, int APreviewHeight);

private:
    bool HeaderClick(TTbGridColumn* AColumn);
    void ApplyFilterRow();
    // The count of the current filters: the total, the page bar, the model.
    void SetRowCount(const QString& ACountSql, int ATotal);
    // A count read in the background came: that, and the rows of a list
    // that shows every row.
    void RowCountCounted(int ATotal);

    TDisplayerOptions FDisplayerOptions;
    QString FClassName;  // the entity displayer's, kept for the destructor
    // Declared in this order so that they end in the reverse one: the thumb
    // previews, a count still running (it ends unanswered), the grid, and
    // then the rows the grid reads.
    std::unique_ptr<TModelGetDataRowSource> FRowSource;
    TOwnedObject<TConnectionInfoTbGrid> FTbGrid;  // a child, ended before the rows
    bool FRefreshDataWithResetPage = false;
    TDisplayerPagination* FPagination = nullptr;
    TDisplayerFilterBase* FFilter = nullptr;
    bool FIsAvoidRefreshData = false;
    int FRowLimit = 0;
    int FTotalRowCount = -1;
    bool FShowsAllRows = false;  // the last refresh showed every row (no pages)
    std::unique_ptr<TListRowCounter> FRowCounter;  // made on the first background count
    TOwnedObject<TSharedHelperGridThumbPreview> FThumbPreview;
};

// The shop layer: the read model of class M, the main bar fixed.
template <class M> class TOCDisplayerBaseGrid : public TSharedDisplayerBaseGrid {
public:
    using TSharedDisplayerBaseGrid::TSharedDisplayerBaseGrid;
    M& ModelGetData() const { return static_cast<M&>(TSharedDisplayerBase::ModelGetData()); }

protected:
    std::unique_ptr<TSharedModelGetDataBase> GetModelGetDataClass() override
    {
        return std::make_unique<M>(this);
    }
    // The shop's thumbnails find the pictures through the image service.
    TSharedHelperGridThumbPreview* CreateThumbPreview(
        TTbGridColumn* AColumn, int APreviewHeight) override
    {
        return MakeShopThumbPreview(AColumn, APreviewHeight);
    }
    bool AddCurrentLanguageColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, int AFlags) override
    {
        const int before = TbGrid()->GridView()->ColumnCount();
        const bool added = TSharedDisplayerBaseGrid::AddCurrentLanguageColumn(
            AEditPropertiesClass, AFieldName, ATableName, AFlags);
        if (added && TbGrid()->GridView()->ColumnCount() > before) {
            TTbGridColumn* column = TbGrid()->GridView()->Column(before);
            column->setCaption(Fci->FieldCaption(AFieldName, ATableName));
            TbGrid()->GridView()->gridModel().columnChanged(before);
        }
        return added;
    }
};

}  // namespace tb
