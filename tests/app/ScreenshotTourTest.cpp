// The screenshot tour: the real program on its sample shop, in a fresh home,
// pictures its main window, every ribbon tab, the application menu, the SQL
// editor, the main window under other skins, the HTML editor, the product
// window with each tab of its editor and with a new category saved and
// chosen in its tree, the remote browser on a shop's files on the test FTP
// server, the status bar counting pictures held in the upload queue, the
// connection wizard's pages (one with a balloon that says why it stays), the
// connection checker after a failed run, and the login dialog, a clerk's
// ribbon and the locked main window of a protected shop, the users dialog's
// pages, the user and role dialogs and the access log, the SQL help's two
// pages, the queue of scheduled tasks and the countdown before one, the
// Google Drive browser, the import wizard's sheet and links pages and an
// export's sheet controls on an account of the test Google server, into
// screenshots/ of the test build folder, then closes by itself.
#include "ProgramHome.h"

#include "foundation/ScopeGuard.h"
#include "platform/curl/KqHTTP.h"
#include "settings/FileTransferSettings.h"
#include "support/TestAddonFolder.h"
#include "support/TestServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tb {

namespace {

// A shop's files as they lie in its web space, for the remote browser's
// pictures.
void MakeTourShopFiles(const QString& ARoot)
{
    for (const char* folder : {"admin", "catalog", "system", "image/cache", "image/catalog/demo"})
        ASSERT_TRUE(QDir().mkpath(ARoot + u'/' + QLatin1String(folder)));
    int shade = 0;
    for (const char* picture : {"image/catalog/demo/apple_cinema_30.jpg",
             "image/catalog/demo/canon_eos_5d_1.jpg", "image/catalog/demo/hp_1.jpg",
             "image/catalog/demo/iphone_1.jpg", "image/catalog/demo/macbook_1.jpg",
             "image/catalog/logo.png", "image/catalog/cart.png"}) {
        QImage image(120 + 40 * shade, 90 + 30 * shade, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(40 * shade++, 160, 220));
        ASSERT_TRUE(image.save(ARoot + u'/' + QLatin1String(picture)));
    }
    for (const char* file : {"config.php", "index.php", "php.ini", "robots.txt"}) {
        QFile text(ARoot + u'/' + QLatin1String(file));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(700 + 300 * int(qstrlen(file)), '#'));
    }
}

// A call to the run's Google stand-in (tests/support/google_peer.py).
QByteArray TourGooglePost(const QString& APath, const QByteArray& ABody, const QString& AType)
{
    TKqHTTP http;
    TKqHTTP::SetDefaultParams(http);
    TKqHttpSetup setup;
    setup.CaFile = qEnvironmentVariable("TB_TEST_CA_FILE");
    http.Setup(&setup);
    return http.Post(qEnvironmentVariable("TB_TEST_GOOGLE_URL") + APath, ABody, AType);
}

QJsonObject TourDriveFile(const char* AId, const char* AName, bool AFolder, const QString& AParent,
    const char* AOwner = nullptr, qint64 ASize = 0, const char* AModified = "2024-04-30T08:15:00Z")
{
    QJsonObject file{{QStringLiteral("id"), QLatin1String(AId)},
        {QStringLiteral("name"), QString::fromUtf8(AName)},
        {QStringLiteral("mimeType"),
            AFolder ? QStringLiteral("application/vnd.google-apps.folder")
                    : QStringLiteral("application/vnd.google-apps.spreadsheet")},
        {QStringLiteral("parents"), QJsonArray{AParent}},
        {QStringLiteral("modifiedTime"), QLatin1String(AModified)}};
    if (ASize > 0)
        file.insert(QStringLiteral("size"), QString::number(ASize));
    if (AOwner != nullptr)
        file.insert(QStringLiteral("owners"),
            QJsonArray{QJsonObject{{QStringLiteral("displayName"), QString::fromUtf8(AOwner)},
                {QStringLiteral("me"), qstrcmp(AOwner, "Shop Owner") == 0}}});
    return file;
}

