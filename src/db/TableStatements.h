#pragma once
// The statements a table's metadata writes (TTableInfos, DatabaseInfo.h):
// SELECT, INSERT, UPDATE and DELETE with named parameters (":column",
// ":OLD_column" in conditions), and the CREATE / ALTER TABLE of columns
// added to it. A field list that is empty means every column in the
// table's order; names of columns the table does not have are skipped.
// Table and column names are back-quoted (AUseQuote) as identifiers, and a
// column type must be a type word with its size: no name or type given from
// outside can carry SQL of its own.
//
// The generator keeps the alias, the pending columns and the table's state
// (none, being created, being changed); it refers to the table, which must
// outlive it and not be refreshed meanwhile. Thread: the table's user.

#include "db/DatabaseInfo.h"
#include "foundation/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>

namespace tb {

class TMyQuery;
class TMySqlConnection;

class ETableStatementError : public Exception {
public:
    using Exception::Exception;
};

class TTableStatements {
public:
    enum TTableState { tsNone, tsCreating, tsModify };
    enum TInsertDuplicateResolve { idrNone, idrOnDuplicateIgnore, idrOnDuplicateUpdate };

    // ACreating: the table is to be made (CREATE), temporary when asked.
    explicit TTableStatements(TTableInfos& ATable, bool ACreating = false, bool ATemporary = false);
    ~TTableStatements();

    TTableInfos& Table() const { return FTable; }
    const QString& Psevdonim() const { return FPsevdonim; }
    void SetPsevdonim(const QString& AValue) { FPsevdonim = AValue.trimmed(); }
    bool HasPsevdonim() const { return !FPsevdonim.isEmpty(); }
    TTableState TableState() const { return FTableState; }
    bool Temporary() const { return FTemporary; }

    // "SELECT <columns> /*FIELDS*/ FROM <table> [AS <alias>] /*JOINS*/ ";
    // empty without columns.
    QString GetSelectStatement(const QStringList& AFieldNames = {}, bool AUseQuote = true) const;
    QString GetInsertStatement(const QStringList& AFieldNames = {}, bool AUseQuote = true,
        TInsertDuplicateResolve AResolveDuplicate = idrNone) const;
    // Condition columns default to the primary key, then to the first column.
    QString GetUpdateStatement(const QStringList& AFieldNames = {},
        const QStringList& AConditionFields = {}, bool AUseQuote = true) const;
    // The same from comma lists (blank: none).
    QString GetUpdateStatement(
        const QString& AFieldNames, const QString& AConditionFields, bool AUseQuote = true) const;
    // Condition columns default to the primary key; empty without any.
    QString GetDeleteStatement(
        const QStringList& AConditionFields = {}, bool AUseQuote = true) const;

    // A column to add (or to change, when the table has one of that name).
    // Throws ETableStatementError for a blank name or a type that is no type.
    void AddColumn(const QString& AName, const QString& AType, const QString& DefaultValue = {});
    // The DDL of the pending columns; afterwards they are the table's
    // columns and the state is tsNone again.
    QStringList GetExecuteStatementsList();
    // The list as one text: "; " between two or more statements.
    QString GetExecuteStatement();
    // Runs the DDL on the connection; errors propagate (the pending columns
    // are gone either way).
    void Execute(TMySqlConnection& AConnection);
    void CancelExecute();

private:
    QList<const TFieldInfos*> ColumnsOf(const QStringList& AFieldNames) const;
    QString Quoted(const QString& AName, bool AUseQuote) const;
    QString QualifiedName(const TFieldInfos& AField, bool AUseQuote) const;
    QString ConditionOf(
        const QStringList& AFields, bool AUseQuote, bool AFirstColumnFallback) const;

    TTableInfos& FTable;
    QString FPsevdonim;
    TTableState FTableState = tsNone;
    bool FTemporary = false;
    std::map<QString, std::unique_ptr<TFieldInfos>> FAddedFields;
};

// A value as SQL text for the column, without quotes: NULL for a nullable
// column, numbers with "." as separator ("0" for NULL), zero dates for
// empty or invalid dates, any other text escaped.
QString NormalizeValueForSQL(const TFieldInfos& AField, const QVariant& AValue);

// Marks the fields of an open query required whose column, in the first of
// the query's tables that has it, takes no NULL and has no default of its
// own (an integer primary key counts as filled by the server). Errors are
// logged and swallowed.
void FixRequiredStateForDataSetFields(const TDatabaseInfo& AInfo, TMyQuery& ADataSet);

}  // namespace tb
