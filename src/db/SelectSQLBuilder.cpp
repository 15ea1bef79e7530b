/*
 * Builds SELECT text from parts that are collected first and written later. The Add methods check
 * or quote their input at once and store finished pieces of SQL in one list per clause; Build then
 * writes the lists in clause order without changing them, so the text can be produced repeatedly.
 * A join is given directly to AddJoin or put together in the shared TSQLJoinConditionBuilder:
 * NewJoin, conditions with AddAnd or AddOr between them, then CommitJoin, which passes it to the
 * owner's AddJoin.
 */
#include "db/SelectSQLBuilder.h"

#include "db/SqlText.h"
#include "foundation/StringHelpers.h"

namespace tb {

namespace {

bool isBlank(const QString& s)
{
    return StrEx::Trim(s).isEmpty();
}

// Left is the fallback: jtLeft leaves the switch, and so would a value without a case.
QString joinKeyword(TJoinType type)
{
    switch (type) {
    case TJoinType::jtInner:
        return QStringLiteral("INNER JOIN");
    case TJoinType::jtRight:
        return QStringLiteral("RIGHT JOIN");
    case TJoinType::jtLeft:
        break;
    }
    return QStringLiteral("LEFT JOIN");
}

// A copy of the list, sorted ascending, so the text reads like an id list.
QString idListText(const TIntList& ids)
{
    TIntList sorted(ids);
    return sorted.ToString();
}

}  // namespace

QString RelationalOperatorText(TRelationalOperator op)
{
    switch (op) {
    case TRelationalOperator::roNotEqualTo:
        return QStringLiteral("<>");
    case TRelationalOperator::roGreaterThan:
        return QStringLiteral(">");
    case TRelationalOperator::roLessThan:
        return QStringLiteral("<");
    case TRelationalOperator::roGreaterThanOrEqualTo:
        return QStringLiteral(">=");
    case TRelationalOperator::roLessThanOrEqualTo:
        return QStringLiteral("<=");
    case TRelationalOperator::roEqualTo:
        break;
    }
    return QStringLiteral("=");
}

// Compares whole finished texts, so a join or condition requested by two callers appears once,
// while a text that differs by a space or in letter case counts as new. Only Add filters; the
// inherited append would let duplicates in.
qsizetype TBuilderStringList::Add(const QString& s)
{
    if (contains(s, Qt::CaseSensitive))
        return -1;
    append(s);
    return size() - 1;
}

// ---- TSQLJoinConditionBuilder ----

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::NewJoin(
    const QString& tableName, const QString& tableAlias, TJoinType joinType)
{
    FTableName = tableName;
    FTableAlias = CheckSqlAlias(tableAlias);
    FJointType = joinType;
    // CommitJoin leaves its condition in FResult, so without this the next join would begin with
    // the previous one's text.
    FResult.clear();
    return *this;
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::NewJoin(
    const QString& tableName, const QString& tableAlias, bool leftJoin)
{
    return NewJoin(tableName, tableAlias, leftJoin ? TJoinType::jtLeft : TJoinType::jtInner);
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::NewLeftJoin(
    const QString& tableName, const QString& tableAlias)
{
    return NewJoin(tableName, tableAlias, TJoinType::jtLeft);
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::NewInnerJoin(
    const QString& tableName, const QString& tableAlias)
{
    return NewJoin(tableName, tableAlias, TJoinType::jtInner);
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::NewRightJoin(
    const QString& tableName, const QString& tableAlias)
{
    return NewJoin(tableName, tableAlias, TJoinType::jtRight);
}

// Uses the alias stored by the last NewJoin, so NewJoin must come before any condition on the
// joined table.
QString TSQLJoinConditionBuilder::jtf(const QString& fieldName) const
{
    return FTableAlias + u'.' + QuoteMySQLIdentifier(fieldName);
}

// Each condition gets its own parentheses, so an OR inside a raw text cannot regroup its
// neighbours. No operator is put in: the caller places AddAnd or AddOr between two conditions.
TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddCondition(const QString& condition)
{
    FResult += u'(' + CheckSqlFragment(condition) + u')';
    return *this;
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddAnd()
{
    FResult += QStringLiteral(" AND ");
    return *this;
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddOr()
{
    FResult += QStringLiteral(" OR ");
    return *this;
}

// With main alias p and join alias o, "id" and "pid" give (p.id = o.pid), both field names quoted.
// The main table's field comes first.
TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddEqualityCondition(
    const QString& mainTableField, const QString& joinTableField)
{
    return AddCondition(
        FSelectSQLBuilder.mtf(mainTableField) + QStringLiteral(" = ") + jtf(joinTableField));
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddJoinTableCondition(
    const QString& joinTableField, const QVariant& value)
{
    return AddCondition(
        jtf(joinTableField) + QStringLiteral(" = ") + FSelectSQLBuilder.Renderer().Literal(value));
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddJoinTableCondition(
    const QString& joinTableField, const QString& joinToTableAlias, const QString& joinToTableField)
{
    return AddCondition(jtf(joinTableField) + QStringLiteral(" = ")
        + QualifiedField(joinToTableAlias, joinToTableField));
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddJoinConditionIn(
    const QString& joinTableField, const TIntList& ids)
{
    return AddCondition(jtf(joinTableField) + QStringLiteral(" IN (") + idListText(ids) + u')');
}

TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddJoinConditionNotIn(
    const QString& joinTableField, const TIntList& ids)
{
    return AddCondition(jtf(joinTableField) + QStringLiteral(" NOT IN (") + idListText(ids) + u')');
}

// The field name serves as the parameter name too, so it must also pass as a plain word: "lang" on
// alias o gives (o.lang = :lang), with the column quoted.
TSQLJoinConditionBuilder& TSQLJoinConditionBuilder::AddJoinTableParamCondition(
    const QString& paramField)
{
    CheckSqlAlias(paramField);
    return AddCondition(jtf(paramField) + QStringLiteral(" = :") + paramField);
}

// Text made by AddCondition already begins with a parenthesis and is returned unchanged. The
// wrapped form is stored, so a second call does not wrap it again.
QString TSQLJoinConditionBuilder::GetJoinCondition()
{
    if (FResult.size() > 1 && !FResult.startsWith(u'('))
        FResult = u'(' + FResult + u')';
    return FResult;
}

// AddJoin puts the table prefix in front of FTableName, so NewJoin takes the name without it.
// Committing the same join twice has no effect, because the owner's list drops the identical text.
void TSQLJoinConditionBuilder::CommitJoin()
{
    FSelectSQLBuilder.AddJoin(FTableName, FTableAlias, GetJoinCondition(), FJointType);
}

// ---- TSelectSQLBuilder ----

TSelectSQLBuilder::TSelectSQLBuilder(const QString& mainTableName, const QString& tablePrefix,
    const QString& mainTableAlias, const ISqlLiteralRenderer* renderer)
    : FMainTableAlias(CheckSqlAlias(mainTableAlias)), FMainTableName(mainTableName),
      FTablePrefix(tablePrefix),
      FRenderer(renderer ? *renderer : TStandardLiteralRenderer::Instance())
{
}

TSelectSQLBuilder::~TSelectSQLBuilder() = default;

// Once this is set, Build selects from the text as a derived table under the main alias, and the
// main table name and prefix are no longer written. Fields qualified by mtf keep working.
void TSelectSQLBuilder::SetFromSQL(const QString& sql)
{
    FFromSQL = CheckSqlFragment(sql);
}

// Made on first use and then reused, so only one join can be in progress per owner: calling
// NewJoin before CommitJoin discards the unfinished one.
TSQLJoinConditionBuilder& TSelectSQLBuilder::JoinBuilder()
{
    if (!FSQLJoinConditionBuilder)
        FSQLJoinConditionBuilder = std::make_unique<TSQLJoinConditionBuilder>(*this);
    return *FSQLJoinConditionBuilder;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddSelectParam(const QString& s)
{
    FSelectParams.Add(CheckSqlFragment(s));
    return *this;
}

// An empty tableAlias means the main table. With main alias p, "id" with field alias "pid" gives
// p.id AS pid, both names quoted.
TSelectSQLBuilder& TSelectSQLBuilder::AddSelectField(
    const QString& tableAlias, const QString& fieldName, const QString& fieldAlias)
{
    QString item = CheckSqlAlias(tableAlias.isEmpty() ? FMainTableAlias : tableAlias) + u'.'
        + QuoteMySQLIdentifier(fieldName);
    if (!fieldAlias.isEmpty())
        item += QStringLiteral(" AS ") + QuoteMySQLIdentifier(fieldAlias);
    FSelectFields.Add(item);
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddSelectField(
    const QString& tableAlias, const QStringList& fields, const QString& fieldAlias)
{
    for (const QString& f : fields)
        AddSelectField(tableAlias, f, fieldAlias);
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddSelectFieldExp(
    const QString& expression, const QString& fieldAlias)
{
    QString item = CheckSqlFragment(expression);
    if (!fieldAlias.isEmpty())
        item += QStringLiteral(" AS ") + QuoteMySQLIdentifier(fieldAlias);
    FSelectFields.Add(item);
    return *this;
}

// Unlike AddSelectField, an empty alias does not fall back to the main table; nothing is added.
TSelectSQLBuilder& TSelectSQLBuilder::AddSelectAllFields(const QString& tableAlias)
{
    if (!tableAlias.isEmpty())
        FSelectFields.Add(CheckSqlAlias(tableAlias) + QStringLiteral(".*"));
    return *this;
}

// With prefix "x_", table "orders" and alias o, a left join begins LEFT JOIN x_orders AS o ON, the
// table name quoted. Joins are written in the order they were added, so a condition may refer only
// to the main table, to its own table and to those joined before it. The overload that takes a
// whole join text adds neither prefix nor quotes.
TSelectSQLBuilder& TSelectSQLBuilder::AddJoin(const QString& tableName, const QString& tableAlias,
    const QString& joinConditions, TJoinType joinType)
{
    FJoins.Add(joinKeyword(joinType) + u' ' + QuoteMySQLIdentifier(FTablePrefix + tableName)
        + QStringLiteral(" AS ") + CheckSqlAlias(tableAlias) + QStringLiteral(" ON ")
        + CheckSqlFragment(joinConditions));
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddJoin(const QString& tableName, const QString& tableAlias,
    const QString& joinConditions, bool leftJoin)
{
    return AddJoin(
        tableName, tableAlias, joinConditions, leftJoin ? TJoinType::jtLeft : TJoinType::jtInner);
}

TSelectSQLBuilder& TSelectSQLBuilder::AddJoin(const QString& join)
{
    FJoins.Add(CheckSqlFragment(join));
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddLeftJoin(
    const QString& tableName, const QString& tableAlias, const QString& joinConditions)
{
    return AddJoin(tableName, tableAlias, joinConditions, TJoinType::jtLeft);
}

TSelectSQLBuilder& TSelectSQLBuilder::AddInnerJoin(
    const QString& tableName, const QString& tableAlias, const QString& joinConditions)
{
    return AddJoin(tableName, tableAlias, joinConditions, TJoinType::jtInner);
}

TSelectSQLBuilder& TSelectSQLBuilder::AddRightJoin(
    const QString& tableName, const QString& tableAlias, const QString& joinConditions)
{
    return AddJoin(tableName, tableAlias, joinConditions, TJoinType::jtRight);
}

TSelectSQLBuilder& TSelectSQLBuilder::AddWhereCondition(const QString& s)
{
    if (!isBlank(s))
        FWhereConditions.Add(CheckSqlFragment(s));
    return *this;
}

// An empty alias or field name adds no condition. FRenderer is a reference, so a renderer passed
// to the constructor must outlive the builder.
TSelectSQLBuilder& TSelectSQLBuilder::AddWhereCondition(
    const QString& alias, const QString& fieldName, const QVariant& value)
{
    if (!alias.isEmpty() && !fieldName.isEmpty())
        FWhereConditions.Add(
            QualifiedField(alias, fieldName) + QStringLiteral(" = ") + FRenderer.Literal(value));
    return *this;
}

// The number is written directly, not through the renderer: alias p, field "stock", 5 and
// roGreaterThan give p.stock > 5, the field quoted.
TSelectSQLBuilder& TSelectSQLBuilder::AddWhereCondition(
    const QString& alias, const QString& fieldName, qint64 intValue, TRelationalOperator op)
{
    if (!alias.isEmpty() && !fieldName.isEmpty())
        FWhereConditions.Add(QualifiedField(alias, fieldName) + u' ' + RelationalOperatorText(op)
            + u' ' + QString::number(intValue));
    return *this;
}

// The parameter is named after the field alone, so conditions on the same field of two aliases
// share one parameter and get the same value.
TSelectSQLBuilder& TSelectSQLBuilder::AddWhereConditionWithParam(
    const QString& alias, const QString& fieldName)
{
    if (!alias.isEmpty() && !fieldName.isEmpty())
        FWhereConditions.Add(
            QualifiedField(alias, fieldName) + QStringLiteral(" = :") + CheckSqlAlias(fieldName));
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddWhereConditionIn(
    const QString& alias, const QString& fieldName, const TIntList& ids)
{
    if (!alias.isEmpty() && !fieldName.isEmpty())
        FWhereConditions.Add(
            QualifiedField(alias, fieldName) + QStringLiteral(" IN (") + idListText(ids) + u')');
    return *this;
}

// In SQL, NOT IN with a Null list is not true for any row, so an empty list must not reach the
// text. AddWhereConditionIn has no such test because matching nothing is what it wants.
TSelectSQLBuilder& TSelectSQLBuilder::AddWhereConditionNotIn(
    const QString& alias, const QString& fieldName, const TIntList& ids)
{
    if (!alias.isEmpty() && !fieldName.isEmpty() && !ids.isEmpty())
        FWhereConditions.Add(QualifiedField(alias, fieldName) + QStringLiteral(" NOT IN (")
            + idListText(ids) + u')');
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddHavingCondition(const QString& s)
{
    if (!isBlank(s))
        FHavingConditions.Add(CheckSqlFragment(s));
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddGroupCondition(const QString& s)
{
    if (!isBlank(s))
        FGroupConditions.Add(CheckSqlFragment(s));
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddGroupCondition(
    const QString& alias, const QString& fieldName)
{
    return AddGroupCondition(QualifiedField(alias, fieldName));
}

// DESC is put after the whole text, so if a raw text lists several fields, it applies to the last
// one only.
TSelectSQLBuilder& TSelectSQLBuilder::AddOrderCondition(const QString& s, bool descending)
{
    if (!isBlank(s))
        FOrderConditions.Add(
            CheckSqlFragment(s) + (descending ? QStringLiteral(" DESC") : QString()));
    return *this;
}

TSelectSQLBuilder& TSelectSQLBuilder::AddOrderCondition(
    const QString& alias, const QString& fieldName, bool descending)
{
    return AddOrderCondition(QualifiedField(alias, fieldName), descending);
}

TSelectSQLBuilder& TSelectSQLBuilder::AddUnion(const QString& s)
{
    FUnions.Add(CheckSqlFragment(s));
    return *this;
}

// A negative count means no LIMIT, which is also the initial state; a count of 0 is a real limit
// that returns no rows.
void TSelectSQLBuilder::SetLimit(int limitOffset, int limitCount)
{
    FLimitOffset = limitOffset;
    FLimitCount = limitCount;
}

void TSelectSQLBuilder::SetLimit(int limitCount)
{
    SetLimit(0, limitCount);
}

QString TSelectSQLBuilder::tf(const QString& tableName, const QString& fieldName)
{
    return QualifiedField(tableName, fieldName);
}

QString TSelectSQLBuilder::mtf(const QString& mainTableFieldName) const
{
    return tf(FMainTableAlias, mainTableFieldName);
}

// One item is written bare. Several are each put in parentheses, so an OR within one stays inside
// it: a and b give "(a) AND (b) AND ", and chop(4) removes the last "AND " but keeps the space
// that separates the next clause.
void TSelectSQLBuilder::AppendConditions(
    QString& sql, const char* keyword, const QStringList& items)
{
    if (items.isEmpty())
        return;
    sql += QLatin1String(keyword);
    if (items.size() == 1) {
        sql += items.first() + u' ';
        return;
    }
    for (const QString& c : items)
        sql += u'(' + c + QStringLiteral(") AND ");
    sql.chop(4);
}

QString TSelectSQLBuilder::Build(bool recordCount) const
{
    // The count form needs a field too, although it writes NULL in place of the field list.
    if (FSelectFields.isEmpty())
        throw ESqlBuilderError(QStringLiteral("A SELECT statement needs at least one field"));
    QString sql;
    if (recordCount)
        sql += QStringLiteral("SELECT COUNT(*) FROM (");
    sql += QStringLiteral("SELECT ");
    for (const QString& p : FSelectParams)
        sql += p + u' ';
    // The outer COUNT(*) only needs the number of rows, so the inner select carries no real
    // columns. Counting from outside gives the number of groups when there is a GROUP BY.
    if (recordCount) {
        sql += QStringLiteral("NULL ");
    } else {
        for (const QString& f : FSelectFields)
            sql += f + u',';
        // Turns the last comma into the separator before FROM: "a,b," becomes "a,b ". The check at
        // the top guarantees that there is at least one field.
        sql[sql.size() - 1] = u' ';
    }
    if (FFromSQL.isEmpty())
        sql += QStringLiteral("FROM ") + QuoteMySQLIdentifier(FTablePrefix + FMainTableName)
            + QStringLiteral(" AS ") + FMainTableAlias + u' ';
    else
        sql +=
            QStringLiteral("FROM (") + FFromSQL + QStringLiteral(") AS ") + FMainTableAlias + u' ';
    for (const QString& j : FJoins)
        sql += j + u' ';
    AppendConditions(sql, "WHERE ", FWhereConditions);
    if (!FGroupConditions.isEmpty()) {
        sql += QStringLiteral("GROUP BY ");
        for (const QString& g : FGroupConditions)
            sql += g + QStringLiteral(" , ");
        // Removes ", " from the last " , " and keeps its first space, so HAVING or ORDER BY can
        // follow directly.
        sql.chop(2);
    }
    AppendConditions(sql, "HAVING ", FHavingConditions);
    if (!FOrderConditions.isEmpty()) {
        sql += QStringLiteral("ORDER BY ");
        for (const QString& o : FOrderConditions)
            sql += o + QStringLiteral(", ");
        // No space is left here; UNION and LIMIT bring their own in front.
        sql.chop(2);
    }
    for (const QString& u : FUnions)
        sql += QStringLiteral(" UNION (") + u + QStringLiteral(") ");
    // Returns before the limit is written, so the count covers all rows and not one page. This
    // form ends with a semicolon whatever FEndWithSemicolon says.
    if (recordCount)
        return sql + QStringLiteral(") AS rec_count;");
    if (FLimitCount >= 0) {
        sql += QStringLiteral(" LIMIT ");
        // Offset 20 and count 10 give LIMIT 20,10; offset 0 gives LIMIT 10. With count 0 the
        // offset is left out, as no row is returned anyway.
        if (FLimitOffset > 0 && FLimitCount > 0)
            sql += QString::number(FLimitOffset) + u',';
        sql += QString::number(FLimitCount);
    }
    if (FEndWithSemicolon)
        sql += u';';
    return sql;
}

QString TSelectSQLBuilder::ToString() const
{
    return Build(false);
}

QString TSelectSQLBuilder::ToRecordCountString() const
{
    return Build(true);
}

}  // namespace tb
