/*
 * Copies setting values into bound controls or handler functions, and back again. Each binding
 * pairs one setting name with a control or a getter and setter. SettingsToControls and
 * ControlsToSettings walk the bindings; findValue resolves the name to a set of accessors, either
 * in the given config item or in the settings manager, and moveValue picks the transfer by the
 * control's class. Names are compared in the form NormalizeName gives them, and a name can be
 * bound once. Bindings have to be added before either walk, and errors are thrown as
 * ESettingControlError.
 */
#include "ui/SettingControlList.h"

#include "ui/TableViewLayouts.h"

#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/SettingValue.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>

#include <optional>

namespace tb {

namespace {

// A combo box whose items carry values chooses a value, not a text.
bool isImageCombo(const QComboBox* combo)
{
    // The first item decides for all: a combo box that is still empty, or one that can be edited,
    // counts as a text combo.
    return combo->count() > 0 && combo->itemData(0).isValid() && !combo->isEditable();
}

// Picks the property a new binding starts with. A class that is not listed, or a null control,
// gets spUnknow without an error here; the refusal comes from moveValue, when a value is first
// moved.
TStoredProperty propertyOf(const QObject* control, bool itemsOf)
{
    if (itemsOf || qobject_cast<const QComboBox*>(control)
        || qobject_cast<const QLineEdit*>(control))
        return spText;
    // This base class is wider than kindOf: a date edit gets spValue here, yet is refused as not
    // supported when its value is moved.
    if (qobject_cast<const QAbstractSpinBox*>(control))
        return spValue;
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control))
        return spChecked;
    if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control))
        return spText;
    return spUnknow;
}

QString className(const QObject* control)
{
    return control ? QString::fromLatin1(control->metaObject()->className())
                   : QStringLiteral("nil");
}

[[noreturn]] void notSupported(const QObject* control)
{
    throw ESettingControlError(
        QStringLiteral("Class \"%1\" not supported").arg(className(control)));
}

[[noreturn]] void noProperty(const QObject* control)
{
    throw ESettingControlError(
        QStringLiteral("Class \"%1\" not has defined property name").arg(className(control)));
}

