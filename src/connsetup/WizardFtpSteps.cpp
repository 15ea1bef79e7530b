#include "connsetup/WizardFtpSteps.h"

#include "db/ConnectionErrorTexts.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "settings/ConnectionConversions.h"
#include "settings/FileTransferService.h"
#include "settings/FileTransferSettings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace tb {

namespace {

const QString kWizardFtpTestLog = QStringLiteral("Test FTP connection: ");
const QString kWizardFtpUploadLog = QStringLiteral("Uploading service file: ");

// The task manager's bracket around a connection made outside its queue;
// skipped while no task manager runs.
class TWizardFtpExternalConnect {
public:
    TWizardFtpExternalConnect()
    {
        ops_ = ShopFileTransferOps();
        open_ = ops_ != nullptr && ops_->BeginExternalConnect();
    }
    ~TWizardFtpExternalConnect()
    {
        try {
            if (open_)
                ops_->EndExternalConnect();
        } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor lets nothing out
        }
    }
    TWizardFtpExternalConnect(const TWizardFtpExternalConnect&) = delete;
    TWizardFtpExternalConnect& operator=(const TWizardFtpExternalConnect&) = delete;

private:
    IShopFileTransferOps* ops_ = nullptr;
    bool open_ = false;
};

// Disconnects on every way out of a step.
class TWizardFtpConnection {
public:
    explicit TWizardFtpConnection(const TFTPClientSettings& settings)
        : client_(CreateFTPClient(settings))
    {
    }
    ~TWizardFtpConnection() { client_->Disconnect(); }
    TWizardFtpConnection(const TWizardFtpConnection&) = delete;
    TWizardFtpConnection& operator=(const TWizardFtpConnection&) = delete;
    IFTPClient& operator*() const { return *client_; }
    IFTPClient* operator->() const { return client_.get(); }

private:
    std::unique_ptr<IFTPClient> client_;
};

// The store root's tmp folder as the bridge file's "./tmp" finds it.
QString wizardFtpTmpFolder(const QString& storeRoot)
{
    return IncludeLeadingSlash(IncludeTrailingSlash(storeRoot) + QStringLiteral("tmp"));
}

// The next protocol of the 550 "SSL" loop; false when the loop is through.
bool wizardFtpNextProtocol(TFTPClientSettings& settings)
{
    const TFileProtocol from = settings.FileProtocol;
    TFileProtocol to = TFileProtocol::fpFTP;
    switch (from) {
    case TFileProtocol::fpFTP:
        to = TFileProtocol::fpSFTP;
        break;
    case TFileProtocol::fpSFTP:
        to = TFileProtocol::fpFTPS;
        break;
    case TFileProtocol::fpFTPS:
        to = TFileProtocol::fpFTPES;
        break;
    case TFileProtocol::fpFTPES:
        to = TFileProtocol::fpFTP;
        break;
    }
    // As the FTP page does: the port follows only while it holds the other
    // protocol's default.
    if (settings.Port == DefaultFtpPort(from))
        settings.Port = DefaultFtpPort(to);
    settings.FileProtocol = to;
    return from != TFileProtocol::fpFTPES;
}

QString wizardFtpErrorText(const QString& message, int replyCode, const QString& extra)
{
    QString text;
    BuildConnectionErrorText(message, false, replyCode, text, extra);
    return text;
}

TWizardStepResult wizardFtpFailure(const std::exception& e, const QString& extra)
{
    TWizardStepResult result;
    const auto* ftpError = dynamic_cast<const EFTPClientError*>(&e);
    result.ReplyCode = ftpError != nullptr ? ftpError->ReplyCode() : -1;
    result.Message = wizardFtpErrorText(ExceptionText(e), result.ReplyCode, extra);
    return result;
}

}  // namespace

