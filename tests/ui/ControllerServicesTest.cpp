// The entity controller's shared buttons (export, import, mass change,
// copy, paste, clone, reports, stored SQL, add-ons) offscreen on both shop
// schemas, over the test manufacturers list, against stand-ins of the
// services whose real dialogs are not built yet: which buttons exist, and
// what each flow hands its service and does with the answer.
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/EditorBinder.h"
#include "ui/FakeControllerServices.h"
#include "ui/ManufacturerTestWindow.h"
#include "ui/SharedDisplayerBase.h"
#include "ui/TbBarManager.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// What the controller's class hooks answer.
struct ControllerHooks {
    // An empty class name means the controller does not offer that button, so default-constructed
    // hooks leave only the base buttons on the bar.
    QString copyModel;
    QString pasteModel;
    QString exportModel;
    QString importModel;
    QString massChangerModel;
    TCustomReportRelation reportRelation = crrNoRelation;
    QString reportParam;
    TCustomSqlRelation customSqlRelation = csrNone;
    QString customSqlParam;
    // Zero or more goes to AddAddonsButton as it is; the 3 of EveryHook comes back in the
    // service's call "add-ons of 3".
    int addonsForm = -1;  // -1: no add-ons menu
};

// One set of answers shared by the tests and the controllers they open. It is returned by
// reference, so a test changes the answers by assigning to it, and it has to do so before Open,
// because the buttons are decided while the controller is built. Being static, it outlives a test,
// which is why SetUp fills it and TearDown empties it.
ControllerHooks& CurrentHooks()
{
    static ControllerHooks hooks;
    return hooks;
}

// Returns a fresh copy, so a case can clear one field without touching the others. The values are
// given by position and must stay in the order in which ControllerHooks declares its fields.
ControllerHooks EveryHook()
{
    return {QStringLiteral("TModelCopyDataTest"), QStringLiteral("TModelPasteDataTest"),
        QStringLiteral("TModelExportDataTest"), QStringLiteral("TModelImportDataTest"),
        QStringLiteral("TModelMassChangerTest"), crrProductsRelation,
        QStringLiteral("/*TEST_ID_LIST*/"), csrManufacturers, QStringLiteral("man.SelMan"), 3};
}

// Each override reads CurrentHooks at the moment it is called and keeps no copy, so one controller
// class serves all the cases, and a change of the hooks also reaches a controller that is already
// open.
class HookedController : public ManufacturerTestController {
public:
    using ManufacturerTestController::ManufacturerTestController;
    QString ClassName() const override { return QStringLiteral("TControllerHookedTest"); }
    // Grows by one with each AfterRefresh and is not set back between steps; tests compare it with
    // a value taken before the step.
    int refreshes = 0;

protected:
    QString GetCopyModelClass() const override { return CurrentHooks().copyModel; }
    QString GetPasteModelClass() const override { return CurrentHooks().pasteModel; }
    QString GetExportModelClass() const override { return CurrentHooks().exportModel; }
    QString GetImportModelClass() const override { return CurrentHooks().importModel; }
    QString GetMassChangerModelClass() const override { return CurrentHooks().massChangerModel; }
    TCustomReportRelation GetReportRelation() const override
    {
        return CurrentHooks().reportRelation;
    }
    QString GetReportIdListParamName() const override { return CurrentHooks().reportParam; }
    TCustomSqlRelation CustomSqlRelation() const override
    {
        return CurrentHooks().customSqlRelation;
    }
    QString GetCustomSqlParamName() const override { return CurrentHooks().customSqlParam; }
    // The add-ons menu is made from inside this hook, after the base class has made the reports
    // menu. It therefore depends on the reports as well: where the report relation or its
    // parameter is missing, the tests expect no add-ons menu, even with addonsForm at 3.
    QMenu* AddReportsButton() override
    {
        QMenu* reports = ManufacturerTestController::AddReportsButton();
        if (CurrentHooks().addonsForm >= 0)
            AddAddonsButton(CurrentHooks().addonsForm);
        return reports;
    }
    // Counts before the base class handles the refresh, so a wait on the counter is tied to the
    // refresh itself and not to what the base handler does.
    void AfterRefresh(QObject* Sender) override
    {
        ++refreshes;
        ManufacturerTestController::AfterRefresh(Sender);
    }
};

