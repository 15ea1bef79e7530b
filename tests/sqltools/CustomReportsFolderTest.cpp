// The reports root: which folders are reports, the relation a folder's
// settings give (the newer key first, then the older ones in their order),
// the built-in set unpacked only into a data folder without a root, and an
// archive entry that would land outside the root.

#include "sqltools/CustomReportsFolder.h"
#include "platform/libzip/ZipArchive.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// QFile creates a file but no folder, so the parent folders are made first and a caller can name a
// report folder that does not exist yet. A failed ASSERT_TRUE leaves this helper, not the calling
// test, which runs on with the failure recorded.
void WriteFolderTestFile(const QString& AFileName, const QByteArray& AText)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(AText);
}

}  // namespace

TEST(CustomReportsFolder, TheRelationComesFromReportRelationOrElseTheOlderKeysInTheirOrder)
{
    // ReportRelation decides by being present, not by its value: 0 beside OrdersRelatedReport=1
    // gives no relation. Without it the older keys are tried as products, orders, customers, and
    // one set to 0 is passed over, so products 0 with customers 1 gives customers. The row in
    // small letters shows that section and key names match in either case.
    const struct {
        const char* ini;  // null: no settings.ini
        TCustomReportRelation relation;
    } cases[] = {
        {nullptr, crrNoRelation},
        {"", crrNoRelation},
        {"[Default]\r\nReportRelation=2\r\nProductsRelatedReport=1\r\n", crrCustomersRelation},
        {"[Default]\r\nReportRelation=0\r\nOrdersRelatedReport=1\r\n", crrNoRelation},
        {"[Default]\r\nProductsRelatedReport=1\r\nOrdersRelatedReport=1\r\n", crrProductsRelation},
        {"[Default]\r\nOrdersRelatedReport=1\r\nCustomersRelatedReport=1\r\n", crrOrdersRelation},
        {"[Default]\r\nProductsRelatedReport=0\r\nCustomersRelatedReport=1\r\n",
            crrCustomersRelation},
        {"[default]\r\nreportrelation=3\r\n", crrOrdersRelation},
        // Out of range or not a number: no relation rather than a made-up one.
        {"[Default]\r\nReportRelation=7\r\nProductsRelatedReport=1\r\n", crrNoRelation},
        {"[Default]\r\nReportRelation=two\r\n", crrNoRelation},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        // A new numbered folder for each row, the first being 1, keeps the settings.ini of one row
        // from being read by the next.
        const QString folder = dir.filePath(QString::number(++n));
        QDir().mkpath(folder);
        if (c.ini)
            WriteFolderTestFile(folder + QStringLiteral("/settings.ini"), c.ini);
        EXPECT_EQ(ReadReportRelation(folder), c.relation) << (c.ini ? c.ini : "no file");
    }
}

