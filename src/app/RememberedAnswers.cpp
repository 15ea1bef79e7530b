/*
 * Stores one answer per dialog id inside a single text setting, one line for each in the form
 * "id=result|name". Reading splits the text into lines and searches them, while remembering and
 * forgetting read all lines, change one and write the whole list back. Lines of other dialogs
 * therefore survive each change.
 */
#include "app/RememberedAnswers.h"

#include "settings/ManagerSettings.h"

#include <optional>

namespace tb {

namespace {

const QString kCheckedStateKey = QStringLiteral("DialogCheckedState");
// The four visible characters backslash, r, backslash, n, not a real line break, so the stored
// text stays on one line.
const QString kStoredLineBreak = QStringLiteral("\\r\\n");

}  // namespace

QStringList DialogCheckedStateLines()
{
    QString text = ManagerSettings().GetSettings(kCheckedStateKey);
    text.replace(kStoredLineBreak, QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Real line breaks in the setting are accepted too: the '\r' of a "\r\n" pair is dropped here,
    // and a line holding nothing else is then removed.
    for (QString& line : lines)
        line.remove(QLatin1Char('\r'));
    lines.removeAll(QString());
    return lines;
}

void SetDialogCheckedStateLines(const QStringList& ALines)
{
    ManagerSettings().SetSettings(kCheckedStateKey, ALines.join(kStoredLineBreak));
}

namespace {

qsizetype FindLine(const QStringList& ALines, const QString& AName)
{
    for (qsizetype i = 0; i < ALines.size(); ++i) {
        const qsizetype eq = ALines[i].indexOf(QLatin1Char('='));
        // A line that starts with '=' has no name and never matches. Of several lines with the
        // same name, the first one counts.
        if (eq > 0 && ALines[i].left(eq).compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int StoredResult(const QStringList& ALines, const QString& AName)
{
    const qsizetype i = FindLine(ALines, AName);
    if (i < 0)
        return kNoRememberedAnswer;
    // "12=6|Exit" gives the value "6|Exit" and the result 6. A line without the bar, such as
    // "12=6", or with a non-number before it counts as no answer.
    const QString value = ALines[i].mid(ALines[i].indexOf(QLatin1Char('=')) + 1).trimmed();
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return kNoRememberedAnswer;
    bool ok = false;
    const int result = value.left(bar).trimmed().toInt(&ok);
    return ok ? result : kNoRememberedAnswer;
}

// The line of ADialogId set to AResult with its name, or taken out.
void PutRememberedLine(
    QStringList& ALines, const QString& AId, std::optional<int> AResult, const QString& AName)
{
    // An existing line is replaced in place, so the order of the list stays, and an unknown id is
    // appended. Forgetting an id that has no line changes nothing.
    const qsizetype line = FindLine(ALines, AId);
    if (!AResult) {
        if (line >= 0)
            ALines.removeAt(line);
        return;
    }
    const QString entry =
        AId + QLatin1Char('=') + QString::number(*AResult) + QLatin1Char('|') + AName;
    if (line >= 0)
        ALines[line] = entry;
    else
        ALines << entry;
}

}  // namespace

int RememberedAnswer(int ADialogId)
{
    return StoredResult(DialogCheckedStateLines(), QString::number(ADialogId));
}

void RememberAnswer(int ADialogId, int AResult, const QString& ADialogName)
{
    QStringList lines = DialogCheckedStateLines();
    PutRememberedLine(lines, QString::number(ADialogId), AResult, ADialogName);
    SetDialogCheckedStateLines(lines);
}

void ForgetAnswer(int ADialogId)
{
    QStringList lines = DialogCheckedStateLines();
    PutRememberedLine(lines, QString::number(ADialogId), std::nullopt, {});
    SetDialogCheckedStateLines(lines);
}

}  // namespace tb
