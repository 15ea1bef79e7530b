/*
 * Prepares a fresh session and the texts sent to it. BuildSetupScript turns the profile's script
 * into one batch, which ExecuteSetupScript runs; FixSQLModeIfNeed then works on whatever mode the
 * session has at that moment, so modes set by the script are removed only if it is called
 * afterwards. EscapeMySQLString and ExpandPrefixMacro belong together: the first breaks up the
 * macro inside values, so the second can run over a whole statement.
 */
#include "db/ConnectionSetup.h"

#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"

namespace tb {

namespace {

const QString kSetupPrefixMacro = QStringLiteral("/*PREFIX*/");

}  // namespace

const QStringList& UnwantedSqlModes()
{
    static const QStringList modes{QStringLiteral("STRICT_ALL_TABLES"),
        QStringLiteral("STRICT_TRANS_TABLES"), QStringLiteral("NO_ZERO_DATE"),
        QStringLiteral("NO_ZERO_IN_DATE"), QStringLiteral("ONLY_FULL_GROUP_BY"),
        QStringLiteral("ANSI_QUOTES"), QStringLiteral("NO_BACKSLASH_ESCAPES")};
    return modes;
}

QString ExpandPrefixMacro(const QString& ASQL, const QString& APrefix)
{
    QString r = ASQL;
    r.replace(kSetupPrefixMacro, APrefix);
    return r.trimmed();
}

QString BuildSetupScript(const QString& AAfterConnectionScript, const QString& APrefix)
{
    QString text = AAfterConnectionScript.trimmed();
    if (text.isEmpty())
        return {};
    // This matches the four typed characters backslash, r, backslash, n, not a real line break,
    // which stays as it is.
    text.replace(QLatin1String("\\r\\n"), QLatin1String(";\r\n"));
    // Closes the last statement. A script that already ends in ";" gets a second one, which the
    // loop below removes.
    text += QLatin1Char(';');
    text = ExpandPrefixMacro(text, APrefix);

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // The lines are joined with CR LF again, so a CR left here would be doubled.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    const QString lower = text.toLower();
    const std::pair<const char*, const char*> settings[] = {
        {"sql_big_selects", "SET SQL_BIG_SELECTS = 1;"},
        {"interactive_timeout", "SET interactive_timeout = 28800;"},
        {"wait_timeout", "SET wait_timeout = 28800;"},
        {"group_concat_max_len", "SET group_concat_max_len = 4096;"},
    };
    QStringList missing;
    for (const auto& [name, line] : settings) {
        // A mention anywhere in the script counts, in any letter case, so the profile's own value
        // is not overridden.
        if (!lower.contains(QLatin1String(name)))
            missing.append(QString::fromLatin1(line));
    }
    // Each insert at index 1 pushes the earlier ones down, so the settings run in reverse table
    // order, group_concat_max_len first. The text is not empty here, so index 1 is valid.
    for (const QString& line : missing)
        lines.insert(1, line);
    QString script = lines.join(QStringLiteral("\r\n"));
    // One pass is not enough: ";;;;" first becomes ";;" and only then ";".
    while (script.contains(QLatin1String(";;")))
        script.replace(QLatin1String(";;"), QLatin1String(";"));
    return script.trimmed().isEmpty() ? QString() : script;
}

bool ExecuteSetupScript(
    TMySqlConnection& AConnection, const QString& AAfterConnectionScript, const QString& APrefix)
{
    const QString script = BuildSetupScript(AAfterConnectionScript, APrefix);
    if (script.isEmpty())
        return false;
    AConnection.executeScript(script);
    return true;
}

void FixSQLModeIfNeed(TMySqlConnection& AConnection, bool AIsDirect)
{
    if (!AIsDirect)
        return;
    try {
        auto result = AConnection.query(QStringLiteral("SELECT @@SESSION.sql_mode"));
        if (result->rowCount() == 0)
            return;
        const QString mode = result->text(0, 0);
        if (mode.trimmed().isEmpty())
            return;
        QStringList kept;
        bool removed = false;
        for (const QString& part : mode.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Whole names are compared: "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION" is set back
            // as "NO_ENGINE_SUBSTITUTION". If no name is left, the mode is set to an empty text.
            if (UnwantedSqlModes().contains(part.trimmed(), Qt::CaseInsensitive))
                removed = true;
            else
                kept.append(part.trimmed());
        }
        if (!removed)
            return;
        // Single quotes: under ANSI_QUOTES a double-quoted value would be read
        // as a name and the statement that clears ANSI_QUOTES would fail.
        AConnection.execute(QStringLiteral("SET SESSION sql_mode = %1 ")
                                .arg(AConnection.quoteString(kept.join(QLatin1Char(',')))));
    } catch (const std::exception& e) {
        // The caller is not told: after a failure the connection goes on with the mode it had.
        LogStr(QString::fromUtf8(e.what()), QStringLiteral("uDBUtils.FixSQLModeIfNeed"));
    }
}

QString EscapeMySQLString(const QString& AText)
{
    QString r;
    r.reserve(qsizetype(AText.size() * 1.3 + 0.5));
    for (QChar c : AText) {
        switch (c.unicode()) {
        case 0:
            r += QLatin1String("\\0");
            break;
        case 8:
            r += QLatin1String("\\b");
            break;
        case 9:
            r += QLatin1String("\\t");
            break;
        case 10:
            r += QLatin1String("\\n");
            break;
        case 13:
            r += QLatin1String("\\r");
            break;
        case '"':
        case '\'':
        case '\\':
            r += QLatin1Char('\\');
            r += c;
            break;
        default:
            r += c;
        }
    }
    // Must come after the loop, which would double the backslash put in here. The loop escapes
    // none of the macro's characters, so the macro is still found whole.
    r.replace(kSetupPrefixMacro, QLatin1String("/\\*PREFIX*/"));
    return r;
}

}  // namespace tb
