// The import job over the test entity (manufacturers, identified by name)
// on both shop fixtures: a local file and a zip made local, imported, the
// log text laid out from the run; a second run that prepares nothing again;
// bad input that never reaches the model; a cancel in the second portion;
// after-import SQL without the SQL tools; the sheet source through a
// stand-in reader factory and without one; the temporary folder gone with
// the job, and two open jobs keeping their temporary files apart; the FTP
// password never in clear in the saved configuration.

#include "SharedImportTestSupport.h"
#include "TestManufacturerImportData.h"

#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/AfterImportSqlService.h"
#include "importexport/ImportLogBuilder.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/SheetReaderFactory.h"
#include "sources/ConverterToCSVLogic.h"

#include "platform/libzip/ZipArchive.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"
#include "support/SecretScan.h"

#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

#include <utime.h>

namespace tb::sharedimporttest {

namespace {

namespace si = sharedimport;

// Rows held in memory, the first row's cells naming the columns; a source
// row offset numbers them as a source that left rows out before them.
class TListReader : public IReader {
public:
    // Row 0 of ARows holds the column names and the data starts at row 1. The offset is added to
    // reported row numbers and never changes which rows are read.
    explicit TListReader(QList<QStringList> ARows, qint64 ASourceRowOffset = 0)
        : FRows(std::move(ARows)), FSourceRowOffset(ASourceRowOffset)
    {
    }
    // Puts the reader back before its first data row, so the same object can be read again from
    // the start.
    void Initialize() override
    {
        // value(0) gives an empty list when there are no rows, so a reader without data simply has
        // no fields.
        FNames = FRows.value(0);
        FNext = 1;
        FPortion.clear();
        // No row is current until PreparePortion loads one; GetValue and SourceRowNumber check for
        // -1.
        FCurrent = -1;
    }
    void Finalize() override { }
    // Replaces the portion with the next rows, at most FPortionSize of them, and already stands on
    // the first one. A caller therefore reads a row before its first GoNext; calling GoNext first
    // would skip it.
    void PreparePortion(bool) override
    {
        FPortion.clear();
        while (FNext < FRows.size() && FPortion.size() < FPortionSize)
            FPortion.append(FRows.at(FNext++));
        // With no rows left the portion is empty and there is again no current row.
        FCurrent = FPortion.isEmpty() ? -1 : 0;
    }
    // Tells whether rows are still waiting to be loaded, not whether the current portion has been
    // read: it is already true while the last portion is being walked.
    bool Eof() const override { return FNext >= FRows.size(); }
    // Moves inside the loaded portion and never loads another. On the last row it returns false
    // and stays there, so that row's values can still be read.
    bool GoNext() override
    {
        if (FCurrent + 1 >= FPortion.size())
            return false;
        ++FCurrent;
        return true;
    }
    bool HasField(const QString& AName) const override { return FNames.contains(AName); }
    // An unknown column, no current row, or a row with fewer cells than the header all give an
    // empty string, never an error.
    QString GetValue(const QString& AName) const override
    {
        const qsizetype column = FNames.indexOf(AName);
        return FCurrent < 0 || column < 0 ? QString() : FPortion.at(FCurrent).value(column);
    }
    qint64 SourceRowNumber() const override
    {
        if (FCurrent < 0)
            return -1;
        // FNext less the portion's size is the index of the portion's first row in FRows. With
        // three data rows loaded at once, FNext is 4, so the third row gives 4 - 3 + 2 = 3, and
        // with an offset of 2 it is source row 5.
        return FNext - FPortion.size() + FCurrent + FSourceRowOffset;
    }
    // The header row is not counted; the lower bound keeps an empty list from giving -1.
    qint64 GetRecordCount() override { return std::max<qint64>(0, FRows.size() - 1); }
    int GetPortionSize() const override { return FPortionSize; }
    // Takes effect at the next PreparePortion. The value must be above zero: with 0 no row would
    // ever be loaded and Eof would stay false.
    void SetPortionSize(int AValue) override { FPortionSize = AValue; }
    bool SourceIsValid() const override { return true; }
    qint64 GetFileSizeKB() const override { return 0; }
    qint64 GetParsedSizeKB() const override { return 0; }

private:
    QList<QStringList> FRows;
    QStringList FNames;
    QList<QStringList> FPortion;
    qsizetype FNext = 1;
    qsizetype FCurrent = -1;
    int FPortionSize = 100;
    qint64 FSourceRowOffset = 0;
};

// A sheet source that knows one sheet, "sheet:makers", and remembers what it was asked for. Other
// settings get a null reader and a reason in AError, which the job is expected to pass on as its
// message.
class TStandInSheets : public ISheetReaderFactory {
public:
    std::unique_ptr<IReader> CreateSheetReader(
        const QString& ASettings, bool ANamesInFirstRow, QString& AError) override
    {
        // Recorded before the settings are checked, so refused requests are listed too.
        Asked.append(ASettings);
        NamesInFirstRow = ANamesInFirstRow;
        if (ASettings != QLatin1String("sheet:makers")) {
            AError = QStringLiteral("No such sheet");
            return nullptr;
        }
        // One maker the shop does not have and one it has, so a single import shows both an insert
        // and an update.
        return std::make_unique<TListReader>(
            QList<QStringList>{{QStringLiteral("name"), QStringLiteral("sort_order")},
                {QStringLiteral("Sheet Maker"), QStringLiteral("41")},
                {QStringLiteral("Apple"), QStringLiteral("42")}});
    }
    QStringList Asked;
    bool NamesInFirstRow = false;
};

// The test entity with 20000 faulty cells on call, one a row.
struct TFaultyModel : test::TTestManufacturerImportData {
    using test::TTestManufacturerImportData::TTestManufacturerImportData;
    // Rows are numbered from 0 here while the log counts from 1, so "Bad number 0" is reported
    // under "Row 1". The running number in the text shows where the log's cap cut the list.
    void Fill()
    {
        for (int row = 0; row < 20000; ++row)
            AddDataError(
                QStringLiteral("sort_order"), row, false, QStringLiteral("Bad number %1").arg(row));
    }
};

// Gives a test a shop with exactly two makers, Apple (5) and Sony (8), and helpers to build jobs
// and CSV files for it. The jobs are locals of the test bodies, so they are gone before TearDown
// frees the shop they point into.
class SharedImporterTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<modeltest::Shop>(GetParam());
        // The fixture's own makers go first, so that counts and matches by name depend on nothing
        // but the two rows below.
        shop_->db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        shop_->db.exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
        // The ids are fixed because tests look for 5 in the table and for "ID 5" and "ID 8" in the
        // log. Apple's image and sort order are the values an update must change or leave alone.
        shop_->db.exec(
            QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) "
                           "VALUES (5, 'Apple', 'catalog/apple.png', 1), (8, 'Sony', '', 2)"));
        shop_->db.exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store (manufacturer_id, "
                                      "store_id) VALUES (5, 0), (8, 0)"));
    }
    // Both services are set outside the fixture and would reach the next test if left in place.
    // This runs after a failed ASSERT too, which the end of a test body does not.
    void TearDown() override
    {
        SetSheetReaderFactory(nullptr);
        SetAfterImportSqlService(nullptr);
        shop_.reset();
    }

    // Makes a job on the test shop, set up to read what Csv writes. Without an argument it uses
    // the standard test entity; a test passes its own factory when it needs a hold on the model.
    std::unique_ptr<TSharedImporterBase> NewJob(TSharedImporterBase::TModelClass AModel = {})
    {
        if (!AModel)
            AModel = [](QObject* AOwner) -> TSharedModelImportDataBase* {
                return test::TTestManufacturerImportData::Create(AOwner);
            };
        // The job gets the address of the shop's ci, so it must not outlive shop_.
        auto job = std::make_unique<TSharedImporterBase>(
            &shop_->ci, QString(), false, std::move(AModel), shop_->profile);
        // These reader settings and the layout in Csv belong together: semicolons, double quotes,
        // names in the first row, UTF-8. Change one side and the columns are no longer found.
        job->ReaderFromCSV().DelimeterSetting =
            TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
        job->ReaderFromCSV().FieldNamesInFirstRow = true;
        job->ReaderFromCSV().FileCharset = fcsUtf8;
        job->SetSourceFileCharset(fcsUtf8);
        return job;
    }
    // Returns the file's UTF-8 bytes as a string with one character for each byte, not as readable
    // text. Callers must turn it back with toLatin1; toUtf8 would encode non-ASCII names twice.
    QString Csv(const QStringList& ARows) const
    {
        QByteArray bytes = "name;image;sort_order\r\n";
        for (const QString& row : ARows)
            bytes += row.toUtf8() + "\r\n";
        // For example, a two-byte UTF-8 letter becomes two characters here and the same two bytes
        // again after toLatin1.
        return QString::fromLatin1(bytes);
    }
    // Writes the file into the fixture's temporary folder, which goes with the fixture, and
    // returns its full path for SetSourceFileName.
    QString WriteCsv(const QString& AName, const QStringList& ARows)
    {
        const QString path = f_.dir.path() + u'/' + AName;
        WriteAll(path, Csv(ARows).toLatin1());
        return path;
    }
    // The shop refuses to insert a maker named "Refused" ("refused by trigger").
    void RefuseMakerNamedRefused()
    {
        // Signalling in a BEFORE INSERT trigger makes the server reject that one insert. The
        // failure thus comes from the post itself, after the row was read and accepted, and its
        // text can be looked for in the log.
        shop_->db.exec(QStringLiteral(
            "CREATE TRIGGER refuse_one BEFORE INSERT ON oc_manufacturer FOR EACH ROW BEGIN "
            "IF NEW.name = 'Refused' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by "
            "trigger'; END IF; END"));
    }
    // AWhere goes into the statement as it is, so it has to be a complete SQL condition; the
    // default "1" counts the whole table.
    int Count(const QString& AWhere = QStringLiteral("1"))
    {
        return shop_->db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE ") + AWhere)
            .toInt();
    }

    // Declared before shop_, so the settings home and the main log exist before the shop is made
    // and are still there while it is destroyed.
    TImportFixture f_;
    std::unique_ptr<modeltest::Shop> shop_;
};

