#pragma once
// The "Proxy" page of the preferences (TFrameTabProxySettings): the proxy of
// the file-transfer connections and the proxy of the HTTP connections, each
// frame in a titled group that the dialog shows or hides by its filter. The
// page binds both frames' keys to the settings object. GUI thread.

#include "app/CustomBaseFrame.h"

class QGroupBox;

namespace tb {

class TCustomManagerSettings;
class TFTPClientProxiSettingsFrame;
class THTTPProxySettingsFrame;

class TFrameTabProxySettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameTabProxySettings(QWidget* AParent = nullptr);

    // Made through the frame base in AParent; null when it could not be
    // made (logged).
    static TFrameTabProxySettings* CreateFrame(QWidget* AParent);
    // Binds every key of both frames. Throws the control list's error for a
    // key bound already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    bool FtpProxySettingsVisible() const;
    void SetFtpProxySettingsVisible(bool AValue);
    bool HttpProxySettingsVisible() const;
    void SetHttpProxySettingsVisible(bool AValue);

    TFTPClientProxiSettingsFrame* FTPProxyFrame() const { return FFTPProxyFrame; }
    THTTPProxySettingsFrame* HTTPProxyFrame() const { return FHTTPProxyFrame; }
    QGroupBox* lcgFtpProxy() const { return FlcgFtpProxy; }
    QGroupBox* lcgHttpProxy() const { return FlcgHttpProxy; }

private:
    QGroupBox* FlcgFtpProxy;
    QGroupBox* FlcgHttpProxy;
    TFTPClientProxiSettingsFrame* FFTPProxyFrame = nullptr;
    THTTPProxySettingsFrame* FHTTPProxyFrame = nullptr;
};

}  // namespace tb
