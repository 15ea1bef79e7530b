// Running stored queries on the test shops: statements split outside
// literals and comments, a failing statement that stops the run (also after a
// SELECT), the silent mode's missing values, the id-list macros and the
// values they refuse before anything runs, parameters bound as strings, the
// parameter file that is not XML, a lost connection, rows equal to what the
// mariadb client prints, and a large SELECT whose rows arrive while the
// event loop runs.

#include "platform/mysql/MySqlConnection.h"
#include "sqltools/CustomSqlManager.h"
#include "support/ClientRows.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tb {

// Each test runs once per OpenCart fixture on a scratch database that holds that shop and an empty
// table x, whose row count shows whether a statement really reached the server. The fixture opens
// one connection, hands it to the query code through a source callback and keeps the stored
// queries in a temporary folder. A test stores a query with Query, chooses where its parameter
// values come from, calls Execute and checks the return code, the Log and the Result. Db and the
// mariadb client give the independent view to compare with. The callbacks are set by free
// functions and would outlive a test, so TearDown clears them.
class CustomSqlRunTest : public StoreConnectionTest,
                         public ::testing::WithParamInterface<test::OpenCart> {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Db = std::make_unique<test::ScratchDatabase>(QStringLiteral("csql"));
        Db->loadOpenCart(GetParam());
        Db->exec(QStringLiteral("CREATE TABLE x (id INT)"));
        TConfigItem* item = profile(QStringLiteral("direct"), Db->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        Connection = connectionFor(QStringLiteral("direct"));
        Connection->Connect();
        // The lambda reads Connection at the time of the call and passes a raw pointer; the
        // fixture stays the owner.
        SetCustomSqlConnectionSource([this] { return Connection.get(); });
        Manager = std::make_unique<TCustomSqlManagerOpenCart>(Folder.path());
    }
    void TearDown() override
    {
        // The callbacks go first: the source captures this, and ask functions set by the tests
        // hold references to locals that are gone by now. The objects then go in the reverse of
        // their building order, the scratch database after the connection that uses it.
        SetCustomSqlParamsAsk({});
        SetCustomSqlConnectionSource({});
        Manager.reset();
        Connection.reset();
        Db.reset();
        StoreConnectionTest::TearDown();
    }
    TCustomSql& Query(const QString& AName, const QString& AText)
    {
        TCustomSql* sql = Manager->AddCustomSql(AName);
        sql->SetSql(AText);
        sql->Save();
        return *sql;
    }
    // Collects the result texts alone, so that a comparison with a list checks the number of log
    // entries as well as their wording.
    QStringList Results(const TCustomSql& ASql) const
    {
        QStringList lines;
        for (const TCustomSqlLogItem& item : ASql.Log())
            lines << item.Result;
        return lines;
    }
    // Asks the mariadb client and not the connection under test. SHOW TABLES LIKE gives one row
    // while x exists and no row once it is dropped.
    bool TableXExists()
    {
        return !test::MariadbClientRows(Db->name(), QStringLiteral("SHOW TABLES LIKE 'x'"))
                    .isEmpty();
    }

    // Declared in building order, so plain destruction would also run from the manager back to the
    // folder.
    QTemporaryDir Folder;
    std::unique_ptr<test::ScratchDatabase> Db;
    std::unique_ptr<TTbConnection> Connection;
    std::unique_ptr<TCustomSqlManagerOpenCart> Manager;
};

