// The visual query builder offscreen on the test shops, with two InnoDB
// tables linked by a foreign key, a view and a procedure made by the test:
// the object tree, tables added by double clicks and drops (a procedure
// refused) with their key's join, columns ticked and linked on the canvas
// and the SQL that follows (run against the server), text typed into the
// SQL box back on the canvas, the error box of texts the builder cannot
// read, the close-box question, the run onto the results page with its
// spreadsheet export, and the opener the SQL windows call.
#include "sqltools/ui/VisualQueryBuilder.h"

#include "app/MsgDlgBtnEx.h"
#include "app/TbMainConnection.h"
#include "db/TbConnection.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/libzip/ZipArchive.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomSqlResult.h"
#include "sqltools/SelectParser.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/VisualQueryBuilderCanvas.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsPathItem>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace tb::uitest {

namespace {

// The rows a statement gives, sorted: the same multiset compares equal.
QList<QStringList> VqbSortedRows(test::ScratchDatabase& AShop, const QString& ASql)
{
    // Without ORDER BY the server may return rows in any order, so both sides of a comparison are
    // sorted. Duplicates are kept, so a join that doubles rows is still noticed.
    QList<QStringList> rows = AShop.connection().rows(ASql);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The cells of the first sheet of a spreadsheet, row by row, as texts.
QList<QStringList> VqbSheetRows(const QString& AFile, const QString& AScratch)
{
    // An xlsx file is a zip archive, and the sheet is found by its path inside it. If the sheet is
    // missing or cannot be read the result is empty, so callers check for that before they use a
    // row.
    TZipReader zip(AFile);
    int sheet = -1;
    for (int i = 0; i < zip.Entries().size(); ++i) {
        if (zip.Entries().at(i).name == QStringLiteral("xl/worksheets/sheet1.xml"))
            sheet = i;
    }
    if (sheet < 0)
        return {};
    zip.ExtractTo(sheet, AScratch);
    QFile file(AScratch);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<QStringList> rows;
    // A row element starts a new list, and the text of each t or v element in it becomes one cell.
    // A cell with neither adds nothing, which makes its row shorter. Broken XML ends the loop with
    // the rows read so far.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QStringLiteral("row"))
            rows.append(QStringList());
        else if ((xml.name() == QStringLiteral("t") || xml.name() == QStringLiteral("v"))
            && !rows.isEmpty())
            rows.last().append(xml.readElementText());
    }
    return rows;
}

// The caret of the SQL box as an offset into its text.
qsizetype VqbCaretOffset(TTbSqlEdit& AEdit)
{
    int line = 0;
    int index = 0;
    AEdit.getCursorPosition(&line, &index);
    const QStringList lines = AEdit.text().split(QLatin1Char('\n'));
    qsizetype offset = 0;
    // The added 1 is the line break that split() removed. A carriage return would remain in the
    // line and so be counted with its length.
    for (int i = 0; i < line; ++i)
        offset += lines.at(i).size() + 1;
    return offset + index;
}

// Sends a drag of the tree node onto the middle of the canvas, as the
// mouse does; whether the canvas took the drop.
bool VqbDropOnCanvas(TfmVisualQueryBuilder& AWindow, QTreeWidgetItem* ANode)
{
    QTreeWidget& tree = *AWindow.ObjectTree();
    tree.setCurrentItem(ANode);
    // The tree's own model makes the data, so the canvas gets the same formats as from a real
    // drag. The unique_ptr keeps them alive until the last event has been handled.
    const std::unique_ptr<QMimeData> data(tree.model()->mimeData({tree.currentIndex()}));
    QWidget* target = AWindow.Canvas()->viewport();
    // Halfway across, and 60 pixels above the lower edge of the viewport.
    const QPointF at(target->width() / 2.0, target->height() - 60.0);
    // Enter, move and drop are sent in the order a real drag has. sendEvent returns after the
    // event has been handled, so the accepted flags can be read at the end.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The drop is sent even if the enter was refused, which Qt would not do in a real drag. The
    // canvas has to accept both for the result to be true.
    return enter.isAccepted() && drop.isAccepted();
}

}  // namespace

