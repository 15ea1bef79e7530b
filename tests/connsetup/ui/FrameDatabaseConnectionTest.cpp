// The database connection page of the preferences, hosted on a plain page
// offscreen and bound to the real settings store of a fresh home: the
// profile actions and their name checks, import and export of profiles
// (passwords only when asked for, and then enciphered), the field checks,
// the connection tests against the run's MariaDB server directly and
// through its SSH server on both shop schemas, the failures with the
// server's own words, the kinds without a working button of their own, and
// a bridge profile whose local copy is missing.
#include "ConnSetupFrameTestSupport.h"

#include "app/BalloonHint.h"
#include "app/HTMLMessageDialog.h"
#include "app/StringDialog.h"
#include "automation/SampleDatabaseRestorer.h"
#include "connsetup/ui/CheckConnectForm.h"
#include "connsetup/ui/FrameDatabaseConnection.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnection.h"
#include "platform/localserver/LocalServer.h"
#include "settings/CodeString.h"
#include "settings/CustomManagerSettings.h"
#include "settings/IniFile.h"
#include "support/BridgeTestEnv.h"
#include "support/SecretScan.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "ui/ConnectionTroubleshooter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

#include <functional>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using connsetuptest::ConnSetupFrameTest;

// What a modal window showed when it was answered.
struct TDbPageAnswer {
    QString texts;  // its labels' and fields' texts
    bool answered = false;
};

QString DbPageWindowTexts(QWidget* AWindow)
{
    QStringList texts;
    for (QLabel* label : AWindow->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(u'\n');
}

// Once a modal window is up, AHandle answers it.
void DbPageOnNextModal(std::function<void(QWidget*)> AHandle, int ATries = 6000)
{
    QTimer::singleShot(5, [AHandle, ATries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (ATries > 0)
                DbPageOnNextModal(AHandle, ATries - 1);
            else
                ADD_FAILURE() << "no modal window came up";
            return;
        }
        AHandle(modal);
    });
}

void DbPageClickButton(QWidget* AWindow, const QString& ACaption)
{
    for (QAbstractButton* button : AWindow->findChildren<QAbstractButton*>())
        if (button->text().remove(u'&') == ACaption && button->isVisible()) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << ACaption.toStdString() << " in "
                  << DbPageWindowTexts(AWindow).toStdString();
    AWindow->close();
}

// Answers the next box with the button of that caption; its texts land in
// AAnswer.
void DbPageAnswerBox(const QString& ACaption, TDbPageAnswer* AAnswer = nullptr)
{
    DbPageOnNextModal([ACaption, AAnswer](QWidget* AModal) {
        if (AAnswer) {
            AAnswer->texts = DbPageWindowTexts(AModal);
            AAnswer->answered = true;
        }
        DbPageClickButton(AModal, ACaption);
    });
}

// Types the file name into the next file dialog (ticking the box of the
// passwords when asked) and accepts it; AThen follows.
void DbPageAnswerFileDialog(
    const QString& AFile, bool AIncludePasswords = false, std::function<void()> AThen = {})
{
    DbPageOnNextModal([AFile, AIncludePasswords, AThen](QWidget* AModal) {
        auto* dialog = qobject_cast<QFileDialog*>(AModal);
        ASSERT_NE(dialog, nullptr) << DbPageWindowTexts(AModal).toStdString();
        auto* include = dialog->findChild<QCheckBox*>(u"cbIncludePasswords"_s);
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            ASSERT_NE(include, nullptr);
            EXPECT_FALSE(include->isChecked()) << "passwords go along only when asked";
            if (AIncludePasswords)
                connsetuptest::ClickBox(include);
        }
        if (AThen)
            AThen();
        // The dialog's folder view fills in the background; the name goes
        // in as the dialog's own field would hand it over.
        dialog->selectFile(AFile);
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog stayed open";
            dialog->reject();
        }
    });
}

// Answers the next name dialog: AProposed gets the name it offers, ATyped
// (when not null) replaces it before OK; a refused name leaves the dialog
// open, then the balloon's texts land in ARefusal and Cancel closes it.
void DbPageAnswerNameDialog(const QString* ATyped, QString* AProposed, QString* ARefusal = nullptr)
{
    DbPageOnNextModal([ATyped, AProposed, ARefusal](QWidget* AModal) {
        auto* dialog = qobject_cast<TfmStringDialog*>(AModal);
        ASSERT_NE(dialog, nullptr) << DbPageWindowTexts(AModal).toStdString();
        if (AProposed)
            *AProposed = dialog->FieldNameTE()->text();
        if (ATyped) {
            dialog->FieldNameTE()->selectAll();
            QTest::keyClick(dialog->FieldNameTE(), Qt::Key_Delete);
            QTest::keyClicks(dialog->FieldNameTE(), *ATyped);
        }
        QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
        if (dialog->isVisible()) {
            if (ARefusal) {
                QStringList texts;
                for (TBalloonHint* hint : THintController::Instance().OpenHints())
                    texts << hint->Header() + u'|' + hint->Text();
                *ARefusal = texts.join(u'\n');
            }
            QTest::mouseClick(dialog->BitBtn2(), Qt::LeftButton);
        }
    });
}

