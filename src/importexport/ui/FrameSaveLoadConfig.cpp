#include "importexport/ui/FrameSaveLoadConfig.h"

#include "importexport/ImportExportConfigList.h"
#include "importexport/ui/ImportWizardQuestions.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "model/StoreConnection.h"
#include "settings/ConfigItem.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QString configFrameText(const char* AName, const char* ADefault)
{
    return SharedCV(QLatin1String(AName), QLatin1String(ADefault));
}

QString configFileFilter(const QString& AExtension)
{
    return QStringLiteral("Configs (*.%1 )").arg(AExtension);
}

QString readConfigFile(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the file ") + APath);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// --- The base --------------------------------------------------------------------------

TFrameSaveLoadConfigBase::TFrameSaveLoadConfigBase(
    QWidget* AParent, IConfigListUser* AConfigListUser)
    : TConnectionInfoFrame(AParent), FConfigListUser(AConfigListUser)
{
}

void TFrameSaveLoadConfigBase::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FGroup = new QGroupBox(GetGroupCaption(), this);
    outer->addWidget(FGroup);
    auto* row = new QHBoxLayout(FGroup);
    FComboBox = new QComboBox(FGroup);
    FComboBox->setObjectName(QStringLiteral("ConfigComboBox"));
    FComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(FComboBox, 1);
    FMainButton = new QToolButton(FGroup);
    FMainButton->setObjectName(QStringLiteral("ConfigMainButton"));
    FMainButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FMainButton->setPopupMode(QToolButton::MenuButtonPopup);
    FMainButton->setFixedWidth(200);
    row->addWidget(FMainButton);
    FPopupMenu = new QMenu(FMainButton);
    FDeleteMenuItem = FPopupMenu->addAction(SharedIcon(QStringLiteral("si_delete_16_png")),
        configFrameText("cvDeleteConfiguration", "Delete configuration"));
    FClearMenuItem = FPopupMenu->addAction(SharedIcon(QStringLiteral("si_clear_16_png")),
        configFrameText("cvClearList", "Clear list"));
    FMainButton->setMenu(FPopupMenu);
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
    connect(FDeleteMenuItem, &QAction::triggered, this, [this] { DeleteConfiguration(); });
    connect(FClearMenuItem, &QAction::triggered, this, [this] { ClearList(); });
    ReloadConfigList();
}

void TFrameSaveLoadConfigBase::ReloadConfigList()
{
    FLoadingSelection = true;
    const QString text = FComboBox->currentText();
    FComboBox->clear();
    TImportExportConfigList& list = FConfigListUser->GetConfigList();
    for (const QString& entry : list.EntryNames())
        if (!TImportExportConfigList::IsDefault(entry))
            FComboBox->addItem(TImportExportConfigList::GetConfigName(entry));
    FComboBox->setCurrentIndex(-1);
    if (FComboBox->isEditable())
        FComboBox->setEditText(text);
    FLoadingSelection = false;
}

void TFrameSaveLoadConfigBase::UpdateMenuItems()
{
    const bool some = FConfigListUser->GetConfigList().EntryNames().size() > 1;
    FDeleteMenuItem->setEnabled(some);
    FClearMenuItem->setEnabled(some);
}

void TFrameSaveLoadConfigBase::DeleteConfiguration()
{
    const QString name = FComboBox->currentText();
    if (name.isEmpty())
        return;
    FConfigListUser->GetConfigList().DeleteConfig(name);
    FLoadingSelection = true;
    const int index = FComboBox->findText(name);
    if (index >= 0)
        FComboBox->removeItem(index);
    FComboBox->setCurrentIndex(-1);
    FComboBox->setEditText(QString());
    FLoadingSelection = false;
}

void TFrameSaveLoadConfigBase::ClearList()
{
    for (int i = 0; i < FComboBox->count(); ++i)
        FConfigListUser->GetConfigList().DeleteConfig(FComboBox->itemText(i));
    FLoadingSelection = true;
    FComboBox->clear();
    FComboBox->setEditText(QString());
    FLoadingSelection = false;
}

