#pragma once
// The local image cache: a copy of every picture downloaded from or uploaded
// to the shop, and its thumbnail, under the data folder's "ImageCache/", one
// tree per profile. A shop image name (catalog/demo/shoe.jpg) is kept at the
// current folder plus that path; a web address under "ext_url_images/" with
// a short hash of the whole address before its file name; thumbnails under
// "thumbnails/" in the same layout (PNG content, the picture's file name).
//
// Names come from the shop database and import files: an absolute name, a
// ".." segment, NUL, CR or LF gives no cache path, and nothing is read or
// written outside the root. Files are written through a temporary file and
// renamed, so a reader sees the old or the new picture, never half of one.
//
// Threads: any thread. One recursive lock serialises writes, deletes and the
// change of the current folder; reads and existence tests take none.

#include "transfer/ImageConverter.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tb {

// The sample shop's pictures, which exist nowhere but in their profiles'
// cache folders: the automation layer registers this at start, so the sweep
// leaves those folders alone and emptying the cache puts the pictures back.
class ISampleImageFiles {
public:
    virtual ~ISampleImageFiles() = default;
    // The profiles whose cache folder holds the sample shop's pictures.
    virtual QStringList SampleProfileNames() = 0;
    // Unpacks the sample pictures of the profile into AFolder (its cache
    // folder, ending with "/"); false with the reason in AError.
    virtual bool RestoreSampleImageFiles(
        const QString& AConfigName, const QString& AFolder, QString& AError) = 0;
};
void SetSampleImageFiles(std::shared_ptr<ISampleImageFiles> AFiles);
std::shared_ptr<ISampleImageFiles> SampleImageFiles();  // may be null

class TCacheImageList {
public:
    // Root = the data folder + "ImageCache/"; the root becomes the current
    // folder, files 14 days old or more are swept (the sample profiles'
    // folders left out) and the root is made.
    TCacheImageList();
    // The same over another root (tests, tools); it must end with "/".
    explicit TCacheImageList(const QString& ARootDir, const QDateTime& ANow = {});
    TCacheImageList(const TCacheImageList&) = delete;
    TCacheImageList& operator=(const TCacheImageList&) = delete;

    QString RootDir() const { return rootDir_; }
    // The current profile's folder, ending with "/". Setting it makes the
    // folder when missing.
    QString CurrentImageDir() const;
    void SetCurrentImageDir(const QString& AValue);
    bool IsSampleDatabaseMode() const { return sampleMode_; }
    void SetIsSampleDatabaseMode(bool AValue) { sampleMode_ = AValue; }

    // The cache file of an image name (a shop path or a web address); empty
    // when the name is refused.
    QString GetFullFilePath(const QString& ASubPath, bool AIsThumbnail) const;

    bool IsCachedImageExists(const QString& AImageName) const;
    // Exists and is at most 21 days old, or sample mode is on.
    bool IsCachedImageExistsAndUpToDate(const QString& AImageName) const;

    // Stores a picture; true also when an existing copy was kept because
    // AOverwrite is off; false when the name is refused or writing failed.
    // A stored picture drops its old thumbnail.
    bool AddImageToList(const QString& AImageName, const QImage& AImage, bool AOverwrite);
    bool AddImageToList(const QString& AImageName, const QByteArray& AData, bool AOverwrite);
    // The bytes of an existing file; false for a blank or missing file.
    bool AddImageToList(const QString& AImageName, const QString& AExistingFile, bool AOverwrite);
    // The file converted by the rule, or stored unchanged when the rule has
    // nothing to do; a converted copy leaves an existing thumbnail in place.
    bool AddImageToList(const QString& AImageName, const QString& AExistingFile, TResizeRule* ARule,
        bool AOverwrite);

    // A fresh cached picture, upright; null when none or unreadable.
    QImage RetImageByName(const QString& AImageName) const;
    // AData gets the thumbnail (made and stored on first use); false when
    // the picture is not cached (or stale, with AUpToDateOnly).
    bool LoadThumbImageToStream(const QString& AImageName, QByteArray& AData, bool AUpToDateOnly);
    // Deletes the picture and its thumbnail; true when the picture existed.
    bool DeleteImageFromList(const QString& AImageName);
    // Empties the whole cache of every profile (the root stays); the sample
    // profiles' pictures are unpacked again.
    void ClearWithDeleting();

private:
    // The image's cache path prepared under the lock and AWrite run on it.
    bool Store(const QString& AImageName, bool AOverwrite,
        const std::function<bool(const QString&)>& AWrite);
    bool PrepareCacheFile(const QString& APath, bool AOverwrite);
    bool DeleteCacheFile(const QString& APath);
    bool DeleteThumbImage(const QString& AImageName);
    bool IsCachedThumbExists(const QString& AImageName) const;
    bool WriteCacheFile(const QString& APath, const QByteArray& AData);
    void SweepOldFiles(const QDateTime& ANow);
    QStringList SampleFolders() const;

    QString rootDir_;
    QString currentDir_;
    mutable std::recursive_mutex lock_;
    std::atomic<bool> sampleMode_{false};
};

// The process's cache, made on first use.
TCacheImageList& CacheImageList();

}  // namespace tb
