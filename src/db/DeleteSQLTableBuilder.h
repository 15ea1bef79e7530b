#pragma once
// TDeleteSQLTableBuilder writes a multi-table DELETE: a root table and a tree
// of LEFT JOINed child tables, each joined on its id field to its parent's,
// so one statement removes a record with its dependent rows. Table and field
// names are back-quoted, aliases must be plain words and the WHERE condition
// is checked to be one expression. A builder tree belongs to one thread.

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace tb {

class TDeleteSQLTableBuilder {
public:
    // A root builder.
    TDeleteSQLTableBuilder(const QString& tableName, const QString& idFieldName);
    // A joined builder; it takes the parent's table prefix.
    TDeleteSQLTableBuilder(
        TDeleteSQLTableBuilder* parentTable, const QString& tableName, const QString& idFieldName);
    TDeleteSQLTableBuilder(const TDeleteSQLTableBuilder&) = delete;
    TDeleteSQLTableBuilder& operator=(const TDeleteSQLTableBuilder&) = delete;

    const QString& TableName() const { return FTableName; }
    const QString& TablePrefix() const { return FTablePrefix; }
    void SetTablePrefix(const QString& prefix) { FTablePrefix = prefix; }
    const QString& TableAlias() const { return FTableAlias; }
    void SetTableAlias(const QString& alias);
    const QString& IdFieldName() const { return FIdFieldName; }
    const QString& JoinIdFieldName() const { return FJoinIdFieldName; }
    void SetJoinIdFieldName(const QString& name) { FJoinIdFieldName = name; }
    const QString& WhereCondition() const { return FWhereCondition; }
    void SetWhereCondition(const QString& condition);  // checked
    TDeleteSQLTableBuilder* ParentTable() const { return FParentTable; }

    // A child joined on its joinIdFieldName to this builder's id field; it
    // uses idFieldName (or joinIdFieldName when empty) for its own children.
    // The child is owned by this builder.
    TDeleteSQLTableBuilder* AddJoin(
        const QString& tableName, const QString& joinIdFieldName, const QString& idFieldName = {});

    QString ToString() const;

private:
    QString Reference() const;
    QString TargetList() const;
    QString JoinTexts() const;
    QString JoinText() const;

    QString FTableName;
    QString FTablePrefix;
    QString FTableAlias;
    QString FIdFieldName;
    QString FJoinIdFieldName;
    QString FWhereCondition;
    TDeleteSQLTableBuilder* FParentTable = nullptr;
    std::vector<std::unique_ptr<TDeleteSQLTableBuilder>> FJoinList;
};

}  // namespace tb