// The Google pictures' account: signed in over the stand-in without a
// browser, its Drive holding My Drive > Prices > 2024 with the shop's price
// lists, and the spreadsheet of one of them with a sheet of products. What
// the program needs of it, as one JSON text.
QString TourGoogleAccount()
{
    const QString clientId =
        QStringLiteral("1000tour%1-tour.apps.example.test").arg(QCoreApplication::applicationPid());
    const QString secret = QStringLiteral("tour-secret");
    const QByteArray token =
        TourGooglePost(QStringLiteral("/_signin"), "client_id=" + QUrl::toPercentEncoding(clientId),
            QStringLiteral("application/x-www-form-urlencoded"));
    const QString root = QStringLiteral("root-") + clientId.left(12);
    const QString book = QStringLiteral("tour-book-%1").arg(QCoreApplication::applicationPid());
    const QJsonArray files{TourDriveFile("f-prices", "Prices", true, root),
        TourDriveFile("f-stock", "Stock counts", true, root),
        TourDriveFile("f-2023", "2023", true, QStringLiteral("f-prices")),
        TourDriveFile("f-2024", "2024", true, QStringLiteral("f-prices")),
        TourDriveFile(book.toLatin1().constData(), "Price list spring 2024", false,
            QStringLiteral("f-2024"), "Shop Owner", 48213, "2024-04-30T08:15:00Z"),
        TourDriveFile("s-summer", "Price list summer 2024", false, QStringLiteral("f-2024"),
            "Shop Owner", 36904, "2024-06-02T14:40:00Z"),
        TourDriveFile("s-nordwind", "Nordwind Tea Co. offers", false, QStringLiteral("f-2024"),
            "Ann Baker", 129770, "2024-05-17T09:05:00Z"),
        TourDriveFile("s-mugs", "Stoneware supplier prices", false, QStringLiteral("f-2024"),
            nullptr, 0, "2024-03-11T16:20:00Z")};
    TourGooglePost(QStringLiteral("/_drive"),
        QJsonDocument(
            QJsonObject{{QStringLiteral("client_id"), clientId}, {QStringLiteral("files"), files}})
            .toJson(QJsonDocument::Compact),
        QStringLiteral("application/json"));
    static const char* const products[][4] = {{"Chamomile Tea 100 g", "TEA-100", "4.90", "120"},
        {"Stoneware Mug", "MUG-350", "12.50", "36"}, {"Cast Iron Teapot", "POT-900", "39.00", "8"},
        {"Bamboo Tea Tray", "TRAY-40", "24.00", "15"},
        {"Green Tea Sencha", "TEA-220", "6.40", "64"}, {"Glass Infuser", "INF-12", "8.90", "40"}};
    // Appended: a braced list of one array would copy that array.
    QJsonArray rows;
    rows.append(QJsonArray{QStringLiteral("Product name"), QStringLiteral("Model"),
        QStringLiteral("Price"), QStringLiteral("Quantity")});
    for (int i = 0; i < 40; ++i) {
        const auto& p = products[i % 6];
        rows.append(QJsonArray{QString::fromLatin1(p[0])
                + (i < 6 ? QString() : QStringLiteral(" (%1)").arg(i / 6 + 1)),
            QString::fromLatin1(p[1]) + QStringLiteral("-%1").arg(i / 6 + 1),
            QString::fromLatin1(p[2]), QString::fromLatin1(p[3])});
    }
    const QJsonArray sheets{QJsonObject{{QStringLiteral("title"), QStringLiteral("Prices")},
                                {QStringLiteral("rows"), rows}},
        QJsonObject{{QStringLiteral("title"), QStringLiteral("Stock")},
            {QStringLiteral("rows"), QJsonArray{}}},
        QJsonObject{{QStringLiteral("title"), QStringLiteral("Export 2024-05-01")},
            {QStringLiteral("rows"), QJsonArray{}}}};
    TourGooglePost(QStringLiteral("/_sheets"),
        QJsonDocument(QJsonObject{{QStringLiteral("id"), book},
                          {QStringLiteral("title"), QStringLiteral("Price list spring 2024")},
                          {QStringLiteral("sheets"), sheets}})
            .toJson(QJsonDocument::Compact),
        QStringLiteral("application/json"));
    return QString::fromUtf8(QJsonDocument(
        QJsonObject{{QStringLiteral("url"), qEnvironmentVariable("TB_TEST_GOOGLE_URL")},
            {QStringLiteral("caFile"), qEnvironmentVariable("TB_TEST_CA_FILE")},
            {QStringLiteral("clientId"), clientId}, {QStringLiteral("clientSecret"), secret},
            {QStringLiteral("token"), QString::fromUtf8(token)},
            {QStringLiteral("book"),
                book}}).toJson(QJsonDocument::Compact));
}

}  // namespace

