/*
 * Turns flat records with a key and a parent field into a tree that a Qt view can show.
 * TDataSetTreeSource keeps an index from parent key to record rows and marks it stale when the
 * data changes; TTbTreeListModel asks its source for one level at a time and keeps nodes for it.
 * Cell values are not copied into the nodes but read through the dataset, with written cells laid
 * over them until the next reload. Keys are compared as text from TreeKeyText. A source reports a
 * change either as a reload, which drops the nodes, or as a repaint, which keeps them.
 */
#include "platform/grid/TreeListModel.h"

#include "platform/dataset/DataSet.h"

#include <QtCore/QMimeData>
#include <QtGui/QIcon>

#include <algorithm>
#include <exception>

namespace tb {

// Gives one text for a key whatever type it arrives in: the number 7 and the texts 7 and 007 all
// become 7, while other text is trimmed. Null becomes empty, which rebuild reads as no parent and
// findKey as nothing to find.
QString TreeKeyText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        return QString::number(number);
    return value.toString().trimmed();
}

bool TTreeRowSource::treeSetValue(const QVariant&, const QString&, const QVariant&, QString& AError)
{
    AError = QStringLiteral("The tree cannot be edited");
    return false;
}

namespace {

// Chosen records of a dataset, read through the dataset when asked.
class TDataSetRowPick : public TDataRows {
public:
    // Keeps record positions and a reference to the dataset, but no values. A changed value
    // therefore shows at the next read, while the positions hold only until records are added,
    // removed or reordered. The dataset must outlive the pick.
    TDataSetRowPick(TDataSet& dataSet, std::vector<qsizetype> rows)
        : dataSet_(dataSet), rows_(std::move(rows))
    {
    }
    qsizetype rowCount() const override { return static_cast<qsizetype>(rows_.size()); }
    int columnCount() const override { return dataSet_.fieldCount(); }
    QVariant value(qsizetype row, int column) const override
    {
        return dataSet_.valueAt(rows_.at(static_cast<size_t>(row)), column);
    }
    bool isNull(qsizetype row, int column) const override { return value(row, column).isNull(); }

private:
    TDataSet& dataSet_;
    std::vector<qsizetype> rows_;
};

const QString kKeysMime = QStringLiteral("application/x-tb-tree-keys");

}  // namespace

TDataSetTreeSource::TDataSetTreeSource(
    TDataSet* dataSet, const QString& keyField, const QString& parentField)
    : keyField_(keyField), parentField_(parentField)
{
    setDataSet(dataSet);
}

TDataSetTreeSource::~TDataSetTreeSource()
{
    if (dataSet_)
        dataSet_->removeDataLink(this);
}

