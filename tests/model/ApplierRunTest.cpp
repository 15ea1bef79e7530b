// Change scripts run on the test server: on the caller's connection and on a
// worker thread's own session, a failing statement named with what stayed,
// transactions where every written table supports them, and the failures of
// the worker reaching the caller as text.
#include "ChangeStatementPrinter.h"
#include "ProductEditTestModels.h"
#include "platform/PlatformTestSupport.h"
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "model/ChangeScriptRunner.h"
#include "model/SharedApplierBase.h"
#include "model/TbThreadQuery.h"
#include "platform/localserver/LocalServer.h"
#include "platform/mysql/MySqlMonitor.h"
#include "settings/ConnectionConversions.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// The two good statements write different tables, so a test can see for each table whether its
// change stayed. The prefix macro is left in, so the applier has to expand it.
const QString kGood1 =
    QStringLiteral("UPDATE `/*PREFIX*/product` SET model = 'A' WHERE product_id = 1");
// Fails on the server because the column does not exist; the tests look for the column's name in
// the error text.
const QString kBad = QStringLiteral("UPDATE `/*PREFIX*/product` SET no_such_column = 1");
const QString kGood2 =
    QStringLiteral("UPDATE `/*PREFIX*/product_description` SET name = 'B' WHERE product_id = 1");

// Runs each test on both shop fixtures. shop->db prepares the tables and reads the results, while
// the code under test writes through shop->store or shop->connection.
class ApplierRunTest : public ::testing::TestWithParam<OpenCart> {
protected:
    // Some tests call this again to start a case from a fresh shop. Such a call replaces both the
    // shop and the applier, so pointers or references into the old ones must not be kept.
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam(), QStringLiteral("oc_"), QStringLiteral("Applier"));
        shop->profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
        auto& db = shop->db;
        // An empty mode switches strict checking off, so the short INSERTs below may leave out
        // columns that have no default.
        db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        db.exec(QStringLiteral("DELETE FROM oc_product"));
        db.exec(QStringLiteral("DELETE FROM oc_product_description"));
        // Product 2 gets no description below, so a join of the two tables matches product 1
        // alone.
        db.exec(QStringLiteral(
            "INSERT INTO oc_product (product_id, model) VALUES (1, 'M1'), (2, 'M2')"));
        db.exec(QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, name) "
                               "VALUES (1, 1, 'N1')"));
        FixSQLModeIfNeed(shop->connection, true);
        applier = std::make_unique<TSharedApplierBase>(shop->store, QStringLiteral("oc_"));
    }
    void TearDown() override
    {
        // Puts back the type that SetUp chose, since some tests switch the profile to a bridge or
        // a tunnel.
        shop->profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
    }

    // Puts the state of both tables into one text: the models in id order, a bar, then the names,
    // so a fresh shop reads M1,M2|N1. If either table were empty, its part would be NULL, CONCAT
    // would make the whole result NULL, and the text would be empty.
    QString Rows()
    {
        return shop->db
            .scalar(QStringLiteral("SELECT CONCAT((SELECT GROUP_CONCAT(model ORDER BY product_id) "
                                   "FROM oc_product), '|', (SELECT GROUP_CONCAT(name) FROM "
                                   "oc_product_description))"))
            .toString();
    }
    // ALTER TABLE converts the table and keeps its rows. The engines of the written tables decide
    // whether a script can be rolled back.
    void SetEngine(const char* ATable, const char* AEngine)
    {
        shop->db.exec(QStringLiteral("ALTER TABLE %1 ENGINE=%2")
                          .arg(QLatin1String(ATable), QLatin1String(AEngine)));
    }
    static QString Script(const QStringList& AStatements) { return AStatements.join(u';'); }
    // Goes through the splitter, so that a test can give RunChangeScript the typed form with the
    // prefix already expanded.
    static TChangeStatements Typed(const QStringList& AStatements)
    {
        return TypedChangeStatements(Script(AStatements), QStringLiteral("oc_"));
    }

    std::unique_ptr<Shop> shop;
    // Built on shop->store, so it is declared after shop and destroyed before it.
    std::unique_ptr<TSharedApplierBase> applier;
};

// Each case runs two good statements and then a bad one. With InnoDB for both tables and no bridge
// everything is undone; otherwise the first two changes stay. The error's flag, its text and the
// rows must all agree on which of the two happened.
TEST_P(ApplierRunTest, AFailingStatementIsNamedAndTransactionalTablesRollBack)
{
    struct Case {
        const char* productEngine;
        const char* descriptionEngine;
        bool bridgeProfile;
        bool rolledBack;
    } cases[] = {
        {"MyISAM", "MyISAM", false, false},  // the fixtures' engine: no transaction
        {"InnoDB", "MyISAM", false, false},  // one table without transactions
        {"InnoDB", "InnoDB", false, true},
        // Captured statements would reach the shop even after a rollback.
        {"InnoDB", "InnoDB", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.productEngine) + "/" + c.descriptionEngine
            + (c.bridgeProfile ? " bridge" : ""));
        // A case without a rollback leaves A and B behind, so each case starts with a new shop.
        SetUp();
        SetEngine("oc_product", c.productEngine);
        SetEngine("oc_product_description", c.descriptionEngine);
        if (c.bridgeProfile)
            shop->profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctBridge);
        try {
            applier->ExecuteSQL(Script({kGood1, kGood2, kBad}));
            ADD_FAILURE() << "the script ran";
        } catch (const ESqlScriptError& e) {
            // The error counts statements from 1, so the last of three is 3.
            EXPECT_EQ(e.FailedStatement(), 3);
            EXPECT_EQ(e.StatementCount(), 3);
            EXPECT_EQ(e.RolledBack(), c.rolledBack);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Statement 3 of 3 failed: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_column")));
            EXPECT_TRUE(e.message().contains(c.rolledBack
                    ? QStringLiteral("rolled back")
                    : QStringLiteral("The 2 statement(s) before it were applied")));
        }
        // kGood1 turns M1 into A and kGood2 turns N1 into B; neither touches product 2.
        EXPECT_EQ(Rows(), c.rolledBack ? QStringLiteral("M1,M2|N1") : QStringLiteral("A,M2|B"));
        TearDown();
    }
}

