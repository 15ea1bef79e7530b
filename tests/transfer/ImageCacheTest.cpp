// The local image cache in a private root: where names land and which are
// refused, freshness and the start-up sweep, thumbnails made once, refused
// overwrites, emptying every profile with the sample pictures put back, and
// eight threads storing and reading the same names at once.

#include "TestPictures.h"

#include "transfer/ImageCache.h"

#include "support/QStringPrinter.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace tb::transfertest {

namespace {

// The name doubles as the profile's folder name under the cache root, so the expected paths in the
// tests below are built from it.
const QString kCacheSampleProfile = QStringLiteral("Sandbox (Sample Data)");

// What the automation layer registers: the sample profile, and an unpack
// that leaves one picture in its folder.
class TCacheTestSampleFiles : public ISampleImageFiles {
public:
    QStringList SampleProfileNames() override { return {kCacheSampleProfile}; }
    // AFolder is joined to the relative path with no separator in between, so it has to arrive
    // with its trailing slash.
    bool RestoreSampleImageFiles(
        const QString& AConfigName, const QString& AFolder, QString& /*AError*/) override
    {
        restored << AConfigName;
        QDir().mkpath(AFolder + QStringLiteral("catalog/sample"));
        WritePictureFile(AFolder + QStringLiteral("catalog/sample/bag.png"), QByteArray("png"));
        return true;
    }
    // One entry is added per restore call, in call order, so comparing the whole list checks both
    // which profile was restored and how often.
    QStringList restored;
};

// Registers the sample files for one test and drops them afterwards.
class TCacheSampleScope {
public:
    // The registration outlives a single cache object, so a test declares this scope first: locals
    // die in reverse order, and the caches are gone before the destructor withdraws the sample
    // files.
    TCacheSampleScope() : files(std::make_shared<TCacheTestSampleFiles>())
    {
        SetSampleImageFiles(files);
    }
    ~TCacheSampleScope() { SetSampleImageFiles(nullptr); }
    std::shared_ptr<TCacheTestSampleFiles> files;
};

// ReadWrite opens the file without truncating it, so the content survives the ageing. ASSERT needs
// a function returning void and leaves just this helper when it fails; the calling test runs on.
void CacheAge(const QString& path, int days)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

// Paths come back relative because the folder's own length is cut off the front. Pass the folder
// with its trailing slash to get "shop/catalog/b.jpg"; without it the results start with a slash.
QStringList CacheFilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are listed too, so a leftover whose name starts with a dot would also show up
    // in the comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    // QDirIterator promises no order, so the list is sorted before tests compare it with a fixed
    // one.
    files.sort();
    return files;
}

TEST(ImageCache, PathsOfShopNamesAndWebAddressesAndRefusedNames)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/ImageCache/");
    TCacheImageList cache(root);
    // The folder goes in without its trailing slash and must come back with one, since relative
    // names are appended to it.
    cache.SetCurrentImageDir(root + QStringLiteral("shop"));
    EXPECT_EQ(cache.CurrentImageDir(), root + QStringLiteral("shop/"));

    // Outer blanks, the doubled slash and the "." part must all vanish, so that different
    // spellings of one shop name share one file.
    EXPECT_EQ(cache.GetFullFilePath(QStringLiteral(" catalog//demo/./shoe.jpg "), false),
        root + QStringLiteral("shop/catalog/demo/shoe.jpg"));
    EXPECT_EQ(cache.GetFullFilePath(QStringLiteral("catalog\\demo\\shoe.jpg"), true),
        root + QStringLiteral("shop/thumbnails/catalog/demo/shoe.jpg"));

    // Both addresses end in logo.png, so the last part alone would make them collide. Whatever
    // precedes "_logo.png" has to differ between the two hosts.
    const QString web =
        cache.GetFullFilePath(QStringLiteral("https://a.example/img/logo.png"), false);
    const QString other = cache.GetFullFilePath(QStringLiteral("HTTP://b.example/logo.png"), false);
    EXPECT_TRUE(web.startsWith(root + QStringLiteral("shop/ext_url_images/"))) << web.toStdString();
    EXPECT_TRUE(web.endsWith(QStringLiteral("_logo.png"))) << web.toStdString();
    EXPECT_TRUE(other.endsWith(QStringLiteral("_logo.png"))) << other.toStdString();
    EXPECT_NE(web, other);
    EXPECT_TRUE(cache.GetFullFilePath(QStringLiteral("https://a.example/img/logo.png"), true)
                    .startsWith(root + QStringLiteral("shop/thumbnails/ext_url_images/")));

    // "a/../../b.jpg" goes down one level and up two, so it ends outside the profile folder, while
    // "catalog/.." ends at the folder itself and names no file. The last two addresses leave no
    // usable file name after the host.
    const QStringList refused = {QStringLiteral("../x.jpg"), QStringLiteral("a/../../b.jpg"),
        QStringLiteral("catalog/.."), QStringLiteral("..\\..\\x.jpg"),
        QStringLiteral("/etc/passwd"), QStringLiteral("C:\\Windows\\x.jpg"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg"), QStringLiteral("a\nb.jpg"),
        QStringLiteral("a\rb.jpg"), QString(), QStringLiteral("  "),
        QStringLiteral("https://a.example/.."), QStringLiteral("https://a.example/")};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        // An empty path is the sign of refusal. Storing, looking up and deleting must give false
        // for the same names, or one of them would work on a path the others reject.
        EXPECT_TRUE(cache.GetFullFilePath(name, false).isEmpty());
        EXPECT_TRUE(cache.GetFullFilePath(name, true).isEmpty());
        EXPECT_FALSE(cache.AddImageToList(name, QByteArray("bytes"), true));
        EXPECT_FALSE(cache.IsCachedImageExists(name));
        EXPECT_FALSE(cache.DeleteImageFromList(name));
    }
    // Nothing was written anywhere, inside the root or out of it.
    EXPECT_EQ(CacheFilesUnder(dir.path()), QStringList());
}

