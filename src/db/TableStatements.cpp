/*
 * Turns a table's column metadata into SQL text. The SELECT, INSERT, UPDATE and DELETE builders
 * pick their columns through ColumnsOf and return an empty string when nothing usable is left, so
 * a caller must check for that before running the text. AddColumn collects pending columns, and
 * GetExecuteStatementsList turns them into DDL and at the same moment moves them into the table's
 * metadata, so it works once per set of columns. The free functions at the end write single values
 * as SQL text and carry the metadata's NOT NULL rule over to the fields of an open query.
 */
#include "db/TableStatements.h"

#include "db/ConnectionSetup.h"
#include "db/MyQuery.h"
#include "db/SqlUtils.h"
#include "foundation/LogFacade.h"

#include "db/SqlText.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

// Placeholder inside a column's select and update expressions. SELECT puts the qualified column in
// its place, INSERT and UPDATE the ":column" parameter.
const QString kFieldMacro = QStringLiteral("$FN$");

QString NameOf(const QString& AName, bool AUseQuote)
{
    return AUseQuote ? QuoteMySQLIdentifier(AName) : AName;
}

QStringList CommaList(const QString& AText)
{
    QStringList names;
    for (const QString& name : AText.split(u',', Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts of zero length, so parts made of blanks need this test:
        // "a, ,b" gives a and b.
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    }
    return names;
}

}  // namespace

TTableStatements::TTableStatements(TTableInfos& ATable, bool ACreating, bool ATemporary)
    : FTable(ATable), FTableState(ACreating ? tsCreating : tsNone), FTemporary(ATemporary)
{
}

TTableStatements::~TTableStatements() = default;

QList<const TFieldInfos*> TTableStatements::ColumnsOf(const QStringList& AFieldNames) const
{
    QList<const TFieldInfos*> columns;
    // Only an empty list means every column. A list whose names are all unknown gives no columns,
    // and the statement built from it stays empty instead of widening to the whole table.
    if (AFieldNames.isEmpty()) {
        for (int i = 0; i < FTable.FieldsCount(); ++i)
            columns << FTable.GetFieldItem(i);
        return columns;
    }
    for (const QString& name : AFieldNames) {
        if (const TFieldInfos* f = FTable.GetField(name.trimmed()))
            columns << f;
    }
    return columns;
}

QString TTableStatements::Quoted(const QString& AName, bool AUseQuote) const
{
    return NameOf(AName, AUseQuote);
}

QString TTableStatements::QualifiedName(const TFieldInfos& AField, bool AUseQuote) const
{
    // The alias takes the place of the table name, since MySQL no longer accepts the original name
    // for a table that has an alias in the query.
    return NameOf(HasPsevdonim() ? FPsevdonim : FTable.Name(), AUseQuote) + u'.'
        + NameOf(AField.fFieldName, AUseQuote);
}

QString TTableStatements::GetSelectStatement(const QStringList& AFieldNames, bool AUseQuote) const
{
    QStringList items;
    for (const TFieldInfos* f : ColumnsOf(AFieldNames)) {
        const QString qualified = QualifiedName(*f, AUseQuote);
        const QString quoted = NameOf(f->fFieldName, AUseQuote);
        if (!f->FSelectExpression.isEmpty()) {
            // QString::replace changes the string in place, so it works on a copy and the metadata
            // keeps its placeholder. The AS part gives the result column its plain name back,
            // which an expression would otherwise lose.
            QString expression = f->FSelectExpression;
            items << expression.replace(kFieldMacro, qualified) + QStringLiteral(" AS ") + quoted;
        } else if (f->FIsUnixTimeStamp) {
            items << QStringLiteral("FROM_UNIXTIME(%1) AS %2").arg(qualified, quoted);
        } else {
            items << qualified;
        }
    }
    if (items.isEmpty())
        return {};
    QString table = Quoted(FTable.Name(), AUseQuote);
    if (HasPsevdonim())
        table += QStringLiteral(" AS ") + NameOf(FPsevdonim, AUseQuote);
    // The two macros are SQL comments, so the statement also runs when nobody puts extra fields or
    // joins in their place.
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + u' '
        + TDatabaseInfo::MacroNameFields + QStringLiteral(" FROM ") + table + u' '
        + TDatabaseInfo::MacroNameJoins + u' ';
}