void TDataSetTreeSource::setDataSet(TDataSet* dataSet)
{
    if (dataSet_)
        dataSet_->removeDataLink(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addDataLink(this);
    indexed_ = false;
    changed(true);
}

// Only marks the index as stale. It is rebuilt at the next question, and nodes already shown stay
// until the model reloads.
void TDataSetTreeSource::setRootValue(const QVariant& value)
{
    rootValue_ = value;
    indexed_ = false;
}

QString TDataSetTreeSource::keyText(const QVariant& value)
{
    return TreeKeyText(value);
}

void TDataSetTreeSource::rebuild()
{
    children_.clear();
    rowOfKey_.clear();
    top_.clear();
    // Set before the early returns: a closed dataset or a missing key or parent field leaves an
    // empty index, which is not tried again until something clears the flag.
    indexed_ = true;
    indexedRows_ = 0;
    if (!dataSet_ || !dataSet_->isOpen())
        return;
    TDataField* key = dataSet_->findField(keyField_);
    TDataField* parent = dataSet_->findField(parentField_);
    if (!key || !parent)
        return;
    const int keyColumn = key->index();
    const int parentColumn = parent->index();
    const qsizetype count = dataSet_->recordCount();
    std::vector<QString> parents(static_cast<size_t>(count));
    std::vector<QString> keys(static_cast<size_t>(count));
    for (qsizetype row = 0; row < count; ++row) {
        keys[static_cast<size_t>(row)] = keyText(dataSet_->valueAt(row, keyColumn));
        parents[static_cast<size_t>(row)] = keyText(dataSet_->valueAt(row, parentColumn));
        // With duplicate keys the first record answers lookups by key; the later ones still get
        // their place in a level.
        if (!rowOfKey_.contains(keys[static_cast<size_t>(row)]))
            rowOfKey_.insert(keys[static_cast<size_t>(row)], row);
    }
    indexedRows_ = count;
    const QString root = keyText(rootValue_);
    // A second pass, because a parent may stand after its child. For records 1 without parent, 2
    // with parent 1 and 3 with parent 9, which does not exist, 1 and 3 become top rows and 2 goes
    // under 1. A parent equal to the root value or to the record's own key also means the top.
    for (qsizetype row = 0; row < count; ++row) {
        const QString& parentKey = parents[static_cast<size_t>(row)];
        const bool top = parentKey.isEmpty() || parentKey == root
            || parentKey == keys[static_cast<size_t>(row)] || !rowOfKey_.contains(parentKey);
        if (top)
            top_.push_back(row);
        else
            children_[parentKey].push_back(row);
    }
    sortLevels();
}

void TDataSetTreeSource::setSortField(const QString& field)
{
    sortField_ = field;
    indexed_ = false;
}

void TDataSetTreeSource::sortLevels()
{
    TDataField* sortBy = sortField_.isEmpty() ? nullptr : dataSet_->findField(sortField_);
    if (!sortBy)
        return;
    const int column = sortBy->index();
    // Two numbers compare as numbers, so 9 comes before 10, which text order would reverse.
    // Otherwise the texts are compared without regard to case.
    const auto less = [this, column](qsizetype a, qsizetype b) {
        const QVariant left = dataSet_->valueAt(a, column);
        const QVariant right = dataSet_->valueAt(b, column);
        bool leftNumber = false;
        bool rightNumber = false;
        const double x = left.toDouble(&leftNumber);
        const double y = right.toDouble(&rightNumber);
        if (leftNumber && rightNumber)
            return x < y;
        return QString::compare(left.toString(), right.toString(), Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(top_.begin(), top_.end(), less);
    for (auto& level : children_)
        std::stable_sort(level.begin(), level.end(), less);
}

void TDataSetTreeSource::ensureIndex()
{
    if (!indexed_)
        rebuild();
}

TGridRows TDataSetTreeSource::treeChildren(const QVariant& AParentKey, bool ATop)
{
    ensureIndex();
    TGridRows result;
    if (!dataSet_ || !dataSet_->isOpen())
        return result;
    result.fields = dataSet_->fieldNames();
    // The parent key counts only below the top, and an unknown key gives an empty level. The early
    // return above leaves the rows null instead, which makeNodes takes as no nodes.
    std::vector<qsizetype> rows = ATop ? top_ : children_.value(keyText(AParentKey));
    result.rows = std::make_shared<TDataSetRowPick>(*dataSet_, std::move(rows));
    return result;
}

bool TDataSetTreeSource::treeHasChildren(const QVariant& AKey)
{
    ensureIndex();
    const auto found = children_.constFind(keyText(AKey));
    return found != children_.constEnd() && !found->empty();
}

// Two kinds of nothing: nullopt means no record has the key, an empty QVariant means the record is
// a top row. A top row gets the empty answer even when its parent field holds a value, as an
// orphan's does, so findKey stops climbing there.
std::optional<QVariant> TDataSetTreeSource::treeParentKey(const QVariant& AKey)
{
    ensureIndex();
    const auto found = rowOfKey_.constFind(keyText(AKey));
    if (found == rowOfKey_.constEnd())
        return std::nullopt;
    for (const qsizetype row : top_) {
        if (row == *found)
            return QVariant();
    }
    TDataField* parent = dataSet_->findField(parentField_);
    return parent ? dataSet_->valueAt(*found, parent->index()) : QVariant();
}

bool TDataSetTreeSource::treeSetValue(
    const QVariant& AKey, const QString& AField, const QVariant& AValue, QString& AError)
{
    ensureIndex();
    const auto found = rowOfKey_.constFind(keyText(AKey));
    TDataField* target = dataSet_ ? dataSet_->findField(AField) : nullptr;
    if (found == rowOfKey_.constEnd() || !target) {
        AError = QStringLiteral("No such row");
        return false;
    }
    // A value written through the tree keeps its nodes, unless it moves the
    // row (its key or parent changed).
    const bool moves = AField.compare(keyField_, Qt::CaseInsensitive) == 0
        || AField.compare(parentField_, Qt::CaseInsensitive) == 0;
    // While this is set, dataEvent turns dataset events into repaints, so the model's nodes
    // survive the write. For a change of key or parent it stays off, and the events mark the index
    // stale.
    writing_ = !moves;
    try {
        // Record numbers start at 1, index rows at 0. The iterator is not used after this line,
        // since events from these calls can lead to a rebuild that clears the map.
        dataSet_->setRecNo(*found + 1);
        dataSet_->edit();
        target->setValue(AValue);
        dataSet_->post();
        writing_ = false;
        return true;
    } catch (const std::exception& e) {
        // The failed edit is taken back, and the flag has to be cleared on this path too; left
        // set, later changes from outside would only repaint.
        dataSet_->cancel();
        writing_ = false;
        AError = QString::fromUtf8(e.what());
        return false;
    }
}

void TDataSetTreeSource::dataEvent(TDataEvent event, qintptr)
{
    switch (event) {
    case deDataSetChange:
    case deLayoutChange:
        // The index is kept here as well, so a write to the sort field does not move the row
        // before the next rebuild.
        if (writing_) {
            changed(false);
            break;
        }
        indexed_ = false;
        changed(true);
        break;
    case deFieldChange:
    case deRecordChange:
        // Values changed in place: repainted, the nodes stay (a changed
        // parent moves the row at the next reload).
        if (!writing_)
            indexed_ = false;
        changed(false);
        break;
    default:
        break;
    }
}

TTbTreeListModel::TTbTreeListModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The root's level is filled by reload alone; with the flag set, loadChildren returns at once
    // for the root.
    root_.loaded = true;
}

// The callback captures this model, so the source must not keep it after the model is gone.
TTbTreeListModel::~TTbTreeListModel()
{
    if (source_)
        source_->setOnChanged({});
}

void TTbTreeListModel::setSource(TTreeRowSource* source)
{
    if (source_)
        source_->setOnChanged({});
    source_ = source;
    if (source_)
        source_->setOnChanged([this](bool reloading) {
            // A reload drops all nodes, the other case keeps them and asks for a repaint. An empty
            // tree has no valid index to name in dataChanged.
            if (reloading)
                reload();
            else if (!root_.children.empty())
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        });
    reload();
}

TTbGridColumn* TTbTreeListModel::addColumn(std::unique_ptr<TTbGridColumn> column)
{
    const int at = static_cast<int>(columns_.size());
    beginInsertColumns({}, at, at);
    columns_.push_back(std::move(column));
    endInsertColumns();
    return columns_.back().get();
}

void TTbTreeListModel::clearColumns()
{
    beginResetModel();
    columns_.clear();
    endResetModel();
}

TTbGridColumn* TTbTreeListModel::column(int index) const
{
    if (index < 0 || index >= static_cast<int>(columns_.size()))
        return nullptr;
    return columns_[static_cast<size_t>(index)].get();
}

int TTbTreeListModel::columnOfField(const QString& field) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i]->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TTbTreeListModel::columnIndex(const TTbGridColumn* column) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].get() == column)
            return static_cast<int>(i);
    }
    return -1;
}

