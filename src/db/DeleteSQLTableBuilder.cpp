/*
 * Turns a tree of table nodes into one DELETE statement, written when ToString is called on the
 * root. One recursive walk lists the tables to delete from and a second writes the joins, parents
 * before children. Aliases are read during these walks, so they may still be set after a child is
 * added, but a child copies the table prefix when it is created.
 */
#include "db/DeleteSQLTableBuilder.h"

#include "db/SqlText.h"

namespace tb {

namespace {
const QString kLineBreak = QStringLiteral("\r\n");
}

TDeleteSQLTableBuilder::TDeleteSQLTableBuilder(const QString& tableName, const QString& idFieldName)
    : FTableName(tableName), FIdFieldName(idFieldName)
{
}

TDeleteSQLTableBuilder::TDeleteSQLTableBuilder(
    TDeleteSQLTableBuilder* parentTable, const QString& tableName, const QString& idFieldName)
    : FTableName(tableName), FTablePrefix(parentTable ? parentTable->TablePrefix() : QString()),
      FIdFieldName(idFieldName), FParentTable(parentTable)
{
}

void TDeleteSQLTableBuilder::SetTableAlias(const QString& alias)
{
    FTableAlias = CheckSqlAlias(alias);
}

void TDeleteSQLTableBuilder::SetWhereCondition(const QString& condition)
{
    FWhereCondition = CheckSqlFragment(condition);
}

TDeleteSQLTableBuilder* TDeleteSQLTableBuilder::AddJoin(
    const QString& tableName, const QString& joinIdFieldName, const QString& idFieldName)
{
    auto child = std::make_unique<TDeleteSQLTableBuilder>(
        this, tableName, idFieldName.isEmpty() ? joinIdFieldName : idFieldName);
    child->SetJoinIdFieldName(joinIdFieldName);
    // The vector holds pointers, so the address returned stays valid when later joins make it
    // grow.
    FJoinList.push_back(std::move(child));
    return FJoinList.back().get();
}

QString TDeleteSQLTableBuilder::Reference() const
{
    // MySQL requires the alias in place of the table name once one is declared.
    return FTableAlias.isEmpty() ? QuoteMySQLIdentifier(FTablePrefix + FTableName) : FTableAlias;
}

QString TDeleteSQLTableBuilder::TargetList() const
{
    // An empty result here also leaves out the targets of the whole subtree.
    if (FTableName.isEmpty() || FIdFieldName.isEmpty())
        return {};
    QString list = Reference() + QStringLiteral(".*");
    for (const auto& child : FJoinList) {
        const QString childList = child->TargetList();
        if (!childList.isEmpty())
            list += QStringLiteral(", ") + childList;
    }
    return list;
}

QString TDeleteSQLTableBuilder::JoinTexts() const
{
    QString text;
    // Children join on this node's id field, so without one no ON clause can be written for them.
    if (FIdFieldName.isEmpty())
        return text;
    for (const auto& child : FJoinList)
        text += child->JoinText();
    return text;
}

QString TDeleteSQLTableBuilder::JoinText() const
{
    if (FTableName.isEmpty())
        return {};
    QString table = QuoteMySQLIdentifier(FTablePrefix + FTableName);
    if (!FTableAlias.isEmpty())
        table += QStringLiteral(" AS ") + FTableAlias;
    const QString on = Reference() + u'.' + QuoteMySQLIdentifier(FJoinIdFieldName)
        + QStringLiteral(" = ") + FParentTable->Reference() + u'.'
        + QuoteMySQLIdentifier(FParentTable->IdFieldName());
    // Parent a with id field id and child b joined on a_id give LEFT JOIN `b` ON (`b`.`a_id` =
    // `a`.`id`). Deeper joins follow because they refer to this table.
    return QStringLiteral("LEFT JOIN %1 ON (%2)").arg(table, on) + kLineBreak + JoinTexts();
}

QString TDeleteSQLTableBuilder::ToString() const
{
    QString sql = QStringLiteral("DELETE ") + TargetList() + QStringLiteral(" FROM ")
        + QuoteMySQLIdentifier(FTablePrefix + FTableName);
    if (!FTableAlias.isEmpty())
        sql += QStringLiteral(" AS ") + FTableAlias;
    sql += kLineBreak + JoinTexts();
    // With no condition the statement covers every root row.
    if (!FWhereCondition.isEmpty())
        sql += kLineBreak + QStringLiteral("WHERE ") + FWhereCondition;
    return sql;
}

}  // namespace tb
