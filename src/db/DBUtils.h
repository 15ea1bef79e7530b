#pragma once
// Catalogue and session helpers over one MySQL connection: table, view and
// column lists, a table's character set, the next id of a table. Names are
// compared exactly (information_schema with '=' and the names as values,
// never LIKE patterns), so a name with "_" or "%" finds only itself.
// Thread: the connection's thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TMyQuery;
class TMySqlConnection;

// The tables of the current database ("SHOW TABLES"); false on an error
// (logged), the list then holds what was read.
bool ListTables(TMySqlConnection& AConnection, QStringList& AList);
// The views of the current database; false on an error (logged).
bool ListViews(TMySqlConnection& AConnection, QStringList& AList);
// The lower-cased column names of a table; errors are logged and give the
// names read so far.
QStringList ListTableFields(TMySqlConnection& AConnection, const QString& ATableName);
// The character set of a table's collation; empty when there is no such
// table (errors are logged).
QString GetTableCharset(TMySqlConnection& AConnection, const QString& ATableName);
// MAX(field) + 1 of a table, 1 for an empty table; errors propagate.
int GetNextIdValue(
    TMySqlConnection& AConnection, const QString& ATableName, const QString& AFieldName);
void FlushTables(TMySqlConnection& AConnection);
// Stops the statement session ASessionId is running (KILL QUERY); the session
// itself stays open. Errors propagate.
void KillQueryOf(TMySqlConnection& AConnection, unsigned long ASessionId);

// The table name with "/*PREFIX*/" in front when AIncludePrefix, expanded
// with the current profile's "CommonTablePrefix".
QString DefaultPrefixTableName(const QString& ATableName, bool AIncludePrefix);
// In a record being inserted, or one whose field is Null, the field gets
// AOffset + the table's next id (read on the query's own connection).
// False, with the reason logged, when that fails.
bool SetDefaultIdValue(TMyQuery& AQuery, const QString& AFieldName, const QString& ATableName,
    bool AIncludePrefix, int AOffset);
// The setting "FontCharset", 1 when it is not set.
int GetFontCharsetSetting();
// A statement text made ready for a post to the bridge: a byte-order mark
// in front is dropped. The post carries UTF-8 whatever the shop's charset
// (ACharset), so the text is otherwise left as it is.
QString NormalizeBridgePostStr(const QString& AText, const QString& ACharset);

// True when the trimmed host is empty or names the embedded server.
bool IsEmbeddedServerHost(const QString& AHost);

}  // namespace tb
