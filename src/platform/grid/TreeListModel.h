#pragma once
// The item model of the tree lists. Rows form a tree by a key field and a
// parent field; a row is at the top when its parent is the tree's root
// value, is empty, is its own key or names no row. The model makes the nodes
// of a level only when their parent is expanded (the view asks through
// canFetchMore / fetchMore), so a large tree costs the nodes the user has
// opened, not all of its rows. Columns are the grid's columns (bound to
// fields by name, with the grid's edit properties and delegate).
//
// Rows come from a TTreeRowSource: it answers the children of a key and
// whether a key has children. TDataSetTreeSource serves a dataset already
// in memory (an index by parent, built on first use after each reload).
// A stored parent chain that runs in a circle never makes the tree endless:
// a child whose key is already on the path above it is left out.
// Thread: main thread.

#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIcon;

namespace tb {

class TTreeRowSource : public TRowSourceNotifier {
public:
    virtual ~TTreeRowSource() = default;
    // The rows whose parent is that key; with ATop the top rows (AParentKey
    // is then the tree's root value). Throws when the rows cannot be read.
    virtual TGridRows treeChildren(const QVariant& AParentKey, bool ATop) = 0;
    // Whether the row of that key has children.
    virtual bool treeHasChildren(const QVariant& AKey) = 0;
    // The parent key of a row; empty when the source does not know the row.
    virtual std::optional<QVariant> treeParentKey(const QVariant& AKey) = 0;
    // Writes a cell typed into the tree; the base refuses every write.
    virtual bool treeSetValue(
        const QVariant& AKey, const QString& AField, const QVariant& AValue, QString& AError);
};

// The records of a dataset as a tree by its key and parent fields.
class TDataSetTreeSource : public TTreeRowSource, private TDataLink {
public:
    TDataSetTreeSource(TDataSet* dataSet, const QString& keyField, const QString& parentField);
    ~TDataSetTreeSource() override;
    TDataSetTreeSource(const TDataSetTreeSource&) = delete;
    TDataSetTreeSource& operator=(const TDataSetTreeSource&) = delete;

    void setDataSet(TDataSet* dataSet);
    TDataSet* dataSet() const { return dataSet_; }
    void setRootValue(const QVariant& value);
    // The nodes of a level in the ascending order of that field (numbers by
    // value, texts without regard to case); the dataset's order when empty.
    void setSortField(const QString& field);
    // Builds the index (also done on first use).
    void rebuild();
    // Rows of the dataset (record numbers from 0) read by the index builds.
    qsizetype indexedRows() const { return indexedRows_; }

    TGridRows treeChildren(const QVariant& AParentKey, bool ATop) override;
    bool treeHasChildren(const QVariant& AKey) override;
    std::optional<QVariant> treeParentKey(const QVariant& AKey) override;
    bool treeSetValue(const QVariant& AKey, const QString& AField, const QVariant& AValue,
        QString& AError) override;

private:
    void dataEvent(TDataEvent event, qintptr info) override;
    void ensureIndex();
    static QString keyText(const QVariant& value);
    void sortLevels();

    TDataSet* dataSet_ = nullptr;
    QString keyField_;
    QString parentField_;
    QString sortField_;
    QVariant rootValue_;
    bool indexed_ = false;
    bool writing_ = false;  // a write of the tree's own that keeps the rows in place
    qsizetype indexedRows_ = 0;
    QHash<QString, std::vector<qsizetype>> children_;  // parent key text -> rows
    QHash<QString, qsizetype> rowOfKey_;
    std::vector<qsizetype> top_;
};

class TTbTreeListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using TNodeImage = std::function<QIcon(const QModelIndex& node)>;
    // The text a cell shows, from the text of its value.
    using TDisplayText = std::function<QString(const QModelIndex& cell, const QString& text)>;

    explicit TTbTreeListModel(QObject* parent = nullptr);
    ~TTbTreeListModel() override;

