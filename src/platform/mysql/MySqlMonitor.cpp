/*
 * Delivers the two reports of each statement to the installed pair of hooks. A report object takes
 * its own reference to the pair under the lock, calls the first hook from its constructor, and
 * passes every ending through finish(), which lets one outcome through. The hooks themselves run
 * outside the lock.
 */
#include "platform/mysql/MySqlMonitor.h"

#include "platform/ScopeGuard.h"
#include "platform/mysql/MySqlConnection.h"

#include <atomic>
#include <mutex>

namespace tb {

struct TMySqlMonitorHooks {
    TMySqlMonitorHook sent;
    TMySqlMonitorOutcomeHook outcome;
};

namespace {

struct THookState {
    std::mutex mutex;
    std::shared_ptr<const TMySqlMonitorHooks> hooks;
};

// Never destroyed: the owner of the hook may be a static object that removes
// it while statics are being destroyed, in whatever order.
THookState& hookState()
{
    static THookState* const state = new THookState;
    return *state;
}

// The constructor adds 1 to the old value, so serials start at 1. Relaxed order is enough, as only
// uniqueness counts.
std::atomic<quint64> lastSerial{0};

}  // namespace

// Holds only references and a view: the connection, the text and the bytes must outlive it, and a
// hook that needs the SQL later has to keep the string from sql().
TMySqlStatement::TMySqlStatement(TMySqlConnection& connection, const TMySqlStatementSender* sender,
    const QString* text, QByteArrayView encoded)
    : connection_(connection), sender_(sender), text_(text), encoded_(encoded),
      serial_(lastSerial.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

QString TMySqlStatement::sql() const
{
    if (text_)
        return *text_;
    return connection_.codec().decode(encoded_);
}

void setMySqlMonitorHook(TMySqlMonitorHook hook, TMySqlMonitorOutcomeHook outcome)
{
    std::shared_ptr<const TMySqlMonitorHooks> next;
    // With both functions empty, next stays null and reports call nothing.
    if (hook || outcome)
        next = std::make_shared<const TMySqlMonitorHooks>(
            TMySqlMonitorHooks{std::move(hook), std::move(outcome)});
    THookState& state = hookState();
    std::lock_guard lock(state.mutex);
    state.hooks = std::move(next);
}

TMySqlStatementReport::TMySqlStatementReport(TMySqlConnection& connection,
    const TMySqlStatementSender* sender, const QString* text, QByteArrayView encoded)
    : statement_(connection, sender, text, encoded)
{
    {
        THookState& state = hookState();
        std::lock_guard lock(state.mutex);
        // Only the pointer is copied under the lock, so a slow hook blocks no other thread here
        // and a hook may itself call setMySqlMonitorHook.
        hooks_ = state.hooks;
    }
    if (hooks_ && hooks_->sent) {
        // The statement is not sent: whatever the hook kept of it goes.
        TScopeFail notSent([this] {
            // If the hook throws, this constructor fails and the destructor never runs, so the
            // outcome has to be told here.
            TMySqlStatementOutcome o;
            o.result = TMySqlStatementOutcome::TResult::Failed;
            finish(o);
        });
        hooks_->sent(statement_);
    }
}

TMySqlStatementReport::~TMySqlStatementReport()
{
    if (finished_)
        return;
    try {
        unknown();
    } catch (...) {
        // a destructor must not throw; the hook had its chance to log
    }
}

void TMySqlStatementReport::succeeded()
{
    TMySqlStatementOutcome o;
    o.result = TMySqlStatementOutcome::TResult::Succeeded;
    finish(o);
}

void TMySqlStatementReport::failed(const TMySqlError& error, int completedStatements)
{
    TMySqlStatementOutcome o;
    // A refusal such as 1062 proves the statement failed; after 2013, a lost link, it may still
    // have run.
    o.result = error.isServerError() ? TMySqlStatementOutcome::TResult::Failed
                                     : TMySqlStatementOutcome::TResult::Unknown;
    // Points to the caller's object, so a hook must not keep it beyond the call.
    o.error = &error;
    o.completedStatements = completedStatements;
    finish(o);
}

void TMySqlStatementReport::unknown()
{
    finish(TMySqlStatementOutcome{});
}

void TMySqlStatementReport::finish(const TMySqlStatementOutcome& outcome)
{
    if (finished_)
        return;
    // Set before the call, so that a hook that throws is not called a second time by the
    // destructor.
    finished_ = true;
    if (hooks_ && hooks_->outcome)
        hooks_->outcome(statement_, outcome);
}

}  // namespace tb
