// The window of pending bridge changes on a local copy of the test server
// whose bridge controller captured the statements: the empty list, the
// controller's total under the paging frame, edit mode behind the warning
// and the right to modify, the edit, delete and clear of rows as the table
// then holds them, the right to view, and a controller that goes.
#include "ConnSetupFrameTestSupport.h"

#include "app/UiServices.h"
#include "connsetup/ui/ViewBatchData.h"
#include "db/BridgeController.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridView.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"
#include "ui/FrameLimitQuery.h"
#include "ui/ModalAnswers.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;
using uitest::AnswerModals;
using uitest::ScopedModalAnswers;

// The rights of the signed-in user: every right but the refused ones.
class PendingDataRights : public IUserAccessService {
public:
    // Asked at call time, so a change to Refused counts at once for the installed service; an
    // empty set grants every right.
    bool AccessGranted(int ARight) override { return !Refused.contains(ARight); }
    bool LoggedIn() override { return true; }
    QSet<int> Refused;
};

// The bridge profile's local copy: a database of the test server.
class PendingDataLocalCopy : public IBridgeControllerHost {
public:
    // Copies the database name but keeps only a plain pointer to the profile, which must outlive
    // this host.
    PendingDataLocalCopy(const QString& ADatabase, TConfigItem* AProfile)
        : FDatabase(ADatabase), FProfile(AProfile)
    {
    }
    TMySqlConnectOptions LocalCopyOptions() override
    {
        const test::ServerAddress a = test::testServer();
        TMySqlConnectOptions o;
        // Host and port stay unset: the test server is reached through its socket.
        o.unixSocket = a.socket;
        o.user = a.user;
        o.password = a.password;
        o.database = FDatabase;
        return o;
    }
    TConfigItem* Profile() override { return FProfile; }

private:
    QString FDatabase;
    TConfigItem* FProfile;
};

class ViewBatchDataTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        // The service is held by the fixture too, so a test can change Refused after it is
        // installed.
        Rights = std::make_shared<PendingDataRights>();
        SetUserAccessService(Rights);
        Local = std::make_unique<test::ScratchDatabase>(u"pending"_s);
        // Each step needs the one before: the host takes the scratch database's name, and the
        // controller is built on the host.
        Host = std::make_unique<PendingDataLocalCopy>(Local->name(), Profile);
        Controller = std::make_unique<TBridgeController>(*Host);
        Controller->CreateBatchDataTable(false);
    }
    void TearDown() override
    {
        // The window goes first, while the controller, the rights and Ui still exist. Deleting
        // null does nothing, which covers the test where no window was made.
        delete TfmViewBatchData::Instance();
        // Reverse order of SetUp: the controller before the host it was built on, the database
        // last. A controller that a test has already reset is no problem here.
        Controller.reset();
        Host.reset();
        Local.reset();
        SetUserAccessService(nullptr);
        ConnSetupFrameTest::TearDown();
    }
    // Statements as the capture of a local edit stores them; 1-based numbers.
    void Capture(int AFrom, int ATo)
    {
        // Both ends are included: Capture(1, 3) stores three statements, Capture(2, 2) stores one.
        for (int i = AFrom; i <= ATo; ++i)
            Controller->AddSQL(Statement(i));
    }
    static QString Statement(int AIndex)
    {
        // The index becomes the quantity, so the text alone tells which statement a row holds:
        // Statement(3) sets quantity 3.
        return u"UPDATE `oc_product` SET `quantity` = %1 WHERE `product_id` = 42;"_s.arg(AIndex);
    }
    // Counts in the database itself, past the window, so a deletion is proved in the table and not
    // only in the list.
    qint64 Stored() { return Local->scalar(u"SELECT COUNT(*) FROM tb_batch_data"_s).toLongLong(); }
    TfmViewBatchData* Open()
    {
        // With the right to view refused this throws EUserAccessDenied, which Open passes on to
        // the test.
        TfmViewBatchData* window = ShowViewBatchData(Ui, Controller.get());
        window->resize(900, 600);
        return window;
    }
    static int Rows(TfmViewBatchData* AWindow)
    {
        // The rows loaded for the current page, not the total: 250 statements at 100 a page give
        // 100 here.
        return AWindow->GridView()->gridModel().rowCount();
    }
    static QString ListedSql(TfmViewBatchData* AWindow, int ARow)
    {
        // ARow counts from 0 within the loaded page, so row 0 of the second page at 100 a page is
        // Statement(101).
        return AWindow->GridView()->gridModel().value(ARow, u"batch_data_sql"_s).toString();
    }

    // The window's context; it goes after the window.
    TUiServices Ui;
    std::shared_ptr<PendingDataRights> Rights;
    std::unique_ptr<test::ScratchDatabase> Local;
    std::unique_ptr<PendingDataLocalCopy> Host;
    std::unique_ptr<TBridgeController> Controller;
};

