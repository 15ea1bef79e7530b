#pragma once
// The system keyring: the Secret Service on the session bus, through
// QtKeychain. A session bus is used only when DBUS_SESSION_BUS_ADDRESS names
// one: no bus is started or looked for elsewhere, so a run without one never
// waits on D-Bus. Every job runs on one thread of the keyring's own, which
// ends with the application object; a caller waits for a job at most its
// timeout. Needs a QCoreApplication; any thread.

#include <QtCore/QString>

namespace tb {

enum class TKeyringStatus { ok, notFound, unavailable, failed };

struct TKeyringResult {
    TKeyringStatus status = TKeyringStatus::failed;
    QString text;  // what a read found
    QString error;  // why it failed, in words
};

// Whether a keyring answers on the session bus: a bus is named, the Secret
// Service runs or can be started on it, and a read through QtKeychain comes
// back within the timeout. unavailable with the reason otherwise.
TKeyringResult keyringProbe(const QString& service, int timeoutMs);
// The entry of the key under the service; notFound when there is none.
TKeyringResult keyringRead(const QString& service, const QString& key, int timeoutMs);
// Writes or replaces the entry.
TKeyringResult keyringWrite(
    const QString& service, const QString& key, const QString& text, int timeoutMs);
// notFound when there was no such entry.
TKeyringResult keyringRemove(const QString& service, const QString& key, int timeoutMs);

}  // namespace tb
