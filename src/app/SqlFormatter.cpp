/*
 * Lays out SQL text over several lines without touching the contents of strings, quoted names and
 * comments. These are first swapped for numbered markers, so that the later steps see them as
 * single plain words. The rest is split into words, grouped into lines by leading keyword, and
 * written out with breaks and indents that depend on that keyword. After a cleanup of the blanks
 * the literals are put back. The literal and output lists are shared by the steps and never
 * cleared, so one formatter object serves one run.
 */
#include "app/SqlFormatter.h"

#include "foundation/Exception.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tb {

namespace {

// Markers hold no blank, bracket or operator that the steps split at, so each one stays a single
// word up to RestoreLiterals.
const QString kMarkerHead = QStringLiteral("$$$TEXT_MARKER$$$");
const QString kMarkerTail = QStringLiteral("^$");

// Words that open a statement. EmitLines puts two empty lines before them, while the clause and
// join words below only start a new line.
const QStringList kStatementWords = {QStringLiteral("SELECT"), QStringLiteral("UPDATE"),
    QStringLiteral("INSERT"), QStringLiteral("REPLACE"), QStringLiteral("DELETE"),
    QStringLiteral("CREATE"), QStringLiteral("UNION"), QStringLiteral("SHOW"),
    QStringLiteral("DESCRIBE"), QStringLiteral("DROP"), QStringLiteral("EXPLAIN"),
    QStringLiteral("SET")};
const QStringList kClauseWords = {QStringLiteral("FROM"), QStringLiteral("WHERE"),
    QStringLiteral("VALUES"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
    QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("ENGINE")};
const QStringList kJoinWords = {
    QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT")};

// How a protected stretch begins and ends. Quote says that a backslash can escape the closing
// sign; comments end at the first one found.
struct TOpener {
    QString Open;
    QString Close;  // "\n": a line break
    bool Quote;
};

const std::vector<TOpener>& Openers()
{
    static const std::vector<TOpener> openers = {
        {QStringLiteral("'"), QStringLiteral("'"), true},
        {QStringLiteral("\""), QStringLiteral("\""), true},
        {QStringLiteral("`"), QStringLiteral("`"), true},
        {QStringLiteral("#"), QStringLiteral("\n"), false},
        {QStringLiteral("--"), QStringLiteral("\n"), false},
        {QStringLiteral("/*"), QStringLiteral("*/"), false},
    };
    return openers;
}

QString Marker(int AIndex)
{
    return kMarkerHead + QString::number(AIndex) + kMarkerTail;
}

// The literal index of a word that is a marker, else nothing.
std::optional<int> MarkerIndex(const QString& AWord)
{
    // The whole word has to be the marker: with a comma attached it no longer ends with the tail
    // and counts as an ordinary word.
    if (!AWord.startsWith(kMarkerHead) || !AWord.endsWith(kMarkerTail))
        return std::nullopt;
    bool ok = false;
    const int index =
        AWord.mid(kMarkerHead.size(), AWord.size() - kMarkerHead.size() - kMarkerTail.size())
            .toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

bool IsLineBreak(QChar A)
{
    return A == u'\n' || A == u'\r';
}

// A quote is escaped by an odd number of backslashes right before it.
bool IsEscaped(const QString& AText, qsizetype APos)
{
    // In a\' one backslash stands before the quote, so the string goes on; in a\\' there are two,
    // which are an escaped backslash, and the quote closes the string.
    int backslashes = 0;
    for (qsizetype i = APos - 1; i >= 0 && AText[i] == u'\\'; --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

class TFormatter {
public:
    QString Run(const QString& ASQL)
    {
        // Such text could not be told from the markers made below, and would be replaced by a
        // literal when they are resolved.
        if (ASQL.contains(kMarkerHead))
            throw Exception(QStringLiteral("The text holds the formatter's marker text"));
        const QStringList segments = ProtectLiterals(ASQL);
        QStringList words;
        for (const QString& segment : segments) {
            // Markers skip Normalise and become words of their own, even when the source had no
            // blank around them.
            if (MarkerIndex(segment)) {
                words.append(segment);
                continue;
            }
            for (const QString& word : Normalise(segment).split(u' ', Qt::SkipEmptyParts))
                words.append(word);
        }
        const QList<QStringList> lines = GroupLines(words);
        EmitLines(lines);
        QString text = FOut.join(u'\n');
        text = Tidy(text);
        text = RestoreLiterals(text);
        // Last, because the macros are written as comments and so are hidden behind markers until
        // the literals are back.
        return JoinMacros(text);
    }

private:
    // Step 1: strings, quoted names and comments become markers.
    QStringList ProtectLiterals(const QString& AText)
    {
        QStringList segments;
        qsizetype from = 0;
        while (from < AText.size()) {
            // The earliest opener wins, which is why a # inside a string starts no comment and a
            // quote inside a comment starts no string.
            qsizetype best = -1;
            const TOpener* opener = nullptr;
            for (const TOpener& candidate : Openers()) {
                const qsizetype at = AText.indexOf(candidate.Open, from);
                if (at >= 0 && (best < 0 || at < best)) {
                    best = at;
                    opener = &candidate;
                }
            }
            if (!opener)
                break;
            // The test against from keeps the sign from being taken out of the literal before.
            qsizetype start = best;
            // ":`name`" and "&`name`" are one literal with their sign.
            if (opener->Open == QLatin1String("`") && start > from
                && (AText[start - 1] == u':' || AText[start - 1] == u'&'))
                --start;
            segments.append(AText.mid(from, start - from));
            qsizetype end = -1;
            const qsizetype searchFrom = best + opener->Open.size();
            if (opener->Close == QLatin1String("\n")) {
                qsizetype at = searchFrom;
                while (at < AText.size() && !IsLineBreak(AText[at]))
                    ++at;
                end = at;  // the comment ends before the line break
            } else {
                qsizetype at = AText.indexOf(opener->Close, searchFrom);
                while (opener->Quote && at >= 0 && IsEscaped(AText, at))
                    at = AText.indexOf(opener->Close, at + 1);
                // A literal that is never closed runs to the end of the text.
                end = at < 0 ? AText.size() : at + opener->Close.size();
            }
            // Blanks up to the line break belong to the literal, with the break.
            qsizetype after = end;
            // Blanks are taken only when a line break or the end of the text follows; before other
            // text they stay in the next segment. A \r\n pair is taken whole.
            while (after < AText.size() && (AText[after] == u' ' || AText[after] == u'\t'))
                ++after;
            if (after < AText.size() && IsLineBreak(AText[after])) {
                if (AText[after] == u'\r' && after + 1 < AText.size() && AText[after + 1] == u'\n')
                    ++after;
                end = after + 1;
            } else if (after >= AText.size()) {
                end = AText.size();
            }
            FLiterals.append(AText.mid(start, end - start));
            segments.append(Marker(int(FLiterals.size()) - 1));
            from = end;
        }
        segments.append(AText.mid(from));
        return segments;
    }

    // Step 2: one blank between the words and around the operators.
    static QString Normalise(QString AText)
    {
        AText.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (const char16_t c : {u'\r', u'\n', u'\t'})
            AText.replace(QChar(c), u' ');
        AText.replace(u')', QStringLiteral(") "));
        AText.replace(u'(', QStringLiteral("( "));
        AText.replace(QStringLiteral("/*"), QStringLiteral(" /*"));
        AText.replace(QStringLiteral("*/"), QStringLiteral("*/ "));
        // Signs are padded one by one, so a>=b turns into "a > = b" once the blanks are collapsed,
        // and the replacement of "> =" below restores the operator.
        for (const char16_t c : {u'=', u'+', u'-', u'*', u'/', u'>', u'<'})
            AText.replace(QChar(c), QStringLiteral(" ") + QChar(c) + QStringLiteral(" "));
        static const QRegularExpression blanks(QStringLiteral(" {2,}"));
        // Has to come before the joins, which look for exactly one blank.
        AText = AText.trimmed().replace(blanks, QStringLiteral(" "));
        AText.replace(QStringLiteral("/ *"), QStringLiteral("/*"));
        AText.replace(QStringLiteral("* /"), QStringLiteral("*/"));
        AText.replace(QStringLiteral("< ="), QStringLiteral("<="));
        AText.replace(QStringLiteral("> ="), QStringLiteral(">="));
        AText.replace(QStringLiteral("! ="), QStringLiteral("!="));
        // Leaves a comma at the end of the word before it, where EmitLine looks for it. In "a,b"
        // no blank follows the comma, so both names stay one word.
        AText.replace(QStringLiteral(" ,"), QStringLiteral(","));
        AText.replace(QStringLiteral(": `"), QStringLiteral(":`"));
        AText.replace(QStringLiteral("& `"), QStringLiteral("&`"));
        return AText;
    }

    // Depth of comments and brackets, fed word by word in order. Normalise leaves at most one
    // opening and one closing bracket in a word, so one step each way is enough.
    struct TNesting {
        int Comments = 0;
        int Brackets = 0;
        void Track(const QString& AWord)
        {
            if (AWord.contains(QStringLiteral("/*")))
                ++Comments;
            if (Comments == 0) {
                if (AWord.contains(u'('))
                    ++Brackets;
                const qsizetype n = AWord.size();
                // The last but one place is for a bracket with a comma behind it, as in "x),". The
                // depth never falls below zero, even with a stray closing bracket.
                if (Brackets > 0
                    && ((n >= 1 && AWord[n - 1] == u')') || (n >= 2 && AWord[n - 2] == u')')))
                    --Brackets;
            }
            if (AWord.contains(QStringLiteral("*/")) && Comments > 0)
                --Comments;
        }
        bool Inside() const { return Comments > 0 || Brackets > 0; }
    };

    // Expects the word in upper case, as the lists are.
    static bool StartsLine(const QString& AUpper)
    {
        return kStatementWords.contains(AUpper) || kClauseWords.contains(AUpper)
            || kJoinWords.contains(AUpper);
    }

    // Step 4: statements, clauses and joins start lines of their own.
    static QList<QStringList> GroupLines(const QStringList& AWords)
    {
        QList<QStringList> lines;
        // No words give no lines. Otherwise each line has at least one word, which the emitting
        // methods rely on when they call first().
        if (AWords.size() < 2) {
            for (const QString& word : AWords)
                lines.append(QStringList{word});
            return lines;
        }
        lines.append(QStringList{AWords.first()});
        TNesting nesting;
        nesting.Track(AWords.first());
        for (qsizetype i = 1; i < AWords.size(); ++i) {
            const QString& word = AWords[i];
            if (word.isEmpty())
                continue;
            // Tracked before the test, so a word that opens a bracket already counts as inside.
            // Keywords within brackets start no line, which keeps a subquery in the line of its
            // outer statement.
            nesting.Track(word);
            const QString upper = word.toUpper();
            // SET stays in the line of its UPDATE, but starts its own line elsewhere.
            const bool newLine = !nesting.Inside() && StartsLine(upper)
                && !(upper == QLatin1String("SET")
                    && lines.last().first().toUpper() == QLatin1String("UPDATE"));
            if (newLine)
                lines.append(QStringList{word});
            else
                lines.last().append(word);
        }
        return lines;
    }

    // True only for # and -- comments. A block comment is handled like any other word.
    bool IsLineComment(const QString& AWord) const
    {
        const std::optional<int> index = MarkerIndex(AWord);
        if (!index || *index >= FLiterals.size())
            return false;
        const QString& literal = FLiterals[*index];
        return literal.startsWith(u'#') || literal.startsWith(QStringLiteral("--"));
    }

    // Emits a line; a comment literal the text emitted before ends with
    // gives up its own line break, as the line gets one now.
    void Flush(const QString& ALine)
    {
        // The lines are joined with \n later, so a literal "-- note\n" at the end of a line would
        // leave an empty line after it. Only a marker that ends the line counts, and the change
        // must happen before RestoreLiterals reads the list.
        if (!FOut.isEmpty()) {
            const QString last = FOut.last().trimmed();
            const qsizetype head = last.lastIndexOf(kMarkerHead);
            if (head >= 0) {
                if (const std::optional<int> index = MarkerIndex(last.mid(head));
                    index && *index < FLiterals.size()) {
                    QString& literal = FLiterals[*index];
                    if (literal.endsWith(QStringLiteral("\r\n")))
                        literal.chop(2);
                    else if (literal.endsWith(u'\n') || literal.endsWith(u'\r'))
                        literal.chop(1);
                }
            }
        }
        FOut.append(ALine);
    }

    // Step 5: the lines, each by the rule of its first word.
    void EmitLines(const QList<QStringList>& ALines)
    {
        QString previousFirst;
        for (qsizetype n = 0; n < ALines.size(); ++n) {
            const QStringList& words = ALines[n];
            const QString first = words.first().toUpper();
            // Two empty entries give two empty lines between statements. After an INSERT or
            // REPLACE line there is no gap, so INSERT INTO t SELECT ... stays together.
            if (n > 0 && kStatementWords.contains(first) && previousFirst != QLatin1String("INSERT")
                && previousFirst != QLatin1String("REPLACE")) {
                Flush(QString());
                Flush(QString());
            }
            previousFirst = first;
            EmitLine(words, first);
        }
    }

    // Collects words in line and flushes it at the breaks that suit the first word. Keywords
    // without a rule, such as FROM, LIMIT or REPLACE, stay on one line unless a line comment
    // splits them.
    void EmitLine(const QStringList& AWords, const QString& AFirst)
    {
        QString line = AWords.first();
        // After a line comment the words go on at the start of a new line.
        const auto add = [&line](const QString& AWord) {
            // Puts a blank before the word even after an indent, so words land one column further
            // right than the indent says.
            line += line.isEmpty() ? AWord : u' ' + AWord;
        };
        const auto flush = [this, &line] {
            // Drops a line of blanks only, such as an indent that no word followed.
            if (!line.trimmed().isEmpty())
                Flush(line);
            line.clear();
        };
        const auto indent = [&line](qsizetype AN) { line = QString(AN, u' '); };
        // A line comment ends its line: what was collected goes first.
        const auto comment = [&](const QString& AWord) {
            flush();
            Flush(AWord);
        };
        const bool join = kJoinWords.contains(AFirst);
        if (join)
            line = QStringLiteral("     ") + AWords.first();
        TNesting nesting;
        nesting.Track(AWords.first());
        bool enumeration = false;
        bool brokeOnce = false;
        for (qsizetype i = 1; i < AWords.size(); ++i) {
            const QString& word = AWords[i];
            const QString upper = word.toUpper();
            if (IsLineComment(word)) {
                comment(word);
                // SELECT indents by 6 and the added blank makes 7, the length of "SELECT ". GROUP
                // and ORDER indent by 5 + 3, which gives 9 with the blank, the length of "GROUP BY
                // ".
                if (AFirst == QLatin1String("SELECT") || AFirst == QLatin1String("GROUP")
                    || AFirst == QLatin1String("ORDER"))
                    indent(AFirst == QLatin1String("SELECT") ? AFirst.size() : AFirst.size() + 3);
                continue;
            }
            if (AFirst == QLatin1String("SELECT") || AFirst == QLatin1String("GROUP")
                || AFirst == QLatin1String("ORDER")) {
                nesting.Track(word);
                add(word);
                // Only commas outside brackets break the line, so the arguments of a function stay
                // together.
                if (!nesting.Inside() && word.endsWith(u',')) {
                    flush();
                    indent(AFirst == QLatin1String("SELECT") ? AFirst.size() : AFirst.size() + 3);
                }
            } else if (AFirst == QLatin1String("CREATE") || AFirst == QLatin1String("SET")
                || AFirst == QLatin1String("UPDATE")) {
                add(word);
                // Commas between the values of an ENUM do not break the line. The closing word
                // ends this state before the comma test, so "),"  after the list does break it.
                if (upper == QLatin1String("ENUM("))
                    enumeration = true;
                else if (word.startsWith(u')'))
                    enumeration = false;
                if (!enumeration && word.endsWith(u',')) {
                    flush();
                    // UPDATE t SET a = 1, b = 2 becomes "UPDATE t SET", then "a = 1," and "b = 2",
                    // each behind 7 blanks.
                    indent(AFirst.size());
                } else if (!brokeOnce && (word.startsWith(u'(') || upper == QLatin1String("SET"))) {
                    // Only the first bracket or SET breaks here; a later one, as in PRIMARY KEY
                    // (id), stays in its line.
                    brokeOnce = true;
                    flush();
                    indent(AFirst.size());
                }
            } else if (AFirst == QLatin1String("INSERT")) {
                // The break goes before the bracket, so the column list starts a line below the
                // table name.
                if (word.startsWith(u'(')) {
                    flush();
                    indent(AFirst.size());
                }
                add(word);
            } else if (AFirst == QLatin1String("VALUES")) {
                add(word);
                QString bare = word;
                bare.remove(u' ');
                // Each further row of values starts below the first: 6 blanks and the added one
                // match the length of "VALUES ".
                if (bare.endsWith(QStringLiteral("),"))) {
                    flush();
                    indent(AFirst.size());
                }
            } else if (join || AFirst == QLatin1String("WHERE")
                || AFirst == QLatin1String("HAVING")) {
                nesting.Track(word);
                // Brackets do not hold back AND and OR here; each starts a new line at any depth.
                if (nesting.Comments == 0
                    && (upper == QLatin1String("AND") || upper == QLatin1String("OR"))) {
                    flush();
                    // Sets the indent exactly, without add: 6 blanks under WHERE, 7 under HAVING,
                    // and 5 + 4 + 1 = 10 under LEFT, whose line itself starts 5 columns in.
                    line = QString(join ? 5 + AFirst.size() + 1 : AFirst.size() + 1, u' ') + word;
                } else {
                    add(word);
                }
            } else {
                add(word);
            }
        }
        flush();
    }

    // Step 6.
    static QString Tidy(QString AText)
    {
        for (const auto& [from, to] : {std::pair{QStringLiteral("( "), QStringLiteral("(")},
                 std::pair{QStringLiteral(" )"), QStringLiteral(")")}}) {
            while (AText.contains(from))
                AText.replace(from, to);
        }
        // The entry with ^$ pulls a comma back to a literal: the marker and the comma after it
        // were separate words.
        for (const auto& [from, to] : {std::pair{QStringLiteral(". *"), QStringLiteral(".*")},
                 std::pair{QStringLiteral("< >"), QStringLiteral("<>")},
                 std::pair{QStringLiteral("- -"), QStringLiteral("--")},
                 std::pair{QStringLiteral("/* "), QStringLiteral("/*")},
                 std::pair{QStringLiteral(" */"), QStringLiteral("*/")},
                 std::pair{QStringLiteral("' ,"), QStringLiteral("',")},
                 std::pair{QStringLiteral("^$ ,"), QStringLiteral("^$,")},
                 std::pair{QStringLiteral("#$# ,"), QStringLiteral("#$#,")},
                 std::pair{QStringLiteral("' ;"), QStringLiteral("';")},
                 std::pair{QStringLiteral("\\ '"), QStringLiteral("\\'")},
                 std::pair{QStringLiteral(": ="), QStringLiteral(":=")}})
            AText.replace(from, to);
        return AText;
    }

    // Step 7: in one sweep, so that a literal's own text is never read again.
    QString RestoreLiterals(const QString& AText) const
    {
        static const QRegularExpression marker(QRegularExpression::escape(kMarkerHead)
            + QStringLiteral("([0-9]+)") + QRegularExpression::escape(kMarkerTail));
        QString result;
        qsizetype from = 0;
        for (auto it = marker.globalMatch(AText); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            result += AText.mid(from, match.capturedStart() - from);
            const int index = match.captured(1).toInt();
            // An index outside the list leaves the marker text as it stands.
            result += index < FLiterals.size() ? FLiterals[index] : match.captured();
            from = match.capturedEnd();
        }
        result += AText.mid(from);
        return result;
    }

    // Step 8: the table-prefix and language-suffix macros join their names.
    static QString JoinMacros(QString AText)
    {
        const QString prefix = QStringLiteral("/*PREFIX*/");
        for (const QString& from :
            {prefix + u' ', prefix + QStringLiteral("\r\n"), prefix + u'\n', prefix + u'\r'}) {
            // Repeated until none is left, which also removes several blanks or breaks in a row;
            // each round shortens the text, so it ends.
            while (AText.contains(from))
                AText.replace(from, prefix);
        }
        const QString suffix = QStringLiteral(" /*LANG_SUFFIX*/");
        while (AText.contains(suffix))
            AText.replace(suffix, QStringLiteral("/*LANG_SUFFIX*/"));
        return AText;
    }

    QStringList FLiterals;
    QStringList FOut;
};

}  // namespace

// Blank text comes back unchanged. Text that holds the marker head makes Run throw, so callers
// have to expect an Exception.
QString FormatSQLText(const QString& ASQL)
{
    if (ASQL.trimmed().isEmpty())
        return ASQL;
    TFormatter formatter;
    return formatter.Run(ASQL);
}

}  // namespace tb
