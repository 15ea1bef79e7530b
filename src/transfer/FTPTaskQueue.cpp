#include "transfer/FTPTaskQueue.h"

#include "foundation/Log.h"
#include "foundation/PathUtils.h"
#include "foundation/SharedTexts.h"
#include "platform/botan/Ciphers.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ConnectionConversions.h"
#include "settings/FileTransferSettings.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskList.h"
#include "transfer/TransferJournal.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace tb {

namespace {

using namespace std::chrono_literals;

// Up to this size an upload is sent while the finished notes of the ones
// before it are synced (a sync takes about as long as a small transfer, and
// much longer on a busy disk); before a larger one the earlier uploads are
// finished first.
constexpr qint64 kOverlappedUploadSize = 1024 * 1024;
// At most this many confirmed uploads of a worker wait for their notes'
// sync; with more the worker waits for the oldest.
constexpr size_t kMaxPendingUploads = 64;
// The last bytes of a small upload that wait for its sent-file note: the
// server cannot hold the whole file before the journal does, and the digest
// is worked out while the rest goes.
constexpr qint64 kNoteHeldBytes = 16 * 1024;

// A task that must end failed at once, without further tries.
class ETaskStop : public Exception {
public:
    using Exception::Exception;
};

// The overwrite questions of all workers, one at a time. Waiting for the
// slot ends with a cancel of the waiting worker, so that freeing one
// configuration never waits for a question another one asks.
struct TQuestionSlot {
    std::mutex m;
    std::condition_variable cv;
    bool busy = false;
};

TQuestionSlot& questionSlot()
{
    static TQuestionSlot slot;
    return slot;
}

// Holds the question slot; Acquired() is false when the cancel came first.
class TQuestionTurn {
public:
    explicit TQuestionTurn(const std::atomic<bool>& ACancel)
    {
        TQuestionSlot& slot = questionSlot();
        std::unique_lock lock(slot.m);
        slot.cv.wait(lock, [&] { return !slot.busy || ACancel.load(); });
        if (ACancel.load())
            return;
        slot.busy = true;
        acquired_ = true;
    }
    ~TQuestionTurn()
    {
        if (!acquired_)
            return;
        TQuestionSlot& slot = questionSlot();
        {
            std::lock_guard lock(slot.m);
            slot.busy = false;
        }
        slot.cv.notify_all();
    }
    TQuestionTurn(const TQuestionTurn&) = delete;
    TQuestionTurn& operator=(const TQuestionTurn&) = delete;
    bool Acquired() const { return acquired_; }

private:
    bool acquired_ = false;
};

void wakeQuestionWaiters()
{
    TQuestionSlot& slot = questionSlot();
    {
        std::lock_guard lock(slot.m);
    }
    slot.cv.notify_all();
}

bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void postToMain(std::function<void()> AFn)
{
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        AFn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(AFn), Qt::QueuedConnection);
}

QString comparable(const QString& APath)
{
    return APath.trimmed().toLower();
}

// An address as the FTP log may show it: user and password left out.
QString withoutCredentials(const QString& AText)
{
    QString out = AText;
    static const QRegularExpression userInfo(
        QStringLiteral("(https?://)[^/@\\s|]*@"), QRegularExpression::CaseInsensitiveOption);
    out.replace(userInfo, QStringLiteral("\\1"));
    return out;
}

QString extensionOf(const QString& APath)
{
    const QString name = APath.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString replaceExtension(const QString& AFile, const QString& AExt)
{
    const QFileInfo fi(AFile);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + AExt;
}

// The address with the letter case of its file extension turned over.
QString toggleExtensionCase(const QString& AUrl)
{
    const int query = AUrl.indexOf(QLatin1Char('?'));
    const QString path = query < 0 ? AUrl : AUrl.left(query);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        return AUrl;
    QString ext = path.mid(dot + 1);
    ext = ext == ext.toLower() ? ext.toUpper() : ext.toLower();
    return path.left(dot + 1) + ext + (query < 0 ? QString() : AUrl.mid(query));
}

// Remote names are taken from the server's root, as uploads name them.
QString fromRoot(const QString& ARemotePath)
{
    return ARemotePath.startsWith(QLatin1Char('/')) ? ARemotePath : QLatin1Char('/') + ARemotePath;
}

bool hasExtension(const QString& ARemotePath)
{
    return ExtractFtpFileName(ARemotePath).contains(QLatin1Char('.'));
}

// A result for the caller that waits for the task (none when nobody waits).
template <typename T>
void storeForWaitingCaller(
    TFTPConfig& AConfig, qint32 ATaskID, TFtpTaskResultEnum AKind, const T& AValue)
{
    IFTPQueueOwner* owner = AConfig.Owner();
    if (owner == nullptr || !owner->WaitingResult())
        return;
    auto r = std::make_unique<TFtpTaskResultClass>(AKind);
    r->SetValue(AValue);
    AConfig.StoreResult(ATaskID, std::move(r));
}

// Waits while a task executes: at most a minute, and no longer once the
// owner is being destroyed (its worker is stopping then).
void waitWhileExecuting(const IFTPQueueOwner* AOwner, const std::function<bool()>& AExecuting)
{
    const bool main = onMainThread();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (AExecuting()) {
        if ((AOwner != nullptr && AOwner->IsDestroying())
            || std::chrono::steady_clock::now() > deadline)
            return;
        if (main)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
        std::this_thread::sleep_for(5ms);
    }
}

// Parks the task; a caller waiting for an immediate task gets "Stopped"
// (a connection test: false).
void stopWithResult(TFTPConfig& AConfig, TFTPTaskItem& ATask)
{
    if (ATask.fTaskType == TTaskType::ttTestConnect
        && ATask.fPriority == TTaskPriority::ttpImmediate && !AConfig.HasResult(ATask.fItemID)) {
        auto r = std::make_unique<TFtpTaskResultClass>(TFtpTaskResultEnum::ftrBool);
        r->SetValue(false);
        AConfig.StoreResult(ATask.fItemID, std::move(r));
    }
    ATask.AddImmediateResult(false, QStringLiteral("Stopped"));
    ATask.SetTaskState(TTaskState::tsStopped);
}

// Digests what is written to it (a remote file compared without keeping it).
class TDigestDevice : public QIODevice {
public:
    TDigestDevice() { open(QIODevice::WriteOnly); }
    QByteArray result() { return hash_.final(); }
    qint64 written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* AData, qint64 ASize) override
    {
        hash_.update(AData, ASize);
        written_ += ASize;
        return ASize;
    }

private:
    TSha256 hash_;
    qint64 written_ = 0;
};

// The whole file when it holds at most AMaxSize bytes; nullopt when it is
// larger or cannot be read.
std::optional<QByteArray> readSmallFile(const QString& AFileName, qint64 AMaxSize)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 expected = file.size();
    if (expected > AMaxSize)
        return std::nullopt;
    // One byte more than expected: a file that grew meanwhile is seen.
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > AMaxSize)
                return std::nullopt;
            bytes.resize(std::min(AMaxSize + 1, got * 2));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    if (got > AMaxSize)
        return std::nullopt;
    bytes.resize(got);
    return bytes;
}

}  // namespace

// A small upload's file read and its digest worked out on a thread of its
// own while the worker sends the upload's commands and waits for the
// server's replies: the worker needs the bytes only when the data
// connection is open, and the journal needs their digest only before their
// last bytes go. The bytes read are the exact bytes sent.
class TUploadReader {
public:
    TUploadReader() : thread_([this] { Run(); }) { }
    ~TUploadReader()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TUploadReader(const TUploadReader&) = delete;
    TUploadReader& operator=(const TUploadReader&) = delete;

    // Begins on the file; what an earlier start made and nobody asked for
    // is dropped.
    void Start(const QString& AFileName)
    {
        {
            std::lock_guard lock(mutex_);
            fileName_ = AFileName;
            pending_ = true;
            readWhole_.reset();
            digest_.reset();
        }
        changed_.notify_all();
    }
    // Waits for the file of the last start: its bytes, or nullopt when it
    // could not be read whole (or held more than a small upload).
    std::optional<QByteArray> Bytes()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return readWhole_.has_value(); });
        if (!*readWhole_)
            return std::nullopt;
        return buffer_;
    }
    // Waits for the digest of the bytes Bytes gave.
    TTransferJournal::TSentFile Digest()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return digest_.has_value(); });
        return *digest_;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || pending_; });
            if (stop_)
                return;
            const QString fileName = std::exchange(fileName_, {});
            pending_ = false;
            buffer_.clear();  // the worker holds its own copy of the last file
            lock.unlock();
            const std::optional<QByteArray> bytes = readSmallFile(fileName, kOverlappedUploadSize);
            lock.lock();
            if (pending_)
                continue;  // a newer start came meanwhile
            readWhole_ = bytes.has_value();
            if (bytes)
                buffer_ = *bytes;
            changed_.notify_all();
            if (!bytes)
                continue;
            lock.unlock();
            TTransferJournal::TSentFile sent = TTransferJournal::DescribeBytes(*bytes);
            lock.lock();
            if (!pending_)
                digest_ = std::move(sent);
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    QString fileName_;
    bool pending_ = false;
    bool stop_ = false;
    QByteArray buffer_;  // the bytes of the last file read
    std::optional<bool> readWhole_;  // the last start's file read: whole or not
    std::optional<TTransferJournal::TSentFile> digest_;
    std::thread thread_;  // last: the members above exist when it starts
};

