// The process-wide services of a run, owned by one object: the accessors
// reach what it owns while it lives, its end leaves the main log closed with
// nothing written after the closing lines and frees what the connection
// controller still holds, and a second run after the first (also one ended
// early, as TTbCore::Terminate ends it) starts with nothing of it left.
#include "app/AppSettings.h"
#include "app/CoreCommonUtils.h"
#include "app/CoreStartup.h"
#include "db/ConnectionController.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/ManagerSettings.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

class ProcessServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", (Home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + QStringLiteral("/data")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_DATA_HOME", OldData);
    }
    // The entries of a log file without their time stamps.
    static QStringList Entries(const QString& AFile)
    {
        QFile file(AFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression stamp(
            QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} - "));
        QStringList entries;
        for (QString line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
            line.remove(stamp);
            if (!line.isEmpty())
                entries << line;
        }
        return entries;
    }
    static TServiceContainers CommonUtilsOnly()
    {
        TServiceContainers services;
        services.commonUtils = std::make_shared<TCoreCommonUtilsMethods>();
        return services;
    }

    QTemporaryDir Home;
    QByteArray OldConfig;
    QByteArray OldData;
};

}  // namespace

TEST_F(ProcessServicesTest, ARunEndsWhatItOwnsInOrderAndTheNextOneStartsClean)
{
    const QString finalizing = GetAppExeName() + QStringLiteral(" finalizing...");
    QString logFile;
    {
        const TProcessServices services(&ProcessServicesTest::CommonUtilsOnly);
        // The program's own settings class, not a plain one made on first use.
        EXPECT_NE(dynamic_cast<TAppManagerSettings*>(&ManagerSettings()), nullptr);
        ManagerSettings().SetSettings(QStringLiteral("FeedbackEmail"), QStringLiteral("a@b.c"));
        ASSERT_TRUE(ManagerSettings().SaveToRegistry());
        WriteLog(QStringLiteral("first run"), QStringLiteral("Test"));
        EXPECT_TRUE(LogStr(QStringLiteral("through the service"), QStringLiteral("Test")));
        logFile = GetMainLog()->LogFileName();
        // Left to the controller: its end frees it (a leak fails the
        // sanitized run).
        (void)ConnectionController().CreateStoreDBConnection({}).release();
        ASSERT_EQ(ConnectionController().StoreDBConnectionList().Count(), 1);
    }
    const QStringList first = Entries(logFile);
    ASSERT_GE(first.size(), 4);
    EXPECT_EQ(first.at(first.size() - 2), finalizing);
    EXPECT_EQ(first.last(), LogAsteriskLine());
    EXPECT_LT(first.indexOf(QStringLiteral("[Test]: first run")),
        first.indexOf(QStringLiteral("[Test]: through the service")));
    // The service went with the run.
    EXPECT_EQ(CommonUtilsMethods(), nullptr);

    {
        const TProcessServices services;
        EXPECT_FALSE(ManagerSettingsAssigned());
        EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("FeedbackEmail")),
            QStringLiteral("a@b.c"));
        EXPECT_EQ(ConnectionController().StoreDBConnectionList().Count(), 0);
        EXPECT_FALSE(LogStr(QStringLiteral("no service in this run")));
        WriteLog(QStringLiteral("second run"), QStringLiteral("Test"));
        EXPECT_EQ(GetMainLog()->LogFileName(), logFile);
        // The early end; the object's own end then finds nothing left.
        TProcessServices::EndNow();
    }
    const QStringList both = Entries(logFile);
    ASSERT_GT(both.size(), first.size());
    const QStringList second = both.mid(first.size());
    ASSERT_GE(second.size(), 2);
    EXPECT_EQ(second.at(0), LogAsteriskLine());
    EXPECT_TRUE(second.at(1).startsWith(QStringLiteral("STARTING [")))
        << second.at(1).toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("[Test]: second run")));
    EXPECT_FALSE(second.contains(QStringLiteral("[Test]: no service in this run")));
    EXPECT_EQ(second.count(finalizing), 1);
    EXPECT_EQ(second.last(), LogAsteriskLine());
}

}  // namespace tb
