/*
 * Recognises the shop's root folder on an FTP server, tests the saved account, and uploads
 * pictures while keeping the local picture cache in step. UploadImageToFTP names a picture and
 * QueuePictureUpload queues it; a finish handler on the worker posts PictureUploadEnded to the
 * manager, which refreshes or drops the cached copy. fShownUploads holds the uploads whose picture
 * is shown before it has arrived, and CheckShownUploads clears entries whose task has stopped or
 * gone. The register functions at the end install two adapters over the manager.
 */
#include "transfer/ShopFileTransferOps.h"

#include "app/FTPTaskManagerHook.h"
#include "app/RememberedAnswers.h"
#include "transfer/FTPClient.h"
#include "transfer/HttpTaskManager.h"
#include "transfer/ImageCache.h"
#include "transfer/ImageConverter.h"

#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "settings/FileTransferSettings.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/ImageTransfer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStringConverter>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>

#include <algorithm>
#include <memory>

namespace tb {

namespace {

// Whether a config.php line defines the shop's system folder: the shop's
// own installer writes define('DIR_SYSTEM', '...');.
bool shopOpsDefinesDirSystem(QString line)
{
    // Peels the line from both ends until the constant's name stands first. The line
    // define('DIR_SYSTEM', '/www/system/'); loses "define" (6 characters), then the semicolon,
    // then the brackets, and leaves 'DIR_SYSTEM', '/www/system/'. A line that starts with a
    // comment sign fails the first test, and a name in double quotes fails the last one.
    line = line.trimmed();
    if (!line.startsWith(QLatin1String("define"), Qt::CaseInsensitive))
        return false;
    line = line.mid(6).trimmed();
    while (line.endsWith(QLatin1Char(';')))
        line = line.chopped(1).trimmed();
    while (line.startsWith(QLatin1Char('(')))
        line = line.mid(1).trimmed();
    while (line.endsWith(QLatin1Char(')')))
        line = line.chopped(1).trimmed();
    return line.startsWith(QLatin1String("'DIR_SYSTEM'"), Qt::CaseInsensitive);
}

// config.php of the client's current folder; false when it cannot be read.
bool shopOpsConfigDefinesDirSystem(IFTPClient& ftp)
{
    try {
        // The temporary folder removes itself and the downloaded copy on return. The file is
        // declared later and so is closed first, which lets the removal succeed where open files
        // cannot be deleted.
        QTemporaryDir folder;
        if (!folder.isValid())
            return false;
        const QString local = folder.filePath(QStringLiteral("config.php"));
        ftp.DownloadFile(
            IncludeTrailingSlash(ftp.CurrentDir()) + QStringLiteral("config.php"), local);
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        // A byte order mark in the file overrides the UTF-8 set above.
        in.setAutoDetectUnicode(true);
        QString line;
        while (in.readLineInto(&line)) {
            if (shopOpsDefinesDirSystem(line))
                return true;
        }
    } catch (
        const std::exception&) {  // NOLINT(bugprone-empty-catch): no config.php, folders decide
    }
    return false;
}

// Questions go through Answers and so work without a running manager. The external connect calls
// concern the running manager only: without one, BeginExternalConnect returns false and
// EndExternalConnect does nothing.
class TShopFileTransferOpsImpl : public IShopFileTransferOps {
public:
    QString GetFTPDirectoryForTest() override { return Answers().GetFTPDirectoryForTest(); }
    bool GetForceSendBridge() override { return Answers().GetForceSendBridge(); }
    bool CheckIsStoreRootDir(IFTPClient& AFTP) override
    {
        return Answers().CheckIsStoreRootDir(AFTP);
    }
    bool BeginExternalConnect() override
    {
        TFTPTaskManager* manager = GetFTPTaskManager();
        return manager && manager->BeginExternalConnect();
    }
    void EndExternalConnect() override
    {
        if (TFTPTaskManager* manager = GetFTPTaskManager())
            manager->EndExternalConnect();
    }
    TPicturePreparer ShopPicturePreparer(const TConfigItem& AProfile) override
    {
        // The queue's rule of the shop's pictures (ShopPictureRule), with
        // the watermark of this profile.
        TResizeRule rule(false);
        rule.DontResize = true;
        rule.LoadWatermarkSettings(AProfile);
        // Without a watermark there is nothing to draw, and the caller gets an empty preparer,
        // which it must test before calling.
        if (!rule.NeedDrawWatermark())
            return {};
        // The rule is captured by value, so the preparer does not depend on AProfile living on. It
        // returns either AFile itself or a new file in the scratch folder.
        return [rule](const QString& AFile, const QString& AShopName,
                   const QString& AScratchFolder) -> QString {
            if (!TImageConverter::MayConvert(AFile, AShopName, &rule))
                return AFile;
            // A file of the target's kind; one that cannot be converted goes
            // as it is.
            const QString out =
                QDir(AScratchFolder)
                    .filePath(QStringLiteral("picture.") + QFileInfo(AShopName).suffix().toLower());
            TResizeRule once = rule;  // a rule serves one conversion
            try {
                // Both tests are needed: only a conversion that reports success and left a file
                // replaces the original.
                if (TImageConverter::ConvertImageIfNeed(AFile, out, &once)
                    && QFileInfo::exists(out))
                    return out;
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TShopFileTransferOpsImpl.ShopPicturePreparer"));
            }
            return AFile;
        };
    }

private:
    // The running manager, else one that only answers.
    TFTPTaskManager& Answers()
    {
        if (TFTPTaskManager* manager = GetFTPTaskManager())
            return *manager;
        if (!answers_)
            answers_ = TFTPTaskManager::CreateAnswersOnly();
        return *answers_;
    }
    std::unique_ptr<TFTPTaskManager> answers_;
};

// The core's view of the one manager.
class TFTPTaskManagerHookImpl : public IFTPTaskManagerHook {
public:
    void CreateTaskManager(bool ALoadTasks) override
    {
        // A second call keeps the existing manager, and its ALoadTasks then has no effect.
        if (!manager_)
            manager_ = std::make_unique<TFTPTaskManager>(ALoadTasks);
    }
    void FreeTaskManager() override
    {
        // The bridge queue goes with it: both write their queues on the way out.
        FreeHttpTaskManager();
        manager_.reset();
    }
    int WaitingUploadItemsCount() override
    {
        // Without a manager nothing can be waiting, so the counts are 0.
        return manager_ ? manager_->WaitingUploadItemsCount() : 0;
    }
    int WaitingItemsCount(bool AInclLimit) override
    {
        return manager_ ? manager_->WaitingItemsCount(AInclLimit) : 0;
    }
    void SetIsSampleDatabaseMode(bool AValue) override
    {
        if (manager_)
            manager_->SetIsSampleDatabaseMode(AValue);
    }
    void CheckFTPSettings() override
    {
        if (manager_)
            manager_->CheckFTPSettings();
    }

private:
    std::unique_ptr<TFTPTaskManager> manager_;
};

}  // namespace

// --- the root test (the base's, then the shop's)

bool TCustomFTPTaskManager::CheckIsStoreRootDir(IFTPClient& AFTP)
{
    // The folder is read once before the loop, so the markers are tried from the same place even
    // though ChangeDir is called in between. With the current folder "/www" and the marker
    // "system", the client tries "/www/system". Every marker that is not blank must be enterable;
    // a list with blank lines only gives true.
    const QString base = IncludeLeadingSlash(IncludeTrailingFTPPathDelimiter(AFTP.CurrentDir()));
    const QStringList markers = GetFTPDirectoryForTest().split(QLatin1Char('\n'));
    for (const QString& line : markers) {
        const QString marker = ExcludeLeadingSlash(line.trimmed());
        if (marker.isEmpty())
            continue;
        try {
            AFTP.ChangeDir(base + marker, true);
        } catch (const EFTPClientError& e) {
            // A lost connection says nothing about the folder, so it is passed on and not reported
            // as "not the root".
            if (e.IsConnectionFailure())
                throw;
            return false;
        }
    }
    return true;
}

QString TFTPTaskManager::GetFTPDirectoryForTest()
{
    // The product's FTP suffix is empty for this shop.
    const QString suffix;
    return ExcludeLeadingSlash(suffix) + QStringLiteral("system");
}

bool TFTPTaskManager::CheckIsStoreRootDir(IFTPClient& AFTP)
{
    // The config.php test comes first because a shop may keep its system folder elsewhere under
    // another name. One matching line is enough; otherwise the base looks for the folder that
    // GetFTPDirectoryForTest names.
    if (shopOpsConfigDefinesDirSystem(AFTP))
        return true;
    return TCustomFTPTaskManager::CheckIsStoreRootDir(AFTP);
}

// --- the shop's task manager

TFTPTaskManager::TFTPTaskManager(bool ALoadTasksFromIniFile)
    : TCustomFTPTaskManager(ALoadTasksFromIniFile)
{
    // Saved settings may name another FTP account: it is tested again, once
    // for a burst of saves; a save that leaves the account as it was last
    // tested tests nothing.
    fSettingsSubscribed = &ManagerSettings();
    fSaveSubscription =
        fSettingsSubscribed->SaveSettingsNotification().Subscribe([this](TConfigItem*) {
            // While a check is queued, further saves add nothing. The key comparison skips saves
            // that changed other settings only.
            if (fCheckQueued || FTPAccountKey() == fCheckedAccountKey)
                return;
            fCheckQueued = true;
            // Runs from the event loop, after the current burst of saves. The timer is bound to
            // this object and is dropped with it; IsDestroying covers the time in which the
            // manager is already shutting down.
            QTimer::singleShot(0, this, [this] {
                fCheckQueued = false;
                if (!IsDestroying())
                    CheckFTPSettings();
            });
        });
}

// Subscribes to no settings and so starts no account check by itself.
TFTPTaskManager::TFTPTaskManager(TAnswersOnly AAnswers) : TCustomFTPTaskManager(AAnswers) { }

TFTPTaskManager::~TFTPTaskManager()
{
    // The subscription number means something only to the settings object that gave it. That
    // object may be gone or replaced by now, so its address is compared before unsubscribing.
    if (fSaveSubscription != 0 && ManagerSettingsAssigned()
        && &ManagerSettings() == fSettingsSubscribed)
        fSettingsSubscribed->SaveSettingsNotification().Unsubscribe(fSaveSubscription);
    // The workers call this class's answers: they end while it is whole.
    ShutDownQueues();
    // Copies shown for uploads that have not ended: the next run's show asks
    // the shop, whatever the resumed upload does.
    for (const TPictureUpload& upload : fShownUploads) {
        QFile::remove(upload.file);
        QFile::remove(upload.thumbnail);
    }
}

std::unique_ptr<TFTPTaskManager> TFTPTaskManager::CreateAnswersOnly()
{
    return std::unique_ptr<TFTPTaskManager>(new TFTPTaskManager(TAnswersOnly{}));
}

TFTPTaskManager* GetFTPTaskManager()
{
    // The cast gives null both when there is no current manager and when it is of another class,
    // so callers must test the result.
    return dynamic_cast<TFTPTaskManager*>(TCustomFTPTaskManager::CurrentFTPTaskManager());
}

QString TFTPTaskManager::GetCurrentHostName()
{
    return ManagerSettings().GetSettings(QStringLiteral("FTPAddress")).trimmed();
}

TFTPSettings TFTPTaskManager::GetCurrentFTPSettings()
{
    TFTPSettings settings;
    ReadFTPClientSettings(settings.ClientSettings);
    TCustomManagerSettings& m = ManagerSettings();
    const int threads = m.GetIntegerSettings(QStringLiteral("MaxFTPThreads"));
    // Zero or a negative setting gives 5 threads.
    settings.MaxFTPThreads = threads > 0 ? threads : 5;
    settings.FTPStoreDir = m.GetSettings(QStringLiteral("FTPStoreDir")).trimmed();
    settings.CachedFTPImages = m.GetBooleanSettings(QStringLiteral("CachedFtpImages"));
    return settings;
}

QString TFTPTaskManager::GetCurrentFTPStoreDir()
{
    return ManagerSettings().GetSettings(QStringLiteral("FTPStoreDir")).trimmed();
}

bool TFTPTaskManager::NeedOverwriteConfirmation(const QString& AFileName)
{
    IFTPManagerUi* ui = FTPManagerUi();
    // Nobody to ask: the file on the server stays.
    if (!ui)
        return false;
    return ui->ConfirmWithRemember(kOverwriteOnFTPQuestion,
        QStringLiteral("File \"%1\" already exists on FTP. Overwrite?").arg(AFileName),
        QStringLiteral("Overwrite file on FTP confirmation"));
}

// Returns false when no answer is remembered and leaves ANeedOverwriteFile as it was. With true,
// any remembered answer other than kOverwriteOnFTPAnswer means that the file on the server is
// kept.
bool TFTPTaskManager::TryRetriveOverwriteStored(bool& ANeedOverwriteFile)
{
    const int answer = RememberedAnswer(kOverwriteOnFTPQuestion);
    if (answer == kNoRememberedAnswer)
        return false;
    ANeedOverwriteFile = answer == kOverwriteOnFTPAnswer;
    return true;
}

bool TFTPTaskManager::IsSupportedImageFile(const QString& AFileName)
{
    // The namespace prefix is needed: without it the name would find this method again and recurse
    // without end.
    return tb::IsSupportedImageFile(AFileName.trimmed());
}

QByteArray TFTPTaskManager::FTPAccountKey()
{
    // A digest: the password is not kept a second time.
    TCustomManagerSettings& m = ManagerSettings();
    // The zero byte after each value keeps the borders apart: "ab" followed by "c" would otherwise
    // give the same digest as "a" followed by "bc". The store folder belongs to the key because
    // the check changes into it too.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const char* key :
        {"FTPAddress", "FTPPort", "FTPUserName", "FTPUserPassword", "FTPProtocol", "FTPStoreDir"}) {
        digest.addData(m.GetSettings(QString::fromLatin1(key)).toUtf8());
        digest.addData(QByteArrayView("\0", 1));
    }
    return digest.result();
}

