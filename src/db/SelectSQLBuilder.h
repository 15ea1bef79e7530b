#pragma once
// TSelectSQLBuilder writes SELECT statements (and their record-count form)
// from lists of fields, joins and conditions; TSQLJoinConditionBuilder builds
// the ON condition of one join for it. Names are back-quoted, aliases must be
// plain words, raw texts are checked to be one piece of a statement, and
// values go through the literal renderer. A builder belongs to one thread.

#include "db/SqlLiteralRenderer.h"
#include "foundation/IntList.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

enum class TJoinType { jtLeft, jtInner, jtRight };

enum class TRelationalOperator {
    roEqualTo,
    roNotEqualTo,
    roGreaterThan,
    roLessThan,
    roGreaterThanOrEqualTo,
    roLessThanOrEqualTo
};

QString RelationalOperatorText(TRelationalOperator op);

// A case-sensitive list that keeps only the first of identical strings.
class TBuilderStringList : public QStringList {
public:
    // The new index, or -1 when the string is already in the list.
    qsizetype Add(const QString& s);
};

class TSelectSQLBuilder;

class TSQLJoinConditionBuilder {
public:
    explicit TSQLJoinConditionBuilder(TSelectSQLBuilder& owner) : FSelectSQLBuilder(owner) { }

    const QString& TableAlias() const { return FTableAlias; }

    TSQLJoinConditionBuilder& NewJoin(
        const QString& tableName, const QString& tableAlias, TJoinType joinType);
    TSQLJoinConditionBuilder& NewJoin(
        const QString& tableName, const QString& tableAlias, bool leftJoin);
    TSQLJoinConditionBuilder& NewLeftJoin(const QString& tableName, const QString& tableAlias);
    TSQLJoinConditionBuilder& NewInnerJoin(const QString& tableName, const QString& tableAlias);
    TSQLJoinConditionBuilder& NewRightJoin(const QString& tableName, const QString& tableAlias);

    // alias "." quoted field (the dot even for an empty alias).
    QString jtf(const QString& fieldName) const;

    TSQLJoinConditionBuilder& AddCondition(const QString& condition);  // raw, checked
    TSQLJoinConditionBuilder& AddAnd();
    TSQLJoinConditionBuilder& AddOr();
    TSQLJoinConditionBuilder& AddEqualityCondition(
        const QString& mainTableField, const QString& joinTableField);
    // The value is rendered as a literal.
    TSQLJoinConditionBuilder& AddJoinTableCondition(
        const QString& joinTableField, const QVariant& value);
    TSQLJoinConditionBuilder& AddJoinTableCondition(const QString& joinTableField,
        const QString& joinToTableAlias, const QString& joinToTableField);
    TSQLJoinConditionBuilder& AddJoinConditionIn(
        const QString& joinTableField, const TIntList& ids);
    TSQLJoinConditionBuilder& AddJoinConditionNotIn(
        const QString& joinTableField, const TIntList& ids);
    TSQLJoinConditionBuilder& AddJoinTableParamCondition(const QString& paramField);

    // The condition, wrapped in parentheses (and kept so) when it is longer
    // than one character and does not begin with "(".
    QString GetJoinCondition();
    // Adds the join to the owner.
    void CommitJoin();

private:
    TSelectSQLBuilder& FSelectSQLBuilder;
    QString FTableAlias;
    QString FTableName;
    TJoinType FJointType = TJoinType::jtLeft;
    QString FResult;
};

class TSelectSQLBuilder {
public:
    // The renderer writes the literals of value conditions; null means the
    // standard renderer.
    TSelectSQLBuilder(const QString& mainTableName, const QString& tablePrefix,
        const QString& mainTableAlias, const ISqlLiteralRenderer* renderer = nullptr);
    ~TSelectSQLBuilder();
    TSelectSQLBuilder(const TSelectSQLBuilder&) = delete;
    TSelectSQLBuilder& operator=(const TSelectSQLBuilder&) = delete;

    const QString& MainTableName() const { return FMainTableName; }
    const QString& MainTableAlias() const { return FMainTableAlias; }
    const QString& TablePrefix() const { return FTablePrefix; }
    const QString& FromSQL() const { return FFromSQL; }
    void SetFromSQL(const QString& sql);  // checked
    bool EndWithSemicolon() const { return FEndWithSemicolon; }
    void SetEndWithSemicolon(bool value) { FEndWithSemicolon = value; }
    const ISqlLiteralRenderer& Renderer() const { return FRenderer; }
    TSQLJoinConditionBuilder& JoinBuilder();
    bool CanGetSQL() const { return !FSelectFields.isEmpty(); }

