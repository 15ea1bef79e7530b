// The Custom SQL window offscreen on the test shops: the list of stored
// queries with New, Rename and Delete and the name refusals, the list that
// follows the folder manager, the query selected again on reopening; each
// query's own text and undo history; F9 on a SELECT, an UPDATE and a text
// whose second statement fails; Read from File with a file too big to load,
// run through the backup engine or left alone; the parameter and macro
// menus and the Insert Parameter dialog; a user with right 5 only.

#include "app/StringDialog.h"
#include "automation/CustomSqlFileRunner.h"
#include "catalog/CatalogWindowTestSupport.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TbGrid.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/CustomSqlInsertParamDialog.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/CustomSqlToolbars.h"
#include "sqltools/ui/CustomSqls.h"
#include "sqltools/ui/FrameCustomSqlEditor.h"
#include "support/AllowAllUserAccess.h"
#include "support/ClientRows.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>

namespace tb::uitest {

namespace {

// Drives the window against a shop database and a temporary folder of query files, once for each
// shop fixture. Tests store queries through the manager, open the window, trigger its actions or
// type in its editor, and read the outcome back from the widgets, the files or the database. The
// rights service, the query manager and the script runner are global, so SetUp installs them for
// each test and TearDown takes them away after closing the window. Modal questions are answered
// from Questions(), whose replies have to be queued before the action that asks.
QStringList CaptionsOfCustomSqlsWindowTest(QListWidget* AList)
{
    QStringList captions;
    for (int row = 0; row < AList->count(); ++row)
        captions << AList->item(row)->text();
    return captions;
}

// Takes hidden entries too, so a match on the texts says nothing about whether the menu is shown.
QStringList EntriesOfCustomSqlsWindowTest(QMenu* AMenu)
{
    QStringList entries;
    for (QAction* action : AMenu->actions())
        entries << action->text();
    return entries;
}

}  // namespace

// Holds the globals' replacements and at most one open window. A test narrows the user's rights by
// setting Rights->Denied.
class CustomSqlsWindowTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        // Read before the next line replaces it, so that TearDown can put the same service back.
        OldRights = UserAccessService();
        SetUserAccessService(Rights);
        SetCustomSqlManager(std::make_unique<TCustomSqlManagerOpenCart>(Folder.path()));
        // The connection is looked up at each call and not stored. The cast gives null when the
        // main connection is absent or of another type.
        Services.emplace(Ui, [this] {
            auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
            return main ? &main->Connection() : nullptr;
        });
        SetCustomSqlScriptRunner(std::make_shared<TCustomSqlFileRunner>());
    }
    // Runs against the order of SetUp: the window goes first, while the services, the manager and
    // the rights it works with are still there, and the shop goes last.
    void TearDown() override
    {
        Close();
        SetCustomSqlScriptRunner(nullptr);
        Services.reset();
        SetCustomSqlManager(nullptr);
        SetUserAccessService(OldRights);
        ShopTest::TearDown();
    }
    // Sets the text before saving, so the stored query already holds it. The manager keeps the
    // query, and the caller gets only a reference, which ends with the query's deletion.
    TCustomSql& Add(const QString& AName, const QString& AText = {})
    {
        TCustomSql* sql = CustomSqlManager().AddCustomSql(AName);
        sql->SetSql(AText);
        sql->Save();
        return *sql;
    }
    // Handles the pending events before returning, so that the window is shown and laid out when a
    // test asks what is visible. Call Close before opening a second time, or the first window is
    // no longer tracked.
    TfmCustomSqls& Open()
    {
        Window = ShowCustomSqls(Ui);
        Window->resize(1200, 800);
        Window->show();
        QApplication::processEvents();
        return *Window;
    }
    // Closes before deleting, so that the window's closing code runs. Window turns null when the
    // object dies, which makes a second call harmless: TearDown calls this even after a test has
    // done so.
    void Close()
    {
        if (Window) {
            Window->close();
            delete Window.data();
        }
    }
    // Needs an open window: between Close and the next Open there is nothing to dereference.
    TFrameCustomSqlEditor& Frame() { return *Window->EditorFrame(); }
    // Gives an empty name when no query is selected, but needs an open window like Frame.
    QString Current() const
    {
        TCustomSql* sql = Window->CurrentSql();
        return sql ? sql->Name() : QString();
    }
    // Opens the file without text translation, so line ends show as stored. A missing file and an
    // empty one both give an empty string.
    QString FileText(const QString& AName) const
    {
        QFile file(Folder.filePath(AName + QStringLiteral(".sql")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    // Asks the database directly, so a check does not rest on what the window reports.
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }

    QTemporaryDir Folder;
    // Shared with the global service, so setting Denied here changes the answers of the service
    // already installed.
    std::shared_ptr<test::DenyOneUserAccess> Rights = std::make_shared<test::DenyOneUserAccess>();
    std::shared_ptr<IUserAccessService> OldRights;
    std::optional<TCustomSqlServices> Services;
    QPointer<TfmCustomSqls> Window;
};

TEST_P(CustomSqlsWindowTest, NewRenameDeleteFollowTheFolderAndRefuseTakenNames)
{
    Add(QStringLiteral("New Custom SQL"));
    Add(QStringLiteral("New Custom SQL (2)"));
    Add(QStringLiteral("beta"));
    TfmCustomSqls& window = Open();
    // The order ignores letter case: "beta" comes before "New Custom SQL", though a capital N
    // sorts before a small b by character code.
    EXPECT_EQ(CaptionsOfCustomSqlsWindowTest(window.lvCustomSqls()),
        (QStringList{QStringLiteral("beta"), QStringLiteral("New Custom SQL"),
            QStringLiteral("New Custom SQL (2)")}));
    EXPECT_EQ(Current(), QStringLiteral("beta"));

    // New proposes the first free number and selects the new query.
    QString proposed;
    // The handler only reads the proposal and leaves it in place, so accepting the dialog creates
    // the query under that very name.
    Questions().onDialog<TfmStringDialog>([&](TfmStringDialog& ADialog) {
        proposed = ADialog.EditValue();
        EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Add New SQL"));
    });
    window.acAdd()->trigger();
    EXPECT_EQ(proposed, QStringLiteral("New Custom SQL (3)"));
    EXPECT_EQ(Current(), QStringLiteral("New Custom SQL (3)"));
    EXPECT_TRUE(QFile::exists(Folder.filePath(QStringLiteral("New Custom SQL (3).sql"))));

    // The name dialog refuses, and stays open for, names that are taken in
    // any letter case and names that cannot be file names.
    TCustomSql* beta = CustomSqlManager().FindCustomSql(QStringLiteral("beta"));
    // self is the query being renamed, or null for a new one. It is left out of the comparison, so
    // "Beta" is allowed for beta itself, while "new custom sql" meets another query's name.
    const struct {
        const char* name;
        const TCustomSql* self;
        const char* refusal;
    } names[] = {
        {"new custom sql", beta, "File with the same name already exists"},
        {"NEW CUSTOM SQL (2)", nullptr, "File with the same name already exists"},
        {"with.dot", beta, "Cannot create file with specified name"},
        {"a/b", nullptr, "Cannot create file with specified name"},
        {"Beta", beta, ""},
        {"gamma", beta, ""},
    };
    for (const auto& entry : names)
        EXPECT_EQ(
            window.NameRefusal(QLatin1String(entry.name), entry.self), QLatin1String(entry.refusal))
            << entry.name;
    window.SelectSql(beta);
    // Calls the validation by hand with a taken name, then leaves a free one in the field, so the
    // dialog can be accepted and the rename goes through.
    Questions().onDialog<TfmStringDialog>([&](TfmStringDialog& ADialog) {
        bool valid = true;
        QString caption;
        QString text;
        ADialog.OnValueValidation(QStringLiteral("new custom sql"), valid, caption, text);
        EXPECT_FALSE(valid);
        EXPECT_EQ(text, QStringLiteral("Cannot rename SQL"));
        EXPECT_EQ(caption, QStringLiteral("File with the same name already exists"));
        ADialog.SetEditValue(QStringLiteral("gamma"));
    });
    window.acRename()->trigger();
    EXPECT_EQ(Current(), QStringLiteral("gamma"));
    EXPECT_TRUE(QFile::exists(Folder.filePath(QStringLiteral("gamma.sql"))));
    EXPECT_EQ(CaptionsOfCustomSqlsWindowTest(window.lvCustomSqls()),
        (QStringList{QStringLiteral("gamma"), QStringLiteral("New Custom SQL"),
            QStringLiteral("New Custom SQL (2)"), QStringLiteral("New Custom SQL (3)")}));

    // Deleting the last item selects the new last one; No deletes nothing.
    window.lvCustomSqls()->setCurrentRow(3);
    // The answers are used in order: the first DeleteSql gets No and keeps the query, the second
    // gets Yes.
    Questions().deleteCustomSql = {false, true};
    window.DeleteSql();
    EXPECT_EQ(Current(), QStringLiteral("New Custom SQL (3)"));
    window.DeleteSql();
    EXPECT_FALSE(QFile::exists(Folder.filePath(QStringLiteral("New Custom SQL (3).sql"))));
    // Row 3 of four is gone, so there is no next row to move to and the selection goes up to row
    // 2.
    EXPECT_EQ(Current(), QStringLiteral("New Custom SQL (2)"));
    EXPECT_EQ(window.lvCustomSqls()->count(), 3);

    // A query deleted through the manager, or gone from the folder at a
    // Refresh, leaves the list; selecting the others goes on working.
    CustomSqlManager().DeleteCustomSql(
        CustomSqlManager().FindCustomSql(QStringLiteral("New Custom SQL (2)")));
    EXPECT_EQ(CaptionsOfCustomSqlsWindowTest(window.lvCustomSqls()),
        (QStringList{QStringLiteral("gamma"), QStringLiteral("New Custom SQL")}));
    EXPECT_EQ(Current(), QStringLiteral("New Custom SQL"));
    // The file is removed behind the manager's back, so the list can learn of it only through the
    // Refresh that follows.
    QFile::remove(Folder.filePath(QStringLiteral("New Custom SQL.sql")));
    CustomSqlManager().Refresh();
    EXPECT_EQ(CaptionsOfCustomSqlsWindowTest(window.lvCustomSqls()),
        QStringList{QStringLiteral("gamma")});
    EXPECT_EQ(Current(), QStringLiteral("gamma"));
    // The query the frame was showing no longer exists, so the frame must have moved to the
    // remaining one along with the list.
    EXPECT_EQ(Frame().CustomSql(), CustomSqlManager().FindCustomSql(QStringLiteral("gamma")));
    EXPECT_EQ(Frame().Editor()->text(), QString());

    // Reopening selects the query selected at closing.
    Add(QStringLiteral("alpha"));
    Add(QStringLiteral("zeta"));
    // The list is now alpha, gamma, zeta. Choosing the last one tells a remembered selection from
    // the first row being taken by default.
    Window->SelectSql(CustomSqlManager().FindCustomSql(QStringLiteral("zeta")));
    Close();
    Open();
    EXPECT_EQ(Current(), QStringLiteral("zeta"));
}

// All queries share one editor widget, so each change of selection has to swap both the text and
// the undo history.
TEST_P(CustomSqlsWindowTest, EachQueryKeepsItsTextAndItsOwnUndo)
{
    Add(QStringLiteral("A"), QStringLiteral("SELECT 1"));
    Add(QStringLiteral("B"), QStringLiteral("SELECT 2"));
    TfmCustomSqls& window = Open();
    ASSERT_EQ(Current(), QStringLiteral("A"));
    TTbSqlEdit& editor = *Frame().Editor();
    EXPECT_FALSE(editor.isUndoAvailable()) << "the loaded text begins the history";
    // "SELECT 1" has eight characters, so column 8 is its end and the typing is appended.
    editor.setCursorPosition(0, 8);
    QTest::keyClicks(&editor, QStringLiteral(" + 1"));
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT 1 + 1"));
    EXPECT_TRUE(Frame().AutoSaveTimer().isActive());

    // Switching within the 5 seconds saves A at once.
    window.lvCustomSqls()->setCurrentRow(1);
    ASSERT_EQ(Current(), QStringLiteral("B"));
    // The file opens with a "#" line holding the number of the query's relation, 0 here, and its
    // lines end in CR LF.
    EXPECT_EQ(FileText(QStringLiteral("A")), QStringLiteral("#0\r\nSELECT 1 + 1\r\n"));
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT 2"));
    EXPECT_FALSE(editor.isUndoAvailable());
    editor.setCursorPosition(0, 8);
    QTest::keyClicks(&editor, QStringLiteral("0"));

    // Back in A, Undo gives A's previous text, not B's.
    window.lvCustomSqls()->setCurrentRow(0);
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT 1 + 1"));
    // The typed characters may form one undo step or several, so this undoes until nothing is
    // left. The end must be the text as loaded, not an empty editor.
    while (editor.isUndoAvailable())
        Frame().Action(QStringLiteral("acUndo"))->trigger();
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT 1"));
    window.lvCustomSqls()->setCurrentRow(1);
    // The 0 typed earlier is still there, so undoing everything in A took nothing from B.
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT 20"));
    EXPECT_TRUE(editor.isUndoAvailable());

    // The autosave writes what was typed once it fires.
    editor.setCursorPosition(0, 9);
    QTest::keyClicks(&editor, QStringLiteral("0"));
    ASSERT_TRUE(Frame().AutoSaveTimer().isActive());
    EXPECT_EQ(Frame().AutoSaveTimer().interval(), 5000);
    // Changing the interval of a running timer starts it anew, so it fires after 10 ms and the
    // test need not wait five seconds.
    Frame().AutoSaveTimer().setInterval(10);
    EXPECT_TRUE(test::SpinUntil(
        [&] { return FileText(QStringLiteral("B")).contains(QStringLiteral("SELECT 200")); }));
}

TEST_P(CustomSqlsWindowTest, RunShowsRowsOrTheLogNamingTheFailingStatement)
{
    // This text names the tables with their real prefix, while the stored query has the macro in
    // its place. Equal rows therefore prove that the macro was replaced. The price is cast to text
    // on the server, so both readers get the same spelling.
    const QString select =
        QStringLiteral("SELECT product_id, model, quantity, CAST(price AS CHAR) FROM oc_product "
                       "ORDER BY product_id");
    Add(QStringLiteral("rows"),
        QString(select).replace(QStringLiteral("oc_"), QStringLiteral("/*PREFIX*/")));
    Add(QStringLiteral("update"),
        QStringLiteral(
            "UPDATE /*PREFIX*/product SET quantity = quantity + 1 WHERE product_id < 40"));
    // The middle statement names a table that does not exist. The first sets viewed to 7 and the
    // third would set it to 8, so the value left behind shows where the run stopped.
    Add(QStringLiteral("three"),
        QStringLiteral("UPDATE /*PREFIX*/product SET viewed = 7 WHERE product_id = 28;\n"
                       "UPDATE /*PREFIX*/no_such_table SET a = 1;\n"
                       "UPDATE /*PREFIX*/product SET viewed = 8 WHERE product_id = 28;"));
    TfmCustomSqls& window = Open();
    QAction* execute = Frame().Action(QStringLiteral("acExecuteSql"));
    EXPECT_TRUE(execute->shortcuts().contains(QKeySequence(Qt::Key_F9)));
    EXPECT_TRUE(execute->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));

    window.SelectSql(CustomSqlManager().FindCustomSql(QStringLiteral("rows")));
    execute->trigger();
    // The pages are the text at 0, the result rows at 1 and the log at 2.
    EXPECT_EQ(Frame().Pages()->currentIndex(), 1);
    EXPECT_TRUE(Frame().ResultsToolBar()->isVisible());
    TCustomSql& rows = *window.CurrentSql();
    ASSERT_NE(rows.Result(), nullptr);
    // Wait for the whole result: a comparison made earlier could see only part of the rows.
    ASSERT_TRUE(test::SpinUntil([&] { return rows.Result()->Finished(); }));
    EXPECT_EQ(test::ResultClientRows(*rows.Result()), test::MariadbClientRows(Shop.name(), select));
    TTbGridModel& grid = Frame().ResultFrame()->Grid()->GridView()->gridModel();
    EXPECT_EQ(grid.rowCount(), rows.Result()->RowCount());
    // Backspace's command goes back to the text.
    Frame().Action(QStringLiteral("acReturnToEdit"))->trigger();
    EXPECT_EQ(Frame().Pages()->currentIndex(), 0);

    // Read before the update runs, as the check below compares the sums before and after.
    const QString before =
        Scalar(QStringLiteral("SELECT SUM(quantity) FROM oc_product WHERE product_id < 40"));
    window.SelectSql(CustomSqlManager().FindCustomSql(QStringLiteral("update")));
    execute->trigger();
    EXPECT_EQ(Frame().Pages()->currentIndex(), 2);
    // The update adds 1 to each of these rows, so the sum must grow by their number: with 12 rows,
    // by 12.
    const int changed =
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id < 40")).toInt();
    // The quote before the number belongs to the pattern, so a count of 12 is not found inside
    // 112.
    EXPECT_TRUE(
        Frame().LogEditor()->text().contains(QStringLiteral("\"%1 row(s) affected").arg(changed)))
        << Frame().LogEditor()->text().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(quantity) FROM oc_product WHERE product_id < 40"))
                  .toInt(),
        before.toInt() + changed);

    window.SelectSql(CustomSqlManager().FindCustomSql(QStringLiteral("three")));
    execute->trigger();
    EXPECT_EQ(Frame().Pages()->currentIndex(), 2);
    const QString log = Frame().LogEditor()->text();
    // Statements are counted from 1, so the missing table is in number 2.
    EXPECT_TRUE(log.contains(QStringLiteral("in 2 statement*/"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("quantity + 1"))) << "only the last run is kept";
    // 7 and not 8: what ran before the failure stays, and what follows it is not run.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT viewed FROM oc_product WHERE product_id = 28")),
        QStringLiteral("7"));

    // Unticked, the log keeps the runs before.
    Frame().LogOnlyLast()->setChecked(false);
    Frame().ShowPage(0);
    execute->trigger();
    // One entry is from the run before and one from this run, as the log was not cleared in
    // between.
    EXPECT_EQ(Frame().LogEditor()->text().count(QStringLiteral("in 2 statement*/")), 2);

    // Only a selection that is not blank runs alone.
    Frame().ShowPage(0);
    Frame().Editor()->setSelection(0, 0, 0, 0);
    Frame().UpdateActions();
    EXPECT_FALSE(Frame().Action(QStringLiteral("acExecuteSqlSelectedOnly"))->isEnabled());
    // The line's length includes its line break, so one less ends the selection at the semicolon
    // and covers exactly the first statement.
    Frame().Editor()->setSelection(0, 0, 0, Frame().Editor()->lineLength(0) - 1);
    EXPECT_TRUE(Frame().Action(QStringLiteral("acExecuteSqlSelectedOnly"))->isEnabled());
    Frame().LogOnlyLast()->setChecked(true);
    Frame().Action(QStringLiteral("acExecuteSqlSelectedOnly"))->trigger();
    // One count and no error: the failing second statement lay outside the selection and was not
    // sent. The earlier runs do not disturb the count, because the log again keeps only the last.
    EXPECT_EQ(Frame().LogEditor()->text().count(QStringLiteral("row(s) affected")), 1);
    EXPECT_FALSE(Frame().LogEditor()->text().contains(QStringLiteral("/*Error")));
}

