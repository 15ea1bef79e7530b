// The product import's image upload to the test server's FTP account and
// from its web server: only pictures (by name and by content) go up, into
// the shop's image folder under their names; a name that is no picture, one
// that climbs out of the folder, another scheme and content that is no image
// upload nothing and name their row in the log; without a reachable FTP
// server the names stay as given and the log says so once; the product
// and option-value writers store the uploaded names and leave refused ones
// out; pictures of one file name from different places take their own
// names and never overwrite the shop's files.

#include "importexport/products/engine/ImportImageUploader.h"

#include "TestEntityShop.h"
#include "model/OCConnectionInfo.h"
#include "settings/FileTransferService.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelEditProduct.h"
#include "support/TestShop.h"
#include "transfer/FTPClient.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {

namespace {

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;
using ::testing::Not;

// 2 x 2 pictures of each kind.
QByteArray Png()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6JgAAgIQA"
        "APoAAACA6AAAdTAAAOpgAAA6mAAAF3CculE8AAAABlBMVEX/AAD///9BHTQRAAAAAWJLR0QB/wIt3gAAAAd0SU1F"
        "B+oMFBEYJMJ8CkIAAAAMSURBVAjXY2BgYAAAAAQAASc0JwoAAAAldEVYdGRhdGU6Y3JlYXRlADIwMjYtMTItMjBU"
        "MTc6MjQ6MzYrMDA6MDDnJl1OAAAAJXRFWHRkYXRlOm1vZGlmeQAyMDI2LTEyLTIwVDE3OjI0OjM2KzAwOjAwlnvl"
        "8gAAAABJRU5ErkJggg==");
}
QByteArray Gif()
{
    return QByteArray::fromBase64("R0lGODlhAgACAPAAAP8AAAAAACH5BAAAAAAALAAAAAACAAIAAAIChFEAOw==");
}
QByteArray Jpeg()
{
    return QByteArray::fromBase64("/9j/4AAQSkZJRgABAQAAAQABAAD/"
                                  "2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJ"
                                  "DRENDg8QEBEQCgwSExIQEw8QEBD/"
                                  "2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ"
                                  "EBAQEBAQEBAQEBAQEBAQEBAQEBD/wAARCAACAAIDAREAAhEBAxEB/"
                                  "8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAA"
                                  "AAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCf/"
                                  "EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhED"
                                  "EQA/ADoDFU3/2Q==");
}
QByteArray Webp()
{
    return QByteArray::fromBase64("UklGRjwAAABXRUJQVlA4IDAAAADQAQCdASoCAAIAAgA0JaACdLoB+AADsAD+"
                                  "8MQL/yC5YXXI1/8gP+QH/ID/+PIAAAA"
                                  "=");
}

class ImportImageUploadTest : public TestEntityShop {
protected:
    static void SetUpTestSuite() { RegisterFileTransferService(); }
    static void TearDownTestSuite()
    {
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
    }
    void SetUp() override
    {
        OpenShop(OpenCart::V3038);
        shop_ = std::make_unique<TestShop>(*db_);
        images_ = dir_.path() + u"/supplier/images"_s;
        QDir().mkpath(images_ + u"/catalog/sub"_s);
        QDir().mkpath(dir_.path() + u"/abs"_s);
        Put(images_ + u"/shirt.png"_s, Png());
        Put(images_ + u"/b.gif"_s, Gif());
        Put(images_ + u"/catalog/sub/cap.gif"_s, Gif());
        Put(images_ + u"/notes.txt"_s, "no picture");
        Put(images_ + u"/fake.jpg"_s, "<?php echo 'no picture';");
        Put(dir_.path() + u"/supplier/up.png"_s, Png());
        Put(dir_.path() + u"/abs/photo.jpg"_s, Jpeg());
        QDir().mkpath(shop_->path() + u"/pics"_s);
        Put(shop_->path() + u"/pics/web.webp"_s, Webp());
        Put(shop_->path() + u"/pics/notreally.png"_s, "<html>not found</html>");
    }
    void TearDown() override
    {
        shop_.reset();
        TestEntityShop::TearDown();
    }

