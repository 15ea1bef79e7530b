// The export job of the categories on both shop fixtures: its saved
// configuration against a golden file and back, the configuration keys
// that choose ids and captions, bad input in a configuration file, the
// targets it refuses, the old file kept by a cancelled or failed run, the
// default file name, the sheet target through a stand-in factory, and the
// upload to the run's FTP, FTPES and SFTP servers and to a closed port.

#include "SharedExportTestSupport.h"

#include "../newengine/NewEngineGolden.h"
#include "importexport/GSheetExportWriterFactory.h"
#include "importexport/SharedExporterBase.h"
#include "importexport/WriterToCSV.h"

#include "foundation/Base64.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserRights.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"
#include "support/AllowAllUserAccess.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

#include <QtCore/QRegularExpression>

namespace tb::exporttest {

namespace {

// Every sheet writer it makes records into Rows.
class TStandInSheetWriters : public IGSheetExportWriterFactory {
public:
    // Each request goes into Asked before the settings are checked, so a refused one shows there
    // too. Empty settings give a null writer with a reason in AError, which the sheet test expects
    // back as the job's LastMessage. Any other settings give a writer that holds a reference to
    // Rows, so the factory has to outlive it.
    std::unique_ptr<IExportWriter> CreateSheetWriter(
        const QString& ASettings, QString& AError) override
    {
        Asked.append(ASettings);
        if (ASettings.isEmpty()) {
            AError = QStringLiteral("No sheet chosen");
            return nullptr;
        }
        auto writer = std::make_unique<TForwardingWriter>(Rows);
        return writer;
    }
    QStringList Asked;
    // The rows belong to the factory and not to the writer it hands out, so a test can still read
    // them once the writer's ownership has passed to the job. Writers share this one recorder and
    // nothing here clears it, so a second successful run would append to the first.
    TRecordingWriter Rows;

private:
    // The factory has to give away a unique_ptr, while the recorder must stay with the test. This
    // thin writer is what gets given away; it keeps no state of its own and passes each call
    // straight on.
    class TForwardingWriter : public IExportWriter {
    public:
        explicit TForwardingWriter(TRecordingWriter& ATarget) : target_(ATarget) { }
        void Initialize() override { target_.Initialize(); }
        void Finalize(bool AKeep) override { target_.Finalize(AKeep); }
        void NewRow() override { target_.NewRow(); }
        void WriteValue(const QString& AValue) override { target_.WriteValue(AValue); }
        int CountRows() const override { return target_.CountRows(); }

    private:
        TRecordingWriter& target_;
    };
};

// Each test gets a fresh shop with ten categories, a temporary folder for its files and a captured
// log. The jobs are locals of the test bodies, so they are gone before TearDown frees the shop
// they point to.
class SharedExporterTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    // The access service is installed before the shop is built. Ten seeded categories get the ids
    // 1001 to 1010, which is why the tests can pick ids such as 1003 or 1009.
    void SetUp() override
    {
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        captioned_ = std::make_unique<TCaptionedShop>(GetParam());
        shop_ = &captioned_->shop;
        SeedCategories(*shop_, 10);
    }
    // The sheet factory and the access service are process-wide, so both are reset here. A factory
    // left behind would reach the case that expects a sheet target without one to fail. shop_
    // points into captioned_ and is cleared before its owner goes.
    void TearDown() override
    {
        SetGSheetExportWriterFactory(nullptr);
        shop_ = nullptr;
        captioned_.reset();
        SetUserAccessService(nullptr);
    }

