#pragma once
// The id-list fills from the list controls and datasets: the ids of a
// grid view's column over its selected rows, its focused row or all its
// rows, and the text forms used in SQL ("" when no id was found, unlike the
// list's own "Null"). Columns are found by index, or by field name with
// letter case and surrounding blanks ignored; a column that is not there
// adds nothing.
// Thread: main thread.

#include "foundation/IdList.h"

#include <QtCore/QString>

namespace tb {

class TDataSet;
class TTbGridDBTableView;
class TTbTreeList;

void AddFromGridView(
    TIdList& AList, const TTbGridDBTableView& AGridView, int AFieldIndex, bool AOnlySelected);
void AddFromGridView(TIdList& AList, const TTbGridDBTableView& AGridView, const QString& AFieldName,
    bool AOnlySelected);
// The selected rows (a table view has no detail rows of its own to include).
void AddFromGridViewSelected(TIdList& AList, const TTbGridDBTableView& AGridView, int AFieldIndex,
    bool AIncludeChilds = false);
void AddFromGridViewSelected(TIdList& AList, const TTbGridDBTableView& AGridView,
    const QString& AFieldName, bool AIncludeChilds = false);
void AddFocusedFromGridView(TIdList& AList, const TTbGridDBTableView& AGridView, int AFieldIndex);
void AddFocusedFromGridView(
    TIdList& AList, const TTbGridDBTableView& AGridView, const QString& AFieldName);

// The selected nodes, or every node of the tree depth first (a node before
// its children), all of them read in for it.
void AddFromTreeList(TIdList& AList, TTbTreeList& ATreeList, int AFieldIndex, bool AOnlySelected);
void AddFromTreeList(
    TIdList& AList, TTbTreeList& ATreeList, const QString& AFieldName, bool AOnlySelected);

QString GetIDStringFromGridView(
    const TTbGridDBTableView& AGridView, const QString& AFieldName, bool AOnlySelected);
QString GetIDStringFromTreeList(
    TTbTreeList& ATreeList, const QString& AFieldName, bool AOnlySelected);
// The non-null values of the field over the whole dataset, each as often as
// it occurs, ascending; "" when the dataset lacks the field or has none.
QString GetIDStringFromDataSet(TDataSet& ADataSet, const QString& AFieldName);

}  // namespace tb
