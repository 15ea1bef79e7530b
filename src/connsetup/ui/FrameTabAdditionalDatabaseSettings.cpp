/*
 * Builds a page of database options and ties its controls to settings keys. After
 * AddControlsToConfigList the settings object moves the values, and the page has no loading or
 * saving code of its own. The one active part is the prefix button, which asks the preferences
 * dialog for the prefix and puts the answer into the bound combo box. CreateFrame supplies that
 * dialog pointer, and without it detection simply reports failure.
 */
#include "connsetup/ui/FrameTabAdditionalDatabaseSettings.h"

#include "app/KqHintPanel.h"
#include "app/MessageDialogs.h"
#include "app/PreferencesPages.h"
#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/CustomManagerSettings.h"
#include "settings/SharedConstants.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Shared by the rows of this page so that their editors start at the same horizontal position.
constexpr int kAdditionalDbCaptionWidth = 230;

// Makes a spin box for a number of seconds. The lower bound is 1, so zero cannot be entered to
// mean "no limit".
QSpinBox* additionalDbSeconds(QWidget* AParent, const QString& AName, int AMax, int AValue)
{
    auto* edit = new QSpinBox(AParent);
    edit->setObjectName(AName);
    // The range has to be set before the value. A new QSpinBox accepts 0 to 99, so the bridge
    // default of 600 would otherwise be cut to 99.
    edit->setRange(1, AMax);
    edit->setValue(AValue);
    edit->setMaximumWidth(100);
    return edit;
}

// Adds a check box straight to the column without a caption row, since the box carries its own
// caption. AChecked is the state shown until settings are loaded.
QCheckBox* additionalDbBox(QWidget* AParent, QVBoxLayout* AColumn, const QString& AName,
    const QString& ACaption, bool AChecked)
{
    auto* box = new QCheckBox(ACaption, AParent);
    box->setObjectName(AName);
    box->setChecked(AChecked);
    AColumn->addWidget(box);
    return box;
}

}  // namespace

TFrameTabAdditionalDatabaseSettings::TFrameTabAdditionalDatabaseSettings(QWidget* AParent)
    : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameTabAdditionalDatabaseSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    FicbClientCharset = new QComboBox(this);
    FicbClientCharset->setObjectName(QStringLiteral("icbClientCharset"));
    // Each entry shows the charset's name and carries its value as item data, so the displayed
    // name can differ from the value behind it.
    for (const TDatabaseCharset& charset : DatabaseCharsets())
        FicbClientCharset->addItem(charset.Name, charset.Value);
    FicbClientCharset->setCurrentIndex(0);
    // The whole row is kept, not just the combo box, because SetShowDBCharsetOptions has to hide
    // the caption together with the editor.
    FliClientCharset = AddFrameRow(column, QStringLiteral("liClientCharset"),
        QStringLiteral("Client charset"), FicbClientCharset, kAdditionalDbCaptionWidth);

    FicbFontCodePage = new QComboBox(this);
    FicbFontCodePage->setObjectName(QStringLiteral("icbFontCodePage"));
    for (const TFontCharsetName& charset : FontCharsetNames())
        FicbFontCodePage->addItem(charset.Name, charset.Value);
    FicbFontCodePage->setCurrentIndex(0);
    AddFrameRow(column, QStringLiteral("liFontCodePage"), QStringLiteral("Font charset"),
        FicbFontCodePage, kAdditionalDbCaptionWidth);

    FcbWriteDetailedSqlLog = additionalDbBox(this, column, QStringLiteral("cbWriteDetailedSqlLog"),
        QStringLiteral("Write detailed SQL log"), false);
    FcbPingMysqlServer = additionalDbBox(this, column, QStringLiteral("cbPingMysqlServer"),
        QStringLiteral("Ping MySQL server"), true);
    FcbUseMysqlCompression = additionalDbBox(this, column, QStringLiteral("cbUseMysqlCompression"),
        QStringLiteral("Use MySQL protocol compression"), true);

    FseDirectConnectionTimeout =
        additionalDbSeconds(this, QStringLiteral("seDirectConnectionTimeout"), 3600, 10);
    AddFrameRow(column, QStringLiteral("liDirectConnectionTimeout"),
        QStringLiteral("Direct connection timeout (seconds)"), FseDirectConnectionTimeout,
        kAdditionalDbCaptionWidth);
    // The default is 600 seconds, or 10 minutes, and the limit is 36000 seconds, or 10 hours. Both
    // are well above the direct connection's 10 seconds and 1 hour.
    FseBridgeConnectionTimeout =
        additionalDbSeconds(this, QStringLiteral("seBridgeConnectionTimeout"), 36000, 600);
    AddFrameRow(column, QStringLiteral("liBridgeConnectionTimeout"),
        QStringLiteral("Bridge connection timeout (seconds)"), FseBridgeConnectionTimeout,
        kAdditionalDbCaptionWidth);

    // AddFrameRow takes one editor widget, so the combo box and its button are wrapped in a common
    // parent and passed as one.
    auto* prefixPart = new QWidget(this);
    auto* prefixRow = new QHBoxLayout(prefixPart);
    prefixRow->setContentsMargins(0, 0, 0, 0);
    FcbTablesPrefix = NewHistoryCombo(prefixPart, QStringLiteral("cbTablesPrefix"));
    FbDetectPrefix = new QPushButton(QStringLiteral("Detect Prefix"), prefixPart);
    FbDetectPrefix->setObjectName(QStringLiteral("bDetectPrefix"));
    prefixRow->addWidget(FcbTablesPrefix, 1);
    prefixRow->addWidget(FbDetectPrefix);
    AddFrameRow(column, QStringLiteral("liTablesPrefix"), QStringLiteral("Table prefix"),
        prefixPart, kAdditionalDbCaptionWidth);

    auto* script = new QGroupBox(QStringLiteral("Additional Server Parameters"), this);
    script->setObjectName(QStringLiteral("lcgAfterConnectionScript"));
    auto* scriptColumn = new QVBoxLayout(script);
    FmAfterConnectionScript = new QPlainTextEdit(script);
    FmAfterConnectionScript->setObjectName(QStringLiteral("mAfterConnectionScript"));
    FScriptHint = new TKqHintPanel(script);
    FScriptHint->setObjectName(QStringLiteral("hpAfterConnectionScript"));
    FScriptHint->SetLabelText(QStringLiteral(
        "Every parameter is run as a separate SQL statement after the connection is made. "
        "Delimit parameters by semicolons, for example:<br>"
        "SET NAMES utf8;<br>SET CHARACTER_SET_RESULTS=NULL;"));
    FScriptHint->setMinimumHeight(84);
    scriptColumn->addWidget(FmAfterConnectionScript, 1);
    scriptColumn->addWidget(FScriptHint);
    // The stretch gives this group the spare height of the page, and within it the script editor
    // grows while the hint keeps its size.
    column->addWidget(script, 1);

    connect(FbDetectPrefix, &QPushButton::clicked, this, [this] { DetectPrefix(); });
}