// The seventh of ten statements fails. The batch size must change neither the number reported nor
// what stays: 6 increments without a transaction, 0 with one.
TEST_P(ApplierRunTest, TheFailingStatementIsFoundAcrossBatches)
{
    const QString plusOne =
        QStringLiteral("UPDATE oc_product SET quantity = quantity + 1 WHERE product_id = 1");
    QStringList statements;
    // i counts from 0, so 6 is statement 7.
    for (int i = 0; i < 10; ++i)
        statements.append(i == 6 ? QStringLiteral("UPDATE oc_product SET nothing = 1") : plusOne);
    // With 4 in a batch, the batches hold statements 1 to 4, 5 to 8 and 9 to 10. The failure is
    // then the third in its batch, yet it has to be reported by its place in the whole script.
    // With 500, all ten fit into one batch.
    struct Case {
        const char* engine;
        int perBatch;
        bool captured;
        int quantity;  // what stays
    } cases[] = {
        {"MyISAM", 4, false, 6}, {"MyISAM", 500, false, 6}, {"InnoDB", 4, false, 0},
        {"InnoDB", 3, true, 6},  // captured: each by itself, no transaction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + std::to_string(c.perBatch));
        SetEngine("oc_product", c.engine);
        shop->db.exec(QStringLiteral("UPDATE oc_product SET quantity = 0"));
        TChangeScriptOptions options;
        options.statementsPerBatch = c.perBatch;
        options.captured = c.captured;
        try {
            RunChangeScript(shop->connection, Typed(statements), options);
            ADD_FAILURE() << "the script ran";
        } catch (const ESqlScriptError& e) {
            EXPECT_EQ(e.FailedStatement(), 7);
            EXPECT_TRUE(e.message().contains(QStringLiteral("nothing")))
                << e.message().toStdString();
        }
        EXPECT_EQ(
            shop->db.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 1"))
                .toInt(),
            c.quantity);
        // The same options then run a correct script on the same connection, so the failed run
        // must have left it usable. Each update changes one row, so the row count and the quantity
        // are both 10.
        statements[6] = plusOne;
        shop->db.exec(QStringLiteral("UPDATE oc_product SET quantity = 0"));
        EXPECT_EQ(RunChangeScript(shop->connection, Typed(statements), options), 10);
        EXPECT_EQ(
            shop->db.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 1"))
                .toInt(),
            10);
        // The list is shared by all cases, so the bad statement goes back in for the next one.
        statements[6] = QStringLiteral("UPDATE oc_product SET nothing = 1");
    }
}

TEST_P(ApplierRunTest, ScriptsThatSucceedReportTheirRows)
{
    SetEngine("oc_product", "InnoDB");
    // Whitespace alone holds no statement, and -1 sets that apart from a count of changed rows.
    EXPECT_EQ(applier->ExecuteSQL(QStringLiteral("  \n ")), -1);
    // The result is the sum over the script: 1 row for kGood1, then 2 more, since the A just
    // written and M2 both become C.
    EXPECT_EQ(applier->ExecuteSQL(Script({kGood1,
                  QStringLiteral(
                      "UPDATE `/*PREFIX*/product` SET model = 'C' WHERE product_id IN (1, 2)")})),
        3);
    EXPECT_EQ(Rows(), QStringLiteral("C,C|N1"));
    // A value that reads like the prefix macro stays as typed.
    const QString typed = QStringLiteral("it's /*PREFIX*/ ; here");
    // The text holds a quote, the macro and a semicolon. It has to be escaped, and neither the
    // splitting nor the macro's expansion may reach into it.
    EXPECT_EQ(applier->Apply({TDataChangeItem{TUpdateKind::ukModify, QStringLiteral("product"),
                  {TDataChangeID::Create(QStringLiteral("product_id"), 2, OneIdCondition())},
                  {TFieldChange::Create(QStringLiteral("model"), QStringLiteral("C"), typed)}}}),
        1);
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 2")),
        QVariant(typed));
}

TEST_P(ApplierRunTest, AStatementThatEndsInALineCommentRunsInABatch)
{
    // The splitter keeps a comment that stands before the ";": the batch must
    // not let the comment swallow what follows the statement.
    const TChangeStatements statements = TypedChangeStatements(
        QStringLiteral(
            "UPDATE oc_product SET quantity = quantity + 1 WHERE product_id = 1 -- one more\n;\n"
            "UPDATE oc_product SET quantity = quantity + 1 WHERE product_id = 1 # and again\n;\n"
            "UPDATE oc_product SET quantity = quantity + 1 WHERE product_id = 1 -- the last"),
        QStringLiteral("oc_"));
    // A comment before the semicolon belongs to its statement and is not counted as one of its
    // own.
    ASSERT_EQ(statements.size(), 3);
    // The two engines cover a script without a transaction and one that can run in a transaction.
    for (const char* engine : {"MyISAM", "InnoDB"}) {
        SCOPED_TRACE(engine);
        SetEngine("oc_product", engine);
        shop->db.exec(QStringLiteral("UPDATE oc_product SET quantity = 0"));
        // A comment that swallowed the next statement would leave fewer than 3 changed rows. The
        // quantity read below shows the same from the table's side.
        EXPECT_EQ(RunChangeScript(shop->connection, statements), 3);
        EXPECT_EQ(
            shop->db.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 1"))
                .toInt(),
            3);
    }
}