namespace {

// The bytes of a small upload as the reader reads them; the server is told
// their size (the file's size when the upload began) before they are read.
// ABeforeLast runs once with their digest, just before the last
// kNoteHeldBytes of them (all of them, for a shorter file) are read for the
// server: it notes them in the journal. Until then the server holds at most
// a cut file, which an earlier try's note never matches. A file that could
// not be read, or whose size changed, sends nothing: the upload fails and is
// tried again.
class TNotedUploadSource : public QIODevice {
public:
    TNotedUploadSource(TUploadReader& AReader, qint64 ASize,
        std::function<void(const TTransferJournal::TSentFile&)> ABeforeLast)
        : reader_(AReader), size_(ASize), beforeLast_(std::move(ABeforeLast))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* AData, qint64 AMaxSize) override
    {
        if (!bytes_) {
            bytes_ = reader_.Bytes();
            if (bytes_ && bytes_->size() != size_)
                bytes_.reset();
            if (!bytes_) {
                setErrorString(QStringLiteral("The file changed or cannot be read"));
                bytes_ = QByteArray();
                failed_ = true;
            }
        }
        if (failed_)
            return -1;
        const qint64 at = pos();
        qint64 n = std::min(AMaxSize, size_ - at);
        if (beforeLast_) {
            const qint64 ahead = size_ - at - kNoteHeldBytes;
            if (ahead > 0) {
                n = std::min(n, ahead);
            } else {
                const auto before = std::move(beforeLast_);
                beforeLast_ = nullptr;
                before(reader_.Digest());
            }
        }
        if (n <= 0)
            return 0;
        std::memcpy(AData, bytes_->constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TUploadReader& reader_;
    const qint64 size_;
    std::function<void(const TTransferJournal::TSentFile&)> beforeLast_;
    std::optional<QByteArray> bytes_;
    bool failed_ = false;
};

// The journal of the owner's task database; null when it keeps none.
TTransferJournal* journalOf(IFTPQueueOwner* AOwner)
{
    TFTPTaskList* db = AOwner != nullptr ? AOwner->FtpTaskList() : nullptr;
    return db != nullptr ? db->Journal() : nullptr;
}

// Whether the remote file holds exactly the bytes noted before an earlier
// try sent it: the size first, then the digest of its bytes. A server that
// answers "no such file" (or any refusal) means no; a broken connection
// throws, and the task is tried again later.
bool remoteHoldsSentFile(
    TFTPClient& AFTP, const QString& ATarget, const TTransferJournal::TSentFile& ASent)
{
    try {
        if (AFTP.Size(ATarget) != ASent.size)
            return false;
        TDigestDevice digest;
        AFTP.Get(ATarget, &digest, true);
        return digest.written() == ASent.size && digest.result() == ASent.digest;
    } catch (const EFTPClientError& e) {
        if (e.IsServerReply() || (!e.IsConnectionFailure() && AFTP.Connected()))
            return false;
        throw;
    }
}

}  // namespace

std::mutex& FTPAddLogCS()
{
    static std::mutex m;
    return m;
}

// ---------------------------------------------------------------------------
// TFTPTaskItem

TFTPTaskItem::TFTPTaskItem(TFTPConfig* AConfig) : FTaskConfig(AConfig) { }

TFTPTaskItem::~TFTPTaskItem() = default;

int TFTPTaskItem::PriorityID() const
{
    return TFtpHttpUnit::GetTaskPriorityID(fPriority);
}

QString TFTPTaskItem::PriorityName() const
{
    return TFtpHttpUnit::GetTaskPriorityName(PriorityID());
}

int TFTPTaskItem::TypeID() const
{
    return TFtpHttpUnit::GetTaskTypeID(fTaskType);
}

QString TFTPTaskItem::TypeName() const
{
    return TFtpHttpUnit::GetTaskTypeName(TypeID());
}

QString TFTPTaskItem::TaskTypeAndPriority() const
{
    return QStringLiteral("%1 (%2)").arg(TypeName(), PriorityName());
}

void TFTPTaskItem::Restart()
{
    fCountTry = 0;
    fFailsForGood.store(false);
    if (IsStopped())
        SetTaskState(TTaskState::tsWaiting);
}

bool TFTPTaskItem::IsLastTry() const
{
    if (IsStopped() || fFailsForGood.load())
        return true;
    const int limit = fCountTryBeforeDelete > 0 ? fCountTryBeforeDelete : FTPTaskMaxTries;
    return fCountTry >= limit - 1;
}

void TFTPTaskItem::MoveToEndList()
{
    IFTPQueueOwner* owner = FTaskConfig != nullptr ? FTaskConfig->Owner() : nullptr;
    if (owner == nullptr || owner->IsDestroying()) {
        AddImmediateResult(false, fLastError);
        fFailsForGood.store(false);
        SetTaskState(TTaskState::tsStopped);
        return;
    }
    if (owner->WaitingResult()) {
        if (fTaskType == TTaskType::ttFileExists) {
            auto r = std::make_unique<TFtpTaskResultClass>(TFtpTaskResultEnum::ftrBool);
            r->SetValue(false);
            FTaskConfig->StoreResult(fItemID, std::move(r));
        } else if (fTaskType == TTaskType::ttFileList) {
            FTaskConfig->StoreResult(
                fItemID, std::make_unique<TFtpTaskResultClass>(TFtpTaskResultEnum::ftrStringList));
        } else if (fTaskType == TTaskType::ttDirFTPListItems) {
            FTaskConfig->StoreResult(fItemID,
                std::make_unique<TFtpTaskResultClass>(TFtpTaskResultEnum::ftrClientListItems));
        }
    }
    const bool immediate = fPriority == TTaskPriority::ttpImmediate;
    if (immediate)
        AddImmediateResult(false, fLastError);
    {
        // The try is counted before the new state is seen.
        std::lock_guard lock(FTaskConfig->TaskListCS());
        ++fCountTry;
        fLastTryTime = QDateTime::currentDateTime();
        const bool forGood = fFailsForGood.exchange(false);
        if (!immediate && !forGood && !IsStopped() && fCountTry < FTPTaskMaxTries
            && (fCountTryBeforeDelete <= 0 || fCountTry < fCountTryBeforeDelete)) {
            SetTaskState(TTaskState::tsWaiting);
            return;
        }
        SetTaskState(TTaskState::tsStopped);
    }
    try {
        if (TFTPTaskList* db = owner->FtpTaskList())
            db->DeleteTask(fItemID);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the row goes next time
    }
}

void TFTPTaskItem::AddImmediateResult(bool ASuccessful, const QString& AErrorMessage)
{
    // A result the task stored itself (a test or an existence answer) stays.
    if (fPriority != TTaskPriority::ttpImmediate || FTaskConfig == nullptr
        || FTaskConfig->HasResult(fItemID))
        return;
    auto r = std::make_unique<TFtpTaskResultClass>(TFtpTaskResultEnum::ftrTaskResultObj);
    r->SetValue(ASuccessful, AErrorMessage);
    FTaskConfig->StoreResult(fItemID, std::move(r));
}

void TFTPTaskItem::ConvertImageIfNeed()
{
    // The converted picture takes the extension of the target. No temporary
    // file for a rule that leaves the picture as it is.
    const QString ext = extensionOf(fTarget);
    if (!TImageConverter::MayConvert(fSource, QStringLiteral("img") + ext, fResizeRule.get()))
        return;
    QString temp = CreateTempFileName(QStringLiteral("img"));
    QFile::remove(temp);
    temp = replaceExtension(temp, ext);
    if (TImageConverter::ConvertImageIfNeed(fSource, temp, fResizeRule.get())
        && QFileInfo::exists(temp)) {
        if (fDeleteAfterUpload)
            QFile::remove(fSource);
        fSource = temp;
        fDeleteAfterUpload = true;
        fResizeRule.reset();
    }
}

void TFTPTaskItem::OnTaskFinishDefaultDownload(TFTPTaskItem* ASender)
{
    TFTPTaskItem* item = ASender != nullptr ? ASender : this;
    try {
        if (!item->fSuccessTransferFile)
            return;
        QDir().mkpath(QFileInfo(item->fTarget).absolutePath());
        if (!item->fMemoryStream.isEmpty()) {
            QSaveFile file(item->fTarget);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(item->fMemoryStream);
                file.commit();
            }
            if (IFTPQueueOwner* owner = FTaskConfig ? FTaskConfig->Owner() : nullptr)
                owner->AddToFTPLog(QStringLiteral("Save stream to file \"%1\"").arg(item->fTarget),
                    QStringLiteral("OnTaskFinishDefaultDownload"));
        }
        if (item->OnTaskFinishAfterSaveFile)
            item->OnTaskFinishAfterSaveFile(item);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a failed save is no failed
                                       // download
    }
}

void TFTPTaskItem::OnOnTaskFinishUpload(TFTPTaskItem* ASender)
{
    TFTPTaskItem* item = ASender != nullptr ? ASender : this;
    if (item->fSuccessTransferFile && item->fDeleteAfterUpload)
        QFile::remove(item->fSource);
}