    static void Put(const QString& APath, const QByteArray& AData)
    {
        QFile file(APath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AData);
    }
    TImportImageUploader Uploader(const TFTPClientSettings& AFtp = TestShop::ftpSettings())
    {
        return TImportImageUploader(AFtp, shop_->ftpStoreDir(), images_);
    }
    // The files below the shop's image folder.
    QStringList ImageFiles()
    {
        QStringList files;
        const QString root = shop_->path() + u"/image/"_s;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(root.size()));
        files.sort();
        return files;
    }

    std::unique_ptr<TestShop> shop_;
    QString images_;
};

TEST_F(ImportImageUploadTest, OnlyPicturesGoUpAndStayInsideTheImageFolder)
{
    TImportImageUploader uploader = Uploader();
    struct Case {
        QString value;
        bool stored;
        QString shopName;  // when stored
        QString logged;  // the reason, when refused
    };
    const QString web = shop_->storeUrl() + u"pics/"_s;
    const QList<Case> cases{
        {u"shirt.png"_s, true, u"shirt.png"_s, {}},
        {u" catalog/sub/cap.gif "_s, true, u"catalog/sub/cap.gif"_s, {}},
        {dir_.path() + u"/abs/photo.jpg"_s, true, u"catalog/photo.jpg"_s, {}},
        {web + u"web.webp"_s, true, u"catalog/web.webp"_s, {}},
        // A name of the shop's image folder already: nothing to upload.
        {u"catalog/demo/only-in-shop.jpg"_s, true, u"catalog/demo/only-in-shop.jpg"_s, {}},
        {u"notes.txt"_s, false, {}, u"no picture of the kinds"_s},
        {u"../../config.php"_s, false, {}, u"no picture of the kinds"_s},
        {u"~/.ssh/id_rsa"_s, false, {}, u"no picture of the kinds"_s},
        {u"fake.jpg"_s, false, {}, u"content is no picture"_s},
        {u"../up.png"_s, false, {}, u"leaves the image folder"_s},
        {u"catalog/../../up.png"_s, false, {}, u"leaves the image folder"_s},
        {dir_.path() + u"/abs/missing.png"_s, false, {}, u"no such file"_s},
        {u"file:///etc/hosts.png"_s, false, {}, u"only http and https"_s},
        {u"ftp://user:secret@example.com/a.png"_s, false, {}, u"only http and https"_s},
        {web + u"notreally.png"_s, false, {}, u"downloaded content is no picture"_s},
    };
    int row = 0;
    for (const Case& c : cases) {
        uploader.BeginRow(u"Row %1"_s.arg(++row));
        QString name;
        EXPECT_EQ(uploader.ShopImageName(c.value, name), c.stored) << c.value.toStdString();
        const QStringList log = uploader.TakeLog();
        if (c.stored) {
            EXPECT_EQ(name, c.shopName) << c.value.toStdString();
            EXPECT_TRUE(log.isEmpty()) << log.join(u"\n"_s).toStdString();
        } else {
            ASSERT_EQ(log.size(), 1) << c.value.toStdString();
            EXPECT_THAT(log.first().toStdString(), HasSubstr(u"Row %1: "_s.arg(row).toStdString()));
            EXPECT_THAT(log.first().toStdString(), HasSubstr(c.logged.toStdString()));
        }
    }
    // The password of an address never reaches the log.
    uploader.BeginRow(u"Row 99"_s);
    QString name;
    uploader.ShopImageName(u"ftp://user:secret@example.com/a.png"_s, name);
    EXPECT_THAT(uploader.TakeLog().join(u"\n"_s).toStdString(), Not(HasSubstr("secret")));

    EXPECT_EQ(ImageFiles(),
        (QStringList{u"catalog/photo.jpg"_s, u"catalog/sub/cap.gif"_s, u"catalog/web.webp"_s,
            u"shirt.png"_s}));
    EXPECT_EQ(shop_->stored(u"image/shirt.png"_s), Png());
    EXPECT_EQ(shop_->stored(u"image/catalog/photo.jpg"_s), Jpeg());
    EXPECT_EQ(shop_->stored(u"image/catalog/web.webp"_s), Webp());
    EXPECT_EQ(uploader.UploadedCount(), 4);
    // The same picture named again is not sent again.
    uploader.BeginRow(u"Row 100"_s);
    EXPECT_TRUE(uploader.ShopImageName(u"shirt.png"_s, name));
    EXPECT_EQ(name, u"shirt.png"_s);
    EXPECT_EQ(uploader.UploadedCount(), 4);
}

