/*
 * Loads the accounts from an enciphered ini file, hands out their sign-in objects and writes the
 * whole list back after a change. Token secrets take a separate path: loading swaps the references
 * in the file for secrets from the store, and saving swaps them back. Each account carries a
 * callback into the list's Save, which fires when its token, credentials or address change. Save
 * takes the save lock, then briefly the list lock, then one account lock at a time. These mutexes
 * are not recursive, so Save and the callbacks must run with none of them held.
 */
#include "sources/cloud/CloudStorageManager.h"

#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "settings/CryptIniFile.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"
#include "settings/SettingsEnvironment.h"
#include "sources/cloud/OAuth2.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

namespace tb {

namespace {

const QString kStorageKind = QStringLiteral("service_kind");
const QString kStorageEmail = QStringLiteral("service_email");
const QString kStorageCredentials = QStringLiteral("service_credentials");

// The file is read and written only when asked: the ini's own write on
// destruction is switched off.
class TStorageIniFile : public TCryptIniFile {
public:
    explicit TStorageIniFile(const QString& AFileName) : TCryptIniFile(AFileName)
    {
        // Sections are named by display name, which the list compares exactly, so names that
        // differ only in letter case have to stay apart here too.
        SetCaseSensitive(true);
    }
    ~TStorageIniFile() override { SetFileName(QString()); }
    // Enciphered, 0600, through a temporary file renamed over the old one.
    // Throws EInOutError.
    void WriteTo(const QString& AFileName)
    {
        SetFileName(AFileName);
        UpdateFile();
    }
    TStorageIniFile(const TStorageIniFile&) = delete;
    TStorageIniFile& operator=(const TStorageIniFile&) = delete;
};

// The secret a stored token text stands for: the text itself in the earlier
// form, the store's entry for a reference. Empty, logged and AUnresolved when
// the store cannot give it (a locked keyring, no bus, the entry gone).
QString storageSecretOf(
    const QString& AStored, TSecretStore* AStore, bool& AEarlierForm, bool& AUnresolved)
{
    if (AStored.isEmpty())
        return {};
    if (!TSecretStore::isReference(AStored)) {
        AEarlierForm = true;
        return AStored;
    }
    try {
        if (AStore != nullptr)
            return AStore->fetch(AStored);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCloudStorageManager.Load"));
    }
    // Reached with no store as well as after a failed fetch. The flag lets saveAccount tell a
    // secret that could not be read from a token that is really absent.
    AUnresolved = true;
    return {};
}

std::unique_ptr<TCloudStorageManager>& storageManagerInstance()
{
    static std::unique_ptr<TCloudStorageManager> instance;
    return instance;
}

QMutex gStorageManagerLock;

}  // namespace

// -- TCloudStorageService ------------------------------------------------------

TCloudStorageService::TCloudStorageService(TCloudServiceKind AKind, const QString& ACredintials,
    const QString& AEmail, const QString& ADisplayName)
    : FServiceKind(AKind), FDisplayName(ADisplayName), FEmail(AEmail), FCredintials(ACredintials)
{
}

// Creates the sign-in object under the lock, so threads that ask at the same time share one object
// and one token. Null when the kind has no sign-in object; the next call then tries again.
std::shared_ptr<TOAuth2> TCloudStorageService::GetOAuth2()
{
    QMutexLocker lock(&lock_);
    if (!FOAuth2) {
        FOAuth2 = CreateOAuth2(FServiceKind);
        if (!FOAuth2)
            return nullptr;
        FOAuth2->Token().LoadFromJson(FCredintials);
        // A refresh in any thread saves the list; the account may be gone
        // by then (a check still running on a deleted account).
        FOAuth2->SetOnTokenChanged([weak = weak_from_this()] {
            const TCloudStorageServicePtr account = weak.lock();
            if (!account)
                return;
            // Copied under the lock but called after its release, because the callback runs Save,
            // which locks this same account again to read its credentials.
            std::function<void()> changed;
            {
                QMutexLocker inner(&account->lock_);
                changed = account->onChanged_;
            }
            if (changed)
                changed();
        });
    }
    return FOAuth2;
}

void TCloudStorageService::SetCredintials(const QString& AText, const QString& AEmail)
{
    std::function<void()> changed;
    {
        QMutexLocker lock(&lock_);
        // Both copies are renewed: the text serves a sign-in object made later, while one that
        // exists gets the new token in place, so its holders go on with it.
        FCredintials = AText;
        if (!AEmail.isEmpty())
            FEmail = AEmail;
        if (FOAuth2)
            FOAuth2->Token().LoadFromJson(AText);
        changed = onChanged_;
    }
    if (changed)
        changed();
}

QString TCloudStorageService::GetCredintials() const
{
    QMutexLocker lock(&lock_);
    // Once the sign-in object exists its token counts, since a refresh changes that token and not
    // FCredintials.
    return FOAuth2 ? FOAuth2->Token().ToString() : FCredintials;
}

QString TCloudStorageService::Email() const
{
    QMutexLocker lock(&lock_);
    return FEmail;
}

void TCloudStorageService::SetEmail(const QString& AValue)
{
    std::function<void()> changed;
    {
        QMutexLocker lock(&lock_);
        FEmail = AValue;
        changed = onChanged_;
    }
    if (changed)
        changed();
}

// -- TCloudStorageManager ------------------------------------------------------

TCloudStorageManager::TCloudStorageManager(
    const QString& AFileName, std::function<TSecretStore*()> AStore)
    : fileName_(AFileName), store_(std::move(AStore))
{
    // Runs without the list lock, as no other thread can know the object yet.
    load();
}

TCloudStorageManager::~TCloudStorageManager()
{
    QMutexLocker lock(&lock_);
    for (const TCloudStorageServicePtr& account : FCloudStorages) {
        QMutexLocker inner(&account->lock_);
        // The callback holds a plain pointer to this list, so an account that lives on must not
        // keep it.
        account->onChanged_ = nullptr;
    }
}

void TCloudStorageManager::watch(const TCloudStorageServicePtr& AAccount)
{
    QMutexLocker lock(&AAccount->lock_);
    AAccount->onChanged_ = [this] { Save(); };
}

void TCloudStorageManager::load()
{
    if (!QFile::exists(fileName_))
        return;
    bool earlierForm = false;
    try {
        TStorageIniFile ini(fileName_);
        TSecretStore* store = store_ ? store_() : nullptr;
        const QStringList sections = ini.ReadSections();
        // Text without sections: another passphrase or a damaged file.
        if (sections.isEmpty() && QFileInfo(fileName_).size() > 0)
            throw EInOutError(
                QStringLiteral("\"%1\" holds no accounts that can be read").arg(fileName_));
        for (const QString& name : sections) {
            TCloudServiceKind kind = TCloudServiceKind::cskGDrive;
            // A name that is not known leaves kind at the default set above.
            StringToCloudServiceKind(
                ini.ReadString(name, kStorageKind, CloudServiceKindToString(kind)), kind);
            const QString stored = ini.ReadString(name, kStorageCredentials, QString());
            TOAuth2Token token;
            token.LoadFromJson(stored);
            bool accessUnresolved = false;
            bool refreshUnresolved = false;
            const QString access =
                storageSecretOf(token.AccessToken(), store, earlierForm, accessUnresolved);
            const QString refresh =
                storageSecretOf(token.RefreshToken(), store, earlierForm, refreshUnresolved);
            // The account gets the JSON with the real secrets in it, or with empty ones where the
            // store failed. References do not reach the sign-in object.
            auto account = std::make_shared<TCloudStorageService>(kind,
                stored.isEmpty() ? QString() : token.ToString(access, refresh),
                ini.ReadString(name, kStorageEmail, QString()), name);
            // Remembers which secret the reference stands for, so that a save with an unchanged
            // token can reuse the reference without calling the store.
            if (TSecretStore::isReference(token.AccessToken())) {
                account->accessReference_ = token.AccessToken();
                account->accessStored_ = access;
            }
            if (TSecretStore::isReference(token.RefreshToken())) {
                account->refreshReference_ = token.RefreshToken();
                account->refreshStored_ = refresh;
            }
            account->accessUnresolved_ = accessUnresolved;
            account->refreshUnresolved_ = refreshUnresolved;
            watch(account);
            FCloudStorages.append(account);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCloudStorageManager.Load"));
        // All or nothing: accounts read before the failure are dropped too, and the flag makes the
        // next save move the file aside instead of overwriting it with a partial list.
        FCloudStorages.clear();
        unreadable_ = true;
        return;
    }
    // Tokens of the earlier form leave the file at once.
    if (earlierForm)
        Save();
}

// Decides for each of the two tokens what the file will hold. An unchanged secret keeps its
// reference, a new one is stored first, and one that could not be read at load keeps its old
// reference. Otherwise the field stays empty, as for a new secret with no store at hand.
void TCloudStorageManager::saveAccount(
    TCloudStorageService& AAccount, TSecretStore* AStore, TTbIniFile& AIni, QStringList& AReplaced)
{
    // Read before the lock below is taken, because GetCredintials locks the account itself.
    const QString credentials = AAccount.GetCredintials();
    TOAuth2Token token;
    token.LoadFromJson(credentials);
    QString references[2];
    {
        QMutexLocker lock(&AAccount.lock_);
        // Binds to the account's own fields, so the assignments in the loop update the account and
        // the next save compares against them.
        struct TKept {
            QString secret;
            QString& reference;
            QString& stored;
            bool& unresolved;
        };
        TKept kept[2] = {{token.AccessToken(), AAccount.accessReference_, AAccount.accessStored_,
                             AAccount.accessUnresolved_},
            {token.RefreshToken(), AAccount.refreshReference_, AAccount.refreshStored_,
                AAccount.refreshUnresolved_}};
        for (int i = 0; i < 2; ++i) {
            TKept& one = kept[i];
            if (!one.secret.isEmpty() && !one.reference.isEmpty() && one.secret == one.stored) {
                references[i] = one.reference;
            } else if (!one.secret.isEmpty() && AStore != nullptr) {
                // A secret the store refuses is never written in the clear;
                // the other accounts are saved still.
                try {
                    // A copy, because the assignment below overwrites one.reference. If store
                    // throws, the reference and the stored secret both stay as they were, so the
                    // next save sees a difference and tries again.
                    const QString previous = one.reference;
                    one.reference = AStore->store(previous, one.secret);
                    one.stored = one.secret;
                    one.unresolved = false;
                    references[i] = one.reference;
                    // The old entry is only noted here, as the file on disk still names it until
                    // Save has written the new one.
                    if (!previous.isEmpty() && previous != one.reference)
                        AReplaced.append(previous);
                } catch (const std::exception& e) {
                    // The entry kept before (an older secret) is the best left.
                    LogException(e, QStringLiteral("TCloudStorageManager.Save"));
                    references[i] = one.reference;
                }
            } else if (one.secret.isEmpty() && one.unresolved) {
                references[i] = one.reference;
            }
        }
    }
    const QString name = AAccount.DisplayName();
    AIni.WriteString(name, kStorageKind, CloudServiceKindToString(AAccount.ServiceKind()));
    AIni.WriteString(name, kStorageEmail, AAccount.Email());
    // ToString puts the references where the secrets were, so the JSON in the file holds no token
    // text.
    AIni.WriteString(name, kStorageCredentials,
        credentials.isEmpty() ? QString() : token.ToString(references[0], references[1]));
}

void TCloudStorageManager::setAsideUnreadable()
{
    if (!unreadable_)
        return;
    unreadable_ = false;
    if (!QFileInfo::exists(fileName_))
        return;
    // UTC time down to the milliseconds keeps the names of files set aside at different times
    // apart.
    const QString aside = fileName_ + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (QFile::rename(fileName_, aside))
        LogStr(QStringLiteral("The unreadable \"%1\" was kept as \"%2\"").arg(fileName_, aside),
            QStringLiteral("TCloudStorageManager.Save"));
    else
        throw EInOutError(
            QStringLiteral("The unreadable \"%1\" could not be set aside").arg(fileName_));
}

void TCloudStorageManager::Save()
{
    // One save at a time: two token refreshes at once would otherwise write the same file and
    // update the same references together.
    QMutexLocker saving(&saveLock_);
    try {
        // Works on a copy, so the list lock is free while the secret store and the disk are busy.
        const QList<TCloudStorageServicePtr> accounts = Items();
        TSecretStore* store = store_ ? store_() : nullptr;
        QDir().mkpath(QFileInfo(fileName_).absolutePath());
        // Starts from nothing instead of the present file, which is how the section of a deleted
        // account disappears.
        TStorageIniFile ini(QString{});
        QStringList replaced;
        for (const TCloudStorageServicePtr& account : accounts)
            saveAccount(*account, store, ini, replaced);
        // Has to come before WriteTo, which replaces whatever stands under the file name.
        setAsideUnreadable();
        ini.WriteTo(fileName_);
        // Entries a new reference took the place of go once the file no
        // longer names them.
        for (const QString& reference : std::as_const(replaced))
            store->forget(reference);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCloudStorageManager.Save"));
    }
}

void TCloudStorageManager::AddCloudStorage(TCloudStorageServicePtr AAccount)
{
    if (!AAccount)
        return;
    watch(AAccount);
    {
        QMutexLocker lock(&lock_);
        FCloudStorages.append(AAccount);
    }
    // Called after the block has released the list lock, which Save takes again through Items.
    Save();
}

// Takes the first account of that name out of the list, then detaches it, revokes its token, saves
// and forgets its secrets. An unknown name changes nothing and writes no file.
void TCloudStorageManager::DeleteCloudStorage(const QString& ADisplayName)
{
    TCloudStorageServicePtr account;
    {
        QMutexLocker lock(&lock_);
        for (qsizetype i = 0; i < FCloudStorages.size(); ++i)
            if (FCloudStorages.at(i)->DisplayName() == ADisplayName) {
                account = FCloudStorages.takeAt(i);
                break;
            }
    }
    if (!account)
        return;
    QString accessReference;
    QString refreshReference;
    {
        QMutexLocker lock(&account->lock_);
        // Detached before the revocation, so a token change on the way does not start a save of
        // its own.
        account->onChanged_ = nullptr;
        accessReference = account->accessReference_;
        refreshReference = account->refreshReference_;
    }
    // Makes the sign-in object if the account was not used yet. The list lock is not held, so
    // other accounts stay reachable while the service answers.
    if (const std::shared_ptr<TOAuth2> oauth = account->GetOAuth2())
        oauth->RevokeToken();
    Save();
    // Comes after the save, so that the file has dropped the references before their entries go.
    if (TSecretStore* store = store_ ? store_() : nullptr) {
        for (const QString& reference : {accessReference, refreshReference})
            if (!reference.isEmpty())
                store->forget(reference);
    }
}

TCloudStorageServicePtr TCloudStorageManager::GetItem(const QString& ADisplayName) const
{
    QMutexLocker lock(&lock_);
    for (const TCloudStorageServicePtr& account : FCloudStorages)
        if (account->DisplayName() == ADisplayName)
            return account;
    return nullptr;
}

std::shared_ptr<TOAuth2> TCloudStorageManager::GetServiceOAuth2(const QString& ADisplayName) const
{
    if (ADisplayName.trimmed().isEmpty())
        return nullptr;
    const TCloudStorageServicePtr account = GetItem(ADisplayName);
    // GetItem has released the list lock by now, and the shared pointer keeps the account alive
    // even if it is deleted meanwhile.
    return account ? account->GetOAuth2() : nullptr;
}

int TCloudStorageManager::IndexOf(const QString& ADisplayName) const
{
    QMutexLocker lock(&lock_);
    for (qsizetype i = 0; i < FCloudStorages.size(); ++i)
        if (FCloudStorages.at(i)->DisplayName() == ADisplayName)
            return int(i);
    return -1;
}

QList<TCloudStorageServicePtr> TCloudStorageManager::Items() const
{
    QMutexLocker lock(&lock_);
    return FCloudStorages;
}

TCloudStorageManager& GetCloudStorageManager()
{
    // Held while the file is loaded too, so a second caller waits for the complete list. Loading
    // must not call this function again.
    QMutexLocker lock(&gStorageManagerLock);
    std::unique_ptr<TCloudStorageManager>& instance = storageManagerInstance();
    if (!instance)
        instance = std::make_unique<TCloudStorageManager>(
            SettingsDataFolder() + QStringLiteral("storage.dat"),
            []() -> TSecretStore* { return &ManagerSettings().SecretStore(); });
    return *instance;
}

void ResetCloudStorageManager()
{
    QMutexLocker lock(&gStorageManagerLock);
    // References handed out earlier by GetCloudStorageManager are invalid from here on.
    storageManagerInstance().reset();
}

}  // namespace tb
