#pragma once
// A SELECT statement as the visual query builder edits it: the select list,
// the FROM tables with their aliases and joins, and the other clauses as the
// user wrote them. What the model does not take apart (expressions,
// conditions, sub-queries, modifiers) stays as source text in its place, so
// that writing the model back loses nothing of the user's statement.
//
// The operations below are what the canvas does: place a table, take it
// away, link two columns, tick a column into the select list. Each keeps
// the statement valid for the server.
// Thread: any; a model belongs to one thread at a time.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// One entry of the select list: `expression` is the source text ("p.price",
// "COUNT(*)", "(SELECT ...)"), `alias` the alias as written ("total",
// "`Total`", "'Total'"), empty when there is none.
struct TSelectItem {
    QString expression;
    QString alias;
};

// How a FROM table is joined to the tables before it. The first table
// of a FROM has `None`.
enum class TSelectJoinKind {
    None,
    Comma,  // a, b
    Inner,  // [INNER] JOIN
    Cross,  // CROSS JOIN
    Left,  // LEFT [OUTER] JOIN
    Right,  // RIGHT [OUTER] JOIN
    Straight,  // STRAIGHT_JOIN
    NaturalInner,  // NATURAL [INNER] JOIN
    NaturalLeft,  // NATURAL LEFT [OUTER] JOIN
    NaturalRight  // NATURAL RIGHT [OUTER] JOIN
};

// One source of a FROM. A named table has `name` (and `database` when
// qualified), unquoted; anything else (a derived table "(SELECT ...)", a
// parenthesised join) is kept whole in `sourceText` with `name` empty.
struct TSelectTable {
    QString database;
    QString name;
    QString sourceText;
    QString partition;  // "PARTITION (p1)" as written, before the alias
    QString alias;  // unquoted; empty when none
    QString hints;  // index hints as written, after the alias: "USE INDEX (x)"
    TSelectJoinKind join = TSelectJoinKind::None;
    QString on;  // the ON condition's text without ON; empty when none
    QString usingColumns;  // the USING list's text inside its parentheses

    // The name the other clauses use for the table: its alias, else its name.
    QString reference() const { return alias.isEmpty() ? name : alias; }
    bool isNamedTable() const { return !name.isEmpty(); }
};

// A link between two columns: one equality `left = right` in the ON
// condition of the later table of the two.
struct TSelectLink {
    QString leftTable;  // reference of the earlier table
    QString leftColumn;
    QString rightTable;  // reference of the table whose ON holds the link
    QString rightColumn;

    bool operator==(const TSelectLink&) const = default;
};

// A FROM table with the columns of it the select list names (by
// "ref.column", or by "column" alone when the FROM has one table).
struct TSelectTableColumns {
    QString reference;
    QString database;
    QString name;
    QStringList columns;  // in select-list order, unquoted
    bool allColumns = false;  // "ref.*", or "*"

    bool operator==(const TSelectTableColumns&) const = default;
};

// One SELECT (one part of a UNION). The clause texts are without their
// keywords ("a > 1", not "WHERE a > 1").
struct TSelectQuery {
    QString modifiers;  // DISTINCT, SQL_CALC_FOUND_ROWS, ... as written
    QList<TSelectItem> items;
    QList<TSelectTable> from;
    QString where;
    QString groupBy;  // including WITH ROLLUP
    QString having;
    QString window;  // a WINDOW clause, without WINDOW
    QString orderBy;
    QString limit;  // "10", "5, 10", "10 OFFSET 5"
    QString tail;  // what follows (FOR UPDATE, INTO ..., LOCK IN SHARE MODE)
    bool parenthesized = false;  // the part was written "(SELECT ...)"

    // The index of the FROM table with that reference, -1 when none.
    qsizetype tableIndex(const QString& reference) const;

    // Adds the table at the end of the FROM, joined to nothing yet, under an
    // alias no other table of the FROM uses (none when its name is free);
    // answers its reference.
    QString addTable(const QString& database, const QString& name);
    // Takes the table away with the select items of its columns and what
    // names them in the ON, WHERE and HAVING conditions (the parts of their
    // top-level AND) and the GROUP BY and ORDER BY lists; the last table
    // takes the whole query along. False when no table has that reference.
    bool removeTable(const QString& reference);

    // The equalities of column to column in the ON conditions.
    QList<TSelectLink> links() const;
    // Links the two columns: the later table of the two gets the equality in
    // its ON (an unjoined table becomes an INNER JOIN). False when a table is
    // unknown or they are the same table; true when the link exists already.
    bool addLink(const QString& table1, const QString& column1, const QString& table2,
        const QString& column2);
    // Takes the equality out; a join left without a condition becomes a
    // CROSS JOIN. False when there is no such link.
    bool removeLink(const TSelectLink& link);

    bool isColumnTicked(const QString& reference, const QString& column) const;
    // Ticking adds "ref.column" to the select list (in place of a lone "*");
    // unticking removes every item that names the column. False when no
    // table has that reference or nothing changed.
    bool setColumnTicked(const QString& reference, const QString& column, bool ticked);

    // The FROM's named tables in order, each with its ticked columns.
    QList<TSelectTableColumns> tableColumns() const;
};

enum class TSelectUnionKind { Union, UnionAll, UnionDistinct };

// The parts after the first are joined to the ones before by `unionKind`.
struct TSelectPart {
    TSelectUnionKind unionKind = TSelectUnionKind::Union;
    TSelectQuery query;
};

// A whole statement: one SELECT, or several joined by UNION. ORDER BY and
// LIMIT after the last part of a UNION sort and cut the whole union.
struct TSelectStatement {
    QString with;  // a WITH clause as written, without WITH
    QList<TSelectPart> parts{TSelectPart{}};  // never empty
    QString orderBy;  // of the union; a single SELECT keeps its own
    QString limit;

    TSelectQuery& mainQuery() { return parts.front().query; }
    const TSelectQuery& mainQuery() const { return parts.front().query; }
};

}  // namespace tb
