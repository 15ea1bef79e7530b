// The settings frames the connection wizard embeds: the HTTP proxy and the
// HTTPS options on the store address page, the SSH key and the FTP proxy on
// the FTP page, the SSH tunnel on the database host page. The wizard fills
// them from its records and reads them back; what they edit is theirs.

#include "connsetup/ui/ConnectionWizardControls.h"

#include "connsetup/ui/FTPClientProxiSettingsFrame.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "connsetup/ui/HTTPProxySettingsFrame.h"
#include "connsetup/ui/SSHSettingsFrame.h"
#include "sources/ui/FrameHttpSslSettings.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

namespace tb {

namespace {

template <class T> T* WizardFrame(QWidget* AFrame)
{
    return qobject_cast<T*>(AFrame);
}

void WizardFramePlace(QWidget* ASlot, QWidget* AFrame)
{
    if (AFrame && ASlot->layout())
        ASlot->layout()->addWidget(AFrame);
}

}  // namespace

void TfmConnectionWizard::CreateFrames()
{
    TControls& c = *FControls;
    c.HttpProxyFrame = THTTPProxySettingsFrame::CreateFrame(c.pnlHttpProxyFrame);
    WizardFramePlace(c.pnlHttpProxyFrame, c.HttpProxyFrame);
    c.HttpsFrame = TFrameHttpSslSettings::CreateFrame(c.pnlHttpsFrame);
    WizardFramePlace(c.pnlHttpsFrame, c.HttpsFrame);
    c.PrivateKeyFrame = TFrameSSHPrivateKey::CreateFrame(this, c.pnlPrivateKeyFrame);
    WizardFramePlace(c.pnlPrivateKeyFrame, c.PrivateKeyFrame);
    c.FtpProxyFrame = TFTPClientProxiSettingsFrame::CreateFrame(c.pnlFtpProxyFrame);
    WizardFramePlace(c.pnlFtpProxyFrame, c.FtpProxyFrame);
    // FTP-only mode: the tunnel's host is the database host of this page.
    auto* ssh = TSSHSettingsFrame::CreateFrame(c.gbSsh, TSSHFrameMode::fmOnlyFTP);
    c.SshFrame = ssh;
    WizardFramePlace(c.gbSsh, ssh);
    if (ssh) {
        ssh->SetOnSSHVerificationEvent(SSHConnectionCheckEvent([this] {
            TSSHCheckTarget target;
            target.databaseHost = FControls->edDbHost->text().trimmed();
            target.databasePort = FControls->edDbPort->text().trimmed().toInt();
            return target;
        }));
    }
}

void TfmConnectionWizard::FillFrames()
{
    TControls& c = *FControls;
    if (auto* frame = WizardFrame<THTTPProxySettingsFrame>(c.HttpProxyFrame))
        frame->SetProxySettings(FBridgeSettingsWiz.BridgeSettings.Proxy);
    if (auto* frame = WizardFrame<TFrameSSHPrivateKey>(c.PrivateKeyFrame))
        frame->SetPrivateKey(FFTPSettingsWiz.FTPClientSettings.PrivateKey);
    if (auto* frame = WizardFrame<TFTPClientProxiSettingsFrame>(c.FtpProxyFrame))
        frame->AssignSettingsToControls(FFTPSettingsWiz.FTPClientSettings);
    if (auto* frame = WizardFrame<TSSHSettingsFrame>(c.SshFrame))
        frame->SetSSHClientSettings(FDirectSettingsWiz.MySQLSettings.SSHSettings);
    ShowHttpsOptions();
}

void TfmConnectionWizard::ShowHttpsOptions()
{
    if (auto* frame = WizardFrame<TFrameHttpSslSettings>(FControls->HttpsFrame)) {
        frame->SetSslVersion(SSLVersionFromInteger(FHttps.SslVersion));
        frame->SetSNI(FHttps.ServerNameIndication);
    }
}

void TfmConnectionWizard::ReadFrames()
{
    TControls& c = *FControls;
    if (auto* frame = WizardFrame<THTTPProxySettingsFrame>(c.HttpProxyFrame))
        FBridgeSettingsWiz.BridgeSettings.Proxy = frame->ProxySettings();
    if (auto* frame = WizardFrame<TFrameHttpSslSettings>(c.HttpsFrame)) {
        FHttps.SslVersion = SSLVersionToInteger(frame->SslVersion());
        FHttps.ServerNameIndication = frame->SNI();
    }
    TFTPClientSettings& ftp = FFTPSettingsWiz.FTPClientSettings;
    if (auto* frame = WizardFrame<TFrameSSHPrivateKey>(c.PrivateKeyFrame))
        ftp.PrivateKey = frame->PrivateKey();
    // The proxy counts only while the user can see it.
    auto* ftpProxy = WizardFrame<TFTPClientProxiSettingsFrame>(c.FtpProxyFrame);
    if (ftpProxy && !c.gbFtpAdvanced->isHidden())
        ftpProxy->AssignControlsToSettings(ftp);
    if (auto* frame = WizardFrame<TSSHSettingsFrame>(c.SshFrame))
        FDirectSettingsWiz.MySQLSettings.SSHSettings = frame->SSHClientSettings();
}

}  // namespace tb
