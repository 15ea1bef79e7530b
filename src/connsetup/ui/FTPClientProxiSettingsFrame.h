#pragma once
// TFTPClientProxiSettingsFrame: the proxy of the file-transfer connections:
// "Use FTP proxy ", the proxy type (an FTP proxy, or an HTTP proxy with FTP
// support), server, port, user and password, each text field with a history
// of earlier entries. It serves its settings keys through the key-value
// protocol of SettingsFrameItems.h and reads and writes the proxy part of a
// TFTPClientSettings record. The password stays masked (Alt+Shift+P shows it
// for a moment). GUI thread.

#include "connsetup/ui/SettingsKeysFrame.h"
#include "settings/SettingsTypes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tb {

class TFTPClientProxiSettingsFrame : public TSettingsKeysFrame {
    Q_OBJECT

public:
    explicit TFTPClientProxiSettingsFrame(QWidget* AParent = nullptr);

    static TFTPClientProxiSettingsFrame* CreateFrame(QWidget* AParent);

    // The proxy counts only with the box ticked and a server typed; else
    // it is off, of the FTP type, without server (port, user and password
    // are kept all the same).
    void AssignControlsToSettings(TFTPClientSettings& ASettings) const;
    void AssignSettingsToControls(const TFTPClientSettings& ASettings);
    void RefreshEnable();

    QCheckBox* UseFTPProxyCB() const { return FUseFTPProxyCB; }
    QComboBox* FTPProxyTypeICB() const { return FFTPProxyTypeICB; }
    QComboBox* FTPProxyServerEdt() const { return FFTPProxyServerEdt; }
    QComboBox* FTPProxyPortEdt() const { return FFTPProxyPortEdt; }
    QComboBox* FTPProxyUserEdt() const { return FFTPProxyUserEdt; }
    QLineEdit* FTPProxyPasswordEdt() const { return FFTPProxyPasswordEdt; }
    TPasswordRevealGesture* PasswordReveal() const { return FPasswordReveal; }
    QWidget* lcgFTPProxy() const { return FlcgFTPProxy; }

private:
    void DeclareItems();
    QString ProxyTypeValue() const;
    void SetProxyTypeValue(const QString& AValue);

    QCheckBox* FUseFTPProxyCB;
    QWidget* FlcgFTPProxy;
    QComboBox* FFTPProxyTypeICB;
    QComboBox* FFTPProxyServerEdt;
    QComboBox* FFTPProxyPortEdt;
    QComboBox* FFTPProxyUserEdt;
    QLineEdit* FFTPProxyPasswordEdt;
    TPasswordRevealGesture* FPasswordReveal;
};

}  // namespace tb
