/*
 * Combines the SQL statements of many records into fewer, larger ones. A statement's text goes
 * through Parse, or a structured row through FromRow, into a TParsed whose Key names the group it
 * can join. AddParsed then checks the whole record against the groups gathered so far and takes
 * all of its statements or none. Statements writes the groups out in the order they were first
 * met, and Clear empties them for the next batch. Reading is deliberately narrow: text in another
 * spelling, or values that are not plain literals, are refused rather than interpreted, so the
 * caller has to handle a refusal.
 */
#include "importexport/ImportStatementMerger.h"

#include <QtCore/QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace tb {

namespace {

// The end of the quoted literal opening at AIndex (one past its closing
// quote); -1 when it is not closed. Backslash escapes and doubled quotes.
qsizetype MergerLiteralEnd(QStringView AText, qsizetype AIndex)
{
    // AIndex must stand on the opening quote, as the character there decides which one closes. For
    // 'it''s' at 0 the doubled quote at 3 and 4 is stepped over and the result is 7.
    const QChar quote = AText.at(AIndex);
    for (qsizetype i = AIndex + 1; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == QLatin1Char('\\')) {
            // Steps over the escaped character, so \' does not close the text. A backslash as the
            // last character ends the loop and gives -1.
            ++i;
        } else if (c == quote) {
            if (i + 1 < AText.size() && AText.at(i + 1) == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return -1;
}

// Back-quotes are left out: they enclose names, which MergerIdentifierEnd reads.
bool MergerIsQuote(QChar AChar)
{
    return AChar == QLatin1Char('\'') || AChar == QLatin1Char('"');
}

// Whether the value text holds only literals: numbers, quoted texts, NULL
// and the date functions, so that it gives the same wherever it stands.
bool MergerOnlyLiterals(QStringView AText)
{
    // Compared as whole words in any case. The parentheses of NOW() pass separately, as allowed
    // punctuation.
    static const QStringView words[] = {
        u"null", u"now", u"curdate", u"current_timestamp", u"true", u"false"};
    qsizetype i = 0;
    while (i < AText.size()) {
        const QChar c = AText.at(i);
        if (MergerIsQuote(c)) {
            const qsizetype end = MergerLiteralEnd(AText, i);
            if (end < 0)
                return false;
            i = end;
        } else if (c.isDigit()) {
            // A number with its fraction and exponent.
            while (i < AText.size()
                && (AText.at(i).isLetterOrNumber() || AText.at(i) == QLatin1Char('.')))
                ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // The word is read to its end before it is compared, so a name like nullable is not
            // taken for null.
            qsizetype end = i;
            while (end < AText.size()
                && (AText.at(end).isLetterOrNumber() || AText.at(end) == QLatin1Char('_')))
                ++end;
            const QStringView word = AText.mid(i, end - i);
            // A character set introducer or X'..' / N'..' before a text.
            const bool beforeText = end < AText.size() && MergerIsQuote(AText.at(end));
            const bool known = std::any_of(std::begin(words), std::end(words),
                [&](QStringView AWord) { return word.compare(AWord, Qt::CaseInsensitive) == 0; });
            // An unknown word passes only when a quote follows it directly: _utf8'a' and x'0F' do,
            // x '0F' with a space does not.
            if (!known
                && !(beforeText
                    && (word.startsWith(QLatin1Char('_'))
                        || (word.size() == 1 && QStringLiteral("xXnNbB").contains(word.at(0))))))
                return false;
            i = end;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.')
            || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('(')
            || c == QLatin1Char(')') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('\t')) {
            ++i;
        } else {
            // Back-quoted names, comparisons, multiplication, @ and semicolons all end here, so a
            // value cannot refer to a column or a variable.
            return false;
        }
    }
    // An empty text also gets here and counts as literals; callers that need a value test for
    // emptiness themselves.
    return true;
}

// The index one past the parenthesis closing the one at AIndex; -1 when none.
qsizetype MergerGroupEnd(QStringView AText, qsizetype AIndex)
{
    // AIndex should stand on the opening parenthesis, which is counted as depth 1. For
    // (1,(2),'a)') the result is 12: the inner pair returns to depth 1, and the parenthesis inside
    // the quotes is never looked at.
    int depth = 0;
    for (qsizetype i = AIndex; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (MergerIsQuote(c)) {
            const qsizetype end = MergerLiteralEnd(AText, i);
            if (end < 0)
                return -1;
            // One before the end, because the loop's own step then lands on the character after
            // the literal.
            i = end - 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// Gives the text's size when only spaces are left, so callers compare the result with the size
// before reading a character there.
qsizetype MergerSkipSpaces(QStringView AText, qsizetype AIndex)
{
    while (AIndex < AText.size() && AText.at(AIndex).isSpace())
        ++AIndex;
    return AIndex;
}

// Outside quoted texts: a session variable or the last insert id, whose
// value depends on the statements before.
bool MergerNeedsItsPlace(QStringView AText)
{
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (MergerIsQuote(c)) {
            const qsizetype end = MergerLiteralEnd(AText, i);
            // A text whose quotes do not close cannot be judged, so it counts as depending on its
            // place.
            if (end < 0)
                return true;
            i = end - 1;
        } else if (c == QLatin1Char('@')
            || AText.mid(i, 14).compare(u"last_insert_id", Qt::CaseInsensitive) == 0) {
            // The name is looked for at each position, so a longer name containing it matches too.
            // That only makes more statements be refused.
            return true;
        }
    }
    return false;
}

// "`name`" at AIndex: its end, -1 when there is none.
qsizetype MergerIdentifierEnd(QStringView AText, qsizetype AIndex)
{
    // An index at or past the end gives -1, so callers may pass a position they have not checked.
    if (AIndex >= AText.size() || AText.at(AIndex) != QLatin1Char('`'))
        return -1;
    // A doubled back-quote is not read as an escape: `a``b` ends at 3, and the back-quote that
    // follows then fails the caller's next test.
    const qsizetype end = AText.indexOf(QLatin1Char('`'), AIndex + 1);
    return end < 0 ? -1 : end + 1;
}

// "ON DUPLICATE KEY UPDATE a=VALUES(a),..." with every item taking its own new value.
bool MergerOwnValuesOnDuplicate(const QString& ATail)
{
    // Matched exactly, in upper case and with single spaces, which is how FormOf writes it.
    static const QString head = QStringLiteral("ON DUPLICATE KEY UPDATE ");
    if (!ATail.startsWith(head))
        return false;
    // Splitting at every comma is enough here: a column name with a comma in it falls into pieces
    // that fail the tests below.
    const QStringList items = ATail.mid(head.size()).split(QLatin1Char(','));
    for (const QString& item : items) {
        const QString text = item.trimmed();
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Covers both a missing equals sign and one with nothing before it.
        if (equals <= 0)
            return false;
        const QString column = text.left(equals).trimmed();
        // `price`=VALUES(`price`) passes. `n`=`n`+VALUES(`n`) does not: it builds on the stored
        // value, so running it twice would give another result than running it once.
        if (MergerIdentifierEnd(column, 0) != column.size()
            || text.mid(equals + 1).trimmed() != QStringLiteral("VALUES(") + column + u')')
            return false;
    }
    return true;
}

// The same, remembered for the tail seen last: the rows of a batch give
// the same tail over and over.
bool MergerOwnValuesOnDuplicateOf(const QString& ATail)
{
    // Each thread has its own pair, so no lock is needed. The starting pair, an empty tail with
    // false, agrees with what the check itself gives for an empty tail.
    thread_local QString last;
    thread_local bool lastResult = false;
    if (ATail != last) {
        lastResult = MergerOwnValuesOnDuplicate(ATail);
        last = ATail;
    }
    return lastResult;
}

// A value of a SET list: literals only, and nothing that would end it
// early (a comma or WHERE outside quotes and parentheses).
bool MergerOneSetValue(QStringView AText)
{
    // The literal check has to come first: it proves that every quote closes, which the loop below
    // relies on when it uses MergerLiteralEnd without testing for -1.
    if (AText.trimmed().isEmpty() || !MergerOnlyLiterals(AText))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (MergerIsQuote(c)) {
            i = MergerLiteralEnd(AText, i) - 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0
            && (c == QLatin1Char(',') || AText.mid(i, 7).compare(u" WHERE ") == 0)) {
            return false;
        }
    }
    return depth == 0;
}

// A back-quoted name that ends at its first closing quote, as the texts'
// reader takes it.
bool MergerPlainIdentifier(QStringView AText)
{
    // The name must be the whole text: `shop`.`orders` ends at 6 and is refused, and so is an
    // empty text.
    return MergerIdentifierEnd(AText, 0) == AText.size();
}

}  // namespace

// Recognises the statement by its opening words and fills AOut with the parts that Merged later
// puts together again. AOut may already be partly filled when the result is false, so callers must
// then drop it. Statements with equal Key can share one group; the key compares text, so a
// different spacing in the head makes another group.
bool TImportStatementMerger::Parse(const QString& AStatement, TParsed& AOut)
{
    const QStringView text(AStatement);
    static const QString insert = QStringLiteral("INSERT INTO ");
    static const QString insertIgnore = QStringLiteral("INSERT IGNORE INTO ");
    static const QString update = QStringLiteral("UPDATE ");
    static const QString del = QStringLiteral("DELETE FROM ");
    // INSERT and UPDATE are matched in upper case only, while DELETE below is matched in any case.
    if (AStatement.startsWith(insert) || AStatement.startsWith(insertIgnore)) {
        const bool ignore = AStatement.startsWith(insertIgnore);
        qsizetype i = ignore ? insertIgnore.size() : insert.size();
        i = MergerIdentifierEnd(text, i);
        if (i < 0)
            return false;
        i = MergerSkipSpaces(text, i);
        if (i >= text.size() || text.at(i) != QLatin1Char('('))
            return false;
        const qsizetype columnsEnd = text.indexOf(QLatin1Char(')'), i);
        // An empty column list lets the server number the row: left alone.
        if (columnsEnd < 0 || text.mid(i + 1, columnsEnd - i - 1).trimmed().isEmpty()
            || text.mid(i, columnsEnd - i).contains(QLatin1Char('\'')))
            return false;
        i = MergerSkipSpaces(text, columnsEnd + 1);
        // Near the end of the text mid gives a shorter piece, so the comparison fails without a
        // bounds test.
        if (text.mid(i, 6) != u"VALUES")
            return false;
        const qsizetype headEnd = i + 6;
        const qsizetype rowsStart = MergerSkipSpaces(text, headEnd);
        qsizetype at = rowsStart;
        qsizetype rowsEnd = -1;
        // Takes one or more tuples, so a statement that already carries several rows, such as
        // (1,'a'),(2,'b'), can be merged as well. A comma must be followed by another tuple.
        while (true) {
            if (at >= text.size() || text.at(at) != QLatin1Char('('))
                return false;
            const qsizetype end = MergerGroupEnd(text, at);
            if (end < 0 || !MergerOnlyLiterals(text.mid(at, end - at)))
                return false;
            rowsEnd = end;
            at = MergerSkipSpaces(text, end);
            if (at < text.size() && text.at(at) == QLatin1Char(',')) {
                at = MergerSkipSpaces(text, at + 1);
                continue;
            }
            break;
        }
        AOut.Kind = skInsert;
        // The head ends right after VALUES, as in FormOf, so an INSERT given as text and one given
        // as a row can get the same key. Merged adds the space before the rows.
        AOut.Head = AStatement.left(headEnd);
        AOut.Rows = AStatement.mid(rowsStart, rowsEnd - rowsStart);
        AOut.Tail = AStatement.mid(rowsEnd).trimmed();
        // Anything else after the rows, a closing semicolon included, makes the statement refused.
        if (!AOut.Tail.isEmpty() && !MergerOwnValuesOnDuplicateOf(AOut.Tail))
            return false;
        // With IGNORE or the checked tail a second run may meet the same row again. A plain INSERT
        // would add it twice or fail on its key.
        AOut.Idempotent = ignore || !AOut.Tail.isEmpty();
        // The leading letter keeps the kinds apart, and the 0x1F separator keeps the end of the
        // head from running into the tail.
        AOut.Key = QStringLiteral("I") + AOut.Head + QChar(0x1F) + AOut.Tail;
        return true;
    }
    // Accepts only the shape UPDATE `t` SET `a`=1,`b`='x' WHERE (`id` = 12): one table, literal
    // values and one numeric id.
    if (AStatement.startsWith(update)) {
        const qsizetype tableEnd = MergerIdentifierEnd(text, update.size());
        if (tableEnd < 0 || text.mid(tableEnd, 5) != u" SET ")
            return false;
        qsizetype i = tableEnd + 5;
        QStringList columns;
        QStringList values;
        while (true) {
            i = MergerSkipSpaces(text, i);
            const qsizetype columnEnd = MergerIdentifierEnd(text, i);
            if (columnEnd < 0)
                return false;
            columns.append(AStatement.mid(i, columnEnd - i));
            i = MergerSkipSpaces(text, columnEnd);
            if (i >= text.size() || text.at(i) != QLatin1Char('='))
                return false;
            const qsizetype valueStart = MergerSkipSpaces(text, i + 1);
            // The value runs to the next comma or WHERE outside quotes and parentheses.
            qsizetype j = valueStart;
            int depth = 0;
            bool where = false;
            for (; j < text.size(); ++j) {
                const QChar c = text.at(j);
                if (MergerIsQuote(c)) {
                    const qsizetype end = MergerLiteralEnd(text, j);
                    if (end < 0)
                        return false;
                    j = end - 1;
                } else if (c == QLatin1Char('(')) {
                    ++depth;
                } else if (c == QLatin1Char(')')) {
                    --depth;
                } else if (depth == 0 && c == QLatin1Char(',')) {
                    break;
                } else if (depth == 0 && text.mid(j, 7) == u" WHERE ") {
                    where = true;
                    break;
                }
            }
            // The end was reached without a WHERE. Such an UPDATE touches the whole table and has
            // no id to join on.
            if (j >= text.size())
                return false;
            const QString value = AStatement.mid(valueStart, j - valueStart).trimmed();
            if (value.isEmpty() || !MergerOnlyLiterals(value))
                return false;
            values.append(value);
            // j stands on the comma or on the space before WHERE, so one further is the next
            // column or the word WHERE itself.
            i = j + 1;
            if (where)
                break;
        }
        // "WHERE (`id` = 12)"
        const QStringView rest = text.mid(i).trimmed();
        if (!rest.startsWith(u"WHERE (") || !rest.endsWith(u")"))
            return false;
        // Cuts off the 7 characters of "WHERE (" and the last parenthesis. WHERE (`id` = 12) has
        // 17 characters, so 9 remain: `id` = 12.
        const QStringView condition = rest.mid(7, rest.size() - 8).trimmed();
        const qsizetype idEnd = MergerIdentifierEnd(condition, 0);
        if (idEnd < 0 || condition.mid(idEnd, 3) != u" = ")
            return false;
        // All that is left must read as one signed 64-bit number, so a further AND condition or a
        // second id makes the statement refused.
        const QStringView id = condition.mid(idEnd + 3);
        bool ok = false;
        (void)id.toLongLong(&ok);
        if (!ok)
            return false;
        AOut.Kind = skUpdate;
        // The head stops at the table name, because Merged writes the SET list anew, as a plain
        // UPDATE or as a join.
        AOut.Head = AStatement.left(tableEnd);
        AOut.Columns = columns;
        AOut.Values = values;
        AOut.IdColumn = condition.left(idEnd).toString();
        AOut.Id = id.toString();
        AOut.Idempotent = true;
        // The columns belong to the key in their order, so the values of all rows in a group line
        // up by index.
        AOut.Key = QStringLiteral("U") + AOut.Head + QChar(0x1F) + columns.join(QChar(0x1F))
            + QChar(0x1F) + AOut.IdColumn;
        return true;
    }
    if (AStatement.startsWith(del, Qt::CaseInsensitive) && !MergerNeedsItsPlace(text)) {
        AOut.Idempotent = true;
        // "... IN (12) ...": the ids of several such statements go into one
        // list; those of a "NOT IN" list would keep more rows, not fewer.
        const bool negated = AStatement.contains(QStringLiteral(" NOT IN "), Qt::CaseInsensitive)
            || AStatement.contains(QStringLiteral(" NOT IN("), Qt::CaseInsensitive);
        // Looks for the first list made up of digits, commas and spaces; a subquery or a list of
        // quoted texts is passed over. DELETE FROM `t` WHERE `id` IN (12) gives a head ending in
        // "IN (", the rows 12 and the tail ")". A lower-case "in" is not found and the statement
        // is kept verbatim.
        for (qsizetype in = negated ? -1 : AStatement.indexOf(QStringLiteral(" IN (")); in >= 0;
             in = AStatement.indexOf(QStringLiteral(" IN ("), in + 1)) {
            const qsizetype open = in + 5;
            const qsizetype close = AStatement.indexOf(QLatin1Char(')'), open);
            // No closing parenthesis, or an empty list: the statement falls through to the
            // verbatim form.
            if (close <= open)
                break;
            const QStringView ids = text.mid(open, close - open);
            if (!std::all_of(ids.begin(), ids.end(),
                    [](QChar c) { return c.isDigit() || c == u',' || c == u' '; })
                || ids.trimmed().isEmpty())
                continue;
            AOut.Kind = skDeleteIds;
            AOut.Head = AStatement.left(open);
            AOut.Rows = ids.trimmed().toString();
            AOut.Tail = AStatement.mid(close);
            // Quoted texts before the list would make the split unsafe.
            if (AOut.Head.contains(QLatin1Char('\'')) || AOut.Head.contains(QLatin1Char('"')))
                break;
            // The tail is part of the key, so id lists are joined only when the conditions after
            // them are the same too.
            AOut.Key = QStringLiteral("X") + AOut.Head + QChar(0x1F) + AOut.Tail;
            return true;
        }
        // Kind, Head and Key replace what the loop may have set before it stopped. Rows and Tail
        // can keep their contents, but a verbatim statement is carried by its Head alone.
        const qsizetype where = AStatement.indexOf(QStringLiteral(" WHERE "));
        AOut.Kind = skVerbatim;
        AOut.Head = AStatement;
        AOut.Idempotent = true;
        // Verbatim DELETEs with the same text before WHERE share a group, which only keeps them
        // together and in order; their texts are not joined.
        AOut.Key = QStringLiteral("D") + (where < 0 ? AStatement : AStatement.left(where));
        return true;
    }
    return false;
}

// Reads every statement before anything is added, so one refused statement leaves the groups
// untouched. With AIdempotentOnly a plain INSERT refuses the whole record.
TImportStatementMerger::TAddResult TImportStatementMerger::Add(
    const QStringList& AStatements, bool AIdempotentOnly)
{
    QList<TParsed> parsed;
    parsed.reserve(AStatements.size());
    for (const QString& statement : AStatements) {
        TParsed p;
        if (!Parse(statement, p) || (AIdempotentOnly && !p.Idempotent))
            return arUnmergeable;
        parsed.append(std::move(p));
    }
    return AddParsed(parsed);
}

// Builds the same TParsed from a row's parts that Parse would read from the finished text, so
// records given either way can meet in one group.
bool TImportStatementMerger::FromRow(const TRow& ARow, TParsed& AOut)
{
    if (ARow.Columns.isEmpty() || ARow.Columns.size() != ARow.Values.size()
        || (ARow.Kind != TRow::rkInsert && ARow.Kind != TRow::rkUpdate))
        return false;
    // The table and columns are checked once for the rows of their form.
    const TRowForm& form = FormOf(ARow);
    if (!form.Plain)
        return false;
    if (ARow.Kind == TRow::rkInsert) {
        QString rows;
        // Two parentheses, and a comma counted for each value. For 12 and 'a' this reserves 2+3+4
        // = 9, one more than (12,'a') takes.
        qsizetype size = 2;
        for (const QString& value : ARow.Values)
            size += value.size() + 1;
        rows.reserve(size);
        rows += u'(';
        for (qsizetype v = 0; v < ARow.Values.size(); ++v) {
            if (v > 0)
                rows += u',';
            rows += ARow.Values.at(v);
        }
        rows += u')';
        // The joined text must be a single tuple. A value like 1),(2 would give (1),(2), whose
        // first group closes at 3 of 7 characters, and is refused.
        if (MergerGroupEnd(rows, 0) != rows.size() || !MergerOnlyLiterals(rows))
            return false;
        AOut.Kind = skInsert;
        AOut.Head = form.Head;
        AOut.Tail = form.Tail;
        AOut.Key = form.Key;
        AOut.Rows = std::move(rows);
        AOut.Idempotent = ARow.OnDuplicateKeyUpdate;
        return true;
    }
    bool ok = false;
    (void)QStringView(ARow.Id).toLongLong(&ok);
    // The id is written into the statement without quotes, so it has to be a number.
    if (!ok)
        return false;
    for (const QString& value : ARow.Values)
        if (!MergerOneSetValue(value))
            return false;
    AOut.Kind = skUpdate;
    AOut.Head = form.Head;
    AOut.Columns = ARow.Columns;
    // Trimmed as in Parse, because Merged compares values as text to find the columns that are
    // equal in every row.
    AOut.Values.reserve(ARow.Values.size());
    for (const QString& value : ARow.Values)
        AOut.Values.append(value.trimmed());
    AOut.IdColumn = ARow.IdColumn;
    AOut.Id = ARow.Id;
    AOut.Idempotent = true;
    AOut.Key = form.Key;
    return true;
}

// Returns the remembered head, tail and key for rows of this table and column list, making them on
// first use. The reference points into FRowForms and holds only until the next call, which may
// remove or append an entry.
const TImportStatementMerger::TRowForm& TImportStatementMerger::FormOf(const TRow& ARow)
{
    const bool insert = ARow.Kind == TRow::rkInsert;
    // The id column plays no part in an INSERT's form, nor the OnDuplicateKeyUpdate flag in an
    // UPDATE's, so a difference there does not create a second form.
    for (const TRowForm& known : FRowForms)
        if (known.Kind == ARow.Kind && known.Table == ARow.Table
            && (insert ? known.OnDuplicate == ARow.OnDuplicateKeyUpdate
                       : known.IdColumn == ARow.IdColumn)
            && known.Columns == ARow.Columns)
            return known;
    // A handful of tables a run; a new form takes the place of the oldest.
    if (FRowForms.size() >= 8)
        FRowForms.removeFirst();
    TRowForm made;
    made.Kind = ARow.Kind;
    made.Table = ARow.Table;
    made.Columns = ARow.Columns;
    // Back-quoted once each, and no column that could end its list early.
    made.Plain = MergerPlainIdentifier(ARow.Table) && !ARow.Columns.isEmpty()
        && std::all_of(ARow.Columns.cbegin(), ARow.Columns.cend(),
            [](const QString& AColumn) {
                return MergerPlainIdentifier(AColumn) && !AColumn.contains(QLatin1Char(','))
                    && !AColumn.contains(QLatin1Char(')')) && !AColumn.contains(QLatin1Char('\''));
            })
        && (insert || MergerPlainIdentifier(ARow.IdColumn));
    if (insert) {
        made.OnDuplicate = ARow.OnDuplicateKeyUpdate;
        // Must stay character for character what Parse cuts from such a statement, or one table's
        // rows would be split over two groups.
        made.Head = QStringLiteral("INSERT INTO ") + ARow.Table + QStringLiteral(" (")
            + ARow.Columns.join(u',') + QStringLiteral(") VALUES");
        if (ARow.OnDuplicateKeyUpdate) {
            QStringList items;
            items.reserve(ARow.Columns.size());
            for (const QString& column : ARow.Columns)
                items.append(column + QStringLiteral("=VALUES(") + column + u')');
            made.Tail = QStringLiteral("ON DUPLICATE KEY UPDATE ") + items.join(u',');
        }
        made.Key = QStringLiteral("I") + made.Head + QChar(0x1F) + made.Tail;
    } else {
        made.IdColumn = ARow.IdColumn;
        made.Head = QStringLiteral("UPDATE ") + ARow.Table;
        // The same layout as the UPDATE key in Parse; the two have to be changed together.
        made.Key = QStringLiteral("U") + made.Head + QChar(0x1F) + ARow.Columns.join(QChar(0x1F))
            + QChar(0x1F) + ARow.IdColumn;
    }
    // A form that is not plain is remembered as well, so later rows of it are refused without
    // checking the names again.
    FRowForms.append(std::move(made));
    return FRowForms.last();
}

TImportStatementMerger::TAddResult TImportStatementMerger::AddRows(
    const QList<TRow>& ARows, bool AIdempotentOnly)
{
    QList<TParsed> parsed;
    parsed.reserve(ARows.size());
    for (const TRow& row : ARows) {
        TParsed p;
        // A row that brings a finished text is parsed; the others are built from their parts. As
        // in Add, nothing is added until all have been read.
        const bool read = row.Text.isEmpty() ? FromRow(row, p) : Parse(row.Text, p);
        if (!read || (AIdempotentOnly && !p.Idempotent))
            return arUnmergeable;
        parsed.append(std::move(p));
    }
    return AddParsed(parsed);
}

// Runs in two passes: the first only works out group numbers and looks for conflicts, the second
// moves the data in. A refusal therefore changes neither the groups nor AParsed. arUnmergeable is
// returned while no record has been taken, when the cause can only lie in the record itself. With
// arConflict the record may still fit once the groups are cleared.
TImportStatementMerger::TAddResult TImportStatementMerger::AddParsed(QList<TParsed>& AParsed)
{
    // The groups in the order the records before gave them; groups new to
    // this record come after them, in its order.
    QHash<QString, int> added;
    int next = int(FGroups.size());
    int last = -1;
    QList<int> indexes;
    indexes.reserve(AParsed.size());
    for (const TParsed& p : AParsed) {
        int index = FGroupOfKey.value(p.Key, -1);
        if (index < 0) {
            index = added.value(p.Key, -1);
            if (index < 0) {
                index = next++;
                added.insert(p.Key, index);
            }
        }
        // Groups are run in number order, so a record's own statements must not go backwards. With
        // groups A = 0 and B = 1, a record of A, then a new C twice gives 0, 2, 2 and fits; one of
        // B, then A gives 1, 0 and would have its A run before its B.
        if (index < last)
            return FRecords == 0 ? arUnmergeable : arConflict;
        last = index;
        indexes.append(index);
    }
    // An UPDATE of a record that an earlier one of the group updates already
    // must follow it: one joined statement would apply either of them.
    // The record's own statements are few: its earlier UPDATEs of the group
    // are looked through rather than kept in a set made for each record.
    for (qsizetype s = 0; s < AParsed.size(); ++s) {
        const TParsed& p = AParsed.at(s);
        if (p.Kind != skUpdate)
            continue;
        const int index = indexes.at(s);
        // A group that this record would create has no ids yet, hence the size test before the
        // lookup.
        bool again = index < FGroups.size() && FGroups.at(index).Ids.contains(p.Id);
        for (qsizetype e = 0; !again && e < s; ++e)
            again = AParsed.at(e).Kind == skUpdate && indexes.at(e) == index
                && AParsed.at(e).Id == p.Id;
        if (again)
            return FRecords == 0 ? arUnmergeable : arConflict;
    }
    for (qsizetype s = 0; s < AParsed.size(); ++s) {
        const int index = indexes.at(s);
        TParsed& p = AParsed[s];
        if (index >= FGroups.size()) {
            // New numbers were handed out one after another and never go backwards, so this append
            // lands exactly at index. First is a copy and must be taken before the switch moves
            // parts out of p.
            FGroups.append(TGroup{p, {}, {}, {}, 0});
            FGroupOfKey.insert(p.Key, index);
        }
        TGroup& group = FGroups[index];
        switch (p.Kind) {
        case skInsert:
            group.Rows.append(std::move(p.Rows));
            break;
        case skUpdate:
            // The id goes into the set before the next line moves it away. Rows and Values grow
            // together here: entry r of both belongs to the same UPDATE.
            group.Ids.insert(p.Id);
            group.Rows.append(std::move(p.Id));
            group.Values.append(std::move(p.Values));
            break;
        case skDeleteIds:
            group.Rows.append(std::move(p.Rows));
            break;
        case skVerbatim:
            group.Rows.append(std::move(p.Head));
            break;
        }
        // Counts statements, not rows: an INSERT that brings three tuples adds one.
        ++group.Count;
    }
    ++FRecords;
    return arAdded;
}

// ANumber has two digits each for the second and third part, as the overload below builds it:
// 100303 is 10.3.3.
bool TImportStatementMerger::SupportsRowConstructors(const QString& AVersion, unsigned long ANumber)
{
    // MySQL 8 has them too, but written "VALUES ROW(..)".
    return AVersion.contains(QLatin1String("mariadb"), Qt::CaseInsensitive) && ANumber >= 100303;
}

bool TImportStatementMerger::SupportsRowConstructors(const QString& AVersion)
{
    // "10.11.6-MariaDB-0+deb12u1"; a replication handshake's "5.5.5-" in
    // front of MariaDB's own number is passed over.
    QStringView text = QStringView(AVersion).trimmed();
    // 5.5.5-10.6.12-MariaDB is read from 10.6.12 on and gives 100612. Left in place, the prefix
    // would give 50505, which is below the limit.
    if (text.startsWith(u"5.5.5-") && text.contains(u"mariadb", Qt::CaseInsensitive))
        text = text.mid(6);
    // Each part shifts the number by two digits: 10.11.6 goes 10, 1011, 101106.
    unsigned long number = 0;
    int parts = 0;
    qsizetype i = 0;
    while (parts < 3 && i < text.size() && text.at(i).isDigit()) {
        unsigned long part = 0;
        // Reading stops once a part reaches 1000, which keeps the number from overflowing on a
        // long run of digits.
        for (; i < text.size() && text.at(i).isDigit() && part < 1000; ++i)
            part = part * 10 + unsigned(text.at(i).digitValue());
        number = number * 100 + part;
        ++parts;
        if (i < text.size() && text.at(i) == u'.')
            ++i;
        else
            break;
    }
    // Missing parts count as zero, so 10.11 becomes 101100. A text without a leading digit gives 0
    // and so no support.
    for (; parts < 3; ++parts)
        number *= 100;
    return SupportsRowConstructors(AVersion, number);
}

// Turns a list of ids into ranges and a remainder: 5,1,2,3,9,3 on `id` gives (`id` BETWEEN 1 AND 3
// OR `id` IN (5,9)). An empty list or an entry that is not a number gives an empty string, which
// tells Merged to write its ordinary form.
QString TImportStatementMerger::KeyRangeCondition(const QString& AColumn, const QStringList& AIds)
{
    std::vector<qint64> ids;
    ids.reserve(size_t(AIds.size()));
    for (const QString& text : AIds) {
        bool ok = false;
        const qint64 id = QStringView(text).trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        ids.push_back(id);
    }
    if (ids.empty())
        return {};
    // The run search below compares neighbours for a difference of exactly one, so the ids must be
    // sorted and a repeated id would cut a run in two.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList parts;
    QStringList singles;
    for (size_t i = 0; i < ids.size();) {
        size_t j = i;
        // The test against the maximum comes before the addition, since adding one to the largest
        // qint64 would overflow.
        while (j + 1 < ids.size() && ids[j] < std::numeric_limits<qint64>::max()
            && ids[j + 1] == ids[j] + 1)
            ++j;
        // Two ids read as quickly from a list.
        if (j - i >= 2) {
            parts.append(AColumn + QStringLiteral(" BETWEEN ") + QString::number(ids[i])
                + QStringLiteral(" AND ") + QString::number(ids[j]));
        } else {
            // Runs of one or two ids from the whole list are gathered here into a single IN list.
            for (size_t k = i; k <= j; ++k)
                singles.append(QString::number(ids[k]));
        }
        i = j + 1;
    }
    if (!singles.isEmpty())
        parts.append(AColumn + QStringLiteral(" IN (") + singles.join(u',') + u')');
    // The outer parentheses hold the ORs together when the caller's text goes on with AND.
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

namespace {

// The id column that "... col IN (" ends with, when it is one of the shop's
// id columns (`id` or a name ending in `_id`, back-quoted or not): where it
// starts in AHead, -1 otherwise.
qsizetype MergerIdListColumnStart(const QString& AHead)
{
    static const QString in = QStringLiteral(" IN (");
    if (!AHead.endsWith(in))
        return -1;
    const qsizetype end = AHead.size() - in.size();
    // Walks back over ASCII letters, digits, underscores and back-quotes to where the name starts.
    qsizetype start = end;
    while (start > 0) {
        const QChar c = AHead.at(start - 1);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'`')
            break;
        --start;
    }
    // The name must follow a space or a parenthesis. For `t`.`id` the walk stops at the dot, so
    // qualified names are refused.
    if (start == 0 || (AHead.at(start - 1) != u' ' && AHead.at(start - 1) != u'('))
        return -1;
    QStringView name = QStringView(AHead).mid(start, end - start);
    if (name.size() >= 2 && name.startsWith(u'`') && name.endsWith(u'`'))
        name = name.mid(1, name.size() - 2);
    // A back-quote still left here means the name was not enclosed as a whole.
    if (name.contains(u'`'))
        return -1;
    const bool idColumn = name.compare(u"id", Qt::CaseInsensitive) == 0
        || (name.size() > 3 && name.endsWith(u"_id", Qt::CaseInsensitive));
    return idColumn ? start : -1;
}

}  // namespace

// Writes a group as one statement, by the kind of its first member. Verbatim groups must not be
// passed in: they have no case here and would fall through to the UPDATE form.
QString TImportStatementMerger::Merged(const TGroup& AGroup) const
{
    const TParsed& first = AGroup.First;
    if (first.Kind == skDeleteIds) {
        const qsizetype column = FKeyRanges ? MergerIdListColumnStart(first.Head) : -1;
        if (column >= 0 && first.Tail.startsWith(u')')) {
            QStringList ids;
            // An entry of Rows may itself hold several ids, such as 12, 13, so each is split;
            // KeyRangeCondition trims the spaces.
            for (const QString& list : AGroup.Rows)
                ids += list.split(u',');
            // The 5 is the length of " IN (", so the column name alone is passed on.
            const QString condition =
                KeyRangeCondition(first.Head.mid(column, first.Head.size() - 5 - column), ids);
            // The condition brings its own parentheses, so the tail's first one is dropped: `id`
            // IN (1,2,3) becomes (`id` BETWEEN 1 AND 3). If no condition could be made, the plain
            // list below is used.
            if (!condition.isEmpty())
                return first.Head.left(column) + condition + first.Tail.mid(1);
        }
        return first.Head + AGroup.Rows.join(u',') + first.Tail;
    }
    if (first.Kind == skInsert)
        return first.Head + u' ' + AGroup.Rows.join(u',')
            + (first.Tail.isEmpty() ? QString() : u' ' + first.Tail);
    // The UPDATE joined to the rows' ids and values; a value that is the
    // same in every row stays in the SET list.
    const qsizetype columns = first.Columns.size();
    QList<bool> constant(columns, true);
    // Compared as text, so 5 and '5' count as different and the column goes into the joined rows.
    for (const QStringList& values : AGroup.Values)
        for (qsizetype c = 0; c < columns; ++c)
            if (constant.at(c) && values.at(c) != AGroup.Values.first().at(c))
                constant[c] = false;
    // A single row needs no join and is written back in the shape that Parse reads.
    if (AGroup.Count == 1) {
        QStringList sets;
        for (qsizetype c = 0; c < columns; ++c)
            sets.append(first.Columns.at(c) + u'=' + AGroup.Values.first().at(c));
        return first.Head + QStringLiteral(" SET ") + sets.join(u',') + QStringLiteral(" WHERE (")
            + first.IdColumn + QStringLiteral(" = ") + AGroup.Rows.first() + u')';
    }
    // The first row names the columns; the others follow as a SELECT each,
    // or as the tuples of one table value constructor.
    QString rows;
    // Only an estimate for the reservation; a low one costs another allocation and does not change
    // the text.
    qsizetype size = 0;
    for (qsizetype r = 0; r < AGroup.Rows.size(); ++r) {
        size += AGroup.Rows.at(r).size() + 24;
        for (qsizetype c = 0; c < columns; ++c)
            size += constant.at(c) ? 0 : AGroup.Values.at(r).at(c).size() + 1;
    }
    rows.reserve(size);
    // For ids 12 and 13 with `a` 1 and 2 and `b` 'x' in both, this gives SELECT 12 AS tb_k,1 AS
    // tb_c0 UNION ALL SELECT 13,2, or with row constructors the same first SELECT and then UNION
    // ALL VALUES (13,2).
    for (qsizetype r = 0; r < AGroup.Rows.size(); ++r) {
        if (r == 0)
            rows += QStringLiteral("SELECT ");
        else if (!FRowConstructors)
            rows += QStringLiteral(" UNION ALL SELECT ");
        else
            rows += r == 1 ? QStringLiteral(" UNION ALL VALUES (") : QStringLiteral(",(");
        rows += AGroup.Rows.at(r);
        if (r == 0)
            rows += QStringLiteral(" AS tb_k");
        for (qsizetype c = 0; c < columns; ++c) {
            if (constant.at(c))
                continue;
            rows += u',';
            rows += AGroup.Values.at(r).at(c);
            // The number is the column's index in the whole list, so constant columns leave gaps.
            // The SET list below uses the same index and finds its column by it.
            if (r == 0)
                rows += QStringLiteral(" AS tb_c") + QString::number(c);
        }
        if (r > 0 && FRowConstructors)
            rows += u')';
    }
    // In the example above this becomes tb_u.`a`=tb_v.tb_c0,tb_u.`b`='x'.
    QStringList sets;
    for (qsizetype c = 0; c < columns; ++c)
        sets.append(QStringLiteral("tb_u.") + first.Columns.at(c) + u'='
            + (constant.at(c) ? AGroup.Values.first().at(c)
                              : QStringLiteral("tb_v.tb_c") + QString::number(c)));
    // Repeats the joined ids as a condition on the table itself, which leaves the set of updated
    // rows the same. STRAIGHT_JOIN makes the server read the table before the derived rows, so the
    // ranges can serve to find its rows by key.
    const QString ranges = FKeyRanges
        ? KeyRangeCondition(QStringLiteral("tb_u.") + first.IdColumn, AGroup.Rows)
        : QString();
    if (!ranges.isEmpty())
        return first.Head + QStringLiteral(" AS tb_u STRAIGHT_JOIN (") + rows
            + QStringLiteral(") AS tb_v ON tb_u.") + first.IdColumn
            + QStringLiteral(" = tb_v.tb_k SET ") + sets.join(u',') + QStringLiteral(" WHERE ")
            + ranges;
    return first.Head + QStringLiteral(" AS tb_u JOIN (") + rows
        + QStringLiteral(") AS tb_v ON tb_u.") + first.IdColumn
        + QStringLiteral(" = tb_v.tb_k SET ") + sets.join(u',');
}

// The order of the groups must be kept, as AddParsed accepted the records on the strength of it. A
// verbatim group gives each of its texts, any other group one statement.
QStringList TImportStatementMerger::Statements() const
{
    QStringList result;
    for (const TGroup& group : FGroups) {
        if (group.First.Kind == skVerbatim)
            result += group.Rows;
        else
            result.append(Merged(group));
    }
    return result;
}

// Splits an INSERT of exactly one row into its column names and the SQL texts of its values, with
// quotes kept. The lists may already be filled when the result is false, so they count only on
// true.
bool TImportStatementMerger::InsertedValues(
    const QString& AStatement, QStringList& AColumns, QStringList& AValues)
{
    TParsed parsed;
    if (!Parse(AStatement, parsed) || parsed.Kind != skInsert)
        return false;
    const QStringView rows(parsed.Rows);
    // With several tuples the first closes before the end of the text, and the statement is
    // refused.
    if (MergerGroupEnd(rows, 0) != rows.size())
        return false;
    const qsizetype open = parsed.Head.indexOf(QLatin1Char('('));
    const qsizetype close = parsed.Head.indexOf(QLatin1Char(')'), open);
    AColumns = parsed.Head.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    for (QString& column : AColumns)
        column = column.trimmed();
    // The values run to the next comma outside quotes and parentheses.
    AValues.clear();
    const QStringView inner = rows.mid(1, rows.size() - 2);
    qsizetype start = 0;
    int depth = 0;
    // Runs one step past the end so that the last value, which no comma follows, is added too. For
    // 1,'a,b' the comma at 1 ends the first value, the quoted text is jumped over, and the step at
    // 7 adds 'a,b'.
    for (qsizetype i = 0; i <= inner.size(); ++i) {
        if (i < inner.size()) {
            const QChar c = inner.at(i);
            if (MergerIsQuote(c)) {
                const qsizetype end = MergerLiteralEnd(inner, i);
                if (end < 0)
                    return false;
                i = end - 1;
                continue;
            }
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            if (depth != 0 || c != QLatin1Char(','))
                continue;
        }
        AValues.append(inner.mid(start, i - start).trimmed().toString());
        start = i + 1;
    }
    // A row with more or fewer values than columns is reported as a failure.
    return AValues.size() == AColumns.size();
}

void TImportStatementMerger::Clear()
{
    // The groups and the map go together, since the map holds indexes into the list. FRowForms
    // stays, because a form depends only on the table and columns and not on the batch.
    FGroups.clear();
    FGroupOfKey.clear();
    FRecords = 0;
}

}  // namespace tb
