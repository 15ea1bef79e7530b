// The automated backup and script execution: the file and log names, the
// table-selection presets in their ini file, the operation log on the
// server, the runs of saved configurations over the main connection (their
// backups restored by the mariadb client), the rights the runs need, and
// the multiple-store backup.

#include "BackupTestSupport.h"

#include "app/DataRelatedMethods.h"
#include "automation/AutoBackupData.h"
#include "automation/AutoBackupTasks.h"
#include "automation/FilterPresets.h"
#include "automation/FtpBackupStoreFiles.h"
#include "foundation/DataFolder.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringListCollection.h"
#include "foundation/UserRights.h"
#include "importexport/SavedConfigurations.h"
#include "platform/localserver/LocalServer.h"
#include "settings/IniFile.h"
#include "support/AllowAllUserAccess.h"
#include "support/StoreConnectionTestSupport.h"
#include "transfer/FtpTestEnv.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace tb {

namespace {

// A fixed run time makes the expected names exact: it is written as 2024_05_06_07_08_09, with each
// part padded to two digits.
const QDateTime kAutoBackupRunTime(QDate(2024, 5, 6), QTime(7, 8, 9));

// The whole list of the operation is loaded, one named entry is replaced and the list is written
// back, so other saved configurations stay. Clearing first lets a test save the same name twice
// without old lines mixing in. The assertion ends only this helper, not the calling test, which
// goes on and then fails at its run.
void saveAutoBackupConfig(
    TOperationType AOperation, const QString& AName, const QStringList& ALines)
{
    TStringListCollection collection;
    LoadConfigurationFromRegistry(collection, BackupConfigListName(AOperation));
    TStringList& list = collection.GetListByName(AName);
    list.Clear();
    for (const QString& line : ALines)
        list.Add(line);
    ASSERT_TRUE(SaveConfigurationToRegistry(collection, BackupConfigListName(AOperation), nullptr));
}

// The bytes of every file of a folder, by path.
QMap<QString, QByteArray> autoBackupFolderBytes(const QString& AFolder)
{
    // The keys are paths that begin with AFolder as it was given, so two snapshots are comparable
    // only when taken of the same folder. Hidden files and subfolders count too. A file that can't
    // be opened has no entry, which shows up as a difference against a snapshot that has it.
    QMap<QString, QByteArray> files;
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(path, file.readAll());
    }
    return files;
}

}  // namespace

TEST(AutoBackupNames, FileLogAndTableNames)
{
    struct FileCase {
        const char* configured;
        const char* expected;
    };
    // The time goes before the last extension of the file name: "shop.tar.sql" keeps "shop.tar" in
    // front of it. In "/b.d/nightly" the dot belongs to the folder and must not be taken for the
    // start of an extension.
    const FileCase files[] = {
        {"/b/shop_2024-05-01.sql", "/b/shop_2024-05-01_automated_backup_2024_05_06_07_08_09.sql"},
        {"/b/shop.tar.sql", "/b/shop.tar_automated_backup_2024_05_06_07_08_09.sql"},
        // without an extension every run still gets a file of its own
        {"/b/nightly", "/b/nightly_automated_backup_2024_05_06_07_08_09"},
        {"/b.d/nightly", "/b.d/nightly_automated_backup_2024_05_06_07_08_09"},
    };
    for (const FileCase& c : files)
        EXPECT_EQ(AutomatedBackupFileName(QString::fromLatin1(c.configured), kAutoBackupRunTime),
            QString::fromLatin1(c.expected));

    // The prefix "auto_backup_db_" has 15 characters, so 70 more would make 85. The name has to be
    // cut to 64, the longest database name MySQL accepts.
    const QString longName(70, QLatin1Char('x'));
    EXPECT_EQ(
        AutoBackupDatabaseName(QStringLiteral("shop-2")), QStringLiteral("auto_backup_db_shop_2"));
    EXPECT_EQ(AutoBackupDatabaseName(QStringLiteral("my_shop9")),
        QStringLiteral("auto_backup_db_my_shop9"));
    EXPECT_EQ(AutoBackupDatabaseName(longName).size(), 64);
    // The backtick, the dot and the space each become an underscore, so the name can stand between
    // backticks in a statement without ending the quoting.
    EXPECT_EQ(AutoBackupDatabaseName(QStringLiteral("a`b.c d")),
        QStringLiteral("auto_backup_db_a_b_c_d"));

    // A full selection is stored as a word and not as a list of names. That is why "oc_new", added
    // to the shop later, is part of the backup without the configuration being saved again; a
    // stored list would stay at its three tables.
    const QStringList all = {
        QStringLiteral("oc_a"), QStringLiteral("oc_b"), QStringLiteral("oc_c")};
    EXPECT_EQ(BackupTablesText(all, all), QStringLiteral("all_tables"));
    EXPECT_EQ(BackupTablesText(all.mid(1), all), QStringLiteral("oc_b,oc_c"));
    const QStringList more = all + QStringList{QStringLiteral("oc_new")};
    // The word is recognised with blanks around it and in any case, and an empty text means every
    // table too. For a list of names the result follows the shop's order and not the text's:
    // "oc_c, oc_a" gives oc_a before oc_c.
    EXPECT_EQ(CheckedTablesOf(QStringLiteral(" ALL_TABLES "), more), more);
    EXPECT_EQ(CheckedTablesOf(QString(), more), more);
    EXPECT_EQ(CheckedTablesOf(QStringLiteral("oc_c, oc_a"), more), (QStringList{all[0], all[2]}));
}

