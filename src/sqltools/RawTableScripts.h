#pragma once
// The SQL skeletons the raw table editor copies to the clipboard for the
// selected tables (name, CREATE, ALTER, DROP, SELECT, INSERT, UPDATE,
// DELETE), with CR LF line breaks. Nothing of them is executed. The column
// lists come from DESCRIBE; a table without primary key uses its first
// column as the key of the WHERE lines.
// Thread: the connection's thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TMySqlConnection;

enum class TRawScriptKind { Name, Create, Alter, Drop, Select, Insert, Update, Delete };

struct TRawTableColumns {
    QStringList names;  // in table order
    QStringList keys;  // the primary key's columns, else the first column
};

// A table name as the scripts show it: as listed when it is a plain
// identifier, otherwise back-quoted (a backtick inside doubled) so that the
// skeleton still reads as the table.
QString RawScriptTableName(const QString& ATable);
// One script of that kind; ACreateText is the CREATE statement (Create only).
QString RawTableScript(TRawScriptKind AKind, const QString& ATable,
    const TRawTableColumns& AColumns, const QString& ACreateText = {});
// The scripts joined: one line break between names, one blank line between
// the others.
QString JoinRawTableScripts(TRawScriptKind AKind, const QStringList& AScripts);

// Whether a server of that version knows SHOW FULL TABLES (5.0.2 on):
// compared part by part, a missing part 0, anything after a part's digits
// ignored ("10.11.6-MariaDB").
bool ServerHasFullTables(const QString& AVersion);

// Throws TMySqlError.
TRawTableColumns ReadRawTableColumns(TMySqlConnection& AConnection, const QString& ATable);
// The "Create Table" (or "Create View") text of SHOW CREATE TABLE; empty
// when neither is returned. Throws TMySqlError.
QString ReadRawCreateStatement(TMySqlConnection& AConnection, const QString& ATable);
// The scripts of that kind for the tables (blank names skipped), joined.
// Throws TMySqlError.
QString BuildRawTableScripts(
    TMySqlConnection& AConnection, TRawScriptKind AKind, const QStringList& ATables);

}  // namespace tb
