// The small pages of the preferences offscreen, made through the page
// registry as the dialog makes them and bound to the real settings store in
// a private home: what the user changes by keys and clicks is stored, what
// is stored is shown, and the behaviour of each page of its own (prefix
// detection over a real connection to the test database, the remembered
// answers, the start page, the receipt printer, the proxy parts by filter).

#include "ConnSetupFrameTestSupport.h"

#include "app/BalloonHint.h"
#include "app/PreferencesPages.h"
#include "app/StartPageManager.h"
#include "connsetup/ui/FTPClientProxiSettingsFrame.h"
#include "connsetup/ui/FrameDialogSettings.h"
#include "connsetup/ui/FrameHTMLSettings.h"
#include "connsetup/ui/FrameNotifications.h"
#include "connsetup/ui/FrameReceiptOptions.h"
#include "connsetup/ui/FrameTabAdditionalDatabaseSettings.h"
#include "connsetup/ui/FrameTabProxySettings.h"
#include "connsetup/ui/FrameTabStartPageSettings.h"
#include "connsetup/ui/HTTPProxySettingsFrame.h"
#include "connsetup/ui/PreferencesSmallPages.h"
#include "db/StorePrefix.h"
#include "support/TestServer.h"

#include <QtGui/QAction>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;

// The dialog's side for the pages: the profile with the pages' values
// copied into it, and the prefix read from the tables of a database on the
// test server.
class TSmallPagesPreferences : public IPreferences {
public:
    TSmallPagesPreferences(TConfigItem* AProfile, QString ADatabase)
        : profile_(AProfile), database_(std::move(ADatabase))
    {
    }
    // Writes the bound controls into the profile on each call, so the caller sees edits that have
    // not been saved yet. The call therefore changes the profile even when nothing is saved
    // afterwards.
    TConfigItem* GetSelectedConfigItem() override
    {
        ManagerSettings().FillItemFromControls(profile_);
        return profile_;
    }
    // Returns true and sets AStorePrefix only when a prefix was determined, and an empty prefix
    // counts as an answer too. On false AStorePrefix is left as it was, because the work is done
    // on a local copy.
    bool DetectStorePrefix(QString& AStorePrefix) override
    {
        // Counted before the connection is tried, so a call that fails to connect counts as well;
        // the test expects 1 for the unreachable database too.
        ++asked;
        try {
            test::RawConnection connection(database_);
            QStringList tables;
            for (const QStringList& row : connection.rows(u"SHOW TABLES"_s))
                tables << row.value(0);
            // The profile's current prefix goes in as the starting value, and the same variable
            // carries the detected one out.
            QString prefix = profile_->GetSettings(u"CommonTablePrefix"_s);
            // The namespace has to be written out: inside the class the plain name finds this
            // one-argument member and hides the free function.
            if (!tb::DetectStorePrefix(tables, prefix))
                return false;
            AStorePrefix = prefix;
            return true;
        } catch (const std::exception&) {
            // A failed connect and a failed SHOW TABLES both end here, so the page sees the same
            // false as for tables that give no prefix.
            return false;  // the database page says why
        }
    }
    int asked = 0;

private:
    TConfigItem* profile_;
    QString database_;
};

