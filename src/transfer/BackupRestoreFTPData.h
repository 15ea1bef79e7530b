#pragma once
// The shop's files copied from the FTP server into a local folder (backup)
// and back (restore), with each entry's Unix permissions and each link's
// target kept in a "Permission&&Links.txt" file per folder. One private
// client per object; nothing goes through the transfer queues.
//
// Local paths are always absolute and built from the folder the run was
// given: the process's current folder is never changed. A listed name that
// could leave that folder ("/", NUL, "." or "..") never becomes a local path,
// local symbolic links are neither followed nor uploaded, and the backup
// records remote links without making any: each such case is one message in
// ErrorLog.
//
// Threads: one object belongs to the thread that runs Execute; OnWork is
// called from inside the walk on that thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace tb {

class TFTPClient;

// What a run does to its client around the connection: the settings it
// gives it, checks before connecting and the clean-up after disconnecting.
class TAbstractSetUpFTP {
public:
    explicit TAbstractSetUpFTP(TFTPClient& AFTP) : FTP(AFTP) { }
    virtual ~TAbstractSetUpFTP() = default;
    TAbstractSetUpFTP(const TAbstractSetUpFTP&) = delete;
    TAbstractSetUpFTP& operator=(const TAbstractSetUpFTP&) = delete;

    virtual void SetFTPConnectionSettings() { }
    virtual void BeforeFtpConnect() { }
    virtual void AfterFtpDisconnect() { }

protected:
    TFTPClient& FTP;  // not owned
};

// Makes the set-up object for a client (the class the run is given).
using TSetUpFTPClass = std::function<std::unique_ptr<TAbstractSetUpFTP>(TFTPClient& AFTP)>;

template <typename T> TSetUpFTPClass SetUpFTPClassOf()
{
    return [](TFTPClient& AFTP) { return std::make_unique<T>(AFTP); };
}

// The FTP settings of the current connection profile.
class TSetUpFTP : public TAbstractSetUpFTP {
public:
    using TAbstractSetUpFTP::TAbstractSetUpFTP;
    void SetFTPConnectionSettings() override;
    // Throws EProgrammingError when the client is connected.
    void BeforeFtpConnect() override;
};

class TBaseBackupRestoreFTPData;
using TBackupRestoreWork = std::function<void(TBaseBackupRestoreFTPData* ASender)>;

class TBaseBackupRestoreFTPData {
public:
    explicit TBaseBackupRestoreFTPData(const TSetUpFTPClass& ASetUpFTPClass);
    virtual ~TBaseBackupRestoreFTPData();
    TBaseBackupRestoreFTPData(const TBaseBackupRestoreFTPData&) = delete;
    TBaseBackupRestoreFTPData& operator=(const TBaseBackupRestoreFTPData&) = delete;

    // Resets the counters, the name and ErrorLog (not CancelProcess). The
    // subclasses' runs throw what stops them before the walk (connecting,
    // the base folders); errors inside the walk go to ErrorLog.
    virtual void Execute(const QString& ABaseFtpDirectory, const QString& ALocalBackupDirectory);

    int CurrentCount() const { return FCurrentCount; }
    int CurrentProcessed() const { return FCurrentProcessed; }
    QString CurrentProcessedFileName() const { return FCurrentProcessedFileName; }
    const QStringList& ErrorLog() const { return FErrorLog; }
    bool CancelProcess() const { return FCancelProcess; }
    void SetCancelProcess(bool AValue) { FCancelProcess = AValue; }
    void SetOnWork(TBackupRestoreWork AValue) { FOnWork = std::move(AValue); }
    // Adds each line not yet there: an entry name, or (backup) a path
    // relative to the remote base folder ending in "/" followed by the name.
    void SetIgnoreList(const QStringList& AValue);
    const QStringList& IgnoreNamesList() const { return FIgnoreNamesList; }
    TFTPClient& FTPClient() { return *FTP; }