[[noreturn]] void notFound(const QString& key)
{
    throw ESettingControlError(QStringLiteral("Config value \"%1\" not found").arg(key));
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// One setting's value, wherever it lives.
struct TValue {
    // A binding uses the one pair that fits its type. The accessors hold plain pointers to the
    // config item's value or the manager, so a TValue must not outlive them.
    std::function<QString()> getString;
    std::function<bool()> getBoolean;
    std::function<int()> getInteger;
    std::function<void(const QString&)> setString;
    std::function<void(bool)> setBoolean;
    std::function<void(int)> setInteger;
};

// Finds where a setting lives and wraps it in accessors. An empty result tells the caller to skip
// the binding; an exception ends the whole walk, with the bindings handled before it already
// moved. The key must already be normalized.
std::optional<TValue> findValue(TCustomManagerSettings& settings, TConfigItem* item,
    const QString& key, bool toControls, bool setGlobal)
{
    if (settings.IsConfigListValue(key)) {
        // Loading skips a value the config item lacks and leaves its control as it is; saving
        // throws, since there would be nowhere to put the control's value.
        if (!item || !item->ValueExists(key)) {
            if (toControls)
                return std::nullopt;
            notFound(key);
        }
        TSettingValue* value = item->ValueByName(key);
        return TValue{[value] { return value->AsString(); }, [value] { return value->AsBoolean(); },
            [value] { return value->AsInteger(); },
            [value](const QString& v) { value->SetAsString(v); },
            [value](bool v) { value->SetAsBoolean(v); },
            [value](int v) { value->SetAsInteger(v); }};
    }
    // From here on the setting belongs to the manager, and the caller may ask to leave those
    // alone.
    if (!setGlobal)
        return std::nullopt;
    bool declared = false;
    // A setting is known when it is declared or when the manager already holds a value for it.
    // Declared names are normalized first, because the key is in lower case.
    for (const TRegValueInfo* info : settings.RegisteredValues()) {
        if (TSettingControlList::NormalizeName(info->fValueName) == key) {
            declared = true;
            break;
        }
    }
    if (!declared && !settings.ValuePresent(key))
        throw ESettingControlError(QStringLiteral("Item not found: \"%1\"").arg(key));
    // A declared setting without a value can be saved but not loaded: there is nothing to show
    // yet.
    if (toControls && !settings.ValuePresent(key))
        notFound(key);
    TCustomManagerSettings* s = &settings;
    return TValue{[s, key] { return s->GetSettings(key); },
        [s, key] { return s->GetBooleanSettings(key); },
        [s, key] { return s->GetIntegerSettings(key); },
        [s, key](const QString& v) { s->SetSettings(key, v); },
        [s, key](bool v) { s->SetBooleanSettings(key, v); },
        [s, key](int v) { s->SetIntegerSettings(key, v); }};
}

// The controls bound by one property each: how a value goes in and out.
struct TControlKind {
    // A binding whose property differs from this one is refused before write or read runs.
    TStoredProperty prop;
    std::function<void(QObject*, const TValue&)> write;
    std::function<void(QObject*, const TValue&)> read;
};

// An unchecked cast: it holds only because kindOf tests the class with qobject_cast before handing
// out the matching entry.
template <class C> C* as(QObject* control)
{
    return static_cast<C*>(control);
}

// A check box's click and change handlers run even when the state stays,
// so that the controls that depend on it follow; each runs once. A radio
// button's click handler runs too; its toggled signal only on a change.
void setBoxChecked(QCheckBox* box, bool on)
{
    // Taken before setChecked, which raises toggled and stateChanged itself on a change but never
    // clicked. For a box already on and a stored true, all three signals are therefore raised by
    // hand below.
    const bool changed = box->isChecked() != on;
    box->setChecked(on);
    emit box->clicked(box->isChecked());
    if (!changed) {
        emit box->toggled(on);
        emit box->stateChanged(box->checkState());
    }
}

void setRadioChecked(QRadioButton* radio, bool on)
{
    // Qt does not let the checked button of an exclusive group be unchecked directly, so the click
    // handler gets the state the button really has, not the one asked for.
    radio->setChecked(on);
    emit radio->clicked(radio->isChecked());
}

// The item of an image combo whose value reads as AText; the values may be
// numbers, the stored text is always text.
int imageComboIndex(const QComboBox* combo, const QString& text)
{
    // With item values 10, 20 and 30, the text "20" gives index 1. An unknown text gives -1, which
    // leaves the combo box with nothing chosen.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == text)
            return i;
    }
    return -1;
}

// Chooses the transfer functions by class, subclasses included; null means the class is not
// supported. The entries are static, so the returned pointer stays valid after the call. Combo
// boxes are not here, because they can be bound by either of two properties.
const TControlKind* kindOf(const QObject* control)
{
    static const TControlKind lineEdit{spText,
        [](QObject* c, const TValue& v) { as<QLineEdit>(c)->setText(v.getString()); },
        [](QObject* c, const TValue& v) { v.setString(as<QLineEdit>(c)->text()); }};
    static const TControlKind spin{spValue,
        // setValue keeps the value within the spin edit's minimum and maximum.
        [](QObject* c, const TValue& v) { as<QSpinBox>(c)->setValue(v.getInteger()); },
        [](QObject* c, const TValue& v) { v.setInteger(as<QSpinBox>(c)->value()); }};
    static const TControlKind doubleSpin{spValue,
        [](QObject* c, const TValue& v) { as<QDoubleSpinBox>(c)->setValue(v.getInteger()); },
        [](QObject* c, const TValue& v) {
            // The setting is an integer, so the fraction is dropped toward zero: 2.75 is stored as
            // 2.
            v.setInteger(static_cast<int>(as<QDoubleSpinBox>(c)->value()));
        }};
    static const TControlKind checkBox{spChecked,
        [](QObject* c, const TValue& v) { setBoxChecked(as<QCheckBox>(c), v.getBoolean()); },
        [](QObject* c, const TValue& v) { v.setBoolean(as<QCheckBox>(c)->isChecked()); }};
    static const TControlKind radio{spChecked,
        [](QObject* c, const TValue& v) { setRadioChecked(as<QRadioButton>(c), v.getBoolean()); },
        [](QObject* c, const TValue& v) { v.setBoolean(as<QRadioButton>(c)->isChecked()); }};
    static const TControlKind plainMemo{spText,
        [](QObject* c, const TValue& v) { as<QPlainTextEdit>(c)->setPlainText(v.getString()); },
        [](QObject* c, const TValue& v) { v.setString(as<QPlainTextEdit>(c)->toPlainText()); }};
    static const TControlKind richMemo{spText,
        [](QObject* c, const TValue& v) { as<QTextEdit>(c)->setPlainText(v.getString()); },
        [](QObject* c, const TValue& v) { v.setString(as<QTextEdit>(c)->toPlainText()); }};
    if (qobject_cast<const QLineEdit*>(control))
        return &lineEdit;
    if (qobject_cast<const QSpinBox*>(control))
        return &spin;
    if (qobject_cast<const QDoubleSpinBox*>(control))
        return &doubleSpin;
    if (qobject_cast<const QCheckBox*>(control))
        return &checkBox;
    if (qobject_cast<const QRadioButton*>(control))
        return &radio;
    if (qobject_cast<const QPlainTextEdit*>(control))
        return &plainMemo;
    if (qobject_cast<const QTextEdit*>(control))
        return &richMemo;
    return nullptr;
}

