#pragma once
// Typing into an entity editor's vertical-grid row with the keys, the way
// the owner does: the tabs the row lies on are brought forward, a click
// opens the row's cell, and the typed text replaces what the cell shows.
// Thread: main thread.

#include "platform/grid/VerticalGrid.h"
#include "support/WaitUntil.h"
#include "ui/VerticalGridFrames.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace tb::test {

// Brings forward every tab AWidget lies on.
inline void ShowTabsOf(QWidget* AWidget)
{
    for (QWidget* page = AWidget; page && page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
            if (tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
    QCoreApplication::processEvents();
}

// The in-place editor open on AGrid's current row: the text or number
// field in it; null while none is open.
inline QWidget* OpenCellOf(TTbVerticalGrid& AGrid)
{
    QTreeView* view = AGrid.Grid();
    const QRect cell = view->visualRect(view->currentIndex());
    for (QWidget* editor : view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible() || !editor->geometry().intersects(cell))
            continue;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
            return spin;
        if (auto* spin = editor->findChild<QAbstractSpinBox*>())
            return spin;
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            return line;
        if (auto* line = editor->findChild<QLineEdit*>())
            return line;
    }
    return nullptr;
}

// Types AText into AFrame's row of AField (a text or a number cell); the
// cell the keys went to, null (and a failure) when the row opens none.
inline QWidget* TypeKeysIntoRow(
    TFrameSharedEditorVerticalGrid* AFrame, const QString& AField, const QString& AText)
{
    EXPECT_NE(AFrame, nullptr);
    if (!AFrame)
        return nullptr;
    ShowTabsOf(AFrame);
    TVGRow* row = AFrame->GetRowByFieldName(AField);
    EXPECT_NE(row, nullptr) << AField.toStdString();
    if (!row)
        return nullptr;
    TTbVerticalGrid& grid = *AFrame->VerticalGrid();
    QWidget* cell = nullptr;
    // A click on the row opens its cell once the grid is laid out.
    const bool opened = SpinUntil([&] {
        if (grid.FocusedRow() != row || !OpenCellOf(grid))
            grid.FocusRow(row, true);
        QCoreApplication::processEvents();
        cell = grid.FocusedRow() == row ? OpenCellOf(grid) : nullptr;
        return cell != nullptr;
    });
    EXPECT_TRUE(opened) << AField.toStdString() << " opens no cell to type into";
    if (!cell)
        return nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(cell))
        line->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(cell))
        spin->selectAll();
    QTest::keyClicks(cell, AText);
    return cell;
}

}  // namespace tb::test
