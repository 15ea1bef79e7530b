// An older-generation manufacturers window on both OpenCart fixtures, built
// as the orders and customers windows will be: grid, paging bar, toolbar,
// the older list and edit models, the editor frame with a required name, a
// store assignment tab and the SEO keyword. Pages and server-side order,
// saves through the post bar and by moving to another row, multi-record
// edits that name the ids that failed, deletion in chunks, and two windows
// adding records at once.

#include "UiTestSupport.h"

#include "ModalAnswers.h"

#include "app/BalloonHint.h"
#include "app/HighlightControl.h"
#include "importexport/ui/ProgressListInfo.h"
#include "model/OldManufacturerModels.h"
#include "platform/grid/GridView.h"
#include "ui/BarItems.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/FramePostChanges.h"
#include "ui/GridThumbPreview.h"

#include "support/ScriptedQuestions.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>

namespace tb::uitest {

using namespace Qt::Literals::StringLiterals;

using oldgentest::TOldManufacturerEdit;
using oldgentest::TOldManufacturerModel;

namespace {

// The tabs are built in ConnectToModel, not in the constructor, so General, Seo and Stores are
// null until a model is connected.
class TOldManufacturerFrame : public TFrameBaseModelEditor {
public:
    using TFrameBaseModelEditor::TFrameBaseModelEditor;

    TEditorFieldsFrame* General = nullptr;
    TEditorFieldsFrame* Seo = nullptr;
    TFrameStoresAssignment* Stores = nullptr;

