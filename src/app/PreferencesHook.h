#pragma once
// How the core and the services open the preferences dialog, which a higher
// subsystem registers once it exists. Pages are the preferences page kinds
// (PreferencesPageOfTab); an empty list means all pages. Main thread.

#include <QtCore/QList>

#include <functional>

namespace tb {

struct TPreferencesDialogHooks {
    // Shows the dialog; true when the user saved.
    std::function<bool(const QList<int>& APages)> Show;
    std::function<bool(int APage)> PageExists;
    // After Show returned true: whether database settings changed.
    std::function<bool()> DatabaseSettingsChanged;
};

void SetPreferencesDialogHooks(TPreferencesDialogHooks AHooks);
// False (and a main-log line) while no dialog is registered.
bool ShowPreferencesDialog(const QList<int>& APages);
bool PreferencesPageExists(int APage);
bool PreferencesDialogAvailable();
bool PreferencesChangedDatabaseSettings();

}  // namespace tb