    // AConfig names a stored configuration to load and AIds gives the caller's own choice of
    // records; with both left out the job starts from its defaults. The job receives the address
    // of the shop's ci, so it must not be used after the shop is gone.
    std::unique_ptr<TSharedExporterBase> NewJob(
        const QString& AConfig = {}, const TIntList& AIds = {})
    {
        return std::make_unique<TSharedExporterBase>(
            &shop_->ci,
            [](QObject* AOwner) -> TSharedModelExportDataBase* {
                return TModelExportDataCategory::Create(AOwner);
            },
            false, AConfig, AIds, shop_->profile);
    }
    // A job writing the category ids, semicolons without quotes, into ANAme.
    std::unique_ptr<TSharedExporterBase> IdJob(const QString& AName)
    {
        // The default configuration that the last job saved is not this one's.
        std::unique_ptr<TSharedExporterBase> job = NewJob();
        // What a test's result depends on is set here explicitly: the CSV target, no upload, all
        // records and no header. Tests that need something else change it on the returned job
        // before they run it.
        job->SetExportTarget(etCSV);
        job->SetUploadToFtp(false);
        job->ModelExportData()->SetExportAll(true);
        job->ModelExportData()->SetFieldNamesInFirstRow(false);
        // FieldsForExport returns a reference, so this assignment replaces the whole default
        // column list with the one id column.
        job->ModelExportData()->FieldsForExport() = {QStringLiteral("category_id")};
        job->WriterToCSV().SetFileName(File(AName));
        job->WriterToCSV().SetDelimeterSetting({QStringLiteral(";"), QString(), false});
        return job;
    }
    QString File(const QString& AName) const { return f_.dir.path() + u'/' + AName; }
    // Writes a configuration file of the entity's export folder; the next job reads it.
    QString WriteConfig(const QString& AName, const QByteArray& AText)
    {
        // A job is built only to ask for the folder and is destroyed at the end of this statement,
        // before the file exists. The name is appended without a separator, so the folder path has
        // to end with one.
        const QString path = NewJob()->GetConfigList().GetConfigListPath() + AName;
        WriteAll(path, AText);
        return path;
    }