    bool ConnectToModel(TBaseModel* AModel) override
    {
        TFrameBaseModelEditor::ConnectToModel(AModel);
        // Unchecked cast: the controller's GetModelClass makes this very class, and no other model
        // type may be passed in.
        auto* model = static_cast<TOldManufacturerModel*>(AModel);
        General = AddFieldsTab(QStringLiteral("General"));
        // The last argument makes the name required: leaving a row with an empty name is refused
        // and the field is highlighted.
        General->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
        General->AddField(QStringLiteral("sort_order"), QStringLiteral("Sort order"));
        // The keyword sits in a dataset of its own. Both lambdas ask the model on each call, so
        // they follow the current record instead of keeping what was current at connection time.
        // They hold a plain pointer, so the model must live as long as they are called.
        FKeyword = std::make_unique<TDataSetFields>(
            [model] { return static_cast<TDataSet*>(&model->Keyword()->DataSet()); },
            [model] { return model->CurrentID(); });
        // The tab gets a borrowed pointer to the keyword fields; FKeyword stays the owner.
        Seo = AddFieldsTab(QStringLiteral("SEO"), FKeyword.get());
        Seo->AddField(QStringLiteral("keyword"), QStringLiteral("SEO keyword"));
        Stores = new TFrameStoresAssignment(PageControl(), *model->Stores());
        PageControl()->addTab(Stores, QStringLiteral("Stores"));
        FillAdditionalFieldsGrid();
        return true;
    }

private:
    std::unique_ptr<TDataSetFields> FKeyword;
};

// Names the list model, edit model and frame classes for the older-generation base. The typed
// accessors cast without a check and rely on the three factories below.
class TOldManufacturerController : public TControllerBaseEntityOld {
public:
    using TControllerBaseEntityOld::TControllerBaseEntityOld;
    TOldManufacturerModel& Model() const
    {
        return static_cast<TOldManufacturerModel&>(*ControllerModel());
    }
    TOldManufacturerEdit& EditModel() const
    {
        return static_cast<TOldManufacturerEdit&>(*ModelEdit());
    }
    TOldManufacturerFrame& Frame() const { return static_cast<TOldManufacturerFrame&>(*Editor()); }

protected:
    std::unique_ptr<TBaseModel> GetModelClass() override
    {
        auto model = MakeModel<TOldManufacturerModel>(this);
        // With an interval of 0 no scroll delay adds to the short waits the tests make after a
        // change of row.
        model->SetScrollInterval(0);
        return model;
    }
    std::unique_ptr<TModelEditBase> GetModelEditClass() override
    {
        return std::make_unique<TOldManufacturerEdit>(this);
    }
    TFrameBaseModelEditor* GetEditorFrameClass(QWidget* AParent) override
    {
        return new TOldManufacturerFrame(AParent);
    }
    QString GetItemCaption() const override { return QStringLiteral("Manufacturer"); }
    // Makes name a column that can be ordered as a number, which is why a click on its header
    // brings up the sort question in the paging test.
    QString GetNumericSortFields() const override { return QStringLiteral("name"); }
};

// A bare window holding a UI context whose questions a test scripts.
class QuestionsWindow : public QWidget, public IUiServicesHolder {
public:
    TUiServices* HeldUiServices() const override { return &ui; }
    test::TScriptedQuestions& questions() const
    {
        // The cast holds because ui is built with a TScriptedQuestions just below.
        return static_cast<test::TScriptedQuestions&>(ui.Questions());
    }

private:
    // Mutable because the const accessors hand out non-const access to it.
    mutable TUiServices ui{std::make_unique<test::TScriptedQuestions>()};
};

// The window: toolbar, grid, paging bar and editor side by side.
struct OldWindow {
    // Builds the widgets and grid columns first, then the controller over them, and loads the
    // records only once the window is shown.
    OldWindow()
    {
        window.resize(1000, 600);
        auto* layout = new QHBoxLayout(&window);
        auto* left = new QWidget(&window);
        auto* column = new QVBoxLayout(left);
        bar = new QToolBar(left);
        edit = bar->addAction(QStringLiteral("Edit"));
        del = bar->addAction(QStringLiteral("Delete"));
        column->addWidget(bar);
        view = new TTbGridDBTableView(left);
        view->setObjectName(QStringLiteral("gtvOldManufacturers"));
        view->SetStoreToIni(false);
        // Column names are the field names of the query; the tests look columns up by them through
        // GetColIdx.
        view->AddColumn(QStringLiteral("manufacturer_id"))->setCaption(QStringLiteral("ID"));
        view->AddColumn(QStringLiteral("name"))->setCaption(QStringLiteral("Name"));
        view->AddColumn(QStringLiteral("sort_order"))->setCaption(QStringLiteral("Sort order"));
        view->AddColumn(QStringLiteral("image"))->setCaption(QStringLiteral("Image"));
        column->addWidget(view, 1);
        limit = new QWidget(left);
        new QVBoxLayout(limit);
        column->addWidget(limit);
        editorPanel = new QWidget(&window);
        new QVBoxLayout(editorPanel);
        // Stretches of 3 and 2 split the 1000 pixels into about 600 for the grid side and 400 for
        // the editor, as far as minimum sizes allow.
        layout->addWidget(left, 3);
        layout->addWidget(editorPanel, 2);
        controller = std::make_unique<TOldManufacturerController>(nullptr);
        // The parts are given by position: window, editor panel, grid, paging host, toolbar, Edit,
        // Delete. Swapping the two panels or the two actions would still compile.
        controller->CreateController({&window, editorPanel, view, limit, bar, edit, del});
        window.show();
        controller->Refresh(true);
    }
    // The controller was given pointers to these widgets, so it goes while all of them still
    // exist.
    ~OldWindow() { controller.reset(); }

    // Focuses the grid row of the manufacturer with the id (the model follows).
    void focusId(int AId)
    {
        const QList<qint64> ids = view->GetGridViewDataRecords(QStringLiteral("manufacturer_id"));
        // indexOf gives -1 for an id the grid does not list, for example one on another page.
        const int row = static_cast<int>(ids.indexOf(AId));
        // A fatal assertion ends only this helper; the calling test goes on with the focus where
        // it was.
        ASSERT_GE(row, 0) << "no manufacturer " << AId;
        view->SetFocusedRow(row);
        view->SelectFocusedRow();
        Spin(30);  // the model's after-record-changed handling
    }
    QLineEdit* nameEdit() { return controller->Frame().General->Field(QStringLiteral("name")); }
    // Sends real key events because QLineEdit emits textEdited for a user's typing but not for
    // setText.
    void type(QLineEdit* AEdit, const QString& AText)
    {
        AEdit->setFocus();
        AEdit->selectAll();
        // Clearing with a key of its own lets an empty AText blank the field, which the
        // required-name test depends on.
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, AText);
    }