QList<TTbGridColumn*> TTbTreeListModel::columns() const
{
    QList<TTbGridColumn*> result;
    for (const auto& column : columns_)
        result.append(column.get());
    return result;
}

void TTbTreeListModel::columnChanged(int index)
{
    emit headerDataChanged(Qt::Horizontal, index, index);
}

void TTbTreeListModel::reload()
{
    beginResetModel();
    ++generation_;
    root_.children.clear();
    nodeCount_ = 0;
    if (source_) {
        // A failed read leaves an empty tree and a message. The exception is caught here so that
        // endResetModel still runs and the views leave the reset.
        try {
            root_.children = makeNodes(&root_, source_->treeChildren(rootValue_, true));
            nodeCount_ = static_cast<qsizetype>(root_.children.size());
        } catch (const std::exception& e) {
            root_.children.clear();
            emit fetchFailed(QString::fromUtf8(e.what()));
        }
    }
    endResetModel();
}

std::vector<std::unique_ptr<TTbTreeListModel::TNode>> TTbTreeListModel::makeNodes(
    TNode* parent, const TGridRows& rows) const
{
    std::vector<std::unique_ptr<TNode>> made;
    if (!rows.rows)
        return made;
    // One map is shared by all nodes of the level. Names are stored in lower case so that lookups
    // ignore case, and the first of equal names wins.
    auto fieldIndex = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < rows.fields.size(); ++i) {
        const QString name = rows.fields.at(i).toLower();
        if (!fieldIndex->contains(name))
            fieldIndex->insert(name, i);
    }
    const int keyColumn = fieldIndex->value(keyFieldName_.toLower(), -1);
    for (qsizetype row = 0; row < rows.rows->rowCount(); ++row) {
        QVariant key = keyColumn >= 0 ? rows.rows->value(row, keyColumn) : QVariant();
        // A key already on the path above would repeat that path forever.
        if (parent != &root_ && onPath(parent, key))
            continue;
        auto node = std::make_unique<TNode>();
        node->parent = parent;
        node->rows = rows.rows;
        node->fieldIndex = fieldIndex;
        node->row = row;
        node->key = std::move(key);
        made.push_back(std::move(node));
    }
    return made;
}