    // The temporary folder and the log live here. The log gathers the text of the whole test, so a
    // check on it covers each job run up to that point and not just the last one.
    TImportFixture f_;
    std::unique_ptr<TCaptionedShop> captioned_;
    modeltest::Shop* shop_ = nullptr;
};

TEST_P(SharedExporterTest, ASavedConfigurationMatchesTheGoldenFileAndComesBack)
{
    {
        // The first job lives in a block of its own and is destroyed before the second one loads
        // the file. What is checked after the block can therefore come only from what was saved.
        std::unique_ptr<TSharedExporterBase> job = NewJob();
        TSharedModelExportDataBase& model = *job->ModelExportData();
        // One computed field of each kind is added: a simple expression on a field in square
        // brackets and an SQL query with the record's id as a parameter. Both carry text that the
        // file must store and give back unchanged.
        model.Fields().AddField(TExportFieldInfo::Create(QStringLiteral("next"),
            QStringLiteral("Next id"), eftSimpleExpression, QStringLiteral("[category_id] + 1")));
        model.Fields().AddField(TExportFieldInfo::Create(QStringLiteral("products"),
            QStringLiteral("Products"), eftExtendedExpression,
            QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product_to_category WHERE "
                           "category_id = :CurrentId")));
        // sort_order is left out of the exported columns below, so this caption shows that
        // captions are saved for fields that are not exported too.
        model.Fields().Find(QStringLiteral("sort_order"))->Caption = QStringLiteral("Order");
        model.FieldsForExport() = {QStringLiteral("category_id"),
            QStringLiteral("name__langfield_id_1"), QStringLiteral("next"),
            QStringLiteral("products")};
        // The ids count only when the job does not export everything, so the switch is turned off
        // along with filling the list.
        model.SetExportAll(false);
        for (const qint32 id : {1003, 1005, 1008})
            model.IdList().Add(id);
        model.SetFieldNamesInFirstRow(true);
        TFormatSettings format;
        format.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        format.LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
        format.ShortTimeFormat = QStringLiteral("hh:nn");
        format.LongTimeFormat = QStringLiteral("hh:nn:ss");
        format.ThousandSeparator = QLatin1Char(' ');
        format.DateSeparator = QLatin1Char('.');
        format.TimeSeparator = QLatin1Char(':');
        format.DecimalSeparator = QLatin1Char(',');
        model.SetFormatSettings(format);
        job->WriterToCSV().SetDelimeterSetting({QStringLiteral(";"), QStringLiteral("\""), true});
        job->WriterToCSV().SetFileCharset(fcsUnicode);
        job->SetUploadToFtp(true);
        job->SetFtpPath(QStringLiteral("/exports"));
        TFTPClientSettings& ftp = job->FtpSettings();
        ftp.FileProtocol = TFileProtocol::fpFTPES;
        ftp.Server = QStringLiteral("localhost");
        ftp.Port = 2121;
        ftp.Username = QStringLiteral("shop");
        ftp.Password = QStringLiteral("s3cret-Pa55");
        ftp.PassiveMode = true;
        ftp.ConnectTimeout = 15;
        // An assertion stops the test here if saving fails, since all the checks that follow read
        // the file.
        ASSERT_TRUE(job->SaveConfig(QStringLiteral("weekly")));
        const QString path =
            job->GetConfigList().GetConfigListPath() + QStringLiteral("weekly.ecf");
        QByteArray saved = ReadAll(path);
        EXPECT_FALSE(saved.contains("s3cret-Pa55"));
        EXPECT_FALSE(saved.contains("filename="));
        // The class stops before a carriage return as well as a line feed. Otherwise the return of
        // a CRLF line end would be captured as part of the reference and lost from the golden text
        // when it is replaced.
        const QRegularExpression password(QStringLiteral("ftp_password=([^\r\n]*)"));
        const QRegularExpressionMatch match = password.match(QString::fromUtf8(saved));
        ASSERT_TRUE(match.hasMatch());
        EXPECT_TRUE(TSecretStore::isReference(match.captured(1)));
        // The reference is replaced by a fixed marker, so the golden file does not depend on the
        // value the secret store handed out.
        saved.replace(match.captured(1).toUtf8(), "<reference>");
        test::ExpectGolden(saved, QStringLiteral("weekly.ecf"));
    }
    // Naming the configuration in the constructor loads it at once, and CurrentConfig then reports
    // that name.
    std::unique_ptr<TSharedExporterBase> job = NewJob(QStringLiteral("weekly"));
    EXPECT_EQ(job->CurrentConfig(), QStringLiteral("weekly"));
    TSharedModelExportDataBase& model = *job->ModelExportData();
    EXPECT_EQ(model.FieldsForExport(),
        (QStringList{QStringLiteral("category_id"), QStringLiteral("name__langfield_id_1"),
            QStringLiteral("next"), QStringLiteral("products")}));
    EXPECT_EQ(model.Fields().Find(QStringLiteral("sort_order"))->Caption, QStringLiteral("Order"));
    EXPECT_EQ(model.Fields().Find(QStringLiteral("products"))->FieldType, eftExtendedExpression);
    EXPECT_EQ(model.IdList().Ids(), (TIntList{1003, 1005, 1008}));
    EXPECT_EQ(model.FormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(job->WriterToCSV().FileCharset(), fcsUnicode);
    // The file holds just a reference, so the plain password can come back only by looking it up
    // in the secret store during loading.
    EXPECT_EQ(job->FtpSettings().Password, QStringLiteral("s3cret-Pa55"));
    EXPECT_EQ(job->FtpSettings().FileProtocol, TFileProtocol::fpFTPES);
    EXPECT_EQ(job->FtpSettings().Port, 2121);
    // A configuration opened by its name counts as the user's own, so its SQL column needs no
    // approval. Loading it as a carried file would list the column here, as a later test shows.
    EXPECT_TRUE(model.UnapprovedExtendedFields().isEmpty());
    // The name of the user's choice is kept; the generated default is not.
    job->WriterToCSV().SetFileName(File(QStringLiteral("mine.csv")));
    ASSERT_TRUE(job->SaveConfig(QStringLiteral("named")));
    EXPECT_TRUE(ReadAll(job->GetConfigList().GetConfigListPath() + QStringLiteral("named.ecf"))
                    .contains("filename=" + File(QStringLiteral("mine.csv")).toUtf8()));
}

TEST_P(SharedExporterTest, StoredIdsCaptionsAndTheirBadEntries)
{
    // The text mixes good and bad entries. The field nope does not exist and is dropped from the
    // column list, and the second caption entry has a third part, so it is ignored and sort_order
    // keeps the caption it had.
    WriteConfig(QStringLiteral("some.ecf"),
        "fields=category_id|nope\r\nexportmethod=0\r\nexportids=1003,1005,1008\r\n"
        "field_captions=category_id|Q2FwdGlvbg==;sort_order|Q2FwdGlvbg==|x\r\n");
    {
        std::unique_ptr<TSharedExporterBase> job = NewJob(QStringLiteral("some"));
        EXPECT_EQ(job->ModelExportData()->IdList().Ids(), (TIntList{1003, 1005, 1008}));
        EXPECT_EQ(
            job->ModelExportData()->FieldsForExport(), QStringList{QStringLiteral("category_id")});
        EXPECT_EQ(job->ModelExportData()->Fields().Find(QStringLiteral("category_id"))->Caption,
            QStringLiteral("Caption"));
        EXPECT_NE(job->ModelExportData()->Fields().Find(QStringLiteral("sort_order"))->Caption,
            QStringLiteral("Caption"));
        // Keys that are missing: the protocol's port, the user's own formats.
        EXPECT_EQ(job->FtpSettings().Port, 21);
        EXPECT_EQ(job->ModelExportData()->FormatSettings().DecimalSeparator, QLatin1Char(','));
        job->WriterToCSV().SetFileName(File(QStringLiteral("some.csv")));
        ASSERT_EQ(job->ExecuteExport(false), erSuccess) << job->LastMessage().toStdString();
        // The three bytes are the UTF-8 byte order mark. The literal is split after them because a
        // hex escape takes every hex digit that follows, so the digits of 1003 would otherwise
        // become part of the last escape. Rows are separated by CRLF, with none after the last
        // row.
        EXPECT_EQ(ReadAll(File(QStringLiteral("some.csv"))),
            QByteArray("\xEF\xBB\xBF"
                       "1003\r\n1005\r\n1008"));
        EXPECT_EQ(
            job->ProcessLog().GetValue(QStringLiteral("exported_count")), QStringLiteral("3"));
    }
    // The caller's ids win over the stored ones.
    std::unique_ptr<TSharedExporterBase> job = NewJob(QStringLiteral("some"), {1002, 1009});
    // The two lists are not merged: the stored 1003, 1005 and 1008 are gone and just the two ids
    // passed in remain.
    EXPECT_EQ(job->ModelExportData()->IdList().Ids(), (TIntList{1002, 1009}));
    // Only the protocol is stored, and the missing port is taken from it: 22 here, against 21 for
    // the file without a protocol.
    WriteConfig(QStringLiteral("sftp.ecf"), "ftp_protocol=1\r\n");
    EXPECT_EQ(NewJob(QStringLiteral("sftp"))->FtpSettings().Port, 22);

    // A file with a broken Base64, ids that are no integers and a line of 1 MB.
    QByteArray bad =
        "fields=category_id|good|bad\r\nexportmethod=0\r\n"
        "exportids=1003,x,1005,1) OR (1=1\r\n"
        "expression_fields=bad|@@@@|2|WzFd;good|R29vZA==|2|WzFdKzE=;odd|R29vZA==|0|\r\n";
    bad += "padding=" + QByteArray(1 << 20, 'x') + "\r\n";
    WriteConfig(QStringLiteral("bad.ecf"), bad);
    job = NewJob(QStringLiteral("bad"));
    TSharedModelExportDataBase& model = *job->ModelExportData();
    // Splitting at the commas gives four entries, of which two are whole numbers. The others are
    // dropped one by one and logged, so a bad entry neither spoils its neighbours nor carries its
    // text into a statement.
    EXPECT_EQ(model.IdList().Ids(), (TIntList{1003, 1005}));
    EXPECT_EQ(model.FieldsForExport(),
        (QStringList{QStringLiteral("category_id"), QStringLiteral("good")}));
    EXPECT_EQ(model.Fields().Find(QStringLiteral("good"))->Caption, QStringLiteral("Good"));
    // An expression entry is taken whole or not at all. The caption of bad is not valid Base64,
    // and odd has the type 0 and no expression. Since bad is then no known field, its name also
    // drops out of the column list checked above.
    EXPECT_EQ(model.Fields().Find(QStringLiteral("bad")), nullptr);
    EXPECT_EQ(model.Fields().Find(QStringLiteral("odd")), nullptr);
    const QString log = f_.log->Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped the export id \"x\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped the export id \"1) OR (1=1\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped the expression field entry \"bad|")));
    // The run is reduced to the id column, so that the file shows exactly which ids survived the
    // loading.
    model.FieldsForExport() = {QStringLiteral("category_id")};
    job->WriterToCSV().SetFileName(File(QStringLiteral("bad.csv")));
    ASSERT_EQ(job->ExecuteExport(false), erSuccess) << job->LastMessage().toStdString();
    EXPECT_EQ(ReadAll(File(QStringLiteral("bad.csv"))),
        QByteArray("\xEF\xBB\xBF"
                   "1003\r\n1005"));
}