    void setSource(TTreeRowSource* source);
    TTreeRowSource* source() const { return source_; }
    void setKeyFieldName(const QString& name) { keyFieldName_ = name; }
    const QString& keyFieldName() const { return keyFieldName_; }
    void setParentFieldName(const QString& name) { parentFieldName_ = name; }
    const QString& parentFieldName() const { return parentFieldName_; }
    void setRootValue(const QVariant& value) { rootValue_ = value; }
    const QVariant& rootValue() const { return rootValue_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }
    void setNodeImage(TNodeImage image) { nodeImage_ = std::move(image); }
    void setDisplayText(TDisplayText text) { displayText_ = std::move(text); }
    // The column that shows the tree lines and the node image.
    void setTreeColumn(int column) { treeColumn_ = column; }
    int treeColumn() const { return treeColumn_; }
    // Nodes the predicate refuses are shown disabled and cannot be focused
    // or selected by the user.
    void setNodeEnabled(std::function<bool(const QModelIndex& node)> enabled)
    {
        nodeEnabled_ = std::move(enabled);
    }
    bool nodeEnabled(const QModelIndex& node) const
    {
        return !nodeEnabled_ || nodeEnabled_(node.sibling(node.row(), 0));
    }

    TTbGridColumn* addColumn(std::unique_ptr<TTbGridColumn> column);
    void clearColumns();
    TTbGridColumn* column(int index) const;
    int columnOfField(const QString& field) const;  // -1 when none
    int columnIndex(const TTbGridColumn* column) const;
    QList<TTbGridColumn*> columns() const;
    void columnChanged(int index);

    // Reads the top rows again; every node below is dropped.
    void reload();
    // The value of a node's field (Null for an unknown field).
    QVariant value(const QModelIndex& node, const QString& field) const;
    QVariant keyOf(const QModelIndex& node) const { return value(node, keyFieldName_); }
    // The node of that key, making the nodes on its path (through the
    // source's parent keys); invalid when the key is not in the tree.
    QModelIndex findKey(const QVariant& key);
    // The node of that key among the nodes made so far.
    QModelIndex findLoadedKey(const QVariant& key) const;
    // Makes the children of a node now (no-op when made already).
    void loadChildren(const QModelIndex& node);
    bool childrenLoaded(const QModelIndex& node) const;
    // Nodes made so far (the tree's memory).
    qsizetype nodeCount() const { return nodeCount_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    void fetchFailed(const QString& error);
    void cellWritten(const QModelIndex& node, const QString& field);

private:
    struct TNode {
        TNode* parent = nullptr;
        std::shared_ptr<const TDataRows> rows;
        std::shared_ptr<const QHash<QString, int>> fieldIndex;
        qsizetype row = 0;
        QVariant key;
        QHash<QString, QVariant> overlay;  // written values by lower-cased field
        std::vector<std::unique_ptr<TNode>> children;
        bool loaded = false;
        mutable int hasChildren = -1;  // -1 not asked yet
    };

    TNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const TNode* node, int column = 0) const;
    std::vector<std::unique_ptr<TNode>> makeNodes(TNode* parent, const TGridRows& rows) const;
    QVariant nodeValue(const TNode& node, const QString& field) const;
    bool onPath(const TNode* parent, const QVariant& key) const;
    const TNode* findIn(const TNode& node, const QString& keyText) const;

    TTreeRowSource* source_ = nullptr;
    QString keyFieldName_;
    QString parentFieldName_;
    QVariant rootValue_;
    bool readOnly_ = false;
    TNodeImage nodeImage_;
    TDisplayText displayText_;
    int treeColumn_ = 0;
    std::function<bool(const QModelIndex&)> nodeEnabled_;
    std::vector<std::unique_ptr<TTbGridColumn>> columns_;
    TNode root_;
    qsizetype nodeCount_ = 0;
    quint64 generation_ = 0;  // counts the reloads
};

// A key value as the text the tree compares keys by (an integer 5 and the
// text "5" are the same key).
QString TreeKeyText(const QVariant& value);

}  // namespace tb
