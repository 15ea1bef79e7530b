// The import configurations of the per-entity import as files of the
// connection profile: a whole .icf file against a golden file, what an
// older file without some keys reads as, names that cannot be file names,
// and the FTP password kept in the secret store.

#include "NewEngineGolden.h"
#include "TestManufacturerImportData.h"

#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/ImportExportConfigList.h"
#include "settings/SecretStore.h"
#include "support/ModelTestSupport.h"
#include "support/PrivateSessionBus.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace sharedimport;
using tb::modeltest::Shop;

// Checks how import configurations travel between memory, .icf files and the secret store. The
// source settings and the import model each write their keys into a list's CurrentConfig(),
// SaveConfig() turns that into a file, and LoadConfig() followed by Load() or LoadOptions() goes
// the other way. Tests that read back mostly take a new list from List(), so that the values come
// from disk. The secret store is passed to both Save() and Load(), because the file holds just a
// reference to the password.
class ImportConfigListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<Shop>(OpenCart::V3038);
        model_ = TTestManufacturerImportData::Create(&shop_->ci);
        // The tests compare the folder's whole content, so files from an earlier run must go. The
        // path depends on the shop's profile, hence the order after creating the shop.
        QDir(Folder()).removeRecursively();
    }
    void TearDown() override
    {
        // Deleted before the shop, on whose ci it was created.
        delete model_;
        shop_.reset();
    }

    std::unique_ptr<TImportExportConfigList> List()
    {
        return std::make_unique<TImportExportConfigList>(
            model_->EntityName(), QStringLiteral("icf"), QStringLiteral("Import"), shop_->profile);
    }
    QString Folder() const
    {
        // The operation and entity names given in List() make up this path, so both have to change
        // together. GetFileDirectory() is joined without a separator and must end with one.
        return shop_->profile->GetFileDirectory() + QStringLiteral("Import/Manufacturer/");
    }
    QByteArray FileBytes(const QString& AName) const
    {
        QFile file(Folder() + AName);
        // A missing file reads as empty bytes. A check that something is not contained would then
        // pass, so the tests assert the save before looking.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteFile(const QString& AName, const QByteArray& ABytes)
    {
        QDir().mkpath(Folder());
        QFile file(Folder() + AName);
        // In a helper, ASSERT returns from the helper only: the test is marked as failed but goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ABytes);
    }

    // Members are built in this order: the session bus is out of reach before the store exists,
    // and dir_ must exist before secrets_ takes its path.
    NoSessionBus noBus_;
    QTemporaryDir dir_;
    TSecretStore secrets_{
        {dir_.path() + QStringLiteral("/secrets"), QStringLiteral("tb-import-config-test"), 2000}};
    std::unique_ptr<Shop> shop_;
    TTestManufacturerImportData* model_ = nullptr;
};

