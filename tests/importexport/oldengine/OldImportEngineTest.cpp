// The older import engine over the test entity on both shop fixtures: the
// portions of a large file, the import methods' counts and summary, rows
// that fail at the server (none of them half-written, the error list
// capped), a second connection taking ids meanwhile, and a cancel.

#include "OldEngineRun.h"
#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "importexport/PreImportModel.h"
#include "support/QStringPrinter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {

namespace {

// "name;image;sort_order;store_ids" and one line per row.
QByteArray OldImportCsv(const QList<QStringList>& ARows)
{
    // The cells are joined as they are, without quotes, so a value given here must not hold a
    // semicolon or a line break.
    QByteArray text = "name;image;sort_order;store_ids\r\n";
    for (const QStringList& row : ARows)
        text += row.join(QLatin1Char(';')).toUtf8() + "\r\n";
    return text;
}

// Row i stands at index i - 1. The number in the name is padded to five digits, so row 1 is "Maker
// 00001", and sort_order runs through 0 to 6.
QList<QStringList> OldImportNumberedRows(int ACount, const QString& APrefix)
{
    QList<QStringList> rows;
    rows.reserve(ACount);
    for (int i = 1; i <= ACount; ++i)
        rows.append({QStringLiteral("%1 %2").arg(APrefix).arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("catalog/m%1.png").arg(i), QString::number(i % 7), QStringLiteral("0")});
    return rows;
}

}  // namespace

// Import() carries a test from CSV bytes to a finished run: it writes the file, prepares engine
// and pre-import model on it, lets the test adjust both, and runs them portion by portion. What
// happened on the way comes back in OldEngineRun, while the counters and the summary are read from
// engine_ afterwards. The shop is opened once per test, so several imports in one test build on
// each other's records.
class OldImportEngineTest : public TestEntityShop, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override { OpenShop(GetParam()); }

    OldEngineRun Import(const QByteArray& ACsv, int AMethod,
        const std::function<void(TTestManufacturerImport&, TPreImportModel&)>& ASetUp = {},
        const std::function<void(int)>& AOnPortion = {})
    {
        // A new engine starts its counters at zero, so a test that imports several times reads the
        // numbers of its last run. References into the earlier engine end here.
        engine_ = std::make_unique<TTestManufacturerImport>();
        pre_ = std::make_unique<TPreImportModel>();
        engine_->BaseOptions().ImportMethod = AMethod;
        const QString file = WriteFile(QStringLiteral("import.csv"), ACsv);
        PrepareOldEngine(*engine_, *pre_, file, ManufacturerRelations());
        // Called after the preparation so that the test's changes are not overwritten by it, and
        // before the run so that they take effect. The check is needed because calling an empty
        // std::function throws.
        if (ASetUp)
            ASetUp(*engine_, *pre_);
        return RunOldEngine(*engine_, *pre_, AOnPortion);
    }

    // Members and not locals of Import(), because the tests read counters and summary after it has
    // returned.
    std::unique_ptr<TTestManufacturerImport> engine_;
    std::unique_ptr<TPreImportModel> pre_;
};