TEST_P(CustomSqlsWindowTest, ReadFromFileLoadsSmallFilesAndRunsBigOnesWithoutLoading)
{
    Add(QStringLiteral("target"), QStringLiteral("SELECT 'kept'"));
    TfmCustomSqls& window = Open();
    ASSERT_EQ(Current(), QStringLiteral("target"));
    QTemporaryDir files;
    // A little over 3 MiB of rows for a table of its own.
    const QString big = files.filePath(QStringLiteral("big.sql"));
    int rows = 0;
    {
        // The file lives in a block of its own, so it is closed and fully written before the
        // window opens it.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CREATE TABLE big_rows (id INT PRIMARY KEY, note VARCHAR(200));\n");
        while (file.size() < 3 * 1024 * 1024 + 100) {
            QByteArray insert = "INSERT INTO big_rows VALUES ";
            // rows numbers the records across all the statements, which keeps the primary key
            // unique, and ends as the total that the table is checked against.
            for (int i = 0; i < 200; ++i, ++rows)
                insert += (i ? "," : "") + QByteArray("(") + QByteArray::number(rows) + ",'"
                    + QByteArray(60, 'x') + "')";
            file.write(insert + ";\n");
        }
    }
    const QString small = files.filePath(QStringLiteral("small.sql"));
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first three bytes are the UTF-8 byte order mark and C3 A4 is one letter, so a right
        // reading drops the mark and yields a single character there.
        file.write("\xEF\xBB\xBFSELECT 'm\xC3\xA4rz'");
    }

    // Cancel runs nothing and loads nothing.
    Questions().openFiles = {big, big, small};
    Questions().bigSqlFile = {TBigSqlFileChoice::Cancel, TBigSqlFileChoice::Run};
    Frame().Action(QStringLiteral("acOpenQueryFromFile"))->trigger();
    EXPECT_EQ(Questions().count(QStringLiteral("AskLoadBigSqlFile")), 1);
    EXPECT_TRUE(test::MariadbClientRows(Shop.name(), QStringLiteral("SHOW TABLES LIKE 'big_rows'"))
                    .isEmpty());
    EXPECT_EQ(Frame().Editor()->text(), QStringLiteral("SELECT 'kept'"));

    // "Do not load but run": the rows are in, the shop's tables as they were.
    const QString products = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    Frame().Action(QStringLiteral("acOpenQueryFromFile"))->trigger();
    // The count must equal the rows written, so a script cut short on the way would show here.
    EXPECT_EQ(test::MariadbClientRows(Shop.name(), QStringLiteral("SELECT COUNT(*) FROM big_rows")),
        QList<QStringList>{{QString::number(rows)}});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products);
    EXPECT_EQ(Frame().Editor()->text(), QStringLiteral("SELECT 'kept'"));
    // The stored query must not have been replaced by the script either.
    EXPECT_TRUE(FileText(QStringLiteral("target")).contains(QStringLiteral("SELECT 'kept'")));
    EXPECT_EQ(Frame().Pages()->currentIndex(), 2);
    EXPECT_TRUE(Frame().LogEditor()->text().contains(QStringLiteral("script executed")));

    // A small file loads at once (its mark read), and is saved.
    Frame().ShowPage(0);
    Frame().Action(QStringLiteral("acOpenQueryFromFile"))->trigger();
    // Still the two questions of the big file: the small one was loaded without asking.
    EXPECT_EQ(Questions().count(QStringLiteral("AskLoadBigSqlFile")), 2);
    EXPECT_EQ(Frame().Editor()->text(), QStringLiteral("SELECT 'm\u00e4rz'"));
    // The query object has the new text as well as the editor, so it does not depend on a later
    // change of selection.
    EXPECT_EQ(window.CurrentSql()->Sql(), QStringLiteral("SELECT 'm\u00e4rz'"));
}

