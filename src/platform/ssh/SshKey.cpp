/*
 * Turns private keys from files or settings text into libssh key handles and back into text.
 * TSshKey owns one handle, which can be moved but not copied. TSshKeyFile sorts a chosen file by
 * its content in the constructor, keeps the bytes only when the state is Ready, and parses them in
 * import(), which can be called again with another passphrase. The imports share one passphrase
 * callback that refuses to answer. On failure the TSshKey loaders throw, while import() returns an
 * invalid key.
 */
#include "platform/ssh/SshKey.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <libssh/libssh.h>

namespace tb {

namespace {

const QLatin1String kKeyNameMarker("#KEYNAME:");

// Answers the key library's passphrase question with "none". Without it, a
// protected PEM key read with no passphrase makes OpenSSL ask on the
// terminal the program was started from (or read standard input), and a
// windowed program would wait there unseen.
int NoPassphrase(const char*, char* buffer, size_t length, int, int, void*)
{
    // The buffer is left as an empty string, and the error result makes the import fail instead of
    // trying an empty passphrase.
    if (buffer && length > 0)
        buffer[0] = '\0';
    return SSH_ERROR;
}

}  // namespace

TSshError::TSshError(const QString& message) : Exception(message) { }

TSshKey::~TSshKey()
{
    if (key_)
        ssh_key_free(key_);
}

TSshKey::TSshKey(TSshKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) { }

TSshKey& TSshKey::operator=(TSshKey&& other) noexcept
{
    // On self-assignment the handle would be freed and then kept, leaving key_ dangling.
    if (this != &other) {
        if (key_)
            ssh_key_free(key_);
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

TSshKey TSshKey::loadFromFile(const QString& path, const QString& passphrase)
{
    const QByteArray file = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    const QByteArray pass = passphrase.toUtf8();
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(file.constData(),
            passphrase.isEmpty() ? nullptr : pass.constData(), NoPassphrase, nullptr, &key)
        != SSH_OK)
        throw TSshError(QStringLiteral("Cannot load the private key from ") + path);
    return TSshKey(key);
}

// Rebuilds clean key text before parsing. For example "KEY\r\n#KEYNAME:id_rsa" splits into two
// lines, loses the CR and the marker line, and reaches libssh as "KEY\n".
TSshKey TSshKey::loadFromString(const QString& text, const QString& passphrase)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    QString body;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(kKeyNameMarker))
            continue;
        body += line + QLatin1Char('\n');
    }
    // Whatever blank space surrounds the text, the result ends in exactly one line break.
    const QByteArray bytes = body.trimmed().toUtf8() + '\n';
    const QByteArray pass = passphrase.toUtf8();
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_base64(bytes.constData(),
            passphrase.isEmpty() ? nullptr : pass.constData(), NoPassphrase, nullptr, &key)
        != SSH_OK)
        throw TSshError(QStringLiteral("The stored private key cannot be read"));
    return TSshKey(key);
}

QString TSshKey::saveToString() const
{
    // An empty key exports as empty text, not as an error.
    if (!key_)
        return {};
    char* out = nullptr;
    if (ssh_pki_export_privkey_base64(key_, nullptr, nullptr, nullptr, &out) != SSH_OK || !out)
        throw TSshError(QStringLiteral("The private key cannot be exported"));
    QString text = QString::fromUtf8(out).trimmed();
    // The exported text belongs to libssh's allocator, so it is copied into the QString first and
    // then released with libssh's own function.
    ssh_string_free_char(out);
    return text;
}

QString TSshKey::storedText(const QString& fileName) const
{
    return saveToString() + QStringLiteral("\r\n") + kKeyNameMarker
        + QFileInfo(fileName).fileName();
}

