/*
 * Both functions ask the connection at each call, so the answer follows the session's present
 * state; nothing is cached.
 */
#include "db/ConnectionLiteralRenderer.h"

#include "platform/mysql/MySqlConnection.h"

namespace tb {

bool SessionHasBackslashEscapes(const TMySqlConnection& connection)
{
    return connection.backslashEscapes();
}

QString TConnectionLiteralRenderer::EscapeString(const QString& text) const
{
    return FConnection.escapeString(text);
}

}  // namespace tb