TEST_P(SharedImporterTest, AZippedFileIsMadeLocalOnceImportedAndLogged)
{
    const QString zipFile = f_.dir.path() + QStringLiteral("/makers.zip");
    {
        TZipWriter zip(zipFile);
        // A folder entry comes before the file, so taking simply the first entry of the archive
        // would not yield a CSV.
        zip.AddData(QStringLiteral("feed/"), {});
        zip.AddData(QStringLiteral("feed/makers.csv"),
            Csv({QStringLiteral("Apple;catalog/new.png;3"), QStringLiteral("Canon;;4")})
                .toLatin1());
        zip.Close();
    }
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    const QString temporary = job->TemporaryFilesPath();
    // cleanPath drops a trailing slash; with it, dir() would name the job's own folder and not the
    // parent that is checked here.
    ASSERT_EQ(
        QFileInfo(QDir::cleanPath(temporary)).dir().dirName(), QStringLiteral("TemporaryFiles"))
        << temporary.toStdString();
    EXPECT_TRUE(QFileInfo(temporary).isDir());
    job->SetImportSource(si::fsLocal);
    job->SetSourceFileName(zipFile);
    ASSERT_EQ(job->ExecuteImport(), si::irSuccess) << (job->LastMessage()).toStdString();
    // The extracted file keeps the base name of the archive's entry and has something added after
    // "makers_", so only the beginning is compared.
    EXPECT_TRUE(
        QFileInfo(job->SourceLocalFileName()).fileName().startsWith(QStringLiteral("makers_")));
    EXPECT_EQ(Count(QStringLiteral("name = 'Canon' AND sort_order = 4")), 1);
    // Apple was matched by name: the image changed on id 5 and no second Apple was needed.
    EXPECT_EQ(Count(QStringLiteral("manufacturer_id = 5 AND image = 'catalog/new.png'")), 1);

    TSharedModelImportDataBase& model = *job->ModelImportData();
    const QString log = BuildImportLogs(*job);
    // The expected number comes from the run's own model, so this checks the layout and that log
    // and model agree; the table checks above cover the data.
    EXPECT_TRUE(log.startsWith(
        QStringLiteral("\r\n--- Import results --- \r\n%1 data base records were inserted\r\n")
            .arg(model.InsertedIds().Count())))
        << log.toStdString();
    // The log names the zip the user chose, not the extracted copy. The time is matched up to the
    // seconds, so the run has to stay under a minute.
    EXPECT_TRUE(log.contains(
        QStringLiteral("\r\nSource File Name:  %1\r\nOperation Time:  00:00:").arg(zipFile)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n--- Processed IDs ---\r\nInserted IDs [%1]\r\n")
                                 .arg(model.InsertedIds().ToString())))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("---------------------\r\n"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Encountered problems"))) << log.toStdString();

    // The same source again: nothing is extracted anew.
    const QStringList files = QDir(temporary).entryList(QDir::Files);
    ASSERT_EQ(job->ExecuteImport(), si::irSuccess) << (job->LastMessage()).toStdString();
    // Only names are compared: another extraction under a new name would show up as an additional
    // file.
    EXPECT_EQ(QDir(temporary).entryList(QDir::Files), files);
    job.reset();
    // The path was copied into a string beforehand, since the job can no longer be asked for it.
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST_P(SharedImporterTest, TwoOpenJobsKeepTheirTemporaryFilesApart)
{
    const QString csv = WriteCsv(QStringLiteral("makers.csv"), {QStringLiteral("Apple;;3")});
    std::unique_ptr<TSharedImporterBase> first = NewJob();
    std::unique_ptr<TSharedImporterBase> second = NewJob();
    // The parent of a job's folder, which both jobs have in common; the assertions below hold the
    // two folders to be different siblings.
    const QString shared = QFileInfo(QDir::cleanPath(first->TemporaryFilesPath())).path();
    ASSERT_NE(first->TemporaryFilesPath(), second->TemporaryFilesPath());
    ASSERT_EQ(QFileInfo(QDir::cleanPath(second->TemporaryFilesPath())).path(), shared);

    // A file the second job works on survives the first job being freed.
    const QString kept = second->TemporaryFilesPath() + QStringLiteral("kept.csv");
    // The source is placed in the second job's own folder on purpose, so the import below fails if
    // freeing the first job removed more than its own files.
    ASSERT_TRUE(QFile::copy(csv, kept));
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(kept));
    second->SetImportSource(si::fsLocal);
    second->SetSourceFileName(kept);
    ASSERT_EQ(second->ExecuteImport(), si::irSuccess) << (second->LastMessage()).toStdString();
    EXPECT_EQ(Count(QStringLiteral("name = 'Apple' AND sort_order = 3")), 1);

    // The last job out takes the shared folder with it.
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(shared)) << shared.toStdString();
}

