/*
 * Turns the text of an SQL editor and a caret position into completion data, and a chosen row into
 * the text to paste. Two fixed word lists are turned into shared lists on first use, and the
 * keyword list also serves as the parser's landmarks: statements are cut into blank-separated
 * words, and the nearest keyword decides what a position means. A context or alias lookup yields a
 * table name, which then has to pass the list of known tables before its fields are read from the
 * server. Rows carry their kind as text in Type, and pasting decides the quoting from that text.
 */
#include "sqltools/SqlCompletion.h"

#include "db/ConnectionSetup.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QSet>

#include <algorithm>
#include <iterator>

namespace tb {

namespace {

// Two names occur twice, as the list has always had them.
const char* const kSqlCompletionFunctions[] = {"ABS", "ACOS", "ADDDATE", "ADDTIME", "AES_DECRYPT",
    "AES_ENCRYPT", "AREA", "ASBINARY", "ASIN", "ASTEXT", "ASWKB", "ASWKT", "ATAN2", "BENCHMARK",
    "BIN", "BIT_AND", "BIT_COUNT", "BIT_LENGTH", "BIT_OR", "BIT_XOR", "CAST", "CEIL", "CEILING",
    "CENTROID", "CHARACTER_LENGTH", "CHAR_LENGTH", "COALESCE", "COERCIBILITY", "COMPRESS", "CONCAT",
    "CONCAT_WS", "CONNECTION_ID", "CONV", "CONVERT_TZ", "COS", "COT", "COUNT", "CRC32", "CROSSES",
    "CURDATE", "CURTIME", "DATEDIFF", "DATE_ADD", "DATE_FORMAT", "DATE_SUB", "DAYNAME",
    "DAYOFMONTH", "DAYOFWEEK", "DAYOFYEAR", "DECODE", "DEGREES", "DES_DECRYPT", "DES_ENCRYPT",
    "DIMENSION", "DISJOINT", "ELT", "ENCODE", "ENCRYPT", "ENDPOINT", "ENVELOPE", "EQUALS", "EXP",
    "EXPORT_SET", "EXTERIORRING", "EXTRACT", "FIELD", "FIND_IN_SET", "FLOOR", "FORMAT",
    "FOUND_ROWS", "FROM_DAYS", "FROM_UNIXTIME", "GEOMCOLLFROMTEXT", "GEOMCOLLFROMWKB",
    "GEOMETRYCOLLECTIONFROMTEXT", "GEOMETRYCOLLECTIONFROMWKB", "GEOMETRYFROMTEXT",
    "GEOMETRYFROMWKB", "GEOMETRYN", "GEOMETRYTYPE", "GEOMFROMTEXT", "GEOMFROMWKB", "GET_LOCK",
    "GLENGTH", "GREATEST", "GROUP_CONCAT", "GROUP_UNIQUE_USERS", "HEX", "IFNULL", "INET_ATON",
    "INET_NTOA", "INSTR", "INTERIORRINGN", "INTERSECTS", "ISCLOSED", "ISEMPTY", "ISNULL",
    "ISSIMPLE", "IS_FREE_LOCK", "IS_USED_LOCK", "LAST_DAY", "LAST_INSERT_ID", "LCASE", "LEAST",
    "LENGTH", "LINEFROMTEXT", "LINEFROMWKB", "LINESTRINGFROMTEXT", "LINESTRINGFROMWKB", "LN",
    "LOAD_FILE", "LOCATE", "LOG", "LOG10", "LOG2", "LPAD", "LTRIM", "MAKEDATE", "MAKETIME",
    "MAKE_SET", "LOWER", "MASTER_POS_WAIT", "MAX", "MBRCONTAINS", "MBRDISJOINT", "MBREQUAL",
    "MBRINTERSECTS", "MBROVERLAPS", "MBRTOUCHES", "MBRWITHIN", "MD5", "MID", "MIN", "MLINEFROMTEXT",
    "MLINEFROMWKB", "MONTHNAME", "MPOINTFROMTEXT", "MPOINTFROMWKB", "MPOLYFROMTEXT", "MPOLYFROMWKB",
    "MULTILINESTRINGFROMTEXT", "MULTILINESTRINGFROMWKB", "MULTIPOINTFROMTEXT", "MULTIPOINTFROMWKB",
    "MULTIPOINTFROMTEXT", "MULTIPOINTFROMWKB", "MULTIPOLYGONFROMTEXT", "MULTIPOLYGONFROMWKB", "NOW",
    "NULLIF", "NUMGEOMETRIES", "NUMINTERIORRINGS", "NUMPOINTS", "OCT", "OCTET_LENGTH", "ORD",
    "OVERLAPS", "PERIOD_ADD", "PERIOD_DIFF", "PI", "POINTFROMTEXT", "POINTFROMWKB", "POINTN",
    "POLYFROMTEXT", "POLYFROMWKB", "POLYGONFROMTEXT", "POLYGONFROMWKB", "POSITION", "POW", "POWER",
    "QUOTE", "RADIANS", "RAND", "RELEASE_LOCK", "REVERSE", "ROUND", "ROW_COUNT", "RPAD", "RTRIM",
    "SEC_TO_TIME", "SESSION_USER", "SHA", "SHA1", "SIGN", "SIN", "SOUNDEX", "SPACE", "SQRT", "SRID",
    "STARTPOINT", "STD", "STDDEV", "STRCMP", "STR_TO_DATE", "SUBDATE", "SUBSTR", "SUBSTRING",
    "SUBSTRING_INDEX", "SUBTIME", "SUM", "SYSDATE", "SYSTEM_USER", "TAN", "TIMEDIFF", "TIME_FORMAT",
    "TIME_TO_SEC", "TOUCHES", "TO_DAYS", "TRIM", "UCASE", "UNCOMPRESS", "UNCOMPRESSED_LENGTH",
    "UNHEX", "UNIQUE_USERS", "UNIX_TIMESTAMP", "UPPER", "UUID", "VARIANCE", "VERSION", "WEEKDAY",
    "WEEKOFYEAR", "WITHIN", "X", "Y", "YEARWEEK"};

// MULTIPOINT occurs twice.
const char* const kSqlCompletionKeywords[] = {"ACTION", "ADD", "AFTER", "AGAINST", "AGGREGATE",
    "ALGORITHM", "ALL", "ALTER", "ANALYZE", "AND", "ANY", "AS", "ASC", "ASCII", "ASENSITIVE",
    "AUTO_INCREMENT", "AVG", "AVG_ROW_LENGTH", "BACKUP", "BDB", "BEFORE", "BEGIN", "BERKELEYDB",
    "BETWEEN", "BIGINT", "BINARY", "BINLOG", "BOTH", "BTREE", "BY", "BYTE", "CACHE", "CALL",
    "CASCADE", "CASCADED", "CASE", "CHANGE", "CHANGED", "CHAR", "CHARACTER", "CHARSET", "CHECK",
    "CHECKSUM", "CIPHER", "CLIENT", "CLOSE", "COLLATE", "COLLATION", "COLUMN", "COLUMNS", "COMMENT",
    "COMMIT", "COMMITTED", "COMPRESSED", "CONCURRENT", "CONDITION", "CONNECTION", "CONSISTENT",
    "CONSTRAINT", "CONTAINS", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CUBE", "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATA", "DATABASE", "DATABASES",
    "DATE", "DATETIME", "DAY", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND",
    "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFINER", "DELAYED", "DELAY_KEY_WRITE",
    "DELETE", "DESC", "DESCRIBE", "DES_KEY_FILE", "DETERMINISTIC", "DIRECTORY", "DISABLE",
    "DISCARD", "DISTINCT", "DISTINCTROW", "DIV", "DO", "DOUBLE", "DROP", "DUAL", "DUMPFILE",
    "DUPLICATE", "DYNAMIC", "EACH", "ELSE", "ELSEIF", "ENABLE", "ENCLOSED", "END", "ENGINE",
    "ENGINES", "ENUM", "ERRORS", "ESCAPE", "ESCAPED", "EVENTS", "EXECUTE", "EXISTS", "EXIT",
    "EXPANSION", "EXPLAIN", "EXTENDED", "FALSE", "FAST", "FETCH", "FIELDS", "FILE", "FIRST",
    "FIXED", "FLOAT", "FLUSH", "FOR", "FORCE", "FOREIGN", "FOUND", "FRAC_SECOND", "FROM", "FULL",
    "FULLTEXT", "FUNCTION", "GEOMETRYCOLLECTION", "GET_FORMAT", "GLOBAL", "GOTO", "GRANT", "GRANTS",
    "GROUP", "HANDLER", "HASH", "HAVING", "HELP", "HIGH_PRIORITY", "HOSTS", "HOUR",
    "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IDENTIFIED", "IF", "IGNORE", "IMPORT", "IN",
    "INDEX", "INDEXES", "INFILE", "INNER", "INNOBASE", "INNODB", "INOUT", "INSENSITIVE", "INSERT",
    "INSERT_METHOD", "INT", "INTEGER", "INTERVAL", "INTO", "INVOKER", "IO_THREAD", "IS",
    "ISOLATION", "ISSUER", "ITERATE", "JOIN", "KEY", "KEYS", "KILL", "LABEL", "LANGUAGE", "LAST",
    "LEADING", "LEAVE", "LEAVES", "LEFT", "LEVEL", "LIKE", "LIMIT", "LINES", "LINESTRING", "LOAD",
    "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LOCKS", "LOGS", "LONG", "LONGBLOB", "LONGTEXT",
    "LOOP", "LOW_PRIORITY", "MASTER", "MASTER_CONNECT_RETRY", "MASTER_HOST", "MASTER_LOG_FILE",
    "MASTER_LOG_POS", "MASTER_PASSWORD", "MASTER_PORT", "MASTER_SERVER_ID", "MASTER_SSL",
    "MASTER_SSL_CA", "MASTER_SSL_CAPATH", "MASTER_SSL_CERT", "MASTER_SSL_CIPHER", "MASTER_SSL_KEY",
    "MASTER_USER", "MATCH", "MAX_CONNECTIONS_PER_HOUR", "MAX_QUERIES_PER_HOUR", "MAX_ROWS",
    "MAX_UPDATES_PER_HOUR", "MEDIUM", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MERGE",
    "MICROSECOND", "MIDDLEINT", "MINUTE", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MIN_ROWS", "MOD",
    "MODE", "MODIFIES", "MODIFY", "MONTH", "MULTILINESTRING", "MULTIPOINT", "MULTIPOINT",
    "MULTIPOLYGON", "NAME", "NAMES", "NATIONAL", "NATURAL", "NDB", "NDBCLUSTER", "NEW", "NEXT",
    "NO", "NONE", "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC", "OFFSET", "OLD_PASSWORD", "ON",
    "ONE_SHOT", "OPEN", "OPTIMIZE", "OPTION", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER",
    "OUTFILE", "PACK_KEYS", "PARTIAL", "PASSWORD", "POINT", "POLYGON", "PRECISION", "PREPARE",
    "PREV", "PRIMARY", "PRIVILEGES", "PROCEDURE", "PROCESS", "PROCESSLIST", "PURGE", "QUARTER",
    "QUERY", "QUICK", "RAID0", "RAID_CHUNKS", "RAID_CHUNKSIZE", "RAID_TYPE", "READ", "READS",
    "REAL", "REFERENCES", "REGEXP", "RELAY_LOG_FILE", "RELAY_LOG_POS", "RELAY_THREAD", "RELOAD",
    "RENAME", "REPAIR", "REPEAT", "REPEATABLE", "REPLACE", "REPLICATION", "REQUIRE", "RESET",
    "RESTORE", "RESTRICT", "RETURN", "RETURNS", "REVOKE", "RIGHT", "RLIKE", "ROLLBACK", "ROLLUP",
    "ROW", "ROWS", "ROW_FORMAT", "RTREE", "SAVEPOINT", "SCHEMA", "SCHEMAS", "SECOND",
    "SECOND_MICROSECOND", "SECURITY", "SELECT", "SENSITIVE", "SEPARATOR", "SERIAL", "SERIALIZABLE",
    "SESSION", "SET", "SHARE", "SHOW", "SHUTDOWN", "SIGNED", "SIMPLE", "SLAVE", "SMALLINT",
    "SNAPSHOT", "SOME", "SONAME", "SOUNDS", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION",
    "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT", "SQL_BUFFER_RESULT", "SQL_CACHE",
    "SQL_CALC_FOUND_ROWS", "SQL_NO_CACHE", "SQL_SMALL_RESULT", "SQL_THREAD", "SQL_TSI_DAY",
    "SQL_TSI_FRAC_SECOND", "SQL_TSI_HOUR", "SQL_TSI_MINUTE", "SQL_TSI_MONTH", "SQL_TSI_QUARTER",
    "SQL_TSI_SECOND", "SQL_TSI_WEEK", "SQL_TSI_YEAR", "SSL", "START", "STARTING", "STATUS", "STOP",
    "STORAGE", "STRAIGHT_JOIN", "STRING", "STRIPED", "SUBJECT", "SUPER", "TABLE", "TABLES",
    "TABLESPACE", "TEMPORARY", "TEMPTABLE", "TERMINATED", "TEXT", "THEN", "TIME", "TIMESTAMP",
    "TIMESTAMPADD", "TIMESTAMPDIFF", "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING",
    "TRANSACTION", "TRIGGER", "TRUE", "TRUNCATE", "TYPE", "TYPES", "UNCOMMITTED", "UNDEFINED",
    "UNDO", "UNICODE", "UNION", "UNIQUE", "UNKNOWN", "UNLOCK", "UNSIGNED", "UNTIL", "UPDATE",
    "USAGE", "USE", "USER", "USER_RESOURCES", "USE_FRM", "USING", "UTC_DATE", "UTC_TIME",
    "UTC_TIMESTAMP", "VALUE", "VALUES", "VARIABLES", "VARYING", "VIEW", "WARNINGS", "WEEK", "WHEN",
    "WHERE", "WHILE", "WITH", "WORK", "WRITE", "X509", "XOR", "YEAR", "YEAR_MONTH", "ZEROFILL"};

// Serves both as pasted text and as a mark: TableCompletionRow puts it at the start of a
// Description, and CompletionPasteText looks for it there to tell a prefixed table from another
// one. Both places have to use the same spelling.
const QString kCompletionPrefixMacro = QStringLiteral("/*PREFIX*/");

QStringList SqlCompletionList(const char* const* AWords, size_t ACount)
{
    QStringList list;
    list.reserve(qsizetype(ACount));
    for (size_t i = 0; i < ACount; ++i)
        list.append(QString::fromLatin1(AWords[i]));
    return list;
}

// The statement text as words: the prefix macro expanded, comments gone,
// split at blanks and line breaks.
QStringList SqlCompletionTokens(const QString& AText, const QString& APrefix)
{
    QString text = RemoveSqlBlockComments(ExpandPrefixMacro(AText, APrefix));
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    // Punctuation stays attached to its word: "a, b" gives "a," and "b". TableOfAlias relies on
    // that trailing comma, and CompletionName strips it later. Skipping empty parts keeps a run of
    // blanks from producing empty words, so the next word is found at the next index.
    return text.split(u' ', Qt::SkipEmptyParts);
}

// A word taken as a table name or an alias: no backquotes, no delimiter
// (nor statement end) around it.
QString CompletionName(const QString& AToken)
{
    // Backquotes go everywhere in the word, delimiters just at its two ends: "(`name`);" becomes
    // "name", while the dot inside "shop.oc_product" stays. A word made up of delimiters alone,
    // such as "(", comes out empty, which callers treat as no name.
    QString name = AToken;
    name.remove(u'`');
    const auto around = [](QChar c) { return IsCompletionDelimiter(c) || c == u';'; };
    while (!name.isEmpty() && around(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && around(name.back()))
        name.chop(1);
    return name;
}

bool IsCompletionToken(const QString& AToken, const char* AKeyword)
{
    // The whole word has to match, so "set" is SET but "SET," is not.
    return AToken.compare(QLatin1String(AKeyword), Qt::CaseInsensitive) == 0;
}

// The name after the first AKeyword of ATokens, empty when there is none.
QString CompletionNameAfterFirst(const QStringList& ATokens, const char* AKeyword)
{
    // The bound i + 1 leaves out the last word, since a keyword at the very end has no name after
    // it. It also holds for an empty list, as the size is signed and nothing is subtracted from
    // it.
    for (qsizetype i = 0; i + 1 < ATokens.size(); ++i) {
        if (IsCompletionToken(ATokens.at(i), AKeyword))
            return CompletionName(ATokens.at(i + 1));
    }
    return {};
}

}  // namespace

const QStringList& SqlCompletionFunctions()
{
    // Built on the first call and unchanged afterwards. C++ guards the initialization of a local
    // static, so first calls from several threads at once are in order, and the returned reference
    // stays valid for later callers.
    static const QStringList list =
        SqlCompletionList(kSqlCompletionFunctions, std::size(kSqlCompletionFunctions));
    return list;
}

const QStringList& SqlCompletionKeywords()
{
    static const QStringList list =
        SqlCompletionList(kSqlCompletionKeywords, std::size(kSqlCompletionKeywords));
    return list;
}

bool IsSqlCompletionKeyword(const QString& AWord)
{
    // Both iterators come from the same static list, which is what makes them a valid range. The
    // set takes the repeated word once and makes the lookup independent of the list's length.
    // AWord is upper-cased because the list's words are in capitals.
    static const QSet<QString> keywords(
        SqlCompletionKeywords().cbegin(), SqlCompletionKeywords().cend());
    return keywords.contains(AWord.toUpper());
}

bool IsCompletionDelimiter(QChar AChar)
{
    // The backquote is not among these, so a quoted name is one word together with its quotes.
    // Neither is the semicolon, which CompletionName therefore strips on its own account.
    switch (AChar.unicode()) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case u'#':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u'<':
    case u'=':
    case u'>':
    case u'[':
    case u']':
        return true;
    default:
        return false;
    }
}

QString RemoveSqlBlockComments(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    qsizetype from = 0;
    while (from < AText.size()) {
        const qsizetype open = AText.indexOf(QLatin1String("/*"), from);
        if (open < 0) {
            result += QStringView(AText).mid(from);
            break;
        }
        result += QStringView(AText).mid(from, open - from);
        const qsizetype close = AText.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0)
            break;
        from = close + 2;
    }
    return result;
}

