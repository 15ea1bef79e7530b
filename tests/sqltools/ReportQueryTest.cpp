// A report's queries on a store connection bound to a profile: scripts of
// several statements on one session, the macros and their refused values,
// the parameters with the values file, the failing query that ends a
// generation, and the reopening at every generation.

#include "platform/mysql/MySqlError.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/ReportMacros.h"
#include "sqltools/ReportParamTable.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QFile>

namespace tb {

namespace {

// Reads one column from the first row to the last as text. It rewinds first, so it can be called
// repeatedly on an open query, and it leaves the query at its end.
QStringList ColumnOfReportQueryTest(TCustomReportSql& AQuery, const QString& AField)
{
    QStringList values;
    for (AQuery.first(); !AQuery.eof(); AQuery.next())
        values << AQuery.fieldByName(AField).asString();
    return values;
}

}  // namespace

// Gives each test a scratch database with three orders, a connected profile and a list of queries
// that the fixture owns. Tests add queries with Add(), set the dialog's answers with Answer(), and
// hand All() to BeginReportGeneration().
class ReportQueryTest : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        Db = std::make_unique<test::ScratchDatabase>(QStringLiteral("rquery"));
        Db->exec(QStringLiteral("CREATE TABLE shop_order (order_id INT PRIMARY KEY, "
                                "placed DATE NOT NULL, total DECIMAL(10,2) NOT NULL)"));
        Db->exec(QStringLiteral("INSERT INTO shop_order VALUES (1, '2024-01-05', 10), "
                                "(2, '2024-02-10', 20), (3, '2024-03-15', 30)"));
        TConfigItem* item = profile(QStringLiteral("direct"), Db->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("shop_"));
        Connection = connectionFor(QStringLiteral("direct"));
        Connection->Connect();
        // Only the path is set. No file exists yet, so the first generation of a test starts
        // without saved values.
        ParamFile = QDir(dir_.path()).filePath(QStringLiteral("params.prm"));
    }
    void TearDown() override
    {
        // The handler set by Answer() holds a pointer to this fixture and is stored outside it, so
        // it must be removed before the fixture is gone.
        SetReportParamsAsk({});
        // The queries hold the raw address of the connection, and the connection uses the scratch
        // database, so they are released in that order.
        Queries.clear();
        Connection.reset();
        Db.reset();
        StoreConnectionTest::TearDown();
    }
    // The returned reference stays valid while further queries are added, because the vector moves
    // only the owning pointers. Queries.clear() ends it.
    TCustomReportSql& Add(
        const QString& AName, const QString& AScript, const QMap<QString, QString>& AValues = {})
    {
        auto query = std::make_unique<TCustomReportSql>(Connection.get());
        query->SetName(AName);
        query->SetSQLScript(AScript);
        const QStringList macros = ReportMacroList();
        // The macros and values are captured by copy, since this function runs when the query
        // opens, long after Add() has returned.
        query->SetNormalizeBeforeOpen([macros, AValues](const QString& AText) {
            return ReplaceReportMacros(AText, macros, AValues);
        });
        Queries.push_back(std::move(query));
        return *Queries.back();
    }
    // The pointers come in the order in which the queries were added. The fixture keeps ownership.
    QList<TCustomReportSql*> All() const
    {
        QList<TCustomReportSql*> list;
        for (const auto& query : Queries)
            list << query.get();
        return list;
    }
    // Answers the parameter dialog: the names it showed, values typed by name.
    void Answer(const QMap<QString, QString>& AValues, bool AConfirm = true)
    {
        SetReportParamsAsk([this, AValues, AConfirm](TReportParamTable& ATable) {
            Shown.clear();
            for (int i = 0; i < ATable.Count(); ++i) {
                // The value is noted before it is replaced, so Shown tells what the dialog offered
                // and not what was typed. A name without an answer keeps the offered value.
                Shown << ATable.Row(i).ParamName + u'=' + ATable.Row(i).Value;
                if (AValues.contains(ATable.Row(i).ParamName))
                    ATable.SetValue(i, AValues.value(ATable.Row(i).ParamName));
            }
            // False stands for a cancelled dialog.
            return AConfirm;
        });
    }

    // Members are destroyed in reverse, so this order releases queries, connection and database
    // correctly even without TearDown().
    std::unique_ptr<test::ScratchDatabase> Db;
    std::unique_ptr<TTbConnection> Connection;
    std::vector<std::unique_ptr<TCustomReportSql>> Queries;
    QString ParamFile;
    QStringList Shown;
};