TEST_P(SharedExporterTest, ACarriedExtendedExpressionWaitsForApprovalOnlyFromAFile)
{
    // The entry holds a name, a caption, a type and an expression, parted by bars. Caption and
    // expression are in Base64, so a bar or a semicolon inside them cannot break the line apart.
    const QByteArray text = "fields=category_id|sql\r\nexpression_fields=sql|U1FM|3|"
        + EncodeBase64(QStringLiteral("SELECT :CurrentId * 2")).toUtf8() + "\r\n";
    WriteConfig(QStringLiteral("carried.ecf"), text);
    std::unique_ptr<TSharedExporterBase> job = NewJob();
    // The second argument says that the configuration came from a file. Its extended expressions
    // are then listed as unapproved and wait.
    ASSERT_TRUE(job->LoadConfig(QStringLiteral("carried"), true));
    ASSERT_EQ(job->ModelExportData()->UnapprovedExtendedFields().size(), 1);
    EXPECT_EQ(job->ModelExportData()->UnapprovedExtendedFields().at(0).Expression,
        QStringLiteral("SELECT :CurrentId * 2"));
    // The configuration names no records, so the test picks a single one.
    job->ModelExportData()->SetExportAll(false);
    job->ModelExportData()->IdList().Add(1004);
    job->WriterToCSV().SetFileName(File(QStringLiteral("carried.csv")));
    job->WriterToCSV().SetDelimeterSetting({QStringLiteral(";"), QString(), false});
    // No approval callback is set, which counts as a refusal. The run still succeeds and the
    // column stays empty, so the row ends right after its semicolon.
    ASSERT_EQ(job->ExecuteExport(false), erSuccess);
    EXPECT_EQ(ReadAll(File(QStringLiteral("carried.csv"))),
        QByteArray("\xEF\xBB\xBF"
                   "1004;"));
    // The same configuration as the user's own (not from a file) runs at once.
    ASSERT_TRUE(job->LoadConfig(QStringLiteral("carried"), false));
    // Only the switch is set again. The expected single row shows that the id, the file name and
    // the delimiter outlast a load of a file that lacks their keys. The query now gives 1004 * 2 =
    // 2008.
    job->ModelExportData()->SetExportAll(false);
    ASSERT_EQ(job->ExecuteExport(false), erSuccess);
    EXPECT_EQ(ReadAll(File(QStringLiteral("carried.csv"))),
        QByteArray("\xEF\xBB\xBF"
                   "1004;2008"));
}

