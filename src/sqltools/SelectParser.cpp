/*
 * Reads the text of one SELECT statement into a TSelectStatement, or answers with an error message
 * and its position. The reader's constructor first turns the whole text into a list of significant
 * tokens, sets the block comments aside by the gap they stand in, and pairs the parentheses. After
 * that a recursive descent moves one shared index over the tokens: statement, part, query, then
 * select items, tables and clauses. Expressions are not parsed: their end is found by scanning for
 * a word or symbol that cannot belong to them, and the source text between is copied. A syntax
 * error at any depth is thrown as one local exception type, which parseSelect turns into the
 * result's error.
 */
#include "sqltools/SelectParser.h"

#include "foundation/Exception.h"
#include "platform/sql/SqlTokenizer.h"
#include "sqltools/SelectSyntax.h"

#include <QtCore/QSet>

namespace tb {

namespace {

// Ends the reading: where and why.
class ESelectSyntaxError : public Exception {
public:
    // The position is an index into the text given to parseSelect, in QChar units, with a leading
    // byte-order mark counted.
    ESelectSyntaxError(const QString& message, qsizetype position)
        : Exception(message), position_(position)
    {
    }
    qsizetype position() const { return position_; }

private:
    qsizetype position_;
};

bool IsSelectIntervalUnit(QStringView word)
{
    // Built once, at the first call. The word is upper-cased before the lookup, so "day" and "DAY"
    // are the same unit. These words can also serve as plain names, which is why
    // endsWithImplicitAlias looks for an INTERVAL before it refuses one.
    static const QSet<QString> units = {QStringLiteral("MICROSECOND"), QStringLiteral("SECOND"),
        QStringLiteral("MINUTE"), QStringLiteral("HOUR"), QStringLiteral("DAY"),
        QStringLiteral("WEEK"), QStringLiteral("MONTH"), QStringLiteral("QUARTER"),
        QStringLiteral("YEAR")};
    return units.contains(word.toString().toUpper());
}

// Reserved words that end a value, so that a name after them is an alias
// ("CASE ... END total", "NULL n").
bool IsSelectValueWord(QStringView word)
{
    static const QSet<QString> words = {QStringLiteral("NULL"), QStringLiteral("TRUE"),
        QStringLiteral("FALSE"), QStringLiteral("END"), QStringLiteral("CURRENT_DATE"),
        QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP"),
        QStringLiteral("CURRENT_USER"), QStringLiteral("LOCALTIME"),
        QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("UTC_DATE"), QStringLiteral("UTC_TIME"),
        QStringLiteral("UTC_TIMESTAMP")};
    return words.contains(word.toString().toUpper());
}

// Reads one statement over the significant tokens of the text. Every
// reading function starts at i_ and leaves i_ after what it read; end_ is
// the end of the tokens that belong to the part being read (the closing
// parenthesis of "(SELECT ...)").
class TSelectReader {
public:
    // Does all the work that needs the whole text: after it the reading functions can rely on
    // closed tokens and on a partner for each "(". A reader serves one readStatement call, since
    // i_ is not set back. Only a view of the text is kept, so the text must outlive the reader.
    TSelectReader(QStringView text, TSqlLexOptions options) : text_(text), options_(options)
    {
        qsizetype offset = 0;
        if (text.startsWith(QChar(0xFEFF)))
            offset = 1;  // a byte-order mark left from a file
        // The tokenizer sees the text without the byte-order mark and counts from there. The
        // offset added to each position below makes it fit text_, which still has the mark;
        // without it span would cut one character too early.
        TSqlTokenizer tokenizer(text.sliced(offset), options);
        TSqlToken token;
        // The gap before the first token. One more is opened after each token, so gaps_ has one
        // entry more than t_ and gaps_[t_.size()] is valid, which span needs when it reads up to
        // the end.
        gaps_.append(QList<TSqlToken>());
        while (tokenizer.next(token)) {
            token.position += offset;
            // An unclosed string, quoted name or comment swallows the rest of the text, so the
            // error points at where it opens rather than at the end.
            if (!token.closed) {
                const QString what = token.kind == TSqlTokenKind::String ? QStringLiteral("String")
                    : token.kind == TSqlTokenKind::QuotedIdentifier ? QStringLiteral("Quoted name")
                                                                    : QStringLiteral("Comment");
                throw ESelectSyntaxError(what + QStringLiteral(" not closed"), token.position);
            }
            if (!token.isBlankOrComment()) {
                t_.append(token);
                gaps_.append(QList<TSqlToken>());
            } else if (token.kind == TSqlTokenKind::BlockComment) {
                // Line comments are dropped here. They survive only inside a span, where the text
                // between two tokens is copied whole.
                gaps_.last().append(token);
            }
        }
        // Pairs the parentheses with a stack, innermost first. In "f(g(x))" the tokens are
        // numbered 0 to 6: the ")" at 5 takes the "(" at 3 and the one at 6 takes the "(" at 1.
        // Entries of other tokens stay -1, so match_ may be read only at a "(".
        match_.resize(t_.size(), -1);
        QList<qsizetype> open;
        for (qsizetype i = 0; i < t_.size(); ++i) {
            if (t_[i].isSymbol('(')) {
                open.append(i);
            } else if (t_[i].isSymbol(')')) {
                if (open.isEmpty())
                    throw ESelectSyntaxError(QStringLiteral("Unexpected \")\""), t_[i].position);
                match_[open.takeLast()] = i;
            }
        }
        // The stack's top is the "(" opened last among those still open: for "(a (b" the error
        // points at the second one.
        if (!open.isEmpty())
            throw ESelectSyntaxError(QStringLiteral("\"(\" not closed"), t_[open.last()].position);
        end_ = t_.size();
    }

