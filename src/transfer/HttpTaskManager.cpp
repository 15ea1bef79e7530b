/*
 * Queues HTTP transfers to the shop's bridge and runs them on worker threads. The manager's
 * methods build a task and add it to the dispatcher's list, and the dispatcher starts up to
 * MaxWorkers workers and saves the queue file after changes. A worker gets a copy of the task's
 * data and keeps the outcome in its own fields. Its end is posted to the application's thread,
 * where the events are called and the task's status is set. Callers of immediate tasks poll for
 * the result meanwhile. A journal of uploads and a log of added tasks let a restart continue from
 * the last state.
 */
#include "transfer/HttpTaskManager.h"

#include "db/BridgeProfile.h"
#include "db/BridgeRequest.h"
#include "db/BridgeSessionKey.h"
#include "db/BridgeTypes.h"
#include "db/BridgeUrlBase.h"
#include "db/PHPBridge.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "foundation/PathUtils.h"
#include "platform/Exception.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/HttpQueueAddLog.h"
#include "transfer/ImageCache.h"
#include "transfer/TransferJournal.h"
#include "transfer/TransferQueueSource.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtCore/QtEndian>

#include <chrono>

namespace tb {

namespace {

// Runs AFn later on the thread of the application object, even when called from that same thread.
// Without an application object there is no event loop to post to, and AFn runs at once on the
// calling thread.
void postWorkerEnd(std::function<void()> AFn)
{
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        AFn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(AFn), Qt::QueuedConnection);
}

// The strict form, with the scheme at the start, is asked before an address is fetched.
// namesWebAddress accepts a scheme anywhere in the text, which also fits a list of addresses
// separated by "|".
bool isWebAddress(const QString& AText)
{
    return AText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || AText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// "Some web address" as the older queue files hold them: the text names one.
bool namesWebAddress(const QString& AText)
{
    return AText.contains(QLatin1String("http://"), Qt::CaseInsensitive)
        || AText.contains(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isPictureData(const QByteArray& AData)
{
    return GetImageFormatBySignature(AData) != TImageFormat::ifUnknown;
}

bool hasPictureExtension(const QString& AName)
{
    static const QStringList known = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("bmp"),
        QStringLiteral("webp")};
    return known.contains(QFileInfo(AName).suffix().toLower());
}

// The part after the last "." upper case when its last letter is, else lower.
QString normalizeExtensionCase(const QString& AUrl)
{
    const qsizetype dot = AUrl.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder or the host, and a dot at the very end has
    // nothing after it; both leave the address as it is.
    if (dot < 0 || dot < AUrl.lastIndexOf(QLatin1Char('/')) || dot + 1 >= AUrl.size())
        return AUrl;
    const QString ext = AUrl.mid(dot + 1);
    // The last letter decides for the whole extension: "a.jPG" becomes "a.JPG" and "a.Jpg" becomes
    // "a.jpg".
    return AUrl.left(dot + 1) + (ext.back().isUpper() ? ext.toUpper() : ext.toLower());
}

QString withExtension(const QString& APath, const QString& AExt)
{
    const QFileInfo info(APath);
    // Only the last suffix is replaced: "x/b.c.tmp" with ".png" becomes "x/b.c.png".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + AExt;
}

// The file-information request of an upload's address: the same bridge and
// parameters with task=file_info in place of task=file_upload and without
// the path, which APath receives. False for an address of another form.
bool fileInfoRequestOf(const QString& AUploadUrl, QString& AInfoUrl, QString& APath)
{
    const qsizetype query = AUploadUrl.indexOf(QLatin1Char('?'));
    if (query < 0)
        return false;
    bool upload = false;
    APath.clear();
    for (const auto& [name, value] : BridgeQueryFields(AUploadUrl)) {
        if (name == "task")
            upload = value == "file_upload";
        else if (name == "path")
            APath = QString::fromUtf8(value);
    }
    if (!upload || APath.isEmpty())
        return false;
    // The remaining pairs are copied as raw text, so their encoding and order stay as they were. A
    // query of "task=file_upload&path=x&id=1" becomes "task=file_info&id=1", and APath holds "x".
    QStringList kept;
    for (const QString& pair : AUploadUrl.mid(query + 1).split(QLatin1Char('&'))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        if (name == QLatin1String("task"))
            kept.append(QStringLiteral("task=file_info"));
        else if (name != QLatin1String("path") && !pair.isEmpty())
            kept.append(pair);
    }
    AInfoUrl = AUploadUrl.left(query + 1) + kept.join(QLatin1Char('&'));
    return true;
}

// The bytes are those of one task in the queue file. LoadFromFile relies on this when it puts a
// version number before the logged records and reads them as if they were a queue file.
QByteArray queueRecordOf(const THttpTaskItem& ATask)
{
    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    ATask.SaveToStream(buffer);
    return record;
}

// Returned by reference, so that HttpTaskManager can fill the slot and the manager's destructor
// can clear it.
TBaseHttpTaskManager*& instanceSlot()
{
    static TBaseHttpTaskManager* instance = nullptr;
    return instance;
}

}  // namespace

// --------------------------------------------------- THttpTaskExecuteThread

THttpTaskExecuteThread::THttpTaskExecuteThread(TInput AInput) : FInput(std::move(AInput)) { }

// The request is aborted before the join; otherwise the destructor could wait for as long as the
// read timeout.
THttpTaskExecuteThread::~THttpTaskExecuteThread()
{
    CloseSocket();
    Join();
}

void THttpTaskExecuteThread::Start(std::function<void(THttpTaskExecuteThread*)> AOnEnd)
{
    // A request that ends at once must not have its end handled (and the
    // worker freed) before FThread holds the thread: Execute waits for this.
    std::lock_guard lock(FStartCS);
    FOnEnd = std::move(AOnEnd);
    FThread = std::thread([this] { Execute(); });
}

void THttpTaskExecuteThread::CloseSocket()
{
    // Set before FHttp is looked at, while Execute publishes FHttp before it looks at FCancel.
    // Whichever side comes first, one of them sees the other, and the request is aborted.
    FCancel.store(true);
    // FHttp points to a local variable of Execute, which clears the pointer under this lock before
    // the object goes. Holding the lock keeps the object alive during Abort.
    std::lock_guard lock(FHttpCS);
    if (TKqHTTP* http = FHttp.load())
        http->Abort();
}

void THttpTaskExecuteThread::Join()
{
    // A thread cannot join itself, and after a first join the thread is no longer joinable, so
    // repeated calls do nothing.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void THttpTaskExecuteThread::Prepare(TKqHTTP& AHttp) const
{
    // The defaults come first, so that the task's own timeouts and TLS settings replace them.
    TKqHTTP::SetDefaultParams(AHttp);
    AHttp.SetConnectTimeout(FInput.ConnectTimeoutMs);
    AHttp.SetReadTimeout(FInput.ReadTimeoutMs);
    THTTPClientSettings settings;
    settings.SSLVersion = IntToSSLVersion(FInput.SSLVersion);
    settings.UseSNI = FInput.UseSNI;
    TKqHttpSetup setup = HttpSetupOf(settings, FInput.CaFile);
    AHttp.Setup(&setup);
}

// The body of the worker thread: sends the request, turns the reply into success or an error text,
// and then calls FOnEnd, after a failure as well. A std::exception from the request does not leave
// the thread; its text becomes the task's error message.
void THttpTaskExecuteThread::Execute()
{
    try {
        TKqHTTP http;
        Prepare(http);
        {
            std::lock_guard lock(FHttpCS);
            FHttp.store(&http);
        }
        // A cancel that came before FHttp was published found no request to abort, so it is made
        // good here.
        if (FCancel.load())
            http.Abort();
        QString reply;
        try {
            reply = ReplyOf(http);
        } catch (...) {
            // The exception is about to destroy http, so the pointer is taken back first;
            // CloseSocket must not find a dead object.
            std::lock_guard lock(FHttpCS);
            FHttp.store(nullptr);
            throw;
        }
        {
            std::lock_guard lock(FHttpCS);
            FHttp.store(nullptr);
        }
        // Nothing to read counts as success. ReplyOf returns an empty text on purpose for
        // downloads whose body is the file itself.
        if (reply.trimmed().isEmpty()) {
            FSuccessfulComplete = true;
        } else {
            // A code alone ("20") is no JSON object to the reply reader.
            const QString trimmed = reply.trimmed();
            bool bare = false;
            // A reply of "0" is taken as success and "20" as failure code 20; text that is no
            // number leaves bare false and goes to the JSON reader.
            const int bareCode = trimmed.toInt(&bare);
            const TBridgeResponse response = bare
                ? TBridgeResponse::Create(bareCode == 0 ? BridgeCode::Success : bareCode, {})
                : TBridgeResponse::ParseFromString(reply, BridgeCode::StatementFailed);
            FResponseCode = response.FResponseCode;
            if (FResponseCode == BridgeCode::Success) {
                FSuccessfulComplete = true;
                const QJsonDocument json = QJsonDocument::fromJson(reply.trimmed().toUtf8());
                const QJsonValue message =
                    json.isObject() ? json.object().value(QLatin1String("message")) : QJsonValue();
                // Only an array is of use here. For a file list each element becomes one line, a
                // string as it stands and an object as compact JSON; for file information the
                // whole array is kept as one JSON text. Other task types ignore it.
                if (message.isArray()) {
                    if (FInput.TaskType == TTaskType::ttFileList)
                        for (const QJsonValue& v : message.toArray())
                            FFileLines.append(v.isString()
                                    ? v.toString()
                                    : QString::fromUtf8(QJsonDocument(v.toObject())
                                                            .toJson(QJsonDocument::Compact)));
                    if (FInput.TaskType == TTaskType::ttSize)
                        FJsonResponse = QString::fromUtf8(
                            QJsonDocument(message.toArray()).toJson(QJsonDocument::Compact));
                }
            } else {
                // A failure without a message still gets a text, as the caller and the queue show
                // nothing else of it.
                FErrorMessage = response.FResponseMessage.isEmpty()
                    ? QStringLiteral("The bridge answered with code %1").arg(FResponseCode)
                    : response.FResponseMessage;
            }
        }
    } catch (const std::exception& E) {
        FSuccessfulComplete = false;
        FErrorMessage = ExceptionText(E);
    }
    {
        std::lock_guard started(FStartCS);
    }
    // The worker's last step. The end handler posted by the callback joins this thread before it
    // frees the object, so the return from here still finds the object alive.
    if (FOnEnd)
        FOnEnd(this);
}

// Returns the text that Execute judges as the bridge's answer, where an empty text means success.
// Raw bytes that a later step needs are left in FMemoryStream instead.
QString THttpTaskExecuteThread::ReplyOf(TKqHTTP& AHttp)
{
    switch (FInput.TaskType) {
    case TTaskType::ttUpLoad:
        return Upload(AHttp);
    case TTaskType::ttFileList:
        return QString::fromUtf8(BridgeSend(AHttp, FInput.Url));
    case TTaskType::ttSize: {
        TKqMultipartForm form;
        form.AddFormField(QStringLiteral("request"), FInput.JsonRequest.toUtf8());
        return QString::fromUtf8(BridgeSend(AHttp, FInput.Url, &form));
    }
    case TTaskType::ttDownLoad:
        FMemoryStream = BridgeSend(AHttp, FInput.Url);
        // A picture is taken as it is; anything else of an image task is
        // the bridge's answer. Other downloads are files as they came.
        if (FInput.IsImageTask && !isPictureData(FMemoryStream))
            return QString::fromUtf8(FMemoryStream);
        // The body stays in FMemoryStream, from which TaskEnded stores it; returned as text, a
        // file's content would be judged as a bridge reply.
        return {};
    default:
        // Deletions and custom calls answer in the bridge's reply form; an
        // empty body is the success of older bridges.
        FMemoryStream = BridgeSend(AHttp, FInput.Url);
        return QString::fromUtf8(FMemoryStream);
    }
}

// Prepares the file, sends it and returns the bridge's reply. Changes to the file name or the
// resize rule are not made on the queued task, which belongs to other threads, but kept in the
// worker's fields; onTerminateExecTaskItem carries them over for the next try.
QString THttpTaskExecuteThread::Upload(TKqHTTP& AHttp)
{
    QString local = FInput.LocalFileName;
    std::unique_ptr<TResizeRule> rule =
        FInput.ResizeRule.isEmpty() ? nullptr : TResizeRule::CreateFromString(FInput.ResizeRule);
    bool deleteAfter = FInput.DeleteAfterUpload;
    // A watermark is drawn on a local picture, so a web address is fetched into a temporary file
    // first. Without a watermark the address goes to the bridge as it is, and the rule is not
    // applied here.
    if (rule && rule->NeedDrawWatermark() && namesWebAddress(local)) {
        local = DownloadToTempFile(AHttp, local);
        FNewLocalFileName = local;
        deleteAfter = true;
    }
    if (rule && !namesWebAddress(local)) {
        // A scratch task that serves only to run the conversion; it takes over the rule, so rule
        // is empty from here on.
        THttpTaskItem converted;
        converted.SetLocalFileName(local)
            .SetDeleteAfterUpload(deleteAfter)
            .SetResizeRule(std::move(rule));
        converted.ConvertImageIfNeed();
        // A rule that is gone after the call shows that it was applied. RuleApplied then has it
        // removed from the queued task, so that a retry does not convert the converted file once
        // more.
        if (converted.ResizeRule() == nullptr) {
            FRuleApplied = true;
            FNewLocalFileName = converted.LocalFileName();
            local = converted.LocalFileName();
            deleteAfter = true;
        }
    }
    FNewDeleteAfterUpload = deleteAfter;
    if (local.isEmpty())
        throw EKqHttpError(QStringLiteral("The upload names no file"));
    TKqMultipartForm form;
    if (namesWebAddress(local)) {
        // The bridge fetches the first address itself.
        const QString first = local.split(QLatin1Char('|')).constFirst().trimmed();
        if (!isWebAddress(first))
            throw EKqHttpError(
                QStringLiteral("Only http:// and https:// addresses can be fetched: %1")
                    .arg(first));
        form.AddFormField(QStringLiteral("image_url"), first.toUtf8());
    } else {
        QFile file(local);
        if (!file.exists())
            throw EKqHttpError(QStringLiteral("The file to upload was not found: %1").arg(local));
        if (!file.open(QIODevice::ReadOnly))
            throw EKqHttpError(QStringLiteral("The file to upload cannot be read: %1 (%2)")
                                   .arg(local, file.errorString()));
        const QByteArray bytes = file.readAll();
        // Taken from the bytes after the conversion, as these are what the bridge will store and
        // what a later try has to compare with.
        const TTransferJournal::TSentFile sending = TTransferJournal::DescribeBytes(bytes);
        // An earlier try may have been stored without its reply arriving:
        // the same bytes there are not sent again.
        if (FInput.AskStoredFirst) {
            QString refused;
            if (StoredAlready(AHttp, sending, refused)) {
                FAlreadyStored = true;
                // Execute reads this bare code as success, so a skipped upload ends in the same
                // way as a sent one; FAlreadyStored tells them apart for the log.
                return QString::number(BridgeCode::Success);
            }
            // A refused key: renewed, the next try asks again.
            if (!refused.isEmpty())
                return refused;
        }
        // Noted before the request goes out, so that a restart asks first.
        if (FInput.Journal != nullptr)
            FInput.Journal->NoteSending(
                FInput.JournalID, sending, TTransferJournal::TNoteSync::Soon);
        form.AddFile(QStringLiteral("file"), QFileInfo(local).fileName(), bytes);
    }
    const QString reply = QString::fromUtf8(BridgeSend(AHttp, FInput.Url, &form));
    // Reached only when BridgeSend returned a reply. If it throws, the flag stays false and the
    // journal keeps its note, since the bridge may have stored the file all the same; the next try
    // then asks first.
    FUploadAnswered = true;
    return reply;
}

// Whether the bridge holds the upload's target with exactly these bytes: its
// file information answers the size and, where it can, the SHA-256 (older
// bridges give no digest; the size decides then). A reply that is no such
// answer (an HTTP error too) means no; a request that gets no answer throws,
// and the task is tried again. A refused session key is no answer either:
// ARefused receives the reply, the try fails with it.
bool THttpTaskExecuteThread::StoredAlready(
    TKqHTTP& AHttp, const TTransferJournal::TSentFile& AFile, QString& ARefused)
{
    QString infoUrl, path;
    // An upload address without a path or with another task cannot be asked about; the file is
    // then simply sent.
    if (!fileInfoRequestOf(FInput.Url, infoUrl, path))
        return false;
    TFileInfoRootRequestObj request;
    request.FDetails.FSize = true;
    request.FDetails.FSha256 = true;
    request.AddPath(path);
    TKqMultipartForm form;
    form.AddFormField(QStringLiteral("request"), request.ToJsonString().toUtf8());
    QByteArray body;
    try {
        body = BridgeSend(AHttp, infoUrl, &form).trimmed();
    } catch (const EKqHttpProtocolError&) {
        // Answered with an HTTP error (a bridge without file information).
        return false;
    }
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const int code = reply.value(QLatin1String("response_code")).toInt();
    // A refused key is handed back besides the "no", so that Upload returns it as the reply of
    // this try and the key is renewed. Sending the file with the same key would be pointless.
    if (code == BridgeCode::SessionKeyRejected)
        ARefused = QString::fromUtf8(body);
    if (code != BridgeCode::Success)
        return false;
    // One path was asked for, so the first element is its answer. With no array, or an empty one,
    // this gives an empty object, which fails the "exists" test below.
    const QJsonObject item = reply.value(QLatin1String("message")).toArray().at(0).toObject();
    // A missing size reads as -1, which no real file has, so it never passes for a match.
    if (!item.value(QLatin1String("exists")).toBool()
        || item.value(QLatin1String("size")).toInteger(-1) != AFile.size)
        return false;
    const QJsonValue digest = item.value(QLatin1String("sha256"));
    // Only an absent digest lets the size decide alone. One that is present but empty or not a
    // text differs from the file's digest and means no.
    return digest.isUndefined()
        || QByteArray::fromHex(digest.toString().toLatin1()) == AFile.digest;
}

// Tries the addresses of a "|" list in order and returns the name of a temporary file with the
// first content it could fetch and write. When none works it throws the last error; the earlier
// ones are lost.
QString THttpTaskExecuteThread::DownloadToTempFile(TKqHTTP& AHttp, const QString& ASources)
{
    QStringList urls;
    for (const QString& part : ASources.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            urls.append(part.trimmed());
    if (urls.isEmpty())
        throw EKqHttpError(QStringLiteral("The upload names no address"));
    QString ext = QLatin1Char('.') + QFileInfo(QUrl(urls.first()).path()).suffix();
    // The length includes the dot: ".jpeg" has 5 characters and is kept, while a lone "." or a
    // longer ending becomes ".tmp".
    if (ext.size() > 5 || ext.size() < 2)
        ext = QStringLiteral(".tmp");
    QString temp = CreateTempFileName(QStringLiteral("pic"));
    // The file of that name is removed because the picture gets its own extension, and with it
    // another file name.
    QFile::remove(temp);
    temp = withExtension(temp, ext);
    QString lastError;
    for (const QString& url : urls) {
        if (!isWebAddress(url)) {
            lastError =
                QStringLiteral("Only http:// and https:// addresses can be fetched: %1").arg(url);
            continue;
        }
        // The second attempt uses the extension in uniform case, as "a.Jpg" and "a.jpg" are
        // different files to many servers. Where the case was uniform already, it is a plain
        // repeat.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Stands outside the try block, so that a cancel leaves the method at once instead of
            // being noted as one more failed address.
            if (FCancel.load())
                throw EKqHttpAborted();
            try {
                const QString address = attempt == 0 ? url : normalizeExtensionCase(url);
                const QByteArray data = AHttp.Get(NormalizeUrl(address));
                QFile file(temp);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    || file.write(data) != data.size())
                    throw EKqHttpError(QStringLiteral("Cannot write %1").arg(temp));
                return temp;
            } catch (const std::exception& E) {
                lastError = ExceptionText(E);
            }
        }
    }
    QFile::remove(temp);
    throw EKqHttpError(lastError);
}

// --------------------------------------------------- THttpTaskManagerThread

THttpTaskManagerThread::THttpTaskManagerThread(
    IHttpTaskManager* AHttpTaskManager, QString AQueueFile)
    : FHttpTaskManager(AHttpTaskManager), FQueueFile(std::move(AQueueFile)),
      FConfigList(AHttpTaskManager), FAlive(std::make_shared<std::atomic<bool>>(true))
{
    const QFileInfo queueFile(FQueueFile);
    FJournal = std::make_unique<TTransferJournal>(queueFile.absolutePath(), JournalFileName);
    // The name follows the queue file: "http_tasks.dat" gives "http_tasks_added.dat" in the same
    // folder.
    FAddLog = std::make_unique<THttpQueueAddLog>(queueFile.absolutePath() + QLatin1Char('/')
        + queueFile.completeBaseName() + QStringLiteral("_added.dat"));
    // Loaded before the thread runs: a task queued at once joins the loaded ones.
    const bool loaded = LoadFromFile();
    // The file written at once without the confirmed uploads lets the
    // journal forget them, and with the logged tasks empties the add log.
    if (loaded && (!FJournal->NotedIDs().isEmpty() || FAddLog->EntryCount() > 0))
        SaveToFile();
    // Started after the list, the journal and the add log are in place, since the dispatcher uses
    // them from its first tick.
    FThread = std::thread([this] { Execute(); });
}

THttpTaskManagerThread::~THttpTaskManagerThread()
{
    // Ends already posted to the application's thread check this flag and then do nothing, so none
    // of them touches the object after it is gone.
    FAlive->store(false);
    FTerminated.store(true);
    FWake.notify_all();
    // The dispatcher is joined before the workers are collected; otherwise it could start another
    // one after the swap.
    if (FThread.joinable())
        FThread.join();
    std::vector<std::unique_ptr<THttpTaskExecuteThread>> workers;
    {
        std::lock_guard lock(FExecThreadsCS);
        // Swapped out, so that the joins below run without holding FExecThreadsCS.
        workers.swap(FExecThreads);
    }
    // Their tasks stay running, so the file written below keeps them.
    for (auto& worker : workers)
        worker->CloseSocket();
    // Every request is aborted before the first join, so the wait is that of the slowest worker
    // and not the sum of them.
    for (auto& worker : workers)
        worker->Join();
    // The last save holds the running tasks too: only a change is written.
    if (FConfigList.ChangeCount() != FSavedChange)
        SaveToFile();
}

void THttpTaskManagerThread::AddHttpTask(std::unique_ptr<THttpTaskItem> ATask)
{
    ATask->TakeAuthOutOfPath();
    // Filled in before the record is taken, so that the logged copy and the queued task name the
    // same configuration. The name is also part of the journal ID.
    if (ATask->ConfigName().isEmpty())
        ATask->SetConfigName(FHttpTaskManager->GetCurrentConfigName());
    {
        // Covers both the log entry and the list. SaveToFile takes its data and its checkpoint
        // under the same lock; a save between the two steps would put the checkpoint after a task
        // that its data lacks, and a restart would skip that task.
        std::lock_guard lock(FAddCS);
        // On the disk for a killed program before the caller goes on (file
        // information tasks are never stored).
        if (ATask->TaskType() != TTaskType::ttSize)
            FAddLog->AppendTask(queueRecordOf(*ATask));
        // A failed log write does not stop the task: it is queued all the same and goes into the
        // queue file with the next save.
        FConfigList.AddTaskToConfig(std::move(ATask));
    }
    // Saves the new task the wait for the next tick.
    FWake.notify_all();
}

// Hands a result out once: it is removed with the call, and a second call for the same ID returns
// false. False also means that the task has not ended yet.
bool THttpTaskManagerThread::GetImmediateTaskResult(qint32 ATaskID, TFTPTaskResultRec& AResult)
{
    std::lock_guard lock(FImmediateResultCS);
    auto it = FResultImmediate.find(ATaskID);
    if (it == FResultImmediate.end())
        return false;
    AResult = it->second;
    FResultImmediate.erase(it);
    return true;
}

void THttpTaskManagerThread::AddImmediateResult(
    qint32 ATaskID, bool ASuccessful, const QString& AErrorMessage)
{
    std::lock_guard lock(FImmediateResultCS);
    // A cancelled task has no one waiting for it, so its result is dropped and the mark removed.
    // Otherwise results would pile up in the map.
    if (FAbandoned.erase(ATaskID) == 0)
        FResultImmediate[ATaskID] = TFTPTaskResultRec::Create(ASuccessful, AErrorMessage);
}

// Gives up the wait for an immediate task and aborts its request if a worker is running it. The
// task is not taken out of the list here; that is left to the handling of the worker's end.
void THttpTaskManagerThread::CancelTask(qint32 ATaskID)
{
    {
        // Nobody collects its result any more.
        std::lock_guard lock(FImmediateResultCS);
        FResultImmediate.erase(ATaskID);
        FAbandoned.insert(ATaskID);
    }
    std::lock_guard lock(FExecThreadsCS);
    for (auto& worker : FExecThreads)
        if (worker->TaskID() == ATaskID)
            worker->CloseSocket();
}

int THttpTaskManagerThread::RunningWorkers() const
{
    std::lock_guard lock(FExecThreadsCS);
    return static_cast<int>(FExecThreads.size());
}

// Identifies an upload by what it sends and where, not by its task ID, so that the same upload is
// found again in the journal after a restart. It changes with the local file name, so it has to be
// taken before a retry's new name is set.
qint32 THttpTaskManagerThread::UploadJournalID(const THttpTaskItem& ATask)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& part :
        {ATask.ConfigName(), ATask.StoredHttpPath(), ATask.LocalFileName()}) {
        hash.addData(part.toUtf8());
        // The zero byte ends each part; without it "ab" + "c" and "a" + "bc" would give the same
        // hash.
        hash.addData(QByteArrayView("\0", 1));
    }
    return qFromLittleEndian<qint32>(hash.result().constData());
}

