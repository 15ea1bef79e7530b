/*
 * Shows the current record of a dataset as a two-column property grid, captions on the left and
 * values on the right, with rows grouped under categories. The grid owns the row objects and links
 * them by parent and child pointers; the item model keeps no copy and reads rows, values and looks
 * through the grid whenever the view asks. An edit travels from the view through the model's
 * setData to SetValue, which writes the field and then reports the row as changed so that it is
 * painted again. Column widths follow one of two layouts, picked from the grid's width while
 * automatic width is on. Rows have to be added before a saved layout is restored, because adding
 * one expands all categories again.
 */
#include "platform/grid/VerticalGrid.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/MultiColumnDisplayControl.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

// The rows of the grid as a two-column tree: caption, value.
class TVerticalGridItemModel : public QAbstractItemModel {
public:
    explicit TVerticalGridItemModel(TTbVerticalGrid& AGrid)
        : QAbstractItemModel(&AGrid), FGrid(AGrid)
    {
    }

    // Both cells of a row carry the same row pointer, so the column plays no part here. The
    // pointers stay good while rows are added, since each row is a heap object of its own and
    // FRows merely holds its owner.
    TVGRow* RowOf(const QModelIndex& AIndex) const
    {
        return AIndex.isValid() ? static_cast<TVGRow*>(AIndex.internalPointer()) : nullptr;
    }
    const std::vector<TVGRow*>& Siblings(const TVGRow* ARow) const
    {
        return ARow->FParent ? ARow->FParent->FChildren : FGrid.FTopLevel;
    }
    // Searches the siblings for the row, so the cost grows with the size of its group. A null row,
    // or one not linked into the tree yet, gives an invalid index, which callers have to expect.
    QModelIndex IndexOf(const TVGRow* ARow, int AColumn) const
    {
        if (ARow == nullptr)
            return {};
        const auto& siblings = Siblings(ARow);
        const auto it = std::find(siblings.begin(), siblings.end(), ARow);
        if (it == siblings.end())
            return {};
        return createIndex(int(it - siblings.begin()), AColumn, const_cast<TVGRow*>(ARow));
    }
    // A reset makes the view forget its expanded, spanned and hidden rows as well as the current
    // cell; AddRow sets the first three again afterwards.
    void RowsAdded() { beginResetModel(), endResetModel(); }
    void ValuesChanged()
    {
        for (TVGRow* row : FGrid.Rows())
            if (!row->IsCategory())
                RowChanged(row);
    }
    // Reports both cells, as OnRowLook can change the caption's colour along with the look of the
    // value. A row outside the tree is passed over without a signal.
    void RowChanged(const TVGRow* ARow)
    {
        const QModelIndex first = IndexOf(ARow, 0);
        if (first.isValid())
            emit dataChanged(first, IndexOf(ARow, 1));
    }

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent) const override
    {
        const std::vector<TVGRow*>& rows =
            AParent.isValid() ? RowOf(AParent)->FChildren : FGrid.FTopLevel;
        if (ARow < 0 || ARow >= int(rows.size()) || AColumn < 0 || AColumn > 1)
            return {};
        return createIndex(ARow, AColumn, rows[size_t(ARow)]);
    }
    // Parents are given in column 0, the column rowCount accepts for children; a parent index in
    // column 1 would seem to have none.
    QModelIndex parent(const QModelIndex& AIndex) const override
    {
        const TVGRow* row = RowOf(AIndex);
        return row && row->FParent ? IndexOf(row->FParent, 0) : QModelIndex();
    }
    int rowCount(const QModelIndex& AParent) const override
    {
        if (!AParent.isValid())
            return int(FGrid.FTopLevel.size());
        if (AParent.column() != 0)
            return 0;
        return int(RowOf(AParent)->FChildren.size());
    }
    int columnCount(const QModelIndex&) const override { return 2; }

    Qt::ItemFlags flags(const QModelIndex& AIndex) const override
    {
        const TVGRow* row = RowOf(AIndex);
        if (row == nullptr)
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (row->IsCategory() || AIndex.column() == 0)
            return flags;
        // A value can be changed only when there is a record to write to, so a closed or empty
        // dataset makes the whole value column passive.
        const bool editable = !row->ReadOnly() && FGrid.FDataSet && FGrid.FDataSet->isOpen()
            && !FGrid.FDataSet->isEmpty();
        if (editable) {
            // A check box cell is checkable instead of editable: a click reaches setData with the
            // check state, and no in-place editor opens over the box.
            if (row->Properties() && row->Properties()->isCheckBox())
                flags |= Qt::ItemIsUserCheckable;
            else
                flags |= Qt::ItemIsEditable;
        }
        return flags;
    }

    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        const TVGRow* row = RowOf(AIndex);
        if (row == nullptr)
            return {};
        TTbVerticalGrid::TRowLook look;
        // Runs for each role the view asks about, so several times per painted cell; a handler has
        // to be quick and must not change the rows.
        if (!row->IsCategory() && FGrid.OnRowLook)
            FGrid.OnRowLook(*row, look);
        // Captions and category rows share these answers. A category's second cell shows no text
        // but still gets the bold font and the alternate ground.
        if (AIndex.column() == 0 || row->IsCategory()) {
            switch (ARole) {
            case Qt::DisplayRole:
                return AIndex.column() == 0 ? row->Caption() : QVariant();
            case Qt::FontRole: {
                QFont font = FGrid.font();
                font.setBold(true);
                return font;
            }
            case Qt::ForegroundRole:
                if (look.HighlightCaption)
                    return TTbVerticalGrid::HighlightColor();
                return {};
            case Qt::BackgroundRole:
                return FGrid.palette().alternateBase();
            case Qt::SizeHintRole:
                return SizeHint(*row);
            default:
                return {};
            }
        }
        const QVariant value = FGrid.Value(*row);
        const TTbEditProperties* properties = row->Properties();
        switch (ARole) {
        case Qt::DisplayRole: {
            // The properties format the value first; the handler then receives that finished text,
            // not the raw value.
            QString text = properties ? properties->displayText(value) : value.toString();
            if (FGrid.OnGetDisplayText)
                FGrid.OnGetDisplayText(*row, text);
            return text;
        }
        case Qt::EditRole:
            return value;
        case Qt::CheckStateRole:
            if (properties && properties->isCheckBox())
                return properties->checkState(value);
            return {};
        case Qt::TextAlignmentRole:
            // Values of a property grid line up on the left, numbers too.
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole: {
            QFont font = FGrid.font();
            font.setItalic(look.Italic);
            return font;
        }
        case Qt::ForegroundRole:
            return look.Foreground.isValid() ? QVariant(look.Foreground) : QVariant();
        case Qt::BackgroundRole:
            // A background chosen by the OnRowLook handler wins over the darker ground of
            // read-only rows.
            if (look.Background.isValid())
                return look.Background;
            if (row->ReadOnly()) {
                // Read-only values lie on a darker ground.
                const QColor base = FGrid.palette().base().color();
                // Each channel drops by 20 but not below 0: a base of 255 gives 235, and 12 gives
                // 0. A negative channel would make the colour invalid.
                return QColor(std::max(0, base.red() - 20), std::max(0, base.green() - 20),
                    std::max(0, base.blue() - 20));
            }
            return {};
        case Qt::SizeHintRole:
            return SizeHint(*row);
        default:
            return {};
        }
    }

    // Takes over values from editors and check boxes. The check state is turned into the
    // properties' own checked or unchecked value before it is stored, and the result is
    // SetValue's, so false tells the view that nothing was written.
    bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override
    {
        TVGRow* row = RowOf(AIndex);
        if (row == nullptr || row->IsCategory() || AIndex.column() != 1 || row->ReadOnly())
            return false;
        if (ARole == Qt::CheckStateRole && row->Properties() && row->Properties()->isCheckBox())
            return FGrid.SetValue(
                *row, row->Properties()->checkedValue(Qt::CheckState(AValue.toInt())));
        if (ARole == Qt::EditRole)
            return FGrid.SetValue(*row, AValue);
        return false;
    }

    QVariant headerData(int ASection, Qt::Orientation, int ARole) const override
    {
        if (ARole != Qt::DisplayRole)
            return {};
        return ASection == 0 ? QStringLiteral("Field") : QStringLiteral("Value");
    }