TEST_F(ViewBatchDataTest, ShowsNothingToPostThenTheRowsAndAfterAClearNothingAgain)
{
    TfmViewBatchData* window = Open();
    EXPECT_EQ(window->windowTitle(), u"Pending (Bridge) Data"_s);
    EXPECT_EQ(Rows(window), 0);
    EXPECT_EQ(window->GridView()->EmptyText(), u"No batch data to display"_s);
    EXPECT_EQ(window->FrameLimitQuery()->RecordTotal(), 0);
    // With no rows the current page is 0, not 1.
    EXPECT_EQ(window->FrameLimitQuery()->PageCurrent(), 0);
    QAction* clear = window->Action(u"bbClearBatchData"_s);
    EXPECT_FALSE(clear->isVisible()) << "clearing is a command of edit mode";
    // The answer is arranged before the trigger, because the warning is modal and comes up inside
    // that call.
    AnswerModals({u"Yes, I understand and accept all possible risks"_s}, nullptr);
    window->Action(u"bbEditBatchData"_s)->trigger();
    ASSERT_TRUE(window->EditMode());
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(clear->isEnabled()) << "nothing to clear";

    // Changes made meanwhile show after Refresh.
    Capture(1, 3);
    window->Action(u"bbRefresh"_s)->trigger();
    // An assertion that stops the test, since the lines below read rows 0 to 2.
    ASSERT_EQ(Rows(window), 3);
    EXPECT_EQ(ListedSql(window, 0), Statement(1));
    EXPECT_EQ(window->SqlViewer()->text(), Statement(1)) << "the viewer shows the focused row";
    // Rows count from 0, so row 2 is the third statement. Moving the focus alone must change the
    // viewer's text.
    window->GridView()->SetFocusedRow(2);
    EXPECT_EQ(window->SqlViewer()->text(), Statement(3));
    EXPECT_TRUE(clear->isEnabled());
    {
        // "No" keeps them.
        ScopedModalAnswers no({u"No"_s});
        clear->trigger();
        EXPECT_TRUE(no.Texts.value(0).contains(u"Are you sure?"_s))
            << no.Texts.value(0).toStdString();
    }
    EXPECT_EQ(Stored(), 3);
    {
        ScopedModalAnswers yes({u"Yes"_s});
        clear->trigger();
    }
    // The table is empty as soon as the question is answered with yes, before the refresh.
    EXPECT_EQ(Stored(), 0);
    window->Action(u"bbRefresh"_s)->trigger();
    EXPECT_EQ(Rows(window), 0);
    EXPECT_EQ(window->FrameLimitQuery()->RecordTotal(), 0);
    EXPECT_FALSE(clear->isEnabled());
    // With no row left to focus, the viewer must not keep the last statement's text.
    EXPECT_EQ(window->SqlViewer()->text(), QString());
}

