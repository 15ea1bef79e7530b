/*
 * Runs the preferences dialog: a tree of captions on the left, a stack of pages on the right and
 * the one settings object behind them. ShowPreferences checks the user's right, has the registered
 * class create the dialog and runs it modally. Build fills tree and stack through
 * AddPreferencesTab and CreatePreferencesTab, and pages bind their controls to the settings'
 * control list. On OK, CanClose runs the database page's test and Finalize saves; a close without
 * a save is reverted in AfterCloseDialog. RegisterPreferencesDialog connects all this to the
 * application.
 */
#include "connsetup/ui/PreferencesDialog.h"

#include "app/ConnectionLoss.h"
#include "app/ConnectionSplash.h"
#include "app/Constants.h"
#include "app/FrameFeedback.h"
#include "app/FrameLocalization.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/PreferencesHook.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "app/UiServices.h"
#include "connsetup/HIDdevices.h"
#include "connsetup/ui/FrameAdvancedSettings.h"
#include "connsetup/ui/PreferencesDatabasePage.h"
#include "foundation/ConstantStorage.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/ScopeGuard.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"
#include "ui/GridThumbPreview.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kPreferencesDialogContext = QStringLiteral("TfmPreferencesBase");

// The tree's pictures by page kind (value - 1 in the image list of old).
QIcon PreferencesTabIcon(TPrefTabType ATab)
{
    // Indexed by the numeric value of the kind, so the order has to follow TPrefTabType: value 3
    // gives "si_ftp". A kind inserted into the enum needs its entry at the same place here. The
    // null at index 0 is never read, because the range check below returns an empty icon first.
    static const char* const names[kPrefTabTypeCount] = {nullptr, "si_database", "si_customize_sql",
        "si_ftp", "si_shop_network", "si_email_templates", "si_preferences", "si_report",
        "si_languages", "si_save_to_html", "si_images", "si_images", "si_check_box_list",
        "si_exclamation", "si_plugin", "si_id", "si_view_page", "si_receipt_options", "si_drive"};
    const int index = int(ATab);
    if (index <= 0 || index >= kPrefTabTypeCount)
        return {};
    return SharedIcon(QString::fromLatin1(names[index]));
}

// The process-wide state of ShowPreferences.
struct TPreferencesRunState {
    // Set for the length of one ShowPreferences call, so that a nested call returns at once.
    bool Open = false;
    // True while the caption put up by this run is still on the splash stack.
    bool SplashShown = false;
    // 0 for a dialog left without OK, 1 for OK, 2 for OK with changed database settings. It
    // outlives the dialog, for the DatabaseSettingsChanged hook.
    int LastResult = 0;
};

TPreferencesRunState& PreferencesRunState()
{
    static TPreferencesRunState state;
    return state;
}

// Hides the "Opening Preferences…" caption once, whoever asks first (the
// dialog when it appears, ShowPreferences when it ends): the splash is a
// stack, and a second pop would take another caller's caption.
void HidePreferencesSplash()
{
    TPreferencesRunState& state = PreferencesRunState();
    if (!state.SplashShown)
        return;
    // Cleared before the call, so that coming back here while the splash is being hidden pops
    // nothing more.
    state.SplashShown = false;
    TfmConnectionSplash::HideSplash();
}

