#pragma once
// THTTPProxySettingsFrame: the proxy of the HTTP connections (the bridge,
// the import sources): "Use HTTP proxy ", server, port, user and password,
// each text field with a history of earlier entries, and "Autodetect",
// which takes server and port from this system's proxy settings
// (connsetup/SystemProxy.h) and says in a hint at the server field when
// there are none. It serves its settings keys through the key-value protocol
// of SettingsFrameItems.h and reads and writes a TProxySettings record. The
// password stays masked. GUI thread.

#include "connsetup/SystemProxy.h"
#include "connsetup/ui/SettingsKeysFrame.h"
#include "settings/SettingsTypes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tb {

class TConstantStorage;

class THTTPProxySettingsFrame : public TSettingsKeysFrame {
    Q_OBJECT

public:
    explicit THTTPProxySettingsFrame(QWidget* AParent = nullptr);

    static THTTPProxySettingsFrame* CreateFrame(QWidget* AParent);

    // The proxy type is always HTTP.
    TProxySettings ProxySettings() const;
    void SetProxySettings(const TProxySettings& AValue);
    // Copies ProxySettings into the client settings' proxy.
    void AssignTo(THTTPClientSettings* ATarget) const;
    void RefreshEnable();

    // "Autodetect" as the button runs it; the outcome is also returned.
    TSystemProxy AutoDetect();
    // Where Autodetect looks (the system's environment, gsettings on the
    // PATH unless a program is named).
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    QString GSettingsProgram;

    QCheckBox* UseProxyCB() const { return FUseProxyCB; }
    QComboBox* ProxyServerEdt() const { return FProxyServerEdt; }
    QComboBox* ProxyPortEdt() const { return FProxyPortEdt; }
    QComboBox* ProxyUserEdt() const { return FProxyUserEdt; }
    QLineEdit* ProxyPasswordEdt() const { return FProxyPasswordEdt; }
    QPushButton* AutoProxyConfigBtn() const { return FAutoProxyConfigBtn; }
    QWidget* lcgProxy() const { return FlcgProxy; }
    TConstantStorage* csHTTPProxySettings() const { return FTexts; }

private:
    void DeclareItems();

    TConstantStorage* FTexts;
    QCheckBox* FUseProxyCB;
    QWidget* FlcgProxy;
    QComboBox* FProxyServerEdt;
    QComboBox* FProxyPortEdt;
    QComboBox* FProxyUserEdt;
    QLineEdit* FProxyPasswordEdt;
    QPushButton* FAutoProxyConfigBtn;
};

}  // namespace tb
