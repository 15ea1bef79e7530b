/*
 * Keeps the captured statements of one connection in a local store and sends them to the shop in
 * batches. A timer writes captured statements to the store; a post first detects the bridge
 * version, which sets the batch size, then repeatedly builds a batch from the front of the table,
 * sends it and deletes the rows the reply confirms. That deletion is what moves the post forward,
 * since each batch is read from the first remaining row. One of the InitializeClient overloads
 * must run before a check or a post, because isCloud_ decides which settings the accessors return.
 */
#include "db/BridgeController.h"

#include "db/BridgeCheckTexts.h"
#include "db/BridgeLog.h"
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "db/CapturedStatements.h"
#include "db/SettingsBridgeProfiles.h"
#include "foundation/LogFacade.h"
#include "platform/curl/InternetUtils.h"
#include "settings/ConfigItem.h"

#include <QtCore/QLocale>

namespace tb {

namespace {

// Ends a post: the text for the user.
struct TPostFailure {
    // Becomes lastResultStr_ as it stands. The struct does not derive from std::exception, so
    // PostBridgeData needs a handler of its own for it, and the failure is not logged as an
    // exception.
    QString text;
};

// A cancel in the progress window.
struct TPostCancelled { };

const QString kPostContext = QStringLiteral("TBridgeController.PostBridgeData()");

}  // namespace

// Includes the rows that sent nothing. They are deleted together with the batch they were read in;
// otherwise the next batch would read them again.
QList<qint64> TBridgeController::TBatch::ids() const
{
    QList<qint64> out;
    out.reserve(rows.size());
    for (const TRow& r : rows)
        out << r.id;
    return out;
}

QList<qint64> TBridgeController::TBatch::idsBeforeStatement(int n) const
{
    // The bridge counts the statements of the body; rows that sent nothing
    // are not among them, so they are counted by position here.
    QList<qint64> out;
    // Counts only the rows that put a statement into the body. With rows A (sent), B (empty) and C
    // (sent) and n = 1, A raises the count to 1, B is taken along and C stops the loop, giving A
    // and B.
    int seen = 0;
    for (const TRow& r : rows) {
        if (r.inBody) {
            if (seen == n)
                break;
            ++seen;
        }
        out << r.id;
    }
    return out;
}

// The store asks the host for the session options through the lambda, so the host must outlive the
// controller: the destructor still writes through it.
TBridgeController::TBridgeController(IBridgeControllerHost& host, QObject* parent)
    : QObject(parent), host_(host), store_([&host] { return host.LocalCopyOptions(); })
{
    // Sets the interval without starting the timer; nothing is written on a schedule until
    // BatchDataContinue() is called. The slot catches its exceptions because Qt does not support
    // them passing through the event loop.
    timer_.setInterval(BatchDataWriteInterval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        try {
            WriteBatchDataToDB();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TBridgeController.WriteBatchDataToDB()"));
        }
    });
}

TBridgeController::~TBridgeController()
{
    // An exception leaving a destructor would end the program, so a failure of this last write is
    // swallowed.
    try {
        WriteBatchDataToDB();
    } catch (...) {  // what stays queued is lost only with the process
    }
}

void TBridgeController::InitializeClient(
    const TBridgeSettings& settings, const THTTPClientSettings& http)
{
    bridgeSettings_ = settings;
    bridgeSettings_.BridgeURL = NormalizeUrl(settings.BridgeURL.trimmed());
    isCloud_ = false;
    httpSettings_ = http;
}

void TBridgeController::InitializeClient(
    const TCloudSettings& settings, const THTTPClientSettings& http)
{
    cloudSettings_ = settings;
    cloudSettings_.FCloudURL = NormalizeUrl(settings.FCloudURL.trimmed());
    cloudSessionKey_ = settings.FSessionKey;
    // The key is handed over together with the login and password it belongs to, since the cloud's
    // posts carry the key alone as their authentication value.
    RememberSessionKeyCredentials(settings.FSessionKey, settings.FLogin, settings.FPassword);
    isCloud_ = true;
    httpSettings_ = http;
}