    // Reads the WITH clause, the parts with their UNION words, the ORDER BY and LIMIT of the
    // whole, and an optional ";". Whatever is left after that is an error, so a successful result
    // covers the entire text.
    TSelectStatement readStatement()
    {
        TSelectStatement s;
        // A text that is empty or holds only blanks and comments is no error: it gives a statement
        // with one empty part.
        if (t_.isEmpty())
            return s;
        if (word(0, "WITH")) {
            ++i_;
            const qsizetype start = i_;
            // Looks for the main query without parsing the CTEs. Parentheses are jumped over
            // whole, so the SELECT inside a CTE does not count. In "c AS (SELECT 1) SELECT * FROM
            // c" the jump from "(" lands on the second SELECT, and `with` becomes "c AS (SELECT
            // 1)".
            while (i_ < end_ && !word(0, "SELECT")) {
                // the main query in parentheses follows the last ")" of a CTE
                if (symbol(0, '(') && i_ > start && t_[i_ - 1].isSymbol(')'))
                    break;
                i_ = symbol(0, '(') ? match_[i_] + 1 : i_ + 1;
            }
            // The first case is a WITH directly before SELECT, the second a WITH clause that no
            // query follows.
            if (i_ == start || i_ >= end_)
                fail(QStringLiteral("SELECT expected"));
            s.with = span(start, i_);
        }
        s.parts.front().query = readPart();
        while (word(0, "UNION")) {
            const TSelectQuery& before = s.parts.back().query;
            // Must be checked before i_ passes UNION, so that the error points at that word. The
            // reference `before` must not be used after the append below, which can move the
            // parts.
            if (!before.parenthesized && (!before.orderBy.isEmpty() || !before.limit.isEmpty()))
                fail(QStringLiteral(
                    "A SELECT with ORDER BY or LIMIT before UNION must be in parentheses"));
            ++i_;
            TSelectPart part;
            if (word(0, "ALL")) {
                part.unionKind = TSelectUnionKind::UnionAll;
                ++i_;
            } else if (word(0, "DISTINCT")) {
                part.unionKind = TSelectUnionKind::UnionDistinct;
                ++i_;
            }
            part.query = readPart();
            s.parts.append(part);
        }
        // readQuery stops at these words without complaint, so that the user gets this message
        // instead of a plain "Unexpected".
        if (word(0, "EXCEPT") || word(0, "INTERSECT") || word(0, "MINUS"))
            fail(QStringLiteral("%1 cannot be resolved").arg(quoted(i_)));
        TSelectQuery& last = s.parts.back().query;
        // readQuery has put these clauses into the last part, as it cannot know that it reads a
        // union. For "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 LIMIT 3" the "1" and the
        // "3" move from the second part to the statement, and the part's own fields become empty.
        if (s.parts.size() > 1 && !last.parenthesized) {
            // after the last SELECT of a union they sort and cut the union
            s.orderBy = std::exchange(last.orderBy, QString());
            s.limit = std::exchange(last.limit, QString());
        }
        // After a closing parenthesis no readQuery has looked at these clauses yet. This holds for
        // a single "(SELECT ...) LIMIT 5" too: the limit goes to the statement, not to the query.
        if (last.parenthesized) {
            s.orderBy = readClause("ORDER", true);
            s.limit = readClause("LIMIT", false);
        }
        if (symbol(0, ';'))
            ++i_;
        // A query has been read by now, so i_ is at least 1 and the token before it exists.
        // "SELECT 1; SELECT 2" gets the message about a second statement, while leftovers with no
        // ";" before them are merely unexpected.
        if (i_ < t_.size()) {
            if (t_[i_ - 1].isSymbol(';'))
                fail(QStringLiteral("Only one statement can be resolved: a second begins with %1")
                         .arg(quoted(i_)));
            unexpected();
        }
        return s;
    }

private:
    // k counts from i_, not from the start of the tokens, and this goes for word, symbol,
    // isClauseEnd, isJoinStart and nameAt as well. Past end_ the answer is null, so these tests
    // simply fail at the end of a parenthesised part and looking ahead needs no check of its own.
    const TSqlToken* at(qsizetype k) const { return i_ + k < end_ ? &t_[i_ + k] : nullptr; }
    bool word(qsizetype k, const char* w) const
    {
        const TSqlToken* t = at(k);
        return t && t->isWord(QLatin1String(w));
    }
    bool symbol(qsizetype k, char c) const
    {
        const TSqlToken* t = at(k);
        return t && t->isSymbol(c);
    }
    // The text of tokens from .. to - 1, with what lies between them and
    // the block comments right before and after them (the report macros
    // such as "/*PRODUCTS_ID_LIST*/" are such comments). A line comment at
    // an edge stays out: the generator writes more on the same line.
    QString span(qsizetype from, qsizetype to) const
    {
        // An empty range gives an empty string, even with a comment in its gap. Clauses and lists
        // that are absent rely on this: a query without modifiers gets empty `modifiers`, and a
        // comment after SELECT goes to the first item.
        if (to <= from)
            return {};
        qsizetype a = t_[from].position;
        qsizetype b = t_[to - 1].position + t_[to - 1].text.size();
        if (!gaps_[from].isEmpty())
            a = gaps_[from].front().position;
        if (!gaps_[to].isEmpty())
            b = gaps_[to].back().position + gaps_[to].back().text.size();
        return text_.sliced(a, b - a).toString();
    }
    // Takes an absolute token index, unlike word and symbol. The cut at 40 characters keeps a long
    // string literal from filling the error message.
    QString quoted(qsizetype k) const
    {
        if (k >= t_.size())
            return QStringLiteral("the end of the text");
        QString s = t_[k].text.toString();
        if (s.size() > 40)
            s = s.left(40) + QStringLiteral("...");
        return u'"' + s + u'"';
    }
    // Past the last token the error is placed at the end of the text.
    qsizetype positionOf(qsizetype k) const
    {
        return k < t_.size() ? t_[k].position : text_.size();
    }
    // The error is reported at i_. A caller that has found the culprit elsewhere must set i_ to it
    // before calling this, unexpected or expected, as readItem does.
    [[noreturn]] void fail(const QString& message) const
    {
        throw ESelectSyntaxError(message, positionOf(i_));
    }
    [[noreturn]] void unexpected() const
    {
        fail(i_ < t_.size() ? QStringLiteral("Unexpected %1").arg(quoted(i_))
                            : QStringLiteral("Unexpected end of the text"));
    }
    [[noreturn]] void expected(const QString& what) const
    {
        fail(QStringLiteral("%1 expected, found %2").arg(what, quoted(i_)));
    }

