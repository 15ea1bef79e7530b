// What the connect-failure question says: the cause in its own words (the
// server's error of a real refused connect, the connection kind this program
// refuses, a data folder that cannot be written, a full disk), and the bridge
// hint only for bridge and cloud profiles.
#include "AppTestSupport.h"

#include "app/ShopCore.h"
#include "app/StartupChecks.h"
#include "db/ConnectionController.h"
#include "db/TbConnection.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "support/StoreConnectionTestSupport.h"

namespace tb {

using namespace tb::test;

namespace {

// Follows a failed connect from the error to the question shown to the user. The plain tests hand
// made-up errors and folder states to the functions that choose the cause, while the fixture's
// test makes real connect attempts with a profile and passes their exception text to the core. The
// current profile links the two halves: the connect helper reads its settings, and the question
// takes from it whether the bridge hint belongs. This constant is only the start of that hint, so
// it is searched for and not compared whole.
const QString kBridgeHint = QStringLiteral("If you are using bridge connection");

// The using declaration makes the inherited method public for the tests without changing what it
// does.
class StartupTestCore : public TOCCore {
public:
    using TTbCore::ConnectFailureQuestionText;
};

// The error a real connect attempt with the current profile ends with.
QString ConnectError()
{
    // The connection is built anew from the current profile on each call, so settings changed
    // between two calls take effect.
    auto connection =
        ConnectionController().CreateStoreDBConnection(ManagerSettings().CurrentConfigName());
    // Only the connect itself is guarded; an exception from creating the connection would leave
    // this function and fail the test.
    try {
        connection->Connect();
    } catch (const std::exception& E) {
        return ExceptionText(E);
    }
    // An empty text means that the connect succeeded.
    return {};
}

class StartupChecksTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Profile = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
        PointAtTestServer(Profile, QStringLiteral("whatever"));
        // ConnectError and the question both go by the current profile, so the new one has to be
        // made current.
        ManagerSettings().SetCurrentConfigName(Profile->Name());
    }
    TConfigItem* Profile = nullptr;
};

}  // namespace

TEST(StartupChecks, TheCauseComesFromTheFolderWhenThatExplainsTheFailure)
{
    // 50LL << 30 is 50 GiB, well clear of a full disk; the LL keeps the shift from overflowing an
    // int. In the last state, -1 stands for free space that could not be found out.
    const TDataFolderState fine{QStringLiteral("/data"), true, 50LL << 30};
    const TDataFolderState readOnly{QStringLiteral("/data"), false, 50LL << 30};
    const TDataFolderState full{QStringLiteral("/data"), true, 4096};
    const TDataFolderState unknown{QStringLiteral("/data"), true, -1};
    struct Case {
        QString error;
        TDataFolderState folder;
        QString cause;
    } cases[] = {
        {QStringLiteral("Access denied for user 'shop'@'localhost' (using password: YES)\n"), fine,
            QStringLiteral("Access denied for user 'shop'@'localhost' (using password: YES)")},
        {QStringLiteral("mariadbd ended at start"), readOnly,
            QStringLiteral("The data folder \"/data\" cannot be written: the program keeps its "
                           "settings, logs and local database server there.")},
        {QStringLiteral("mariadbd ended at start"), full,
            QStringLiteral("The disk of the data folder \"/data\" is full (4 KB free).")},
        {QStringLiteral("Disk full (/tmp/#sql_1.MAI); waiting for someone to free some space... "
                        "(errno: 28 \"No space left on device\")"),
            unknown, QStringLiteral("The disk of the data folder \"/data\" is full.")},
        {QString(), fine, QStringLiteral("The reason was not reported.")},
    };
    // An unwritable or full folder wins over the server's text, as with "mariadbd ended at start".
    // 4096 bytes are shown as 4 KB. With the free space unknown, the full disk is recognised from
    // the error text, and so no figure is given. Otherwise the error itself is the cause, without
    // its trailing line break.
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectFailureCause(c.error, c.folder), c.cause) << c.error.toStdString();
        const QString text = ConnectFailureText(c.error, false, c.folder);
        // Comparing the whole text also proves that nothing, the bridge hint included, is added
        // for a direct connection.
        EXPECT_EQ(text, QStringLiteral("Unable to connect to database.\n") + c.cause + u'\n');
        EXPECT_TRUE(ConnectFailureText(c.error, true, c.folder).contains(kBridgeHint));
    }
}

TEST(StartupChecks, AFolderThatCannotBeMadeIsNotWritable)
{
    QTemporaryDir dir;
    // No folder can be made below a regular file, whatever rights the user has, so this fails the
    // same way even for an administrator.
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(DataFolderState(file + QStringLiteral("/data")).Writable);
    const TDataFolderState state = DataFolderState(dir.path());
    EXPECT_TRUE(state.Writable);
    EXPECT_GT(state.FreeBytes, 0);
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).contains(QStringLiteral("file")));
    // Hidden files are counted too, so anything the check wrote to try out the folder must be gone
    // again, even under a name starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "the probe stays";
}

TEST_F(StartupChecksTest, TheQuestionNamesTheRealCauseOfARefusedConnect)
{
    StartupTestCore core;
    // Nothing listens on that port: the client library's own text.
    Profile->SetIntegerSettings(QStringLiteral("DatabasePort"), 1);
    const QString refused = ConnectError();
    // An empty text is contained in every string, so without this the check below would pass after
    // a connect that succeeded.
    ASSERT_FALSE(refused.isEmpty());
    QString text = core.ConnectFailureQuestionText(refused);
    EXPECT_TRUE(text.contains(refused.trimmed())) << text.toStdString();
    EXPECT_FALSE(text.contains(kBridgeHint)) << "a direct profile has no bridge";

    // Wrong password: the server's own refusal.
    PointAtTestServer(Profile, QStringLiteral("whatever"));
    // The call before has put the profile back on the test server, so the password is the only
    // thing wrong.
    Profile->SetSettings(QStringLiteral("DatabasePassword"), QStringLiteral("not-the-password"));
    const QString denied = ConnectError();
    EXPECT_TRUE(denied.contains(QStringLiteral("Access denied"))) << denied.toStdString();
    EXPECT_TRUE(core.ConnectFailureQuestionText(denied).contains(denied.trimmed()));

    // The HTTP tunnel kind, which this program refuses.
    PointAtTestServer(Profile, QStringLiteral("whatever"), TDatabaseConnectionType::dctTunnel);
    const QString tunnel = ConnectError();
    EXPECT_TRUE(tunnel.contains(QStringLiteral("HTTP tunnel"))) << tunnel.toStdString();
    EXPECT_TRUE(core.ConnectFailureQuestionText(tunnel).contains(tunnel.trimmed()));

    // A bridge profile gets the hint.
    Profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctBridge);
    // No connect is needed here: the hint depends on the profile's connection kind and not on the
    // error, so any text will do.
    EXPECT_TRUE(core.ConnectFailureQuestionText(QStringLiteral("x")).contains(kBridgeHint));
}

}  // namespace tb
