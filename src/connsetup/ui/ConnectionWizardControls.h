#pragma once
// The controls of the connection wizard's pages, shared by the form's logic
// (ConnectionWizard.cpp) and the code that builds the pages
// (ConnectionWizardPages.cpp). Internal to this folder. GUI thread.

#include "connsetup/ui/ConnectionWizard.h"

#include <QtCore/QPointer>

class QAction;
class QGroupBox;

namespace tb {

class TcxBigButton;

struct TfmConnectionWizard::TControls {
    // Welcome
    QAction* acCreateNew = nullptr;
    QAction* acChangeCurrent = nullptr;
    TcxBigButton* btnCreateNew = nullptr;
    TcxBigButton* btnChangeCurrent = nullptr;
    // Store URL
    QLineEdit* edStoreURL = nullptr;
    QPushButton* btnTestStoreURL = nullptr;
    QPushButton* btnStoreUrlAdvanced = nullptr;
    QWidget* gbStoreUrlAdvanced = nullptr;
    QWidget* pnlHttpProxyFrame = nullptr;
    QWidget* pnlHttpsFrame = nullptr;
    // Store Connection
    QAction* acDirect = nullptr;
    QAction* acBridge = nullptr;
    TcxBigButton* btnDirect = nullptr;
    TcxBigButton* btnBridge = nullptr;
    // FTP Settings
    QLineEdit* edFtpServer = nullptr;
    QLineEdit* edFtpUser = nullptr;
    QLabel* lbFtpPassword = nullptr;
    QLineEdit* edFtpPassword = nullptr;
    QCheckBox* cbFtpShowPassword = nullptr;
    QLineEdit* edFtpDirectory = nullptr;
    QPushButton* btnFtpBrowse = nullptr;
    QPushButton* btnTestFtp = nullptr;
    QLabel* lbFtpFullPath = nullptr;
    QPushButton* btnFtpAdvanced = nullptr;
    QWidget* gbFtpAdvanced = nullptr;
    QComboBox* cbFtpProtocol = nullptr;
    QLineEdit* edFtpPort = nullptr;
    QLabel* lbFtpSslVersion = nullptr;
    QComboBox* cbFtpSslVersion = nullptr;
    QLabel* lbFtpCiphers = nullptr;
    QComboBox* cbFtpCiphers = nullptr;
    QLabel* lbFtpAuth = nullptr;
    QComboBox* cbFtpAuth = nullptr;
    QWidget* pnlPrivateKeyFrame = nullptr;
    QCheckBox* cbFtpPassive = nullptr;
    QLineEdit* edFtpTimeout = nullptr;
    QLineEdit* edFolderPermissions = nullptr;
    QLineEdit* edFilePermissions = nullptr;
    QWidget* pnlFtpProxyFrame = nullptr;
    bool FtpAdvancedOpened = false;
    // Database Host and Port
    QLineEdit* edDbHost = nullptr;
    QLineEdit* edDbPort = nullptr;
    QPushButton* btnTestHost = nullptr;
    QPushButton* btnAutodetectHost = nullptr;
    QPushButton* btnDbHostAdvanced = nullptr;
    QWidget* gbSsh = nullptr;
    bool HostAutodetected = false;
    // Database Login
    QLineEdit* edDbUser = nullptr;
    QLineEdit* edDbPassword = nullptr;
    QCheckBox* cbDbShowPassword = nullptr;
    QPushButton* btnTestLogin = nullptr;
    QPushButton* btnAutodetectLogin = nullptr;
    bool LoginAutodetected = false;
    // Database Name
    QComboBox* cbDatabase = nullptr;
    QPushButton* btnGetDatabases = nullptr;
    QLineEdit* edDbPrefix = nullptr;
    QPushButton* btnTestDatabase = nullptr;
    QPushButton* btnAutodetectDatabase = nullptr;
    bool DatabaseListRequested = false;
    // Bridge Login and Password
    QLineEdit* edBridgeLogin = nullptr;
    QLineEdit* edBridgePassword = nullptr;
    QCheckBox* cbBridgeShowPassword = nullptr;
    QPushButton* btnGenerate = nullptr;
    // Bridge Configuration Complete
    QLineEdit* edBridgeURL = nullptr;
    QLineEdit* edLocalDatabase = nullptr;
    QLineEdit* edBridgePrefix = nullptr;
    QPushButton* btnAutodetectPrefix = nullptr;
    QPushButton* btnTestBridge = nullptr;
    QCheckBox* cbRetrieveData = nullptr;
    QPushButton* btnBridgeAdvanced = nullptr;
    QWidget* gbBridgeAdvanced = nullptr;
    QLineEdit* edBlockSize = nullptr;
    // Configuration Name
    QLineEdit* edConfigName = nullptr;
    QPushButton* btnCheckConfigName = nullptr;
    // Finish
    QPlainTextEdit* memoSummary = nullptr;
    // The embedded frames (null until they are built into the program).
    QWidget* HttpProxyFrame = nullptr;
    QWidget* HttpsFrame = nullptr;
    QWidget* PrivateKeyFrame = nullptr;
    QWidget* FtpProxyFrame = nullptr;
    QWidget* SshFrame = nullptr;
};

// The caption of an "advanced" toggle for a group shown or hidden.
QString ConnectionWizardAdvancedCaption(bool AGroupVisible);

}  // namespace tb
