// The list spine offscreen on the test server, on both shop schemas: a test
// entity window over the manufacturers (a read model, a minimal editor) with
// its controller, grid displayer, filter and page bars and binder.
#include "app/StringConstants.h"
#include "foundation/Base64.h"
#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "model/OCModelGetDataBase.h"
#include "platform/mysql/MySqlMonitor.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "support/ModelTestSupport.h"
#include "ui/ColumnList.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/DisplayerFilter.h"
#include "ui/DisplayerPagination.h"
#include "ui/EditorBinder.h"
#include "ui/EntityEditor.h"
#include "ui/ManufacturerTestWindow.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TbBarManager.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <mutex>

namespace tb::test {
namespace {

// The statements the monitor sees while it lives.
class StatementLog {
public:
    // The hook holds a pointer to this object, so the log has to stay in place until its
    // destructor takes the hook away.
    StatementLog()
    {
        setMySqlMonitorHook([this](const TMySqlStatement& s) {
            // The same lock guards take, so statements may be added on one thread while the test
            // empties the list on another.
            std::lock_guard lock(mutex_);
            sql_.append(s.sql());
        });
    }
    ~StatementLog() { setMySqlMonitorHook({}); }
    // Hands over the statements and leaves the list empty, so a second call returns only what came
    // in since.
    QStringList take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(sql_, {});
    }

private:
    std::mutex mutex_;
    QStringList sql_;
};

// Keeps the event loop running for at least the given time. Delayed refreshes and editor loads
// depend on timers, which would not fire during a plain sleep.
void waitFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Reads the rows the grid model holds, in their order. With paging on, that is the current page
// and not the whole table.
QStringList names(TTbGridDBTableView& view)
{
    QStringList result;
    for (int row = 0; row < view.gridModel().rowCount(); ++row)
        result.append(view.gridModel().value(row, QStringLiteral("name")).toString());
    return result;
}

class ListSpineTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        // The shop comes first, because the captions and the window both need it.
        shop = std::make_unique<Shop>(GetParam());
        // The column captions come from the program's caption store, as in the program.
        shop->ci.SetFieldCaptions(constants.csFieldsCaptions());
        // Building the window does not yet read the settings; open does. They can therefore still
        // be cleared below, or filled by a test, before the controller sees them.
        window = std::make_unique<TestWindow>(*shop);
        // Every test starts from nothing stored.
        for (const char* key : {"ControllerTestManufacturerDisplayerColumnList",
                 "TManufacturerTestDisplayerPagination", "TManufacturerTestDisplayerFilter"})
            shop->profile->SetCustomSetting(QString::fromLatin1(key), {});
    }
    void TearDown() override
    {
        // The window goes before the shop it was built on, and the caption pointer is cleared
        // while the captions it refers to still exist.
        window.reset();
        shop->ci.SetFieldCaptions(nullptr);
    }

    // Declared first and so destroyed last, as the shop is given a pointer to captions from it.
    TdmStringConstants constants;
    std::unique_ptr<Shop> shop;
    std::unique_ptr<TestWindow> window;
};

TEST_P(ListSpineTest, ShowsTheFixtureRowsAndPagesThem)
{
    ManufacturerTestController* controller = window->open();
    window->show();
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    EXPECT_EQ(names(view),
        (QStringList{QStringLiteral("HTC"), QStringLiteral("Palm"),
            QStringLiteral("Hewlett-Packard"), QStringLiteral("Apple"), QStringLiteral("Canon"),
            QStringLiteral("Sony")}));
    TDisplayerPagination& pages = *controller->displayer().Pagination();
    EXPECT_EQ(pages.RowsPerPage(), 0);  // ALL until a page size is stored

    // Six rows at two a page give three pages, the last one holding rows five and six.
    pages.SetRowsPerPage(2);
    pages.RowsPerPageChanged();
    EXPECT_EQ(pages.PageCount(), 3);
    EXPECT_EQ(pages.PagesText(), QStringLiteral("of 3 pages"));
    EXPECT_EQ(pages.TotalText(), QStringLiteral("Total 6 records are found"));
    EXPECT_EQ(names(view), (QStringList{QStringLiteral("HTC"), QStringLiteral("Palm")}));
    pages.SetCurrentPage(3);
    EXPECT_EQ(names(view), (QStringList{QStringLiteral("Canon"), QStringLiteral("Sony")}));
    pages.SetCurrentPage(4);  // beyond the last page: ignored
    EXPECT_EQ(pages.CurrentPage(), 3);
}

