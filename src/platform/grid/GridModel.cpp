/*
 * Serves a grid from a row source in blocks of blockSize_ rows, cached in blocks_ and evicted by
 * least recent use. data() does not fetch: for an absent block it returns nothing and queues the
 * block in asks_, which the timer serves through fetchPendingNow(), whose dataChanged makes the
 * view ask again. value(), ensureLoaded() and sortLocally() load at once. A written value is laid
 * over its block until the overlays are cleared or the block is dropped. While localOrder_ is
 * filled, sourceRow() must translate each view row before a block is looked up.
 */
#include "platform/grid/GridModel.h"

#include "platform/ScopeGuard.h"

#include <QtCore/QCollator>
#include <QtGui/QFont>

#include <algorithm>
#include <climits>
#include <exception>

namespace tb {

TTbGridModel::TTbGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    serveTimer_.setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, so the asks of one paint are
    // collected and served together.
    serveTimer_.setInterval(0);
    connect(&serveTimer_, &QTimer::timeout, this, &TTbGridModel::fetchPendingNow);
}

TTbGridModel::~TTbGridModel()
{
    // The callback set in setSource() captures this model, so it is taken back here. The source
    // must therefore still exist, or have been replaced through setSource().
    if (source_)
        source_->setOnChanged({});
}

void TTbGridModel::setSource(TGridRowSource* source)
{
    if (source_)
        source_->setOnChanged({});
    source_ = source;
    if (source_)
        source_->setOnChanged([this](bool reloadRows) { sourceChanged(reloadRows); });
    reload();
}

void TTbGridModel::sourceChanged(bool reloadRows)
{
    // A report that arrives during the model's own write need not reset the view, which would lose
    // its loaded blocks. If the source still counts 100 rows as before, only the values are
    // refreshed; at 101 the model reloads.
    if (reloadRows && writing_) {
        qsizetype count = -1;
        try {
            count = std::min<qsizetype>(std::max<qsizetype>(0, source_->gridRowCount()), INT_MAX);
        } catch (const std::exception&) {
            // rowCount_ is not negative, so -1 differs from it and forces the reload.
            count = -1;  // counted again by the reload
        }
        reloadRows = count != rowCount_;
    }
    if (reloadRows) {
        reload();
        return;
    }
    // The values may have changed at the source, so written copies must no longer cover what the
    // rows return.
    for (auto& block : blocks_)
        block->overlay.clear();
    if (rowCount_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

TTbGridColumn* TTbGridModel::addColumn(std::unique_ptr<TTbGridColumn> column)
{
    const int at = static_cast<int>(columns_.size());
    beginInsertColumns({}, at, at);
    // The unique_ptr owns the column; a QObject parent left in place would delete it as well.
    column->setParent(nullptr);
    columns_.push_back(std::move(column));
    endInsertColumns();
    return columns_.back().get();
}

// Announces the whole batch as one insertion, so listeners to columnsInserted react once rather
// than once per column. An empty batch returns early because its last index would lie before its
// first.
QList<TTbGridColumn*> TTbGridModel::addColumns(std::vector<std::unique_ptr<TTbGridColumn>> columns)
{
    QList<TTbGridColumn*> added;
    if (columns.empty())
        return added;
    const int at = static_cast<int>(columns_.size());
    beginInsertColumns({}, at, at + static_cast<int>(columns.size()) - 1);
    for (auto& column : columns) {
        column->setParent(nullptr);
        added.append(column.get());
        columns_.push_back(std::move(column));
    }
    endInsertColumns();
    return added;
}

void TTbGridModel::removeColumnAt(int index)
{
    if (index < 0 || index >= columnCount())
        return;
    beginRemoveColumns({}, index, index);
    columns_.erase(columns_.begin() + index);
    // Overlay keys contain the column index. After column 1 is removed, a value written in column
    // 3 would otherwise appear in the former column 4.
    for (auto& block : blocks_)
        block->overlay.clear();
    endRemoveColumns();
}

void TTbGridModel::clearColumns()
{
    if (columns_.empty())
        return;
    beginRemoveColumns({}, 0, columnCount() - 1);
    columns_.clear();
    for (auto& block : blocks_)
        block->overlay.clear();
    endRemoveColumns();
}

TTbGridColumn* TTbGridModel::column(int index) const
{
    return index >= 0 && index < columnCount() ? columns_[static_cast<size_t>(index)].get()
                                               : nullptr;
}

int TTbGridModel::columnIndex(const TTbGridColumn* column) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].get() == column)
            return static_cast<int>(i);
    }
    return -1;
}

