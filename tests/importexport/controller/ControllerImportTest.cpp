// Unattended imports through saved configurations, as a scheduled task runs
// them: the configuration written to the registry store, the controller
// applying it, fetching the file and importing it portion by portion into
// the test server's shop, and the operation log it returns.

#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringListCollection.h"
#include "foundation/UserAccess.h"
#include "importexport/ControllerImportExportBase.h"
#include "importexport/ImpExpOptions.h"
#include "importexport/SavedConfigurations.h"
#include "platform/localserver/LocalServer.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "sources/SourcesCore.h"
#include "support/AllowAllUserAccess.h"
#include "support/QStringPrinter.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Label -> CSV column of the test files "name;image;sort_order;store_ids".
inline TImportRelations ControllerTestRelations()
{
    // The first member is the zero-based CSV column. The expression test at the end of the file
    // puts -1 there and an expression in the second member instead.
    TImportRelations relations;
    relations.insert(QStringLiteral("name"), TImportRelation{0, {}, false});
    relations.insert(QStringLiteral("image"), TImportRelation{1, {}, false});
    relations.insert(QStringLiteral("sort_order"), TImportRelation{2, {}, false});
    relations.insert(QStringLiteral("store_ids"), TImportRelation{3, {}, false});
    return relations;
}
using test::OpenCart;

// SaveConfig writes under this key and FillAgentInfo hands the same key to the controller. If the
// two differed, the controller would not find the saved configurations.
const QString kControllerTestKey = u"ImpTestManufacturers"_s;

// The engines of the test entity; a portion loop that breaks when asked.
class ControllerTestImport : public test::TTestManufacturerImport {
public:
    bool ExecuteImport() override
    {
        // The counter goes up before the comparison, so portions are numbered from 1 and the
        // default 0 never matches. The throw comes before the base import, so nothing of the
        // chosen portion is written.
        if (++portions == throwInPortion)
            throw EInvalidArgument(u"portion %1 broke"_s.arg(portions));
        return test::TTestManufacturerImport::ExecuteImport();
    }
    int portions = 0;
    int throwInPortion = 0;
};

// The controller creates its import model itself, out of a test's reach. A test sets this before
// the import, CreateImportModel copies it into the new model, and SetUp puts it back to 0.
int gControllerThrowInPortion = 0;

class ControllerTestController : public TControllerImportExportBase {
public:
    using TControllerImportExportBase::TControllerImportExportBase;

protected:
    // The base call comes first so that the two test keys replace whatever it filled in for them.
    void FillAgentInfo(TAgentOfSettingsInfo& AInfo) override
    {
        TControllerImportExportBase::FillAgentInfo(AInfo);
        AInfo.ImportRegistryKeyValue = kControllerTestKey;
        AInfo.ExportRegistryKeyValue = u"ExpTestManufacturers"_s;
    }
    std::unique_ptr<TModelBaseImport> CreateImportModel() override
    {
        auto model = std::make_unique<ControllerTestImport>();
        model->throwInPortion = gControllerThrowInPortion;
        return model;
    }
    std::unique_ptr<TModelBaseExport> CreateExportModel() override
    {
        return std::make_unique<test::TTestManufacturerExport>();
    }
};

// Records the portions the import reports and cancels where asked.
class ControllerTestProgress : public IImpExpProgress {
public:
    // Kept apart from the progress object because the controller receives that object from the
    // factory and owns it. The fixture holds the log, sets the cancel point before an import and
    // reads the result afterwards.
    struct TLog {
        QList<qint64> processedPortions;  // rows of each portion being written
        int cancelInPortion = 0;  // 1-based; 0 never
        qint64 cancelAfterRow = 0;
        bool cancelled = false;
    };
    explicit ControllerTestProgress(TLog& ALog) : FLog(ALog) { }
    void StartFirst(qint64, const QString&) override { }
    void ChangeFirst(qint64) override { }
    // The second bar serves several steps. Only a step whose template contains "processed" counts
    // as writing a portion and adds its row count; any other step switches FProcessing off, so its
    // positions cannot trigger a cancel.
    void StartSecond(qint64 AMax, const QString& ATemplate) override
    {
        FProcessing = ATemplate.contains(u"processed"_s);
        if (FProcessing)
            FLog.processedPortions.append(AMax);
    }
    void ChangeSecond(qint64 APosition) override
    {
        // The size of the list is the 1-based number of the portion being written. With
        // cancelInPortion 2 and cancelAfterRow 2345, the flag goes up at position 2345 of the
        // second portion. It is never lowered here, so Cancelled() stays true until a test resets
        // the log.
        if (FProcessing && FLog.processedPortions.size() == FLog.cancelInPortion
            && APosition >= FLog.cancelAfterRow)
            FLog.cancelled = true;
    }
    bool Cancelled() const override { return FLog.cancelled; }

private:
    // A reference to the fixture's log, which therefore has to outlive the progress object.
    TLog& FLog;
    bool FProcessing = false;
};

