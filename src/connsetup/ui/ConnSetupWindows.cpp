/*
 * Registers the windows of the connection setup in one call at program start and adds a sample
 * page with its settings frames to the screenshot tour. The page stacks the SSH frame on the left
 * and the key and proxy frames on the right, each inside a titled box. The tour shows it twice,
 * once as built and once after FillIn has put sample records into the frames. The frames are
 * reached through plain pointers, while their parent widgets own them.
 */
#include "connsetup/ui/ConnSetupWindows.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "connsetup/ui/BarcodeScannerSetup.h"
#include "connsetup/ui/CheckConnectForm.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "connsetup/ui/FTPClientProxiSettingsFrame.h"
#include "connsetup/ui/FrameAdvancedSettings.h"
#include "connsetup/ui/FrameDatabaseConnection.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "connsetup/ui/FrameTabSmtpSettings.h"
#include "connsetup/ui/HTTPProxySettingsFrame.h"
#include "connsetup/ui/PreferencesDialog.h"
#include "connsetup/ui/PreferencesSmallPages.h"
#include "connsetup/ui/SSHSettingsFrame.h"
#include "connsetup/ui/ViewBatchData.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QUuid>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The frames of the connection setup on one page, each in a titled group.
class TConnSetupFramesPage : public QDialog {
public:
    explicit TConnSetupFramesPage(QWidget* AOwner) : QDialog(AOwner)
    {
        setObjectName(QStringLiteral("fmConnSetupFrames"));
        setWindowTitle(QStringLiteral("Connection Settings"));
        // The page is made with new and shown without blocking, so closing it is what deletes it.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* columns = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        SSH = TSSHSettingsFrame::CreateFrame(group(left, QStringLiteral("SSH Tunnel")));
        // The profile is looked up each time the check runs, not when the page is built, so a
        // switch of profiles in between counts. Without a current profile the target keeps its
        // default values.
        SSH->SetOnSSHVerificationEvent(SSHConnectionCheckEvent([] {
            TSSHCheckTarget target;
            if (const TConfigItem* item = ManagerSettings().CurrentConfigItem()) {
                const TMySQLSettings mysql = item->MySQLSettings();
                target.databaseHost = mysql.Server;
                target.databasePort = mysql.Port;
            }
            return target;
        }));
        left->addStretch(1);
        Key = TFrameSSHPrivateKey::CreateFrame(this, group(right, QStringLiteral("SSH Key")));
        FTPProxy =
            TFTPClientProxiSettingsFrame::CreateFrame(group(right, QStringLiteral("FTP Proxy")));
        HTTPProxy =
            THTTPProxySettingsFrame::CreateFrame(group(right, QStringLiteral("HTTP Proxy")));
        right->addStretch(1);
        // The height is taken after all frames are in place, since the size hint depends on them;
        // the width is fixed.
        resize(980, sizeHint().height());
    }

    // Sample values of a shop reached through SSH and proxies; the
    // password is made up on the spot and only ever shown masked.
    void FillIn()
    {
        TSSHClientSettings ssh;
        ssh.Using = true;
        ssh.HostSameAsDBHost = false;
        ssh.Host = QStringLiteral("ssh.shop.example");
        ssh.Username = QStringLiteral("shopowner");
        // Twelve characters of a UUID without braces: eight hex digits, the hyphen and three more
        // digits. It differs on each run, so no password stands in the source.
        ssh.Password = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
        ssh.Port = ssh.RemovePort = 2222;
        SSH->SetSSHClientSettings(ssh);
        SSH->SetItems(QStringLiteral("SSHHostList"),
            QStringLiteral("ssh.shop.example\r\nbackup.shop.example"));
        Key->SetPrivateKey(QStringLiteral("#KEYNAME:id_ed25519"));
        TFTPClientSettings ftp;
        ftp.Proxy.Using = true;
        ftp.Proxy.ProxyType = TProxyType::ptHttp;
        ftp.Proxy.Server = QStringLiteral("proxy.shop.example");
        ftp.Proxy.Port = 3128;
        ftp.Proxy.Username = QStringLiteral("shopowner");
        FTPProxy->AssignSettingsToControls(ftp);
        TProxySettings http;
        http.Using = true;
        http.Server = QStringLiteral("proxy.shop.example");
        http.Port = 3128;
        HTTPProxy->SetProxySettings(http);
    }

    // Set in the constructor and owned by the widget tree; valid as long as the page lives.
    TSSHSettingsFrame* SSH;
    TFrameSSHPrivateKey* Key;
    TFTPClientProxiSettingsFrame* FTPProxy;
    THTTPProxySettingsFrame* HTTPProxy;

private:
    // Adds a titled box to the column and returns the empty panel inside it, which the frame takes
    // as its parent. The box belongs to the page and the panel to the box, so nothing has to be
    // freed by hand.
    QWidget* group(QVBoxLayout* AColumn, const QString& ATitle)
    {
        auto* box = new QGroupBox(ATitle, this);
        auto* inner = new QVBoxLayout(box);
        auto* panel = new QWidget(box);
        inner->addWidget(panel);
        AColumn->addWidget(box);
        return panel;
    }
};

QWidget* ShowConnSetupFramesPage(TfmMain& AMain, bool AFilledIn)
{
    auto* page = new TConnSetupFramesPage(&AMain);
    if (AFilledIn)
        page->FillIn();
    page->show();
    return page;
}

}  // namespace

// Must run before the tour and the windows are used. The Preferences dialog comes at the end
// because it relies on page classes registered earlier, so new page registrations belong above it.
void RegisterConnSetupWindows(TUiServices& AUi)
{
    AddScreenshotStep(QStringLiteral("connsetup-frames"),
        [](TfmMain& AMain) { return ShowConnSetupFramesPage(AMain, false); });
    AddScreenshotStep(QStringLiteral("connsetup-frames-filled"),
        [](TfmMain& AMain) { return ShowConnSetupFramesPage(AMain, true); });
    RegisterPreferencesSmallPages();
    RegisterSmtpSettingsPage();
    RegisterBarcodeScanner();
    RegisterDatabaseConnectionTour();
    RegisterConnectionChecker();
    RegisterConnectionCheckerTour();
    RegisterConnectionWizard();
    RegisterConnectionWizardTour();
    RegisterViewBatchData(AUi);
    // Last: the page classes of the other libraries are registered by now.
    RegisterPreferencesDialog();
}

}  // namespace tb
