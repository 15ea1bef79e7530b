#pragma once
// The user's cloud storage accounts (Google accounts today) and the file
// that keeps them, "storage.dat" in the data folder: an enciphered ini file,
// one section per account in list order, 0600, replaced whole through a
// temporary file after every add, renewal, deletion and token refresh. The
// access and refresh tokens are kept in the secret store; the file's
// "service_credentials" holds the token JSON with a reference in place of
// each. A file of the earlier form (tokens in the JSON) is read and at once
// written in the new form. A file that cannot be read is renamed to
// "storage.dat.unreadable-<time>" before the next save; a token the secret
// store cannot give at the start keeps its reference in the file.
//
// Any thread: the list holds a lock of its own. Accounts and their sign-in
// objects are shared, so a check that still runs on a deleted account keeps
// it alive until it ends.

#include "sources/cloud/CloudServiceKind.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TOAuth2;
class TSecretStore;
class TTbIniFile;
class TCloudStorageManager;

class TCloudStorageService : public std::enable_shared_from_this<TCloudStorageService> {
public:
    TCloudStorageService(TCloudServiceKind AKind, const QString& ACredintials,
        const QString& AEmail, const QString& ADisplayName);

    // The sign-in object, made from the credentials on first use.
    std::shared_ptr<TOAuth2> GetOAuth2();
    // Loads new token JSON (a renewed sign-in) and, when not empty, the
    // address it belongs to; the list saves itself once.
    void SetCredintials(const QString& AText, const QString& AEmail = {});
    // The token JSON as it is now (after any refresh).
    QString GetCredintials() const;

    TCloudServiceKind ServiceKind() const { return FServiceKind; }
    QString DisplayName() const { return FDisplayName; }
    QString Email() const;
    void SetEmail(const QString& AValue);

private:
    friend class TCloudStorageManager;

    const TCloudServiceKind FServiceKind;
    const QString FDisplayName;
    mutable QMutex lock_;
    QString FEmail;
    QString FCredintials;
    std::shared_ptr<TOAuth2> FOAuth2;
    std::function<void()> onChanged_;  // set by the list: saves it
    QString accessReference_;  // where the secret store keeps the tokens
    QString refreshReference_;
    // The secrets last stored under the references: a save with the same
    // token leaves the store alone.
    QString accessStored_;
    QString refreshStored_;
    // A reference whose secret could not be read at load (a locked keyring,
    // no bus): written back as it is until a new token takes its place.
    bool accessUnresolved_ = false;
    bool refreshUnresolved_ = false;
};

using TCloudStorageServicePtr = std::shared_ptr<TCloudStorageService>;

class TCloudStorageManager {
public:
    // AStore gives the secret store at each use (null: tokens are not kept).
    TCloudStorageManager(const QString& AFileName, std::function<TSecretStore*()> AStore);
    // Detaches the accounts, which may outlive the list (a running check).
    ~TCloudStorageManager();
    TCloudStorageManager(const TCloudStorageManager&) = delete;
    TCloudStorageManager& operator=(const TCloudStorageManager&) = delete;

    // Appends the account (no check for a duplicate name) and saves.
    void AddCloudStorage(TCloudStorageServicePtr AAccount);
    // Revokes the account's token at the service (its result does not
    // matter), forgets its secrets, removes it and saves.
    void DeleteCloudStorage(const QString& ADisplayName);
    bool Contains(const QString& ADisplayName) const { return IndexOf(ADisplayName) >= 0; }
    TCloudStorageServicePtr GetItem(const QString& ADisplayName) const;
    // Null for a name blank after trimming or one no account has.
    std::shared_ptr<TOAuth2> GetServiceOAuth2(const QString& ADisplayName) const;
    // Exact comparison; the first match; -1 when none.
    int IndexOf(const QString& ADisplayName) const;
    // The accounts in list order (a copy: the list may change meanwhile).
    QList<TCloudStorageServicePtr> Items() const;

    // Writes the file now; a failure is logged. Called after every change.
    void Save();
    const QString& FileName() const { return fileName_; }

private:
    void load();
    void watch(const TCloudStorageServicePtr& AAccount);
    // Writes one account's section; its tokens go to the store first (only
    // when changed). References a new one replaced are added to AReplaced.
    void saveAccount(TCloudStorageService& AAccount, TSecretStore* AStore, TTbIniFile& AIni,
        QStringList& AReplaced);
    // Renames a file the load could not read out of the way of the next save.
    void setAsideUnreadable();

    const QString fileName_;
    std::function<TSecretStore*()> store_;
    mutable QMutex lock_;
    QMutex saveLock_;
    QList<TCloudStorageServicePtr> FCloudStorages;
    bool unreadable_ = false;  // the file exists but could not be read
};

// The process's list, read from the data folder's "storage.dat" on first use.
TCloudStorageManager& GetCloudStorageManager();
// Drops the process's list; the next GetCloudStorageManager reads the file
// again (as the next start of the program would). Tests only.
void ResetCloudStorageManager();

}  // namespace tb
