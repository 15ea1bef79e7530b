// The raw table editor offscreen on the test shops: the table list, a cell
// of oc_product typed into and applied as another client then reads it, a
// clone that gets the next id, two selected rows deleted, the refusal
// without the right to change raw tables, scripts on the clipboard, the row
// limit of large tables, custom statements, a record typed into through the
// form view, and the Fields page's column editor.
#include "sqltools/ui/RawTablesEditForm.h"

#include "foundation/TextUtils.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridGroupBox.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "sqltools/ui/CellEditors.h"
#include "sqltools/ui/FieldEditor.h"
#include "sqltools/ui/RawTableForm.h"
#include "sqltools/ui/RawTableFrame.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace tb::uitest {

namespace {

// Answers true for every right but kRawTableRight, so the window still opens while the actions
// that change rows are refused.
class TRawEditorRefuseChange final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != kRawTableRight; }
    bool LoggedIn() override { return true; }
};

// Types a text into a cell of the grid as the user does (F2, the text, Enter).
void TypeIntoRawCell(
    TTbGridDBTableView& AGrid, int ARow, const QString& AField, const QString& AText)
{
    // GetColIdx gives the column's place in the grid. A failed ASSERT_ leaves only this helper,
    // not the test that called it, so the caller's later checks still run.
    const int column = AGrid.GetColIdx(AField);
    ASSERT_GE(column, 0) << AField.toStdString();
    AGrid.setFocus();
    // F2 opens the editor of the current cell, so the cell is made current before the key is sent.
    AGrid.setCurrentIndex(AGrid.model()->index(ARow, column));
    QTest::keyClick(&AGrid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // An editor closed earlier can stay a child of the viewport until its deferred delete runs.
    // Only the open one is visible, which is also why the grid's page has to be showing when this
    // helper is called.
    for (QLineEdit* candidate : AGrid.viewport()->findChildren<QLineEdit*>()) {
        if (candidate->isVisible())
            editor = candidate;
    }
    ASSERT_NE(editor, nullptr) << "no editor opened";
    editor->selectAll();
    // No Enter is sent: the move below ends the edit. It goes to column 1 from column 0 and to
    // column 0 from any other, so the target is always a different cell of the same row.
    QTest::keyClicks(editor, AText);
    // Moving on to another cell of the row posts the typed text into the row.
    AGrid.setCurrentIndex(AGrid.model()->index(ARow, column == 0 ? 1 : 0));
}

// Closes the message box the next step shows, as the user's OK does.
void DismissRawMessage()
{
    // Has to be called before the step that raises the box, because a modal box holds that step up
    // until it is closed. A QDialog is ended through reject(), any other modal widget through
    // close().
    WhenModal([](QWidget* AModal) {
        if (auto* dialog = qobject_cast<QDialog*>(AModal))
            dialog->reject();
        else
            AModal->close();
    });
}

// Clicks the tab of a page of the table's tab (0 Data, 1 DDL, 2 Fields).
void ClickRawPage(TRawTableFrame& AFrame, int APage)
{
    // The click goes to the middle of the tab, as a user's would, so whatever the page change sets
    // off runs too. The check after it makes sure the click landed on the wanted page.
    QTabBar* pages = AFrame.TablePageControl()->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(APage).center());
    ASSERT_EQ(AFrame.TablePageControl()->currentIndex(), APage);
}

// Searches the loaded rows from the top and compares the values as text, so a numeric key is
// passed as a string. Gives -1 when no row matches. The index holds only while the rows stay as
// they are, so the tests look a key up again after Apply.
int RowOfRawKey(TRawTableFrame& AFrame, const QString& AField, const QString& AValue)
{
    TRawTableRows& rows = AFrame.Rows();
    const int column = rows.Fields().indexOf(AField);
    for (qsizetype row = 0; row < rows.RowCount(); ++row) {
        if (rows.CellValue(row, column).toString() == AValue)
            return static_cast<int>(row);
    }
    return -1;
}

}  // namespace