void THttpTaskManagerThread::NoteUploadConfirmed(const THttpTaskItem& ATask)
{
    FJournal->NoteFinished(UploadJournalID(ATask));
}

// Writes the queue in a fixed order: data and checkpoint together, the log synced, the queue file
// replaced, the log emptied, and the journal trimmed last. A stop between two steps leaves either
// the old file with its log or the new file with a checkpoint that matches it.
void THttpTaskManagerThread::SaveToFile()
{
    std::lock_guard lock(FSaveLoadCS);
    try {
        // Read before the data is taken. A change made during the save then leaves the counter
        // different from FSavedChange, and Execute saves again.
        const quint64 change = FConfigList.ChangeCount();
        // What the journal has noted is still needed only for the uploads
        // this file holds; the rest goes once the file is written.
        QSet<qint32> held;
        const QList<qint32> noted = FJournal->NotedIDs();
        QByteArray data;
        qint64 logMark = 0;
        {
            // Keeps AddHttpTask out while the data and its checkpoint are made, so every logged
            // task before the checkpoint is in the data.
            std::lock_guard add(FAddCS);
            data = FConfigList.SaveToBytes([&](const THttpTaskItem& ATask) {
                if (ATask.TaskType() == TTaskType::ttUpLoad)
                    held.insert(UploadJournalID(ATask));
            });
            logMark = FAddLog->Checkpoint(data);
        }
        // The checkpoint on the disk before the file it names.
        FAddLog->Sync();
        QDir().mkpath(QFileInfo(FQueueFile).absolutePath());
        // Replaces the old file only on commit, so a failed or interrupted write leaves the
        // earlier queue file as it was.
        QSaveFile file(FQueueFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            WriteLog(QStringLiteral("Cannot write %1: %2").arg(FQueueFile, file.errorString()),
                QStringLiteral("THttpTaskManagerThread.SaveToFile"));
            // FSavedChange stays as it is, so the dispatcher tries again after the save interval.
            // The log is not emptied either, and its new checkpoint matches no file.
            return;
        }
        FSavedChange = change;
        FAddLog->Written(logMark);
        // Notes made after the list was read are of uploads the file still
        // holds as running; they go at a later save.
        QList<qint32> done;
        // With notes 5 and 8 in the journal and only 8 among the uploads saved, 5 is forgotten.
        for (qint32 id : noted)
            if (!held.contains(id))
                done.append(id);
        if (!done.isEmpty())
            FJournal->Forget(done);
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("THttpTaskManagerThread.SaveToFile"));
    }
}

