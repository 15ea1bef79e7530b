// The per-entity import model over the test entity (manufacturers,
// identified by name) on both shop fixtures: records over several rows, the
// lookup learning new records, skipping by import type, range and rules,
// cut texts, rows with bad cells rejected whole, a cancel in the second
// portion, a post failing on one record, ids the shop took meanwhile, the
// preview and the per-record SQL.

#include "TestManufacturerImportData.h"

#include "db/TbMemData.h"
#include "importexport/ReaderFromCSV.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "shopmodel/ModelEditDataManufacturer.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace sharedimport;
using tb::modeltest::Shop;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs whole CSV imports and checks both what the shop's tables hold afterwards and what the model
// reports. Each test starts with two manufacturers, Apple as 5 and Sony as 8, so that the first
// new record gets 9. UseFile or UseBytes writes the source and makes the reader, Import runs it,
// and helpers such as Rows and ErrorsOf read the outcome. Two subclasses of the import model swap
// in a counting edit model and another entity. Id lists are sorted before they are compared, so
// expectations do not depend on the order in which they were filled.
QList<int> IdsOf(TIdList& AList)
{
    QList<int> ids;
    for (qsizetype i = 0; i < AList.Ids().Count(); ++i)
        ids.append(AList.Ids()[i]);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The manufacturer's edit model telling how many change items it was told
// were posted.
class TPostCountingManufacturer : public TModelEditDataManufacturer {
public:
    using TModelEditDataManufacturer::TModelEditDataManufacturer;
    // Static because the import makes its edit model through a function and the test never holds a
    // pointer to it. The count outlives the models, so a test must set it to zero before its run.
    static inline int posted = 0;
    void ChangesPosted(const QList<TDataChangeItem>& AChanges) override
    {
        // Counts change items, not records, and then hands them on, so that the base class still
        // does its own part.
        posted += int(AChanges.size());
        TModelEditDataManufacturer::ChangesPosted(AChanges);
    }
};

// Differs from the test entity only in the edit model it creates. A test makes it with
// CreateImportModel and sets the relations itself.
class TPostCountingImportData : public TTestManufacturerImportData {
public:
    using TTestManufacturerImportData::TTestManufacturerImportData;

protected:
    TModelEditDataClass GetModelEditDataClass() const override
    {
        return [](QObject* AOwner) -> TSharedModelEditDataBase* {
            return TSharedModelEditDataBase::CreateModel<TPostCountingManufacturer>(AOwner);
        };
    }
};

// Categories identified by their image: the category's edit model with its
// layout and store rows per store.
class TTestCategoryImportData : public TSharedModelImportDataBase {
public:
    using TSharedModelImportDataBase::TSharedModelImportDataBase;
    // The fields are already filled in when CreateImportModel returns, so the loop can give each
    // one the column of its own name.
    static TTestCategoryImportData* Create(QObject* AOwner)
    {
        auto* model = CreateImportModel<TTestCategoryImportData>(AOwner);
        for (TImportFieldInfo& info : model->Fields().Items())
            info.SourceFieldName = info.DbFieldName;
        // FillFields only allows image to identify records; this chooses it. A row whose image no
        // category has becomes a new category.
        model->Fields().Find(QStringLiteral("image"))->Options.Include(ifoIsId);
        return model;
    }

protected:
    void FillFields(TImportFields& AFields) override
    {
        AFields.AddField(QStringLiteral("image"), {ifoCanBeId}, ftString);
        AFields.AddField(QStringLiteral("sort_order"), {ifoCanBeId}, ftInteger);
    }
    TModelEditDataClass GetModelEditDataClass() const override
    {
        return [](QObject* AOwner) -> TSharedModelEditDataBase* {
            return TSharedModelEditDataBase::CreateModel<TModelEditDataCategory>(AOwner);
        };
    }
    TModelGetDataClass GetModelGetDataClass() const override
    {
        // The return type is spelled out because the lambda would otherwise return a pointer to
        // the derived class.
        return [](QObject* AOwner) -> TSharedModelGetDataBase* {
            return new TModelGetDataCategory(AOwner);
        };
    }
    QString GetEntityCaption() const override { return QStringLiteral("Categories"); }
};

class SharedModelImportTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<Shop>(GetParam());
        // The fixture's own manufacturers go first, so that the names, ids and counts the tests
        // expect depend only on the two rows inserted below. Apple alone has an image, which later
        // tests count on.
        Exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        Exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
        Exec(
            QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) "
                           "VALUES (5, 'Apple', 'catalog/apple.png', 1), (8, 'Sony', '', 2)"));
        // Both rows get their store row, so WithoutStore starts at 0 and counts only what an
        // import left half written.
        Exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store (manufacturer_id, store_id) "
                            "VALUES (5, 0), (8, 0)"));
        model_ = TTestManufacturerImportData::Create(&shop_->ci);
    }
    void TearDown() override
    {
        // The model was made with the shop's ci as its owner, so it is deleted while that still
        // exists; the other way round its pointer could be left dangling.
        delete model_;
        shop_.reset();
    }

    void Exec(const QString& ASql) { shop_->db.exec(ASql); }
    QVariant Scalar(const QString& ASql) { return shop_->db.scalar(ASql); }

    // "name;image;sort_order" (or AHeader) and the rows, CR LF after each.
    void UseFile(const QStringList& ARows,
        const QByteArray& AHeader = QByteArrayLiteral("name;image;sort_order"))
    {
        // The rows are joined as given. A cell containing a semicolon or a quote must be put in
        // quotes by the caller.
        QByteArray bytes = AHeader + "\r\n";
        for (const QString& row : ARows)
            bytes += row.toUtf8() + "\r\n";
        UseBytes(bytes);
    }
    void UseBytes(const QByteArray& ABytes)
    {
        QFile file(SourcePath());
        // A failed ASSERT leaves only this function. The test itself goes on, with the reader of
        // the previous call or with none.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(ABytes), ABytes.size());
        file.close();
        UseSourceFile();
    }
    QString SourcePath() const { return dir_.path() + QStringLiteral("/import.csv"); }
    // The reader over the file at SourcePath().
    void UseSourceFile()
    {
        // A new reader for each file, so nothing read from the previous one carries over.
        reader_ = std::make_unique<TReaderFromCSV>();
        reader_->FileName = SourcePath();
        // With the charset fixed to UTF-8, a lone E9 byte is a read problem of its row and not an
        // accented letter.
        reader_->FileCharset = fcsUtf8;
        reader_->DelimeterSetting =
            TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
        reader_->FieldNamesInFirstRow = true;
    }
    void Import() { model_->ExecuteImport(reader_.get()); }

    // The rows of oc_tb_import_note as "manufacturer=note" (the id when no
    // manufacturer has it), by manufacturer and note.
    QString Notes()
    {
        // The left join keeps notes whose id no manufacturer has: a note written for id 0 would
        // show as "0=constant" instead of vanishing. Without any notes the result is NULL, which
        // becomes an empty string.
        return Scalar(
            QStringLiteral(
                "SELECT GROUP_CONCAT(CONCAT(IFNULL(m.name, n.manufacturer_id), '=', n.note) ORDER "
                "BY "
                "IFNULL(m.name, n.manufacturer_id), n.note SEPARATOR ',') FROM oc_tb_import_note n "
                "LEFT JOIN oc_manufacturer m ON m.manufacturer_id = n.manufacturer_id"))
            .toString();
    }

    // "name|image|sort_order" of every manufacturer, by name.
    QStringList Rows(const QString& AWhere = QStringLiteral("1"))
    {
        // CONCAT is NULL as soon as one part is, and GROUP_CONCAT leaves NULLs out, so without the
        // IFNULL a manufacturer with a NULL image would be missing from the list.
        const QString all =
            Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(name, '|', IFNULL(image, ''), '|', "
                                  "sort_order) ORDER BY name SEPARATOR '\\n') FROM "
                                  "oc_manufacturer WHERE %1")
                       .arg(AWhere))
                .toString();
        // Splitting an empty string gives a list of one empty item, so no rows must be turned into
        // an empty list here.
        return all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
    }
    // A trigger refuses the store row of the manufacturer named "Broken"; on
    // the newer shop the tables are transactional, so a failure rolls the
    // script back.
    void RefuseTheStoreRowOfBroken()
    {
        if (GetParam() == OpenCart::V3038) {
            // Without a transactional engine the manufacturer row of "Broken" would stay although
            // its store row was refused, and WithoutStore would count it.
            Exec(QStringLiteral("ALTER TABLE oc_manufacturer ENGINE=InnoDB"));
            Exec(QStringLiteral("ALTER TABLE oc_manufacturer_to_store ENGINE=InnoDB"));
        }
        // The trigger finds the name through the id, so it works only if the manufacturer row is
        // inserted before its store row. The record therefore fails half way, with one row already
        // written. The text given to SIGNAL is what the post error is searched for.
        Exec(QStringLiteral(
            "CREATE TRIGGER tb_refuse_store BEFORE INSERT ON oc_manufacturer_to_store FOR EACH "
            "ROW BEGIN IF (SELECT name FROM oc_manufacturer WHERE manufacturer_id = "
            "NEW.manufacturer_id) = 'Broken' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
            "'store refused'; END IF; END"));
    }
    // New manufacturers without their store row: half written.
    qint64 WithoutStore()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer m WHERE NOT EXISTS "
                                     "(SELECT 1 FROM oc_manufacturer_to_store s WHERE "
                                     "s.manufacturer_id = m.manufacturer_id)"))
            .toLongLong();
    }
    QString ErrorsOf(const QString& AField, int ARow) const
    {
        // Cell gives null where nothing was recorded, and that becomes an empty text. ARow is the
        // run's row counted from 0, not the row of the file.
        const TImportDataErrorsInCell* cell = model_->DataErrors().Cell(AField, ARow);
        return cell ? cell->GetText() : QString();
    }
    // The number is padded to four digits, so that sorting by name follows the order of the rows.
    // The image is blank and the sort order goes round from 0 to 4: with "Maker", i = 7 gives
    // "Maker 0007;;2".
    static QStringList Numbered(int ACount, const QString& APrefix)
    {
        QStringList rows;
        for (int i = 0; i < ACount; ++i)
            rows.append(QStringLiteral("%1 %2;;%3")
                            .arg(APrefix)
                            .arg(i, 4, 10, QLatin1Char('0'))
                            .arg(i % 5));
        return rows;
    }

    QTemporaryDir dir_;
    std::unique_ptr<Shop> shop_;
    // Owned by the fixture. A test may delete it and put another model here, which TearDown then
    // deletes.
    TTestManufacturerImportData* model_ = nullptr;
    // Import uses whatever reader is set here, so a test has to call one of the Use functions
    // first.
    std::unique_ptr<TReaderFromCSV> reader_;
};