TEST_P(ApplierRunTest, AStatementThatWritesTwoTablesIsNoReasonToTrustARollback)
{
    // The product table rolls back, the description table does not: a
    // statement that writes both must keep the script out of a transaction,
    // or the error would say nothing stayed while the description changed.
    const QStringList twoTables = {
        QStringLiteral("UPDATE oc_product p JOIN oc_product_description d ON d.product_id = "
                       "p.product_id SET p.model = 'A', d.name = 'B'"),
        QStringLiteral("UPDATE oc_product, oc_product_description SET oc_product.model = 'A', "
                       "oc_product_description.name = 'B' WHERE oc_product.product_id = 1 AND "
                       "oc_product_description.product_id = 1"),
        QStringLiteral("UPDATE oc_product LEFT JOIN oc_product_description d USING (product_id) "
                       "SET oc_product.model = 'A', d.name = 'B' WHERE oc_product.product_id = 1"),
    };
    // The spellings are a JOIN with aliases, a comma list, and a LEFT JOIN with USING. Each has to
    // be recognized as writing more than one table.
    for (const QString& statement : twoTables) {
        SCOPED_TRACE(statement.toStdString());
        SetUp();
        SetEngine("oc_product", "InnoDB");
        SetEngine("oc_product_description", "MyISAM");
        try {
            applier->ExecuteSQL(Script({statement, kBad}));
            ADD_FAILURE() << "the script ran";
        } catch (const ESqlScriptError& e) {
            EXPECT_EQ(e.FailedStatement(), 2);
            EXPECT_FALSE(e.RolledBack());
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("The 1 statement(s) before it were applied")))
                << e.message().toStdString();
        }
        // Only product 1 has a description, so even the first statement, which has no WHERE,
        // leaves M2 alone. Both changes stay, as the error text says.
        EXPECT_EQ(Rows(), QStringLiteral("A,M2|B"));
        TearDown();
    }
    // One table under an alias is still one table.
    SetUp();
    // The description table keeps the fixture's engine, which has no transactions. That does not
    // matter here, because the script writes oc_product alone.
    SetEngine("oc_product", "InnoDB");
    try {
        applier->ExecuteSQL(Script(
            {QStringLiteral("UPDATE oc_product AS p SET p.model = 'A' WHERE p.product_id = 1"),
                kBad}));
        ADD_FAILURE() << "the script ran";
    } catch (const ESqlScriptError& e) {
        EXPECT_TRUE(e.RolledBack());
    }
    EXPECT_EQ(Rows(), QStringLiteral("M1,M2|N1"));
}

TEST_P(ApplierRunTest, AGuardedPostRunsInATransactionWhereEveryTableHasOne)
{
    // The guard reads the table it names and writes nothing: the tables the
    // items name, the guard's among them, decide the transaction.
    const auto post = [&](const QString& AModel) {
        // Asks whether another product already has the model. With the field and the id filled in,
        // the condition is product_id <> '1', so product 1's own value does not count. Nobody else
        // has A, so the script goes on; product 2 has M2, so the guard fails.
        TDataChangeItem guard;
        guard.Table = QStringLiteral("product");
        guard.Flags = TDataChangeFlags(1u << dcfUniqueGuard);
        guard.Changes = {TFieldChange::Create(QStringLiteral("model"), {}, AModel)};
        guard.IDs = {TDataChangeID::Create(
            QStringLiteral("product_id"), 1, QStringLiteral(":[IDFIELD] <> ':[IDVALUE]'"))};
        const auto update = [](const char* ATable, const char* AColumn, const QVariant& AValue,
                                QList<TDataChangeID> AIds) {
            return TDataChangeItem{TUpdateKind::ukModify, QLatin1String(ATable), AIds,
                {TFieldChange::Create(QLatin1String(AColumn), {}, AValue)}};
        };
        const TDataChangeID product =
            TDataChangeID::Create(QStringLiteral("product_id"), 1, OneIdCondition());
        // Four items make four statements: the guard, two good updates, and one that fails for its
        // unknown column. A run therefore stops at 1 or at 4 and never succeeds.
        applier->Apply({guard, update("product", "model", AModel, {product}),
            update("product_description", "name", QStringLiteral("B"),
                {product,
                    TDataChangeID::Create(QStringLiteral("language_id"), 1, OneIdCondition())}),
            update("product", "no_such_column", 1, {product})});
    };
    struct Case {
        const char* descriptionEngine;
        const char* model;  // M2 is product 2's: the guard stops the script
        int failed;
        bool rolledBack;
        const char* rows;
    } cases[] = {
        {"InnoDB", "A", 4, true, "M1,M2|N1"}, {"InnoDB", "M2", 1, true, "M1,M2|N1"},
        {"MyISAM", "A", 4, false, "A,M2|B"},  // the one that changes rows: the last
    };
    // Set once for all cases: the first two are rolled back and leave the rows as they were, so no
    // new shop is needed between them.
    SetEngine("oc_product", "InnoDB");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descriptionEngine) + " " + c.model);
        SetEngine("oc_product_description", c.descriptionEngine);
        try {
            post(QLatin1String(c.model));
            ADD_FAILURE() << "the script ran";
        } catch (const ESqlScriptError& e) {
            EXPECT_EQ(e.FailedStatement(), c.failed) << e.message().toStdString();
            EXPECT_EQ(e.StatementCount(), 4);
            EXPECT_EQ(e.RolledBack(), c.rolledBack) << e.message().toStdString();
            // A caller can tell a value that is taken from other failures, so the error for the
            // unknown column must not count as a guard's.
            EXPECT_EQ(IsUniqueGuardFailure(e), c.failed == 1);
        }
        EXPECT_EQ(Rows(), QLatin1String(c.rows));
    }
}

TEST_P(ApplierRunTest, ALinkLostAtTheCommitIsNoProofThatNothingStayed)
{
    // The session is killed just as its COMMIT goes out: whether the server
    // committed before the link broke cannot be known here.
    SetEngine("oc_product", "InnoDB");
    // Read while the session is alive, so that the other connection can name it in KILL.
    const unsigned long session = shop->connection.threadId();
    bool killed = false;
    // Acts on this connection's COMMIT alone, and only once. The KILL goes through shop->db,
    // because the session under test is about to send its own statement.
    setMySqlMonitorHook([&](const TMySqlStatement& AStatement) {
        if (!killed && &AStatement.connection() == &shop->connection
            && AStatement.sql() == QStringLiteral("COMMIT")) {
            killed = true;
            shop->db.exec(QStringLiteral("KILL CONNECTION %1").arg(session));
        }
    });
    // The hook captures locals of this test. Clearing it in a destructor covers an early exit too,
    // and since this is declared after those locals, it is destroyed before them.
    struct HookOff {
        ~HookOff() { setMySqlMonitorHook({}); }
    } hookOff;
    try {
        RunChangeScript(shop->connection,
            {{TChangeStatementKind::Update, QStringLiteral("oc_product"),
                QStringLiteral("UPDATE oc_product SET model = 'A' WHERE product_id = 1")}});
        ADD_FAILURE() << "the commit went through";
    } catch (const ESqlScriptError& e) {
        EXPECT_FALSE(e.RolledBack());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The changes could not be committed")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("did not confirm the commit")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("Nothing was changed")))
            << e.message().toStdString();
    }
    // Confirms that the kill really took place, so the error checked above did not come from some
    // earlier failure.
    EXPECT_TRUE(killed);
}

