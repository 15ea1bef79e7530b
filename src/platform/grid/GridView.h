#pragma once
// TTbGridDBTableView: a grid's table view over a TTbGridModel, with the
// behaviour every list of the program shares: rows selected whole and many
// at a time, a focused row, columns bound to fields by name with their edit
// properties, header clicks that sort (handed to the owner first, so that a
// paged list sorts on the server), best fit, reordering rows by dragging
// where a position field allows it, and the layout (column order, widths,
// visibility, sorting) stored in the ini file under the view's name.
// Thread: main thread.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridRowWindow.h"

#include <QtCore/QVariant>
#include <QtGui/QIcon>
#include <QtWidgets/QTableView>

#include <functional>

class QAction;
class QScrollBar;

namespace tb {

class TTbGridDelegate;

// The rows above which the long lists' grids show a window of them.
inline constexpr qsizetype kGridRowWindowThreshold = 100000;

class TTbGridDBTableView : public QTableView {
    Q_OBJECT
public:
    explicit TTbGridDBTableView(QWidget* parent = nullptr);
    ~TTbGridDBTableView() override;

    TTbGridModel& gridModel() const { return *model_; }
    void setDataSource(TGridRowSource* source) { model_->setSource(source); }

    // The ini file of every stored view layout ("settings.ini" of the data
    // folder). A name set here wins (empty: nothing is stored); without one
    // the provider that the program registers at start names it.
    static void SetLayoutIniFileName(const QString& AFileName);
    static void SetLayoutIniFileProvider(std::function<QString()> AProvider);
    // The pencil that editable columns show in their header once their grid
    // is made (the program registers its picture at start; none: no pencil).
    static void SetEditGlyphPicture(const QIcon& AGlyph);
    // The same, made from the provider when a grid first needs it (so it may
    // be registered before the application object exists).
    static void SetEditGlyphPictureProvider(std::function<QIcon()> AProvider);
    static const QIcon& EditGlyphPicture();
    static QString LayoutIniFileName();

    bool StoreToIni() const { return FStoreToIni; }
    void SetStoreToIni(bool AOn) { FStoreToIni = AOn; }
    bool CanApplyBestFit() const { return FCanApplyBestFit; }
    void SetCanApplyBestFit(bool AOn) { FCanApplyBestFit = AOn; }
    void SetEditable(bool AOn);
    bool Editable() const { return editable_; }
    // A cell is open for typing.
    bool IsEditingCell() const { return state() == QAbstractItemView::EditingState; }

    // Columns.
    TTbGridColumn* AddColumn(const QString& AFieldName);
    // Columns of the fields (captioned with their names) added in one go.
    QList<TTbGridColumn*> AddColumns(const QStringList& AFieldNames);
    void RemoveColumn(TTbGridColumn* AColumn);
    int ColumnCount() const { return model_->columnCount(); }
    TTbGridColumn* Column(int AIndex) const { return model_->column(AIndex); }
    // The columns in display order.
    QList<TTbGridColumn*> ColumnsInDisplayOrder() const;
    void SetColumnVisible(TTbGridColumn* AColumn, bool AVisible);
    void SetColumnWidth(TTbGridColumn* AColumn, int AWidth);
    // The least width the column shows with (best fit, a stored layout and
    // the user's resizing included); a narrower column is widened now.
    void SetColumnMinWidth(TTbGridColumn* AColumn, int AWidth);
    // Moves the column at display position AFrom to AToIndex.
    void MoveColumn(int AFrom, int AToIndex);
    // Index of the first column bound to the field: exact, case-sensitive;
    // -1 when none.
    int GetColIdx(const QString& AFieldName) const;
    // The same with letter case and surrounding blanks ignored.
    int GetColumnIndexByDbFieldName(const QString& AFieldName) const;
    TTbGridColumn* HCreateColumn(const QString& AFieldName) { return AddColumn(AFieldName); }
    void HRemoveColumns(const std::function<bool(TTbGridColumn*)>& APredicate);

