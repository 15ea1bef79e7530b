// The source frame's stored settings in their four forms, the secrets kept
// out of them, the history, and the engines' fetch of a stored source.

#include "SourcesTestSupport.h"

#include "support/QStringPrinter.h"
#include "support/SecretScan.h"

#include "foundation/Base64.h"
#include "foundation/KeyValueDictionary.h"
#include "importexport/SourceFetchService.h"
#include "platform/botan/Ciphers.h"
#include "settings/FileTransferSettings.h"
#include "settings/IniFile.h"
#include "sources/SourcesCore.h"

#include <QtCore/QSettings>

namespace tb::sourcestest {

namespace {

// FillFtp() puts this into the settings, and the secret scan later searches the stored files for
// it.
const QString kSourcesPassword = QStringLiteral("Ftp-Pa55word");

using TFormHash = QHash<QString, QVariant>;

// Wraps a hash as the form storage: the first function reads with a default for a missing name,
// the second writes. Both hold the hash by reference, so it must outlive the returned store.
TFileSourceFormStore FormStoreOf(TFormHash& AHash)
{
    return {[&AHash](const QString& n, const QVariant& d) { return AHash.value(n, d); },
        [&AHash](const QString& n, const QVariant& v) { AHash.insert(n, v); }};
}

// The time-out of 15 seconds is what the test of the transfer settings expects back as 15000
// milliseconds; change both together.
void FillFtp(TFileSourceSettings& s)
{
    s.FtpProtocol = TFileProtocol::fpFTPES;
    s.FtpServer = QStringLiteral("ftp.example.com");
    s.FtpPort = 2121;
    s.FtpLogin = QStringLiteral("supplier");
    s.FtpPassword = kSourcesPassword;
    s.PassiveMode = false;
    s.TimeoutSec = 15;
}

// The FTP settings text of a form with its password reference shown as
// "<reference>", one value per line.
QString ReadableFtpText(const QString& AText)
{
    QStringList lines = TTbIniFile::SplitLines(Base64ToUnicode(AText));
    // The reference is checked for its form and then replaced by a marker, so the text can be
    // compared with a fixed one. mid(16) skips "FTPUserPassword=", which is 16 characters long.
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("FTPUserPassword=")))
            line = TSecretStore::isReference(line.mid(16))
                ? QStringLiteral("FTPUserPassword=<reference>")
                : QStringLiteral("FTPUserPassword=<not a reference>");
    // Empty lines go, so a line break at the end of the stored text makes no difference.
    lines.removeAll(QString());
    return lines.join(u'\n');
}

struct TSourceCase {
    const char* name;
    TDialogType mode;
    TFileSource source;
    QString path;
};

// The order matters: the golden text test takes the FTP case by its index, 2.
const TSourceCase kSourceCases[] = {
    {"local", stOpen, fsLocal, QStringLiteral("/data/prices*.csv")},
    {"http", stOpen, fsHttp, QStringLiteral("https://supplier.example/list.php?id=4")},
    {"ftp", stOpen, fsFtp, QStringLiteral("/export/*.csv")},
    {"save with upload", stSave, fsLocal, QStringLiteral("/data/out/export.csv")},
};

// Mode and source are set first because SetFilePath() is given the path alone. The FTP fields are
// filled for local and http sources as well, so the round trip can show that the text forms leave
// them out there.
void Fill(TFileSourceSettings& s, const TSourceCase& c)
{
    s.DialogType = c.mode;
    s.Source = c.source;
    s.SetFilePath(c.path);
    FillFtp(s);
    s.Charset = c.mode == stSave ? fcsUtf8 : fcsUnicode;
    s.UploadToFTP = c.mode == stSave;
    s.UploadFTPPath = c.mode == stSave ? QStringLiteral("/upload/") : QString();
    s.GSheetsSettings = QStringLiteral("stand-in sheet text");
}