    // A word that ends the clause being read, at the top level of a part.
    bool isClauseEnd(qsizetype k) const
    {
        const TSqlToken* t = at(k);
        if (!t)
            return true;
        if (t->isSymbol(';') || t->isSymbol(')'))
            return true;
        // A back-quoted name is not a Word token, so a column called `from` does not end the
        // clause.
        if (t->kind != TSqlTokenKind::Word)
            return false;
        // These words end a clause on their own. The ones tested after the loop count only
        // together with the words that follow them, so that a column named window in "window + 1"
        // stays part of its expression.
        static const char* const ends[] = {"FROM", "WHERE", "HAVING", "LIMIT", "PROCEDURE", "INTO",
            "UNION", "EXCEPT", "INTERSECT"};
        for (const char* e : ends)
            if (t->isWord(QLatin1String(e)))
                return true;
        if (t->isWord(QLatin1String("GROUP")) || t->isWord(QLatin1String("ORDER")))
            return word(k + 1, "BY");
        if (t->isWord(QLatin1String("FOR")))
            return word(k + 1, "UPDATE") || word(k + 1, "SHARE");
        if (t->isWord(QLatin1String("LOCK")))
            return word(k + 1, "IN");
        // The window's name stands between the two words, as in "WINDOW w AS (...)", hence k + 2.
        if (t->isWord(QLatin1String("WINDOW")))
            return word(k + 2, "AS");
        return false;
    }
    // A word that begins a join, after a FROM table.
    bool isJoinStart(qsizetype k) const
    {
        const TSqlToken* t = at(k);
        if (!t)
            return false;
        if (t->isSymbol(','))
            return true;
        if (t->isWord(QLatin1String("LEFT")) || t->isWord(QLatin1String("RIGHT")))
            return !symbol(k + 1, '(');  // LEFT(...) is the function
        static const char* const starts[] = {
            "JOIN", "INNER", "CROSS", "STRAIGHT_JOIN", "NATURAL", "ON", "USING"};
        for (const char* s : starts)
            if (t->isWord(QLatin1String(s)))
                return true;
        return false;
    }
    // The index of the first token from i_ on where the expression ends.
    qsizetype scanExpression(bool stopAtComma, bool inFrom) const
    {
        qsizetype k = 0;
        for (;;) {
            const TSqlToken* t = at(k);
            if (!t || isClauseEnd(k))
                break;
            if (t->isSymbol('(')) {
                // Jumps behind the matching ")", so commas, FROM or JOIN in a sub-query or in
                // function arguments do not end the expression. match_ holds absolute indexes and
                // k is relative: with i_ = 4 and a "(" at 5 closed at 9, k goes from 1 to 6, which
                // is token 10.
                k = match_[i_ + k] + 1 - i_;
                continue;
            }
            // With inFrom a comma ends the expression even when stopAtComma is false, because
            // isJoinStart counts it as the start of the next table.
            if ((stopAtComma && t->isSymbol(',')) || (inFrom && isJoinStart(k)))
                break;
            ++k;
        }
        return i_ + k;
    }
    QString readExpression(const QString& what, bool stopAtComma, bool inFrom)
    {
        const qsizetype e = scanExpression(stopAtComma, inFrom);
        // Checked before i_ moves, so the message names the token found in place of the
        // expression.
        if (e == i_)
            expected(what);
        const QString r = span(i_, e);
        i_ = e;
        return r;
    }
    // A clause that begins with the keyword (and BY when byFollows); empty
    // when the part does not have it.
    QString readClause(const char* keyword, bool byFollows)
    {
        if (!word(0, keyword) || (byFollows && !word(1, "BY")))
            return {};
        // The keyword is skipped before the text is taken, so the model gets "a > 1" and not
        // "WHERE a > 1". A keyword with nothing after it is an error. Commas do not stop the
        // reading, which keeps "5, 10" of a LIMIT and the lists of GROUP BY and ORDER BY in one
        // piece.
        i_ += byFollows ? 2 : 1;
        return readExpression(QStringLiteral("Expression"), false, false);
    }

