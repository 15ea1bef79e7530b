#pragma once
// The client through which the program talks to the bridge file and the
// cloud connector: version queries, session-key renewal and SQL posts. Every
// exchange runs on a worker thread of its own while the calling thread waits
// and processes events, so windows keep painting and Cancel can be pressed.
//
// Threads: a TGetPostPhp belongs to the thread that created it (as a rule
// the main thread); its workers touch only their own HTTP client and the
// result they were given. Cancel() may be called from any thread.

#include "db/BridgeTypes.h"
#include "db/BridgeUrlBase.h"
#include "foundation/KqThread.h"
#include "foundation/Version.h"
#include "platform/curl/KqHTTP.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tb {

// Prepares each HTTP client (a caller's proxy choice).
using THTTPSetupProc = std::function<void(TKqHTTP&)>;

// The HTTP client set-up of the settings records; caFile empty: system roots.
// A version before TLS 1.2 gives Auto (TLS 1.2 or newer), with a note in the
// log the first time.
TKqHttpSetup HttpSetupOf(const THTTPClientSettings& settings, const QString& caFile = {});

// A progress display for uploads (the progress dialog of the application).
class IBridgeTransferProgress {
public:
    virtual ~IBridgeTransferProgress() = default;
    // messageTemplate holds two %d: transferred and total bytes.
    virtual void Start(const QString& messageTemplate, qint64 total) = 0;
    virtual void Update(qint64 transferred, qint64 total) = 0;
    virtual bool CancelPressed() = 0;
};

// Request options of every bridge request.
struct TBridgeHttpOptions {
    int TimeoutSeconds = 60;
    std::optional<bool> IgnoreHTTPContentLength;  // absent: ignored
};

// Base worker: one HTTP client, the outcome of its request.
class TKqHttpThread : public TAdvThread {
    Q_OBJECT

public:
    explicit TKqHttpThread(const TKqHttpSetup& setup, const TBridgeHttpOptions& options);
    TKqHTTP& Http() { return *FHTTP; }

    QString ExceptionStr;
    int FErrorCode = 0;
    QString FErrorMessage;

protected:
    void ApplyBridgeHttpOptions();
    // Records the exception being handled; context names the worker.
    void RecordError(const QString& context);

    std::unique_ptr<TKqHTTP> FHTTP;
    TBridgeHttpOptions FOptions;
};

// One GET (into a text or a device) or one multipart POST.
class TGetPostHttpThread : public TKqHttpThread {
    Q_OBJECT

public:
    using TKqHttpThread::TKqHttpThread;
    QString FPostDataUrl;
    const TKqMultipartForm* FPostDataStream = nullptr;
    QString* GetResultText = nullptr;
    QIODevice* GetResultStream = nullptr;
    void Execute();  // the request, on the calling thread

protected:
    void run() override { Execute(); }
};

// One multipart SQL post.
class TPostHttpThread : public TKqHttpThread {
    Q_OBJECT

public:
    using TKqHttpThread::TKqHttpThread;
    int PartNumber = 0;
    QString FPostLink;
    const TKqMultipartForm* MultiPartFormDataStream = nullptr;
    QString* GetResultText = nullptr;
    void Execute();

protected:
    void run() override { Execute(); }
};

class TGetPostPhp {
public:
    TGetPostPhp();
    virtual ~TGetPostPhp();
    TGetPostPhp(const TGetPostPhp&) = delete;
    TGetPostPhp& operator=(const TGetPostPhp&) = delete;

