// The backup and restore wizard offscreen over a scratch shop: a backup of
// chosen tables (restored by the mariadb client), the "all_tables" value,
// the preview's size limit, charset detection, the refusals of the file
// page and of the bridge question, and the preset name dialog.

#include "app/DataRelatedMethods.h"
#include "automation/BackupConfigurations.h"
#include "automation/OCBackupRestorer.h"
#include "automation/ui/BackupRestoreWizard.h"
#include "automation/ui/FilterList.h"
#include "automation/ui/FrameFileCharset.h"
#include "automation/ui/FrameSelectPath.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "sources/ui/FrameSelectFile.h"
#include "support/AllowAllUserAccess.h"
#include "support/StoreConnectionTestSupport.h"
#include "transfer/FtpTestEnv.h"
#include "ui/FormStorage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

namespace tb {

// Walks the backup and restore wizard page by page, as a user would with Next, against scratch
// databases and files in a temporary folder. open() builds the chain that each test needs: a
// connection from the profile "shop", an engine on that connection and a wizard on that engine,
// with the wizard's questions and warnings sent to the fixture. A test may call it repeatedly to
// get a fresh wizard, which is how values stored by one wizard are shown to reach the next.
// Results are read from the server, the written files or the stored configurations as well as from
// the pages.
class BackupWizardTest : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        SetUserAccessService(std::make_shared<tb::test::AllowAllUserAccess>());
    }
    void TearDown() override
    {
        // The wizard holds the engine by plain pointer and the engine was built on the connection,
        // so they go in this order.
        wizard.reset();
        engine.reset();
        connection.reset();
        SetUserAccessService(nullptr);
        StoreConnectionTest::TearDown();
    }
    void open(const QString& ADatabase)
    {
        // The old wizard must be gone before its engine is replaced. Closing it first also lets it
        // store its presets before the new one reads them.
        wizard.reset();
        engine.reset();
        connection.reset();
        // The profile is made once in a test. A later call with another database name would still
        // connect to the first one, and a test that needs special settings can make the profile
        // itself beforehand.
        if (!settings_->ConfigNameExists(QStringLiteral("shop")))
            profile(QStringLiteral("shop"), ADatabase);
        connection = connectionFor(QStringLiteral("shop"));
        connection->Connect();
        engine = std::make_unique<TOCBackupRestorer>(*connection);
        wizard = std::make_unique<TfmBackupRestoreWizard>(engine.get());
        wizard->Warn = [this](const QString& AText) { warnings << AText; };
        wizard->Confirm = [this](const QString& AText) {
            questions << AText;
            return answer;
        };
        // Agrees to overwrite, so that an existing target file does not hold up a test.
        wizard->AskRewrite = [](const QString&) { return mrYes; };
        wizard->Prepare();
    }
    QString file(const QString& AName) const { return QDir(folder.path()).filePath(AName); }
    void writeFile(const QString& AName, const QByteArray& ABytes) const
    {
        QFile out(file(AName));
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // without the file.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(ABytes);
    }
    // A script of exactly ASize bytes that creates the table.
    QByteArray scriptOfSize(const QByteArray& ATable, qint64 ASize) const
    {
        QByteArray text = "CREATE TABLE " + ATable + " (id INT);\n/*";
        const QByteArray end = "*/\n";
        // The padding sits inside an SQL comment, so the script has one statement whatever its
        // size. For "fits" the opening text takes 30 bytes and the end 3, which leaves 2097119 of
        // 2097152 for the padding. ASize must be at least the length of those two parts.
        text += QByteArray(ASize - text.size() - end.size(), 'x');
        return text + end;
    }
    QStringList tablesOf(tb::test::ScratchDatabase& ADb)
    {
        QStringList tables;
        for (const QStringList& row : ADb.connection().rows(QStringLiteral("SHOW TABLES")))
            tables << row[0];
        // Sorted so that the comparisons do not depend on the server's order; expected lists are
        // written in the same order.
        tables.sort();
        return tables;
    }
    void restoreThrough(const QString& AFile)
    {
        wizard->btnRestoreCurrent()->click();
        ASSERT_EQ(wizard->CurrPage(), wizard->tsFileName());
        wizard->FrameSelectRestoreFile()->SetFileName(AFile);
        // Goes on only if the file is accepted, so a caller has to check the page it has reached.
        wizard->acNextExecute();
    }

    QTemporaryDir folder;
    // Declared in the order of use: should the members be destroyed without a reset, the wizard
    // still goes first and the connection last.
    std::unique_ptr<TTbConnection> connection;
    std::unique_ptr<TOCBackupRestorer> engine;
    std::unique_ptr<TfmBackupRestoreWizard> wizard;
    QStringList warnings;
    QStringList questions;
    bool answer = true;
};

