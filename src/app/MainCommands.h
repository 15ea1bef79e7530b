#pragma once
// What the main window's commands open, for the commands whose windows
// higher subsystems build: each registers its opener under the command's
// action name into the UI context's command registry at start (before the
// main window exists, or at any time after; the window asks again at every
// connection-status refresh). A command without an opener stays visible,
// disabled, with the tooltip "Not available yet". Main thread.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

inline const QString kNotAvailableYet = QStringLiteral("Not available yet");

using TMainCommand = std::function<void()>;

// What a table favourite opens: the raw table editor on that table.
using TTableOpener = std::function<void(const QString& ATableName)>;

class TMainCommands {
public:
    // A later registration under the same name replaces the earlier one; an
    // empty command removes it.
    void RegisterMainCommand(const QString& AActionName, TMainCommand ACommand);
    // The registered opener; empty when none.
    TMainCommand MainCommand(const QString& AActionName) const;
    bool MainCommandAvailable(const QString& AActionName) const;
    QStringList RegisteredMainCommands() const;

    // The SQL tools register the table opener; an empty one removes it.
    void RegisterTableOpener(TTableOpener AOpener) { FTableOpener = std::move(AOpener); }
    TTableOpener TableOpener() const { return FTableOpener; }

    // What "Restore default layout" resets beside the docking layout (the
    // toolbars of the window framework); each registration runs in turn.
    void RegisterDefaultLayoutReset(std::function<void()> AReset);
    void RunDefaultLayoutResets() const;

private:
    QHash<QString, TMainCommand> FCommands;
    TTableOpener FTableOpener;
    QList<std::function<void()>> FLayoutResets;
};

}  // namespace tb
