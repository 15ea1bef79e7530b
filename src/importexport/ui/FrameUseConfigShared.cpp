/*
 * Lets the user pick a saved configuration and copies its values into the controls and string
 * properties that the host has registered. Configurations are lists of name and value lines, held
 * in FListConfiguration and stored under the registry key given to CreateFrame. The host registers
 * its targets, then calls InitConfig to fill the combo; a later selection, or a loaded settings
 * file, leads to ApplySelectedConfiguration. Combo index 0 means no configuration.
 * SkipChangeConfig, shared by the methods that rebuild the combo, keeps their own index changes
 * from applying settings. Failures in these steps are logged, not passed to the caller.
 */
#include "importexport/ui/FrameUseConfigShared.h"

#include "app/KqHintPanel.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/TextUtils.h"
#include "importexport/SavedConfigurations.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <optional>

namespace tb {

namespace {

// Occupies index 0 of the combo; the code recognises it by that position, so it has to be added
// first.
const QString kUseConfigNone = QStringLiteral("none");

// Reads a number or the words true and false, whatever their case. Any non-zero number is true, so
// "-1" and "2" both give true and "0" gives false. Empty text, or a word such as "yes", gives no
// value, which lets the caller fall back to its default.
std::optional<bool> configBoolean(const QString& AText)
{
    const QString text = AText.trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Empty text, fractions such as "2.5" and numbers beyond 64 bits give no value rather than zero,
// so that integerOf can still try the default.
std::optional<qint64> configInteger(const QString& AText)
{
    bool ok = false;
    const qint64 number = AText.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The stored text wins, then the registered default, then AFallback. The default goes through the
// same parser as text: a QVariant holding true becomes "true" and is accepted.
bool booleanOf(const QString& AText, const QVariant& ADefault, bool AFallback)
{
    if (const auto value = configBoolean(AText))
        return *value;
    if (!ADefault.isNull())
        if (const auto value = configBoolean(ADefault.toString()))
            return *value;
    return AFallback;
}

// Same order as booleanOf, ending at 0: empty text with a default of 5 gives 5, and without a
// default gives 0.
qint64 integerOf(const QString& AText, const QVariant& ADefault)
{
    if (const auto value = configInteger(AText))
        return *value;
    if (!ADefault.isNull())
        if (const auto value = configInteger(ADefault.toString()))
            return *value;
    return 0;
}

// Writes true as "-1"; configBoolean reads it back as true because it is not zero.
QString checkedText(bool AChecked)
{
    return AChecked ? QStringLiteral("-1") : QStringLiteral("0");
}

}  // namespace

// Builds the hint, the combo and the split button, whose main click loads a file and whose menu
// also offers the two delete actions. Nothing is read from the registry here, since the key is not
// known until CreateFrame sets it; the list stays at its single first entry until InitConfig.
TFrameUseConfigShared::TFrameUseConfigShared(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameUseConfigShared"));
    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Use Configuration "), this);
    root->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    auto* hint = new TKqHintPanel(group);
    hint->SetLabelText(QStringLiteral(
        "You can <b>load settings</b> to avoid reconfiguring each time. All columns, delimiters, "
        "format settings and other information can be restored by loading configuration.<br>"
        " <color=clGreen><b>You may skip this</b></color>, it is not required<br>"));
    hint->setObjectName(QStringLiteral("HintPanelUseConfig"));
    hint->setMinimumHeight(72);
    inner->addWidget(hint);
    auto* row = new QHBoxLayout;
    inner->addLayout(row);
    FCombo = new QComboBox(group);
    FCombo->setObjectName(QStringLiteral("editListConfigUse"));
    FCombo->addItem(kUseConfigNone);
    row->addWidget(FCombo, 1);
    FLoad = new QAction(QStringLiteral("&Load Settings"), this);
    FLoad->setObjectName(QStringLiteral("acLoad"));
    FLoad->setToolTip(QStringLiteral("Load settings from file"));
    FDelete = new QAction(QStringLiteral("Delete selected config"), this);
    FDelete->setObjectName(QStringLiteral("acDelete"));
    FDelete->setToolTip(QStringLiteral("Remove selected configuration from the list"));
    FClear = new QAction(QStringLiteral("Clear config list"), this);
    FClear->setObjectName(QStringLiteral("acClearConfigList"));
    FClear->setToolTip(QStringLiteral("Clear all configuration from the list"));
    FButton = new QToolButton(group);
    FButton->setObjectName(QStringLiteral("cxbtSettings"));
    FButton->setPopupMode(QToolButton::MenuButtonPopup);
    FButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FButton->setDefaultAction(FLoad);
    auto* menu = new QMenu(FButton);
    menu->addAction(FLoad);
    menu->addSeparator();
    menu->addAction(FDelete);
    menu->addAction(FClear);
    FButton->setMenu(menu);
    row->addWidget(FButton);

    // Connected only after the first item is added and the actions exist: adding that item changes
    // the index, and UpdateActions uses FDelete and FClear.
    connect(FCombo, &QComboBox::currentIndexChanged, this, [this] {
        UpdateActions();
        ApplySelectedConfiguration();
    });
    // LoadSettingsFromFile selects the entry with the change handler held off, so the settings are
    // applied here, once. This also covers reloading the file of the entry already selected, where
    // the index would not change at all.
    connect(FLoad, &QAction::triggered, this, [this] {
        if (LoadSettingsFromFile())
            ApplySelectedConfiguration();
    });
    connect(FDelete, &QAction::triggered, this,
        [this] { DeleteConfigurationFromList(FCombo->currentText(), true); });
    connect(FClear, &QAction::triggered, this, [this] { ClearConfigList(); });
    UpdateActions();
}

TFrameUseConfigShared::~TFrameUseConfigShared() = default;

// The key is stored after construction, so InitConfig and any save must come later than this call.
TFrameUseConfigShared* TFrameUseConfigShared::CreateFrame(
    QWidget* AParent, const QString& ARegistryKeyValue)
{
    auto* frame = CreateBaseFrame<TFrameUseConfigShared>(AParent);
    frame->FRegistryKeyValue = ARegistryKeyValue;
    return frame;
}

// A store set in FSecrets takes precedence over the one from the manager settings. Saving and
// applying both go through here, so they work with the same store.
TSecretStore& TFrameUseConfigShared::Secrets() const
{
    return FSecrets != nullptr ? *FSecrets : ManagerSettings().SecretStore();
}

// Registering a control again replaces its default and keeps its place, so each control is applied
// once. A null default means that there is none.
void TFrameUseConfigShared::AddControlToList(QObject* AComponent, const QVariant& ADefaultValue)
{
    for (auto& entry : FComponentList)
        if (entry.first == AComponent) {
            entry.second = ADefaultValue;
            return;
        }
    FComponentList.append({AComponent, ADefaultValue});
}

void TFrameUseConfigShared::AddStringPropertyToList(const QString& APropertyName,
    TSaveStringProperties::TSetStringProperties ASetProperty,
    TSaveStringProperties::TGetStringProperties AGetProperty)
{
    FStringProperties.emplace_back(APropertyName, std::move(ASetProperty), std::move(AGetProperty));
}

// Rebuilds the list and the combo from the registry and ends with no configuration selected, so
// the registered controls keep their values. It can be called again to refresh.
void TFrameUseConfigShared::InitConfig()
{
    try {
        if (!FListConfiguration)
            FListConfiguration = std::make_unique<TStringListCollection>();
        FListConfiguration->ClearCollection();
        tb::LoadConfigurationFromRegistry(*FListConfiguration, FRegistryKeyValue);
        // Clearing and refilling the combo emits index changes; while the counter is above zero,
        // ApplySelectedConfiguration returns at once.
        ++SkipChangeConfig;
        FCombo->clear();
        FCombo->addItem(kUseConfigNone);
        FCombo->setCurrentIndex(0);
        TStringList names;
        FListConfiguration->NamesToList(names);
        FCombo->addItems(names.ToStringList());
        --SkipChangeConfig;
    } catch (const std::exception& e) {
        // A throw between the increment and the decrement would leave the counter raised, and
        // later selections would then apply nothing.
        SkipChangeConfig = 0;
        LogException(e, QStringLiteral("TFrameUseConfigShared.InitConfig"));
    }
    UpdateActions();
}

QString TFrameUseConfigShared::GetConfigName() const
{
    return FCombo->currentText();
}

// Selects by name without regard to case, and a changed index applies that configuration through
// the combo's signal. An unknown name gives -1, which leaves the combo with no selection and
// applies nothing.
int TFrameUseConfigShared::SetConfigName(const QString& AConfigName)
{
    const int index = FCombo->findText(AConfigName, Qt::MatchFixedString);
    FCombo->setCurrentIndex(index);
    return index;
}

// An empty result can mean either no names or a failed read; the failure shows only in the log.
QString TFrameUseConfigShared::GetConfigNames(const QString& ARegistryKeyValue)
{
    try {
        return tb::GetConfigNames(ARegistryKeyValue);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.GetConfigNames"));
        return QString();
    }
}

QString TFrameUseConfigShared::GetConfigNames(const TStringListCollection* AListConfiguration)
{
    return AListConfiguration == nullptr ? QString() : AListConfiguration->NamesToString();
}

void TFrameUseConfigShared::LoadConfigurationFromRegistry(
    TStringListCollection& AListConfiguration, const QString& ARegistryKeyValue)
{
    try {
        tb::LoadConfigurationFromRegistry(AListConfiguration, ARegistryKeyValue);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.LoadConfigurationFromRegistry"));
    }
}

// Writes the whole collection, not just the selected entry, and does nothing until InitConfig or a
// file load has created it.
void TFrameUseConfigShared::SaveConfigurationToRegistry()
{
    if (!FListConfiguration)
        return;
    try {
        tb::SaveConfigurationToRegistry(*FListConfiguration, FRegistryKeyValue, &Secrets());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.SaveConfigurationToRegistry"));
    }
}

// Removes the entry from the collection and the combo, returns to index 0 and saves at once. False
// is returned only when the user declines the question.
bool TFrameUseConfigShared::DeleteConfigurationFromList(
    const QString& AConfigName, bool AShowConfirmation)
{
    try {
        if (AShowConfirmation && !UiServicesOf(this).Questions().ConfirmDeleteConfig())
            return false;
        if (FListConfiguration)
            FListConfiguration->DeleteListByName(AConfigName);
        const int index = FCombo->findText(TrimLower(AConfigName), Qt::MatchFixedString);
        // Removing the current item makes the combo select a neighbour, whose settings would be
        // applied to the controls if the counter were not raised.
        ++SkipChangeConfig;
        // Index 0 has to stay, and -1 means the name is not in the combo.
        if (index > 0)
            FCombo->removeItem(index);
        FCombo->setCurrentIndex(0);
        --SkipChangeConfig;
        SaveConfigurationToRegistry();
    } catch (const std::exception& e) {
        SkipChangeConfig = 0;
        LogException(e, QStringLiteral("TFrameUseConfigShared.DeleteConfigurationFromList"));
    }
    UpdateActions();
    return true;
}

void TFrameUseConfigShared::ClearConfigList()
{
    try {
        if (!UiServicesOf(this).Questions().ConfirmClearConfigList())
            return;
        FCombo->setCurrentIndex(0);
        // Runs from the end so that a removal does not shift the entries still to come, and stops
        // before index 0. The user has confirmed once already, so no question is asked per entry.
        for (int i = FCombo->count() - 1; i >= 1; --i)
            DeleteConfigurationFromList(FCombo->itemText(i), false);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.acClearConfigListExecute"));
    }
}

// Imports a file as a configuration named after it, in lower case, replacing the lines of an entry
// with that name. The entry is selected and saved, but applying it is left to the caller. False
// means cancelled, rejected or failed.
bool TFrameUseConfigShared::LoadSettingsFromFile()
{
    try {
        const QString file = UiServicesOf(this).Questions().PickOpenFile(this,
            QStringLiteral("Load Settings"), QFileInfo(FLastFile).path(),
            QStringLiteral("Setting files (*.cfg);;All files (*.*)"));
        if (file.isEmpty())
            return false;
        // Remembered before the name is checked, so the next dialog opens in this folder even if
        // the file is turned down.
        FLastFile = file;
        const QString name = TrimLower(ConfigNameOfFile(file));
        if (!IsValidConfigName(name)) {
            LogException(
                EInvalidArgument(QStringLiteral("Not a configuration name: \"%1\"").arg(name)),
                QStringLiteral("TFrameUseConfigShared.LoadSettingsFromFile"));
            return false;
        }
        // Read before the combo and the collection are touched: if reading throws, both stay as
        // they were.
        const QStringList lines = ReadConfigFile(file);
        if (!FListConfiguration)
            FListConfiguration = std::make_unique<TStringListCollection>();
        ++SkipChangeConfig;
        if (FCombo->findText(name, Qt::MatchFixedString) < 0)
            FCombo->addItem(name);
        FCombo->setCurrentIndex(FCombo->findText(name, Qt::MatchFixedString));
        --SkipChangeConfig;
        TStringList& list = FListConfiguration->GetListByName(name);
        list.Clear();
        list.AddArray(lines);
        SaveConfigurationToRegistry();
        UpdateActions();
        return true;
    } catch (const std::exception& e) {
        SkipChangeConfig = 0;
        LogException(e, QStringLiteral("TFrameUseConfigShared.LoadSettingsFromFile"));
        return false;
    }
}

// Names a control by its nearest enclosing frame, as in "FrameName.controlName", so that equally
// named controls on different frames do not clash. Without such a frame the bare object name is
// used.
QString TFrameUseConfigShared::ControlKey(const QObject* AControl)
{
    for (const QObject* owner = AControl->parent(); owner != nullptr; owner = owner->parent())
        if (qobject_cast<const TCustomBaseFrame*>(owner) != nullptr)
            return owner->objectName() + QLatin1Char('.') + AControl->objectName();
    return AControl->objectName();
}

// The text form of a control's state, which ApplyControl reads back; a new widget class needs a
// branch in both.
QString TFrameUseConfigShared::ControlValue(const QObject* AControl)
{
    if (const auto* box = qobject_cast<const QCheckBox*>(AControl))
        return checkedText(box->isChecked());
    if (const auto* radio = qobject_cast<const QRadioButton*>(AControl))
        return checkedText(radio->isChecked());
    if (const auto* edit = qobject_cast<const QLineEdit*>(AControl))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(AControl))
        return combo->currentText();
    if (const auto* spin = qobject_cast<const QSpinBox*>(AControl))
        return QString::number(spin->value());
    if (const auto* action = qobject_cast<const QAction*>(AControl))
        return checkedText(action->isChecked());
    // Fractions are dropped downwards because integerOf reads whole numbers only: 3.7 is written
    // as "3" and -2.5 as "-3".
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(AControl))
        return QString::number(qint64(std::floor(spin->value())));
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(AControl))
        return memo->toPlainText();
    throw EInvalidArgument(QStringLiteral("Class %1 not handling").arg(MetaClassName(AControl)));
}

