// The shop's root test on a real FTP server: a config.php that defines
// DIR_SYSTEM proves the folder, otherwise its marker folders decide; and what
// the transfer library registers for the connection wizard.

#include "FtpTestEnv.h"

#include "settings/FileTransferService.h"
#include "transfer/ShopFileTransferOps.h"

#include "support/QStringPrinter.h"
#include "support/TestShop.h"

#include <QtCore/QDir>

namespace tb::transfertest {

namespace {

// The shop account in the folder of a test shop.
void ShopRootCheckConnect(TFTPClient& client, const test::TestShop& shop)
{
    Connect(client, test::TestShop::ftpSettings());
    // CheckIsStoreRootDir is handed the client alone, so the folder entered here is the one it
    // judges.
    client.ChangeDir(shop.ftpStoreDir(), true);
}

// A failed open ends this helper but not the calling test, because a gtest ASSERT returns from the
// function it stands in. The file is closed when f goes out of scope, so the bytes are on disk
// before the server is asked for them.
void ShopRootCheckWrite(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

TEST(ShopRootCheck, ConfigDefiningDirSystemElseTheSystemFolder)
{
    struct Case {
        const char* name;
        QByteArray config;  // empty: no config.php
        bool systemFolder;
        bool expected;
    };
    // The last two rows show that a config.php without a live define does not settle the answer:
    // the system folder then decides, true with it and false without. A define behind // counts as
    // none.
    const Case cases[] = {
        {"config.php of the shop, no system folder",
            "<?php\ndefine('HTTP_SERVER', 'http://x/');\n"
            "define('DIR_SYSTEM', '/var/www/system/');\n",
            false, true},
        {"letter case and blanks of a hand-edited file",
            "<?php\n  DEFINE ( 'dir_system', '/s/' ) ;\n", false, true},
        {"no config.php, a system folder", {}, true, true},
        {"no config.php, no system folder", {}, false, false},
        {"a config.php of something else, a system folder", "<?php\n$db = 'x';\n", true, true},
        {"a config.php of something else, no system folder",
            "<?php\n// define('DIR_SYSTEM', '/s/');\n", false, false},
    };
    // One manager serves all rows, so an answer kept from an earlier row would show as a failure
    // in a later one.
    TFTPTaskManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TestShop shop(QStringLiteral("tb_unused"));
        // The result is ignored, as the file need not exist; rows with an empty config rely on its
        // absence.
        QFile::remove(shop.path() + QStringLiteral("/config.php"));
        if (!c.config.isEmpty())
            ShopRootCheckWrite(shop.path() + QStringLiteral("/config.php"), c.config);
        if (!c.systemFolder) {
            ASSERT_TRUE(QDir(shop.path() + QStringLiteral("/system")).removeRecursively());
        }
        TFTPClient client;
        ShopRootCheckConnect(client, shop);
        EXPECT_EQ(manager.CheckIsStoreRootDir(client), c.expected);
    }
}

// The base check with markers of another shop system.
class ShopRootCheckTwoMarkers : public TCustomFTPTaskManager {
public:
    // Marker folders, one per line; the test changes them between checks on the same manager.
    QString markers;
    QString GetFTPDirectoryForTest() override { return markers; }
};

TEST(ShopRootCheck, BaseCheckNeedsEveryMarkerAndStaysInTheLastFolder)
{
    const test::TestShop shop(QStringLiteral("tb_unused"));
    ASSERT_TRUE(QDir().mkpath(shop.path() + QStringLiteral("/admin/view")));
    ShopRootCheckTwoMarkers manager;
    TFTPClient client;
    ShopRootCheckConnect(client, shop);
    // The path as the server reports it, which the later comparisons need; shop.path() is the
    // local one.
    const QString root = client.CurrentDir();

    // The second marker is found under the shop root despite its leading slash and although the
    // first check has already entered system.
    manager.markers = QStringLiteral("system\n/admin/view");
    EXPECT_TRUE(manager.CheckIsStoreRootDir(client));
    EXPECT_EQ(client.CurrentDir(), root + QStringLiteral("/admin/view"));

    // The check leaves the client in the last marker folder it entered, so each further check must
    // start from the root again.
    client.ChangeDir(root, true);
    // The first marker exists and is entered, catalog fails, and the client stays in system.
    manager.markers = QStringLiteral("system\ncatalog");
    EXPECT_FALSE(manager.CheckIsStoreRootDir(client));
    EXPECT_EQ(client.CurrentDir(), root + QStringLiteral("/system"));

    client.ChangeDir(root, true);
    // With no markers nothing can fail, so the answer is true.
    manager.markers.clear();
    EXPECT_TRUE(manager.CheckIsStoreRootDir(client));
}

TEST(ShopRootCheck, TheTransferLibraryRegistersTheShopsAnswers)
{
    // Cleared first, so that the pointer found below can only come from the registration.
    SetShopFileTransferOps(nullptr);
    EXPECT_EQ(ShopFileTransferOps(), nullptr);
    RegisterFileTransferService();
    IShopFileTransferOps* ops = ShopFileTransferOps();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->GetFTPDirectoryForTest(), QStringLiteral("system"));
    EXPECT_TRUE(ops->GetForceSendBridge());
    // No task manager runs yet: the bracket is skipped.
    EXPECT_FALSE(ops->BeginExternalConnect());
    TCustomFTPTaskManager base;
    EXPECT_EQ(base.GetFTPDirectoryForTest(), QString());
    EXPECT_FALSE(base.GetForceSendBridge());
    // Blanks around the name are trimmed before the slash is added; an empty path stays empty
    // instead of becoming "/", the server's root.
    EXPECT_EQ(
        base.IncludeTrailingFTPPathDelimiter(QStringLiteral(" www ")), QStringLiteral("www/"));
    EXPECT_EQ(base.IncludeTrailingFTPPathDelimiter(QString()), QString());
    SetFileTransferService(nullptr);
    SetShopFileTransferOps(nullptr);
}

}  // namespace

}  // namespace tb::transfertest