    // The number SITE CHMOD takes for the nine letters after the type letter
    // ("rwsr-xr-x" gives 4755): octal digits written as a decimal number.
    static int PermissionNumber(const QString& ALetters);
    // The lines of a "Permission&&Links.txt": UTF-8, or Windows-1252 when the
    // file is no valid UTF-8. Throws EInOutError when it cannot be read.
    static QStringList ReadPermissionList(const QString& AFileName);
    // Writes the lines in UTF-8, each ending in CR LF, in place of any file
    // or link of that name. Throws EInOutError.
    static void WritePermissionList(const QString& AFileName, const QStringList& ALines);
    // The text after "name=" on the first line for the name (any letter
    // case) whose rest is a permission text; empty when there is none.
    static QString PermissionValue(const QStringList& ALines, const QString& AName);
    // A listed name that may become a local path: no "/", no NUL, no line
    // break, not "." or "..".
    static bool IsPlainEntryName(const QString& AName);

    static const QString& PermissionListFileName();

protected:
    // Puts the walk's local folder and, once the folder was entered, the
    // remote one back where the handling of a folder found them: by the
    // remembered path, since the parent of a folder reached through a
    // server-side link is not the folder it was entered from.
    class TFolderScope {
    public:
        explicit TFolderScope(TBaseBackupRestoreFTPData& AOwner);
        ~TFolderScope();
        TFolderScope(const TFolderScope&) = delete;
        TFolderScope& operator=(const TFolderScope&) = delete;
        void Entered() { entered_ = true; }

    private:
        TBaseBackupRestoreFTPData& owner_;
        QString local_;
        QString remote_;
        bool entered_ = false;
    };

    virtual void ProcessDir(const QString& ADir) = 0;
    virtual void CalcFilesCount(const QString& ADir);

    void ConnectFTP();
    void DisconnectFTP();
    bool IsIgnored(const QString& AName, const QString& ARelativePath) const;
    void NotifyWork();
    // One more entry handled: the count, the name, OnWork.
    void CountHandled(const QString& AName);
    // The error's message into ErrorLog and the program's log.
    void LogError(const std::exception& AError, const QString& AContext);
    // A refused entry: the message into ErrorLog and the program's log.
    void LogRefusal(const QString& AMessage, const QString& AContext);
    // AName inside the current local folder; throws EInOutError when the
    // result would lie outside the run's local folder.
    QString LocalPath(const QString& AName) const;

    QStringList FIgnoreNamesList;
    int FCurrentCount = 0;
    int FCurrentProcessed = 0;
    TBackupRestoreWork FOnWork;
    QStringList FErrorLog;
    bool FCancelProcess = false;
    QString FTPBackupDir;
    std::unique_ptr<TFTPClient> FTP;
    std::unique_ptr<TAbstractSetUpFTP> SetUpFTP;
    bool FileCountCalculated = false;
    QString FCurrentProcessedFileName;
    // The run's local folder and the one the walk is in (absolute paths).
    QString FLocalRoot;
    QString FLocalDir;
};

class TBackupFTPData : public TBaseBackupRestoreFTPData {
public:
    using TBaseBackupRestoreFTPData::TBaseBackupRestoreFTPData;
    // A non-empty local folder is emptied first only with the user's yes
    // (SetClearTargetConfirmed); without it Execute throws EInOutError
    // ("The folder ... is not empty") before connecting and deletes nothing.
    void Execute(const QString& ABaseFtpDirectory, const QString& ALocalBackupDirectory) override;
    void SetClearTargetConfirmed(bool AValue) { FClearTargetConfirmed = AValue; }

protected:
    void ProcessDir(const QString& ADir) override;
    void CalcFilesCount(const QString& ADir) override;

private:
    QString RelativeRemotePath() const;
    void DownloadFile(const QString& ARemote, const QString& ALocal);
    bool FClearTargetConfirmed = false;
};

class TRestoreFTPData : public TBaseBackupRestoreFTPData {
public:
    using TBaseBackupRestoreFTPData::TBaseBackupRestoreFTPData;
    // Throws when the local folder does not exist or the remote base folder
    // can be neither entered nor made.
    void Execute(const QString& ABaseFtpDirectory, const QString& ALocalBackupDirectory) override;

protected:
    void ProcessDir(const QString& ADir) override;
    void CalcFilesCount(const QString& ADir) override;

private:
    // Stores the file under its name; when that fails, under a temporary
    // name beside it that then replaces it, so the old file stays until
    // the new one is complete.
    void PutFile(const QString& AName);
    void SetRecordedPermissions(const QStringList& AList, const QString& AName);
};

}  // namespace tb
