// The pages of the connection wizard: their controls and the rules that
// only concern what a page shows (which FTP options a protocol has, the
// full-path line, the advanced groups, the masked passwords). What the
// buttons do lives with the form's logic in ConnectionWizard.cpp.

#include "connsetup/ui/ConnectionWizardControls.h"

#include "app/BigButtonManager.h"
#include "settings/ConnectionConversions.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Builds every control of the wizard's pages in one pass and then keeps what the pages show in
// step with what is typed or chosen. BuildPages stores the controls in the shared FControls
// record, using small helpers that create a widget, name it and give it a parent. Empty slots are
// laid out first, and CreateFrames then puts the settings frames into them. After that, signals
// drive the update methods: a new protocol may change the port, then the visible FTP options, then
// the full-path line. The update methods read the controls through FControls without null checks,
// so they may run only once the controls they touch exist.
QLineEdit* WizardPagesEdit(QWidget* AParent, const QString& AName)
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    return edit;
}

QPushButton* WizardPagesButton(QWidget* AParent, const QString& AName, const QString& ACaption)
{
    auto* button = new QPushButton(ACaption, AParent);
    button->setObjectName(AName);
    return button;
}

// Ties a check box to a password field. The box starts unchecked, so the field is masked here to
// match; from then on each toggle switches the echo mode and leaves the text alone.
QCheckBox* WizardPagesShowPassword(QWidget* AParent, const QString& AName, QLineEdit* APassword)
{
    auto* box = new QCheckBox(u"Show password"_s, AParent);
    box->setObjectName(AName);
    APassword->setEchoMode(QLineEdit::Password);
    // The field is the context object of the connection, so Qt drops the handler when the field is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(box, &QCheckBox::toggled, APassword, [APassword](bool AShown) {
        APassword->setEchoMode(AShown ? QLineEdit::Normal : QLineEdit::Password);
    });
    return box;
}

// A group behind a "Show Advanced Settings >>" toggle.
QWidget* WizardPagesAdvancedGroup(QWidget* AParent, const QString& AName, QPushButton*& AToggle,
    const std::function<void()>& AOnToggle)
{
    // One name serves both widgets: "FtpAdvanced" gives the button btnFtpAdvanced and the group
    // gbFtpAdvanced. The button goes back to the caller through AToggle, because the caller places
    // it in a row of its own, apart from the group.
    AToggle = WizardPagesButton(AParent, u"btn"_s + AName, ConnectionWizardAdvancedCaption(false));
    auto* group = new QWidget(AParent);
    group->setObjectName(u"gb"_s + AName);
    group->hide();
    QPushButton* toggle = AToggle;
    QObject::connect(toggle, &QPushButton::clicked, group, [group, toggle, AOnToggle] {
        // isHidden tells the group's own flag, while isVisible would also be false whenever the
        // page around it is not on screen. A hidden group has isHidden true, so it is shown, and
        // the caption is then taken from the new state: "<< Hide Advanced Settings".
        group->setVisible(group->isHidden());
        toggle->setText(ConnectionWizardAdvancedCaption(!group->isHidden()));
        // Runs after the switch, so the callback sees the new state. Callers with nothing to add
        // pass {}, and calling an empty std::function would throw.
        if (AOnToggle)
            AOnToggle();
    });
    return group;
}

// A place that an embedded settings frame fills.
QWidget* WizardPagesFrameSlot(QWidget* AParent, const QString& AName)
{
    // The slot needs a layout from the start, since WizardFramePlace adds a frame only to a widget
    // that has one. Zero margins keep the embedded frame in line with the fields around it.
    auto* slot = new QWidget(AParent);
    slot->setObjectName(AName);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

// A form row of a field with a button beside it; the caption's accelerator
// leads to the field.
QLabel* WizardPagesAddRow(
    QFormLayout* AForm, const QString& ACaption, QWidget* AField, QWidget* ABeside)
{
    // QFormLayout makes a buddy by itself only when it gets a caption text and a field widget.
    // Here the field sits inside a nested row, so the label is built by hand and tied to the
    // field; without that, the & in "&Password:" would lead nowhere. The label is returned for
    // callers that must hide it later.
    auto* label = new QLabel(ACaption, AField->parentWidget());
    label->setBuddy(AField);
    auto* row = new QHBoxLayout;
    // The stretch of 1 gives the field all the spare width, and the button beside it keeps its
    // natural size.
    row->addWidget(AField, 1);
    row->addWidget(ABeside);
    AForm->addRow(label, row);
    return label;
}

// Room for the bold caption and its description line.
constexpr int kWizardBigButtonHeight = 64;

// Puts buttons side by side in the given order. The stretch at the end takes up the rest of the
// width, so they stay together at the left at their own size.
QHBoxLayout* WizardPagesRow(std::initializer_list<QWidget*> AWidgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : AWidgets)
        row->addWidget(widget);
    row->addStretch(1);
    return row;
}