    // Sorting. A header click cycles the column's order (none, ascending,
    // descending, ascending...) and clears the others; the handler decides
    // first: true means it sorts (a re-query), false lets the view sort its
    // rows itself, which it does only when they all fit into its cache.
    void SetOnHeaderClick(std::function<bool(TTbGridColumn*)> AHandler)
    {
        onHeaderClick_ = std::move(AHandler);
    }
    void SetSortOrder(TTbGridColumn* AColumn, TGridSortOrder AOrder);
    TTbGridColumn* SortedColumn() const;  // null when none
    void SetColumnSorting(bool AOn) { columnSorting_ = AOn; }
    void ClickHeader(int AColumnIndex);  // as a user's click

    // Rows. Row numbers here are the list's (the grid model's) rows, also
    // while the table view sees only a window of them (below).

    // Above AThreshold rows the table view is told only a window of ARows
    // rows around the scroll position (Qt's table view keeps a record of
    // every row it is told of), with a scroll bar of the grid's own over
    // every row; focus, selection, keyboard and wheel moves, row numbers and
    // scrolling to a row map between the two. Off (0) unless switched on;
    // to be switched on before columns are added or the selection model is
    // used, as the view's model and selection model are replaced.
    void SetRowWindow(qsizetype AThreshold, int ARows = 10000);
    // The window, while switched on (null otherwise).
    TTbGridRowWindow* RowWindow() const { return window_; }
    bool RowWindowed() const { return window_ && window_->windowed(); }
    // The list's row of an index of the table view's model; -1 when invalid.
    qsizetype LogicalRow(const QModelIndex& AViewIndex) const;
    // The table view's index of a list's row; invalid outside the window.
    QModelIndex ViewIndex(qsizetype ARow, int AColumn) const;
    // The scroll bar over every row, shown while a window is used.
    QScrollBar* RowScrollBar() const { return rowBar_; }

    int FocusedRow() const;  // -1 when none
    int FocusedColumn() const;  // the focused cell's column; -1 when none
    void ClearSelection();
    // The table view's own clear, through the grid: ClearSelection(), so a
    // windowed grid's rows outside its window are cleared as well.
    void clearSelection() { ClearSelection(); }
    void selectAll() override;
    void SetFocusedRow(int ARow);
    bool HasFocusedRow() const { return FocusedRow() >= 0; }
    QList<int> SelectedRows() const;  // in selection order
    int TopRowIndex() const;
    void SetTopRowIndex(int ARow);
    void SelectRow(int ARow, bool ASelected);
    void SelectFocusedRow();
    void SelectFocusedRow(bool ASetFocus);
    void MarkFocusedRowSelected();
    void EnableIfFocused(QAction* AAction) const;

    // The key values of the selected rows: texts joined with "," (Null as
    // empty); integers 0 and above; trimmed non-empty texts.
    QString GetGridSelectedRecords(const QString& AKeyField) const;
    QList<qint64> GetGridSelectedIds(const QString& AKeyField) const;
    QStringList GetGridSelectedTexts(const QString& AKeyField) const;
    QList<QVariant> SelectedValues(const QString& AFieldName) const;
    // The integer key values (0 and above) of all rows of the list.
    QList<qint64> GetGridViewDataRecords(const QString& AKeyField) const;

    // Best fit of all columns over the rows in view, while allowed.
    void ApplyBestFit();
    void HApplyBestFit() { ApplyBestFit(); }

    // Layout in the ini file under the view's name. A stored layout that
    // cannot be used (an unreadable file, a column the view does not have, a
    // value that is no number) is left out with a log line: the view keeps
    // the layout it was built with. False when nothing was restored.
    bool RestoreFromIni();
    bool RestoreFromIni(const QString& AIniFileName);
    void StoreLayoutToIni() const;
    void StoreLayoutToIni(const QString& AIniFileName) const;
    // Gives every column without a name one its stored layout is found by:
    // the view's name and the column's field name, with the least number
    // 1, 2, 3 ... appended that makes it one AIsTaken does not know.
    void NameUnnamedColumns(const std::function<bool(const QString&)>& AIsTaken);

