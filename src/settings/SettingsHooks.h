#pragma once
// What the settings manager needs of the user interface, declared here and
// implemented by the application: the ribbon menu of profiles, the two
// questions of a profile import, and the control binding of settings pages.
// All of them belong to the main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QObject;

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

// A page's value of a key (index) as text, Boolean or integer, and setting
// it. Lambdas convert to more than one of these: name the type at the call.
using TGetStringItemProperties = std::function<QString(const QString& index)>;
using TSetStringItemProperties = std::function<void(const QString& index, const QString& Value)>;
using TGetBooleanItemProperties = std::function<bool(const QString& index)>;
using TSetBooleanItemProperties = std::function<void(const QString& index, bool Value)>;
using TGetIntegerItemProperties = std::function<int(const QString& index)>;
using TSetIntegerItemProperties = std::function<void(const QString& index, int Value)>;

// The control list of the open settings pages. Controls are passed as
// QObject, so that the settings stay free of widgets; the list throws when
// a key is bound twice or a control is of a class it cannot bind.
class ISettingControlList {
public:
    virtual ~ISettingControlList() = default;
    virtual void SettingsToControls(TConfigItem* AConfigItem, bool ASetGlobalValue) = 0;
    virtual void ControlsToSettings(TConfigItem* AConfigItem, bool ASetGlobalValue) = 0;
    // Binds a control (or a combo box's item list) to a key.
    virtual void AddPair(QObject* AObject, const QString& AConstName) = 0;
    // Binds a combo box's items to AConstNameList, then the combo box to
    // AConstName.
    virtual void AddComboBox(
        QObject* AControl, const QString& AConstName, const QString& AConstNameList) = 0;
    // Binds each key, in order, to one getter and setter of a page.
    virtual void AddProperty(TGetStringItemProperties AGet, TSetStringItemProperties ASet,
        const QStringList& AConstNameArray) = 0;
    virtual void AddProperty(TGetBooleanItemProperties AGet, TSetBooleanItemProperties ASet,
        const QStringList& AConstNameArray) = 0;
    virtual void AddProperty(TGetIntegerItemProperties AGet, TSetIntegerItemProperties ASet,
        const QStringList& AConstNameArray) = 0;
};

// Progress of an export: true stops it.
using TUpdateProgressHandlerObj = std::function<bool(int ACurrPos, int AMaxPos)>;

}  // namespace tb