TCompletionWord CompletionWordAt(const QString& AText, int ACaret, bool AFully)
{
    TCompletionWord word;
    // A caret outside the text is moved to its nearer end, so the at() calls below stay in range:
    // on a text of 10 characters, -1 becomes 0 and 99 becomes 10.
    const int caret = std::clamp(ACaret, 0, int(AText.size()));
    word.Start = caret;
    while (word.Start > 0 && !IsCompletionDelimiter(AText.at(word.Start - 1)))
        --word.Start;
    word.End = caret;
    // Without AFully, End stays at the caret and the word is just the part typed so far. A caret
    // right behind a delimiter then gives an empty word with Start equal to End.
    if (AFully) {
        while (word.End < AText.size() && !IsCompletionDelimiter(AText.at(word.End)))
            ++word.End;
    }
    word.Word = RemoveSqlBlockComments(AText.mid(word.Start, word.End - word.Start));
    return word;
}

TCompletionContext CompletionContextAt(const QString& AText, int ACaret, const QString& APrefix)
{
    TCompletionContext context;
    const int caret = std::clamp(ACaret, 0, int(AText.size()));
    const TCompletionWord word = CompletionWordAt(AText, caret, false);
    // A dot in front of the word outranks the statement around it, and FieldsOf stays empty then.
    // In "SELECT p.na" with the caret at 11 the word starts at 9, the dot is at 8, and a second
    // lookup with the caret at 8 finds "p" from 7 to 8. The caller still has to tell whether that
    // is a table or an alias.
    if (word.Start > 0 && AText.at(word.Start - 1) == u'.') {
        const TCompletionWord before = CompletionWordAt(AText, word.Start - 1, false);
        context.NameBeforeDot = CompletionName(before.Word);
        return context;
    }
    const QStringList tokens = SqlCompletionTokens(AText.left(caret), APrefix);
    // Walks back from the caret to the nearest keyword, stepping over names and the word being
    // typed. The index has to be signed: it starts at -1 for an empty text and ends at -1 when no
    // keyword is found, and both leave the context empty.
    qsizetype last = tokens.size() - 1;
    while (last >= 0 && !IsSqlCompletionKeyword(tokens.at(last)))
        --last;
    if (last < 0)
        return context;
    const QString& keyword = tokens.at(last);
    // Depending on the keyword, the table stands in a different place. In "UPDATE oc_product SET
    // na" the nearest keyword is SET, and the name is the word after UPDATE.
    if (IsCompletionToken(keyword, "SET")) {
        context.FieldsOf = CompletionNameAfterFirst(tokens, "UPDATE");
    } else if (IsCompletionToken(keyword, "INTO")) {
        // The table directly follows INTO, so "INSERT INTO oc_product (" gives oc_product. With
        // INTO as the last word before the caret there is no name yet, and the check keeps the
        // access within the list.
        if (last + 1 < tokens.size())
            context.FieldsOf = CompletionName(tokens.at(last + 1));
    } else if (IsCompletionToken(keyword, "MODIFY")) {
        context.FieldsOf = CompletionNameAfterFirst(tokens, "TABLE");
    } else if (IsCompletionToken(keyword, "SELECT")) {
        // For SELECT the table comes after the caret, so the rest of the text is cut into words of
        // its own. Column names, and AS with its alias, are passed over. The first other keyword
        // ends the search, and it yields a table if it is FROM with a word behind it: "name AS n
        // FROM oc_product" gives oc_product, "name WHERE" gives nothing.
        const QStringList after = SqlCompletionTokens(AText.mid(caret), APrefix);
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (!IsSqlCompletionKeyword(after.at(i)) || IsCompletionToken(after.at(i), "AS"))
                continue;
            if (IsCompletionToken(after.at(i), "FROM") && i + 1 < after.size())
                context.FieldsOf = CompletionName(after.at(i + 1));
            break;
        }
    }
    return context;
}

