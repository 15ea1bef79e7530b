// The data side of the application services on the core's main connection
// against the test server: custom SQL on the main and on a foreign
// connection, the next free id, the monitor switch and the last
// statements, a dataset opened after the server killed the session, the
// bridge exchange refused on a direct profile and the HTTP proxy of the
// profile; and what each operation does while there is no main connection.
#include "AppTestSupport.h"

#include "app/DataRelatedMethods.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "app/TbMainConnection.h"
#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "platform/curl/KqHTTP.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ConfigItem.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

namespace tb {

using namespace tb::test;

namespace {

// Creates the shop objects at once and opens up the wrapped main connection to the tests. Main()
// dereferences the core's pointer and casts it unchecked, so the tests call
// ReconnectMainConnection before using it.
class DataTestCore : public TOCCore {
public:
    DataTestCore() { CreateShopObjects(); }
    TTbConnection& Main()
    {
        return static_cast<TTbMainConnection&>(*GetMainConnection()).Connection();
    }
};

class DataRelatedMethodsTest : public AppTest {
protected:
    // The order matters: the base prepares the settings first, the shop must exist before the
    // profile is pointed at its name, and the profile is made current last because the tests
    // reconnect without naming one.
    void SetUp() override
    {
        AppTest::SetUp();
        Shop.loadOpenCart(OpenCart::V3038);
        Profile = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
        PointAtTestServer(Profile, Shop.name());
        ManagerSettings().SetCurrentConfigName(Profile->Name());
    }
    void TearDown() override
    {
        // The handlers are cleared through a static call and not through a test's core, so they
        // are dropped here, before the base takes down the rest.
        TReconnectHandlers::Clear();
        AppTest::TearDown();
    }
    // The container as the windowed program makes it: reads go through the
    // core's loss handling.
    std::unique_ptr<TDataRelatedMethodsContainer> ContainerOn(DataTestCore& ACore)
    {
        TMainConnectionAccess access;
        // Both functions hold the core by reference, so the container must not be used after the
        // core is gone. The tests declare the core first, which destroys it last.
        access.Connection = [&ACore] { return &ACore.Main(); };
        access.RunRead = [&ACore](const std::function<void()>& ARead) { ACore.RunRead(ARead); };
        return std::make_unique<TDataRelatedMethodsContainer>(access);
    }
    void KillSession(TTbConnection& AConnection)
    {
        // The session is ended from a second connection by its server thread id. The connection
        // object under test is not told, and meets the loss only when it next talks to the server.
        RawConnection root;
        root.exec(QStringLiteral("KILL %1").arg(AConnection.Connection().threadId()));
    }