int TTbGridModel::columnOfField(const QString& field, Qt::CaseSensitivity cs) const
{
    // Only the name asked for is trimmed, and only when case is ignored. If several columns share
    // a field, the lowest index wins.
    const QString wanted = cs == Qt::CaseInsensitive ? field.trimmed() : field;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i]->fieldName().compare(wanted, cs) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QList<TTbGridColumn*> TTbGridModel::columns() const
{
    QList<TTbGridColumn*> result;
    for (const auto& column : columns_)
        result.append(column.get());
    return result;
}

void TTbGridModel::columnChanged(int index)
{
    if (index < 0 || index >= columnCount())
        return;
    emit headerDataChanged(Qt::Horizontal, index, index);
    // Without rows there is no valid bottom index, so only the header is announced.
    if (rowCount_ > 0)
        emit dataChanged(this->index(0, index), this->index(rowCount() - 1, index));
}

// Starts over in source order: cached blocks, written values, waiting asks and the local sort all
// go. If counting the rows throws, the model ends up empty and reports the failure.
void TTbGridModel::reload()
{
    beginResetModel();
    serveTimer_.stop();
    droppedAsks_ += static_cast<int>(asks_.size());
    asks_.clear();
    blocks_.clear();
    localOrder_.clear();
    qsizetype count = 0;
    if (source_) {
        try {
            count = std::max<qsizetype>(0, source_->gridRowCount());
        } catch (const std::exception& e) {
            count = 0;
            emit fetchFailed(QString::fromUtf8(e.what()));
        }
    }
    // Qt models count rows as int, so a larger source is cut off at INT_MAX.
    rowCount_ = std::min<qsizetype>(count, INT_MAX);
    endResetModel();
}

// Adjusts the row count by inserting or removing rows at the end, which spares the view a reset.
// It suits a source whose earlier rows kept their places, because the blocks that stay are not
// read again.
void TTbGridModel::rowCountChanged()
{
    if (!source_)
        return;
    if (!localOrder_.empty()) {
        reload();  // the local order covers the rows there were
        return;
    }
    qsizetype count = 0;
    try {
        count = std::max<qsizetype>(0, source_->gridRowCount());
    } catch (const std::exception& e) {
        // Unlike reload(), a failed count leaves the present rows as they are.
        emit fetchFailed(QString::fromUtf8(e.what()));
        return;
    }
    count = std::min<qsizetype>(count, INT_MAX);
    if (count == rowCount_)
        return;
    // A last block that was read short is read again.
    if (rowCount_ % blockSize_ != 0)
        blocks_.remove(rowCount_ / blockSize_);
    // With blocks of 100, growth from 250 to 280 rows finds block 2 already dropped, so rows 200
    // to 279 are read together. Had it stayed, rows 250 to 279 would look empty.
    if (count > rowCount_) {
        beginInsertRows({}, int(rowCount_), int(count - 1));
        rowCount_ = count;
        endInsertRows();
        return;
    }
    beginRemoveRows({}, int(count), int(rowCount_ - 1));
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        // Drops each block that reaches past the new end. With blocks of 100 and 250 rows left,
        // block 2 would end at 300 and goes; block 1 ends at 200 and stays.
        if ((it.key() + 1) * blockSize_ > count)
            it = blocks_.erase(it);
        else
            ++it;
    }
    rowCount_ = count;
    endRemoveRows();
}

void TTbGridModel::setBlockSize(int rows)
{
    // At least 1, since row numbers are divided by it. The reload is needed because block numbers
    // cached under the old size would mean other rows.
    blockSize_ = std::max(1, rows);
    reload();
}

qsizetype TTbGridModel::sourceRow(qsizetype row) const
{
    // Without a local sort the view row is the source row. A row outside the order is returned
    // unchanged, so callers check the range themselves.
    if (!localOrder_.empty() && row >= 0 && row < static_cast<qsizetype>(localOrder_.size()))
        return localOrder_[static_cast<size_t>(row)];
    return row;
}

// Looks in the cache only. A hit counts as use, which keeps the blocks being painted from
// eviction.
const TTbGridModel::TBlock* TTbGridModel::findBlock(qsizetype block) const
{
    const auto found = blocks_.constFind(block);
    if (found == blocks_.constEnd())
        return nullptr;
    (*found)->used = ++useTick_;
    return found->get();
}