TEST_P(SharedModelImportTest, RecordsSpanRowsAndNewRecordsAreLearned)
{
    // A row without a name continues the record above, so the four rows are three records. The
    // first Nova ends with sort order 4 from its second row; the later Nova changes the image, and
    // its blank sort order leaves the 4. APPLE finds Apple regardless of case, rewrites the name
    // and keeps the image because its cell is blank.
    UseFile({QStringLiteral("Nova;catalog/n1.png;1"), QStringLiteral(";;4"),
        QStringLiteral("Nova;catalog/n2.png;"), QStringLiteral("APPLE;;7")});
    Import();

    EXPECT_EQ(model_->ImportResult(), irSuccess);
    // The second Nova updates the record the first one created.
    EXPECT_EQ(Rows(),
        QStringList({QStringLiteral("APPLE|catalog/apple.png|7"),
            QStringLiteral("Nova|catalog/n2.png|4"), QStringLiteral("Sony||2")}));
    const int nova =
        Scalar(QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer WHERE name = 'Nova'"))
            .toInt();
    EXPECT_EQ(nova, 9);
    EXPECT_THAT(IdsOf(model_->InsertedIds()), ElementsAre(9));
    // 9 stands in both lists: row 0 inserted it and row 2 updated it.
    EXPECT_THAT(IdsOf(model_->UpdatedIds()), ElementsAre(5, 9));
    EXPECT_EQ(WithoutStore(), 0);
    EXPECT_EQ(model_->RecordNumberToDbId().GetDbId(0), -1);  // new when read
    // By row 2 the lookup already knows the id planned for Nova.
    EXPECT_EQ(model_->RecordNumberToDbId().GetDbId(2), 9);
    EXPECT_EQ(model_->RecordNumberToDbId().GetDbId(3), 5);
    EXPECT_THAT(model_->PostErrors(), IsEmpty());
}

TEST_P(SharedModelImportTest, SkipsByImportTypeAndRange)
{
    // itInsert: the matched Apple and its continuation row are skipped.
    UseFile(
        {QStringLiteral("Apple;;9"), QStringLiteral(";catalog/x.png;"), QStringLiteral("Zeta;;1")});
    model_->SetImportType(itInsert);
    Import();
    EXPECT_THAT(IdsOf(model_->SkippedIds()), ElementsAre(5));
    // The skipped ids name the record once, the skipped records name both of its rows.
    EXPECT_THAT(IdsOf(model_->SkippedRecords()), ElementsAre(0, 1));
    EXPECT_EQ(Rows(QStringLiteral("name IN ('Apple', 'Zeta')")),
        QStringList({QStringLiteral("Apple|catalog/apple.png|1"), QStringLiteral("Zeta||1")}));

    // FirstRecord 3: the records starting on data rows 1 and 2 are skipped.
    UseFile({QStringLiteral("Row1;;1"), QStringLiteral("Row2;;2"), QStringLiteral("Row3;;3"),
        QStringLiteral("Row4;;4")});
    model_->SetImportType(itInsertAndUpdate);
    // FirstRecord counts data rows from 1 and SkippedRecords from 0, so 3 skips the indexes 0 and
    // 1.
    model_->SetFirstRecord(3);
    Import();
    EXPECT_THAT(IdsOf(model_->SkippedRecords()), ElementsAre(0, 1));
    EXPECT_EQ(Rows(QStringLiteral("name LIKE 'Row%'")),
        QStringList({QStringLiteral("Row3||3"), QStringLiteral("Row4||4")}));
}

TEST_P(SharedModelImportTest, SkipRulesCompareNumbersAsNumbers)
{
    struct Case {
        TRecordSkipCondition condition;
        // of N1 (10, 9), N2 (9, 10), N3 (abc, abd), N4 (10, 10.0), N5 (A-1, B-1): texts
        // with a number inside are texts
        QStringList written;
    };
    // A rule that holds skips the row, so these are the names for which it does not hold. With
    // rscBigger N1 is skipped because 10 is above 9 as a number, although "10" sorts before "9" as
    // a text. N4 is neither bigger nor lesser, as 10 equals 10.0.
    const Case cases[] = {
        {rscBigger,
            {QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("N4"),
                QStringLiteral("N5")}},
        {rscLesser, {QStringLiteral("N1"), QStringLiteral("N4")}},
        {rscEqual,
            {QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"),
                QStringLiteral("N5")}},
        {rscNotEqual, {QStringLiteral("N4")}},
    };
    for (const Case& c : cases) {
        const QString condition = SkipConditionToText(c.condition);
        SCOPED_TRACE(condition.toStdString());
        // The underscore in LIKE stands for one character, so N1 to N5 go. Left in place, the rows
        // of the previous case would count as written here even when they are skipped.
        Exec(QStringLiteral("DELETE FROM oc_manufacturer WHERE name LIKE 'N_'"));
        // No field of the entity takes the columns a and b; the rule reads them straight from the
        // source.
        UseFile({QStringLiteral("N1;10;9"), QStringLiteral("N2;9;10"), QStringLiteral("N3;abc;abd"),
                    QStringLiteral("N4;10;10.0"), QStringLiteral("N5;A-1;B-1")},
            QByteArrayLiteral("name;a;b"));
        // The rules stay with the model between runs, so without this the second case would also
        // apply the first one's rule.
        model_->RecordSkipRules().clear();
        model_->RecordSkipRules().append({QStringLiteral("a"), rsvtSourceField, c.condition,
            QStringLiteral("b"), rsvtSourceField});
        Import();
        const QString written = Scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY name) "
                                                      "FROM oc_manufacturer WHERE name LIKE 'N_'"))
                                    .toString();
        EXPECT_EQ(written, c.written.join(QLatin1Char(',')));
    }
}