class DenyImportAccess final : public IUserAccessService {
public:
    // Refuses right 10 alone and grants every other one; the test that installs this service
    // expects the import to be refused.
    bool AccessGranted(int ARight) override { return ARight != 10; }
    bool LoggedIn() override { return true; }
};

// The tests fill this by position, so the order of the members matters: {file, 0, 3, 10} means
// method 0 and rows 3 to 10. A -1 leaves that end of the range open.
struct ControllerTestConfig {
    QString file;
    int method = 0;
    int firstLine = -1;
    int lastLine = -1;
    QString relations = ImportRelationsToOptionText(ControllerTestRelations());
    bool snapshot = false;
};

class ControllerImportTest : public test::TestEntityShop {
protected:
    void SetUp() override
    {
        OpenShop(OpenCart::V3038);
        RegisterSourcesCore();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        // ExecuteImport is static and makes its own controller, so this factory is how the test's
        // controller, and with it the test's models, get into the run.
        TControllerImportExportBase::SetControllerClass([](bool AWizardMode) {
            return std::make_unique<ControllerTestController>(AWizardMode);
        });
        // The lambda holds a pointer to this fixture. TearDown has to remove the factory, or a
        // later import would write into a fixture that no longer exists.
        TControllerImportExportBase::SetDefaultProgressFactory(
            [this](int) { return std::make_unique<ControllerTestProgress>(progress); });
        gControllerThrowInPortion = 0;
    }
    // The process-wide hooks are cleared before the base class closes the shop, so none of them
    // outlives the test that set it.
    void TearDown() override
    {
        TControllerImportExportBase::SetDefaultProgressFactory(nullptr);
        TControllerImportExportBase::SetControllerClass(nullptr);
        SetUserAccessService(nullptr);
        test::TestEntityShop::TearDown();
    }

    // Saves the configuration as the save frame stores it.
    void SaveConfig(const QString& AName, const ControllerTestConfig& AConfig)
    {
        const QString sep = OptionSeparator();
        // Each line is one Name=Value option. The file and range options pack several values into
        // one line with the option separator, so their order within the line counts.
        const QStringList lines{
            u"FileForImport=0"_s + sep + sep + AConfig.file + sep + u"4"_s + sep,
            u"ImportRelations="_s + AConfig.relations,
            u"QuoteCharacter=\""_s,
            u"Delimiter=;"_s,
            u"ImportMethod=%1"_s.arg(AConfig.method),
            u"MVSeparator=|"_s,
            u"UseQuoteCharacter=True"_s,
            u"FirstRowIsNames=True"_s,
            u"IdentificationFields=name"_s,
            u"Range=%1"_s.arg(AConfig.firstLine) + sep + QString::number(AConfig.lastLine) + sep,
            u"NeedAutoImportSnapShot=%1"_s.arg(AConfig.snapshot ? u"True"_s : u"False"_s),
            u"ConfigName="_s + AName,
        };
        // The stored configurations are loaded first and the whole collection is written back, so
        // saving a second name keeps the first. GetListByName also supplies a list for a name not
        // stored yet, and saving an existing name replaces its lines.
        TStringListCollection configs;
        LoadConfigurationFromRegistry(configs, kControllerTestKey);
        configs.GetListByName(AName) = TStringList(lines);
        // A failing ASSERT in a helper leaves only the helper. The test goes on, and its import
        // then fails on the configuration that was not saved.
        ASSERT_TRUE(SaveConfigurationToRegistry(
            configs, kControllerTestKey, &ManagerSettings().SecretStore()));
    }