TEST_P(OldImportEngineTest, ImportsALargeFileInPortionsWithItsSummary)
{
    QList<QStringList> rows = OldImportNumberedRows(12000, QStringLiteral("Maker"));
    // Two of them are the shop's own: modified, not created again.
    rows[10] = {QStringLiteral("Apple"), QStringLiteral("catalog/apple2.png"), QStringLiteral("3"),
        QStringLiteral("0")};
    // Index 7000 lies in the second portion and Apple's index 10 in the first, so existing names
    // have to be found in both.
    rows[7000] = {QStringLiteral("Sony"), QString(), QStringLiteral("4"), QStringLiteral("0")};
    const OldEngineRun run = Import(OldImportCsv(rows), 0);

    EXPECT_FALSE(run.cancelled);
    // The first portion counts the header line too: 5001 lines parsed, 5000 of them data. The
    // dataset sizes below leave it out.
    EXPECT_THAT(run.parsedRows, ::testing::ElementsAre(5001, 5000, 2000));
    EXPECT_THAT(run.datasetRows, ::testing::ElementsAre(5000, 5000, 2000));
    EXPECT_THAT(run.preErrors, ::testing::IsEmpty());
    EXPECT_THAT(run.importErrors, ::testing::IsEmpty());
    const TImportCounters& c = engine_->ImportCounters();
    // 12000 rows less the two that name existing records.
    EXPECT_EQ(c.Added, 11998);
    EXPECT_EQ(c.Modified, 2);
    EXPECT_EQ(c.Skipped, 0);
    // The shop starts with six manufacturers, and the two modified ones add none.
    EXPECT_EQ(Count(), 6 + 11998);
    // One link to store 0 for each manufacturer: the modified rows did not double theirs.
    EXPECT_EQ(StoreLinks(QStringLiteral("store_id = 0")), 6 + 11998);
    // New ids follow the largest one; the shop's own records keep theirs.
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer "
                                         "WHERE name = 'Maker 00001'"))
                  .toInt(),
        11);
    // Apple keeps its id 8 and takes image and sort_order from the file.
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT CONCAT(manufacturer_id, ' ', image, ' ', "
                                         "sort_order) FROM oc_manufacturer WHERE name = 'Apple'"))
                  .toString(),
        QStringLiteral("8 catalog/apple2.png 3"));

    TImportFileInfo info;
    // The summary prints this name. It differs from the file really imported, which shows that the
    // text comes from here.
    info.Source = QStringLiteral("/home/owner/makers.csv");
    const QStringList lines = engine_->GetBeforeAfterInfo(info).split(QStringLiteral("\r\n"));
    const QString rule = QStringLiteral("  |") + QString(65, QLatin1Char('-'));
    // An assertion, since the lines are read by index below. The 24 are the 20 fixed ones, time,
    // speed, a closing rule and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 24) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList head{QString(), QStringLiteral("            -- Before Import --"), rule,
        QStringLiteral("  |  Manufacturers :  6"), rule, QString(),
        QStringLiteral("            -- After  Import --"), rule,
        QStringLiteral("  |  Manufacturers :  12004"), rule, QString(),
        QStringLiteral("            -- Results --"), rule, QStringLiteral("  |  Created  :  11998"),
        QStringLiteral("  |  Modified :  2"), QStringLiteral("  |  Skipped  :  0"),
        QStringLiteral("  |"), QStringLiteral("  |  Total    :  12000"), rule,
        QStringLiteral("  |  File Name :  /home/owner/makers.csv")};
    // The numbers agree with the counters: 6 + 11998 = 12004 after the import, and 11998 + 2 + 0 =
    // 12000 in total.
    EXPECT_EQ(lines.mid(0, head.size()), head);
    // Time and speed change from run to run, so only their form is compared.
    EXPECT_THAT(lines.at(20).toStdString(),
        ::testing::MatchesRegex("  \\|  Operation Time :  [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_THAT(lines.at(21).toStdString(),
        ::testing::MatchesRegex("  \\|  Approximate Speed :  [0-9]+ records per second"));
    EXPECT_EQ(lines.at(22), rule);
    EXPECT_EQ(lines.at(23), QString());  // the block's own closing CR LF
}