TEST_F(ImportConfigListTest, AConfigurationFileMatchesTheGoldenFile)
{
    TImportSourceConfig source;
    source.ImportSource = fsFtp;
    source.SourceFileName = QStringLiteral("/export/brands.csv");
    source.SourceFileCharset = 4;
    // This text must not appear in the golden file, since the source here is FTP.
    source.XmlSettings = QStringLiteral("not written: the source is no local XML file");
    source.Delimiter = QStringLiteral(";");
    source.UseQuote = true;
    source.Quote = QStringLiteral("\"");
    source.NamesInFirstRow = true;
    source.HttpsUseSni = true;
    source.HttpsSslVersion = 5;
    source.FtpFilePath = QStringLiteral("/export");
    source.FtpProtocol = 3;
    source.FtpServerAddress = QStringLiteral("ftp.example.test");
    source.FtpPort = 2121;
    source.FtpLogin = QStringLiteral("shop=owner");  // a value holding "="
    source.FtpUsePassiveMode = true;
    source.FtpTimeout = 30;

    model_->RecordSkipRules().append({QStringLiteral("sort_order"), rsvtDbField, rscBigger,
        QStringLiteral("10"), rsvtExpression});
    model_->AfterImportCustomSqlManager()->SetCustomSqls(
        {QStringLiteral("Alpha recount"), QStringLiteral("Zeta fix")});
    // The statement holds "=", ":" and backticks, so it also tests that a value survives the
    // key=value lines uncut.
    model_->CustomSqls() = {QStringLiteral("UPDATE /*PREFIX*/manufacturer SET sort_order = 1 WHERE "
                                           "manufacturer_id = :`[CURRENT_ID]`")};
    model_->SetImportType(itInsert);
    model_->SetFirstRecord(2);
    // The separators and patterns are set by hand so that the golden file does not depend on the
    // locale of the machine.
    TFormatSettings formats;
    formats.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    formats.LongDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    formats.ShortTimeFormat = QStringLiteral("HH:mm");
    formats.LongTimeFormat = QStringLiteral("HH:mm:ss");
    formats.ThousandSeparator = QLatin1Char('.');
    formats.DecimalSeparator = QLatin1Char(',');
    formats.DateSeparator = QLatin1Char('.');
    formats.TimeSeparator = QLatin1Char(':');
    model_->SetFormatSettings(formats);

    auto list = List();
    // Source first, model second: both add to the same list, and the resave below uses the same
    // order because the lists are compared line by line.
    source.Save(list->CurrentConfig(), &secrets_);
    model_->SaveOptions(list->CurrentConfig());
    ASSERT_TRUE(list->SaveConfig(QStringLiteral("Weekly")));
    // The raw bytes are compared, so line ends and any byte order mark count too.
    ExpectGolden(FileBytes(QStringLiteral("Weekly.icf")), QStringLiteral("weekly.icf"));

    // Read back by a list of its own: the same keys, the login whole.
    auto again = List();
    ASSERT_TRUE(again->LoadConfig(QStringLiteral("Weekly")));
    TImportSourceConfig read;
    read.Load(again->CurrentConfig(), &secrets_);
    EXPECT_EQ(read.FtpLogin, QStringLiteral("shop=owner"));
    EXPECT_EQ(read.FtpPort, 2121);
    EXPECT_EQ(read.ImportSource, fsFtp);
    TTestManufacturerImportData* other = TTestManufacturerImportData::Create(&shop_->ci);
    // Cleared before loading, so the relation of this field can reach the resaved list only from
    // the file.
    other->Fields().Find(QStringLiteral("image"))->SourceFieldName.clear();
    other->LoadOptions(again->CurrentConfig(), true);
    TStringList resaved;
    source.Save(resaved, &secrets_);
    other->SaveOptions(resaved);
    EXPECT_EQ(resaved.ToStringList(), again->CurrentConfig().ToStringList());
    // Not covered by TearDown, which deletes just model_.
    delete other;
}

TEST_F(ImportConfigListTest, AnOlderFileReadsTheDefaults)
{
    // The default configuration is the file without an extension. The byte order mark in front
    // must not become part of the first key, or import_source would not be found.
    WriteFile(QStringLiteral("Default"),
        QByteArrayLiteral(
            "\xEF\xBB\xBFimport_source=2\r\nftp_server_address=ftp.example.test\r\n"));
    WriteFile(
        QStringLiteral("Sftp.icf"), QByteArrayLiteral("import_source=2\r\nftp_protocol=1\r\n"));
    auto list = List();
    ASSERT_TRUE(list->LoadDefaultConfig());
    TImportSourceConfig source;
    // A stale port that Load() has to replace: with no ftp_port key the result must be 21, not the
    // 990 left in the object.
    source.FtpPort = 990;
    source.Load(list->CurrentConfig(), &secrets_);
    EXPECT_EQ(source.ImportSource, fsFtp);
    EXPECT_EQ(source.FtpServerAddress, QStringLiteral("ftp.example.test"));
    EXPECT_EQ(source.FtpPort, 21);
    EXPECT_EQ(source.Delimiter, QString());

    // The settings are moved off their defaults first, so the checks after LoadOptions() show that
    // a missing key resets them and does not just leave them alone.
    model_->SetImportType(itUpdate);
    model_->SetMultipleValuesSeparator(QStringLiteral("|"));
    model_->SetLastRecord(7);
    // The field relations are the exception: without their key in the file they stay as they were.
    const QString relations = model_->Fields().SaveToString();
    model_->LoadOptions(list->CurrentConfig(), true);
    EXPECT_EQ(model_->ImportType(), itInsertAndUpdate);
    EXPECT_EQ(model_->MultipleValuesSeparator(), QString());
    EXPECT_EQ(model_->MultipleRecordsSeparator(), QString());
    EXPECT_EQ(model_->LastRecord(), 0);
    EXPECT_EQ(model_->Fields().SaveToString(), relations);

    ASSERT_TRUE(list->LoadConfig(QStringLiteral("Sftp")));
    source.Load(list->CurrentConfig(), &secrets_);
    // The default port follows the protocol: the same missing key gives 22 with ftp_protocol=1.
    EXPECT_EQ(source.FtpPort, 22);
}