QString TTableStatements::GetInsertStatement(
    const QStringList& AFieldNames, bool AUseQuote, TInsertDuplicateResolve AResolveDuplicate) const
{
    QStringList names, values, updates;
    for (const TFieldInfos* f : ColumnsOf(AFieldNames)) {
        const QString quoted = NameOf(f->fFieldName, AUseQuote);
        names << quoted;
        if (!f->FUpdateExpression.isEmpty()) {
            QString expression = f->FUpdateExpression;
            // The parameter carries the name as quoted: with AUseQuote, "INET_ATON($FN$)" on
            // column ip becomes "INET_ATON(:`ip`)".
            values << expression.replace(kFieldMacro, u':' + quoted);
        } else if (f->FIsUnixTimeStamp) {
            values << QStringLiteral("UNIX_TIMESTAMP(:%1)").arg(quoted);
        } else {
            values << u':' + quoted;
        }
        // VALUES(column) is the value the INSERT would have stored, already converted by the
        // expression above, so the update part needs no conversion of its own.
        updates << QStringLiteral("%1 = VALUES(%1)").arg(quoted);
    }
    if (names.isEmpty())
        return {};
    const QString into = AResolveDuplicate == idrOnDuplicateIgnore
        ? QStringLiteral("INSERT IGNORE INTO ")
        : QStringLiteral("INSERT INTO ");
    QString sql = into + Quoted(FTable.Name(), AUseQuote) + QStringLiteral(" (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") \r\nVALUES (")
        + values.join(QStringLiteral(", ")) + u')';
    if (AResolveDuplicate == idrOnDuplicateUpdate)
        sql +=
            QStringLiteral("\r\nON DUPLICATE KEY UPDATE\r\n") + updates.join(QStringLiteral(", "));
    return sql + u';';
}

QString TTableStatements::ConditionOf(
    const QStringList& AConditionFields, bool AUseQuote, bool AFirstColumnFallback) const
{
    QStringList fields = AConditionFields;
    if (fields.isEmpty())
        fields = FTable.GetPrimaryKeysList();
    QStringList parts;
    // ColumnsOf reads an empty list as every column. When there are neither given fields nor a
    // primary key, a list with one blank name is passed instead, so the condition does not end up
    // naming the whole table.
    for (const TFieldInfos* f : ColumnsOf(fields.isEmpty() ? QStringList{QString()} : fields)) {
        // Column id gives "`id` = :OLD_id". The OLD_ parameter is separate from the ":`id`" of the
        // SET part, so a key column can itself be changed.
        parts
            << QStringLiteral("%1 = :OLD_%2").arg(NameOf(f->fFieldName, AUseQuote), f->fFieldName);
    }
    // UPDATE asks for this fallback and DELETE does not: a table without a primary key gives no
    // DELETE statement unless the caller names condition columns.
    if (parts.isEmpty() && AFirstColumnFallback && FTable.FieldsCount() > 0) {
        const QString& first = FTable.GetFieldItem(0)->fFieldName;
        parts << QStringLiteral("%1 = :OLD_%2").arg(NameOf(first, AUseQuote), first);
    }
    return parts.join(QStringLiteral(" AND "));
}

QString TTableStatements::GetUpdateStatement(
    const QString& AFieldNames, const QString& AConditionFields, bool AUseQuote) const
{
    return GetUpdateStatement(CommaList(AFieldNames), CommaList(AConditionFields), AUseQuote);
}

QString TTableStatements::GetUpdateStatement(
    const QStringList& AFieldNames, const QStringList& AConditionFields, bool AUseQuote) const
{
    QStringList assignments;
    for (const TFieldInfos* f : ColumnsOf(AFieldNames)) {
        const QString quoted = NameOf(f->fFieldName, AUseQuote);
        if (!f->FUpdateExpression.isEmpty()) {
            QString expression = f->FUpdateExpression;
            assignments << quoted + QStringLiteral(" = ")
                    + expression.replace(kFieldMacro, u':' + quoted);
        } else if (f->FIsUnixTimeStamp) {
            assignments << QStringLiteral("%1 = UNIX_TIMESTAMP(:%1)").arg(quoted);
        } else {
            assignments << QStringLiteral("%1 = :%1").arg(quoted);
        }
    }
    const QString condition = ConditionOf(AConditionFields, AUseQuote, true);
    // Without a condition the text would change every row, so nothing is returned.
    if (assignments.isEmpty() || condition.isEmpty())
        return {};
    return QStringLiteral("UPDATE ") + Quoted(FTable.Name(), AUseQuote)
        + QStringLiteral(" \r\nSET ") + assignments.join(QStringLiteral(", "))
        + QStringLiteral(" \r\nWHERE ") + condition + u';';
}

QString TTableStatements::GetDeleteStatement(
    const QStringList& AConditionFields, bool AUseQuote) const
{
    const QString condition = ConditionOf(AConditionFields, AUseQuote, false);
    if (condition.isEmpty())
        return {};
    return QStringLiteral("DELETE FROM ") + Quoted(FTable.Name(), AUseQuote)
        + QStringLiteral(" WHERE ") + condition + u';';
}

void TTableStatements::AddColumn(
    const QString& AName, const QString& AType, const QString& DefaultValue)
{
    const QString name = AName.trimmed();
    if (name.isEmpty())
        throw ETableStatementError(QStringLiteral("A column needs a name"));
    auto column = std::make_unique<TFieldInfos>();
    column->fFieldName = name;
    column->FTableName = FTable.Name();
    // The type has to be parsed before the check below, which looks at the base type this call
    // fills in.
    column->SetFullFieldType(AType);
    // The type goes into DDL as it is composed: its base must be a type
    // word, never SQL of its own.
    static const QRegularExpression typeWord(QStringLiteral("^[A-Za-z]+( [A-Za-z]+)*$"));
    // The pattern takes words parted by single blanks, such as "double precision", and refuses
    // digits, brackets, quotes and semicolons. The throw comes before the column is stored, so a
    // refused type leaves the pending columns and the state as they were.
    if (!typeWord.match(column->fTypeStr).hasMatch())
        throw ETableStatementError(QStringLiteral("Not a column type: ") + AType.trimmed());
    column->fDefValue = DefaultValue;
    // The map is keyed by name: adding a name twice keeps the later column, and the DDL lists the
    // columns in name order, not in the order they were added.
    FAddedFields[name] = std::move(column);
    // A table that is being created stays in tsCreating, so its columns go into the CREATE and not
    // into an ALTER.
    if (FTableState == tsNone)
        FTableState = tsModify;
}

// Not a plain getter: it empties the pending columns and resets the state, so a second call
// returns an empty list. The caller must keep the result.
QStringList TTableStatements::GetExecuteStatementsList()
{
    QStringList added, changed;
    for (const auto& [name, column] : FAddedFields) {
        const QString item =
            QStringLiteral("%1 %2").arg(QuoteMySQLIdentifier(name), column->FullFieldType());
        (FTable.GetField(name) ? changed : added) << item;
    }
    QStringList statements;
    const QString table = QuoteMySQLIdentifier(FTable.Name());
    // The DROP removes an existing table of that name together with its rows, so that CREATE does
    // not fail on it.
    if (FTableState == tsCreating && !added.isEmpty()) {
        statements << QStringLiteral("DROP TABLE IF EXISTS ") + table;
        statements << QStringLiteral("CREATE ")
                + (FTemporary ? QStringLiteral("TEMPORARY ") : QString()) + QStringLiteral("TABLE ")
                + table + QStringLiteral(" (") + added.join(QStringLiteral(", ")) + u')';
    } else if (FTableState == tsModify) {
        if (!added.isEmpty())
            statements << QStringLiteral("ALTER TABLE %1 ADD (%2)")
                              .arg(table, added.join(QStringLiteral(", ")));
        if (!changed.isEmpty())
            statements << QStringLiteral("ALTER TABLE %1 MODIFY (%2)")
                              .arg(table, changed.join(QStringLiteral(", ")));
    }
    // The pending columns are the table's from now on.
    for (auto& [name, column] : FAddedFields) {
        // The old entry goes first, so a changed column replaces its definition instead of being
        // listed twice. The move leaves null pointers in the map, which is why it is cleared right
        // after the loop.
        FTable.DeleteFieldInfo(name);
        FTable.AddFieldInfo(std::move(column));
    }
    FAddedFields.clear();
    // This also ends tsCreating: a column added later to the same object leads to an ALTER TABLE.
    FTableState = tsNone;
    return statements;
}

QString TTableStatements::GetExecuteStatement()
{
    const QStringList statements = GetExecuteStatementsList();
    return statements.join(statements.size() >= 2 ? QStringLiteral("; ") : QStringLiteral("\r\n"));
}

void TTableStatements::Execute(TMySqlConnection& AConnection)
{
    // The metadata already holds the new columns before the first statement runs. A statement that
    // throws stops the ones after it and does not take the metadata back.
    const QStringList statements = GetExecuteStatementsList();
    for (const QString& statement : statements)
        AConnection.execute(statement);
}

void TTableStatements::CancelExecute()
{
    FAddedFields.clear();
    FTableState = tsNone;
}

QString NormalizeValueForSQL(const TFieldInfos& AField, const QVariant& AValue)
{
    const bool null = AValue.isNull() || !AValue.isValid();
    if (null && AField.fNull)
        return QStringLiteral("NULL");
    switch (AField.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        // Text that is no number becomes 0, as toLongLong returns 0 when it fails.
        return null ? QStringLiteral("0") : QString::number(AValue.toLongLong());
    case ftFloat: {
        bool ok = false;
        const double value = null ? 0 : AValue.toString().trimmed().toDouble(&ok);
        return FloatToSQLText(ok ? value : 0);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // QVariant does not convert a QTime to a QDateTime, so without this branch a plain time
        // would come out as "00:00:00".
        if (!null && AValue.typeId() == QMetaType::QTime && AField.DataType() == ftTime)
            return AValue.toTime().toString(QStringLiteral("HH:mm:ss"));
        const QDateTime when =
            null || AValue.toString().trimmed().isEmpty() ? QDateTime() : AValue.toDateTime();
        // Times are handled before the zero-day test because their date part does not matter:
        // 1899-12-30 08:15:00 gives "08:15:00" for a time column but the zero date for a datetime
        // column.
        if (AField.DataType() == ftTime)
            return when.isValid() ? when.time().toString(QStringLiteral("HH:mm:ss"))
                                  : QStringLiteral("00:00:00");
        // Day 0 is 1899-12-30: a date on or before it is the zero date.
        const bool valid = when.isValid() && when.date() > QDate(1899, 12, 30);
        if (AField.DataType() == ftDate)
            return valid ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                         : QStringLiteral("0000-00-00");
        return valid ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                     : QStringLiteral("0000-00-00 00:00:00");
    }
    default:
        // The caller has to add the quotes. A null for a NOT NULL column becomes empty text.
        return EscapeMySQLString(null ? QString() : AValue.toString());
    }
}

void FixRequiredStateForDataSetFields(const TDatabaseInfo& AInfo, TMyQuery& ADataSet)
{
    try {
        const QStringList tables = ExtractSQLTableNames(ADataSet.SQL());
        if (tables.isEmpty() || !ADataSet.Active())
            return;
        TDataSet& data = ADataSet.DataSet();
        for (int i = 0; i < data.fieldCount(); ++i) {
            TDataField& field = data.field(i);
            for (const QString& table : tables) {
                // The first table that has a column of the field's name decides, and the break
                // below ends the search even if nothing was set. ExtractSQLTableNames sorts its
                // result, so with orders and customer in the query customer is asked first,
                // whatever their order in the text.
                if (!AInfo.FieldsExist(table, {field.fieldName()}, false))
                    continue;
                const TTableInfos* info = AInfo.GetTable(table);
                const TFieldInfos* column = info ? info->GetField(field.fieldName()) : nullptr;
                // NOT NULL alone does not make a value the user must give:
                // a default or an auto-increment key fills it.
                const bool serverFills = column
                    && (!column->fDefValue.isNull()
                        || (column->IsPrimaryKey() && field.isIntegerType()));
                // The flag is only ever switched on here; a field that is already required stays
                // so.
                if (column && column->IsRequired() && !serverFills && !field.required())
                    field.setRequired(true);
                break;
            }
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TDatabaseInfo.FixRequiredStateForDataSetFields"));
    }
}

}  // namespace tb