TEST_P(SharedExporterTest, RefusedTargetsAndUnfinishedRunsLeaveTheOldFile)
{
    const QString target = File(QStringLiteral("old.csv"));
    const QByteArray old = "the user's old file\r\n";
    // prepare is applied last, over the common setup, and turns the job into one that cannot
    // finish. message is a part of the expected LastMessage; the empty one of the cancel matches
    // any text.
    struct Case {
        const char* name;
        std::function<void(TSharedExporterBase&)> prepare;
        TExportResult result;
        const char* message;
    };
    const Case cases[] = {
        {"xml target", [](TSharedExporterBase& AJob) { AJob.SetExportTarget(etXML); }, erFailure,
            "XML"},
        {"sheet target without a factory",
            [](TSharedExporterBase& AJob) { AJob.SetExportTarget(etGSheet); }, erFailure,
            "Google-sheet targets are not available"},
        {"cancel",
            [](TSharedExporterBase& AJob) {
                // A progress callback that returns true asks for a cancel, here at its very first
                // call.
                AJob.SetOnExportProgressChange([](int, int) { return true; });
            },
            erCancel, ""},
        {"a read that fails",
            [this](TSharedExporterBase& AJob) {
                // The job already knows the field when its column is dropped, so the error appears
                // while the run reads the shop. The column stays gone for the rest of the test, so
                // this case belongs at the end of the list.
                AJob.ModelExportData()->FieldsForExport().append(QStringLiteral("sort_order"));
                shop_->db.exec(QStringLiteral("ALTER TABLE oc_category DROP COLUMN sort_order"));
            },
            erFailure, "sort_order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file is written anew for each case, so damage done by one case cannot show up as
        // a failure of the next.
        WriteAll(target, old);
        std::unique_ptr<TSharedExporterBase> job = IdJob(QStringLiteral("old.csv"));
        job->SetUploadToFtp(true);
        // Nothing is expected to listen on port 1 of the local host. An attempted upload would
        // leave a warning, so an empty one at the end of the loop shows that none was tried.
        job->FtpSettings().Server = QStringLiteral("127.0.0.1");
        job->FtpSettings().Port = 1;
        c.prepare(*job);
        EXPECT_EQ(job->ExecuteExport(false), c.result);
        EXPECT_TRUE(job->LastMessage().contains(QLatin1String(c.message)))
            << job->LastMessage().toStdString();
        EXPECT_EQ(ReadAll(target), old);
        // The pattern also catches leftovers whose names begin like the target, such as a partly
        // written file next to it.
        EXPECT_EQ(QDir(f_.dir.path()).entryList({QStringLiteral("old*")}, QDir::Files),
            QStringList{QStringLiteral("old.csv")});
        // Only a run that wrote the file uploads it.
        EXPECT_TRUE(job->UploadWarning().isEmpty());
    }
}

TEST_P(SharedExporterTest, ProgressReachesTheCallerAtItsStartItsEndAndSeldomBetween)
{
    // This is the total afterwards and does not add to the ten of SetUp: the run counts 2500 and
    // not 2510.
    SeedCategories(*shop_, 2500);
    std::unique_ptr<TSharedExporterBase> job = IdJob(QStringLiteral("progress.csv"));
    QList<QPair<int, int>> calls;
    job->SetOnExportProgressChange([&](int APos, int ATotal) {
        // False lets the run go on.
        calls.append({APos, ATotal});
        return false;
    });
    ASSERT_EQ(job->ExecuteExport(false), erSuccess);
    EXPECT_EQ(job->ProcessLog().GetValue(QStringLiteral("exported_count")), QStringLiteral("2500"));
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.first(), qMakePair(0, 2500));
    // The closing call is told apart from the row calls by its position, kProgressDone, and not by
    // its total.
    EXPECT_EQ(calls.last(), qMakePair(TSharedModelExportDataBase::kProgressDone, -1));
    // One a row would be 2502; the rows between come at most every 200 ms.
    EXPECT_LT(calls.size(), 100);
}