// Drops the keys e, E, + and - of a number field.
class TWizardNumberKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key press before the field sees it. Any other event or key goes
    // on to the base class, so digits, Backspace and the arrow keys work as usual.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(AEvent)->text();
            if (text == u"e"_s || text == u"E"_s || text == u"+"_s || text == u"-"_s)
                return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

}  // namespace

// The text names what the next click will do, not the present state: a visible group gets the
// "Hide" caption. The helper that builds a group asks for the text with false, as the group starts
// hidden, and again after each click.
QString ConnectionWizardAdvancedCaption(bool AGroupVisible)
{
    return AGroupVisible ? u"<< Hide Advanced Settings"_s : u"Show Advanced Settings >>"_s;
}

// Meant to run once, with FControls already created: a second run would add the pages again and
// overwrite the stored pointers. Each block builds one page, and a block connects its field
// signals only after the controls that the handlers touch have been made.
void TfmConnectionWizard::BuildPages()
{
    TControls& c = *FControls;

    // The header carries the titles of Welcome and Finish: their own big
    // captions would say the same again beneath it.
    for (QWidget* page : {tsWelcome(), tsFinish()}) {
        // The caption is looked up by the page's object name with "Caption" added. A page without
        // such a label is simply left as it is.
        if (auto* caption = page->findChild<QLabel*>(page->objectName() + u"Caption"_s))
            caption->hide();
    }
    // Welcome: the two big buttons.
    {
        // The page must already have a QVBoxLayout, as the cast result is used unchecked. The
        // buttons go in at positions 1 and 2, so the item at position 0 stays on top and whatever
        // followed it moves below them.
        auto* layout = qobject_cast<QVBoxLayout*>(tsWelcome()->layout());
        c.acCreateNew = new QAction(u"Create New Store Connection"_s, this);
        c.acCreateNew->setObjectName(u"acCreateNew"_s);
        c.acCreateNew->setToolTip(u"Connect the program to your own store"_s);
        c.acChangeCurrent = new QAction(u"Change Current Connection Settings"_s, this);
        c.acChangeCurrent->setObjectName(u"acChangeCurrent"_s);
        c.btnCreateNew = TcxBigButton::CreateBigButton(tsWelcome(), c.acCreateNew);
        c.btnCreateNew->setObjectName(u"btnCreateNew"_s);
        c.btnChangeCurrent = TcxBigButton::CreateBigButton(tsWelcome(), c.acChangeCurrent);
        c.btnChangeCurrent->setObjectName(u"btnChangeCurrent"_s);
        for (TcxBigButton* button : {c.btnCreateNew, c.btnChangeCurrent})
            button->setFixedHeight(kWizardBigButtonHeight);
        layout->insertWidget(1, c.btnCreateNew);
        layout->insertWidget(2, c.btnChangeCurrent);
        // The handlers hang on the actions, not on the buttons, so they run however the action is
        // triggered.
        connect(c.acCreateNew, &QAction::triggered, this, [this] { CreateNewStoreConnection(); });
        connect(c.acChangeCurrent, &QAction::triggered, this,
            [this] { ChangeCurrentConnectionSettings(); });
    }

    // Store URL
    {
        FStoreUrlPage = AddPage(u"tsStoreURL"_s, u"Store URL"_s,
            u"The address of your store's front page, as your customers open it"_s);
        auto* layout = new QVBoxLayout(FStoreUrlPage);
        auto* form = new QFormLayout;
        c.edStoreURL = WizardPagesEdit(FStoreUrlPage, u"edStoreURL"_s);
        form->addRow(u"Store &URL:"_s, c.edStoreURL);
        layout->addLayout(form);
        c.btnTestStoreURL =
            WizardPagesButton(FStoreUrlPage, u"btnTestStoreURL"_s, u"Test Store URL"_s);
        // The callback checks the HTTPS slot each time the group is opened or closed. It is needed
        // because an address that has not changed yet has sent no textChanged signal, so the slot
        // would otherwise show for an empty address. The slot itself is created a few lines below,
        // which is in time, since the callback waits for a click.
        c.gbStoreUrlAdvanced = WizardPagesAdvancedGroup(FStoreUrlPage, u"StoreUrlAdvanced"_s,
            c.btnStoreUrlAdvanced, [this] { UpdateHttpsFrameVisibility(); });
        layout->addLayout(WizardPagesRow({c.btnTestStoreURL, c.btnStoreUrlAdvanced}));
        auto* advanced = new QVBoxLayout(c.gbStoreUrlAdvanced);
        c.pnlHttpProxyFrame = WizardPagesFrameSlot(c.gbStoreUrlAdvanced, u"pnlHttpProxyFrame"_s);
        c.pnlHttpsFrame = WizardPagesFrameSlot(c.gbStoreUrlAdvanced, u"pnlHttpsFrame"_s);
        advanced->addWidget(c.pnlHttpProxyFrame);
        advanced->addWidget(c.pnlHttpsFrame);
        layout->addWidget(c.gbStoreUrlAdvanced);
        layout->addStretch(1);
        connect(
            c.edStoreURL, &QLineEdit::textChanged, this, [this] { UpdateHttpsFrameVisibility(); });
    }

    // Store Connection
    {
        FStoreConnectionPage = AddPage(u"tsStoreConnection"_s, u"Store Connection"_s,
            u"How the program reaches your store's database"_s);
        auto* layout = new QVBoxLayout(FStoreConnectionPage);
        c.acDirect = new QAction(u"Direct connection to remote database "_s, this);
        c.acDirect->setObjectName(u"acDirect"_s);
        c.acDirect->setToolTip(u"The program connects to the MySQL server of your store, "
                               u"directly or through an SSH tunnel"_s);
        c.acBridge = new QAction(u"PHP Bridge Connection"_s, this);
        c.acBridge->setObjectName(u"acBridge"_s);
        c.acBridge->setToolTip(u"A small PHP file on your web space passes the data on; "
                               u"no database access from outside is needed"_s);
        // The button is built from its action, which therefore has to exist, with its caption and
        // tool tip set, before this call.
        c.btnDirect = TcxBigButton::CreateBigButton(FStoreConnectionPage, c.acDirect);
        c.btnDirect->setObjectName(u"btnDirect"_s);
        c.btnBridge = TcxBigButton::CreateBigButton(FStoreConnectionPage, c.acBridge);
        c.btnBridge->setObjectName(u"btnBridge"_s);
        for (TcxBigButton* button : {c.btnDirect, c.btnBridge})
            button->setFixedHeight(kWizardBigButtonHeight);
        layout->addWidget(c.btnDirect);
        layout->addWidget(c.btnBridge);
        layout->addStretch(1);
        connect(c.acDirect, &QAction::triggered, this,
            [this] { ChooseConnectionType(TDatabaseConnectionType::dctDirect); });
        connect(c.acBridge, &QAction::triggered, this,
            [this] { ChooseConnectionType(TDatabaseConnectionType::dctBridge); });
    }

    // FTP Settings
    {
        FFtpPage = AddPage(u"tsFTPSettings"_s, u"FTP Settings"_s,
            u"The FTP account of your web space: the wizard puts a small service file there"_s);
        auto* layout = new QVBoxLayout(FFtpPage);
        auto* form = new QFormLayout;
        c.edFtpServer = WizardPagesEdit(FFtpPage, u"edFtpServer"_s);
        c.edFtpUser = WizardPagesEdit(FFtpPage, u"edFtpUser"_s);
        c.edFtpPassword = WizardPagesEdit(FFtpPage, u"edFtpPassword"_s);
        c.cbFtpShowPassword =
            WizardPagesShowPassword(FFtpPage, u"cbFtpShowPassword"_s, c.edFtpPassword);
        c.edFtpDirectory = WizardPagesEdit(FFtpPage, u"edFtpDirectory"_s);
        c.btnFtpBrowse = WizardPagesButton(FFtpPage, u"btnFtpBrowse"_s, u"..."_s);
        form->addRow(u"Server &address:"_s, c.edFtpServer);
        form->addRow(u"&User name:"_s, c.edFtpUser);
        // The label is kept because UpdateFtpControls hides it together with the field and the
        // check box when SFTP logs in by key. The label of the root folder row stays visible, so
        // its pointer is not stored.
        c.lbFtpPassword =
            WizardPagesAddRow(form, u"&Password:"_s, c.edFtpPassword, c.cbFtpShowPassword);
        WizardPagesAddRow(form, u"Store &root folder:"_s, c.edFtpDirectory, c.btnFtpBrowse);
        layout->addLayout(form);
        c.lbFtpFullPath = new QLabel(FFtpPage);
        c.lbFtpFullPath->setObjectName(u"lbFtpFullPath"_s);
        // The line repeats what the user typed. By default a QLabel guesses the format, and a
        // folder name that looks like markup would be rendered; as plain text it appears letter
        // for letter.
        c.lbFtpFullPath->setTextFormat(Qt::PlainText);
        layout->addWidget(c.lbFtpFullPath);
        c.btnTestFtp = WizardPagesButton(FFtpPage, u"btnTestFtp"_s, u"Test FTP Connection"_s);
        // FtpAdvancedOpened is set by the first click and stays set when the group is closed
        // again, so it tells that the group was opened at some time. Whether it is open now is
        // told by isHidden, which ReadFrames asks before it takes over the FTP proxy.
        c.gbFtpAdvanced = WizardPagesAdvancedGroup(FFtpPage, u"FtpAdvanced"_s, c.btnFtpAdvanced,
            [this] { FControls->FtpAdvancedOpened = true; });
        layout->addLayout(WizardPagesRow({c.btnTestFtp, c.btnFtpAdvanced}));

        auto* advanced = new QFormLayout(c.gbFtpAdvanced);
        c.cbFtpProtocol = new QComboBox(c.gbFtpAdvanced);
        c.cbFtpProtocol->setObjectName(u"cbFtpProtocol"_s);
        // The order must match the values of TFileProtocol, because FtpProtocolOfControls casts
        // the index straight to that type: choosing FTPS gives index 2 and so TFileProtocol(2). A
        // new entry in the middle would shift the meaning of those after it.
        c.cbFtpProtocol->addItems({u"FTP"_s, u"SFTP"_s, u"FTPS"_s, u"FTPES"_s});
        c.edFtpPort = WizardPagesEdit(c.gbFtpAdvanced, u"edFtpPort"_s);
        // The labels of the SSL version, the ciphers and the authentication are made by hand and
        // stored, so that UpdateFtpControls can hide each one with its box. A caption passed as
        // text would leave a lone label in the form.
        c.lbFtpSslVersion = new QLabel(u"SSL version:"_s, c.gbFtpAdvanced);
        c.cbFtpSslVersion = new QComboBox(c.gbFtpAdvanced);
        c.cbFtpSslVersion->setObjectName(u"cbFtpSslVersion"_s);
        c.cbFtpSslVersion->addItems(
            {u"Auto"_s, u"SSL 2.0"_s, u"SSL 3.0"_s, u"TLS 1.0"_s, u"TLS 1.1"_s, u"TLS 1.2"_s});
        c.lbFtpCiphers = new QLabel(u"Ciphers:"_s, c.gbFtpAdvanced);
        c.cbFtpCiphers = new QComboBox(c.gbFtpAdvanced);
        c.cbFtpCiphers->setObjectName(u"cbFtpCiphers"_s);
        c.cbFtpCiphers->addItems({u"Auto"_s, u"blowfish-ctr"_s, u"blowfish-cbc"_s, u"aes128-ctr"_s,
            u"aes128-cbc"_s, u"cast128-ctr"_s, u"cast128-cbc"_s, u"3des-ctr"_s, u"3des-cbc"_s,
            u"aes192-ctr"_s, u"aes192-cbc"_s, u"aes256-ctr"_s, u"aes256-cbc"_s});
        c.lbFtpAuth = new QLabel(u"Authentication:"_s, c.gbFtpAdvanced);
        c.cbFtpAuth = new QComboBox(c.gbFtpAdvanced);
        c.cbFtpAuth->setObjectName(u"cbFtpAuth"_s);
        // UpdateFtpControls tests for index 1 to recognise the private key, so "Private key" has
        // to stay the second entry.
        c.cbFtpAuth->addItems({u"Password"_s, u"Private key"_s});
        c.pnlPrivateKeyFrame = WizardPagesFrameSlot(c.gbFtpAdvanced, u"pnlPrivateKeyFrame"_s);
        c.cbFtpPassive = new QCheckBox(u"Passive mode"_s, c.gbFtpAdvanced);
        c.cbFtpPassive->setObjectName(u"cbFtpPassive"_s);
        c.edFtpTimeout = WizardPagesEdit(c.gbFtpAdvanced, u"edFtpTimeout"_s);
        // The filter has the field as its parent and is deleted with it, so no pointer to it is
        // kept.
        c.edFtpTimeout->installEventFilter(new TWizardNumberKeyFilter(c.edFtpTimeout));
        c.edFolderPermissions = WizardPagesEdit(c.gbFtpAdvanced, u"edFolderPermissions"_s);
        c.edFilePermissions = WizardPagesEdit(c.gbFtpAdvanced, u"edFilePermissions"_s);
        c.pnlFtpProxyFrame = WizardPagesFrameSlot(c.gbFtpAdvanced, u"pnlFtpProxyFrame"_s);
        advanced->addRow(u"Protocol:"_s, c.cbFtpProtocol);
        advanced->addRow(u"Port:"_s, c.edFtpPort);
        advanced->addRow(c.lbFtpSslVersion, c.cbFtpSslVersion);
        advanced->addRow(c.lbFtpCiphers, c.cbFtpCiphers);
        advanced->addRow(c.lbFtpAuth, c.cbFtpAuth);
        // Added without a label, the slot spans both columns and gives the key frame the full
        // width of the form.
        advanced->addRow(c.pnlPrivateKeyFrame);
        advanced->addRow(c.cbFtpPassive);
        advanced->addRow(u"Time-out (sec):"_s, c.edFtpTimeout);
        auto* permissions = new QHBoxLayout;
        permissions->addWidget(new QLabel(u"for new folders:"_s, c.gbFtpAdvanced));
        permissions->addWidget(c.edFolderPermissions);
        permissions->addWidget(new QLabel(u"for uploaded files: "_s, c.gbFtpAdvanced));
        permissions->addWidget(c.edFilePermissions);
        advanced->addRow(u"Permissions"_s, permissions);
        advanced->addRow(c.pnlFtpProxyFrame);
        layout->addWidget(c.gbFtpAdvanced);
        layout->addStretch(1);

        // Connected only now, because filling an empty combo box selects its first entry and sends
        // currentIndexChanged. With the connection made earlier, the handler would run while later
        // controls of this page did not exist yet.
        connect(c.cbFtpProtocol, &QComboBox::currentIndexChanged, this,
            [this] { FtpProtocolChanged(); });
        connect(
            c.cbFtpAuth, &QComboBox::currentIndexChanged, this, [this] { UpdateFtpControls(); });
        // Server and folder are the two typed parts of the full path. The third part, the
        // protocol, reaches the line through UpdateFtpControls, which ends by rebuilding it.
        for (QLineEdit* edit : {c.edFtpServer, c.edFtpDirectory})
            connect(edit, &QLineEdit::textChanged, this, [this] { UpdateFtpFullPath(); });
    }

    // Database Host and Port
    {
        FDbHostPage = AddPage(u"tsDatabaseHost"_s, u"Database Host and Port"_s,
            u"Where the MySQL server of your store answers"_s);
        auto* layout = new QVBoxLayout(FDbHostPage);
        auto* form = new QFormLayout;
        c.edDbHost = WizardPagesEdit(FDbHostPage, u"edDbHost"_s);
        c.edDbPort = WizardPagesEdit(FDbHostPage, u"edDbPort"_s);
        form->addRow(u"&Host address:"_s, c.edDbHost);
        form->addRow(u"&Port:"_s, c.edDbPort);
        layout->addLayout(form);
        c.btnTestHost = WizardPagesButton(FDbHostPage, u"btnTestHost"_s, u"Test Host Address"_s);
        c.btnAutodetectHost =
            WizardPagesButton(FDbHostPage, u"btnAutodetectHost"_s, u"Autodetect"_s);
        c.gbSsh = WizardPagesAdvancedGroup(FDbHostPage, u"Ssh"_s, c.btnDbHostAdvanced, {});
        // The helper named this button btnSsh after its group. The name is replaced so that it
        // matches the field btnDbHostAdvanced.
        c.btnDbHostAdvanced->setObjectName(u"btnDbHostAdvanced"_s);
        // The constructor installs the layout on the group, which owns it from then on, so no
        // pointer is kept. Without it WizardFramePlace would not place the SSH frame, as it skips
        // a widget that has no layout.
        new QVBoxLayout(c.gbSsh);
        layout->addLayout(
            WizardPagesRow({c.btnTestHost, c.btnAutodetectHost, c.btnDbHostAdvanced}));
        layout->addWidget(c.gbSsh);
        layout->addStretch(1);
        // Blanks do not count as an address: three spaces are trimmed to nothing and the test
        // button goes grey. The handler reads the button through FControls, since the local
        // reference c is gone when it runs.
        connect(c.edDbHost, &QLineEdit::textChanged, this, [this](const QString& AText) {
            FControls->btnTestHost->setEnabled(!AText.trimmed().isEmpty());
        });
    }

    // Database Login
    {
        FDbLoginPage = AddPage(u"tsDatabaseLogin"_s, u"Database Login"_s,
            u"The MySQL user the program logs in with"_s);
        auto* layout = new QVBoxLayout(FDbLoginPage);
        auto* form = new QFormLayout;
        c.edDbUser = WizardPagesEdit(FDbLoginPage, u"edDbUser"_s);
        c.edDbPassword = WizardPagesEdit(FDbLoginPage, u"edDbPassword"_s);
        c.cbDbShowPassword =
            WizardPagesShowPassword(FDbLoginPage, u"cbDbShowPassword"_s, c.edDbPassword);
        form->addRow(u"Database &user:"_s, c.edDbUser);
        WizardPagesAddRow(form, u"&Password:"_s, c.edDbPassword, c.cbDbShowPassword);
        layout->addLayout(form);
        c.btnTestLogin =
            WizardPagesButton(FDbLoginPage, u"btnTestLogin"_s, u"Test Database Login"_s);
        c.btnAutodetectLogin =
            WizardPagesButton(FDbLoginPage, u"btnAutodetectLogin"_s, u"Autodetect"_s);
        layout->addLayout(WizardPagesRow({c.btnTestLogin, c.btnAutodetectLogin}));
        layout->addStretch(1);
        connect(c.edDbUser, &QLineEdit::textChanged, this, [this](const QString& AText) {
            FControls->btnTestLogin->setEnabled(!AText.trimmed().isEmpty());
        });
    }

    // Database Name
    {
        FDbNamePage = AddPage(u"tsDatabaseName"_s, u"Database Name"_s,
            u"The database that holds your store's tables"_s);
        auto* layout = new QVBoxLayout(FDbNamePage);
        auto* form = new QFormLayout;
        c.cbDatabase = new QComboBox(FDbNamePage);
        c.cbDatabase->setObjectName(u"cbDatabase"_s);
        // Editable, so that a database name can be typed even when no list has been fetched.
        c.cbDatabase->setEditable(true);
        c.btnGetDatabases =
            WizardPagesButton(FDbNamePage, u"btnGetDatabases"_s, u"Get Databases"_s);
        WizardPagesAddRow(form, u"&Database:"_s, c.cbDatabase, c.btnGetDatabases);
        c.edDbPrefix = WizardPagesEdit(FDbNamePage, u"edDbPrefix"_s);
        form->addRow(u"Table &prefix:"_s, c.edDbPrefix);
        layout->addLayout(form);
        c.btnTestDatabase =
            WizardPagesButton(FDbNamePage, u"btnTestDatabase"_s, u"Test Database"_s);
        c.btnAutodetectDatabase =
            WizardPagesButton(FDbNamePage, u"btnAutodetectDatabase"_s, u"Autodetect"_s);
        layout->addLayout(WizardPagesRow({c.btnTestDatabase, c.btnAutodetectDatabase}));
        layout->addStretch(1);
        // For an editable box currentTextChanged covers both typing and picking from the list, so
        // one handler keeps the test button right in either case.
        connect(c.cbDatabase, &QComboBox::currentTextChanged, this, [this](const QString& AText) {
            FControls->btnTestDatabase->setEnabled(!AText.trimmed().isEmpty());
        });
    }

    // Bridge Login and Password
    {
        FBridgeLoginPage = AddPage(u"tsBridgeLogin"_s, u"Bridge Login and Password"_s,
            u"What the service file on your web space asks of the program"_s);
        auto* layout = new QVBoxLayout(FBridgeLoginPage);
        auto* form = new QFormLayout;
        c.edBridgeLogin = WizardPagesEdit(FBridgeLoginPage, u"edBridgeLogin"_s);
        c.edBridgePassword = WizardPagesEdit(FBridgeLoginPage, u"edBridgePassword"_s);
        c.cbBridgeShowPassword = WizardPagesShowPassword(
            FBridgeLoginPage, u"cbBridgeShowPassword"_s, c.edBridgePassword);
        form->addRow(u"&Login:"_s, c.edBridgeLogin);
        WizardPagesAddRow(form, u"&Password:"_s, c.edBridgePassword, c.cbBridgeShowPassword);
        layout->addLayout(form);
        c.btnGenerate = WizardPagesButton(FBridgeLoginPage, u"btnGenerate"_s, u"Generate"_s);
        layout->addLayout(WizardPagesRow({c.btnGenerate}));
        layout->addStretch(1);
    }

    // Bridge Configuration Complete
    {
        FBridgeCompletePage = AddPage(u"tsBridgeComplete"_s, u"Bridge Configuration Complete"_s,
            u"The service file is on your web space"_s);
        auto* layout = new QVBoxLayout(FBridgeCompletePage);
        auto* form = new QFormLayout;
        c.edBridgeURL = WizardPagesEdit(FBridgeCompletePage, u"edBridgeURL"_s);
        c.edLocalDatabase = WizardPagesEdit(FBridgeCompletePage, u"edLocalDatabase"_s);
        c.edBridgePrefix = WizardPagesEdit(FBridgeCompletePage, u"edBridgePrefix"_s);
        c.btnAutodetectPrefix =
            WizardPagesButton(FBridgeCompletePage, u"btnAutodetectPrefix"_s, u"Autodetect"_s);
        form->addRow(u"&Bridge URL:"_s, c.edBridgeURL);
        form->addRow(u"&Local database name:"_s, c.edLocalDatabase);
        // The prefix row goes through the helper because a button stands beside the field. The two
        // rows above have a plain field, for which QFormLayout sets the buddy on its own.
        WizardPagesAddRow(form, u"Table &prefix:"_s, c.edBridgePrefix, c.btnAutodetectPrefix);
        layout->addLayout(form);
        c.btnTestBridge = WizardPagesButton(
            FBridgeCompletePage, u"btnTestBridge"_s, u"&Test PHP Bridge connection"_s);
        c.cbRetrieveData = new QCheckBox(
            u"Retrieve data from the store when it's finished"_s, FBridgeCompletePage);
        c.cbRetrieveData->setObjectName(u"cbRetrieveData"_s);
        c.gbBridgeAdvanced = WizardPagesAdvancedGroup(
            FBridgeCompletePage, u"BridgeAdvanced"_s, c.btnBridgeAdvanced, {});
        layout->addLayout(WizardPagesRow({c.btnTestBridge, c.btnBridgeAdvanced}));
        layout->addWidget(c.cbRetrieveData);
        auto* advanced = new QFormLayout(c.gbBridgeAdvanced);
        c.edBlockSize = WizardPagesEdit(c.gbBridgeAdvanced, u"edBlockSize"_s);
        c.edBlockSize->installEventFilter(new TWizardNumberKeyFilter(c.edBlockSize));
        advanced->addRow(u"POST block size (KB):"_s, c.edBlockSize);
        layout->addWidget(c.gbBridgeAdvanced);
        layout->addStretch(1);
    }

    // Configuration Name
    {
        FConfigNamePage = AddPage(u"tsConfigName"_s, u"Configuration Name"_s,
            u"The name under which the program keeps this connection"_s);
        auto* layout = new QVBoxLayout(FConfigNamePage);
        auto* form = new QFormLayout;
        c.edConfigName = WizardPagesEdit(FConfigNamePage, u"edConfigName"_s);
        form->addRow(u"Configuration &name:"_s, c.edConfigName);
        layout->addLayout(form);
        c.btnCheckConfigName = WizardPagesButton(
            FConfigNamePage, u"btnCheckConfigName"_s, u"Check Configuration Name"_s);
        layout->addLayout(WizardPagesRow({c.btnCheckConfigName}));
        layout->addStretch(1);
    }

    // Finish: the summary above the base page's stretch.
    {
        // As on Welcome, the page must already have a QVBoxLayout, and its first item keeps
        // position 0.
        auto* layout = qobject_cast<QVBoxLayout*>(tsFinish()->layout());
        c.memoSummary = new QPlainTextEdit(tsFinish());
        c.memoSummary->setObjectName(u"memoSummary"_s);
        c.memoSummary->setReadOnly(true);
        c.memoSummary->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono(u"Monospace"_s);
        // The family "Monospace" does not exist on every system. The hint makes Qt look for
        // another typewriter font there, so that columns in the summary still line up; switching
        // off line wrap serves the same end.
        mono.setStyleHint(QFont::TypeWriter);
        c.memoSummary->setFont(mono);
        auto* hint = new QLabel(u"Click Finish to save entries."_s, tsFinish());
        hint->setObjectName(u"lbClickFinish"_s);
        // With one item above the stretch, the stretch starts at position 1, and the two
        // insertions push it to 3. It is removed from there so that the summary, with its factor
        // of 1, gets the free height alone. The spacerItem check keeps a widget at that position
        // from being taken out, and takeAt hands over ownership, hence the delete.
        layout->insertWidget(1, c.memoSummary, 1);
        layout->insertWidget(2, hint);
        if (QLayoutItem* stretch = layout->itemAt(3); stretch && stretch->spacerItem())
            delete layout->takeAt(3);
    }

    // The order matters: the frames need the slots made above, and UpdateFtpControls then sets the
    // first visible state, as no protocol change has called it yet.
    CreateFrames();
    UpdateFtpControls();
}

