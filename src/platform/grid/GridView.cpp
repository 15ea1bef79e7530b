/*
 * Shows a TTbGridModel as a table and adds column layouts, sort marks and drag reordering. Without
 * a row window Qt's own selection and focus are used. While the view is windowed, selected_,
 * current_ and anchor_ hold that state in list rows. Changes made through Qt come in by
 * selectionChanged and currentChanged; changes made here go out through mirrorWindow, with
 * syncing_ set so that they do not echo. setLogicalTop moves the window and both scroll bars,
 * guarded by barSyncing_. Layouts are stored by column name in an ini file.
 */
#include "platform/grid/GridView.h"

#include "platform/grid/EditProperties.h"
#include "platform/grid/MultiColumnDisplayControl.h"
#include "platform/grid/PlainTextGlyphs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace tb {

namespace {

// No name and an empty name differ: LayoutIniFileName asks the provider only while no name has
// been set here.
std::optional<QString>& layoutIniFile()
{
    static std::optional<QString> file;
    return file;
}

QIcon& editGlyphPicture()
{
    static QIcon glyph;
    return glyph;
}

std::function<QIcon()>& editGlyphProvider()
{
    static std::function<QIcon()> provider;
    return provider;
}

std::function<QString()>& layoutIniFileProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// These codes are written to the layout file and read back in RestoreFromIni; changing them would
// misread layouts already stored.
int sortCode(TGridSortOrder order)
{
    return order == TGridSortOrder::Ascending ? 1 : order == TGridSortOrder::Descending ? 2 : 0;
}

// One column's stored state, read and checked before anything is applied.
struct TStoredColumnLayout {
    TTbGridColumn* column = nullptr;
    int width = -1;
    std::optional<int> sort;
    std::optional<bool> visible;
};

// out receives the number even when the range check fails, and 0 when the text is no number, so
// the caller must go by the result. RestoreFromIni can read straight into its record because a
// false result drops the whole layout.
bool storedInteger(const QVariant& value, int low, int high, int& out)
{
    bool ok = false;
    out = value.toString().trimmed().toInt(&ok);
    return ok && out >= low && out <= high;
}

bool storedBoolean(const QVariant& value, bool& out)
{
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        out = true;
    else if (text == QLatin1String("false") || text == QLatin1String("0"))
        out = false;
    else
        return false;
    return true;
}

// Goes through the text, so the integer 42 and the string " 42 " give the same number. Null leaves
// out untouched, which is why callers start it at -1.
bool integerOf(const QVariant& value, qint64& out)
{
    if (value.isNull())
        return false;
    bool ok = false;
    out = value.toString().trimmed().toLongLong(&ok);
    return ok;
}

// The row numbers down the grid's left side. The table view asks for the
// header's width at every layout, and the header's own answer, whenever rows
// came or went, lays out the numbers of the first and the last hundred rows
// in the style's header section: a large part of opening a list, again as
// each block of a streamed result arrives. A row number is as wide as its
// digits when the font's digits are all of one width (the usual figures):
// the first row and the last ten (every last digit) give the same width.
// Another font is measured the header's own way.
class TTbGridRowHeader final : public QHeaderView {
public:
    explicit TTbGridRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As the table view's own row header.
        setSectionsClickable(true);
        setHighlightSections(true);
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { hintValid_ = false; });
    }

    void setModel(QAbstractItemModel* model) override
    {
        QHeaderView::setModel(model);
        hintValid_ = false;
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation) {
                    // A column's caption leaves the row numbers as they are.
                    if (orientation == Qt::Vertical)
                        hintValid_ = false;
                });
    }

    // The cached hint holds while the section count and the hidden count stay as measured and
    // hintValid_ was not cleared. With 1000 shown rows it measures section 0 and then 999 down to
    // 990, ten numbers in a row that end in ten different digits, instead of two hundred sections.
    QSize sizeHint() const override
    {
        const int sections = count();
        if (hintValid_ && hintSections_ == sections && hintHidden_ == hiddenSectionCount())
            return hint_;
        int first = 0;
        while (first < sections && isSectionHidden(first))
            ++first;
        // No row shown: nothing to measure, the header's own answer is cheap.
        if (first == sections || !digitsOfOneWidth())
            return QHeaderView::sizeHint();
        QSize hint = sectionSizeFromContents(first);
        // A window of a longer list measures the numbers of the list's last
        // rows: the header keeps its width wherever the window is.
        auto* window = qobject_cast<TTbGridRowWindow*>(model());
        // Switched on after the first row was measured with its own number, and off again below:
        // left on, the header would go on showing the numbers of the last rows.
        if (window && window->windowed())
            window->setNumbersOfLastRows(true);
        for (int row = sections - 1, measured = 0; row > first && measured < 10; --row) {
            if (isSectionHidden(row))
                continue;
            ++measured;
            hint = hint.expandedTo(sectionSizeFromContents(row));
        }
        if (window)
            window->setNumbersOfLastRows(false);
        hint_ = hint;
        hintSections_ = sections;
        hintHidden_ = hiddenSectionCount();
        hintValid_ = true;
        return hint_;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            hintValid_ = false;
        return QHeaderView::event(event);
    }

private:
    // The header's text in its own font and in bold (a highlighted section's).
    bool digitsOfOneWidth() const
    {
        // Both faces are checked because digits that are even in the plain face but not in the
        // bold one would make the short measure wrong for a highlighted row.
        QFont bold = font();
        bold.setBold(true);
        for (const QFont& face : {font(), bold}) {
            const QFontMetrics metrics(face);
            const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
            for (char digit = '1'; digit <= '9'; ++digit)
                if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero)
                    return false;
        }
        return true;
    }

    mutable QSize hint_;
    mutable int hintSections_ = -1;
    mutable int hintHidden_ = -1;
    mutable bool hintValid_ = false;
};

// The selection model of a windowed grid: a selection cleared in the table
// view clears the rows selected outside the window too (the rows inside
// follow the selection's change; a clearSelection() with nothing selected
// inside the window leaves them: ClearSelection()).
class TTbGridSelectionModel final : public QItemSelectionModel {
public:
    TTbGridSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<void()> cleared,
        const bool& syncing)
        : QItemSelectionModel(model, parent), cleared_(std::move(cleared)), syncing_(syncing)
    {
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        // ClearAndSelect contains the Clear flag, so a plain click drops the rows selected outside
        // the window too, while Select or Toggle keeps them. While the grid mirrors its own rows,
        // syncing_ is set and nothing is dropped.
        if ((command & Clear) && !syncing_)
            cleared_();
        QItemSelectionModel::select(selection, command);
    }
    void clear() override
    {
        // Not on a reset of the model (signals blocked): the grid keeps its
        // rows' selection over a window's reset.
        if (!syncing_ && !signalsBlocked())
            cleared_();
        QItemSelectionModel::clear();
    }

private:
    std::function<void()> cleared_;
    const bool& syncing_;
};

}  // namespace

