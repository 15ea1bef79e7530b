#include "transfer/ShopFileTransferOps.h"

#include "foundation/PathUtils.h"

#include <QtCore/QFile>
#include <QtCore/QStringConverter>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <memory>

namespace tb {

namespace {

// Whether a config.php line defines the shop's system folder: the shop's
// own installer writes define('DIR_SYSTEM', '...');.
bool shopOpsDefinesDirSystem(QString line)
{
    line = line.trimmed();
    if (!line.startsWith(QLatin1String("define"), Qt::CaseInsensitive))
        return false;
    line = line.mid(6).trimmed();
    while (line.endsWith(QLatin1Char(';')))
        line = line.chopped(1).trimmed();
    while (line.startsWith(QLatin1Char('(')))
        line = line.mid(1).trimmed();
    while (line.endsWith(QLatin1Char(')')))
        line = line.chopped(1).trimmed();
    return line.startsWith(QLatin1String("'DIR_SYSTEM'"), Qt::CaseInsensitive);
}

// config.php of the client's current folder; false when it cannot be read.
bool shopOpsConfigDefinesDirSystem(IFTPClient& ftp)
{
    try {
        QTemporaryDir folder;
        if (!folder.isValid())
            return false;
        const QString local = folder.filePath(QStringLiteral("config.php"));
        ftp.DownloadFile(
            IncludeTrailingSlash(ftp.CurrentDir()) + QStringLiteral("config.php"), local);
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        in.setAutoDetectUnicode(true);
        QString line;
        while (in.readLineInto(&line)) {
            if (shopOpsDefinesDirSystem(line))
                return true;
        }
    } catch (
        const std::exception&) {  // NOLINT(bugprone-empty-catch): no config.php, folders decide
    }
    return false;
}

class TShopFileTransferOpsImpl : public IShopFileTransferOps {
public:
    QString GetFTPDirectoryForTest() override { return manager_.GetFTPDirectoryForTest(); }
    bool GetForceSendBridge() override { return manager_.GetForceSendBridge(); }
    bool CheckIsStoreRootDir(IFTPClient& AFTP) override
    {
        return manager_.CheckIsStoreRootDir(AFTP);
    }

private:
    TFTPTaskManager manager_;
};

}  // namespace

QString TCustomFTPTaskManager::GetFTPDirectoryForTest()
{
    return {};
}

bool TCustomFTPTaskManager::GetForceSendBridge()
{
    return false;
}

QString TCustomFTPTaskManager::IncludeTrailingFTPPathDelimiter(const QString& S)
{
    return IncludeTrailingSlash(S);
}

bool TCustomFTPTaskManager::CheckIsStoreRootDir(IFTPClient& AFTP)
{
    const QString base = IncludeLeadingSlash(IncludeTrailingFTPPathDelimiter(AFTP.CurrentDir()));
    const QStringList markers = GetFTPDirectoryForTest().split(QLatin1Char('\n'));
    for (const QString& line : markers) {
        const QString marker = ExcludeLeadingSlash(line.trimmed());
        if (marker.isEmpty())
            continue;
        try {
            AFTP.ChangeDir(base + marker, true);
        } catch (const EFTPClientError& e) {
            if (e.IsConnectionFailure())
                throw;
            return false;
        }
    }
    return true;
}

QString TFTPTaskManager::GetFTPDirectoryForTest()
{
    // The product's FTP suffix is empty for this shop.
    const QString suffix;
    return ExcludeLeadingSlash(suffix) + QStringLiteral("system");
}

bool TFTPTaskManager::CheckIsStoreRootDir(IFTPClient& AFTP)
{
    if (shopOpsConfigDefinesDirSystem(AFTP))
        return true;
    return TCustomFTPTaskManager::CheckIsStoreRootDir(AFTP);
}

void RegisterShopFileTransferOps()
{
    SetShopFileTransferOps(std::make_shared<TShopFileTransferOpsImpl>());
}

}  // namespace tb