// Runs each test once per shop schema. Open, Select, Items and Item work on the one controller
// held here, so Open has to come before the others.
class ControllerServicesTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        window = std::make_unique<TestWindow>(*shop);
        CurrentHooks() = EveryHook();
    }
    void TearDown() override
    {
        // The controller goes first because it was built on the window's editor panel and list;
        // the window must still exist while the controller is taken down. Both go before the fake
        // services, which are a plain member and live until the fixture itself is destroyed.
        controller.reset();
        window.reset();
        CurrentHooks() = {};
    }
    // The fixture keeps ownership and the caller gets a bare pointer, valid until the next Open or
    // reset. On a second Open the new controller is built before the assignment destroys the old
    // one, so a test that needs them one after the other resets first.
    HookedController* Open()
    {
        controller = MakeController<HookedController>(
            window.get(), nullptr, window->editorPanel, window->list);
        return controller.get();
    }
    QString Items() const
    {
        QToolBar* bar = controller->Displayer()->BarManager()->MainBar();
        // If Refresh is not on the bar, indexOf gives -1 and mid returns the whole text, so the
        // comparison fails and shows everything that was there.
        const QString all = ShownItems(bar->actions());
        // From Refresh on: the list's own column and filter items come first.
        return all.mid(all.indexOf(QStringLiteral("RefreshEntityButton")));
    }
    QAction* Item(const QString& AName) const
    {
        return controller->Displayer()->BarManager()->FindItem(AName);
    }
    // The interval of the list's delayed refresh that is waiting; -1 for none.
    int PendingRefresh() const
    {
        // Looks through all timers below the displayer and takes the first that is both running
        // and single-shot; repeating timers are passed over. The result is the interval the timer
        // was started with, not the time left, so it can be compared exactly with 100 or 500.
        for (QTimer* timer : controller->Displayer()->findChildren<QTimer*>())
            if (timer->isActive() && timer->isSingleShot())
                return timer->interval();
        return -1;
    }
    // Selects the rows of the manufacturers in the list, and the editor
    // loads them, as after a click.
    void Select(std::initializer_list<int> AIds)
    {
        TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
        // Starts from nothing selected, so the selection afterwards is exactly the given ids, and
        // an empty list means no selection.
        view.selectionModel()->clearSelection();
        for (int id : AIds)
            for (int row = 0; row < view.gridModel().rowCount(); ++row)
                if (view.gridModel().value(row, QStringLiteral("manufacturer_id")).toInt() == id)
                    view.SelectRow(row, true);
        // Loads the editor directly, so that its ids are up to date when Select returns and the
        // next step need not wait.
        controller->Binder()->LoadEditor(false);
        // An id that is not in the list selects no row and makes the counts differ here. ASSERT
        // leaves only this helper; the calling test is marked as failed but goes on.
        ASSERT_EQ(controller->editor().ids.Count(), qsizetype(AIds.size()));
    }

    std::unique_ptr<Shop> shop;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<HookedController> controller;
    FakeControllerServices services;
};