// Loads a combo box by index, by item value or by text, tested in that order; readCombo must keep
// the same order, or a value would be saved in another form than it is loaded.
void writeCombo(QComboBox* combo, TStoredProperty prop, const TValue& value)
{
    if (prop == spItemIndex) {
        combo->setCurrentIndex(value.getInteger());
    } else if (prop != spText) {
        noProperty(combo);
    } else if (isImageCombo(combo)) {
        combo->setCurrentIndex(imageComboIndex(combo, value.getString()));
    } else {
        // A stored text that is no item joins the items.
        const QString text = value.getString();
        // MatchFixedString ignores case, so a stored "utf8" finds an item "UTF8" and adds nothing.
        // With items "a" and "b", a stored "c" is appended and then chosen as index 2. An empty
        // text is never added.
        if (!text.isEmpty() && combo->findText(text, Qt::MatchFixedString) < 0)
            combo->addItem(text);
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
    }
}

void readCombo(QComboBox* combo, TStoredProperty prop, const TValue& value)
{
    // With nothing chosen the index saved is -1; an image combo in that state saves an empty text.
    if (prop == spItemIndex)
        value.setInteger(combo->currentIndex());
    else if (prop != spText)
        noProperty(combo);
    else if (isImageCombo(combo))
        value.setString(
            combo->currentData().isNull() ? QString() : combo->currentData().toString());
    else
        value.setString(combo->currentText());
}

// Replaces the items with the stored lines. Clearing also wipes the edit text, so an editable
// combo box gets its text back at the end. Signals are blocked meanwhile, so that handlers do not
// react to the half-filled list.
void writeItemList(QComboBox* combo, const TValue& value)
{
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    combo->clear();
    QString lines = value.getString();
    // Both line endings are accepted and empty lines dropped: "a\r\n\r\nb" gives the two items "a"
    // and "b".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    combo->addItems(lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    if (combo->isEditable())
        combo->setEditText(text);
}

// Moves one binding's value into its control (AToControl) or out of it.
void moveValue(const TSettingControlItem& item, const TValue& value, bool AToControl)
{
    QObject* control = item.Control();
    // An item list must be tested before the general combo box branch, because its control is a
    // combo box too and would otherwise have its chosen text moved instead of its items.
    if (item.IsItemList()) {
        auto* combo = qobject_cast<QComboBox*>(control);
        if (!combo)
            notSupported(control);
        if (AToControl)
            writeItemList(combo, value);
        else
            value.setString(comboItems(combo).join(QStringLiteral("\r\n")));
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (AToControl)
            writeCombo(combo, item.PropName(), value);
        else
            readCombo(combo, item.PropName(), value);
        return;
    }
    const TControlKind* kind = kindOf(control);
    if (!kind)
        notSupported(control);
    // The property may have been changed by SetStoredProperty; these classes support just the one
    // in their entry.
    if (item.PropName() != kind->prop)
        noProperty(control);
    (AToControl ? kind->write : kind->read)(control, value);
}

}  // namespace

// The property is only a first choice taken from the control's class; SetStoredProperty can
// replace it later.
TSettingControlItem::TSettingControlItem(
    QObject* AControl, const QString& AConstName, bool AItemsOf)
    : FControl(AControl), FConstName(AConstName), FPropName(propertyOf(AControl, AItemsOf)),
      itemsOf_(AItemsOf)
{
}