// Fixture for pages bound to the shared settings object. MakePage binds and fills a page, the test
// edits it, SavePages stores the values. The bindings live in ManagerSettings(), not in the page,
// so a test that makes several pages for the same keys calls ControlsMapFree() before each of
// them.
class PreferencesSmallPages : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        // Must run before any lookup with PreferencesPageClass, which otherwise has no class to
        // give for these pages.
        RegisterPreferencesSmallPages();
        // The hint controller is a single instance shared by all tests, so a hint left open by an
        // earlier one would turn up in HintTexts().
        THintController::Instance().CloseAll();
    }
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        ConnSetupFrameTest::TearDown();
    }

    // The page of AKind as the dialog makes it: in a panel, bound to the
    // settings, then every bound control filled from the profile.
    template <class TPage>
    TPage* MakePage(TPrefTabType AKind, TPrefTabTypes AFilter = {}, IPreferences* APrefs = nullptr)
    {
        const TPreferencesPageClass* pageClass = PreferencesPageClass(AKind);
        if (!pageClass) {
            // ADD_FAILURE with a return stands in for an ASSERT macro, which cannot be used in a
            // function that returns a value. The caller gets null and has to check it before going
            // on.
            ADD_FAILURE() << "no class for " << PrefTabTypeName(AKind).toStdString();
            return nullptr;
        }
        TPreferencesPageArgs args;
        args.Parent = Panel();
        args.Preferences = APrefs;
        args.Settings = &ManagerSettings();
        args.VisibleTabs = AFilter;
        // The cast gives null when the registry made a page of another class than TPage. The
        // EXPECT below records that but does not stop, so callers assert on the result themselves.
        auto* page = qobject_cast<TPage*>(pageClass->Create(args));
        EXPECT_NE(page, nullptr) << PrefTabTypeName(AKind).toStdString();
        // Has to follow Create, since only controls that are already bound get filled. Values a
        // test wants to see on the page must be in the profile before MakePage is called.
        ManagerSettings().FillControlsFromSettings(u"Shop"_s);
        Show();
        return page;
    }
    // What the dialog does on OK with the pages' values.
    void SavePages()
    {
        // Two steps: the controls' values go into the settings in memory under the profile Shop,
        // then the settings are written out. Without the second step a restart of the settings
        // would lose the edits.
        ManagerSettings().FillSettingsFromControls(u"Shop"_s);
        // A failure here ends only this helper, not the test that called it; the checks after the
        // call still run.
        ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    }
    // Collects the texts of all open hints, so comparing the whole list also proves that no
    // further hint is open.
    static QStringList HintTexts()
    {
        QStringList texts;
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            texts << hint->Text();
        return texts;
    }
};

TEST_F(PreferencesSmallPages, AdvancedDatabasePageHidesTheClientCharsetAndRoundTripsItsKeys)
{
    // These three values differ from what the page would show by itself and are set before the
    // page is made, so the checks below prove that the controls were filled from the profile.
    Profile->SetSettings(u"DatabaseCharset"_s, u"latin1"_s);
    Profile->SetIntegerSettings(u"FontCharset"_s, 204);
    Profile->SetSettings(u"AfterConnectionScript"_s, u"SET NAMES utf8;"_s);
    auto* page = MakePage<TFrameTabAdditionalDatabaseSettings>(TPrefTabType::pttDatabaseAdvanced);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->ShowDBCharsetOptions());
    EXPECT_FALSE(page->icbClientCharset()->isVisible());
    EXPECT_TRUE(page->icbFontCodePage()->isVisible());
    // Stored values shown, and the defaults of a new profile.
    EXPECT_EQ(page->icbClientCharset()->currentData().toString(), u"latin1"_s);
    EXPECT_EQ(page->icbFontCodePage()->currentData().toInt(), 204);
    EXPECT_EQ(page->mAfterConnectionScript()->toPlainText(), u"SET NAMES utf8;"_s);
    EXPECT_FALSE(page->cbWriteDetailedSqlLog()->isChecked());
    EXPECT_TRUE(page->cbPingMysqlServer()->isChecked());
    EXPECT_TRUE(page->cbUseMysqlCompression()->isChecked());
    EXPECT_EQ(page->seDirectConnectionTimeout()->value(), 10);
    EXPECT_EQ(page->seBridgeConnectionTimeout()->value(), 600);

    // The user's edits.
    page->icbFontCodePage()->setFocus();
    // Home selects the first entry. Its value is read from the box and not written into the test,
    // so the order of the character sets in the list may change without breaking the check after
    // the restart.
    QTest::keyClick(page->icbFontCodePage(), Qt::Key_Home);
    const int firstCharset = page->icbFontCodePage()->currentData().toInt();
    ClickBox(page->cbWriteDetailedSqlLog());
    ClickBox(page->cbUseMysqlCompression());
    // The field holds 10 at this point. With its text selected the typed 25 replaces it; without
    // that the digits would be added to the old number.
    page->seDirectConnectionTimeout()->selectAll();
    QTest::keyClicks(page->seDirectConnectionTimeout(), u"25"_s);
    page->cbTablesPrefix()->lineEdit()->clear();
    QTest::keyClicks(page->cbTablesPrefix()->lineEdit(), u"shop_"_s);
    page->mAfterConnectionScript()->setFocus();
    // Moves behind the stored line, so that Return and the typed statement become a second line
    // and leave the first one whole.
    page->mAfterConnectionScript()->moveCursor(QTextCursor::End);
    QTest::keyClick(page->mAfterConnectionScript(), Qt::Key_Return);
    QTest::keyClicks(page->mAfterConnectionScript(), u"SET CHARACTER_SET_RESULTS=NULL;"_s);
    SavePages();
    Home.restartSettings();

    // Looked up again by name after the restart, so the checks read the profile as it was loaded
    // and not the object the page was editing.
    TConfigItem* shop = ManagerSettings().FindConfigItemByName(u"Shop"_s);
    ASSERT_NE(shop, nullptr);
    // The invisible box takes part in the save like the others. It must therefore have been filled
    // with the stored value, or OK would overwrite a setting the user never saw.
    EXPECT_EQ(shop->GetSettings(u"DatabaseCharset"_s), u"latin1"_s) << "the hidden choice kept";
    EXPECT_EQ(shop->GetIntegerSettings(u"FontCharset"_s), firstCharset);
    EXPECT_TRUE(shop->GetBooleanSettings(u"WriteDetailedSQLlog"_s));
    EXPECT_FALSE(shop->GetBooleanSettings(u"DatabaseCompressed"_s));
    EXPECT_EQ(shop->GetIntegerSettings(u"ConnectionTimeout"_s), 25);
    EXPECT_EQ(shop->GetSettings(u"CommonTablePrefix"_s), u"shop_"_s);
    // The typed prefix is stored twice: in the profile as its own prefix, and in this list, which
    // is read from the general settings and not from the profile.
    EXPECT_EQ(ManagerSettings().GetSettings(u"CommonTablePrefixList"_s), u"shop_"_s);
    // The store keeps a multi-line value with CR LF line ends.
    EXPECT_EQ(shop->GetSettings(u"AfterConnectionScript"_s).remove(u'\r'),
        u"SET NAMES utf8;\nSET CHARACTER_SET_RESULTS=NULL;"_s);
}