TEST_F(BackupWizardTest, ABackupOfThreeCheckedTablesHoldsThoseTables)
{
    tb::test::ScratchDatabase shop(QStringLiteral("wizbk"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    open(shop.name());
    wizard->btnBackupCurrent()->click();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsFileName());
    // The suggested name is made of the database name and today's date, such as
    // shop_2027-01-04.sql for a database called shop.
    EXPECT_TRUE(wizard->FrameSelectBackupFile()->FileName().endsWith(
        QStringLiteral("%1_%2.sql")
            .arg(shop.name(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    const QString target = file(QStringLiteral("three.sql"));
    wizard->FrameSelectBackupFile()->SetFileName(target);
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsBackup1());
    EXPECT_EQ(wizard->CheckedTables(), wizard->AllTables());
    // With every table checked the value is the word "all_tables" and not a list of names, so a
    // stored configuration also covers tables added later.
    EXPECT_EQ(wizard->GetBackupTables(), QStringLiteral("all_tables"));

    // With nothing checked, Next must warn and stay on the page.
    wizard->SetCheckedTables({});
    wizard->acNextExecute();
    EXPECT_EQ(wizard->CurrPage(), wizard->tsBackup1());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Please select tables to perform the backup")});

    const QStringList three = {QStringLiteral("oc_currency"), QStringLiteral("oc_language"),
        QStringLiteral("oc_tax_class")};
    wizard->SetCheckedTables(three);
    // A partial choice is written as the names joined by commas.
    EXPECT_EQ(wizard->GetBackupTables(), three.join(QLatin1Char(',')));
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsSaveConfig());
    EXPECT_EQ(wizard->bbNext()->text(), QStringLiteral("Backup"));
    // On this page Next is the button that starts the backup, and the finish page is reached when
    // the engine is done.
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsFinish());
    EXPECT_TRUE(engine->IsSuccessful());
    EXPECT_FALSE(wizard->bbBack()->isEnabled());
    EXPECT_TRUE(wizard->memoResult()->toPlainText().contains(
        QStringLiteral("CREATE TABLE `oc_tax_class`")));

    tb::test::ScratchDatabase copy(QStringLiteral("wizbkcp"));
    // The script is read back by the mariadb client and not by the program's own restore, so it
    // has to be plain SQL that another tool accepts.
    QProcess client;
    const tb::test::ServerAddress a = tb::test::testServer();
    client.setStandardInputFile(target);
    QStringList args{QStringLiteral("--socket=") + a.socket, QStringLiteral("--user=") + a.user};
    // The option is passed only if the test server has a password.
    if (!a.password.isEmpty())
        args << QStringLiteral("--password=") + a.password;
    client.start(QStandardPaths::findExecutable(QStringLiteral("mariadb")), args << copy.name());
    ASSERT_TRUE(client.waitForFinished(60000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    // Exactly the three tables: one too many would fail here just as one too few.
    EXPECT_EQ(tablesOf(copy), three);

    // "all_tables" read back on a database with one table more checks that one too.
    shop.exec(QStringLiteral("CREATE TABLE oc_zz_new (id INT)"));
    open(shop.name());
    wizard->SetBackupTables(QStringLiteral("all_tables"));
    EXPECT_TRUE(wizard->CheckedTables().contains(QStringLiteral("oc_zz_new")));
    EXPECT_EQ(wizard->CheckedTables(), wizard->AllTables());
    // A list replaces the checks made before it; it is not added to them.
    wizard->SetBackupTables(QStringLiteral("oc_language"));
    EXPECT_EQ(wizard->CheckedTables(), QStringList{QStringLiteral("oc_language")});
}

TEST_F(BackupWizardTest, ThePreviewLoadsUpToTwoMebibytesAndTheFinishPageLikewise)
{
    tb::test::ScratchDatabase shop(QStringLiteral("wizpv"));
    // 2 * 1024 * 1024 bytes. A script of exactly this size is still previewed, and one byte more
    // is not.
    const qint64 limit = 2097152;
    writeFile(QStringLiteral("fits.sql"), scriptOfSize("fits", limit));
    writeFile(QStringLiteral("big.sql"), scriptOfSize("big", limit + 1));
    struct Case {
        const char* file;
        const char* table;
        bool previewed;
    };
    for (const Case& c : {Case{"fits.sql", "fits", true}, Case{"big.sql", "big", false}}) {
        SCOPED_TRACE(c.file);
        open(shop.name());
        restoreThrough(file(QString::fromLatin1(c.file)));
        ASSERT_EQ(wizard->CurrPage(), wizard->tsRestore1());
        EXPECT_EQ(wizard->PreviewRestoreScript, c.previewed);
        const QString preview = wizard->memoPreview()->toPlainText();
        // The notice takes the place of the script's text in the preview, so it must appear for
        // big.sql and must not for fits.sql.
        EXPECT_EQ(
            preview.startsWith(QStringLiteral("/*File is too large to preview")), !c.previewed);
        // The notice is short, so more than 2000000 characters can only be the script itself.
        EXPECT_EQ(preview.size() > 2000000, c.previewed);
        wizard->acNextExecute();
        ASSERT_EQ(wizard->CurrPage(), wizard->tsSaveConfig());
        EXPECT_EQ(wizard->bbNext()->text(), QStringLiteral("Restore"));
        wizard->acNextExecute();
        ASSERT_EQ(wizard->CurrPage(), wizard->tsFinish());
        // The limit concerns the preview alone: the script that was too large to show is still run
        // in full.
        EXPECT_TRUE(tablesOf(shop).contains(QString::fromLatin1(c.table)))
            << wizard->memoResult()->toPlainText().toStdString();
        EXPECT_TRUE(
            wizard->memoResult()->toPlainText().startsWith(QStringLiteral("No errors occurred")))
            << wizard->memoResult()->toPlainText().toStdString();
    }

    // The finish page draws its limit one byte lower than the preview: 2097151 bytes are shown,
    // while 2097152 already give the notice.
    writeFile(QStringLiteral("shown.sql"), QByteArray(limit - 1, 'a'));
    writeFile(QStringLiteral("hidden.sql"), QByteArray(limit, 'a'));
    EXPECT_EQ(BackupFinishPreview(file(QStringLiteral("shown.sql"))).size(), limit - 1);
    EXPECT_EQ(BackupFinishPreview(file(QStringLiteral("hidden.sql"))),
        QStringLiteral(
            "/*File is too large to preview, so it was not loaded.\nClick Next to continue.*/"));
}

TEST_F(BackupWizardTest, AutoDetectReadsUtf16WithItsMarkAndUtf8WithoutOne)
{
    tb::test::ScratchDatabase shop(QStringLiteral("wizcs"));
    shop.exec(QStringLiteral("CREATE TABLE words (w VARCHAR(20)) CHARACTER SET utf8mb4"));
    // Each word has letters outside ASCII, so reading a file in the wrong charset would change the
    // word or break the statement.
    const QString word16 = QStringLiteral("Größe ü16");
    const QString word8 = QStringLiteral("Café €8");
    const QString sql16 = QStringLiteral("INSERT INTO words VALUES ('%1');\r\n").arg(word16);
    QByteArray utf16("\xFF\xFE", 2);
    // size() counts 16-bit units, so the number of bytes is twice that. utf16() gives them in the
    // machine's own order, which has to be little-endian to agree with the mark FF FE.
    utf16.append(reinterpret_cast<const char*>(sql16.utf16()), sql16.size() * 2);
    writeFile(QStringLiteral("u16.sql"), utf16);
    writeFile(QStringLiteral("u8.sql"),
        QStringLiteral("INSERT INTO words VALUES ('%1');\r\n").arg(word8).toUtf8());
    for (const char* name : {"u16.sql", "u8.sql"}) {
        SCOPED_TRACE(name);
        open(shop.name());
        restoreThrough(file(QString::fromLatin1(name)));
        EXPECT_EQ(wizard->FrameFileCharset()->CharsetAsString(), QStringLiteral("Auto detect"));
        // The frame answers UTF-8 for both files while it stands on "Auto detect". The UTF-16 file
        // is thus recognised by its content, and the readable preview below shows that it was.
        EXPECT_EQ(wizard->FrameFileCharset()->Charset(), fcsUtf8);
        EXPECT_TRUE(
            wizard->memoPreview()->toPlainText().contains(QStringLiteral("INSERT INTO words")));
        // The first Next leaves the preview page for the configuration page, and the second one
        // runs the script.
        wizard->acNextExecute();
        wizard->acNextExecute();
        ASSERT_EQ(wizard->CurrPage(), wizard->tsFinish());
    }
    // Both words come back from the server unchanged, which shows that the charset was right in
    // the run as well as in the preview.
    EXPECT_EQ(shop.connection().rows(QStringLiteral("SELECT w FROM words ORDER BY w")),
        (QList<QStringList>{{word8}, {word16}}));
}

TEST_F(BackupWizardTest, AMissingScriptAndADeclinedBridgeQuestionRunNothing)
{
    tb::test::ScratchDatabase shop(QStringLiteral("wizno"));
    open(shop.name());
    const QString missing = file(QStringLiteral("gone.sql"));
    restoreThrough(missing);
    // The wizard stays on the file page, so the user can choose another file.
    EXPECT_EQ(wizard->CurrPage(), wizard->tsFileName());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("File does not exist: %1").arg(missing)});

    writeFile(QStringLiteral("make.sql"), "CREATE TABLE made (id INT);\n");
    // A new wizard, so that nothing from the refused file is carried into the second half.
    open(shop.name());
    // Set by hand after open(), so the test needs no shop with a bridge. The question comes only
    // when the restore is about to start.
    wizard->BridgeProfile = true;
    answer = false;
    restoreThrough(file(QStringLiteral("make.sql")));
    wizard->acNextExecute();
    EXPECT_FALSE(wizard->ForcibleClearDatabaseCB()->isVisible());
    // Declining still leads to the finish page, which then says that the restore was aborted.
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsFinish());
    EXPECT_EQ(questions.last(),
        QStringLiteral("Bridge is currently enabled. Do you want to continue restore process?"));
    EXPECT_EQ(wizard->memoResult()->toPlainText(), QStringLiteral("Restore procedure is aborted"));
    // The table of make.sql is missing, so the question came before the first statement was run.
    EXPECT_TRUE(tablesOf(shop).isEmpty());
}

TEST_F(BackupWizardTest, PresetNamesRefuseForbiddenCharactersWhileTyping)
{
    TfmFilterName dialog;
    // The '#', '=' and '/' are dropped as they are typed and the letters around them stay, so
    // "Ta#x=es/" leaves "Taxes".
    QTest::keyClicks(dialog.edName(), QStringLiteral("Ta#x=es/"));
    EXPECT_EQ(dialog.edName()->text(), QStringLiteral("Taxes"));
    dialog.edName()->clear();
    // An empty name is refused: accept() returns without giving the dialog the Accepted result.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    tb::test::ScratchDatabase shop(QStringLiteral("wizps"));
    shop.loadOpenCart(tb::test::OpenCart::V2302);
    open(shop.name());
    // A new wizard already offers at least one preset of its own, and the first is the one for
    // product tables.
    ASSERT_GE(wizard->FilterList().Count(), 1);
    EXPECT_EQ(wizard->cbPresets()->itemText(0), QStringLiteral("Select product related tables"));
    wizard->btnBackupCurrent()->click();
    wizard->FrameSelectBackupFile()->SetFileName(file(QStringLiteral("p.sql")));
    wizard->acNextExecute();
    wizard->SetCheckedTables({QStringLiteral("oc_user"), QStringLiteral("oc_setting")});
    wizard->SavePreset(QStringLiteral("Taxes"));
    // Cleared first, so that the tables checked afterwards can only have come from the preset.
    wizard->SetCheckedTables({});
    wizard->FilterList().SetItemIndex(0);
    wizard->UsePreset();
    EXPECT_TRUE(wizard->CheckedTables().contains(QStringLiteral("oc_product_description")));
    // Using a preset sets the whole choice anew; oc_user was in the saved one and must not appear
    // here.
    EXPECT_FALSE(wizard->CheckedTables().contains(QStringLiteral("oc_user")));
    // A saved preset is added after the ones already there, so it is found at the last index.
    wizard->FilterList().SetItemIndex(wizard->FilterList().Count() - 1);
    wizard->UsePreset();
    // The tables were given as oc_user, oc_setting and come back the other way round: the result
    // follows the wizard's own list, not the order in which they were set.
    EXPECT_EQ(wizard->CheckedTables(),
        (QStringList{QStringLiteral("oc_setting"), QStringLiteral("oc_user")}));

    // Kept when the wizard closes, read again by the next one.
    open(shop.name());
    EXPECT_EQ(
        wizard->cbPresets()->itemText(wizard->cbPresets()->count() - 1), QStringLiteral("Taxes"));
}

TEST_F(BackupWizardTest, ConfigurationsSavedByTheWizardAreWhatTheAutomatedRunReads)
{
    tb::test::ScratchDatabase shop(QStringLiteral("wizcfg"));
    shop.loadOpenCart(tb::test::OpenCart::V2302);
    open(shop.name());
    // open() has already prepared the wizard for its usual start page, so Prepare has to run again
    // after the type is changed.
    wizard->SetWizardType(wtConfigureBackup);
    wizard->Prepare();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsFileName());
    // A configuration starts directly on the file page, and there is no page before it to go back
    // to.
    EXPECT_FALSE(wizard->bbBack()->isEnabled());
    wizard->FrameSelectBackupFile()->SetFileName(file(QStringLiteral("shop.sql")));
    wizard->acNextExecute();
    wizard->SetCheckedTables({QStringLiteral("oc_product"), QStringLiteral("oc_setting")});
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsSaveConfig());
    EXPECT_EQ(wizard->bbNext()->text(), QStringLiteral("Save"));
    // Switched on here so that the stored configuration has a value that differs from its default.
    wizard->CreateOnlyDDLcb()->setChecked(true);
    // Without a name nothing is saved; the wizard warns and stays open for a second try.
    wizard->acNextExecute();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Please specify configuration name")});
    wizard->FrameSaveBackupConfig()->editListConfigSave()->setEditText(QStringLiteral("Nightly"));
    wizard->acNextExecute();
    // Saving ends the wizard instead of leading to the finish page.
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // Names are stored in lower case, so "Nightly" is looked up as "nightly" from here on.
    EXPECT_EQ(GetConfigList(otBackup), QStringLiteral("nightly"));
    EXPECT_EQ(GetOperationFileName(QStringLiteral("nightly"), otBackup),
        file(QStringLiteral("shop.sql")));
    QStringList lines;
    ASSERT_TRUE(ReadBackupConfiguration(otBackup, QStringLiteral("nightly"), lines));
    // Read through the functions that turn stored lines into a configuration, not from the wizard,
    // so this checks what was really saved.
    const TBackupConfiguration backup = BackupConfigurationOf(lines);
    EXPECT_EQ(backup.BackupTables, QStringLiteral("oc_product,oc_setting"));
    EXPECT_TRUE(backup.CreateOnlyDDL);
    EXPECT_FALSE(backup.BackupFiles);

    // Opened again on that configuration, the wizard shows its values.
    open(shop.name());
    wizard->SetWizardType(wtConfigureBackup);
    // The name has to be set before Prepare, which fills the pages from that configuration.
    wizard->SetSavedConfigName(QStringLiteral("nightly"));
    wizard->Prepare();
    EXPECT_EQ(wizard->FrameSelectBackupFile()->FileName(), file(QStringLiteral("shop.sql")));
    EXPECT_EQ(wizard->CheckedTables(),
        (QStringList{QStringLiteral("oc_product"), QStringLiteral("oc_setting")}));

    open(shop.name());
    wizard->SetWizardType(wtConfigureRestore);
    wizard->Prepare();
    wizard->FrameSelectRestoreFile()->SetFileName(file(QStringLiteral("*.sql")));
    // Given in lower case on purpose: the stored value further down is "UTF-16", the spelling used
    // by the frame.
    wizard->FrameFileCharset()->SetCharsetAsString(QStringLiteral("utf-16"));
    writeFile(QStringLiteral("one.sql"), "SELECT 1;\n");
    // Takes the place of the pattern set before, and it is this name that must be stored.
    wizard->FrameSelectRestoreFile()->SetFileName(file(QStringLiteral("one.sql")));
    wizard->acNextExecute();
    wizard->acNextExecute();
    wizard->ForcibleClearDatabaseCB()->setChecked(false);
    wizard->FrameSaveRestoreConfig()->editListConfigSave()->setEditText(QStringLiteral("prices"));
    wizard->acNextExecute();
    ASSERT_TRUE(ReadBackupConfiguration(otRestore, QStringLiteral("prices"), lines));
    const TRestoreConfiguration script = RestoreConfigurationOf(lines);
    EXPECT_EQ(script.FileName, file(QStringLiteral("one.sql")));
    EXPECT_EQ(script.Charset, QStringLiteral("UTF-16"));
    // The stored text has to lead back to a charset, otherwise the saved choice would be lost when
    // it is read.
    EXPECT_EQ(CharsetOfText(script.Charset), fcsUnicode);
}