// The main window when there is one: the window active when the dialog is
// asked for may be a question box that goes (and takes its children along).
QWidget* PreferencesOwner()
{
    // The first visible main window is taken. With none, the result is null and the dialog gets no
    // owner.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

TPreferencesDialogClass& DialogClassReference()
{
    // Made on first use and empty until SetPreferencesDialogClass fills it, which is why
    // ShowPreferences tests Create before calling it.
    static TPreferencesDialogClass reference;
    return reference;
}

// One dialog serves every page of the screenshot tour (each dialog binds
// the settings' one control list), freed after the last page's picture.
QWidget* ShowPreferencesTourPage(TfmMain& AMain, TPrefTabType ATab, bool ALast)
{
    // The first step finds no open dialog, makes one with an empty filter, which stands for all
    // pages, and reports it as opened. Later steps get that dialog back from OpenWindow. This path
    // does not go through ShowPreferences, so its right check and change monitoring do not apply.
    TfmPreferencesBase* dialog = AMain.Ui().OpenWindow<TfmPreferencesBase>();
    if (!dialog) {
        dialog = PreferencesDialogClass().Create(&AMain, TPrefTabTypes());
        AMain.Ui().WindowOpened(dialog);
    }
    dialog->show();
    // Its usual size over the middle of the main window, as a user sees it
    // (the tour's screen may be smaller than the main window).
    dialog->resize(qMax(dialog->minimumSizeHint().width(), 760), 600);
    // Moves the top left corner by half the dialog's size: with the main window's centre at (800,
    // 450) and a dialog of 760 by 600, whose own centre is (379, 299), it lands at (421, 151).
    dialog->move(AMain.geometry().center() - dialog->rect().center());
    dialog->SelectTab(ATab);
    if (ALast)
        FreeAfterScreenshot(dialog);
    return dialog;
}

// The pages of an unfiltered shop dialog in tree order that can be made now.
QList<TPrefTabType> PreferencesTourPages()
{
    QList<TPrefTabType> pages;
    for (TPrefTabType tab : {TPrefTabType::pttDatabaseMain, TPrefTabType::pttDatabaseAdvanced,
             TPrefTabType::pttFtp, TPrefTabType::pttProxy, TPrefTabType::pttLocalization,
             TPrefTabType::pttWatermark, TPrefTabType::pttAdvanced, TPrefTabType::pttStartPage,
             TPrefTabType::pttDialogs, TPrefTabType::pttFeedback, TPrefTabType::pttHtml,
             TPrefTabType::pttHidDevices, TPrefTabType::pttReceiptOptions}) {
        // The dialog class makes the four kinds named here by itself. The others depend on a page
        // class being registered, and without one they would leave a tour step with no page to
        // show.
        switch (tab) {
        case TPrefTabType::pttDatabaseMain:
        case TPrefTabType::pttLocalization:
        case TPrefTabType::pttAdvanced:
        case TPrefTabType::pttFeedback:
            pages << tab;
            break;
        default:
            if (PreferencesPageClass(tab))
                pages << tab;
        }
    }
    return pages;
}

// "pttDatabaseMain" -> "preferences-database-main".
QString PreferencesTourStepName(TPrefTabType ATab)
{
    // Cuts off "ptt". The next letter is a capital, so the loop puts a dash before it and no
    // separator is needed after "preferences": pttFtp gives "preferences-ftp".
    const QString name = PrefTabTypeName(ATab).mid(3);
    QString step = QStringLiteral("preferences");
    for (QChar c : name) {
        if (c.isUpper())
            step += u'-';
        step += c.toLower();
    }
    return step;
}

}  // namespace

TPrefTab::TPrefTab(QWidget* AParent, TPrefTabType ATab) : QWidget(AParent), FPrefTabType(ATab)
{
    setObjectName(QStringLiteral("PrefTab_") + PrefTabTypeName(ATab));
}

