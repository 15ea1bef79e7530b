#include "platform/mysql/MySqlMonitor.h"

#include "platform/mysql/MySqlConnection.h"

#include <memory>
#include <mutex>

namespace tb {

namespace {

struct THookState {
    std::mutex mutex;
    std::shared_ptr<const TMySqlMonitorHook> hook;
};

// Never destroyed: the owner of the hook may be a static object that removes
// it while statics are being destroyed, in whatever order.
THookState& hookState()
{
    static THookState* const state = new THookState;
    return *state;
}

}  // namespace

TMySqlStatement::TMySqlStatement(TMySqlConnection& connection, const TMySqlStatementSender* sender,
    const QString* text, QByteArrayView encoded)
    : connection_(connection), sender_(sender), text_(text), encoded_(encoded)
{
}

QString TMySqlStatement::sql() const
{
    if (text_)
        return *text_;
    return connection_.codec().decode(encoded_);
}

void setMySqlMonitorHook(TMySqlMonitorHook hook)
{
    auto next = hook ? std::make_shared<const TMySqlMonitorHook>(std::move(hook)) : nullptr;
    THookState& state = hookState();
    std::lock_guard lock(state.mutex);
    state.hook = std::move(next);
}

void reportMySqlStatement(const TMySqlStatement& statement)
{
    std::shared_ptr<const TMySqlMonitorHook> hook;
    {
        THookState& state = hookState();
        std::lock_guard lock(state.mutex);
        hook = state.hook;
    }
    if (hook)
        (*hook)(statement);
}

}  // namespace tb