// Text that cannot be read falls back by widget type: check boxes and radio buttons to their
// default or else checked, actions to their default or else unchecked, spin boxes to their default
// or else 0. Edits and memos take the text as it is, so empty text clears them.
void TFrameUseConfigShared::ApplyControl(
    QObject* AControl, const QString& AText, const QVariant& ADefault)
{
    if (auto* box = qobject_cast<QCheckBox*>(AControl))
        box->setChecked(booleanOf(AText, ADefault, true));
    else if (auto* radio = qobject_cast<QRadioButton*>(AControl))
        radio->setChecked(booleanOf(AText, ADefault, true));
    else if (auto* edit = qobject_cast<QLineEdit*>(AControl))
        edit->setText(AText);
    else if (auto* combo = qobject_cast<QComboBox*>(AControl)) {
        // A fixed list can only select an existing item; text that matches none, compared with
        // case, gives -1 and clears the selection.
        if (combo->isEditable())
            combo->setEditText(AText);
        else
            combo->setCurrentIndex(combo->findText(AText));
    } else if (auto* spin = qobject_cast<QSpinBox*>(AControl))
        spin->setValue(int(integerOf(AText, ADefault)));
    else if (auto* action = qobject_cast<QAction*>(AControl))
        action->setChecked(booleanOf(AText, ADefault, false));
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(AControl))
        dspin->setValue(double(integerOf(AText, ADefault)));
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl))
        memo->setPlainText(AText);
    else
        throw EInvalidArgument(
            QStringLiteral("Class %1 not handling").arg(MetaClassName(AControl)));
}