TWizardStepResult TWizardFtpSteps::TestFtp(const TFTPSettingsWiz& ASettings, bool ARootCheck,
    bool AProtocolMoves, TFileProtocol& AProtocolAfter)
{
    LogStr(kWizardFtpTestLog + QStringLiteral("start"));
    TFTPClientSettings settings = ASettings.FTPClientSettings;
    const QString root = ASettings.FDirectory;
    TWizardStepResult result;
    QString errorText;  // for the log: the server's own words
    for (;;) {
        QString extra;
        try {
            TWizardFtpExternalConnect bracket;
            TWizardFtpConnection ftp(settings);
            ftp->Connect();
            if (ARootCheck) {
                ftp->ChangeDir(QStringLiteral("/"), true);
                ftp->ChangeDir(root, false);
                // A folder that is not the shop's root gets no tmp folder.
                if (!VerifyFTPDirectory(*ftp, root, settings.FileProtocol)) {
                    result.Message =
                        QStringLiteral("Directory \"%1\" is not root directory of your store")
                            .arg(root);
                    errorText = result.Message;
                    break;
                }
                ftp->ChangeDir(QStringLiteral("/"), true);
                const QString tmp = wizardFtpTmpFolder(root);
                if (!ftp->FTPDirectoryExists(tmp)) {
                    // The bridge's own folder: the account's folder
                    // permission, not open to every user of the server.
                    extra = QStringLiteral("Cannot create \"tmp\" directory.");
                    ftp->ChangeDir(QStringLiteral("/"), true);
                    ftp->MakeDirectory(tmp);
                    extra.clear();
                }
                ftp->ChangeDir(QStringLiteral("/"), true);
                ftp->ChangeDir(root, false);
            }
            result.Ok = true;
            break;
        } catch (const std::exception& e) {
            result = wizardFtpFailure(e, extra);
            errorText = ExceptionText(e);
            if (AProtocolMoves && result.ReplyCode == 550
                && errorText.contains(QLatin1String("SSL"))) {
                const bool again = wizardFtpNextProtocol(settings);
                LogStr(kWizardFtpTestLog + QStringLiteral("Error ") + errorText);
                if (again)
                    continue;
            }
            break;
        }
    }
    AProtocolAfter = settings.FileProtocol;
    if (result.Ok)
        LogStr(kWizardFtpTestLog + QStringLiteral("successful"));
    else
        LogStr(kWizardFtpTestLog + QStringLiteral("Error ") + errorText);
    LogStr(kWizardFtpTestLog + QStringLiteral("finished"));
    return result;
}

bool TWizardFtpSteps::VerifyFTPDirectory(
    IFTPClient& AFTP, const QString& AStoreRoot, TFileProtocol AProtocol)
{
    if (IShopFileTransferOps* ops = ShopFileTransferOps()) {
        try {
            if (ops->CheckIsStoreRootDir(AFTP))
                return true;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmConnectionWizard.WizardVerifyFTPDirectory()"));
        }
    }
    for (const QString& folder : FTPDirectoryForTest) {
        QString path = AStoreRoot + QLatin1Char('/') + folder;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (path.contains(QLatin1String("//")))
            path.replace(QLatin1String("//"), QLatin1String("/"));
        try {
            AFTP.ChangeDir(QStringLiteral("/"), true);
            AFTP.ChangeDir(path, true);
        } catch (const EFTPClientError& e) {
            if (e.IsConnectionFailure())
                throw;
            const QString scheme = FileProtocolToUrlScheme(AProtocol).chopped(3).toUpper();
            LogStr(QStringLiteral("%1 server error occurred: No such directory \"%2\"")
                       .arg(scheme, path),
                QStringLiteral("TfmConnectionWizard.WizardVerifyFTPDirectory()"));
            return false;
        }
    }
    return true;
}