QString TFTPTaskItem::GetFullFTPPath(TTaskItemPathType APathType) const
{
    try {
        QString path;
        switch (fTaskType) {
        case TTaskType::ttUpLoad:
            if (APathType == TTaskItemPathType::tipTarget)
                path = fTarget;
            else
                return fSource;
            break;
        case TTaskType::ttDownLoad:
            if (APathType == TTaskItemPathType::tipSource)
                path = fSource;
            else
                return fTarget;
            break;
        case TTaskType::ttDelete:
        case TTaskType::ttFileExists:
        case TTaskType::ttFileList:
        case TTaskType::ttDirFTPListItems:
        case TTaskType::ttSize:
            path = fSource;
            break;
        default:
            return {};
        }
        if (FTaskConfig == nullptr || StartsWithHttpScheme(path))
            return path;
        const TFTPSettings s = FTaskConfig->FTPSettings();
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        return FileProtocolToUrlScheme(s.ClientSettings.FileProtocol) + QStringLiteral("://")
            + s.ClientSettings.Server + path;
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TFTPTaskItem.GetFullFTPPath"));
        return {};
    }
}

// ---------------------------------------------------------------------------
// TFTPThread

struct TFTPThread::TMainCall {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

TFTPThread::TFTPThread(TFTPConfig* AParentConfig, TFTPTaskItemPtr ATask)
    : FParentConfig(AParentConfig), FTP_(std::make_unique<TFTPClient>(false)),
      HTTP_(std::make_unique<TKqHTTP>()), FTaskItem(std::move(ATask))
{
}

TFTPThread::~TFTPThread()
{
    try {
        SetCancel();
        Join();
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TFTPThread.Destroy"));
    }
}

void TFTPThread::Start()
{
    thread_ = std::thread([this] { Execute(); });
}

void TFTPThread::SetCancel()
{
    FCancel.store(true);
    HTTP_->Abort();
    // The client guards its session against being remade meanwhile.
    FTP_->CloseSocket();
    wakeQuestionWaiters();
    std::shared_ptr<TMainCall> call;
    {
        std::lock_guard lock(callMutex_);
        call = currentCall_;
    }
    if (call) {
        std::lock_guard lock(call->m);
        call->cv.notify_all();
    }
}

void TFTPThread::Join()
{
    // The dispatcher and a stop on the main thread may join at once.
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

TFTPTaskItemPtr TFTPThread::TaskItem() const
{
    std::lock_guard lock(taskMutex_);
    return FTaskItem;
}

bool TFTPThread::CallInMainThread(const std::function<void()>& AFn)
{
    if (onMainThread()) {
        AFn();
        return true;
    }
    auto call = std::make_shared<TMainCall>();
    {
        std::lock_guard lock(callMutex_);
        currentCall_ = call;
    }
    // The worker may be gone when a call it gave up ends: the call keeps it.
    postToMain([call, AFn, self = weak_from_this().lock()] {
        {
            std::lock_guard lock(call->m);
            if (call->abandoned)
                return;
            call->started = true;
        }
        try {
            AFn();
        } catch (const std::exception& e) {
            WriteLog(ExceptionText(e), QStringLiteral("TFTPThread.CallInMainThread"));
        }
        std::lock_guard lock(call->m);
        call->done = true;
        call->cv.notify_all();
    });
    bool done = false;
    {
        std::unique_lock lock(call->m);
        call->cv.wait(lock, [&] { return call->done || FCancel.load(); });
        done = call->done;
        if (!done) {
            call->abandoned = true;
            if (call->started)
                clientsLent_.store(true);
        }
    }
    std::lock_guard lock(callMutex_);
    currentCall_.reset();
    return done;
}

bool TFTPThread::NeedStop(TFTPTaskItem& ATask)
{
    IFTPQueueOwner* owner = FParentConfig->Owner();
    if (FCancel.load() || owner == nullptr || owner->IsDestroying() || ATask.fDeleting.load()) {
        StopTask(ATask);
        return true;
    }
    return false;
}

void TFTPThread::StopTask(TFTPTaskItem& ATask)
{
    stopWithResult(*FParentConfig, ATask);
}

bool TFTPThread::FireTaskEvent(const TFTPTaskItemPtr& ATask, const TTaskItemEvent& AEvent,
    TSynchronizeEvent AOwnFlag, TSynchronizeEvent AQueuedFlag)
{
    if (!AEvent)
        return true;
    if (FCancel.load())
        return false;
    if (ATask->fDeleting.load()) {
        ATask->SetTaskState(TTaskState::tsStopped);
        return false;
    }
    const TSynchronizeEvents events = ATask->fSynchronizeEvents;
    TTaskItemEvent handler = AEvent;
    if (events.Contains(TSynchronizeEvent::seAll) || events.Contains(AOwnFlag))
        return CallInMainThread([ATask, handler] { handler(ATask.get()); });
    if (events.Contains(TSynchronizeEvent::seAllQueued) || events.Contains(AQueuedFlag))
        FParentConfig->PostToMainThread([ATask, handler] { handler(ATask.get()); });
    else
        handler(ATask.get());
    return true;
}

void TFTPThread::FireWorkCustom(const TFTPTaskItemPtr& ATask)
{
    if (FCancel.load() || !ATask->OnTaskWorkCustom)
        return;
    if (ATask->fDeleting.load()) {
        ATask->SetTaskState(TTaskState::tsStopped);
        return;
    }
    const TSynchronizeEvents events = ATask->fSynchronizeEvents;
    TTaskWorkEvent handler = ATask->OnTaskWorkCustom;
    // A call to the main thread that a stop gave up may still run: what it
    // touches is shared with it, never on this stack.
    auto error = std::make_shared<QString>();
    std::shared_ptr<TFTPThread> self = weak_from_this().lock();
    TFTPThread* worker = this;
    auto run = [self, worker, handler, error] {
        try {
            handler(worker);
        } catch (const std::exception& e) {
            *error = ExceptionText(e);
        }
    };
    if (events.Contains(TSynchronizeEvent::seAll)
        || events.Contains(TSynchronizeEvent::seOnTaskWorkCustom)
        || events.Contains(TSynchronizeEvent::seAllQueued)
        || events.Contains(TSynchronizeEvent::seOnTaskWorkCustomQueued)) {
        // The handler works with this worker's clients: it is waited for
        // even when asked for queued.
        CallInMainThread(run);
    } else {
        run();
    }
    if (!error->isEmpty() && !clientsLent_.load())
        throw Exception(*error);
}

void TFTPThread::WriteErrorLog(const QString& AText, const QString& AContext)
{
    IFTPQueueOwner* owner = FParentConfig->Owner();
    if (owner == nullptr)
        return;
    std::lock_guard lock(FTPAddLogCS());
    owner->AddToFTPLog(withoutCredentials(AText), AContext + owner->GetFTPErrorLogStr());
}

void TFTPThread::HandleTaskError(
    const TFTPTaskItemPtr& ATask, const QString& AMessage, const QString& AContext, bool AStopTask)
{
    TFTPTaskItem& task = *ATask;
    if (FCancel.load()) {
        // Broken off by a stop: parked, not counted as a try.
        StopTask(task);
        return;
    }
    const QString message = withoutCredentials(AMessage);
    const QString text = LogExceptionStr + message + QLatin1Char('\n')
        + SharedCV(QStringLiteral("cvSourceFile")) + QLatin1Char(' ') + task.fSource
        + QLatin1Char('\n') + SharedCV(QStringLiteral("cvTargetFile")) + QLatin1Char(' ')
        + task.fTarget;
    // Stopped only after the error was handled and the try counted: whoever
    // sees the task stopped sees its last error and its tries.
    if (AStopTask)
        task.FailForGood();
    if (task.IsLastTry())
        WriteErrorLog(text, AContext);
    task.fLastError = message;
    FireTaskEvent(ATask, task.OnTaskError, TSynchronizeEvent::seOnTaskError,
        TSynchronizeEvent::seOnTaskErrorQueued);
    task.MoveToEndList();
}

void TFTPThread::FinishTask(const TFTPTaskItemPtr& ATask)
{
    if (NeedStop(*ATask))
        return;
    if (!FireTaskEvent(ATask, ATask->OnTaskFinish, TSynchronizeEvent::seOnTaskFinish,
            TSynchronizeEvent::seOnTaskFinishQueued)) {
        // Stopped before its finish was handled: it stays, to be run again.
        StopTask(*ATask);
        return;
    }
    IFTPQueueOwner* owner = FParentConfig->Owner();
    if (owner != nullptr && owner->WaitingResult())
        ATask->AddImmediateResult(true, QString());
    ATask->SetTaskState(TTaskState::tsExecuted);
    FParentConfig->RemoveFinishedTask(ATask);
}

void TFTPThread::FinishPendingUploads()
{
    if (pendingUploads_.empty())
        return;
    // A note that cannot be synced is logged by the journal; the uploads
    // themselves were confirmed. The last mark covers the ones before.
    if (TTransferJournal* journal = journalOf(FParentConfig->Owner()))
        journal->WaitSynced(pendingUploads_.back().mark);
    std::deque<TPendingUpload> pending;
    pending.swap(pendingUploads_);
    for (const TPendingUpload& upload : pending)
        FinishTask(upload.task);
    FParentConfig->CheckUploadsFinished();
}

void TFTPThread::FinishSyncedUploads()
{
    TTransferJournal* journal = journalOf(FParentConfig->Owner());
    bool finished = false;
    while (!pendingUploads_.empty()
        && (journal == nullptr || journal->IsSynced(pendingUploads_.front().mark))) {
        const TFTPTaskItemPtr task = std::move(pendingUploads_.front().task);
        pendingUploads_.pop_front();
        FinishTask(task);
        finished = true;
    }
    if (finished)
        FParentConfig->CheckUploadsFinished();
}

bool TFTPThread::IsPendingUpload(const TFTPTaskItemPtr& ATask) const
{
    return ATask && !pendingUploads_.empty() && pendingUploads_.back().task == ATask;
}

void TFTPThread::Execute()
{
    TFTPTaskItemPtr task = TaskItem();
    IFTPQueueOwner* owner = FParentConfig->Owner();
    bool connectFailed = false;
    try {
        CanWriteOrOverwriteFile = true;
        FNeedDecreaseThreadCount = false;
        gracefulCloses_ = 0;
        if (!task || FCancel.load() || owner == nullptr || owner->IsDestroying()) {
            if (task)
                StopTask(*task);
            finished_.store(true);
            FParentConfig->WakeDispatcher();
            return;
        }
        const TFTPSettings settings = FParentConfig->FTPSettings();
        FTP_->InitializeClient(settings.ClientSettings);
        owner->SetHTTPDefaultParams(*HTTP_);
        if (task->fTaskType == TTaskType::ttTestConnect) {
            try {
                FireWorkCustom(task);
            } catch (const std::exception& e) {
                owner->AddToFTPLog(
                    task->TaskTypeAndPriority() + QLatin1Char('\n') + ExceptionText(e),
                    QStringLiteral("TFTPThread.Execute()_TestConnect"));
            }
            if (!FCancel.load())
                storeForWaitingCaller(
                    *FParentConfig, task->fItemID, TFtpTaskResultEnum::ftrBool, true);
            FinishTask(task);
            if (!clientsLent_.load())
                FTP_->Disconnect();
            finished_.store(true);
            FParentConfig->WakeDispatcher();
            return;
        }
        if (FCancel.load()) {
            StopTask(*task);
        } else {
            try {
                FTP_->Connect();
            } catch (const EFTPClientError& e) {
                LogExceptionStr = task->TaskTypeAndPriority() + QLatin1Char('\n');
                if (e.ReplyCode() == 530)
                    FNeedDecreaseThreadCount = true;
                HandleTaskError(task, e.message(), QStringLiteral("TFTPThread.Execute()"), false);
                if (task->fTaskType == TTaskType::ttUpLoad)
                    FParentConfig->CheckUploadsFinished();
                task.reset();
                // The next try waits for the dispatcher's tick, so that a
                // server that is down does not use up the tries at once.
                connectFailed = true;
            }
        }
        while (task) {
            if (NeedStop(*task))
                break;
            LogExceptionStr = task->TaskTypeAndPriority() + QLatin1Char('\n');
            if (task->fTaskType != TTaskType::ttUpLoad)
                FireTaskEvent(task, task->OnTaskStart, TSynchronizeEvent::seOnTaskStart,
                    TSynchronizeEvent::seOnTaskStartQueued);
            task->fSuccessTransferFile = false;
            const bool isUpload = task->fTaskType == TTaskType::ttUpLoad;
            try {
                // A queued upload or deletion is on the disk before it is
                // sent: a crash now still finds it at the next start.
                if (task->fTaskType == TTaskType::ttUpLoad
                    || task->fTaskType == TTaskType::ttDelete)
                    if (TFTPTaskList* db = owner ? owner->FtpTaskList() : nullptr)
                        db->WaitTaskStored(task->fItemID, 10000);
                finishedNoteMark_ = 0;
                RunTask(*task);
                if (finishedNoteMark_ != 0) {
                    // Finished once its note is on the disk: after one of
                    // the next uploads (or before it, see DoUpload), or when
                    // no upload follows on this connection. The worker waits
                    // for the disk only when too many are left waiting.
                    pendingUploads_.push_back({task, finishedNoteMark_});
                    finishedNoteMark_ = 0;
                    FinishSyncedUploads();
                    if (pendingUploads_.size() > kMaxPendingUploads) {
                        if (TTransferJournal* journal = journalOf(owner))
                            journal->WaitSynced(pendingUploads_.front().mark);
                        FinishSyncedUploads();
                    }
                } else {
                    FinishPendingUploads();
                    FinishTask(task);
                }
            } catch (const ETaskStop& e) {
                HandleTaskError(task, e.message(), QStringLiteral("TFTPThread.Execute()_1"), true);
            } catch (const EFTPClientError& e) {
                const int code = e.ReplyCode();
                if (code == 530 || code == 10054)
                    FNeedDecreaseThreadCount = true;
                bool stop = false;
                const bool downOrDelete = task->fTaskType == TTaskType::ttDownLoad
                    || task->fTaskType == TTaskType::ttDelete;
                if (FTP_->IsSFTP())
                    stop = code == 2 && downOrDelete;
                else
                    stop = (code == 550 || code == 552 || code == 553)
                        && (task->fTaskType == TTaskType::ttDownLoad
                            || task->fTaskType == TTaskType::ttSize);
                QString context;
                if (e.IsServerReply())
                    context = QStringLiteral("TFTPThread.Execute()_EIdReplyRFCError");
                else if (e.IsConnectionFailure())
                    context = QStringLiteral("TFTPThread.Execute()_EIdSocketError");
                else
                    context = QStringLiteral("TFTPThread.Execute()_1");
                if (!FTP_->Connected() && !e.IsServerReply()) {
                    ++gracefulCloses_;
                    context = QStringLiteral("TFTPThread.Execute()_EIdConnClosedGracefully");
                }
                HandleTaskError(task, e.message(), context, stop);
            } catch (const EKqHttpError& e) {
                HandleTaskError(task, e.message(),
                    QStringLiteral("TFTPThread.Execute()_EIdSocketError"), false);
            } catch (const std::exception& e) {
                HandleTaskError(
                    task, ExceptionText(e), QStringLiteral("TFTPThread.Execute()_1"), false);
            }
            // The next task failed before it was sent: the ones before it
            // are finished first.
            const bool pending = IsPendingUpload(task);
            if (!pending)
                FinishPendingUploads();
            if (isUpload && !pending)
                FParentConfig->CheckUploadsFinished();
            // The next task of this configuration, on the same connection.
            TFTPTaskItemPtr next;
            IFTPQueueOwner* owner = FParentConfig->Owner();
            if (!FCancel.load() && gracefulCloses_ < 5 && FTP_->Connected()
                && (owner == nullptr || !owner->ForceStopFTPManager())
                && FParentConfig->RunningThreadCount() <= FParentConfig->AllowedWorkers()) {
                next = FParentConfig->TakeNextTask(false);
            }
            {
                std::lock_guard lock(taskMutex_);
                FTaskItem = next;
            }
            // Held at once: a failure below parks the task marked executing.
            task = next;
            // Only an upload is made ready beside the sync.
            if (!task || task->fTaskType != TTaskType::ttUpLoad)
                FinishPendingUploads();
            // Back to the root folder, unless the task never left it.
            if (task && (rootDir_.isEmpty() || FTP_->CurrentDir() != rootDir_)) {
                FTP_->SetRootDir();
                rootDir_ = FTP_->CurrentDir();
            }
        }
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TFTPThread.Execute()"));
        if (task && !IsPendingUpload(task) && task->IsExecuting())
            StopTask(*task);
    }
    try {
        FinishPendingUploads();
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TFTPThread.Execute()"));
    }
    try {
        if (!clientsLent_.load()) {
            FTP_->Disconnect();
            FTP_->FinalizeClient();
        }
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): closing a broken connection
    }
    {
        std::lock_guard lock(taskMutex_);
        FTaskItem.reset();
    }
    finished_.store(true);
    if (!connectFailed)
        FParentConfig->WakeDispatcher();
}

void TFTPThread::RunTask(TFTPTaskItem& ATask)
{
    switch (ATask.fTaskType) {
    case TTaskType::ttCustom:
        FireWorkCustom(FParentConfig->FindTask(ATask.fItemID));
        break;
    case TTaskType::ttUpLoad:
        DoUpload(ATask);
        break;
    case TTaskType::ttDownLoad:
        DoDownload(ATask);
        break;
    case TTaskType::ttDelete:
        DoDelete(ATask);
        break;
    case TTaskType::ttFileExists: {
        const bool exists = FTP_->FTPFileExists(ATask.fSource);
        ATask.fSuccessTransferFile = exists;
        storeForWaitingCaller(*FParentConfig, ATask.fItemID, TFtpTaskResultEnum::ftrBool, exists);
        break;
    }
    case TTaskType::ttFileList:
        DoFileList(ATask);
        break;
    case TTaskType::ttDirFTPListItems:
        DoDirListItems(ATask);
        break;
    case TTaskType::ttSize:
        if (IsHttpUrl(ATask.fSource)) {
            if (!StartsWithHttpScheme(ATask.fSource))
                throw ETaskStop(QStringLiteral("Not a web address \"%1\"").arg(ATask.fSource));
            HTTP_->Get(PercentEncodeUtf8(ATask.fSource.trimmed()));
            ATask.fSize = 0;
        } else {
            ATask.fSize = FTP_->Size(ATask.fSource);
        }
        break;
    case TTaskType::ttTestConnect:
        break;
    }
}

bool TFTPThread::FetchWebSources(TFTPTaskItem& ATask)
{
    IFTPQueueOwner* owner = FParentConfig->Owner();
    const QStringList parts = ATask.fSource.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || owner == nullptr)
        return false;
    QString ext = extensionOf(parts.first().trimmed());
    if (ext.size() >= 6)
        ext = QStringLiteral(".tmp");
    QString temp = owner->GetTempFileName1(QStringLiteral("pic"));
    QFile::remove(temp);
    temp = replaceExtension(temp, ext);
    QString lastError;
    for (const QString& rawPart : parts) {
        const QString part = rawPart.trimmed();
        // Only web addresses: a file:// or other part never becomes the upload.
        if (!StartsWithHttpScheme(part)) {
            lastError = QStringLiteral("Not a web address \"%1\"").arg(withoutCredentials(part));
            continue;
        }
        QString url = PercentEncodeUtf8(owner->NormalizeHTTPLink(part));
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (FCancel.load())
                break;
            try {
                QFile file(temp);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw Exception(QStringLiteral("Cannot write \"%1\"").arg(temp));
                HTTP_->Get(url, &file);
                file.close();
                if (HTTP_->ResponseCode() >= 400)
                    throw EKqHttpProtocolError(HTTP_->ResponseCode(),
                        QStringLiteral("HTTP %1").arg(HTTP_->ResponseCode()), {});
                ATask.fSource = temp;
                ATask.fDeleteAfterUpload = true;
                return true;
            } catch (const std::exception& e) {
                lastError = withoutCredentials(ExceptionText(e));
                url = toggleExtensionCase(url);
            }
        }
    }
    QFile::remove(temp);
    throw Exception(lastError.isEmpty() ? QStringLiteral("Download failed") : lastError);
}