// Folders that a crashed run left in "TemporaryFiles" (their lock names a
// process that has ended, or they have no lock and are old) go when the
// next job starts; a folder another running job holds, a young one without
// a lock and anything not a job's stay.
TEST_P(SharedImporterTest, ANewJobRemovesTheFoldersACrashedRunLeft)
{
    // This job shows where the shared folder is, and its own folder is one of those the later
    // clean-up must spare.
    std::unique_ptr<TSharedImporterBase> live = NewJob();
    const QString shared = QFileInfo(QDir::cleanPath(live->TemporaryFilesPath())).path() + u'/';
    const QString liveFolder = live->TemporaryFilesPath();
    EXPECT_TRUE(QFileInfo::exists(liveFolder + QStringLiteral("job.lock")));

    // Makes a folder next to the jobs' own with a file in it, so that removing it takes more than
    // deleting an empty folder. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto folder = [&shared](const char* AName) {
        const QString path = shared + QLatin1String(AName);
        EXPECT_TRUE(QDir().mkpath(path));
        WriteAll(path + QStringLiteral("/downloaded_import_file"), "model;price\r\n");
        return path;
    };
    // The lock of a process that has ended: as this process writes one, with
    // the ended process's id in place of ours.
    const QString crashed = folder("job-crashed");
    {
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        ASSERT_TRUE(ended.waitForStarted());
        // Read while the process is still known as started: QProcess gives 0 once it has finished.
        // After the wait below, the id names a process that has ended.
        const qint64 pid = ended.processId();
        ASSERT_TRUE(ended.waitForFinished());
        // A real lock is taken so that the rest of the file, after the process id, is what Qt
        // writes on this machine.
        QLockFile mine(crashed + QStringLiteral("/job.lock"));
        ASSERT_TRUE(mine.tryLock(0));
        // Must be read before unlock, which deletes the lock file.
        QByteArray content = ReadAll(crashed + QStringLiteral("/job.lock"));
        mine.unlock();
        // The process id is the first line of a Qt lock file, so the text up to the first line
        // break is replaced and the remainder kept.
        content.replace(0, content.indexOf('\n'), QByteArray::number(pid));
        WriteAll(crashed + QStringLiteral("/job.lock"), content);
    }
    const QString running = folder("job-running");
    // Held by this process, which is alive, so the folder counts as in use although no job object
    // belongs to it.
    QLockFile held(running + QStringLiteral("/job.lock"));
    // Zero means the lock does not become stale with age.
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    const QString young = folder("job-young");
    const QString old = folder("job-old");
    utimbuf hourAgo{};
    // Both times go back 7200 seconds, two hours. It has to be done after the folder was filled,
    // because creating a file in it renews the folder's modification time.
    hourAgo.actime = hourAgo.modtime =
        QDateTime::currentDateTime().addSecs(-7200).toSecsSinceEpoch();
    ASSERT_EQ(utime(QFile::encodeName(old).constData(), &hourAgo), 0);
    // It has no lock either, like the young and the old folder, but its name does not start as
    // theirs do.
    const QString other = folder("kept-by-hand");

    // Creating the job is what triggers the clean-up; no import is run.
    std::unique_ptr<TSharedImporterBase> next = NewJob();
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_FALSE(QFileInfo::exists(old));
    for (const QString& stays : {running, young, other, liveFolder, next->TemporaryFilesPath()})
        EXPECT_TRUE(QFileInfo::exists(stays)) << stays.toStdString();

    // The jobs and the lock are let go before the folders are deleted. The shared folder comes
    // last, since rmdir removes only an empty one.
    next.reset();
    live.reset();
    held.unlock();
    for (const QString& path : {running, young, other})
        QDir(path).removeRecursively();
    QDir().rmdir(shared);
}