    // "Maker 00001" ... with two stores each; AFirst..ALast.
    QString MakersFile(const QString& AName, int AFirst, int ALast)
    {
        // Row 200 reads "Maker 00200";catalog/m200.png;4;0, since 200 % 7 is 4. Padding to five
        // digits makes the order by name equal the order by number. The store cell is 0, so each
        // maker gets one link and the tests can compare links with makers.
        QByteArray csv = "name;image;sort_order;store_ids\r\n";
        for (int i = AFirst; i <= ALast; ++i)
            csv += "\"Maker " + QByteArray::number(i).rightJustified(5, '0') + "\";catalog/m"
                + QByteArray::number(i) + ".png;" + QByteArray::number(i % 7) + ";0\r\n";
        return WriteFile(AName, csv);
    }

    // The makers of earlier runs with their store links.
    void RemoveMakers()
    {
        // The links go first because they are found by joining to the makers' names. With the
        // makers deleted first, the join would match nothing and the links would stay.
        db_->exec(u"DELETE s FROM oc_manufacturer_to_store s JOIN oc_manufacturer m "
                  "ON m.manufacturer_id = s.manufacturer_id WHERE m.name LIKE 'Maker %'"_s);
        db_->exec(u"DELETE FROM oc_manufacturer WHERE name LIKE 'Maker %'"_s);
    }

    // Runs on the shop's main connection; the default -1 sets no limit. A test that needs another
    // connection calls ExecuteImport directly.
    bool Import(const QString& AName, QString& ALog, int ALimit = -1)
    {
        return TControllerImportExportBase::ExecuteImport(AName, ALog, main_.get(), ALimit);
    }

    QStringList Makers(const QString& AWhere = u"name LIKE 'Maker %'"_s)
    {
        QStringList names;
        for (const QStringList& row : db_->connection().rows(
                 u"SELECT name FROM oc_manufacturer WHERE %1 ORDER BY name"_s.arg(AWhere)))
            names.append(row.first());
        return names;
    }

    // Shared by every import of one test through the factory's reference. A test that imports more
    // than once and looks at portions or cancels must reset it between the runs.
    ControllerTestProgress::TLog progress;
};

// The summary's lines, with the clock and the speed made comparable.
QStringList ControllerSummaryLines(QString ALog)
{
    // Only the digits are replaced, so the labels and spacing are still compared exactly. The log
    // is taken by value because it is edited here.
    ALog.replace(QRegularExpression(u"Operation Time :  \\d\\d:\\d\\d:\\d\\d"_s),
        u"Operation Time :  <time>"_s);
    ALog.replace(QRegularExpression(u"Speed :  \\d+ records"_s), u"Speed :  <n> records"_s);
    return ALog.split(u"\r\n"_s);
}

TEST_F(ControllerImportTest, TwelveThousandRowsInThreePortionsWithTheSummaryBlock)
{
    // 100 of the file's makers exist already: they are modified.
    for (int i = 1; i <= 100; ++i)
        db_->exec(u"INSERT INTO oc_manufacturer (name, sort_order) VALUES ('Maker %1', 9)"_s.arg(
            i * 100, 5, 10, QLatin1Char('0')));
    const qint64 before = Count();
    const QString file = MakersFile(u"makers.csv"_s, 1, 12000);
    SaveConfig(u"Nightly"_s, {file, 0});
    QString log;
    ASSERT_TRUE(Import(u"nightly"_s, log)) << log.toStdString();  // the name in any case
    // 12000 rows are written as 5000, 5000 and a remainder of 2000.
    EXPECT_EQ(progress.processedPortions, QList<qint64>({5000, 5000, 2000}));
    // 100 of the 12000 names exist before the import, so the table grows by 11900.
    EXPECT_EQ(Count(), before + 11900);
    // The existing row was inserted with sort order 9 and the file gives 200 % 7 = 4. A count of
    // exactly 1 means that it was updated and not added a second time.
    EXPECT_EQ(Count(u"name = 'Maker 00200' AND sort_order = 4"_s), 1) << "modified in place";
    // The last row of the file belongs to the last, short portion; its store link shows that
    // linked data is written there too.
    EXPECT_EQ(StoreLinks(u"manufacturer_id IN (SELECT manufacturer_id FROM oc_manufacturer "
                         "WHERE name = 'Maker 12000')"_s),
        1);

    const QString rule = u"  |"_s + QString(65, u'-');
    const QString blanks(12, u' ');
    // The whole log is compared line by line, blank lines included. The counts before and after
    // the import differ by the Created figure, and Created, Modified and Skipped add up to Total.
    const QStringList expected{
        QString(),
        blanks + u"-- Before Import --"_s,
        rule,
        u"  |  Manufacturers :  %1"_s.arg(before),
        rule,
        QString(),
        blanks + u"-- After  Import --"_s,
        rule,
        u"  |  Manufacturers :  %1"_s.arg(before + 11900),
        rule,
        QString(),
        blanks + u"-- Results --"_s,
        rule,
        u"  |  Created  :  11900"_s,
        u"  |  Modified :  100"_s,
        u"  |  Skipped  :  0"_s,
        u"  |"_s,
        u"  |  Total    :  12000"_s,
        rule,
        u"  |  File Name :  "_s + file,
        u"  |  Operation Time :  <time>"_s,
        u"  |  Approximate Speed :  <n> records per second"_s,
        rule,
        QString(),
        QString(),  // the preparation line: no error
        u" No errors occured during import."_s,
    };
    EXPECT_EQ(ControllerSummaryLines(log), expected) << log.toStdString();
}