TFrameTabAdditionalDatabaseSettings* TFrameTabAdditionalDatabaseSettings::CreateFrame(
    QWidget* AParent, IPreferences* APreferences)
{
    TFrameTabAdditionalDatabaseSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameTabAdditionalDatabaseSettings>(AParent);
        // The page keeps a plain pointer and never deletes it, so the preferences object must stay
        // alive as long as the prefix button can be used. A null pointer is allowed and makes
        // DetectPrefix return false.
        frame->FPreferences = APreferences;
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("TFrameTabAdditionalDatabaseSettings.CreateFrame"));
    }
    return frame;
}

void TFrameTabAdditionalDatabaseSettings::AddControlsToConfigList(
    TCustomManagerSettings& AManagerSettings)
{
    // The key names are the link to stored values and do not follow the control names: the ping
    // box, for example, is kept under "KeepDBConnectionAlive". Renaming a key would cut the page
    // off from what was saved under it.
    AManagerSettings.AddControlsPair(FicbClientCharset, QStringLiteral("DatabaseCharset"));
    AManagerSettings.AddControlsPair(FicbFontCodePage, QStringLiteral("FontCharset"));
    AManagerSettings.AddControlsPair(FcbWriteDetailedSqlLog, QStringLiteral("WriteDetailedSQLlog"));
    AManagerSettings.AddControlsPair(FcbPingMysqlServer, QStringLiteral("KeepDBConnectionAlive"));
    AManagerSettings.AddControlsPair(FcbUseMysqlCompression, QStringLiteral("DatabaseCompressed"));
    AManagerSettings.AddControlsPair(
        FseDirectConnectionTimeout, QStringLiteral("ConnectionTimeout"));
    AManagerSettings.AddControlsPair(
        FseBridgeConnectionTimeout, QStringLiteral("BridgeConnectionTimeout"));
    // The prefix needs two keys, one for the current text and one for the list of entries offered
    // in the combo box.
    AManagerSettings.AddControlsComboBox(FcbTablesPrefix, QStringLiteral("CommonTablePrefix"),
        QStringLiteral("CommonTablePrefixList"));
    AManagerSettings.AddControlsPair(
        FmAfterConnectionScript, QStringLiteral("AfterConnectionScript"));
}

bool TFrameTabAdditionalDatabaseSettings::ShowDBCharsetOptions() const
{
    // isHidden tells the row's own state. isVisible would also be false whenever the page around
    // it is not on screen, for example on an unselected tab.
    return !FliClientCharset->isHidden();
}

void TFrameTabAdditionalDatabaseSettings::SetShowDBCharsetOptions(bool AValue)
{
    // Only the row is hidden. Its combo box still exists, and its binding is not touched.
    FliClientCharset->setVisible(AValue);
}

bool TFrameTabAdditionalDatabaseSettings::DetectPrefix()
{
    // An exception during detection is logged and reported as false, so it does not escape into
    // the button's signal handler.
    try {
        QString prefix;
        // On failure the database page has shown why and has the focus.
        if (!FPreferences || !FPreferences->DetectStorePrefix(prefix))
            return false;
        // A store without a prefix is a successful result as well: the combo box is emptied, the
        // hint says so and the method returns true. An earlier prefix is therefore replaced and
        // not kept by mistake.
        SetComboText(FcbTablesPrefix, prefix);
        const QString text = prefix.trimmed().isEmpty()
            ? QStringLiteral("Your store does not have a prefix")
            : QStringLiteral("Detected prefix of your store is \"%1\"").arg(prefix);
        // The hint is shown at the combo box that has just been filled, with the button's caption
        // as its title.
        ShowHintInformation(FcbTablesPrefix, FbDetectPrefix->text(), text);
        return true;
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("TFrameTabAdditionalDatabaseSettings.bDetectPrefixClick"));
    }
    return false;
}

}  // namespace tb
