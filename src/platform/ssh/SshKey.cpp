#include "platform/ssh/SshKey.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <libssh/libssh.h>

namespace tb {

namespace {

const QLatin1String kKeyNameMarker("#KEYNAME:");

}  // namespace

TSshError::TSshError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

TSshKey::~TSshKey()
{
    if (key_)
        ssh_key_free(key_);
}

TSshKey::TSshKey(TSshKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) { }

TSshKey& TSshKey::operator=(TSshKey&& other) noexcept
{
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
            passphrase.isEmpty() ? nullptr : pass.constData(), nullptr, nullptr, &key)
        != SSH_OK)
        throw TSshError(QStringLiteral("Cannot load the private key from ") + path);
    return TSshKey(key);
}

TSshKey TSshKey::loadFromString(const QString& text)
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
    const QByteArray bytes = body.trimmed().toUtf8() + '\n';
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_base64(bytes.constData(), nullptr, nullptr, nullptr, &key) != SSH_OK)
        throw TSshError(QStringLiteral("The stored private key cannot be read"));
    return TSshKey(key);
}

QString TSshKey::saveToString() const
{
    if (!key_)
        return {};
    char* out = nullptr;
    if (ssh_pki_export_privkey_base64(key_, nullptr, nullptr, nullptr, &out) != SSH_OK || !out)
        throw TSshError(QStringLiteral("The private key cannot be exported"));
    QString text = QString::fromUtf8(out).trimmed();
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
    const qsizetype at = storedText.lastIndexOf(kKeyNameMarker);
    if (at < 0)
        return {};
    return storedText.mid(at + kKeyNameMarker.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

}  // namespace tb