TEST_P(SharedImporterTest, BadSourcesEndBeforeTheModelAndTheProblemsAreListed)
{
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    // The message is compared by its beginning, as a reason may follow it.
    struct Case {
        const char* name;
        si::TFileSource source;
        QString file;
        QString message;
    };
    const QString missing = f_.dir.path() + QStringLiteral("/missing.csv");
    const QString folders = f_.dir.path() + QStringLiteral("/folders.zip");
    {
        // A valid archive with nothing but a folder entry: it opens well and still has no file to
        // import.
        TZipWriter zip(folders);
        zip.AddData(QStringLiteral("a/"), {});
        zip.Close();
    }
    // Names under ".invalid" are reserved never to resolve, so the last case needs no peer and
    // fails at the name lookup.
    const Case cases[] = {
        {"blank", si::fsLocal, QStringLiteral("  "), QStringLiteral("File name is Empty")},
        {"missing", si::fsLocal, missing,
            QStringLiteral("File \"%1\" does not exists").arg(missing)},
        {"zip of folders", si::fsLocal, folders, QStringLiteral("Cannot find file in archive")},
        {"host not found", si::fsHttp, QStringLiteral("https://no-such-host.invalid/makers.csv"),
            QStringLiteral("Cannot download file \"https://no-such-host.invalid/makers.csv\"")},
    };
    // One job goes through all the cases, so each failure must leave it usable and its message
    // must be replaced by the next one. The count of 2 shows that no maker was added or lost.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job->SetImportSource(c.source);
        job->SetSourceFileName(c.file);
        EXPECT_EQ(job->ExecuteImport(), si::irFailure);
        EXPECT_TRUE(job->LastMessage().startsWith(c.message)) << (job->LastMessage()).toStdString();
        EXPECT_EQ(Count(), 2);
    }

    // Rows the model rejects are named with their rows (records without an
    // id yet included), the rest imported.
    job->SetImportSource(si::fsLocal);
    // Three outcomes in one file: a bad cell on a known maker, a bad cell on a new one, and a good
    // new row.
    job->SetSourceFileName(WriteCsv(QStringLiteral("bad.csv"),
        {QStringLiteral("Apple;;n/a"), QStringLiteral("Nikon;;n/a"), QStringLiteral("Canon;;4")}));
    job->ExecuteImport();
    EXPECT_EQ(Count(QStringLiteral("name = 'Canon'")), 1);
    EXPECT_EQ(Count(QStringLiteral("name = 'Nikon'")), 0);
    // The bad number did not overwrite Apple's sort order, which is still 1 from SetUp.
    EXPECT_EQ(Count(QStringLiteral("manufacturer_id = 5 AND sort_order = 1")), 1);
    const QString log = BuildImportLogs(*job);
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n--- Encountered problems ---\r\n")))
        << log.toStdString();
    // Apple has an id and is named by it; Nikon was never inserted, so its source row is all the
    // log can give.
    EXPECT_TRUE(log.contains(QStringLiteral("ID 5, "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Row "))) << log.toStdString();
}

TEST_P(SharedImporterTest, AFailedDownloadLeavesNothingForTheNextRunFromTheEarlierAddress)
{
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    job->SetImportSource(si::fsHttp);
    // The tag makes the address unique to this run, so the peer's count for it starts at zero. The
    // leading slash is kept for PeerCount and cut with mid(1) when the path is joined to the base
    // address.
    const QString good = QStringLiteral("/price.php?t=") + UniqueTag();
    const QString failing = QStringLiteral("/unavailable?t=") + UniqueTag();
    const QString base = Env("TB_TEST_SOURCES_HTTP_URL");

    job->SetSourceFileName(base + good.mid(1));
    // The three steps are called by hand, in this order, to leave the job with a downloaded file
    // and a reader ready to use, without writing anything to the shop.
    ASSERT_TRUE(job->DownloadAndExtractFileIfNeeded()) << (job->LastMessage()).toStdString();
    ASSERT_TRUE(job->PrepareConverting()) << (job->LastMessage()).toStdString();
    ASSERT_TRUE(job->ConvertFileIfNeeded()) << (job->LastMessage()).toStdString();
    EXPECT_FALSE(job->ReaderFromCSV().FileName.isEmpty());

    job->SetSourceFileName(base + failing.mid(1));
    // What the earlier address left behind must be gone now: the local file name, the reader's
    // file and the download itself. Otherwise a later step could import the old price list under
    // the new address.
    EXPECT_EQ(job->ExecuteImport(), si::irFailure);
    EXPECT_TRUE(job->SourceLocalFileName().isEmpty()) << job->SourceLocalFileName().toStdString();
    EXPECT_TRUE(job->ReaderFromCSV().FileName.isEmpty())
        << job->ReaderFromCSV().FileName.toStdString();
    EXPECT_FALSE(QDir(job->TemporaryFilesPath())
                     .entryList(QDir::Files)
                     .contains(QStringLiteral("downloaded_import_file")));

    // Back to the address that worked: it is downloaded again.
    job->SetSourceFileName(base + good.mid(1));
    ASSERT_TRUE(job->DownloadAndExtractFileIfNeeded()) << (job->LastMessage()).toStdString();
    // The first download and this one. A count of 1 would mean that the job took the address as
    // already fetched.
    EXPECT_EQ(PeerCount(good), 2);
    EXPECT_TRUE(ReadAll(job->SourceLocalFileName()).startsWith("sku;name;price\r\n"));
    EXPECT_EQ(Count(), 2);
}

TEST_P(SharedImporterTest, ARejectedNewRecordIsNamedByItsRowInTheSource)
{
    // The source left out two rows before these: they are its rows 3 to 5.
    TListReader reader(
        {{QStringLiteral("name"), QStringLiteral("image"), QStringLiteral("sort_order")},
            {QStringLiteral("Canon"), QString(), QStringLiteral("4")},
            {QStringLiteral("Nikon"), QString(), QStringLiteral("n/a")},
            {QStringLiteral("Apple"), QString(), QStringLiteral("n/a")}},
        2);
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    // The model is run directly on the reader, without a source or a file, so the row numbers come
    // from TListReader alone.
    job->ModelImportData()->ExecuteImport(&reader);
    EXPECT_EQ(Count(QStringLiteral("name = 'Canon'")), 1);
    EXPECT_EQ(Count(QStringLiteral("name = 'Nikon'")), 0);
    const QString log = BuildImportLogs(*job);
    // Nikon is the second data row: with all three rows loaded its number is 4 - 3 + 1 = 2, plus
    // the offset of 2 makes 4. "Row 2" would mean that the offset was lost.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nRow 4, "))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Row 2, "))) << log.toStdString();
    // Apple's cell was rejected as well, but it is a known record, so the log names it by id and
    // not as row 5.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nID 5, "))) << log.toStdString();
}

TEST_P(SharedImporterTest, AnXmlSourceIsMappedByItsNodeNamesConvertedAndImported)
{
    // The converter factory is set outside the job and stays until it is replaced, so the test
    // clears it again after the run.
    SetSharedImportXmlConverterFactory([]() -> std::unique_ptr<IXMLtoCSVConverter> {
        return std::make_unique<TXMLtoCSVHeadless>();
    });
    const QString xml = f_.dir.path() + QStringLiteral("/makers.xml");
    // The node names are the same as the entity's column names, which is what lets the fields be
    // mapped without any setting.
    WriteAll(xml,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><catalog>"
        "<item><name>Xml Maker</name><sort_order>7</sort_order></item>"
        "<item><name>Apple</name><sort_order>9</sort_order></item></catalog>");
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    job->SetImportSource(si::fsLocal);
    job->SetSourceFileName(xml);
    ASSERT_EQ(job->ExecuteImport(), si::irSuccess) << job->LastMessage().toStdString();
    SetSharedImportXmlConverterFactory({});
    // The reader was pointed at the converted CSV, not at the XML file.
    EXPECT_TRUE(QFileInfo(job->ReaderFromCSV().FileName)
                    .fileName()
                    .startsWith(QStringLiteral("converted_import_file.csv")))
        << job->ReaderFromCSV().FileName.toStdString();
    EXPECT_EQ(Count(QStringLiteral("name = 'Xml Maker' AND sort_order = 7")), 1);
    EXPECT_EQ(Count(QStringLiteral("manufacturer_id = 5 AND sort_order = 9")), 1);
}

TEST_P(SharedImporterTest, WithoutAnXmlConverterAnXmlSourceFailsWithItsReason)
{
    // Clears whatever factory is set, so the result does not depend on which tests ran before.
    SetSharedImportXmlConverterFactory({});
    const QString xml = f_.dir.path() + QStringLiteral("/makers.xml");
    WriteAll(xml, "<?xml version=\"1.0\"?><catalog/>");
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    job->SetSourceFileName(xml);
    EXPECT_EQ(job->ExecuteImport(), si::irFailure);
    EXPECT_TRUE(job->LastMessage().startsWith(QStringLiteral("Cannot open file \"%1\"").arg(xml)))
        << job->LastMessage().toStdString();
}

TEST_P(SharedImporterTest, ARunWithAFailedPostEndsAsFailureWithWhatWasWritten)
{
    RefuseMakerNamedRefused();
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    job->SetImportSource(si::fsLocal);
    // Both rows are well formed and new; only the trigger tells them apart.
    job->SetSourceFileName(WriteCsv(
        QStringLiteral("posts.csv"), {QStringLiteral("Fine;;2"), QStringLiteral("Refused;;3")}));
    // One refused post makes the whole run a failure, yet nothing is rolled back: the maker
    // written before it stays and is counted in the log.
    EXPECT_EQ(job->ExecuteImport(), si::irFailure);
    EXPECT_EQ(Count(QStringLiteral("name = 'Fine'")), 1);
    EXPECT_EQ(Count(QStringLiteral("name = 'Refused'")), 0);
    const QString log = BuildImportLogs(*job);
    EXPECT_TRUE(log.contains(QStringLiteral("refused by trigger"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("1 data base records were inserted")))
        << log.toStdString();
}

TEST_P(SharedImporterTest, TheLogListsAtMostTenThousandProblems)
{
    // 20000 faulty cells, half of them in rows of a matched record, and a
    // failed post after them.
    TFaultyModel* faulty = nullptr;
    // No import is run on this job. It exists to own the model whose errors are laid out in the
    // log.
    std::unique_ptr<TSharedImporterBase> job = std::make_unique<TSharedImporterBase>(
        &shop_->ci, QString(), false,
        [&faulty](QObject* AOwner) -> TSharedModelImportDataBase* {
            // The model is made while the job is being constructed, so the pointer is set by the
            // time it is checked. It belongs to the job's side and must not be used after the job
            // is gone.
            faulty = TSharedModelImportDataBase::CreateImportModel<TFaultyModel>(AOwner);
            return faulty;
        },
        shop_->profile);
    ASSERT_NE(faulty, nullptr);
    faulty->Fill();
    const QString log = BuildImportLogs(*job);
    // The cap counts problems, so the 20000 errors yield exactly kMaxProblems lines.
    EXPECT_EQ(log.count(QStringLiteral("ERROR! ")), TSharedImportDataLogBuilder::kMaxProblems);
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n--- Encountered problems ---\r\nRow 1, ")))
        << log.left(500).toStdString();
    // Numbers 0 to 9999 are ten thousand entries: 9999 is the last one in and 10000 the first one
    // out.
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR! Bad number 9999\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("Bad number 10000")));
    EXPECT_TRUE(
        log.endsWith(QStringLiteral("\r\nand more.....\r\n\r\n----------------------------")))
        << log.right(300).toStdString();
    // Nothing was processed: no ids block, and the results block shows zeros.
    EXPECT_FALSE(log.contains(QStringLiteral("Processed IDs")));
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n0 data base records were updated\r\n")));
    // With no records and no run time the speed is still shown, as zero.
    EXPECT_TRUE(log.contains(QStringLiteral("Approximate Speed :  0 records per second\r\n")));
}

TEST_P(SharedImporterTest, TheProblemCapNamesRecordsByIdOrRowAndLeavesLaterPostErrorsOut)
{
    // A run that matched two records, inserted none and failed one post;
    // then 20000 faulty cells, the first rows those of the run.
    RefuseMakerNamedRefused();
    TFaultyModel* faulty = nullptr;
    // NewJob supplies the CSV settings here, since this test really imports a file before it adds
    // the faulty cells.
    std::unique_ptr<TSharedImporterBase> job =
        NewJob([&faulty](QObject* AOwner) -> TSharedModelImportDataBase* {
            faulty = TSharedModelImportDataBase::CreateImportModel<TFaultyModel>(AOwner);
            // CreateImportModel is called directly, so the mapping is set here: a field reads the
            // column with its own database name, and "name" identifies the record. That is how
            // Apple and Sony are matched to ids 5 and 8.
            for (si::TImportFieldInfo& info : faulty->Fields().Items())
                info.SourceFieldName = info.DbFieldName;
            faulty->Fields().Find(QStringLiteral("name"))->Options.Include(si::ifoIsId);
            return faulty;
        });
    ASSERT_NE(faulty, nullptr);
    job->SetImportSource(si::fsLocal);
    job->SetSourceFileName(WriteCsv(QStringLiteral("capped.csv"),
        {QStringLiteral("Apple;;7"), QStringLiteral("Sony;;8"), QStringLiteral("Refused;;3")}));
    EXPECT_EQ(job->ExecuteImport(), si::irFailure);
    // The log checks below rest on this state, so it is asserted first. Record numbers start at 0:
    // record 0 is Apple and record 1 is Sony.
    ASSERT_EQ(faulty->PostErrors().size(), 1);
    ASSERT_EQ(faulty->RecordNumberToDbId().GetDbId(0), 5);
    ASSERT_EQ(faulty->RecordNumberToDbId().GetDbId(1), 8);
    // Added after the run, so that the cell errors of rows 0 and 1 meet the record ids the run has
    // stored.
    faulty->Fill();

    const QString log = BuildImportLogs(*job);
    EXPECT_EQ(log.count(QStringLiteral("ERROR! ")), TSharedImportDataLogBuilder::kMaxProblems);
    // Row 0 has an id from the run and is named by it; without one it would read "Row 1", as in
    // the test before.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n--- Encountered problems ---\r\nID 5, ")))
        << log.left(500).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nID 8, "))) << log.left(500).toStdString();
    // Row index 3 lies beyond the three rows of the file, so there is no id for it and the number
    // counted from 1 is used.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nRow 4, "))) << log.left(500).toStdString();
    // Row index 9999, the last within the cap: problems named by id take up places in it just like
    // those named by row.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nRow 10000, "))) << log.right(500).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Bad number 10000")));
    // The post error came after the cap.
    EXPECT_FALSE(log.contains(QStringLiteral("refused by trigger")))
        << log.right(500).toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("\r\nand more.....\r\n\r\n----------------------------")))
        << log.right(500).toStdString();
}

