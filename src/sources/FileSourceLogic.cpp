/*
 * Turns the chosen source into a readable local file, and the chosen target into a path that can
 * be written. DownloadFileIfNeed branches to the local, HTTP, FTP or spreadsheet way; the three
 * file ways set FCachedFilePath and end in UnpackIfZip, which may point it at an extracted member.
 * FileType and FileCharset then look at that file. The two downloads share FAttemptCount and
 * WaitBeforeRetry for their repeated attempts. Problems mostly go through Hint, which keeps the
 * text in FLastMessage. For an export, CanSaveFile sets the path that UploadFileViaFTP_ifNeed
 * sends afterwards.
 */
#include "sources/FileSourceLogic.h"

#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TextFileEncoding.h"
#include "foundation/TextFormat.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "platform/libzip/ZipArchive.h"
#include "settings/CustomManagerSettings.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"
#include "sources/FileSourceTexts.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <algorithm>
#include <typeinfo>

namespace tb {

namespace {

// Base name of downloads and extracted members in the data folder. It is the same for each run, so
// a new download replaces the one before it.
const QString kWorkingCopyName = QStringLiteral("last_downloaded_file");

QString sourceErrorText(const QString& AText)
{
    return FileSourceText(QStringLiteral("cvError")) + QLatin1Char(' ') + AText;
}

// The extensions a working copy or an archive member may take.
bool isKnownWorkingExtension(const QString& AExtension)
{
    // Filters the extension found in a response header, so that a server's text outside this list
    // never becomes part of a file name here.
    static const QStringList known = {QStringLiteral(".csv"), QStringLiteral(".txt"),
        QStringLiteral(".xml"), QStringLiteral(".ods"), QStringLiteral(".xls"),
        QStringLiteral(".xlsx"), QStringLiteral(".xlsm"), QStringLiteral(".zip")};
    return known.contains(AExtension);
}

// The extension of a stored or remote name: the text after its last
// separator and its last point, lower-cased, with the point; empty when none.
QString lastExtensionOf(const QString& AName)
{
    const QString name = AName.trimmed();
    // The folder part is cut off first, so a point in a folder name does not count: "a.v2/data"
    // gives an empty text and "a.v2/Data.XLSX" gives ".xlsx". Without a separator the index is -1
    // and the whole name is kept.
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString base = name.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : base.mid(dot).trimmed().toLower();
}

TDialogFileType typeOfMemberExtension(const QString& AExtension)
{
    // ".zip" is left out on purpose of the lookup: an archive inside an archive yields dftNull and
    // is passed over by ExtractZipFile.
    static const std::pair<const char*, TDialogFileType> kinds[] = {{".txt", dftTXT},
        {".csv", dftCSV}, {".xml", dftXML}, {".ods", dftODS}, {".xls", dftXLS}, {".xlsx", dftXLSX},
        {".xlsm", dftXLSM}};
    for (const auto& [text, type] : kinds)
        if (AExtension == QLatin1String(text))
            return type;
    return dftNull;
}

bool applicationIsSilent()
{
    // Without registered services the program counts as not silent.
    const auto services = CommonUtilsMethods();
    return services && services->IsSilentMode();
}

TKqTlsChoice tlsChoiceOf(TSSLVersion AVersion)
{
    // The old protocol versions keep their list places, but the client
    // connects with TLS 1.2 or newer.
    return AVersion == TSSLVersion::TLSv1_2 ? TKqTlsChoice::TLSv1_2 : TKqTlsChoice::Auto;
}

// One whole kilobyte count for the "%.0n" texts.
double kilobytes(qint64 ABytes)
{
    // The integer division drops the rest: 2047 bytes count as 1 KB.
    return double(ABytes / 1024);
}

}  // namespace

TFileSourceTimings& TFileSourceTimings::Defaults()
{
    // One instance, made at the first call. It is returned by reference, so a change to it reaches
    // each TFileSourceLogic constructed afterwards.
    static TFileSourceTimings timings;
    return timings;
}

// Without settings from the caller the object makes and owns its own; otherwise it only points at
// the caller's, which must outlive it. FOwnSettings has to be declared before FSettings in the
// class, because members are initialized in the order of their declaration and FSettings reads it.
TFileSourceLogic::TFileSourceLogic(TFileSourceSettings* ASettings, QString ADataDir)
    : FOwnSettings(ASettings ? nullptr : std::make_unique<TFileSourceSettings>()),
      FSettings(ASettings ? ASettings : FOwnSettings.get()), FDataDir(std::move(ADataDir)),
      FTimings(TFileSourceTimings::Defaults())
{
    if (FDataDir.isEmpty())
        FDataDir = GetUserDataDir(true);
    // Paths are built by plain concatenation with FDataDir, so it must end in a slash.
    if (!FDataDir.endsWith(QLatin1Char('/')))
        FDataDir += QLatin1Char('/');
}

TFileSourceLogic::~TFileSourceLogic()
{
    // Covers the uniquely named copies from MakeUniqueDownloadPath; the copy with the fixed name
    // stays until WorkingPath replaces it. A path may be listed without a file, hence the test for
    // existence. A failed deletion is only logged.
    for (const QString& file : std::as_const(FTempFiles)) {
        if (QFile::exists(file) && !QFile::remove(file))
            LogStr(QStringLiteral("Cannot delete the temporary file ") + file,
                QStringLiteral("TFrameSelectFileSource.Destroy"));
    }
}

bool TFileSourceLogic::IsSilent() const
{
    return FSilentMode || applicationIsSilent();
}

bool TFileSourceLogic::Hint(
    TFileSourceControl AControl, TFileSourceHintKind AKind, const QString& AText)
{
    // The text is kept even when nothing is shown, so a silent run can still report it. The result
    // is false in each case, which lets callers end with "return Hint(...)".
    FLastMessage = AText;
    if (!IsSilent() && FHooks.ShowHint)
        FHooks.ShowHint(AControl, AKind, AText);
    return false;
}

bool TFileSourceLogic::ReportFileNameMissing(TFileSourceControl AControl)
{
    return Hint(AControl, TFileSourceHintKind::Warning,
        FileSourceText(QStringLiteral("cvFileNameNotSepcified")) + QLatin1Char('\n')
            + FileSourceText(QStringLiteral("cvPleaseSpecifyIt")));
}

QString TFileSourceLogic::BoxText() const
{
    if (Settings().DialogType == stSave)
        return Settings().LocalPath;
    return Settings().FilePath();
}

TDialogFileType TFileSourceLogic::FileType() const
{
    const TFileSource source = Settings().FileSource();
    if (source == fsGSheets)
        return dftTXT;
    // The name the user gave goes before the content: the first bytes of the working copy are read
    // only when the extension tells nothing, and CSV is the last resort.
    TDialogFileType type = GetFileTypeByExtension(BoxText());
    if (type == dftNull)
        type = GetFileTypeByFirstBytes(FCachedFilePath);
    return type == dftNull ? dftCSV : type;
}

TDialogFileType TFileSourceLogic::CachedFileType() const
{
    return GetCachedFileType(FCachedFilePath);
}

TDialogFileType TFileSourceLogic::CachedFileTypeFromZip() const
{
    return GetCachedFileType(FCachedFilePathFromZip);
}

TFileCharset TFileSourceLogic::FileCharset() const
{
    const TFileCharset chosen = Settings().Charset;
    // A charset that has no item in the list is treated as UTF-8.
    if (TFileSourceSettings::ItemOfCharset(chosen) < 0)
        return fcsUtf8;
    if (chosen != fcsAuto)
        return chosen;
    // A file still to be written has no content to detect a charset from, so automatic means UTF-8
    // for an export.
    if (Settings().DialogType == stSave)
        return fcsUtf8;
    // For an import, automatic stays automatic until there is a working copy to look at.
    if (FCachedFilePath.isEmpty() || !QFileInfo::exists(FCachedFilePath))
        return fcsAuto;
    try {
        int encoding = 0;
        // Opened just for the encoding it reports; the stream itself is not used.
        OpenTextFileStream(FCachedFilePath, encoding);
        return FileCharsetOfEncoding(encoding);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFileSource.GetFileCharset"));
        return fcsAuto;
    }
}

QString TFileSourceLogic::GetPreviewSettings() const
{
    return QStringLiteral("%1 - [%2]")
        .arg(QStringLiteral("File charset"), Settings().GetCharsetAsString());
}

bool TFileSourceLogic::DownloadFileIfNeed()
{
    // Keeps a message of an earlier call from being taken for the outcome of this one.
    FLastMessage.clear();
    switch (Settings().FileSource()) {
    case fsLocal:
        return LocalFileExist();
    case fsHttp:
        return DownloadFileFromHTTP();
    case fsFtp:
        return DownloadFileFromFTP();
    case fsGSheets:
        break;
    }
    // Reached only for a spreadsheet, since the other sources have returned above. Without the
    // hook the source counts as not available.
    return FHooks.InitSpreadSheet ? FHooks.InitSpreadSheet() : false;
}

// Resolves a mask in the file name, not in the folder, to the newest match. A name without
// wildcards comes back unchanged even if no such file exists, so the caller must test the result;
// a folder or a mask without a match gives an empty text.
QString NewestMatchingFile(const QString& AMask)
{
    const QFileInfo mask(AMask);
    const QString name = mask.fileName();
    // The folder is cut from the typed text, so the result keeps its spelling: "in/a*.csv" gives
    // the folder "in/" and, say, the result "in/a2.csv".
    QString folder = AMask.left(AMask.size() - name.size());
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))
        && !name.contains(QLatin1Char('['))) {
        return mask.isDir() ? QString() : AMask;
    }
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QString newest;
    qint64 newestTime = 0;
    const QFileInfoList entries =
        dir.entryInfoList({name}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const qint64 time = entry.lastModified().toSecsSinceEpoch();
        // The entries come sorted by name and the comparison is strict, so of files changed in the
        // same second the first by name wins. The test for an empty name lets the first entry in
        // whatever its time is.
        if (newest.isEmpty() || time > newestTime) {
            newest = entry.fileName();
            newestTime = time;
        }
    }
    return newest.isEmpty() ? QString() : folder + newest;
}

