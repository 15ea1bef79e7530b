#include "connsetup/SSHConnectionCheck.h"

#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "platform/ssh/SshTunnel.h"

namespace tb {

namespace {

const QString kSSHCheckLogName = QStringLiteral("CheckSSHConnection");

// The wait time is kept in milliseconds; the session counts whole seconds.
int waitSeconds(int AMilliseconds)
{
    return qMax(1, (AMilliseconds + 999) / 1000);
}

}  // namespace

QString SSHCheckHost(const TSSHClientSettings& ASettings, const TSSHCheckTarget& ATarget)
{
    return (ASettings.HostSameAsDBHost ? ATarget.databaseHost : ASettings.Host).trimmed();
}

TSSHCheckResult CheckSSHConnection(
    const TSSHClientSettings& ASettings, const TSSHCheckTarget& ATarget)
{
    TSSHCheckResult result;
    TSshTunnelOptions o;
    o.host = SSHCheckHost(ASettings, ATarget);
    o.port = ASettings.Port > 0 ? ASettings.Port : SSHDefaultPort;
    o.user = ASettings.Username.trimmed();
    o.authType = ASettings.AuthType == TAuthType::atByKeyFile ? TSshAuthType::PublicKey
                                                              : TSshAuthType::Password;
    if (o.authType == TSshAuthType::PublicKey)
        o.privateKey = ASettings.PrivateKey;
    else
        o.password = ASettings.Password;
    o.timeoutSeconds = waitSeconds(ASettings.WaitTime);
    o.knownHostsFolder =
        ATarget.knownHostsFolder.isEmpty() ? GetUserDataDir(true) : ATarget.knownHostsFolder;
    // The database as the SSH host sees it: itself when they are one machine.
    o.remoteHost = ASettings.HostSameAsDBHost || ATarget.databaseHost.trimmed().isEmpty()
        ? QStringLiteral("127.0.0.1")
        : ATarget.databaseHost.trimmed();
    o.remotePort = ATarget.databasePort > 0 ? ATarget.databasePort : MySQLDefaultPort;
    o.preferredLocalPort =
        ASettings.LocalPort > 0 ? ASettings.LocalPort : SSHLocalTunnelDefaultPort;
    const QString who =
        o.user + QLatin1Char('@') + o.host + QLatin1Char(':') + QString::number(o.port);
    if (o.host.isEmpty()) {
        result.message = QStringLiteral("No SSH host is given.");
        return result;
    }
    if (o.user.isEmpty()) {
        result.message = QStringLiteral("No SSH user is given.");
        return result;
    }
    if (o.authType == TSshAuthType::PublicKey && o.privateKey.trimmed().isEmpty()) {
        result.message = QStringLiteral("No private key is loaded.");
        return result;
    }
    try {
        TSshTunnel tunnel(o);
        tunnel.connect();
        result.connected = true;
        result.authMethod = tunnel.authMethod();
        result.message = QStringLiteral("The SSH connection to %1 works (local port %2).")
                             .arg(o.host)
                             .arg(tunnel.localPort());
        tunnel.disconnect();
        WriteLog(QStringLiteral("SSH connection to %1 works (%2)").arg(who, result.authMethod),
            kSSHCheckLogName);
    } catch (const TSshHostKeyChanged& e) {
        result.message = e.message();
        result.changedKeyHost = e.host();
        result.storedFingerprint = e.storedFingerprint();
        result.offeredFingerprint = e.offeredFingerprint();
        WriteLog(e.message(), kSSHCheckLogName);
    } catch (const TSshError& e) {
        result.message = e.message();
        WriteLog(QStringLiteral("SSH connection to %1 failed: %2").arg(who, e.message()),
            kSSHCheckLogName);
    } catch (const std::exception& e) {
        result.message = ExceptionText(e);
        WriteLog(QStringLiteral("SSH connection to %1 failed: %2").arg(who, result.message),
            kSSHCheckLogName);
    }
    return result;
}

}  // namespace tb
