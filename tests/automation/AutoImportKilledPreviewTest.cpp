// A preview of the automated import whose process is killed while its copy
// exists: a second run of this test program previews a saved import whose
// supplier file comes over HTTP and never ends, so the import waits on it
// with the copy of the product tables on the local server and its hidden
// profile in the settings. This process kills it there, finds what it left,
// and a new start of the data module removes it; the shop is never touched.

#include "AutoImportTestSupport.h"
#include "BackupTestSupport.h"

#include "app/DataRelatedMethods.h"
#include "automation/AutoBackupTasks.h"
#include "automation/AutoImportData.h"
#include "db/LocalCopyHooks.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "platform/ScopeGuard.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "sources/SourcesCore.h"
#include "support/AllowAllUserAccess.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb {

namespace {

const QString kKilledPreviewServer = QStringLiteral("TB_KILLED_PREVIEW_SERVER");
const QString kKilledPreviewProfile = QStringLiteral("shop");
const QString kKilledPreviewConfig = QStringLiteral("supplier");

// The supplier's price list over HTTP that never ends: to the first request
// the headers and the title line, then a blank every half second for as
// long as this lives.
class EndlessSupplierFile {
public:
    EndlessSupplierFile()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(listener_, 4) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EndlessSupplierFile()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    EndlessSupplierFile(const EndlessSupplierFile&) = delete;
    EndlessSupplierFile& operator=(const EndlessSupplierFile&) = delete;

