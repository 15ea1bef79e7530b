#include "connsetup/WizardFtpSteps.h"

#include "foundation/Exception.h"

namespace tb {

TWizardStepResult TWizardFtpSteps::TestFtp(const TFTPSettingsWiz&, bool, bool, TFileProtocol&)
{
    throw EProgrammingError(QStringLiteral("TWizardFtpSteps::TestFtp: not built yet"));
}

TWizardStepResult TWizardFtpSteps::UploadBridge(
    const TFTPSettingsWiz&, const QString&, TPreparedBridgeFile&, QString&, QString&, bool&)
{
    throw EProgrammingError(QStringLiteral("TWizardFtpSteps::UploadBridge: not built yet"));
}

TWizardStepResult TWizardFtpSteps::WidenTmpFolder(const TFTPSettingsWiz&)
{
    throw EProgrammingError(QStringLiteral("TWizardFtpSteps::WidenTmpFolder: not built yet"));
}

bool TWizardFtpSteps::VerifyFTPDirectory(IFTPClient&, const QString&)
{
    throw EProgrammingError(QStringLiteral("TWizardFtpSteps::VerifyFTPDirectory: not built yet"));
}

}  // namespace tb