TEST(AutoBackupPresets, LongPresetsStayWholeAndApart)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("settings_brw.ini"));
    // Square brackets delimit the section line of an ini file, so those of an IPv6 host are turned
    // into round ones.
    const QString section = FilterSectionName(QStringLiteral("[::1]"), QStringLiteral("shop"));
    EXPECT_EQ(section, QStringLiteral("(::1)_shop"));

    QStringList names;
    // Each name has 13 characters and each separator 2. With 199 names the joined text has 2983
    // characters and the loop goes on; with 200 it has 2998 and stops. The closing separator then
    // makes exactly 3000.
    for (int i = 0; names.join(QStringLiteral("||")).size() < 2990; ++i)
        names << QStringLiteral("oc_table_%1").arg(i, 4, 10, QLatin1Char('0'));
    QString big = FilterDataOf(names);
    big = big.left(3000 - 2) + QStringLiteral("||");
    ASSERT_EQ(big.size(), 3000);
    // The lengths probe the splitting of long values, whose keys end in a piece number. The
    // expected keys fit pieces of 1024 characters: 3000 gives 1024, 1024 and 952, so pieces 0 to 2
    // and no piece 3. An exact multiple such as 2048 fills pieces 0 and 1 and is followed by an
    // empty piece 2.
    const QString exact(2048, QLatin1Char('t'));
    QList<TFilterItem> items = {
        {QStringLiteral("Select product related tables"), QStringLiteral("a||"), false},
        {QStringLiteral("Short"), QStringLiteral("oc_product||oc_order||"), true},
        {QStringLiteral("Exact"), exact, true}, {QStringLiteral("Tax"), big, true}};
    // The number after the caption in a key is the item's place in the list. The fillers take
    // places 4 to 34, so that the item appended next gets 35, which begins with the 3 of "Tax".
    while (items.size() < 35)
        items.append({QStringLiteral("Filler%1").arg(items.size()), QStringLiteral("x||"), true});
    // Its key "OldTax#35" holds the long preset's stem "Tax#3".
    items.append({QStringLiteral("OldTax"), QStringLiteral("oc_tax_rate||"), true});
    {
        // The writing object is gone before the file is opened again, so the checks below see what
        // went through the file and its encoding.
        TTbIniFile ini(path);
        SaveFilterPresets(ini, section, items);
        ini.SaveToFile(path, TIniEncoding::Utf8Bom, TIniLayout::WindowsProfile);
    }
    const TTbIniFile ini(path);
    const QStringList keys = ini.ReadSection(section);
    // The item whose last field is false is not written, yet it still takes up place 0: the keys
    // of the others start at 1.
    EXPECT_FALSE(keys.contains(QStringLiteral("Select product related tables#0")));
    for (const char* key : {"Tax#3#0", "Tax#3#1", "Tax#3#2", "Exact#2#2", "OldTax#35"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(keys.contains(QStringLiteral("Tax#3#3")));
    EXPECT_TRUE(
        ini.ReadString(section, QStringLiteral("Exact#2#2"), QStringLiteral("?")).isEmpty());

    // Since the first item is not saved, loaded[0] is items[1], and 36 items come back as 35. If
    // the pieces of "Tax" were gathered by looking for "Tax#3" anywhere in a key, the value of
    // "OldTax#35" would end up in the long preset; the checks of both values rule this out.
    const QList<TFilterItem> loaded = LoadFilterPresets(ini, section);
    ASSERT_EQ(loaded.size(), items.size() - 1);  // the built-in one is not saved
    EXPECT_EQ(loaded[0].Caption, QStringLiteral("Short"));
    EXPECT_EQ(loaded[1].FilterData, exact);
    EXPECT_EQ(loaded[2].Caption, QStringLiteral("Tax"));
    EXPECT_EQ(loaded[2].FilterData, big);
    EXPECT_EQ(loaded.last().Caption, QStringLiteral("OldTax"));
    EXPECT_EQ(loaded.last().FilterData, QStringLiteral("oc_tax_rate||"));
    EXPECT_EQ(FilterNamesOf(loaded[0].FilterData),
        (QStringList{QStringLiteral("oc_product"), QStringLiteral("oc_order")}));

    // A caption becomes part of an ini key, where "#" sets off the place and the piece number and
    // "=" ends the key, so neither may occur in it. Letters outside ASCII, such as the one checked
    // below, are allowed.
    EXPECT_EQ(
        ForbiddenFilterNameText(), QStringLiteral("        \\, /, :, *, ?, \", <, >, |, #, ="));
    EXPECT_TRUE(IsForbiddenFilterNameCharacter(QLatin1Char('#')));
    EXPECT_FALSE(IsForbiddenFilterNameCharacter(QChar(0x00E9)));
}

// The operation log on the test server, as the program's local server keeps it.
class AutoBackupLogTest : public StoreConnectionTest {
protected:
    // The process id keeps test programs running side by side apart, and the serial number does so
    // for the tests within one process. For process 1234 the first name is
    // "auto_backup_db_t_1234_1".
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        logName =
            AutoBackupDatabaseName(QStringLiteral("t-%1").arg(QCoreApplication::applicationPid()))
            + QStringLiteral("_") + QString::number(++serial);
        // The log gets its connection options and its database name from two callbacks. The second
        // one reads logName from this fixture, so the log object must not outlive it.
        SetAutoBackupData(std::make_unique<TdmAutoBackupData>(
            [] {
                TMySqlConnectOptions options = tb::test::mysqlOptions();
                // The log's database is named by the other callback, so the options must not
                // select one of their own.
                options.database.clear();
                return options;
            },
            [this] { return logName; }));
    }
    // The log object goes first, as it still refers to the fixture and works on the database that
    // is dropped next. The drop uses a connection opened without naming that database.
    void TearDown() override
    {
        SetAutoBackupData(nullptr);
        tb::test::RawConnection admin;
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(logName));
        StoreConnectionTest::TearDown();
    }
    // A new connection reads the table straight from the server, so the result doesn't depend on
    // what the log object holds. Ordering by id gives the rows in the order they were written.
    // AColumns goes into the statement as it stands and must be a plain list of column names.
    QList<QStringList> logRows(const QString& AColumns)
    {
        tb::test::RawConnection log(logName);
        return log.rows(QStringLiteral("SELECT %1 FROM operation_info ORDER BY id").arg(AColumns));
    }

    QString logName;
    static inline int serial = 0;
};

