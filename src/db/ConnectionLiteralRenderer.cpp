#include "db/ConnectionLiteralRenderer.h"

#include "platform/mysql/MySqlConnection.h"

namespace tb {

QString TConnectionLiteralRenderer::EscapeString(const QString& text) const
{
    return FConnection.escapeString(text);
}

}  // namespace tb
