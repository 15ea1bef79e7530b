#pragma once
// TTbGridModel: the item model of the grid views, and the base the tree
// list, the vertical grid and the card view reuse. Columns are bound to
// fields by name; rows come from a TGridRowSource.
//
// Large lists load lazily: the model shows the source's logical row count
// and keeps only blocks of rows in a bounded cache. A cell of a block that
// is not loaded paints blank and asks for its block; the asks are gathered
// until control returns to the event loop, and only the latest of them (the
// rows the user is looking at now) are read: a block asked for by a scroll
// that a newer scroll has already passed is dropped unread. A reload drops
// every ask and block of the list before it. Memory stays that of the cache,
// however many rows the list has.
// Thread: main thread.

#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tb {

// How a cell of a row is drawn beyond its value: in bold, and with a text
// appended to what it shows.
struct TGridCellStyle {
    bool Bold = false;
    QString Suffix;
};

class TTbGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Asked for each shown cell with the key value of its row.
    using TCellStyleEvent = std::function<void(
        const QVariant& AKey, const TTbGridColumn& AColumn, TGridCellStyle& AStyle)>;

    explicit TTbGridModel(QObject* parent = nullptr);
    ~TTbGridModel() override;

    // The source must outlive the model or be replaced first.
    void setSource(TGridRowSource* source);
    TGridRowSource* source() const { return source_; }
    // The field whose value recognises a row (state, id lists, drag reorder).
    void setKeyFieldName(const QString& name) { keyFieldName_ = name; }
    const QString& keyFieldName() const { return keyFieldName_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    void setOnCellStyle(TCellStyleEvent handler) { onCellStyle_ = std::move(handler); }
    // A value shown as a marker text in the colour given (NULL as "<Null>",
    // say) instead of its own text: true with the text. Editing still
    // starts from the value itself.
    using TMarkerTextEvent = std::function<bool(const QVariant& AValue, QString& AText)>;
    void setOnMarkerText(TMarkerTextEvent handler, const QColor& color)
    {
        onMarkerText_ = std::move(handler);
        markerColor_ = color;
    }
    bool readOnly() const { return readOnly_; }
    // The edit properties of a cell that are not its column's (an options
    // list whose value cells each edit their row's option in its own way):
    // asked with the row's key value; null keeps the column's. A column's
    // check box and alignment stay the column's.
    using TCellPropertiesEvent =
        std::function<const TTbEditProperties*(const QVariant& AKey, const TTbGridColumn& AColumn)>;
    void setOnCellProperties(TCellPropertiesEvent handler)
    {
        onCellProperties_ = std::move(handler);
    }
    // The properties that show and edit the cell: the event's, else the
    // column's; the column's while the row is not loaded.
    const TTbEditProperties* cellProperties(const QModelIndex& index) const;

    // Columns, owned by the model.
    TTbGridColumn* addColumn(std::unique_ptr<TTbGridColumn> column);
    // Several columns at the end in one insertion: a view lays itself out
    // (and its header measures every caption) once, not once per column.
    QList<TTbGridColumn*> addColumns(std::vector<std::unique_ptr<TTbGridColumn>> columns);
    void removeColumnAt(int index);
    void clearColumns();
    TTbGridColumn* column(int index) const;
    int columnIndex(const TTbGridColumn* column) const;
    // The first column bound to the field; -1 when none.
    int columnOfField(const QString& field, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    QList<TTbGridColumn*> columns() const;
    // Repaints the header and cells after a column's caption or properties changed.
    void columnChanged(int index);

    // Rows.
    void reload();  // counts again, drops every block and ask
    // Asks the source for its row count again, keeping the blocks read (rows
    // came or went at the end, as when a count arrives after the first rows).
    void rowCountChanged();
    qsizetype logicalRowCount() const { return rowCount_; }
    bool isRowLoaded(qsizetype row) const;
    // The loaded rows as ranges of model rows (first, last), in ascending
    // order: what a walk over the loaded rows visits without asking each of
    // the list's rows.
    std::vector<std::pair<qsizetype, qsizetype>> loadedRowRanges() const;
    void ensureLoaded(qsizetype first, qsizetype last);  // reads the missing blocks now
    QVariant value(qsizetype row, const QString& field);  // reads its block when needed
    QVariant keyAt(qsizetype row) { return value(row, keyFieldName_); }
    // The row whose key is that value among the loaded rows; -1 when none is loaded.
    qsizetype findLoadedKey(const QVariant& key) const;
    // Writes a value through the source (or the write handler); false (with
    // the reason) when refused. While it writes, a reload the source asks
    // for with as many rows as before repaints the rows instead: the rows
    // and an editor open in them (the next cell after Tab) stay.
    bool setValue(qsizetype row, const QString& field, const QVariant& value, QString* error);
    // Takes the cells typed into in place of the source: the row's key value,
    // the field and the value; false, with the reason, when refused. (The
    // list of an entity window posts them through the window's editor.)
    using TWriteCellEvent = std::function<bool(
        const QVariant& AKey, const QString& AField, const QVariant& AValue, QString& AError)>;
    void setOnWriteCell(TWriteCellEvent handler) { onWriteCell_ = std::move(handler); }

    // Sorts the rows in the model itself, when every row fits into the
    // cache (the source cannot sort): false when they do not.
    bool sortLocally(const QString& field, TGridSortOrder order);
    void clearLocalOrder();
    bool locallySorted() const { return !localOrder_.empty(); }

    // Fetch tuning and figures.
    void setBlockSize(int rows);
    int blockSize() const { return blockSize_; }
    void setCacheBlocks(int blocks) { cacheBlocks_ = std::max(2, blocks); }
    int fetchCount() const { return fetchCount_; }
    int droppedAsks() const { return droppedAsks_; }
    qsizetype cachedRows() const;
    void fetchPendingNow();  // serves the gathered asks now (tests, benchmarks)

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

signals:
    // Rows first..last (model rows) were read from the source.
    void rowsFetched(qsizetype first, qsizetype last);
    void fetchFailed(const QString& error);
    // A cell typed into by the user was written.
    void cellWritten(qsizetype row, const QString& field);

private:
    struct TBlock {
        TGridRows rows;
        QHash<QString, int> fieldIndex;  // lower-cased field name -> column of rows
        QHash<qint64, QVariant> overlay;  // written values: row in block << 16 | model column
        mutable quint64 used = 0;
    };

    qsizetype sourceRow(qsizetype row) const;
    const TBlock* findBlock(qsizetype block) const;
    TBlock* loadBlock(qsizetype block);
    void ask(qsizetype block) const;
    void evict();
    QVariant cellValue(const TBlock& block, qsizetype rowInBlock, int column) const;
    QVariant blockValue(const TBlock& block, qsizetype rowInBlock, const QString& field) const;
    void sourceChanged(bool reload);

    TGridRowSource* source_ = nullptr;
    QString keyFieldName_;
    bool readOnly_ = false;
    TCellStyleEvent onCellStyle_;
    TMarkerTextEvent onMarkerText_;
    QColor markerColor_;
    TCellPropertiesEvent onCellProperties_;
    TWriteCellEvent onWriteCell_;
    bool writing_ = false;
    std::vector<std::unique_ptr<TTbGridColumn>> columns_;
    qsizetype rowCount_ = 0;
    int blockSize_ = 100;
    int cacheBlocks_ = 60;
    static constexpr int kBlocksPerServe = 3;
    QHash<qsizetype, std::shared_ptr<TBlock>> blocks_;
    mutable std::vector<qsizetype> asks_;  // newest last
    mutable QTimer serveTimer_;
    mutable quint64 useTick_ = 0;
    std::vector<qsizetype> localOrder_;  // model row -> source row, when sorted here
    int fetchCount_ = 0;
    mutable int droppedAsks_ = 0;
};

}  // namespace tb