TEST_F(AutoBackupLogTest, RecordsAreWrittenReadDeletedAndTheTableComesBack)
{
    TdmAutoBackupData& data = AutoBackupData();
    // The text holds both kinds of quotes, a backslash and a whole statement. Put into SQL without
    // escaping, it would break the insert or drop the table; it has to come back character for
    // character, both as the configuration name and as the result text.
    const QString awkward = QStringLiteral("it's \"odd\" \\ text; DROP TABLE operation_info; --");
    data.PostOperationData(QStringLiteral("nightly"), QStringLiteral("/b/a.sql"), true, otBackup,
        QStringLiteral("Backup was successfully created"));
    data.PostOperationData(awkward, QStringLiteral("/b/x.sql"), false, otRestore, awkward);
    data.PostOperationData(
        QStringLiteral("nightly"), QStringLiteral("/b/b.sql"), true, otBackup, QString());

    // Records gives the entries of one operation type: two of the three posted here are backups.
    // The success flag is stored reversed, as a result code: true becomes 0 and false becomes 1,
    // which reads as "Error".
    const QList<TOperationRecord> backups = data.Records(otBackup);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(backups[0].FileName, QStringLiteral("/b/a.sql"));
    EXPECT_EQ(backups[0].Date, QDate::currentDate());
    EXPECT_EQ(backups[0].Result, 0);
    const QList<TOperationRecord> scripts = data.Records(otRestore);
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts[0].ConfigName, awkward);
    EXPECT_EQ(scripts[0].ResultText, awkward);
    EXPECT_EQ(scripts[0].Result, 1);
    EXPECT_EQ(OperationResultText(scripts[0].Result), QStringLiteral("Error"));

    // One call takes ids of both operation types, so deleting is by id alone. Of the three records
    // only the second backup is left.
    data.DeleteOperation({backups[0].Id, scripts[0].Id});
    EXPECT_EQ(
        logRows(QStringLiteral("filename")), (QList<QStringList>{{QStringLiteral("/b/b.sql")}}));

    // The table dropped by hand: the next look at the log makes it anew, empty.
    tb::test::RawConnection(logName).exec(QStringLiteral("DROP TABLE operation_info"));
    // Both views are checked after the drop: the log object's own, and a direct query, which would
    // fail if the table had not been made again.
    data.Reinit();
    EXPECT_TRUE(data.Records(otBackup).isEmpty());
    EXPECT_TRUE(logRows(QStringLiteral("id")).isEmpty());
}

// A record the server refuses keeps every earlier record: only a missing
// table is made anew.
TEST_F(AutoBackupLogTest, ARefusedRecordKeepsTheEarlierOnes)
{
    TdmAutoBackupData& data = AutoBackupData();
    data.PostOperationData(QStringLiteral("nightly"), QStringLiteral("/b/a.sql"), true, otBackup,
        QStringLiteral("Backup was successfully created"));
    // The trigger makes the insert fail although the table is there. A log that answered each
    // failed insert by making the table anew would lose "/b/a.sql" here. The refused post must not
    // throw either, since nothing in this test catches it.
    tb::test::RawConnection(logName).exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON operation_info FOR EACH ROW "
                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"));
    data.PostOperationData(QStringLiteral("nightly"), QStringLiteral("/b/b.sql"), false, otBackup,
        QStringLiteral("Error"));
    data.Reinit();
    EXPECT_EQ(
        logRows(QStringLiteral("filename")), (QList<QStringList>{{QStringLiteral("/b/a.sql")}}));
    ASSERT_EQ(data.Records(otBackup).size(), 1);
}

// The tasks over a main connection to a scratch shop.
class AutoBackupRunTest : public AutoBackupLogTest {
protected:
    // The access object is kept in the fixture as well as handed to the service, so that a test
    // can change which right is denied between two runs.
    void SetUp() override
    {
        AutoBackupLogTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        RegisterShopBackupRestorerClass();
        access = std::make_shared<tb::test::DenyOneUserAccess>();
        SetUserAccessService(access);
    }
    // The order matters: the services are unregistered before the objects behind them go. The
    // container's callback returns the main connection, so the container is let go before the
    // connection, and the connection before the base class cleans up.
    void TearDown() override
    {
        SetDataRelatedMethods(nullptr);
        data.reset();
        SetUserAccessService(nullptr);
        SetBackupRestorerClass({});
        main.reset();
        AutoBackupLogTest::TearDown();
    }
    // Stands in for the program's connected state: it makes the profile "shop" for ADatabase,
    // connects, and offers the connection to the tasks. The callback reads the member when it is
    // called, so it gives null once main has been reset.
    void connectMain(const QString& ADatabase)
    {
        profile(QStringLiteral("shop"), ADatabase);
        main = connectionFor(QStringLiteral("shop"));
        main->Connect();
        TMainConnectionAccess mainAccess;
        mainAccess.Connection = [this] { return main.get(); };
        data = std::make_shared<TDataRelatedMethodsContainer>(mainAccess);
        SetDataRelatedMethods(data);
    }
    QString file(const QString& AName) const { return QDir(folder.path()).filePath(AName); }
    void writeFile(const QString& AName, const QByteArray& AText) const
    {
        QFile out(file(AName));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(AText);
    }

    QTemporaryDir folder;
    std::shared_ptr<tb::test::DenyOneUserAccess> access;
    std::unique_ptr<TTbConnection> main;
    std::shared_ptr<TDataRelatedMethodsContainer> data;  // the services hold it weakly
};

