/*
 * Loads an RC4-enciphered ini file into memory when constructed and enciphers it back on
 * UpdateFile, which the destructor also calls. The shared passphrase is guarded by a mutex and
 * copied into each object, so a later SetCryptIniPassphrase leaves existing objects on their old
 * one.
 */
#include "settings/CryptIniFile.h"

#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "platform/botan/Ciphers.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace tb {

namespace {

QMutex gPassphraseLock;
QString gPassphrase;

}  // namespace

QString BuiltInCryptIniPassphrase()
{
    return QStringLiteral("{6C2A9E51-0D3B-4A7C-9E15-B4F8D2C06A37}");
}

QString CryptIniPassphrase()
{
    QMutexLocker lock(&gPassphraseLock);
    return gPassphrase.isEmpty() ? BuiltInCryptIniPassphrase() : gPassphrase;
}

void SetCryptIniPassphrase(const QString& APassphrase)
{
    QMutexLocker lock(&gPassphraseLock);
    gPassphrase = APassphrase;
}

TCryptIniFile::TCryptIniFile(const QString& FileName, const QString& APassphrase)
    : FPassphrase(APassphrase.isEmpty() ? CryptIniPassphrase() : APassphrase)
{
    SetFileName(FileName);
    // With a name but no file yet, the name set above still lets UpdateFile write there.
    if (FileName.isEmpty() || !QFile::exists(FileName))
        return;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot read \"%1\": %2").arg(FileName, file.errorString()));
    // RC4 is symmetric, so the same call deciphers here and enciphers in UpdateFile.
    QByteArray plain = Rc4Crypt(file.readAll(), FPassphrase);
    SetText(DecodeText(plain));
    plain.fill('\0');
}

TCryptIniFile::~TCryptIniFile()
{
    // An exception leaving a destructor would end the program.
    try {
        UpdateFile();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCryptIniFile.Destroy"));
    }
}

void TCryptIniFile::UpdateFile()
{
    if (FileName().isEmpty())
        return;
    QByteArray plain = ToBytes(TIniEncoding::Ansi, TIniLayout::MemIni);
    WritePrivateFile(FileName(), Rc4Crypt(plain, FPassphrase));
    plain.fill('\0');
}

}  // namespace tb