TEST_F(PreferencesSmallPages, DetectPrefixAsksTheDatabaseAndSaysWhatItFound)
{
    test::ScratchDatabase plain(u"plain"_s);
    // The empty string as prefix creates the tables with bare names, the case in which detection
    // succeeds with an empty result.
    plain.loadOpenCart(test::OpenCart::V3038, QString());
    test::ScratchDatabase prefixed(u"prefixed"_s);
    prefixed.loadOpenCart(test::OpenCart::V2302, u"oc_"_s);
    struct TCase {
        const char* what;
        QString database;
        bool found;
        QString box;
        QString hint;
    };
    // The box starts with "typed_" in each case. A found prefix replaces it, even by nothing for
    // the store without one, while a failed detection leaves it alone and opens no hint.
    const TCase cases[] = {
        {"a store without a prefix", plain.name(), true, QString(),
            u"Your store does not have a prefix"_s},
        {"the fixture's prefix", prefixed.name(), true, u"oc_"_s,
            u"Detected prefix of your store is \"oc_\""_s},
        {"a database the page cannot reach", u"tb_no_such_database"_s, false, u"typed_"_s,
            QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round makes another page for the same keys, so the bindings of the previous round's
        // page are dropped first.
        ManagerSettings().ControlsMapFree();
        // Detection starts from the profile's prefix, so each case begins with the same empty one.
        Profile->SetSettings(u"CommonTablePrefix"_s, QString());
        TSmallPagesPreferences prefs(Profile, c.database);
        auto* page = MakePage<TFrameTabAdditionalDatabaseSettings>(
            TPrefTabType::pttDatabaseAdvanced, {}, &prefs);
        ASSERT_NE(page, nullptr);
        // Gives the box a text that no detection returns. Without it the expected empty box of the
        // first case would also pass if the click had done nothing.
        page->cbTablesPrefix()->lineEdit()->setText(u"typed_"_s);
        QTest::mouseClick(page->bDetectPrefix(), Qt::LeftButton);
        EXPECT_EQ(prefs.asked, 1);
        EXPECT_EQ(page->cbTablesPrefix()->currentText(), c.box);
        // No expected hint means an empty list, not a list with one empty text.
        EXPECT_EQ(HintTexts(), c.hint.isEmpty() ? QStringList() : QStringList{c.hint});
        THintController::Instance().CloseAll();
    }
}

TEST_F(PreferencesSmallPages, ProxyPageShowsTheHttpPartByTheFilterAndBindsBothFrames)
{
    struct TCase {
        const char* what;
        TPrefTabTypes filter;
        bool http;
    };
    // The HTTP part shows when the filter is empty or names the proxy page alone. As soon as
    // another page is in the filter, as with pttFtp plus pttProxy, it is hidden.
    const TCase cases[] = {
        {"every page", {}, true},
        {"only the proxy", TPrefTabTypes{TPrefTabType::pttProxy}, true},
        {"FTP and proxy", TPrefTabTypes{TPrefTabType::pttFtp, TPrefTabType::pttProxy}, false},
        {"proxy and scanner", TPrefTabTypes{TPrefTabType::pttProxy, TPrefTabType::pttHidDevices},
            false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerSettings().ControlsMapFree();
        auto* page = MakePage<TFrameTabProxySettings>(TPrefTabType::pttProxy, c.filter);
        ASSERT_NE(page, nullptr);
        // The FTP part stays hidden in all four cases, even when the filter names the FTP page.
        EXPECT_FALSE(page->FtpProxySettingsVisible());
        EXPECT_FALSE(page->lcgFtpProxy()->isVisible());
        EXPECT_EQ(page->HttpProxySettingsVisible(), c.http);
        EXPECT_EQ(page->lcgHttpProxy()->isVisible(), c.http);
        EXPECT_EQ(page->lcgHttpProxy()->title(), u"HTTP Proxy Settings"_s);
    }

    // The hidden FTP proxy is bound all the same: its values survive OK.
    ManagerSettings().ControlsMapFree();
    Profile->SetSettings(u"UseFTPProxyServerName"_s, u"ftp-proxy.example"_s);
    auto* page = MakePage<TFrameTabProxySettings>(TPrefTabType::pttProxy);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FTPProxyFrame()->FTPProxyServerEdt()->currentText(), u"ftp-proxy.example"_s);
    ClickBox(page->HTTPProxyFrame()->UseProxyCB());
    page->HTTPProxyFrame()->ProxyServerEdt()->setFocus();
    QTest::keyClicks(page->HTTPProxyFrame()->ProxyServerEdt(), u"proxy.example"_s);
    SavePages();
    Home.restartSettings();
    TConfigItem* shop = ManagerSettings().FindConfigItemByName(u"Shop"_s);
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->GetBooleanSettings(u"UseWWWProxyServer"_s));
    EXPECT_EQ(shop->GetSettings(u"UseWWWProxyServerName"_s), u"proxy.example"_s);
    // This value was never touched on the page: it went from the profile into the hidden box and
    // back on saving. An unbound or unfilled box would have lost it.
    EXPECT_EQ(shop->GetSettings(u"UseFTPProxyServerName"_s), u"ftp-proxy.example"_s);
}