private:
    // Sets the height alone; widths come from the header sections. With a font height of 16 a
    // plain row is 26 high, while a fixed height above 0 is used as it is.
    QVariant SizeHint(const TVGRow& ARow) const
    {
        if (ARow.FixedHeight() > 0)
            return QSize(-1, ARow.FixedHeight());
        // Rows tall enough for an in-place editor.
        return QSize(-1, FGrid.fontMetrics().height() + 10);
    }
    TTbVerticalGrid& FGrid;
};

namespace {

// The delegate of the cells: a multi-line row taller than one line shows
// its value wrapped from the top instead of one clipped line, and its
// caption beside the first line.
class TVGDelegate : public TTbGridDelegate {
public:
    TVGDelegate(TPropertiesOf APropertiesOf, std::function<bool(const QModelIndex&)> AWraps,
        QObject* AParent)
        : TTbGridDelegate(std::move(APropertiesOf), AParent), FWraps(std::move(AWraps))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const override
    {
        // The base fills the option first; the other way round it could overwrite the wrapping and
        // the alignment set below.
        TTbGridDelegate::initStyleOption(AOption, AIndex);
        // The test looks at the row and not at the column, which is how the caption moves to the
        // top together with its wrapped value.
        if (FWraps(AIndex)) {
            AOption->features |= QStyleOptionViewItem::WrapText;
            AOption->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
        }
    }

private:
    std::function<bool(const QModelIndex&)> FWraps;
};

// The view: Tab moves between the visible editor rows' values.
class TVGTreeView : public QTreeView {
public:
    TVGTreeView(TTbVerticalGrid& AGrid, QWidget* AParent) : QTreeView(AParent), FGrid(AGrid) { }
    // Opens the protected rowHeight of QTreeView to GetContentHeight.
    int RowHeightOf(const QModelIndex& AIndex) const { return rowHeight(AIndex); }
    std::function<void(bool AForward)> OnTabOut;

protected:
    // Qt asks for MoveNext and MovePrevious on Tab and Backtab, also when one of these keys closes
    // an editor. The target is the value cell of the next row; with no row left the current cell
    // stays and OnTabOut tells the owner, who may move the focus on.
    QModelIndex moveCursor(CursorAction ACursorAction, Qt::KeyboardModifiers AModifiers) override
    {
        if (ACursorAction != MoveNext && ACursorAction != MovePrevious)
            return QTreeView::moveCursor(ACursorAction, AModifiers);
        const bool forward = ACursorAction == MoveNext;
        TVGRow* next = FGrid.NextRow(FGrid.FocusedRow(), forward);
        if (next == nullptr) {
            if (OnTabOut)
                OnTabOut(forward);
            return currentIndex();
        }
        const auto* items = static_cast<TVerticalGridItemModel*>(model());
        return items->IndexOf(next, 1);
    }
    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        // Qt's own handling of the release comes first, so the handler finds the view's state
        // already settled.
        QTreeView::mouseReleaseEvent(AEvent);
        if (AEvent->button() == Qt::LeftButton && FGrid.OnLeftMouseUp)
            FGrid.OnLeftMouseUp();
    }

private:
    TTbVerticalGrid& FGrid;
};

}  // namespace

