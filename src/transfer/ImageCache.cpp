/*
 * Maps a picture name or web address to a file below one root folder, and stores, reads, shrinks
 * and deletes pictures there. GetFullFilePath is the gate: the public methods that take a picture
 * name get their path from it, and an empty path means the name was refused. The AddImageToList
 * overloads end in Store, which holds the lock from the existence check to the end of the write.
 * Thumbnails are made on demand from the stored picture and dropped when it is replaced by
 * unconverted data. Old files are swept when the cache object is built, so the sample service has
 * to be registered before that.
 */
#include "transfer/ImageCache.h"

#include "db/RegisteredService.h"
#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/PathUtils.h"
#include "foundation/ReplaceFile.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <functional>

namespace tb {

namespace {

TRegisteredService<ISampleImageFiles> gSampleImageFiles;

constexpr int kCacheSweepDays = 14;
// 21 days are 1,814,400 seconds. The limit is longer than the sweep's because the sweep runs at
// construction only, so files can grow older than 14 days while the process runs.
constexpr qint64 kCacheFreshSeconds = 21LL * 24 * 60 * 60;

// A blank folder stays empty instead of becoming "/", which would name the file system's root.
QString cacheWithSlash(QString folder)
{
    folder = folder.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// A name relative to the cache folder, in "/" form, or empty when it is
// refused: names come from the shop's database and import files.
QString cacheSafeRelativeName(const QString& name)
{
    // Refused names come back empty, and callers must test for that before adding a folder in
    // front.
    if (name.isEmpty() || name.contains(QChar(0)) || name.contains(u'\r') || name.contains(u'\n'))
        return {};
    // Backslashes are turned first, so the checks below see one form: "catalog\demo\shoe.jpg"
    // becomes "catalog/demo/shoe.jpg". The colon test also refuses "C:shoe.jpg", which has a drive
    // but no slash.
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/') || (path.size() > 1 && path[1] == u':'))
        return {};
    QStringList parts;
    if (!SplitPathPartsNoParent(path, parts))
        return {};
    return parts.join(u'/');
}

// Two addresses ending in the same file name must not share a cache file:
// the name carries a short hash of the whole address.
QString cacheWebName(const QString& address)
{
    // Without any separator both searches give -1, so the base starts at 0 and is the whole text.
    // An address ending in a slash has an empty base and is refused.
    const qsizetype cut = qMax(address.lastIndexOf(u'/'), address.lastIndexOf(u'\\'));
    const QString base = address.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    // Ten hex digits of the hash go in front, so "shoe.jpg" is kept as ten digits, "_" and
    // "shoe.jpg", and the extension stays at the end.
    const QByteArray hash =
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    return QString::fromLatin1(hash) + u'_' + base;
}

// A file that cannot be opened and an empty file look the same to the caller: no bytes.
QByteArray cacheReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

void SetSampleImageFiles(std::shared_ptr<ISampleImageFiles> AFiles)
{
    gSampleImageFiles.Set(std::move(AFiles));
}

std::shared_ptr<ISampleImageFiles> SampleImageFiles()
{
    return gSampleImageFiles.Get();
}

TCacheImageList::TCacheImageList()
    : TCacheImageList(GetUserDataDir(true) + QStringLiteral("ImageCache/"))
{
}

// currentDir_ is initialised from rootDir_, so rootDir_ must stay declared before it. cleanPath
// drops a trailing slash and cacheWithSlash puts it back; the prefix tests on paths rely on that
// clean form.
TCacheImageList::TCacheImageList(const QString& ARootDir, const QDateTime& ANow)
    : rootDir_(cacheWithSlash(QDir::cleanPath(ARootDir))), currentDir_(rootDir_)
{
    SweepOldFiles(ANow.isValid() ? ANow : QDateTime::currentDateTime());
    QDir().mkpath(rootDir_);
}

// The folders end with "/" so that the sweep's prefix test for "demo/" does not also spare a
// folder named "demo2".
QStringList TCacheImageList::SampleFolders() const
{
    QStringList folders;
    if (const auto files = SampleImageFiles()) {
        for (const QString& name : files->SampleProfileNames()) {
            const QString valid = MakeValidFileName(name.trimmed());
            if (!valid.isEmpty() && valid != QLatin1String(".") && valid != QLatin1String(".."))
                folders << rootDir_ + valid + u'/';
        }
    }
    return folders;
}

void TCacheImageList::SweepOldFiles(const QDateTime& ANow)
{
    // The sample profiles' pictures exist nowhere else: their folders stay.
    QStringList keep = SampleFolders();
    if (sampleMode_)
        keep << CurrentImageDir();
    // The limit is a midnight, not an exact age. On the 20th at 15:00 it is the 6th at 00:00: a
    // file changed on the 5th goes, one changed on the 6th at 08:00 stays until a sweep on a later
    // day.
    const QDateTime before(ANow.date().addDays(-kCacheSweepDays), QTime(0, 0));
    QDirIterator it(
        rootDir_, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool kept = false;
        for (const QString& folder : std::as_const(keep))
            kept = kept || path.startsWith(folder);
        // Modification time: Linux file systems keep no reliable birth time.
        if (!kept && it.fileInfo().lastModified() <= before)
            QFile::remove(path);
    }
}

// Every path is built through this getter, so even a read waits here while another thread's Store
// is writing.
QString TCacheImageList::CurrentImageDir() const
{
    std::lock_guard lock(lock_);
    return currentDir_;
}

void TCacheImageList::SetCurrentImageDir(const QString& AValue)
{
    std::lock_guard lock(lock_);
    // A value that differs only in case or outer blanks counts as the same folder and changes
    // nothing.
    if (AValue.trimmed().toUpper() == currentDir_.trimmed().toUpper())
        return;
    currentDir_ = cacheWithSlash(QDir::fromNativeSeparators(AValue));
    // mkdir makes one level only, so the parent folder must already exist.
    QDir().mkdir(currentDir_);
}

// With the current folder "<root>/Shop/", the thumbnail of "catalog/demo/shoe.jpg" is
// "<root>/Shop/thumbnails/catalog/demo/shoe.jpg". If the current folder is set outside the root,
// every name is refused by the last check.
QString TCacheImageList::GetFullFilePath(const QString& ASubPath, bool AIsThumbnail) const
{
    const QString name = ASubPath.trimmed();
    const QString relative =
        StartsWithHttpScheme(name) ? QStringLiteral("ext_url_images/") + cacheWebName(name) : name;
    const QString safe = cacheSafeRelativeName(relative);
    // An address without a usable file name leaves just the folder's name, which must not pass as
    // a picture.
    if (safe.isEmpty() || safe == QLatin1String("ext_url_images"))
        return {};
    QString path = CurrentImageDir();
    if (AIsThumbnail)
        path += QStringLiteral("thumbnails/");
    path = QDir::cleanPath(path + safe);
    // The current folder is set by our own code, but the result is checked
    // all the same: nothing of the cache lies outside its root.
    if (!path.startsWith(rootDir_) || path.size() <= rootDir_.size())
        return {};
    return path;
}

bool TCacheImageList::IsCachedImageExists(const QString& AImageName) const
{
    const QString path = GetFullFilePath(AImageName, false);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool TCacheImageList::IsCachedImageExistsAndUpToDate(const QString& AImageName) const
{
    const QString path = GetFullFilePath(AImageName, false);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    // Age counts from the file's last modification, so storing the picture again renews it. A time
    // in the future gives negative seconds and counts as fresh.
    return sampleMode_
        || info.lastModified().secsTo(QDateTime::currentDateTime()) <= kCacheFreshSeconds;
}

bool TCacheImageList::IsCachedThumbExists(const QString& AImageName) const
{
    const QString path = GetFullFilePath(AImageName, true);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// True means the caller may write to APath. For a new file the missing parent folders are made
// here, so a write must come after this call.
bool TCacheImageList::PrepareCacheFile(const QString& APath, bool AOverwrite)
{
    std::lock_guard lock(lock_);
    // An existing copy is replaced by the rename of the new one, never
    // deleted first: a reader sees the old picture or the new one.
    if (QFileInfo::exists(APath))
        return AOverwrite;
    return QDir().mkpath(QFileInfo(APath).path());
}

bool TCacheImageList::WriteCacheFile(const QString& APath, const QByteArray& AData)
{
    std::lock_guard lock(lock_);
    return ReplaceFileContents(APath, AData);
}

bool TCacheImageList::DeleteCacheFile(const QString& APath)
{
    std::lock_guard lock(lock_);
    return QFile::remove(APath);
}

bool TCacheImageList::DeleteThumbImage(const QString& AImageName)
{
    const QString path = GetFullFilePath(AImageName, true);
    return !path.isEmpty() && QFileInfo(path).isFile() && DeleteCacheFile(path);
}

// AWrite runs with the lock held and calls back into methods that take it again, which is why the
// mutex has to be recursive. Any exception on the way becomes false.
bool TCacheImageList::Store(
    const QString& AImageName, bool AOverwrite, const std::function<bool(const QString&)>& AWrite)
{
    try {
        const QString path = GetFullFilePath(AImageName, false);
        if (path.isEmpty())
            return false;
        std::lock_guard lock(lock_);
        // False has two causes: a copy that is to be kept, or a folder that could not be made.
        // Only the first leaves a file at the path, so the existence test tells them apart.
        if (!PrepareCacheFile(path, AOverwrite))
            return QFileInfo::exists(path);  // a refused overwrite is no failure
        return AWrite(path);
    } catch (...) {
        return false;
    }
}

bool TCacheImageList::AddImageToList(
    const QString& AImageName, const QImage& AImage, bool AOverwrite)
{
    return !AImage.isNull() && Store(AImageName, AOverwrite, [&](const QString& path) {
        // LoadThumbImageToStream uses an existing thumbnail without comparing it to the picture,
        // so the old one must go. If the write then fails, the thumbnail is rebuilt from the
        // picture still there.
        DeleteThumbImage(AImageName);
        return TImageConverter::SaveImageToFile(AImage, path, TImageFormat::ifUnknown);
    });
}

bool TCacheImageList::AddImageToList(
    const QString& AImageName, const QByteArray& AData, bool AOverwrite)
{
    return Store(AImageName, AOverwrite, [&](const QString& path) {
        DeleteThumbImage(AImageName);
        return WriteCacheFile(path, AData);
    });
}

bool TCacheImageList::AddImageToList(
    const QString& AImageName, const QString& AExistingFile, bool AOverwrite)
{
    const QString file = AExistingFile.trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return AddImageToList(AImageName, in.readAll(), AOverwrite);
}

// When the converter reports no conversion, the overload for plain files enters Store a second
// time on the same thread. With AOverwrite off and a copy present, neither step runs.
bool TCacheImageList::AddImageToList(
    const QString& AImageName, const QString& AExistingFile, TResizeRule* ARule, bool AOverwrite)
{
    return Store(AImageName, AOverwrite, [&](const QString& path) {
        // A converted copy keeps the thumbnail; one stored as it is drops it.
        return TImageConverter::ConvertImageIfNeed(AExistingFile, path, ARule)
            || AddImageToList(AImageName, AExistingFile, AOverwrite);
    });
}

QImage TCacheImageList::RetImageByName(const QString& AImageName) const
{
    if (!IsCachedImageExistsAndUpToDate(AImageName))
        return {};
    const QByteArray data = cacheReadFile(GetFullFilePath(AImageName, false));
    // The format is judged by the content, not the extension. Unknown content gives a null image
    // without a log entry; the log is for a known signature that fails to decode.
    const TImageFormat kind = GetImageFormatBySignature(data);
    if (kind == TImageFormat::ifUnknown)
        return {};
    QImage image = kind == TImageFormat::ifJpg
        ? TImageConverter::LoadImageWithCorrectOrientation(data)
        : QImage::fromData(data);
    if (image.isNull())
        WriteLog(QStringLiteral("Invalid image"), QStringLiteral("TCacheImageList.RetImageByName"));
    return image;
}

bool TCacheImageList::LoadThumbImageToStream(
    const QString& AImageName, QByteArray& AData, bool AUpToDateOnly)
{
    try {
        // The age test applies to the picture, not to its thumbnail.
        if (!(AUpToDateOnly ? IsCachedImageExistsAndUpToDate(AImageName)
                            : IsCachedImageExists(AImageName)))
            return false;
        const QString thumbPath = GetFullFilePath(AImageName, true);
        if (IsCachedThumbExists(AImageName)) {
            AData = cacheReadFile(thumbPath);
            // An empty or unreadable thumbnail falls through and is built again.
            if (!AData.isEmpty())
                return true;
        }
        AData = cacheReadFile(GetFullFilePath(AImageName, false));
        if (!AData.isEmpty() && GetImageFormatBySignature(AData) != TImageFormat::ifUnknown) {
            // Shrinking is done before the lock is taken, so other threads are not held up by it.
            // A thumbnail that cannot be stored is no failure: AData already holds it. Content of
            // unknown format is returned unshrunk and not stored.
            TImageConverter::ShrinkImageToThumb(AData, ThumbSize);
            std::lock_guard lock(lock_);
            if (PrepareCacheFile(thumbPath, true))
                WriteCacheFile(thumbPath, AData);
        }
        return true;
    } catch (const std::exception& e) {
        WriteLog(
            QString::fromUtf8(e.what()), QStringLiteral("TCacheImageList.LoadThumbImageToStream"));
        return false;
    }
}

bool TCacheImageList::DeleteImageFromList(const QString& AImageName)
{
    try {
        if (!IsCachedImageExists(AImageName))
            return false;
        DeleteCacheFile(GetFullFilePath(AImageName, false));
        DeleteThumbImage(AImageName);
        return true;
    } catch (...) {
        return false;
    }
}

// The profile folders go too, the current one included; PrepareCacheFile makes them again at the
// next store. The inner block releases the lock before the sample pictures are unpacked.
void TCacheImageList::ClearWithDeleting()
{
    {
        std::lock_guard lock(lock_);
        QDir root(rootDir_);
        if (root.exists()) {
            const QFileInfoList entries = root.entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& entry : entries) {
                // A link to a folder is removed as a link, since deleting recursively through it
                // would empty a folder that may lie outside the root.
                if (entry.isDir() && !entry.isSymLink())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        }
    }
    // The sample shop's pictures exist nowhere else: put them back.
    const auto files = SampleImageFiles();
    if (!files)
        return;
    for (const QString& name : files->SampleProfileNames()) {
        const QString folder = rootDir_ + MakeValidFileName(name.trimmed()) + u'/';
        QString error;
        // A profile that fails is logged and the loop goes on to the next.
        if (!files->RestoreSampleImageFiles(name, folder, error))
            WriteLog(error, QStringLiteral("TCacheImageList.ClearWithDeleting"));
    }
}

TCacheImageList& CacheImageList()
{
    // The first caller runs the constructor and so pays for the sweep; other threads calling
    // meanwhile wait until it is done.
    static TCacheImageList cache;
    return cache;
}

}  // namespace tb