// Opens builder windows on the scratch shop and works them as a user would, with clicks at points
// worked out from the tree and the canvas. Checks compare the rows a query returns more often than
// its text, so they do not depend on how the SQL is laid out.
class VisualQueryBuilderTest : public ShopTest {
protected:
    void TearDown() override
    {
        // A window that has already been destroyed left a null pointer, and deleting null does
        // nothing. The windows go before the base fixture, whose Ui they were built on.
        for (const QPointer<TfmVisualQueryBuilder>& window : std::as_const(Windows))
            delete window.data();
        ShopTest::TearDown();
    }
    // A builder window on screen, activated so that focus moves as the user's does.
    TfmVisualQueryBuilder& Open(const QString& ASql = {})
    {
        auto* window = new TfmVisualQueryBuilder(Ui);
        Windows << window;
        // Non-modal, so that several builder windows can be open in one test and none blocks the
        // input of another.
        window->setWindowModality(Qt::NonModal);
        window->OpenOn(ASql);
        window->show();
        window->activateWindow();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window;
    }
    // The two InnoDB tables with a key between them, a view and a procedure.
    void MakeLinkedSchema()
    {
        // The maker table comes first because the foreign key of the second table refers to it.
        // InnoDB is named because the key has to be kept by the server: MyISAM accepts the clause
        // and drops it.
        Shop.exec(QStringLiteral("CREATE TABLE vqb_maker (maker_id INT NOT NULL PRIMARY KEY, "
                                 "title VARCHAR(40) NOT NULL) ENGINE=InnoDB"));
        Shop.exec(QStringLiteral(
            "CREATE TABLE vqb_item (item_id INT NOT NULL PRIMARY KEY, maker_id INT NOT NULL, "
            "label VARCHAR(40) NOT NULL, CONSTRAINT fk_vqb_item_maker FOREIGN KEY (maker_id) "
            "REFERENCES vqb_maker (maker_id)) ENGINE=InnoDB"));
        // The third maker gets no item. An inner join therefore leaves Initech out, and it would
        // turn up in the results if the builder wrote an outer join.
        Shop.exec(QStringLiteral("INSERT INTO vqb_maker VALUES (1, 'Acme'), (2, 'Globex'), "
                                 "(3, 'Initech')"));
        Shop.exec(QStringLiteral("INSERT INTO vqb_item VALUES (10, 1, 'anvil'), (11, 1, 'rocket'), "
                                 "(12, 2, 'lamp')"));
        Shop.exec(QStringLiteral("CREATE VIEW vqb_titles AS SELECT title FROM vqb_maker"));
        Shop.exec(QStringLiteral("CREATE PROCEDURE vqb_count() SELECT COUNT(*) FROM vqb_item"));
    }
    void DoubleClick(TfmVisualQueryBuilder& AWindow, const QString& AName)
    {
        // A failed ASSERT ends this helper but not the calling test, so the test's later checks
        // may fail as a consequence.
        QTreeWidgetItem* node = AWindow.ObjectNode(AName);
        ASSERT_NE(node, nullptr) << AName.toStdString();
        QTreeWidget& tree = *AWindow.ObjectTree();
        // Only rows inside the viewport can be clicked, and in a long table list the node may lie
        // far outside it.
        tree.scrollToItem(node, QAbstractItemView::PositionAtCenter);
        // The expanded branch is laid out before it is clicked.
        tree.doItemsLayout();
        const QPoint at = tree.visualItemRect(node).center();
        // Checked before the click, because a point outside the viewport would miss the node and
        // fail later in a place that does not tell why.
        ASSERT_TRUE(tree.viewport()->rect().contains(at)) << AName.toStdString();
        // The plain click makes the node the current one before the double click arrives at the
        // same point.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    }
    void ClickColumn(TfmVisualQueryBuilder& AWindow, const QString& AAlias, const QString& AColumn)
    {
        // The canvas gives the point in viewport coordinates, or nothing, in which case no click
        // is sent. A click on a ticked column unticks it.
        const auto at = AWindow.Canvas()->ColumnPoint(AAlias, AColumn);
        ASSERT_TRUE(at.has_value()) << AAlias.toStdString() << "." << AColumn.toStdString();
        QTest::mouseClick(AWindow.Canvas()->viewport(), Qt::LeftButton, {}, *at);
    }
    // The ticked columns of a box, in its order.
    static QStringList Ticked(TfmVisualQueryBuilder& AWindow, const QString& AAlias)
    {
        // The loop goes over the columns and not over the ticks, so the result has the order of
        // the table, whatever order was clicked. An unknown alias gives the same empty list as a
        // box without ticks.
        QStringList ticked;
        if (TQueryTableBox* box = AWindow.Canvas()->Box(AAlias))
            for (const QString& column : box->Table().columns)
                if (box->Table().ticked.contains(column))
                    ticked << column;
        return ticked;
    }

    // QPointer turns null when a window is destroyed, so TearDown does not delete it twice.
    QList<QPointer<TfmVisualQueryBuilder>> Windows;
};

// Adds nothing of its own. The separate name lets its tests be instantiated with one schema, while
// the base runs on two.
class VisualQueryBuilderOneShopTest : public VisualQueryBuilderTest { };

TEST_P(VisualQueryBuilderTest, TablesFromTheTreeAreJoinedByTheirKeyAndTicked)
{
    // Made before the window opens, so the tables, the view and the procedure are there when it
    // lists the objects.
    MakeLinkedSchema();
    TfmVisualQueryBuilder& window = Open();
    QTreeWidget& tree = *window.ObjectTree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* database = tree.topLevelItem(0);
    EXPECT_EQ(database->text(0), Shop.name());
    QStringList categories;
    for (int i = 0; i < database->childCount(); ++i)
        categories << database->child(i)->text(0);
    EXPECT_EQ(categories,
        (QStringList{
            QStringLiteral("Tables"), QStringLiteral("Views"), QStringLiteral("Procedures")}));
    ASSERT_NE(window.ObjectNode(QStringLiteral("oc_product")), nullptr);
    EXPECT_EQ(window.ObjectNode(QStringLiteral("vqb_titles"))->parent()->text(0),
        QStringLiteral("Views"));
    EXPECT_EQ(window.ObjectNode(QStringLiteral("vqb_count"))->parent()->text(0),
        QStringLiteral("Procedures"));

    // The second table comes with the join its foreign key names.
    DoubleClick(window, QStringLiteral("vqb_maker"));
    DoubleClick(window, QStringLiteral("vqb_item"));
    // The boxes appear in the order they were added, each with its table name as the alias.
    EXPECT_EQ(window.Canvas()->Aliases(),
        (QStringList{QStringLiteral("vqb_maker"), QStringLiteral("vqb_item")}));
    // An ASSERT, because the next line takes the first link and needs one to exist.
    ASSERT_EQ(window.Canvas()->Links().size(), 1);
    const TQueryCanvasLink link = window.Canvas()->Links().first();
    // The key is declared on vqb_item, yet vqb_maker is on the left: the table already on the
    // canvas comes first here, not the one that holds the key.
    EXPECT_EQ(QStringList({link.leftAlias, link.leftColumn, link.rightAlias, link.rightColumn}),
        (QStringList{QStringLiteral("vqb_maker"), QStringLiteral("maker_id"),
            QStringLiteral("vqb_item"), QStringLiteral("maker_id")}));
    EXPECT_FALSE(window.Canvas()->LinkItems().first()->path().isEmpty()) << "the line is drawn";
    EXPECT_TRUE(window.SQL().contains(QStringLiteral("JOIN"), Qt::CaseInsensitive))
        << window.SQL().toStdString();
    EXPECT_TRUE(window.EditorChanged());

    // Ticks make the select list; the SQL gives the joined rows.
    ClickColumn(window, QStringLiteral("vqb_maker"), QStringLiteral("title"));
    ClickColumn(window, QStringLiteral("vqb_item"), QStringLiteral("label"));
    EXPECT_EQ(Ticked(window, QStringLiteral("vqb_item")), QStringList{QStringLiteral("label")});
    // The two items of Acme give two rows, Globex gives one, and Initech has no item and so no
    // row.
    EXPECT_EQ(VqbSortedRows(Shop, window.SQL()),
        (QList<QStringList>{{QStringLiteral("Acme"), QStringLiteral("anvil")},
            {QStringLiteral("Acme"), QStringLiteral("rocket")},
            {QStringLiteral("Globex"), QStringLiteral("lamp")}}))
        << window.SQL().toStdString();
    // The second click on the same column takes the tick back. The select list keeps just the
    // label, so each row has one cell, while the join still decides which rows come.
    ClickColumn(window, QStringLiteral("vqb_maker"), QStringLiteral("title"));
    EXPECT_TRUE(Ticked(window, QStringLiteral("vqb_maker")).isEmpty());
    EXPECT_EQ(VqbSortedRows(Shop, window.SQL()),
        (QList<QStringList>{
            {QStringLiteral("anvil")}, {QStringLiteral("lamp")}, {QStringLiteral("rocket")}}))
        << window.SQL().toStdString();

    // A procedure is refused, by a drop as by a double click; a view is taken.
    const QString before = window.SQL();
    // The two ways of adding an object are tried one after the other. The SQL and the number of
    // boxes are compared after both, so a refusal that still changed something would show.
    EXPECT_FALSE(VqbDropOnCanvas(window, window.ObjectNode(QStringLiteral("vqb_count"))));
    DoubleClick(window, QStringLiteral("vqb_count"));
    EXPECT_EQ(window.SQL(), before);
    EXPECT_EQ(window.Canvas()->Aliases().size(), 2);
    EXPECT_TRUE(VqbDropOnCanvas(window, window.ObjectNode(QStringLiteral("vqb_titles"))));
    EXPECT_EQ(window.Canvas()->Aliases().size(), 3);
    EXPECT_NE(window.Canvas()->Box(QStringLiteral("vqb_titles")), nullptr);
}

TEST_P(VisualQueryBuilderOneShopTest, ColumnsDraggedOntoColumnsAreLinkedAndLinksRemoved)
{
    // The fixture's MyISAM tables know no keys: the user links them.
    TfmVisualQueryBuilder& window = Open();
    // The two tables share the column product_id, but a common name alone makes no link: without a
    // foreign key the list of links stays empty.
    DoubleClick(window, QStringLiteral("oc_product"));
    DoubleClick(window, QStringLiteral("oc_product_description"));
    ASSERT_TRUE(window.Canvas()->Links().isEmpty());
    TVisualQueryBuilderCanvas& canvas = *window.Canvas();
    const auto from =
        canvas.ColumnPoint(QStringLiteral("oc_product"), QStringLiteral("product_id"));
    const auto to =
        canvas.ColumnPoint(QStringLiteral("oc_product_description"), QStringLiteral("product_id"));
    // Both points are needed before the drag, since reading an empty optional would be undefined.
    ASSERT_TRUE(from && to);
    // The button is held over two moves. The stop halfway gives the canvas a real drag path to
    // follow, where a press and release on one spot would count as a click and tick the column.
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, *from);
    QTest::mouseMove(canvas.viewport(), (*from + *to) / 2);
    QTest::mouseMove(canvas.viewport(), *to);
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, *to);
    ASSERT_EQ(canvas.Links().size(), 1);
    EXPECT_TRUE(Ticked(window, QStringLiteral("oc_product")).isEmpty()) << "a drag ticks nothing";
    ClickColumn(window, QStringLiteral("oc_product"), QStringLiteral("model"));
    ClickColumn(window, QStringLiteral("oc_product_description"), QStringLiteral("name"));
    // The second query is written by hand with other aliases. Equal rows show that the dragged
    // link became an inner join on product_id, whatever text the builder chose for it.
    EXPECT_EQ(VqbSortedRows(Shop, window.SQL()),
        VqbSortedRows(Shop,
            QStringLiteral("SELECT p.model, d.name FROM oc_product p JOIN oc_product_description d "
                           "ON d.product_id = p.product_id")))
        << window.SQL().toStdString();

    // The selected line goes with Delete, and the join with it.
    canvas.LinkItems().first()->setSelected(true);
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_TRUE(canvas.Links().isEmpty());
    // The canvas and the parsed statement each hold the links, so both are checked: a line removed
    // from the picture alone would leave the join in the SQL.
    EXPECT_TRUE(window.Statement().mainQuery().links().isEmpty()) << window.SQL().toStdString();
    // The selected box goes too, with its ticked column.
    canvas.Box(QStringLiteral("oc_product_description"))->setSelected(true);
    // The box takes its ticked column with it. The SQL must not mention the table anywhere,
    // neither in FROM nor in the select list.
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(canvas.Aliases(), QStringList{QStringLiteral("oc_product")});
    EXPECT_FALSE(window.SQL().contains(QStringLiteral("oc_product_description")))
        << window.SQL().toStdString();
}