TSettingControlItem::TSettingControlItem(
    TGetStringItemProperties AGet, TSetStringItemProperties ASet, const QString& AConstName)
    : FGetStringProc(std::move(AGet)), FSetStringProc(std::move(ASet)), FConstName(AConstName),
      FSettingType(stStringProp)
{
}

TSettingControlItem::TSettingControlItem(
    TGetBooleanItemProperties AGet, TSetBooleanItemProperties ASet, const QString& AConstName)
    : FGetBooleanProc(std::move(AGet)), FSetBooleanProc(std::move(ASet)), FConstName(AConstName),
      FSettingType(stBooleanProp)
{
}

TSettingControlItem::TSettingControlItem(
    TGetIntegerItemProperties AGet, TSetIntegerItemProperties ASet, const QString& AConstName)
    : FGetIntegerProc(std::move(AGet)), FSetIntegerProc(std::move(ASet)), FConstName(AConstName),
      FSettingType(stIntegerProp)
{
}

// The manager is kept as a plain pointer and used in both walks, so it must outlive the list.
TSettingControlList::TSettingControlList(TCustomManagerSettings* AManagerSettings)
    : fManagerSettings(AManagerSettings)
{
}

TSettingControlList::~TSettingControlList() = default;

// Cuts spaces and control characters (codes up to 32) from both ends and lowers the case, so "
// ShowGrid\t" becomes "showgrid". Inner spaces stay. A lookup that skips this step misses names
// written in another case.
QString TSettingControlList::NormalizeName(const QString& AName)
{
    qsizetype first = 0;
    qsizetype last = AName.size();
    while (first < last && AName.at(first).unicode() <= 32)
        ++first;
    while (last > first && AName.at(last - 1).unicode() <= 32)
        --last;
    return AName.mid(first, last - first).toLower();
}

void TSettingControlList::checkUnbound(const QString& AConstName) const
{
    const QString name = NormalizeName(AConstName);
    if (fControlListName.contains(name))
        throw ESettingControlError(QStringLiteral("Duplicates not allowed: \"%1\"").arg(name));
}

void TSettingControlList::add(std::unique_ptr<TSettingControlItem> AItem)
{
    // The check comes before both inserts, so a refused duplicate changes neither index.
    checkUnbound(AItem->ConstName());
    const QString name = NormalizeName(AItem->ConstName());
    // This index only borrows the item; fControlListIndex owns it. Moving the unique_ptr below
    // does not move the item itself, so the pointer stays good.
    fControlListName.insert(name, AItem.get());
    // Items are numbered from 0 in the order they are added, and Items takes this number.
    const int number = static_cast<int>(fControlListIndex.size());
    fControlListIndex.emplace(number, std::move(AItem));
}

void TSettingControlList::AddPair(QObject* AObject, const QString& AConstName)
{
    add(std::make_unique<TSettingControlItem>(AObject, AConstName));
}

void TSettingControlList::AddComboBox(
    QObject* AControl, const QString& AConstName, const QString& AConstNameList)
{
    if (!qobject_cast<QComboBox*>(AControl))
        notSupported(AControl);
    // Both names or neither: a refused combo box leaves no half binding.
    checkUnbound(AConstName);
    // One control gets two bindings: the first moves its items, the second its chosen text or
    // value. The items take the lower number.
    add(std::make_unique<TSettingControlItem>(AControl, AConstNameList, true));
    add(std::make_unique<TSettingControlItem>(AControl, AConstName));
}

void TSettingControlList::AddProperty(TGetStringItemProperties AGet, TSetStringItemProperties ASet,
    const QStringList& AConstNameArray)
{
    // One pair of handlers serves every name, since the name is passed to them on each call. A
    // duplicate throws at its turn, when the names before it are already bound.
    for (const QString& name : AConstNameArray)
        add(std::make_unique<TSettingControlItem>(AGet, ASet, name));
}

void TSettingControlList::AddProperty(TGetBooleanItemProperties AGet,
    TSetBooleanItemProperties ASet, const QStringList& AConstNameArray)
{
    for (const QString& name : AConstNameArray)
        add(std::make_unique<TSettingControlItem>(AGet, ASet, name));
}

