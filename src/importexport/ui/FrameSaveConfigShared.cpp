#include "importexport/ui/FrameSaveConfigShared.h"

#include "app/ComponentUtils.h"
#include "app/KqHintPanel.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextUtils.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/ui/FrameUseConfigShared.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

bool isSavableConfigName(const QString& AName)
{
    const QString name = TrimLower(AName);
    return !name.isEmpty() && name != u"none" && IsValidConfigName(name);
}

}  // namespace

TFrameSaveConfigShared::TFrameSaveConfigShared(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameSaveConfigShared"));
    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Save Configuration"), this);
    root->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    auto* hint = new TKqHintPanel(group);
    hint->SetLabelText(QStringLiteral(
        "You can <b>save settings</b>. All columns, delimiters, format settings and other "
        "information can be saved into some configuration and then restored."));
    hint->setObjectName(QStringLiteral("HintPanelSaveConfig"));
    hint->setMinimumHeight(56);
    inner->addWidget(hint);
    auto* row = new QHBoxLayout;
    inner->addLayout(row);
    FCombo = new QComboBox(group);
    FCombo->setObjectName(QStringLiteral("editListConfigSave"));
    FCombo->setEditable(true);
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(FCombo, 1);
    FSave = new QAction(QStringLiteral("&Save Settings"), this);
    FSave->setObjectName(QStringLiteral("acSaveSettingsToRegistry"));
    FSave->setToolTip(QStringLiteral("Save current settings"));
    FSaveToFile = new QAction(QStringLiteral("Save Settings to File"), this);
    FSaveToFile->setObjectName(QStringLiteral("acSaveSettingsToFile"));
    FSaveToFile->setToolTip(QStringLiteral("Save current settings to a file"));
    FDeleteSettings = new QAction(QStringLiteral("Delete selected config"), this);
    FDeleteSettings->setObjectName(QStringLiteral("acDeleteSettings"));
    FDeleteSettings->setToolTip(QStringLiteral("Remove selected configuration from the list"));
    FButton = new QToolButton(group);
    FButton->setObjectName(QStringLiteral("cxbtSaveSettings"));
    FButton->setPopupMode(QToolButton::MenuButtonPopup);
    FButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FButton->setDefaultAction(FSave);
    auto* menu = new QMenu(FButton);
    menu->addAction(FSaveToFile);
    menu->addSeparator();
    menu->addAction(FDeleteSettings);
    FButton->setMenu(menu);
    row->addWidget(FButton);
    // A saved file carries the FTP passwords only when asked to.
    FWithPassword = new QCheckBox(QStringLiteral("Include FTP passwords in the file"), group);
    FWithPassword->setObjectName(QStringLiteral("cbSavePasswordToFile"));
    inner->addWidget(FWithPassword);

    connect(FCombo, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(FSave, &QAction::triggered, this, [this] { SaveConfigurationList(); });
    connect(FSaveToFile, &QAction::triggered, this, [this] { SaveConfigurationToFile(); });
    connect(FDeleteSettings, &QAction::triggered, this, [this] { DeleteSettings(); });
    UpdateActions();
}

TFrameSaveConfigShared* TFrameSaveConfigShared::CreateFrame(
    QWidget* AParent, TFrameUseConfigShared* AFrameUseConfigRelated)
{
    auto* frame = CreateBaseFrame<TFrameSaveConfigShared>(AParent);
    frame->FRelated = AFrameUseConfigRelated;
    return frame;
}

QString TFrameSaveConfigShared::GetConfigName() const
{
    return FCombo->currentText();
}

void TFrameSaveConfigShared::GetSettingList(const QString& AFocusTo)
{
    if (!FRelated)
        return;
    ++FRelated->SkipChangeConfig;
    const TScopeExit lower([this] {
        if (FRelated)
            --FRelated->SkipChangeConfig;
    });
    FCombo->clear();
    if (TStringListCollection* collection = FRelated->ListConfiguration()) {
        TStringList names;
        collection->NamesToList(names);
        FCombo->addItems(names.ToStringList());
    }
    if (AFocusTo != u"none")
        FCombo->setCurrentIndex(FCombo->findText(AFocusTo, Qt::MatchFixedString));
    else
        FCombo->setEditText(QString());
    UpdateActions();
}

QString TFrameSaveConfigShared::GetControlValue(const QObject* AControl)
{
    try {
        return TFrameUseConfigShared::ControlValue(AControl);
    } catch (const std::exception& e) {
        LogException(e,
            QStringLiteral("TFrameSaveConfigShared.GetControlValue() AControl: ")
                + AControl->objectName());
        return QString();
    }
}

bool TFrameSaveConfigShared::SaveNamed(const QString& AName)
{
    if (!FRelated || !isSavableConfigName(AName))
        return false;
    const QString name = TrimLower(AName);
    try {
        if (FRelated->ListConfiguration() == nullptr)
            FRelated->InitConfig();
        TStringListCollection& collection = *FRelated->ListConfiguration();
        TStringList& list = collection.GetListByName(name);
        const QStringList previous = list.ToStringList();
        list.Clear();
        GetSettingList(name);
        if (BeforeSaveConfiguration)
            BeforeSaveConfiguration(list);
        for (const auto& entry : FRelated->ComponentList())
            if (entry.first)
                list.SetValues(
                    TFrameUseConfigShared::ControlKey(entry.first), GetControlValue(entry.first));
        for (const TSaveStringProperties& property : FRelated->StringProperties())
            if (property.GetProperty)
                list.SetValues(property.PropertyName, property.GetProperty());
        QStringList lines = list.ToStringList();
        AddRegionalSeparators(lines);
        list.Clear();
        list.AddArray(lines);
        // The references of the earlier save are taken again for the same
        // passwords, so that the secret store does not grow at every save.
        ProtectConfigSecrets(list, FRelated->Secrets(), previous);
        FRelated->SaveConfigurationToRegistry();
        if (SavePredefinedListACShowMessage)
            UiServicesOf(this).Questions().TellSettingsSaved();
        ++FRelated->SkipChangeConfig;
        const TScopeExit lower([this] {
            if (FRelated)
                --FRelated->SkipChangeConfig;
        });
        TFrameUseConfigShared& related = *FRelated;
        if (related.SetConfigName(name) < 0) {
            related.InitConfig();
            related.SetConfigName(name);
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSaveConfigShared.SaveConfigurationList"));
        return false;
    }
}

bool TFrameSaveConfigShared::SaveConfigurationList()
{
    return SaveNamed(FCombo->currentText());
}

bool TFrameSaveConfigShared::SaveConfigurationListSilent()
{
    const bool show = SavePredefinedListACShowMessage;
    SavePredefinedListACShowMessage = false;
    const TScopeExit restore([this, show] { SavePredefinedListACShowMessage = show; });
    return SaveConfigurationList();
}

bool TFrameSaveConfigShared::SaveConfigurationToFile()
{
    const QString typed = FCombo->currentText();
    if (!FRelated || !isSavableConfigName(typed))
        return false;
    try {
        const QString folder = FLastFile.isEmpty()
            ? QString()
            : QDir::toNativeSeparators(QFileInfo(FLastFile).absolutePath()) + QDir::separator();
        const QString file = UiServicesOf(this).Questions().PickSaveFile(this,
            QStringLiteral("Save Settings to File"), folder + typed + QStringLiteral(".cfg"),
            QStringLiteral("Setting files (*.cfg);;All files (*.*)"));
        if (file.isEmpty())
            return false;
        FLastFile = file;
        if (!SaveConfigurationListSilent())
            return false;
        const QStringList stored =
            FRelated->ListConfiguration()->GetListByName(TrimLower(typed)).ToStringList();
        QStringList lines = FWithPassword->isChecked()
            ? RevealConfigSecrets(stored, FRelated->Secrets())
            : StripConfigSecrets(stored);
        AddRegionalSeparators(lines);
        WriteConfigFile(file, lines);
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSaveConfigShared.acSaveSettingsToFileExecute"));
        return false;
    }
}

void TFrameSaveConfigShared::DeleteSettings()
{
    if (!FRelated)
        return;
    const QString name = FCombo->currentText();
    if (!FRelated->DeleteConfigurationFromList(name, true))
        return;
    const int index = FCombo->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        FCombo->removeItem(index);
    FCombo->setCurrentIndex(FCombo->count() > 0 ? 0 : -1);
    UpdateActions();
}

void TFrameSaveConfigShared::UpdateActions()
{
    const bool savable = isSavableConfigName(FCombo->currentText());
    FSave->setEnabled(savable);
    FSaveToFile->setEnabled(savable);
    FDeleteSettings->setEnabled(FCombo->count() > 0);
}

}  // namespace tb
