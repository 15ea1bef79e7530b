#pragma once
// Looks through every file below a folder for secrets in any form a careless
// store could leave: the text as UTF-8 and as UTF-16LE, and the earlier code
// string of it (line breaks as "/r/n" or as they are). Main thread.

#include "platform/botan/Ciphers.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb::test {

// "file: form" for every find; empty when no file holds any of them.
inline QStringList FilesHoldingSecrets(const QString& AFolder, const QStringList& ASecrets)
{
    QStringList found;
    QDirIterator files(
        AFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = files.next();
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QString& secret : ASecrets) {
            QString stored = secret;
            stored.replace(QLatin1String("\r\n"), QLatin1String("/r/n"));
            const QList<QPair<QString, QByteArray>> forms = {
                {QStringLiteral("UTF-8"), secret.toUtf8()},
                {QStringLiteral("UTF-16LE"),
                    QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)},
                {QStringLiteral("code string"), EncryptStr(stored).toLatin1()},
                {QStringLiteral("code string"), EncryptStr(secret).toLatin1()},
            };
            for (const auto& form : forms)
                if (!form.second.isEmpty() && bytes.contains(form.second))
                    found.append(name + QStringLiteral(": ") + form.first + QStringLiteral(" of ")
                        + secret.left(12));
        }
    }
    return found;
}

}  // namespace tb::test