TEST_P(SharedModelImportTest, ALongTextIsCutWithAWarning)
{
    // The name is stored escaped, so the length is that of the stored form:
    // "&" takes five characters, and a cut never splits its reference.
    const QString name = QString(64, QLatin1Char('m')) + QStringLiteral("abcdef");
    // 62 characters as typed, but 66 once "&" is stored as "&amp;". Cutting at 64 takes "cd" and
    // leaves "&amp;b".
    const QString fitsTyped = QString(58, QLatin1Char('a')) + QStringLiteral("&bcd");
    // 64 characters as typed and 68 stored. A plain cut at 64 would end in "&a", so the whole
    // reference goes together with the x, and 62 characters remain.
    const QString fitsRaw = QString(62, QLatin1Char('r')) + QStringLiteral("&x");
    UseFile({name + QStringLiteral(";;3"), fitsTyped + QStringLiteral(";;4"),
        fitsRaw + QStringLiteral(";;5")});
    Import();
    EXPECT_EQ(model_->ImportResult(), irSuccess);
    EXPECT_EQ(Rows(QStringLiteral("manufacturer_id >= 9")),
        QStringList({QString(58, QLatin1Char('a')) + QStringLiteral("&amp;b||4"),
            QString(64, QLatin1Char('m')) + QStringLiteral("||3"),
            QString(62, QLatin1Char('r')) + QStringLiteral("||5")}));
    EXPECT_EQ(ErrorsOf(QStringLiteral("name"), 0),
        QStringLiteral("WARNING. Manufacturer ID 9 - Value for field [name] was truncated: Max "
                       "field length is 64, value in file is 70. Last 6 characters were cut."));
    EXPECT_THAT(ErrorsOf(QStringLiteral("name"), 1).toStdString(),
        ::testing::HasSubstr("value in file is 66. Last 2 characters were cut."));
    // The length is that of the stored form, but the number cut counts typed characters: "&" and
    // "x" are 2, although the stored text lost 6.
    EXPECT_THAT(ErrorsOf(QStringLiteral("name"), 2).toStdString(),
        ::testing::HasSubstr("value in file is 68. Last 2 characters were cut."));
}