// Gives each test a shop database and a user with all rights, but no window. A test calls Open
// first, since OpenTable and Trigger work on Window; it can replace the access service before
// that.
class RawTablesEditFormTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // Set before a window exists, because creating one asks for the right to view and throws
        // EUserAccessDenied when no service is set.
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
    }
    void TearDown() override
    {
        // The window goes first, while the access service and the shop it works on still exist. If
        // a test opened no window or has already deleted it, the pointer is null and the delete
        // does nothing.
        delete Window.data();
        SetUserAccessService(nullptr);
        ShopTest::TearDown();
    }
    // Replaces what Window points to, so a test that opens a second window deletes the first one
    // before calling this again; TearDown deletes only the latest.
    TRawTablesEditForm& Open()
    {
        Window = TfmChildBase::Create<TRawTablesEditForm>(Ui);
        Window->resize(1200, 700);
        Window->show();
        return *Window;
    }
    TRawTableFrame& OpenTable(const QString& ATable)
    {
        // EXPECT_ is used because the ASSERT_ macros return without a value and so do not compile
        // in a function that returns a reference.
        EXPECT_TRUE(Window->OpenRawTable(ATable)) << ATable.toStdString();
        TRawTableFrame* frame = Window->FrameOf(ATable);
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    // Runs an action the way a user could: UpdateActions refreshes the enabled state first, and
    // the check stops a disabled action from passing unnoticed, since QAction ignores trigger()
    // while it is disabled.
    void Trigger(const char* AAction)
    {
        QAction* action = Window->Action(QLatin1String(AAction));
        ASSERT_NE(action, nullptr) << AAction;
        Window->UpdateActions();
        ASSERT_TRUE(action->isEnabled()) << AAction;
        action->trigger();
    }
    // Reads over the shop's own connection and not from the grid, so the expectations built on it
    // tell what the database holds.
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }

    // A QPointer turns null when the window is deleted elsewhere, which is what lets TearDown
    // delete it unconditionally.
    QPointer<TRawTablesEditForm> Window;
};

// The steps build on one another: the text typed into product 42 is applied first, then that row
// is cloned, so the clone must carry "Typed model" as well. The rows are counted only after the
// clone is in, which makes the expected count after the deletion simply two less.
TEST_P(RawTablesEditFormTest, ProductRowsAreEditedClonedAndDeleted)
{
    TRawTablesEditForm& window = Open();
    EXPECT_EQ(window.NameCaption(), QStringLiteral("List tables in \"%1\"").arg(Shop.name()));
    EXPECT_TRUE(window.TableFooter()->text().endsWith(u" tables"));
    TRawTableFrame& frame = OpenTable(QStringLiteral("oc_product"));
    EXPECT_EQ(window.TabCount(), 1);
    OpenTable(QStringLiteral("oc_product"));
    EXPECT_EQ(window.TabCount(), 1) << "an open table's tab is activated, not made again";
    TTbGridDBTableView& grid = *frame.TableGridDBTableView1();
    // The DDL and the columns are read when their pages first show.
    EXPECT_TRUE(frame.DDLMemo()->toPlainText().isEmpty());
    EXPECT_EQ(frame.FieldsGrid()->rowCount(), 0);
    ClickRawPage(frame, 1);
    EXPECT_TRUE(frame.DDLMemo()->toPlainText().startsWith(u"CREATE TABLE oc_product ("));
    ClickRawPage(frame, 2);
    EXPECT_EQ(frame.FieldsGrid()->horizontalHeaderItem(0)->text(), u"Field");
    // Back to the Data page before typing: TypeIntoRawCell finds its editor by isVisible(), which
    // is false for everything on a page that is not showing.
    ClickRawPage(frame, 0);

    const int row42 = RowOfRawKey(frame, QStringLiteral("product_id"), QStringLiteral("42"));
    ASSERT_GE(row42, 0);
    TypeIntoRawCell(grid, row42, QStringLiteral("model"), QStringLiteral("Typed model"));
    // Leaving the cell only marks the row as changed; the database gets the text with Apply.
    EXPECT_TRUE(frame.Rows().HasPendingChanges());
    Trigger("ApplyChangesForActiveTableAC");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")),
        u"Typed model");

    // Read before the clone is applied, so the new row is expected at this value plus one. That
    // holds while nothing else inserts products in between.
    const qint64 lastId =
        Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toLongLong();
    // The row is looked up again because Apply came in between. The clone is made from the focused
    // row and takes the focus itself, which is how its index is found below.
    grid.SetFocusedRow(RowOfRawKey(frame, QStringLiteral("product_id"), QStringLiteral("42")));
    // The answer is laid ready before the action, since the question is asked while the action
    // runs.
    Questions().cloneRow = {true};
    Trigger("acCloneRow");
    const int clone = grid.FocusedRow();
    EXPECT_TRUE(frame.Rows().IsNewRow(clone));
    // The cell is asked of the model directly and not painted by the view, so its row is loaded
    // first.
    grid.gridModel().ensureLoaded(clone, clone);
    EXPECT_EQ(grid.gridModel()
                  .data(grid.model()->index(clone, grid.GetColIdx(QStringLiteral("product_id"))))
                  .toString(),
        u"<Null>")
        << "the key stays empty until Apply";
    Trigger("ApplyChangesForActiveTableAC");
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(lastId + 1)),
        u"Typed model");

    const int count = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    // The clone left a row focused. Clearing the selection makes sure only products 30 and 33 are
    // deleted, which the "2" passed to the question confirms.
    grid.clearSelection();
    grid.SelectRow(RowOfRawKey(frame, QStringLiteral("product_id"), QStringLiteral("30")), true);
    grid.SelectRow(RowOfRawKey(frame, QStringLiteral("product_id"), QStringLiteral("33")), true);
    Questions().deleteRawRows = {true};
    Trigger("DeleteRecordFromActiveTableAC");
    EXPECT_EQ(Questions().asked(QStringLiteral("ConfirmDeleteRawRows")).value(0).arguments,
        QStringList{QStringLiteral("2")});
    // There is no Apply in between: the deletion is written by the action itself, unlike a typed
    // value or a clone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), count - 2);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id IN (30, 33)")),
        u"0");
}