TEST(CustomReportsFolder, ListsTheFoldersWithAllowedNamesAndSortsThoseOfARelation)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Custom_Reports/");
    // Three of these are legal folder names on Linux that the listing has to leave out: the one
    // with a leading dot, the one with a tab and the one made of dots.
    for (const QString& name : {QStringLiteral("beta"), QStringLiteral("Alpha"),
             QStringLiteral("gamma"), QStringLiteral(".hidden"), QStringLiteral("tab\tname"),
             QStringLiteral("..."), QStringLiteral("Émile")})
        ASSERT_TRUE(QDir().mkpath(root + name)) << qPrintable(name);
    WriteFolderTestFile(root + QStringLiteral("a file.sql"), "SELECT 1");
    for (const QString& name :
        {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("Émile")})
        WriteFolderTestFile(
            root + name + QStringLiteral("/settings.ini"), "[Default]\r\nReportRelation=3\r\n");
    // The tab folder gets the same relation as accepted ones, so its absence from the orders list
    // below shows that the name rule holds for the lookup by relation too.
    WriteFolderTestFile(
        root + QStringLiteral("tab\tname/settings.ini"), "[Default]\r\nReportRelation=3\r\n");

    QStringList all = GetCustomReportsList(root);
    // Sorting here leaves the order of GetCustomReportsList open, while the results of
    // GetCustomReportsByRelation are compared as they come, so their order is part of the check.
    // By character code Alpha comes before beta, and Émile last.
    all.sort();
    EXPECT_EQ(all,
        (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
            QStringLiteral("Émile")}));
    EXPECT_EQ(GetCustomReportsByRelation(crrOrdersRelation, root),
        (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Émile")}));
    // gamma has no settings.ini, which counts as no relation and not as a folder to skip.
    EXPECT_EQ(
        GetCustomReportsByRelation(crrNoRelation, root), QStringList{QStringLiteral("gamma")});
    EXPECT_TRUE(GetCustomReportsList(dir.path() + QStringLiteral("/missing/")).isEmpty());
}

TEST(CustomReportsFolder, TheBuiltInSetFillsOnlyADataFolderWithoutARoot)
{
    const QByteArray archive = BuiltInCustomReportsArchive();
    QTemporaryDir dir;
    const QString fresh = dir.path() + QStringLiteral("/fresh");
    ASSERT_TRUE(ExtractCustomReports(fresh, archive));
    const QString root = fresh + QStringLiteral("/Custom_Reports/");
    // The total matches the groups below, 2 + 4 + 2 + 5 = 13, so no built-in report is missing
    // from them or counted in two.
    EXPECT_EQ(GetCustomReportsList(root).size(), 13);
    // Nothing of the unpacking is left beside the root.
    EXPECT_EQ(QDir(fresh).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("Custom_Reports")});

    const struct {
        TCustomReportRelation relation;
        QStringList names;
    } relations[] = {
        {crrNoRelation, {QStringLiteral("Best Viewed Products"), QStringLiteral("Invoice")}},
        {crrProductsRelation,
            {QStringLiteral("Barcode Labels (Sample Report)"),
                QStringLiteral("Best Sellers by Manufacturer (Sample Report)"),
                QStringLiteral("Product List (Sample Report)"),
                QStringLiteral("Product List by Manufacturers (Sample Report)")}},
        {crrCustomersRelation,
            {QStringLiteral("Best Customers - Timeline (Sample Report)"),
                QStringLiteral("Customers Report (Sample Report)")}},
        {crrOrdersRelation,
            {QStringLiteral("Orders - Detailed (Sample Report)"),
                QStringLiteral("Orders - Products (Sample Report)"),
                QStringLiteral("Orders Report (Sample Report)"), QStringLiteral("Receipt_58"),
                QStringLiteral("Receipt_80")}},
    };
    for (const auto& r : relations)
        EXPECT_EQ(GetCustomReportsByRelation(r.relation, root), r.names) << r.relation;
    // The query files keep their byte-order mark.
    QFile invoice(root + QStringLiteral("Invoice/order_product.sql"));
    ASSERT_TRUE(invoice.open(QIODevice::ReadOnly));
    EXPECT_TRUE(invoice.readAll().startsWith("\xEF\xBB\xBF"));

    // An existing root, also an empty one, is left as it is.
    const QString emptyRoot = dir.path() + QStringLiteral("/empty/Custom_Reports");
    ASSERT_TRUE(QDir().mkpath(emptyRoot));
    EXPECT_FALSE(ExtractCustomReports(dir.path() + QStringLiteral("/empty"), archive));
    EXPECT_TRUE(QDir(emptyRoot).isEmpty());
    // One file is taken out of a complete root and stays gone after the second call: what counts
    // is whether the root exists, not whether its files are all there.
    QFile::remove(root + QStringLiteral("Invoice/report.fr3"));
    EXPECT_FALSE(ExtractCustomReports(fresh, archive));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("Invoice/report.fr3")));

    // At start, the program's data folder (the test's XDG data home).
    test::PrivateSettingsHome home;
    // This call takes no folder, so home has to be set up before it; otherwise the set could go to
    // the real data folder of the account running the tests.
    ExtractCustomReportsIfNeed();
    EXPECT_TRUE(QFile::exists(GetCustomReportsDir() + QStringLiteral("Invoice/report.fr3")))
        << qPrintable(GetCustomReportsDir());
    EXPECT_TRUE(GetCustomReportsDir().startsWith(home.path()));
}

