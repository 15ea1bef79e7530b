// The worker-thread query on the test server: opened queries, executed
// change statements, repeated runs
// until terminated, a postponed start, and a private session made with
// every option of the store connection's.
#include "platform/PlatformTestSupport.h"
#include "support/ModelTestSupport.h"
#include "support/WaitUntil.h"

#include "model/TbThreadQuery.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Runs the worker-thread query against a shop database and watches it from outside. Each test sets
// the query or statements and the timing before the start, waits with a deadline, and then looks
// at the thread's error, its rows or the stored quantity. The fixture cuts the product table down
// to two rows with quantity 0, so product 1 shows what the updates did. For the reconnect test, a
// wrapper around the store keeps reporting a reconnect until its flag is cleared and counts the
// questions.
class ThreadQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(
            OpenCart::V3038, QStringLiteral("oc_"), QStringLiteral("Worker"));
        // The insert below gives two columns only; with an empty sql_mode any other required
        // column takes its implicit default instead of stopping the insert.
        shop->db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        shop->db.exec(QStringLiteral("DELETE FROM oc_product"));
        shop->db.exec(
            QStringLiteral("INSERT INTO oc_product (product_id, quantity) VALUES (1, 0), (2, 0)"));
    }
    // Reads through the shop's own handle, not the worker's session, so it shows what the worker
    // has really stored.
    int Quantity()
    {
        return shop->db
            .scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 1"))
            .toInt();
    }
    static TChangeStatements Statements(const QString& AScript)
    {
        return TypedChangeStatements(AScript, QStringLiteral("oc_"));
    }
    std::unique_ptr<Shop> shop;
};

// A store connection that is being re-established until told otherwise.
class ReconnectingStore final : public IStoreConnection {
public:
    explicit ReconnectingStore(IStoreConnection& AStore) : FStore(AStore) { }
    TMySqlConnection& Connection() override { return FStore.Connection(); }
    TDatabaseInfo& DatabaseInfo() override { return FStore.DatabaseInfo(); }
    TConfigItem* Profile() const override { return FStore.Profile(); }
    bool IsReconnecting() const override
    {
        // Runs on the worker's thread while the test reads the count, hence the atomic; it is
        // mutable because the interface declares this call const.
        ++asked;
        return reconnecting.load();
    }
    std::atomic<bool> reconnecting{true};
    mutable std::atomic<int> asked{0};  // how often the worker looked

private:
    // Not owned: the wrapped store must outlive this wrapper and the worker that uses it.
    IStoreConnection& FStore;
};

}  // namespace

TEST_F(ThreadQueryTest, TheWorkerWaitsWhileTheStoreConnectionReconnects)
{
    ReconnectingStore store(shop->store);
    TTbThreadQuery thread(store);
    thread.SetStatements(
        Statements(QStringLiteral("UPDATE oc_product SET quantity = 5 WHERE product_id = 1")));
    thread.SetQueryAction(qaExecute);
    thread.SetRunOnce(true);
    thread.SetInterval(10);
    thread.start();
    // The worker has found the store reconnecting a few times and still waits.
    ASSERT_TRUE(test::WaitUntil([&] { return store.asked >= 3; }));
    EXPECT_FALSE(thread.isFinished());
    // The thread being alive is not enough; the unchanged 0 shows that the update itself was held
    // back.
    EXPECT_EQ(Quantity(), 0);
    // Clearing the flag is all it takes to release the same worker: it runs its one update to 5
    // and ends, since it is set to run once.
    store.reconnecting = false;
    ASSERT_TRUE(thread.wait(QDeadlineTimer(10000)));
    EXPECT_EQ(Quantity(), 5);

    // Terminated while waiting: nothing runs.
    ReconnectingStore stuck(shop->store);
    TTbThreadQuery ended(stuck);
    // Without a WHERE clause this would also reach product 1, so the 5 left by the first half
    // proves that it did not run.
    ended.SetStatements(Statements(QStringLiteral("UPDATE oc_product SET quantity = 9")));
    ended.SetQueryAction(qaExecute);
    ended.start();
    // Waits for the first question, so that Terminate meets a worker that has already found the
    // store reconnecting and not one still starting up.
    ASSERT_TRUE(test::WaitUntil([&] { return stuck.asked >= 1; }));
    ended.Terminate();
    EXPECT_TRUE(ended.wait(QDeadlineTimer(2000)));
    EXPECT_EQ(Quantity(), 5);
}

TEST_F(ThreadQueryTest, AnOpenedQueryKeepsItsRowsForTheCaller)
{
    TTbThreadQuery thread(shop->store);
    // No query action is set here; the rows found below show that opening the query is the
    // default.
    thread.Query().SetSQL(QStringLiteral("SELECT product_id FROM oc_product ORDER BY product_id"));
    thread.SetRunOnce(true);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(10000)));
    EXPECT_EQ(thread.Error(), QString());
    // The rows are read only after the thread has ended, so the two threads do not use the data
    // set at the same time.
    ASSERT_TRUE(thread.Query().Active());
    EXPECT_EQ(thread.Query().DataSet().recordCount(), 2);
}