// Sets up the empty shell only. The pages are left to Build, because during this constructor a
// virtual call would not reach the overrides of a derived class such as TfmPreferencesOpenCart.
TfmPreferencesBase::TfmPreferencesBase(QWidget* AOwner, TPrefTabTypes AVisibleTabs)
    : TfmDialogBase(AOwner, QStringLiteral("Preferences")), FVisibleTabs(AVisibleTabs)
{
    setObjectName(QStringLiteral("fmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    SetFormDescription(
        QStringLiteral("Edit settings. Test MySQL database connection before applying settings."));
    bbOk()->setToolTip(
        QStringLiteral("It is recommended to test DB connection before applying settings"));

    FcsPreferences = new TConstantStorage(this);
    FcsPreferences->setObjectName(QStringLiteral("csPreferences"));
    // GetTabCaption uses the enum name of a page as the key, so these names have to match what
    // PrefTabTypeName returns.
    FcsPreferences->SetConstantList({
        QStringLiteral("pttDatabaseMain=Database Connection"),
        QStringLiteral("pttDatabaseAdvanced=Advanced Database Settings"),
        QStringLiteral("pttFtp=FTP"),
        QStringLiteral("pttProxy=Proxy"),
        QStringLiteral("pttSmtp=Email Settings\\n"),
        QStringLiteral("pttAdvanced=Advanced"),
        QStringLiteral("pttFeedback=Feedback Settings"),
        QStringLiteral("pttLocalization=Localization"),
        QStringLiteral("pttHtml=HTML Settings"),
        QStringLiteral("pttImage=Image Settings"),
        QStringLiteral("pttWatermark=Image Watermark"),
        QStringLiteral("pttDialogs=Dialogs"),
        QStringLiteral("pttNotifications=Notifications"),
        QStringLiteral("pttHidDevices=Barcode Settings"),
        QStringLiteral("pttStartPage=Startup Page"),
        QStringLiteral("pttReceiptOptions=Receipt Options"),
        QStringLiteral("pttCloudStorage=Cloud Storages"),
        QStringLiteral("cvTroubleshooter=Troubleshooter"),
        QStringLiteral("cvOk=OK"),
    });

    auto* columns = new QHBoxLayout(ContentPanel());
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(8);
    FliMenu = new QWidget(ContentPanel());
    FliMenu->setObjectName(QStringLiteral("liMenu"));
    auto* left = new QVBoxLayout(FliMenu);
    left->setContentsMargins(0, 0, 0, 0);
    FtlMenu = new QTreeWidget(FliMenu);
    FtlMenu->setObjectName(QStringLiteral("tlMenu"));
    FtlMenu->setColumnCount(1);
    FtlMenu->headerItem()->setText(0, QStringLiteral("tlMenuNames"));
    FtlMenu->setHeaderHidden(true);
    FtlMenu->setIconSize(QSize(16, 16));
    // Nodes stay expanded: the user cannot fold them, and a fold asked for
    // in code is undone at once.
    FtlMenu->setItemsExpandable(false);
    FtlMenu->setRootIsDecorated(false);
    FtlMenu->setIndentation(16);
    FtlMenu->setMinimumWidth(200);
    FtlMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(FtlMenu, &QTreeWidget::itemCollapsed, this,
        [this](QTreeWidgetItem* ANode) { FtlMenu->expandItem(ANode); });
    // The node can be null, for instance when the tree is emptied; FocusedNodeChanged then leaves
    // the stack as it is.
    connect(FtlMenu, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* ANode) { FocusedNodeChanged(ANode); });
    left->addWidget(FtlMenu, 1);
    FbConnectionWizard = new QPushButton(QStringLiteral("Connection &Wizard"), FliMenu);
    FbConnectionWizard->setObjectName(QStringLiteral("bConnectionWizard"));
    // Push buttons in a dialog are auto-default otherwise, and Enter with the focus on this one
    // would start the wizard instead of pressing the default button.
    FbConnectionWizard->setAutoDefault(false);
    connect(FbConnectionWizard, &QPushButton::clicked, this, [this] { bConnectionWizardClick(); });
    left->addWidget(FbConnectionWizard);
    columns->addWidget(FliMenu);
    FpTabs = new QWidget(ContentPanel());
    FpTabs->setObjectName(QStringLiteral("pTabs"));
    FTabsLayout = new QStackedLayout(FpTabs);
    FTabsLayout->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(FpTabs, 1);
    resize(760, 540);
}

TfmPreferencesBase::~TfmPreferencesBase()
{
    // An exception that left a destructor would end the program, so everything is caught and
    // logged. The child widgets are still alive here, as Qt deletes them after this body has run,
    // so the bindings go before their controls.
    try {
        // The pages go with the dialog: their bindings go first, unless
        // another dialog has started a list of its own since.
        if (FControlsMap && ManagerSettingsAssigned()
            && ManagerSettings().ControlsMap() == FControlsMap)
            ManagerSettings().ControlsMapFree();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmPreferencesBase.FormDestroy"));
    }
}

