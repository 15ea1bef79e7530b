/*
 * Turns a select model into SQL text, starting each main clause on a line of its own.
 * generateSelect walks the parts of a statement, lets generateSelectQuery write each one, and adds
 * the union words between them and the statement-wide WITH, ORDER BY and LIMIT around them.
 * Conditions and expressions are copied untouched, so they must already be valid SQL. No state is
 * kept between calls.
 */
#include "sqltools/SelectGenerator.h"

#include "sqltools/SelectSyntax.h"

namespace tb {

namespace {

// generateSelectQuery writes FROM and the comma itself and asks here only for the other kinds.
QString SelectJoinText(TSelectJoinKind kind)
{
    switch (kind) {
    case TSelectJoinKind::None:
        return {};
    case TSelectJoinKind::Comma:
        return QStringLiteral(",");
    case TSelectJoinKind::Inner:
        return QStringLiteral("INNER JOIN");
    case TSelectJoinKind::Cross:
        return QStringLiteral("CROSS JOIN");
    case TSelectJoinKind::Left:
        return QStringLiteral("LEFT JOIN");
    case TSelectJoinKind::Right:
        return QStringLiteral("RIGHT JOIN");
    case TSelectJoinKind::Straight:
        return QStringLiteral("STRAIGHT_JOIN");
    case TSelectJoinKind::NaturalInner:
        return QStringLiteral("NATURAL JOIN");
    case TSelectJoinKind::NaturalLeft:
        return QStringLiteral("NATURAL LEFT JOIN");
    case TSelectJoinKind::NaturalRight:
        return QStringLiteral("NATURAL RIGHT JOIN");
    }
    return {};
}

// The order follows the server's grammar: source, PARTITION, alias, index hints. Partition and
// hints are stored with their keywords, since none is added here.
QString SelectTableText(const TSelectTable& table)
{
    QString r;
    if (!table.isNamedTable()) {
        r = table.sourceText;
    } else {
        if (!table.database.isEmpty())
            r = quoteSelectName(table.database) + QLatin1Char('.');
        r += quoteSelectName(table.name);
    }
    if (!table.partition.isEmpty())
        r += QLatin1Char(' ') + table.partition;
    if (!table.alias.isEmpty())
        r += QStringLiteral(" AS ") + quoteSelectName(table.alias);
    if (!table.hints.isEmpty())
        r += QLatin1Char(' ') + table.hints;
    return r;
}

void AddSelectClause(QString& sql, const char* keyword, const QString& text)
{
    if (text.isEmpty())
        return;
    sql += QLatin1Char('\n') + QLatin1String(keyword) + QLatin1Char(' ') + text;
}

}  // namespace

QString quoteSelectName(const QString& name)
{
    bool plain = !name.isEmpty() && !isReservedSelectWord(name);
    // A name stays bare only if it has ASCII letters, underscores and, after the first place,
    // digits. So t_2 passes, while 2t and a-b get backticks.
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        plain = letter || (i > 0 && (c >= u'0' && c <= u'9'));
    }
    if (plain)
        return name;
    QString r = name;
    r.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + r + QLatin1Char('`');
}

QString generateSelectQuery(const TSelectQuery& query)
{
    if (query.items.isEmpty() && query.from.isEmpty())
        return {};
    QString sql = QStringLiteral("SELECT ");
    if (!query.modifiers.isEmpty())
        sql += query.modifiers + QLatin1Char(' ');
    if (query.items.isEmpty()) {
        sql += QLatin1Char('*');
    } else {
        QStringList items;
        // The alias of an item is not quoted here, unlike that of a table, so it must already
        // carry any quotes it needs.
        for (const TSelectItem& item : query.items)
            items << (item.alias.isEmpty() ? item.expression
                                           : item.expression + QStringLiteral(" AS ") + item.alias);
        sql += items.join(QStringLiteral(", "));
    }
    for (const TSelectTable& table : query.from) {
        switch (table.join) {
        case TSelectJoinKind::None:
            sql += QStringLiteral("\nFROM ");
            break;
        case TSelectJoinKind::Comma:
            sql += QStringLiteral(",\n  ");
            break;
        default:
            sql += QStringLiteral("\n  ") + SelectJoinText(table.join) + QLatin1Char(' ');
            break;
        }
        sql += SelectTableText(table);
        // A join takes one condition form: ON wins, and USING is written only when ON is empty.
        if (!table.on.isEmpty())
            sql += QStringLiteral(" ON ") + table.on;
        else if (!table.usingColumns.isEmpty())
            sql += QStringLiteral(" USING (") + table.usingColumns + QLatin1Char(')');
    }
    // The server accepts these clauses only in this order; an empty one leaves no line behind.
    AddSelectClause(sql, "WHERE", query.where);
    AddSelectClause(sql, "GROUP BY", query.groupBy);
    AddSelectClause(sql, "HAVING", query.having);
    AddSelectClause(sql, "WINDOW", query.window);
    AddSelectClause(sql, "ORDER BY", query.orderBy);
    AddSelectClause(sql, "LIMIT", query.limit);
    if (!query.tail.isEmpty())
        sql += QLatin1Char('\n') + query.tail;
    // The brackets go on last, so that the query's own ORDER BY, LIMIT and tail stay inside them
    // when it is part of a union.
    if (query.parenthesized)
        sql = QLatin1Char('(') + sql + QLatin1Char(')');
    return sql;
}

QString generateSelect(const TSelectStatement& statement)
{
    QString sql;
    if (!statement.with.isEmpty())
        sql = QStringLiteral("WITH ") + statement.with + QLatin1Char('\n');
    bool any = false;
    for (qsizetype i = 0; i < statement.parts.size(); ++i) {
        const TSelectPart& part = statement.parts[i];
        const QString text = generateSelectQuery(part.query);
        if (text.isEmpty())
            continue;
        // The union word depends on text already written, not on the index: if part 0 is empty,
        // part 1 starts the statement and its unionKind is ignored.
        if (any) {
            switch (part.unionKind) {
            case TSelectUnionKind::Union:
                sql += QStringLiteral("\nUNION\n");
                break;
            case TSelectUnionKind::UnionAll:
                sql += QStringLiteral("\nUNION ALL\n");
                break;
            case TSelectUnionKind::UnionDistinct:
                sql += QStringLiteral("\nUNION DISTINCT\n");
                break;
            }
        }
        sql += text;
        any = true;
    }
    // Without a single written part, the WITH text collected so far is dropped too.
    if (!any)
        return {};
    // These stand after the last part and belong to the statement as a whole, apart from the
    // clauses each query wrote for itself.
    AddSelectClause(sql, "ORDER BY", statement.orderBy);
    AddSelectClause(sql, "LIMIT", statement.limit);
    return sql;
}

}  // namespace tb
