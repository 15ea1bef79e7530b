// The pictures of a scheduled product import: the task program puts them on
// the image server of the profile it was started for, not on the settings'
// current profile's, with that profile's watermark.

#include "automation/AutoImportData.h"
#include "foundation/DataFolder.h"
#include "foundation/StringListCollection.h"
#include "importexport/ImpExpOptions.h"
#include "importexport/PreImportModel.h"
#include "importexport/SavedConfigurations.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"
#include "support/TestShop.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Runs the task program twice as a child process against a scratch shop and checks the picture
// file, the product row and the run history it leaves. The helpers paint small PNGs, write files,
// store an import configuration, start the program and read its logs. The child gets only a
// command line and an environment, so profiles and configuration must be saved to the settings
// before it starts. The history is read through a local server started here over the user data
// folder, once the child has exited.
QByteArray pictureTaskBytes(QRgb AColour)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(AColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates the parent folders first, since the supplier subfolder of the picture doesn't exist yet.
// A folder that can't be made shows up as a failed open, and a short write also gives false.
bool writePictureTaskFile(const QString& APath, const QByteArray& ABytes)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(ABytes) == ABytes.size();
}

// A saved product import of the CSV (model, name, price, image; products
// found by model) that uploads its pictures.
void savePictureImport(const QString& AName, const QString& AFile)
{
    TImportRelations relations;
    const QStringList fields{QStringLiteral("model"), QStringLiteral("name_(en-gb)"),
        QStringLiteral("price"), QStringLiteral("image")};
    // The loop index becomes the column number, so the list must keep the order of the CSV header
    // the test writes: model 0, name 1, price 2, image 3.
    for (int i = 0; i < fields.size(); ++i)
        relations.insert(fields.at(i), TImportRelation{i, {}, false});
    const QString sep = OptionSeparator();
    const QStringList lines{
        QStringLiteral("FileForImport=0") + sep + sep + AFile + sep + QStringLiteral("4") + sep,
        QStringLiteral("ImportRelations=") + ImportRelationsToOptionText(relations),
        QStringLiteral("QuoteCharacter=\""), QStringLiteral("Delimiter=;"),
        QStringLiteral("ImportMethod=0"), QStringLiteral("MVSeparator=|"),
        QStringLiteral("UseQuoteCharacter=True"), QStringLiteral("FirstRowIsNames=True"),
        QStringLiteral("IdentificationFields=model"),
        QStringLiteral("NeedAutoImportSnapShot=False"),
        QStringLiteral("AdditionalOptions=")
            + JoinOptionTokens({QStringLiteral("UploadImages"), QStringLiteral("True")}),
        QStringLiteral("ConfigName=") + AName};
    // The stored list is loaded and then changed, so the save hands back the configurations
    // already there along with this one. An entry of the same name gets the new lines.
    TStringListCollection configs;
    LoadConfigurationFromRegistry(configs, QStringLiteral("Products_Import_Config_List"));
    configs.GetListByName(AName) = TStringList(lines);
    ASSERT_TRUE(SaveConfigurationToRegistry(
        configs, QStringLiteral("Products_Import_Config_List"), &ManagerSettings().SecretStore()));
}

void runPictureImportTask(const QString& AConfig, const QString& AProfile)
{
    QProcess task;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child must work without a desktop, as a scheduled task may, so neither a display nor a
    // Qt platform set for the test run is inherited.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    task.setProcessEnvironment(environment);
    // With stderr merged into stdout, the one readAll() below shows everything the program printed
    // when its exit code is wrong.
    task.setProcessChannelMode(QProcess::MergedChannels);
    // QProcess passes each list entry as one argument without a shell, so the quotes around the
    // values reach the program as part of them.
    task.start(QStringLiteral(TB_TASK_PATH),
        {QStringLiteral("/auto_task=\"automated_product_import\""),
            QStringLiteral("/config=\"%1\"").arg(AConfig),
            QStringLiteral("/connect=\"%1\"").arg(AProfile)});
    // Waits up to five minutes. The result is also false when the program could not be started, so
    // the exit code is looked at only after a real finish.
    ASSERT_TRUE(task.waitForFinished(300000));
    EXPECT_EQ(task.exitCode(), 0) << task.readAll().toStdString();
}

// The logs of the runs, oldest first, from the program's local server.
QStringList pictureRunLogs(const QString& AShopDatabase)
{
    TLocalServerOptions options;
    options.baseFolder = GetUserDataDir(true);
    TLocalServer server(options);
    server.start();
    TMySqlConnection history;
    history.connect(server.connectOptions(AutoImportDatabaseName(AShopDatabase)));
    const auto runs =
        history.query(QStringLiteral("SELECT import_log FROM snapshootdates ORDER BY ident"));
    QStringList logs;
    for (qsizetype i = 0; i < runs->rowCount(); ++i)
        logs << runs->text(i, 0);
    // The connection is closed while its server still runs.
    history.close();
    server.stop();
    return logs;
}

}  // namespace