// Creates the pages and their nodes; the order of the calls is the order in the tree.
void TfmPreferencesBase::Build()
{
    TCustomManagerSettings& settings = ManagerSettings();
    FtlMenu->clear();
    FNodeTabs.clear();
    // A fresh binding list: only this dialog's pages are swept.
    settings.ControlsMapFree();
    settings.ControlsMapInit();
    // Kept so that the destructor can tell whether the current list is still this dialog's own.
    FControlsMap = settings.ControlsMap();

    // AddPreferencesTab returns just a bool, so a new node is fetched as the last one at the top
    // level. This holds only directly after a top-level page was added.
    auto lastNode = [this] {
        return FtlMenu->topLevelItemCount() > 0
            ? FtlMenu->topLevelItem(FtlMenu->topLevelItemCount() - 1)
            : nullptr;
    };

    // Made even when the filter leaves it out, because loading, saving and reverting all go
    // through the database page. With a filter of just pttProxy its node and the wizard button are
    // hidden, but the page exists.
    AddPreferencesTab(TPrefTabType::pttDatabaseMain, true, nullptr);
    QTreeWidgetItem* databaseNode = lastNode();
    FWizardVisible = IsTabVisible(TPrefTabType::pttDatabaseMain);
    databaseNode->setHidden(!FWizardVisible);
    FbConnectionWizard->setVisible(FWizardVisible);
    AddPreferencesTab(TPrefTabType::pttDatabaseAdvanced, false, databaseNode);

    for (TPrefTabType tab : {TPrefTabType::pttFtp, TPrefTabType::pttProxy, TPrefTabType::pttSmtp,
             TPrefTabType::pttLocalization})
        AddPreferencesTab(tab, false, nullptr);
    // Without an image page the parent is null and the watermark page moves to the top level. That
    // is the case in TfmPreferencesOpenCart, which never shows pttImage.
    QTreeWidgetItem* imageNode =
        AddPreferencesTab(TPrefTabType::pttImage, false, nullptr) ? lastNode() : nullptr;
    AddPreferencesTab(TPrefTabType::pttWatermark, false, imageNode);

    // The same rule for the group below: with a filter of just pttDialogs there is no Advanced
    // node, and Dialogs stands at the top level.
    QTreeWidgetItem* advancedNode =
        AddPreferencesTab(TPrefTabType::pttAdvanced, false, nullptr) ? lastNode() : nullptr;
    for (TPrefTabType tab : {TPrefTabType::pttStartPage, TPrefTabType::pttDialogs,
             TPrefTabType::pttNotifications, TPrefTabType::pttFeedback, TPrefTabType::pttHtml,
             TPrefTabType::pttHidDevices, TPrefTabType::pttReceiptOptions})
        AddPreferencesTab(tab, false, advancedNode);
    AddPreferencesTab(TPrefTabType::pttCloudStorage, false, nullptr);

    int visibleNodes = 0;
    for (QTreeWidgetItemIterator it(FtlMenu); *it; ++it) {
        // A node under a hidden parent cannot be seen either. Looking one level up is enough,
        // since Build nests no deeper.
        if (!(*it)->isHidden() && !((*it)->parent() && (*it)->parent()->isHidden()))
            ++visibleNodes;
    }
    // With a single page and no wizard button there is nothing to choose, so the menu goes. One
    // visible node hides it, two keep it, and a visible database page keeps it in any case.
    FMenuVisible = FWizardVisible || visibleNodes >= 2;
    FliMenu->setVisible(FMenuVisible);
    // Wide enough for the longest caption: a wide page must not cut it.
    const QFontMetrics metrics(FtlMenu->font());
    int widest = 0;
    for (QTreeWidgetItemIterator it(FtlMenu); *it; ++it) {
        const int depth = (*it)->parent() ? 1 : 0;
        widest = qMax(widest,
            depth * FtlMenu->indentation() + FtlMenu->iconSize().width()
                + metrics.horizontalAdvance((*it)->text(0)));
    }
    // For a child node with a caption of 150 pixels, widest is 16 + 16 + 150 = 182. With a frame
    // of 1 pixel the minimum becomes 182 + 2 + 24 = 208, and anything below 200 is raised to 200.
    FtlMenu->setMinimumWidth(qMax(200, widest + 2 * FtlMenu->frameWidth() + 24));

    // Has to come last: it fills the controls that are bound by then, and a page added later would
    // stay unfilled.
    FFrameDatabaseConnection->InitializeConfigurations();
}

// An empty filter lets all kinds through.
bool TfmPreferencesBase::IsTabVisible(TPrefTabType ATab) const
{
    return FVisibleTabs.IsEmpty() || FVisibleTabs.Contains(ATab);
}

bool TfmPreferencesBase::PageClassAvailable(TPrefTabType ATab) const
{
    // Has to stay in step with CreatePreferencesTab: a kind that gets true here but has no branch
    // there ends in its exception.
    switch (ATab) {
    case TPrefTabType::pttDatabaseMain:
    case TPrefTabType::pttFeedback:
    case TPrefTabType::pttLocalization:
    // No page can ever be made for these: asking raises the unknown-kind error.
    case TPrefTabType::pttNone:
    case TPrefTabType::pttImage:
    case TPrefTabType::pttAddons:
        return true;
    default:
        return PreferencesPageClass(ATab) != nullptr;
    }
}

