#pragma once
// What the select parser, generator and model share about MySQL's syntax:
// the reserved words, a column reference ("p.name", "`p`.`name`",
// "db.p.name") recognised in an expression's text, and a condition's text
// split at its top-level ANDs.
// Thread: any.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tb {

// A word the server does not take as a name unless it is back-quoted.
bool isReservedSelectWord(QStringView word);

struct TSelectColumnRef {
    QString table;  // unquoted; empty for a column named alone
    QString column;  // unquoted; "*" for "t.*" and "*"
};

// The column an expression's text is, when it is nothing but a column
// reference; empty otherwise ("p.price * 2", "COUNT(*)").
std::optional<TSelectColumnRef> selectColumnRefOf(QStringView expression);

// The parts of a condition joined by AND at its top level (the AND of a
// BETWEEN is not one), each as written; the whole text when there is none
// or when OR joins parts at the top level.
QStringList splitSelectConjuncts(QStringView condition);

// A column reference as the generator writes it: "table.column", each name
// quoted where it must be.
QString selectColumnText(const QString& table, const QString& column);

}  // namespace tb