TEST_F(ImportImageUploadTest, AWebImagesFolderHasRelativeNamesReadFromThere)
{
    TImportImageUploader uploader(
        TestShop::ftpSettings(), shop_->ftpStoreDir(), shop_->storeUrl() + u"pics"_s);
    QString name;
    uploader.BeginRow(u"Row 1"_s);
    EXPECT_TRUE(uploader.ShopImageName(u"web.webp"_s, name));
    EXPECT_EQ(name, u"web.webp"_s);
    EXPECT_TRUE(uploader.TakeLog().isEmpty());
    uploader.BeginRow(u"Row 2"_s);
    EXPECT_FALSE(uploader.ShopImageName(u"missing.png"_s, name));
    uploader.BeginRow(u"Row 3"_s);
    EXPECT_FALSE(uploader.ShopImageName(u"../web.webp"_s, name));
    // The shop's own picture, as a full export names it: its name, no upload.
    uploader.SetStoreUrl(shop_->storeUrl());
    uploader.BeginRow(u"Row 5"_s);
    EXPECT_TRUE(uploader.ShopImageName(
        shop_->storeUrl() + u"image/catalog/demo/canon_eos_5d_1.jpg"_s, name));
    EXPECT_EQ(name, u"catalog/demo/canon_eos_5d_1.jpg"_s);
    // One that climbs out of the image folder is no name of it: it is read
    // as any other address (and found nowhere).
    uploader.BeginRow(u"Row 6"_s);
    EXPECT_FALSE(uploader.ShopImageName(shop_->storeUrl() + u"image/../x.jpg"_s, name));
    // An address's password stays out of the log, also in the client's reason.
    QUrl withLogin(shop_->storeUrl() + u"pics/gone.png"_s);
    withLogin.setUserName(u"user"_s);
    withLogin.setPassword(u"s3cret-pw"_s);
    uploader.BeginRow(u"Row 4"_s);
    EXPECT_FALSE(uploader.ShopImageName(withLogin.toString(), name));
    const QString log = uploader.TakeLog().join(u"\n"_s);
    EXPECT_THAT(log.toStdString(), HasSubstr("Row 2: "));
    EXPECT_THAT(log.toStdString(), HasSubstr("cannot be downloaded"));
    EXPECT_THAT(log.toStdString(), HasSubstr("Row 3: "));
    EXPECT_THAT(log.toStdString(), HasSubstr("Row 4: "));
    EXPECT_THAT(log.toStdString(), HasSubstr("Row 6: "));
    EXPECT_THAT(log.toStdString(), Not(HasSubstr("s3cret-pw")));
    EXPECT_EQ(ImageFiles(), QStringList{u"web.webp"_s});
    EXPECT_EQ(shop_->stored(u"image/web.webp"_s), Webp());
}

