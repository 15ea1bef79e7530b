/*
 * Brings an import's source into the job's temporary folder and tells what kind of file it is. The
 * HTTP and FTP paths each write a target file, retry by their own rules and, once the progress
 * window is closed, meet in FinishDownload, which names the file by its first bytes where the
 * source's name told nothing, and unpacks a zip. Both paths clear the last message and the local
 * file name at their start, so those two describe the latest download only. The local file name is
 * set as the last step of a success; a failed transfer removes its target. The progress window
 * comes from a registered factory and may be null, so each use of it is guarded.
 */
#include "importexport/ImportSourceDownload.h"

#include "foundation/ConstantStorage.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextFileEncoding.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "platform/libzip/ZipArchive.h"
#include "settings/CustomManagerSettings.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <typeinfo>

namespace tb {

namespace sharedimport {

// Compares the end of the trimmed, lower-cased name, so the order of the table does not matter:
// "Book.XLSX" does not end with ".xls" and matches ".xlsx" alone.
TImportFileKind ImportFileKindByExtension(const QString& AFileName)
{
    const QString name = AFileName.trimmed().toLower();
    struct Entry {
        const char* extension;
        TImportFileKind kind;
    };
    static const Entry entries[] = {{".csv", ifkCsv}, {".txt", ifkTxt}, {".xml", ifkXml},
        {".ods", ifkOds}, {".xls", ifkXls}, {".xlsx", ifkXlsx}, {".xlsm", ifkXlsm},
        {".zip", ifkZip}};
    for (const Entry& e : entries)
        if (name.endsWith(QLatin1String(e.extension)))
            return e.kind;
    return ifkNone;
}

TImportFileKind ImportFileKindByFirstBytes(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return ifkNone;
    // A file shorter than four bytes cannot be told by its signature and counts as unknown, even
    // when it starts with "<".
    const QByteArray head = file.read(4);
    if (head.size() < 4)
        return ifkNone;
    // Workbooks and spreadsheet documents are zip archives themselves, so the signature alone does
    // not decide; the entry names do.
    if (head == QByteArray("PK\x03\x04", 4)) {
        file.close();
        try {
            const TZipReader zip(AFileName);
            bool workbook = false;
            bool macros = false;
            for (const TZipEntryInfo& entry : zip.Entries()) {
                // This entry settles the kind at once, whatever workbook entries came before it.
                if (entry.name == QLatin1String("mimetype"))
                    return ifkOds;
                if (entry.name.startsWith(QLatin1String("xl/")))
                    workbook = true;
                // The macro entry also starts with "xl/", so it sets both flags. The loop has to
                // go on after the first "xl/" entry, as this one may come later.
                if (entry.name == QLatin1String("xl/vbaProject.bin"))
                    macros = true;
            }
            if (workbook)
                return macros ? ifkXlsm : ifkXlsx;
        } catch (const std::exception& e) {
            // An archive whose entries cannot be read is still a zip by its signature: the error
            // is only logged and the result is ifkZip.
            LogException(e, QStringLiteral("ImportFileKindByFirstBytes"));
        }
        return ifkZip;
    }
    if (head == QByteArray("\xD0\xCF\x11\xE0", 4))
        return ifkXls;
    // Four bytes have been consumed by now. Going back to the start lets the encoding detection
    // see a byte-order mark, and the character after it is the one compared with "<".
    file.seek(0);
    DetectStreamEncoding(file);
    char first = 0;
    if (file.getChar(&first) && first == '<')
        return ifkXml;
    return ifkNone;
}

// The content is looked at only when the name says nothing, so a known extension wins even over a
// content that differs from it.
TImportFileKind ImportFileKindOf(const QString& AFileName)
{
    const TImportFileKind kind = ImportFileKindByExtension(AFileName);
    return kind != ifkNone ? kind : ImportFileKindByFirstBytes(AFileName);
}

// FinishDownload appends the result to a file name, so there is an extension for each kind; an
// unrecognised content becomes ".csv" and is read as CSV.
QString ImportFileKindExtension(TImportFileKind AKind)
{
    switch (AKind) {
    case ifkTxt:
        return QStringLiteral(".txt");
    case ifkXml:
        return QStringLiteral(".xml");
    case ifkOds:
        return QStringLiteral(".ods");
    case ifkXls:
        return QStringLiteral(".xls");
    case ifkXlsx:
        return QStringLiteral(".xlsx");
    case ifkXlsm:
        return QStringLiteral(".xlsm");
    case ifkZip:
        return QStringLiteral(".zip");
    case ifkCsv:
    case ifkNone:
        break;
    }
    return QStringLiteral(".csv");
}

}  // namespace sharedimport

namespace {

const QString kDownloadName = QStringLiteral("downloaded_import_file");
// The largest zip entry an import extracts, in MB (the default: 2 GB).
const QString kZipEntryLimitSetting = QStringLiteral("ImportZipEntryLimitMB");

// Builds the texts on first use and keeps them for the life of the process: the storage belongs to
// an owner object that is not deleted. Each entry is "name=text", and the name before the first
// "=" is what downloadText asks for.
TConstantStorage& downloadTexts()
{
    static QObject* owner = [] {
        auto* object = new QObject;
        object->setObjectName(QStringLiteral("SharedImporterBase"));
        return object;
    }();
    static TConstantStorage* texts = [] {
        auto* storage = new TConstantStorage(owner);
        storage->setObjectName(QStringLiteral("csSharedImporterBase"));
        storage->SetConstantList({
            QStringLiteral("cvError=Error:"),
            QStringLiteral("cvAttemptOf=Attempt %d of %d"),
            QStringLiteral("cvRestartAfter=Restart after %d sec"),
            QStringLiteral("cvDownloadingFilePleaseWait=Downloading file. Please wait..."),
            QStringLiteral("cvDownloadingFileBytes=Downloading file (%.0n out of %.0n KB)"),
            QStringLiteral("cvDownloadedFileBytes=Downloading file (%.0n KB downloaded)"),
            QStringLiteral("cvDownloadingFile,PleaseWait...=Downloading file, please wait..."),
            QStringLiteral("cvCannotFindFileInArchive=Cannot find file in archive"),
            QStringLiteral(
                "cvZipEntryTooLarge=The file \"%s\" in the archive is larger than %d MB"),
        });
        return storage;
    }();
    return *texts;
}

QString downloadText(const QString& AName, const QVariantList& AArgs = {})
{
    return AArgs.isEmpty() ? downloadTexts().CV(AName) : downloadTexts().CVFmt(AName, AArgs);
}

// The lock and the factory slot are function-local statics, so they exist from the first call on,
// even if a factory is registered while other statics are still being built.
QMutex& progressFactoryLock()
{
    static QMutex lock;
    return lock;
}

TImportDownloadProgressFactory& progressFactorySlot()
{
    static TImportDownloadProgressFactory factory;
    return factory;
}

// Copies the factory under the lock and calls it after the lock is released. Building a window may
// run foreign code, and a factory that registered another one would block on this non-recursive
// mutex if it were still held.
std::unique_ptr<IImportDownloadProgress> createDownloadProgress()
{
    TImportDownloadProgressFactory factory;
    {
        const QMutexLocker locker(&progressFactoryLock());
        factory = progressFactorySlot();
    }
    return factory ? factory() : nullptr;
}

// The progress window of one download, showing its first text; null: none.
std::unique_ptr<IImportDownloadProgress> openDownloadProgress(TImportDownloadProgressState& AState)
{
    std::unique_ptr<IImportDownloadProgress> progress = createDownloadProgress();
    AState.Hint = downloadText(QStringLiteral("cvDownloadingFile,PleaseWait..."));
    if (progress)
        progress->Show(AState);
    return progress;
}

// Gives the extension the download target keeps. Only the very end of the text counts:
// "data.csv?x=1" gives nothing, and neither does ".txt", which is not in the list. FinishDownload
// then chooses the extension by the first bytes.
QString downloadKnownExtensionOf(const QString& ASource)
{
    const QString name = ASource.trimmed().toLower();
    static const char* const extensions[] = {
        ".xml", ".ods", ".xls", ".xlsx", ".xlsm", ".zip", ".csv"};
    for (const char* extension : extensions)
        if (name.endsWith(QLatin1String(extension)))
            return QLatin1String(extension);
    return {};
}

TKqTlsChoice downloadTlsChoiceOf(TSSLVersion AVersion)
{
    // Older stored versions connect with TLS 1.2 or newer.
    return AVersion == TSSLVersion::TLSv1_2 ? TKqTlsChoice::TLSv1_2 : TKqTlsChoice::Auto;
}

double downloadKilobytes(qint64 ABytes)
{
    // The division is done in whole numbers first, so a started kilobyte is dropped: 1535 bytes
    // give 1.0.
    return double(ABytes / 1024);
}

// A zip entry's own name: after its last folder separator (either kind),
// with control characters replaced; "file" for a name that is no name.
QString zipEntryFileName(const QString& AEntryName)
{
    QString name = AEntryName;
    name.replace(u'\\', u'/');
    // Keeping only the last part stops an entry from naming a place outside the temporary folder:
    // "..\..\x\data.csv" becomes "data.csv".
    name = name.section(u'/', -1);
    for (QChar& c : name)
        if (c.unicode() < 32)
            c = u'_';
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("file");
    return name;
}

// Thrown by DownloadFromHttp to leave its retry loop when the user cancels during the count-down.
class TCancelledError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

void SetImportDownloadProgressFactory(TImportDownloadProgressFactory AFactory)
{
    const QMutexLocker locker(&progressFactoryLock());
    progressFactorySlot() = std::move(AFactory);
}

// The constructor copies these values, so a change made here reaches downloads created later, not
// those that already exist.
TImportDownloadTimings& TImportDownloadTimings::Defaults()
{
    static TImportDownloadTimings timings;
    return timings;
}

TImportSourceDownload::TImportSourceDownload(const QString& ATempDir)
    : FTempDir(ATempDir), FTimings(TImportDownloadTimings::Defaults())
{
    if (ManagerSettingsAssigned()) {
        // The setting is in MB, and so is the default handed over: 2 GB becomes 2048. A result of
        // zero or less leaves the limit in bytes as it was.
        const int limitMB = ManagerSettings().IntegerSettingsDef(
            kZipEntryLimitSetting, int(FTimings.MaxZipEntryBytes / (1024 * 1024)));
        // Widened before multiplying: 2048 * 1024 * 1024 is one more than a 32-bit int can hold.
        if (limitMB > 0)
            FTimings.MaxZipEntryBytes = qint64(limitMB) * 1024 * 1024;
    }
}

TImportSourceDownload::~TImportSourceDownload() = default;

QString TImportSourceDownload::DownloadTarget() const
{
    return FTempDir + kDownloadName + downloadKnownExtensionOf(SourceFileName);
}

// Removes the user part when the address parses and has one, and masks secrets in what remains. An
// address that does not parse cannot be taken apart, so its text is only masked.
QString TImportSourceDownload::UrlForLog(const QString& AUrl)
{
    QUrl url(AUrl.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.userInfo().isEmpty())
        return MaskUrlSecrets(AUrl.trimmed());
    url.setUserInfo({});
    return MaskUrlSecrets(url.toString());
}

QString TImportSourceDownload::CannotDownloadText() const
{
    return SharedCVFmt(QStringLiteral("cvCannotDownloadFile"), {UrlForLog(SourceFileName)});
}

void TImportSourceDownload::Sleep(int AMs) const
{
    if (AMs > 0)
        QThread::msleep(unsigned(AMs));
}

// Counts the failed attempt, shows the error with a count-down and returns true when the next
// attempt may start, false when the user cancelled. FAttemptCount rises only here, so it is the
// number of waits begun; a last failure that is not followed by a wait is not in it.
bool TImportSourceDownload::WaitBeforeRetry(
    IImportDownloadProgress* AProgress, TImportDownloadProgressState& AState, const QString& AError)
{
    ++FAttemptCount;
    // Zeroes the position of the broken transfer; with no maximum the window shows a moving bar
    // while it waits.
    AState.PositionKB = 0;
    AState.MaxKB = 0;
    AState.Hint = downloadText(QStringLiteral("cvError")) + u' ' + AError.trimmed();
    AState.Attempt =
        downloadText(QStringLiteral("cvAttemptOf"), {FAttemptCount, FTimings.MaxAttempts});
    const qint64 totalMs = qint64(std::max(0, FTimings.RetryWaitSec)) * 1000;
    const int stepMs = std::max(1, FTimings.CountdownStepMs);
    QElapsedTimer clock;
    clock.start();
    int shown = int(totalMs / 1000);
    AState.Countdown = downloadText(QStringLiteral("cvRestartAfter"), {shown});
    if (AProgress)
        AProgress->Show(AState);
    for (;;) {
        const qint64 left = totalMs - clock.elapsed();
        // The wait ends when less than a full second is left, so "0 sec" is not shown: with 60
        // seconds set, it takes a little over 59. A wait of 0 ends here on the first pass.
        if (left < 1000)
            break;
        const int seconds = int(left / 1000);
        // The loop turns many times a second, but the window is redrawn only when the whole number
        // of seconds changes.
        if (seconds != shown) {
            shown = seconds;
            AState.Countdown = downloadText(QStringLiteral("cvRestartAfter"), {seconds});
            if (AProgress)
                AProgress->Show(AState);
        }
        if (AProgress && AProgress->CancelRequested())
            return false;
        // Sleeps 50 ms at most, so that Cancel is noticed quickly even with a longer count-down
        // step. Near the end it sleeps just up to the limit tested above: with 1020 ms left it
        // sleeps 21 ms. As at least 1000 ms are left here, the result is never below 1.
        Sleep(int(std::min<qint64>(left - 999, std::min(stepMs, 50))));
    }
    // Asks once more, because the loop can end without asking: when the wait was under a second,
    // or when Cancel was pressed during the last sleep.
    if (AProgress && AProgress->CancelRequested())
        return false;
    AState.Attempt.clear();
    AState.Countdown.clear();
    AState.Hint = downloadText(QStringLiteral("cvDownloadingFilePleaseWait"));
    if (AProgress)
        AProgress->Show(AState);
    return true;
}

// Tries the address until it succeeds, an error is not worth repeating, the attempts are used up
// or the user cancels. Each attempt writes the target anew. The error's class decides on a retry,
// and the wait between two attempts is WaitBeforeRetry's.
bool TImportSourceDownload::DownloadFromHttp()
{
    FLastMessage.clear();
    FSourceLocalFileName.clear();
    FAttemptCount = 0;
    if (SourceFileName.trimmed().isEmpty()) {
        FLastMessage = QStringLiteral("File name is Empty");
        return false;
    }
    TImportDownloadProgressState state;
    std::unique_ptr<IImportDownloadProgress> progress = openDownloadProgress(state);
    bool ok = false;
    // The target and the extension flag are both taken before the address is normalised below, so
    // that they speak of the same name; FinishDownload relies on the two agreeing.
    const QString target = DownloadTarget();
    const bool hadExtension = !downloadKnownExtensionOf(SourceFileName).isEmpty();
    try {
        SourceFileName = NormalizeUrl(SourceFileName).trimmed();
        const QString shown = UrlForLog(SourceFileName);
        QUrl url(SourceFileName, QUrl::TolerantMode);
        // The address holds the name and password percent-encoded, while SetCredentials gets them
        // as plain text.
        const QString user = url.userName(QUrl::FullyDecoded);
        const QString password = url.password(QUrl::FullyDecoded);
        // Both parts are needed: an address with a user name alone is requested without
        // credentials.
        const bool withCredentials = !user.isEmpty() && !password.isEmpty();
        const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        QString requestUrl = SourceFileName;
        // The user part leaves the request address in any case, also when it is incomplete and no
        // credentials are set.
        if (!url.userInfo().isEmpty()) {
            url.setUserInfo({});
            requestUrl = url.toString(QUrl::FullyEncoded);
        }
        if (withCredentials && !secure)
            LogStr(QStringLiteral("The address %1 holds a user name and password; over plain "
                                  "http they are sent only when the server asks for them")
                       .arg(shown),
                QStringLiteral("TSharedImporterBase.DownloadFromHttp"));

        TKqHTTP http;
        TKqHTTP::SetDefaultParams(http);
        THTTPClientSettings settings;
        if (HttpSettings)
            settings = *HttpSettings;
        else
            ManagerSettings().ReadHTTPSettings(&settings);
        TKqHttpSetup setup;
        setup.SSLVersion = downloadTlsChoiceOf(HttpsSslVersion);
        setup.UseSNI = HttpsUseSni;
        setup.Proxy = {settings.Proxy.Using, settings.Proxy.Server, settings.Proxy.Port,
            settings.Proxy.Username, settings.Proxy.Password};
        setup.CaFile = CaFile;
        if (setup.CaFile.isEmpty() && ManagerSettingsAssigned())
            setup.CaFile = ManagerSettings().StringSettingsDef(QStringLiteral("ServiceCaFile"), {});
        http.Setup(&setup);
        // The last argument is true only for https, which is what keeps the password out of the
        // first request over plain http.
        if (withCredentials)
            http.SetCredentials(user, password, secure);
        int readTimeout = FTimings.ReadTimeoutMs;
        http.SetReadTimeout(readTimeout);

        bool complete = false;
        bool cancelled = false;
        // The window is refreshed every 100 ms at the most, and at the end.
        QElapsedTimer sinceShown;
        bool shownOnce = false;
        // Runs during the transfer and refers to locals of this function. Returning false stops
        // the transfer; the flag set before it lets the loop below tell the user's cancel from
        // other errors.
        http.SetOnWork([&](const TKqTransferProgress& AProgress) {
            if (progress && progress->CancelRequested()) {
                cancelled = true;
                return false;
            }
            // Records whether all announced bytes have arrived. With no announced total it stays
            // false, as the end cannot be known.
            complete =
                AProgress.DownloadTotal > 0 && AProgress.Downloaded >= AProgress.DownloadTotal;
            // The first report and the final one are shown regardless of the time passed, so a
            // short download does not end on a stale figure.
            if (progress && (complete || !shownOnce || sinceShown.elapsed() >= 100)) {
                shownOnce = true;
                sinceShown.start();
                if (AProgress.DownloadTotal > 0) {
                    state.Text = downloadText(QStringLiteral("cvDownloadingFileBytes"),
                        {downloadKilobytes(AProgress.Downloaded),
                            downloadKilobytes(AProgress.DownloadTotal)});
                    state.MaxKB = AProgress.DownloadTotal / 1024;
                } else {
                    state.Text = downloadText(QStringLiteral("cvDownloadedFileBytes"),
                        {downloadKilobytes(AProgress.Downloaded)});
                    state.MaxKB = 0;
                }
                state.PositionKB = AProgress.Downloaded / 1024;
                progress->Show(state);
            }
            return true;
        });

        bool sniTrial = false;
        QString lastError;
        for (;;) {
            // The count is 3 before the fourth attempt, which is the last one with the default
            // limit. With a limit of 3 or fewer the trial does not take place.
            if (FAttemptCount == 3 && !HttpsUseSni && !sniTrial) {
                // libcurl names the server in every handshake; the trial only
                // keeps the choice for the saved configuration.
                sniTrial = true;
                http.SetUseSNI(true);
            }
            // Matters for a limit of 0 or less, where no attempt is made at all; with a positive
            // limit the check after a failed attempt ends the loop first.
            if (FAttemptCount >= FTimings.MaxAttempts) {
                FLastMessage = CannotDownloadText() + QStringLiteral("\r\n") + lastError;
                break;
            }
            // Must be reset for each attempt: a flag left from the one before would let a
            // connection closed before the first report pass for a whole file.
            complete = false;
            QFile file(target);
            // Truncating drops what a failed attempt left, as no transfer is resumed. A target
            // that cannot be opened leaves the loop at once, since this throw is outside the inner
            // try.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EInOutError(
                    QStringLiteral("Cannot write \"%1\": %2").arg(target, file.errorString()));
            QString context;
            QString logText;
            bool retry = false;
            try {
                http.Get(requestUrl, &file);
                ok = true;
            } catch (const EKqHttpAborted& e) {
                lastError = e.Message();
                context = QStringLiteral("Aborted");
            } catch (const EKqHttpConnectionClosed& e) {
                lastError = e.Message();
                context = QStringLiteral("EIdConnClosedGracefully");
                // A server may close the connection right after the last byte. If all announced
                // bytes had arrived, the file counts as downloaded; otherwise the attempt is
                // repeated.
                ok = complete;
                retry = !complete;
            } catch (const EKqHttpReadTimeout& e) {
                lastError = e.Message();
                context = QStringLiteral("EIdReadTimeout");
                // The doubled value serves the next attempt and is the one tested against the
                // limit. With the defaults, four attempts that all time out use 60, 120, 240 and
                // 480 seconds, so the attempts run out before the limit of 1800 seconds is
                // reached.
                readTimeout *= 2;
                http.SetReadTimeout(readTimeout);
                retry = readTimeout <= FTimings.ReadTimeoutLimitMs;
            } catch (const EKqSocketError& e) {
                lastError = e.Message();
                context = QStringLiteral("EIdSocketError");
                retry = e.ErrorCode() != 11004 && e.ErrorCode() != 10054;
            } catch (const EKqHttpTlsError& e) {
                // The server's name went with the handshake already: another
                // attempt would fail the same way.
                lastError = e.Message();
                context = QStringLiteral("EIdOSSLUnderlyingCryptoError");
                logText = QStringLiteral("Attempt: %1\r\nErrorCode: %2; Error: %3")
                              .arg(FAttemptCount + 1)
                              .arg(0)
                              .arg(lastError);
            } catch (const std::exception& e) {
                lastError = ExceptionText(e);
                context = QStringLiteral("Exception");
                // There is no error code to compare in this general case, so the message text is
                // searched for it.
                retry = !lastError.contains(QLatin1String("11004"));
                logText = QStringLiteral("Attempt: %1\r\nClassName: %2; Error: %3")
                              .arg(FAttemptCount + 1)
                              .arg(QString::fromLatin1(typeid(e).name()), lastError);
            }
            // Closed before the result is used, so that buffered bytes are on disk and the file
            // can be renamed or removed.
            file.close();
            if (ok)
                break;
            // Masked here once, as the text goes on to the last message and to the progress
            // window.
            lastError = MaskUrlSecrets(lastError);
            // Tested before the retry rules: a cancel is neither logged nor repeated, and its
            // message carries no error text.
            if (cancelled) {
                FLastMessage = CannotDownloadText();
                break;
            }
            if (logText.isEmpty())
                logText = QStringLiteral("Attempt: %1\r\nError: %2")
                              .arg(FAttemptCount + 1)
                              .arg(lastError);
            LogStr(MaskUrlSecrets(logText),
                QStringLiteral("TSharedImporterBase.DownloadFromHttp_") + context);
            // The attempt that just failed is not counted yet, hence the + 1: with a limit of 4,
            // the fourth failure arrives with a count of 3 and ends the loop without a wait.
            if (!retry || FAttemptCount + 1 >= FTimings.MaxAttempts) {
                FLastMessage = CannotDownloadText() + QStringLiteral("\r\n") + lastError;
                break;
            }
            // The inner try has ended here, so this throw does not meet its handlers and cannot
            // cause another attempt.
            if (!WaitBeforeRetry(progress.get(), state, lastError))
                throw TCancelledError(lastError);
        }
        // The client is declared before the flags the callback refers to and so outlives them; the
        // callback is dropped while they still exist.
        http.SetOnWork({});
        // The choice is kept only when the attempt made with it succeeded, so a failed trial
        // leaves the configuration as it was.
        if (ok && sniTrial)
            HttpsUseSni = true;
    } catch (const std::exception& e) {
        ok = false;
        LogStr(MaskUrlSecrets(ExceptionText(e)),
            QStringLiteral("DownloadFromHttp.DownloadFromHTTP()"));
        FLastMessage = CannotDownloadText();
    }
    if (progress)
        progress->Close();
    if (!ok || !QFileInfo::exists(target)) {
        // A part of the file or the server's error page is no source.
        QFile::remove(target);
        if (FLastMessage.isEmpty())
            FLastMessage = CannotDownloadText();
        return false;
    }
    return FinishDownload(target, hadExtension);
}

// Turns the downloaded target into the file to import and sets the local file name only at the
// very end. An unnamed download holding a workbook becomes "downloaded_import_file.xlsx".
bool TImportSourceDownload::FinishDownload(const QString& ATarget, bool AHadKnownExtension)
{
    QString file = ATarget;
    if (!AHadKnownExtension) {
        const QString extension =
            sharedimport::ImportFileKindExtension(sharedimport::ImportFileKindByFirstBytes(file));
        const QString renamed = file + extension;
        // QFile::rename does not overwrite, so a file left from an earlier download would make it
        // fail.
        QFile::remove(renamed);
        if (!QFile::rename(file, renamed)) {
            FLastMessage = QStringLiteral("Cannot rename \"%1\"").arg(file);
            return false;
        }
        file = renamed;
    }
    // Goes by the name, which by now has an extension. A workbook recognised by its bytes was
    // named as one and is not unpacked, though it is a zip inside. The extracted file is not
    // examined again, so a zip within a zip stays packed.
    if (sharedimport::ImportFileKindByExtension(file) == sharedimport::ifkZip) {
        const QString extracted = ExtractZipFile(file);
        if (extracted.isEmpty())
            return false;
        file = extracted;
    }
    FSourceLocalFileName = file;
    return true;
}

// Looks up the newest file for the mask on each attempt, so a retry may fetch a newer one. Unlike
// the HTTP path it has no count-down: the next attempt follows at once, and any error within an
// attempt leads to it.
bool TImportSourceDownload::DownloadFromFTP()
{
    FLastMessage.clear();
    FSourceLocalFileName.clear();
    FFtpAttempts = 0;
    const QString mask = SourceFileName.trimmed();
    if (mask.isEmpty()) {
        FLastMessage = QStringLiteral("File name is Empty");
        return false;
    }
    QString target = DownloadTarget();
    const bool hadExtension = !downloadKnownExtensionOf(mask).isEmpty();
    QFile::remove(target);
    TImportDownloadProgressState state;
    std::unique_ptr<IImportDownloadProgress> progress = openDownloadProgress(state);
    bool ok = false;
    bool cancelled = false;
    try {
        std::unique_ptr<IFTPClient> client = CreateFTPClient(FtpSettings);
        for (int attempt = 0; attempt < FTimings.MaxAttempts && !ok; ++attempt) {
            // Cancel is asked between attempts and once more after the loop, not during a
            // transfer.
            if (progress && progress->CancelRequested()) {
                cancelled = true;
                break;
            }
            FFtpAttempts = attempt + 1;
            try {
                // One client serves all attempts; dropping a connection left by a failed one gives
                // each attempt a fresh start.
                if (client->Connected())
                    client->Disconnect();
                client->Connect();
                // A failed attempt may have left part of the file, possibly still held for a
                // moment. If it cannot be removed after the pause, the download moves to a name
                // with the time in it; the target variable changes with it, so the later steps
                // follow.
                if (QFile::exists(target)) {
                    Sleep(FTimings.DeleteRetryWaitMs);
                    if (!QFile::remove(target)) {
                        target = FTempDir + kDownloadName + u'_'
                            + QDateTime::currentDateTime().toString(
                                QStringLiteral("MM-dd-yy_hh-mm"))
                            + downloadKnownExtensionOf(mask);
                        QFile::remove(target);
                    }
                }
                QString remote = client->GetLastModifiedFileName(mask);
                // Thrown inside the attempt, so a mask that matches nothing is logged and tried
                // again like a transfer error.
                if (remote.isEmpty())
                    throw EFTPClientError(
                        QStringLiteral("No file matches \"%1\"%2")
                            .arg(mask,
                                client->LastErrorMessage().isEmpty()
                                    ? QString()
                                    : QStringLiteral(": ") + client->LastErrorMessage()));
                if (!remote.startsWith(u'/'))
                    remote.prepend(u'/');
                client->DownloadFile(remote, target);
                ok = true;
            } catch (const std::exception& e) {
                LogStr(QStringLiteral("Could not download file. Attempt: %1\r\nError: %2")
                           .arg(attempt)
                           .arg(ExceptionText(e)),
                    QStringLiteral("TSharedImporterBase.DownLoadFromFtp"));
            }
        }
        client->Disconnect();
    } catch (const std::exception& e) {
        // Reached when the client cannot be created or the closing Disconnect throws; in the
        // second case a finished download is given up too.
        ok = false;
        LogException(e, QStringLiteral("TSharedImporterBase.DownloadFromFTP()"));
    }
    if (progress) {
        // A cancel pressed during the transfer is noticed only here; the file is then removed
        // although it arrived whole.
        if (!cancelled && progress->CancelRequested())
            cancelled = true;
        progress->Close();
    }
    if (!ok || cancelled || !QFileInfo::exists(target)) {
        QFile::remove(target);
        FLastMessage = CannotDownloadText();
        return false;
    }
    return FinishDownload(target, hadExtension);
}

// Takes the first entry that is not a folder and looks at no other, even when that one is too
// large or yields no file.
QString TImportSourceDownload::ExtractZipFile(const QString& AZipFile)
{
    if (!QFileInfo::exists(AZipFile))
        return {};
    try {
        const TZipReader zip(AZipFile);
        const QList<TZipEntryInfo>& entries = zip.Entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].isDirectory)
                continue;
            const QString name = zipEntryFileName(entries[i].name);
            // Sets and logs the message and returns an empty name, so that both size checks can
            // end the function with it. The detail goes to the log only.
            const auto tooLarge = [&](const QString& ADetail) {
                FLastMessage = downloadText(QStringLiteral("cvZipEntryTooLarge"),
                    {name, int(FTimings.MaxZipEntryBytes / (1024 * 1024))});
                LogStr(ADetail.isEmpty() ? FLastMessage
                                         : FLastMessage + QStringLiteral("\r\n") + ADetail,
                    QStringLiteral("TFrameSelectFileSource.ExtractZipFile"));
                return QString();
            };
            // An entry that admits to being too large is refused before anything is written.
            if (entries[i].size > FTimings.MaxZipEntryBytes)
                return tooLarge({});
            // A dot in first place does not start an extension: ".csv" is all base, while
            // "data.v2.csv" splits into "data.v2" and ".csv". The time is put between the two so
            // that the extension stays last and the file's kind can still be read from it.
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString base = dot > 0 ? name.left(dot) : name;
            const QString extension = dot > 0 ? name.mid(dot) : QString();
            const QString target = FTempDir + base + u'_'
                + QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yy_hh-mm-zzz"))
                + extension;
            QFile::remove(target);
            try {
                // The stated size may lie: the bytes that come out count.
                zip.ExtractTo(i, target, FTimings.MaxZipEntryBytes);
            } catch (const EZipEntryTooLarge& e) {
                QFile::remove(target);
                return tooLarge(e.message());
            }
            if (QFileInfo::exists(target))
                return target;
            break;
        }
    } catch (const std::exception& e) {
        LogStr(ExceptionText(e), QStringLiteral("TFrameSelectFileSource.ExtractZipFile"));
    }
    // Reached when there is no file entry, the archive cannot be read or the extraction left no
    // file. The too-large case has returned before, so its own message is not overwritten.
    FLastMessage = downloadText(QStringLiteral("cvCannotFindFileInArchive"));
    return {};
}

}  // namespace tb
