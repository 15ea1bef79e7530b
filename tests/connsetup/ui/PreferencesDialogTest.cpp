// The Preferences dialog on a private settings store: the tree each filter
// gives (pages of other libraries registered as they register themselves),
// one dialog at a time, nodes that stay expanded, the results of OK (1, or 2
// when a database value changed) and what they saved, Cancel after profile
// edits leaving the settings files byte-equal and every password where it
// was, and the two rights.
#include "PreferencesTestSupport.h"

#include "app/ConnectionSplash.h"
#include "app/FrameLocalization.h"
#include "app/LocalizationManager.h"
#include "app/PreferencesHook.h"
#include "connsetup/ui/FrameAdvancedSettings.h"
#include "connsetup/ui/PreferencesDatabasePage.h"
#include "connsetup/ui/PreferencesDialog.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/ScopeGuard.h"
#include "settings/ConfigItem.h"
#include "settings/SecretStore.h"
#include "support/TestServer.h"
#include "ui/SettingControlList.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QCryptographicHash>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using namespace tb::test;
using namespace tb::preferencestest;

// The kinds whose pages other libraries bring.
const QList<TPrefTabType> kPrefDialogRegisteredKinds = {TPrefTabType::pttDatabaseAdvanced,
    TPrefTabType::pttFtp, TPrefTabType::pttProxy, TPrefTabType::pttSmtp, TPrefTabType::pttWatermark,
    TPrefTabType::pttDialogs, TPrefTabType::pttNotifications, TPrefTabType::pttHidDevices,
    TPrefTabType::pttStartPage, TPrefTabType::pttHtml, TPrefTabType::pttReceiptOptions,
    TPrefTabType::pttCloudStorage};

// What the registered pages were given and asked.
struct PrefDialogPages {
    // Keyed by the kind as an int. An entry appears only when the factory ran, so a missing key
    // means that the page was never made.
    QHash<int, TPrefTabTypes> Filters;
    QHash<int, bool> HadPreferences;
    // The wait caption while the page was made.
    QHash<int, QString> Splash;
    // Kinds in the order their Save ran; it stays empty when the dialog is cancelled.
    QList<int> Saved;
};

// Registers a page for each kind: a label with the kind's name, as a page
// library registers its class at start.
void RegisterPrefDialogPages(PrefDialogPages& APages)
{
    // Both callbacks hold APages by reference and the kind by value, so the record must be alive
    // whenever a dialog makes or saves a page.
    for (TPrefTabType kind : kPrefDialogRegisteredKinds) {
        TPreferencesPageClass pageClass;
        // The label is created under AArgs.Parent, which then owns it; the record keeps only what
        // the arguments said.
        pageClass.Create = [&APages, kind](const TPreferencesPageArgs& AArgs) -> QWidget* {
            APages.Filters.insert(int(kind), AArgs.VisibleTabs);
            APages.HadPreferences.insert(int(kind), AArgs.Preferences != nullptr);
            APages.Splash.insert(int(kind), TfmConnectionSplash::CurrentCaption());
            return new QLabel(PrefTabTypeName(kind), AArgs.Parent);
        };
        pageClass.Save = [&APages, kind](QWidget*) { APages.Saved << int(kind); };
        RegisterPreferencesPageClass(kind, std::move(pageClass));
    }
}

// Registering an empty class takes a kind back to the unregistered state, so this can also run
// when nothing was registered.
void UnregisterPrefDialogPages()
{
    for (TPrefTabType kind : kPrefDialogRegisteredKinds)
        RegisterPreferencesPageClass(kind, {});
}

// The visible nodes in tree order, a child's caption indented by two blanks.
QStringList PrefDialogVisibleTree(QTreeWidget* ATree)
{
    QStringList nodes;
    for (int i = 0; i < ATree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = ATree->topLevelItem(i);
        // Hiding a top node drops its children from the list too, whatever their own state.
        if (top->isHidden())
            continue;
        nodes << top->text(0);
        for (int j = 0; j < top->childCount(); ++j) {
            if (!top->child(j)->isHidden())
                nodes << u"  "_s + top->child(j)->text(0);
        }
    }
    return nodes;
}

