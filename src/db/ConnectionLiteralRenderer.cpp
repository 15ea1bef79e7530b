#include "db/ConnectionLiteralRenderer.h"

#include "platform/mysql/MySqlConnection.h"

#include <mysql.h>

namespace tb {

bool SessionHasBackslashEscapes(const TMySqlConnection& connection)
{
    // The server reports the mode with every reply, so this follows a
    // "SET sql_mode" of the session at once.
    const st_mysql* m = connection.handle();
    return m == nullptr || (m->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

QString TConnectionLiteralRenderer::EscapeString(const QString& text) const
{
    return FConnection.escapeString(text);
}

}  // namespace tb