namespace {

// The login and password of the bridge file already on the server, and the
// prepared copy made again with them; false when the file holds none.
bool wizardFtpTryGetBridgeLoginData(IFTPClient& ftp, const QString& remote,
    TPreparedBridgeFile& file, QString& login, QString& password)
{
    try {
        const QTemporaryDir folder;
        if (!folder.isValid())
            return false;
        const QString local = folder.filePath(QStringLiteral("php"));
        ftp.DownloadFile(remote, local);
        QFile downloaded(local);
        if (!downloaded.open(QIODevice::ReadOnly))
            return false;
        QString foundLogin;
        QString foundPassword;
        if (!ParseBridgeLoginData(downloaded.readAll(), foundLogin, foundPassword))
            return false;
        file.Prepare(foundLogin, foundPassword);
        login = foundLogin;
        password = foundPassword;
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmConnectionWizard.TryGetBridgeLoginData()"));
        return false;
    }
}

}  // namespace

TWizardStepResult TWizardFtpSteps::UploadBridge(const TFTPSettingsWiz& ASettings,
    const QString& AFileName, TPreparedBridgeFile& AFile, QString& ALogin, QString& APassword,
    bool& ADone)
{
    LogStr(kWizardFtpUploadLog + QStringLiteral("start"));
    ADone = false;
    TWizardStepResult result;
    const QString local = AFile.IsPrepared() ? AFile.FilePath() : AFile.TemplatePath();
    if (!QFile::exists(local)) {
        result.Message = QStringLiteral("File not exist ") + local;
        LogStr(kWizardFtpUploadLog + QStringLiteral("Error ") + result.Message);
        LogStr(kWizardFtpUploadLog + QStringLiteral("finish"));
        return result;
    }
    try {
        TWizardFtpExternalConnect bracket;
        TWizardFtpConnection ftp(ASettings.FTPClientSettings);
        ftp->Connect();
        ftp->ChangeDir(QStringLiteral("/"), true);
        ftp->ChangeDir(ASettings.FDirectory, false);
        const QString folder = IncludeTrailingSlash(ftp->CurrentDir());
        const QString remote = folder + AFileName;
        bool exists = false;
        for (const TFTPClientListItem& item : ftp->GetFileList(folder, AFileName))
            exists = exists || item.FileName == AFileName;
        bool send = true;
        if (exists) {
            LogStr(kWizardFtpUploadLog + QStringLiteral("file exists on FTP"));
            if (wizardFtpTryGetBridgeLoginData(*ftp, remote, AFile, ALogin, APassword)) {
                IShopFileTransferOps* ops = ShopFileTransferOps();
                send = ops != nullptr && ops->GetForceSendBridge();
                ADone = true;
            }
            if (send) {
                LogStr(kWizardFtpUploadLog + QStringLiteral("deleting existing file on FTP"));
                ftp->RemoveFile(remote);
            } else {
                LogStr(kWizardFtpUploadLog + QStringLiteral("using existing bridge file"));
            }
        }
        if (send) {
            // The copy made again after a take-over, else the one given.
            const QString source = AFile.IsPrepared() ? AFile.FilePath() : local;
            ftp->UploadFile(source, remote, {});
            ADone = true;
        }
        result.Ok = ADone;
    } catch (const std::exception& e) {
        ADone = false;
        result = wizardFtpFailure(e, {});
        LogStr(kWizardFtpUploadLog + QStringLiteral("Error ") + ExceptionText(e));
    }
    if (ADone)
        LogStr(kWizardFtpUploadLog + QStringLiteral("successful"));
    LogStr(kWizardFtpUploadLog + QStringLiteral("finish"));
    return result;
}

TWizardStepResult TWizardFtpSteps::WidenTmpFolder(const TFTPSettingsWiz& ASettings)
{
    TWizardStepResult result;
    try {
        TWizardFtpExternalConnect bracket;
        TWizardFtpConnection ftp(ASettings.FTPClientSettings);
        ftp->Connect();
        ftp->ChangeDir(QStringLiteral("/"), true);
        ftp->SetPermissions(wizardFtpTmpFolder(ASettings.FDirectory), 777);
        result.Ok = true;
    } catch (const std::exception& e) {
        result = wizardFtpFailure(e, QStringLiteral("Cannot change the \"tmp\" directory."));
        LogStr(kWizardFtpTestLog + QStringLiteral("Error ") + ExceptionText(e));
    }
    return result;
}

}  // namespace tb