bool TFileSourceLogic::LocalFileExist()
{
    const QString text = Settings().LocalPath.trimmed();
    if (text.isEmpty())
        return ReportFileNameMissing(TFileSourceControl::FileName);
    // A local file is read where it lies, not copied. The mask is resolved again at each call, so
    // a newer file is picked up.
    FCachedFilePath = NewestMatchingFile(text);
    // The test for a file is needed because a name without wildcards was passed through unchecked.
    if (FCachedFilePath.isEmpty() || !QFileInfo(FCachedFilePath).isFile()) {
        return Hint(TFileSourceControl::FileName, TFileSourceHintKind::Error,
            FileSourceText(QStringLiteral("cvMessageFileNotFound"), {text}));
    }
    QString error;
    if (!CanReadFile(FCachedFilePath, error))
        return Hint(
            TFileSourceControl::FileName, TFileSourceHintKind::Error, sourceErrorText(error));
    return UnpackIfZip(TFileSourceControl::FileName);
}

// Adds eight random letters, one of about 209 billion combinations, without testing whether the
// name is taken. The path is listed for deletion before the file exists, so a download that fails
// halfway is covered too.
QString TFileSourceLogic::MakeUniqueDownloadPath(const QString& AExtension)
{
    QString letters;
    for (int i = 0; i < 8; ++i)
        letters += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    const QString path = FDataDir + kWorkingCopyName + QLatin1Char('_') + letters + AExtension;
    FTempFiles.append(path);
    return path;
}