// Rebuilds the list from the queue file and then from the add log. Returns false only for a file
// of a newer version, which the constructor then does not overwrite with its first save.
bool THttpTaskManagerThread::LoadFromFile()
{
    std::lock_guard lock(FSaveLoadCS);
    try {
        QFile file(FQueueFile);
        QByteArray data;
        if (file.exists() && file.size() > 0) {
            if (!file.open(QIODevice::ReadOnly))
                return true;
            data = file.readAll();
            file.close();
        }
        if (data.size() >= 4
            && qFromLittleEndian<qint32>(data.constData()) > HttpQueueFileVersion) {
            WriteLog(QStringLiteral("%1 is of a newer version and was not read").arg(FQueueFile),
                QStringLiteral("THttpTaskManagerThread.LoadFromFile"));
            return false;
        }
        // The file stays until the next save replaces it with the queue.
        int confirmed = 0;
        // Called for each stored task: an upload that the journal knows as finished is left out,
        // so it is not sent a second time. The filter serves both the file and the log.
        const auto keep = [&](const THttpTaskItem& ATask) {
            if (ATask.TaskType() != TTaskType::ttUpLoad
                || !FJournal->IsFinished(UploadJournalID(ATask)))
                return true;
            ++confirmed;
            return false;
        };
        FConfigList.LoadFromBytes(data, keep);
        // Then the tasks queued after the file was written.
        const QList<QByteArray> added = FAddLog->Pending(data);
        if (!added.isEmpty()) {
            // The logged records have no header of their own. With the version number in front
            // they have the form of a queue file, and the same reader takes them.
            QByteArray records(4, Qt::Uninitialized);
            qToLittleEndian<qint32>(HttpQueueFileVersion, records.data());
            for (const QByteArray& record : added)
                records += record;
            const int replayed = FConfigList.LoadFromBytes(records, keep);
            WriteLog(QStringLiteral("%1 tasks queued after %2 was written were taken from %3")
                         .arg(replayed)
                         .arg(FQueueFile, FAddLog->FilePath()),
                QStringLiteral("THttpTaskManagerThread.LoadFromFile"));
        }
        FSavedChange = 0;
        if (confirmed > 0)
            WriteLog(QStringLiteral("%1 uploads the bridge had confirmed were left out of %2")
                         .arg(confirmed)
                         .arg(FQueueFile),
                QStringLiteral("THttpTaskManagerThread.LoadFromFile"));
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("THttpTaskManagerThread.LoadFromFile"));
    }
    return true;
}