QString TBridgeController::Address() const
{
    return isCloud_ ? cloudSettings_.FCloudURL : bridgeSettings_.BridgeURL;
}

QString TBridgeController::Login() const
{
    return isCloud_ ? cloudSettings_.FLogin : bridgeSettings_.Login;
}

QString TBridgeController::Password() const
{
    return isCloud_ ? cloudSettings_.FPassword : bridgeSettings_.Password;
}

THTTPClientSettings TBridgeController::HttpSettings() const
{
    return httpSettings_;
}

QString TBridgeController::GetHash() const
{
    // CheckCloudConnection replaces the key, so the value holds only until the next cloud check.
    // For a bridge it is computed anew from the settings on each call.
    if (isCloud_)
        return cloudSessionKey_;
    return TBridgeUrlBase::GenerateBridgeHash(bridgeSettings_.Login.trimmed(),
        bridgeSettings_.Password.trimmed(), bridgeSettings_.AuthHash);
}

int TBridgeController::BatchLimit(const TVersion& bridgeVersion) const
{
    const int blockSize = isCloud_ ? cloudSettings_.FBlockSize : bridgeSettings_.BlockSize;
    // The block size is in KB. A size of 1024 gives 1048576 characters; the cloud and bridges from
    // 7.49 get two thirds of it, which integer division makes 699050.
    const int limit = blockSize * 1024;
    if (isCloud_ || bridgeVersion >= TVersion(7, 49, 0, 0))
        return limit * 2 / 3;
    return limit;
}

// --- capture -------------------------------------------------------------

void TBridgeController::AddSQL(const QString& sql)
{
    store_.Capture(CapturedStatements(sql));
}

void TBridgeController::WriteBatchDataToDB()
{
    store_.Flush();
}

void TBridgeController::BatchDataContinue()
{
    // Starting a running timer begins its interval again, so the next write comes a full 30
    // seconds after this call.
    timer_.start();
}

void TBridgeController::BatchDataSuspend()
{
    // Stops the scheduled writes only. AddSQL still captures, and WriteBatchDataToDB() can still
    // be called directly.
    timer_.stop();
}

int TBridgeController::BatchDataRecordsCount()
{
    try {
        return int(store_.Count());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBridgeController.BatchDataRecordsCount()"));
        // A failed count reads as an empty table: PostBridgeData then stops with "No data to post"
        // before it sends or deletes a row.
        return 0;
    }
}

void TBridgeController::ClearBatchData()
{
    try {
        store_.Clear();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBridgeController.ClearBatchData()"));
    }
}

void TBridgeController::DeletePartOfBatchData(const QList<qint64>& ids)
{
    // Logs a failure and carries on, which suits callers outside the post. PostBridgeData calls
    // the store directly instead: there a failed deletion has to end the post, or the next batch
    // would read the same rows and the shop would run them twice.
    try {
        store_.DeleteIds(ids);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBridgeController.DeletePartOfBatchData()"));
    }
}

void TBridgeController::CreateBatchDataTable(bool recreate)
{
    try {
        store_.CreateTable(recreate);
    } catch (const std::exception& e) {
        LogException(e,
            QStringLiteral("TBridgeController.CreateBatch(), on create %1")
                .arg(TBatchDataStore::TableName));
    }
}

QString TBridgeController::LastGetBridgeDataDate() const
{
    TConfigItem* p = host_.Profile();
    return p ? p->GetSettings(QStringLiteral("LastBridgeReadOperation")) : QString();
}

QString TBridgeController::LastPostBridgeDataDate() const
{
    TConfigItem* p = host_.Profile();
    return p ? p->GetSettings(QStringLiteral("LastBridgeWriteOperation")) : QString();
}

