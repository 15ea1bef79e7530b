// The product window's Export/Import button offscreen, over an import/export
// service of the test's own (the wizard and the saved imports of the
// import/export library are not what is tried here): the button opens the
// wizard on the edited products and announces what an import may change,
// its drop-down makes a new configuration and lists the saved ones, read
// again each time it opens and disabled while no import can run; a saved
// one runs at once after the user holds the right and confirmed, and its
// outcome shows in the results dialog, or in a desktop alert once the user
// asked not to see that dialog again.
#include "ProductWindowShop.h"

#include "app/JvDesktopAlertEx.h"
#include "app/MessageDialogs.h"
#include "catalog/Categories.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "products/ProductImportExportService.h"
#include "products/Products.h"
#include "products/QuickImportResults.h"
#include "ui/ModalAnswers.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/TbBarManager.h"
#include "ui/UiTestSupport.h"
#include "ui/html/TbCefApplication.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "support/ListSelection.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

const bool kImportButtonBrowserApp = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// The import/export as the window reaches it: records what it was asked and
// answers as its fields say.
class TImportExportStandIn : public IProductImportExportService {
public:
    bool RunWizard(const QString& AIDList) override
    {
        Calls << QStringLiteral("wizard [%1]").arg(AIDList);
        return true;
    }
    bool AddOrModifyConfiguration(QString& AConfigName) override
    {
        Calls << QStringLiteral("configure [%1]").arg(AConfigName);
        return false;
    }
    bool ExecuteImport(const QString& AConfigName, QString& ALog, int ALimit) override
    {
        Calls << QStringLiteral("import %1 %2").arg(AConfigName).arg(ALimit);
        ALog = Log;
        return Succeeds;
    }
    QStringList ImportConfigurationNames() override { return Names; }
    bool ImportAvailable() const override { return Available; }

    QStringList Calls;
    QStringList Names;
    bool Available = true;
    bool Succeeds = true;
    QString Log;
};

// Every right but those taken away.
class TImportRightsStandIn final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return !Denied.contains(ARight); }
    bool LoggedIn() override { return true; }
    QList<int> Denied;
};

class ProductImportButtonTest : public test::ProductWindowShop {
protected:
    void SetUp() override
    {
        ProductWindowShop::SetUp();
        Access = std::make_shared<TImportRightsStandIn>();
        SetUserAccessService(Access);
        Service = std::make_shared<TImportExportStandIn>();
        SetProductImportExportService(Service);
        SetDialogCheckedStateLines({});
    }
    void TearDown() override
    {
        delete Window.data();
        SetProductImportExportService(nullptr);
        SetUserAccessService(nullptr);
        ProductWindowShop::TearDown();
    }
    TControllerProduct& Controller() { return Products(); }
    QAction* ImportButton()
    {
        return Controller().Displayer()->BarManager()->FindItem(QStringLiteral("ImportData"));
    }
    // The drop-down as its arrow opens it; the entries' texts and whether
    // each may be clicked ("-" marks a disabled one).
    QStringList OpenDropDown()
    {
        QMenu* menu = Controller().ImportMenu();
        menu->popup(QPoint(0, 0));
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
        for (QAction* action : Controller().ImportConfList()->actions())
            entries << QStringLiteral("  ") + action->text();
        menu->hide();
        return entries;
    }
    // Clicks the saved configuration of that name in the drop-down.
    void ClickSaved(const QString& AName)
    {
        OpenDropDown();
        for (QAction* action : Controller().ImportConfList()->actions())
            if (action->text() == AName) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no saved import " << AName.toStdString();
    }
    // Category 20 chosen in the tree, the products AIds edited.
    void EditProducts(const QList<int>& AIds)
    {
        test::SelectTreeNodes(Tree(), {20});
        ASSERT_TRUE(test::SpinUntil([&] {
            int found = 0;
            for (int row = 0; row < List().gridModel().rowCount(); ++row)
                found += AIds.contains(List().gridModel().value(row, u"product_id"_s).toInt());
            return found == AIds.size();
        }));
        test::SelectGridRows(List(), u"product_id"_s, AIds);
        ASSERT_TRUE(test::WaitForIds([&] { return Controller().Editor()->IdList().Ids(); }, AIds));
    }