TEST_F(AutoBackupRunTest, ANightlyBackupIsRestoredByTheMariadbClientAndLogged)
{
    for (const tb::test::OpenCart version :
        {tb::test::OpenCart::V2302, tb::test::OpenCart::V3038}) {
        SCOPED_TRACE(version == tb::test::OpenCart::V2302 ? "2.3" : "3.0");
        tb::test::ScratchDatabase shop(QStringLiteral("autobk"));
        shop.loadOpenCart(version);
        connectMain(shop.name());
        // Both rounds use the same folder, and the check below expects exactly one file in it. The
        // folder is therefore removed with its content and made again under the same path.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        TBackupConfiguration config;
        config.FileName = file(QStringLiteral("shop_2024-05-01.sql"));
        config.BackupTables = kAllTablesValue;
        saveAutoBackupConfig(otBackup, QStringLiteral("nightly"), BackupConfigurationLines(config));

        QString log;
        ASSERT_TRUE(ExecuteAutoBackupTask(otBackup, QStringLiteral("nightly"), log))
            << log.toStdString();
        EXPECT_EQ(log, QStringLiteral("Backup was successfully created"));
        const QStringList written = QDir(folder.path()).entryList(QDir::Files);
        ASSERT_EQ(written.size(), 1);
        // This run takes the time from the clock, so only the shape of the name can be checked.
        // The date already in the configured name stays, and the time of the run is added behind
        // it.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^shop_2024-05-01_automated_backup_\\d{4}_"
                                                      "\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.sql$"))
                        .match(written[0])
                        .hasMatch())
            << written[0].toStdString();

        // The script is restored by the mariadb client and not by the program's own restore, so an
        // error that writing and reading had in common can't hide. Equal checksums then compare
        // the tables of the copy with those of the shop.
        tb::test::ScratchDatabase copy(QStringLiteral("autobkcp"));
        backuptest::runClient(QStringLiteral("mariadb"), {copy.name()}, file(written[0]));
        EXPECT_EQ(backuptest::tableChecksums(copy.connection()),
            backuptest::tableChecksums(shop.connection()));
        const QList<QStringList> rows =
            logRows(QStringLiteral("operation_type, config_name, filename, "
                                   "operation_result, operation_result_text"));
        ASSERT_EQ(rows.size(), 1);
        // The first 0 is the operation type for a backup, the second the result code for success.
        // The file name logged is the one written, with the time in it, and not the configured
        // one.
        EXPECT_EQ(rows[0],
            (QStringList{QStringLiteral("0"), QStringLiteral("nightly"), file(written[0]),
                QStringLiteral("0"), QStringLiteral("Backup was successfully created")}));
        // The next round logs to the same database and makes a profile of the same name, so the
        // rows and the profile are removed. The connection is closed before the scratch shop it
        // uses goes out of scope.
        tb::test::RawConnection(logName).exec(QStringLiteral("DELETE FROM operation_info"));
        main.reset();
        settings_->DeleteConfigItem(QStringLiteral("shop"));
    }
}

TEST_F(AutoBackupRunTest, ChosenTablesAndANameWithoutExtension)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autobkt"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    connectMain(shop.name());
    TBackupConfiguration config;
    // Without an extension in the configured name none is added: the file is found by its prefix,
    // and its name must hold no dot.
    config.FileName = file(QStringLiteral("tables"));
    config.BackupTables = QStringLiteral("oc_product,oc_tax_rate,oc_language");
    saveAutoBackupConfig(otBackup, QStringLiteral("three"), BackupConfigurationLines(config));
    QString log;
    ASSERT_TRUE(ExecuteAutoBackupTask(otBackup, QStringLiteral("three"), log)) << log.toStdString();
    const QStringList written =
        QDir(folder.path()).entryList({QStringLiteral("tables_automated_backup_*")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(written[0].contains(QLatin1Char('.')));
    tb::test::ScratchDatabase copy(QStringLiteral("autobktc"));
    backuptest::runClient(QStringLiteral("mariadb"), {copy.name()}, file(written[0]));
    QStringList tables;
    for (const QStringList& row : copy.connection().rows(QStringLiteral("SHOW TABLES")))
        tables << row[0];
    // Sorting makes the comparison independent of the order in which the server lists the tables.
    // The restored copy must hold the three chosen tables and nothing else.
    tables.sort();
    EXPECT_EQ(tables,
        (QStringList{QStringLiteral("oc_language"), QStringLiteral("oc_product"),
            QStringLiteral("oc_tax_rate")}));
}

// Configured tables the shop no longer has are named; with none left no
// backup is written and the run fails.
TEST_F(AutoBackupRunTest, MissingConfiguredTablesAreNamedAndNoneLeftWritesNothing)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autobkm"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    connectMain(shop.name());
    // The run counts as failed in both cases, so the return value doesn't tell them apart. The
    // last field says whether a backup file is still expected: with "oc_gone" missing,
    // "oc_product" is backed up all the same.
    struct Case {
        const char* name;
        QString tables;
        bool written;
    };
    const Case cases[] = {
        {"one gone", QStringLiteral("oc_product,oc_gone"), true},
        {"all gone", QStringLiteral("old_product,old_category"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        TBackupConfiguration config;
        config.FileName = file(QStringLiteral("m.sql"));
        config.BackupTables = c.tables;
        saveAutoBackupConfig(otBackup, QStringLiteral("m"), BackupConfigurationLines(config));
        QString log;
        EXPECT_FALSE(ExecuteAutoBackupTask(otBackup, QStringLiteral("m"), log));
        // Each table that is gone has to appear in the log in double quotes. "oc_product" is left
        // out of this check because the shop has it.
        for (const QString& table : c.tables.split(QLatin1Char(',')))
            if (table != QStringLiteral("oc_product"))
                EXPECT_TRUE(log.contains(QStringLiteral("\"%1\"").arg(table))) << log.toStdString();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.written ? 1 : 0);
    }
    // The folder of a script's shop files never is the script itself.
    EXPECT_EQ(StoreFilesFolderOf(QStringLiteral("/b/shop.sql")), QStringLiteral("/b/shop"));
    // With no extension to take off, folder and script would get the same path, so "_files" is
    // added to the folder's name.
    EXPECT_EQ(StoreFilesFolderOf(QStringLiteral("/b/nightly_automated_backup_2024_05_01")),
        QStringLiteral("/b/nightly_automated_backup_2024_05_01_files"));
}

TEST_F(AutoBackupRunTest, ScriptsOfAMaskRunInNameOrderAndFailuresAreLogged)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autoscr"));
    connectMain(shop.name());
    // The files are written in another order than that of their names, and "a.sql" creates the
    // table the others fill. Run in the order of writing, "b.sql" would fail for want of the
    // table. The text file would drop the table if the mask were not applied.
    writeFile(QStringLiteral("b.sql"), "INSERT INTO runs (name) VALUES ('b');\r\n");
    writeFile(QStringLiteral("a.sql"),
        "CREATE TABLE runs (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(8));\r\n"
        "INSERT INTO runs (name) VALUES ('a');\r\n");
    writeFile(QStringLiteral("c.sql"), "INSERT INTO runs (name) VALUES ('c');\r\n");
    writeFile(QStringLiteral("notes.txt"), "DROP TABLE runs;\r\n");
    TRestoreConfiguration config;
    config.FileName = file(QStringLiteral("*.sql"));
    config.Charset = QStringLiteral("Auto detect");
    saveAutoBackupConfig(
        otRestore, QStringLiteral("all scripts"), RestoreConfigurationLines(config));
    // One configuration object is changed and saved three times. Its last mask points into a
    // folder that doesn't exist, and the check of the third log row relies on that value still
    // being in it.
    config.FileName = file(QStringLiteral("broken*.sql"));
    saveAutoBackupConfig(otRestore, QStringLiteral("broken"), RestoreConfigurationLines(config));
    config.FileName = QDir(folder.path()).filePath(QStringLiteral("none/*.sql"));
    saveAutoBackupConfig(otRestore, QStringLiteral("nothing"), RestoreConfigurationLines(config));

    QString log;
    EXPECT_TRUE(ExecuteAutoBackupTask(otRestore, QStringLiteral("all scripts"), log))
        << log.toStdString();
    EXPECT_EQ(shop.connection().rows(QStringLiteral("SELECT name FROM runs ORDER BY id")),
        (QList<QStringList>{{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}}));

    // This file is written only now, because the mask "*.sql" of the first run would have matched
    // it too.
    writeFile(QStringLiteral("broken1.sql"), "INSERT INTO no_such_table VALUES (1);\r\n");
    EXPECT_FALSE(ExecuteAutoBackupTask(otRestore, QStringLiteral("broken"), log));
    EXPECT_TRUE(log.contains(QStringLiteral("no_such_table"))) << log.toStdString();

    EXPECT_FALSE(ExecuteAutoBackupTask(otRestore, QStringLiteral("nothing"), log));
    EXPECT_TRUE(log.contains(QStringLiteral("Not found files for mask \"*.sql\"")))
        << log.toStdString();

    // There is one row for each run and not for each script. A run of three scripts that succeeds
    // is logged with the last one, "c.sql", a failed run with the script that failed, and a run
    // without matching files with its mask. The type 1 stands for a restore.
    const QList<QStringList> rows =
        logRows(QStringLiteral("operation_type, filename, operation_result"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0],
        (QStringList{QStringLiteral("1"), file(QStringLiteral("c.sql")), QStringLiteral("0")}));
    EXPECT_EQ(rows[1],
        (QStringList{
            QStringLiteral("1"), file(QStringLiteral("broken1.sql")), QStringLiteral("1")}));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("1"), config.FileName, QStringLiteral("1")}));
    // Reading with value() gives an empty text when a row or column is absent, so the check fails
    // instead of reaching past the end of the list.
    EXPECT_TRUE(logRows(QStringLiteral("operation_result_text"))
                    .value(1)
                    .value(0)
                    .contains(QStringLiteral("no_such_table")));
}