// The dispatcher's loop: waits for a wake-up or a tick, syncs the add log, saves a changed queue
// and then fills the free worker places. It sends nothing itself, but a session key that has to be
// fetched for a task can hold it up.
void THttpTaskManagerThread::Execute()
{
    auto lastSave = std::chrono::steady_clock::now();
    auto lastSync = lastSave;
    while (!FTerminated.load()) {
        {
            std::unique_lock lock(FWakeCS);
            // The timeout matters as much as the notification: one that is sent while the loop is
            // busy is not seen, and the task then waits one tick at most.
            FWake.wait_for(lock, std::chrono::milliseconds(TickMs));
        }
        if (FTerminated.load())
            break;
        const auto now = std::chrono::steady_clock::now();
        // One sync a tick for every task added since the last: a burst of
        // adds, each of which wakes the dispatcher, is not slowed by a sync
        // after each of them.
        if (now - lastSync >= std::chrono::milliseconds(TickMs)) {
            FAddLog->Sync();
            lastSync = now;
        }
        // A queue that keeps changing is written once per interval. The time is noted after a
        // failed save too, so a full disk is not tried at every tick.
        if (FConfigList.ChangeCount() != FSavedChange
            && now - lastSave >= std::chrono::milliseconds(SaveIntervalMs)) {
            SaveToFile();
            lastSave = now;
        }
        // Takes tasks until the places are full or none is ready, so one wake-up is enough for a
        // whole burst.
        while (!FTerminated.load() && RunningWorkers() < MaxWorkers) {
            THttpTaskItem* task = FConfigList.GetTaskItemToExecute();
            if (task == nullptr)
                break;
            StartWorker(*task);
        }
    }
}

