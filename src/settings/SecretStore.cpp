/*
 * Keeps passwords outside the settings and hands out a text reference for each, made of "secret:",
 * a kind and an id. The first operation that needs the system keyring probes it, and the answer,
 * kept for the object's life, decides where store puts a secret; fetch and forget follow the kind
 * named in the reference. Without a keyring the secrets lie in one JSON object, sealed with
 * AES-GCM under a key from a separate file. store and fetch report failure with ESecretError,
 * while forget logs it and returns false. All three hold lock_ while they reach the secrets.
 */
#include "settings/SecretStore.h"

#include "foundation/LogFacade.h"
#include "platform/botan/Ciphers.h"
#include "platform/keychain/Keyring.h"
#include "settings/IniFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutexLocker>

namespace tb {

namespace {

// These words are part of references already handed out; after a change to one, parseReference
// would refuse those.
const QString kReferencePrefix = QStringLiteral("secret:");
const QString kKeyringKind = QStringLiteral("keyring");
const QString kFileKind = QStringLiteral("file");
// The secret file's first bytes, authenticated with the rest.
const QByteArray kSecretFileMagic = QByteArrayLiteral("TBSECRETS1");
// In bytes. readKey refuses a key file of any other length.
constexpr int kKeySize = 32;

struct TSecretReference {
    QString kind;
    QString id;
};

// Accepts only the form store returns: the prefix, a known kind, a colon and an id of 32
// characters. Capital A to F are refused, since newId writes small letters.
std::optional<TSecretReference> parseReference(const QString& text)
{
    if (!text.startsWith(kReferencePrefix))
        return std::nullopt;
    const QStringList parts = text.mid(kReferencePrefix.size()).split(QLatin1Char(':'));
    if (parts.size() != 2 || (parts.at(0) != kKeyringKind && parts.at(0) != kFileKind)
        || parts.at(1).size() != 32)
        return std::nullopt;
    for (const QChar c : parts.at(1))
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return std::nullopt;
    return TSecretReference{parts.at(0), parts.at(1)};
}

// Sixteen random bytes in hex make the 32 characters that parseReference requires.
QString newId()
{
    return QString::fromLatin1(SystemRandomBytes(16).toHex());
}

QByteArray readWholeFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw ESecretError(QStringLiteral("Cannot read \"%1\": %2").arg(name, file.errorString()));
    return file.readAll();
}

}  // namespace

TSecretStore::TSecretStore(TSecretStoreOptions options) : options_(std::move(options)) { }

// Looks at the prefix only, so a text can pass here and still be refused by fetch, which parses
// all of it.
bool TSecretStore::isReference(const QString& text)
{
    return text.startsWith(kReferencePrefix);
}

bool TSecretStore::isKeyringReference(const QString& reference)
{
    const auto parsed = parseReference(reference);
    return parsed && parsed->kind == kKeyringKind;
}

QString TSecretStore::keyFileName() const
{
    return options_.folder + QStringLiteral("/secrets.key");
}

QString TSecretStore::secretFileName() const
{
    return options_.folder + QStringLiteral("/secrets.dat");
}

// Call with lock_ held. keyring_ is empty until the first probe and then holds yes or no for good,
// so a keyring that becomes reachable later is not used by this object. The log line is therefore
// written at most once.
void TSecretStore::probeKeyring()
{
    if (keyring_)
        return;
    const TKeyringResult probe = keyringProbe(options_.service, options_.keyringTimeoutMs);
    keyring_ = probe.status == TKeyringStatus::ok;
    keyringAbsence_ = *keyring_ ? QString() : probe.error;
    if (!*keyring_)
        LogStr(QStringLiteral("Passwords are kept in the secret file, not in the system keyring: ")
                + keyringAbsence_,
            QStringLiteral("TSecretStore"));
}

bool TSecretStore::usesKeyring()
{
    QMutexLocker lock(&lock_);
    probeKeyring();
    return *keyring_;
}

QString TSecretStore::keyringAbsence()
{
    QMutexLocker lock(&lock_);
    probeKeyring();
    return keyringAbsence_;
}

// An empty result means that no key exists yet and the caller may make one.
QByteArray TSecretStore::readKey(bool mayBeNew) const
{
    const QString name = keyFileName();
    if (QFileInfo::exists(name)) {
        const QByteArray key = readWholeFile(name);
        if (key.size() != kKeySize)
            throw ESecretError(QStringLiteral("The key file \"%1\" of the stored passwords is "
                                              "damaged; they cannot be read")
                                   .arg(name));
        return key;
    }
    // Even with mayBeNew, a missing key is an error while a secret file exists. A new key could
    // not open that file, and writing with it would replace secrets that the old key, once put
    // back, could still open.
    if (!mayBeNew || QFileInfo::exists(secretFileName()))
        throw ESecretError(QStringLiteral("The key file \"%1\" of the stored passwords in \"%2\" "
                                          "is missing; they cannot be read")
                               .arg(name, secretFileName()));
    return {};
}

