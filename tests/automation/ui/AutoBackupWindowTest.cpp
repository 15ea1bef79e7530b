// The "Automated Backup" window offscreen over an operation log on the test
// server and a scratch shop as the main connection: both pages' records,
// the restore's right and question, a moved file, and deleting records with
// their files.

#include "app/AppTestSupport.h"
#include "app/DataRelatedMethods.h"
#include "app/MainWindow.h"
#include "app/ReconnectHandlers.h"
#include "automation/AutoBackupData.h"
#include "automation/AutoBackupTasks.h"
#include "automation/BackupConfigurations.h"
#include "automation/ui/AutoBackupRestore.h"
#include "automation/ui/BackupWindows.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/StringListCollection.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "importexport/SavedConfigurations.h"
#include "platform/ribbon/Ribbon.h"
#include "support/AllowAllUserAccess.h"
#include "support/StoreConnectionTestSupport.h"
#include "transfer/FtpTestEnv.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QTableView>

namespace tb {

// Runs the window's actions against real services and looks at what they leave in the log, on the
// disk and in the database. SetUp installs the operation log, the user rights and the data methods
// over a main connection to a scratch shop, all reached through process-wide setters, so TearDown
// must take them out again. The tests put records into the log directly or by running a task, and
// then read the models of the backup and restore pages. Where a test uses open(), the window's
// messages and questions go to string lists instead of dialogs, and the question gets the answer
// the test has set.
class AutoBackupWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The process id keeps test programs running at the same time on one server from sharing a
        // log database.
        logName =
            QStringLiteral("auto_backup_db_window_%1").arg(QCoreApplication::applicationPid());
        SetAutoBackupData(std::make_unique<TdmAutoBackupData>(
            [] {
                TMySqlConnectOptions options = tb::test::mysqlOptions();
                // The database name comes from the second callable, so the connection options
                // carry none of their own.
                options.database.clear();
                return options;
            },
            [this] { return logName; }));
        // Kept in the fixture as well as in the service, so that a test can change the denied
        // right while the window is open.
        access = std::make_shared<tb::test::DenyOneUserAccess>();
        SetUserAccessService(access);
        shop.emplace(QStringLiteral("abwin"));
        // The profile "shop" now leads to the scratch database, and the connection below takes its
        // settings from that profile by name.
        tb::test::PointAtTestServer(
            ManagerSettings().AddConfigItem(QStringLiteral("shop")), shop->name());
        main = std::make_unique<TTbConnection>();
        main->ReinitFromConfigItem(QStringLiteral("shop"));
        main->Connect();
        TMainConnectionAccess mainAccess;
        // Hands out a plain pointer, and the fixture stays the owner. The container made from it
        // must be out of use before main is reset.
        mainAccess.Connection = [this] { return main.get(); };
        data = std::make_shared<TDataRelatedMethodsContainer>(mainAccess);
        SetDataRelatedMethods(data);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed ASSERT in SetUp, so each step here has to
        // bear a member that was not yet set. The order is the setup's in reverse: the window goes
        // while its services are still installed, the data methods before the connection they hand
        // out, and the connection before its database.
        window.reset();
        SetDataRelatedMethods(nullptr);
        data.reset();
        main.reset();
        shop.reset();
        SetUserAccessService(nullptr);
        // Taken out while logName still exists, because the callable given to the log reads it
        // through the fixture.
        SetAutoBackupData(nullptr);
        tb::test::RawConnection admin;
        // IF EXISTS, since a test that stopped early may not have made the log's database.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(logName));
        AppTest::TearDown();
    }
    QString file(const QString& AName) const { return QDir(folder.path()).filePath(AName); }
    void open()
    {
        // The hooks are assigned after Create returns, so they record only what the window says
        // from then on.
        window.reset(TfmChildBase::Create<TfmAutoBackupRestore>(Ui));
        window->Warn = [this](const QString& AText) { warnings << AText; };
        window->Inform = [this](const QString& AText) { informed << AText; };
        window->Confirm = [this](const QString& AText) {
            questions << AText;
            // Read at the moment of the question, so a test can decline first and accept later
            // with the same window.
            return answer;
        };
    }
    void focusRow(TOperationType AType, int ARow)
    {
        QTableView* grid = window->Page(AType).Grid;
        // Setting the current index also selects, as a click does, and replaces the selection of
        // the row before. The deletion below builds on this.
        grid->setCurrentIndex(grid->model()->index(ARow, 0));
    }

    QTemporaryDir folder;
    QString logName;
    std::shared_ptr<tb::test::DenyOneUserAccess> access;
    std::optional<tb::test::ScratchDatabase> shop;
    std::unique_ptr<TTbConnection> main;
    std::shared_ptr<TDataRelatedMethodsContainer> data;
    std::unique_ptr<TfmAutoBackupRestore> window;
    QStringList warnings;
    QStringList informed;
    QStringList questions;
    // Questions are declined unless a test says otherwise, so a restore nobody meant to confirm
    // changes nothing.
    bool answer = false;
};