TEST(ScreenshotTour, TheProgramPicturesItsMainWindowTabsAndApplicationMenu)
{
    const QString folder = QStringLiteral(TB_SCREENSHOT_DIR);
    QDir(folder).removeRecursively();
    ProgramHome home;
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_TOUR"), folder);
    // The remote browser's pictures: a shop's files on the test FTP server.
    const QString shopFolder =
        QStringLiteral("tour-shop-%1").arg(QCoreApplication::applicationPid());
    ASSERT_FALSE(qEnvironmentVariable("TB_TEST_FTP_HOME").isEmpty())
        << "TB_TEST_FTP_HOME is not set: run the tests through scripts/test";
    const QString shopRoot = qEnvironmentVariable("TB_TEST_FTP_HOME") + u'/' + shopFolder;
    const TScopeExit removeShop([&] { QDir(shopRoot).removeRecursively(); });
    MakeTourShopFiles(shopRoot);
    TFTPClientSettings ftp;
    ClearFTPClientSettings(ftp);
    ftp.FileProtocol = TFileProtocol::fpFTP;
    ftp.Server = qEnvironmentVariable("TB_TEST_FTP_HOST");
    ftp.Port = qEnvironmentVariableIntValue("TB_TEST_FTP_PORT");
    ftp.Username = qEnvironmentVariable("TB_TEST_FTP_USER");
    ftp.Password = qEnvironmentVariable("TB_TEST_FTP_PASSWORD");
    ftp.ConnectTimeout = 10;
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_FTP"), FTPClientSettingsToString(ftp));
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_FTP_FOLDER"), shopFolder);
    // The connection checker's run: the test database server stands for the
    // internet and for the shop's host, whose database port is closed.
    const test::ServerAddress database = test::testServer();
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_DATABASE"),
        QStringLiteral("%1:%2").arg(database.host).arg(database.port));
    // The tour opens the HTML editor: Chromium inside Qt WebEngine frees
    // some of its own objects through a base type of another size, which
    // the sanitizer build would report (tests/ui/html/AsanDefaults.cpp).
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    home.setVariable(QStringLiteral("ASAN_OPTIONS"),
        (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("new_delete_type_mismatch=0"));
    // The test add-on in a plugins folder of the run: its command on the
    // "Addons" bar, its toolbar command in the customers window's menu.
    QTemporaryDir plugins;
    ASSERT_TRUE(plugins.isValid());
    ASSERT_TRUE(test::CopyTestAddonInto(QStringLiteral(TB_TESTADDON_PATH), plugins.path()));
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_PLUGINS"), plugins.path());
    // Its command hands the catalogue bridge a packet of three products
    // (none of the tour shop's, so nothing of it changes); the write-back's
    // progress window is pictured.
    QTemporaryDir catalog;
    ASSERT_TRUE(catalog.isValid());
    {
        QFile packet(catalog.filePath(QStringLiteral("packet.xml")));
        ASSERT_TRUE(packet.open(QIODevice::WriteOnly));
        packet.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                     "<FIELD attrname=\"ProductId\" fieldtype=\"i4\" required=\"true\"/>"
                     "<FIELD attrname=\"UpdateProduct\" fieldtype=\"i4\" required=\"true\"/>"
                     "<FIELD attrname=\"Product\" fieldtype=\"string\" WIDTH=\"99\" "
                     "required=\"true\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                     "<ROW ProductId=\"990001\" UpdateProduct=\"1\" Product=\"Tour one\"/>"
                     "<ROW ProductId=\"990002\" UpdateProduct=\"1\" Product=\"Tour two\"/>"
                     "<ROW ProductId=\"990003\" UpdateProduct=\"1\" Product=\"Tour three\"/>"
                     "</ROWDATA></DATAPACKET>");
        QFile script(catalog.filePath(QStringLiteral("script.txt")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write((QStringLiteral("catalog-write ") + packet.fileName() + u'\n').toUtf8());
    }
    home.setVariable(
        QStringLiteral("TB_TESTADDON_SCRIPT"), catalog.filePath(QStringLiteral("script.txt")));
    // The Google pictures: the Drive browser, the import wizard's sheet page
    // and the export's sheet controls on the stand-in's account.
    ASSERT_FALSE(qEnvironmentVariable("TB_TEST_GOOGLE_URL").isEmpty())
        << "TB_TEST_GOOGLE_URL is not set: run the tests through scripts/test";
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_GOOGLE"), TourGoogleAccount());
    auto program = home.start();
    EXPECT_EQ(finish(*program, 480000), 0) << home.log().toStdString();
    EXPECT_TRUE(home.log().contains(QStringLiteral("Screenshot tour finished")))
        << home.log().toStdString();

    // The ribbon's buttons opened the windows the pictures are of.
    for (const char* line :
        {"Step manufacturers shows \"Manufacturers\"", "Step attributes shows \"Attributes\"",
            "Step options shows \"Options and Values\"", "Step filters shows \"Filters\""})
        EXPECT_TRUE(home.log().contains(QString::fromLatin1(line))) << line;
    // The pictures held in the upload queue, counted in the status bar.
    EXPECT_TRUE(
        home.log().contains(QStringLiteral("Status bar shows \"Uploading file(s). 5 remaining\"")));
    // The start-up question about a stored upload, answered by its own button.
    EXPECT_TRUE(home.log().contains(
        QStringLiteral("Unfinished tasks question answered \"Ignore until Next Session\"")));

    for (const char* name : {
             "main-window",
             "tab-favorites",
             "tab-store",
             "tab-reports",
             "tab-tools",
             "tab-addons",
             "tab-settings",
             "application-menu",
             "manufacturers",
             "manufacturer-editor",
             "attributes",
             "attributes-editor",
             "options",
             "options-editor",
             "store-language",
             "localization",
             "sql-editor",
             "main-window-dark-skin",
             "sql-editor-dark-skin",
             "main-window-blue-skin",
             "error-report",
             "release-notes",
             "usage-statistics",
             "html-editor",
             "html-editor-source",
             "customers",
             "customer-editor",
             "customer-addresses",
             "customer-saved",
             "orders-newer",
             "search-dialog",
             "category-popup",
             "products",
             "product-editor-general",
             "product-editor-data",
             "product-editor-categories",
             "product-editor-attribute",
             "product-editor-filters",
             "product-editor-option",
             "product-editor-discount",
             "product-editor-special",
             "product-editor-image",
             "product-editor-rewardpoints",
             "product-editor-downloads",
             "product-editor-relatedproducts",
             "product-editor-seo",
             "product-editor-design",
             "product-editor-stores",
             "product-attribute-popup",
             "products-import-menu",
             "quick-import-results",
             "products-import-options",
             "products-import-ftp-warning",
             "products-quick-import-own-export",
             "products-import-menu-saved",
             "products-import-field-links",
             "products-import-preview",
             "copy-options",
             "information-pages",
             "information-page-editor",
             "categories",
             "category-editor",
             "category-filters",
             "category-new-saved",
             "categories-export-fields",
             "categories-export-results",
             "categories-export-upload",
             "mass-changer-lines",
             "mass-changer-preview",
             "older-options",
             "older-customers",
             "older-manufacturers",
             "filters",
             "filters-editor",
             "category-browse",
             "ftp-browser-folders",
             "status-bar-uploads",
             "unfinished-tasks-question",
             "ftp-browser-files",
             "ftp-tasks-queue",
             "image-viewer",
             "connsetup-frames",
             "connsetup-frames-filled",
             "https-options",
             "import-source-open",
             "import-source-download-failed",
             "import-source-sheet",
             "export-target-upload",
             "export-target-sheet",
             "gdrive-explorer-folder",
             "products-import-sheet-options",
             "products-import-sheet-links",
             "export-target-sheet-account",
             "csv-dialect",
             "import-preview",
             "xml-mapping",
             "xml-preview",
             "impexp-wizard-welcome",
             "impexp-wizard-xml-mapping",
             "impexp-wizard-relations",
             "impexp-wizard-import-preview",
             "settings-page-advanced-database",
             "settings-page-proxy",
             "settings-page-html",
             "settings-page-dialogs",
             "settings-page-startup",
             "settings-page-receipt",
             "settings-page-barcode",
             "database-connection",
             "connection-wizard-welcome",
             "connection-wizard-store-url",
             "connection-wizard-store-connection",
             "connection-wizard-ftp",
             "connection-wizard-database-host",
             "connection-wizard-database-login",
             "connection-wizard-database-name",
             "connection-wizard-direct-finish",
             "connection-wizard-bridge-login",
             "connection-wizard-bridge-complete",
             "connection-wizard-name",
             "connection-wizard-bridge-finish",
             "connection-wizard-name-refused",
             "connection-checker-failed",
             "settings-page-ftp",
             "settings-page-watermark",
             "pending-bridge-data",
             "preferences-database-main",
             "preferences-database-advanced",
             "preferences-ftp",
             "preferences-proxy",
             "preferences-localization",
             "preferences-watermark",
             "preferences-advanced",
             "preferences-start-page",
             "preferences-dialogs",
             "preferences-feedback",
             "preferences-html",
             "preferences-hid-devices",
             "preferences-receipt-options",
             "order-no-bridge",
             "order-product-search",
             "order-customers",
             "pos-sale",
             "pos-invoice",
             "orders",
             "report-invoice",
             "report-parameters",
             "user-access-users",
             "user-access-roles",
             "user-access-user-edit",
             "user-access-role-edit",
             "user-access-log",

             "custom-sql-products-menu",
             "custom-sql-customers-menu",
             "customers-addons-menu",
             "catalog-write-back-progress",
             "active-scheduled-tasks",
             "scheduled-task-countdown",
             "custom-sql-parameters",
             "custom-sql-result",
             "custom-sql-edit",
             "custom-sql-results",
             "custom-sql-logs",
             "custom-sql-insert-parameter",
             "sql-help-contents",
             "sql-help-index",
             "sql-auto-complete",
             "sql-search-text",
             "sql-replace-text",
             "sql-confirm-replace",

             "raw-table-editor",
             "raw-table-form",
             "raw-table-ddl",
             "raw-table-fields",
             "raw-table-field-editor",
             "raw-table-serialize-editor",
             "raw-table-json-viewer",
             "visual-query-builder",
             "visual-query-builder-results",
             "custom-reports",
             "report-editor-sql",
             "report-sql-links",
             "report-designer",
             "scheduled-task-list",
             "add-scheduler-task",
             "backup-wizard-welcome",
             "backup-wizard-file",
             "backup-wizard-tables",
             "backup-wizard-preview",
             "backup-wizard-options",
             "backup-wizard-stores",
             "backup-wizard-finish",
             "backup-progress",
             "progress-list-after-run",
             "automated-backup",
             "automated-backup-scripts",
             "automated-backup-files-progress",
             "automated-import-preview",
             "user-access-login",
             "user-access-clerk",
             "user-access-locked",
             "user-access-menu",
             "expression-editor",
             "cloud-storages-page",
             "cloud-account-picker",
             "cloud-add-account",
             "cloud-sign-in-waiting",
         }) {
        const QString file =
            QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        // A window, not an empty grab: wide enough and of more than one colour.
        EXPECT_GE(image.width(), 800) << name;
        EXPECT_NE(image.pixel(10, 10), image.pixel(image.width() / 2, image.height() - 10)) << name;
    }
    // Every step shows something of its own: no two pictures are the same.
    {
        QHash<QByteArray, QString> seen;
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        for (const QString& name : files) {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray hash =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
            EXPECT_FALSE(seen.contains(hash)) << name.toStdString() << " is the same picture as "
                                              << seen.value(hash).toStdString();
            seen.insert(hash, name);
        }
    }
    // The HTML editor shows its formatted text, not a blank page: the
    // middle of the dialog has the many shades of drawn letters.
    for (const char* name : {"html-editor", "html-editor-source"}) {
        const QImage image(
            QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        QSet<QRgb> shades;
        for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 2) {
            for (int x = image.width() / 3; x < image.width() * 2 / 3; x += 2)
                shades.insert(image.pixel(x, y));
        }
        EXPECT_GT(shades.size(), 20) << name;
    }
    // The dark skin is dark, the program's usual one light.
    auto lightness = [&](const char* AName) {
        const QImage image(
            QDir(folder).filePath(QString::fromLatin1(AName) + QStringLiteral(".png")));
        qint64 sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7, ++count)
                sum += QColor(image.pixel(x, y)).lightness();
        }
        return count ? sum / count : 0;
    };
    EXPECT_GT(lightness("main-window"), 170);
    EXPECT_LT(lightness("main-window-dark-skin"), 90);
    // The sample rows of the active-tasks picture were never kept as a queue.
    HomeSettingsScope scope(home);
    EXPECT_TRUE(ManagerSettings().GetSettings(QStringLiteral("TaskShedulerMD")).isEmpty());
}

}  // namespace tb