TEST_P(SharedImporterTest, CancelInTheSecondPortionKeepsTheFirst)
{
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    QStringList rows;
    // Both places take the same number, so the first row is "Maker 1;;1".
    for (int i = 1; i <= 6; ++i)
        rows << QStringLiteral("Maker %1;;%1").arg(i);
    job->SetImportSource(si::fsLocal);
    job->SetSourceFileName(WriteCsv(QStringLiteral("six.csv"), rows));
    // Six rows in portions of three: makers 1 to 3, then 4 to 6.
    job->ReaderFromCSV().SetPortionSize(3);
    // Cancel is pressed at the second portion's first row and stays pressed.
    int prepared = 0;
    bool pressed = false;
    // Returning true asks the import to stop. The fourth row being prepared is the first of the
    // second portion, and pressed is never cleared, so later calls also ask for the stop.
    job->ModelImportData()->SetOnImportProgressChange(
        [&prepared, &pressed](TProgressChangeType AType, int) {
            if (AType == pctPortionPreparing && ++prepared == 4)
                pressed = true;
            return pressed;
        });
    EXPECT_EQ(job->ExecuteImport(), si::irCancel) << (job->LastMessage()).toStdString();
    const int written = Count(QStringLiteral("name LIKE 'Maker %'"));
    // The first portion must be there in full. Maker 4 may or may not have been written when the
    // stop takes hold, so both 3 and 4 are accepted.
    EXPECT_GE(written, 3);
    EXPECT_LE(written, 4);
    EXPECT_EQ(Count(QStringLiteral("name IN ('Maker 5', 'Maker 6')")), 0);
    // Nothing half-written: every maker written has its store row.
    EXPECT_EQ(shop_->db
                  .scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM oc_manufacturer m JOIN oc_manufacturer_to_store s "
                      "ON s.manufacturer_id = m.manufacturer_id AND s.store_id = 0 "
                      "WHERE m.name LIKE 'Maker %'"))
                  .toInt(),
        written);
}