TEST_F(ImportConfigListTest, NamesAreFileNamesOfTheOperationFolder)
{
    auto list = List();
    // Two different delimiters tell the two defaults apart: "," goes into the named configuration,
    // Default.icf, and ";" into the default one, Default.
    list->CurrentConfig().SetText(QStringLiteral("delimiter=,"));
    ASSERT_TRUE(list->SaveConfig(QStringLiteral("Default")));
    list->CurrentConfig().SetText(QStringLiteral("delimiter=;"));
    list->SaveDefaultConfig();
    // The names cover climbing out of the folder, a subfolder, nothing but spaces, the parent
    // folder itself and a control character.
    for (const char* bad : {"../../escape", "a/b", "  ", "..", "tab\there"})
        EXPECT_FALSE(list->SaveConfig(QLatin1String(bad))) << bad;
    // Just a byte order mark and white space, which counts as no configuration: the file exists
    // but is neither listed nor found.
    WriteFile(QStringLiteral("Blank.icf"), QByteArrayLiteral("\xEF\xBB\xBF  \r\n"));
    // The same key twice in different case, the first value holding "=". The first line must win,
    // whole, whatever the case of the key asked for.
    WriteFile(QStringLiteral("Cased.icf"), QByteArrayLiteral("DELIMITER=a=b\r\ndelimiter=c\r\n"));

    QStringList files = QDir(Folder()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
        QStringList({QStringLiteral("Blank.icf"), QStringLiteral("Cased.icf"),
            QStringLiteral("Default"), QStringLiteral("Default.icf")}));
    EXPECT_FALSE(QFileInfo::exists(shop_->profile->GetFileDirectory() + QStringLiteral("escape")));

    auto read = List();
    // Default appears once, for Default.icf; the file without an extension is not listed.
    EXPECT_EQ(read->GetConfigNames(), QStringLiteral("Cased\r\nDefault"));
    EXPECT_FALSE(read->HasConfig(QStringLiteral("Blank")));
    ASSERT_TRUE(read->LoadConfig(QStringLiteral("Default")));
    EXPECT_EQ(ConfigValue(read->CurrentConfig(), QStringLiteral("delimiter")), QStringLiteral(","));
    ASSERT_TRUE(read->LoadDefaultConfig());
    EXPECT_EQ(ConfigValue(read->CurrentConfig(), QStringLiteral("delimiter")), QStringLiteral(";"));
    ASSERT_TRUE(read->LoadConfig(QStringLiteral("Cased")));
    EXPECT_EQ(
        ConfigValue(read->CurrentConfig(), QStringLiteral("Delimiter")), QStringLiteral("a=b"));
    // An unknown name falls back to "Default" but says it did not load.
    EXPECT_FALSE(read->LoadConfig(QStringLiteral("Missing")));
    // The list held Cased before, with "a=b", so ";" shows that the fallback really replaced its
    // content.
    EXPECT_EQ(ConfigValue(read->CurrentConfig(), QStringLiteral("delimiter")), QStringLiteral(";"));

    read->DeleteConfig(QStringLiteral("Cased"));
    EXPECT_FALSE(read->HasConfig(QStringLiteral("Cased")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("Cased.icf")));
    // absolutePath() drops the trailing slash, which the list's own path has.
    EXPECT_EQ(read->GetConfigListPath(), QDir(Folder()).absolutePath() + QLatin1Char('/'));
}