IPreferencesDatabasePage* TfmPreferencesBase::FrameDatabaseConnectionClass(QWidget* AParent)
{
    return CreateFrameDatabaseConnection(AParent);
}

void TfmPreferencesBase::CreatePreferencesTab(TPrefTabType ATab, TPrefTab* APanel)
{
    TCustomManagerSettings& settings = ManagerSettings();
    switch (ATab) {
    case TPrefTabType::pttDatabaseMain: {
        FFrameDatabaseConnection = FrameDatabaseConnectionClass(APanel);
        // Build and Finalize use this pointer without a check, so a missing page has to stop the
        // dialog here.
        if (!FFrameDatabaseConnection)
            throw EProgrammingError(QStringLiteral("The database page could not be made"));
        APanel->SetPage(FFrameDatabaseConnection->PageWidget());
        FFrameDatabaseConnection->AddControlsToConfigList(settings);
        return;
    }
    case TPrefTabType::pttFeedback: {
        TFrameFeedback* frame = TFrameFeedback::CreateFrame(APanel);
        APanel->SetPage(frame);
        // A null frame leaves an empty tab with nothing bound; the rest of the dialog still opens.
        if (frame)
            frame->AddControlsToConfigList(settings);
        return;
    }
    case TPrefTabType::pttLocalization: {
        auto* frame = TCustomBaseFrame::CreateBaseFrame<TFrameLocalization>(this, APanel);
        frame->AlignFrame();
        // The translation service's project and key are the installation's.
        frame->SetProject(
            Constants().GetCrowdinProjectName(), Constants().GetCrowdinProjectApiKey());
        frame->PrepareInstalledLangs();
        APanel->SetPage(frame);
        return;
    }
    case TPrefTabType::pttNone:
    case TPrefTabType::pttImage:
    case TPrefTabType::pttAddons:
        break;
    default:
        if (const TPreferencesPageClass* pageClass = PreferencesPageClass(ATab)) {
            TPreferencesPageArgs args;
            args.Parent = APanel;
            args.Preferences = this;
            args.Settings = &settings;
            args.VisibleTabs = FVisibleTabs;
            QWidget* page = pageClass->Create(args);
            APanel->SetPage(page);
            // Finalize calls Save for the pages listed here. The QPointer turns null if the page
            // is destroyed earlier, so Save never gets a dangling widget.
            if (page && pageClass->Save)
                FSelfSaving.append({QPointer<QWidget>(page), pageClass->Save});
            return;
        }
        break;
    }
    // Reached by the three kinds above and by a kind without a registered class. AddPreferencesTab
    // filters out the latter beforehand, and TfmPreferencesOpenCart keeps pttImage away through
    // IsTabVisible.
    throw tb::Exception(QStringLiteral("Unknown TPrefTabType ") + GetTabCaption(ATab));
}

// Returns false, with nothing created, when the filter or a missing page class rules the kind out.
// AForce overrides the filter but not the missing class.
bool TfmPreferencesBase::AddPreferencesTab(
    TPrefTabType ATab, bool AForce, QTreeWidgetItem* AParentNode)
{
    if (!AForce && !IsTabVisible(ATab))
        return false;
    // A kind whose library has not registered its page yet is left out.
    if (!PageClassAvailable(ATab))
        return false;
    auto* panel = new TPrefTab(FpTabs, ATab);
    FTabsLayout->addWidget(panel);
    CreatePreferencesTab(ATab, panel);
    // A widget can have just one layout, so a panel that already has its own is left alone.
    if (QWidget* page = panel->Page(); page && !panel->layout()) {
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }
    QTreeWidgetItem* node =
        AParentNode ? new QTreeWidgetItem(AParentNode) : new QTreeWidgetItem(FtlMenu);
    if (AParentNode)
        AParentNode->setExpanded(true);
    // The one link from a tree node to its page; selecting, finding and renaming tabs all rely on
    // it.
    FNodeTabs.insert(node, panel);
    node->setText(0, GetTabCaption(ATab));
    node->setIcon(0, PreferencesTabIcon(ATab));
    return true;
}

QString TfmPreferencesBase::GetTabCaption(TPrefTabType ATab) const
{
    return FcsPreferences->CV(PrefTabTypeName(ATab));
}

// Takes the texts from FcsPreferences again, so that storage must hold the new language before
// this is called. The order of the map does not matter, as each node is renamed by itself.
void TfmPreferencesBase::RetranslateCaptions()
{
    for (auto it = FNodeTabs.cbegin(); it != FNodeTabs.cend(); ++it)
        it.key()->setText(0, GetTabCaption(it.value()->PrefTabType()));
}

