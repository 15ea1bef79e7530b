#pragma once
// What makes an import source available as one local file, and checks an
// export target (TFileSourceLogic): a local file or the newest match of a
// mask, an HTTP(S) download with retries and a countdown, the newest file of
// an FTP, FTPS, FTPES or SFTP folder mask, a supported member of a zip
// archive, the type and charset of the result; the export's target check and
// the upload after export. The source frame holds one over its controls'
// values (Settings()); an unattended run holds one over stored settings.
// Hints, questions and the progress window are hooks the frame fills: the
// logic never opens a window, and in silent mode it neither asks nor hints.
// Every address in a message or log line has its credentials removed.
// One thread at a time; the hooks are called on that thread.

#include "foundation/FileCharset.h"
#include "settings/SettingsTypes.h"
#include "sources/FileSourceSettings.h"
#include "sources/FileSourceTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tb {

// The box a hint belongs to.
enum class TFileSourceControl {
    FileName,
    HttpFilePath,
    FtpFilePath,
    UploadFtpPath,
    CloudFile,
    SheetTitle,
    NewSheetTitle,
    Account
};
enum class TFileSourceHintKind { Information, Error, Warning };

// What the progress window shows; the logic sends the whole state on each change.
struct TFileSourceProgressState {
    QString Title;  // "Downloading file. Please wait..."
    QString Text;  // the bar's text ("Downloading file (%.0n out of %.0n KB)")
    qint64 PositionKB = 0;
    qint64 MaxKB = 0;  // 0: marquee
    QString Error;  // while waiting: "Error: " and the error
    QString Attempt;  // "Attempt %d of %d"
    QString Countdown;  // "Restart after %d sec"
};

class IFileSourceProgress {
public:
    virtual ~IFileSourceProgress() = default;
    virtual void Show(const TFileSourceProgressState& AState) = 0;
    // Lets the window answer (processes its events); true once Cancel was pressed.
    virtual bool CancelRequested() = 0;
    virtual void Close() = 0;
};

// The frame's side. Every hook may be empty: no hint, the question answered
// No (overwrite) or Cancel (delete), no progress window.
struct TFileSourceHooks {
    std::function<void(TFileSourceControl, TFileSourceHintKind, const QString& text)> ShowHint;
    // cvFileAlreadyExists with the file: true for Yes. The frame keeps the
    // remembered answer (number 1004).
    std::function<bool(const QString& fileName)> ConfirmOverwrite;
    // "Could not destroy the file %s" with Retry and Cancel: true for Retry.
    std::function<bool(const QString& fileName)> RetryDelete;
    // A new progress window for one download or upload (null: none).
    std::function<std::unique_ptr<IFileSourceProgress>()> CreateProgress;
    // The sheet source's check (the frame's InitSpreadSheet); empty: false.
    std::function<bool()> InitSpreadSheet;
};

// The delays and limits of the downloads; tests shorten them.
struct TFileSourceTimings {
    int MaxAttempts = 20;
    int RetryWaitSec = 60;  // the countdown
    int CountdownStepMs = 500;
    int ReadTimeoutMs = 60000;  // doubles after each time-out
    int ReadTimeoutLimitMs = 1800000;  // more than this fails
    int ProgressRefreshMs = 100;
    int DeleteRetryWaitMs = 300;
    // A test hook: called instead of sleeping one countdown step (null: sleep).
    std::function<void(int ms)> Sleep;

    // What new logic objects start with (the process's; tests change it).
    static TFileSourceTimings& Defaults();
};

// How one HTTP attempt ended.
enum class THttpFailureKind {
    None,
    PeerClosed,  // the body ended short of its length
    ReadTimeout,
    Socket,
    Tls,
    Protocol,  // a status of 400 or more
    Cancelled,
    Other
};

class TFileSourceLogic {
public:
    // ADataDir: the folder of the working copies (with its separator);
    // empty: the data folder.
    explicit TFileSourceLogic(TFileSourceSettings* ASettings = nullptr, QString ADataDir = {});
    ~TFileSourceLogic();
    TFileSourceLogic(const TFileSourceLogic&) = delete;
    TFileSourceLogic& operator=(const TFileSourceLogic&) = delete;

    TFileSourceSettings& Settings() { return *FSettings; }
    const TFileSourceSettings& Settings() const { return *FSettings; }
    TFileSourceHooks& Hooks() { return FHooks; }
    TFileSourceTimings& Timings() { return FTimings; }
    QString DataDir() const { return FDataDir; }