TEST_P(OldImportEngineTest, EachImportMethodCreatesModifiesAndSkipsAsItSays)
{
    // Method 0 creates the three new names and modifies Apple, Canon and the repeated name. Method
    // 1 only creates, so those three are skipped. Method 2 only modifies: the repeated name was
    // not created, which leaves two modified and four skipped. Method 3 creates a record for each
    // of the six rows.
    struct Case {
        int method;
        int created, modified, skipped;
    };
    // Each file: two of the shop's names, three new ones, and the first new
    // one again (the run's own record then exists).
    for (const Case& c : {Case{0, 3, 3, 0}, Case{1, 3, 0, 3}, Case{2, 0, 2, 4}, Case{3, 6, 0, 0}}) {
        SCOPED_TRACE(c.method);
        // The shop is not reset between the methods, so the prefix keeps the new names of one pass
        // new in the next.
        const QString p = QStringLiteral("M%1 ").arg(c.method);
        // Earlier passes have added records, so the growth is compared and not the total.
        const qint64 before = Count();
        const OldEngineRun run =
            Import(OldImportCsv({{QStringLiteral("Apple"), {}, QStringLiteral("1"), {}},
                       {p + QStringLiteral("Bob & Sons"), {}, QStringLiteral("2"), {}},
                       {QStringLiteral("Canon"), {}, QStringLiteral("3"), {}},
                       {p + QStringLiteral("Two"), {}, {}, QStringLiteral("0|1")},
                       {p + QStringLiteral("Three"), {}, {}, {}},
                       {p + QStringLiteral("Bob & Sons"), {}, QStringLiteral("5"), {}}}),
                c.method);
        EXPECT_THAT(run.importErrors, ::testing::IsEmpty());
        EXPECT_EQ(engine_->ImportCounters().Added, c.created);
        EXPECT_EQ(engine_->ImportCounters().Modified, c.modified);
        EXPECT_EQ(engine_->ImportCounters().Skipped, c.skipped);
        EXPECT_EQ(Count() - before, c.created);
        // The first "Bob & Sons" row wrote 2 and the repeated one 5. Finding 5 under the escaped
        // name shows that the second row met the record of the first.
        if (c.method == 0) {
            // Stored as the shop's form stores it, found again by its typed form.
            EXPECT_EQ(db_->scalar(QStringLiteral("SELECT sort_order FROM oc_manufacturer WHERE "
                                                 "name = 'M0 Bob &amp; Sons'"))
                          .toInt(),
                5);
            // The cell "0|1" becomes two link rows.
            EXPECT_EQ(StoreLinks(QStringLiteral("manufacturer_id = (SELECT manufacturer_id FROM "
                                                "oc_manufacturer WHERE name = 'M0 Two')")),
                2);
        }
    }
    // Without identification fields every row is a new record.
    const qint64 apples = Count(QStringLiteral("name = 'Apple'"));
    // Method 0 would modify Apple if it could identify it. Engine and pre-import model each hold a
    // list of identification fields, so both are cleared.
    Import(OldImportCsv({{QStringLiteral("Apple"), {}, QStringLiteral("9"), {}}}), 0,
        [](TTestManufacturerImport& AEngine, TPreImportModel& APre) {
            AEngine.BaseOptions().IDFields.clear();
            APre.Options().IDFields.clear();
        });
    EXPECT_EQ(engine_->ImportCounters().Added, 1);
    // Compared with the count before, because the pass with method 3 has already added an Apple of
    // its own.
    EXPECT_EQ(Count(QStringLiteral("name = 'Apple'")), apples + 1);
    // Modify-only changed the shop's own records, and nothing else.
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT sort_order FROM oc_manufacturer WHERE name = 'Canon'"))
            .toInt(),
        3);
    EXPECT_EQ(Count(QStringLiteral("name LIKE 'M2 %'")), 0);
}

