// Restoring the sample shop to its first state: the shop as the user left
// it is kept (script and pictures) before the sample comes back, and only a
// sandbox profile is ever restored over.
#include "db/SampleShopReset.h"
#include "automation/SampleDatabaseFiles.h"
#include "automation/SampleDatabaseRestorer.h"

#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb {

namespace {

// A file that cannot be opened and an empty file both give an empty array. The tests therefore
// compare with content that is not empty, so a missing file cannot pass for a match.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the content of an existing file. The file is closed when the function returns, so the
// data is on hand for whoever reads it next.
bool writeFile(const QString& path, const QByteArray& data)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Relative to a picture folder, so the same name finds the picture in the profile's cache and in
// the backup.
const QString kMugPicture = QStringLiteral("catalog/sample/products/hl-mug-01.png");

}  // namespace

class SampleShopReset : public StoreConnectionTest {
protected:
    // The base fixture comes first here and last in TearDown, so the restorer is registered only
    // while the base set-up is in place.
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        RegisterSampleDatabaseRestorer();
    }
    void TearDown() override
    {
        // The registration is global to the process; clearing it keeps it from reaching tests that
        // run later.
        SetSampleDatabaseRestorer(nullptr);
        StoreConnectionTest::TearDown();
    }
    // Adds a profile for the given database and marks it as a sandbox. The last test creates its
    // profile without this mark and expects to be refused.
    TConfigItem* sandbox(const QString& ADatabase)
    {
        TConfigItem* item = profile(QStringLiteral("Sandbox (Sample Data)"), ADatabase);
        item->SetIsSandbox(true);
        return item;
    }
};

TEST_F(SampleShopReset, KeepsTheShopAsItWasThenGivesTheFirstStateBack)
{
    tb::test::ScratchDatabase db(QStringLiteral("reset"));
    sandbox(db.name());
    auto connection = connectionFor(QStringLiteral("Sandbox (Sample Data)"));
    // A plain restore, not a reset, sets the first state that the later checks compare with.
    ASSERT_TRUE(connection->RestoreSampleData()) << connection->LastConnectionError().toStdString();
    const QString pictures = ProfileImageCacheFolder(QStringLiteral("Sandbox (Sample Data)"));
    const QByteArray mug = readAll(pictures + kMugPicture);
    // Makes sure there is a real picture to compare with; otherwise two unreadable files would
    // count as equal at the end.
    ASSERT_TRUE(mug.startsWith("\x89PNG")) << (pictures + kMugPicture).toStdString();
    const QString firstQuantity =
        db.scalar(QStringLiteral("SELECT SUM(quantity) FROM oc_product")).toString();

    // The user's own work: changed rows, a table of their own, a picture.
    db.exec(QStringLiteral("UPDATE oc_product SET quantity = 777"));
    // A table the sample does not have shows two things: the backup takes in more than the
    // sample's own tables, and the reset removes what it did not bring.
    db.exec(QStringLiteral("CREATE TABLE my_notes (note VARCHAR(40))"));
    db.exec(QStringLiteral("INSERT INTO my_notes VALUES ('glaze test 14')"));
    ASSERT_TRUE(writeFile(pictures + QStringLiteral("catalog/mine/kiln.png"), "my kiln"));
    // Overwrites one of the sample's pictures, so the edited version must turn up in the backup
    // and the first version in the cache.
    ASSERT_TRUE(writeFile(pictures + kMugPicture, "edited mug"));

    const TSampleShopReset reset = ResetSampleShop(*connection);
    ASSERT_TRUE(reset.Restored) << reset.Error.toStdString();

    // Kept: the script holds the user's table and rows, the folder their pictures.
    EXPECT_TRUE(reset.BackupFile.startsWith(SampleShopBackupFolder()));
    const QByteArray script = readAll(reset.BackupFile);
    EXPECT_TRUE(script.contains("my_notes")) << reset.BackupFile.toStdString();
    EXPECT_TRUE(script.contains("glaze test 14"));
    EXPECT_TRUE(script.contains("777"));
    // PicturesFolder comes without a closing slash, unlike the cache folder above, so one is added
    // before the relative name.
    EXPECT_EQ(readAll(reset.PicturesFolder + QStringLiteral("/catalog/mine/kiln.png")), "my kiln");
    EXPECT_EQ(readAll(reset.PicturesFolder + QLatin1Char('/') + kMugPicture), "edited mug");

    // Back: the sample's rows and pictures only.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SUM(quantity) FROM oc_product")).toString(),
        firstQuantity);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'my_notes'"))
                  .toInt(),
        0);
    EXPECT_EQ(readAll(pictures + kMugPicture), mug);
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("catalog/mine/kiln.png")));
    // The caller's own connection must still be usable after its database was replaced.
    EXPECT_TRUE(connection->Connected());

    // A second reset straight after keeps a second backup beside the first.
    const TSampleShopReset again = ResetSampleShop(*connection);
    ASSERT_TRUE(again.Restored) << again.Error.toStdString();
    // The two resets can fall within moments of each other, so the names must differ even then, or
    // the second backup would overwrite the first.
    EXPECT_NE(again.BackupFile, reset.BackupFile);
    EXPECT_TRUE(QFileInfo::exists(reset.BackupFile));
}

TEST_F(SampleShopReset, AMissingDatabaseIsMadeWithNothingToKeep)
{
    tb::test::ScratchDatabase db(QStringLiteral("resetnew"));
    // Only the database goes; the profile made next still points to its name.
    db.exec(QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
    sandbox(db.name());
    auto connection = connectionFor(QStringLiteral("Sandbox (Sample Data)"));
    const TSampleShopReset reset = ResetSampleShop(*connection);
    ASSERT_TRUE(reset.Restored) << reset.Error.toStdString();
    EXPECT_TRUE(reset.BackupFile.isEmpty());
    EXPECT_TRUE(reset.PicturesFolder.isEmpty());
    // A new connection is needed, since dropping a database leaves the session that had it
    // selected without a default database.
    tb::test::RawConnection check(db.name());
    EXPECT_GE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), 100);
}

TEST_F(SampleShopReset, AShopThatIsNotTheSandboxIsNeverRestoredOver)
{
    tb::test::ScratchDatabase db(QStringLiteral("resetshop"));
    db.exec(QStringLiteral("CREATE TABLE oc_product (product_id INT PRIMARY KEY, quantity INT)"));
    db.exec(QStringLiteral("INSERT INTO oc_product VALUES (1, 5)"));
    profile(QStringLiteral("my shop"), db.name());
    auto connection = connectionFor(QStringLiteral("my shop"));
    const TSampleShopReset reset = ResetSampleShop(*connection);
    EXPECT_FALSE(reset.Restored);
    EXPECT_FALSE(reset.Error.isEmpty());
    EXPECT_TRUE(reset.BackupFile.isEmpty());
    // The single row put in above is still the only one, so the refusal came before the table was
    // touched.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), 1);
}

}  // namespace tb
