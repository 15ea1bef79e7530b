#pragma once
// The literal renderer of an open MySQL connection: text is escaped by the
// client library under the session's character set. The connection must
// outlive the renderer; use it on the connection's thread.

#include "db/SqlLiteralRenderer.h"

namespace tb {

class TMySqlConnection;

// Whether a backslash escapes inside quoted texts on this session (false
// once the session runs with NO_BACKSLASH_ESCAPES; true when not connected).
bool SessionHasBackslashEscapes(const TMySqlConnection& connection);

class TConnectionLiteralRenderer final : public ISqlLiteralRenderer {
public:
    explicit TConnectionLiteralRenderer(const TMySqlConnection& connection)
        : FConnection(connection)
    {
    }
    QString EscapeString(const QString& text) const override;

private:
    const TMySqlConnection& FConnection;
};

}  // namespace tb
