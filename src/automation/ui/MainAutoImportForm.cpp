/*
 * Shows the history of import runs beside a before and an after grid of the products the chosen
 * run changed, and starts, previews, deletes and schedules imports. Choosing a run starts a short
 * timer; RefreshComparison then loads the comparison and hands the same rows to two models, each
 * showing its half of the columns. After an import or a deletion, RefreshSnapshots rebuilds the
 * history, chooses a row and loads its comparison directly. Column widths must be set before row
 * heights, because the wrapping depends on them. The history keeps its laid-out previews until
 * rows, width, font or style change.
 */
#include "automation/ui/MainAutoImportForm.h"

#include "app/HTMLMessageDialog.h"
#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "automation/ScheduledTaskExecution.h"
#include "automation/WindowsTaskDataModule.h"
#include "automation/ui/AddSchedulerTask.h"
#include "automation/ui/WindowsTaskList.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/ShopText.h"
#include "ui/FormStorage.h"
#include "ui/SharedChild.h"

#include <QtCore/QEvent>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tb {

namespace {

const QString kMainAutoImportFormName = QStringLiteral("MainAutoImportForm");
constexpr int kMainAutoImportMaxColumnWidth = 300;

// The text margin the item views keep left and right of a cell's text.
int mainAutoImportTextMargin(const QWidget* AView)
{
    // Matches the margin Qt's common style puts around item text. The measuring code and the
    // painting code both use it, so a text is wrapped for the room it is drawn in.
    return AView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, AView) + 1;
}

// AText laid out in AWidth as the item views wrap them, at most AMaxLines
// lines; with more, the last is elided.
QStringList mainAutoImportWrappedLines(QString AText, const QFont& AFont, int AWidth, int AMaxLines)
{
    QStringList lines;
    if (AText.isEmpty() || AWidth <= 0)
        return lines;
    // QTextLayout breaks a line at a line separator, not at a newline. One character replaces one
    // character, so the offsets the layout reports stay valid in AText.
    AText.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(AText, AFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, since it decides how many
        // characters the line takes.
        line.setLineWidth(AWidth);
        // With AMaxLines 3 and two lines already taken, the third gets the whole remaining text.
        // elidedText returns it unchanged when it fits and cuts it with an ellipsis otherwise.
        if (lines.size() == AMaxLines - 1) {
            // The last line that is shown takes the rest, elided.
            const QString rest = AText.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
            lines << QFontMetrics(AFont).elidedText(rest, Qt::ElideRight, AWidth);
            break;
        }
        lines << AText.mid(line.textStart(), line.textLength())
                     .remove(QChar::LineSeparator)
                     .trimmed();
    }
    layout.endLayout();
    return lines;
}

// A comparison cell's text as shown in AWidth: itself when it fits, else
// wrapped to at most AMaxLines lines.
QStringList mainAutoImportCellLines(
    const QString& AText, const QFont& AFont, int AWidth, int AMaxLines)
{
    // A text that fits is returned untouched, neither trimmed nor laid out, so the caller can tell
    // by comparison that nothing was wrapped. An empty text gives one empty line here, but no line
    // when the width is negative.
    if (!AText.contains(u'\n') && QFontMetrics(AFont).horizontalAdvance(AText) <= AWidth)
        return {AText};
    return mainAutoImportWrappedLines(AText, AFont, AWidth, AMaxLines);
}

// The history's cells in the top part of their rows, above the preview.
class TMainAutoImportHistoryDelegate : public QStyledItemDelegate {
public:
    explicit TMainAutoImportHistoryDelegate(TAutoImportHistoryGrid* AGrid)
        : QStyledItemDelegate(AGrid), grid_(AGrid)
    {
    }
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
        const QModelIndex& AIndex) const override
    {
        QStyleOptionViewItem option = AOption;
        // The base delegate centres text in the rectangle it gets. Taking the preview's height off
        // the bottom keeps the cell's own text in the strip above it.
        option.rect.setHeight(option.rect.height() - grid_->PreviewHeight(AIndex.row()));
        QStyledItemDelegate::paint(APainter, option, AIndex);
    }

private:
    TAutoImportHistoryGrid* grid_;
};

// The comparison's cells: a text wider than its column wrapped to at most
// kCellLines lines (the last elided), and the part an incremental search
// found marked.
class TMainAutoImportComparisonDelegate : public QStyledItemDelegate {
public:
    explicit TMainAutoImportComparisonDelegate(TAutoImportComparisonGrid* AGrid)
        : QStyledItemDelegate(AGrid), grid_(AGrid)
    {
    }
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
        const QModelIndex& AIndex) const override
    {
        QStyleOptionViewItem option = AOption;
        initStyleOption(&option, AIndex);
        QStyle* style = grid_->style();
        const int margin = mainAutoImportTextMargin(grid_);
        // The style tells where the text goes, which leaves out room it reserves for other parts
        // of the cell. The margin then comes off both sides.
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, grid_)
                               .adjusted(margin, 0, -margin, 0);
        const QString value = option.text;
        const QStringList lines = mainAutoImportCellLines(
            value, option.font, text.width(), TAutoImportComparisonGrid::kCellLines);
        // The option's text is replaced only when wrapping or eliding changed it. Line separators
        // make the style draw the lines one below the other.
        if (lines.size() != 1 || lines.first() != value)
            option.text = lines.join(QChar::LineSeparator);
        // The style is called directly because QStyledItemDelegate::paint would fill the option
        // from the model again and bring back the unwrapped text.
        style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, grid_);

        const QString search = grid_->SearchText();
        // The mark belongs to the current cell alone, and is drawn over the finished cell. The
        // test uses the full value, not the wrapped lines.
        if (search.isEmpty() || AIndex != grid_->currentIndex()
            || !value.startsWith(search, Qt::CaseInsensitive))
            return;
        const QFontMetrics metrics(option.font);
        // The found part is taken from the cell's value, not from the search text, so it keeps the
        // cell's own letter case.
        const QString found = value.left(search.size());
        // At the start of the first line, where the style puts it.
        const QRect block = QStyle::alignedRect(option.direction,
            Qt::AlignLeft | (option.displayAlignment & Qt::AlignVertical_Mask),
            QSize(text.width(), int(std::max<qsizetype>(1, lines.size())) * metrics.lineSpacing()),
            text);
        // The block has the height of the shown lines, so its top is where the first line starts
        // even when the text is centred vertically.
        const QRect mark(
            block.topLeft(), QSize(metrics.horizontalAdvance(found), metrics.height()));
        // The found part in the colours the rest of the cell has not.
        const bool selected = option.state & QStyle::State_Selected;
        APainter->save();
        APainter->fillRect(
            mark, option.palette.color(selected ? QPalette::Base : QPalette::Highlight));
        APainter->setFont(option.font);
        APainter->setPen(
            option.palette.color(selected ? QPalette::Text : QPalette::HighlightedText));
        APainter->drawText(mark, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, found);
        APainter->restore();
    }

