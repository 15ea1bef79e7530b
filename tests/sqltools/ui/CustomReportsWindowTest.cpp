// The custom reports window, the report editor and the SQL links dialog
// offscreen on the test shops with the built-in reports unpacked into the
// test's data folder: reports run from the list into their preview, names
// refused for reports and queries, a rename in a read-only root, a delete,
// the rights, the relation picture after a save in the editor, the editor's
// question about typed text, a query composed in the visual query builder
// stored with the table-prefix macro and printed on a shop with another
// prefix, and the links dialog's drag, red shapes and Cancel. The band
// designer of the editor's second page: a data field dropped on a band,
// saved and previewed, and taken away by undo; its menus on every opening;
// a query that cannot open keeping the SQL page; bands and objects changed
// with the mouse and the keys and read back from the saved template.
#include "sqltools/ui/CustomReportsForm.h"

#include "app/StringDialog.h"
#include "app/TbMainConnection.h"
#include "foundation/ScopeGuard.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ui/DialogCustomReportCustomizeSqlLinks.h"
#include "sqltools/ui/ReportDesignItems.h"
#include "sqltools/ui/ReportDesigner.h"
#include "sqltools/ui/ReportEdit.h"
#include "sqltools/ui/ReportPreview.h"
#include "sqltools/ui/ReportService.h"
#include "sqltools/ui/VisualQueryBuilder.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGraphicsPathItem>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <unistd.h>

namespace tb::uitest {

namespace {

// Previews open as windows of their own and no command hands one back, so the tests look through
// all widgets of the application. Hidden ones count too. The pointers are borrowed: after a
// preview is deleted the list has to be fetched again.
QList<TfmReportPreview*> PreviewsOfReportsWindowTest()
{
    QList<TfmReportPreview*> previews;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* preview = qobject_cast<TfmReportPreview*>(widget))
            previews << preview;
    }
    return previews;
}

// The pages are joined with line breaks, so a test can look for a value with one search and need
// not know the page it was printed on.
QString PreviewTextOfReportsWindowTest(const TfmReportPreview& APreview)
{
    QStringList texts;
    for (int page = 0; page < APreview.Report().pageCount(); ++page)
        texts << APreview.Report().pageTexts(page);
    return texts.join(u'\n');
}

// The texts are copied in row order, so the result stays usable after the window has filled its
// list anew.
QStringList ListedOfReportsWindowTest(const QListWidget& AList)
{
    QStringList names;
    for (int row = 0; row < AList.count(); ++row)
        names << AList.item(row)->text();
    return names;
}

// A file that cannot be opened gives an empty array, just as an empty file does. The tests use
// this to show that settings.ini was left as it was, byte for byte.
QByteArray FileBytesOfReportsWindowTest(const QString& AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every text of the next modal box, which is then closed.
void CaptureModalOfReportsWindowTest(QString& AShown)
{
    // This has to be armed before the command that opens the box, because such a command does not
    // return until the box is closed. The handler writes through a reference, so the caller's
    // string must live until then. Every label counts, also one without text, which leaves an
    // empty line in the result.
    WhenModal([&AShown](QWidget* AModal) {
        QStringList texts;
        for (QLabel* label : AModal->findChildren<QLabel*>())
            texts << label->text();
        AShown = texts.join(u'\n');
        AModal->close();
    });
}

// Drags the shape from its middle to the scene point with the mouse.
void DragOfReportsWindowTest(
    TfmDialogCustomReportCustomizeSqlLinks& ADialog, TSqlLinkNode* ANode, const QPointF& ATo)
{
    // A graphics view gets its mouse events on the viewport, and mapFromScene gives viewport
    // pixels, so both points and all events use that widget. The dialog must be shown before, or
    // the mapping does not fit what is on the screen.
    QWidget* viewport = ADialog.Chart()->viewport();
    const QPoint from = ADialog.Chart()->mapFromScene(ANode->Rect().center());
    const QPoint to = ADialog.Chart()->mapFromScene(ATo);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A short first move, 20 pixels when both directions are added, lets the chart see a drag
    // begin near the shape before the pointer jumps to its goal.
    QTest::mouseMove(viewport, from + QPoint(10, 10));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

}  // namespace

// The shop's first language for the language macro.
class LanguageServicesOfReportsWindowTest : public RecordingServices {
public:
    using RecordingServices::RecordingServices;
    // Any macro but the language gets a condition that holds for every ordinary id: put after a
    // column it reads, for example, "order_id <> -1". A report run without a chosen order
    // therefore prints all orders.
    QString GetCustomReportsMacroValue(const QString& AMacroName) override
    {
        return AMacroName == QLatin1String("/*CURRENT_LANGUAGE_ID*/") ? QStringLiteral("1")
                                                                      : QStringLiteral(" <> -1 ");
    }
};

// The shared ground of all tests here: a shop with the prefix "oc_" and two known orders, the
// built-in reports in a folder of the test, report services bound to both, and rights that can be
// switched off one at a time. Tests call Open() first and then work through the window's own
// commands. TearDown closes whatever a test left open, so a test may stop at a failed assertion at
// any point.
class CustomReportsWindowTest : public ShopTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the data folder, the profile and the core used below are
        // already needed in the next lines.
        ShopTest::SetUp();
        AppTest::Services = std::make_shared<LanguageServicesOfReportsWindowTest>(DataDir());
        SetCommonUtilsMethods(AppTest::Services);
        // The rights service is set for the whole process, so the previous one is kept here and
        // put back in TearDown. Otherwise the next test would run with the rights of this one.
        OldRights = UserAccessService();
        SetUserAccessService(Rights);
        // The prefix is stored before the reconnect, so that the connection made next already
        // works with it. The test with the second shop keeps the same order.
        Profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        Core->ReconnectMainConnection({});
        ASSERT_TRUE(ExtractCustomReports(DataDir(), BuiltInCustomReportsArchive()));
        Root = DataDir() + QStringLiteral("/Custom_Reports/");
        Registered.emplace(
            Ui,
            [this] {
                // The connection is looked up on each call and not kept, since a test may
                // reconnect to another shop while the services stay registered. If the main
                // connection is of another type the answer is null.
                auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
                return main ? &main->Connection() : nullptr;
            },
            Root);
        // Ids above 7000 set these two orders apart by number, which the designer test uses to
        // change their addresses with one UPDATE.
        AddOrders(Shop, QStringLiteral("oc_"), {{7001, "Quist"}, {7002, "Brandt"}});
    }
    // The order matters: previews, editor and window go while the report services are still
    // registered, then the services, then the rights, and the base with its shop and core comes
    // last.
    void TearDown() override
    {
        for (TfmReportPreview* preview : PreviewsOfReportsWindowTest())
            delete preview;
        // The editor is reached through the window and so has to be deleted before it. Window is
        // null in a test that did not get as far as Open(), and deleting null does nothing.
        if (Window && Window->ReportEditor())
            delete Window->ReportEditor();
        delete Window.data();
        Registered.reset();
        SetUserAccessService(OldRights);
        ShopTest::TearDown();
    }
    // Shop and prefix are parameters, so the same rows can be put into a second shop, as
    // "shop2_order" instead of "oc_order".
    void AddOrders(test::ScratchDatabase& AShop, const QString& APrefix,
        const QList<std::pair<int, const char*>>& AOrders)
    {
        // With an empty sql_mode the session is not strict, and MySQL fills columns that have no
        // default by itself. In strict mode the INSERT below could be refused, since it names just
        // a few of the order table's columns.
        AShop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        // The values are put into the statement's text as they are, so a name given here must not
        // contain an apostrophe. Each arg() fills the lowest marker left: the prefix, then the id,
        // then the name.
        for (const auto& [id, name] : AOrders)
            AShop.exec(QStringLiteral("INSERT INTO %1order (order_id, firstname, lastname, email, "
                                      "total, currency_code, currency_value, order_status_id, "
                                      "date_added) VALUES (%2, 'Ann', '%3', 'a@example.com', 10, "
                                      "'USD', 1, 1, '2026-11-02 10:00:00')")
                           .arg(APrefix)
                           .arg(id)
                           .arg(QLatin1String(name)));
    }
    // To be called once per test: Window remembers one window, and TearDown deletes that one. The
    // window is shown at a fixed size and made active, as keys sent to the list need it.
    TfmCustomReportsForm& Open()
    {
        Window = TfmChildBase::Create<TfmCustomReportsForm>(Ui);
        Window->resize(1000, 700);
        Window->show();
        Activate();
        return *Window;
    }
    // Active, so that the list's keys reach its commands as the user's do.
    void Activate()
    {
        // The focus is set after the window has become active, because key shortcuts work in the
        // active window. A test that has closed an editor calls this again before it sends keys to
        // the list.
        Window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window));
        Window->lvReports()->setFocus();
    }
    // The editor on the report, as "&Edit report" opens it.
    TfmReportEdit& Edit(const QString& AReport)
    {
        // The edit command works on the selected row, so the report is selected first. The
        // selection stays afterwards, and a test can run the same report from the list later. The
        // reference is good until the editor is deleted, which some tests do to close it.
        EXPECT_TRUE(Window->SelectReport(AReport));
        Window->EditReportAC()->trigger();
        TfmReportEdit* editor = Window->ReportEditor();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // The name the user types into the next name dialog.
    void AnswerName(const QString& AName)
    {
        // To be called before the command that asks. The handler just fills in the name and does
        // not run the dialog's check, so a bad name reaches the command itself, which then has to
        // refuse it on its own.
        Questions().onDialog<TfmStringDialog>(
            [AName](TfmStringDialog& ADialog) { ADialog.SetEditValue(AName); });
    }
    // Whether the name dialog's own check lets AName through.
    bool DialogAccepts(QAction* ACommand, const QString& AName, QString* ARefusal = nullptr)
    {
        // The check is called directly and the dialog is then rejected, so the command creates or
        // renames nothing and many names can be tried in a row. The start value false makes a
        // command that opens no dialog count as a refusal.
        bool valid = false;
        Questions().onDialog<TfmStringDialog>(
            [&](TfmStringDialog& ADialog) {
                QString caption;
                QString text;
                // The check is given true and has to turn it to false, so a name it has no
                // objection to comes out as accepted.
                valid = true;
                ADialog.OnValueValidation(AName, valid, caption, text);
                // Both parts go into one string, the text first and the caption on the next line.
                // Each call overwrites the string, so after a loop it holds the message for the
                // last name tried.
                if (ARefusal)
                    *ARefusal = text + u'\n' + caption;
            },
            QDialog::Rejected);
        ACommand->trigger();
        return valid;
    }
    // Ends with a slash, so that a report's folder name can be appended directly.
    QString Root;
    // Optional, because the services can be made only when the data folder is known and have to
    // end before the base class takes the shop down.
    std::optional<TReportServices> Registered;
    // Denied holds the number of the one right that is refused; the tests set it to -1 to allow
    // everything again. A window takes a change over when its ReinitChildForm() is called.
    std::shared_ptr<test::DenyOneUserAccess> Rights = std::make_shared<test::DenyOneUserAccess>();
    std::shared_ptr<IUserAccessService> OldRights;
    // Turns null by itself when the window is deleted, so TearDown can delete it without knowing
    // what the test did.
    QPointer<TfmCustomReportsForm> Window;
};