// Copies what the worker needs out of the task, adds the key and the connection settings, and
// starts the thread. The worker never touches the task itself, which the list may change or save
// in the meantime.
void THttpTaskManagerThread::StartWorker(THttpTaskItem& ATask)
{
    // The task is running: only its worker's end changes or removes it.
    THttpTaskExecuteThread::TInput input;
    input.TaskID = ATask.TaskID();
    input.ConfigName = ATask.ConfigName();
    bool inclKey = false;
    FConfigList.WithExecuteTask(input.ConfigName, input.TaskID, [&](THttpTaskItem& ATaskItem) {
        input.TaskType = ATaskItem.TaskType();
        input.TaskPriority = ATaskItem.TaskPriority();
        input.Url = ATaskItem.StoredHttpPath();
        inclKey = ATaskItem.InclSessionKey();
        input.LocalFileName = ATaskItem.LocalFileName();
        input.DeleteAfterUpload = ATaskItem.DeleteAfterUpload();
        input.IsImageTask = ATaskItem.IsImageTask();
        input.ResizeRule =
            ATaskItem.ResizeRule() ? ATaskItem.ResizeRule()->SaveToString() : QString();
        input.JsonRequest = ATaskItem.JsonRequest();
        input.Bookmark = ATaskItem.Bookmark();
        if (input.TaskType == TTaskType::ttUpLoad)
            input.JournalID = UploadJournalID(ATaskItem);
    });
    if (input.TaskType == TTaskType::ttUpLoad) {
        input.Journal = FJournal.get();
        // A note of an earlier sending exists when that try got no clear answer or the program
        // stopped during it. Only then is the extra request worth its time.
        input.AskStoredFirst = FJournal->SentFile(input.JournalID).has_value();
    }
    // The key outside the queue's lock: a renewal may hold the key's lock
    // for a request.
    if (inclKey) {
        input.UsedKey = GetBridgeSessionKey().GetSessionKey(input.ConfigName);
        // Only the worker's copy of the address gets the key. The task keeps its stored path, so
        // each try takes the key that is valid then, and UploadJournalID does not change with it.
        input.Url = THttpTaskItem::HttpPathWithKey(input.Url, input.UsedKey);
        // A bridge of its own (no cloud connector's key): the profile's
        // credentials hash, which BridgeSend signs with and never sends.
        if (input.UsedKey.isEmpty())
            if (const auto profile = BridgeProfiles()->ByName(input.ConfigName);
                profile && !profile->IsCloud && !profile->BridgeLogin.isEmpty())
                input.Url = THttpTaskItem::HttpPathWithAuth(input.Url, QStringLiteral("hash"),
                    TBridgeUrlBase::GenerateBridgeHash(profile->BridgeLogin,
                        profile->BridgePassword, StrToAuthHash(profile->BridgeAuthHash)));
    }
    // Comes last, so that the manager's settings apply whatever was filled in above. It runs on
    // the dispatcher's thread.
    if (PrepareInput)
        PrepareInput(input);
    auto worker = std::make_unique<THttpTaskExecuteThread>(std::move(input));
    THttpTaskExecuteThread* raw = worker.get();
    {
        // Put in the list before Start: the handler of the worker's end looks it up there, and a
        // request that ends at once would not be found.
        std::lock_guard lock(FExecThreadsCS);
        FExecThreads.push_back(std::move(worker));
    }
    // A shared copy that outlives this object. It is checked on the worker's thread and once more
    // when the posted call runs, as the object may be destroyed between the two.
    std::shared_ptr<std::atomic<bool>> alive = FAlive;
    raw->Start([this, alive](THttpTaskExecuteThread* AWorker) {
        if (!alive->load())
            return;
        postWorkerEnd([this, alive, AWorker] {
            if (alive->load())
                onTerminateExecTaskItem(AWorker);
        });
    });
}

// Finishes a task after its worker: stores the outcome, calls the events, updates the journal and
// the session key, and only then sets the status. With an application object it runs on that
// object's thread, so the events do too.
void THttpTaskManagerThread::onTerminateExecTaskItem(THttpTaskExecuteThread* AWorker)
{
    std::unique_ptr<THttpTaskExecuteThread> worker;
    {
        std::lock_guard lock(FExecThreadsCS);
        for (auto it = FExecThreads.begin(); it != FExecThreads.end(); ++it)
            if (it->get() == AWorker) {
                // Taking the worker out frees its place for the dispatcher and makes this method
                // its owner. A worker that is no longer in the list has been taken by the
                // destructor, and nothing is done.
                worker = std::move(*it);
                FExecThreads.erase(it);
                break;
            }
    }
    if (!worker)
        return;
    // Waits for the thread's last instructions after the callback; from here on its fields are
    // read without a lock.
    worker->Join();
    const auto& in = worker->Input();
    try {
        THttpTaskEvent onTerminate, onError;
        QStringList* fileList = nullptr;
        bool found =
            FConfigList.WithExecuteTask(in.ConfigName, in.TaskID, [&](THttpTaskItem& ATask) {
                // The events are only copied here and called after WithExecuteTask has returned,
                // so a handler can use the queue itself.
                onTerminate = ATask.OnTerminate();
                onError = ATask.OnError();
                fileList = ATask.FileList();
                if (!worker->JsonResponse().isEmpty())
                    ATask.SetJsonResponse(worker->JsonResponse());
                // Stores the download or notes the upload while the task still has its old file
                // name, on which the journal ID depends.
                if (OnTaskEnded)
                    OnTaskEnded(*worker, ATask);
            });
        if (found) {
            // Filled before the immediate result is published below, so GetFileList finds its list
            // complete when its wait ends.
            if (fileList != nullptr)
                fileList->append(worker->FileLines());
            const THttpTaskEvent& handler = worker->SuccessfulComplete() ? onTerminate : onError;
            if (handler) {
                // A handler that throws is only logged; the status below must still be set, or the
                // task would count as running for good.
                try {
                    handler.Proc(worker.get());
                } catch (const std::exception& E) {
                    WriteLog(ExceptionText(E),
                        QStringLiteral("THttpTaskManagerThread.onTerminateExecTaskItem"));
                }
            }
            // A refused upload is not on the shop: its retry need not ask.
            if (in.TaskType == TTaskType::ttUpLoad && worker->UploadAnswered()
                && !worker->SuccessfulComplete())
                FJournal->Forget({in.JournalID});
            // Renewed before the task can wait again: its retry must not
            // take the refused key.
            if (worker->ResponseCode() == BridgeCode::SessionKeyRejected && RenewSessionKey)
                RenewSessionKey(in.ConfigName, in.UsedKey);
            // Set last, as the task may be taken up again from here on. The changes passed along
            // prepare its next try: the converted or fetched file in place of the original, and no
            // rule that was already applied.
            FConfigList.SetStatusForExecutedTask(in.ConfigName, in.TaskID,
                worker->SuccessfulComplete(), worker->ErrorMessage(), [&](THttpTaskItem& ATask) {
                    if (!worker->NewLocalFileName().isEmpty()) {
                        ATask.SetLocalFileName(worker->NewLocalFileName());
                        ATask.SetDeleteAfterUpload(true);
                    }
                    if (worker->RuleApplied())
                        ATask.SetResizeRule(nullptr);
                    if (worker->DoNotRetry())
                        ATask.IncCurrTry(ATask.MaxTry());
                });
        }
        // Published after the status, so a caller whose wait ends finds the task already settled
        // in the queue.
        if (in.TaskPriority == TTaskPriority::ttpImmediate && in.TaskID > 0)
            AddImmediateResult(in.TaskID, worker->SuccessfulComplete(), worker->ErrorMessage());
    } catch (const std::exception& E) {
        WriteLog(
            ExceptionText(E), QStringLiteral("THttpTaskManagerThread.onTerminateExecTaskItem"));
    }
    // A worker place is free, so the dispatcher looks for the next task at once.
    FWake.notify_all();
}