TEST_P(SharedImporterTest, AfterImportSqlWithoutTheSqlToolsIsLoggedAndTheImportStands)
{
    SetAfterImportSqlService(nullptr);
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    // Something has to be chosen to run after the import, or the missing service would have
    // nothing to refuse.
    job->ModelImportData()->AfterImportCustomSqlManager()->SetCustomSqls({QStringLiteral("stock")});
    job->SetImportSource(si::fsLocal);
    job->SetSourceFileName(WriteCsv(QStringLiteral("one.csv"), {QStringLiteral("Canon;;4")}));
    ASSERT_EQ(job->ExecuteImport(), si::irSuccess) << (job->LastMessage()).toStdString();
    // A separate call: ExecuteImport has already succeeded by then, and the missing tools can no
    // longer change its result.
    job->ExecuteAfterImportActions();
    EXPECT_EQ(Count(QStringLiteral("name = 'Canon'")), 1);
    // The notice goes to the main log, which the fixture's kept log records, not to the log built
    // from the run.
    EXPECT_TRUE(f_.log->Text().contains(QStringLiteral("After import custom SQL is not available")))
        << (f_.log->Text()).toStdString();
}

TEST_P(SharedImporterTest, SheetSourcesNeedTheirFactory)
{
    // Asked of the class without a job: the list of sources on offer follows the factory that is
    // set at the moment.
    EXPECT_FALSE(TSharedImporterBase::OfferedSources().contains(si::fsGSheets));
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    job->SetImportSource(si::fsGSheets);
    job->SetLastGSheetSettings(QStringLiteral("sheet:makers"));
    EXPECT_EQ(job->ExecuteImport(), si::irFailure);
    EXPECT_TRUE(
        job->LastMessage().contains(QStringLiteral("Google-sheet sources are not available")))
        << (job->LastMessage()).toStdString();
    EXPECT_EQ(Count(), 2);

    auto sheets = std::make_shared<TStandInSheets>();
    // The job made before the factory was set can use it, so the factory is looked up when the
    // import runs and not when the job is created.
    SetSheetReaderFactory(sheets);
    EXPECT_TRUE(TSharedImporterBase::OfferedSources().contains(si::fsGSheets));
    ASSERT_EQ(job->ExecuteImport(), si::irSuccess) << (job->LastMessage()).toStdString();
    // Comparing the whole list also shows that the sheet was asked for just once, and that the
    // failed run before did not reach this factory.
    EXPECT_EQ(sheets->Asked, QStringList{QStringLiteral("sheet:makers")});
    EXPECT_EQ(Count(QStringLiteral("name = 'Sheet Maker' AND sort_order = 41")), 1);
    EXPECT_EQ(Count(QStringLiteral("manufacturer_id = 5 AND sort_order = 42")), 1);

    job->SetLastGSheetSettings(QStringLiteral("sheet:gone"));
    EXPECT_EQ(job->ExecuteImport(), si::irFailure);
    // The factory's reason becomes the job's message word for word.
    EXPECT_EQ(job->LastMessage(), QStringLiteral("No such sheet"));
}

