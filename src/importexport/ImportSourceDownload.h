#pragma once
// How the import job makes its source local: the download of a web address
// (with retries, a count-down between them, a growing read time-out and
// cancellation), the newest file of an FTP, FTPS, FTPES or SFTP folder mask,
// and the first file of a zip archive, all into the job's temporary folder;
// and the kind of a file by its extension or its first bytes.
//
// Credentials a web address holds are sent at once only over https; over
// plain http only when the server asks for them (a warning is logged). No
// address is logged or shown with its user part. Stored TLS versions below
// 1.2 connect with TLS 1.2 or newer; certificate and host checks stay on.
// The progress window is a hook the wizard registers: the download itself
// never shows anything.
// Thread: the thread that runs the job (the main thread).

#include "settings/SettingsTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

namespace sharedimport {

// A source file's kind; every kind not named here reads as CSV.
enum TImportFileKind {
    ifkNone = 0,
    ifkCsv,
    ifkTxt,
    ifkXml,
    ifkOds,
    ifkXls,
    ifkXlsx,
    ifkXlsm,
    ifkZip
};

// By the extension (".csv", ".txt", ".xml", ".ods", ".xls", ".xlsx",
// ".xlsm", ".zip", any case); ifkNone for any other.
TImportFileKind ImportFileKindByExtension(const QString& AFileName);
// By the first bytes: a zip archive holding a workbook ifkXlsx (ifkXlsm
// with macros), one holding a spreadsheet document ifkOds, any other zip
// ifkZip; an OLE compound file ifkXls; "<" after an optional byte-order mark
// ifkXml; anything else, and a file that cannot be read, ifkNone.
TImportFileKind ImportFileKindByFirstBytes(const QString& AFileName);
// By the extension, else by the first bytes.
TImportFileKind ImportFileKindOf(const QString& AFileName);
// ".csv" ... ".zip"; ".csv" also for ifkNone.
QString ImportFileKindExtension(TImportFileKind AKind);

}  // namespace sharedimport

// What the progress window shows; the whole state is sent on each change.
struct TImportDownloadProgressState {
    QString Hint;  // "Downloading file, please wait...", or "Error: ..." while waiting
    QString Text;  // "Downloading file (%.0n out of %.0n KB)"
    qint64 PositionKB = 0;
    qint64 MaxKB = 0;  // 0: a moving bar
    QString Attempt;  // "Attempt %d of %d" while waiting
    QString Countdown;  // "Restart after %d sec" while waiting
};

class IImportDownloadProgress {
public:
    virtual ~IImportDownloadProgress() = default;
    virtual void Show(const TImportDownloadProgressState& AState) = 0;
    // Lets the window answer; true once Cancel was pressed.
    virtual bool CancelRequested() = 0;
    virtual void Close() = 0;
};

// A new progress window for one download; null (or no factory): none.
using TImportDownloadProgressFactory = std::function<std::unique_ptr<IImportDownloadProgress>()>;
void SetImportDownloadProgressFactory(TImportDownloadProgressFactory AFactory);

// The delays and limits of the downloads (tests shorten them).
struct TImportDownloadTimings {
    int MaxAttempts = 4;
    int RetryWaitSec = 60;
    int CountdownStepMs = 500;
    int ReadTimeoutMs = 60000;  // doubles after each time-out
    int ReadTimeoutLimitMs = 1800000;  // more than this fails
    int DeleteRetryWaitMs = 300;
    // A zip entry larger than this is not extracted (the setting
    // "ImportZipEntryLimitMB" replaces it when set).
    qint64 MaxZipEntryBytes = qint64(2) * 1024 * 1024 * 1024;

    // What new downloads start with (the process's; tests change it).
    static TImportDownloadTimings& Defaults();
};

class TImportSourceDownload {
public:
    // ATempDir: the job's temporary folder, with a trailing "/".
    explicit TImportSourceDownload(const QString& ATempDir);
    ~TImportSourceDownload();
    TImportSourceDownload(const TImportSourceDownload&) = delete;
    TImportSourceDownload& operator=(const TImportSourceDownload&) = delete;

    TImportDownloadTimings& Timings() { return FTimings; }
    const QString& TempDir() const { return FTempDir; }

    // The source: a web address (DownloadFromHttp puts its normalised form
    // here) or a remote file mask.
    QString SourceFileName;
    TFTPClientSettings FtpSettings;
    bool HttpsUseSni = false;  // set after a download that needed the SNI trial
    TSSLVersion HttpsSslVersion = TSSLVersion::Auto;
    // The HTTPS peer's CA file (empty: the setting "ServiceCaFile", else the
    // system's roots).
    QString CaFile;
    // The HTTP client settings to use instead of the profile's (tests).
    std::unique_ptr<THTTPClientSettings> HttpSettings;

    // The file the source became; the reason of the last failure.
    const QString& SourceLocalFileName() const { return FSourceLocalFileName; }
    const QString& LastMessage() const { return FLastMessage; }
    void ClearLastMessage() { FLastMessage.clear(); }
    // Failed attempts of the last download (the retry waits it made).
    int AttemptCount() const { return FAttemptCount; }
    // The attempts the last FTP download made.
    int FtpAttempts() const { return FFtpAttempts; }

    // True with SourceLocalFileName set; false with LastMessage.
    bool DownloadFromHttp();
    bool DownloadFromFTP();
    // The first file entry of AZipFile extracted into the temporary folder;
    // empty (LastMessage set) when there is none or it cannot be extracted.
    QString ExtractZipFile(const QString& AZipFile);

    // "downloaded_import_file" + the source's known extension.
    QString DownloadTarget() const;
    // The address without its user part, for logs and messages.
    static QString UrlForLog(const QString& AUrl);

private:
    // Gives the download its extension when the source had none, extracts a
    // zip; false when a zip held nothing to extract.
    bool FinishDownload(const QString& ATarget, bool AHadKnownExtension);
    bool WaitBeforeRetry(IImportDownloadProgress* AProgress, TImportDownloadProgressState& AState,
        const QString& AError);
    void Sleep(int AMs) const;
    QString CannotDownloadText() const;

    QString FTempDir;
    TImportDownloadTimings FTimings;
    QString FSourceLocalFileName;
    QString FLastMessage;
    int FAttemptCount = 0;
    int FFtpAttempts = 0;
};

}  // namespace tb
