#include "app/MainCommands.h"

#include <QtCore/QHash>

namespace tb {

namespace {

QHash<QString, TMainCommand>& Commands()
{
    static QHash<QString, TMainCommand> commands;
    return commands;
}

}  // namespace

void RegisterMainCommand(const QString& AActionName, TMainCommand ACommand)
{
    if (ACommand)
        Commands().insert(AActionName, std::move(ACommand));
    else
        Commands().remove(AActionName);
}

TMainCommand MainCommand(const QString& AActionName)
{
    return Commands().value(AActionName);
}

bool MainCommandAvailable(const QString& AActionName)
{
    return Commands().contains(AActionName);
}

static TTableOpener& TableOpenerSlot()
{
    static TTableOpener opener;
    return opener;
}

void RegisterTableOpener(TTableOpener AOpener)
{
    TableOpenerSlot() = std::move(AOpener);
}

TTableOpener TableOpener()
{
    return TableOpenerSlot();
}

namespace {
QList<std::function<void()>>& defaultLayoutResets()
{
    static QList<std::function<void()>> resets;
    return resets;
}
}  // namespace

void RegisterDefaultLayoutReset(std::function<void()> AReset)
{
    if (AReset)
        defaultLayoutResets().append(std::move(AReset));
}

void RunDefaultLayoutResets()
{
    for (const auto& reset : std::as_const(defaultLayoutResets()))
        reset();
}

QStringList RegisteredMainCommands()
{
    QStringList names = Commands().keys();
    names.sort();
    return names;
}

}  // namespace tb