// User variables and temporary tables exist only within one MySQL session, so the later statements
// find them only if the whole script runs on the same one. The cases also cover a closing
// semicolon, a comment line, and a semicolon inside a quoted text, which must not split the
// statement.
TEST_F(ReportQueryTest, ScriptsOfSeveralStatementsRunOnOneSessionAndTheLastGivesTheRows)
{
    struct Case {
        const char* script;
        const char* rows;
    } cases[] = {
        {"SELECT order_id FROM /*PREFIX*/order ORDER BY order_id;", "1,2,3"},
        {"SET @low := 2; SELECT order_id FROM /*PREFIX*/order WHERE order_id >= @low", "2,3"},
        {"SET @low := 1;\nSET @high := @low + 1;\n-- the rows\nSELECT order_id FROM "
         "/*PREFIX*/order WHERE order_id BETWEEN @low AND @high ORDER BY order_id;",
            "1,2"},
        {"CREATE TEMPORARY TABLE big AS SELECT order_id FROM /*PREFIX*/order WHERE total > 15; "
         "SELECT 'a;b' AS s, order_id FROM big ORDER BY order_id",
            "2,3"},
    };
    for (const Case& c : cases) {
        TCustomReportSql& query = Add(QStringLiteral("q"), QString::fromUtf8(c.script));
        ASSERT_NO_THROW(query.Open()) << c.script;
        // For example, the last script keeps the totals above 15, which are 20 and 30, and so
        // yields orders 2 and 3.
        EXPECT_EQ(ColumnOfReportQueryTest(query, QStringLiteral("order_id")).join(u','),
            QString::fromUtf8(c.rows))
            << c.script;
        Queries.clear();
    }
    // The last statement would succeed by itself. The error of the first must still reach the
    // caller and leave the query closed.
    TCustomReportSql& failing = Add(QStringLiteral("q"),
        QStringLiteral("SET @x := (SELECT nope FROM /*PREFIX*/order); SELECT 1 AS v"));
    EXPECT_THROW(failing.Open(), TMySqlError);
    EXPECT_FALSE(failing.isOpen());
}

TEST_F(ReportQueryTest, MacrosAreReplacedWithoutRegardToCaseAndOnlySafeValuesPass)
{
    const QStringList macros = ReportMacroList();
    const auto replace = [&](const QString& AText, const QString& AValue) {
        QMap<QString, QString> values;
        // A null string means that no value is given, while an empty one is entered as a value and
        // has to be refused. The key is built from a lower-case name with a leading blank, to show
        // that ReportMacroKey() evens out both.
        if (!AValue.isNull())
            values.insert(ReportMacroKey(QStringLiteral(" /*orders_id_list*/")), AValue);
        return ReplaceReportMacros(AText, macros, values);
    };
    const QString text =
        QStringLiteral("WHERE o.order_id /*orders_id_list*/ OR x /*ORDERS_ID_LIST*/");
    // The value goes in with its own blanks, next to those already in the text, hence the double
    // blanks.
    EXPECT_EQ(replace(text, QStringLiteral(" IN (3,4) ")),
        QStringLiteral("WHERE o.order_id  IN (3,4)  OR x  IN (3,4) "));
    // Without a value the macro turns into a condition that is true for all orders here, as their
    // ids are positive.
    EXPECT_EQ(replace(text, QString()), QStringLiteral("WHERE o.order_id  <> -1  OR x  <> -1 "));
    for (const char* accepted : {" IN (1) ", " in ( 1 , 22,333 ) ", " <> -1", " = 5", "=7"})
        EXPECT_NO_THROW(replace(text, QString::fromUtf8(accepted))) << accepted;
    // The refused values include a closed bracket with a further condition, an empty list, a
    // trailing comma, a second statement and opened comments. A negative id passes only as "<>
    // -1", not as "= -1".
    for (const char* refused : {"1) OR (1=1", " IN () ", " IN (1,) ", " = 1; DROP TABLE x",
             " IN (1) OR 1=1", " = -1", " <> -1 -- ", " = 1 /*", ""}) {
        try {
            replace(text, QString::fromUtf8(refused));
            ADD_FAILURE() << "accepted: " << refused;
        } catch (const EReportMacroError& e) {
            // The error gives the macro in capitals, although the text has it in small letters
            // first.
            EXPECT_EQ(e.MacroName(), QStringLiteral("/*ORDERS_ID_LIST*/"));
            EXPECT_TRUE(e.message().contains(QStringLiteral("/*ORDERS_ID_LIST*/")));
        }
    }
    // The language takes a bare id; an id list is no language.
    const QMap<QString, QString> language{
        {QStringLiteral("/*CURRENT_LANGUAGE_ID*/"), QStringLiteral(" IN (1) ")}};
    // The same " IN (1) " is accepted for the order list above, so the check depends on the macro
    // and not only on the value.
    EXPECT_THROW(
        ReplaceReportMacros(QStringLiteral("l = /*current_language_id*/"), macros, language),
        EReportMacroError);
    EXPECT_EQ(ReplaceReportMacros(QStringLiteral("l = /*current_language_id*/"), macros,
                  {{QStringLiteral("/*CURRENT_LANGUAGE_ID*/"), QStringLiteral("2")}}),
        QStringLiteral("l = 2"));
    // A text without macros is not checked, so an unused bad value does no harm.
    EXPECT_EQ(replace(QStringLiteral("SELECT 1"), QStringLiteral("1) OR (1=1")),
        QStringLiteral("SELECT 1"));
}