TEST_P(SharedModelImportTest, TheCutCountsCharactersNotUtf16Units)
{
    // The face takes four bytes in UTF-8, which the server's three-byte utf8 cannot hold, so the
    // column is changed whatever the fixture has.
    Exec(QStringLiteral("ALTER TABLE oc_manufacturer MODIFY name VARCHAR(64) CHARACTER SET utf8mb4 "
                        "COLLATE utf8mb4_bin NOT NULL"));
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // 62 + 2 characters fill the column exactly, though the string is 66 UTF-16 units long. A cut
    // by units would wrongly shorten it.
    const QString fits = QString(62, QLatin1Char('f')) + face + face;  // 64 characters
    // 60 + 6 characters are 72 units. Cut to 64 characters, four of the six faces remain, each of
    // them whole.
    const QString cut = QString(60, QLatin1Char('c')) + face.repeated(6);  // 66 characters
    UseFile({fits + QStringLiteral(";;1"), cut + QStringLiteral(";;2")});
    Import();
    EXPECT_EQ(model_->ImportResult(), irSuccess);
    EXPECT_EQ(Rows(QStringLiteral("name NOT IN ('Apple', 'Sony')")),
        QStringList({QString(60, QLatin1Char('c')) + face.repeated(4) + QStringLiteral("||2"),
            fits + QStringLiteral("||1")}));
    EXPECT_EQ(ErrorsOf(QStringLiteral("name"), 0), QString());
    EXPECT_THAT(ErrorsOf(QStringLiteral("name"), 1).toStdString(),
        ::testing::HasSubstr("value in file is 66. Last 2 characters were cut."));
}

TEST_P(SharedModelImportTest, ARowWithABadCellIsNotWrittenAtAll)
{
    // Bytes rather than rows, because UseFile encodes its strings and would turn the E9 into valid
    // UTF-8. The semicolon behind it ends the hex escape; a hex digit in that place would be read
    // as part of it.
    UseBytes(QByteArrayLiteral("name;image;sort_order\r\n"
                               "Good1;catalog/g1.png;1\r\n"
                               "Priced;catalog/p.png;n/a\r\n"
                               "Caf\xE9;;3\r\n"
                               "Wide;;4;extra\r\n"
                               "\"Broken;;6\r\n"
                               "Late;;n/a\r\n"
                               "Good2;;5\r\n"));
    Import();

    EXPECT_EQ(model_->ImportResult(), irFailure);
    EXPECT_EQ(Rows(QStringLiteral("name NOT IN ('Apple', 'Sony')")),
        QStringList({QStringLiteral("Good1|catalog/g1.png|1"), QStringLiteral("Good2||5")}));
    EXPECT_EQ(ErrorsOf(QStringLiteral("sort_order"), 1),
        QStringLiteral("ERROR! 'n/a' is not a valid integer value"));
    // A problem of the row as a whole belongs to no column, so it is filed under a field name of
    // its own.
    EXPECT_THAT(ErrorsOf(TSharedModelImportDataBase::ReadProblemFieldName(), 2).toStdString(),
        ::testing::HasSubstr("not valid UTF-8"));
    EXPECT_THAT(ErrorsOf(TSharedModelImportDataBase::ReadProblemFieldName(), 3).toStdString(),
        ::testing::HasSubstr("4 cells where the first row has 3"));
    // The broken row is left out: the run's row 4 is the file's row 6.
    EXPECT_EQ(ErrorsOf(QStringLiteral("sort_order"), 4),
        QStringLiteral("ERROR! 'n/a' is not a valid integer value"));
    // Run rows count from 0 and file rows from 1, so the usual distance is one. After the row that
    // was left out it is two: 4 gives 6.
    EXPECT_EQ(model_->SourceRowOf(4), 6);
    EXPECT_EQ(model_->SourceRowOf(1), 2);
    EXPECT_THAT(model_->RejectedRows(), ElementsAre(1, 2, 3, 4));
    // The row with the open quote has no number in the run, so its error goes to the list of the
    // whole run and not to a cell. The quote does not swallow what follows either, since Good2 is
    // written.
    ASSERT_EQ(model_->PostErrors().size(), 1);
    EXPECT_THAT(model_->PostErrors().first().toStdString(), ::testing::HasSubstr("never closed"));
}