// ----------------------------------------------------- TBaseHttpTaskManager

QString TBaseHttpTaskManager::DefaultQueueFile()
{
    return GetUserDataDir(true) + QStringLiteral("http_tasks.dat");
}

// Builds the dispatcher, gives it the hooks it calls back for settings, results and key renewal,
// and then registers the queue as a transfer source. An empty file name selects the default queue
// file.
TBaseHttpTaskManager::TBaseHttpTaskManager(const QString& AQueueFile)
{
    FThread = std::make_unique<THttpTaskManagerThread>(
        this, AQueueFile.isEmpty() ? DefaultQueueFile() : AQueueFile);
    FThread->PrepareInput = [this](
                                THttpTaskExecuteThread::TInput& AInput) { PrepareInput(AInput); };
    FThread->OnTaskEnded = [this](THttpTaskExecuteThread& AWorker, THttpTaskItem& ATask) {
        TaskEnded(AWorker, ATask);
    };
    // Once per refused key: the workers that sent the same key at the same
    // time find it renewed already. A refused key is no key to keep, however
    // fresh it is.
    FThread->RenewSessionKey = [](const QString& AConfigName, const QString& AUsedKey) {
        TBridgeSessionKey& keys = GetBridgeSessionKey();
        // Example: two workers are refused with key A. The first end replaces it by B; the second
        // finds B where it used A and leaves it alone.
        if (keys.GetSessionKey(AConfigName) != AUsedKey)
            return;
        keys.ClearCachedSessionKey(AConfigName);
        keys.UpdateSessionKey(AConfigName);
    };
    FQueueSource = std::make_unique<THttpQueueSource>(*this);
    RegisterTransferQueueSource(FQueueSource.get());
}

TBaseHttpTaskManager::~TBaseHttpTaskManager()
{
    *FAlive = false;
    // Taken off the register before the dispatcher is destroyed, since the source reads the queue
    // through this manager.
    UnregisterTransferQueueSource(FQueueSource.get());
    try {
        // Joins the threads and writes a changed queue, so it may take a moment.
        FThread.reset();
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TBaseHttpTaskManager.Destroy"));
    }
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
}

// A callback set for this manager has precedence over the program's settings. Without either the
// name is empty.
QString TBaseHttpTaskManager::GetCurrentConfigName()
{
    if (FCurrentConfigName)
        return FCurrentConfigName();
    return ManagerSettingsAssigned() ? ManagerSettings().CurrentConfigName() : QString();
}

void TBaseHttpTaskManager::PrepareInput(THttpTaskExecuteThread::TInput& AInput) const
{
    // Defaults of 30 seconds to connect and 10 minutes to read. A profile replaces only the read
    // timeout, given in seconds: 120 becomes 120000 ms, and 0 keeps the default.
    AInput.CaFile = FCaFile;
    AInput.ConnectTimeoutMs = 30000;
    AInput.ReadTimeoutMs = 600000;
    if (auto profiles = BridgeProfiles()) {
        if (auto profile = profiles->ByName(AInput.ConfigName)) {
            if (profile->BridgeConnectionTimeout > 0)
                AInput.ReadTimeoutMs = profile->BridgeConnectionTimeout * 1000;
            AInput.SSLVersion = SSLVersionToInt(profile->HTTPSettings.SSLVersion);
            AInput.UseSNI = profile->HTTPSettings.UseSNI;
        }
    }
}

// Stores a finished download or settles a confirmed upload. It is called while the list holds the
// task for the caller, before the events; a failed task changes nothing here.
void TBaseHttpTaskManager::TaskEnded(THttpTaskExecuteThread& AWorker, THttpTaskItem& ATask)
{
    if (!AWorker.SuccessfulComplete())
        return;
    const QByteArray& body = AWorker.MemoryStream();
    const QString& local = ATask.LocalFileName();
    // An image task can succeed with a body that is no picture, for instance a success reply of
    // the bridge. Such a body must not end up in the cache or the file.
    if (ATask.TaskType() == TTaskType::ttDownLoad && !local.isEmpty()
        && (!ATask.IsImageTask() || isPictureData(body))) {
        try {
            if (ATask.SaveOperation() == THttpFileSaveOperation::hfsoCache) {
                ImageCache().AddImageToList(local, body, true);
            } else if (ATask.SaveOperation() == THttpFileSaveOperation::hfsoSave) {
                QDir().mkpath(QFileInfo(local).absolutePath());
                // An existing file is replaced only once the whole body is written.
                QSaveFile file(local);
                if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
                    file.commit();
            }
        } catch (const std::exception& E) {
            WriteLog(
                ExceptionText(E), QStringLiteral("THttpTaskManagerThread.onTerminateExecTaskItem"));
        }
    }
    if (ATask.TaskType() == TTaskType::ttUpLoad) {
        // The one place where a confirmed bridge upload is known: the
        // journal has it on the disk before the task leaves the queue, so a
        // restart sends it no more.
        FThread->NoteUploadConfirmed(ATask);
        if (AWorker.AlreadyStored())
            WriteLog(QStringLiteral("Already on the shop \"%1\": not sent again")
                         .arg(ATask.StoredHttpPath()),
                QStringLiteral("THttpTaskExecuteThread.Upload"));
        if (FOnUploadConfirmed)
            FOnUploadConfirmed(ATask);
        // The file that was really sent: the worker's fetched or converted one if there is one,
        // else the task's own.
        const QString sent =
            AWorker.NewLocalFileName().isEmpty() ? local : AWorker.NewLocalFileName();
        // A file reported by the worker is removed even if the caller did not ask for deletion. A
        // web address names nothing on this disk.
        if ((ATask.DeleteAfterUpload() || !AWorker.NewLocalFileName().isEmpty())
            && !namesWebAddress(sent))
            QFile::remove(sent);
    }
}

QList<THttpConfigSnapshot> TBaseHttpTaskManager::Snapshot() const
{
    return FThread->Queues().Snapshot();
}

void TBaseHttpTaskManager::DeleteTaskWithID(qint32 ATaskID, const QString& AConfigName)
{
    DeleteTaskIDs({ATaskID}, AConfigName);
}

void TBaseHttpTaskManager::DeleteTaskIDs(const QList<qint32>& ATaskIDs, const QString& AConfigName)
{
    // A blank name stands for the current configuration, here and in DeleteAllTasks.
    const QString name = AConfigName.trimmed().isEmpty() ? GetCurrentConfigName() : AConfigName;
    FThread->Queues().DeleteTasks(name, &ATaskIDs);
}