TEST_P(CustomSqlRunTest, AFailingStatementStopsTheRunAndIsLoggedEvenAfterASelect)
{
    const QString failing = QStringLiteral("INSERT INTO no_such_table VALUES (1)");
    // The condition product_id < 0 matches no row: the UPDATE succeeds with 0 rows and leaves the
    // shop data alone. The comment line carries a semicolon and a parameter mark, so a split
    // inside it would change the statement numbers checked below.
    TCustomSql& writes = Query(QStringLiteral("writes"),
        QStringLiteral(
            "UPDATE /*PREFIX*/product SET quantity = quantity + 1 WHERE product_id < 0;\n"
            "-- a comment with ; and :`strn.NotAsked` in it\n")
            + failing + QStringLiteral(";\nINSERT INTO x VALUES (3);"));
    EXPECT_EQ(writes.Execute(), cserError);
    // One entry for the UPDATE and one for the failing INSERT; the third statement is never
    // reached and gets none.
    ASSERT_EQ(writes.Log().size(), 2) << writes.Log().ToString().toStdString();
    EXPECT_TRUE(
        writes.Log().at(0).Result.startsWith(QStringLiteral("/*Result: \"0 row(s) affected (")));
    // Statements are counted from 1, and the comment before the failing INSERT does not count as
    // one of its own.
    EXPECT_TRUE(writes.Log().at(1).Result.endsWith(QStringLiteral("\" in 2 statement*/")));
    EXPECT_TRUE(writes.Log().at(1).Result.contains(QStringLiteral("no_such_table")));
    // The mark strn.NotAsked stands in a comment, so it must not become a parameter.
    EXPECT_TRUE(writes.ParamValues().isEmpty());
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 0);

    // A SELECT first: the run is still an error, with the SELECT's rows kept.
    TCustomSql& reads = Query(QStringLiteral("reads"),
        QStringLiteral("SELECT product_id FROM /*PREFIX*/product ORDER BY product_id;\n") + failing
            + QStringLiteral(";\nINSERT INTO x VALUES (3)"));
    EXPECT_EQ(reads.Execute(), cserError);
    // The expected count is read from the shop itself, which lets the same test serve both
    // fixtures.
    const int products = Db->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    ASSERT_EQ(reads.Log().size(), 2);
    EXPECT_TRUE(reads.Log().at(0).Result.startsWith(
        QStringLiteral("/*Result: \"%1 row(s) fetched (").arg(products)));
    EXPECT_TRUE(reads.Log().at(1).Result.endsWith(QStringLiteral("\" in 2 statement*/")));
    ASSERT_NE(reads.Result(), nullptr);
    // Checked without waiting: with a further statement behind the SELECT, its rows are expected
    // in full when Execute returns.
    EXPECT_EQ(reads.Result()->RowCount(), products);
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 0);
}

TEST_P(CustomSqlRunTest, IdListMacrosReachAnInListAndAnythingElseIsRefusedBeforeAStatementRuns)
{
    // The two lowest ids serve twice, as the text put into the macro and as the rows expected
    // back, hence the same ORDER BY in both queries.
    const QList<QStringList> ids = test::MariadbClientRows(Db->name(),
        QStringLiteral("SELECT product_id FROM oc_product ORDER BY product_id LIMIT 2"));
    ASSERT_EQ(ids.size(), 2);
    // The INSERT stands before the statement with the macro on purpose. If a value were checked
    // only when its own statement came up, x would already hold a row.
    TCustomSql& sql = Query(QStringLiteral("selected"),
        QStringLiteral("INSERT INTO x VALUES (1);\nSELECT product_id FROM /*PREFIX*/product "
                       "WHERE product_id IN (&`prod.SelProd`) ORDER BY product_id"));
    QString supplied;
    // Returning true means the value was supplied, false that the name is unknown here. The
    // variable is captured by reference, so later runs get a new value without setting the
    // callback again.
    sql.SetOnGetParamValue([&supplied](const QString& AName, QVariant& AValue) {
        if (AName != QLatin1String("prod.SelProd"))
            return false;
        AValue = supplied;
        return true;
    });
    sql.SetIsSilentMode(true);
    supplied = ids.at(0).at(0) + QStringLiteral(", ") + ids.at(1).at(0);
    ASSERT_EQ(sql.Execute(), cserOpen) << sql.Log().ToString().toStdString();
    // The list goes in as it is, without quotes: ids 28 and 29 would read IN (28, 29).
    EXPECT_TRUE(sql.Log().at(1).Sql.contains(QStringLiteral("IN (") + supplied + u')'));
    EXPECT_EQ(test::ResultClientRows(*sql.Result()), ids);
    // The successful run put a row into x; it has to go, or the zero counts below would fail.
    Db->exec(QStringLiteral("DELETE FROM x"));

    // The first text closes the list and adds a statement of its own. The second stays inside the
    // parentheses and is valid SQL, so a syntax error would not stop it.
    for (const QString& bad : {QStringLiteral("1);DROP TABLE x;--"), QStringLiteral("1 OR 1=1")}) {
        supplied = bad;
        EXPECT_EQ(sql.Execute(), cserError) << bad.toStdString();
        // The refusal is the only entry, and its Sql is empty because it belongs to no statement;
        // the message names the parameter.
        ASSERT_EQ(sql.Log().size(), 1);
        EXPECT_TRUE(sql.Log().at(0).Sql.isEmpty());
        EXPECT_TRUE(sql.Log().at(0).Result.contains(QStringLiteral("\"prod.SelProd\"")));
        EXPECT_TRUE(TableXExists());
        EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 0);
    }

    // The parameter file bypasses the dialog's mask: it is checked all the same.
    sql.SetOnGetParamValue({});
    // With the callback removed and the silent mode off, the value comes from the file written
    // below.
    sql.SetIsSilentMode(false);
    QFile prm(sql.PrmFileName());
    ASSERT_TRUE(prm.open(QIODevice::WriteOnly));
    // In the query this would give IN (0) OR (1=1): the parentheses balance and the condition
    // holds for every row, so only the check of the value can refuse it.
    prm.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><paramvalues>"
              "<param name=\"prod.SelProd\">0) OR (1=1</param></paramvalues>");
    prm.close();
    // Accepts without setting anything, which leaves the value from the file in place.
    SetCustomSqlParamsAsk([](TCustomSql&) { return true; });
    EXPECT_EQ(sql.Execute(), cserError);
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 0);
}