TTbGridDBTableView::TTbGridDBTableView(QWidget* parent)
    : QTableView(parent), model_(new TTbGridModel(this))
{
    delegate_ = new TTbGridDelegate(
        [this](const QModelIndex& index) -> const TTbEditProperties* {
            // The delegate may ask with an index of the window, whose row counts from the window's
            // offset, but the model needs the list's row. At offset 500, window row 3 is row 503.
            return model_->cellProperties(index.model() == model_
                    ? index
                    : model_->index(int(LogicalRow(index)), index.column()));
        },
        this);
    setItemDelegate(delegate_);
    setVerticalHeader(new TTbGridRowHeader(this));
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    // The grid keeps its place between the cells, but its solid lines are
    // filled by paintGridLines, not stroked by the table view (another
    // grid style is the table view's own again).
    setGridStyle(Qt::NoPen);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(
        horizontalHeader(), &QHeaderView::sectionClicked, this, &TTbGridDBTableView::headerClicked);
    connect(
        horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            TTbGridColumn* column = model_->column(logical);
            if (!column)
                return;
            // A shown column never gets narrower than its least width (a
            // hidden one has none); the resize below comes back here once.
            if (size > 0 && size < column->minWidth()) {
                // A drag to 10 with a least width of 40 ends here: the resize to 40 sends the
                // signal again, and that call stores 40.
                horizontalHeader()->resizeSection(logical, column->minWidth());
                return;
            }
            // Hiding gives the section no size: the column keeps the width
            // it shows with again (and is stored with).
            if (size > 0)
                column->setWidthState(size);
        });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { showSortIndicator(); });
}

TTbGridDBTableView::~TTbGridDBTableView()
{
    if (FStoreToIni) {
        // An exception leaving a destructor would end the program, so a failed store is only
        // logged. The model and the header can still be read here: as child objects they are
        // destroyed after this body.
        try {
            StoreLayoutToIni();
        } catch (const std::exception& e) {
            GridErrorLog(QStringLiteral("TTbGridDBTableView.Destroy"), QString::fromUtf8(e.what()));
        }
    }
}

void TTbGridDBTableView::SetLayoutIniFileName(const QString& AFileName)
{
    layoutIniFile() = AFileName;
}

void TTbGridDBTableView::SetEditGlyphPicture(const QIcon& AGlyph)
{
    // Drops a provider not yet asked; otherwise EditGlyphPicture would replace this picture on its
    // next use.
    editGlyphProvider() = nullptr;
    editGlyphPicture() = AGlyph;
}

void TTbGridDBTableView::SetEditGlyphPictureProvider(std::function<QIcon()> AProvider)
{
    editGlyphPicture() = QIcon();
    editGlyphProvider() = std::move(AProvider);
}

const QIcon& TTbGridDBTableView::EditGlyphPicture()
{
    // Made on first use: a picture needs the application object, which the
    // program creates after it registered the provider.
    if (editGlyphProvider()) {
        editGlyphPicture() = editGlyphProvider()();
        editGlyphProvider() = nullptr;
    }
    return editGlyphPicture();
}

void TTbGridDBTableView::SetLayoutIniFileProvider(std::function<QString()> AProvider)
{
    layoutIniFileProvider() = std::move(AProvider);
}

QString TTbGridDBTableView::LayoutIniFileName()
{
    if (layoutIniFile())
        return *layoutIniFile();
    // Unlike the picture's provider, this one is asked again on each call, so the name may change
    // while the program runs.
    return layoutIniFileProvider() ? layoutIniFileProvider()() : QString();
}

// Gives a column without a name the view's name plus its field name, then numbers it until the
// name is free: a second column on ID in the view Orders becomes OrdersID1. Names given earlier in
// the loop are seen too, as taken() reads the columns afresh.
void TTbGridDBTableView::NameUnnamedColumns(const std::function<bool(const QString&)>& AIsTaken)
{
    for (TTbGridColumn* column : model_->columns()) {
        if (!column->objectName().trimmed().isEmpty())
            continue;
        const QString base = objectName() + column->fieldName();
        QString name = base;
        const auto taken = [&](const QString& candidate) {
            for (const TTbGridColumn* other : model_->columns()) {
                if (other->objectName() == candidate)
                    return true;
            }
            return AIsTaken && AIsTaken(candidate);
        };
        for (int number = 1; taken(name); ++number)
            name = base + QString::number(number);
        column->setObjectName(name);
    }
}

QHash<const TTbGridColumn*, QString> TTbGridDBTableView::layoutKeys() const
{
    // A column without a name yet is stored under the name it gets by the
    // naming rule among the columns of this view.
    QSet<QString> taken;
    // The names already given are gathered first, so that a made-up name cannot clash with a named
    // column further on. The rule has to stay in step with NameUnnamedColumns, or a layout stored
    // before the naming would not be found after it.
    for (const TTbGridColumn* column : model_->columns()) {
        if (!column->objectName().trimmed().isEmpty())
            taken.insert(column->objectName());
    }
    QHash<const TTbGridColumn*, QString> keys;
    for (const TTbGridColumn* column : model_->columns()) {
        QString name = column->objectName();
        if (name.trimmed().isEmpty()) {
            const QString base = objectName() + column->fieldName();
            name = base;
            for (int number = 1; taken.contains(name); ++number)
                name = base + QString::number(number);
            taken.insert(name);
        }
        keys.insert(column, name);
    }
    return keys;
}

void TTbGridDBTableView::SetEditable(bool AOn)
{
    editable_ = AOn;
    model_->setReadOnly(!AOn);
}

TTbGridColumn* TTbGridDBTableView::AddColumn(const QString& AFieldName)
{
    auto column = std::make_unique<TTbGridColumn>(AFieldName);
    column->setCaption(AFieldName);
    TTbGridColumn* added = model_->addColumn(std::move(column));
    const int logical = model_->columnIndex(added);
    // The header section exists only after the column is in the model, and it starts at a size of
    // the header's, not at the column's width.
    horizontalHeader()->resizeSection(logical, added->width());
    return added;
}

QList<TTbGridColumn*> TTbGridDBTableView::AddColumns(const QStringList& AFieldNames)
{
    std::vector<std::unique_ptr<TTbGridColumn>> columns;
    columns.reserve(static_cast<size_t>(AFieldNames.size()));
    for (const QString& field : AFieldNames) {
        columns.push_back(std::make_unique<TTbGridColumn>(field));
        columns.back()->setCaption(field);
    }
    const QList<TTbGridColumn*> added = model_->addColumns(std::move(columns));
    for (TTbGridColumn* column : added)
        horizontalHeader()->resizeSection(model_->columnIndex(column), column->width());
    return added;
}

void TTbGridDBTableView::RemoveColumn(TTbGridColumn* AColumn)
{
    model_->removeColumnAt(model_->columnIndex(AColumn));
}

// Hidden columns are included, as the header counts their sections as well. StoreLayoutToIni
// relies on this to keep the place of a hidden column.
QList<TTbGridColumn*> TTbGridDBTableView::ColumnsInDisplayOrder() const
{
    QList<TTbGridColumn*> result;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        if (TTbGridColumn* column = model_->column(header->logicalIndex(visual)))
            result.append(column);
    }
    return result;
}

void TTbGridDBTableView::SetColumnVisible(TTbGridColumn* AColumn, bool AVisible)
{
    const int logical = model_->columnIndex(AColumn);
    if (logical < 0)
        return;
    AColumn->setVisibleState(AVisible);
    setColumnHidden(logical, !AVisible);
}

void TTbGridDBTableView::SetColumnWidth(TTbGridColumn* AColumn, int AWidth)
{
    const int logical = model_->columnIndex(AColumn);
    if (logical < 0)
        return;
    // Set here directly because the header sends no sectionResized for a hidden section or an
    // unchanged size, and then the handler in the constructor would not store the width.
    AColumn->setWidthState(AWidth);
    horizontalHeader()->resizeSection(logical, AWidth);
}