// A suite name of its own, so that its tests can be given a single shop version. Tests of the
// parent class are not inherited: googletest runs a TEST_P for the suite it is written under.
class CustomReportsWindowOneFixtureTest : public CustomReportsWindowTest { };

TEST_P(CustomReportsWindowTest, ListsTheReportsAndShowsThemInTheirPreview)
{
    // The folder is made before the window opens, so the first fill of the list already has to
    // pass over it.
    QDir().mkpath(Root + QStringLiteral(".trash"));
    TfmCustomReportsForm& window = Open();
    const QStringList listed = ListedOfReportsWindowTest(*window.lvReports());
    for (const char* name :
        {"Invoice", "Receipt_58", "Receipt_80", "Barcode Labels (Sample Report)",
            "Best Customers - Timeline (Sample Report)", "Orders Report (Sample Report)"})
        EXPECT_TRUE(listed.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(listed.contains(QStringLiteral(".trash")));
    // The number of built-in reports in the archive, without the ".trash" folder made above. It
    // changes when a report is added to the archive or taken out.
    EXPECT_EQ(listed.size(), 13);

    // Without a value the order macro takes every order.
    ASSERT_TRUE(window.SelectReport(QStringLiteral("Orders Report (Sample Report)")));
    window.RunReportAC()->trigger();
    ASSERT_EQ(PreviewsOfReportsWindowTest().size(), 1);
    const QString orders = PreviewTextOfReportsWindowTest(*PreviewsOfReportsWindowTest().first());
    for (const char* shown : {"7001", "Quist", "7002", "Brandt"})
        EXPECT_TRUE(orders.contains(QLatin1String(shown))) << shown << "\n" << orders.toStdString();
    // The next step again expects exactly one preview, so this one has to go first.
    delete PreviewsOfReportsWindowTest().first();

    // F9 in the list shows the selected report.
    ASSERT_TRUE(window.SelectReport(QStringLiteral("Invoice")));
    window.lvReports()->setFocus();
    QTest::keyClick(window.lvReports(), Qt::Key_F9);
    ASSERT_EQ(PreviewsOfReportsWindowTest().size(), 1);
    EXPECT_EQ(PreviewsOfReportsWindowTest().first()->windowTitle(),
        QStringLiteral("Report - \"Invoice\""));
}

TEST_P(CustomReportsWindowOneFixtureTest, NamesThatAreNoFolderOfTheRootOrTakenAreRefused)
{
    TfmCustomReportsForm& window = Open();
    QString refusal;
    // The names stand for separate reasons: a slash or backslash makes a path, "..", a leading dot
    // and a tab are no plain folder names, "Invoice" exists, and "RECEIPT_58" differs from an
    // existing report in letter case alone. The message checked after the loop belongs to this
    // last one.
    for (const char* name : {"a/b", "..", ".hidden", "a\\b", "tab\there", "Invoice", "RECEIPT_58"})
        EXPECT_FALSE(DialogAccepts(window.AddNewReportAC(), QString::fromUtf8(name), &refusal))
            << name;
    EXPECT_EQ(refusal,
        QStringLiteral("Cannot create report with this name.\nA report with this name already "
                       "exists or the name contains invalid characters."));
    EXPECT_TRUE(DialogAccepts(window.AddNewReportAC(), QStringLiteral("Stock by shelf")));
    // A dialog answered with a refused name changes nothing either.
    QString shown;
    // Two windows follow each other here, the name dialog and the message box, so both answers are
    // prepared before the command is triggered.
    AnswerName(QStringLiteral("../outside"));
    CaptureModalOfReportsWindowTest(shown);
    window.AddNewReportAC()->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("Cannot create report with this name.")));
    // Seen from Custom_Reports, "../outside" is a folder directly in the data folder, which is
    // where a report made with this name would turn up.
    EXPECT_FALSE(QFileInfo::exists(DataDir() + QStringLiteral("/outside")));

    // Renaming onto another report in other letters is refused.
    ASSERT_TRUE(window.SelectReport(QStringLiteral("Invoice")));
    EXPECT_FALSE(DialogAccepts(window.EditReportNameAC(), QStringLiteral("receipt_80"), &refusal));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Cannot rename report.")));

    // Query names: identifiers that no query of the report has, in any letters.
    TfmReportEdit& editor = Edit(QStringLiteral("Invoice"));
    // Here "1st" is refused because an identifier cannot begin with a digit, while "Order_Product"
    // and "DEFAULT" are queries the report already has in lower case.
    for (const char* name : {"a/b", "..", ".x", "tab\there", "1st", "Order_Product", "DEFAULT"})
        EXPECT_FALSE(DialogAccepts(editor.AddNewSQLac(), QString::fromUtf8(name), &refusal))
            << name;
    EXPECT_EQ(refusal,
        QStringLiteral("Cannot create SQL with this name.\nA SQL with this name already exists "
                       "or the name contains invalid characters."));
    editor.SelectSql(editor.Report().SQLCount() - 1);
    EXPECT_FALSE(DialogAccepts(editor.acRenameSQL(), QStringLiteral("ORDER_TOTAL_TOT"), &refusal));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Cannot rename SQL.")));
    // A free name passes the check, but the dialog is rejected, so the report gets no new query.
    EXPECT_TRUE(DialogAccepts(editor.AddNewSQLac(), QStringLiteral("order_notes")));
}