    std::shared_ptr<TImportRightsStandIn> Access;
    std::shared_ptr<TImportExportStandIn> Service;
};

TEST_P(ProductImportButtonTest, TheButtonRunsTheWizardOnTheEditedProductsAndAnnouncesTheImport)
{
    Open();
    QAction* button = ImportButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Export/Import"_s);
    EXPECT_TRUE(button->isEnabled());
    auto* toolButton = qobject_cast<QToolButton*>(
        Controller().Displayer()->BarManager()->MainBar()->widgetForAction(button));
    ASSERT_NE(toolButton, nullptr);
    EXPECT_EQ(toolButton->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button->menu<QMenu*>(), Controller().ImportMenu());

    EditProducts({42, 30});
    button->trigger();
    EXPECT_EQ(Service->Calls, QStringList{u"wizard [30,42]"_s});
    // An import may have made manufacturers, options, values, attribute
    // groups, categories and attributes: the windows of those hear of it.
    const TEntityChanges pending = PubSubEntityChange()->PendingChanges();
    for (const TEntityChangeKind kind :
        {kEntityChangeOldManufacturers, kEntityChangeOptions, kEntityChangeOptionValues,
            kEntityChangeAttributeGroups, kEntityChangeCategoriesBulk, kEntityChangeAttributes})
        EXPECT_TRUE(pending.Contains(kind)) << int(kind);
}

TEST_P(ProductImportButtonTest, TheDropDownListsTheSavedImportsAsTheyAreWhenItOpens)
{
    Service->Names = {u"Daily prices"_s, u"Stock & prices"_s};
    Open();
    EXPECT_EQ(OpenDropDown(),
        (QStringList{u"Create Import Configuration"_s, u"Import Config List"_s, u"  Daily prices"_s,
            u"  Stock && prices"_s}));
    // A configuration saved meanwhile shows the next time, one deleted goes.
    Service->Names = {u"Stock & prices"_s, u"Weekly"_s};
    EXPECT_EQ(OpenDropDown(),
        (QStringList{u"Create Import Configuration"_s, u"Import Config List"_s,
            u"  Stock && prices"_s, u"  Weekly"_s}));
    Controller().ImportMenu()->actions().first()->trigger();
    EXPECT_EQ(Service->Calls, QStringList{u"configure []"_s});

    // Without an import in the program the wizard still exports, but
    // neither entry may be clicked.
    Service->Available = false;
    EXPECT_EQ(OpenDropDown(),
        (QStringList{u"-Create Import Configuration"_s, u"-Import Config List"_s,
            u"  Stock && prices"_s, u"  Weekly"_s}));
    EXPECT_TRUE(ImportButton()->isEnabled());
}