void TTbGridDBTableView::SetColumnMinWidth(TTbGridColumn* AColumn, int AWidth)
{
    AColumn->setMinWidth(AWidth);
    const int logical = model_->columnIndex(AColumn);
    // A hidden column is left alone: its section has size 0 and would otherwise look too narrow.
    if (logical >= 0 && !isColumnHidden(logical)
        && horizontalHeader()->sectionSize(logical) < AColumn->minWidth())
        SetColumnWidth(AColumn, AColumn->minWidth());
}

void TTbGridDBTableView::MoveColumn(int AFrom, int AToIndex)
{
    QHeaderView* header = horizontalHeader();
    if (AFrom < 0 || AFrom >= header->count() || AToIndex < 0 || AToIndex >= header->count())
        return;
    header->moveSection(AFrom, AToIndex);
}

int TTbGridDBTableView::GetColIdx(const QString& AFieldName) const
{
    return model_->columnOfField(AFieldName, Qt::CaseSensitive);
}

int TTbGridDBTableView::GetColumnIndexByDbFieldName(const QString& AFieldName) const
{
    return model_->columnOfField(AFieldName, Qt::CaseInsensitive);
}

void TTbGridDBTableView::HRemoveColumns(const std::function<bool(TTbGridColumn*)>& APredicate)
{
    // From the last column down: removing column 5 leaves 0 to 4 where they are, so none is
    // skipped.
    for (int i = model_->columnCount() - 1; i >= 0; --i) {
        if (APredicate(model_->column(i)))
            model_->removeColumnAt(i);
    }
}

// Marks one column as sorted and clears the marks of the others; a null AColumn clears them all.
// The rows are not sorted here, only the header's arrow follows.
void TTbGridDBTableView::SetSortOrder(TTbGridColumn* AColumn, TGridSortOrder AOrder)
{
    for (TTbGridColumn* column : model_->columns())
        column->setSortOrder(column == AColumn ? AOrder : TGridSortOrder::None);
    showSortIndicator();
}

TTbGridColumn* TTbGridDBTableView::SortedColumn() const
{
    for (TTbGridColumn* column : ColumnsInDisplayOrder()) {
        if (column->sortOrder() != TGridSortOrder::None)
            return column;
    }
    return nullptr;
}

void TTbGridDBTableView::showSortIndicator()
{
    QHeaderView* header = horizontalHeader();
    const TTbGridColumn* sorted = SortedColumn();
    if (!sorted) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(model_->columnIndex(sorted),
        sorted->sortOrder() == TGridSortOrder::Descending ? Qt::DescendingOrder
                                                          : Qt::AscendingOrder);
}

void TTbGridDBTableView::ClickHeader(int AColumnIndex)
{
    headerClicked(AColumnIndex);
}

void TTbGridDBTableView::SetEmptyText(const QString& AText)
{
    emptyText_ = AText;
    viewport()->update();
}

void TTbGridDBTableView::paintGridLines(const QRegion& ARegion)
{
    // Where the table view strokes its grid (the line below each row and the
    // one after each column, within the rows and columns there are), as
    // rectangles one pixel wide: the view's own pen steps through them pixel
    // by pixel, a large part of a paint. The cells never cover these pixels,
    // so drawing them first leaves the drop indicator on top as before.
    QHeaderView* rows = verticalHeader();
    QHeaderView* columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0)
        return;
    const bool rightToLeft = isRightToLeft();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    // The last pixel of the last column: 500 pixels of columns scrolled by 100 give 399, so in a
    // wider viewport no line runs into the empty space. From right to left the 1 is not taken off,
    // as the value is subtracted from the viewport's width below.
    const int right = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int bottom = rows->length() - rows->offset() - 1;
    for (QRect area : ARegion) {
        area.setBottom(std::min(area.bottom(), bottom));
        if (rightToLeft)
            area.setLeft(std::max(area.left(), viewport()->width() - right));
        else
            area.setRight(std::min(area.right(), right));
        if (!area.isValid())
            continue;
        int first = columns->visualIndexAt(area.left());
        int last = columns->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(first, last);
        // visualIndexAt gives -1 where no section lies; the range then starts at the first section
        // or ends at the last one.
        first = first < 0 ? 0 : first;
        last = last < 0 ? columns->count() - 1 : last;
        int lowest = rows->visualIndexAt(area.bottom());
        lowest = lowest < 0 ? rows->count() - 1 : lowest;
        const int top = rows->visualIndexAt(area.top());
        if (top < 0 || top > lowest)
            continue;
        while (lowest > 0 && rows->isSectionHidden(rows->logicalIndex(lowest)))
            --lowest;
        for (int visual = top; visual <= lowest; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            // The line takes the row's own last pixel: a row at 40 with height 20 gets it at 59.
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            painter.fillRect(QRect(area.left(), y, area.width(), 1), color);
        }
        for (int visual = first; visual <= last; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            const int x =
                columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
            painter.fillRect(QRect(x, area.top(), 1, area.height()), color);
        }
    }
}

void TTbGridDBTableView::paintEvent(QPaintEvent* event)
{
    // Before the cells, and only for the NoPen style the constructor set; with another style the
    // table view strokes its own grid, and the lines would be drawn twice.
    if (showGrid() && gridStyle() == Qt::NoPen)
        paintGridLines(event->region());
    QTableView::paintEvent(event);
    if (emptyText_.isEmpty() || model_->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(
        viewport()->rect().adjusted(4, 12, -4, -4), Qt::AlignHCenter | Qt::AlignTop, emptyText_);
}

// A first click sorts ascending, the next ones change the direction. The mark is set before
// onHeaderClick_ is asked, so the handler finds the new order on the column; when it returns true,
// the sorting is left to it. Otherwise the model sorts, and a refusal takes the mark away again.
void TTbGridDBTableView::headerClicked(int logicalIndex)
{
    TTbGridColumn* column = model_->column(logicalIndex);
    if (!column || !columnSorting_) {
        // The header moves its arrow before it reports the click, so a click that does not sort
        // must put the arrow back.
        showSortIndicator();
        return;
    }
    const TGridSortOrder next = column->sortOrder() == TGridSortOrder::Ascending
        ? TGridSortOrder::Descending
        : TGridSortOrder::Ascending;
    SetSortOrder(column, next);
    if (onHeaderClick_ && onHeaderClick_(column))
        return;
    if (!model_->sortLocally(column->fieldName(), next))
        SetSortOrder(nullptr, TGridSortOrder::None);  // too many rows to sort here
}

// Puts the window between view and model on the first call; later calls change the limits alone.
// The order matters: setModel makes a selection model of its own, which has to exist before it can
// be replaced and deleted here.
void TTbGridDBTableView::SetRowWindow(qsizetype AThreshold, int ARows)
{
    if (window_) {
        window_->setLimits(AThreshold, ARows);
        return;
    }
    window_ = new TTbGridRowWindow(model_, AThreshold, ARows, this);
    setModel(window_);
    QItemSelectionModel* created = selectionModel();
    setSelectionModel(new TTbGridSelectionModel(
        window_, window_,
        [this] {
            const qsizetype first = window_->offset();
            // Drops the selected rows before and after the window. Those inside are reported by
            // the table view itself and leave selected_ through selectionChanged.
            selected_.remove(0, first - 1);
            selected_.remove(first + window_->rowCount(), std::numeric_limits<qsizetype>::max());
        },
        syncing_));
    delete created;
    // setLogicalTop writes a row number into the view's scroll bar, which is right only while the
    // bar counts rows and not pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A reload or a re-sort forgets the rows selected and focused, as the
    // table view forgets its own.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Done on the announcement, not on the reset itself, so the old rows are forgotten before
        // mirrorWindow could select them again in the new list.
        selected_.clear();
        current_ = -1;
        anchor_ = -1;
    });
    connect(window_, &QAbstractItemModel::modelReset, this, [this] {
        mirrorWindow();
        updateRowBar();
    });
    connect(window_, &TTbGridRowWindow::logicalRowsChanged, this, [this] {
        updateRowBar();
        updateGeometries();
    });
    // Rows cut off at the end must not stay selected or focused: when 100 rows become 80, the
    // numbers from 80 up are dropped.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        const qsizetype rows = model_->logicalRowCount();
        selected_.remove(rows, std::numeric_limits<qsizetype>::max());
        if (current_ >= rows)
            current_ = -1;
        mirrorWindow();
    });
    // The grid's own scroll bar takes the table view's place.
    QScrollBar* inner = verticalScrollBar();
    rowBar_ = new QScrollBar(Qt::Vertical, inner->parentWidget());
    rowBar_->setObjectName(QStringLiteral("RowScrollBar"));
    rowBar_->setVisible(false);
    if (auto* box = qobject_cast<QBoxLayout*>(inner->parentWidget()->layout()))
        box->insertWidget(box->indexOf(inner) + 1, rowBar_);
    connect(rowBar_, &QScrollBar::valueChanged, this, [this](int AValue) {
        // updateRowBar sets this bar's value too; without the flag that would scroll the list
        // again.
        if (!barSyncing_)
            setLogicalTop(AValue);
    });
    connect(inner, &QScrollBar::valueChanged, this, [this] { innerScrolled(); });
    updateRowBar();
}