TEST_F(ReportQueryTest, AGenerationOpensEveryQueryAgainAndStopsAtTheFirstThatFails)
{
    TCustomReportSql& orders = Add(QStringLiteral("orders"),
        QStringLiteral("SELECT order_id FROM /*PREFIX*/order WHERE order_id /*ORDERS_ID_LIST*/ "
                       "ORDER BY order_id"),
        {{QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral(" IN (1,3) ")}});
    // This query is given no macro values, so it counts all rows, while the one above is limited
    // to orders 1 and 3.
    TCustomReportSql& all = Add(QStringLiteral("all"),
        QStringLiteral(
            "SELECT COUNT(*) AS n FROM /*PREFIX*/order WHERE order_id /*orders_id_list*/"));
    ASSERT_TRUE(BeginReportGeneration(All(), ParamFile));
    EXPECT_EQ(ColumnOfReportQueryTest(orders, QStringLiteral("order_id")),
        QStringLiteral("1|3").split(u'|'));
    EXPECT_EQ(ColumnOfReportQueryTest(all, QStringLiteral("n")), QStringLiteral("3").split(u'|'));
    EXPECT_FALSE(QFile::exists(ParamFile)) << "no parameters, no values file";

    // The second generation sees the rows as they are now.
    Db->exec(QStringLiteral("INSERT INTO shop_order VALUES (4, '2024-04-01', 40)"));
    // Both queries are still open from the first generation. Unless they were opened again, the
    // count would stay at 3.
    ASSERT_TRUE(BeginReportGeneration(All(), ParamFile));
    EXPECT_EQ(ColumnOfReportQueryTest(all, QStringLiteral("n")), QStringLiteral("4").split(u'|'));

    // A failing query names itself and the server's text; a report is not drawn.
    Add(QStringLiteral("order_lines"), QStringLiteral("SELECT missing FROM /*PREFIX*/order"));
    // The failing query was added last, so the two good ones come before it, and their success
    // must not hide its error.
    try {
        BeginReportGeneration(All(), ParamFile);
        ADD_FAILURE() << "the failing query was skipped";
    } catch (const EReportQueryError& e) {
        EXPECT_EQ(e.QueryName(), QStringLiteral("order_lines"));
        EXPECT_TRUE(e.ServerText().contains(QStringLiteral("missing"))) << e.what();
        // Only the beginning is compared, because the rest is the server's own text.
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("SQL \"order_lines\" caused error :\n( ")))
            << e.what();
    }
    // A refused macro value ends it too, naming the macro.
    Queries.clear();
    Add(QStringLiteral("orders"),
        QStringLiteral("SELECT order_id FROM /*PREFIX*/order WHERE order_id /*ORDERS_ID_LIST*/"),
        {{QStringLiteral("/*ORDERS_ID_LIST*/"), QStringLiteral("1) OR (1=1")}});
    EXPECT_THROW(BeginReportGeneration(All(), ParamFile), EReportMacroError);
}