TEST(CustomReportsFolder, AnArchiveEntryOutsideTheRootUnpacksNothing)
{
    QTemporaryDir dir;
    const QString zipName = dir.filePath(QStringLiteral("bad.zip"));
    {
        // The harmless entry comes first, so code that wrote the entries one by one and stopped at
        // the bad one would leave the Good folder behind and fail the checks below.
        TZipWriter writer(zipName);
        writer.AddData(QStringLiteral("Custom_Reports/Good/default.sql"), "SELECT 1");
        writer.AddData(QStringLiteral("Custom_Reports/../../escaped.txt"), "x");
        writer.Close();
    }
    QFile zip(zipName);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    // Two levels below the temporary folder: from data/inner/Custom_Reports the two steps up lead
    // to data/escaped.txt, which is still inside what the test cleans up.
    const QString dataDir = dir.path() + QStringLiteral("/data/inner");
    EXPECT_ANY_THROW(ExtractCustomReports(dataDir, zip.readAll()));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/data/escaped.txt")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("/Custom_Reports")));
    EXPECT_TRUE(QDir(dataDir).isEmpty());
}

}  // namespace tb

namespace tb {

TEST(CustomReportsFolder, NamesThatWouldLeaveTheRootOrMeetAnotherReportAreRefused)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Custom_Reports/"));
    QDir().mkpath(root + QStringLiteral("Invoice"));
    WriteFolderTestFile(root + QStringLiteral("notes.txt"), "x");
    // The question and the call itself must agree, so the loop tries both. INVOICE and notes.TXT
    // show that a clash ignores letter case and that a plain file takes a name too. The backslash
    // is refused although Linux allows it in a name.
    for (const char* name : {"a/b", "..", ".hidden", "../escape", "a\\b", "tab\there",
             "line\nbreak", "Invoice", "INVOICE", "notes.TXT", "", "  "}) {
        const QString text = QString::fromUtf8(name);
        EXPECT_FALSE(CanCreateReportFolder(root, text)) << name;
        EXPECT_THROW(CreateReportFolder(root, text), ECustomReportFolderError) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escape"))));
    EXPECT_TRUE(CanCreateReportFolder(root, QStringLiteral("Invoice (copy)")));
    // Its own name in other letters is free for the folder being renamed only.
    EXPECT_TRUE(CanCreateReportFolder(root, QStringLiteral("invoice"), QStringLiteral("Invoice")));
    // A change of letter case alone must go through, and the listing then shows one folder under
    // the new spelling.
    RenameReportFolder(root, QStringLiteral("Invoice"), QStringLiteral("invoice"));
    EXPECT_EQ(GetCustomReportsList(root), QStringList{QStringLiteral("invoice")});
    // Only report folders of the root are renamed or deleted.
    EXPECT_THROW(RenameReportFolder(root, QStringLiteral(".."), QStringLiteral("x")),
        ECustomReportFolderError);
    // This path leads back to the root itself, so a delete that merely resolved it would remove
    // all the reports.
    EXPECT_THROW(
        DeleteReportFolder(root, QStringLiteral("../Custom_Reports")), ECustomReportFolderError);
    EXPECT_THROW(DeleteReportFolder(root, QStringLiteral("missing")), ECustomReportFolderError);
    EXPECT_TRUE(QFileInfo(root).isDir());
}

TEST(CustomReportsFolder, DeletingAReportRemovesItsOwnFilesAndNoFileALinkPointsTo)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Custom_Reports/"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    WriteFolderTestFile(outside + QStringLiteral("/keep.sql"), "SELECT 1");
    const QString report = root + QStringLiteral("Old report");
    WriteFolderTestFile(report + QStringLiteral("/default.sql"), "SELECT 2");
    WriteFolderTestFile(report + QStringLiteral("/pictures/logo.png"), "png");
    // A plain QDir listing passes over hidden files, and one left behind would keep the folder
    // from being removed.
    WriteFolderTestFile(report + QStringLiteral("/.hidden"), "h");
    // A delete that followed this link or the next one would reach keep.sql in the outside folder.
    ASSERT_TRUE(QFile::link(outside, report + QStringLiteral("/linked folder")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/keep.sql"), report + QStringLiteral("/linked.sql")));
    // A report that is itself a link goes as the link.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("Linked report")));

    DeleteReportFolder(root, QStringLiteral("Old report"));
    DeleteReportFolder(root, QStringLiteral("Linked report"));
    EXPECT_FALSE(QFileInfo::exists(report));
    // isSymLink looks at the link itself, while exists would follow it to its target.
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("Linked report")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.sql")));
    EXPECT_TRUE(GetCustomReportsList(root).isEmpty());
}

}  // namespace tb
