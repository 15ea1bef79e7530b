#pragma once
// Private key files made by ssh-keygen for the tests of the key chooser:
// with or without a passphrase, in the OpenSSH or the PEM format.
// Test thread.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb::test {

// Writes <AFolder>/<AName> (and <AName>.pub); the path, or an empty text
// when ssh-keygen failed.
inline QString MakeSshKeyFile(const QString& AFolder, const QString& AName,
    const QString& APassphrase = {}, bool APemFormat = false)
{
    const QString path = QDir(AFolder).filePath(AName);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    QStringList args{QStringLiteral("-q"), QStringLiteral("-t"),
        APemFormat ? QStringLiteral("ecdsa") : QStringLiteral("ed25519"), QStringLiteral("-N"),
        APassphrase, QStringLiteral("-C"), QStringLiteral("test key"), QStringLiteral("-f"), path};
    if (APemFormat)
        args << QStringLiteral("-m") << QStringLiteral("PEM");
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"), args);
    if (!keygen.waitForFinished(30000) || keygen.exitStatus() != QProcess::NormalExit
        || keygen.exitCode() != 0)
        return {};
    return path;
}

}  // namespace tb::test