QStringList DbPageBalloons()
{
    QStringList texts;
    for (TBalloonHint* hint : THintController::Instance().OpenHints())
        texts << hint->Header() + u'|' + hint->Text();
    return texts;
}

// Typed key by key; what no key of the test keyboard gives (the bridge's
// "äß€") comes in as an input method hands it over.
void DbPageType(QLineEdit* AEdit, const QString& AText)
{
    ASSERT_NE(AEdit, nullptr);
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClick(AEdit, Qt::Key_Delete);
    for (const QChar c : AText) {
        if (c.unicode() < 128)
            QTest::keyClick(AEdit, char(c.unicode()));
        else
            AEdit->insert(QString(c));
    }
}

void DbPageType(QComboBox* ABox, const QString& AText)
{
    ASSERT_NE(ABox, nullptr);
    DbPageType(ABox->lineEdit(), AText);
}

void DbPageClick(QAbstractButton* AButton)
{
    ASSERT_NE(AButton, nullptr);
    QTest::mouseClick(AButton, Qt::LeftButton, {}, QPoint(8, AButton->height() / 2));
    QApplication::processEvents();
}

const QString kDbPageSymbolsText =
    u"A configuration name cannot contain any of the following symbols "
    u"\", *, /, :, <, =, >, ?, [, \\, ], |"_s;

class FrameDatabaseConnectionTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        // The home holds the one profile "Shop" (the sample profile the
        // empty list began with is gone).
        ManagerSettings().DeleteConfigItem(u"Sandbox (Sample Data)"_s);
        THintController::Instance().CloseAll();
        MakePage();
    }
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        ConnSetupFrameTest::TearDown();
    }

    void MakePage()
    {
        Frame = TFrameDatabaseConnectionSharedManager::CreateFrame(Panel());
        ASSERT_NE(Frame, nullptr);
        Frame->FileDialogFolder = Files.path();
        Frame->AddControlsToConfigList(ManagerSettings());
        Frame->InitializeConfigurations();
        Show();
    }
    // The button that runs the action (the first one shown for it).
    QAbstractButton* ButtonOf(QAction* AAction) const
    {
        for (QToolButton* button : Frame->findChildren<QToolButton*>())
            if (button->defaultAction() == AAction)
                return button;
        return nullptr;
    }
    // Runs the action as its button does (menu entries by their action).
    void Run(QAction* AAction)
    {
        if (QAbstractButton* button = ButtonOf(AAction); button && button->isVisible())
            DbPageClick(button);
        else
            AAction->trigger();
        QApplication::processEvents();
    }
    void ChooseKind(QRadioButton* AKind) { DbPageClick(AKind); }
    // The page's fields for a direct profile on the test server's database.
    void TypeDirect(const QString& ADatabase, const QString& APassword)
    {
        const test::ServerAddress server = test::testServer();
        ChooseKind(Frame->rbDirect());
        DbPageType(Frame->cbHost(), server.host);
        DbPageType(Frame->cbPort(), QString::number(server.port));
        DbPageType(Frame->cbUserNameDirect(), test::TestShop::dbUser());
        DbPageType(Frame->cbPasswordDirect(), APassword);
        DbPageType(Frame->beDatabaseNameDirect(), ADatabase);
    }
    void TypeSsh(const QString& ADatabase)
    {
        const test::SshServer ssh = test::sshServer();
        ChooseKind(Frame->rbSsh());
        DbPageType(Frame->cbSshHost(), ssh.host);
        DbPageType(Frame->cbSshPort(), QString::number(ssh.port));
        DbPageType(Frame->cbSshUser(), ssh.user);
        DbPageClick(Frame->rbSshAuthPassword());
        DbPageType(Frame->meSshPassword(), ssh.password);
        // The database as the SSH server sees it.
        DbPageType(Frame->cbHost(), u"127.0.0.1"_s);
        DbPageType(Frame->cbPort(), QString::number(test::testServer().port));
        DbPageType(Frame->cbUserNameDirect(), test::TestShop::dbUser());
        DbPageType(Frame->cbPasswordDirect(), test::TestShop::dbPassword());
        DbPageType(Frame->beDatabaseNameDirect(), ADatabase);
    }
    // "Test Connection" of the kind shown; the box it ends with.
    TDbPageAnswer TestConnection(const QString& AButton = u"OK"_s)
    {
        TDbPageAnswer answer;
        DbPageAnswerBox(AButton, &answer);
        Run(Frame->rbBridge()->isChecked() ? Frame->acTestConnectionBridge()
                                           : Frame->acTestConnectionDirect());
        EXPECT_TRUE(answer.answered);
        return answer;
    }
    QStringList Names() const { return ManagerSettings().RetConfigNamesList(); }

    QTemporaryDir Files;
    TFrameDatabaseConnectionSharedManager* Frame = nullptr;
};

}  // namespace

