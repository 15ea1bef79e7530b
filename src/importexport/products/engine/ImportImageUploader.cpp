#include "importexport/products/engine/ImportImageUploader.h"

#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ConfigItem.h"
#include "settings/FileTransferService.h"
#include "settings/FileTransferSettings.h"
#include "shopmodel/ImageTransfer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUrl>

#include <optional>

namespace tb {

namespace {

// Larger files are no product pictures a shop would show.
constexpr qint64 kMaxImageBytes = 64 * 1024 * 1024;
// How many names ("1.jpg", "1-2.jpg" ... "1-999.jpg") a picture may try.
constexpr int kMaxNameTries = 999;

// A web address's text without its user name and password.
QString ShownUrl(const QString& AValue)
{
    const QUrl url(AValue.trimmed());
    return url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : AValue.trimmed();
}

bool HasScheme(const QString& AValue)
{
    const qsizetype colon = AValue.indexOf(u':');
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = AValue.at(i);
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

}  // namespace

TImportImageUploader::TImportImageUploader(
    const TFTPClientSettings& AFtp, const QString& AStoreDir, const QString& ADefaultImagesPath)
    : FServer(AFtp, AStoreDir, QStringLiteral("TImportImageUploader.EnsureConnected")),
      FDefaultImagesPath(ADefaultImagesPath.trimmed())
{
    FUploadsOff = !HasFtpSettings();
}

TImportImageUploader::~TImportImageUploader()
{
    Finish();
}

std::unique_ptr<TImportImageUploader> TImportImageUploader::ForProfile(const TConfigItem& AProfile,
    const QString& ADefaultImagesPath, const TConfigItem* AQueueProfile)
{
    const TFTPClientSettings ftp = AProfile.FTPClientSettings();
    const QString storeDir = AProfile.GetSettings(QStringLiteral("FTPStoreDir"));
    auto uploader = std::make_unique<TImportImageUploader>(ftp, storeDir, ADefaultImagesPath);
    uploader->SetStoreUrl(AProfile.StoreUrl());
    bool sameServer = AQueueProfile == &AProfile;
    if (!sameServer && AQueueProfile) {
        // The queue logs in with the current profile's account: it serves
        // this profile's pictures only with the very same one.
        sameServer = AQueueProfile->FTPClientSettings().Equals(ftp)
            && AQueueProfile->GetSettings(QStringLiteral("FTPStoreDir")).trimmed()
                == storeDir.trimmed();
    }
    uploader->SetQueueAllowed(sameServer);
    if (IShopFileTransferOps* ops = ShopFileTransferOps())
        uploader->SetPicturePreparer(ops->ShopPicturePreparer(AProfile));
    return uploader;
}

QString TImportImageUploader::OwnImageName(const QUrl& AUrl) const
{
    if (FStoreUrl.isEmpty())
        return {};
    const QUrl store(FStoreUrl);
    if (!store.isValid() || store.host().compare(AUrl.host(), Qt::CaseInsensitive) != 0
        || store.port(-1) != AUrl.port(-1))
        return {};
    QString folder = store.path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    folder += QStringLiteral("image/");
    const QString path = AUrl.path();
    if (!path.startsWith(folder) || AUrl.hasQuery())
        return {};
    return SafeImageName(path.mid(folder.size()));
}

bool TImportImageUploader::HasFtpSettings() const
{
    return FServer.HasServer();
}

void TImportImageUploader::BeginRow(const QString& ARowName)
{
    FRowName = ARowName;
}

QStringList TImportImageUploader::TakeLog()
{
    return std::exchange(FLog, {});
}

void TImportImageUploader::Finish()
{
    FClient = nullptr;
    FServer.Disconnect();
}

bool TImportImageUploader::Refuse(const QString& AValue, const QString& AReason)
{
    FLog.append(QStringLiteral("%1: the image \"%2\" is not uploaded or stored: %3")
                    .arg(FRowName, AValue, AReason));
    return false;
}

void TImportImageUploader::NoteNoUpload(const QString& AReason)
{
    FUploadsOff = true;
    if (FNoUploadNoted)
        return;
    FNoUploadNoted = true;
    FLog.append(
        QStringLiteral("No image was uploaded: %1. The image names are stored as the file gives "
                       "them.")
            .arg(AReason));
}

bool TImportImageUploader::StoreAsGiven(const QString& AValue, QString& AShopName)
{
    if (FUploadsOff)
        NoteNoUpload(QStringLiteral("the profile has no usable FTP settings"));
    AShopName = AValue;
    return true;
}

QString TImportImageUploader::LocalPathOf(const QString& AValue) const
{
    if (AValue.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + AValue.mid(1);
    if (QDir::isAbsolutePath(AValue))
        return QDir::cleanPath(AValue);
    if (FDefaultImagesPath.isEmpty())
        return {};
    QString folder = FDefaultImagesPath;
    if (folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(folder + u'/' + AValue);
}

bool TImportImageUploader::ShopImageName(const QString& AValue, QString& AShopName)
{
    const QString value = AValue.trimmed();
    AShopName = value;
    if (value.isEmpty())
        return true;
    const auto done = FDone.constFind(value);
    if (done != FDone.constEnd()) {
        AShopName = done.value();
        return true;
    }

    if (HasScheme(value)) {
        const QUrl url(value);
        const QString scheme = url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            return Refuse(
                ShownUrl(value), QStringLiteral("only http and https addresses are read"));
        if (!IsSupportedImageFile(url.path(), true))
            return Refuse(ShownUrl(value),
                QStringLiteral("it is no picture of the kinds jpg, jpeg, png, gif or webp"));
        const QString own = OwnImageName(url);
        if (!own.isEmpty()) {
            AShopName = own;
            return true;
        }
        if (FUploadsOff)
            return StoreAsGiven(value, AShopName);
        const QString fileName = SafeImageName(url.fileName());
        if (fileName.isEmpty())
            return Refuse(ShownUrl(value), QStringLiteral("the address names no file"));
        return UploadWebImage(value, QStringLiteral("catalog/") + fileName, true, AShopName);
    }

    if (!IsSupportedImageFile(value, true))
        return Refuse(
            value, QStringLiteral("it is no picture of the kinds jpg, jpeg, png, gif or webp"));
    const bool relative = !value.startsWith(QStringLiteral("~/")) && !QDir::isAbsolutePath(value);
    // A relative name keeps its place in the shop's image folder, so it must
    // stay inside it there (and inside the images folder here).
    const QString safeName = relative ? SafeImageName(value) : QString();
    if (relative && safeName.isEmpty())
        return Refuse(value, QStringLiteral("the name leaves the image folder"));
    if (FUploadsOff)
        return StoreAsGiven(value, AShopName);
    // Below a web folder: the picture is read from there.
    if (relative && HasScheme(FDefaultImagesPath)) {
        const QString folder =
            FDefaultImagesPath.endsWith(u'/') ? FDefaultImagesPath : FDefaultImagesPath + u'/';
        const QString scheme = QUrl(folder).scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            return Refuse(value, QStringLiteral("the images folder is no http or https address"));
        return UploadWebImage(folder + safeName, safeName, false, AShopName, value);
    }

    const QString local = LocalPathOf(value);
    const QFileInfo info(local);
    if (relative && (local.isEmpty() || !info.exists()))
        return StoreAsGiven(safeName, AShopName);  // a name of the shop's image folder
    if (!info.isFile())
        return Refuse(value, QStringLiteral("there is no such file"));
    QString shopName =
        relative ? safeName : SafeImageName(QStringLiteral("catalog/") + info.fileName());
    if (shopName.isEmpty())
        return Refuse(value, QStringLiteral("the file's name cannot be kept in the image folder"));
    const QString source =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const TUpload upload =
        UploadLocalFile(info.absoluteFilePath(), source, shopName, !relative, value);
    return Answer(upload, value, shopName, AShopName);
}

bool TImportImageUploader::Answer(
    TUpload AUpload, const QString& AValue, const QString& AShopName, QString& AStoredName)
{
    switch (AUpload) {
    case TUpload::Refused:
        return false;
    case TUpload::NotUploaded:
        return StoreAsGiven(AValue, AStoredName);
    case TUpload::Uploaded:
    case TUpload::Kept:
        break;
    }
    FDone.insert(AValue, AShopName);
    AStoredName = AShopName;
    return true;
}

bool TImportImageUploader::EnsureConnected()
{
    if (FUploadsOff)
        return false;
    QString reason;
    FClient = FServer.Connected(reason);
    if (FClient)
        return true;
    NoteNoUpload(QStringLiteral("the FTP server cannot be reached (%1)").arg(reason));
    return false;
}

bool TImportImageUploader::RemoteHolds(const QString& ARemote, const QByteArray& AContent)
{
    try {
        if (FClient->Size(ARemote) != AContent.size())
            return false;
        const QTemporaryDir dir;
        if (!dir.isValid())
            return false;
        const QString copy = dir.filePath(QStringLiteral("copy"));
        FClient->DownloadFile(ARemote, copy);
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) && file.readAll() == AContent;
    } catch (const std::exception& e) {
        // Unknown content is other content: the picture takes another name.
        LogException(e, QStringLiteral("TImportImageUploader.RemoteHolds"));
        return false;
    }
}

bool TImportImageUploader::FreeShopName(
    const QByteArray& AContent, const QString& ASource, QString& AShopName, bool& AHeld)
{
    const qsizetype slash = AShopName.lastIndexOf(u'/');
    qsizetype dot = AShopName.lastIndexOf(u'.');
    if (dot <= slash)
        dot = AShopName.size();
    const QString stem = AShopName.left(dot);
    const QString extension = AShopName.mid(dot);
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QString name = n == 1 ? AShopName : stem + u'-' + QString::number(n) + extension;
        const auto taken = FSourceOf.constFind(name);
        if (taken != FSourceOf.constEnd()) {
            // Put up under that name in this run: this picture, or another.
            if (taken.value() != ASource)
                continue;
            AHeld = true;
        } else {
            const QString remote = FServer.RemoteName(name);
            AHeld = FClient->FTPFileExists(remote);
            if (AHeld && !RemoteHolds(remote, AContent))
                continue;  // the shop's own file of that name stays
        }
        AShopName = name;
        return true;
    }
    return false;
}

TImportImageUploader::TUpload TImportImageUploader::UploadLocalFile(const QString& ALocalFile,
    const QString& ASource, QString& AShopName, bool AFreeName, const QString& AShown)
{
    const auto refuse = [&](const QString& AReason) {
        Refuse(AShown, AReason);
        return TUpload::Refused;
    };
    QFile file(ALocalFile);
    if (file.size() > kMaxImageBytes)
        return refuse(QStringLiteral("the file is larger than 64 MB"));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    const QByteArray content = file.readAll();
    if (!IsPictureContent(content, true))
        return refuse(QStringLiteral("the file's content is no picture"));
    file.close();
    return UploadContent(ALocalFile, content, ASource, AShopName, AFreeName, AShown);
}

TImportImageUploader::TUpload TImportImageUploader::UploadContent(const QString& ALocalFile,
    const QByteArray& AContent, const QString& ASource, QString& AShopName, bool AFreeName,
    const QString& AShown)
{
    const auto refuse = [&](const QString& AReason) {
        Refuse(AShown, AReason);
        return TUpload::Refused;
    };
    if (!EnsureConnected())
        return TUpload::NotUploaded;
    // The program's transfer queue takes the picture (converted by the
    // shop's rule) while the import goes on, when it works for this image
    // server; otherwise it goes up now, as the queue would have made it.
    IImageTransferService* service = ImageTransferService();
    const bool imitated = service && service->ImitatesImageUploads();
    const bool queued = !imitated && FQueueAllowed && service && service->QueuesImageUploads();
    // Made only for a picture that is converted here (one folder per picture
    // is too dear for every row of an import).
    std::optional<QTemporaryDir> scratch;
    QString sent = ALocalFile;
    QByteArray content = AContent;
    if (!imitated && !queued && FPreparer && scratch.emplace().isValid()) {
        const QString prepared = FPreparer(ALocalFile, AShopName, scratch->path());
        QFile file(prepared);
        if (prepared != ALocalFile && file.open(QIODevice::ReadOnly)) {
            // What lands on the server: a file there with this content is this picture.
            sent = prepared;
            content = file.readAll();
        }
    }
    if (AFreeName) {
        bool held = false;
        if (!FreeShopName(content, ASource, AShopName, held))
            return refuse(QStringLiteral("every name for it in the image folder is taken"));
        if (held) {
            FSourceOf.insert(AShopName, ASource);
            return TUpload::Kept;
        }
    }
    if (imitated) {
        // A preview: the name as a real run would store it, nothing sent.
        FSourceOf.insert(AShopName, ASource);
        ++FImitatedCount;
        return TUpload::Uploaded;
    }
    if (queued) {
        QString error;
        if (!service->QueueImageUpload(ALocalFile, AShopName, error))
            return refuse(QStringLiteral("the upload could not be queued (%1)").arg(error));
        ++FQueuedCount;
    } else {
        try {
            FServer.Upload(sent, AShopName);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TImportImageUploader.UploadLocalFile"));
            return refuse(QStringLiteral("the upload failed (%1)").arg(ExceptionText(e)));
        }
    }
    FSourceOf.insert(AShopName, ASource);
    ++FUploadedCount;
    return TUpload::Uploaded;
}

bool TImportImageUploader::UploadWebImage(const QString& AUrl, const QString& AShopName,
    bool AFreeName, QString& AStoredName, const QString& AValue)
{
    const QString value = AValue.isEmpty() ? AUrl : AValue;
    const QString shown = ShownUrl(AUrl);
    QByteArray data;
    try {
        KqCurlGlobalInit();
        TKqHTTP http;
        TKqHTTP::SetDefaultParams(http);
        http.SetOnWork([](const TKqTransferProgress& AProgress) {
            return AProgress.Downloaded <= kMaxImageBytes;
        });
        data = http.Get(AUrl);
    } catch (const std::exception& e) {
        // The client's text may hold the address: never its password.
        QString reason = ExceptionText(e);
        const QString password = QUrl(AUrl).password();
        if (!password.isEmpty())
            reason.replace(password, QStringLiteral("***"));
        return Refuse(shown, QStringLiteral("it cannot be downloaded (%1)").arg(reason));
    }
    if (!IsPictureContent(data, true))
        return Refuse(shown, QStringLiteral("the downloaded content is no picture"));
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tb-image-XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return Refuse(shown, QStringLiteral("it cannot be kept for the upload"));
    QString shopName = AShopName;
    const TUpload upload = UploadContent(file.fileName(), data, AUrl, shopName, AFreeName, shown);
    return Answer(upload, value, shopName, AStoredName);
}

}  // namespace tb