TEST_P(CustomSqlRunTest, ParametersAreAskedOnceAndBoundAsStrings)
{
    // Marks come with and without backticks, with a colon and with an ampersand. One name is used
    // in both statements, and two marks stand where they must be ignored, in a literal and in a
    // comment.
    TCustomSql& sql = Query(QStringLiteral("bound"),
        QStringLiteral("SELECT :`strn.Name` AS name, :`date.From` AS d, :`dttm.At` AS t, "
                       "':`strn.InLiteral`' AS literal /* :`strn.InComment` */;\n"
                       "SELECT :strn.Name AS again, &`strn.Missing` IS NULL AS missing"));
    QStringList asked;
    SetCustomSqlParamsAsk([&asked](TCustomSql& ASql) {
        asked = ASql.ParamValues().Names();
        // A quote and a trailing backslash would each break a literal that is not escaped; the
        // value has to come back unchanged in the result.
        ASql.ParamValues().SetParamValue(QStringLiteral("strn.Name"), QStringLiteral("O'Brien\\"));
        ASql.ParamValues().SetParamValue(QStringLiteral("date.From"), QStringLiteral("not a date"));
        ASql.ParamValues().SetParamValue(
            QStringLiteral("dttm.At"), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
        return true;
    });
    ASSERT_EQ(sql.Execute(), cserOpen) << sql.Log().ToString().toStdString();
    // Names come in the order of their first use. strn.Name is listed once despite its two uses,
    // and the marks in the literal and the comment are absent.
    EXPECT_EQ(asked,
        (QStringList{QStringLiteral("strn.Name"), QStringLiteral("date.From"),
            QStringLiteral("dttm.At"), QStringLiteral("strn.Missing")}));
    // Result holds the rows of the last statement. strn.Missing was never set and is bound as
    // NULL, so IS NULL gives 1.
    EXPECT_EQ(test::ResultClientRows(*sql.Result()),
        (QList<QStringList>{{QStringLiteral("O'Brien\\"), QStringLiteral("1")}}));
    // A text that is no date becomes the zero date, while a QDateTime is written in the server's
    // own form.
    EXPECT_TRUE(sql.Log().at(0).Sql.contains(QStringLiteral("'0000-00-00'")));
    EXPECT_TRUE(sql.Log().at(0).Sql.contains(QStringLiteral("'2024-03-05 14:30:15'")));

    // The values are kept; a cancelled dialog runs nothing and writes nothing.
    const QByteArray saved = [&] {
        // The file object lives only inside the lambda, so the file is closed again before the
        // next run. A file that cannot be opened gives empty bytes and fails the check below.
        QFile f(sql.PrmFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(saved.contains("<param name=\"strn.Name\">O'Brien\\</param>"));
    SetCustomSqlParamsAsk([](TCustomSql&) { return false; });
    EXPECT_EQ(sql.Execute(), cserCancel);
    // The entries of the successful run are gone too: a cancelled run leaves an empty log, not the
    // old one.
    EXPECT_TRUE(sql.Log().isEmpty());
}

TEST_P(CustomSqlRunTest, AParameterFileThatIsNotXmlIsRewrittenOnlyAfterTheUserConfirms)
{
    TCustomSql& sql = Query(QStringLiteral("broken"), QStringLiteral("SELECT :`strn.A` AS a"));
    const QByteArray broken = "this is <not xml";
    {
        // The inner block closes the file, so the broken text is on disk before Execute reads it.
        QFile prm(sql.PrmFileName());
        ASSERT_TRUE(prm.open(QIODevice::WriteOnly));
        prm.write(broken);
    }
    // The starting value is not null. Finding null later proves both that the ask function ran and
    // that the broken file supplied no value.
    QVariant shown = QStringLiteral("unset");
    SetCustomSqlParamsAsk([&shown](TCustomSql& ASql) {
        shown = ASql.ParamValues().GetParamValue(QStringLiteral("strn.A"));
        return false;
    });
    EXPECT_EQ(sql.Execute(), cserCancel);
    EXPECT_TRUE(shown.isNull());
    QFile prm(sql.PrmFileName());
    ASSERT_TRUE(prm.open(QIODevice::ReadOnly));
    EXPECT_EQ(prm.readAll(), broken);
    // Closed here because the same QFile is opened again after the second run, to read the new
    // content from the start.
    prm.close();

    SetCustomSqlParamsAsk([](TCustomSql& ASql) {
        ASql.ParamValues().SetParamValue(QStringLiteral("strn.A"), QStringLiteral("v"));
        return true;
    });
    EXPECT_EQ(sql.Execute(), cserOpen);
    ASSERT_TRUE(prm.open(QIODevice::ReadOnly));
    // The whole file is compared, so nothing of the broken text may remain.
    EXPECT_EQ(prm.readAll(),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><paramvalues>"
                   "<param name=\"strn.A\">v</param></paramvalues>"));
}

TEST_P(CustomSqlRunTest, TheSilentModeNamesTheValuesNobodySupplied)
{
    TCustomSql& sql = Query(
        QStringLiteral("silent"), QStringLiteral("INSERT INTO x SELECT :`numb.A` + :`numb.B`"));
    sql.SetIsSilentMode(true);
    // Only numb.A is supplied, so the message must name numb.B alone.
    sql.SetOnGetParamValue([](const QString& AName, QVariant& AValue) {
        if (AName != QLatin1String("numb.A"))
            return false;
        AValue = 1;
        return true;
    });
    SetCustomSqlParamsAsk([](TCustomSql&) -> bool {
        ADD_FAILURE() << "a silent run asked";
        return false;
    });
    EXPECT_EQ(sql.Execute(), cserError);
    // Comparing the whole list also shows that no statement was logged beside the error.
    EXPECT_EQ(Results(sql),
        QStringList{QStringLiteral("/*Error: Not found value for parameter(s) \"numb.B\"*/")});
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 0);
    EXPECT_FALSE(QFile::exists(sql.PrmFileName()));
}

TEST_P(CustomSqlRunTest, ALostConnectionIsLoggedWithItsMessage)
{
    TCustomSql& sql = Query(QStringLiteral("lost"), QStringLiteral("SELECT 1;\nSELECT 2"));
    // The KILL goes through the scratch database's own session and ends the one under test, which
    // then fails on its next statement.
    Db->exec(QStringLiteral("KILL %1").arg(Connection->Connection().threadId()));
    EXPECT_EQ(sql.Execute(), cserError);
    // Two statements but one entry: the run stops at the first and does not try the second.
    ASSERT_EQ(sql.Log().size(), 1);
    EXPECT_TRUE(sql.Log().at(0).Result.endsWith(QStringLiteral("\" in 1 statement*/")))
        << sql.Log().at(0).Result.toStdString();
    // The wording of the message is left open; a text longer than the empty frame shows that
    // something stands between the quotes.
    EXPECT_GT(
        sql.Log().at(0).Result.size(), QStringLiteral("/*Error: \"\" in 1 statement*/").size());
}

TEST_P(CustomSqlRunTest, RowsEqualWhatTheClientPrints)
{
    // The columns mix numbers, texts, dates and a constant NULL, and the LEFT JOIN can add NULL
    // names. The explicit order makes both outputs comparable row by row.
    const QString select = QStringLiteral(
        "SELECT p.product_id, p.model, p.sku, NULL AS nothing, p.quantity, p.price, "
        "p.date_available, p.date_added, d.name FROM oc_product p LEFT JOIN "
        "oc_product_description d ON d.product_id = p.product_id AND d.language_id = 1 "
        "ORDER BY p.product_id DESC");
    TCustomSql& sql = Query(QStringLiteral("rows"), select);
    ASSERT_EQ(sql.Execute(), cserOpen);
    // Execute may return while rows are still on their way, so the comparison has to wait for the
    // end.
    ASSERT_TRUE(waitFor([&] { return sql.Result()->Finished(); }));
    QList<QStringList> ours = test::ResultClientRows(*sql.Result());
    QList<QStringList> theirs = test::MariadbClientRows(Db->name(), select);
    ASSERT_EQ(ours.size(), theirs.size());
    // Two empty lists would have equal sizes, and the loop below would then check nothing.
    ASSERT_FALSE(ours.isEmpty());
    for (qsizetype r = 0; r < ours.size(); ++r) {
        // Decimals: the client prints the column's scale, we hold the number.
        ours[r][5] = QString::number(ours[r][5].toDouble(), 'f', 4);
        EXPECT_EQ(ours[r], theirs[r]) << "row " << r;
    }
}

TEST_P(CustomSqlRunTest, ALargeSelectShowsItsFirstRowsWhileTheRestArrives)
{
    // The table is a virtual one of MariaDB's sequence engine, so 200000 rows need no preparation.
    TCustomSql& sql = Query(QStringLiteral("large"),
        QStringLiteral("SELECT seq, CONCAT('row ', seq) AS label FROM mysql.seq_1_to_200000"));
    sql.SetFirstRows(500);
    ASSERT_EQ(sql.Execute(), cserOpen);
    TCustomSqlResult* result = sql.Result();
    ASSERT_NE(result, nullptr);
    // The event loop has not run since Execute, so the result still stands at exactly the 500
    // first rows.
    EXPECT_FALSE(result->Finished());
    EXPECT_EQ(result->RowCount(), 500);
    EXPECT_EQ(test::ResultClientRows(*result).at(499),
        (QStringList{QStringLiteral("500"), QStringLiteral("row 500")}));

    // Another statement on the connection meanwhile goes out: the rest is
    // read aside first.
    EXPECT_EQ(Connection->GetSQLResult(QStringLiteral("SELECT 42")).toInt(), 42);
    EXPECT_TRUE(result->Finished());
    EXPECT_EQ(result->RowCount(), 200000);
    // Offsets count from 0: from 199990 only 10 of the 200000 rows are left, so asking for 100
    // gives 10, the last one at index 9.
    const auto tail = result->Fetch(199990, 100);
    ASSERT_EQ(tail->rowCount(), 10);
    EXPECT_EQ(tail->value(9, 1).toString(), QStringLiteral("row 200000"));
    // The log line is waited for, as it need not carry the final count at the moment the rows are
    // complete.
    ASSERT_TRUE(waitFor([&] {
        return sql.Log().at(0).Result.startsWith(
            QStringLiteral("/*Result: \"200000 row(s) fetched"));
    })) << sql.Log().at(0).Result.toStdString();

    // Left to the event loop, the rows arrive by themselves.
    ASSERT_EQ(sql.Execute(), cserOpen);
    // The result is fetched from the query again, not through the pointer of the first run. All
    // rows now come through the event loop, hence a limit of its own.
    ASSERT_TRUE(waitFor([&] { return sql.Result()->Finished(); }, 60000));
    EXPECT_EQ(sql.Result()->RowCount(), 200000);
    EXPECT_TRUE(sql.Result()->Error().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, CustomSqlRunTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace tb