TEST_P(SharedModelImportTest, RandomBytesEndTheRunWithOneClearError)
{
    {
        // 100 MB written a megabyte at a time.
        QFile file(SourcePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes every time. The unsigned product wraps around by
        // definition, and only the top byte is used because the low bits of such a generator
        // repeat after a few steps.
        quint32 seed = 12345;
        for (int n = 0; n < 100; ++n) {
            for (char& c : chunk) {
                seed = seed * 1103515245u + 12345u;
                c = char(seed >> 24);
            }
            ASSERT_EQ(file.write(chunk), chunk.size());
        }
    }
    // Only the reader is needed; UseBytes would want the whole 100 MB in memory at once.
    UseSourceFile();
    try {
        Import();
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionText(e),
            QStringLiteral("The identification field \"name\" takes the column \"name\", which "
                           "the source does not have."));
    }
    // The result has to be set even when the run is left by an exception.
    EXPECT_EQ(model_->ImportResult(), irFailure);
    EXPECT_EQ(Rows(),
        QStringList({QStringLiteral("Apple|catalog/apple.png|1"), QStringLiteral("Sony||2")}));
}

// A run of a few thousand new records: each gets its one store row, and the
// edit model's rows per record stay as many as the shop has stores.
TEST_P(SharedModelImportTest, ThousandsOfNewRecordsEachGetTheirStoreRow)
{
    UseFile(Numbered(2000, QStringLiteral("Bulk")));
    Import();

    EXPECT_EQ(model_->ImportResult(), irSuccess);
    EXPECT_THAT(model_->PostErrors(), IsEmpty());
    EXPECT_EQ(IdsOf(model_->InsertedIds()).size(), 2000);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name LIKE 'Bulk %'"))
            .toInt(),
        2000);
    EXPECT_EQ(WithoutStore(), 0);
    // The total alone could hide a record with two store rows beside one with none. Together with
    // WithoutStore being 0, it means exactly one each.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store s JOIN "
                                    "oc_manufacturer m USING (manufacturer_id) WHERE m.name LIKE "
                                    "'Bulk %' AND s.store_id = 0"))
                  .toInt(),
        2000);
}

// The same for an entity with layout rows per store besides its store rows.
TEST_P(SharedModelImportTest, ThousandsOfNewCategoriesEachGetOneDefaultStoreRow)
{
    // A second model beside model_. It is deleted when the test body ends, which is before
    // TearDown lets go of the shop.
    const std::unique_ptr<TTestCategoryImportData> categories(
        TTestCategoryImportData::Create(&shop_->ci));
    QStringList rows;
    // The image identifies the category, so each row needs one of its own; a repeated image would
    // update the earlier category and the count would fall short of 2000.
    for (int i = 0; i < 2000; ++i)
        rows.append(QStringLiteral("catalog/bulk-%1.png;%2").arg(i).arg(i % 5));
    UseFile(rows, QByteArrayLiteral("image;sort_order"));
    categories->ExecuteImport(reader_.get());

    EXPECT_EQ(categories->ImportResult(), irSuccess);
    EXPECT_THAT(categories->PostErrors(), IsEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE image LIKE "
                                    "'catalog/bulk-%'"))
                  .toInt(),
        2000);
    // Each new category in the default store once, and in no other.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_category_to_store s JOIN "
                                    "oc_category c USING (category_id) WHERE c.image LIKE "
                                    "'catalog/bulk-%' AND s.store_id = 0"))
                  .toInt(),
        2000);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_category_to_store s JOIN "
                                    "oc_category c USING (category_id) WHERE c.image LIKE "
                                    "'catalog/bulk-%' AND s.store_id <> 0"))
                  .toInt(),
        0);
}

TEST_P(SharedModelImportTest, ACancelInTheSecondPortionWritesTheCompletedRecords)
{
    UseFile(Numbered(250, QStringLiteral("Maker")));
    // Returning true cancels the run. The name in row 149 shows that the record of row 148 is
    // complete, while the one row 149 opens could still be continued by the next row and is
    // therefore not written.
    model_->SetOnImportProgressChange([this](TProgressChangeType AType, int) {
        return AType == pctPortionPreparing && model_->RowIndex() == 149;
    });
    Import();

    EXPECT_EQ(model_->ImportResult(), irCancel);
    // Rows 0 to 148 are complete records; the one row 149 opened is not.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name LIKE 'Maker%'"))
            .toInt(),
        149);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(name) FROM oc_manufacturer")).toString(),
        QStringLiteral("Sony"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name = 'Maker 0148'"))
            .toInt(),
        1);
    EXPECT_EQ(WithoutStore(), 0);
    EXPECT_EQ(model_->InsertedIds().Count(), 149);
}

TEST_P(SharedModelImportTest, APostFailingOnOneRecordWritesTheOthers)
{
    RefuseTheStoreRowOfBroken();
    UseFile({QStringLiteral("A;;1"), QStringLiteral("B;;1"), QStringLiteral("Broken;;1"),
        QStringLiteral("C;;1"), QStringLiteral("D;;1")});
    Import();

    EXPECT_EQ(model_->ImportResult(), irFailure);
    // The records before and after the refused one are all written, so a failure in one record
    // does not cost the others their place.
    EXPECT_EQ(Rows(QStringLiteral("name NOT IN ('Apple', 'Sony')")),
        QStringList({QStringLiteral("A||1"), QStringLiteral("B||1"), QStringLiteral("C||1"),
            QStringLiteral("D||1")}));
    EXPECT_EQ(WithoutStore(), 0);
    EXPECT_EQ(model_->InsertedIds().Count(), 4);
    ASSERT_EQ(model_->PostErrors().size(), 1);
    // The message counts rows from 1 and RejectedRows counts from 0; both mean "Broken".
    EXPECT_THAT(model_->PostErrors().first().toStdString(), ::testing::HasSubstr("(row 3)"));
    EXPECT_THAT(model_->PostErrors().first().toStdString(), ::testing::HasSubstr("store refused"));
    EXPECT_THAT(model_->RejectedRows(), ElementsAre(2));
}