TTbVerticalGrid::TTbVerticalGrid(QWidget* AParent, const QString& AName) : QWidget(AParent)
{
    setObjectName(AName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TVGTreeView(*this, this);
    FView = view;
    FView->setObjectName(AName + QStringLiteral("Control"));
    FModel = new TVerticalGridItemModel(*this);
    // Has to come before the header calls and the connection below: the sections exist only once a
    // model is set, and setModel creates the selection model whose signal is used. Setting another
    // model later would leave that connection on the old one.
    FView->setModel(FModel);
    FView->setItemDelegate(new TVGDelegate(
        [this](const QModelIndex& AIndex) -> const TTbEditProperties* {
            const TVGRow* row = FModel->RowOf(AIndex);
            // Caption cells get no properties, so the delegate treats them as plain text.
            return row && AIndex.column() == 1 ? row->Properties() : nullptr;
        },
        [this](const QModelIndex& AIndex) {
            const TVGRow* row = FModel->RowOf(AIndex);
            // Compares with the height of a one-line row: at a font height of 16 a multi-line row
            // wraps from 27 upwards, and at 26 it stays a single line.
            return row && !row->IsCategory() && row->Properties() && row->Properties()->multiLine()
                && row->FixedHeight() > fontMetrics().height() + 10;
        },
        FView));
    FView->header()->hide();
    FView->setRootIsDecorated(true);
    FView->setIndentation(12);
    FView->setUniformRowHeights(false);
    FView->setAllColumnsShowFocus(false);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setSelectionBehavior(QAbstractItemView::SelectItems);
    // One click opens the in-place editor.
    FView->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FView->header()->setMinimumSectionSize(40);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->header()->resizeSection(0, kRowHeaderWidth);
    // The filter on the view catches key presses, the one on the viewport catches resizes;
    // eventFilter tells them apart by the object.
    FView->installEventFilter(this);
    FView->viewport()->installEventFilter(this);
    layout->addWidget(FView);
    // A click on a caption goes to the row's value.
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& ACurrent) {
            const TVGRow* row = FModel->RowOf(ACurrent);
            // Setting the current index here raises the same signal again, this time for column 1,
            // where the test fails and the chain ends. Categories keep the focus on their caption,
            // having no value to go to.
            if (row && !row->IsCategory() && ACurrent.column() == 0)
                FView->setCurrentIndex(FModel->IndexOf(row, 1));
        });
    // Leaving by Tab is reported through OnKeyDown as well, with Shift added for Backtab. The
    // handler's answer is not used here, since the cursor has already stayed in place.
    view->OnTabOut = [this](bool AForward) {
        if (OnKeyDown)
            OnKeyDown(AForward ? Qt::Key_Tab : Qt::Key_Backtab,
                AForward ? Qt::NoModifier : Qt::ShiftModifier);
    };
    // Comes last, because it measures the header section and sizes the value column.
    SetEditRowAutoWidth(true);
}

