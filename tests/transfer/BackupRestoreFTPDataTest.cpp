// The shop's files backed up from vsftpd into a local folder and restored
// onto vsftpd and the scripted server (which records every command): the
// copies, the per-folder permission texts against golden files, the modes on
// disk after a restore, and the bad cases (listed names that would leave the
// folder, local links, a non-empty target, a refused upload, a cancel).
// Each test works in folders of its own on the chrooted vsftpd account
// (remote "/x" is TB_TEST_FTP_CHROOT_DIR + "/x" on disk) and below the
// scripted server's "tbuser" folder.

#include "FtpTestEnv.h"

#include "support/QStringPrinter.h"
#include "transfer/BackupRestoreFTPData.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace tb::transfertest {

namespace {

// The test servers' settings in place of the connection profile's.
class TStoreFilesTestSetUp : public TAbstractSetUpFTP {
public:
    TStoreFilesTestSetUp(TFTPClient& AFTP, TFTPClientSettings ASettings)
        : TAbstractSetUpFTP(AFTP), settings_(std::move(ASettings))
    {
    }
    // Gives the client the run's CA file and then the settings passed in by the test, so no
    // connection profile is needed.
    void SetFTPConnectionSettings() override
    {
        FTP.SetCaFile(Env("TB_TEST_CA_FILE"));
        FTP.InitializeClient(settings_);
    }

private:
    TFTPClientSettings settings_;
};

// The returned factory holds its own copy of the settings, so it can be called after the caller's
// temporary is gone. Each call makes a new set-up object around the client it is given.
TSetUpFTPClass storeFilesSetUp(const TFTPClientSettings& settings)
{
    return [settings](
               TFTPClient& AFTP) { return std::make_unique<TStoreFilesTestSetUp>(AFTP, settings); };
}

TFTPClientSettings storeFilesVsftpd()
{
    return FtpSettings(TFileProtocol::fpFTP, Env("TB_TEST_FTP_CHROOT_USER"));
}

// "tbuser" is the account and also the folder below TB_TEST_FTP_FAULT_ROOT where its files land,
// so tests that look at the disk build their paths with the same name.
TFTPClientSettings storeFilesScripted()
{
    return FaultSettings(QStringLiteral("tbuser"));
}

// lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
// setuid, setgid and sticky bits: a regular file's 0104755 gives 04755. A missing path gives -1,
// which equals no expected mode.
int storeFilesMode(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The mode is set after the writing, because a write may clear the setuid bit, and by chmod,
// because the umask would trim a mode given at creation. A failed ASSERT leaves only this helper;
// the test goes on.
void storeFilesWrite(const QString& path, const QByteArray& data, int mode)
{
    WriteAll(path, data);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

// Only the last folder of the path gets the mode. Parents that mkpath makes on the way keep the
// default one, so callers work from the top down.
void storeFilesFolder(const QString& path, int mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

// Hidden brings in dot files, such as a temporary upload left behind, and System brings in broken
// links, so an exact comparison misses neither. Sorting is by name with capitals first:
// "Permission&&Links.txt" comes before "config.php".
QStringList storeFilesEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QString kStoreFilesCyrillic = QStringLiteral("Дом.jpg");

// The files of the shop and their modes, paths relative to its folder.
struct TStoreFile {
    const char* path;
    int mode;
};
const TStoreFile kStoreFiles[] = {
    {"index.php", 0755},
    {"config.php", 0644},
    {"setuid.cgi", 04755},
    {"image/logo.png", 0644},
    {"system/storage/log.txt", 0640},
};

// Gives each test two remote folders named after it and a temporary local folder. The remote ones
// are emptied before and after, so a test neither meets the leftovers of a run that died nor the
// files of another test.
class StoreFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The disk side of the remote root: a remote path appended to it is the same file seen
        // without FTP.
        jail_ = Env("TB_TEST_FTP_CHROOT_DIR");
        const QString test =
            QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // For the test RestoreUploadsNoLocalLink this gives
        // /store-files-RestoreUploadsNoLocalLink-shop.
        shop_ = QStringLiteral("/store-files-%1-shop").arg(test);
        restored_ = QStringLiteral("/store-files-%1-restored").arg(test);
        for (const QString& remote : {shop_, restored_})
            QDir(jail_ + remote).removeRecursively();
        ASSERT_TRUE(local_.isValid());
        // Only the path is set. The folder is not made, so a backup starts with a target that does
        // not exist unless the test creates it.
        backup_ = local_.filePath(QStringLiteral("backup"));
    }
    // Runs after a failed ASSERT too. The local side needs nothing here, as QTemporaryDir removes
    // itself.
    void TearDown() override
    {
        for (const QString& remote : {shop_, restored_})
            QDir(jail_ + remote).removeRecursively();
    }

    // A shop folder on vsftpd: modes 755, 644, 4755, 750 and 700, a link to
    // a folder, a Cyrillic name, an empty folder and a file whose name is
    // the permission file's in other letters (never copied).
    void MakeShop()
    {
        const QString root = jail_ + shop_;
        storeFilesFolder(root, 0755);
        storeFilesFolder(root + QStringLiteral("/image"), 0755);
        storeFilesFolder(root + QStringLiteral("/empty"), 0755);
        storeFilesFolder(root + QStringLiteral("/system"), 0750);
        storeFilesFolder(root + QStringLiteral("/system/storage"), 0700);
        for (const TStoreFile& f : kStoreFiles) {
            // The path makes each file's contents different, so swapped files would be noticed.
            // The 0xFF bytes, the zero byte and the CR LF would not survive a transfer that treats
            // the file as text.
            QByteArray data = QByteArray("contents of ") + f.path + '\n';
            data.append(QByteArray(300, '\xFF') + QByteArray(1, '\0') + "\r\n");
            storeFilesWrite(root + u'/' + QLatin1String(f.path), data, f.mode);
        }
        storeFilesWrite(root + QStringLiteral("/image/") + kStoreFilesCyrillic,
            QByteArray("\xFF\xD8 a picture"), 0600);
        storeFilesWrite(
            root + QStringLiteral("/permission&&links.txt"), QByteArray("not ours"), 0644);
        // The link stores its target as given, the relative text "image", and not a path on this
        // disk.
        ASSERT_TRUE(QFile::link(QStringLiteral("image"), root + QStringLiteral("/current")));
    }

    // shop_ and restored_ are remote paths starting with "/". Execute() takes them as they are;
    // checks on the disk put jail_ in front.
    QString jail_;
    QString shop_;
    QString restored_;
    QTemporaryDir local_;
    QString backup_;
};

QByteArray storeFilesGolden(const char* name)
{
    // Kept with LF in the repository; the program writes CR LF.
    QByteArray text = ReadAll(qEnvironmentVariable("TB_SOURCE_DIR")
        + QStringLiteral("/tests/transfer/golden/store-files/") + QLatin1String(name));
    // An empty golden text would let an empty permission file pass the comparison.
    EXPECT_FALSE(text.isEmpty()) << name;
    return text.replace("\n", "\r\n");
}

// Compares each copy with the original on the server's disk, then the permission files with the
// golden texts, then the counters. The exact listing of the backup folder proves that nothing else
// was written.
TEST_F(StoreFiles, BackupCopiesTheFilesAndRecordsPermissionsAndLinks)
{
    MakeShop();
    TBackupFTPData backup(storeFilesSetUp(storeFilesVsftpd()));
    int notices = 0;
    backup.SetOnWork([&](TBaseBackupRestoreFTPData*) { ++notices; });
    backup.Execute(shop_, backup_);

    EXPECT_TRUE(backup.ErrorLog().isEmpty()) << backup.ErrorLog().join(u'\n').toStdString();
    for (const TStoreFile& f : kStoreFiles) {
        const QString path = QLatin1String(f.path);
        EXPECT_EQ(ReadAll(backup_ + u'/' + path), ReadAll(jail_ + shop_ + u'/' + path)) << f.path;
    }
    EXPECT_EQ(ReadAll(backup_ + QStringLiteral("/image/") + kStoreFilesCyrillic),
        QByteArray("\xFF\xD8 a picture"));

    // A folder below the backup, empty for the backup folder itself, and the golden file its
    // permission text must equal.
    struct TGolden {
        const char* folder;
        const char* golden;
    };
    for (const TGolden& g : {TGolden{"", "shop.txt"}, TGolden{"/image", "image.txt"},
             TGolden{"/system", "system.txt"}, TGolden{"/system/storage", "storage.txt"}})
        EXPECT_EQ(
            ReadAll(backup_ + QLatin1String(g.folder) + QStringLiteral("/Permission&&Links.txt")),
            storeFilesGolden(g.golden))
            << g.golden;

    // The ignored name is not copied, the link is recorded and not made, and
    // the empty folder has no permission file.
    EXPECT_EQ(storeFilesEntries(backup_),
        (QStringList{QStringLiteral("Permission&&Links.txt"), QStringLiteral("config.php"),
            QStringLiteral("empty"), QStringLiteral("image"), QStringLiteral("index.php"),
            QStringLiteral("setuid.cgi"), QStringLiteral("system")}));
    EXPECT_TRUE(storeFilesEntries(backup_ + QStringLiteral("/empty")).isEmpty());

    // Seven entries of the shop's folder, two pictures, a folder and a file.
    EXPECT_EQ(backup.CurrentProcessed(), 11);
    EXPECT_GE(backup.CurrentCount(), backup.CurrentProcessed());
    // A lower bound of one notice for each handled entry; the exact number is left open.
    EXPECT_GE(notices, 11);
    EXPECT_TRUE(backup.CurrentProcessedFileName().isEmpty());
    // Execute() has to end the connection itself; the test never does.
    EXPECT_FALSE(backup.FTPClient().Connected());
}

// Restores one backup twice: onto vsftpd, where the modes are read from the disk, and onto the
// scripted server, where the recorded commands are checked as well.
TEST_F(StoreFiles, RestoreGivesTheModesBackAndSendsTheRecordedPermissions)
{
    MakeShop();
    {
        // The inner block ends the backup and its client before a restore starts. The ASSERT stops
        // the test there, since a restore from a broken backup would only add misleading failures.
        TBackupFTPData backup(storeFilesSetUp(storeFilesVsftpd()));
        backup.Execute(shop_, backup_);
        ASSERT_TRUE(backup.ErrorLog().isEmpty()) << backup.ErrorLog().join(u'\n').toStdString();
    }

    // Into a folder the server does not have yet.
    TRestoreFTPData restore(storeFilesSetUp(storeFilesVsftpd()));
    // The remote folder comes first here too, although the files now travel the other way.
    restore.Execute(restored_, backup_);
    EXPECT_TRUE(restore.ErrorLog().isEmpty()) << restore.ErrorLog().join(u'\n').toStdString();
    const QString onDisk = jail_ + restored_;
    for (const TStoreFile& f : kStoreFiles)
        EXPECT_EQ(ReadAll(onDisk + u'/' + QLatin1String(f.path)),
            ReadAll(jail_ + shop_ + u'/' + QLatin1String(f.path)))
            << f.path;
    struct TModeCase {
        QString path;
        int mode;
    };
    // setuid.cgi is not in this list; its mode is checked on the scripted server further down. The
    // folders are here because their modes too have to come back from the permission files.
    for (const TModeCase& c : {TModeCase{QStringLiteral("index.php"), 0755},
             TModeCase{QStringLiteral("config.php"), 0644},
             TModeCase{QStringLiteral("image/logo.png"), 0644},
             // The Cyrillic name's line read back from the text file.
             TModeCase{QStringLiteral("image/") + kStoreFilesCyrillic, 0600},
             TModeCase{QStringLiteral("system"), 0750},
             TModeCase{QStringLiteral("system/storage"), 0700},
             TModeCase{QStringLiteral("system/storage/log.txt"), 0640},
             TModeCase{QStringLiteral("empty"), 0755}})
        EXPECT_EQ(storeFilesMode(onDisk + u'/' + c.path), c.mode) << c.path.toStdString();
    // Neither the link nor the permission files reach the server.
    EXPECT_EQ(storeFilesEntries(onDisk),
        (QStringList{QStringLiteral("config.php"), QStringLiteral("empty"), QStringLiteral("image"),
            QStringLiteral("index.php"), QStringLiteral("setuid.cgi"), QStringLiteral("system")}));
    // The five files of the table and the Cyrillic picture. A restore counts files only, while the
    // backup above counts folders and the link as well.
    EXPECT_EQ(restore.CurrentCount(), 6);
    EXPECT_EQ(restore.CurrentProcessed(), 6);

    // The commands as the scripted server records them: the setuid entry's
    // mode as the server takes it.
    const QString remote = QStringLiteral("/store-files-restore-%1").arg(::getpid());
    // The process id in the name keeps runs apart, and the removal below makes sure that the
    // restore starts without the folder.
    const QString scriptedDisk = Env("TB_TEST_FTP_FAULT_ROOT") + QStringLiteral("/tbuser") + remote;
    QDir(scriptedDisk).removeRecursively();
    // The log holds earlier commands too, so its length is noted and only the text after it is
    // searched.
    const qsizetype before = FaultLog().size();
    TRestoreFTPData scripted(storeFilesSetUp(storeFilesScripted()));
    scripted.Execute(remote, backup_);
    EXPECT_TRUE(scripted.ErrorLog().isEmpty()) << scripted.ErrorLog().join(u'\n').toStdString();
    const QString log = FaultLog().mid(before);
    // The recorded letters -rwsr-xr-x have to arrive as 4755: 4 for the setuid bit, then 7, 5 and
    // 5. The line break added in the check makes the path match to its end.
    for (const QString& line : {QStringLiteral("SITE CHMOD 4755 %1/setuid.cgi").arg(remote),
             QStringLiteral("SITE CHMOD 755 %1/index.php").arg(remote),
             QStringLiteral("SITE CHMOD 600 %1/image/%2").arg(remote, kStoreFilesCyrillic)})
        EXPECT_TRUE(log.contains(line + u'\n')) << line.toStdString();
    EXPECT_EQ(storeFilesMode(scriptedDisk + QStringLiteral("/setuid.cgi")), 04755);
    // This folder lies outside the two that TearDown() empties.
    QDir(scriptedDisk).removeRecursively();
}

// The check is made on three sides: what lies on the disk, what the error log says and which files
// were requested from the server.
TEST_F(StoreFiles, ListedNamesThatWouldLeaveTheFolderAreRefused)
{
    // The scripted server's "escape" folder lists "../escape", "sub/inner.txt"
    // and ".." beside its one real file.
    const qsizetype before = FaultLog().size();
    TBackupFTPData backup(storeFilesSetUp(storeFilesScripted()));
    backup.Execute(QStringLiteral("/escape"), backup_);

    // backup_ lies directly in local_, so a file written as "../escape" would appear here beside
    // it.
    EXPECT_EQ(storeFilesEntries(local_.path()), QStringList{QStringLiteral("backup")});
    EXPECT_EQ(storeFilesEntries(backup_),
        (QStringList{QStringLiteral("Permission&&Links.txt"), QStringLiteral("kept.txt")}));
    EXPECT_EQ(ReadAll(backup_ + QStringLiteral("/kept.txt")), QByteArray("kept"));
    EXPECT_EQ(ReadAll(backup_ + QStringLiteral("/Permission&&Links.txt")),
        QByteArray("kept.txt=-rw-r--r--\r\n"));
    // Three listed names are bad but only two are reported: the entry ".." is passed over without
    // an error.
    ASSERT_EQ(backup.ErrorLog().size(), 2) << backup.ErrorLog().join(u'\n').toStdString();
    EXPECT_TRUE(backup.ErrorLog()[0].contains(QLatin1String("\"../escape\"")));
    EXPECT_TRUE(backup.ErrorLog()[1].contains(QLatin1String("\"sub/inner.txt\"")));
    // Nothing but the real file was asked for.
    QStringList retrieved;
    for (const QString& line : FaultLog().mid(before).split(u'\n'))
        if (line.contains(QLatin1String(" RETR ")) && line.contains(QLatin1String("escape")))
            retrieved.append(line.section(u' ', 1));
    EXPECT_EQ(retrieved, QStringList{QStringLiteral("RETR /escape/kept.txt")});
}

// Covers a link to a file, a link to a folder and, one level down, a link whose target does not
// exist. The targets lie outside the source folder, so following one would upload files that are
// not part of the backup.
TEST_F(StoreFiles, RestoreUploadsNoLocalLink)
{
    const QString source = local_.filePath(QStringLiteral("source"));
    const QString outside = local_.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteAll(source + QStringLiteral("/real.txt"), "real");
    WriteAll(source + QStringLiteral("/sub/inner.txt"), "inner");
    WriteAll(outside + QStringLiteral("/secret.txt"), "secret");
    ASSERT_TRUE(QFile::link(
        outside + QStringLiteral("/secret.txt"), source + QStringLiteral("/file-link.txt")));
    ASSERT_TRUE(QFile::link(outside, source + QStringLiteral("/folder-link")));
    ASSERT_TRUE(QFile::link(
        outside + QStringLiteral("/gone.txt"), source + QStringLiteral("/sub/broken-link.txt")));

    TRestoreFTPData restore(storeFilesSetUp(storeFilesVsftpd()));
    restore.Execute(restored_, source);

    const QString onDisk = jail_ + restored_;
    EXPECT_EQ(storeFilesEntries(onDisk),
        (QStringList{QStringLiteral("real.txt"), QStringLiteral("sub")}));
    EXPECT_EQ(storeFilesEntries(onDisk + QStringLiteral("/sub")),
        QStringList{QStringLiteral("inner.txt")});
    EXPECT_EQ(ReadAll(onDisk + QStringLiteral("/real.txt")), QByteArray("real"));
    const QString errors = restore.ErrorLog().join(u'\n');
    // One error for each link. The restore goes on after them, since both real files arrive.
    EXPECT_EQ(restore.ErrorLog().size(), 3) << errors.toStdString();
    for (const char* link : {"file-link.txt", "folder-link", "broken-link.txt"})
        EXPECT_TRUE(errors.contains(QLatin1String(link))) << link;
    // real.txt and sub/inner.txt; the links are left out of the total as well as of the processed
    // files.
    EXPECT_EQ(restore.CurrentCount(), 2);
    EXPECT_EQ(restore.CurrentProcessed(), 2);
}

TEST_F(StoreFiles, RestoreNamesTheFolderTheServerWouldNotMake)
{
    // The scripted server's "tbnomkd" may store files but make no folder.
    const QString remote = QStringLiteral("/store-files-nomkd-%1").arg(::getpid());
    const QString onDisk = Env("TB_TEST_FTP_FAULT_ROOT") + QStringLiteral("/tbnomkd") + remote;
    // Made directly on the disk, because this account could not make its own target folder.
    ASSERT_TRUE(QDir().mkpath(onDisk));
    const QString source = local_.filePath(QStringLiteral("source"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/image")));
    WriteAll(source + QStringLiteral("/index.php"), "index");
    WriteAll(source + QStringLiteral("/image/logo.png"), "logo");

    TRestoreFTPData restore(storeFilesSetUp(FaultSettings(QStringLiteral("tbnomkd"))));
    restore.Execute(remote, source);
    // The file beside the refused folder still has to arrive, so the refusal must not stop the
    // restore.
    EXPECT_EQ(storeFilesEntries(onDisk), QStringList{QStringLiteral("index.php")});
    // One error for the folder and none for logo.png inside it.
    ASSERT_EQ(restore.ErrorLog().size(), 1);
    EXPECT_TRUE(restore.ErrorLog()[0].contains(QLatin1String("\"image\"")))
        << restore.ErrorLog()[0].toStdString();
    QDir(onDisk).removeRecursively();
}

// Runs the same backup twice against a filled folder: unconfirmed it must throw and leave the
// folder as it was, confirmed it must replace the contents.
TEST_F(StoreFiles, NonEmptyTargetIsEmptiedOnlyWithTheConfirmation)
{
    MakeShop();
    // Creates the backup folder along with "older", which makes the target non-empty.
    ASSERT_TRUE(QDir().mkpath(backup_ + QStringLiteral("/older")));
    WriteAll(backup_ + QStringLiteral("/older/keep.txt"), "keep");

    TBackupFTPData refused(storeFilesSetUp(storeFilesVsftpd()));
    try {
        refused.Execute(shop_, backup_);
        // Reached only when Execute() did not throw; without it an accepted folder would go
        // unnoticed here.
        ADD_FAILURE() << "a non-empty folder was accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionText(e),
            QStringLiteral("The folder \"%1\" is not empty").arg(QDir::cleanPath(backup_)));
    }
    // The refusal has to come before anything is deleted or copied.
    EXPECT_EQ(storeFilesEntries(backup_), QStringList{QStringLiteral("older")});
    EXPECT_EQ(ReadAll(backup_ + QStringLiteral("/older/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(refused.CurrentProcessed(), 0);

    // With the yes; names to leave out in any letter case, and one by its
    // path below the base folder.
    TBackupFTPData confirmed(storeFilesSetUp(storeFilesVsftpd()));
    confirmed.SetClearTargetConfirmed(true);
    confirmed.SetIgnoreList({QStringLiteral("CONFIG.PHP"), QStringLiteral("system/storage")});
    confirmed.Execute(shop_, backup_);
    EXPECT_TRUE(confirmed.ErrorLog().isEmpty()) << confirmed.ErrorLog().join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(backup_ + QStringLiteral("/older")));
    EXPECT_EQ(ReadAll(backup_ + QStringLiteral("/index.php")),
        ReadAll(jail_ + shop_ + QStringLiteral("/index.php")));
    EXPECT_FALSE(QFileInfo::exists(backup_ + QStringLiteral("/config.php")));
    // An ignored file must leave no line in the permission text either; a later restore would
    // otherwise find a mode without its file.
    EXPECT_FALSE(
        ReadAll(backup_ + QStringLiteral("/Permission&&Links.txt")).contains("config.php"));
    // storage is the only entry of system, so with it left out the folder is made but stays empty,
    // without a permission file.
    EXPECT_TRUE(storeFilesEntries(backup_ + QStringLiteral("/system")).isEmpty());
}

// Two files show the two outcomes: one upload succeeds on a second try, the other fails for good.
// The recorded commands then prove that at no point was the old file removed first.
TEST_F(StoreFiles, RefusedUploadKeepsTheOldFileUntilTheNewOneIsComplete)
{
    // The scripted server refuses the first store of "refuse-once-..." and
    // every store of "refuse-always-...", before any data arrives.
    const QString remote = QStringLiteral("/store-files-retry-%1").arg(::getpid());
    const QString onDisk = Env("TB_TEST_FTP_FAULT_ROOT") + QStringLiteral("/tbuser") + remote;
    QDir(onDisk).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(onDisk));
    const QString source = local_.filePath(QStringLiteral("source"));
    ASSERT_TRUE(QDir().mkpath(source));
    for (const char* name : {"refuse-once-a.txt", "refuse-always-b.txt"}) {
        // The same name with different contents on each side, so the contents show which version
        // survived.
        WriteAll(onDisk + u'/' + QLatin1String(name), "old");
        WriteAll(source + u'/' + QLatin1String(name), "new");
    }

    const qsizetype before = FaultLog().size();
    TRestoreFTPData restore(storeFilesSetUp(storeFilesScripted()));
    restore.Execute(remote, source);

    EXPECT_EQ(ReadAll(onDisk + QStringLiteral("/refuse-once-a.txt")), QByteArray("new"));
    EXPECT_EQ(ReadAll(onDisk + QStringLiteral("/refuse-always-b.txt")), QByteArray("old"));
    // No temporary copy is left behind.
    EXPECT_EQ(storeFilesEntries(onDisk),
        (QStringList{QStringLiteral("refuse-always-b.txt"), QStringLiteral("refuse-once-a.txt")}));
    // Only the upload that failed for good is reported; the one that went through on the retry
    // leaves no error.
    ASSERT_EQ(restore.ErrorLog().size(), 1) << restore.ErrorLog().join(u'\n').toStdString();
    // A file that could not be stored still counts as processed.
    EXPECT_EQ(restore.CurrentProcessed(), 2);

    // The old file was never deleted: the new one came under another name
    // and was renamed over it.
    QStringList sent;
    // Taking the lines session by session keeps the commands of one connection next to each other,
    // which the look at the line before RNTO depends on.
    for (const QStringList& session : FaultSessionsSince(before))
        for (const QString& line : session)
            if (line.contains(remote))
                sent.append(line);
    // A folder without a permission file: no mode is set.
    EXPECT_TRUE(sent.filter(QStringLiteral("SITE CHMOD")).isEmpty())
        << sent.join(u'\n').toStdString();
    const QString once = remote + QStringLiteral("/refuse-once-a.txt");
    EXPECT_FALSE(sent.contains(QStringLiteral("DELE ") + once)) << sent.join(u'\n').toStdString();
    EXPECT_FALSE(
        sent.contains(QStringLiteral("DELE ") + remote + QStringLiteral("/refuse-always-b.txt")));
    const qsizetype rename = sent.indexOf(QStringLiteral("RNTO ") + once);
    // The rename needs at least two lines before it, the STOR and the RNFR. A missing RNTO gives
    // -1 and fails here too, before sent[rename - 1] is read.
    ASSERT_GT(rename, 1) << sent.join(u'\n').toStdString();
    const QString from = sent[rename - 1];
    // The new contents travel under a hidden name in the same folder: a dot, the file's name,
    // another dot and an ending the test leaves open.
    EXPECT_TRUE(
        from.startsWith(QStringLiteral("RNFR ") + remote + QStringLiteral("/.refuse-once-a.txt.")))
        << from.toStdString();
    // mid(5) cuts off "RNFR " and leaves the temporary path, which must have been stored before
    // the rename.
    EXPECT_TRUE(sent.mid(0, rename).contains(QStringLiteral("STOR ") + from.mid(5)));
    QDir(onDisk).removeRecursively();
}

// The very first notice sets the cancel flag, and it must come before any entry is handled for the
// counter to stay at 0.
TEST_F(StoreFiles, CancelDuringTheCountHandlesNoEntry)
{
    MakeShop();
    TBackupFTPData backup(storeFilesSetUp(storeFilesVsftpd()));
    backup.SetOnWork([](TBaseBackupRestoreFTPData* ASender) { ASender->SetCancelProcess(true); });
    backup.Execute(shop_, backup_);
    EXPECT_EQ(backup.CurrentProcessed(), 0);
    // Holds whether the folder was made or not, since a missing one lists as empty too.
    EXPECT_TRUE(storeFilesEntries(backup_).isEmpty());
    // A cancel is not an error and must not be logged as one.
    EXPECT_TRUE(backup.ErrorLog().isEmpty()) << backup.ErrorLog().join(u'\n').toStdString();
}

// The result is a decimal number whose digits read like the octal mode: rwxr-xr-x gives 755, not
// the octal 0755 used for the disk modes above, which is 493.
TEST(BackupRestoreFTPData, PermissionNumbersOfTheListedLetters)
{
    // The letters come without the leading file type, so the owner's r is at the first position.
    struct TCase {
        const char* letters;
        int number;
    };
    // A small s or t stands for the special bit together with x, a capital one for the bit alone:
    // rwsr-xr-x is 4000 + 755 = 4755, rwSr--r-- is 4000 + 644 = 4644. In xwrxwrxwr only the three
    // w stand in their own places, which gives 222, and text after the ninth letter is ignored.
    for (const TCase& c : {TCase{"rwxr-xr-x", 755}, TCase{"rw-r--r--", 644},
             TCase{"rwsr-xr-x", 4755}, TCase{"rwSr--r--", 4644}, TCase{"rwxr-sr-x", 2755},
             TCase{"rwxr-Sr--", 2744}, TCase{"rwxrwxrwt", 1777}, TCase{"rw-rw-rwT", 1666},
             TCase{"rwsrwsrwt", 7777}, TCase{"r-x------", 500}, TCase{"---------", 0},
             // Short, long, upper-case and shuffled texts: letters count
             // only at their own positions.
             TCase{"rw", 600}, TCase{"rwxrwxrwx:../target", 777}, TCase{"RWXRWXRWX", 0},
             TCase{"xwrxwrxwr", 222}, TCase{"", 0}})
        EXPECT_EQ(TBaseBackupRestoreFTPData::PermissionNumber(QLatin1String(c.letters)), c.number)
            << c.letters;
}

// Writes a list, compares the bytes, reads it back and looks names up in it; then reads a file in
// the older encoding.
TEST(BackupRestoreFTPData, PermissionFileIsUtf8AndReadsWindows1252)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Permission&&Links.txt"));
    // The names are chosen for the lookup: one with Cyrillic letters, one that contains "="
    // itself, one that is the beginning of another, a link with its target and an entry with an
    // empty value.
    const QStringList lines = {QStringLiteral("Дом.jpg=-rw-------"),
        QStringLiteral("a=b=-rw-r--r--"), QStringLiteral("a=-rwxr-xr-x"),
        QStringLiteral("current=lrwxrwxrwx:image"), QStringLiteral("dos-entry=")};
    TBaseBackupRestoreFTPData::WritePermissionList(file, lines);
    // Every line ends in CR LF, the last one included.
    EXPECT_EQ(ReadAll(file),
        QStringLiteral("Дом.jpg=-rw-------\r\na=b=-rw-r--r--\r\na=-rwxr-xr-x\r\n"
                       "current=lrwxrwxrwx:image\r\ndos-entry=\r\n")
            .toUtf8());
    EXPECT_EQ(TBaseBackupRestoreFTPData::ReadPermissionList(file), lines);

    struct TValueCase {
        QString name;
        QString value;
    };
    // Looking up "a" must not stop at the earlier line "a=b=-rw-r--r--" and return "b=-rw-r--r--".
    // The name matches in any letter case, Cyrillic included. An empty value and a missing name
    // both compare equal to QString(), so this table does not tell them apart.
    for (const TValueCase& c : {TValueCase{QStringLiteral("дОМ.JPG"), QStringLiteral("-rw-------")},
             TValueCase{QStringLiteral("a=b"), QStringLiteral("-rw-r--r--")},
             TValueCase{QStringLiteral("a"), QStringLiteral("-rwxr-xr-x")},
             TValueCase{QStringLiteral("current"), QStringLiteral("lrwxrwxrwx:image")},
             TValueCase{QStringLiteral("dos-entry"), QString()},
             TValueCase{QStringLiteral("missing"), QString()}})
        EXPECT_EQ(TBaseBackupRestoreFTPData::PermissionValue(lines, c.name), c.value)
            << c.name.toStdString();

    // A file of the older form: the ANSI code page of a western desktop.
    WriteAll(file, QByteArray("caf\xE9.php=-rwxr-xr-x\r\n\x80uro\x96list.txt=-rw-r--r--\r\n"));
    // The three high bytes are not valid UTF-8 where they stand, so the text has to be read as
    // Windows-1252. 0x80 and 0x96 are the euro sign and the dash only there; in Latin-1 they would
    // be control characters.
    EXPECT_EQ(TBaseBackupRestoreFTPData::ReadPermissionList(file),
        (QStringList{
            QStringLiteral("café.php=-rwxr-xr-x"), QStringLiteral("€uro–list.txt=-rw-r--r--")}));
}

}  // namespace

}  // namespace tb::transfertest
