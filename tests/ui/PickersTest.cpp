// The pickers offscreen on the test server, both shop schemas: the search
// dialog over a manufacturers window (wildcards, the row limit, options
// and filters kept between opens, texts that stay literals), and the popup
// edits with the check-list helper.
#include "app/MsgDlgBtnEx.h"
#include "foundation/Base64.h"
#include "model/OCModelGetDataBase.h"
#include "support/ModelTestSupport.h"
#include "support/TestServer.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBinder.h"
#include "ui/EntityEditor.h"
#include "ui/HelperEditProp.h"
#include "ui/ManufacturerTestWindow.h"
#include "ui/PopupEdit.h"
#include "ui/SearchDialog.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace Qt::StringLiterals;

// Reads the name column row by row, so the result keeps the order of the grid. The tests compare
// it with ordered lists, which makes a change of sort order a failure too.
QStringList pickedNames(const TTbGridDBTableView& view)
{
    QStringList result;
    for (int row = 0; row < view.gridModel().rowCount(); ++row)
        result.append(view.gridModel().value(row, QStringLiteral("name")).toString());
    return result;
}

// Keeps handling events until at least the given milliseconds have passed. A plain sleep would
// block this thread, and the timers and repaints the dialog waits for would not run. Each pass may
// spend up to 10 ms on events, so the wait can run slightly over.
void pickerWaitFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Each test runs once per shop schema, with a shop and window of its own. A test calls the
// window's open() before runSearch, which works on the controller the window holds.
class SearchDialogTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        // The tests store filters and dialog options in the profile, so these settings are emptied
        // before the window is made. Otherwise an earlier test's values would come back at the
        // next open, and checks such as the count of three filters would depend on the order of
        // the tests.
        for (const char* key :
            {"TManufacturerTestDisplayerFilter", "TManufacturerTestDisplayerTSharedSearchDialog",
                "ControllerTestManufacturerDisplayerColumnList",
                "TManufacturerTestDisplayerPagination"})
            shop->profile->SetCustomSetting(QString::fromLatin1(key), {});
        window = std::make_unique<TestWindow>(*shop);
    }
    // The window is built on the shop, so it goes first, while the shop still exists.
    void TearDown() override { window.reset(); }

    // Runs the window's search dialog in the mode; AAct drives the shown dialog.
    bool runSearch(TSearchDialogMode AMode, std::function<void(TSharedSearchDialog&)> AAct)
    {
        ManufacturerTestController* controller = window->controller.get();
        // The callback has to be set before the dialog runs, because RunSearchDialog returns only
        // with the dialog's outcome. Each callback therefore has to see to it that the dialog
        // closes, or the test would hang here.
        controller->SearchController()->SetOnDialogShown(std::move(AAct));
        return controller->displayer().RunSearchDialog(AMode);
    }

    // Declared before the window, so that by the reverse order of destruction it also outlives it.
    std::unique_ptr<Shop> shop;
    std::unique_ptr<TestWindow> window;
};

TEST_P(SearchDialogTest, WildcardsAndTheRowLimit)
{
    ManufacturerTestController* controller = window->open();
    window->show();
    struct Case {
        QString text;
        int rows;
        QStringList found;
        QString info;
        bool canCreateFilter;
    };
    // The label gives the full number of matches, while the list stops at the row limit: "*" with
    // limit 2 lists HTC and Palm but reports 6. "?" stands for one character and case is ignored,
    // so "h?c" finds HTC. "%" finds nothing, which shows that it does not reach the query as a
    // pattern.
    const QList<Case> cases{
        {u"ap*"_s, 50, {u"Apple"_s}, u"Text: \"ap*\" - 1 result(s)"_s, true},
        // A lone "*" adds no condition: every row up to the limit, the full count beside it.
        {u"*"_s, 2, {u"HTC"_s, u"Palm"_s}, u"Text: \"*\" - 6 result(s)"_s, false},
        // SQL and pattern characters are plain text.
        {u"' OR '1'='1"_s, 50, {}, u"Text: \"' OR '1'='1\" - 0 result(s)"_s, true},
        {u"%"_s, 50, {}, u"Text: \"%\" - 0 result(s)"_s, true},
        {u"h?c"_s, 50, {u"HTC"_s}, u"Text: \"h?c\" - 1 result(s)"_s, true},
    };
    for (const Case& c : cases) {
        // Filled inside the callback and checked after it, when the dialog is already closed.
        QStringList found;
        QString info;
        bool canCreate = false;
        const bool confirmed = runSearch(sdmFull, [&](TSharedSearchDialog& dialog) {
            dialog.SearchEdit()->setEditText(c.text);
            dialog.NumberOfRows()->setValue(c.rows);
            // Read before Search(), so the button's state follows from the typed text and not from
            // the results: "%" allows a filter although it finds no rows, while "*" does not,
            // having no condition to store.
            canCreate = dialog.ButtonCreateFilter()->isEnabled();
            dialog.Search();
            found = pickedNames(*dialog.Displayer()->TbGrid()->GridView());
            info = dialog.InfoLabel()->text();
            dialog.reject();
        });
        // reject() ends the dialog, so the run reports that nothing was confirmed.
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(found, c.found) << c.text.toStdString();
        EXPECT_EQ(info, c.info) << c.text.toStdString();
        EXPECT_EQ(canCreate, c.canCreateFilter) << c.text.toStdString();
    }
    // Blanks only: nothing is searched, nothing is listed.
    runSearch(sdmFull, [&](TSharedSearchDialog& dialog) {
        dialog.SearchEdit()->setEditText(QStringLiteral("   "));
        dialog.Search();
        EXPECT_FALSE(dialog.SearchPerformed());
        EXPECT_FALSE(dialog.ButtonCreateFilter()->isEnabled());
        dialog.reject();
    });
    // The searches filled only the dialog's own list. After all the rejected runs the window's
    // grid still has its six manufacturers.
    EXPECT_EQ(pickedNames(*controller->displayer().TbGrid()->GridView()).size(), 6);
}