TTbVerticalGrid::~TTbVerticalGrid()
{
    // The view and its delegate go first: they read the rows.
    delete FView;
    // RefreshValues and eventFilter test this pointer, and both can still be reached while the
    // rest of the grid is torn down.
    FView = nullptr;
}

void TTbVerticalGrid::SetDataSet(TDataSet* ADataSet)
{
    FDataSet = ADataSet;
    RefreshValues();
}

// Inside BeginUpdate and EndUpdate the request is dropped, not queued; the outermost EndUpdate
// repaints the values anyway.
void TTbVerticalGrid::RefreshValues()
{
    if (FUpdating == 0 && FView)
        FModel->ValuesChanged();
}

void TTbVerticalGrid::BeginUpdate()
{
    ++FUpdating;
}

// Calls nest: after two BeginUpdate calls the first EndUpdate only counts down and the second
// refreshes. A surplus EndUpdate is ignored, so the counter cannot go below 0.
void TTbVerticalGrid::EndUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0)
        FModel->ValuesChanged();
}

// Takes ownership in FRows; FTopLevel and FChildren hold plain pointers. FParent must be set
// before the call, as it decides which of the two lists receives the row.
TVGRow* TTbVerticalGrid::AddRow(std::unique_ptr<TVGRow> ARow)
{
    TVGRow* row = ARow.get();
    FRows.push_back(std::move(ARow));
    if (row->FParent)
        row->FParent->FChildren.push_back(row);
    else
        FTopLevel.push_back(row);
    // The row is linked by now, so the view finds it when it reads the model again after the
    // reset.
    FModel->RowsAdded();
    // This also opens categories the user had collapsed.
    FView->expandAll();
    // A category's caption spans both columns. The empty parent passed here means the top level,
    // where CreateCategory puts its rows.
    for (const auto& r : FRows)
        if (r->IsCategory())
            FView->setFirstColumnSpanned(FModel->IndexOf(r.get(), 0).row(), {}, true);
    // Hidden rows are known to the view by index and lost in the reset, so they are hidden again
    // from the flag each row keeps.
    for (const auto& r : FRows)
        if (!r->Visible())
            FView->setRowHidden(FModel->IndexOf(r.get(), 0).row(),
                FModel->parent(FModel->IndexOf(r.get(), 0)), true);
    return row;
}

