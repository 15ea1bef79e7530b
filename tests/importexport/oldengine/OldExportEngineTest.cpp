// The older export engine over the test entity: a large export in portions
// by key with the chosen formats, the shape of the file with and without a
// header, the selection, and the earlier file kept when a container fails
// or the user cancels. The multi-value container's joining on its own.

#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "importexport/ExportContainers.h"
#include "importexport/RegionalDataConverter.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {

// Each test runs once per shop release given at the end of the suite, against a shop opened afresh
// in SetUp. Export() builds a new engine and returns its options ready for small changes,
// ExecuteExport() then writes export.csv in the test's directory, and FileText() reads that same
// file back. A test therefore changes options between Export() and ExecuteExport().
class OldExportEngineTest : public TestEntityShop, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override { OpenShop(GetParam()); }

    // The options of an export of name and stores to a file of the test.
    TTestManufacturerExport& Export(
        const QStringList& AFields = {QStringLiteral("name"), QStringLiteral("store_ids")})
    {
        // A new engine for each call, so options of an earlier case do not leak into the next. The
        // engine before it is destroyed here, and a reference taken from the previous call must
        // not be used any more.
        export_ = std::make_unique<TTestManufacturerExport>();
        TExportBaseOptions& o = export_->BaseOptions();
        o.FileName = dir_.path() + QStringLiteral("/export.csv");
        o.FieldList = AFields;
        // The labels equal the field names, which is why the expected header lines below read like
        // the field list.
        o.FieldLabelList = AFields;
        o.DelimiterSettings = TDelimeterSetting::Create(QStringLiteral(";"), QString());
        // Without quotes the cells stand bare in the file, and the expected rows can be written as
        // plain text.
        o.DelimiterSettings.UseQuoteCharacter = false;
        return *export_;
    }
    QString FileText()
    {
        return QString::fromUtf8(ReadFile(dir_.path() + QStringLiteral("/export.csv")));
    }

    // Owns the engine whose reference Export() hands out, so it has to live as long as the test
    // body uses it.
    std::unique_ptr<TTestManufacturerExport> export_;
};