TEST_P(SharedModelImportTest, AnIdTheShopTookMeanwhileIsAskedAgain)
{
    // With the extra row the file has 151 rows but still 150 names, which is why 150 inserted ids
    // and one updated id are expected.
    QStringList rows = Numbered(150, QStringLiteral("Maker"));
    // Row 101 updates the new record of row 100, whichever id that gets.
    rows.insert(101, QStringLiteral("Maker 0100;catalog/again.png;4"));
    UseFile(rows);
    // Counted on from 9: rows 100 and 102 would get 109 and 110.
    model_->SetOnImportProgressChange([this](TProgressChangeType AType, int) {
        // The insert stands for another user of the shop. Rows 0 to 99 count up to 108, so it
        // takes exactly the next two ids while the rows that would get them are being prepared.
        // Returning false lets the run go on.
        if (AType == pctPortionPreparing && model_->RowIndex() == 100)
            Exec(QStringLiteral(
                "INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                "sort_order) VALUES (109, 'Foreign 1', '', 0), (110, 'Foreign 2', '', 0)"));
        return false;
    });
    Import();

    EXPECT_EQ(model_->ImportResult(), irSuccess);
    EXPECT_THAT(model_->PostErrors(), IsEmpty());
    EXPECT_EQ(
        Scalar(QStringLiteral(
                   "SELECT COUNT(DISTINCT name) FROM oc_manufacturer WHERE name LIKE 'Maker%'"))
            .toInt(),
        150);
    // Equal to the distinct count above, so no name was written a second time when new ids were
    // asked for.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name LIKE 'Maker%'"))
            .toInt(),
        150);
    EXPECT_EQ(Rows(QStringLiteral("manufacturer_id IN (109, 110)")),
        QStringList({QStringLiteral("Foreign 1||0"), QStringLiteral("Foreign 2||0")}));
    EXPECT_EQ(model_->InsertedIds().Count(), 150);
    // The list must hold the ids finally used. 109 was only the planned one and belongs to
    // "Foreign 1".
    EXPECT_FALSE(model_->InsertedIds().IsExists(109));
    // A store row here would be a leftover of the first attempt, attached to somebody else's
    // manufacturer.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE "
                                    "manufacturer_id IN (109, 110)"))
                  .toInt(),
        0);
    EXPECT_EQ(Rows(QStringLiteral("name = 'Maker 0100'")),
        QStringList({QStringLiteral("Maker 0100|catalog/again.png|4")}));
    // Read from the table, because the test does not fix which id the record gets instead. The
    // update from row 101 and the map entry must both have moved to that id.
    const int moved = Scalar(
        QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer WHERE name = 'Maker 0100'"))
                          .toInt();
    EXPECT_THAT(IdsOf(model_->UpdatedIds()), ElementsAre(moved));
    EXPECT_EQ(model_->RecordNumberToDbId().value(101), moved);
}

TEST_P(SharedModelImportTest, RowsUpdatingANewRecordThatFailedFailWithIt)
{
    RefuseTheStoreRowOfBroken();
    // The second "Broken" finds the first one as a new record with a planned id. As that record is
    // never written, the update has nothing to go to and must be reported, not silently lost.
    UseFile({QStringLiteral("A;;1"), QStringLiteral("Broken;;1"),
        QStringLiteral("Broken;catalog/b.png;2"), QStringLiteral("C;;1")});
    Import();

    EXPECT_EQ(model_->ImportResult(), irFailure);
    EXPECT_EQ(Rows(QStringLiteral("name NOT IN ('Apple', 'Sony')")),
        QStringList({QStringLiteral("A||1"), QStringLiteral("C||1")}));
    EXPECT_EQ(WithoutStore(), 0);
    EXPECT_EQ(model_->InsertedIds().Count(), 2);
    EXPECT_THAT(IdsOf(model_->UpdatedIds()), IsEmpty());
    // Compared without regard to order: only the two rows matter, not which was noted first.
    EXPECT_THAT(model_->RejectedRows(), ::testing::UnorderedElementsAre(1, 2));
    ASSERT_EQ(model_->PostErrors().size(), 2);
    EXPECT_THAT(model_->PostErrors()[1].toStdString(), ::testing::HasSubstr("(row 3)"));
    EXPECT_THAT(model_->PostErrors()[1].toStdString(),
        ::testing::HasSubstr("the new record of row 2 it updates was not written"));
}