// Two profiles of one shop: the current one's FTP login is refused, the
// run's one reaches the image server and marks its pictures. The picture of
// the file's new product lands on the server with the run's watermark and
// the product names it; a second run of the same file finds the picture
// there and sends no copy under another name.
TEST(AutoImportTaskProgram, PicturesGoToTheImageServerOfTheRunsOwnProfile)
{
    // Declared first and so destroyed last: it outlives the shop, the files and both child runs.
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    tb::test::ScratchDatabase shop(QStringLiteral("autoimppics"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    const tb::test::TestShop files(shop.name());
    TFTPClientSettings refusing = tb::test::TestShop::ftpSettings();
    refusing.Password = QStringLiteral("not-the-password");
    TCustomManagerSettings& settings = ManagerSettings();
    // Both profiles share the database, prefix and store folder. Besides the watermark set later,
    // only the FTP password differs, so an upload through the current profile fails at login
    // instead of landing in the same place.
    for (const auto& [name, ftp] : {std::pair{QStringLiteral("Current shop"), refusing},
             std::pair{QStringLiteral("Run shop"), tb::test::TestShop::ftpSettings()}}) {
        TConfigItem* profile = settings.AddConfigItem(name);
        tb::test::PointAtTestServer(profile, shop.name());
        profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        profile->SetFTPClientSettings(ftp);
        profile->SetSettings(QStringLiteral("FTPStoreDir"), files.ftpStoreDir());
    }
    QTemporaryDir folder;
    const QString mark = QDir(folder.path()).filePath(QStringLiteral("mark.png"));
    // The mark is as large as the product picture, 6 by 4, so it can cover it completely.
    ASSERT_TRUE(writePictureTaskFile(mark, pictureTaskBytes(qRgb(250, 250, 0))));
    TConfigItem* run = settings.GetConfigItemByName(QStringLiteral("Run shop"));
    run->SetBooleanSettings(QStringLiteral("AddImageWatermark"), true);
    run->SetSettings(QStringLiteral("WatermarkFile"), mark);
    // The pixel check below expects the mark's plain colour, so 100 has to mean fully opaque here.
    run->SetIntegerSettings(QStringLiteral("WatermarkTransparency"), 100);
    run->SetIntegerSettings(QStringLiteral("WatermarkVAlign"), 0);
    run->SetIntegerSettings(QStringLiteral("WatermarkHAlign"), 0);
    settings.SetCurrentConfigName(QStringLiteral("Current shop"));
    ASSERT_TRUE(settings.SaveToRegistry());

    const QString picture = QDir(folder.path()).filePath(QStringLiteral("supplier/task-pic.png"));
    ASSERT_TRUE(writePictureTaskFile(picture, pictureTaskBytes(qRgb(10, 20, 200))));
    const QString csv = QDir(folder.path()).filePath(QStringLiteral("pictures.csv"));
    ASSERT_TRUE(writePictureTaskFile(csv,
        "model;name;price;image\r\nNEW-PICTURE-1;Pictured novelty;9.9900;" + picture.toUtf8()
            + "\r\n"));
    savePictureImport(QStringLiteral("pictures"), csv);

    // Only the file name survives the upload: supplier/task-pic.png becomes catalog/task-pic.png.
    const QString landed = files.path() + QStringLiteral("/image/catalog/task-pic.png");
    const auto productImage = [&] {
        return shop
            .scalar(QStringLiteral("SELECT image FROM oc_product WHERE model = 'NEW-PICTURE-1'"))
            .toString();
    };
    runPictureImportTask(QStringLiteral("pictures"), QStringLiteral("Run shop"));
    EXPECT_EQ(productImage(), QStringLiteral("catalog/task-pic.png"));
    // A missing or unreadable file gives a null image of size 0 by 0, so the size check catches a
    // failed upload before a pixel is read. The logs are fetched only if it fails.
    const QImage onServer(landed);
    ASSERT_EQ(onServer.size(), QSize(6, 4))
        << pictureRunLogs(shop.name()).join(u'\n').toStdString();
    // PNG is lossless, so the colour can be compared exactly; an unmarked picture would give 10,
    // 20, 200.
    EXPECT_EQ(onServer.pixel(3, 2), qRgb(250, 250, 0)) << "the run's profile's watermark";
    QFile landedFile(landed);
    ASSERT_TRUE(landedFile.open(QIODevice::ReadOnly));
    const QByteArray first = landedFile.readAll();
    landedFile.close();

    runPictureImportTask(QStringLiteral("pictures"), QStringLiteral("Run shop"));
    EXPECT_EQ(productImage(), QStringLiteral("catalog/task-pic.png"));
    // The whole folder listing is compared, so a second copy under any other name fails the test.
    EXPECT_EQ(QDir(files.path() + QStringLiteral("/image/catalog")).entryList(QDir::Files),
        QStringList{QStringLiteral("task-pic.png")});
    ASSERT_TRUE(landedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(landedFile.readAll(), first);

    // Neither run has a picture that could not go, as the current profile's
    // refused login would have left it.
    const QStringList logs = pictureRunLogs(shop.name());
    // Also keeps the loop below from passing on an empty history.
    ASSERT_EQ(logs.size(), 2);
    for (const QString& log : logs) {
        EXPECT_FALSE(log.contains(QStringLiteral("No image was uploaded"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("is not uploaded"))) << log.toStdString();
    }
}

}  // namespace tb