TEST_P(SearchDialogTest, GoingToARecordAndOptionsKeptForTheNextOpen)
{
    ManufacturerTestController* controller = window->open();
    window->show();
    const bool confirmed = runSearch(sdmGoToRecord, [&](TSharedSearchDialog& dialog) {
        EXPECT_EQ(dialog.FilterNameEdit(), nullptr);  // no filters in this mode
        dialog.SearchEdit()->setEditText(QStringLiteral("can*"));
        dialog.SetWordsSearchMode(1);
        dialog.InstantResults()->setChecked(true);
        dialog.NumberOfRows()->setValue(20);
        dialog.Search();
        // The focused row of the dialog's list is the record to go to. "can*" leaves Canon as the
        // row at index 0, and closing with mrOk makes the run return true and moves the focus in
        // the window's grid.
        dialog.Displayer()->TbGrid()->GridView()->SetFocusedRow(0);
        dialog.SetModalResult(mrOk);
    });
    EXPECT_TRUE(confirmed);
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    // Stops the test when no row is focused, since the next check reads the name at that row.
    ASSERT_GE(view.FocusedRow(), 0);
    EXPECT_EQ(view.gridModel().value(view.FocusedRow(), QStringLiteral("name")).toString(),
        QStringLiteral("Canon"));

    // The next open: the same text, mode, limit and instant flag, and the
    // search runs again by itself 300 ms after showing.
    runSearch(sdmGoToRecord, [&](TSharedSearchDialog& dialog) {
        EXPECT_EQ(dialog.SearchEdit()->currentText(), QStringLiteral("can*"));
        EXPECT_EQ(dialog.WordsSearchMode(), 1);
        EXPECT_EQ(dialog.NumberOfRows()->value(), 20);
        EXPECT_TRUE(dialog.InstantResults()->isChecked());
        // The callback runs as the dialog is shown: the timer is already started but has not
        // fired, so no search has been performed yet.
        EXPECT_TRUE(dialog.InstantTimerActive());
        EXPECT_FALSE(dialog.SearchPerformed());
        // 450 ms leaves 150 ms beyond the dialog's own 300 ms delay for the search to finish. The
        // lambda refers to the dialog itself, not to a local of the outer callback, which has
        // returned by then. The reject() inside is what ends this run.
        QTimer::singleShot(450, &dialog, [&dialog] {
            EXPECT_TRUE(dialog.SearchPerformed());
            EXPECT_EQ(
                pickedNames(*dialog.Displayer()->TbGrid()->GridView()), QStringList{u"Canon"_s});
            dialog.reject();
        });
    });
}

