#pragma once
// What a store connection runs on a fresh session: the profile's
// after-connection script with the standard session settings, and the
// removal of the SQL modes the program's statements do not work under.
// Thread: the connection's thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TMySqlConnection;

// The SQL modes a direct session runs without. Besides the strict and
// zero-date modes, NO_BACKSLASH_ESCAPES and ANSI_QUOTES go: every literal the
// program writes escapes with backslashes and quotes text with "'".
const QStringList& UnwantedSqlModes();

// The batch the after-connection script becomes: empty for a blank script
// (no setup statement at all); otherwise the script with "\r\n" escapes
// turned into statement ends and the four session settings it does not
// mention inserted after its first line. AExpand expands the prefix macro.
QString BuildSetupScript(const QString& AAfterConnectionScript, const QString& APrefix);

// Runs the setup batch on the connection; nothing for a blank script.
// Returns whether anything ran. Errors propagate to whoever connects.
bool ExecuteSetupScript(
    TMySqlConnection& AConnection, const QString& AAfterConnectionScript, const QString& APrefix);

// On a direct profile's session: drops the unwanted modes from the
// session's sql_mode; executes nothing when none is set. Errors are logged.
void FixSQLModeIfNeed(TMySqlConnection& AConnection, bool AIsDirect);

// Text escaped for a MySQL literal (no quotes added): NUL, backspace, tab,
// line feed, carriage return, both quotes and the backslash get a backslash.
// A "/*PREFIX*/" inside a value is written "/\*PREFIX*/" (the server reads
// the same text), so a value can never be taken for the table-prefix macro.
QString EscapeMySQLString(const QString& AText);

// "/*PREFIX*/" replaced by APrefix, then the text trimmed.
QString ExpandPrefixMacro(const QString& ASQL, const QString& APrefix);

}  // namespace tb