void TFTPThread::DoUpload(TFTPTaskItem& ATask)
{
    IFTPQueueOwner* owner = FParentConfig->Owner();
    TTransferJournal* journal = journalOf(owner);
    // An earlier try (of this run or one that was killed) may have sent the
    // file without its end being noted: the same bytes on the server finish
    // the task without sending them again.
    if (journal != nullptr) {
        // Confirmed by the server before, and parked since (a stop came
        // while its end was being synced): never sent again.
        if (journal->IsFinished(ATask.fItemID)) {
            owner->AddToFTPLog(
                QStringLiteral("Already on the server \"%1\": not sent again").arg(ATask.fTarget),
                QStringLiteral("TFTPThread.Execute_Upload"));
            ATask.fSuccessTransferFile = true;
            return;
        }
        if (const auto sent = journal->SentFile(ATask.fItemID);
            sent && remoteHoldsSentFile(*FTP_, ATask.fTarget, *sent)) {
            journal->NoteFinished(ATask.fItemID);
            owner->AddToFTPLog(
                QStringLiteral("Already on the server \"%1\": not sent again").arg(ATask.fTarget),
                QStringLiteral("TFTPThread.Execute_Upload"));
            ATask.fSuccessTransferFile = true;
            return;
        }
    }
    if (!QFileInfo(ATask.fSource).isFile() && IsHttpUrl(ATask.fSource)) {
        // A download that may take long: the uploads before are finished first.
        FinishPendingUploads();
        FetchWebSources(ATask);
    }
    if (!QFileInfo(ATask.fSource).isFile()) {
        const QString message = QStringLiteral("File not exists \"%1\"").arg(ATask.fSource);
        owner->AddToFTPLog(message, QStringLiteral("TFTPThread.Execute_Upload"));
        throw ETaskStop(message);
    }
    bool allowed = true;
    if (!owner->BulkMode()) {
        bool overwrite = true;
        if (owner->TryRetriveOverwriteStored(overwrite)) {
            if (!overwrite)
                allowed = !FTP_->FTPFileExists(ATask.fTarget);
        } else if (FTP_->FTPFileExists(ATask.fTarget)) {
            // Not held while the user makes up their mind.
            FinishPendingUploads();
            const TQuestionTurn turn(FCancel);
            if (!turn.Acquired())
                throw Exception(QStringLiteral("Stopped"));
            auto answer = std::make_shared<bool>(false);
            const QString target = ATask.fTarget;
            if (!CallInMainThread([owner, answer, target] {
                    *answer = owner->NeedOverwriteConfirmation(target);
                }))
                throw Exception(QStringLiteral("Stopped"));
            allowed = *answer;
        }
    }
    CanWriteOrOverwriteFile = allowed;
    if (!allowed)
        return;
    ATask.ConvertImageIfNeed();
    // What goes to the server is noted before the server can have all of
    // it, so that after a crash the remote file can be told from a cut one.
    // A small file is read once and sent from memory: it is read and its
    // digest worked out beside the upload's commands and its first bytes,
    // and noted just before its last bytes go (the server holds a cut file
    // before). A larger one is noted before its upload begins, the note
    // synced beside the transfer.
    qint64 smallSize = -1;  // the size of a small upload
    if (journal != nullptr) {
        const QFileInfo info(ATask.fSource);
        const qint64 size = info.exists() ? info.size() : -1;
        if (size > 0 && size <= kOverlappedUploadSize) {
            smallSize = size;
            if (!uploadReader_)
                uploadReader_ = std::make_unique<TUploadReader>();
            uploadReader_->Start(ATask.fSource);
        } else if (size == 0) {
            // No data will be read: noted at once.
            smallSize = 0;
            journal->NoteSending(ATask.fItemID, TTransferJournal::DescribeBytes({}),
                TTransferJournal::TNoteSync::WithNext);
        } else if (const auto file = TTransferJournal::DescribeFile(ATask.fSource)) {
            journal->NoteSending(ATask.fItemID, *file, TTransferJournal::TNoteSync::Soon);
        }
    }
    // The uploads before this one whose finished notes are still being
    // synced are finished after it (Execute): the worker does not wait for
    // the disk. Before a larger file they are finished first, so that they
    // are not kept waiting for the whole transfer.
    if (smallSize >= 0)
        FinishSyncedUploads();
    else
        FinishPendingUploads();
    FireTaskEvent(FParentConfig->FindTask(ATask.fItemID), ATask.OnTaskStart,
        TSynchronizeEvent::seOnTaskStart, TSynchronizeEvent::seOnTaskStartQueued);
    if (smallSize > 0) {
        const qint32 id = ATask.fItemID;
        TNotedUploadSource source(
            *uploadReader_, smallSize, [journal, id](const TTransferJournal::TSentFile& ASent) {
                journal->NoteSending(id, ASent, TTransferJournal::TNoteSync::WithNext);
            });
        FTP_->UploadFile(&source, ATask.fTarget);
    } else {
        FTP_->UploadFile(ATask.fSource, ATask.fTarget);
    }
    // Confirmed by the server: noted before anything else happens. The
    // worker goes on with its next tasks while the note is synced; the task
    // is finished (FinishSyncedUploads) once it is on the disk.
    if (journal != nullptr) {
        finishedNoteMark_ = journal->NoteFinishedSyncLater(ATask.fItemID);
        if (finishedNoteMark_ == 0)
            journal->NoteFinished(ATask.fItemID);  // a second try, waited for
    }
    ATask.fSuccessTransferFile = true;
}

