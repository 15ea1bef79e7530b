/*
 * Edits and inspects a select query: adds and removes tables, links them through ON conditions,
 * ticks columns and reports what is selected. Methods address a table by its reference, which
 * tableIndex looks up in the FROM list; addTable numbers an alias when the name is taken, so that
 * the lookup stays unambiguous. Conditions are kept as text and tokenized again at each call, so
 * links are recognised from the ON texts and not stored. The first table has no join, which
 * generateSelectQuery needs to write FROM, and removeTable restores this when the first table
 * goes.
 */
#include "sqltools/SelectModel.h"

#include "platform/sql/SqlTokenizer.h"
#include "sqltools/SelectSyntax.h"

#include <algorithm>

namespace tb {

namespace {

bool SameSelectColumn(const QString& a, const QString& b)
{
    // column names are compared without regard to case by the server
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether the condition's text names a column of the table ("ref.x",
// "db.ref.x").
bool SelectConditionNames(const QString& condition, const QString& reference)
{
    // Whole tokens are compared, so reference b is not found in "ab.x", and the dot required after
    // it keeps out a plain column called b.
    const QList<TSqlToken> t = TSqlTokenizer::tokenize(condition, true);
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        const bool name =
            t[i].kind == TSqlTokenKind::Word || t[i].kind == TSqlTokenKind::QuotedIdentifier;
        if (name && t[i + 1].isSymbol('.') && t[i].unquoted() == reference)
            return true;
    }
    return false;
}

// Whether OR (or ||) joins parts of the condition at its top level, so that
// a further AND must not bind to its last part only.
bool SelectConditionHasOr(const QString& condition)
{
    // Only depth 0 counts: "a.x = 1 OR a.y = 2" needs brackets before an AND is added, "(a.x = 1
    // OR a.y = 2)" has them already.
    const QList<TSqlToken> t = TSqlTokenizer::tokenize(condition, true);
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].isSymbol('('))
            ++depth;
        else if (t[i].isSymbol(')'))
            --depth;
        else if (depth == 0
            && (t[i].isWord(QLatin1String("OR")) || t[i].isWord(QLatin1String("XOR"))
                || (t[i].isSymbol('|') && i + 1 < t.size() && t[i + 1].isSymbol('|'))))
            return true;
    }
    return false;
}

// The link a conjunct of an ON is, when it is "a.x = b.y".
std::optional<TSelectLink> SelectLinkOf(const QString& conjunct)
{
    // a conjunct in parentheses of its own: "(a.x = b.y)"
    QString text = conjunct.trimmed();
    const QList<TSqlToken> all = TSqlTokenizer::tokenize(text, true);
    if (all.size() >= 2 && all.front().isSymbol('(') && all.back().isSymbol(')')) {
        int depth = 0;
        bool wraps = true;
        // The first bracket wraps the whole text only if the depth stays above 0 up to the last
        // token. In "(a.x) = (b.y)" it falls to 0 after x, so nothing is stripped.
        for (qsizetype i = 0; i + 1 < all.size() && wraps; ++i) {
            depth += all[i].isSymbol('(') ? 1 : all[i].isSymbol(')') ? -1 : 0;
            wraps = depth > 0;
        }
        // Token positions count from the start of the trimmed text, so the slice must be taken
        // from the same string. Each call peels one pair, which handles "((a.x = b.y))" in two
        // steps.
        if (wraps)
            return SelectLinkOf(text.sliced(
                all.front().position + 1, all.back().position - all.front().position - 1));
    }
    // Exactly one "=" is allowed, at any depth; a second one means the conjunct is more than a
    // plain column comparison.
    qsizetype equals = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].isSymbol('=')) {
            if (equals >= 0)
                return std::nullopt;
            equals = i;
        }
    }
    // This covers a missing "=" (-1) and one at either end, so the neighbours read below exist.
    if (equals <= 0 || equals + 1 >= all.size())
        return std::nullopt;
    // "<=" ">=" "!=" and "<=>" are symbols of their own: the one before or
    // after "=" must not touch it
    const TSqlToken& before = all[equals - 1];
    const TSqlToken& after = all[equals + 1];
    if ((before.kind == TSqlTokenKind::Symbol
            && before.position + before.text.size() == all[equals].position)
        || (after.kind == TSqlTokenKind::Symbol && after.position == all[equals].position + 1))
        return std::nullopt;
    const qsizetype eq = all[equals].position;
    // Both sides must be column references with a table: "a.x = 5" and "x = b.y" are conditions,
    // but no links.
    const auto left = selectColumnRefOf(QStringView(text).first(eq));
    const auto right = selectColumnRefOf(QStringView(text).sliced(eq + 1));
    if (!left || !right || left->table.isEmpty() || right->table.isEmpty()
        || left->column == QLatin1String("*") || right->column == QLatin1String("*"))
        return std::nullopt;
    return TSelectLink{left->table, left->column, right->table, right->column};
}