private:
    TAutoImportComparisonGrid* grid_;
};

}  // namespace

// ---- the grids --------------------------------------------------------------------------

TAutoImportGrid::TAutoImportGrid(QWidget* AParent, QString AEmptyText)
    : QTableView(AParent), FEmptyText(std::move(AEmptyText))
{
}

void TAutoImportGrid::paintEvent(QPaintEvent* AEvent)
{
    // The base paints first, so that the text lands on the finished empty background. A grid
    // without a model counts as empty.
    QTableView::paintEvent(AEvent);
    if (model() && model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(
        viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, FEmptyText);
}

TAutoImportHistoryGrid::TAutoImportHistoryGrid(QWidget* AParent, int APreviewColumn)
    : TAutoImportGrid(AParent, QStringLiteral("<No snapshots to display>")),
      FPreviewColumn(APreviewColumn)
{
    setItemDelegate(new TMainAutoImportHistoryDelegate(this));
    setWordWrap(false);
    // The rows follow their previews when the grid's width changes.
    FFitRows = new QTimer(this);
    // With an interval of 0 the timer fires once control is back in the event loop, so a burst of
    // resize events leads to one refit of the rows.
    FFitRows->setSingleShot(true);
    FFitRows->setInterval(0);
    connect(FFitRows, &QTimer::timeout, this, [this] { resizeRowsToContents(); });
}

int TAutoImportHistoryGrid::PreviewIndent() const
{
    return 4 * mainAutoImportTextMargin(this);
}

void TAutoImportHistoryGrid::setModel(QAbstractItemModel* AModel)
{
    // This has to run while model() is still the old one. Otherwise the old model's signals would
    // go on clearing the previews of the new one.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    TAutoImportGrid::setModel(AModel);
    ForgetPreviews();
    if (!AModel)
        return;
    // Any change of the rows may change a name or the row it is on.
    const auto forget = [this] { ForgetPreviews(); };
    connect(AModel, &QAbstractItemModel::modelReset, this, forget);
    connect(AModel, &QAbstractItemModel::layoutChanged, this, forget);
    connect(AModel, &QAbstractItemModel::dataChanged, this, forget);
    connect(AModel, &QAbstractItemModel::rowsInserted, this, forget);
    connect(AModel, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(AModel, &QAbstractItemModel::rowsMoved, this, forget);
}

void TAutoImportHistoryGrid::ForgetPreviews()
{
    // An empty cache no longer matches the row count, so the next PreviewLines call for an
    // existing row builds it anew.
    FPreviews.clear();
}

QStringList TAutoImportHistoryGrid::PreviewLines(int ARow) const
{
    if (!model() || ARow < 0 || ARow >= model()->rowCount())
        return {};
    // Laid out once for the present width: the cells and the paint of a row
    // ask for its preview several times.
    const int width = viewport()->width() - 2 * PreviewIndent();
    // A changed width or row count drops the whole cache and makes one unset slot per row. A row
    // is laid out when first asked for, so rows that nobody asks about cost nothing.
    if (width != FPreviewsWidth || FPreviews.size() != model()->rowCount()) {
        FPreviews.clear();
        FPreviews.resize(model()->rowCount());
        FPreviewsWidth = width;
    }
    std::optional<QStringList>& lines = FPreviews[ARow];
    // An unset slot differs from a set but empty list: a row without a name is laid out once too,
    // and then remembered as having no lines.
    if (!lines) {
        ++FPreviewLayouts;
        lines = mainAutoImportWrappedLines(
            model()->index(ARow, FPreviewColumn).data().toString(), font(), width, kPreviewLines);
    }
    return *lines;
}

int TAutoImportHistoryGrid::PreviewHeight(int ARow) const
{
    // Four pixels are added around the lines: two lines with a line spacing of 15 give 34. A row
    // without a name gets 0, so no strip is kept free for it.
    const qsizetype lines = PreviewLines(ARow).size();
    return lines == 0 ? 0 : int(lines) * fontMetrics().lineSpacing() + 4;
}

// resizeRowsToContents asks here for the height of a row, so this is where the room for the
// preview is made. The delegate and paintEvent take the same PreviewHeight off again, and the
// three must agree.
int TAutoImportHistoryGrid::sizeHintForRow(int ARow) const
{
    // The cells keep to one line: the preview shows the name in full.
    return verticalHeader()->defaultSectionSize() + PreviewHeight(ARow);
}

void TAutoImportHistoryGrid::paintEvent(QPaintEvent* AEvent)
{
    TAutoImportGrid::paintEvent(AEvent);
    if (!model() || model()->rowCount() == 0)
        return;
    QPainter painter(viewport());
    // rowAt gives -1 where there is no row. At the bottom that means the rows end above the
    // viewport's edge, so painting goes on to the last row of the model.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model()->rowCount() - 1;
    const int lineSpacing = fontMetrics().lineSpacing();
    // As the cells above are drawn.
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
        : isActiveWindow()                          ? QPalette::Active
                                                    : QPalette::Inactive;
    for (int row = first; row <= last; ++row) {
        const int height = PreviewHeight(row);
        if (height == 0)
            continue;
        // The grid line at the bottom of the row is left uncovered. A row at 40 with height 60 and
        // a grid gives 99, so a preview of height 34 fills the pixels 65 to 98.
        const int bottom = rowViewportPosition(row) + rowHeight(row) - (showGrid() ? 1 : 0);
        // Across the whole row, over the column lines.
        const QRect area(0, bottom - height, viewport()->width(), height);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(row, {});
        painter.fillRect(
            area, palette().color(group, selected ? QPalette::Highlight : QPalette::Base));
        painter.setPen(
            palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        int y = area.top() + 1;
        for (const QString& line : PreviewLines(row)) {
            painter.drawText(QRect(area.left() + PreviewIndent(), y,
                                 area.width() - 2 * PreviewIndent(), lineSpacing),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineSpacing;
        }
    }
}

void TAutoImportHistoryGrid::changeEvent(QEvent* AEvent)
{
    // The cache is checked against width and row count, which a new font or style need not change,
    // so it must be cleared here. That happens before the base handles the event and may ask for
    // sizes.
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
        ForgetPreviews();
    TAutoImportGrid::changeEvent(AEvent);
}

bool TAutoImportHistoryGrid::viewportEvent(QEvent* AEvent)
{
    // A change of height alone does not alter the wrapping and is passed by. The width is
    // remembered, so further resize events at the same width do not start the timer again.
    if (AEvent->type() == QEvent::Resize && viewport()->width() != FLaidOutWidth) {
        FLaidOutWidth = viewport()->width();
        FFitRows->start();
    }
    return TAutoImportGrid::viewportEvent(AEvent);
}

TAutoImportComparisonGrid::TAutoImportComparisonGrid(QWidget* AParent)
    : TAutoImportGrid(AParent, QStringLiteral("<No preview data to display>"))
{
    setItemDelegate(new TMainAutoImportComparisonDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // The two comparison grids match their columns by position. A column moved in one of them
    // would no longer stand over its counterpart in the other.
    horizontalHeader()->setSectionsMovable(false);
    verticalHeader()->setVisible(false);
    setWordWrap(true);
    FFitRows = new QTimer(this);
    // Setting the widths of many columns sends one signal per section. The restarted timer gathers
    // them into a single FitRowHeights.
    FFitRows->setSingleShot(true);
    FFitRows->setInterval(0);
    connect(FFitRows, &QTimer::timeout, this, [this] { FitRowHeights(); });
    connect(
        horizontalHeader(), &QHeaderView::sectionResized, FFitRows, qOverload<>(&QTimer::start));
}

void TAutoImportComparisonGrid::FitRowHeights()
{
    // A fit that is still waiting would repeat the work done now, so direct callers cancel it.
    FFitRows->stop();
    QAbstractItemModel* rows = model();
    if (!rows)
        return;
    const QFontMetrics metrics(font());
    const int oneLine = verticalHeader()->defaultSectionSize();
    const int margins = 2 * mainAutoImportTextMargin(this);
    QFont bold = font();
    bold.setBold(true);
    // The widest glyph of the bold font serves as an upper bound for a character's width. It is
    // kept at 1 or more so that the estimate below cannot become 0 for a text that has characters.
    const int widest = std::max(1, QFontMetrics(bold).maxWidth());
    // Only a cell whose text may not fit its column is laid out: the rows of
    // a large comparison are mostly short values.
    QList<int> columns;
    QList<int> widths;
    for (int column = 0; column < rows->columnCount(); ++column) {
        columns << column;
        // The text's room as the cell is drawn (the grid line off its width).
        widths << columnWidth(column) - margins - (showGrid() ? 1 : 0);
    }
    for (int row = 0; row < rows->rowCount(); ++row) {
        int lines = 1;
        // A row that has reached kCellLines cannot grow further, so its remaining columns are
        // skipped.
        for (qsizetype i = 0; i < columns.size() && lines < kCellLines; ++i) {
            const QModelIndex index = rows->index(row, columns[i]);
            const QString text = index.data().toString();
            // A cheap estimate that avoids measuring: 5 characters at 20 pixels need at most 100,
            // so a column with room for 120 holds them. A text with a newline is laid out
            // regardless of its length.
            if (!text.contains(u'\n') && text.size() * widest <= widths[i])
                continue;
            // The model gives a font for marked cells only, and that font sets just the weight.
            // The view's font made bold is therefore what the delegate ends up drawing with.
            const QFont cellFont = index.data(Qt::FontRole).isValid() ? bold : font();
            lines = std::max(
                lines, int(mainAutoImportCellLines(text, cellFont, widths[i], kCellLines).size()));
        }
        // The first line is covered by the default height and further lines add their spacing: 3
        // lines with a default of 30 and a spacing of 15 give 60.
        const int height = lines == 1 ? oneLine : oneLine + (lines - 1) * metrics.lineSpacing();
        // Setting a height makes the view lay itself out again, so rows that already have the
        // right height are left alone.
        if (rowHeight(row) != height)
            setRowHeight(row, height);
    }
}

int TAutoImportComparisonGrid::FindRow(
    const QString& AText, int ARow, int AColumn, int ADirection, bool AWrap) const
{
    // The scan begins at ARow itself and takes at most one step per row, so it ends even when
    // wrapping. The result is -1 when no cell of the column begins with AText or when there are no
    // rows.
    const int count = model() ? model()->rowCount() : 0;
    for (int step = 0; step < count; ++step) {
        int row = ARow + ADirection * step;
        if (row < 0 || row >= count) {
            // Without wrapping, leaving the range ends the scan. A start already outside it, as
            // with Ctrl+Down on the last row, finds nothing.
            if (!AWrap)
                return -1;
            // Adding the count first keeps the remainder from being negative: with 5 rows, 5
            // becomes 0 and -1 becomes 4.
            row = (row + count) % count;
        }
        if (model()->index(row, AColumn).data().toString().startsWith(AText, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void TAutoImportComparisonGrid::MoveTo(int ARow, int AColumn)
{
    // While this is set, currentChanged leaves the search text alone. The guard resets it on
    // leaving the method, also when an exception is thrown.
    FSearching = true;
    const TScopeExit done([this] { FSearching = false; });
    // The found cell alone is selected, also while Ctrl is held (Ctrl+Down).
    selectionModel()->setCurrentIndex(
        model()->index(ARow, AColumn), QItemSelectionModel::ClearAndSelect);
    // The match may be the cell that is current already, with a longer text to mark. Nothing else
    // would then cause a repaint.
    viewport()->update();
}

void TAutoImportComparisonGrid::EndSearch()
{
    // This is called for many keys, clicks and focus changes, so without a search in progress it
    // returns before asking for a repaint.
    if (FSearch.isEmpty())
        return;
    FSearch.clear();
    viewport()->update();
}

void TAutoImportComparisonGrid::keyPressEvent(QKeyEvent* AEvent)
{
    // The code below assumes that row 0 and column 0 exist, so a grid without cells leaves the key
    // to the base class.
    if (!model() || model()->rowCount() == 0 || model()->columnCount() == 0) {
        TAutoImportGrid::keyPressEvent(AEvent);
        return;
    }
    switch (AEvent->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        // The start of Ctrl+Down or of a capital: the search goes on.
        TAutoImportGrid::keyPressEvent(AEvent);
        return;
    default:
        break;
    }
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : 0;
    // Shift and the keypad flag are taken out, so capitals and keypad digits count as plain
    // typing. Ctrl, Alt and Meta stay and keep shortcuts out of the search.
    const Qt::KeyboardModifiers modifiers =
        AEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!FSearch.isEmpty()) {
        if (AEvent->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            EndSearch();
            AEvent->accept();
            return;
        }
        if (AEvent->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
            // The current cell still begins with the shortened text, so there is no need to search
            // again. Removing the last character leaves the search empty, which ends it.
            FSearch.chop(1);
            viewport()->update();
            AEvent->accept();
            return;
        }
        if ((AEvent->key() == Qt::Key_Down || AEvent->key() == Qt::Key_Up)
            && modifiers == Qt::ControlModifier) {
            const int direction = AEvent->key() == Qt::Key_Down ? 1 : -1;
            // The scan starts one row past the current one, or it would find the same cell again.
            // At the last match the cell and the search stay as they are, and the key is still
            // used up.
            const int found = FindRow(FSearch, row + direction, column, direction, false);
            if (found >= 0)
                MoveTo(found, column);
            AEvent->accept();
            return;
        }
    }
    const QString text = AEvent->text();
    if (modifiers == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        const QString search = FSearch + text;
        // The scan starts at the current row, so a cell that also matches the longer text stays
        // current. After "ab", typing "c" looks for "abc" from there down and then from the top.
        const int found = FindRow(search, row, column, 1, true);
        if (found >= 0) {
            // The longer text is taken over only after a match. A mistyped character is dropped
            // with a beep, and typing can go on from the last text that was found.
            FSearch = search;
            MoveTo(found, column);
        } else {
            QApplication::beep();
        }
        AEvent->accept();
        return;
    }
    // A key that reaches this point is not part of the search, so the search ends before the base
    // class moves the current cell or does its own work.
    EndSearch();
    TAutoImportGrid::keyPressEvent(AEvent);
}

void TAutoImportComparisonGrid::mousePressEvent(QMouseEvent* AEvent)
{
    // A click on the cell that is already current changes no index, so currentChanged would not
    // end the search for it.
    EndSearch();
    TAutoImportGrid::mousePressEvent(AEvent);
}

void TAutoImportComparisonGrid::currentChanged(
    const QModelIndex& ACurrent, const QModelIndex& APrevious)
{
    TAutoImportGrid::currentChanged(ACurrent, APrevious);
    // Moved by other means than the search.
    if (!FSearching)
        EndSearch();
}

void TAutoImportComparisonGrid::focusOutEvent(QFocusEvent* AEvent)
{
    EndSearch();
    TAutoImportGrid::focusOutEvent(AEvent);
}

void TAutoImportComparisonGrid::keyboardSearch(const QString&)
{
    // Typed text is the incremental search of keyPressEvent.
}

// ---- the run history --------------------------------------------------------------------

void TAutoImportRunModel::SetRuns(QList<TAutoImportRun> ARuns)
{
    // Newest runs come first, and runs with the same date are ordered by the higher Ident.
    std::stable_sort(ARuns.begin(), ARuns.end(), [](const auto& A, const auto& B) {
        return A.SnapshotDate != B.SnapshotDate ? A.SnapshotDate > B.SnapshotDate
                                                : A.Ident > B.Ident;
    });
    // The reset invalidates the views' indexes and with them the current row. RefreshSnapshots
    // therefore notes the current run before calling this and chooses a row again afterwards.
    beginResetModel();
    FRuns = std::move(ARuns);
    endResetModel();
}

int TAutoImportRunModel::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(FRuns.size());
}

int TAutoImportRunModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : 3;
}

QVariant TAutoImportRunModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FRuns.size())
        return {};
    const TAutoImportRun& run = FRuns[AIndex.row()];
    // The Ident is given for every column, so CurrentRun can ask with whichever cell happens to be
    // current.
    if (ARole == Qt::UserRole)
        return run.Ident;
    // Column 1 answers the check state and nothing else, so it shows a box without text.
    if (AIndex.column() == 1)
        return ARole == Qt::CheckStateRole ? QVariant(run.Preview ? Qt::Checked : Qt::Unchecked)
                                           : QVariant();
    if (ARole == Qt::ForegroundRole && AIndex.column() == 0 && run.Preview)
        return QBrush(Qt::darkGreen);
    if (ARole != Qt::DisplayRole && ARole != Qt::ToolTipRole)
        return {};
    if (AIndex.column() == 0)
        return QLocale().toString(run.SnapshotDate, QLocale::ShortFormat);
    // The remaining column holds the name, which the history grid also reads for the preview under
    // the row.
    return run.StoreName;
}

QVariant TAutoImportRunModel::headerData(
    int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return {};
    switch (ASection) {
    case 0:
        return QStringLiteral("Snapshot date");
    case 1:
        return QStringLiteral("Preview");
    default:
        return QStringLiteral("Name");
    }
}

// ---- one side of the comparison ---------------------------------------------------------

TAutoImportComparisonModel::TAutoImportComparisonModel(TSide ASide, QObject* AParent)
    : QAbstractTableModel(AParent), FSide(ASide)
{
}

void TAutoImportComparisonModel::SetComparison(
    const TdmMainDataAutoImport::TComparison& AComparison)
{
    beginResetModel();
    // Everything is emptied before the state is looked at. A comparison that is not open, or has
    // no rows, thus leaves a grid with neither columns nor rows.
    FRows.reset();
    FOwn.clear();
    FOther.clear();
    FLabels = AComparison.Labels;
    FShopText = AComparison.ShopText;
    FProductIdColumn = -1;
    if (AComparison.State == TdmMainDataAutoImport::TComparison::csOpen && AComparison.Rows) {
        FRows = AComparison.Rows;
        const QStringList names = FRows->fields().names();
        // After the sort column: the after side up to "product_id_1", then
        // the before side at the same positions.
        const int split = int(names.indexOf(QStringLiteral("product_id_1")));
        // With the columns sort, product_id, name, product_id_1, name_1 the split is 3: the after
        // side gets 1 and 2, the before side 3 and 4. A result of -1 or 1 leaves no after columns,
        // and the grid stays empty.
        if (split > 1) {
            QList<int> after;
            QList<int> before;
            for (int column = 1; column < split; ++column)
                after << column;
            for (int column = split; column < names.size(); ++column)
                before << column;
            // FOwn and FOther are parallel lists: the same position in both names the same field
            // on the two sides. Mark depends on this to find a cell's counterpart.
            FOwn = FSide == sAfter ? after : before;
            FOther = FSide == sAfter ? before : after;
            // The position is looked up among the after names, because the before side's key is
            // called product_id_1. It then holds for both sides.
            for (int i = 0; i < FOwn.size(); ++i)
                if (names[after.value(i)] == u"product_id")
                    FProductIdColumn = i;
        }
    }
    endResetModel();
}

int TAutoImportComparisonModel::rowCount(const QModelIndex& AParent) const
{
    // FOwn is tested as well, so rows whose columns could not be split do not appear as empty
    // lines.
    return AParent.isValid() || !FRows || FOwn.isEmpty() ? 0 : int(FRows->rowCount());
}

int TAutoImportComparisonModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(FOwn.size());
}

TAutoImportComparisonModel::TMark TAutoImportComparisonModel::Mark(int ARow, int AColumn) const
{
    if (!FRows || ARow < 0 || ARow >= FRows->rowCount() || AColumn < 0 || AColumn >= FOwn.size()
        || AColumn >= FOther.size())
        return mNone;
    // A null key on the other side means the product does not exist there, so the whole row is
    // marked. This comes before the cell comparison, which would report such cells as changed.
    if (FProductIdColumn >= 0 && FRows->isNull(ARow, FOther[FProductIdColumn]))
        return mMissing;
    const int own = FOwn[AColumn];
    const int other = FOther[AColumn];
    // A null on just one side counts as a change in its own right, whatever the stored values say.
    if (FRows->isNull(ARow, own) != FRows->isNull(ARow, other)
        || FRows->raw(ARow, own) != FRows->raw(ARow, other))
        return mChanged;
    return mNone;
}

QVariant TAutoImportComparisonModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || !FRows || AIndex.row() >= FRows->rowCount()
        || AIndex.column() >= FOwn.size())
        return {};
    switch (ARole) {
    case Qt::DisplayRole:
    // The tooltip carries the full text, which is where a reader finds the rest of a cell that was
    // elided.
    case Qt::ToolTipRole: {
        // A text of the shop as its admin pages show it; the marks compare
        // the stored values.
        const int column = FOwn[AIndex.column()];
        const QString text = FRows->text(AIndex.row(), column);
        // The flags are looked up by the column of the row set, not by the column of the grid. A
        // column without a flag is shown as stored.
        return FShopText.value(column) ? DecodeShopText(text) : text;
    }
    case Qt::ForegroundRole: {
        const TMark mark = Mark(AIndex.row(), AIndex.column());
        if (mark == mChanged)
            return QBrush(Qt::blue);
        // A product absent from the other side was deleted when it stands in the before grid and
        // is new when it stands in the after grid. The colours follow the legend above the grids.
        if (mark == mMissing)
            return QBrush(FSide == sBefore ? Qt::red : Qt::darkGreen);
        return {};
    }
    case Qt::FontRole: {
        // No font for an unmarked cell is also a signal: FitRowHeights takes a valid font here to
        // mean that the cell is drawn bold.
        if (Mark(AIndex.row(), AIndex.column()) == mNone)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default:
        return {};
    }
}

QVariant TAutoImportComparisonModel::headerData(
    int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection >= FOwn.size())
        return {};
    return FLabels.value(FOwn[ASection]);
}

// ---- the window -------------------------------------------------------------------------

TMainAutoImportForm::TMainAutoImportForm(QWidget* AOwner)
    : TfmChildBase(AOwner, QStringLiteral("Automated Product Import"))
{
    setObjectName(kMainAutoImportFormName);
    setWindowTitle(QStringLiteral("Automated Product Import"));
    Confirm = [](const QString& AText) { return ShowConfirmation(AText); };
    Inform = [](const QString& AText) { ShowMessageInformation(AText); };
    ShowResults = [this](const QString& ALog) {
        ShowTextMessage(ALog, QStringLiteral("Import Results"), {}, this);
    };
    Notify = [](const QString& AText) { ShowDesktopAlertWarning(AText); };
    AddTask = [this](const QString& AMethod, const QString& AConfig) {
        TWindowsTaskDataModule module;
        AddNewTask(module, this, AMethod, AConfig);
    };
    FData = AutoImportDataModule();
    // An existing data module is shared. Otherwise the window makes one, holds it in FOwnData and
    // initialises it, while FData just points to whichever is in use.
    if (!FData) {
        FOwnData = std::make_unique<TdmMainDataAutoImport>();
        FData = FOwnData.get();
        FData->ReinitDataModule();
    }

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    FBar = new QToolBar(central);
    FBar->setObjectName(QStringLiteral("tbMain"));
    FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FBar);
    FHeader = new QLabel(central);
    FHeader->setObjectName(QStringLiteral("lblNextTask"));
    QFont bold = FHeader->font();
    bold.setBold(true);
    FHeader->setFont(bold);
    layout->addWidget(FHeader);

    FPanes = new QSplitter(Qt::Horizontal, central);
    FPanes->setObjectName(QStringLiteral("splHistory"));
    layout->addWidget(FPanes, 1);
    auto* left = new QWidget(FPanes);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Snapshots (Import History)"), left));
    // The preview under each row: the configuration's name.
    FHistory = new TAutoImportHistoryGrid(left, 2);
    FHistory->setObjectName(QStringLiteral("gridHistory"));
    FRuns = new TAutoImportRunModel(FHistory);
    FHistory->setModel(FRuns);
    // Whole rows are selected because the preview is painted in the selection's colours only when
    // the complete row is selected.
    FHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    FHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FHistory->verticalHeader()->setVisible(false);
    FHistory->horizontalHeader()->setStretchLastSection(true);
    leftLayout->addWidget(FHistory);

    auto* right = new QWidget(FPanes);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* legend = new QWidget(right);
    auto* legendLayout = new QHBoxLayout(legend);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("Preview Changes"), legend));
    legendLayout->addStretch(1);
    for (const auto& [text, colour] : {std::pair{QStringLiteral("New products"), "darkgreen"},
             std::pair{QStringLiteral("Modified products"), "blue"},
             std::pair{QStringLiteral("Deleted products"), "red"}}) {
        auto* label = new QLabel(text, legend);
        label->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(QLatin1String(colour)));
        legendLayout->addWidget(label);
    }
    rightLayout->addWidget(legend);
    FGrids = new QSplitter(Qt::Vertical, right);
    FGrids->setObjectName(QStringLiteral("splGrids"));
    auto* beforePane = new QWidget(FGrids);
    auto* beforeLayout = new QVBoxLayout(beforePane);
    beforeLayout->setContentsMargins(0, 0, 0, 0);
    beforeLayout->addWidget(new QLabel(QStringLiteral("Before Import"), beforePane));
    FBefore = new TAutoImportComparisonGrid(beforePane);
    FBefore->setObjectName(QStringLiteral("gridBeforeImport"));
    FBeforeModel = new TAutoImportComparisonModel(TAutoImportComparisonModel::sBefore, FBefore);
    FBefore->setModel(FBeforeModel);
    beforeLayout->addWidget(FBefore);
    beforePane->setMinimumHeight(120);
    auto* afterPane = new QWidget(FGrids);
    auto* afterLayout = new QVBoxLayout(afterPane);
    afterLayout->setContentsMargins(0, 0, 0, 0);
    afterLayout->addWidget(new QLabel(QStringLiteral("After Import"), afterPane));
    FAfter = new TAutoImportComparisonGrid(afterPane);
    FAfter->setObjectName(QStringLiteral("gridAfterImport"));
    FAfterModel = new TAutoImportComparisonModel(TAutoImportComparisonModel::sAfter, FAfter);
    FAfter->setModel(FAfterModel);
    afterLayout->addWidget(FAfter);
    afterPane->setMinimumHeight(120);
    rightLayout->addWidget(FGrids, 1);
    FPanes->setStretchFactor(1, 3);
    // Room for the configuration's name beside the date.
    FPanes->setSizes({340, 1000});
    setCentralWidget(central);

    // These links attach to the selection models, which a view replaces when it gets a model. They
    // must therefore be made after the setModel calls above.
    LinkFocusedColumn(FBefore, FAfter);
    LinkFocusedColumn(FAfter, FBefore);
    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setSingleShot(true);
    // Moving through the history restarts the timer, so a comparison is loaded once the current
    // row has stayed put for half a second, not for the rows passed on the way.
    FRefreshTimer->setInterval(500);
    connect(FRefreshTimer, &QTimer::timeout, this, [this] { RefreshComparison(); });
    connect(FHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        FRefreshTimer->start();
        UpdateActions();
    });
    // The toolbar creates FConfig and the actions. FillConfigList and UpdateActions use them
    // without a check, so it has to be built before the block below.
    BuildToolbar();

    // A failure while reading the data or the stored layout is logged and the window still opens.
    // The header and the actions are updated afterwards in both cases.
    try {
        const TFormStorage storage(kMainAutoImportFormName);
        RefreshSnapshots();
        FillConfigList({});
        // The stored index can be applied only after the list is filled. If there are fewer
        // configurations now, the selection made by FillConfigList stays.
        const int index = storage.ReadInteger(QStringLiteral("ConfigIndex"), 0);
        if (index >= 0 && index < FConfig->count())
            FConfig->setCurrentIndex(index);
        if (const QByteArray panes = storage.ReadValue(QStringLiteral("Panes")).toByteArray();
            !panes.isEmpty())
            FPanes->restoreState(panes);
        if (const QByteArray grids = storage.ReadValue(QStringLiteral("Grids")).toByteArray();
            !grids.isEmpty())
            FGrids->restoreState(grids);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TMainAutoImportForm.FormCreate()"));
    }
    UpdateHeader();
    UpdateActions();
}