QString TFileSourceLogic::WorkingPath(const QString& AExtension)
{
    const QString path = FDataDir + kWorkingCopyName + AExtension;
    // Removing the old copy also shows whether the name can be used again. If it cannot be
    // deleted, for example because another program holds it open, the download goes to a unique
    // name instead of failing.
    if (QFile::exists(path) && !QFile::remove(path))
        return MakeUniqueDownloadPath(AExtension);
    return path;
}

QString TFileSourceLogic::GetDownloadFilePath()
{
    return WorkingPath(QStringLiteral(".csv"));
}

// Chooses the working path from the remote name, before anything is transferred. AUndecided tells
// the caller that ".csv" was only assumed, so that the real type has to be found after the
// download. It is set only when the result is true.
bool TFileSourceLogic::PrepareDownloadPath(
    const QString& ARemoteName, TFileSourceControl AControl, bool& AUndecided)
{
    const QString name = ARemoteName.trimmed().toLower();
    if (name.isEmpty())
        return ReportFileNameMissing(AControl);
    static const QStringList endings = {QStringLiteral(".xml"), QStringLiteral(".ods"),
        QStringLiteral(".xls"), QStringLiteral(".xlsx"), QStringLiteral(".xlsm"),
        QStringLiteral(".zip")};
    QString extension = QStringLiteral(".csv");
    // At most one ending can match, since "a.xlsx" does not end in ".xls"; the loop therefore
    // needs no break.
    for (const QString& ending : endings)
        if (name.endsWith(ending))
            extension = ending;
    // "data.csv" is decided, while "data.txt" and "report.xlsx?dl=1" get ".csv" and stay
    // undecided.
    AUndecided = extension == QLatin1String(".csv") && !name.endsWith(QLatin1String(".csv"));
    // The folder must exist before the working copy is opened in it.
    QDir().mkpath(FDataDir);
    FCachedFilePath = WorkingPath(extension);
    return true;
}

bool TFileSourceLogic::UnpackIfZip(TFileSourceControl AControl)
{
    // A file that is no archive is ready as it is, which counts as success.
    if (FileType() != dftZIP)
        return true;
    const QString extracted = ExtractZipFile();
    if (extracted.isEmpty())
        return Hint(AControl, TFileSourceHintKind::Error,
            sourceErrorText(FileSourceText(QStringLiteral("cvCannotFindFileInArchive"))));
    FCachedFilePath = extracted;
    return true;
}

// Takes the first member in archive order whose type the host accepts and returns its path; later
// members are not looked at. An unreadable archive is logged and gives an empty text like an
// archive without a fitting member, so the user sees the same message for both.
QString TFileSourceLogic::ExtractZipFile()
{
    if (FCachedFilePath.isEmpty() || !QFileInfo::exists(FCachedFilePath))
        return {};
    try {
        const TZipReader zip(FCachedFilePath);
        const QList<TZipEntryInfo>& entries = zip.Entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].isDirectory)
                continue;
            // Only the member's extension is taken: its stored path never
            // becomes a path here.
            const QString extension = lastExtensionOf(entries[i].name);
            const TDialogFileType type = typeOfMemberExtension(extension);
            // FFileTypes narrows the choice to the types wanted here, so a known extension alone
            // is not enough.
            if (type == dftNull || !FFileTypes.Contains(type))
                continue;
            const QString target = FDataDir + kWorkingCopyName + extension;
            if (QFile::exists(target))
                QFile::remove(target);
            zip.ExtractTo(i, target);
            // Set only after the extraction went through; an exception leaves the former path in
            // place.
            FCachedFilePathFromZip = target;
            return target;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFileSource.ExtractZipFile"));
    }
    return {};
}

void TFileSourceLogic::Sleep(int AMs)
{
    // A Sleep function in the timings replaces the real wait altogether and is also called for
    // zero.
    if (FTimings.Sleep)
        FTimings.Sleep(AMs);
    else if (AMs > 0)
        QThread::msleep(unsigned(AMs));
}