TEST_P(SharedImporterTest, SavedConfigurationKeepsTheFtpPasswordOutOfItsFile)
{
    // Unique to this run, so a hit in the scan below can only come from this configuration.
    const QString password = QStringLiteral("ftp-pass-") + UniqueTag();
    QString folder;
    {
        // The block ends the saving job before the checks, so the values read later come from the
        // stored file and not from memory.
        std::unique_ptr<TSharedImporterBase> job = NewJob();
        job->SetImportSource(si::fsFtp);
        job->SetSourceFileName(QStringLiteral("/feeds/*.csv"));
        job->FtpSettings().FileProtocol = TFileProtocol::fpSFTP;
        job->FtpSettings().Server = QStringLiteral("ftp.example.com");
        job->FtpSettings().Password = password;
        ASSERT_TRUE(job->SaveConfig(QStringLiteral("Supplier")));
        folder = job->GetConfigList().GetConfigListPath();
    }
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Supplier.icf")));
    // The scan covers the whole configuration folder, not just the one file, and must list no
    // file.
    EXPECT_EQ(test::FilesHoldingSecrets(folder, {password}), QStringList());
    std::unique_ptr<TSharedImporterBase> job = NewJob();
    ASSERT_TRUE(job->LoadConfig(QStringLiteral("Supplier"), false));
    EXPECT_EQ(job->ImportSource(), si::fsFtp);
    // The password comes back whole in a new job, so it is stored in a form that can be read back
    // and was not merely left out.
    EXPECT_EQ(job->FtpSettings().Password, password);
    EXPECT_EQ(job->FtpSettings().FileProtocol, TFileProtocol::fpSFTP);
    EXPECT_EQ(job->CurrentConfig(), QStringLiteral("Supplier"));
}

// Runs the tests above once for each of the two shop versions.
INSTANTIATE_TEST_SUITE_P(BothFixtures, SharedImporterTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace

}  // namespace tb::sharedimporttest
