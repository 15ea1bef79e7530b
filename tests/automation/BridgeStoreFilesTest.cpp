// The shop's files of a bridge profile: the real bridge file (PHP's web
// server) packs a shop folder of the test's own, the archive comes through
// the bridge's generated-file download and is unpacked beside the backup;
// and what an archive may not do to the folder it is unpacked into.

#include "BackupTestSupport.h"

#include "automation/AutoBackupTasks.h"
#include "automation/BridgeBackupStoreFiles.h"
#include "db/BridgeDownload.h"
#include "db/BridgeUrlBase.h"
#include "db/PHPBridge.h"
#include "foundation/ScopeGuard.h"
#include "platform/libzip/ZipArchive.h"
#include "support/CurrentBridgeProfile.h"
#include "support/PrivateBridge.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

void writeShopFile(const QString& APath, const QByteArray& ABytes)
{
    // Makes the missing parent folders too, and does no harm when they exist. A failed ASSERT
    // below leaves only this helper, not the test that called it.
    QDir().mkpath(QFileInfo(APath).path());
    QFile out(APath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << APath.toStdString();
    out.write(ABytes);
}

// Relative path -> bytes of every file below AFolder.
QMap<QString, QByteArray> storeFilesBelow(const QString& AFolder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed so that leftovers show up. Linked folders are not entered, but a
    // link to a file is listed and read like a file.
    QDirIterator it(
        AFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be read is left out of the map, so a comparison reports it as
        // missing.
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(AFolder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// A shop folder beside a file outside it, with a link to that file and one
// to a folder outside, a config.php, the engine's ignored folder "tmp" and "logs".
struct TStoreShopFolder {
    // This member must stay first, since the initialisers of root and outside below use its path.
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/shop");
    QString outside = dir.path() + QStringLiteral("/outside");
    // These four files belong in every complete copy. The picture's bytes contain a zero, so their
    // length, 10, is given. The big file has 3145745 bytes, 17 more than three whole mebibytes, so
    // it does not end on a round block border. One name has letters outside ASCII.
    QMap<QString, QByteArray> shopFiles = {{QStringLiteral("index.php"), "<?php echo 1;\n"},
        {QStringLiteral("image/catalog/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\xFF", 10)},
        {QStringLiteral("system/storage/big.bin"), QByteArray(3 * 1024 * 1024 + 17, '\x5a')},
        {QStringLiteral("admin/view/Grüße.txt"), "äöü"}};
    TStoreShopFolder()
    {
        for (auto it = shopFiles.cbegin(); it != shopFiles.cend(); ++it)
            writeShopFile(root + u'/' + it.key(), it.value());
        // The files from here on are kept out of shopFiles because whether they arrive depends on
        // the settings of the request.
        writeShopFile(root + QStringLiteral("/config.php"), "<?php define('DB_PASSWORD', 'x');\n");
        writeShopFile(root + QStringLiteral("/tmp/cache.txt"), "cache");
        writeShopFile(root + QStringLiteral("/logs/error.log"), "log");
        writeShopFile(outside + QStringLiteral("/secret.txt"), "secret");
        // Following the first link would bring secret.txt into the copy, and following the second
        // image/elsewhere/secret.txt. Neither name is in an expected list, so either would fail
        // the comparison.
        QFile::link(outside + QStringLiteral("/secret.txt"), root + QStringLiteral("/secret.txt"));
        QFile::link(outside, root + QStringLiteral("/image/elsewhere"));
    }
};

}  // namespace

TEST(AutoBackupStoreFiles, ThroughTheBridgeArchiveFileForFile)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase shop(QStringLiteral("bridgefiles"));
    shop.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    TStoreShopFolder folder;
    // The bridge is pointed at the test's own folder. It has to exist before the profile, which
    // takes its address.
    const tb::test::PrivateBridge bridge(
        shop.name(), {{QStringLiteral("store_root"), u'\'' + folder.root + u'\''}});
    const tb::test::CurrentBridgeProfile profile(env, bridge.url());
    // The route is fixed to the bridge, so the copy cannot succeed by another way and hide a
    // broken bridge.
    auto files =
        std::make_shared<TBridgeBackupStoreFiles>(nullptr, [] { return TStoreFilesRoute::Bridge; });
    // RunAutomatedBackup is not handed the store files as an argument, so they are registered for
    // it here.
    SetBackupStoreFiles(files);
    // Undone by a guard because a failed ASSERT returns from the test early, and later tests must
    // not find this object still registered.
    const TScopeExit unregister([] { SetBackupStoreFiles(nullptr); });

    backuptest::TEngineOn on(shop.name());
    QTemporaryDir target;
    TBackupConfiguration config;
    config.FileName = QDir(target.path()).filePath(QStringLiteral("shop.sql"));
    config.BackupFiles = true;
    QString log;
    // The given time makes the names predictable: shop.sql at 07:08:09 on 6 May 2024 gives
    // shop_automated_backup_2024_05_06_07_08_09, for the folder and for the script.
    ASSERT_TRUE(
        RunAutomatedBackup(*on.engine, config, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), log))
        << log.toStdString();
    EXPECT_EQ(files->LastBridgeCode(), 20);
    // No config.php, nothing of the ignored "tmp", no link followed out of the shop.
    const QString copied =
        QDir(target.path()).filePath(QStringLiteral("shop_automated_backup_2024_05_06_07_08_09"));
    // The logs folder is not among those ignored by default, so its file joins the four shop
    // files.
    QMap<QString, QByteArray> expected = folder.shopFiles;
    expected.insert(QStringLiteral("logs/error.log"), "log");
    EXPECT_EQ(storeFilesBelow(copied), expected);
    // The map above lists only files, so an empty tmp folder would go unseen without this check.
    EXPECT_FALSE(QFileInfo::exists(copied + QStringLiteral("/tmp")));
    // Only the archive's files: the download's own are gone, the bridge's too.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{QStringLiteral("shop_automated_backup_2024_05_06_07_08_09"),
            QStringLiteral("shop_automated_backup_2024_05_06_07_08_09.sql")}));
    EXPECT_TRUE(bridge.dumpFiles().isEmpty()) << bridge.dumpFiles().join(u' ').toStdString();

    // The task itself: ignore_dir a list of folders relative to the root in
    // any spelling, config.php only when asked for.
    const auto archived = [&](const QString& AIgnore, bool AConfig) {
        TGetPostPhp client;
        client.SetIsCloud(false);
        TVersion version;
        EXPECT_TRUE(client.GetPHPBridgeVersion(version));
        client.RetrieveBridgeVersion(QStringLiteral("7.59"));
        TBridgeUrlBase link = GetBridgeUrlBase();
        link.AddHashParam({})
            .AddTaskParam(QStringLiteral("get_store_file_archive"))
            .AddParam(QStringLiteral("ignore_dir"), AIgnore);
        // The parameter is left out altogether when config.php is not wanted, which tests the
        // bridge's default.
        if (AConfig)
            link.AddParam(QStringLiteral("include_config"), QStringLiteral("1"));
        // The archive lives in this folder, which goes when the lambda returns, so its names are
        // collected before that.
        QTemporaryDir temp;
        const TBridgeFileResult got =
            TBridgeDownload::GetDataFromBridgeToFile(client, link.GetUrl(),
                TBridgeDownload::GetFileFragmentLinkTemplate(), temp.path(), nullptr, false);
        QStringList names;
        if (!got.Success) {
            // ASSERT_ would not compile in a lambda that returns a list. The empty list returned
            // here also fails the caller's comparison.
            ADD_FAILURE() << got.Error.toStdString();
            return names;
        }
        const TZipReader reader(got.Path);
        for (const TZipEntryInfo& entry : reader.Entries())
            if (!entry.isDirectory)
                names << entry.name;
        names.sort();
        return names;
    };
    // Here the request names its own ignored folders, so tmp/cache.txt comes along unless a case
    // excludes it. That makes six names, without config.php.
    const QStringList all = QStringList(expected.keys()) << QStringLiteral("tmp/cache.txt");
    struct Case {
        QString ignore;
        bool config;
        QStringList leftOut;
    };
    // The cases mix both separators, semicolon and comma, with leading and trailing slashes,
    // backslashes and a leading "./". Of the six names the first leaves five and the second four.
    // The third drops two and adds config.php, which gives five, and the last keeps all six.
    const Case cases[] = {
        {QStringLiteral("/tmp"), false, {QStringLiteral("tmp/cache.txt")}},
        {QStringLiteral("tmp/;\\logs\\"), false,
            {QStringLiteral("tmp/cache.txt"), QStringLiteral("logs/error.log")}},
        {QStringLiteral("./image/catalog, logs"), true,
            {QStringLiteral("image/catalog/logo.png"), QStringLiteral("logs/error.log")}},
        // A ".." names nothing inside the shop; an unknown folder nothing at all.
        {QStringLiteral("../shop/tmp,/nowhere"), false, {}},
    };
    for (const Case& c : cases) {
        QStringList names = all;
        if (c.config)
            names << QStringLiteral("config.php");
        for (const QString& out : c.leftOut)
            names.removeAll(out);
        // The expected names are sorted like the archive's, so the order in which the bridge packs
        // does not matter.
        names.sort();
        EXPECT_EQ(archived(c.ignore, c.config), names) << c.ignore.toStdString();
    }
}

