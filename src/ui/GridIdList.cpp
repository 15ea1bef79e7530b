/*
 * Collects the values of one column from a grid view, a tree list or a dataset, either into an id
 * list or as comma-joined text. The overloads taking a field name look up the column's index and
 * forward to the index overloads, which turn it back into the field name that the models are asked
 * for. An unknown column ends in an empty field name or a missing column and adds nothing. The
 * text functions for grid and tree fill a temporary list through the same path, while the dataset
 * one reads, filters and sorts the values itself.
 */
#include "ui/GridIdList.h"

#include "platform/dataset/DataSet.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbTreeList.h"

#include <algorithm>

namespace tb {

namespace {

QString fieldAt(const TTbGridDBTableView& view, int index)
{
    const TTbGridColumn* column = view.Column(index);
    return column ? column->fieldName() : QString();
}

// Adds the value of each node below the parent and recurses into it before going on to its next
// sibling, so the recursion goes as deep as the tree.
void addTreeNodes(
    TIdList& list, TTbTreeListModel& model, const QModelIndex& parent, const QString& field)
{
    // Children are read in on demand, so this has to come before rowCount; otherwise a branch not
    // yet opened would count as empty.
    model.loadChildren(parent);
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        list.Add(model.value(node, field));
        addTreeNodes(list, model, node, field);
    }
}

}  // namespace

void AddFromGridView(
    TIdList& AList, const TTbGridDBTableView& AGridView, int AFieldIndex, bool AOnlySelected)
{
    const QString field = fieldAt(AGridView, AFieldIndex);
    if (field.isEmpty())
        return;
    if (AOnlySelected) {
        for (const QVariant& value : AGridView.SelectedValues(field))
            AList.Add(value);
        return;
    }
    TTbGridModel& model = AGridView.gridModel();
    const int rows = model.rowCount();
    // Reads in the whole range before the loop, since the model may hold only part of the rows.
    model.ensureLoaded(0, rows - 1);
    for (int row = 0; row < rows; ++row)
        AList.Add(model.value(row, field));
}

void AddFromGridView(TIdList& AList, const TTbGridDBTableView& AGridView, const QString& AFieldName,
    bool AOnlySelected)
{
    AddFromGridView(
        AList, AGridView, AGridView.GetColumnIndexByDbFieldName(AFieldName), AOnlySelected);
}

// The last argument is ignored; the call is the plain one with the selection forced on.
void AddFromGridViewSelected(
    TIdList& AList, const TTbGridDBTableView& AGridView, int AFieldIndex, bool)
{
    AddFromGridView(AList, AGridView, AFieldIndex, true);
}

void AddFromGridViewSelected(TIdList& AList, const TTbGridDBTableView& AGridView,
    const QString& AFieldName, bool AIncludeChilds)
{
    AddFromGridViewSelected(
        AList, AGridView, AGridView.GetColumnIndexByDbFieldName(AFieldName), AIncludeChilds);
}

void AddFocusedFromGridView(TIdList& AList, const TTbGridDBTableView& AGridView, int AFieldIndex)
{
    const QString field = fieldAt(AGridView, AFieldIndex);
    // A negative focused row means that no row has the focus, and then nothing is added.
    if (!field.isEmpty() && AGridView.FocusedRow() >= 0)
        AList.Add(AGridView.gridModel().value(AGridView.FocusedRow(), field));
}

void AddFocusedFromGridView(
    TIdList& AList, const TTbGridDBTableView& AGridView, const QString& AFieldName)
{
    AddFocusedFromGridView(AList, AGridView, AGridView.GetColumnIndexByDbFieldName(AFieldName));
}

void AddFromTreeList(TIdList& AList, TTbTreeList& ATreeList, int AFieldIndex, bool AOnlySelected)
{
    TTbTreeListModel& model = ATreeList.TreeModel();
    const TTbGridColumn* column = model.column(AFieldIndex);
    if (AFieldIndex < 0 || !column)
        return;
    const QString field = column->fieldName();
    if (!AOnlySelected) {
        addTreeNodes(AList, model, {}, field);
        return;
    }
    // Asking for the selected rows of column 0 gives one index per row, so a row selected across
    // several columns is added once.
    for (const QModelIndex& node : ATreeList.TreeList()->selectionModel()->selectedRows(0))
        AList.Add(model.value(node, field));
}

void AddFromTreeList(
    TIdList& AList, TTbTreeList& ATreeList, const QString& AFieldName, bool AOnlySelected)
{
    AddFromTreeList(
        AList, ATreeList, ATreeList.TreeModel().columnOfField(AFieldName), AOnlySelected);
}

QString GetIDStringFromTreeList(
    TTbTreeList& ATreeList, const QString& AFieldName, bool AOnlySelected)
{
    TIdList ids;
    AddFromTreeList(ids, ATreeList, AFieldName, AOnlySelected);
    return ids.Count() == 0 ? QString() : ids.ToString();
}

QString GetIDStringFromGridView(
    const TTbGridDBTableView& AGridView, const QString& AFieldName, bool AOnlySelected)
{
    TIdList ids;
    AddFromGridView(ids, AGridView, AFieldName, AOnlySelected);
    return ids.Count() == 0 ? QString() : ids.ToString();
}

QString GetIDStringFromDataSet(TDataSet& ADataSet, const QString& AFieldName)
{
    // Values are read by column number, so the field found by name is matched by its address
    // against the dataset's fields. A closed dataset or an unknown name gives -1.
    const int column = [&] {
        const TDataField* field = ADataSet.isOpen() ? ADataSet.findField(AFieldName) : nullptr;
        for (int i = 0; field && i < ADataSet.fieldCount(); ++i) {
            if (&ADataSet.field(i) == field)
                return i;
        }
        return -1;
    }();
    if (column < 0)
        return {};
    QList<qint64> ids;
    for (qsizetype row = 0; row < ADataSet.recordCount(); ++row) {
        const QVariant value = ADataSet.valueAt(row, column);
        bool ok = false;
        const qint64 id = value.toString().trimmed().toLongLong(&ok);
        // Text that is not a whole number is skipped like a null: "12a" fails the conversion.
        if (!value.isNull() && ok)
            ids.append(id);
    }
    if (ids.isEmpty())
        return {};
    // Sorted as numbers, not as text: 10, null, " 9 " and 9 give "9,9,10".
    std::sort(ids.begin(), ids.end());
    QStringList texts;
    for (const qint64 id : std::as_const(ids))
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

}  // namespace tb