    TSelectQuery readPart()
    {
        // Narrows end_ to the closing parenthesis while the inside is read, so at answers null
        // there and the inner query ends as if the text did. Nested parentheses recurse. end_ must
        // be widened again before the caller goes on; after a throw this does not matter, because
        // the reader is given up.
        if (symbol(0, '(')) {
            const qsizetype close = match_[i_];
            const qsizetype outerEnd = end_;
            end_ = close;
            ++i_;
            TSelectQuery q = readPart();
            // The inside must be used up completely; something like "(SELECT 1 UNION SELECT 2)"
            // stops here at UNION, since a part is one SELECT.
            if (i_ < end_)
                unexpected();
            end_ = outerEnd;
            i_ = close + 1;
            q.parenthesized = true;
            return q;
        }
        return readQuery();
    }

    TSelectQuery readQuery()
    {
        if (!word(0, "SELECT"))
            expected(QStringLiteral("SELECT"));
        ++i_;
        TSelectQuery q;
        static const char* const modifiers[] = {"ALL", "DISTINCT", "DISTINCTROW", "HIGH_PRIORITY",
            "STRAIGHT_JOIN", "SQL_SMALL_RESULT", "SQL_BIG_RESULT", "SQL_BUFFER_RESULT", "SQL_CACHE",
            "SQL_NO_CACHE", "SQL_CALC_FOUND_ROWS"};
        const qsizetype modifiersStart = i_;
        // Goes through the list again after each hit, so the modifiers may come in any order and
        // number. The first token that is not in the list begins the select list.
        for (bool more = true; more;) {
            more = false;
            for (const char* m : modifiers) {
                if (word(0, m)) {
                    ++i_;
                    more = true;
                    break;
                }
            }
        }
        q.modifiers = span(modifiersStart, i_);
        // At least one item is required, and one after each comma: "SELECT a, FROM t" fails in
        // readItem with "Expression expected".
        for (;;) {
            q.items.append(readItem());
            if (!symbol(0, ','))
                break;
            ++i_;
        }
        if (word(0, "FROM")) {
            ++i_;
            readFrom(q);
        }
        // The order of these calls is the order the clauses must have in the text. Each call
        // answers empty and moves nothing when its keyword is not next. In "LIMIT 5 WHERE a" the
        // WHERE is therefore left over and reported by the check at the end.
        q.where = readClause("WHERE", false);
        q.groupBy = readClause("GROUP", true);
        q.having = readClause("HAVING", false);
        q.window = readClause("WINDOW", false);
        q.orderBy = readClause("ORDER", true);
        q.limit = readClause("LIMIT", false);
        if (word(0, "INTO") || word(0, "PROCEDURE") || word(0, "FOR") || word(0, "LOCK")) {
            const qsizetype start = i_;
            // The tail is not taken apart. Parentheses are jumped over, and at ends the loop at
            // the closing parenthesis of a part.
            while (at(0) && !symbol(0, ';') && !word(0, "UNION"))
                i_ = symbol(0, '(') ? match_[i_] + 1 : i_ + 1;
            q.tail = span(start, i_);
        }
        if (at(0) && !symbol(0, ';') && !word(0, "UNION") && !word(0, "EXCEPT")
            && !word(0, "INTERSECT") && !word(0, "MINUS"))
            unexpected();
        return q;
    }

