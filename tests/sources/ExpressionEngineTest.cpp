// The value expressions on a real private server (a mariadbd in a temporary
// data folder, plugged in as the program plugs in its own), with the shops
// of both fixtures on the test server as the source of real prices.
#include "sources/ExpressionEngine.h"

#include "db/LocalCopyHooks.h"
#include "db/SqlUtils.h"
#include "db/TbConnectionHooks.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/RegionalDataConverter.h"
#include "platform/localserver/LocalServer.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"
#include "sources/SourcesCore.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Gives each test a private server of its own in a fresh temporary folder and installs it as the
// program's local server, so the engine under test finds it without being told. The helpers open
// separate sessions with the owner's rights, to prepare data and to inspect what the engine's own
// account may do.
class ExpressionEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(base_.isValid());
        TLocalServerOptions options;
        options.baseFolder = base_.path();
        server_ = std::make_unique<TLocalServer>(options);
        // The hook refers to the server object, so the server has to be made first and has to
        // outlive it.
        hook_ = std::make_unique<TLocalServerHook>(*server_);
        // Only a plain pointer is handed over; the fixture keeps the ownership.
        SetLocalServer(hook_.get());
    }
    void TearDown() override
    {
        // The order matters: the global pointer is cleared while the hook still exists, and the
        // hook goes before the server it refers to. Otherwise either could be left pointing to a
        // destroyed object.
        SetLocalServer(nullptr);
        hook_.reset();
        server_.reset();
    }

    // The owner's own session on the private server.
    QVariant ownerScalar(const QString& ASql)
    {
        TMySqlConnection c;
        c.connect(server_->connectOptions());
        const auto r = c.query(ASql);
        // Only the first column of the first row is used; no row at all gives an invalid QVariant.
        return r->rowCount() > 0 ? r->value(0, 0) : QVariant();
    }
    // Connects anew for the one statement, so no session state such as a chosen database carries
    // over to the next call. Names in the statements are therefore written with their database.
    void ownerExec(const QString& ASql)
    {
        TMySqlConnection c;
        c.connect(server_->connectOptions());
        c.execute(ASql);
    }

    // Members are destroyed in reverse order, so the two folders outlast the server and the hook.
    test::PrivateSettingsHome home_;
    QTemporaryDir base_;
    std::unique_ptr<TLocalServer> server_;
    std::unique_ptr<TLocalServerHook> hook_;
};

// One row of the macro table: what is handed to the engine, and what it must report after
// Execute(). When the outcome is eerPreparedSQL nothing was computed, and the expected value is
// the prepared statement text itself.
struct TExpressionCase {
    const char* name;
    QString expression;
    QVariant fieldValue;  // invalid: none set
    QStringList values;  // the value list for the index names "1" .. "3"
    TExpressionExecuteResult result;
    QString value;  // ResultAsString()
    QString prepared;  // the statement text after the macros (empty: not checked)
};

