/*
 * Takes a picked local picture into a shop's image folder and turns stored image names back into
 * paths there. UploadImage first has PictureToUpload check the value, extension and content, then
 * finds the folder, has ImageUploadPrefix check the prefix, and copies last. GetFullImagePath goes
 * the other way, from a stored name to a path. Stored names and prefixes pass through
 * SafeImageName, which keeps them inside the folder. One registered service is shared by the
 * program, and the interface's own methods are the answers of a service that has neither server
 * browser nor queue.
 */
#include "shopmodel/ImageTransfer.h"

#include "db/SampleDatabase.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb {

namespace {

// Built on first use and shared by the setter and the getter, so the service lives at least until
// another one replaces it.
std::shared_ptr<IImageTransferService>& Registered()
{
    static std::shared_ptr<IImageTransferService> service;
    return service;
}

// Hashes the whole file by reading it from the device, so a large picture need not fit in memory
// at once. A file that cannot be opened gives an empty digest.
QByteArray FileDigest(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The caller must have checked that four bytes follow AAt. The quint8 casts are needed because
// char may be signed, and a byte such as 0xFF would then widen to a negative number. The bytes 00
// 00 00 0D give 13.
quint32 BigEndian32(const QByteArray& AData, qsizetype AAt)
{
    const auto b = [&](qsizetype i) { return quint32(quint8(AData.at(AAt + i))); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}
quint16 BigEndian16(const QByteArray& AData, qsizetype AAt)
{
    return quint16((quint8(AData.at(AAt)) << 8) | quint8(AData.at(AAt + 1)));
}
// Low byte first, as GIF and WebP store their sizes: 40 01 gives 0x0140, which is 320.
quint16 LittleEndian16(const QByteArray& AData, qsizetype AAt)
{
    return quint16(quint8(AData.at(AAt)) | (quint8(AData.at(AAt + 1)) << 8));
}

// The 33 bytes are the signature (8) and the IHDR chunk with its length, type, data and checksum
// (4 + 4 + 13 + 4). With that size checked first, the reads at 16 and 20 stay within the data. The
// checksum itself is not compared.
bool IsPng(const QByteArray& AData)
{
    // The signature, then the IHDR chunk (13 bytes) with both sizes above 0.
    return AData.size() >= 33 && AData.startsWith("\x89PNG\r\n\x1a\n")
        && BigEndian32(AData, 8) == 13 && AData.mid(12, 4) == "IHDR" && BigEndian32(AData, 16) > 0
        && BigEndian32(AData, 20) > 0;
}

bool IsGif(const QByteArray& AData)
{
    // The signature (6) and the screen descriptor (7) make 13 bytes, with the width at 6 and the
    // height at 8.
    return AData.size() >= 13 && (AData.startsWith("GIF87a") || AData.startsWith("GIF89a"))
        && LittleEndian16(AData, 6) > 0 && LittleEndian16(AData, 8) > 0;
}

bool IsJpeg(const QByteArray& AData)
{
    // The start marker, then segments up to a frame header with both sizes
    // above 0.
    if (AData.size() < 4 || quint8(AData.at(0)) != 0xFF || quint8(AData.at(1)) != 0xD8)
        return false;
    qsizetype at = 2;
    // A round needs the two marker bytes and the two length bytes. The position always grows, by 1
    // on a fill byte and by at least 4 on a segment, so the loop ends on any input.
    while (at + 4 <= AData.size()) {
        if (quint8(AData.at(at)) != 0xFF)
            return false;
        const quint8 marker = quint8(AData.at(at + 1));
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return false;  // no frame header before the data
        const quint16 length = BigEndian16(AData, at + 2);
        // The length counts its own two bytes, so a smaller value is broken data.
        if (length < 2)
            return false;
        // The three markers left out lie in the same range but are not frame headers, so their
        // bytes must not be read as sizes.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Marker, length and one precision byte come first, which puts the height at 5, the width
        // at 7 and the end of both at 9.
        if (frame)
            return at + 9 <= AData.size() && BigEndian16(AData, at + 5) > 0
                && BigEndian16(AData, at + 7) > 0;
        // A segment at 2 with length 16 leads to the next marker at 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return false;
}

bool IsWebp(const QByteArray& AData)
{
    if (AData.size() < 30 || !AData.startsWith("RIFF") || AData.mid(8, 4) != "WEBP")
        return false;
    const QByteArray chunk = AData.mid(12, 4);
    // The chunk's data starts at 20, and the start code follows a 3-byte frame tag. Only the low
    // 14 bits of each size field are the size, hence the mask.
    if (chunk == "VP8 ")
        return AData.mid(23, 3) == "\x9d\x01\x2a" && (LittleEndian16(AData, 26) & 0x3FFF) > 0
            && (LittleEndian16(AData, 28) & 0x3FFF) > 0;
    if (chunk == "VP8L")
        return quint8(AData.at(20)) == 0x2F;
    // The extended form is accepted by its chunk name alone, without a look at its sizes.
    return chunk == "VP8X";
}

}  // namespace

bool IsPictureContent(const QByteArray& AData, bool AAllowWebp)
{
    return IsPng(AData) || IsJpeg(AData) || IsGif(AData) || (AAllowWebp && IsWebp(AData));
}

void SetImageTransferService(std::shared_ptr<IImageTransferService> AService)
{
    Registered() = std::move(AService);
}

IImageTransferService* ImageTransferService()
{
    return Registered().get();
}

void IImageTransferService::LoadPicture(
    const QString& AImageName, const QObject*, bool, TPictureFileLoaded ACompletion)
{
    if (ACompletion)
        ACompletion(AImageName, GetFullImagePath(AImageName));
}

// The base LoadPicture completes before it returns, so no request is left to drop. A service that
// completes later must override both.
void IImageTransferService::DropPictureRequests(const QObject*) { }

IImageTransferService::TPictureChoice IImageTransferService::SelectImage(QObject*, QString&)
{
    return TPictureChoice::pcNotOffered;
}

QString IImageTransferService::LocalImageFolder() const
{
    return {};
}

std::unique_ptr<IImageTransferService> IImageTransferService::ForProfile(TConfigItem*) const
{
    return nullptr;
}

bool IImageTransferService::QueuesImageUploads() const
{
    return false;
}

bool IImageTransferService::ImitatesImageUploads() const
{
    return false;
}

bool IImageTransferService::QueueImageUpload(const QString&, const QString&, QString& AError)
{
    AError = QStringLiteral("The shop's pictures are not uploaded through a transfer queue.");
    return false;
}

IImageTransferService::TPictureChoice SelectShopImage(
    QObject* AParent, QString& AImageName, QString& ALocalFolder)
{
    using TChoice = IImageTransferService::TPictureChoice;
    // Cleared first, so that a folder from an earlier call cannot be taken for this answer.
    ALocalFolder.clear();
    IImageTransferService* service = ImageTransferService();
    if (!service) {
        ALocalFolder = TLocalImageTransfer::ImageFolder();
        return TChoice::pcNotOffered;
    }
    QString chosen;
    const TChoice choice = service->SelectImage(AParent, chosen);
    // A picked name that SafeImageName refuses counts as cancelled, and AImageName is then empty.
    // The other answers leave AImageName as it was.
    if (choice == TChoice::pcChosen) {
        AImageName = SafeImageName(chosen);
        return AImageName.isEmpty() ? TChoice::pcCancelled : TChoice::pcChosen;
    }
    if (choice == TChoice::pcNotOffered)
        ALocalFolder = service->LocalImageFolder();
    return choice;
}

bool PictureToUpload(const QString& AValue, QString& AFile, QString& AError)
{
    AError.clear();
    if (!IsLocalImageFile(AValue))
        return false;
    const QFileInfo source(AValue.trimmed());
    // The extension is checked before the file is opened, so a file of another kind is refused
    // without reading it. AFile is filled in even then.
    AError = ImageFileRefusal(source.fileName());
    AFile = QDir::cleanPath(source.absoluteFilePath());
    if (!AError.isEmpty())
        return false;
    // The name alone proves nothing: the content must be one of the kinds
    // the shop shows (GIF, JPEG, PNG). The headers that tell it lie well
    // within the first megabytes.
    QFile file(AFile);
    // A file that cannot be opened yields no data and so fails the content check below with the
    // same message.
    const QByteArray head =
        file.open(QIODevice::ReadOnly) ? file.read(16 * 1024 * 1024) : QByteArray();
    if (!IsPictureContent(head, false)) {
        AError = QStringLiteral("The file \"%1\" is no picture the shop can show.")
                     .arg(source.fileName());
        return false;
    }
    return true;
}

bool ImageUploadPrefix(const QString& APrefix, QString& AFolder, QString& AError)
{
    QString prefixText = APrefix.trimmed();
    // The trailing slashes must go first, because SafeImageName refuses an empty last part.
    // "category/" becomes "category", "/" becomes empty and means no folder, and "../x" is
    // refused.
    while (prefixText.endsWith(u'/'))
        prefixText.chop(1);
    AFolder = SafeImageName(prefixText);
    if (!prefixText.isEmpty() && AFolder.isEmpty()) {
        AError =
            QStringLiteral("The picture folder \"%1\" is not a folder of the shop.").arg(APrefix);
        return false;
    }
    return true;
}

bool IsSupportedImageFile(const QString& AFileName, bool AAllowWebp)
{
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    return suffix == u"gif" || suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png"
        || (AAllowWebp && suffix == u"webp");
}

bool IsImageFileExt(const QString& AFileName)
{
    return IsSupportedImageFile(AFileName)
        || QFileInfo(AFileName).suffix().compare(u"bmp", Qt::CaseInsensitive) == 0;
}

QString ImageFileRefusal(const QString& AFileName)
{
    if (IsSupportedImageFile(AFileName))
        return {};
    return QStringLiteral("The file \"%1\" is not a picture the shop can show: choose a .gif, "
                          ".jpg, .jpeg or .png file.")
        .arg(QFileInfo(AFileName).fileName());
}

QString SafeImageName(const QString& AImageName)
{
    QString name = AImageName.trimmed();
    if (name.contains(u'\\') || name.contains(u':') || name.contains(QChar(0)))
        return {};
    while (name.startsWith(u'/'))
        name.remove(0, 1);
    if (name.isEmpty())
        return {};
    // Every part must be a real name: "/catalog/a.png" gives "catalog/a.png", while
    // "catalog//a.png", "catalog/" and "a/../b.png" give an empty answer.
    for (const QString& part : name.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return {};
    return name;
}

bool IsLocalImageFile(const QString& AValue)
{
    // A relative value such as "catalog/a.png" is taken for a shop image name, even if such a file
    // exists under the working directory.
    const QFileInfo info(AValue.trimmed());
    return !AValue.trimmed().isEmpty() && info.isAbsolute() && info.isFile();
}

QString TLocalImageTransfer::ImageFolder()
{
    return ImageFolder(ManagerSettings().CurrentConfigItem());
}

QString TLocalImageTransfer::ImageFolder(TConfigItem* AProfile)
{
    TConfigItem* profile = AProfile;
    if (profile == nullptr)
        return {};
    // The custom setting wins; the cache folder is only the sandbox's fallback. A relative folder
    // is dropped below, since its place would depend on the working directory.
    QString folder = profile->GetCustomSetting(QStringLiteral("LocalImageFolder")).trimmed();
    if (folder.isEmpty() && profile->IsSandbox())
        folder = ProfileImageCacheFolder(profile->Name());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    folder = QDir::cleanPath(folder);
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A service that follows the current profile answers a bound one even for that same profile, so
// the run keeps its folder when the current profile changes.
std::unique_ptr<IImageTransferService> TLocalImageTransfer::ForProfile(TConfigItem* AProfile) const
{
    // A stand-in made for one profile serves that profile's runs only.
    if (!AProfile || AProfile == FProfile)
        return nullptr;
    return std::make_unique<TLocalImageTransfer>(AProfile);
}

QString TLocalImageTransfer::GetFullImagePath(const QString& AImageName) const
{
    const QString name = SafeImageName(AImageName);
    const QString folder = Folder();
    if (name.isEmpty() || folder.isEmpty())
        return {};
    return folder + name;
}

bool TLocalImageTransfer::UploadImage(
    const QString& AValue, const QString& APrefix, QString& AImageName, QString& AError)
{
    QString sourcePath;
    if (!PictureToUpload(AValue, sourcePath, AError))
        return false;
    const QFileInfo source(sourcePath);
    const QString folder = Folder();
    if (folder.isEmpty()) {
        AError = QStringLiteral(
            "Pictures cannot be uploaded for this shop: its profile names no image folder and the "
            "shop's file transfer is not set up.");
        return false;
    }
    QString prefix;
    if (!ImageUploadPrefix(APrefix, prefix, AError))
        return false;
    // A file already in the image folder is used where it lies.
    if (sourcePath.startsWith(folder)) {
        // The folder ends in "/", so "/shop/image2/a.png" does not match "/shop/image/". From
        // "/shop/image/catalog/a.png" the name "catalog/a.png" remains.
        AImageName = sourcePath.mid(folder.size());
        return true;
    }
    // The prefix "category/" arrives here as "category" and gives "catalog/category/"; an empty
    // one gives "catalog/".
    const QString dir = QStringLiteral("catalog/") + prefix
        + (prefix.isEmpty() || prefix.endsWith(u'/') ? QString() : QStringLiteral("/"));
    if (!QDir().mkpath(folder + dir)) {
        AError = QStringLiteral("The image folder \"%1\" cannot be written.").arg(folder + dir);
        return false;
    }
    const QByteArray digest = FileDigest(sourcePath);
    const QString base = source.completeBaseName();
    const QString suffix = source.suffix();
    // Tries shoe.png, then shoe-1.png up to shoe-999.png, and stops at the first name that is free
    // or already holds the same picture.
    for (int n = 0; n < 1000; ++n) {
        const QString fileName =
            n == 0 ? source.fileName() : QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix);
        const QString target = folder + dir + fileName;
        if (QFileInfo::exists(target)) {
            // The same picture again is not copied twice; another one of
            // that name is never overwritten.
            if (FileDigest(target) == digest) {
                AImageName = dir + fileName;
                return true;
            }
            continue;
        }
        // QFile::copy does not overwrite, so a file that appears after the check above makes the
        // copy fail instead of being lost.
        if (!QFile::copy(sourcePath, target)) {
            AError = QStringLiteral("The picture could not be copied to \"%1\".").arg(target);
            return false;
        }
        AImageName = dir + fileName;
        return true;
    }
    AError = QStringLiteral("No free name for the picture in \"%1\".").arg(folder + dir);
    return false;
}

}  // namespace tb