// withFtp is false for a form that does not store the FTP values; a freshly loaded object then has
// no reason to match them.
void ExpectSame(const TFileSourceSettings& a, const TFileSourceSettings& b, bool withFtp)
{
    EXPECT_EQ(a.FileSource(), b.FileSource());
    EXPECT_EQ(a.FilePath(), b.FilePath());
    EXPECT_EQ(a.Charset, b.Charset);
    EXPECT_EQ(a.UploadToFTP, b.UploadToFTP);
    EXPECT_EQ(a.UploadFTPPath, b.UploadFTPPath);
    EXPECT_EQ(a.GSheetsSettings, b.GSheetsSettings);
    if (withFtp) {
        EXPECT_EQ(a.FtpProtocol, b.FtpProtocol);
        EXPECT_EQ(a.FtpServer, b.FtpServer);
        EXPECT_EQ(a.FtpPort, b.FtpPort);
        EXPECT_EQ(a.FtpLogin, b.FtpLogin);
        EXPECT_EQ(a.FtpPassword, b.FtpPassword);
        EXPECT_EQ(a.PassiveMode, b.PassiveMode);
        EXPECT_EQ(a.TimeoutSec, b.TimeoutSec);
    }
}

// Saves one filled object in all four forms, loads each into a new object and compares. After that
// it searches everything that was stored for the password.
TEST(FileSourceSettings, FourFormsRoundTripBySourceAndKeepNoPassword)
{
    for (const TSourceCase& c : kSourceCases) {
        SCOPED_TRACE(c.name);
        TSourceFixture f;
        Fill(f.settings, c);
        // FTP settings are stored for an FTP source, and in save mode because the exported file
        // may be uploaded.
        const bool withFtp = c.source == fsFtp || c.mode == stSave;

        QStringList lines;
        f.settings.SaveToStrings(lines);
        const QString folder = f.dir.path() + QStringLiteral("/stored/");
        QSettings ini(folder + QStringLiteral("source.ini"), QSettings::IniFormat);
        f.settings.SaveToIni(ini);
        // Forces the file to disk now, since the secret scan at the end reads the folder and not
        // this object.
        ini.sync();
        TKeyValueDic store;
        f.settings.SaveToKeyValue(store);
        TFormHash form;
        f.settings.SaveToFormStorage(FormStoreOf(form));

        const QString ftpLine = QStringLiteral("FrameSelectFileSource_FtpSettings=");
        // value(0) gives an empty string when no line matches, so a missing line and a line with
        // nothing after "=" both count as not stored.
        EXPECT_EQ(lines.filter(ftpLine).value(0).size() > ftpLine.size(), withFtp);
        EXPECT_EQ(store.GetValueAsString(QStringLiteral("fs_ftp_settings")).isEmpty(), !withFtp);
        EXPECT_EQ(lines.filter(QStringLiteral("FrameSelectFileSource_GSheets=")),
            QStringList{QStringLiteral("FrameSelectFileSource_GSheets=stand-in sheet text")});
        EXPECT_EQ(store.GetValueAsString(QStringLiteral("fs_google_sheet_params")),
            QStringLiteral("stand-in sheet text"));

        // The new object shares the fixture's secret store. The forms hold a reference in place of
        // the password, and that store is where the reference can be resolved.
        const auto fresh = [&] {
            auto s = std::make_unique<TFileSourceSettings>(
                QStringLiteral("FrameSelectFileSource"), &f.secrets);
            s->DialogType = c.mode;
            return s;
        };
        auto fromLines = fresh();
        fromLines->LoadFromStrings(lines);
        ExpectSame(f.settings, *fromLines, withFtp);
        // Saved again, the restored password keeps its entry in the store.
        QStringList again;
        fromLines->SaveToStrings(again);
        // The FTP line contains the reference, so equal lines mean that the entry was used again
        // and no second one was made.
        EXPECT_EQ(again.filter(ftpLine), lines.filter(ftpLine));
        auto fromIni = fresh();
        fromIni->LoadFromIni(&ini);
        ExpectSame(f.settings, *fromIni, withFtp);
        auto fromStore = fresh();
        fromStore->LoadFromKeyValue(store);
        ExpectSame(f.settings, *fromStore, withFtp);
        auto fromForm = fresh();
        fromForm->RestoreFromFormStorage(FormStoreOf(form));
        // Form storage is compared with the FTP values for every source, unlike the other three
        // forms, which drop them for local and http.
        ExpectSame(f.settings, *fromForm, true);
        EXPECT_EQ(fromForm->LocalHistory, f.settings.LocalHistory);
        EXPECT_EQ(fromForm->HttpHistory, f.settings.HttpHistory);

        // Every stored form on disk: the password in no form at all.
        WriteAll(folder + QStringLiteral("lines.txt"), lines.join(u'\n').toUtf8());
        // Key and value are joined so that entries of both stores can be searched like the
        // configuration lines.
        QStringList stored;
        for (auto it = store.Items().cbegin(); it != store.Items().cend(); ++it)
            stored << it.key() + QLatin1Char('=') + it.value().toString();
        for (auto it = form.cbegin(); it != form.cend(); ++it)
            stored << it.key() + QLatin1Char('=') + it.value().toString();
        WriteAll(folder + QStringLiteral("stores.txt"), stored.join(u'\n').toUtf8());
        // The FTP settings are Base64 text, where a plain search would miss the password, so they
        // are decoded first. section(u'=', 1) takes all that follows the first "=", which keeps
        // the padding at the end of the Base64.
        for (const QString& text : lines + stored) {
            if (text.contains(QLatin1String("FtpSettings="))
                || text.startsWith(QLatin1String("fs_ftp"))) {
                EXPECT_FALSE(ReadableFtpText(text.section(u'=', 1)).contains(kSourcesPassword));
            }
        }
        // By now the folder holds source.ini, lines.txt and stores.txt, so one scan covers all
        // four forms. It returns the files with a hit, and the list must be empty.
        EXPECT_EQ(test::FilesHoldingSecrets(folder, {kSourcesPassword}), QStringList{});
        EXPECT_TRUE(TSecretStore::isReference(
            form.value(QStringLiteral("FrameSelectFileSource_edtFTPPassword_Text")).toString()));
    }
}