    // The first member, so destroyed last. The plain pointers below lead to widgets and actions
    // owned through its Qt children, and none is deleted by hand.
    QuestionsWindow window;
    QToolBar* bar = nullptr;
    QAction* edit = nullptr;
    QAction* del = nullptr;
    TTbGridDBTableView* view = nullptr;
    QWidget* limit = nullptr;
    QWidget* editorPanel = nullptr;
    std::unique_ptr<TOldManufacturerController> controller;
};

}  // namespace

class OldGenerationWindowTest : public ShopTest {
protected:
    // Replaces all manufacturers with ids 1 to ACount, each named after its id, with no image and
    // sort order 0. Store assignments are emptied too, keywords are left alone.
    void fill(int ACount)
    {
        Shop.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        Shop.exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
        QStringList rows;
        // One arg call fills both places of %1: for 2 the row reads (2, '2', '', 0).
        for (int i = 1; i <= ACount; ++i)
            rows.append(QStringLiteral("(%1, '%1', '', 0)").arg(i));
        // With a count of 0 the statement would end after VALUES and not be valid SQL; the table
        // just stays empty.
        if (!rows.isEmpty())
            Shop.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                                     "sort_order) VALUES ")
                + rows.join(u','));
    }
    QString nameOf(int AId)
    {
        return Shop
            .scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = %1")
                        .arg(AId))
            .toString();
    }
    // The two shop versions keep SEO keywords in different tables, but the query and keyword
    // columns read by the test have the same names in both.
    QString aliasTable() const
    {
        return GetParam() == OpenCart::V3038 ? QStringLiteral("oc_seo_url")
                                             : QStringLiteral("oc_url_alias");
    }
};

TEST_P(OldGenerationWindowTest, PagesOnTheServerAndSortsNumbersAsNumbers)
{
    // At 50 records a page, 120 make pages of 50, 50 and 20: three pages, with 20 rows on the
    // last.
    fill(120);
    OldWindow w;
    TFrameLimitQueryOC& bar = *w.controller->LimitQuery();
    bar.editView()->setCurrentIndex(bar.editView()->findText(QStringLiteral("50")));
    EXPECT_EQ(bar.PageCount(), 3);
    EXPECT_EQ(w.view->gridModel().rowCount(), 50);
    bar.btLastPage()->click();
    EXPECT_EQ(w.view->gridModel().rowCount(), 20);
    // A plain refresh has to stay on the page the user is on.
    w.controller->Refresh();
    EXPECT_EQ(bar.CurrentPage(), 3);
    Spin(200);  // the grid serves its rows from a timer
    SaveScreenshot(&w.window,
        QStringLiteral("old-generation-manufacturers-%1")
            .arg(GetParam() == OpenCart::V2302 ? 2302 : 3038));

    // Fewer records than page 3 needs: back to page 1.
    Shop.exec(QStringLiteral("DELETE FROM oc_manufacturer WHERE manufacturer_id > 60"));
    // 60 records are left, pages of 50 and 10, so page 3 no longer exists.
    w.controller->Refresh();
    EXPECT_EQ(bar.CurrentPage(), 1);
    EXPECT_EQ(bar.PageCount(), 2);

    // The names are numbers: "Sort as numeric" orders 2 before 10 on the server.
    AnswerModals({QStringLiteral("Sort as numeric")}, nullptr);
    // The answer is scheduled before the click because the click waits for the box. AnswerModals
    // looks every 10 ms and gives up after 500 further tries, about five seconds.
    w.view->ClickHeader(w.view->GetColIdx(QStringLiteral("name")));
    TTbQuery& rows = w.controller->ControllerModel()->MainDataSet();
    const int name = rows.fieldByName(u"name").index();
    EXPECT_EQ(rows.value(0, name).toString(), QStringLiteral("1"));
    // As text the second row would be 10, since "10" sorts before "2".
    EXPECT_EQ(rows.value(1, name).toString(), QStringLiteral("2"));
    EXPECT_TRUE(w.controller->ControllerModel()->OrderAsNumeric());
    AnswerModals({QStringLiteral("Sort as it is")}, nullptr);
    w.view->ClickHeader(w.view->GetColIdx(QStringLiteral("name")));  // descending, as text
    // Descending as text, 9 comes first of the names 1 to 60; as numbers it would be 60.
    EXPECT_EQ(rows.value(0, name).toString(), QStringLiteral("9"));
}