TEST_F(PreferencesSmallPages, HtmlPageShowsTheNewEditorsOptionsAndReadsOddBooleansAsDefaults)
{
    struct TCase {
        const char* key;
        const char* stored;
        bool checked;
    };
    // Each Boolean with a text that is none: its key's default.
    const TCase cases[] = {
        {"g_s_RAW_HTML_EditMode", "yes please", false},
        {"DHTML_CutHtml", "", true},
        {"DHTML_AutoValidateHtml", "x", true},
        {"DHTML_OutputXHTML", "maybe", false},
        {"DHTML_FullHTMLDocument", "-1", true},
    };
    // These keys go into the general settings, while the style sheet path below belongs to the
    // profile; the page shows both kinds.
    for (const TCase& c : cases)
        ManagerSettings().SetSettings(QLatin1String(c.key), QLatin1String(c.stored));
    // The blanks at both ends are deliberate: the field is expected to show the address without
    // them.
    Profile->SetSettings(u"DHTML_CssPath"_s, u" https://shop.example/style.css "_s);
    auto* page = MakePage<TFrameHTMLSettings>(TPrefTabType::pttHtml);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->NewEditorSettings());
    EXPECT_FALSE(page->lcgCutHtml()->isVisible());
    EXPECT_FALSE(page->lcgValidation()->isVisible());
    EXPECT_TRUE(page->cbFullHtmlDocument()->isVisible());
    // Pairs each key of the table with its box. A key added to the cases needs an entry here as
    // well, because value() gives a null pointer for an unknown key and the loop below
    // dereferences it.
    const QHash<QString, QCheckBox*> boxes = {
        {u"g_s_RAW_HTML_EditMode"_s, page->cbDisableWYSIWYG()},
        {u"DHTML_CutHtml"_s, page->editCutHTML()},
        {u"DHTML_AutoValidateHtml"_s, page->cbAutoValidateHtml()},
        {u"DHTML_OutputXHTML"_s, page->cbOutputXHTML()},
        {u"DHTML_FullHTMLDocument"_s, page->cbFullHtmlDocument()}};
    for (const TCase& c : cases)
        EXPECT_EQ(boxes.value(QLatin1String(c.key))->isChecked(), c.checked) << c.key;
    EXPECT_EQ(page->teCssUrl()->text(), u"https://shop.example/style.css"_s);
    EXPECT_TRUE(page->cbDisableWYSIWYG()->toolTip().contains(u"restart Tillbay"_s));
    // The tag fields follow "Cut HTML before tag:".
    page->editCutHTML()->setChecked(false);
    EXPECT_FALSE(page->editTagBefore()->isEnabled());
    EXPECT_FALSE(page->editTagAfter()->isEnabled());
    // Stays ticked until the save, which is why the key that began as an empty text is expected to
    // hold -1 afterwards.
    page->editCutHTML()->setChecked(true);
    EXPECT_TRUE(page->editTagBefore()->isEnabled());
    // The integer accessors do not serve this key. Reading and writing it fail with different
    // texts, and both texts are checked.
    EXPECT_EQ(ThrownText([&] { page->GetIntegerItems(u"DHTML_CutHtml"_s); }),
        u"not found item DHTML_CutHtml"_s);
    EXPECT_EQ(ThrownText([&] { page->SetIntegerItems(u"DHTML_CutHtml"_s, 1); }),
        u"not supported item DHTML_CutHtml"_s);

    // The box was unticked because "yes please" is no Boolean, so one click ticks it and the save
    // replaces the odd text by a true value.
    ClickBox(page->cbDisableWYSIWYG());
    SavePages();
    Home.restartSettings();
    EXPECT_TRUE(ManagerSettings().GetBooleanSettings(u"g_s_RAW_HTML_EditMode"_s));
    EXPECT_EQ(ManagerSettings().GetSettings(u"DHTML_CutHtml"_s), u"-1"_s);
    // The test never sets this key, so the stored text is what the page's tag field held by
    // itself.
    EXPECT_EQ(ManagerSettings().GetSettings(u"DHTML_CutHtmlStartTag"_s), u"<BODY"_s);
}