// Holds the line form to a fixed text, so that a changed key, order or value shows up even if
// saving and loading still agree with each other.
TEST(FileSourceSettings, FormOneOfAnFtpSourceEqualsTheGoldenText)
{
    TSourceFixture f;
    Fill(f.settings, kSourceCases[2]);
    // A line of another component is there beforehand: saving has to leave it in place and add its
    // own lines after it.
    QStringList lines{QStringLiteral("OtherFrame_Value=kept")};
    f.settings.SaveToStrings(lines);
    // Replaces the Base64 with readable lines between brackets, with the password reference as a
    // marker, so the golden file does not depend on the reference.
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("FrameSelectFileSource_FtpSettings=")))
            line = QStringLiteral("FrameSelectFileSource_FtpSettings=[\n")
                + ReadableFtpText(line.section(u'=', 1)) + QStringLiteral("\n]");
    // TB_SOURCE_DIR must point to the source tree when the tests run.
    const QString golden = QString::fromUtf8(ReadAll(
        Env("TB_SOURCE_DIR") + QStringLiteral("/tests/sources/golden/ftp-source-form1.txt")));
    EXPECT_EQ(lines.join(u'\n') + u'\n', golden);
}

TEST(FileSourceSettings, TransfersConnectWithTheTimeOutInSeconds)
{
    // The stored form keeps milliseconds; the transfer clients read seconds
    // and would clamp 15000 to their 60-second ceiling.
    TSourceFixture f;
    FillFtp(f.settings);
    EXPECT_EQ(f.settings.FtpSettings().ConnectTimeout, 15000);
    // Two records come from the same settings: FtpSettings() for storing, with 15 * 1000 = 15000,
    // and FtpConnectionSettings() for connecting, with 15 and the password in plain form.
    const TFTPClientSettings connection = f.settings.FtpConnectionSettings();
    EXPECT_EQ(connection.ConnectTimeout, 15);
    EXPECT_EQ(connection.Server, f.settings.FtpServer);
    EXPECT_EQ(connection.Password, kSourcesPassword);
}

