// The catalogue write-back from a scheduled task: the scheduled-task program
// with no display runs the test add-on's task, which hands in its packet and
// returns at once; the products are written before the process ends, their
// pictures on the image server of the run's own profile.
#include "app/ProgramHome.h"
#include "app/RememberedAnswers.h"
#include "app/TaskCommandLine.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "transfer/FTPTaskManager.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Builds one switch of the task program's command line: "config" and "First config" give
// /config="First config". The quotes are part of the argument, and quotes inside the value are not
// escaped, so a value must not contain any.
QString CatalogTaskArg(const char* AName, const QString& AValue)
{
    return u'/' + QLatin1String(AName) + QStringLiteral("=\"") + AValue + u'"';
}

// Creates the folder first, so callers may name paths that do not exist yet; if that fails, the
// open fails too and the result is false. Writing zero bytes counts as success, as only a negative
// count means an error. The file is closed on return, before a task program is started to read it.
bool WriteTaskFile(const QString& AName, const QByteArray& ABytes)
{
    QDir().mkpath(QFileInfo(AName).path());
    QFile file(AName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ABytes) >= 0;
}

// A one-colour picture of 5 by 5 pixels. Giving each file its own colour makes the bytes differ,
// so a comparison on the server tells which of the files arrived. PNG keeps colours exactly, which
// the pixel check of the watermark relies on.
QByteArray TaskPicture(QRgb AColour)
{
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(AColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Two processes share one program home here. The test writes profiles and files into it, starts
// the task program, waits for its end, and then looks at the shop, the image folders and the log.
// Whatever the task program is to know must be saved before it starts.
class CatalogBridgeTaskTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_DIR "/libtestaddon.so"));
    }
    // Runs the test add-on's task on the profile, its script handing in the
    // packet; the task program's exit code.
    int RunWriteBack(const QString& AProfile, const QString& APacket)
    {
        const QString packet = Home.dataDir() + QStringLiteral("catalog-packet.xml");
        const QString script = Home.dataDir() + QStringLiteral("catalog-task.txt");
        // The value -2 tells a file that could not be written from a result of the task program.
        // Callers compare with TbExit::Normal, so it stops them as well.
        if (!WriteTaskFile(packet, APacket.toUtf8())
            || !WriteTaskFile(script, (QStringLiteral("catalog-write ") + packet + u'\n').toUtf8()))
            return -2;
        // Has to be set before startTask, because a process receives its environment when it is
        // started. Each call writes packet and script anew, so one test can run several packets in
        // turn.
        Home.setVariable(QStringLiteral("TB_TESTADDON_TASK_SCRIPT"), script);
        auto task = Home.startTask({CatalogTaskArg("auto_task", QStringLiteral("testaddon.task")),
            CatalogTaskArg("config", QStringLiteral("First config")),
            CatalogTaskArg("connect", AProfile)});
        const int code = finish(*task, 180000);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. It adds
        // the program's error output to the report; the returned code lets the caller decide
        // whether to go on.
        EXPECT_EQ(code, TbExit::Normal)
            << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();
        return code;
    }

    // Home must stay declared before Scope: members are built in this order and destroyed in
    // reverse, and Scope is built from Home.
    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