TEST(BackupWizardFolderHistory, ThirtyDistinctFoldersComeBackFromTheFormStorage)
{
    // Each folder is put in front of those before it and the list is cut at 30. Of /f/0 to /f/39
    // the last thirty stay, from /f/39 down to /f/10.
    QStringList history;
    for (int i = 0; i < 40; ++i)
        history = TFrameSelectPath::AddToHistory(history, QStringLiteral("/f/%1").arg(i));
    // Adds an empty entry at the end and gives the newest folder again with spaces around it. The
    // empty one is dropped, and " /f/39 " counts as /f/39, so the list is as long as before.
    history =
        TFrameSelectPath::AddToHistory(history + QStringList{QString()}, QStringLiteral(" /f/39 "));
    EXPECT_EQ(history.size(), 30);
    EXPECT_EQ(history.first(), QStringLiteral("/f/39"));
    EXPECT_EQ(history.last(), QStringLiteral("/f/10"));
    // removeDuplicates returns how many entries it took out; 0 means that all were different.
    EXPECT_EQ(QStringList(history).removeDuplicates(), 0);

    TFrameSelectPath saved;
    saved.editPath()->addItems(history);
    // This path is not in the history, so saving has to put it in front. The 30 entries would
    // become 31, and the oldest makes room for it.
    saved.SetPath(QStringLiteral("/backups/Grüße"));
    TFormStorage storage(QStringLiteral("BackupWizardFolderHistory"));
    saved.SaveFormStorage(storage);
    // A second frame, so that what it shows can only have come through the storage.
    TFrameSelectPath restored;
    restored.RestoreFormStorage(storage);
    EXPECT_EQ(restored.Path(), QStringLiteral("/backups/Grüße"));
    ASSERT_EQ(restored.History().size(), 30);
    EXPECT_EQ(restored.History().first(), QStringLiteral("/backups/Grüße"));
    // The former first entry has moved down by one place and was not overwritten.
    EXPECT_EQ(restored.History()[1], QStringLiteral("/f/39"));
}

}  // namespace tb