TEST_F(AutoBackupWindowTest, RecordsRestoreWithRightAndQuestionAndDeleteWithFiles)
{
    QFile backup(file(QStringLiteral("kept.sql")));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    // The single table made here is the trace by which a restore is recognised in the shop, which
    // starts without tables.
    backup.write("CREATE TABLE restored (id INT);\r\n");
    backup.close();
    QFile other(file(QStringLiteral("other.sql")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    TdmAutoBackupData& log = AutoBackupData();
    log.PostOperationData(QStringLiteral("nightly"), file(QStringLiteral("kept.sql")), true,
        otBackup, QStringLiteral("Backup was successfully created"));
    // Logged but not written to the disk, so the record points to a file that is no longer there.
    log.PostOperationData(
        QStringLiteral("nightly"), file(QStringLiteral("moved.sql")), true, otBackup, QString());
    log.PostOperationData(
        QStringLiteral("nightly"), file(QStringLiteral("other.sql")), true, otBackup, QString());
    // The false here is what the restore page shows as "Error" in column 3.
    log.PostOperationData(QStringLiteral("prices"), file(QStringLiteral("p.sql")), false, otRestore,
        QStringLiteral("Unknown column 'prise'"));

    // A clerk with the rights to the window but not the restore right.
    access->Denied = kRestoreRight;
    open();
    // Three of the four records are backups and one is a restore: each page lists its own type
    // only.
    ASSERT_EQ(window->Page(otBackup).Model->rowCount(), 3);
    ASSERT_EQ(window->Page(otRestore).Model->rowCount(), 1);
    EXPECT_EQ(
        window->Page(otRestore).Model->index(0, 3).data().toString(), QStringLiteral("Error"));
    EXPECT_EQ(
        window->Page(otBackup).Model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
        QStringLiteral("Backup File Name"));
    // Rows follow the order of posting, so row 0 is kept.sql, row 1 moved.sql and row 2 other.sql.
    focusRow(otBackup, 0);
    EXPECT_EQ(window->Page(otBackup).ResultText->toPlainText(),
        QStringLiteral("Backup was successfully created"));
    QAction* restore = window->Action(otBackup, QStringLiteral("acRestore"));
    // The missing right switches off the restore alone; deleting stays possible.
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_TRUE(window->Action(otBackup, QStringLiteral("acDelete"))->isEnabled());

    // -1 matches none of the rights, so from here on nothing is denied.
    access->Denied = -1;
    // Setting the index that is already current gives no change signal in Qt. Going to row 1 and
    // back makes the window look at the right again.
    focusRow(otBackup, 1);
    focusRow(otBackup, 0);
    ASSERT_TRUE(restore->isEnabled());
    restore->trigger();  // declined
    ASSERT_EQ(questions.size(), 1);
    // The question has to name the database that would be changed, so that the user can see where
    // the script goes.
    EXPECT_TRUE(questions[0].contains(shop->name())) << questions[0].toStdString();
    EXPECT_TRUE(shop->connection().rows(QStringLiteral("SHOW TABLES")).isEmpty());
    answer = true;
    restore->trigger();
    // The script ran over the main connection, and exactly one table came of it.
    EXPECT_EQ(shop->connection().rows(QStringLiteral("SHOW TABLES")),
        (QList<QStringList>{{QStringLiteral("restored")}}));
    // One message for two triggers: the declined restore reported nothing.
    ASSERT_EQ(informed.size(), 1);
    EXPECT_TRUE(
        informed[0].startsWith(QStringLiteral("No errors occurred during script execution")));

    // Row 1 is moved.sql; its restore must stop at the file check, before the question.
    focusRow(otBackup, 1);
    restore->trigger();
    EXPECT_EQ(warnings,
        QStringList{QStringLiteral("File not found: [%1]").arg(file(QStringLiteral("moved.sql")))});
    EXPECT_EQ(questions.size(), 2);  // nothing asked for the moved file

    // Two selected rows, their files too: the missing one is passed over.
    QTableView* grid = window->Page(otBackup).Grid;
    // Select without Clear adds row 2 to row 1, which is still selected from the focus above. The
    // deletion thus takes moved.sql and other.sql.
    grid->selectionModel()->select(
        grid->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The true asks for the files to go along with the records.
    window->DeleteSelected(otBackup, true);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("other.sql"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("kept.sql"))));
    ASSERT_EQ(window->Page(otBackup).Model->rowCount(), 1);
    // The record left must be the one not selected, not just any one.
    EXPECT_EQ(
        window->Page(otBackup).Model->Records()[0].FileName, file(QStringLiteral("kept.sql")));
    // Deleting on the backup page leaves the restore records in the log.
    EXPECT_EQ(AutoBackupData().Records(otRestore).size(), 1);
}

}  // namespace tb