QString TFrameSaveLoadConfigBase::LastFolder() const
{
    TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
    const QString folder =
        profile ? profile->GetCustomSetting(FConfigListUser->GetOperationName()) : QString();
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void TFrameSaveLoadConfigBase::RememberFolder(const QString& AFile)
{
    TConfigItem* profile = Fci && Fci->smc() ? Fci->smc()->Profile() : nullptr;
    if (profile)
        profile->SetCustomSetting(
            FConfigListUser->GetOperationName(), QFileInfo(AFile).absolutePath());
}

void TFrameSaveLoadConfigBase::LoadConfigFromFile(const QString& ALogContext)
{
    TImportExportConfigList& list = FConfigListUser->GetConfigList();
    const QString file =
        ImportWizardPickOpenFile(this, LastFolder(), configFileFilter(list.Extension()));
    if (file.isEmpty())
        return;
    const QString name = QFileInfo(file).completeBaseName();
    const bool replace = !list.HasConfig(name)
        || ImportWizardConfirm(
            this, QStringLiteral("Configuration \"%1\" already exists. Replace?").arg(name));
    if (replace) {
        bool stored = false;
        try {
            list.CurrentConfig().SetText(readConfigFile(file));
            stored = list.SaveConfig(name);
            if (stored && FConfigListUser->LoadConfig(name, true)) {
                ReloadConfigList();
                FLoadingSelection = true;
                FComboBox->setCurrentIndex(FComboBox->findText(name));
                FLoadingSelection = false;
                ShowDesktopAlertInformation(configFrameText("cvConfigurationWasSucessfullyLoaded",
                    "Configuration \"%s\" was sucessfully loaded")
                                                .replace(QStringLiteral("%s"), name));
            } else if (stored) {
                list.DeleteConfig(name);
            }
        } catch (const std::exception& e) {
            if (stored)
                list.DeleteConfig(name);
            LogException(e, ALogContext + QStringLiteral(". Loading config: ") + name);
        }
    }
    RememberFolder(file);
}

// --- Loading ---------------------------------------------------------------------------

TFrameLoadConfig::TFrameLoadConfig(QWidget* AParent, IConfigListUser* AConfigListUser)
    : TFrameSaveLoadConfigBase(AParent, AConfigListUser)
{
    Build();
    const QString open = configFrameText("cvOpenConfiguration", "Open configuration");
    FMainButton->setText(open);
    FMainButton->setToolTip(
        configFrameText("cvLoadConfigurationFromFile", "Load configuration from file"));
    FMainButton->setIcon(SharedIcon(QStringLiteral("si_folderopened_yellow_16_png")));
    QAction* openItem =
        FPopupMenu->addAction(SharedIcon(QStringLiteral("si_folderopened_yellow_16_png")), open);
    connect(openItem, &QAction::triggered, this, [this] { OnMainButtonClick(); });
    connect(FMainButton, &QToolButton::clicked, this, [this] { OnMainButtonClick(); });
    FComboBox->setEditable(false);
    FLoadingSelection = true;
    FComboBox->setCurrentIndex(FComboBox->findText(FConfigListUser->GetCurrentConfig()));
    FLoadingSelection = false;
    connect(FComboBox, &QComboBox::currentIndexChanged, this, [this] { SelectionChanged(); });
}

QString TFrameLoadConfig::GetGroupCaption() const
{
    return configFrameText("cvLoadConfiguration", "Load configuration");
}

void TFrameLoadConfig::SelectionChanged()
{
    if (FLoadingSelection || FComboBox->currentIndex() < 0)
        return;
    try {
        FConfigListUser->LoadConfig(FComboBox->currentText(), false);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameLoadConfig.SelectionChanged"));
    }
}

void TFrameLoadConfig::OnMainButtonClick()
{
    LoadConfigFromFile(QStringLiteral("TFrameLoadConfig.OnMainButtonClick"));
}

// --- Saving ----------------------------------------------------------------------------

TFrameSaveConfig::TFrameSaveConfig(QWidget* AParent, IConfigListUser* AConfigListUser)
    : TFrameSaveLoadConfigBase(AParent, AConfigListUser)
{
    Build();
    FComboBox->setEditable(true);
    FComboBox->setInsertPolicy(QComboBox::NoInsert);
    FMainButton->setText(configFrameText("cvSaveConfiguration", "Save configuration"));
    FMainButton->setIcon(SharedIcon(QStringLiteral("si_save_16_png")));
    QAction* toFile = new QAction(SharedIcon(QStringLiteral("si_save_16_png")),
        configFrameText("cvSaveConfigurationToFile", "Save configuration to file"), FPopupMenu);
    FPopupMenu->insertAction(FDeleteMenuItem, toFile);
    connect(toFile, &QAction::triggered, this, [this] { SaveConfigToFile(); });
    connect(FMainButton, &QToolButton::clicked, this, [this] { TrySaveConfig(false); });
}

QString TFrameSaveConfig::GetGroupCaption() const
{
    return configFrameText("cvSaveConfiguration", "Save configuration");
}

bool TFrameSaveConfig::TrySaveConfig(bool ASilent)
{
    const QString name = MakeValidFileName(FComboBox->currentText().trimmed());
    FComboBox->setEditText(name);
    if (!ASilent && !name.isEmpty() && FConfigListUser->GetConfigList().HasConfig(name)
        && !ImportWizardConfirm(this,
            configFrameText("cvConfigurationAlreadyExists.Overwrite?",
                "Configuration \"%s\" already exists. Overwrite?")
                .replace(QStringLiteral("%s"), name)))
        return false;
    if (name.isEmpty()) {
        ShowHintWarning(FComboBox, QString(),
            configFrameText("cvConfigurationNameIsEmpty", "Configuration name is empty"));
        return false;
    }
    if (!FConfigListUser->SaveConfig(name))
        return false;
    ReloadConfigList();
    FComboBox->setEditText(name);
    ShowHintInformation(FComboBox, QString(),
        configFrameText("cvConfigurationSaved", "Configuration \"%s\" saved")
            .replace(QStringLiteral("%s"), name));
    return true;
}

void TFrameSaveConfig::SaveConfigToFile()
{
    const QString name = FComboBox->currentText().trimmed();
    if (!IsValidFileName(name)) {
        ShowHintError(FComboBox, QString(), QStringLiteral("Config name is not valid."));
        return;
    }
    TImportExportConfigList& list = FConfigListUser->GetConfigList();
    const QString chosen =
        ImportWizardPickSaveFile(this, QDir(LastFolder()).filePath(name + u'.' + list.Extension()),
            QStringLiteral("configurations (*.%1)").arg(list.Extension()));
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString target = info.absolutePath() + u'/' + info.completeBaseName()
        + (info.suffix() == list.Extension() ? QString() : u'.' + info.suffix()) + u'.'
        + list.Extension();
    try {
        if (FConfigListUser->SaveConfig(name) && list.LoadConfig(name)) {
            QFile file(target);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(list.CurrentConfig().Text().toUtf8());
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSaveConfig.SaveConfigToFile"));
    }
    if (QFile::exists(target))
        ShowDesktopAlertInformation(configFrameText("cvConfigurationWasSuccesfullySavedToFile",
            "Configuration was succesfully saved to file"));
    else
        ShowDesktopAlertWarning(
            configFrameText("cvCannotSaveConfgurationToFile", "Cannot save configuration to file"));
    RememberFolder(target);
}

// --- Both ------------------------------------------------------------------------------

TFrameSaveLoadConfig::TFrameSaveLoadConfig(QWidget* AParent, IConfigListUser* AConfigListUser)
    : TFrameSaveConfig(AParent, AConfigListUser)
{
    QAction* open = new QAction(SharedIcon(QStringLiteral("si_folderopened_yellow_16_png")),
        configFrameText("cvOpenConfiguration", "Open configuration"), FPopupMenu);
    const QList<QAction*> items = FPopupMenu->actions();
    FPopupMenu->insertAction(items.value(1), open);
    connect(open, &QAction::triggered, this,
        [this] { LoadConfigFromFile(QStringLiteral("TFrameSaveLoadConfig.OnLoadConfigClick")); });
    if (QLineEdit* edit = FComboBox->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            const QString name = FComboBox->currentText();
            if (FConfigListUser->GetConfigList().HasConfig(name))
                FConfigListUser->LoadConfig(name, false);
        });
}

QString TFrameSaveLoadConfig::GetGroupCaption() const
{
    return QStringLiteral("Save/Load Configuration");
}

}  // namespace tb