    // Whether the last token of an item from .. end - 1 is an alias written
    // without AS ("p.price price", "COUNT(*) n").
    bool endsWithImplicitAlias(qsizetype from, qsizetype end) const
    {
        // An alias needs an expression before it, so a single token is the expression itself.
        if (end - from < 2)
            return false;
        const TSqlToken& c = t_[end - 1];
        const TSqlToken& p = t_[end - 2];
        switch (c.kind) {
        case TSqlTokenKind::QuotedIdentifier:
            break;
        case TSqlTokenKind::String:
            // 'a' 'b' is one string, _utf8'x' and N'x' are literals, DATE 'x' too
            if (p.kind == TSqlTokenKind::String)
                return false;
            // Touching tokens make a literal: in N'x' the word ends exactly where the string
            // begins. With a blank between, "price 'Total'" has an alias.
            if (p.kind == TSqlTokenKind::Word
                && (p.position + p.text.size() == c.position || p.text.startsWith(u'_')
                    || p.isWord(QLatin1String("DATE")) || p.isWord(QLatin1String("TIME"))
                    || p.isWord(QLatin1String("TIMESTAMP"))))
                return false;
            break;
        case TSqlTokenKind::Word: {
            if (isReservedSelectWord(c.text))
                return false;
            if (IsSelectIntervalUnit(c.text)) {
                // the unit of "INTERVAL 1 DAY"
                for (qsizetype k = from; k < end - 1; ++k) {
                    if (t_[k].isSymbol('('))
                        k = match_[k];
                    else if (t_[k].isWord(QLatin1String("INTERVAL")))
                        return false;
                }
            }
            break;
        }
        default:
            return false;
        }
        // The last token could be a name; now the token before it must be able to end a value.
        // After a "." or an operator it is still part of the expression, as in "p.price" or "a +
        // b", so ")" is the only symbol accepted.
        switch (p.kind) {
        case TSqlTokenKind::Number:
        case TSqlTokenKind::String:
        case TSqlTokenKind::QuotedIdentifier:
            return true;
        case TSqlTokenKind::Symbol:
            return p.isSymbol(')');
        case TSqlTokenKind::Word:
            // In "LIKE 'x' ESCAPE '!'" the last string belongs to ESCAPE.
            if (p.isWord(QLatin1String("ESCAPE")))
                return false;
            return !isReservedSelectWord(p.text) || IsSelectValueWord(p.text);
        default:
            return false;
        }
    }