TEST_P(SharedExporterTest, TheSheetTargetWritesThroughTheRegisteredFactory)
{
    // The test keeps a shared pointer of its own, so it can read Asked and Rows after the job has
    // used the factory.
    auto sheets = std::make_shared<TStandInSheetWriters>();
    SetGSheetExportWriterFactory(sheets);
    // The job gets a CSV name although it writes to a sheet. The check further down that no such
    // file exists shows that the target alone decides where the rows go.
    std::unique_ptr<TSharedExporterBase> job = IdJob(QStringLiteral("never.csv"));
    job->SetExportTarget(etGSheet);
    job->SetLastGSheetSettings(QStringLiteral("sheet:categories"));
    job->ModelExportData()->SetFieldNamesInFirstRow(true);
    job->ModelExportData()->SetExportAll(false);
    job->ModelExportData()->IdList().Add(1001);
    job->ModelExportData()->IdList().Add(1002);
    ASSERT_EQ(job->ExecuteExport(false), erSuccess) << job->LastMessage().toStdString();
    EXPECT_EQ(sheets->Asked, QStringList{QStringLiteral("sheet:categories")});
    // The header comes first, as the field's caption and not its name, followed by one row per
    // chosen id.
    EXPECT_EQ(sheets->Rows.RowTexts(),
        (QStringList{job->ModelExportData()->Fields().Find(QStringLiteral("category_id"))->Caption,
            QStringLiteral("1001"), QStringLiteral("1002")}));
    // F1 is the recorder's mark for a finalising call that keeps the rows; a cancelled run leaves
    // F0.
    EXPECT_EQ(sheets->Rows.Calls.last(), QStringLiteral("F1"));
    EXPECT_EQ(job->ProcessLog().GetValue(QStringLiteral("exported_count")), QStringLiteral("2"));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("never.csv"))));
    // The same job runs again with empty settings. The factory then returns no writer, and its own
    // text becomes the job's failure message.
    job->SetLastGSheetSettings({});
    EXPECT_EQ(job->ExecuteExport(false), erFailure);
    EXPECT_EQ(job->LastMessage(), QStringLiteral("No sheet chosen"));
}