// Null for a null node and also for a node that is not in the map.
TPrefTab* TfmPreferencesBase::TabOfNode(QTreeWidgetItem* ANode) const
{
    return ANode ? FNodeTabs.value(ANode) : nullptr;
}

// Null means that the dialog was built without this page; Finalize uses that as its test.
TPrefTab* TfmPreferencesBase::PrefTab(TPrefTabType ATab) const
{
    for (QTreeWidgetItemIterator it(FtlMenu); *it; ++it) {
        TPrefTab* tab = TabOfNode(*it);
        if (tab && tab->PrefTabType() == ATab)
            return tab;
    }
    return nullptr;
}

TPrefTab* TfmPreferencesBase::CurrentPrefTab() const
{
    return TabOfNode(FtlMenu->currentItem());
}

void TfmPreferencesBase::SelectTab(TPrefTabType ATab)
{
    for (QTreeWidgetItemIterator it(FtlMenu); *it; ++it) {
        TPrefTab* tab = TabOfNode(*it);
        if (tab && tab->PrefTabType() == ATab) {
            // When this changes the current item, the signal already runs FocusedNodeChanged and
            // the direct call runs it again. A page's Shown callback therefore has to bear two
            // calls in a row.
            FtlMenu->setCurrentItem(*it);
            // A hidden node (the database page under a filter) still shows
            // its page.
            FocusedNodeChanged(*it);
            return;
        }
    }
}

void TfmPreferencesBase::FocusedNodeChanged(QTreeWidgetItem* ANode)
{
    // Called from a Qt signal, and exceptions must not travel through Qt's event handling, so they
    // end in the log.
    try {
        TPrefTab* tab = TabOfNode(ANode);
        if (!tab)
            return;
        FTabsLayout->setCurrentWidget(tab);
        if (const TPreferencesPageClass* pageClass = PreferencesPageClass(tab->PrefTabType());
            pageClass && pageClass->Shown && tab->Page())
            pageClass->Shown(tab->Page());
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmPreferencesBase.tlMenuFocusedNodeChanged"));
    }
}

void TfmPreferencesBase::bConnectionWizardClick()
{
    try {
        if (FFrameDatabaseConnection)
            FFrameDatabaseConnection->RunConnectionWizard();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmPreferencesBase.bConnectionWizardClick"));
    }
}

// A silent abort brings the database page to the front, where the user can see the fields
// concerned, and then goes on to the caller. Without a database page the result is null.
TConfigItem* TfmPreferencesBase::GetSelectedConfigItem()
{
    try {
        return FFrameDatabaseConnection ? FFrameDatabaseConnection->FillAndGetSelectedConfigItem()
                                        : nullptr;
    } catch (const ESilentAbort&) {
        SelectTab(TPrefTabType::pttDatabaseMain);
        throw;
    }
}

// On failure the database page is selected, so the user lands where the connection is set.
bool TfmPreferencesBase::DetectStorePrefix(QString& AStorePrefix)
{
    if (FFrameDatabaseConnection && FFrameDatabaseConnection->DetectStorePrefix(AStorePrefix))
        return true;
    SelectTab(TPrefTabType::pttDatabaseMain);
    return false;
}

void TfmPreferencesBase::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    if (!FShownOnce) {
        // A dialog gets a show event each time it is shown again. The flag keeps a later one from
        // moving the user back to the first page.
        FShownOnce = true;
        FormShow();
    }
}

void TfmPreferencesBase::FormShow()
{
    try {
        // A right of its own, apart from the one ShowPreferences asks for, and checked for the
        // screenshot tour's dialog as well.
        if (!AccessGranted(kPreferencesViewRight)) {
            // After the show is over: the message runs a modal loop of its own.
            QTimer::singleShot(0, this, [this] {
                // Taken down first, so that the caption does not stay up during the modal message.
                HidePreferencesSplash();
                ShowMessageError(EUserAccessDenied().message());
                reject();
            });
            return;
        }
        HidePreferencesSplash();
        // Starts on the first node that can be seen: with a filter of just pttProxy the hidden
        // database node is passed over. The direct call below covers a node that is already
        // current, for which no signal comes.
        for (QTreeWidgetItemIterator it(FtlMenu); *it; ++it) {
            if (!(*it)->isHidden() && !((*it)->parent() && (*it)->parent()->isHidden())) {
                FtlMenu->setCurrentItem(*it);
                FocusedNodeChanged(*it);
                break;
            }
        }
        if (FMenuVisible && FtlMenu->isVisible() && FtlMenu->isEnabled())
            FtlMenu->setFocus();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmPreferencesBase.FormShow"));
    }
}