TEST_F(ImportImageUploadTest, PicturesOfTheSameFileNameNeverOverwriteAnotherPicture)
{
    // Three different pictures named 1.jpg; the shop's own logo.png; a
    // same.gif the shop holds already with the same content.
    const QByteArray second = Jpeg() + "2";
    const QByteArray third = Jpeg() + "3";
    for (const QString& folder : {u"/abs/123"_s, u"/abs/456"_s})
        QDir().mkpath(dir_.path() + folder);
    Put(dir_.path() + u"/abs/123/1.jpg"_s, Jpeg());
    Put(dir_.path() + u"/abs/456/1.jpg"_s, second);
    QDir().mkpath(shop_->path() + u"/pics/789"_s);
    Put(shop_->path() + u"/pics/789/1.jpg"_s, third);
    Put(dir_.path() + u"/abs/logo.png"_s, Png());
    Put(dir_.path() + u"/abs/same.gif"_s, Gif());
    QDir().mkpath(shop_->path() + u"/image/catalog"_s);
    Put(shop_->path() + u"/image/catalog/logo.png"_s, Gif());
    Put(shop_->path() + u"/image/catalog/same.gif"_s, Gif());

    TImportImageUploader uploader = Uploader();
    const QString abs = dir_.path() + u"/abs/"_s;
    struct Case {
        QString value;
        QString shopName;
    };
    for (const Case& c : {Case{abs + u"123/1.jpg"_s, u"catalog/1.jpg"_s},
             Case{abs + u"456/1.jpg"_s, u"catalog/1-2.jpg"_s},
             Case{shop_->storeUrl() + u"pics/789/1.jpg"_s, u"catalog/1-3.jpg"_s},
             // The first file again, by another spelling: its name, not sent again.
             Case{abs + u"456/../123/1.jpg"_s, u"catalog/1.jpg"_s},
             Case{abs + u"logo.png"_s, u"catalog/logo-2.png"_s},
             Case{abs + u"same.gif"_s, u"catalog/same.gif"_s}}) {
        QString name;
        EXPECT_TRUE(uploader.ShopImageName(c.value, name)) << c.value.toStdString();
        EXPECT_EQ(name, c.shopName) << c.value.toStdString();
    }
    EXPECT_TRUE(uploader.TakeLog().isEmpty());
    EXPECT_EQ(uploader.UploadedCount(), 4);
    for (const auto& [file, content] :
        {std::pair{u"image/catalog/1.jpg"_s, Jpeg()}, {u"image/catalog/1-2.jpg"_s, second},
            {u"image/catalog/1-3.jpg"_s, third}, {u"image/catalog/logo.png"_s, Gif()},
            {u"image/catalog/logo-2.png"_s, Png()}, {u"image/catalog/same.gif"_s, Gif()}})
        EXPECT_EQ(shop_->stored(file), content) << file.toStdString();
    EXPECT_EQ(ImageFiles().size(), 6);

    // A later run of the same file finds its pictures where they went.
    TImportImageUploader next = Uploader();
    QString name;
    EXPECT_TRUE(next.ShopImageName(abs + u"456/1.jpg"_s, name));
    EXPECT_EQ(name, u"catalog/1-2.jpg"_s);
    EXPECT_EQ(next.UploadedCount(), 0);
}

TEST_F(ImportImageUploadTest, WithoutAReachableServerTheNamesStayAsGivenAndTheLogSaysSoOnce)
{
    TFTPClientSettings closed = TestShop::ftpSettings();
    closed.Server = u"127.0.0.1"_s;
    closed.Port = 1;  // nothing listens there
    closed.ConnectTimeout = 2;
    for (const TFTPClientSettings& ftp : {TFTPClientSettings(), closed}) {
        TImportImageUploader uploader = Uploader(ftp);
        QString name;
        uploader.BeginRow(u"Row 1"_s);
        EXPECT_TRUE(uploader.ShopImageName(u"shirt.png"_s, name));
        EXPECT_EQ(name, u"shirt.png"_s);
        uploader.BeginRow(u"Row 2"_s);
        EXPECT_TRUE(uploader.ShopImageName(dir_.path() + u"/abs/photo.jpg"_s, name));
        EXPECT_EQ(name, dir_.path() + u"/abs/photo.jpg"_s);
        // What is never stored stays refused.
        uploader.BeginRow(u"Row 3"_s);
        EXPECT_FALSE(uploader.ShopImageName(u"../../config.php"_s, name));
        const QStringList log = uploader.TakeLog();
        ASSERT_EQ(log.size(), 2) << log.join(u"\n"_s).toStdString();
        EXPECT_THAT(log.at(0).toStdString(), HasSubstr("No image was uploaded"));
        EXPECT_THAT(log.at(1).toStdString(), HasSubstr("Row 3: "));
        EXPECT_EQ(uploader.UploadedCount(), 0);
    }
    EXPECT_TRUE(ImageFiles().isEmpty());
}