// Shows that the caller's event loop keeps running while a worker writes, and that the worker has
// a session of its own. The first half uses a script with an error text, the second half the item
// form with its two procedures.
TEST_P(ApplierRunTest, ApplyInThreadRunsOnASecondSessionWhileEventsKeepComing)
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    // The worker's own session writes its id; the sleep keeps it busy a while.
    const QString script = QStringLiteral(
        "UPDATE `/*PREFIX*/product` SET model = CONNECTION_ID() WHERE product_id = 1 "
        "AND SLEEP(0.4) = 0");
    // Starts with old text, so the empty string checked below proves that a successful run clears
    // it.
    QString error = QStringLiteral("stale");
    const qint64 rows = applier->ExecuteSQLInThread(script, error);
    timer.stop();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(rows, 1);
    // The update sleeps for 0.4 s, which is time for about 20 ticks of 20 ms. Asking for 5 leaves
    // room for a slow machine, while a caller that blocked its event loop would count none.
    EXPECT_GE(ticks, 5);
    const QString worker =
        shop->db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 1"))
            .toString();
    // The statement wrote its own session's id into model, so on the caller's connection the two
    // ids would be equal. The next check makes sure that the update ran at all.
    EXPECT_NE(worker, QString::number(shop->connection.threadId()));
    EXPECT_NE(worker, QStringLiteral("M1"));

    // The item form, with a completion procedure and a wait procedure.
    int waits = 0;
    // Start values that a successful run does not give, so the checks below also prove that the
    // completion procedure was called.
    QString completeError = QStringLiteral("not called");
    qint64 completeRows = -5;
    applier->ApplyInThread(
        QList<TDataChangeItem>{{TUpdateKind::ukModify, QStringLiteral("product"),
            {TDataChangeID::Create(
                QStringLiteral("product_id"), QStringLiteral("1,2"), IdListCondition())},
            {TFieldChange::Create(QStringLiteral("model"), QVariant(), QStringLiteral("T"))}}},
        [&](const QString& AError, qint64 ARows) {
            completeError = AError;
            completeRows = ARows;
        },
        [&](TTbThreadQuery& AThread) {
            ++waits;
            // The wait is limited to 10 ms, so control soon goes back to the applier even while
            // the worker is still busy.
            AThread.wait(10);
        });
    EXPECT_EQ(completeError, QString());
    EXPECT_EQ(completeRows, 2);
    EXPECT_GE(waits, 1);
    EXPECT_EQ(Rows(), QStringLiteral("T,T|N1"));
}

TEST_P(ApplierRunTest, AKeptWorkerSessionServesTheNextScriptsUntilOneFails)
{
    // What the workers ask of their sessions' server before a script.
    std::mutex lock;
    // The counters are written on the worker's thread and read on this one, so both sides take the
    // lock.
    int packetAsked = 0;
    int enginesAsked = 0;
    setMySqlMonitorHook([&](const TMySqlStatement& AStatement) {
        const std::lock_guard<std::mutex> guard(lock);
        packetAsked += AStatement.sql() == QStringLiteral("SELECT @@max_allowed_packet");
        enginesAsked += AStatement.sql().contains(QStringLiteral("information_schema.ENGINES"));
    });
    // Removes the hook before the counters and the mutex it captures go out of scope.
    struct HookOff {
        ~HookOff() { setMySqlMonitorHook({}); }
    } hookOff;
    // Each script writes the session it ran on; two statements go in a batch.
    const auto session = [this] {
        applier->ExecuteInThreadOrThrow(
            Typed({QStringLiteral("UPDATE `/*PREFIX*/product` SET model = CONNECTION_ID() WHERE "
                                  "product_id = 1"),
                QStringLiteral("UPDATE `/*PREFIX*/product` SET model = CONNECTION_ID() WHERE "
                               "product_id = 2")}));
        // Product 2 was written by the second statement, so its model is the id of the session
        // that ran the script.
        return shop->db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 2"))
            .toString();
    };
    const auto asked = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        return std::pair(packetAsked, enginesAsked);
    };

    const QString alone = session();
    EXPECT_NE(session(), alone);  // by default each script has a session of its own
    applier->SetKeepWorkerSession(true);
    const QString kept = session();
    // Taken after the first script on the kept session, which may still ask for the packet limit
    // and the engines. The next two scripts must not ask again, because what was learned is reused
    // along with the session.
    const auto before = asked();
    EXPECT_EQ(session(), kept);
    EXPECT_EQ(session(), kept);
    EXPECT_EQ(asked(), before);
    EXPECT_NE(kept, QString::number(shop->connection.threadId()));

    // A failure ends the kept session. The next script must get a new one, and as the setting is
    // still on, that one is then kept in turn.
    EXPECT_THROW(applier->ExecuteInThreadOrThrow(Typed({kGood1, kBad})), ESqlScriptError);
    const QString after = session();
    EXPECT_NE(after, kept);
    EXPECT_EQ(session(), after);

    applier->SetKeepWorkerSession(false);
    EXPECT_NE(session(), after);
    // The kept session was closed when it was let go.
    const QString alive =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID IN (%1, %2)")
            .arg(kept, after);
    // The server may remove a closed session a little later, so this asks again up to 50 times, 20
    // ms apart, about 1 second in all.
    for (int i = 0; i < 50 && shop->db.scalar(alive).toInt() > 0; ++i)
        QThread::msleep(20);
    EXPECT_EQ(shop->db.scalar(alive).toInt(), 0);
}