// Takes the parts of a condition's top-level AND that name the table out;
// true when there were any.
bool RemoveSelectConjunctsNaming(QString& condition, const QString& reference)
{
    if (condition.isEmpty())
        return false;
    // A conjunct goes as a whole, even if it names other tables too: taking b out of "a.x = b.y
    // AND a.z > 1" leaves "a.z > 1". When nothing matches, the text keeps its original spacing.
    QStringList kept = splitSelectConjuncts(condition);
    if (kept.removeIf([&](const QString& c) { return SelectConditionNames(c, reference); }) == 0)
        return false;
    condition = kept.join(QStringLiteral(" AND "));
    return true;
}

// The same for the entries of a GROUP BY or ORDER BY list.
void RemoveSelectListEntriesNaming(QString& list, const QString& reference)
{
    if (list.isEmpty())
        return;
    const QList<TSqlToken> t = TSqlTokenizer::tokenize(list, true);
    QStringList kept;
    bool removed = false;
    qsizetype start = 0;
    int depth = 0;
    // The loop runs one step past the last token, because the last entry has no comma to close it.
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i].isSymbol('('))
            ++depth;
        else if (i < t.size() && t[i].isSymbol(')'))
            --depth;
        // Commas inside brackets do not split: "a.x, f(b.y, 1)" has two entries, and taking b out
        // leaves "a.x".
        if (i < t.size() && !(depth == 0 && t[i].isSymbol(',')))
            continue;
        // The entry is cut from the original text between its first and last token, so a trailing
        // DESC stays with its column. Two commas in a row give no entry.
        if (i > start) {
            const qsizetype a = t[start].position;
            const qsizetype b = t[i - 1].position + t[i - 1].text.size();
            const QString entry = list.sliced(a, b - a);
            if (SelectConditionNames(entry, reference))
                removed = true;
            else
                kept << entry;
        }
        start = i + 1;
    }
    // The list is rewritten only after a removal; otherwise it stays exactly as the user typed it.
    if (removed)
        list = kept.join(QStringLiteral(", "));
}

bool SameSelectLink(const TSelectLink& a, const TSelectLink& b)
{
    const auto same = [](const QString& t1, const QString& c1, const QString& t2,
                          const QString& c2) { return t1 == t2 && SameSelectColumn(c1, c2); };
    // Equality has no direction, so a.x = b.y and b.y = a.x are the same link. Table references
    // must match exactly, column names without regard to case.
    return (same(a.leftTable, a.leftColumn, b.leftTable, b.leftColumn)
               && same(a.rightTable, a.rightColumn, b.rightTable, b.rightColumn))
        || (same(a.leftTable, a.leftColumn, b.rightTable, b.rightColumn)
            && same(a.rightTable, a.rightColumn, b.leftTable, b.leftColumn));
}

bool IsSelectConditionJoin(TSelectJoinKind kind)
{
    return kind == TSelectJoinKind::Inner || kind == TSelectJoinKind::Left
        || kind == TSelectJoinKind::Right || kind == TSelectJoinKind::Straight;
}

// After the ON lost conjuncts: the rest joined again, and a join that
// needs a condition and has none left becomes a cross join.
void SetSelectJoinConjuncts(TSelectTable& table, const QStringList& conjuncts)
{
    table.on = conjuncts.join(QStringLiteral(" AND "));
    // STRAIGHT_JOIN is left as it is, since the server accepts it without a condition. Inner, left
    // and right joins become CROSS JOIN here.
    if (table.on.isEmpty() && table.join != TSelectJoinKind::Straight
        && IsSelectConditionJoin(table.join))
        table.join = TSelectJoinKind::Cross;
}

}  // namespace

qsizetype TSelectQuery::tableIndex(const QString& reference) const
{
    // An empty reference never matches, so a table that has none cannot be found by accident. The
    // comparison regards case, and the first match wins.
    if (reference.isEmpty())
        return -1;
    for (qsizetype i = 0; i < from.size(); ++i)
        if (from[i].reference() == reference)
            return i;
    return -1;
}

QString TSelectQuery::addTable(const QString& database, const QString& name)
{
    TSelectTable table;
    table.database = database;
    table.name = name;
    // The first free number is taken: with orders and orders1 present, another orders gets the
    // alias orders2. Callers should go on with the returned reference, as the plain name then
    // means the earlier table.
    if (tableIndex(name) >= 0) {
        int n = 1;
        while (tableIndex(name + QString::number(n)) >= 0)
            ++n;
        table.alias = name + QString::number(n);
    }
    // A new table starts with a comma and no condition; addLink turns that into an INNER JOIN when
    // the first link arrives.
    table.join = from.isEmpty() ? TSelectJoinKind::None : TSelectJoinKind::Comma;
    from.append(table);
    return table.reference();
}