    ScratchDatabase Shop{QStringLiteral("datamethods")};
    TConfigItem* Profile = nullptr;
};

}  // namespace

TEST_F(DataRelatedMethodsTest, CustomSqlAndTheNextIdRunOnTheMainConnectionWithTheProfilePrefix)
{
    DataTestCore core;
    core.ReconnectMainConnection({});
    auto data = ContainerOn(core);
    EXPECT_EQ(data->GetMainDataConnection(), &core.Main().Connection());

    // Expected values are read through the scratch database with the oc_ prefix written out, so
    // they do not depend on the prefix expansion being tested.
    const int languages = Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_language")).toInt();
    EXPECT_EQ(
        data->GetCustomSQLResult(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/language"), nullptr)
            .toInt(),
        languages);
    // No row on a store connection reads as Null, not as -1.
    const QVariant none = data->GetCustomSQLResult(
        QStringLiteral("SELECT language_id FROM /*PREFIX*/language WHERE 1 = 0"), nullptr);
    EXPECT_TRUE(none.isNull());
    EXPECT_NE(none, QVariant(-1));

    // The update has no WHERE, so the returned row count must equal the number of languages. The
    // MIN read below confirms that no row kept a lower value.
    EXPECT_EQ(data->ExecCustomSQL(
                  QStringLiteral("UPDATE /*PREFIX*/language SET sort_order = 99"), nullptr),
        languages);
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT MIN(sort_order) FROM oc_language")).toInt(), 99);

    const int maxProduct =
        Shop.scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt();
    // The table is passed without its prefix, and the result is the highest id plus one.
    EXPECT_EQ(data->GetMaxID(QStringLiteral("product"), QStringLiteral("product_id"), {}),
        maxProduct + 1);
    // MAX over an empty table is NULL, and the next free id must then be 1 rather than an error.
    Shop.exec(QStringLiteral("CREATE TABLE oc_tb_empty (id INT)"));
    EXPECT_EQ(data->GetMaxID(QStringLiteral("tb_empty"), QStringLiteral("id"), {}), 1);
    // The last statements, newest first.
    const QStringList last = data->GetLastSQLsString().split(QStringLiteral("\r\n"));
    // The tb_empty call ran last and so comes first, with the product call behind it. value()
    // gives an empty string for a missing entry, so a short list fails the check instead of
    // crashing.
    EXPECT_TRUE(last.value(0).contains(QStringLiteral("MAX(`id`)"))) << last.value(0).toStdString();
    EXPECT_TRUE(last.value(1).contains(QStringLiteral("MAX(`product_id`)")))
        << last.value(1).toStdString();
    // The table name is a name, never SQL of its own.
    EXPECT_THROW(data->GetMaxID(QStringLiteral("product` WHERE 1; DROP TABLE oc_language; --"),
                     QStringLiteral("product_id"), {}),
        std::exception);
    // The table can still be counted, which shows that the DROP inside the passed name was not
    // run.
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_language")).toInt(), languages);
}

TEST_F(DataRelatedMethodsTest, AForeignConnectionExpandsTheCommonPrefixAndReadsMinusOneWithoutARow)
{
    DataTestCore core;
    core.ReconnectMainConnection({});
    auto data = ContainerOn(core);
    // This is a bare connection of its own, unknown to the core, so the prefix cannot come from
    // the main connection and is taken from the profile setting set below.
    TMySqlConnection foreign;
    TMySqlConnectOptions options = mysqlOptions();
    options.database = Shop.name();
    foreign.connect(options);
    // The blanks around the prefix are deliberate: the query finds oc_language only if the value
    // is trimmed before it is put in.
    Profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral(" oc_ "));

    EXPECT_EQ(data->GetCustomSQLResult(
                      QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/language"), &foreign)
                  .toInt(),
        Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_language")).toInt());
    // The same empty result reads as Null on the main connection, so a caller has to know which
    // kind of connection it asked before testing for "no row".
    EXPECT_EQ(data->GetCustomSQLResult(
                  QStringLiteral("SELECT 1 FROM /*PREFIX*/language WHERE 1 = 0"), &foreign),
        QVariant(-1));
    // No language has this id, so the result is a plain 0 affected rows, which differs from the -1
    // that a read without a row gives.
    EXPECT_EQ(
        data->ExecCustomSQL(
            QStringLiteral("DELETE FROM /*PREFIX*/language WHERE language_id = -5"), &foreign),
        0);
}

TEST_F(DataRelatedMethodsTest, ADatasetOpensAfterTheServerKilledTheSession)
{
    DataTestCore core;
    core.ReconnectMainConnection({});
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM oc_product");
    const int products = Shop.scalar(sql).toInt();

    // Through the core's loss handling, and through the container's own
    // reconnect (a run without the windowed core).
    TMainConnectionAccess plain;
    // RunRead is left unset here, which makes the container recover the lost session by itself.
    plain.Connection = [&core] { return &core.Main(); };
    // The order is relied on further down, where containers[1], the one without RunRead, is given
    // the write.
    const std::unique_ptr<TDataRelatedMethodsContainer> containers[] = {
        ContainerOn(core), std::make_unique<TDataRelatedMethodsContainer>(plain)};
    for (const auto& data : containers) {
        // The session is killed before the open, so the first statement of the dataset already
        // runs into the lost link.
        KillSession(core.Main());
        TMyQuery query;
        query.SetSQL(sql);
        data->SafeOpenDataSet(&query);
        ASSERT_TRUE(query.Active());
        EXPECT_EQ(query.DataSet().value(0, 0).toInt(), products);

        // A second kill is needed because the open has just restored the session; without it the
        // refresh would run on a healthy link and test nothing.
        KillSession(core.Main());
        data->SafeRefreshDataSet(&query);
        ASSERT_TRUE(query.Active());
        // An ordinary call afterwards shows that the main connection itself is usable again and
        // not only the dataset.
        EXPECT_EQ(data->GetMaxID(QStringLiteral("language"), QStringLiteral("language_id"), {}),
            Shop.scalar(QStringLiteral("SELECT MAX(language_id) + 1 FROM oc_language")).toInt());
    }
    // A write is not repeated: its outcome is unknown after a lost link.
    KillSession(core.Main());
    TMyQuery write;
    write.SetSQL(QStringLiteral("UPDATE oc_language SET sort_order = 5"));
    EXPECT_THROW(containers[1]->SafeExecSQL(&write), std::exception);
}

TEST_F(DataRelatedMethodsTest, TheMonitorSwitchNeverGoesBelowZero)
{
    DataTestCore core;
    core.ReconnectMainConnection({});
    auto data = ContainerOn(core);
    data->DeactivateMonitor();
    data->DeactivateMonitor();
    EXPECT_EQ(core.Main().IgnoreSQLMonitorCount(), 2);
    // Two deactivations are undone by three activations: the counter goes 2, 1, 0 and then stays
    // at 0.
    for (int i = 0; i < 3; ++i)
        data->ActivateMonitor();
    EXPECT_EQ(core.Main().IgnoreSQLMonitorCount(), 0);
    // Had the surplus activation been stored as -1, this deactivation would only bring the counter
    // back to 0 and the monitor would not be switched off.
    data->DeactivateMonitor();
    EXPECT_EQ(core.Main().IgnoreSQLMonitorCount(), 1);
}

TEST_F(DataRelatedMethodsTest, WithoutAMainConnectionEachOperationSaysSo)
{
    // Neither function is set in this access, so the container has to check for that before
    // calling them.
    TDataRelatedMethodsContainer data(TMainConnectionAccess{});
    EXPECT_EQ(data.GetMainDataConnection(), nullptr);
    // Without a connection there are two outcomes: this read, the connection getter and the
    // statement list return an empty or fallback value, while the id, the write and opening a
    // dataset throw.
    EXPECT_EQ(data.GetCustomSQLResult(QStringLiteral("SELECT 1"), nullptr), QVariant(-1));
    EXPECT_EQ(data.GetLastSQLsString(), QString());
    try {
        data.GetMaxID(QStringLiteral("product"), QStringLiteral("product_id"), {});
        // Without this line a call that does not throw would pass the test unnoticed, as the text
        // is checked only in the handler.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& E) {
        EXPECT_EQ(ExceptionText(E), QStringLiteral("There is no main database connection"));
    }
    EXPECT_THROW(data.ExecCustomSQL(QStringLiteral("SELECT 1"), nullptr), tb::Exception);
    TMyQuery query;
    query.SetSQL(QStringLiteral("SELECT 1"));
    EXPECT_THROW(data.SafeOpenDataSet(&query), tb::Exception);
    data.ActivateMonitor();  // nothing to switch: no error
    data.DeactivateMonitor();
}

TEST_F(DataRelatedMethodsTest, TheBridgeExchangeIsRefusedOnADirectProfile)
{
    DataTestCore core;
    core.ReconnectMainConnection({});
    // The text starts non-empty to show that the refusal replaces the log and does not append to
    // it.
    QString log = QStringLiteral("old");
    EXPECT_FALSE(GetDataFromWeb(&core.Main(), log));
    EXPECT_EQ(log, QStringLiteral("Bridge Not Enabled"));
    EXPECT_FALSE(PostChangesToWeb(&core.Main(), log));
    // The two directions word the refusal differently, "Not Enabled" against "not enabled", and
    // the comparison is case-sensitive.
    EXPECT_EQ(log, QStringLiteral("Bridge not enabled"));
    // A null connection ends in the same refusal, so it must be checked before it is used.
    EXPECT_FALSE(PostChangesToWeb(nullptr, log));
    EXPECT_EQ(log, QStringLiteral("Bridge not enabled"));
}

TEST_F(DataRelatedMethodsTest, TheHttpClientGetsTheDefaultsAndTheProfileProxy)
{
    TProxySettings proxy;
    proxy.Using = true;
    proxy.Server = QStringLiteral("proxy.example");
    proxy.Port = 3128;
    proxy.Username = QStringLiteral("u");
    proxy.Password = QStringLiteral("p");
    Profile->SetHTTPProxySettings(proxy);
    TKqHTTP http;
    // Only the client is passed in, so the proxy has to come from the current profile, which SetUp
    // selected. No database connection is made in this test.
    SetHttpProxyParams(http);
    EXPECT_TRUE(http.Proxy().Using);
    EXPECT_EQ(http.Proxy().Server, QStringLiteral("proxy.example"));
    EXPECT_EQ(http.Proxy().Port, 3128);
    EXPECT_EQ(http.Proxy().Username, QStringLiteral("u"));
    EXPECT_EQ(http.Proxy().Password, QStringLiteral("p"));
}

}  // namespace tb
