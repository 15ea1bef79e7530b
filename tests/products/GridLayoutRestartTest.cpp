// The product window's layouts outlive the program, on both shop schemas:
// the product list's columns widened, moved, hidden and sorted with the
// mouse and the column chooser, the category tree switched to fixed widths
// with a column shown, widened and moved, and the editor's vertical grid
// widened with the category of the shop's own columns folded; the window is closed and the settings
// stored as the program stores them when it ends. A second process on the
// same home (this test program again, running the check of the second run
// alone) opens the window and finds all of it. A layout file damaged by
// hand is left out with a log line and the designed layout is shown.
#include "ProductWindowShop.h"
#include "catalog/Categories.h"
#include "products/EditorProduct.h"
#include "products/Products.h"
#include "ui/ColumnList.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TableViewLayouts.h"
#include "ui/VerticalGridFrames.h"
#include "ui/html/TbCefApplication.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"
#include "settings/ManagerSettings.h"
#include "support/ListSelection.h"
#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

const bool kBrowserAppForLayouts = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// A press at one point of the header, the mouse moved with the button held
// and released at another: what dragging a border or a caption does.
void LayoutDragHeader(QHeaderView* AHeader, QPoint AFrom, QPoint ATo)
{
    QWidget* target = AHeader->viewport();
    const auto send = [target](QEvent::Type AType, QPoint AAt, Qt::MouseButtons AButtons) {
        QMouseEvent event(
            AType, AAt, target->mapToGlobal(AAt), Qt::LeftButton, AButtons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, AFrom, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step)
        send(QEvent::MouseMove, AFrom + (ATo - AFrom) * step / 5, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, ATo, Qt::NoButton);
    QApplication::processEvents();
}

QPoint LayoutSectionEdge(QHeaderView* AHeader, int ALogical)
{
    return {AHeader->sectionViewportPosition(ALogical) + AHeader->sectionSize(ALogical) - 2,
        AHeader->height() / 2};
}

QPoint LayoutSectionMiddle(QHeaderView* AHeader, int ALogical)
{
    return {AHeader->sectionViewportPosition(ALogical) + AHeader->sectionSize(ALogical) / 2,
        AHeader->height() / 2};
}

// Ticks or unticks a column in the chooser as the owner does: the chooser's
// button, the row, Space, Escape.
void LayoutToggleInChooser(TColumnList& AList, const QString& AFieldName)
{
    QTest::mouseClick(AList.Button(), Qt::LeftButton);
    QListWidget* list = AList.List();
    ASSERT_TRUE(AList.Window()->isVisible());
    int row = -1;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == AFieldName)
            row = i;
    }
    ASSERT_GE(row, 0) << AFieldName.toStdString();
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Escape);
    QApplication::processEvents();
}

QStringList LayoutVisibleFields(const QList<TTbGridColumn*>& AColumns)
{
    QStringList fields;
    for (const TTbGridColumn* column : AColumns) {
        if (column->visible())
            fields << column->fieldName();
    }
    return fields;
}

class GridLayoutRestartTest : public test::ProductWindowShop {
protected:
    void SetUp() override
    {
        ProductWindowShop::SetUp();
        // A column of the shop's own: the editor's grid gets its
        // "Additional Fields" category, which the owner folds.
        Shop.exec(
            QStringLiteral("ALTER TABLE oc_product ADD COLUMN warehouse_note VARCHAR(64) NULL"));
        ReconnectTo(Shop);
        RegisterGridLayouts();
    }
    QModelIndex CategoryRow(TTbVerticalGrid& AGrid)
    {
        const QModelIndexList found =
            AGrid.Grid()->model()->match(AGrid.Grid()->model()->index(0, 0), Qt::DisplayRole,
                QStringLiteral("Additional Fields"), 1, Qt::MatchExactly);
        return found.value(0);
    }
    QString ExpectedFile() const { return Home() + QStringLiteral("/expected-layout.ini"); }
};

