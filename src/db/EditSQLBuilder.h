#pragma once
// The builders of INSERT (one row or many) and UPDATE statements. Column
// names are back-quoted, values are rendered as literals by the renderer of
// the connection the statement will run on, parameters are ":name" texts
// for the query to fill. A builder belongs to one thread.

#include "db/SqlLiteralRenderer.h"
#include "foundation/IntList.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace tb {

class TBaseEditSQLBuilder {
public:
    TBaseEditSQLBuilder(
        const QString& tableName, const QString& tablePrefix, const ISqlLiteralRenderer& renderer);
    virtual ~TBaseEditSQLBuilder() = default;
    TBaseEditSQLBuilder(const TBaseEditSQLBuilder&) = delete;
    TBaseEditSQLBuilder& operator=(const TBaseEditSQLBuilder&) = delete;

    const QString& TableName() const { return FTableName; }
    // For a builder reused for the statements of several tables.
    void SetTableName(const QString& value) { FTableName = value; }
    const QString& Prefix() const { return FTablePrefix; }
    // True once a field was added, while the table name is not empty.
    bool CanGetSQL() const { return FCanGetSQL && !FTableName.isEmpty(); }

    virtual void Clear() = 0;
    // The column dbFieldName (or dataSetFieldName when empty) gets the
    // parameter ":`dataSetFieldName`".
    virtual void AddFieldAsParam(const QString& dataSetFieldName, const QString& dbFieldName) = 0;
    // The column dbFieldName (or fieldName when empty) gets the value as a
    // literal of its own type (ISqlLiteralRenderer::Literal); NULL when isNull.
    virtual void AddFieldAsValue(const QString& fieldName, const QVariant& value,
        const QString& dbFieldName, bool isNull) = 0;

    virtual QString ToString() const = 0;

    // A column and a value as AddFieldAsValue writes them: the back-quoted
    // name of dbFieldName (or fieldName when empty), NULL or the literal.
    QString ColumnName(const QString& fieldName, const QString& dbFieldName) const;
    QString ValueLiteral(const QVariant& value, bool isNull) const;

protected:
    QString QuotedTable() const;

    QString FTableName;
    QString FTablePrefix;
    bool FCanGetSQL = false;
    const ISqlLiteralRenderer& FRenderer;
};

// A single-row INSERT, optionally with an ON DUPLICATE KEY UPDATE of every
// column written.
class TInsertSQLBuilder : public TBaseEditSQLBuilder {
public:
    using TBaseEditSQLBuilder::TBaseEditSQLBuilder;

    bool AddOnDuplicateKeySection() const { return FAddOnDuplicateKeySection; }
    void SetAddOnDuplicateKeySection(bool value) { FAddOnDuplicateKeySection = value; }
    // Used by the multi-row form only.
    bool InsertIgnore() const { return FInsertIgnore; }
    void SetInsertIgnore(bool value) { FInsertIgnore = value; }

    void Clear() override;
    void AddFieldAsParam(const QString& dataSetFieldName, const QString& dbFieldName = {}) override;
    void AddFieldAsValue(const QString& fieldName, const QVariant& value,
        const QString& dbFieldName = {}, bool isNull = false) override;
    QString ToString() const override;

protected:
    // " ON DUPLICATE KEY UPDATE `a`=VALUES(`a`),..." when asked for, else empty.
    QString DuplicateKeySection(const QStringList& columns) const;

    QStringList FFieldNames;
    QStringList FFieldValues;
    bool FAddOnDuplicateKeySection = false;
    bool FInsertIgnore = false;
};

// A multi-row INSERT: fill a row, CommitRow, repeat. The builder sets no limit
// on rows or text length; callers cut batches by RowCount.
class TMassInsertSQLBuilder : public TInsertSQLBuilder {
public:
    using TInsertSQLBuilder::TInsertSQLBuilder;

    qsizetype RowCount() const { return FValuesList.size(); }

    void Clear() override;
    void AddFieldAsParam(const QString& dataSetFieldName, const QString& dbFieldName = {}) override;
    void AddFieldAsValue(const QString& fieldName, const QVariant& value,
        const QString& dbFieldName = {}, bool isNull = false) override;
    // Closes the current row.
    void CommitRow();
    // Empty with no committed row.
    QString ToString() const override;

private:
    void OfferColumn(const QString& column);

    QStringList FFieldsList;  // distinct columns, first seen first
    QStringList FCurrentRow;
    QStringList FValuesList;  // one text per committed row
};

class TUpdateSQLBuilder : public TBaseEditSQLBuilder {
public:
    using TBaseEditSQLBuilder::TBaseEditSQLBuilder;

    bool AddIgnoreKeyword() const { return FAddIgnoreKeyword; }
    void SetAddIgnoreKeyword(bool value) { FAddIgnoreKeyword = value; }

    void Clear() override;
    void AddFieldAsParam(const QString& dataSetFieldName, const QString& dbFieldName = {}) override;
    void AddFieldAsValue(const QString& fieldName, const QVariant& value,
        const QString& dbFieldName = {}, bool isNull = false) override;

    // `column` IN(ids), ascending; an empty list gives "IN(Null)", no row.
    void AddWhereValue(const QString& dbFieldName, const TIntList& ids);
    // `column` IS NULL for a null value, else `column` = literal.
    void AddWhereValue(const QString& dbFieldName, const QVariant& value);
    // A ready condition (checked); nothing when empty.
    void AddWhereValue(const QString& whereValue);

    // Without a condition the statement ends in an empty WHERE group, which
    // the server rejects: no UPDATE from here ever changes a whole table.
    QString ToString() const override;

private:
    QStringList FUpdateStr;
    QStringList FWhereConditions;
    bool FAddIgnoreKeyword = false;
};

}  // namespace tb
