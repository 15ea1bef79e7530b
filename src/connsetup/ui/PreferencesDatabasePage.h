#pragma once
// What the preferences dialog asks of its database connection page: the
// profiles are loaded into it, OK is guarded by its full connection test,
// and it saves or reverts every setting when the dialog closes. GUI thread.

#include <QtCore/QString>

class QWidget;

namespace tb {

class TConfigItem;
class TCustomManagerSettings;

class IPreferencesDatabasePage {
public:
    virtual ~IPreferencesDatabasePage() = default;

    // The page's own widget, owned by the panel it was made in.
    virtual QWidget* PageWidget() = 0;
    // Binds the page's controls to the profile's keys.
    virtual void AddControlsToConfigList(TCustomManagerSettings& ASettings) = 0;
    // Fills every bound control of the dialog from the settings and shows
    // the current profile.
    virtual void InitializeConfigurations() = 0;
    // The profile shown with the page's controls copied into it, or null.
    virtual TConfigItem* FillAndGetSelectedConfigItem() = 0;
    // The required fields are filled and the full test passed (a failure is
    // shown to the user by the page).
    virtual bool CanClosePreferences() = 0;
    virtual bool DetectStorePrefix(QString& AStorePrefix) = 0;
    // Runs the connection wizard on the page's profile.
    virtual void RunConnectionWizard() = 0;
    // Makes the shown profile current, copies every bound control into the
    // settings and writes them.
    virtual void FinalizeAndSaveConfigChanges() = 0;
    // Reloads every setting as it was stored, discarding the dialog's edits.
    virtual void RevertConfigurationChanges() = 0;
};

// Makes the database connection page inside AParent.
IPreferencesDatabasePage* CreateFrameDatabaseConnection(QWidget* AParent);

}  // namespace tb
