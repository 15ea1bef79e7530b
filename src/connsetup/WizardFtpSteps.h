#pragma once
// The connection wizard's FTP steps: the FTP test with the store-root check
// and the tmp folder, the bridge file's upload with the take-over of an
// existing file's login, and widening the tmp folder after the user agreed.
// They reach the server through the file-transfer service and the shop's
// root test through the registered shop operations, and show nothing: the
// wizard turns their results into messages.
//
// Threads: any thread (the wizard runs them on a worker), one step of an
// object at a time.

#include "connsetup/BridgeFile.h"
#include "connsetup/WizardSettings.h"

#include "settings/SettingsTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class IFTPClient;

class TWizardFtpSteps {
public:
    // Marker folders below the store root that the root check looks for
    // when the shop's own test says no; the callers add the shop's
    // (ShopFileTransferOps()->GetFTPDirectoryForTest()).
    QStringList FTPDirectoryForTest;

    // The FTP test; ARootCheck: with the store-root check and the tmp folder.
    // AProtocolMoves: whether a 550 "SSL" refusal may move the protocol on
    // (new profile, advanced group never opened); AProtocolAfter: the
    // protocol the test ended on. Ok false with the warning text on failure.
    TWizardStepResult TestFtp(const TFTPSettingsWiz& ASettings, bool ARootCheck,
        bool AProtocolMoves, TFileProtocol& AProtocolAfter);
    // Upload with take-over (the wizard runs TestFtp with the root check
    // first unless the record passed it last); ALogin/APassword updated when
    // taken over (the prepared file then holds them); ADone: the bridge file
    // is in place. A file taken over is sent again when the shop's
    // operations ask for it (GetForceSendBridge).
    TWizardStepResult UploadBridge(const TFTPSettingsWiz& ASettings, const QString& AFileName,
        TPreparedBridgeFile& AFile, QString& ALogin, QString& APassword, bool& ADone);
    // Gives the store root's tmp folder the permissions 777; after the
    // user's yes to a bridge that cannot write there.
    TWizardStepResult WidenTmpFolder(const TFTPSettingsWiz& ASettings);

    // Whether the connected client's current folder AStoreRoot is the shop's
    // root: the shop's own test, else every folder of FTPDirectoryForTest
    // below it (AProtocol names the server in the log line of a missing one).
    bool VerifyFTPDirectory(IFTPClient& AFTP, const QString& AStoreRoot, TFileProtocol AProtocol);
};

}  // namespace tb