// Walks from the parent up to the root, which has no key and is not compared. With 5 at the top, 8
// under it and a second record 5 under 8, that second 5 is found here and makeNodes leaves it out.
bool TTbTreeListModel::onPath(const TNode* parent, const QVariant& key) const
{
    const QString text = TreeKeyText(key);
    for (const TNode* at = parent; at && at != &root_; at = at->parent) {
        if (TreeKeyText(at->key) == text)
            return true;
    }
    return false;
}

// An invalid index means the root. Other indexes carry the address of their node, so one kept
// across a reload points to a destroyed node.
TTbTreeListModel::TNode* TTbTreeListModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return const_cast<TNode*>(&root_);
    return static_cast<TNode*>(index.internalPointer());
}

// Searches the siblings for the node, because its stored row is the place in the source rows, and
// makeNodes may have skipped some rows before it.
QModelIndex TTbTreeListModel::indexOf(const TNode* node, int column) const
{
    if (!node || node == &root_ || !node->parent)
        return {};
    const auto& siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == node)
            return createIndex(static_cast<int>(i), column, const_cast<TNode*>(node));
    }
    return {};
}

QVariant TTbTreeListModel::nodeValue(const TNode& node, const QString& field) const
{
    const QString lower = field.toLower();
    const auto written = node.overlay.constFind(lower);
    if (written != node.overlay.constEnd())
        return *written;
    if (!node.rows || !node.fieldIndex)
        return {};
    const int column = node.fieldIndex->value(lower, -1);
    if (column < 0)
        return {};
    return node.rows->value(node.row, column);
}

QVariant TTbTreeListModel::value(const QModelIndex& node, const QString& field) const
{
    if (!node.isValid())
        return {};
    return nodeValue(*nodeOf(node), field);
}

const TTbTreeListModel::TNode* TTbTreeListModel::findIn(
    const TNode& node, const QString& keyText) const
{
    for (const auto& child : node.children) {
        if (TreeKeyText(child->key) == keyText)
            return child.get();
        if (const TNode* found = findIn(*child, keyText))
            return found;
    }
    return nullptr;
}

