// The upgrade steps at start-up on real folders: report refresh with dated
// backups and the layout files of the shop step.

#include "support/ModelTestSupport.h"

#include "model/VersionManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Drives the start-up upgrade check over real folders inside a temporary directory. SetUp lays out
// the stock reports and the user's, Start writes the remembered version and runs the check, and
// the tests then compare folder contents, file texts and the version remembered afterwards. A
// fixed date makes the names of the backup folders predictable. This key holds the remembered
// version, which Start writes and the check updates.
const QString kLast = QStringLiteral("LastManagerVersion");

void WriteFile(const QString& APath, const QByteArray& AData)
{
    // Opening a file for writing does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(APath).path());
    QFile f(APath);
    // A failed ASSERT leaves only this helper; the failure is recorded, but the calling test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AData);
}

// Files and folders are both listed, sorted by name, so whole lists can be compared and an
// unexpected entry fails the test too.
QStringList Entries(const QString& ADir)
{
    return QDir(ADir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

class VersionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        places.dataDir = dir.filePath(QStringLiteral("data"));
        places.stockReportsDir = dir.filePath(QStringLiteral("stock/Custom_Reports"));
        places.dockingDir = dir.filePath(QStringLiteral("data/DockingSettings"));
        places.today = QDate(2026, 12, 16);
        WriteFile(places.stockReportsDir + QStringLiteral("/Sales/report.fr3"), "stock sales");
        WriteFile(places.stockReportsDir + QStringLiteral("/Stock/report.fr3"), "stock stock");
        // Sales is on both sides with different text, Stock only among the stock reports and Mine
        // only here, so the outcome tells keeping, adding and replacing apart.
        WriteFile(Reports() + QStringLiteral("/Sales/report.fr3"), "my sales");
        WriteFile(Reports() + QStringLiteral("/Mine/report.fr3"), "my own");
    }
    QString Reports() const { return places.dataDir + QStringLiteral("/Custom_Reports"); }
    // Settings loaded from a registry of their own: an empty one makes this
    // the program's first run, a saved one a later run.
    void UseSettings(bool AFirstRun)
    {
        // The variable belongs to the whole process, so it points into the temporary folder only
        // during the save and load below.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("registry")).toUtf8());
        // Saved through a separate short-lived object, so the settings kept for the test can learn
        // of an earlier run only by loading.
        if (!AFirstRun)
            TCustomManagerSettings::Create<TManagerSettings>()->SaveToRegistry();
        settings = TCustomManagerSettings::Create<TManagerSettings>();
        settings->LoadFromRegistry();
        qputenv("XDG_CONFIG_HOME", oldConfig);
        ASSERT_EQ(settings->IsFirstAppRun(), AFirstRun);
    }
    void Start(const QString& ALast, const TVersion& ACurrent)
    {
        // Settings are made once per test, so further Starts reuse them. A test of the first run
        // must call UseSettings(true) beforehand, or a later run is assumed here.
        if (!settings)
            UseSettings(false);
        // Replaces what an earlier Start left behind, so each call chooses its own starting
        // version.
        settings->SetSettings(kLast, ALast);
        TVersionManager::CheckVersionChanges<TVersionManagerOC>(*settings, ACurrent, places);
    }

    // Deletes the whole tree when the test ends; as the first member it is destroyed last, after
    // the settings.
    QTemporaryDir dir;
    TVersionManagerPlaces places;
    std::unique_ptr<TManagerSettings> settings;
};

}  // namespace

TEST_F(VersionManagerTest, SameVersionChangesNothing)
{
    Start(QStringLiteral("1.14.0.3"), TVersion(1, 14, 0, 3));
    EXPECT_EQ(Entries(places.dataDir), QStringList{QStringLiteral("Custom_Reports")});
    // Stock is still absent: with an unchanged version not even a missing stock report is added.
    EXPECT_EQ(Entries(Reports()), (QStringList{QStringLiteral("Mine"), QStringLiteral("Sales")}));
}