TEST_P(OldGenerationWindowTest, AppliesTheRowTheStoresAndAQuotedKeyword)
{
    fill(3);
    OldWindow w;
    w.focusId(2);
    TOldManufacturerFrame& frame = w.controller->Frame();
    // Merely focusing a record must not count as a change.
    EXPECT_FALSE(frame.PostPanelVisible());
    w.type(w.nameEdit(), QStringLiteral("Acme's"));
    EXPECT_TRUE(frame.PostPanelVisible());  // while typing, before the row is left
    // The fixture's selection comes to one store with id 0, hence the count of 1 and the list "0"
    // below.
    frame.Stores->SelectAll();
    // An unescaped apostrophe would end a quoted SQL literal early, so the name and the keyword
    // each carry one to be read back unchanged.
    w.type(frame.Seo->Field(QStringLiteral("keyword")), QStringLiteral("acme's-tools"));
    // One click writes to three tables: the manufacturer row, its store assignment and its
    // keyword.
    frame.PostBar()->bbPost()->click();
    EXPECT_FALSE(frame.PostPanelVisible());
    EXPECT_EQ(nameOf(2), QStringLiteral("Acme's"));
    EXPECT_EQ(
        Shop.scalar(QStringLiteral(
                        "SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE manufacturer_id = 2"))
            .toInt(),
        1);
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT keyword FROM %1 WHERE query = 'manufacturer_id=2'")
                              .arg(aliasTable()))
                  .toString(),
        QStringLiteral("acme's-tools"));
    EXPECT_EQ(frame.Stores->GetListOfAssigned(), QStringLiteral("0"));
    // "Cancel" drops an edit.
    w.type(w.nameEdit(), QStringLiteral("Dropped"));
    // The field returns to the saved name, and the database still holds what the earlier post
    // wrote.
    frame.PostBar()->bbCancel()->click();
    EXPECT_EQ(w.nameEdit()->text(), QStringLiteral("Acme's"));
    EXPECT_EQ(nameOf(2), QStringLiteral("Acme's"));
}

TEST_P(OldGenerationWindowTest, MovingToAnotherRowSavesButNeverLeavesAMissingRequiredValue)
{
    fill(3);
    OldWindow w;
    w.focusId(1);
    w.type(w.nameEdit(), QStringLiteral("Moved away"));
    // No button is pressed: the change of row alone has to save manufacturer 1.
    w.focusId(2);
    EXPECT_EQ(nameOf(1), QStringLiteral("Moved away"));
    EXPECT_EQ(w.controller->ControllerModel()->CurrentID(), 2);

    // An empty text leaves the required name blank, so the move that follows has to be refused.
    w.type(w.nameEdit(), QString());
    w.focusId(3);
    // Still on the record, the edit kept and not written.
    EXPECT_EQ(w.controller->ControllerModel()->CurrentID(), 2);
    // Rows count from 0, so row 1 is manufacturer 2: the grid's focus went back along with the
    // model.
    EXPECT_EQ(w.view->FocusedRow(), 1);
    EXPECT_TRUE(w.controller->Inspector().ModificationsDetected());
    EXPECT_TRUE(w.controller->Frame().General->IsHighlighted(QStringLiteral("name")));
    EXPECT_EQ(nameOf(2), QStringLiteral("2"));
}

