#pragma once
// Grid thumbnails: image-path cells of product, category and manufacturer
// lists painted as small pictures without ever waiting: what the helper has
// shows at once (the thumbnail, a "loading" picture, a file-type icon or a
// warning), what it lacks is asked of the file-transfer manager, and the
// grid repaints half a second after the last download came in (one repaint
// for downloads that come close together). Hovering a thumbnail shows a
// larger copy beside the cell.
//
// Paths from the shop's database are confined under the image cache: a
// cell holding an absolute path or a ".." step never reads or writes outside
// it (it shows the broken picture); web addresses are asked of the transfer
// manager, never read here.
//
// The transfer manager (file transfer and images) implements
// IThumbnailTransfer and registers it at start; without it no picture is
// fetched and remote cells show the warning picture.
// Thread: main thread (completions are handed to it).

#include "foundation/OwnedObject.h"
#include "platform/grid/EditProperties.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <functional>
#include <memory>

#include <QtWidgets/QLabel>
class QStyledItemDelegate;

namespace tb {

class TTbGridColumn;
class TTbGridDBTableView;

// What the thumbnails need of the file-transfer manager.
class IThumbnailTransfer {
public:
    virtual ~IThumbnailTransfer() = default;
    // The folder the image cache keeps the shop's pictures in.
    virtual QString ImageCacheFolder() = 0;
    virtual bool FtpConnectionValid() = 0;
    // The cached thumbnail of a path when it is current; false when there is none.
    virtual bool LoadUpToDateThumbnailImage(const QString& APath, QByteArray& AImage) = 0;
    // Queues the download of a picture; the answer comes through one of the
    // two callbacks, in the main thread. False when it could not be queued.
    virtual bool CommonLoadPicture(const QString& APath,
        std::function<void(const QString& APath, const QByteArray& AData)> AOnLoaded,
        std::function<void(const QString& APath)> AOnError) = 0;
    // Keeps a downloaded picture in the image cache and gives its thumbnail.
    virtual bool SaveStreamToCachedImage(
        const QString& APath, const QByteArray& AData, QByteArray& AThumb) = 0;
};
void SetThumbnailTransfer(IThumbnailTransfer* ATransfer);
IThumbnailTransfer* ThumbnailTransfer();

// The pictures of the thumbnails' own: "thumb_preview_image_broken_png",
// "..._loading_png", "..._warning_png", "thumb_preview_no_image_png" and the
// file-type icons "file_format_*_png", made once per process.
class TThumbPreviewsManager {
public:
    static TThumbPreviewsManager& Instance();
    // False when the name is unknown.
    bool ResImagesGet(const QString& AName, QImage& AImage) const;
    bool ResImagesContainsValue(const QImage& AImage) const;
    // Clears every helper's cache (after the image settings changed).
    void RefreshAll();

private:
    friend class TSharedHelperThumbPreviewBase;
    TThumbPreviewsManager();
    QHash<QString, QImage> FResImages;
    QList<class TSharedHelperThumbPreviewBase*> FItems;
};

// The file-type icon of a file name's extension (lower case, found as a
// part of each icon's list; "file_format_default_png" when none has it).
QString FileTypeImageName(const QString& AFileName);
// A picture shrunk to fit 200 x 200 (never enlarged), aspect kept.
QSize ThumbHintSize(const QSize& APicture);
// The full path of a cell value: a web address as it is; a relative path
// under the image cache; empty for an absolute path or a ".." step.
QString ConfinedImagePath(const QString& ACacheFolder, const QString& AValue);

// A full path a callback made of a cell value, held to the same
// confinement: a web address, or a path inside the image cache; else empty.
QString ConfinedFullImagePath(const QString& APath);

class TSharedHelperThumbPreviewBase : public QObject {
public:
    static constexpr int kThumbSize = 200;

    TSharedHelperThumbPreviewBase(QObject* AOwner, int APreviewHeight);
    ~TSharedHelperThumbPreviewBase() override;