bool TSelectQuery::removeTable(const QString& reference)
{
    const qsizetype index = tableIndex(reference);
    if (index < 0)
        return false;
    // The whole query is reset, including its conditions, limit and modifiers. Only the
    // parentheses are kept, because they belong to its place in the statement.
    if (from.size() == 1) {
        // nothing is left to select from
        const bool inParentheses = parenthesized;
        *this = TSelectQuery();
        parenthesized = inParentheses;
        return true;
    }
    items.removeIf([&](const TSelectItem& item) {
        const auto ref = selectColumnRefOf(item.expression);
        return ref && ref->table == reference;
    });
    from.removeAt(index);
    // what names the table's columns goes with it, so that the server
    // still finds every name
    for (TSelectTable& table : from)
        if (!table.on.isEmpty() && RemoveSelectConjunctsNaming(table.on, reference))
            SetSelectJoinConjuncts(table, splitSelectConjuncts(table.on));
    RemoveSelectConjunctsNaming(where, reference);
    RemoveSelectConjunctsNaming(having, reference);
    RemoveSelectListEntriesNaming(groupBy, reference);
    RemoveSelectListEntriesNaming(orderBy, reference);
    // At least one table is left here, since the single-table case returned above, so front() is
    // valid. The join is other than None when the first table was the one removed; left so, the
    // generator would write no FROM.
    if (from.front().join != TSelectJoinKind::None) {
        // the new first table cannot keep a join; a condition of its own
        // goes on filtering the rows from WHERE
        TSelectTable& first = from.front();
        // Removing a from "a LEFT JOIN b ON b.x > 1" gives "FROM b WHERE b.x > 1". Brackets around
        // both texts keep an OR in either from binding across the AND. Passing both to one arg()
        // call matters: chained calls would also replace a "%2" found inside the user's text.
        if (!first.on.isEmpty())
            where =
                where.isEmpty() ? first.on : QStringLiteral("(%1) AND (%2)").arg(where, first.on);
        first.on.clear();
        first.usingColumns.clear();
        first.join = TSelectJoinKind::None;
    }
    return true;
}

// Reads the links from the ON conditions only; an equality in WHERE or a USING list is not
// reported. Conjuncts that are not links are skipped.
QList<TSelectLink> TSelectQuery::links() const
{
    QList<TSelectLink> r;
    for (const TSelectTable& table : from) {
        if (table.on.isEmpty())
            continue;
        for (const QString& c : splitSelectConjuncts(table.on)) {
            auto link = SelectLinkOf(c);
            if (!link)
                continue;
            // Both sides must be tables of this query, and different ones: "a.x = a.y" is a filter
            // on a, not a link.
            const qsizetype a = tableIndex(link->leftTable);
            const qsizetype b = tableIndex(link->rightTable);
            if (a < 0 || b < 0 || a == b)
                continue;
            // The left side is made the table that comes first in FROM, whichever way the
            // condition was written: with a before b, "b.x = a.y" is reported as a.y to b.x.
            if (a > b) {
                std::swap(link->leftTable, link->rightTable);
                std::swap(link->leftColumn, link->rightColumn);
            }
            r.append(*link);
        }
    }
    return r;
}

// Returns true when the link exists afterwards, also if it was there before. Each false is
// returned before anything is changed, so a refused link leaves the query as it was.
bool TSelectQuery::addLink(
    const QString& table1, const QString& column1, const QString& table2, const QString& column2)
{
    qsizetype a = tableIndex(table1);
    qsizetype b = tableIndex(table2);
    if (a < 0 || b < 0 || a == b || column1.isEmpty() || column2.isEmpty())
        return false;
    const TSelectLink wanted{table1, column1, table2, column2};
    for (const TSelectLink& link : links())
        if (SameSelectLink(link, wanted))
            return true;
    QString earlierColumn = column1;
    QString laterColumn = column2;
    // The condition goes to the later of the two tables, because an ON can name only its own table
    // and those joined before it. The columns must be swapped along with the indexes.
    if (a > b) {
        std::swap(a, b);
        std::swap(earlierColumn, laterColumn);
    }
    TSelectTable& later = from[b];
    switch (later.join) {
    case TSelectJoinKind::Comma:
    case TSelectJoinKind::Cross:
        later.join = TSelectJoinKind::Inner;
        break;
    case TSelectJoinKind::Inner:
    case TSelectJoinKind::Left:
    case TSelectJoinKind::Right:
    case TSelectJoinKind::Straight:
        // A join has either USING or ON; an added ON would make the generator drop the USING
        // columns.
        if (!later.usingColumns.isEmpty())
            return false;
        break;
    default:
        return false;  // a NATURAL join has no condition to add to
    }
    const QString condition = selectColumnText(from[a].reference(), earlierColumn)
        + QStringLiteral(" = ") + selectColumnText(later.reference(), laterColumn);
    // Without the brackets, "a.x = 1 OR a.y = 2" plus a link would apply the link to the second
    // half only.
    if (later.on.isEmpty())
        later.on = condition;
    else if (SelectConditionHasOr(later.on))
        later.on = QStringLiteral("(%1) AND %2").arg(later.on, condition);
    else
        later.on += QStringLiteral(" AND ") + condition;
    // "a, b JOIN c ON a.x = c.x" does not see a: a comma binds weaker than a
    // JOIN, a CROSS JOIN does not
    for (qsizetype i = 1; i < b; ++i)
        if (from[i].join == TSelectJoinKind::Comma)
            from[i].join = TSelectJoinKind::Cross;
    return true;
}