namespace tb {

// The running program's ribbon: "Automated Backup" opens the window with
// the log's records on both pages; without right 46 (or 22) the command is
// disabled and the window, reached another way, is refused.
TEST_F(AutoBackupWindowTest, TheRibbonCommandOpensTheWindowWithItsRecords)
{
    TdmAutoBackupData& log = AutoBackupData();
    log.PostOperationData(QStringLiteral("nightly"), file(QStringLiteral("a.sql")), true, otBackup,
        QStringLiteral("Backup was successfully created"));
    log.PostOperationData(QStringLiteral("prices"), file(QStringLiteral("p.sql")), true, otRestore,
        QStringLiteral("No errors occurred during script execution"));
    // Registered before the main window is made, so that the command has a window to open when it
    // is triggered.
    RegisterBackupWindows(Ui);
    TfmMain mainWindow(Ui);
    mainWindow.show();
    QAction* command = mainWindow.Action(QStringLiteral("acAutomatedBackup"));
    ASSERT_NE(command, nullptr);
    EXPECT_NE(
        mainWindow.Ribbon()->FindItem(QStringLiteral("BarButton_acAutomatedBackup")), nullptr);
    // The command's state follows the connection and the rights only when refreshed, so a refresh
    // comes before each look at isEnabled, here and in the loop.
    mainWindow.RefreshConnectionStatus();
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    TfmAutoBackupRestore* opened = Ui.OpenWindow<TfmAutoBackupRestore>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("Automated Backup"));
    ASSERT_EQ(opened->Page(otBackup).Model->rowCount(), 1);
    EXPECT_EQ(opened->Page(otBackup).Model->Records()[0].FileName, file(QStringLiteral("a.sql")));
    ASSERT_EQ(opened->Page(otRestore).Model->rowCount(), 1);
    EXPECT_EQ(opened->Page(otRestore).Model->Records()[0].ConfigName, QStringLiteral("prices"));
    // Deleted at once, so that OpenWindow returning null further down shows that the refused
    // command opened nothing.
    delete opened;

    // Each right is denied alone, since the lack of either one is enough to close the command.
    for (const int denied : {kAutoBackupRight, kBackupRight}) {
        SCOPED_TRACE(denied);
        access->Denied = denied;
        mainWindow.RefreshConnectionStatus();
        EXPECT_FALSE(command->isEnabled());
        QString refusal;
        // Has to be set before the command is called: the refusal is a modal box, and the call
        // does not return until that box is closed.
        WhenModal([&refusal](QWidget* ABox) {
            for (QLabel* label : ABox->findChildren<QLabel*>())
                refusal += label->text();
            ABox->close();
        });
        // Called directly because trigger() on a disabled QAction does nothing, and the refusal
        // itself would go untested.
        Ui.Commands().MainCommand(QStringLiteral("acAutomatedBackup"))();
        EXPECT_TRUE(refusal.contains(QStringLiteral("Insufficient access rights")))
            << refusal.toStdString();
        EXPECT_EQ(Ui.OpenWindow<TfmAutoBackupRestore>(), nullptr);
    }
    access->Denied = -1;
    // The handlers are held statically, beyond the life of this test, so they are cleared before
    // the main window goes out of scope.
    TReconnectHandlers::Clear();
}

}  // namespace tb

