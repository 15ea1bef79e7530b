// Grid thumbnails: placeholders without any download where nothing can or
// need be fetched, paths held inside the image cache, one repaint for
// downloads that finish close together, and the large picture's size.
#include "ui/GridThumbPreview.h"
#include "platform/grid/TbGrid.h"
#include "support/WaitUntil.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// The transfer manager's side as the thumbnails see it: a cache folder and
// a queue of downloads that the test completes.
class QueueTransfer : public IThumbnailTransfer {
public:
    explicit QueueTransfer(QString folder) : folder_(std::move(folder)) { }
    QString ImageCacheFolder() override { return folder_; }
    bool FtpConnectionValid() override { return valid; }
    // Answers that there is no up-to-date copy and leaves the byte array untouched, so the helper
    // never gets a picture by this route.
    bool LoadUpToDateThumbnailImage(const QString&, QByteArray&) override { return false; }
    bool CommonLoadPicture(const QString& path,
        std::function<void(const QString&, const QByteArray&)> loaded,
        std::function<void(const QString&)> failed) override
    {
        // Every path is kept in order of asking, but each call overwrites the two callbacks. After
        // three requests only the third one's callbacks can still be called.
        requests.append(path);
        onLoaded = std::move(loaded);
        onFailed = std::move(failed);
        return true;
    }
    // Refuses to store anything, so a file in the cache folder is there only because a test wrote
    // it.
    bool SaveStreamToCachedImage(const QString&, const QByteArray&, QByteArray&) override
    {
        return false;
    }

    // Read afresh on each FtpConnectionValid call, so a test can drop the connection halfway
    // through.
    bool valid = true;
    QStringList requests;
    std::function<void(const QString&, const QByteArray&)> onLoaded;
    std::function<void(const QString&)> onFailed;

private:
    QString folder_;
};

// Encodes a plain picture in memory. The buffer has to be open for writing before save, and the
// bytes come back as a download would deliver them.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage resource(const char* name)
{
    QImage image;
    TThumbPreviewsManager::Instance().ResImagesGet(QString::fromLatin1(name), image);
    return image;
}

// Equal cache keys mean that both images share the same pixel data, which is stricter than equal
// pixels. Null images all have the key 0, so without the null check two missing resources would
// count as a match.
bool same(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.cacheKey() == b.cacheKey();
}

struct ThumbFixture : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(dir.isValid());
        cache = dir.filePath(QStringLiteral("ImageCache"));
        // Creates ImageCache and catalog in one go.
        QDir().mkpath(cache + QStringLiteral("/catalog"));
        transfer = std::make_unique<QueueTransfer>(cache);
        // Only a raw pointer is handed over; the fixture stays the owner.
        SetThumbnailTransfer(transfer.get());
    }
    // Runs before the fixture's members are destroyed, so the thumbnails are not left with a
    // pointer to a deleted transfer.
    void TearDown() override { SetThumbnailTransfer(nullptr); }

    QTemporaryDir dir;
    QString cache;
    std::unique_ptr<QueueTransfer> transfer;
};

TEST(ThumbPathTest, CellPathsStayInsideTheImageCache)
{
    // The root is only text here: no such folder is created, so the results come from the path
    // alone.
    const QString root = QStringLiteral("/data/ImageCache");
    // An empty expected path means refused. In catalog/../../outside.jpg the first pair of dots
    // only returns to the root and the second one leaves it. Outer blanks are dropped, backslashes
    // become slashes, and a web address passes unchanged.
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"catalog/demo/a.jpg", "/data/ImageCache/catalog/demo/a.jpg"},
        {"  catalog\\demo\\b.png ", "/data/ImageCache/catalog/demo/b.png"},
        {"https://shop.example/image/a.jpg", "https://shop.example/image/a.jpg"},
        {"/etc/passwd", ""},
        {"../../etc/passwd.jpg", ""},
        {"catalog/../../outside.jpg", ""},
        {"~/secret.png", ""},
        {"C:\\Windows\\a.jpg", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfinedImagePath(root, QString::fromUtf8(c.value)), QString::fromUtf8(c.path))
            << c.value;
}

TEST(ThumbPathTest, FileTypeIconsAndTheLargePicturesSize)
{
    EXPECT_EQ(FileTypeImageName(QStringLiteral("manual.PDF")),
        QStringLiteral("file_format_document_png"));
    EXPECT_EQ(
        FileTypeImageName(QStringLiteral("a.tar.gz")), QStringLiteral("file_format_archive_png"));
    EXPECT_EQ(
        FileTypeImageName(QStringLiteral("list.csv")), QStringLiteral("file_format_text_png"));
    EXPECT_EQ(FileTypeImageName(QStringLiteral("x.unknownext")),
        QStringLiteral("file_format_default_png"));
    // The longer side is brought down to 200 and the shape is kept: 400x100 is halved to 200x50,
    // and 300x600 becomes 100x200. A picture that already fits, such as 100x100, is not enlarged.
    EXPECT_EQ(ThumbHintSize(QSize(400, 100)), QSize(200, 50));
    EXPECT_EQ(ThumbHintSize(QSize(100, 100)), QSize(100, 100));
    EXPECT_EQ(ThumbHintSize(QSize(300, 600)), QSize(100, 200));
}

