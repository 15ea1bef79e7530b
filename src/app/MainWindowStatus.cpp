// The main window's status display: the connection text in status panel 0
// and the caption, the bridge and upload indicators, and the status-bar
// layout of the sample shop. Runs at the first show and after every
// reconnect.
#include "app/Constants.h"
#include "app/KqHintPanel.h"
#include "app/MainWindow.h"
#include "app/MainWindowConnected.h"
#include "app/MainWindowTexts.h"
#include "app/OcRibbonController.h"
#include "app/ScreenshotTour.h"
#include "app/TbCore.h"
#include "app/TbMainConnection.h"
#include "db/BridgeController.h"
#include "db/LocalCopyHooks.h"
#include "foundation/LogFacade.h"
#include "foundation/TbEnvironment.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

void SetIndicator(
    QToolButton* AButton, const QString& AText, const QColor& AColor, bool ABold, bool AEnabled)
{
    AButton->setText(AText);
    QPalette palette = AButton->palette();
    palette.setColor(QPalette::ButtonText, AColor);
    // The setColor call above sets the colour for all palette groups, so the disabled shade has to
    // be set after it. lighter(130) raises the brightness by 30 percent: the green 0x80 (128)
    // becomes about 166 on a disabled button. An invalid colour is passed on as it is.
    palette.setColor(
        QPalette::Disabled, QPalette::ButtonText, AColor.isValid() ? AColor.lighter(130) : AColor);
    AButton->setPalette(palette);
    QFont font = AButton->font();
    font.setBold(ABold);
    AButton->setFont(font);
    AButton->setEnabled(AEnabled);
}

}  // namespace

QString TfmMain::ConnectionText(const TConfigItem& AProfile)
{
    // A tunnel or SSH profile shows its server even when it is not direct. A profile "Shop" that
    // is not direct, has neither of them and uses the database "tb" gives "Shop:Embedded:tb".
    const bool embeddedLike = (!AProfile.IsDirect() || AProfile.IsEmbedded())
        && !AProfile.UsingHTTPTunel() && !AProfile.IsSsh();
    const QString middle =
        embeddedLike ? QStringLiteral("Embedded") : AProfile.MySQLSettings().Server;
    return AProfile.Name() + u':' + middle + u':' + AProfile.Database();
}

QString TfmMain::BridgeIndicatorText(int AChunks, const QString& ALastPost, const QString& ALastGet)
{
    // The count is filled in before the dates are appended, so a percent sign in a date is not
    // taken for a placeholder. With 3 chunks, last post " 10:15 " and a blank last get, the result
    // is "Bridge enabled. Chunk count: 3. Last post: 10:15".
    QString text = kBridgeEnabledChunkCount.arg(AChunks);
    if (!ALastPost.trimmed().isEmpty())
        text += u' ' + kLastPost + QStringLiteral(": ") + ALastPost.trimmed();
    if (!ALastGet.trimmed().isEmpty())
        text += u' ' + kLastGet + QStringLiteral(": ") + ALastGet.trimmed();
    return text;
}

TBridgeController* TfmMain::MainBridge() const
{
    if (!Core())
        return nullptr;
    // The cast gives null for a null connection and for one of another type, so callers must be
    // ready for a null bridge.
    auto* main = dynamic_cast<TTbMainConnection*>(Core()->GetMainConnection());
    return main ? BridgeControllerOf(main->Connection()) : nullptr;
}

void TfmMain::RefreshConnectionStatus()
{
    // An exception skips the remaining display steps but is logged here, so the observers, the
    // tour check and the signal below still get their turn.
    try {
        UpdateCommandStates();
        // Without a current profile the connection text stays empty, and the window is laid out as
        // for a profile with neither bridge nor sample shop.
        const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
        const QString connection = profile ? ConnectionText(*profile) : QString();
        FConnectionPanel->setText(
            (IsAdministrator() ? QStringLiteral("[Is Administrator] ") : QString()) + connection);
        setWindowTitle(Constants().GetDisplayProjectName() + QStringLiteral(" [ver. ")
            + GetModuleVersionStr({}, false) + QStringLiteral("] ") + connection);

        const bool bridge = profile && (profile->IsBridge() || profile->IsCloud());
        if (!bridge) {
            SetIndicator(FBridgeButton, kBridgeDisabled, palette().color(QPalette::WindowText),
                false, false);
            FUpdateBatchData->stop();
        } else {
            // The button must be enabled before RefreshBatchIndicator is called, because that
            // method returns at once on a disabled button and the text set here would remain.
            SetIndicator(FBridgeButton, {}, QColor(0x00, 0x80, 0x00), true, true);
            // The interval is in milliseconds, so 20 seconds. It is stopped again above when a
            // later refresh finds a profile without bridge or cloud.
            FUpdateBatchData->start(20000);
            RefreshBatchIndicator();
        }

        // The stores of the connection now open (another profile may have
        // other stores).
        if (FRibbonController && Core() && Core()->GetMainConnection()
            && Core()->GetMainConnection()->Connected())
            FRibbonController->ReloadStores();

        // Each panel is set for both cases, since a reconnect can switch between the sample shop
        // and a real one in either direction. The sample panel takes the place of the connection,
        // bridge and upload panels and gets the taller bar.
        const bool sample = profile && profile->IsSandbox();
        statusBar()->setFixedHeight(sample ? 50 : 23);
        FConnectionPanel->setVisible(!sample);
        FBridgeButton->setVisible(!sample);
        FUploadButton->setVisible(!sample);
        FRestoreLayoutPanel->setVisible(true);
        FSamplePanel->setVisible(sample);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.RefreshConnectionStatus"));
    }
    RunMainWindowConnectedObservers();
    // The screenshot tour starts once the shop is there to be shown.
    if (!FTourStarted && !ScreenshotTourFolder().isEmpty() && Core() && Core()->GetMainConnection()
        && Core()->GetMainConnection()->Connected()) {
        // Set before the tour runs, so a refresh reached from within the tour does not start it a
        // second time.
        FTourStarted = true;
        RunScreenshotTour(*this, ScreenshotTourFolder());
    }
    emit connectionStatusRefreshed();
}

void TfmMain::RefreshBatchIndicator()
{
    try {
        // A disabled button means RefreshConnectionStatus has put "Bridge disabled." on it, and
        // that text must stay.
        if (!FBridgeButton->isEnabled())
            return;
        TBridgeController* bridge = MainBridge();
        if (!bridge)
            return;
        FBridgeButton->setText(BridgeIndicatorText(bridge->BatchDataRecordsCount(),
            bridge->LastPostBridgeDataDate(), bridge->LastGetBridgeDataDate()));
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.RefreshBatchIndicator"));
    }
}

void TfmMain::RefreshUploadIndicator()
{
    const int waiting = WaitingUploads();
    const QString text = waiting <= 0 ? kUploadQueueIsEmpty : kUploadingFiles.arg(waiting);
    // Equal text also means equal colour and state, because both depend only on whether the queue
    // is empty, and that changes the text too. Code that changes this button elsewhere must keep
    // FLastUploadText in step, or the next refresh may be skipped.
    if (text == FLastUploadText)
        return;
    FLastUploadText = text;
    // Zero or less counts as an empty queue. The button is then disabled and shows the lightened
    // green; with 3 files waiting it is enabled, bold and red, and reads "Uploading file(s). 3
    // remaining".
    if (waiting <= 0)
        SetIndicator(FUploadButton, text, QColor(0x00, 0x80, 0x00), false, false);
    else
        SetIndicator(FUploadButton, text, QColor(0xff, 0x00, 0x00), true, true);
}

}  // namespace tb