TMainAutoImportForm::~TMainAutoImportForm()
{
    // An exception must not leave a destructor, so whatever is thrown ends in the log. The child
    // widgets still exist here, since the base class destroys them later.
    try {
        TFormStorage storage(kMainAutoImportFormName);
        storage.WriteValue(QStringLiteral("Panes"), FPanes->saveState());
        storage.WriteValue(QStringLiteral("Grids"), FGrids->saveState());
        storage.WriteValue(QStringLiteral("ConfigIndex"), FConfig->currentIndex());
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TMainAutoImportForm.FormDestroy()"));
    }
}

void TMainAutoImportForm::BuildToolbar()
{
    auto add = [this](const QString& AName, const QString& ACaption, const QString& AHint,
                   const std::function<void()>& ARun) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(AName);
        action->setToolTip(AHint);
        // The function and the name are captured by value, because the parameters are references
        // that end with this call while the action is triggered much later.
        connect(action, &QAction::triggered, this, [this, ARun, AName] {
            try {
                // Standard exceptions are caught here, as Qt does not support them passing out of
                // a slot. The user sees the message, and the actions are updated as after a
                // success.
                ARun();
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TMainAutoImportForm.%1()").arg(AName));
                ShowMessageWarning(ExceptionText(E));
            }
            UpdateActions();
        });
        FBar->addAction(action);
        return action;
    };
    add(QStringLiteral("acConfigure"), QStringLiteral("&Create or Modify Import Configuration"),
        QStringLiteral("Configure import wizard"), [this] { CreateOrModifyConfiguration(); });
    FBar->addWidget(new QLabel(QStringLiteral(" Import Configuration "), FBar));
    FConfig = new QComboBox(FBar);
    FConfig->setObjectName(QStringLiteral("cbImportConfiguration"));
    FConfig->setFixedWidth(165);
    FBar->addWidget(FConfig);
    connect(FConfig, &QComboBox::currentTextChanged, this, [this] { UpdateActions(); });
    add(QStringLiteral("acPreview"), QStringLiteral("&Preview Import"),
        QStringLiteral("Preview import"), [this] { StartImport(true); });
    add(QStringLiteral("acRun"), QStringLiteral("&Run Import"), QStringLiteral("Import data"),
        [this] { StartImport(false); });
    add(QStringLiteral("acRefresh"), QStringLiteral("&Refresh"),
        QStringLiteral("Refresh snapshots"), [this] {
            // The name is read before the list is cleared and refilled, so that the same
            // configuration can be chosen again.
            const QString config = FConfig->currentText();
            RefreshSnapshots();
            FillConfigList(config);
        });
    add(QStringLiteral("acDeleteSnapshot"), QStringLiteral("&Delete Snapshot"),
        QStringLiteral("Delete selected snapshot"), [this] { DeleteSelectedSnapshots(); });
    add(QStringLiteral("acAddToScheduler"), QStringLiteral("&Add Current Import to Scheduler"),
        QStringLiteral("Add Import to scheduler with current configuration"),
        [this] { AddToScheduler(); });
    add(QStringLiteral("acShowScheduledTasks"), QStringLiteral("&Show Scheduled Tasks"),
        QStringLiteral("Show scheduled tasks list"), [this] { ShowWindowsTaskList(Ui()); });
    add(QStringLiteral("acAutosize"), QStringLiteral("Autosize Columns"),
        QStringLiteral("Apply best fit"), [this] { AutosizeColumns(); });
}

