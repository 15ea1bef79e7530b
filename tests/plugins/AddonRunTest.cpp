// The test add-on's items run on a shop of the test server (both schemas):
// the command loads the library into this process once and calls the
// support object it created through the host object (the log line, SQL on
// the shop, a field of a fixture product, the connection key, the password
// setting that stays secret, a class the host does not serve); one run at a
// time; the add-on right guards every run; the scheduler task's operations;
// the main window's "Addons" bar and the customers window's "Addons" menu.
#include "TestAddonSupport.h"
#include "catalog/CustomersTb.h"
#include "foundation/NotifyEvent.h"
#include "foundation/TbEnvironment.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/ribbon/Ribbon.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"

#include "app/DataRelatedMethods.h"
#include "app/ServiceContainers.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// Every right but the add-on right.
class NoAddonRight final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != kTaskSchedulerRight; }
    bool LoggedIn() override { return false; }
};

// The program's services, with a message box that stands for the user
// clicking the add-on's command again while its message is open.
class ClickAgainServices : public RecordingServices {
public:
    using RecordingServices::RecordingServices;
    // The nested PluginCommandExecute runs on the same call stack as the add-on's message, so the
    // first run is still active when the second is asked for. Only the exact text "click again"
    // re-enters; a refusal message shown through here is just recorded and cannot start a loop.
    void ShowStdMessage_1(const QString& AText, quint32) override
    {
        Messages << AText;
        if (AText == u"click again")
            PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    }
    // The core's after-reconnect list.
    const void* AddAfterRestoreEventToList(const TNotifyEvent& AEvent) override
    {
        Reconnects << AEvent;
        return &Reconnects.last();
    }
    void RemoveAfterRestoreEventFromList(const TNotifyEvent& AEvent) override
    {
        // Removal goes by equality, so each equal entry disappears, and an event that was never
        // added changes nothing.
        Reconnects.removeAll(AEvent);
    }
    // Plays the core's part after a reconnect: the events are called in the order they were added,
    // with a null sender. The list is walked in place, so a callback must not add or remove events
    // while this runs; as_const keeps the loop from detaching the list.
    void Reconnected()
    {
        for (const TNotifyEvent& event : std::as_const(Reconnects))
            event(nullptr);
    }
    // Alerts are kept apart from Messages so that a test can check the reminder about posting
    // changes without counting ordinary message boxes.
    void ShowAlertMessage(const QString& AText, quint16) override { Alerts << AText; }
    QStringList Messages;
    QStringList Alerts;
    QList<TNotifyEvent> Reconnects;
};

// An add-on's reconnect callback, counting its calls.
class CountingEvent final : public addon::TTbInterfacedObject<addon::ITbNotifyEvent> {
public:
    addon::HRESULT Execute() override
    {
        ++Calls;
        return addon::S_OK;
    }
    // Each instance answers with the same ID. The last test registers two instances side by side,
    // and both are accepted, so a duplicate there means the same callback object and not the same
    // ID.
    addon::HRESULT get_ID(addon::BSTR* Value) override
    {
        return Guard([&] { Out(Value, u"counting"); });
    }
    addon::HRESULT OnUpdate(addon::VARIANT_BOOL* Value) override
    {
        return Guard([&] { Out(Value, true); });
    }
    int Calls = 0;
};