// The file contents under AFolder by relative path.
QHash<QString, QByteArray> PrefDialogFiles(const QString& AFolder)
{
    QHash<QString, QByteArray> files;
    // Hidden files and subfolders are included, so a file written beside the known ones also
    // changes the result. Empty folders leave no trace in it.
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(AFolder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// A rights service that refuses one right.
class PrefDialogRights : public IUserAccessService {
public:
    explicit PrefDialogRights(int ARefused) : FRefused(ARefused) { }
    // Exactly one right is refused and every other one granted, so a denial in a test can come
    // only from the right under test.
    bool AccessGranted(int ARight) override { return ARight != FRefused; }
    bool LoggedIn() override { return true; }

private:
    int FRefused;
};

// The database page of the program with its verdict on OK set by the test,
// counting how often it was asked.
class PrefDialogGuardedPage : public QObject, public IPreferencesDatabasePage {
public:
    // The wrapper is a QObject child of AParent and is deleted with it. The three references point
    // into the test's guard, which must therefore outlive the dialog.
    PrefDialogGuardedPage(QWidget* AParent, bool& APasses, int& AAsked, int& AWizards)
        : QObject(AParent), FPage(CreateFrameDatabaseConnection(AParent)), FPasses(APasses),
          FAsked(AAsked), FWizards(AWizards)
    {
    }
    // The dialog gets the real page's widget, so the tests type into the real controls while the
    // wrapper steps in only for the verdict and the wizard.
    QWidget* PageWidget() override { return FPage->PageWidget(); }
    void AddControlsToConfigList(TCustomManagerSettings& ASettings) override
    {
        FPage->AddControlsToConfigList(ASettings);
    }
    void InitializeConfigurations() override { FPage->InitializeConfigurations(); }
    TConfigItem* FillAndGetSelectedConfigItem() override
    {
        return FPage->FillAndGetSelectedConfigItem();
    }
    bool CanClosePreferences() override
    {
        // Counted before the verdict, so refused attempts are included.
        ++FAsked;
        // While FPasses is false the real page is not asked at all. Once it is true, the real
        // page's own check still has the last word.
        return FPasses && FPage->CanClosePreferences();
    }
    bool DetectStorePrefix(QString& APrefix) override { return FPage->DetectStorePrefix(APrefix); }
    // Counted and not passed on, so a click on the wizard button starts no real wizard inside the
    // test's modal loop.
    void RunConnectionWizard() override { ++FWizards; }
    void FinalizeAndSaveConfigChanges() override { FPage->FinalizeAndSaveConfigChanges(); }
    void RevertConfigurationChanges() override { FPage->RevertConfigurationChanges(); }

private:
    IPreferencesDatabasePage* FPage;
    bool& FPasses;
    int& FAsked;
    int& FWizards;
};

// What the test sets and reads while a guarded dialog runs. Passes starts false, so the first OK
// is refused. Assigning a fresh value resets the fields in place and keeps the references to them
// valid.
struct PrefDialogGuard {
    bool Passes = false;
    int Asked = 0;
    int Wizards = 0;
};

class PrefDialogGuardedDialog : public TfmPreferencesOpenCart {
public:
    PrefDialogGuardedDialog(QWidget* AOwner, TPrefTabTypes ATabs, PrefDialogGuard& AGuard)
        : TfmPreferencesOpenCart(AOwner, ATabs), FGuard(AGuard)
    {
    }
    // C++ would not dispatch to this override from the base constructor, and FGuard is bound only
    // after that constructor is done, so the page has to be asked for once the object is complete.
    IPreferencesDatabasePage* FrameDatabaseConnectionClass(QWidget* AParent) override
    {
        return new PrefDialogGuardedPage(AParent, FGuard.Passes, FGuard.Asked, FGuard.Wizards);
    }

private:
    PrefDialogGuard& FGuard;
};

class PreferencesDialogTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        // The profile names a database that is not there. Tests that need OK to pass the database
        // page's check call UseShop first.
        Profile = AddDirectShopProfile(u"Shop"_s, u"tb_no_such_shop"_s);
        ManagerSettings().SaveToRegistry();
    }
    void TearDown() override
    {
        // Done for every test, because the registered callbacks refer to a record that lived in
        // the test body and is gone by now.
        UnregisterPrefDialogPages();
        PreferencesTest::TearDown();
    }
    // Points the profile at a loaded shop on the test server and saves it.
    void UseShop()
    {
        // Held by the fixture, so the database stays until the test is over and not just until
        // this method returns.
        Shop = std::make_unique<ScratchDatabase>(u"prefs"_s);
        Shop->loadOpenCart(OpenCart::V3038);
        TConfigItem* profile = ManagerSettings().CurrentConfigItem();
        profile->SetSettings(u"DatabaseName"_s, Shop->name());
        // As the wizard leaves a profile: the page's test would fill it in.
        profile->SetSettings(u"CommonTablePrefix"_s, u"oc_"_s);
        // Saved here so that the shop's name and prefix belong to the stored state and do not
        // count as edits made in the dialog.
        ManagerSettings().SaveToRegistry();
    }
    // The settings as a fresh start of the program reads them.
    static std::unique_ptr<TManagerSettings> FromDisk()
    {
        // A separate object, so changes that ManagerSettings holds only in memory do not show up
        // here.
        auto settings = TCustomManagerSettings::Create<TManagerSettings>();
        settings->LoadFromRegistry();
        return settings;
    }
    QString ConfigDir() const { return Dir.path() + u"/config"_s; }

    // Valid until a test deletes the Shop item. The cancel test does that inside the dialog, and
    // afterwards reaches the profile through CurrentConfigItem.
    TConfigItem* Profile = nullptr;
    std::unique_ptr<ScratchDatabase> Shop;
};

}  // namespace