// Returns the cached block or fetches it at once. Null means there is no source, the fetch threw,
// or it returned no rows object; nothing is cached then, so a later call tries again.
TTbGridModel::TBlock* TTbGridModel::loadBlock(qsizetype block)
{
    if (const auto found = blocks_.find(block); found != blocks_.end()) {
        (*found)->used = ++useTick_;
        return found->get();
    }
    if (!source_)
        return nullptr;
    auto loaded = std::make_shared<TBlock>();
    try {
        loaded->rows = source_->gridFetch(block * blockSize_, blockSize_);
    } catch (const std::exception& e) {
        emit fetchFailed(QString::fromUtf8(e.what()));
        return nullptr;
    }
    ++fetchCount_;
    // Keeping such a result out of the cache lets the other methods use the rows pointer of a
    // cached block without a check.
    if (!loaded->rows.rows)
        return nullptr;
    // Names are indexed in lower case and looked up the same way, so a column finds its field
    // whatever the case.
    for (int i = 0; i < loaded->rows.fields.size(); ++i)
        loaded->fieldIndex.insert(loaded->rows.fields.at(i).toLower(), i);
    loaded->used = ++useTick_;
    blocks_.insert(block, loaded);
    // The new block carries the highest tick, so older ones are evicted before it. The returned
    // pointer holds only until a later load or reload drops the block.
    evict();
    return loaded.get();
}

void TTbGridModel::evict()
{
    while (blocks_.size() > cacheBlocks_) {
        auto oldest = blocks_.begin();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            if ((*it)->used < (*oldest)->used)
                oldest = it;
        }
        blocks_.erase(oldest);
    }
}

void TTbGridModel::ask(qsizetype block) const
{
    // A block asked for again moves to the end, which keeps asks_ ordered from oldest to newest
    // ask, as fetchPendingNow() expects.
    const auto at = std::find(asks_.begin(), asks_.end(), block);
    if (at != asks_.end())
        asks_.erase(at);
    asks_.push_back(block);
    // A running timer is not restarted, so a steady stream of asks cannot put off the serving.
    if (!serveTimer_.isActive())
        serveTimer_.start();
}

void TTbGridModel::fetchPendingNow()
{
    serveTimer_.stop();
    std::vector<qsizetype> asks;
    // The list is taken over first, because the signals below can make the view ask for more
    // blocks; those go into the emptied asks_ for the next round.
    asks.swap(asks_);
    // The newest asks are the rows in view; older ones were scrolled past.
    const size_t served = std::min<size_t>(asks.size(), kBlocksPerServe);
    // If the limit were 4, ten asks would drop the first six. A dropped block is asked for again
    // when one of its cells is next read through data().
    droppedAsks_ += static_cast<int>(asks.size() - served);
    for (size_t i = asks.size() - served; i < asks.size(); ++i) {
        const qsizetype block = asks[i];
        if (blocks_.contains(block) || !loadBlock(block))
            continue;
        const qsizetype first = block * blockSize_;
        // The last block may be partial: with blocks of 100 and 250 rows, block 2 covers 200 to
        // 249.
        const qsizetype last = std::min<qsizetype>(first + blockSize_, rowCount_) - 1;
        if (last >= first && !columns_.empty())
            emit dataChanged(index(static_cast<int>(first), 0),
                index(static_cast<int>(last), columnCount() - 1));
        emit rowsFetched(first, last);
    }
}

// Does not mark the block as used, so asking has no effect on eviction.
bool TTbGridModel::isRowLoaded(qsizetype row) const
{
    return row >= 0 && row < rowCount_ && blocks_.contains(sourceRow(row) / blockSize_);
}

