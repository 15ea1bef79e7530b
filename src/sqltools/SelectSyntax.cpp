/*
 * Answers small syntax questions about pieces of a SELECT from their tokens, not their raw
 * characters, so quoting and comments are left to the tokenizer. One function recognises an
 * expression that is just a column reference, another cuts a condition at its outer ANDs, and a
 * third builds a column reference from names. The reserved word set decides which unquoted words
 * may count as names. Apart from that constant set, nothing is kept between calls.
 */
#include "sqltools/SelectSyntax.h"

#include "platform/sql/SqlTokenizer.h"
#include "sqltools/SelectGenerator.h"

#include <QtCore/QSet>

namespace tb {

namespace {

// The reserved words of MySQL 8 and of MariaDB: a name spelt like one of
// them must be back-quoted, and such a word never is an alias.
const QSet<QString>& SelectReservedWords()
{
    // Built by the first call and then shared; C++ runs the initialization of a local static once
    // even when several threads arrive together. Entries must be in upper case, because the lookup
    // upper-cases its word.
    static const QSet<QString> words = [] {
        const char* const list[] = {"ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS",
            "ASC", "ASENSITIVE", "BEFORE", "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY",
            "CALL", "CASCADE", "CASE", "CHANGE", "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN",
            "CONDITION", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CUBE",
            "CUME_DIST", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
            "CURRENT_USER", "CURSOR", "DATABASE", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND",
            "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELAYED", "DELETE",
            "DELETE_DOMAIN_ID", "DENSE_RANK", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT",
            "DISTINCTROW", "DIV", "DO_DOMAIN_IDS", "DOUBLE", "DROP", "DUAL", "EACH", "ELSE",
            "ELSEIF", "EMPTY", "ENCLOSED", "ESCAPED", "EXCEPT", "EXISTS", "EXIT", "EXPLAIN",
            "FALSE", "FETCH", "FIRST_VALUE", "FLOAT", "FLOAT4", "FLOAT8", "FOR", "FORCE", "FOREIGN",
            "FROM", "FULLTEXT", "FUNCTION", "GENERAL", "GENERATED", "GET", "GRANT", "GROUP",
            "GROUPING", "GROUPS", "HAVING", "HIGH_PRIORITY", "HOUR_MICROSECOND", "HOUR_MINUTE",
            "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS", "IGNORE_SERVER_IDS", "IN", "INDEX",
            "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3",
            "INT4", "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IO_AFTER_GTIDS",
            "IO_BEFORE_GTIDS", "IS", "ITERATE", "JOIN", "JSON_TABLE", "KEY", "KEYS", "KILL", "LAG",
            "LAST_VALUE", "LATERAL", "LEAD", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR",
            "LINES", "LOAD", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT",
            "LOOP", "LOW_PRIORITY", "MASTER_BIND", "MASTER_HEARTBEAT_PERIOD",
            "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH", "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT",
            "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MOD", "MODIFIES",
            "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NTH_VALUE", "NTILE", "NULL", "NUMERIC", "OF",
            "OFFSET", "ON", "OPTIMIZE", "OPTIMIZER_COSTS", "OPTION", "OPTIONALLY", "OR", "ORDER",
            "OUT", "OUTER", "OUTFILE", "OVER", "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION",
            "PERCENT_RANK", "PRECISION", "PRIMARY", "PROCEDURE", "PURGE", "RANGE", "RANK", "READ",
            "READS", "READ_WRITE", "REAL", "RECURSIVE", "REF_SYSTEM_ID", "REFERENCES", "REGEXP",
            "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL", "RESTRICT", "RETURN",
            "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROW", "ROWS", "ROW_NUMBER", "SCHEMA",
            "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW",
            "SIGNAL", "SLOW", "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE",
            "SQLWARNING", "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL",
            "STARTING", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STORED",
            "STRAIGHT_JOIN", "SYSTEM", "TABLE", "TERMINATED", "THEN", "TINYBLOB", "TINYINT",
            "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE", "UNLOCK",
            "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP",
            "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "VIRTUAL", "WHEN", "WHERE",
            "WHILE", "WINDOW", "WITH", "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL"};
        QSet<QString> s;
        for (const char* w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// A name token of a column reference: a word that is no keyword, or a
// back-quoted name.
bool IsSelectNameToken(const TSqlToken& token)
{
    // Back quotes allow a name spelt like a keyword, so the reserved list is not asked here; a
    // quote left open is no name.
    if (token.kind == TSqlTokenKind::QuotedIdentifier)
        return token.closed;
    return token.kind == TSqlTokenKind::Word && !isReservedSelectWord(token.text);
}

}  // namespace

bool isReservedSelectWord(QStringView word)
{
    // Upper-casing makes the test ignore case: "order" is looked up as "ORDER" and found.
    return SelectReservedWords().contains(word.toString().toUpper());
}

std::optional<TSelectColumnRef> selectColumnRefOf(QStringView expression)
{
    // The number of tokens picks the one shape that can match, and each token is then checked.
    // "p.price * 2" also has five tokens, but the fourth is a star where a dot must stand, so it
    // is refused.
    const QList<TSqlToken> t = TSqlTokenizer::tokenize(expression, true);
    const auto nameAt = [&](qsizetype i) { return IsSelectNameToken(t[i]); };
    const auto starAt = [&](qsizetype i) { return t[i].isSymbol('*'); };
    const auto dotAt = [&](qsizetype i) { return t[i].isSymbol('.'); };
    // Adjacent tokens only: "p . name" is one too, but "p.name x" is not.
    switch (t.size()) {
    case 1:
        if (nameAt(0) || starAt(0))
            return TSelectColumnRef{QString(), t[0].unquoted()};
        break;
    case 3:
        if (nameAt(0) && dotAt(1) && (nameAt(2) || starAt(2)))
            return TSelectColumnRef{t[0].unquoted(), t[2].unquoted()};
        break;
    case 5:
        // For "db.p.name" the result is table "p" and column "name"; the database name is checked
        // but not handed back.
        if (nameAt(0) && dotAt(1) && nameAt(2) && dotAt(3) && (nameAt(4) || starAt(4)))
            return TSelectColumnRef{t[2].unquoted(), t[4].unquoted()};
        break;
    default:
        break;
    }
    return std::nullopt;
}

QStringList splitSelectConjuncts(QStringView condition)
{
    const QList<TSqlToken> t = TSqlTokenizer::tokenize(condition, true);
    QStringList parts;
    qsizetype start = 0;  // token index where the current part begins
    int depth = 0;
    bool between = false;  // a BETWEEN waits for its AND
    // Cuts the source text from the start of the part's first token to the end of its last, so
    // spacing and comments in between stay as written. An empty range adds nothing, which keeps
    // empty strings out of the list.
    const auto take = [&](qsizetype end) {
        if (end > start) {
            const qsizetype from = t[start].position;
            const qsizetype to = t[end - 1].position + t[end - 1].text.size();
            parts << condition.sliced(from, to - from).toString();
        }
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        const TSqlToken& k = t[i];
        // The depth tests below skip words inside parentheses, so "(a AND b) AND c" splits into
        // "(a AND b)" and "c".
        if (k.isSymbol('(')) {
            ++depth;
        } else if (k.isSymbol(')')) {
            --depth;
        } else if (depth == 0
            && (k.isWord(QLatin1String("OR")) || k.isWord(QLatin1String("XOR"))
                || (k.isSymbol('|') && i + 1 < t.size() && t[i + 1].isSymbol('|')))) {
            // AND binds tighter than OR: there is no top-level AND to split at
            parts.clear();
            // With the parts found so far dropped and the start back at the first token, the take
            // after the loop returns the whole text: "a AND b OR c" has already collected "a" when
            // the OR is met.
            start = 0;
            break;
        } else if (depth == 0 && k.isWord(QLatin1String("BETWEEN"))) {
            // In "x BETWEEN 1 AND 5 AND y = 2" the first AND uses up this flag and the second one
            // splits, giving "x BETWEEN 1 AND 5" and "y = 2".
            between = true;
        } else if (depth == 0 && k.isWord(QLatin1String("AND"))) {
            if (between) {
                between = false;
            } else {
                take(i);
                start = i + 1;
            }
        }
    }
    // No AND follows the last part, so it is added here; a text without tokens leaves the list
    // empty.
    take(t.size());
    return parts;
}

QString selectColumnText(const QString& table, const QString& column)
{
    // A star must stay bare: in back quotes it would name a column called "*" instead of meaning
    // all columns.
    const QString c = column == QLatin1String("*") ? column : quoteSelectName(column);
    return table.isEmpty() ? c : quoteSelectName(table) + QLatin1Char('.') + c;
}

}  // namespace tb