void TFTPThread::DoDownload(TFTPTaskItem& ATask)
{
    ATask.fMemoryStream.clear();
    if (IsHttpUrl(ATask.fSource)) {
        if (!StartsWithHttpScheme(ATask.fSource))
            throw ETaskStop(
                QStringLiteral("Not a web address \"%1\"").arg(withoutCredentials(ATask.fSource)));
        ATask.fMemoryStream = HTTP_->Get(PercentEncodeUtf8(ATask.fSource.trimmed()));
    } else {
        if (ATask.fUnknownFileExt && !hasExtension(ATask.fSource)) {
            const TFTPClientListItems matches =
                FTP_->GetFileList(fromRoot(ExtractFtpDir(ATask.fSource)),
                    ExtractFtpFileName(ATask.fSource) + QStringLiteral(".*"));
            QString found;
            for (const auto& item : matches)
                if (!item.IsDirectory()) {
                    found = item.FileName;
                    break;
                }
            if (found.isEmpty())
                throw ETaskStop(QStringLiteral("File not exists \"%1\"").arg(ATask.fSource));
            const QString dir = ExtractFtpDir(ATask.fSource);
            ATask.fSource = dir.isEmpty() ? found : BuildFtpPath({dir, found});
        }
        QBuffer buffer(&ATask.fMemoryStream);
        buffer.open(QIODevice::WriteOnly);
        FTP_->Get(ATask.fSource, &buffer, true);
    }
    ATask.fSuccessTransferFile = true;
}

void TFTPThread::DoDelete(TFTPTaskItem& ATask)
{
    TTransferJournal* journal = journalOf(FParentConfig->Owner());
    if (!ATask.fUnknownFileExt || hasExtension(ATask.fSource)) {
        FTP_->Delete(ATask.fSource, true);
        if (journal != nullptr)
            journal->NoteFinished(ATask.fItemID);
        return;
    }
    const QString dir = ExtractFtpDir(ATask.fSource);
    const TFTPClientListItems matches =
        FTP_->GetFileList(fromRoot(dir), ExtractFtpFileName(ATask.fSource) + QStringLiteral(".*"));
    for (const auto& item : matches)
        if (!item.IsDirectory())
            FTP_->Delete(dir.isEmpty() ? item.FileName : BuildFtpPath({dir, item.FileName}), true);
    if (journal != nullptr)
        journal->NoteFinished(ATask.fItemID);
}

