#include "platform/mysql/MySqlMonitor.h"

#include "platform/mysql/MySqlConnection.h"

#include <memory>
#include <mutex>

namespace tb {

namespace {

std::mutex hookMutex;
std::shared_ptr<const TMySqlMonitorHook> currentHook;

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
    std::lock_guard lock(hookMutex);
    currentHook = std::move(next);
}

void reportMySqlStatement(const TMySqlStatement& statement)
{
    std::shared_ptr<const TMySqlMonitorHook> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = currentHook;
    }
    if (hook)
        (*hook)(statement);
}

}  // namespace tb
