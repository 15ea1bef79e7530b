#pragma once
// What the settings manager needs of the user interface, declared here and
// implemented by the application: the ribbon menu of profiles, the two
// questions of a profile import, and the control binding of settings pages.
// All of them belong to the main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TConfigItem;

// A sub-menu of profile buttons.
class ISettingsProfileMenu {
public:
    virtual ~ISettingsProfileMenu() = default;
    virtual void BeginUpdate() = 0;
    virtual void ClearItems() = 0;
    virtual void AddItem(const QString& ACaption, const QString& AHint, int AImageIndex,
        bool AEnabled, const std::function<void()>& AOnClick) = 0;
    virtual void EndUpdate() = 0;
};

class ISettingsDialogs {
public:
    virtual ~ISettingsDialogs() = default;
    virtual void ShowMessageWarning(const QString& AText) = 0;
    virtual bool ShowConfirmation(const QString& AText) = 0;
};

// A page's value of a key as text, and setting it from text.
using TGetStringItemProperties = std::function<QString(const QString& index)>;
using TSetStringItemProperties = std::function<void(const QString& index, const QString& Value)>;

// The control list of an open settings page.
class ISettingControlList {
public:
    virtual ~ISettingControlList() = default;
    virtual void SettingsToControls(TConfigItem* AConfigItem, bool ASetGlobalValue) = 0;
    virtual void ControlsToSettings(TConfigItem* AConfigItem, bool ASetGlobalValue) = 0;
    // Binds each key to the text getter and setter of a page.
    virtual void AddProperty(TGetStringItemProperties AGet, TSetStringItemProperties ASet,
        const QStringList& AConstNameArray) = 0;
};

// Progress of an export: true stops it.
using TUpdateProgressHandlerObj = std::function<bool(int ACurrPos, int AMaxPos)>;

}  // namespace tb