TEST(ImageCache, FreshnessAndTheStartUpSweep)
{
    TCacheSampleScope sample;
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/ImageCache/");
    {
        // This cache lives just to the end of the inner block, before the sweep is tested on the
        // same root. Its old.jpg stays on disk at 22 days, so the later file list also shows that
        // the sweep removed it.
        TCacheImageList cache(root);
        cache.SetCurrentImageDir(root + QStringLiteral("shop/"));
        ASSERT_TRUE(cache.AddImageToList(QStringLiteral("catalog/old.jpg"), QByteArray("x"), true));
        CacheAge(cache.GetFullFilePath(QStringLiteral("catalog/old.jpg"), false), 22);
        EXPECT_TRUE(cache.IsCachedImageExists(QStringLiteral("catalog/old.jpg")));
        // Being stored and being fresh are separate answers: at 22 days the file still exists but
        // no longer counts as up to date.
        EXPECT_FALSE(cache.IsCachedImageExistsAndUpToDate(QStringLiteral("catalog/old.jpg")));
        EXPECT_TRUE(cache.RetImageByName(QStringLiteral("catalog/old.jpg")).isNull());
        cache.SetIsSampleDatabaseMode(true);
        // In sample mode age does not matter: the same 22 day old file now counts as up to date.
        EXPECT_TRUE(cache.IsCachedImageExistsAndUpToDate(QStringLiteral("catalog/old.jpg")));
    }

    // 15 days old goes, 13 days old stays, the sample profile's folder stays.
    for (const auto& [name, days] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("shop/catalog/a.jpg"), 15}, {QStringLiteral("shop/catalog/b.jpg"), 13},
             {QStringLiteral("shop/thumbnails/catalog/a.jpg"), 40},
             {kCacheSampleProfile + QStringLiteral("/catalog/sample/bag.png"), 400}}) {
        // Ageing comes last because writing a file sets its modification time to now, which would
        // undo it.
        QDir().mkpath(QFileInfo(root + name).path());
        WritePictureFile(root + name, QByteArray("x"));
        CacheAge(root + name, days);
    }
    // Constructing the cache is what runs the sweep; no method is called on it before the files
    // are listed. The sample files must be registered by then, since their profile name is what
    // spares the 400 day old picture.
    TCacheImageList swept(root);
    EXPECT_EQ(CacheFilesUnder(root),
        QStringList({kCacheSampleProfile + QStringLiteral("/catalog/sample/bag.png"),
            QStringLiteral("shop/catalog/b.jpg")}));
}

