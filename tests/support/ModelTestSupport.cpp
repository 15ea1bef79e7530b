#include "ModelTestSupport.h"

#include "db/ConnectionController.h"
#include "foundation/Log.h"
#include "platform/PlatformTestSupport.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tb::modeltest {

namespace {

QTemporaryDir& PrivateFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Tests that watch the statements put a monitor hook of their own in the
// place of the connection controller's, and remove it when done: the store
// connections of every later test of the program would go uncaptured. Each
// test starts with a controller made afresh (its hook installed), unless
// store connections of an earlier test are still registered.
class FreshConnectionController : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (ConnectionController().StoreDBConnectionList().Count() != 0)
            return;
        Controller.reset();
        Controller = std::make_unique<TConnectionController>();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        // A controller frees the connections still registered, which their
        // makers own: with some left it stays to the process's end.
        if (Controller && Controller->StoreDBConnectionList().Count() != 0)
            (void)Controller.release();
        Controller.reset();
    }
    std::unique_ptr<TConnectionController> Controller;
};

const bool kFreshConnectionController = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshConnectionController);
    return true;
}();

// The settings and logs of the model tests' private folder, made afresh when
// that folder becomes the home again; kept to the process's end.
struct ModelTestHome {
    std::optional<TManagerSettingsSlot> settings;
    std::optional<TProcessLogs> logs;
};

ModelTestHome& TheModelTestHome()
{
    static auto* home = new ModelTestHome;
    return *home;
}

}  // namespace

TCustomManagerSettings& TestSettings()
{
    // Other fixtures of the same test program (the window tests' private
    // folder, a store connection test's settings home) point the settings
    // home elsewhere for a test, with settings and logs of their own: the
    // manager is asked for on every call, never kept, and when this folder
    // comes back as the home its settings and logs are made afresh.
    const QString dir = PrivateFolder().path();
    const QByteArray config = (dir + QStringLiteral("/config")).toUtf8();
    const QByteArray data = (dir + QStringLiteral("/data")).toUtf8();
    if (qgetenv("XDG_CONFIG_HOME") != config || qgetenv("XDG_DATA_HOME") != data) {
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", data);
        TheModelTestHome().settings.emplace();
        TheModelTestHome().logs.emplace();
    }
    return ManagerSettings();
}

TConfigItem* TestProfile(const QString& AName)
{
    TCustomManagerSettings& settings = TestSettings();
    if (TConfigItem* item = settings.FindConfigItemByName(AName))
        return item;
    return settings.AddConfigItem(AName);
}

LogCapture::LogCapture()
{
    TestSettings();  // the log goes to the private data folder
    WriteLog(QStringLiteral("capture starts"));
    FFile = GetMainLog()->LogFileName();
    if (!FFile.startsWith(PrivateFolder().path() + QLatin1Char('/')) || !QFileInfo::exists(FFile)) {
        // Opened while another test's folder was the data folder: its file
        // went with that folder.
        TheModelTestHome().logs.emplace();
        WriteLog(QStringLiteral("capture starts"));
        FFile = GetMainLog()->LogFileName();
    }
    FStart = QFileInfo(FFile).size();
}

QStringList LogCapture::Lines(const QString& AMethodName) const
{
    QFile file(FFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(FStart);
    const QString marker = QLatin1Char('[') + AMethodName + QStringLiteral("]: ");
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            lines.append(line.mid(at + marker.size()));
    }
    return lines;
}

Shop::Shop(tb::test::OpenCart AVersion, const QString& APrefix, const QString& AProfile)
    : prefix(APrefix), profile(TestProfile(AProfile)), store(connection, dbi, profile)
{
    db.loadOpenCart(AVersion, APrefix);
    connection.connect(tb::test::mysqlOptions(false, db.name()));
    profile->SetSettings(QStringLiteral("CommonTablePrefix"), APrefix);
    Reinitialize();
}

void Shop::Reinitialize()
{
    if (store.Profile())
        store.Profile()->SetSettings(QStringLiteral("CommonTablePrefix"), prefix);
    dbi.RefreshDatabaseInfoFromSchema(connection, prefix);
    ci.Initialize(store);
}

void Shop::SwitchTo(tb::test::ScratchDatabase& ADatabase, const QString& APrefix)
{
    prefix = APrefix;
    connection.close();
    connection.connect(tb::test::mysqlOptions(false, ADatabase.name()));
    Reinitialize();
}

}  // namespace tb::modeltest
