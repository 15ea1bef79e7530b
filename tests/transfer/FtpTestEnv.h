#pragma once
// The FTP and SSH test servers of the run (scripts/lib/services.sh) as
// client settings, and small file helpers of the transfer tests. Main thread.

#include "settings/SettingsTypes.h"
#include "support/SourcePeers.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb::transfertest {

using test::Env;

inline TFTPClientSettings FtpSettings(TFileProtocol protocol, const QString& user)
{
    TFTPClientSettings s;
    s.FileProtocol = protocol;
    s.Server =
        protocol == TFileProtocol::fpFTP ? Env("TB_TEST_FTP_HOST") : QStringLiteral("localhost");
    s.Port =
        Env(protocol == TFileProtocol::fpFTPS ? "TB_TEST_FTPS_PORT" : "TB_TEST_FTP_PORT").toInt();
    s.Username = user;
    s.Password = Env("TB_TEST_FTP_PASSWORD");
    s.ConnectTimeout = 10;
    s.FolderPermissions.clear();
    s.FilePermissions.clear();
    return s;
}

// The SSH test server: its account logs in with its password.
inline TFTPClientSettings SftpSettings()
{
    TFTPClientSettings s;
    s.FileProtocol = TFileProtocol::fpSFTP;
    s.Server = Env("TB_TEST_SSH_HOST");
    s.Port = Env("TB_TEST_SSH_PORT").toInt();
    s.Username = Env("TB_TEST_SSH_USER");
    s.Password = Env("TB_TEST_SSH_PASSWORD");
    s.ConnectTimeout = 10;
    s.FolderPermissions.clear();
    s.FilePermissions.clear();
    return s;
}

// An account of the SSH test server shut into a folder of its own
// (TB_TEST_SFTP_CHROOT_USER, TB_TEST_SFTP_DEEP_USER), with the password of
// the test user.
inline TFTPClientSettings SftpJailedSettings(const char* AUserVariable)
{
    TFTPClientSettings s = SftpSettings();
    s.Username = Env(AUserVariable);
    return s;
}

// The test program's own known-hosts folder: the user's stays untouched.
inline QString TestKnownHostsFolder()
{
    static const QTemporaryDir folder;
    return folder.path();
}

inline TFTPClientSettings FaultSettings(const QString& user)
{
    TFTPClientSettings s;
    s.Server = Env("TB_TEST_FTP_HOST");
    s.Port = Env("TB_TEST_FTP_FAULT_PORT").toInt();
    s.Username = user;
    s.Password = Env("TB_TEST_FTP_PASSWORD");
    s.ConnectTimeout = 10;
    return s;
}

inline void Connect(TFTPClient& client, const TFTPClientSettings& settings)
{
    RegisterSftpSessionFactory();
    client.SetCaFile(Env("TB_TEST_CA_FILE"));
    client.SetKnownHostsFolder(TestKnownHostsFolder());
    client.InitializeClient(settings);
    client.Connect();
}

using test::ReadAll;
using test::WriteAll;

// The scripted server's command log (TB_TEST_FTP_FAULT_LOG).
inline QString FaultLog()
{
    return QString::fromUtf8(ReadAll(Env("TB_TEST_FTP_FAULT_LOG")));
}

// The commands each session sent since a size of the log, by client port:
// other tests talk to the scripted server at the same time.
inline QMap<QString, QStringList> FaultSessionsSince(qsizetype before)
{
    QMap<QString, QStringList> sessions;
    for (const QString& line : FaultLog().mid(before).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        sessions[line.section(QLatin1Char(' '), 0, 0)].append(line.section(QLatin1Char(' '), 1));
    return sessions;
}

}  // namespace tb::transfertest