// The connection test guards OK alone. Cancel passes without it, and so does a dialog whose filter
// leaves out the database page, since the user cannot edit the connection there.
bool TfmPreferencesBase::CanClose(int AResult)
{
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    if (AResult != mrOk || !FFrameDatabaseConnection)
        return true;
    if (!FVisibleTabs.IsEmpty() && !FVisibleTabs.Contains(TPrefTabType::pttDatabaseMain))
        return true;
    // Starts as false, so an exception in the test counts as a failure and keeps the dialog open.
    bool ok = false;
    try {
        ok = FFrameDatabaseConnection->CanClosePreferences();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmPreferencesBase.FormCloseQuery"));
    }
    if (!ok)
        SelectTab(TPrefTabType::pttDatabaseMain);
    return ok;
}

bool TfmPreferencesBase::Finalize()
{
    // The pages that keep their own settings, then every bound control into
    // the settings, which are written.
    for (const auto& [page, save] : std::as_const(FSelfSaving)) {
        if (page)
            save(page);
    }
    FFrameDatabaseConnection->FinalizeAndSaveConfigChanges();
    // Set after the write has returned. If the write throws, the flag stays false and
    // AfterCloseDialog reverts.
    FSaved = true;
    // The scanner chosen on the page is taken (or given back) at once.
    if (PrefTab(TPrefTabType::pttHidDevices)) {
        // The settings are already written at this point, so a scanner that cannot be registered
        // is logged and does not stop the dialog from closing.
        try {
            HIDdevices().RegisterBarScannerFromSettings();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmPreferencesBase.FormClose"));
        }
    }
    return true;
}

// Keyed on the flag and not on the dialog's result, so every close without a completed save
// discards the edits.
void TfmPreferencesBase::AfterCloseDialog()
{
    if (!FSaved && FFrameDatabaseConnection)
        FFrameDatabaseConnection->RevertConfigurationChanges();
}

// These four kinds stay out even when the caller's filter names them.
bool TfmPreferencesOpenCart::IsTabVisible(TPrefTabType ATab) const
{
    switch (ATab) {
    case TPrefTabType::pttCloudStorage:
    case TPrefTabType::pttSmtp:
    case TPrefTabType::pttImage:
    case TPrefTabType::pttNotifications:
        return false;
    default:
        return TfmPreferencesBase::IsTabVisible(ATab);
    }
}

// The Advanced page is a frame of this class's own, so no page class has to be registered for it.
// PageClassAvailable has to say the same, or AddPreferencesTab would drop the page before this is
// reached.
void TfmPreferencesOpenCart::CreatePreferencesTab(TPrefTabType ATab, TPrefTab* APanel)
{
    if (ATab != TPrefTabType::pttAdvanced) {
        TfmPreferencesBase::CreatePreferencesTab(ATab, APanel);
        return;
    }
    TFrameAdvancedSettings* frame = TFrameAdvancedSettings::CreateFrame(APanel);
    APanel->SetPage(frame);
    if (frame)
        frame->AddControlsToConfigList(ManagerSettings());
}

bool TfmPreferencesOpenCart::PageClassAvailable(TPrefTabType ATab) const
{
    return ATab == TPrefTabType::pttAdvanced || TfmPreferencesBase::PageClassAvailable(ATab);
}

// Answers without a dialog, from the kind and the registered page classes alone.
bool TfmPreferencesOpenCart::IsPreferencesTabExist(TPrefTabType ATab)
{
    switch (ATab) {
    case TPrefTabType::pttDatabaseMain:
    case TPrefTabType::pttAdvanced:
    case TPrefTabType::pttLocalization:
        return true;
    case TPrefTabType::pttDatabaseAdvanced:
    case TPrefTabType::pttFtp:
    case TPrefTabType::pttProxy:
    case TPrefTabType::pttHtml:
    case TPrefTabType::pttHidDevices:
    case TPrefTabType::pttStartPage:
    case TPrefTabType::pttReceiptOptions:
        // An add-on told that a page exists opens it: only once it can be made.
        return PreferencesPageClass(ATab) != nullptr;
    default:
        return false;
    }
}