// Stops at the first table whose ON holds the link, but takes every copy of it from that ON, in
// either direction. If no condition remains, the join kind may change, see SetSelectJoinConjuncts.
bool TSelectQuery::removeLink(const TSelectLink& link)
{
    for (TSelectTable& table : from) {
        if (table.on.isEmpty())
            continue;
        QStringList conjuncts = splitSelectConjuncts(table.on);
        // Each conjunct is parsed again, so differences in spacing, brackets or side order do not
        // prevent a match.
        const auto removed = conjuncts.removeIf([&](const QString& c) {
            const auto l = SelectLinkOf(c);
            return l && SameSelectLink(*l, link);
        });
        if (removed > 0) {
            SetSelectJoinConjuncts(table, conjuncts);
            return true;
        }
    }
    return false;
}

bool TSelectQuery::isColumnTicked(const QString& reference, const QString& column) const
{
    const qsizetype index = tableIndex(reference);
    if (index < 0)
        return false;
    for (const TSelectItem& item : items) {
        const auto ref = selectColumnRefOf(item.expression);
        // A column without a table counts only when the query has a single table; with several,
        // its owner is unknown here. A "*" does not tick the single columns it covers.
        if (ref && SameSelectColumn(ref->column, column)
            && (ref->table == reference || (ref->table.isEmpty() && from.size() == 1)))
            return true;
    }
    return false;
}

// Returns whether the select list changed, so ticking a ticked column or unticking an absent one
// gives false.
bool TSelectQuery::setColumnTicked(const QString& reference, const QString& column, bool ticked)
{
    if (tableIndex(reference) < 0 || column.isEmpty())
        return false;
    if (ticked) {
        if (isColumnTicked(reference, column))
            return false;
        // A lone "*" gives way to the first ticked column; kept, it would go on selecting all the
        // others.
        if (items.size() == 1 && items.front().expression == QLatin1String("*")
            && items.front().alias.isEmpty())
            items.clear();
        items.append(TSelectItem{selectColumnText(reference, column), QString()});
        return true;
    }
    const bool alone = from.size() == 1;
    // Repeated entries of the column go together, whatever their aliases. If the list ends up
    // empty, generateSelectQuery writes "*" for it.
    return items.removeIf([&](const TSelectItem& item) {
        const auto ref = selectColumnRefOf(item.expression);
        return ref && SameSelectColumn(ref->column, column)
            && (ref->table == reference || (alone && ref->table.isEmpty()));
    }) > 0;
}

// Gives one entry per named table, in FROM order, even if none of its columns is selected. Items
// that are not plain column references, such as calculations, add nothing.
QList<TSelectTableColumns> TSelectQuery::tableColumns() const
{
    QList<TSelectTableColumns> r;
    const bool alone = from.size() == 1;
    for (const TSelectTable& table : from) {
        if (!table.isNamedTable())
            continue;
        TSelectTableColumns t;
        t.reference = table.reference();
        t.database = table.database;
        t.name = table.name;
        for (const TSelectItem& item : items) {
            const auto ref = selectColumnRefOf(item.expression);
            // A column without a table is credited to the only table; with several tables it is
            // left out.
            if (!ref || (ref->table != t.reference && !(ref->table.isEmpty() && alone)))
                continue;
            if (ref->column == QLatin1String("*"))
                t.allColumns = true;
            else if (!t.columns.contains(ref->column, Qt::CaseInsensitive))
                t.columns << ref->column;
        }
        // A bare "*" covers all tables, while "a.*" was set above for a alone. Columns listed
        // beside a star are still reported, so both can be filled.
        if (!t.allColumns)
            t.allColumns = std::any_of(items.begin(), items.end(),
                [](const TSelectItem& item) { return item.expression == QLatin1String("*"); });
        r.append(t);
    }
    return r;
}

}  // namespace tb