TEST_P(OldImportEngineTest, RowsFailingAtTheServerLeaveNothingHalfWritten)
{
    // The shop refuses store 99 for a manufacturer: the second statement of
    // such a row fails after its first one ran.
    db_->exec(QStringLiteral(
        "CREATE TRIGGER oldeng_no_store_99 BEFORE INSERT ON oc_manufacturer_to_store FOR EACH ROW "
        "BEGIN IF NEW.store_id = 99 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no store 99'; "
        "END IF; END"));
    // The order matters: the second pass starts from the image "changed.png" that the first one
    // leaves on Apple, and checks that it is still there.
    for (const bool innodb : {false, true}) {
        SCOPED_TRACE(innodb ? "InnoDB" : "MyISAM");
        if (innodb) {
            db_->exec(QStringLiteral("ALTER TABLE oc_manufacturer ENGINE=InnoDB"));
            db_->exec(QStringLiteral("ALTER TABLE oc_manufacturer_to_store ENGINE=InnoDB"));
        }
        // Other names for the second pass, so its good rows are new records again.
        const QString p = innodb ? QStringLiteral("I") : QStringLiteral("M");
        // An existing record whose later statement fails: rolled back, or
        // named as partly written where nothing can be rolled back.
        QList<QStringList> rows{{QStringLiteral("Apple"),
            innodb ? QStringLiteral("rolled.png") : QStringLiteral("changed.png"), {},
            QStringLiteral("99")}};
        for (int i = 1; i <= 170; ++i) {
            const bool bad = i % 17 != 0;  // 160 bad rows, 10 good ones
            // A bad row names store 0 before store 99, so the refusal comes after a store that
            // would have been accepted.
            rows.append({p + QString::number(i), {}, QStringLiteral("1"),
                bad ? QStringLiteral("0|99") : QStringLiteral("0")});
        }
        // Taken inside the loop, as the first pass has already added ten manufacturers.
        const qint64 before = Count();
        const qint64 linksBefore = StoreLinks();
        const OldEngineRun run = Import(OldImportCsv(rows), 0);

        EXPECT_EQ(engine_->ImportCounters().Added, 10);
        // Apple's row failed and is not counted as modified, even on MyISAM where its image did
        // change.
        EXPECT_EQ(engine_->ImportCounters().Modified, 0);
        // Apple and the 160 bad rows make 161 failures. The list holds the first 100 messages and
        // the closing line.
        ASSERT_EQ(run.importErrors.size(), 101);
        EXPECT_EQ(run.importErrors.last(), QStringLiteral("Too many errors ... "));
        EXPECT_THAT(run.importErrors.at(0).toStdString(),
            innodb ? ::testing::MatchesRegex("Row 1: no store 99")
                   : ::testing::MatchesRegex(
                       "Row 1 was partly written: the statement \"INSERT "
                       "INTO `oc_manufacturer_to_store`.*\" failed: no store 99"));
        // The first new record of the pass. It is reported without "partly written" on both
        // engines, because the counts below show that nothing of a failed new record is left.
        EXPECT_EQ(run.importErrors.at(1), QStringLiteral("Row 2: no store 99"));
        // MyISAM kept the first statement's change; InnoDB rolled its back.
        EXPECT_EQ(
            db_->scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE name = 'Apple'"))
                .toString(),
            QStringLiteral("changed.png"));
        // The ten good rows. No manufacturer of a failed row remains, although MyISAM has no
        // rollback.
        EXPECT_EQ(Count() - before, 10);
        EXPECT_EQ(Count(QStringLiteral("name LIKE '%1%%' AND manufacturer_id NOT IN "
                                       "(SELECT manufacturer_id FROM oc_manufacturer_to_store)")
                            .arg(p)),
            0);
        // Each good row adds one link. On MyISAM Apple's old link is gone and its new one was
        // refused, so the sum is 10 - 1 = 9. InnoDB brings Apple back to what it was.
        EXPECT_EQ(StoreLinks() - linksBefore, 10 - (innodb ? 0 : 1));
    }
}

TEST_P(OldImportEngineTest, RowsRefusedOnTheWayAreNamedAndOnlyTheyAreLeftOut)
{
    // Two good rows among five faulty ones: a word for a number, an empty name, two cells instead
    // of four, a byte that is not valid UTF-8 and a quote that is not closed. The open quote comes
    // last because it would take the lines after it into its own cell.
    QByteArray csv = "name;image;sort_order;store_ids\r\n"
                     "Good 1;a.png;1;0\r\n"
                     "Bad number;b.png;lots;0\r\n"
                     ";c.png;3;0\r\n"
                     "Wrong width;d.png\r\n"
                     "Bad \xE9 bytes;e.png;5;0\r\n"
                     "Good 2;f.png;6;0\r\n"
                     "\"Broken quote;g.png;7;0\r\n";
    const OldEngineRun run = Import(csv, 0);
    // The faults are found while the file is read, so the engine itself has nothing to report.
    EXPECT_THAT(run.importErrors, ::testing::IsEmpty());
    const QString errors = run.preErrors.join(QLatin1Char('\n'));
    EXPECT_EQ(run.preErrors.size(), 5) << errors.toStdString();
    EXPECT_THAT(errors.toStdString(),
        ::testing::AllOf(::testing::HasSubstr("Row 2 (line 3): \"lots\" in column \"sort_order\""),
            ::testing::HasSubstr("Row 3 (line 4): the identification field \"name\" is empty"),
            ::testing::HasSubstr("Row 4 (line 5): 2 cells"), ::testing::HasSubstr("Row 5 (line 6)"),
            ::testing::HasSubstr("Row 7 (line 8)")));
    EXPECT_EQ(engine_->ImportCounters().Added, 2);
    EXPECT_EQ(Count(QStringLiteral("name LIKE 'Good %'")), 2);
    // The images are unique to the faulty rows, which finds a record of theirs even if its name
    // was written differently.
    EXPECT_EQ(Count(QStringLiteral("image IN ('b.png','c.png','d.png','e.png','g.png')")), 0);
}