    // Row reordering by drag and drop: the rows take new positions 0, 1, 2 ...
    // in the position field, written through the row source.
    void EnableSortOrderDragAndDrop(const QString& AIdFieldName, const QString& APosFieldName);
    void DisableSortOrderDragAndDrop();
    bool SortOrderDragAndDrop() const { return dragReorder_; }
    const QList<qint64>& DragIdList() const { return FDragIdList; }
    // A drag of the selected rows from the focused row, dropped onto a row:
    // what a mouse drag does, callable by code.
    void StartRowDrag();
    bool DropRowsAt(int ATargetRow);

    // Asked before the focus moves to another row; false keeps it where it is.
    void SetOnCanFocusRecord(std::function<bool(int AFrom, int ATo)> AHandler)
    {
        onCanFocusRecord_ = std::move(AHandler);
    }

    // Typed text of the keyboard search goes to the handler (one key's text
    // at a time) in place of the view's own search.
    void SetOnKeyboardSearch(std::function<void(const QString&)> AHandler)
    {
        onKeyboardSearch_ = std::move(AHandler);
    }
    void keyboardSearch(const QString& ASearch) override;
    // The next right-button release is not handed on (a popup menu that a
    // press opened already).
    void SwitchOffMouseRightButtonUpMessage() { skipRightButtonUp_ = true; }

    // The text the view shows while it has no rows (none: an empty view).
    void SetEmptyText(const QString& AText);
    const QString& EmptyText() const { return emptyText_; }

signals:
    void focusedRowChanged(int row);
    void rowSelectionChanged();
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int pageRows() const;
    // Puts the table view's selection and focus to what the grid keeps.
    void mirrorWindow();
    void updateRowBar();
    void setLogicalTop(qsizetype ATop);
    void scrollToLogical(qsizetype ARow);
    bool windowNeedsMove(qsizetype ATop) const;
    void keepWindowAround(qsizetype ATop);
    void moveFocusTo(qsizetype ARow, Qt::KeyboardModifiers AModifiers);
    void innerScrolled();
    void paintGridLines(const QRegion& ARegion);
    void headerClicked(int logicalIndex);
    // The name each column's layout is stored under.
    QHash<const TTbGridColumn*, QString> layoutKeys() const;
    void showSortIndicator();
    QVariant rowValue(int row, const QString& field) const;

    TTbGridModel* model_;
    TTbGridDelegate* delegate_;
    bool FStoreToIni = true;
    bool FCanApplyBestFit = true;
    bool editable_ = true;
    bool columnSorting_ = true;
    bool skipRightButtonUp_ = false;
    std::function<bool(TTbGridColumn*)> onHeaderClick_;
    std::function<bool(int, int)> onCanFocusRecord_;
    std::function<void(const QString&)> onKeyboardSearch_;
    bool refocusing_ = false;
    // The focus was put back on a row that may not be left.
    bool focusRefused_ = false;
    bool dragReorder_ = false;
    QList<qint64> FDragIdList;
    int FMoveFromIndex = -1;
    QString FIdFieldName;
    QString FPosFieldName;
    QString emptyText_;
    // The window of rows, while switched on.
    TTbGridRowWindow* window_ = nullptr;
    QScrollBar* rowBar_ = nullptr;
    TGridRowRanges selected_;  // the list's rows selected
    qsizetype current_ = -1;  // the list's focused row
    int currentColumn_ = 0;
    qsizetype anchor_ = -1;  // where a range selection by Shift starts
    bool syncing_ = false;
    bool barSyncing_ = false;
    bool movePending_ = false;
};

// The new positions of a drag reorder: the rows of the view in view order
// (their ids and positions), the dragged ids in drag order, the view index
// of the row dropped on and of the focused row when the drag began.
QHash<qint64, int> SortOrderDropPositions(const QList<qint64>& AViewIds,
    const QList<QVariant>& AViewPositions, const QList<qint64>& ADragIds, int ATargetIndex,
    int AMoveFromIndex);

}  // namespace tb
