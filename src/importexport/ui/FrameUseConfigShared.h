#pragma once
// "Use Configuration": picks one of an operation's saved configurations
// and applies it to the controls and text properties its client
// registered, loads one from a .cfg file, deletes one or clears the list.
// The collection lives in the registry (importexport/SavedConfigurations.h)
// and is written whole after every change. GUI thread.

#include "app/CustomBaseFrame.h"
#include "foundation/SaveStringProperties.h"
#include "foundation/StringListCollection.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QToolButton;

namespace tb {

class TSecretStore;

class TFrameUseConfigShared : public TCustomBaseFrame {
    Q_OBJECT

public:
    using TConfigEvent = std::function<void(tb::TStringList& AList)>;

    explicit TFrameUseConfigShared(QWidget* AParent = nullptr);
    ~TFrameUseConfigShared() override;
    // Placed in AParent; ARegistryKeyValue names the operation's values.
    static TFrameUseConfigShared* CreateFrame(QWidget* AParent, const QString& ARegistryKeyValue);

    // A control whose value a configuration keeps; ADefaultValue stands in
    // where the stored text does not convert. Again for the same control:
    // its default is replaced.
    void AddControlToList(QObject* AComponent, const QVariant& ADefaultValue);
    void AddStringPropertyToList(const QString& APropertyName,
        TSaveStringProperties::TSetStringProperties ASetProperty,
        TSaveStringProperties::TGetStringProperties AGetProperty);
    void ClearControlsFromComponentList() { FComponentList.clear(); }

    // (Re)reads the collection from the registry: "none", then the names.
    void InitConfig();
    QString GetConfigName() const;
    // The index of the entry equal to the name (letter case ignored); -1.
    int SetConfigName(const QString& AConfigName);
    static QString GetConfigNames(const QString& ARegistryKeyValue);
    static QString GetConfigNames(const TStringListCollection* AListConfiguration);
    static void LoadConfigurationFromRegistry(
        TStringListCollection& AListConfiguration, const QString& ARegistryKeyValue);
    void SaveConfigurationToRegistry();
    // False when the user declined.
    bool DeleteConfigurationFromList(const QString& AConfigName, bool AShowConfirmation);
    // True when a file was chosen (and taken in).
    bool LoadSettingsFromFile();
    // Applies the selected configuration (nothing for "none").
    void ApplySelectedConfiguration();

    // The key a control's value is stored under: "<frame>.<control>" for a
    // control inside a frame, else its own name.
    static QString ControlKey(const QObject* AControl);
    // A registered control's value as text; throws EInvalidArgument for a
    // kind of control the configurations do not handle.
    static QString ControlValue(const QObject* AControl);

    const QString& RegistryKeyValue() const { return FRegistryKeyValue; }
    TStringListCollection* ListConfiguration() const { return FListConfiguration.get(); }
    const QList<QPair<QPointer<QObject>, QVariant>>& ComponentList() const
    {
        return FComponentList;
    }
    const std::vector<TSaveStringProperties>& StringProperties() const { return FStringProperties; }
    int SkipChangeConfig = 0;
    TConfigEvent BeforeLoadConfiguration;
    // The store of the FTP passwords (the settings' own unless set).
    TSecretStore& Secrets() const;
    void SetSecrets(TSecretStore* ASecrets) { FSecrets = ASecrets; }

    QComboBox* editListConfigUse() const { return FCombo; }
    QAction* acLoad() const { return FLoad; }
    QAction* acDelete() const { return FDelete; }
    QAction* acClearConfigList() const { return FClear; }

private:
    void ApplyControl(QObject* AControl, const QString& AText, const QVariant& ADefault);
    void ClearConfigList();
    void UpdateActions();

    QString FRegistryKeyValue;
    std::unique_ptr<TStringListCollection> FListConfiguration;
    QList<QPair<QPointer<QObject>, QVariant>> FComponentList;
    std::vector<TSaveStringProperties> FStringProperties;
    TSecretStore* FSecrets = nullptr;
    QString FLastFile;
    QComboBox* FCombo = nullptr;
    QToolButton* FButton = nullptr;
    QAction* FLoad = nullptr;
    QAction* FDelete = nullptr;
    QAction* FClear = nullptr;
};

}  // namespace tb