    bool IsCloud() const { return FIsCloud; }
    void SetIsCloud(bool value) { FIsCloud = value; }
    bool PostSuccesfull() const { return FPostSuccesfull; }
    const QString& DatabaseCharset() const { return FDatabaseCharset; }
    void SetDatabaseCharset(const QString& value) { FDatabaseCharset = value; }
    const TVersion& BridgeVersion() const { return FBridgeVersion; }
    THTTPClientSettings& HTTPSettings() { return FHTTPSettings; }
    // A CA file to trust in place of the system's roots (empty: system roots).
    void SetCaFile(const QString& file) { FCaFile = file; }
    TBridgeHttpOptions& HttpOptions() { return FOptions; }
    bool CancelButtonPressed() const { return FCancelButtonPressed; }
    TKqHttpVersion HTTPVersion() const { return FHTTPVersion; }
    void SetGetBridgeUrlBaseFunc(TGetBridgeUrlBaseFunc f) { FGetBridgeUrlBaseFunc = std::move(f); }
    void SetGetBridgeHashFunc(std::function<QString()> f) { FGetBridgeHashFunc = std::move(f); }
    void AssignSetHTTPProxyParamsProc(THTTPSetupProc proc)
    {
        FSetHTTPProxyParamsProc = std::move(proc);
    }
    // Cancels the running transfer (any thread); the waiting call then ends
    // with ETbBridgeAbort.
    void Cancel() { FCancelRequested.store(true); }
    bool CancelRequested() const { return FCancelRequested.load(); }
    void ClearCancel() { FCancelRequested.store(false); }
    const QString& CaFile() const { return FCaFile; }
    // What each request's HTTP client gets: the settings and CA file, then
    // the caller's proxy choice (ApplyProxy).
    TKqHttpSetup HttpSetup() const { return Setup(); }
    void ApplyProxy(TKqHTTP& http) const;

    TBridgeFullResponse DoGet(const QString& link, bool inThread = true);

    static QString GetBridgeHash();
    static TBridgeFullResponse GetPhpBridgeResponse(bool isCloud, const QString& bridgeUrl,
        const QString& login, const QString& password, const THTTPSetupProc& proxyProc,
        const THTTPClientSettings* settings, TTbAuthHash kind, const QString& caFile = {});
    bool GetPHPBridgeVersion(TVersion& version);
    bool GetPHPBridgeVersion(const QString& bridgeUrl, const QString& login,
        const QString& password, QString& versionText, QString& errorText, QStringList& lines,
        TVersion& version, const THTTPSetupProc& proxyProc, const THTTPClientSettings* settings,
        bool isCloud, TTbAuthHash kind);

    static TBridgeVersionResponse ParseBridgeVersion(const QString& text);
    static QString NormalizeBridgeVersion(const QString& text);
    void RetrieveBridgeVersion(const QString& text);
    // Digits and dots only; Major before the first dot, Minor after it, -1
    // where that is no number.
    static TVersion BridgeVersionFromText(const QString& text);

    bool RenewBridgeConnectorSessionKey();
    static QString RenewBridgeConnectorSessionKey(const QString& profileName);
    // Stores the key in the profile and in the cache unless it is the stored one.
    static void UpdateSessionKey(const QString& key, const QString& profileName = {});

    // Raises ETbBridgeAbort on Cancel, ETbBridgeError (code: HTTP status, or
    // 0) when the post failed or the bridge answered nothing.
    void PostDataToBridge(const QString& sql, const QString& postLink, const QString& authValue,
        IBridgeTransferProgress* progress, QString& reply);
    // "SELECT 1"; any failure switches this client's posts to HTTP/1.0.
    void PostTestData(const QString& postLink, const QString& authValue);
    // Framed posts: cloud profiles and bridges of version 7.49 and higher.
    bool FramesPosts() const;

private:
    TKqHttpSetup Setup() const;
    void SetupHTTPClient(TKqHttpThread& worker) const;
    // Runs the worker on its thread, processing events, until it ends; on
    // Cancel aborts it and raises ETbBridgeAbort.
    void RunAndWait(TKqHttpThread& worker, IBridgeTransferProgress* progress);

    bool FIsCloud = false;
    QString FGetLink;
    QString FPostLink;
    THTTPSetupProc FSetHTTPProxyParamsProc;
    std::atomic<qint64> FTransferContentSize{0};
    std::atomic<qint64> FTransferedBytesCount{0};
    bool FPostSuccesfull = false;
    QString FDatabaseCharset;
    TKqHttpVersion FHTTPVersion = TKqHttpVersion::Http1_1;
    TVersion FBridgeVersion;
    THTTPClientSettings FHTTPSettings;
    QString FCaFile;
    TBridgeHttpOptions FOptions;
    bool FCancelButtonPressed = false;
    std::atomic<bool> FCancelRequested{false};
    TGetBridgeUrlBaseFunc FGetBridgeUrlBaseFunc;
    std::function<QString()> FGetBridgeHashFunc;
};

}  // namespace tb