void TBridgeController::WriteProfileSetting(const QString& name, const QString& value)
{
    if (TConfigItem* p = host_.Profile())
        p->SetSettings(name, value);
}

// --- post ----------------------------------------------------------------

QString TBridgeController::PostAddress() const
{
    // The controller's own address and credentials, not the current
    // profile's: a connection of another profile posts to its own shop.
    return NormalizeUrl(GetBridgeUrlBase()
                            .GenerateBridgeUrl(Address(), isCloud_)
                            .AddTaskParam(QStringLiteral("put_sql"))
                            .AddParam(QStringLiteral("random"), TBridgeUrlBase::TimeStampDigest())
                            .GetUrl()
                            .trimmed());
}

// Collects statements from the start of the table until the limit is reached or the rows run out,
// and returns false when there is nothing to send. The rows of the batch before must be deleted by
// then, because no position is kept between calls.
bool TBridgeController::BuildNextBatch(
    TBatch& batch, int limit, qint64& processed, IBridgePostProgress* progress)
{
    batch.body.clear();
    batch.rows.clear();
    bool full = false;
    for (int page = 0; !full; ++page) {
        // Page offsets hold within one batch because the post deletes nothing while it is being
        // built: page 2 starts at row 1000.
        const QList<TBatchDataRow> rows = store_.ReadPage(PageRows, page * PageRows);
        if (rows.isEmpty())
            break;
        for (const TBatchDataRow& row : rows) {
            if (progress && progress->CancelPressed()) {
                progress->SetRows(processed);
                throw TPostCancelled{};
            }
            QString sql = row.sql;
            // The delimiter ends each statement in the body. One left inside a statement would cut
            // it in two and shift the numbers by which the bridge names a failed statement.
            sql.remove(Delimiter);
            sql = sql.trimmed();
            if (sql.isEmpty()) {
                batch.rows.append({row.id, false});
                ++processed;
                continue;
            }
            // A statement longer than the limit still goes out, alone, since an empty batch would
            // end the post. With a limit of 100, a body of 90 and a statement of 20 the batch
            // closes; that row is not counted yet and opens the next batch.
            if (!batch.body.isEmpty() && batch.body.size() + sql.size() > limit) {
                full = true;
                break;
            }
            batch.body += sql;
            batch.body += Delimiter;
            batch.rows.append({row.id, true});
            ++processed;
            if (progress)
                progress->SetRows(processed);
        }
        // A page shorter than PageRows is the last one, so the query for an empty page is saved.
        if (rows.size() < PageRows)
            break;
    }
    if (progress)
        progress->SetRows(processed);
    return !batch.body.isEmpty();
}