// Builds stored forms with an enciphered password by hand, since saving through the settings class
// writes a reference instead. Loading has to accept both.
TEST(FileSourceSettings, EarlierEncipheredPasswordsAreStillRead)
{
    TSourceFixture f;
    TFTPClientSettings ftp;
    // Brings the fields that are not set below to a defined state before the record is turned into
    // text.
    ClearFTPClientSettings(ftp);
    ftp.Server = QStringLiteral("ftp.example.com");
    ftp.Username = QStringLiteral("supplier");
    ftp.Password = kSourcesPassword;
    const QStringList lines = {QStringLiteral("FrameSelectFileSource_FilePath=/export/a.csv"),
        QStringLiteral("FrameSelectFileSource_FileSource=2"),
        QStringLiteral("FrameSelectFileSource_FtpSettings=") + FTPClientSettingsToString(ftp)};
    f.settings.LoadFromStrings(lines);
    EXPECT_EQ(f.settings.FtpPassword, kSourcesPassword);
    EXPECT_EQ(f.settings.FtpServer, QStringLiteral("ftp.example.com"));

    // In form storage the password has a field of its own, enciphered by itself and not as part of
    // an FTP text.
    TFormHash form{{QStringLiteral("FrameSelectFileSource_edtFTPPassword_Text"),
        EncryptStr(kSourcesPassword)}};
    TFileSourceSettings fromForm(QStringLiteral("FrameSelectFileSource"), &f.secrets);
    fromForm.RestoreFromFormStorage(FormStoreOf(form));
    EXPECT_EQ(fromForm.FtpPassword, kSourcesPassword);
    // The next save writes a reference in its place.
    fromForm.SaveToFormStorage(FormStoreOf(form));
    const QString stored =
        form.value(QStringLiteral("FrameSelectFileSource_edtFTPPassword_Text")).toString();
    EXPECT_TRUE(TSecretStore::isReference(stored)) << stored.toStdString();
    // The reference has to lead back to the same password; its form alone would not show that.
    EXPECT_EQ(f.secrets.fetch(stored), kSourcesPassword);
    EXPECT_EQ(fromForm.FTPPassword(), stored);  // saving again keeps the one reference
}

