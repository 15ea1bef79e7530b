// Helpers of text fields: the snippet button inserts its snippets (every
// "&" removed) at the caret or over the whole text; the path combo
// completes local paths while they are typed and walks its suggestions.
#include "support/WaitUntil.h"
#include "ui/ComboBoxFilePathAutoComplete.h"
#include "ui/EditPopupButton.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <set>

namespace tb::test {
namespace {

TEST(EditPopupButtonTest, SnippetsGoInAtTheCaretOrOverTheText)
{
    QLineEdit edit;
    TTbEditPopupButton button(&edit);
    button.SetMenuItems({QStringLiteral("{sheet&&name}"), QStringLiteral("&Date")})
        .SetOverwriteText(false);
    ASSERT_EQ(button.PopupMenu()->actions().size(), 2);
    edit.setText(QStringLiteral("Report OLD end"));
    edit.setSelection(7, 3);
    button.MenuItemClick(button.PopupMenu()->actions().at(0));
    EXPECT_EQ(edit.text(), QStringLiteral("Report {sheetname} end"));
    edit.setCursorPosition(0);
    button.MenuItemClick(button.PopupMenu()->actions().at(1));
    EXPECT_EQ(edit.text(), QStringLiteral("DateReport {sheetname} end"));
    button.SetOverwriteText(true).MenuItemClick(button.PopupMenu()->actions().at(1));
    EXPECT_EQ(edit.text(), QStringLiteral("Date"));
    button.SetButtonCaption(QString());
    EXPECT_EQ(button.Button()->width(), 10);
    button.SetButtonCaption(QStringLiteral("Macros"));
    EXPECT_EQ(button.Button()->width(),
        button.Button()->fontMetrics().horizontalAdvance(QStringLiteral("Macros")) + 10);
}

void key(QWidget* target, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

std::set<QString> itemsOf(const QComboBox& combo)
{
    std::set<QString> items;
    for (int i = 0; i < combo.count(); ++i)
        items.insert(combo.itemText(i));
    return items;
}

TEST(FilePathAutoCompleteTest, TypedPathsAreCompletedAndWalked)
{
    QTemporaryDir dir;
    for (const char* name : {"alpha.csv", "Alps.txt", "beta.csv"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("al_dir"));
    const QString folder = dir.path() + QLatin1Char('/');
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("/recent/one.csv"), QStringLiteral("/recent/two.csv")});
    auto* complete = new TComboBoxFilePathAutoComplete(&combo);
    QLineEdit* line = combo.lineEdit();

    // A path ending in "/" lists the whole folder; one more letter keeps what starts with the text.
    combo.setEditText(folder.left(folder.size() - 1));
    key(line, Qt::Key_Slash, QStringLiteral("/"));
    ASSERT_TRUE(SpinUntil([&] { return combo.count() == 4; }, 2000));
    key(line, Qt::Key_A, QStringLiteral("a"));
    ASSERT_TRUE(SpinUntil([&] { return combo.count() == 3; }, 2000));
    EXPECT_EQ(itemsOf(combo),
        (std::set<QString>{folder + QStringLiteral("alpha.csv"),
            folder + QStringLiteral("Alps.txt"), folder + QStringLiteral("al_dir")}));
    // Doubled slashes list the same folder.
    QString doubled = folder;
    doubled.replace(QLatin1Char('/'), QStringLiteral("//"));
    combo.setEditText(doubled);
    complete->Lookup();
    EXPECT_EQ(combo.count(), 4);

    // Down, Down, Up, Up walks into the suggestions and back to the text as typed.
    combo.setEditText(folder + QStringLiteral("al"));
    complete->Lookup();
    const QString typed = combo.currentText();
    key(line, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), combo.itemText(0));
    key(line, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), combo.itemText(1));
    key(line, Qt::Key_Up);
    key(line, Qt::Key_Up);
    EXPECT_EQ(combo.currentText(), typed);

    // Opened with the mouse: the recent paths again.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&combo, &press);
    EXPECT_EQ(itemsOf(combo),
        (std::set<QString>{QStringLiteral("/recent/one.csv"), QStringLiteral("/recent/two.csv")}));
    combo.hidePopup();
}

}  // namespace
}  // namespace tb::test