TEST_P(VisualQueryBuilderOneShopTest, TypedSqlMovesTheTicksAndOnlyAChangedQueryAsksOnClose)
{
    const QString source = QStringLiteral("SELECT p.product_id FROM oc_product p");
    {
        // Unchanged: the close box asks nothing.
        TfmVisualQueryBuilder& window = Open(source);
        // The tick comes from the text the window was opened on, and reading it does not count as
        // a change.
        EXPECT_EQ(Ticked(window, QStringLiteral("p")), QStringList{QStringLiteral("product_id")});
        EXPECT_FALSE(window.EditorChanged());
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(Questions().count(QStringLiteral("ConfirmCloseQueryBuilder")), 0);
    }
    TfmVisualQueryBuilder& window = Open(source);
    TTbSqlEdit& edit = *window.EditSQL();
    edit.setFocus();
    edit.selectAll();
    // MODEL is typed in capitals on purpose. The tick must still land on the column model, so
    // names are compared without regard to case.
    QTest::keyClicks(&edit, QStringLiteral("SELECT p.MODEL, p.price FROM oc_product p"));
    EXPECT_EQ(Ticked(window, QStringLiteral("p")), QStringList{QStringLiteral("product_id")})
        << "the canvas waits until the box is left";
    // Moving the focus away is what makes the builder read the typed text. The wait below lets the
    // focus change arrive before the ticks are checked.
    window.Canvas()->setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return !window.EditSQL()->hasFocus(); }));
    EXPECT_EQ(Ticked(window, QStringLiteral("p")),
        (QStringList{QStringLiteral("model"), QStringLiteral("price")}));
    // Reading the text into the canvas must not write it back: otherwise MODEL would come out in
    // the spelling of the table.
    EXPECT_EQ(window.SQL(), QStringLiteral("SELECT p.MODEL, p.price FROM oc_product p"))
        << "the typed text stays as typed";
    EXPECT_TRUE(window.EditorChanged());

    // The query's structure beside the canvas.
    EXPECT_FALSE(window.StructureTree()->isVisible());
    window.acShowTree()->trigger();
    EXPECT_TRUE(window.StructureTree()->isVisible());
    EXPECT_EQ(window.StructureTree()->topLevelItem(0)->text(0), QStringLiteral("Unions"));

    // Changed: No keeps the window; OK asks nothing.
    Questions().closeQueryBuilder = {false};
    window.close();
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmCloseQueryBuilder")), 1);
    EXPECT_TRUE(window.isVisible());
    // OK accepts the changed query, so the count of questions stays at the one from the refused
    // close.
    QTest::mouseClick(window.bbOk(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.ModalResult(), mrOk);
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmCloseQueryBuilder")), 1);
}