// A combo box without a selection reports -1, which is no protocol. The lower bound turns it into
// 0, the first entry, FTP.
TFileProtocol TfmConnectionWizard::FtpProtocolOfControls() const
{
    return TFileProtocol(std::max(0, FControls->cbFtpProtocol->currentIndex()));
}

// Runs after the selection has changed and adjusts the port before the visible options. With
// FTPDefaultPort in the field, choosing SFTP writes SFTPDefaultPort, and going back to FTP, FTPS
// or FTPES reverses it. A port of the user's own, such as 2121, or an empty field matches neither
// default and stays. Moving between the three protocols other than SFTP leaves FTPDefaultPort
// alone.
void TfmConnectionWizard::FtpProtocolChanged()
{
    TControls& c = *FControls;
    const TFileProtocol protocol = FtpProtocolOfControls();
    const bool sftp = protocol == TFileProtocol::fpSFTP;
    // The port follows the protocol only while it holds the other default.
    const QString port = c.edFtpPort->text().trimmed();
    if (sftp && port == QString::number(FTPDefaultPort))
        c.edFtpPort->setText(QString::number(SFTPDefaultPort));
    else if (!sftp && port == QString::number(SFTPDefaultPort))
        c.edFtpPort->setText(QString::number(FTPDefaultPort));
    UpdateFtpControls();
}

