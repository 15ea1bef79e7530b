// The column chooser: the stored list of skipped columns (each name in
// Base64 of its own, or the marker of nothing skipped), the window's size,
// reordering by dragging and ticking all with Ctrl+A.
#include "ui/ColumnList.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Pins down the text in which the column chooser stores its skipped columns, the size of its
// window, and what dragging, ticking and closing do to its lists. Stored names go through Base64
// twice: each name by itself, then the whole ini line, for which this helper does the outer pass.
// In use, the callback before the popup fills the rows, skipped columns come up unticked, and
// hiding the window rebuilds the skipped list before the last callback reads it.
QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

TEST(ColumnListTest, SkippedColumnsAreStoredOneBase64NameEach)
{
    QToolBar bar;
    TColumnList columns(nullptr, &bar);
    EXPECT_TRUE(columns.IsFirstRun());
    // One name contains the comma that separates the entries, the other has letters outside ASCII.
    // Encoding each name as UTF-8 in Base64 keeps both intact, as Base64 uses no comma.
    columns.SkippedColumns() = {QStringLiteral("price,old"), QStringLiteral("größe")};
    const QByteArray line = "SkippedColumns=" + QByteArray("price,old").toBase64() + ","
        + QStringLiteral("größe").toUtf8().toBase64() + "\r\n";
    EXPECT_EQ(columns.SaveSettingsToString(), base64(line));

    TColumnList loaded(nullptr, nullptr);
    loaded.LoadSettingsFromString(base64(line));
    EXPECT_FALSE(loaded.IsFirstRun());
    EXPECT_EQ(loaded.SkippedColumns(),
        QStringList({QStringLiteral("price,old"), QStringLiteral("größe")}));

    // Nothing skipped is stored as the marker, recognised in any letter case.
    loaded.SkippedColumns().clear();
    // The marker begins with a colon, which Base64 never contains, so it cannot be taken for a
    // column name.
    EXPECT_EQ(loaded.SaveSettingsToString(),
        base64("SkippedColumns=:ThereAreNoSkippedColumnsForThisDisplayer\r\n"));
    TColumnList marker(nullptr, nullptr);
    marker.LoadSettingsFromString(
        base64("SkippedColumns=:THEREARENOSKIPPEDCOLUMNSFORTHISDISPLAYER\r\n"));
    EXPECT_FALSE(marker.IsFirstRun());
    EXPECT_TRUE(marker.SkippedColumns().isEmpty());
    TColumnList blank(nullptr, nullptr);
    // A blank value counts as nothing stored yet, unlike the marker, which records that the user
    // skips nothing.
    blank.LoadSettingsFromString(base64("SkippedColumns=  \r\n"));
    EXPECT_TRUE(blank.IsFirstRun());
}

TEST(ColumnListTest, TheWindowGrowsWithTheRowsUpToEight)
{
    // The height is 31 plus 21 for each row, with at most eight rows counted: 31 + 3 * 21 = 94,
    // and 31 + 8 * 21 = 199 for twenty.
    EXPECT_EQ(TColumnList::WindowSizeFor(0), QSize(250, 31));
    EXPECT_EQ(TColumnList::WindowSizeFor(3), QSize(250, 94));
    EXPECT_EQ(TColumnList::WindowSizeFor(20), QSize(250, 199));
}

TEST(ColumnListTest, DraggingPutsTheRowInTheTargetsPlace)
{
    TColumnList columns(nullptr, nullptr);
    QList<QPair<int, int>> moves;
    columns.SetOnSort([&](int from, int to) { moves.append({from, to}); });
    for (const char* field : {"a", "b", "c", "d", "e"})
        columns.AddColumn(QString::fromLatin1(field), QString::fromLatin1(field).toUpper());
    // The second number is the row's final index: "a" is taken out and stands at 3 afterwards,
    // behind "d". Moving 3 to 0 undoes it.
    columns.MoveRow(0, 3);
    EXPECT_EQ(columns.ListedFields().join(QString()), QStringLiteral("bcdae"));
    columns.MoveRow(3, 0);
    EXPECT_EQ(columns.ListedFields().join(QString()), QStringLiteral("abcde"));
    EXPECT_EQ(moves, (QList<QPair<int, int>>{{0, 3}, {3, 0}}));
}

TEST(ColumnListTest, CtrlATicksEveryRowAndClosingListsTheUnticked)
{
    QToolBar bar;
    TColumnList columns(nullptr, &bar);
    QStringList afterHide;
    // The rows are added while Popup runs and before the window gets its size, hence the height
    // for three rows.
    columns.SetOnBeforePopup([&](QObject*) {
        columns.AddColumn(QStringLiteral("name"), QStringLiteral("Name"));
        columns.AddColumn(QStringLiteral("price"), QStringLiteral("Price"));
        columns.AddColumn(QStringLiteral("sku"), QStringLiteral("SKU"));
    });
    columns.SetOnAfterHide([&](QObject*) { afterHide = columns.SkippedColumns(); });
    columns.SkippedColumns() = {QStringLiteral("price"), QStringLiteral("sku")};
    columns.Popup();
    EXPECT_EQ(columns.Window()->size(), QSize(250, 94));
    EXPECT_EQ(columns.CounterText(), QStringLiteral("Selected : 1"));
    // Sent as a key release straight to the list, so the test does not depend on keyboard focus.
    QKeyEvent ctrlA(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(columns.List(), &ctrlA);
    EXPECT_EQ(columns.CounterText(), QStringLiteral("Selected : 3"));
    // Ctrl+N unticks every row; ticking "name" again leaves price and sku to be skipped.
    QKeyEvent ctrlN(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier);
    QApplication::sendEvent(columns.List(), &ctrlN);
    columns.SetChecked(QStringLiteral("name"), true);
    columns.Window()->hide();
    EXPECT_EQ(afterHide, QStringList({QStringLiteral("price"), QStringLiteral("sku")}));
}

}  // namespace
}  // namespace tb::test