TEST_P(GridLayoutRestartTest, ColumnsTreeAndEditorGridComeBackInANewProcess)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    QSettings expected(ExpectedFile(), QSettings::IniFormat);

    // The product list: the second shown column widened by its border, the
    // fourth dragged before it, the third sorted by a click, the fifth
    // hidden in the chooser.
    TTbGridDBTableView& list = List();
    QHeaderView* header = list.horizontalHeader();
    header->setStretchLastSection(false);
    QList<TTbGridColumn*> shown;
    for (TTbGridColumn* column : list.ColumnsInDisplayOrder()) {
        if (column->visible())
            shown << column;
    }
    ASSERT_GE(shown.size(), 5);
    TTbGridColumn* widened = shown.at(1);
    TTbGridColumn* sorted = shown.at(2);
    TTbGridColumn* moved = shown.at(3);
    TTbGridColumn* hidden = shown.at(4);
    const int wideBefore = widened->width();
    const int widenedIndex = list.gridModel().columnIndex(widened);
    LayoutDragHeader(header, LayoutSectionEdge(header, widenedIndex),
        LayoutSectionEdge(header, widenedIndex) + QPoint(70, 0));
    ASSERT_GT(widened->width(), wideBefore + 40);
    const int movedIndex = list.gridModel().columnIndex(moved);
    LayoutDragHeader(header, LayoutSectionMiddle(header, movedIndex),
        QPoint(header->sectionViewportPosition(widenedIndex) + 3, header->height() / 2));
    ASSERT_LT(header->visualIndex(movedIndex), header->visualIndex(widenedIndex));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
        LayoutSectionMiddle(header, list.gridModel().columnIndex(sorted)));
    ASSERT_EQ(sorted->sortOrder(), TGridSortOrder::Ascending);
    ASSERT_NO_FATAL_FAILURE(
        LayoutToggleInChooser(*Products().GridDisplayer()->ColumnList(), hidden->fieldName()));
    ASSERT_FALSE(hidden->visible());
    expected.setValue(
        QStringLiteral("list/order"), LayoutVisibleFields(list.ColumnsInDisplayOrder()));
    expected.setValue(QStringLiteral("list/widened"), widened->fieldName());
    expected.setValue(QStringLiteral("list/width"), widened->width());
    expected.setValue(QStringLiteral("list/sorted"), sorted->fieldName());
    expected.setValue(QStringLiteral("list/hidden"), hidden->fieldName());

    // The category tree: fixed widths, the id column shown, widened and
    // dragged before the name.
    TTbTreeList& tree = Tree();
    ASSERT_TRUE(tree.AutoWidth());
    QToolButton* autoWidth = nullptr;
    for (QToolBar* bar : CategoryList().findChildren<QToolBar*>()) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(tree.AutoWidthButton())))
            autoWidth = button;
    }
    ASSERT_NE(autoWidth, nullptr);
    QTest::mouseClick(autoWidth, Qt::LeftButton);
    ASSERT_FALSE(tree.AutoWidth());
    const QString idField = QStringLiteral("category_id");
    ASSERT_NO_FATAL_FAILURE(LayoutToggleInChooser(*CategoryList().ColumnList(), idField));
    TTbGridColumn* idColumn = nullptr;
    ASSERT_TRUE(tree.GetColumn(idField, idColumn));
    ASSERT_TRUE(tree.ColumnIsVisible(idColumn));
    QHeaderView* treeHeader = tree.TreeList()->header();
    const int idIndex = tree.TreeModel().columnIndex(idColumn);
    const int idBefore = treeHeader->sectionSize(idIndex);
    LayoutDragHeader(treeHeader, LayoutSectionEdge(treeHeader, idIndex),
        LayoutSectionEdge(treeHeader, idIndex) + QPoint(60, 0));
    ASSERT_GT(treeHeader->sectionSize(idIndex), idBefore + 30);
    const int firstIndex = tree.TreeModel().columnIndex(tree.TreeModel().column(
        tree.TreeModel().columnOfField(LayoutVisibleFields(tree.ColumnsInDisplayOrder()).first())));
    LayoutDragHeader(treeHeader, LayoutSectionMiddle(treeHeader, idIndex),
        QPoint(treeHeader->sectionViewportPosition(firstIndex) + 3, treeHeader->height() / 2));
    ASSERT_EQ(LayoutVisibleFields(tree.ColumnsInDisplayOrder()).first(), idField);
    expected.setValue(
        QStringLiteral("tree/order"), LayoutVisibleFields(tree.ColumnsInDisplayOrder()));
    expected.setValue(QStringLiteral("tree/width"), treeHeader->sectionSize(idIndex));

    // The editor's vertical grid: a wider caption column (the width a drag
    // of the caption border gives; the release of the mouse hands it to the
    // editor's other grids) and its category folded with Left.
    TTbVerticalGrid* grid = DataGrid();
    ASSERT_NE(grid, nullptr);
    grid->SetRowHeaderWidth(grid->RowHeaderWidth() + 55);
    QTest::mouseRelease(grid->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(grid->RowHeaderWidth(), 5));
    const QModelIndex category = CategoryRow(*grid);
    ASSERT_TRUE(category.isValid());
    grid->Grid()->setFocus();
    grid->Grid()->setCurrentIndex(category);
    grid->Grid()->setExpanded(category, true);
    QTest::keyClick(grid->Grid(), Qt::Key_Left);
    ASSERT_FALSE(grid->Grid()->isExpanded(category));
    expected.setValue(QStringLiteral("grid/header"), grid->RowHeaderWidth());
    expected.sync();

    // The program ends: the window closes, the settings are stored.
    ASSERT_NO_FATAL_FAILURE(Close());
    ManagerSettings().SaveToRegistry();

    // Nothing of this process goes along: the second run is a process of its own.
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(self->name());
    const QString check = QString::fromLatin1(self->test_suite_name())
        + QStringLiteral(".DISABLED_SecondRunFindsTheLayouts")
        + name.mid(name.lastIndexOf(QLatin1Char('/')));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TB_TEST_HOME"), Home());
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=") + check});
    ASSERT_TRUE(second.waitForFinished(180000));
    const QString output = QString::fromUtf8(second.readAll());
    EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The second run of the test above, started by it on its home.