std::vector<std::pair<qsizetype, qsizetype>> TTbGridModel::loadedRowRanges() const
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    // Joins a range that starts right after the previous one. With blocks of 100 and 350 rows,
    // loaded blocks 0, 1 and 3 give 0 to 199 and 300 to 349. This works only if ranges arrive in
    // ascending order, hence the sort below.
    auto add = [&ranges](qsizetype first, qsizetype last) {
        if (!ranges.empty() && ranges.back().second + 1 == first)
            ranges.back().second = last;
        else
            ranges.emplace_back(first, last);
    };
    if (!localOrder_.empty()) {
        // Sorted here: the rows fit into the cache, so asking each is cheap.
        for (qsizetype row = 0; row < rowCount_; ++row) {
            if (isRowLoaded(row))
                add(row, row);
        }
        return ranges;
    }
    std::vector<qsizetype> order;
    order.reserve(static_cast<size_t>(blocks_.size()));
    for (auto it = blocks_.constBegin(); it != blocks_.constEnd(); ++it)
        order.push_back(it.key());
    std::sort(order.begin(), order.end());
    for (const qsizetype block : order) {
        const qsizetype first = block * blockSize_;
        const qsizetype last = std::min<qsizetype>(first + blockSize_, rowCount_) - 1;
        if (last >= first)
            add(first, last);
    }
    return ranges;
}

// Loads the missing blocks of the range at once and clips the range to the existing rows. If it
// spans more blocks than the cache holds, the earlier ones are evicted again by the later ones.
void TTbGridModel::ensureLoaded(qsizetype first, qsizetype last)
{
    first = std::max<qsizetype>(0, first);
    last = std::min<qsizetype>(last, rowCount_ - 1);
    if (last < first)
        return;
    if (!localOrder_.empty())
        return;  // sorted here: every row is loaded
    for (qsizetype block = first / blockSize_; block <= last / blockSize_; ++block) {
        if (blocks_.contains(block))
            continue;
        if (loadBlock(block)) {
            const qsizetype from = block * blockSize_;
            emit rowsFetched(from, std::min<qsizetype>(from + blockSize_, rowCount_) - 1);
        }
    }
}

QVariant TTbGridModel::blockValue(
    const TBlock& block, qsizetype rowInBlock, const QString& field) const
{
    // A field that has a column goes through cellValue(), so a written value is seen. Other
    // fields, such as a key that is not shown, are read straight from the fetched rows.
    const int column = columnOfField(field);
    if (column >= 0)
        return cellValue(block, rowInBlock, column);
    const int at = block.fieldIndex.value(field.toLower(), -1);
    if (at < 0 || rowInBlock >= block.rows.rows->rowCount())
        return {};
    return block.rows.rows->value(rowInBlock, at);
}

QVariant TTbGridModel::cellValue(const TBlock& block, qsizetype rowInBlock, int column) const
{
    // The key packs the row within the block above 16 bits of column: row 3, column 2 gives 3 *
    // 65536 + 2 = 196610. Column indexes must stay below 65536 to remain distinct.
    const auto written = block.overlay.constFind((rowInBlock << 16) | column);
    if (written != block.overlay.constEnd())
        return *written;
    const int at =
        block.fieldIndex.value(columns_[static_cast<size_t>(column)]->fieldName().toLower(), -1);
    // A field the source did not deliver, or a row beyond a short block, reads as an invalid
    // QVariant.
    if (at < 0 || rowInBlock >= block.rows.rows->rowCount())
        return {};
    return block.rows.rows->value(rowInBlock, at);
}

QVariant TTbGridModel::value(qsizetype row, const QString& field)
{
    if (row < 0 || row >= rowCount_)
        return {};
    const qsizetype src = sourceRow(row);
    // Fetches at once when the block is absent, unlike data(), so the caller waits for the source.
    const TBlock* block = loadBlock(src / blockSize_);
    return block ? blockValue(*block, src % blockSize_, field) : QVariant();
}

// Searches only the cached blocks, so -1 does not prove that the key is absent from the source.
// Keys are compared as text, which lets a number 7 match the string 7.
qsizetype TTbGridModel::findLoadedKey(const QVariant& key) const
{
    if (key.isNull() || keyFieldName_.isEmpty())
        return -1;
    const QString wanted = key.toString();
    std::vector<qsizetype> order;
    for (auto it = blocks_.constBegin(); it != blocks_.constEnd(); ++it)
        order.push_back(it.key());
    // Ascending blocks make the lowest loaded source row win when a key occurs twice.
    std::sort(order.begin(), order.end());
    for (const qsizetype blockNo : order) {
        const TBlock& block = *blocks_.value(blockNo);
        const qsizetype rows = block.rows.rows->rowCount();
        for (qsizetype i = 0; i < rows; ++i) {
            if (blockValue(block, i, keyFieldName_).toString() != wanted)
                continue;
            const qsizetype src = blockNo * blockSize_ + i;
            if (localOrder_.empty())
                return src;
            // The match is a source row; under a local sort its place in the order is the view
            // row.
            const auto at = std::find(localOrder_.begin(), localOrder_.end(), src);
            return at == localOrder_.end() ? -1 : at - localOrder_.begin();
        }
    }
    return -1;
}