// The new category becomes the parent for the CreateRow calls that follow, until the next category
// is made; rows created before the first one lie at the top level.
TVGRow* TTbVerticalGrid::CreateCategory(const QString& ACaption)
{
    auto row = std::make_unique<TVGRow>();
    row->FCategory = true;
    row->FCaption = ACaption;
    FCurrentCategory = AddRow(std::move(row));
    return FCurrentCategory;
}

bool TTbVerticalGrid::CreateRow(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, bool AReadOnly, const QString& ACaption)
{
    // Clearing the current row matters: a SetCurrentRowHeight or SetCurrentRowLines call after a
    // refused row then does nothing, instead of resizing the row before it.
    if (AFieldName.trimmed().isEmpty()) {
        FCurrentRow = nullptr;
        return false;
    }
    auto row = std::make_unique<TVGRow>();
    row->FFieldName = AFieldName;
    row->FCaption = ACaption;
    row->FParent = FCurrentCategory;
    if (AEditPropertiesClass)
        row->FProperties = AEditPropertiesClass();
    FCurrentRow = AddRow(std::move(row));
    // Goes through SetReadOnly and not straight to the flag, so that a read-only row also loses
    // its editor buttons.
    SetReadOnly(FCurrentRow, AReadOnly);
    return true;
}

void TTbVerticalGrid::SetRowEditProperties(TVGRow* ARow, TEditPropertiesClass AEditPropertiesClass)
{
    if (ARow == nullptr || ARow->IsCategory())
        return;
    ARow->FProperties = AEditPropertiesClass ? AEditPropertiesClass() : nullptr;
    // New properties may bring buttons of their own; applying the flag again removes them from a
    // read-only row and repaints it.
    SetReadOnly(ARow, ARow->FReadOnly);
}

void TTbVerticalGrid::SetRowEditProperties(
    TVGRow* ARow, std::unique_ptr<TTbEditProperties> AProperties)
{
    if (ARow == nullptr || ARow->IsCategory())
        return;
    ARow->FProperties = std::move(AProperties);
    // Needed for the same reason as in the overload above: the flag belongs to the row and
    // outlasts its properties.
    SetReadOnly(ARow, ARow->FReadOnly);
}

// Works one way for the buttons: going back to writable does not restore those removed. New
// properties have to be set for that.
void TTbVerticalGrid::SetReadOnly(TVGRow* ARow, bool AReadOnly)
{
    if (ARow == nullptr)
        return;
    ARow->FReadOnly = AReadOnly;
    if (AReadOnly && ARow->FProperties)
        ARow->FProperties->removeButtons();
    FModel->RowChanged(ARow);
}

