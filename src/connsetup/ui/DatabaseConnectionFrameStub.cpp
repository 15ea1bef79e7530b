// A plain database page until the full one is in: the current profile's
// host, port, user and database bound to their keys, nothing tested.
#include "connsetup/ui/PreferencesDatabasePage.h"

#include "foundation/LogFacade.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Shows four connection fields and leaves loading and saving to the shared ManagerSettings object.
// AddControlsToConfigList pairs each field with its settings key, and the fill calls then move
// values between the fields and the settings, so the pairing has to come before them. The class is
// both the widget and the page interface, so one object serves the layout and the preferences
// code.
class TFrameDatabaseConnectionStub : public QWidget, public IPreferencesDatabasePage {
public:
    explicit TFrameDatabaseConnectionStub(QWidget* AParent) : QWidget(AParent)
    {
        setObjectName(QStringLiteral("FrameDatabaseConnection"));
        auto* form = new QFormLayout(this);
        cbHost = new QLineEdit(this);
        cbHost->setObjectName(QStringLiteral("cbHost"));
        form->addRow(QStringLiteral("MySQL Host"), cbHost);
        cbPort = new QSpinBox(this);
        cbPort->setObjectName(QStringLiteral("cbPort"));
        // Set before any value arrives: a QSpinBox stops at 99 by default and would cut 3306 down
        // to that. 65535 is the highest port number.
        cbPort->setRange(0, 65535);
        form->addRow(QStringLiteral("Port"), cbPort);
        cbUserNameDirect = new QLineEdit(this);
        cbUserNameDirect->setObjectName(QStringLiteral("cbUserNameDirect"));
        form->addRow(QStringLiteral("User name"), cbUserNameDirect);
        beDatabaseNameDirect = new QLineEdit(this);
        beDatabaseNameDirect->setObjectName(QStringLiteral("beDatabaseNameDirect"));
        form->addRow(QStringLiteral("Database name"), beDatabaseNameDirect);
        // The page fills its parent through a layout of its own making, so the parent must not
        // have a layout yet.
        if (AParent) {
            auto* layout = new QVBoxLayout(AParent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(this);
        }
    }

    QWidget* PageWidget() override { return this; }
    void AddControlsToConfigList(TCustomManagerSettings& ASettings) override
    {
        ASettings.AddControlsPair(cbHost, QStringLiteral("DatabaseUrl"));
        ASettings.AddControlsPair(cbPort, QStringLiteral("DatabasePort"));
        ASettings.AddControlsPair(cbUserNameDirect, QStringLiteral("DatabaseUserName"));
        ASettings.AddControlsPair(beDatabaseNameDirect, QStringLiteral("DatabaseName"));
    }
    void InitializeConfigurations() override { ManagerSettings().FillControlsFromSettings({}); }
    TConfigItem* FillAndGetSelectedConfigItem() override
    {
        // The current item first takes over what the fields hold, so the caller gets the values on
        // screen and not those last saved.
        TConfigItem* item = ManagerSettings().CurrentConfigItem();
        ManagerSettings().FillItemFromControls(item);
        return item;
    }
    bool CanClosePreferences() override { return true; }
    // Reports that no prefix was found and leaves the caller's string untouched.
    bool DetectStorePrefix(QString&) override { return false; }
    void RunConnectionWizard() override
    {
        LogStr(QStringLiteral("The connection wizard is not on this page yet"),
            QStringLiteral("TFrameDatabaseConnectionStub.RunConnectionWizard"));
    }
    void FinalizeAndSaveConfigChanges() override
    {
        TCustomManagerSettings& settings = ManagerSettings();
        // The fields go into the settings of the current configuration first; saving before that
        // would write the old values.
        settings.FillSettingsFromControls(settings.CurrentConfigName());
        settings.SaveToRegistry();
    }
    void RevertConfigurationChanges() override { ManagerSettings().LoadFromRegistry(); }

private:
    QLineEdit* cbHost;
    QSpinBox* cbPort;
    QLineEdit* cbUserNameDirect;
    QLineEdit* beDatabaseNameDirect;
};

}  // namespace

// With a parent, Qt deletes the page together with it. With null there is no owner and no outer
// layout, and the caller has to see to both.
IPreferencesDatabasePage* CreateFrameDatabaseConnection(QWidget* AParent)
{
    return new TFrameDatabaseConnectionStub(AParent);
}

}  // namespace tb
