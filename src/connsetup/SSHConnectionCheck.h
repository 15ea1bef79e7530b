#pragma once
// The check behind "Test SSH Connection": opens the SSH tunnel that the
// database connection would use (login with the password or the key, the
// host-key rule of our known-hosts file, the local port) and closes it
// again, and says in words how it went. A host key that differs from the
// stored one is refused: the answer names the host and both SHA-256
// fingerprints, and the stored key stays. No password or key text is part
// of any answer or log line.
//
// Thread: any; it blocks for up to the settings' wait time.

#include "settings/SettingsTypes.h"

#include <QtCore/QString>

namespace tb {

// Where the tunnel leads and which known hosts count.
struct TSSHCheckTarget {
    // The database server; with "Same as database host" also the SSH host.
    QString databaseHost;
    int databasePort = MySQLDefaultPort;
    // Holds the known-hosts file; empty: the data folder.
    QString knownHostsFolder;
};

struct TSSHCheckResult {
    bool connected = false;
    // For the user: what worked, or what went wrong.
    QString message;
    // "password", "keyboard-interactive" or "publickey" after a login.
    QString authMethod;
    // A changed host key: the host and both fingerprints; empty otherwise.
    QString changedKeyHost;
    QString storedFingerprint;
    QString offeredFingerprint;
};

// The SSH host the settings lead to: the database host when the settings
// say so, else their own host, trimmed.
QString SSHCheckHost(const TSSHClientSettings& ASettings, const TSSHCheckTarget& ATarget);

// A status, never throws: a failure is a result with connected false.
TSSHCheckResult CheckSSHConnection(
    const TSSHClientSettings& ASettings, const TSSHCheckTarget& ATarget);

}  // namespace tb