// Shows the error with a countdown until the next attempt is due; false means that the user
// cancelled. Both downloads call it after a failure that may be repeated, and it counts that
// failure itself.
bool TFileSourceLogic::WaitBeforeRetry(
    IFileSourceProgress* AProgress, TFileSourceProgressState& AState, const QString& AError)
{
    ++FAttemptCount;
    // The next attempt starts from the beginning, so the byte counts of the failed one are
    // dropped.
    AState.PositionKB = 0;
    AState.MaxKB = 0;
    AState.Text.clear();
    AState.Error = sourceErrorText(AError.trimmed());
    AState.Attempt =
        FileSourceText(QStringLiteral("cvAttemptOf"), {FAttemptCount, FTimings.MaxAttempts});
    // Negative waits become zero, and the step is at least 1 ms so that the loop cannot ask for
    // empty sleeps while time is left.
    const int totalMs = std::max(0, FTimings.RetryWaitSec) * 1000;
    const int stepMs = std::max(1, FTimings.CountdownStepMs);
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    int shownSeconds = -1;
    for (;;) {
        const qint64 left = totalMs - clock.elapsed();
        // Rounded up, so that 0 appears only when the time is over: 4200 ms left give (4200 + 999)
        // / 1000 = 5 seconds.
        const int seconds = int((std::max<qint64>(left, 0) + 999) / 1000);
        // Redraws once per changed second, not at each pass of the loop.
        if (seconds != shownSeconds) {
            shownSeconds = seconds;
            AState.Countdown = FileSourceText(QStringLiteral("cvRestartAfter"), {seconds});
            if (AProgress)
                AProgress->Show(AState);
        }
        // Tested before the time, so a cancel is noticed at least once even with a wait of zero.
        if (AProgress && AProgress->CancelRequested()) {
            cancelled = true;
            break;
        }
        if (left <= 0)
            break;
        // Never sleeps longer than 50 ms, so a cancel is noticed soon even with a long countdown
        // step. The clock ends the wait, not the number of sleeps, so a replaced Sleep that
        // returns at once does not shorten it.
        Sleep(int(std::min<qint64>(left, std::min(stepMs, 50))));
    }
    // The state belongs to the caller and is used again for the next attempt, so the texts of the
    // wait must not stay in it.
    AState.Error.clear();
    AState.Attempt.clear();
    AState.Countdown.clear();
    AState.Text = FileSourceText(QStringLiteral("cvDownloadingFilePleaseWait"));
    if (AProgress && !cancelled)
        AProgress->Show(AState);
    return !cancelled;
}

namespace {

// These words end the log category, as in "DownloadFileFromHTTP_ReadTimeout". Changing one changes
// what a search in the log finds.
const char* httpFailureName(THttpFailureKind AKind)
{
    switch (AKind) {
    case THttpFailureKind::PeerClosed:
        return "ConnClosedGracefully";
    case THttpFailureKind::ReadTimeout:
        return "ReadTimeout";
    case THttpFailureKind::Socket:
        return "SocketError";
    case THttpFailureKind::Tls:
        return "OpenSSLError";
    case THttpFailureKind::Protocol:
        return "ProtocolError";
    case THttpFailureKind::Cancelled:
        return "Aborted";
    case THttpFailureKind::Other:
    case THttpFailureKind::None:
        break;
    }
    return "Exception";
}

// Whether the address names a scheme other than http or https.
bool isRefusedScheme(const QString& AUrl)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(AUrl.trimmed());
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1).toLower();
    if (name == QLatin1String("http") || name == QLatin1String("https"))
        return false;
    // "host:port/..." has no scheme: a port follows the colon.
    const QString rest = AUrl.trimmed().mid(match.capturedEnd());
    return rest.startsWith(QLatin1String("//")) || (!rest.isEmpty() && !rest.front().isDigit());
}

}  // namespace

THTTPClientSettings TFileSourceLogic::HttpSettings() const
{
    // Settings given to this object go before the program's, which are otherwise read afresh for
    // each download.
    if (FHttpSettings)
        return *FHttpSettings;
    THTTPClientSettings settings;
    ManagerSettings().ReadHTTPSettings(&settings);
    return settings;
}