TEST_F(ControllerImportTest, EveryImportMethodCountsWhatItCreatesModifiesAndSkips)
{
    struct TCase {
        int method;
        int created;
        int modified;
        int skipped;
    };
    // Makers 2 and 4 of the five exist. Method 0 creates three and modifies two, 1 creates three
    // and skips two, 2 modifies two and skips three, and 3 creates all five, repeating the
    // existing names. Each case adds up to five.
    const TCase cases[] = {{0, 3, 2, 0}, {1, 3, 0, 2}, {2, 0, 2, 3}, {3, 5, 0, 0}};
    const QString file = MakersFile(u"five.csv"_s, 1, 5);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.method);
        // Every method must start from the same two makers; rows left by the previous method would
        // change what counts as existing.
        RemoveMakers();
        db_->exec(u"INSERT INTO oc_manufacturer (name) VALUES ('Maker 00002'), ('Maker 00004')"_s);
        const qint64 before = Count();
        SaveConfig(u"m"_s, {file, c.method});
        QString log;
        ASSERT_TRUE(Import(u"m"_s, log));
        EXPECT_TRUE(log.contains(u"  |  Created  :  %1\r\n"_s.arg(c.created))) << log.toStdString();
        EXPECT_TRUE(log.contains(u"  |  Modified :  %1\r\n"_s.arg(c.modified)));
        EXPECT_TRUE(log.contains(u"  |  Skipped  :  %1\r\n"_s.arg(c.skipped)));
        // Modified and skipped rows must not change the number of records, so the table may grow
        // only by the created ones.
        EXPECT_EQ(Count(), before + c.created);
    }
}

TEST_F(ControllerImportTest, RangesAndLimitsImportExactlyTheRowsAskedFor)
{
    const QString small = MakersFile(u"twenty.csv"_s, 1, 20);
    const QString large = MakersFile(u"large.csv"_s, 1, 5010);
    struct TCase {
        const char* what;
        QString file;
        int first;
        int last;
        int limit;
        int from;
        int to;
    };
    // Rows are counted from 1 without the heading line, and both ends of a range are included. The
    // limit counts from the first row of the range: 3..10 holds eight rows, and a limit of 7
    // leaves 3..9. The last case starts beyond the first 5000 rows.
    const TCase cases[] = {
        {"3..10", small, 3, 10, -1, 3, 10},
        {"first only", small, 15, -1, -1, 15, 20},
        {"last only", small, -1, 4, -1, 1, 4},
        {"limit equal to last - first", small, 3, 10, 7, 3, 9},
        {"no range, limit 10", small, -1, -1, 10, 1, 10},
        {"a range beyond row 5000", large, 5003, 5007, -1, 5003, 5007},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveMakers();
        SaveConfig(u"range"_s, {c.file, 0, c.first, c.last});
        QString log;
        ASSERT_TRUE(Import(u"range"_s, log, c.limit)) << log.toStdString();
        QStringList expected;
        for (int i = c.from; i <= c.to; ++i)
            expected.append(u"Maker %1"_s.arg(i, 5, 10, QLatin1Char('0')));
        EXPECT_EQ(Makers().join(u","_s).toStdString(), expected.join(u","_s).toStdString());
    }
}

