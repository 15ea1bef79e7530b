/*
 * Keeps the openers that other modules register under action names and hands them out as copies,
 * so a running opener survives its own replacement.
 */
#include "app/MainCommands.h"

namespace tb {

void TMainCommands::RegisterMainCommand(const QString& AActionName, TMainCommand ACommand)
{
    // Empty functions are never stored, which lets MainCommandAvailable answer from the key alone.
    if (ACommand)
        FCommands.insert(AActionName, std::move(ACommand));
    else
        FCommands.remove(AActionName);
}

TMainCommand TMainCommands::MainCommand(const QString& AActionName) const
{
    return FCommands.value(AActionName);
}

bool TMainCommands::MainCommandAvailable(const QString& AActionName) const
{
    return FCommands.contains(AActionName);
}

QStringList TMainCommands::RegisteredMainCommands() const
{
    QStringList names = FCommands.keys();
    // QHash returns its keys in no fixed order.
    names.sort();
    return names;
}

void TMainCommands::RegisterDefaultLayoutReset(std::function<void()> AReset)
{
    if (AReset)
        FLayoutResets.append(std::move(AReset));
}

void TMainCommands::RunDefaultLayoutResets() const
{
    for (const auto& reset : FLayoutResets)
        reset();
}

}  // namespace tb