// Fetches the address into the working copy, repeating failed attempts where a repeat can help.
// The kind of the last failure stays in FLastHttpFailure, and is None after a success.
bool TFileSourceLogic::DownloadFileFromHTTP()
{
    FLastHttpFailure = THttpFailureKind::None;
    const QString typed = Settings().HttpUrl;
    if (isRefusedScheme(typed)) {
        FLastHttpFailure = THttpFailureKind::Other;
        return Hint(TFileSourceControl::HttpFilePath, TFileSourceHintKind::Error,
            FileSourceText(QStringLiteral("cvCannotRetrieveFile"), {StripUrlCredentials(typed)})
                + QLatin1Char('\n')
                + sourceErrorText(FileSourceText(QStringLiteral("cvOnlyHttpUrl"))));
    }
    bool undecided = false;
    if (!PrepareDownloadPath(typed, TFileSourceControl::HttpFilePath, undecided))
        return false;
    // The normalized address goes back into the settings, so they hold what was really fetched.
    const QString url = NormalizeUrl(typed).trimmed();
    Settings().HttpUrl = url;
    // Messages use this form without user name and password; the request itself uses the full
    // address.
    const QString shown = StripUrlCredentials(url);

    TKqHTTP http;
    TKqHTTP::SetDefaultParams(http);
    const THTTPClientSettings httpSettings = HttpSettings();
    TKqHttpSetup setup;
    setup.SSLVersion = tlsChoiceOf(Settings().SslVersion);
    setup.UseSNI = Settings().ServerNameIndication;
    setup.Proxy = {httpSettings.Proxy.Using, httpSettings.Proxy.Server, httpSettings.Proxy.Port,
        httpSettings.Proxy.Username, httpSettings.Proxy.Password};
    setup.CaFile = FCaFile;
    http.Setup(&setup);
    // Kept outside the loop because it grows with each read timeout and must carry over to the
    // next attempt.
    int readTimeout = FTimings.ReadTimeoutMs;
    http.SetReadTimeout(readTimeout);

    std::unique_ptr<IFileSourceProgress> progress =
        FHooks.CreateProgress ? FHooks.CreateProgress() : nullptr;
    TFileSourceProgressState state;
    state.Title = FileSourceText(QStringLiteral("cvDownloadingFilePleaseWait"));
    state.Text = state.Title;
    if (progress)
        progress->Show(state);
    bool complete = false;
    bool shownOnce = false;
    QElapsedTimer sinceShown;
    sinceShown.start();
    // Runs during the transfer and works on the locals of this method by reference. Returning
    // false asks for the transfer to stop.
    http.SetOnWork([&](const TKqTransferProgress& AProgress) {
        if (progress && progress->CancelRequested())
            return false;
        // Remembers that all announced bytes have arrived, which the handler for a closed
        // connection relies on. With an unknown total it stays false.
        complete = AProgress.DownloadTotal > 0 && AProgress.Downloaded >= AProgress.DownloadTotal;
        if (AProgress.DownloadTotal > 0) {
            state.Text = FileSourceText(QStringLiteral("cvDownloadingFileBytes"),
                {kilobytes(AProgress.Downloaded), kilobytes(AProgress.DownloadTotal)});
            state.MaxKB = AProgress.DownloadTotal / 1024;
        } else {
            state.Text = FileSourceText(
                QStringLiteral("cvDownloadedFileBytes"), {kilobytes(AProgress.Downloaded)});
            // A maximum of zero marks an unknown total, so only the count so far can be shown.
            state.MaxKB = 0;
        }
        state.PositionKB = AProgress.Downloaded / 1024;
        // Shows the first and the complete count at once, and those between only at the refresh
        // interval, so that a fast transfer is not slowed by drawing.
        if (progress
            && (complete || !shownOnce || sinceShown.elapsed() >= FTimings.ProgressRefreshMs)) {
            shownOnce = true;
            progress->Show(state);
            sinceShown.restart();
        }
        return true;
    });

    FAttemptCount = 0;
    QString error;
    QString headerExtension;
    bool ok = false;
    for (;;) {
        // Without this reset, a full count from an earlier attempt could make a broken one look
        // complete.
        complete = false;
        THttpFailureKind kind = THttpFailureKind::None;
        bool retry = false;
        QString logText;
        // Made anew for each attempt and truncated, so a repeat starts at byte zero and never
        // appends to a partial copy. Leaving the pass closes the file on the ways that throw.
        QFile file(FCachedFilePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // No attempt can do better: the working copy cannot be written.
            error =
                QStringLiteral("Cannot write \"%1\": %2").arg(FCachedFilePath, file.errorString());
            FLastHttpFailure = THttpFailureKind::Other;
            LogStr(error, QStringLiteral("TFrameSelectFileSource.DownloadFileFromHTTP_Exception"));
            break;
        }
        try {
            http.Get(url, &file);
            // Closed before the success is noted, so that the content is written out before the
            // file is renamed or read.
            file.close();
            if (undecided)
                headerExtension = GetExtensionFromContentDisposition(
                    http.ResponseHeader(QStringLiteral("Content-Disposition")));
            ok = true;
        } catch (const EKqHttpAborted& e) {
            // The retry flag stays false, so a cancel ends the loop.
            kind = THttpFailureKind::Cancelled;
            error = e.Message();
        } catch (const EKqHttpConnectionClosed& e) {
            kind = THttpFailureKind::PeerClosed;
            error = e.Message();
            // If the peer closes after the last announced byte, the download counts as done: with
            // 5000 of 5000 bytes it is kept, with 4000 it is repeated. The header is not read on
            // this way, so the first bytes decide an open extension.
            ok = complete;
            retry = !complete;
        } catch (const EKqHttpReadTimeout& e) {
            kind = THttpFailureKind::ReadTimeout;
            error = e.Message();
            // Doubles the limit for the next attempt. Starting at 10000 ms with a ceiling of
            // 60000, the attempts run with 10000, 20000 and 40000; the next value, 80000, is over
            // the ceiling and ends the loop.
            readTimeout *= 2;
            http.SetReadTimeout(readTimeout);
            retry = readTimeout <= FTimings.ReadTimeoutLimitMs;
        } catch (const EKqSocketError& e) {
            kind = THttpFailureKind::Socket;
            error = e.Message();
            // These two codes are taken as final; other socket errors are tried again.
            retry = e.ErrorCode() != 11004 && e.ErrorCode() != 10054;
        } catch (const EKqHttpTlsError& e) {
            // libcurl sends the server name whenever the address names a
            // host, so repeating with it switched on would fail the same way.
            kind = THttpFailureKind::Tls;
            error = e.Message();
            logText = QStringLiteral("Attempt: %1\r\nErrorCode: %2; Error: %3")
                          .arg(FAttemptCount + 1)
                          .arg(0)
                          .arg(StripUrlCredentialsInText(error));
        } catch (const EKqHttpProtocolError& e) {
            kind = THttpFailureKind::Protocol;
            error = e.Message();
            retry = true;
        } catch (const std::exception& e) {
            kind = THttpFailureKind::Other;
            error = ExceptionText(e);
            // A general exception carries no error code, so the final code is looked for in its
            // text.
            retry = !error.contains(QLatin1String("11004"));
            logText = QStringLiteral("Attempt: %1\r\nClassName: %2; Error: %3")
                          .arg(FAttemptCount + 1)
                          .arg(QString::fromLatin1(typeid(e).name()))
                          .arg(StripUrlCredentialsInText(error));
        }
        if (ok)
            break;
        // From here the error goes to the log, the waiting window and the hint, so the credentials
        // an address in it may hold are removed first.
        error = StripUrlCredentialsInText(error);
        FLastHttpFailure = kind;
        if (logText.isEmpty())
            logText = QStringLiteral("Attempt: %1\r\nError: %2").arg(FAttemptCount + 1).arg(error);
        LogStr(logText,
            QStringLiteral("TFrameSelectFileSource.DownloadFileFromHTTP_")
                + QLatin1String(httpFailureName(kind)));
        if (!retry)
            break;
        // The attempt just failed is not counted yet. With a maximum of 3, the third failure finds
        // 2 + 1 >= 3 and ends without another wait; the counter is raised here because
        // WaitBeforeRetry is not called.
        if (FAttemptCount + 1 >= FTimings.MaxAttempts) {
            ++FAttemptCount;
            break;
        }
        if (!WaitBeforeRetry(progress.get(), state, error)) {
            // The user's cancel replaces the failure that led to the wait.
            FLastHttpFailure = THttpFailureKind::Cancelled;
            break;
        }
    }
    // The client was declared before the locals its callback refers to and so outlives them; the
    // empty callback drops those references.
    http.SetOnWork({});
    if (progress) {
        if (ok)
            progress->Show(state);  // the last count, whatever the refresh skipped
        progress->Close();
    }
    if (ok) {
        FLastHttpFailure = THttpFailureKind::None;
        // The rename goes first, because UnpackIfZip may point FCachedFilePath at an extracted
        // member.
        if (undecided)
            FixDownloadedFileExtension(headerExtension);
        return UnpackIfZip(TFileSourceControl::HttpFilePath);
    }
    LogStr(error, QStringLiteral("TFrameSelectFileSource.DownloadFileFromHTTP()"));
    return Hint(TFileSourceControl::HttpFilePath, TFileSourceHintKind::Error,
        FileSourceText(QStringLiteral("cvCannotRetrieveFile"), {shown}) + QLatin1Char('\n')
            + sourceErrorText(error));
}