TEST_P(ApplierRunTest, ABrokenConnectionGivesAnErrorTextAndChangesNothing)
{
    // A failing statement of the worker.
    QString error;
    // A failure is reported as 0 rows and a text, not as an exception, even though kGood1 comes
    // before the bad statement.
    EXPECT_EQ(applier->ExecuteSQLInThread(Script({kGood1, kBad}), error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("Statement 2 of 2 failed"))) << error.toStdString();

    // The worker cannot log in: the account's password changed meanwhile.
    SetUp();
    // Accounts belong to the whole server and not to one database, so each fixture gets a name of
    // its own.
    const QString user = QStringLiteral("tb_applier_%1").arg(static_cast<int>(GetParam()));
    // Removes an account left behind by a run that did not reach its end; CREATE USER would fail
    // on it.
    shop->db.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(user));
    shop->db.exec(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'first'").arg(user));
    shop->db.exec(
        QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'localhost'").arg(shop->db.name(), user));
    TMySqlConnection own;
    TMySqlConnectOptions o = tb::test::mysqlOptions(false, shop->db.name());
    o.user = user;
    o.password = QStringLiteral("first");
    own.connect(o);
    TPlainStoreConnection ownStore(own, shop->dbi, shop->profile);
    TSharedApplierBase ownApplier(ownStore, QStringLiteral("oc_"));
    // The session opened above stays logged in, but a new login with the first password is now
    // refused. The worker therefore fails before it can send kGood1, and the rows stay as they
    // were.
    shop->db.exec(QStringLiteral("ALTER USER '%1'@'localhost' IDENTIFIED BY 'second'").arg(user));
    error.clear();
    EXPECT_EQ(ownApplier.ExecuteSQLInThread(kGood1, error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("Access denied"))) << error.toStdString();
    EXPECT_EQ(Rows(), QStringLiteral("M1,M2|N1"));

    // A closed store connection has no session to copy: the script runs on
    // it, and its error comes back as text too.
    own.close();
    // The checks inside the completion procedure would be skipped without notice if it were not
    // called.
    bool called = false;
    ownApplier.ExecuteSQLInThread(kGood1, [&](const QString& AError, qint64 ARows) {
        called = true;
        EXPECT_FALSE(AError.isEmpty());
        EXPECT_EQ(ARows, 0);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(Rows(), QStringLiteral("M1,M2|N1"));
    shop->db.exec(QStringLiteral("DROP USER '%1'@'localhost'").arg(user));
}

TEST_P(ApplierRunTest, TheErrorTextIsClearedOnEntryAndABlankScriptRunsNothing)
{
    QString error = QStringLiteral("an old error");
    // This form gives 0 rows and no error for a blank script, where ExecuteSQL gives -1.
    EXPECT_EQ(applier->ExecuteSQLInThread(QStringLiteral("   "), error), 0);
    EXPECT_EQ(error, QString());
    bool called = false;
    applier->ExecuteSQLInThread(QString(), [&](const QString&, qint64) { called = true; }, {});
    // With nothing to run there is nothing to complete, so a caller must not wait for the
    // completion procedure after a blank script.
    EXPECT_FALSE(called);
}

TEST_P(ApplierRunTest, AKindAWorkerCannotReproduceRunsOnTheCallersConnection)
{
    // Only the profile's type changes. The connection in the store is still an ordinary open
    // session, so the script can run on it and write that session's id.
    shop->profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctTunnel);
    QString reason;
    EXPECT_FALSE(TTbThreadQuery::CanCloneConnection(shop->store, &reason));
    EXPECT_EQ(reason, QStringLiteral("the profile uses an HTTP tunnel"));
    QString error;
    EXPECT_EQ(applier->ExecuteSQLInThread(
                  QStringLiteral("UPDATE `/*PREFIX*/product` SET model = CONNECTION_ID() "
                                 "WHERE product_id = 1"),
                  error),
        1);
    EXPECT_EQ(error, QString());
    // Equal ids show that the script ran on the caller's own session and that no worker session
    // was opened for it.
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 1"))
                  .toString(),
        QString::number(shop->connection.threadId()));
}

TEST_P(ApplierRunTest, AWaitProcedureThatThrowsStillCompletesAndFreesTheWorker)
{
    bool completed = false;
    // The exception from the wait procedure must reach the caller, and the completion procedure
    // must have been called all the same.
    EXPECT_THROW(applier->ExecuteSQLInThread(
                     kGood1, [&](const QString&, qint64) { completed = true; },
                     [](TTbThreadQuery&) { throw std::runtime_error("cancelled"); }),
        std::runtime_error);
    EXPECT_TRUE(completed);
}

TEST_P(ApplierRunTest, AnEditModelPostsOnAWorkerThread)
{
    auto model = std::unique_ptr<tb::modeltest::ProductEditModel>(
        TSharedModelEditDataBase::CreateModel<tb::modeltest::ProductEditModel>(&shop->ci));
    model->SetApplyInThread(true);
    // Two ids make one edit apply to both products, so a single post gives W,W.
    model->SetIdList({1, 2});
    model->StartEditing(false);
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("W"));
    model->Post();
    EXPECT_EQ(Rows(), QStringLiteral("W,W|N1"));

    model->StartEditing(1, false);
    model->SetFieldValue(QStringLiteral("no_such"), 1);  // no such column: nothing recorded
    // A failing change has to be put together by hand: New starts it, the table, id and value fill
    // it, and Commit adds it to the pending changes. The table does not exist, so the post fails
    // on the server.
    model->cm().dco().New(model.get());
    model->cm().dco().SetTable(QStringLiteral("no_such_table"));
    model->cm().dco().AddID(QStringLiteral("product_id"), 1, OneIdCondition());
    model->cm().dco().AddChange(QStringLiteral("x"), 1, 2);
    model->cm().Commit();
    EXPECT_THROW(model->Post(), Exception);
    // A failed post must not drop the changes, so the model still counts as modified and can be
    // posted again.
    EXPECT_TRUE(model->GetModified());
}

// What a failing script tells its caller, the same on both paths.
struct ScriptFailure {
    QString message;
    // Stays -1 when no script error was caught, which cannot be mistaken for a statement counted
    // from 1.
    int failed = -1;
    int count = -1;
    bool rolledBack = false;
    bool duplicateKey = false;
    // Compares all fields, so one EXPECT_EQ covers the whole error.
    bool operator==(const ScriptFailure&) const = default;
};
// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// ScriptFailure. Without it a mismatch would be printed as raw bytes.
void PrintTo(const ScriptFailure& AF, std::ostream* AOut)
{
    *AOut << AF.message.toStdString() << " [statement " << AF.failed << " of " << AF.count
          << (AF.rolledBack ? ", rolled back" : "") << (AF.duplicateKey ? ", duplicate key" : "")
          << "]";
}

