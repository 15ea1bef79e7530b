/*
 * Runs file transfers as queued tasks, with one queue (a TFTPConfig) per server name, and turns
 * the workers' results into plain return values. An adding method typically checks the remote
 * name, finds or creates the current queue, adds a task and, for an immediate one, polls for its
 * result while the event loop runs. Because that loop can end the manager in the middle of a call,
 * the waits share the alive_ flag and hold their queue. Shutting down first marks the manager as
 * ended, then saves, then frees the queues; the next start offers the unfinished tasks again.
 */
#include "transfer/FTPTaskManager.h"

#include "transfer/DatabaseFTPTaskList.h"
#include "transfer/FTPTaskList.h"
#include "transfer/ImageCache.h"
#include "transfer/TransferJournal.h"

#include "db/TbConnectionHooks.h"

#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/Observable.h"
#include "foundation/PathUtils.h"
#include "foundation/ScopeGuard.h"
#include "platform/botan/Ciphers.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ConnectionConversions.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QUrl>

namespace tb {

namespace {

// Set by Construct and cleared by ShutDownQueues; a manager made for answers only does not
// register here.
TCustomFTPTaskManager* gCurrentFTPTaskManager = nullptr;
// The log says once per run that queued tasks do not persist.
std::atomic<bool> gNotPersistentSaid{false};

// A wait's pause, the event loop running. Once the application is quitting
// a nested loop returns at once: the pause then sleeps instead of spinning.
void ftpManagerPause(int AMs)
{
    QEventLoop loop;
    // The loop is also the timer's receiver, so a timer that has not fired when the loop is left
    // is dropped together with it.
    QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
    // A loop ended by the timer returns 0, one refused by a quitting application -1. In the second
    // case no event was handled, so the posted ones are sent by hand; otherwise calls queued to
    // this thread would stay undelivered for the whole wait.
    if (loop.exec() < 0) {
        QThread::msleep(static_cast<unsigned long>(AMs));
        QCoreApplication::sendPostedEvents();
    }
}

std::shared_ptr<IFTPManagerUi>& RegisteredFTPManagerUi()
{
    // Built on first use, so that registering a UI does not depend on the order in which the
    // globals of different source files are constructed.
    static std::shared_ptr<IFTPManagerUi> ui;
    return ui;
}

const QString kIncorrectFilePath = QStringLiteral("Incorrect file path");
const QString kManagerIsDestroying = QStringLiteral("FTP Manager is destroying");

// The file name of a local path written with either kind of slash.
QString ftpManagerLocalFileName(const QString& APath)
{
    const QString path = APath.trimmed();
    // The later of the two separators counts: in "C:\pics\a.jpg" it is at index 7 and "a.jpg" is
    // left. Without any separator cut is -1 and the whole name comes back.
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Counts the ongoing waits of the manager and keeps the configuration from
// dissolving meanwhile. Touches nothing once the manager is gone.
// Keeps a configuration from being freed while the scope lives (an event
// loop may run meanwhile); the manager's end frees it regardless.
class TFTPConfigHold {
public:
    TFTPConfigHold(std::shared_ptr<std::atomic<bool>> AAlive, TFTPConfig* AConfig)
        : alive_(std::move(AAlive)), config_(AConfig)
    {
        if (config_)
            config_->Lock();
    }
    // The flag is read before the pointer is used: the manager's end frees the configuration too,
    // and Unlock would then work on freed memory.
    ~TFTPConfigHold()
    {
        if (config_ && alive_->load())
            config_->Unlock();
    }
    TFTPConfigHold(const TFTPConfigHold&) = delete;
    TFTPConfigHold& operator=(const TFTPConfigHold&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> alive_;
    TFTPConfig* config_;
};

// Counts one wait in ACounter and holds the queue for as long as the scope lives. On leaving, the
// count falls first and the queue is let go afterwards, because members are destroyed after the
// destructor's body. Scopes nest: an immediate task is counted by QueueAndWait and once more by
// WaitImmediateTaskResult.
class TFTPWaitScope {
public:
    // AAlive is copied into alive_ before it is moved into hold_. Members are initialised in the
    // order of their declaration, so declaring hold_ before alive_ would leave alive_ empty and
    // the destructor would dereference null.
    TFTPWaitScope(
        std::shared_ptr<std::atomic<bool>> AAlive, std::atomic<int>& ACounter, TFTPConfig* AConfig)
        : alive_(AAlive), counter_(ACounter), hold_(std::move(AAlive), AConfig)
    {
        counter_.fetch_add(1);
    }
    ~TFTPWaitScope()
    {
        if (alive_->load())
            counter_.fetch_sub(1);
    }
    TFTPWaitScope(const TFTPWaitScope&) = delete;
    TFTPWaitScope& operator=(const TFTPWaitScope&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> alive_;
    std::atomic<int>& counter_;
    TFTPConfigHold hold_;
};

// The adding counter of a configuration around building and adding a task.
class TFTPAddingScope {
public:
    // The scope keeps a bare reference and no alive_ flag, so it has to be left before a wait
    // starts. That is why the callers that wait put it into a block of its own around the adding.
    explicit TFTPAddingScope(TFTPConfig& AConfig) : config_(AConfig)
    {
        config_.IncAddingTaskCount();
    }
    ~TFTPAddingScope() { config_.DecAddingTaskCount(); }
    TFTPAddingScope(const TFTPAddingScope&) = delete;
    TFTPAddingScope& operator=(const TFTPAddingScope&) = delete;

private:
    TFTPConfig& config_;
};

void ftpManagerShowImage(QImage* ATarget, const QImage* AImage)
{
    if (ATarget && AImage)
        *ATarget = *AImage;
}

}  // namespace

void SetFTPManagerUi(std::shared_ptr<IFTPManagerUi> AUi)
{
    RegisteredFTPManagerUi() = std::move(AUi);
}

// The bare pointer is guaranteed only until another UI is registered. The waits in this file copy
// the shared pointer instead, so that BeginWait and EndWait reach the same object.
IFTPManagerUi* FTPManagerUi()
{
    return RegisteredFTPManagerUi().get();
}

// --- construction

TCustomFTPTaskManager::TCustomFTPTaskManager(bool ALoadTasksFromIniFile)
    : alive_(std::make_shared<std::atomic<bool>>(true))
{
    Construct(ALoadTasksFromIniFile);
}

// Such a manager does not become the current one and starts no timer. GetConfig gives it no queue,
// so the methods that add tasks come back without having added one, and its memory list is there
// only so that FFtpTaskList is not null.
TCustomFTPTaskManager::TCustomFTPTaskManager(TAnswersOnly)
    : alive_(std::make_shared<std::atomic<bool>>(true)), answersOnly_(true)
{
    fUploadsFinishedNotification = std::make_unique<TObservable>();
    FFtpTaskList = std::make_unique<TMemoryFTPTaskList>();
}

// The task list and the image cache are set before stored tasks are loaded, because loading reads
// the list and may create queues. An exception is only logged: the constructor still succeeds, but
// the steps after the failing one have not been done, the timer being the last of them.
void TCustomFTPTaskManager::Construct(bool ALoadTasks)
{
    gCurrentFTPTaskManager = this;
    try {
        fRootImageCacheDirectory = GetUserDataDir(true) + QStringLiteral("ImageCache/");
        SetFtpTaskList(CreateDatabaseTaskList());
        // The exchange stands last in the condition, so the flag is used up only when there really
        // is something to say. A second manager in the same run finds it set and stays silent.
        if (!fTasksPersistent && LocalServer() == nullptr && !gNotPersistentSaid.exchange(true))
            WriteLog(NotPersistentText(), QStringLiteral("TCustomFTPTaskManager.Create()"));
        fUploadsFinishedNotification = std::make_unique<TObservable>();
        fImageCache = &CacheImageList();
        if (ALoadTasks)
            LoadTasksFromIniFile();
        fFTPManagerTimer = new QTimer(this);
        // One tick a minute (60000 ms); OnTimerTick decides whether there is anything to save.
        fFTPManagerTimer->setInterval(60000);
        connect(fFTPManagerTimer, &QTimer::timeout, this, &TCustomFTPTaskManager::OnTimerTick);
        fFTPManagerTimer->start();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.Create()"));
    }
}

TCustomFTPTaskManager::~TCustomFTPTaskManager()
{
    ShutDownQueues();
}

// Ends the manager's work in a fixed order and may be called before the destructor, which calls it
// again; the guard makes that second call do nothing.
void TCustomFTPTaskManager::ShutDownQueues()
{
    if (queuesShutDown_)
        return;
    queuesShutDown_ = true;
    if (fFTPManagerTimer)
        fFTPManagerTimer->stop();
    // Both flags are set before anything that can take time. From here on GetConfig returns null,
    // a running WaitForResult ends with Destroying, and the scopes of calls still on the stack
    // leave the queues and counters alone.
    fDestroyed.store(true);
    alive_->store(false);
    if (!answersOnly_) {
        try {
            SaveNecessaryTasksToIniFile();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TCustomFTPTaskManager.Destroy()"));
        }
    }
    // Every queue is told to end before the first one is freed below, so none goes on starting
    // work while another is being joined.
    TerminateAllConfigsThreads();
    // Each configuration cancels its transfers and joins its workers before
    // it frees anything.
    fConfigList.clear();
    // A manager constructed later may have registered itself meanwhile; its entry is left alone.
    if (gCurrentFTPTaskManager == this)
        gCurrentFTPTaskManager = nullptr;
}

TCustomFTPTaskManager* TCustomFTPTaskManager::CurrentFTPTaskManager()
{
    return gCurrentFTPTaskManager;
}

void TCustomFTPTaskManager::OnTimerTick()
{
    if (fNeedUpdateIniFile)
        SaveNecessaryTasksToIniFile();
}

// --- properties

void TCustomFTPTaskManager::SetBulkMode(bool AValue)
{
    // Turning bulk mode on also asks for a save at the next timer tick; turning it off asks for
    // nothing.
    fBulkMode.store(AValue);
    if (AValue)
        fNeedUpdateIniFile = true;
}

void TCustomFTPTaskManager::SetIsSampleDatabaseMode(bool AValue)
{
    fIsSampleDatabaseMode = AValue;
    if (fImageCache)
        fImageCache->SetIsSampleDatabaseMode(AValue);
}

// Only looks up and never creates a queue. A host without one gives 0, which no queue has, because
// GetConfig counts fMaxConfigID up before it uses the number. An exception from GetCurrentHostName
// passes through to the caller.
qint32 TCustomFTPTaskManager::ActiveConfigId()
{
    const auto it = fConfigList.find(GetCurrentHostName().trimmed());
    return it == fConfigList.end() ? 0 : it->second->ConfigID();
}

void TCustomFTPTaskManager::SetImageCache(TCacheImageList* ACache)
{
    // Null brings back the program's shared cache. The sample mode is handed on again because the
    // new cache has not been told of an earlier SetIsSampleDatabaseMode.
    fImageCache = ACache ? ACache : &CacheImageList();
    fImageCache->SetIsSampleDatabaseMode(fIsSampleDatabaseMode);
}

void TCustomFTPTaskManager::SetFtpTaskList(std::unique_ptr<TFTPTaskList> AList)
{
    // A null list becomes a memory list, so tasks can be recorded in either case. fTasksPersistent
    // then stays false, as it does for a database list that is not available.
    FFtpTaskList = AList ? std::move(AList) : std::make_unique<TMemoryFTPTaskList>();
    const auto* database = dynamic_cast<const TDatabaseFTPTaskList*>(FFtpTaskList.get());
    fTasksPersistent = database != nullptr && database->Available();
}

QString TCustomFTPTaskManager::NotPersistentText()
{
    return QStringLiteral("Unfinished transfers will not survive a restart of the program: the "
                          "local task database cannot be used");
}

std::unique_ptr<TFTPTaskList> TCustomFTPTaskManager::CreateDatabaseTaskList()
{
    // The program's private local server, started here when no profile
    // started it yet; without one (or when it fails) nothing is stored.
    if (LocalServer() == nullptr)
        return nullptr;
    auto list = std::make_unique<TDatabaseFTPTaskList>(
        TDatabaseFTPTaskList::TOptionsSource{}, GetUserDataDir(true));
    if (!list->Available())
        return nullptr;
    return list;
}

// Also true while the application object is going down, when no queue may be created any more
// although nobody has shut this manager down yet.
bool TCustomFTPTaskManager::IsDestroying() const
{
    return fDestroyed.load() || QCoreApplication::closingDown();
}

// Gives the name that CurrentConfig noted last, empty before its first call. Since it reads a copy
// under a lock, it needs neither the derived class nor the settings.
QString TCustomFTPTaskManager::CurrentHostName() const
{
    std::lock_guard lock(hostMutex_);
    return currentHost_;
}

// Hands out the next id, or takes over a stored one and makes sure that later ids lie above it.
// With the counter at 7, a request for 12 returns 12 and the next new task gets 13; a request for
// 5 returns 5 and leaves the counter at 7.
qint32 TCustomFTPTaskManager::AllocateTaskID(qint32 ARequested)
{
    if (ARequested > 0) {
        qint32 last = fMaxTaskID.load();
        // A failed exchange loads the current value into last, so the loop also ends when another
        // thread has raised the counter to ARequested or beyond. The counter never goes down here.
        while (last < ARequested && !fMaxTaskID.compare_exchange_weak(last, ARequested)) { }
        return ARequested;
    }
    return fMaxTaskID.fetch_add(1) + 1;
}

// --- the shop's answers

QString TCustomFTPTaskManager::GetCurrentHostName()
{
    // A derived class has to supply the name. CurrentConfig and RefreshSetting catch this
    // exception and log it, ActiveConfigId lets it through.
    throw EProgrammingError(
        QStringLiteral("TCustomFTPTaskManager.GetCurrentHostName need override"));
}

TFTPSettings TCustomFTPTaskManager::GetCurrentFTPSettings()
{
    throw EProgrammingError(
        QStringLiteral("TCustomFTPTaskManager.GetCurrentFTPSettings need override"));
}

void TCustomFTPTaskManager::SetHTTPDefaultParams(TKqHTTP& AHTTP)
{
    TKqHTTP::SetDefaultParams(AHTTP);
}

QString TCustomFTPTaskManager::GetTempFileName1(const QString& AFilePrefix)
{
    return CreateTempFileName(AFilePrefix);
}

QString TCustomFTPTaskManager::NormalizeHTTPLink(const QString& ASourceLink)
{
    // No default scheme: a link that names none stays as it is.
    if (!IsHttpUrl(ASourceLink))
        return ASourceLink.trimmed();
    return NormalizeUrl(ASourceLink);
}

QString TCustomFTPTaskManager::IncludeTrailingFTPPathDelimiter(const QString& S)
{
    return IncludeTrailingSlash(S);
}

bool TCustomFTPTaskManager::ImageValidator(const QImage& AImage)
{
    return !AImage.isNull() && AImage.width() > 0 && AImage.height() > 0;
}

QString TCustomFTPTaskManager::GetUserAppDataDir()
{
    return GetUserDataDir(true);
}

bool TCustomFTPTaskManager::NeedOverwriteConfirmation(const QString& AFileName)
{
    Q_UNUSED(AFileName);
    throw EProgrammingError(
        QStringLiteral("TCustomFTPTaskManager.NeedOverwriteConfirmation need override"));
}

bool TCustomFTPTaskManager::TryRetriveOverwriteStored(bool& ANeedOverwriteFile)
{
    // The base has no remembered answer, which is what false says; the output is set all the same,
    // so that the caller's variable is never left undefined.
    ANeedOverwriteFile = true;
    return false;
}

QString TCustomFTPTaskManager::GetFTPDirectoryForTest()
{
    return {};
}

bool TCustomFTPTaskManager::GetForceSendBridge()
{
    return false;
}

void TCustomFTPTaskManager::NotifyUploadsFinished(TFTPConfig* AConfig)
{
    try {
        // Observers hear only of the current queue; uploads that end in the queue of another host
        // pass without a notice.
        if (AConfig && AConfig->IsCurrent())
            fUploadsFinishedNotification->ExecuteAllEvents(this);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.NotifyUploadsFinished()"));
    }
}

bool TCustomFTPTaskManager::GetIsCacheImageEnabled()
{
    return ManagerSettings().GetBooleanSettings(QStringLiteral("CachedFtpImages"));
}

bool TCustomFTPTaskManager::IsSupportedImageFile(const QString& AFileName)
{
    Q_UNUSED(AFileName);
    return true;
}

void TCustomFTPTaskManager::RefreshSetting()
{
    try {
        // A missing queue is not created here: GetConfig reads the current settings itself when it
        // makes one, so there would be nothing to refresh.
        const auto it = fConfigList.find(GetCurrentHostName().trimmed());
        if (it != fConfigList.end())
            RefreshConfigSettings(*it->second);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.RefreshSetting()"));
    }
}

void TCustomFTPTaskManager::RefreshConfigSettings(TFTPConfig& AConfig)
{
    TFTPSettings settings = GetCurrentFTPSettings();
    // A queue is known by its server name, so that name replaces the profile's server. Otherwise a
    // refresh after a change of profile could turn the queue of one host towards another.
    settings.ClientSettings.Server = AConfig.ConfigName();
    AConfig.SetFTPSettings(settings);
}

void TCustomFTPTaskManager::CheckFTPSettings()
{
    try {
        RefreshSetting();
        // The profile name becomes a folder name below the cache root, so it is made valid first:
        // root plus name plus "/". Without a current profile the cache keeps the folder it has.
        const QString profile = MakeValidFileName(
            ManagerSettings().GetSettings(QStringLiteral("CurrentConfigName")).trimmed());
        if (fImageCache && !profile.isEmpty())
            fImageCache->SetCurrentImageDir(fImageCache->RootDir() + profile + u'/');
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CheckFTPSettings()"));
    }
}

// --- queues

TFTPConfig* TCustomFTPTaskManager::GetConfig(const QString& AKey)
{
    return GetConfig(AKey, nullptr);
}

TFTPConfig* TCustomFTPTaskManager::GetConfigFromStored(const TCustomFTPConfigItem& ARecord)
{
    return GetConfig(ARecord.Fconfiguration_name, &ARecord);
}

namespace {

// What a stored record holds replaces the profile's settings; a blank host,
// user or password keeps the profile's (the rows we write hold no password).
void ftpManagerApplyStored(const TCustomFTPConfigItem& ARecord, TFTPSettings& ASettings)
{
    TFTPClientSettings& client = ASettings.ClientSettings;
    // A blank or zero field means that the record says nothing, and the value already in ASettings
    // stays. The passive flag and the cache flag have no such blank state and are therefore taken
    // over in any case.
    if (!ARecord.Ffile_protocol.trimmed().isEmpty())
        client.FileProtocol = StrToFileProtocol(ARecord.Ffile_protocol);
    if (!ARecord.Fftp_host.trimmed().isEmpty())
        client.Server = ARecord.Fftp_host.trimmed();
    if (ARecord.Fftp_port > 0)
        client.Port = ARecord.Fftp_port;
    if (!ARecord.Fftp_user.isEmpty())
        client.Username = ARecord.Fftp_user;
    // Rows of earlier versions hold enciphered passwords.
    if (!ARecord.Fftp_pasw.isEmpty())
        client.Password = DecryptStr(ARecord.Fftp_pasw);
    client.PassiveMode = ARecord.Fftp_passive;
    // The proxy is replaced only as a whole that names a server. A record without one does not
    // switch off a proxy of the profile, and a port of 0 keeps the port already set.
    if (ARecord.Fuse_proxy && !ARecord.Fproxy.trimmed().isEmpty()) {
        client.Proxy.Using = true;
        client.Proxy.Server = ARecord.Fproxy.trimmed();
        if (ARecord.Fproxy_port > 0)
            client.Proxy.Port = ARecord.Fproxy_port;
        if (!ARecord.Fproxy_user.isEmpty())
            client.Proxy.Username = ARecord.Fproxy_user;
        if (!ARecord.Fproxy_pasw.isEmpty())
            client.Proxy.Password = DecryptStr(ARecord.Fproxy_pasw);
    }
    if (ARecord.Fmax_ftp_threads > 0)
        ASettings.MaxFTPThreads = ARecord.Fmax_ftp_threads;
    if (!ARecord.Fstore_dir.trimmed().isEmpty())
        ASettings.FTPStoreDir = ARecord.Fstore_dir.trimmed();
    ASettings.CachedFTPImages = ARecord.Fcache_image;
}

}  // namespace

// Finds the queue of a server name or creates and starts it. It returns null for a blank name, for
// a manager that only answers, during shutdown and when creation throws. ARecord matters only for
// a new queue: one that exists is returned with the settings it has.
TFTPConfig* TCustomFTPTaskManager::GetConfig(
    const QString& AKey, const TCustomFTPConfigItem* ARecord)
{
    const QString key = AKey.trimmed();
    if (key.isEmpty() || answersOnly_ || IsDestroying())
        return nullptr;
    const auto it = fConfigList.find(key);
    if (it != fConfigList.end())
        return it->second.get();
    try {
        // The current profile's settings (with its passwords from the secret
        // store), the name as the server.
        TFTPSettings settings = GetCurrentFTPSettings();
        // The key is set before the record is applied, so a host named in the record wins over the
        // key, while the queue is still listed under the key.
        settings.ClientSettings.Server = key;
        if (ARecord)
            ftpManagerApplyStored(*ARecord, settings);
        auto config = std::make_unique<TFTPConfig>(this, ++fMaxConfigID, key, settings);
        TFTPConfig* result = config.get();
        // The list owns the queue from here on; result stays valid because moving a unique_ptr
        // does not move the object it points to.
        fConfigList.emplace(key, std::move(config));
        result->Start();
        return result;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.GetConfig()"));
        return nullptr;
    }
}

// Asks for the host on every call, so after a change of profile the next task goes to another
// queue; nothing here stops the old one. Null means that no host could be determined or that
// GetConfig gave no queue, and the callers treat both alike.
TFTPConfig* TCustomFTPTaskManager::CurrentConfig()
{
    QString key;
    try {
        key = GetCurrentHostName().trimmed();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CurrentConfig()"));
        return nullptr;
    }
    {
        // The lock covers only the note for CurrentHostName and is released before GetConfig,
        // which may create and start a queue.
        std::lock_guard lock(hostMutex_);
        currentHost_ = key;
    }
    return GetConfig(key);
}

QStringList TCustomFTPTaskManager::ConfigNames() const
{
    QStringList names;
    for (const auto& [key, config] : fConfigList)
        names << key;
    return names;
}

// Ids begin again at 1 once the last queue has been dissolved (see ConfigIdle), so an id kept for
// long may later belong to another queue.
TFTPConfig* TCustomFTPTaskManager::FindConfigByID(qint32 AConfigID) const
{
    for (const auto& [key, config] : fConfigList) {
        if (config->ConfigID() == AConfigID)
            return config.get();
    }
    return nullptr;
}

// Asks each queue in turn and returns the first that knows the task. ATask may be null; when
// given, it receives a shared pointer that keeps the item alive even if the queue drops it.
TFTPConfig* TCustomFTPTaskManager::FindConfigOfTask(qint32 ATaskID, TFTPTaskItemPtr* ATask) const
{
    for (const auto& [key, config] : fConfigList) {
        if (TFTPTaskItemPtr task = config->FindTask(ATaskID)) {
            if (ATask)
                *ATask = std::move(task);
            return config.get();
        }
    }
    return nullptr;
}

void TCustomFTPTaskManager::ConfigIdle(TFTPConfig* AConfig)
{
    // The configuration reports from a call of its own: it is freed once
    // that call has returned.
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    // AConfig is a bare pointer that may be stale by the time this runs. It is therefore only
    // compared with the queues in the list and used after one of them has matched.
    QTimer::singleShot(0, this, [this, alive, AConfig] {
        if (!alive->load())
            return;
        for (auto it = fConfigList.begin(); it != fConfigList.end(); ++it) {
            if (it->second.get() != AConfig)
                continue;
            // Looked at again, because a task, a hold or an external connection may have come in
            // since the report. externalConfigs_ keeps bare pointers, so a queue named there has
            // to stay.
            if (!AConfig->CanDissolve() || externalConfigs_.contains(AConfig))
                return;
            // The queue is taken out of the list before it is ended, so no lookup can hand it out
            // while it shuts down. It is freed when this call returns. An empty list resets the
            // counter, and the next queue gets id 1.
            std::unique_ptr<TFTPConfig> config = std::move(it->second);
            fConfigList.erase(it);
            if (fConfigList.empty())
                fMaxConfigID = 0;
            config->Terminate();
            return;
        }
    });
}

QString TCustomFTPTaskManager::WaitEndText(TWaitEnd AEnd)
{
    switch (AEnd) {
    case TWaitEnd::Result:
        return {};
    case TWaitEnd::Destroying:
        return kManagerIsDestroying;
    case TWaitEnd::Cancelled:
        return QStringLiteral("Cancelled by the user");
    case TWaitEnd::TaskGone:
        return QStringLiteral("The task ended without a result");
    case TWaitEnd::TimedOut:
        return QStringLiteral("No FTP connection became free in time");
    }
    return {};
}

// Tells a real answer from the placeholder a failed task leaves behind, since both arrive as a
// result. It waits until the worker has let go: a task that is gone or marked executed gives
// false, one that is still in the queue is deleted and gives true. It also returns true when the
// manager ended meanwhile, so the caller then reports no answer.
bool TCustomFTPTaskManager::TaskFailedAfterResult(TFTPConfig* AConfig, qint32 ATaskID)
{
    // A finished task leaves the queue right after its result; a failed one
    // stays there stopped (or waits for another try).
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const TFTPTaskItemPtr task = AConfig->FindTask(ATaskID);
        if (!task || task->TaskState() == TTaskState::tsExecuted)
            return false;
        // A task still marked as executing after 5000 ms counts as failed, so that the caller is
        // not kept waiting without end.
        if (!task->IsExecuting() || elapsed.elapsed() > 5000) {
            // Deleting the task may leave the queue with nothing to do; the hold keeps it from
            // being dissolved before DeleteTask has returned.
            const TFTPConfigHold hold(alive, AConfig);
            AConfig->DeleteTask(ATaskID, true);
            return true;
        }
        ftpManagerPause(5);
        if (!alive->load())
            return true;
    }
}

// Polls until the task has a result or can no longer get one, running the event loop between the
// looks. On Result the result is still in the queue and the caller has to take it. The caller must
// hold the queue (TFTPWaitScope) for the whole call, as AConfig is used again after every pause.
TCustomFTPTaskManager::TWaitEnd TCustomFTPTaskManager::WaitForResult(
    TFTPConfig* AConfig, qint32 ATaskID, const QString& AText)
{
    if (!AConfig || ATaskID <= 0)
        return TWaitEnd::TaskGone;
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    std::shared_ptr<IFTPManagerUi> ui = RegisteredFTPManagerUi();
    if (ui)
        ui->BeginWait(AText, GetDisableWindowsWhileWaiting());
    // The guard owns a copy of the shared pointer, so EndWait goes to the UI that got BeginWait,
    // on each way out and even if another UI is registered during the wait.
    const TScopeExit endWait([ui] {
        if (ui)
            ui->EndWait();
    });
    // A task that no worker serves is given up after this long; one that
    // runs is bounded by its client's own time-outs.
    const qint64 bound = qMax(1000, GetFTPConnectTimeOut()) * 3LL;
    // Measures only the stretch in which no worker has the task. A connect time-out of 20000 gives
    // a bound of 60000 ms; one below 1000 is raised, so the bound is at least 3000 ms.
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        // alive is a local copy and is tested first: after a pause the manager may no longer
        // exist, and then neither IsDestroying nor AConfig may be touched.
        if (!alive->load() || IsDestroying())
            return TWaitEnd::Destroying;
        if (AConfig->HasResult(ATaskID))
            return TWaitEnd::Result;
        const TFTPTaskItemPtr task = AConfig->FindTask(ATaskID);
        // The result may have been stored between the HasResult above and FindTask, so it is asked
        // for once more before the task is given up. A stopped task is removed, because nobody
        // waits for it any longer.
        if (!task || task->IsStopped()) {
            // The worker stores a result before it lets go of its task.
            if (AConfig->HasResult(ATaskID))
                return TWaitEnd::Result;
            if (task)
                AConfig->DeleteTask(ATaskID, true);
            return TWaitEnd::TaskGone;
        }
        // Each look that finds a worker on the task starts the clock again, so a long transfer
        // does not run into the bound.
        if (task->IsExecuting()) {
            idle.restart();
        } else if (idle.elapsed() > bound) {
            AConfig->DeleteTask(ATaskID, true);
            return TWaitEnd::TimedOut;
        }
        if (ui && ui->WaitCancelled()) {
            // A task in a worker's hands is only marked, and the worker ends it; one still in the
            // queue can be deleted right here. In both cases the wait ends at once.
            if (task->IsExecuting())
                task->fDeleting.store(true);
            else
                AConfig->DeleteTask(ATaskID, true);
            return TWaitEnd::Cancelled;
        }
        ftpManagerPause(25);
    }
}

// Checks the name and finds the current queue, the common start of most adding methods. Null has
// two meanings: for a refused name AResult holds the error, whereas without a queue AResult keeps
// what the caller put there. With AFileOnly a name ending in "/" is refused, as it names a folder.
TFTPConfig* TCustomFTPTaskManager::ConfigForRemoteName(
    const QString& AName, bool AFileOnly, QString& ARemote, TFTPTaskResultRec& AResult)
{
    ARemote = SafeRemoteName(AName);
    if (ARemote.isEmpty() || (AFileOnly && ARemote.endsWith(u'/'))) {
        AResult = TFTPTaskResultRec::Create(false, kIncorrectFilePath);
        return nullptr;
    }
    return CurrentConfig();
}

qint32 TCustomFTPTaskManager::QueueAndWait(TFTPConfig& AConfig, TTaskPriority APriority,
    TFTPTaskResultRec& AResult, const std::function<qint32(TFTPConfig&)>& AAdd)
{
    // Counted as waiting before a worker can take the task.
    const TFTPWaitScope scope(alive_, fWaitingResult, &AConfig);
    qint32 id = -1;
    {
        const TFTPAddingScope adding(AConfig);
        id = AAdd(AConfig);
    }
    // Zero and negative answers both mean that no task was added. They become -1, which
    // WaitImmediateTaskResult takes as nothing to wait for; a 0 would pass its first test.
    id = id > 0 ? id : -1;
    WaitImmediateTaskResult(&AConfig, id, AResult, APriority);
    return id;
}

// Waits only for an immediate task that was really added. In the other cases it returns at once
// with a true result, which says only that there was nothing to wait for and not that a transfer
// succeeded. Some callers pass null and -1 on purpose to get that result.
void TCustomFTPTaskManager::WaitImmediateTaskResult(
    TFTPConfig* AConfig, qint32 ATaskItemID, TFTPTaskResultRec& AResult, TTaskPriority APriority)
{
    if (ATaskItemID < 0 || APriority != TTaskPriority::ttpImmediate || !AConfig) {
        AResult = TFTPTaskResultRec::Create(
            true, QStringLiteral("Task (ID: %1) Priority is not Immediate").arg(ATaskItemID));
        return;
    }
    try {
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        const TFTPWaitScope scope(alive, fWaitingResult, AConfig);
        const TWaitEnd end = WaitForResult(AConfig, ATaskItemID, {});
        if (end != TWaitEnd::Result) {
            AResult = TFTPTaskResultRec::Create(false, WaitEndText(end));
            return;
        }
        // An exception while the result is taken becomes the text of a failed result and is not
        // logged; the outer handler logs those of the wait itself.
        try {
            const std::unique_ptr<TFtpTaskResultClass> result = AConfig->TakeResult(ATaskItemID);
            // A result with a record of its own brings success and text along. Otherwise the
            // boolean value decides, with no text, and a missing result counts as failure.
            if (result && result->GetFtpTaskResultObj())
                AResult = result->GetFtpTaskResultObj()->TaskResult();
            else
                AResult = TFTPTaskResultRec::Create(result && result->GetBooleanValue(), {});
        } catch (const std::exception& E) {
            AResult = TFTPTaskResultRec::Create(false, ExceptionText(E));
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.WaitImmediateTaskResult()"));
        AResult = TFTPTaskResultRec::Create(false, ExceptionText(E));
    }
}

// Takes a task item built by the caller. Without a current queue or without an item AResult stays
// true, although nothing was queued. The priority decides whether the call waits.
void TCustomFTPTaskManager::AddCustomTask(TFTPTaskItemPtr& ATaskItem, TFTPTaskResultRec& AResult)
{
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        TFTPConfig* config = CurrentConfig();
        if (!config || !ATaskItem)
            return;
        const TFTPWaitScope scope(alive_, fWaitingResult, config);
        qint32 id = -1;
        {
            const TFTPAddingScope adding(*config);
            // The item was built outside, so it is tied to this queue before the queue gets it; a
            // worker may take it as soon as AddTask has stored it.
            ATaskItem->SetTaskConfig(config);
            id = config->AddTask(ATaskItem, true);
        }
        WaitImmediateTaskResult(config, id > 0 ? id : -1, AResult, ATaskItem->fPriority);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.AddCustomTask()"));
    }
}

// Runs a connection test and waits for it in each case. A blank host name means the current queue;
// any other name finds or creates a queue of its own, with the current profile's settings and that
// name as server.
TFTPTaskResultRec TCustomFTPTaskManager::AddImmediateTestTask(int ATag, const QString& AHostName,
    TSynchronizeEvents ASynchronizeEvents, TTaskWorkEvent AOnTaskWorkCustom)
{
    try {
        TFTPConfig* config = AHostName.trimmed().isEmpty() ? CurrentConfig() : GetConfig(AHostName);
        if (!config)
            return TFTPTaskResultRec::Create(false, {});
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        const TFTPWaitScope scope(alive, fWaitingResult, config);
        qint32 id = 0;
        {
            const TFTPAddingScope adding(*config);
            auto item = std::make_shared<TFTPTaskItem>(config);
            item->fTaskType = TTaskType::ttTestConnect;
            item->fPriority = TTaskPriority::ttpImmediate;
            item->Tag = ATag;
            item->fSynchronizeEvents = ASynchronizeEvents;
            item->OnTaskWorkCustom = std::move(AOnTaskWorkCustom);
            id = config->AddTask(item, true);
        }
        const TWaitEnd end = WaitForResult(config, id, {});
        if (end != TWaitEnd::Result)
            return TFTPTaskResultRec::Create(false, WaitEndText(end));
        const std::unique_ptr<TFtpTaskResultClass> result = config->TakeResult(id);
        if (result && result->GetFtpTaskResultObj())
            return result->GetFtpTaskResultObj()->TaskResult();
        return TFTPTaskResultRec::Create(result && result->GetBooleanValue(), {});
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.AddImmediateTestTask()"));
        return TFTPTaskResultRec::Create(false, ExceptionText(E));
    }
}

// Queues a connection test and returns without waiting; the outcome arrives through
// AOnTerminateEvent. Without a queue the signal tells the user interface, and the caller gets -1
// as for every failure.
qint32 TCustomFTPTaskManager::AddThreadTestTask(int ATag, TSynchronizeEvents ASynchronizeEvents,
    TTaskItemEvent AOnTerminateEvent, TTaskWorkEvent AOnTestEvent)
{
    try {
        TFTPConfig* config = CurrentConfig();
        if (!config) {
            emit NoConfigurationForTest();
            return -1;
        }
        const TFTPAddingScope adding(*config);
        auto item = std::make_shared<TFTPTaskItem>(config);
        item->fTaskType = TTaskType::ttTestConnect;
        item->fPriority = TTaskPriority::ttpHigher;
        item->Tag = ATag;
        item->fSynchronizeEvents = ASynchronizeEvents;
        item->OnTaskWorkCustom = std::move(AOnTestEvent);
        item->OnTaskFinish = std::move(AOnTerminateEvent);
        const qint32 id = config->AddTask(item, true);
        return id > 0 ? id : -1;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.AddThreadTestTask()"));
        return -1;
    }
}

// Makes room for a connection that the caller opens beside the workers, counting it against the
// thread limit. True means go ahead, also after the bound has passed or the user has cancelled the
// wait. False means that there is no queue or that the manager is ending. After true the caller
// owes one EndExternalConnect.
bool TCustomFTPTaskManager::BeginExternalConnect()
{
    try {
        TFTPConfig* config = CurrentConfig();
        if (!config)
            return false;
        config->IncExternalConnectCount();
        // Noted before the wait begins: while the queue is in this list ConfigIdle does not
        // dissolve it, so config stays valid across the pauses until the manager ends.
        externalConfigs_.append(config);
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        std::shared_ptr<IFTPManagerUi> ui = RegisteredFTPManagerUi();
        bool waiting = false;
        const TScopeExit endWait([&] {
            if (waiting && ui)
                ui->EndWait();
        });
        const qint64 bound = qMax(1000, GetFTPConnectTimeOut()) * 3LL;
        QElapsedTimer elapsed;
        elapsed.start();
        for (;;) {
            if (!alive->load() || IsDestroying())
                return false;
            const int maxThreads = qMax(1, config->FTPSettings().MaxFTPThreads);
            const int external = config->ExternalConnectCount();
            // The caller's own connection is already in external. With a limit of 4 and one
            // external connection, three workers fit (3 >= 3) and a fourth makes the call wait (3
            // < 4). With a limit of 1 there would be no room beside a worker at all, so a single
            // external connection goes ahead at once.
            if (maxThreads - external >= config->ThreadCount()
                || (maxThreads == 1 && external == 1))
                return true;
            // The connection goes ahead beside the workers rather than never.
            if (elapsed.elapsed() > bound)
                return true;
            // The notice is opened only after a first look found no room, so in the usual case
            // nothing flashes up. waiting also tells endWait whether there is anything to close.
            if (!waiting && ui) {
                waiting = true;
                ui->BeginWait(QStringLiteral("Waiting for a free FTP connection..."),
                    GetDisableWindowsWhileWaiting());
            }
            if (waiting && ui && ui->WaitCancelled())
                return true;
            ftpManagerPause(25);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.BeginExternalConnect()"));
        return !externalConfigs_.isEmpty();
    }
}

// Undoes the latest BeginExternalConnect; calls pair up like brackets, the last one opened being
// closed first. A call with nothing open does nothing.
void TCustomFTPTaskManager::EndExternalConnect()
{
    try {
        if (externalConfigs_.isEmpty())
            return;
        TFTPConfig* config = externalConfigs_.takeLast();
        // The noted pointer is compared by address with the queues that still exist and is used
        // only after a match.
        for (const auto& [key, live] : fConfigList) {
            if (live.get() == config) {
                config->DecExternalConnectCount();
                return;
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.EndExternalConnect()"));
    }
}

// --- counts

int TCustomFTPTaskManager::WaitingItemsCount(bool AInclLimit)
{
    int count = 0;
    try {
        for (const auto& [key, config] : fConfigList) {
            // Zero stands for counting without a limit, so the rest is kept at 1 or more: with
            // 1000 counted already, the next queue is asked with 1 and not with 0. Above 1000 the
            // exact number no longer matters, and 1001 stands for "more than 1000".
            count += config->CountNotStopped(AInclLimit ? qMax(1, 1000 - count) : 0);
            if (AInclLimit && count > 1000)
                return 1001;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.WaitingItemsCount()"));
    }
    return count;
}

int TCustomFTPTaskManager::WaitingUploadItemsCount()
{
    int count = 0;
    try {
        for (const auto& [key, config] : fConfigList)
            count += config->CountUploads();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.WaitingUploadItemsCount()"));
    }
    return count;
}

bool TCustomFTPTaskManager::IsTaskItemsInCurrentConfig(const QList<TTaskType>& ATypes)
{
    try {
        const auto it = fConfigList.find(GetCurrentHostName().trimmed());
        if (it == fConfigList.end())
            return false;
        bool found = false;
        // The walk has to end at the first match, because the next task would overwrite found.
        // Returning false from the callback ends it.
        it->second->ForEachTask([&](TFTPTaskItem& ATask) {
            found = ATypes.contains(ATask.fTaskType);
            return !found;
        });
        return found;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.IsTaskItemsInCurrentConfig()"));
        return false;
    }
}

// --- removal

void TCustomFTPTaskManager::DeleteTaskFromConfig(qint32 AConfigID)
{
    try {
        TFTPConfig* config = FindConfigByID(AConfigID);
        if (!config)
            return;
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        const TFTPConfigHold hold(alive, config);
        // No task starts again before all are dropped.
        const bool wasStopped = fForceStopFTPManager.exchange(true);
        // Declared after hold and so destroyed before it: the old stop flag is back before the
        // queue can dissolve. Storing wasStopped instead of false keeps a stop that was in force
        // before this call.
        const TScopeExit restore([this, alive, wasStopped] {
            if (alive->load())
                fForceStopFTPManager.store(wasStopped);
        });
        config->StopAllThreads();
        // The ids are collected first, because deleting a task changes the very list that
        // ForEachTask walks through.
        QList<qint32> ids;
        config->ForEachTask([&](TFTPTaskItem& ATask) {
            ids << ATask.fItemID;
            return true;
        });
        for (const qint32 id : ids) {
            config->DeleteTask(id, false);
            // The manager may end during a deletion. After that config and the task list are gone,
            // so the stored rows are not touched either.
            if (!alive->load())
                return;
        }
        // Suppose the user left tasks up to id 40 for the next session: FTaskIDNotDel is 40 and
        // rows from 41 on are deleted. When it is 0, every row of the profile goes.
        if (TFTPTaskList* list = FtpTaskList())
            // The stored tasks up to FTaskIDNotDel wait for a later session.
            list->DeleteTaskForConfig(
                config->ConfigName(), FTaskIDNotDel > 0 ? FTaskIDNotDel + 1 : 0);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.DeleteTaskFromConfig()"));
    }
}

void TCustomFTPTaskManager::DeleteTaskWithID(qint32 AConfigID, const QList<qint32>& ATaskIDs)
{
    try {
        if (TFTPConfig* config = FindConfigByID(AConfigID)) {
            const std::shared_ptr<std::atomic<bool>> alive = alive_;
            const TFTPConfigHold hold(alive, config);
            for (const qint32 id : ATaskIDs) {
                config->DeleteTask(id, true);
                // Checked after each deletion, since config must not be used again once the
                // manager has ended.
                if (!alive->load())
                    return;
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.DeleteTaskWithID()"));
    }
}

void TCustomFTPTaskManager::DeleteTaskWithID(qint32 ATaskID)
{
    try {
        if (TFTPConfig* config = FindConfigOfTask(ATaskID)) {
            // The queue may have nothing left to do after this deletion; the hold keeps it from
            // being freed under the running call.
            const TFTPConfigHold hold(alive_, config);
            config->DeleteTask(ATaskID, true);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.DeleteTaskWithID()"));
    }
}

void TCustomFTPTaskManager::RestartTask(qint32 ATaskID)
{
    try {
        // The shared pointer keeps the item alive through Restart, even if its queue drops it at
        // the same moment.
        TFTPTaskItemPtr task;
        if (FindConfigOfTask(ATaskID, &task))
            task->Restart();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.RestartTask()"));
    }
}

void TCustomFTPTaskManager::TerminateAllConfigsThreads()
{
    for (const auto& [key, config] : fConfigList) {
        // Each queue has its own try block, so one that throws does not keep the rest from being
        // ended.
        try {
            config->Terminate();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TCustomFTPTaskManager.TerminateAllConfigsThreads"));
        }
    }
}

bool TCustomFTPTaskManager::AddToFTPLog(const QString& AString, const QString& AMethodName)
{
    // Blank text counts as written. False means that there is no FTP log or that writing failed;
    // the exception is dropped here, so a failing log cannot disturb the transfer it reports on.
    if (AString.trimmed().isEmpty())
        return true;
    try {
        const std::shared_ptr<TLog> log = GetFtpLog();
        if (!log)
            return false;
        log->Write(AString, AMethodName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- paths

QString TCustomFTPTaskManager::SafeRemoteName(const QString& AName)
{
    // Brings a remote name into one form: trimmed, forward slashes, no empty parts. "
    // shop\img\a.jpg " becomes "shop/img/a.jpg". An empty result means refused, which covers NUL,
    // CR and LF (they would break up a command line sent to the server) as well as names that
    // SplitPathPartsNoParent turns down. The callers test for it before a task is made.
    if (AName.contains(QChar(0)) || AName.contains(u'\r') || AName.contains(u'\n'))
        return {};
    // A web source is fetched by the HTTP client, never named on the server.
    if (StartsWithHttpScheme(AName))
        return AName.trimmed();
    QString path = AName.trimmed();
    path.replace(u'\\', u'/');
    // Splitting loses the outer slashes, so they are noted here and put back afterwards. They
    // carry meaning: a leading one marks a path from the root, a trailing one a folder.
    const bool leading = path.startsWith(u'/');
    const bool trailing = path.endsWith(u'/');
    QStringList parts;
    if (!SplitPathPartsNoParent(path, parts))
        return {};
    QString result = parts.join(u'/');
    if (leading)
        result.prepend(u'/');
    // The root needs this test: with no parts the leading slash alone is the result, and a second
    // one would make "//".
    if (trailing && !result.endsWith(u'/'))
        result.append(u'/');
    return result;
}

bool TCustomFTPTaskManager::IsWebAddress(const QString& AText)
{
    return StartsWithHttpScheme(AText);
}

QString TCustomFTPTaskManager::JoinFTPPath(const QString& A, const QString& B)
{
    // Joins two folders and gives a result with a trailing slash, so callers naming a file strip
    // it again with ExcludeTrailingFTPSlash. "/shop/" and "img" first give "/shop//img/" and then
    // "/shop/img/". A blank B adds nothing.
    QString result = IncludeTrailingFTPPathDelimiter(A);
    if (!B.trimmed().isEmpty())
        result += u'/' + IncludeTrailingFTPPathDelimiter(B);
    result.replace(u'\\', u'/');
    // One pass is not enough: replacing turns "////" into "//", and only the next pass makes it
    // "/".
    while (result.contains(QLatin1String("//")))
        result.replace(QLatin1String("//"), QLatin1String("/"));
    return result;
}

QString TCustomFTPTaskManager::ExcludeTrailingFTPSlash(const QString& S)
{
    // Takes off one slash at most; the root "/" becomes empty.
    return S.endsWith(u'/') ? S.chopped(1) : S;
}

QString TCustomFTPTaskManager::CacheImageName(const QString& AFullRemoteFileName)
{
    // The key under which the cache knows a picture. Without the leading slash "/img/a.jpg" and
    // "img/a.jpg" share one entry; a web address is kept whole. A refused name gives an empty key.
    const QString name = SafeRemoteName(AFullRemoteFileName);
    return StartsWithHttpScheme(name) ? name : ExcludeLeadingSlash(name);
}

QString TCustomFTPTaskManager::GetCurrentFTPStoreDir()
{
    return GetCurrentFTPSettings().FTPStoreDir;
}

QString TCustomFTPTaskManager::BuildFTPImagePath(const QString& ARelativePath)
{
    // An empty name has two causes. A blank argument goes on and leads to the store folder itself,
    // whereas a name that was refused ends here with an empty path.
    const QString name = SafeRemoteName(ARelativePath);
    if (name.isEmpty() && !ARelativePath.trimmed().isEmpty())
        return {};
    QString store = ExcludeTrailingFTPSlash(GetCurrentFTPStoreDir().trimmed());
    store = IncludeLeadingSlash(store);
    // A store folder at the root is dropped, as "/" followed by "/a.jpg" would give "//a.jpg".
    // With the store "/shop/" and the name "img/a.jpg" the result is "/shop/img/a.jpg".
    return (store == QLatin1String("/") ? QString() : store) + IncludeLeadingSlash(name);
}

QString TCustomFTPTaskManager::GetFullImagePath(const QString& AImageName)
{
    return BuildFTPImagePath(AImageName);
}

QString TCustomFTPTaskManager::DeleteFullImagePath(const QString& AFullImagePath)
{
    const QString path = SafeRemoteName(AFullImagePath);
    if (path.isEmpty())
        return {};
    const QString store =
        IncludeLeadingSlash(ExcludeTrailingFTPSlash(GetCurrentFTPStoreDir().trimmed()));
    // The slash after the store name is part of the test, so with the store "/shop" the path
    // "/shop/a.jpg" becomes "a.jpg", while "/shop2/a.jpg" loses only its leading slash. A path
    // without a leading slash does not match and keeps its folders.
    QString result = path;
    // Only the leading store folder goes: the same text further on is part
    // of the picture's own path.
    if (store != QLatin1String("/") && result.startsWith(store + u'/'))
        result = result.mid(store.size());
    return ExcludeLeadingSlash(result);
}

// --- uploads

qint32 TCustomFTPTaskManager::AddFileToUploadList(const QString& ALocalFileName,
    const QString& AFullRemoteFileName, TFTPTaskResultRec& AResult,
    TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
    TTaskItemEvent AOnTaskStartEvent, std::unique_ptr<TResizeRule> AResizeRule,
    bool ADeleteAfterUpload)
{
    // The result starts as true, so -1 together with true means that nothing was queued and no
    // error arose here, as in the sample database, which has no server to send to.
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        if (fIsSampleDatabaseMode)
            return -1;
        QString remote;
        TFTPConfig* config = ConfigForRemoteName(AFullRemoteFileName, true, remote, AResult);
        if (!config)
            return -1;
        // The lambda runs once, inside QueueAndWait, which is why it may move the handler and the
        // resize rule out of the parameters.
        return QueueAndWait(*config, APriority, AResult, [&](TFTPConfig& AConfig) {
            return AConfig.AddUploadTask(ALocalFileName, remote, APriority, ASynchronizeEvents,
                std::move(AOnTaskStartEvent), std::move(AResizeRule), ADeleteAfterUpload);
        });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.AddFileToUploadList()"));
        return -1;
    }
}

qint32 TCustomFTPTaskManager::AddFileToUploadListInStoreDir(const QString& ALocalFileName,
    bool ADeleteAfterUpload, TFTPTaskResultRec& AResult, TSynchronizeEvents ASynchronizeEvents,
    TTaskPriority APriority, TTaskItemEvent AOnTaskStartEvent,
    std::unique_ptr<TResizeRule> AResizeRule)
{
    // Only the bare file name goes to the server: the store folder "/shop" and "C:\pics\a.jpg"
    // give "/shop/a.jpg". Without a queue the name stays bare, and AddFileToUploadList then queues
    // nothing.
    const QString fileName = ftpManagerLocalFileName(ALocalFileName);
    TFTPConfig* config = CurrentConfig();
    const QString remote = config
        ? JoinFTPPath(config->FTPSettings().FTPStoreDir, fileName).trimmed()
        : fileName.trimmed();
    return AddFileToUploadList(ALocalFileName, ExcludeTrailingFTPSlash(remote), AResult,
        ASynchronizeEvents, APriority, std::move(AOnTaskStartEvent), std::move(AResizeRule),
        ADeleteAfterUpload);
}

qint32 TCustomFTPTaskManager::AddFileToUploadListInDir(const QString& ALocalFileName,
    const QString& ARemoteOnlyFileName, TFTPTaskResultRec& AResult,
    TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
    TTaskItemEvent AOnTaskStartEvent, std::unique_ptr<TResizeRule> AResizeRule,
    bool ADeleteAfterUpload, const QString& AAltDir, const QString& AFTPDir)
{
    QString folder;
    // A given AFTPDir takes the place of the store folder; AAltDir is a folder below whichever of
    // the two applies. With the store "/shop", AAltDir "big" and the name "a.jpg" the file goes to
    // "/shop/big/a.jpg".
    if (!AFTPDir.trimmed().isEmpty()) {
        folder = JoinFTPPath(AFTPDir, AAltDir);
    } else {
        TFTPConfig* config = CurrentConfig();
        folder = config ? JoinFTPPath(config->FTPSettings().FTPStoreDir, AAltDir) : AAltDir;
    }
    folder = ExcludeTrailingFTPSlash(folder.trimmed());
    const QString remote =
        ExcludeTrailingFTPSlash(JoinFTPPath(folder, ARemoteOnlyFileName).trimmed());
    return AddFileToUploadList(ALocalFileName, remote, AResult, ASynchronizeEvents, APriority,
        std::move(AOnTaskStartEvent), std::move(AResizeRule), ADeleteAfterUpload);
}

// --- pictures

TTaskItemEvent TCustomFTPTaskManager::GuardedHandler(const void* AOwner, TTaskItemEvent AHandler)
{
    // Wraps a handler so that it falls silent once its owner has called ClearCommonOnTaskFinish.
    // All handlers of one owner share a token, so one store reaches each of them. Without an owner
    // the handler is passed on as it is and cannot be switched off later.
    if (!AOwner || !AHandler)
        return AHandler;
    // Tokens no handler holds any more belong to owners that never cleared.
    for (auto it = ownerTokens_.begin(); it != ownerTokens_.end();) {
        // A use count of 1 means that only the map still holds the token. Dropping it harms no
        // one, as the owner gets a new one with its next handler.
        if (it->second.use_count() == 1)
            it = ownerTokens_.erase(it);
        else
            ++it;
    }
    std::shared_ptr<std::atomic<bool>>& token = ownerTokens_[AOwner];
    if (!token)
        token = std::make_shared<std::atomic<bool>>(true);
    // The capture copies the shared pointer, although token is a reference into the map. The
    // wrapped handler can therefore still read its token after the map entry has been erased.
    return [token = token, handler = std::move(AHandler)](TFTPTaskItem* ATask) {
        if (token->load())
            handler(ATask);
    };
}

qint32 TCustomFTPTaskManager::CommonLoadPicture(QString& ATestStr, const QString& AFileName,
    TFTPTaskResultRec& AResult, bool AUnknownFileExt, TSynchronizeEvents ASynchronizeEvents,
    TTaskPriority APriority, TTaskItemEvent AOnTaskErrorEvent, TTaskItemEvent AOnTaskFinishEvent,
    QImage* ATargetImage, const QImage* ADefaultImage, const void* AHandlerOwner)
{
    // ATestStr is the caller's memory of the last picture asked for: the same name again loads
    // nothing and gives -1. A new name is first looked up in the cache and queued only when no
    // current copy is there. For a picture in the cache the finish handler is called directly with
    // a null task, so handlers must accept null.
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        QString name = SafeRemoteName(AFileName);
        if (name.endsWith(u'/'))
            name.clear();
        if (name.isEmpty()) {
            // A name that is refused or that names a folder shows the default picture and is the
            // one early exit that reports an error text.
            ftpManagerShowImage(ATargetImage, ADefaultImage);
            AResult = TFTPTaskResultRec::Create(false, kIncorrectFilePath);
            return -1;
        }
        const QString cacheName = CacheImageName(name);
        // The sample database works from the cache alone: a picture found there is announced at
        // once, a missing one gives a false result without text. ATestStr is left as it was, so
        // each call looks again.
        if (fIsSampleDatabaseMode) {
            if (fImageCache->IsCachedImageExistsAndUpToDate(cacheName)) {
                if (AOnTaskFinishEvent)
                    AOnTaskFinishEvent(nullptr);
            } else {
                AResult = TFTPTaskResultRec::Create(false, {});
            }
            return -1;
        }
        TFTPConfig* config = CurrentConfig();
        if (!config)
            return -1;
        qint32 id = -1;
        const TFTPWaitScope scope(alive_, fWaitingResult, config);
        if (ATestStr != AFileName) {
            // Cleared before the new picture arrives, so that the previous one is not shown under
            // the new name.
            if (ATargetImage)
                *ATargetImage = QImage();
            ATestStr = AFileName;
            if (!fImageCache->IsCachedImageExistsAndUpToDate(cacheName)) {
                ftpManagerShowImage(ATargetImage, ADefaultImage);
                const TFTPAddingScope adding(*config);
                id = config->AddLoadPictureTask(name, APriority, AUnknownFileExt,
                    ASynchronizeEvents, GuardedHandler(AHandlerOwner, std::move(AOnTaskErrorEvent)),
                    GuardedHandler(AHandlerOwner, std::move(AOnTaskFinishEvent)));
                id = id > 0 ? id : -1;
            } else if (AOnTaskFinishEvent) {
                AOnTaskFinishEvent(nullptr);
            } else {
                ftpManagerShowImage(ATargetImage, ADefaultImage);
            }
        }
        // Also reached with -1, when the picture came from the cache or was asked for before; the
        // call then returns at once with a true result.
        WaitImmediateTaskResult(config, id, AResult, APriority);
        return id;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CommonLoadPicture"));
        return -1;
    }
}

qint32 TCustomFTPTaskManager::CommonLoadPictureInDir(QString& ATestStr, const QString& AFileName,
    TFTPTaskResultRec& AResult, TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
    TTaskItemEvent AOnTaskFinishEvent, QImage* ATargetImage, const QImage* ADefaultImage,
    const QString& ABaseDir, const void* AHandlerOwner)
{
    if (AFileName.trimmed().isEmpty()) {
        ftpManagerShowImage(ATargetImage, ADefaultImage);
        // Called only to fill AResult: with no queue and -1 it sets the true result for nothing to
        // wait for.
        WaitImmediateTaskResult(nullptr, -1, AResult, APriority);
        return -1;
    }
    // Joining adds a trailing slash even to a file name; left in place, it would make
    // CommonLoadPicture take the name for a folder and refuse it.
    const QString name = ExcludeTrailingFTPSlash(JoinFTPPath(ABaseDir, AFileName).trimmed());
    return CommonLoadPicture(ATestStr, name, AResult, false, ASynchronizeEvents, APriority, {},
        std::move(AOnTaskFinishEvent), ATargetImage, ADefaultImage, AHandlerOwner);
}

qint32 TCustomFTPTaskManager::CommonForceRefresh(const QString& ARefreshImageName,
    TTaskPriority APriority, TFTPTaskResultRec& AResult, bool AUnknownFileExt,
    TSynchronizeEvents ASynchronizeEvents, TTaskItemEvent AOnTaskFinishEvent,
    const void* AHandlerOwner)
{
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        if (fIsSampleDatabaseMode || ARefreshImageName.trimmed().isEmpty())
            return -1;
        QString name;
        TFTPConfig* config = ConfigForRemoteName(ARefreshImageName, true, name, AResult);
        if (!config)
            return -1;
        // The old entry goes before the load is queued. The other way round, a fast worker could
        // store the new picture and have it deleted again here.
        fImageCache->DeleteImageFromList(CacheImageName(name));
        return QueueAndWait(*config, APriority, AResult, [&](TFTPConfig& AConfig) {
            return AConfig.AddLoadPictureTask(name, APriority, AUnknownFileExt, ASynchronizeEvents,
                {}, GuardedHandler(AHandlerOwner, std::move(AOnTaskFinishEvent)));
        });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CommonForceRefresh()"));
        return -1;
    }
}

void TCustomFTPTaskManager::ClearCommonOnTaskFinish(const void* AHandlerOwner)
{
    try {
        // The tasks keep their handlers (a worker may be copying them); the
        // token makes every one of them, also one already posted to the
        // event loop, return without calling the owner.
        const auto it = ownerTokens_.find(AHandlerOwner);
        if (it == ownerTokens_.end())
            return;
        it->second->store(false);
        // With the entry gone, the next handler for the same address gets a new token that is
        // switched on. This matters because a later object may be created at the address of an old
        // owner.
        ownerTokens_.erase(it);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.ClearCommonOnTaskFinish()"));
    }
}

qint32 TCustomFTPTaskManager::CommonSavePicture(const QString& AFullRemoteFileName,
    const QString& AFullSaveFileName, TFTPTaskResultRec& AResult,
    TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority)
{
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        // A blank name is no error here: the result stays true and nothing is queued. A name with
        // a trailing slash is let through, since AFileOnly is false.
        if (AFullRemoteFileName.trimmed().isEmpty())
            return -1;
        QString remote;
        TFTPConfig* config = ConfigForRemoteName(AFullRemoteFileName, false, remote, AResult);
        if (!config)
            return -1;
        return QueueAndWait(*config, APriority, AResult, [&](TFTPConfig& AConfig) {
            return AConfig.AddSavePictureTask(
                remote, AFullSaveFileName, APriority, ASynchronizeEvents, false);
        });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CommonSavePicture()"));
        return -1;
    }
}

qint32 TCustomFTPTaskManager::CommonSavePictureToDir(const QString& ARemoteFileName,
    const QString& AFTPDir, TFTPTaskResultRec& AResult, TSynchronizeEvents ASynchronizeEvents,
    TTaskPriority APriority, const QString& ADestinationDir)
{
    const QString remote = ExcludeTrailingFTPSlash(JoinFTPPath(AFTPDir, ARemoteFileName).trimmed());
    // Checked on its own because the local path is built from it; a refused name ends here before
    // any local path exists.
    const QString name = SafeRemoteName(ARemoteFileName);
    if (name.isEmpty()) {
        AResult = TFTPTaskResultRec::Create(false, kIncorrectFilePath);
        return -1;
    }
    // The folders of the remote name are kept below the target: "D:/out" and "/img/a.jpg" give
    // "D:/out/img/a.jpg".
    QString local = ADestinationDir + u'/' + ExcludeLeadingSlash(name);
    while (local.contains(QLatin1String("//")))
        local.replace(QLatin1String("//"), QLatin1String("/"));
    return CommonSavePicture(remote, local, AResult, ASynchronizeEvents, APriority);
}

qint32 TCustomFTPTaskManager::CommonSaveFile(const QString& AFullRemoteFileName,
    const QString& AFullSaveFileName, TFTPTaskResultRec& AResult,
    TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
    TTaskItemEvent AOnTaskFinishAfterSaveFile)
{
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        QString remote;
        TFTPConfig* config = ConfigForRemoteName(AFullRemoteFileName, false, remote, AResult);
        if (!config)
            return -1;
        // For an immediate task the call returns after the wait, for others right after queueing;
        // the finish handler belongs to the task in both cases.
        return QueueAndWait(*config, APriority, AResult, [&](TFTPConfig& AConfig) {
            return AConfig.AddSaveFileTask(remote, AFullSaveFileName, APriority, ASynchronizeEvents,
                false, std::move(AOnTaskFinishAfterSaveFile));
        });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CommonSaveFile"));
        return -1;
    }
}

// --- other remote files

qint32 TCustomFTPTaskManager::CommonDeleteFile(const QString& AFullRemoteFileName, int AMaxCountTry,
    TFTPTaskResultRec& AResult, bool AUnknownFileExt, TSynchronizeEvents ASynchronizeEvents,
    TTaskPriority APriority)
{
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        if (fIsSampleDatabaseMode)
            return -1;
        QString remote;
        TFTPConfig* config = ConfigForRemoteName(AFullRemoteFileName, true, remote, AResult);
        if (!config)
            return -1;
        // AMaxCountTry goes to the task unchanged; the wait here covers an immediate task only, so
        // for the rest a true result says nothing about the deletion.
        return QueueAndWait(*config, APriority, AResult, [&](TFTPConfig& AConfig) {
            return AConfig.AddDeleteTask(
                remote, AMaxCountTry, APriority, ASynchronizeEvents, AUnknownFileExt);
        });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.CommonDeleteFile()"));
        return -1;
    }
}

qint32 TCustomFTPTaskManager::GetFileSize(
    const QString& ARemoteFileName, TTaskPriority APriority, TTaskItemEvent AOnTaskFinish)
{
    // Returns the id of the queued task and not a size; the size is for AOnTaskFinish to read from
    // the finished task. The call never waits, whatever the priority.
    try {
        const QString remote = SafeRemoteName(ARemoteFileName);
        if (remote.isEmpty())
            return -1;
        TFTPConfig* config = CurrentConfig();
        if (!config)
            return -1;
        const TFTPAddingScope adding(*config);
        const qint32 id = config->AddSizeTask(remote, APriority, std::move(AOnTaskFinish));
        return id > 0 ? id : -1;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.GetFileSize"));
        return -1;
    }
}

qint32 TCustomFTPTaskManager::GetFileSizes(
    const QStringList& ARemoteFileNames, TTaskPriority APriority, TTaskItemEvent AOnTaskFinish)
{
    qint32 id = -1;
    // The handler is copied for each name and so runs once per file. The returned id is that of
    // the last name alone: -1 can mean that this one was not queued although earlier ones were.
    for (const QString& name : ARemoteFileNames)
        id = GetFileSize(name, APriority, AOnTaskFinish);
    return id;
}

bool TCustomFTPTaskManager::FileExistsOnFTP(
    const QString& AFullFileName, TSynchronizeEvents ASynchronizeEvents)
{
    // NoAnswer turns into false as well; a caller that must not take a broken connection for a
    // missing file has to ask RemoteFileState.
    return RemoteFileState(AFullFileName, std::move(ASynchronizeEvents))
        == TRemoteFileState::Exists;
}

TCustomFTPTaskManager::TRemoteFileState TCustomFTPTaskManager::RemoteFileState(
    const QString& AFullFileName, TSynchronizeEvents ASynchronizeEvents)
{
    try {
        // The path is cut after its last slash, because the task looks for a name within a folder:
        // "/shop/img/a.jpg" gives "/shop/img/" and "a.jpg". A path that ends in a slash has no
        // name and gets NoAnswer without a task.
        QString full = AFullFileName.trimmed();
        full.replace(u'\\', u'/');
        const qsizetype cut = full.lastIndexOf(u'/');
        const QString folder = IncludeTrailingFTPPathDelimiter(full.left(cut + 1));
        const QString name = full.mid(cut + 1).trimmed();
        if (SafeRemoteName(folder + name).isEmpty() || name.isEmpty())
            return TRemoteFileState::NoAnswer;
        TFTPConfig* config = CurrentConfig();
        if (!config)
            return TRemoteFileState::NoAnswer;
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        const TFTPWaitScope scope(alive, fWaitingResult, config);
        qint32 id = 0;
        {
            const TFTPAddingScope adding(*config);
            id = config->AddFileExistsTask(
                folder, name, TTaskPriority::ttpHighest, ASynchronizeEvents, {});
        }
        if (WaitForResult(config, id, {}) != TWaitEnd::Result)
            return TRemoteFileState::NoAnswer;
        // The result is taken before TaskFailedAfterResult is asked, as that call may delete the
        // task or see the manager end. Only the copied boolean is used afterwards. It cannot stand
        // alone, since a failed look also leaves false behind; hence the third state.
        const std::unique_ptr<TFtpTaskResultClass> result = config->TakeResult(id);
        const bool exists = result && result->GetBooleanValue();
        if (TaskFailedAfterResult(config, id))
            return TRemoteFileState::NoAnswer;
        return exists ? TRemoteFileState::Exists : TRemoteFileState::Absent;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.FileExistsOnFTP()"));
        return TRemoteFileState::NoAnswer;
    }
}

bool TCustomFTPTaskManager::FileExistsOnFTP(const QString& ADestinationDir,
    const QString& AOnlyFileName, TSynchronizeEvents ASynchronizeEvents)
{
    return FileExistsOnFTP(
        IncludeTrailingFTPPathDelimiter(ADestinationDir) + AOnlyFileName.trimmed(),
        ASynchronizeEvents);
}

bool TCustomFTPTaskManager::GetFileList(const QString& AStartDir, QStringList& AList,
    TSynchronizeEvents ASynchronizeEvents, TReturnIntegerProc AReturnIntegerProc,
    const QStringList& AExcludeList)
{
    // Emptied first, so a failed call never leaves the names of an earlier one. The return value
    // tells an empty folder (true) from a listing that failed (false).
    AList.clear();
    try {
        // A blank start folder is allowed and goes on to the task; a folder that is given but
        // refused ends the call.
        if (SafeRemoteName(IncludeTrailingSlash(AStartDir)).isEmpty()
            && !AStartDir.trimmed().isEmpty())
            return false;
        TFTPConfig* config = CurrentConfig();
        if (!config)
            return false;
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        const TFTPWaitScope scope(alive, fWaitingResult, config);
        qint32 id = 0;
        {
            const TFTPAddingScope adding(*config);
            // The excluded names travel in one text, separated by line feeds.
            id = config->AddFileListTask(AStartDir, AExcludeList.join(u'\n'), ASynchronizeEvents,
                std::move(AReturnIntegerProc), TTaskPriority::ttpHighest);
        }
        if (WaitForResult(config, id, {}) != TWaitEnd::Result)
            return false;
        const std::unique_ptr<TFtpTaskResultClass> result = config->TakeResult(id);
        // The order counts: only when a list has arrived is it worth waiting for the task to leave
        // the queue. The list belongs to result and is copied below while result is alive.
        if (!result || !result->GetStringListValue() || TaskFailedAfterResult(config, id))
            return false;
        AList = *result->GetStringListValue();
        return true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.GetFileList()"));
        return false;
    }
}

bool TCustomFTPTaskManager::GetDirFTPListItems(
    const QString& AStartDir, TFTPClientListItems& AList, TSynchronizeEvents ASynchronizeEvents)
{
    AList.clear();
    try {
        TFTPConfig* config = CurrentConfig();
        if (!config)
            return false;
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        const TFTPWaitScope scope(alive, fWaitingResult, config);
        qint32 id = 0;
        {
            const TFTPAddingScope adding(*config);
            id = config->AddDirListItemsTask(
                AStartDir, TTaskPriority::ttpHighest, ASynchronizeEvents);
        }
        if (WaitForResult(config, id, {}) != TWaitEnd::Result)
            return false;
        const std::unique_ptr<TFtpTaskResultClass> result = config->TakeResult(id);
        // As in GetFileList, items that have arrived count only if their task did not fail
        // afterwards; AList stays empty otherwise.
        if (!result || !result->GetFTPClientListItems() || TaskFailedAfterResult(config, id))
            return false;
        AList = *result->GetFTPClientListItems();
        return true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.GetDirFTPListItems()"));
        return false;
    }
}

// --- image cache and sample data

void TCustomFTPTaskManager::ClearImagesCache()
{
    try {
        fImageCache->ClearWithDeleting();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.ClearImagesCache()"));
    }
}

bool TCustomFTPTaskManager::LoadThumbnailImage(
    const QString& AFullRemoteFileName, QByteArray& AOutput)
{
    return fImageCache->LoadThumbImageToStream(CacheImageName(AFullRemoteFileName), AOutput, false);
}

bool TCustomFTPTaskManager::LoadUpToDateThumbnailImage(
    const QString& AFullRemoteFileName, QByteArray& AOutput)
{
    // Asks for an up-to-date thumbnail only while the current manager, which need not be this one,
    // has a valid connection. Without it the call is the same as in LoadThumbnailImage, so
    // pictures still show when the server is out of reach.
    TCustomFTPTaskManager* current = CurrentFTPTaskManager();
    const bool upToDate = current && current->IsFtpConnectionValid();
    return fImageCache->LoadThumbImageToStream(
        CacheImageName(AFullRemoteFileName), AOutput, upToDate);
}

bool TCustomFTPTaskManager::SaveStreamToCachedImage(
    const QString& AFullRemoteFileName, const QByteArray& AData)
{
    if (!IsCacheImageEnabled())
        return false;
    return fImageCache->AddImageToList(CacheImageName(AFullRemoteFileName), AData, true);
}

bool TCustomFTPTaskManager::SaveStreamToCachedImage(const QString& AImageName,
    const QString& AExistImage, bool AOverwriteDuplicates, TResizeRule* AResizeRule)
{
    if (!IsCacheImageEnabled())
        return false;
    return fImageCache->AddImageToList(
        CacheImageName(AImageName), AExistImage, AResizeRule, AOverwriteDuplicates);
}

bool TCustomFTPTaskManager::RestoreSampleDatabaseFiles(const QString& AConfigName)
{
    try {
        const std::shared_ptr<ISampleImageFiles> files = SampleImageFiles();
        if (!files) {
            WriteLog(QStringLiteral("SampleDatabaseFiles not found"),
                QStringLiteral("TCustomFTPTaskManager.RestoreSampleDatabaseFiles"));
            return false;
        }
        QString error;
        // Each configuration has a folder of its own below ImageCache/, named after its trimmed
        // name in a form valid for files; the provider of the sample files gets the name as it was
        // given.
        const QString folder =
            fRootImageCacheDirectory + MakeValidFileName(AConfigName.trimmed()) + u'/';
        if (!files->RestoreSampleImageFiles(AConfigName, folder, error)) {
            WriteLog(error, QStringLiteral("TCustomFTPTaskManager.RestoreSampleDatabaseFiles"));
            return false;
        }
        return true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.RestoreSampleDatabaseFiles"));
        return false;
    }
}

// --- unfinished tasks of earlier runs

void TCustomFTPTaskManager::LoadTasksFromIniFile()
{
    LoadTasksFromIniFile(UnfinishedTasksQuestion());
}

namespace {

TUnfinishedTasksAnswer ftpManagerAskUnfinished(IUnfinishedTasksQuestion* AQuestion, int ACount)
{
    // Events already pending are handled before the question is put. With nobody to ask, the tasks
    // are neither run nor dropped: they stay for the next session, and the log says so.
    QCoreApplication::processEvents();
    if (!AQuestion) {
        WriteLog(QStringLiteral("%1 unfinished FTP tasks wait for the next session").arg(ACount),
            QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
        return TUnfinishedTasksAnswer::IgnoreUntilNextSession;
    }
    const TUnfinishedTasksAnswer answer = AQuestion->AskUnfinishedTasks(ACount);
    WriteLog(QStringLiteral("Unfinished FTP tasks: %1, answered \"%2\"")
                 .arg(ACount)
                 .arg(UnfinishedTasksAnswerText(answer)),
        QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
    return answer;
}

// The stored task as a worker's item takes it.
void ftpManagerLegacyToStored(const TLegacyFTPTask& ALegacy, TCustomFTPTaskItem& AItem)
{
    AItem.fItemID = ALegacy.TaskID;
    AItem.fTaskType = ALegacy.TaskType;
    AItem.fTarget = ALegacy.Target;
    AItem.fSource = ALegacy.Source;
    AItem.fDeleteAfterUpload = ALegacy.DeleteAfterUpload;
    AItem.fPriority = ALegacy.Priority;
    AItem.fLastError = ALegacy.LastError;
    // The tries start again from zero in the new run, while the last error is kept for display.
    AItem.fCountTry = 0;
    if (!ALegacy.ResizeRule.trimmed().isEmpty())
        AItem.fResizeRule = TResizeRule::CreateFromString(ALegacy.ResizeRule);
}

}  // namespace

// Offers the unfinished tasks of earlier runs and acts on the answer. A task file in the old
// format goes first, and while one exists the task database is not asked in this run. None comes
// back when there was nothing to ask. Exceptions are logged, and the settings of the current queue
// are refreshed at the end in any case but a manager that has ended.
TUnfinishedTasksAnswer TCustomFTPTaskManager::LoadTasksFromIniFile(
    IUnfinishedTasksQuestion* AQuestion)
{
    TUnfinishedTasksAnswer answer = TUnfinishedTasksAnswer::None;
    if (answersOnly_)
        return answer;
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    try {
        const QString dataDir = GetUserAppDataDir();
        const QString legacy = dataDir + LegacyFTPTaskFileName;
        if (QFileInfo::exists(legacy)) {
            answer = LoadLegacyTaskFile(legacy, AQuestion);
        } else if (TFTPTaskList* list = FtpTaskList()) {
            // What the server confirmed before the last run ended is done.
            const int finished = RemoveJournalledFinishedTasks(*list, dataDir);
            if (finished > 0)
                WriteLog(QStringLiteral("%1 finished FTP tasks removed from the task database")
                             .arg(finished),
                    QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
            // Counted after the finished tasks have been removed; otherwise files the server
            // already has would be offered and sent a second time.
            const int count = list->GetNotFinishedTasksCount();
            if (count > 0) {
                answer = ftpManagerAskUnfinished(AQuestion, count);
                // The question runs the event loop, and the list belongs to the manager; once that
                // has ended, neither may be used.
                if (!alive->load())
                    return answer;
                switch (answer) {
                case TUnfinishedTasksAnswer::CleanQueue:
                    list->CleanTasks();
                    break;
                case TUnfinishedTasksAnswer::Start:
                    LoadStoredTasks();
                    break;
                case TUnfinishedTasksAnswer::IgnoreUntilNextSession: {
                    // The stored rows stay untouched. If their highest id is 40, new tasks begin
                    // at 41, so they cannot replace a waiting row, and DeleteTaskFromConfig spares
                    // everything up to 40.
                    const qint32 maxID = list->GetMaxTaskID();
                    AllocateTaskID(maxID);
                    FTaskIDNotDel = maxID;
                    break;
                }
                case TUnfinishedTasksAnswer::None:
                    break;
                }
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
    }
    if (alive->load())
        RefreshSetting();
    return answer;
}

void TCustomFTPTaskManager::LoadStoredTasks()
{
    TFTPTaskList* list = FtpTaskList();
    // No task may start while the list is still being filled. The guard puts the earlier state
    // back on every way out, also when nothing could be read.
    const bool wasStopped = fForceStopFTPManager.exchange(true);
    const TScopeExit restore([this, wasStopped] {
        fNeedUpdateIniFile = true;
        fForceStopFTPManager.store(wasStopped);
    });
    // The counter is raised before the tasks come in, so that a task added from now on cannot get
    // the id of a stored one.
    AllocateTaskID(list->GetMaxTaskID());
    const std::unique_ptr<TTaskList> stored = list->LoadTaskList();
    if (!stored)
        return;
    for (const auto& record : stored->FConfigList) {
        // The record's settings are used only if this creates the queue. A profile whose queue
        // cannot be made is skipped, and its rows stay in the database.
        TFTPConfig* config = GetConfigFromStored(*record);
        if (!config)
            continue;
        for (const auto& task : record->FTaskList)
            config->AddStoredTask(*task);
    }
    TasksChanged();
}

TUnfinishedTasksAnswer TCustomFTPTaskManager::LoadLegacyTaskFile(
    const QString& AFileName, IUnfinishedTasksQuestion* AQuestion)
{
    // A section is either a profile or a task. The user is asked only when there is more than one
    // section; a single task is started without a question, and a file without tasks falls through
    // with None and is removed.
    const QList<TLegacyFTPTaskSection> sections = ReadLegacyFTPTaskFile(AFileName);
    TUnfinishedTasksAnswer answer = TUnfinishedTasksAnswer::None;
    if (sections.size() > 1) {
        // The question runs the event loop: the manager may end meanwhile.
        const std::shared_ptr<std::atomic<bool>> alive = alive_;
        answer = ftpManagerAskUnfinished(AQuestion, int(sections.size()));
        if (!alive->load())
            return answer;
    } else if (sections.size() == 1 && sections.front().IsTask)
        answer = TUnfinishedTasksAnswer::Start;
    if (answer == TUnfinishedTasksAnswer::IgnoreUntilNextSession) {
        // The file stays for the next start; new tasks take ids above its.
        for (const TLegacyFTPTaskSection& section : sections)
            if (section.IsTask)
                AllocateTaskID(section.Task.TaskID);
        return answer;
    }
    if (answer == TUnfinishedTasksAnswer::Start) {
        const bool wasStopped = fForceStopFTPManager.exchange(true);
        const TScopeExit restore([this, wasStopped] {
            fNeedUpdateIniFile = true;
            fForceStopFTPManager.store(wasStopped);
        });
        bool added = false;
        for (const TLegacyFTPTaskSection& section : sections) {
            if (!section.IsTask) {
                // A profile section creates its queue with the stored settings; the task sections
                // that follow find it by name. A task whose profile has no section gets a queue
                // with the current profile's settings.
                if (!section.Config.Fconfiguration_name.trimmed().isEmpty())
                    GetConfigFromStored(section.Config);
                continue;
            }
            if (section.Task.ConfigName.isEmpty())
                continue;
            TFTPConfig* config = GetConfig(section.Task.ConfigName);
            if (!config)
                continue;
            TCustomFTPTaskItem item;
            ftpManagerLegacyToStored(section.Task, item);
            // From now on the task database keeps it.
            if (TFTPTaskList* list = FtpTaskList())
                if (item.fTaskType == TTaskType::ttUpLoad || item.fTaskType == TTaskType::ttDelete)
                    list->InsertNewTask(config->ConfigName(), item);
            // The call stands to the left of ||; on the right it would be skipped after the first
            // success, and the remaining tasks would not be added.
            added = config->AddStoredTask(item) != 0 || added;
        }
        if (added)
            TasksChanged();
    }
    // "Clean Queue" and the rest: the file goes (emptied first, so that a
    // file that cannot be removed offers nothing again).
    QFile file(AFileName);
    // Opening for writing alone empties the file. This is done only for the answer that drops the
    // tasks, so a file that resists removal keeps its tasks after any other answer.
    if (answer == TUnfinishedTasksAnswer::CleanQueue && file.open(QIODevice::WriteOnly))
        file.close();
    if (!QFile::remove(AFileName))
        WriteLog(QStringLiteral("The task file could not be removed: ") + AFileName,
            QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
    return answer;
}

void TCustomFTPTaskManager::SaveNecessaryTasksToIniFile()
{
    try {
        TFTPTaskList* list = FtpTaskList();
        if (!list)
            return;
        // Writes one profile row for each queue that holds tasks, so that the next run can rebuild
        // it; the tasks themselves are not written here. A queue without tasks is skipped, as
        // there would be nothing to resume.
        for (const auto& [key, config] : fConfigList) {
            if (config->TaskCount() == 0)
                continue;
            const TFTPSettings settings = config->FTPSettings();
            TCustomFTPConfigItem item;
            item.Fid_config = config->ConfigID();
            item.Fconfiguration_name = config->ConfigName();
            item.Fmax_ftp_threads = settings.MaxFTPThreads;
            item.Ffile_protocol = FileProtocolToStr(settings.ClientSettings.FileProtocol);
            item.Fftp_host = settings.ClientSettings.Server;
            item.Fftp_port = settings.ClientSettings.Port;
            item.Fftp_user = settings.ClientSettings.Username;
            item.Fftp_passive = settings.ClientSettings.PassiveMode;
            item.Fstore_dir = settings.FTPStoreDir;
            item.Fcache_image = settings.CachedFTPImages;
            // The stored rows carry no password: the profile keeps it.
            list->InsertNewConfig(item);
        }
        // Pending changes are handed on at once. During shutdown this is the last chance for it,
        // as the queues are freed right afterwards.
        list->FlushUpdate();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomFTPTaskManager.SaveNecessaryTasksToIniFile"));
    }
}

}  // namespace tb