TEST_P(OldGenerationWindowTest, MultiEditAsksOncePostsPerIdAndNamesTheFailures)
{
    fill(3);
    // Manufacturer 3 refuses a sort order above 100.
    Shop.exec(QStringLiteral("ALTER TABLE oc_manufacturer ADD CONSTRAINT only_small_for_3 CHECK "
                             "(name <> '3' OR sort_order <= 100)"));
    OldWindow w;
    w.view->selectAll();
    // Lets the controller take in the new selection before multi-edit mode is checked.
    QApplication::processEvents();
    ASSERT_TRUE(w.controller->MultiEditMode());
    EXPECT_EQ(w.edit->text(), QStringLiteral("Edit 3 Selected Records"));
    QLineEdit* sort = w.controller->Frame().General->Field(QStringLiteral("sort_order"));
    // Three records share one editor, so the field shows a placeholder in place of a value.
    EXPECT_EQ(sort->placeholderText(), TFrameBaseModelEditor::MultiEditPlaceholder());
    w.type(sort, QStringLiteral("500"));
    QStringList texts;
    // Two kinds of answer are prepared: the scripted yes is for the confirmation that goes through
    // the UI context, the "OK" below for a real modal box that reports the failure.
    w.window.questions().multiEdit = {true};
    AnswerModals({QStringLiteral("OK")}, &texts);
    w.controller->Frame().PostBar()->bbPost()->click();
    const auto asked = w.window.questions().asked(QStringLiteral("ConfirmMultiEdit"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().arguments, QStringList{QStringLiteral("3")});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("ids 3"))) << texts.at(0).toStdString();
    const QStringList& log = w.controller->PostLog();
    ASSERT_EQ(log.size(), 3);
    // The log has one line per id whatever the result: two successes and the refusal of id 3.
    EXPECT_EQ(log.filter(QStringLiteral("successfully modified")).size(), 2);
    EXPECT_TRUE(log.filter(QStringLiteral("with id 3 was not modified")).size() == 1);
    // A refused record does not undo the others: 1 and 2 hold 500, while 3 keeps the 0 that fill
    // gave it.
    EXPECT_EQ(
        Shop
            .scalar(QStringLiteral(
                "SELECT GROUP_CONCAT(sort_order ORDER BY manufacturer_id) FROM oc_manufacturer"))
            .toString(),
        QStringLiteral("500,500,0"));
}

// The progress list windows of the runs so far, open or about to be freed.
QList<TfmProgressListInfo*> ProgressLists()
{
    QList<TfmProgressListInfo*> found;
    // topLevelWidgets lists hidden windows too, so a list that has closed but is not yet deleted
    // is found as well.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<TfmProgressListInfo*>(widget))
            found.append(list);
    return found;
}

// The registered progress list, with the user's confirmed Cancel after the
// given number of lines.
class CancellingProgressList : public IPostProgressListService {
public:
    explicit CancellingProgressList(int ACancelAfter) : FCancelAfter(ACancelAfter) { }
    // Opens the real list and wraps it, so the window and its log are the real ones and only the
    // moment of the cancel is added.
    std::unique_ptr<IPostProgressList> Open(const QString& ACaption, int ACount) override
    {
        // Forwards each call to the real list and counts the lines, failed ones included.
        class Run : public IPostProgressList {
        public:
            Run(std::unique_ptr<IPostProgressList> AInner, int ACancelAfter)
                : FInner(std::move(AInner)), FLeft(ACancelAfter)
            {
            }
            // Count runs before the line is forwarded. With 5, the fifth call first presses Cancel
            // and then still adds its line, so the run ends with five lines.
            void Modified(const QString& ALine) override { Count(), FInner->Modified(ALine); }
            void Failed(const QString& ALine) override { Count(), FInner->Failed(ALine); }
            bool CancelPressed() override { return FInner->CancelPressed(); }
            void Finish(int APosted) override { FInner->Finish(APosted); }

        private:
            void Count()
            {
                // Fires once, when the count reaches 0. Taking the last list needs at least one to
                // exist, which holds because the real one was opened before this wrapper.
                if (--FLeft == 0)
                    ProgressLists().constLast()->SetCancelButtonPressed(true);
            }
            std::unique_ptr<IPostProgressList> FInner;
            int FLeft;
        };
        return std::make_unique<Run>(FReal->Open(ACaption, ACount), FCancelAfter);
    }
    // Picks up the service registered at the moment of construction. The real one must therefore
    // be registered before, and this object installed only after, or it would forward to itself.
    IPostProgressListService* FReal = PostProgressListService();

private:
    int FCancelAfter;
};