// The fixture talks to the add-on library through three text files whose paths travel in
// environment variables: the script goes in, the output and the initialisation counter come back.
// The test itself never calls the library; it goes through PluginManager() and then reads the
// files and the shop.
class AddonRunTest : public ShopTest {
protected:
    // The order matters. The base class comes first because DataDir(), Core and Ui are used below.
    // The services and the environment variables must be in place before LoadTestAddon, since the
    // probe it causes already writes to the counter file: the first test finds 1 there before it
    // has run a command.
    void SetUp() override
    {
        ShopTest::SetUp();
        ASSERT_TRUE(Plugins.isValid());
        test::RegisterAllowAllUserAccess();
        Clicks = std::make_shared<ClickAgainServices>(DataDir());
        SetCommonUtilsMethods(Clicks);
        // The support object's statements run on the shop core's connection.
        TMainConnectionAccess access;
        // The connection is looked up at each call and not captured once, so the support object
        // follows whatever main connection the core has at that moment. The result is null when
        // there is no main connection or when it is not a TTbMainConnection.
        access.Connection = [this]() -> TTbConnection* {
            auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
            return main ? &main->Connection() : nullptr;
        };
        // The services are held by their owner (the registry keeps weak references).
        Data = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(Data);
        Counter = Plugins.path() + QStringLiteral("/counter.txt");
        Out = Plugins.path() + QStringLiteral("/out.txt");
        Script = Plugins.path() + QStringLiteral("/script.txt");
        qputenv("TB_TESTADDON_COUNTER", Counter.toUtf8());
        qputenv("TB_TESTADDON_OUT", Out.toUtf8());
        qputenv("TB_TESTADDON_SCRIPT", Script.toUtf8());
        LoadTestAddon(Ui, Plugins.path(), DataDir());
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        // Unloading comes first, while the services are still registered: it takes left-over
        // reconnect events out through them, as the last test shows. That test has unloaded once
        // already, so this call must also cope with a second round.
        PluginManager().UnloadPlugins();
        PluginManager().SetCacheFolder({});
        SetDataRelatedMethods(nullptr);
        SetUserAccessService(nullptr);
        // The variables belong to the whole process. Left set, they would point the next test at
        // files in a temporary folder that is removed together with this fixture.
        for (const char* name : {"TB_TESTADDON_COUNTER", "TB_TESTADDON_OUT", "TB_TESTADDON_SCRIPT"})
            qunsetenv(name);
        ShopTest::TearDown();
    }
    // Deleting the old output here ties Output() to the runs that follow. An empty list still
    // writes a file, holding a single line feed, so the add-on finds a script with nothing to do.
    // The ASSERT leaves only this helper, not the calling test.
    void WriteScript(const QStringList& ALines)
    {
        QFile file(Script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((ALines.join(u'\n') + u'\n').toUtf8());
        QFile::remove(Out);
    }
    // A missing file reads as an empty list. As WriteScript removes the file and a command's first
    // output line is "command", an empty result means that the add-on's command did not run at
    // all.
    QStringList Output() const
    {
        QFile file(Out);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Counts line feeds, one for each initialisation of the library, in whatever process it
    // happened. A counter file that does not exist yet gives 0.
    int Initialisations() const
    {
        QFile file(Counter);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QStringList Logged(const QString& AMethod) const { return Clicks->TextsOf(AMethod); }

    QTemporaryDir Plugins;
    QString Counter;
    QString Out;
    QString Script;
    std::shared_ptr<ClickAgainServices> Clicks;
    std::shared_ptr<TDataRelatedMethodsContainer> Data;
};

TEST_P(AddonRunTest, TheCommandLoadsTheLibraryOnceAndReachesTheShopThroughTheSupportObject)
{
    const int product =
        Shop.scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product")).toInt();
    EXPECT_EQ(Initialisations(), 1);  // the probe
    // A password the add-on must not read.
    Profile->SetSettings(QStringLiteral("DatabasePassword"), QStringLiteral("not-for-addons"));
    // The three updates that must be refused carry the value "never", so one count over the model
    // column can show that none of them reached the shop. The accepted one mixes an apostrophe and
    // double quotes: the first would break an unescaped statement, the second have a stored form
    // of their own.
    WriteScript({
        QStringLiteral("log Hello from the add-on"),
        QStringLiteral("sql UPDATE oc_product SET sku = 'addon-sku' WHERE product_id = %1")
            .arg(product),
        QStringLiteral("update 0 %1 model O'Brien \"x\"").arg(product),
        QStringLiteral("update 9 %1 model never").arg(product),
        QStringLiteral("update 0 -1 model never"),
        QStringLiteral("update 0 abc model never"),
        QStringLiteral("key"),
        QStringLiteral("setting DatabasePassword"),
        QStringLiteral("setting DatabaseName"),
        QStringLiteral("put DatabasePassword guessed"),
        QStringLiteral("put DatabaseCharset utf8"),
        QStringLiteral("create 164ACFF5-97C8-4161-868C-500C99D3819D"),
        QStringLiteral("create 93F79736-1141-4CC2-A179-F192A92083C0"),
    });
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    EXPECT_TRUE(PluginManager().Plugins().front()->IsLoaded());
    EXPECT_EQ(Initialisations(), 2);  // the probe, then this process once

    const test::ServerAddress server = test::testServer();
    // The expected key is the MD5 of host, database name and user joined without separators, in
    // the local 8-bit encoding and written as 32 lower-case hex digits. Host "h", database "d" and
    // user "u" would hash "hdu". The password has no part in it.
    const QString key = QString::fromLatin1(QCryptographicHash::hash(
        (server.host + Shop.name() + server.user).toLocal8Bit(), QCryptographicHash::Md5)
                                                .toHex());
    // Of the 13 script lines "log" writes nothing here, so 12 answers follow "command". The
    // refused updates also answer "updated": the add-on gets no error, and the reason is found
    // only in the log. Reading the password gives an empty value, while writing it gives an error.
    // 80040154 is COM's code for a class that is not registered.
    EXPECT_EQ(Output(),
        (QStringList{QStringLiteral("command"), QStringLiteral("rows 1"), QStringLiteral("updated"),
            QStringLiteral("updated"), QStringLiteral("updated"), QStringLiteral("updated"),
            QStringLiteral("key ") + key, QStringLiteral("setting "),
            QStringLiteral("setting ") + Shop.name(),
            QStringLiteral("error The setting \"DatabasePassword\" cannot be written by an add-on"),
            QStringLiteral("put"), QStringLiteral("create 80040154"),
            QStringLiteral("create 00000000")}));
    EXPECT_EQ(
        Profile->GetSettings(QStringLiteral("DatabasePassword")), QStringLiteral("not-for-addons"));
    // What the shop holds now, read by another client.
    EXPECT_EQ(
        Shop.scalar(QStringLiteral("SELECT sku FROM oc_product WHERE product_id = %1").arg(product))
            .toString(),
        QStringLiteral("addon-sku"));
    // The apostrophe arrives unchanged, while each double quote is stored as an HTML entity.
    EXPECT_EQ(
        Shop.scalar(
                QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(product))
            .toString(),
        QStringLiteral("O'Brien &quot;x&quot;"));  // as the shop's own form stores it
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'never'"))
                  .toInt(),
        0);
    // The log holder is destroyed before the log is read and built again by emplace() afterwards,
    // because the second half of the test runs the add-on once more. The four expected lines are
    // the greeting, data type 9, and the two bad ids -1 and abc.
    Logs.reset();
    const QString log = MainLog();
    for (const QString& line :
        {QStringLiteral("[Plugin \"Test Addon\" : CommandExecute]: Hello from the add-on"),
            QStringLiteral(
                "[TTillbayPluginsSupportUtils.UpdateStoreData()]: Unknown TillbayDataType"),
            QStringLiteral("[TTillbayPluginsSupportUtils.UpdateStoreData()]: Invalid Id - -1"),
            QStringLiteral("[TTillbayPluginsSupportUtils.UpdateStoreData()]: Invalid Id - abc")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    Logs.emplace();

    // A direct connection: no note after the run.
    EXPECT_TRUE(Clicks->Alerts.isEmpty());

    // Run again: the library stays loaded, nothing initialises again. On a
    // bridge profile the user is reminded to post the changes.
    WriteScript({});
    // The profile counts as a bridge only for the length of this run and is set back before
    // anything else uses it. The run before it, on the direct type, left Alerts empty, so the
    // single note below can only come from this one.
    Profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctBridge);
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    Profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
    EXPECT_EQ(Output(), QStringList{QStringLiteral("command")});
    EXPECT_EQ(Initialisations(), 2);
    EXPECT_EQ(Clicks->Alerts,
        QStringList{QStringLiteral(
            "Note: If you made some changes using addon - do not forget to post data to web to "
            "update live database. (E.g.: export products to eBay, QuickBooks, etc.)")});
}

TEST_P(AddonRunTest, OneRunAtATimeAndOnlyWithTheAddonRight)
{
    // Texts are recorded under the method name with its argument in quotes, so the lookup string
    // must match the call exactly, item ID included.
    const QString method =
        QStringLiteral("TTbPluginManager.PluginCommandExecute('testaddon.command')");
    // The user clicks the command again while its message is open.
    WriteScript({QStringLiteral("message click again")});
    // The path is: command, script, message box, the same command again, refusal, return to the
    // first run. A single "command" in the output shows that the inner call never reached the
    // add-on, and the running mark must be gone once the outer one returns.
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    EXPECT_EQ(Output(), QStringList{QStringLiteral("command")});
    EXPECT_EQ(Logged(method),
        QStringList{QStringLiteral("An instance of Parcelwright already running.")});
    EXPECT_FALSE(PluginManager().IsPluginRunning());

    // Unknown items.
    PluginManager().PluginToolbarCommandExecute(QStringLiteral("nothing"));
    EXPECT_EQ(Logged(QStringLiteral("TTbPluginManager.PluginToolbarCommandExecute('nothing')")),
        QStringList{QStringLiteral("Toolbar command not found")});

    // Without the add-on right nothing runs, and the task says why.
    SetUserAccessService(std::make_shared<NoAddonRight>());
    WriteScript({});
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    // The old text is there to show that a refused task replaces the caller's log and does not
    // append to it.
    QString log = QStringLiteral("old");
    EXPECT_FALSE(PluginManager().PluginTaskExecute(
        QStringLiteral("testaddon.task"), QStringLiteral("First config"), log));
    EXPECT_EQ(log, QStringLiteral("Cannot run testaddon.task: Access denied"));
    EXPECT_TRUE(Output().isEmpty());
    // The list for this method already holds the "already running" text from the first part of the
    // test, hence last().
    EXPECT_EQ(Logged(method).last(), QStringLiteral("Access denied"));
    // A click on the "Addons" bar tells the user.
    TRibbon ribbon;
    TRibbonGroup* bar = ribbon.AddTab(QStringLiteral("tabAddons"), QStringLiteral("Addons"))
                            ->AddGroup(QStringLiteral("Addons"));
    // The button is created while the right is denied and still appears. The right is asked for at
    // each click, which is why the same button works further down as soon as the service is
    // replaced, without filling the bar again.
    RegisterMainMenuToolbar(bar);
    ASSERT_EQ(bar->Items().size(), 1);
    TRibbonItem* button = bar->Items().front();
    EXPECT_EQ(button->Description(), QStringLiteral("testaddon.command"));
    EXPECT_EQ(button->Tag(), 4);
    EXPECT_EQ(button->defaultAction()->text(), QStringLiteral("Test Command"));
    EXPECT_FALSE(button->defaultAction()->icon().isNull());
    button->defaultAction()->trigger();
    // The two messages are "click again" and the refusal of this click. The direct calls above,
    // for the unknown toolbar item and for the command without the right, only left a text under
    // their method and opened no message box.
    ASSERT_EQ(Clicks->Messages.size(), 2);
    EXPECT_EQ(Clicks->Messages.last().trimmed(),
        QStringLiteral("Insufficient access rights to perform requested operation"));
    EXPECT_TRUE(Output().isEmpty());
    // With it, the button runs the command.
    SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
    button->defaultAction()->trigger();
    EXPECT_EQ(Output(), QStringList{QStringLiteral("command")});
}

TEST_P(AddonRunTest, TheSchedulerTaskIsListedConfiguredAndRun)
{
    QStringList tasks;
    PluginManager().GetTaskList(tasks);
    // Each entry has the form ID=add-on name: task name, so the text before the equals sign is
    // what the other task calls expect.
    EXPECT_EQ(tasks, QStringList{QStringLiteral("testaddon.task=Test Addon: Test Task")});
    EXPECT_EQ(
        PluginManager().GetTaskName(QStringLiteral("testaddon.task")), QStringLiteral("Test Task"));
    EXPECT_EQ(PluginManager().GetTaskName(QStringLiteral("other")), QStringLiteral("<Unknown>"));
    EXPECT_TRUE(PluginManager().IsPluginTaskExists(QStringLiteral("testaddon.task")));
    // Task IDs are compared with regard to case, configuration names are not: "TestAddon.Task" is
    // unknown, yet "second CONFIG" finds "Second config".
    EXPECT_FALSE(PluginManager().IsPluginTaskExists(QStringLiteral("TestAddon.Task")));
    EXPECT_TRUE(PluginManager().IsPluginTaskSettingsExists(
        QStringLiteral("testaddon.task"), QStringLiteral("second CONFIG")));
    EXPECT_FALSE(PluginManager().IsPluginTaskSettingsExists(
        QStringLiteral("testaddon.task"), QStringLiteral("Third config")));
    QStringList configs;
    PluginManager().GetTaskSettingsList(QStringLiteral("testaddon.task"), configs);
    EXPECT_EQ(configs,
        (QStringList{QStringLiteral("First config"), QStringLiteral("Second config"),
            QStringLiteral("Failing config")}));
    QString config;
    // The string goes in empty and comes back with the name the add-on chose. An unknown task
    // gives false, as it does for PluginTaskExecute below.
    EXPECT_TRUE(PluginManager().CreateOrModifyPluginTaskConfiguration(
        QStringLiteral("testaddon.task"), config));
    EXPECT_EQ(config, QStringLiteral("Third config"));
    EXPECT_FALSE(
        PluginManager().CreateOrModifyPluginTaskConfiguration(QStringLiteral("other"), config));
    QString log;
    EXPECT_TRUE(PluginManager().PluginTaskExecute(
        QStringLiteral("testaddon.task"), QStringLiteral("First config"), log));
    EXPECT_EQ(log, QStringLiteral("ran First config"));
    EXPECT_FALSE(PluginManager().PluginTaskExecute(QStringLiteral("testaddon.task"), {}, log));
    EXPECT_FALSE(PluginManager().PluginTaskExecute(QStringLiteral("other"), {}, log));
    EXPECT_EQ(Logged(QStringLiteral("TTbPluginManager.PluginTaskExecute('other')")),
        QStringList{QStringLiteral("Task not found")});
}

TEST_P(AddonRunTest, TheCustomersWindowOffersTheToolbarCommandInItsAddonsMenu)
{
    // One customer in the first group.
    Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    Shop.exec(QStringLiteral("DELETE FROM oc_customer"));
    // The statement leaves out columns of the table; with sql_mode emptied above, MySQL fills
    // those that have no default instead of refusing the row. The group is taken by the same MIN
    // that the test uses later to find the group's row.
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, email, "
        "telephone, password, salt, address_id, status, date_added) SELECT 5, "
        "MIN(customer_group_id), 'Ann', 'Lee', 'ann@example.com', '111', SHA1('a'), "
        "'saltsalt1', 0, 1, NOW() FROM oc_customer_group"));
    QPointer<TfmCustomersTb> Window = TfmChildBase::Create<TfmCustomersTb>(Ui);
    Window->resize(1200, 800);
    Window->show();
    ASSERT_TRUE(test::SpinUntil([&] { return Window->Customers() != nullptr; }));
    QMenu* menu = Window->Customers()->AddonsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* item = menu->actions().front();
    EXPECT_EQ(item->text(), QStringLiteral("Test Customers Command"));
    EXPECT_FALSE(item->icon().isNull());
    // It runs on the selected customers: none yet.
    emit menu->aboutToShow();
    // The test emits aboutToShow in place of opening the menu, because the item's state is brought
    // up to date at that moment. The same signal is needed again after the selection has changed.
    EXPECT_FALSE(item->isEnabled());
    const int group =
        Shop.scalar(QStringLiteral("SELECT MIN(customer_group_id) FROM oc_customer_group")).toInt();
    // Rows arrive after the view exists, so the search is repeated until the value turns up; with
    // several matches the last row wins. The lambda returns nothing because ASSERT_TRUE needs
    // that, and a timeout leaves only the lambda: the wait for HasSelection() then stops the test.
    const auto select = [](TTbGridDBTableView& AView, const QString& AField, int AValue) {
        int row = -1;
        ASSERT_TRUE(test::SpinUntil([&] {
            for (int i = 0; i < AView.gridModel().rowCount(); ++i)
                if (AView.gridModel().value(i, AField).toInt() == AValue)
                    row = i;
            return row >= 0;
        }));
        AView.SetFocusedRow(row);
        AView.SelectRow(row, true);
    };
    select(*Window->CustomerGroups()->DisplayerCustomerGroup()->TbGrid()->GridView(),
        QStringLiteral("customer_group_id"), group);
    select(*Window->Customers()->DisplayerCustomer()->TbGrid()->GridView(),
        QStringLiteral("customer_id"), 5);
    ASSERT_TRUE(test::SpinUntil([&] { return Window->Customers()->HasSelection(); }));
    // What an add-on learns of the selection: the customers', no orders window.
    addon::TComPtr<addon::ITillbaySupportUtils6> support;
    ASSERT_EQ(CreateAddonInstance(addon::CLSID_TillbaySupportUtils4,
                  addon::ITillbaySupportUtils6::kIid, reinterpret_cast<void**>(support.Put())),
        addon::S_OK);
    for (const auto& [type, expected] :
        {std::pair{addon::Tb_Customers, 1}, std::pair{addon::Tb_MapCustomers, 1},
            std::pair{addon::Tb_Orders, 0}, std::pair{addon::TillbayDataType(7), 0}}) {
        // Starting from -1 makes sure that an expected 0 was really written by the call. Types
        // without a selection to count answer S_OK with 0, not an error.
        int32_t count = -1;
        EXPECT_EQ(support->GetSelectedRecordCount(type, &count), addon::S_OK);
        EXPECT_EQ(count, expected) << int(type);
    }
    emit menu->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // The library was loaded for it; its event ran.
    EXPECT_EQ(Output(), QStringList{QStringLiteral("toolbar")});
    EXPECT_TRUE(PluginManager().Plugins().front()->IsLoaded());
    // The window, with the menu that holds the add-on's item, has to go before TearDown unloads
    // the add-on and the base class ends the shop.
    delete Window.data();
}

TEST_P(AddonRunTest, EveryVersionOfTheSupportObjectKeepsEachAddonsReconnectNotificationApart)
{
    using namespace addon;
    for (const TGUID& clsid :
        {CLSID_TillbaySupportUtils, CLSID_TillbaySupportUtils2, CLSID_TillbaySupportUtils3,
            CLSID_TillbaySupportUtils4, CLSID_TillbaySupportUtils5, CLSID_TillbaySupportUtils6}) {
        // The class ID does not limit the interface: even the first class hands out
        // ITillbaySupportUtils6, and the same object also answers for the oldest interface.
        // Version 7 is refused both ways below, as a class and as an interface of an existing
        // object.
        TComPtr<ITillbaySupportUtils6> support;
        EXPECT_EQ(CreateAddonInstance(
                      clsid, ITillbaySupportUtils6::kIid, reinterpret_cast<void**>(support.Put())),
            S_OK);
        EXPECT_TRUE(support.As<ITillbaySupportUtils>());
    }
    TComPtr<ITillbaySupportUtils7> newer;
    EXPECT_EQ(CreateAddonInstance(CLSID_TillbaySupportUtils7, ITillbaySupportUtils7::kIid,
                  reinterpret_cast<void**>(newer.Put())),
        REGDB_E_CLASSNOTREG);
    TComPtr<ITillbaySupportUtils6> support;
    ASSERT_EQ(CreateAddonInstance(CLSID_TillbaySupportUtils3, ITillbaySupportUtils6::kIid,
                  reinterpret_cast<void**>(support.Put())),
        S_OK);
    EXPECT_FALSE(support.As<ITillbaySupportUtils7>());
    // The program's own version without a file name; a missing file named.
    for (const auto& [file, expected] : {std::pair{QString(), GetModuleVersionStr({}, true)},
             std::pair{QStringLiteral("/nowhere/lib.so"),
                 QStringLiteral("File not found: /nowhere/lib.so")}}) {
        const TBstr name(file.toStdU16String());
        TBstr version;
        // A missing file is no failure of the call: the result is S_OK and the explanation stands
        // in the version string itself. An empty name means the program, whatever version it has
        // at the time.
        EXPECT_EQ(support->GetFileVersion(name.Get(), VARIANT_TRUE, version.Put()), S_OK);
        EXPECT_EQ(QString::fromStdU16String(version.Str()), expected);
    }

    TComPtr<CountingEvent> first(new CountingEvent);
    TComPtr<CountingEvent> second(new CountingEvent);
    TComPtr<CountingEvent> never(new CountingEvent);
    EXPECT_EQ(support->AddAfterRestoreEventToList(first.Get()), S_OK);
    EXPECT_EQ(support->AddAfterRestoreEventToList(second.Get()), S_OK);
    // The same callback twice is refused with the reason.
    EXPECT_EQ(support->AddAfterRestoreEventToList(first.Get()), E_FAIL);
    EXPECT_EQ(ErrorDescriptionOf(support.Get()), u"Duplicates not allowed");
    // Exactly one call for the first callback shows that the refused second registration left no
    // extra entry behind.
    Clicks->Reconnected();
    EXPECT_EQ(first->Calls, 1);
    EXPECT_EQ(second->Calls, 1);
    // One add-on's removal leaves the other's registration.
    EXPECT_EQ(support->RemoveAfterRestoreEventFromList(first.Get()), S_OK);
    // Removing a callback that was never registered succeeds and does not touch the others: after
    // the next reconnect the first count stays at 1 and the second goes to 2.
    EXPECT_EQ(support->RemoveAfterRestoreEventFromList(never.Get()), S_OK);
    Clicks->Reconnected();
    EXPECT_EQ(first->Calls, 1);
    EXPECT_EQ(second->Calls, 2);
    // What is left goes before the libraries do, with a line in the log.
    PluginManager().UnloadPlugins();
    // Only the second callback was still registered, which is the count of 1 in the log line
    // below. Were it to stay in the list, a later reconnect would call into an add-on that is no
    // longer loaded.
    EXPECT_TRUE(Clicks->Reconnects.isEmpty());
    Logs.reset();
    EXPECT_TRUE(MainLog().contains(
        QStringLiteral("\"gITbReconnectNotifyEventContainerDic\" is not empty. Count = \"1\"")));
    Logs.emplace();
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, AddonRunTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // The text becomes the last part of the test's name, where GoogleTest allows only letters,
        // digits and underscores. With two values in the list, whatever is not V2302 is V3038.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