// Builds a new controller for each combination of hooks and services and compares the whole bar as
// text, then takes the services away from a living controller and runs each flow without them.
TEST_P(ControllerServicesTest, AButtonExistsExactlyWhenItsClassIsNamedAndItsServiceRegistered)
{
    // The expected text is this followed by the case's own items, which is why those start with "
    // | " or are empty.
    const QString base = QStringLiteral(
        "RefreshEntityButton | InsertEntityButton EditEntityButton | DeleteEntityButton");
    ControllerHooks noCopy = EveryHook();
    // Only the paste class is cleared, yet Copy, Paste and Clone all go: the three exist together
    // or not at all.
    noCopy.pasteModel.clear();
    ControllerHooks noReportValue = EveryHook();
    noReportValue.reportParam.clear();
    ControllerHooks noReportRelation = EveryHook();
    noReportRelation.reportRelation = crrNoRelation;
    ControllerHooks noCustomSql = EveryHook();
    noCustomSql.customSqlRelation = csrNone;
    const struct {
        const char* name;
        ControllerHooks hooks;
        // An empty {} registers all the services. In "only the dialogs" the second to fourth flags
        // are on, and these give the export, import and mass change buttons.
        FakeControllerServices::TWhich services;
        const char* items;  // after the base buttons
    } cases[] = {
        {"every class, every service", EveryHook(), {},
            " | ExportData | ImportData | MassChanger | CopyData PasteData CloneData | Reports"},
        {"no class", ControllerHooks{}, {}, ""},
        {"no service", EveryHook(), {false, false, false, false, false, false, false}, ""},
        {"only the dialogs", EveryHook(), {false, true, true, true, false, false, false},
            " | ExportData | ImportData | MassChanger"},
        {"copy without paste class", noCopy, {},
            " | ExportData | ImportData | MassChanger | Reports"},
        {"report relation without its value", noReportValue, {},
            " | ExportData | ImportData | MassChanger | CopyData PasteData CloneData"},
        {"report value without its relation", noReportRelation, {},
            " | ExportData | ImportData | MassChanger | CopyData PasteData CloneData"},
        {"no stored SQL relation", noCustomSql, {},
            " | ExportData | ImportData | MassChanger | CopyData PasteData CloneData | Reports"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hooks, services and the report list must all be in place before Open, as the bar is
        // built there.
        CurrentHooks() = c.hooks;
        services.Register(c.services);
        services.Calls.clear();
        // One report is enough to give the Reports menu an entry; a menu without entries is hidden
        // and would be missing from the text.
        services.Reports = {QStringLiteral("Sales")};
        Open();
        EXPECT_EQ(Items(), base + QString::fromLatin1(c.items));
        // The stored SQL and add-on menus wait hidden until their service
        // puts an entry into them.
        const bool customSql = c.services.customSql && c.hooks.customSqlRelation != csrNone;
        // The relation alone decides about the stored SQL button; the parameter name plays no part
        // in it.
        EXPECT_EQ(controller->BarButtonCustomSql() != nullptr, customSql);
        // The controller makes itself known to the stored SQL service only when it has the button,
        // so the toolbar pointer and the button are expected to agree.
        EXPECT_EQ(services.Toolbar == controller.get(), customSql);
        // The two report conditions are here because the add-ons button is added from
        // AddReportsButton. In the case "report relation without its value" addonsForm is 3 and
        // the service is registered, but no add-ons menu is expected.
        const bool addons = c.services.plugins && c.hooks.addonsForm >= 0
            && c.hooks.reportRelation != crrNoRelation && !c.hooks.reportParam.isEmpty();
        EXPECT_EQ(controller->AddonsMenu() != nullptr, addons);
        EXPECT_EQ(services.Calls.contains(QStringLiteral("add-ons of 3")), addons);
        // Destroyed here and not by the next Open, so that the check below sees the service
        // without any controller.
        controller.reset();
        // A controller that is gone is no longer the stored SQL's toolbar.
        EXPECT_EQ(services.Toolbar, nullptr);
    }

    // Services taken away after the buttons were built: every flow does
    // nothing, and nothing breaks.
    CurrentHooks() = EveryHook();
    services.Register();
    services.Reports = {QStringLiteral("Sales")};
    Open();
    // Registers again with all flags off while the controller and its buttons stay, so each flow
    // has to look for its service when it runs and not rely on the one it was built with.
    services.Register({false, false, false, false, false, false, false});
    services.Calls.clear();
    Select({6});
    for (const char* name : {"ExportData", "ImportData", "MassChanger", "CopyData", "CloneData"})
        Item(QString::fromLatin1(name))->trigger();
    // Called directly, since the Paste item is disabled at this point, as checked below, and a
    // disabled action ignores trigger.
    controller->PasteClick();
    controller->ReportsMenu()->actions().first()->trigger();
    controller->FillReportsMenu(controller->ReportsMenu());
    QString value;
    // The controller answers this from its own selection, so it still works with no service
    // registered.
    EXPECT_TRUE(controller->GetCustomSqlParamValue(QStringLiteral("man.SelMan"), value));
    EXPECT_EQ(value, QStringLiteral("6"));
    EXPECT_EQ(services.Calls, QStringList());
    EXPECT_FALSE(Item(QStringLiteral("PasteData"))->isEnabled());
}

// Runs the flows one after the other on a single controller. For each it compares the calls the
// service received, the refreshes made during the click and the delayed refresh left waiting.
TEST_P(ControllerServicesTest, EachFlowHandsItsDialogTheSelectionAndTheClassesAndFollowsTheAnswer)
{
    services.Register();
    Open();
    // Opening the controller causes a refresh of its own. It must be over before the first case,
    // or it would be counted as the work of a click.
    ASSERT_TRUE(SpinUntil([&] { return controller->refreshes > 0 && PendingRefresh() < 0; }));
    // The cases run in this order and build on each other: selection, clipboard and service
    // answers stay as the last case left them. "A clone" copies 5,8 only because "a copy" selected
    // them, so moving or removing a case changes those after it.
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> click;
        QStringList calls;
        int refreshDelay;  // -1: no delayed refresh
        int refreshesNow;  // refreshes during the click
    } cases[] = {
        {"export",
            [&] {
                // Selected as 9, 6, 7 but expected as 6,7,9: the ids reach the service in
                // ascending order, whatever the order of selection.
                Select({9, 6, 7});
            },
            [&] { Item(QStringLiteral("ExportData"))->trigger(); },
            {QStringLiteral("export TSharedExporterBase TModelExportDataTest TExportView 6,7,9")},
            -1, 0},
        {"an import that ran", [&] { services.ImportRuns = true; },
            [&] { Item(QStringLiteral("ImportData"))->trigger(); },
            {QStringLiteral("import TSharedImporterBase TModelImportDataTest TImportView")}, 100,
            0},
        {"an import closed without importing", [&] { services.ImportRuns = false; },
            [&] { Item(QStringLiteral("ImportData"))->trigger(); },
            {QStringLiteral("import TSharedImporterBase TModelImportDataTest TImportView")}, -1, 0},
        {"a confirmed mass change",
            [&] {
                // A confirmed mass change refreshes within the click itself, one refresh and no
                // timer, whereas an import that ran only starts a timer of 100. The next case
                // keeps the selection made here.
                services.MassChangeApplies = true;
                Select({7, 6});
            },
            [&] { controller->MassChangeClick(); },
            {QStringLiteral("mass change TSharedMassChangerFrame TModelMassChangerTest 6,7")}, -1,
            1},
        {"a mass change not applied", [&] { services.MassChangeApplies = false; },
            [&] { controller->MassChangeClick(); },
            {QStringLiteral("mass change TSharedMassChangerFrame TModelMassChangerTest 6,7")}, -1,
            0},
        {"a mass change without a selection", [&] { Select({}); },
            [&] { controller->MassChangeClick(); }, {}, -1, 0},
        {"a copy",
            [&] {
                // This selection also serves the paste and clone cases below, which have no setup
                // of their own.
                Select({8, 5});
            },
            [&] { Item(QStringLiteral("CopyData"))->trigger(); },
            {QStringLiteral("copy TModelCopyDataTest 5,8")}, -1, 0},
        {"a paste", nullptr, [&] { Item(QStringLiteral("PasteData"))->trigger(); },
            {QStringLiteral("paste TModelPasteDataTest")}, -1, 1},
        {"a clone", nullptr, [&] { Item(QStringLiteral("CloneData"))->trigger(); },
            {QStringLiteral("copy TModelCopyDataTest 5,8"),
                QStringLiteral("paste TModelPasteDataTest")},
            -1, 1},
        {"a clone whose copy did not run",
            [&] {
                // With the copy failing and the clipboard empty, Clone must stop after its first
                // half: only the copy call is expected, with no paste and no refresh. Both answers
                // stay in force for "a paste with nothing to paste".
                services.CopySucceeds = false;
                services.ClipboardHolds = false;
            },
            [&] { Item(QStringLiteral("CloneData"))->trigger(); },
            {QStringLiteral("copy TModelCopyDataTest 5,8")}, -1, 0},
        {"a paste with nothing to paste", nullptr, [&] { controller->PasteClick(); }, {}, -1, 0},
        {"a stored SQL that changed the shop", nullptr,
            [&] { controller->OnCustomSqlExecuted(QStringLiteral("fix"), cserExec); }, {}, 500, 0},
        {"a stored SQL that showed rows", nullptr,
            [&] { controller->OnCustomSqlExecuted(QStringLiteral("list"), cserOpen); }, {}, -1, 0},
        {"a stored SQL that failed", nullptr,
            [&] { controller->OnCustomSqlExecuted(QStringLiteral("bad"), cserError); }, {}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case given nullptr holds an empty function, and calling that would throw.
        if (c.setUp)
            c.setUp();
        // Cleared after the setup, so that only calls made by the click are compared.
        services.Calls.clear();
        const int before = controller->refreshes;
        c.click();
        EXPECT_EQ(services.Calls, c.calls);
        EXPECT_EQ(controller->refreshes - before, c.refreshesNow);
        // Read straight after the click, before any events are processed, so a timer the click
        // started is still waiting.
        EXPECT_EQ(PendingRefresh(), c.refreshDelay);
        // The cases with a delay expect no refresh during the click, so a higher count can only
        // come from the timer.
        if (c.refreshDelay >= 0) {
            // The delayed refresh comes.
            EXPECT_TRUE(SpinUntil([&] { return controller->refreshes > before; }));
        }
        // Lets any timer run out before the next case, which would otherwise find this one's
        // refresh in PendingRefresh.
        EXPECT_TRUE(SpinUntil([&] { return PendingRefresh() < 0; }));
    }
    // Paste follows the clipboard: enabled once a copy put records on it.
    services.CopySucceeds = true;
    Select({5});
    EXPECT_FALSE(Item(QStringLiteral("PasteData"))->isEnabled());
    Item(QStringLiteral("CopyData"))->trigger();
    EXPECT_TRUE(Item(QStringLiteral("PasteData"))->isEnabled());
    // Copy and Clone, like Edit, follow the selection.
    Select({});
    EXPECT_FALSE(Item(QStringLiteral("CopyData"))->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("CloneData"))->isEnabled());
    // With nothing selected the item is disabled and could not be triggered, which is why the case
    // above calls MassChangeClick directly.
    EXPECT_FALSE(Item(QStringLiteral("MassChanger"))->isEnabled());
    Select({6});
    EXPECT_TRUE(Item(QStringLiteral("CloneData"))->isEnabled());
}