// Renames a working copy that was only assumed to be CSV. The extension from the header goes
// first; without one the first bytes are tried. A type not recognized here keeps the ".csv" name.
void TFileSourceLogic::FixDownloadedFileExtension(const QString& AHeaderExtension)
{
    QString extension = AHeaderExtension;
    if (extension.isEmpty()) {
        switch (GetFileTypeByFirstBytes(FCachedFilePath)) {
        case dftXML:
            extension = QStringLiteral(".xml");
            break;
        case dftXLS:
            extension = QStringLiteral(".xls");
            break;
        case dftXLSX:
            extension = QStringLiteral(".xlsx");
            break;
        default:
            break;
        }
    }
    if (extension.isEmpty() || extension == QLatin1String(".csv"))
        return;
    const QFileInfo current(FCachedFilePath);
    // Only the last extension is exchanged: "last_downloaded_file.csv" becomes
    // "last_downloaded_file.xlsx" in the same folder.
    const QString target =
        current.path() + QLatin1Char('/') + current.completeBaseName() + extension;
    // QFile::rename does not overwrite, so an older file under the new name has to go first.
    if (QFile::exists(target))
        QFile::remove(target);
    // If the rename fails, the path keeps naming the file that really exists.
    if (QFile::rename(FCachedFilePath, target))
        FCachedFilePath = target;
}