QAction* TMainAutoImportForm::Action(const QString& AName) const
{
    return findChild<QAction*>(AName);
}

void TMainAutoImportForm::UpdateActions()
{
    const bool config = !FConfig->currentText().trimmed().isEmpty();
    // The actions are looked up by name and used without a null test, so these names must match
    // the ones given in BuildToolbar.
    for (const char* name : {"acPreview", "acRun", "acAddToScheduler"})
        Action(QString::fromLatin1(name))->setEnabled(config);
    Action(QStringLiteral("acDeleteSnapshot"))->setEnabled(FRuns->rowCount() > 0);
}

void TMainAutoImportForm::FillConfigList(const QString& ASelect)
{
    QStringList names;
    // The names come from the task execution when there is one, else from a text with one name per
    // line. Blank lines are dropped: "A\r\n\r\nB" gives A and B.
    if (const auto execution = ScheduledTaskExecution())
        names = execution->TaskSettingsList(cvTaskId);
    else
        names = AutoImportConfigList().split(
            QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    // Clearing and filling would send a text change at several stages. The signals are held back
    // and UpdateActions is called once, when the final selection stands.
    const QSignalBlocker blocker(FConfig);
    FConfig->clear();
    FConfig->addItems(names);
    const int index = FConfig->findText(ASelect.trimmed(), Qt::MatchFixedString);
    // If ASelect is not in the list, the first configuration is chosen; an empty list has no
    // selection. The match ignores letter case.
    FConfig->setCurrentIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
    UpdateActions();
}

void TMainAutoImportForm::CreateOrModifyConfiguration()
{
    QString name = FConfig->currentText();
    const auto execution = ScheduledTaskExecution();
    const bool saved = execution ? execution->CreateOrModifyConfiguration(cvTaskId, name)
                                 : ConfigureAutoImportTask(name);
    // The list is read anew only after a save, and name is then selected in it. Otherwise the list
    // and its selection stay untouched.
    if (saved)
        FillConfigList(name);
}

int TMainAutoImportForm::CurrentRun() const
{
    const QModelIndex current = FHistory->currentIndex();
    // The result is the run's Ident, not its row, so it still names the same run after the list
    // was sorted anew. Without a current row it is -1.
    return current.isValid() ? FRuns->data(current, Qt::UserRole).toInt() : -1;
}

int TMainAutoImportForm::NewestRunRow() const
{
    int best = -1;
    int bestRow = -1;
    for (int row = 0; row < FRuns->rowCount(); ++row) {
        // The rows are ordered by date, so the highest Ident need not come first: 7, 9, 8 gives
        // row 1. An empty list gives -1.
        if (FRuns->Runs()[row].Ident > best) {
            best = FRuns->Runs()[row].Ident;
            bestRow = row;
        }
    }
    return bestRow;
}

void TMainAutoImportForm::RefreshSnapshots(bool ALocateNew)
{
    // The current run is noted first, because the model reset below loses the current row.
    const int current = CurrentRun();
    {
        // With the selection model's signals held back, replacing the rows does not start the
        // delayed refresh. The comparison is loaded directly at the end.
        const QSignalBlocker blocker(FHistory->selectionModel());
        FRuns->SetRuns(FData->Runs());
    }
    FHistory->resizeColumnToContents(0);
    FHistory->resizeColumnToContents(1);
    FHistory->resizeRowsToContents();
    // The row is chosen in three steps: the newest run if asked for, else the run that was current
    // before, else the first row. The loop does not run when a row is already known.
    int row = ALocateNew ? NewestRunRow() : -1;
    for (int i = 0; row < 0 && i < FRuns->rowCount(); ++i)
        if (FRuns->Runs()[i].Ident == current)
            row = i;
    {
        const QSignalBlocker blocker(FHistory->selectionModel());
        if (row >= 0)
            FHistory->selectRow(row);
        else if (FRuns->rowCount() > 0)
            FHistory->selectRow(0);
    }
    // A refresh still waiting from an earlier move is dropped, since the comparison is loaded
    // right here.
    FRefreshTimer->stop();
    RefreshComparison();
    UpdateActions();
}

void TMainAutoImportForm::RefreshComparison()
{
    FRefreshTimer->stop();
    // The comparison starts out empty. With no run chosen, or after an exception while loading,
    // the grids are therefore cleared and do not keep the rows of another run.
    TdmMainDataAutoImport::TComparison comparison;
    try {
        const int run = CurrentRun();
        if (run >= 0)
            comparison = FData->Comparison(run);
        // The models accept rows in the open state alone, so above the limit the user gets this
        // message and empty grids.
        if (comparison.State == TdmMainDataAutoImport::TComparison::csOverLimit)
            Notify(TdmMainDataAutoImport::cvNumberOfProductsExceedsTheLimit);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmMainDataAutoImport.RefreshCurrentSnapshot"));
    }
    try {
        FBeforeModel->SetComparison(comparison);
        FAfterModel->SetComparison(comparison);
        // The widths come first, since the wrapping depends on them. Setting them starts the
        // grids' timers, which the direct FitRowHeights calls stop again.
        AutosizeColumns();
        FBefore->FitRowHeights();
        FAfter->FitRowHeights();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TMainAutoImportForm.RecreateGridColums()"));
    }
}

void TMainAutoImportForm::AutosizeColumns()
{
    // Both grids show the same columns: the before grid takes the after
    // grid's widths.
    FAfter->resizeColumnsToContents();
    for (int column = 0; column < FAfterModel->columnCount(); ++column) {
        // The cap keeps one long text from filling the grid: a column that would need 420 pixels
        // gets 300, and its text is wrapped or elided.
        const int width = std::min(FAfter->columnWidth(column), kMainAutoImportMaxColumnWidth);
        FAfter->setColumnWidth(column, width);
        if (column < FBeforeModel->columnCount())
            FBefore->setColumnWidth(column, width);
    }
}

void TMainAutoImportForm::LinkFocusedColumn(QTableView* AFrom, QTableView* ATo)
{
    connect(AFrom->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this, ATo](const QModelIndex& ACurrent) {
            if (FLinkingColumns || !ACurrent.isValid())
                return;
            // The other grid keeps its own row and follows just the column. If it stands at row 5,
            // column 2 and the user goes to row 9, column 4 here, it moves to row 5, column 4.
            // Without a current cell it takes this grid's row.
            const QModelIndex current = ATo->currentIndex();
            const QModelIndex target = ATo->model()->index(
                current.isValid() ? current.row() : ACurrent.row(), ACurrent.column());
            if (!target.isValid() || target == current)
                return;
            // The two grids are linked both ways, so moving the other one calls back into this
            // handler. The flag stops it there.
            FLinkingColumns = true;
            const TScopeExit done([this] { FLinkingColumns = false; });
            // NoUpdate moves the current cell and leaves the other grid's selection as it is.
            ATo->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        });
}

