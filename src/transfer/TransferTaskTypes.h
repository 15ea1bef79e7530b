#pragma once
// The words the transfer queues share: the kinds, priorities and states of a
// file task, which of its events reach the main thread, the result of an
// immediate task, the plain rows in which tasks and configurations are
// stored, and the helpers that turn kinds, priorities and states into
// numbers and display texts. The ordinals are part of the stored formats.
//
// Threads: the plain types belong to one thread at a time; the helpers of
// TFtpHttpUnit are re-entrant except CommonOnTaskFinish (main thread).

#include "settings/FileTransferSettings.h"
#include "transfer/ImageConverter.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <cstdint>
#include <memory>

namespace tb {

class TCacheImageList;

enum class TTaskQueueTypeEnum : std::uint8_t { tqtFtp = 0, tqtHttp = 1 };

enum class TTaskType : std::uint8_t {
    ttCustom = 0,
    ttUpLoad = 1,
    ttDownLoad = 2,
    ttDelete = 3,
    ttFileExists = 4,
    ttFileList = 5,
    ttTestConnect = 6,
    ttDirFTPListItems = 7,
    ttSize = 8,
};

enum class TTaskPriority : std::uint8_t {
    ttpLowest = 0,
    ttpLower = 1,
    ttpNormal = 2,
    ttpHigher = 3,
    ttpHighest = 4,
    // A caller waits for the task's result before it goes on.
    ttpImmediate = 5,
};

enum class TTaskState : std::uint8_t {
    tsWaiting = 0,
    tsExecuting = 1,
    tsStopped = 2,  // failed and parked until restarted or deleted
    tsExecuted = 3,
};

enum class TFtpTaskResultEnum : std::uint8_t {
    ftrBool = 0,
    ftrStringList = 1,
    ftrTaskResultObj = 2,
    ftrClientListItems = 3,
};

// Which events of a task run on the main thread: the first five wait for it
// (a blocking call), the five ending in Queued are posted without waiting;
// an event in neither form runs on the worker thread.
enum class TSynchronizeEvent : std::uint8_t {
    seAll = 0,
    seOnTaskStart = 1,
    seOnTaskFinish = 2,
    seOnTaskError = 3,
    seOnTaskWorkCustom = 4,
    seAllQueued = 5,
    seOnTaskStartQueued = 6,
    seOnTaskFinishQueued = 7,
    seOnTaskErrorQueued = 8,
    seOnTaskWorkCustomQueued = 9,
};

// A set of TSynchronizeEvent (16 bits).
class TSynchronizeEvents {
public:
    constexpr TSynchronizeEvents() = default;
    constexpr TSynchronizeEvents(std::initializer_list<TSynchronizeEvent> AEvents)
    {
        for (auto e : AEvents)
            bits_ = static_cast<std::uint16_t>(bits_ | Bit(e));
    }
    constexpr bool Contains(TSynchronizeEvent AEvent) const { return (bits_ & Bit(AEvent)) != 0; }
    constexpr void Include(TSynchronizeEvent AEvent)
    {
        bits_ = static_cast<std::uint16_t>(bits_ | Bit(AEvent));
    }
    constexpr void Exclude(TSynchronizeEvent AEvent)
    {
        bits_ = static_cast<std::uint16_t>(bits_ & ~Bit(AEvent));
    }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr std::uint16_t Bits() const { return bits_; }
    static constexpr TSynchronizeEvents FromBits(std::uint16_t ABits)
    {
        TSynchronizeEvents s;
        s.bits_ = ABits;
        return s;
    }
    constexpr bool operator==(const TSynchronizeEvents&) const = default;

private:
    static constexpr std::uint16_t Bit(TSynchronizeEvent e)
    {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(e));
    }
    std::uint16_t bits_ = 0;
};

enum class TTaskItemPathType : std::uint8_t { tipSource = 0, tipTarget = 1 };

// The result of every operation of the task managers; a success carries an
// empty message.
struct TFTPTaskResultRec {
    bool Successful = false;
    QString ErrorMessage;

    static TFTPTaskResultRec Create(bool ASuccessful, const QString& AErrorMessage)
    {
        return {ASuccessful, AErrorMessage};
    }
};

class TFTPTaskResultObj {
public:
    TFTPTaskResultObj(bool ASuccessful, const QString& AErrorMessage)
        : FTaskResult{ASuccessful, AErrorMessage}
    {
    }
    explicit TFTPTaskResultObj(const TFTPTaskResultRec& AResultRec) : FTaskResult(AResultRec) { }

    const TFTPTaskResultRec& TaskResult() const { return FTaskResult; }
    void SetTaskResult(const TFTPTaskResultRec& AValue) { FTaskResult = AValue; }
    bool Successful() const { return FTaskResult.Successful; }
    QString ErrorMessage() const { return FTaskResult.ErrorMessage; }

private:
    TFTPTaskResultRec FTaskResult;
};

// The result of one immediate task, kept by its configuration until the
// waiting caller collects it. It owns the one container its kind needs.
class TFtpTaskResultClass {
public:
    explicit TFtpTaskResultClass(TFtpTaskResultEnum AType);
    TFtpTaskResultClass(const TFtpTaskResultClass&) = delete;
    TFtpTaskResultClass& operator=(const TFtpTaskResultClass&) = delete;