TEST_F(PreferencesSmallPages, DialogsPageListsTheRememberedAnswersAndUncheckingForgetsOne)
{
    // Lines as the message boxes write them, and damaged ones.
    const QString stored = u"12=6|Delete the selected products?\\r\\n"
                           "no bar at all\\r\\n"
                           "x7=6|A number that is none\\r\\n"
                           "-1=6|The number of no dialog\\r\\n"
                           "15=|   \\r\\n"
                           "20=7|Close without saving?\\r\\n"
                           "31= 2 | Overwrite the picture on the server? "_s;
    // Each entry reads number=answer|text, and entries are parted by a literal backslash, r,
    // backslash, n, not by real line ends. Of the seven entries three survive: 12, 20 and 31. The
    // others lack a bar, a valid number or an answer and text.
    ManagerSettings().SetSettings(u"DialogCheckedState"_s, stored);
    auto* page = MakePage<TFrameDialogSettings>(TPrefTabType::pttDialogs);
    ASSERT_NE(page, nullptr);
    QTreeWidget* list = page->tlDialogs();
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = list->topLevelItem(i);
        // An entry is stored only while its answer is remembered, so each listed row starts
        // ticked.
        EXPECT_EQ(node->checkState(TFrameDialogSettings::colChecked), Qt::Checked);
        shown << node->text(TFrameDialogSettings::colDialogId) + u':'
                + node->text(TFrameDialogSettings::colResult) + u':'
                + node->text(TFrameDialogSettings::colDialogName);
    }
    EXPECT_EQ(shown,
        QStringList({u"12:6:Delete the selected products?"_s, u"20:7:Close without saving?"_s,
            u"31:2:Overwrite the picture on the server?"_s}));
    // The two columns are hidden from the user but still filled, since the number and the answer
    // are part of the line written on saving.
    EXPECT_TRUE(list->isColumnHidden(TFrameDialogSettings::colDialogId));
    EXPECT_TRUE(list->isColumnHidden(TFrameDialogSettings::colResult));

    // The user unticks the second row.
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(1));
    // Space toggles the tick of the current row, here the one of dialog 20.
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(list->topLevelItem(1)->checkState(TFrameDialogSettings::colChecked), Qt::Unchecked);
    SavePages();
    Home.restartSettings();
    // The text is rebuilt from the ticked rows. Dialog 20 is gone, the damaged entries are not
    // written back, and "31= 2 | Overwrite" comes out without its blanks as "31=2|Overwrite".
    EXPECT_EQ(ManagerSettings().GetSettings(u"DialogCheckedState"_s),
        u"12=6|Delete the selected products?\\r\\n31=2|Overwrite the picture on the server?"_s);

    EXPECT_EQ(ThrownText([&] { page->GetItems(u"Other"_s); }), u"not found item Other"_s);
    EXPECT_EQ(ThrownText([&] { page->SetItems(u"Other"_s, {}); }), u"not found item Other"_s);
}