    TSelectItem readItem()
    {
        const qsizetype from = i_;
        const qsizetype end = scanExpression(true, false);
        if (end == from)
            expected(QStringLiteral("Expression"));
        TSelectItem item;
        qsizetype exprEnd = end;
        // "SELECT a AS FROM t": the scan stopped at FROM, so i_ is moved there for the message to
        // name it as what was found instead of the alias.
        if (t_[end - 1].isWord(QLatin1String("AS"))) {
            i_ = end;
            expected(QStringLiteral("Alias"));
        }
        // An AS inside parentheses, as in CAST(x AS CHAR), is not mistaken for this one, because
        // there the last token is ")" and the one before it is the type.
        if (end - from >= 2 && t_[end - 2].isWord(QLatin1String("AS"))) {
            const TSqlToken& a = t_[end - 1];
            const bool name = a.kind == TSqlTokenKind::QuotedIdentifier
                || a.kind == TSqlTokenKind::String
                || (a.kind == TSqlTokenKind::Word && !isReservedSelectWord(a.text));
            if (!name) {
                i_ = end - 1;
                expected(QStringLiteral("Alias"));
            }
            // Kept with its quotes, unlike a table alias, which readTable unquotes.
            item.alias = a.text.toString();
            exprEnd = end - 2;
        } else if (endsWithImplicitAlias(from, end)) {
            item.alias = t_[end - 1].text.toString();
            exprEnd = end - 1;
        }
        // Catches an item such as "AS x", which has an alias and nothing before it.
        if (exprEnd == from) {
            i_ = from;
            expected(QStringLiteral("Expression"));
        }
        item.expression = span(from, exprEnd);
        i_ = end;
        return item;
    }

