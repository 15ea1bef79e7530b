/*
 * Loads a dialog's settings lines from the connection profile on the first call of Settings and
 * writes them back in StoreSettings, at the latest on destruction. Without a connection or profile
 * the dialog still works, but nothing is kept.
 */
#include "ui/ConnectionInfoDialog.h"

#include "foundation/Base64.h"
#include "model/StoreConnection.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ConfigItem.h"

#include <exception>

namespace tb {

namespace {
TConfigItem* profileOf(TConnectionInfoBase* info)
{
    return info && info->smc() ? info->smc()->Profile() : nullptr;
}
}  // namespace

TConnectionInfoDialog::TConnectionInfoDialog(QWidget* AOwner, const QString& ACaption)
    : TfmDialogBase(AOwner, ACaption), Fci(FindConnectionInfo(AOwner))
{
    if (pnlDialogTop())
        pnlDialogTop()->hide();
}

TConnectionInfoDialog::~TConnectionInfoDialog()
{
    // An exception leaving a destructor would end the program.
    try {
        StoreSettings();
    } catch (const std::exception&) {
        // The dialog closes without its stored settings.
    }
}

QWidget* TConnectionInfoDialog::ContentSpace() const
{
    return ContentPanel();
}

QStringList& TConnectionInfoDialog::Settings()
{
    if (!FLoaded) {
        FLoaded = true;
        // Kept for StoreSettings: during destruction a virtual call no longer reaches the
        // subclass's name.
        FSettingsName = GetSettingsName();
        TConfigItem* profile = profileOf(Fci);
        const QString stored = profile ? profile->GetCustomSetting(FSettingsName) : QString();
        QString text;
        try {
            text = DecodeBase64(stored);
        } catch (const std::exception&) {
            text.clear();
        }
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        FSettings = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        // "a\r\nb\r\n" splits into "a", "b" and an empty string, which is only the end of the last
        // line.
        if (!FSettings.isEmpty() && FSettings.last().isEmpty())
            FSettings.removeLast();
    }
    return FSettings;
}

void TConnectionInfoDialog::StoreSettings()
{
    // Settings that were never read are not written, so the stored text survives.
    if (!FLoaded)
        return;
    TConfigItem* profile = profileOf(Fci);
    if (!profile)
        return;
    QString text;
    for (const QString& line : std::as_const(FSettings))
        text += line + QStringLiteral("\r\n");
    profile->SetCustomSetting(FSettingsName, EncodeBase64(text));
}

}  // namespace tb