// Acts on the row made last by CreateRow. A height of 0 or less brings back the default height, as
// SizeHint and GetContentHeight look only at values above 0.
void TTbVerticalGrid::SetCurrentRowHeight(int AHeight)
{
    if (FCurrentRow == nullptr)
        return;
    FCurrentRow->FFixedHeight = AHeight;
    FModel->RowChanged(FCurrentRow);
}

// With a line spacing of 16, three lines give 3 * 16 + 10 = 58, enough to pass the wrapping test
// of the delegate.
void TTbVerticalGrid::SetCurrentRowLines(int ALines)
{
    // The padding of a one-line row, which is tall enough for its editor.
    SetCurrentRowHeight(fontMetrics().lineSpacing() * ALines + 10);
}

void TTbVerticalGrid::SetRowVisible(TVGRow* ARow, bool AVisible)
{
    if (ARow == nullptr || ARow->FVisible == AVisible)
        return;
    ARow->FVisible = AVisible;
    const QModelIndex index = FModel->IndexOf(ARow, 0);
    FView->setRowHidden(index.row(), FModel->parent(index), !AVisible);
}

// Lists rows from top to bottom, each category before its own rows. Two levels are walked; a row
// nested deeper would be left out. The saved layout numbers the categories by this order.
QList<TVGRow*> TTbVerticalGrid::Rows() const
{
    QList<TVGRow*> rows;
    for (TVGRow* top : FTopLevel) {
        rows.append(top);
        for (TVGRow* child : top->FChildren)
            rows.append(child);
    }
    return rows;
}

// Adds up the rows whose own flag is visible; whether their category is expanded is not asked. The
// band interval is added to rows of default height and not to those of fixed height.
int TTbVerticalGrid::GetContentHeight() const
{
    const auto* view = static_cast<const TVGTreeView*>(FView);
    int height = 0;
    for (const TVGRow* row : Rows()) {
        if (!row->Visible())
            continue;
        if (row->FixedHeight() > 0) {
            height += row->FixedHeight();
            continue;
        }
        const QModelIndex index = FModel->IndexOf(row, 0);
        int rowHeight = view->RowHeightOf(index);
        // The view may have no height for a row it has not laid out yet; the size hint stands in
        // for it.
        if (rowHeight <= 0)
            rowHeight = view->sizeHintForIndex(index).height();
        height += rowHeight + kBandInterval;
    }
    return height;
}

void TTbVerticalGrid::ApplyLayout()
{
    // Single-record layout: the value column takes the remaining width. It
    // is set here, on every resize of the view, not left to a stretching
    // header: a hidden header is never laid out again, and its stretched
    // column kept the width of the wider layout past the view's edge.
    QHeaderView* header = FView->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(
        1, FSingleRecordLayout ? QHeaderView::Fixed : QHeaderView::Interactive);
    // With a viewport of 300 and a caption column of 120 the value column gets 180. It never falls
    // below 40, even when the captions fill the view.
    header->resizeSection(1,
        FSingleRecordLayout ? std::max(40, FView->viewport()->width() - RowHeaderWidth())
                            : FValueWidth);
}

void TTbVerticalGrid::SetEditRowAutoWidth(bool AValue)
{
    FEditRowAutoWidth = AValue;
    // Switching the automatic width off fixes the single-record layout. Switching it on starts
    // from the wide layout, and ApplyAutoWidth goes back to the single one at once if the grid is
    // too narrow.
    FSingleRecordLayout = !AValue;
    ApplyLayout();
    ApplyAutoWidth();
}

int TTbVerticalGrid::RowHeaderWidth() const
{
    return FView->header()->sectionSize(0);
}

void TTbVerticalGrid::SetRowHeaderWidth(int AWidth)
{
    FView->header()->resizeSection(0, std::max(kRowHeaderMinWidth, AWidth));
    ApplyAutoWidth();
    // ApplyAutoWidth sets the columns only when the layout changes. In an unchanged single-record
    // layout the value column still has to take up the space the captions gained or gave back.
    if (FSingleRecordLayout)
        ApplyLayout();
}