TEST_F(PreferencesDialogTest, EachFilterShowsItsPagesInTreeOrder)
{
    struct Case {
        const char* Name;
        // Zero asks for all pages; otherwise the bits pick them. 16 alone gives Proxy, and 24,
        // which is 16 + 8, gives FTP and Proxy.
        quint32 Filter;
        bool Registered;
        // A child whose parent is filtered out moves to the top level: Barcode Settings is
        // indented below Advanced with filter 0, but stands alone and unindented with 0x8000.
        QStringList Tree;
        // In these cases the tree is shown only when there is a choice: FTP and Proxy together
        // show it, Proxy alone does not.
        bool MenuShown;
        // Goes with the database page: the cases whose filter leaves that page out have no wizard
        // button.
        bool WizardShown;
        // The first page of the tree opens, so filter 24 starts on FTP and not on Proxy.
        TPrefTabType Focused;
    };
    const QList<Case> cases = {
        {"all pages", 0, true,
            {u"Database Connection"_s, u"  Advanced Database Settings"_s, u"FTP"_s, u"Proxy"_s,
                u"Localization"_s, u"Image Watermark"_s, u"Advanced"_s, u"  Startup Page"_s,
                u"  Dialogs"_s, u"  Feedback Settings"_s, u"  HTML Settings"_s,
                u"  Barcode Settings"_s, u"  Receipt Options"_s},
            true, true, TPrefTabType::pttDatabaseMain},
        // A kind whose library has not registered its page is left out.
        {"built-in pages only", 0, false,
            {u"Database Connection"_s, u"Localization"_s, u"Advanced"_s, u"  Feedback Settings"_s},
            true, true, TPrefTabType::pttDatabaseMain},
        {"scanner", 0x8000, true, {u"Barcode Settings"_s}, false, false,
            TPrefTabType::pttHidDevices},
        {"FTP and proxy", 24, true, {u"FTP"_s, u"Proxy"_s}, true, false, TPrefTabType::pttFtp},
        {"proxy", 16, true, {u"Proxy"_s}, false, false, TPrefTabType::pttProxy},
        {"HTML", 512, true, {u"HTML Settings"_s}, false, false, TPrefTabType::pttHtml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrefDialogPages pages;
        // The classes of the case before still point to that round's record, which no longer
        // exists, so they go before any dialog can call them.
        UnregisterPrefDialogPages();
        if (c.Registered)
            RegisterPrefDialogPages(pages);
        // Shows that the callback ran to a real dialog. Without it, a dialog that never came up
        // would leave all the checks below unmade and unnoticed.
        bool seen = false;
        // Set up before ShowPreferences, which returns only after the dialog has closed.
        WhenModal([&](QWidget* AModal) {
            TfmPreferencesBase* dialog = AsPreferences(AModal);
            if (!dialog)
                return;
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), u"Preferences"_s);
            EXPECT_EQ(PrefDialogVisibleTree(dialog->tlMenu()), c.Tree);
            EXPECT_EQ(dialog->tlMenu()->isVisible(), c.MenuShown);
            EXPECT_EQ(dialog->bConnectionWizard()->isVisible(), c.WizardShown);
            // The database page is always made, shown or not.
            EXPECT_NE(dialog->PrefTab(TPrefTabType::pttDatabaseMain), nullptr);
            ASSERT_NE(dialog->CurrentPrefTab(), nullptr);
            EXPECT_EQ(dialog->CurrentPrefTab()->PrefTabType(), c.Focused);
            EXPECT_TRUE(dialog->CurrentPrefTab()->isVisible());
            // Searches all descendants, so a page left visible behind the current one is found
            // wherever it sits.
            for (TPrefTab* tab : dialog->findChildren<TPrefTab*>()) {
                if (tab != dialog->CurrentPrefTab()) {
                    EXPECT_FALSE(tab->isVisible())
                        << PrefTabTypeName(tab->PrefTabType()).toStdString();
                }
            }
            // Compared as a std::string, since comparing two char pointers would compare addresses
            // and not text.
            if (c.Name == std::string("all pages"))
                SaveScreenshot(dialog, u"preferences-dialog"_s);
            // BitBtn2 ends the dialog as cancelled, hence the result 0 below.
            QTest::mouseClick(dialog->BitBtn2(), Qt::LeftButton);
        });
        EXPECT_EQ(ShowPreferences(TPrefTabTypes(c.Filter)), 0);
        EXPECT_TRUE(seen);
        // The pages were handed the filter and the dialog's profile access.
        for (auto it = pages.Filters.cbegin(); it != pages.Filters.cend(); ++it) {
            // Runs only for pages that were made; in the built-in case the record is empty and
            // there is nothing to compare.
            EXPECT_EQ(it.value(), TPrefTabTypes(c.Filter)) << it.key();
            EXPECT_TRUE(pages.HadPreferences.value(it.key())) << it.key();
            EXPECT_EQ(pages.Splash.value(it.key()), QString::fromUtf8("Opening Preferences…"));
        }
        // The shop build never makes the e-mail, notification or cloud pages.
        for (TPrefTabType hidden :
            {TPrefTabType::pttSmtp, TPrefTabType::pttNotifications, TPrefTabType::pttCloudStorage})
            EXPECT_FALSE(pages.Filters.contains(int(hidden)))
                << PrefTabTypeName(hidden).toStdString();
        // Every case is cancelled, so no page may have been asked to save.
        EXPECT_TRUE(pages.Saved.isEmpty());
        EXPECT_FALSE(PreferencesDialogOpen());
        // Each wait caption put up on the way must have been taken down again, or it would stay
        // over the main window.
        EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
    }
}