// Fetches a remote file, or the newest match of a mask, into the working copy. The inner try
// handles failures that may be repeated; the outer one catches a client that cannot be created,
// which is not tried again.
bool TFileSourceLogic::DownloadFileFromFTP()
{
    const QString remotePath = Settings().FtpFilePath;
    bool undecided = false;
    if (!PrepareDownloadPath(remotePath, TFileSourceControl::FtpFilePath, undecided))
        return false;
    const TFTPClientSettings ftpSettings = Settings().FtpConnectionSettings();
    QString server = ftpSettings.Server.trimmed();
    // Changes only the text for messages: "/host" and "dir/a.csv" are shown as "host/dir/a.csv".
    // The connection uses the settings as they are.
    if (server.startsWith(QLatin1Char('/')))
        server.remove(0, 1);
    QString shownPath = remotePath.trimmed();
    if (!shownPath.startsWith(QLatin1Char('/')))
        shownPath.prepend(QLatin1Char('/'));
    const QString shown = server + shownPath;

    std::unique_ptr<IFileSourceProgress> progress =
        FHooks.CreateProgress ? FHooks.CreateProgress() : nullptr;
    TFileSourceProgressState state;
    state.Title = FileSourceText(QStringLiteral("cvDownloadingFilePleaseWait"));
    state.Text = state.Title;
    if (progress)
        progress->Show(state);

    FAttemptCount = 0;
    QString error;
    bool ok = false;
    bool ended = false;  // cancelled, or the working copy could not be replaced
    try {
        std::unique_ptr<IFTPClient> client = CreateFTPClient(ftpSettings);
        while (!ok && !ended) {
            try {
                // Each attempt starts on a new connection, as the old one may be what failed.
                if (client->Connected())
                    client->Disconnect();
                client->Connect();
                // PrepareDownloadPath chose a free name, so this mostly concerns the partial copy
                // a failed attempt left behind. It waits before each deletion to give a program
                // holding the file time to let go.
                while (QFile::exists(FCachedFilePath)) {
                    Sleep(FTimings.DeleteRetryWaitMs);
                    if (QFile::remove(FCachedFilePath))
                        break;
                    const QString question =
                        FileSourceText(QStringLiteral("cvCouldNotDeleteFile"), {FCachedFilePath});
                    // Nobody can answer in a silent run, so it gives up there, as it does without
                    // the hook.
                    if (IsSilent() || !FHooks.RetryDelete || !FHooks.RetryDelete(FCachedFilePath)) {
                        error = question;
                        ended = true;
                        break;
                    }
                    // The question may have stood open for long, so the session is renewed in case
                    // the server ended it meanwhile.
                    client->Disconnect();
                    client->Connect();
                }
                // The break above leaves only the deletion loop; this one keeps the download from
                // running over a file that could not be removed.
                if (ended)
                    break;
                QString remote = client->GetLastModifiedFileName(remotePath);
                // A plain name that the listing does not show: asked for
                // itself, so that the server says why it cannot be had.
                const QString remoteName = remotePath.trimmed().section(u'/', -1);
                if (remote.isEmpty() && !remoteName.contains(u'*') && !remoteName.contains(u'?'))
                    remote = remotePath.trimmed();
                // Only a mask can still be empty here. The throw leads to the handler below, so a
                // file that appears late can be found by a later attempt.
                if (remote.isEmpty())
                    throw EFTPClientError(
                        QStringLiteral("No file matches \"%1\": %2")
                            .arg(remotePath.trimmed(),
                                client->LastErrorMessage().isEmpty()
                                    ? QStringLiteral("the folder holds no such file")
                                    : client->LastErrorMessage()));
                if (!remote.startsWith(QLatin1Char('/')))
                    remote.prepend(QLatin1Char('/'));
                client->DownloadFile(remote, FCachedFilePath);
                ok = true;
            } catch (const std::exception& e) {
                error = ExceptionText(e).trimmed();
                LogStr(QStringLiteral("Attempt: %1\r\nError: %2").arg(FAttemptCount + 1).arg(error),
                    QStringLiteral("TFrameSelectFileSource.DownloadFileFromFTP()"));
                // Counts as in the HTTP download: the failed attempt is added here only when no
                // wait follows.
                if (FAttemptCount + 1 >= FTimings.MaxAttempts) {
                    ++FAttemptCount;
                    break;
                }
                if (!WaitBeforeRetry(progress.get(), state, error))
                    break;
            }
        }
        // If this throws after a finished download, the outer handler logs it and the success
        // stands.
        client->Disconnect();
    } catch (const std::exception& e) {
        error = ExceptionText(e);
        LogException(e, QStringLiteral("TFrameSelectFileSource.DownloadFileFromFTP()"));
    }
    if (progress)
        progress->Close();
    if (ok) {
        // FTP sends no header with a file name, so the first bytes alone decide.
        if (undecided)
            FixDownloadedFileExtension({});
        return UnpackIfZip(TFileSourceControl::FtpFilePath);
    }
    return Hint(TFileSourceControl::FtpFilePath, TFileSourceHintKind::Error,
        FileSourceText(QStringLiteral("cvCannotRetrieveFile"), {shown}) + QLatin1Char('\n')
            + sourceErrorText(error));
}

// Settles the final path of an export, asks before overwriting and makes the folder. It changes
// LocalPath, so the settings then hold the completed name.
bool TFileSourceLogic::CanSaveFile()
{
    if (Settings().FileSource() == fsGSheets)
        return FHooks.InitSpreadSheet ? FHooks.InitSpreadSheet() : false;
    try {
        QString name = Settings().LocalPath.trimmed();
        if (name.isEmpty())
            return ReportFileNameMissing(TFileSourceControl::FileName);
        // "out/report" becomes "out/report.csv"; a text ending in a slash names a folder and gets
        // nothing added.
        if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('/')))
            name += QStringLiteral(".csv");
        if (!IsValidFileName(name)) {
            // The completed name is stored even when it is refused, so the hint refers to the text
            // the user then sees.
            Settings().LocalPath = name;
            return Hint(TFileSourceControl::FileName, TFileSourceHintKind::Error,
                FileSourceText(QStringLiteral("cvIncorrectFilename")));
        }
        // A bare name goes into the data folder; placed before the question,
        // so that the file asked about is the one that will be written.
        if (!name.contains(QLatin1Char('/')))
            name = FDataDir + name;
        Settings().LocalPath = name;
        // A silent run overwrites without asking.
        if (QFileInfo::exists(name) && !IsSilent()) {
            // Without the hook nobody can agree, so that counts as a no. The message is cleared
            // because a refusal by the user is no error.
            if (!FHooks.ConfirmOverwrite || !FHooks.ConfirmOverwrite(name)) {
                FLastMessage.clear();
                return false;
            }
        }
        const QString folder = QFileInfo(name).absolutePath();
        // Makes missing parent folders too, and succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            const QString text = FileSourceText(QStringLiteral("cvCannotCreateDirs"), {name});
            LogStr(text, QStringLiteral("TFrameSelectFileSource.CanSaveFile_CreateDir"));
            return Hint(TFileSourceControl::FileName, TFileSourceHintKind::Error, text);
        }
        if (!CanCreateFile(name, false))
            return Hint(TFileSourceControl::FileName, TFileSourceHintKind::Error,
                FileSourceText(QStringLiteral("cvCannotSaveFile")));
        FCachedFilePath = name;
        FLastMessage.clear();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFileSource.CanSaveFile"));
        return false;
    }
}