TEST_F(AutoBackupRunTest, ARunWithoutTheUsersRightIsRefusedAndLogged)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autoright"));
    connectMain(shop.name());
    writeFile(QStringLiteral("make.sql"), "CREATE TABLE made (id INT);\r\n");
    TRestoreConfiguration script;
    script.FileName = file(QStringLiteral("make.sql"));
    saveAutoBackupConfig(otRestore, QStringLiteral("make"), RestoreConfigurationLines(script));
    TBackupConfiguration backup;
    backup.FileName = file(QStringLiteral("b.sql"));
    saveAutoBackupConfig(otBackup, QStringLiteral("b"), BackupConfigurationLines(backup));

    struct Case {
        TOperationType operation;
        const char* config;
        int denied;
    };
    // Each operation is tried with just its own right denied, so a task that asked for the wrong
    // right would run and be noticed.
    for (const Case& c :
        {Case{otRestore, "make", kRestoreRight}, Case{otBackup, "b", kBackupRight}}) {
        access->Denied = c.denied;
        QString log;
        EXPECT_FALSE(ExecuteAutoBackupTask(c.operation, QString::fromLatin1(c.config), log));
        EXPECT_EQ(log, QStringLiteral("Access denied"));
    }
    // The refusal must come before any work: the script's table doesn't exist and no backup file
    // was begun. The pattern "b_*" fits since the time is added to "b" as "b_automated_backup_"
    // and so on.
    EXPECT_TRUE(shop.connection().rows(QStringLiteral("SHOW TABLES LIKE 'made'")).isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("b_*")}, QDir::Files).isEmpty());
    EXPECT_EQ(logRows(QStringLiteral("operation_type, operation_result, operation_result_text")),
        (QList<QStringList>{
            {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Access denied")},
            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("Access denied")}}));

    // With no right denied any more, the run gets as far as needing the engine class, which is now
    // empty. This is reported by an exception and not by a false result with a log text, so a
    // caller has to be ready for both.
    SetBackupRestorerClass({});
    access->Denied = -1;
    QString log;
    try {
        ExecuteAutoBackupTask(otRestore, QStringLiteral("make"), log);
        ADD_FAILURE() << "ran without an engine class";
    } catch (const std::exception& E) {
        EXPECT_EQ(ExceptionText(E),
            QStringLiteral("Need initialize BackupRestorerClass: TBackupRestorerClass"));
    }
}

