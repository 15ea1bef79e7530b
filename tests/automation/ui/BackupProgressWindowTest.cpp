// The engine's progress in the progress window, offscreen: the first bar
// counts the tables of a backup, the second the rows of the table being
// written, each with its time left; Cancel stops the backup.

#include "automation/ui/BackupProgressWindow.h"
#include "app/ProgressDual.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"
#include "platform/PlatformTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Runs the real backup engine with a TBackupProgressWindow attached and reads the form's bars and
// labels once the engine has returned. The scratch shop is made once for the whole suite, because
// filling its large table is slow, while connection and engine are new for each test. One test
// lets the backup finish and finds the last progress still on the form. The other presses Cancel
// before the start and checks that no file is left.
class BackupProgressWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shop = new tb::test::ScratchDatabase(QStringLiteral("bkprog"));
        shop->exec(QStringLiteral("CREATE TABLE `a_small` (`id` INT PRIMARY KEY) ENGINE=InnoDB"));
        // By name this table comes before m_bulk, so the large one is written last and its
        // progress is what remains on the form.
        shop->exec(QStringLiteral("INSERT INTO `a_small` VALUES (1), (2)"));
        // Rows enough that the window is moved while they are written.
        shop->exec(QStringLiteral("CREATE TABLE `m_bulk` (`id` INT PRIMARY KEY, `pad` "
                                  "VARCHAR(200)) ENGINE=MyISAM"));
        // MariaDB stops a recursive query at this limit, and the rows below need 400000 steps. It
        // is a session value, so it must be set on the connection that runs the INSERT.
        shop->exec(QStringLiteral("SET SESSION max_recursive_iterations = 1000000"));
        shop->exec(QStringLiteral(
            "INSERT INTO `m_bulk` WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM "
            "s WHERE n < 400000) SELECT n, REPEAT('x', 190) FROM s"));
    }
    static void TearDownTestSuite()
    {
        delete shop;
        shop = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mysql = std::make_unique<TMySqlConnection>();
        mysql->connect(tb::test::mysqlOptions(false, shop->name()));
        connection = std::make_unique<TPlatformBackupConnection>(*mysql);
        engine = std::make_unique<TCustomBackupRestorer>(connection.get());
    }

    static tb::test::ScratchDatabase* shop;
    QTemporaryDir folder;
    // The engine points to the connection, which refers to mysql. Members are destroyed in reverse
    // order, so this order of declaration keeps each one alive for its user.
    std::unique_ptr<TMySqlConnection> mysql;
    std::unique_ptr<TPlatformBackupConnection> connection;
    std::unique_ptr<TCustomBackupRestorer> engine;
};

tb::test::ScratchDatabase* BackupProgressWindowTest::shop = nullptr;

}  // namespace

TEST_F(BackupProgressWindowTest, TablesOnTheFirstBarRowsOfTheTableOnTheSecond)
{
    // The engine is given only the window's address, so the window has to live until CreateBackup
    // returns.
    TBackupProgressWindow window;
    engine->SetProgressForm(&window);
    ASSERT_TRUE(engine->CreateBackup(folder.filePath(QStringLiteral("shop.sql"))))
        << engine->ErrorList().join(u'\n').toStdString();
    TfmProgressDual* form = window.form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FirstProgressMax(), 2);
    EXPECT_TRUE(form->HintLabel()->text().contains(QLatin1String("Table: m_bulk (2 of 2)")))
        << form->HintLabel()->text().toStdString();
    EXPECT_EQ(form->SecondProgressMax(), 400000);
    // Asks only that the bar has moved, not where the last report left it.
    EXPECT_GT(form->Position(TProgressBarNumbers::pbnSecond), 0);
    EXPECT_TRUE(form->HintLabel2()->text().startsWith(QLatin1String("Rows ")))
        << form->HintLabel2()->text().toStdString();
    EXPECT_TRUE(form->TimeLabel2()->text().contains(QLatin1String("Remaining")))
        << form->TimeLabel2()->text().toStdString();
    EXPECT_FALSE(form->isVisible());  // gone once the backup is written
}

TEST_F(BackupProgressWindowTest, CancelStopsTheBackupAndLeavesNoFile)
{
    TBackupProgressWindow window;
    // Pressed before the start, so the result does not hang on how fast the backup runs.
    window.form()->SetCancelButtonPressed(true);
    engine->SetProgressForm(&window);
    const QString file = folder.filePath(QStringLiteral("shop.sql"));
    EXPECT_FALSE(engine->CreateBackup(file));
    EXPECT_TRUE(engine->IsCancelled());
    EXPECT_FALSE(QFile::exists(file));
    // The unfinished file beside the target must be gone too, not only the target itself.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".partial")));
}

}  // namespace tb
