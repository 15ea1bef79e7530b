#pragma once
// Text helpers around SQL: locale-free literals, the LIMIT clause the raw
// table editor adds and removes, statement kind and referenced tables,
// comment removal and id-list conditions. Pure functions: any thread.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace tb {

// At most 15 significant digits, "." as separator, no trailing zeros; fixed
// notation from 0.00001 up to 15 digits before the point, else scientific.
QString FloatToSQLText(double AValue);
// "0000-00-00 00:00:00" for a value on or before the zero day (1899-12-30)
// or an invalid one; the date alone at exactly midnight.
QString DateTimeToSQLText(const QDateTime& AValue);
QString DateToSQLText(const QDate& AValue);
// NULL, numbers, '...' dates, 1/0 for booleans; text escaped with
// backslashes (AEscape) or with quotes and backslashes doubled.
QString VariantToSQLLiteral(const QVariant& AValue, bool AEscape);

// Appends "LIMIT ..." to a statement given as lines (commenting out a LIMIT
// line that ends it) with a marker line that RestoreSQLLimit undoes. A count
// of 0 reads every row from the offset on (none for offset and count 0).
void SetSQLLimit(QStringList& ASQL, int AFirst, int ACount);
void RestoreSQLLimit(QStringList& ASQL);

// The first word is one of the read-only statement words (SELECT, SHOW...);
// comments before it do not count.
bool IsResultSetSQL(const QString& AText);
// Every token on a line of its own (each followed by "\n"), blanks and
// comments left out; keywords upper-cased, every other token as written.
QString TokenizeSQL(const QString& AText);
// Tables named after FROM, INTO, JOIN, UPDATE, TABLE, RENAME, EXISTS and TO,
// sorted, each once.
QStringList ExtractSQLTableNames(const QString& AText);
// " <database>." replaced by " ".
QString RemoveDatabaseQualifier(const QString& ASQL, const QString& ADatabase);
// Lines that are blank or start with "#" or "--" removed.
void RemoveCommentLines(QStringList& ALines);
QString RemoveCommentLinesFromText(const QString& AText);
// Every /* ... */ removed (an unclosed one to the end), blank line runs
// collapsed.
QString RemoveBlockComments(const QString& AText);

// An id condition on AFieldName from a comma list: runs of AMinRunLength or
// more consecutive ids as BETWEEN ranges, the rest as one IN list; negative
// and non-numeric items are skipped. Empty when no id is valid.
QString BuildIdListCondition(
    const QString& AIDs, const QString& AFieldName, bool AInclude, int AMinRunLength = 10);

}  // namespace tb
