/*
 * Keeps one process-wide set of three texts behind a read-write lock. The getters and setters name
 * their field by pointer to member, so read and write hold the locking and the fallback for an
 * empty text in one place.
 */
#include "platform/botan/CipherDefaults.h"

#include <QtCore/QReadWriteLock>

namespace tb {

namespace {

struct Values {
    QString passphrase = CipherDefaults::builtInCodeStringPassphrase();
    QString aesKey = CipherDefaults::builtInAesKey();
    QString aesIv = CipherDefaults::builtInAesIv();
};

// Created on first use, so other files' static initialisers can already call the getters.
QReadWriteLock& lock()
{
    static QReadWriteLock l;
    return l;
}

Values& values()
{
    static Values v;
    return v;
}

// The copy returned is made before the locker lets go, so a later write cannot change it.
QString read(QString Values::*member)
{
    QReadLocker locker(&lock());
    return values().*member;
}

void write(QString Values::*member, const QString& value, const QString& builtIn)
{
    QWriteLocker locker(&lock());
    values().*member = value.isEmpty() ? builtIn : value;
}

}  // namespace

namespace CipherDefaults {

QString builtInCodeStringPassphrase()
{
    return QStringLiteral("{4B71C2D8-E03A-4F96-B25C-81D6E7F30A94}");
}

QString builtInAesKey()
{
    return QStringLiteral("zx_Frame");
}

QString builtInAesIv()
{
    return QStringLiteral("LAYOUT_BORDER_07");
}

QString codeStringPassphrase()
{
    return read(&Values::passphrase);
}

void setCodeStringPassphrase(const QString& passphrase)
{
    write(&Values::passphrase, passphrase, builtInCodeStringPassphrase());
}

QString aesKey()
{
    return read(&Values::aesKey);
}

void setAesKey(const QString& key)
{
    write(&Values::aesKey, key, builtInAesKey());
}

QString aesIv()
{
    return read(&Values::aesIv);
}

void setAesIv(const QString& iv)
{
    write(&Values::aesIv, iv, builtInAesIv());
}

void reset()
{
    QWriteLocker locker(&lock());
    // The built-in functions take no lock, so they can run here under the write lock.
    values() = Values{};
}

}  // namespace CipherDefaults

}  // namespace tb