TEST_P(SharedExporterTest, TheFileIsUploadedAndARefusedServerOnlyWarns)
{
    // Both registrations are process-wide and have to come before the first job that uploads.
    RegisterFileTransferService();
    RegisterSftpSessionFactory();
    // The settings of the shop's profile trust the run's certificate authority.
    ManagerSettings().SetSettings(QStringLiteral("ServiceCaFile"), Env("TB_TEST_CA_FILE"));
    // The table holds names of environment variables and not their values, which Env reads when
    // the case runs. A null host means that the server's address comes from the environment as
    // well.
    struct Case {
        const char* name;
        TFileProtocol protocol;
        const char* host;
        const char* portVariable;
        const char* userVariable;
        const char* passwordVariable;
        const char* rootVariable;
    };
    const Case cases[] = {
        {"FTP", TFileProtocol::fpFTP, "localhost", "TB_TEST_FTP_PORT", "TB_TEST_FTP_CHROOT_USER",
            "TB_TEST_FTP_PASSWORD", "TB_TEST_FTP_CHROOT_DIR"},
        {"FTPES", TFileProtocol::fpFTPES, "localhost", "TB_TEST_FTP_PORT",
            "TB_TEST_FTP_CHROOT_USER", "TB_TEST_FTP_PASSWORD", "TB_TEST_FTP_CHROOT_DIR"},
        {"SFTP", TFileProtocol::fpSFTP, nullptr, "TB_TEST_SSH_PORT", "TB_TEST_SFTP_CHROOT_USER",
            "TB_TEST_SSH_PASSWORD", "TB_TEST_SFTP_CHROOT_DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's folder lies outside the test's temporary one and outlives it, so a unique
        // name keeps files of different runs and fixtures apart.
        const QString name = QStringLiteral("export-") + UniqueTag() + QStringLiteral(".csv");
        std::unique_ptr<TSharedExporterBase> job = IdJob(name);
        job->SetUploadToFtp(true);
        TFTPClientSettings& ftp = job->FtpSettings();
        ftp.FileProtocol = c.protocol;
        ftp.Server = c.host ? QString::fromLatin1(c.host) : Env("TB_TEST_SSH_HOST");
        ftp.Port = Env(c.portVariable).toInt();
        ftp.Username = Env(c.userVariable);
        ftp.Password = Env(c.passwordVariable);
        ftp.ConnectTimeout = 10;
        ASSERT_EQ(job->ExecuteExport(false), erSuccess) << job->LastMessage().toStdString();
        EXPECT_TRUE(job->UploadWarning().isEmpty()) << job->UploadWarning().toStdString();
        // The root variable names the folder the server gives this user, which the test can reach
        // through the local file system. It compares the uploaded file directly, without a
        // download.
        const QString remote = Env(c.rootVariable) + u'/' + name;
        EXPECT_EQ(ReadAll(remote), ReadAll(File(name)));
        // Two files that are both empty or missing could compare as equal above, so the remote one
        // must also have content.
        EXPECT_FALSE(ReadAll(remote).isEmpty());
        QFile::remove(remote);
        EXPECT_FALSE(f_.log->Text().contains(ftp.Password));
    }
    // A closed port makes the upload fail after the file is written. The run still counts as a
    // success, the local file stays, and the failure shows only in UploadWarning with host, port
    // and remote name.
    std::unique_ptr<TSharedExporterBase> job = IdJob(QStringLiteral("refused.csv"));
    job->SetUploadToFtp(true);
    job->FtpSettings().Server = QStringLiteral("127.0.0.1");
    job->FtpSettings().Port = 1;
    job->FtpSettings().Password = QStringLiteral("never-logged");
    EXPECT_EQ(job->ExecuteExport(false), erSuccess);
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("refused.csv"))));
    EXPECT_TRUE(job->UploadWarning().startsWith(
        QStringLiteral("The file was not uploaded to 127.0.0.1:1/refused.csv: ")))
        << job->UploadWarning().toStdString();
    EXPECT_FALSE(f_.log->Text().contains(QStringLiteral("never-logged")));
}