bool TBridgeController::PostBridgeData(IBridgePostProgress* progress)
{
    BridgeLog(kPostContext, QStringLiteral("Start Post Changes to Web..."));
    bool result = true;
    const int pending = BatchDataRecordsCount();
    if (pending < 1) {
        lastResultStr_ = QStringLiteral("No data to post");
        result = false;
    } else {
        try {
            BridgeLog(
                kPostContext, QStringLiteral("Post Changes to Web. Detecting bridge version..."));
            // The cloud's session key and TLS choices may have changed in
            // the profile since the connection was made (a check elsewhere
            // renews the key): the post goes out with what the profile holds now.
            if (isCloud_) {
                if (const TConfigItem* profile = host_.Profile())
                    InitializeClient(profile->CloudSettings(),
                        TSettingsBridgeProfiles::ProfileOf(*profile).HTTPSettings);
            }
            // Has to come after the settings are reloaded and before GetHash(), because the cloud
            // check changes the session key. An undetected version is logged and does not stop the
            // post.
            const QString version = GetBridgeVersion(isCloud_, false);
            if (version.isEmpty())
                BridgeLog(kPostContext,
                    QStringLiteral("Post Changes to Web. Bridge version was not detected"));
            else
                BridgeLog(kPostContext,
                    QStringLiteral("Post Changes to Web. Bridge version detected: ") + version);
            const QString address = PostAddress();
            const QString hash = GetHash();

            TGetPostPhp client;
            client.SetIsCloud(isCloud_);
            client.HTTPSettings() = HttpSettings();
            client.SetCaFile(caFile_);
            if (progress) {
                progress->StartRows(QStringLiteral("Data Processed %d of %d"), 0, pending);
                progress->SetCancelConfirmation(BridgeCheckText::TerminatePostDataToWeb);
            }
            client.PostTestData(address, hash);
            // The client must know the version before BatchLimit() is asked below, as the version
            // decides between the full limit and two thirds of it.
            client.RetrieveBridgeVersion(version);
            const int limit = BatchLimit(client.BridgeVersion());

            qint64 processed = 0;
            TBatch batch;
            // Each pass either deletes the rows of its batch or leaves through an exception, so
            // the loop cannot send a confirmed batch a second time.
            while (BuildNextBatch(batch, limit, processed, progress)) {
                for (int attempt = 1;; ++attempt) {
                    if (progress && progress->CancelPressed())
                        throw TPostCancelled{};
                    QString reply;
                    client.PostDataToBridge(
                        batch.body, address, hash, progress ? progress->Upload() : nullptr, reply);
                    const TPutSqlReply r = ReadPutSqlReply(reply);
                    if (r.kind == TPutSqlReply::Done) {
                        store_.DeleteIds(batch.ids());
                        break;
                    }
                    // The bridge counts statements from 1. A failure in statement 3 calls
                    // idsBeforeStatement(2) and deletes the rows up to the second statement; the
                    // failed one and its followers stay. qMax turns a missing number into 0, so no
                    // row that sent a statement is deleted.
                    if (r.kind == TPutSqlReply::StatementFailed) {
                        // The statements before the failed one ran on the shop.
                        store_.DeleteIds(batch.idsBeforeStatement(qMax(r.failedStatement - 1, 0)));
                        throw TPostFailure{r.message};
                    }
                    // When the reply could not be read as a result, there is no message in it to
                    // show, so the user gets the raw reply.
                    if (r.kind == TPutSqlReply::Failed)
                        throw TPostFailure{r.code == BridgeCode::NotRead ? reply : r.message};
                    // Attempts count from 1 and resend the same body: with three tries the batch
                    // goes out at attempts 1, 2 and 3, and the third fruitless answer ends the
                    // post with the rows kept.
                    const int tries = r.kind == TPutSqlReply::RetryBatch ? 3 : MaxUnknownReplyTries;
                    if (attempt < tries)
                        continue;
                    if (r.kind == TPutSqlReply::RetryBatch)
                        throw TPostFailure{r.message};
                    throw TPostFailure{
                        QStringLiteral("The bridge answered with the unknown code %1 %2 times: %3")
                            .arg(r.code)
                            .arg(tries)
                            .arg(r.message)};
                }
            }
        } catch (const TPostFailure& f) {
            lastResultStr_ = f.text;
            result = false;
        } catch (const TPostCancelled&) {
            lastResultStr_ = QStringLiteral("Operation canceled");
            result = false;
        } catch (const ETbBridgeAbort&) {
            // A cancel during a transfer arrives as this exception, one between requests as
            // TPostCancelled. Both stand ahead of the general handler, so that a cancel is not
            // logged as an error.
            lastResultStr_ = QStringLiteral("Operation canceled");
            result = false;
        } catch (const std::exception& e) {
            lastResultStr_ = QString::fromUtf8(e.what());
            LogException(e, kPostContext);
            result = false;
        }
    }
    BridgeLog(kPostContext, QStringLiteral("Finish Post Changes to Web..."));
    if (result)
        WriteProfileSetting(QStringLiteral("LastBridgeWriteOperation"),
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    return result;
}

}  // namespace tb