TEST_P(ListSpineTest, AHeaderClickSortsOnTheServerFromPageOne)
{
    ManufacturerTestController* controller = window->open();
    TDisplayerPagination& pages = *controller->displayer().Pagination();
    pages.SetRowsPerPage(2);
    pages.RowsPerPageChanged();
    // Leaves page one on purpose, so that the return to it after the click can be seen.
    pages.SetCurrentPage(2);
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    // Created only now, so the statements from opening and paging are not in the log.
    StatementLog log;
    view.ClickHeader(view.GetColIdx(QStringLiteral("name")));
    // The click only schedules the refresh; the rows change once the event loop has run.
    EXPECT_TRUE(controller->displayer().IsDelayedRefreshPending());
    waitFor(250);
    QStringList selects;
    for (const QString& sql : log.take()) {
        // A refresh also counts the records. That statement carries rec_count and is left out, so
        // exactly one select for the rows should remain.
        if (sql.contains(QStringLiteral("ORDER BY")) && !sql.contains(QStringLiteral("rec_count")))
            selects.append(sql);
    }
    ASSERT_EQ(selects.size(), 1) << selects.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(selects.first().contains(QStringLiteral("ORDER BY `name`")))
        << selects.first().toStdString();
    // Takes the text after the last LIMIT. On page one it is just the page size, 2, with or
    // without a semicolon; an offset for a later page would make it longer and fail the check.
    const QString limit = selects.first().section(QStringLiteral(" LIMIT "), -1);
    EXPECT_TRUE(limit == QStringLiteral("2") || limit == QStringLiteral("2;"))
        << selects.first().toStdString();
    EXPECT_EQ(pages.CurrentPage(), 1);
    EXPECT_EQ(names(view), (QStringList{QStringLiteral("Apple"), QStringLiteral("Canon")}));
    // A second click on the same header reverses the order, so the first page now holds the last
    // two names.
    view.ClickHeader(view.GetColIdx(QStringLiteral("name")));
    waitFor(250);
    EXPECT_EQ(names(view), (QStringList{QStringLiteral("Sony"), QStringLiteral("Palm")}));
}

TEST_P(ListSpineTest, SelectingThreeRowsLoadsTheEditorOnceAfterTheSelectionSettles)
{
    ManufacturerTestController* controller = window->open();
    window->show();
    TestEditor& editor = controller->editor();
    // The first load after opening, and nothing pending behind it.
    QElapsedTimer opening;
    opening.start();
    // Waits for the first load instead of a fixed time, but gives up after ten seconds so that a
    // missing load cannot hang the test.
    while (editor.edits == 0 && opening.elapsed() < 10000)
        waitFor(20);
    // One full delay and a little more, so a load still on its way is counted in the starting
    // number and not blamed on the selection.
    waitFor(TEditorBinderBase::kEditDelayMs + 200);
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    const int before = editor.edits;
    // The edit delay is measured in real time: where the machine stalled the
    // test for longer than the delay between two changes, the editor may
    // rightly load in between. Each such gap allows one load more.
    QElapsedTimer sinceChange;
    int stalls = 0;
    // Makes one change, then pauses with the event loop running. The planned pauses are shorter
    // than the edit delay, so a pause that measures as long as the delay was a stall.
    const auto change = [&](const auto& doChange, int pauseMs) {
        doChange();
        sinceChange.restart();
        waitFor(pauseMs);
        if (sinceChange.elapsed() >= TEditorBinderBase::kEditDelayMs)
            ++stalls;
    };
    change(
        [&] {
            view.selectionModel()->clearSelection();
            view.SetFocusedRow(1);
            view.SelectRow(1, true);
        },
        200);
    change([&] { view.SelectRow(2, true); }, 200);
    change([&] { view.SelectRow(4, true); }, 300);  // 300 ms after the last change: nothing yet
    // Without a stall no load may have happened yet, as each change starts the delay again.
    EXPECT_LE(editor.edits, before + stalls);
    // The settled selection itself accounts for one load. With no stalls the two bounds below
    // meet, and exactly one load is accepted.
    const int settled = before + 1 + stalls;
    while (editor.edits < before + 1 && sinceChange.elapsed() < 10000)
        waitFor(20);
    // Leaves time for a surplus load to show up before the count is checked.
    waitFor(200);
    EXPECT_GE(editor.edits, before + 1);
    EXPECT_LE(editor.edits, settled);
    // Rows 1, 2 and 4 are Palm, Hewlett-Packard and Canon, with the ids 6, 7 and 9.
    EXPECT_EQ(editor.ids.ToString(), QStringLiteral("6,7,9"));
    EXPECT_EQ(controller->BarButtonEdit()->text(), QStringLiteral("Edit (3)"));
    EXPECT_EQ(controller->BarButtonDelete()->text(), QStringLiteral("Delete (3)"));
    EXPECT_EQ(controller->BarButtonEdit()->toolTip(), QStringLiteral("Edit (3) (Ctrl+E)"));
    EXPECT_TRUE(controller->BarButtonEdit()->isEnabled());
    // The question ends up in the editor's list of confirmations, where its text and the count can
    // be compared.
    controller->DeleteClick();
    EXPECT_EQ(editor.confirmations,
        QStringList{QStringLiteral("Are you sure you want to delete 3 selected records ?")});
}

