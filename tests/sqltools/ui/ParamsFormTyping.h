#pragma once
// Typing a value into a row of the parameter dialog as the user does: the
// row's value cell made current, F2 opens its editor (the old text
// selected), the keys replace it. The editor stays open; the caller ends
// it with Return or leaves it for OK to take.

#include "sqltools/ui/ParamsFillForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace tb::test {

inline QLineEdit* TypeParamValue(TParamsFillForm& AForm, int ARow, const QString& AText)
{
    QTableWidget* grid = AForm.Grid();
    grid->setCurrentCell(ARow, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    // Editors closed before wait for their deferred delete: the open one is shown.
    QLineEdit* editor = nullptr;
    for (QLineEdit* candidate : grid->viewport()->findChildren<QLineEdit*>()) {
        if (candidate->isVisible())
            editor = candidate;
    }
    EXPECT_NE(editor, nullptr) << "no editor opened on row " << ARow;
    if (editor)
        QTest::keyClicks(editor, AText);
    return editor;
}

}  // namespace tb::test