// Follows one selection into its two written forms, the condition for a report and the bare value
// for a stored SQL, and then checks how the menus fill, hide and show.
TEST_P(ControllerServicesTest, ReportsAndStoredSqlGetTheSortedSelectedIds)
{
    services.Register();
    // The name contains "&", which menus take as the mark of a shortcut letter. The service must
    // still get it back unchanged when the entry is chosen.
    services.Reports = {QStringLiteral("Sales & Stock"), QStringLiteral("Top")};
    Open();
    // The reports are asked for while the controller is being built, before any other call reaches
    // a service.
    EXPECT_EQ(services.Calls.first(), QStringLiteral("reports of 1"));
    QMenu* reports = controller->ReportsMenu();
    ASSERT_NE(reports, nullptr);
    EXPECT_TRUE(reports->menuAction()->isVisible());
    ASSERT_EQ(reports->actions().size(), 2);
    const struct {
        std::initializer_list<int> ids;
        // A report gets a complete condition and a stored SQL only the value. For 9, 6, 7 these
        // are " IN (6,7,9) " and "6,7,9"; for no selection they are " <> -1" and the word Null.
        // The blanks are part of the expected text.
        const char* condition;
        const char* value;
    } selections[] = {
        {{9, 6, 7}, " IN (6,7,9) ", "6,7,9"},
        // Nothing selected: the report takes every row.
        {{}, " <> -1", "Null"},
    };
    for (const auto& s : selections) {
        SCOPED_TRACE(s.value);
        Select(s.ids);
        services.Calls.clear();
        reports->actions().first()->trigger();
        EXPECT_EQ(services.Calls,
            QStringList{QStringLiteral("show Sales & Stock /*TEST_ID_LIST*/=[%1]")
                            .arg(QString::fromLatin1(s.condition))});
        // Filled beforehand to show that the call overwrites it: a known parameter replaces the
        // text, an unknown one returns false and leaves it empty.
        QString value = QStringLiteral("left over");
        EXPECT_TRUE(controller->GetCustomSqlParamValue(QStringLiteral("man.SelMan"), value));
        EXPECT_EQ(value, QString::fromLatin1(s.value));
        value = QStringLiteral("left over");
        EXPECT_FALSE(controller->GetCustomSqlParamValue(QStringLiteral("prod.SelProd"), value));
        EXPECT_EQ(value, QString());
    }
    // The selection decides whether the stored SQL and add-on entries run.
    Select({6});
    EXPECT_TRUE(services.Toolbar->HasSelection());
    // The function must be set before it is called, as an empty one would throw.
    ASSERT_TRUE(services.HasSelection);
    EXPECT_TRUE(services.HasSelection());
    Select({});
    // The same function now gives the other answer, so it looks at the current selection on each
    // call.
    EXPECT_FALSE(services.HasSelection());

    // Reports gone: the menu is refilled empty and hides.
    services.Reports.clear();
    controller->FillReportsMenu(reports);
    EXPECT_FALSE(reports->menuAction()->isVisible());
    services.Reports = {QStringLiteral("Top")};
    // Filling replaces the old entries instead of adding to them: after this the menu holds just
    // "Top", and with an entry in it the menu shows again.
    controller->FillReportsMenu(reports);
    EXPECT_TRUE(reports->menuAction()->isVisible());
    EXPECT_EQ(MenuTexts(reports), QStringList{QStringLiteral("Top")});

    // The bar as the user sees it once the stored SQL and add-on services
    // have entries for it.
    for (QMenu* menu : {controller->BarButtonCustomSql(), controller->AddonsMenu()}) {
        ASSERT_NE(menu, nullptr);
        // The fake services put nothing into these two menus, and the menus start hidden, so the
        // test adds an entry and shows them by hand.
        menu->addAction(QStringLiteral("Example"));
        menu->menuAction()->setVisible(true);
    }
    // A tool bar moves items that do not fit behind its extension button, so in a narrow window
    // some would be missing from the picture.
    window->resize(1500, 300);
    window->show();
    Select({6, 7});
    // The picture once the bar has laid out the new captions ("Edit (2)").
    QToolBar* bar = controller->Displayer()->BarManager()->MainBar();
    QWidget* edit = bar->widgetForAction(controller->BarButtonEdit());
    ASSERT_NE(edit, nullptr);
    // The new caption makes the button wider, but the bar gives it the room only when events are
    // processed; until then the text would be cut off.
    EXPECT_TRUE(SpinUntil([&] { return edit->width() >= edit->sizeHint().width(); }));
    // The schema's name is part of the file name, so the runs for the two schemas do not overwrite
    // each other's picture.
    const QString file = testOutputDir() + QStringLiteral("/controller-shared-buttons-")
        + QString::fromStdString(tb::modeltest::FixtureName({GetParam(), 0}))
        + QStringLiteral(".png");
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    BothSchemas, ControllerServicesTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

}  // namespace
}  // namespace tb::test