namespace tb {

// A backup run by hand with the shop's files shows their copy in the
// "Working..." dialog: its Cancel fails the run; a run left alone copies
// the files of the profile's shop root.
TEST_F(AutoBackupWindowTest, ARunByHandShowsTheCopyOfTheShopFilesWithCancel)
{
    // The path as the FTP user sees it. The next line gives the same folder on the local disk,
    // below the directory that is this user's root.
    const QString remote = QStringLiteral("/abwin-shop-%1").arg(QCoreApplication::applicationPid());
    const QString root = transfertest::Env("TB_TEST_FTP_CHROOT_DIR") + remote;
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/image")));
    transfertest::WriteAll(root + QStringLiteral("/index.php"), "<?php\n");
    transfertest::WriteAll(root + QStringLiteral("/image/a.png"), "png");
    // Holds its own copy of the path and runs on a failed ASSERT too, so the folder does not stay
    // behind on the server.
    const TScopeExit cleanUp([root] { QDir(root).removeRecursively(); });
    TConfigItem* profile = ManagerSettings().GetConfigItemByName(QStringLiteral("shop"));
    ASSERT_NE(profile, nullptr);
    profile->SetFTPClientSettings(transfertest::FtpSettings(
        TFileProtocol::fpFTP, transfertest::Env("TB_TEST_FTP_CHROOT_USER")));
    profile->SetSettings(QStringLiteral("FTPStoreDir"), remote);
    shop->exec(QStringLiteral("CREATE TABLE t (id INT)"));
    RegisterShopBackupRestorerClass();
    RegisterBackupStoreFiles();
    // The two registrations are process-wide; left in place they would reach into the tests that
    // follow.
    const TScopeExit unregister([] {
        SetBackupStoreFiles(nullptr);
        SetBackupRestorerClass({});
    });
    TStringListCollection configs;
    // Both configurations are alike except for name and target file, so a difference in the result
    // can only come from Cancel.
    for (const char* name : {"cancelled", "whole"}) {
        TBackupConfiguration config;
        config.FileName = file(QString::fromLatin1(name) + QStringLiteral(".sql"));
        config.BackupTables = kAllTablesValue;
        config.BackupFiles = true;
        TStringList& lines = configs.GetListByName(QString::fromLatin1(name));
        for (const QString& line : BackupConfigurationLines(config))
            lines.Add(line);
    }
    // Stored before the window opens, as FillConfigList below picks the configurations by their
    // names.
    ASSERT_TRUE(SaveConfigurationToRegistry(configs, BackupConfigListName(otBackup), nullptr));

    open();
    QStringList labels;
    QString title;
    bool cancel = true;
    // Takes the local variables by reference. That holds because the hook is called within
    // RunTask, while this test's variables still exist.
    window->OnStoreFilesProgress = [&](QProgressDialog& ADialog) {
        labels << ADialog.labelText();
        title = ADialog.windowTitle();
        EXPECT_TRUE(ADialog.isVisible());
        if (cancel)
            ADialog.cancel();
    };
    window->FillConfigList(otBackup, QStringLiteral("cancelled"));
    window->RunTask(otBackup);
    EXPECT_EQ(title, QStringLiteral("Working..."));
    // Cancel is pressed at the first report, so a second label would mean that the copy went on
    // after it.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0].startsWith(QStringLiteral("Retrieving file list from FTP... ")))
        << labels[0].toStdString();
    // A cancelled run is logged as well, with Result 1 for failed; the whole run further down has
    // 0.
    ASSERT_EQ(window->Page(otBackup).Model->rowCount(), 1);
    EXPECT_EQ(window->Page(otBackup).Model->Records()[0].Result, 1);
    EXPECT_TRUE(window->Page(otBackup).Model->Records()[0].ResultText.contains(
        QStringLiteral("The copy of the store files was cancelled")));
    // No half folder is left for a restore to upload.
    EXPECT_FALSE(QFileInfo::exists(StoreFilesFolderOf(file(QStringLiteral("cancelled.sql")))));

    // The hook sees the new value through its reference, so the second run is left to finish.
    cancel = false;
    labels.clear();
    window->FillConfigList(otBackup, QStringLiteral("whole"));
    window->RunTask(otBackup);
    ASSERT_FALSE(labels.isEmpty());
    ASSERT_EQ(window->Page(otBackup).Model->rowCount(), 2);
    const TOperationRecord& whole = window->Page(otBackup).Model->Records()[1];
    EXPECT_EQ(whole.Result, 0) << whole.ResultText.toStdString();
    // The folder of the copy is worked out from the script's file name, and the files keep their
    // paths below the shop root in it.
    EXPECT_TRUE(QFile::exists(StoreFilesFolderOf(whole.FileName) + QStringLiteral("/image/a.png")));
}

}  // namespace tb
