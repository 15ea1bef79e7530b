// Settings pages bound to settings keys: one sweep fills the controls, one
// writes them back; combo boxes keep a history of at most 30 entries; the
// start page opens the window registered for it.
#include "app/AppTestSupport.h"

#include "app/StartPageManager.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "ui/SettingControlList.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb::test {
namespace {

// Reads the entries in display order, so comparisons cover their order as well as their content.
QStringList comboItems(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

// The Advanced preferences page's controls, bound as that page binds them.
struct AdvancedPage {
    QCheckBox sameAsDatabase;
    QComboBox storeUrl;
    QCheckBox tips;
    QSpinBox decimals;
    QCheckBox tray;
    // Counts clicked signals, which Qt does not send for a plain setChecked, so a count shows that
    // the sweep runs the handler itself.
    int sameAsDatabaseClicks = 0;

    // The sweeps take no controls as arguments, so they work on the addresses bound here and may
    // run only while the page is alive.
    explicit AdvancedPage(TSettingControlList& list)
    {
        // An editable box can show and take a text that is not among its items, which the history
        // tests rely on.
        storeUrl.setEditable(true);
        decimals.setRange(0, 10);
        QObject::connect(&sameAsDatabase, &QCheckBox::clicked, [this] { ++sameAsDatabaseClicks; });
        list.AddPair(&sameAsDatabase, QStringLiteral("StoreUrlSameAsDBHost"));
        // This one call makes two bindings, the text under StoreURL and the items under
        // StoreURLList, so five calls give a count of six.
        list.AddComboBox(&storeUrl, QStringLiteral("StoreURL"), QStringLiteral("StoreURLList"));
        list.AddPair(&tips, QStringLiteral("ShowTrickTips"));
        list.AddPair(&decimals, QStringLiteral("Count_Digits_After_Decimal_Separator"));
        list.AddPair(&tray, QStringLiteral("MinimizeToTray"));
    }
};

class SettingControlListTest : public AppTest {
protected:
    // The base fixture is set up first, as the settings manager is used right after it. If the
    // profile is null, the assertion fails the setup and the test body does not run.
    void SetUp() override
    {
        AppTest::SetUp();
        profile = ManagerSettings().AddConfigItem(QStringLiteral("Shop"));
        ASSERT_NE(profile, nullptr);
    }
    TConfigItem* profile = nullptr;
};

// Covers a full round trip. Values go into the profile and the global settings, one sweep shows
// them, the controls are edited, and the other sweep stores the edits.
TEST_F(SettingControlListTest, TheAdvancedPageFillsAndWritesBack)
{
    TCustomManagerSettings& settings = ManagerSettings();
    TSettingControlList list(&settings);
    AdvancedPage page(list);
    EXPECT_EQ(list.Count(), 6) << "the combo's list is a binding of its own";
    // The address, the same-as-host flag and the digit count belong to the profile, while the
    // address list and the tray flag are global and go through the manager.
    profile->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("https://shop.example/"));
    profile->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
    // Stored outside the 0 to 10 range of the spin box on purpose: the sweep has to bring it down
    // to 10, not fail.
    profile->SetIntegerSettings(QStringLiteral("Count_Digits_After_Decimal_Separator"), 25);
    settings.SetSettings(
        QStringLiteral("StoreURLList"), QStringLiteral("https://a/\r\nhttps://b/"));
    settings.SetBooleanSettings(QStringLiteral("MinimizeToTray"), true);

    // The second argument being true includes the global keys in the sweep; with false just the
    // profile's own keys take part.
    list.SettingsToControls(profile, true);
    EXPECT_EQ(page.storeUrl.currentText(), QStringLiteral("https://shop.example/"));
    EXPECT_EQ(comboItems(page.storeUrl),
        QStringList({QStringLiteral("https://a/"), QStringLiteral("https://b/"),
            QStringLiteral("https://shop.example/")}))
        << "a stored text that is no item joins the items";
    EXPECT_EQ(page.decimals.value(), 10) << "kept within the spin edit's maximum";
    EXPECT_TRUE(page.tray.isChecked());
    // The stored value is false and the box starts unchecked, so there is no change of state, yet
    // one click is counted.
    EXPECT_EQ(page.sameAsDatabaseClicks, 1)
        << "the box's handler runs though its state did not change";

    // The blanks around the address test the trimming: the history entry checked at the end has
    // none.
    page.storeUrl.setEditText(QStringLiteral("  https://new.example/ "));
    page.decimals.setValue(3);
    page.tray.setChecked(false);
    list.ControlsToSettings(profile, true);
    // The value is trimmed before comparison, so this check leaves open whether the profile keeps
    // the blanks.
    EXPECT_EQ(profile->GetSettings(QStringLiteral("StoreURL")).trimmed(),
        QStringLiteral("https://new.example/"));
    EXPECT_EQ(
        profile->GetIntegerSettings(QStringLiteral("Count_Digits_After_Decimal_Separator")), 3);
    EXPECT_FALSE(settings.GetBooleanSettings(QStringLiteral("MinimizeToTray")));
    // The typed address is added last, after the separator, so the end of the list holds the
    // newest entry.
    EXPECT_TRUE(settings.GetSettings(QStringLiteral("StoreURLList"))
                    .endsWith(QStringLiteral("\r\nhttps://new.example/")));
}

// The 35 items and the typed address make 36 entries. The limit of 30 drops the six oldest, shop1
// to shop6, so shop7 comes first and the typed text last.
TEST_F(SettingControlListTest, HistoryListsKeepTheNewest30)
{
    TCustomManagerSettings& settings = ManagerSettings();
    TSettingControlList list(&settings);
    AdvancedPage page(list);
    for (int i = 1; i <= 35; ++i)
        page.storeUrl.addItem(QStringLiteral("https://shop%1/").arg(i));
    page.storeUrl.setEditText(QStringLiteral("https://typed/"));
    list.ControlsToSettings(profile, true);
    const QStringList stored =
        settings.GetSettings(QStringLiteral("StoreURLList")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(stored.size(), 30);
    EXPECT_EQ(stored.first(), QStringLiteral("https://shop7/"));
    EXPECT_EQ(stored.last(), QStringLiteral("https://typed/"));
    // The box itself is cut to 30 as well, so the screen and the stored list stay in step.
    EXPECT_EQ(page.storeUrl.count(), 30);
}

// The flag is false in both sweeps here, so neither may read or write the global tray key.
TEST_F(SettingControlListTest, AProfileSweepLeavesGlobalKeysAlone)
{
    TCustomManagerSettings& settings = ManagerSettings();
    settings.SetBooleanSettings(QStringLiteral("MinimizeToTray"), true);
    TSettingControlList list(&settings);
    AdvancedPage page(list);
    profile->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("https://shop.example/"));
    list.SettingsToControls(profile, false);
    // The global key holds true, so an unchecked box proves that the sweep skipped it.
    EXPECT_FALSE(page.tray.isChecked());
    EXPECT_EQ(page.storeUrl.currentText(), QStringLiteral("https://shop.example/"));
    page.tray.setChecked(false);
    // The box is unchecked while the key is true. A sweep that wrote global keys would store
    // false, and the check below would fail.
    list.ControlsToSettings(profile, false);
    EXPECT_TRUE(settings.GetBooleanSettings(QStringLiteral("MinimizeToTray")));
    // Without a profile the per-profile keys are skipped when filling.
    QComboBox untouched;
    TSettingControlList alone(&settings);
    alone.AddPair(&untouched, QStringLiteral("StoreURL"));
    alone.SettingsToControls(nullptr, true);
    EXPECT_EQ(untouched.currentText(), QString());
    // Writing is stricter than filling: without a profile there is nowhere to put a per-profile
    // value, so it raises where filling just skips the key.
    EXPECT_THROW(alone.ControlsToSettings(nullptr, true), ESettingControlError);
}

// Works through the errors in order on one list. The later steps depend on the bindings and the
// property change made by the earlier ones.
TEST_F(SettingControlListTest, NamesBindOnceAndErrorsNameTheirCause)
{
    TSettingControlList list(&ManagerSettings());
    QLineEdit edit;
    QLineEdit other;
    QLabel label;
    list.AddPair(&edit, QStringLiteral("StoreURL"));
    // Names are compared without surrounding blanks and without regard to case, so this one counts
    // as StoreURL and is already taken.
    EXPECT_THROW(list.AddPair(&other, QStringLiteral(" storeurl")), ESettingControlError);
    EXPECT_EQ(list.ItemsByName(QStringLiteral("  STOREURL\t")), list.Items(0));
    // An index past the end gives null and does not raise.
    EXPECT_EQ(list.Items(5), nullptr);
    try {
        list.SetStoredProperty(QStringLiteral(" Missing "), spItemIndex);
        ADD_FAILURE();
    } catch (const ESettingControlError& e) {
        // The message carries the name as it is looked up, trimmed and in lower case, not as the
        // caller wrote it.
        EXPECT_EQ(e.message(), QStringLiteral("Not found const \"missing\""));
    }
    // Binding a label is accepted. Its class is judged when a sweep reaches it, so the error
    // appears at the sweep and not here.
    list.AddPair(&label, QStringLiteral("MinimizeToTray"));
    try {
        list.ControlsToSettings(profile, true);
        ADD_FAILURE();
    } catch (const ESettingControlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Class \"QLabel\" not supported"));
    }
    // Points the line edit's binding at the checked state, which a line edit does not have. The
    // label is still bound, yet the error names QLineEdit, the class of the earlier binding.
    list.SetStoredProperty(QStringLiteral("StoreURL"), spChecked);
    try {
        list.SettingsToControls(profile, true);
        ADD_FAILURE();
    } catch (const ESettingControlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Class \"QLineEdit\" not has defined property name"));
    }
}