// The download through the bridge reports to the store files' progress (a
// window's dialog), and a cancel there stops it as a cancel, not as a
// failure that would go on over FTP.
TEST(AutoBackupStoreFiles, TheBridgeArchiveReportsItsProgressAndHeedsACancel)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase shop(QStringLiteral("bridgeprogress"));
    TStoreShopFolder folder;
    const tb::test::PrivateBridge bridge(
        shop.name(), {{QStringLiteral("store_root"), u'\'' + folder.root + u'\''}});
    const tb::test::CurrentBridgeProfile profile(env, bridge.url());
    // The object is called directly in this test, so it is not registered as the store files of
    // the automated backup.
    TBridgeBackupStoreFiles files(nullptr, [] { return TStoreFilesRoute::Bridge; });
    backuptest::TEngineOn on(shop.name());
    QTemporaryDir target;

    QStringList texts;
    {
        // The callback is in force while the scope object lives. Its block ends before the
        // cancelling one is set up, so the two never overlap.
        const TStoreFilesProgressScope scope([&](const TStoreFilesProgress& AProgress) {
            texts << AProgress.Text;
            // True lets the copy go on.
            return true;
        });
        QString error;
        EXPECT_TRUE(
            files.FetchStoreFiles(*on.engine, target.filePath(QStringLiteral("whole")), {}, error))
            << error.toStdString();
    }
    EXPECT_EQ(files.LastBridgeCode(), 20);
    EXPECT_FALSE(texts.isEmpty());
    // One file is enough to show that the archive was unpacked, as the test above compares the
    // whole folder.
    EXPECT_EQ(storeFilesBelow(target.filePath(QStringLiteral("whole")))
                  .value(QStringLiteral("index.php")),
        QByteArray("<?php echo 1;\n"));

    int reports = 0;
    const TStoreFilesProgressScope cancelling([&](const TStoreFilesProgress&) {
        ++reports;
        // The very first report is answered with a cancel.
        return false;
    });
    QString error;
    EXPECT_FALSE(
        files.FetchStoreFiles(*on.engine, target.filePath(QStringLiteral("cancelled")), {}, error));
    // A cancel has to be told from the completed copy, which gave 20 above.
    EXPECT_EQ(files.LastBridgeCode(), 18);
    // A second report would mean that the work went on, or began again, after the cancel.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(error, QStringLiteral("The copy of the store files was cancelled"));
    // The map is empty both when the folder has no files and when it was never made.
    EXPECT_TRUE(storeFilesBelow(target.filePath(QStringLiteral("cancelled"))).isEmpty());
}