TEST_P(ListSpineTest, ASubscribedEntityChangeRefreshesAfterATenthOfASecond)
{
    ManufacturerTestController* controller = window->open();
    int refreshes = 0;
    // This callback takes the place of the one in use, so it calls the controller's AfterRefresh
    // itself to keep the normal work after a refresh going.
    controller->displayer().SetOnAfterRefreshData([&](QObject* s) {
        ++refreshes;
        controller->AfterRefresh(s);
    });
    // The controller does not follow this entity, so nothing may be scheduled. The 200 ms that
    // follow are twice the refresh delay and would reveal a refresh all the same.
    PubSubEntityChange()->PublishNow({105});
    EXPECT_FALSE(controller->displayer().IsDelayedRefreshPending());
    waitFor(200);
    EXPECT_EQ(refreshes, 0);

    // Written straight to the database, so the grid can learn of the row only by refreshing.
    shop->db.exec(QStringLiteral(
        "INSERT INTO oc_manufacturer (name, image, sort_order) VALUES ('Zeiss', '', 3)"));
    const int cancels = controller->editor().cancels;
    // Two entities in one publication still lead to a single refresh.
    PubSubEntityChange()->PublishNow({7, 101});
    EXPECT_TRUE(controller->displayer().IsDelayedRefreshPending());
    // The editor is cancelled at once, while the refresh is still waiting.
    EXPECT_EQ(controller->editor().cancels, cancels + 1);
    // Checked at 50 ms, before the tenth of a second is over, and again at about 200 ms, after it.
    waitFor(50);
    EXPECT_EQ(refreshes, 0);
    waitFor(150);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(names(*controller->displayer().TbGrid()->GridView()).last(), QStringLiteral("Zeiss"));
}