TEST_P(CustomReportsWindowOneFixtureTest, ARenameInAReadOnlyRootSaysSoAndKeepsTheOldName)
{
    TfmCustomReportsForm& window = Open();
    ASSERT_TRUE(window.SelectReport(QStringLiteral("Invoice")));
    // Read-only for anyone, root included.
    QFile::setPermissions(Root, QFile::ReadOwner | QFile::ExeOwner);
    // The immutable flag also binds root, which the mode bits do not. execute() gives the exit
    // code, or a negative number when the program cannot be started, so a system without chattr
    // simply counts as not immutable.
    const bool immutable =
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), Root}) == 0;
    // Runs on every way out of the test, the skip and a failed assertion included, so that the
    // test's data folder can be removed afterwards. The flag is cleared first, because an
    // immutable folder refuses a change of its mode too.
    const TScopeExit writable([this, immutable] {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), Root});
        QFile::setPermissions(Root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Whether the folder really refuses new entries is tried out with a file, since the result of
    // setting the permissions says little when the test runs as root.
    if (QFile(Root + QStringLiteral("probe")).open(QIODevice::WriteOnly)) {
        // Root ignores the mode bits, and chattr needs a capability and a file
        // system that some containers lack.
        if (immutable || geteuid() != 0)
            FAIL() << "the reports folder is still writable";
        GTEST_SKIP() << "no way to make a folder read-only for root here";
    }
    QString shown;
    AnswerName(QStringLiteral("Invoice 2026"));
    CaptureModalOfReportsWindowTest(shown);
    window.EditReportNameAC()->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("Cannot rename report."))) << shown.toStdString();
    const QStringList listed = ListedOfReportsWindowTest(*window.lvReports());
    EXPECT_TRUE(listed.contains(QStringLiteral("Invoice")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Invoice 2026")));
    // The list could show the old name while the folder was moved, so the folder is checked as
    // well.
    EXPECT_TRUE(QFileInfo(Root + QStringLiteral("Invoice")).isDir());
}

TEST_P(CustomReportsWindowOneFixtureTest, TheCommandsFollowTheRightsAndTheFoldersOnTheDrive)
{
    TfmCustomReportsForm& window = Open();
    ASSERT_TRUE(window.SelectReport(QStringLiteral("Best Viewed Products")));
    // Without right 18 only Show is left, and Ctrl+N does nothing.
    Rights->Denied = 18;
    // The right is read again here; without this call the actions would still show the state from
    // before the change.
    window.ReinitChildForm();
    for (QAction* action : {window.AddNewReportAC(), window.EditReportNameAC(),
             window.DeleteReportAC(), window.EditReportAC()})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(window.RunReportAC()->isEnabled());
    window.lvReports()->setFocus();
    QTest::keyClick(window.lvReports(), Qt::Key_N, Qt::ControlModifier);
    // The key press must not even have opened the name dialog, so the number of dialogs run so far
    // is zero.
    EXPECT_EQ(Questions().count(QStringLiteral("RunDialog")), 0);
    Rights->Denied = -1;
    window.ReinitChildForm();

    // Ctrl+N makes the folder and opens the editor on it.
    AnswerName(QStringLiteral("Stock by shelf"));
    QTest::keyClick(window.lvReports(), Qt::Key_N, Qt::ControlModifier);
    // The editor need not be there yet when the key press returns, so events are processed until
    // it is.
    ASSERT_TRUE(test::SpinUntil([&window] { return window.ReportEditor() != nullptr; }));
    EXPECT_EQ(
        window.ReportEditor()->windowTitle(), QStringLiteral("Edit Report - \"Stock by shelf\""));
    EXPECT_TRUE(QFileInfo(Root + QStringLiteral("Stock by shelf")).isDir());

    // Del asks, then the folder goes and the list with it.
    delete window.ReportEditor();
    // The editor was the active window, so the list's window has to be activated again before Del
    // can reach it.
    Activate();
    ASSERT_TRUE(window.SelectReport(QStringLiteral("Best Viewed Products")));
    // The answers are used up in order: the first Del is answered with no and the folder stays,
    // the second with yes and the folder goes.
    Questions().deleteReport = {false, true};
    QTest::keyClick(window.lvReports(), Qt::Key_Delete);
    EXPECT_TRUE(QFileInfo::exists(Root + QStringLiteral("Best Viewed Products")));
    QTest::keyClick(window.lvReports(), Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("Best Viewed Products")));
    EXPECT_FALSE(ListedOfReportsWindowTest(*window.lvReports())
                     .contains(QStringLiteral("Best Viewed Products")));
}

