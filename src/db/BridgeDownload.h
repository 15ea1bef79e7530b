#pragma once
// Download of a file the bridge generates (an SQL dump, a store archive):
// the generation request, the header of the reply, the file fetched in
// numbered fragments and unpacked when compressed; with bridges of 7.59 and
// later, dump parts fetched while the bridge still generates, each handed
// to a file consumer at once (the local copy restores it then).
//
// Every local file is made in the caller's temporary folder; files of a
// download that fails or is cancelled are deleted before the call returns.
//
// Threads: GetDataFromBridge runs on the calling thread (as a rule the main
// thread), which processes events while the workers transfer; consumers and
// the progress display are called on that thread only.

#include "db/BridgeFileHeader.h"
#include "db/PHPBridge.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QQueue>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tb {

// The progress window of a download (one bar and its text).
class IBridgeDownloadProgress {
public:
    virtual ~IBridgeDownloadProgress() = default;
    // maximum 0: a moving bar without a position.
    virtual void SetBar(const QString& text, qint64 position, qint64 maximum) = 0;
    virtual qint64 Position() const = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    // True once the user confirmed the cancel.
    virtual bool CancelPressed() = 0;
};

// Receives the local files of a download one by one.
class TPhpFileRetrive {
public:
    virtual ~TPhpFileRetrive() = default;
    // Init before the first file; nothing after an error was noted.
    void Process(const QString& fileName);
    // Finalize when initialised.
    void Finish();
    void StopError() { FWasError = true; }
    bool WasError() const { return FWasError; }
    IBridgeDownloadProgress* ProgressForm = nullptr;

protected:
    virtual void Init() = 0;
    virtual void FileProcess(const QString& fileName) = 0;
    virtual void Finalize() = 0;

private:
    bool FInitialized = false;
    bool FWasError = false;
};

// Joins every file it receives into the first one.
class TBridgeOneFileRetrive : public TPhpFileRetrive {
public:
    ~TBridgeOneFileRetrive() override;
    const QString& FileName() const { return FFileName; }

protected:
    void Init() override;
    void FileProcess(const QString& fileName) override;
    void Finalize() override;

private:
    QString FFileName;
    std::unique_ptr<QFile> FileStream;
};

struct TBridgeDownloadRequest {
    QString GetLink;  // get_sql (or another generating task)
    QString FragmentLinkTemplate;  // "%s": file name, "%d": position
    QString PartInfoLink;  // get_sql_file_part_info; empty: no parts mode
    QString CancelLink;
    QString ProgressLink;
    QString IncludeTables;  // sent as the form field include_tables when not blank
    bool NeedUnzip = true;
    bool AskCompressed = false;  // asks the bridge to gzip the dump
    IBridgeDownloadProgress* Progress = nullptr;
    TPhpFileRetrive* Consumer = nullptr;
    QString TempDir;  // where local files are made (must exist)
    int PartPollIntervalSeconds = 60;
    // A dump whose bridge reports no progress for this long has stalled.
    int PartStallSeconds = 300;
    int FragmentRetryPauseMs = 5000;
    int RestartPauseMs = 10000;
    int ProgressDelayMs = 5000;
};

struct TBridgeDownloadStats {
    int PartsReceived = 0;
    // Parts handed to the consumer before the generation request ended.
    int PartsProcessedDuringGeneration = 0;
    int FragmentRetries = 0;
    bool CancelSent = false;
};

// The outcome of GetDataFromBridgeToFile.
struct TBridgeFileResult {
    bool Success = false;
    QString Path;  // the local file on success
    QString Error;  // the text for the user on failure
};

// The header is in FileInfo; the fragments and unpacking come next.
bool RetrieveScriptFromResponse(const QByteArray& reply, const TBridgeDownloadRequest& request,
    const TBridgeHttpOptions& options, const TKqHttpSetup& setup, bool inThread,
    const std::function<bool()>& cancelled, QString& error, QString& fileName,
    std::atomic<int>* retries = nullptr);

// Fragment link of one fragment: the template's first "%s" and "%d" filled in.
QString FormatFragmentLink(const QString& linkTemplate, const QString& fileName, int position);

// Unpacks a gzip file into target; false (logged) when it is none or damaged.
bool UnZipFile(const QString& archive, const QString& target);

class TBridgeDownload {
public:
    explicit TBridgeDownload(TGetPostPhp& client);
    ~TBridgeDownload();

    // The generation and its file(s); false with the error text. A cancel
    // gives "Operation aborted". A download that does not succeed (cancel,
    // failure, time-out) posts to the cancel link when one is given, naming
    // its dump (dump_tag), so that the bridge stops it and removes its files.
    bool GetDataFromBridge(
        const TBridgeDownloadRequest& request, QString& fileName, QString& error);
    const TBridgeDownloadStats& Stats() const { return stats_; }
    bool CancelButtonPressed() const { return cancelled_; }

    // The store archive and other files through the fragment protocol; a
    // cloud key that is refused (26) is renewed once.
    static TBridgeFileResult GetDataFromBridgeToFile(TGetPostPhp& client, QString link,
        QString fragmentLinkTemplate, const QString& tempDir, IBridgeDownloadProgress* progress,
        bool needUnzip);
    // The get_sql_file link of the current profile ("%s": file name, "%d":
    // position) for GetDataFromBridgeToFile.
    static QString GetFileFragmentLinkTemplate();

private:
    TGetPostPhp& client_;
    TBridgeDownloadStats stats_;
    bool cancelled_ = false;
};

}  // namespace tb