    TSelectSQLBuilder& AddSelectParam(const QString& s);
    TSelectSQLBuilder& AddSelectField(
        const QString& tableAlias, const QString& fieldName, const QString& fieldAlias = {});
    TSelectSQLBuilder& AddSelectField(
        const QString& tableAlias, const QStringList& fields, const QString& fieldAlias = {});
    TSelectSQLBuilder& AddSelectFieldExp(const QString& expression, const QString& fieldAlias = {});
    TSelectSQLBuilder& AddSelectAllFields(const QString& tableAlias);

    TSelectSQLBuilder& AddJoin(const QString& tableName, const QString& tableAlias,
        const QString& joinConditions, TJoinType joinType);
    TSelectSQLBuilder& AddJoin(const QString& tableName, const QString& tableAlias,
        const QString& joinConditions, bool leftJoin);
    TSelectSQLBuilder& AddJoin(const QString& join);
    TSelectSQLBuilder& AddLeftJoin(
        const QString& tableName, const QString& tableAlias, const QString& joinConditions);
    TSelectSQLBuilder& AddInnerJoin(
        const QString& tableName, const QString& tableAlias, const QString& joinConditions);
    TSelectSQLBuilder& AddRightJoin(
        const QString& tableName, const QString& tableAlias, const QString& joinConditions);

    TSelectSQLBuilder& AddWhereCondition(const QString& s);
    // alias.`field` = literal of the value.
    TSelectSQLBuilder& AddWhereCondition(
        const QString& alias, const QString& fieldName, const QVariant& value);
    TSelectSQLBuilder& AddWhereCondition(
        const QString& alias, const QString& fieldName, qint64 intValue, TRelationalOperator op);
    TSelectSQLBuilder& AddWhereConditionWithParam(const QString& alias, const QString& fieldName);
    // An empty id list matches no row ("IN (Null)"); for NOT IN it excludes
    // none, so no condition is added.
    TSelectSQLBuilder& AddWhereConditionIn(
        const QString& alias, const QString& fieldName, const TIntList& ids);
    TSelectSQLBuilder& AddWhereConditionNotIn(
        const QString& alias, const QString& fieldName, const TIntList& ids);
    TSelectSQLBuilder& AddHavingCondition(const QString& s);
    TSelectSQLBuilder& AddGroupCondition(const QString& s);
    TSelectSQLBuilder& AddGroupCondition(const QString& alias, const QString& fieldName);
    TSelectSQLBuilder& AddOrderCondition(const QString& s, bool descending = false);
    TSelectSQLBuilder& AddOrderCondition(
        const QString& alias, const QString& fieldName, bool descending);
    TSelectSQLBuilder& AddUnion(const QString& s);

    void SetLimit(int limitOffset, int limitCount);
    void SetLimit(int limitCount);

    // The quoted field alone for an empty table, else table "." quoted field.
    static QString tf(const QString& tableName, const QString& fieldName);
    QString mtf(const QString& mainTableFieldName) const;

    // Both throw ESqlBuilderError when there is no select field.
    QString ToString() const;
    QString ToRecordCountString() const;

private:
    QString Build(bool recordCount) const;
    static void AppendConditions(QString& sql, const char* keyword, const QStringList& items);

    bool FEndWithSemicolon = true;
    TBuilderStringList FSelectParams;
    TBuilderStringList FSelectFields;
    TBuilderStringList FJoins;
    TBuilderStringList FWhereConditions;
    TBuilderStringList FGroupConditions;
    TBuilderStringList FOrderConditions;
    TBuilderStringList FHavingConditions;
    TBuilderStringList FUnions;
    QString FMainTableAlias;
    QString FMainTableName;
    QString FTablePrefix;
    QString FFromSQL;
    int FLimitOffset = 0;
    int FLimitCount = -1;
    const ISqlLiteralRenderer& FRenderer;
    std::unique_ptr<TSQLJoinConditionBuilder> FSQLJoinConditionBuilder;
};

}  // namespace tb