TEST_P(OldGenerationWindowTest, AMultiRowEditReportsEveryIdInTheProgressList)
{
    RegisterPostProgressList();
    struct Case {
        const char* name;
        int cancelAfter;  // 0: never
        bool failThird;
        // The ids gone through, a refused one included: 30 for "one refused", although only 29
        // rows change.
        int posted;
    };
    const Case cases[] = {
        {"every id", 0, false, 30}, {"one refused", 0, true, 30}, {"cancelled", 5, false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(30);
        // A constraint left on the table would refuse id 3 in the cases that expect it to pass,
        // and adding it again under the same name would fail.
        Shop.exec(QStringLiteral(
            "ALTER TABLE oc_manufacturer DROP CONSTRAINT IF EXISTS only_small_for_3"));
        if (c.failThird)
            Shop.exec(QStringLiteral("ALTER TABLE oc_manufacturer ADD CONSTRAINT only_small_for_3 "
                                     "CHECK (name <> '3' OR sort_order <= 100)"));
        // Made in each case, even where it is not installed, because its FReal is what puts the
        // service back afterwards.
        CancellingProgressList cancelling(c.cancelAfter);
        if (c.cancelAfter > 0)
            SetPostProgressListService(&cancelling);
        OldWindow w;
        w.view->selectAll();
        QApplication::processEvents();
        ASSERT_TRUE(w.controller->MultiEditMode());
        w.type(w.controller->Frame().General->Field(QStringLiteral("sort_order")),
            QStringLiteral("500"));
        w.window.questions().multiEdit = {true};
        AnswerModals({QStringLiteral("OK")}, nullptr);
        w.controller->Frame().PostBar()->bbPost()->click();
        // Put back before cancelling goes out of scope, as the service was set to its plain
        // address.
        SetPostProgressListService(cancelling.FReal);

        const QList<TfmProgressListInfo*> lists = ProgressLists();
        // A list that has closed by itself is still found here, because its deletion waits for the
        // event loop.
        ASSERT_EQ(lists.size(), 1);
        TfmProgressListInfo* list = lists.first();
        QString expected;
        // Builds the full log to compare. Entry 2 of the post log belongs to id 3, and section
        // keeps everything after the first ": ", so a reason that contains ": " itself stays
        // whole.
        for (int id = 1; id <= c.posted; ++id)
            expected += c.failThird && id == 3
                ? QStringLiteral("Error: Manufacturer with id 3 was not modified: %1\r\n")
                      .arg(w.controller->PostLog().value(2).section(u": "_s, 1))
                : QStringLiteral("Modifed: Manufacturer with id %1 was successfully modified.\r\n")
                      .arg(id);
        EXPECT_EQ(list->GetResultLog(), expected);
        // The maximum is the number of selected records, even when the run is cancelled after 5.
        EXPECT_EQ(list->FirstProgressMax(), 30);
        // Rows written before a cancel stay written: 5 in that case, 29 with one refusal, 30
        // otherwise.
        EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE "
                                             "sort_order = 500"))
                      .toInt(),
            c.failThird ? 29 : c.posted);
        if (c.failThird) {
            // The reason stays on screen until the user closes the list.
            EXPECT_TRUE(w.controller->PostLog().value(2).contains(u"only_small_for_3"_s))
                << w.controller->PostLog().value(2).toStdString();
            EXPECT_TRUE(list->isVisible());
            EXPECT_TRUE(list->VisibleDetailList());
            EXPECT_FALSE(list->CloseBtn()->isHidden());
            list->CloseBtn()->click();
        } else {
            // Without a failure the list closes by itself and does not unfold its details.
            EXPECT_FALSE(list->isVisible());
            EXPECT_FALSE(list->VisibleDetailList());
        }
        // Deferred deletions run only when control returns to the event loop, which does not
        // happen within this loop, so they are sent by hand. The next case then starts with no
        // list from this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ProgressLists().isEmpty());
        // However the run ended, the window must accept input again.
        EXPECT_TRUE(w.window.isEnabled());
    }
    // fill replaces rows but not constraints, so the table is put back as it was for later tests.
    Shop.exec(
        QStringLiteral("ALTER TABLE oc_manufacturer DROP CONSTRAINT IF EXISTS only_small_for_3"));
    // Leaves no registered list behind for the tests that follow.
    SetPostProgressListService(nullptr);
}