TEST_P(CustomReportsWindowOneFixtureTest, TheEditorAsksAboutTypedTextAndARelationShowsAtOnce)
{
    TfmCustomReportsForm& window = Open();
    TfmReportEdit& editor = Edit(QStringLiteral("Invoice"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Report - \"Invoice\""));
    ASSERT_EQ(editor.CurrentSqlIndex(), 0);
    const QString stored = editor.Report().SQLText(0);
    editor.SQLEdit()->setText(QStringLiteral("SELECT 1"));
    // Set by hand so that the text counts as typed by the user; the question about saving depends
    // on it.
    editor.SQLEdit()->setModified(true);
    // The answer no drops the typed text: the report keeps its first query, the edit shows the
    // second one, and with nothing changed there is nothing to save.
    Questions().saveSqlChanges = {false};
    editor.SelectSql(1);
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmSaveSqlChanges")), 1);
    EXPECT_EQ(editor.Report().SQLText(0), stored);
    EXPECT_EQ(editor.SQLEdit()->text(), editor.Report().SQLText(1));
    EXPECT_FALSE(editor.SaveReportAC()->isEnabled());

    // A relation chosen and saved changes the report's picture in the list.
    const int row = window.lvReports()->currentRow();
    editor.RelationBox()->setCurrentIndex(int(crrOrdersRelation));
    // Qt sends activated() for a choice made by the user and not for setCurrentIndex(), so the
    // signal is sent by hand to make the editor take the new relation.
    emit editor.RelationBox()->activated(int(crrOrdersRelation));
    ASSERT_TRUE(editor.SaveReportAC()->isEnabled());
    // Reads the relation from the list row anew on each call, so the same check serves for the
    // state before the save and for the wait after it.
    const auto shown = [&window, row] {
        return window.lvReports()->item(row)->data(TfmCustomReportsForm::RelationRole).toInt();
    };
    // The choice alone does not reach the list; the picture changes when the report is saved.
    EXPECT_EQ(shown(), int(crrNoRelation));
    editor.SaveReportAC()->trigger();
    EXPECT_EQ(ReadReportRelation(Root + QStringLiteral("Invoice")), crrOrdersRelation);
    EXPECT_TRUE(test::SpinUntil([&shown] { return shown() == int(crrOrdersRelation); }));

    // A report of one query has nothing to delete or link.
    TfmReportEdit& single = Edit(QStringLiteral("Best Viewed Products"));
    EXPECT_EQ(single.Report().SQLCount(), 1);
    EXPECT_FALSE(single.DeleteSQLac()->isEnabled());
    EXPECT_FALSE(single.acCustomizeSqlRelations()->isEnabled());
}