TEST_P(ListSpineTest, ColumnListPaginationAndFilterSettingsRoundTripByteForByte)
{
    // Encoded twice: first the list of columns by itself, then the whole line with its name and
    // line end.
    const QString columns = EncodeBase64(QStringLiteral("SkippedColumns=")
        + EncodeBase64(QStringLiteral("sort_order")) + QStringLiteral("\r\n"));
    const QString pagination = EncodeBase64(QStringLiteral("RowsPerPage=50\r\n"));
    const QString searchOptions = QStringLiteral("c2VhcmNo");
    // A custom filter is stored as name, caption and search options with a separator between them.
    // The name picks the current filter, while the caption is what the user sees.
    const QString custom = EncodeBase64(
        QStringLiteral("Mine|*CUSTOMFILTERFIELDSEPARATOR*|My filter|*CUSTOMFILTERFIELDSEPARATOR*|")
        + searchOptions);
    const QString filter = EncodeBase64(QStringLiteral("TDisplayerWithSearchFilterCustomFilters=")
        + custom + QStringLiteral("\r\nTDisplayerWithSearchFilterFilterName=Mine\r\n"));
    TConfigItem& profile = *shop->profile;
    // The settings have to be in the profile before open, which reads them.
    profile.SetCustomSetting(
        QStringLiteral("ControllerTestManufacturerDisplayerColumnList"), columns);
    profile.SetCustomSetting(QStringLiteral("TManufacturerTestDisplayerPagination"), pagination);
    profile.SetCustomSetting(QStringLiteral("TManufacturerTestDisplayerFilter"), filter);

    ManufacturerTestController* controller = window->open();
    ManufacturerTestDisplayer& displayer = controller->displayer();
    EXPECT_EQ(displayer.Pagination()->RowsPerPage(), 50);
    EXPECT_EQ(displayer.Filter()->GetCurrentFilter().FilterCaption, QStringLiteral("My filter"));
    EXPECT_TRUE(displayer.ColumnList()->IsSkipped(QStringLiteral("sort_order")));
    // A skipped optional column is neither shown nor fetched; the id always is.
    EXPECT_FALSE(displayer.ModelGetData().DataFields().contains(QStringLiteral("sort_order")));
    // Column 2 is sort_order, after the id and the name.
    EXPECT_TRUE(displayer.TbGrid()->GridView()->isColumnHidden(2));
    // The settings are compared only when the controller is gone, so that anything it writes while
    // open or on closing is included.
    window->controller.reset();
    EXPECT_EQ(
        profile.GetCustomSetting(QStringLiteral("ControllerTestManufacturerDisplayerColumnList")),
        columns);
    EXPECT_EQ(profile.GetCustomSetting(QStringLiteral("TManufacturerTestDisplayerPagination")),
        pagination);
    EXPECT_EQ(profile.GetCustomSetting(QStringLiteral("TManufacturerTestDisplayerFilter")), filter);

    // Nothing stored: no skipped columns, ALL, the first filter.
    for (const char* key : {"ControllerTestManufacturerDisplayerColumnList",
             "TManufacturerTestDisplayerPagination", "TManufacturerTestDisplayerFilter"})
        profile.SetCustomSetting(QString::fromLatin1(key), {});
    window->open();
    window->controller.reset();
    // An empty list is stored as a marker and not as nothing. It begins with a colon, which is not
    // a Base64 character, so it cannot be mistaken for an encoded list.
    EXPECT_EQ(DecodeBase64(profile.GetCustomSetting(
                  QStringLiteral("ControllerTestManufacturerDisplayerColumnList"))),
        QStringLiteral("SkippedColumns=:ThereAreNoSkippedColumnsForThisDisplayer\r\n"));
    EXPECT_EQ(DecodeBase64(
                  profile.GetCustomSetting(QStringLiteral("TManufacturerTestDisplayerPagination"))),
        QStringLiteral("RowsPerPage=0\r\n"));
}

TEST_P(ListSpineTest, FilterRowTextsAreLiteralsOfTheirColumn)
{
    ManufacturerTestController* controller = window->open();
    ManufacturerTestDisplayer& displayer = controller->displayer();
    TTbGridDBTableView& view = *displayer.TbGrid()->GridView();
    displayer.TbGrid()->SetFilterRowVisible(true);
    struct Case {
        const char* text;
        QStringList expected;
    };
    // None of the fixture names contains a percent sign, an underscore, a quote or a bar, so these
    // texts must find nothing. HEWLETT shows that case is ignored.
    const QList<Case> cases = {
        {"an", {QStringLiteral("Canon")}},
        {"%", {}},  // a percent sign is a character, not "anything"
        {"_", {}},
        {"' OR '1'='1", {}},
        {"|", {}},
        {"HEWLETT", {QStringLiteral("Hewlett-Packard")}},
    };
    // Each text replaces the one before, and the rows are read without waiting, as the filter row
    // applies its text immediately.
    for (const Case& c : cases) {
        displayer.TbGrid()->FilterRow()->SetText(
            QStringLiteral("name"), QString::fromLatin1(c.text));
        EXPECT_EQ(names(view), c.expected) << c.text;
    }
    // Gives Palm, id 6, a name with both wildcard characters. The empty results above show that
    // they do not match everything; this one shows that they still match themselves.
    shop->db.exec(
        QStringLiteral("UPDATE oc_manufacturer SET name = '50% off_' WHERE manufacturer_id = 6"));
    displayer.TbGrid()->FilterRow()->SetText(QStringLiteral("name"), QStringLiteral("0% off_"));
    EXPECT_EQ(names(view), QStringList{QStringLiteral("50% off_")});
}