TEST_F(ThreadQueryTest, WithoutRunOnceTheActionRepeatsUntilTerminated)
{
    TTbThreadQuery thread(shop->store);
    // Each run adds 1, so the quantity counts the runs, and reaching 3 proves the repetition.
    thread.SetStatements(Statements(
        QStringLiteral("UPDATE oc_product SET quantity = quantity + 1 WHERE product_id = 1")));
    thread.SetQueryAction(qaExecute);
    thread.SetInterval(20);
    thread.start();
    test::WaitUntil([&] { return Quantity() >= 3; });
    // The result of the wait above is not checked; if it times out, this line fails and prints the
    // quantity reached.
    EXPECT_GE(Quantity(), 3);
    thread.Terminate();
    EXPECT_TRUE(thread.wait(QDeadlineTimer(2000)));
    // The worker may have run a few more times since the check above, so the final count is read
    // here and not taken to be 3.
    const int after = Quantity();  // the worker has ended: nothing writes after it
    EXPECT_EQ(thread.Error(), QString());

    // Terminated during the postponed start: the action never runs.
    TTbThreadQuery postponed(shop->store);
    postponed.SetStatements(Statements(QStringLiteral("UPDATE oc_product SET quantity = 100")));
    postponed.SetQueryAction(qaExecute);
    postponed.SetPostponedStart(true);
    // The long interval keeps the start pending when Terminate comes, so the short wait below
    // passes only if the delay can be interrupted.
    postponed.SetInterval(60000);
    postponed.start();
    ASSERT_TRUE(test::WaitUntil([&] { return postponed.isRunning(); }));
    postponed.Terminate();
    EXPECT_TRUE(postponed.wait(QDeadlineTimer(2000)));
    EXPECT_EQ(Quantity(), after);
}

TEST_F(ThreadQueryTest, ThePrivateSessionHasEveryOptionOfTheStoreConnection)
{
    // A verified TLS session over TCP: the worker's own session must be one too.
    TMySqlConnectOptions o = tb::test::mysqlOptions(true, shop->db.name());
    o.host = QStringLiteral("localhost");  // the name the test certificate carries
    o.charset = QStringLiteral("latin1");
    o.connectTimeout = 7;
    o.readTimeout = 30;
    o.compress = true;
    o.tls.enabled = true;
    o.tls.verifyServerCert = true;
    o.tls.ca = tb::test::testCaFile();
    o.tls.versions = QStringLiteral("TLSv1.2,TLSv1.3");
    TMySqlConnection own;
    own.connect(o);
    // Combines the new connection with the shop's database info and profile, so the worker has to
    // take its options from the connection itself to pass the checks below.
    TPlainStoreConnection store(own, shop->dbi, shop->profile);
    TTbThreadQuery thread(store);
    // The worker's session answers for itself: field 0 is its client character set, field 1 its
    // TLS cipher, which is empty on an unencrypted session.
    thread.Query().SetSQL(
        QStringLiteral("SELECT @@character_set_client, (SELECT VARIABLE_VALUE FROM "
                       "information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'Ssl_cipher')"));
    thread.SetRunOnce(true);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(10000)));
    ASSERT_EQ(thread.Error(), QString());
    const TMySqlConnectOptions& copy = thread.PrivateConnection().options();
    EXPECT_EQ(copy.host, o.host);
    EXPECT_EQ(copy.port, o.port);
    EXPECT_EQ(copy.user, o.user);
    EXPECT_EQ(copy.password, o.password);
    EXPECT_EQ(copy.database, o.database);
    EXPECT_EQ(copy.connectTimeout, 7u);
    EXPECT_EQ(copy.readTimeout, 30u);
    EXPECT_TRUE(copy.compress);
    EXPECT_TRUE(copy.tls.enabled);
    EXPECT_TRUE(copy.tls.verifyServerCert);
    EXPECT_EQ(copy.tls.ca, o.tls.ca);
    EXPECT_EQ(copy.tls.versions, o.tls.versions);
    EXPECT_EQ(thread.Query().DataSet().field(0).asString(), QStringLiteral("latin1"));
    EXPECT_FALSE(thread.Query().DataSet().field(1).asString().isEmpty())
        << "the worker's session is not encrypted";
    // The client's view and the server's must name the same cipher, which ties the encryption to
    // this private connection and not just to the copied options.
    EXPECT_EQ(thread.PrivateConnection().sslCipher(), thread.Query().DataSet().field(1).asString());
}

}  // namespace tb