void TTbVerticalGrid::SetValueWidth(int AWidth)
{
    FValueWidth = std::max(40, AWidth);
    // In the single-record layout the width is just remembered: it sets the point where the layout
    // switches and is what SaveLayout stores.
    if (!FSingleRecordLayout)
        FView->header()->resizeSection(1, FValueWidth);
    ApplyAutoWidth();
}

void TTbVerticalGrid::ApplyAutoWidth()
{
    if (!FEditRowAutoWidth)
        return;
    // With 150 for the captions and 200 for the values, a grid 349 wide uses the single-record
    // layout and one 350 wide the wide one.
    const bool single = width() < RowHeaderWidth() + FValueWidth;
    if (single == FSingleRecordLayout)
        return;
    FSingleRecordLayout = single;
    ApplyLayout();
}

void TTbVerticalGrid::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    ApplyAutoWidth();
}

bool TTbVerticalGrid::eventFilter(QObject* AObject, QEvent* AEvent)
{
    // The value column is fitted on the viewport's own resize, because its width is what
    // ApplyLayout measures; the grid's resizeEvent decides only between the layouts.
    if (AEvent->type() == QEvent::Resize && FSingleRecordLayout && FView
        && AObject == FView->viewport())
        ApplyLayout();
    if (AObject == FView && AEvent->type() == QEvent::KeyPress && OnKeyDown) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        // Tab and Backtab are left to the view, whose moveCursor reports them once no row is left.
        // For other keys a handler that returns true keeps the key from the view.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab
            && OnKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(AObject, AEvent);
}

void TTbVerticalGrid::FocusRow(TVGRow* ARow, bool AOpenEditor)
{
    if (ARow == nullptr || ARow->IsCategory())
        return;
    const QModelIndex index = FModel->IndexOf(ARow, 1);
    // The focus is set before the cell: the move can open an editor that takes the focus, and a
    // later setFocus would pull it away again.
    FView->setFocus();
    FView->setCurrentIndex(index);
    // Moving there may have opened the cell already (one click opens one).
    if (AOpenEditor && (FModel->flags(index) & Qt::ItemIsEditable) && !FView->indexWidget(index))
        FView->edit(index);
}

// Null when no cell is current; the result may also be a category.
TVGRow* TTbVerticalGrid::FocusedRow() const
{
    return FModel->RowOf(FView->currentIndex());
}

TVGRow* TTbVerticalGrid::NextRow(TVGRow* ARow, bool AForward) const
{
    QList<TVGRow*> rows;
    for (TVGRow* row : Rows())
        if (!row->IsCategory() && row->Visible())
            rows.append(row);
    if (rows.isEmpty())
        return nullptr;
    const qsizetype at = rows.indexOf(ARow);
    // A row not in the list, such as null or a focused category, starts from the end that fits the
    // direction.
    if (at < 0)
        return AForward ? rows.first() : rows.last();
    // There is no wrapping round: with three rows, going forward from position 2 gives 3 and so
    // null, which the view takes as leaving the grid.
    const qsizetype next = at + (AForward ? 1 : -1);
    return next >= 0 && next < rows.size() ? rows.at(next) : nullptr;
}

QVariant TTbVerticalGrid::Value(const TVGRow& ARow) const
{
    if (FDataSet == nullptr || !FDataSet->isOpen() || FDataSet->isEmpty() || ARow.IsCategory())
        return {};
    const TDataField* field = FDataSet->findField(ARow.FieldName());
    return field ? field->value() : QVariant();
}

// Returns false when nothing can be written and true when the value is stored or was the same
// already. An unchanged value leaves the dataset alone and calls no handler.
bool TTbVerticalGrid::SetValue(TVGRow& ARow, const QVariant& AValue)
{
    if (FDataSet == nullptr || !FDataSet->isOpen() || FDataSet->isEmpty() || ARow.ReadOnly())
        return false;
    TDataField* field = FDataSet->findField(ARow.FieldName());
    if (field == nullptr)
        return false;
    QVariant value = AValue;
    // An emptied text cell is an empty text, not Null.
    if (value.isNull() && field->value().typeId() == QMetaType::QString)
        value = QString();
    // Comparing the null state as well keeps a change between Null and a value that compares equal
    // to it from being dropped.
    if (value == field->value() && value.isNull() == field->value().isNull())
        return true;
    // Posts only an edit begun here. If the record was being edited already, the value joins that
    // edit and posting stays with whoever began it.
    const bool wasEditing = FDataSet->isEditing();
    if (!wasEditing)
        FDataSet->edit();
    field->setValue(value);
    if (!wasEditing)
        FDataSet->post();
    FModel->RowChanged(&ARow);
    if (OnValueChanged)
        OnValueChanged(ARow);
    return true;
}

bool TTbVerticalGrid::IsCategoryExpanded(const TVGRow* ACategory) const
{
    return ACategory && FView->isExpanded(FModel->IndexOf(ACategory, 0));
}

void TTbVerticalGrid::SetCategoryExpanded(TVGRow* ACategory, bool AExpanded)
{
    if (ACategory && ACategory->IsCategory())
        FView->setExpanded(FModel->IndexOf(ACategory, 0), AExpanded);
}

void TTbVerticalGrid::RestoreLayout(const QString& APrefix, const TReadValue& ARead)
{
    const QString prefix = APrefix + SettingsNameSuffix;
    // A stored value that is no width (a file edited by hand) keeps the current one.
    const auto width = [&](const QString& AName, int ACurrent) {
        bool ok = false;
        const int stored = ARead(prefix + AName, ACurrent).toString().trimmed().toInt(&ok);
        // "250" is taken, while "abc", "0", "-5" and "200000" are logged and replaced by the
        // current width. A small but valid number is raised by the setters, so a stored value
        // width of 10 becomes 40.
        if (ok && stored > 0 && stored <= 100000)
            return stored;
        GridErrorLog(QStringLiteral("TTbVerticalGrid.RestoreLayout"),
            QStringLiteral("The stored value of \"%1\" is no width; it stays %2")
                .arg(prefix + AName)
                .arg(ACurrent));
        return ACurrent;
    };
    SetRowHeaderWidth(width(QStringLiteral("RowHeaderWidth"), RowHeaderWidth()));
    SetValueWidth(width(QStringLiteral("ValueWidth"), FValueWidth));
    int n = 0;
    for (TVGRow* row : Rows()) {
        if (!row->IsCategory())
            continue;
        // Categories are matched by position, not caption: the second one reads CatRowExpanded_1,
        // so inserting a category shifts the stored states after it. Case and outer blanks do not
        // matter, and text other than true or false leaves the category as it is.
        const QString stored =
            ARead(prefix + QStringLiteral("CatRowExpanded_") + QString::number(n++),
                IsCategoryExpanded(row))
                .toString()
                .trimmed()
                .toLower();
        if (stored == QLatin1String("true") || stored == QLatin1String("false"))
            SetCategoryExpanded(row, stored == QLatin1String("true"));
    }
}

void TTbVerticalGrid::SaveLayout(const QString& APrefix, const TWriteValue& AWrite) const
{
    const QString prefix = APrefix + SettingsNameSuffix;
    AWrite(prefix + QStringLiteral("RowHeaderWidth"), RowHeaderWidth());
    // Stores the wanted width and not the section's present size, which in the single-record
    // layout is merely the space left over.
    AWrite(prefix + QStringLiteral("ValueWidth"), FValueWidth);
    int n = 0;
    for (const TVGRow* row : Rows())
        if (row->IsCategory())
            AWrite(prefix + QStringLiteral("CatRowExpanded_") + QString::number(n++),
                IsCategoryExpanded(row));
}

}  // namespace tb