TEST_P(ProductImportButtonTest, WithoutTheServiceOrTheRightsTheButtonIsDisabled)
{
    const struct {
        const char* name;
        bool service;
        QList<int> denied;
        bool enabled;
    } cases[] = {
        {"no import/export in the program", false, {}, false},
        {"neither view nor change of products", true, {kProductViewRight, kProductRight}, false},
        {"view of products alone", true, {kProductRight}, true},
        {"change of products alone", true, {kProductViewRight}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetProductImportExportService(c.service ? Service : nullptr);
        Access->Denied = c.denied;
        Open();
        ASSERT_NE(ImportButton(), nullptr);
        EXPECT_EQ(ImportButton()->isEnabled(), c.enabled);
        delete Window.data();
    }
}

// What the results dialog shows and how the test closes it.
struct TResultsSeen {
    bool shown = false;
    QString log;
    QString checkBox;
};

// Closes the next results dialog with OK, its box ticked where ARemember.
void CloseResultsWithOk(bool ARemember, TResultsSeen* ASeen)
{
    WhenModal([=](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmQuickImportResults*>(AModal);
        if (!dialog) {
            AModal->close();
            return;
        }
        ASeen->shown = true;
        ASeen->log = dialog->reLog()->toPlainText();
        ASeen->checkBox = dialog->FrameDontAsk()->cbDontAsk()->text();
        dialog->FrameDontAsk()->cbDontAsk()->setChecked(ARemember);
        dialog->bbOk()->click();
    });
}

TEST_P(ProductImportButtonTest, AQuickImportRunsOnceConfirmedAndShowsItsOutcomeAndLog)
{
    Service->Names = {u"Daily prices"_s};
    Service->Log = u"12 products updated"_s;
    Open();

    // Declined: nothing runs.
    Questions().quickImport = {false};
    ClickSaved(u"Daily prices"_s);
    EXPECT_TRUE(Service->Calls.isEmpty());
    ASSERT_EQ(Questions().count(u"ConfirmQuickImport"_s), 1);
    EXPECT_EQ(Questions().asked(u"ConfirmQuickImport"_s).first().arguments,
        QStringList{u"Daily prices"_s});

    const struct {
        const char* name;
        bool succeeds;
        QString outcome;
    } cases[] = {
        {"success", true, u"\n  -- Import was executed successfully --\n\n12 products updated"_s},
        {"failure", false, u"\n  -- Import was not executed ! --\n\n12 products updated"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Service->Calls.clear();
        Service->Succeeds = c.succeeds;
        Questions().quickImport = {true};
        TResultsSeen seen;
        CloseResultsWithOk(false, &seen);
        ClickSaved(u"Daily prices"_s);
        // The whole file: no row limit.
        EXPECT_EQ(Service->Calls, QStringList{u"import Daily prices -1"_s});
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.log, c.outcome);
        EXPECT_EQ(seen.checkBox, u"Do not show this info next time."_s);
        // Left unticked, nothing is remembered.
        EXPECT_EQ(RememberedAnswer(kQuickImportResultsDialogId), kNoRememberedAnswer);
    }
}

TEST_P(ProductImportButtonTest, OnceTheResultsAreNotWantedAnAlertTellsTheOutcome)
{
    Service->Names = {u"Daily prices"_s};
    Open();
    const auto alerts = [] {
        QStringList texts;
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            texts << alert->MessageText();
        return texts;
    };

    // A remembered line whose answer is no number asks again.
    SetDialogCheckedStateLines({u"3=OK|Quick Import Results"_s});
    Questions().quickImport = {true};
    TResultsSeen seen;
    CloseResultsWithOk(true, &seen);
    ClickSaved(u"Daily prices"_s);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(DialogCheckedStateLines(), QStringList{u"3=1|Quick Import Results"_s});

    const struct {
        const char* name;
        bool succeeds;
        QString alert;
    } cases[] = {
        {"success", true, u"Import was executed successfully"_s},
        {"failure", false, u"Import was not executed"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            alert->CloseAlert();
        Service->Succeeds = c.succeeds;
        Questions().quickImport = {true};
        TResultsSeen again;
        CloseResultsWithOk(false, &again);
        ClickSaved(u"Daily prices"_s);
        EXPECT_FALSE(again.shown);
        EXPECT_EQ(alerts(), QStringList{c.alert});
        // Closes whatever came up, should the dialog not have.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    }
}

TEST_P(ProductImportButtonTest, WithoutTheRightToChangeProductsNoImportIsAskedOrConfigured)
{
    Service->Names = {u"Daily prices"_s};
    Access->Denied = {kProductRight};
    Open();
    Questions().quickImport = {true};
    QStringList texts;
    AnswerModals({u"OK"_s, u"OK"_s}, &texts);
    ClickSaved(u"Daily prices"_s);
    EXPECT_EQ(Questions().count(u"ConfirmQuickImport"_s), 0);
    OpenDropDown();
    Controller().ImportMenu()->actions().first()->trigger();
    EXPECT_TRUE(Service->Calls.isEmpty());
    ASSERT_EQ(texts.size(), 2);
    for (const QString& text : texts)
        EXPECT_TRUE(text.contains(u"Insufficient access rights"_s)) << text.toStdString();
}

// Nothing of it depends on the shop's version: one fixture.
INSTANTIATE_TEST_SUITE_P(OneFixture, ProductImportButtonTest, ::testing::Values(OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>&) { return std::string("OpenCart3038"); });

}  // namespace
}  // namespace tb::uitest