TEST_P(ApplierRunTest, AWorkerGivesTheCallerTheErrorTheDirectPathGives)
{
    const auto postFailing = [&](bool AInThread) {
        // On tables without transactions the first run's delete stays. Putting the row back gives
        // the second run the same start, and IGNORE makes this do nothing when the row is still
        // there.
        shop->db.exec(QStringLiteral("INSERT IGNORE INTO oc_product_description (product_id, "
                                     "language_id, name) VALUES (1, 1, 'N1')"));
        auto model = std::unique_ptr<tb::modeltest::ProductEditModel>(
            TSharedModelEditDataBase::CreateModel<tb::modeltest::ProductEditModel>(&shop->ci));
        model->SetApplyInThread(AInThread);
        model->StartEditing(1, false);
        TDataChangeOperator& dco = model->cm().dco();
        // The delete runs first, then the insert of a key that exists.
        dco.New(model.get());
        dco.SetKind(TUpdateKind::ukDelete);
        dco.SetTable(QStringLiteral("product_description"));
        dco.AddID(QStringLiteral("product_id"), 1, OneIdCondition());
        model->cm().Commit();
        dco.New(model.get());
        dco.SetKind(TUpdateKind::ukInsert);
        dco.SetTable(QStringLiteral("product"));
        // Product 1 exists already, so the insert fails with a duplicate key as statement 2 of 2.
        dco.AddID(QStringLiteral("product_id"), 1, OneIdCondition());
        dco.AddChange(QStringLiteral("model"), QVariant(), QStringLiteral("dup"));
        model->cm().Commit();
        ScriptFailure f;
        try {
            model->Post();
        } catch (const ESqlScriptError& e) {
            f = {e.message(), e.FailedStatement(), e.StatementCount(), e.RolledBack(),
                e.IsDuplicateKey()};
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a script error: " << e.what();
        }
        EXPECT_TRUE(model->GetModified());  // the changes stay pending
        return f;
    };
    const ScriptFailure direct = postFailing(false);
    // The direct error is checked by itself first; otherwise two errors that are equal but wrong
    // would pass the comparison below.
    EXPECT_EQ(direct.failed, 2);
    EXPECT_EQ(direct.count, 2);
    EXPECT_TRUE(direct.duplicateKey);
    const ScriptFailure worker = postFailing(true);
    EXPECT_EQ(worker, direct) << worker.message.toStdString();

    // The applier's own form throws it as well, and a blank script is -1.
    EXPECT_THROW(applier->ExecuteSQLInThreadOrThrow(Script({kGood1, kBad})), ESqlScriptError);
    EXPECT_EQ(applier->ExecuteSQLInThreadOrThrow(QStringLiteral(" ")), -1);
    EXPECT_EQ(applier->ExecuteSQLInThreadOrThrow(QStringLiteral(
                  "UPDATE `/*PREFIX*/product` SET model = 'Z' WHERE product_id = 2")),
        1);
}

// Every update of a product is counted, and each one keeps the worker busy
// for a while, so that events are handled while it runs.
void CountSlowUpdates(tb::test::ScratchDatabase& ADb)
{
    // Holds a row for each update, so a test can see an update that ran twice even if the product
    // ends up with the same values.
    ADb.exec(QStringLiteral("CREATE TABLE tb_hits (product_id INT)"));
    // The sleep runs once for each updated row, so changing one product holds the worker for 0.3
    // s. The tests' timers fire after 50 ms, well inside that time.
    ADb.exec(QStringLiteral("CREATE TRIGGER tb_hit AFTER UPDATE ON oc_product FOR EACH ROW BEGIN "
                            "INSERT INTO tb_hits VALUES (NEW.product_id); DO SLEEP(0.3); END"));
}

// Slow updates, and a model that posts on a worker with product 1's model
// changed to AModel.
std::unique_ptr<tb::modeltest::ProductEditModel> SlowPostOfProduct1(
    Shop& AShop, const QString& AModel)
{
    // Creates the table and the trigger, so this can be called once for each shop.
    CountSlowUpdates(AShop.db);
    auto model = std::unique_ptr<tb::modeltest::ProductEditModel>(
        TSharedModelEditDataBase::CreateModel<tb::modeltest::ProductEditModel>(&AShop.ci));
    model->SetApplyInThread(true);
    model->StartEditing(1, false);
    // The change is only recorded here; nothing is written before the caller posts.
    model->SetFieldValue(QStringLiteral("model"), AModel);
    return model;
}

TEST_P(ApplierRunTest, WhileAWorkerWritesThePostsChangesNothingElseIsSent)
{
    auto model = SlowPostOfProduct1(*shop, QStringLiteral("R"));
    QString postRefused, scriptRefused;
    // Both start with the value the checks reject, so the test cannot pass if the timer never
    // fires.
    bool deleted = true, ran = false;
    // Fires while the outer Post below is handling events, about 50 ms into an update that takes
    // at least 300 ms. The first calls in it therefore meet a worker that is still writing.
    QTimer::singleShot(50, [&] {
        ran = true;
        try {
            model->Post();
        } catch (const EApplierBusy& e) {
            postRefused = e.message();
        }
        // Unlike Post, Delete does not throw when it is refused: it returns false and leaves the
        // text in LastError.
        deleted = model->Delete();
        try {
            // Another applier is not held up.
            applier->ExecuteSQL(
                QStringLiteral("UPDATE `/*PREFIX*/product` SET model = 'O' WHERE product_id = 2"));
            // The model's own applier is the busy one, so this script is refused, while the
            // separate applier above has just written O. If it got through, product 1 would have
            // one more row in tb_hits.
            model->Applier().ExecuteSQL(kGood1);
        } catch (const EApplierBusy& e) {
            scriptRefused = e.message();
        }
    });
    model->Post();
    EXPECT_TRUE(ran);
    EXPECT_EQ(postRefused,
        QStringLiteral("The changes are still being written; try again when that is done."));
    EXPECT_FALSE(deleted);
    EXPECT_EQ(model->LastError(), postRefused);
    EXPECT_EQ(scriptRefused, postRefused);
    EXPECT_EQ(shop->db
                  .scalar(QStringLiteral(
                      "SELECT GROUP_CONCAT(product_id ORDER BY product_id) FROM tb_hits"))
                  .toString(),
        QStringLiteral("1,2"));  // the post once, and the other applier's script
    EXPECT_EQ(Rows(), QStringLiteral("R,O|N1"));
    EXPECT_FALSE(model->GetModified());

    // Done: the next post runs.
    model->StartEditing(2, false);
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("S"));
    model->Post();
    EXPECT_EQ(Rows(), QStringLiteral("R,S|N1"));
}