TEST_P(VisualQueryBuilderOneShopTest, TextsItCannotReadShowTheErrorAndPlaceTheCaret)
{
    // In order: a bracket left open, a misspelt keyword, a statement that is no SELECT, two
    // statements at once, and a comma before FROM. The last has its error in the second line, so
    // the caret has to be placed by line and column.
    const QStringList texts{
        QStringLiteral("SELECT p.product_id FROM oc_product p WHERE (p.price > 1"),
        QStringLiteral("SELEC * FROM oc_product"),
        QStringLiteral("UPDATE oc_product SET price = 1"),
        QStringLiteral("SELECT 1;\nSELECT 2"),
        QStringLiteral("SELECT product_id,\n  model, FROM oc_product"),
    };
    TfmVisualQueryBuilder& window = Open();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The parser is called directly to get the expected message and position, so the test
        // follows the parser when its wording changes.
        const TSelectParseResult parsed = parseSelect(text);
        ASSERT_FALSE(parsed.ok);
        // The record of questions grows over the loop, so the number before the call is kept and
        // exactly one more is expected after it.
        const qsizetype asked = Questions().count(QStringLiteral("TellQueryNotResolved"));
        EXPECT_FALSE(window.ValidateSQL(text));
        const auto box = Questions().asked(QStringLiteral("TellQueryNotResolved"));
        ASSERT_EQ(box.size(), asked + 1);
        EXPECT_EQ(box.last().arguments.value(0),
            QStringLiteral("Current SQL statement(s) cannot be resolved by Visual Query "
                           "Builder.\r\nError: ")
                + parsed.error.message);
        // The caret goes one past the error position but not beyond the text. In a text of 23
        // characters a position of 7 gives 8, while a position of 23 gives 23 and not 24.
        EXPECT_EQ(VqbCaretOffset(*window.EditSQL()),
            std::min<qsizetype>(parsed.error.position + 1, text.size()));
    }
    EXPECT_TRUE(window.ValidateSQL(QStringLiteral("SELECT model FROM oc_product")));
    // The readable text before this line added no box, so the count is still one for each text of
    // the list.
    EXPECT_EQ(Questions().count(QStringLiteral("TellQueryNotResolved")), texts.size());
    // The opener does not open the builder on such a text.
    bool opened = false;
    // Were the builder opened after all, this handler would run and set the flag. An mrOk result
    // would then give back a text instead of nothing.
    Questions().onDialog<TfmVisualQueryBuilder>(
        [&opened](TfmVisualQueryBuilder&) { opened = true; }, mrOk);
    EXPECT_EQ(ShowVisualQueryBuilder(&window, texts.first()), std::nullopt);
    EXPECT_FALSE(opened);
}