TEST_F(AutoBackupRunTest, MultipleStoresWithOneUnreachableWriteNoSetting)
{
    tb::test::ScratchDatabase first(QStringLiteral("multi1"));
    first.loadOpenCart(tb::test::OpenCart::V2302);
    // The second database holds one small table and none of a shop's, so the backup of a store
    // must not depend on finding the shop's own tables.
    tb::test::ScratchDatabase second(QStringLiteral("multi2"));
    first.exec(QStringLiteral("CREATE TABLE extra (id INT)"));
    second.exec(QStringLiteral("CREATE TABLE notes (id INT, text VARCHAR(20))"));
    TCustomManagerSettings& settings = ManagerSettings();
    tb::test::PointAtTestServer(settings.AddConfigItem(QStringLiteral("Alpha")), first.name());
    tb::test::PointAtTestServer(settings.AddConfigItem(QStringLiteral("Beta")), second.name());
    TConfigItem* gone = settings.AddConfigItem(QStringLiteral("Gone"));
    tb::test::PointAtTestServer(gone, QStringLiteral("gone"));
    // The profile is first filled in like the others and then sent to port 1 of the local host,
    // where no database server is expected, so that its connection fails.
    gone->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("127.0.0.1"));
    gone->SetIntegerSettings(QStringLiteral("DatabasePort"), 1);
    settings.SaveToRegistry();
    // The snapshot is taken after saving and compared once the backups are done. Connecting to
    // several profiles, one of them failing, must leave the saved settings the same byte for byte.
    const QMap<QString, QByteArray> before =
        autoBackupFolderBytes(dir_.path() + QStringLiteral("/config"));

    // started while the main connection is down
    SetDataRelatedMethods(nullptr);
    // The unreachable store stands in the middle on purpose: its failure must not keep "Beta" from
    // being backed up.
    const TMultipleBackupResult result = BackupMultipleStores(
        {QStringLiteral("Alpha"), QStringLiteral("Gone"), QStringLiteral("Beta")}, folder.path(),
        QDate(2024, 5, 1));
    EXPECT_EQ(result.CountSuccessBackupDB, 2);
    EXPECT_EQ(result.CountFailedBackupDB, 1);
    EXPECT_EQ(result.Files,
        (QStringList{file(QStringLiteral("Alpha_2024-05-01.sql")),
            file(QStringLiteral("Beta_2024-05-01.sql"))}));
    // The result has one line for each store, in the order asked for, while Files lists the
    // written backups only. Index 1 is therefore the failed store here, although Files[1] belongs
    // to "Beta".
    ASSERT_EQ(result.ResStrList.size(), 3);
    EXPECT_TRUE(result.ResStrList[1].startsWith(QStringLiteral("Gone - error: ")))
        << result.ResStrList[1].toStdString();
    // The line must be longer than its fixed beginning, which means that a reason for the failure
    // follows it.
    EXPECT_GT(result.ResStrList[1].size(), QStringLiteral("Gone - error: ").size());
    EXPECT_EQ(result.ResStrList[0],
        QStringLiteral("Alpha - successfully stored in \"%1\" ")
            .arg(file(QStringLiteral("Alpha_2024-05-01.sql"))));
    const QString text = result.Text();
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Multiple backup details:\n//") + QString(75, QLatin1Char('-'))));
    EXPECT_TRUE(text.endsWith(QStringLiteral("- 2 success\n- 1 failed")));
    EXPECT_EQ(autoBackupFolderBytes(dir_.path() + QStringLiteral("/config")), before);

    tb::test::ScratchDatabase copy(QStringLiteral("multicp"));
    backuptest::runClient(
        QStringLiteral("mariadb"), {copy.name()}, file(QStringLiteral("Beta_2024-05-01.sql")));
    EXPECT_EQ(backuptest::tableChecksums(copy.connection()),
        backuptest::tableChecksums(second.connection()));

    // A second run of the day keeps the first files; a profile deleted
    // meanwhile counts as failed.
    const TMultipleBackupResult again = BackupMultipleStores(
        {QStringLiteral("Beta"), QStringLiteral("Deleted")}, folder.path(), QDate(2024, 5, 1));
    // The name of the day is taken, so the number 2 goes before the extension. The missing profile
    // adds to the failed count and not to the files.
    EXPECT_EQ(again.Files, QStringList{file(QStringLiteral("Beta_2024-05-01_2.sql"))});
    EXPECT_EQ(again.CountFailedBackupDB, 1);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Beta_2024-05-01.sql"))));
}

}  // namespace tb