// Sends the exported file to the FTP folder. False covers both "nothing to send" and a failure;
// only a failure writes to FLastMessage, so a caller has to look there to tell them apart.
bool TFileSourceLogic::UploadFileViaFTP_ifNeed()
{
    if (!Settings().UploadToFTP)
        return false;
    // CanSaveFile normally set the first path; the typed one serves when it has not run.
    const QString file = FCachedFilePath.isEmpty() ? Settings().LocalPath : FCachedFilePath;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    std::unique_ptr<IFileSourceProgress> progress =
        FHooks.CreateProgress ? FHooks.CreateProgress() : nullptr;
    if (progress) {
        TFileSourceProgressState state;
        state.Title = FileSourceText(QStringLiteral("cvUploadingFilePleaseWait"));
        state.Text = state.Title;
        progress->Show(state);
    }
    std::unique_ptr<IFTPClient> client;
    try {
        // Has its own handler because the code below needs an existing client, also for
        // disconnecting after a failure.
        client = CreateFTPClient(Settings().FtpConnectionSettings());
    } catch (const std::exception& e) {
        if (progress)
            progress->Close();
        FLastMessage += QLatin1Char('\n') + ExceptionText(e);
        return false;
    }
    bool ok = false;
    try {
        client->Connect();
        QString folder = Settings().UploadFTPPath.trimmed();
        // Ensures a single slash before the name: "/in//" gives "/in/report.csv", and both "/" and
        // an empty folder give "/report.csv".
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        client->UploadFile(file, folder + QLatin1Char('/') + QFileInfo(file).fileName(), {});
        ok = true;
    } catch (const std::exception& e) {
        // The export stays; the host tells the user that the upload failed.
        const QString text = ExceptionText(e).trimmed();
        LogStr(QStringLiteral("Error: %1").arg(text),
            QStringLiteral("TFrameSelectFileSource.UploadFileViaFTP_ifNeed()"));
        FLastMessage = sourceErrorText(text);
    }
    // Stands outside the try, so the session is closed after a failed upload as well.
    client->Disconnect();
    if (progress)
        progress->Close();
    return ok;
}

void TFileSourceLogic::SaveSettignsStateForCompare()
{
    // Remembers the state that IsSetingsWasChanged compares with, so it has to run once the
    // working copy is in place.
    FLastCachedFileSize = GetFileSizeByName(FCachedFilePath);
    FLastSavedCharsetItemIndex = TFileSourceSettings::ItemOfCharset(Settings().Charset);
}

bool TFileSourceLogic::IsSetingsWasChanged() const
{
    // The size stands in for the content: an edit that keeps the byte count is not noticed, and
    // neither are changes of settings other than the charset.
    return FLastCachedFileSize != GetFileSizeByName(FCachedFilePath)
        || FLastSavedCharsetItemIndex != TFileSourceSettings::ItemOfCharset(Settings().Charset);
}

// Finds the file extension in a Content-Disposition header, or gives an empty text when there is
// none of the known ones, which leaves the decision to the first bytes.
QString GetExtensionFromContentDisposition(const QString& AHeader)
{
    // Split at semicolons only, so that a quoted name with blanks stays whole.
    QString value;
    QString plain;
    QString first;
    // Collects three candidates, the first of each kind: "filename*", then plain "filename", then
    // other keys beginning with it, such as "filename*0". Parts without "=", such as "attachment",
    // are skipped.
    for (const QString& rawPart : AHeader.split(QLatin1Char(';'))) {
        const QString part = rawPart.trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString text = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("filename*") && value.isEmpty())
            value = text;
        else if (key == QLatin1String("filename") && plain.isEmpty())
            plain = text;
        else if (key.startsWith(QLatin1String("filename")) && first.isEmpty())
            first = text;
    }
    QString name = !value.isEmpty() ? value : !plain.isEmpty() ? plain : first;
    name.remove(QLatin1Char('"'));
    // The extended form puts charset and language before two apostrophes and percent-encodes the
    // rest: "UTF-8''b%20c.xlsx" becomes "b c.xlsx" and yields ".xlsx".
    if (const qsizetype quotes = name.indexOf(QLatin1String("''")); quotes >= 0)
        name = QUrl::fromPercentEncoding(name.mid(quotes + 2).toUtf8());
    const QString extension = lastExtensionOf(name);
    return isKnownWorkingExtension(extension) ? extension : QString();
}

}  // namespace tb
