#pragma once
// The one monitor hook through which every statement sent by a
// TMySqlConnection passes, together with the connection and the component
// that issued it (its sender). The SQL monitor of the connection controller
// installs itself here.
//
// Each statement is reported twice: just before it goes to the server (so
// that a capture is on disk before the statement can have run), and once
// its outcome is known: succeeded, failed (the server refused it, or the
// first hook threw and it was never sent), or unknown (the link broke, the
// reading stopped: it may have run). Both reports see the same
// TMySqlStatement, whose serial() tells statements apart; the outcome goes
// to the hook pair that saw the statement sent, even when the hooks were
// replaced in between.
//
// Thread: the hooks are called on the thread that runs the statement
// (worker threads included), so they must be thread-safe. setMySqlMonitorHook
// may be called from any thread; a statement already inside the old hooks
// finishes there.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TMySqlConnection;
class TMySqlError;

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
    // Unique in the process: joins the outcome to the statement.
    quint64 serial() const { return serial_; }

private:
    TMySqlConnection& connection_;
    const TMySqlStatementSender* sender_;
    const QString* text_;  // null when the statement was given as bytes
    QByteArrayView encoded_;
    quint64 serial_;
};

struct TMySqlStatementOutcome {
    enum class TResult {
        Succeeded,  // the statement, every statement of a script, ran
        Failed,  // it did not run: the server refused it, or it was never sent
        Unknown,  // it may or may not have run (broken link, reading stopped)
    };
    TResult result = TResult::Unknown;
    const TMySqlError* error = nullptr;  // the error, when one was raised
    // Failed: the statements of the text that ran before the failing one,
    // counted as TSqlScriptSplitter splits the text (0 for one statement);
    // a failing CALL counts among them, as its procedure may have made
    // changes before the error.
    int completedStatements = 0;

    bool failed() const { return result == TResult::Failed; }
};

using TMySqlMonitorHook = std::function<void(const TMySqlStatement&)>;
using TMySqlMonitorOutcomeHook =
    std::function<void(const TMySqlStatement&, const TMySqlStatementOutcome&)>;

// Installs the hooks (empty functions remove them); both are replaced.
void setMySqlMonitorHook(TMySqlMonitorHook hook, TMySqlMonitorOutcomeHook outcome = {});

struct TMySqlMonitorHooks;

// Used by the connection for every statement: reports it when made, and its
// outcome once (Unknown when it goes without being told).
class TMySqlStatementReport {
public:
    TMySqlStatementReport(TMySqlConnection& connection, const TMySqlStatementSender* sender,
        const QString* text, QByteArrayView encoded);
    ~TMySqlStatementReport();
    TMySqlStatementReport(const TMySqlStatementReport&) = delete;
    TMySqlStatementReport& operator=(const TMySqlStatementReport&) = delete;

    const TMySqlStatement& statement() const { return statement_; }
    void succeeded();
    // Failed when the server reported the error, Unknown when the client
    // library did (the statement may have run) or the link broke.
    void failed(const TMySqlError& error, int completedStatements = 0);
    void unknown();

private:
    void finish(const TMySqlStatementOutcome& outcome);

    TMySqlStatement statement_;
    std::shared_ptr<const TMySqlMonitorHooks> hooks_;
    bool finished_ = false;
};

}  // namespace tb