TEST_F(PreferencesSmallPages, DialogsPageWritesOneLinePerDialogNumberInTheRowsOrder)
{
    // Made directly, without registry and settings, so only the conversion between text and rows
    // is at work.
    TFrameDialogSettings* page = TFrameDialogSettings::CreateFrame(Panel());
    ASSERT_NE(page, nullptr);
    page->SetDialogsStatesAsStr(u"4=6|First\\r\\n9=7|Second\\r\\n4=7|First again"_s);
    // Loading keeps both rows of number 4; they are merged only when the text is written.
    ASSERT_EQ(page->tlDialogs()->topLevelItemCount(), 3);
    // Row by row: 4=6 opens the first line, 9=7 the second, and the last row turns the first line
    // into 4=7. The replaced line keeps its place, so 4 still stands before 9.
    EXPECT_EQ(page->GetDialogsStatesAsStr(), u"4=7|First again\\r\\n9=7|Second"_s)
        << "a later row of a number replaces its line";
    // Unticks the second row of number 4 while its first row stays ticked. The later row decides,
    // so no line for 4 remains.
    page->tlDialogs()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(page->GetDialogsStatesAsStr(), u"9=7|Second"_s)
        << "an unticked row removes the line an earlier row of its number set";
}

TEST_F(PreferencesSmallPages, NotificationsPageBindsTheOrderCheckOfTheProfile)
{
    auto* page = MakePage<TFrameNotifications>(TPrefTabType::pttNotifications);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->cbOrdersNotify()->isChecked());
    EXPECT_EQ(page->seOrdersNotifyInterval()->value(), 5);
    ClickBox(page->cbOrdersNotify());
    page->seOrdersNotifyInterval()->setFocus();
    // One step up from the default of 5 gives the 6 expected after the restart.
    QTest::keyClick(page->seOrdersNotifyInterval(), Qt::Key_Up);
    SavePages();
    Home.restartSettings();
    TConfigItem* shop = ManagerSettings().FindConfigItemByName(u"Shop"_s);
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->GetBooleanSettings(u"NewOrderNotification"_s));
    EXPECT_EQ(shop->GetIntegerSettings(u"NewOrderCheckInterval"_s), 6);
}