TEST_F(ControllerImportTest, BadRowsAreNamedAndLeftOutAndTheRestIsImported)
{
    // Row 2 text in a number, row 3 no name, row 4 a broken quote, row 5
    // Windows-1252 bytes in a UTF-8 file, row 6 one cell too many.
    const QString file = WriteFile(u"bad.csv"_s,
        "name;image;sort_order;store_ids\r\n"
        "Maker 00001;;1;0\r\n"
        "Maker 00002;;many;0\r\n"
        ";;3;0\r\n"
        "\"Maker 00004;;4;0\r\n"
        "Maker 0000\xe9;;5;0\r\n"
        "Maker 00006;;6;0;extra\r\n"
        "Maker 00007;;7;0\r\n");
    SaveConfig(u"bad"_s, {file, 0});
    QString log;
    // The return value is left open here; the test looks only at the rows stored and at the log.
    Import(u"bad"_s, log);
    // Row 7 being present shows that the unclosed quote in row 4 costs that row alone and does not
    // swallow the lines after it.
    EXPECT_EQ(Makers(), QStringList({u"Maker 00001"_s, u"Maker 00007"_s})) << log.toStdString();
    for (const char* named : {"2", "3", "4", "5", "6"})
        EXPECT_TRUE(log.contains(u"row %1"_s.arg(QLatin1String(named)), Qt::CaseInsensitive))
            << named << "\n"
            << log.toStdString();
    EXPECT_TRUE(log.contains(u"many"_s)) << "the value that did not convert";
    EXPECT_FALSE(log.contains(u" No errors occured during import."_s));
}

TEST_F(ControllerImportTest, ErrorLinesStopAtOneHundredAndSayThereWereMore)
{
    QByteArray csv = "name;image;sort_order;store_ids\r\n";
    for (int i = 1; i <= 150; ++i)
        csv += "Bad " + QByteArray::number(i) + ";;x" + QByteArray::number(i) + ";0\r\n";
    SaveConfig(u"many"_s, {WriteFile(u"many.csv"_s, csv), 0});
    QString log;
    Import(u"many"_s, log);
    // The summary comes before this heading, so the error lines are counted from here and not from
    // the start of the log.
    const qsizetype header = log.indexOf(u" --- Portion 1 : Data Preparing --- "_s);
    ASSERT_GE(header, 0) << log.toStdString();
    const QStringList lines = log.mid(header).split(u"\r\n"_s);
    ASSERT_GE(lines.size(), 102);
    EXPECT_EQ(lines.at(101), u"Too many errors ... "_s);
    EXPECT_FALSE(log.contains(u"x101"_s)) << "later errors are dropped";
    EXPECT_EQ(Count(u"name LIKE 'Bad %'"_s), 0);
}

TEST_F(ControllerImportTest, CancelInTheSecondPortionKeepsWhatWasWrittenBeforeIt)
{
    const QString file = MakersFile(u"cancel.csv"_s, 1, 12000);
    SaveConfig(u"cancel"_s, {file, 0});
    progress.cancelInPortion = 2;
    progress.cancelAfterRow = 2345;
    QString log;
    EXPECT_FALSE(Import(u"cancel"_s, log));
    const QStringList makers = Makers();
    // The 5000 makers of the first portion and 2345 of the second.
    ASSERT_EQ(makers.size(), 7345) << log.toStdString();
    EXPECT_EQ(makers.last(), u"Maker 07345"_s);
    // As many links as makers: the cancel takes effect between two records, not between a maker
    // and its store link.
    EXPECT_EQ(StoreLinks(u"manufacturer_id IN (SELECT manufacturer_id FROM oc_manufacturer "
                         "WHERE name LIKE 'Maker %')"_s),
        7345)
        << "no maker without its store";
    EXPECT_TRUE(log.contains(u"  |  Created  :  7345\r\n"_s)) << "the log is complete";
}