    void ClearCache();
    static void RefreshAllThumbPreviews();
    void RestartTimer();
    void SetCachedFile(const QString& APath, const QImage& AImage);
    bool HasCached(const QString& APath) const { return FCachedMediaFiles.contains(APath); }
    QImage Cached(const QString& APath) const { return FCachedMediaFiles.value(APath); }
    bool HintImage() const { return FHintImage; }
    void SetHintImage(bool AOn) { FHintImage = AOn; }
    int PreviewHeight() const { return FPreviewHeight; }
    int InvalidateCount() const { return invalidates_; }

    // What a cell shows now (asking for downloads as needed).
    QImage PreviewImage(const QString& ACellValue);
    // The hint of a cell: "No image available", "Cannot connect to FTP
    // server", or empty (the large picture shows instead).
    QString CellHint(const QString& ACellValue) const;

    // A finished or failed download.
    void OnMediaLoaded(const QString& APath, const QByteArray& AData);
    void OnMediaLoadError(const QString& APath);

protected:
    virtual void Invalidate() { }
    virtual QString GetFullFilePath(const QString& ACellValue) const;
    QImage resource(const QString& AName) const;

private:
    QImage loadThumbnailFromFtp(const QString& APath);

    QTimer FInvalidateTimer;
    QHash<QString, QImage> FCachedMediaFiles;
    int FPreviewHeight;
    bool FHintImage = true;
    bool destroying_ = false;
    int invalidates_ = 0;
    std::shared_ptr<bool> alive_;
};

// The delegate that paints a column's cells as thumbnails of AHelper (or of
// AImageOf, when given), its rows at least ARowHeight high (0: the style's).
QStyledItemDelegate* CreateThumbPreviewDelegate(TSharedHelperThumbPreviewBase* AHelper,
    QObject* AParent, int ARowHeight = 0, std::function<QImage(const QString&)> AImageOf = {});

// The thumbnails of one or two columns of a grid view.
class TSharedHelperGridThumbPreview : public TSharedHelperThumbPreviewBase {
public:
    TSharedHelperGridThumbPreview(QObject* AOwner, TTbGridDBTableView* AGrid,
        TTbGridColumn* APreviewColumn1, TTbGridColumn* APreviewColumn2, int APreviewHeight);
    ~TSharedHelperGridThumbPreview() override;

    // Replaces the full path of a cell value.
    void SetOnGetFullFtpFilePathCallback(std::function<QString(const QString&)> A)
    {
        FOnGetFullFtpFilePathCallback = std::move(A);
    }
    // Shows the large picture of the cell (row, column) beside it.
    void ShowHintImage(const QModelIndex& AIndex);
    QLabel* HintImageControl() const { return FHintImage; }

protected:
    void Invalidate() override;
    QString GetFullFilePath(const QString& ACellValue) const override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QPointer<TTbGridDBTableView> FGrid;
    TTbGridColumn* FPreviewColumn1;
    TTbGridColumn* FPreviewColumn2;
    TOwnedObject<QLabel> FHintImage;
    QTimer FHintImageHideTimer;
    QPersistentModelIndex FHintImageCell;
    std::function<QString(const QString&)> FOnGetFullFtpFilePathCallback;
};

// The shop's grid thumbnails: a cell's image name is looked for where the
// image service keeps the shop's pictures (a web address stays as it is).
class TGridThumbPreview : public TSharedHelperGridThumbPreview {
public:
    using TSharedHelperGridThumbPreview::TSharedHelperGridThumbPreview;

protected:
    QString GetFullFilePath(const QString& ACellValue) const override;
};

// The shop's thumbnails outside a grid column (cards, list items): the
// pictures are found as TGridThumbPreview finds them, and ARepaint runs
// when downloads have come in.
class TShopThumbPreview : public TSharedHelperThumbPreviewBase {
public:
    TShopThumbPreview(QObject* AOwner, int APreviewHeight, std::function<void()> ARepaint)
        : TSharedHelperThumbPreviewBase(AOwner, APreviewHeight), FRepaint(std::move(ARepaint))
    {
    }

protected:
    void Invalidate() override
    {
        if (FRepaint)
            FRepaint();
    }
    QString GetFullFilePath(const QString& ACellValue) const override;

private:
    std::function<void()> FRepaint;
};

}  // namespace tb