// One getter and one setter serve two keys, and the key passed to them tells which value is meant.
TEST_F(SettingControlListTest, ProcedurePairsServeSeveralKeys)
{
    TCustomManagerSettings& settings = ManagerSettings();
    TSettingControlList list(&settings);
    QStringList asked;
    QHash<QString, bool> shown;
    list.AddProperty(TGetBooleanItemProperties([&](const QString& key) {
        asked.append(key);
        return true;
    }),
        TSetBooleanItemProperties([&](const QString& key, bool value) { shown[key] = value; }),
        {QStringLiteral("ShowTrickTips"), QStringLiteral("MinimizeToTray")});
    settings.SetBooleanSettings(QStringLiteral("ShowTrickTips"), false);
    list.SettingsToControls(profile, true);
    // The fallback is true, so the check fails both when the setter was never called for this key
    // and when it received the wrong value.
    EXPECT_FALSE(shown.value(QStringLiteral("ShowTrickTips"), true));
    list.ControlsToSettings(profile, true);
    // The record starts before the filling sweep and still holds each key once, so filling calls
    // no getters and writing asks in the order the keys were given.
    EXPECT_EQ(
        asked, QStringList({QStringLiteral("ShowTrickTips"), QStringLiteral("MinimizeToTray")}));
    // The stored value was false and the getter answers true, so the sweep must have overwritten
    // it.
    EXPECT_TRUE(settings.GetBooleanSettings(QStringLiteral("ShowTrickTips")));
}

