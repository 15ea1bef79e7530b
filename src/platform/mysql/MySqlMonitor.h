#pragma once
// The one monitor hook through which every statement sent by a
// TMySqlConnection passes, just before it goes to the server, together with
// the connection and the component that issued it (its sender). The SQL
// monitor of the connection controller installs itself here.
//
// Thread: the hook is called on the thread that runs the statement (worker
// threads included), so it must be thread-safe. setMySqlMonitorHook may be
// called from any thread; a statement already inside the old hook finishes
// there.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <functional>

namespace tb {

class TMySqlConnection;

// Base of every component that runs statements on behalf of someone (query
// objects); the monitor sees it as the sender of their statements and may
// dynamic_cast it to learn more.
class TMySqlStatementSender {
public:
    virtual ~TMySqlStatementSender() = default;
    // True while the sender's statements must not be captured by the SQL
    // monitor (restores, the local copy's own bookkeeping); the monitor
    // still sees them, it is the capture that leaves them out.
    virtual bool isMonitorIgnored() const { return false; }
};

class TMySqlStatement {
public:
    TMySqlStatement(TMySqlConnection& connection, const TMySqlStatementSender* sender,
        const QString* text, QByteArrayView encoded);

    TMySqlConnection& connection() const { return connection_; }
    const TMySqlStatementSender* sender() const { return sender_; }  // may be null
    QString sql() const;  // the statement's final text

private:
    TMySqlConnection& connection_;
    const TMySqlStatementSender* sender_;
    const QString* text_;  // null when the statement was given as bytes
    QByteArrayView encoded_;
};

using TMySqlMonitorHook = std::function<void(const TMySqlStatement&)>;

// Installs the hook (an empty function removes it).
void setMySqlMonitorHook(TMySqlMonitorHook hook);

// Called by the connection for every statement.
void reportMySqlStatement(const TMySqlStatement& statement);

}  // namespace tb