void TFTPTaskManager::CheckFTPSettings()
{
    // Noted before the test and whatever its outcome, so saving an unchanged account does not
    // start another test after a failed one.
    fCheckedAccountKey = FTPAccountKey();
    TCustomFTPTaskManager::CheckFTPSettings();
    try {
        // Only the newest check may report. If check 1 still runs when check 2 starts, its
        // callback finds 1 against 2 and returns. The number also rises in sample mode, which
        // silences a test started before the switch.
        const quint64 number = ++fCheckNumber;
        if (IsSampleDatabaseMode()) {
            emit FtpConnectionChecked(true);
            return;
        }
        const QPointer<TFTPTaskManager> self(this);
        // The second function does the test on a worker, the first one takes its result. It
        // reaches the manager through a QPointer, which is null once the manager has been
        // destroyed.
        const qint32 id = AddThreadTestTask(
            0, {TSynchronizeEvent::seOnTaskFinishQueued},
            [self, number](TFTPTaskItem* ATask) {
                if (!self || number != self->fCheckNumber)
                    return;
                const bool valid = ATask && ATask->Tag == 1;
                self->SetIsFtpConnectionValid(valid);
                emit self->FtpConnectionChecked(valid);
            },
            [](TFTPThread* AWorker) {
                if (!AWorker)
                    return;
                // The task's Tag carries the result: 0 from the start, and 1 only after login,
                // folder change and disconnect have passed without an exception. A failure at any
                // of these steps is logged and leaves the 0.
                const TFTPTaskItemPtr task = AWorker->TaskItem();
                if (task)
                    task->Tag = 0;
                try {
                    TFTPClient& ftp = AWorker->FTP();
                    ftp.InitializeClientFromRegistry();
                    ftp.Connect();
                    const QString store =
                        ManagerSettings().GetSettings(QStringLiteral("FTPStoreDir")).trimmed();
                    // Without a store folder the login alone decides.
                    if (!store.isEmpty())
                        ftp.ChangeDir(store, false);
                    ftp.Disconnect();
                    if (task)
                        task->Tag = 1;
                } catch (const std::exception& E) {
                    WriteLog(ExceptionText(E), QStringLiteral("TFTPTaskManager.CheckFTPSettings"));
                }
            });
        // No task was added, so the failure is announced here and listeners still get their
        // signal.
        if (id < 0) {
            SetIsFtpConnectionValid(false);
            emit FtpConnectionChecked(false);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskManager.CheckFTPSettings()"));
    }
}

// Turns a database name into the full path on the server: "catalog/a.jpg" is looked up as
// "image/catalog/a.jpg". Names of local files and file addresses come back unchanged, and a name
// that SafeRemoteName turns into nothing gives an empty path.
QString TFTPTaskManager::GetFullImagePath(const QString& AImageName)
{
    const QString name = AImageName.trimmed();
    if (name.isEmpty())
        return BuildFTPImagePath(QStringLiteral("image/"));
    if (name.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return AImageName;
    if (IsLocalImageFile(name))
        return AImageName;
    const QString safe = SafeRemoteName(name);
    if (safe.isEmpty())
        return {};
    return BuildFTPImagePath(QStringLiteral("image/") + ExcludeLeadingSlash(safe));
}

QString TFTPTaskManager::CacheImageName(const QString& AFullRemoteFileName)
{
    // Shop pictures are cached under their database names, as the sample
    // shop's pictures lie in its cache folder.
    const QString name = SafeRemoteName(AFullRemoteFileName);
    // Undoes GetFullImagePath: with the folder "/www/image/", the name "/www/image/catalog/a.jpg"
    // gives "catalog/a.jpg". Both directions must agree, or a picture would be cached under one
    // name and looked up under another. Web addresses and paths outside that folder follow the
    // base's rule.
    const QString folder = BuildFTPImagePath(QStringLiteral("image/"));
    if (!IsWebAddress(name) && name.startsWith(folder))
        return name.mid(folder.size());
    return TCustomFTPTaskManager::CacheImageName(AFullRemoteFileName);
}

// Hands out a new rule each time, because the unique_ptr passes ownership to the task that uses
// it.
std::unique_ptr<TResizeRule> TFTPTaskManager::ShopPictureRule()
{
    auto rule = std::make_unique<TResizeRule>(true);
    rule->DontResize = true;
    return rule;
}

// For callers that do not show the picture meanwhile: the record of the upload is dropped, but its
// end is followed all the same.
qint32 TFTPTaskManager::QueuePictureUpload(const QString& ASource, const QString& AShopImageName,
    bool ADeleteAfterUpload, TFTPTaskResultRec& AResult)
{
    TPictureUpload upload;
    return QueuePictureUpload(ASource, AShopImageName, ADeleteAfterUpload, AResult, upload);
}

// Returns the task's number when the upload is queued; a value of 0 or less means that nothing
// was. AUpload is complete only in the first case, since taskID is set last.
qint32 TFTPTaskManager::QueuePictureUpload(const QString& ASource, const QString& AShopImageName,
    bool ADeleteAfterUpload, TFTPTaskResultRec& AResult, TPictureUpload& AUpload)
{
    AResult = TFTPTaskResultRec::Create(true, {});
    try {
        if (IsSampleDatabaseMode())
            return -1;
        QString remote;
        TFTPConfig* config = ConfigForRemoteName(
            BuildFTPImagePath(QStringLiteral("image/") + AShopImageName), true, remote, AResult);
        if (!config)
            return -1;
        // The cache paths are taken now because the current image folder may belong to another
        // profile when the upload ends.
        const TCacheImageList& cache = ImageCache();
        AUpload.configID = config->ConfigID();
        AUpload.name = AShopImageName;
        AUpload.cacheDir = cache.CurrentImageDir();
        AUpload.file = cache.GetFullFilePath(AShopImageName, false);
        AUpload.thumbnail = cache.GetFullFilePath(AShopImageName, true);
        constexpr TTaskPriority priority = TTaskPriority::ttpLower;
        return QueueAndWait(*config, priority, AResult, [&](TFTPConfig& AConfig) {
            const qint32 id = AConfig.AddUploadTask(
                ASource, remote, priority, {}, {}, ShopPictureRule(), ADeleteAfterUpload);
            if (id <= 0)
                return id;
            AUpload.taskID = id;
            // The end is followed only while no worker holds the task: a
            // handler is never changed under a running one.
            std::lock_guard lock(AConfig.TaskListCS());
            const TFTPTaskItemPtr task = AConfig.FindTask(id);
            // A task that a worker has already taken, or that is gone, keeps its own handler. If
            // its picture is shown, CheckShownUploads notices the end.
            if (!task || task->TaskState() != TTaskState::tsWaiting)
                return id;
            // The earlier handler is kept and called after our part. The record is captured by
            // value, because the caller's AUpload may no longer exist when the task ends.
            TTaskItemEvent then = task->OnTaskFinish;
            task->OnTaskFinish = [this, upload = AUpload, then](TFTPTaskItem* ASender) {
                // On the worker, before the default handler removes a
                // converted copy: the bytes that went up are read here.
                const bool replaced = ASender != nullptr && ASender->fSuccessTransferFile;
                QByteArray landed;
                if (replaced) {
                    QFile file(ASender->fSource);
                    if (file.open(QIODevice::ReadOnly))
                        landed = file.readAll();
                }
                // The manager joins its workers before it goes: it is there
                // to post to, and a posted call dies with it.
                QMetaObject::invokeMethod(
                    this,
                    [this, upload, replaced, landed] {
                        PictureUploadEnded(upload, replaced, landed);
                    },
                    Qt::QueuedConnection);
                if (then)
                    then(ASender);
            };
            return id;
        });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskManager.QueuePictureUpload()"));
        return -1;
    }
}

// Brings the cache in line with the outcome. AUpload must not refer into fShownUploads, as the
// matching entry is erased first; the posted call passes its own copy.
void TFTPTaskManager::PictureUploadEnded(
    const TPictureUpload& AUpload, bool AReplaced, const QByteArray& ALanded)
{
    try {
        // Configurations are asked for tasks by number one by one, so a match needs both the
        // configuration and the task number.
        const auto shown = std::find_if(
            fShownUploads.begin(), fShownUploads.end(), [&](const TPictureUpload& AShown) {
                return AShown.configID == AUpload.configID && AShown.taskID == AUpload.taskID;
            });
        const bool wasShown = shown != fShownUploads.end();
        if (wasShown)
            fShownUploads.erase(shown);
        if (!AReplaced) {
            // The shop kept its file: the local picture was never its one.
            if (wasShown)
                DropCachedPicture(AUpload);
            return;
        }
        // The shop has the new bytes now: a cached copy (the one shown while
        // it ran, or an older picture of that name) shows them.
        if (!wasShown && !QFileInfo(AUpload.file).isFile())
            return;
        TCacheImageList& cache = ImageCache();
        // The cached picture is replaced only while the same profile's folder is current and the
        // uploaded bytes could be read. In the other cases the old copy is dropped, so that it
        // cannot be shown as the shop's picture.
        if (cache.CurrentImageDir() == AUpload.cacheDir && !ALanded.isEmpty()
            && IsCacheImageEnabled() && cache.AddImageToList(AUpload.name, ALanded, true))
            return;
        DropCachedPicture(AUpload);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskManager.PictureUploadEnded"));
    }
}

// Runs from the timer and handles uploads whose end did not arrive through the handler: the
// configuration or the task is gone, or the task has stopped. Whether the file was replaced is
// unknown then, so the copy is dropped and not refreshed.
void TFTPTaskManager::CheckShownUploads()
{
    std::vector<TPictureUpload> ended;
    std::erase_if(fShownUploads, [&](const TPictureUpload& AShown) {
        TFTPConfig* config = FindConfigByID(AShown.configID);
        const TFTPTaskItemPtr task = config ? config->FindTask(AShown.taskID) : nullptr;
        if (task && !task->IsStopped())
            return false;
        ended.push_back(AShown);
        return true;
    });
    // The copies are dropped after the entries have left the list, so the list is already
    // consistent while the cache works.
    for (const TPictureUpload& upload : ended)
        DropCachedPicture(upload);
    // An idle timer is stopped; UploadImageToFTP starts it again with the next shown picture.
    if (fShownUploads.empty() && fShownUploadsCheck)
        fShownUploadsCheck->stop();
}

void TFTPTaskManager::DropCachedPicture(const TPictureUpload& AUpload)
{
    // In the current folder the removal goes through the cache, so that its list and its files
    // stay in agreement.
    TCacheImageList& cache = ImageCache();
    if (cache.CurrentImageDir() == AUpload.cacheDir) {
        cache.DeleteImageFromList(AUpload.name);
        return;
    }
    // Another profile's folder by now: its files go as they are.
    if (!AUpload.file.isEmpty())
        QFile::remove(AUpload.file);
    if (!AUpload.thumbnail.isEmpty())
        QFile::remove(AUpload.thumbnail);
}

// True means that the upload is queued, not that it has ended; in sample mode the picture is
// already in the cache. ADBImageName then holds the name for the database. A refused picture gives
// false and hands back ATargetStr, while an empty target leaves ADBImageName untouched.
bool TFTPTaskManager::UploadImageToFTP(const QString& ATargetStr, QString& ADBImageName,
    const QString& DefPath, const QString& AFTPPrefix, bool ADeleteAfterUpload,
    bool AShowWhileUploading)
{
    try {
        if (ATargetStr.trimmed().isEmpty())
            return false;
        QString source = ATargetStr.trimmed();
        if (!DefPath.trimmed().isEmpty()) {
            // Leading slashes are removed so that the join has exactly one: "C:/pics" and "/a.jpg"
            // give "C:/pics/a.jpg".
            QString rest = source;
            while (rest.startsWith(u'/') || rest.startsWith(u'\\'))
                rest.remove(0, 1);
            source = IncludeTrailingChar(DefPath.trimmed(), u'/') + rest;
        }
        const bool web = IsWebAddress(source);
        const QFileInfo local(source);
        const bool isLocal = !web && IsLocalImageFile(source);
        QString picture;
        QString refusal;
        // PictureToUpload is asked for local files only. A web address goes on without that test,
        // as there is no local file to look at yet.
        if ((!isLocal && !web) || FUploadImitation
            || (isLocal && !PictureToUpload(source, picture, refusal))) {
            ADBImageName = ATargetStr;
            return false;
        }
        const QString folder = AFTPPrefix.trimmed().isEmpty()
            ? QString()
            : IncludeTrailingFTPPathDelimiter(AFTPPrefix);
        QString fileName = web ? ExtractUrlFileName(source) : local.fileName();
        if (fileName.startsWith(u'/'))
            fileName.remove(0, 1);
        // The prefix "shoes" and the file "a.jpg" give the database name "catalog/shoes/a.jpg",
        // which lies under "image/" on the server.
        const QString dbName = SafeRemoteName(QStringLiteral("catalog/") + folder + fileName);
        const QString remote = BuildFTPImagePath(QStringLiteral("image/") + dbName);
        // A name that is empty or ends in a slash names no file, so nothing is queued for it.
        if (dbName.isEmpty() || dbName.endsWith(u'/') || remote.isEmpty() || fileName.isEmpty()) {
            ADBImageName = ATargetStr;
            return false;
        }
        if (IsSampleDatabaseMode()) {
            // No server behind the sample shop: its pictures live in the cache.
            if (web) {
                ADBImageName = ATargetStr;
                return false;
            }
            if (!ImageCache().AddImageToList(dbName, source, ShopPictureRule().get(), true)) {
                ADBImageName = ATargetStr;
                return false;
            }
            // The source is removed only after the cache has taken the picture; a failed add
            // returns above and keeps it.
            if (ADeleteAfterUpload)
                QFile::remove(source);
            ADBImageName = dbName;
            return true;
        }
        TFTPTaskResultRec result;
        TPictureUpload upload;
        // The source is deleted only if it is a local file; a web address has nothing to remove
        // here.
        const qint32 id =
            QueuePictureUpload(source, dbName, ADeleteAfterUpload && isLocal, result, upload);
        if (id <= 0) {
            // Nothing queued (no FTP settings): the name would point at a
            // picture that never reaches the shop.
            ADBImageName = ATargetStr;
            return false;
        }
        ADBImageName = dbName;
        // Its end comes through the event loop, after this copy is noted.
        if (AShowWhileUploading && isLocal && !ADeleteAfterUpload && IsCacheImageEnabled()
            && ImageCache().AddImageToList(dbName, source, true)) {
            fShownUploads.push_back(upload);
            if (!fShownUploadsCheck) {
                // Made on first use and owned by the manager. It looks once a second, as long as
                // entries remain.
                fShownUploadsCheck = new QTimer(this);
                fShownUploadsCheck->setInterval(1000);
                connect(fShownUploadsCheck, &QTimer::timeout, this,
                    &TFTPTaskManager::CheckShownUploads);
            }
            if (!fShownUploadsCheck->isActive())
                fShownUploadsCheck->start();
        }
        return true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskManager.UploadImageToFTP"));
        return false;
    }
}

void RegisterShopFileTransferOps()
{
    SetShopFileTransferOps(std::make_shared<TShopFileTransferOpsImpl>());
}

void RegisterFTPTaskManager()
{
    // The hook starts without a manager; CreateTaskManager makes it, and until then the hook's
    // counts are 0 and its setters do nothing.
    RegisterFTPTaskManagerHook(std::make_shared<TFTPTaskManagerHookImpl>());
}

}  // namespace tb