TEST_P(SharedModelImportTest, PreviewShowsAThousandLinesAndWritesNothing)
{
    QStringList rows = Numbered(5000, QStringLiteral("Maker"));
    rows[0] = QStringLiteral("Alpha;;1");
    rows[1] = QStringLiteral(";catalog/more.png;");  // continues Alpha
    rows[2] = QStringLiteral("Apple;;3");  // matched, skipped by itInsert
    UseFile(rows);
    model_->SetImportType(itInsert);
    // Taken before the preview, so the comparison below shows both a new manufacturer and a change
    // to an existing one.
    const QString before = Rows().join(QLatin1Char(','));
    TTbMemData table;
    model_->FillMemData(reader_.get(), &table);

    ASSERT_EQ(table.recordCount(), 1000);
    EXPECT_EQ(model_->ImportResult(), irFailure);  // stopped before the source's end
    EXPECT_EQ(Rows().join(QLatin1Char(',')), before);
    QList<int> ids;
    QStringList names;
    table.first();
    for (int i = 0; i < 4; ++i, table.next()) {
        ids.append(table.GetFieldValue(QStringLiteral("DB_ID")).toInt());
        names.append(table.FieldValueAsString(QStringLiteral("name")));
    }
    // Alpha would be 9, its continuation row the same, the skipped Apple
    // keeps its id, the next new record 10.
    EXPECT_THAT(ids, ElementsAre(9, 9, 5, 10));
    // A continuation row shows its own blank cell and not the name of the record above, though it
    // carries that record's id.
    EXPECT_EQ(names,
        QStringList({QStringLiteral("Alpha"), QString(), QStringLiteral("Apple"),
            QStringLiteral("Maker 0003")}));
    table.last();
    // RECORD_NO counts from 0, so the thousandth line has 999.
    EXPECT_EQ(table.GetFieldValue(QStringLiteral("RECORD_NO")).toInt(), 999);
    // The id is shown in DB_ID; the preview has no column for it under the field's name.
    EXPECT_EQ(table.findField(QStringLiteral("manufacturer_id")), nullptr);
}

TEST_P(SharedModelImportTest, PerRecordSqlTakesSourceValuesAsLiteralsOnly)
{
    Exec(QStringLiteral("CREATE TABLE oc_tb_import_note (manufacturer_id INT, note VARCHAR(255))"));
    const qint64 products = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toLongLong();
    // The prefix comment gives way to the shop's table prefix, here oc_. The bracketed names
    // between backquotes are replaced by the record's id or by the cell of that source column.
    model_->CustomSqls() = {
        QStringLiteral("INSERT INTO /*PREFIX*/tb_import_note (manufacturer_id, note) VALUES "
                       "(:`[CURRENT_ID]`, :`[SOURCE_FIELD(note)]`)"),
        // Written inside quotes: refused, not run.
        QStringLiteral("UPDATE /*PREFIX*/manufacturer SET image = ':`[SOURCE_FIELD(note)]`'")};
    // The first note is quoted for the CSV because it contains semicolons. Pasted into the
    // statement as it is, it would close the literal and begin a DELETE; as a literal it is just
    // the text of a note. The last row has a bad sort order, so its note must not appear.
    UseFile(
        {QStringLiteral("Quill;1;\"x'); DELETE FROM oc_product; --\""), QStringLiteral(";2;second"),
            QStringLiteral(";3;"), QStringLiteral("Rejected;n/a;never")},
        QByteArrayLiteral("name;sort_order;note"));
    Import();

    const QString notes =
        Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(manufacturer_id, '=', note) "
                              "SEPARATOR '\\n') FROM oc_tb_import_note"))
            .toString();
    // Once per row of the record; a blank cell takes the value above it.
    EXPECT_EQ(notes.split(QLatin1Char('\n')),
        QStringList({QStringLiteral("9=x'); DELETE FROM oc_product; --"),
            QStringLiteral("9=second"), QStringLiteral("9=second")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toLongLong(), products);
    // Only Apple has an image from SetUp. The second statement has no WHERE, so had it run, other
    // manufacturers would have one too.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE image <> ''")).toInt(),
        1);
    // The refusal is reported once, although the record spans three rows.
    ASSERT_EQ(model_->PostErrors().size(), 1);
    EXPECT_THAT(model_->PostErrors().first().toStdString(), ::testing::HasSubstr("inside quotes"));
}

// SQL that names only the record's id runs once for each written record,
// however many rows the record spans.
TEST_P(SharedModelImportTest, PerRecordSqlWithOnlyTheIdRunsOncePerRecord)
{
    Exec(QStringLiteral("CREATE TABLE oc_tb_import_note (manufacturer_id INT, note VARCHAR(255))"));
    // The id-only text runs once per record even beside a text that runs
    // once per row of the record (Quill spans two rows).
    model_->CustomSqls() = {
        QStringLiteral("INSERT INTO /*PREFIX*/tb_import_note (manufacturer_id, note) VALUES "
                       "(:`[CURRENT_ID]`, 'touched')"),
        QStringLiteral("INSERT INTO /*PREFIX*/tb_import_note (manufacturer_id, note) VALUES "
                       "(:`[CURRENT_ID]`, :`[SOURCE_FIELD(sort_order)]`)")};
    UseFile({QStringLiteral("Quill;1"), QStringLiteral(";2"), QStringLiteral("Apple;3"),
                QStringLiteral("Rejected;n/a")},
        QByteArrayLiteral("name;sort_order"));
    Import();

    // Quill has one note for each of its two sort orders but only one "touched". Rejected was not
    // written, so neither text ran for it.
    EXPECT_EQ(Notes(), QStringLiteral("Apple=3,Apple=touched,Quill=1,Quill=2,Quill=touched"));
    EXPECT_EQ(Rows(QStringLiteral("name = 'Rejected'")), QStringList());
}