TEST_P(ApplierRunTest, AModelFreedWhileItsWorkerWritesIsNotTouchedAgain)
{
    CountSlowUpdates(shop->db);
    // Frees either the root model or a child in the middle of its own post. The lambda returns
    // nothing, which ASSERT_FALSE needs in order to leave it early.
    const auto post = [&](bool AFreeRoot) {
        auto* model =
            TSharedModelEditDataBase::CreateModel<tb::modeltest::ProductEditModel>(&shop->ci);
        // Owns the root in both runs. In the second run the timer deletes only the child, and the
        // root is still freed here.
        std::unique_ptr<tb::modeltest::ProductEditModel> owner(model);
        model->SetApplyInThread(true);
        model->StartEditing(1, false);
        model->SetFieldValue(
            QStringLiteral("model"), AFreeRoot ? QStringLiteral("G1") : QStringLiteral("G2"));
        TSharedModelEditDataBase* poster = model;
        if (!AFreeRoot) {
            // The post goes through a child; only the child is freed.
            ASSERT_FALSE(model->Children().isEmpty());
            poster = model->Children().first();
        }
        // The poster is deleted while its Post is still on the stack. From then on Post may not
        // use any of its members and can only report through EApplierGone.
        QTimer::singleShot(50, [&] {
            if (AFreeRoot)
                owner.reset();
            else
                delete poster;
        });
        try {
            poster->Post();
            ADD_FAILURE() << "the post went on as if nothing happened";
        } catch (const EApplierGone& e) {
            // The worker finishes its script although the model is gone, and the message says so;
            // the caller then knows that the change is in the database.
            EXPECT_TRUE(e.message().contains(QStringLiteral("they were written")))
                << e.message().toStdString();
        }
    };
    // The two runs write different texts, so the second check cannot be met by what the first run
    // left behind.
    post(true);
    EXPECT_EQ(Rows(), QStringLiteral("G1,M2|N1"));
    post(false);
    EXPECT_EQ(Rows(), QStringLiteral("G2,M2|N1"));
}

// A change made while a worker writes the earlier ones is not among them:
// it stays pending for the next post instead of being cleared with them.
TEST_P(ApplierRunTest, AChangeMadeWhileAWorkerWritesStaysPending)
{
    auto model = SlowPostOfProduct1(*shop, QStringLiteral("R"));
    // Runs after the post has handed its changes to the worker and before it clears them, which is
    // when a new change could be lost.
    QTimer::singleShot(
        50, [&] { model->SetFieldValue(QStringLiteral("sku"), QStringLiteral("LATE")); });
    const auto sku = [&] {
        return shop->db.scalar(QStringLiteral("SELECT sku FROM oc_product WHERE product_id = 1"))
            .toString();
    };
    model->Post();
    EXPECT_EQ(Rows(), QStringLiteral("R,M2|N1"));
    EXPECT_NE(sku(), QStringLiteral("LATE"));
    // The first post sent the model alone, so the late change still makes the model modified.
    EXPECT_TRUE(model->GetModified());
    // Sends the change that was left over; the model written by the first post stays R.
    model->Post();
    EXPECT_EQ(sku(), QStringLiteral("LATE"));
    EXPECT_EQ(Rows(), QStringLiteral("R,M2|N1"));
    EXPECT_FALSE(model->GetModified());
}

// A delete of more ids than one script takes, freed while its first script
// runs: the rest is not deleted, and the caller is not told it all was.
TEST_P(ApplierRunTest, ADeleteFreedBetweenItsScriptsSaysWhatWasNotDeleted)
{
    // Adds 601 rows, ids 1000 to 1600. The text DEL sets them apart from the fixture's two
    // products when they are counted.
    shop->db.exec(QStringLiteral("INSERT INTO oc_product (product_id, model) "
                                 "WITH RECURSIVE s(n) AS (SELECT 1000 UNION ALL SELECT n + 1 "
                                 "FROM s WHERE n < 1600) SELECT n, 'DEL' FROM s"));
    // Only the row with id 1000 sleeps. The script that deletes it takes at least 0.5 s, so the
    // timer at 50 ms fires during that script.
    shop->db.exec(QStringLiteral("CREATE TRIGGER tb_slow_delete BEFORE DELETE ON oc_product "
                                 "FOR EACH ROW BEGIN IF OLD.product_id = 1000 THEN DO SLEEP(0.5); "
                                 "END IF; END"));
    auto* model = TSharedModelEditDataBase::CreateModel<tb::modeltest::ProductEditModel>(&shop->ci);
    std::unique_ptr<tb::modeltest::ProductEditModel> owner(model);
    model->SetApplyInThread(true);
    QList<int> ids;
    for (int id = 1000; id <= 1600; ++id)
        ids.append(id);
    model->SetIdList(ids);
    // Frees the model while its Delete is waiting, so the raw pointer must not be used after that
    // call.
    QTimer::singleShot(50, [&] { owner.reset(); });
    try {
        model->Delete();
        ADD_FAILURE() << "the delete went on as if nothing happened";
    } catch (const EApplierGone& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("they were written")))
            << e.message().toStdString();
        // 601 ids less the 500 of the first script leave 101. The message names this number, and
        // the table must still hold as many rows.
        EXPECT_TRUE(e.message().contains(QStringLiteral("101"))) << e.message().toStdString();
    }
    EXPECT_FALSE(owner);
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'DEL'"))
                  .toInt(),
        101);
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ApplierRunTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Gives the two instances readable names in place of an index; GoogleTest wants letters,
        // digits or underscores here.
        return AInfo.param == OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

}  // namespace