    bool SilentMode() const { return FSilentMode; }
    void SetSilentMode(bool AValue) { FSilentMode = AValue; }
    TDialogFileTypes FileTypes() const { return FFileTypes; }
    void SetFileTypes(TDialogFileTypes AValue) { FFileTypes = AValue; }
    // The HTTP client's options; the profile's proxy is added by the
    // application service.
    bool ShowSslSni() const { return FShowSslSni; }
    void SetShowSslSni(bool AValue) { FShowSslSni = AValue; }
    // A CA file for the HTTPS peer (empty: the system's roots); tests.
    void SetCaFile(const QString& AValue) { FCaFile = AValue; }
    // The HTTP client settings (proxy, TLS) to use instead of the profile's.
    void SetHttpSettings(const THTTPClientSettings& AValue) { FHttpSettings = AValue; }

    QString CachedFilePath() const { return FCachedFilePath; }
    QString CachedFilePathFromZip() const { return FCachedFilePathFromZip; }
    QString LastMessage() const { return FLastMessage; }
    int AttemptCount() const { return FAttemptCount; }
    // How the last HTTP attempt ended (for the host's report and the tests).
    THttpFailureKind LastHttpFailure() const { return FLastHttpFailure; }

    // FileType, CachedFileType, CachedFileTypeFromZip, FileCharset and
    // GetPreviewSettings ("%s - [%s]").
    TDialogFileType FileType() const;
    TDialogFileType CachedFileType() const;
    TDialogFileType CachedFileTypeFromZip() const;
    TFileCharset FileCharset() const;
    QString GetPreviewSettings() const;

    // By source: the local file, the HTTP or FTP download, the sheet check;
    // true when CachedFilePath names a usable file (or the sheet is ready).
    bool DownloadFileIfNeed();
    bool LocalFileExist();
    bool DownloadFileFromHTTP();
    bool DownloadFileFromFTP();
    // The first supported member of the working copy, extracted as
    // "last_downloaded_file" + its extension; empty when none (or on failure).
    QString ExtractZipFile();
    // The export target check; true when the export may write.
    bool CanSaveFile();
    // After an export: false when the option is off or the file is missing;
    // else uploads it and gives false with the server's reason in
    // LastMessage when that fails (the exported file stays).
    bool UploadFileViaFTP_ifNeed();
    // "last_downloaded_file.csv" in the data folder (deleted first), or a
    // unique name when it cannot be deleted (deleted with this object).
    QString GetDownloadFilePath();

    void SaveSettignsStateForCompare();
    bool IsSetingsWasChanged() const;

private:
    bool IsSilent() const;
    // Sets LastMessage and shows it unless silent; false.
    bool Hint(TFileSourceControl AControl, TFileSourceHintKind AKind, const QString& AText);
    bool ReportFileNameMissing(TFileSourceControl AControl);
    QString BoxText() const;
    QString MakeUniqueDownloadPath(const QString& AExtension);
    QString WorkingPath(const QString& AExtension);
    bool PrepareDownloadPath(
        const QString& ARemoteName, TFileSourceControl AControl, bool& AUndecided);
    void Sleep(int AMs);
    bool WaitBeforeRetry(
        IFileSourceProgress* AProgress, TFileSourceProgressState& AState, const QString& AError);
    bool UnpackIfZip(TFileSourceControl AControl);
    void FixDownloadedFileExtension(const QString& AHeaderExtension);
    THTTPClientSettings HttpSettings() const;

    std::unique_ptr<TFileSourceSettings> FOwnSettings;
    TFileSourceSettings* FSettings;
    QString FDataDir;
    TFileSourceHooks FHooks;
    TFileSourceTimings FTimings;
    bool FSilentMode = false;
    bool FShowSslSni = false;
    QString FCaFile;
    std::optional<THTTPClientSettings> FHttpSettings;
    TDialogFileTypes FFileTypes = TFileSourceHelper::ImportFileTypes();
    QString FCachedFilePath;
    QString FCachedFilePathFromZip;
    QString FLastMessage;
    qint64 FLastCachedFileSize = -1;
    int FLastSavedCharsetItemIndex = -1;
    int FAttemptCount = 0;
    THttpFailureKind FLastHttpFailure = THttpFailureKind::None;
    QStringList FTempFiles;
};

// The extension named by a Content-Disposition header ("filename*", else
// "filename", else the first part beginning "filename"), as ".xlsx": only
// the text after the last separator and point, and only a kind the source
// frame knows; anything else empty.
QString GetExtensionFromContentDisposition(const QString& AHeader);
// The path itself, or for a mask ("*", "?" or "[" in its name) the newest
// matching file (not folder) by its last-write time to the second, with the
// mask's folder in front; empty when nothing matches.
QString NewestMatchingFile(const QString& AMask);

}  // namespace tb