TEST_F(ThumbFixture, PlaceholdersShowWithoutADownload)
{
    TSharedHelperThumbPreviewBase helper(nullptr, 60);
    // A record without a picture shows the no-image picture, not the broken one.
    for (const QString& empty : {QString(), QStringLiteral("  ")})
        EXPECT_TRUE(same(helper.PreviewImage(empty), resource("thumb_preview_no_image_png")));
    EXPECT_EQ(helper.CellHint(QStringLiteral(" ")), QStringLiteral("No image available"));
    EXPECT_TRUE(same(helper.PreviewImage(QStringLiteral("catalog/manual.pdf")),
        resource("file_format_document_png")));
    EXPECT_TRUE(same(helper.PreviewImage(QStringLiteral("../../etc/passwd.jpg")),
        resource("thumb_preview_image_broken_png")));
    EXPECT_TRUE(same(helper.PreviewImage(QStringLiteral("/etc/hosts")),
        resource("thumb_preview_image_broken_png")));
    // A picture in the image cache is read from disk and shrunk to the thumbnail size.
    {
        // The inner block closes the file at its end, so all bytes are on disk before the helper
        // reads it.
        QFile file(cache + QStringLiteral("/catalog/big.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(800, 400));
    }
    const QImage big = helper.PreviewImage(QStringLiteral("catalog/big.png"));
    // 800x400 is divided by four to bring the longer side to 200.
    EXPECT_EQ(big.size(), QSize(200, 100));
    // Without a valid FTP connection a remote picture shows the warning.
    transfer->valid = false;
    EXPECT_TRUE(same(helper.PreviewImage(QStringLiteral("catalog/remote.jpg")),
        resource("thumb_preview_image_warning_png")));
    EXPECT_EQ(helper.CellHint(QStringLiteral("catalog/remote.jpg")),
        QStringLiteral("Cannot connect to FTP server"));
    // The list is only ever appended to, so this one check covers every picture asked for above.
    EXPECT_TRUE(transfer->requests.isEmpty()) << "no download was asked for";
    // Without any transfer manager at all: the same, and nothing is read.
    SetThumbnailTransfer(nullptr);
    // A new helper is needed because the first one has already loaded big.png. The file is still
    // on disk, but without a transfer there is no cache folder to find it in.
    TSharedHelperThumbPreviewBase bare(nullptr, 60);
    EXPECT_TRUE(same(bare.PreviewImage(QStringLiteral("catalog/big.png")),
        resource("thumb_preview_image_broken_png")));
}

TEST_F(ThumbFixture, DownloadsCloseTogetherGiveOneRepaint)
{
    TSharedHelperThumbPreviewBase helper(nullptr, 60);
    const QStringList cells = {QStringLiteral("catalog/a.jpg"), QStringLiteral("catalog/b.jpg"),
        QStringLiteral("https://shop.example/c.png")};
    // A shop path and a web address are treated alike here: both show the loading picture and go
    // to the transfer as a request.
    for (const QString& cell : cells)
        EXPECT_TRUE(same(helper.PreviewImage(cell), resource("thumb_preview_image_loading_png")));
    ASSERT_EQ(transfer->requests.size(), 3);
    // Asked once: the loading picture stands in the cache until the answer.
    helper.PreviewImage(cells.first());
    EXPECT_EQ(transfer->requests.size(), 3);

    QElapsedTimer clock;
    clock.start();
    // The answers are given to the helper directly, because the transfer holds only the last
    // callbacks. A good picture, unreadable bytes and a failed download each count as an answer.
    helper.OnMediaLoaded(transfer->requests.at(0), png(400, 100));
    // 150 ms is well below the half second, so the next answer arrives while the repaint is still
    // waiting.
    SpinFor(150);
    helper.OnMediaLoaded(transfer->requests.at(1), QByteArray("not a picture"));
    SpinFor(150);
    helper.OnMediaLoadError(transfer->requests.at(2));
    const qint64 last = clock.elapsed();
    ASSERT_TRUE(SpinUntil([&] { return helper.InvalidateCount() > 0; }, 3000));
    // 450 rather than 500 leaves some room for timer inaccuracy.
    EXPECT_GE(clock.elapsed() - last, 450) << "the repaint waits half a second after the last";
    // Longer than the repaint delay, so a second repaint would have been counted by now.
    SpinFor(600);
    EXPECT_EQ(helper.InvalidateCount(), 1);
    EXPECT_EQ(helper.PreviewImage(cells.at(0)).size(), QSize(200, 50));
    EXPECT_TRUE(same(helper.PreviewImage(cells.at(1)), resource("thumb_preview_image_broken_png")));
    EXPECT_TRUE(same(helper.PreviewImage(cells.at(2)), resource("thumb_preview_image_broken_png")));
}

TEST_F(ThumbFixture, AHelperGoneBeforeItsDownloadIsNotCalled)
{
    auto helper = std::make_unique<TSharedHelperThumbPreviewBase>(nullptr, 60);
    helper->PreviewImage(QStringLiteral("catalog/late.jpg"));
    // The callback must have been set, since calling an empty std::function throws.
    ASSERT_TRUE(transfer->onLoaded);
    helper.reset();
    transfer->onLoaded(
        QStringLiteral("catalog/late.jpg"), png(10, 10));  // must not touch the freed helper
    // There is no value to compare; getting here after the late answer is the result.
    SUCCEED();
}

}  // namespace
}  // namespace tb::test