    // A name token: a back-quoted name or a word that is not reserved.
    bool nameAt(qsizetype k) const
    {
        const TSqlToken* t = at(k);
        return t
            && (t->kind == TSqlTokenKind::QuotedIdentifier
                || (t->kind == TSqlTokenKind::Word && !isReservedSelectWord(t->text)));
    }

    // Reads the first table, then in each turn the join words, the table and its condition. It
    // stops at the first token that begins no join and leaves it for readQuery to judge.
    void readFrom(TSelectQuery& q)
    {
        q.from.append(readTable(TSelectJoinKind::None));
        for (;;) {
            TSelectJoinKind kind;
            if (symbol(0, ',')) {
                kind = TSelectJoinKind::Comma;
                ++i_;
            } else if (word(0, "JOIN")) {
                kind = TSelectJoinKind::Inner;
                ++i_;
            } else if (word(0, "INNER") || word(0, "CROSS")) {
                kind = word(0, "INNER") ? TSelectJoinKind::Inner : TSelectJoinKind::Cross;
                ++i_;
                readJoinWord();
            } else if (word(0, "STRAIGHT_JOIN")) {
                kind = TSelectJoinKind::Straight;
                // The test for "(" matches the one in isJoinStart, so both agree on when LEFT and
                // RIGHT are functions.
                ++i_;
            } else if ((word(0, "LEFT") || word(0, "RIGHT")) && !symbol(1, '(')) {
                kind = word(0, "LEFT") ? TSelectJoinKind::Left : TSelectJoinKind::Right;
                ++i_;
                if (word(0, "OUTER"))
                    ++i_;
                readJoinWord();
            } else if (word(0, "NATURAL")) {
                ++i_;
                kind = TSelectJoinKind::NaturalInner;
                if (word(0, "INNER")) {
                    ++i_;
                } else if (word(0, "LEFT") || word(0, "RIGHT")) {
                    kind = word(0, "LEFT") ? TSelectJoinKind::NaturalLeft
                                           : TSelectJoinKind::NaturalRight;
                    ++i_;
                    if (word(0, "OUTER"))
                        ++i_;
                }
                readJoinWord();
            } else {
                break;
            }
            TSelectTable table = readTable(kind);
            const bool natural = kind == TSelectJoinKind::NaturalInner
                || kind == TSelectJoinKind::NaturalLeft || kind == TSelectJoinKind::NaturalRight;
            // A comma and a NATURAL join take no condition. Inner, cross and straight joins may
            // have one or go without; LEFT and RIGHT must have one.
            if (kind != TSelectJoinKind::Comma && !natural) {
                if (word(0, "ON")) {
                    ++i_;
                    table.on = readExpression(QStringLiteral("Condition"), false, true);
                } else if (word(0, "USING")) {
                    ++i_;
                    if (!symbol(0, '('))
                        expected(QStringLiteral("\"(\""));
                    const qsizetype close = match_[i_];
                    // The text between the parentheses, without them. An empty list gives an empty
                    // string and is refused while i_ is still at the "(".
                    table.usingColumns = span(i_ + 1, close);
                    if (table.usingColumns.isEmpty())
                        expected(QStringLiteral("Column"));
                    i_ = close + 1;
                } else if (kind == TSelectJoinKind::Left || kind == TSelectJoinKind::Right) {
                    expected(QStringLiteral("ON or USING"));
                }
            }
            q.from.append(table);
        }
    }
    void readJoinWord()
    {
        if (!word(0, "JOIN"))
            expected(QStringLiteral("JOIN"));
        ++i_;
    }