TEST_P(CatalogBridgeTaskTest, TheTaskProgramWritesThePacketBeforeItEnds)
{
    test::ScratchDatabase shop(QStringLiteral("catalogtask"));
    shop.loadOpenCart(GetParam());
    TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("Catalogue shop"));
    test::PointAtTestServer(profile, shop.name());
    // The task program reads the settings from where they are saved, so a profile that exists only
    // in this process could not be found by its name.
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    ASSERT_TRUE(QDir().mkpath(Home.dataDir()));
    const QString packet = Home.dataDir() + QStringLiteral("catalog-packet.xml");
    const QString script = Home.dataDir() + QStringLiteral("catalog-task.txt");
    const auto write = [](const QString& AName, const QString& AText) {
        QFile file(AName);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(AText.toUtf8()) >= 0;
    };
    // The first row has a backslash followed by the letter n in its short description, two
    // characters and not a line break, and spaces around its upc. The second row leaves out the
    // short description and its update mark, although the field list calls them required, and its
    // name must be written all the same.
    ASSERT_TRUE(write(packet,
        QStringLiteral(
            "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"ProductId\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"UpdateProduct\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"Product\" fieldtype=\"string\" WIDTH=\"255\" required=\"true\"/>"
            "<FIELD attrname=\"UpdateShortDescr\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"ShortDescr\" fieldtype=\"string\" WIDTH=\"255\" required=\"true\"/>"
            "<FIELD attrname=\"upc\" fieldtype=\"string\" WIDTH=\"64\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW ProductId=\"28\" UpdateProduct=\"1\" Product=\"Named by the task\" "
            "UpdateShortDescr=\"1\" ShortDescr=\"First\\nSecond\" upc=\" TASK-28 \"/>"
            "<ROW ProductId=\"29\" UpdateProduct=\"1\" Product=\"Also by the task\"/>"
            "</ROWDATA></DATAPACKET>")));
    ASSERT_TRUE(write(script, QStringLiteral("catalog-write ") + packet + u'\n'));
    Home.setVariable(QStringLiteral("TB_TESTADDON_TASK_SCRIPT"), script);

    auto task = Home.startTask({CatalogTaskArg("auto_task", QStringLiteral("testaddon.task")),
        CatalogTaskArg("config", QStringLiteral("First config")),
        CatalogTaskArg("connect", QStringLiteral("Catalogue shop"))});
    // Nothing waits between the end of the process and the queries below. If the program ended
    // with the write still pending, the old names would be found.
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal)
        << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();
    EXPECT_TRUE(Home.addonOutput().contains(QStringLiteral("catalog-write")))
        << Home.addonOutput().toStdString();
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY product_id) FROM "
                                         "oc_product_description WHERE product_id IN (28, 29) "
                                         "AND language_id = 1"))
                  .toString(),
        QStringLiteral("Named by the task,Also by the task"))
        << Home.log()
               .mid(Home.log().indexOf(QStringLiteral("OnUpdateProducts")) - 600, 900)
               .toStdString();
    // The two characters backslash and n have become a br tag, and the tag is stored in escaped
    // form. The upc below has lost its outer spaces.
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                         "product_id = 28 AND language_id = 1"))
                  .toString(),
        QStringLiteral("First&lt;br&gt;Second"));
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT upc FROM oc_product WHERE product_id = 28")).toString(),
        QStringLiteral("TASK-28"));
}