TEST_P(SharedModelImportTest, BlankOrRecordlessPerRecordSqlIsNotRun)
{
    Exec(QStringLiteral("CREATE TABLE oc_tb_import_note (manufacturer_id INT, note VARCHAR(255))"));
    // Three texts: a blank one, one with the record's id, and one without a placeholder. The last
    // would leave "0=constant" among the notes. Both texts that are not run are passed over
    // without an error, so the run still counts as a success.
    model_->CustomSqls() = {QStringLiteral("  \n "),
        QStringLiteral("INSERT INTO /*PREFIX*/tb_import_note (manufacturer_id, note) VALUES "
                       "(:`[CURRENT_ID]`, 'touched')"),
        QStringLiteral("INSERT INTO /*PREFIX*/tb_import_note (manufacturer_id, note) VALUES "
                       "(0, 'constant')")};
    UseFile({QStringLiteral("Quill;1"), QStringLiteral("Apple;3")},
        QByteArrayLiteral("name;sort_order"));
    Import();

    EXPECT_EQ(model_->ImportResult(), irSuccess);
    EXPECT_THAT(model_->PostErrors(), IsEmpty());
    EXPECT_EQ(Notes(), QStringLiteral("Apple=touched,Quill=touched"));
}

TEST_P(SharedModelImportTest, AFailingPerRecordStatementFailsTheRun)
{
    // The two fail at different points: the first is refused for its placeholder inside quotes,
    // the second has valid placeholders but names a table that does not exist.
    const QString statements[] = {
        QStringLiteral("UPDATE /*PREFIX*/manufacturer SET image = ':`[SOURCE_FIELD(note)]`'"),
        QStringLiteral("INSERT INTO /*PREFIX*/tb_no_such_table VALUES (:`[CURRENT_ID]`, "
                       ":`[SOURCE_FIELD(note)]`)"),
    };
    for (const QString& statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        // Removed so that each statement meets a newly inserted record and the row expected below
        // comes from this run.
        Exec(QStringLiteral("DELETE FROM oc_manufacturer WHERE name = 'Quill'"));
        model_->CustomSqls() = {statement};
        UseFile({QStringLiteral("Quill;1;note")}, QByteArrayLiteral("name;sort_order;note"));
        Import();
        EXPECT_EQ(model_->ImportResult(), irFailure);
        // The failed statement makes the run a failure but does not undo the record it was meant
        // for.
        EXPECT_EQ(
            Rows(QStringLiteral("name = 'Quill'")), QStringList({QStringLiteral("Quill||1")}));
        EXPECT_EQ(model_->PostErrors().size(), 1);
    }
}

TEST_P(SharedModelImportTest, PerRecordSqlWithSourceValuesIsRefusedWithoutBackslashEscapes)
{
    Exec(QStringLiteral("CREATE TABLE oc_tb_import_note (manufacturer_id INT, note VARCHAR(255))"));
    // Read with backslash escapes the placeholder stands outside quotes;
    // the session would read it inside one.
    model_->CustomSqls() = {
        QStringLiteral("INSERT INTO /*PREFIX*/tb_import_note (manufacturer_id, note) VALUES "
                       "(:`[CURRENT_ID]`, CONCAT('x\\'', :`[SOURCE_FIELD(note)]`, ''))")};
    // With backslash escapes the literal ends before the placeholder. In this mode the backslash
    // is an ordinary character and the two quotes after it are a doubled quote, so the literal
    // stays open and the placeholder falls inside it. The mode is appended, which keeps the
    // session's other modes.
    shop_->ci.smc()->Connection().execute(
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    UseFile({QStringLiteral("Quill;1;') , ('1")}, QByteArrayLiteral("name;sort_order;note"));
    Import();
    EXPECT_EQ(model_->ImportResult(), irFailure);
    // The statement must not have run at all; a single note would mean it was sent despite the
    // mode.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_tb_import_note")).toInt(), 0);
    ASSERT_EQ(model_->PostErrors().size(), 1);
    EXPECT_THAT(
        model_->PostErrors().first().toStdString(), ::testing::HasSubstr("NO_BACKSLASH_ESCAPES"));
}

TEST_P(SharedModelImportTest, AMissingFileAfterASuccessfulRunIsNoSuccess)
{
    // The first run leaves a success and two ids behind, so that anything stale would show after
    // the second.
    UseFile({QStringLiteral("A;;1"), QStringLiteral("B;;1")});
    Import();
    ASSERT_EQ(model_->ImportResult(), irSuccess);
    ASSERT_EQ(model_->InsertedIds().Count(), 2);

    // Only the file name changes; model and reader stay. The model has to drop the previous result
    // and id lists even though the new source cannot be read.
    reader_->FileName = dir_.path() + QStringLiteral("/gone.csv");
    try {
        Import();
    } catch (const std::exception&) {
        // Either way, the run must not pass for a success.
    }
    EXPECT_NE(model_->ImportResult(), irSuccess);
    EXPECT_EQ(model_->InsertedIds().Count(), 0);
    EXPECT_EQ(model_->UpdatedIds().Count(), 0);
}

TEST_P(SharedModelImportTest, TheEditModelIsToldWhatWasPosted)
{
    // The fixture's plain model makes way for the counting one, which TearDown deletes in its
    // place.
    delete model_;
    model_ = TSharedModelImportDataBase::CreateImportModel<TPostCountingImportData>(&shop_->ci);
    // The relations are set by hand as in TTestCategoryImportData::Create: each field takes the
    // column of its own name, and name identifies the record.
    for (TImportFieldInfo& info : model_->Fields().Items())
        info.SourceFieldName = info.DbFieldName;
    model_->Fields().Find(QStringLiteral("name"))->Options.Include(ifoIsId);
    // The counter is static, so the count left by the run on the other fixture would let this test
    // pass even if nothing was posted.
    TPostCountingManufacturer::posted = 0;
    UseFile({QStringLiteral("A;;1"), QStringLiteral("Apple;;7")});
    Import();
    ASSERT_EQ(model_->ImportResult(), irSuccess);
    // Only more than zero, since the count is of change items and one record may have several.
    EXPECT_GT(TPostCountingManufacturer::posted, 0);
}

// Runs every test of the fixture class once for each shop, with the fixture's name as part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, SharedModelImportTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

}  // namespace
}  // namespace tb::test