    TSelectTable readTable(TSelectJoinKind join)
    {
        TSelectTable table;
        table.join = join;
        // The pointer stays valid while i_ moves, since t_ is not changed after the constructor.
        // The later branches use it for the token the table began with.
        const TSqlToken* t = at(0);
        if (t && t->isSymbol('(')) {
            // a derived table or joins in parentheses, kept as written
            const qsizetype close = match_[i_];
            table.sourceText = span(i_, close + 1);
            i_ = close + 1;
        } else if (t && t->kind == TSqlTokenKind::Word && symbol(1, '(')) {
            // a table function such as JSON_TABLE(...)
            const qsizetype close = match_[i_ + 1];
            table.sourceText = span(i_, close + 1);
            i_ = close + 1;
        } else if (t && t->isWord(QLatin1String("DUAL"))) {
            table.sourceText = t->text.toString();
            ++i_;
        } else if (nameAt(0)) {
            table.name = t->unquoted(options_);
            ++i_;
            if (symbol(0, '.')) {
                ++i_;
                if (!nameAt(0))
                    expected(QStringLiteral("Table name"));
                // The first name turns out to be the database only when a dot follows. In
                // "shop.orders o" name is "shop" at first, then moves to database, and name
                // becomes "orders".
                table.database = table.name;
                table.name = at(0)->unquoted(options_);
                ++i_;
            }
            if (word(0, "PARTITION")) {
                const qsizetype start = i_;
                ++i_;
                if (!symbol(0, '('))
                    expected(QStringLiteral("\"(\""));
                i_ = match_[i_] + 1;
                table.partition = span(start, i_);
            }
        } else {
            expected(QStringLiteral("Table name"));
        }
        if (word(0, "AS")) {
            ++i_;
            if (!nameAt(0))
                expected(QStringLiteral("Alias"));
        }
        // After AS the name is required; without AS it is taken as the alias if it is one.
        // Reserved words are no names for nameAt, so a keyword from isReservedSelectWord's list is
        // left for the next step.
        if (nameAt(0)) {
            table.alias = at(0)->unquoted(options_);
            ++i_;
        }
        const qsizetype hintsStart = i_;
        // Reads a run of index hints, each with an optional FOR, as in "USE INDEX FOR ORDER BY
        // (x)". They are only stepped over; the whole run is then stored as one text, empty when
        // there was none.
        while ((word(0, "USE") || word(0, "IGNORE") || word(0, "FORCE"))
            && (word(1, "INDEX") || word(1, "KEY"))) {
            i_ += 2;
            if (word(0, "FOR")) {
                ++i_;
                if (word(0, "JOIN"))
                    ++i_;
                else if ((word(0, "ORDER") || word(0, "GROUP")) && word(1, "BY"))
                    i_ += 2;
                else
                    expected(QStringLiteral("JOIN, ORDER BY or GROUP BY"));
            }
            if (!symbol(0, '('))
                expected(QStringLiteral("\"(\""));
            i_ = match_[i_] + 1;
            // The comma is taken only when another hint follows. In "a USE INDEX (x), b" it must
            // stay, because there it begins the next table.
            if (symbol(0, ',') && (word(1, "USE") || word(1, "IGNORE") || word(1, "FORCE")))
                ++i_;
        }
        table.hints = span(hintsStart, i_);
        return table;
    }

    // Views the caller's text; what goes into the model is copied out of it as QString.
    QStringView text_;
    TSqlLexOptions options_;
    // Filled by the constructor and not changed afterwards, like gaps_ and match_. Indexes into it
    // are what the reading functions pass around.
    QList<TSqlToken> t_;  // the tokens that are neither blank nor comment
    // gaps_[k]: the block comments between t_[k - 1] and t_[k]; the last
    // entry those after the last token.
    QList<QList<TSqlToken>> gaps_;
    QList<qsizetype> match_;  // for each "(" the index of its ")"
    qsizetype i_ = 0;
    // One past the last token that may be read. It is the number of tokens, except while readPart
    // is inside parentheses.
    qsizetype end_ = 0;
};

}  // namespace

TSelectParseResult parseSelect(QStringView text, TSqlLexOptions options)
{
    // The statement is assigned only after readStatement has returned, so after an error it is
    // still the default one with a single empty part, not a half-read query. Exceptions of other
    // types pass through to the caller.
    TSelectParseResult r;
    try {
        TSelectReader reader(text, options);
        r.statement = reader.readStatement();
        r.ok = true;
    } catch (const ESelectSyntaxError& e) {
        r.error.message = e.message();
        r.error.position = e.position();
    }
    return r;
}

}  // namespace tb
