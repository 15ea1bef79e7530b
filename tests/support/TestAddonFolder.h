#pragma once
// The test add-on's library copied into a plugins folder of a test: the
// folder made private (mode 0700), as the add-on host requires of a folder it
// loads libraries from.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

namespace tb::test {

// True when ALibrary is in AFolder as "libtestaddon.so".
inline bool CopyTestAddonInto(const QString& ALibrary, const QString& AFolder)
{
    QDir().mkpath(AFolder);
    QFile::setPermissions(
        AFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFile::copy(ALibrary, AFolder + QStringLiteral("/libtestaddon.so"));
}

}  // namespace tb::test