namespace tb {

// "Backup files": the shop's files come over the FTP of the main
// connection's profile beside the script, shown in the "Working..." dialog.
TEST_F(BackupWizardTest, TheShopFilesOfABackupComeInTheProgressDialog)
{
    const QString remote =
        QStringLiteral("/wizard-shop-%1").arg(QCoreApplication::applicationPid());
    // The shop's folder as this program sees it on the disk; remote is the same folder as seen
    // over FTP.
    const QString root = transfertest::Env("TB_TEST_FTP_CHROOT_DIR") + remote;
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/admin")));
    transfertest::WriteAll(root + QStringLiteral("/admin/index.php"), "<?php\n");
    // Runs at any exit from the test, a failed ASSERT included, so the folder is not left on the
    // server.
    const TScopeExit cleanUp([root] { QDir(root).removeRecursively(); });
    tb::test::ScratchDatabase shop(QStringLiteral("wizftp"));
    shop.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    // Made before open(), which finds the name "shop" already taken and keeps this profile with
    // its FTP settings.
    TConfigItem* item = profile(QStringLiteral("shop"), shop.name());
    item->SetFTPClientSettings(transfertest::FtpSettings(
        TFileProtocol::fpFTP, transfertest::Env("TB_TEST_FTP_CHROOT_USER")));
    item->SetSettings(QStringLiteral("FTPStoreDir"), remote);
    open(shop.name());
    TMainConnectionAccess mainAccess;
    // Looks up the connection each time it is called, so it follows the fixture's current one and
    // not a pointer kept from an earlier open().
    mainAccess.Connection = [this] { return connection.get(); };
    const auto data = std::make_shared<TDataRelatedMethodsContainer>(mainAccess);
    SetDataRelatedMethods(data);
    RegisterBackupStoreFiles();
    // Declared after data, so it runs before data is released. Both registrations are process-wide
    // and must not outlast this test.
    const TScopeExit unregister([] {
        SetBackupStoreFiles(nullptr);
        SetDataRelatedMethods(nullptr);
    });
    QStringList labels;
    // Keeps a reference to the local list. The wizard itself lives until TearDown, but it calls
    // the hook only while a backup is copying files.
    wizard->OnStoreFilesProgress = [&labels](QProgressDialog& ADialog) {
        labels << ADialog.windowTitle() + u'|' + ADialog.labelText();
    };

    wizard->btnBackupCurrent()->click();
    wizard->FrameSelectBackupFile()->SetFileName(file(QStringLiteral("shop.sql")));
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsBackup1());
    // All tables are checked from the start, so Next passes without a choice being made.
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsSaveConfig());
    // The shop's files are copied only if this box is ticked, so without it the dialog would not
    // appear.
    wizard->BackupFTPDataCB()->setChecked(true);
    wizard->acNextExecute();
    ASSERT_EQ(wizard->CurrPage(), wizard->tsFinish());
    // A failed copy would be listed among the engine's errors, and the message prints them.
    EXPECT_TRUE(engine->IsErrorLogEmpty()) << engine->ErrorList().join(u'\n').toStdString();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels[0].startsWith(QStringLiteral("Working...|Retrieving file list from FTP")))
        << labels[0].toStdString();
    // The copy goes into a folder named after the script without its extension: shop.sql has its
    // files in shop, and admin/index.php keeps its path below that.
    EXPECT_EQ(transfertest::ReadAll(file(QStringLiteral("shop/admin/index.php"))), "<?php\n");
}

}  // namespace tb