TEST_P(OldGenerationWindowTest, DeletesTheSelectionInChunks)
{
    fill(2500);
    OldWindow w;
    w.view->selectAll();
    QApplication::processEvents();
    // A single "Yes" is queued: the question comes once for the whole selection, not once per
    // chunk.
    AnswerModals({QStringLiteral("Yes")}, nullptr);
    w.controller->Delete();
    // 2500 ids go in blocks of at most 1000: two full ones and a rest of 500.
    EXPECT_EQ(w.controller->EditModel().Chunks, QList<int>({1000, 1000, 500}));
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 0);
    EXPECT_TRUE(w.controller->Editor()->ShowNoSelectedRecordPage());
}

TEST_P(OldGenerationWindowTest, TwoWindowsAddingAtOnceGetTwoIds)
{
    fill(3);
    OldWindow first;
    OldWindow second;
    // Both records are begun before either is saved, so an id fixed at AddNew from the table's
    // contents would be the same in both windows.
    first.controller->AddNew();
    second.controller->AddNew();
    first.type(first.nameEdit(), QStringLiteral("From the first"));
    second.type(second.nameEdit(), QStringLiteral("From the second"));
    ASSERT_TRUE(first.controller->ApplyChanges());
    ASSERT_TRUE(second.controller->ApplyChanges());
    const int a = first.controller->ModelEdit()->CurrentID();
    const int b = second.controller->ModelEdit()->CurrentID();
    EXPECT_NE(a, b);
    EXPECT_EQ(nameOf(a), QStringLiteral("From the first"));
    EXPECT_EQ(nameOf(b), QStringLiteral("From the second"));
    // Three from fill and one from each window.
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 5);
}

TEST_P(OldGenerationWindowTest, TheShopsFurtherColumnsHaveATabOfTheirOwn)
{
    fill(2);
    {
        // This window is gone before the table changes; the second one is built afterwards and so
        // meets the new column from its start.
        OldWindow w;
        TEditorFieldsFrame* extra = w.controller->Frame().AdditionalFieldsFrame();
        // The frame exists even without further columns; only its tab is hidden.
        ASSERT_NE(extra, nullptr);
        QTabWidget* tabs = w.controller->Frame().PageControl();
        EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(extra)));  // the shop has none
    }
    Shop.exec(QStringLiteral(
        "ALTER TABLE oc_manufacturer ADD COLUMN supplier_code VARCHAR(32) NOT NULL DEFAULT ''"));
    OldWindow w;
    w.focusId(2);
    TEditorFieldsFrame* extra = w.controller->Frame().AdditionalFieldsFrame();
    QTabWidget* tabs = w.controller->Frame().PageControl();
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(extra)));
    EXPECT_EQ(tabs->tabText(tabs->indexOf(extra)), QStringLiteral("Additional Fields"));
    QLineEdit* code = extra->Field(QStringLiteral("supplier_code"));
    ASSERT_NE(code, nullptr);
    const QFormLayout* form = extra->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    auto* label = qobject_cast<QLabel*>(form->labelForField(code));
    ASSERT_NE(label, nullptr);
    // The caption comes from the column name: the underscore becomes a space and the first letter
    // a capital.
    EXPECT_EQ(label->text(), QStringLiteral("Supplier code"));
    // The apostrophe checks that the further columns are escaped like the fixed ones.
    w.type(code, QStringLiteral("S-'42"));
    w.focusId(1);  // moving on saves it
    EXPECT_EQ(
        Shop.scalar(QStringLiteral(
                        "SELECT supplier_code FROM oc_manufacturer WHERE manufacturer_id = 2"))
            .toString(),
        QStringLiteral("S-'42"));
}