// The edge cases of the binding, through the settings manager's own entry
// points and sweeps, each case on a control list of its own.
TEST_F(SettingControlListTest, TheManagersBindingsKeepTheirEdgeCases)
{
    TCustomManagerSettings& settings = ManagerSettings();
    // From here on the manager creates its control map as a TSettingControlList, which the casts
    // in the cases below need. The end of the test takes this back.
    RegisterSettingControlList();
    const QString shop = profile->Name();
    // The bodies capture by reference and run inside this test, so they can share the manager, the
    // profile and its name.
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a global key, filled for one profile only, leaves its control alone",
            [&] {
                settings.SetBooleanSettings(QStringLiteral("MinimizeToTray"), true);
                QCheckBox tray;
                QSpinBox decimals;
                settings.AddControlsPair(&tray, QStringLiteral("MinimizeToTray"));
                settings.AddControlsPair(
                    &decimals, QStringLiteral("Count_Digits_After_Decimal_Separator"));
                profile->SetIntegerSettings(
                    QStringLiteral("Count_Digits_After_Decimal_Separator"), 3);
                // Filling from an item covers the profile's keys alone, while filling by profile
                // name, further down, covers the global keys too. The same tray box therefore
                // stays unchecked first and is checked after the second call.
                settings.FillControlsFromItem(profile);
                EXPECT_FALSE(tray.isChecked());
                EXPECT_EQ(decimals.value(), 3) << "the profile's own key is filled";
                settings.FillControlsFromSettings(shop);
                EXPECT_TRUE(tray.isChecked()) << "and the global one with all settings";
            }},
        {"a stored text that is not among the stored items is shown and appended",
            [&] {
                QComboBox url;
                url.setEditable(true);
                settings.AddControlsComboBox(
                    &url, QStringLiteral("StoreURL"), QStringLiteral("StoreURLList"));
                settings.SetSettings(
                    QStringLiteral("StoreURLList"), QStringLiteral("https://a/\r\nhttps://b/"));
                // This address is in neither stored entry, so it has to become the third item,
                // after the two from the list.
                profile->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("https://c/"));
                settings.FillControlsFromSettings(shop);
                EXPECT_EQ(url.currentText(), QStringLiteral("https://c/"));
                EXPECT_EQ(comboItems(url),
                    QStringList({QStringLiteral("https://a/"), QStringLiteral("https://b/"),
                        QStringLiteral("https://c/")}));
            }},
        {"the stored items get the typed text, at most 30, the oldest dropped first",
            [&] {
                QComboBox url;
                url.setEditable(true);
                settings.AddControlsComboBox(
                    &url, QStringLiteral("StoreURL"), QStringLiteral("StoreURLList"));
                QStringList stored;
                for (int i = 1; i <= 30; ++i)
                    stored << QStringLiteral("https://shop%1/").arg(i);
                settings.SetSettings(QStringLiteral("StoreURLList"), stored.join(u"\r\n"));
                // An empty stored address must add no item. If it did, the fill would leave 31
                // items, the typed text would make 32, and shop3 would come first instead of
                // shop2.
                profile->SetSettings(QStringLiteral("StoreURL"), QString());
                settings.FillControlsFromSettings(shop);
                // The list is exactly full, so this entry pushes out shop1 and nothing else. The
                // blanks around it are not kept.
                url.setEditText(QStringLiteral(" https://typed/ "));
                settings.FillSettingsFromControls(shop);
                const QStringList items = settings.GetSettings(QStringLiteral("StoreURLList"))
                                              .split(QStringLiteral("\r\n"));
                ASSERT_EQ(items.size(), 30);
                EXPECT_EQ(items.first(), QStringLiteral("https://shop2/"));
                EXPECT_EQ(items.last(), QStringLiteral("https://typed/"));
                // Typed again in other letters: held already, nothing goes.
                url.setEditText(QStringLiteral("HTTPS://SHOP2/"));
                // The text equals shop2 apart from case, so the list stays as it was: the old
                // spelling remains, in first place, and is not moved to the end.
                settings.FillSettingsFromControls(shop);
                EXPECT_EQ(settings.GetSettings(QStringLiteral("StoreURLList"))
                              .split(QStringLiteral("\r\n")),
                    items);
            }},
        {"a spin edit of 0 to 10 that receives 25 shows 10",
            [&] {
                QSpinBox decimals;
                decimals.setRange(0, 10);
                settings.AddControlsPair(
                    &decimals, QStringLiteral("Count_Digits_After_Decimal_Separator"));
                // The range is set before the fill, and the value of 25 is brought down to its
                // upper end.
                profile->SetIntegerSettings(
                    QStringLiteral("Count_Digits_After_Decimal_Separator"), 25);
                settings.FillControlsFromSettings(shop);
                EXPECT_EQ(decimals.value(), 10);
            }},
        {"a check box that has its stored state already still runs its handlers",
            [&] {
                QCheckBox box;
                QRadioButton radio;
                QStringList heard;
                // Three signals are recorded for the box, because a handler may hang on any of
                // them and each is expected to run once.
                QObject::connect(
                    &box, &QCheckBox::clicked, [&] { heard << QStringLiteral("click"); });
                QObject::connect(
                    &box, &QCheckBox::toggled, [&] { heard << QStringLiteral("toggled"); });
                QObject::connect(
                    &box, &QCheckBox::stateChanged, [&] { heard << QStringLiteral("state"); });
                QObject::connect(&radio, &QRadioButton::clicked,
                    [&] { heard << QStringLiteral("radio click"); });
                QObject::connect(&radio, &QRadioButton::toggled,
                    [&] { heard << QStringLiteral("radio toggled"); });
                settings.AddControlsPair(&box, QStringLiteral("StoreUrlSameAsDBHost"));
                settings.AddControlsPair(&radio, QStringLiteral("ShowTrickTips"));
                // Brings the box into the stored state beforehand, so the fill finds nothing to
                // change. The radio button is left unchecked and does change.
                box.setChecked(true);
                profile->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), true);
                settings.SetBooleanSettings(QStringLiteral("ShowTrickTips"), true);
                // Checking the box above already sent signals, and these must not count as part of
                // the fill.
                heard.clear();
                settings.FillControlsFromSettings(shop);
                // The order differs between the two. The box reports the click first, then toggled
                // and the state, while the radio button, which really changes, reports toggled
                // before its click.
                EXPECT_EQ(heard,
                    QStringList({QStringLiteral("click"), QStringLiteral("toggled"),
                        QStringLiteral("state"), QStringLiteral("radio toggled"),
                        QStringLiteral("radio click")}))
                    << "each handler once, the radio button's change too";
                EXPECT_TRUE(radio.isChecked());
            }},
        {"a second binding of \" storeurl\" is refused",
            [&] {
                QLineEdit first;
                QLineEdit second;
                settings.AddControlsPair(&first, QStringLiteral("StoreURL"));
                EXPECT_THROW(settings.AddControlsPair(&second, QStringLiteral(" storeurl")),
                    ESettingControlError);
                QComboBox combo;
                // The first name is taken but the list name is free. Both have to be judged before
                // either is bound, or the free one would stay behind and the count would be 2.
                EXPECT_THROW(settings.AddControlsComboBox(&combo, QStringLiteral("StoreURL"),
                                 QStringLiteral("StoreURLList")),
                    ESettingControlError);
                // The manager hands out its map under a more general type. The cast gives access
                // to the count and would be null if another kind of list had been created.
                auto* list = dynamic_cast<TSettingControlList*>(settings.ControlsMap());
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->Count(), 1) << "a refused combo box binds none of its names";
                // Neither of these names is bound at this point, so the refusal comes from the
                // control being a line edit.
                EXPECT_THROW(settings.AddControlsComboBox(&second, QStringLiteral("SkinName"),
                                 QStringLiteral("StoreURLList")),
                    ESettingControlError)
                    << "only a combo box has items to keep";
            }},
        {"ItemsByName finds a binding whatever the letter case and blanks",
            [&] {
                QLineEdit url;
                settings.AddControlsPair(&url, QStringLiteral("StoreURL"));
                auto* list = dynamic_cast<TSettingControlList*>(settings.ControlsMap());
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->ItemsByName(QStringLiteral("  STOREurl \t")), list->Items(0));
                // Part of a name is no match: StoreURL is bound, but the longer StoreURLList finds
                // nothing.
                EXPECT_EQ(list->ItemsByName(QStringLiteral("StoreURLList")), nullptr);
            }},
        {"Boolean and integer getter and setter pairs read and write their keys",
            [&] {
                // Plays the part of a page: the getters and setters work on this table, with
                // Booleans held as 0 or 1 beside the integers.
                QHash<QString, int> page;
                settings.AddControlsProperty(TGetBooleanItemProperties([&](const QString& key) {
                    return page.value(key) != 0;
                }),
                    TSetBooleanItemProperties(
                        [&](const QString& key, bool value) { page[key] = value ? 1 : 0; }),
                    {QStringLiteral("MinimizeToTray")});
                settings.AddControlsProperty(
                    TGetIntegerItemProperties([&](const QString& key) { return page.value(key); }),
                    TSetIntegerItemProperties(
                        [&](const QString& key, int value) { page[key] = value; }),
                    {QStringLiteral("Count_Digits_After_Decimal_Separator")});
                settings.SetBooleanSettings(QStringLiteral("MinimizeToTray"), true);
                profile->SetIntegerSettings(
                    QStringLiteral("Count_Digits_After_Decimal_Separator"), 4);
                settings.FillControlsFromSettings(shop);
                EXPECT_EQ(page.value(QStringLiteral("MinimizeToTray")), 1);
                EXPECT_EQ(page.value(QStringLiteral("Count_Digits_After_Decimal_Separator")), 4);
                // Both values are changed behind the manager's back, so the stored ones can follow
                // only if the getters are asked during the write.
                page[QStringLiteral("MinimizeToTray")] = 0;
                page[QStringLiteral("Count_Digits_After_Decimal_Separator")] = 1;
                settings.FillSettingsFromControls(shop);
                EXPECT_FALSE(settings.GetBooleanSettings(QStringLiteral("MinimizeToTray")));
                EXPECT_EQ(profile->GetIntegerSettings(
                              QStringLiteral("Count_Digits_After_Decimal_Separator")),
                    1);
            }},
        {"an image combo whose values are numbers shows the stored value",
            [&] {
                // Each item carries a number as its data beside its caption, and the setting holds
                // that number as text.
                QComboBox skin;
                skin.addItem(QStringLiteral("Light"), 0);
                skin.addItem(QStringLiteral("Dark"), 1);
                settings.AddControlsPair(&skin, QStringLiteral("SkinName"));
                profile->SetSettings(QStringLiteral("SkinName"), QStringLiteral("1"));
                settings.FillControlsFromSettings(shop);
                // The stored text 1 matches the data of Dark and not its caption. On the way back,
                // the first item writes its number 0, not the word Light.
                EXPECT_EQ(skin.currentText(), QStringLiteral("Dark"));
                skin.setCurrentIndex(0);
                settings.FillSettingsFromControls(shop);
                EXPECT_EQ(profile->GetSettings(QStringLiteral("SkinName")), QStringLiteral("0"));
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controls of a case are locals that are gone when it returns. Dropping the bindings
        // before the next case keeps the sweeps from reaching them and lets the same keys be bound
        // again.
        settings.ControlsMapFree();
        c.run();
    }
    settings.ControlsMapFree();
    // The factory is shared by the whole program, so it is cleared to keep later tests from
    // inheriting it.
    TCustomManagerSettings::SetControlListFactory({});
}