namespace tb {

// The nightly backup as its timer starts it: the task program, no display.
TEST(AutoBackupTaskProgram, ATimerRunWithoutDisplayWritesTheBackup)
{
    // The private home is set up before the settings are touched. The task program is a process of
    // its own and learns of the profile and the configuration from what is saved here.
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    tb::test::ScratchDatabase shop(QStringLiteral("autotask"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    QTemporaryDir folder;
    TCustomManagerSettings& settings = ManagerSettings();
    tb::test::PointAtTestServer(settings.AddConfigItem(QStringLiteral("My shop")), shop.name());
    settings.SaveToRegistry();
    TBackupConfiguration config;
    config.FileName = QDir(folder.path()).filePath(QStringLiteral("shop_2024-05-01.sql"));
    config.BackupTables = kAllTablesValue;
    saveAutoBackupConfig(otBackup, QStringLiteral("nightly"), BackupConfigurationLines(config));

    QProcess task;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The task gets the environment of this process less these three variables. QT_QPA_PLATFORM
    // goes as well, because a test run may set it to a platform without a display, which would
    // hide that the program needs one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    task.setProcessEnvironment(environment);
    // Error output is merged in, so the message of a failed exit code check shows what the program
    // wrote to either channel.
    task.setProcessChannelMode(QProcess::MergedChannels);
    // QProcess starts the program without a shell, so the double quotes are not taken off: the
    // program receives them as part of each argument and has to deal with them itself. The blank
    // in "My shop" needs no further quoting for the same reason.
    task.start(QStringLiteral(TB_TASK_PATH),
        {QStringLiteral("/auto_task=\"auto_backup\""), QStringLiteral("/config=\"nightly\""),
            QStringLiteral("/connect=\"My shop\"")});
    // The limit is 300000 ms, five minutes, in place of Qt's default of 30 seconds.
    ASSERT_TRUE(task.waitForFinished(300000));
    EXPECT_EQ(task.exitCode(), 0) << task.readAll().toStdString();
    const QStringList written =
        QDir(folder.path())
            .entryList({QStringLiteral("shop_2024-05-01_automated_backup_*.sql")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    tb::test::ScratchDatabase copy(QStringLiteral("autotaskcp"));
    backuptest::runClient(
        QStringLiteral("mariadb"), {copy.name()}, QDir(folder.path()).filePath(written[0]));
    EXPECT_EQ(backuptest::tableChecksums(copy.connection()),
        backuptest::tableChecksums(shop.connection()));
    // The run's record waits in the program's local server for the window.
    TLocalServerOptions options;
    // The server is started on the same user data folder once the task has ended, as two server
    // processes can't share one data folder. The log's database is named after the shop's database
    // and not after the profile "My shop".
    options.baseFolder = GetUserDataDir(true);
    TLocalServer server(options);
    server.start();
    TMySqlConnection log;
    log.connect(server.connectOptions(AutoBackupDatabaseName(shop.name())));
    const auto rows = log.query(QStringLiteral("SELECT config_name, filename, operation_result, "
                                               "operation_result_text FROM operation_info"));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, 0).toString(), QStringLiteral("nightly"));
    EXPECT_EQ(rows->value(0, 1).toString(), QDir(folder.path()).filePath(written[0]));
    EXPECT_EQ(rows->value(0, 2).toInt(), 0);
    EXPECT_EQ(rows->value(0, 3).toString(), QStringLiteral("Backup was successfully created"));
    // The connection is closed while its server still runs.
    log.close();
    server.stop();
}

}  // namespace tb

namespace tb {

namespace {

// The vsftpd of the run in place of the profile's FTP settings.
class TAutoBackupFtpSetUp : public TAbstractSetUpFTP {
public:
    using TAbstractSetUpFTP::TAbstractSetUpFTP;
    // Takes the place of reading a profile. The certificate file is set before the client is
    // initialised with the settings of the restricted user, so that it is in place by then.
    void SetFTPConnectionSettings() override
    {
        FTP.SetCaFile(transfertest::Env("TB_TEST_CA_FILE"));
        FTP.InitializeClient(transfertest::FtpSettings(
            TFileProtocol::fpFTP, transfertest::Env("TB_TEST_FTP_CHROOT_USER")));
    }
};

// A shop root in the jail of the vsftpd's chroot user, gone with the object.
class TAutoBackupFtpShopRoot {
public:
    // The members are initialised in the order of their declaration, and root is built from
    // remote, so remote must stay declared first. For process 1234 the first is
    // "/autobackup-shop-1234". Leftovers of that folder are removed before the files are written,
    // and the parent folders of nested files are made on the way.
    TAutoBackupFtpShopRoot(const QString& AName, const QMap<QString, QByteArray>& AFiles)
        : remote(QStringLiteral("/%1-%2").arg(AName).arg(QCoreApplication::applicationPid())),
          root(transfertest::Env("TB_TEST_FTP_CHROOT_DIR") + remote), files(AFiles)
    {
        QDir(root).removeRecursively();
        for (auto it = files.begin(); it != files.end(); ++it) {
            const QString path = root + u'/' + it.key();
            QDir().mkpath(QFileInfo(path).path());
            transfertest::WriteAll(path, it.value());
        }
    }
    ~TAutoBackupFtpShopRoot() { QDir(root).removeRecursively(); }
    // A copy would remove the same folder in its destructor while the first object still needs it.
    TAutoBackupFtpShopRoot(const TAutoBackupFtpShopRoot&) = delete;
    TAutoBackupFtpShopRoot& operator=(const TAutoBackupFtpShopRoot&) = delete;

    const QString remote;  // the folder as the FTP user sees it
    // The same folder as a path on the local disk, where the test writes and removes the files
    // without going through FTP.
    const QString root;
    const QMap<QString, QByteArray> files;
};

// The files that arrived in a local copy, without the permission lists.
QMap<QString, QByteArray> autoBackupCopiedFiles(const QString& AFolder)
{
    // The paths are made relative to the copied folder, so the map can be compared directly with
    // the files a shop root was made from.
    QMap<QString, QByteArray> arrived;
    for (auto [path, bytes] : autoBackupFolderBytes(AFolder).asKeyValueRange())
        if (!path.endsWith(QStringLiteral("Permission&&Links.txt")))
            arrived.insert(QDir(AFolder).relativeFilePath(path), bytes);
    return arrived;
}

}  // namespace

TEST(AutoBackupStoreFiles, TheShopsFilesArriveBesideTheBackupFileForFile)
{
    // The picture's size is given as 10 because its bytes include a zero, at which a plain literal
    // would end. With the line ends and the byte 0xFF it shows any change made by a transfer in
    // text mode. The nested path needs subfolders to be followed.
    const TAutoBackupFtpShopRoot shopRoot(QStringLiteral("autobackup-shop"),
        {{QStringLiteral("index.php"), "<?php echo 1;\n"},
            {QStringLiteral("image/catalog/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\xFF", 10)},
            {QStringLiteral("config.php"), "<?php define('DIR', '/');\n"}});
    const QString remote = shopRoot.remote;
    // The callback holds its own copy of the remote path, so it needs nothing from the test's
    // variables.
    auto files = std::make_shared<TFtpBackupStoreFiles>(
        SetUpFTPClassOf<TAutoBackupFtpSetUp>(), [remote] { return remote; });
    SetBackupStoreFiles(files);
    // The registration is global, so it is taken back on leaving the test, also when an assertion
    // ends it early.
    const TScopeExit unregister([] { SetBackupStoreFiles(nullptr); });

    tb::test::ScratchDatabase shop(QStringLiteral("autofiles"));
    shop.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    backuptest::TEngineOn on(shop.name());
    QTemporaryDir folder;
    TBackupConfiguration config;
    config.FileName = QDir(folder.path()).filePath(QStringLiteral("shop.sql"));
    config.BackupFiles = true;
    QString log;
    // The backup is run directly, without a saved task, and so can be given the fixed time. The
    // folder of the copy has the script's name without ".sql", here
    // "shop_automated_backup_2024_05_06_07_08_09".
    ASSERT_TRUE(RunAutomatedBackup(*on.engine, config, kAutoBackupRunTime, log))
        << log.toStdString();
    const QString copied =
        QDir(folder.path()).filePath(QStringLiteral("shop_automated_backup_2024_05_06_07_08_09"));
    EXPECT_EQ(autoBackupCopiedFiles(copied), shopRoot.files);

    // A folder that holds files is emptied only with a yes: no keeps it and says why.
    const QString kept = QDir(folder.path()).filePath(QStringLiteral("kept"));
    QDir().mkpath(kept);
    QFile mine(kept + QStringLiteral("/mine.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    QString error;
    EXPECT_FALSE(files->FetchStoreFiles(
        *on.engine, kept, [](const QString&) { return false; }, error));
    EXPECT_EQ(error,
        QStringLiteral("The folder \"%1\" is not empty: the store files were not copied")
            .arg(kept));
    EXPECT_EQ(QDir(kept).entryList(QDir::Files), QStringList{QStringLiteral("mine.txt")});
    // The same folder with the answer yes: the earlier file is gone and the shop's files are
    // there, so the new copy replaces the content and isn't mixed with it.
    EXPECT_TRUE(files->FetchStoreFiles(
        *on.engine, kept, [](const QString&) { return true; }, error))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(kept + QStringLiteral("/mine.txt")));
    EXPECT_TRUE(QFile::exists(kept + QStringLiteral("/index.php")));
}

}  // namespace tb

namespace tb {

// A task of the main connection's profile while the program shows another
// profile: the shop's files come the task profile's way, with its FTP
// settings and shop root; the copy reports its progress to a watcher, which may cancel
// it; a profile without FTP settings says so.
TEST_F(AutoBackupRunTest, StoreFilesComeWithTheTaskProfilesFtpSettings)
{
    // The two roots hold different files. If the copy went by the profile shown, "other.php" would
    // arrive in place of these three, and the comparison would fail.
    const TAutoBackupFtpShopRoot taskRoot(QStringLiteral("autobackup-task"),
        {{QStringLiteral("index.php"), "<?php echo 'task';\n"},
            {QStringLiteral("image/catalog/a.png"), "png"},
            {QStringLiteral("system/config.php"), "<?php\n"}});
    const TAutoBackupFtpShopRoot shownRoot(
        QStringLiteral("autobackup-shown"), {{QStringLiteral("other.php"), "<?php echo 'no';\n"}});
    const TFTPClientSettings ftp = transfertest::FtpSettings(
        TFileProtocol::fpFTP, transfertest::Env("TB_TEST_FTP_CHROOT_USER"));
    // The profile the program shows: a cloud shop on the same FTP server.
    TConfigItem* shown = ManagerSettings().AddConfigItem(QStringLiteral("Shown"));
    shown->SetSettings(QStringLiteral("DatabaseConnectionType"),
        DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctCloud));
    shown->SetDatabaseConnectionType(TDatabaseConnectionType::dctCloud);
    // The address leads to a port where nothing is expected to answer, so a task that used the
    // shown profile for its data would fail too.
    shown->SetSettings(QStringLiteral("CloudHost"), QStringLiteral("http://127.0.0.1:1/"));
    shown->SetFTPClientSettings(ftp);
    shown->SetSettings(QStringLiteral("FTPStoreDir"), shownRoot.remote);
    ManagerSettings().SetCurrentConfigName(QStringLiteral("Shown"));

    tb::test::ScratchDatabase shop(QStringLiteral("autoftp"));
    shop.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    connectMain(shop.name());
    TConfigItem* task = settings_->GetConfigItemByName(QStringLiteral("shop"));
    ASSERT_NE(task, nullptr);
    // Both profiles use the same FTP account, so the store folder is what tells them apart. These
    // settings are made after connecting, so the copy has to take them from the profile and not
    // from the time of the connection.
    task->SetFTPClientSettings(ftp);
    task->SetSettings(QStringLiteral("FTPStoreDir"), taskRoot.remote);
    // The previous test builds its object by hand; here the program's own registration is used,
    // which has to find the right profile itself.
    RegisterBackupStoreFiles();
    const TScopeExit unregister([] { SetBackupStoreFiles(nullptr); });

    // The name serves both as the configuration's and as the file's, so the copies of several runs
    // lie side by side in one folder and can be told apart by their prefix.
    const auto run = [this](const QString& AName, QString& ALog) {
        TBackupConfiguration config;
        config.FileName = file(AName + QStringLiteral(".sql"));
        config.BackupTables = kAllTablesValue;
        config.BackupFiles = true;
        saveAutoBackupConfig(otBackup, AName, BackupConfigurationLines(config));
        return ExecuteAutoBackupTask(otBackup, AName, ALog);
    };
    // Gives the path only if exactly one folder fits; with none or several the result is an empty
    // text.
    const auto copyOf = [this](const QString& AName) {
        const QStringList copies =
            QDir(folder.path())
                .entryList({AName + QStringLiteral("_automated_backup_*")}, QDir::Dirs);
        return copies.size() == 1 ? file(copies[0]) : QString();
    };

    QStringList progress;
    QString log;
    {
        // The watcher counts as long as this object lives, hence the block around the run.
        // Returning true lets the copy go on.
        const TStoreFilesProgressScope watch([&progress](const TStoreFilesProgress& AProgress) {
            progress << AProgress.Text;
            return true;
        });
        ASSERT_TRUE(run(QStringLiteral("nightly"), log)) << log.toStdString();
    }
    EXPECT_EQ(autoBackupCopiedFiles(copyOf(QStringLiteral("nightly"))), taskRoot.files);
    ASSERT_FALSE(progress.isEmpty());
    // The reports come in two stages: first the file list is read from the server, then the files
    // are counted off. The last report must therefore be of the second kind, such as "3 out of 3
    // FTP files are processed." with the current file after it.
    EXPECT_TRUE(progress.first().startsWith(QStringLiteral("Retrieving file list from FTP... ")))
        << progress.first().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ out of \\d+ FTP files are processed. "
                                                  "Current file \"[^\"]*\"$"))
                    .match(progress.last())
                    .hasMatch())
        << progress.last().toStdString();

    // A watcher's cancel fails the run: a part of the files is no copy of the shop.
    {
        // Returning false from the first report on asks the copy to stop.
        const TStoreFilesProgressScope watch([](const TStoreFilesProgress&) { return false; });
        EXPECT_FALSE(run(QStringLiteral("cancelled"), log));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("The copy of the store files was cancelled")))
        << log.toStdString();

    // An empty address is enough for the profile to count as having no FTP settings. The message
    // must name "shop", the task's profile, and not "Shown".
    task->SetSettings(QStringLiteral("FTPAddress"), QString());
    EXPECT_FALSE(run(QStringLiteral("noftp"), log));
    EXPECT_EQ(log,
        QStringLiteral("The store files of \"shop\" were not copied: the profile has no FTP "
                       "settings (Preferences, FTP)"));
    const QList<QStringList> rows =
        logRows(QStringLiteral("config_name, operation_result, operation_result_text"));
    // The cancelled run and the one without FTP settings are logged like the successful one, which
    // makes three rows. The last row's text is the same message the caller got.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("noftp"), QStringLiteral("1"), log}));
}

}  // namespace tb