TEST_P(GridLayoutRestartTest, DISABLED_SecondRunFindsTheLayouts)
{
    if (qEnvironmentVariableIsEmpty("TB_TEST_HOME"))
        GTEST_SKIP() << "run by ColumnsTreeAndEditorGridComeBackInANewProcess";
    ASSERT_TRUE(QFile::exists(ExpectedFile()));
    const QSettings expected(ExpectedFile(), QSettings::IniFormat);
    ASSERT_NO_FATAL_FAILURE(Open());

    TTbGridDBTableView& list = List();
    EXPECT_EQ(LayoutVisibleFields(list.ColumnsInDisplayOrder()),
        expected.value(QStringLiteral("list/order")).toStringList());
    const auto column = [&list](const QString& AKey, const QSettings& AFrom) {
        return list.Column(list.GetColIdx(AFrom.value(AKey).toString()));
    };
    ASSERT_NE(column(QStringLiteral("list/widened"), expected), nullptr);
    EXPECT_EQ(column(QStringLiteral("list/widened"), expected)->width(),
        expected.value(QStringLiteral("list/width")).toInt());
    EXPECT_EQ(list.SortedColumn(), column(QStringLiteral("list/sorted"), expected));
    EXPECT_EQ(list.SortedColumn()->sortOrder(), TGridSortOrder::Ascending);
    EXPECT_FALSE(column(QStringLiteral("list/hidden"), expected)->visible());

    TTbTreeList& tree = Tree();
    EXPECT_FALSE(tree.AutoWidth());
    EXPECT_EQ(LayoutVisibleFields(tree.ColumnsInDisplayOrder()),
        expected.value(QStringLiteral("tree/order")).toStringList());
    TTbGridColumn* idColumn = nullptr;
    ASSERT_TRUE(tree.GetColumn(QStringLiteral("category_id"), idColumn));
    EXPECT_EQ(tree.TreeList()->header()->sectionSize(tree.TreeModel().columnIndex(idColumn)),
        expected.value(QStringLiteral("tree/width")).toInt());

    TTbVerticalGrid* grid = DataGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->RowHeaderWidth(), expected.value(QStringLiteral("grid/header")).toInt());
    EXPECT_FALSE(grid->Grid()->isExpanded(CategoryRow(*grid)));
}