QByteArray TSecretStore::newKey()
{
    // The folder comes first because WritePrivateFile creates the file but not the folders above
    // it.
    QDir().mkpath(options_.folder);
    QFile::setPermissions(
        options_.folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray key = SystemRandomBytes(kKeySize);
    // Turns the file error into ESecretError, the type the store's other failures have.
    try {
        WritePrivateFile(keyFileName(), key);
    } catch (const std::exception& e) {
        throw ESecretError(ExceptionText(e));
    }
    return key;
}

// A missing file gives an empty map without looking for the key. Otherwise the file is the magic
// followed by the sealed JSON, whose members map ids to secrets.
QHash<QString, QString> TSecretStore::readSecretFile() const
{
    QHash<QString, QString> secrets;
    if (!QFileInfo::exists(secretFileName()))
        return secrets;
    const QByteArray key = readKey(false);
    const QByteArray bytes = readWholeFile(secretFileName());
    const QString damaged =
        QStringLiteral("The file of the stored passwords \"%1\" is damaged; they cannot be read")
            .arg(secretFileName());
    if (!bytes.startsWith(kSecretFileMagic))
        throw ESecretError(damaged);
    // The magic goes in as associated data, exactly as writeSecretFile sealed it. A wrong key and
    // an altered byte both fail here and are reported as damage.
    std::optional<QByteArray> plain =
        AesGcmOpen(key, bytes.mid(kSecretFileMagic.size()), kSecretFileMagic);
    if (!plain)
        throw ESecretError(damaged);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*plain, &parseError);
    // Overwrites the decrypted bytes right after parsing, before the check below can throw.
    plain->fill('\0');
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw ESecretError(damaged);
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        secrets.insert(it.key(), it.value().toString());
    return secrets;
}

// Replaces the whole file, so the caller passes the full map from readSecretFile with its change
// made; an id left out is deleted.
void TSecretStore::writeSecretFile(const QHash<QString, QString>& secrets)
{
    // The flag lets the very first write go on without a key, which is then made here.
    QByteArray key = readKey(true);
    if (key.isEmpty())
        key = newKey();
    QJsonObject object;
    for (auto it = secrets.begin(); it != secrets.end(); ++it)
        object.insert(it.key(), it.value());
    QByteArray plain = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QByteArray sealed = kSecretFileMagic + AesGcmSeal(key, plain, kSecretFileMagic);
    plain.fill('\0');
    try {
        WritePrivateFile(secretFileName(), sealed);
    } catch (const std::exception& e) {
        throw ESecretError(ExceptionText(e));
    }
}

QString TSecretStore::store(const QString& reference, const QString& secret)
{
    QMutexLocker lock(&lock_);
    probeKeyring();
    const QString kind = *keyring_ ? kKeyringKind : kFileKind;
    const auto parsed = parseReference(reference);
    // The id is reused only if the reference is of the kind in use now, so a changed password
    // overwrites its entry. An empty or malformed text, or a file reference once the keyring is in
    // use, gets a new id. Callers must therefore keep the returned reference, and an entry of the
    // other kind stays until forget is called for it.
    const QString id = parsed && parsed->kind == kind ? parsed->id : newId();
    if (*keyring_) {
        const TKeyringResult result =
            keyringWrite(options_.service, id, secret, options_.keyringTimeoutMs);
        if (result.status != TKeyringStatus::ok)
            throw ESecretError(
                QStringLiteral("The system keyring did not store the password: ") + result.error);
    } else {
        // Reading, changing and writing under one hold of lock_ keeps two threads from losing each
        // other's entry. If the file cannot be read, the exception comes before anything is
        // overwritten.
        QHash<QString, QString> secrets = readSecretFile();
        secrets.insert(id, secret);
        writeSecretFile(secrets);
    }
    return kReferencePrefix + kind + QLatin1Char(':') + id;
}

QString TSecretStore::fetch(const QString& reference)
{
    QMutexLocker lock(&lock_);
    const auto parsed = parseReference(reference);
    if (!parsed)
        throw ESecretError(
            QStringLiteral("\"%1\" is no reference of a stored password").arg(reference.left(40)));
    // Handled before the probe, so file references stay readable, without waiting, whether or not
    // the keyring can be reached.
    if (parsed->kind == kFileKind) {
        const QHash<QString, QString> secrets = readSecretFile();
        const auto it = secrets.find(parsed->id);
        if (it == secrets.end())
            throw ESecretError(QStringLiteral("The file of the stored passwords \"%1\" does not "
                                              "hold it any more; enter it again")
                                   .arg(secretFileName()));
        return it.value();
    }
    probeKeyring();
    // There is no fallback to the secret file, because store puts a secret in one place only.
    if (!*keyring_)
        throw ESecretError(QStringLiteral("It is kept in the system keyring, which cannot be "
                                          "reached: ")
            + keyringAbsence_);
    const TKeyringResult result =
        keyringRead(options_.service, parsed->id, options_.keyringTimeoutMs);
    switch (result.status) {
    case TKeyringStatus::ok:
        return result.text;
    case TKeyringStatus::notFound:
        throw ESecretError(
            QStringLiteral("The system keyring does not hold it any more; enter it again"));
    default:
        throw ESecretError(QStringLiteral("The system keyring did not give it: ") + result.error);
    }
}

// True means the secret is gone, even if it was not there before. False covers a malformed
// reference, an unreachable keyring and any standard exception.
bool TSecretStore::forget(const QString& reference)
{
    const auto parsed = parseReference(reference);
    if (!parsed)
        return false;
    try {
        // Locked inside the try, so the mutex is released before the handler writes to the log.
        QMutexLocker lock(&lock_);
        if (parsed->kind == kFileKind) {
            QHash<QString, QString> secrets = readSecretFile();
            // The file is sealed and written again only if an entry was removed.
            if (secrets.remove(parsed->id) > 0)
                writeSecretFile(secrets);
            return true;
        }
        probeKeyring();
        if (!*keyring_)
            return false;
        const TKeyringResult result =
            keyringRemove(options_.service, parsed->id, options_.keyringTimeoutMs);
        if (result.status == TKeyringStatus::ok || result.status == TKeyringStatus::notFound)
            return true;
        // Caught just below, so a keyring failure is logged and becomes false like the others.
        throw ESecretError(result.error);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSecretStore.forget"));
        return false;
    }
}

}  // namespace tb