QString TableOfAlias(const QString& AText, const QString& AAlias, const QString& APrefix)
{
    const QString alias = CompletionName(AAlias);
    // An empty alias has to be refused here. A table without an alias leaves found empty below, so
    // an empty search name would match the first such table.
    if (alias.isEmpty())
        return {};
    const QStringList tokens = SqlCompletionTokens(AText, APrefix);
    const qsizetype count = tokens.size();
    // The pair at AAt: a table, an optional AS and its alias; false when
    // there is no table there. ANext: where the next pair would begin.
    const auto pairAt = [&](qsizetype AAt, QString& ATable, QString& AFound, qsizetype& ANext) {
        // A keyword in the table's place ends the list: in "FROM a LEFT JOIN b" the second call
        // meets LEFT and returns false. Running out of words does the same.
        if (AAt >= count || IsSqlCompletionKeyword(tokens.at(AAt)))
            return false;
        ATable = CompletionName(tokens.at(AAt));
        AFound.clear();
        ANext = AAt + 1;
        // "a, b": the comma ends the table without an alias.
        if (tokens.at(AAt).endsWith(u','))
            return true;
        // For "oc_product AS p" this steps over AS, stores p and sets ANext behind it. For
        // "oc_product WHERE" the next word is a keyword, so the alias stays empty and ANext points
        // at WHERE, where the next call stops.
        qsizetype at = AAt + 1;
        if (at < count && IsCompletionToken(tokens.at(at), "AS"))
            ++at;
        if (at < count && !IsSqlCompletionKeyword(tokens.at(at))) {
            AFound = CompletionName(tokens.at(at));
            ANext = at + 1;
        }
        return true;
    };
    for (qsizetype i = 0; i < count; ++i) {
        const bool from = IsCompletionToken(tokens.at(i), "FROM");
        if (!from && !IsCompletionToken(tokens.at(i), "JOIN"))
            continue;
        QString table;
        QString found;
        qsizetype next = i + 1;
        // next is passed both as the start and as the result. That works because AAt is a copy, so
        // writing ANext does not move the position being read. A successful call advances next by
        // at least one word, which bounds the loop. For "FROM a x, b y" it yields a with x, then b
        // with y.
        while (pairAt(next, table, found, next)) {
            if (found.compare(alias, Qt::CaseInsensitive) == 0)
                return table;
            // After JOIN one pair; after FROM a list of them.
            if (!from)
                break;
        }
    }
    return {};
}