TEST_P(SearchDialogTest, ASavedFilterIsAppliedAgainAtTheNextOpen)
{
    ManufacturerTestController* controller = window->open();
    window->show();
    // A stored filter of the same caption: refused; another case: accepted.
    runSearch(sdmFull, [&](TSharedSearchDialog& dialog) {
        // A name of blanks counts as no name: the click is refused and the reason appears as the
        // field's hint.
        dialog.FilterNameEdit()->setText(QStringLiteral("   "));
        dialog.CreateFilterClick();
        EXPECT_FALSE(dialog.NeedCreateFilter());
        EXPECT_EQ(dialog.FilterNameEdit()->property("hint").toString(), u"Enter filter name"_s);
        // Not searched yet: the search runs first, the typed name stays.
        dialog.SearchEdit()->setEditText(QStringLiteral("ap*"));
        dialog.FilterNameEdit()->setText(QStringLiteral("Apples"));
        // This callback never calls reject(): the accepted click itself ends the dialog. The
        // window's grid then shows the new filter's rows, and the filter is the current one.
        dialog.CreateFilterClick();
        EXPECT_TRUE(dialog.SearchPerformed());
        EXPECT_EQ(dialog.FilterNameEdit()->text(), QStringLiteral("Apples"));
    });
    TTbGridDBTableView* view = controller->displayer().TbGrid()->GridView();
    EXPECT_EQ(pickedNames(*view), QStringList{u"Apple"_s});
    EXPECT_EQ(controller->displayer().Filter()->GetCurrentFilter().FilterCaption, u"Apples"_s);

    runSearch(sdmFull, [&](TSharedSearchDialog& dialog) {
        dialog.SearchEdit()->setEditText(QStringLiteral("h*"));
        dialog.Search();
        dialog.FilterNameEdit()->setText(QStringLiteral("Apples"));
        dialog.CreateFilterClick();
        EXPECT_FALSE(dialog.NeedCreateFilter());
        EXPECT_EQ(dialog.FilterNameEdit()->property("hint").toString(),
            u"Filter with this name already exists"_s);
        // Captions are compared with regard to case, so "APPLES" is a new name beside "Apples".
        dialog.FilterNameEdit()->setText(QStringLiteral("APPLES"));
        dialog.CreateFilterClick();
        EXPECT_TRUE(dialog.NeedCreateFilter());
    });
    EXPECT_EQ(controller->displayer().Filter()->Filters().size(), 3);  // All and the two

    // The window closes and opens again: the current filter is back and applied.
    controller->displayer().Filter()->SetCurrentFilter(
        controller->displayer().Filter()->Filters().at(1).FilterName);
    // Index 1 is "Apples", after All at 0 and before "APPLES" at 2. A filter is selected by its
    // FilterName, not by the caption the user typed.
    EXPECT_EQ(pickedNames(*view), QStringList{u"Apple"_s});
    window->controller.reset();
    // SetUp emptied this setting, so a value found here was stored by this test's own controller.
    EXPECT_FALSE(shop->profile->GetCustomSetting(QStringLiteral("TManufacturerTestDisplayerFilter"))
                     .isEmpty());
    controller = window->open();
    EXPECT_EQ(controller->displayer().Filter()->GetCurrentFilter().FilterCaption, u"Apples"_s);
    // The grid is fetched again from the new controller, because the view pointer above came from
    // the one that was reset.
    EXPECT_EQ(pickedNames(*controller->displayer().TbGrid()->GridView()), QStringList{u"Apple"_s});
}

TEST_P(SearchDialogTest, Screenshot)
{
    window->open();
    window->show();
    runSearch(sdmFull, [&](TSharedSearchDialog& dialog) {
        dialog.resize(900, 650);
        dialog.SearchEdit()->setEditText(QStringLiteral("*"));
        dialog.Search();
        // Gives the dialog time to lay out and paint its rows before it is grabbed.
        pickerWaitFor(200);
        // The schema is part of the name, so the two runs do not overwrite each other's picture.
        // The picture is only saved, not compared with anything.
        const QString file = testOutputDir() + QStringLiteral("/search-dialog-")
            + (GetParam() == OpenCart::V2302 ? QStringLiteral("2302") : QStringLiteral("3038"))
            + QStringLiteral(".png");
        EXPECT_TRUE(dialog.grab().save(file)) << file.toStdString();
        dialog.reject();
    });
}

// The last argument names the runs, as in BothSchemas/SearchDialogTest.Screenshot/OpenCart2302.
// Whatever is not V2302 is named OpenCart3038, so a third schema needs a name of its own here:
// GoogleTest does not accept duplicates.
INSTANTIATE_TEST_SUITE_P(BothSchemas, SearchDialogTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& info) {
        return info.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                             : std::string("OpenCart3038");
    });

// ---- popup edits ----

class ColourHelper : public TSharedHelperEditPropCheckComboBoxBase {
public:
    ColourHelper()
    {
        // The caption comes first, then the value. The values 3, 7 and 9 differ from the positions
        // 0, 1 and 2, so mixing up the two would show in the tests.
        AddItem(QStringLiteral("Red"), QStringLiteral("3"));
        AddItem(QStringLiteral("Blue"), QStringLiteral("7"));
        AddItem(QStringLiteral("Green"), QStringLiteral("9"));
    }
};

