#pragma once
// The sync controller of one bridge or cloud store connection: it keeps the
// local copy's captured changes (TBatchDataStore) and posts them to the
// shop through the bridge file or the cloud connector with the task
// "put_sql"; it also runs the connection checks of the profile
// (BridgeChecks.cpp).
//
// Posting keeps every change the shop has not confirmed: a batch's rows are
// deleted only after the bridge answered that it ran them (or, for a failed
// statement, exactly the statements before it); any other outcome ends the
// post with the rows kept. "LastBridgeWriteOperation" changes only when the
// whole post succeeded.
//
// Threads: the controller belongs to the main thread (timer, post, checks);
// AddSQL may be called from any thread (the capture is locked).

#include "db/BatchDataStore.h"
#include "db/LocalCopyDownload.h"
#include "db/PHPBridge.h"
#include "foundation/IdList.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace tb {

class TConfigItem;

// What the controller needs of its store connection.
class IBridgeControllerHost {
public:
    virtual ~IBridgeControllerHost() = default;
    // Session options of the local copy's database; an empty database name:
    // there is no local copy (nothing is written then).
    virtual TMySqlConnectOptions LocalCopyOptions() = 0;
    // The connection's profile (last-transfer dates, cloud session key);
    // may be null.
    virtual TConfigItem* Profile() = 0;
};

// The progress window of a post (two bars; the second counts rows).
class IBridgePostProgress {
public:
    virtual ~IBridgePostProgress() = default;
    virtual void StartRows(const QString& messageTemplate, qint64 position, qint64 maximum) = 0;
    virtual void SetRows(qint64 position) = 0;
    virtual void SetCancelConfirmation(const QString& question) = 0;
    virtual bool CancelPressed() = 0;
    virtual IBridgeTransferProgress* Upload() { return nullptr; }
};

// Splash, message box and browser of the interactive checks.
class IBridgeCheckDisplay {
public:
    virtual ~IBridgeCheckDisplay() = default;
    virtual void ShowSplash(const QString& text) = 0;
    virtual void HideSplash() = 0;
    virtual void ShowInformation(const QString& text) = 0;
    virtual void OpenUrl(const QString& url) = 0;
};

class TBridgeController : public QObject {
    Q_OBJECT

public:
    static constexpr int BatchDataWriteInterval = 30000;  // ms
    static constexpr int PageRows = 500;
    static inline const QString Delimiter = QStringLiteral("/*DELIMITER*/");
    // Tries of one batch for a reply code the program does not know.
    static constexpr int MaxUnknownReplyTries = 3;

    explicit TBridgeController(IBridgeControllerHost& host, QObject* parent = nullptr);
    ~TBridgeController() override;

    // --- client settings
    void InitializeClient(const TBridgeSettings& settings, const THTTPClientSettings& http);
    void InitializeClient(const TCloudSettings& settings, const THTTPClientSettings& http);
    // A CA file trusted in place of the system's roots (empty: system roots).
    void SetCaFile(const QString& file) { caFile_ = file; }
    void SetCheckDisplay(IBridgeCheckDisplay* display) { display_ = display; }

    bool IsCloud() const { return isCloud_; }
    const QString& CloudSessionKey() const { return cloudSessionKey_; }
    const QString& BridgeVersion() const { return bridgeVersion_; }
    const TBridgeVersionResponse& BridgeVersionResponse() const { return versionResponse_; }
    const QString& LastResultStr() const { return lastResultStr_; }
    // The batch limit in characters for the given bridge version.
    int BatchLimit(const TVersion& bridgeVersion) const;
    // The authentication value of posts: the session key for the cloud,
    // the credentials hash of the profile's kind for a bridge.
    QString GetHash() const;

    // --- capture and the batch table
    void AddSQL(const QString& sql);
    // Throws when a write fails (see TBatchDataStore::Flush).
    void WriteBatchDataToDB();
    void BatchDataContinue();
    void BatchDataSuspend();
    bool BatchDataTimerActive() const { return timer_.isActive(); }
    int BatchDataRecordsCount();
    bool IsBatchDataExists() { return BatchDataRecordsCount() > 0; }
    void ClearBatchData();
    void DeletePartOfBatchData(const QList<qint64>& ids);
    void CreateBatchDataTable(bool recreate);
    TBatchDataStore& Store() { return store_; }
    QString LastGetBridgeDataDate() const;
    QString LastPostBridgeDataDate() const;

    // --- transfers
    bool PostBridgeData(IBridgePostProgress* progress = nullptr);
    // Download and restore of the local copy (LocalCopyDownload.cpp).
    TLocalCopyDownloadOptions& DownloadOptions() { return downloadOptions_; }
    bool GetBridgeData(bool forceCreateDataBase, bool forceInitFromManagerSettings = false);
    bool ReturnData(bool forceCreateDataBase) { return DoReturnData(forceCreateDataBase); }
    int LastDownloadAttempts() const { return downloadAttempts_; }
    const TBridgeDownloadStats& LastDownloadStats() const { return downloadStats_; }
    // The session options of the local copy (for the restore).
    TMySqlConnectOptions LocalCopyOptions() { return host_.LocalCopyOptions(); }

    // --- checks (BridgeChecks.cpp)
    bool TestBridgeConnection(bool showSplash, bool showMessage);
    bool CheckBridgeConnection();
    bool CheckCloudConnection(bool showSplash, bool showMessage);
    QString GetBridgeVersion(bool showSplash, bool normalize);
    bool BridgeSelfTest();
    static QString GetBridgeErrorText(const QString& message);
    // Whether requests to the address get a TLS layer.
    static bool NeedsTls(const QString& url);

protected:
    virtual bool DoReturnData(bool forceCreateDataBase);

private:
    struct TDownloadLinks {
        QString fragmentTemplate, cancel, get, partInfo, progress, includeTables;
    };
    TDownloadLinks PrepareDownloadLinks() const;
    bool ConfirmDroppingPendingChanges();
    // Adds to a successful check's text what the connection lacks.
    void AddConnectionWarnings();

    struct TBatch {
        QString body;
        // Rows of the batch in reading order; `inBody` false for a row whose
        // text was empty (nothing of it was sent).
        struct TRow {
            qint64 id;
            bool inBody;
        };
        QList<TRow> rows;
        QList<qint64> ids() const;
        // Ids of the rows before the n-th statement of the body (0-based).
        QList<qint64> idsBeforeStatement(int n) const;
    };
    bool BuildNextBatch(TBatch& batch, int limit, qint64& processed, IBridgePostProgress* progress);
    QString PostAddress() const;
    THTTPClientSettings HttpSettings() const;
    QString Address() const;
    QString Login() const;
    QString Password() const;
    void WriteProfileSetting(const QString& name, const QString& value);

    IBridgeControllerHost& host_;
    TBatchDataStore store_;
    QTimer timer_;
    bool isCloud_ = false;
    QString cloudSessionKey_;
    TBridgeSettings bridgeSettings_;
    TCloudSettings cloudSettings_;
    THTTPClientSettings httpSettings_;
    QString caFile_;
    QString bridgeVersion_;
    TBridgeVersionResponse versionResponse_;
    QString lastResultStr_;
    IBridgeCheckDisplay* display_ = nullptr;
    TLocalCopyDownloadOptions downloadOptions_;
    int downloadAttempts_ = 0;
    TBridgeDownloadStats downloadStats_;
};

}  // namespace tb