TEST_F(ControllerImportTest, EachPortionsErrorsStayUnderItsHeadingAndACancelWritesNoLaterPortion)
{
    // Data rows 10, 5010 and 10010, one in each portion of 5000 rows (the
    // next one is read while one is written), have a text for a number.
    QByteArray csv = "name;image;sort_order;store_ids\r\n";
    // i % 5000 == 10 holds for 10, 5010 and 10010 only, so a full run stores 12000 - 3 = 11997
    // makers.
    for (int i = 1; i <= 12000; ++i)
        csv += "Maker " + QByteArray::number(i).rightJustified(5, '0') + ";;"
            + (i % 5000 == 10 ? "bad" + QByteArray::number(i) : QByteArray::number(i % 7))
            + ";0\r\n";
    SaveConfig(u"portions"_s, {WriteFile(u"portions.csv"_s, csv), 0});
    // The log's text under each portion's headings, by portion.
    const auto sections = [](const QString& ALog) {
        QMap<int, QString> result;
        static const QRegularExpression heading(u" --- Portion (\\d+) : "_s);
        QRegularExpressionMatchIterator it = heading.globalMatch(ALog);
        QList<QPair<int, qsizetype>> starts;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            starts.append({m.captured(1).toInt(), m.capturedStart()});
        }
        // A section runs from its heading to the next one, or to the end of the log. A portion can
        // have several headings, so their texts are appended under its number. The summary before
        // the first heading belongs to no section.
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype end = i + 1 < starts.size() ? starts.at(i + 1).second : ALog.size();
            result[starts.at(i).first] += ALog.mid(starts.at(i).second, end - starts.at(i).second);
        }
        return result;
    };
    struct Case {
        int cancelInPortion;
        int portionsLogged;
        int makers;  // 4999 of a whole portion; 2345 where the second is cancelled
    };
    // The cancelled run expects 4999 + 2345 makers: the position counts the rows being written,
    // and the bad row 5010 was left out before that, so it does not lower the 2345.
    for (const Case& c : {Case{0, 3, 11997}, Case{2, 2, 4999 + 2345}}) {
        SCOPED_TRACE(c.cancelInPortion);
        RemoveMakers();
        // Without the reset, the three portions recorded by the first run would still be in the
        // list. Its size would start at 4 in the second run and never equal 2, so the cancel would
        // not happen.
        progress = {};
        progress.cancelInPortion = c.cancelInPortion;
        progress.cancelAfterRow = 2345;
        QString log;
        EXPECT_EQ(Import(u"portions"_s, log), c.cancelInPortion == 0);
        EXPECT_EQ(Makers().size(), c.makers) << log.toStdString();
        EXPECT_EQ(StoreLinks(u"manufacturer_id IN (SELECT manufacturer_id FROM oc_manufacturer "
                             "WHERE name LIKE 'Maker %')"_s),
            c.makers);
        EXPECT_TRUE(log.contains(u"  |  Created  :  %1\r\n"_s.arg(c.makers))) << log.toStdString();
        const QMap<int, QString> logged = sections(log);
        EXPECT_EQ(logged.keys(), QList<int>({1, 2, 3}).mid(0, c.portionsLogged))
            << log.toStdString();
        // Checks all nine pairs. Portion 2 must name row 5000 * 1 + 10 = 5010 and neither of the
        // others, and a portion that was not logged must name none. The text " (line " ends the
        // number, so row 10 cannot match a longer one.
        for (int portion = 1; portion <= 3; ++portion)
            for (int row : {10, 5010, 10010})
                EXPECT_EQ(logged.value(portion).contains(u"Row %1 (line "_s.arg(row)),
                    portion <= c.portionsLogged && row == 5000 * (portion - 1) + 10)
                    << "portion " << portion << ", row " << row << "\n"
                    << log.toStdString();
        // The third portion may already have been read when the second is cancelled; none of its
        // makers, 10001 and up, may reach the table.
        if (c.cancelInPortion != 0)
            EXPECT_EQ(Makers(u"name LIKE 'Maker %' AND name >= 'Maker 10001'"_s).size(), 0)
                << "the portion read ahead";
    }
}

TEST_F(ControllerImportTest, AFailingPortionStillReturnsTheLogAndPutsTheConnectionBack)
{
    // A second profile on the same database. The import runs on a connection other than the main
    // one, otherwise the check that the main connection is back afterwards would prove nothing.
    profile(u"second"_s, db_->name())->SetSettings(u"CommonTablePrefix"_s, u"oc_"_s);
    std::unique_ptr<TTbConnection> second = connectionFor(u"second"_s);
    second->Connect();
    gControllerThrowInPortion = 2;
    SaveConfig(u"breaks"_s, {MakersFile(u"breaks.csv"_s, 1, 6000), 0});
    QString log;
    // Called directly because the Import helper passes the main connection.
    EXPECT_FALSE(TControllerImportExportBase::ExecuteImport(u"breaks"_s, log, second.get(), -1));
    EXPECT_TRUE(log.contains(u"portion 2 broke"_s)) << log.toStdString();
    // The results block is written even though a portion threw.
    EXPECT_TRUE(log.contains(u"-- Results --"_s));
    EXPECT_EQ(TDataOperator::GetConnection(), main_.get());
    // The second portion throws before any of its 1000 rows is written.
    EXPECT_EQ(Makers().size(), 5000) << "the first portion stays written";
}

TEST_F(ControllerImportTest, UnknownNamesMissingRightsAndSnapshotQuestions)
{
    SaveConfig(u"snap"_s,
        {MakersFile(u"snap.csv"_s, 1, 3), 0, -1, -1,
            ImportRelationsToOptionText(ControllerTestRelations()), true});
    SaveConfig(u"plain"_s, {MakersFile(u"plain.csv"_s, 1, 3), 0});
    // The name is found in any case, and an unknown name answers false just like a configuration
    // without the option.
    EXPECT_TRUE(TControllerImportExportBase::NeedImportSnapShot(u"SNAP"_s));
    EXPECT_FALSE(TControllerImportExportBase::NeedImportSnapShot(u"plain"_s));
    EXPECT_FALSE(TControllerImportExportBase::NeedImportSnapShot(u"nothing"_s));

    // The old text shows that the log is emptied even when no configuration is found.
    QString log = u"stale"_s;
    EXPECT_FALSE(Import(u"nothing"_s, log));
    EXPECT_TRUE(log.trimmed().isEmpty()) << log.toStdString();

    // Replaced only now, so the unknown name above was refused for its name and not for a missing
    // right. TearDown removes the service again.
    SetUserAccessService(std::make_shared<DenyImportAccess>());
    EXPECT_FALSE(Import(u"plain"_s, log));
    EXPECT_TRUE(log.contains(u"Import refused"_s)) << log.toStdString();
    EXPECT_TRUE(Makers().isEmpty());
}

TEST_F(ControllerImportTest, ExpressionsRunOnTheLocalServerAndTakeCellsAsPlainValues)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    TLocalServerOptions options;
    options.baseFolder = base.path();
    TLocalServer server(options);
    TLocalServerHook hook(server);
    SetLocalServer(&hook);
    // Declared last and so destroyed first: the hook is unregistered before the hook, the server
    // and the temporary folder go away, also when an ASSERT leaves the test early.
    const TScopeExit unset([] { SetLocalServer(nullptr); });
    db_->exec(u"CREATE TABLE x (id INT)"_s);
    const QByteArray hostile = "'); DROP TABLE x; --";
    // The cell is quoted because it contains semicolons, which are also the delimiter.
    const QString file =
        WriteFile(u"expr.csv"_s, "name;image;sort_order;store_ids\r\n\"" + hostile + "\";;1;0\r\n");
    TImportRelations relations = ControllerTestRelations();
    // CSV_COL counts from 1, so CSV_COL(1) is the column that the plain relation calls 0. The
    // cell's text must arrive as a value and not become part of the statement.
    relations.insert(u"name"_s, TImportRelation{-1, u"[CSV_COL(1)]"_s, false});
    relations.insert(u"image"_s, TImportRelation{-1, u"DATABASE()"_s, false});
    SaveConfig(u"expr"_s, {file, 0, -1, -1, ImportRelationsToOptionText(relations)});
    QString log;
    ASSERT_TRUE(Import(u"expr"_s, log)) << log.toStdString();
    EXPECT_EQ(db_->scalar(u"SELECT COUNT(*) FROM x"_s).toInt(), 0) << "the table is still there";
    // The name may be stored with a plain quote or with the quote as &#039;. Either form counts,
    // but there must be exactly one such row.
    EXPECT_EQ(Count(u"name = '%1'"_s.arg(QString::fromLatin1(hostile).replace(u"'"_s, u"\\'"_s))
                  + u" OR name = '&#039;); DROP TABLE x; --'"_s),
        1)
        << log.toStdString();
    // DATABASE() returns the name of the current database of the connection that runs it. If the
    // newest row with sort order 1 held the shop's database name, the expression would have run on
    // the shop's connection.
    EXPECT_NE(db_->scalar(u"SELECT image FROM oc_manufacturer WHERE sort_order = 1 "
                          "ORDER BY manufacturer_id DESC LIMIT 1"_s)
                  .toString(),
        db_->name())
        << "not evaluated on the shop's connection";
}

}  // namespace

}  // namespace tb