TEST_P(CustomReportsWindowTest, AQueryComposedInTheBuilderPrintsOnAShopWithAnotherPrefix)
{
    Open();
    TfmReportEdit& editor = Edit(QStringLiteral("Orders Report (Sample Report)"));
    editor.SQLEdit()->setText(
        QStringLiteral("SELECT o.order_id, o.date_added, o.firstname, o.lastname, o.email, "
                       "o.order_status_id AS order_status, o.total, o.currency_code FROM "
                       "/*PREFIX*/order o ORDER BY o.order_id"));
    editor.SQLEdit()->setModified(true);
    Questions().saveSqlChanges = {true};
    QString composed;
    // The handler reads the builder's query while the dialog still exists, and mrOk then hands
    // that query back to the editor.
    Questions().onDialog<TfmVisualQueryBuilder>(
        [&composed](TfmVisualQueryBuilder& ADialog) { composed = ADialog.SQL(); }, mrOk);
    editor.RunSQLVisualQueryBuilderac()->trigger();
    // The builder saw the real tables; the report keeps the macro.
    EXPECT_TRUE(composed.contains(QStringLiteral("oc_order"))) << composed.toStdString();
    const QString stored = editor.Report().SQLText(0);
    // Neither the prefix nor the name of the shop's database may remain in the stored query,
    // because either would tie the report to the shop it was composed on.
    EXPECT_TRUE(stored.contains(QStringLiteral("/*PREFIX*/order"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("oc_order"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(Shop.name())) << stored.toStdString();
    editor.SaveReportAC()->trigger();
    delete Window->ReportEditor();

    // The second shop has its own database, its own prefix and a single order with a name the
    // first shop lacks, so the printed name tells which shop the query ran on.
    test::ScratchDatabase other{QStringLiteral("ui2")};
    other.loadOpenCart(GetParam(), QStringLiteral("shop2_"));
    AddOrders(other, QStringLiteral("shop2_"), {{8101, "Lindqvist"}});
    Profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("shop2_"));
    ReconnectTo(other);
    // The report is still selected in the list from when its editor was opened, so it can be run
    // without selecting it again.
    Window->RunReportAC()->trigger();
    ASSERT_EQ(PreviewsOfReportsWindowTest().size(), 1);
    const QString printed = PreviewTextOfReportsWindowTest(*PreviewsOfReportsWindowTest().first());
    EXPECT_TRUE(printed.contains(QStringLiteral("Lindqvist"))) << printed.toStdString();
    // "Lindqvist" is spelled with "qv", so this search cannot hit the new order and finds only the
    // name from the first shop.
    EXPECT_FALSE(printed.contains(QStringLiteral("Quist"))) << printed.toStdString();
}

TEST_P(CustomReportsWindowTest, TheLinksDialogMovesDetailsByDragAndShowsBrokenLinksInRed)
{
    Open();
    TfmReportEdit& editor = Edit(QStringLiteral("Invoice"));
    const QString settings = Root + QStringLiteral("Invoice/settings.ini");
    const QByteArray before = FileBytesOfReportsWindowTest(settings);

    // The chart as built: every detail of "default" linked by order_id, blue.
    QStringList texts;
    Questions().onDialog<TfmDialogCustomReportCustomizeSqlLinks>(
        [&texts](TfmDialogCustomReportCustomizeSqlLinks& ADialog) {
            // The handler shows the dialog itself, so that the chart has its size and scene points
            // can be turned into viewport pixels for the mouse. The later handlers do the same.
            ADialog.show();
            TSqlLinkNode* root = ADialog.RootNode();
            texts << root->Caption();
            for (TSqlLinkNode* node : root->Children)
                texts << node->Caption();
            // The report shape stands at the top, its first child is "default", and the details
            // hang below that. The captions are gathered before the drags, which would change
            // them.
            for (TSqlLinkNode* node : root->Children.front()->Children) {
                texts << node->Caption();
                EXPECT_TRUE(node->Complete);
                EXPECT_EQ(node->Shape->brush().color(), QColor(153, 204, 255));
            }
            // The report shape takes no drop; dragging onto it moves nothing.
            TSqlLinkNode* total = ADialog.NodeOf(QStringLiteral("order_total"));
            DragOfReportsWindowTest(ADialog, total, root->Rect().center());
            EXPECT_EQ(total->Parent, ADialog.NodeOf(QStringLiteral("default")));
            // Dropped just under "order_product" it becomes its detail.
            TSqlLinkNode* lines = ADialog.NodeOf(QStringLiteral("order_product"));
            DragOfReportsWindowTest(
                ADialog, total, QPointF(lines->Rect().center().x(), lines->Rect().bottom() + 10));
            EXPECT_EQ(total->Parent, lines);
        },
        mrCancel);
    // The handler runs inside this call, so the captions it gathered can be compared only
    // afterwards.
    editor.acCustomizeSqlRelations()->trigger();
    EXPECT_EQ(texts,
        (QStringList{QStringLiteral("   Report \"Invoice\"   "), QStringLiteral("default"),
            QStringLiteral("order_product\n(order_product.order_id = default.order_id)"),
            QStringLiteral("order_total\n(order_total.order_id = default.order_id)"),
            QStringLiteral("order_total_tot\n(order_total_tot.order_id = default.order_id)")}));
    // Cancel leaves the links and the file as they were.
    EXPECT_EQ(editor.Report().FindSQL(QStringLiteral("order_total"))->MasterSource(),
        editor.Report().FindSQL(QStringLiteral("default")));
    // Comparing the bytes also catches a file that was written again with the same links but in
    // another form.
    EXPECT_EQ(FileBytesOfReportsWindowTest(settings), before);

    // The same drag confirmed: "order_total" follows "order_product" from now on.
    QStringList fields;
    Questions().onDialog<TfmDialogCustomReportCustomizeSqlLinks>(
        [&fields](TfmDialogCustomReportCustomizeSqlLinks& ADialog) {
            ADialog.show();
            TSqlLinkNode* total = ADialog.NodeOf(QStringLiteral("order_total"));
            TSqlLinkNode* lines = ADialog.NodeOf(QStringLiteral("order_product"));
            DragOfReportsWindowTest(
                ADialog, total, QPointF(lines->Rect().center().x(), lines->Rect().bottom() + 10));
            // The link editor opens under the selected detail once it settled.
            ASSERT_TRUE(test::SpinUntil([&] { return ADialog.LinkEdit()->isVisible(); }));
            EXPECT_EQ(ADialog.LinkEdit()->Node(), total);
            EXPECT_EQ(ADialog.LinkEdit()->LeftEditItem()->text(), QStringLiteral("order_total."));
            EXPECT_EQ(
                ADialog.LinkEdit()->RightEditItem()->text(), QStringLiteral("order_product."));
            // The field that was filled in for the new master is noted and compared after the
            // dialog has closed: both queries have order_id, so the link can be made without a
            // choice by the user.
            fields << ADialog.LinkEdit()->RightEdit()->currentText();
            ADialog.bbOk()->click();
        },
        mrOk);
    editor.acCustomizeSqlRelations()->trigger();
    EXPECT_EQ(fields, QStringList{QStringLiteral("order_id")});
    // A second report object reads the folder anew, so the check sees what was written to the file
    // and not what the editor holds. The masters are compared as pointers, so both queries have to
    // come from this same object.
    TCustomReport reread;
    reread.SetReportsDir(Root);
    reread.LoadReport(QStringLiteral("Invoice"));
    EXPECT_EQ(reread.FindSQL(QStringLiteral("order_total"))->MasterSource(),
        reread.FindSQL(QStringLiteral("order_product")));

    // A detail whose query lost the field is red, and OK is refused with the reason.
    const int tot = editor.Report().CustomReportSqlList().indexOf(
        editor.Report().FindSQL(QStringLiteral("order_total_tot")));
    // The new text yields one column, total_value, so the order_id that linked this detail is no
    // longer among its fields.
    editor.Report().SetSQLText(tot, QStringLiteral("SELECT 1 AS total_value"));
    QString shown;
    bool red = false;
    Questions().onDialog<TfmDialogCustomReportCustomizeSqlLinks>(
        [&](TfmDialogCustomReportCustomizeSqlLinks& ADialog) {
            ADialog.show();
            TSqlLinkNode* node = ADialog.NodeOf(QStringLiteral("order_total_tot"));
            red = !node->Complete && node->Shape->brush().color() == QColor(255, 102, 102)
                && node->Caption().contains(QStringLiteral("order_total_tot.<not specified>"));
            // Prepared before the click, because the OK button opens the message box and returns
            // only once that is closed.
            CaptureModalOfReportsWindowTest(shown);
            ADialog.bbOk()->click();
        },
        mrOk);
    // Taken after the confirmed drag was saved, so it is this linked state, not the original one,
    // that the refused OK has to leave alone.
    const QByteArray linked = FileBytesOfReportsWindowTest(settings);
    editor.acCustomizeSqlRelations()->trigger();
    EXPECT_TRUE(red);
    // The captured text can carry empty lines from labels without text, such as the one for a
    // box's icon, so it is trimmed before the comparison.
    EXPECT_EQ(shown.trimmed(), cvQueriesAreNotProperlyMapped);
    EXPECT_EQ(FileBytesOfReportsWindowTest(settings), linked);
}

// Adds helpers for the designer page to the common fixture. They work on the editor that Edit()
// returns, so a test calls Open(), Edit() and Design() in this order.
class ReportDesignerTest : public CustomReportsWindowTest {
protected:
    // The editor's designer page opened as the tab is clicked.
    TfmReportDesigner* Design(TfmReportEdit& AEditor)
    {
        // A large window keeps the bands the tests drop on and drag within the visible part of the
        // view, where mouse points can reach them.
        AEditor.resize(1400, 900);
        AEditor.Pages()->setCurrentIndex(1);
        // The designer exists only while its page is open. If the page did not open the result is
        // null, which the tests assert on. Pending events are processed so that the layout has
        // settled before positions are mapped to pixels.
        auto* designer = qobject_cast<TfmReportDesigner*>(AEditor.Designer());
        if (designer)
            QApplication::processEvents();
        return designer;
    }
    // The field of the data tree dropped with the mouse at APos (mm) of the band.
    static void DropField(TfmReportDesigner& ADesigner, const QString& ADataSet,
        const QString& AField, const QString& ABand, QPointF APos)
    {
        // A field name such as "email" or "order_id" may occur in several queries, so the match is
        // decided by the parent item, which carries the name of the data set.
        const QList<QTreeWidgetItem*> found =
            ADesigner.DataTree()->findItems(AField, Qt::MatchExactly | Qt::MatchRecursive);
        const QTreeWidgetItem* item = nullptr;
        for (const QTreeWidgetItem* candidate : found)
            if (candidate->parent() && candidate->parent()->text(0) == ADataSet)
                item = candidate;
        ASSERT_NE(item, nullptr) << AField.toStdString();
        // The events below borrow the data and do not own it, so it has to live until the drop has
        // been handled.
        std::unique_ptr<QMimeData> mime(ADesigner.MimeOfDataTreeItem(item));
        QWidget* viewport = ADesigner.View()->viewport();
        const QPoint at = ADesigner.View()->mapFromScene(ADesigner.SceneOf(ABand, APos));
        // A real drag runs an event loop of its own, so the test sends its three events directly.
        // They keep the order Qt uses, enter, move, drop, and each must be accepted before the
        // next is sent, since a widget that refuses a drag gets no drop.
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
    // The preview's text after F9 in the designer (the preview then closes).
    QString PreviewOnF9(TfmReportDesigner& ADesigner)
    {
        // F9 is a shortcut and needs an active window with the focus in the view. The preview is
        // deleted before the return, so a test can call this several times and find exactly one
        // preview each time.
        ADesigner.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(ADesigner.window()));
        ADesigner.View()->setFocus();
        QTest::keyClick(ADesigner.View(), Qt::Key_F9);
        const QList<TfmReportPreview*> previews = PreviewsOfReportsWindowTest();
        EXPECT_EQ(previews.size(), 1);
        if (previews.isEmpty())
            return {};
        const QString text = PreviewTextOfReportsWindowTest(*previews.first());
        delete previews.first();
        return text;
    }
};

TEST_P(ReportDesignerTest, AFieldDroppedOnTheMasterBandIsSavedAndPrintedAndUndoTakesItAway)
{
    Shop.exec(QStringLiteral("UPDATE oc_order SET email = CONCAT('buyer', order_id, '@shop.test') "
                             "WHERE order_id > 7000"));
    Open();
    TfmReportEdit& editor = Edit(QStringLiteral("Orders Report (Sample Report)"));
    TfmReportDesigner* designer = Design(editor);
    ASSERT_NE(designer, nullptr);
    // Opening the designer page is enough to mark the report as modified; nothing has been edited
    // yet.
    EXPECT_TRUE(editor.Report().Modified());
    // The e-mail column goes, so that only the dropped field can print the addresses.
    designer->SelectObjects({QStringLiteral("ListEmail")});
    designer->Action(QStringLiteral("acDelete"))->trigger();
    DropField(*designer, QStringLiteral("default_DS"), QStringLiteral("email"),
        QStringLiteral("ListRows"), QPointF(85, 0.5));
    // The name of the new object is chosen by the designer, and since a drop selects what it
    // placed, the test learns the name from the selection.
    const QStringList placed = designer->SelectedObjects();
    ASSERT_EQ(placed.size(), 1);
    const TReportObject* field = designer->Template().findObject(placed.first());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->dataSet, QStringLiteral("default_DS"));
    EXPECT_EQ(field->dataField, QStringLiteral("email"));
    // On the grid, where the mouse let go.
    EXPECT_NEAR(field->rect.left(), 85, 0.5);
    EXPECT_NEAR(field->rect.top(), 0.5, 0.5);
    // The grid step is half a millimetre, so twice a position must be a whole number: 85.5 gives
    // 171 and passes, 85.3 gives 170.6 and would fail.
    EXPECT_EQ(field->rect.left() * 2, std::round(field->rect.left() * 2));
    EXPECT_EQ(designer->BandOfObject(placed.first())->name, QStringLiteral("ListRows"));

    designer->Action(QStringLiteral("acSave"))->trigger();
    const QString file = Root + QStringLiteral("Orders Report (Sample Report)/report.fr3");
    const TReportTemplate saved = TReportTemplate::loadFromFile(file);
    ASSERT_NE(const_cast<TReportTemplate&>(saved).findObject(placed.first()), nullptr);
    EXPECT_EQ(const_cast<TReportTemplate&>(saved).findObject(QStringLiteral("ListEmail")), nullptr);
    const QString printed = PreviewOnF9(*designer);
    for (const char* shown : {"buyer7001@shop.test", "buyer7002@shop.test"})
        EXPECT_TRUE(printed.contains(QLatin1String(shown))) << shown << "\n"
                                                            << printed.toStdString();

    // Undo takes the field away again, and the saved template with it.
    designer->Action(QStringLiteral("acUndo"))->trigger();
    EXPECT_EQ(designer->Template().findObject(placed.first()), nullptr);
    // One undo takes back the drop alone. The deletion made before it is an earlier step and still
    // holds.
    EXPECT_EQ(designer->Template().findObject(QStringLiteral("ListEmail")), nullptr);
    designer->Action(QStringLiteral("acSave"))->trigger();
    EXPECT_EQ(TReportTemplate::loadFromFile(file).findObject(placed.first()), nullptr);
    // With the column deleted and the field undone, nothing in the template prints an address any
    // more, so not even the common part after the number may appear.
    EXPECT_FALSE(PreviewOnF9(*designer).contains(QStringLiteral("@shop.test")));
    // Redo and undo walk the steps both ways.
    designer->Action(QStringLiteral("acRedo"))->trigger();
    EXPECT_NE(designer->Template().findObject(placed.first()), nullptr);
    // Index 0 is the state before the first step, so the deletion is taken back together with the
    // drop.
    designer->UndoStack()->setIndex(0);
    EXPECT_NE(designer->Template().findObject(QStringLiteral("ListEmail")), nullptr);
    EXPECT_EQ(designer->Template().findObject(placed.first()), nullptr);
}

TEST_P(ReportDesignerTest, TheMenusWorkOnEveryOpeningAndAFailingQueryKeepsTheSqlPage)
{
    Open();
    TfmReportEdit& editor = Edit(QStringLiteral("Invoice"));
    // A copy from before the designer opened, to show later that undo gives back an equal template
    // and not just the same number of bands.
    const TReportTemplate loaded = editor.Report().frReport().reportTemplate();
    // Leaving the page destroys the designer, so the second round works with a new one, whose
    // menus and actions must be connected again.
    for (int opening = 0; opening < 2; ++opening) {
        TfmReportDesigner* designer = Design(editor);
        ASSERT_NE(designer, nullptr) << opening;
        QStringList menus;
        for (QAction* menu : designer->MenuBar()->actions())
            menus << menu->text();
        EXPECT_EQ(menus,
            (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                QStringLiteral("&Report"), QStringLiteral("&View")}));
        // The data tree lists every query's fields.
        const QList<QTreeWidgetItem*> lines =
            designer->DataTree()->findItems(QStringLiteral("order_product_DS"), Qt::MatchExactly);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_GT(lines.first()->childCount(), 3);
        // Report > Add Band, reached through the menu bar as the user does.
        QMenu* report = designer->MenuBar()->actions().at(2)->menu();
        QAction* summary = nullptr;
        for (QAction* item : report->actions())
            if (item->menu() && item->menu()->objectName() == QStringLiteral("miAddBand"))
                for (QAction* kind : item->menu()->actions())
                    if (kind->text() == QStringLiteral("Report Summary"))
                        summary = kind;
        ASSERT_NE(summary, nullptr);
        // The number is taken in each round and compared with one more, so the test does not
        // depend on how many bands the report has.
        const qsizetype bands = designer->Page()->bands.size();
        summary->trigger();
        EXPECT_EQ(designer->Page()->bands.size(), bands + 1) << opening;
        // The name is made from the kind and a number. It is the same in both rounds, because undo
        // has removed the band of the first.
        EXPECT_NE(designer->Template().findBand(QStringLiteral("ReportSummary1")), nullptr);
        // Ctrl+Z in the page takes it back.
        designer->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(designer->window()));
        designer->View()->setFocus();
        QTest::keyClick(designer->View(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(designer->Page()->bands.size(), bands) << opening;
        EXPECT_EQ(editor.Report().frReport().reportTemplate(), loaded);
        // Back on the SQL page the designer is gone.
        editor.Pages()->setCurrentIndex(0);
        EXPECT_EQ(editor.Designer(), nullptr);
    }

    // A query that cannot open shows its error and the SQL page stays.
    const int lines = editor.Report().CustomReportSqlList().indexOf(
        editor.Report().FindSQL(QStringLiteral("order_product")));
    editor.Report().SetSQLText(lines, QStringLiteral("SELECT no_such_column FROM /*PREFIX*/order"));
    QString shown;
    CaptureModalOfReportsWindowTest(shown);
    // The queries are opened before the page changes, so the error box comes up inside this call
    // and the page index is still 0 afterwards.
    editor.acDesignReport()->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("SQL \"order_product\" caused error :\n( ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("no_such_column"))) << shown.toStdString();
    EXPECT_EQ(editor.Pages()->currentIndex(), 0);
    EXPECT_EQ(editor.Designer(), nullptr);
}

TEST_P(ReportDesignerTest, BandsAndObjectsChangedByMouseAndKeysComeBackFromTheSavedTemplate)
{
    Open();
    TfmReportEdit& editor = Edit(QStringLiteral("Orders Report (Sample Report)"));
    TfmReportDesigner* designer = Design(editor);
    ASSERT_NE(designer, nullptr);
    designer->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer->window()));
    QWidget* viewport = designer->View()->viewport();
    // The point is worked out anew on each call, because adding, deleting or resizing a band moves
    // those below it and an older pixel position would then hit something else.
    const auto at = [designer](const QString& ABand, QPointF AMm) {
        return designer->View()->mapFromScene(designer->SceneOf(ABand, AMm));
    };

    // The page header goes; a summary and a group header on the customer come.
    designer->SelectBand(QStringLiteral("ListHeader"));
    designer->Action(QStringLiteral("acDelete"))->trigger();
    const QString summary = designer->AddBand(TReportBandKind::ReportSummary);
    designer->SelectBand(QStringLiteral("ListTitleBand"));
    const QString group = designer->AddBand(TReportBandKind::GroupHeader);
    // Works on the band just added, because AddBand() leaves the new band selected. The condition
    // is read back from the saved file at the end of the test.
    designer->ChangeSelectedBand(QStringLiteral("Condition"),
        [](TReportBand& ABand) { ABand.condition = QStringLiteral("default_DS.\"email\""); });
    QStringList names;
    for (const TReportBand& band : designer->Page()->bands)
        names << band.name;
    // Bands stand in the order they are printed, not the order they were added: the summary came
    // first but is placed after the rows, and the group header before them.
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("ListTitleBand"), group, QStringLiteral("ListRows"), summary,
            QStringLiteral("PageFooter")}));

    // The rows band dragged taller at its bottom edge.
    const double rows = designer->Template().findBand(QStringLiteral("ListRows"))->height;
    // Just under the body, between two columns.
    const QPoint edge = at(QStringLiteral("ListRows"), QPointF(83.75, rows + 0.8));
    // Both points share the same offset of 0.8 below the body, so the mouse travels exactly 4 mm
    // and the height should grow by 4, rounded to the grid.
    const QPoint lower = at(QStringLiteral("ListRows"), QPointF(83.75, rows + 4.8));
    QTest::mousePress(viewport, Qt::LeftButton, {}, edge);
    QTest::mouseMove(viewport, edge + QPoint(0, 5));
    QTest::mouseMove(viewport, lower);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, lower);
    // The wait asks for a little less than the full 4 mm, so it ends as soon as the drag has taken
    // effect. The exact height is checked after it.
    ASSERT_TRUE(test::SpinUntil([designer, rows] {
        return designer->Template().findBand(QStringLiteral("ListRows"))->height > rows + 3;
    }));
    EXPECT_EQ(designer->Template().findBand(QStringLiteral("ListRows"))->height,
        SnapToReportGrid(rows + 4));

    // A text dragged to the summary band moves into it.
    const TReportObject before = *designer->Template().findObject(QStringLiteral("ListTotal"));
    const QPoint grip = at(QStringLiteral("ListRows"), before.rect.topLeft() + QPointF(10, 2));
    QTest::mousePress(viewport, Qt::LeftButton, {}, grip);
    QTest::mouseMove(viewport, grip + QPoint(5, 5));
    // The text was gripped 10 mm from its left edge and is let go 10 mm from the same edge, so it
    // should move down without moving sideways. Mouse positions are whole pixels, hence the
    // tolerance of 0.6 below.
    const QPoint target = at(summary, QPointF(before.rect.left() + 10, 3));
    QTest::mouseMove(viewport, target);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, target);
    ASSERT_TRUE(test::SpinUntil([designer, summary] {
        const TReportBand* band = designer->BandOfObject(QStringLiteral("ListTotal"));
        return band && band->name == summary;
    }));
    EXPECT_EQ(designer->SelectedObjects(), QStringList{QStringLiteral("ListTotal")});
    const QRectF moved = designer->Template().findObject(QStringLiteral("ListTotal"))->rect;
    EXPECT_NEAR(moved.left(), before.rect.left(), 0.6);
    EXPECT_EQ(moved.size(), before.rect.size());

    // The arrow keys nudge it by the grid; with Shift they resize it.
    designer->View()->setFocus();
    QTest::keyClick(designer->View(), Qt::Key_Right);
    QTest::keyClick(designer->View(), Qt::Key_Right);
    QTest::keyClick(designer->View(), Qt::Key_Down, Qt::ShiftModifier);
    const QRectF nudged = designer->Template().findObject(QStringLiteral("ListTotal"))->rect;
    // Two presses of half a millimetre make 1 mm to the right, and the one press with Shift adds
    // 0.5 mm of height.
    EXPECT_DOUBLE_EQ(nudged.left(), moved.left() + 1);
    EXPECT_DOUBLE_EQ(nudged.height(), moved.height() + 0.5);
    // The inspector sets the font, the alignment, the frame and the format.
    designer->Inspector()->FontSizeBox()->setValue(12);
    designer->Inspector()->BoldBox()->setChecked(true);
    // The enum value is used as the row number, so the entries of the box must stay in the order
    // of the enum. The format box below depends on this as well.
    designer->Inspector()->HAlignBox()->setCurrentIndex(int(TReportHAlign::Center));
    designer->Inspector()->FrameWidthBox()->setValue(0.5);
    designer->Inspector()->FormatBox()->setCurrentIndex(int(TReportFormatKind::Currency));
    designer->Inspector()->ExpressionEdit()->setPlainText(
        QStringLiteral("[SUM(default_DS.\"total\")]"));
    // No key press or change of focus ends the edit here, so the new expression is committed by an
    // explicit call.
    designer->Inspector()->CommitExpression();
    const TReportObject styled = *designer->Template().findObject(QStringLiteral("ListTotal"));
    EXPECT_EQ(styled.font.size, 12);
    EXPECT_TRUE(styled.font.bold);
    EXPECT_EQ(styled.hAlign, TReportHAlign::Center);
    EXPECT_EQ(styled.frameWidth, 0.5);
    EXPECT_EQ(styled.displayFormat.kind, TReportFormatKind::Currency);
    EXPECT_EQ(styled.text, QStringLiteral("[SUM(default_DS.\"total\")]"));

    // Copy and paste: a second text in the same band, beside the first.
    designer->SelectObjects({QStringLiteral("ListId")});
    designer->Action(QStringLiteral("acCopy"))->trigger();
    designer->Action(QStringLiteral("acPaste"))->trigger();
    ASSERT_EQ(designer->SelectedObjects().size(), 1);
    const QString copy = designer->SelectedObjects().first();
    EXPECT_NE(copy, QStringLiteral("ListId"));
    EXPECT_EQ(designer->BandOfObject(copy)->name, QStringLiteral("ListRows"));
    // A pasted object is moved 2 mm right and down so that it does not cover the original. It
    // keeps size and text but gets a name of its own, as names identify objects throughout the
    // template.
    EXPECT_EQ(designer->Template().findObject(copy)->rect,
        designer->Template().findObject(QStringLiteral("ListId"))->rect.translated(2, 2));
    EXPECT_EQ(designer->Template().findObject(copy)->text,
        designer->Template().findObject(QStringLiteral("ListId"))->text);

    // The toolbar's objects go into the selected band.
    designer->SelectBand(summary);
    for (const char* tool : {"acInsertBarcode", "acInsertLine", "acInsertPicture"})
        designer->findChild<QAction*>(QString::fromLatin1(tool))->trigger();
    QList<TReportObjectKind> kinds;
    for (const TReportObject& object : designer->Template().findBand(summary)->objects)
        kinds << object.kind;
    // The first entry is "ListTotal", dragged here earlier; the others follow in the order they
    // were inserted.
    EXPECT_EQ(kinds,
        (QList<TReportObjectKind>{TReportObjectKind::Text, TReportObjectKind::Barcode,
            TReportObjectKind::Line, TReportObjectKind::Picture}));
    // The band grew to hold the tallest of them.
    EXPECT_GE(designer->Template().findBand(summary)->height, 20);
    // A picture loaded from a file is embedded in the template.
    const QString logo = DataDir() + QStringLiteral("/logo.png");
    QImage drawn(40, 20, QImage::Format_RGB32);
    drawn.fill(Qt::darkGreen);
    ASSERT_TRUE(drawn.save(logo));
    Questions().openFiles = {logo};
    designer->Inspector()->LoadPictureButton()->click();
    // The picture was inserted last and is still selected, so the button loads the file into it.
    // value(0) gives an empty name instead of an assertion if nothing is selected.
    const QString picture = designer->SelectedObjects().value(0);
    EXPECT_EQ(designer->Template().findObject(picture)->kind, TReportObjectKind::Picture);
    EXPECT_EQ(designer->Template().findObject(picture)->picture.size(), QSize(40, 20));

    // Page Settings: landscape A5.
    Questions().onDialog<TfmReportPageSettings>([](TfmReportPageSettings& ADialog) {
        auto* paper = ADialog.findChild<QComboBox*>(QStringLiteral("cbPaper"));
        paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
        // As with the relation box, choosing a row from code sends no activated(), so it is sent
        // by hand for the dialog to take over the paper's size.
        emit paper->activated(paper->currentIndex());
        ADialog.findChild<QComboBox*>(QStringLiteral("cbOrientation"))->setCurrentIndex(1);
    });
    designer->Action(QStringLiteral("acPageSettings"))->trigger();
    // The size stays that of the upright sheet, 148 by 210. Landscape is kept in the orientation
    // alone, so width and height are not swapped.
    EXPECT_EQ(designer->Page()->paperSize, QSizeF(148, 210));
    EXPECT_EQ(designer->Page()->orientation, TReportOrientation::Landscape);

    // Typing an expression shows on the page at once and is undone as one step.
    designer->SelectObjects({QStringLiteral("ListId")});
    const QString idText = designer->Template().findObject(QStringLiteral("ListId"))->text;
    QPlainTextEdit* expression = designer->Inspector()->ExpressionEdit();
    expression->setFocus();
    // The cursor goes to the end so that the four typed characters are appended. Each is a key
    // press of its own, yet the single undo below has to take back all four.
    expression->moveCursor(QTextCursor::End);
    QTest::keyClicks(expression, QStringLiteral(" no."));
    EXPECT_EQ(designer->Template().findObject(QStringLiteral("ListId"))->text,
        idText + QStringLiteral(" no."));
    EXPECT_EQ(expression->toPlainText(), idText + QStringLiteral(" no."));
    designer->Action(QStringLiteral("acUndo"))->trigger();
    EXPECT_EQ(designer->Template().findObject(QStringLiteral("ListId"))->text, idText);
    EXPECT_EQ(expression->toPlainText(), idText);

    // Find selects the objects that hold the text one after the other;
    // Replace changes every text as one step.
    QStringList answers{
        QStringLiteral("DATE"), QStringLiteral("Orders Report"), QStringLiteral("Order List")};
    // The dialogs take their answers in order: the first is for Find(), the other two are the text
    // searched and the new text for Replace(). FindNext() reuses the last search and asks nothing,
    // so exactly three answers are needed.
    Questions().onDialog<TfmStringDialog>(
        [&answers](TfmStringDialog& ADialog) { ADialog.SetEditValue(answers.takeFirst()); });
    ASSERT_TRUE(designer->Find());
    EXPECT_EQ(designer->SelectedObjects(), QStringList{QStringLiteral("ListDate")});
    ASSERT_TRUE(designer->FindNext());
    EXPECT_EQ(designer->SelectedObjects(), QStringList{QStringLiteral("PageFooterPrinted")});
    ASSERT_TRUE(designer->FindNext());
    // Two objects hold the text, so the third search starts over and comes back to the first.
    EXPECT_EQ(designer->SelectedObjects(), QStringList{QStringLiteral("ListDate")});
    ASSERT_TRUE(designer->Replace());
    EXPECT_EQ(designer->Template().findObject(QStringLiteral("ListTitle"))->text,
        QStringLiteral("Order List"));
    designer->Action(QStringLiteral("acUndo"))->trigger();
    EXPECT_EQ(designer->Template().findObject(QStringLiteral("ListTitle"))->text,
        QStringLiteral("Orders Report"));

    // What was saved is what the designer shows, band for band.
    designer->Action(QStringLiteral("acSave"))->trigger();
    // The template is copied by value, because going back to the SQL page in the next line
    // destroys the designer it belongs to.
    const TReportTemplate designed = designer->Template();
    editor.Pages()->setCurrentIndex(0);
    TCustomReport reread;
    reread.SetReportsDir(Root);
    reread.LoadReport(QStringLiteral("Orders Report (Sample Report)"));
    // One comparison of the whole template covers all the changes above that were not undone; the
    // two checks after it name the deleted header and the group's condition, so a failure there is
    // easier to read.
    EXPECT_EQ(reread.frReport().reportTemplate(), designed);
    EXPECT_EQ(reread.frReport().reportTemplate().findBand(QStringLiteral("ListHeader")), nullptr);
    EXPECT_EQ(reread.frReport().reportTemplate().findBand(group)->condition,
        QStringLiteral("default_DS.\"email\""));
}

// An instantiation holds for the named suite and not for classes derived from it, so each of the
// three fixtures needs its own. The tests written under this one run twice, once per shop version.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, ReportDesignerTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, CustomReportsWindowTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));
// These tests concern names, folders, rights and the editor's state, so they run on one shop
// version, which saves building the other shop for each of them.
INSTANTIATE_TEST_SUITE_P(
    OneFixture, CustomReportsWindowOneFixtureTest, ::testing::Values(OpenCart::V3038));

}  // namespace tb::uitest