TEST_F(VersionManagerTest, UpgradesKeepTheUsersReportsInDatedBackups)
{
    // Nothing remembered reads as 0.0: the first start after installing.
    Start(QString(), TVersion(1, 14, 0, 0));
    EXPECT_EQ(settings->GetSettings(kLast), QStringLiteral("1.14"));
    EXPECT_EQ(Entries(places.dataDir),
        (QStringList{
            QStringLiteral("Custom_Reports"), QStringLiteral("Custom_Reports_2026-12-16")}));
    // The stock set has replaced the user's folder: Stock has arrived, and Mine is now found in
    // the backup only.
    EXPECT_EQ(Entries(Reports()), (QStringList{QStringLiteral("Sales"), QStringLiteral("Stock")}));
    QFile kept(places.dataDir + QStringLiteral("/Custom_Reports_2026-12-16/Mine/report.fr3"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("my own"));

    // Two more upgrades on the same date find the plain backup name taken, so they add (1) and (2)
    // and leave the earlier backup in place.
    Start(QStringLiteral("1.14"), TVersion(1, 14, 1, 0));
    Start(QStringLiteral("1.14.1"), TVersion(1, 14, 2, 7));
    EXPECT_EQ(settings->GetSettings(kLast), QStringLiteral("1.14.2.7"));
    EXPECT_EQ(Entries(places.dataDir),
        (QStringList{QStringLiteral("Custom_Reports"), QStringLiteral("Custom_Reports_2026-12-16"),
            QStringLiteral("Custom_Reports_2026-12-16(1)"),
            QStringLiteral("Custom_Reports_2026-12-16(2)")}));
}

TEST_F(VersionManagerTest, FirstRunKeepsTheUsersReportsAndAddsTheMissingOnes)
{
    UseSettings(true);
    // The same versions as in the test above, which made a backup; the first-run state alone turns
    // the replacement into a merge.
    Start(QString(), TVersion(1, 14, 0, 0));
    EXPECT_EQ(Entries(places.dataDir), QStringList{QStringLiteral("Custom_Reports")});
    EXPECT_EQ(Entries(Reports()),
        (QStringList{QStringLiteral("Mine"), QStringLiteral("Sales"), QStringLiteral("Stock")}));
    QFile mine(Reports() + QStringLiteral("/Sales/report.fr3"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("my sales"));
}

TEST_F(VersionManagerTest, MissingStockReportsLeaveTheUsersFolderInPlace)
{
    QDir(places.stockReportsDir).removeRecursively();
    // An upgrade for which the reports would be refreshed, but without a source the user's folder
    // is neither moved away nor emptied.
    Start(QStringLiteral("1.13"), TVersion(1, 14, 0, 0));
    EXPECT_EQ(Entries(places.dataDir), QStringList{QStringLiteral("Custom_Reports")});
    EXPECT_EQ(Entries(Reports()), (QStringList{QStringLiteral("Mine"), QStringLiteral("Sales")}));
}

TEST_F(VersionManagerTest, LayoutsGoOnlyWhenTheUpgradeCrosses_1_13_1_15)
{
    struct Case {
        const char* from;
        TVersion to;
        bool deleted;
    };
    const Case cases[] = {
        {"1.13.1.10", TVersion(1, 13, 2, 0), true},
        {"1.13.1.15", TVersion(1, 13, 1, 16), true},
        {"1.13.1.16", TVersion(1, 14, 0, 0), false},
        {"1.13.1.15", TVersion(1, 13, 1, 15), false},
        {"1.12", TVersion(1, 13, 1, 15), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const QString orders = places.dockingDir + QStringLiteral("/fmOrders_ds.ini");
        const QString customers = places.dockingDir + QStringLiteral("/fmCustomers_ds.ini");
        const QString products = places.dockingDir + QStringLiteral("/fmProducts_ds.ini");
        // Written anew for each row, because an earlier row may have deleted two of them.
        for (const QString& f : {orders, customers, products})
            WriteFile(f, "[layout]");
        Start(QString::fromLatin1(c.from), c.to);
        EXPECT_EQ(QFileInfo::exists(orders), !c.deleted);
        EXPECT_EQ(QFileInfo::exists(customers), !c.deleted);
        // The products layout survives in every row: the step removes particular files, not the
        // folder's whole content.
        EXPECT_TRUE(QFileInfo::exists(products));
    }
}

}  // namespace tb