void TfmConnectionWizard::UpdateFtpControls()
{
    TControls& c = *FControls;
    const TFileProtocol protocol = FtpProtocolOfControls();
    const bool sftp = protocol == TFileProtocol::fpSFTP;
    const bool tls = protocol == TFileProtocol::fpFTPS || protocol == TFileProtocol::fpFTPES;
    // The authentication box keeps its index while it is hidden, so the protocol has to be asked
    // as well. After SFTP with "Private key", a switch to FTP makes this false and the password
    // row comes back, although the index is still 1.
    const bool byKey = sftp && c.cbFtpAuth->currentIndex() == 1;
    // These calls also work while the advanced group is closed: each control keeps its own flag
    // and appears, or not, when the group is next opened.
    c.lbFtpSslVersion->setVisible(tls);
    c.cbFtpSslVersion->setVisible(tls);
    c.lbFtpCiphers->setVisible(sftp);
    c.cbFtpCiphers->setVisible(sftp);
    c.lbFtpAuth->setVisible(sftp);
    c.cbFtpAuth->setVisible(sftp);
    c.cbFtpPassive->setVisible(!sftp);
    c.pnlPrivateKeyFrame->setVisible(byKey);
    c.lbFtpPassword->setVisible(!byKey);
    c.edFtpPassword->setVisible(!byKey);
    c.cbFtpShowPassword->setVisible(!byKey);
    // The scheme in the full path depends on the protocol, so the line is rebuilt here too.
    UpdateFtpFullPath();
}