void TBaseHttpTaskManager::DeleteAllTasks(const QString& AConfigName)
{
    const QString name = AConfigName.trimmed().isEmpty() ? GetCurrentConfigName() : AConfigName;
    FThread->Queues().DeleteTasks(name, nullptr);
}

void TBaseHttpTaskManager::RestartUncompletedTasks(const QList<qint32>& ATaskIDs)
{
    FThread->Queues().RestartTasks(&ATaskIDs);
}

void TBaseHttpTaskManager::RestartAllUncompletedTasks()
{
    FThread->Queues().RestartTasks(nullptr);
}

void TBaseHttpTaskManager::ClearEventsProc(const void* AOwner)
{
    FThread->Queues().ClearEvents(AOwner);
}

std::unique_ptr<THttpTaskItem> TBaseHttpTaskManager::NewTask()
{
    auto task = std::make_unique<THttpTaskItem>();
    task->SetTaskID(GetNextTaskID());
    return task;
}

// Adds the task and, for an immediate one, waits for its end. For other priorities a successful
// result says only that the task was queued, not that it was carried out.
TFTPTaskResultRec TBaseHttpTaskManager::Queue(std::unique_ptr<THttpTaskItem> ATask)
{
    // ID and priority are read before the move, after which ATask is empty.
    const qint32 id = ATask->TaskID();
    const TTaskPriority priority = ATask->TaskPriority();
    FThread->AddHttpTask(std::move(ATask));
    return WaitImmediateTaskResult(id, priority);
}

TFTPTaskResultRec TBaseHttpTaskManager::WaitImmediateTaskResult(
    qint32 ATaskID, TTaskPriority APriority)
{
    TFTPTaskResultRec result = TFTPTaskResultRec::Create(true, {});
    if (ATaskID < 0 || APriority != TTaskPriority::ttpImmediate)
        return result;
    IFTPManagerUi* ui = FTPManagerUi();
    if (ui != nullptr)
        ui->BeginWait(QStringLiteral("Waiting for the shop's web server..."), true);
    // The event loop below can run code that destroys this manager. The shared flag survives that,
    // and it is asked before any member is used again.
    const std::shared_ptr<bool> alive = FAlive;
    for (;;) {
        QThread::msleep(25);
        // The end of a worker is posted to the application's thread. A caller waiting on that
        // thread has to process its events, or the result would never arrive.
        QCoreApplication::processEvents();
        if (!*alive) {
            result =
                TFTPTaskResultRec::Create(false, QStringLiteral("The transfer queue was closed"));
            break;
        }
        // Asked before the cancel button, so a task that has just ended keeps its real result.
        if (FThread->GetImmediateTaskResult(ATaskID, result))
            break;
        if (ui != nullptr && ui->WaitCancelled()) {
            FThread->CancelTask(ATaskID);
            result = TFTPTaskResultRec::Create(false, QStringLiteral("Cancelled"));
            break;
        }
    }
    if (ui != nullptr)
        ui->EndWait();
    return result;
}

// The failed result made at the start is returned for a blank address and after an exception,
// which is only logged. The upload, delete and refresh methods below do the same, the delete with
// a text for the blank address.
TFTPTaskResultRec TBaseHttpTaskManager::AddCustomTask(const QString& AHttpUrl,
    TTaskPriority APriority, THttpTaskEvent AOnTaskFinishEvent, bool AInclSessionKey)
{
    TFTPTaskResultRec result = TFTPTaskResultRec::Create(false, {});
    try {
        if (AHttpUrl.trimmed().isEmpty())
            return result;
        auto task = NewTask();
        task->SetTaskType(TTaskType::ttCustom)
            .SetTaskPriority(APriority)
            .SetIsImageTask(false)
            .SetOnTerminate(std::move(AOnTaskFinishEvent))
            .SetInclSessionKey(AInclSessionKey)
            .SetHTTPPath(AHttpUrl.trimmed());
        result = Queue(std::move(task));
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TBaseHttpTaskManager.AddCustomTask"));
    }
    return result;
}

// ASrcFileName may also be a web address: the worker then has the bridge fetch it, or fetches it
// itself to draw a watermark.
TFTPTaskResultRec TBaseHttpTaskManager::AddFileToUploadList(const QString& ASrcFileName,
    const QString& AHttpUrl, bool ADeleteAfterUpload, TTaskPriority APriority,
    std::unique_ptr<TResizeRule> AResizeRule, bool AInclSessionKey)
{
    TFTPTaskResultRec result = TFTPTaskResultRec::Create(false, {});
    try {
        if (ASrcFileName.trimmed().isEmpty() || AHttpUrl.trimmed().isEmpty())
            return result;
        auto task = NewTask();
        task->SetTaskType(TTaskType::ttUpLoad)
            .SetTaskPriority(APriority)
            .SetHTTPPath(AHttpUrl.trimmed())
            .SetLocalFileName(ASrcFileName)
            .SetDeleteAfterUpload(ADeleteAfterUpload)
            .SetInclSessionKey(AInclSessionKey)
            .SetResizeRule(std::move(AResizeRule));
        result = Queue(std::move(task));
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TBaseHttpTaskManager.AddFileToUploadList"));
    }
    return result;
}

TFTPTaskResultRec TBaseHttpTaskManager::CommonDeleteFile(
    const QString& AHttpPath, int AMaxCountTry, TTaskPriority APriority, bool AInclSessionKey)
{
    TFTPTaskResultRec result = TFTPTaskResultRec::Create(false, {});
    try {
        if (AHttpPath.trimmed().isEmpty())
            return TFTPTaskResultRec::Create(false, QStringLiteral("HTTP url is empty"));
        auto task = NewTask();
        task->SetTaskType(TTaskType::ttDelete)
            .SetTaskPriority(APriority)
            .SetIsImageTask(false)
            .SetInclSessionKey(AInclSessionKey)
            .SetHTTPPath(AHttpPath.trimmed());
        // An immediate task keeps its one try.
        if (AMaxCountTry > 0 && APriority != TTaskPriority::ttpImmediate)
            task->SetMaxTry(AMaxCountTry);
        result = Queue(std::move(task));
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TBaseHttpTaskManager.CommonDeleteFile"));
    }
    return result;
}

// Downloads into the image cache without asking whether the cached picture is still good, unlike
// CommonLoadPicture.
TFTPTaskResultRec TBaseHttpTaskManager::CommonForceRefresh(const QString& ARefreshImageName,
    const QString& ALocalFileName, THttpTaskEvent AOnTaskFinishEvent, TTaskPriority APriority,
    bool AUnknownFileExt, bool AInclSessionKey)
{
    TFTPTaskResultRec result = TFTPTaskResultRec::Create(false, {});
    try {
        if (ARefreshImageName.trimmed().isEmpty())
            return result;
        auto task = NewTask();
        task->SetTaskType(TTaskType::ttDownLoad)
            .SetOnTerminate(std::move(AOnTaskFinishEvent))
            .SetTaskPriority(APriority)
            .SetHTTPPath(ARefreshImageName.trimmed())
            .SetSaveOperation(THttpFileSaveOperation::hfsoCache)
            .SetInclSessionKey(AInclSessionKey)
            .SetLocalFileName(ALocalFileName)
            // A name without a picture's extension is a picture only when
            // the caller says its kind is unknown.
            .SetIsImageTask(AUnknownFileExt || hasPictureExtension(ALocalFileName));
        result = Queue(std::move(task));
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TBaseHttpTaskManager.CommonForceRefresh"));
    }
    return result;
}

