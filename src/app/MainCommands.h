#pragma once
// What the main window's commands open, for the commands whose windows
// higher subsystems build: each registers its opener under the command's
// action name at start (before the main window exists, or at any time after;
// the window asks again at every connection-status refresh). A command
// without an opener stays visible, disabled, with the tooltip
// "Not available yet". Main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

inline const QString kNotAvailableYet = QStringLiteral("Not available yet");

using TMainCommand = std::function<void()>;

// A later registration under the same name replaces the earlier one; an
// empty command removes it.
void RegisterMainCommand(const QString& AActionName, TMainCommand ACommand);
// The registered opener; empty when none.
TMainCommand MainCommand(const QString& AActionName);
bool MainCommandAvailable(const QString& AActionName);
QStringList RegisteredMainCommands();

// What a table favourite opens: the raw table editor on that table. The
// SQL tools register it; an empty one removes it.
using TTableOpener = std::function<void(const QString& ATableName)>;
void RegisterTableOpener(TTableOpener AOpener);
TTableOpener TableOpener();

// What "Restore default layout" resets beside the docking layout (the
// toolbars of the window framework); each registration runs in turn.
void RegisterDefaultLayoutReset(std::function<void()> AReset);
void RunDefaultLayoutResets();

}  // namespace tb