QModelIndex TTbTreeListModel::findLoadedKey(const QVariant& key) const
{
    return indexOf(findIn(root_, TreeKeyText(key)));
}

QModelIndex TTbTreeListModel::findKey(const QVariant& key)
{
    const QString text = TreeKeyText(key);
    if (text.isEmpty())
        return {};
    if (const TNode* found = findIn(root_, text))
        return indexOf(found);
    if (!source_)
        return {};
    // The path from the top down to the key, by the source's parent keys.
    QStringList path{text};
    QVariant at = key;
    // Climbs from the key to the top. For 7 under 3 under 1 the path grows from 7 to 3, 7 and then
    // 1, 3, 7, and the empty parent of 1 ends the loop. A parent already in the path ends it too,
    // so a circle of parents cannot run forever.
    for (;;) {
        const std::optional<QVariant> parentKey = source_->treeParentKey(at);
        if (!parentKey)
            return {};
        const QString parentText = TreeKeyText(*parentKey);
        if (parentText.isEmpty() || path.contains(parentText))
            break;
        path.prepend(parentText);
        at = *parentKey;
    }
    TNode* node = &root_;
    // Goes down the same path and loads levels where needed. A step without a node gives an
    // invalid index, while the levels loaded so far stay.
    for (const QString& step : path) {
        if (!node->loaded)
            loadChildren(indexOf(node));
        TNode* next = nullptr;
        for (const auto& child : node->children) {
            if (TreeKeyText(child->key) == step) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return {};
        node = next;
    }
    return indexOf(node);
}

void TTbTreeListModel::loadChildren(const QModelIndex& node)
{
    TNode* parent = nodeOf(node);
    if (parent->loaded || !source_)
        return;
    // The nodes are made before beginInsertRows, which needs their number; a failing source then
    // leaves no insert open.
    std::vector<std::unique_ptr<TNode>> made;
    try {
        made = makeNodes(parent, source_->treeChildren(parent->key, false));
    } catch (const std::exception& e) {
        // Marked as loaded in spite of the failure: the node shows as childless and the source is
        // not asked again before a reload.
        parent->loaded = true;
        emit fetchFailed(QString::fromUtf8(e.what()));
        return;
    }
    const int added = static_cast<int>(made.size());
    if (added == 0) {
        parent->loaded = true;
        // treeHasChildren may have said yes before, so dataChanged makes the view look at the node
        // again.
        parent->hasChildren = 0;
        emit dataChanged(node, node);
        return;
    }
    beginInsertRows(node, 0, added - 1);
    parent->children = std::move(made);
    parent->loaded = true;
    nodeCount_ += added;
    endInsertRows();
}

bool TTbTreeListModel::childrenLoaded(const QModelIndex& node) const
{
    return nodeOf(node)->loaded;
}

QModelIndex TTbTreeListModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNode* node = nodeOf(parent);
    if (row < 0 || column < 0 || column >= columnCount()
        || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, column, node->children[static_cast<size_t>(row)].get());
}

QModelIndex TTbTreeListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int TTbTreeListModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, the usual Qt rule for trees. fetchMore goes to column 0 for the
    // same reason before it loads.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int TTbTreeListModel::columnCount(const QModelIndex&) const
{
    return static_cast<int>(columns_.size());
}

bool TTbTreeListModel::hasChildren(const QModelIndex& parent) const
{
    const TNode* node = nodeOf(parent);
    if (node->loaded)
        return !node->children.empty();
    // Before the children are loaded, the source is asked once and the answer kept: below 0 means
    // not asked, 0 no and 1 yes. The view can thus draw an expand arrow without any child nodes
    // being made. A question that fails counts as no.
    if (node->hasChildren < 0) {
        try {
            node->hasChildren = source_ && source_->treeHasChildren(node->key) ? 1 : 0;
        } catch (const std::exception&) {
            node->hasChildren = 0;
        }
    }
    return node->hasChildren == 1;
}