    bool IsValid() const { return port_ != 0; }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/supplier.csv").arg(port_); }
    // True once a request came and its answer has begun.
    bool Requested() const { return requested_; }

private:
    bool WaitReadable(int AFd)
    {
        while (!stop_) {
            pollfd p{AFd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        if (!WaitReadable(listener_))
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        char request[4096];
        if (WaitReadable(client) && ::recv(client, request, sizeof request, 0) > 0) {
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\n"
                                    "Content-Length: 100000000\r\n\r\nmodel;name;price\r\n";
            if (::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) > 0)
                requested_ = true;
            while (!stop_ && ::send(client, " ", 1, MSG_NOSIGNAL) == 1)
                for (int i = 0; i < 5 && !stop_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(client);
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> requested_{false};
    std::thread thread_;
};

// The services a preview needs in the program, over the local server of
// AServer and the profile kKilledPreviewProfile of the settings home.
class PreviewServices {
public:
    explicit PreviewServices(TLocalServer& AServer) : hook(AServer)
    {
        SetLocalServer(&hook);
        RegisterShopBackupRestorerClass();
        RegisterSourcesCore();
        TModelProductsImport::Register();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        main = ConnectionController().CreateStoreDBConnection(
            kKilledPreviewProfile, &ManagerSettings());
        main->Connect();
        TMainConnectionAccess access;
        access.Connection = [this] { return main.get(); };
        methods = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(methods);
    }
    ~PreviewServices()
    {
        SetDataRelatedMethods(nullptr);
        methods.reset();
        main.reset();
        SetUserAccessService(nullptr);
        SetBackupRestorerClass({});
        SetLocalServer(nullptr);
    }
    PreviewServices(const PreviewServices&) = delete;
    PreviewServices& operator=(const PreviewServices&) = delete;

    TLocalServerHook hook;
    std::unique_ptr<TTbConnection> main;
    std::shared_ptr<TDataRelatedMethodsContainer> methods;
};

QStringList localPreviewDatabases(TMySqlConnection& ALocal)
{
    const auto r = ALocal.query(QStringLiteral("SHOW DATABASES"));
    QStringList names;
    for (qsizetype i = 0; i < r->rowCount(); ++i)
        if (r->text(i, 0).startsWith(kAutoImportPreviewPrefix))
            names << r->text(i, 0);
    return names;
}

// The hidden preview profiles of the settings home as a new start reads
// them from its registry.
QStringList storedPreviewProfiles(tb::test::PrivateSettingsHome& AHome)
{
    AHome.restartSettings();
    QStringList profiles;
    ManagerSettings().GetConfigNames(profiles, true);
    return profiles.filter(kAutoImportPreviewPrefix);
}

}  // namespace

TEST(AutoImportKilledPreview, TheNextStartRemovesWhatItLeft)
{
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    QTemporaryDir serverFolder;
    ASSERT_TRUE(serverFolder.isValid());
    TLocalServerOptions options;
    options.baseFolder = serverFolder.path();
    TLocalServer server(options);
    server.start();
    TMySqlConnection local;
    local.connect(server.connectOptions());

    tb::test::ScratchDatabase shop(QStringLiteral("autoimpkill"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    TConfigItem* profile = ManagerSettings().AddConfigItem(kKilledPreviewProfile);
    tb::test::PointAtTestServer(profile, shop.name());
    profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    EndlessSupplierFile supplier;
    ASSERT_TRUE(supplier.IsValid());
    tb::autoimporttest::saveConfig(kKilledPreviewConfig, supplier.Url(), true, 1);
    const QMap<QString, QString> checksums = backuptest::tableChecksums(shop.connection());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kKilledPreviewServer, serverFolder.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral(
                "--gtest_filter=AutoImportKilledPreview.DISABLED_PreviewWaitingOnItsFile")});
    ASSERT_TRUE(child.waitForStarted(60000));
    // The import reads the supplier's file after the copy is made: from its
    // request on it waits for lines that never come.
    QDeadlineTimer deadline(240000);
    QStringList databases;
    QStringList profiles;
    bool saveAsked = false;
    while (!deadline.hasExpired() && child.state() == QProcess::Running) {
        const bool requested = supplier.Requested();
        databases = localPreviewDatabases(local);
        profiles = storedPreviewProfiles(home);
        if (requested && databases.size() == 1 && profiles == databases)
            break;
        if (requested && databases.size() == 1 && !saveAsked) {
            child.write("save\n");
            saveAsked = true;
        }
        child.waitForFinished(100);
    }
    const bool running = child.state() == QProcess::Running;
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(running) << output;
    ASSERT_TRUE(supplier.Requested()) << "the preview never asked for its file\n" << output;
    ASSERT_EQ(databases.size(), 1) << databases.join(u' ').toStdString() << '\n' << output;
    ASSERT_EQ(profiles, databases) << output;
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    // What the dead run left is there, and the shop is as it was.
    EXPECT_EQ(localPreviewDatabases(local), databases);
    EXPECT_EQ(storedPreviewProfiles(home), databases);
    EXPECT_EQ(backuptest::tableChecksums(shop.connection()), checksums);

    // The next start's module removes it and keeps the run's record.
    {
        PreviewServices services(server);
        TdmMainDataAutoImport module;
        ASSERT_TRUE(module.ReinitDataModule());
        EXPECT_TRUE(localPreviewDatabases(local).isEmpty())
            << localPreviewDatabases(local).join(u' ').toStdString();
        QStringList left;
        ManagerSettings().GetConfigNames(left, true);
        EXPECT_TRUE(left.contains(kKilledPreviewProfile));
        EXPECT_TRUE(left.filter(kAutoImportPreviewPrefix).isEmpty());
        const QList<TAutoImportRun> runs = module.Runs();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_TRUE(runs[0].Preview);
        EXPECT_EQ(runs[0].StoreName, kKilledPreviewConfig);
    }
    EXPECT_EQ(backuptest::tableChecksums(shop.connection()), checksums);
    local.close();
    server.stop();
}

// The killed run of the test above, started by it: a preview of the saved
// import on the profile of the settings home it was given, over the local
// server running on the folder it was given. It never ends by itself.
TEST(AutoImportKilledPreview, DISABLED_PreviewWaitingOnItsFile)
{
    if (qEnvironmentVariableIsEmpty(qPrintable(kKilledPreviewServer)))
        GTEST_SKIP() << "run by TheNextStartRemovesWhatItLeft";
    TLocalServerOptions options;
    options.baseFolder = qEnvironmentVariable(qPrintable(kKilledPreviewServer));
    TLocalServer server(options);
    server.start();
    // The server is the waiting test's: however this run ends, it ends at
    // once, so that the server is not stopped under that test.
    const TScopeExit leave([] {
        std::fflush(nullptr);
        std::_Exit(1);
    });
    PreviewServices services(server);
    ASSERT_TRUE(services.main->Connected());
    TdmMainDataAutoImport module;
    ASSERT_TRUE(module.ReinitDataModule());
    // The program stores its settings now and then while a preview runs
    // (another window, a recent action), and the hidden profile goes with
    // them: here once the test says the import waits on its file, when the
    // main thread touches no setting.
    TCustomManagerSettings& settings = ManagerSettings();
    std::thread saver([&settings] {
        std::string line;
        if (std::getline(std::cin, line))
            settings.SaveToRegistry();
    });
    saver.detach();
    QString log;
    const bool success = module.StartImport(kKilledPreviewConfig, true, log);
    std::fprintf(
        stderr, "the preview ended (%s): %s\n", success ? "success" : "failure", qPrintable(log));
}

}  // namespace tb