// What does not depend on the release runs on one shop.
class RawTablesEditFormOneShopTest : public RawTablesEditFormTest { };

TEST_P(RawTablesEditFormOneShopTest, WithoutTheRightToChangeNothingIsWritten)
{
    // Replaces the service from SetUp before the window is created, so the window works under the
    // refusal from its start.
    SetUserAccessService(std::make_shared<TRawEditorRefuseChange>());
    TRawTablesEditForm& window = Open();
    TRawTableFrame& frame = OpenTable(QStringLiteral("oc_product"));
    window.UpdateActions();
    for (const char* name :
        {"AddRecordToActiveTableAC", "DeleteRecordFromActiveTableAC", "acCloneRow"})
        EXPECT_FALSE(window.Action(QLatin1String(name))->isEnabled()) << name;
    QString error;
    // Goes past the disabled buttons straight to the model, which has to refuse the value on its
    // own; the query after it confirms that no row got 'x'.
    EXPECT_FALSE(frame.TableGridDBTableView1()->gridModel().setValue(
        0, QStringLiteral("model"), QStringLiteral("x"), &error));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'x'")), u"0");
    // No right to view: no window.
    SetUserAccessService(nullptr);
    // The window opened above is still there; this one never comes into being, so Window keeps the
    // first and TearDown deletes it.
    EXPECT_THROW(TfmChildBase::Create<TRawTablesEditForm>(Ui), EUserAccessDenied);
}

TEST_P(RawTablesEditFormOneShopTest, TheFormShowsOneRecordAndWritesWhatIsTypedIntoIt)
{
    // One column for each case the form shows: short text and a date that may be NULL, a required
    // number with a default, and a long text.
    Shop.exec(QStringLiteral("CREATE TABLE formed (id INT PRIMARY KEY, note VARCHAR(20) NULL, "
                             "made DATE NULL, price DECIMAL(15,4) NOT NULL DEFAULT 0, body TEXT)"));
    // CHAR(0) stores a text of one zero byte, which is neither empty nor NULL. The form has to
    // show the two differently: "<\0>" for this one, "<Null>" for the missing value.
    Shop.exec(QStringLiteral("INSERT INTO formed VALUES (1, NULL, '2020-01-02', 1.5, 'first'), "
                             "(2, CHAR(0), NULL, 2, NULL)"));
    Open();
    TRawTableFrame& frame = OpenTable(QStringLiteral("formed"));
    QTabBar* views = frame.DataViewPageControl()->tabBar();
    QTest::mouseClick(views, Qt::LeftButton, {}, views->tabRect(1).center());
    ASSERT_TRUE(frame.FormShown());
    TRawTableFormView& form = *frame.FormView();
    EXPECT_EQ(form.RecordLabel()->text(), u"Record 1 of 2");
    // The kind of editor follows the column's type. qobject_cast gives null for a missing editor
    // and for one of another class, so the single check below covers both.
    auto* note = qobject_cast<QLineEdit*>(form.EditorOf(QStringLiteral("note")));
    auto* made = qobject_cast<QDateEdit*>(form.EditorOf(QStringLiteral("made")));
    auto* price = qobject_cast<QLineEdit*>(form.EditorOf(QStringLiteral("price")));
    auto* body = qobject_cast<QPlainTextEdit*>(form.EditorOf(QStringLiteral("body")));
    ASSERT_TRUE(note && made && price && body);
    // NULL appears as placeholder text while the text itself stays empty, so it cannot be mistaken
    // for a stored value that reads "<Null>".
    EXPECT_EQ(note->placeholderText(), u"<Null>");
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_EQ(made->date(), QDate(2020, 1, 2));
    EXPECT_EQ(body->toPlainText(), u"first");
    EXPECT_FALSE(form.NullBoxOf(QStringLiteral("price"))->isEnabled()) << "a required column";

    // "Null" on the first record's text; then the navigator to the second.
    QTest::keyClick(form.NullBoxOf(QStringLiteral("body")), Qt::Key_Space);
    // The box takes the editor out of use and sets the value to NULL: "first" is gone from record
    // 1 in the result at the end.
    EXPECT_FALSE(body->isEnabled());
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("FormNext")), Qt::LeftButton);
    // The form and the grid share the current record, so the navigator moves the grid's focus too.
    EXPECT_EQ(frame.TableGridDBTableView1()->FocusedRow(), 1);
    EXPECT_EQ(form.RecordLabel()->text(), u"Record 2 of 2");
    // The body of record 2 is NULL in the table, yet its editor is enabled: the box stands for a
    // choice made on the shown record and does not mirror a stored NULL.
    EXPECT_TRUE(body->isEnabled()) << "the boxes clear when another record shows";
    EXPECT_EQ(note->placeholderText(), u"<\\0>");
    EXPECT_EQ(made->text(), u"<Null>");
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("typed"));
    QTest::keyClick(note, Qt::Key_Return);
    // The old price is real text and has to be selected to be replaced. The note above needed no
    // such step, as it held only a placeholder.
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("24.50"));
    QTest::keyClick(price, Qt::Key_Return);
    EXPECT_TRUE(frame.Rows().HasPendingChanges());

    Trigger("ApplyChangesForActiveTableAC");
    // CONCAT_WS skips NULL arguments, so IFNULL puts a word in their place and keeps the fields
    // countable. DECIMAL(15,4) pads to four places: 1.5 reads 1.5000 and 24.50 reads 24.5000.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(note, 'null'), "
                                    "price, IFNULL(body, 'null')) ORDER BY id) FROM formed")),
        u"1|null|1.5000|null,2|typed|24.5000|null");
}