TEST_P(OldExportEngineTest, ExportsManyIdsInPortionsWithTheChosenFormats)
{
    // The shop's own records go first: the ids then run from 1 to 12000 without a gap, and line n
    // of the file holds id n.
    db_->exec(QStringLiteral("DELETE FROM oc_manufacturer"));
    db_->exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
    // The recursion below takes 11999 steps after its first row. The session's limit has to lie
    // above that for all 12000 rows to come out.
    db_->exec(QStringLiteral("SET SESSION max_recursive_iterations = 20000"));
    // sort_order is the last digit of the id, which the expected sort_share values below depend
    // on.
    db_->exec(QStringLiteral(
        "INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) "
        "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
        "SELECT i, CONCAT('Maker ', i), '', i % 10 FROM n"));
    db_->exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store SELECT manufacturer_id, 0 FROM "
                             "oc_manufacturer"));
    // Even ids get a second store, so their cell reads "0|1" while odd ids keep "0".
    db_->exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store SELECT manufacturer_id, 1 FROM "
                             "oc_manufacturer WHERE manufacturer_id % 2 = 0"));
    db_->exec(QStringLiteral(
        "UPDATE oc_manufacturer SET name = 'Bob &amp; Sons' WHERE manufacturer_id = 2"));

    // sort_share and added are not filled by the inserts above. By the expected rows they are a
    // quarter of sort_order and a time one hour later for each id, which brings a decimal number
    // and a date into the test.
    TTestManufacturerExport& e = Export({QStringLiteral("manufacturer_id"), QStringLiteral("name"),
        QStringLiteral("sort_share"), QStringLiteral("added"), QStringLiteral("store_ids")});
    TExportBaseOptions& o = e.BaseOptions();
    o.RegionalSettigs.DecimalSeparator = QLatin1Char(',');
    // The slash stands for the date separator, so with the point set below 1 January 2020 is
    // written 01.01.2020. In the time format "nn" means minutes.
    o.RegionalSettigs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    o.RegionalSettigs.DateSeparator = QLatin1Char('.');
    o.RegionalSettigs.LongTimeFormat = QStringLiteral("hh:nn");
    o.RegionalSettigs.TimeSeparator = QLatin1Char(':');
    // Starts at -1 so that a start callback that did not run can be told from a total of zero.
    qint64 total = -1;
    qint64 done = 0;
    o.OnExportStart = [&](qint64 ATotal) {
        total = ATotal;
        return false;
    };
    // Keeps the last number reported, which must end at the full row count. Returning false lets
    // the export go on.
    o.OnExportProcess = [&](qint64 ADone) {
        done = ADone;
        return false;
    };
    const TExportResult result = e.ExecuteExport();

    ASSERT_TRUE(result.Success) << result.Error.toStdString();
    EXPECT_EQ(result.Portions, 3);
    EXPECT_EQ(result.RowsWritten, 12000);
    EXPECT_EQ(total, 12000);
    EXPECT_EQ(done, 12000);
    const QStringList lines = FileText().split(QStringLiteral("\r\n"));
    // The header and 12000 rows. A line break after the last row would add an empty piece and make
    // it 12002.
    ASSERT_EQ(lines.size(), 12001);
    EXPECT_EQ(lines.at(0), QStringLiteral("manufacturer_id;name;sort_share;added;store_ids"));
    // Id 1 has sort_order 1, so its share is 0,25, and its time is one hour after 08:30.
    EXPECT_EQ(lines.at(1), QStringLiteral("1;Maker 1;0,25;01.01.2020 09:30;0"));
    // The name is stored with "&amp;" but leaves the shop as a plain "&".
    EXPECT_EQ(lines.at(2), QStringLiteral("2;Bob & Sons;0,5;01.01.2020 10:30;0|1"));
    // 5001 hours are 208 days and 9 hours: from 1 January 08:30 that gives 27 July 17:30. The
    // sort_order is 1 again, hence 0,25.
    EXPECT_EQ(lines.at(5001), QStringLiteral("5001;Maker 5001;0,25;27.07.2020 17:30;0"));
    // 12000 hours are exactly 500 days, so the time is back at 08:30, and a sort_order of 0 gives
    // the share 0.
    EXPECT_EQ(lines.at(12000), QStringLiteral("12000;Maker 12000;0;15.05.2021 08:30;0|1"));
}

TEST_P(OldExportEngineTest, WritesLineBreaksOnlyBetweenRowsAndHonoursTheSelection)
{
    struct Case {
        const char* what;
        bool header;
        int method;
        QString ids;
        QString file;
    };
    for (const Case& c :
        {
            // The ids are asked for as 7 and 5 but written as 5 and 7: the rows follow the key and
            // not the list, and a blank after the comma is accepted.
            Case{"no header", false, 1, QStringLiteral("7, 5"),
                QStringLiteral("HTC;0\r\nHewlett-Packard;0")},
            Case{"header", true, 1, QStringLiteral("5"), QStringLiteral("name;store_ids\r\nHTC;0")},
            Case{"selected, none", true, 1, QString(), QStringLiteral("name;store_ids")},
            Case{"all", false, 0, QString(),
                QStringLiteral(
                    "HTC;0\r\nPalm;0\r\nHewlett-Packard;0\r\nApple;0\r\nCanon;0\r\nSony;0")},
        }) {
        SCOPED_TRACE(c.what);
        TTestManufacturerExport& e = Export();
        // Set after Export(), which has just replaced the engine and its options.
        e.BaseOptions().NamesInFirstRow = c.header;
        e.BaseOptions().ExportMethod = c.method;
        e.BaseOptions().IDList = c.ids;
        const TExportResult result = e.ExecuteExport();
        EXPECT_TRUE(result.Success) << result.Error.toStdString();
        EXPECT_EQ(FileText(), c.file);
    }
    // An id list is read as integers only.
    TTestManufacturerExport& e = Export();
    e.BaseOptions().ExportMethod = 1;
    e.BaseOptions().IDList = QStringLiteral("5,6) OR (1=1");
    const TExportResult refused = e.ExecuteExport();
    EXPECT_FALSE(refused.Success);
    // The list is split at the commas. The 5 passes, and the message quotes the second entry,
    // which is not a number.
    EXPECT_THAT(refused.Error.toStdString(), ::testing::HasSubstr("6) OR (1=1"));
}

