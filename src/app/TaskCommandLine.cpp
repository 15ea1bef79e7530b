#include "app/TaskCommandLine.h"

namespace tb {

namespace {

QString Unquote(QString AValue)
{
    AValue = AValue.trimmed();
    if (AValue.size() >= 2 && AValue.startsWith(u'"') && AValue.endsWith(u'"'))
        AValue = AValue.mid(1, AValue.size() - 2);
    return AValue.replace(QLatin1String("&quot;"), QLatin1String("\""));
}

QString Quote(QString AValue)
{
    return u'"' + AValue.replace(QLatin1String("\""), QLatin1String("&quot;")) + u'"';
}

}  // namespace

TTaskCommandLine TTaskCommandLine::Parse(const QStringList& AArguments)
{
    TTaskCommandLine result;
    for (const QString& argument : AArguments) {
        const QString trimmed = argument.trimmed();
        if (!trimmed.startsWith(u'/')) {
            result.Ignored << argument;  // the log reads its diagnostic switch itself
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        const QString name = trimmed.mid(1, eq < 0 ? -1 : eq - 1).trimmed().toLower();
        const QString value = eq < 0 ? QString() : Unquote(trimmed.mid(eq + 1));
        if (name == QLatin1String("auto_task")) {
            result.AutoTask = true;
            result.TaskId = value;
        } else if (name == QLatin1String("config")) {
            result.Config = value;
        } else if (name == QLatin1String("connect")) {
            result.Connect = value;
        } else if (name == QLatin1String("get_from_bridge") && eq < 0) {
            result.GetFromBridge = true;
        } else if (name == QLatin1String("post_to_bridge") && eq < 0) {
            result.PostToBridge = true;
        } else if (name == QLatin1String("send_email")) {
            result.SendEmail = value;
        } else {
            result.Ignored << argument;
        }
    }
    return result;
}

QString TTaskCommandLine::Text(const QString& AProgram) const
{
    return (QStringList{AProgram} + Arguments()).join(u' ');
}

QStringList TTaskCommandLine::Arguments() const
{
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
    for (qsizetype i = 1; i < AArgumentsWithProgram.size(); ++i)
        if (AArgumentsWithProgram.at(i).contains(QLatin1String("/auto_task"), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace tb