bool TTbTreeListModel::canFetchMore(const QModelIndex& parent) const
{
    return parent.isValid() && !nodeOf(parent)->loaded && hasChildren(parent);
}

void TTbTreeListModel::fetchMore(const QModelIndex& parent)
{
    loadChildren(parent.sibling(parent.row(), 0));
}

QVariant TTbTreeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TTbGridColumn* col = column(index.column());
    if (!col)
        return {};
    const TNode& node = *nodeOf(index);
    const QVariant value = nodeValue(node, col->fieldName());
    const TTbEditProperties* properties = col->properties();
    switch (role) {
    case Qt::DisplayRole: {
        const QString text = properties ? properties->displayText(value)
                                        : (value.isNull() ? QString() : value.toString());
        return displayText_ ? displayText_(index, text) : text;
    }
    case Qt::EditRole:
        return value;
    case Qt::CheckStateRole:
        if (properties && properties->isCheckBox())
            return properties->checkState(value);
        return {};
    case Qt::TextAlignmentRole:
        return properties ? QVariant(properties->alignment()) : QVariant();
    case Qt::DecorationRole:
        if (index.column() == treeColumn_ && nodeImage_)
            return nodeImage_(index.sibling(index.row(), 0));
        return {};
    default:
        return {};
    }
}

QVariant TTbTreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const TTbGridColumn* col = column(section);
    return col ? QVariant(col->caption()) : QVariant();
}

Qt::ItemFlags TTbTreeListModel::flags(const QModelIndex& index) const
{
    // The invalid index is the area outside the nodes. A drop there is allowed, and DropNodes
    // reports it with a null target.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    if (!nodeEnabled(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const TTbGridColumn* col = column(index.column());
    if (col && !readOnly_ && !col->readOnly()) {
        const TTbEditProperties* properties = col->properties();
        if (properties && properties->isCheckBox())
            result |= Qt::ItemIsUserCheckable;
        else
            result |= Qt::ItemIsEditable;
    }
    return result;
}

bool TTbTreeListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || readOnly_)
        return false;
    TTbGridColumn* col = column(index.column());
    if (!col || col->readOnly())
        return false;
    QVariant written = value;
    if (role == Qt::CheckStateRole) {
        if (!col->properties() || !col->properties()->isCheckBox())
            return false;
        written = col->properties()->checkedValue(static_cast<Qt::CheckState>(value.toInt()));
    } else if (role != Qt::EditRole) {
        return false;
    }
    TNode& node = *nodeOf(index);
    // Taken before the write, because treeSetValue can lead to a reload through the source's
    // callback, after which node refers to a destroyed object.
    const quint64 generation = generation_;
    QString error;
    if (!source_ || !source_->treeSetValue(node.key, col->fieldName(), written, error))
        return false;
    // A source that reloaded on the write has dropped the node by now.
    if (generation == generation_) {
        // Stored under the lower-case name, the form in which nodeValue looks it up before it
        // reads the source rows.
        node.overlay.insert(col->fieldName().toLower(), written);
        emit dataChanged(index, index);
    }
    emit cellWritten(index, col->fieldName());
    if (col->properties())
        col->properties()->changed();
    return true;
}

QStringList TTbTreeListModel::mimeTypes() const
{
    return {kKeysMime};
}

QMimeData* TTbTreeListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    // A dragged row arrives as one index per column, so taking column 0 alone gives each node
    // once. Two rows with keys 4 and 9 in three columns arrive as six indexes and give the text
    // 4,9. A drop inside the control takes its keys from the selection, not from this data.
    for (const QModelIndex& at : indexes) {
        if (at.column() != 0)
            continue;
        keys.append(TreeKeyText(keyOf(at)));
    }
    auto* mime = new QMimeData;
    mime->setData(kKeysMime, keys.join(QLatin1Char(',')).toUtf8());
    return mime;
}

}  // namespace tb
