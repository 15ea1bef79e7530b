/*
 * Forwards preferences calls to one shared set of functions that can be registered later, and
 * answers false where a function is not set.
 */
#include "app/PreferencesHook.h"

#include "foundation/Log.h"

namespace tb {

namespace {

TPreferencesDialogHooks& Hooks()
{
    // Built on first use, so registration does not depend on the order of static initialisation.
    static TPreferencesDialogHooks hooks;
    return hooks;
}

}  // namespace

void SetPreferencesDialogHooks(TPreferencesDialogHooks AHooks)
{
    Hooks() = std::move(AHooks);
}

bool ShowPreferencesDialog(const QList<int>& APages)
{
    if (!Hooks().Show) {
        WriteLog(QStringLiteral("The preferences dialog is not available"),
            QStringLiteral("ShowPreferencesDialog"));
        return false;
    }
    return Hooks().Show(APages);
}

bool PreferencesPageExists(int APage)
{
    // Calling an empty std::function throws, so it is tested first.
    return Hooks().PageExists && Hooks().PageExists(APage);
}

bool PreferencesChangedDatabaseSettings()
{
    return Hooks().DatabaseSettingsChanged && Hooks().DatabaseSettingsChanged();
}

bool PreferencesDialogAvailable()
{
    return bool(Hooks().Show);
}

}  // namespace tb
