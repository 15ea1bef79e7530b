/*
 * Collects column names and values as ready SQL text, then joins them into an INSERT, a multi-row
 * INSERT or an UPDATE. Values go in either as named parameters or as literals from the renderer,
 * which is held by reference and must outlive the builder. The multi-row builder gathers one row
 * at a time and takes it into the statement only on CommitRow. The UPDATE builder keeps
 * assignments and conditions in separate lists until ToString.
 */
#include "db/EditSQLBuilder.h"

#include "db/SqlText.h"

namespace tb {

// ---- TBaseEditSQLBuilder ----

TBaseEditSQLBuilder::TBaseEditSQLBuilder(
    const QString& tableName, const QString& tablePrefix, const ISqlLiteralRenderer& renderer)
    : FTableName(tableName), FTablePrefix(tablePrefix), FRenderer(renderer)
{
}

QString TBaseEditSQLBuilder::ColumnName(const QString& fieldName, const QString& dbFieldName) const
{
    // An empty dbFieldName means the column has the same name as the data set field.
    return QuoteMySQLIdentifier(dbFieldName.isEmpty() ? fieldName : dbFieldName);
}

QString TBaseEditSQLBuilder::ValueLiteral(const QVariant& value, bool isNull) const
{
    // The isNull flag wins over whatever the value holds.
    return isNull ? QStringLiteral("NULL") : FRenderer.Literal(value);
}

QString TBaseEditSQLBuilder::QuotedTable() const
{
    return QuoteMySQLIdentifier(FTablePrefix + FTableName);
}

// ---- TInsertSQLBuilder ----

void TInsertSQLBuilder::Clear()
{
    FFieldNames.clear();
    FFieldValues.clear();
}

void TInsertSQLBuilder::AddFieldAsParam(const QString& dataSetFieldName, const QString& dbFieldName)
{
    // The names and values lists are matched by position, so each call must append to both.
    FFieldValues.append(u':' + QuoteMySQLIdentifier(dataSetFieldName));
    FFieldNames.append(ColumnName(dataSetFieldName, dbFieldName));
    FCanGetSQL = true;
}

void TInsertSQLBuilder::AddFieldAsValue(
    const QString& fieldName, const QVariant& value, const QString& dbFieldName, bool isNull)
{
    FFieldValues.append(ValueLiteral(value, isNull));
    FFieldNames.append(ColumnName(fieldName, dbFieldName));
    FCanGetSQL = true;
}

// Makes an insert overwrite the existing row on a key clash, using the values it tried to insert.
// Columns `id` and `qty` give `id`=VALUES(`id`),`qty`=VALUES(`qty`).
QString TInsertSQLBuilder::DuplicateKeySection(const QStringList& columns) const
{
    if (!FAddOnDuplicateKeySection)
        return {};
    // Rows of one table give the same columns over and over.
    thread_local QStringList lastColumns;
    thread_local QString lastSection;
    // The text depends on the column list alone, so builders on one thread can share the cached
    // copy. The emptiness test keeps the first call from taking the unfilled cache as a match for
    // an empty list.
    if (!lastSection.isEmpty() && columns == lastColumns)
        return lastSection;
    QStringList pieces;
    pieces.reserve(columns.size());
    for (const QString& n : columns)
        pieces.append(n + QStringLiteral("=VALUES(") + n + u')');
    lastColumns = columns;
    lastSection = QStringLiteral(" ON DUPLICATE KEY UPDATE ") + pieces.join(u',');
    return lastSection;
}

QString TInsertSQLBuilder::ToString() const
{
    return QStringLiteral("INSERT INTO ") + QuotedTable() + QStringLiteral(" (")
        + FFieldNames.join(u',') + QStringLiteral(") VALUES (") + FFieldValues.join(u',') + u')'
        + DuplicateKeySection(FFieldNames) + u';';
}

// ---- TMassInsertSQLBuilder ----

void TMassInsertSQLBuilder::Clear()
{
    TInsertSQLBuilder::Clear();
    FFieldsList.clear();
    FCurrentRow.clear();
    FValuesList.clear();
    FCanGetSQL = false;
}

// Later rows offer the same columns again, and only the first offer sets a column's place. Each
// row must therefore add its fields in the same order as the first, or values land under the wrong
// columns.
void TMassInsertSQLBuilder::OfferColumn(const QString& column)
{
    if (!FFieldsList.contains(column, Qt::CaseSensitive))
        FFieldsList.append(column);
}

void TMassInsertSQLBuilder::AddFieldAsParam(
    const QString& dataSetFieldName, const QString& dbFieldName)
{
    FCurrentRow.append(u':' + QuoteMySQLIdentifier(dataSetFieldName));
    OfferColumn(ColumnName(dataSetFieldName, dbFieldName));
}

void TMassInsertSQLBuilder::AddFieldAsValue(
    const QString& fieldName, const QVariant& value, const QString& dbFieldName, bool isNull)
{
    FCurrentRow.append(ValueLiteral(value, isNull));
    OfferColumn(ColumnName(fieldName, dbFieldName));
}

void TMassInsertSQLBuilder::CommitRow()
{
    // The row is frozen as text here; fields added since the last commit do not appear in
    // ToString.
    FValuesList.append(FCurrentRow.join(u','));
    FCurrentRow.clear();
    FCanGetSQL = true;
}

QString TMassInsertSQLBuilder::ToString() const
{
    if (FValuesList.isEmpty())
        return {};
    QString rows;
    for (const QString& row : FValuesList)
        rows += u'(' + row + QStringLiteral("),");
    // Drops the comma after the last row: (1,2),(3,4), becomes (1,2),(3,4).
    rows.chop(1);
    return (FInsertIgnore ? QStringLiteral("INSERT IGNORE INTO ") : QStringLiteral("INSERT INTO "))
        + QuotedTable() + QStringLiteral(" (") + FFieldsList.join(u',')
        + QStringLiteral(") VALUES ") + rows + DuplicateKeySection(FFieldsList) + u';';
}

// ---- TUpdateSQLBuilder ----

void TUpdateSQLBuilder::Clear()
{
    FUpdateStr.clear();
    FWhereConditions.clear();
}

void TUpdateSQLBuilder::AddFieldAsParam(const QString& dataSetFieldName, const QString& dbFieldName)
{
    // A field qty stored in column amount gives `amount`=:`qty`.
    FUpdateStr.append(ColumnName(dataSetFieldName, dbFieldName) + QStringLiteral("=:")
        + QuoteMySQLIdentifier(dataSetFieldName));
    FCanGetSQL = true;
}

void TUpdateSQLBuilder::AddFieldAsValue(
    const QString& fieldName, const QVariant& value, const QString& dbFieldName, bool isNull)
{
    FUpdateStr.append(ColumnName(fieldName, dbFieldName) + u'=' + ValueLiteral(value, isNull));
    FCanGetSQL = true;
}

void TUpdateSQLBuilder::AddWhereValue(const QString& dbFieldName, const TIntList& ids)
{
    TIntList sorted(ids);
    FWhereConditions.append(
        QuoteMySQLIdentifier(dbFieldName) + QStringLiteral(" IN(") + sorted.ToString() + u')');
}

void TUpdateSQLBuilder::AddWhereValue(const QString& dbFieldName, const QVariant& value)
{
    // In SQL a comparison with = NULL matches no row, so a null value needs IS NULL.
    if (!value.isValid() || value.isNull())
        FWhereConditions.append(QuoteMySQLIdentifier(dbFieldName) + QStringLiteral(" IS NULL"));
    else
        FWhereConditions.append(
            QuoteMySQLIdentifier(dbFieldName) + QStringLiteral(" = ") + FRenderer.Literal(value));
}

void TUpdateSQLBuilder::AddWhereValue(const QString& whereValue)
{
    // An empty text adds no condition, so callers can pass an optional filter straight through.
    if (!whereValue.isEmpty())
        FWhereConditions.append(CheckSqlFragment(whereValue));
}

QString TUpdateSQLBuilder::ToString() const
{
    QString where;
    if (FWhereConditions.size() == 1) {
        where = FWhereConditions.first();
    } else {
        QStringList parts;
        // The brackets keep an OR inside one condition from mixing with the AND between them: a=1
        // OR b=2 and c=3 give (a=1 OR b=2) AND (c=3).
        for (const QString& c : FWhereConditions)
            parts.append(QStringLiteral(" (") + c + QStringLiteral(") "));
        where = parts.join(QStringLiteral("AND"));
    }
    return QStringLiteral("UPDATE ") + (FAddIgnoreKeyword ? QStringLiteral("IGNORE ") : QString())
        + QuotedTable() + QStringLiteral(" SET ") + FUpdateStr.join(u',')
        + QStringLiteral(" WHERE (") + where + QStringLiteral(");");
}

}  // namespace tb