QList<TCompletionRow> SqlWordRows()
{
    QList<TCompletionRow> rows;
    // Makes room for both lists at once, 225 + 449 = 674 rows, so that appending does not have to
    // move them.
    rows.reserve(SqlCompletionFunctions().size() + SqlCompletionKeywords().size());
    for (const QString& name : SqlCompletionFunctions())
        rows.append({QStringLiteral("Function"), name, name});
    for (const QString& name : SqlCompletionKeywords())
        rows.append({QStringLiteral("SQL"), name, name});
    return rows;
}

TCompletionRow TableCompletionRow(const QString& ATable, const QString& APrefix)
{
    if (!APrefix.isEmpty() && ATable.startsWith(APrefix) && ATable.size() > APrefix.size()) {
        const QString name = ATable.mid(APrefix.size());
        return {QStringLiteral("Table"), name, kCompletionPrefixMacro + name};
    }
    return {QStringLiteral("Table"), ATable, ATable};
}

QList<TCompletionRow> TableFieldRows(
    TMySqlConnection& AConnection, const QStringList& ATables, const QString& ATable)
{
    QList<TCompletionRow> rows;
    // The name must match an entry exactly, letter case included; a different spelling gives no
    // rows, not an error.
    if (ATable.isEmpty() || !ATables.contains(ATable))
        return rows;
    const auto result =
        AConnection.query(QStringLiteral("DESCRIBE ") + TMySqlConnection::quoteIdentifier(ATable));
    for (qsizetype i = 0; i < result->rowCount(); ++i) {
        // DESCRIBE returns one row per column, with the name in its first field and the type in
        // its second. MySQL ignores letter case in column names, so the lower-cased name still
        // refers to the same column.
        const QString name = result->text(i, 0).toLower();
        rows.append({QStringLiteral("Field: ") + result->text(i, 1).toLower(), name, name});
    }
    return rows;
}

QString CompletionPasteText(
    const TCompletionRow& ARow, const QString& APrefix, bool AUseQuote, bool APasteType)
{
    // Without AUseQuote the plain text is returned for tables too, so a prefixed table is pasted
    // without the macro, as "product".
    const QString text = APasteType ? ARow.Type : ARow.Name;
    if (!AUseQuote)
        return text;
    const auto quoted = [](const QString& AName) { return u'`' + AName + u'`'; };
    if (ARow.Type == QLatin1String("Table")) {
        if (APasteType)
            return quoted(text);
        // A table without the shop's prefix is named as it is: the macro
        // would make it another table.
        return quoted(APrefix.isEmpty() || ARow.Description.startsWith(kCompletionPrefixMacro)
                ? kCompletionPrefixMacro + text
                : text);
    }
    // Matches the start alone, because the column type follows in the same string, as in "Field:
    // int(11)".
    if (ARow.Type.startsWith(QLatin1String("Field")))
        return quoted(text);
    return text;
}

}  // namespace tb
