#pragma once
// TSQLBuilder: a fluent text builder for SQL. Unlike the list-keeping
// builders it appends at once and quotes nothing: the caller writes the
// clauses in order and passes names and conditions it made safe itself
// (QuoteMySQLIdentifier, a literal renderer). A builder belongs to one thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TSQLBuilder {
public:
    TSQLBuilder() = default;
    virtual ~TSQLBuilder() = default;

    // A fresh builder by value, for one-expression statements.
    static TSQLBuilder New() { return TSQLBuilder(); }

    TSQLBuilder& Append(const QString& value);
    TSQLBuilder& Append(QChar value);
    TSQLBuilder& AppendLine();
    // A blank unless the text already ends with one (an empty text gets one).
    TSQLBuilder& AppendSpace();

    TSQLBuilder& Select() { return Keyword("SELECT"); }
    TSQLBuilder& Delete() { return Keyword("DELETE"); }
    TSQLBuilder& From() { return Keyword("FROM"); }
    TSQLBuilder& Where() { return Keyword("WHERE"); }
    TSQLBuilder& GroupBy() { return Keyword("GROUP BY"); }
    TSQLBuilder& Having() { return Keyword("HAVING"); }
    TSQLBuilder& OrderBy() { return Keyword("ORDER BY"); }
    TSQLBuilder& LeftJoin() { return Keyword("LEFT JOIN"); }
    TSQLBuilder& RightJoin() { return Keyword("RIGHT JOIN"); }
    TSQLBuilder& InnerJoin() { return Keyword("INNER JOIN"); }
    TSQLBuilder& AllFields() { return Keyword("*"); }
    TSQLBuilder& Alias(const QString& alias);

    virtual TSQLBuilder& Field(const QString& fieldName, const QString& tableName = {});
    virtual TSQLBuilder& Fields(const QStringList& fieldNames, const QString& tableName = {});
    virtual TSQLBuilder& Table(const QString& tableName);

    // " (c1) op (c2) ..."; nothing for no condition.
    TSQLBuilder& AppendConditions(const QString& operand, const QStringList& conditions);
    // " i1" sep "i2" ...; nothing for no item.
    TSQLBuilder& AppendItems(const QString& separator, const QStringList& items);
    // The statement, after a ";" unless the text is empty or ends with one.
    TSQLBuilder& AppendStatement(const QString& statement);

    QString ToSQL() const { return FText; }
    QString ToString() const { return FText; }

private:
    TSQLBuilder& Keyword(const char* word);
    QString FText;
};

}  // namespace tb