TEST(AutoBackupStoreFiles, AnArchiveWritesOnlyInsideItsFolder)
{
    QTemporaryDir dir;
    const QString outside = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    // The folder lies deep below dir so that a climb stays within sight: "../evil.txt" would land
    // in a/b, where the count at the end finds it.
    const QString folder = dir.path() + QStringLiteral("/a/b/files");
    QDir().mkpath(folder);
    // A link already in the folder is no way out either.
    QFile::link(outside, folder + QStringLiteral("/out"));
    const QString archive = dir.path() + QStringLiteral("/store.zip");
    {
        // The first two entries are good, and the "." in the second is to vanish from its path.
        // The others try parent steps with both kinds of slash, an absolute path, a drive letter
        // and the link made above.
        TZipWriter zip(archive);
        zip.AddData(QStringLiteral("ok.txt"), "ok");
        zip.AddData(QStringLiteral("sub/./deep.txt"), "deep");
        zip.AddData(QStringLiteral("../evil.txt"), "x");
        zip.AddData(QStringLiteral("sub/../../evil.txt"), "x");
        zip.AddData(QStringLiteral("..\\..\\evil.txt"), "x");
        zip.AddData(QStringLiteral("/abs.txt"), "x");
        zip.AddData(QStringLiteral("C:/evil.txt"), "x");
        zip.AddData(QStringLiteral("out/evil.txt"), "x");
        // The archive is finished before it is opened for unpacking.
        zip.Close();
    }
    QString error;
    // The result is false as soon as an entry is refused, yet the good ones are still written, as
    // the folder's content below shows.
    EXPECT_FALSE(UnpackStoreArchive(archive, folder, error));
    // Each refused entry must be named in the error just as the archive spells it, so one refusal
    // may not hide the next.
    for (const QString& name : {QStringLiteral("../evil.txt"), QStringLiteral("sub/../../evil.txt"),
             QStringLiteral("..\\..\\evil.txt"), QStringLiteral("/abs.txt"),
             QStringLiteral("C:/evil.txt"), QStringLiteral("out/evil.txt")})
        EXPECT_TRUE(error.contains(name)) << name.toStdString() << ": " << error.toStdString();
    EXPECT_EQ(storeFilesBelow(folder),
        (QMap<QString, QByteArray>{
            {QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("sub/deep.txt"), "deep"}}));
    // Looks behind the link, where out/evil.txt would have landed. The walks over the folders do
    // not enter links and would miss it.
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(storeFilesBelow(dir.path()).size(), 3) << "store.zip and the two good entries";
}

}  // namespace tb
