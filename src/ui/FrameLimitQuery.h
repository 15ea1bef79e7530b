#pragma once
// TFrameLimitQuery: the bar under a grid that pages the rows of a server
// query: "View" 20, 50, 100, 300 or ALL rows "per page", first / previous /
// next / last page buttons, the page box, "of %d pages" and "Total %d
// records are found". It runs no query: its owner counts the rows, sets
// RecordTotal, appends GetLimitSQL (or GetFinishSQL, with the ORDER BY of a
// clicked registered column) to its SELECT, opens it, and loads again when
// OnChange reports a new page, page size or order. While it pages, header
// clicks on the registered columns order on the server; with every row
// shown, the grid sorts them itself. The choice of rows per page is kept in
// the owner's form storage under "<frame name>_editView_ItemIndex".
// Thread: main thread.

#include "app/CustomBaseFrame.h"
#include "ui/FormStorage.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class QComboBox;
class QLabel;
class QToolButton;

namespace tb {

class TTbGridColumn;
class TTbGridDBTableView;
class TTbSpinEditInteger;

class TFrameLimitQuery : public TCustomBaseFrame, public IFormStorageClient {
    Q_OBJECT

public:
    using TChangeEvent = std::function<void(TFrameLimitQuery* ASender)>;

    explicit TFrameLimitQuery(QWidget* AOwner = nullptr);
    ~TFrameLimitQuery() override;

    // The frame inside AParent, reporting to AOnChange. Errors are logged,
    // never raised (null then).
    static TFrameLimitQuery* CreateFrame(QWidget* AParent, TChangeEvent AOnChange);

    void SetOnChange(TChangeEvent AEvent) { FOnChange = std::move(AEvent); }

    int RecordTotal() const { return FRecordTotal; }
    // A new total recomputes the pages and goes to page 1 (0 without
    // pages) without reporting it; the same total changes nothing.
    void SetRecordTotal(int AValue);
    int PageTotal() const { return FPageTotal; }
    void SetPageTotal(int AValue);
    // 1-based; 0 when there are no pages.
    int PageCurrent() const { return FPageCurrent; }
    // Shows and stores the page and reports the change.
    void SetPageCurrent(int AValue);
    // The chosen number of rows per page; 1 for ALL.
    int RowsPerPage() const;
    bool SelectedAllItem() const;
    // True chooses ALL, false the first choice.
    void SetSelectedAllItem(bool AValue);
    bool VisibleTotal() const;
    void SetVisibleTotal(bool AValue);
    int LastViewIndex() const;

    // " LIMIT n" and, past page 1, " OFFSET m"; empty for ALL.
    QString GetLimitSQL() const;
    // " ORDER BY ..." of the first visible registered column that is
    // sorted; empty when none is.
    QString GetOrderBy() const;
    QString GetFinishSQL() const { return GetOrderBy() + GetLimitSQL(); }
    // The rows and the first row (0-based) of the current page, as
    // GetLimitSQL names them; 0 rows for ALL.
    int LimitRows() const;
    int LimitOffset() const;

    // Registers a column of AView that orders on the server while paging:
    // AOrderByData is its ORDER BY text, where "%0:s" stands for the
    // direction (without it the direction follows after a blank). The
    // frame handles AView's header clicks from now on.
    void AddColumnOrderBy(
        TTbGridDBTableView* AView, TTbGridColumn* AColumn, const QString& AOrderByData);
    void ClearColumnOrderBy();
    int OrderByColumnCount() const { return static_cast<int>(FLimitColumns.size()); }

    // Chooses ALL; with ANeedChange the choice is not reported.
    void SetFilterToAll(bool ANeedChange);
    void BeginUpdate() { ++FSkipUpdate; }
    void EndUpdate()
    {
        if (FSkipUpdate > 0)
            --FSkipUpdate;
    }

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;
    QString StorageKey() const { return objectName() + QStringLiteral("_editView_ItemIndex"); }

    bool AutoSizeParentWidth() override { return false; }

    QComboBox* editView() const { return FEditView; }
    TTbSpinEditInteger* editCurrentPages() const { return FEditCurrentPages; }
    QToolButton* btFirstPage() const { return FFirst; }
    QToolButton* btPrevPage() const { return FPrev; }
    QToolButton* btNextPage() const { return FNext; }
    QToolButton* btLastPage() const { return FLast; }
    QString TotalPagesText() const;
    QString TotalRecordText() const;

protected:
    // The row of the frame, for descendants that add their own parts.
    QLayout* Row() const;

private:
    struct TLimitColumnItem {
        QPointer<TTbGridColumn> Column;
        QString OrderByData;
    };

    void InternalCreate();
    void UpdatePagingState();
    void UpdatePageTotal();
    void ReportChange();
    void ViewChanged();
    void UpdateNavigation();
    void PageBoxChanged(int AValue);
    void PageBoxDone();
    bool HeaderClick(TTbGridColumn* AColumn);
    void ColumnDestroyed(QObject* AColumn);
    void ResizeParent();

    int FRecordTotal = 0;
    int FPageTotal = 0;
    int FPageCurrent = 0;
    TChangeEvent FOnChange;
    int FSkipUpdate = 0;
    QList<TLimitColumnItem> FLimitColumns;
    QPointer<TTbGridDBTableView> FOrderView;

    QComboBox* FEditView;
    QWidget* FPageGroup;
    QToolButton* FFirst;
    QToolButton* FPrev;
    QToolButton* FNext;
    QToolButton* FLast;
    TTbSpinEditInteger* FEditCurrentPages;
    QLabel* FTotalPages;
    QLabel* FTotalRecord;
};

}  // namespace tb