TEST_P(RawTablesEditFormOneShopTest, ScriptsLimitsAndCustomStatements)
{
    // The two tables sit on either side of the limit of 100000 rows: big has one row more and is
    // cut, big2 has exactly that many and is shown whole.
    Shop.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY)"));
    Shop.exec(QStringLiteral("INSERT INTO big SELECT seq FROM seq_1_to_100001"));
    Shop.exec(QStringLiteral("CREATE TABLE big2 (id INT PRIMARY KEY)"));
    Shop.exec(QStringLiteral("INSERT INTO big2 SELECT seq FROM seq_1_to_100000"));
    TRawTablesEditForm& window = Open();

    // Three tables selected: three lines of names.
    QTableView* list = window.TableList();
    list->clearSelection();
    for (const char* name : {"big", "big2", "oc_product"}) {
        // The third argument is the model's column to search: the table names are in column 1.
        const auto found =
            window.TableListModel()->findItems(QLatin1String(name), Qt::MatchExactly, 1);
        ASSERT_EQ(found.size(), 1);
        // Select without Clear adds the row to those already selected, so the loop ends with all
        // three.
        list->selectionModel()->select(
            found.first()->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    list->setCurrentIndex(window.TableListModel()
                              ->findItems(QStringLiteral("big"), Qt::MatchExactly, 1)
                              .first()
                              ->index());
    Trigger("acScriptName");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"big\r\nbig2\r\noc_product");

    // The first screen comes before the exact count; the rule follows the count.
    TRawTableFrame& limited = OpenTable(QStringLiteral("big"));
    // The count arrives after OpenTable has returned, so the label is waited for before the toggle
    // and the rows are checked.
    ASSERT_TRUE(test::SpinUntil([&] { return !limited.TotalRowsLabel()->text().isEmpty(); }));
    QToolButton* toggle = limited.findChild<QToolButton*>(QStringLiteral("AdvancedToggle"));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(limited.LimitCountEdit()->value(), 100000);
    // The grid holds the limited 100000 rows while the label still tells the full count, 100001.
    EXPECT_EQ(limited.Rows().RowCount(), 100000);
    EXPECT_EQ(limited.TotalRowsLabel()->text(),
        QStringLiteral("Rows count: ") + IntToStrThousands(100001));
    TRawTableFrame& whole = OpenTable(QStringLiteral("big2"));
    ASSERT_TRUE(test::SpinUntil([&] { return !whole.TotalRowsLabel()->text().isEmpty(); }));
    EXPECT_EQ(
        whole.TotalRowsLabel()->text(), QStringLiteral("Rows count: ") + IntToStrThousands(100000));
    EXPECT_FALSE(whole.findChild<QToolButton*>(QStringLiteral("AdvancedToggle"))->isChecked());
    EXPECT_EQ(whole.Rows().RowCount(), 100000);

    // Custom statements: an offset without a count reads to the end.
    whole.SQLEdit()->setPlainText(QStringLiteral("SELECT id FROM big2 WHERE id <= 30 ORDER BY id"));
    whole.LimitFromEdit()->setValue(10);
    whole.LimitCountEdit()->setValue(0);
    QTest::mouseClick(whole.findChild<QPushButton*>(QStringLiteral("ApplyBtn")), Qt::LeftButton);
    // Ids 1 to 30 match the statement. Skipping 10 leaves 11 to 30, which is 20 rows with 11
    // first; the count of 0 sets no upper limit.
    EXPECT_EQ(whole.Rows().RowCount(), 20);
    EXPECT_EQ(whole.Rows().CellValue(0, 0).toString(), u"11");
    whole.LimitFromEdit()->setValue(-1);
    DismissRawMessage();
    QTest::mouseClick(whole.findChild<QPushButton*>(QStringLiteral("ApplyBtn")), Qt::LeftButton);
    EXPECT_EQ(whole.StatusLabel()->text(), u"Value must be 0 or positive");
    // The negative offset is refused before the rows are touched, so the 20 of the last good
    // statement remain.
    EXPECT_EQ(whole.Rows().RowCount(), 20);
    // Passes EXPLAIN, fails when run: said, and the previous rows stay.
    whole.LimitFromEdit()->setValue(0);
    // The inner SELECT gives 100000 rows where "=" takes one, an error the server raises only when
    // it runs the statement. The offset is back at 0 by now, so the message can come only from the
    // statement.
    whole.SQLEdit()->setPlainText(
        QStringLiteral("SELECT id FROM big2 WHERE id = (SELECT id FROM big2)"));
    DismissRawMessage();
    QTest::mouseClick(whole.findChild<QPushButton*>(QStringLiteral("ApplyBtn")), Qt::LeftButton);
    EXPECT_TRUE(whole.StatusLabel()->text().contains(u"Subquery returns more than 1 row"))
        << whole.StatusLabel()->text().toStdString();
    EXPECT_TRUE(whole.StatusLabel()->text().contains(u"still those of the previous statement"));
    EXPECT_EQ(whole.Rows().RowCount(), 20);
}

