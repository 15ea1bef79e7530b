/*
 * Sorts MySQL error codes into lost links and server refusals, two groups that never overlap.
 */
#include "platform/mysql/MySqlError.h"

namespace tb {

TMySqlError::TMySqlError(unsigned code, const QString& sqlState, const QString& message)
    : Exception(message), code_(code), sqlState_(sqlState)
{
}

bool TMySqlError::isConnectionLost() const
{
    return isConnectionLostCode(code_);
}

bool TMySqlError::isConnectionLostCode(unsigned code)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED,
    // ER_CLIENT_INTERACTION_TIMEOUT
    return code == 2006 || code == 2013 || code == 2055 || code == 4031;
}

bool TMySqlError::isServerError() const
{
    // 4031 lies inside the second range but means a lost link, so the return below takes it out:
    // 4031 gives false, 1062 gives true.
    const bool server = (code_ >= 1000 && code_ < 2000) || (code_ >= 3000 && code_ < 5000);
    return server && !isConnectionLost();
}

}  // namespace tb