TEST_P(OldExportEngineTest, AFailureOrACancelKeepsTheEarlierFile)
{
    // The same name Export() writes to, so the engine finds a file already in its place.
    const QString path = WriteFile(QStringLiteral("export.csv"), "the earlier export\r\n");
    {
        TTestManufacturerExport& e = Export();
        // Makes the stores container ask for a table that does not exist. The server's message
        // names it, which shows that the export failed for this reason.
        e.FailStores = true;
        const TExportResult result = e.ExecuteExport();
        EXPECT_FALSE(result.Success);
        // A failure and a cancel are told apart: both leave Success false, and Cancelled is set by
        // the user's stop alone.
        EXPECT_FALSE(result.Cancelled);
        EXPECT_THAT(result.Error.toStdString(), ::testing::HasSubstr("manufacturer_to_nowhere"));
    }
    EXPECT_EQ(ReadFile(path), QByteArray("the earlier export\r\n"));
    {
        TTestManufacturerExport& e = Export();
        // Returning true cancels. The third row is already counted by then, so RowsWritten is 3
        // and not 2.
        e.BaseOptions().OnExportProcess = [](qint64 ADone) { return ADone == 3; };
        const TExportResult result = e.ExecuteExport();
        EXPECT_FALSE(result.Success);
        EXPECT_TRUE(result.Cancelled);
        EXPECT_EQ(result.RowsWritten, 3);
    }
    EXPECT_EQ(ReadFile(path), QByteArray("the earlier export\r\n"));
    // Nothing of the written files stays beside it.
    const QStringList left =
        QDir(dir_.path()).entryList({QStringLiteral("export*")}, QDir::Files | QDir::Hidden);
    // A leftover whose name begins with "export" would show up here as a second entry.
    EXPECT_EQ(left, QStringList{QStringLiteral("export.csv")});
}

// The containers read the same on both releases: one fixture is enough.
class OldExportContainerTest : public TestEntityShop {
protected:
    void SetUp() override { OpenShop(OpenCart::V3038); }
};

TEST_F(OldExportContainerTest, SeveralValuesAreJoinedLeadingEmptyItemsLeftOut)
{
    // Declared before the two containers that are given its address, so it is destroyed after
    // them.
    TRegionalDataConverter converter;
    TExportDataSetContainer main(&converter, nullptr);
    main.GetData(*main_,
        QStringLiteral("SELECT 1 AS id UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4"),
        QStringLiteral("id"));
    // Bound to main: GetValue() below collects the rows whose id equals the id of main's current
    // row.
    TExportMultiValueDataSetContainer values(&converter, &main);
    values.SetSeparator(QStringLiteral("|"));
    // Id 1 begins with an empty item, id 2 has one in the middle, id 3 has a single NULL and id 4
    // has no row. The order by id and n keeps the rows of an id together and fixes the order of
    // the joined items.
    values.GetData(*main_,
        QStringLiteral("SELECT 1 AS id, 1 AS n, '' AS v UNION ALL SELECT 1, 2, 'a' UNION ALL "
                       "SELECT 1, 3, 'b' UNION ALL SELECT 2, 1, 'a' UNION ALL SELECT 2, 2, '' "
                       "UNION ALL SELECT 2, 3, 'b' UNION ALL SELECT 3, 1, NULL ORDER BY id, n"),
        QStringLiteral("id"));
    QStringList cells;
    for (main.First(); !main.IsEnd(); main.Next())
        cells.append(values.GetValue(QStringLiteral("v"), -1));
    // The leading empty item of id 1 is dropped, giving "a|b". The one inside id 2 stays as
    // "a||b", and both the NULL and the missing rows give an empty cell.
    EXPECT_EQ(
        cells, (QStringList{QStringLiteral("a|b"), QStringLiteral("a||b"), QString(), QString()}));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, OldExportEngineTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace tb::test