TEST_F(PreferencesSmallPages, StartupPageListsVisibleCommandsAndIsDisabledWhileTheLastPageIsShown)
{
    // The start pages of a main window: one default, one command hidden.
    QAction home(u"&Home Page"_s);
    // A doubled ampersand stands for a real one and a single one marks the shortcut letter, so the
    // list is expected to show "Products & Categories" and "Home Page".
    QAction products(u"&Products && Categories"_s);
    QAction hidden(u"Hidden"_s);
    hidden.setVisible(false);
    TTbStartPageManager manager(&ManagerSettings());
    // The order of registration is the order of the list: Products comes first although Home Page
    // is the default. The key press at the end of the test relies on that.
    manager.RegisterPage(&products, u"TfmProducts"_s);
    manager.RegisterPage(&home, u"TfmHomePageMdiChild"_s, true);
    manager.RegisterPage(&hidden, u"TfmHidden"_s);

    struct TCase {
        const char* what;
        bool showLast;
        QString stored;
        QString chosen;
    };
    // The first case stores the name in small letters and still finds the page, and the second
    // falls back to the page registered as default. The third shows that the disabled box keeps
    // its choice.
    const TCase cases[] = {
        {"a registered page", false, u"tfmproducts"_s, u"TfmProducts"_s},
        {"a name no page has: the default", false, u"TfmGone"_s, u"TfmHomePageMdiChild"_s},
        {"the last page shown: the choice kept, disabled", true, u"TfmProducts"_s,
            u"TfmProducts"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerSettings().ControlsMapFree();
        ManagerSettings().SetBooleanSettings(u"StartPageShowLastPage"_s, c.showLast);
        ManagerSettings().SetSettings(u"StartPageStartPageName"_s, c.stored);
        // Made directly and not through MakePage, because the page has to work with this test's
        // own manager.
        TFrameTabStartPageSettings* page =
            TFrameTabStartPageSettings::CreateFrame(Page.get(), Panel(), &manager);
        ASSERT_NE(page, nullptr);
        // Binding, which the registry does for the other pages, is done by hand here and must come
        // before the controls are filled.
        page->AddControlsToConfigList(ManagerSettings());
        ManagerSettings().FillControlsFromSettings(u"Shop"_s);
        Show();
        QStringList items;
        for (int i = 0; i < page->icbStarupPage()->count(); ++i)
            items << page->icbStarupPage()->itemText(i);
        EXPECT_EQ(items, QStringList({u"Products & Categories"_s, u"Home Page"_s}));
        EXPECT_EQ(page->icbStarupPage()->currentData().toString(), c.chosen);
        EXPECT_EQ(page->cbShowLastOpenedPage()->isChecked(), c.showLast);
        EXPECT_EQ(page->icbStarupPage()->isEnabled(), !c.showLast);
    }

    // Unticked by the user: the choice comes back with its value.
    auto* page = Page->findChildren<TFrameTabStartPageSettings*>().last();
    // The page is the one of the last case, with the box ticked and Products chosen, so this click
    // unticks it and frees the list.
    ClickBox(page->cbShowLastOpenedPage());
    EXPECT_TRUE(page->icbStarupPage()->isEnabled());
    page->icbStarupPage()->setFocus();
    // Down moves from Products to the entry below it, Home Page, whose registered name is expected
    // in the settings.
    QTest::keyClick(page->icbStarupPage(), Qt::Key_Down);
    SavePages();
    EXPECT_FALSE(ManagerSettings().GetBooleanSettings(u"StartPageShowLastPage"_s));
    EXPECT_EQ(ManagerSettings().GetSettings(u"StartPageStartPageName"_s), u"TfmHomePageMdiChild"_s);
}

TEST_F(PreferencesSmallPages, ReceiptPageChoosesOnlyAnInstalledPrinterAndSavesOnOk)
{
    // The print system's printers by default.
    {
        TFrameReceiptOptions* page = TFrameReceiptOptions::CreateFrame(Panel());
        ASSERT_NE(page, nullptr);
        page->RefreshPrinters(false);
        QStringList listed;
        for (int i = 0; i < page->ReceiptPrinterCB()->count(); ++i)
            listed << page->ReceiptPrinterCB()->itemText(i);
        // Compared with what Qt reports on the machine, so the check holds with any number of
        // printers, also with none.
        EXPECT_EQ(listed, QPrinterInfo::availablePrinterNames());
    }
    // This machine has no print system; the page is given a till's printers.
    struct TCase {
        const char* what;
        QString printer;
        QString format;  // empty: not stored
        QString chosen;
        int formatIndex;
    };
    // A printer that is no longer installed leaves the box empty instead of falling back to
    // another one. Letter case is ignored, and the installed spelling is shown. A format that is
    // unknown or missing gives the first entry, so 7 ends at index 0.
    const TCase cases[] = {
        {"an installed printer, 80 mm", u"Kitchen"_s, u"1"_s, u"Kitchen"_s, 1},
        {"a printer since removed", u"Old Till"_s, u"0"_s, QString(), 0},
        {"another letter case, an unknown format", u"kitchen"_s, u"7"_s, u"Kitchen"_s, 0},
        {"nothing stored", QString(), QString(), QString(), 0},
    };
    const TPreferencesPageClass* pageClass = PreferencesPageClass(TPrefTabType::pttReceiptOptions);
    ASSERT_NE(pageClass, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerSettings().SetBooleanSettings(u"Print_Receipt"_s, true);
        ManagerSettings().SetSettings(u"Receipt_Printer"_s, c.printer);
        // Deleting the key tests a setting that does not exist, which is not the same as one
        // stored as an empty text.
        if (c.format.isEmpty())
            ManagerSettings().Delete(u"Receipt_Format"_s);
        else
            ManagerSettings().SetSettings(u"Receipt_Format"_s, c.format);
        TFrameReceiptOptions* page = TFrameReceiptOptions::CreateFrame(Panel());
        ASSERT_NE(page, nullptr);
        // Replaces the source of the printer names. It has to be set before RefreshPrinters, which
        // fills the box from it.
        page->InstalledPrinters = [] { return QStringList{u"Counter"_s, u"Kitchen"_s}; };
        page->RefreshPrinters(true);
        EXPECT_TRUE(page->PrintReceiptCB()->isChecked());
        EXPECT_TRUE(page->ReceiptPrinterCB()->isEnabled());
        EXPECT_EQ(page->ReceiptPrinterCB()->currentText(), c.chosen);
        EXPECT_EQ(page->ReceiptFormatCB()->currentIndex(), c.formatIndex);
    }

    // Made by the dialog and saved on OK: the box's printer and format.
    TPreferencesPageArgs args;
    args.Parent = Panel();
    args.Settings = &ManagerSettings();
    // This page starts from what the last case left behind: receipt printing on and no format
    // stored. The click therefore turns printing off, and Down moves the format from index 0 to 1.
    auto* page = qobject_cast<TFrameReceiptOptions*>(pageClass->Create(args));
    ASSERT_NE(page, nullptr);
    Show();
    EXPECT_EQ(page->ReceiptFormatCB()->count(), 2);
    ClickBox(page->PrintReceiptCB());
    EXPECT_FALSE(page->ReceiptPrinterCB()->isEnabled());
    page->ReceiptFormatCB()->setFocus();
    QTest::keyClick(page->ReceiptFormatCB(), Qt::Key_Down);
    // The page is saved through its class and not through SavePages, so its values reach the
    // settings by this call; SaveToRegistry then writes them out.
    pageClass->Save(page);
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    Home.restartSettings();
    EXPECT_FALSE(ManagerSettings().GetBooleanSettings(u"Print_Receipt"_s));
    EXPECT_EQ(ManagerSettings().GetIntegerSettings(u"Receipt_Format"_s), 1);
    // The expected name is taken from the box, since this page lists the machine's own printers
    // and these differ from one machine to the next.
    EXPECT_EQ(ManagerSettings().GetSettings(u"Receipt_Printer"_s),
        page->ReceiptPrinterCB()->currentText());
}

}  // namespace

}  // namespace tb::connsetuptest