TEST_F(ImportConfigListTest, TheFtpPasswordIsKeptInTheSecretStore)
{
    // The "=" and the letter outside ASCII test both the splitting of lines and the encoding.
    const QString password = QStringLiteral("pa55=wörd");
    auto list = List();
    TImportSourceConfig source;
    source.FtpPassword = password;
    source.Save(list->CurrentConfig(), &secrets_);
    ASSERT_TRUE(list->SaveConfig(QStringLiteral("Ftp")));
    const QByteArray bytes = FileBytes(QStringLiteral("Ftp.icf"));
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
    // Base64 would only disguise the password, so that form must be absent as well.
    EXPECT_FALSE(bytes.contains(password.toUtf8().toBase64()));
    const QString reference = ConfigValue(list->CurrentConfig(), QStringLiteral("ftp_password"));
    // With no session bus the secret goes to the file store, and the prefix of the reference says
    // so.
    EXPECT_TRUE(reference.startsWith(QStringLiteral("secret:file:"))) << qPrintable(reference);

    TImportSourceConfig read;
    read.Load(List()->CurrentConfig(), &secrets_);  // nothing loaded yet: empty
    EXPECT_EQ(read.FtpPassword, QString());
    auto again = List();
    ASSERT_TRUE(again->LoadConfig(QStringLiteral("Ftp")));
    read.Load(again->CurrentConfig(), &secrets_);
    EXPECT_EQ(read.FtpPassword, password);

    // An older file with the password in clear still loads; the next save
    // puts a reference in its place, and the one after keeps it.
    WriteFile(QStringLiteral("Older.icf"),
        QByteArrayLiteral("ftp_password=plain-old\r\nftp_port=21\r\n"));
    auto older = List();
    ASSERT_TRUE(older->LoadConfig(QStringLiteral("Older")));
    TImportSourceConfig clear;
    clear.Load(older->CurrentConfig(), &secrets_);
    EXPECT_EQ(clear.FtpPassword, QStringLiteral("plain-old"));
    // The first save swaps the clear text for a reference, the second must reuse it. The list is
    // cleared each time, so the key can come only from Save().
    for (int save = 0; save < 2; ++save) {
        older->CurrentConfig().Clear();
        clear.Save(older->CurrentConfig(), &secrets_);
        ASSERT_TRUE(older->SaveConfig(QStringLiteral("Older")));
    }
    EXPECT_FALSE(FileBytes(QStringLiteral("Older.icf")).contains("plain-old"));
    const QString olderReference =
        ConfigValue(older->CurrentConfig(), QStringLiteral("ftp_password"));
    EXPECT_EQ(secrets_.fetch(olderReference), QStringLiteral("plain-old"));
    // The reference is kept in the settings object, which is how a later save can write it again.
    EXPECT_EQ(olderReference, clear.FtpPasswordReference);
}

TEST_F(ImportConfigListTest, APasswordTheKeyringDidNotGiveKeepsItsReference)
{
    // No session bus here: the keyring does not answer.
    const QString reference = QStringLiteral("secret:keyring:0123456789abcdef0123456789abcdef");
    WriteFile(QStringLiteral("Away.icf"),
        QByteArrayLiteral("ftp_password=") + reference.toUtf8() + QByteArrayLiteral("\r\n"));
    auto list = List();
    ASSERT_TRUE(list->LoadConfig(QStringLiteral("Away")));
    TImportSourceConfig source;
    source.Load(list->CurrentConfig(), &secrets_);
    // The password is empty, but the object still knows the reference it could not resolve. Saving
    // must write that back, or the user would lose the stored password just because the keyring
    // was away.
    EXPECT_EQ(source.FtpPassword, QString());
    list->CurrentConfig().Clear();
    source.Save(list->CurrentConfig(), &secrets_);
    EXPECT_EQ(ConfigValue(list->CurrentConfig(), QStringLiteral("ftp_password")), reference);

    // A password entered meanwhile takes its place.
    source.FtpPassword = QStringLiteral("entered");
    list->CurrentConfig().Clear();
    source.Save(list->CurrentConfig(), &secrets_);
    const QString entered = ConfigValue(list->CurrentConfig(), QStringLiteral("ftp_password"));
    EXPECT_NE(entered, reference);
    EXPECT_EQ(secrets_.fetch(entered), QStringLiteral("entered"));
}

}  // namespace
}  // namespace tb::test
