#pragma once
// TSSHSettingsFrame: the SSH tunnel of a database connection: "Use SSH",
// the host (or "Same as database host"), the user, the password or the
// private key (the key frame), the local and remote ports, the wait time
// and, when the window hands it a check, "Test SSH Connection". The frame
// serves its settings keys through the key-value protocol of
// SettingsFrameItems.h and reads and writes a TSSHClientSettings record.
// The password stays masked (Alt+Shift+P shows it for a moment).
//
// RunSSHConnectionCheck is the check a window usually hands the frame: it
// tries the frame's tunnel (connsetup/SSHConnectionCheck.h) while the window
// stays painted, and tells the user how it went; a changed host key is
// refused with the host and both fingerprints.
// GUI thread.

#include "connsetup/SSHConnectionCheck.h"
#include "connsetup/ui/SettingsKeysFrame.h"
#include "settings/SettingsTypes.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tb {

class TFrameSSHPrivateKey;

// Kept for the windows that make the frame; both behave alike here.
enum class TSSHFrameMode { fmStandard, fmOnlyFTP };

class TSSHSettingsFrame : public TSettingsKeysFrame {
    Q_OBJECT

public:
    using TSSHVerificationEvent = std::function<void(TSSHSettingsFrame* ASender)>;

    explicit TSSHSettingsFrame(QWidget* AParent = nullptr);

    static TSSHSettingsFrame* CreateFrame(
        QWidget* AParent, TSSHFrameMode AMode = TSSHFrameMode::fmStandard);

    TSSHClientSettings SSHClientSettings() const;
    void SetSSHClientSettings(const TSSHClientSettings& AValue);

    // The test item is shown exactly while an event is set.
    const TSSHVerificationEvent& OnSSHVerificationEvent() const { return FOnSSHVerification; }
    void SetOnSSHVerificationEvent(TSSHVerificationEvent AEvent);
    void RefreshEnable();
    TSSHFrameMode FrameMode() const { return FFrameMode; }

    QCheckBox* UseSSHcb() const { return FUseSSHcb; }
    QCheckBox* HostSameAsDBHostcb() const { return FHostSameAsDBHostcb; }
    QComboBox* SSHHostCB() const { return FSSHHostCB; }
    QComboBox* SSHUserNameCB() const { return FSSHUserNameCB; }
    QWidget* rgAuthType() const { return FrgAuthType; }
    QRadioButton* rbPassword() const { return FrbPassword; }
    QRadioButton* rbPrivateKey() const { return FrbPrivateKey; }
    QLineEdit* SSHPasswordEdt() const { return FSSHPasswordEdt; }
    QWidget* pPrivateKeyFrame() const { return FpPrivateKeyFrame; }
    TFrameSSHPrivateKey* PrivateKeyFrame() const { return FPrivateKeyFrame; }
    QLineEdit* LocalTunnelPortEdt() const { return FLocalTunnelPortEdt; }
    QLineEdit* RemoteTunnelPortEdt() const { return FRemoteTunnelPortEdt; }
    QLineEdit* SSHTimeoutEdt() const { return FSSHTimeoutEdt; }
    QAction* acTestConnection() const { return FacTestConnection; }
    QPushButton* bTestConnection() const { return FbTestConnection; }
    TPasswordRevealGesture* PasswordReveal() const { return FPasswordReveal; }
    QWidget* lcgSSH() const { return FlcgSSH; }
    QWidget* liSSHHost() const { return FliSSHHost; }
    QWidget* liAuthType() const { return FliAuthType; }
    QWidget* liSSHPassword() const { return FliSSHPassword; }
    QWidget* liPrivateKey() const { return FliPrivateKey; }
    QWidget* liTestConnection() const { return FliTestConnection; }

private:
    void DeclareItems();
    void ShowAuthType();
    void SetAuthType(const QString& AText);
    QString AuthTypeText() const;

    TSSHFrameMode FFrameMode = TSSHFrameMode::fmStandard;
    TSSHVerificationEvent FOnSSHVerification;

    QCheckBox* FUseSSHcb;
    QWidget* FlcgSSH;
    QCheckBox* FHostSameAsDBHostcb;
    QWidget* FliSSHHost;
    QComboBox* FSSHHostCB;
    QComboBox* FSSHUserNameCB;
    QWidget* FliAuthType;
    QWidget* FrgAuthType;
    QRadioButton* FrbPassword;
    QRadioButton* FrbPrivateKey;
    QWidget* FliSSHPassword;
    QLineEdit* FSSHPasswordEdt;
    TPasswordRevealGesture* FPasswordReveal;
    QWidget* FliPrivateKey;
    QWidget* FpPrivateKeyFrame;
    TFrameSSHPrivateKey* FPrivateKeyFrame = nullptr;
    QLineEdit* FLocalTunnelPortEdt;
    QLineEdit* FRemoteTunnelPortEdt;
    QLineEdit* FSSHTimeoutEdt;
    QWidget* FliTestConnection;
    QAction* FacTestConnection;
    QPushButton* FbTestConnection;
};

// Tries the frame's tunnel to ATarget while the window stays painted (no
// input reaches it meanwhile), then shows the outcome in a message box; the
// outcome is also returned.
TSSHCheckResult RunSSHConnectionCheck(TSSHSettingsFrame& AFrame, const TSSHCheckTarget& ATarget);

// An event for SetOnSSHVerificationEvent that runs RunSSHConnectionCheck
// with the target the window gives at that moment.
TSSHSettingsFrame::TSSHVerificationEvent SSHConnectionCheckEvent(
    std::function<TSSHCheckTarget()> ATarget);

}  // namespace tb