void TMainAutoImportForm::StartImport(bool APreview)
{
    const QString config = FConfig->currentText().trimmed();
    if (config.isEmpty())
        return;
    QString log;
    {
        QWidget* main = window();
        // The whole window is disabled during the import, so no second import or deletion can be
        // started from it meanwhile.
        main->setEnabled(false);
        // Scope guards run in reverse order: the history is rebuilt first and the window enabled
        // after that. Both also happen when StartImport throws.
        const TScopeExit enable([main] { main->setEnabled(true); });
        // The history with the new run chosen, and its comparison.
        const TScopeExit rebuild([this] { RefreshSnapshots(true); });
        FData->StartImport(config, APreview, log);
    }
    // The block above has ended by now, so the window is enabled and shows the new run before the
    // results appear.
    ShowResults(log);
    if (QWidget* main = window()) {
        main->raise();
        main->activateWindow();
    }
}

void TMainAutoImportForm::DeleteSelectedSnapshots()
{
    QSet<int> rows;
    for (const QModelIndex& index : FHistory->selectionModel()->selectedRows())
        rows.insert(index.row());
    // If no complete row is selected, the current row is taken instead. The set keeps a row from
    // being counted twice in the question.
    if (rows.isEmpty() && FHistory->currentIndex().isValid())
        rows.insert(FHistory->currentIndex().row());
    if (rows.isEmpty())
        return;
    if (!Confirm(rows.size() == 1 ? QStringLiteral("Delete selected record?")
                                  : QStringLiteral("Delete %1 selected records?").arg(rows.size())))
        return;
    // Rows are turned into Idents before anything is deleted, because row numbers lose their
    // meaning once the list changes. A row beyond the present list is skipped.
    QList<int> idents;
    for (const int row : rows)
        if (row < FRuns->rowCount())
            idents << FRuns->Runs()[row].Ident;
    FData->DeleteRuns(idents);
    RefreshSnapshots();
}

void TMainAutoImportForm::AddToScheduler()
{
    const QString config = FConfig->currentText().trimmed();
    if (config.isEmpty()) {
        Inform(QStringLiteral("Please, select import configuration"));
        return;
    }
    AddTask(cvTaskId, config);
    // The new task may be the next one due, so the header is read again.
    UpdateHeader();
}

void TMainAutoImportForm::UpdateHeader()
{
    // The header is also refreshed on activation, so a failure is logged without a message box and
    // the previous text stays.
    try {
        TWindowsTaskDataModule module;
        FHeader->setText(module.GetNextTaskStartText());
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TMainAutoImportForm.FormActivate()"));
    }
}

void TMainAutoImportForm::changeEvent(QEvent* AEvent)
{
    TfmChildBase::changeEvent(AEvent);
    // The event comes both when the window gains and when it loses activation. The header is read
    // again on gaining it, since the scheduled tasks may have changed in the meantime.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateHeader();
}

TMainAutoImportForm* ShowMainAutoImportForm(TUiServices& AUi)
{
    return ShowEntityWindowOf<TMainAutoImportForm>(AUi);
}

}  // namespace tb
