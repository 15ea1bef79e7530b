/*
 * Examines and trims single SQL statements by their tokens instead of by raw text search. The
 * tests for kinds of statement look at the first words only, and the table repair pairs an error
 * code test with a cut of the statement after its column list. No state is kept between calls.
 */
#include "automation/RestoreStatement.h"

#include "platform/sql/SqlTokenizer.h"

namespace tb {

QString stripStatementComments(const QString& statement)
{
    TSqlTokenizer tokenizer(statement);
    TSqlToken token;
    QString out;
    out.reserve(statement.size());
    bool significant = false;
    while (tokenizer.next(token)) {
        if (token.kind == TSqlTokenKind::LineComment)
            continue;
        // Block comments are copied to the result but do not count as content, so a statement made
        // of them alone comes back empty. A conditional comment does count, since the server may
        // execute it.
        if (token.kind != TSqlTokenKind::Whitespace && token.kind != TSqlTokenKind::BlockComment)
            significant = true;
        out.append(token.text);
    }
    if (!significant)
        return {};
    return out.trimmed();
}

namespace {

// The first significant words of a statement, upper-cased.
QStringList leadingWords(const QString& statement, int count)
{
    QStringList words;
    TSqlTokenizer tokenizer(statement);
    TSqlToken token;
    while (words.size() < count && tokenizer.nextSignificant(token)) {
        // Stops at the first token that is not a plain word, so the list can be shorter than count
        // or empty; callers read it with value(0).
        if (token.kind != TSqlTokenKind::Word)
            break;
        words << token.text.toString().toUpper();
    }
    return words;
}

}  // namespace

bool isCreateTableStatement(const QString& statement)
{
    const QStringList w = leadingWords(statement, 4);
    if (w.value(0) != QLatin1String("CREATE"))
        return false;
    for (qsizetype i = 1; i < w.size(); ++i) {
        if (w[i] == QLatin1String("TABLE"))
            return true;
        // Another word means another kind of object: CREATE UNIQUE INDEX ends here at UNIQUE.
        if (w[i] != QLatin1String("OR") && w[i] != QLatin1String("REPLACE")
            && w[i] != QLatin1String("TEMPORARY"))
            return false;
    }
    return false;
}

bool isSessionStatement(const QString& statement)
{
    TSqlTokenizer tokenizer(statement);
    TSqlToken token;
    if (!tokenizer.nextSignificant(token))
        return false;
    QString first;
    if (token.kind == TSqlTokenKind::ConditionalComment) {
        // /*!40101 SET NAMES utf8mb4 */
        const QString body = token.text.toString();
        // In the sample above the mark is at index 2, so i starts at 3, passes the five digits to
        // 8, and the first word of the rest is SET.
        qsizetype i = body.indexOf(u'!') + 1;
        while (i < body.size() && body[i].isDigit())
            ++i;
        first = body.mid(i).trimmed().section(u' ', 0, 0);
    } else if (token.kind == TSqlTokenKind::Word) {
        first = token.text.toString();
    }
    first = first.toUpper();
    return first == QLatin1String("SET") || first == QLatin1String("USE");
}

bool isUseStatement(const QString& statement)
{
    return leadingWords(statement, 1).value(0) == QLatin1String("USE");
}

bool isCreateOptionsError(const TSqlError& error)
{
    switch (error.code) {
    case 1115:  // unknown character set
    case 1273:  // unknown collation
    case 1286:  // unknown storage engine
    case 1253:  // collation not valid for the character set
        return true;
    default:
        return false;
    }
}

QString withoutTableOptions(const QString& statement)
{
    TSqlTokenizer tokenizer(statement);
    TSqlToken token;
    int depth = 0;
    while (tokenizer.next(token)) {
        if (token.isSymbol('(')) {
            ++depth;
        } else if (token.isSymbol(')')) {
            // In "CREATE TABLE t (a DECIMAL(5,2)) ENGINE=x" the depth goes 1, 2, 1, 0, so the
            // inner bracket does not end the list and the cut falls before ENGINE.
            if (--depth == 0)
                return statement.left(token.position + 1);
        }
    }
    return {};
}

}  // namespace tb