TEST_P(CustomSqlsWindowTest, ParameterMenusAndTheInsertParameterDialog)
{
    Add(QStringLiteral("q"));
    Open();
    TFrameCustomSqlEditor& frame = Frame();
    QAction* button = frame.Action(QStringLiteral("acInsertParameterButton"));
    // A simple query: no menu, the stand-alone button.
    EXPECT_FALSE(frame.ParamMenu()->menuAction()->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(EntriesOfCustomSqlsWindowTest(frame.MacroMenu()),
        QStringList{QStringLiteral("/*PREFIX*/ (Current database tables prefix)")});

    // Linked to orders: a menu with the selected orders and the custom entry.
    frame.RelationSelector()->setCurrentIndex(
        frame.RelationSelector()->findText(QStringLiteral("Linked to orders")));
    EXPECT_EQ(Frame().CustomSql()->CustomSqlRelation(), csrOrders);
    // The new relation is in the file as soon as it is chosen, without waiting for the autosave
    // timer.
    EXPECT_TRUE(FileText(QStringLiteral("q")).startsWith(QStringLiteral("#4")));
    EXPECT_EQ(EntriesOfCustomSqlsWindowTest(frame.ParamMenu()),
        (QStringList{
            QStringLiteral("Selected Orders"), QStringLiteral("Insert Custom Parameter")}));
    EXPECT_TRUE(frame.ParamMenu()->menuAction()->isVisible());
    EXPECT_FALSE(button->isVisible());
    frame.ParamMenu()->actions().first()->trigger();
    // A predefined id list goes in with "&", where a single value gets ":" as in the insertion
    // further down.
    EXPECT_EQ(frame.Editor()->text(), QStringLiteral("&`ord.SelOrd`"));

    // The dialog: kinds without "Unknown", captions that follow the kind
    // until the user types a name of their own.
    TfmCustomSqlInsertParamDialog dialog(Frame().CustomSql()->ParamKinds());
    QComboBox& kinds = *dialog.cbParamKind();
    QLineEdit& name = *dialog.edParamName();
    EXPECT_EQ(kinds.findData(QStringLiteral("uknw")), -1);
    EXPECT_EQ(kinds.itemText(0), QStringLiteral("Products (Product IDs separated by comma)"));
    const auto choose = [&kinds](const char* ACode) {
        kinds.setCurrentIndex(kinds.findData(QLatin1String(ACode)));
    };
    choose("date");
    EXPECT_EQ(name.text(), QStringLiteral("Date"));
    choose("numb");
    EXPECT_EQ(name.text(), QStringLiteral("Number"));
    // From here the name counts as the user's own, so changing the kind to strn leaves "Limit"
    // alone. The value is the kind's code, a dot and the name.
    name.setText(QStringLiteral("Limit"));
    choose("strn");
    EXPECT_EQ(name.text(), QStringLiteral("Limit"));
    EXPECT_EQ(dialog.EditValue(), QStringLiteral("strn.Limit"));
    TfmCustomSqlInsertParamDialog started(Frame().CustomSql()->ParamKinds());
    // A value set by the program is split at the dot but does not count as typed, so the next
    // change of kind replaces "From" with the kind's caption.
    started.SetEditValue(QStringLiteral("date.From"));
    EXPECT_EQ(started.cbParamKind()->currentData().toString(), QStringLiteral("date"));
    EXPECT_EQ(started.edParamName()->text(), QStringLiteral("From"));
    started.cbParamKind()->setCurrentIndex(started.cbParamKind()->findData(QStringLiteral("dttm")));
    EXPECT_EQ(started.edParamName()->text(), QStringLiteral("Date and Time"));
    started.edParamName()->clear();
    // An accepted dialog would have the result 1. The 0 shows that done turned the empty name
    // away.
    started.done(QDialog::Accepted);
    EXPECT_EQ(started.result(), 0) << "an empty name is refused";

    // Insert Custom Parameter with Date and From at the caret.
    frame.Editor()->setText(QStringLiteral("WHERE d > "));
    // "WHERE d > " is ten characters long, so the caret stands at its end.
    frame.Editor()->setCursorPosition(0, 10);
    Questions().onDialog<TfmCustomSqlInsertParamDialog>([](TfmCustomSqlInsertParamDialog& ADialog) {
        ADialog.cbParamKind()->setCurrentIndex(
            ADialog.cbParamKind()->findData(QStringLiteral("date")));
        ADialog.edParamName()->setText(QStringLiteral("From"));
    });
    frame.InsertCustomParameter();
    EXPECT_EQ(frame.Editor()->text(), QStringLiteral("WHERE d > :`date.From`"));
    // The next dialog starts from the name inserted last.
    QString start;
    // Rejecting the dialog lets the test read its starting value without inserting a second
    // parameter.
    Questions().onDialog<TfmCustomSqlInsertParamDialog>(
        [&start](TfmCustomSqlInsertParamDialog& ADialog) { start = ADialog.EditValue(); },
        QDialog::Rejected);
    frame.InsertCustomParameter();
    EXPECT_EQ(start, QStringLiteral("date.From"));
}

TEST_P(CustomSqlsWindowTest, RightFiveOnlyReadsAndRunsButChangesNothing)
{
    Add(QStringLiteral("read only"), QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product"));
    // Set before Open, so the window comes up with the right to change queries already missing.
    Rights->Denied = kCustomSqlRight;
    TfmCustomSqls& window = Open();
    EXPECT_TRUE(Frame().Editor()->isReadOnly());
    EXPECT_FALSE(Frame().RelationSelector()->isEnabled());
    for (QAction* action : {window.acAdd(), window.acRename(), window.acDelete()})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (const char* name : {"acOpenQueryFromFile", "acAutoComplete", "acFormatSQL",
             "acToggleComments", "acInsertParameter", "acInsertParameterButton", "acUndo", "acRedo",
             "acRunQueryBuilder"})
        EXPECT_FALSE(Frame().Action(QLatin1String(name))->isEnabled()) << name;
    EXPECT_FALSE(Frame().ParamMenu()->menuAction()->isEnabled());
    EXPECT_FALSE(Frame().MacroMenu()->menuAction()->isEnabled());
    // The commands refuse also when called past their buttons.
    window.AddNewSql();
    // No dialog was run, so AddNewSql checks the right itself and does not count on its action
    // being disabled.
    EXPECT_EQ(Questions().count(QStringLiteral("RunDialog")), 0);

    QAction* execute = Frame().Action(QStringLiteral("acExecuteSql"));
    EXPECT_TRUE(execute->isEnabled());
    execute->trigger();
    // The result page opens, so running a query needs only the right to view.
    EXPECT_EQ(Frame().Pages()->currentIndex(), 1);

    // Without right 5 the window does not open.
    Close();
    // The window is closed by now and the refused opening returns none, so TearDown finds nothing
    // to close.
    Rights->Denied = kCustomSqlViewRight;
    EXPECT_THROW(ShowCustomSqls(Ui), EUserAccessDenied);
}

// The tests above are parameterised and run only through this line, once per fixture, so their
// expectations have to hold for both shops.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, CustomSqlsWindowTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace tb::uitest
