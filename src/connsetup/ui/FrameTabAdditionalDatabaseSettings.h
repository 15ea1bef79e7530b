#pragma once
// The "Advanced Database Settings" page of the preferences
// (TFrameTabAdditionalDatabaseSettings): the client and font charsets, the
// detailed SQL log, the keep-alive ping, protocol compression, the direct
// and bridge time-outs, the table prefix with "Detect Prefix", and the
// statements run after connecting. The page is bound to the settings object
// (AddControlsToConfigList); the prefix is detected through the dialog's
// IPreferences, which runs the database page's own test. GUI thread.

#include "app/CustomBaseFrame.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tb {

class IPreferences;
class TCustomManagerSettings;
class TKqHintPanel;

class TFrameTabAdditionalDatabaseSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameTabAdditionalDatabaseSettings(QWidget* AParent = nullptr);

    // Made through the frame base in AParent, asking APreferences for the
    // prefix; null when it could not be made (logged).
    static TFrameTabAdditionalDatabaseSettings* CreateFrame(
        QWidget* AParent, IPreferences* APreferences);
    // Binds the controls in the order of the page. Throws the control
    // list's error for a key bound already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    // The client charset row (hidden in the preferences dialog).
    bool ShowDBCharsetOptions() const;
    void SetShowDBCharsetOptions(bool AValue);

    // "Detect Prefix" as the button runs it; true when a prefix was found.
    bool DetectPrefix();

    QComboBox* icbClientCharset() const { return FicbClientCharset; }
    QComboBox* icbFontCodePage() const { return FicbFontCodePage; }
    QCheckBox* cbWriteDetailedSqlLog() const { return FcbWriteDetailedSqlLog; }
    QCheckBox* cbPingMysqlServer() const { return FcbPingMysqlServer; }
    QCheckBox* cbUseMysqlCompression() const { return FcbUseMysqlCompression; }
    QSpinBox* seDirectConnectionTimeout() const { return FseDirectConnectionTimeout; }
    QSpinBox* seBridgeConnectionTimeout() const { return FseBridgeConnectionTimeout; }
    QComboBox* cbTablesPrefix() const { return FcbTablesPrefix; }
    QPushButton* bDetectPrefix() const { return FbDetectPrefix; }
    QPlainTextEdit* mAfterConnectionScript() const { return FmAfterConnectionScript; }

private:
    IPreferences* FPreferences = nullptr;
    QWidget* FliClientCharset;
    QComboBox* FicbClientCharset;
    QComboBox* FicbFontCodePage;
    QCheckBox* FcbWriteDetailedSqlLog;
    QCheckBox* FcbPingMysqlServer;
    QCheckBox* FcbUseMysqlCompression;
    QSpinBox* FseDirectConnectionTimeout;
    QSpinBox* FseBridgeConnectionTimeout;
    QComboBox* FcbTablesPrefix;
    QPushButton* FbDetectPrefix;
    QPlainTextEdit* FmAfterConnectionScript;
    TKqHintPanel* FScriptHint;
};

}  // namespace tb