TEST_F(PreferencesDialogTest, OneDialogAtATimeAndItsNodesStayExpanded)
{
    PrefDialogPages pages;
    RegisterPrefDialogPages(pages);
    // Starts at -1 because a refused second call returns 0, which must be told apart from a call
    // that was never made.
    int second = -1;
    QStringList splash;
    WhenModal([&](QWidget* AModal) {
        TfmPreferencesBase* dialog = AsPreferences(AModal);
        if (!dialog)
            return;
        // The caption went when the dialog appeared.
        splash << TfmConnectionSplash::CurrentCaption();
        // Called from within the first dialog's modal loop. It has to come back at once with 0; a
        // second dialog would hold the callback here until it was closed.
        second = ShowPreferences({});
        EXPECT_EQ(dialog->findChildren<TfmPreferencesBase*>().size(), 0);
        int dialogs = 0;
        // Counts across the whole application, since a second dialog could have another owner than
        // the first.
        for (QWidget* window : QApplication::topLevelWidgets())
            dialogs += qobject_cast<TfmPreferencesBase*>(window) && window->isVisible();
        EXPECT_EQ(dialogs, 1);

        QTreeWidget* tree = dialog->tlMenu();
        QTreeWidgetItem* database = tree->topLevelItem(0);
        QTreeWidgetItem* advanced = nullptr;
        // Looked up by caption because its position depends on which pages are registered.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == u"Advanced"_s)
                advanced = tree->topLevelItem(i);
        }
        ASSERT_NE(advanced, nullptr);
        // The two top nodes that have children, and so the two that could collapse.
        for (QTreeWidgetItem* node : {database, advanced}) {
            tree->setCurrentItem(node);
            QTest::keyClick(tree, Qt::Key_Left);
            QTest::keyClick(tree, Qt::Key_Minus);
            // A Qt item view takes mouse events on its viewport, and visualItemRect gives viewport
            // coordinates.
            QTest::mouseDClick(
                tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            // Last after the keys and the double click: even a collapse made by code must leave
            // the node expanded.
            tree->collapseItem(node);
            EXPECT_TRUE(node->isExpanded()) << node->text(0).toStdString();
        }
        // A click on a child shows its page alone.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
            tree->visualItemRect(advanced->child(0)).center());
        // Startup Page is the first child of Advanced in tree order.
        EXPECT_EQ(dialog->CurrentPrefTab()->PrefTabType(), TPrefTabType::pttStartPage);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowPreferences({}), 0);
    EXPECT_EQ(second, 0);
    // One entry, and an empty one: the callback ran once and found no caption up.
    EXPECT_EQ(splash, QStringList{QString()});
    // The dialog is free again.
    WhenModal([](QWidget* AModal) { QTest::keyClick(AModal, Qt::Key_Escape); });
    EXPECT_EQ(ShowPreferences({}), 0);
}