TEST_P(ListSpineTest, SettingLookupsReadTheShopsConfiguration)
{
    TModelGetDataSetting& settings = TModelGetDataSetting::GetInstance(window.get());
    EXPECT_EQ(
        settings.GetSettingValue(QStringLiteral("config_name")), QStringLiteral("Your Store"));
    // Passing 0 gives the same as the short form. For 5 there is no such setting, and the result
    // is empty instead of falling back to the value for 0.
    EXPECT_EQ(
        settings.GetSettingValue(0, QStringLiteral("config_name")), QStringLiteral("Your Store"));
    EXPECT_EQ(settings.GetSettingValue(5, QStringLiteral("config_name")), QString());
    EXPECT_EQ(settings.GetSettingValue(QStringLiteral("no_such_key")), QString());
    EXPECT_EQ(TOCCartSettings::GetInstance(window.get()).DefaultCustomerGroupID(), 1);
    shop->db.exec(QStringLiteral(
        "UPDATE oc_setting SET value = 'x' WHERE `key` = 'config_customer_group_id'"));
    // A separate object, because the shared instance has already answered once and might keep its
    // value.
    TOCCartSettings fresh(window.get());
    // Text that is not a number gives 0 and not an error.
    EXPECT_EQ(fresh.DefaultCustomerGroupID(), 0);
}

TEST_P(ListSpineTest, ColumnsAreCaptionedFromTheFieldCaptions)
{
    // The field captions were set in SetUp before the window was built; here they arrive in the
    // grid in column order.
    ManufacturerTestController* controller = window->open();
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    QStringList captions;
    for (int i = 0; i < view.ColumnCount(); ++i)
        captions << view.Column(i)->caption();
    EXPECT_EQ(captions,
        QStringList({QStringLiteral("Manufacturer ID"), QStringLiteral("Name"),
            QStringLiteral("Sort Order")}));
}

TEST_P(ListSpineTest, Screenshot)
{
    ManufacturerTestController* controller = window->open();
    window->show();
    TDisplayerPagination& pages = *controller->displayer().Pagination();
    pages.SetRowsPerPage(2);
    pages.RowsPerPageChanged();
    controller->displayer().TbGrid()->SetFilterRowVisible(true);
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    view.SelectRow(0, true);
    view.SelectRow(1, true);
    // Gives the delayed work after the selection time to finish before the picture is taken.
    waitFor(700);
    // The schema is part of the name, so the second run does not overwrite the first one's
    // picture.
    const QString file = testOutputDir() + QStringLiteral("/list-spine-")
        + (GetParam() == OpenCart::V2302 ? QStringLiteral("2302") : QStringLiteral("3038"))
        + QStringLiteral(".png");
    // Only saving is checked; the picture is not compared with anything.
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

TEST(InscriptionTest, LinesAndCounts)
{
    struct Case {
        const char* text;
        int count;
        const char* caption;
        const char* hint;
    };
    // The first line is the caption for a count of 0 or 1, the second the one for more, with %d
    // replaced by the count. Lines three and four do the same for the hint; without them the hint
    // repeats the caption. So 5 gives Edit 5 and Hint 5, and the shortcut is added to the hint
    // alone.
    for (const Case& c : QList<Case>{{"Edit\nEdit (%d)", 3, "Edit (3)", "Edit (3) (Ctrl+E)"},
             {"Edit\nEdit (%d)", 1, "Edit", "Edit (Ctrl+E)"},
             {"Edit\nEdit (%d)", 0, "Edit", "Edit (Ctrl+E)"},
             {"Edit one\nEdit %d\nHint one\nHint %d", 5, "Edit 5", "Hint 5 (Ctrl+E)"}}) {
        TInscription inscription;
        ParseInscription(inscription, QString::fromLatin1(c.text));
        // Declared before the items, which are given its address, so that it is destroyed after
        // them.
        QAction action;
        TDynamicBarItems items;
        items.AddDynamicBarItem(&action, inscription, ShortCutText(Qt::Key_E, Qt::ControlModifier));
        items.SetProperties(c.count);
        EXPECT_EQ(action.text(), QString::fromLatin1(c.caption)) << c.text;
        EXPECT_EQ(action.toolTip(), QString::fromLatin1(c.hint)) << c.text;
    }
    // Without a modifier only the key is named; the parentheses are part of the returned text.
    EXPECT_EQ(ShortCutText(Qt::Key_Delete, {}), QStringLiteral("(Delete)"));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ListSpineTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must
        // differ from each other.
        return info.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                             : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::test