TEST_P(OldGenerationWindowTest, EditShowsTheEditorWithABalloonAndABlink)
{
    fill(2);
    OldWindow w;
    w.focusId(1);
    // The hint controller is shared by the whole program, so hints left open earlier would spoil
    // the count of 1 below.
    THintController::Instance().CloseAll();
    w.controller->Edit();
    const QList<TBalloonHint*> hints = THintController::Instance().OpenHints();
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first()->Header(), QStringLiteral("Edit Selected Record"));
    bool blinking = false;
    // The list of highlights is shared too and may hold other controls, so the test looks for the
    // editor's among them.
    for (THighlightControl* h : THighlightControlList::Instance().Items())
        blinking = blinking || h->Control() == w.controller->Editor();
    EXPECT_TRUE(blinking);
    // A new record gets the hint it is added with.
    THintController::Instance().CloseAll();
    w.controller->AddNew(QStringLiteral("New Manufacturer"));
    ASSERT_EQ(THintController::Instance().OpenHints().size(), 1);
    EXPECT_EQ(THintController::Instance().OpenHints().first()->Header(),
        QStringLiteral("New Manufacturer"));
    THintController::Instance().CloseAll();
}

TEST_P(OldGenerationWindowTest, TypingInTheGridFindsTheRow)
{
    // Only empties the tables; this test needs names in mixed case that share a beginning.
    fill(0);
    Shop.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                             "sort_order) VALUES (1, 'Bolt', '', 0), (2, 'acme', '', 0), "
                             "(3, 'Acorn', '', 0), (4, 'Zeta', '', 0)"));
    OldWindow w;
    w.focusId(1);
    // Makes the name column current, the one whose texts the typed keys are meant to match.
    w.view->setCurrentIndex(w.view->gridModel().index(0, w.view->GetColIdx(u"name"_s)));
    w.view->setFocus();
    // Case is ignored: "ac" fits both acme and Acorn and stops at acme, "aco" goes on to Acorn,
    // and "B" leads back to Bolt, where the last check below starts.
    const struct {
        QString keys;
        int id;
    } cases[] = {{u"ac"_s, 2}, {u"aco"_s, 3}, {u"z"_s, 4}, {u"B"_s, 1}};
    for (const auto& c : cases) {
        // Keys after the input interval start a new text: the pause is the point.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(w.view, c.keys);
        Spin(30);
        EXPECT_EQ(w.controller->ControllerModel()->CurrentID(), c.id) << c.keys.toStdString();
        // The selection moves with the focus, so exactly the found row is selected.
        EXPECT_EQ(w.view->SelectedRows(), QList<int>({w.view->FocusedRow()}));
    }
    // No row starts with it: the focus stays.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // The result tells whether a row was found; without one the model stays on Bolt, id 1.
    EXPECT_FALSE(w.controller->IncrementalSearch(u"q"_s));
    EXPECT_EQ(w.controller->ControllerModel()->CurrentID(), 1);
}

TEST_P(OldGenerationWindowTest, ThumbnailsAndTheGridsBarItems)
{
    fill(2);
    OldWindow w;
    EXPECT_FALSE(w.bar->isMovable());  // the controller locks its bar
    // Adds the grid's own items to the toolbar, so the texts are gathered only after this call.
    TBarItems* items = w.controller->FullBarNormalization();
    ASSERT_NE(items, nullptr);
    QStringList texts;
    for (QAction* a : w.bar->actions())
        texts.append(a->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Adjust columns width")))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Auto Width")));

    TTbGridColumn* image = w.view->Column(w.view->GetColIdx(u"image"_s));
    TSharedHelperGridThumbPreview* thumbs = w.controller->CreateThumbPreview(image, 30);
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(w.controller->ThumbPreview(), thumbs);
    // The picture is put into the cache by hand, so the check needs no image file.
    thumbs->SetCachedFile(u"catalog/logo.png"_s, QImage(4, 4, QImage::Format_RGB32));
    w.controller->Refresh();
    EXPECT_FALSE(thumbs->HasCached(u"catalog/logo.png"_s));  // every refresh starts afresh
    // A second call replaces the first helper.
    QPointer<TSharedHelperGridThumbPreview> first = thumbs;
    w.controller->CreateThumbPreview(image, 40);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w.controller->ThumbPreview()->PreviewHeight(), 40);
}

// Runs each test above once per shop version. The suffix becomes part of the test's name, where
// gtest takes only letters, digits and underscores, so the versions are written without dots.
INSTANTIATE_TEST_SUITE_P(BothShops, OldGenerationWindowTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace tb::uitest
