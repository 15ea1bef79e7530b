/*
 * Picks the statements to be captured out of an SQL text by the word they begin with.
 * TSqlScriptSplitter cuts the text, IsCapturedStatement strips leading noise and compares what
 * follows with the word list, and CapturedStatementList keeps the matches with their positions.
 * Nothing after the first word is looked at.
 */
#include "db/CapturedStatements.h"

#include "platform/sql/SqlScriptSplitter.h"

namespace tb {

namespace {

const QLatin1String kCapturedWords[] = {QLatin1String("INSERT"), QLatin1String("REPLACE"),
    QLatin1String("UPDATE"), QLatin1String("RENAME"), QLatin1String("DELETE"),
    QLatin1String("TRUNCAT"), QLatin1String("CREATE"), QLatin1String("REPAIR"),
    QLatin1String("ALTER"), QLatin1String("DROP"), QLatin1String("SET"), QLatin1String("CALL"),
    QLatin1String("START"), QLatin1String("COMMIT")};

// Skips white space, control characters and comments at the start.
QStringView withoutLeadingNoise(QStringView s)
{
    // Blanks and comments may alternate, so each pass drops one comment and starts again.
    for (;;) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i).unicode() <= 32)
            ++i;
        s = s.mid(i);
        if (s.startsWith(u"/*") && !s.startsWith(u"/*!") && !s.startsWith(u"/*M!")) {
            const qsizetype end = s.indexOf(u"*/", 2);
            if (end < 0)
                return {};
            s = s.mid(end + 2);
        } else if (s.startsWith(u"#") || s.startsWith(u"-- ") || s.startsWith(u"--\t")
            || s.startsWith(u"--\n") || s.startsWith(u"--\r") || s == u"--") {
            // Two dashes get here only with white space after them or as the whole rest; "--5" is
            // no comment.
            const qsizetype end = s.indexOf(u'\n');
            if (end < 0)
                return {};
            s = s.mid(end + 1);
        } else {
            return s;
        }
    }
}

}  // namespace

bool IsCapturedStatement(QStringView statement)
{
    // Seven characters are enough for the longest words, REPLACE and TRUNCAT.
    const QString head = withoutLeadingNoise(statement).left(7).toString().toUpper();
    for (const QLatin1String& word : kCapturedWords)
        if (head.startsWith(word))
            return true;
    return false;
}

QList<TCapturedStatement> CapturedStatementList(const QString& sqlText)
{
    QList<TCapturedStatement> out;
    QList<QString> statements;
    try {
        statements = TSqlScriptSplitter::split(sqlText);
    } catch (const TSqlScriptError&) {
        // A text the splitter cannot read still ran as one statement.
        statements = {sqlText.trimmed()};
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QString& s = statements[i];
        if (!IsCapturedStatement(s))
            continue;
        if (!s.endsWith(QLatin1Char(';')))
            s += QLatin1Char(';');
        // The index counts skipped statements too: "SELECT 1; DROP TABLE t" gives one entry with
        // index 1.
        out.append({std::move(s), static_cast<int>(i)});
    }
    return out;
}

QStringList CapturedStatements(const QString& sqlText)
{
    QStringList out;
    for (TCapturedStatement& s : CapturedStatementList(sqlText))
        out << std::move(s.sql);
    return out;
}

}  // namespace tb
