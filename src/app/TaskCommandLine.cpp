/*
 * Turns task switches into a TTaskCommandLine and writes them back as text or an argument list. A
 * whole line goes through SplitTaskCommandLine, loses its program path in ParseText and reaches
 * Parse, while arguments that are already separate go to Parse directly. In the other direction
 * Arguments builds the switches and Text puts the program path before them. Quote and Unquote must
 * stay a matching pair, because the splitter treats a raw double quote as a delimiter and drops
 * it.
 */
#include "app/TaskCommandLine.h"

#include <algorithm>

namespace tb {

namespace {

// Accepts a value with or without its outer quotes, since a shell or the splitter may have removed
// them already. The size check keeps a lone quote from counting as both ends. "&quot;" is decoded
// last, so a decoded quote is never taken for an outer one.
QString Unquote(QString AValue)
{
    AValue = AValue.trimmed();
    if (AValue.size() >= 2 && AValue.startsWith(u'"') && AValue.endsWith(u'"'))
        AValue = AValue.mid(1, AValue.size() - 2);
    return AValue.replace(QLatin1String("&quot;"), QLatin1String("\""));
}

// Inner quotes are encoded before the outer pair is added, which leaves only the outer two raw:
// say "hi" becomes "say &quot;hi&quot;".
QString Quote(QString AValue)
{
    return u'"' + AValue.replace(QLatin1String("\""), QLatin1String("&quot;")) + u'"';
}

}  // namespace

TTaskCommandLine TTaskCommandLine::Parse(const QStringList& AArguments)
{
    TTaskCommandLine result;
    QStringList seen;
    for (const QString& argument : AArguments) {
        const QString trimmed = argument.trimmed();
        if (!trimmed.startsWith(u'/')) {
            result.Ignored << argument;  // the log reads its diagnostic switch itself
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        // For "/Config=a" the "=" is at 7, so six characters from position 1 give "config" after
        // lowering. Without "=" the length -1 takes the rest.
        const QString name = trimmed.mid(1, eq < 0 ? -1 : eq - 1).trimmed().toLower();
        const QString value = eq < 0 ? QString() : Unquote(trimmed.mid(eq + 1));
        // The bridge switches take no value: "/get_from_bridge=1" is unknown and goes to Ignored.
        const bool known = name == QLatin1String("auto_task") || name == QLatin1String("config")
            || name == QLatin1String("connect") || name == QLatin1String("send_email")
            || ((name == QLatin1String("get_from_bridge")
                    || name == QLatin1String("post_to_bridge"))
                && eq < 0);
        if (!known) {
            result.Ignored << argument;
            continue;
        }
        // The first of a switch given twice counts, also when its value is
        // empty (no switch then).
        if (seen.contains(name))
            continue;
        seen << name;
        // Only a written "=" with nothing after it is dropped here. A bare "/auto_task" goes on
        // and sets AutoTask with an empty TaskId.
        if (eq >= 0 && value.isEmpty())
            continue;
        if (name == QLatin1String("auto_task")) {
            result.AutoTask = true;
            result.TaskId = value;
        } else if (name == QLatin1String("config")) {
            result.Config = value;
        } else if (name == QLatin1String("connect")) {
            result.Connect = value;
        } else if (name == QLatin1String("get_from_bridge")) {
            result.GetFromBridge = true;
        } else if (name == QLatin1String("post_to_bridge")) {
            result.PostToBridge = true;
        } else if (name == QLatin1String("send_email")) {
            result.SendEmail = value;
        }
    }
    return result;
}

TTaskCommandLine TTaskCommandLine::ParseText(const QString& ALine)
{
    QStringList arguments = SplitTaskCommandLine(ALine);
    // An empty line yields no arguments, and removeFirst needs at least one.
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return Parse(arguments);
}

QStringList SplitTaskCommandLine(const QString& ALine)
{
    QStringList result;
    qsizetype i = 0;
    const qsizetype n = ALine.size();
    while (i < n) {
        // Blanks and empty quote pairs between arguments.
        while (i < n) {
            if (ALine.at(i).unicode() >= 1 && ALine.at(i).unicode() <= 32)
                ++i;
            else if (ALine.at(i) == u'"' && i + 1 < n && ALine.at(i + 1) == u'"')
                i += 2;
            else
                break;
        }
        if (i >= n)
            break;
        QString token;
        bool quoted = false;
        while (i < n) {
            const QChar c = ALine.at(i);
            // A quote may open in the middle of an argument, so /config="a b" becomes the single
            // token /config=a b. A quote left open takes in the rest of the line, blanks included.
            if (c == u'"') {
                quoted = !quoted;
            } else if (!quoted && c.unicode() <= 32) {
                break;
            } else {
                token += c;
            }
            ++i;
        }
        result << token;
    }
    return result;
}

QString TTaskCommandLine::Text(const QString& AProgram) const
{
    // A program path with blanks in quotes, so that the line splits back.
    const bool blanks = std::any_of(
        AProgram.cbegin(), AProgram.cend(), [](QChar AChar) { return AChar.unicode() <= 32; });
    return (QStringList{blanks ? u'"' + AProgram + u'"' : AProgram} + Arguments()).join(u' ');
}

QStringList TTaskCommandLine::Arguments() const
{
    // The order is fixed, whatever order was parsed, and Ignored is left out, so unknown arguments
    // do not travel on.
    QStringList parts;
    if (AutoTask)
        parts << QStringLiteral("/auto_task=") + Quote(TaskId);
    if (!Config.isEmpty())
        parts << QStringLiteral("/config=") + Quote(Config);
    if (!Connect.isEmpty())
        parts << QStringLiteral("/connect=") + Quote(Connect);
    if (GetFromBridge)
        parts << QStringLiteral("/get_from_bridge");
    if (PostToBridge)
        parts << QStringLiteral("/post_to_bridge");
    if (!SendEmail.isEmpty())
        parts << QStringLiteral("/send_email=") + Quote(SendEmail);
    return parts;
}

bool IsAutomatedTaskArguments(const QStringList& AArgumentsWithProgram)
{
    // Starts at 1, so this list must still hold the program path, unlike the one Parse takes. It
    // is a plain substring test, looser than the exact name match in Parse.
    for (qsizetype i = 1; i < AArgumentsWithProgram.size(); ++i)
        if (AArgumentsWithProgram.at(i).contains(QLatin1String("/auto_task"), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace tb