TEST_F(ViewBatchDataTest, ThePagingFrameCountsEveryCapturedStatement)
{
    Capture(1, 250);
    TfmViewBatchData* window = Open();
    TFrameLimitQuery* frame = window->FrameLimitQuery();
    // Nothing chosen yet: every row.
    EXPECT_TRUE(frame->SelectedAllItem());
    EXPECT_EQ(Rows(window), 250);

    // Choosing a page size loads the page at once, with no refresh in between. A missing entry
    // would give index -1, and the counts below would fail.
    frame->editView()->setCurrentIndex(frame->editView()->findText(u"100"_s));
    EXPECT_EQ(frame->RecordTotal(), 250);
    EXPECT_EQ(frame->TotalRecordText(), u"Total 250 records are found"_s);
    // 250 rows at 100 a page make pages of 100, 100 and 50.
    EXPECT_EQ(frame->PageTotal(), 3);
    EXPECT_EQ(Rows(window), 100);
    EXPECT_EQ(ListedSql(window, 0), Statement(1));
    frame->btNextPage()->click();
    EXPECT_EQ(Rows(window), 100);
    EXPECT_EQ(ListedSql(window, 0), Statement(101));
    frame->btLastPage()->click();
    ASSERT_EQ(Rows(window), 50);
    // The last page holds statements 201 to 250, so its row 49 is the 250th.
    EXPECT_EQ(ListedSql(window, 49), Statement(250));

    // Captured while the window is open: the total follows at the next load.
    Capture(251, 260);
    window->Action(u"bbRefresh"_s)->trigger();
    EXPECT_EQ(frame->RecordTotal(), 260);
    // Ten more rows only lengthen the last page from 50 to 60, so there are still three pages.
    EXPECT_EQ(frame->PageTotal(), 3);

    // The choices come back in the next window.
    window->Action(u"bbWordWrap"_s)->setChecked(false);
    window->Action(u"bbSpecialChars"_s)->setChecked(true);
    EXPECT_EQ(window->SqlViewer()->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_TRUE(window->SqlViewer()->eolVisibility());
    // The first window must be gone before Open, so that what is checked next comes from
    // remembered choices and not from a window still alive.
    delete window;
    window = Open();
    EXPECT_EQ(window->FrameLimitQuery()->RowsPerPage(), 100);
    // The remembered page size already applies to the first load: 100 of the 260 rows.
    EXPECT_EQ(Rows(window), 100);
    EXPECT_FALSE(window->Action(u"bbWordWrap"_s)->isChecked());
    EXPECT_TRUE(window->Action(u"bbSpecialChars"_s)->isChecked());
    EXPECT_TRUE(window->SqlViewer()->eolVisibility());
}

TEST_F(ViewBatchDataTest, EditsOnlyAfterTheWarningAndNeverWithoutTheRight)
{
    Capture(1, 4);
    // The cases share one table of four rows, and their order counts: only the second deletes a
    // row, and it captures one again at its end, so the third also starts with four.
    const struct {
        const char* name;
        bool mayModify;
        QString answer;  // empty: no warning may come
        bool editMode;
    } cases[] = {
        {"warning cancelled", true, u"Cancel"_s, false},
        {"risks accepted", true, u"Yes, I understand and accept all possible risks"_s, true},
        {"without the right", false, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete TfmViewBatchData::Instance();
        // Set before Open, so the new window is built under the rights of this case.
        Rights->Refused = c.mayModify ? QSet<int>{} : QSet<int>{kPendingDataRight};
        TfmViewBatchData* window = Open();
        QAction* edit = window->Action(u"bbEditBatchData"_s);
        EXPECT_EQ(edit->isEnabled(), c.mayModify);
        EXPECT_EQ(edit->toolTip(), u"Edit pending data (for MySQL professionals only)"_s);
        {
            ScopedModalAnswers answers({c.answer});
            // Without the right the action is disabled, so this trigger must bring no warning and
            // leave edit mode off.
            edit->trigger();
            if (c.answer.isEmpty()) {
                EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join(u'|').toStdString();
            } else {
                ASSERT_EQ(answers.Texts.size(), 1);
                EXPECT_TRUE(answers.Texts[0].contains(
                    u"Changing Pending (Bridge) Data manually can harm your database. This "
                    "option requires advanced SQL skills."_s))
                    << answers.Texts[0].toStdString();
            }
        }
        EXPECT_EQ(window->EditMode(), c.editMode);
        EXPECT_EQ(window->SqlViewer()->isReadOnly(), !c.editMode);
        // Edit and Apply take turns: exactly one of them is visible in either mode.
        EXPECT_EQ(window->Action(u"bbApplyChanges"_s)->isVisible(), c.editMode);
        EXPECT_EQ(edit->isVisible(), !c.editMode);

        // The Delete key deletes the selected statements only in edit mode.
        window->GridView()->SetFocusedRow(1);
        // Focus and selection are separate steps, and the key works on the selected rows. Row 1
        // holds Statement(2).
        window->GridView()->SelectFocusedRow();
        {
            // Yes is ready in every case, so if the row stays, it is edit mode being off that kept
            // it and not the answer.
            ScopedModalAnswers yes({u"Yes"_s});
            QTest::keyClick(window->GridView(), Qt::Key_Delete);
        }
        EXPECT_EQ(Stored(), c.editMode ? 3 : 4);
        if (!c.editMode)
            continue;
        EXPECT_EQ(Rows(window), 3);
        // With Statement(2) deleted, Statement(3) moves up from row 2 to row 1 without a refresh.
        EXPECT_EQ(ListedSql(window, 1), Statement(3));

        // An edited statement: Apply and Cancel come alive; Cancel shows
        // the stored text again, Apply writes the text after the question.
        window->GridView()->SetFocusedRow(0);
        QAction* apply = window->Action(u"bbApplyChanges"_s);
        // The deletion has already been written, so it does not count as a change waiting for
        // Apply.
        EXPECT_FALSE(apply->isEnabled());
        const QString edited =
            u"UPDATE `oc_product` SET `quantity` = 99 WHERE `product_id` = 42;"_s;
        // Everything is selected first so that the typed text replaces the statement instead of
        // being added to it.
        window->SqlViewer()->selectAll();
        QTest::keyClicks(window->SqlViewer(), edited);
        ASSERT_EQ(window->SqlViewer()->text(), edited);
        EXPECT_TRUE(apply->isEnabled());
        window->Action(u"bbCancelChanges"_s)->trigger();
        EXPECT_EQ(window->SqlViewer()->text(), Statement(1));
        EXPECT_FALSE(apply->isEnabled());
        window->SqlViewer()->selectAll();
        QTest::keyClicks(window->SqlViewer(), edited);
        {
            ScopedModalAnswers yes({u"Yes"_s});
            apply->trigger();
            EXPECT_TRUE(yes.Texts.value(0).contains(u"Are you sure to change pending data?"_s));
        }
        // The lowest id belongs to the statement in row 0, as the deletion took the second one, so
        // this reads the row just edited.
        EXPECT_EQ(Local
                      ->scalar(u"SELECT batch_data_sql FROM tb_batch_data ORDER BY "
                               "batch_data_id LIMIT 1"_s)
                      .toString(),
            edited);
        EXPECT_EQ(ListedSql(window, 0), edited);
        EXPECT_FALSE(apply->isEnabled());
        // A reconnect re-initialises the window: edit mode is off again.
        window->ReinitChildForm();
        EXPECT_FALSE(window->EditMode());
        Capture(2, 2);  // the row the delete took, for the next case
    }
}

TEST_F(ViewBatchDataTest, WithoutTheRightToViewThereIsNoWindow)
{
    Rights->Refused = {kPendingDataViewRight};
    // The refusal must come as an exception, and no half-made window may stay behind as the
    // instance.
    EXPECT_THROW(Open(), EUserAccessDenied);
    EXPECT_EQ(TfmViewBatchData::Instance(), nullptr);
}

TEST_F(ViewBatchDataTest, AControllerThatGoesClosesTheWindow)
{
    Capture(1, 2);
    // A QPointer turns null when its object is destroyed, so the test can watch the window go
    // without touching freed memory.
    QPointer<TfmViewBatchData> window = Open();
    window->show();
    ASSERT_EQ(Rows(window), 2);
    Controller.reset();
    // The window lets go of the controller at once but still exists here; it closes a little
    // later, which the next line waits for.
    EXPECT_EQ(window->BridgeController(), nullptr);
    EXPECT_TRUE(test::SpinUntil([&] { return window.isNull(); }));
}

}  // namespace

}  // namespace tb::connsetuptest