TEST_F(PreferencesDialogTest, OkSavesAndSaysWhetherADatabaseValueChanged)
{
    // OK asks the database page for its consent, which takes a shop that can be reached.
    UseShop();
    const ServerAddress server = testServer();
    PrefDialogPages pages;
    RegisterPrefDialogPages(pages);
    struct Case {
        const char* Name;
        std::function<void(TfmPreferencesBase*)> Edit;
        // 1 means saved, 2 means saved with a changed database value; 0 is kept for a cancelled or
        // refused dialog.
        int Result;
        // Gets settings freshly loaded from disk, so it sees only what OK really stored.
        std::function<bool(TCustomManagerSettings&)> Saved;
    };
    // The cases build on each other. The first needs the original host and the second the tips box
    // still checked, so the host changes last.
    const QList<Case> cases = {
        {"nothing changed", [](TfmPreferencesBase*) {}, 1,
            [&](TCustomManagerSettings& AStored) {
                return AStored.GetSettings(u"DatabaseUrl"_s) == server.host;
            }},
        // A value of the program, not of the connection.
        {"tips and tricks",
            [](TfmPreferencesBase* ADialog) {
                ADialog->SelectTab(TPrefTabType::pttAdvanced);
                auto* frame = ADialog->findChild<TFrameAdvancedSettings*>();
                ASSERT_NE(frame, nullptr);
                // The click below toggles the box, so it must start checked for the stored value
                // to become false.
                ASSERT_TRUE(frame->cbShowTipsAndTricks()->isChecked());
                // Aimed at the left edge, at half height, to hit the check mark. The middle of a
                // stretched check box can lie beyond its text, where Qt ignores the click.
                QTest::mouseClick(frame->cbShowTipsAndTricks(), Qt::LeftButton, {},
                    QPoint(8, frame->cbShowTipsAndTricks()->height() / 2));
            },
            1,
            [](TCustomManagerSettings& AStored) {
                return !AStored.GetBooleanSettings(u"ShowTrickTips"_s);
            }},
        // The same server through its socket: a new host that still connects.
        {"database host",
            [&](TfmPreferencesBase* ADialog) {
                PrefDialogType(ADialog->PrefTab(TPrefTabType::pttDatabaseMain)
                                   ->findChild<QWidget*>(u"cbHost"_s),
                    server.socket);
            },
            2,
            [&](TCustomManagerSettings& AStored) {
                return AStored.GetSettings(u"DatabaseUrl"_s) == server.socket;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared for each case, so that the last check cannot pass on the saves of an earlier
        // one.
        pages.Saved.clear();
        WhenModal([&](QWidget* AModal) {
            TfmPreferencesBase* dialog = AsPreferences(AModal);
            if (!dialog)
                return;
            c.Edit(dialog);
            QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
        });
        EXPECT_EQ(ShowPreferences({}), c.Result);
        EXPECT_EQ(LastPreferencesResult(), c.Result);
        // Must agree with the result: true for 2 and false for 1.
        EXPECT_EQ(PreferencesChangedDatabaseSettings(), c.Result == 2);
        EXPECT_TRUE(c.Saved(*FromDisk()));
        // The pages that keep their own settings saved them.
        EXPECT_FALSE(pages.Saved.isEmpty());
    }
}

TEST_F(PreferencesDialogTest, CancelAfterProfileEditsLeavesTheSettingsFilesAsTheyWere)
{
    const QString password = testServer().password;
    // A second secret next to the database password, so that the test covers both kinds of
    // password a profile keeps.
    Profile->SetSettings(u"SSHPassword"_s, u"ssh-secret-of-shop"_s);
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    // Taken after the save, so the only changes it can reveal are those made while the dialog is
    // open.
    const QHash<QString, QByteArray> before = PrefDialogFiles(ConfigDir());
    // Two empty snapshots would compare equal and prove nothing.
    ASSERT_FALSE(before.isEmpty());
    const QStringList stored = FromDisk()->RetConfigNamesList();
    ASSERT_TRUE(stored.contains(u"Shop"_s));

    WhenModal([&](QWidget* AModal) {
        TfmPreferencesBase* dialog = AsPreferences(AModal);
        if (!dialog)
            return;
        // What the database page's profile actions do to the settings.
        TCustomManagerSettings& settings = ManagerSettings();
        TConfigItem* added = settings.AddConfigItem(u"Second shop"_s);
        ASSERT_NE(added, nullptr);
        added->SetSettings(u"DatabasePassword"_s, u"new-password"_s);
        // The clone starts from Shop's values and then gets its own password, so a change that
        // reached through to Shop's password would show at the end.
        TConfigItem* clone =
            settings.CloneItem(settings.FindConfigItemByName(u"Shop"_s), u"Shop - clone"_s);
        ASSERT_NE(clone, nullptr);
        settings.RenameItem(clone, u"Renamed clone"_s);
        clone->SetSettings(u"DatabasePassword"_s, u"changed-password"_s);
        // The current profile is still Shop here; the switch to the clone comes in the next step.
        settings.CurrentConfigItem()->SetSettings(u"SSHPassword"_s, u"changed-ssh"_s);
        // Switched first, so that the deletion below removes a profile that is not the current
        // one.
        settings.SetCurrentConfigName(u"Renamed clone"_s);
        EXPECT_TRUE(settings.DeleteConfigItem(u"Shop"_s));
        // An edit that so far sits only in the page's control, beside those already made in the
        // settings; Cancel must drop both.
        PrefDialogType(
            dialog->PrefTab(TPrefTabType::pttDatabaseMain)->findChild<QWidget*>(u"cbHost"_s),
            u"db.example.com"_s);
        QTest::mouseClick(dialog->BitBtn2(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowPreferences({}), 0);
    // Compares names and bytes, so an added, removed or rewritten file fails alike.
    EXPECT_EQ(PrefDialogFiles(ConfigDir()), before);

    // In memory too, everything is as stored, passwords included.
    TCustomManagerSettings& settings = ManagerSettings();
    EXPECT_EQ(settings.RetConfigNamesList(), stored);
    EXPECT_EQ(settings.CurrentConfigName(), u"Shop"_s);
    // The host typed into the page must not have reached the profile.
    EXPECT_EQ(settings.CurrentConfigItem()->GetSettings(u"DatabaseUrl"_s), testServer().host);
    // A later save (the program's exit) gives up no password the profile
    // still names.
    ASSERT_TRUE(settings.SaveToRegistry());
    // Read by a new settings object, so the passwords come from what was stored and not from
    // values still in memory.
    const auto fromDisk = FromDisk();
    ASSERT_NE(fromDisk->CurrentConfigItem(), nullptr);
    EXPECT_EQ(fromDisk->CurrentConfigItem()->GetSettings(u"DatabasePassword"_s), password);
    EXPECT_EQ(
        fromDisk->CurrentConfigItem()->GetSettings(u"SSHPassword"_s), u"ssh-secret-of-shop"_s);
}

TEST_F(PreferencesDialogTest, ALanguageActivatedInTheDialogIsStoredAloneAndCancelDropsTheRest)
{
    const QString folder = DataDir() + u"/Languages"_s;
    QDir().mkpath(folder);
    {
        // The inner block closes the file, and so flushes it, before the rescan reads the folder.
        QFile file(folder + u"/Deutsch.lng"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("LANGID=1031\n[fmPreferences]\nCaption=Einstellungen\n");
    }
    TTbLocalizationManager& languages = LocalizationManager();
    languages.SetLanguagesDir(folder);
    languages.RescanLanguages();
    // Runs on every way out, a failed ASSERT included, since the language manager is shared with
    // later tests. It returns to the built-in language before the folder is dropped.
    const TScopeExit back([&languages] {
        languages.SetCurrentLangId(TTbLocalizationManager::kBuiltInLangId);
        languages.SetLanguagesDir({});
        languages.RescanLanguages();
    });
    const QStringList stored = FromDisk()->RetConfigNamesList();
    const QHash<QString, QByteArray> before = PrefDialogFiles(ConfigDir());

    WhenModal([&](QWidget* AModal) {
        TfmPreferencesBase* dialog = AsPreferences(AModal);
        if (!dialog)
            return;
        // Pending when the language is activated: storing the language at once must not take this
        // profile or its password along.
        TConfigItem* added = ManagerSettings().AddConfigItem(u"Second shop"_s);
        ASSERT_NE(added, nullptr);
        added->SetSettings(u"DatabasePassword"_s, u"not-yet-confirmed"_s);
        dialog->SelectTab(TPrefTabType::pttLocalization);
        auto* page = dialog->findChild<TFrameLocalization*>();
        ASSERT_NE(page, nullptr);
        // Found by name, since the order of the rows is not something the test relies on.
        for (int i = 0; i < page->Rows().size(); ++i) {
            if (page->Rows().at(i).Name == u"Deutsch"_s)
                page->SelectRow(i);
        }
        QTest::mouseClick(
            page->findChild<QPushButton*>(u"btnActivateSelectedLanguage"_s), Qt::LeftButton);
        // The language is on at once.
        EXPECT_EQ(dialog->windowTitle(), u"Einstellungen"_s);
        QTest::mouseClick(dialog->BitBtn2(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowPreferences({}), 0);

    // The choice is stored; the profile and its password are not.
    const auto fromDisk = FromDisk();
    // The language is stored by its name, not by the LANGID number in its file.
    EXPECT_EQ(fromDisk->GetSettings(u"CurrentAppLanguage"_s), u"Deutsch"_s);
    EXPECT_EQ(fromDisk->RetConfigNamesList(), stored);
    // Nothing else was written: no password went into the secret store.
    auto besidesRegistry = [](QHash<QString, QByteArray> AFiles) {
        // registry.ini is where the language choice goes, so it alone may differ. The hash is
        // taken by value, so the caller's snapshot stays whole.
        AFiles.removeIf([](const auto& AFile) { return AFile.key().endsWith(u"registry.ini"_s); });
        return AFiles;
    };
    EXPECT_EQ(besidesRegistry(PrefDialogFiles(ConfigDir())), besidesRegistry(before));
    EXPECT_EQ(ManagerSettings().RetConfigNamesList(), stored);
}

TEST_F(PreferencesDialogTest, OkWaitsForTheDatabasePageOnlyWhenTheFilterShowsIt)
{
    // The page's own test passes: only the test's verdict refuses.
    UseShop();
    PrefDialogPages pages;
    RegisterPrefDialogPages(pages);
    // Declared before the dialog class that captures it, and used by every dialog of this test.
    PrefDialogGuard guard;
    SetPreferencesDialogClass(
        {[&guard](QWidget* AOwner, TPrefTabTypes ATabs) -> TfmPreferencesBase* {
             return TfmPreferencesBase::Create<PrefDialogGuardedDialog>(AOwner, ATabs, guard);
         },
            {}});
    struct Case {
        const char* Name;
        // The database page has bit 1, so database and scanner together are 2 + 0x8000 = 0x8002.
        quint32 Filter;
        // How often one click on OK asks the page: once when the filter shows it, otherwise not at
        // all.
        int Asked;
    };
    const QList<Case> cases = {
        {"all pages", 0, 1},
        {"database and scanner", (1u << 1) | 0x8000u, 1},
        {"scanner", 0x8000, 0},
        {"FTP and proxy", 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        guard = {};
        bool stayed = false;
        // Waits for the Preferences dialog in particular, so another modal window that comes up
        // first is not taken for it.
        WhenModalIs(IsPreferencesDialog, [&](QWidget* AModal) {
            TfmPreferencesBase* dialog = AsPreferences(AModal);
            if (dialog->bConnectionWizard()->isVisible())
                QTest::mouseClick(dialog->bConnectionWizard(), Qt::LeftButton);
            // Leaves the database page where the filter allows it, so that a refusal has to bring
            // it back into view.
            dialog->SelectTab(TPrefTabType::pttHidDevices);
            QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
            // The click is handled before mouseClick returns, so a dialog still visible here has
            // refused to close.
            if (!dialog->isVisible())
                return;
            // Refused: the database page is shown, and the next OK passes.
            stayed = true;
            EXPECT_EQ(dialog->CurrentPrefTab()->PrefTabType(), TPrefTabType::pttDatabaseMain);
            EXPECT_TRUE(dialog->CurrentPrefTab()->isVisible());
            guard.Passes = true;
            QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
        });
        EXPECT_EQ(ShowPreferences(TPrefTabTypes(c.Filter)), 1);
        EXPECT_EQ(stayed, c.Asked > 0);
        // A refused dialog takes two clicks on OK. With the database page shown the count is 1 * 2
        // = 2, one refused and one passed; without it, 0 * 2 = 0.
        EXPECT_EQ(guard.Asked, c.Asked * 2);
        // The wizard button is there with the database page and runs its wizard.
        EXPECT_EQ(guard.Wizards, c.Asked);
    }
}

TEST_F(PreferencesDialogTest, AddOnsAreToldWhichPagesTheShopBuildHas)
{
    struct Case {
        TPrefTabType Kind;
        bool Bare;  // no page library registered
        bool Registered;
    };
    // The shop build's pages, as far as their classes are there; never the
    // pages it hides, even when a class is registered.
    const QList<Case> cases = {
        {TPrefTabType::pttDatabaseMain, true, true},
        {TPrefTabType::pttAdvanced, true, true},
        {TPrefTabType::pttLocalization, true, true},
        {TPrefTabType::pttFtp, false, true},
        {TPrefTabType::pttHidDevices, false, true},
        {TPrefTabType::pttReceiptOptions, false, true},
        {TPrefTabType::pttSmtp, false, false},
        {TPrefTabType::pttCloudStorage, false, false},
        {TPrefTabType::pttWatermark, false, false},
        {TPrefTabType::pttNone, false, false},
    };
    // The unregistered round comes first, since the classes registered in the second stay until
    // TearDown.
    for (bool registered : {false, true}) {
        PrefDialogPages pages;
        if (registered)
            RegisterPrefDialogPages(pages);
        for (const Case& c : cases) {
            EXPECT_EQ(PreferencesPageExists(int(c.Kind)), registered ? c.Registered : c.Bare)
                << PrefTabTypeName(c.Kind).toStdString() << " registered " << registered;
        }
    }
    // The count used as a kind number is out of range, and must be answered with false like any
    // unknown page.
    EXPECT_FALSE(PreferencesPageExists(kPrefTabTypeCount));
}

TEST_F(PreferencesDialogTest, WithoutTheRightsTheDialogIsRefusedOrClosesItself)
{
    const QHash<QString, QByteArray> before = PrefDialogFiles(ConfigDir());
    // Without the right to modify: refused before anything is shown.
    SetUserAccessService(std::make_shared<PrefDialogRights>(kPreferencesRight));
    EXPECT_THROW(ShowPreferences({}), EUserAccessDenied);
    // Not even a hidden dialog may exist: the right is checked before one is made.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmPreferencesBase*>(window), nullptr);
    // The exception must not leave the dialog marked as open, or the next call would be turned
    // away as a second one.
    EXPECT_FALSE(PreferencesDialogOpen());
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);

    // Without the right to view: the dialog says so and closes as cancelled.
    SetUserAccessService(std::make_shared<PrefDialogRights>(kPreferencesViewRight));
    QString message;
    // A std::function, so that the lambda can name itself when it schedules another try.
    std::function<void()> answer;
    answer = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The message box is the modal window that is not the Preferences dialog. Until it is on
        // top, the check repeats every 10 ms.
        if (!modal || qobject_cast<TfmPreferencesBase*>(modal)) {
            QTimer::singleShot(10, answer);
            return;
        }
        for (QLabel* label : modal->findChildren<QLabel*>())
            message += label->text();
        // Only the message is closed. The dialog then has to close by itself, or ShowPreferences
        // below would not return.
        modal->close();
    };
    QTimer::singleShot(10, answer);
    EXPECT_EQ(ShowPreferences({}), 0);
    EXPECT_TRUE(message.contains(u"Insufficient access rights to perform requested operation"_s))
        << message.toStdString();
    EXPECT_EQ(PrefDialogFiles(ConfigDir()), before);
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
}

}  // namespace tb