void TFTPThread::DoFileList(TFTPTaskItem& ATask)
{
    ATask.fStructureList.clear();
    QStringList skip;
    for (const QString& line : ATask.TagStr.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString s = line.trimmed();
        while (s.startsWith(QLatin1Char('/')))
            s.remove(0, 1);
        while (s.endsWith(QLatin1Char('/')))
            s.chop(1);
        if (!s.isEmpty())
            skip << s.toLower();
    }
    const QString storeDir = [&] {
        QString d = FParentConfig->FTPSettings().FTPStoreDir;
        while (d.startsWith(QLatin1Char('/')))
            d.remove(0, 1);
        return d;
    }();
    bool needBreak = false;
    // A link is walked into when it leads to a folder; one that leads to a
    // file, outside the account or nowhere is a file of the list. Links
    // that lead back up end at the depth limit.
    struct TFolder {
        QString path;
        bool link = false;
    };
    constexpr int maxDepth = 32;
    QList<TFolder> nextLevel;
    auto addFile = [&](const QString& AFolder, const QString& APath) {
        QString file = APath;
        if (!storeDir.isEmpty()) {
            const int at = file.indexOf(storeDir, 1);
            if (at > 0)
                file = file.mid(at);
        }
        ATask.fStructureList << file;
        if (ATask.fReturnIntegerProc)
            ATask.fReturnIntegerProc(
                AFolder, static_cast<int>(ATask.fStructureList.size()), needBreak, QString());
    };
    auto listFolder = [&](const TFolder& AFolder) {
        const TFTPClientListItems items =
            FTP_->GetFileList(fromRoot(AFolder.path), QStringLiteral("*"));
        if (FTP_->LastListFailed()) {
            if (!AFolder.link)
                throw Exception(FTP_->LastErrorMessage());
            addFile(ExtractFtpDir(AFolder.path), AFolder.path);
            return;
        }
        const QString folder = AFolder.path;
        for (const auto& item : items) {
            if (item.FileName == QLatin1String(".") || item.FileName == QLatin1String(".."))
                continue;
            QString path =
                folder.isEmpty() ? item.FileName : folder + QLatin1Char('/') + item.FileName;
            while (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            const bool link = item.ItemType == TFTPItemType::ditSymbolicLink;
            if (item.IsDirectory() && !(link && path.count(QLatin1Char('/')) >= maxDepth)) {
                if (skip.contains(path.toLower()))
                    continue;
                nextLevel << TFolder{path, link};
                if (ATask.fReturnIntegerProc)
                    ATask.fReturnIntegerProc(
                        path, static_cast<int>(ATask.fStructureList.size()), needBreak, QString());
            } else {
                addFile(folder, path);
            }
        }
    };
    try {
        QString start = ExtractFtpDir(ATask.fSource + QStringLiteral("/"));
        while (start.endsWith(QLatin1Char('/')))
            start.chop(1);
        listFolder(TFolder{start, false});
        while (!nextLevel.isEmpty() && !needBreak && !FCancel.load()) {
            const QList<TFolder> level = nextLevel;
            nextLevel.clear();
            for (const TFolder& folder : level) {
                if (needBreak || FCancel.load())
                    break;
                listFolder(folder);
            }
        }
    } catch (const std::exception& e) {
        // A walk an error ended is no complete list: the task fails.
        bool ignored = false;
        if (ATask.fReturnIntegerProc)
            ATask.fReturnIntegerProc(QString(), static_cast<int>(ATask.fStructureList.size()),
                ignored, ExceptionText(e));
        if (!ExceptionText(e).contains(QLatin1String("10054")))
            FParentConfig->Owner()->AddToFTPLog(
                ExceptionText(e), QStringLiteral("TFTPThread.Execute_ttFileList"));
        throw;
    }
    storeForWaitingCaller(
        *FParentConfig, ATask.fItemID, TFtpTaskResultEnum::ftrStringList, ATask.fStructureList);
}

void TFTPThread::DoDirListItems(TFTPTaskItem& ATask)
{
    ATask.fFTPStructureListItems.clear();
    QString folder = ATask.fSource;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    const TFTPClientListItems items = FTP_->GetFileList(fromRoot(folder), QStringLiteral("*"));
    if (FTP_->LastListFailed())
        throw Exception(FTP_->LastErrorMessage());
    if (!items.isEmpty())
        ATask.fFTPStructureListItems = items;
    storeForWaitingCaller(*FParentConfig, ATask.fItemID, TFtpTaskResultEnum::ftrClientListItems,
        ATask.fFTPStructureListItems);
}

// ---------------------------------------------------------------------------
// TFTPConfig

TFTPConfig::TFTPConfig(IFTPQueueOwner* AOwner, qint32 AConfigID, const QString& AConfigName,
    const TFTPSettings& ASettings)
    : FFtpTaskManager(AOwner), fConfigID(AConfigID), fConfigName(AConfigName),
      fFTPSettings(ASettings), alive_(std::make_shared<std::atomic<bool>>(true))
{
}

TFTPConfig::~TFTPConfig()
{
    Terminate();
    if (dispatcher_.joinable())
        dispatcher_.join();
    StopAllThreads();
    {
        std::lock_guard lock(threadListMutex_);
        FThreadList.clear();
    }
    alive_->store(false);
    {
        std::lock_guard lock(ResultTaskCS);
        fResultTask.clear();
    }
    std::lock_guard lock(FTaskListCS);
    FTaskList.clear();
}

void TFTPConfig::Start()
{
    if (!dispatcher_.joinable())
        dispatcher_ = std::thread([this] { Execute(); });
}

void TFTPConfig::Terminate()
{
    terminated_.store(true);
    {
        std::lock_guard lock(cancelMutex_);
        cancelled_ = true;
    }
    FCancelEvent.notify_all();
}

bool TFTPConfig::IsCurrent() const
{
    IFTPQueueOwner* owner = Owner();
    return owner != nullptr
        && owner->CurrentHostName().compare(fConfigName, Qt::CaseInsensitive) == 0;
}

TFTPSettings TFTPConfig::FTPSettings() const
{
    std::lock_guard lock(settingsMutex_);
    return fFTPSettings;
}

void TFTPConfig::SetFTPSettings(const TFTPSettings& ASettings)
{
    std::lock_guard lock(settingsMutex_);
    fFTPSettings = ASettings;
}

int TFTPConfig::TaskCount() const
{
    std::lock_guard lock(FTaskListCS);
    return static_cast<int>(FTaskList.size());
}

int TFTPConfig::ThreadCount() const
{
    return RunningThreadCount();
}

int TFTPConfig::RunningThreadCount() const
{
    std::lock_guard lock(threadListMutex_);
    int n = 0;
    for (const auto& t : FThreadList)
        if (!t->Finished())
            ++n;
    return n;
}

int TFTPConfig::AllowedWorkers() const
{
    IFTPQueueOwner* owner = Owner();
    if (owner != nullptr && owner->BulkMode())
        return 1;
    return std::max(1, FTPSettings().MaxFTPThreads) - fExternalConnectCount.load();
}

void TFTPConfig::WakeDispatcher()
{
    {
        std::lock_guard lock(cancelMutex_);
        wakeUp_ = true;
    }
    FCancelEvent.notify_all();
}

void TFTPConfig::PostToMainThread(std::function<void()> AFn)
{
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    postToMain([alive, fn = std::move(AFn)] {
        if (!alive->load())
            return;
        try {
            fn();
        } catch (const std::exception& e) {
            WriteLog(ExceptionText(e), QStringLiteral("TFTPConfig.PostToMainThread"));
        }
    });
}

qint32 TFTPConfig::AddTask(TFTPTaskItemPtr AItem, bool APersist)
{
    IFTPQueueOwner* owner = Owner();
    if (!AItem || owner == nullptr || terminated_.load())
        return 0;
    AItem->SetTaskConfig(this);
    AItem->fItemID = owner->AllocateTaskID(AItem->fItemID);
    const qint32 id = AItem->fItemID;
    const TTaskType type = AItem->fTaskType;
    {
        std::lock_guard lock(FTaskListCS);
        if (type == TTaskType::ttDownLoad)
            RaiseUploadPriority(AItem->fSource);
        if (FTaskList.count(id) != 0) {
            WriteLog(QStringLiteral("FTaskList ContainsKey %1").arg(id),
                QStringLiteral("TFTPConfig.AddTask"));
            return 0;
        }
        FTaskList.emplace(id, AItem);
        if (type == TTaskType::ttUpLoad)
            uploadsFinishedNotified_ = false;
    }
    idlePosted_.store(false);
    if (type == TTaskType::ttUpLoad || type == TTaskType::ttDelete)
        owner->SetNeedUpdateIniFile();
    if (APersist
        && (type == TTaskType::ttUpLoad || type == TTaskType::ttDelete
            || (type == TTaskType::ttDownLoad && owner->BulkMode()))) {
        if (TFTPTaskList* db = owner->FtpTaskList())
            db->InsertNewTask(fConfigName, *AItem);
    }
    if (APersist)
        owner->TasksChanged();
    WakeDispatcher();
    return id;
}

namespace {

TFTPTaskItemPtr newItem(TFTPConfig* AConfig, TTaskType AType, const QString& ASource,
    TTaskPriority APriority, TSynchronizeEvents AEvents)
{
    auto item = std::make_shared<TFTPTaskItem>(AConfig);
    item->fTaskType = AType;
    item->fSource = ASource;
    item->fPriority = APriority;
    item->fSynchronizeEvents = AEvents;
    return item;
}

void saveDownload(TFTPTaskItem* ASender)
{
    ASender->OnTaskFinishDefaultDownload(ASender);
}

}  // namespace

qint32 TFTPConfig::AddLoadPictureTask(const QString& ASource, TTaskPriority APriority,
    bool AUnknownFileExt, TSynchronizeEvents AEvents, TTaskItemEvent AOnError,
    TTaskItemEvent AOnFinish)
{
    auto item = newItem(this, TTaskType::ttDownLoad, ASource, APriority, AEvents);
    item->fUnknownFileExt = AUnknownFileExt;
    item->OnTaskError = std::move(AOnError);
    item->OnTaskFinish = std::move(AOnFinish);
    return AddTask(item, true);
}

qint32 TFTPConfig::AddSaveFileTask(const QString& ASource, const QString& ATargetFile,
    TTaskPriority APriority, TSynchronizeEvents AEvents, bool AUnknownFileExt,
    TTaskItemEvent AOnAfterSave)
{
    auto item = newItem(this, TTaskType::ttDownLoad, ASource, APriority, AEvents);
    item->fTarget = ATargetFile;
    item->fUnknownFileExt = AUnknownFileExt;
    item->OnTaskFinishAfterSaveFile = std::move(AOnAfterSave);
    item->OnTaskFinish = saveDownload;
    return AddTask(item, true);
}

qint32 TFTPConfig::AddSavePictureTask(const QString& ASource, const QString& ATargetFile,
    TTaskPriority APriority, TSynchronizeEvents AEvents, bool AUnknownFileExt)
{
    return AddSaveFileTask(ASource, ATargetFile, APriority, AEvents, AUnknownFileExt, {});
}

qint32 TFTPConfig::AddUploadTask(const QString& ALocalSource, const QString& ARemoteTarget,
    TTaskPriority APriority, TSynchronizeEvents AEvents, TTaskItemEvent AOnStart,
    std::unique_ptr<TResizeRule> AResizeRule, bool ADeleteAfterUpload)
{
    auto item = newItem(this, TTaskType::ttUpLoad, ALocalSource, APriority, AEvents);
    item->fTarget = ARemoteTarget;
    item->OnTaskStart = std::move(AOnStart);
    item->fResizeRule = std::move(AResizeRule);
    item->fDeleteAfterUpload = ADeleteAfterUpload;
    item->OnTaskFinish = [](TFTPTaskItem* ASender) { ASender->OnOnTaskFinishUpload(ASender); };
    return AddTask(item, true);
}

qint32 TFTPConfig::AddDeleteTask(const QString& ARemoteFile, int ACountTryBeforeDelete,
    TTaskPriority APriority, TSynchronizeEvents AEvents, bool AUnknownFileExt)
{
    auto item = newItem(this, TTaskType::ttDelete, ARemoteFile, APriority, AEvents);
    item->fCountTryBeforeDelete = ACountTryBeforeDelete;
    item->fUnknownFileExt = AUnknownFileExt;
    return AddTask(item, true);
}

qint32 TFTPConfig::AddSizeTask(
    const QString& ARemoteFile, TTaskPriority APriority, TTaskItemEvent AOnFinish)
{
    auto item = newItem(this, TTaskType::ttSize, ARemoteFile, APriority, {});
    item->OnTaskFinish = std::move(AOnFinish);
    return AddTask(item, true);
}

qint32 TFTPConfig::AddFileExistsTask(const QString& AFolder, const QString& AFileName,
    TTaskPriority APriority, TSynchronizeEvents AEvents, TTaskItemEvent AOnFinish)
{
    const QString path = AFolder.isEmpty() ? AFileName : BuildFtpPath({AFolder, AFileName});
    auto item = newItem(this, TTaskType::ttFileExists, path, APriority, AEvents);
    item->fCountTryBeforeDelete = 1;
    item->OnTaskFinish = std::move(AOnFinish);
    return AddTask(item, true);
}

qint32 TFTPConfig::AddFileListTask(const QString& AStartFolder, const QString& ASkipFolders,
    TSynchronizeEvents AEvents, TReturnIntegerProc AProgress, TTaskPriority APriority)
{
    auto item =
        newItem(this, TTaskType::ttFileList, NormalizeFtpDir(AStartFolder), APriority, AEvents);
    item->TagStr = ASkipFolders;
    item->fReturnIntegerProc = std::move(AProgress);
    item->fCountTryBeforeDelete = 1;
    return AddTask(item, true);
}

qint32 TFTPConfig::AddDirListItemsTask(
    const QString& AFolder, TTaskPriority APriority, TSynchronizeEvents AEvents)
{
    auto item =
        newItem(this, TTaskType::ttDirFTPListItems, NormalizeFtpDir(AFolder), APriority, AEvents);
    item->fCountTryBeforeDelete = 1;
    return AddTask(item, true);
}

qint32 TFTPConfig::AddStoredTask(TCustomFTPTaskItem& AStored)
{
    auto item = newItem(this, AStored.fTaskType, AStored.fSource, AStored.fPriority, {});
    item->fItemID = AStored.fItemID;
    item->fTarget = AStored.fTarget;
    item->fDeleteAfterUpload = AStored.fDeleteAfterUpload;
    item->fResizeRule = std::move(AStored.fResizeRule);
    item->fLastError = AStored.fLastError;
    item->fCountTry = 0;
    if (item->fTaskType == TTaskType::ttDownLoad)
        item->OnTaskFinish = saveDownload;
    else if (item->fTaskType == TTaskType::ttUpLoad)
        item->OnTaskFinish = [](TFTPTaskItem* ASender) { ASender->OnOnTaskFinishUpload(ASender); };
    return AddTask(item, false);
}

qint32 TFTPConfig::AddIniTask(TFTPTaskItemPtr AItem)
{
    IFTPQueueOwner* owner = Owner();
    if (!AItem || AItem->fItemID <= 0 || owner == nullptr)
        return 0;
    AItem->SetTaskConfig(this);
    // Later tasks get ids above it.
    owner->AllocateTaskID(AItem->fItemID);
    std::lock_guard lock(FTaskListCS);
    if (FTaskList.count(AItem->fItemID) != 0)
        return 0;
    FTaskList.emplace(AItem->fItemID, AItem);
    if (AItem->fTaskType == TTaskType::ttUpLoad)
        uploadsFinishedNotified_ = false;
    return AItem->fItemID;
}

bool TFTPConfig::DeleteTask(qint32 ATaskID, bool AFromDatabase)
{
    TFTPTaskItemPtr item = FindTask(ATaskID);
    return item ? DeleteTask(item, AFromDatabase) : false;
}

bool TFTPConfig::DeleteTask(TFTPTaskItemPtr& AItem, bool AFromDatabase)
{
    try {
        if (!AItem)
            return false;
        if (AItem->IsExecuting()) {
            AItem->fDeleting.store(true);
            TFTPTaskItemPtr item = AItem;
            waitWhileExecuting(Owner(), [item] { return item->IsExecuting(); });
        }
        IFTPQueueOwner* owner = Owner();
        if (AFromDatabase && owner != nullptr)
            if (TFTPTaskList* db = owner->FtpTaskList())
                db->DeleteTask(AItem->fItemID);
        {
            std::lock_guard lock(FTaskListCS);
            FTaskList.erase(AItem->fItemID);
        }
        if (owner != nullptr)
            owner->TasksChanged();
        AItem.reset();
        return true;
    } catch (const std::exception& e) {
        WriteLog(ExceptionText(e), QStringLiteral("TFTPConfig.DeleteTask"));
        return false;
    }
}

TFTPTaskItemPtr TFTPConfig::FindTask(qint32 ATaskID) const
{
    std::lock_guard lock(FTaskListCS);
    auto it = FTaskList.find(ATaskID);
    return it == FTaskList.end() ? nullptr : it->second;
}

void TFTPConfig::DropAllTasks()
{
    std::vector<TFTPTaskItemPtr> executing;
    {
        std::lock_guard lock(FTaskListCS);
        for (auto& [id, item] : FTaskList)
            if (item->IsExecuting()) {
                item->fDeleting.store(true);
                executing.push_back(item);
            }
    }
    waitWhileExecuting(Owner(), [&] {
        for (const auto& item : executing)
            if (item->IsExecuting())
                return true;
        return false;
    });
    std::lock_guard lock(FTaskListCS);
    FTaskList.clear();
}

void TFTPConfig::ForEachTask(const std::function<bool(TFTPTaskItem&)>& AFn) const
{
    std::lock_guard lock(FTaskListCS);
    for (const auto& [id, item] : FTaskList)
        if (!AFn(*item))
            break;
}

int TFTPConfig::CountNotStopped(int ALimit) const
{
    std::lock_guard lock(FTaskListCS);
    int n = 0;
    for (const auto& [id, item] : FTaskList) {
        if (item->IsStopped())
            continue;
        if (++n > ALimit && ALimit > 0)
            break;
    }
    return n;
}

int TFTPConfig::CountUploads() const
{
    std::lock_guard lock(FTaskListCS);
    int n = 0;
    for (const auto& [id, item] : FTaskList)
        if (item->fTaskType == TTaskType::ttUpLoad)
            ++n;
    return n;
}

bool TFTPConfig::CanDissolve() const
{
    return TaskCount() == 0 && FLocked.load() <= 0 && fAddingTaskCount.load() <= 0
        && fExternalConnectCount.load() <= 0 && RunningThreadCount() == 0;
}

void TFTPConfig::StopAllThreads()
{
    QList<std::shared_ptr<TFTPThread>> workers;
    {
        // Set under the list's lock: no worker starts after the copy.
        std::lock_guard lock(threadListMutex_);
        fTerminateAllTasks.store(true);
        workers = FThreadList;
    }
    for (const auto& w : workers)
        w->SetCancel();
    // A worker may be waiting for the main thread when this runs there: its
    // cancel ends that wait, so every join ends.
    for (const auto& w : workers)
        w->Join();
    {
        std::lock_guard lock(threadListMutex_);
        FThreadList.removeIf([](const auto& t) { return t->Finished(); });
    }
    fTerminateAllTasks.store(false);
}

TFTPTaskItemPtr TFTPConfig::TryFindRelativeUploudTask(const QString& ASource) const
{
    std::lock_guard lock(FTaskListCS);
    const QString key = comparable(ASource);
    for (const auto& [id, item] : FTaskList)
        if (item->fTaskType == TTaskType::ttUpLoad && comparable(item->fTarget) == key)
            return item;
    return nullptr;
}

void TFTPConfig::RaiseUploadPriority(const QString& ASource)
{
    std::lock_guard lock(FTaskListCS);
    const QString key = comparable(ASource);
    for (const auto& [id, item] : FTaskList) {
        if (item->fTaskType == TTaskType::ttUpLoad && item->TaskState() == TTaskState::tsWaiting
            && comparable(item->fTarget) == key) {
            item->fPriority = TTaskPriority::ttpHighest;
            if (IFTPQueueOwner* owner = Owner())
                owner->AddToFTPLog(
                    QStringLiteral("Priority for uploading file \"%1\" set to \"Highest\"")
                        .arg(withoutCredentials(item->fSource)),
                    QStringLiteral("TFTPConfig.RaiseUploadPriority"));
            return;
        }
    }
}

bool TFTPConfig::HasActiveTaskOfType(TTaskType ATaskType) const
{
    std::lock_guard lock(FTaskListCS);
    for (const auto& [id, item] : FTaskList)
        if (item->fTaskType == ATaskType && !item->IsStopped())
            return true;
    return false;
}

bool TFTPConfig::HasUploadNotStopped() const
{
    return HasActiveTaskOfType(TTaskType::ttUpLoad);
}

TFTPTaskItemPtr TFTPConfig::TakeNextTask(bool AAllowTestTasks)
{
    std::lock_guard lock(FTaskListCS);
    TFTPTaskItem* best = nullptr;
    TFTPTaskItemPtr bestPtr;
    for (const auto& [id, item] : FTaskList) {
        if (item->TaskState() != TTaskState::tsWaiting)
            continue;
        if (best == nullptr || item->PriorityID() > best->PriorityID()
            || (item->PriorityID() == best->PriorityID()
                && (item->fCountTry < best->fCountTry
                    || (item->fCountTry == best->fCountTry && item->fItemID < best->fItemID)))) {
            best = item.get();
            bestPtr = item;
        }
    }
    if (!bestPtr)
        return nullptr;
    if (bestPtr->fTaskType == TTaskType::ttDownLoad) {
        if (TFTPTaskItemPtr upload = TryFindRelativeUploudTask(bestPtr->fSource)) {
            if (upload->TaskState() == TTaskState::tsWaiting)
                bestPtr = upload;
            else if (upload->IsExecuting())
                return nullptr;
        }
    }
    if (!AAllowTestTasks && bestPtr->fTaskType == TTaskType::ttTestConnect)
        return nullptr;
    bestPtr->SetTaskState(TTaskState::tsExecuting);
    return bestPtr;
}

void TFTPConfig::StartThread(TFTPTaskItemPtr ATask)
{
    IFTPQueueOwner* owner = Owner();
    if (owner == nullptr || owner->IsDestroying() || terminated_.load()) {
        // Nothing runs any more here: a waiting caller learns it at once.
        stopWithResult(*this, *ATask);
        return;
    }
    if (fTerminateAllTasks.load()) {
        ATask->SetTaskState(TTaskState::tsWaiting);
        return;
    }
    auto worker = std::make_shared<TFTPThread>(this, ATask);
    std::lock_guard lock(threadListMutex_);
    if (fTerminateAllTasks.load()) {
        ATask->SetTaskState(TTaskState::tsWaiting);
        return;
    }
    FThreadList.append(worker);
    worker->Start();
}

void TFTPConfig::StoreResult(qint32 ATaskID, std::unique_ptr<TFtpTaskResultClass> AResult)
{
    std::lock_guard lock(ResultTaskCS);
    fResultTask[ATaskID] = std::move(AResult);
}

std::unique_ptr<TFtpTaskResultClass> TFTPConfig::TakeResult(qint32 ATaskID)
{
    std::lock_guard lock(ResultTaskCS);
    auto it = fResultTask.find(ATaskID);
    if (it == fResultTask.end())
        return nullptr;
    auto result = std::move(it->second);
    fResultTask.erase(it);
    return result;
}

bool TFTPConfig::HasResult(qint32 ATaskID) const
{
    std::lock_guard lock(ResultTaskCS);
    return fResultTask.count(ATaskID) != 0;
}

void TFTPConfig::RemoveFinishedTask(const TFTPTaskItemPtr& ATask)
{
    {
        std::lock_guard lock(FTaskListCS);
        auto it = FTaskList.find(ATask->fItemID);
        if (it != FTaskList.end() && it->second == ATask)
            FTaskList.erase(it);
    }
    IFTPQueueOwner* owner = Owner();
    if (owner == nullptr)
        return;
    if (TFTPTaskList* db = owner->FtpTaskList())
        db->DeleteTask(ATask->fItemID);
    PostToMainThread([this] {
        if (IFTPQueueOwner* o = Owner())
            o->TasksChanged();
    });
}

void TFTPConfig::CheckUploadsFinished()
{
    {
        std::lock_guard lock(FTaskListCS);
        if (uploadsFinishedNotified_ || HasUploadNotStopped())
            return;
        uploadsFinishedNotified_ = true;
    }
    PostToMainThread([this] {
        if (IFTPQueueOwner* o = Owner())
            o->NotifyUploadsFinished(this);
    });
}

void TFTPConfig::ReapFinishedThreads()
{
    QList<std::shared_ptr<TFTPThread>> finished;
    {
        std::lock_guard lock(threadListMutex_);
        for (const auto& t : FThreadList)
            if (t->Finished())
                finished.append(t);
        FThreadList.removeIf([](const auto& t) { return t->Finished(); });
    }
    for (const auto& t : finished)
        t->Join();
}

bool TFTPConfig::StartNextTask()
{
    std::lock_guard lock(FTaskListCS);
    IFTPQueueOwner* owner = Owner();
    // Asked again under the list's lock: a stop set while this tick was
    // joining finished workers holds before any task is taken, and a task
    // queued after the stop cannot be taken by a tick that read it unset.
    if (owner != nullptr && owner->ForceStopFTPManager())
        return false;
    const int running = RunningThreadCount();
    if (owner != nullptr && owner->BulkMode()) {
        if (running > 0)
            return false;
    } else if (running >= AllowedWorkers()) {
        return false;
    }
    TFTPTaskItemPtr task = TakeNextTask(true);
    if (!task)
        return false;
    StartThread(task);
    return true;
}

bool TFTPConfig::DoTick()
{
    IFTPQueueOwner* owner = Owner();
    if (terminated_.load() || fTerminateAllTasks.load() || owner == nullptr || owner->IsDestroying()
        || owner->ForceStopFTPManager())
        return false;
    ReapFinishedThreads();
    if (TaskCount() > 0)
        return StartNextTask();
    if (CanDissolve() && !idlePosted_.exchange(true)) {
        PostToMainThread([this] {
            if (IFTPQueueOwner* o = Owner())
                o->ConfigIdle(this);
        });
    }
    return false;
}

void TFTPConfig::Execute()
{
    std::unique_lock lock(cancelMutex_);
    auto wait = std::chrono::milliseconds(1000);
    while (!cancelled_) {
        FCancelEvent.wait_for(lock, wait, [this] { return cancelled_ || wakeUp_; });
        if (cancelled_)
            break;
        wakeUp_ = false;
        lock.unlock();
        bool started = false;
        try {
            started = DoTick();
        } catch (const std::exception& e) {
            WriteLog(ExceptionText(e), QStringLiteral("TFTPConfig.DoTick"));
        }
        lock.lock();
        // After a start the next one follows soon, one per tick.
        wait = started ? std::chrono::milliseconds(10) : std::chrono::milliseconds(1000);
    }
}

}  // namespace tb