TEST(ImageCache, ThumbnailsAreMadeOnceAndOverwritesRespected)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/ImageCache/");
    TCacheImageList cache(root);
    cache.SetCurrentImageDir(root + QStringLiteral("shop/"));
    const QString name = QStringLiteral("catalog/demo/photo.jpg");
    const QByteArray photo = EncodePicture(PictureOf({1000, 800}, 0xFFFF0000), "jpeg");
    ASSERT_TRUE(cache.AddImageToList(name, photo, false));

    QByteArray thumb;
    ASSERT_TRUE(cache.LoadThumbImageToStream(name, thumb, true));
    EXPECT_EQ(GetImageFormatBySignature(thumb), TImageFormat::ifPng);
    // 1000 x 800 is scaled by 0.2 so that the longer side becomes 200, which gives 200 x 160.
    EXPECT_EQ(QImage::fromData(thumb).size(), QSize(200, 160));
    const QString thumbPath = cache.GetFullFilePath(name, true);
    EXPECT_EQ(ReadPictureFile(thumbPath), thumb);
    // The second call reads the stored thumbnail.
    WritePictureFile(thumbPath, QByteArray("stored thumbnail"));
    // The planted text is no picture, so getting it back unchanged shows that the stored file was
    // used and not remade from the photo.
    ASSERT_TRUE(cache.LoadThumbImageToStream(name, thumb, true));
    EXPECT_EQ(thumb, QByteArray("stored thumbnail"));

    // Overwrite off: answered true, picture and thumbnail untouched.
    const QByteArray other = EncodePicture(PictureOf({300, 200}, 0xFF0000FF), "jpeg");
    // True here does not mean that the bytes were stored; a caller that must know has to compare
    // or ask for overwriting.
    EXPECT_TRUE(cache.AddImageToList(name, other, false));
    EXPECT_EQ(ReadPictureFile(cache.GetFullFilePath(name, false)), photo);
    EXPECT_TRUE(QFileInfo::exists(thumbPath));
    // Overwrite on: the new picture, the old thumbnail gone.
    EXPECT_TRUE(cache.AddImageToList(name, other, true));
    EXPECT_EQ(ReadPictureFile(cache.GetFullFilePath(name, false)), other);
    // The thumbnail was made from the replaced picture. If it stayed, later calls would go on
    // serving the old motif.
    EXPECT_FALSE(QFileInfo::exists(thumbPath));
    EXPECT_EQ(cache.RetImageByName(name).size(), QSize(300, 200));

    // A file converted by a rule on the way in.
    const QString source = dir.filePath(QStringLiteral("big.jpg"));
    WritePictureFile(source, photo);
    TResizeRule rule;
    rule.DontResize = false;
    rule.NeedDecrease = true;
    rule.SetNewSize({500, 500});
    // The rule fits 1000 x 800 into 500 x 500, a factor of 0.5, so the stored picture is 500 x 400
    // and not the source file's bytes.
    EXPECT_TRUE(cache.AddImageToList(QStringLiteral("catalog/big.jpg"), source, &rule, true));
    EXPECT_EQ(cache.RetImageByName(QStringLiteral("catalog/big.jpg")).size(), QSize(500, 400));

    EXPECT_TRUE(cache.DeleteImageFromList(name));
    EXPECT_FALSE(cache.IsCachedImageExists(name));
    // The first call removed the file, so a second deletion reports false.
    EXPECT_FALSE(cache.DeleteImageFromList(name));
}

TEST(ImageCache, ClearWithDeletingEmptiesEveryProfileAndPutsTheSamplePicturesBack)
{
    TCacheSampleScope sample;
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/ImageCache/");
    TCacheImageList cache(root);
    // After the loop "other shop" is the current profile, so an empty "shop" folder later proves
    // that clearing reaches beyond the current one.
    for (const QString& profile : {QStringLiteral("shop"), QStringLiteral("other shop")}) {
        cache.SetCurrentImageDir(root + profile);
        ASSERT_TRUE(cache.AddImageToList(QStringLiteral("catalog/a.jpg"), QByteArray("a"), true));
    }
    cache.ClearWithDeleting();
    EXPECT_TRUE(QDir(root).exists());
    // The list holds the picture that the registered sample files write, and nothing from the two
    // shop profiles.
    EXPECT_EQ(CacheFilesUnder(root),
        QStringList({kCacheSampleProfile + QStringLiteral("/catalog/sample/bag.png")}));
    EXPECT_EQ(sample.files->restored, QStringList({kCacheSampleProfile}));
}