// The common part of saving a file and saving a picture. AIsImageTask decides how the body is
// judged: for a picture anything else is read as the bridge's answer, for a file the body is
// stored as it came.
TFTPTaskResultRec TBaseHttpTaskManager::QueueSave(const QString& AHttpPath,
    const QString& AFileName, TTaskPriority APriority, bool AInclSessionKey, bool AIsImageTask)
{
    if (AHttpPath.trimmed().isEmpty())
        return TFTPTaskResultRec::Create(false, QStringLiteral("Incorrect url"));
    if (AFileName.trimmed().isEmpty())
        return TFTPTaskResultRec::Create(false, QStringLiteral("Incorrect file path"));
    auto task = NewTask();
    task->SetTaskType(TTaskType::ttDownLoad)
        .SetTaskPriority(APriority)
        .SetIsImageTask(AIsImageTask)
        .SetHTTPPath(AHttpPath.trimmed())
        .SetSaveOperation(THttpFileSaveOperation::hfsoSave)
        .SetInclSessionKey(AInclSessionKey)
        .SetLocalFileName(AFileName);
    return Queue(std::move(task));
}

TFTPTaskResultRec TBaseHttpTaskManager::CommonSaveFile(const QString& AHttpPath,
    const QString& AFileName, TTaskPriority APriority, bool AInclSessionKey)
{
    return QueueSave(AHttpPath, AFileName, APriority, AInclSessionKey, false);
}

TFTPTaskResultRec TBaseHttpTaskManager::CommonSavePicture(const QString& AHttpPath,
    const QString& AFileName, TTaskPriority APriority, bool AInclSessionKey)
{
    return QueueSave(AHttpPath, AFileName, APriority, AInclSessionKey, true);
}

// Sets no local file name, so TaskEnded stores nothing. The content reaches the caller only
// through AOnTerminate, which gets the worker with the body and the bookmark in its input.
TFTPTaskResultRec TBaseHttpTaskManager::CommonLoadPictureToDB(const QString& AHTTPPath,
    const QByteArray& ABookmark, THttpTaskEvent AOnTerminate, bool AInclSessionKey)
{
    if (AHTTPPath.trimmed().isEmpty())
        return TFTPTaskResultRec::Create(false, QStringLiteral("Empty http url"));
    auto task = NewTask();
    task->SetTaskType(TTaskType::ttDownLoad)
        .SetTaskPriority(TTaskPriority::ttpNormal)
        .SetHTTPPath(AHTTPPath.trimmed())
        .SetOnTerminate(std::move(AOnTerminate))
        .SetBookmark(ABookmark)
        .SetInclSessionKey(AInclSessionKey);
    return Queue(std::move(task));
}

// Always immediate: the lines are written through AList, so the list has to exist until the
// worker's end has been handled.
TFTPTaskResultRec TBaseHttpTaskManager::GetFileList(const QString& AHttpPath, QStringList* AList)
{
    if (AHttpPath.trimmed().isEmpty())
        return TFTPTaskResultRec::Create(false, QStringLiteral("Incorrect url"));
    if (AList == nullptr)
        return TFTPTaskResultRec::Create(false, QStringLiteral("List is not initialized"));
    auto task = NewTask();
    task->SetTaskType(TTaskType::ttFileList)
        .SetTaskPriority(TTaskPriority::ttpImmediate)
        .SetIsImageTask(false)
        .SetHTTPPath(AHttpPath.trimmed())
        .SetFileList(AList);
    return Queue(std::move(task));
}

// Returns the task's ID, or -1 when nothing was queued. The sizes themselves arrive as JSON with
// AOnTaskFinishEvent; at immediate priority that event has run before the ID is returned.
qint32 TBaseHttpTaskManager::GetFileListInfo(const QString& AHttpUrl, const QStringList& APathList,
    THttpTaskEvent AOnTaskFinishEvent, TTaskPriority APriority, bool AInclSessionKey)
{
    try {
        if (APathList.isEmpty() || AHttpUrl.trimmed().isEmpty())
            return -1;
        TFileInfoRootRequestObj request;
        request.FDetails.FSize = true;
        request.AddPath(APathList);
        auto task = NewTask();
        const qint32 id = task->TaskID();
        task->SetTaskType(TTaskType::ttSize)
            .SetTaskPriority(APriority)
            .SetHTTPPath(AHttpUrl.trimmed())
            .SetOnTerminate(std::move(AOnTaskFinishEvent))
            .SetJsonRequest(request.ToJsonString())
            .SetInclSessionKey(AInclSessionKey);
        Queue(std::move(task));
        return id;
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TBaseHttpTaskManager.GetFileListInfo"));
        return -1;
    }
}

// A cache set for this manager replaces the program's common one.
TCacheImageList& TBaseHttpTaskManager::ImageCache() const
{
    return FImageCache != nullptr ? *FImageCache : CacheImageList();
}

TFTPTaskResultRec TBaseHttpTaskManager::CommonLoadPicture(const QString& AHttpPath,
    const QString& AFileName, const QImage* ADefaultImage, QImage* ATargetImage,
    TTaskPriority APriority, THttpTaskEvent AOnTaskFinishEvent, THttpTaskEvent AOnTaskErrorEvent,
    bool AInclSessionKey)
{
    const QString name = AFileName.trimmed();
    // Shown until the picture arrives. The download does not write to ATargetImage; the caller
    // takes the picture from the cache in its finish event.
    if (ATargetImage != nullptr && ADefaultImage != nullptr)
        *ATargetImage = *ADefaultImage;
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        return TFTPTaskResultRec::Create(false, QStringLiteral("Incorrect file path"));
    if (ImageCache().IsCachedImageExistsAndUpToDate(name)) {
        // A picture already in the cache calls the event at once, before this method returns, and
        // without a worker. Handlers therefore have to accept a null argument.
        if (AOnTaskFinishEvent)
            AOnTaskFinishEvent.Proc(nullptr);
        return TFTPTaskResultRec::Create(true, {});
    }
    auto task = NewTask();
    task->SetTaskType(TTaskType::ttDownLoad)
        .SetOnTerminate(std::move(AOnTaskFinishEvent))
        .SetOnError(std::move(AOnTaskErrorEvent))
        .SetTaskPriority(APriority)
        .SetHTTPPath(AHttpPath.trimmed())
        .SetSaveOperation(THttpFileSaveOperation::hfsoCache)
        .SetInclSessionKey(AInclSessionKey)
        .SetLocalFileName(name);
    return Queue(std::move(task));
}

TFTPTaskResultRec TBaseHttpTaskManager::CommonLoadPicture(QString& ATestStr,
    const QString& AHttpPath, const QImage* ADefaultImage, QImage* ATargetImage,
    TTaskPriority APriority, THttpTaskEvent AOnTaskFinishEvent, THttpTaskEvent AOnTaskErrorEvent,
    bool AInclSessionKey, const QString& AFileName)
{
    // ATestStr remembers the picture asked for last. The same name again queues nothing and calls
    // no event, so repeated calls for one record cost nothing.
    if (ATestStr == AFileName)
        return TFTPTaskResultRec::Create(true, {});
    const TFTPTaskResultRec result =
        CommonLoadPicture(AHttpPath, AFileName, ADefaultImage, ATargetImage, APriority,
            std::move(AOnTaskFinishEvent), std::move(AOnTaskErrorEvent), AInclSessionKey);
    // At normal priority the name is remembered once the task is queued, not when the picture has
    // arrived. After a refused call it stays, and the next call tries again.
    if (result.Successful)
        ATestStr = AFileName;
    return result;
}

// ------------------------------------------------------------ the instance

TBaseHttpTaskManager& HttpTaskManager()
{
    // Made at the first use with the default queue file, which also loads the stored tasks and
    // starts the dispatcher.
    if (instanceSlot() == nullptr)
        instanceSlot() = new TBaseHttpTaskManager();
    return *instanceSlot();
}

// Returns null when no manager has been made, so asking does not load a queue or start a thread.
TBaseHttpTaskManager* ExistingHttpTaskManager()
{
    return instanceSlot();
}

void FreeHttpTaskManager()
{
    // Deleting null does nothing, so the call is fine without a manager and can be repeated.
    delete instanceSlot();
    instanceSlot() = nullptr;
}

}  // namespace tb
