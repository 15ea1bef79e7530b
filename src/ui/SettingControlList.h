#pragma once
// TSettingControlList: the settings pages' bindings of editing controls (or
// of getter/setter pairs) to settings keys, and the two sweeps that move
// every value at once: SettingsToControls when a page is shown,
// ControlsToSettings when the user confirms. Bindings are visited in the
// order they were added; a key (trimmed, in any letter case) is bound once.
// A combo box bound with AddComboBox keeps its drop-down entries under a
// second key, as a history of at most 30 entries.
//
// Controls by class (first match): the item list of a combo box (a
// "string list", bound through AddComboBox), QComboBox (edit text, or the
// item number with spItemIndex; a combo whose items carry values is an
// image combo and stores the chosen value), QSpinBox (value), QCheckBox and
// QRadioButton (checked), QLineEdit (text; also mask and button edits),
// QPlainTextEdit and QTextEdit (plain text).
//
// The settings manager makes the list through its factory
// (RegisterSettingControlList at start) and chooses the profile.
// Thread: main thread.

#include "foundation/Exception.h"
#include "settings/SettingsHooks.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>

class QObject;

namespace tb {

class TCustomManagerSettings;
class TConfigItem;

class ESettingControlError : public Exception {
public:
    using Exception::Exception;
};

enum TSettingType { stControl, stStringProp, stBooleanProp, stIntegerProp };
enum TStoredProperty { spUnknow, spText, spItemIndex, spValue, spChecked };

class TSettingControlItem {
public:
    // A control binding; AItemsOf set binds the combo box's item list.
    TSettingControlItem(QObject* AControl, const QString& AConstName, bool AItemsOf = false);
    TSettingControlItem(
        TGetStringItemProperties AGet, TSetStringItemProperties ASet, const QString& AConstName);
    TSettingControlItem(
        TGetBooleanItemProperties AGet, TSetBooleanItemProperties ASet, const QString& AConstName);
    TSettingControlItem(
        TGetIntegerItemProperties AGet, TSetIntegerItemProperties ASet, const QString& AConstName);

    QObject* Control() const { return FControl; }
    const QString& ConstName() const { return FConstName; }
    TStoredProperty PropName() const { return FPropName; }
    void SetPropName(TStoredProperty A) { FPropName = A; }
    TSettingType SettingType() const { return FSettingType; }
    // The binding holds a combo box's item list, not the combo box.
    bool IsItemList() const { return itemsOf_; }

    TGetStringItemProperties FGetStringProc;
    TSetStringItemProperties FSetStringProc;
    TGetBooleanItemProperties FGetBooleanProc;
    TSetBooleanItemProperties FSetBooleanProc;
    TGetIntegerItemProperties FGetIntegerProc;
    TSetIntegerItemProperties FSetIntegerProc;

private:
    QPointer<QObject> FControl;
    QString FConstName;
    TStoredProperty FPropName = spUnknow;
    TSettingType FSettingType = stControl;
    bool itemsOf_ = false;
};

class TSettingControlList : public ISettingControlList {
public:
    explicit TSettingControlList(TCustomManagerSettings* AManagerSettings);
    ~TSettingControlList() override;

    // Throw ESettingControlError when the key is bound already.
    void AddPair(QObject* AObject, const QString& AConstName) override;
    // The combo box's item list under AConstNameList, then the combo box;
    // also ESettingControlError ("Class ... not supported") for a control
    // that is no combo box.
    void AddComboBox(
        QObject* AControl, const QString& AConstName, const QString& AConstNameList) override;
    void AddProperty(TGetStringItemProperties AGet, TSetStringItemProperties ASet,
        const QStringList& AConstNameArray) override;
    void AddProperty(TGetBooleanItemProperties AGet, TSetBooleanItemProperties ASet,
        const QStringList& AConstNameArray) override;
    void AddProperty(TGetIntegerItemProperties AGet, TSetIntegerItemProperties ASet,
        const QStringList& AConstNameArray) override;
    // Throws ESettingControlError ("Not found const ...") for an unbound key.
    void SetStoredProperty(const QString& AConstName, TStoredProperty APropName);

    // Throw ESettingControlError or the settings' error; a failing binding
    // ends the sweep.
    void SettingsToControls(TConfigItem* AConfigItem, bool ASetGlobalValue) override;
    void ControlsToSettings(TConfigItem* AConfigItem, bool ASetGlobalValue) override;

    int Count() const { return static_cast<int>(fControlListIndex.size()); }
    TSettingControlItem* Items(int AIndex) const;
    TSettingControlItem* ItemsByName(const QString& AName) const;

    // Leading and trailing characters up to the blank removed, lower case.
    static QString NormalizeName(const QString& AName);
    static constexpr int kHistoryCount = 30;

private:
    // Throws ESettingControlError when the key is bound already.
    void checkUnbound(const QString& AConstName) const;
    void add(std::unique_ptr<TSettingControlItem> AItem);

    TCustomManagerSettings* fManagerSettings;
    std::map<int, std::unique_ptr<TSettingControlItem>> fControlListIndex;
    QHash<QString, TSettingControlItem*> fControlListName;
};

// Makes the settings manager's control list a TSettingControlList.
void RegisterSettingControlList();

}  // namespace tb