TEST(PopupEditTest, CheckListTextsValuesAndPosting)
{
    ColourHelper helper;
    TTbPopupEditPropertiesCheckComboBox properties;
    helper.Initialize(&properties);
    struct Case {
        QString value;
        QString text;
    };
    // Texts follow the order of the items, not of the value: "9,3" reads Red,Green. A value
    // without an item is left out, so "4" alone shows the same text as an empty value.
    for (const Case& c :
        QList<Case>{{u"3,7"_s, u"[2 Selected] Red,Blue"_s}, {u""_s, u"Nothing selected"_s},
            {u"9,3"_s, u"[2 Selected] Red,Green"_s}, {u"4"_s, u"Nothing selected"_s}})
        EXPECT_EQ(properties.displayText(c.value), c.text) << c.value.toStdString();

    QWidget host;
    // The host owns the edit and deletes it. The helper and the properties are declared earlier
    // and so outlive both.
    auto* edit = new TTbPopupEdit(&host, &properties);
    QList<QVariant> posts;
    edit->SetOnPost([&](const QVariant& value) { posts.append(value); });
    edit->SetEditValue(QStringLiteral("3,7"));
    EXPECT_EQ(edit->TextToDisplay(), u"[2 Selected] Red,Blue"_s);
    host.show();

    // Closing without a change posts nothing.
    edit->DropDown();
    ASSERT_TRUE(edit->PopupVisible());
    edit->ClosePopup();
    // Posting happens on leaving the edit, not on closing the popup, so the check for no posts
    // comes after this call. Setting the value from code above did not post either.
    edit->DoExit();
    EXPECT_TRUE(posts.isEmpty());

    // Checking Green by keyboard, closing and leaving posts 3,7,9 once.
    edit->DropDown();
    QTreeWidget* list = helper.TreeList();
    // Index 2 is Green, the third item added.
    list->setCurrentItem(list->topLevelItem(2));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the row is checked by the time the popup
    // closes, and the event can live on the stack.
    QApplication::sendEvent(list, &space);
    edit->ClosePopup();
    EXPECT_EQ(edit->EditValue().toString(), u"3,7,9"_s);
    EXPECT_EQ(edit->TextToDisplay(), u"[3 Selected] Red,Blue,Green"_s);
    // Closing the popup has changed the edit's value and text, but the post still waits for the
    // exit.
    EXPECT_TRUE(posts.isEmpty());
    edit->DoExit();
    EXPECT_EQ(posts, QList<QVariant>{QStringLiteral("3,7,9")});
    // A second exit with no change in between must not post the same value again.
    edit->DoExit();
    EXPECT_EQ(posts.size(), 1);

    // The buttons above the list check and uncheck every row.
    helper.CheckAll(false);
    QVariant value;
    helper.GetValue(value);
    EXPECT_EQ(value.toString(), u""_s);
    helper.CheckAll(true);
    helper.GetValue(value);
    EXPECT_EQ(value.toString(), u"3,7,9"_s);
}

TEST(PopupEditTest, DisplayTextsAreCachedUntilReinitAndTheSizeSettings)
{
    ColourHelper helper;
    TTbPopupEditPropertiesController& controller = *helper.TbPopupEditPropertiesController();
    QString text;
    controller.GetDisplayText(QStringLiteral("3"), text);
    controller.GetDisplayText(QStringLiteral("3"), text);
    // Two requests for the same value cost one computation. Reinit drops the cached text but not
    // the counter, which therefore reaches 2 below.
    EXPECT_EQ(controller.DisplayTextsComputed(), 1);
    controller.Reinit();
    controller.GetDisplayText(QStringLiteral("3"), text);
    EXPECT_EQ(controller.DisplayTextsComputed(), 2);

    struct Case {
        QString settings;
        int height;
        int width;
    };
    // The settings read "height,width", and -1 means no size given. Each part is parsed on its
    // own, so "300,abc" still sets the height to 300, but without a comma, as in "300", neither is
    // taken.
    for (const Case& c : QList<Case>{{u"300"_s, -1, -1}, {u"300,abc"_s, 300, -1},
             {u"250,420"_s, 250, 420}, {u"x,"_s, -1, -1}}) {
        // A new controller for each case, so that no size is left over from the case before.
        TTbPopupEditPropertiesController fresh(nullptr);
        fresh.SetSettings(c.settings);
        EXPECT_EQ(fresh.PopupWindowHeight(), c.height) << c.settings.toStdString();
        EXPECT_EQ(fresh.PopupWindowWidth(), c.width) << c.settings.toStdString();
    }
    TTbPopupEditPropertiesController kept(nullptr);
    kept.SetSettings(QStringLiteral("250,420"));
    EXPECT_EQ(kept.Settings(), u"250,420"_s);
}

}  // namespace
}  // namespace tb::test