QString TSshKey::keyNameOf(const QString& storedText)
{
    // Takes the last marker and reads up to the next line break, so "KEY\r\n#KEYNAME:id_rsa\r\n"
    // gives "id_rsa"; the trim removes the CR.
    const qsizetype at = storedText.lastIndexOf(kKeyNameMarker);
    if (at < 0)
        return {};
    return storedText.mid(at + kKeyNameMarker.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

namespace {

// Overwrites the buffer before releasing it. The array must be the only owner of its buffer:
// data() detaches a shared one, and the zeros would then go into a fresh copy.
void Wipe(QByteArray& bytes)
{
    // volatile: the overwrite of memory about to be freed must not be dropped.
    volatile char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

bool IsPublicKeyText(const QByteArray& text)
{
    // Only the start of the text counts, so the caller trims leading blank space first. "ssh-"
    // covers both "ssh-rsa" and "ssh-ed25519".
    for (const char* start : {"ssh-", "ecdsa-", "sk-ssh-", "sk-ecdsa-",
             "-----BEGIN SSH2 PUBLIC KEY", "-----BEGIN PUBLIC KEY", "-----BEGIN RSA PUBLIC KEY"})
        if (text.startsWith(start))
            return true;
    return false;
}

}  // namespace

TSshKeyFile::TSshKeyFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        problem_ =
            QStringLiteral("The file \"%1\" cannot be read: %2.")
                .arg(
                    name, file.exists() ? file.errorString() : QStringLiteral("it does not exist"));
        // state_ still has its initial value Unreadable here.
        return;
    }
    // Checked before reading, so that a huge file is never loaded. The size in the message is
    // rounded up: 65537 bytes are reported as 65 KB, not as 64, which would look like the
    // permitted limit.
    if (file.size() > kMaxSize) {
        state_ = TState::TooLarge;
        problem_ = QStringLiteral(
            "The file \"%1\" is %2 KB, too large to be a private key (a key file has a few KB).")
                       .arg(name)
                       .arg((file.size() + 1023) / 1024);
        return;
    }
    // Read one byte past the limit: a file that grew since it was measured
    // is still refused.
    data_ = file.read(kMaxSize + 1);
    if (data_.size() > kMaxSize) {
        Wipe(data_);
        state_ = TState::TooLarge;
        problem_ = QStringLiteral("The file \"%1\" is too large to be a private key.").arg(name);
        return;
    }
    const QByteArray head = data_.left(256).trimmed();
    // The whole file is searched, since text may stand before the key. Ready means only that the
    // markers are there; a damaged key or a wrong passphrase shows up in import().
    if (data_.contains("-----BEGIN ") && data_.contains(" PRIVATE KEY-----")) {
        state_ = TState::Ready;
        return;
    }
    if (head.startsWith("PuTTY-User-Key-File-")) {
        state_ = TState::PuttyKey;
        problem_ = QStringLiteral("The file \"%1\" holds a PuTTY key. Convert it to the OpenSSH "
                                  "format first (puttygen \"%1\" -O private-openssh -o key) and "
                                  "choose the converted file.")
                       .arg(name);
    } else if (IsPublicKeyText(head)) {
        state_ = TState::PublicKeyOnly;
        problem_ = QStringLiteral("The file \"%1\" holds a public key. Choose the private key: "
                                  "the file of the same name without \".pub\".")
                       .arg(name);
    } else {
        state_ = TState::NoPrivateKey;
        problem_ = QStringLiteral("The file \"%1\" holds no private key.").arg(name);
    }
    Wipe(data_);
}

TSshKeyFile::~TSshKeyFile()
{
    Wipe(data_);
}

TSshKey TSshKeyFile::import(const QString& passphrase) const
{
    if (state_ != TState::Ready)
        return TSshKey();
    QByteArray text = data_;
    text.detach();  // a copy of our own to NUL-terminate and wipe
    QByteArray pass = passphrase.toUtf8();
    ssh_key key = nullptr;
    const int rc = ssh_pki_import_privkey_base64(
        text.constData(), pass.isEmpty() ? nullptr : pass.constData(), NoPassphrase, nullptr, &key);
    // Both copies are wiped before the result is looked at, so the failure path clears them too.
    Wipe(text);
    Wipe(pass);
    if (rc != SSH_OK) {
        if (key)
            ssh_key_free(key);
        return TSshKey();
    }
    return TSshKey(key);
}

}  // namespace tb