    TFtpTaskResultEnum TypeValue() const { return FTypeValue; }

    TFtpTaskResultClass& SetValue(bool ABoolValue);
    // The copying overloads need the matching kind (else nothing changes).
    TFtpTaskResultClass& SetValue(const QStringList& AStringList);
    TFtpTaskResultClass& SetValue(bool ASuccessful, const QString& AErrorMessage);
    TFtpTaskResultClass& SetValue(const TFTPClientListItems& AClientListItems);

    bool GetBooleanValue() const { return FBoolVal; }
    // Null when the kind differs.
    const QStringList* GetStringListValue() const { return FStringList.get(); }
    const TFTPTaskResultObj* GetFtpTaskResultObj() const { return FFtpTaskResultObj.get(); }
    const TFTPClientListItems* GetFTPClientListItems() const { return FFtpClientListItems.get(); }

private:
    TFtpTaskResultEnum FTypeValue;
    bool FBoolVal = false;
    std::unique_ptr<QStringList> FStringList;
    std::unique_ptr<TFTPTaskResultObj> FFtpTaskResultObj;
    std::unique_ptr<TFTPClientListItems> FFtpClientListItems;
};

// A file task as plain data: the base of the queued item and the stored row.
class TCustomFTPTaskItem {
public:
    TCustomFTPTaskItem() = default;
    virtual ~TCustomFTPTaskItem() = default;
    TCustomFTPTaskItem(const TCustomFTPTaskItem&) = delete;
    TCustomFTPTaskItem& operator=(const TCustomFTPTaskItem&) = delete;

    qint32 fItemID = 0;
    QString fTarget;  // remote path of an upload, local path of a download
    QString fSource;  // local file of an upload, remote path of a download
    bool fDeleteAfterUpload = false;
    std::unique_ptr<TResizeRule> fResizeRule;  // null: uploaded as it is
    TTaskPriority fPriority = TTaskPriority::ttpNormal;
    TTaskType fTaskType = TTaskType::ttCustom;
    qint32 fCountTry = 0;
    QString fLastError;
    qint64 fSize = 0;
};

// A stored FTP configuration (the passwords enciphered).
class TCustomFTPConfigItem {
public:
    virtual ~TCustomFTPConfigItem() = default;

    qint32 Fid_config = 0;
    QString Fconfiguration_name;
    qint32 Fmax_ftp_threads = 0;
    QString Ffile_protocol;  // "FTP", "SFTP", "FTPS" or "FTPES"
    QString Fftp_host;
    qint32 Fftp_port = 0;
    QString Fftp_user;
    QString Fftp_pasw;
    bool Fftp_passive = true;
    bool Fuse_proxy = false;
    QString Fproxy;
    qint32 Fproxy_port = 0;
    QString Fproxy_user;
    QString Fproxy_pasw;
    QString Fstore_dir;
    bool Fcache_image = false;
};

// What a finished image task reports: an FTP task item or a bridge worker.
class ITransferTaskOutcome {
public:
    virtual ~ITransferTaskOutcome() = default;
    virtual bool IsSuccessComplete() const = 0;
    // The received data; null when none were kept.
    virtual const QByteArray* ReceivedData() const = 0;
    // The remote name of an FTP download, the local file of a bridge task.
    virtual QString OutcomeSourceFilename() const = 0;
};

class TFtpHttpUnit {
public:
    TFtpHttpUnit() = delete;

    // The ordinal for ttCustom to ttDirFTPListItems, -1 for ttSize.
    static int GetTaskTypeID(TTaskType ATaskType);
    static QString GetTaskTypeName(int ATaskTypeID);
    static int GetTaskPriorityID(TTaskPriority ATaskPriority);
    static QString GetTaskPriorityName(int ATaskPriorityID);
    // 0, 1, 2 for waiting, executing, stopped; -1 for executed.
    static int GetTaskStateID(TTaskState ATaskState);
    static QString GetTaskStateName(int ATaskStateID);
    static int TaskQueueTypeToInt(TTaskQueueTypeEnum ATaskQueueType);
    // 0 or 1 give the matching value, any other number tqtFtp.
    static TTaskQueueTypeEnum TaskQueueTypeToType(int ATaskQueue);

    // Null senders give false.
    static bool IsSuccessComplete(const ITransferTaskOutcome* Sender);

    // The completion of an image download (main thread): the received
    // picture is shown in ATargetImage only when the task's source is still
    // the picture the caller waits for (ATestFullFileName: one leading "/",
    // blanks and letter case aside), and kept in the cache (the caller gives
    // ACache while "CachedFtpImages" is on) unless it is the error picture.
    // Data of no picture kind (GIF, BMP, PNG, JPEG by their first two bytes)
    // change nothing. With no sender the cache's copy is shown. The cache
    // keeps the picture under ACacheName, the shop's image name (a source
    // under the store folder is no name the cache takes); without it under
    // the source less its leading "/".
    static void CommonOnTaskFinish(QImage* ATargetImage, const QString& ATestFullFileName,
        const ITransferTaskOutcome* ASender, bool AOnlySaveToCache, TCacheImageList* ACache,
        const QString& ACacheName = QString());
    // The picture shown for a download that cannot be read (drawn, so it
    // always exists).
    static QImage ErrorImage();
    static bool IsErrorImage(const QImage& AImage);
};

}  // namespace tb