// The pictures go to the image server of the profile the run connects to,
// not to the settings' current one, under the names the windowed program
// gives them, before the process ends; a server that refuses leaves the
// products' pictures as they were, each picture's failure in the log.
TEST_P(CatalogBridgeTaskTest, PicturesGoToTheImageServerOfTheRunsOwnProfile)
{
    test::ScratchDatabase shop(QStringLiteral("catalogpics"));
    shop.loadOpenCart(GetParam());
    const test::TestShop files(shop.name());
    TFTPClientSettings refusing = test::TestShop::ftpSettings();
    // Only the password is changed, so the server is reached and turns the login down. The same
    // text is searched for in the log later.
    refusing.Password = QStringLiteral("not-the-password");
    // Two profiles of the one shop: one whose image server takes the
    // pictures, one whose server refuses the login.
    for (const auto& [name, ftp] :
        {std::pair{QStringLiteral("Pictures shop"), test::TestShop::ftpSettings()},
            std::pair{QStringLiteral("Refusing shop"), refusing}}) {
        // Both profiles share the shop and the store folder and differ only in the login. Where
        // the pictures end up therefore shows whose settings the run has used.
        TConfigItem* profile = ManagerSettings().AddConfigItem(name);
        test::PointAtTestServer(profile, shop.name());
        profile->SetFTPClientSettings(ftp);
        profile->SetSettings(QStringLiteral("FTPStoreDir"), files.ftpStoreDir());
    }
    // The current profile is deliberately the one that works. A run that took the current settings
    // instead of its own would put the pictures on the server, and the checks for missing files
    // would fail.
    ManagerSettings().SetCurrentConfigName(QStringLiteral("Pictures shop"));
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    const QString folder = Home.dataDir() + QStringLiteral("icecat/");
    const QByteArray thumbBytes = TaskPicture(qRgb(200, 10, 10));
    const QByteArray galleryBytes = TaskPicture(qRgb(10, 200, 10));
    const QByteArray keptBytes = TaskPicture(qRgb(10, 10, 200));
    ASSERT_TRUE(WriteTaskFile(folder + QStringLiteral("a/task-thumb.png"), thumbBytes));
    ASSERT_TRUE(WriteTaskFile(folder + QStringLiteral("b/task-gallery.png"), galleryBytes));
    ASSERT_TRUE(WriteTaskFile(folder + QStringLiteral("b/task-kept.png"), keptBytes));
    // A file of that name on the server already: nobody is asked, it stays.
    const QByteArray serversOwn = TaskPicture(qRgb(1, 1, 1));
    ASSERT_TRUE(
        WriteTaskFile(files.path() + QStringLiteral("/image/catalog/task-kept.png"), serversOwn));
    // The thumbnail is named a second time at the end of the gallery, so one run meets a file it
    // has just sent. The folder is escaped because it lands in an XML attribute; the name is
    // inserted as it is and must be free of XML's special characters. Passing name and folder in
    // one arg() call keeps a percent mark in one from being filled by the other.
    const auto packet = [&](int AProduct, const QString& AName) {
        return QStringLiteral(
            "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"ProductId\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"UpdateProduct\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"Product\" fieldtype=\"string\" WIDTH=\"255\" required=\"true\"/>"
            "<FIELD attrname=\"UpdateThumbPic\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"ThumbPic\" fieldtype=\"string\" WIDTH=\"2000\" "
            "required=\"true\"/>"
            "<FIELD attrname=\"UpdateGalleryPic\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"GalleryPic\" fieldtype=\"string\" WIDTH=\"2000\" "
            "required=\"true\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW ProductId=\"%1\" UpdateProduct=\"1\" Product=\"%2\" UpdateThumbPic=\"1\" "
            "ThumbPic=\"%3a/task-thumb.png\" UpdateGalleryPic=\"1\" "
            "GalleryPic=\"%3b/task-gallery.png,%3b/task-kept.png,%3a/task-thumb.png\"/>"
            "</ROWDATA></DATAPACKET>")
            .arg(AProduct)
            .arg(AName, folder.toHtmlEscaped());
    };
    // Puts a product's pictures into one string: main image, a bar, then each gallery image with
    // its sort order, as in "main.png|a.png:0,b.png:1". Without IFNULL a product with no gallery
    // would make the whole CONCAT null and hide its main image too.
    const auto pictures = [&](int AProduct) {
        return shop
            .scalar(QStringLiteral(
                "SELECT CONCAT(p.image, '|', IFNULL((SELECT GROUP_CONCAT(i.image, ':', "
                "i.sort_order ORDER BY i.sort_order, i.product_image_id) FROM oc_product_image i "
                "WHERE i.product_id = p.product_id), '')) FROM oc_product p WHERE p.product_id = "
                "%1")
                        .arg(AProduct))
            .toString();
    };
    const auto name = [&](int AProduct) {
        return shop
            .scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = %1 "
                                   "AND language_id = 1")
                        .arg(AProduct))
            .toString();
    };

    // The run's profile refuses, the current one would take them: nothing
    // goes anywhere, the product is written with its old pictures, and
    // each picture's failure is told.
    const QString before30 = pictures(30);
    // A colon appears only when there is a gallery entry. Without one among the old pictures, the
    // later comparison could not show that a refused upload leaves the gallery alone.
    ASSERT_TRUE(before30.contains(u':')) << before30.toStdString();
    ASSERT_EQ(RunWriteBack(
                  QStringLiteral("Refusing shop"), packet(30, QStringLiteral("Refused pictures"))),
        TbExit::Normal);
    EXPECT_EQ(name(30), QStringLiteral("Refused pictures"));
    EXPECT_EQ(pictures(30), before30);
    EXPECT_FALSE(files.exists(QStringLiteral("image/catalog/task-thumb.png")));
    EXPECT_FALSE(files.exists(QStringLiteral("image/catalog/task-gallery.png")));
    QStringList failures;
    for (const QString& line : Home.log().split(u'\n'))
        if (line.contains(QStringLiteral("[TTillbayPluginsICEcatBridge.OnUpdateProducts()]"))
            && line.contains(QStringLiteral("could not be uploaded")))
            failures << line;
    // One failure for each mention of a picture, not for each file: the thumbnail column gives one
    // and the gallery three, 4 in all. The thumbnail file is in both columns and so is told twice.
    ASSERT_EQ(failures.size(), 4) << Home.log().toStdString();
    for (const auto& [picture, times] :
        {std::pair{"task-thumb.png", 2}, {"task-gallery.png", 1}, {"task-kept.png", 1}})
        EXPECT_EQ(failures.filter(QLatin1String(picture)).size(), times) << picture;
    EXPECT_FALSE(failures.join(u'\n').contains(refusing.Password));

    // Now the current profile refuses and the run's own one takes them.
    ManagerSettings().SetCurrentConfigName(QStringLiteral("Refusing shop"));
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    ASSERT_EQ(RunWriteBack(QStringLiteral("Pictures shop"),
                  packet(29, QStringLiteral("Pictures on the server"))),
        TbExit::Normal);
    EXPECT_EQ(name(29), QStringLiteral("Pictures on the server"));
    // The sort order follows the places in the packet's list, from 0 to 2. The file kept on the
    // server is still entered for the product, as the name is valid whichever content it has.
    EXPECT_EQ(pictures(29),
        QStringLiteral("catalog/task-thumb.png|catalog/task-gallery.png:0,catalog/task-kept.png:1,"
                       "catalog/task-thumb.png:2"));
    EXPECT_EQ(files.stored(QStringLiteral("image/catalog/task-thumb.png")), thumbBytes);
    EXPECT_EQ(files.stored(QStringLiteral("image/catalog/task-gallery.png")), galleryBytes);
    EXPECT_EQ(files.stored(QStringLiteral("image/catalog/task-kept.png")), serversOwn);
    // The server's own file is kept; the thumbnail sent a moment ago for
    // the gallery is no such file.
    EXPECT_EQ(Home.countInLog(QStringLiteral("\"catalog/task-kept.png\" already: it is kept")), 1)
        << Home.log().toStdString();
    EXPECT_EQ(Home.countInLog(QStringLiteral("\"catalog/task-thumb.png\" already")), 0);

    // Told to overwrite such files without asking: the server's file goes.
    RememberAnswer(kOverwriteOnFTPQuestion, kOverwriteOnFTPAnswer,
        QStringLiteral("Overwrite file on FTP confirmation"));
    // Saving also hands the remembered answer to the next task program, which has nobody to ask.
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    ASSERT_EQ(
        RunWriteBack(QStringLiteral("Pictures shop"), packet(29, QStringLiteral("Overwritten"))),
        TbExit::Normal);
    EXPECT_EQ(files.stored(QStringLiteral("image/catalog/task-kept.png")), keptBytes);
    // Same three entries as before: a second write of the same product replaces its gallery and
    // does not add to it.
    EXPECT_EQ(pictures(29),
        QStringLiteral("catalog/task-thumb.png|catalog/task-gallery.png:0,catalog/task-kept.png:1,"
                       "catalog/task-thumb.png:2"));

    // The run's profile marks its pictures (the current one does not): what
    // goes up carries its watermark, as the queue's uploads do.
    const QString mark = folder + QStringLiteral("mark.png");
    // The mark is as large as the pictures themselves, so it covers the centre pixel checked
    // below. At a setting of 100 nothing of the picture shows through: the pixel goes from 200,
    // 10, 10 to 250, 250, 0.
    ASSERT_TRUE(WriteTaskFile(mark, TaskPicture(qRgb(250, 250, 0))));
    TConfigItem* marking = ManagerSettings().GetConfigItemByName(QStringLiteral("Pictures shop"));
    ASSERT_NE(marking, nullptr);
    marking->SetBooleanSettings(QStringLiteral("AddImageWatermark"), true);
    marking->SetSettings(QStringLiteral("WatermarkFile"), mark);
    marking->SetIntegerSettings(QStringLiteral("WatermarkTransparency"), 100);
    marking->SetIntegerSettings(QStringLiteral("WatermarkVAlign"), 0);
    marking->SetIntegerSettings(QStringLiteral("WatermarkHAlign"), 0);
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    ASSERT_EQ(RunWriteBack(QStringLiteral("Pictures shop"), packet(31, QStringLiteral("Marked"))),
        TbExit::Normal);
    const QImage marked =
        QImage::fromData(files.stored(QStringLiteral("image/catalog/task-thumb.png")));
    ASSERT_EQ(marked.size(), QSize(5, 5));
    EXPECT_EQ(marked.pixel(2, 2), qRgb(250, 250, 0));
    EXPECT_EQ(pictures(31).section(u'|', 0, 0), QStringLiteral("catalog/task-thumb.png"));

    // A picture the watermark cannot be drawn on (its header whole, its
    // data cut off) goes as it is, as the import's pictures do.
    const QByteArray cut = thumbBytes.left(40);
    ASSERT_TRUE(WriteTaskFile(folder + QStringLiteral("a/task-thumb.png"), cut));
    ASSERT_EQ(RunWriteBack(QStringLiteral("Pictures shop"), packet(32, QStringLiteral("Cut off"))),
        TbExit::Normal);
    // The watermark is still switched on for this run, and the overwrite answer still holds. The
    // exact cut bytes on the server show that the file was sent untouched and took the place of
    // the marked one.
    EXPECT_EQ(files.stored(QStringLiteral("image/catalog/task-thumb.png")), cut);
    EXPECT_EQ(pictures(32).section(u'|', 0, 0), QStringLiteral("catalog/task-thumb.png"));
}