// An index of the model itself, or of a view without a window, already counts list rows; the
// window's own indexes need its offset added.
qsizetype TTbGridDBTableView::LogicalRow(const QModelIndex& AViewIndex) const
{
    if (!AViewIndex.isValid())
        return -1;
    if (window_ && AViewIndex.model() == window_)
        return window_->toLogical(AViewIndex.row());
    return AViewIndex.row();
}

QModelIndex TTbGridDBTableView::ViewIndex(qsizetype ARow, int AColumn) const
{
    if (!window_)
        return model_->index(int(ARow), AColumn);
    const int row = window_->toWindow(ARow);
    return row < 0 ? QModelIndex() : window_->index(row, AColumn);
}

// The two lower limits of 1 keep a view without height from giving 0 rows and a section size of 0
// from being divided by.
int TTbGridDBTableView::pageRows() const
{
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

// Writes the grid's selected_ and current_ into the table view, for the part the window shows.
// With offset 500 and rows 490 to 510 selected, window rows 0 to 10 are selected. syncing_ must be
// on: otherwise the ClearAndSelect would drop the rows outside the window, and the change would be
// written back into selected_. Signals to the outside are left to the caller.
void TTbGridDBTableView::mirrorWindow()
{
    if (!window_)
        return;
    const QScopedValueRollback syncing(syncing_, true);
    // Focusing a row here does not scroll to it: the scroll position is the
    // grid's.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    const qsizetype first = window_->offset();
    const int rows = window_->rowCount();
    const int columns = window_->columnCount();
    QItemSelection selection;
    if (columns > 0) {
        for (const auto& [a, b] : selected_.within(first, first + rows - 1))
            selection.select(
                window_->index(int(a - first), 0), window_->index(int(b - first), columns - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // A focused row outside the window gives -1 and the table view loses its current index, but
    // current_ keeps the row until the window comes back to it.
    const int row = window_->toWindow(current_);
    if (row >= 0 && columns > 0)
        selectionModel()->setCurrentIndex(
            window_->index(row, std::clamp(currentColumn_, 0, columns - 1)),
            QItemSelectionModel::NoUpdate);
    else if (currentIndex().isValid())
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
    viewport()->update();
}

void TTbGridDBTableView::updateRowBar()
{
    if (!rowBar_)
        return;
    const bool on = RowWindowed();
    QScrollBar* inner = verticalScrollBar();
    // isVisibleTo and not isVisible: the latter stays false until the grid itself is on screen,
    // and until then the bars would be switched over again on each call.
    if (on != rowBar_->isVisibleTo(inner->parentWidget())) {
        // The table view's bar keeps its place (and keeps scrolling the
        // window) but is not shown.
        setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        inner->setVisible(!on);
        rowBar_->setVisible(on);
    }
    if (!on)
        return;
    const QScopedValueRollback syncing(barSyncing_, true);
    const int page = pageRows();
    // The last value puts the last page in view: 1,000,000 rows with a page of 30 end at 999,970.
    rowBar_->setRange(0, int(std::max<qsizetype>(0, window_->logicalRows() - page)));
    rowBar_->setPageStep(page);
    rowBar_->setSingleStep(1);
    rowBar_->setValue(TopRowIndex());
}

// Tells whether the page at ATop comes too near an edge of the window that has rows beyond it.
// With a page of 30 and 1000 window rows the margin is 60; at offset 500 in a longer list the
// window moves for a top below 560 or above 1410. The quarter limits the margin of a small window,
// and an edge that is also the end of the list asks for no move.
bool TTbGridDBTableView::windowNeedsMove(qsizetype ATop) const
{
    if (!RowWindowed())
        return false;
    const int page = pageRows();
    const qsizetype offset = window_->offset();
    const qsizetype end = offset + window_->rowCount();
    const qsizetype margin = std::min<qsizetype>(2 * page, window_->rowCount() / 4);
    return (offset > 0 && ATop < offset + margin)
        || (end < window_->logicalRows() && ATop + page > end - margin);
}

void TTbGridDBTableView::keepWindowAround(qsizetype ATop)
{
    if (!windowNeedsMove(ATop))
        return;
    // Centres the page in the window: top 1420, a page of 30 and 1000 window rows give 1420 + 15 -
    // 500 = 935, so the next move is far off in both directions. The clamp may give the old
    // offset, and then nothing is touched.
    const qsizetype offset = window_->clampOffset(ATop + pageRows() / 2 - window_->rowCount() / 2);
    if (offset == window_->offset())
        return;
    // A cell being typed into is posted before its row may leave the
    // window (the editors are the viewport's children).
    if (state() == QAbstractItemView::EditingState) {
        for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible())
                continue;
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    {
        // The selection is put back from the grid's rows below.
        const QScopedValueRollback syncing(syncing_, true);
        // syncing_ keeps this clear() from reaching selected_ and current_, from which
        // mirrorWindow fills the view again at the new offset.
        selectionModel()->clear();
        window_->setOffset(offset);
    }
    mirrorWindow();
}

// Scrolls by list rows: clamps the row, moves the window if an edge is near, then sets the table
// view's bar to the window's row and the grid's bar to the list's. The window has to move first,
// since toWindow gives -1 for a row outside it.
void TTbGridDBTableView::setLogicalTop(qsizetype ATop)
{
    if (!window_)
        return;
    ATop = std::clamp<qsizetype>(ATop, 0, std::max<qsizetype>(0, window_->logicalRows() - 1));
    keepWindowAround(ATop);
    const int row = window_->toWindow(ATop);
    if (row >= 0) {
        const QScopedValueRollback syncing(barSyncing_, true);
        verticalScrollBar()->setValue(row);
    }
    updateRowBar();
}

// Scrolls just far enough: with rows 100 to 129 in view, row 130 makes 101 the top, row 95 makes
// 95 the top, and row 110 changes nothing.
void TTbGridDBTableView::scrollToLogical(qsizetype ARow)
{
    const qsizetype top = TopRowIndex();
    const int page = pageRows();
    if (ARow < top)
        setLogicalTop(ARow);
    else if (ARow >= top + page)
        setLogicalTop(ARow - page + 1);
}

void TTbGridDBTableView::innerScrolled()
{
    if (!window_ || syncing_ || barSyncing_)
        return;
    updateRowBar();
    // Scrolled by the table view itself (a drag, a row scrolled into view):
    // the window follows once the view is done.
    if (movePending_ || !windowNeedsMove(TopRowIndex()))
        return;
    // One move is queued for a burst of scroll signals; the top row is read again when it runs, so
    // the last position counts.
    movePending_ = true;
    QTimer::singleShot(0, this, [this] {
        movePending_ = false;
        setLogicalTop(TopRowIndex());
    });
}

// Moves the focus in list rows, also to rows the window does not hold. It asks onCanFocusRecord_
// before it changes anything, then scrolls so that the row is inside the window, where
// mirrorWindow can give it the view's focus. The signals come last, when selected_ and current_
// agree with the view.
void TTbGridDBTableView::moveFocusTo(qsizetype ARow, Qt::KeyboardModifiers AModifiers)
{
    const qsizetype rows = window_->logicalRows();
    if (rows <= 0)
        return;
    ARow = std::clamp<qsizetype>(ARow, 0, rows - 1);
    const qsizetype before = current_;
    if (onCanFocusRecord_ && before >= 0 && ARow != before
        && !onCanFocusRecord_(int(before), int(ARow)))
        return;
    scrollToLogical(ARow);
    // As the table view's keys: Ctrl moves the focus only, Shift selects
    // from where the selection started, a plain move selects the row.
    const bool selects = !(AModifiers & Qt::ControlModifier);
    if (selects) {
        if ((AModifiers & Qt::ShiftModifier)) {
            // With the start at row 10, moving to 12 with Shift selects 10 to 12; going on to 9
            // selects 9 to 10, as the start stays and the range is built anew.
            if (anchor_ < 0)
                anchor_ = before >= 0 ? before : ARow;
        } else {
            anchor_ = ARow;
        }
        selected_.clear();
        selected_.add(std::min(anchor_, ARow), std::max(anchor_, ARow));
    }
    current_ = ARow;
    mirrorWindow();
    if (before != ARow)
        emit focusedRowChanged(int(ARow));
    if (selects)
        emit rowSelectionChanged();
}

void TTbGridDBTableView::ClearSelection()
{
    // Noted before the clearing. The table view reports just a change inside the window, so rows
    // selected outside need the signal from here.
    const bool outside = RowWindowed() && !selected_.empty();
    selectionModel()->clearSelection();
    selected_.clear();
    if (outside)
        emit rowSelectionChanged();
}

void TTbGridDBTableView::selectAll()
{
    if (!RowWindowed()) {
        QTableView::selectAll();
        return;
    }
    selected_.clear();
    selected_.add(0, window_->logicalRows() - 1);
    mirrorWindow();
    // mirrorWindow keeps selectionChanged quiet, so the signal is sent here.
    emit rowSelectionChanged();
}

// Windowed, the focus is read from current_, as the table view has no current index while the
// focused row is outside the window.
int TTbGridDBTableView::FocusedRow() const
{
    if (RowWindowed())
        return int(current_);
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TTbGridDBTableView::FocusedColumn() const
{
    if (RowWindowed())
        return current_ >= 0 ? currentColumn_ : -1;
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

// Sets the focus without changing the selection; a row out of range takes the focus away.
// Windowed, a refusal by onCanFocusRecord_ leaves things as they are; otherwise the row is
// scrolled into view and becomes the start of a later Shift selection. Without a window the same
// question is asked in currentChanged.
void TTbGridDBTableView::SetFocusedRow(int ARow)
{
    if (RowWindowed()) {
        const qsizetype before = current_;
        if (ARow < 0 || ARow >= model_->rowCount()) {
            current_ = -1;
        } else {
            if (onCanFocusRecord_ && before >= 0 && ARow != before
                && !onCanFocusRecord_(int(before), ARow))
                return;
            // The focus needs a shown column: without one, the column at the left edge of the view
            // is taken.
            if (currentColumn_ < 0 || isColumnHidden(currentColumn_))
                currentColumn_ = std::max(0, horizontalHeader()->logicalIndexAt(0));
            current_ = ARow;
            anchor_ = ARow;
            scrollToLogical(ARow);
        }
        mirrorWindow();
        if (before != current_)
            emit focusedRowChanged(int(current_));
        return;
    }
    if (ARow < 0 || ARow >= model_->rowCount()) {
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (isColumnHidden(column))
        column = horizontalHeader()->logicalIndexAt(0);
    selectionModel()->setCurrentIndex(
        ViewIndex(ARow, std::max(0, column)), QItemSelectionModel::NoUpdate);
}

// Windowed, the ranges are opened into one number per row, so after selectAll() on a million rows
// the list has a million entries. Without a window the order is that of the selection model, not
// necessarily that of the rows.
QList<int> TTbGridDBTableView::SelectedRows() const
{
    QList<int> rows;
    if (RowWindowed()) {
        // In the order of the rows.
        for (const auto& [first, last] : selected_.ranges())
            for (qsizetype row = first; row <= last; ++row)
                rows.append(int(row));
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

// rowAt gives a row of the window, which has to be turned into a list row; an empty view answers
// 0, not -1.
int TTbGridDBTableView::TopRowIndex() const
{
    const int row = rowAt(0);
    return row < 0 ? 0 : int(window_ ? window_->toLogical(row) : row);
}

void TTbGridDBTableView::SetTopRowIndex(int ARow)
{
    if (ARow < 0 || ARow >= model_->rowCount())
        return;
    if (RowWindowed()) {
        setLogicalTop(ARow);
        return;
    }
    verticalScrollBar()->setValue(ARow);
    scrollTo(ViewIndex(ARow, 0), QAbstractItemView::PositionAtTop);
}

// Adds or removes one row and leaves the rest of the selection as it is. A row out of range, such
// as the -1 of a missing focus passed on by MarkFocusedRowSelected, does nothing.
void TTbGridDBTableView::SelectRow(int ARow, bool ASelected)
{
    if (ARow < 0 || ARow >= model_->rowCount() || model_->columnCount() == 0)
        return;
    if (RowWindowed()) {
        if (ASelected)
            selected_.add(ARow, ARow);
        else
            selected_.remove(ARow, ARow);
        mirrorWindow();
        emit rowSelectionChanged();
        return;
    }
    const QItemSelection row(ViewIndex(ARow, 0), ViewIndex(ARow, model_->columnCount() - 1));
    selectionModel()->select(
        row, ASelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void TTbGridDBTableView::MarkFocusedRowSelected()
{
    if (model_->rowCount() > 0)
        SelectRow(FocusedRow(), true);
}

void TTbGridDBTableView::SelectFocusedRow()
{
    SelectFocusedRow(false);
}

void TTbGridDBTableView::SelectFocusedRow(bool ASetFocus)
{
    ClearSelection();
    if (ASetFocus && isEnabled() && isVisible())
        setFocus();
    MarkFocusedRowSelected();
}

void TTbGridDBTableView::EnableIfFocused(QAction* AAction) const
{
    if (AAction)
        AAction->setEnabled(model_->rowCount() > 0 && HasFocusedRow());
}

QVariant TTbGridDBTableView::rowValue(int row, const QString& field) const
{
    return model_->value(row, field);
}

QString TTbGridDBTableView::GetGridSelectedRecords(const QString& AKeyField) const
{
    QString result;
    for (const int row : SelectedRows()) {
        const QVariant value = rowValue(row, AKeyField);
        if (!result.isEmpty())
            result += QLatin1Char(',');
        // A null value keeps its place between the commas: 5, null and 7 give 5,,7.
        result += value.isNull() ? QString() : value.toString();
    }
    return result;
}

// Leaves out rows whose key is null, no integer or negative, so the result can be shorter than
// SelectedRows().
QList<qint64> TTbGridDBTableView::GetGridSelectedIds(const QString& AKeyField) const
{
    QList<qint64> ids;
    for (const int row : SelectedRows()) {
        qint64 id = -1;
        if (integerOf(rowValue(row, AKeyField), id) && id >= 0)
            ids.append(id);
    }
    return ids;
}

QStringList TTbGridDBTableView::GetGridSelectedTexts(const QString& AKeyField) const
{
    QStringList texts;
    for (const int row : SelectedRows()) {
        const QString text = rowValue(row, AKeyField).toString().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QList<QVariant> TTbGridDBTableView::SelectedValues(const QString& AFieldName) const
{
    QList<QVariant> values;
    for (const int row : SelectedRows())
        values.append(rowValue(row, AFieldName));
    return values;
}

QList<qint64> TTbGridDBTableView::GetGridViewDataRecords(const QString& AKeyField) const
{
    QList<qint64> ids;
    const int rows = model_->rowCount();
    // Asks for the whole list, however long it is, because the ids of rows not yet fetched are
    // needed too.
    model_->ensureLoaded(0, rows - 1);
    for (int row = 0; row < rows; ++row) {
        qint64 id = -1;
        if (integerOf(rowValue(row, AKeyField), id) && id >= 0)
            ids.append(id);
    }
    return ids;
}

void TTbGridDBTableView::ApplyBestFit()
{
    if (!FCanApplyBestFit)
        return;
    // Errors are caught inside, so that the updates switched off here are switched on again at the
    // end.
    setUpdatesEnabled(false);
    try {
        // Only the rows in view are measured: a list of a million rows is not
        // read for it. Every column gets the same padding around the widest
        // of its caption and its cell texts, so the columns look even.
        const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
        const int first = TopRowIndex() < 0 ? 0 : TopRowIndex();
        const int inView = viewport()->height() / rowHeight + 2;
        // A view 400 pixels high with rows of 20 gives 22 rows; from top row 100 the rows 100 to
        // 121 are loaded and measured. A small view still measures 20 rows, as far as the list has
        // them.
        const int last = std::min(model_->rowCount(), first + std::max(inView, 20));
        model_->ensureLoaded(first, last - 1);
        const QFont cellFont = font();
        const QFont captionFont = horizontalHeader()->font();
        const QFontMetrics cells(cellFont);
        const QFontMetrics captions(captionFont);
        // A plain text is measured by its glyphs' advances, others by the metrics.
        const auto widthOf = [](const QFont& AFont, const QFontMetrics& AMetrics,
                                 const QString& AText) {
            const int plain = TPlainTextGlyphs::PlainWidth(AFont, AText);
            return plain >= 0 ? plain : AMetrics.horizontalAdvance(AText);
        };
        const int padding =
            2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
        const int sortIndicator = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
        const int maxWidth = std::max(200, viewport()->width() * 2 / 3);
        for (int i = 0; i < model_->columnCount(); ++i) {
            if (isColumnHidden(i))
                continue;
            const QString caption = model_->headerData(i, Qt::Horizontal).toString();
            int width = widthOf(captionFont, captions, caption) + sortIndicator;
            for (int row = first; row < last; ++row) {
                const QModelIndex index = model_->index(row, i);
                int cell = widthOf(cellFont, cells, index.data(Qt::DisplayRole).toString());
                if (index.data(Qt::CheckStateRole).isValid())
                    cell = std::max(
                        cell, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this));
                width = std::max(width, cell);
            }
            const int limit = model_->column(i)->bestFitMaxWidth();
            // The least width wins over the limit: 700 needed with a limit of 250 gives 250, but
            // with a least width of 300 it gives 300. A limit of 0 stands for none, and maxWidth
            // applies.
            horizontalHeader()->resizeSection(i,
                std::max(model_->column(i)->minWidth(),
                    std::min(width + padding, limit > 0 ? limit : maxWidth)));
            model_->column(i)->setWidthState(horizontalHeader()->sectionSize(i));
        }
    } catch (const std::exception& e) {
        GridErrorLog(QStringLiteral("TcxCustomGridTableViewHelper.HApplyBestFit: ") + objectName(),
            QString::fromUtf8(e.what()));
    }
    setUpdatesEnabled(true);
}

bool TTbGridDBTableView::RestoreFromIni()
{
    return RestoreFromIni(LayoutIniFileName());
}

// Works in two passes: it reads and checks the stored keys into records, then applies them. One
// value that does not fit refuses the whole layout before a column has been touched, while names
// of columns the view lacks are passed over. False means that the view's layout was not changed.
// The sort is only marked on the columns; the rows are not sorted here.
bool TTbGridDBTableView::RestoreFromIni(const QString& AIniFileName)
{
    if (!FStoreToIni || AIniFileName.isEmpty() || objectName().isEmpty()
        || !QFileInfo::exists(AIniFileName))
        return false;
    const QString context = QStringLiteral("TTbGridDBTableView.RestoreFromIni");
    QSettings ini(AIniFileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        GridErrorLog(context,
            QStringLiteral("The layout file \"%1\" cannot be read; the view \"%2\" keeps its "
                           "designed layout")
                .arg(AIniFileName, objectName()));
        return false;
    }
    ini.beginGroup(objectName());
    const QStringList keys = ini.childKeys();
    if (keys.isEmpty())
        return false;
    const auto refuse = [&](const QString& why) {
        GridErrorLog(context,
            QStringLiteral("The stored layout of the view \"%1\" is left out (%2); the designed "
                           "layout is shown")
                .arg(objectName(), why));
        return false;
    };
    QHash<QString, TStoredColumnLayout> stored;
    const QHash<const TTbGridColumn*, QString> names = layoutKeys();
    for (TTbGridColumn* column : model_->columns())
        stored.insert(
            names.value(column), TStoredColumnLayout{column, -1, std::nullopt, std::nullopt});
    // A column the view no longer has is left out (logged once); the rest
    // of the layout still applies.
    QStringList unknown;
    QList<TTbGridColumn*> order;
    const QStringList orderKeys = ini.value(QStringLiteral("ColumnOrder")).toStringList();
    for (const QString& key : orderKeys) {
        const auto found = stored.constFind(key);
        if (found == stored.constEnd()) {
            if (!unknown.contains(key))
                unknown.append(key);
            continue;
        }
        order.append(found->column);
    }
    for (const QString& key : keys) {
        if (key == QLatin1String("ColumnOrder"))
            continue;
        // Split at the last dot, as a column's name may have dots itself: Orders.ID.Width gives
        // Orders.ID and Width. A known column's key with another ending, or with none, leaves fits
        // false, and the layout is refused.
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        const QString name = dot > 0 ? key.left(dot) : key;
        const QString what = dot > 0 ? key.mid(dot + 1) : QString();
        const auto found = stored.find(name);
        if (found == stored.end()) {
            if (!unknown.contains(name))
                unknown.append(name);
            continue;
        }
        const QVariant value = ini.value(key);
        bool fits = false;
        if (what == QLatin1String("Width")) {
            fits = storedInteger(value, 0, 100000, found->width);
        } else if (what == QLatin1String("SortOrder")) {
            int sort = 0;
            fits = storedInteger(value, 0, 2, sort);
            found->sort = sort;
        } else if (what == QLatin1String("Visible")) {
            bool visible = true;
            fits = storedBoolean(value, visible);
            found->visible = visible;
        }
        if (!fits)
            return refuse(QStringLiteral("\"%1\" is \"%2\"").arg(key, value.toString()));
    }
    if (!unknown.isEmpty()) {
        GridErrorLog(context,
            QStringLiteral("The stored layout of the view \"%1\" names columns it does not have "
                           "(%2); they are left out")
                .arg(objectName(), unknown.join(QStringLiteral(", "))));
    }
    ini.endGroup();

    QHeaderView* header = horizontalHeader();
    int visual = 0;
    // The columns are moved to places 0, 1, 2 and so on in the stored order; from A, B, C the
    // order C, A gives C, A, B. Columns the order does not name end up behind the named ones.
    for (TTbGridColumn* column : std::as_const(order))
        header->moveSection(header->visualIndex(model_->columnIndex(column)), visual++);
    for (const TStoredColumnLayout& column : std::as_const(stored)) {
        if (column.width > 0)
            SetColumnWidth(column.column, column.width);
        if (column.visible)
            SetColumnVisible(column.column, *column.visible);
        if (column.sort) {
            // Set on the column directly: SetSortOrder would clear the marks that other records
            // have set. The arrow is drawn once afterwards, when the columns stand in their final
            // order.
            column.column->setSortOrder(*column.sort == 1 ? TGridSortOrder::Ascending
                    : *column.sort == 2                   ? TGridSortOrder::Descending
                                                          : TGridSortOrder::None);
        }
    }
    showSortIndicator();
    return true;
}

void TTbGridDBTableView::StoreLayoutToIni() const
{
    StoreLayoutToIni(LayoutIniFileName());
}

void TTbGridDBTableView::StoreLayoutToIni(const QString& AIniFileName) const
{
    if (!FStoreToIni || AIniFileName.isEmpty() || objectName().isEmpty())
        return;
    QSettings ini(AIniFileName, QSettings::IniFormat);
    ini.beginGroup(objectName());
    // Empties the view's group first, so entries of columns that no longer exist do not stay
    // behind.
    ini.remove(QString());
    const QHash<const TTbGridColumn*, QString> names = layoutKeys();
    QStringList order;
    for (const TTbGridColumn* column : ColumnsInDisplayOrder())
        order.append(names.value(column));
    ini.setValue(QStringLiteral("ColumnOrder"), order);
    for (const TTbGridColumn* column : model_->columns()) {
        const QString key = names.value(column);
        if (column->width() > 0)
            ini.setValue(key + QStringLiteral(".Width"), column->width());
        ini.setValue(
            key + QStringLiteral(".Visible"), !isColumnHidden(model_->columnIndex(column)));
        ini.setValue(key + QStringLiteral(".SortOrder"), sortCode(column->sortOrder()));
    }
    ini.endGroup();
    ini.sync();
}

// Prepares the list for reordering its rows by hand. Header clicks no longer sort from here on,
// because a drop works out the new positions from the rows as they stand in the order of
// APosFieldName.
void TTbGridDBTableView::EnableSortOrderDragAndDrop(
    const QString& AIdFieldName, const QString& APosFieldName)
{
    FDragIdList.clear();
    FIdFieldName = AIdFieldName;
    FPosFieldName = APosFieldName;
    dragReorder_ = true;
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    columnSorting_ = false;
    const int posColumn = model_->columnOfField(APosFieldName);
    SetSortOrder(model_->column(posColumn), TGridSortOrder::Ascending);
    model_->sortLocally(APosFieldName, TGridSortOrder::Ascending);
}

// Leaves the sort by position and the two field names as they are; clearing dragReorder_ is what
// stops later drags and drops.
void TTbGridDBTableView::DisableSortOrderDragAndDrop()
{
    FDragIdList.clear();
    dragReorder_ = false;
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    columnSorting_ = true;
}

// Notes the ids and not the row numbers, as DropRowsAt reloads the rows and they may change
// places. The focused row later tells the direction of the move.
void TTbGridDBTableView::StartRowDrag()
{
    FDragIdList.clear();
    for (const int row : SelectedRows()) {
        qint64 id = -1;
        if (integerOf(rowValue(row, FIdFieldName), id))
            FDragIdList.append(id);
    }
    FMoveFromIndex = FocusedRow();
}

void TTbGridDBTableView::startDrag(Qt::DropActions supportedActions)
{
    if (!dragReorder_)
        return;
    StartRowDrag();
    QTableView::startDrag(supportedActions);
}

void TTbGridDBTableView::dropEvent(QDropEvent* event)
{
    if (!dragReorder_ || event->source() != this) {
        event->ignore();
        return;
    }
    const int target = int(LogicalRow(indexAt(event->position().toPoint())));
    // IgnoreAction keeps the table view from removing the dragged rows: after a drag that ends as
    // a move it would take them out of the model itself. A drop beside the rows gives target -1,
    // which DropRowsAt refuses.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    DropRowsAt(target);
}

// Numbers the list anew from 0 and puts the dragged ids next to the target: before it when moving
// up, after it when moving down. For ids 1, 2, 3, 4 at positions 0 to 3, dragging 4 from row 3 to
// row 1 gives 1=0, 4=1, 2=2, 3=3; dragging 1 from row 0 to row 2 gives 2=0, 3=1, 1=2, 4=3. A
// target outside the list gives an empty result.
QHash<qint64, int> SortOrderDropPositions(const QList<qint64>& AViewIds,
    const QList<QVariant>& AViewPositions, const QList<qint64>& ADragIds, int ATargetIndex,
    int AMoveFromIndex)
{
    QHash<qint64, int> positions;
    if (ATargetIndex < 0 || ATargetIndex >= AViewIds.size() || AMoveFromIndex == -1)
        return positions;
    const QVariant targetPosition = AViewPositions.value(ATargetIndex);
    const bool movingUp = ATargetIndex < AMoveFromIndex;
    int counter = 0;
    for (qsizetype i = 0; i < AViewIds.size(); ++i) {
        const qint64 id = AViewIds.at(i);
        const bool atTarget = AViewPositions.value(i) == targetPosition;
        if (atTarget && movingUp) {
            for (const qint64 dragged : ADragIds)
                positions.insert(dragged, counter++);
            positions.insert(id, counter++);
        } else if (atTarget) {
            positions.insert(id, counter++);
            for (const qint64 dragged : ADragIds)
                positions.insert(dragged, counter++);
        } else if (!ADragIds.contains(id)) {
            positions.insert(id, counter++);
        }
    }
    return positions;
}

// Writes the new positions of a drop and shows the result. It needs StartRowDrag before it, for
// the ids and the starting row; FMoveFromIndex goes back to -1 at the end, so the same drag cannot
// be dropped twice. False means that nothing was written.
bool TTbGridDBTableView::DropRowsAt(int ATargetRow)
{
    if (!dragReorder_ || ATargetRow < 0 || FMoveFromIndex == -1 || FDragIdList.isEmpty())
        return false;
    const int rows = model_->rowCount();
    model_->ensureLoaded(0, rows - 1);
    QList<qint64> ids;
    QList<QVariant> positions;
    for (int row = 0; row < rows; ++row) {
        // Each row adds one entry to both lists, even without a valid id, so that an index in the
        // lists is the row number the target counts by.
        qint64 id = -1;
        integerOf(rowValue(row, FIdFieldName), id);
        ids.append(id);
        positions.append(rowValue(row, FPosFieldName));
    }
    const QHash<qint64, int> moved =
        SortOrderDropPositions(ids, positions, FDragIdList, ATargetRow, FMoveFromIndex);
    const QVariant focusedId =
        FocusedRow() >= 0 ? rowValue(FocusedRow(), FIdFieldName) : QVariant();
    const QList<qint64> dragged = FDragIdList;
    // A write may move records in the source (a dataset kept in position
    // order): before each one the rows are read again and the row of the id
    // is found afresh.
    for (auto it = moved.constBegin(); it != moved.constEnd(); ++it) {
        model_->clearLocalOrder();
        model_->reload();
        model_->ensureLoaded(0, model_->rowCount() - 1);
        for (int row = 0; row < model_->rowCount(); ++row) {
            qint64 id = -1;
            if (!integerOf(rowValue(row, FIdFieldName), id) || id != it.key())
                continue;
            // Rows already at their new number are not written: moving a row by one place in a
            // list numbered from 0 without gaps writes two rows.
            if (rowValue(row, FPosFieldName) != QVariant(it.value()))
                model_->setValue(row, FPosFieldName, it.value(), nullptr);
            break;
        }
    }
    model_->reload();
    model_->ensureLoaded(0, model_->rowCount() - 1);
    // The source may have reloaded; sort by the new positions and select the moved rows again.
    model_->sortLocally(FPosFieldName, TGridSortOrder::Ascending);
    ClearSelection();
    for (int row = 0; row < model_->rowCount(); ++row) {
        qint64 id = -1;
        if (!integerOf(rowValue(row, FIdFieldName), id))
            continue;
        if (dragged.contains(id))
            SelectRow(row, true);
        if (rowValue(row, FIdFieldName) == focusedId)
            SetFocusedRow(row);
    }
    FMoveFromIndex = -1;
    return true;
}

// Receives focus changes made through Qt, such as a click, and carries them into current_. While
// syncing_ is on, the change came from the grid itself and goes no further than the table view.
void TTbGridDBTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (syncing_) {
        QTableView::currentChanged(current, previous);
        return;
    }
    const int from = int(LogicalRow(previous));
    const int to = int(LogicalRow(current));
    if (onCanFocusRecord_ && !refocusing_ && previous.isValid() && current.isValid() && from != to
        && !onCanFocusRecord_(from, to)) {
        // Put the focus back on the row that may not be left.
        QTableView::currentChanged(current, previous);
        focusRefused_ = true;
        // Going back to the old row comes through this method again; refocusing_ keeps it from
        // asking once more and from reporting a change. focusRefused_ is left for mousePressEvent,
        // which has to correct the selection after the click.
        refocusing_ = true;
        selectionModel()->setCurrentIndex(
            previous, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        refocusing_ = false;
        return;
    }
    QTableView::currentChanged(current, previous);
    if (refocusing_)
        return;
    const qsizetype before = current_;
    if (window_) {
        current_ = to;
        if (current.isValid())
            currentColumn_ = current.column();
    }
    // With a window the list rows are compared, as the view's previous index is invalid when the
    // focus was outside the window.
    if (window_ ? before != current_ : from != to)
        emit focusedRowChanged(current.isValid() ? to : -1);
}

void TTbGridDBTableView::mousePressEvent(QMouseEvent* event)
{
    focusRefused_ = false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (RowWindowed() && event->button() == Qt::LeftButton
        && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) == Qt::ShiftModifier) {
        // From where the selection started, which may lie outside the window.
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid()) {
            currentColumn_ = at.column();
            moveFocusTo(LogicalRow(at), Qt::ShiftModifier);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
    // A click without Shift starts a new selection range; after a refused focus, current_ is still
    // the old row, and the range starts there.
    if (window_ && !(modifiers & Qt::ShiftModifier))
        anchor_ = current_;
    // The click selects the row it pressed after the focus was refused:
    // the row that may not be left stays the one selected.
    if (std::exchange(focusRefused_, false) && currentIndex().isValid())
        selectionModel()->select(
            currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTbGridDBTableView::selectionChanged(
    const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (syncing_)
        return;
    if (window_) {
        // The view's rows are turned into list rows: at offset 500, window rows 3 to 5 stand for
        // 503 to 505. Qt's two selections hold window rows alone, so rows selected outside are not
        // touched here.
        const qsizetype offset = window_->offset();
        for (const QItemSelectionRange& range : deselected)
            selected_.remove(offset + range.top(), offset + range.bottom());
        for (const QItemSelectionRange& range : selected)
            selected_.add(offset + range.top(), offset + range.bottom());
    }
    emit rowSelectionChanged();
}

// Windowed, Up, Down, the page keys and Ctrl with Home or End are worked out in list rows, as Qt
// would stop at the window's last row. Other keys, and those pressed while a cell is edited, go on
// to the table view.
void TTbGridDBTableView::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed(event->key(), event->modifiers());
    if (RowWindowed() && state() != QAbstractItemView::EditingState) {
        // The moves that may cross the window's edge go by the list's rows.
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool control = modifiers & Qt::ControlModifier;
        const bool focused = current_ >= 0;
        // Without a focused row the moves count from the top row in view, and Up or Down just
        // focuses that row.
        const qsizetype from = focused ? current_ : TopRowIndex();
        std::optional<qsizetype> to;
        switch (event->key()) {
        case Qt::Key_Up:
            to = focused ? from - 1 : from;
            break;
        case Qt::Key_Down:
            to = focused ? from + 1 : from;
            break;
        case Qt::Key_PageUp:
            to = from - pageRows();
            break;
        case Qt::Key_PageDown:
            to = from + pageRows();
            break;
        case Qt::Key_Home:
            if (control)
                to = 0;
            break;
        case Qt::Key_End:
            if (control)
                to = window_->logicalRows() - 1;
            break;
        default:
            break;
        }
        if (to) {
            // The page below scrolls by what is left after this clamp: with the focus on row 995
            // of 1000 and a page of 30, PageDown goes to 999 and scrolls by 4.
            const qsizetype row = std::clamp<qsizetype>(*to, 0, window_->logicalRows() - 1);
            // A page key moves the page with the focus.
            if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)
                setLogicalTop(TopRowIndex() + (row - from));
            moveFocusTo(row, modifiers);
            event->accept();
            return;
        }
        // Another key acts on the focused row: scrolled away, it comes back
        // into the window and into view first.
        if (focused && !ViewIndex(current_, 0).isValid()) {
            scrollToLogical(current_);
            mirrorWindow();
        }
    }
    QTableView::keyPressEvent(event);
}

void TTbGridDBTableView::keyboardSearch(const QString& ASearch)
{
    // A handler takes the place of Qt's search, which looks through the rows of the view's model
    // and so, when windowed, through the window alone.
    if (onKeyboardSearch_)
        onKeyboardSearch_(ASearch);
    else
        QTableView::keyboardSearch(ASearch);
}

void TTbGridDBTableView::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    emit keyReleased(event->key(), event->modifiers());
}

void TTbGridDBTableView::wheelEvent(QWheelEvent* event)
{
    // Through the window's edge: the grid's scroll bar takes the wheel.
    if (RowWindowed() && std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x())) {
        QCoreApplication::sendEvent(rowBar_, event);
        return;
    }
    QTableView::wheelEvent(event);
}

void TTbGridDBTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Another height changes the page, and with it the margin to the window's edge and the range
    // of the grid's bar.
    if (window_) {
        keepWindowAround(TopRowIndex());
        updateRowBar();
    }
}

void TTbGridDBTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && skipRightButtonUp_) {
        // One release is swallowed per setting of the flag; the next one reaches the table view
        // again.
        skipRightButtonUp_ = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

}  // namespace tb