TEST_F(ExpressionEngineTest, MacrosBecomeEscapedLiteralsOutsideQuotes)
{
    TExpressionEngine engine;
    // Column numbers 1 to 3 count as valid even when the value list is shorter. This is why the
    // "short value list" case below runs, with two double quote characters standing in for the
    // missing third value.
    engine.SetMacroIndexCountIfNumeric(3);
    // In the first case the leading "=" is dropped and 10 becomes the quoted literal '10', so the
    // server gets '10'*1.05 and answers 10.5. Values are quoted even when they are numbers, and
    // the server converts them while computing. Without a field value, its macro stays in the text
    // while the column macros are still replaced.
    const QList<TExpressionCase> cases = {
        {"field value times 1.05", QStringLiteral("=[FIELD_VALUE]*1.05"), 10, {}, eerExecuted,
            QStringLiteral("10.5"), QStringLiteral("'10'*1.05")},
        {"a quote in a value", QStringLiteral("CONCAT([CSV_COL(2)], '!')"), {},
            {QString(), QStringLiteral("O'Brien")}, eerExecuted, QStringLiteral("O'Brien!"),
            QStringLiteral("CONCAT('O\\'Brien', '!')")},
        {"int that is no number", QStringLiteral("[CSV_COL(3,int)]"), {},
            {QString(), QString(), QStringLiteral("x'y")}, eerExecuted, QStringLiteral("x'y"),
            QStringLiteral("'x\\'y'")},
        {"int that is a number", QStringLiteral("[CSV_COL(3, INT )] + 1"), {},
            {QString(), QString(), QStringLiteral("41")}, eerExecuted, QStringLiteral("42"),
            QStringLiteral("'41' + 1")},
        {"macros in quoted literals stay",
            QStringLiteral("CONCAT('[CSV_COL(1)]', \"[FIELD_VALUE]\", 'it\\'s [CSV_COL(1)]')"),
            QStringLiteral("v"), {QStringLiteral("one")}, eerExecuted,
            QStringLiteral("[CSV_COL(1)][FIELD_VALUE]it's [CSV_COL(1)]"), {}},
        {"field value missing", QStringLiteral("[FIELD_VALUE] * [CSV_COL(1)] + [FIELD_VALUE]"), {},
            {QStringLiteral("2")}, eerPreparedSQL,
            QStringLiteral("[FIELD_VALUE] * '2' + [FIELD_VALUE]"),
            QStringLiteral("[FIELD_VALUE] * '2' + [FIELD_VALUE]")},
        {"short value list", QStringLiteral("CONCAT([CSV_COL(1)], '|', [CSV_COL(3)])"), {},
            {QStringLiteral("a")}, eerExecuted, QStringLiteral("a|\"\""),
            QStringLiteral("CONCAT('a', '|', '\"\"')")},
        {"a value that tries to end the literal", QStringLiteral("[CSV_COL(1)]"), {},
            {QStringLiteral("\\' OR 1 -- ")}, eerExecuted, QStringLiteral("\\' OR 1 -- "), {}},
        {"field value with a quote and a backslash", QStringLiteral("[FIELD_VALUE]"),
            QStringLiteral("a\\'; DROP"), {}, eerExecuted, QStringLiteral("a\\'; DROP"), {}},
        {"a date field value", QStringLiteral("DATE_ADD([FIELD_VALUE], INTERVAL 1 DAY)"),
            QDate(2024, 2, 28), {}, eerExecuted, QStringLiteral("2024-02-29"), {}},
    };
    // One engine runs all cases, so the field value must be set or cleared each time; a value left
    // from the case before would turn the eerPreparedSQL case into an executed one.
    for (const TExpressionCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fieldValue.isValid())
            engine.SetFieldValue(c.fieldValue);
        else
            engine.ClearFieldValue();
        engine.SetMacroValuesList(c.values);
        EXPECT_EQ(engine.Execute(c.expression), c.result) << qPrintable(engine.LastErrorMessage());
        EXPECT_EQ(engine.ResultAsString(), c.value);
        if (!c.prepared.isEmpty()) {
            EXPECT_EQ(engine.PreparedText(), c.prepared);
        }
    }

    // A caller's event supplies the values instead of the list (numbers and
    // dates in SQL form, Null as an empty text), and one may set a type.
    engine.ClearFieldValue();
    engine.SetOnGetMacroValueEvent([](const QString& AIndex) -> QVariant {
        if (AIndex == QLatin1String("1"))
            return 2.5;
        if (AIndex == QLatin1String("2"))
            return QDate(2024, 1, 31);
        return {};
    });
    // The closing '/' makes the empty third value visible: the result ends in two slashes.
    ASSERT_EQ(engine.Execute(QStringLiteral("CONCAT([CSV_COL(1)], '/', [CSV_COL(2)], '/', "
                                            "[CSV_COL(3)], '/')")),
        eerExecuted)
        << qPrintable(engine.LastErrorMessage());
    EXPECT_EQ(engine.ResultAsString(), QStringLiteral("2.5/2024-01-31//"));
    // An empty function removes the event, so the values come from the list again.
    engine.SetOnGetMacroValueEvent({});
    // The type arrives by reference, and only column 2 is changed here; column 1 keeps what the
    // engine passed in.
    engine.SetOnGetMacroValueTypeEvent([](const QString& AIndex, TFieldType& AType) {
        if (AIndex == QLatin1String("2"))
            AType = ftFloat;
    });
    // The import's regional settings read the number (as its frame set them).
    const TFormatSettings savedRegional = RegionalUserFormatSettings();
    // With a comma as the decimal separator, "1,50" read as a float is 1.5, which goes into the
    // statement in SQL form as '1.5'.
    RegionalUserFormatSettings().DecimalSeparator = QLatin1Char(',');
    RegionalUserFormatSettings().ThousandSeparator = QLatin1Char('.');
    engine.SetMacroValuesList({QStringLiteral("7"), QStringLiteral("1,50")});
    ASSERT_EQ(engine.Execute(QStringLiteral("CONCAT([CSV_COL(1)], '|', [CSV_COL(2)])"), ftInteger),
        eerExecuted);
    EXPECT_EQ(engine.PreparedText(), QStringLiteral("CONCAT('7', '|', '1.5')"));
    // These settings are not the engine's own and would outlive it, so the saved ones are put back
    // before the next step.
    RegionalUserFormatSettings() = savedRegional;
    engine.SetMacroValuesList({QStringLiteral("7"), QStringLiteral("1.50")});
    engine.SetOnGetMacroValueTypeEvent({});
    ASSERT_EQ(engine.Execute(QStringLiteral("[CSV_COL(2)]*2")), eerExecuted);
    // The server multiplies a text literal as a floating-point number, so '1.50'*2 comes back as a
    // float of 3.
    EXPECT_EQ(engine.ResultValueType(), ftFloat);
    EXPECT_EQ(engine.ResultAsFloat(), 3.0);

    // A blank expression runs nothing and keeps the last result.
    engine.SetFieldValue(7);
    // Gives 8, the result that the blank expression after it must leave untouched.
    ASSERT_EQ(engine.Execute(QStringLiteral("[FIELD_VALUE]+1")), eerExecuted);
    EXPECT_EQ(engine.Execute(QStringLiteral(" \t ")), eerExecuted);
    EXPECT_EQ(engine.ResultAsInteger(), 8);
    EXPECT_TRUE(engine.LastErrorMessage().isEmpty());

    // The used indexes are collected in order; a value list the caller
    // frees after handing it over leaves the engine its own copy.
    auto* handed = new QStringList{QStringLiteral("5"), QStringLiteral("6")};
    engine.SetMacroValuesList(*handed);
    delete handed;
    // The old entry shows that Execute() empties the list before filling it.
    QStringList used{QStringLiteral("stale")};
    ASSERT_EQ(engine.Execute(QStringLiteral("[CSV_COL(2)]*[CSV_COL(1,int)]"), &used), eerExecuted);
    EXPECT_EQ(engine.ResultAsInteger(), 30);
    // The order is that of appearance in the expression, not of the numbers, and the type after
    // the comma is left out here.
    EXPECT_EQ(used, (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

TEST_F(ExpressionEngineTest, FailuresSayWhyAndLeaveTheEngineUsable)
{
    TExpressionEngine engine;
    engine.SetMacroIndexCountIfNumeric(3);
    engine.SetMacroValuesList({QStringLiteral("1")});

    // Column 7 lies beyond the three allowed ones, so the whole expression fails although column 1
    // has a value. Compare the short list in the test above, where the column was in range.
    EXPECT_EQ(engine.Execute(QStringLiteral("[CSV_COL(1)] + [CSV_COL(7)]")), eerError);
    EXPECT_EQ(engine.LastErrorMessage(),
        QStringLiteral("Cannot find value for expression macro \"[CSV_COL(7)]\"."));

    const QString longText =
        QStringLiteral("1 +* 'abcdefghijklmnopqrstuvwxyz' + 'abcdefghijklmnopqrstuvwxyz'");
    EXPECT_EQ(engine.Execute(longText), eerError);
    // The first group is greedy because the quoted expression may hold quotes itself, and the dot
    // also matches line breaks, which the server's message may contain.
    static const QRegularExpression shape(
        QStringLiteral("^Cannot evaluate expression \"(.*)\"\\. Error: \"(.+)\"$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = shape.match(engine.LastErrorMessage());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(engine.LastErrorMessage());
    // The expression is 64 characters long, so the message shows the first 50 and three dots.
    EXPECT_EQ(m.captured(1), longText.left(50) + QStringLiteral("..."));
    EXPECT_TRUE(m.captured(2).contains(QLatin1String("syntax"))) << qPrintable(m.captured(2));

    // Neither failure may stick: the next expression runs and the old message is cleared.
    EXPECT_EQ(engine.Execute(QStringLiteral("=2*[CSV_COL(1)]")), eerExecuted)
        << qPrintable(engine.LastErrorMessage());
    EXPECT_EQ(engine.ResultAsInteger(), 2);
    EXPECT_TRUE(engine.LastErrorMessage().isEmpty());

    // Validation runs with empty values and puts the caller's back.
    engine.SetFieldValue(5);
    // The list has a single value, but column 3 is within the allowed three, so the expression is
    // valid. Column 9 is out of range and is refused even though its syntax is fine.
    EXPECT_TRUE(engine.IsExpressionValide(QStringLiteral("[FIELD_VALUE] + [CSV_COL(3)]")));
    EXPECT_FALSE(engine.IsExpressionValide(QStringLiteral("[FIELD_VALUE] +")));
    EXPECT_FALSE(engine.IsExpressionValide(QStringLiteral("[CSV_COL(9)]")));
    // The values set before must still be there, since the validation swaps its own in for the
    // run.
    EXPECT_EQ(engine.FieldValue(), QVariant(5));
    EXPECT_EQ(engine.MacroValuesList(), QStringList{QStringLiteral("1")});

    // The containment tests and the collection look outside quotes only.
    EXPECT_TRUE(engine.IsExprContainsFieldValueMacro(QStringLiteral("'x' + [FIELD_VALUE]")));
    EXPECT_FALSE(engine.IsExprContainsFieldValueMacro(QStringLiteral("'[FIELD_VALUE]'")));
    // Macro names are compared with regard to case, so the lower-case form is not found.
    EXPECT_FALSE(engine.IsExprContainsMacro(
        QStringLiteral("[field_value]"), QStringLiteral("[FIELD_VALUE]")));
    QStringList used;
    engine.CollectUsedMacroIndexes(
        QStringLiteral("= [CSV_COL(2,int)] + '[CSV_COL(1)]' + [CSV_COL(3)]"), &used);
    // Unlike the list filled by Execute(), this one keeps the type with the index, as in "2,int".
    // Column 1 is missing because it stands inside quotes.
    EXPECT_EQ(used, (QStringList{QStringLiteral("2,int"), QStringLiteral("3")}));
}

// What an expression from a configuration made elsewhere may try: each is
// refused or stopped with the engine's message, and the next one runs.
TEST_F(ExpressionEngineTest, AnExpressionCanComputeButNotReachOrHoldTheServer)
{
    // Set before the first expression runs; without the short limit, SLEEP(600) would hold the
    // test for ten minutes.
    ManagerSettings().SetIntegerSettings(QStringLiteral("ExpressionStatementTimeLimit"), 1);
    // The owner's statements connect straight to the server before any expression has run, so it
    // has to be up by now.
    server_->start();
    // The table really exists and holds a row, so a refusal to read it cannot be mistaken for an
    // unknown table.
    ownerExec(QStringLiteral("CREATE DATABASE tb_local_shop"));
    ownerExec(QStringLiteral("CREATE TABLE tb_local_shop.oc_customer (email VARCHAR(96))"));
    ownerExec(QStringLiteral("INSERT INTO tb_local_shop.oc_customer VALUES ('a@example.com')"));
    const QString outFile = base_.path() + QStringLiteral("/expression-out.txt");

    TExpressionEngine engine;
    // Each text is tried as a whole expression. The first and the fourth start with a valid value,
    // so they test what may follow it, while the others test what may stand inside it.
    const QList<QPair<const char*, QString>> attempts = {
        {"write a file", QStringLiteral("1 INTO OUTFILE '%1'").arg(outFile)},
        {"read a local copy", QStringLiteral("(SELECT COUNT(*) FROM tb_local_shop.oc_customer)")},
        {"read the accounts", QStringLiteral("(SELECT COUNT(*) FROM mysql.user)")},
        {"a second statement", QStringLiteral("1; SELECT 2")},
        {"hold the server", QStringLiteral("SLEEP(600)")},
    };
    for (const auto& [name, expression] : attempts) {
        SCOPED_TRACE(name);
        QElapsedTimer clock;
        clock.start();
        const TExpressionExecuteResult result = engine.Execute(expression);
        EXPECT_EQ(result, eerError);
        EXPECT_TRUE(
            engine.LastErrorMessage().startsWith(QLatin1String("Cannot evaluate expression \"")))
            << qPrintable(engine.LastErrorMessage());
        // The bound is generous for slow machines but still far below the 600 seconds asked for.
        EXPECT_LT(clock.elapsed(), 20000);  // the sleep ends at the 1 s limit
        // A refused or stopped statement must leave a usable session behind, so a plain sum is
        // computed after each attempt.
        EXPECT_EQ(engine.Execute(QStringLiteral("6*7")), eerExecuted)
            << qPrintable(engine.LastErrorMessage());
        EXPECT_EQ(engine.ResultAsInteger(), 42);
    }
    // Checked on the disk as well, since an error message alone would not prove that nothing was
    // written.
    EXPECT_FALSE(QFileInfo::exists(outFile));
    // LOAD_FILE needs the FILE right too.
    ASSERT_EQ(
        engine.Execute(QStringLiteral("LOAD_FILE('%1')").arg(server_->errorLog())), eerExecuted);
    // LOAD_FILE answers NULL instead of failing when the right is missing, so here the refusal is
    // a successful run with a Null result.
    EXPECT_TRUE(engine.ResultValue().isNull());

    // The account holds no right at all, and its password is random and
    // kept in the secret store, not in the settings.
    EXPECT_EQ(ownerScalar(QStringLiteral("SELECT CONCAT(Select_priv, File_priv, Grant_priv, "
                                         "Super_priv) FROM mysql.user WHERE User = '%1'")
                              .arg(kExpressionAccountName))
                  .toString(),
        QStringLiteral("NNNN"));
    // The query above reads rights that hold for the whole server; this one looks for rights on
    // single databases, which are kept in another table.
    EXPECT_EQ(ownerScalar(QStringLiteral("SELECT COUNT(*) FROM mysql.db WHERE User = '%1'")
                              .arg(kExpressionAccountName))
                  .toInt(),
        0);
    const QString reference =
        ManagerSettings().GetSettings(QStringLiteral("ExpressionAccountSecret"));
    // The settings hold only a reference, and the password itself has to be fetched through the
    // secret store.
    ASSERT_TRUE(TSecretStore::isReference(reference)) << qPrintable(reference);
    const QString password = ManagerSettings().SecretStore().fetch(reference);
    // 48 hexadecimal digits stand for 24 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(password).hasMatch());
    EXPECT_EQ(ExpressionAccountPassword(), password);  // kept, not made anew
    // Every file below the private home is searched, including subfolders, so the password may not
    // appear in plain text in any of them, whichever part of the program wrote it.
    QDirIterator files(home_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(password.toLatin1())) << f.fileName().toStdString();
    }
}

TEST_F(ExpressionEngineTest, PricesOfBothFixturesTimesOnePointOneAsTheServerComputesThem)
{
    // Has to come before CreateExpressionEvaluator(), which gets its engine from the factory
    // registered here.
    RegisterSourcesCore();
    std::unique_ptr<IExpressionEvaluator> engine = CreateExpressionEvaluator();
    int products = 0;
    for (const test::OpenCart version : {test::OpenCart::V2302, test::OpenCart::V3038}) {
        test::ScratchDatabase shop;
        shop.loadOpenCart(version);
        // The server computes the expected product itself from the stored price, so no expected
        // values have to be kept in the test.
        const QList<QStringList> rows = shop.connection().rows(
            QStringLiteral("SELECT price, price*1.1 FROM oc_product ORDER BY product_id"));
        ASSERT_FALSE(rows.isEmpty());
        for (const QStringList& row : rows) {
            SCOPED_TRACE(row.join(QLatin1Char(' ')).toStdString());
            // The price as an import reads it: the text of its cell.
            engine->SetFieldValue(row.at(0));
            ASSERT_EQ(engine->Execute(QStringLiteral("=[FIELD_VALUE]*1.1"), ftFloat), eerExecuted)
                << qPrintable(engine->LastErrorMessage());
            // Both numbers go through the same formatting, so trailing zeros in the server's text
            // make no difference: "110.00000" and 110 compare equal.
            EXPECT_EQ(
                FloatToSQLText(engine->ResultAsFloat()), FloatToSQLText(row.at(1).toDouble()));
            ++products;
        }
    }
    // Guards against fixtures that load with hardly any products, where the loop would pass
    // without having shown much.
    EXPECT_GT(products, 30);
    // The factory is global, so it is removed again for the tests that follow.
    SetExpressionEvaluatorFactory(nullptr);
}

}  // namespace

}  // namespace tb