TEST_P(OldImportEngineTest, IdsTakenByAnotherConnectionMeanwhileAreRetried)
{
    // A connection of its own to the same database, so its inserts come from outside the importing
    // session.
    RawConnection other(db_->name());
    const OldEngineRun run =
        Import(OldImportCsv(OldImportNumberedRows(30, QStringLiteral("Raced"))), 0,
            [&](TTestManufacturerImport& AEngine, TPreImportModel&) {
                AEngine.BaseOptions().OnImportProcess = [&](int ARecNo) {
                    // The shop inserts while rows 1 .. 12 wait for their round
                    // trip with the ids 11 .. 22 given to them.
                    if (ARecNo == 12) {
                        // Id 15 was given to row 5, since row 1 has 11, and 23 is the next id
                        // after row 12. One collision therefore hits a waiting row and the other
                        // an id still to be given.
                        other.exec(QStringLiteral(
                            "INSERT INTO oc_manufacturer (manufacturer_id, name, "
                            "sort_order) VALUES (15, 'Shop own', 0), (23, 'Next', 0)"));
                        // A link of the shop's own. The count of one further down shows that row 5
                        // did not leave its links on the id it lost.
                        other.exec(
                            QStringLiteral("INSERT INTO oc_manufacturer_to_store VALUES (15, 0)"));
                    }
                    return false;
                };
            });
    EXPECT_THAT(run.importErrors, ::testing::IsEmpty());
    // The collided rows are counted once, under the ids they get in the end.
    EXPECT_EQ(engine_->ImportCounters().Added, 30);
    EXPECT_EQ(Count(QStringLiteral("name LIKE 'Raced %'")), 30);
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = 15"))
            .toString(),
        QStringLiteral("Shop own"));
    EXPECT_EQ(StoreLinks(QStringLiteral("manufacturer_id = 15")), 1);
    // The links have to follow a row to its new id, otherwise a manufacturer without a store would
    // turn up here.
    EXPECT_EQ(Count(QStringLiteral("name LIKE 'Raced %' AND manufacturer_id NOT IN "
                                   "(SELECT manufacturer_id FROM oc_manufacturer_to_store)")),
        0);
}

TEST_P(OldImportEngineTest, CancelInTheSecondPortionKeepsTheRowsBeforeItWhole)
{
    // Set by the portion callback and read by the row callback. It starts at -1 so that it matches
    // no portion before the first one is reported.
    int portion = -1;
    const OldEngineRun run = Import(
        OldImportCsv(OldImportNumberedRows(7500, QStringLiteral("Cut"))), 0,
        [&](TTestManufacturerImport& AEngine, TPreImportModel&) {
            AEngine.BaseOptions().OnImportProcess = [&](int ARecNo) {
                // Portions count from 0, and ARecNo starts again in each portion: this is file row
                // 5000 + 2345 = 7345.
                return portion == 1 && ARecNo == 2345;
            };
        },
        [&](int APortion) { portion = APortion; });
    EXPECT_TRUE(run.cancelled);
    // The second portion was taken up before the cancel came.
    EXPECT_EQ(run.datasetRows.size(), 2);
    EXPECT_EQ(engine_->ImportCounters().Added, 5000 + 2345);
    EXPECT_EQ(Count(QStringLiteral("name LIKE 'Cut %'")), 5000 + 2345);
    // The row at which the callback returned true is still written, and the next one is not.
    EXPECT_EQ(Count(QStringLiteral("name = 'Cut 07345'")), 1);
    EXPECT_EQ(Count(QStringLiteral("name = 'Cut 07346'")), 0);
    // The rows waiting at the moment of the cancel are completed with their store links.
    EXPECT_EQ(Count(QStringLiteral("name LIKE 'Cut %' AND manufacturer_id NOT IN "
                                   "(SELECT manufacturer_id FROM oc_manufacturer_to_store)")),
        0);
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, OldImportEngineTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace tb::test