TEST_P(RawTablesEditFormOneShopTest, FieldsAreAddedMovedAndDropped)
{
    Shop.exec(QStringLiteral("CREATE TABLE coded (code VARCHAR(10) PRIMARY KEY, a INT, b INT)"));
    TRawTablesEditForm& window = Open();
    (void)window;
    TRawTableFrame& frame = OpenTable(QStringLiteral("oc_product"));
    ClickRawPage(frame, 2);
    // A refused length keeps the dialog open and runs nothing.
    QString refused;
    // The handler is registered before the action that opens the dialog. It copies LastError into
    // a variable outside, because the dialog is not at hand any more once the action has returned.
    Questions().onDialog<TfmFieldEditor>([&](TfmFieldEditor& ADialog) {
        ADialog.editFieldName()->setText(QStringLiteral("bad"));
        ADialog.SelectType(QStringLiteral("INT"));
        ADialog.editLength()->setText(QStringLiteral("10); DROP TABLE x; --"));
        // Armed inside the handler, because the message comes up over the open dialog as soon as
        // its OK is triggered.
        DismissRawMessage();
        ADialog.acBaseOk()->trigger();
        refused = ADialog.LastError();
        EXPECT_FALSE(ADialog.Executed());
    });
    frame.FieldsAction(QStringLiteral("acAdd"))->trigger();
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                  "DATABASE() AND table_name = 'oc_product' AND column_name = 'bad'")),
        u"0");

    // DECIMAL(15,4) UNSIGNED NOT NULL DEFAULT '0' after model.
    frame.FieldsGrid()->setCurrentCell(1, 0);
    // The current row decides where a new field goes: with model current, the dialog offers the
    // position after it.
    ASSERT_EQ(frame.FieldsGrid()->item(1, 0)->text(), u"model");
    Questions().onDialog<TfmFieldEditor>([](TfmFieldEditor& ADialog) {
        EXPECT_EQ(ADialog.editPosition()->currentText(), u"After `model`");
        ADialog.editFieldName()->setText(QStringLiteral("cost"));
        ADialog.SelectType(QStringLiteral("DECIMAL"));
        ADialog.editLength()->setText(QStringLiteral("15,4"));
        ADialog.editUnsigned()->setChecked(true);
        ADialog.editNotNull()->setChecked(true);
        // Entry 3 of the list is the one that uses the text typed on the next line as the default.
        ADialog.editDefaultCombo()->setCurrentIndex(3);
        ADialog.editDefaultText()->setText(QStringLiteral("0"));
        ADialog.acBaseOk()->trigger();
        EXPECT_TRUE(ADialog.Executed()) << ADialog.LastError().toStdString();
    });
    frame.FieldsAction(QStringLiteral("acAdd"))->trigger();
    const auto columns =
        Shop.connection().rows(QStringLiteral("SHOW FULL COLUMNS FROM oc_product"));
    // SHOW FULL COLUMNS gives Field, Type, Collation, Null, Key and Default in this order, so 3 is
    // Null and 5 is Default; without FULL there is no Collation and they would move down by one.
    // Row 2 is the third column, right after model. The default 0 reads 0.0000 with four decimal
    // places.
    EXPECT_EQ(columns.value(2).value(0), u"cost");
    EXPECT_EQ(columns.value(2).value(1), u"decimal(15,4) unsigned");
    EXPECT_EQ(columns.value(2).value(3), u"NO");
    EXPECT_EQ(columns.value(2).value(5), u"0.0000");
    EXPECT_EQ(frame.FieldsGrid()->currentRow(), 2);

    // An auto-increment column takes over the primary key after the question.
    TRawTableFrame& coded = OpenTable(QStringLiteral("coded"));
    ClickRawPage(coded, 2);
    // The server wants an auto-increment column to be a key, and a table has only one primary key.
    // Here code holds it already, so it has to be given up first, which needs the user's yes.
    Questions().movePrimaryKey = {true};
    Questions().onDialog<TfmFieldEditor>([](TfmFieldEditor& ADialog) {
        ADialog.editFieldName()->setText(QStringLiteral("id"));
        ADialog.SelectType(QStringLiteral("INT"));
        ADialog.editNotNull()->setChecked(true);
        ADialog.editAutoIncrement()->setChecked(true);
        ADialog.acBaseOk()->trigger();
        EXPECT_TRUE(ADialog.Executed()) << ADialog.LastError().toStdString();
    });
    coded.FieldsAction(QStringLiteral("acAdd"))->trigger();
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmMovePrimaryKey")), 1);
    // In the result of SHOW KEYS, field 4 is Column_name, so this reads which column the primary
    // key is now on.
    EXPECT_EQ(Shop.connection()
                  .rows(QStringLiteral("SHOW KEYS FROM coded WHERE Key_name = 'PRIMARY'"))
                  .value(0)
                  .value(4),
        u"id");

    // Two fields dropped by one statement.
    QTableWidget* fields = coded.FieldsGrid();
    fields->clearSelection();
    // findItems looks through all cells of the grid, and the exact match keeps a single letter
    // from being found inside a type or another name.
    const auto a = fields->findItems(QStringLiteral("a"), Qt::MatchExactly);
    const auto b = fields->findItems(QStringLiteral("b"), Qt::MatchExactly);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    fields->setCurrentCell(a.first()->row(), 0);
    // Comes after setCurrentCell, which may replace the selection; Select adds the row of b to the
    // row of a.
    fields->selectionModel()->select(fields->model()->index(b.first()->row(), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Questions().deleteFields = {true};
    coded.FieldsAction(QStringLiteral("acDelete"))->trigger();
    EXPECT_EQ(Questions().asked(QStringLiteral("ConfirmDeleteFields")).value(0).arguments,
        QStringList{QStringLiteral("Delete 2 field(s): a, b ?")});
    // Of code, id, a and b, the first two are left.
    EXPECT_EQ(Shop.connection().rows(QStringLiteral("SHOW COLUMNS FROM coded")).size(), 2);
}

// Runs the product test once on each schema. The suite of the derived class is separate and gets
// its own instantiation at the end.
INSTANTIATE_TEST_SUITE_P(BothSchemas, RawTablesEditFormTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // GoogleTest appends this to the test's name, where it has to be unique and made of
        // letters, digits and underscores.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

TEST_P(RawTablesEditFormOneShopTest, JsonCellsAreEditedAsTrees)
{
    TRawTablesEditForm& window = Open();
    TRawTableFrame& frame = OpenTable(QStringLiteral("oc_module"));
    TTbGridDBTableView& grid = *frame.TableGridDBTableView1();
    const QString before =
        Scalar(QStringLiteral("SELECT setting FROM oc_module WHERE module_id = 30"));
    // The replacement further down works on exactly this text. Were it absent, the expected value
    // would equal the old one and the test would prove nothing.
    ASSERT_TRUE(before.contains(u"\"banner_id\":\"6\""));
    const int row = RowOfRawKey(frame, QStringLiteral("module_id"), QStringLiteral("30"));
    // acReadJSON works on the grid's current cell, so the setting of module 30 is made current
    // first.
    grid.setCurrentIndex(grid.model()->index(row, grid.GetColIdx(QStringLiteral("setting"))));
    // OK without a change writes nothing.
    Questions().onDialog<TfmJSONEditor>([](TfmJSONEditor&) {});
    Trigger("acReadJSON");
    EXPECT_FALSE(frame.Rows().HasPendingChanges());
    Questions().onDialog<TfmJSONEditor>([](TfmJSONEditor& ADialog) {
        // The tree shows the names in column 0 with a space in front, so the search text has one
        // too. The recursive flag reaches items below the top level.
        const auto found = ADialog.Frame()->tlJSON()->findItems(
            QStringLiteral(" banner_id"), Qt::MatchExactly | Qt::MatchRecursive, 0);
        ASSERT_EQ(found.size(), 1);
        found.first()->setText(1, QStringLiteral("7"));
    });
    Trigger("acReadJSON");
    Trigger("ApplyChangesForActiveTableAC");
    // The expected value is the old text with this one value changed, so the order of the keys,
    // the spacing and the quotes around the number all have to survive the edit.
    QString after = before;
    after.replace(QStringLiteral("\"banner_id\":\"6\""), QStringLiteral("\"banner_id\":\"7\""));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT setting FROM oc_module WHERE module_id = 30")), after);
    (void)window;
}

namespace {

// The ids of the rows shown, in order.
QStringList RawIdsShown(TRawTableFrame& AFrame)
{
    // The list keeps the order of the rows, so one comparison checks both which rows are left and
    // how they are sorted.
    QStringList ids;
    const int column = AFrame.Rows().Fields().indexOf(QStringLiteral("id"));
    for (qsizetype row = 0; row < AFrame.Rows().RowCount(); ++row)
        ids << AFrame.Rows().CellValue(row, column).toString();
    return ids;
}

}  // namespace

TEST_P(RawTablesEditFormOneShopTest, GridTogglesMarkersAndPagesFollowTheButtons)
{
    // The rows are chosen for the steps below: "ap" is in two names, "%" in one, and two rows
    // share grp 1 so that a tie has to be broken.
    Shop.exec(
        QStringLiteral("CREATE TABLE tagged (id INT PRIMARY KEY, name VARCHAR(20), grp INT)"));
    Shop.exec(QStringLiteral("INSERT INTO tagged VALUES (1, 'apple', 3), (2, 'pear', 1), "
                             "(3, 'apricot', 2), (4, '100% juice', 1)"));
    TRawTablesEditForm& window = Open();
    TRawTableFrame& tagged = OpenTable(QStringLiteral("tagged"));
    TRawTableFrame& product = OpenTable(QStringLiteral("oc_product"));
    // Clicks the real toolbar button where Trigger calls the action, so the link from button to
    // action is tested as well.
    const auto click = [&](const char* AAction) {
        window.UpdateActions();
        QWidget* button = window.findChild<QToolBar*>(QStringLiteral("RawTablesBar"))
                              ->widgetForAction(window.Action(QLatin1String(AAction)));
        ASSERT_NE(button, nullptr) << AAction;
        QTest::mouseClick(button, Qt::LeftButton);
    };

    // Each toggle reaches the grid of every tab.
    click("AutoWidthAC");
    click("GroupBoxAC");
    click("FilterRowAC");
    for (TRawTableFrame* frame : {&tagged, &product}) {
        EXPECT_EQ(frame->TableGridDBTableView1()->horizontalHeader()->sectionResizeMode(0),
            QHeaderView::Stretch);
        // isHidden() tells the widget's own state. isVisible() would be false for the tab that is
        // not in front, even with the toggle on.
        EXPECT_FALSE(frame->GroupBox()->isHidden());
        EXPECT_FALSE(frame->FilterRow()->isHidden());
    }
    window.UpdateActions();
    EXPECT_FALSE(window.Action(QStringLiteral("ApplyBestFitAC"))->isEnabled())
        << "best fit has nothing to do while the columns fill the grid";

    // "Pages": one item per tab, the active one pressed; a click activates its tab.
    QMenu* pages = window.PagesMenu();
    // popup() returns at once, unlike exec(), so the menu is waited for before its items are
    // clicked.
    pages->popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(test::SpinUntil([&] { return pages->isVisible(); }));
    QStringList captions, pressed;
    for (QAction* item : pages->actions()) {
        captions << item->text();
        if (item->isChecked())
            pressed << item->text();
    }
    // tagged was opened first but is listed second, so the click on item 1 below goes to the tab
    // that is not active.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("oc_product"), QStringLiteral("tagged")}));
    EXPECT_EQ(pressed, QStringList{QStringLiteral("oc_product")});
    QTest::mouseClick(
        pages, Qt::LeftButton, {}, pages->actionGeometry(pages->actions().at(1)).center());
    EXPECT_EQ(window.ActiveFrame(), &tagged);

    // The filter row: the rows whose names contain the text; "%" is a letter.
    ASSERT_TRUE(test::SpinUntil([&] { return tagged.FilterRow()->isVisible(); }));
    tagged.FilterRow()->SetDelay(0);
    const auto filterBy = [&](const QString& AText) {
        // One box for each column in the order id, name, grp, so box 1 filters by name.
        QList<QLineEdit*> boxes = tagged.FilterRow()->findChildren<QLineEdit*>();
        ASSERT_EQ(boxes.size(), 3);
        QLineEdit* name = boxes.at(1);
        name->setFocus();
        name->selectAll();
        // Typing an empty text sends no keys at all, so the old filter is removed by Backspace on
        // the selected text.
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, AText);
        QTest::keyClick(name, Qt::Key_Return);
    };
    // Each filter replaces the one before. Taken as a wildcard, "%" would find all four rows and
    // not just row 4. The empty text comes last so that the grouping below starts from all rows.
    struct {
        const char* text;
        QStringList ids;
    } const filters[] = {
        {"ap", {QStringLiteral("1"), QStringLiteral("3")}},
        {"%", {QStringLiteral("4")}},
        {"", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
    };
    for (const auto& f : filters) {
        filterBy(QLatin1String(f.text));
        EXPECT_EQ(RawIdsShown(tagged), f.ids) << f.text;
    }
    // Grouped by a column: the rows in its order, the key breaking ties.
    tagged.GroupBox()->AddGroup(QStringLiteral("grp"), QStringLiteral("grp"));
    // grp 1 has ids 2 and 4, grp 2 has id 3 and grp 3 has id 1, which gives 2, 4, 3, 1.
    EXPECT_EQ(RawIdsShown(tagged),
        (QStringList{
            QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("1")}));
    // A pending edit keeps the rows where they are.
    TypeIntoRawCell(
        *tagged.TableGridDBTableView1(), 0, QStringLiteral("name"), QStringLiteral("plum"));
    ASSERT_TRUE(tagged.Rows().HasPendingChanges());
    DismissRawMessage();
    filterBy(QStringLiteral("ap"));
    EXPECT_EQ(tagged.StatusLabel()->text(), u"Apply or cancel the changes first.");
    // "ap" would leave fewer than four rows, so four of them show that the filter was not applied.
    EXPECT_EQ(RawIdsShown(tagged).size(), 4);
    // Drops the edit, so that the rows may be put in another order again.
    Trigger("CancelChangesForActiveTableAC");
    // Switching the group box off drops the grouping.
    click("GroupBoxAC");
    EXPECT_TRUE(tagged.GroupBox()->isHidden());
    // The grouped list began with id 2; with the grouping gone the key decides and id 1 is first.
    EXPECT_EQ(RawIdsShown(tagged).first(), u"1");

    // Markers on the active tab; Clear Marker only where one is.
    Trigger("acMarker2");
    EXPECT_FALSE(window.Tabs()->tabIcon(window.Tabs()->currentIndex()).isNull());
    Trigger("acMarkerClear");
    EXPECT_TRUE(window.Tabs()->tabIcon(window.Tabs()->currentIndex()).isNull());
    window.UpdateActions();
    EXPECT_FALSE(window.Action(QStringLiteral("acMarkerClear"))->isEnabled());

    // The buttons' states are kept with the window; a new tab takes them.
    Window->close();
    // The pointer is read again after close(), so this does nothing if closing has already deleted
    // the window. From here on the reference window is dead, and the checks use again.
    delete Window.data();
    TRawTablesEditForm& again = Open();
    // Auto width and the filter row were clicked once and stay on; the group box was clicked twice
    // and is off.
    EXPECT_TRUE(again.Action(QStringLiteral("AutoWidthAC"))->isChecked());
    EXPECT_FALSE(again.Action(QStringLiteral("GroupBoxAC"))->isChecked());
    EXPECT_TRUE(again.Action(QStringLiteral("FilterRowAC"))->isChecked());
    TRawTableFrame& reopened = OpenTable(QStringLiteral("tagged"));
    EXPECT_FALSE(reopened.FilterRow()->isHidden());
    EXPECT_TRUE(reopened.GroupBox()->isHidden());
    EXPECT_EQ(reopened.TableGridDBTableView1()->horizontalHeader()->sectionResizeMode(0),
        QHeaderView::Stretch);
}

// A suite with parameters runs only where it is instantiated, and the instantiation of the base
// class does not cover this one. A single schema keeps these tests to one run each.
INSTANTIATE_TEST_SUITE_P(OneSchema, RawTablesEditFormOneShopTest,
    ::testing::Values(OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>&) { return std::string("OpenCart3038"); });

}  // namespace tb::uitest