// Covers the captions of the charset box, the limit of 30 history entries, their stored text and
// the reading of damaged values.
TEST(FileSourceSettings, CharsetCaptionsAndTheHistory)
{
    TSourceFixture f;
    // Starts from a charset that neither caption stands for, so a change would be seen. "Unicode"
    // is not a known caption and leaves the value alone, while "utf-16" is accepted in lower case.
    f.settings.Charset = fcsUtf7;
    f.settings.SetCharsetAsString(QStringLiteral("Unicode"));
    EXPECT_EQ(f.settings.Charset, fcsUtf7);
    f.settings.SetCharsetAsString(QStringLiteral("utf-16"));
    EXPECT_EQ(f.settings.Charset, fcsUnicode);
    EXPECT_EQ(f.settings.GetCharsetAsString(), QStringLiteral("UTF-16"));
    f.settings.Charset = fcsAuto;
    EXPECT_EQ(f.settings.GetCharsetAsString(), QStringLiteral("Auto detect"));

    // Fills the history to its limit. Saving then adds the current path, trimmed, at the end, and
    // the oldest entry, prices-1, drops out: 2 to 31 are again 30 entries.
    for (int i = 1; i <= 30; ++i)
        f.settings.LocalHistory << QStringLiteral("/data/prices-%1.csv").arg(i);
    f.settings.LocalPath = QStringLiteral("  /data/prices-31.csv ");
    TFormHash form;
    f.settings.SaveToFormStorage(FormStoreOf(form));
    // Stops the test here on a wrong size, because first() and last() must not be called on an
    // empty list.
    ASSERT_EQ(f.settings.LocalHistory.size(), 30);
    EXPECT_EQ(f.settings.LocalHistory.first(), QStringLiteral("/data/prices-2.csv"));
    EXPECT_EQ(f.settings.LocalHistory.last(), QStringLiteral("/data/prices-31.csv"));
    // A used path again: no second entry.
    f.settings.LocalPath = QStringLiteral("/data/prices-5.csv");
    f.settings.AddCurrentTextsToHistories();
    EXPECT_EQ(f.settings.LocalHistory.size(), 30);

    TFileSourceSettings two(QStringLiteral("FrameSelectFileSource"), &f.secrets);
    two.LocalHistory = {QStringLiteral("/data/prices-2.csv"), QStringLiteral("/data/prices-3.csv")};
    // Compared with a literal so that histories already stored stay readable; a round trip alone
    // would not notice a changed format.
    EXPECT_EQ(two.HistoryText(TFileSourceHistory::FileName),
        QStringLiteral("LwBkAGEAdABhAC8AcAByAGkAYwBlAHMALQAyAC4AYwBzAHYADQAKAC8AZABhAHQAYQAvAHAA"
                       "cgBpAGMAZQBzAC0AMwAuAGMAcwB2AA0ACgA="));
    // An unreadable history starts empty, the other values are still read.
    TFormHash broken{{QStringLiteral("FrameSelectFileSource_editFileName_Properties_Items_Text"),
                         QStringLiteral("%%% no base64 %%%")},
        {QStringLiteral("FrameSelectFileSource_seFTPPort_Value"), 0},
        {QStringLiteral("FrameSelectFileSource_cbFTPProtocol_ItemIndex"), 1}};
    TFileSourceSettings restored(QStringLiteral("FrameSelectFileSource"), &f.secrets);
    // An entry is put in beforehand, so an empty list afterwards means that it was cleared and not
    // just left untouched.
    restored.LocalHistory = {QStringLiteral("old")};
    restored.RestoreFromFormStorage(FormStoreOf(broken));
    EXPECT_TRUE(restored.LocalHistory.isEmpty());
    EXPECT_EQ(restored.FtpProtocol, TFileProtocol::fpSFTP);
    // The stored port 0 is not taken over; the SFTP protocol read from the same form supplies its
    // usual 22.
    EXPECT_EQ(restored.FtpPort, 22);
}

// Goes through the service the engines use, from a stored configuration to a local file, without
// touching the settings object during the fetch.
TEST(FileSourceSettings, EnginesFetchAStoredSource)
{
    TSourceFixture f;
    // The service is one setting for the whole process. Without one the fetch throws, while a
    // source that cannot be fetched is reported in the result.
    SetSourceFetchService(nullptr);
    EXPECT_THROW(FetchStoredSource({}), ESourceFetchUnavailable);
    RegisterSourcesCore();

    const QString file = f.dir.path() + QStringLiteral("/in/prices.csv");
    WriteAll(file, "a;b\r\n");
    f.settings.LocalPath = f.dir.path() + QStringLiteral("/in/*.csv");
    f.settings.Charset = fcsUtf8;
    TSourceFetchRequest request;
    f.settings.SaveToStrings(request.ConfigLines);
    request.ComponentName = QStringLiteral("FrameSelectFileSource");
    TSourceFetchResult result = FetchStoredSource(request);
    EXPECT_TRUE(result.Ok) << result.Message.toStdString();
    EXPECT_EQ(result.LocalFile, file);
    EXPECT_EQ(result.Extension, QStringLiteral(".csv"));
    EXPECT_EQ(result.Charset, fcsUtf8);

    TKeyValueDic store;
    f.settings.LocalPath = f.dir.path() + QStringLiteral("/in/*.xml");
    f.settings.SaveToKeyValue(store);
    // ConfigLines still holds the working *.csv source, so the failure on *.xml shows that the key
    // values take precedence. The request keeps a pointer, so the store must live until the fetch
    // is done.
    request.KeyValues = &store;
    result = FetchStoredSource(request);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.startsWith(QLatin1String("File is not found: ")))
        << result.Message.toStdString();
    // Takes the service away again so that later tests in the process do not find it installed.
    SetSourceFetchService(nullptr);
}

}  // namespace

}  // namespace tb::sourcestest