// Without an image server the pictures go to the image folder of the run's
// profile on this computer (its "LocalImageFolder"), not to the current
// profile's.
TEST_P(CatalogBridgeTaskTest, WithoutAnImageServerPicturesGoToTheRunsOwnImageFolder)
{
    test::ScratchDatabase shop(QStringLiteral("catalogfolder"));
    shop.loadOpenCart(GetParam());
    const QString current = Home.dataDir() + QStringLiteral("current-images/");
    const QString own = Home.dataDir() + QStringLiteral("own-images/");
    // Neither profile is given an image server here. The folder is one name=value line in the
    // profile's "CustomSettings" text, and the two profiles differ in nothing else but their
    // names.
    for (const auto& [name, folder] : {std::pair{QStringLiteral("Current shop"), current},
             std::pair{QStringLiteral("Folder shop"), own}}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        TConfigItem* profile = ManagerSettings().AddConfigItem(name);
        test::PointAtTestServer(profile, shop.name());
        profile->SetSettings(QStringLiteral("CustomSettings"),
            QStringLiteral("LocalImageFolder=%1\r\n").arg(folder));
    }
    ManagerSettings().SetCurrentConfigName(QStringLiteral("Current shop"));
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    const QString picture = Home.dataDir() + QStringLiteral("icecat/task-local.png");
    const QByteArray bytes = TaskPicture(qRgb(120, 40, 40));
    ASSERT_TRUE(WriteTaskFile(picture, bytes));
    // This packet has no product name and no UpdateProduct column, so it also shows that a picture
    // can be written on its own.
    const QString packet =
        QStringLiteral("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                       "<FIELD attrname=\"ProductId\" fieldtype=\"i4\" required=\"true\"/>"
                       "<FIELD attrname=\"UpdateThumbPic\" fieldtype=\"i4\" required=\"true\"/>"
                       "<FIELD attrname=\"ThumbPic\" fieldtype=\"string\" WIDTH=\"2000\" "
                       "required=\"true\"/>"
                       "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                       "<ROW ProductId=\"30\" UpdateThumbPic=\"1\" ThumbPic=\"%1\"/>"
                       "</ROWDATA></DATAPACKET>")
            .arg(picture.toHtmlEscaped());
    ASSERT_EQ(RunWriteBack(QStringLiteral("Folder shop"), packet), TbExit::Normal);
    // The shop gets "catalog/" and the bare file name; the source folder "icecat" is dropped. The
    // same relative path is where the file must lie below the profile's image folder.
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 30"))
                  .toString(),
        QStringLiteral("catalog/task-local.png"))
        << Home.log().toStdString();
    QFile landed(own + QStringLiteral("catalog/task-local.png"));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), bytes);
    // The other half of the proof: the current profile's folder was created before the run and
    // must still be empty, without even a "catalog" folder in it.
    EXPECT_EQ(QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, CatalogBridgeTaskTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        // The schema's name becomes part of the test name, so a failure report shows which of the
        // two shops it belongs to.
        return std::string(AInfo.param == test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb
