#pragma once
// Selections the window tests make the way the owner's clicks make them:
// tree nodes picked with Ctrl held, grid rows picked by their key, and the
// wait until an editor holds the records picked.
// Thread: main thread.

#include "platform/grid/GridView.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/TreeListModel.h"
#include "support/WaitUntil.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tb::test {

// Selects the tree's nodes, as clicks with Ctrl do: the parents of each are
// opened and the first one gets the focus. Fails on a key the tree lacks.
inline void SelectTreeNodes(TTbTreeList& ATree, const QList<int>& AIds)
{
    QItemSelectionModel* selection = ATree.TreeList()->selectionModel();
    for (const int id : AIds) {
        const QModelIndex node = ATree.TreeModel().findKey(id);
        ASSERT_TRUE(node.isValid()) << id;
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
            ATree.TreeList()->setExpanded(up, true);
        if (id == AIds.first())
            selection->setCurrentIndex(
                node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            selection->select(node, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Selects the rows whose AKeyField is one of AIds, as clicks do; the first
// of them gets the focus.
inline void SelectGridRows(
    TTbGridDBTableView& AView, const QString& AKeyField, const QList<int>& AIds)
{
    AView.selectionModel()->clearSelection();
    bool focused = false;
    for (int row = 0; row < AView.gridModel().rowCount(); ++row) {
        if (!AIds.contains(AView.gridModel().value(row, AKeyField).toInt()))
            continue;
        if (!focused)
            AView.SetFocusedRow(row);
        focused = true;
        AView.SelectRow(row, true);
    }
}

// Waits until AIds answers the wanted ids, in any order.
inline bool WaitForIds(
    const std::function<QList<int>()>& AIds, QList<int> AWanted, int AMilliseconds = 10000)
{
    std::sort(AWanted.begin(), AWanted.end());
    return SpinUntil(
        [&] {
            QList<int> ids = AIds();
            std::sort(ids.begin(), ids.end());
            return ids == AWanted;
        },
        AMilliseconds);
}

}  // namespace tb::test
