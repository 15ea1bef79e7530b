#pragma once
// What the tests of the two-list catalogue windows (a parent list beside a
// list of its children) do as the user does: read which ids a list shows,
// select rows by their ids as clicks do, and type a value into an editor's
// vertical-grid row.
// Thread: main thread.

#include "platform/grid/GridView.h"
#include "support/WaitUntil.h"
#include "ui/VerticalGridFrames.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tb::uitest {

// The ids of the list's rows, ascending.
inline QList<int> ListedIds(TTbGridDBTableView& AView, const QString& AIdField)
{
    QList<int> ids;
    for (int row = 0; row < AView.gridModel().rowCount(); ++row)
        ids.append(AView.gridModel().value(row, AIdField).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Selects the rows of these ids as clicks do (a click focuses the first row
// and selects it alone, Ctrl+clicks add the others), then waits until the
// editor's ids (AEditorIds) are those ids.
inline void SelectIds(TTbGridDBTableView& AView, const QString& AIdField, const QList<int>& AIds,
    const std::function<QList<int>()>& AEditorIds)
{
    ASSERT_TRUE(test::SpinUntil([&] { return AView.gridModel().rowCount() > 0; }));
    QList<int> rows;
    for (int row = 0; row < AView.gridModel().rowCount(); ++row)
        if (AIds.contains(AView.gridModel().value(row, AIdField).toInt()))
            rows.append(row);
    ASSERT_EQ(rows.size(), AIds.size());
    AView.SetFocusedRow(rows.first());
    AView.selectionModel()->clearSelection();
    for (int row : rows)
        AView.SelectRow(row, true);
    QList<int> sorted = AIds;
    std::sort(sorted.begin(), sorted.end());
    QList<int> ids;
    ASSERT_TRUE(test::SpinUntil(
        [&] {
            ids = AEditorIds();
            std::sort(ids.begin(), ids.end());
            return ids == sorted;
        },
        5000))
        << "the editor has " << ids.size() << " of " << sorted.size() << " records";
}

// Types AValue into the frame's row of AField, as the user does.
inline void TypeInto(
    TFrameSharedEditorVerticalGridBrantle* AFrame, const QString& AField, const QVariant& AValue)
{
    TVGRow* row = AFrame->GetRowByFieldName(AField);
    ASSERT_NE(row, nullptr) << AField.toStdString();
    ASSERT_TRUE(AFrame->VerticalGrid()->SetValue(*row, AValue)) << AField.toStdString();
}

}  // namespace tb::uitest