void SetPreferencesDialogClass(TPreferencesDialogClass AClass)
{
    DialogClassReference() = std::move(AClass);
}

const TPreferencesDialogClass& PreferencesDialogClass()
{
    return DialogClassReference();
}

bool PreferencesDialogOpen()
{
    return PreferencesRunState().Open;
}

int LastPreferencesResult()
{
    return PreferencesRunState().LastResult;
}

// Returns 0 when the dialog was left without OK or is already open, 1 after OK, and 2 after OK
// when the database settings changed.
int ShowPreferences(TPrefTabTypes AVisibleTabs)
{
    TPreferencesRunState& state = PreferencesRunState();
    if (state.Open)
        return 0;
    const TPreferencesDialogClass& dialogClass = PreferencesDialogClass();
    if (!dialogClass.Create)
        throw EProgrammingError(QStringLiteral("No preferences dialog class is set"));
    // Checked before the splash goes up and the state changes, so a refusal leaves nothing to
    // undo.
    if (!AccessGranted(kPreferencesRight))
        throw EUserAccessDenied();
    state.SplashShown =
        TfmConnectionSplash::ShowSplash(SharedCV(QStringLiteral("cvOpeningPreferencess")));
    state.Open = true;
    TCustomManagerSettings& settings = ManagerSettings();
    settings.ModifyBeginMonitoring();
    // The owner may destroy the dialog while its modal loop runs. The pointer is null then, and
    // the delete below does nothing.
    QPointer<TfmPreferencesBase> dialog;
    // Runs on every way out from here, exceptions included. It takes down a caption the dialog
    // never got to hide, and clears Open last, so no second dialog can start during the cleanup.
    const TScopeExit end([&] {
        settings.ModifyEndMonitoring();
        delete dialog.data();
        HidePreferencesSplash();
        state.Open = false;
    });
    dialog = dialogClass.Create(PreferencesOwner(), AVisibleTabs);
    int result = 0;
    if (dialog->ExecuteMod()) {
        // Asked while monitoring is still on; the guard ends it when the function returns.
        const bool databaseChanged = settings.ModifiedDatabaseSettings();
        TSharedHelperThumbPreviewBase::RefreshAllThumbPreviews();
        result = databaseChanged ? 2 : 1;
    }
    // An exception skips this line, so the result of the last completed run stays.
    state.LastResult = result;
    return result;
}

void RegisterPreferencesDialog()
{
    SetPreferencesDialogClass({
        [](QWidget* AOwner, TPrefTabTypes ATabs) -> TfmPreferencesBase* {
            return TfmPreferencesBase::Create<TfmPreferencesOpenCart>(AOwner, ATabs);
        },
        [](TPrefTabType ATab) { return TfmPreferencesOpenCart::IsPreferencesTabExist(ATab); },
    });
    TPreferencesDialogHooks hooks;
    // The hooks pass plain numbers, which are turned into page kinds here, and any result but 0
    // counts as accepted.
    hooks.Show = [](const QList<int>& APages) {
        return ShowPreferences(TPrefTabTypes::FromList(APages)) != 0;
    };
    hooks.PageExists = [](int APage) {
        const TPreferencesDialogClass& dialogClass = PreferencesDialogClass();
        return dialogClass.IsPreferencesTabExist
            && dialogClass.IsPreferencesTabExist(TPrefTabType(APage));
    };
    hooks.DatabaseSettingsChanged = [] { return LastPreferencesResult() == 2; };
    SetPreferencesDialogHooks(std::move(hooks));

    // Class and hooks may be set again by a second call, but the tour steps would be added twice.
    static bool tourRegistered = false;
    if (tourRegistered)
        return;
    tourRegistered = true;
    // The list is fixed at this moment: a page class registered later gets no tour step, so those
    // registrations have to come first.
    const QList<TPrefTabType> pages = PreferencesTourPages();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const TPrefTabType tab = pages.at(i);
        const bool last = i == pages.size() - 1;
        // The step runs long after this loop, so it captures its values by copy. The one with last
        // set releases the shared dialog.
        AddScreenshotStep(PreferencesTourStepName(tab),
            [tab, last](TfmMain& AMain) { return ShowPreferencesTourPage(AMain, tab, last); });
    }
}

}  // namespace tb