// Joins scheme, server and folder into one line that ends in a single added slash. For the server
// "host" and the folder "/www" the result is the scheme of the chosen protocol followed by
// host/www/. Without a server the line is empty, whatever the folder says.
void TfmConnectionWizard::UpdateFtpFullPath()
{
    TControls& c = *FControls;
    const QString address = c.edFtpServer->text().trimmed();
    if (address.isEmpty()) {
        c.lbFtpFullPath->clear();
        return;
    }
    static const QStringList schemes{u"ftp://"_s, u"sftp://"_s, u"ftps://"_s, u"ftpes://"_s};
    QString path;
    if (!std::any_of(schemes.begin(), schemes.end(), [&address](const QString& AScheme) {
            return address.startsWith(AScheme, Qt::CaseInsensitive);
        }))
        path = FileProtocolToUrlScheme(FtpProtocolOfControls());
    path += address;
    if (!path.endsWith(u'/'))
        path += u'/';
    QString folder = c.edFtpDirectory->text().trimmed();
    // The server part already ends in a slash, so leading ones are dropped: "//www" becomes "www",
    // and "/" becomes empty, which leaves just the server.
    while (folder.startsWith(u'/'))
        folder.remove(0, 1);
    if (!folder.isEmpty()) {
        path += folder;
        if (!path.endsWith(u'/'))
            path += u'/';
    }
    c.lbFtpFullPath->setText(path);
}

void TfmConnectionWizard::UpdateHttpsFrameVisibility()
{
    TControls& c = *FControls;
    c.pnlHttpsFrame->setVisible(
        c.edStoreURL->text().trimmed().startsWith(u"https://"_s, Qt::CaseInsensitive));
}

}  // namespace tb