// Every stored payload carries its length and a checksum, so a reader can
// tell a whole one from a cut one.
QByteArray CachePayload(std::mt19937& random)
{
    // Large enough that a write takes several system calls.
    const int size = 4 * (8 * 1024 + int(random() % (32 * 1024)));
    // The size is a multiple of four between 32768 and 163836 bytes, so the four-byte writes below
    // fill the buffer exactly and leave no uninitialised tail.
    QByteArray data(size, Qt::Uninitialized);
    // Setting the lowest bit keeps the state from being zero; the shift and xor steps would turn
    // zero into zero for ever.
    quint32 x = quint32(random()) | 1u;
    for (qsizetype i = 0; i < size; i += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        qToLittleEndian<quint32>(x, data.data() + i);
    }
    // The unsigned sum wraps at 32 bits, which is well defined, and the reader wraps the same way.
    // Multiplying by 31 makes the order of the bytes count, not just their values.
    quint32 sum = 0;
    for (const char c : std::as_const(data))
        sum = sum * 31 + quint8(c);
    // Bytes 0 to 3 hold the data length without this header, bytes 4 to 7 the checksum of the data
    // alone. Both are little-endian, as CachePayloadWhole reads them.
    QByteArray head(8, '\0');
    qToLittleEndian<quint32>(quint32(size), head.data());
    qToLittleEndian<quint32>(sum, head.data() + 4);
    return head + data;
}

bool CachePayloadWhole(const QByteArray& read)
{
    // The two header fields can be read only once eight bytes are there.
    if (read.size() < 8)
        return false;
    const quint32 size = qFromLittleEndian<quint32>(read.constData());
    const quint32 sum = qFromLittleEndian<quint32>(read.constData() + 4);
    // The stored length is compared before the checksum, so a cut file fails here; a file of the
    // right length mixed from two payloads is left to the checksum.
    if (qsizetype(size) + 8 != read.size())
        return false;
    quint32 actual = 0;
    for (qsizetype i = 8; i < read.size(); ++i)
        actual = actual * 31 + quint8(read[i]);
    return actual == sum;
}

TEST(ImageCache, EightThreadsNeverReadACutFile)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/ImageCache/");
    TCacheImageList cache(root);
    cache.SetCurrentImageDir(root + QStringLiteral("shop/"));
    // The names cover two files in one folder, a nested folder and a web address. With just four
    // of them, eight threads keep meeting on the same file.
    const QStringList names = {QStringLiteral("catalog/a.jpg"), QStringLiteral("catalog/b.jpg"),
        QStringLiteral("catalog/sub/c.jpg"), QStringLiteral("https://a.example/d.jpg")};
    // The threads only count; the totals are checked after the joins, when no thread can change
    // them any more.
    std::atomic<int> cut{0};
    std::atomic<int> reads{0};
    std::atomic<int> failedStores{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The counter t is captured by value because the loop changes it while the threads start.
        // The other locals are captured by reference and stay alive until the joins.
        threads.emplace_back([&, t] {
            // Each thread has its own generator with a fixed seed, 1 for thread 0 and 55434 for
            // thread 7, so the choices repeat between runs although the interleaving does not.
            std::mt19937 random(unsigned(t) * 7919u + 1u);
            for (int i = 0; i < 60; ++i) {
                const QString& name = names[int(random() % names.size())];
                // About half the rounds store, a quarter may delete, which happens one time in
                // eight there, and the rest just read. Deletions stay rare so that most reads find
                // a file.
                switch (random() % 4) {
                case 0:
                case 1:
                    if (!cache.AddImageToList(name, CachePayload(random), true))
                        ++failedStores;
                    break;
                case 2:
                    if (random() % 8 == 0)
                        cache.DeleteImageFromList(name);
                    break;
                default:
                    break;
                }
                // The file is read straight from its path, so a store must not let a half-written
                // file appear under the final name.
                const QByteArray read = ReadPictureFile(cache.GetFullFilePath(name, false));
                // Nothing read is no error: the name may not have been stored yet, or another
                // thread may have just deleted it.
                if (!read.isEmpty()) {
                    ++reads;
                    if (!CachePayloadWhole(read))
                        ++cut;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cut.load(), 0);
    EXPECT_EQ(failedStores.load(), 0);
    // Without a single successful read, the zero count of cut files would prove nothing.
    EXPECT_GT(reads.load(), 0);
    // No temporary file is left behind.
    for (const QString& file : CacheFilesUnder(root))
        EXPECT_TRUE(file.endsWith(QStringLiteral(".jpg"))) << file.toStdString();
}

}  // namespace

}  // namespace tb::transfertest