void TSettingControlList::AddProperty(TGetIntegerItemProperties AGet,
    TSetIntegerItemProperties ASet, const QStringList& AConstNameArray)
{
    for (const QString& name : AConstNameArray)
        add(std::make_unique<TSettingControlItem>(AGet, ASet, name));
}

// Changes how a bound control is moved from the next walk on. For a combo box, spItemIndex stores
// the position instead of the text; a property the control does not support is refused only when
// the value is moved. It has no effect on an item list binding.
void TSettingControlList::SetStoredProperty(const QString& AConstName, TStoredProperty APropName)
{
    const QString name = NormalizeName(AConstName);
    TSettingControlItem* item = fControlListName.value(name, nullptr);
    if (!item)
        throw ESettingControlError(QStringLiteral("Not found const \"%1\"").arg(name));
    item->SetPropName(APropName);
}

TSettingControlItem* TSettingControlList::Items(int AIndex) const
{
    const auto it = fControlListIndex.find(AIndex);
    return it == fControlListIndex.end() ? nullptr : it->second.get();
}

TSettingControlItem* TSettingControlList::ItemsByName(const QString& AName) const
{
    return fControlListName.value(NormalizeName(AName), nullptr);
}

void TSettingControlList::SettingsToControls(TConfigItem* AConfigItem, bool ASetGlobalValue)
{
    for (const auto& [number, item] : fControlListIndex) {
        // A null AConfigItem skips the settings that belong to config items; a false
        // ASetGlobalValue skips the manager's.
        const std::optional<TValue> value = findValue(*fManagerSettings, AConfigItem,
            NormalizeName(item->ConstName()), true, ASetGlobalValue);
        if (!value)
            continue;
        switch (item->SettingType()) {
        case stStringProp:
            // A binding without a setter is left out on loading; the handler gets the name as it
            // was registered, not normalized.
            if (item->FSetStringProc)
                item->FSetStringProc(item->ConstName(), value->getString());
            break;
        case stBooleanProp:
            if (item->FSetBooleanProc)
                item->FSetBooleanProc(item->ConstName(), value->getBoolean());
            break;
        case stIntegerProp:
            if (item->FSetIntegerProc)
                item->FSetIntegerProc(item->ConstName(), value->getInteger());
            break;
        case stControl:
            moveValue(*item, *value, true);
            break;
        }
    }
}

void TSettingControlList::ControlsToSettings(TConfigItem* AConfigItem, bool ASetGlobalValue)
{
    // The text of every combo box joins its own history (the profile chooser excepted).
    for (const auto& [number, item] : fControlListIndex) {
        // This pass has to finish before anything is stored: item lists are saved from the combo
        // boxes' items, so a text typed just now must already be among them. Image combos are left
        // out because they choose values, not texts.
        auto* combo = qobject_cast<QComboBox*>(item->Control());
        if (!combo || item->IsItemList() || item->SettingType() != stControl || isImageCombo(combo)
            || item->ConstName().trimmed() == QStringLiteral("CurrentConfigName"))
            continue;
        AddComboTextToHistory(combo);
    }
    for (const auto& [number, item] : fControlListIndex) {
        // Unlike loading, saving throws when the config item is null or lacks the value; settings
        // stored earlier in the walk keep their new values.
        const std::optional<TValue> value = findValue(*fManagerSettings, AConfigItem,
            NormalizeName(item->ConstName()), false, ASetGlobalValue);
        if (!value)
            continue;
        switch (item->SettingType()) {
        case stStringProp:
            value->setString(item->FGetStringProc(item->ConstName()));
            break;
        case stBooleanProp:
            value->setBoolean(item->FGetBooleanProc(item->ConstName()));
            break;
        case stIntegerProp:
            value->setInteger(item->FGetIntegerProc(item->ConstName()));
            break;
        case stControl:
            moveValue(*item, *value, false);
            break;
        }
    }
}

// Installs the factory through which the settings manager gets its control list without knowing
// this class. It has to run before a manager asks for one.
void RegisterSettingControlList()
{
    TCustomManagerSettings::SetControlListFactory([](TCustomManagerSettings* AManager) {
        return std::make_unique<TSettingControlList>(AManager);
    });
}

}  // namespace tb