// Follows one manager through registration, the choice of a start page, the last page and
// replacement. The steps build on each other, so their order matters.
TEST_F(SettingControlListTest, TheStartPageOpensTheWindowRegisteredForIt)
{
    TCustomManagerSettings& settings = ManagerSettings();
    TTbStartPageManager pages(&settings);
    QStringList opened;
    QAction products(QStringLiteral("Products"));
    QAction orders(QStringLiteral("Orders"));
    QAction sql(QStringLiteral("Custom SQL"));
    // Opening a page shows up as a trigger of its action, and the captions are collected in the
    // order the pages open.
    for (QAction* action : {&products, &orders, &sql})
        QObject::connect(
            action, &QAction::triggered, [&opened, action] { opened.append(action->text()); });
    pages.ShowStartPage();
    EXPECT_TRUE(opened.isEmpty()) << "no page registered: nothing opens";
    pages.RegisterPage(&products, QStringLiteral("TfmProducts"));
    pages.RegisterPage(&orders, QStringLiteral("TfmOrders"));
    pages.RegisterPage(&sql, QStringLiteral("TfmCustomSQL"));
    // With no start page chosen, the page registered first is the default.
    EXPECT_EQ(pages.DefaultPage().InstanceClass, QStringLiteral("TfmProducts"));

    // Three choices follow. The name in lower case still finds Orders, the unknown name falls back
    // to Products, and Orders chosen while disabled falls back to Products too.
    settings.SetSettings(QStringLiteral("StartPageStartPageName"), QStringLiteral("tfmorders"));
    pages.ShowStartPage();
    settings.SetSettings(QStringLiteral("StartPageStartPageName"), QStringLiteral("TfmGone"));
    pages.ShowStartPage();
    orders.setEnabled(false);
    settings.SetSettings(QStringLiteral("StartPageStartPageName"), QStringLiteral("TfmOrders"));
    pages.ShowStartPage();
    EXPECT_EQ(opened,
        QStringList(
            {QStringLiteral("Orders"), QStringLiteral("Products"), QStringLiteral("Products")}));

    // The last active registered window, when asked for.
    pages.SetCurrentPage(QStringLiteral("TFMCUSTOMSQL"));
    // A name that is not registered leaves the remembered page as it was. What is remembered is
    // the registered spelling, not the capitals passed in the call before.
    pages.SetCurrentPage(QStringLiteral("TfmNotRegistered"));
    EXPECT_EQ(settings.GetSettings(QStringLiteral("StartPageLastPageName")),
        QStringLiteral("TfmCustomSQL"));
    // The chosen start page is still TfmOrders, but with this flag on the last page wins and
    // Custom SQL opens.
    settings.SetBooleanSettings(QStringLiteral("StartPageShowLastPage"), true);
    opened.clear();
    pages.ShowStartPage();
    EXPECT_EQ(opened, QStringList({QStringLiteral("Custom SQL")}));

    // A second registration of an action replaces its page where it stands;
    // the pages of actions that are gone (a closed main window's) go with them.
    auto gone = std::make_unique<QAction>(QStringLiteral("Gone"));
    pages.RegisterPage(gone.get(), QStringLiteral("TfmGoneSoon"));
    // Destroying the action is enough for its page to go; no call tells the manager to remove it.
    gone.reset();
    // Orders keeps its second place under the new class name, so the order of the pages, and with
    // it the default, does not shift.
    pages.RegisterPage(&orders, QStringLiteral("TfmOrderSM"));
    QStringList classes;
    for (const TRegisteredPage& page : pages.RegisteredPages())
        classes << page.InstanceClass;
    EXPECT_EQ(classes,
        QStringList({QStringLiteral("TfmProducts"), QStringLiteral("TfmOrderSM"),
            QStringLiteral("TfmCustomSQL")}));
    EXPECT_EQ(pages.DefaultPage().InstanceClass, QStringLiteral("TfmProducts"));
}

}  // namespace
}  // namespace tb::test