TEST_P(VisualQueryBuilderOneShopTest, TheOpenerHandsBackTheComposedSqlOnOk)
{
    MakeLinkedSchema();
    TfmVisualQueryBuilder& caller = Open();
    const QString source = QStringLiteral("SELECT m.title FROM vqb_maker m");
    QString shown;
    // The handler plays the user while the dialog is up, and mrOk is the result it ends with. The
    // references it captures stay valid, because the opener does not return before the dialog has
    // ended.
    Questions().onDialog<TfmVisualQueryBuilder>(
        [this, &shown](TfmVisualQueryBuilder& ADialog) {
            // Shown first, because the clicks need a tree and a canvas that are laid out. The SQL
            // is read before any click, to compare it with the text passed in.
            ADialog.show();
            shown = ADialog.SQL();
            DoubleClick(ADialog, QStringLiteral("vqb_item"));
            ClickColumn(ADialog, QStringLiteral("vqb_item"), QStringLiteral("label"));
        },
        mrOk);
    const std::optional<QString> composed = ShowVisualQueryBuilder(&caller, source);
    EXPECT_EQ(shown, source);
    // Checked before the value is used, since the opener returns nothing when it refuses or is
    // cancelled.
    ASSERT_TRUE(composed.has_value());
    // The added table is joined by its key to the box with the alias m, so the rows are the same
    // as when both tables come from the tree.
    EXPECT_EQ(VqbSortedRows(Shop, *composed),
        (QList<QStringList>{{QStringLiteral("Acme"), QStringLiteral("anvil")},
            {QStringLiteral("Acme"), QStringLiteral("rocket")},
            {QStringLiteral("Globex"), QStringLiteral("lamp")}}))
        << composed->toStdString();
    // Cancel gives nothing back.
    Questions().onDialog<TfmVisualQueryBuilder>([](TfmVisualQueryBuilder&) {}, mrCancel);
    EXPECT_EQ(ShowVisualQueryBuilder(&caller, source), std::nullopt);
}