// A layout file that cannot be used shows the designed layout of the list
// and says why in the main log.
TEST_P(GridLayoutRestartTest, ADamagedLayoutFileIsLeftOutWithALogLine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString view = List().objectName();
    const auto layoutOf = [this] {
        QStringList layout;
        for (const TTbGridColumn* column : List().ColumnsInDisplayOrder()) {
            layout << column->fieldName() + QLatin1Char(':')
                    + QString::number(column->visible() ? column->width() : 0) + QLatin1Char(':')
                    + QString::number(int(column->sortOrder()));
        }
        return layout;
    };
    const QStringList designed = layoutOf();
    const QString first = List().ColumnsInDisplayOrder().first()->objectName().isEmpty()
        ? view + List().ColumnsInDisplayOrder().first()->fieldName()
        : List().ColumnsInDisplayOrder().first()->objectName();
    ASSERT_NO_FATAL_FAILURE(Close());
    const QString file = TTbGridDBTableView::LayoutIniFileName();
    ASSERT_TRUE(file.startsWith(DataDir())) << file.toStdString();

    struct Damage {
        const char* what;
        QByteArray text;
        QString logged;
    };
    const QByteArray section = "[" + view.toUtf8() + "]\n";
    const Damage damages[] = {
        {"garbage",
            QByteArray("\x01\x02[\xff\xfe garbage\n=== ;;\n[") + view.toUtf8() + "\nWidth=", view},
        {"a column that is gone",
            section
                + "ColumnOrder=NoSuchColumn\nNoSuchColumn.Width=333\nNoSuchColumn.SortOrder=1\n",
            QStringLiteral("NoSuchColumn")},
        {"a width that is no number", section + first.toUtf8() + ".Width=wide\n",
            QStringLiteral("is left out")},
    };
    for (const Damage& damage : damages) {
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(damage.text);
        }
        Services->Lines.clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(layoutOf(), designed) << damage.what;
        const QStringList logged =
            Services->TextsOf(QStringLiteral("TTbGridDBTableView.RestoreFromIni"));
        EXPECT_TRUE(std::any_of(logged.cbegin(), logged.cend(),
            [&](const QString& line) { return line.contains(damage.logged); }))
            << damage.what << ": " << logged.join(QLatin1Char('|')).toStdString();
        ASSERT_NO_FATAL_FAILURE(Close());
    }
}

// Editable columns show the pencil in their header, read-only ones none,
// and so it stays when a reconnect builds the lists again.
TEST_P(GridLayoutRestartTest, EditableColumnsKeepTheirPencilAcrossAReconnect)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto pencils = [this] {
        QStringList fields;
        const TTbGridModel& model = List().gridModel();
        for (int i = 0; i < model.columnCount(); ++i) {
            if (model.headerData(i, Qt::Horizontal, Qt::DecorationRole).isValid())
                fields << model.column(i)->fieldName();
        }
        return fields;
    };
    const QStringList first = pencils();
    EXPECT_TRUE(first.contains(QStringLiteral("model")));
    EXPECT_FALSE(first.contains(QStringLiteral("product_id")));
    EXPECT_FALSE(first.contains(QStringLiteral("date_added")));
    const TTbGridDBTableView* before = &List();
    ReconnectTo(Shop);
    ASSERT_TRUE(test::SpinUntil([&] {
        return Window->Products() && &List() != before && List().gridModel().rowCount() > 0;
    }));
    EXPECT_EQ(pencils(), first);
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, GridLayoutRestartTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest
