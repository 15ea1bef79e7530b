/*
 * Builds the texts of a systemd service and its timer from a scheduled task, and reads such texts
 * back. The service text quotes the program and each argument separately and joins them with
 * blanks; the timer text repeats its calendar values line by line. SystemdExecArguments() undoes
 * exactly what SystemdQuoteArgument() writes, so a change to one needs the matching change to the
 * other. The timer names no unit to start, so systemd pairs it with the service of the same base
 * name: both have to be stored under the same TaskUnitName(). No state is held between calls.
 */
#include "automation/SystemdUnits.h"

#include "automation/ScheduledTaskFile.h"
#include "foundation/Exception.h"

namespace tb {

namespace {

bool IsControl(QChar AChar)
{
    // Tab, line feed and carriage return all lie below 0x20; 0x7F is DEL.
    return AChar.unicode() < 0x20 || AChar.unicode() == 0x7F;
}

// A path in WorkingDirectory= is taken as it stands, with specifiers.
QString SystemdPathValue(const QString& APath)
{
    for (const QChar c : APath)
        if (IsControl(c))
            throw EInvalidArgument(QStringLiteral("A folder with a control character cannot be "
                                                  "a working folder of a scheduled task"));
    QString value = APath;
    return value.replace(u'%', QStringLiteral("%%"));
}

}  // namespace

QString TaskUnitPrefix()
{
    return QStringLiteral("tillbay");
}

QString RearmTaskSwitch()
{
    return QStringLiteral("/rearm_task=");
}

QString ScheduledTaskSwitch()
{
    return QStringLiteral("/scheduled_task=");
}

QString TaskUnitName(const QString& ASlug)
{
    return TaskUnitPrefix() + u'-' + ASlug;
}

// Walks the text once and doubles or escapes the four characters that systemd would interpret
// inside double quotes. For example, the argument 5% of $x becomes "5%% of $$x". An empty argument
// becomes a pair of quotes, which the reader turns back into an empty word.
QString SystemdQuoteArgument(const QString& AArgument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : AArgument) {
        if (IsControl(c))
            throw EInvalidArgument(
                QStringLiteral("A line break or another control character cannot be part of a "
                               "scheduled task's value"));
        switch (c.unicode()) {
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'%':
            quoted += QStringLiteral("%%");
            break;
        case u'$':
            quoted += QStringLiteral("$$");
            break;
        default:
            quoted += c;
        }
    }
    return quoted + u'"';
}

// Never throws, unlike the quoting of arguments: a line break in a task name turns into a blank,
// so the value stays on its one line.
QString SystemdDescription(const QString& AText)
{
    QString text;
    for (const QChar c : AText) {
        if (IsControl(c))
            text += u' ';
        else if (c == u'%')
            text += QStringLiteral("%%");
        else if (c != u'\\')
            text += c;
    }
    return text.trimmed();
}

// A small state machine: quote holds the open quote character or null, inWord tells whether a word
// has begun. The value "/opt/a b" x gives the two words /opt/a b and x. An empty value also gives
// an empty list, so a caller cannot tell it from an unreadable one.
QStringList SystemdExecArguments(const QString& AValue)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        const QChar c = AValue.at(i);
        if (quote.isNull() && (c == u' ' || c == u'\t')) {
            // Several blanks in a row end one word only, because inWord is already false at the
            // second.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quote is looked at, so that a bare pair of quotes still counts as a word,
        // an empty one.
        inWord = true;
        if (c == u'%' || c == u'$') {
            // "%%" and "$$" stand for the character itself; a single one is a
            // specifier or a variable, which our units never write.
            if (i + 1 < AValue.size() && AValue.at(i + 1) == c) {
                word += c;
                ++i;
                continue;
            }
            return {};
        }
        // Within single quotes a backslash is an ordinary character and falls through to the end
        // of the loop.
        if (c == u'\\' && quote != u'\'') {
            if (i + 1 >= AValue.size())
                return {};
            const QChar next = AValue.at(++i);
            switch (next.unicode()) {
            case u'n':
                word += u'\n';
                break;
            case u't':
                word += u'\t';
                break;
            default:
                // Covers the escaped backslash and the escaped double quote that
                // SystemdQuoteArgument() writes.
                word += next;
            }
            continue;
        }
        if (quote.isNull() && (c == u'"' || c == u'\'')) {
            quote = c;
            continue;
        }
        if (!quote.isNull() && c == quote) {
            quote = QChar();
            continue;
        }
        word += c;
    }
    if (!quote.isNull())
        return {};
    if (inWord)
        words << word;
    return words;
}

QString TaskServiceUnit(const TScheduledTaskFile& ATask, const QString& AProgram)
{
    QStringList exec{SystemdQuoteArgument(AProgram)};
    for (const QString& argument : ATask.Task.CommandLine.Arguments())
        exec << SystemdQuoteArgument(argument);
    QString folder = ATask.Task.WorkingDirectory;
    // "/srv/data/" becomes "/srv/data", while the root folder "/" keeps its only slash.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QString text = QStringLiteral("[Unit]\nDescription=") + SystemdDescription(ATask.Task.TaskName)
        + QStringLiteral("\n\n[Service]\nType=oneshot\nExecStart=") + exec.join(u' ') + u'\n';
    // A schedule without a calendar form holds its next times only: every
    // run, whatever its end, arms the timer again.
    if (!HasCalendarForm(ATask.Task.Trigger))
        text += QStringLiteral("ExecStopPost=") + SystemdQuoteArgument(AProgram) + u' '
            + SystemdQuoteArgument(RearmTaskSwitch() + ATask.Slug) + u'\n';
    if (!folder.isEmpty())
        text += QStringLiteral("WorkingDirectory=") + SystemdPathValue(folder) + u'\n';
    return text;
}

QString TaskTimerUnit(const TScheduledTaskFile& ATask, const QStringList& ACalendarLines)
{
    QString text = QStringLiteral("[Unit]\nDescription=") + SystemdDescription(ATask.Task.TaskName)
        + QStringLiteral("\n\n[Timer]\n");
    // Several OnCalendar= lines add up in systemd: the timer fires at each of them. The values go
    // in as they stand, so they must already have systemd's calendar form.
    for (const QString& line : ACalendarLines)
        text += QStringLiteral("OnCalendar=") + line + u'\n';
    return text + QStringLiteral("\n[Install]\nWantedBy=timers.target\n");
}

QStringList UnitValues(const QString& AUnitText, const QString& AKey)
{
    QStringList values;
    // With the "=" in the prefix, a key does not match a longer key that begins with it. Sections
    // are not looked at, and the values keep their quotes and doubled characters.
    const QString prefix = AKey + u'=';
    for (const QString& line : AUnitText.split(u'\n'))
        if (line.startsWith(prefix))
            values << line.mid(prefix.size());
    return values;
}

QString UnitValue(const QString& AUnitText, const QString& AKey)
{
    const QStringList values = UnitValues(AUnitText, AKey);
    // A key that is present with nothing after its "=" gives an empty string as well.
    return values.isEmpty() ? QString() : values.first();
}

}  // namespace tb