TEST_F(ImportImageUploadTest, TheProductWriterStoresUploadedNamesAndLeavesRefusedOnesOut)
{
    TOCConnectionInfo ci;
    ci.Initialize(*main_);
    TImportImageUploader uploader = Uploader();
    TModelEditProduct edit(&ci);
    edit.SetNeedUpLoadFiles(true);
    edit.SetImageUploader(&uploader);
    edit.SetCurrentID(42);
    edit.SetIsNew(false);
    const auto image = [](const QString& AValue) {
        TObjectInfo info;
        info.Name = u"-1"_s;
        info.Table = u"product_image"_s;
        info.NewValue =
            TObjectInfoOperator::ConvertArrayToValue({u"image"_s, AValue, u"sort_order"_s, u"1"_s});
        return info;
    };
    TObjectInfo main;
    main.Name = u"image"_s;
    main.Table = u"product"_s;
    main.NewValue = u"shirt.png"_s;
    db_->exec(u"DELETE FROM oc_product_image WHERE product_id = 42"_s);
    uploader.BeginRow(u"Row 7"_s);
    ASSERT_TRUE(edit.PostChanges(QList<TObjectInfo>{
        main, image(u"b.gif"_s), image(u"notes.txt"_s), image(u"../../config.php"_s)}))
        << edit.Errors().join(u"\n"_s).toStdString();
    EXPECT_EQ(db_->scalar(u"SELECT image FROM oc_product WHERE product_id = 42"_s).toString(),
        u"shirt.png"_s);
    EXPECT_EQ(db_->connection().rows(u"SELECT image FROM oc_product_image WHERE product_id = 42"_s),
        (QList<QStringList>{{u"b.gif"_s}}));
    EXPECT_EQ(uploader.TakeLog().size(), 2);
    EXPECT_EQ(ImageFiles(), (QStringList{u"b.gif"_s, u"shirt.png"_s}));
}

TEST(ImportImageContent, OnlyWholeLookingPicturesPass)
{
    for (const QByteArray& picture : {Png(), Gif(), Jpeg(), Webp()})
        EXPECT_TRUE(IsPictureContent(picture, true)) << picture.left(8).toHex().toStdString();
    // The windows' uploads take only what the shop itself shows.
    EXPECT_FALSE(IsPictureContent(Webp(), false));
    EXPECT_TRUE(IsPictureContent(Jpeg(), false));
    EXPECT_FALSE(IsSupportedImageFile(u"a.webp"_s));
    // Signatures alone, cut headers and other files are no pictures.
    for (const QByteArray& other :
        {QByteArray("\x89PNG\r\n\x1a\n", 8), Png().left(20), QByteArray("GIF89a"),
            QByteArray("\xff\xd8\xff\xd9", 4), Jpeg().left(30), QByteArray("RIFF\0\0\0\0WEBP", 12),
            QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----"), QByteArray("<?php"), QByteArray()})
        EXPECT_FALSE(IsPictureContent(other, true)) << other.left(8).toHex().toStdString();
    for (const auto& [name, image] : {std::pair{u"a.JPG"_s, true}, {u"a.jpeg"_s, true},
             {u"a.png"_s, true}, {u"a.gif"_s, true}, {u"a.webp"_s, true}, {u"a.bmp"_s, false},
             {u"a.php"_s, false}, {u"id_rsa"_s, false}, {u"a.png.php"_s, false}})
        EXPECT_EQ(IsSupportedImageFile(name, true), image) << name.toStdString();
}

}  // namespace

}  // namespace tb::test
