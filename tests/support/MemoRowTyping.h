#pragma once
// Typing text of several lines into a memo row of a vertical grid the way
// the owner does: a click opens the row's in-place text editor, the lines
// are typed into it, and moving on to another row writes them.
// Thread: main thread.

#include "platform/grid/VerticalGrid.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace tb::test {

// Opens ARow's in-place editor, checks that it is a text editor that shows
// the lines of a memo row (TTbVerticalGrid::kMemoLines), types AText into
// it and moves on to another row so that the grid writes it.
inline void TypeLinesIntoMemoRow(TTbVerticalGrid& AGrid, TVGRow* ARow, const QString& AText)
{
    ASSERT_NE(ARow, nullptr);
    AGrid.FocusRow(ARow, true);
    QCoreApplication::processEvents();
    QPlainTextEdit* editor = nullptr;
    for (QPlainTextEdit* edit : AGrid.Grid()->viewport()->findChildren<QPlainTextEdit*>())
        if (edit->isVisible())
            editor = edit;
    ASSERT_NE(editor, nullptr) << "the row opens no editor of several lines";
    EXPECT_GE(editor->viewport()->height() / editor->fontMetrics().lineSpacing(),
        TTbVerticalGrid::kMemoLines)
        << "the editor is " << editor->viewport()->height() << " pixels high";
    editor->setPlainText(AText);
    TVGRow* next = AGrid.NextRow(ARow, true);
    AGrid.FocusRow(next != nullptr ? next : AGrid.NextRow(ARow, false), false);
    QCoreApplication::processEvents();
}

}  // namespace tb::test