// An empty table name is the careful answer: it is given for a second written table and for a name
// qualified by a database. A JOIN in the USING part of a DELETE does not matter, because rows are
// removed only from the table after FROM.
TEST(ChangeScript, ATypedScriptIsSplitOnceAndItsTablesReadFromTheStatementHeads)
{
    using K = TChangeStatementKind;
    // Each statement's kind and table; no table where the statement may
    // write another table too.
    struct Case {
        const char* text;
        K kind;
        // Names come without their backticks, and a doubled backtick inside one is read as a
        // single one.
        const char* table;
    } cases[] = {
        {"DELETE FROM `oc_a` WHERE (x)", K::Delete, "oc_a"},
        {"insert into oc_b (a) values (1)", K::Insert, "oc_b"},
        {"UPDATE `oc_a` SET a=1", K::Update, "oc_a"},
        {"UPDATE `we``ird` SET a=1", K::Update, "we`ird"},
        {"UPDATE oc_a a SET a.x=1", K::Update, "oc_a"},
        {"UPDATE `oc_b` AS `b` SET x=1", K::Update, "oc_b"},
        {"DELETE FROM oc_a USING oc_a JOIN oc_b WHERE 1", K::Delete, "oc_a"},
        {"UPDATE `other`.`oc_a` SET a=1", K::Update, ""},
        {"UPDATE other.oc_a SET a=1", K::Update, ""},
        {"SELECT 1", K::Other, ""},
        {"SET @x = (SELECT 1 FROM oc_a)", K::Other, ""},
        {"UPDATE oc_a JOIN oc_b ON 1 SET oc_b.x=1", K::Update, ""},
        {"UPDATE oc_a, oc_b SET oc_b.x=1", K::Update, ""},
        {"UPDATE oc_a a INNER JOIN oc_b b ON 1 SET b.x=1", K::Update, ""},
        {"DELETE FROM oc_a, oc_b USING oc_a JOIN oc_b", K::Delete, ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // A single statement without the macro must keep its text exactly; only the kind and the
        // table are added.
        EXPECT_EQ(TypedChangeStatements(text, QStringLiteral("oc_")),
            (TChangeStatements{{c.kind, QString::fromUtf8(c.table), text}}));
    }
    // Split at the ";" outside strings, blank statements dropped, the macro
    // expanded outside string literals.
    EXPECT_EQ(TypedChangeStatements(
                  QStringLiteral("UPDATE a SET b = 'x;y';\n;DELETE FROM `/*PREFIX*/p` WHERE n = "
                                 "'/*PREFIX*/';"),
                  QStringLiteral("oc_")),
        (TChangeStatements{
            {K::Update, QStringLiteral("a"), QStringLiteral("UPDATE a SET b = 'x;y'")},
            {K::Delete, QStringLiteral("oc_p"),
                QStringLiteral("DELETE FROM `oc_p` WHERE n = '/*PREFIX*/'")}}));
}

TEST(ChangeScript, ValuesHaveTheFieldTypeOfTheirType)
{
    // The integer cases differ only in width and sign, and each must keep its own field type. A
    // null and a type with no field type of its own, such as a string list, both give ftUnknown.
    struct Case {
        QVariant value;
        TFieldType type;
    } cases[] = {
        {QVariant(), ftUnknown},
        {QVariant(QMetaType::fromType<int>()), ftUnknown},  // a null of a type
        {QVariant::fromValue<short>(3), ftSmallint},
        {QVariant::fromValue<signed char>(3), ftShortint},
        {QVariant::fromValue<uchar>(3), ftByte},
        {QVariant::fromValue<ushort>(3), ftWord},
        {3, ftInteger},
        {3u, ftLongWord},
        {qlonglong(3), ftLargeint},
        {2.5, ftFloat},
        {true, ftBoolean},
        {QDate(2024, 1, 2), ftDate},
        {QTime(1, 2, 3), ftTime},
        {QDateTime(QDate(2024, 1, 2), QTime(1, 2)), ftDateTime},
        {QStringLiteral("x"), ftWideString},
        {QByteArray("x"), ftBlob},
        {QVariant::fromValue(QStringList{QStringLiteral("x")}), ftUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantToFieldType(c.value), c.type) << c.value.typeName();
}

TEST(ChangeScript, BatchesStayWithinTheServersPacketLimit)
{
    // A private server that takes packets of 1 MiB at most (the old
    // default): statements that fit one by one must fit in their batches
    // too, counted in bytes, whatever the characters.
    QTemporaryDir base;
    // The folder is declared before the server and the connection, so it is destroyed after them
    // and exists for as long as the server works in it.
    ASSERT_TRUE(base.isValid());
    TLocalServerOptions o;
    o.baseFolder = base.path();
    o.extraArguments = {QStringLiteral("--max-allowed-packet=1M")};
    TLocalServer server(o);
    server.start();
    TMySqlConnection c;
    c.connect(server.connectOptions());
    c.execute(QStringLiteral("CREATE DATABASE tb_packet"));
    c.execute(QStringLiteral("USE tb_packet"));
    c.execute(QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY, quantity INT) ENGINE=MyISAM"));
    c.execute(QStringLiteral("INSERT INTO p VALUES (1, 0)"));
    // 1M is 1024 * 1024 bytes. If the server did not take the option, the rest of the test would
    // prove nothing.
    ASSERT_EQ(c.query(QStringLiteral("SELECT @@max_allowed_packet"))->text(0, 0),
        QStringLiteral("1048576"));
    // The second letter takes 3 bytes in UTF-8, so a limit counted in characters would let a batch
    // grow to about three times the intended size.
    for (const QString& letter : {QStringLiteral("a"), QString(QChar(0x6F22))}) {
        SCOPED_TRACE(letter.toStdString());
        TChangeStatements statements;
        // Every second statement carries 20000 letters, 60 of them in all. That makes about 1.2
        // million bytes with the first letter and 3.6 million with the second, both above the
        // limit of 1048576, while a single statement stays near 60000 at most. The script
        // therefore cannot go out as one packet.
        for (int i = 0; i < 120; ++i)
            statements.append({TChangeStatementKind::Update, QStringLiteral("p"),
                QStringLiteral("UPDATE p SET quantity = quantity + 1 WHERE id = 1 AND '%1' <> ''")
                    .arg(letter.repeated(i % 2 ? 20000 : 10))});
        c.execute(QStringLiteral("UPDATE p SET quantity = 0"));
        // Each statement adds 1 to the single row, so one lost or sent twice at the edge of a
        // batch would show in the row count and in the quantity.
        EXPECT_EQ(RunChangeScript(c, statements), 120);
        EXPECT_EQ(
            c.query(QStringLiteral("SELECT quantity FROM p"))->text(0, 0), QStringLiteral("120"));
    }
}

}  // namespace tb