TEST_F(FrameDatabaseConnectionTest, TheProfileActionsKeepTheNamesSound)
{
    // One profile: Delete is disabled and does nothing when run anyway.
    EXPECT_EQ(Frame->cbConfigurations()->currentText(), u"Shop"_s);
    ASSERT_EQ(Names(), QStringList{u"Shop"_s});
    EXPECT_FALSE(Frame->acDeleteConfig()->isEnabled());
    Frame->DeleteConfig();
    EXPECT_EQ(Names(), QStringList{u"Shop"_s});

    // A clone is proposed as "Shop - clone" and made as proposed.
    DbPageType(Frame->cbHost(), u"db.example.com"_s);
    QString proposed;
    DbPageAnswerNameDialog(nullptr, &proposed);
    Run(Frame->acCloneConfig());
    EXPECT_EQ(proposed, u"Shop - clone"_s);
    EXPECT_EQ(Names(), (QStringList{u"Shop"_s, u"Shop - clone"_s}));
    EXPECT_EQ(Frame->cbConfigurations()->currentText(), u"Shop - clone"_s);
    EXPECT_EQ(
        ManagerSettings().GetConfigItemByName(u"Shop - clone"_s)->GetSettings(u"DatabaseUrl"_s),
        u"db.example.com"_s);
    EXPECT_TRUE(Frame->acDeleteConfig()->isEnabled());

    // Names the dialog refuses, for a new profile and for a rename.
    struct TCase {
        const char* name;
        QAction* action;
        QString typed;
        QString refusal;
    };
    const QString exists = u"Configuration with this name already exists|"_s;
    const TCase cases[] = {
        {"slash", Frame->acNewConfig(), u"a/b"_s,
            u"Invalid configuration name|"_s + kDbPageSymbolsText},
        {"equals", Frame->acNewConfig(), u"x=y"_s,
            u"Invalid configuration name|"_s + kDbPageSymbolsText},
        {"bar", Frame->acNewConfig(), u"a|b"_s,
            u"Invalid configuration name|"_s + kDbPageSymbolsText},
        {"existing", Frame->acNewConfig(), u"Shop"_s, exists},
        {"own name", Frame->acRenameConfig(), u"Shop - clone"_s, exists},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        THintController::Instance().CloseAll();
        QString refusal;
        DbPageAnswerNameDialog(&c.typed, nullptr, &refusal);
        Run(c.action);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(Names(), (QStringList{u"Shop"_s, u"Shop - clone"_s}));
    }

    // Rename to a free name: the profile's files follow it with OK.
    TConfigItem* clone = ManagerSettings().GetConfigItemByName(u"Shop - clone"_s);
    clone->SaveFile(u"notes.txt"_s, {u"kept"_s});
    const QString cloneFolder = clone->GetFileDirectory();
    ASSERT_TRUE(QFileInfo::exists(cloneFolder + u"notes.txt"_s));
    const QString renamed = u"Second shop"_s;
    DbPageAnswerNameDialog(&renamed, &proposed);
    Run(Frame->acRenameConfig());
    EXPECT_EQ(proposed, u"Shop - clone"_s);
    EXPECT_EQ(Names(), (QStringList{u"Second shop"_s, u"Shop"_s}));
    EXPECT_EQ(Frame->cbConfigurations()->currentText(), renamed);
    EXPECT_EQ(ComboText(Frame->cbHost()), u"db.example.com"_s);

    // Delete after "Yes": Cancel brings the profile back with its files,
    // OK takes both.
    EXPECT_TRUE(QFileInfo::exists(cloneFolder + u"notes.txt"_s)) << "moved only with OK";
    Frame->FinalizeAndSaveConfigChanges();
    TConfigItem* second = ManagerSettings().GetConfigItemByName(renamed);
    ASSERT_NE(second, nullptr);
    const QString folder = second->GetFileDirectory();
    EXPECT_TRUE(QFileInfo::exists(folder + u"notes.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(cloneFolder));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Frame->SetCurrentConfigName(renamed, true);
        DbPageAnswerBox(u"Yes"_s);
        Run(Frame->acDeleteConfig());
        EXPECT_EQ(Names(), QStringList{u"Shop"_s});
        EXPECT_EQ(Frame->cbConfigurations()->currentText(), u"Shop"_s);
        EXPECT_FALSE(Frame->acDeleteConfig()->isEnabled());
        EXPECT_TRUE(QFileInfo::exists(folder + u"notes.txt"_s));
        if (ok) {
            Frame->FinalizeAndSaveConfigChanges();
            EXPECT_FALSE(QFileInfo::exists(folder));
        } else {
            Frame->RevertConfigurationChanges();
            Frame->InitializeConfigurations();
            EXPECT_EQ(Names(), (QStringList{u"Second shop"_s, u"Shop"_s}));
        }
    }
}

TEST_F(FrameDatabaseConnectionTest, AnImportSaysWhatItLoaded)
{
    struct TCase {
        int count;
        QStringList said;
    };
    const TCase cases[] = {
        {7, {u"7 configurations were loaded"_s}},
        {2, {u"The following configurations were loaded:"_s, u"Imported 1"_s, u"Imported 2"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.count);
        // The file as another installation exported it.
        auto other = TCustomManagerSettings::Create<TManagerSettings>();
        for (int i = 1; i <= c.count; ++i)
            other->AddConfigItem(u"Imported %1 of %2"_s.arg(i).arg(c.count))
                ->SetSettings(u"DatabaseUrl"_s, u"host%1"_s.arg(i));
        const QString file = Files.filePath(u"import%1.ini"_s.arg(c.count));
        other->SaveToIniFile(file, QString());
        other.reset();

        TDbPageAnswer warning;
        TDbPageAnswer said;
        // The exported file held no passwords: the user is told, then shown
        // what was loaded.
        DbPageAnswerFileDialog(file, false, [&] {
            DbPageOnNextModal([&](QWidget* AModal) {
                warning.texts = DbPageWindowTexts(AModal);
                DbPageClickButton(AModal, u"OK"_s);
                DbPageAnswerBox(u"OK"_s, &said);
            });
        });
        Run(Frame->acLoadConfig());
        SpinUntil([&] { return said.answered; }, 5000);
        EXPECT_TRUE(warning.texts.contains(u"hold no passwords"_s)) << warning.texts.toStdString();
        for (const QString& part : c.said) {
            QString expected = part;
            if (part.startsWith(u"Imported"_s))
                expected += u" of %1"_s.arg(c.count);
            EXPECT_TRUE(said.texts.contains(expected)) << said.texts.toStdString();
        }
        EXPECT_EQ(Frame->cbConfigurations()->currentText(), u"Imported 1 of %1"_s.arg(c.count));
        EXPECT_EQ(ComboText(Frame->cbHost()), u"host1"_s);
    }
    EXPECT_EQ(Names().size(), 1 + 7 + 2);
}

TEST_F(FrameDatabaseConnectionTest, ExportedProfilesComeBackWholeAndPasswordsOnlyWhenAsked)
{
    // Two profiles with a value in every field of the page, one of each
    // kind group, and a cloud profile, which has no button of its own.
    const QString directPassword = u"Dir3ct-Pass"_s;
    const QString sshPassword = u"Ssh-Pass-9"_s;
    const QString bridgePassword = u"Br1dge-Pass"_s;
    test::ScratchDatabase shop(u"dbpage"_s);
    shop.loadOpenCart(test::OpenCart::V3038);
    TypeDirect(shop.name(), test::TestShop::dbPassword());
    const QString shopPassword = test::TestShop::dbPassword();
    DbPageType(Frame->cbSshHost(), u"ssh.example.com"_s);
    DbPageType(Frame->cbSshPort(), u"2222"_s);
    DbPageType(Frame->cbSshUser(), u"owner"_s);
    DbPageType(Frame->meSshPassword(), sshPassword);
    DbPageType(Frame->cbBridgeUrl(), u"https://shop.example.com/bridge.php"_s);
    DbPageType(Frame->cbUserNameBridge(), u"bridgeuser"_s);
    DbPageType(Frame->cbPasswordBridge(), bridgePassword);
    DbPageType(Frame->beDatabaseNameBridge(), u"local_copy"_s);
    Frame->sePostDataSizeBridge()->setValue(256);
    Frame->sePackageSize()->setValue(2048);
    connsetuptest::ClickBox(Frame->cbIgnoreHttpContentLength());
    ChooseKind(Frame->rbDirect());
    TConfigItem* cloud = ManagerSettings().AddConfigItem(u"Cloud shop"_s);
    cloud->SetSettings(u"DatabaseConnectionType"_s, u"cloud"_s);
    cloud->SetSettings(u"DatabasePassword"_s, directPassword);
    TConfigItem* shopItem = Frame->FillAndGetSelectedConfigItem();
    ASSERT_NE(shopItem, nullptr);
    QStringList keys;
    QHash<QString, QString> expected;
    for (TConfigItem* item : {shopItem, cloud})
        for (int i = 0; i < item->ValueCount(); ++i) {
            const TSettingValue* value = item->GetValue(i);
            if (value->IsIniFileItemTypes() || value->IsStream())
                continue;
            expected.insert(item->Name() + u'/' + value->NameValue(), value->AsString());
        }
    const QStringList secrets{shopPassword, sshPassword, bridgePassword, directPassword};

    // Without passwords: none of them in any form.
    const QString plain = Files.filePath(u"all.ini"_s);
    DbPageAnswerFileDialog(plain);
    Run(Frame->acSaveAllConfig());
    ASSERT_TRUE(QFileInfo::exists(plain));
    EXPECT_EQ(test::FilesHoldingSecrets(Files.path(), secrets), QStringList());
    // With them: enciphered, and the file is the user's alone.
    const QString withPasswords = Files.filePath(u"with-passwords.ini"_s);
    DbPageAnswerFileDialog(withPasswords, true);
    Run(Frame->acSaveAllConfig());
    ASSERT_TRUE(QFileInfo::exists(withPasswords));
    // Owner, group and others (the "user" bits repeat the owner's here).
    EXPECT_EQ(QFileInfo(withPasswords).permissions() & ~QFileDevice::Permissions(0x0700),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const TTbIniFile ini(withPasswords);
    const struct {
        const char* section;
        const char* key;
        QString secret;
    } stored[] = {{"Shop", "DatabasePassword", shopPassword}, {"Shop", "SSHPassword", sshPassword},
        {"Shop", "BridgePassword", bridgePassword},
        {"Cloud shop", "DatabasePassword", directPassword}};
    for (const auto& s : stored) {
        const QString text =
            ini.ReadString(QString::fromLatin1(s.section), QString::fromLatin1(s.key), {});
        EXPECT_NE(text, s.secret) << s.key;
        EXPECT_FALSE(text.startsWith(u"secret:"_s)) << "no reference into this installation";
        EXPECT_EQ(DecryptCodeString(text), s.secret) << s.section << " " << s.key;
    }

    // A fresh home imports the file through its own page, saves with OK,
    // keeps the passwords in its secret store and connects.
    Page.reset();
    ManagerSettings().ControlsMapFree();
    test::PrivateSettingsHome fresh;
    ManagerSettings().AddConfigItem(u"Placeholder"_s);
    ManagerSettings().SetCurrentConfigName(u"Placeholder"_s);
    Page = std::make_unique<QWidget>();
    Page->resize(640, 480);
    MakePage();
    TDbPageAnswer said;
    DbPageAnswerFileDialog(withPasswords, false, [&] { DbPageAnswerBox(u"OK"_s, &said); });
    Run(Frame->acLoadConfig());
    EXPECT_TRUE(said.texts.contains(u"Cloud shop"_s)) << said.texts.toStdString();
    Frame->FinalizeAndSaveConfigChanges();
    EXPECT_EQ(test::FilesHoldingSecrets(fresh.path(), secrets), QStringList());
    ManagerSettings().LoadFromRegistry();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString profile = it.key().section(u'/', 0, 0);
        const QString key = it.key().section(u'/', 1);
        TConfigItem* item = ManagerSettings().GetConfigItemByName(profile);
        ASSERT_NE(item, nullptr) << profile.toStdString();
        EXPECT_EQ(item->GetSettings(key), it.value()) << it.key().toStdString();
    }
    EXPECT_TRUE(ManagerSettings().GetConfigItemByName(u"Cloud shop"_s)->IsCloud());
    std::unique_ptr<TTbConnection> connection =
        ConnectionController().CreateStoreDBConnection(u"Shop"_s);
    connection->Connect();
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(
        connection->GetSQLResult(u"SELECT COUNT(*) FROM `/*PREFIX*/setting`"_s).toInt() > 0, true);
    connection.reset();
    Page.reset();
    ManagerSettings().ControlsMapFree();
}

TEST_F(FrameDatabaseConnectionTest, TheRequiredFieldsFollowTheKindAndLocalNamesAreNamesOnly)
{
    struct TCase {
        const char* name;
        QRadioButton* kind;
        bool embedded;
        QString database;
        bool valid;
        QString balloon;
    };
    const QString required = u"Please enter all required values|"_s;
    const QString invalid = u"Invalid name for local database|Database name can contain only "
                            u"\"a\"-\"z\", \"0\"-\"9\", \"_\" symbols"_s;
    const TCase cases[] = {
        // The embedded database needs its name alone.
        {"embedded, a name", Frame->rbDirect(), true, u"shop_Copy1"_s, true, {}},
        {"embedded, a dash", Frame->rbDirect(), true, u"shop-copy"_s, false, invalid},
        {"embedded, a blank", Frame->rbDirect(), true, u"my shop"_s, false, invalid},
        {"embedded, no name", Frame->rbDirect(), true, QString(), false, required},
        // A server needs its host, port and user.
        {"server, no host", Frame->rbDirect(), false, u"shop-copy"_s, false, required},
        {"bridge, a dot", Frame->rbBridge(), false, u"shop.copy"_s, false, invalid},
        {"bridge, a name", Frame->rbBridge(), false, u"SHOP_2"_s, true, {}},
    };
    DbPageType(Frame->cbBridgeUrl(), u"http://127.0.0.1/bridge.php"_s);
    DbPageType(Frame->cbUserNameBridge(), u"login"_s);
    DbPageType(Frame->cbPasswordBridge(), u"pass"_s);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        THintController::Instance().CloseAll();
        ChooseKind(c.kind);
        if (Frame->cbEmbeddedConnection()->isChecked() != c.embedded)
            connsetuptest::ClickBox(Frame->cbEmbeddedConnection());
        EXPECT_EQ(Frame->cbHost()->isVisible(), c.kind == Frame->rbDirect() && !c.embedded);
        DbPageType(c.kind == Frame->rbBridge() ? Frame->beDatabaseNameBridge()
                                               : Frame->beDatabaseNameDirect(),
            c.database);
        EXPECT_EQ(Frame->ValidateRequiredFields(true), c.valid);
        const QStringList balloons = DbPageBalloons();
        EXPECT_EQ(balloons.value(0), c.balloon);
    }
    // The password fields are masked.
    for (QLineEdit* masked :
        {Frame->cbPasswordDirect(), Frame->meSshPassword(), Frame->cbPasswordBridge()})
        EXPECT_EQ(masked->echoMode(), QLineEdit::Password) << masked->objectName().toStdString();
}

TEST_F(FrameDatabaseConnectionTest, TheDatabaseHostFollowsTheSshHostUntilItIsItsOwn)
{
    ChooseKind(Frame->rbSsh());
    struct TCase {
        const char* name;
        QString host;  // the database host before
        QString typed;  // into the SSH host
        QString after;  // the database host then
    };
    const TCase cases[] = {
        {"empty", QString(), u"ssh.example.com"_s, u"ssh.example.com"_s},
        {"the last SSH host", u"SSH.example.com"_s, u"shell.example.com"_s, u"shell.example.com"_s},
        {"its own", u"db.example.com"_s, u"other.example.com"_s, u"db.example.com"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        DbPageType(Frame->cbHost(), c.host);
        DbPageType(Frame->cbSshHost(), c.typed);
        EXPECT_EQ(ComboText(Frame->cbHost()), c.after);
    }
}

class FrameDatabaseConnectionServerTest : public FrameDatabaseConnectionTest,
                                          public ::testing::WithParamInterface<test::OpenCart> { };

TEST_P(FrameDatabaseConnectionServerTest, TestConnectionPassesDirectlyAndOverSsh)
{
    test::ScratchDatabase shop(u"dbpagetest"_s);
    shop.loadOpenCart(GetParam());
    TypeDirect(shop.name(), test::TestShop::dbPassword());
    TDbPageAnswer direct = TestConnection();
    EXPECT_EQ(direct.texts, u"Connection test is successful!"_s);
    TypeSsh(shop.name());
    TDbPageAnswer ssh = TestConnection();
    EXPECT_EQ(ssh.texts, u"Connection test is successful!"_s);
    // The test ran on the page's own connection, against the typed values,
    // and left the stored profile unwritten until OK.
    ASSERT_NE(Frame->PageConnection(), nullptr);
    EXPECT_TRUE(Frame->PageConnection()->ConfigItem()->IsSsh());
}

INSTANTIATE_TEST_SUITE_P(Schemas, FrameDatabaseConnectionServerTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        return AInfo.param == test::OpenCart::V2302 ? std::string("OpenCart23")
                                                    : std::string("OpenCart30");
    });

TEST_F(FrameDatabaseConnectionTest, AFailedTestShowsTheServersWordsAndLeadsToTheChecker)
{
    test::ScratchDatabase shop(u"dbpagefail"_s);
    shop.loadOpenCart(test::OpenCart::V3038);
    test::ScratchDatabase empty(u"dbpageempty"_s);
    const QString wrong = u"Wr0ng-Secret"_s;
    struct TCase {
        const char* name;
        QString database;
        QString password;
        QString said;
    };
    const TCase cases[] = {
        {"wrong password", shop.name(), wrong, u"Access denied for user"_s},
        {"no shop tables", empty.name(), test::TestShop::dbPassword(),
            u"Database connection established but it does not seem to be valid shopping cart "
            u"data storage.\r\nMake sure you have specified correct database name"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TypeDirect(c.database, c.password);
        TDbPageAnswer failed = TestConnection();
        EXPECT_TRUE(failed.texts.startsWith(u"Cannot connect with current settings\r\n"_s))
            << failed.texts.toStdString();
        EXPECT_TRUE(failed.texts.contains(c.said)) << failed.texts.toStdString();
    }

    // "Troubleshooter" opens the troubleshooter, whose diagnostics run the
    // connection checker on the page's profile.
    TypeDirect(shop.name(), wrong);
    bool checkerShown = false;
    DbPageOnNextModal([&](QWidget* AError) {
        DbPageClickButton(AError, u"Troubleshooter"_s);
        DbPageOnNextModal([&](QWidget* ATroubleshooter) {
            auto* troubleshooter = qobject_cast<TfmConnectionTroubleshooter*>(ATroubleshooter);
            ASSERT_NE(troubleshooter, nullptr) << DbPageWindowTexts(ATroubleshooter).toStdString();
            DbPageOnNextModal([&, troubleshooter](QWidget* AChecker) {
                checkerShown = qobject_cast<TfmCheckConnect*>(AChecker) != nullptr;
                AChecker->close();
                QTimer::singleShot(
                    0, troubleshooter, [troubleshooter] { troubleshooter->close(); });
            });
            troubleshooter->acTestConnection()->trigger();
        });
    });
    Run(Frame->acTestConnectionDirect());
    SpinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
    EXPECT_TRUE(checkerShown);
    // The typed password reached no log line.
    EXPECT_FALSE(Logged().contains(wrong));

    // A peer's answer with markup is rendered in a view that loads nothing
    // and follows no link.
    bool offline = false;
    QString caption;
    DbPageOnNextModal([&](QWidget* AModal) {
        auto* message = qobject_cast<TfmHTMLMessageDialog*>(AModal);
        ASSERT_NE(message, nullptr) << DbPageWindowTexts(AModal).toStdString();
        caption = message->windowTitle();
        offline = !message->Browser()->openLinks() && !message->Browser()->openExternalLinks()
            && message->Browser()->toPlainText().contains(u"Bridge says no"_s);
        message->close();
    });
    Frame->ShowConnectionError(u"<p>Bridge says no <img src=\"http://127.0.0.1:9/x.png\"> "
                               u"<a href=\"http://127.0.0.1:9/\">more</a></p>"_s);
    EXPECT_EQ(caption, u"Cannot connect with current settings"_s);
    EXPECT_TRUE(offline);
}

TEST_F(FrameDatabaseConnectionTest, KindsWithoutAWorkingButtonKeepTheirKindAndSettings)
{
    // A cloud profile checks none of the buttons and stays a cloud profile
    // through a visit and OK.
    Profile->SetSettings(u"DatabaseConnectionType"_s, u"cloud"_s);
    Frame->InitializeConfigurations();
    for (QRadioButton* kind :
        {Frame->rbDirect(), Frame->rbSsh(), Frame->rbTunel(), Frame->rbBridge()})
        EXPECT_FALSE(kind->isChecked()) << kind->objectName().toStdString();
    EXPECT_EQ(Frame->GetConnectionTypeText(), u"cloud"_s);
    Frame->FinalizeAndSaveConfigChanges();
    ManagerSettings().LoadFromRegistry();
    EXPECT_TRUE(ManagerSettings().GetConfigItemByName(u"Shop"_s)->IsCloud());

    // The HTTP tunnel says it is not supported, at its button and when
    // tested, and keeps what was typed.
    Frame->InitializeConfigurations();
    ChooseKind(Frame->rbTunel());
    EXPECT_TRUE(DbPageBalloons().value(0).contains(u"not supported"_s))
        << DbPageBalloons().join(u'\n').toStdString();
    EXPECT_TRUE(Frame->cbTunnelAddress()->isVisible());
    DbPageType(Frame->cbTunnelAddress(), u"http://shop.example.com/tunnel.php"_s);
    DbPageType(Frame->cbHost(), u"localhost"_s);
    DbPageType(Frame->cbPort(), u"3306"_s);
    DbPageType(Frame->cbUserNameDirect(), u"shop"_s);
    DbPageType(Frame->beDatabaseNameDirect(), u"shopdb"_s);
    TDbPageAnswer tested = TestConnection();
    EXPECT_TRUE(tested.texts.contains(u"does not support"_s)) << tested.texts.toStdString();
    Frame->FinalizeAndSaveConfigChanges();
    ManagerSettings().LoadFromRegistry();
    TConfigItem* item = ManagerSettings().GetConfigItemByName(u"Shop"_s);
    EXPECT_TRUE(item->IsTunnel());
    EXPECT_EQ(item->GetSettings(u"HTTP_Tunnel_URL"_s), u"http://shop.example.com/tunnel.php"_s);
}

TEST_F(FrameDatabaseConnectionTest, ABridgeProfileOffersToMakeItsMissingLocalCopy)
{
    const test::BridgeEnv env = test::bridgeEnv();
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    TLocalServerOptions options;
    options.baseFolder = base.path();
    TLocalServer server(options);
    TLocalServerHook hook(server);
    RegisterLocalCopyHooks(&hook);
    RegisterSampleDatabaseRestorer();
    struct TUnregister {
        ~TUnregister()
        {
            RegisterLocalCopyHooks(nullptr);
            SetSampleDatabaseRestorer(nullptr);
        }
    } unregister;

    ChooseKind(Frame->rbBridge());
    EXPECT_TRUE(Frame->gbAdditional()->isVisible());
    DbPageType(Frame->cbBridgeUrl(), env.url);
    DbPageType(Frame->cbUserNameBridge(), env.login);
    DbPageType(Frame->cbPasswordBridge(), env.password);
    DbPageType(Frame->beDatabaseNameBridge(), u"tb_page_copy"_s);

    // Cancel: the copy stays missing.
    TDbPageAnswer asked;
    TDbPageAnswer failed;
    DbPageOnNextModal([&](QWidget* AModal) {
        asked.texts = DbPageWindowTexts(AModal);
        DbPageClickButton(AModal, u"Cancel"_s);
        DbPageAnswerBox(u"OK"_s, &failed);
    });
    Run(Frame->acTestConnectionBridge());
    SpinUntil([&] { return failed.answered; }, 10000);
    EXPECT_TRUE(asked.texts.contains(u"Local database \"tb_page_copy\" not found"_s))
        << asked.texts.toStdString();
    EXPECT_TRUE(failed.texts.contains(u"Local database not found"_s)) << failed.texts.toStdString();
    // The question offers both ways to make the copy.
    // The sample data makes it, and the test passes.
    TDbPageAnswer passed;
    DbPageOnNextModal([&](QWidget* AModal) {
        for (const QString& caption :
            {u"Get Data From Web"_s, u"Create Database With Sample Data"_s, u"Cancel"_s}) {
            bool found = false;
            for (QAbstractButton* button : AModal->findChildren<QAbstractButton*>())
                found = found || button->text().remove(u'&') == caption;
            EXPECT_TRUE(found) << caption.toStdString();
        }
        DbPageClickButton(AModal, u"Create Database With Sample Data"_s);
        DbPageAnswerBox(u"OK"_s, &passed);
    });
    Run(Frame->acTestConnectionBridge());
    SpinUntil([&] { return passed.answered; }, 60000);
    EXPECT_FALSE(passed.texts.startsWith(u"Cannot connect"_s)) << passed.texts.toStdString();
    TMySqlConnection copy;
    copy.connect(server.connectOptions(u"tb_page_copy"_s));
    EXPECT_TRUE(copy.isConnected());
    Page.reset();
}

}  // namespace tb