TEST_P(SharedExporterTest, TheDefaultFileNameGoesToTheDesktopWhenThereIsOne)
{
    const QByteArray oldHome = qgetenv("HOME");
    // The guard restores HOME even when an assertion leaves the test early. It uses oldHome by
    // reference, so oldHome is declared before it.
    const TScopeExit restore([&] { qputenv("HOME", oldHome); });
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QDateTime when(QDate(2024, 3, 15), QTime(9, 5, 41));
    // The short date of the test's locale (de_DE: dd.MM.yy) with "-" between.
    const QString name = QStringLiteral("CategoryExport_15-03-24_09-05.csv");
    EXPECT_EQ(TSharedExporterBase::DefaultFileName(QStringLiteral("Category"), when),
        home.path() + u'/' + name);
    // The folder is looked up at each call, so the same arguments give a different path as soon as
    // it exists.
    QDir(home.path()).mkdir(QStringLiteral("Desktop"));
    EXPECT_EQ(TSharedExporterBase::DefaultFileName(QStringLiteral("Category"), when),
        home.path() + QStringLiteral("/Desktop/") + name);
    // A new job starts with a generated name and remembers it. The two stay equal until another
    // name is set, which is how a default can be told from a user's choice.
    std::unique_ptr<TSharedExporterBase> job = NewJob();
    EXPECT_TRUE(job->FileNameIsValid()) << job->WriterToCSV().FileName().toStdString();
    EXPECT_EQ(job->WriterToCSV().FileName(), job->LastGeneratedFileName());
}

// Every test above runs once for each fixture, with the fixture's name in the test's name.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, SharedExporterTest, modeltest::kBothFixtures, modeltest::FixtureName);

}  // namespace

}  // namespace tb::exporttest
