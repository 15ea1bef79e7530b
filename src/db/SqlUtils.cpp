/*
 * Turns values into SQL text, and inspects or edits statements given as text. VariantToSQLLiteral
 * builds on FloatToSQLText and DateTimeToSQLText. Recognising commands and table names works on
 * the tokens of TSqlTokenizer, while limits and comments are handled on plain lines and strings.
 * SetSQLLimit and RestoreSQLLimit form a pair: the first ends the statement with a marker line
 * that tells the second how to undo the change, so that marker has to stay the last non-blank line
 * in between.
 */
#include "db/SqlUtils.h"

#include "db/ConnectionSetup.h"
#include "foundation/IntList.h"
#include "platform/sql/SqlTokenizer.h"
#include "settings/SharedConstants.h"

#include <QtCore/QSet>

#include <cmath>

namespace tb {

namespace {

// The date functions below treat this day and everything before it as no date.
const QDate kZeroDay(1899, 12, 30);

// Words that end a table-name scan; the tokenizer does not tell keywords
// from names, so the statement words that can follow a scanner word are
// listed here.
bool IsStatementKeyword(QStringView AWord)
{
    // Built once, on first use. The words are in upper case, so the lookup converts its argument;
    // a word listed twice does no harm in a set.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {"SELECT", "WHERE", "SET", "VALUES", "VALUE", "ON", "USING", "AS",
                 "LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "NATURAL", "STRAIGHT_JOIN", "GROUP",
                 "ORDER", "BY", "LIMIT", "HAVING", "UNION", "DISTINCT", "IGNORE", "LOW_PRIORITY",
                 "DELAYED", "HIGH_PRIORITY", "QUICK", "NOT", "AND", "OR", "FROM", "INTO", "JOIN",
                 "UPDATE", "DELETE", "INSERT", "REPLACE", "CREATE", "DROP", "ALTER", "TEMPORARY",
                 "LIKE", "SELECT", "WITH", "FOR", "LOCK", "PARTITION", "DUAL", "USE", "FORCE"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(AWord.toString().toUpper());
}

// This test and the next compare with upper-case words, so the caller converts the text first.
// ExtractSQLTableNames starts looking for a name after a word of either kind.
bool IsArmingKeyword(QStringView AUpper)
{
    return AUpper == u"FROM" || AUpper == u"INTO" || AUpper == u"JOIN" || AUpper == u"UPDATE";
}

bool IsScannerWord(QStringView AUpper)
{
    return AUpper == u"TABLE" || AUpper == u"RENAME" || AUpper == u"EXISTS" || AUpper == u"TO";
}

}  // namespace

QString FloatToSQLText(double AValue)
{
    // Infinity and NaN cannot be written as SQL numbers, so they become 0.
    if (!std::isfinite(AValue))
        return QStringLiteral("0");
    if (AValue == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(AValue);
    // Outside this range the plain notation would need long runs of zeros, so the shorter general
    // format is used, also with 15 significant digits.
    if (magnitude < 0.00001 || magnitude >= 1e15)
        return QString::number(AValue, 'g', 15);
    // Picks the decimals that make 15 significant digits in all. For 1234.5 the exponent is 3,
    // which gives 11 decimals and the text 1234.50000000000; the trimming below leaves 1234.5.
    const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    const int decimals = qMax(0, 14 - exponent);
    QString text = QString::number(AValue, 'f', decimals);
    // Without a point the final zeros belong to the whole number: 100000000000000 must keep them.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString DateTimeToSQLText(const QDateTime& AValue)
{
    if (!AValue.isValid() || AValue.date() <= kZeroDay)
        return QStringLiteral("0000-00-00 00:00:00");
    if (AValue.time() == QTime(0, 0))
        return AValue.date().toString(QStringLiteral("yyyy-MM-dd"));
    return AValue.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString DateToSQLText(const QDate& AValue)
{
    if (!AValue.isValid() || AValue <= kZeroDay)
        return QStringLiteral("0000-00-00");
    return AValue.toString(QStringLiteral("yyyy-MM-dd"));
}

QString VariantToSQLLiteral(const QVariant& AValue, bool AEscape)
{
    // An invalid variant gives an empty text, while a null of a known type gives the word NULL.
    if (!AValue.isValid())
        return {};
    if (AValue.isNull())
        return QStringLiteral("NULL");
    switch (AValue.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToSQLText(AValue.toDouble());
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + DateTimeToSQLText(AValue.toDateTime()) + QLatin1Char('\'');
    case QMetaType::QDate:
        // Going through DateTimeToSQLText gives an invalid or zero-day date the long zero text
        // with a time, where DateToSQLText would give the short one.
        return QLatin1Char('\'') + DateTimeToSQLText(AValue.toDate().startOfDay())
            + QLatin1Char('\'');
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QString:
    case QMetaType::QChar: {
        QString text = AValue.toString();
        if (AEscape)
            return QLatin1Char('\'') + EscapeMySQLString(text) + QLatin1Char('\'');
        // Without AEscape only backslashes and single quotes are treated, both by doubling: it's
        // becomes 'it''s'.
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    default:
        return AValue.toString();
    }
}

namespace {

// Both limit functions look at the last line, so blank lines after it have to go first.
void TrimTrailingEmptyLines(QStringList& ALines)
{
    while (!ALines.isEmpty() && ALines.last().trimmed().isEmpty())
        ALines.removeLast();
}

// RestoreSQLLimit compares the markers with an upper-cased line, so they must stay in upper case.
const QString kRestoreMarker = QStringLiteral("/*REST_OLD_LIMIT*/");
const QString kNoRestoreMarker = QStringLiteral("/*DONT_REST_OLD_LIMIT*/");

}  // namespace

// Appends a LIMIT line and a marker line. An old limit is recognised when it begins the last line,
// and is then kept as a comment so that it can be brought back. With 0 and 100, a last line LIMIT
// 5 is commented out and followed by LIMIT 0, 100 and the restore marker.
void SetSQLLimit(QStringList& ASQL, int AFirst, int ACount)
{
    TrimTrailingEmptyLines(ASQL);
    if (ASQL.isEmpty())
        return;
    QString limit;
    // Both values 0 ask for no rows at all; an offset such as 10 with count 0 asks for everything
    // after the first ten rows.
    if (AFirst == 0 && ACount == 0)
        limit = QStringLiteral("LIMIT 0");
    else if (ACount != 0)
        limit = QStringLiteral("LIMIT %1, %2").arg(AFirst).arg(ACount);
    else  // every row from the offset on: MySQL has no LIMIT without a count
        limit = QStringLiteral("LIMIT %1, 18446744073709551615").arg(AFirst);
    if (ASQL.last().trimmed().toUpper().startsWith(QLatin1String("LIMIT"))) {
        ASQL.last() = QStringLiteral("/*") + ASQL.last() + QStringLiteral("*/");
        ASQL << limit << kRestoreMarker;
    } else {
        ASQL << limit << kNoRestoreMarker;
    }
}

void RestoreSQLLimit(QStringList& ASQL)
{
    TrimTrailingEmptyLines(ASQL);
    if (ASQL.size() < 2)
        return;
    const QString last = ASQL.last().trimmed().toUpper();
    if (last == kNoRestoreMarker) {
        // Takes away the marker and the LIMIT line before it; there was no older limit to bring
        // back.
        ASQL.removeLast();
        ASQL.removeLast();
    } else if (last == kRestoreMarker && ASQL.size() > 2) {
        // The size test above guarantees that the commented old limit is still there after these
        // two removals.
        ASQL.removeLast();
        ASQL.removeLast();
        QString& old = ASQL.last();
        // Drops the two comment characters at each end: the 11 characters around LIMIT 5 shrink to
        // the 7 of the limit itself.
        old = old.mid(2, old.size() - 4);
    }
}

// Decides by the first significant token alone, looked up in upper case among the read-only
// commands. A text without such a token, or one that starts with something other than a word,
// gives false.
bool IsResultSetSQL(const QString& AText)
{
    TSqlTokenizer tokenizer(AText);
    TSqlToken token;
    if (!tokenizer.nextSignificant(token) || token.kind != TSqlTokenKind::Word)
        return false;
    return GetReadOnlySqlCommands().contains(token.text.toString().toUpper());
}

QString TokenizeSQL(const QString& AText)
{
    // The keywords of the MySQL tokenizer's keyword range.
    static const QSet<QString> keywords = [] {
        QSet<QString> s;
        for (const char* w : {"ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE",
                 "CREATE", "CROSS", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END",
                 "EXISTS", "FOR", "FROM", "FULL", "GROUP", "HAVING", "IN", "INDEX", "INNER",
                 "INSERT", "INTO", "IS", "JOIN", "LEFT", "LIKE", "LIMIT", "NOT", "NULL", "ON", "OR",
                 "ORDER", "OUTER", "REPLACE", "RIGHT", "SELECT", "SET", "TABLE", "THEN", "UNION",
                 "UPDATE", "VALUES", "VIEW", "WHEN", "WHERE"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    QString result;
    for (const TSqlToken& t : TSqlTokenizer::tokenize(AText, true)) {
        const QString text = t.text.toString();
        const QString upper = text.toUpper();
        // Only the listed keywords change case; names and quoted texts keep theirs, since their
        // case can matter.
        result += t.kind == TSqlTokenKind::Word && keywords.contains(upper) ? upper : text;
        result += u'\n';
    }
    return result;
}

// Walks the tokens with one switch: a word such as FROM or TABLE arms it, and the next identifier
// is taken as a name and disarms it. In DROP TABLE IF EXISTS t1, TABLE arms, IF is passed over,
// EXISTS arms again and t1 is collected. A name found twice is listed once.
QStringList ExtractSQLTableNames(const QString& AText)
{
    QSet<QString> names;
    bool armed = false;
    QString qualifier;
    for (const TSqlToken& t : TSqlTokenizer::tokenize(AText, true)) {
        const bool word = t.kind == TSqlTokenKind::Word;
        const QString upper = word ? t.text.toString().toUpper() : QString();
        if (word && (IsArmingKeyword(upper) || IsScannerWord(upper))) {
            armed = true;
            qualifier.clear();
            continue;
        }
        const bool identifier =
            t.kind == TSqlTokenKind::QuotedIdentifier || (word && !IsStatementKeyword(upper));
        if (!armed)
            continue;
        if (!identifier) {
            if (word) {  // another keyword ends the scan
                // In FROM (SELECT the inner SELECT disarms the scan, so its columns are not taken
                // for tables; the inner FROM arms it again.
                armed = false;
                continue;
            }
            qualifier = t.text.toString();
            continue;
        }
        const QString name = qualifier + t.text.toString();
        if (name.toUpper() == QLatin1String("IF"))
            continue;
        names.insert(name);
        qualifier.clear();
        armed = false;
    }
    // A QSet has no fixed order, so the sort makes the result repeatable.
    QStringList list(names.begin(), names.end());
    list.sort();
    return list;
}

QString RemoveDatabaseQualifier(const QString& ASQL, const QString& ADatabase)
{
    QString r = ASQL;
    // Matches the name only between a space and a dot, and puts the space back: with db1, "FROM
    // db1.t" becomes "FROM t". The comparison is case-sensitive.
    r.replace(QLatin1Char(' ') + ADatabase.trimmed() + QLatin1Char('.'), QStringLiteral(" "));
    return r;
}

void RemoveCommentLines(QStringList& ALines)
{
    // Drops blank lines and whole comment lines; a comment that follows code on the same line
    // stays.
    ALines.removeIf([](const QString& line) {
        const QString t = line.trimmed();
        return t.isEmpty() || t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1String("--"));
    });
}

QString RemoveCommentLinesFromText(const QString& AText)
{
    QStringList lines = AText.split(QLatin1Char('\n'));
    // Cutting the carriage return lets both kinds of line ending in; the result is joined with CR
    // LF in either case.
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    RemoveCommentLines(lines);
    return lines.join(QStringLiteral("\r\n"));
}

QString RemoveBlockComments(const QString& AText)
{
    QString r = AText;
    for (qsizetype start = r.indexOf(QLatin1String("/*")); start >= 0;
         start = r.indexOf(QLatin1String("/*"))) {
        // The search starts behind the two opening characters, so that their star cannot serve as
        // part of the closing pair as well.
        const qsizetype end = r.indexOf(QLatin1String("*/"), start + 2);
        r.remove(start, end < 0 ? r.size() - start : end + 2 - start);  // unclosed: to the end
    }
    // Repeated because one pass only halves a run: four line breaks become two, and the next pass
    // leaves one.
    while (r.contains(QLatin1String("\r\n\r\n")))
        r.replace(QLatin1String("\r\n\r\n"), QLatin1String("\r\n"));
    return r;
}

QString BuildIdListCondition(
    const QString& AIDs, const QString& AFieldName, bool AInclude, int AMinRunLength)
{
    TIntList ids;
    for (const QString& item : AIDs.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        // Items that are empty, not numeric, too large for an int or negative are left out without
        // notice: "12, x, -3, 7" keeps 12 and 7.
        if (ok && id >= 0)
            ids.append(id);
    }
    return ids.ToWhereStringGrouped(AFieldName, AInclude, AMinRunLength);
}

}  // namespace tb