// Copies the selected configuration into the registered controls in the order of registration,
// then into the string properties. It does nothing while the counter is raised, at index 0 or with
// no selection.
void TFrameUseConfigShared::ApplySelectedConfiguration()
{
    try {
        if (SkipChangeConfig > 0 || FCombo->currentIndex() <= 0 || !FListConfiguration)
            return;
        const QString name = FCombo->currentText();
        TStringList& stored = FListConfiguration->GetListByName(name);
        // A configuration without lines is dropped from the collection and leaves the controls
        // alone; going on would reset them to defaults or empty text.
        if (stored.IsEmpty()) {
            FListConfiguration->DeleteListByName(name);
            return;
        }
        // The clients read FTP passwords in the form they wrote them.
        TStringList list(RevealConfigSecrets(stored.ToStringList(), Secrets()));
        // The hook runs on the revealed copy before any control changes; the stored list keeps its
        // saved form.
        if (BeforeLoadConfiguration)
            BeforeLoadConfiguration(list);
        for (const auto& [control, defaultValue] : FComponentList) {
            // The entry is empty once its control has been destroyed.
            if (!control)
                continue;
            const QString key = ControlKey(control);
            // The key with the frame name is tried first, then the bare object name, so lines
            // written without a frame name still find their control.
            const QString text =
                (list.IndexOfName(key) >= 0 ? list.Values(key) : list.Values(control->objectName()))
                    .trimmed();
            // A combo keeps its current choice when the configuration has no text for it; other
            // controls go on to ApplyControl with empty text and take their fallback.
            const bool keepsText = qobject_cast<QComboBox*>(control.data()) != nullptr;
            if (text.isEmpty() && keepsText)
                continue;
            ApplyControl(control, text, defaultValue);
        }
        for (const TSaveStringProperties& property : FStringProperties)
            if (property.SetProperty)
                property.SetProperty(list.Values(property.PropertyName));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.tmrOnConfigChangeTimer"));
    }
}

// Deleting needs a real entry, so it is off at index 0 and with no selection. Methods that change
// the combo call this at the end, as the signal does not fire when the index stays the same.
void TFrameUseConfigShared::UpdateActions()
{
    FDelete->setEnabled(FCombo->currentIndex() > 0);
    FClear->setEnabled(FCombo->count() > 0);
}

}  // namespace tb