TEST_P(VisualQueryBuilderTest, RunShowsTheRowsAndExportsThemToASpreadsheet)
{
    // ORDER BY fixes the order, so the rows can be compared one by one and unsorted. The condition
    // on language_id keeps the descriptions of other languages from repeating a product.
    const QString sql = QStringLiteral(
        "SELECT p.product_id, pd.name FROM oc_product p JOIN oc_product_description pd "
        "ON pd.product_id = p.product_id AND pd.language_id = 1 ORDER BY p.product_id");
    TfmVisualQueryBuilder& window = Open(sql);
    EXPECT_FALSE(window.ShowQueryBuiderAC()->isVisible());
    QTest::keyClick(&window, Qt::Key_F9);
    ASSERT_TRUE(window.IsRun());
    EXPECT_EQ(window.Pages()->currentIndex(), 1);
    EXPECT_TRUE(window.acExportXLS()->isVisible());
    EXPECT_FALSE(window.acRun()->isVisible());
    // The expected rows are read on the shop's own connection, independent of the window's result.
    const QList<QStringList> expected = Shop.connection().rows(sql);
    ASSERT_FALSE(expected.isEmpty());
    TCustomSqlResult* rows = window.Dataset();
    ASSERT_NE(rows, nullptr);
    // The rows may still be arriving when the results page shows, so counting them before the end
    // could give too few.
    ASSERT_TRUE(test::WaitUntil([rows] { return rows->Finished(); }));
    EXPECT_EQ(window.ResultFrame()->Grid()->GridView()->model()->rowCount(), expected.size());

    const QString file = Dir.filePath(QStringLiteral("rows.xlsx"));
    // The answer for the file dialog is set before the export is triggered, because the export
    // asks for the name while it runs.
    Questions().saveFiles = {file};
    window.acExportXLS()->trigger();
    EXPECT_TRUE(Questions()
                    .asked(QStringLiteral("PickSaveFile"))
                    .value(0)
                    .arguments.value(2)
                    .contains(QStringLiteral("*.xlsx")));
    QList<QStringList> sheet = VqbSheetRows(file, Dir.filePath(QStringLiteral("sheet1.xml")));
    ASSERT_FALSE(sheet.isEmpty());
    // takeFirst() removes the header from the list, so that the comparison after it covers the
    // data rows alone.
    EXPECT_EQ(
        sheet.takeFirst(), (QStringList{QStringLiteral("product_id"), QStringLiteral("name")}));
    EXPECT_EQ(sheet, expected);

    window.ShowQueryBuiderAC()->trigger();
    EXPECT_FALSE(window.IsRun());
    EXPECT_EQ(window.Pages()->currentIndex(), 0);
    // Going back to the builder drops the result, so the pointer in rows must not be used from
    // here on.
    EXPECT_EQ(window.Dataset(), nullptr);

    // An empty text runs nothing; without a connection the run is refused.
    TfmVisualQueryBuilder& empty = Open(QStringLiteral("  \n"));
    // The text is just blanks and a line break. The key is ignored without a message, which the
    // count of zero confirms.
    QTest::keyClick(&empty, Qt::Key_F9);
    EXPECT_FALSE(empty.IsRun());
    EXPECT_EQ(empty.Pages()->currentIndex(), 0);
    EXPECT_EQ(Questions().count(QStringLiteral("TellQueryNotRun")), 0);
    // Closes the connection the builder runs on. The cast is to a reference, so a main connection
    // of another type would throw here instead of giving null.
    dynamic_cast<TTbMainConnection&>(*Core->GetMainConnection()).Connection().Connection().close();
    // The text is still blank, yet now a message comes: the connection is checked before the text
    // is found to be empty.
    QTest::keyClick(&empty, Qt::Key_F9);
    EXPECT_FALSE(empty.IsRun());
    EXPECT_EQ(Questions().asked(QStringLiteral("TellQueryNotRun")).value(0).arguments,
        QStringList{QStringLiteral("You cannot execute queries in offline mode!")});
}

// These tests read the object tree and run queries on real shop tables, so they are repeated on
// both schemas.
INSTANTIATE_TEST_SUITE_P(BothSchemas, VisualQueryBuilderTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });
// The tests of this suite run once, on the newer schema.
INSTANTIATE_TEST_SUITE_P(OneSchema, VisualQueryBuilderOneShopTest,
    ::testing::Values(OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>&) { return std::string("OpenCart3038"); });

}  // namespace tb::uitest
