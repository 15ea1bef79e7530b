#pragma once
// The "FTP" page of the preferences (TFrameFtpSettingsBase, and
// TFrameFtpSettings, the class the shop's dialog uses): how the program
// reaches the shop's files: protocol, server, port, login with a password
// or an SSH key, passive mode, SSL version, SFTP cipher, the shop's root
// folder and the transfer options. It binds its keys to the settings object
// of the profile being edited, tests the connection and the root folder
// with a client of its own on a worker thread (the wait splash meanwhile),
// and picks the root folder in the remote browser. Passwords stay masked
// (Alt+Shift+P shows one for ten seconds) and reach no log. GUI thread.

#include "app/CustomBaseFrame.h"
#include "settings/SettingsTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace tb {

class IFTPClient;
class IPreferences;
class TConstantStorage;
class TCustomManagerSettings;
class TFrameSSHPrivateKey;
class TPasswordRevealGesture;

// One run of the connection test: what it is given, what it found.
struct TFtpConnectionTest {
    TFTPClientSettings settings;
    QString storeRootDir;  // trimmed; the folder as the root check left it afterwards
    bool tested = false;
    QString error;
};

class TFrameFtpSettingsBase : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameFtpSettingsBase(QWidget* AParent = nullptr);
    ~TFrameFtpSettingsBase() override;

    // Made through the frame base in AParent; APreferences gives the
    // profile being edited (none: the page's own values). Null when it could
    // not be made (logged).
    template <class T = TFrameFtpSettingsBase>
    static T* CreateFrame(QWidget* AParent, IPreferences* APreferences)
    {
        T* frame = nullptr;
        try {
            frame = CreateBaseFrame<T>(AParent);
            frame->InitFrame(APreferences);
        } catch (const std::exception& E) {
            LogCreateError(E);
        }
        return frame;
    }
    // Binds the thirteen keys of the page's protocol and the five controls
    // bound directly. Throws the control list's error for a key bound already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    // The keys as texts; EConvertError "not found item <key>" (reading) or
    // "not supported item <key>" (writing) for another key.
    QString GetItems(const QString& index) const;
    void SetItems(const QString& index, const QString& Value);
    // "FTPPort", "FTPSslVersion" and "SftpCiphers" as numbers; the same
    // errors for the other keys.
    int GetIntegerItems(const QString& index) const;
    void SetIntegerItems(const QString& index, int Value);
    static QStringList ItemKeys();

    // The selected protocol, and selecting one as a click does (the port
    // follows between 21 and 22).
    TFileProtocol Protocol() const;
    void ProtocolClicked(TFileProtocol AProtocol);
    // The full address of the root folder ("ftp://host/folder/").
    QString GetFTPFullPath(const QString& ARootDir) const;
    // Cleans the address, then true when every required field is filled;
    // else the first empty one gets the focus and a hint, the others blink.
    bool ValidateRequired();
    // "Test Connection": the test on a worker, then its box. True when it
    // passed.
    bool TestConnection();
    // The test itself, on any thread (touches no control). Throws the error
    // the box names; ATest then holds it too.
    void OnTestFTPConnection(TFtpConnectionTest& ATest);
    // The page's texts a test may name, copied for a worker.
    struct TFtpTestTexts {
        QString invalidStoreRoot;
        QString errorCheckingFolder;
    };
    TFtpTestTexts TestTexts(const TFtpConnectionTest& ATest) const;
    // The test without the page (a worker may outlive it).
    static void RunConnectionTest(TFtpConnectionTest& ATest, const TFtpTestTexts& ATexts);
    // CheckStoreRootDir without its message.
    static bool IsStoreRootDir(IFTPClient& AFTP, QString& AFolder);
    // The test on a worker of the running task manager (an immediate test
    // task); false when no manager took it.
    bool TestConnectionInQueue(TFtpConnectionTest& ATest);
    // Whether the connected client's folder AFolder (in-out: with a leading
    // "/" afterwards) is the shop's root; else AError says so.
    bool CheckStoreRootDir(IFTPClient& AFTP, QString& AFolder, QString& AError);
    // The root folder's browse button.
    void BrowseStoreRootDir();
    // "Clear Images Cache": after the user's Yes the local copies of every
    // profile's pictures go (the sample shop's come back). True when they
    // were cleared.
    bool ClearImagesCache();
    // The file-transfer settings of the profile being edited.
    TFTPClientSettings ProfileFTPClientSettings() const;

    bool FTPConnectionTested() const { return FFTPConnectionTested; }
    QString FTPConnectionError() const { return FFTPConnectionError; }

    QRadioButton* rbFTP() const { return FrbFTP; }
    QRadioButton* rbSFTP() const { return FrbSFTP; }
    QRadioButton* rbFTPS() const { return FrbFTPS; }
    QRadioButton* rbFTPES() const { return FrbFTPES; }
    QComboBox* cbFTPAddress() const { return FcbFTPAddress; }
    QComboBox* cbFTPPort() const { return FcbFTPPort; }
    QComboBox* cbFTPUserName() const { return FcbFTPUserName; }
    QLineEdit* beFTPPassword() const { return FbeFTPPassword; }
    QCheckBox* cbUsePassiveMode() const { return FcbUsePassiveMode; }
    QRadioButton* rbAuthPassword() const { return FrbAuthPassword; }
    QRadioButton* rbAuthPrivateKey() const { return FrbAuthPrivateKey; }
    TFrameSSHPrivateKey* FrameSSHPrivateKey() const { return FFrameSSHPrivateKey; }
    QComboBox* cbSSLVersion() const { return FcbSSLVersion; }
    QComboBox* cbSftpCiphers() const { return FcbSftpCiphers; }
    QPushButton* bTestConnection() const { return FbTestConnection; }
    QLineEdit* beStoreRootDir() const { return FbeStoreRootDir; }
    QToolButton* bBrowseStoreRootDir() const { return FbBrowseStoreRootDir; }
    QLabel* lStoreRootDirPath() const { return FlStoreRootDirPath; }
    QSpinBox* seMaxFTPThread() const { return FseMaxFTPThread; }
    QSpinBox* seFTPConnectionTimeout() const { return FseFTPConnectionTimeout; }
    QCheckBox* cbCacheImages() const { return FcbCacheImages; }
    QPushButton* bClearImagesCache() const { return FbClearImagesCache; }
    QLineEdit* mePermissionsFolder() const { return FmePermissionsFolder; }
    QLineEdit* mePermissionsFiles() const { return FmePermissionsFiles; }
    TPasswordRevealGesture* PasswordReveal() const { return FPasswordReveal; }
    TConstantStorage* csFrameFtpSettingsBase() const { return FTexts; }
    // The rows whose visibility follows the protocol.
    QWidget* liPassiveMode() const { return FliPassiveMode; }
    QWidget* liSSLVersion() const { return FliSSLVersion; }
    QWidget* liPassword() const { return FliPassword; }
    QWidget* liAuthType() const { return FliAuthType; }
    QWidget* liPrivateKey() const { return FliPrivateKey; }
    QWidget* liSftpCiphers() const { return FliSftpCiphers; }

    void UpdateControls();

