#pragma once
// The HTTPS options of the program's HTTP client (TFrameHttpSslSettings):
// the TLS version to ask for and whether to send the server name. Import
// sources, the connection wizard and the database preferences embed it;
// bound to the settings object it edits "HTTPSslVersion" and
// "HttpServerNameIndication" of the profile. The list keeps the places of
// the old protocol versions (their stored numbers stay), but the HTTP
// client connects with TLS 1.2 or newer whatever is chosen. GUI thread.

#include "app/CustomBaseFrame.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;

namespace tb {

class TCustomManagerSettings;

class TFrameHttpSslSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameHttpSslSettings(QWidget* AParent = nullptr);

    // Made through the frame base in AParent. With ALeftControlOffset above
    // 0 the caption column ends that far from the frame's left edge, so the
    // list and the box line up with the host's controls beside captions of
    // that width. Null when it could not be made (logged).
    static TFrameHttpSslSettings* CreateFrame(QWidget* AParent, int ALeftControlOffset = 0);
    void SetLeftControlOffset(int ALeftControlOffset);

    // The list place as a version; a place outside the list reads Auto.
    TSSLVersion SslVersion() const;
    void SetSslVersion(TSSLVersion AValue);
    bool SNI() const;
    void SetSNI(bool AValue);
    void AssignTo(THTTPClientSettings& ATarget) const;

    static QStringList GetSettingNames();
    // Binds the frame to the settings object for GetSettingNames.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);
    // The version as a decimal number, the box as "-1" or "0"; throws
    // EConvertError ("not found item <name>") for another name.
    QString GetValueByName(const QString& AName) const;
    // A text that is no number gives Auto, one that is no Boolean off;
    // throws EConvertError ("not supported item <name>") for another name.
    void SetValueByName(const QString& AName, const QString& AValue);

    QComboBox* cbSSLVersion() const { return FcbSSLVersion; }
    QCheckBox* cbServerNameIndication() const { return FcbServerNameIndication; }
    QLabel* lbSSLVersion() const { return FlbSSLVersion; }

private:
    QGridLayout* FLayout;
    QLabel* FlbSSLVersion;
    QComboBox* FcbSSLVersion;
    QCheckBox* FcbServerNameIndication;
};

}  // namespace tb