bool TTbGridModel::setValue(
    qsizetype row, const QString& field, const QVariant& value, QString* error)
{
    QString reason;
    if (!source_ || row < 0 || row >= rowCount_) {
        reason = QStringLiteral("No such row");
    } else {
        const qsizetype src = sourceRow(row);
        // Read before the write, which may move the row or reload the model.
        const QVariant key = onWriteCell_ ? keyAt(row) : QVariant();
        bool written = false;
        {
            // Tells sourceChanged() that a report comes from this write. The scope guard resets
            // the flag even if the write throws.
            writing_ = true;
            const TScopeExit done([this] { writing_ = false; });
            written = onWriteCell_ ? onWriteCell_(key, field, value, reason)
                                   : source_->gridSetValue(src, field, value, reason);
        }
        if (written) {
            const int column = columnOfField(field);
            // The rows may have been read again meanwhile (more or fewer of them).
            if (column >= 0 && row < rowCount_ && sourceRow(row) == src) {
                // Shows the new value without fetching the block again. If the block has gone
                // meanwhile, the next fetch reads the value from the source.
                if (auto found = blocks_.find(src / blockSize_); found != blocks_.end())
                    (*found)->overlay.insert(((src % blockSize_) << 16) | column, value);
                emit dataChanged(
                    index(static_cast<int>(row), column), index(static_cast<int>(row), column));
            }
            return true;
        }
    }
    if (error)
        *error = reason;
    return false;
}

bool TTbGridModel::sortLocally(const QString& field, TGridSortOrder order)
{
    if (order == TGridSortOrder::None) {
        clearLocalOrder();
        return true;
    }
    // Every row must fit into the cache at once, or reading the last keys would evict the first
    // blocks. With blocks of 100 and a cache of 20, more than 2000 rows are refused and the caller
    // gets false.
    if (rowCount_ > static_cast<qsizetype>(blockSize_) * cacheBlocks_)
        return false;
    // The old order goes first: ensureLoaded() returns early while one is set, and value() would
    // translate the rows, so the numbers stored below would not be source rows.
    localOrder_.clear();
    ensureLoaded(0, rowCount_ - 1);
    std::vector<std::pair<QVariant, qsizetype>> keyed;
    keyed.reserve(static_cast<size_t>(rowCount_));
    for (qsizetype row = 0; row < rowCount_; ++row)
        keyed.emplace_back(value(row, field), row);
    QCollator collator;
    // Numeric mode compares digits inside a text as numbers, which puts Item 2 before Item 10.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto less = [&collator](const QVariant& a, const QVariant& b) {
        // Nulls come first in ascending order and last in descending. Two nulls count as equal, as
        // the sort requires.
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        bool okA = false;
        bool okB = false;
        const double na = a.toDouble(&okA);
        const double nb = b.toDouble(&okB);
        // Numeric only when both values convert, which includes texts such as 9 and 10.
        if (okA && okB)
            return na < nb;
        return collator.compare(a.toString(), b.toString()) < 0;
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        // Descending swaps the operands instead of reversing the result, so rows with equal values
        // keep their source order in both directions.
        return order == TGridSortOrder::Ascending ? less(x.first, y.first) : less(y.first, x.first);
    });
    beginResetModel();
    for (const auto& entry : keyed)
        localOrder_.push_back(entry.second);
    endResetModel();
    return true;
}

void TTbGridModel::clearLocalOrder()
{
    if (localOrder_.empty())
        return;
    beginResetModel();
    localOrder_.clear();
    endResetModel();
}

qsizetype TTbGridModel::cachedRows() const
{
    qsizetype rows = 0;
    for (const auto& block : blocks_)
        rows += block->rows.rows ? block->rows.rows->rowCount() : 0;
    return rows;
}

int TTbGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rowCount_);
}

int TTbGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Answers from the cache only. Alignment needs no row and is settled first, and roles not served
// here return before a block is asked for.
QVariant TTbGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount_ || index.column() >= columnCount())
        return {};
    const TTbGridColumn& column = *columns_[static_cast<size_t>(index.column())];
    const TTbEditProperties* properties = column.properties();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            properties ? properties->alignment() : (Qt::AlignLeft | Qt::AlignVCenter));
    const bool styled = role == Qt::FontRole && onCellStyle_;
    const bool marked = role == Qt::ForegroundRole && onMarkerText_;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole && !styled
        && !marked)
        return {};
    if (role == Qt::CheckStateRole && !(properties && properties->isCheckBox()))
        return {};
    const qsizetype src = sourceRow(index.row());
    const TBlock* block = findBlock(src / blockSize_);
    if (!block) {
        ask(src / blockSize_);
        return {};
    }
    TGridCellStyle style;
    // The style is needed for the display text as well as the font, because its suffix is appended
    // to the text at the end.
    if (onCellStyle_ && (styled || role == Qt::DisplayRole))
        onCellStyle_(blockValue(*block, src % blockSize_, keyFieldName_), column, style);
    if (styled) {
        if (!style.Bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    const QVariant value = cellValue(*block, src % blockSize_, index.column());
    // The editor gets the stored value, before marker text, display formatting or suffix are
    // applied.
    if (role == Qt::EditRole)
        return value;
    // A marker replaces the cell's text, and the same callback decides whether the marker colour
    // applies. It is asked once for each of the two roles.
    if (onMarkerText_ && (marked || role == Qt::DisplayRole)) {
        QString marker;
        if (onMarkerText_(value, marker))
            return marked ? QVariant(markerColor_) : QVariant(marker);
        if (marked)
            return {};
    }
    if (onCellProperties_)
        if (const TTbEditProperties* own =
                onCellProperties_(blockValue(*block, src % blockSize_, keyFieldName_), column))
            properties = own;
    // properties cannot be null here: this role got past the check above only with check box
    // properties on the column, and a cell's own properties replace them only when not null.
    if (role == Qt::CheckStateRole)
        return static_cast<int>(properties->checkState(value));
    const QString text = properties ? properties->displayText(value)
                                    : (value.isNull() ? QString() : value.toString());
    return style.Suffix.isEmpty() ? text : text + style.Suffix;
}

const TTbEditProperties* TTbGridModel::cellProperties(const QModelIndex& index) const
{
    const TTbGridColumn* col = index.isValid() ? column(index.column()) : nullptr;
    if (!col)
        return nullptr;
    if (onCellProperties_ && index.row() < rowCount_) {
        const qsizetype src = sourceRow(index.row());
        // If the block is not cached, the column's properties are returned and no fetch is queued.
        if (const TBlock* block = findBlock(src / blockSize_))
            if (const TTbEditProperties* own =
                    onCellProperties_(blockValue(*block, src % blockSize_, keyFieldName_), *col))
                return own;
    }
    return col->properties();
}

QVariant TTbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal) {
        const TTbGridColumn* col = column(section);
        return col && !col->headerGlyph().isNull() ? QVariant(col->headerGlyph()) : QVariant();
    }
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const TTbGridColumn* col = column(section);
    return col ? col->caption() : QVariant();
}

Qt::ItemFlags TTbGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // An invalid index stands for the area outside the cells, which stays open to drops.
    if (!index.isValid())
        return f | Qt::ItemIsDropEnabled;
    f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const TTbGridColumn* col = column(index.column());
    if (!col || readOnly_ || col->readOnly())
        return f;
    // A check box cell is toggled in place, so it is not given the editable flag that would open
    // an editor.
    if (col->properties() && col->properties()->isCheckBox())
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool TTbGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const TTbGridColumn& col = *columns_[static_cast<size_t>(index.column())];
    QVariant written = value;
    if (role == Qt::CheckStateRole) {
        if (!col.properties() || !col.properties()->isCheckBox())
            return false;
        // The column's properties turn the check state into the value to be stored.
        written = col.properties()->checkedValue(static_cast<Qt::CheckState>(value.toInt()));
    } else if (role != Qt::EditRole) {
        return false;
    }
    // A refused write ends here without its reason, so a caller that needs the text uses
    // setValue() directly.
    if (!setValue(index.row(), col.fieldName(), written, nullptr))
        return false;
    if (const TTbEditProperties* properties = cellProperties(index))
        properties->changed();
    // Emitted only for edits that come through setData(); a direct setValue() announces just the
    // changed cell.
    emit cellWritten(index.row(), col.fieldName());
    return true;
}

}  // namespace tb