private:
    void InitFrame(IPreferences* APreferences);
    static void LogCreateError(const std::exception& AError);
    void NormalizeAddress();
    int PortNumberOr(int ADefault) const;
    void SetProtocol(TFileProtocol AProtocol);

    bool FFTPConnectionTested = false;
    QString FFTPConnectionError;
    IPreferences* FPreferences = nullptr;
    bool FUpdating = false;

    TConstantStorage* FTexts;
    QRadioButton* FrbFTP;
    QRadioButton* FrbSFTP;
    QRadioButton* FrbFTPS;
    QRadioButton* FrbFTPES;
    QComboBox* FcbFTPAddress;
    QComboBox* FcbFTPPort;
    QComboBox* FcbFTPUserName;
    QLineEdit* FbeFTPPassword;
    TPasswordRevealGesture* FPasswordReveal;
    QCheckBox* FcbUsePassiveMode;
    QRadioButton* FrbAuthPassword;
    QRadioButton* FrbAuthPrivateKey;
    TFrameSSHPrivateKey* FFrameSSHPrivateKey = nullptr;
    QComboBox* FcbSSLVersion;
    QComboBox* FcbSftpCiphers;
    QPushButton* FbTestConnection;
    QLineEdit* FbeStoreRootDir;
    QToolButton* FbBrowseStoreRootDir;
    QLabel* FlStoreRootDirPath;
    QSpinBox* FseMaxFTPThread;
    QSpinBox* FseFTPConnectionTimeout;
    QCheckBox* FcbCacheImages;
    QPushButton* FbClearImagesCache;
    QLineEdit* FmePermissionsFolder;
    QLineEdit* FmePermissionsFiles;
    QWidget* FliPassiveMode;
    QWidget* FliSSLVersion;
    QWidget* FliPassword;
    QWidget* FliAuthType;
    QWidget* FliPrivateKey;
    QWidget* FliSftpCiphers;
};

// The page the shop's preferences show; it adds nothing.
class TFrameFtpSettings : public TFrameFtpSettingsBase {
    Q_OBJECT

public:
    using TFrameFtpSettingsBase::TFrameFtpSettingsBase;
};

// Registers TFrameFtpSettings as the preferences' FTP page and its picture
// in the screenshot tour. Main thread, at start.
void RegisterFtpSettingsPage();

}  // namespace tb