TEST_F(ReportQueryTest, ParametersMatchWithoutRegardToCaseAndTheValuesFileKeepsTheLastOnes)
{
    TCustomReportSql& from = Add(QStringLiteral("from"),
        QStringLiteral("SELECT order_id FROM /*PREFIX*/order WHERE placed >= :FromDate "
                       "AND placed <= :ToDate ORDER BY order_id"));
    // Here :fromdate must share its value with :FromDate of the first query. The colons in '10:30'
    // and ':nothing' stand inside quotes and are no parameters; that comparison is true for each
    // row and does not affect the count.
    TCustomReportSql& lower = Add(QStringLiteral("lower"),
        QStringLiteral("SET @since := :fromdate; SELECT COUNT(*) AS n FROM /*PREFIX*/order "
                       "WHERE placed >= @since AND '10:30' <> ':nothing'"));
    Answer({{QStringLiteral("FromDate"), QStringLiteral("2024-02-01")},
        {QStringLiteral("ToDate"), QStringLiteral("2024-12-31")}});
    ASSERT_TRUE(BeginReportGeneration(All(), ParamFile));
    // Both values are empty because there is no values file yet. The spelling of the first query
    // is the one shown, and :fromdate adds no third row.
    EXPECT_EQ(Shown, QStringLiteral("FromDate=|ToDate=").split(u'|'))
        << "one row per name, as first found";
    EXPECT_EQ(ColumnOfReportQueryTest(from, QStringLiteral("order_id")),
        QStringLiteral("2|3").split(u'|'));
    // From 1 February on there are the orders of 10 February and 15 March.
    EXPECT_EQ(ColumnOfReportQueryTest(lower, QStringLiteral("n")), QStringLiteral("2").split(u'|'));

    // The next report offers the values typed last, and new values give new rows.
    Answer({{QStringLiteral("FromDate"), QStringLiteral("2024-03-01")}});
    ASSERT_TRUE(BeginReportGeneration(All(), ParamFile));
    // Only FromDate is answered this time, so ToDate has to come from the file. From 1 March on,
    // just the order of 15 March is left.
    EXPECT_EQ(Shown, QStringLiteral("FromDate=2024-02-01|ToDate=2024-12-31").split(u'|'));
    EXPECT_EQ(ColumnOfReportQueryTest(lower, QStringLiteral("n")), QStringLiteral("1").split(u'|'));

    // Cancelling opens and closes nothing.
    from.Close();
    // One query is closed and the other open beforehand, so a cancelled generation that opened or
    // closed either of them would be noticed.
    Answer({}, false);
    EXPECT_FALSE(BeginReportGeneration(All(), ParamFile));
    EXPECT_FALSE(from.isOpen());
    EXPECT_TRUE(lower.isOpen());

    // A report of other names leaves only its own rows in the file.
    Queries.clear();
    Add(QStringLiteral("other"), QStringLiteral("SELECT :Limit AS l"));
    Answer({{QStringLiteral("Limit"), QStringLiteral("5")}});
    ASSERT_TRUE(BeginReportGeneration(All(), ParamFile));
    TReportParamTable saved;
    saved.LoadFromFile(ParamFile);
    // FromDate and ToDate were in the file until now. A count of 1 shows that saving replaces the
    // old rows instead of adding to them.
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.Row(0).ParamName, QStringLiteral("Limit"));
    EXPECT_EQ(saved.ValueOf(QStringLiteral("LIMIT")), QStringLiteral("5"));

    // A values file that is not ours ends the generation with its error.
    QFile file(ParamFile);
    // Opening for writing alone empties the file, so nothing of the saved values remains before
    // the foreign bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02 binary");
    file.close();
    EXPECT_THROW(BeginReportGeneration(All(), ParamFile), EReportParamsError);
}

// The link between two queries is a plain pointer, and the detail may outlive its master. No query
// is opened here, only the link is checked.
TEST_F(ReportQueryTest, ADetailForgetsItsMasterWhenTheMasterGoes)
{
    // The master is held by a pointer so that it can be destroyed while the detail still exists.
    auto master = std::make_unique<TCustomReportSql>(Connection.get());
    TCustomReportSql detail(Connection.get());
    detail.SetMasterSource(master.get());
    EXPECT_EQ(detail.MasterSource(), master.get());
    // A query cannot be its own master.
    EXPECT_THROW(detail.SetMasterSource(&detail), EInvalidArgument);
    master.reset();
    EXPECT_EQ(detail.MasterSource(), nullptr);
}

}  // namespace tb
