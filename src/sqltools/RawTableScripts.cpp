/*
 * Turns table names into SQL script text, one script per table, joined into a single string.
 * BuildRawTableScripts drives it: for each table it reads from the server only what the chosen
 * kind needs, hands that to RawTableScript, and joins the results. RawTableScript itself works on
 * plain values and runs no query, so it can be used without a connection. The scripts are
 * templates: values appear as named parameters, with an Old_ prefix for the key values that find
 * the row.
 */
#include "sqltools/RawTableScripts.h"

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

const QString kRawScriptBreak = QStringLiteral("\r\n");

QString QuotedRawScriptColumn(const QString& AName)
{
    return TMySqlConnection::quoteIdentifier(AName);
}

// Each key column adds one comparison, the first led by WHERE and the others by AND. The prefix is
// added before quoting, so for a key column id the quotes enclose Old_id as a whole. Without keys
// the line is empty.
QString RawScriptWhereLine(const TRawTableColumns& AColumns)
{
    QString line;
    for (const QString& key : AColumns.keys) {
        const QString q = QuotedRawScriptColumn(key);
        const QString old = QuotedRawScriptColumn(QStringLiteral("Old_") + key);
        line += (line.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral(" AND ")) + q
            + QStringLiteral(" = :") + old;
    }
    return line;
}

}  // namespace

QString RawScriptTableName(const QString& ATable)
{
    // Names of ASCII letters, digits, underscore and dollar stay bare; one with a space or a
    // hyphen, such as my-table, is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$]+$"));
    return plain.match(ATable).hasMatch() ? ATable : TMySqlConnection::quoteIdentifier(ATable);
}

// AColumns matters only to Select, Insert, Update and Delete, and ACreateText only to Create;
// callers may leave the other one empty.
QString RawTableScript(TRawScriptKind AKind, const QString& ATable,
    const TRawTableColumns& AColumns, const QString& ACreateText)
{
    const QString table = RawScriptTableName(ATable);
    const QStringList& cols = AColumns.names;
    QStringList lines;
    switch (AKind) {
    // The bare name as given, neither quoted nor ended by a semicolon.
    case TRawScriptKind::Name:
        return ATable;
    case TRawScriptKind::Create:
        return ACreateText + u';';
    case TRawScriptKind::Alter:
        return QStringLiteral("ALTER TABLE %1;").arg(table);
    case TRawScriptKind::Drop:
        return QStringLiteral("DROP TABLE %1;").arg(table);
    case TRawScriptKind::Select:
        for (qsizetype i = 0; i < cols.size(); ++i) {
            // Seven spaces match the width of "SELECT ", so the columns stand below each other.
            lines << (i == 0 ? QStringLiteral("SELECT ") : QStringLiteral("       "))
                    + QuotedRawScriptColumn(cols[i])
                    + (i + 1 < cols.size() ? QStringLiteral(", ") : QString());
        }
        lines << QStringLiteral("FROM %1;").arg(table);
        break;
    case TRawScriptKind::Insert: {
        // Both prefixes and the per-column pieces are sized so that each parameter's colon falls
        // right under the first character of its column's name.
        QString names = QStringLiteral("      (");
        QString values = QStringLiteral("VALUES (");
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QString end = i + 1 < cols.size() ? QStringLiteral(", ") : QStringLiteral(")");
            names += u' ' + QuotedRawScriptColumn(cols[i]) + end;
            values += u':' + QuotedRawScriptColumn(cols[i]) + end;
        }
        lines << QStringLiteral("INSERT INTO %1").arg(table) << names << values + u';';
        break;
    }
    case TRawScriptKind::Update:
        lines << QStringLiteral("UPDATE %1 SET ").arg(table);
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QString q = QuotedRawScriptColumn(cols[i]);
            lines << QStringLiteral("      ") + q + QStringLiteral(" = :") + q
                    + (i + 1 < cols.size() ? QStringLiteral(", ") : QString());
        }
        // SET uses the plain parameter and WHERE the Old_ one, so a key column can receive a new
        // value while the row is still found by its old one.
        lines << RawScriptWhereLine(AColumns) + u';';
        break;
    case TRawScriptKind::Delete:
        lines << QStringLiteral("DELETE FROM %1").arg(table) << RawScriptWhereLine(AColumns) + u';';
        break;
    }
    return lines.join(kRawScriptBreak);
}

QString JoinRawTableScripts(TRawScriptKind AKind, const QStringList& AScripts)
{
    // Names are listed one per line; statements get an empty line between them.
    return AScripts.join(
        AKind == TRawScriptKind::Name ? kRawScriptBreak : kRawScriptBreak + kRawScriptBreak);
}

// Compares the first three parts with 5.0.2, and the first part that differs decides: 5.7.44 is
// accepted at the 7, 5.0.1 is refused at the 1.
bool ServerHasFullTables(const QString& AVersion)
{
    const QStringList parts = AVersion.split(u'.');
    const int wanted[] = {5, 0, 2};
    for (int i = 0; i < 3; ++i) {
        // A missing part reads as empty and so counts as 0: "5.0" is taken as 5.0.0 and refused.
        const QString part = parts.value(i);
        qsizetype digits = 0;
        // Only the leading digits count, so a suffix as in "2-log" does not spoil the number.
        while (digits < part.size() && part.at(digits).isDigit())
            ++digits;
        const int value = part.left(digits).toInt();
        if (value != wanted[i])
            return value > wanted[i];
    }
    return true;
}

TRawTableColumns ReadRawTableColumns(TMySqlConnection& AConnection, const QString& ATable)
{
    const auto result =
        AConnection.query(QStringLiteral("DESCRIBE ") + TMySqlConnection::quoteIdentifier(ATable));
    TRawTableColumns columns;
    const int keyColumn = result->fieldIndex(u"Key");
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        const QString name = result->text(row, 0);
        columns.names << name;
        if (keyColumn >= 0 && result->text(row, keyColumn).trimmed().toUpper() == u"PRI")
            columns.keys << name;
    }
    // Without a primary key the first column stands in, so the WHERE line is not empty for a table
    // that has columns.
    if (columns.keys.isEmpty() && !columns.names.isEmpty())
        columns.keys << columns.names.first();
    return columns;
}

QString ReadRawCreateStatement(TMySqlConnection& AConnection, const QString& ATable)
{
    const auto result = AConnection.query(
        QStringLiteral("SHOW CREATE TABLE ") + TMySqlConnection::quoteIdentifier(ATable));
    int column = result->fieldIndex(u"Create Table");
    // For a view the server names this result column differently.
    if (column < 0)
        column = result->fieldIndex(u"Create View");
    if (column < 0 || result->rowCount() == 0)
        return {};
    return result->text(0, column);
}

QString BuildRawTableScripts(
    TMySqlConnection& AConnection, TRawScriptKind AKind, const QStringList& ATables)
{
    QStringList scripts;
    // The other kinds are built without a DESCRIBE per table.
    const bool needsColumns = AKind == TRawScriptKind::Select || AKind == TRawScriptKind::Insert
        || AKind == TRawScriptKind::Update || AKind == TRawScriptKind::Delete;
    for (const QString& table : ATables) {
        if (table.trimmed().isEmpty())
            continue;
        const TRawTableColumns columns =
            needsColumns ? ReadRawTableColumns(AConnection, table) : TRawTableColumns();
        const QString create = AKind == TRawScriptKind::Create
            ? ReadRawCreateStatement(AConnection, table)
            : QString();
        scripts << RawTableScript(AKind, table, columns, create);
    }
    return JoinRawTableScripts(AKind, scripts);
}

}  // namespace tb
